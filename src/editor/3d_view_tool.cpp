// The 3D view's input that the selection band acts on: with Space held a press places the
// selection, or references to it, on the surface under the cursor; with Shift or Ctrl it adds or
// removes what lies under the cursor; a drag with the camera selected moves the selection.
#include "editor/3d_view_tool.h"

#include "app/editor_app.h"
#include "editor/doc_shell.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "platform/os/input.h"
#include "platform/os/pointer_host.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/view/3d_view.h"

namespace
{
CZN3DView *As3DView(CZNView *view)
{
    return view && view->GetViewType() == ZNVIEWTYPE_3D ? static_cast<CZN3DView *>(view) : nullptr;
}
} // namespace

bool CZN3DViewTool::IsPlacementArmed() const
{
    CZNEDITORApp *app = GetEditorApp();
    return app->IsSpaceDown() && app->GetSelectionBand()->IsPlaceArmed();
}

void CZN3DViewTool::PlaceSelection(CZN3DView *view, CPoint point, bool reference)
{
    CZNSelectionBand *band = GetEditorApp()->GetSelectionBand();
    if (reference)
        band->CreateReference(point.x, point.y, view);
    else
        band->PlaceObjects(point.x, point.y, view);
}

void CZN3DViewTool::SelectPress(CZN3DView *view, CPoint point, UINT flags)
{
    // Shift adds, Ctrl removes; a pick that hits nothing leaves the scene tree as it is.
    if ((flags & (MK_SHIFT | MK_CONTROL)) &&
        !GetEditorApp()->GetSelectionBand()->PickSelect3D(point.x, point.y, flags, view))
        return;
    if (IZNDocShell *shell = CZNEDITORDoc::GetCurrentShell())
        shell->RebuildSceneTree();
}

void CZN3DViewTool::OnLButtonDown(CZNView *view, UINT flags, CPoint point)
{
    CZN3DView *view3D = As3DView(view);
    if (!view3D || GetEditorApp()->GetPlacementMode() != ZNPLACE_SELECT)
        return;
    if (IsPlacementArmed())
        PlaceSelection(view3D, point, false);
    SelectPress(view3D, point, flags);
}

void CZN3DViewTool::OnRButtonDown(CZNView *view, UINT, CPoint point)
{
    CZN3DView *view3D = As3DView(view);
    if (!view3D)
        return;
    if (IsPlacementArmed())
        PlaceSelection(view3D, point, true);
    if (IZNDocShell *shell = CZNEDITORDoc::GetCurrentShell())
        shell->RebuildSceneTree();
}

D3DXVECTOR3 CZN3DViewTool::SelectionOffset(const CZNCAMERA &camera, UINT flags, LONG dx, LONG dy)
{
    const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    if ((flags & (MK_LBUTTON | MK_RBUTTON)) == (MK_LBUTTON | MK_RBUTTON))
        return camera.GetLook() * fy;
    return camera.GetUp() * fy - camera.GetRight() * fx;
}

void CZN3DViewTool::OnMouseMove(CZNView *view, UINT flags, CPoint)
{
    CZN3DView *view3D = As3DView(view);
    CZN3D *d3d = GetEditorApp()->Get3D();
    CZNCAMERA *camera = d3d ? d3d->GetCamera() : nullptr;
    // The right button alone turns the camera, selected or not.
    if (!view3D || !camera || !camera->IsSelected() || !(flags & MK_LBUTTON))
        return;
    const CPoint step = view3D->GetDragStep();
    if (step == CPoint(0, 0))
        return;
    GetEditorApp()->GetSelectionBand()->DragStep3D(SelectionOffset(*camera, flags, step.x, step.y));
}

void CZN3DViewTool::OnLButtonUp(CZNView *, UINT, CPoint)
{
    GetEditorApp()->GetSelectionBand()->EndDrag3D();
}

void CZN3DViewTool::OnRButtonUp(CZNView *, UINT, CPoint)
{
    GetEditorApp()->GetSelectionBand()->EndDrag3D();
}

void CZN3DViewTool::UpdateCursor(CZNView *view, UINT, CPoint)
{
    CZN3DView *view3D = As3DView(view);
    if (!view3D || !view3D->GetPointerHost() || GetEditorApp()->GetSelectionBand()->IsBoxLocked())
        return;
    view3D->GetPointerHost()->SetCursorShape(IsPlacementArmed() ? ZNCURSOR_PLACE : ZNCURSOR_ARROW);
}
