// CZNMainFrame: the commands on the selected objects: Delete, the CSG commands and grouping,
// with their update rules.
#include <QAction>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/program_message.h"
#include "editor/selection_band.h"
#include "platform/os/command_ids.h"
#include "platform/os/reporter.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "ui/main_frame.h"

namespace
{

// The message of a CSG command that failed, by command id.
const char *CsgFailure(UINT id)
{
    // Carve, Union and Intersection each have their own text; any other id gets the Hollow text,
    // which RunSelectionCommand asks for only with Hollow.
    switch (id) {
    case ZNCMD_CSG_CARVE:
        return " CSG ERROR:\n An Error occurred during the Carve Operation and the results may not be as expected.\n"
               "This could be due to Insufficient Memory or Illegal Geometry in one or more Brushes";
    case ZNCMD_CSG_UNION:
        return " CSG ERROR:\n An Error occurred during the Union Operation and the results may not be as expected.\n"
               "This could be due to Insufficient Memory or Illegal Geometry in one or more Brushes";
    case ZNCMD_CSG_INTERSECTION:
        return " CSG ERROR:\n An Error occurred during the Intersection Operation and the results may not be as "
               "expected.\nThis could be due to Insufficient Memory or Illegal Geometry in one or more Brushes";
    default:
        return " HOLLOW ERROR:\n An Error occurred during the Hollow Operation. One or more brushes could not be "
               "Hollowed.\nThis could be due to Insufficient Memory, A Brush already having been Hollowed or "
               "Illegal Geometry in one or more Brushes";
    }
}

} // namespace

// True means the id was handled here, whatever its outcome (also with no document or a failed
// operation); false hands any other id back.
bool CZNMainFrame::RunSelectionCommand(UINT id)
{
    CZNEDITORApp *app = GetEditorApp();
    CZNSelectionBand *band = app->GetSelectionBand();
    switch (id) {
    case ZNCMD_EDIT_DELETE:
        if (m_Document)
            m_Document->OnEditDelete();
        return true;
    case ZNCMD_CSG_CARVE:
    case ZNCMD_CSG_UNION:
    case ZNCMD_CSG_INTERSECTION:
    case ZNCMD_CSG_HOLLOW: {
        // Each branch overwrites result; zero from the band counts as a failure and shows that
        // command's message box.
        int result = 1;
        // A nonzero carve mode in the options picks CarveSplit over CarveInPlace; both are given a
        // null argument.
        if (id == ZNCMD_CSG_CARVE)
            result = app->Options().m_CarveMode ? band->CarveSplit(nullptr) : band->CarveInPlace(nullptr);
        else if (id == ZNCMD_CSG_HOLLOW)
            result = band->Hollow();
        else
            result = band->UnionOrIntersect(id == ZNCMD_CSG_UNION ? 1 : 0);
        if (!result)
            ZnProgramMessage(CsgFailure(id), MB_ICONERROR);
        // Hollow leaves the scene tree as it is; the other three rebuild it, also after a failure,
        // which also schedules a command update.
        if (id != ZNCMD_CSG_HOLLOW)
            RebuildSceneTree();
        return true;
    }
    case ZNCMD_GROUP_SELECTED:
    case ZNCMD_UNGROUP_SELECTED:
        if (id == ZNCMD_GROUP_SELECTED)
            band->GroupSelection();
        else
            band->UngroupSelection();
        // Grouping and ungrouping always rebuild the tree, whether or not the band changed
        // anything.
        RebuildSceneTree();
        return true;
    default:
        return false;
    }
}

void CZNMainFrame::UpdateSelectionCommandUI()
{
    CZNEDITORApp *app = GetEditorApp();
    CZNSelectionBand *band = app->GetSelectionBand();
    const bool objects = band->GetBandMode() == ZNBAND_OBJECTS;
    const bool camera = app->Get3D()->GetCamera()->IsSelected() != 0;
    // Delete needs something it can remove: the camera alone stays.
    m_Actions[ZNCMD_EDIT_DELETE]->setEnabled(band->HoldsSceneObjects());
    // The CSG commands need only the band in object mode. Grouping also needs the camera
    // unselected: in object mode with the camera selected, the four CSG commands are enabled and
    // both grouping commands disabled.
    for (UINT id : {ZNCMD_CSG_CARVE, ZNCMD_CSG_UNION, ZNCMD_CSG_INTERSECTION, ZNCMD_CSG_HOLLOW})
        m_Actions[id]->setEnabled(objects);
    for (UINT id : {ZNCMD_GROUP_SELECTED, ZNCMD_UNGROUP_SELECTED})
        m_Actions[id]->setEnabled(objects && !camera);
}
