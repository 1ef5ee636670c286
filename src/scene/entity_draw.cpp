// CZNEntity in the views: its plug-in's drawing and the editor's own symbol (a cross with a
// facing line and the name in a 2D view, a small wire cube and a label in the 3D view), and the
// 2D click test.
#include <cstdio>
#include <cstring>

#include "app/editor_app.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "render/direct3d.h"
#include "render/view/2d_view.h"
#include "scene/entity.h"
#include "scene/geometry.h"
#include "sdk/override_data.h"
#include "sdk/render_info_2d.h"

namespace
{
// Length in screen pixels of the facing line, turned into world units by dividing by the view's
// zoom: at zoom 2 the step along the direction is 15 world units.
constexpr float kFacingPixels = 30.0f;
// Half the edge of the wire cube in world units, so the cube drawn around the entity's position is
// 4 units across.
constexpr float kCubeHalf = 2.0f;
// Built-in materials of the wrapper: selected, entity, light.
constexpr DWORD kSelectedMaterial = 1;
// Material numbers handed to the wrapper's SetDefaultMaterial for the cube.
constexpr DWORD kEntityMaterial = 2;
constexpr DWORD kLightMaterial = 3;

// The pens of every entity, made once.
constexpr auto SelectedPen = ZnKeptPen<PS_SOLID, RGB(255, 0, 0)>;
constexpr auto EntityPen = ZnKeptPen<PS_SOLID, RGB(255, 255, 0)>;
constexpr auto LightPen = ZnKeptPen<PS_SOLID, RGB(0, 255, 255)>;
constexpr auto FacingPen = ZnKeptPen<PS_SOLID, RGB(255, 35, 200)>;

// The state an entity is drawn with: false when it is not drawn at all.
bool DrawnState(const OVERRIDEDATA *over, bool hidden, bool ownSelected, bool *selected)
{
    // Override data, when given, decides alone: a Skip of 1 hides the entity, and its Selected
    // flag replaces the entity's own selection. The entity's hidden flag is read only when there
    // is no override.
    if (over) {
        if (over->Skip == 1)
            return false;
        *selected = over->Selected != 0;
        return true;
    }
    if (hidden)
        return false;
    *selected = ownSelected;
    return true;
}
} // namespace

void CZNEntity::Draw2D(CZN2DView *view, CDC *dc, OVERRIDEDATA *over)
{
    bool selected = false;
    // The block must hold at least 64 bytes because the facing direction is read from bytes 32 to
    // 43.
    if (!view || !dc || !m_Data || m_BlockSize < 64 || !DrawnState(over, IsHidden(), IsSelected(), &selected))
        return;
    RENDERINFO2D info;
    info.Dc = dc;
    info.Width = view->GetClientWidth();
    info.Height = view->GetClientHeight();
    info.Zoom = view->GetZoom();
    info.CentreU = view->GetCentre().x;
    info.CentreV = -view->GetCentre().y; // view space grows downwards, the world upwards
    info.View = view->GetViewType();
    // The plug-in draws first, so the editor's symbol is painted over whatever it drew.
    CallRender2D(&info, over);
    // An override whose DrawOwnSymbol is 0 leaves only the plug-in's drawing; without an override
    // the symbol is always drawn.
    if (over && over->DrawOwnSymbol == 0)
        return;

    // Red when selected, otherwise yellow for an entity that holds no light (m_LightIndex of -1)
    // and cyan for one that does; the DC's old pen is kept to be put back at the end.
    CPen *previous = dc->SelectObject(selected ? &SelectedPen() : (m_LightIndex == -1 ? &EntityPen() : &LightPen()));
    D3DXVECTOR3 position;
    GetPosition(&position);
    POINT p;
    view->WorldToScreen(&p, &position);
    // GDI's LineTo stops short of its end point, so going to +6 draws the cross's arms from -5
    // through +5 pixels.
    dc->MoveTo(p.x, p.y - 5);
    dc->LineTo(p.x, p.y + 6);
    dc->MoveTo(p.x - 5, p.y);
    dc->LineTo(p.x + 6, p.y);

    // The facing line is 30 pixels long at every zoom.
    D3DXVECTOR3 direction(0, 0, 0);
    // Three floats of the entity's block from byte 32, copied out byte by byte so no aligned read
    // of the block is needed, give the facing direction.
    std::memcpy(&direction, m_Data + 32, sizeof(direction));
    D3DXVec3Normalize(&direction, &direction);
    const D3DXVECTOR3 ahead = position + direction * (kFacingPixels / view->GetZoom());
    POINT q;
    view->WorldToScreen(&q, &ahead);
    dc->SelectObject(&FacingPen());
    dc->MoveTo(p);
    dc->LineTo(q);

    if (m_Name) {
        CFont *font = GetEditorApp()->GetLabelFont();
        // With no label font the DC's current font is used and nothing needs restoring.
        CFont *previousFont = font ? dc->SelectObject(font) : nullptr;
        dc->SetTextColor(selected ? RGB(255, 0, 0) : RGB(255, 255, 255));
        // A transparent background keeps the label from blanking the view behind it; OPAQUE is set
        // again afterwards.
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(p.x + 5, p.y + 5, m_Name, -1);
        dc->SetBkMode(OPAQUE);
        if (previousFont)
            dc->SelectObject(previousFont);
    }
    // The pen saved before the first SelectObject is put back, undoing both the symbol pen and the
    // facing pen.
    if (previous)
        dc->SelectObject(previous);
}

