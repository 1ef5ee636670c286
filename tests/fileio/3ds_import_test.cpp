// 3DS import: the sample files with their pictures, meshes, materials and texture maps built in
// the test, and the keyframer hierarchy.
#include "3ds_import_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "support/shapes.h"

using namespace zn3ds;

namespace
{

// Tests the 3DS importer on sample files and on files built in the test from chunk helpers. The
// built files cover meshes, materials, texture maps and keyframer nodes. Each test loads any
// pictures it needs through the fixture, queues any answers on the reporter, and then calls
// Import; the second argument true gives a silent import, while false lets the importer ask
// questions and report missing pictures. Checks then read the resulting brushes, material refs,
// texture refs and groups through Scene(). Small helpers read vertex positions, compare vectors
// with a tolerance, and parse a sample's raw mesh bytes as an independent reference.
D3DXVECTOR3 Pos(ZNFACE *face, int v)
{
    // v indexes the face's vertex array directly, and only the position is kept; texture
    // coordinates and normals are dropped.
    const ZNVERTEX &x = face->GetVertices()[v];
    return {x.x, x.y, x.z};
}

void ExpectNear(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b)
{
    // The 1e-5 tolerance absorbs rounding from pivot subtraction, scaling and matrix transforms,
    // so exact equality is not required.
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}


// The points and faces of the named object of a sample, read straight from the bytes: the
// object's mesh holds its point chunk first, then the face chunk further on.
struct RawMesh {
    // Positions in file order and file axes, with no y/z exchange, so tests must swap them before
    // comparing.
    std::vector<D3DXVECTOR3> points;
    // Index triples in file order, before the importer reverses the winding.
    std::vector<Face> faces;
};

float FloatAt(const BYTE *p)
{
    float f;
    // memcpy reads the little-endian float without an unaligned pointer cast; this relies on the
    // host also being little-endian.
    std::memcpy(&f, p, 4);
    return f;
}

// Finds the first occurrence of the name's bytes, skips the mesh chunk header that follows, and
// walks the mesh's children. It collects the point chunk and returns as soon as the face chunk is
// read. An unknown name gives an empty mesh.
RawMesh FindRawMesh(const Bytes &file, const std::string &name)
{
    RawMesh mesh;
    const Bytes key = Str(name);
    auto it = std::search(file.begin(), file.end(), key.begin(), key.end());
    if (it == file.end())
        return mesh;
    // at now points just past the matched name bytes.
    size_t at = static_cast<size_t>(it - file.begin()) + key.size();
    // 0x4100 header, then the first child.
    at += 6;
    // Stops once a full 6-byte chunk header no longer fits in the file.
    while (at + 6 <= file.size()) {
        // Chunk ids and lengths are little-endian; the length includes the 6-byte header.
        const WORD id = static_cast<WORD>(file[at] | file[at + 1] << 8);
        const DWORD length = file[at + 2] | file[at + 3] << 8 | file[at + 4] << 16 | static_cast<DWORD>(file[at + 5]) << 24;
        if (id == 0x4110) {
            // The count word follows the header, so the first record starts 8 bytes in; for
            // example, point 2 starts at at + 8 + 24.
            const WORD n = static_cast<WORD>(file[at + 6] | file[at + 7] << 8);
            for (WORD i = 0; i < n; ++i) {
                const BYTE *p = &file[at + 8 + i * 12];
                mesh.points.push_back({FloatAt(p), FloatAt(p + 4), FloatAt(p + 8)});
            }
        } else if (id == 0x4120) {
            const WORD n = static_cast<WORD>(file[at + 6] | file[at + 7] << 8);
            for (WORD i = 0; i < n; ++i) {
                // Each face record is 8 bytes: three index words, then a flags word that this
                // parser ignores.
                const BYTE *p = &file[at + 8 + i * 8];
                mesh.faces.push_back({static_cast<WORD>(p[0] | p[1] << 8), static_cast<WORD>(p[2] | p[3] << 8),
                                      static_cast<WORD>(p[4] | p[5] << 8)});
            }
            // Chunks after the face list are never read.
            return mesh;
        }
        // Because the length counts its own header, this lands on the next sibling's header.
        at += length;
    }
    return mesh;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The samples

TEST_F(Import3dsTest, SampleGivesNineDetailBoxesOfTwelveTrianglesWithoutGroups)
{
    // Pictures are loaded before the import so the sample's maps resolve and nothing is reported
    // missing.
    LoadTexture("IMAGE1.jpg");
    LoadTexture("IMAGE2.jpg");
    LoadTexture("CWALL02.jpg");
    const Bytes file = ReadData("test1.3ds");
    // The bytes are kept in file so the raw mesh can be parsed again below as a reference.
    ASSERT_EQ(Import(file, false), 0);

    std::vector<std::string> names;
    for (ZNBRUSH *b : Scene().m_Brushes) {
        // m_Name may be null, because an empty object name gives no name.
        names.emplace_back(b->m_Name ? b->m_Name : "");
        EXPECT_EQ(b->GetFaceCount(), 12u);
        EXPECT_EQ(b->m_Flags, static_cast<DWORD>(ZNBRUSH_DETAIL));
        EXPECT_EQ(b->GetParent(), nullptr);
        for (DWORD f = 0; f < b->GetFaceCount(); ++f) {
            EXPECT_EQ(b->GetFace(f)->m_Style, static_cast<DWORD>(ZNFACESTYLE_LOCKUV));
            EXPECT_EQ(b->GetFace(f)->GetVertexCount(), 3);
        }
    }
    // Nine brushes in file order; the sample has no Box03.
    EXPECT_EQ(names, (std::vector<std::string>{"Box01", "Box02", "Box04", "Box05", "Box06", "Box07", "Box08", "Box09",
                                               "Box10"}));
    EXPECT_TRUE(Scene().m_Groups.empty());
    // Nodes and matrices are gone after the load.
    EXPECT_TRUE(Scene().GetNodes().empty());
    EXPECT_TRUE(Scene().GetMeshMatrices().empty());

    // Box01's face 0 is file face (2, 0, 3): vertices from points 3, 0, 2 with y and z exchanged.
    const RawMesh raw = FindRawMesh(file, "Box01");
    ASSERT_GE(raw.faces.size(), 1u);
    EXPECT_EQ(raw.faces[0].a, 2);
    EXPECT_EQ(raw.faces[0].b, 0);
    EXPECT_EQ(raw.faces[0].c, 3);
    ZNFACE *face = Brush(0)->GetFace(0);
    // The winding is reversed: file face (a, b, c) = (2, 0, 3) gives vertices (c, b, a) = (3, 0,
    // 2). Editor y is file z, and editor z is file y.
    const WORD order[3] = {3, 0, 2};
    for (int v = 0; v < 3; ++v) {
        const D3DXVECTOR3 &p = raw.points.at(order[v]);
        ExpectNear(Pos(face, v), {p.x, p.z, p.y});
    }
    // The box lies where its points are: the pivot (-0, -0, -0) moved nothing.
    ZNBBOX box = Brush(0)->GetBoundingBox(0);
    // The minimum editor y is the minimum of the file z values, because of the axis exchange.
    float minY = raw.points[0].z;
    for (const D3DXVECTOR3 &p : raw.points)
        minY = std::min(minY, p.z);
    EXPECT_FLOAT_EQ(box.Min.y, minY);
}

// The import's pass over each mesh gives every corner the same bits as that corner's own sum over
// its shared faces.
TEST_F(Import3dsTest, SampleVertexNormalsAreEachCornersOwnSum)
{
    ASSERT_EQ(Import(ReadData("test1.3ds"), true), 0);
    ASSERT_FALSE(Scene().m_Brushes.empty());
    for (ZNBRUSH *b : Scene().m_Brushes) {
        // Snapshot of the normals exactly as the import left them.
        const std::vector<D3DXVECTOR3> imported = ZnVertexNormals(*b);
        for (DWORD f = 0; f < b->GetFaceCount(); ++f)
            b->CalculateVertexNormals(f, 1);
        const std::vector<D3DXVECTOR3> own = ZnVertexNormals(*b);
        ASSERT_EQ(imported.size(), own.size());
        // memcmp demands bitwise equality, not a tolerance, so the import must add the shared
        // faces in the same order as the per-face calculation.
        EXPECT_EQ(std::memcmp(imported.data(), own.data(), own.size() * sizeof(D3DXVECTOR3)), 0)
            << (b->m_Name ? b->m_Name : "");
    }
}

TEST_F(Import3dsTest, SampleMaterialsMatchTheirPicturesAndJoinTheSharedList)
{
    CZNTexture *image1 = LoadTexture("IMAGE1.jpg");
    CZNTexture *image2 = LoadTexture("IMAGE2.jpg");
    CZNTexture *wall = LoadTexture("CWALL02.jpg");
    // A list of five, as the editor starts with.
    for (int i = 0; i < 5; ++i) {
        editor.AddMaterial("Base " + std::to_string(i));
    }
    ASSERT_EQ(Import(ReadData("test1.3ds"), false), 0);

    // Refs come in file order, which is why the names below are not sorted.
    ASSERT_EQ(Scene().m_MaterialRefs.size(), 3u);
    const char *names[3] = {"2 - Default", "1 - Default", "3 - Default"};
    CZNTexture *pictures[3] = {image1, wall, image2};
    for (size_t i = 0; i < 3; ++i) {
        const ZNMATERIALREF &ref = Scene().m_MaterialRefs[i];
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(ref.Name, names[i]);
        // Owned 0 means the material lives in the shared list rather than in the scene; Index is
        // its slot there, so the first import lands at builtIn + 5.
        EXPECT_EQ(ref.Owned, 0);
        EXPECT_EQ(ref.Index, builtIn + 5 + i);
        EXPECT_EQ(Materials()->GetElement(ref.Index), ref.Material);
        EXPECT_FLOAT_EQ(ref.MapAmount, 1.0f);
        ASSERT_GE(ref.TextureRef, 0);
        EXPECT_EQ(Scene().m_TextureRefs[static_cast<size_t>(ref.TextureRef)].Texture, pictures[i]);
        EXPECT_EQ(ref.Material->GetTexture(), pictures[i]);
        const D3DMATERIAL9 m = ref.Material->GetD3DMaterial();
        // Colour bytes are divided by 255, for example 150 / 255 = 0.5882353 and 229 / 255 =
        // 0.8980393.
        EXPECT_NEAR(m.Ambient.r, 0.5882353f, 1e-6f);
        EXPECT_NEAR(m.Diffuse.g, 1.0f, 1e-6f);
        EXPECT_NEAR(m.Specular.b, 0.8980393f, 1e-6f);
        EXPECT_NEAR(m.Power, 10.0f, 1e-4f);
        EXPECT_FLOAT_EQ(m.Diffuse.a, 1.0f);
    }
    // Every picture was preloaded and no name clashed, so no question was asked and nothing was
    // reported missing.
    EXPECT_TRUE(reporter.Entries().empty());
    EXPECT_TRUE(reporter.MissingResources().empty());
    // Faces carry the texture of their group's material and no blending.
    for (ZNBRUSH *b : Scene().m_Brushes)
        for (DWORD f = 0; f < b->GetFaceCount(); ++f) {
            // -1 marks a face without blending; transparent materials set real blend values
            // instead.
            EXPECT_EQ(b->GetFace(f)->m_SrcBlend, -1);
            EXPECT_NE(b->GetFace(f)->GetTexture(), nullptr);
        }
}

TEST_F(Import3dsTest, SilentSampleOwnsItsMaterials)
{
    // Count taken before the import to show the shared list is left untouched.
    const DWORD before = Materials()->GetElementCount();
    ASSERT_EQ(Import(ReadData("test1.3ds"), true), 0);
    ASSERT_EQ(Scene().m_MaterialRefs.size(), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        EXPECT_EQ(Scene().m_MaterialRefs[i].Owned, 1);
        // In a silent import the scene owns its materials, and Index counts from 0 within the
        // scene's own list.
        EXPECT_EQ(Scene().m_MaterialRefs[i].Index, i);
    }
    EXPECT_EQ(Materials()->GetElementCount(), before);
    // Nothing loaded, yet a silent import reports nothing.
    EXPECT_TRUE(reporter.MissingResources().empty());
}

// An import handed only what a context must hold (texture manager, wrapper, material list) asks
// and reports nothing: the pictures the manager lacks stay unresolved, and a material matched by
// name alone comes in as the file's own.
TEST_F(Import3dsTest, AnImportWithoutAReporterTakesTheSilentAnswers)
{
    // Added with default data, so it matches the file's material by name only.
    const DWORD listed = editor.AddMaterial("1 - Default");
    ZNSCENECONTEXT bare;
    bare.Textures = Context().Textures;
    bare.Wrapper = Context().Wrapper;
    bare.Materials = Context().Materials;
    // The context has no reporter, so questions take their silent answers and missing pictures are
    // not reported.
    ASSERT_EQ(Import(ReadData("test1.3ds"), false, &bare), 0);
    ASSERT_EQ(Scene().m_TextureRefs.size(), 3u);
    for (const ZNTEXTUREREF &ref : Scene().m_TextureRefs)
        EXPECT_EQ(ref.Texture, nullptr) << ref.Name;
    ASSERT_EQ(Scene().m_MaterialRefs.size(), 3u);
    const ZNMATERIALREF &named = Scene().m_MaterialRefs[1];
    EXPECT_STREQ(named.Name, "1 - Default");
    // A name-only match is not reused; the new material gets the " #1" suffix, as when the user
    // answers No.
    EXPECT_STREQ(named.Material->GetName(), "1 - Default #1");
    EXPECT_NE(named.Index, listed);
    // The renamed material is still appended to the shared list.
    EXPECT_EQ(Materials()->GetElement(named.Index), named.Material);
}

TEST_F(Import3dsTest, UpperCaseMapNameResolvesOrIsReportedMissing)
{
    ASSERT_EQ(Import(ReadData("cube_with_diffuse_texture.3DS"), false), 0);
    ASSERT_EQ(reporter.MissingResources().size(), 1u);
    // The missing name is reported exactly as the file spells it, in upper case.
    EXPECT_EQ(reporter.MissingResources()[0], std::vector<std::string>{"TEST.PNG"});
    // Importer, materials and reporter are reset so the second import starts fresh.
    importer.reset();
    editor.ResetMaterials();
    reporter.Clear();

    // The picture on disk is spelled in lower case; the upper-case map name still resolves to it,
    // so the lookup ignores case.
    CZNTexture *picture = LoadTexture("test.png");
    ASSERT_EQ(Import(ReadData("cube_with_diffuse_texture.3DS"), false), 0);
    ASSERT_EQ(Scene().m_TextureRefs.size(), 1u);
    // The ref keeps the file's spelling even though it resolved to the lower-case picture.
    EXPECT_STREQ(Scene().m_TextureRefs[0].Name, "TEST.PNG");
    EXPECT_EQ(Scene().m_TextureRefs[0].Texture, picture);
    EXPECT_TRUE(reporter.MissingResources().empty());
}

// ---------------------------------------------------------------------------------------------
// Meshes

TEST_F(Import3dsTest, AxesAreExchangedAndFacesReversed)
{
    // One triangle whose points and texture coordinates are all distinct, so any mix-up in the
    // vertex order shows.
    const Bytes file = File(Object("Tri", Cat({Points({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), Faces({{0, 1, 2}}),
                                               TexCoords({{0.25f, 0.75f}, {0.5f, 0.5f}, {1.0f, 0.0f}})})));
    ASSERT_EQ(Import(file, true), 0);
    ASSERT_EQ(Scene().m_Brushes.size(), 1u);
    ZNFACE *face = Brush(0)->GetFace(0);
    ASSERT_NE(face, nullptr);
    // Vertex 0 is file point 2 (7, 8, 9) with y and z exchanged, giving (7, 9, 8).
    ExpectNear(Pos(face, 0), {7, 9, 8});
    ExpectNear(Pos(face, 1), {4, 6, 5});
    ExpectNear(Pos(face, 2), {1, 3, 2});
    // Vertex 2 is file point 0: tu stays 0.25, while tv is negated from 0.75 to -0.75.
    EXPECT_FLOAT_EQ(face->GetVertices()[2].tu, 0.25f);
    EXPECT_FLOAT_EQ(face->GetVertices()[2].tv, -0.75f);
    EXPECT_STREQ(Brush(0)->m_Name, "Tri");
    // Bounds come from the geometry.
    ZNBBOX box = Brush(0)->GetBoundingBox(0);
    // The minimum corner (1, 3, 2) is point 0 after the exchange.
    ExpectNear(box.Min, {1, 3, 2});
    ExpectNear(box.Max, {7, 9, 8});
}

// name becomes the test suffix; mesh holds the children of the 0x4100 chunk; faces and style are
// the expected face count and the expected style of every face.
struct MeshCase {
    const char *name;
    Bytes mesh;
    size_t faces;
    DWORD style;
};

class Import3dsMeshTest : public Import3dsTest, public ::testing::WithParamInterface<MeshCase>
{
};

TEST_P(Import3dsMeshTest, GivesTheFacesItCan)
{
    // Wraps the case's mesh in an object chunk named "M"; one brush is expected even when it ends
    // up with no faces.
    ASSERT_EQ(Import(File(Chunk(0x4000, Cat({Str("M"), Chunk(0x4100, GetParam().mesh)}))), true), 0);
    ASSERT_EQ(Scene().m_Brushes.size(), 1u);
    ASSERT_EQ(Brush(0)->GetFaceCount(), GetParam().faces);
    // With zero faces this loop is empty, so style is never checked for those cases.
    for (DWORD f = 0; f < Brush(0)->GetFaceCount(); ++f)
        EXPECT_EQ(Brush(0)->GetFace(f)->m_Style, GetParam().style);
}

// Unit square in the z = 0 plane with points 0 to 3; any index above 3 is missing.
const std::vector<D3DXVECTOR3> kQuad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The cases cover the following: a 0x4010 chunk marks faces invisible; points or faces alone give
// no faces; chunk order does not matter; a face using index 9 is dropped, so three faces become
// two; a second face list replaces the first; and a texture-coordinate list shorter than the point
// list still lets the face be made.
INSTANTIATE_TEST_SUITE_P(
    Cases, Import3dsMeshTest,
    ::testing::Values(MeshCase{"Plain", Cat({Points(kQuad), Faces({{0, 1, 2}, {0, 2, 3}})}), 2, ZNFACESTYLE_LOCKUV},
                      MeshCase{"Hidden", Cat({Points(kQuad), Chunk(0x4010, {}), Faces({{0, 1, 2}})}), 1,
                               ZNFACESTYLE_LOCKUV | ZNFACESTYLE_INVISIBLE},
                      MeshCase{"PointsWithoutFaces", Points(kQuad), 0, 0},
                      MeshCase{"FacesWithoutPoints", Faces({{0, 1, 2}}), 0, 0},
                      MeshCase{"FacesBeforePoints", Cat({Faces({{0, 1, 2}}), Points(kQuad)}), 1, ZNFACESTYLE_LOCKUV},
                      MeshCase{"MissingPointLeftOut", Cat({Points(kQuad), Faces({{0, 1, 2}, {0, 2, 9}, {1, 2, 3}})}),
                               2, ZNFACESTYLE_LOCKUV},
                      MeshCase{"LaterFacesReplace",
                               Cat({Points(kQuad), Faces({{0, 1, 2}, {0, 2, 3}}), Faces({{1, 2, 3}})}), 1,
                               ZNFACESTYLE_LOCKUV},
                      MeshCase{"ShortTexCoordsGiveZero", Cat({Points(kQuad), TexCoords({{0.5f, 0.5f}}),
                                                              Faces({{0, 1, 2}})}),
                               1, ZNFACESTYLE_LOCKUV}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Import3dsTest, EmptyNamesEmptyEditorAndForeignTopChunks)
{
    // An empty editor chunk followed by an unknown top-level chunk is accepted and yields nothing.
    ASSERT_EQ(Import(Cat({File({}), Chunk(0x1234, {1, 2, 3})}), false), 0);
    EXPECT_TRUE(Scene().m_Brushes.empty());
    EXPECT_TRUE(reporter.MissingResources().empty());

    // An object with an empty name gives a brush whose m_Name is null.
    ASSERT_EQ(Import(File(Triangle("")), true), 0);
    ASSERT_EQ(Scene().m_Brushes.size(), 1u);
    EXPECT_EQ(Brush(0)->m_Name, nullptr);

    // A project file's main chunk is read like a scene's.
    ASSERT_EQ(Import(Cat({Chunk(0x4D4D, {}), Chunk(0xC23D, Chunk(0x3D3D, Triangle("P")))}), true), 0);
    // The empty 0x4D4D chunk adds nothing, so the one brush comes from the 0x3D3D child of the
    // 0xC23D chunk.
    EXPECT_EQ(Scene().m_Brushes.size(), 1u);
}

TEST_F(Import3dsTest, MeshMatrixRowsAreAxesExchanged)
{
    // Kept by a subclass that looks before Load frees the matrices.
    struct Peek : Owner {
        using Owner::Owner;
        std::vector<D3DXMATRIX> seen;
        // Load calls Clear, which frees the matrices; this override copies them just before the
        // base class does so.
        void Clear(DWORD flags) override
        {
            // The guard keeps only a copy taken while matrices exist, so calls made when the list
            // is empty do not overwrite it.
            if (!GetMeshMatrices().empty())
                seen = GetMeshMatrices();
            CZN3DSImport::Clear(flags);
        }
    };
    auto peek = std::make_unique<Peek>(Context());
    // Twelve floats give the file's X, Y and Z rows, then the origin.
    const Bytes file = File(Triangle("T", Chunk(0x4160, F32({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))));
    auto stream = Stream(file);
    // Load is called directly so the Peek subclass, not the fixture's importer, does the work.
    peek->Load(*stream, true);
    ASSERT_EQ(peek->seen.size(), 1u);
    const D3DXMATRIX &m = peek->seen[0];
    // Within each row y and z are exchanged, and the Y and Z rows trade places. File rows (1,2,3),
    // (4,5,6), (7,8,9) and (10,11,12) become (1,3,2), (7,9,8), (4,6,5) and (10,12,11), with a
    // fourth column of 0, 0, 0, 1.
    const float rows[4][4] = {{1, 3, 2, 0}, {7, 9, 8, 0}, {4, 6, 5, 0}, {10, 12, 11, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(m.m[r][c], rows[r][c]) << r << "," << c;
    peek->Clear(0x7FFF);
}

// ---------------------------------------------------------------------------------------------
// Materials

TEST_F(Import3dsTest, ColourFormsAndPercentages)
{
    // The ambient colour comes from bytes (255, 0, 51); the diffuse, specular and shininess chunks
    // come next.
    const Bytes material =
        Material("Paint", Cat({ColourBytes(0xA010, 255, 0, 51),
                               // Only the first child counts.
                               Chunk(0xA020, Cat({Chunk(0x0010, F32({0.5f, 0.25f, 0.125f})),
                                                  Chunk(0x0010, F32({0.9f, 0.9f, 0.9f}))})),
                               // A first child 0x0012 leaves the colour as it was.
                               Chunk(0xA030, Cat({Chunk(0x0012, {1, 2, 3}), Chunk(0x0010, F32({0, 0, 0}))})),
                               Percent(0xA040, 50)}));
    ASSERT_EQ(Import(File(material), true), 0);
    ASSERT_EQ(Scene().m_MaterialRefs.size(), 1u);
    const D3DMATERIAL9 m = Scene().m_MaterialRefs[0].Material->GetD3DMaterial();
    EXPECT_FLOAT_EQ(m.Ambient.r, 1.0f);
    EXPECT_FLOAT_EQ(m.Ambient.g, 0.0f);
    // 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(m.Ambient.b, 51.0f * (1.0f / 255.0f));
    EXPECT_FLOAT_EQ(m.Ambient.a, 1.0f);
    EXPECT_FLOAT_EQ(m.Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(m.Diffuse.b, 0.125f);
    // The specular colour stays at 1, because the first child 0x0012 is skipped and the later
    // float child is ignored.
    EXPECT_FLOAT_EQ(m.Specular.r, 1.0f);
    EXPECT_FLOAT_EQ(m.Specular.b, 1.0f);
    // A shininess percentage of 50 becomes a power of 50.
    EXPECT_FLOAT_EQ(m.Power, 50.0f);
    EXPECT_FLOAT_EQ(m.Emissive.a, 0.0f);
    // No map chunk gives TextureRef -1.
    EXPECT_EQ(Scene().m_MaterialRefs[0].TextureRef, -1);
}

TEST_F(Import3dsTest, TransparencyBlendsItsFacesAndMapAmountLightens)
{
    // 25% transparency gives a diffuse alpha of 1 - 0.25 = 0.75; the empty 0xA081 chunk is the
    // only other child, and glass faces come out two-sided.
    const Bytes glass = Material("Glass", Cat({Percent(0xA050, 25), Chunk(0xA081, {})}));
    const Bytes lit = Material("Lit", Cat({ColourFloats(0xA020, 0.5f, 0.5f, 0.5f), Percent(0xA084, 100),
                                           TextureMap("a.bmp", 0), TextureMap("a.bmp", 50)}));
    // "GLASS" matches "Glass" despite the case. Index 7 lies beyond the three faces and is passed
    // over. "Unknown" names no material.
    const Bytes mesh = Object("M", Cat({Points(kQuad), Faces({{0, 1, 2}, {0, 2, 3}, {1, 2, 3}},
                                                             Cat({FaceGroup("GLASS", {0, 7}), FaceGroup("Lit", {1}),
                                                                  FaceGroup("Unknown", {2})}))}));
    ASSERT_EQ(Import(File(Cat({glass, lit, mesh})), true), 0);
    ASSERT_EQ(Scene().m_MaterialRefs.size(), 2u);
    const D3DMATERIAL9 g = Scene().m_MaterialRefs[0].Material->GetD3DMaterial();
    EXPECT_FLOAT_EQ(g.Diffuse.a, 0.75f);
    const D3DMATERIAL9 l = Scene().m_MaterialRefs[1].Material->GetD3DMaterial();
    // The last map's 50% amount lightens the diffuse colour halfway toward 1: 0.5 + 0.5 × 0.5 =
    // 0.75.
    EXPECT_FLOAT_EQ(l.Diffuse.r, 0.75f);
    EXPECT_FLOAT_EQ(l.Emissive.g, 0.75f);
    // With 0xA084 at 100%, the emissive colour also reads 0.75 and has alpha 1, where the plain
    // material has 0.
    EXPECT_FLOAT_EQ(l.Emissive.a, 1.0f);
    // The last map sets the amount; each map has its own record.
    EXPECT_EQ(Scene().m_TextureRefs.size(), 2u);
    // The two maps of one picture give two texture refs, and the material points at the second
    // one.
    EXPECT_EQ(Scene().m_MaterialRefs[1].TextureRef, 1);

    ZNBRUSH *b = Brush(0);
    // Transparent faces get blend values 4 and 5, where opaque faces keep -1.
    EXPECT_EQ(b->GetFace(0)->m_SrcBlend, 4);
    EXPECT_EQ(b->GetFace(0)->m_DestBlend, 5);
    EXPECT_EQ(b->GetFace(0)->m_Style, static_cast<DWORD>(ZNFACESTYLE_LOCKUV | ZNFACESTYLE_TWOSIDED));
    EXPECT_EQ(b->GetFace(0)->GetMaterial(), 0);
    EXPECT_EQ(b->GetFace(1)->m_SrcBlend, -1);
    EXPECT_EQ(b->GetFace(1)->GetMaterial(), 1);
    // An unknown group name leaves the face as made.
    ZNFACE fresh;
    EXPECT_EQ(b->GetFace(2)->GetMaterial(), fresh.GetMaterial());
    EXPECT_EQ(b->GetFace(2)->m_Style, static_cast<DWORD>(ZNFACESTYLE_LOCKUV));
}

TEST_F(Import3dsTest, InteractiveMaterialsReuseAskAndRename)
{
    // "Brick" with other colours, and "Brick #1", are there already.
    auto add = [&](const char *name, float red) {
        const DWORD index = editor.AddMaterial(name);
        D3DMATERIAL9 value{};
        value.Diffuse = {red, 1, 1, 1};
        value.Ambient = value.Specular = {1, 1, 1, 1};
        editor.Material(index)->SetD3DMaterial(&value);
        return static_cast<int>(index);
    };
    add("Brick", 0.5f);
    add("Brick #1", 0.5f);
    const int same = add("Same", 0.25f);
    // "brick" matches "Brick" by name but has different data, so the importer asks. "SAME" equals
    // "Same" in both name and data. "Other" has Same's data under a new name.
    const Bytes file = File(Cat({Material("brick", ColourFloats(0xA020, 0.75f, 1, 1)),
                                 Material("SAME", ColourFloats(0xA020, 0.25f, 1, 1)),
                                 Material("Other", ColourFloats(0xA020, 0.25f, 1, 1))}));
    // One answer for the single question; No means the importer makes a new material.
    reporter.QueueAnswer(IDNO);
    ASSERT_EQ(Import(file, false), 0);

    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_NE(reporter.Entries()[0].text.find("The material named 'brick' could not be matched"), std::string::npos);
    EXPECT_EQ(reporter.Entries()[0].type, static_cast<unsigned>(MB_YESNO | MB_ICONEXCLAMATION));
    ASSERT_EQ(Scene().m_MaterialRefs.size(), 3u);
    // "brick #1" clashes with the existing "Brick #1" regardless of case, so the suffix moves on
    // to #2.
    EXPECT_STREQ(Scene().m_MaterialRefs[0].Material->GetName(), "brick #2");
    EXPECT_STREQ(Scene().m_MaterialRefs[0].Name, "brick");
    // Equal name and data: reused, nothing asked.
    EXPECT_EQ(Scene().m_MaterialRefs[1].Index, static_cast<DWORD>(same));
    // Equal data under another name: a new material.
    EXPECT_STREQ(Scene().m_MaterialRefs[2].Material->GetName(), "Other");
    // The new material is appended at the end of the shared list.
    EXPECT_EQ(Scene().m_MaterialRefs[2].Index, Materials()->GetElementCount() - 1);

    reporter.Clear();
    // Yes reuses the clashing material, "Brick", the first one added after the built-in materials.
    reporter.QueueAnswer(IDYES);
    ASSERT_EQ(Import(File(Material("Brick", ColourFloats(0xA020, 0.1f, 1, 1))), false), 0);
    EXPECT_EQ(Scene().m_MaterialRefs[0].Index, static_cast<DWORD>(builtIn));
}

TEST_F(Import3dsTest, NumberedNameIsShortenedToFit)
{
    // A 254-character name plus " #1" would be 257 characters; the base is cut to 252 so the
    // result is 255.
    const std::string longName(254, 'x');
    editor.AddMaterial(longName);
    reporter.QueueAnswer(IDNO);
    ASSERT_EQ(Import(File(Material(longName, ColourFloats(0xA020, 0.5f, 0.5f, 0.5f))), false), 0);
    const std::string made = Scene().m_MaterialRefs.at(0).Material->GetName();
    EXPECT_EQ(made.size(), 255u);
    EXPECT_EQ(made.substr(made.size() - 3), " #1");
}

// ---------------------------------------------------------------------------------------------
// Keyframer

class Import3dsNodeTest : public Import3dsTest
{
protected:
    // The brush named name.
    ZNBRUSH *Named(const char *name)
    {
        // A negative index means no brush has that name.
        LONG i = Scene().FindBrushByName(name);
        return i < 0 ? nullptr : Brush(static_cast<size_t>(i));
    }
};

TEST_F(Import3dsNodeTest, ChildrenGroupInNameOrderAndDummiesTakeTheirInstanceName)
{
    const Bytes meshes = Cat({Triangle("Root"), Triangle("b"), Triangle("a"), Triangle("c"), Triangle("W1"),
                              Triangle("W2")});
    // Arguments are the name, node id, parent id (0xFFFF for none) and instance name. Root's
    // children are listed b, a, c; one dummy holds only W3, which has no mesh; "NoMesh" holds only
    // "Gone".
    const Bytes nodes = Cat({Node("Root", 0, 0xFFFF), Node("b", 1, 0), Node("a", 2, 0), Node("c", 3, 0),
                             Node("$$$DUMMY", 4, 0xFFFF, "Wheel"), Node("W1", 5, 4), Node("W2", 6, 4),
                             Node("$$$DUMMY", 7, 0xFFFF), Node("W3", 8, 7), Node("NoMesh", 9, 0xFFFF),
                             Node("Gone", 10, 9)});
    ASSERT_EQ(Import(File(meshes, nodes), true), 0);
    // Only two groups result, because a tree with no meshes under it makes none.
    ASSERT_EQ(Scene().m_Groups.size(), 2u);
    // Roots in name order: "$$$DUMMY" (Wheel), "$$$DUMMY" (unnamed, no meshes: no group), NoMesh, Root.
    CZNGROUP *wheel = Scene().m_Groups[0];
    EXPECT_STREQ(wheel->GetName(), "Wheel");
    ASSERT_EQ(wheel->GetChildCount(), 2u);
    EXPECT_EQ(wheel->GetChild(0), Named("W1"));
    CZNGROUP *root = Scene().m_Groups[1];
    // A mesh node with children gives a group named name + "." + instance; the Root brush itself
    // stays outside it.
    EXPECT_STREQ(root->GetName(), "Root.");
    ASSERT_EQ(root->GetChildCount(), 3u);
    // Children are ordered by name, a, b, c, not by their order in the file.
    EXPECT_EQ(root->GetChild(0), Named("a"));
    EXPECT_EQ(root->GetChild(1), Named("b"));
    EXPECT_EQ(root->GetChild(2), Named("c"));
    EXPECT_EQ(Named("Root")->GetParent(), nullptr);
}

TEST_F(Import3dsNodeTest, NestedGroupsAndAnUnnamedDummy)
{
    const Bytes meshes = Cat({Triangle("Leaf"), Triangle("X")});
    const Bytes nodes = Cat({Node("Top", 0, 0xFFFF, "i"), Node("$$$DUMMY", 1, 0), Node("Leaf", 2, 1),
                             Node("X", 3, 3)}); // X is its own parent: never applied
    ASSERT_EQ(Import(File(meshes, nodes), true), 0);
    ASSERT_EQ(Scene().m_Groups.size(), 1u);
    CZNGROUP *top = Scene().m_Groups[0];
    EXPECT_STREQ(top->GetName(), "Top.i");
    ASSERT_EQ(top->GetChildCount(), 1u);
    auto *inner = static_cast<CZNGROUP *>(top->GetChild(0));
    // A dummy without an instance name gives a group with a null name.
    EXPECT_EQ(inner->GetName(), nullptr);
    EXPECT_EQ(inner->GetChild(0), Named("Leaf"));
    EXPECT_EQ(Named("X")->GetParent(), nullptr);
    // Clear(0x08) deletes the nested group too (LSan would see it otherwise).
    Scene().Clear(0x08);
    // Clearing the groups also resets the parent link of each member brush.
    EXPECT_EQ(Named("Leaf")->GetParent(), nullptr);
}

TEST_F(Import3dsNodeTest, WithoutNodeIdsParentZeroIsTheFirstNode)
{
    // With no node-id chunks, every node reads as id 0, so parent 0 refers to the first node, P.
    // Parent 5 matches nothing.
    const Bytes nodes = Cat({Node("P", 0, 0xFFFF, "", nullptr, false), Node("K", 0, 0, "", nullptr, false),
                             Node("L", 0, 5, "", nullptr, false)});
    ASSERT_EQ(Import(File(Cat({Triangle("K"), Triangle("L")}), nodes), true), 0);
    ASSERT_EQ(Scene().m_Groups.size(), 1u);
    EXPECT_EQ(Scene().m_Groups[0]->GetChild(0), Named("K"));
    // An unmatched parent leaves L without a group.
    EXPECT_EQ(Named("L")->GetParent(), nullptr);
}

struct PivotCase {
    // pivot is in editor axes; scale is the master scale; offset applies only when matrix is set.
    const char *name;
    D3DXVECTOR3 pivot;
    float scale;
    bool matrix; // the quarter turn about y, moved by 5 along x
    D3DXVECTOR3 offset; // the movement of every vertex under the matrix
};

class Import3dsPivotTest : public Import3dsNodeTest, public ::testing::WithParamInterface<PivotCase>
{
};

TEST_P(Import3dsPivotTest, MovesTheMeshIntoItsFrame)
{
    const PivotCase &c = GetParam();
    Bytes more;
    if (c.matrix) // file rows X, Y, Z, origin that give editor rows (0,0,1), (0,1,0), (-1,0,0), (5,0,0)
        more = Chunk(0x4160, F32({0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 0, 0}));
    // File pivot (x, y, z) is stored as (x, z, y).
    const D3DXVECTOR3 filePivot(c.pivot.x, c.pivot.z, c.pivot.y);
    Bytes editor = Triangle("Box01", more);
    // The master-scale chunk is added only when the scale differs from 1.
    if (c.scale != 1.0f)
        editor = Cat({Chunk(0x0100, F32({c.scale})), editor});
    ASSERT_EQ(Import(File(editor, Node("Box01", 0, 0xFFFF, "", &filePivot)), true), 0);
    ZNFACE *face = Brush(0)->GetFace(0);
    // Points (0,0,0), (1,0,0), (0,1,0) in file axes; vertex 0 is point 2 = (0, 0, 1) here.
    const D3DXVECTOR3 original[3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, 0}};
    // A zero pivot leaves the mesh as read, whatever the master scale.
    const float scale = c.pivot.x != 0.0f || c.pivot.y != 0.0f || c.pivot.z != 0.0f ? c.scale : 1.0f;
    // -0.0f compares equal to 0.0f, so NegativeZeroMovesNothing takes scale 1. For ScaleTwo,
    // vertex 0 is ((0,0,1) - (1,0,0)) × 2 = (-2, 0, 2).
    for (int v = 0; v < 3; ++v) {
        D3DXVECTOR3 expected;
        if (!c.matrix)
            expected = (original[v] - c.pivot) * scale;
        else
            expected = original[v] + c.offset;
        ExpectNear(Pos(face, v), expected);
    }
    // Bounds follow the moved vertices.
    ZNBBOX box = Brush(0)->GetBoundingBox(0);
    // The minimum corner comes from point (0,0,0): in ScaleTwo it is (-1,0,0) × 2 = (-2, 0, 0); in
    // QuarterTurn it is (0, 0, -1).
    ExpectNear(box.Min, c.matrix ? D3DXVECTOR3(0, 0, 0) + c.offset : (D3DXVECTOR3(0, 0, 0) - c.pivot) * scale);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Import3dsPivotTest,
    ::testing::Values(PivotCase{"Identity", {1, 0, 0}, 1.0f, false, {}},
                      PivotCase{"ScaleTwo", {1, 0, 0}, 2.0f, false, {}},
                      PivotCase{"NegativeZeroMovesNothing", {-0.0f, -0.0f, -0.0f}, 2.0f, false, {}},
                      PivotCase{"QuarterTurn", {1, 0, 0}, 1.0f, true, {0, 0, -1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Import3dsNodeTest, ASingularMatrixCountsAsNoPivot)
{
    const D3DXVECTOR3 pivot(1, 0, 0);
    // Only one non-zero entry, so the matrix has determinant zero.
    const Bytes flat = Chunk(0x4160, F32({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(Import(File(Triangle("T", flat), Node("T", 0, 0xFFFF, "", &pivot)), true), 0);
    // Vertex 1 keeps (1, 0, 0); subtracting the pivot would have moved it to the origin.
    ExpectNear(Pos(Brush(0)->GetFace(0), 1), {1, 0, 0});
}
