/*
 * Draws one orthographic view of the scene and turns mouse and key input in that view into cursor
 * moves, panning and zooming. World points reach pixels through the axis pair chosen by the view
 * type, then m_Centre, m_Zoom and the client size. OnDraw paints the background, grid, cursor
 * crosshair and scene into the back buffer that OnSize made, or straight onto the window without
 * one, and then draws the source overlay and camera on top. QuickRefresh and DrawVertexHints reuse
 * that back buffer without drawing the scene again, so they show the scene as of the last OnDraw.
 * Input goes to m_Input when there is one; the view itself handles dragging the cursor's crosshair
 * lines, right-button pan and zoom, and wrapping the mouse at the desktop edges.
 */
#include "render/view/2d_view.h"

#include <algorithm>
#include <cmath>

#include "app/editor_app.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/os/input.h"
#include "platform/os/view_window.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/view/view_input.h"
#include "render/view/view_source.h"
#include "scene/bbox.h"
#include "scene/brush.h"
#include "scene/entity.h"
#include "scene/face.h"
#include "scene/geometry.h"
#include "scene/overlay.h"

class QImage;

namespace
{

// Pixel coordinates are held within this range before they become integers.
constexpr float kPixelLimit = 1073741824.0f;

// Turns a pixel coordinate into a LONG: NaN gives 0, and anything beyond the limit is clamped so
// the cast stays in range. For example, 5e9 becomes 1073741824.
LONG ToPixel(float value)
{
    if (std::isnan(value))
        return 0;
    if (value > kPixelLimit)
        value = kPixelLimit;
    else if (value < -kPixelLimit)
        value = -kPixelLimit;
    return static_cast<LONG>(value);
}

// Writing the test as !(zoom >= min) makes NaN fail it, so NaN gives kMinZoom just as a too-small
// zoom does; anything above kMaxZoom is cut down to it.
float ClampZoom(float zoom)
{
    if (!(zoom >= CZN2DView::kMinZoom)) // NaN too
        return CZN2DView::kMinZoom;
    return std::min(zoom, CZN2DView::kMaxZoom);
}

// The brushes and pens shared by the three views, made once.
constexpr auto InactiveBrush = ZnKeptBrush<RGB(0, 0, 0)>;
constexpr auto ActiveBrush = ZnKeptBrush<RGB(30, 30, 30)>;
// Minor grid lines use the dimmer pen; every tenth line from the world origin uses the major pen.
constexpr auto MinorGridPen = ZnKeptPen<PS_SOLID, RGB(70, 70, 70)>;
constexpr auto MajorGridPen = ZnKeptPen<PS_SOLID, RGB(120, 120, 120)>;
constexpr auto AxesPen = ZnKeptPen<PS_SOLID, RGB(155, 50, 50)>;
constexpr auto CursorPen = ZnKeptPen<PS_DOT, RGB(35, 35, 200)>;

// Null when the application has no 3D object yet; every caller checks for it.
CZNCAMERA *Camera()
{
    CZN3D *d3d = GetEditorApp()->Get3D();
    return d3d ? d3d->GetCamera() : nullptr;
}

// A context drawing on the window's own picture; false without a window or a picture.
bool AttachWindowDC(IZNViewWindow *window, CDC &dc)
{
    if (!window)
        return false;
    QImage *image = window->GetWindowImage();
    return image && dc.AttachImage(image);
}

// One pass of grid lines from the origin outwards: line n lies at origin + n * step (n counted
// from 1) and is drawn while it lies before the far edge (step > 0: limit; step < 0: -1).
// Positions are computed from n rather than summed, so that a far origin neither drifts nor
// stalls; lines before the near edge are skipped without drawing, and a pass never draws more
// lines than fit across the window.
template <class DrawLine> void GridPass(double origin, double step, double limit, bool minorLines, DrawLine drawLine)
{
    // The near edge is where the pass starts: -1 for a pass going right or down, and the window
    // extent for a pass going left or up.
    const double nearEdge = step > 0 ? -1.0 : limit;
    // Jumps straight to the first line that can be on screen. With origin -10000, step 16 and
    // limit 400, first is floor(9999 / 16) = 624, at pixel -16, which the skip below drops; n =
    // 625 lands on pixel 0.
    double first = std::floor((nearEdge - origin) / step);
    if (!(first > 1.0))
        first = 1.0;
    // Caps the loop at the number of steps that fit across the window plus two. With limit 400 and
    // step 16 that is ceil(25.125) + 2 = 28 iterations.
    const double most = std::ceil((limit + 2.0) / std::fabs(step)) + 2.0;
    for (double k = 0.0; k < most; k += 1.0) {
        const double n = first + k;
        const double p = origin + n * step;
        if (!(step > 0 ? p < limit : p > -1.0))
            break;
        if (step > 0 ? p <= -1.0 : p >= limit)
            continue;
        // n counts from the origin, so major lines stay at every tenth multiple of the grid size
        // however far the view is panned.
        const bool major = std::fmod(n, 10.0) == 0.0;
        if (major || minorLines)
            drawLine(static_cast<int>(p), major);
    }
}

} // namespace

