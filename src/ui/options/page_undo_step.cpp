#include "ui/options/page_undo_step.h"

#include <algorithm>
#include <vector>

#include "app/editor_app.h"
#include "editor/selection_band.h"
#include "editor/undo_level.h"
#include "editor/undo_record.h"

namespace
{

// The faces a texture change reaches: the band's entries, each vertex standing for its face.
std::vector<ZNSELECTIONENTRY> TexturedEntries(const CZNSelectionBand &band)
{
    std::vector<ZNSELECTIONENTRY> entries, faces;
    band.GetEntries(entries);
    for (ZNSELECTIONENTRY e : entries) {
        if (e.Type == ZNSELECT_VERTEX) {
            e.Type = ZNSELECT_FACE;
            e.Vertex = 0;
        }
        const bool listed = std::any_of(faces.begin(), faces.end(), [&e](const ZNSELECTIONENTRY &f) {
            return f.Type == e.Type && f.Object == e.Object && f.Face == e.Face && f.Vertex == e.Vertex;
        });
        if (!listed)
            faces.push_back(e);
    }
    return faces;
}

} // namespace

void ZnPageUndoStep(DWORD kind, const char *text, const std::function<bool(CZNSelectionBand *)> &change)
{
    CZNEDITORApp *app = GetEditorApp();
    CZNUndoLevel level(app->GetDocument(), text);
    // A new texture computes the faces' texture coordinates again, which the old one cannot give
    // back when it is none or of unknown size: they are kept first, so that Undo puts them back
    // after the old texture.
    if (kind == ZNUNDO_TEXTURE) {
        std::vector<ZNSELECTIONENTRY> faces = TexturedEntries(*app->GetSelectionBand());
        level.Record(ZNUNDO_TEXTURECOORDS, faces, 0);
    }
    level.RecordSelection(kind, 0);
    if (change(app->GetSelectionBand()))
        level.Commit(text);
    else
        level.Cancel();
}
