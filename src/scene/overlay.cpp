/*
 * Implements the overlay box itself: its corners and side planes, the drag snapshot, the kept file
 * frame, and the move, rotate and scale transforms. Each transform first calls BeginDragStep,
 * which with fromCache either takes the snapshot (first step) or restores it (later steps), so
 * each step's argument counts from the drag's start. ForEachPoint then walks corners and face
 * vertex positions alike, and GetBounds(1) recomputes m_Bounds from the corners. Members that
 * create, delete or reshape an overlay bump the process-wide g_ShapeStamp before changing
 * anything. CopyFrom underlies both Cache and mode 1 of RestoreFromCache.
 */
#include "scene/overlay.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "scene/group.h"
#include "scene/object_type.h"
#include "scene/pointer_array.h"

namespace
{

constexpr float kDegreesToRadians = 0.017453292f;
// A box side moves, and an extent counts, only beyond this.
constexpr float kScaleTolerance = 0.01f;

const D3DXVECTOR3 kDefaultCorners[8] = {{-30, 30, 30},  {30, 30, 30},  {30, -30, 30},  {-30, -30, 30},
                                        {-30, 30, -30}, {30, 30, -30}, {30, -30, -30}, {-30, -30, -30}};

// Maps an axis number to a component: 0 is x, 1 is y, anything else is z; this form returns a
// reference, so loops can write a box's min or max one axis at a time.
float &Axis(D3DXVECTOR3 &v, int a)
{
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}

float Axis(const D3DXVECTOR3 &v, int a)
{
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}

// An inverted box, so the first point Grow sees sets both min and max; with no points it comes
// back unchanged, which callers read as empty.
ZNBBOX StartBox()
{
    return ZNBBOX{D3DXVECTOR3(1000000.0f, 1000000.0f, 1000000.0f), D3DXVECTOR3(-1000000.0f, -1000000.0f, -1000000.0f)};
}

// Widens each axis on its own; e.g. box (0,0,0)-(1,1,1) and p (2,-1,0.5) give (0,-1,0)-(2,1,1).
void Grow(ZNBBOX &box, const D3DXVECTOR3 &p)
{
    for (int a = 0; a < 3; ++a) {
        if (Axis(p, a) < Axis(box.Min, a))
            Axis(box.Min, a) = Axis(p, a);
        if (Axis(p, a) > Axis(box.Max, a))
            Axis(box.Max, a) = Axis(p, a);
    }
}

// Type 8 lets walks over mixed lists tell this face from a brush face; the layer 1 set here is
// overwritten when CopyFrom copies each source face's flag.
ZNFACE *NewOverlayFace()
{
    ZNFACE *face = new ZNFACE;
    face->m_ObjectType = ZNOBJECT_OVERLAYFACE;
    face->m_FaceFlag = 1;
    return face;
}

// Relaxed ordering is enough for a counter that is only compared for movement; it orders no other
// memory.
std::atomic<uint64_t> g_ShapeStamp{0};

} // namespace

uint64_t CZNOverlay::GetShapeStamp()
{
    return g_ShapeStamp.load(std::memory_order_relaxed);
}

void CZNOverlay::NoteShapeChange()
{
    g_ShapeStamp.fetch_add(1, std::memory_order_relaxed);
}

// Each vertex position is copied into a vector, passed to f and written back, so one callable
// serves corners and vertices; normals and texture coordinates stay untouched.
template <typename F> void CZNOverlay::ForEachPoint(F f)
{
    for (D3DXVECTOR3 &c : m_Corners)
        f(c);
    for (DWORD i = 0; i < m_FaceCount; ++i) {
        ZNFACE *face = m_Faces[i];
        for (short k = 0; k < face->GetVertexCount(); ++k) {
            ZNVERTEX &v = face->m_Vertices[k];
            D3DXVECTOR3 p(v.x, v.y, v.z);
            f(p);
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
        }
    }
}

CZNOverlay::CZNOverlay()
    : m_ObjectType(ZNOBJECT_OVERLAY), m_Next(nullptr), m_Flags(0), m_FaceFlag(1), m_SurfacesOff(0), m_Selected(0),
      m_AutoRebuild(0), m_Group(nullptr), m_BoxPlanes{}, m_Faces(nullptr), m_FaceCount(0), m_Cache(nullptr), m_Bounds{},
      m_Name(nullptr)
{
    std::memcpy(m_Corners, kDefaultCorners, sizeof(m_Corners));
    // Construction counts as a shape change, so what is known of where overlays lie goes stale.
    NoteShapeChange();
}

CZNOverlay::CZNOverlay(const D3DXVECTOR3 *point) : CZNOverlay()
{
    if (point)
        for (D3DXVECTOR3 &c : m_Corners)
            c += *point;
    // Unlike the default constructor, this one leaves the planes ready for TouchesBox and m_Bounds
    // ready for Rotate's default pivot.
    CalculateBoxPlanes();
    GetBounds(1);
}