// A new view starts as a top view with the inactive background, zoom 1 and no window, source,
// input or back buffer.
CZN2DView::CZN2DView()
    : CZNView(ZN2DVIEW_TOP), m_Active(0), m_ClientWidth(0), m_ClientHeight(0), m_BackBufferWidth(0),
      m_BackBufferHeight(0), m_Name(nullptr), m_BackgroundBrush(&InactiveBrush()), m_Centre(0.0f, 0.0f),
      m_Zoom(1.0f), m_LastCursor{0, 0}, m_PreviousBitmap(nullptr), m_AxisGrabMask(0), m_FastPaint(0), m_FastPainted(0),
      m_Window(nullptr), m_CursorId(ZNCURSOR_ARROW)
{
}

// The input handler drops its reference to this view before it goes away. The back buffer's
// original bitmap is put back before the DC and bitmap are destroyed.
CZN2DView::~CZN2DView()
{
    if (m_Input)
        m_Input->ForgetView(this);
    ReleaseBackBuffer();
}

// Each Source* helper gives false or null without a source, so drawing and hit tests just skip
// what the source would supply.
bool CZN2DView::GetSourceCursorPoint(D3DXVECTOR3 *point) const
{
    if (!m_Source)
        return false;
    *point = m_Source->GetCursorPoint();
    return true;
}

ZNBRUSH *CZN2DView::SourceBrushes() const
{
    return m_Source ? m_Source->GetBrushList() : nullptr;
}

CZNOverlay *CZN2DView::SourceOverlays() const
{
    return m_Source ? m_Source->GetOverlayList() : nullptr;
}

CZNEntity *CZN2DView::SourceEntities() const
{
    return m_Source ? m_Source->GetEntityList() : nullptr;
}

void CZN2DView::RedrawSourceViews()
{
    if (m_Source)
        m_Source->RedrawAllViews(nullptr, 0);
}

void CZN2DView::DrawSourceOverlay(CDC *dc)
{
    if (m_Source)
        m_Source->DrawOverlay2D(dc, this);
}

// Top and front views map world x across the screen; the right view maps world z across.
int CZN2DView::GetHorizontalAxis() const
{
    return m_ViewType == ZN2DVIEW_RIGHT ? 2 : 0;
}

// The top view maps world z up the screen; the others map world y up.
int CZN2DView::GetVerticalAxis() const
{
    return m_ViewType == ZN2DVIEW_TOP ? 2 : 1;
}

// The axes are numbered 0, 1 and 2, so the depth axis is the one left over. Top gives 3 - 0 - 2 =
// 1 (y), right gives 3 - 2 - 1 = 0 (x), and the others give 2 (z).
int CZN2DView::GetDepthAxis() const
{
    return 3 - GetHorizontalAxis() - GetVerticalAxis();
}

// The vertical world coordinate is negated because screen y grows downwards. In the top view, (10,
// 5, 20) becomes (10, -20).
D3DXVECTOR2 CZN2DView::WorldToView(const D3DXVECTOR3 &p) const
{
    const float *c = &p.x;
    return D3DXVECTOR2(c[GetHorizontalAxis()], -c[GetVerticalAxis()]);
}

// Both null checks return out as it is. The half sizes use integer division, so an odd width of
// 801 centres on pixel 400. With zoom 2, centre (0, 0) and an 800 x 600 client, view (10, -20)
// lands at pixel (420, 260).
POINT *CZN2DView::WorldToScreen(POINT *out, const D3DXVECTOR3 *p) const
{
    if (!out || !p)
        return out;
    const D3DXVECTOR2 view = WorldToView(*p);
    const int halfWidth = m_ClientWidth / 2;
    const int halfHeight = m_ClientHeight / 2;
    out->x = ToPixel((view.x - m_Centre.x) * m_Zoom + static_cast<float>(halfWidth));
    out->y = ToPixel((view.y - m_Centre.y) * m_Zoom + static_cast<float>(halfHeight));
    return out;
}

// The same mapping as WorldToScreen for a single coordinate already taken along the horizontal
// axis.
LONG CZN2DView::WorldToScreenX(float u) const
{
    return ToPixel((u - m_Centre.x) * m_Zoom + static_cast<float>(m_ClientWidth / 2));
}

// Takes the world coordinate along the vertical axis and negates it itself, so callers pass world
// values, not view values.
LONG CZN2DView::WorldToScreenY(float w) const
{
    return ToPixel((-w - m_Centre.y) * m_Zoom + static_cast<float>(m_ClientHeight / 2));
}

// The inverse of WorldToScreen: pixel (420, 260) with zoom 2 on an 800 x 600 client gives back 10
// and 20 on the two screen axes.
D3DXVECTOR3 *CZN2DView::ScreenToWorld(D3DXVECTOR3 *out, float x, float y, BOOL depthFromCursor) const
{
    if (!out)
        return out;
    float *c = &out->x;
    const int depth = GetDepthAxis();
    D3DXVECTOR3 cursor;
    // The depth coordinate, which no screen position can fix, comes from the source's cursor point
    // when one is asked for and exists; otherwise it is 0.
    c[depth] = depthFromCursor && GetSourceCursorPoint(&cursor) ? (&cursor.x)[depth] : 0.0f;
    c[GetHorizontalAxis()] = (x - static_cast<float>(m_ClientWidth / 2)) / m_Zoom + m_Centre.x;
    c[GetVerticalAxis()] = -((y - static_cast<float>(m_ClientHeight / 2)) / m_Zoom + m_Centre.y);
    return out;
}

