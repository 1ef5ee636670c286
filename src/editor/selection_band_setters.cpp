// The selection band's queries and setters for the options pages: what the pages show of the
// selection, and one value written onto every selected object, face or vertex.
#include <cmath>

#include "app/editor_app.h"
#include "editor/band_entry_objects.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "editor/undo_level.h"
#include "editor/undo_record.h"
#include "render/view/view.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/entity.h"
#include "scene/face.h"
#include "scene/group.h"
#include "scene/object_type.h"
#include "scene/overlay.h"

namespace
{

// True when the face's style has the ZNFACESTYLE_LOCKUV bit set. The vertex texture-coordinate and
// mapping-origin setters below skip such faces; the other face setters do not check it.
bool IsLocked(const ZNFACE *face)
{
    return (face->m_Style & ZNFACESTYLE_LOCKUV) != 0;
}

// The 3D view of the document redraws.
void Redraw3D()
{
    // Does nothing when the app has no document. Otherwise every view of type ZNVIEWTYPE_3D is
    // redrawn, and views of other types are left alone.
    if (CZNEDITORDoc *doc = GetEditorApp()->GetDocument())
        for (CZNView *view : doc->GetViews())
            if (view->GetViewType() == ZNVIEWTYPE_3D)
                view->RedrawForDocument(0);
}

void RedrawAll()
{
    // Redraws every view of the document of any type, and does nothing when no document is open.
    if (CZNEDITORDoc *doc = GetEditorApp()->GetDocument())
        doc->RedrawAllViews(nullptr, 0);
}

// Brush faces and vertices of the entries of a brush-only setter (texture coordinates, mapping
// origin): every face of each selected brush, the entry's face, or the entry's one vertex (-1:
// every vertex of the face). False for bands these setters leave alone.
template <typename F> bool ForEachBrushVertexSet(const std::vector<ZNSELECTIONENTRY> &entries, DWORD mode, F f)
{
    // For a band mode outside this numeric range, f is never called and the false return keeps
    // callers from redrawing.
    if (mode < ZNBAND_OBJECTS || mode > ZNBAND_VERTICES)
        return false;
    for (const ZNSELECTIONENTRY &e : entries) {
        // Entries whose object is not a brush, such as entities or overlays, are passed over in
        // every mode.
        ZNBRUSH *brush = BandBrushOf(e.Object);
        if (!brush)
            continue;
        // In objects mode each face of the brush is visited with vertex -1, so the callback treats
        // every vertex of every face.
        if (mode == ZNBAND_OBJECTS) {
            for (DWORD i = 0; i < brush->GetFaceCount(); ++i)
                f(brush, i, -1);
        } else if (e.Type != ZNSELECT_BRUSH && brush->GetFace(static_cast<DWORD>(e.Face))) {
            // Only the low 16 bits of Vertex are used as the index; for example, 0x00010004 masks
            // to vertex 4. In face mode the value is -1.
            f(brush, static_cast<DWORD>(e.Face), mode == ZNBAND_VERTICES ? static_cast<int>(e.Vertex & 0xFFFF) : -1);
        }
    }
    // True only means the mode was in range. No entry need have matched; an empty band still
    // returns true.
    return true;
}

// The texture coordinates of the vertices the band names; true when a vertex was reached.
bool SetTexCoord(const std::vector<ZNSELECTIONENTRY> &entries, DWORD mode, int which, float value)
{
    bool reached = false;
    // Tells the caller whether to redraw; reached alone tells whether any vertex took the value.
    const bool any =
        ForEachBrushVertexSet(entries, mode, [which, value, &reached](ZNBRUSH *brush, DWORD f, int vertex) {
            ZNFACE *face = brush->GetFace(f);
            // A missing or UV-locked face keeps its coordinates, and this face does not set
            // reached.
            if (!face || IsLocked(face))
                return;
            for (short v = 0; v < face->GetVertexCount(); ++v) {
                // With vertex -1 each vertex of the face passes; otherwise only the one matching
                // index does.
                if (vertex >= 0 && v != vertex)
                    continue;
                ZNVERTEX &record = face->GetVertices()[v];
                (which == 0 ? record.tu : record.tv) = value;
                reached = true;
            }
        });
    // The 3D views redraw whenever the mode was handled, even when every face was locked.
    if (any)
        Redraw3D();
    return reached;
}

} // namespace

