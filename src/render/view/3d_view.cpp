// CZN3DView's camera work and input: zoom to a box, the back-to-front order of blended faces, the
// mouse drags and keys that navigate, and the calls handed on to the installed input. The frame
// and the pick, which walk the source's scene, are in 3d_view_scene.cpp.
#include "render/view/3d_view.h"

#include <cmath>
#include <utility>

#include "app/editor_app.h"
#include "platform/os/input.h"
#include "platform/os/pointer_host.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/view/view_input.h"
#include "render/view/view_source.h"
#include "scene/face.h"

namespace
{
// Null when the application has no Direct3D wrapper; every caller then skips its camera work.
CZNCAMERA *AppCamera()
{
    CZN3D *d3d = GetEditorApp()->Get3D();
    return d3d ? d3d->GetCamera() : nullptr;
}

// Degrees of turn per pixel of drag.
constexpr float kTurnPerPixel = 0.1f;
} // namespace

CZN3DView::CZN3DView() : CZNView(ZNVIEWTYPE_3D) {}

CZN3DView::~CZN3DView() = default;

void CZN3DView::Redraw(int selectedOnly, BYTE flags, int present)
{
    // The flag stays set for Render to read until the next Redraw; bit 0 of flags counts only
    // while the fast-draw option is on.
    m_FastFrame = ((flags & 1) && GetEditorApp()->Options().m_FastDraw3D) ? 1 : 0;
    Render(0, selectedOnly, present);
}

void CZN3DView::ZoomCameraToBounds(const ZNBBOX *box, int useBoxSize)
{
    CZNCAMERA *camera = AppCamera();
    if (!box || !camera)
        return;
    const D3DXVECTOR3 centre = (box->Min + box->Max) * 0.5f;
    float distance;
    // With useBoxSize the distance is the box's diagonal: a box from (0,0,0) to (3,4,0) gives 5. A
    // diagonal under 0.1 gives 10. Without it, the camera keeps its current distance from the
    // centre.
    if (useBoxSize) {
        distance = ZnLength(box->Max - box->Min);
        if (distance < 0.1f)
            distance = 10.0f;
    } else {
        distance = ZnLength(camera->GetPosition() - centre);
    }
    // The axes are passed back unchanged, so the camera only slides along its look until the
    // centre lies straight ahead.
    const D3DXVECTOR3 position = centre - camera->GetLook() * distance;
    const D3DXVECTOR3 look = camera->GetLook(), up = camera->GetUp(), right = camera->GetRight();
    camera->SetPositionAndAxes(&position, &look, &up, &right, 1);
}

int CZN3DView::CompareFaceDistance(const ZNFACE *a, const ZNFACE *b, const D3DXMATRIX *ma, const D3DXMATRIX *mb)
{
    const CZNCAMERA *camera = AppCamera();
    // Without a camera, distances are measured from the origin.
    const D3DXVECTOR3 eye = camera ? camera->GetPosition() : D3DXVECTOR3(0, 0, 0);
    auto distance = [&eye](const ZNFACE *face, const D3DXMATRIX *matrix) {
        D3DXVECTOR3 centre = face->m_CenterPoint;
        // A face's matrix places its centre point in the world before measuring.
        if (matrix)
            D3DXVec3TransformCoord(&centre, &centre, matrix);
        const D3DXVECTOR3 d = centre - eye;
        // Squared distances order the faces as true distances would, with no square root.
        return ZnDot(d, d);
    };
    const float da = distance(a, ma), db = distance(b, mb);
    if (da < db)
        return 1;
    if (da > db)
        return -1;
    return 0;
}

