#pragma once

// CZNIWFBodyWriter: a chunk body gathered in memory as little-endian fields, so that a writer
// hands the stream one block per chunk instead of one call per field. It owns its bytes;
// Reset empties it and keeps the storage for the next body. A body that cannot grow throws
// std::bad_alloc.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/os/byte_order.h"
#include "platform/os/win_types.h"

class CZNIWFBodyWriter
{
public:
    CZNIWFBodyWriter() = default;
    ~CZNIWFBodyWriter() { std::free(m_Data); }
    CZNIWFBodyWriter(const CZNIWFBodyWriter &) = delete;
    CZNIWFBodyWriter &operator=(const CZNIWFBodyWriter &) = delete;

    void Reset() { m_Size = 0; }
    const BYTE *Data() const { return m_Data; }
    DWORD Size() const { return static_cast<DWORD>(m_Size); }

    void U8(BYTE value) { *Take(1) = value; }
    void U16(WORD value) { ZnPutU16LE(Take(2), value); }
    void U32(DWORD value) { ZnPutU32LE(Take(4), value); }
    // A float that is not finite is written as 0: a level file never holds a NaN or an
    // infinity, whatever the scene holds.
    void F32(float value)
    {
        if (!std::isfinite(value))
            value = 0.0f;
        DWORD bits;
        std::memcpy(&bits, &value, 4);
        U32(bits);
    }
    void Bytes(const void *data, size_t count)
    {
        if (count)
            std::memcpy(Take(count), data, count);
    }

private:
    // Room for count more bytes at the end, which then belong to the body.
    BYTE *Take(size_t count)
    {
        if (m_Capacity - m_Size < count)
            Grow(count);
        BYTE *at = m_Data + m_Size;
        m_Size += count;
        return at;
    }
    void Grow(size_t count)
    {
        size_t capacity = m_Capacity ? m_Capacity : 256;
        while (capacity - m_Size < count) {
            if (capacity > (static_cast<size_t>(-1) >> 1))
                throw std::bad_alloc();
            capacity *= 2;
        }
        void *grown = std::realloc(m_Data, capacity);
        if (!grown)
            throw std::bad_alloc();
        m_Data = static_cast<BYTE *>(grown);
        m_Capacity = capacity;
    }

    BYTE *m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
