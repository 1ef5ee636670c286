/*
 * Keeps the editor's current selection as a list of entries, each a type, an object word, a face
 * word and a vertex word. It holds the scene objects' own selected flags in step with that list
 * and computes an oriented box, with its corners and handles, that Draw2D paints in 2D views. The
 * band mode is taken from the edit mode on the first add; it decides which entry types are
 * accepted and how entries are deselected, and Clear returns it to empty. Mutators notify the
 * registered listeners, Update recomputes bounds, corners and handles, and ResetPivotAndOrigin
 * then places the pivot and placement origin. A drag undo level stays open across drag steps and
 * is committed when a new drag begins.
 */
#include "editor/selection_band.h"

#include <algorithm>

#include "app/editor_app.h"
#include "editor/band_entry_objects.h"
#include "editor/doc_shell.h"
#include "editor/editor_doc.h"
#include "editor/selection_listener.h"
#include "editor/undo_level.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/view/2d_view.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/entity.h"
#include "scene/face.h"
#include "scene/group.h"
#include "scene/object_type.h"
#include "scene/overlay.h"

namespace
{

// Colour of the dotted pen used for the box edges.
constexpr COLORREF kBandColour = RGB(175, 175, 0);

// The outermost group of a grouped brush, entity or overlay; null for anything else.
CZNGROUP *RootGroupOf(const ZNSELECTIONENTRY &entry)
{
    CZNGROUP *group = nullptr;
    if (entry.Type == ZNSELECT_BRUSH) {
        if (ZNBRUSH *brush = BandBrushOf(entry.Object))
            group = brush->GetParent();
    } else if (entry.Type == ZNSELECT_OVERLAY) {
        if (CZNOverlay *overlay = BandOverlayOf(entry.Object))
            group = overlay->GetGroup();
    } else if (entry.Type == ZNSELECT_ENTITY) {
        if (CZNEntity *entity = BandEntityOf(entry.Object))
            group = entity->GetGroup();
    }
    return group ? group->GetRootGroup() : nullptr;
}

// The generated face an overlay-face entry names; null when there is none.
ZNFACE *OverlayFaceOf(const ZNSELECTIONENTRY &entry)
{
    CZNOverlay *overlay = BandOverlayOf(entry.Object);
    // The Face word holds the face index within the overlay.
    return overlay ? overlay->GetFace(static_cast<DWORD>(entry.Face)) : nullptr;
}

// The brush face named by the entry's Face word; null when the object is not a brush or has no
// face at that index.
ZNFACE *FaceOf(const ZNSELECTIONENTRY &entry)
{
    ZNBRUSH *brush = BandBrushOf(entry.Object);
    return brush ? brush->GetFace(static_cast<DWORD>(entry.Face)) : nullptr;
}

// The vertex index of a vertex entry: the low 16 bits of its word.
short VertexIndexOf(const ZNSELECTIONENTRY &entry)
{
    // For example, a Vertex word of 0x00030005 gives index 5; low words above 0x7FFF come out
    // negative, and callers reject negative indices.
    return static_cast<short>(entry.Vertex & 0xFFFF);
}

// All four words must match, which is why AppendEntry zeroes any word the entry type does not use.
bool SameEntry(const ZNSELECTIONENTRY &a, const ZNSELECTIONENTRY &b)
{
    return a.Type == b.Type && a.Object == b.Object && a.Face == b.Face && a.Vertex == b.Vertex;
}

} // namespace

// The default box is an axis-aligned cube of kDefaultHalfExtent half size at the origin, looking
// along +z with +y up; Clear restores the same values.
CZNSelectionBand::CZNSelectionBand()
    : m_Centre(0, 0, 0), m_Look(0, 0, 1), m_Up(0, 1, 0), m_Right(1, 0, 0),
      m_HalfExtents(kDefaultHalfExtent, kDefaultHalfExtent, kDefaultHalfExtent), m_Pivot(0, 0, 0),
      m_PivotStart(0, 0, 0), m_PlacementOrigin(0, 0, 0), m_PlacementOriginStart(0, 0, 0), m_Active(0), m_ShowHandles(0),
      m_BoxLocked(0), m_Handle(0), m_Pen(PS_DOT, 1, kBandColour), m_HandleMode(ZNHANDLE_SCALE),
      m_BandMode(ZNBAND_EMPTY), m_MoveTotal(0, 0, 0), m_FirstStep(1), m_Dragged(0), m_ClickConsumed(0)
{
    for (auto &set : m_Handles)
        for (auto &p : set)
            p = D3DXVECTOR3(0, 0, 0);
    for (auto &c : m_Corners)
        c = D3DXVECTOR3(0, 0, 0);
}

CZNSelectionBand::~CZNSelectionBand()
{
    // Deselecting on destruction clears the selected flags of every object still listed.
    Clear(1, 0);
}

// A nonzero first starts a new drag: the previous drag's undo level is committed and the extrusion
// state is reset.
void CZNSelectionBand::SetFirstStep(BYTE first)
{
    if (first) {
        CommitDragLevel();
        // A new drag extrudes afresh.
        m_ExtrudedBrush = nullptr;
        m_ExtrudedBrushes.clear();
        m_ExtrudeOffset = D3DXVECTOR3(0, 0, 0);
    }
    m_FirstStep = first ? 1 : 0;
}

