// The IWF scene writer: exact bytes of the chunks it writes, their order, and which objects,
// groups, materials and textures a save takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "iwf_scene_fixture.h"
#include "render/camera.h"
#include "render/thumbnail_renderer.h"

namespace
{

using WriterTest = IwfSceneTest;

// Linear search that returns the first node at this level with the given chunk id, or nullptr; it
// does not descend into children, and the pointer stays valid only while the vector lives.
const IwfNode *Find(const std::vector<IwfNode> &level, uint16_t id)
{
    for (const IwfNode &n : level)
        if (n.id == id)
            return &n;
    return nullptr;
}

// Own and total length as the chunk header states them.
std::pair<size_t, uint32_t> Sizes(const IwfNode &n)
{
    // The first value is the payload actually parsed; the second is the stated total, which also
    // covers the chunk's children.
    return {n.data.size(), n.total};
}

// With no objects, even IWFSAVE_ALL yields only the signature chunk and the 76-byte editor options
// chunk, 160 bytes in all.
TEST_F(WriterTest, EmptySelectionWithEverythingIsHeaderSignatureAndOptions)
{
    // An empty selection is passed on purpose, so no texture, material, group or mesh chunks can
    // appear.
    IwfBytes bytes = SaveObjects({}, IWFSAVE_ALL);
    EXPECT_EQ(bytes.size(), 160u);
    auto top = IwfParse(bytes);
    EXPECT_EQ(IwfIds(top), (std::vector<uint16_t>{0x2000, 0x2004}));
    EXPECT_EQ(top[0].author, "TOVRA");
    EXPECT_EQ(std::string(top[0].data.begin(), top[0].data.end()), "-ZN_SIG-");
    // Every chunk but the last closes with 0xF000; the last top-level chunk closes with 0xF001.
    EXPECT_EQ(top[0].endCode, 0xF000);
    EXPECT_EQ(top[1].endCode, 0xF001);
    EXPECT_EQ(top[1].data.size(), 76u);
}

TEST_F(WriterTest, TopLevelOrderOfEveryChunk)
{
    // Each kind of record is made once so that every top-level chunk type has something to write.
    CZNTexture *texture = AddTexture("stone.bmp", 1);
    LONG material = AddMaterial("Stone", 0.75f);
    ZNBRUSH *loose = Cube();
    ZNBRUSH *grouped = Cube({2, 0, 0}, {3, 1, 1});
    // Only the second cube is in a group, so the group chunk holds exactly one mesh and the first
    // cube stays loose.
    Group("G")->AddChild(grouped);
    loose->GetFace(0)->SetTexture(texture);
    loose->GetFace(1)->SetMaterial(material);
    CZNImage thumbnail;
    // Passing an image makes the thumbnail chunk 0x03 appear ahead of the signature.
    thumbnail.AllocImageMem(4, 4, 24, false);

    // The selection lists the grouped brush first; groups still come before loose brushes.
    auto top = IwfParse(SaveObjects({grouped, loose}, IWFSAVE_ALL, &thumbnail));
    // Expected order: thumbnail, signature, textures, materials, groups, meshes, editor options.
    EXPECT_EQ(IwfIds(top), (std::vector<uint16_t>{0x03, 0x2000, 0xA0, 0x90, 0x10, 0x20, 0x2004}));
    // The texture chunk carries one child, 0x2005, which a later test reads as the list of texture
    // CRCs.
    EXPECT_EQ(IwfIds(Find(top, 0xA0)->children), std::vector<uint16_t>{0x2005});
    EXPECT_EQ(IwfIds(Find(top, 0x90)->children), std::vector<uint16_t>{0x2002});
    // The grouped brush is written inside its group chunk, not at top level.
    EXPECT_EQ(IwfIds(Find(top, 0x10)->children), std::vector<uint16_t>{0x20});
    // Checks each end code: the last one must be 0xF001, all before it 0xF000.
    for (size_t i = 0; i < top.size(); ++i)
        EXPECT_EQ(top[i].endCode, i + 1 == top.size() ? 0xF001 : 0xF000);
}

TEST_F(WriterTest, UnitCubeChunkSizesAndFaceRecord)
{
    ZNBRUSH *cube = Cube();
    auto top = IwfParse(SaveObjects({cube}, IWFSAVE_ALL));
    const IwfNode *mesh = Find(top, 0x20);
    ASSERT_TRUE(mesh);
    // The mesh's own data is 41 bytes when unnamed; its stated total of 1417 also counts the
    // surface chunk and its children.
    EXPECT_EQ(Sizes(*mesh), std::make_pair(size_t{41}, 1417u));
    EXPECT_EQ(mesh->data[0], 0);              // no name
    EXPECT_EQ(IwfGet32(mesh->data, 9), 6u);   // bounds and style
    EXPECT_EQ(IwfGetF(mesh->data, 25), 1.0f); // maximum x
    ASSERT_EQ(mesh->children.size(), 1u);
    const IwfNode &surface = mesh->children[0];
    // 166 = a 4-byte face count plus 6 face records of 27 bytes each.
    EXPECT_EQ(Sizes(surface), std::make_pair(size_t{166}, 1355u));
    // Surface children come in a fixed order: the 0x2001 chunk, the vertex block 0x50, then the
    // index block 0x40.
    EXPECT_EQ(IwfIds(surface.children), (std::vector<uint16_t>{0x2001, 0x50, 0x40}));
    EXPECT_EQ(surface.children[0].data.size(), 270u);
    EXPECT_EQ(surface.children[0].author, "TOVRA");
    EXPECT_EQ(surface.children[1].data.size(), 819u);
    EXPECT_EQ(surface.children[1].author, "");
    const IwfBytes &indices = surface.children[2].data;
    ASSERT_EQ(indices.size(), 32u);
    // The first word is the total number of triangle indices over all faces: 6 faces × 3 × (4 − 2)
    // = 36.
    EXPECT_EQ(IwfGet32(indices, 0), 36u);
    // The second word is the face count; each face then gets a 4-byte entry, and 6 × 4 = 24 bytes
    // make the size 32.
    EXPECT_EQ(IwfGet32(indices, 4), 6u);
    // All six faces of the cube are convex, so every per-face entry is zero and no index list
    // follows.
    for (size_t k = 8; k < 32; ++k)
        EXPECT_EQ(indices[k], 0) << k;

    // Face 0 (-x): mask, normal, style, one channel, no texture, no material, no blending.
    const IwfBytes &s = surface.data;
    // The surface data opens with the face count, and the 27-byte face records follow it directly.
    EXPECT_EQ(IwfGet32(s, 0), 6u);
    const size_t f = 4;
    // Layout of a face record: mask at +0, normal at +4..+15, style at +16, channel byte at +20,
    // texture index at +21, material index at +23, blend bytes at +25 and +26.
    EXPECT_EQ(IwfGet32(s, f + 0), 0xB9u);
    EXPECT_EQ(IwfGetF(s, f + 4), -1.0f);
    EXPECT_EQ(IwfGetF(s, f + 8), 0.0f);
    EXPECT_EQ(IwfGet32(s, f + 16), 0u);
    EXPECT_EQ(s[f + 20], 1);
    // 0xFFFF in the 16-bit texture and material slots means the face has no record.
    EXPECT_EQ(IwfGet16(s, f + 21), 0xFFFF);
    EXPECT_EQ(IwfGet16(s, f + 23), 0xFFFF);
    EXPECT_EQ(s[f + 25], 0);
    EXPECT_EQ(s[f + 26], 0);
    // Reading the mask again at +27 shows that records are packed with no padding.
    EXPECT_EQ(IwfGet32(s, f + 27), 0xB9u); // the next record follows at once

    // The vertex block: tag, count, mask, then 32-byte vertices.
    const IwfBytes &v = surface.children[1].data;
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(IwfGet32(v, 1), 24u);
    EXPECT_EQ(IwfGet32(v, 5), 6u);
    EXPECT_EQ(v[9], 16);
    EXPECT_EQ(IwfGet16(v, 10), 4u);
    EXPECT_EQ(IwfGet32(v, 12), 0x45u);
    // Vertices start at offset 16; x is the first float of each 32-byte vertex.
    EXPECT_EQ(IwfGetF(v, 16), cube->GetFace(0)->m_Vertices[0].x);
    // Offset 28 within a vertex holds nz, its last float.
    EXPECT_EQ(IwfGetF(v, 16 + 28), cube->GetFace(0)->m_Vertices[0].nz);
}

// A scene may hold floats that are not finite (a damaged file read in): the level file gets 0
// for each of them and every other value as it is.
TEST_F(WriterTest, FloatsThatAreNotFiniteAreWrittenAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ZNBRUSH *cube = Cube();
    ZNFACE *face = cube->GetFace(0);
    face->m_UPos = nan;
    face->m_VPos = 0.25f;
    // Inf and -inf must be zeroed as well as NaN.
    face->m_VWrap = inf;
    face->m_Rotation.w = -inf;
    face->m_Vertices[0].tu = nan;
    face->m_Vertices[1].tv = inf;
    // Saved before the save, to prove that a finite value next to a zeroed one passes through
    // unchanged.
    const float kept = face->m_Vertices[1].tu;

    CZNIWFScene loaded(Context());
    // The test round-trips: it saves, then loads the bytes back into a fresh scene.
    ASSERT_EQ(Load(loaded, SaveObjects({cube}, IWFSAVE_ALL), true), 0);
    ASSERT_EQ(loaded.m_Brushes.size(), 1u);
    const ZNFACE *back = loaded.m_Brushes[0]->GetFace(0);
    // m_UWrap was never changed and reads back as 1, while the infinite m_VWrap comes back as 0.
    EXPECT_EQ(D3DXVECTOR4(back->m_UPos, back->m_VPos, back->m_UWrap, back->m_VWrap), D3DXVECTOR4(0, 0.25f, 1, 0));
    EXPECT_EQ(back->m_Rotation.w, 0.0f);
    EXPECT_EQ(back->m_Vertices[0].tu, 0.0f);
    EXPECT_EQ(back->m_Vertices[1].tv, 0.0f);
    EXPECT_EQ(back->m_Vertices[1].tu, kept);
    // The loaded scene is cleared before it goes out of scope.
    loaded.Clear(IWFSAVE_ALL);
}

// One style flag, given both as the bit in the face's m_Style and as the bit in the file's style
// word.
struct StyleCase {
    const char *name;
    DWORD face;
    DWORD file;
};

class StyleRemapTest : public IwfSceneTest, public ::testing::WithParamInterface<StyleCase>
{
};

// The bit is swapped on write and swapped back on read.
TEST_P(StyleRemapTest, WritesFileBitAndReadsFaceBit)
{
    ZNBRUSH *cube = Cube();
    cube->GetFace(2)->m_Style = GetParam().face;
    // Saving only brushes gives [signature, mesh], so top[1] below is the mesh chunk.
    IwfBytes bytes = SaveObjects({cube}, IWFSAVE_BRUSHES);
    auto top = IwfParse(bytes);
    const IwfNode &surface = top[1].children[0];
    // Face 2's style word lies at 4 (the count) + 2 × 27 (two earlier records) + 16 (the style
    // offset).
    EXPECT_EQ(IwfGet32(surface.data, 4 + 2 * 27 + 16), GetParam().file);

    CZNIWFScene scene(Context());
    ASSERT_EQ(Load(scene, bytes, true), 0);
    ASSERT_EQ(scene.m_Brushes.size(), 1u);
    EXPECT_EQ(scene.m_Brushes[0]->GetFace(2)->m_Style, GetParam().face);
    scene.Clear(IWFSAVE_ALL);
}

// SkyBox and FullBright trade bits 0x02 and 0x04, LockUV and TwoSided trade 0x08 and 0x10, and
// Invisible keeps 0x01; with all five set, the word is 0x1F both ways.
INSTANTIATE_TEST_SUITE_P(Styles, StyleRemapTest,
                         ::testing::Values(StyleCase{"Invisible", 0x01, 0x01}, StyleCase{"SkyBox", 0x02, 0x04},
                                           StyleCase{"FullBright", 0x04, 0x02}, StyleCase{"LockUV", 0x08, 0x10},
                                           StyleCase{"TwoSided", 0x10, 0x08}, StyleCase{"All", 0x1F, 0x1F}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WriterTest, TextureMaterialAndExtraRecords)
{
    CZNTexture *stone = AddTexture("stone.bmp", 1);
    CZNTexture *grass = AddTexture("grass_long_name.bmp", 2);
    // New faces name material 0, so Brick is used by every face and Unused by none.
    LONG material = AddMaterial("Brick", 0.75f, 12.5f);
    AddMaterial("Unused", 0.1f);
    CZNMATERIAL *record = editor.Material(material);
    record->SetTexture(grass);
    record->SetID(77);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Range = 42.0f;
    record->SetLight(&light);
    ZNBRUSH *cube = Cube();
    cube->GetFace(0)->SetTexture(stone);
    cube->GetFace(3)->SetMaterial(material);
    // Blend values set on face 3 alone show up in bytes +25 and +26 of its record.
    cube->GetFace(3)->m_SrcBlend = 4;
    cube->GetFace(3)->m_DestBlend = 9;

    auto top = IwfParse(SaveObjects({cube}, IWFSAVE_ALL));
    // Textures: the face's texture, then the material's.
    const IwfBytes &t = Find(top, 0xA0)->data;
    // 4-byte count, then per texture 8 bytes plus the name: 8 + 9 for "stone.bmp" and 8 + 19 for
    // "grass_long_name.bmp".
    EXPECT_EQ(t.size(), 4u + (8 + 9) + (8 + 19));
    EXPECT_EQ(IwfGet32(t, 0), 2u);
    // A texture record holds a byte at +0, a 16-bit name length at +1, the name, then a byte and a
    // 32-bit word.
    EXPECT_EQ(t[4], 1);
    EXPECT_EQ(IwfGet16(t, 5), 9u);
    EXPECT_EQ(std::string(t.begin() + 7, t.begin() + 16), "stone.bmp");
    EXPECT_EQ(t[16], 0);
    EXPECT_EQ(IwfGet32(t, 17), 0u);
    // The CRC child lists one word per texture, in the same order as the records.
    const IwfBytes &crcs = Find(top, 0xA0)->children[0].data;
    ASSERT_EQ(crcs.size(), 8u);
    EXPECT_EQ(IwfGet32(crcs, 0), stone->GetCRC());
    EXPECT_EQ(IwfGet32(crcs, 4), grass->GetCRC());

    // Materials: only the used one; colours diffuse, ambient, emissive, specular; power.
    const IwfBytes &m = Find(top, 0x90)->data;
    // Count word, then one record: a length byte and "Brick" (1 + 5), four colours of 16 bytes
    // (64), and power (4), which totals 69 + 5.
    EXPECT_EQ(m.size(), 4u + 69 + 5);
    EXPECT_EQ(IwfGet32(m, 0), 1u);
    EXPECT_EQ(m[4], 5);
    EXPECT_EQ(std::string(m.begin() + 5, m.begin() + 10), "Brick");
    EXPECT_EQ(IwfGetF(m, 10), 0.75f);       // diffuse red
    EXPECT_EQ(IwfGetF(m, 10 + 16), 0.1f);   // ambient red
    EXPECT_EQ(IwfGetF(m, 10 + 32), 0.9f);   // emissive red
    EXPECT_EQ(IwfGetF(m, 10 + 48), 0.5f);   // specular red
    EXPECT_EQ(IwfGetF(m, 10 + 64), 12.5f);  // power
    const IwfBytes &extra = Find(top, 0x90)->children[0].data;
    // The extra material chunk has 112 bytes for each written material; the light comes first and
    // two words follow it.
    ASSERT_EQ(extra.size(), 112u);
    EXPECT_EQ(IwfGet32(extra, 0), 1u);              // light type
    // Range sits 24 bytes into the light data that follows the type word and 48 bytes of colours.
    EXPECT_EQ(IwfGetF(extra, 4 + 48 + 24), 42.0f); // range
    EXPECT_EQ(IwfGet32(extra, 104), 77u);
    // The material's texture is named by its index in the texture chunk, not by a pointer or name.
    EXPECT_EQ(IwfGet32(extra, 108), 1u); // grass is texture record 1

    // The faces name the records.
    const IwfBytes &s = Find(top, 0x20)->children[0].data;
    // Face 0 names stone, texture record 0, at +21.
    EXPECT_EQ(IwfGet16(s, 4 + 21), 0u);
    // Face 3's material slot at +23 holds 0, the position of Brick in the written list.
    EXPECT_EQ(IwfGet16(s, 4 + 3 * 27 + 23), 0u);
    EXPECT_EQ(s[4 + 3 * 27 + 25], 5);
    EXPECT_EQ(s[4 + 3 * 27 + 26], 10);
}

TEST_F(WriterTest, EightBitThumbnailIs12010BytesWithPaletteInRedGreenBlueOrder)
{
    CZNImage thumbnail;
    // 106 × 106 at 8 bits gives 6 header bytes + 256 × 3 palette bytes + 11236 pixel bytes =
    // 12010.
    ASSERT_TRUE(thumbnail.AllocImageMem(106, 106, 8, false));
    // RGBQUAD stores blue, green, red, so red here is 10 and blue is 30.
    thumbnail.GetPalette()[3] = {30, 20, 10, 0}; // blue, green, red
    thumbnail.GetRedPlane()[0] = 3;
    auto top = IwfParse(SaveObjects({}, 0, &thumbnail));
    ASSERT_EQ(top[0].id, 0x03);
    const IwfBytes &t = top[0].data;
    ASSERT_EQ(t.size(), 12010u);
    EXPECT_EQ(IwfGet16(t, 0), 106);
    EXPECT_EQ(IwfGet16(t, 2), 106);
    EXPECT_EQ(IwfGet16(t, 4), 8);
    // The palette is written as red, green, blue, so entry 3 starts at 6 + 3 × 3 = 15 with red =
    // 10.
    EXPECT_EQ(t[6 + 9], 10);
    EXPECT_EQ(t[6 + 10], 20);
    EXPECT_EQ(t[6 + 11], 30);
    // Pixels begin right after the palette at 6 + 768 = 774, and the first one holds palette index
    // 3.
    EXPECT_EQ(t[774], 3);
}

TEST_F(WriterTest, EditorOptionsBlock)
{
    // The option words the save reads are the context's: all 0 but the grids and camera mode 1.
    const float grid = 16.0f, second = 2.5f;
    // Words 20 and 21 carry the two grid floats as raw bits; word 27 holds the camera mode.
    int32_t words[28] = {};
    std::memcpy(&words[21], &grid, 4);
    std::memcpy(&words[20], &second, 4);
    words[27] = 1;
    // The save reads option words through this callback, so the test controls each of them.
    editor.context.OptionWord = [&](int word) { return words[word]; };
    CZNCAMERA *camera = Context().Wrapper->GetCamera();
    // Camera 1 is selected so that its position is the one written; camera 0 is selected again
    // after the save.
    camera->Select(1);
    const D3DXVECTOR3 position = camera->GetPosition();
    auto top = IwfParse(SaveObjects({}, IWFSAVE_EDITOR_OPTIONS));
    camera->Select(0);

    const IwfBytes &o = Find(top, 0x2004)->data;
    ASSERT_EQ(o.size(), 76u);
    // Render mode 4 and default lighting are the wrapper's start values; camera mode 1.
    EXPECT_EQ(IwfGet32(o, 0), 0x01000000u | 0x20u | 0x04000000u);
    EXPECT_EQ(IwfGet32(o, 4), 0u);
    EXPECT_EQ(IwfGetF(o, 8), position.x);
    // Offset 44 holds the camera mode, followed by the two grid floats at 48 and 52.
    EXPECT_EQ(IwfGet32(o, 44), 1u);
    EXPECT_EQ(IwfGetF(o, 48), 16.0f);
    EXPECT_EQ(IwfGetF(o, 52), 2.5f);
    for (size_t k = 56; k < 76; ++k)
        EXPECT_EQ(o[k], 0);
}

// One option word and the single flag bit it should switch; 0 means the word sets nothing.
struct OptionBit {
    int word;
    DWORD bit;
};

class OptionBitTest : public IwfSceneTest, public ::testing::WithParamInterface<OptionBit>
{
};

TEST_P(OptionBitTest, EachOptionFlagSetsItsBit)
{
    int32_t words[28] = {};
    // Mode 2 keeps both camera-mode flags clear, so XOR against the base shows only the tested
    // bit.
    words[27] = 2; // neither camera-mode bit
    editor.context.OptionWord = [&](int word) { return words[word]; };
    CZNIWFScene scene(Context());
    scene.GatherEditorOptions();
    // Base flags are taken with every tested word at 0.
    const DWORD base = scene.m_EditorOptions.Flags;
    words[GetParam().word] = 1;
    scene.GatherEditorOptions();
    // XOR isolates the change caused by one word going 0 → 1; word 8 is expected to change
    // nothing.
    EXPECT_EQ(scene.m_EditorOptions.Flags ^ base, GetParam().bit);
}

// Words 20, 21 (grids) and 27 (camera mode) are not flags and do not appear in the list.
INSTANTIATE_TEST_SUITE_P(
    Bits, OptionBitTest,
    ::testing::Values(OptionBit{0, 0x00001000}, OptionBit{1, 0x00000040}, OptionBit{2, 0x00002000},
                      OptionBit{3, 0x00010000}, OptionBit{4, 0x00000400}, OptionBit{5, 0x00000001},
                      OptionBit{6, 0x00000002}, OptionBit{7, 0x00800000}, OptionBit{8, 0}, OptionBit{9, 0x00020000},
                      OptionBit{10, 0x00100000}, OptionBit{11, 0x00080000}, OptionBit{12, 0x00040000},
                      OptionBit{13, 0x00200000}, OptionBit{14, 0x00400000}, OptionBit{15, 0x00008000},
                      OptionBit{16, 0x00004000}, OptionBit{17, 0x00000100}, OptionBit{18, 0x00000080},
                      OptionBit{19, 0x00000200}, OptionBit{24, 0x10000000}, OptionBit{25, 0x08000000}),
    [](const auto &info) { return "Word" + std::to_string(info.param.word); });

TEST_F(WriterTest, RenderModeAndCameraModeBits)
{
    CZN3D *wrapper = Context().Wrapper;
    const DWORD mode = wrapper->GetRenderMode();
    editor.context.OptionWord = [](int) { return 0; }; // camera mode 0
    // Indexed by render mode 1..4; entry 0 is unused. Mask 0x0100001C covers exactly these four
    // bits.
    const DWORD kModeBits[] = {0, 0x10, 0x08, 0x04, 0x01000000};
    for (DWORD m = 1; m <= 4; ++m) {
        wrapper->SetRenderMode(m);
        CZNIWFScene scene(Context());
        scene.GatherEditorOptions();
        EXPECT_EQ(scene.m_EditorOptions.Flags & 0x0100001C, kModeBits[m]) << m;
        // With camera mode 0, bit 0x02000000 is set for every render mode.
        EXPECT_TRUE(scene.m_EditorOptions.Flags & 0x02000000);
        EXPECT_TRUE(scene.m_EditorOptionsPresent);
    }
    // The wrapper's render mode is put back so that later tests see the start value.
    wrapper->SetRenderMode(mode);
}

TEST_F(WriterTest, GroupedBrushWithoutGroupFlagIsWrittenAtTopLevel)
{
    ZNBRUSH *brush = Cube();
    Group("G")->AddChild(brush);
    auto top = IwfParse(SaveObjects({brush}, IWFSAVE_BRUSHES));
    // Without IWFSAVE_GROUPS the brush is written as a loose mesh even though it belongs to a
    // group.
    EXPECT_EQ(IwfIds(top), (std::vector<uint16_t>{0x2000, 0x20}));
}

TEST_F(WriterTest, SavingOneMemberWritesItsWholeRootGroupOnce)
{
    // outer { inner { a }, b, empty {} } and a loose brush c.
    CZNGROUP *outer = Group("Outer");
    CZNGROUP *inner = Group();
    CZNGROUP *empty = Group();
    ZNBRUSH *a = Cube();
    ZNBRUSH *b = Cube({2, 0, 0}, {3, 1, 1});
    ZNBRUSH *c = Cube({4, 0, 0}, {5, 1, 1});
    outer->AddChild(inner);
    inner->AddChild(a);
    outer->AddChild(b);
    outer->AddChild(empty);

    // Only a and the loose c are selected, yet the whole root group of a is written, and written
    // once.
    auto top = IwfParse(SaveObjects({a, c}, IWFSAVE_BRUSHES | IWFSAVE_GROUPS));
    ASSERT_EQ(IwfIds(top), (std::vector<uint16_t>{0x2000, 0x10, 0x20}));
    const IwfNode &g = top[1];
    // Group data is a length byte followed by the name; an unnamed group is the single byte 0.
    EXPECT_EQ(g.data, (IwfBytes{5, 'O', 'u', 't', 'e', 'r'}));
    // Children keep their AddChild order: inner, b, empty.
    ASSERT_EQ(IwfIds(g.children), (std::vector<uint16_t>{0x10, 0x20, 0x10}));
    EXPECT_EQ(g.children[0].data, IwfBytes{0});
    EXPECT_EQ(IwfIds(g.children[0].children), std::vector<uint16_t>{0x20});
    EXPECT_EQ(g.children[2].data, IwfBytes{0});
    EXPECT_TRUE(g.children[2].children.empty());
    // The empty group's total is 1, just its one-byte payload with no children.
    EXPECT_EQ(g.children[2].total, 1u);
}

TEST_F(WriterTest, SaveObjectsTakesUsedMaterialsOnly)
{
    AddMaterial("A", 0.1f);
    LONG used = AddMaterial("B", 0.2f);
    AddMaterial("C", 0.3f);
    ZNBRUSH *cube = Cube();
    for (DWORD i = 0; i < cube->GetFaceCount(); ++i)
        cube->GetFace(i)->SetMaterial(used);
    auto top = IwfParse(SaveObjects({cube}, IWFSAVE_BRUSHES | IWFSAVE_MATERIALS));
    const IwfNode *materials = Find(top, 0x90);
    ASSERT_TRUE(materials);
    EXPECT_EQ(IwfGet32(materials->data, 0), 1u);
    // data[4] is the name length, so data[5] is the first letter of the only written material.
    EXPECT_EQ(materials->data[5], 'B');
}

TEST_F(WriterTest, LongNamesAreCutTo255Bytes)
{
    ZNBRUSH *cube = Cube();
    std::string name(300, 'n');
    cube->m_Name = new char[name.size() + 1];
    std::strcpy(cube->m_Name, name.c_str());
    auto top = IwfParse(SaveObjects({cube}, IWFSAVE_BRUSHES));
    const IwfNode *mesh = Find(top, 0x20);
    ASSERT_TRUE(mesh);
    // A 300-byte name is cut to 255 so that it fits the one-byte length prefix.
    EXPECT_EQ(mesh->data[0], 255);
    EXPECT_EQ(mesh->data.size(), 41u + 255);
}

TEST_F(WriterTest, ConcaveFaceListIsWrittenAndAnOverlongListIsLeftOut)
{
    ZNBRUSH *brush = Own(new ZNBRUSH);
    // An L-shaped face (concave) gets a triangle list; a face too large for a 16-bit count
    // keeps its list in memory but is written without it.
    ZNFACE *l = brush->AddFace(6);
    const D3DXVECTOR3 corners[] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    for (short i = 0; i < 6; ++i)
        l->SetVertex(i, corners[i]);
    brush->CalculateFaceNormals();
    l->BuildTriIndices();
    ASSERT_TRUE(l->m_TriIndices);
    // 3 × 21848 − 6 = 65538 indices cannot be counted in 16 bits.
    const short huge = 21848; // 3 * 21848 - 6 > 65535
    ZNFACE *big = brush->AddFace(huge);
    big->m_TriIndices = static_cast<WORD *>(std::calloc(3 * huge - 6, sizeof(WORD)));

    auto top = IwfParse(SaveObjects({brush}, IWFSAVE_BRUSHES | IWFSAVE_INDICES));
    const IwfNode &surface = Find(top, 0x20)->children[0];
    const IwfNode *indices = Find(surface.children, 0x40);
    ASSERT_TRUE(indices);
    const IwfBytes &d = indices->data;
    // The leading total still counts the left-out face: 12 + 3 × 21846.
    EXPECT_EQ(IwfGet32(d, 0), 12u + 3u * (huge - 2));
    // The L-shaped face's entry: 16-bit count 12 = 3 × (6 − 2), two bytes, then the 12 indices.
    EXPECT_EQ(IwfGet16(d, 8), 12u);
    EXPECT_EQ(d[10], 0x09);
    EXPECT_EQ(d[11], 1);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(IwfGet16(d, 12 + 2 * k), l->m_TriIndices[k]);
    // 8 header bytes + 4 + 24 for the L face + 4 for the big face; its list is not written.
    EXPECT_EQ(d.size(), 12u + 24 + 4);
    // The overlong face's entry is written with count 0 and a zero byte.
    EXPECT_EQ(IwfGet16(d, 36), 0u);
    EXPECT_EQ(d[38], 0);
}

TEST_F(WriterTest, ExportFromSceneCopiesListsAndLeavesTheThumbnailToOptionZero)
{
    CZNIWFScene source(Context());
    ZNBRUSH *cube = Cube();
    source.m_Brushes.push_back(cube);
    LONG index = AddMaterial("M", 0.5f);
    ZNMATERIALREF ref;
    ref.Material = editor.Material(index);
    ref.Owned = 1;
    ref.Index = static_cast<DWORD>(index);
    source.m_MaterialRefs.push_back(ref);
    CZNImage thumbnail;
    thumbnail.AllocImageMem(2, 2, 24, false);

    IWFEXPORTOPTIONS options;
    // Every export option is switched on, and then the thumbnail option alone is switched off.
    for (DWORD &o : options.Option)
        o = 1;
    options.Option[IWFOPT_THUMBNAIL] = 0;
    CZNMemoryStreamIO stream;
    stream.Open(nullptr, 0, ZNSTREAM_WRITE, false);
    CZNIWFScene exporter(Context());
    exporter.ExportFromScene(stream, source, options, &thumbnail);
    // The exporter's copy of the reference is marked not owned, unlike the source's Owned = 1.
    EXPECT_EQ(exporter.m_MaterialRefs[0].Owned, 0);
    // With the thumbnail option at 0 the given image is ignored, so no 0x03 chunk comes first.
    EXPECT_EQ(IwfIds(IwfParse(IwfStreamBytes(stream))), (std::vector<uint16_t>{0x2000, 0x90, 0x20, 0x2004}));
    source.m_MaterialRefs.clear(); // the list owns the material
}

// Stands in for the 3D view: a capture of the given size, white with a dark square.
class CaptureRenderer : public IZNThumbnailRenderer
{
public:
    // Each call returns a new 640 × 640 24-bit image and counts the call.
    CZNImage *CaptureThumbnail(int) override
    {
        ++calls;
        auto *image = new CZNImage;
        image->AllocImageMem(640, 640, 24, false);
        for (DWORD i = 0; i < 640 * 640; ++i) {
            // Column i % 640 and row i / 640 put the dark 320 × 320 square in the first rows and
            // columns.
            const bool dark = (i % 640) < 320 && (i / 640) < 320;
            image->GetRedPlane()[i] = image->GetGreenPlane()[i] = image->GetBluePlane()[i] = dark ? 40 : 255;
        }
        return image;
    }
    int calls = 0;
};

TEST_F(WriterTest, ThumbnailOptionRendersAnEightBitThumbnail)
{
    CaptureRenderer renderer;
    editor.context.Thumbnails = &renderer;
    IWFEXPORTOPTIONS options;
    options.Option[IWFOPT_THUMBNAIL] = 1;
    options.Option[IWFOPT_MESH] = 1;
    CZNMemoryStreamIO stream;
    stream.Open(nullptr, 0, ZNSTREAM_WRITE, false);
    CZNIWFScene scene(Context());
    // No image is passed, so the installed renderer is asked for one.
    scene.SaveObjectsWithOptions(stream, Entries({Cube()}), options, nullptr);
    EXPECT_EQ(renderer.calls, 1);
    auto top = IwfParse(IwfStreamBytes(stream));
    ASSERT_EQ(IwfIds(top), (std::vector<uint16_t>{0x03, 0x2000, 0x20}));
    // The 640 × 640 capture is written as an 8-bit thumbnail of 12010 bytes, the size a 106 × 106
    // image with palette takes.
    EXPECT_EQ(top[0].data.size(), 12010u);
    EXPECT_EQ(IwfGet16(top[0].data, 4), 8);

    // A given image is used as it is, without rendering.
    CZNImage given;
    given.AllocImageMem(3, 3, 24, false);
    CZNMemoryStreamIO again;
    again.Open(nullptr, 0, ZNSTREAM_WRITE, false);
    CZNIWFScene second(Context());
    second.SaveObjectsWithOptions(again, {}, options, &given);
    // The count stays 1: an image passed in is never rendered.
    EXPECT_EQ(renderer.calls, 1);
    // The 3 × 3 24-bit image is written as is: 6 header bytes + 27 pixel bytes, with no palette.
    EXPECT_EQ(IwfParse(IwfStreamBytes(again))[0].data.size(), 6u + 27);
}

// Headless: without a shell no renderer is installed, and the option writes no thumbnail.
TEST_F(WriterTest, ThumbnailOptionWithoutRendererWritesNoThumbnail)
{
    IWFEXPORTOPTIONS options;
    options.Option[IWFOPT_THUMBNAIL] = 1;
    CZNMemoryStreamIO stream;
    stream.Open(nullptr, 0, ZNSTREAM_WRITE, false);
    CZNIWFScene scene(Context());
    scene.SaveObjectsWithOptions(stream, {}, options, nullptr);
    // Only the signature is written: no thumbnail chunk, and no options chunk since that option
    // was not set.
    EXPECT_EQ(IwfIds(IwfParse(IwfStreamBytes(stream))), std::vector<uint16_t>{0x2000});
}

} // namespace