void CZN3DView::SortFacesBackToFront(ZNFACE **faces, int low, int high, const D3DXMATRIX **matrices)
{
    if (!faces || !matrices)
        return;
    // A range of one face or none is left as it is.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        ZNFACE *pivot = faces[middle];
        const D3DXMATRIX *pivotMatrix = matrices[middle];
        int i = low, j = high;
        while (i <= j) {
            // i passes faces farther than the pivot, and j passes faces nearer than it. The bounds
            // keep both inside [low, high] even when every face compares equal.
            while (i < high && CompareFaceDistance(faces[i], pivot, matrices[i], pivotMatrix) < 0)
                ++i;
            while (j > low && CompareFaceDistance(pivot, faces[j], pivotMatrix, matrices[j]) < 0)
                --j;
            if (i <= j) {
                std::swap(faces[i], faces[j]);
                // Matrices swap in step so that each face keeps its own matrix.
                std::swap(matrices[i], matrices[j]);
                ++i;
                --j;
            }
        }
        // The left part is sorted by recursion and the right part by the next turn of the loop.
        if (low < j)
            SortFacesBackToFront(faces, low, j, matrices);
        low = i;
    }
}

// ---------------------------------------------------------------------------------------------
// Input

void CZN3DView::UpdateCursor()
{
    // The input picks the cursor, and leaves it alone while a drag of the selection owns it.
    if (m_Input)
        m_Input->UpdateCursor(this, 0, m_LastCursor);
    else if (m_Host)
        m_Host->SetCursorShape(ZNCURSOR_ARROW);
}

void CZN3DView::OnLButtonDown(UINT flags, CPoint point)
{
    // A press while the other button is held is ignored, and OnLButtonUp ignores its release the
    // same way.
    if (flags & MK_RBUTTON)
        return;
    // Capture keeps moves arriving while the cursor is outside the window during a drag.
    if (m_Host)
        m_Host->SetCapture();
    // The anchor is where TrackMove warps the cursor back to after each step.
    m_Anchor = point;
    m_LastCursor = point;
    if (m_Input)
        m_Input->OnLButtonDown(this, flags, point);
}

void CZN3DView::OnRButtonDown(UINT flags, CPoint point)
{
    if (flags & MK_LBUTTON)
        return;
    m_Anchor = point;
    m_LastCursor = point;
    if (m_Host)
        m_Host->SetCapture();
    if (m_Input)
        m_Input->OnRButtonDown(this, flags, point);
}

void CZN3DView::OnMouseMove(UINT flags, CPoint point)
{
    // The camera steps first, the input then sees the step through GetDragStep, and only then is
    // the frame drawn.
    const bool stepped = TrackMove(flags, point);
    if (m_Input)
        m_Input->OnMouseMove(this, flags, point);
    // The frame comes after the input has moved a selected camera with the step.
    if (stepped)
        FollowCamera();
}

bool CZN3DView::TrackMove(UINT flags, CPoint point)
{
    // The steps are the last position minus the new one. From (100,50) to (104,48), dx is -4 and
    // dy is 2.
    const LONG dx = m_LastCursor.x - point.x;
    const LONG dy = m_LastCursor.y - point.y;
    // The step is cleared first, so the input sees zero on any move that is not a drag step.
    m_DragStep = CPoint(0, 0);
    UpdateCursor();
    // Without a button held, the position is only tracked so that the next drag starts from it.
    if (!(flags & (MK_LBUTTON | MK_RBUTTON))) {
        m_LastCursor = point;
        return false;
    }
    if (dx == 0 && dy == 0)
        return false;
    // The cursor is hidden on a drag's first real step only; ShowCursorAgain shows it at the
    // release.
    if (!m_CursorHidden) {
        m_CursorHidden = 1;
        if (m_Host)
            m_Host->ShowCursor(false);
    }
    m_DragStep = CPoint(dx, dy);
    Navigate(flags, dx, dy);
    // Back to the anchor where the platform lets the cursor be moved; else the next step counts
    // from here.
    m_LastCursor = (m_Host && m_Host->WarpCursor(m_Anchor)) ? m_Anchor : point;
    return true;
}

