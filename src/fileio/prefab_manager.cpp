/*
 * Finds prefab files below a folder and keeps them as an owned, singly linked list of CZNPrefab
 * records, each with its path, name without extension and category index. ScanFolder opens the
 * shared log once per process, and ScanOne then records the folder as the next category and tests
 * each listed regular file with the IWF reader's IsValidFile. ScanOne appends one prefab per
 * accepted file and goes one level into sub-folders when asked. The list and category table only
 * shrink through Release.
 */
#include "fileio/prefab_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "fileio/file_stream_io.h"
#include "fileio/iwf_scene.h"
#include "fileio/prefab.h"
#include "fileio/scene_context.h"
#include "platform/os/folder_listing.h"
#include "platform/os/splash_progress.h"
#include "scene/debug_log.h"
#include "scene/path_utils.h"

namespace
{

// A function-local static, so the log is shared by every scan and by CloseLog.
CZNDebugLog &ScanLog()
{
    static CZNDebugLog log;
    return log;
}

// Opened the first time a scan runs, and kept until the program ends.
void OpenScanLog(const std::string &programDirectory)
{
    // The flag makes the open and the atexit registration happen once per process; later scans,
    // even of another program folder, keep writing to the first log.
    static bool opened = false;
    if (opened)
        return;
    opened = true;
    const std::string path = programDirectory + "Debug Logs/PrefabsManager.log";
    ScanLog().Open(path.c_str());
    std::atexit(CZNPrefabManager::CloseLog);
}

void Step(IZNSplashProgress *progress)
{
    if (progress)
        progress->StepCurrent();
}

std::string WithSeparator(const char *folder)
{
    std::string result = folder ? folder : "";
    // "Prefabs" becomes "Prefabs/", a name ending in a backslash stays as it is, and null or ""
    // give an empty string, so entry names are then used bare.
    if (!result.empty() && result.back() != '/' && result.back() != '\\')
        result += '/';
    return result;
}

// The file name without folders and without its extension; a name without a dot stays whole.
std::string PrefabName(const std::string &fileName)
{
    char *stripped = StripExtension(fileName.c_str());
    std::string name = stripped ? stripped : fileName;
    std::free(stripped);
    return name;
}

void CopyCut(char *dest, size_t size, const char *text)
{
    // At most size - 1 characters are copied and the zero always follows, so size must be at least
    // 1; with size 4, "abcdef" becomes "abc", and null text gives "".
    const size_t length = text ? std::min(std::strlen(text), size - 1) : 0;
    std::memcpy(dest, text ? text : "", length);
    dest[length] = '\0';
}

} // namespace

CZNPrefabManager::CZNPrefabManager()
    : m_First(nullptr), m_Count(0), m_Current(nullptr), m_CurrentName{}, m_CategoryCount(0), m_Categories{}
{
}

CZNPrefabManager::~CZNPrefabManager()
{
    Release();
}

void CZNPrefabManager::CloseLog()
{
    ScanLog().Close();
}

void CZNPrefabManager::Release()
{
    CZNPrefab *prefab = m_First;
    while (prefab) {
        CZNPrefab *next = prefab->GetNext();
        delete prefab;
        prefab = next;
    }
    m_First = nullptr;
    m_Count = 0;
    // Only the pointer is dropped; m_CurrentName and m_CurrentCategory keep their text, and old
    // category names stay in the table, hidden by the zero count.
    m_Current = nullptr;
    m_CategoryCount = 0;
}

void CZNPrefabManager::SetCurrent(CZNPrefab *prefab)
{
    m_Current = prefab;
    if (prefab)
        CopyCut(m_CurrentName, sizeof m_CurrentName, prefab->GetName());
}

void CZNPrefabManager::SetCurrentName(const char *name)
{
    CopyCut(m_CurrentName, sizeof m_CurrentName, name);
}

const char *CZNPrefabManager::GetCategoryName(DWORD index) const
{
    return index < m_CategoryCount ? m_Categories[index] : nullptr;
}

CZNPrefab *CZNPrefabManager::GetTail() const
{
    CZNPrefab *prefab = m_First;
    while (prefab && prefab->GetNext())
        prefab = prefab->GetNext();
    return prefab;
}

void CZNPrefabManager::Append(CZNPrefab *prefab)
{
    if (!prefab)
        return;
    prefab->SetNext(nullptr);
    if (CZNPrefab *tail = GetTail())
        tail->SetNext(prefab);
    else
        m_First = prefab;
    ++m_Count;
}

