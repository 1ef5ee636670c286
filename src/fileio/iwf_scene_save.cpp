// The save side of the IWF scene: the lists a save writes, built from a selection or another
// scene file, the editor options, the rendered thumbnail, and the top-level chunk order.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "fileio/editor_option_bits.h"
#include "fileio/iwf_scene.h"
#include "fileio/memory_stream_io.h"
#include "platform/cpu/prefetch.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/image/image.h"
#include "render/texture.h"
#include "render/thumbnail_renderer.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/entity.h"
#include "scene/face.h"
#include "scene/group.h"
#include "scene/material.h"
#include "scene/object_type.h"
#include "scene/overlay.h"
#include "scene/path_utils.h"
#include "scene/selection_entry.h"

namespace
{

constexpr DWORD kThumbnailSize = 106;

// Calls visit(face) for every face of the brushes and overlays of a group and its nested groups.
template <class Visit> void VisitGroupFaces(CZNGROUP *group, Visit &visit)
{
    for (DWORD i = 0; i < group->GetChildCount(); ++i) {
        void *child = group->GetChild(i);
        if (!child)
            continue;
        if (GetObjectType(child) == ZNOBJECT_BRUSH) {
            ZNBRUSH *brush = static_cast<ZNBRUSH *>(child);
            for (DWORD f = 0; f < brush->GetFaceCount(); ++f)
                visit(brush->GetFace(f));
        } else if (GetObjectType(child) == ZNOBJECT_OVERLAY) {
            CZNOverlay *overlay = static_cast<CZNOverlay *>(child);
            for (DWORD f = 0; f < overlay->GetFaceCount(); ++f)
                visit(overlay->GetFace(f));
        } else if (GetObjectType(child) == ZNOBJECT_GROUP) {
            VisitGroupFaces(static_cast<CZNGROUP *>(child), visit);
        }
    }
}

// Asks the cache for the brushes a few places after index, one level of pointers per place: the
// brush four on, the face table of the one three on, the faces two on and, when asked, the vertex
// arrays of the next one. Each level's pointers were fetched a step earlier, so neither this nor
// the save's own reads of a brush wait on memory (a brush, its faces and their vertices are
// separate allocations).
void PrefetchBrushes(const std::vector<ZNBRUSH *> &brushes, size_t index, bool vertices)
{
    const size_t count = brushes.size();
    if (vertices && index + 1 < count)
        if (const ZNBRUSH *b = brushes[index + 1])
            for (DWORD i = 0; i < b->m_FaceCount; ++i) {
                const ZNFACE *face = b->m_Faces[i];
                if (face && face->m_Vertices && face->m_VertexCount > 0)
                    ZnPrefetchLines(face->m_Vertices, sizeof(ZNVERTEX) * face->m_VertexCount);
            }
    if (index + 2 < count)
        if (const ZNBRUSH *b = brushes[index + 2])
            for (DWORD i = 0; i < b->m_FaceCount; ++i)
                if (b->m_Faces[i])
                    ZnPrefetchLines(b->m_Faces[i], sizeof(ZNFACE));
    if (index + 3 < count)
        if (const ZNBRUSH *b = brushes[index + 3]; b && b->m_Faces && b->m_FaceCount > 0)
            ZnPrefetchLines(b->m_Faces, sizeof(ZNFACE *) * b->m_FaceCount);
    if (index + 4 < count)
        if (const ZNBRUSH *b = brushes[index + 4])
            ZnPrefetchLines(b, sizeof(ZNBRUSH));
}

// The faces of everything being saved: groups (recursively), then brushes, then overlays.
template <class Visit>
void VisitSavedFaces(const std::vector<CZNGROUP *> &groups, const std::vector<ZNBRUSH *> &brushes,
                     const std::vector<CZNOverlay *> &overlays, Visit visit)
{
    for (CZNGROUP *group : groups)
        if (group)
            VisitGroupFaces(group, visit);
    for (size_t i = 0; i < brushes.size(); ++i) {
        PrefetchBrushes(brushes, i, false);
        if (ZNBRUSH *brush = brushes[i])
            for (DWORD f = 0; f < brush->GetFaceCount(); ++f)
                visit(brush->GetFace(f));
    }
    for (CZNOverlay *overlay : overlays)
        if (overlay)
            for (DWORD f = 0; f < overlay->GetFaceCount(); ++f)
                visit(overlay->GetFace(f));
}

ZNTEXTUREREF MakeTextureRecord(CZNTexture *texture)
{
    ZNTEXTUREREF ref;
    ref.Texture = texture;
    ref.CRC = texture->GetCRC();
    char *path = texture->GetPathAndFileName();
    char *name = path ? GetFileNameFromPath(path) : nullptr;
    if (name)
        std::strncpy(ref.Name, name, sizeof ref.Name - 1);
    std::free(name);
    std::free(path);
    return ref;
}

// Keeps in list the objects of no group; each grouped one leaves it, and its outermost group is
// added to roots unless it is there already.
template <typename T, typename GroupOf>
void MoveGroupedToRoots(std::vector<T *> &list, std::vector<CZNGROUP *> &roots, GroupOf groupOf)
{
    std::vector<T *> kept;
    kept.reserve(list.size());
    for (T *object : list) {
        CZNGROUP *parent = object ? groupOf(object) : nullptr;
        if (!parent) {
            kept.push_back(object);
            continue;
        }
        CZNGROUP *root = parent->GetRootGroup();
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    }
    list.swap(kept);
}

} // namespace

