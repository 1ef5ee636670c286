// CZNOverlay's picking: a ray against the generated faces for the 3D view, and the box's edges
// and the faces' outlines against a click in a 2D view's pixels, filling the editor's face list.
#include "render/view/2d_view.h"
#include "scene/face_outline.h"
#include "scene/face_pick_desc.h"
#include "scene/face_ray_pick.h"
#include "scene/overlay.h"
#include "sdk/override_data.h"
#include "sdk/pick3d_info.h"

namespace
{

// The twelve edges of the box as corner pairs: the +z side, the -z side and the edges joining them.
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

bool OutlineHit(const CZN2DView &view, const ZNFACE &face, const CPoint &click)
{
    bool hit = false;
    ZnForEachEdgeHit(view, face, click, [&hit]() {
        hit = true;
        return false;
    });
    return hit;
}

} // namespace

int CZNOverlay::Pick3D(const D3DXVECTOR3 *origin, const D3DXVECTOR3 *direction, float length, PICK3DINFO *info,
                       OVERRIDEDATA *over)
{
    if (!origin || !direction || !info)
        return 0;
    if (over && (over->Skip != 0 || IsHidden()))
        return 0;
    return ZnPickFacesOnRay(this, m_Faces, m_FaceCount, *origin, *direction, length, false, info);
}

int CZNOverlay::HitTestBox2D(void *view, int x, int y) const
{
    if (!view || IsHidden())
        return 0;
    const CZN2DView &projection = *static_cast<const CZN2DView *>(view);
    const CPoint click(x, y);
    for (const auto &edge : kBoxEdges)
        if (ZnEdgeNearClick(projection, m_Corners[edge[0]], m_Corners[edge[1]], click))
            return 1;
    return 0;
}

int CZNOverlay::HitTestFaces2D(void *view, DWORD i, int x, int y) const
{
    if (!view || i >= m_FaceCount || IsHidden())
        return 0;
    return OutlineHit(*static_cast<const CZN2DView *>(view), *m_Faces[i], CPoint(x, y)) ? 1 : 0;
}

int CZNOverlay::PickFaces2D(void *view, int x, int y, ZNFACEPICKDESC *list)
{
    if (!view || IsHidden())
        return 0;
    const CZN2DView &projection = *static_cast<const CZN2DView *>(view);
    int hit = 0;
    for (DWORD i = 0; i < m_FaceCount; ++i) {
        if (!OutlineHit(projection, *m_Faces[i], CPoint(x, y)))
            continue;
        if (!list)
            return 1;
        list->Add(i, this);
        hit = 1;
    }
    return hit;
}
