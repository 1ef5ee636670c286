// Moving the selection: whole objects, faces (or their extrusion into new brushes) and
// vertices, each step starting again from the snapshots of the drag's first step; and the two
// marker points that follow it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/editor_app.h"
#include "editor/band_entry_objects.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "editor/undo_level.h"
#include "editor/undo_record.h"
#include "render/camera.h"
#include "render/view/2d_view.h"
#include "scene/brush.h"
#include "scene/bsp_tree.h"
#include "scene/entity.h"
#include "scene/face.h"
#include "scene/geometry.h"
#include "scene/object_type.h"
#include "scene/overlay.h"

namespace
{

// Builds an entry that names a whole object, its category mapped from the object's own type; move
// records use it to list touched brushes and overlays, and the extrusion records use it to list
// made or removed brushes.
ZNSELECTIONENTRY ObjectEntry(void *object)
{
    ZNSELECTIONENTRY e;
    e.Type = MapObjectTypeToCategory(GetObjectType(object));
    e.Object = reinterpret_cast<uintptr_t>(object);
    return e;
}

// Snaps a point to the grid using the editor's grid size and snap option, applied only on the axes
// the view shows.
D3DXVECTOR3 SnapOnViewAxes(const D3DXVECTOR3 &p, const CZN2DView *view)
{
    CZNEDITORApp *app = GetEditorApp();
    return SnapVectorToGridAxes(p.x, p.y, p.z, app->GetGridSize(), app->Options().m_SnapToGrid, view->GetViewType());
}

} // namespace

// Divides the pixel delta by the zoom, then lays it on the view's two world axes, with vertical
// mouse motion going to a negated axis. For example, dx 10, dy 4 at zoom 2 gives (5, 0, -2) in the
// top view, (0, -2, 5) in the right view and (5, -2, 0) in any other view.
D3DXVECTOR3 CZNSelectionBand::MouseDeltaToWorld(WORD viewType, int dx, int dy, float zoom)
{
    const float u = static_cast<float>(dx) / zoom, v = static_cast<float>(dy) / zoom;
    switch (viewType) {
    case ZN2DVIEW_TOP:
        return D3DXVECTOR3(u, 0, -v);
    case ZN2DVIEW_RIGHT:
        return D3DXVECTOR3(0, -v, u);
    default:
        return D3DXVECTOR3(u, -v, 0);
    }
}

// With a view, the offset counts from the drag's start and is snapped so that the move reference
// lands on the grid; the objects then move from their cached state (fromCache 1). For example,
// reference x 3, offset x 4.6 and grid 2 give snapped x 8, so applied x is 5. Without a view, the
// raw offset is applied as given.
void CZNSelectionBand::Move(CZN2DView *view, const D3DXVECTOR3 *offsetIn)
{
    if (!offsetIn)
        return;
    const D3DXVECTOR3 offset = *offsetIn;
    D3DXVECTOR3 applied = offset;
    int fromCache = 0;
    if (view) {
        applied = SnapOnViewAxes(m_MoveReference + offset, view) - m_MoveReference;
        fromCache = 1;
    }
    // A record is written only on the drag's first step, and without a view only when viewless
    // recording is switched on.
    const bool records = m_FirstStep && (view || m_RecordViewlessMove);
    switch (m_BandMode) {
    case ZNBAND_OBJECTS:
        MoveObjects(applied, fromCache, records);
        break;
    case ZNBAND_FACES:
        MoveFaces(applied, records);
        break;
    case ZNBAND_VERTICES:
        MoveVertices(applied, records);
        break;
    default:
        break;
    }
    // The pivot and placement origin get the unsnapped offset because each snaps its own start
    // point; they are passed redraw 0, so the caller must redraw the views.
    Update();
    MovePivot(view, &offset, 0);
    MovePlacementOrigin(view, &offset, 0);
}

