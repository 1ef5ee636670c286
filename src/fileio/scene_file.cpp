/*
 * Gives every scene format the shared list handling: default hooks for formats without thumbnails
 * or saves, release of the list storage, and helpers the readers use to delete brushes, record and
 * create materials, and report unmatched textures. Through Owned, a material record says whether
 * DeleteMaterialRefs frees its material; materials handed to the shared list stay with it.
 */
#include "fileio/scene_file.h"

#include <memory>
#include <new>
#include <string>

#include "fileio/file_errors.h"
#include "platform/os/reporter.h"
#include "scene/brush.h"
#include "scene/group.h"
#include "scene/material.h"

CZNSceneFile::CZNSceneFile(const ZNSCENECONTEXT &context) : m_Context(context), m_EditorOptionsPresent(false) {}

CZNSceneFile::~CZNSceneFile()
{
    // Only the list storage goes; no object the lists point to is deleted here.
    FreeLists();
}

bool CZNSceneFile::LoadThumbnail(CZNStreamIO &, CZNImage *)
{
    return false;
}

void CZNSceneFile::SaveObjects(CZNStreamIO &, const std::vector<ZNSELECTIONENTRY> &, DWORD, CZNImage *) {}

void CZNSceneFile::SaveScene(CZNStreamIO &, const ZNSCENELISTS &, DWORD, CZNImage *) {}

void CZNSceneFile::FreeLists()
{
    // Swapping with an empty vector gives the capacity back, which clear would keep.
    std::vector<CZNGROUP *>().swap(m_Groups);
    std::vector<ZNBRUSH *>().swap(m_Brushes);
    std::vector<CZNOverlay *>().swap(m_Overlays);
    std::vector<CZNEntity *>().swap(m_Entities);
    std::vector<ZNMATERIALREF>().swap(m_MaterialRefs);
    std::vector<ZNTEXTUREREF>().swap(m_TextureRefs);
}

void CZNSceneFile::DeleteListedBrushes()
{
    for (ZNBRUSH *brush : m_Brushes) {
        if (!brush)
            continue;
        // A group that is kept must not point at a deleted member.
        if (CZNGROUP *parent = brush->GetParent())
            parent->RemoveChild(brush);
        delete brush;
    }
    m_Brushes.clear();
}

void CZNSceneFile::AddMaterialRef(CZNMATERIAL *material, DWORD index)
{
    if (!material)
        return;
    // A linear search by pointer keeps one record per material.
    for (const ZNMATERIALREF &ref : m_MaterialRefs)
        if (ref.Material == material)
            return;
    ZNMATERIALREF ref;
    ref.Material = material;
    ref.Owned = 0;
    ref.Index = index;
    m_MaterialRefs.push_back(ref);
}

void CZNSceneFile::CreateMaterialForRef(ZNMATERIALREF &ref, const char *name, const D3DMATERIAL9 &value,
                                        CZNTexture *texture, bool silent)
{
    std::unique_ptr<CZNMATERIAL> material(new (std::nothrow) CZNMATERIAL);
    if (!material)
        throw ZnErrorAsThrown(ZNERR_OUT_OF_MEMORY);
    material->SetName(name);
    material->SetD3DMaterial(&value);
    material->SetTexture(texture);
    ref.Created = 1;
    if (silent) {
        // Kept out of the shared list; faces name it by its place in these records.
        ref.Owned = 1;
        // The current size is where ref lands when the caller appends it next, so faces can name
        // it by that place.
        ref.Index = static_cast<DWORD>(m_MaterialRefs.size());
    } else {
        // The shared list owns it from here on, so a Clear never deletes it.
        const LONG listed = m_Context.AddMaterial(material.get());
        // If the list cannot grow, the unique_ptr still holds the material and deletes it as the
        // error leaves.
        if (listed < 0)
            throw ZnErrorAsThrown(ZNERR_OUT_OF_MEMORY);
        ref.Owned = 0;
        ref.Index = static_cast<DWORD>(listed);
    }
    ref.Material = material.release();
}

void CZNSceneFile::ReportMissingTextures(IZNReporter *reporter) const
{
    std::vector<std::string> missing;
    for (const ZNTEXTUREREF &ref : m_TextureRefs)
        if (!ref.Texture)
            missing.emplace_back(ref.Name);
    if (!missing.empty() && reporter)
        reporter->ShowMissingResources(missing);
}

void CZNSceneFile::DeleteMaterialRefs()
{
    for (ZNMATERIALREF &ref : m_MaterialRefs)
        if (ref.Owned)
            delete ref.Material;
    m_MaterialRefs.clear();
}