CZNOverlay::~CZNOverlay()
{
    NoteShapeChange();
    ClearCache();
    ClearFaces();
    delete[] m_Name;
}

void CZNOverlay::CopyFrom(const CZNOverlay *source)
{
    if (!source || source == this)
        return;
    // m_Next is copied too; a caller that keeps its own place in the list saves and restores it,
    // as RestoreFromCache mode 1 does.
    NoteShapeChange();
    m_ObjectType = source->m_ObjectType;
    m_Next = source->m_Next;
    m_FaceFlag = source->m_FaceFlag;
    m_SurfacesOff = source->m_SurfacesOff;
    m_Selected = source->m_Selected;
    m_AutoRebuild = source->m_AutoRebuild;
    m_Group = source->m_Group;
    m_Bounds = source->m_Bounds;
    std::memcpy(m_BoxPlanes, source->m_BoxPlanes, sizeof(m_BoxPlanes));
    std::memcpy(m_Corners, source->m_Corners, sizeof(m_Corners));
    m_FileFrame = source->m_FileFrame;
    // The array is rebuilt only when the counts differ: 3 faces onto 3 reuses the three existing
    // ZNFACE objects, while 3 onto 5 frees all 3 and makes 5 new ones.
    if (m_FaceCount != source->m_FaceCount) {
        ClearFaces();
        if (source->m_FaceCount) {
            // calloc leaves unfilled entries null, so if NewOverlayFace throws partway, ClearFaces
            // sees only real faces.
            m_Faces = static_cast<ZNFACE **>(std::calloc(source->m_FaceCount, sizeof(ZNFACE *)));
            if (!m_Faces)
                throw std::bad_alloc();
            // The count follows each face, so a throwing allocation leaves a consistent array.
            for (DWORD i = 0; i < source->m_FaceCount; ++i) {
                m_Faces[i] = NewOverlayFace();
                m_FaceCount = i + 1;
            }
        }
    }
    // Faces are matched by index; the flag is written after Copy so each face ends with its source
    // face's layer, whatever Copy did with it.
    for (DWORD i = 0; i < m_FaceCount; ++i) {
        m_Faces[i]->Copy(source->m_Faces[i]);
        m_Faces[i]->m_FaceFlag = source->m_Faces[i]->m_FaceFlag;
    }
    m_SharedFaceInfo.InitFromContainer(&source->m_SharedFaceInfo);
}

void CZNOverlay::KeepFileFrame(const D3DXMATRIX &matrix, const D3DXVECTOR3 &half)
{
    // The corners are captured now and compared later by GetFileFrame, so this is called after the
    // reader has set m_Corners from the frame.
    m_FileFrame.Matrix = matrix;
    m_FileFrame.Half = half;
    std::memcpy(m_FileFrame.Corners, m_Corners, sizeof(m_Corners));
    m_FileFrame.Known = true;
}

const ZNOVERLAYFRAME *CZNOverlay::GetFileFrame() const
{
    // Bit for bit: any move, however small, needs a frame made from the new corners.
    if (!m_FileFrame.Known || std::memcmp(m_FileFrame.Corners, m_Corners, sizeof(m_Corners)) != 0)
        return nullptr;
    return &m_FileFrame;
}

void CZNOverlay::SetAutoRebuildFlag(int flag)
{
    // Stored as 0 or 1, but only an argument of exactly 1 rebuilds: passing 2 sets the flag
    // without a rebuild.
    m_AutoRebuild = flag ? 1 : 0;
    NoteShapeChange();
    if (flag == 1)
        Rebuild();
}

DWORD CZNOverlay::SetFaceFlag(BYTE flag)
{
    // Also kept on the overlay, because CopyBrushFace reads it for faces made by later builds.
    m_FaceFlag = flag;
    for (DWORD i = 0; i < m_FaceCount; ++i)
        m_Faces[i]->m_FaceFlag = flag;
    return m_FaceCount;
}

int CZNOverlay::AppendFace(ZNFACE *face)
{
    return ZnAppendToPointerArray(m_Faces, m_FaceCount, face) ? 1 : 0;
}

void CZNOverlay::ClearFaces()
{
    ZnDeletePointerArray(m_Faces, m_FaceCount);
}

void CZNOverlay::FreeFace(ZNFACE *face)
{
    // Only ReleaseFaceData runs here; the ZNFACE object itself is not deleted.
    if (face)
        face->ReleaseFaceData();
}

CZNTexture *CZNOverlay::GetTexture() const
{
    return m_FaceCount ? m_Faces[0]->GetTexture() : nullptr;
}