// Discards the open drag level without committing it, and only when that level belongs to doc.
void CZNSelectionBand::DropDragLevel(const CZNEDITORDoc *doc)
{
    if (m_DragLevel && m_DragLevel->GetDocument() == doc)
        m_DragLevel.reset();
}

// Lazily returns the drag undo level for the current document. A level belonging to another
// document, or one no longer open, is committed first and a fresh one is created.
CZNUndoLevel &CZNSelectionBand::DragLevel()
{
    CZNEDITORDoc *doc = GetEditorApp()->GetDocument();
    if (m_DragLevel && (m_DragLevel->GetDocument() != doc || !m_DragLevel->IsOpen()))
        CommitDragLevel();
    if (!m_DragLevel)
        m_DragLevel = std::make_unique<CZNUndoLevel>(doc, nullptr);
    return *m_DragLevel;
}

// Commits any open level and releases it, so the next DragLevel call builds a new one.
void CZNSelectionBand::CommitDragLevel()
{
    if (m_DragLevel)
        m_DragLevel->Commit();
    m_DragLevel.reset();
}

// The pivot goes to the centre, and the origin goes down by the half height along the band's up
// axis, to the middle of the bottom face. For example, a centre of (0,10,0) with up (0,1,0) and
// half height 4 gives (0,6,0).
void CZNSelectionBand::ResetPivotAndOrigin()
{
    m_Pivot = m_Centre;
    m_PlacementOrigin = m_Centre - m_Up * m_HalfExtents.y;
}

void CZNSelectionBand::RedrawViews()
{
    if (CZNEDITORDoc *doc = GetEditorApp()->GetDocument())
        doc->RedrawAllViews(nullptr, 0);
}

