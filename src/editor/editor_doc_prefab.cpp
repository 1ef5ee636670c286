// The document's Export Selected As Prefab command: the band's objects written as a prefab file.
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/doc_shell.h"
#include "editor/editor_doc.h"
#include "editor/program_message.h"
#include "editor/selection_band.h"
#include "platform/os/reporter.h"
#include "scene/selection_entry.h"

namespace
{
constexpr char kNothingSelected[] = "Cannot create prefab.!!!\nYou have no objects selected into the selection box. ";
constexpr char kCannotWrite[] = "Unable to write selection to the specified file.";
} // namespace

// Returns 1 only once the file is written; an empty band, a missing shell, a cancelled dialog, an
// empty path or a failed write each return 0.
int CZNEDITORDoc::OnSavePrefab()
{
    const CZNSelectionBand *band = GetEditorApp()->GetSelectionBand();
    // An empty band is reported before any file dialog opens.
    if (band->GetBandMode() == ZNBAND_EMPTY) {
        ZnProgramMessage(kNothingSelected, MB_OK);
        return 0;
    }
    std::vector<ZNSELECTIONENTRY> entries;
    band->GetEntries(entries);
    std::string path;
    // Without a shell, or with no path chosen, the command ends without a message.
    if (!m_Shell || !m_Shell->AskFilePath(ZNFILEDLG_PREFAB, &path) || path.empty())
        return 0;
    if (!WriteIWF(path.c_str(), &entries, nullptr, kCannotWrite))
        return 0;
    // The prefab list and the views are refreshed only after a successful write.
    m_Shell->RefreshPrefabs();
    RedrawAllViews(nullptr, 0);
    return 1;
}
