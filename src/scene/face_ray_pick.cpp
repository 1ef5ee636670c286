/*
 * Scales each face's segment-plane hit parameter by length to get a distance, and keeps only hits
 * that lie inside the face and are strictly nearer than info's current distance.
 */
#include "scene/face_ray_pick.h"

#include "scene/face.h"
#include "scene/geometry.h"
#include "sdk/pick3d_info.h"

int ZnPickFacesOnRay(void *object, ZNFACE *const *faces, DWORD count, const D3DXVECTOR3 &origin,
                     const D3DXVECTOR3 &direction, float length, bool backFaces, PICK3DINFO *info)
{
    const D3DXVECTOR3 end = origin + direction * length;
    int improved = 0;
    for (DWORD i = 0; i < count; ++i) {
        const ZNFACE *face = faces[i];
        if (face->GetVertexCount() < 3)
            continue;
        // A dot product of 0 (a face seen edge-on) is skipped as well.
        if (backFaces && !(ZnDot(face->m_Normal, direction) < 0.0f))
            continue;
        D3DXVECTOR3 hit;
        float t = 0.0f;
        if (!IntersectSegmentPlane(origin, end, face->GetVector(0), face->m_Normal, &hit, &t))
            continue;
        // For example, t 0.25 on a segment of length 40 gives a distance of 10.
        const float distance = t * length;
        // Because the test is strict, an equally near face found later does not replace the first.
        if (!(distance < info->Distance) || !face->PointInside(&hit))
            continue;
        info->Object = object;
        info->Face = i;
        info->Point = hit;
        info->Distance = distance;
        improved = 1;
    }
    return improved;
}
