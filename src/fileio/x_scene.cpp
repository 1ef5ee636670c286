/*
 * Reads DirectX .X mesh files into a single brush and writes brushes and overlay faces out as
 * binary .X files through D3DX. A load parses the rest of the stream in memory, attribute-sorts
 * it, and copies each triangle into a brush face. It then matches or creates shared materials and
 * gives faces their material and texture by attribute range. An export fills the lists from a
 * selection or another scene file, builds material and texture records, turns faces into triangle
 * fans with one attribute per distinct material and texture name, then welds, sorts and saves the
 * mesh. Failures leave as thrown error codes.
 */
#include "fileio/x_scene.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <strings.h>

#include "fileio/file_errors.h"
#include "fileio/material_names.h"
#include "fileio/stream_io.h"
#include "platform/d3dx/d3dx_mesh.h"
#include "render/direct3d.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/face.h"
#include "scene/material.h"
#include "scene/overlay.h"
#include "scene/path_utils.h"
#include "scene/selection_entry.h"

namespace
{

// Loads and the export mesh both use 32-bit indices in system memory, so large meshes need no
// 16-bit split.
constexpr DWORD kLoadOptions = D3DXMESH_32BIT | D3DXMESH_SYSTEMMEM;
constexpr DWORD kBrushFlag = 0x02;
constexpr DWORD kFaceStyle = 0x08;
// Position, normal and two texture-coordinate pairs make 12 + 12 + 16 = 40 bytes, the size the
// static_assert in Load checks.
constexpr DWORD kBrushFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2; // ZNVERTEX
// One texture pair: eight floats per vertex, as BuildExportMesh writes them.
constexpr DWORD kExportFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr float kWeldEpsilon = 0.001f;

[[noreturn]] void Throw(DWORD code)
{
    throw ZnErrorAsThrown(code);
}

[[noreturn]] void ThrowFor(HRESULT hr)
{
    // E_OUTOFMEMORY maps to the out-of-memory code; every other failing HRESULT becomes the
    // generic .X failure.
    Throw(hr == E_OUTOFMEMORY ? ZNERR_OUT_OF_MEMORY : ZNERR_XFILE_FAILED);
}

struct ReleaseMesh {
    void operator()(ID3DXMesh *mesh) const { mesh->Release(); }
};
struct ReleaseBuffer {
    void operator()(ID3DXBuffer *buffer) const { buffer->Release(); }
};
using MeshPtr = std::unique_ptr<ID3DXMesh, ReleaseMesh>;
using BufferPtr = std::unique_ptr<ID3DXBuffer, ReleaseBuffer>;

// The file name without folders (either separator), empty for none.
std::string FileNamePart(const char *path)
{
    // GetFileNameFromPath's result is given back with free; a null path or null result gives an
    // empty string.
    char *name = path ? GetFileNameFromPath(path) : nullptr;
    std::string result = name ? name : "";
    std::free(name);
    return result;
}

void CopyName(char (&field)[256], const std::string &name)
{
    const size_t length = std::min(name.size(), sizeof field - 1);
    std::memcpy(field, name.data(), length);
    field[length] = '\0';
}

} // namespace

CZNXScene::CZNXScene(const ZNSCENECONTEXT &context) : CZNSceneFile(context), m_ExportFlags(0) {}

CZNXScene::~CZNXScene()
{
    Clear(0);
}

void CZNXScene::Clear(DWORD flags)
{
    if (flags & XSCENE_CLEAR_BRUSHES) {
        for (ZNBRUSH *brush : m_Brushes)
            delete brush;
        m_Brushes.clear();
    }
    // The records never took a texture reference, so there is none to give back.
    if (flags & XSCENE_CLEAR_TEXTURES)
        m_TextureRefs.clear();
}