void CZNSelectionBand::MoveObjects(const D3DXVECTOR3 &offset, int fromCache, bool records)
{
    // On the first recorded step, only the overlays get a record here, under "Move Objects" in the
    // drag level.
    if (m_FirstStep) {
        // The overlays' own record; the release's move record joins its level.
        if (records) {
            std::vector<ZNSELECTIONENTRY> overlays;
            for (const ZNSELECTIONENTRY &e : m_Entries)
                if (e.Type == ZNSELECT_OVERLAY)
                    overlays.push_back(e);
            DragLevel().Record(ZNUNDO_BANDMOVE, overlays, 0, "Move Objects");
        }
    }
    D3DXVECTOR3 d = offset;
    auto moveBrush = [&](ZNBRUSH *brush) {
        brush->MoveBrush(&d, fromCache);
        brush->CalculateWorldTextureCoords();
        brush->CalculateFaceCenterPoints();
        // The bounding box is recomputed only for moves that are not made from the cache.
        if (!fromCache)
            brush->UpdateBoundingBox();
    };
    auto moveOverlay = [&](CZNOverlay *overlay) {
        overlay->Move(&d, fromCache);
        overlay->CalculateWorldTextureCoords();
        overlay->CalculateFaceCenterPoints();
    };
    auto moveEntity = [&](CZNEntity *entity) { entity->Move(&d, fromCache); };
    auto moveCamera = [&](CZNCAMERA *camera) { camera->Move(&d, 1, fromCache); };
    ForEachBandObject(m_Entries, ZnOverloaded{moveBrush, moveOverlay, moveEntity, moveCamera});
}

