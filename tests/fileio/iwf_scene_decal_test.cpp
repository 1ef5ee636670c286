// Overlays through IWF: the decal mesh body and its extra overlay information as written, round
// trips of real decals, placement in groups and meshes, and damaged decal chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor/editor_doc.h"
#include "fileio/file_errors.h"
#include "iwf_scene_fixture.h"
#include "scene/object_type.h"
#include "scene/overlay.h"

namespace
{

// The first chunk of that id on the level, as a copy (id 0 when there is none).
IwfNode Find(const std::vector<IwfNode> &level, uint16_t id)
{
    for (const IwfNode &n : level)
        if (n.id == id)
            return n;
    // A default node has id 0 and no children, so a caller can test the id before trusting the
    // copy.
    return IwfNode{};
}

char *NewName(const std::string &text)
{
    char *name = new char[text.size() + 1];
    // Copying size() + 1 bytes brings the terminating NUL along. The tests hand the buffer to an
    // overlay's m_Name and never free it themselves.
    std::memcpy(name, text.c_str(), text.size() + 1);
    return name;
}

IwfBody DecalBody(uint32_t mask, const std::string &name = "")
{
    IwfBody b;
    // The layout is one name length byte, the name, two zero 32-bit words, then the mask. The
    // tests pair mask 0x01 with a matrix alone and 0x02 with the box extents alone. For example,
    // DecalBody(0x02, "Inner") is 1 + 5 + 4 + 4 + 4 = 18 bytes.
    b.U8(static_cast<uint8_t>(name.size())).Str(name).U32(0).U32(0).U32(mask);
    return b;
}

void ExpectNear(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b, float tolerance = 1e-4f)
{
    // Each axis is checked on its own, so a failure names the component that is off.
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A document with the cube (-64, -128, -64)-(64, 0, 64) and overlays built over it.
class DecalTest : public IwfSceneTest
{
protected:
    void SetUp() override
    {
        IwfSceneTest::SetUp();
        // The top face of this cube lies at y = 0. An overlay placed at height 0 within 64 of the
        // centre in x and z reaches that face and builds faces from it. One placed far away builds
        // none.
        ZnBuildBox(*document.NewBrush(), {-64, -128, -64}, {64, 0, 64});
    }
    void TearDown() override
    {
        // The document's brushes and overlays are emptied before the base fixture tears down, so
        // each test starts from the cube again.
        document.DeleteContents();
        IwfSceneTest::TearDown();
    }
    // Wraps each overlay in an overlay selection entry and writes only that selection, under the
    // given save flags, into a fresh memory stream. The result is the stream's bytes, ready for
    // IwfParse.
    IwfBytes Save(const std::vector<CZNOverlay *> &overlays, DWORD flags)
    {
        std::vector<ZNSELECTIONENTRY> entries;
        for (CZNOverlay *o : overlays) {
            ZNSELECTIONENTRY e;
            e.Type = ZNSELECT_OVERLAY;
            // The selection entry holds the object as an integer, so the pointer goes through
            // reinterpret_cast.
            e.Object = reinterpret_cast<uintptr_t>(o);
            entries.push_back(e);
        }
        CZNMemoryStreamIO stream;
        stream.Open(nullptr, 0, ZNSTREAM_WRITE, false);
        CZNIWFScene scene(Context());
        scene.SaveObjects(stream, entries, flags, nullptr);
        return IwfStreamBytes(stream);
    }
    CZNEDITORDoc document;
};

} // namespace

TEST_F(DecalTest, TheBodyOfADefaultBoxByteForByte)
{
    CZNOverlay *overlay = document.NewOverlay({5, 6, 7});
    overlay->m_Name = NewName("Decal");
    // Hidden, auto rebuild 1 and surfaces off 2 give known values for the style word and the
    // two-byte extra child.
    overlay->m_Flags |= ZNOVERLAY_HIDDEN;
    overlay->m_AutoRebuild = 1;
    overlay->m_SurfacesOff = 2;
    const IwfBytes bytes = Save({overlay}, IWFSAVE_ALL);
    const IwfNode found = Find(IwfParse(bytes), 0x21);
    const IwfNode *decal = &found;
    ASSERT_EQ(decal->id, 0x21);
    EXPECT_TRUE(decal->author.empty());

    IwfBody expected;
    // The expected body is name length 5, "Decal", two zero words, then mask 7. Mask 7 is followed
    // by the matrix, the extents and the style word.
    expected.U8(5).Str("Decal").U32(0).U32(0).U32(7);
    // The matrix is row major as D3DX stores it: an identity with the overlay's position 5, 6, 7
    // in the last row.
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    for (float v : matrix)
        expected.F32(v);
    // Extents are ±30 in the box's own frame. The style word 0x08 comes from the hidden flag.
    expected.F32(-30).F32(-30).F32(-30).F32(30).F32(30).F32(30).U32(0x08);
    // The fixed part is 1 + 4 + 4 + 4 = 13 bytes of head, 64 bytes of matrix, 24 of extents and 4
    // of style, which is 105. The 5 name bytes make 110.
    EXPECT_EQ(decal->data.size(), 105u + 5u);
    EXPECT_EQ(decal->data, expected.bytes);

    // No faces: the extra information is the only child.
    ASSERT_EQ(IwfIds(decal->children), (std::vector<uint16_t>{0x2003}));
    EXPECT_EQ(decal->children[0].author, "TOVRA");
    // The two bytes are the auto rebuild value 1, then the surfaces off value 2.
    EXPECT_EQ(decal->children[0].data, (IwfBytes{1, 2}));

    // A visible overlay has no style bit; without the extra flag there is no child.
    overlay->m_Flags = 0;
    // The save flags keep everything except the extra overlay information.
    const IwfNode plainNode = Find(IwfParse(Save({overlay}, IWFSAVE_ALL & ~IWFSAVE_EXTRA_OVERLAY_INFO)), 0x21);
    const IwfNode *plain = &plainNode;
    ASSERT_EQ(plain->id, 0x21);
    // The style word starts at 13 + 64 + 24 = 101, shifted by the 5 name bytes.
    EXPECT_EQ(IwfGet32(plain->data, 101 + 5), 0u);
    EXPECT_TRUE(plain->children.empty());
}

TEST_F(DecalTest, FacesAreStoredRelativeToTheBoxCentre)
{
    CZNOverlay *overlay = document.NewOverlay({5, 0, 7});
    overlay->Rebuild();
    ASSERT_EQ(overlay->GetFaceCount(), 1u);
    const IwfNode found = Find(IwfParse(Save({overlay}, IWFSAVE_ALL)), 0x21);
    const IwfNode *decal = &found;
    // Once the overlay has a face, a surface chunk 0x30 follows the extra information. The vertex
    // block 0x50 sits inside that surface.
    ASSERT_EQ(IwfIds(decal->children), (std::vector<uint16_t>{0x2003, 0x30}));
    const IwfNode vertexNode = Find(decal->children[1].children, 0x50);
    const IwfNode *vertices = &vertexNode;
    ASSERT_EQ(vertices->id, 0x50);
    // Vertex block: format, total, blocks, then tag, count, mask and per vertex position first.
    const size_t first = 1 + 4 + 4 + 1 + 2 + 4;
    const D3DXVECTOR3 stored(IwfGetF(vertices->data, first), IwfGetF(vertices->data, first + 4),
                             IwfGetF(vertices->data, first + 8));
    // The box here is unrotated, so adding the overlay's position (5, 0, 7) to the stored point
    // must give the world vertex.
    ExpectNear(stored + D3DXVECTOR3(5, 0, 7), overlay->GetFace(0)->GetVector(0));
    // The face lies on the cube top at y = 0 and the box centre is also at height 0, so the stored
    // height is 0.
    EXPECT_NEAR(stored.y, 0.0f, 1e-5f);
}

TEST_F(DecalTest, ARotatedBoxRoundTripsCornersFacesAndFaceFlags)
{
    CZNOverlay *overlay = document.NewOverlay({3, 0, -4});
    overlay->m_Name = NewName("Turned");
    overlay->Rotate(20, 35, 10, nullptr, 0);
    overlay->Rebuild();
    ASSERT_GT(overlay->GetFaceCount(), 0u);
    // The flag set on the whole overlay first, then face 0 overridden, lets the check below tell
    // per-face values apart.
    overlay->SetFaceFlag(5);
    overlay->GetFace(0)->m_FaceFlag = 9;
    const IwfBytes bytes = Save({overlay}, IWFSAVE_ALL);

    CZNIWFScene scene(Context());
    ASSERT_EQ(Load(scene, bytes, true), 0);
    ASSERT_EQ(scene.m_Overlays.size(), 1u);
    CZNOverlay *read = scene.m_Overlays[0];
    EXPECT_STREQ(read->m_Name, "Turned");
    EXPECT_EQ(read->GetFaceFlag(), 1); // the overlay's own flag is not stored
    for (int k = 0; k < 8; ++k)
        ExpectNear(read->GetCorner(k), overlay->GetCorner(k));
    ASSERT_EQ(read->GetFaceCount(), overlay->GetFaceCount());
    for (DWORD i = 0; i < read->GetFaceCount(); ++i) {
        const ZNFACE *a = overlay->GetFace(i);
        const ZNFACE *b = read->GetFace(i);
        EXPECT_EQ(b->m_ObjectType, ZNOBJECT_OVERLAYFACE);
        // Face 0 keeps its own 9 and every other face keeps the 5 set through the overlay, so the
        // flags are stored face by face.
        EXPECT_EQ(b->m_FaceFlag, i == 0 ? 9 : 5);
        ExpectNear(b->m_Normal, a->m_Normal);
        ASSERT_EQ(b->GetVertexCount(), a->GetVertexCount());
        for (short k = 0; k < a->GetVertexCount(); ++k)
            ExpectNear(b->GetVector(k), a->GetVector(k));
    }
    // Clear releases what the load created, so nothing from this scene outlives the test.
    scene.Clear(IWFSAVE_ALL);
}

TEST_F(DecalTest, AReadOverlayKeepsItsStoredFaces)
{
    CZNOverlay *overlay = document.NewOverlay({0, 0, 0});
    // Turning auto rebuild on builds faces at once: one face is expected without a Rebuild call.
    overlay->SetAutoRebuildFlag(1);
    ASSERT_EQ(overlay->GetFaceCount(), 1u);
    const IwfBytes bytes = Save({overlay}, IWFSAVE_ALL);
    const IwfBytes withoutExtra = Save({overlay}, IWFSAVE_ALL & ~IWFSAVE_EXTRA_OVERLAY_INFO);

    // The brushes change before the load; the read overlay is not built again.
    document.DeleteContents();
    // A much smaller cube replaces the original. Had the load rebuilt the overlay, its faces would
    // come from this cube instead of the stored ones.
    ZnBuildBox(*document.NewBrush(), {-10, -10, -10}, {10, 10, 10});
    CZNIWFScene scene(Context());
    ASSERT_EQ(Load(scene, bytes, true), 0);
    CZNOverlay *read = scene.m_Overlays.at(0);
    EXPECT_EQ(read->GetAutoRebuildFlag(), 1);
    EXPECT_EQ(read->m_SurfacesOff, 0);
    ASSERT_EQ(read->GetFaceCount(), 1u);
    ExpectNear(read->GetExtents().Min, D3DXVECTOR3(-30, 0, -30));
    // The upward normal is the one from the old cube top, carried in the saved vertices.
    ExpectNear(read->GetFace(0)->GetVertexNormal(0), D3DXVECTOR3(0, 1, 0));
    scene.Clear(IWFSAVE_ALL);

    // Without the extra information both bytes stay 0.
    CZNIWFScene bare(Context());
    ASSERT_EQ(Load(bare, withoutExtra, true), 0);
    EXPECT_EQ(bare.m_Overlays.at(0)->GetAutoRebuildFlag(), 0);
    EXPECT_EQ(bare.m_Overlays.at(0)->m_SurfacesOff, 0);
    bare.Clear(IWFSAVE_ALL);
}

TEST_F(DecalTest, AGroupedOverlayIsWrittenInsideItsGroupAndJoinsIt)
{
    CZNOverlay *overlay = document.NewOverlay({0, 0, 0});
    CZNGROUP *group = Group("Signs");
    group->AddChild(overlay);
    const IwfBytes bytes = Save({overlay}, IWFSAVE_ALL);
    const std::vector<IwfNode> top = IwfParse(bytes);
    // Find returns id 0 here: the decal is not written at the top level.
    EXPECT_EQ(Find(top, 0x21).id, 0);
    const IwfNode groupNode = Find(top, 0x10);
    const IwfNode *written = &groupNode;
    ASSERT_EQ(written->id, 0x10);
    EXPECT_EQ(IwfIds(written->children), (std::vector<uint16_t>{0x21}));

    CZNIWFScene scene(Context());
    ASSERT_EQ(Load(scene, bytes, true), 0);
    ASSERT_EQ(scene.m_Groups.size(), 1u);
    ASSERT_EQ(scene.m_Overlays.size(), 1u);
    // The link is checked both ways: the overlay names its group, and the group lists the overlay
    // as its first child.
    EXPECT_EQ(scene.m_Overlays[0]->GetGroup(), scene.m_Groups[0]);
    EXPECT_EQ(scene.m_Groups[0]->GetChild(0), scene.m_Overlays[0]);
    scene.Clear(IWFSAVE_ALL);
    overlay->FreeFromParent();
    groups.clear(); // deleted with the overlay's leaving
}

// A turned overlay in a group, saved, opened and saved again, gives the same bytes: its box frame
// goes back as it was read, not as a frame made again from the corners read, which can differ in
// the last bits. Once the overlay moves, the frame follows its new corners. (The overlay lies away
// from the brush: it has no faces.)
TEST_F(DecalTest, AReadGroupedOverlaySavesAgainByteForByte)
{
    const float turns[][3] = {{20, 35, 10}, {0, 45, 0}, {33, 71, 12}, {-17, 8, 59}};
    // Each turn is run alone inside the loop body, with its own scene, group and clean-up, so one
    // failing turn still reports the others.
    for (const auto &turn : turns) {
        SCOPED_TRACE(std::to_string(turn[0]) + " " + std::to_string(turn[1]) + " " + std::to_string(turn[2]));
        CZNOverlay *overlay = document.NewOverlay({317.3f, -1.7f, -411.9f});
        overlay->m_Name = NewName("Grouped");
        overlay->Rotate(turn[0], turn[1], turn[2], nullptr, 0);
        overlay->Rebuild();
        ASSERT_EQ(overlay->GetFaceCount(), 0u);
        CZNGROUP *group = Group("Signs");
        group->AddChild(overlay);
        const IwfBytes bytes = Save({overlay}, IWFSAVE_ALL);

        CZNIWFScene scene(Context());
        ASSERT_EQ(Load(scene, bytes, true), 0);
        ASSERT_EQ(scene.m_Overlays.size(), 1u);
        CZNOverlay *read = scene.m_Overlays[0];
        ASSERT_EQ(read->GetGroup(), scene.m_Groups.at(0));
        // The second save is made from the read overlay. Equality with the first bytes shows the
        // read frame went back unchanged.
        const IwfBytes again = Save({read}, IWFSAVE_ALL);
        // IwfDifference reports where the two byte runs first part, to locate a rounding change.
        EXPECT_TRUE(again == bytes) << "first difference " << IwfDifference(again, bytes);

        const D3DXVECTOR3 step(16, 0, 0);
        // After a move the frame must follow the new corners, so the reloaded corners are compared
        // with the original corners shifted by 16 in x.
        read->Move(&step, 0);
        const IwfBytes moved = Save({read}, IWFSAVE_ALL);
        CZNIWFScene second(Context());
        ASSERT_EQ(Load(second, moved, true), 0);
        for (int k = 0; k < 8; ++k)
            ExpectNear(second.m_Overlays.at(0)->GetCorner(k), overlay->GetCorner(k) + step, 1e-3f);
        second.Clear(IWFSAVE_ALL);
        scene.Clear(IWFSAVE_ALL);
        overlay->FreeFromParent();
        groups.clear(); // deleted with the overlay's leaving
    }
}

// A turned overlay's faces are stored in its box frame, and a frame in float cannot take every
// point there and back exactly. Opened again, the faces lie where they were saved from (most of
// them exactly), and from then on saving and opening again gives the same bytes: the point stored
// is one that the frame takes back to the very corner wherever there is one, not merely the
// nearest float to the inverse, which moved corners a float step back and forth on every save.
TEST_F(DecalTest, TurnedOverlayFacesSaveAgainToTheSameBytes)
{
    const float turns[][3] = {{20, 35, 10}, {0, 45, 0}, {33, 71, 12}, {-17, 8, 59}, {0, 0, 1}};
    const D3DXVECTOR3 places[] = {{3, 0, -4}, {41.7f, 0, -23.3f}};
    // These counts gather over every place and turn, and are judged once after the loops.
    int corners = 0, exact = 0;
    for (const D3DXVECTOR3 &place : places) {
        for (const auto &turn : turns) {
            SCOPED_TRACE(std::to_string(place.x) + ": " + std::to_string(turn[0]) + " " + std::to_string(turn[1]) +
                         " " + std::to_string(turn[2]));
            CZNOverlay *overlay = document.NewOverlay(place);
            overlay->Rotate(turn[0], turn[1], turn[2], nullptr, 0);
            overlay->Rebuild();
            ASSERT_GT(overlay->GetFaceCount(), 0u);
            const IwfBytes first = Save({overlay}, IWFSAVE_ALL);

            CZNIWFScene scene(Context());
            ASSERT_EQ(Load(scene, first, true), 0);
            CZNOverlay *read = scene.m_Overlays.at(0);
            ASSERT_EQ(read->GetFaceCount(), overlay->GetFaceCount());
            for (DWORD i = 0; i < read->GetFaceCount(); ++i) {
                const ZNFACE *a = overlay->GetFace(i);
                const ZNFACE *b = read->GetFace(i);
                ASSERT_EQ(b->GetVertexCount(), a->GetVertexCount());
                for (short k = 0; k < a->GetVertexCount(); ++k) {
                    ExpectNear(b->GetVector(k), a->GetVector(k), 1e-5f);
                    ++corners;
                    // The comparison adds 1 when a read vertex equals the saved one bit for bit.
                    exact += b->GetVector(k) == a->GetVector(k);
                }
            }
            const IwfBytes second = Save({read}, IWFSAVE_ALL);
            CZNIWFScene again(Context());
            ASSERT_EQ(Load(again, second, true), 0);
            const IwfBytes third = Save({again.m_Overlays.at(0)}, IWFSAVE_ALL);
            // The third save is compared with the second, not the first. Only from the first
            // reload on must the bytes stay fixed.
            EXPECT_TRUE(third == second) << "first difference " << IwfDifference(third, second);
            again.Clear(IWFSAVE_ALL);
            scene.Clear(IWFSAVE_ALL);
            // Deleting the overlay before the next pass leaves only the cube in the document, so
            // each pass saves a single overlay.
            document.DeleteOverlay(overlay);
        }
    }
    // This needs more than three quarters exact. For example, 31 of 40 passes because 124 > 120,
    // and 30 of 40 fails. Comparing with whole numbers avoids a division.
    EXPECT_GT(exact * 4, corners * 3) << exact << " of " << corners << " corners came back exactly";
}

// Each case gives a name for the test, the parent chunk id the decal is put under, the code Load
// must return, and whether the inner overlay must end up in a group.
struct PlacementCase {
    const char *name;
    uint16_t parent;
    LONG code;
    bool grouped;
};

class DecalPlacementTest : public IwfSceneTest, public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P(DecalPlacementTest, JoinsOnlyAGroup)
{
    const PlacementCase &c = GetParam();
    IwfBody box = DecalBody(0x02, "Inner");
    // Mask 0x02 is followed by extents ±1 and no matrix, so corner 1 of the loaded box must be (1,
    // 1, 1).
    box.F32(-1).F32(-1).F32(-1).F32(1).F32(1).F32(1);
    const IwfNode decal = IwfChunk(0x21, box.bytes);
    // A group body is a single zero name length byte. A decal parent gets a bare decal head. Any
    // other id gets a name byte and three zero words.
    IwfBytes parentBody = c.parent == 0x10 ? IwfBody().U8(0).bytes
                          : c.parent == 0x21 ? DecalBody(0).bytes
                                             : IwfBody().U8(0).U32(0).U32(0).U32(0).bytes;
    // A surface takes one zero word instead and is then wrapped in a mesh chunk, putting the decal
    // two levels down.
    if (c.parent == 0x30)
        parentBody = IwfBody().U32(0).bytes;
    IwfNode parent = IwfChunk(c.parent, parentBody, {decal});
    if (c.parent == 0x30)
        parent = IwfChunk(0x20, IwfBody().U8(0).U32(0).U32(0).U32(0).bytes, {parent});
    CZNIWFScene scene(Context());
    EXPECT_EQ(Load(scene, IwfBuild({IwfSignature(), parent}), true), c.code);
    if (c.code == 0) {
        CZNOverlay *inner = nullptr;
        // The overlay is found by name because a decal parent also loads as an overlay of its own.
        for (CZNOverlay *o : scene.m_Overlays)
            if (o->m_Name && std::strcmp(o->m_Name, "Inner") == 0)
                inner = o;
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->GetGroup() != nullptr, c.grouped);
        ExpectNear(inner->GetCorner(1), D3DXVECTOR3(1, 1, 1));
    }
    scene.Clear(IWFSAVE_ALL);
}