void CZNOverlay::Cache()
{
    ClearCache();
    // The snapshot is a fresh default overlay filled by CopyFrom, which leaves its m_Cache null,
    // so snapshots never chain.
    CZNOverlay *snapshot = new CZNOverlay;
    snapshot->CopyFrom(this);
    m_Cache = snapshot;
}

void CZNOverlay::RestoreFromCache(DWORD mode)
{
    if (!m_Cache)
        return;
    if (mode == 1) {
        // The snapshot's link and group may be stale by now.
        CZNOverlay *next = m_Next;
        CZNGROUP *group = m_Group;
        CopyFrom(m_Cache);
        m_Next = next;
        m_Group = group;
        return;
    }
    // Modes 2 to 4 are the ones Move, Rotate and ScaleToBox pass; 0 and anything above 4 leave the
    // overlay as it is.
    if (mode < 2 || mode > 4)
        return;
    NoteShapeChange();
    // Faces may have been dropped or rebuilt since the snapshot: only a face present in both with
    // the same vertex count takes the snapshot's vertices.
    for (DWORD i = 0; i < m_FaceCount && i < m_Cache->m_FaceCount; ++i) {
        ZNFACE *face = m_Faces[i];
        const ZNFACE *saved = m_Cache->m_Faces[i];
        if (face->GetVertexCount() != saved->GetVertexCount() || !face->m_Vertices)
            continue;
        // Whole ZNVERTEX records are copied, so normals that Rotate turned come back with the
        // positions, and each step turns them again from the originals.
        std::memcpy(face->m_Vertices, saved->m_Vertices, sizeof(ZNVERTEX) * static_cast<size_t>(saved->m_VertexCount));
    }
    std::memcpy(m_BoxPlanes, m_Cache->m_BoxPlanes, sizeof(m_BoxPlanes));
    std::memcpy(m_Corners, m_Cache->m_Corners, sizeof(m_Corners));
}

void CZNOverlay::ClearCache()
{
    if (!m_Cache)
        return;
    // Nulled first so the snapshot's destructor, which calls ClearCache, finds nothing to delete.
    m_Cache->m_Cache = nullptr;
    delete m_Cache;
    m_Cache = nullptr;
}

// With fromCache, two Move calls of (5,0,0) and then (8,0,0) end 8 from the start: the first call
// takes the snapshot and the second restores it first. Without fromCache the moves add up to 13.
void CZNOverlay::BeginDragStep(DWORD mode, int fromCache)
{
    if (!fromCache)
        return;
    if (m_Cache)
        RestoreFromCache(mode);
    else
        Cache();
}

ZNBBOX CZNOverlay::GetBounds(int recalc)
{
    if (recalc) {
        // Seeded from a corner rather than StartBox, so the box is exact; face vertices are left
        // out, and GetExtents covers those.
        ZNBBOX box{m_Corners[0], m_Corners[0]};
        for (const D3DXVECTOR3 &c : m_Corners)
            Grow(box, c);
        m_Bounds = box;
    }
    return m_Bounds;
}

ZNBBOX CZNOverlay::GetFaceExtents(DWORD i) const
{
    ZNBBOX box = StartBox();
    // GetFace checks the index, so a bad index returns the untouched StartBox values.
    const ZNFACE *face = GetFace(i);
    if (face)
        for (short k = 0; k < face->GetVertexCount(); ++k)
            Grow(box, face->GetVector(k));
    return box;
}

ZNBBOX CZNOverlay::GetExtents() const
{
    ZNBBOX box = StartBox();
    for (DWORD i = 0; i < m_FaceCount; ++i)
        for (short k = 0; k < m_Faces[i]->GetVertexCount(); ++k)
            Grow(box, m_Faces[i]->GetVector(k));
    return box;
}

void CZNOverlay::Move(const D3DXVECTOR3 *delta, int fromCache)
{
    // The stamp moves even when delta is null, because a restore from the snapshot can still move
    // the points.
    NoteShapeChange();
    BeginDragStep(2, fromCache);
    if (delta) {
        const D3DXVECTOR3 d = *delta;
        ForEachPoint([&](D3DXVECTOR3 &p) { p += d; });
    }
    GetBounds(1);
}

