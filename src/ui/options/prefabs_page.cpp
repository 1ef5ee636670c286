/*
 * Runs the Prefabs page: a category combo with Add, Delete and Rename, the prefab list and a
 * Refresh button. All of them work on the application's prefab manager and on the Prefabs folder
 * under the program directory. Refresh empties the list, has the manager release and rescan the
 * folder, restores the current prefab name and calls FillList. FillList rebuilds the combo, or
 * only switches category, and lists that category's prefabs. The category buttons change folders
 * on disk and then Refresh, so that the manager and the page follow the disk. Selections the page
 * makes itself run with edits disabled, so only user choices change the manager's current prefab.
 */
#include "ui/options/prefabs_page.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QPushButton>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/editor_app.h"
#include "editor/program_message.h"
#include "fileio/prefab.h"
#include "fileio/prefab_manager.h"
#include "fileio/scene_context.h"
#include "platform/os/display_text.h"
#include "platform/os/reporter.h"
#include "ui/dialogs/name_category_dlg.h"
#include "ui/options/prefab_list_box.h"

namespace
{
constexpr int kContentHeight = 480;
// OnInitDialog divides this by the combo's row height to get the number of visible items.
constexpr int kComboListHeight = 200;
// This root category is passed to ScanFolder, and OnDelete and OnRename compare the current
// category against it.
constexpr char kGeneral[] = "<General>";

constexpr char kNotValid[] = "The category name is not valid.";
constexpr char kExists[] = "A prefab category with this name already exists.";
constexpr char kNoFolder[] = "The prefabs directory could not be located!.";
constexpr char kDeleteQuestion[] = "Are you sure you wish to delete the category '%s'?\r\n\r\nNote: Continuing to do "
                                   "so will also delete any prefabs stored within that category.";
constexpr char kDeleteFailed[] = "Unable to delete the specified category. Certain files may have been in use.\r\n\r\n"
                                 "Some or all of the prefabs stored within this category may not have been deleted.";
constexpr char kFolderGone[] = "The specified category is no longer valid and could not be freed.";
constexpr char kGeneralRename[] = "The '<General>' category cannot be renamed.";
constexpr char kRenameFailed[] = "Unable to rename the specified category, category no longer exists or is in use.";

// A name that makes one folder directly below "Prefabs/".
bool IsValidCategoryName(const std::string &name)
{
    // Empty names, ".", "..", and any name with a slash or backslash are rejected, so "Trees"
    // passes and "a/b" fails.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

CZNPrefabManager *Prefabs()
{
    return GetEditorApp()->GetPrefabManager();
}

QPushButton *Button(const char *text, QWidget *parent, int x, int y, int width, int height)
{
    // Labels are read as Latin-1, and "&" marks the mnemonic letter.
    auto *button = new QPushButton(QString::fromLatin1(text), parent);
    button->setGeometry(x, y, width, height);
    return button;
}
} // namespace

CZNPrefabsPage::CZNPrefabsPage(QWidget *parent) : CZNOptionsPage(QStringLiteral("Prefabs"), kContentHeight, parent)
{
    QWidget *content = ApplyTemplateFont();
    const int width = 146;

    m_Group = AddGroupBox(QStringLiteral("Category"), 4, 76);
    m_Categories = new QComboBox(m_Group);
    m_Categories->setObjectName(QStringLiteral("PrefabCategory"));
    m_Categories->setGeometry(8, 18, width - 16, 22);
    // combobox-popup: 0 gives a plain list popup that honours setMaxVisibleItems.
    m_Categories->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    m_Add = Button("&Add", m_Group, 8, 46, 34, 22);
    m_Delete = Button("&Delete", m_Group, 44, 46, 44, 22);
    m_Rename = Button("&Rename", m_Group, 90, 46, 48, 22);
    m_List = new CZNPrefabListBox(content);
    // The list ends at 86 + 360 = 446, just above the Refresh button at 452.
    m_List->setGeometry(4, 86, width, 360);
    m_Refresh = Button("Refresh", content, 4, 452, width, 24);

    // This runs the name dialog modally on the caller's buffer and returns true only on OK.
    m_AskName = [](QWidget *owner, char *buffer) {
        CZNNameCategoryDlg dialog(buffer, owner);
        return dialog.DoModal() == IDOK;
    };

    connect(m_Categories, &QComboBox::activated, this, &CZNPrefabsPage::OnCategoryChosen);
    connect(m_List, &QListWidget::currentRowChanged, this, &CZNPrefabsPage::OnPrefabChosen);
    connect(m_Add, &QPushButton::clicked, this, &CZNPrefabsPage::OnAdd);
    connect(m_Delete, &QPushButton::clicked, this, &CZNPrefabsPage::OnDelete);
    connect(m_Rename, &QPushButton::clicked, this, &CZNPrefabsPage::OnRename);
    connect(m_Refresh, &QPushButton::clicked, this, &CZNPrefabsPage::Refresh);
}

std::string CZNPrefabsPage::PrefabsFolder()
{
    return GetEditorApp()->GetProgramDirectory() + "Prefabs/";
}

void CZNPrefabsPage::OnInitDialog()
{
    CZNOptionsPage::OnInitDialog();
    // Edits stay off through Refresh, so the rows it selects do not reach OnPrefabChosen.
    SetEditsEnabled(false);
    // The combo's list is 200 pixels tall, as far as its rows allow.
    m_Categories->setMaxVisibleItems(
        std::max(1, kComboListHeight / std::max(1, m_Categories->fontMetrics().height() + 4)));
    Refresh();
    SetEditsEnabled(true);
}

void CZNPrefabsPage::Refresh()
{
    CZNPrefabManager *manager = Prefabs();
    if (!manager)
        return;
    // The list lets the records go before the manager frees them.
    m_List->ResetContent();
    // The scan makes its first prefab current; the page chooses again by the name it had.
    const std::string name = manager->GetCurrentName();
    manager->Release();
    // The scan context has only the program directory set.
    ZNSCENECONTEXT silent;
    silent.ProgramDirectory = GetEditorApp()->GetProgramDirectory();
    manager->ScanFolder(silent, nullptr, PrefabsFolder().c_str(), "*.*", kGeneral, true);
    // Restores the name read before Release, for FillList to look up.
    manager->SetCurrentName(name.c_str());
    // Passing -1 rebuilds the combo as well as the list.
    FillList(-1);
}

void CZNPrefabsPage::FillList(int category)
{
    CZNPrefabManager *manager = Prefabs();
    // Before initialization a Refresh rescans the manager but fills nothing.
    if (!IsInitialized() || !manager)
        return;
    // Choosing rows here is not the user's choice.
    const bool edits = SetEditsEnabled(false);
    m_List->ResetContent();

    if (category < 0) {
        m_Categories->clear();
        int chosen = -1;
        // Each combo row carries its category index as data, which OnCategoryChosen hands back to
        // FillList.
        for (DWORD i = 0; i < manager->GetCategoryTotal(); ++i) {
            const char *name = manager->GetCategoryName(i);
            m_Categories->addItem(ZnDisplayText(name), QVariant::fromValue(i));
            // The first category whose name matches the manager's current category becomes the
            // selected row.
            if (chosen < 0 && manager->GetCurrentCategory() == name)
                chosen = static_cast<int>(i);
        }
        // With no match the first category becomes current; when GetCategoryName(0) gives null,
        // the current category becomes empty.
        if (chosen < 0) {
            chosen = 0;
            const char *first = manager->GetCategoryName(0);
            manager->SetCurrentCategory(first ? first : "");
        }
        manager->SetCurrentCategoryIndex(static_cast<DWORD>(chosen));
        // Index -1 clears the combo's selection when it has no rows.
        m_Categories->setCurrentIndex(m_Categories->count() ? chosen : -1);
    } else {
        // Only the manager's current category changes here; the combo already shows the row the
        // user chose.
        const char *name = manager->GetCategoryName(static_cast<DWORD>(category));
        manager->SetCurrentCategoryIndex(static_cast<DWORD>(category));
        manager->SetCurrentCategory(name ? name : "");
    }

    // Without any prefab only the categories are filled.
    if (manager->GetCount() == 0) {
        manager->SetCurrent(nullptr);
        SetEditsEnabled(edits);
        return;
    }
    // The manager's prefabs are walked as a chain and filtered by category index, and AddPrefab
    // sorts each one into place.
    for (CZNPrefab *prefab = manager->GetFirst(); prefab; prefab = prefab->GetNext())
        if (prefab->GetCategory() == manager->GetCurrentCategoryIndex())
            m_List->AddPrefab(prefab);

    if (m_List->count() == 0) {
        manager->SetCurrent(nullptr);
        // An empty category clears the name too, so a later Refresh has nothing to restore.
        manager->SetCurrentName(nullptr);
    } else {
        // The row of the chosen name is current; without it the first row, and the name stays.
        const std::string name = manager->GetCurrentName();
        int row = m_List->FindStringExact(name.c_str());
        if (row < 0)
            row = 0;
        manager->SetCurrent(m_List->GetPrefab(row));
        // The name is written after SetCurrent, so it is the remembered name that stays even when
        // row 0 was taken instead.
        manager->SetCurrentName(name.c_str());
        // Edits are off, so the currentRowChanged this raises returns early in OnPrefabChosen.
        m_List->setCurrentRow(row);
    }
    // The state from entry is restored instead of switching edits on, because Refresh inside
    // OnInitDialog runs with edits off.
    SetEditsEnabled(edits);
}

void CZNPrefabsPage::OnCategoryChosen(int row)
{
    if (row >= 0)
        FillList(m_Categories->itemData(row).toInt());
}

void CZNPrefabsPage::OnPrefabChosen(int row)
{
    if (!AreEditsEnabled())
        return;
    // Row -1 from an emptied list gives null and changes nothing.
    if (CZNPrefab *prefab = m_List->GetPrefab(row))
        Prefabs()->SetCurrent(prefab);
}

bool CZNPrefabsPage::AskCategoryName(char *buffer, std::string *name)
{
    // A cancelled dialog, or no prompt set, returns false without any message.
    if (!m_AskName || !m_AskName(window(), buffer))
        return false;
    *name = buffer;
    if (!IsValidCategoryName(*name)) {
        ZnProgramMessage(kNotValid, MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CZNPrefabsPage::OnAdd()
{
    if (!IsInitialized())
        return;
    char buffer[CZNNameCategoryDlg::kBufferSize] = {};
    std::string name;
    if (!AskCategoryName(buffer, &name))
        return;
    // Creates Prefabs/<name> with mode 0777, narrowed by the umask; on success the rescan shows
    // the new category.
    if (::mkdir((PrefabsFolder() + name).c_str(), 0777) == 0) {
        Refresh();
        return;
    }
    // EEXIST means something of that name is already there and ENOENT means Prefabs/ is missing;
    // any other error only rescans.
    if (errno == EEXIST)
        ZnProgramMessage(kExists, MB_ICONEXCLAMATION);
    else if (errno == ENOENT)
        ZnProgramMessage(kNoFolder, MB_ICONERROR);
    else
        Refresh();
}

void CZNPrefabsPage::OnDelete()
{
    if (!IsInitialized())
        return;
    // The name is read once, so the question and the folder deleted name the same category.
    const std::string current = Prefabs()->GetCurrentCategory();
    // The template's "%s" gives two bytes that cover the terminator, so "Rocks" needs sizeof
    // kDeleteQuestion + 5.
    std::vector<char> question(sizeof kDeleteQuestion + current.size());
    std::snprintf(question.data(), question.size(), kDeleteQuestion, current.c_str());
    if (ZnProgramMessage(question.data(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // For the root category only the loose files in Prefabs/ are removed, and the category folders
    // stay.
    if (current == kGeneral) {
        DeleteFolder(PrefabsFolder().c_str(), TRUE, TRUE);
    } else if (!IsValidCategoryName(current) || !DeleteFolder((PrefabsFolder() + current + "/").c_str(), TRUE, FALSE)) {
        ZnProgramMessage(kDeleteFailed, MB_ICONERROR);
    }
    // Refresh runs after every confirmed delete, whether it failed or not.
    Refresh();
}

BOOL CZNPrefabsPage::DeleteFolder(const char *path, BOOL root, BOOL filesOnly)
{
    namespace fs = std::filesystem;
    if (!path)
        return FALSE;
    std::string folder = path;
    // Trailing slashes are trimmed, so "Prefabs/Rocks/" becomes "Prefabs/Rocks", while a lone "/"
    // stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code ec;
    // A category that is itself a link goes as a link; what it points to stays.
    if (root && !filesOnly && fs::is_symlink(fs::symlink_status(folder, ec)))
        return fs::remove(folder, ec) ? TRUE : FALSE;

    // The entries first, then the removals, so that the listing does not change under its walk.
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(folder, ec), end;
    // A folder that cannot be listed is reported and returns FALSE.
    if (ec) {
        ZnProgramMessage(kFolderGone, MB_ICONEXCLAMATION);
        return FALSE;
    }
    // An error during the walk stops the listing, but the entries already gathered are still
    // processed.
    for (; !ec && it != end; it.increment(ec))
        entries.push_back(*it);

    for (const fs::directory_entry &entry : entries) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        const fs::file_status own = entry.symlink_status(typeError);
        // The type comes from the entry itself and not from its target, so a link to a folder is
        // never walked into.
        if (fs::is_symlink(own)) {
            // With files only, a link to a folder is a category and stays; any other link goes as
            // a link.
            if (filesOnly && entry.is_directory(typeError))
                continue;
            fs::remove(entry.path(), typeError);
        } else if (fs::is_directory(own)) {
            // Folders whose name starts with a dot stay, and the parent's final removal then fails
            // because the parent is not empty.
            if (filesOnly || name[0] == '.')
                continue;
            // Recursion runs with root FALSE, and one failing subfolder ends the whole delete.
            if (!DeleteFolder((entry.path().string() + "/").c_str(), FALSE, FALSE))
                return FALSE;
        } else {
            // A failure to remove a file is not checked here; it shows up when the folder itself
            // cannot be removed.
            fs::remove(entry.path(), typeError);
        }
    }
    // In files-only mode the folder stays and the result is TRUE.
    if (filesOnly)
        return TRUE;
    // remove returns false when nothing was removed, and ec catches the errors it reports.
    return fs::remove(folder, ec) && !ec ? TRUE : FALSE;
}

void CZNPrefabsPage::OnRename()
{
    if (!IsInitialized())
        return;
    CZNPrefabManager *manager = Prefabs();
    const std::string current = manager->GetCurrentCategory();
    if (current == kGeneral) {
        ZnProgramMessage(kGeneralRename, MB_ICONEXCLAMATION);
        return;
    }
    char buffer[CZNNameCategoryDlg::kBufferSize] = {};
    // The dialog is prefilled with the current name, copying at most kMaxLength bytes into the
    // zeroed buffer.
    std::strncpy(buffer, current.c_str(), CZNNameCategoryDlg::kMaxLength);
    std::string name;
    if (!AskCategoryName(buffer, &name))
        return;
    // Renaming onto an existing name fails: rename() would replace an empty folder.
    namespace fs = std::filesystem;
    const std::string from = PrefabsFolder() + current, to = PrefabsFolder() + name;
    std::error_code ec;
    // The current name is validated because it becomes part of the path. symlink_status makes a
    // dangling link at the target count as existing.
    if (!IsValidCategoryName(current) || fs::exists(fs::symlink_status(to, ec)) ||
        std::rename(from.c_str(), to.c_str()) != 0) {
        ZnProgramMessage(kRenameFailed, MB_ICONEXCLAMATION);
        return;
    }
    // The manager's current category follows the new name, so the FillList inside Refresh selects
    // it.
    manager->SetCurrentCategory(name);
    Refresh();
}