// The capture of the thumbnail renderer brought to the stored form: blurred, 106 x 106,
// 8 bits. Null without a renderer or when a step fails.
std::unique_ptr<CZNImage> CZNIWFScene::RenderThumbnail(IZNThumbnailRenderer *renderer, int selectedOnly)
{
    if (!renderer)
        return nullptr;
    std::unique_ptr<CZNImage> image(renderer->CaptureThumbnail(selectedOnly));
    if (!image || !FinishThumbnail(image.get()))
        return nullptr;
    return image;
}

bool CZNIWFScene::FinishThumbnail(CZNImage *capture)
{
    if (!capture || capture->GetWidth() == 0)
        return false;
    capture->Blur();
    return capture->Resize(INTERP_PIXEL, kThumbnailSize, kThumbnailSize) && capture->ChangeColorDepth(8, false);
}

void CZNIWFScene::AppendSelection(const std::vector<ZNSELECTIONENTRY> &entries, DWORD flags)
{
    for (const ZNSELECTIONENTRY &entry : entries) {
        if (!entry.Object)
            continue;
        if (entry.Type == ZNSELECT_ENTITY && (flags & IWFSAVE_ENTITIES))
            m_Entities.push_back(reinterpret_cast<CZNEntity *>(entry.Object));
        if (entry.Type == ZNSELECT_BRUSH && (flags & IWFSAVE_BRUSHES))
            m_Brushes.push_back(reinterpret_cast<ZNBRUSH *>(entry.Object));
        if (entry.Type == ZNSELECT_OVERLAY && (flags & IWFSAVE_OVERLAYS))
            m_Overlays.push_back(reinterpret_cast<CZNOverlay *>(entry.Object));
    }
}

void CZNIWFScene::SaveObjects(CZNStreamIO &stream, const std::vector<ZNSELECTIONENTRY> &entries, DWORD flags,
                              CZNImage *thumbnail)
{
    BeginSave(stream);
    AppendSelection(entries, flags);
    if (flags & IWFSAVE_GROUPS)
        CollectGroups();
    BuildTables(flags & IWFSAVE_MATERIALS, flags & IWFSAVE_TEXTURES);
    m_EditorOptionsPresent = false;
    if (flags & IWFSAVE_EDITOR_OPTIONS)
        GatherEditorOptions();
    m_SaveFlags = flags;
    m_Thumbnail = thumbnail;
    WriteFile();
    EndSave();
}

