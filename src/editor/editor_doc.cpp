/*
 * Keeps the document's object lists and the bookkeeping around them. Brushes are held three ways
 * that InsertBrushAt and Unlink keep in step: the m_Next chain from m_BrushList, the m_Brushes
 * vector in the same order, and m_BrushIndex mapping each brush to its position, so brush lookups
 * by object or index take constant time. Overlays and entities are only chains, walked linearly. A
 * single deletion leaves the selection band, then its group, then the list, then memory.
 * Validation and overlay rebuilding record into the caller's undo level before they change
 * anything, so one Undo takes the whole edit back.
 */
#include "editor/editor_doc.h"

#include <algorithm>

#include <strings.h>

#include <new>
#include <vector>

#include "app/editor_app.h"
#include "editor/object_list.h"
#include "editor/selection_band.h"
#include "editor/undo_level.h"
#include "editor/undo_record.h"
#include "render/direct3d.h"
#include "render/view/view.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/entity.h"
#include "scene/geometry.h"
#include "scene/group.h"
#include "scene/object_type.h"
#include "scene/overlay.h"

namespace
{

// The category numbers that GetObjectIndex and GetObjectByIndex accept, matching what
// MapObjectTypeToCategory returns for brushes, entities and overlays.
constexpr BYTE kBrushCategory = 1;
constexpr BYTE kEntityCategory = 2;
constexpr BYTE kOverlayCategory = 5;

// The box of an overlay's corners, grown a little: its build keeps what lies on a side of the box
// within the geometry's tolerance.
ZNBBOX OverlayReach(const CZNOverlay &overlay)
{
    // The box starts as corner 0 and merges corners 1 to 7, then grows by the margin on every
    // side: corners spanning x 0 to 10 give a reach of x -0.1 to 10.1.
    constexpr float kMargin = 0.1f;
    ZNBBOX box{overlay.GetCorner(0), overlay.GetCorner(0)};
    for (int k = 1; k < 8; ++k)
        box = MergeBoundsPoint(overlay.GetCorner(k), box);
    box.Min -= D3DXVECTOR3(kMargin, kMargin, kMargin);
    box.Max += D3DXVECTOR3(kMargin, kMargin, kMargin);
    return box;
}

bool NameIs(const char *objectName, const char *name)
{
    // A null object name never matches, and strcasecmp ignores letter case, so "Door" matches
    // "DOOR".
    return objectName && strcasecmp(objectName, name) == 0;
}

// True when the brush would keep a face through ZNBRUSH::Validate.
bool HasValidFace(ZNBRUSH *brush)
{
    // Stops at the first face that validates. A brush with no faces gives false, so ValidateListed
    // treats it as invalid and deletes it.
    for (DWORD f = 0; f < brush->GetFaceCount(); ++f)
        if (brush->GetFace(f)->Validate())
            return true;
    return false;
}

// True when ZNBRUSH::Validate would drop a face of the brush.
bool HasInvalidFace(ZNBRUSH *brush)
{
    for (DWORD f = 0; f < brush->GetFaceCount(); ++f)
        if (!brush->GetFace(f)->Validate())
            return true;
    return false;
}

} // namespace

// Any type byte not listed maps to 0, which no list category uses.
BYTE MapObjectTypeToCategory(BYTE objectType)
{
    switch (objectType) {
    case 1:
        return 1;
    case 4:
        return 2;
    case 3:
        return 3;
    case 9:
        return 4;
    case 6:
        return 5;
    case 8:
        return 6;
    case 5:
        return 7;
    case 2:
        return 8;
    default:
        return 0;
    }
}

CZNEDITORDoc::CZNEDITORDoc() : m_BrushList(nullptr), m_Modified(FALSE)
{
    // Construction alone makes this the application's document; GetCurrentShell and
    // RebuildDirtyOverlays then act for it.
    GetEditorApp()->SetDocument(this);
}

CZNEDITORDoc::~CZNEDITORDoc()
{
    // The band must not keep naming objects about to go.
    GetEditorApp()->GetSelectionBand()->DropDragLevel(this);
    // The band belongs to the application, so it is cleared only when this is the document it
    // serves.
    if (GetEditorApp()->GetDocument() == this)
        GetEditorApp()->GetSelectionBand()->Clear(0, 0);
    FreePickLists();
    DeleteAllBrushes();
    DeleteAllEntities();
    FreeUndoList();
    DeleteAllOverlays();
    // A newer document registered in the meantime is left in place.
    if (GetEditorApp()->GetDocument() == this)
        GetEditorApp()->SetDocument(nullptr);
}

