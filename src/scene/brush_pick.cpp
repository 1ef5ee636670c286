// ZNBRUSH's picking: a ray against the faces for the 3D view, and edges and vertices against a
// click in a 2D view's pixels, filling the editor's 2D hit lists.
#include "render/view/2d_view.h"
#include "scene/brush.h"
#include "scene/face_outline.h"
#include "scene/face_pick_desc.h"
#include "scene/face_ray_pick.h"
#include "scene/geometry.h"
#include "scene/vertex_pick_desc.h"
#include "sdk/override_data.h"
#include "sdk/pick3d_info.h"

namespace
{

// A hit lies strictly within this many pixels of the click on both axes.
constexpr LONG kEdgeReach = 3;
constexpr LONG kVertexReach = 4;

bool Near(LONG value, LONG click, LONG reach)
{
    return click - reach < value && value < click + reach;
}

D3DXVECTOR3 Pixel(const CZN2DView &view, const D3DXVECTOR3 &p)
{
    POINT pixel;
    view.WorldToScreen(&pixel, &p);
    return D3DXVECTOR3(static_cast<float>(pixel.x), static_cast<float>(pixel.y), 0.0f);
}

} // namespace

// True when the foot of the perpendicular from the click on the projected edge a-b lies on the
// edge and, cut to whole pixels, near the click.
bool ZnEdgeNearClick(const CZN2DView &view, const D3DXVECTOR3 &a, const D3DXVECTOR3 &b, const CPoint &click)
{
    const D3DXVECTOR3 pa = Pixel(view, a);
    const D3DXVECTOR3 pb = Pixel(view, b);
    D3DXVECTOR2 d(pa.x - pb.x, pa.y - pb.y);
    D3DXVec2Normalize(&d, &d);
    const D3DXVECTOR3 p(static_cast<float>(click.x), static_cast<float>(click.y), 0.0f);
    D3DXVECTOR2 foot;
    if (!IntersectSegmentLine2D(pa, pb, p, D3DXVECTOR3(d.x, d.y, 0.0f), &foot, nullptr))
        return false;
    return Near(static_cast<LONG>(foot.x), click.x, kEdgeReach) && Near(static_cast<LONG>(foot.y), click.y, kEdgeReach);
}

int ZNBRUSH::Pick3D(D3DXVECTOR3 *origin, D3DXVECTOR3 *direction, float length, PICK3DINFO *info, int backFaces,
                    OVERRIDEDATA *over)
{
    if (!origin || !direction || !info)
        return 0;
    if (over && (over->Skip != 0 || (m_Flags & ZNBRUSH_HIDDEN)))
        return 0;
    return ZnPickFacesOnRay(this, m_Faces, m_FaceCount, *origin, *direction, length, backFaces != 0, info);
}

int ZNBRUSH::Pick2D(void *view, CPoint point, ZNFACEPICKDESC *list)
{
    if (!view || (m_Flags & ZNBRUSH_HIDDEN))
        return 0;
    const CZN2DView &projection = *static_cast<const CZN2DView *>(view);
    int hit = 0;
    for (DWORD i = 0; i < m_FaceCount; ++i) {
        ZnForEachEdgeHit(projection, *m_Faces[i], point, [&]() {
            hit = 1;
            if (list)
                list->Add(i, this);
            return list != nullptr;
        });
        if (hit && !list)
            return 1;
    }
    return hit;
}

int ZNBRUSH::Pick2D(void *view, CPoint point, ZNVERTEXPICKDESC *list)
{
    if (!view || (m_Flags & ZNBRUSH_HIDDEN))
        return 0;
    const CZN2DView &projection = *static_cast<const CZN2DView *>(view);
    int hit = 0;
    for (DWORD i = 0; i < m_FaceCount; ++i) {
        const ZNFACE *face = m_Faces[i];
        for (short k = 0; k < face->GetVertexCount(); ++k) {
            POINT pixel;
            const D3DXVECTOR3 p = face->GetVector(k);
            projection.WorldToScreen(&pixel, &p);
            if (!Near(pixel.x, point.x, kVertexReach) || !Near(pixel.y, point.y, kVertexReach))
                continue;
            if (!list)
                return 1;
            if (list->Add(static_cast<DWORD>(k), i, this))
                hit = 1;
        }
    }
    return hit;
}

int ZNBRUSH::Pick2D(void *view, DWORD faceIndex, CPoint point)
{
    if (!view || faceIndex >= m_FaceCount || (m_Flags & ZNBRUSH_HIDDEN))
        return 0;
    int hit = 0;
    ZnForEachEdgeHit(*static_cast<const CZN2DView *>(view), *m_Faces[faceIndex], point, [&]() {
        hit = 1;
        return false;
    });
    return hit;
}