std::vector<BYTE> CZNXScene::ReadRest(CZNStreamIO &stream)
{
    const int64_t start = stream.Tell();
    const int64_t length = stream.GetLength();
    // A negative position or length means the stream failed; its own error code is used when it
    // has one.
    if (start < 0 || length < 0) {
        const DWORD code = stream.GetLastErrorCode();
        Throw(code ? code : ZNERR_STREAM_FAILURE);
    }
    // With length 1000 and position 16 this is 984 bytes; a position at or past the end gives 0
    // and an empty vector.
    const uint64_t size = length > start ? static_cast<uint64_t>(length - start) : 0;
    // Read takes a DWORD count, so anything of 4 GiB or more cannot be read in one call and counts
    // as a bad .X file.
    if (size > 0xFFFFFFFFu)
        Throw(ZNERR_XFILE_FAILED);
    std::vector<BYTE> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc &) {
        Throw(ZNERR_OUT_OF_MEMORY);
    }
    if (size && stream.Read(bytes.data(), static_cast<DWORD>(size)) != size) {
        const DWORD code = stream.GetLastErrorCode();
        Throw(code ? code : ZNERR_STREAM_FAILURE);
    }
    return bytes;
}

bool CZNXScene::IsXHeader(const char *header)
{
    // The 16 header bytes are the "xof " magic, version 0302 or 0303, a text, binary or compressed
    // format tag, and a float size of 32 or 64 bits.
    const std::string_view h(header, 16), version = h.substr(4, 4), format = h.substr(8, 4), floats = h.substr(12, 4);
    return h.substr(0, 4) == "xof " && (version == "0302" || version == "0303") &&
           (format == "txt " || format == "bin " || format == "tzip" || format == "bzip") &&
           (floats == "0032" || floats == "0064");
}

bool CZNXScene::IsValidFile(CZNStreamIO &stream)
{
    // Tell can fail with a negative value; the stream is then not moved back.
    const int64_t start = stream.Tell();
    bool valid = false;
    try {
        // The 16-byte header first: a file of another kind costs only its first bytes.
        char header[16];
        if (stream.Read(header, sizeof(header)) != sizeof(header) || !IsXHeader(header)) {
            if (start >= 0)
                stream.SeekTo(start);
            return false;
        }
        // A valid header is not enough: the whole file must parse into a mesh, which is released
        // at once.
        stream.SeekTo(start);
        const std::vector<BYTE> bytes = ReadRest(stream);
        ID3DXMesh *mesh = nullptr;
        if (SUCCEEDED(D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), kLoadOptions, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, &mesh))) {
            mesh->Release();
            valid = true;
        }
    } catch (LONG) {
    }
    if (start >= 0)
        stream.SeekTo(start);
    return valid;
}

