#include "platform/os/atomic_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace
{
// The file a save replaces: a link is followed to the file it names.
std::filesystem::path SaveTarget(const char *path)
{
    std::filesystem::path target(path ? path : "");
    std::error_code error;
    if (std::filesystem::is_symlink(target, error)) {
        std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
        if (!error)
            return resolved;
    }
    return target;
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

bool WriteAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

bool ReadAll(int fd, std::string &bytes)
{
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}
} // namespace

CZNAtomicSave::CZNAtomicSave(const char *path) : m_Target(SaveTarget(path))
{
    if (m_Target.empty()) {
        m_Error = ENOENT;
        return;
    }
    // One look at the target tells whether it is a folder, whether it exists, its mode and owner.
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
    std::filesystem::path folder = m_Target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string name = m_Target.filename().string();
    const size_t limit = NameLimit(folder);
    if (name.size() > limit) {
        m_Error = ENAMETOOLONG;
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
    m_Fd = fd;
    m_TempPath = pattern;
}

CZNAtomicSave::~CZNAtomicSave()
{
    Discard();
}

void CZNAtomicSave::OpenInPlace()
{
    // Not blocking: only a regular file is written in place, and a pipe is not waited on.
    errno = 0;
    const int fd = ::open(m_Target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        m_Error = errno;
        return;
    }
    struct stat info;
    bool kept = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadAll(fd, m_OldBytes);
    if (kept && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)) {
        WriteAll(fd, m_OldBytes);
        kept = false;
    }
    if (!kept) {
        m_Error = errno ? errno : EACCES;
        ::close(fd);
        m_OldBytes.clear();
        return;
    }
    m_Error = 0;
    m_InPlace = true;
    m_Fd = fd;
    m_TempPath = m_Target.string();
}

void CZNAtomicSave::CloseDescriptor()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

void CZNAtomicSave::Discard()
{
    if (m_InPlace && !m_TempPath.empty()) {
        // The old bytes go back over whatever the failed write left, and the file ends where it
        // ended before.
        if (m_Fd < 0)
            m_Fd = ::open(m_Target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_Fd >= 0 && WriteAll(m_Fd, m_OldBytes))
            ::ftruncate(m_Fd, static_cast<off_t>(m_OldBytes.size()));
        CloseDescriptor();
        m_OldBytes.clear();
        m_TempPath.clear();
        return;
    }
    CloseDescriptor();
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
        // The file already holds the new bytes.
        m_OldBytes.clear();
        m_TempPath.clear();
        return true;
    }
    if (std::rename(m_TempPath.c_str(), m_Target.c_str()) != 0) {
        Discard();
        return false;
    }
    m_TempPath.clear();
    return true;
}
