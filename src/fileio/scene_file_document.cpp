// The lists of the whole-document saves and exports of the scene files: the document's objects,
// as the document hands them over, and every material of the shared list.
#include "fileio/scene_file.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/entity.h"
#include "scene/overlay.h"

void CZNSceneFile::CollectDocumentObjects(const ZNSCENELISTS &lists, bool brushes, bool overlays, bool entities)
{
    if (brushes)
        for (ZNBRUSH *brush = lists.Brushes; brush; brush = brush->m_Next)
            m_Brushes.push_back(brush);
    if (overlays)
        for (CZNOverlay *overlay = lists.Overlays; overlay; overlay = overlay->m_Next)
            m_Overlays.push_back(overlay);
    if (entities)
        for (CZNEntity *entity = lists.Entities; entity; entity = entity->m_Next)
            m_Entities.push_back(entity);
}

void CZNSceneFile::AddSharedMaterialRefs()
{
    CZNCONTAINER *list = m_Context.Materials;
    for (DWORD i = 0; i < list->GetElementCount(); ++i) {
        ZNMATERIALREF ref;
        ref.Material = static_cast<CZNMATERIAL *>(list->GetElement(i));
        ref.Owned = 0;
        ref.Index = i;
        if (ref.Material)
            m_MaterialRefs.push_back(ref);
    }
}