// Centres the view on the box's middle. With zoomToo it also sets the zoom from the box diagonal
// measured in client sizes.
void CZN2DView::ZoomToBox(const ZNBBOX *box, BOOL zoomToo)
{
    if (!box)
        return;
    const D3DXVECTOR3 centre = (box->Min + box->Max) * 0.5f;
    const D3DXVECTOR3 size = box->Max - box->Min;
    const float *c = &centre.x;
    const float *s = &size.x;
    const int h = GetHorizontalAxis(), v = GetVerticalAxis();
    m_Centre = D3DXVECTOR2(c[h], -c[v]);
    // An empty client would divide by zero below, so only the centre changes then.
    if (!zoomToo || m_ClientWidth <= 0 || m_ClientHeight <= 0)
        return;
    // These are world units per pixel along each axis. An 800 x 600 box in an 800 x 600 client
    // gives 1 and 1, a length of about 1.414 and a zoom of about 0.707, so the box fits with room
    // to spare.
    const float rh = s[h] / static_cast<float>(m_ClientWidth);
    const float rv = s[v] / static_cast<float>(m_ClientHeight);
    float length = std::sqrt(rh * rh + rv * rv);
    // A box that is nearly a point would give a huge zoom, so it falls back to a zoom of 10 before
    // clamping.
    if (length < 0.0001f)
        length = 0.1f;
    m_Zoom = ClampZoom(1.0f / length);
}

// With the keep-in-view option, a camera that leaves the view moves the centre and forces a full
// redraw. Otherwise only the overlay and camera need updating, which QuickRefresh does over the
// stored back buffer.
void CZN2DView::FollowCamera()
{
    const ZNAPPOPTIONS &options = GetEditorApp()->Options();
    const CZNCAMERA *camera = Camera();
    if (camera && options.m_KeepCameraInView) {
        const D3DXVECTOR3 &p = camera->GetPosition();
        const float *c = &p.x;
        const int h = GetHorizontalAxis(), v = GetVerticalAxis();
        if (options.m_KeepCameraCentred) {
            m_Centre = D3DXVECTOR2(c[h], -c[v]);
            Redraw(FALSE);
            return;
        }
        POINT s;
        WorldToScreen(&s, &p);
        bool moved = false;
        // Pixel 0 counts as outside, so a camera on the left or top edge also recentres. Each axis
        // recentres on its own.
        if (s.x < 1 || s.x > m_ClientWidth) {
            m_Centre.x = c[h];
            moved = true;
        }
        if (s.y < 1 || s.y > m_ClientHeight) {
            m_Centre.y = -c[v];
            moved = true;
        }
        if (moved) {
            Redraw(FALSE);
            return;
        }
    }
    if (options.m_DoubleBuffer2D)
        QuickRefresh();
    else
        Redraw(FALSE);
}

// m_FastPaint is read by DrawBrushes and lasts until the next Redraw. Without a window or window
// image nothing is drawn, but the flag is still set.
void CZN2DView::Redraw(BOOL fastAllowed)
{
    m_FastPaint = fastAllowed && GetEditorApp()->Options().m_FastDraw2D ? 1 : 0;
    CDC dc;
    if (!AttachWindowDC(m_Window, dc))
        return;
    OnDraw(&dc);
    dc.DeleteDC();
    m_Window->ShowWindowImage();
}

// The scene is not drawn again: the last back buffer is copied, and the overlay and camera, which
// OnDraw keeps out of the back buffer, are drawn over it. Without a back buffer only the overlay
// and camera are drawn onto the window's picture.
void CZN2DView::QuickRefresh()
{
    if (!GetEditorApp()->IsInitialized())
        return;
    CDC dc;
    if (!AttachWindowDC(m_Window, dc))
        return;
    if (m_MemoryDC)
        dc.BitBlt(0, 0, m_BackBufferWidth, m_BackBufferHeight, m_MemoryDC.get(), 0, 0, SRCCOPY);
    DrawSourceOverlay(&dc);
    if (CZNCAMERA *camera = Camera())
        camera->Draw2D(this, &dc);
    dc.DeleteDC();
    m_Window->ShowWindowImage();
}

// Returns centre, zoom, background and any cursor-axis grab to their starting state.
void CZN2DView::OnInitialUpdate()
{
    m_BackgroundBrush = &InactiveBrush();
    m_Active = 0;
    m_Centre = D3DXVECTOR2(0.0f, 0.0f);
    m_Zoom = 1.0f;
    m_AxisGrabMask = 0;
}

void CZN2DView::OnActivateView(BOOL activate)
{
    m_Active = activate;
    m_BackgroundBrush = activate ? &ActiveBrush() : &InactiveBrush();
    Redraw(FALSE);
}

// The original bitmap goes back into the DC before the DC is destroyed, and only then is the
// bitmap released, so the bitmap is never still selected when it goes.
void CZN2DView::ReleaseBackBuffer()
{
    if (m_MemoryDC) {
        m_MemoryDC->SelectObject(m_PreviousBitmap);
        m_MemoryDC.reset();
    }
    m_BackBufferBitmap.reset();
    m_PreviousBitmap = nullptr;
}

