#pragma once

// CZN3DViewTool: the editing behind the 3D view's input. The view navigates and hands each call
// on. While Space is held and the band is armed, the tool has the selection band place its
// objects on the surface under a left press (in select mode) or references to them under a right
// press. In select mode a left press with Shift adds, with Ctrl removes, what lies under it, and
// the current document's shell then rebuilds the scene tree unless such a pick hit nothing; a
// right press rebuilds it too. While the application's camera is selected, each step of a left
// drag moves the selection (the camera with it) instead of the view navigating, and the release
// records the drag as one undo level. The tool shows the placement cursor while placing is armed,
// else the arrow, and leaves the cursor alone while a drag of the selection owns it. It holds
// nothing: the band, the camera, the placement mode and the Space-held flag are the
// application's. Calls from a view that is not a 3D view, or without a document or shell, do
// what they can and skip the rest.
#include "platform/export.h"
#include "platform/math/d3dx_math.h"
#include "platform/os/point.h"
#include "platform/os/win_types.h"
#include "render/view/view_input.h"

class CZN3DView;
class CZNCAMERA;

class ZN_API CZN3DViewTool : public IZNViewInput
{
public:
    void OnLButtonDown(CZNView *view, UINT flags, CPoint point) override;
    // The release that ends a drag (the view hands on only the last of two) commits the
    // selection's move.
    void OnLButtonUp(CZNView *view, UINT flags, CPoint point) override;
    void OnRButtonDown(CZNView *view, UINT flags, CPoint point) override;
    void OnRButtonUp(CZNView *view, UINT flags, CPoint point) override;
    // A drag step with the camera selected moves the selection by SelectionOffset of the step.
    void OnMouseMove(CZNView *view, UINT flags, CPoint point) override;
    void OnKeyDown(CZNView *, UINT, UINT, UINT) override {}
    void OnKeyUp(CZNView *, UINT, UINT, UINT) override {}
    // On the view's pointer host: nothing while the band's box is locked by a drag, else the
    // placement cursor while placing is armed, else the arrow.
    void UpdateCursor(CZNView *view, UINT flags, CPoint point) override;

    // The world offset of a drag step (dx, dy: last position minus cursor, in pixels) for a
    // selected camera: dy along its look axis with both buttons held (MK_LBUTTON | MK_RBUTTON),
    // else dy along its up axis and dx against its right axis.
    static D3DXVECTOR3 SelectionOffset(const CZNCAMERA &camera, UINT flags, LONG dx, LONG dy);

    // Space is held and the selection band is armed for placing on surfaces.
    bool IsPlacementArmed() const;
    // The selection (or, with reference set, references to it) onto the surface under the
    // view's client pixel.
    void PlaceSelection(CZN3DView *view, CPoint point, bool reference);
    // A left press in select mode: with Shift or Ctrl the selection band adds or removes what lies
    // under the client pixel; unless such a pick hits nothing, the scene tree is rebuilt.
    void SelectPress(CZN3DView *view, CPoint point, UINT flags);
};
