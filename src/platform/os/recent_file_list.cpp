/*
 * Keeps paths most recent first in memory and mirrors them to settings entries File1 to FileN of
 * one section. ReadList replaces the list, skipping empty entries; Add and Remove change memory
 * only, so WriteList must follow for a change to last.
 */
#include "platform/os/recent_file_list.h"

#include <algorithm>

#include "platform/os/settings.h"

namespace
{
std::string EntryName(int index)
{
    return "File" + std::to_string(index + 1);
}
} // namespace

CZNRecentFileList::CZNRecentFileList(const char *section, int size)
    : m_Section(section ? section : ""), m_Size(size < 0 ? 0 : size)
{
}

void CZNRecentFileList::ReadList()
{
    m_Files.clear();
    CZNSettings settings;
    for (int i = 0; i < m_Size; ++i) {
        std::string path = settings.GetProfileString(m_Section.c_str(), EntryName(i).c_str(), "");
        if (!path.empty())
            m_Files.push_back(std::move(path));
    }
}

void CZNRecentFileList::WriteList() const
{
    CZNSettings settings;
    for (int i = 0; i < m_Size; ++i) {
        // Slots past the list's end are removed, so a list that shrank leaves no old entries
        // behind.
        if (i < GetCount())
            settings.WriteProfileString(m_Section.c_str(), EntryName(i).c_str(), m_Files[i].c_str());
        else
            settings.RemoveProfileEntry(m_Section.c_str(), EntryName(i).c_str());
    }
    settings.Flush();
}

void CZNRecentFileList::Add(const std::string &path)
{
    if (path.empty() || m_Size == 0)
        return;
    // A path already listed moves to the front instead of appearing twice: list a,b,c with Add(c)
    // gives c,a,b.
    m_Files.erase(std::remove(m_Files.begin(), m_Files.end(), path), m_Files.end());
    m_Files.insert(m_Files.begin(), path);
    if (GetCount() > m_Size)
        m_Files.resize(m_Size);
}

void CZNRecentFileList::Remove(const std::string &path)
{
    m_Files.erase(std::remove(m_Files.begin(), m_Files.end(), path), m_Files.end());
}

std::string CZNRecentFileList::Get(int index) const
{
    return index >= 0 && index < GetCount() ? m_Files[index] : std::string();
}