// Returns how many visited indices named an existing face, or -1 for a band mode without faces.
// The callbacks are called for each index whether or not GetFace found a face, and they run in
// entry order.
template <typename BrushFace, typename OverlayFace>
int CZNSelectionBand::ForEachSelectedFace(BrushFace brushFace, OverlayFace overlayFace) const
{
    int reached = 0;
    auto onBrush = [&](ZNBRUSH *brush, DWORD i) {
        // A bool converted to int, so each existing face adds exactly one.
        reached += brush->GetFace(i) != nullptr;
        brushFace(brush, i);
    };
    auto onOverlay = [&](CZNOverlay *overlay, DWORD i) {
        reached += overlay->GetFace(i) != nullptr;
        overlayFace(overlay, i);
    };
    switch (m_BandMode) {
    case ZNBAND_OBJECTS:
        for (const ZNSELECTIONENTRY &e : m_Entries) {
            // An object is tried as a brush first and as an overlay only if that fails. Entities
            // and other objects add nothing.
            if (ZNBRUSH *brush = BandBrushOf(e.Object)) {
                for (DWORD i = 0; i < brush->GetFaceCount(); ++i)
                    onBrush(brush, i);
            } else if (CZNOverlay *overlay = BandOverlayOf(e.Object)) {
                for (DWORD i = 0; i < overlay->GetFaceCount(); ++i)
                    onOverlay(overlay, i);
            }
        }
        return reached;
    case ZNBAND_FACES:
    case ZNBAND_VERTICES:
        // Vertex mode acts on the whole face of each selected vertex, and only brush faces are
        // reached here.
        for (const ZNSELECTIONENTRY &e : m_Entries)
            if (ZNBRUSH *brush = BandBrushOf(e.Object); brush && e.Type != ZNSELECT_BRUSH)
                onBrush(brush, static_cast<DWORD>(e.Face));
        return reached;
    case ZNBAND_OVERLAYFACES:
        for (const ZNSELECTIONENTRY &e : m_Entries)
            if (CZNOverlay *overlay = BandOverlayOf(e.Object))
                onOverlay(overlay, static_cast<DWORD>(e.Face));
        return reached;
    default:
        // FaceSetterDone treats -1 as "nothing to draw" and skips the redraw.
        return -1;
    }
}

// Worked cases: -1 returns false with no redraw; 0 redraws and returns false; 3 redraws, marks the
// document modified and returns true.
bool CZNSelectionBand::FaceSetterDone(int reached) const
{
    if (reached >= 0)
        Redraw3D();
    return SceneChanged(reached > 0);
}

bool CZNSelectionBand::SceneChanged(bool changed) const
{
    // Every change a setter makes to a scene object is saved with the scene: closing asks.
    if (changed)
        if (CZNEDITORDoc *doc = GetEditorApp()->GetDocument())
            doc->SetModifiedFlag(TRUE);
    // Returns its argument unchanged, even when there is no document to mark.
    return changed;
}

CZNOverlay *CZNSelectionBand::GetActiveOverlay() const
{
    CZNOverlay *found = nullptr;
    // Objects mode picks the first selected overlay. Face and overlay-face modes look through
    // m_Touched instead, converting each pointer the same way entry objects are converted.
    if (m_BandMode == ZNBAND_OBJECTS) {
        for (const ZNSELECTIONENTRY &e : m_Entries)
            if ((found = BandOverlayOf(e.Object)) != nullptr)
                break;
    } else if (m_BandMode == ZNBAND_FACES || m_BandMode == ZNBAND_OVERLAYFACES) {
        for (void *object : m_Touched)
            if ((found = BandOverlayOf(reinterpret_cast<uintptr_t>(object))) != nullptr)
                break;
    }
    // Vertex mode, and any selection without an overlay, fall back to the app's default overlay.
    return found ? found : GetEditorApp()->GetDefaultOverlay();
}

void *CZNSelectionBand::GetFirstGroup() const
{
    // Only objects mode has groups to report; face and vertex bands yield null.
    if (m_BandMode != ZNBAND_OBJECTS)
        return nullptr;
    for (const ZNSELECTIONENTRY &e : m_Entries) {
        CZNGROUP *group = nullptr;
        void *object = reinterpret_cast<void *>(e.Object);
        // Only brushes, entities and overlays count; any other entry, such as a camera, is skipped
        // so the next one can decide.
        if (ZNBRUSH *brush = BandBrushOf(e.Object))
            group = brush->GetParent();
        else if (CZNEntity *entity = BandEntityOf(e.Object))
            group = entity->GetGroup();
        else if (CZNOverlay *overlay = BandOverlayOf(e.Object))
            group = overlay->GetGroup();
        else
            continue;
        // The result is either a root group or, for an ungrouped object, the object itself, so
        // callers get an untyped pointer of either kind.
        return group ? group->GetRootGroup() : object;
    }
    return nullptr;
}

