#include "ui/options/page_undo_step.h"

#include <algorithm>
#include <vector>

#include "app/editor_app.h"
#include "editor/selection_band.h"
#include "editor/undo_level.h"
#include "editor/undo_record.h"

namespace
{

// The objects whose texture coordinates a mapping change and its Undo compute again: Undo maps
// every face of each brush or overlay it reaches, not only the selected faces.
std::vector<ZNSELECTIONENTRY> MappedObjects(const CZNSelectionBand &band)
{
    std::vector<ZNSELECTIONENTRY> entries, objects;
    band.GetEntries(entries);
    for (const ZNSELECTIONENTRY &e : entries) {
        ZNSELECTIONENTRY object{};
        object.Object = e.Object;
        if (e.Type == ZNSELECT_BRUSH || e.Type == ZNSELECT_FACE || e.Type == ZNSELECT_VERTEX)
            object.Type = ZNSELECT_BRUSH;
        else if (e.Type == ZNSELECT_OVERLAY || e.Type == ZNSELECT_OVERLAYFACE)
            object.Type = ZNSELECT_OVERLAY;
        else
            continue;
        const bool listed = std::any_of(objects.begin(), objects.end(), [&object](const ZNSELECTIONENTRY &o) {
            return o.Type == object.Type && o.Object == object.Object;
        });
        if (!listed)
            objects.push_back(object);
    }
    return objects;
}

} // namespace

void ZnPageUndoStep(DWORD kind, const char *text, const std::function<bool(CZNSelectionBand *)> &change)
{
    CZNEDITORApp *app = GetEditorApp();
    CZNUndoLevel level(app->GetDocument(), text);
    // A mapping change computes the faces' texture coordinates again, which the old mapping cannot
    // give back: not when the old texture is none or of unknown size, nor coordinates a file or
    // an import gave. They are kept first, so that Undo puts them back after the old mapping.
    const bool remaps = (kind >= ZNUNDO_TEXTURE && kind <= ZNUNDO_TEXTUREMODE) || kind == ZNUNDO_MAPPINGORIGIN;
    if (remaps) {
        std::vector<ZNSELECTIONENTRY> objects = MappedObjects(*app->GetSelectionBand());
        level.Record(ZNUNDO_TEXTURECOORDS, objects, 0);
    }
    level.RecordSelection(kind, 0);
    if (change(app->GetSelectionBand()))
        level.Commit(text);
    else
        level.Cancel();
}
