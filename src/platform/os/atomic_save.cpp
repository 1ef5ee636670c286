#include "platform/os/atomic_save.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace
{
// Links followed one by one before a save gives up, as the system does.
constexpr int kMaxLinkHops = 40;

std::atomic<CZNAtomicSave::TargetWrite> g_TargetWrite{&::pwrite};
std::atomic<CZNAtomicSave::Flush> g_Flush{nullptr};

// Flushes a file's data (and, unless dataOnly, its other attributes) to the disk through the
// flush a test may have put in place; 0, or -1 with errno set.
int FlushToDisk(int fd, bool dataOnly)
{
    if (const CZNAtomicSave::Flush flush = g_Flush.load())
        return flush(fd);
    return dataOnly ? ::fdatasync(fd) : ::fsync(fd);
}

// The folder a file lies in, "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path &file)
{
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Flushes a folder's entries to the disk, so that a file made, renamed or removed in it stays so
// after a power loss. A folder that cannot be opened, or a file system that does not flush
// folders, counts as flushed; false with errno set when the flush fails.
bool FlushFolder(const std::filesystem::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool flushed = FlushToDisk(fd, false) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int error = errno;
    ::close(fd);
    errno = error;
    return flushed;
}

// The user's data folder for the editor's own files, made when missing: below $XDG_DATA_HOME or
// ~/.local/share, named as the editor's settings are. Empty when there is none.
std::filesystem::path UserDataFolder()
{
    std::filesystem::path base;
    const char *data = std::getenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    if (data && data[0] == '/')
        base = data;
    else if (home && home[0] == '/')
        base = std::filesystem::path(home) / ".local" / "share";
    else
        return {};
    const std::filesystem::path folder = base / "ZN-Level Editor" / "TOVRA";
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    return failed ? std::filesystem::path() : folder;
}

// The file a save writes: links are followed hop by hop to the file they name, whether or not it
// exists yet, so that a save through a link whose file is still to be made makes that file and
// keeps the link. A relative link is read from the folder the link lies in. error becomes ELOOP
// when the links go round.
std::filesystem::path SaveTarget(const char *path, int &error)
{
    std::filesystem::path target(path ? path : "");
    for (int hops = 0;; ++hops) {
        std::error_code failed;
        if (target.empty() || !std::filesystem::is_symlink(target, failed))
            return target;
        if (hops == kMaxLinkHops) {
            error = ELOOP;
            return target;
        }
        std::filesystem::path next = std::filesystem::read_symlink(target, failed);
        if (failed || next.empty())
            return target;
        target = next.is_relative() ? target.parent_path() / next : next;
    }
}

// The process's file-creation mask, read once. It is read from the process status where the
// system shows it: setting the mask to read it back would, for that moment, let a file another
// thread creates (the batch conversion saves beside the user interface) be made without it.
mode_t ReadUmask()
{
    if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof(line), status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

mode_t CurrentUmask()
{
    static const mode_t mask = ReadUmask();
    return mask;
}

// The longest name the folder takes.
size_t NameLimit(const std::filesystem::path &folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

// The temporary file's name pattern: "." + name + ".XXXXXX", the name cut (at a whole UTF-8
// character) so that the whole fits within limit.
std::string TempName(const std::string &name, size_t limit)
{
    constexpr size_t kAdded = 8;
    size_t length = name.size();
    if (length + kAdded > limit) {
        length = limit > kAdded ? limit - kAdded : 0;
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    }
    return "." + name.substr(0, length) + ".XXXXXX";
}

// Writes bytes at offset through write, which may store fewer than asked; false with errno set
// when it fails. changed, when given, is set once any byte has been handed to the system.
bool WriteAt(CZNAtomicSave::TargetWrite write, int fd, const char *bytes, size_t count, off_t offset,
             bool *changed = nullptr)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t wrote = write(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = EIO;
            return false;
        }
        if (changed)
            *changed = true;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// The whole file from its start, whatever the descriptor's position.
bool ReadAll(int fd, std::string &bytes)
{
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof(buffer), static_cast<off_t>(bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

// The name of the n-th recovery copy of name: "level (recovered).iwf", "level (recovered 2).iwf"
// and so on, the stem cut (at a whole UTF-8 character) so that the whole fits within limit.
std::string RecoveryName(const std::filesystem::path &name, int n, size_t limit)
{
    std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    const std::string mark = n == 1 ? " (recovered)" : " (recovered " + std::to_string(n) + ")";
    const size_t added = mark.size() + extension.size();
    if (stem.size() + added > limit) {
        size_t length = limit > added ? limit - added : 0;
        while (length > 0 && (static_cast<unsigned char>(stem[length]) & 0xC0) == 0x80)
            --length;
        stem.resize(length);
    }
    return stem + mark + extension;
}
} // namespace

CZNAtomicSave::CZNAtomicSave(const char *path)
{
    m_Target = SaveTarget(path, m_Error);
    if (m_Error)
        return;
    if (m_Target.empty()) {
        m_Error = ENOENT;
        return;
    }
    // One look at the target tells whether it is a folder, whether it exists, its mode, owner and
    // number of names.
    struct stat old;
    const bool exists = ::stat(m_Target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        m_Error = errno;
        return;
    }
    if (exists && S_ISDIR(old.st_mode)) {
        m_Error = EISDIR;
        return;
    }
    m_Writable = !exists || ::access(m_Target.c_str(), W_OK) == 0;
    if (!m_Writable) {
        m_Error = errno;
        return;
    }
    const std::filesystem::path folder = FolderOf(m_Target);
    const std::string name = m_Target.filename().string();
    const size_t limit = NameLimit(folder);
    if (name.size() > limit) {
        m_Error = ENAMETOOLONG;
        return;
    }
    // A file with other names is written in place, so that every name sees the new bytes.
    if (exists && S_ISREG(old.st_mode) && old.st_nlink > 1) {
        OpenInPlace();
        return;
    }
    std::string pattern = (folder / TempName(name, limit)).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        m_Error = errno;
        // No new file beside the target: an existing file the user may write is written in place.
        if (exists)
            OpenInPlace();
        return;
    }
    // The new file belongs to whoever owned the old one; where it cannot (a file of another
    // member of a shared group), the old file is written in place and so keeps its owner.
    struct stat made;
    if (exists && (::fstat(fd, &made) != 0 || made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        ::close(fd);
        std::remove(pattern.c_str());
        OpenInPlace();
        return;
    }
    // The new file gets the old file's permissions, or those of a newly created file (after the
    // owner, which a change of owner may clear bits of).
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    ::fchmod(fd, mode);
    // A descriptor of the save's own, to flush the file at Commit whoever wrote it.
    m_SyncFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_SyncFd < 0) {
        m_Error = errno;
        ::close(fd);
        std::remove(pattern.c_str());
        return;
    }
    m_Fd = fd;
    m_TempPath = pattern;
}

CZNAtomicSave::~CZNAtomicSave()
{
    Discard();
}

CZNAtomicSave::TargetWrite CZNAtomicSave::SetTargetWriteForTesting(TargetWrite write)
{
    return g_TargetWrite.exchange(write ? write : &::pwrite);
}

CZNAtomicSave::Flush CZNAtomicSave::SetFlushForTesting(Flush flush)
{
    return g_Flush.exchange(flush);
}

void CZNAtomicSave::OpenInPlace()
{
    // Not blocking: only a regular file is written in place, and a pipe is not waited on. Nothing
    // is written to it before Commit.
    errno = 0;
    const int fd = ::open(m_Target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        m_Error = errno;
        return;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_Error = errno ? errno : EACCES;
        ::close(fd);
        return;
    }
    // The new bytes are made in memory: a file elsewhere on the disk could not be renamed over
    // the target anyway, and memory needs no folder the user may write.
    const int stage = ::memfd_create("save", MFD_CLOEXEC);
    const int kept = stage >= 0 ? ::fcntl(stage, F_DUPFD_CLOEXEC, 0) : -1;
    if (kept < 0) {
        m_Error = errno ? errno : ENOMEM;
        if (stage >= 0)
            ::close(stage);
        ::close(fd);
        return;
    }
    m_Error = 0;
    m_InPlace = true;
    m_TargetFd = fd;
    m_Fd = stage;
    m_StageFd = kept;
    m_TempPath = "/proc/self/fd/" + std::to_string(kept);
}

void CZNAtomicSave::CloseDescriptor()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

void CZNAtomicSave::Discard()
{
    CloseDescriptor();
    if (m_SyncFd >= 0)
        ::close(m_SyncFd);
    m_SyncFd = -1;
    if (m_InPlace) {
        // Nothing has been written to the target; the in-memory file goes with its descriptor.
        if (m_StageFd >= 0)
            ::close(m_StageFd);
        if (m_TargetFd >= 0)
            ::close(m_TargetFd);
        m_StageFd = m_TargetFd = -1;
        m_TempPath.clear();
        return;
    }
    if (!m_TempPath.empty())
        std::remove(m_TempPath.c_str());
    m_TempPath.clear();
}

int CZNAtomicSave::TakeDescriptor()
{
    const int fd = m_Fd;
    m_Fd = -1;
    return fd;
}

bool CZNAtomicSave::Commit()
{
    CloseDescriptor();
    if (m_TempPath.empty())
        return false;
    if (m_InPlace) {
        const bool written = WriteInPlace();
        Discard();
        return written;
    }
    // The new bytes reach the disk before they take the old file's place, and the rename after
    // it: a disk that fails at write-back, or a power loss, would otherwise leave a level of zeros
    // or of nothing where the old one was.
    errno = 0;
    if (FlushToDisk(m_SyncFd, false) != 0) {
        m_Error = errno ? errno : EIO;
        Discard();
        return false;
    }
    if (std::rename(m_TempPath.c_str(), m_Target.c_str()) != 0) {
        m_Error = errno;
        Discard();
        return false;
    }
    m_TempPath.clear();
    Discard();
    // The file is in place; a folder that cannot be flushed leaves its name at risk, which fails
    // the save so that the document stays modified.
    if (!FlushFolder(FolderOf(m_Target))) {
        m_Error = errno ? errno : EIO;
        return false;
    }
    return true;
}

bool CZNAtomicSave::WriteInPlace()
{
    const TargetWrite write = g_TargetWrite.load();
    struct stat staged;
    std::string old;
    errno = 0;
    if (::fstat(m_StageFd, &staged) != 0 || !ReadAll(m_TargetFd, old)) {
        m_Error = errno ? errno : EIO;
        return false;
    }
    const off_t length = staged.st_size;
    // Room for the new bytes is reserved before the first of them is written, past the old end
    // and without moving it: a disk or a quota that cannot take them fails here, with the file
    // as it was. A file system that cannot reserve room (any other failure) simply goes on.
    if (length > static_cast<off_t>(old.size()) && ::fallocate(m_TargetFd, FALLOC_FL_KEEP_SIZE, 0, length) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO)) {
        m_Error = errno;
        return false;
    }
    // The old bytes are kept whole on the disk before the target changes; without a copy the
    // target is not written.
    int copyError = 0;
    m_RecoveryPath = WriteRecoveryCopy(old, copyError);
    if (m_RecoveryPath.empty()) {
        m_Error = copyError;
        m_NoCopy = true;
        return false;
    }
    // One pass over the target, in blocks read from the in-memory file, then the new end, then
    // the data flushed to the disk. changed tells whether the target may differ from the old bytes.
    bool changed = false;
    bool written = true;
    char buffer[65536];
    for (off_t done = 0; written && done < length;) {
        const ssize_t got = ::pread(m_StageFd, buffer, sizeof(buffer), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            written = false;
            break;
        }
        written = WriteAt(write, m_TargetFd, buffer, static_cast<size_t>(got), done, &changed);
        done += got;
    }
    changed = changed || (written && length != static_cast<off_t>(old.size()));
    written = written && ::ftruncate(m_TargetFd, length) == 0 && FlushToDisk(m_TargetFd, true) == 0;
    if (written) {
        RemoveRecoveryCopy();
        return true;
    }
    m_Error = errno ? errno : EIO;
    // A target none of whose bytes were handed to the system is as it was. Otherwise the old bytes
    // go back over whatever the failed write left, and the file ends where it ended before; when
    // even that fails the file is damaged, and the copy stays.
    const bool restored = !changed || (WriteAt(write, m_TargetFd, old.data(), old.size(), 0) &&
                                       ::ftruncate(m_TargetFd, static_cast<off_t>(old.size())) == 0 &&
                                       FlushToDisk(m_TargetFd, true) == 0);
    if (restored)
        RemoveRecoveryCopy();
    else
        m_Damaged = true;
    return false;
}

void CZNAtomicSave::RemoveRecoveryCopy()
{
    if (!m_RecoveryPath.empty())
        std::remove(m_RecoveryPath.c_str());
    m_RecoveryPath.clear();
}

std::string CZNAtomicSave::WriteRecoveryCopy(const std::string &bytes, int &error) const
{
    struct stat info;
    const mode_t mode = ::fstat(m_TargetFd, &info) == 0 ? (info.st_mode & 0666) : 0600;
    error = 0;
    std::error_code failed;
    // Beside the file, then in the temporary folder, then in the user's data folder, each looked
    // up only when the one before could not take the copy.
    for (int place = 0; place < 3; ++place) {
        const std::filesystem::path folder = place == 0   ? FolderOf(m_Target)
                                             : place == 1 ? std::filesystem::temp_directory_path(failed)
                                                          : UserDataFolder();
        if (folder.empty())
            continue;
        const size_t limit = NameLimit(folder);
        // A name already taken is passed over; any other failure means the folder cannot take it.
        int refused = EEXIST;
        for (int n = 1; n <= 100; ++n) {
            const std::filesystem::path copy = folder / RecoveryName(m_Target.filename(), n, limit);
            const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0) {
                refused = errno;
                break;
            }
            errno = 0;
            const bool written = WriteAt(&::pwrite, fd, bytes.data(), bytes.size(), 0) && FlushToDisk(fd, false) == 0;
            const bool closed = ::close(fd) == 0;
            if (written && closed && FlushFolder(folder))
                return std::filesystem::absolute(copy, failed).string();
            refused = errno ? errno : EIO;
            std::remove(copy.c_str());
            break;
        }
        if (!error)
            error = refused;
    }
    return std::string();
}