// Negative sizes count as 0. A same-sized buffer is kept. If creating the DC or bitmap fails, the
// buffer sizes stay 0 and m_MemoryDC stays null, so OnDraw draws straight to the window.
void CZN2DView::OnSize(UINT, int cx, int cy)
{
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    m_ClientWidth = cx;
    m_ClientHeight = cy;
    if (cx == m_BackBufferWidth && cy == m_BackBufferHeight)
        return;
    ReleaseBackBuffer();
    m_BackBufferWidth = 0;
    m_BackBufferHeight = 0;
    auto dc = std::make_unique<CDC>();
    auto bitmap = std::make_unique<CBitmap>();
    if (!dc->CreateCompatibleDC(nullptr) || !bitmap->CreateCompatibleBitmap(dc.get(), cx, cy))
        return;
    m_PreviousBitmap = dc->SelectObject(bitmap.get());
    m_MemoryDC = std::move(dc);
    m_BackBufferBitmap = std::move(bitmap);
    m_BackBufferWidth = cx;
    m_BackBufferHeight = cy;
}

BOOL CZN2DView::OnMouseWheel(UINT, short delta, CPoint)
{
    // The division is integer, so a delta under 120 does nothing. Each notch adds 7 % of the
    // current zoom without compounding: two notches from 1 give 1.14.
    const int notches = delta / 120;
    float zoom = static_cast<float>(static_cast<double>(m_Zoom) * (1.0 + 0.07 * notches));
    // Snaps to exactly 1 near it. From 0.93, one notch up gives 0.9951, which becomes 1.0; going
    // down from 1.0 gives 0.93, which is left alone.
    if (zoom > 0.94f && zoom < 1.02f)
        zoom = 1.0f;
    m_Zoom = ClampZoom(zoom);
    Redraw(FALSE);
    return TRUE;
}

// The window's client rectangle overrides the size OnSize stored. Without a window the stored size
// stays.
void CZN2DView::ReadClientSize()
{
    if (!m_Window)
        return;
    RECT client{0, 0, 0, 0};
    m_Window->GetClientRect(&client);
    m_ClientWidth = client.right - client.left;
    m_ClientHeight = client.bottom - client.top;
}

void CZN2DView::OnDraw(CDC *dc)
{
    if (!dc)
        return;
    CZNEDITORApp *app = GetEditorApp();
    const ZNAPPOPTIONS &options = app->Options();
    // Double buffering needs both the option and a back buffer from OnSize.
    const bool doubleBuffer = options.m_DoubleBuffer2D && m_MemoryDC;
    CDC *target = doubleBuffer ? m_MemoryDC.get() : dc;
    ReadClientSize();
    const RECT client{0, 0, m_ClientWidth, m_ClientHeight};
    target->FillRect(&client, m_BackgroundBrush);
    DrawGrid(target, app->GetGridSize());
    DrawCursor(target);
    // Before the application is initialised, only the background, grid and cursor are drawn, into
    // target, and the method returns before the copy to dc.
    if (!app->IsInitialized())
        return;
    DrawScene(target);
    if (m_Name) {
        target->SetBkColor(RGB(0, 0, 0));
        target->SetTextColor(RGB(255, 255, 255));
        target->TextOut(5, 5, m_Name, -1);
        target->SetBkColor(RGB(255, 255, 255));
    }
    // The overlay and camera go on dc after the copy and never into the back buffer, so
    // QuickRefresh can draw them afresh over it.
    if (doubleBuffer)
        dc->BitBlt(0, 0, m_BackBufferWidth, m_BackBufferHeight, m_MemoryDC.get(), 0, 0, SRCCOPY);
    DrawSourceOverlay(dc);
    if (options.m_DrawCamera2D)
        if (CZNCAMERA *camera = Camera())
            camera->Draw2D(this, dc);
}

// The axes are always drawn; the grid lines are skipped when a grid step is non-finite or under
// 0.01 pixels on screen.
void CZN2DView::DrawGrid(CDC *dc, float gridSize)
{
    if (!dc)
        return;
    CPen *previous = dc->SelectObject(&MinorGridPen());
    ReadClientSize();
    const int width = m_ClientWidth, height = m_ClientHeight;
    const float step = gridSize * m_Zoom;
    if (std::isfinite(step) && step >= 0.01f) {
        // Minor lines only show above zoom 0.4; below it only every tenth line is drawn.
        const bool minorLines = m_Zoom > 0.4f;
        auto vertical = [&](int x, bool major) {
            if (major)
                dc->SelectObject(&MajorGridPen());
            dc->MoveTo(x, 0);
            dc->LineTo(x, height);
            if (major)
                dc->SelectObject(&MinorGridPen());
        };
        auto horizontal = [&](int y, bool major) {
            if (major)
                dc->SelectObject(&MajorGridPen());
            dc->MoveTo(0, y);
            dc->LineTo(width, y);
            if (major)
                dc->SelectObject(&MinorGridPen());
        };
        // This is the pixel where world 0 lands, the same formula as WorldToScreen with a view
        // coordinate of 0. Each axis gets one pass outwards in each direction from it.
        const double originX = -static_cast<double>(m_Centre.x) * m_Zoom + width / 2;
        const double originY = -static_cast<double>(m_Centre.y) * m_Zoom + height / 2;
        GridPass(originX, step, width, minorLines, vertical);
        GridPass(originX, -step, width, minorLines, vertical);
        GridPass(originY, step, height, minorLines, horizontal);
        GridPass(originY, -step, height, minorLines, horizontal);
    }
    dc->SelectObject(&AxesPen());
    // The origin lines go over the grid in the axes pen, even when they lie off screen.
    const LONG axisX = ToPixel(-m_Centre.x * m_Zoom + static_cast<float>(width / 2));
    const LONG axisY = ToPixel(-m_Centre.y * m_Zoom + static_cast<float>(height / 2));
    dc->MoveTo(axisX, 0);
    dc->LineTo(axisX, height);
    dc->MoveTo(0, axisY);
    dc->LineTo(width, axisY);
    if (previous)
        dc->SelectObject(previous);
}

