// CZNOverlay's drawing: box and face outlines through a 2D view's projection, the box as lines
// and the faces filed in the frame's blended batch that the Direct3D wrapper holds, and the
// faces' wireframe. Each part follows its drawing option of the application.
#include "app/editor_app.h"
#include "platform/d3d9/direct3d_device9.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "render/direct3d.h"
#include "render/render_batch.h"
#include "render/view/2d_view.h"
#include "scene/face_outline.h"
#include "scene/geometry.h"
#include "scene/overlay.h"
#include "sdk/override_data.h"

namespace
{

// Built-in materials of the wrapper used here.
constexpr DWORD kHighlightMaterial = 1;
// Material for box lines outside the highlight case and for the face wireframe. kHighlightMaterial
// is used only for a selected box drawn outside the selected pass when no override is given.
constexpr DWORD kOverlayMaterial = 4;

// The twelve edges as index pairs into the eight box corners: ring 0-3, ring 4-7, then corner i
// joined to corner i + 4.
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Each edge is its own MoveTo/LineTo pair, so nothing depends on where the previous edge left the
// pen. transform goes to ZnProjectToView unchanged; DrawBox2D passes null.
void DrawBoxEdges(const CZN2DView &view, CDC &dc, const D3DXVECTOR3 *corners, const D3DXMATRIX *transform)
{
    for (const auto &edge : kBoxEdges) {
        dc.MoveTo(ZnProjectToView(view, corners[edge[0]], transform));
        dc.LineTo(ZnProjectToView(view, corners[edge[1]], transform));
    }
}

// Compares exactly, so a matrix that is identity only within rounding counts as not identity.
bool IsIdentity(const D3DXMATRIX &m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

} // namespace

void CZNOverlay::DrawBox2D(void *view, CDC *dc) const
{
    // Gated only by the 2D box option; the face-count and hidden checks of the other methods do
    // not apply here.
    if (!view || !dc || !GetEditorApp()->Options().m_DrawOverlayBoxes2D)
        return;
    DrawBoxEdges(*static_cast<const CZN2DView *>(view), *dc, m_Corners, nullptr);
}

void CZNOverlay::DrawFace2D(void *view, CDC *dc, DWORD i) const
{
    // An index at or past m_FaceCount draws nothing.
    if (!view || !dc || i >= m_FaceCount || !GetEditorApp()->Options().m_DrawOverlays2D)
        return;
    ZnDrawFaceOutline(*static_cast<const CZN2DView *>(view), *dc, *m_Faces[i], nullptr);
}

void CZNOverlay::DrawFaces2D(void *view, CDC *dc, const D3DXMATRIX *transform, OVERRIDEDATA *over) const
{
    if (!view || !dc)
        return;
    CPen *previous = nullptr;
    // With an override, its Skip flag decides visibility and IsHidden is not consulted. Every
    // early return comes before the pen is selected, so no restore is missed.
    if (over) {
        if (over->Skip != 0)
            return;
        if (over->Selected && over->Pen)
            previous = dc->SelectObject(over->Pen);
    } else if (IsHidden()) {
        return;
    }
    const CZN2DView &projection = *static_cast<const CZN2DView *>(view);
    // Faces are outlined whatever m_DrawOverlays2D says; only the box edges follow an option here.
    if (GetEditorApp()->Options().m_DrawOverlayBoxes2D)
        DrawBoxEdges(projection, *dc, m_Corners, transform);
    for (DWORD i = 0; i < m_FaceCount; ++i)
        ZnDrawFaceOutline(projection, *dc, *m_Faces[i], transform);
    if (previous)
        dc->SelectObject(previous);
}

void CZNOverlay::DrawBox3D(CZN3D *d3d, int selectedPass, OVERRIDEDATA *over) const
{
    if (!d3d || !d3d->GetDevice())
        return;
    bool selected;
    if (over) {
        if (over->Skip != 0)
            return;
        selected = over->Selected != 0;
    } else {
        if (IsHidden())
            return;
        selected = m_Selected != 0;
    }
    // selectedPass nonzero draws only selected overlays. For example, selected with pass 0 gives
    // the highlight material, selected with pass 1 gives kOverlayMaterial, and unselected with
    // pass 1 draws nothing.
    if (selectedPass && !selected)
        return;
    if (!GetEditorApp()->Options().m_DrawOverlayBoxes3D)
        return;
    // The current material is saved so it can be put back after the line material below replaces
    // it.
    D3DMATERIAL9 saved;
    d3d->GetMaterial(&saved);
    ZNVERTEX lines[24];
    // A line list needs two vertices per edge: 12 edges give 24 vertices.
    for (int e = 0; e < 12; ++e) {
        lines[2 * e] = MakeVertex(m_Corners[kBoxEdges[e][0]], 0.0f, 0.0f, 0.0f);
        lines[2 * e + 1] = MakeVertex(m_Corners[kBoxEdges[e][1]], 0.0f, 0.0f, 0.0f);
    }
    if (selected && !selectedPass) {
        if (over)
            d3d->SetMaterial(&over->Highlight);
        else
            d3d->SetDefaultMaterial(kHighlightMaterial);
    } else {
        d3d->SetDefaultMaterial(kOverlayMaterial);
    }
    d3d->SetPrimitiveType(D3DPT_LINELIST);
    d3d->DrawPrimitive(lines, 24);
    // The wrapper is left in triangle-fan mode afterwards, with the saved material back.
    d3d->SetPrimitiveType(D3DPT_TRIANGLEFAN);
    d3d->SetMaterial(&saved);
}

void CZNOverlay::DrawFaces3D(CZN3D *d3d, int skipUnselected)
{
    if (!d3d || !d3d->GetDevice() || IsHidden())
        return;
    if (skipUnselected && !IsSelected())
        return;
    D3DXMATRIX world;
    d3d->GetDevice()->GetTransform(D3DTS_WORLD, &world);
    // When the world matrix is exactly identity, the batch gets null instead of a matrix.
    const bool identity = IsIdentity(world);
    D3DMATERIAL9 saved;
    d3d->GetMaterial(&saved);
    const ZNAPPOPTIONS &options = GetEditorApp()->Options();
    ZNRENDERBATCH *blended = d3d->GetBlendedBatch();
    if (options.m_DrawOverlays3D && blended) {
        for (DWORD i = 0; i < m_FaceCount; ++i) {
            ZNFACE *face = m_Faces[i];
            // Invisible faces stay out of the blended batch but still get a wireframe below.
            if (face->m_Style == ZNFACESTYLE_INVISIBLE)
                continue;
            // The highlight flag is refreshed from the face's selection before each add.
            face->m_BatchHighlight = static_cast<BYTE>(face->IsFaceSelected());
            blended->Add(face, identity ? nullptr : &world);
        }
    }
    // Runs independently of the blended-batch option and of whether a batch exists.
    if (options.m_DrawOverlayWireframe3D) {
        d3d->SetDefaultMaterial(kOverlayMaterial);
        d3d->SetPrimitiveType(D3DPT_LINELIST);
        for (DWORD i = 0; i < m_FaceCount; ++i) {
            const ZNFACE *face = m_Faces[i];
            const short count = face->GetVertexCount();
            if (count < 2 || !face->m_Vertices)
                continue;
            const bool twoSided = (face->m_Style & ZNFACESTYLE_TWOSIDED) != 0;
            if (twoSided)
                d3d->SetCullMode(D3DCULL_NONE);
            // Consecutive vertex pairs are read straight from the face's array. For count 4 this
            // draws 0-1, 1-2 and 2-3; the closing 3-0 comes below.
            for (short k = 0; k + 1 < count; ++k)
                d3d->DrawPrimitive(&face->m_Vertices[k], 2);
            // Culling is set to counter-clockwise here, not to the mode in force before.
            if (twoSided)
                d3d->SetCullMode(D3DCULL_CCW);
            // The last-to-first segment is not adjacent in the array, so it is copied into a pair.
            // It is drawn after culling has been set back.
            const ZNVERTEX closing[2] = {face->m_Vertices[count - 1], face->m_Vertices[0]};
            d3d->DrawPrimitive(closing, 2);
        }
        d3d->SetPrimitiveType(D3DPT_TRIANGLEFAN);
        // Only this branch changes the material, so only it restores the saved one.
        d3d->SetMaterial(&saved);
    }
}
