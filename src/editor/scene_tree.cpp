/*
 * Builds the scene tree's flat list of rows, each tagged with a depth, from the document, and
 * applies check and rename actions from that tree back to scene objects. CollectSceneTreeRows
 * emits a "Scene" root at depth 0, then each collected group with its subtree, then the ungrouped
 * brushes, entities and overlays at depth 1. A row's check state is read from the object's own
 * selected flag, chosen by its type tag. Checking a row goes through the application's selection
 * band and works only in brush edit mode. Renaming replaces the object's heap name and marks the
 * document modified.
 */
#include "editor/scene_tree.h"

#include <cstring>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/entity.h"
#include "scene/group.h"
#include "scene/object_type.h"
#include "scene/overlay.h"
#include "scene/selection_entry.h"

namespace
{

// A null name yields the type word, so unnamed objects still show a readable label.
const char *LabelOf(const char *name, const char *fallback)
{
    return name ? name : fallback;
}

// Adds the group's row at depth, then its children one level deeper, recursing for nested groups:
// with the top group at 1, a group nested two levels down lands at 3. Children always get the
// plain image, never the hidden one used for ungrouped rows.
void AddGroupRows(std::vector<ZNSCENETREEROW> &rows, CZNGROUP *group, int depth)
{
    rows.push_back({depth, LabelOf(group->GetName(), "Group"), ZNSCENEIMG_GROUP, group});
    auto brushRow = [&](ZNBRUSH *brush) {
        rows.push_back({depth + 1, LabelOf(brush->m_Name, "Brush"), ZNSCENEIMG_BRUSH, brush});
    };
    auto entityRow = [&](CZNEntity *entity) {
        rows.push_back({depth + 1, LabelOf(entity->GetName(), "Entity"), ZNSCENEIMG_ENTITY, entity});
    };
    auto overlayRow = [&](CZNOverlay *overlay) {
        rows.push_back({depth + 1, LabelOf(overlay->m_Name, "Overlay"), ZNSCENEIMG_OVERLAY, overlay});
    };
    auto groupRows = [&](CZNGROUP *nested) { AddGroupRows(rows, nested, depth + 1); };
    // Each child goes to the lambda in the overloaded set whose parameter type matches it.
    ForEachGroupChild(*group, ZnOverloaded{brushRow, entityRow, overlayRow, groupRows});
}

// Returns a new[] buffer that includes the terminating null; the caller owns it, and the rename
// paths release old names with delete[].
char *HeapCopy(const std::string &text)
{
    char *copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

// Rows come out in this order: root, groups with their subtrees, then ungrouped brushes, entities
// and overlays, each in the document's list order.
std::vector<ZNSCENETREEROW> CollectSceneTreeRows(const CZNEDITORDoc &document)
{
    std::vector<ZNSCENETREEROW> rows;
    // The root row carries no object, so the selected check and the check and rename functions
    // return false for it.
    rows.push_back({0, "Scene", ZNSCENEIMG_GROUP, nullptr});
    CZNCONTAINER groups;
    document.CollectGroups(&groups);
    // Null elements in the collected container are skipped.
    for (DWORD i = 0; i < groups.GetElementCount(); ++i)
        if (auto *group = static_cast<CZNGROUP *>(groups.GetElement(i)))
            AddGroupRows(rows, group, 1);
    // Grouped brushes already appear under their group, so only parentless ones are listed here;
    // hidden ones get the hidden image.
    for (ZNBRUSH *b = document.GetBrushList(); b; b = b->m_Next)
        if (!b->GetParent())
            rows.push_back({1, LabelOf(b->m_Name, "Brush"),
                            (b->m_Flags & ZNBRUSH_HIDDEN) ? ZNSCENEIMG_HIDDEN_BRUSH : ZNSCENEIMG_BRUSH, b});
    for (CZNEntity *e = document.GetEntityList(); e; e = e->m_Next)
        if (!e->GetGroup())
            rows.push_back(
                {1, LabelOf(e->GetName(), "Entity"), e->IsHidden() ? ZNSCENEIMG_HIDDEN_ENTITY : ZNSCENEIMG_ENTITY, e});
    for (CZNOverlay *o = document.GetOverlayList(); o; o = o->m_Next)
        if (!o->GetGroup())
            rows.push_back(
                {1, LabelOf(o->m_Name, "Overlay"), o->IsHidden() ? ZNSCENEIMG_HIDDEN_OVERLAY : ZNSCENEIMG_OVERLAY, o});
    return rows;
}

// Integer flags are turned into bool; a null object or an unknown type counts as unselected.
bool IsSceneObjectSelected(const void *object)
{
    if (!object)
        return false;
    switch (GetObjectType(object)) {
    case ZNOBJECT_BRUSH:
        return static_cast<const ZNBRUSH *>(object)->IsBrushSelected() != 0;
    case ZNOBJECT_GROUP:
        return static_cast<const CZNGROUP *>(object)->IsSelected() != 0;
    case ZNOBJECT_ENTITY:
        return static_cast<const CZNEntity *>(object)->IsSelected();
    case ZNOBJECT_OVERLAY:
        return static_cast<const CZNOverlay *>(object)->IsSelected() != 0;
    default:
        return false;
    }
}

// Checking selects and unchecking deselects, both through the band. Returns false for a null
// object, for any edit mode but brush, or for types other than brush, entity, overlay and group;
// otherwise returns true after the redraw.
bool CheckSceneObject(CZNEDITORDoc *document, void *object, bool checked)
{
    CZNEDITORApp *app = GetEditorApp();
    if (!object || app->GetEditMode() != ZNEDITMODE_BRUSH)
        return false;
    CZNSelectionBand *band = app->GetSelectionBand();
    const BYTE type = GetObjectType(object);
    BYTE category = 0;
    switch (type) {
    case ZNOBJECT_BRUSH:
        category = ZNSELECT_BRUSH;
        break;
    case ZNOBJECT_ENTITY:
        category = ZNSELECT_ENTITY;
        break;
    case ZNOBJECT_OVERLAY:
        category = ZNSELECT_OVERLAY;
        break;
    case ZNOBJECT_GROUP:
        break;
    default:
        return false;
    }
    // Pivot and origin are reset after any removal and after any group change. Adding a single
    // object is excluded because AddToSelection resets them itself on success.
    bool reset = !checked;
    if (type == ZNOBJECT_GROUP) {
        // Any group acts through its outermost group, so checking a nested group selects or
        // removes every member of the top-level group.
        CZNGROUP *root = static_cast<CZNGROUP *>(object)->GetRootGroup();
        if (checked)
            band->SelectGroupMembers(root);
        else
            band->RemoveGroupMembers(root);
        reset = true;
    } else if (checked) {
        ZNSELECTIONENTRY entry;
        entry.Type = category;
        entry.Object = reinterpret_cast<uintptr_t>(object);
        // append 1 keeps the existing selection; redraw 0 because the document redraw below
        // follows anyway.
        band->AddToSelection(&entry, 1, 0);
    } else {
        band->RemoveObject(object, type);
    }
    if (reset)
        band->ResetPivotAndOrigin();
    if (document)
        document->RedrawAllViews(nullptr, 0);
    return true;
}

// Returns false for null or unknown types. Brushes and overlays have their name buffer freed and
// replaced, groups are handed a new buffer through SetName, and entities are given the string's
// characters. Only the entity case redraws the views.
bool RenameSceneObject(CZNEDITORDoc *document, void *object, const std::string &name)
{
    if (!object)
        return false;
    switch (GetObjectType(object)) {
    case ZNOBJECT_BRUSH: {
        auto *brush = static_cast<ZNBRUSH *>(object);
        delete[] brush->m_Name;
        brush->m_Name = HeapCopy(name);
        break;
    }
    case ZNOBJECT_GROUP:
        static_cast<CZNGROUP *>(object)->SetName(HeapCopy(name));
        break;
    case ZNOBJECT_ENTITY:
        static_cast<CZNEntity *>(object)->SetName(name.c_str());
        if (document)
            document->RedrawAllViews(nullptr, 0);
        break;
    case ZNOBJECT_OVERLAY: {
        auto *overlay = static_cast<CZNOverlay *>(object);
        delete[] overlay->m_Name;
        overlay->m_Name = HeapCopy(name);
        break;
    }
    default:
        return false;
    }
    // The name is saved with the scene: closing asks to save it.
    if (document)
        document->SetModifiedFlag(TRUE);
    return true;
}