// Draws a dotted crosshair across the whole client area through the source's cursor point. Nothing
// is drawn without a source.
void CZN2DView::DrawCursor(CDC *dc)
{
    D3DXVECTOR3 cursor;
    if (!dc || !GetSourceCursorPoint(&cursor))
        return;
    const float *c = &cursor.x;
    CPen *previous = dc->SelectObject(&CursorPen());
    const LONG x = WorldToScreenX(c[GetHorizontalAxis()]);
    const LONG y = WorldToScreenY(c[GetVerticalAxis()]);
    dc->MoveTo(x, 0);
    dc->LineTo(x, m_ClientHeight);
    dc->MoveTo(0, y);
    dc->LineTo(m_ClientWidth, y);
    if (previous)
        dc->SelectObject(previous);
}

// Tests the box's screen rectangle against the back buffer's size. With a buffer 800 wide, a box
// spanning pixels 780 to 900 counts as visible.
BOOL CZN2DView::IsBoxVisible(const ZNBBOX *box) const
{
    if (!box)
        return FALSE;
    POINT a, b;
    WorldToScreen(&a, &box->Min);
    WorldToScreen(&b, &box->Max);
    // Taking the min and max is needed because negating the vertical axis puts Max above Min on
    // screen.
    const LONG left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const LONG top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    // Both ends of each projected interval are drawn pixels.
    return right >= 0 && left < m_BackBufferWidth && bottom >= 0 && top < m_BackBufferHeight;
}

// The caller has selected the unselected pen, so current starts at 0. The pen changes only where
// the selection state changes along the list.
void CZN2DView::DrawBrushes(CDC *dc, CPen *unselected, CPen *selected, bool boxesAllowed)
{
    int current = 0;
    for (ZNBRUSH *brush = SourceBrushes(); brush; brush = brush->m_Next) {
        if (!IsBoxVisible(&brush->m_Bounds))
            continue;
        const int isSelected = brush->IsBrushSelected();
        if (isSelected != current) {
            dc->SelectObject(isSelected ? selected : unselected);
            current = isSelected;
        }
        // During a fast paint, detail brushes are drawn only as boxes. m_FastPainted records this
        // so OnRButtonUp can draw them properly again.
        if (boxesAllowed && m_FastPaint && (brush->m_Flags & ZNBRUSH_DETAIL)) {
            brush->DrawBBOX2D(this, dc, nullptr);
            m_FastPainted = 1;
        } else {
            brush->Draw2D(this, dc, nullptr, nullptr);
        }
    }
}

void CZN2DView::DrawOverlays(CDC *dc, CPen *unselected, CPen *selected, bool overlayMode)
{
    if (!overlayMode) {
        int current = 0;
        for (CZNOverlay *overlay = SourceOverlays(); overlay; overlay = overlay->m_Next) {
            if (overlay->IsHidden() || !IsBoxVisible(&overlay->m_Bounds))
                continue;
            const int isSelected = overlay->IsSelected();
            if (isSelected != current) {
                dc->SelectObject(isSelected ? selected : unselected);
                current = isSelected;
            }
            for (DWORD i = 0; i < overlay->GetFaceCount(); ++i)
                overlay->DrawFace2D(this, dc, i);
        }
        return;
    }
    // In overlay mode, pass 0 draws each overlay's box and its unselected faces, and pass 1 draws
    // the selected faces, so these end up on top.
    for (int pass = 0; pass < 2; ++pass) {
        dc->SelectObject(pass ? selected : unselected);
        for (CZNOverlay *overlay = SourceOverlays(); overlay; overlay = overlay->m_Next) {
            if (overlay->IsHidden() || !IsBoxVisible(&overlay->m_Bounds))
                continue;
            if (!pass)
                overlay->DrawBox2D(this, dc);
            for (DWORD i = 0; i < overlay->GetFaceCount(); ++i)
                if (overlay->GetFace(i)->IsFaceSelected() == pass)
                    overlay->DrawFace2D(this, dc, i);
        }
    }
}