ZNBRUSH *CZNSelectionBand::GetFirstBrush() const
{
    // Only in objects mode, and only for the first brush in entry order; later brushes are
    // ignored.
    if (m_BandMode == ZNBAND_OBJECTS)
        for (const ZNSELECTIONENTRY &e : m_Entries)
            if (ZNBRUSH *brush = BandBrushOf(e.Object))
                return brush;
    return nullptr;
}

CZNEntity *CZNSelectionBand::GetFirstEntity() const
{
    if (m_BandMode == ZNBAND_OBJECTS)
        for (const ZNSELECTIONENTRY &e : m_Entries)
            if (CZNEntity *entity = BandEntityOf(e.Object))
                return entity;
    return nullptr;
}

CZNOverlay *CZNSelectionBand::GetFirstOverlay() const
{
    if (m_BandMode == ZNBAND_OBJECTS)
        for (const ZNSELECTIONENTRY &e : m_Entries)
            if (CZNOverlay *overlay = BandOverlayOf(e.Object))
                return overlay;
    return nullptr;
}

// Both out-parameters are reset to -1 before anything else, so callers see -1 wherever no index is
// reported.
ZNFACE *CZNSelectionBand::GetFirstFaceInfo(int *faceIndex, int *vertexIndex) const
{
    if (faceIndex)
        *faceIndex = -1;
    if (vertexIndex)
        *vertexIndex = -1;
    // Indices are reported only for a band of exactly one entry. With two selected faces the first
    // face is returned and both indices stay -1.
    const bool single = m_Entries.size() == 1;
    switch (m_BandMode) {
    case ZNBAND_OBJECTS:
        for (const ZNSELECTIONENTRY &e : m_Entries) {
            // Entities and cameras have no faces and are passed over.
            if (e.Type == ZNSELECT_ENTITY || e.Type == ZNSELECT_CAMERA)
                continue;
            if (CZNOverlay *overlay = BandOverlayOf(e.Object)) {
                // An overlay without face 0 lets the search go on to the next entry.
                if (ZNFACE *face = overlay->GetFace(0))
                    return face;
                continue;
            }
            ZNBRUSH *brush = BandBrushOf(e.Object);
            // The first remaining entry ends the search: its face 0 if it is a brush, otherwise
            // null, without looking further.
            return brush ? brush->GetFace(0) : nullptr;
        }
        return nullptr;
    case ZNBAND_FACES:
    case ZNBAND_VERTICES:
    case ZNBAND_OVERLAYFACES:
        for (const ZNSELECTIONENTRY &e : m_Entries) {
            ZNFACE *face = nullptr;
            if (m_BandMode == ZNBAND_OVERLAYFACES) {
                if (CZNOverlay *overlay = BandOverlayOf(e.Object))
                    face = overlay->GetFace(static_cast<DWORD>(e.Face));
            } else if (ZNBRUSH *brush = BandBrushOf(e.Object); brush && e.Type != ZNSELECT_BRUSH) {
                // A brush entry that names the brush whole is not a face and yields no face here.
                face = brush->GetFace(static_cast<DWORD>(e.Face));
            }
            // In vertex mode the first entry decides alone.
            if (!face && m_BandMode != ZNBAND_VERTICES)
                continue;
            if (face && single) {
                if (faceIndex)
                    *faceIndex = static_cast<int>(e.Face);
                // A vertex index is reported only in vertex mode, taken from the low 16 bits as
                // the setters do.
                if (vertexIndex && m_BandMode == ZNBAND_VERTICES)
                    *vertexIndex = static_cast<int>(e.Vertex & 0xFFFF);
            }
            return face;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

void CZNSelectionBand::GetSelectedEntities(CZNCONTAINER *container) const
{
    // A null container, or a band not in objects mode, leaves the container untouched. Otherwise
    // entities are appended to what it already holds.
    if (!container || m_BandMode != ZNBAND_OBJECTS)
        return;
    for (const ZNSELECTIONENTRY &e : m_Entries)
        if (CZNEntity *entity = BandEntityOf(e.Object))
            container->AddElement(entity);
}

bool CZNSelectionBand::SetTextureUPos(float value)
{
    // NaN or an infinite value is rejected before any face changes, and the document stays
    // unmarked. The three setters that follow check their value the same way.
    if (!std::isfinite(value))
        return false;
    return FaceSetterDone(ForEachSelectedFace([value](ZNBRUSH *b, DWORD i) { b->SetFaceTextureUPos(i, value); },
                                              [value](CZNOverlay *o, DWORD i) { o->SetFaceTextureUPos(i, value); }));
}

bool CZNSelectionBand::SetTextureVPos(float value)
{
    if (!std::isfinite(value))
        return false;
    return FaceSetterDone(ForEachSelectedFace([value](ZNBRUSH *b, DWORD i) { b->SetFaceTextureVPos(i, value); },
                                              [value](CZNOverlay *o, DWORD i) { o->SetFaceTextureVPos(i, value); }));
}

bool CZNSelectionBand::SetTextureUWrap(float value)
{
    if (!std::isfinite(value))
        return false;
    return FaceSetterDone(ForEachSelectedFace([value](ZNBRUSH *b, DWORD i) { b->SetFaceTextureUWrap(i, value); },
                                              [value](CZNOverlay *o, DWORD i) { o->SetFaceTextureUWrap(i, value); }));
}

bool CZNSelectionBand::SetTextureVWrap(float value)
{
    if (!std::isfinite(value))
        return false;
    return FaceSetterDone(ForEachSelectedFace([value](ZNBRUSH *b, DWORD i) { b->SetFaceTextureVWrap(i, value); },
                                              [value](CZNOverlay *o, DWORD i) { o->SetFaceTextureVWrap(i, value); }));
}

bool CZNSelectionBand::SetTextureRotate(const D3DXVECTOR4 &r)
{
    // All four components must be finite. Brushes take the vector whole, while overlays take its
    // four floats separately.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w))
        return false;
    return FaceSetterDone(
        ForEachSelectedFace([&r](ZNBRUSH *b, DWORD i) { b->SetFaceTextureRotate(i, r); },
                            [&r](CZNOverlay *o, DWORD i) { o->SetFaceTextureRotate(i, r.x, r.y, r.z, r.w); }));
}

bool CZNSelectionBand::SetFaceStyle(DWORD style)
{
    // The style is passed through unchecked, and the face's whole style word is handed over.
    return FaceSetterDone(ForEachSelectedFace([style](ZNBRUSH *b, DWORD i) { b->SetFaceStyle(i, style); },
                                              [style](CZNOverlay *o, DWORD i) { o->SetFaceStyle(i, style); }));
}

bool CZNSelectionBand::SetMappingMode(BYTE mode)
{
    // The mode byte is passed through unchecked to each face.
    return FaceSetterDone(ForEachSelectedFace([mode](ZNBRUSH *b, DWORD i) { b->SetFaceMappingMode(i, mode); },
                                              [mode](CZNOverlay *o, DWORD i) { o->SetFaceMappingMode(i, mode); }));
}

bool CZNSelectionBand::SetAlphaBlend(int8_t source, int8_t destination)
{
    // Face centres decide the drawing order of blended faces; overlay faces keep theirs.
    const bool overlayCentres = m_BandMode == ZNBAND_OBJECTS;
    return FaceSetterDone(ForEachSelectedFace(
        [=](ZNBRUSH *b, DWORD i) {
            b->SetFaceAlphaBlend(i, source, destination);
            // Centres are recomputed for the whole brush after each face, so a brush with six
            // selected faces recomputes six times.
            b->CalculateFaceCenterPoints();
        },
        [=](CZNOverlay *o, DWORD i) {
            o->SetFaceAlphaBlend(i, source, destination);
            // In face modes the overlay faces keep their earlier centres.
            if (overlayCentres)
                o->CalculateFaceCenterPoints();
        }));
}

bool CZNSelectionBand::SetTexture(CZNTexture *texture)
{
    // In face modes the texture is set face by face. In objects mode each brush or overlay
    // receives it whole instead.
    if (m_BandMode != ZNBAND_OBJECTS)
        return FaceSetterDone(
            ForEachSelectedFace([texture](ZNBRUSH *b, DWORD i) { b->SetTexture(i, texture, 1); },
                                [texture](CZNOverlay *o, DWORD i) { o->SetFaceTexture(i, texture, 1); }));
    // Counts objects, not faces: two six-sided brushes give 2. Entities are not counted and make
    // nothing change.
    int reached = 0;
    for (const ZNSELECTIONENTRY &e : m_Entries) {
        if (ZNBRUSH *brush = BandBrushOf(e.Object)) {
            brush->SetTexture(texture, 1);
            ++reached;
        } else if (CZNOverlay *overlay = BandOverlayOf(e.Object)) {
            overlay->SetTexture(texture, 1);
            ++reached;
        }
    }
    return FaceSetterDone(reached);
}

bool CZNSelectionBand::SetMaterial(LONG material)
{
    if (m_BandMode != ZNBAND_OBJECTS) {
        // Skips face indices the object does not have, so only existing faces take the material.
        auto set = [material](ZNFACE *face) {
            if (face)
                face->SetMaterial(material);
        };
        return FaceSetterDone(ForEachSelectedFace([&set](ZNBRUSH *b, DWORD i) { set(b->GetFace(i)); },
                                                  [&set](CZNOverlay *o, DWORD i) { set(o->GetFace(i)); }));
    }
    // In objects mode each brush or overlay sets its material as a whole; entities are skipped.
    int reached = 0;
    for (const ZNSELECTIONENTRY &e : m_Entries) {
        if (ZNBRUSH *brush = BandBrushOf(e.Object)) {
            brush->SetMaterial(material);
            ++reached;
        } else if (CZNOverlay *overlay = BandOverlayOf(e.Object)) {
            overlay->SetMaterial(material);
            ++reached;
        }
    }
    return FaceSetterDone(reached);
}

bool CZNSelectionBand::SetTexCoordU(float value)
{
    if (!std::isfinite(value))
        return false;
    // SetTexCoord does its own redraw. The document is marked modified only when some vertex took
    // the value.
    return SceneChanged(SetTexCoord(m_Entries, m_BandMode, 0, value));
}

bool CZNSelectionBand::SetTexCoordV(float value)
{
    if (!std::isfinite(value))
        return false;
    return SceneChanged(SetTexCoord(m_Entries, m_BandMode, 1, value));
}

bool CZNSelectionBand::CalculateWorldTextureCoords(int useOrigin)
{
    // A nonzero useOrigin uses the band's pivot; zero stores ZN_NO_MAPPING_ORIGIN on all three
    // axes.
    const D3DXVECTOR3 origin =
        useOrigin ? m_Pivot : D3DXVECTOR3(ZN_NO_MAPPING_ORIGIN, ZN_NO_MAPPING_ORIGIN, ZN_NO_MAPPING_ORIGIN);
    bool reached = false;
    // The vertex argument is ignored, so in vertex mode the whole face of each selected vertex is
    // recomputed.
    const bool any = ForEachBrushVertexSet(m_Entries, m_BandMode, [&origin, &reached](ZNBRUSH *brush, DWORD f, int) {
        ZNFACE *face = brush->GetFace(f);
        if (!face || IsLocked(face))
            return;
        // The origin is stored on the face first, and then the brush recomputes that one face's
        // world texture coordinates.
        face->m_MappingOrigin = origin;
        brush->CalculateWorldTextureCoords(f);
        reached = true;
    });
    if (any)
        Redraw3D();
    return SceneChanged(reached);
}

bool CZNSelectionBand::SetFlagWord(BYTE category, DWORD flags, DWORD mask)
{
    bool reached = false;
    // Only bits inside the mask change. For example, word 1010, flags 0101 and mask 0011 give
    // 1001.
    auto apply = [flags, mask, &reached](DWORD &word) {
        word = (word & ~mask) | (flags & mask);
        reached = true;
    };
    for (const ZNSELECTIONENTRY &e : m_Entries) {
        switch (category) {
        // The same brush word may be written once per entry that names it; the result is the same
        // each time.
        case ZNSELECT_BRUSH:
            // A selected brush, or the brush of a selected face or vertex.
            if (ZNBRUSH *brush = BandBrushOf(e.Object);
                brush && (e.Type == ZNSELECT_BRUSH || e.Type == ZNSELECT_FACE || e.Type == ZNSELECT_VERTEX))
                apply(brush->m_Flags);
            break;
        case ZNSELECT_ENTITY:
            // Only entries selected as entities count, which in practice means objects mode.
            if (CZNEntity *entity = BandEntityOf(e.Object); entity && e.Type == ZNSELECT_ENTITY)
                apply(entity->m_Flags);
            break;
        case ZNSELECT_OVERLAY:
            // A selected overlay, or the overlay of a selected overlay face; not an overlay
            // taken whole in face mode.
            if (CZNOverlay *overlay = BandOverlayOf(e.Object);
                overlay &&
                ((e.Type == ZNSELECT_OVERLAY && m_BandMode == ZNBAND_OBJECTS) || e.Type == ZNSELECT_OVERLAYFACE))
                apply(overlay->m_Flags);
            break;
        default:
            break;
        }
    }
    // Redraws even when nothing matched or the category is unknown; in those cases the return is
    // false.
    Redraw3D();
    return SceneChanged(reached);
}

bool CZNSelectionBand::SetBrushProperty(DWORD flags, DWORD mask)
{
    return SetFlagWord(ZNSELECT_BRUSH, flags, mask);
}

bool CZNSelectionBand::SetEntityProperty(DWORD flags, DWORD mask)
{
    return SetFlagWord(ZNSELECT_ENTITY, flags, mask);
}

bool CZNSelectionBand::SetOverlayProperty(DWORD flags, DWORD mask)
{
    return SetFlagWord(ZNSELECT_OVERLAY, flags, mask);
}

bool CZNSelectionBand::SetOverlayLocked(int flag)
{
    bool any = false;
    // Only objects mode reaches the selected overlays; any other mode falls through to the default
    // overlay.
    if (m_BandMode == ZNBAND_OBJECTS) {
        for (const ZNSELECTIONENTRY &e : m_Entries) {
            if (CZNOverlay *overlay = BandOverlayOf(e.Object)) {
                overlay->SetAutoRebuildFlag(flag);
                any = true;
            }
        }
    }
    // Without a selected overlay the template of new overlays changes, which is no scene edit.
    if (!any)
        GetEditorApp()->GetDefaultOverlay()->SetAutoRebuildFlag(flag);
    // All views redraw, not only the 3D ones, whichever overlay took the flag.
    RedrawAll();
    // False when only the default overlay changed, so the document stays unmarked.
    return SceneChanged(any);
}

bool CZNSelectionBand::SetOverlayZBias(BYTE value)
{
    bool any = false;
    if (m_BandMode == ZNBAND_OBJECTS || m_BandMode == ZNBAND_OVERLAYFACES) {
        for (const ZNSELECTIONENTRY &e : m_Entries) {
            CZNOverlay *overlay = BandOverlayOf(e.Object);
            if (!overlay)
                continue;
            // Objects mode sets the value on the overlay as a whole, while overlay-face mode
            // writes it into the named face alone.
            if (m_BandMode == ZNBAND_OBJECTS) {
                overlay->SetFaceFlag(value);
            } else if (ZNFACE *face = overlay->GetFace(static_cast<DWORD>(e.Face))) {
                face->m_FaceFlag = value;
            }
            // An overlay counts as changed even when the entry's face index was not found.
            any = true;
        }
    }
    // With no overlay reached, the default overlay takes the value instead, and this is not marked
    // as a scene change.
    if (!any)
        GetEditorApp()->GetDefaultOverlay()->SetFaceFlag(value);
    Redraw3D();
    return SceneChanged(any);
}

void CZNSelectionBand::RebuildSurfaces(int rebuild)
{
    // A CZNUndoLevel that is neither committed nor cancelled cancels itself on destruction, so
    // every path out of this method ends the level.
    CZNUndoLevel level(GetEditorApp()->GetDocument(), "Rebuild Surfaces");
    // The selection is recorded before any overlay changes, so Undo restores the surfaces as they
    // were.
    level.RecordSelection(ZNUNDO_REBUILDSURFACES, 0);
    bool any = false;
    if (m_BandMode == ZNBAND_OBJECTS) {
        for (const ZNSELECTIONENTRY &e : m_Entries) {
            if (CZNOverlay *overlay = BandOverlayOf(e.Object)) {
                // A nonzero rebuild calls Rebuild; zero calls ClearFaces.
                if (rebuild)
                    overlay->Rebuild();
                else
                    overlay->ClearFaces();
                any = true;
            }
        }
    }
    // A selection without overlays keeps no level: its Undo would change nothing.
    if (any) {
        SceneChanged(true);
        // Commit redraws all views itself, which is why only the cancelling path calls RedrawAll.
        level.Commit();
    } else {
        // Cancel takes the record back off the undo list but draws nothing.
        level.Cancel();
        RedrawAll();
    }
}
