// CZNOverlay's face generation: every face of the current document's brushes is copied, clipped
// to the overlay's box, and what remains becomes a generated face with smoothed vertex normals.
// The brushes come from the document, so this file reaches into the editor layer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "scene/brush.h"
#include "scene/face_index_list.h"
#include "scene/geometry.h"
#include "scene/object_type.h"
#include "scene/overlay.h"
#include "scene/shared_face_pass.h"

namespace
{

// Vertex normals average the faces around a position within this angle.
constexpr float kSmoothingDegrees = 80.0f;
constexpr float kRadiansToDegrees = 57.29578f;

// The only button is OK; the build that called this stops and keeps the faces appended before the
// failure.
void ReportBuildFailure()
{
    GetEditorApp()->GetReporter()->Message("An overlay build operation failed. Possible due to lack of memory", "TOVRA",
                                           MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

void CZNOverlay::Rebuild()
{
    // The old faces go first, so a failed build leaves only the faces appended before the failure,
    // never a mix with the old set.
    ClearFaces();
    // The lists of an earlier build must never be read against the new faces.
    m_SharedFaceInfo.Reset();
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    // The planes come from the current corners before any brush is tested, because TouchesBox and
    // ClipFaceToBox read them.
    CalculateBoxPlanes();
    if (!m_SurfacesOff && document) {
        for (ZNBRUSH *brush = document->GetBrushList(); brush; brush = brush->m_Next) {
            const ZNBBOX box = brush->GetBoundingBox(1);
            // A coarse test against the brush's box skips brushes outside it; the faces of the
            // other brushes are still clipped one by one.
            if (!TouchesBox(&box))
                continue;
            for (DWORD f = 0; f < brush->GetFaceCount(); ++f) {
                ZNFACE *face = CopyBrushFace(brush->GetFace(f));
                if (!face) {
                    ReportBuildFailure();
                    return;
                }
                // ClipFaceToBox has already deleted a face that was clipped away, so it is not
                // touched again.
                if (!ClipFaceToBox(face))
                    continue;
                face->BuildTriIndices();
                // A failed append leaves the face unowned, so it is deleted here.
                if (!AppendFace(face)) {
                    delete face;
                    ReportBuildFailure();
                    return;
                }
            }
        }
    }
    // These passes run after every face is in, because the shared-vertex lists and the smoothing
    // need the final face set.
    BuildTriIndices();
    UpdateSharedFaceInfo();
    SmoothVertexNormals();
}

bool CZNOverlay::BuildsOtherSurfaces() const
{
    // A throwaway overlay with the same corners, layer and surfaces switch is built and compared
    // by index, with exact float equality; the same surfaces in another order still count as
    // different.
    CZNOverlay fresh;
    std::memcpy(fresh.m_Corners, m_Corners, sizeof(m_Corners));
    fresh.m_FaceFlag = m_FaceFlag;
    fresh.m_SurfacesOff = m_SurfacesOff;
    fresh.Rebuild();
    if (fresh.m_FaceCount != m_FaceCount)
        return true;
    for (DWORD i = 0; i < m_FaceCount; ++i) {
        const ZNFACE *a = fresh.m_Faces[i], *b = m_Faces[i];
        if (a->GetVertexCount() != b->GetVertexCount())
            return true;
        for (short k = 0; k < a->GetVertexCount(); ++k) {
            const ZNVERTEX &p = a->m_Vertices[k], &q = b->m_Vertices[k];
            if (p.x != q.x || p.y != q.y || p.z != q.z)
                return true;
        }
    }
    return false;
}

int CZNOverlay::TouchesBox(const ZNBBOX *box) const
{
    if (!box)
        return 0;
    // Only planes 0 and 1 (the x sides) are tested, so a brush beside the box in y or z still
    // counts as touching.
    for (int i = 0; i < 2; ++i) {
        const D3DXVECTOR3 &n = m_BoxPlanes[i].Normal;
        // The corner of the box furthest against the normal.
        const D3DXVECTOR3 corner(n.x > 0.0f ? box->Min.x : box->Max.x, n.y > 0.0f ? box->Min.y : box->Max.y,
                                 n.z > 0.0f ? box->Min.z : box->Max.z);
        // If even the corner nearest against the outward normal is in front, the whole box is.
        // E.g. normal (1,0,0) through x 10 and box x 12..20: corner x 12 is in front, so 0.
        if (ClassifyPointPlane(corner, n, m_BoxPlanes[i].Point) == ZNPLANE_FRONT)
            return 0;
    }
    return 1;
}

ZNFACE *CZNOverlay::CopyBrushFace(const ZNFACE *source) const
{
    if (!source)
        return nullptr;
    // nothrow makes a failed allocation return null, which Rebuild reports instead of throwing.
    ZNFACE *face = new (std::nothrow) ZNFACE;
    if (!face)
        return nullptr;
    face->m_ObjectType = ZNOBJECT_OVERLAYFACE;
    face->m_Normal = source->m_Normal;
    const short count = source->GetVertexCount();
    if (count > 0) {
        short first = 0;
        // AddVertices makes room for count vertices; the three copies below fill the vertex,
        // selection and list-index arrays.
        if (!face->AddVertices(count, &first)) {
            delete face;
            return nullptr;
        }
        std::memcpy(face->m_Vertices, source->m_Vertices, sizeof(ZNVERTEX) * static_cast<size_t>(count));
        std::memcpy(face->m_VertexSelected, source->m_VertexSelected, static_cast<size_t>(count));
        std::memcpy(face->m_VertexFaceListIndices, source->m_VertexFaceListIndices,
                    sizeof(LONG) * static_cast<size_t>(count));
        if (source->m_TriIndices && count >= 3) {
            // A face of n vertices has n - 2 triangles of 3 indices each: 5 vertices give 9 WORDs.
            const size_t n = static_cast<size_t>(count - 2) * 3;
            face->m_TriIndices = static_cast<WORD *>(std::malloc(n * sizeof(WORD)));
            if (!face->m_TriIndices) {
                delete face;
                return nullptr;
            }
            std::memcpy(face->m_TriIndices, source->m_TriIndices, n * sizeof(WORD));
        }
    }
    // The overlay's layer replaces the brush face's, so every generated face has the same z-bias.
    face->m_FaceFlag = m_FaceFlag;
    return face;
}

int CZNOverlay::ClipFaceToBox(ZNFACE *face)
{
    if (!face)
        return 0;
    // The face is clipped by each side in turn and dropped as soon as one side leaves no vertices;
    // the remaining sides are skipped.
    for (ZNOVERLAYPLANE &plane : m_BoxPlanes) {
        face->ClipToPlane(&plane.Normal, &plane.Point, 0);
        if (face->GetVertexCount() == 0) {
            delete face;
            return 0;
        }
    }
    return 1;
}

void CZNOverlay::BuildTriIndices()
{
    for (DWORD i = 0; i < m_FaceCount; ++i)
        m_Faces[i]->BuildTriIndices();
}

void CZNOverlay::UpdateSharedFaceInfo()
{
    // Reset on every call, so a lone face never follows a list of an earlier build or of the brush
    // it was copied from.
    m_SharedFaceInfo.Reset();
    // Every index is set to -1 first, so with fewer than two faces each vertex keeps -1 and
    // SmoothVertexNormals uses the face normal.
    for (DWORD i = 0; i < m_FaceCount; ++i)
        for (short k = 0; k < m_Faces[i]->GetVertexCount(); ++k)
            m_Faces[i]->m_VertexFaceListIndices[k] = -1;
    if (m_FaceCount < 2)
        return;
    CZNSharedFacePass::Build(m_Faces, m_FaceCount, m_SharedFaceInfo);
}

void CZNOverlay::SmoothVertexNormals()
{
    for (DWORD i = 0; i < m_FaceCount; ++i) {
        ZNFACE *face = m_Faces[i];
        for (short k = 0; k < face->GetVertexCount(); ++k) {
            const LONG index = face->m_VertexFaceListIndices[k];
            ZNFACEINDEXLIST *list = index >= 0 ? m_SharedFaceInfo.GetFaceIndexList(static_cast<DWORD>(index)) : nullptr;
            if (!list) {
                face->SetVertexNormal(k, face->m_Normal);
                continue;
            }
            D3DXVECTOR3 sum(0, 0, 0);
            for (DWORD e = 0; e < list->GetIndexCount(); ++e) {
                const LONG g = list->GetIndex(e);
                // Entries outside the face array are skipped.
                if (g < 0 || static_cast<DWORD>(g) >= m_FaceCount)
                    continue;
                const D3DXVECTOR3 &n = m_Faces[g]->m_Normal;
                // Clamped because rounding can push the dot product of unit normals just past 1,
                // where acos gives NaN.
                const float dot = std::clamp(ZnDot(face->m_Normal, n), -1.0f, 1.0f);
                // A neighbour at 90 degrees, as across a box edge, is left out; one at 45 degrees
                // is averaged in.
                if (std::acos(dot) * kRadiansToDegrees < kSmoothingDegrees)
                    sum += n;
            }
            D3DXVec3Normalize(&sum, &sum);
            face->SetVertexNormal(k, sum);
        }
    }
}

void CZNOverlay::CalculateFaceCenterPoints()
{
    for (DWORD i = 0; i < m_FaceCount; ++i)
        m_Faces[i]->CalculateFaceCenterPoint();
}