// Nothing is drawn when the source has no brushes, overlays or entities, or there is no source.
// The pens are local, so the DC's previous pen is put back before each set goes out of scope.
void CZN2DView::DrawScene(CDC *dc)
{
    if (!dc || (!SourceBrushes() && !SourceOverlays() && !SourceEntities()))
        return;
    CPen unselected(PS_SOLID, 1, RGB(255, 255, 255));
    CPen selected(PS_SOLID, 1, RGB(255, 100, 100));
    CPen vertexPen(PS_SOLID, 1, RGB(255, 128, 100));
    CPen *previous = dc->SelectObject(&unselected);
    const ZNEDITMODE mode = GetEditorApp()->GetEditMode();
    switch (mode) {
    case ZNEDITMODE_BRUSH:
        DrawBrushes(dc, &unselected, &selected, true);
        break;
    case ZNEDITMODE_FACE:
    case ZNEDITMODE_VERTEX: {
        for (ZNBRUSH *brush = SourceBrushes(); brush; brush = brush->m_Next) {
            if (!IsBoxVisible(&brush->m_Bounds))
                continue;
            // Unselected faces from every brush are drawn first, so the selected faces drawn
            // afterwards sit over them.
            for (DWORD i = 0; i < brush->m_FaceCount; ++i)
                if (!brush->m_Faces[i]->IsFaceSelected())
                    brush->Draw2D(this, i, dc);
        }
        dc->SelectObject(&selected);
        for (ZNBRUSH *brush = SourceBrushes(); brush; brush = brush->m_Next) {
            if (!IsBoxVisible(&brush->m_Bounds))
                continue;
            for (DWORD i = 0; i < brush->m_FaceCount; ++i) {
                ZNFACE *face = brush->m_Faces[i];
                if (!face->IsFaceSelected())
                    continue;
                brush->Draw2D(this, i, dc);
                if (mode != ZNEDITMODE_VERTEX)
                    continue;
                dc->SelectObject(&vertexPen);
                // In vertex mode, each selected vertex gets a 6-pixel ellipse around its screen
                // point; the selected pen goes back afterwards for the next face.
                for (short k = 0; k < face->GetVertexCount(); ++k) {
                    if (!face->IsVertexSelected(k))
                        continue;
                    const D3DXVECTOR3 p = face->GetVector(k);
                    POINT s;
                    WorldToScreen(&s, &p);
                    dc->Ellipse(s.x - 3, s.y - 3, s.x + 3, s.y + 3);
                }
                dc->SelectObject(&selected);
            }
        }
        break;
    }
    case ZNEDITMODE_OVERLAY:
        DrawBrushes(dc, &unselected, &selected, false);
        break;
    }
    // Overlays in dotted pens, after the brushes.
    if (previous)
        dc->SelectObject(previous);
    // The overlay pens are dotted: green for unselected and the selected colour for selected.
    CPen overlayUnselected(PS_DOT, 1, RGB(0, 155, 0));
    CPen overlaySelected(PS_DOT, 1, RGB(255, 100, 100));
    dc->SelectObject(&overlayUnselected);
    DrawOverlays(dc, &overlayUnselected, &overlaySelected, mode == ZNEDITMODE_OVERLAY);
    if (previous)
        dc->SelectObject(previous);
    DrawEntities(dc, SourceEntities());
}

// An entity with a light index other than -1 follows the lights option; every other entity follows
// the entities option.
void CZN2DView::DrawEntities(CDC *dc, CZNEntity *first)
{
    if (!dc)
        return;
    const ZNAPPOPTIONS &options = GetEditorApp()->Options();
    for (CZNEntity *entity = first; entity; entity = entity->m_Next) {
        const bool light = entity->GetLightIndex() != -1;
        if (light ? options.m_DrawLights2D : options.m_DrawEntities2D)
            entity->Draw2D(this, dc, nullptr);
    }
}

// Works only in vertex mode with a back buffer. The hints are drawn on a scratch copy of it, so
// the back buffer stays clean and the next mouse move starts again from the plain scene.
void CZN2DView::DrawVertexHints(CPoint point)
{
    CZNEDITORApp *app = GetEditorApp();
    if (app->GetEditMode() != ZNEDITMODE_VERTEX || !app->Options().m_DoubleBuffer2D || !m_MemoryDC)
        return;
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(nullptr) || !bitmap.CreateCompatibleBitmap(&memory, m_ClientWidth, m_ClientHeight))
        return;
    CBitmap *previousBitmap = memory.SelectObject(&bitmap);
    memory.BitBlt(0, 0, m_BackBufferWidth, m_BackBufferHeight, m_MemoryDC.get(), 0, 0, SRCCOPY);
    DrawSourceOverlay(&memory);
    if (app->Options().m_DrawCamera2D)
        if (CZNCAMERA *camera = Camera())
            camera->Draw2D(this, &memory);
    CPen pen(PS_SOLID, 1, RGB(100, 100, 255));
    CPen *previousPen = memory.SelectObject(&pen);
    // The hint radius grows with zoom: at zoom 0.5, unselected vertices within 10 pixels of the
    // mouse get a square.
    const double reach = static_cast<double>(m_Zoom) * 20.0;
    for (ZNBRUSH *brush = SourceBrushes(); brush; brush = brush->m_Next) {
        if (!IsBoxVisible(&brush->m_Bounds))
            continue;
        for (DWORD i = 0; i < brush->m_FaceCount; ++i) {
            const ZNFACE *face = brush->m_Faces[i];
            for (short k = 0; k < face->GetVertexCount(); ++k) {
                if (face->IsVertexSelected(k))
                    continue;
                const D3DXVECTOR3 p = face->GetVector(k);
                POINT s;
                WorldToScreen(&s, &p);
                const double dx = double(s.x) - point.x, dy = double(s.y) - point.y;
                // Squared distances are compared in double, so far-off points clamped by ToPixel
                // cannot overflow.
                if (dx * dx + dy * dy < reach * reach)
                    memory.Rectangle(s.x - 3, s.y - 3, s.x + 3, s.y + 3);
            }
        }
    }
    CDC dc;
    if (AttachWindowDC(m_Window, dc)) {
        dc.BitBlt(0, 0, m_ClientWidth, m_ClientHeight, &memory, 0, 0, SRCCOPY);
        dc.DeleteDC();
        m_Window->ShowWindowImage();
    }
    memory.SelectObject(previousPen);
    memory.SelectObject(previousBitmap);
}