// The silent flag is not used: new materials always go to the shared list.
void CZNXScene::Load(CZNStreamIO &stream, bool)
{
    const std::vector<BYTE> bytes = ReadRest(stream);
    ID3DXMesh *loaded = nullptr;
    ID3DXBuffer *adjacencyBlock = nullptr;
    ID3DXBuffer *materialBlock = nullptr;
    DWORD materialCount = 0;
    const HRESULT hr = D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), kLoadOptions, nullptr,
                                                 &adjacencyBlock, &materialBlock, nullptr, &materialCount, &loaded);
    if (FAILED(hr))
        ThrowFor(hr);
    // From here every early throw releases the mesh and both buffers through the wrappers.
    MeshPtr mesh(loaded);
    BufferPtr adjacency(adjacencyBlock);
    BufferPtr materials(materialBlock);
    auto *adjacencyWords = adjacency ? static_cast<DWORD *>(adjacency->GetBufferPointer()) : nullptr;

    // COMPACT drops unused vertices and ATTRSORT groups faces by attribute, so each attribute
    // range below is one contiguous run of faces; the adjacency words are updated in place.
    HRESULT step = mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, adjacencyWords, adjacencyWords,
                                         nullptr, nullptr);
    if (FAILED(step))
        ThrowFor(step);
    DWORD rangeCount = 0;
    // The first call asks for the range count only, the second fills the table.
    mesh->GetAttributeTable(nullptr, &rangeCount);
    std::vector<D3DXATTRIBUTERANGE> ranges;
    try {
        ranges.resize(rangeCount);
    } catch (const std::bad_alloc &) {
        Throw(ZNERR_OUT_OF_MEMORY);
    }
    mesh->GetAttributeTable(ranges.data(), &rangeCount);

    const DWORD faceCount = mesh->GetNumFaces();
    // A mesh without faces has nothing to become a brush and counts as a failed .X file.
    if (!faceCount)
        Throw(ZNERR_XFILE_FAILED);
    std::unique_ptr<ZNBRUSH> brush(new (std::nothrow) ZNBRUSH);
    if (!brush || brush->AddFaces(faceCount, 3) < 0)
        Throw(ZNERR_OUT_OF_MEMORY);
    brush->m_Flags |= kBrushFlag;

    // 32-bit indices: a mesh of more than 65535 vertices is copied like any other.
    ID3DXMesh *cloned = nullptr;
    // The clone has the brush's vertex layout, so each vertex can be copied as 40 bytes; the
    // original mesh is not needed afterwards.
    step = mesh->CloneMeshFVF(kLoadOptions, kBrushFVF, nullptr, &cloned);
    if (FAILED(step))
        ThrowFor(step);
    MeshPtr clone(cloned);
    mesh.reset();
    static_assert(sizeof(ZNVERTEX) == 40, "the brush vertex is the clone's vertex");
    void *vertices = nullptr;
    clone->LockVertexBuffer(0, &vertices);
    bool anyNormal = false;
    for (DWORD f = 0; f < faceCount; ++f) {
        ZNVERTEX *corners = brush->GetFace(f)->GetVertices();
        for (DWORD c = 0; c < 3; ++c) {
            // Corner c of triangle f sits at index 3f + c, so triangle 2's second corner is index
            // 7, and its vertex starts index × 40 bytes into the buffer.
            const DWORD index = clone->GetIndex(3 * f + c);
            std::memcpy(&corners[c], static_cast<const BYTE *>(vertices) + static_cast<size_t>(index) * 40, 40);
            anyNormal = anyNormal || corners[c].nx != 0.0f || corners[c].ny != 0.0f || corners[c].nz != 0.0f;
        }
    }
    clone->UnlockVertexBuffer();
    clone.reset();

    ZNBRUSH *made = brush.get();
    try {
        // If the push fails the unique_ptr still deletes the brush; once the list holds it,
        // ownership is released.
        m_Brushes.push_back(made);
    } catch (const std::bad_alloc &) {
        Throw(ZNERR_OUT_OF_MEMORY);
    }
    brush.release();

    // Materials: the first identical material of the shared list, else a new one named
    // "Material #n"; record i and texture record i belong to attribute i.
    const size_t firstRecord = m_MaterialRefs.size();
    CZNCONTAINER *list = m_Context.Materials;
    CZNTextureManager *manager = m_Context.Textures;
    const auto *records = materials ? static_cast<const D3DXMATERIAL *>(materials->GetBufferPointer()) : nullptr;
    for (DWORD i = 0; records && i < materialCount; ++i) {
        const D3DMATERIAL9 value = records[i].MatD3D;
        ZNMATERIALREF ref;
        // A byte-for-byte equal D3DMATERIAL9 is reused, the first such material in list order.
        for (DWORD k = 0; k < list->GetElementCount(); ++k) {
            auto *material = static_cast<CZNMATERIAL *>(list->GetElement(k));
            if (!material)
                continue;
            const D3DMATERIAL9 listed = material->GetD3DMaterial();
            if (std::memcmp(&listed, &value, sizeof value) == 0) {
                ref.Material = material;
                ref.Index = k;
                break;
            }
        }
        if (!ref.Material) {
            // The material is handed over only after AddMaterial succeeds; on failure the
            // unique_ptr deletes it.
            std::unique_ptr<CZNMATERIAL> material(new (std::nothrow) CZNMATERIAL);
            if (!material)
                Throw(ZNERR_OUT_OF_MEMORY);
            material->SetD3DMaterial(&value);
            material->SetTexture(nullptr);
            material->SetName(ZnNumberedMaterialName(list, "Material").c_str());
            const LONG listed = m_Context.AddMaterial(material.get());
            if (listed < 0)
                Throw(ZNERR_OUT_OF_MEMORY);
            // The shared list owns it from here on.
            ref.Material = material.release();
            ref.Index = static_cast<DWORD>(listed);
            ref.Created = 1;
        }
        ref.Owned = 0;
        ZNTEXTUREREF texture;
        const std::string name = FileNamePart(records[i].pTextureFilename);
        CopyName(texture.Name, name);
        // Only the folder-free file name is looked up; an empty name or no match leaves Texture
        // null, so the record shows it as missing.
        texture.Texture = name.empty() ? nullptr : manager->FindMatchByFileName(texture.Name);
        try {
            // Both lists grow by one per material, whether the material was reused or made.
            m_MaterialRefs.push_back(ref);
            m_TextureRefs.push_back(texture);
        } catch (const std::bad_alloc &) {
            Throw(ZNERR_OUT_OF_MEMORY);
        }
    }

    for (const D3DXATTRIBUTERANGE &range : ranges) {
        // An attribute beyond the material count gets material 0 and keeps whatever texture the
        // face had.
        const bool recorded = range.AttribId < materialCount;
        for (DWORD f = range.FaceStart; f < range.FaceStart + range.FaceCount && f < faceCount; ++f) {
            ZNFACE *face = made->GetFace(f);
            if (recorded) {
                // With two records from an earlier load, attribute 1 reads record 2 + 1 = 3 of
                // each list.
                face->SetMaterial(static_cast<LONG>(m_MaterialRefs[firstRecord + range.AttribId].Index));
                face->SetTexture(m_TextureRefs[firstRecord + range.AttribId].Texture);
            } else {
                face->SetMaterial(0);
            }
            face->m_Style |= kFaceStyle;
        }
    }

    made->UpdateBoundingBox();
    made->UpdateSharedFaceInfo();
    made->CalculateFaceNormals();
    // A file without normals would draw black: the brush's own vertex normals stand in.
    if (!anyNormal)
        made->CalculateVertexNormals(1);
    made->CalculateFaceCenterPoints();
}