void CZNEntity::Draw3D(CZN3D *d3d, int selectedPass, OVERRIDEDATA *over)
{
    bool selected = false;
    if (!d3d || !d3d->GetDevice() || !m_Data || m_BlockSize < 64 ||
        !DrawnState(over, IsHidden(), IsSelected(), &selected))
        return;
    // In the pass for selected entities an unselected one draws nothing, not even its plug-in's
    // part.
    if (selectedPass && !selected)
        return;
    CallRender3D(over);
    if (over && over->DrawOwnSymbol == 0)
        return;

    D3DXVECTOR3 c;
    GetPosition(&c);
    const float h = kCubeHalf;
    auto corner = [&](float dx, float dy, float dz) { return D3DXVECTOR3(c.x + dx, c.y + dy, c.z + dz); };
    const float square[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}}; // (x, z) around the square
    // Twelve edges of two end points each: four around the top square, four around the bottom and
    // four uprights.
    ZNVERTEX lines[24];
    int n = 0;
    // Top edges get an upward normal, bottom edges a downward one, and each upright a normal along
    // x whose sign follows its corner's x.
    for (int i = 0; i < 4; ++i) {
        const float *a = square[i], *b = square[(i + 1) % 4];
        lines[n++] = MakeVertex(corner(a[0], h, a[1]), 0.0f, 1.0f, 0.0f);
        lines[n++] = MakeVertex(corner(b[0], h, b[1]), 0.0f, 1.0f, 0.0f);
    }
    for (int i = 0; i < 4; ++i) {
        const float *a = square[i], *b = square[(i + 1) % 4];
        lines[n++] = MakeVertex(corner(a[0], -h, a[1]), 0.0f, -1.0f, 0.0f);
        lines[n++] = MakeVertex(corner(b[0], -h, b[1]), 0.0f, -1.0f, 0.0f);
    }
    for (int i = 0; i < 4; ++i) {
        const float *a = square[i];
        const float nx = a[0] < 0.0f ? -1.0f : 1.0f;
        lines[n++] = MakeVertex(corner(a[0], h, a[1]), nx, 0.0f, 0.0f);
        lines[n++] = MakeVertex(corner(a[0], -h, a[1]), nx, 0.0f, 0.0f);
    }

    D3DMATERIAL9 saved;
    // The current material is saved and put back below so the cube's material does not carry into
    // later drawing.
    d3d->GetMaterial(&saved);
    // In the selected pass even a selected entity uses its ordinary entity or light material.
    if (selected && !selectedPass)
        d3d->SetDefaultMaterial(kSelectedMaterial);
    else
        d3d->SetDefaultMaterial(m_LightIndex == -1 ? kEntityMaterial : kLightMaterial);
    d3d->SetPrimitiveType(D3DPT_LINELIST);
    d3d->DrawPrimitive(lines, 24);
    // After the line list the wrapper is set to triangle fans instead of to a saved primitive
    // type.
    d3d->SetPrimitiveType(D3DPT_TRIANGLEFAN);
    d3d->SetMaterial(&saved);

    if (m_Name) {
        char label[288];
        // The buffer holds "+ ", at most 285 characters of the name and the terminator; snprintf
        // cuts longer names.
        std::snprintf(label, sizeof label, "+ %s", m_Name);
        d3d->DrawText3D(&c, label, 0xFFFFFFFFu);
    }
}

// A click hits when it lies within 5 pixels of the projected position on both axes, an 11 by 11
// square around the cross. Override data is not consulted.
int CZNEntity::HitTest2D(CZN2DView *view, int x, int y) const
{
    if (!view || IsHidden())
        return 0;
    D3DXVECTOR3 position;
    GetPosition(&position);
    POINT p;
    view->WorldToScreen(&p, &position);
    // Widened to 64 bits so adding or taking 6 cannot overflow at extreme screen coordinates.
    const int64_t px = p.x, py = p.y;
    return px - 6 < x && x < px + 6 && py - 6 < y && y < py + 6 ? 1 : 0;
}