// Each step first puts the touched brushes and overlays back to their drag-start snapshot, so
// faces move by the whole offset rather than the step's share. Extrude mode instead makes new
// brushes once the offset leaves the face plane.
void CZNSelectionBand::MoveFaces(const D3DXVECTOR3 &offset, bool records)
{
    const bool extrudeMode = m_HandleMode == ZNHANDLE_EXTRUDE;
    if (records && !extrudeMode) {
        std::vector<ZNSELECTIONENTRY> touched;
        for (void *object : m_Touched)
            touched.push_back(ObjectEntry(object));
        DragLevel().Record(ZNUNDO_MOVEFACES, touched, 0, "Move Faces");
    }
    // The first step takes a full snapshot, and every later step restores from it; a brush added
    // to the touched list mid-drag gets its snapshot on the next step.
    for (void *object : m_Touched) {
        if (GetObjectType(object) == ZNOBJECT_BRUSH) {
            ZNBRUSH *brush = static_cast<ZNBRUSH *>(object);
            if (brush->IsCached())
                brush->RestoreFromCache(ZNCACHE_MOVE);
            else
                brush->Cache(ZNCACHE_FULL);
        } else if (GetObjectType(object) == ZNOBJECT_OVERLAY) {
            CZNOverlay *overlay = static_cast<CZNOverlay *>(object);
            if (overlay->IsCached())
                overlay->RestoreFromCache(2);
            else
                overlay->Cache();
        }
    }
    // The extrusion is made at the drag's first step that takes a face out of its plane once
    // snapped (a drag's first mouse steps snap to nothing, and an offset along the face would make
    // a brush without volume); until then the step changes nothing. Later steps move the new faces
    // on from the offset they were made with; a face that could not be extruded stays where it is.
    const auto leavesPlane = [&offset](const ZNSELECTIONENTRY &e) {
        const ZNBRUSH *brush = reinterpret_cast<const ZNBRUSH *>(e.Object);
        const ZNFACE *face = brush->GetFace(static_cast<DWORD>(e.Face));
        return face && std::fabs(D3DXVec3Dot(&offset, &face->m_Normal)) > static_cast<float>(kZnOnPlane);
    };
    // The extrusion is attempted only while no brush has been made yet in this drag.
    bool extrudeNow = false;
    if (extrudeMode && m_ExtrudedBrushes.empty())
        for (const ZNSELECTIONENTRY &e : m_Entries) {
            void *object = reinterpret_cast<void *>(e.Object);
            if (object && e.Type == ZNSELECT_FACE && GetObjectType(object) == ZNOBJECT_BRUSH && leavesPlane(e))
                extrudeNow = true;
        }
    // Later steps move the new faces by the offset beyond this one. For example, made at z 8, a
    // step at z 12 moves the new face by 4 from its snapshot.
    if (extrudeNow)
        m_ExtrudeOffset = offset;
    D3DXVECTOR3 d = extrudeMode ? offset - m_ExtrudeOffset : offset;
    // Extrusion changes entries and the touched list: walk by index over a stable count.
    const size_t count = m_Entries.size();
    for (size_t i = 0; i < count; ++i) {
        // The reference points into m_Entries, and ExtrudeEntry rewrites that entry in place to
        // point at the new brush.
        ZNSELECTIONENTRY &e = m_Entries[i];
        void *object = reinterpret_cast<void *>(e.Object);
        if (!object || e.Type != ZNSELECT_FACE || GetObjectType(object) != ZNOBJECT_BRUSH)
            continue;
        ZNBRUSH *brush = static_cast<ZNBRUSH *>(object);
        // On the extruding step, faces that stay in their plane are neither extruded nor moved.
        if (extrudeNow) {
            if (leavesPlane(e))
                ExtrudeEntry(e, offset);
        }
        else if (!extrudeMode || std::any_of(m_ExtrudedBrushes.begin(), m_ExtrudedBrushes.end(),
                                             [brush](const Extrusion &x) { return x.made == brush; }))
            brush->MoveFace(&d, static_cast<DWORD>(e.Face), 0);
    }
    // Overlays of the band go with the faces; in an extrusion from the step that made it, with a
    // record of their own in the drag's level.
    const bool overlaysMove = !extrudeMode || !m_ExtrudedBrushes.empty();
    // The overlays' record is written only on the step that makes the extrusion, because before it
    // they did not move.
    if (extrudeNow && overlaysMove) {
        std::vector<ZNSELECTIONENTRY> overlays;
        for (void *object : m_Touched)
            if (GetObjectType(object) == ZNOBJECT_OVERLAY)
                overlays.push_back(ObjectEntry(object));
        if (!overlays.empty())
            DragLevel().Record(ZNUNDO_MOVEFACES, overlays, 0, "Extrude Faces");
    }
    // Overlays were restored at the top of this step, so they take the whole offset, not the part
    // beyond the extrusion offset.
    D3DXVECTOR3 whole = offset;
    for (const ZNSELECTIONENTRY &e : m_Entries) {
        void *object = reinterpret_cast<void *>(e.Object);
        if (overlaysMove && object && e.Type == ZNSELECT_OVERLAY && GetObjectType(object) == ZNOBJECT_OVERLAY)
            static_cast<CZNOverlay *>(object)->Move(&whole, 0);
    }
    // Texture coordinates and centre points are recomputed for everything touched after its faces
    // moved; overlays also get their face planes recomputed.
    for (void *object : m_Touched) {
        if (GetObjectType(object) == ZNOBJECT_BRUSH) {
            ZNBRUSH *brush = static_cast<ZNBRUSH *>(object);
            brush->CalculateWorldTextureCoords();
            brush->CalculateFaceCenterPoints();
        } else if (GetObjectType(object) == ZNOBJECT_OVERLAY) {
            CZNOverlay *overlay = static_cast<CZNOverlay *>(object);
            overlay->CalculateFacePlanes();
            overlay->CalculateWorldTextureCoords();
            overlay->CalculateFaceCenterPoints();
        }
    }
}