void CZNOverlay::Rotate(float x, float y, float z, const D3DXVECTOR3 *centre, int fromCache)
{
    NoteShapeChange();
    BeginDragStep(3, fromCache);
    // Without a centre, the pivot is the midpoint of m_Bounds as stored, not recomputed here; e.g.
    // bounds (0,0,0)-(10,20,30) give (5,10,15).
    const D3DXVECTOR3 pivot = centre ? *centre : (m_Bounds.Min + m_Bounds.Max) * 0.5f;
    const D3DXVECTOR3 axes[3] = {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)};
    const float angles[3] = {x, y, z};
    // Only the matrices for non-zero angles are filled; the same angle test guards every use
    // below.
    D3DXMATRIX turns[3];
    for (int a = 0; a < 3; ++a)
        if (angles[a] != 0.0f)
            D3DXMatrixRotationAxis(&turns[a], &axes[a], angles[a] * kDegreesToRadians);
    // Turns apply in x, y, z order; rotations do not commute, so x 90 then y 90 differs from the
    // reverse order.
    ForEachPoint([&](D3DXVECTOR3 &p) {
        D3DXVECTOR3 q = p - pivot;
        for (int a = 0; a < 3; ++a)
            if (angles[a] != 0.0f)
                D3DXVec3TransformCoord(&q, &q, &turns[a]);
        p = q + pivot;
    });
    // Normals take the same matrices without the pivot, since TransformNormal drops translation;
    // corners have no normals, so this loop stands apart from ForEachPoint.
    for (DWORD i = 0; i < m_FaceCount; ++i) {
        ZNFACE *face = m_Faces[i];
        for (short k = 0; k < face->GetVertexCount(); ++k) {
            ZNVERTEX &v = face->m_Vertices[k];
            D3DXVECTOR3 n(v.nx, v.ny, v.nz);
            for (int a = 0; a < 3; ++a)
                if (angles[a] != 0.0f)
                    D3DXVec3TransformNormal(&n, &n, &turns[a]);
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
        }
    }
    GetBounds(1);
}

void CZNOverlay::ScaleToBox(const ZNBBOX *newBox, const ZNBBOX *oldBox, int fromCache)
{
    NoteShapeChange();
    BeginDragStep(4, fromCache);
    if (newBox && oldBox) {
        const ZNBBOX nb = *newBox, ob = *oldBox;
        ForEachPoint([&](D3DXVECTOR3 &p) {
            for (int a = 0; a < 3; ++a) {
                // Both shifts are positive when a side moved outward: maxShift towards +, minShift
                // towards -.
                const float maxShift = Axis(nb.Max, a) - Axis(ob.Max, a);
                const float minShift = Axis(ob.Min, a) - Axis(nb.Min, a);
                const bool maxMoved = std::abs(maxShift) > kScaleTolerance;
                const bool minMoved = std::abs(minShift) > kScaleTolerance;
                const float extent = Axis(ob.Max, a) - Axis(ob.Min, a);
                float shift = 0.0f;
                if (extent <= kScaleTolerance) {
                    // A flat axis has no proportion: it goes with the side that moved.
                    if (maxMoved)
                        shift = maxShift;
                    else if (minMoved)
                        shift = -minShift;
                } else {
                    // t is the point's place across the old extent. With old x 0..10, a max side
                    // moved to 20 takes x 5 (t 0.5) to 10. A min side moved from 0 to -4 instead
                    // gives minShift 4, so x 5 goes down by 0.5 * 4 = 2, to 3.
                    const float t = (Axis(p, a) - Axis(ob.Min, a)) / extent;
                    if (maxMoved)
                        shift += t * maxShift;
                    if (minMoved)
                        shift -= (1.0f - t) * minShift;
                }
                Axis(p, a) += shift;
            }
        });
    }
    GetBounds(1);
}

void CZNOverlay::CalculateBoxPlanes()
{
    const D3DXVECTOR3 *c = m_Corners;
    // n1 is perpendicular to the edge c7-c4 and the depth edge c7-c3, so it is an x side normal;
    // n2 uses the bottom edge c7-c6, giving a y side normal.
    const D3DXVECTOR3 n1 = ZnNormalized(ZnCross(c[4] - c[7], c[3] - c[7]));
    const D3DXVECTOR3 n2 = ZnNormalized(ZnCross(c[6] - c[7], c[3] - c[7]));
    // The normal of the +z and -z sides, from the -z side towards the +z side.
    D3DXVECTOR3 n3 = ZnNormalized(ZnCross(n1, n2));
    if (ZnDot(n3, c[0] - c[4]) < 0.0f)
        n3 = -n3;
    // Each plane is paired with a corner lying on that side, e.g. c1 (top right) for +x and c4 for
    // -z.
    m_BoxPlanes[0] = {-n1, c[0]};
    m_BoxPlanes[1] = {n1, c[1]};
    m_BoxPlanes[2] = {n2, c[2]};
    m_BoxPlanes[3] = {-n2, c[0]};
    m_BoxPlanes[4] = {n3, c[0]};
    m_BoxPlanes[5] = {-n3, c[4]};
}

void CZNOverlay::FreeFromParent()
{
    // The group is passed before m_Group is cleared, so the overlay can be detached from it.
    CZNGROUP::FreeFromParent(m_Group, this);
    m_Group = nullptr;
}