IZNDocShell *CZNEDITORDoc::GetCurrentShell()
{
    // Static: it reads the application's current document, which need not be the one it is called
    // through.
    const CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    return document ? document->m_Shell : nullptr;
}

ZNBRUSH *CZNEDITORDoc::NewBrush()
{
    // With nothrow a failed allocation gives null and nothing is appended.
    ZNBRUSH *brush = new (std::nothrow) ZNBRUSH;
    if (brush)
        AppendBrush(brush);
    return brush;
}

void CZNEDITORDoc::AppendBrush(ZNBRUSH *brush)
{
    if (!brush || m_BrushIndex.count(brush))
        return; // linking a listed brush again would close the list into a ring
    InsertBrushAt(brush, static_cast<DWORD>(m_Brushes.size()));
    SetModifiedFlag(TRUE);
}

void CZNEDITORDoc::InsertBrushAt(ZNBRUSH *brush, DWORD index)
{
    // An index past the end is clamped, so the brush is appended.
    if (index > m_Brushes.size())
        index = static_cast<DWORD>(m_Brushes.size());
    // Example: with A, B, C listed, inserting X at 1 gives X the next link B, then A the next link
    // X. The vector becomes A, X, B, C and X, B, C are renumbered 1, 2, 3.
    brush->m_Next = index < m_Brushes.size() ? m_Brushes[index] : nullptr;
    if (index > 0)
        m_Brushes[index - 1]->m_Next = brush;
    else
        m_BrushList = brush;
    m_Brushes.insert(m_Brushes.begin() + index, brush);
    // Every brush from the insertion point to the end is renumbered, so inserting at the front
    // rewrites every map entry.
    for (DWORD i = index; i < m_Brushes.size(); ++i)
        m_BrushIndex[m_Brushes[i]] = i;
}

ZNBRUSH *CZNEDITORDoc::GetLastBrush() const
{
    return m_Brushes.empty() ? nullptr : m_Brushes.back();
}

int CZNEDITORDoc::DeleteBrush(ZNBRUSH *brush)
{
    // Only a brush listed in m_BrushIndex is destroyed; an unlisted pointer returns 0 and is not
    // freed.
    if (GetObjectIndex(kBrushCategory, brush) < 0)
        return 0;
    DestroyBrush(brush);
    SetModifiedFlag(TRUE);
    return 1;
}

void CZNEDITORDoc::DestroyBrush(ZNBRUSH *brush)
{
    // Whatever command deletes it, no selection entry may name it afterwards.
    GetEditorApp()->GetSelectionBand()->DropDeletedObject(brush);
    // The brush leaves its group before it is unlinked and deleted, so the group never keeps a
    // pointer to freed memory.
    brush->FreeFromParent();
    Unlink(brush);
    delete brush;
}

namespace
{

template <typename T> int IndexInList(T *list, const void *object)
{
    // Linear walk along m_Next; -1 when the object is not in the chain.
    int index = 0;
    for (T *o = list; o; o = o->m_Next, ++index)
        if (o == object)
            return index;
    return -1;
}

template <typename T> T *AtIndex(T *list, DWORD index)
{
    // Stops at the end of the chain, so an index past the end gives null.
    T *o = list;
    for (DWORD i = 0; o && i < index; ++i)
        o = o->m_Next;
    return o;
}

} // namespace

int CZNEDITORDoc::GetObjectIndex(BYTE category, void *object) const
{
    if (!object)
        return -1;
    // Brushes are found through the index map; entities and overlays by walking their chains. Any
    // other category gives -1.
    if (category == kBrushCategory) {
        const auto it = m_BrushIndex.find(object);
        return it == m_BrushIndex.end() ? -1 : static_cast<int>(it->second);
    }
    if (category == kEntityCategory)
        return IndexInList(m_EntityList, object);
    if (category == kOverlayCategory)
        return IndexInList(m_OverlayList, object);
    return -1;
}

void *CZNEDITORDoc::GetObjectByIndex(BYTE category, DWORD index) const
{
    if (category == kBrushCategory)
        return index < m_Brushes.size() ? m_Brushes[index] : nullptr;
    if (category == kEntityCategory)
        return AtIndex(m_EntityList, index);
    if (category == kOverlayCategory)
        return AtIndex(m_OverlayList, index);
    return nullptr;
}

