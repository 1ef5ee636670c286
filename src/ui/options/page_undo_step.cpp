#include "ui/options/page_undo_step.h"

#include "app/editor_app.h"
#include "editor/undo_level.h"
#include "editor/undo_record.h"

void ZnPageUndoStep(DWORD kind, const char *text, const std::function<bool(CZNSelectionBand *)> &change)
{
    CZNEDITORApp *app = GetEditorApp();
    CZNUndoLevel level(app->GetDocument(), text);
    // A new texture computes the faces' texture coordinates again, which the old one cannot give
    // back when it is none or of unknown size: they are kept first, so that Undo puts them back
    // after the old texture.
    if (kind == ZNUNDO_TEXTURE)
        level.RecordSelection(ZNUNDO_TEXTURECOORDS, 0);
    level.RecordSelection(kind, 0);
    if (change(app->GetSelectionBand()))
        level.Commit(text);
    else
        level.Cancel();
}