// ---------------------------------------------------------------------------------------------
// Export

void CZNXScene::ExportSelection(const char *path, const std::vector<ZNSELECTIONENTRY> &entries, DWORD flags)
{
    // The lists are emptied without deleting anything before this export fills them.
    FreeLists();
    m_ExportFlags = flags;
    for (const ZNSELECTIONENTRY &entry : entries) {
        // Entries of a kind the flags leave out, or without an object, are skipped.
        if (entry.Type == ZNSELECT_BRUSH && (flags & XEXPORT_BRUSHES) && entry.Object)
            m_Brushes.push_back(reinterpret_cast<ZNBRUSH *>(entry.Object));
        else if (entry.Type == ZNSELECT_ENTITY && (flags & XEXPORT_ENTITIES) && entry.Object)
            m_Entities.push_back(reinterpret_cast<CZNEntity *>(entry.Object));
        else if (entry.Type == ZNSELECT_OVERLAY && (flags & XEXPORT_OVERLAYS) && entry.Object)
            m_Overlays.push_back(reinterpret_cast<CZNOverlay *>(entry.Object));
    }
    if (flags & XEXPORT_MATERIALS)
        BuildMaterialTable();
    // Textures come after materials so the table also picks up the textures of the recorded
    // materials.
    if (flags & XEXPORT_TEXTURES)
        BuildTextureTable();
    WriteMesh(path);
}

void CZNXScene::ExportFromScene(const char *path, CZNSceneFile &source, DWORD flags)
{
    FreeLists();
    m_ExportFlags = flags;
    if (flags & XEXPORT_BRUSHES)
        m_Brushes = source.m_Brushes;
    if (flags & XEXPORT_ENTITIES)
        m_Entities = source.m_Entities;
    if (flags & XEXPORT_OVERLAYS)
        m_Overlays = source.m_Overlays;
    // Without XEXPORT_MATERIALS no records exist, so FaceEntry gives every face attribute 0.
    if (flags & XEXPORT_MATERIALS)
        for (const ZNMATERIALREF &ref : source.m_MaterialRefs) {
            ZNMATERIALREF copy = ref;
            copy.Owned = 0; // the source keeps what it owns
            m_MaterialRefs.push_back(copy);
        }
    if (flags & XEXPORT_TEXTURES)
        BuildTextureTable();
    WriteMesh(path);
}