DWORD CZNPrefabManager::ScanFolder(const ZNSCENECONTEXT &context, IZNSplashProgress *progress, const char *folder,
                                   const char *pattern, const char *category, bool recurse)
{
    OpenScanLog(context.ProgramDirectory);
    ScanOne(context, progress, WithSeparator(folder), pattern ? pattern : "*.*", category, recurse);
    // m_Count is not reset between scans, so without a Release the logged total and the result
    // include prefabs of earlier scans.
    ScanLog().Printf("%d Prefabs were located and loaded ", static_cast<int>(m_Count));
    // The head of the whole list becomes current, not the first prefab of this scan, and its name
    // overwrites the current name.
    if (m_First)
        SetCurrent(m_First);
    return m_Count;
}

DWORD CZNPrefabManager::ScanOne(const ZNSCENECONTEXT &context, IZNSplashProgress *progress, const std::string &folder,
                                const char *pattern, const char *category, bool recurse)
{
    CZNDebugLog &log = ScanLog();
    log.Printf("Initializing Prefab Manager in folder - %s%s", folder.c_str(), pattern);
    // The table is full: the folder is skipped.
    if (m_CategoryCount >= kMaxCategories)
        return m_Count;
    // The check above keeps m_CategoryCount below 256, so the index fits a BYTE; the category is
    // taken even when the folder then yields nothing.
    const BYTE index = static_cast<BYTE>(m_CategoryCount);
    CopyCut(m_Categories[index], kCategoryLength, category);
    ++m_CategoryCount;

    std::vector<ZNFOLDERENTRY> entries;
    // A folder always holds "." and ".." where the pattern takes them, so only a folder that
    // cannot be read, or a pattern that matches nothing, finds nothing.
    if (!ZnListFolder(folder, pattern, entries) || (entries.empty() && !ZnMatchPattern(pattern, "."))) {
        log.Printf(" WARNING: No Prefab files were located!!!");
        return m_Count;
    }

    for (const ZNFOLDERENTRY &entry : entries) {
        const std::string full = folder + entry.Name;
        const char *path = full.c_str();
        if (entry.Directory) {
            // Names starting with '.' are skipped, which covers "." and ".."; a sub-folder is
            // scanned with recurse false, so only one level below the root is visited, and its
            // name becomes its category.
            if (entry.Name[0] != '.' && recurse && m_CategoryCount < kMaxCategories)
                ScanOne(context, progress, full + "/", pattern, entry.Name.c_str(), false);
            continue;
        }
        log.Printf("File %s Found", path);
        {
            // Only a regular file is opened: a pipe or a device would wait for a writer.
            CZNFileStreamIO stream;
            if (!entry.RegularFile || !stream.Open(path, ZNSTREAM_READ)) {
                Step(progress);
                log.Printf("WARNING : File %s could not be opened for reading", path);
                continue;
            }
            CZNIWFScene scene(context);
            if (!scene.IsValidFile(stream)) {
                Step(progress);
                log.Printf("WARNING : File %s is NOT a valid IWF file", path);
                continue;
            }
        }
        log.Printf("File %s Successfully Validated is a Valid IWF file", path);
        CZNPrefab *prefab = new (std::nothrow) CZNPrefab;
        if (!prefab) {
            Step(progress);
            log.Printf("ERROR : File %s could not have its prefab memory allocated", path);
            continue;
        }
        prefab->SetPath(path);
        prefab->SetCategory(index);
        prefab->SetName(PrefabName(entry.Name).c_str());
        Append(prefab);
        // Each non-folder entry steps the progress exactly once, on whichever branch it leaves;
        // folders do not step.
        Step(progress);
        log.Printf("Prefab %s was successfully created", prefab->GetName());
    }
    return m_Count;
}

DWORD CZNPrefabManager::CountFiles(const char *folder, const char *pattern, bool recurse)
{
    const std::string base = WithSeparator(folder);
    if (!pattern)
        pattern = "*.*";
    std::vector<ZNFOLDERENTRY> entries;
    if (!ZnListFolder(base, pattern, entries))
        return 0;
    // "." and ".." count as entries, as a folder scan meets them.
    DWORD count = ZnMatchPattern(pattern, ".") ? 2 : 0;
    for (const ZNFOLDERENTRY &entry : entries) {
        ++count;
        if (entry.Directory && entry.Name[0] != '.' && recurse)
            count += CountFiles((base + entry.Name + "/").c_str(), pattern, false);
    }
    return count;
}

void CZNPrefabManager::NumberDuplicateNames()
{
    // Each prefab is compared case-sensitively with every later one; three prefabs named "Wall"
    // become "Wall |01| ", "Wall |02| " and "Wall |03| ", and counts of 10 or more lose the
    // leading zero.
    for (CZNPrefab *p = m_First; p; p = p->GetNext()) {
        int k = 1;
        for (CZNPrefab *q = p->GetNext(); q; q = q->GetNext()) {
            if (std::strcmp(q->GetName(), p->GetName()) != 0)
                continue;
            ++k;
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, k < 10 ? " |0%d| " : " |%d| ", k);
            q->AppendToName(suffix);
        }
        if (k > 1)
            p->AppendToName(" |01| ");
    }
}
