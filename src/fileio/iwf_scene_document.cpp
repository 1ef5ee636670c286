// The whole-document save of the IWF scene.
#include "fileio/iwf_scene.h"

void CZNIWFScene::SaveScene(CZNStreamIO &stream, const ZNSCENELISTS &lists, DWORD flags, CZNImage *thumbnail)
{
    // Output goes to a stage that hands finished top-level chunks to the stream; EndSave hands on
    // the rest and flushes.
    BeginSave(stream);
    CollectDocumentObjects(lists, (flags & IWFSAVE_BRUSHES) != 0, (flags & IWFSAVE_OVERLAYS) != 0,
                           (flags & IWFSAVE_ENTITIES) != 0);
    if (flags & IWFSAVE_GROUPS)
        CollectGroups();
    if (flags & IWFSAVE_MATERIALS)
        AddSharedMaterialRefs();
    if (flags & IWFSAVE_TEXTURES)
        BuildTextureTable();
    // Cleared first, so a save without the editor-options flag writes none left from an earlier
    // save.
    m_EditorOptionsPresent = false;
    if (flags & IWFSAVE_EDITOR_OPTIONS)
        GatherEditorOptions();
    m_Thumbnail = (flags & IWFSAVE_THUMBNAIL) ? thumbnail : nullptr;
    // Set before WriteFile because the chunk writers check m_SaveFlags to add extra face or
    // overlay information and index lists.
    m_SaveFlags = flags;
    WriteFile();
    EndSave();
}