// The lambda names each instance after its case, so a failure reads as
// Parents/DecalPlacementTest.JoinsOnlyAGroup/Surface.
INSTANTIATE_TEST_SUITE_P(Parents, DecalPlacementTest,
                         ::testing::Values(PlacementCase{"Group", 0x10, 0, true}, PlacementCase{"Mesh", 0x20, 0, false},
                                           PlacementCase{"DecalMesh", 0x21, 0, false},
                                           PlacementCase{"Surface", 0x30, static_cast<LONG>(ZNERR_IWF_NO_CHUNK), false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DecalTest, ExtraInformationOutsideADecalIsOutOfPlace)
{
    const IwfNode extra = IwfChunk(0x2003, IwfBody().U8(1).U8(1).bytes, {}, "TOVRA");
    CZNIWFScene top(Context());
    // At the top level the extra information chunk is refused with ZNERR_IWF_NO_CHUNK, and inside
    // a mesh in the same way.
    EXPECT_EQ(Load(top, IwfBuild({IwfSignature(), extra}), true), static_cast<LONG>(ZNERR_IWF_NO_CHUNK));
    top.Clear(IWFSAVE_ALL);
    CZNIWFScene inMesh(Context());
    EXPECT_EQ(Load(inMesh, IwfBuild({IwfSignature(), IwfChunk(0x20, IwfBody().U8(0).U32(0).U32(0).U32(0).bytes, {extra})}),
                   true),
              static_cast<LONG>(ZNERR_IWF_NO_CHUNK));
    inMesh.Clear(IWFSAVE_ALL);
    // Cut short: one byte of two.
    CZNIWFScene shortBody(Context());
    // Inside a decal it is accepted, but one byte where two are read gives ZNERR_IWF_BAD_LENGTHS.
    EXPECT_EQ(Load(shortBody, IwfBuild({IwfSignature(), IwfChunk(0x21, DecalBody(0).bytes,
                                                                 {IwfChunk(0x2003, IwfBody().U8(1).bytes, {}, "TOVRA")})}),
                   true),
              static_cast<LONG>(ZNERR_IWF_BAD_LENGTHS));
    shortBody.Clear(IWFSAVE_ALL);
}

TEST_F(DecalTest, AFlatBoxSavesAndLoadsWithoutHarm)
{
    // A box of no height has no inverse: its faces are stored relative to its centre.
    CZNOverlay *overlay = document.NewOverlay({0, 0, 0});
    overlay->Rebuild();
    ASSERT_EQ(overlay->GetFaceCount(), 1u);
    for (int k = 0; k < 8; ++k) {
        D3DXVECTOR3 c = overlay->GetCorner(k);
        // Every corner is pressed to height 0, so the box has no height.
        c.y = 0;
        overlay->SetCorner(k, c);
    }
    const IwfBytes bytes = Save({overlay}, IWFSAVE_ALL);
    CZNIWFScene scene(Context());
    ASSERT_EQ(Load(scene, bytes, true), 0);
    CZNOverlay *read = scene.m_Overlays.at(0);
    ASSERT_EQ(read->GetFaceCount(), 1u);
    for (short k = 0; k < read->GetFace(0)->GetVertexCount(); ++k) {
        const D3DXVECTOR3 p = read->GetFace(0)->GetVector(k);
        // Finite coordinates show the stored faces did not pass through the singular inverse.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(std::isfinite(read->GetCorner(k).x));
    scene.Clear(IWFSAVE_ALL);
}

TEST_F(DecalTest, ADecalWithoutExtentsGetsTheDefaultBox)
{
    // Mask 0x01 is followed by a matrix alone, and the body ends without extents.
    IwfBody body = DecalBody(0x01);
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 100, 0, 0);
    // The D3DX matrix is written row by row, so the translation 100 lands in the last row as the
    // save writes it.
    for (auto &row : move.m)
        for (float v : row)
            body.F32(v);
    CZNIWFScene scene(Context());
    ASSERT_EQ(Load(scene, IwfBuild({IwfSignature(), IwfChunk(0x21, body.bytes)}), true), 0);
    const ZNBBOX bounds = scene.m_Overlays.at(0)->GetBounds(0);
    // The default box of ±30 is centred on the translated 100: 100 - 30 = 70 and 100 + 30 = 130 in
    // x.
    ExpectNear(bounds.Min, D3DXVECTOR3(70, -30, -30));
    ExpectNear(bounds.Max, D3DXVECTOR3(130, 30, 30));
    scene.Clear(IWFSAVE_ALL);
}

TEST_F(DecalTest, ANameLongerThanTheBodyFailsCleanly)
{
    // The name claims 255 bytes of a 3-byte body; in a group the overlay must leave it again.
    IwfBody body;
    body.U8(255).Str("abc");
    for (bool grouped : {false, true}) {
        const IwfNode decal = IwfChunk(0x21, body.bytes);
        const IwfNode top = grouped ? IwfChunk(0x10, IwfBody().U8(0).bytes, {decal}) : decal;
        CZNIWFScene scene(Context());
        EXPECT_EQ(Load(scene, IwfBuild({IwfSignature(), top}), true), static_cast<LONG>(ZNERR_IWF_BAD_LENGTHS));
        // The failed load leaves no overlay behind.
        EXPECT_TRUE(scene.m_Overlays.empty());
        if (grouped) {
            ASSERT_EQ(scene.m_Groups.size(), 1u);
            // In the grouped case the group chunk loads, but the overlay that failed must not stay
            // among its children.
            EXPECT_EQ(scene.m_Groups[0]->GetChildCount(), 0u);
        }
        scene.Clear(IWFSAVE_ALL);
    }
}

TEST_F(DecalTest, TheWholeDocumentSaveWritesOverlays)
{
    CZNOverlay *overlay = document.NewOverlay({0, 0, 0});
    overlay->Rebuild();
    CZNMemoryStreamIO stream;
    stream.Open(nullptr, 0, ZNSTREAM_WRITE, false);
    CZNIWFScene scene(Context());
    // The whole document is saved through its scene lists, with only the thumbnail left out.
    scene.SaveScene(stream, document.SceneLists(), IWFSAVE_ALL & ~IWFSAVE_THUMBNAIL, nullptr);
    const std::vector<IwfNode> top = IwfParse(IwfStreamBytes(stream));
    const std::vector<uint16_t> ids = IwfIds(top);
    // Overlays follow the brushes.
    const auto mesh = std::find(ids.begin(), ids.end(), 0x20);
    const auto decal = std::find(ids.begin(), ids.end(), 0x21);
    ASSERT_NE(mesh, ids.end());
    ASSERT_NE(decal, ids.end());
    // Comparing the two iterators compares positions in the chunk order: the first mesh must come
    // before the first decal.
    EXPECT_LT(mesh, decal);
}

namespace
{

// The texture table of a save lists the textures in the order its faces are met: brushes first,
// then overlays.
TEST_F(DecalTest, TheTextureTableListsBrushTexturesBeforeOverlayTextures)
{
    CZNTexture *wall = AddTexture("wall.bmp", 1);
    CZNTexture *decal = AddTexture("decal.bmp", 2);
    ZNBRUSH *brush = document.GetBrushList();
    brush->SetTexture(wall, 0);
    CZNOverlay *overlay = document.NewOverlay({0, 0, 0});
    overlay->SetAutoRebuildFlag(1);
    ASSERT_GT(overlay->GetFaceCount(), 0u);
    overlay->SetTexture(decal, 1);

    // The overlay is listed first in the selection, so the table order below comes from the save
    // itself, not from the order of entries.
    std::vector<ZNSELECTIONENTRY> entries(2);
    entries[0].Type = ZNSELECT_OVERLAY;
    entries[0].Object = reinterpret_cast<uintptr_t>(overlay);
    entries[1].Type = ZNSELECT_BRUSH;
    entries[1].Object = reinterpret_cast<uintptr_t>(brush);
    CZNMemoryStreamIO stream;
    stream.Open(nullptr, 0, ZNSTREAM_WRITE, false);
    CZNIWFScene scene(Context());
    scene.SaveObjects(stream, entries, IWFSAVE_ALL, nullptr);
    ASSERT_EQ(scene.m_TextureRefs.size(), 2u);
    EXPECT_STREQ(scene.m_TextureRefs[0].Name, "wall.bmp");
    EXPECT_STREQ(scene.m_TextureRefs[1].Name, "decal.bmp");
    // FreeLists releases the lists the save filled, including the texture references checked
    // above.
    scene.FreeLists();
}

} // namespace