void CZNSelectionBand::AddListener(IZNSelectionListener *listener)
{
    // Null and duplicate registrations are ignored, so each listener hears each change once.
    if (listener && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void CZNSelectionBand::RemoveListener(IZNSelectionListener *listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

void CZNSelectionBand::NotifyListeners() const
{
    // A copy: a listener may leave while it is told.
    const std::vector<IZNSelectionListener *> listeners = m_Listeners;
    for (IZNSelectionListener *listener : listeners)
        listener->SelectionChanged();
}

// Stores a normalised copy: object-type entries lose their face word (overlays only in objects
// mode, since face mode takes them whole), and every non-vertex entry loses its vertex word.
// Returns 0 only for null.
int CZNSelectionBand::AppendEntry(const ZNSELECTIONENTRY *entry)
{
    if (!entry)
        return 0;
    ZNSELECTIONENTRY e = *entry;
    if (e.Type == ZNSELECT_BRUSH || e.Type == ZNSELECT_ENTITY || e.Type == ZNSELECT_CAMERA ||
        (e.Type == ZNSELECT_OVERLAY && m_BandMode == ZNBAND_OBJECTS))
        e.Face = 0;
    if (e.Type != ZNSELECT_VERTEX)
        e.Vertex = 0;
    m_Entries.push_back(e);
    NotifyListeners();
    return 1;
}

// Matching is exact, so a query with a stray face or vertex word will not find the normalised
// stored entry.
int CZNSelectionBand::FindEntry(const ZNSELECTIONENTRY *entry) const
{
    if (!entry)
        return 0;
    for (const ZNSELECTIONENTRY &e : m_Entries)
        if (SameEntry(e, *entry))
            return 1;
    return 0;
}

// Removes only the first match, and notifies listeners only when something was removed.
int CZNSelectionBand::RemoveMatchingEntry(const ZNSELECTIONENTRY *entry)
{
    if (!entry)
        return 0;
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
        if (SameEntry(*it, *entry)) {
            m_Entries.erase(it);
            NotifyListeners();
            return 1;
        }
    }
    return 0;
}

void CZNSelectionBand::AddTouchedBrush(void *object)
{
    // m_Touched holds, without duplicates, the brushes and overlays that hold selected faces or
    // vertices or were taken whole in face mode.
    if (object && std::find(m_Touched.begin(), m_Touched.end(), object) == m_Touched.end())
        m_Touched.push_back(object);
}

void CZNSelectionBand::RemoveTouchedBrush(void *object)
{
    m_Touched.erase(std::remove(m_Touched.begin(), m_Touched.end(), object), m_Touched.end());
}

// Works only in objects mode. Lists every brush, overlay and entity of the group and its nested
// groups, setting each one's selected flag even when it is already listed. It neither updates the
// box nor notifies beyond AppendEntry.
void CZNSelectionBand::AddGroupMembers(CZNGROUP *group)
{
    if (m_BandMode != ZNBAND_OBJECTS || !group || group->GetChildCount() == 0)
        return;
    // A member already listed is not listed twice.
    auto list = [this](BYTE type, void *member) {
        ZNSELECTIONENTRY e;
        e.Type = type;
        e.Object = reinterpret_cast<uintptr_t>(member);
        if (!FindEntry(&e))
            AppendEntry(&e);
    };
    auto selectBrush = [&](ZNBRUSH *brush) {
        brush->SelectBrush(1);
        list(ZNSELECT_BRUSH, brush);
    };
    auto selectOverlay = [&](CZNOverlay *overlay) {
        overlay->SetSelected(1);
        list(ZNSELECT_OVERLAY, overlay);
    };
    auto selectEntity = [&](CZNEntity *entity) {
        entity->SetSelected(1);
        list(ZNSELECT_ENTITY, entity);
    };
    auto selectGroup = [this](CZNGROUP *nested) { AddGroupMembers(nested); };
    ForEachGroupChild(*group, ZnOverloaded{selectBrush, selectOverlay, selectEntity, selectGroup});
}

int CZNSelectionBand::RemoveGroupMembers(CZNGROUP *group)
{
    if (m_BandMode != ZNBAND_OBJECTS || !group)
        return 0;
    // i advances only when nothing was erased, because an erase shifts the next entry into slot i.
    for (size_t i = 0; i < m_Entries.size();) {
        // The comparison uses the outermost group, so passing a top group also removes members of
        // its nested groups.
        if (RootGroupOf(m_Entries[i]) == group) {
            DeselectEntry(m_Entries[i]);
            m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Listeners are told even when nothing matched, and the function returns 1 on every path past
    // the mode check.
    NotifyListeners();
    if (m_Entries.empty()) {
        // The group was the whole selection: the band is empty again, not an objects band
        // without entries.
        Clear(0, 1);
        m_ClickConsumed = 1;
        RedrawViews();
        return 1;
    }
    m_Active = 1;
    m_ShowHandles = 1;
    Update();
    m_ClickConsumed = 1;
    RedrawViews();
    return 1;
}

// Allowed only from the empty or objects mode. The mode is switched to objects first because
// AddGroupMembers returns early otherwise, and it is restored when nothing was listed, as with an
// empty group.
int CZNSelectionBand::SelectGroupMembers(CZNGROUP *group)
{
    if (!group || (m_BandMode != ZNBAND_EMPTY && m_BandMode != ZNBAND_OBJECTS))
        return 0;
    const DWORD mode = m_BandMode;
    m_BandMode = ZNBAND_OBJECTS;
    AddGroupMembers(group);
    if (m_Entries.empty()) {
        m_BandMode = mode;
        return 0;
    }
    m_Active = 1;
    m_ShowHandles = 1;
    Update();
    return 1;
}

// Returns 1 when the entry, or its group, was added, and 0 on any rejection. m_Dragged is set and
// the box unlocked even when the entry is rejected. Bad types and already-listed entries are
// refused before the clear, so a duplicate never empties the selection.
int CZNSelectionBand::AddToSelection(const ZNSELECTIONENTRY *entry, int append, int redraw)
{
    m_Dragged = 1;
    m_BoxLocked = 0;
    if (!entry || entry->Type == 0 || entry->Type > ZNSELECT_VERTEX || FindEntry(entry))
        return 0;
    // Without append, the old selection is deselected and emptied first; a rejection after this
    // point leaves the band empty.
    if (!append)
        Clear(1, 0);

    // What the entry names, checked before anything is selected.
    ZNBRUSH *brush = BandBrushOf(entry->Object);
    CZNOverlay *overlay = BandOverlayOf(entry->Object);
    CZNEntity *entity = BandEntityOf(entry->Object);
    ZNFACE *face = nullptr;
    switch (entry->Type) {
    case ZNSELECT_BRUSH:
        if (!brush)
            return 0;
        break;
    case ZNSELECT_OVERLAY:
        if (!overlay)
            return 0;
        break;
    case ZNSELECT_OVERLAYFACE:
        face = OverlayFaceOf(*entry);
        if (!face)
            return 0;
        break;
    case ZNSELECT_CAMERA:
        if (!BandCameraOf(entry->Object))
            return 0;
        break;
    case ZNSELECT_ENTITY:
        if (!entity)
            return 0;
        break;
    case ZNSELECT_FACE:
        face = FaceOf(*entry);
        if (!face)
            return 0;
        break;
    case ZNSELECT_VERTEX:
        face = FaceOf(*entry);
        // Vertex entries also need an index inside the face's vertex count.
        if (!face || VertexIndexOf(*entry) < 0 || VertexIndexOf(*entry) >= face->GetVertexCount())
            return 0;
        break;
    default:
        return 0;
    }

    DWORD mode = m_BandMode;
    // An empty band takes its mode from the edit mode: brush gives objects, face gives faces,
    // vertex gives vertices, and overlay gives overlay faces; any other edit mode rejects the
    // entry.
    if (mode == ZNBAND_EMPTY) {
        switch (GetEditorApp()->GetEditMode()) {
        case ZNEDITMODE_BRUSH:
            mode = ZNBAND_OBJECTS;
            break;
        case ZNEDITMODE_FACE:
            mode = ZNBAND_FACES;
            break;
        case ZNEDITMODE_VERTEX:
            mode = ZNBAND_VERTICES;
            break;
        case ZNEDITMODE_OVERLAY:
            mode = ZNBAND_OVERLAYFACES;
            break;
        default:
            return 0;
        }
    }
    // The mode is stored only after the entry type is accepted, so a rejected first entry leaves
    // the band empty.
    switch (mode) {
    case ZNBAND_OBJECTS:
        if (entry->Type != ZNSELECT_BRUSH && entry->Type != ZNSELECT_CAMERA && entry->Type != ZNSELECT_OVERLAY &&
            entry->Type != ZNSELECT_ENTITY)
            return 0;
        m_BandMode = mode;
        // Selecting an ambient light shows its colour in the 3D view.
        if (D3DCOLOR ambient = 0; entity && entity->GetAmbientColour(&ambient))
            if (CZN3D *d3d = GetEditorApp()->Get3D())
                d3d->SetAmbientLight(ambient);
        // A grouped object selects every member of its outermost group instead, and the entry
        // itself is listed through AddGroupMembers. This path marks the click consumed whether or
        // not redraw is set.
        if (CZNGROUP *root = RootGroupOf(*entry)) {
            AddGroupMembers(root);
            m_Active = 1;
            m_ShowHandles = 1;
            Update();
            ResetPivotAndOrigin();
            m_ClickConsumed = 1;
            if (redraw)
                RedrawViews();
            return 1;
        }
        if (brush)
            brush->SelectBrush(1);
        else if (overlay)
            overlay->SetSelected(1);
        else if (entity)
            entity->SetSelected(1);
        else
            BandCameraOf(entry->Object)->Select(1);
        break;
    case ZNBAND_FACES:
        // Face mode takes face entries, marking both face and brush, and overlays whole; each is
        // recorded as touched, and every other type is rejected.
        if (entry->Type == ZNSELECT_OVERLAY) {
            // An overlay is taken whole in face mode.
            m_BandMode = mode;
            overlay->SetSelected(1);
            AddTouchedBrush(overlay);
            break;
        }
        if (entry->Type != ZNSELECT_FACE)
            return 0;
        m_BandMode = mode;
        face->SelectFace(1);
        brush->SelectBrush(1);
        AddTouchedBrush(brush);
        break;
    case ZNBAND_VERTICES:
        if (entry->Type != ZNSELECT_VERTEX)
            return 0;
        m_BandMode = mode;
        // A vertex entry also marks its face and its brush selected.
        face->SelectVertex(VertexIndexOf(*entry), 1);
        face->SelectFace(1);
        brush->SelectBrush(1);
        AddTouchedBrush(brush);
        break;
    case ZNBAND_OVERLAYFACES:
        if (entry->Type != ZNSELECT_OVERLAYFACE)
            return 0;
        m_BandMode = mode;
        face->SelectFace(1);
        AddTouchedBrush(overlay);
        break;
    default:
        return 0;
    }

    // Appending before Update lets the new entry count in the recomputed bounds.
    AppendEntry(entry);
    m_Active = 1;
    m_ShowHandles = 1;
    Update();
    ResetPivotAndOrigin();
    if (redraw) {
        m_ClickConsumed = 1;
        RedrawViews();
    }
    return 1;
}

// Clears the scene flags for one entry but leaves the list alone. An overlay entry is undone whole
// in any mode. Face and vertex modes clear the brush flag even when other entries share that
// brush; RemoveEntry deals with sharing itself.
void CZNSelectionBand::DeselectEntry(const ZNSELECTIONENTRY &entry)
{
    ZNBRUSH *brush = BandBrushOf(entry.Object);
    CZNOverlay *overlay = BandOverlayOf(entry.Object);
    if (overlay && entry.Type == ZNSELECT_OVERLAY) {
        overlay->SetSelected(0);
        overlay->ClearCache();
        return;
    }
    switch (m_BandMode) {
    case ZNBAND_OBJECTS:
        if (brush) {
            brush->SelectBrush(0);
            brush->ClearCache();
        } else if (CZNEntity *entity = BandEntityOf(entry.Object)) {
            entity->SetSelected(0);
            entity->FreeSavedData();
        } else if (CZNCAMERA *camera = BandCameraOf(entry.Object)) {
            camera->Select(0);
            camera->ClearCache();
        }
        break;
    case ZNBAND_FACES:
    case ZNBAND_VERTICES:
        if (ZNFACE *face = FaceOf(entry)) {
            if (m_BandMode == ZNBAND_VERTICES)
                face->SelectVertex(VertexIndexOf(entry), 0);
            face->SelectFace(0);
        }
        if (brush) {
            brush->SelectBrush(0);
            brush->ClearCache();
        }
        break;
    case ZNBAND_OVERLAYFACES:
        // The overlay's own selected flag is left.
        if (ZNFACE *face = OverlayFaceOf(entry))
            face->SelectFace(0);
        if (overlay)
            overlay->ClearCache();
        break;
    default:
        break;
    }
}

// deselect 0 leaves object flags untouched, as when the objects are already gone. refreshPanel
// asks the current shell to refresh its active page.
void CZNSelectionBand::Clear(int deselect, int refreshPanel)
{
    if (deselect)
        for (const ZNSELECTIONENTRY &e : m_Entries)
            DeselectEntry(e);
    // Swapping with empty vectors also releases their capacity.
    std::vector<ZNSELECTIONENTRY>().swap(m_Entries);
    std::vector<void *>().swap(m_Touched);
    m_Centre = m_Pivot = m_PlacementOrigin = D3DXVECTOR3(0, 0, 0);
    m_Look = D3DXVECTOR3(0, 0, 1);
    m_Up = D3DXVECTOR3(0, 1, 0);
    m_Right = D3DXVECTOR3(1, 0, 0);
    m_HalfExtents = D3DXVECTOR3(kDefaultHalfExtent, kDefaultHalfExtent, kDefaultHalfExtent);
    m_Active = m_ShowHandles = m_BoxLocked = m_ClickConsumed = 0;
    m_Handle = ZNHIT_NONE;
    m_PivotStart = m_PlacementOriginStart = D3DXVECTOR3(0, 0, 0);
    m_HandleMode = ZNHANDLE_SCALE;
    m_BandMode = ZNBAND_EMPTY;
    NotifyListeners();
    if (refreshPanel)
        if (IZNDocShell *shell = CZNEDITORDoc::GetCurrentShell())
            shell->RefreshActivePage();
}

// True when an entry other than index skip names object and, with sameFace, also the same face
// word; this keeps a brush or face shared by several entries selected.
bool CZNSelectionBand::OtherEntryNames(DWORD skip, uintptr_t object, uintptr_t face, bool sameFace) const
{
    for (DWORD i = 0; i < m_Entries.size(); ++i)
        if (i != skip && m_Entries[i].Object == object && (!sameFace || m_Entries[i].Face == face))
            return true;
    return false;
}

// Removing the last entry deletes the objects or clears the whole band. Otherwise the entry is
// copied, because it is erased later in this function.
void CZNSelectionBand::RemoveEntry(DWORD index, int deleteFlag)
{
    if (m_BandMode == ZNBAND_EMPTY || index >= m_Entries.size())
        return;
    if (m_Entries.size() == 1) {
        if (deleteFlag)
            DeleteSelected();
        else
            Clear(1, 1);
        return;
    }
    const ZNSELECTIONENTRY entry = m_Entries[index];
    ZNBRUSH *brush = BandBrushOf(entry.Object);
    // The entry's brush, when no other entry names it, is deselected and no longer touched.
    const auto releaseBrush = [&] {
        if (brush && !OtherEntryNames(index, entry.Object, 0, false)) {
            brush->SelectBrush(0);
            brush->ClearCache();
            RemoveTouchedBrush(brush);
        }
    };
    switch (m_BandMode) {
    case ZNBAND_OBJECTS:
        // In objects mode a grouped entry takes its whole group with it unless deleting;
        // RemoveGroupMembers has already erased the entries and notified, so this returns early.
        if (CZNGROUP *root = RootGroupOf(entry); root && !deleteFlag) {
            RemoveGroupMembers(root);
            if (!m_Entries.empty())
                ResetPivotAndOrigin();
            return;
        }
        DeselectEntry(entry);
        break;
    case ZNBAND_FACES:
        if (entry.Type == ZNSELECT_OVERLAY) {
            DeselectEntry(entry);
            RemoveTouchedBrush(BandOverlayOf(entry.Object));
            break;
        }
        if (ZNFACE *face = FaceOf(entry))
            face->SelectFace(0);
        releaseBrush();
        break;
    case ZNBAND_VERTICES:
        if (ZNFACE *face = FaceOf(entry)) {
            face->SelectVertex(VertexIndexOf(entry), 0);
            // The face stays selected while another vertex entry on the same face remains.
            if (!OtherEntryNames(index, entry.Object, entry.Face, true))
                face->SelectFace(0);
        }
        releaseBrush();
        break;
    case ZNBAND_OVERLAYFACES:
        if (ZNFACE *face = OverlayFaceOf(entry))
            face->SelectFace(0);
        if (CZNOverlay *overlay = BandOverlayOf(entry.Object);
            overlay && !OtherEntryNames(index, entry.Object, 0, false)) {
            overlay->SetSelected(0);
            overlay->ClearCache();
            RemoveTouchedBrush(overlay);
        }
        break;
    default:
        break;
    }
    // Erased only after deselection, because OtherEntryNames still skips this index.
    m_Entries.erase(m_Entries.begin() + index);
    // The object goes after its entry: the document takes a deleted object out of the band.
    CZNEDITORDoc *doc = deleteFlag && m_BandMode == ZNBAND_OBJECTS ? GetEditorApp()->GetDocument() : nullptr;
    if (doc) {
        if (brush)
            doc->DeleteBrush(brush);
        else if (CZNOverlay *overlay = BandOverlayOf(entry.Object))
            doc->DeleteOverlay(overlay);
        else if (CZNEntity *entity = BandEntityOf(entry.Object))
            doc->DeleteEntity(entity);
    }
    NotifyListeners();
    Update();
    ResetPivotAndOrigin();
    // After a delete, the document refills its entity containers.
    if (doc)
        doc->RefillEntityContainers();
}

// Drops every entry naming object, of any type, without touching scene flags. Nothing more happens
// when no entry named it; an emptied band is cleared and the panel refreshed.
void CZNSelectionBand::DropDeletedObject(const void *object)
{
    const uintptr_t word = reinterpret_cast<uintptr_t>(object);
    if (!word)
        return;
    // Object, face, vertex and overlay-face entries all name their object in word 1.
    const auto gone = std::remove_if(m_Entries.begin(), m_Entries.end(),
                                     [word](const ZNSELECTIONENTRY &e) { return e.Object == word; });
    const bool named = gone != m_Entries.end();
    m_Entries.erase(gone, m_Entries.end());
    RemoveTouchedBrush(const_cast<void *>(object));
    if (!named)
        return;
    if (m_Entries.empty())
        Clear(0, 1);
    else
        NotifyListeners();
}

// Drops face, vertex and overlay-face entries whose face no longer exists or whose vertex index is
// out of range. It then sets the face and vertex flags again for those that remain, and, if
// anything was dropped, deselects touched brushes that no entry names any more.
void CZNSelectionBand::DropMissingParts()
{
    const auto missing = [](const ZNSELECTIONENTRY &e) {
        if (e.Type == ZNSELECT_OVERLAYFACE)
            return !OverlayFaceOf(e);
        if (e.Type != ZNSELECT_FACE && e.Type != ZNSELECT_VERTEX)
            return false;
        const ZNFACE *face = FaceOf(e);
        return !face ||
               (e.Type == ZNSELECT_VERTEX && (VertexIndexOf(e) < 0 || VertexIndexOf(e) >= face->GetVertexCount()));
    };
    const auto gone = std::remove_if(m_Entries.begin(), m_Entries.end(), missing);
    const bool dropped = gone != m_Entries.end();
    m_Entries.erase(gone, m_Entries.end());
    for (const ZNSELECTIONENTRY &e : m_Entries) {
        ZNFACE *face = nullptr;
        if (e.Type == ZNSELECT_OVERLAYFACE)
            face = OverlayFaceOf(e);
        else if (e.Type == ZNSELECT_FACE || e.Type == ZNSELECT_VERTEX)
            face = FaceOf(e);
        if (!face)
            continue;
        face->SelectFace(1);
        if (e.Type == ZNSELECT_VERTEX)
            face->SelectVertex(VertexIndexOf(e), 1);
    }
    if (!dropped)
        return;
    // A copy, because RemoveTouchedBrush edits m_Touched during the loop.
    const std::vector<void *> touched = m_Touched;
    for (void *object : touched) {
        const uintptr_t word = reinterpret_cast<uintptr_t>(object);
        ZNBRUSH *brush = BandBrushOf(word);
        // Only touched objects that resolve to brushes are released here.
        if (!brush || std::any_of(m_Entries.begin(), m_Entries.end(),
                                  [word](const ZNSELECTIONENTRY &e) { return e.Object == word; }))
            continue;
        brush->SelectBrush(0);
        brush->ClearCache();
        RemoveTouchedBrush(brush);
    }
    if (m_Entries.empty())
        Clear(0, 1);
    else
        NotifyListeners();
}

// type is an object type tag, not a selection type; the first matching entry is removed through
// RemoveEntry without deleting the object. Vertex matches compare the address of the vertex within
// the face's vertex array.
void CZNSelectionBand::RemoveObject(void *object, BYTE type)
{
    if (!object)
        return;
    for (DWORD i = 0; i < m_Entries.size(); ++i) {
        const ZNSELECTIONENTRY &e = m_Entries[i];
        bool match = false;
        if (m_BandMode == ZNBAND_OBJECTS &&
            (type == ZNOBJECT_BRUSH || type == ZNOBJECT_CAMERA || type == ZNOBJECT_OVERLAY || type == ZNOBJECT_ENTITY))
            match = e.Object == reinterpret_cast<uintptr_t>(object);
        else if (m_BandMode == ZNBAND_FACES && type == ZNOBJECT_FACE)
            match = e.Type == ZNSELECT_FACE && FaceOf(e) == object;
        else if (m_BandMode == ZNBAND_FACES && type == ZNOBJECT_OVERLAY)
            match = e.Type == ZNSELECT_OVERLAY && e.Object == reinterpret_cast<uintptr_t>(object);
        else if (m_BandMode == ZNBAND_OVERLAYFACES && type == ZNOBJECT_OVERLAYFACE)
            match = OverlayFaceOf(e) == object;
        else if (m_BandMode == ZNBAND_VERTICES && type == ZNOBJECT_VERTEX) {
            ZNFACE *face = FaceOf(e);
            match = face && face->GetVertices() + VertexIndexOf(e) == object;
        }
        if (match) {
            RemoveEntry(i, 0);
            return;
        }
    }
}

void CZNSelectionBand::CalculateBounds()
{
    if (m_Entries.empty())
        return;
    // Accumulates axis-aligned minima and maxima over all entries. Overlays count in every mode,
    // by face extents for overlay-face entries and by whole bounds otherwise. For example, x
    // ranges 0..4 and 2..10 give centre 5 and half extent 5.
    D3DXVECTOR3 lo(1e6f, 1e6f, 1e6f), hi(-1e6f, -1e6f, -1e6f);
    auto merge = [&lo, &hi](const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) {
        lo = D3DXVECTOR3(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = D3DXVECTOR3(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    };
    for (const ZNSELECTIONENTRY &e : m_Entries) {
        ZNBRUSH *brush = BandBrushOf(e.Object);
        if (CZNOverlay *overlay = BandOverlayOf(e.Object)) {
            const ZNBBOX box = e.Type == ZNSELECT_OVERLAYFACE ? overlay->GetFaceExtents(static_cast<DWORD>(e.Face))
                                                              : overlay->GetBounds(1);
            merge(box.Min, box.Max);
        } else if (m_BandMode == ZNBAND_OBJECTS) {
            if (brush) {
                // Recomputed from the vertices: moves leave the stored box behind.
                const ZNBBOX box = brush->GetBoundingBox(1);
                merge(box.Min, box.Max);
            } else if (CZNEntity *entity = BandEntityOf(e.Object)) {
                const ZNBBOX box = entity->GetBounds(0, nullptr);
                merge(box.Min, box.Max);
            } else if (CZNCAMERA *camera = BandCameraOf(e.Object)) {
                const ZNBBOX box = camera->GetBoundingBox();
                merge(box.Min, box.Max);
            }
        } else if (m_BandMode == ZNBAND_FACES && e.Type == ZNSELECT_FACE && brush) {
            const ZNBBOX box = brush->GetBoundingBox(static_cast<DWORD>(e.Face));
            merge(box.Min, box.Max);
        } else if (m_BandMode == ZNBAND_VERTICES && e.Type == ZNSELECT_VERTEX) {
            if (ZNFACE *face = FaceOf(e)) {
                const D3DXVECTOR3 p = face->GetVector(VertexIndexOf(e));
                merge(p, p);
            }
        }
    }
    m_Centre = (lo + hi) * 0.5f;
    m_HalfExtents = (hi - lo) * 0.5f;
}

void CZNSelectionBand::Update()
{
    // Bounds are kept while a rotate drag holds the box locked; in every other case they are
    // recomputed.
    if (!(m_BoxLocked && m_HandleMode == ZNHANDLE_ROTATE))
        CalculateBounds();
    D3DXMATRIX m;
    const D3DXVECTOR3 eye(0, 0, 0);
    // Corners are the local box points moved by the look-at matrix from m_Look and m_Up, then by
    // the centre. With the default axes the matrix is the identity, so corners are the centre plus
    // or minus the half extents.
    D3DXMatrixLookAtLH(&m, &eye, &m_Look, &m_Up);
    const float hx = m_HalfExtents.x, hy = m_HalfExtents.y, hz = m_HalfExtents.z;
    // Corners 0-3 form the +y face and 4-7 the -y face in the same order around, so corners i and
    // i+4 share an edge.
    const D3DXVECTOR3 local[8] = {{-hx, hy, -hz},  {-hx, hy, hz},  {hx, hy, hz},  {hx, hy, -hz},
                                  {-hx, -hy, -hz}, {-hx, -hy, hz}, {hx, -hy, hz}, {hx, -hy, -hz}};
    for (int i = 0; i < 8; ++i) {
        D3DXVec3TransformCoord(&m_Corners[i], &local[i], &m);
        m_Corners[i] += m_Centre;
    }
    // Each view's handles are four corners from its row of this table, followed by the midpoints
    // of consecutive corners: handle 4 lies between 0 and 1, and handle 7 between 3 and 0.
    static constexpr int kCornerOrder[3][4] = {{1, 2, 3, 0}, {3, 2, 6, 7}, {0, 3, 7, 4}};
    for (int view = 0; view < 3; ++view) {
        D3DXVECTOR3 *set = m_Handles[view];
        for (int i = 0; i < 4; ++i)
            set[i] = m_Corners[kCornerOrder[view][i]];
        for (int i = 0; i < 4; ++i)
            set[4 + i] = (set[i] + set[(i + 1) % 4]) * 0.5f;
    }
}

// Appends without clearing list and skips cameras. Returns 0 only when the band is empty, so a
// band holding only cameras still returns 1.
int CZNSelectionBand::GetEntries(std::vector<ZNSELECTIONENTRY> &list) const
{
    if (m_Entries.empty())
        return 0;
    for (const ZNSELECTIONENTRY &e : m_Entries)
        if (e.Type != ZNSELECT_CAMERA)
            list.push_back(e);
    return 1;
}

// Replaces each grouped entry in the caller's part of the list with a single group entry for its
// outermost group, appended at the end. end shrinks with each erase, so appended group entries are
// never revisited. For example, [brush A in G, entity B in G, brush C] becomes [C, G].
int CZNSelectionBand::CollapseToTopGroups(std::vector<ZNSELECTIONENTRY> &list)
{
    const size_t originalEnd = list.size();
    size_t end = originalEnd;
    for (size_t i = 0; i < end;) {
        CZNGROUP *root = RootGroupOf(list[i]);
        if (!root) {
            ++i;
            continue;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        --end;
        const uintptr_t word = reinterpret_cast<uintptr_t>(root);
        const bool listed = std::any_of(list.begin(), list.end(), [word](const ZNSELECTIONENTRY &e) {
            return e.Type == ZNSELECT_GROUP && e.Object == word;
        });
        if (!listed) {
            ZNSELECTIONENTRY group;
            group.Type = ZNSELECT_GROUP;
            group.Object = word;
            list.push_back(group);
        }
    }
    return 1;
}

int CZNSelectionBand::AddSelectedToContainer(CZNCONTAINER *container) const
{
    // Works only in objects mode, adding each entry's object word to the caller's container as a
    // pointer.
    if (!container || m_Entries.empty() || m_BandMode != ZNBAND_OBJECTS)
        return 0;
    for (const ZNSELECTIONENTRY &e : m_Entries)
        container->AddElement(reinterpret_cast<void *>(e.Object));
    return 1;
}

// Draws the rubber band first, then, when active with entries, the box edges, the handles and the
// pivot marker, and finally restores the previous pen and brush. View types of 3 and above are
// treated as 2 when choosing which extents the marker checks.
void CZNSelectionBand::Draw2D(CDC *dc, CZN2DView *view)
{
    if (!dc || !view)
        return;
    DrawRubberBand(view, dc);
    if (!m_Active || m_Entries.empty())
        return;
    const WORD type = view->GetViewType() < 3 ? view->GetViewType() : 2;
    POINT p[8];
    ProjectHandles2D(view, p);

    POINT c[8];
    for (int i = 0; i < 8; ++i)
        view->WorldToScreen(&c[i], &m_Corners[i]);
    CZNPen *oldPen = dc->SelectObject(&m_Pen);
    CZNBrush *oldBrush = dc->GetCurrentBrush();
    auto ring = [dc](const POINT &a, const POINT &b, const POINT &cc, const POINT &d) {
        dc->MoveTo(a);
        dc->LineTo(b);
        dc->LineTo(cc);
        dc->LineTo(d);
        dc->LineTo(a);
    };
    ring(c[0], c[1], c[2], c[3]);
    ring(c[4], c[5], c[6], c[7]);
    for (int i = 0; i < 4; ++i) {
        dc->MoveTo(c[i]);
        dc->LineTo(c[i + 4]);
    }

    CZNPen black(PS_SOLID, 1, RGB(0, 0, 0));
    dc->SelectObject(&black);
    if (m_ShowHandles) {
        // Corner squares sit diagonally outside handles 0-3, from 1 to 9 pixels away; edge squares
        // are centred along their edge and pushed 1 to 9 pixels outward. Rotate mode draws circles
        // on the four corners only.
        const RECT squares[8] = {
            {p[0].x - 9, p[0].y - 9, p[0].x - 1, p[0].y - 1}, {p[1].x + 1, p[1].y - 9, p[1].x + 9, p[1].y - 1},
            {p[2].x + 1, p[2].y + 1, p[2].x + 9, p[2].y + 9}, {p[3].x - 9, p[3].y + 1, p[3].x - 1, p[3].y + 9},
            {p[4].x - 4, p[4].y - 9, p[4].x + 4, p[4].y - 1}, {p[5].x + 1, p[5].y - 4, p[5].x + 9, p[5].y + 4},
            {p[6].x - 4, p[6].y + 1, p[6].x + 4, p[6].y + 9}, {p[7].x - 9, p[7].y - 4, p[7].x - 1, p[7].y + 4}};
        if (m_HandleMode == ZNHANDLE_ROTATE) {
            for (int i = 0; i < 4; ++i)
                dc->Ellipse(&squares[i]);
        } else {
            for (const RECT &r : squares)
                dc->Rectangle(&r);
        }
    }

    // The marker needs room: both half extents shown in this view at least 4 units.
    const float extentU = type == ZN2DVIEW_RIGHT ? m_HalfExtents.z : m_HalfExtents.x;
    const float extentV = type == ZN2DVIEW_TOP ? m_HalfExtents.z : m_HalfExtents.y;
    if (m_BandMode != ZNBAND_OVERLAYFACES && extentU >= 4.0f && extentV >= 4.0f) {
        // Holding space shows the placement origin with a red cross and a label; otherwise the
        // pivot is shown with a blue cross.
        const bool space = GetEditorApp()->IsSpaceDown() != 0;
        const D3DXVECTOR3 at = space ? m_PlacementOrigin : m_Pivot;
        POINT m;
        view->WorldToScreen(&m, &at);
        CZNPen ring(PS_SOLID, 1, RGB(200, 200, 200));
        CZNPen cross(PS_SOLID, 1, space ? RGB(255, 0, 0) : RGB(0, 0, 255));
        dc->SelectObject(&ring);
        // The null brush keeps the ring hollow.
        dc->SelectStockObject(NULL_BRUSH);
        dc->Ellipse(m.x - 4, m.y - 4, m.x + 5, m.y + 5);
        dc->SelectObject(&cross);
        dc->MoveTo(m.x - 3, m.y - 3);
        dc->LineTo(m.x + 3, m.y + 3);
        dc->MoveTo(m.x + 3, m.y - 3);
        dc->LineTo(m.x - 3, m.y + 3);
        if (space) {
            // The application's label font; the default GUI font until the shell sets one.
            CZNFont *oldFont = dc->GetCurrentFont();
            if (CZNFont *font = GetEditorApp()->GetLabelFont())
                dc->SelectObject(font);
            else
                dc->SelectStockObject(DEFAULT_GUI_FONT);
            const int oldMode = dc->SetBkMode(TRANSPARENT);
            const COLORREF oldColour = dc->SetTextColor(RGB(255, 180, 0));
            dc->TextOut(m.x - 23, m.y - 18, "Placement", 9);
            dc->TextOut(m.x - 12, m.y + 5, "Origin", 6);
            dc->SetTextColor(oldColour);
            dc->SetBkMode(oldMode);
            // The previous font is restored only when the device context reported one.
            if (oldFont)
                dc->SelectObject(oldFont);
        }
        dc->SelectObject(&black);
    }
    dc->SelectObject(oldPen);
    if (oldBrush)
        dc->SelectObject(oldBrush);
}
