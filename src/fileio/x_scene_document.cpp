// The whole-document export of the .X scene.
#include "fileio/x_scene.h"

void CZNXScene::ExportScene(const char *path, const ZNSCENELISTS &lists, DWORD flags)
{
    // Starts from empty lists, so nothing gathered by an earlier export or load is written again.
    FreeLists();
    m_ExportFlags = flags;
    CollectDocumentObjects(lists, (flags & XEXPORT_BRUSHES) != 0, (flags & XEXPORT_OVERLAYS) != 0,
                           (flags & XEXPORT_ENTITIES) != 0);
    if (flags & XEXPORT_MATERIALS)
        AddSharedMaterialRefs();
    if (flags & XEXPORT_TEXTURES)
        BuildTextureTable();
    // Throws when nothing gathered has faces or the file cannot be written.
    WriteMesh(path);
}