// If the extrusion fails, the entry stays on the old face. On success, the entry moves to the new
// brush's face and the old face is deselected. The new brush is selected, added to the touched
// list and has its cache cleared, so the next step snapshots it afresh. m_ExtrudedBrush keeps the
// first brush made in the drag.
void CZNSelectionBand::ExtrudeEntry(ZNSELECTIONENTRY &entry, const D3DXVECTOR3 &offset)
{
    ZNBRUSH *oldBrush = reinterpret_cast<ZNBRUSH *>(entry.Object);
    const DWORD oldFace = static_cast<DWORD>(entry.Face);
    D3DXVECTOR3 d = offset;
    DWORD newFace = 0;
    ZNBRUSH *created = oldBrush->ExtrudeFace(&d, oldFace, &newFace);
    if (!created)
        return;
    if (!m_ExtrudedBrush)
        m_ExtrudedBrush = created;
    m_ExtrudedBrushes.push_back({created, oldBrush, oldFace});
    if (ZNFACE *face = oldBrush->GetFace(oldFace))
        face->SelectFace(0);
    entry.Object = reinterpret_cast<uintptr_t>(created);
    entry.Face = newFace;
    bool named = false;
    // This check runs after the entry was retargeted, so it finds only other entries on the old
    // brush; without them the old brush leaves the selection and the touched list.
    for (const ZNSELECTIONENTRY &other : m_Entries)
        named = named || other.Object == reinterpret_cast<uintptr_t>(oldBrush);
    if (!named) {
        oldBrush->SelectBrush(0);
        oldBrush->ClearCache();
        RemoveTouchedBrush(oldBrush);
    }
    created->SelectBrush(1);
    if (ZNFACE *face = created->GetFace(newFace))
        face->SelectFace(1);
    AddTouchedBrush(created);
    created->ClearCache();
    std::vector<ZNSELECTIONENTRY> added{ObjectEntry(created)};
    DragLevel().Record(ZNUNDO_ADD, added, 0, "Extrude Faces");
}

// Splits the drag's extrusions into those whose far cap ended in the source face's plane, which
// have no volume, and the rest. The rest are turned outwards. For each flat one, the made brush is
// deleted and its entries go back to the source face, which is selected again.
void CZNSelectionBand::SettleExtrusions()
{
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    if (m_HandleMode != ZNHANDLE_EXTRUDE || m_ExtrudedBrushes.empty() || !document)
        return;
    // The far cap keeps vertex 0 of the face it came from, moved by the drag's offset.
    const auto flat = [](const Extrusion &x) {
        // For example, the far cap's vertex 0 minus the source's vertex 0, dotted with the face
        // normal, coming to 0.0 means the brush is flat.
        const ZNFACE *farCap = x.made->GetFace(0), *face = x.source->GetFace(x.face);
        if (!farCap || !face || farCap->GetVertexCount() == 0 || face->GetVertexCount() == 0)
            return false;
        const D3DXVECTOR3 moved = farCap->GetVector(0) - face->GetVector(0);
        return std::fabs(D3DXVec3Dot(&moved, &face->m_Normal)) <= static_cast<float>(kZnOnPlane);
    };
    std::vector<Extrusion> gone, kept;
    for (const Extrusion &x : m_ExtrudedBrushes)
        (flat(x) ? gone : kept).push_back(x);
    for (const Extrusion &x : kept)
        ZnTurnOutwards(*x.made);
    if (gone.empty())
        return;
    // The remove record is written only when some extrusion survives; otherwise the drag's whole
    // level is dropped below.
    if (!kept.empty()) {
        std::vector<ZNSELECTIONENTRY> removed;
        for (const Extrusion &x : gone)
            removed.push_back(ObjectEntry(x.made));
        DragLevel().Record(ZNUNDO_REMOVE, removed, 0, "Extrude Faces");
    }
    for (const Extrusion &x : gone) {
        for (ZNSELECTIONENTRY &e : m_Entries)
            if (e.Type == ZNSELECT_FACE && e.Object == reinterpret_cast<uintptr_t>(x.made)) {
                e.Object = reinterpret_cast<uintptr_t>(x.source);
                e.Face = x.face;
            }
        x.source->SelectBrush(1);
        if (ZNFACE *face = x.source->GetFace(x.face))
            face->SelectFace(1);
        AddTouchedBrush(x.source);
        document->DeleteBrush(x.made);
    }
    m_ExtrudedBrushes = kept;
    if (!kept.empty())
        return;
    // With no extrusion left, overlays return to their drag-start snapshot, so the drag leaves
    // nothing to undo.
    for (void *object : m_Touched)
        if (GetObjectType(object) == ZNOBJECT_OVERLAY) {
            CZNOverlay *overlay = static_cast<CZNOverlay *>(object);
            if (!overlay->IsCached())
                continue;
            overlay->RestoreFromCache(2);
            overlay->CalculateFacePlanes();
            overlay->CalculateWorldTextureCoords();
            overlay->CalculateFaceCenterPoints();
        }
    DropDragLevel(document);
}