std::vector<ZNFACE *> CZNXScene::ExportFaces() const
{
    // Null faces are left out, and the order here fixes the order of triangles in the export mesh.
    std::vector<ZNFACE *> faces;
    for (ZNBRUSH *brush : m_Brushes)
        for (DWORD f = 0; f < brush->GetFaceCount(); ++f)
            if (ZNFACE *face = brush->GetFace(f))
                faces.push_back(face);
    for (CZNOverlay *overlay : m_Overlays)
        for (DWORD f = 0; f < overlay->GetFaceCount(); ++f)
            if (ZNFACE *face = overlay->GetFace(f))
                faces.push_back(face);
    return faces;
}

void CZNXScene::BuildMaterialTable()
{
    CZNCONTAINER *list = m_Context.Materials;
    for (ZNFACE *face : ExportFaces()) {
        const LONG index = face->GetMaterial();
        // A negative index means no material; AddMaterialRef ignores a null element and any
        // material already recorded.
        if (index >= 0)
            AddMaterialRef(static_cast<CZNMATERIAL *>(list->GetElement(static_cast<DWORD>(index))),
                           static_cast<DWORD>(index));
    }
}

void CZNXScene::BuildTextureTable()
{
    // Textures are kept once each, by pointer; the name is the texture's file name without
    // folders, cut to 255 characters.
    auto add = [this](CZNTexture *texture) {
        if (!texture)
            return;
        for (const ZNTEXTUREREF &ref : m_TextureRefs)
            if (ref.Texture == texture)
                return;
        ZNTEXTUREREF ref;
        ref.Texture = texture;
        char *path = texture->GetPathAndFileName();
        CopyName(ref.Name, FileNamePart(path));
        std::free(path);
        ref.CRC = texture->GetCRC();
        m_TextureRefs.push_back(ref);
    };
    for (ZNFACE *face : ExportFaces())
        add(face->GetTexture());
    for (const ZNMATERIALREF &ref : m_MaterialRefs)
        add(ref.Material ? ref.Material->GetTexture() : nullptr);
}

DWORD CZNXScene::FaceEntry(ZNFACE *face, std::vector<ZNXEXPORTENTRY> &entries) const
{
    ZNXEXPORTENTRY entry;
    if (CZNTexture *texture = face->GetTexture())
        for (const ZNTEXTUREREF &ref : m_TextureRefs)
            if (ref.Texture == texture) {
                entry.HasName = true;
                entry.Name = ref.Name;
                break;
            }
    const ZNMATERIALREF *record = nullptr;
    // The material record is the one whose shared-list index equals the face's material; a face
    // without one gets attribute 0.
    for (const ZNMATERIALREF &ref : m_MaterialRefs)
        if (face->GetMaterial() >= 0 && ref.Index == static_cast<DWORD>(face->GetMaterial()) && ref.Material) {
            record = &ref;
            break;
        }
    if (!record)
        return 0;
    entry.Material = record->Material->GetD3DMaterial();
    // Faces with byte-equal materials and the same texture name, letter case ignored, share an
    // entry: one face with "Brick.bmp" and another with "brick.bmp" and the same material get the
    // same attribute.
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZNXEXPORTENTRY &known = entries[i];
        if (std::memcmp(&known.Material, &entry.Material, sizeof entry.Material) == 0 &&
            known.HasName == entry.HasName &&
            (!entry.HasName || strcasecmp(known.Name.c_str(), entry.Name.c_str()) == 0))
            return static_cast<DWORD>(i);
    }
    entries.push_back(std::move(entry));
    return static_cast<DWORD>(entries.size() - 1);
}