// The grab bits are world axis indices: near the horizontal crosshair line the vertical axis is
// grabbed, and near the vertical line the horizontal axis is. In the top view, grabbing the
// horizontal line sets 1 << 2 = 4.
BOOL CZN2DView::HitTestCursor(UINT, int x, int y)
{
    m_AxisGrabMask = 0;
    D3DXVECTOR3 cursor;
    if (!GetSourceCursorPoint(&cursor))
        return FALSE;
    const float *c = &cursor.x;
    const int h = GetHorizontalAxis(), v = GetVerticalAxis();
    const int64_t sx = WorldToScreenX(c[h]);
    const int64_t sy = WorldToScreenY(c[v]);
    // Using int64 keeps sy ± 3 from overflowing when ToPixel has clamped sy. Pixels strictly
    // within 3 of the line count, so 2 on each side.
    if (sy - 3 < y && y < sy + 3)
        m_AxisGrabMask |= static_cast<BYTE>(1 << v);
    if (sx - 3 < x && x < sx + 3)
        m_AxisGrabMask |= static_cast<BYTE>(1 << h);
    return m_AxisGrabMask != 0;
}

void CZN2DView::SetCursorId(int id)
{
    m_CursorId = id;
    if (m_Window)
        m_Window->SetCursorById(id);
}

void CZN2DView::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_Input)
        m_Input->OnLButtonDown(this, flags, point);
    else
        HitTestCursor(flags, point.x, point.y);
}

void CZN2DView::OnLButtonUp(UINT flags, CPoint point)
{
    // A release that ends a cursor-axis drag is not passed to the input handler.
    if (!m_AxisGrabMask && m_Input)
        m_Input->OnLButtonUp(this, flags, point);
    m_AxisGrabMask = 0;
}

void CZN2DView::OnRButtonDown(UINT flags, CPoint point)
{
    // Stores where a right-button drag starts; DragView measures from it. Without a window the
    // client point is used.
    m_LastCursor = m_Window ? m_Window->GetCursorPos() : POINT(point);
    if (m_Input)
        m_Input->OnRButtonDown(this, flags, point);
}

void CZN2DView::OnRButtonUp(UINT flags, CPoint point)
{
    // Once the left button is not held either, boxes left by a fast paint are replaced by a full
    // draw.
    if (!(flags & MK_LBUTTON)) {
        if (m_FastPainted)
            Redraw(FALSE);
        m_FastPainted = 0;
    }
    if (m_Input)
        m_Input->OnRButtonUp(this, flags, point);
}

void CZN2DView::UpdateCursor(UINT flags, CPoint point)
{
    if (m_Input)
        m_Input->UpdateCursor(this, flags, point);
    else
        SetCursorOverAxes(flags, point.x, point.y);
}

// Uses the same strip of 2 pixels each side as HitTestCursor, so the shape shown matches what a
// click would grab.
int CZN2DView::GetCursorOverAxes(int x, int y) const
{
    D3DXVECTOR3 cursor;
    if (!GetSourceCursorPoint(&cursor))
        return ZNCURSOR_ARROW;
    const float *c = &cursor.x;
    const int64_t sx = WorldToScreenX(c[GetHorizontalAxis()]);
    const int64_t sy = WorldToScreenY(c[GetVerticalAxis()]);
    const bool overVertical = sx - 3 < x && x < sx + 3;
    const bool overHorizontal = sy - 3 < y && y < sy + 3;
    if (overVertical && overHorizontal)
        return ZNCURSOR_SIZEALL;
    if (overVertical)
        return ZNCURSOR_SIZEWE;
    if (overHorizontal)
        return ZNCURSOR_SIZENS;
    return ZNCURSOR_ARROW;
}

void CZN2DView::SetCursorOverAxes(UINT, int x, int y)
{
    SetCursorId(GetCursorOverAxes(x, y));
}

