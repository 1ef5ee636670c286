/*
 * Keeps an owned array of face index list pointers, grown one at a time or in batches, and
 * destroyed through Reset. Copy construction and assignment both go through InitFromContainer,
 * which empties this container and then adds a fresh copy of each source list in order. A list's
 * position in the array is its number, so order is preserved on every path.
 */
#include "scene/face_list_container.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "scene/face_index_list.h"
#include "scene/pointer_array.h"

ZNFACELISTCONTAINER::ZNFACELISTCONTAINER() : m_Count(0), m_Lists(nullptr) {}

ZNFACELISTCONTAINER::ZNFACELISTCONTAINER(const ZNFACELISTCONTAINER &other) : m_Count(0), m_Lists(nullptr)
{
    InitFromContainer(&other);
}

ZNFACELISTCONTAINER &ZNFACELISTCONTAINER::operator=(const ZNFACELISTCONTAINER &other)
{
    InitFromContainer(&other);
    return *this;
}

ZNFACELISTCONTAINER::~ZNFACELISTCONTAINER()
{
    Reset();
}

void ZNFACELISTCONTAINER::Reset()
{
    ZnDeletePointerArray(m_Lists, m_Count);
}

int ZNFACELISTCONTAINER::AddFaceIndexList(ZNFACEINDEXLIST *list)
{
    return list && ZnAppendToPointerArray(m_Lists, m_Count, list) ? 1 : 0;
}

int ZNFACELISTCONTAINER::AddFaceIndexLists(ZNFACEINDEXLIST *const *lists, DWORD count)
{
    if (!count)
        return 1;
    // Rejects a total that would not fit a DWORD: with m_Count 10, any count above 0xFFFFFFF5 is
    // refused.
    if (!lists || count > 0xFFFFFFFFu - m_Count)
        return 0;
    // Every pointer is checked before the array grows, so a null entry leaves the container
    // unchanged.
    for (DWORD i = 0; i < count; ++i)
        if (!lists[i])
            return 0;
    const size_t total = static_cast<size_t>(m_Count) + count;
    // On failure, realloc leaves the old block in place, and m_Lists still points to it.
    void *grown = std::realloc(m_Lists, sizeof(ZNFACEINDEXLIST *) * total);
    if (!grown)
        return 0;
    m_Lists = static_cast<ZNFACEINDEXLIST **>(grown);
    std::memcpy(m_Lists + m_Count, lists, sizeof(ZNFACEINDEXLIST *) * count);
    m_Count = static_cast<DWORD>(total);
    return 1;
}

int ZNFACELISTCONTAINER::AddFaceIndexListCopy(const ZNFACEINDEXLIST *list)
{
    if (!list)
        return 0;
    ZNFACEINDEXLIST *copy = new (std::nothrow) ZNFACEINDEXLIST;
    if (!copy)
        return 0;
    // The copy receives the same indices in the same order.
    for (DWORD i = 0; i < list->GetIndexCount(); ++i)
        copy->AddFaceIndex(static_cast<DWORD>(list->GetIndex(i)));
    // If the append fails, the copy is deleted here because the container never took it.
    if (!AddFaceIndexList(copy)) {
        delete copy;
        return 0;
    }
    return 1;
}

int ZNFACELISTCONTAINER::InitFromContainer(const ZNFACELISTCONTAINER *other)
{
    if (!other)
        return 0;
    // Self-assignment must return before Reset, which would delete the very lists about to be
    // copied.
    if (other == this)
        return 1;
    Reset();
    // A list that cannot be copied would shift the numbers of the lists after it: none is kept.
    for (DWORD i = 0; i < other->m_Count; ++i)
        if (!AddFaceIndexListCopy(other->m_Lists[i])) {
            Reset();
            return 0;
        }
    return 1;
}
