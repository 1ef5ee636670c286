#pragma once

// A small ext4 disk whose writes fail at write-back, as a full thin volume's do: a 32 MB file
// system image, sparse and made in full at once (no table left for the kernel to fill in later),
// on a 4 MB memory file system, mounted through a loop device. Once Fill has
// used up the memory file system, what the page cache takes cannot reach the disk, and flushing it
// fails. Remount frees the room again and mounts the disk afresh, so that a test reads what really
// reached it. Only root may mount: a test runs the disk in a child with a mount namespace of its
// own (ZnWithOwnMounts), so that the mounts end with the child whatever happens, and skips when
// that or any step here fails (no loop devices, no mkfs.ext4).
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Makes the calling process's mounts its own, seen by no other process: true when it could.
inline bool ZnWithOwnMounts()
{
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class ZnLoopDisk
{
public:
    // Mounts the disk at folder/disk, its image in folder/backing.
    explicit ZnLoopDisk(const std::filesystem::path &folder)
        : m_Backing(folder / "backing"), m_Disk(folder / "disk")
    {
        std::filesystem::create_directories(m_Backing);
        std::filesystem::create_directories(m_Disk);
        m_BackingMounted = ::mount("tmpfs", m_Backing.c_str(), "tmpfs", 0, "size=4m") == 0;
        m_Mounted = m_BackingMounted && Run("truncate -s 32m " + Quoted(Image())) &&
                    Run("mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 " + Quoted(Image()) +
                        " >/dev/null 2>&1") &&
                    Mount();
    }
    ~ZnLoopDisk()
    {
        if (m_Mounted)
            ::umount(m_Disk.c_str());
        if (m_BackingMounted)
            ::umount2(m_Backing.c_str(), MNT_DETACH);
    }
    ZnLoopDisk(const ZnLoopDisk &) = delete;
    ZnLoopDisk &operator=(const ZnLoopDisk &) = delete;

    bool IsMounted() const { return m_Mounted; }
    const std::filesystem::path &Path() const { return m_Disk; }

    // Everything written so far goes to the disk; then the room the disk's writes need is used up.
    bool Fill()
    {
        ::sync();
        std::ofstream filler(Filler(), std::ios::binary);
        const std::string block(65536, '\0');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
        return std::filesystem::file_size(Filler()) > 0;
    }
    // Unmounts the disk, frees the room and mounts it again.
    bool Remount()
    {
        if (!m_Mounted || ::umount(m_Disk.c_str()) != 0)
            return false;
        m_Mounted = false;
        std::error_code failed;
        std::filesystem::remove(Filler(), failed);
        return Mount();
    }

private:
    static bool Run(const std::string &command) { return std::system(command.c_str()) == 0; }
    static std::string Quoted(const std::filesystem::path &path) { return "'" + path.string() + "'"; }
    std::filesystem::path Image() const { return m_Backing / "disk.img"; }
    std::filesystem::path Filler() const { return m_Backing / "filler"; }
    bool Mount()
    {
        m_Mounted = Run("mount -o loop " + Quoted(Image()) + " " + Quoted(m_Disk) + " >/dev/null 2>&1");
        return m_Mounted;
    }

    std::filesystem::path m_Backing;
    std::filesystem::path m_Disk;
    bool m_BackingMounted = false;
    bool m_Mounted = false;
};