CZNOverlay *CZNEDITORDoc::NewOverlay(const D3DXVECTOR3 &point)
{
    CZNOverlay *overlay = new (std::nothrow) CZNOverlay(&point);
    if (overlay)
        AppendOverlay(overlay);
    return overlay;
}

void CZNEDITORDoc::AppendOverlay(CZNOverlay *overlay)
{
    // The modified flag is set only when ZnAppendToList reports the overlay linked; the shape
    // change is noted either way.
    if (overlay && ZnAppendToList(m_OverlayList, overlay))
        SetModifiedFlag(TRUE);
    CZNOverlay::NoteShapeChange();
}

CZNOverlay *CZNEDITORDoc::GetLastOverlay() const
{
    return ZnLastInList(m_OverlayList);
}

int CZNEDITORDoc::DeleteOverlay(CZNOverlay *overlay)
{
    if (GetObjectIndex(kOverlayCategory, overlay) < 0)
        return 0;
    GetEditorApp()->GetSelectionBand()->DropDeletedObject(overlay);
    overlay->FreeFromParent();
    Unlink(overlay);
    delete overlay;
    SetModifiedFlag(TRUE);
    return 1;
}

void CZNEDITORDoc::Unlink(CZNOverlay *overlay)
{
    ZnUnlinkFromList(m_OverlayList, overlay);
    // Noting the shape change moves the stamp that OverlaysReached compares, so its cached boxes
    // are read again.
    CZNOverlay::NoteShapeChange();
}

void CZNEDITORDoc::DeleteAllOverlays()
{
    // Pops the head each time. Each overlay leaves its group before deletion; no shape change is
    // noted here and the band is not asked to drop anything.
    while (m_OverlayList) {
        CZNOverlay *o = m_OverlayList;
        m_OverlayList = o->m_Next;
        o->FreeFromParent();
        delete o;
    }
}