// On each step the touched brushes are restored from their snapshots, then every vertex entry
// moves by the whole offset. Face normals are recomputed because a moved vertex can tilt its
// face's plane.
void CZNSelectionBand::MoveVertices(const D3DXVECTOR3 &offset, bool records)
{
    if (records) {
        std::vector<ZNSELECTIONENTRY> touched;
        for (void *object : m_Touched)
            touched.push_back(ObjectEntry(object));
        DragLevel().Record(ZNUNDO_MOVEVERTICES, touched, 0, "Move Vertices");
    }
    // In this mode every touched object is treated as a brush.
    for (void *object : m_Touched) {
        ZNBRUSH *brush = static_cast<ZNBRUSH *>(object);
        if (brush->IsCached())
            brush->RestoreFromCache(ZNCACHE_MOVE);
        else
            brush->Cache(ZNCACHE_FULL);
    }
    D3DXVECTOR3 d = offset;
    for (const ZNSELECTIONENTRY &e : m_Entries)
        if (ZNBRUSH *brush = reinterpret_cast<ZNBRUSH *>(e.Object); brush && e.Type == ZNSELECT_VERTEX)
            brush->MoveVertex(&d, static_cast<DWORD>(e.Face), static_cast<DWORD>(e.Vertex & 0xFFFF), 0);
    for (void *object : m_Touched) {
        ZNBRUSH *brush = static_cast<ZNBRUSH *>(object);
        brush->CalculateFaceNormals();
        brush->CalculateWorldTextureCoords();
        brush->CalculateFaceCenterPoints();
    }
}

void CZNSelectionBand::MovePivot(CZN2DView *view, const D3DXVECTOR3 *offset, int redraw)
{
    if (!offset)
        return;
    // Without a view the pivot moves by each offset in turn; with one it is set from its
    // drag-start point.
    if (!view) {
        m_Pivot += *offset;
    } else {
        // The snapped point is clamped to the band's box, and each axis within 5 pixels of the
        // centre snaps to it. For example, at zoom 2 the pull is 2.5 units: with centre x 10 and
        // half extent 4, x 15 becomes 14, and x 12 becomes 10.
        D3DXVECTOR3 p = SnapOnViewAxes(m_PivotStart + *offset, view);
        // Kept in the box, and drawn to its centre within 5 pixels.
        const float magnet = 5.0f / view->GetZoom();
        float *c = &p.x;
        const float *centre = &m_Centre.x, *half = &m_HalfExtents.x;
        for (int a = 0; a < 3; ++a) {
            c[a] = std::fmax(centre[a] - half[a], std::fmin(centre[a] + half[a], c[a]));
            if (std::fabs(c[a] - centre[a]) < magnet)
                c[a] = centre[a];
        }
        m_Pivot = p;
    }
    if (redraw) {
        Update();
        RedrawViews();
    }
}

// Works like the pivot, with no clamping to the box and no pull towards its centre.
void CZNSelectionBand::MovePlacementOrigin(CZN2DView *view, const D3DXVECTOR3 *offset, int redraw)
{
    if (!offset)
        return;
    if (!view)
        m_PlacementOrigin += *offset;
    else
        m_PlacementOrigin = SnapOnViewAxes(m_PlacementOriginStart + *offset, view);
    if (redraw) {
        Update();
        RedrawViews();
    }
}
