#pragma once

// CZNAtomicSave: writes a file through a temporary file beside it, which takes the file's place
// only once every byte has been stored, so a failed or interrupted save leaves the old file as it
// was. A link is followed to the file it names. The temporary file gets the old file's owner,
// group and permissions (or a new file's permissions) and is removed unless it was committed.
// When the temporary file cannot be made beside the target (a folder the user may not write) or
// cannot be given the old owner and group (a file shared with others), an existing file is
// written in place instead: its old bytes are kept and put back when the save fails.
// Failures: IsReady is false when the target is a folder, exists but may not be written, or no
// file can be made or opened for it, and GetError then tells why; Commit is false when the rename
// fails, and the temporary file is then removed. A stream writer opens the file with
// CZNFileStreamIO::OpenForSave.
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
    // Why the save is not ready: the system's error number (ENAMETOOLONG, ENOENT, EACCES...),
    // 0 when it is ready.
    int GetError() const { return m_Error; }
    // The file a writer fills (empty when none was made): the temporary file, or the target
    // itself when it is written in place.
    const std::string &GetTempPath() const { return m_TempPath; }
    const std::filesystem::path &GetTarget() const { return m_Target; }
    // The open file, handed to the writer that takes it (who then closes it); -1 once taken or
    // when none was made.
    int TakeDescriptor();
    // Renames the temporary file, written and closed by its writer, over the target; a file
    // written in place is simply kept.
    bool Commit();
    // Closes and removes the temporary file, or puts the old bytes of a file written in place
    // back: the target stays as it was.
    void Discard();

private:
    void CloseDescriptor();
    // Opens the existing target for writing in place, keeping its bytes.
    void OpenInPlace();

    std::filesystem::path m_Target;
    std::string m_TempPath;
    bool m_Writable = false;
    bool m_InPlace = false;
    int m_Error = 0;
    // The bytes of a file written in place, as they were before the save.
    std::string m_OldBytes;
    // The file, open from its making until a stream takes it: writing through it spares a
    // reopening that would truncate the file, which makes some file systems write it out at once
    // when it is closed.
    int m_Fd = -1;
};
