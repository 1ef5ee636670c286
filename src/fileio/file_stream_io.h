#pragma once

// CZNFileStreamIO: a byte stream on a C runtime file. Positions and lengths are 64-bit.
#include <cstdio>

#include "fileio/stream_io.h"

class CZNAtomicSave;

class ZN_API CZNFileStreamIO : public CZNStreamIO
{
public:
    CZNFileStreamIO();
    // Opens at once; the result shows through IsOpen and the recorded error.
    CZNFileStreamIO(const char *path, DWORD flags);
    ~CZNFileStreamIO() override;

    // A close whose final write fails (buffered data that cannot be stored) records 0x896703E8.
    void Close() override;
    DWORD Read(void *dest, DWORD count) override;
    bool Write(const void *src, DWORD count) override;
    bool ReadString(char *dest, DWORD size) override;
    bool WriteString(const char *text) override;
    int64_t Seek(int64_t offset, DWORD origin) override;
    bool Flush() override;
    bool IsOpen() override;
    bool IsEOF() override;
    int64_t Tell() override;
    bool SeekTo(int64_t position) override;
    // The length as the system reports it: data still buffered counts only after Flush.
    int64_t GetLength() override;
    bool SetLength(int64_t length) override;
    const char *GetName() override;

    // Opens path with ZNSTREAM_* flags. An existing file opened to be read (without
    // ZNSTREAM_CREATE or ZNSTREAM_WRITE) must be a regular file: a pipe, a device or a socket is
    // refused at once, without waiting for a writer.
    virtual bool Open(const char *path, DWORD flags);
    // Writes from the start of a descriptor already open for writing, named path, without
    // truncating it; the stream owns the descriptor from then on, and closes it even on failure.
    bool OpenDescriptor(int fd, const char *path);
    // Opens save's temporary file for writing; false when the save is not ready or the file
    // cannot be opened.
    bool OpenForSave(CZNAtomicSave &save);
    // Flushes and closes the stream (opened by OpenForSave), then puts the file in the target's
    // place; false, with the temporary file removed, when a flush, the close or the commit fails.
    bool CommitSave(CZNAtomicSave &save);
    // The system's error number of the first call that failed since the stream was opened
    // (ENOSPC, EDQUOT, EFBIG, EIO...), 0 when none has: why a write failed, after the writer
    // has gone on to fail in other ways.
    int GetFirstSystemError() const { return m_FirstSystemError; }

private:
    void Fail(DWORD code, int32_t osError);
    // A failed C stream call: records errno as a stream failure and clears the stream's error flag.
    void FailStream();

    std::FILE *m_File;
    char *m_Name;
    int m_FirstSystemError = 0;
};
