// The document's lists for the whole-document saves and exports of the scene files. It reads the
// document, so it is the one part of the scene files that reaches into the editor layer.
#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "fileio/scene_file.h"
#include "render/direct3d.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/entity.h"
#include "scene/overlay.h"

void CZNSceneFile::CollectDocumentObjects(bool brushes, bool overlays, bool entities)
{
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    if (!document)
        return;
    if (brushes)
        for (ZNBRUSH *brush = document->GetBrushList(); brush; brush = brush->m_Next)
            m_Brushes.push_back(brush);
    if (overlays)
        for (CZNOverlay *overlay = document->GetOverlayList(); overlay; overlay = overlay->m_Next)
            m_Overlays.push_back(overlay);
    if (entities)
        for (CZNEntity *entity = document->GetEntityList(); entity; entity = entity->m_Next)
            m_Entities.push_back(entity);
}

void CZNSceneFile::AddSharedMaterialRefs()
{
    CZNCONTAINER *list = GetEditorApp()->Get3D()->GetMaterialList();
    for (DWORD i = 0; i < list->GetElementCount(); ++i) {
        ZNMATERIALREF ref;
        ref.Material = static_cast<CZNMATERIAL *>(list->GetElement(i));
        ref.Owned = 0;
        ref.Index = i;
        if (ref.Material)
            m_MaterialRefs.push_back(ref);
    }
}