void CZNIWFScene::SaveObjectsWithOptions(CZNStreamIO &stream, const std::vector<ZNSELECTIONENTRY> &entries,
                                         const IWFEXPORTOPTIONS &options, CZNImage *thumbnail)
{
    DWORD flags = ExportOptionsToFlags(options);
    std::unique_ptr<CZNImage> rendered;
    if (options.Option[IWFOPT_THUMBNAIL]) {
        flags |= IWFSAVE_THUMBNAIL;
        if (!thumbnail) {
            // The objects being saved are the selection: only they are drawn.
            rendered = RenderThumbnail(m_Context.Thumbnails, 1);
            thumbnail = rendered.get();
        }
    }
    // The rendered image is freed whether the save succeeds or throws.
    SaveObjects(stream, entries, flags, thumbnail);
}

void CZNIWFScene::ExportFromScene(CZNStreamIO &stream, CZNSceneFile &source, const IWFEXPORTOPTIONS &options,
                                  CZNImage *thumbnail)
{
    BeginSave(stream);
    const DWORD flags = ExportOptionsToFlags(options);
    if (&source != this) {
        if (options.Option[IWFOPT_MESH])
            m_Brushes = source.m_Brushes;
        if (options.Option[IWFOPT_ENTITY])
            m_Entities = source.m_Entities;
        if (options.Option[IWFOPT_DECALMESH])
            m_Overlays = source.m_Overlays;
        if (options.Option[IWFOPT_MATERIALS]) {
            // The source keeps its materials; these records only name them.
            m_MaterialRefs = source.m_MaterialRefs;
            for (ZNMATERIALREF &ref : m_MaterialRefs)
                ref.Owned = 0;
        }
    }
    m_EditorOptionsPresent = false;
    if (options.Option[IWFOPT_EDITOR_OPTIONS]) {
        if (source.m_EditorOptionsPresent) {
            m_EditorOptions = source.m_EditorOptions;
            m_EditorOptionsPresent = true;
        } else {
            GatherEditorOptions();
        }
    }
    m_Thumbnail = options.Option[IWFOPT_THUMBNAIL] ? thumbnail : nullptr;
    m_SaveFlags = flags;
    if (options.Option[IWFOPT_GROUP] && !source.m_Groups.empty()) {
        if (&source != this)
            m_Groups = source.m_Groups;
        CollectGroups();
    }
    if (options.Option[IWFOPT_TEXTURES])
        BuildTextureTable();
    WriteFile();
    EndSave();
}

void CZNIWFScene::CollectGroups()
{
    MoveGroupedToRoots(m_Brushes, m_Groups, [](const ZNBRUSH *brush) { return brush->GetParent(); });
    MoveGroupedToRoots(m_Overlays, m_Groups, [](const CZNOverlay *overlay) { return overlay->GetGroup(); });
    MoveGroupedToRoots(m_Entities, m_Groups, [](const CZNEntity *entity) { return entity->GetGroup(); });
}

void CZNIWFScene::BuildMaterialTable()
{
    BuildTables(true, false);
}

void CZNIWFScene::BuildTextureTable()
{
    BuildTables(false, true);
}

void CZNIWFScene::BuildTables(bool materials, bool textures)
{
    // One walk over the saved faces serves both tables. Each material index and each texture is
    // looked up in its table only the first time the walk meets it: the table cannot change its
    // answer for it afterwards.
    CZNCONTAINER *list = m_Context.Materials;
    std::vector<BYTE> seenMaterial(materials ? list->GetElementCount() : 0);
    std::unordered_set<const CZNTexture *> seenTexture;
    auto addTexture = [this](CZNTexture *texture) {
        if (texture && FindTextureRecord(texture) < 0)
            m_TextureRefs.push_back(MakeTextureRecord(texture));
    };
    VisitSavedFaces(m_Groups, m_Brushes, m_Overlays, [&](ZNFACE *face) {
        if (materials) {
            const LONG index = face->GetMaterial();
            // An index outside the list has no record and adds nothing.
            if (index >= 0 && static_cast<size_t>(index) < seenMaterial.size() && !seenMaterial[index]) {
                seenMaterial[index] = 1;
                AddMaterialRef(static_cast<CZNMATERIAL *>(list->GetElement(static_cast<DWORD>(index))),
                               static_cast<DWORD>(index));
            }
        }
        if (textures) {
            CZNTexture *texture = face->GetTexture();
            if (texture && seenTexture.insert(texture).second)
                addTexture(texture);
        }
    });
    if (textures)
        for (const ZNMATERIALREF &ref : m_MaterialRefs)
            if (ref.Material)
                addTexture(ref.Material->GetTexture());
}