void CZN3DView::Navigate(UINT flags, LONG dx, LONG dy)
{
    CZNCAMERA *camera = AppCamera();
    if (!camera)
        return;
    const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    const bool left = (flags & MK_LBUTTON) != 0, right = (flags & MK_RBUTTON) != 0;
    // A selected camera is not navigated here: the input moves it with the rest of the selection.
    if (left && right) {
        if (camera->IsSelected())
            return;
        // With both buttons, dy moves the camera along its local z, and dx turns its third angle
        // by 0.1 degree per pixel.
        const D3DXVECTOR3 forward(0.0f, 0.0f, fy);
        camera->MoveLocal(&forward, 1, 0);
        camera->Turn(0.0f, 0.0f, fx * kTurnPerPixel, 1, 0);
    } else if (left) {
        if (camera->IsSelected())
            return;
        // A left drag slides the camera in its own plane. A dx of -4 slides it +4 along its local
        // x.
        const D3DXVECTOR3 slide(-fx, fy, 0.0f);
        camera->MoveLocal(&slide, 1, 0);
    } else {
        // A right drag turns the first two angles by -0.1 degree per pixel. dy 2 gives -0.2 and dx
        // -4 gives 0.4.
        camera->Turn(fy * -kTurnPerPixel, fx * -kTurnPerPixel, 0.0f, 1, 0);
    }
}

void CZN3DView::FollowCamera()
{
    // With dynamic update, every view of the source follows each step. Otherwise only this view
    // draws a low-detail frame (flags 1).
    if (GetEditorApp()->Options().m_DynamicUpdate && m_Source)
        m_Source->RefreshViews();
    else
        Redraw(0, 1, 1);
}

void CZN3DView::EndDrag()
{
    const ZNAPPOPTIONS &options = GetEditorApp()->Options();
    // With dynamic update the views have already followed each step, so there is nothing to catch
    // up.
    if (options.m_DynamicUpdate || !m_Source)
        return;
    if (options.m_KeepCameraInView)
        m_Source->RefreshViews();
    else
        m_Source->RedrawAllViews(nullptr, 0);
}

void CZN3DView::ShowCursorAgain()
{
    if (m_CursorHidden) {
        m_CursorHidden = 0;
        if (m_Host)
            m_Host->ShowCursor(true);
    }
    // Capture is released even after a click with no drag, when the cursor was never hidden.
    if (m_Host)
        m_Host->ReleaseCapture();
}

void CZN3DView::OnLButtonUp(UINT flags, CPoint point)
{
    if (flags & MK_RBUTTON)
        return;
    EndDrag();
    if (m_BoxesDrawn)
        Redraw(0, 0, 1);
    ShowCursorAgain();
    if (m_Input)
        m_Input->OnLButtonUp(this, flags, point);
}

void CZN3DView::OnRButtonUp(UINT flags, CPoint point)
{
    if (flags & MK_LBUTTON)
        return;
    EndDrag();
    if (m_BoxesDrawn)
        Redraw(0, 0, 1);
    // Only the right release clears the boxes-drawn flag.
    m_BoxesDrawn = 0;
    ShowCursorAgain();
    if (m_Input)
        m_Input->OnRButtonUp(this, flags, point);
}

void CZN3DView::SetSpaceHeld(BYTE down)
{
    // Space changes the cursor and what every view shows, so all of them are updated.
    GetEditorApp()->SetSpaceDown(down);
    UpdateCursor();
    if (m_Source)
        m_Source->RedrawAllViews(nullptr, 0);
}

void CZN3DView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Only the first press of Space counts, not its auto-repeat.
    if (key == VK_SPACE && !(flags & (KF_MENUMODE | KF_REPEAT)))
        SetSpaceHeld(1);
    // The input gets the key after the Space flag is set, so it already sees the flag.
    if (m_Input)
        m_Input->OnKeyDown(this, key, repeat, flags);
}

void CZN3DView::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    // On a key-up, KF_REPEAT holds the key's previous state, which is set on an ordinary release.
    if (key == VK_SPACE && !(flags & KF_MENUMODE) && (flags & KF_REPEAT))
        SetSpaceHeld(0);
    if (m_Input)
        m_Input->OnKeyUp(this, key, repeat, flags);
}