// Only the grabbed axes move, using the same inverse as ScreenToWorld and then snapping; the other
// coordinates keep their values. The earlier successful GetSourceCursorPoint means m_Source is not
// null at the SetCursorPoint call.
void CZN2DView::DragCursorPoint(int x, int y)
{
    D3DXVECTOR3 point;
    if (!GetSourceCursorPoint(&point))
        return;
    CZNEDITORApp *app = GetEditorApp();
    const float grid = app->GetGridSize();
    const int snap = app->Options().m_SnapToGrid;
    float *c = &point.x;
    const int h = GetHorizontalAxis(), v = GetVerticalAxis();
    if (m_AxisGrabMask & (1 << h))
        c[h] = SnapToGrid((static_cast<float>(x) - static_cast<float>(m_ClientWidth / 2)) / m_Zoom + m_Centre.x, grid,
                          snap);
    if (m_AxisGrabMask & (1 << v))
        c[v] = SnapToGrid(-((static_cast<float>(y) - static_cast<float>(m_ClientHeight / 2)) / m_Zoom + m_Centre.y),
                          grid, snap);
    m_Source->SetCursorPoint(point);
}

void CZN2DView::DragView(POINT screen)
{
    const LONG dx = screen.x - m_LastCursor.x;
    const LONG dy = screen.y - m_LastCursor.y;
    if (GetEditorApp()->GetRightButtonMode() == ZNRBUTTON_ZOOM) {
        const float before = m_Zoom;
        // Zoom follows vertical motion only: moving the mouse 400 pixels up (dy = -400) raises the
        // zoom by 1.
        float zoom = ClampZoom(static_cast<float>(static_cast<double>(before) - dy * 0.0025));
        // The snap to 1 applies only when the zoom enters the band from outside it, so a zoom
        // already at 1 can still be dragged away.
        const bool wasNearOne = before > 0.99f && before < 1.01f;
        if (!wasNearOne && zoom > 0.99f && zoom < 1.01f)
            zoom = 1.0f;
        m_Zoom = zoom;
    } else {
        // Dividing by zoom makes the picture follow the mouse: moving 100 pixels right at zoom 2
        // shifts the centre 50 units left.
        m_Centre.x -= static_cast<float>(dx) / m_Zoom;
        m_Centre.y -= static_cast<float>(dy) / m_Zoom;
    }
}

void CZN2DView::WrapCursor(POINT screen)
{
    if (!m_Window)
        return;
    const SIZE desktop = m_Window->GetDesktopSize();
    POINT at = screen;
    // Moves a position on the first or last pixel to the other side. On a desktop 1920 wide, 0
    // becomes 1918 and 1919 becomes 1; anything else is left unchanged.
    auto wrap = [](LONG value, LONG extent, LONG *out) {
        if (value < 1)
            *out = extent - 2;
        else if (value >= extent - 1)
            *out = 1;
        else
            return false;
        return true;
    };
    LONG x = 0, y = 0;
    // The last cursor follows only a move the platform made, so a drag never jumps.
    if (wrap(at.x, desktop.cx, &x) && m_Window->SetCursorPos(x, at.y)) {
        at.x = x;
        m_LastCursor.x = x;
    }
    if (wrap(at.y, desktop.cy, &y) && m_Window->SetCursorPos(at.x, y))
        m_LastCursor.y = y;
}

void CZN2DView::OnMouseMove(UINT flags, CPoint point)
{
    const POINT screen = m_Window ? m_Window->GetCursorPos() : POINT(point);
    D3DXVECTOR3 world;
    ScreenToWorld(&world, static_cast<float>(point.x), static_cast<float>(point.y), TRUE);
    if (m_Window)
        m_Window->ShowStatusPosition(world);
    // A cursor-axis drag takes priority. It moves the cursor point, redraws every view of the
    // source, and the input handler does not see the move.
    if (m_AxisGrabMask) {
        DragCursorPoint(point.x, point.y);
        m_LastCursor = screen;
        RedrawSourceViews();
        return;
    }
    if (m_Input)
        m_Input->OnMouseMove(this, flags, point);
    UpdateCursor(flags, point);
    // The drag delta is measured before m_LastCursor is updated. WrapCursor comes last so it can
    // overwrite m_LastCursor with the wrapped position.
    if (flags & MK_RBUTTON) {
        DragView(screen);
        m_LastCursor = screen;
        Redraw(TRUE);
        WrapCursor(screen);
    } else {
        DrawVertexHints(point);
    }
}

// Updates the cursor shape without a mouse event, using the current mouse position in client
// coordinates and no button flags.
void CZN2DView::UpdateCursorAtMouse()
{
    UpdateCursor(0, m_Window ? CPoint(m_Window->ScreenToClient(m_Window->GetCursorPos())) : CPoint());
}

void CZN2DView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // KF_REPEAT is set on auto-repeat, so only the first press of space sets the flag, and not
    // while in menu mode.
    if (key == VK_SPACE && !(flags & (KF_REPEAT | KF_MENUMODE))) {
        GetEditorApp()->SetSpaceDown(1);
        UpdateCursorAtMouse();
        RedrawSourceViews();
    }
    if (m_Input)
        m_Input->OnKeyDown(this, key, repeat, flags);
}

void CZN2DView::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    // A release counts only with the previous-state bit.
    if (key == VK_SPACE && !(flags & KF_MENUMODE) && (flags & KF_REPEAT)) {
        GetEditorApp()->SetSpaceDown(0);
        UpdateCursorAtMouse();
        RedrawSourceViews();
    }
    // Every key release reaches the input handler, whether or not it was a space release.
    if (m_Input)
        m_Input->OnKeyUp(this, key, repeat, flags);
}
