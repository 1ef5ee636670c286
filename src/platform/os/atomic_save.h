#pragma once

// CZNAtomicSave: writes a file through a temporary file beside it, which takes the file's place
// only once every byte has been stored, so a failed or interrupted save leaves the old file as it
// was. A link is followed to the file it names. The temporary file gets the old file's
// permissions (or a new file's) and is removed unless it was committed.
// Failures: IsReady is false when the target is a folder, exists but may not be written, or no
// temporary file can be made beside it; Commit is false when the rename fails, and the temporary
// file is then removed. A stream writer opens the file with CZNFileStreamIO::OpenForSave.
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
    // The temporary file a writer fills (empty when none was made).
    const std::string &GetTempPath() const { return m_TempPath; }
    const std::filesystem::path &GetTarget() const { return m_Target; }
    // The open temporary file, handed to the writer that takes it (who then closes it); -1 once
    // taken or when none was made.
    int TakeDescriptor();
    // Renames the temporary file, written and closed by its writer, over the target.
    bool Commit();
    // Closes and removes the temporary file: the target stays as it was.
    void Discard();

private:
    void CloseDescriptor();

    std::filesystem::path m_Target;
    std::string m_TempPath;
    bool m_Writable = false;
    // The temporary file, open from its making until a stream takes it: writing through it
    // spares a reopening that would truncate the file, which makes some file systems write it
    // out at once when it is closed.
    int m_Fd = -1;
};