ID3DXMesh *CZNXScene::BuildExportMesh(std::vector<ZNXEXPORTENTRY> &entries)
{
    entries.clear();
    // Brushes first, then overlays' generated faces.
    const std::vector<ZNFACE *> faces = ExportFaces();
    // A face of n vertices becomes n - 2 triangles: a quad gives 2, a pentagon 3; faces under 3
    // vertices give none.
    uint64_t triangles = 0;
    for (const ZNFACE *face : faces)
        if (face->GetVertexCount() >= 3)
            triangles += static_cast<uint64_t>(face->GetVertexCount() - 2);
    // No triangles gives no mesh, which WriteMesh turns into the .X failure code.
    if (!triangles)
        return nullptr;
    if (triangles > 0xFFFFFFFFu / 3)
        Throw(ZNERR_OUT_OF_MEMORY);
    ID3DXMesh *created = nullptr;
    // Every triangle gets its own three vertices; welding in WriteMesh merges the equal ones
    // later.
    const HRESULT hr = D3DXCreateMeshFVF(static_cast<DWORD>(triangles), static_cast<DWORD>(3 * triangles), kLoadOptions,
                                         kExportFVF, nullptr, &created);
    if (FAILED(hr))
        ThrowFor(hr);
    MeshPtr mesh(created);
    void *rawVertices = nullptr;
    DWORD *attributes = nullptr;
    mesh->LockVertexBuffer(0, &rawVertices);
    mesh->LockAttributeBuffer(0, &attributes);
    auto *out = static_cast<float *>(rawVertices);
    DWORD t = 0;
    for (ZNFACE *face : faces) {
        const SHORT n = face->GetVertexCount();
        if (n < 3)
            continue;
        const ZNVERTEX *v = face->GetVertices();
        const DWORD entry = FaceEntry(face, entries);
        // A fan from corner 0: a quad gives (0, 1, 2) and (0, 2, 3).
        for (SHORT k = 0; k + 2 < n; ++k, ++t) {
            SHORT corner[3] = {0, static_cast<SHORT>(k + 1), static_cast<SHORT>(k + 2)};
            if (const WORD *list = face->m_TriIndices) {
                // A stored triangle list replaces the fan for triangle k only when all three of
                // its indices lie inside the face.
                const bool fits = list[3 * k] < n && list[3 * k + 1] < n && list[3 * k + 2] < n;
                if (fits)
                    for (int c = 0; c < 3; ++c)
                        corner[c] = static_cast<SHORT>(list[3 * k + c]);
            }
            for (int c = 0; c < 3; ++c) {
                const ZNVERTEX &src = v[corner[c]];
                // The second texture pair of ZNVERTEX is dropped to fit the one-pair export
                // layout.
                const float values[8] = {src.x, src.y, src.z, src.nx, src.ny, src.nz, src.tu, src.tv};
                // Vertex 3t + c starts at float (3t + c) × 8, so triangle 1's first corner starts
                // at float 24.
                std::memcpy(out + (3 * static_cast<size_t>(t) + c) * 8, values, sizeof values);
                mesh->SetIndex(3 * t + c, 3 * t + c);
            }
            attributes[t] = entry;
        }
    }
    mesh->UnlockVertexBuffer();
    mesh->UnlockAttributeBuffer();
    return mesh.release();
}

void CZNXScene::WriteMesh(const char *path)
{
    std::vector<ZNXEXPORTENTRY> entries;
    MeshPtr mesh(BuildExportMesh(entries));
    if (!mesh)
        Throw(ZNERR_XFILE_FAILED);
    D3DXWELDEPSILONS epsilons;
    float *all = reinterpret_cast<float *>(&epsilons);
    // D3DXWELDEPSILONS is 17 floats (position, blend weights, normal, point size, specular,
    // diffuse, eight texture coordinates, tangent, binormal, tessellation factor), and all get the
    // same tolerance.
    std::fill(all, all + 17, kWeldEpsilon);
    HRESULT hr = D3DXWeldVertices(mesh.get(), 0, &epsilons, nullptr, nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr))
        hr = mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr);
    if (FAILED(hr))
        ThrowFor(hr);
    std::vector<D3DXMATERIAL> table(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        table[i].MatD3D = entries[i].Material;
        // The names point into entries, which lives until the save below is done.
        table[i].pTextureFilename = entries[i].HasName ? entries[i].Name.data() : nullptr;
    }
    // A save that fails is reported: the caller would otherwise announce a file that is not there.
    hr = D3DXSaveMeshToX(path, mesh.get(), nullptr, table.data(), nullptr, static_cast<DWORD>(table.size()),
                         D3DXF_FILEFORMAT_BINARY);
    m_WriteError = FAILED(hr) ? errno : 0;
    if (FAILED(hr))
        ThrowFor(hr);
}