void CZNIWFScene::GatherEditorOptions()
{
    const std::function<int32_t(int)> &optionWord = m_Context.OptionWord;
    if (!optionWord)
        return;
    m_EditorOptions = ZNEDITOROPTIONS{};

    DWORD flags = 0;
    for (const ZNEDITOROPTIONBIT &entry : kEditorOptionBits)
        if (optionWord(entry.word))
            flags |= entry.bit;

    CZN3D *wrapper = m_Context.Wrapper;
    switch (wrapper->GetRenderMode()) {
    case 4:
        flags |= 0x01000000;
        break;
    case 3:
        flags |= 0x00000004;
        break;
    case 2:
        flags |= 0x00000008;
        break;
    case 1:
        flags |= 0x00000010;
        break;
    default:
        break;
    }
    if (wrapper->IsDefaultLighting())
        flags |= 0x00000020;
    const int32_t cameraMode = optionWord(27);
    if (cameraMode == 0)
        flags |= 0x02000000;
    else if (cameraMode == 1)
        flags |= 0x04000000;

    m_EditorOptions.Flags = flags;
    const CZNCAMERA *camera = wrapper->GetCamera();
    m_EditorOptions.CameraPosition = camera->GetPosition();
    m_EditorOptions.CameraLook = camera->GetLook();
    m_EditorOptions.CameraUp = camera->GetUp();
    m_EditorOptions.CameraSelected = camera->IsSelected();
    m_EditorOptions.OptionWord21 = static_cast<DWORD>(optionWord(21));
    m_EditorOptions.OptionWord20 = static_cast<DWORD>(optionWord(20));
    m_EditorOptionsPresent = true;
}

void CZNIWFScene::WriteMeshChunks()
{
    // In list order on this thread: making the chunks on the task pool and putting them in
    // order measured no faster than this, beside other work or not.
    for (size_t i = 0; i < m_Brushes.size(); ++i) {
        PrefetchBrushes(m_Brushes, i, true);
        ZNBRUSH *brush = m_Brushes[i];
        if (!brush)
            continue;
        WriteChunk(CHUNK_MESH, [&] { WriteMesh(brush); });
        PassFinishedChunks(false);
    }
}

void CZNIWFScene::WriteFile()
{
    static constexpr char kSignature[8] = {'-', 'Z', 'N', '_', 'S', 'I', 'G', '-'};
    SetAuthorId(IWF_AUTHOR_ID, IWF_AUTHOR_ID_LENGTH);
    if (m_Thumbnail) {
        WriteChunk(CHUNK_THUMBNAIL, [&] { WriteThumbnail(); });
    }
    WriteChunk(CHUNK_SIGNATURE, [&] { WriteBytes(kSignature, sizeof kSignature); });
    if (!m_TextureRefs.empty()) {
        WriteChunk(CHUNK_TEXTURES, [&] { WriteTextures(); });
    }
    if (!m_MaterialRefs.empty()) {
        WriteChunk(CHUNK_MATERIALS, [&] { WriteMaterials(); });
    }
    for (CZNGROUP *group : m_Groups) {
        if (!group)
            continue;
        WriteChunk(CHUNK_GROUP, [&] { WriteGroup(group); });
        PassFinishedChunks(false);
    }
    WriteMeshChunks();
    for (CZNOverlay *overlay : m_Overlays) {
        if (!overlay)
            continue;
        WriteChunk(CHUNK_DECALMESH, [&] { WriteDecalMesh(overlay); });
        PassFinishedChunks(false);
    }
    for (CZNEntity *entity : m_Entities) {
        if (entity)
            WriteEntity(entity);
        PassFinishedChunks(false);
    }
    if (m_EditorOptionsPresent) {
        WriteChunk(CHUNK_EDITOR_OPTIONS, [&] { WriteEditorOptions(); });
    }
    WriteSummary();
}