std::vector<CZNOverlay *> CZNEDITORDoc::OverlaysReached(const CZNUndoLevel &level)
{
    const uint64_t stamp = CZNOverlay::GetShapeStamp();
    // The cache starts at UINT64_MAX, so the first call reads the overlays unless the shape stamp
    // already has that value.
    if (stamp != m_SelfBuildingStamp) {
        m_SelfBuilding.clear();
        // An inverted box, so the first merge makes the union exactly the first overlay's reach.
        m_SelfBuildingReach = ZNBBOX{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
        for (CZNOverlay *overlay = m_OverlayList; overlay; overlay = overlay->m_Next) {
            // Only overlays whose IsDirty is true are cached; the rest are never reached.
            if (!overlay->IsDirty())
                continue;
            const ZNBBOX reach = OverlayReach(*overlay);
            m_SelfBuilding.push_back({overlay, reach});
            m_SelfBuildingReach = MergeBounds(m_SelfBuildingReach, reach);
        }
        m_SelfBuildingStamp = stamp;
    }
    std::vector<CZNOverlay *> reached;
    if (m_SelfBuilding.empty())
        return reached;
    const std::vector<ZNBBOX> changed = level.BrushBoxes();
    auto meets = [&changed](const ZNBBOX &reach) {
        return std::any_of(changed.begin(), changed.end(),
                           [&reach](const ZNBBOX &brush) { return BoxesIntersect(reach, brush) != 0; });
    };
    // One test against the union first: when no changed brush box meets it, no overlay's own box
    // is tested.
    const bool brushes = meets(m_SelfBuildingReach);
    if (!brushes && !level.ChangesOverlays())
        return reached;
    // Example: reaches x 0 to 10 and 20 to 30, and a changed brush box at x 12 to 15. The brush
    // box meets the union but neither reach, so only overlays the level itself changes are
    // returned.
    for (const SelfBuildingOverlay &s : m_SelfBuilding)
        if (level.Changes(s.overlay) || (brushes && meets(s.reach)))
            reached.push_back(s.overlay);
    return reached;
}

void CZNEDITORDoc::RebuildDirtyOverlays(CZNUndoLevel &level)
{
    if (GetEditorApp()->GetDocument() != this || !m_OverlayList)
        return;
    // Only an overlay the edit changed, or whose box meets a brush the edit changed, added or
    // removed, can have been left off its brushes: only those are built on trial.
    std::vector<ZNSELECTIONENTRY> stale;
    std::vector<CZNOverlay *> overlays;
    for (CZNOverlay *overlay : OverlaysReached(level)) {
        // The cache can be older than an overlay's flags, so the checks are made again on each
        // overlay reached.
        if (!overlay->IsDirty() || !overlay->BuildsOtherSurfaces())
            continue;
        ZNSELECTIONENTRY e;
        e.Type = ZNSELECT_OVERLAY;
        e.Object = reinterpret_cast<uintptr_t>(overlay);
        stale.push_back(e);
        overlays.push_back(overlay);
    }
    if (stale.empty())
        return;
    // The record keeps the name of the edit it ends. One that cannot be written has been
    // reported; the overlays follow their brushes all the same.
    level.Record(ZNUNDO_REBUILDSURFACES, stale, 0, m_UndoList ? m_UndoList->Description : nullptr);
    for (CZNOverlay *overlay : overlays)
        overlay->Rebuild();
}

void *CZNEDITORDoc::FindObjectByName(const char *name) const
{
    if (!name)
        return nullptr;
    // Each member's parent chain is climbed to its top, so a group named like a brush is found
    // before that brush. Among duplicate names, the first in this search order wins.
    for (ZNBRUSH *b = m_BrushList; b; b = b->m_Next)
        for (CZNGROUP *g = b->GetParent(); g; g = g->GetParent())
            if (NameIs(g->GetName(), name))
                return g;
    for (CZNOverlay *o = m_OverlayList; o; o = o->m_Next)
        for (CZNGROUP *g = o->GetGroup(); g; g = g->GetParent())
            if (NameIs(g->GetName(), name))
                return g;
    for (CZNEntity *e = m_EntityList; e; e = e->m_Next)
        for (CZNGROUP *g = e->GetGroup(); g; g = g->GetParent())
            if (NameIs(g->GetName(), name))
                return g;
    for (ZNBRUSH *b = m_BrushList; b; b = b->m_Next)
        if (NameIs(b->m_Name, name))
            return b;
    for (CZNOverlay *o = m_OverlayList; o; o = o->m_Next)
        if (NameIs(o->m_Name, name))
            return o;
    for (CZNEntity *e = m_EntityList; e; e = e->m_Next)
        if (NameIs(e->GetName(), name))
            return e;
    return nullptr;
}

int CZNEDITORDoc::CollectGroups(CZNCONTAINER *groups) const
{
    if (!groups)
        return 0;
    // AddElementUnique adds a root group once, however many members reach it. The result is 1 even
    // when nothing is grouped.
    for (ZNBRUSH *b = m_BrushList; b; b = b->m_Next)
        if (CZNGROUP *g = b->GetParent())
            groups->AddElementUnique(g->GetRootGroup());
    for (CZNEntity *e = m_EntityList; e; e = e->m_Next)
        if (CZNGROUP *g = e->GetGroup())
            groups->AddElementUnique(g->GetRootGroup());
    for (CZNOverlay *o = m_OverlayList; o; o = o->m_Next)
        if (CZNGROUP *g = o->GetGroup())
            groups->AddElementUnique(g->GetRootGroup());
    return 1;
}

void CZNEDITORDoc::ValidateBrushes(CZNUndoLevel &level)
{
    // Only what the command made or changed: the other brushes are not the command's to change.
    std::vector<ZNBRUSH *> changed;
    for (ZNBRUSH *b : m_Brushes)
        if (level.Changes(b))
            changed.push_back(b);
    ValidateListed(level, changed);
}

void CZNEDITORDoc::ValidateBrushes()
{
    CZNUndoLevel joined(this, CZNUndoLevel::JoinNewest{});
    // A copy, because ValidateListed destroys invalid brushes and so changes m_Brushes while the
    // list is being walked.
    const std::vector<ZNBRUSH *> all = m_Brushes;
    ValidateListed(joined, all);
    // The validation's records and removals become part of the newest level only through this
    // commit.
    joined.Commit();
}

void CZNEDITORDoc::ValidateListed(CZNUndoLevel &level, const std::vector<ZNBRUSH *> &brushes)
{
    std::vector<ZNSELECTIONENTRY> invalid, trimmed;
    std::vector<ZNBRUSH *> valid;
    for (ZNBRUSH *b : brushes) {
        ZNSELECTIONENTRY e;
        // The entry takes the brush's list category, so the undo records name it as a brush.
        e.Type = MapObjectTypeToCategory(b->m_ObjectType);
        e.Object = reinterpret_cast<uintptr_t>(b);
        if (!HasValidFace(b)) {
            invalid.push_back(e);
            continue;
        }
        valid.push_back(b);
        if (!level.Changes(b) && HasInvalidFace(b))
            trimmed.push_back(e);
    }
    // A brush that only loses its empty faces, and that the level does not hold already, is
    // recorded as it was first, so that Undo gives its faces back.
    if (!trimmed.empty())
        level.Record(ZNUNDO_CSGINPLACE, trimmed, 0);
    for (ZNBRUSH *b : valid)
        b->Validate();
    // The removal joins the undo level of the command that produced the brushes; the brushes
    // are recorded as they are, empty faces and all.
    RemoveBrushes(level, invalid);
}

void CZNEDITORDoc::RemoveBrushes(CZNUndoLevel &level, std::vector<ZNSELECTIONENTRY> &brushes)
{
    if (brushes.empty())
        return;
    // Recorded before any brush is destroyed, since the record must read the brushes and their
    // groups while they exist.
    level.Record(ZNUNDO_REMOVE, brushes, 1);
    // Removing them is part of that edit: the modified flag stays as it is.
    for (const ZNSELECTIONENTRY &e : brushes)
        DestroyBrush(reinterpret_cast<ZNBRUSH *>(e.Object));
}

void CZNEDITORDoc::Unlink(ZNBRUSH *brush)
{
    const auto it = m_BrushIndex.find(brush);
    // An unlisted brush is ignored, so unlinking twice does nothing.
    if (it == m_BrushIndex.end())
        return;
    const DWORD index = it->second;
    m_BrushIndex.erase(it);
    // Example: unlinking X from A, X, B, C gives A the next link B; after the erase, B and C are
    // renumbered 1 and 2.
    if (index > 0)
        m_Brushes[index - 1]->m_Next = brush->m_Next;
    else
        m_BrushList = brush->m_Next;
    brush->m_Next = nullptr;
    m_Brushes.erase(m_Brushes.begin() + index);
    for (DWORD i = index; i < m_Brushes.size(); ++i)
        m_BrushIndex[m_Brushes[i]] = i;
}

void CZNEDITORDoc::DeleteAllBrushes()
{
    std::vector<ZNBRUSH *> brushes;
    // The members are emptied before any brush is freed, so no lookup can reach a brush being
    // deleted.
    brushes.swap(m_Brushes);
    m_BrushIndex.clear();
    m_BrushList = nullptr;
    for (ZNBRUSH *b : brushes) {
        b->FreeFromParent();
        delete b;
    }
}

void CZNEDITORDoc::EmptyRenderBatches()
{
    m_BlendedBatch.Empty();
    m_UnlitBatch.Empty();
}

void CZNEDITORDoc::DeleteContents()
{
    // The band's drag level and its entries go first, while the objects they name still exist.
    GetEditorApp()->GetSelectionBand()->DropDragLevel(this);
    GetEditorApp()->GetSelectionBand()->Clear(1, 1);
    FreePickLists();
    // The batches point at faces of the objects about to go.
    EmptyRenderBatches();
    DeleteAllBrushes();
    DeleteAllEntities();
    FreeUndoList();
    DeleteAllOverlays();
    CZN3D *d3d = GetEditorApp()->Get3D();
    d3d->TrimMaterialList();
    d3d->SetDefaultLighting(1);
    // The scene's ambient colour goes with its ambient lights, whatever opens next.
    ApplySceneLightColour();
    RefillEntityContainers();
}

void CZNEDITORDoc::AddView(CZNView *view)
{
    // A null view or one already listed is ignored; a listed view has this document as its source.
    if (view && std::find(m_Views.begin(), m_Views.end(), view) == m_Views.end()) {
        m_Views.push_back(view);
        view->SetSource(this);
    }
}

void CZNEDITORDoc::RemoveView(CZNView *view)
{
    // An unlisted view is left alone, and its source is not touched.
    const auto listed = std::find(m_Views.begin(), m_Views.end(), view);
    if (listed == m_Views.end())
        return;
    m_Views.erase(listed);
    view->SetSource(nullptr);
}

void CZNEDITORDoc::DrawOverlay2D(CDC *dc, CZN2DView *view)
{
    GetEditorApp()->GetSelectionBand()->Draw2D(dc, view);
}

void CZNEDITORDoc::RedrawAllViews(CZNView *skip, int flag)
{
    // A copy, so a view may leave the list while it redraws.
    const std::vector<CZNView *> views = m_Views;
    for (CZNView *view : views)
        if (view != skip)
            view->RedrawForDocument(flag);
}

void CZNEDITORDoc::RefreshViews()
{
    // A copy, for the same reason as in RedrawAllViews.
    const std::vector<CZNView *> views = m_Views;
    for (CZNView *view : views)
        view->RefreshForDocument();
}
