/*
 * Implements the stream on a C runtime FILE, using POSIX calls for opening, 64-bit seeking, length
 * and truncation. Open picks an fopen mode from the ZNSTREAM flags and from whether the file
 * exists. OpenDescriptor and OpenForSave wrap a descriptor for writing, and CommitSave ends a save
 * started that way. Failures go through Fail, which keeps the first positive system error, and
 * successful calls clear the recorded error. The stream owns both the FILE and the copied name,
 * and Close releases them.
 */
#include "fileio/file_stream_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/atomic_save.h"

namespace
{
// An existing file opened for reading (mode "r" or "r+"), only when it is a regular file: a pipe,
// a device or a socket is refused (null, errno 0) without waiting on it. The file is opened
// without blocking and the opened file is tested, so nothing can swap it in between.
std::FILE *OpenRegularFile(const char *path, const char *mode)
{
    // Only the second mode character is tested: "r+" asks for read-write access, while "r" or "rb"
    // asks for read only.
    const int access = mode[1] == '+' ? O_RDWR : O_RDONLY;
    // O_NONBLOCK keeps the open of a FIFO that has no writer from waiting; it is cleared again
    // below, before the descriptor becomes a FILE.
    const int fd = ::open(path, access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat info;
    const int flags = ::fcntl(fd, F_GETFL);
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // errno is cleared so that refusing a non-regular file reports errno 0, while a failing fcntl
    // or fdopen leaves its own errno.
    errno = 0;
    std::FILE *file =
        regular && flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? ::fdopen(fd, mode) : nullptr;
    if (!file) {
        // close may change errno, so the cause is saved and put back for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}
} // namespace

CZNFileStreamIO::CZNFileStreamIO() : m_File(nullptr), m_Name(nullptr) {}

CZNFileStreamIO::CZNFileStreamIO(const char *path, DWORD flags) : m_File(nullptr), m_Name(nullptr)
{
    Open(path, flags);
}

CZNFileStreamIO::~CZNFileStreamIO()
{
    Close();
}

void CZNFileStreamIO::Fail(DWORD code, int32_t osError)
{
    if (osError > 0 && !m_FirstSystemError)
        m_FirstSystemError = osError;
    SetError(code, osError, m_Name);
}

void CZNFileStreamIO::FailStream()
{
    // errno first: clearing the stream's error flag may change it.
    int error = errno;
    std::clearerr(m_File);
    Fail(ZNERR_STREAM_FAILURE, error);
}

bool CZNFileStreamIO::Open(const char *path, DWORD flags)
{
    if (!path) {
        SetError(ZNERR_INVALID_ARGS, -1, nullptr);
        return false;
    }
    if (m_File) {
        SetError(ZNERR_ALREADY_OPEN, -1, m_Name);
        return false;
    }

    std::string mode;
    struct stat info;
    // A directory counts as missing, so without ZNSTREAM_CREATE it reports file not found.
    bool exists = ::stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
    if (!exists) {
        if (!(flags & ZNSTREAM_CREATE)) {
            SetError(ZNERR_FILE_NOT_FOUND, -1, path);
            return false;
        }
        // A missing file is created with "a" when ZNSTREAM_APPEND is set, else with "w"; without
        // ZNSTREAM_WRITE a "+" makes it readable too, so CREATE|READ gives "w+b".
        mode = (flags & ZNSTREAM_APPEND) ? "a" : "w";
        if (!(flags & ZNSTREAM_WRITE))
            mode += "+";
    } else {
        int access = 0;
        if (flags & ZNSTREAM_WRITE)
            access = W_OK;
        else if (flags & ZNSTREAM_READ)
            access = R_OK;
        else if (flags & ZNSTREAM_READWRITE)
            access = R_OK | W_OK;
        // The flags are tested in the order WRITE, READ, READWRITE, and the first match sets the
        // access check; with none of them set, nothing is checked.
        if (access && ::access(path, access) != 0) {
            SetError(ZNERR_OPEN_FAILED, -1, path);
            return false;
        }
        // On an existing file, ZNSTREAM_CREATE without APPEND opens with "w", which truncates the
        // file. WRITE alone opens with "a", so writes land at the end. Otherwise the file is read,
        // with "+" added for READWRITE.
        if (flags & ZNSTREAM_CREATE) {
            mode = (flags & ZNSTREAM_APPEND) ? "a" : "w";
            if (!(flags & ZNSTREAM_WRITE))
                mode += "+";
        } else if (flags & ZNSTREAM_WRITE) {
            mode = "a";
        } else {
            mode = "r";
            if (flags & ZNSTREAM_READWRITE)
                mode += "+";
        }
    }
    // For example, READ on an existing file gives "rb".
    mode += (flags & ZNSTREAM_TEXT) ? "t" : "b";

    errno = 0;
    // Only read modes go through the regular-file check; modes that create, append or truncate use
    // fopen directly.
    std::FILE *file = mode[0] == 'r' ? OpenRegularFile(path, mode.c_str()) : std::fopen(path, mode.c_str());
    if (!file) {
        // An errno of 0, as from a refused non-regular file, is recorded as -1.
        SetError(ZNERR_OPEN_FAILED, errno ? errno : -1, path);
        return false;
    }
    char *name = strdup(path);
    if (!name) {
        std::fclose(file);
        SetError(ZNERR_OUT_OF_MEMORY, -1, path);
        return false;
    }
    m_File = file;
    m_Name = name;
    // A reopened stream starts with no first system error.
    m_FirstSystemError = 0;
    ClearError();
    return true;
}

bool CZNFileStreamIO::OpenDescriptor(int fd, const char *path)
{
    // The descriptor is owned from entry, and every failing path closes it.
    if (fd < 0 || !path || m_File) {
        if (fd >= 0)
            ::close(fd);
        SetError(m_File ? ZNERR_ALREADY_OPEN : ZNERR_INVALID_ARGS, -1, m_Name);
        return false;
    }
    char *name = strdup(path);
    if (!name) {
        ::close(fd);
        SetError(ZNERR_OUT_OF_MEMORY, -1, path);
        return false;
    }
    errno = 0;
    // fdopen neither truncates the file nor moves the descriptor's offset.
    std::FILE *file = ::fdopen(fd, "wb");
    if (!file) {
        SetError(ZNERR_OPEN_FAILED, errno, path);
        ::close(fd);
        std::free(name);
        return false;
    }
    m_File = file;
    m_Name = name;
    m_FirstSystemError = 0;
    ClearError();
    return true;
}

void CZNFileStreamIO::Close()
{
    if (!m_File)
        return;
    errno = 0;
    // m_File is cleared before reporting, so the stream counts as closed even when the final flush
    // fails.
    bool failed = std::fclose(m_File) != 0;
    m_File = nullptr;
    if (failed)
        Fail(ZNERR_STREAM_FAILURE, errno);
    else
        ClearError();
    // The name is freed only after Fail has run, because Fail reports it.
    std::free(m_Name);
    m_Name = nullptr;
}

DWORD CZNFileStreamIO::Read(void *dest, DWORD count)
{
    if (!m_File) {
        Fail(ZNERR_NOT_OPEN, -1);
        return 0;
    }
    // A zero count or a null buffer reads nothing and leaves the recorded error as it was.
    if (!count || !dest)
        return 0;
    errno = 0;
    size_t got = std::fread(dest, 1, count, m_File);
    if (std::ferror(m_File)) {
        FailStream();
        return 0;
    }
    // Zero bytes read without end of file is still treated as a failure; a short read that reached
    // end of file returns the bytes it got.
    if (got == 0 && !std::feof(m_File)) {
        Fail(ZNERR_STREAM_FAILURE, errno);
        return 0;
    }
    ClearError();
    return static_cast<DWORD>(got);
}

bool CZNFileStreamIO::Write(const void *src, DWORD count)
{
    if (!m_File) {
        Fail(ZNERR_NOT_OPEN, -1);
        return false;
    }
    // Writing nothing counts as success and leaves the recorded error untouched.
    if (!count || !src)
        return true;
    errno = 0;
    if (std::fwrite(src, 1, count, m_File) != count) {
        FailStream();
        return false;
    }
    ClearError();
    return true;
}

bool CZNFileStreamIO::ReadString(char *dest, DWORD size)
{
    if (!m_File) {
        Fail(ZNERR_NOT_OPEN, -1);
        return false;
    }
    if (!dest || !size) {
        Fail(ZNERR_INVALID_ARGS, -1);
        return false;
    }
    dest[0] = '\0';
    // fgets takes an int; a larger buffer is simply used up to INT_MAX.
    int limit = size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(size);
    errno = 0;
    // When fgets returns null at end of file without an error, the result is an empty string and
    // success; the caller finds the end through IsEOF.
    if (!std::fgets(dest, limit, m_File)) {
        dest[0] = '\0';
        if (!std::feof(m_File) || std::ferror(m_File)) {
            FailStream();
            return false;
        }
    }
    ClearError();
    return true;
}

bool CZNFileStreamIO::WriteString(const char *text)
{
    if (!m_File) {
        Fail(ZNERR_NOT_OPEN, -1);
        return false;
    }
    if (!text) {
        Fail(ZNERR_INVALID_ARGS, -1);
        return false;
    }
    errno = 0;
    if (std::fputs(text, m_File) < 0) {
        FailStream();
        return false;
    }
    ClearError();
    return true;
}

int64_t CZNFileStreamIO::Seek(int64_t offset, DWORD origin)
{
    if (!m_File) {
        Fail(ZNERR_NOT_OPEN, -1);
        return -1;
    }
    int whence;
    switch (origin) {
    case ZNSEEK_SET:
        whence = SEEK_SET;
        break;
    case ZNSEEK_CUR:
        whence = SEEK_CUR;
        break;
    case ZNSEEK_END:
        whence = SEEK_END;
        break;
    default:
        Fail(ZNERR_INVALID_ARGS, -1);
        return -1;
    }
    errno = 0;
    // The new position is read back with ftello and returned, so a successful seek always yields
    // the absolute offset.
    if (::fseeko(m_File, static_cast<off_t>(offset), whence) != 0) {
        Fail(ZNERR_SEEK_FAILED, errno);
        return -1;
    }
    off_t position = ::ftello(m_File);
    if (position < 0) {
        Fail(ZNERR_SEEK_FAILED, errno);
        return -1;
    }
    ClearError();
    return static_cast<int64_t>(position);
}

bool CZNFileStreamIO::Flush()
{
    // Flushing a closed stream succeeds and records nothing.
    if (!m_File)
        return true;
    errno = 0;
    if (std::fflush(m_File) != 0) {
        FailStream();
        return false;
    }
    ClearError();
    return true;
}

bool CZNFileStreamIO::IsOpen()
{
    return m_File != nullptr;
}

bool CZNFileStreamIO::IsEOF()
{
    if (!m_File) {
        Fail(ZNERR_NOT_OPEN, -1);
        return true;
    }
    // This reflects only the stream's end-of-file flag, which a read that hit the end sets, not
    // the current position.
    return std::feof(m_File) != 0;
}

int64_t CZNFileStreamIO::Tell()
{
    if (!m_File) {
        Fail(ZNERR_NOT_OPEN, -1);
        return -1;
    }
    errno = 0;
    off_t position = ::ftello(m_File);
    if (position < 0) {
        Fail(ZNERR_STREAM_FAILURE, errno);
        return -1;
    }
    return static_cast<int64_t>(position);
}

bool CZNFileStreamIO::SeekTo(int64_t position)
{
    // A negative position is clamped to the start.
    if (position < 0)
        position = 0;
    return Seek(position, ZNSEEK_SET) >= 0;
}

int64_t CZNFileStreamIO::GetLength()
{
    if (!m_File) {
        Fail(ZNERR_NOT_OPEN, -1);
        return -1;
    }
    struct stat info;
    // fstat reports the file's size on disk, independent of the stream's position.
    if (::fstat(::fileno(m_File), &info) != 0 || info.st_size < 0) {
        Fail(ZNERR_STREAM_FAILURE, errno);
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

bool CZNFileStreamIO::SetLength(int64_t length)
{
    if (!m_File) {
        Fail(ZNERR_NOT_OPEN, -1);
        return false;
    }
    // A negative length is clamped to zero.
    if (length < 0)
        length = 0;
    errno = 0;
    // Buffered data is written first, so it cannot land beyond the new end afterwards.
    if (std::fflush(m_File) != 0 || ::ftruncate(::fileno(m_File), static_cast<off_t>(length)) != 0) {
        FailStream();
        return false;
    }
    ClearError();
    return true;
}

const char *CZNFileStreamIO::GetName()
{
    return m_Name;
}

bool CZNFileStreamIO::OpenForSave(CZNAtomicSave &save)
{
    if (!save.IsReady())
        return false;
    // A save that handed over no descriptor is opened by its temporary path instead; CREATE with
    // WRITE yields mode "wb", as the descriptor path does.
    const int fd = save.TakeDescriptor();
    if (fd < 0)
        return Open(save.GetTempPath().c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE);
    return OpenDescriptor(fd, save.GetTempPath().c_str());
}

bool CZNFileStreamIO::CommitSave(CZNAtomicSave &save)
{
    // The data must reach the disk before the new file takes the old one's place.
    bool stored = Flush();
    Close();
    // Close records a failed final write through Fail, so checking the recorded error after Close
    // catches what Flush could not.
    stored = stored && GetLastErrorCode() == 0;
    if (!stored) {
        // A failed save discards the temporary file and never calls Commit.
        save.Discard();
        return false;
    }
    return save.Commit();
}
