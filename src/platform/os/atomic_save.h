#pragma once

// CZNAtomicSave: writes a file so that a failed or interrupted save never loses the file it
// replaces. The new bytes are made in full before the target is touched: normally in a temporary
// file beside it, which is flushed to the disk and then takes the file's place by a rename, the
// folder flushed after it. Links are followed to the file they name, which is made when it does
// not exist yet, and the links stay. The temporary file gets the old file's owner, group and
// permissions (or a new file's permissions) and is removed unless it was committed.
// An existing file is written in place instead when it has other names (a hard link, which must
// see the new bytes too), when no temporary file can be made beside it (a folder the user may not
// write) or when that file cannot be given the old owner and group (a file shared with others).
// The new bytes are then made in memory and copied over the target only at Commit, in one pass
// after room for them has been reserved, and flushed to the disk. Before the first of them is
// written the old bytes go to a recovery copy, flushed, beside the file, in the user's temporary
// folder or in the user's data folder, so that at every moment the file or the copy is whole; the
// copy is removed once the new bytes are on the disk, or once the old ones are back after a
// failed write. Without a copy the target is not written.
// Failures: IsReady is false when the target is a folder, exists but may not be written, or no
// file can be made or opened for it, and GetError then tells why; Commit is false when a flush,
// the rename or the write in place fails, with GetError telling why, and IsDamaged,
// GetRecoveryPath and IsLeftForWantOfCopy what became of the old bytes. A stream writer opens the
// file with CZNFileStreamIO::OpenForSave.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/export.h"

class ZN_API CZNAtomicSave
{
public:
    explicit CZNAtomicSave(const char *path);
    ~CZNAtomicSave();
    CZNAtomicSave(const CZNAtomicSave &) = delete;
    CZNAtomicSave &operator=(const CZNAtomicSave &) = delete;

    bool IsReady() const { return !m_TempPath.empty() && m_Writable; }
    // Why the save is not ready or why Commit failed: the system's error number (ENAMETOOLONG,
    // ENOENT, EACCES, ENOSPC, EFBIG...), 0 when nothing has failed.
    int GetError() const { return m_Error; }
    // The file a writer fills (empty when none was made): the temporary file beside the target,
    // or the in-memory file of a save in place, named through the process's descriptor folder.
    const std::string &GetTempPath() const { return m_TempPath; }
    // The file the save writes: the path given, or the file its links name.
    const std::filesystem::path &GetTarget() const { return m_Target; }
    // The open file, handed to the writer that takes it (who then closes it); -1 once taken or
    // when none was made.
    int TakeDescriptor();
    // Puts the bytes written and closed by the writer in the target's place: renames the
    // temporary file over it, or copies them over the target in place.
    bool Commit();
    // Closes and removes the temporary file: the target stays as it was.
    void Discard();
    // After a failed Commit in place: the target's bytes were changed and the old ones could not
    // be put back, so it holds part of the new ones.
    bool IsDamaged() const { return m_Damaged; }
    // The copy of the old bytes a damaged target left.
    const std::string &GetRecoveryPath() const { return m_RecoveryPath; }
    // After a failed Commit in place: no folder took a copy of the old bytes, so the target was
    // left as it was.
    bool IsLeftForWantOfCopy() const { return m_NoCopy; }

    // The call that writes the target in place, ::pwrite unless a test has put another in its
    // stead to stand for a disk that fails part way; returns the call it replaces.
    using TargetWrite = ssize_t (*)(int fd, const void *bytes, size_t count, off_t offset);
    static TargetWrite SetTargetWriteForTesting(TargetWrite write);
    // The call that flushes a file or a folder to the disk (the temporary file, the folder after
    // the rename, the recovery copy and its folder, the target written in place), the system's
    // fsync or fdatasync unless a test has put another in its stead to stand for a disk that fails
    // at write-back; null puts the system's back. Returns the call it replaces.
    using Flush = int (*)(int fd);
    static Flush SetFlushForTesting(Flush flush);

private:
    void CloseDescriptor();
    // Opens the existing target for writing in place, and the in-memory file the writer fills.
    void OpenInPlace();
    // Copies the in-memory file over the target once the old bytes are in a recovery copy, and
    // puts them back when that fails.
    bool WriteInPlace();
    // Writes the old bytes to a new file beside the target, in the temporary folder or in the
    // user's data folder, flushed with its folder; its path, or empty with error set to why the
    // first folder refused it.
    std::string WriteRecoveryCopy(const std::string &bytes, int &error) const;
    // Removes the recovery copy, once the target is whole again.
    void RemoveRecoveryCopy();

    std::filesystem::path m_Target;
    std::string m_TempPath;
    bool m_Writable = false;
    bool m_InPlace = false;
    bool m_Damaged = false;
    bool m_NoCopy = false;
    int m_Error = 0;
    std::string m_RecoveryPath;
    // The file, open from its making until a stream takes it: writing through it spares a
    // reopening that would truncate the file, which makes some file systems write it out at once
    // when it is closed.
    int m_Fd = -1;
    // The temporary file, open until Commit to flush it whoever wrote it.
    int m_SyncFd = -1;
    // In place: the target, open for writing without truncation, and the save's own descriptor
    // of the in-memory file, which keeps it (and the name writers open it by) alive.
    int m_TargetFd = -1;
    int m_StageFd = -1;
};
