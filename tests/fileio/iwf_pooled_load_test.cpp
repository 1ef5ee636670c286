// A load handed a task pool finishes its brushes on the pool's threads. The scene, the reference
// counts, the error a damaged image gives and the bytes the scene saves to must be what the same
// load on one thread gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "fileio/file_stream_io.h"
#include "fileio/mesh_finisher.h"
#include "iwf_scene_fixture.h"
#include "platform/os/task_pool.h"
#include "scene/face.h"
#include "scene/face_index_list.h"
#include "scene/object_type.h"

namespace
{

constexpr LONG kBadLengths = LONG(0x89671B5A);
constexpr LONG kNoChunk = LONG(0x89671B5D);

class PooledLoadTest : public IwfSceneTest
{
protected:
    // Brushes of three shapes over the textures and materials in turn, some in nested groups;
    // more faces than a load finishes without its pool, many parts' worth.
    IwfBytes BuildScene()
    {
        for (int i = 0; i < 4; ++i)
            sceneTextures.push_back(AddTexture("t" + std::to_string(i) + ".bmp", i + 1));
        for (int i = 0; i < 3; ++i)
            sceneMaterials.push_back(AddMaterial("M" + std::to_string(i), 0.2f * static_cast<float>(i + 1)));
        CZNGROUP *outer = Group("Outer");
        CZNGROUP *inner = Group("Inner");
        outer->AddChild(inner);
        std::vector<ZNBRUSH *> list;
        size_t faces = 0;
        for (int i = 0; faces < CZNMeshFinisher::kPoolFaces + CZNMeshFinisher::kPoolFaces / 4; ++i) {
            ZNBRUSH *b = Own(new ZNBRUSH);
            const D3DXVECTOR3 lo(static_cast<float>(i % 20) * 3, 0, static_cast<float>(i / 20) * 3);
            if (i % 3 == 0)
                ZnBuildBox(*b, lo, lo + D3DXVECTOR3(2, 1, 2));
            else if (i % 3 == 1)
                ZnBuildWedge(*b, lo, lo + D3DXVECTOR3(2, 2, 1));
            else
                ZnBuildCylinder(*b, lo, 1.0f, 2.0f, 5 + i % 7);
            for (DWORD f = 0; f < b->GetFaceCount(); ++f) {
                if ((i + f) % 5)
                    b->GetFace(f)->SetTexture(sceneTextures[(i + f) % sceneTextures.size()]);
                b->GetFace(f)->SetMaterial(sceneMaterials[(i * 7 + f) % sceneMaterials.size()]);
            }
            if (i % 40 == 1)
                inner->AddChild(b);
            else if (i % 40 == 2)
                outer->AddChild(b);
            list.push_back(b);
            faces += b->GetFaceCount();
        }
        IwfBytes image = SaveObjects(list, IWFSAVE_ALL);
        EXPECT_GT(image.size(), 256u * 1024u);
        return image;
    }

    // The bytes read through a file without a pool, every brush finished on this thread; the
    // code thrown, or 0.
    LONG LoadFromFile(CZNIWFScene &scene, const IwfBytes &bytes)
    {
        const std::string path = dir.File("scene.iwf");
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        CZNFileStreamIO file(path.c_str(), ZNSTREAM_READ);
        try {
            scene.Load(file, true);
        } catch (LONG code) {
            return code;
        }
        return 0;
    }

    std::vector<LONG> Counts() const
    {
        std::vector<LONG> counts;
        for (CZNTexture *t : sceneTextures)
            counts.push_back(t->GetRefCount());
        for (LONG m : sceneMaterials)
            counts.push_back(editor.Material(static_cast<DWORD>(m))->GetReferenceCount());
        counts.push_back(editor.Material(0)->GetReferenceCount());
        return counts;
    }

    // The code a load from memory on the pool throws, or 0.
    static LONG LoadOnPool(CZNIWFScene &scene, const IwfBytes &bytes)
    {
        EXPECT_NE(scene.GetContext().Pool, nullptr);
        return Load(scene, bytes, true);
    }
    // The editor's context with the pool.
    ZNSCENECONTEXT Pooled()
    {
        ZNSCENECONTEXT context = Context();
        context.Pool = &pool;
        return context;
    }

    std::vector<CZNTexture *> sceneTextures;
    std::vector<LONG> sceneMaterials;
    // More threads than the smallest machines have, so the parts do run side by side.
    CZNTaskPool pool{3};
};

// The places of the top level's mesh chunks.
std::vector<size_t> MeshPlaces(const std::vector<IwfNode> &top)
{
    std::vector<size_t> meshes;
    for (size_t i = 0; i < top.size(); ++i)
        if (top[i].id == 0x20)
            meshes.push_back(i);
    return meshes;
}

void ExpectSameBrush(const ZNBRUSH *got, const ZNBRUSH *want, size_t i)
{
    EXPECT_STREQ(got->m_Name ? got->m_Name : "", want->m_Name ? want->m_Name : "") << i;
    EXPECT_EQ(got->m_Flags, want->m_Flags) << i;
    EXPECT_EQ(std::memcmp(&got->m_Bounds, &want->m_Bounds, sizeof(ZNBBOX)), 0) << i;
    ASSERT_EQ(got->GetFaceCount(), want->GetFaceCount()) << i;
    ExpectSameSharedFaceLists(got, want, i);
    if (::testing::Test::HasFatalFailure())
        return;
    for (DWORD f = 0; f < got->GetFaceCount(); ++f) {
        const ZNFACE *a = got->m_Faces[f];
        const ZNFACE *b = want->m_Faces[f];
        EXPECT_EQ(a->GetTexture(), b->GetTexture()) << i << ' ' << f;
        EXPECT_EQ(a->GetMaterial(), b->GetMaterial()) << i << ' ' << f;
        EXPECT_EQ(a->m_Normal, b->m_Normal) << i;
        EXPECT_EQ(a->m_CenterPoint, b->m_CenterPoint) << i;
        ASSERT_EQ(a->GetVertexCount(), b->GetVertexCount()) << i;
        ASSERT_EQ(!a->m_TriIndices, !b->m_TriIndices) << i;
        if (a->m_TriIndices) {
            EXPECT_EQ(std::memcmp(a->m_TriIndices, b->m_TriIndices, sizeof(WORD) * 3 * (a->GetVertexCount() - 2)), 0);
        }
        EXPECT_EQ(std::memcmp(a->m_Vertices, b->m_Vertices, sizeof(ZNVERTEX) * a->GetVertexCount()), 0) << i;
        EXPECT_EQ(
            std::memcmp(a->m_VertexFaceListIndices, b->m_VertexFaceListIndices, sizeof(LONG) * a->GetVertexCount()), 0)
            << i;
    }
}

TEST_F(PooledLoadTest, PoolAndOneThreadGiveTheSameSceneCountsAndBytes)
{
    const IwfBytes image = BuildScene();
    const std::vector<LONG> before = Counts();

    CZNIWFScene fromFile(Context());
    ASSERT_EQ(LoadFromFile(fromFile, image), 0);
    const std::vector<LONG> afterOne = Counts();
    CZNIWFScene fromMemory(Pooled());
    ASSERT_EQ(LoadOnPool(fromMemory, image), 0);
    const std::vector<LONG> afterTwo = Counts();
    // Both loads took the same references.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(afterTwo[i] - afterOne[i], afterOne[i] - before[i]) << i;

    ASSERT_EQ(fromMemory.m_Brushes.size(), fromFile.m_Brushes.size());
    for (size_t i = 0; i < fromFile.m_Brushes.size(); ++i)
        ExpectSameBrush(fromMemory.m_Brushes[i], fromFile.m_Brushes[i], i);
    ASSERT_EQ(fromMemory.m_Groups.size(), 1u);
    const CZNGROUP *outer = fromMemory.m_Groups[0];
    ASSERT_EQ(outer->GetChildCount(), fromFile.m_Groups[0]->GetChildCount());
    for (DWORD c = 1; c < outer->GetChildCount(); ++c) {
        // Members are the brushes at the same places of the lists.
        const auto *member = static_cast<const ZNBRUSH *>(outer->GetChild(c));
        const auto *twin = static_cast<const ZNBRUSH *>(fromFile.m_Groups[0]->GetChild(c));
        const auto at = std::find(fromMemory.m_Brushes.begin(), fromMemory.m_Brushes.end(), member);
        const auto twinAt = std::find(fromFile.m_Brushes.begin(), fromFile.m_Brushes.end(), twin);
        EXPECT_EQ(at - fromMemory.m_Brushes.begin(), twinAt - fromFile.m_Brushes.begin());
        EXPECT_EQ(member->GetParent(), outer);
    }
    // Both save to the same bytes.
    std::vector<ZNBRUSH *> again(fromMemory.m_Brushes.begin(), fromMemory.m_Brushes.end());
    std::vector<ZNBRUSH *> twin(fromFile.m_Brushes.begin(), fromFile.m_Brushes.end());
    EXPECT_EQ(SaveObjects(again, IWFSAVE_ALL), SaveObjects(twin, IWFSAVE_ALL));

    fromMemory.Clear(IWFSAVE_ALL);
    EXPECT_EQ(Counts(), afterOne);
    fromFile.Clear(IWFSAVE_ALL);
    EXPECT_EQ(Counts(), before);
}

TEST_F(PooledLoadTest, BrushesClearedWithoutTheirGroupsLeaveTheGroups)
{
    const IwfBytes image = BuildScene();
    const std::vector<LONG> before = Counts();
    CZNIWFScene scene(Pooled());
    ASSERT_EQ(LoadOnPool(scene, image), 0);
    ASSERT_EQ(scene.m_Groups.size(), 1u);
    CZNGROUP *outer = scene.m_Groups[0];
    scene.Clear(IWFSAVE_BRUSHES);
    EXPECT_TRUE(scene.m_Brushes.empty());
    // Only the nested group is left as a member.
    ASSERT_EQ(outer->GetChildCount(), 1u);
    EXPECT_EQ(GetObjectType(outer->GetChild(0)), ZNOBJECT_GROUP);
    EXPECT_EQ(Counts(), before);
    scene.Clear(IWFSAVE_ALL);
}

// Damage placed into the top level of a large image: the mesh at a position gets a vertex block
// longer than its chunk, or a surface chunk is put where it does not belong. The brushes read
// before it are finished on the pool all the same.
struct DamageCase {
    const char *name;
    std::vector<int> badMeshes; // mesh positions whose vertices overrun their chunk
    int misplacedSurfaceAt;     // a top-level position for a stray surface, or -1
    bool texturesAfterMeshes;   // the texture table moves behind the first hundred meshes
    LONG code;
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

class PooledDamageTest : public PooledLoadTest, public ::testing::WithParamInterface<DamageCase>
{
};

void OverrunVertices(IwfNode &mesh)
{
    for (IwfNode &surface : mesh.children)
        for (IwfNode &child : surface.children)
            if (child.id == 0x50) {
                // The first block's vertex count grows past what the chunk holds.
                child.data[1 + 4 + 4 + 1] = 0xFF;
                child.data[1 + 4 + 4 + 2] = 0x70;
                return;
            }
    FAIL() << "no vertex block";
}

TEST_P(PooledDamageTest, TheFirstDamageInFileOrderIsReported)
{
    const DamageCase &c = GetParam();
    std::vector<IwfNode> top = IwfParse(BuildScene());
    const std::vector<size_t> meshes = MeshPlaces(top);
    ASSERT_GT(meshes.size(), 300u);
    for (int k : c.badMeshes)
        OverrunVertices(top[meshes[static_cast<size_t>(k)]]);
    if (c.texturesAfterMeshes) {
        const auto textures = std::find_if(top.begin(), top.end(), [](const IwfNode &n) { return n.id == 0xA0; });
        ASSERT_NE(textures, top.end());
        IwfNode moved = *textures;
        top.erase(textures);
        top.insert(top.begin() + static_cast<std::ptrdiff_t>(meshes[100]), moved);
    }
    if (c.misplacedSurfaceAt >= 0)
        top.insert(top.begin() + static_cast<std::ptrdiff_t>(meshes[static_cast<size_t>(c.misplacedSurfaceAt)]),
                   IwfChunk(0x30, IwfBody().U32(0).bytes));
    const IwfBytes image = IwfBuild(top);
    const std::vector<LONG> before = Counts();

    CZNIWFScene fromFile(Context());
    EXPECT_EQ(LoadFromFile(fromFile, image), c.code);
    CZNIWFScene fromMemory(Pooled());
    EXPECT_EQ(LoadOnPool(fromMemory, image), c.code);
    if (!c.code) {
        ASSERT_EQ(fromMemory.m_Brushes.size(), fromFile.m_Brushes.size());
        for (size_t i = 0; i < fromFile.m_Brushes.size(); ++i)
            ExpectSameBrush(fromMemory.m_Brushes[i], fromFile.m_Brushes[i], i);
    }
    fromFile.Clear(IWFSAVE_ALL);
    fromMemory.Clear(IWFSAVE_ALL);
    EXPECT_EQ(Counts(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, PooledDamageTest,
                         ::testing::Values(DamageCase{"OneBadMesh", {150}, -1, false, kBadLengths},
                                           DamageCase{"BadMeshBeforeAStraySurface", {120}, 250, false, kBadLengths},
                                           DamageCase{"StraySurfaceBeforeABadMesh", {250}, 120, false, kNoChunk},
                                           DamageCase{"StraySurfaceOnly", {}, 200, false, kNoChunk},
                                           DamageCase{"TwoBadMeshes", {30, 310}, -1, false, kBadLengths},
                                           DamageCase{"TexturesAfterSomeMeshes", {}, -1, true, 0},
                                           DamageCase{"BadMeshBeforeLateTextures", {60}, -1, true, kBadLengths}),
                         [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

TEST_F(PooledLoadTest, MeshesHoldingMoreThanFacesKeepTheirPlaceInTheLists)
{
    std::vector<IwfNode> top = IwfParse(BuildScene());
    const std::vector<size_t> meshes = MeshPlaces(top);
    ASSERT_GT(meshes.size(), 300u);
    // A mesh nested in another is listed right after it.
    top[meshes[50]].children.push_back(top[meshes[51]]);
    top[meshes[200]].children.push_back(top[meshes[10]]);
    const IwfBytes image = IwfBuild(top);

    CZNIWFScene fromFile(Context());
    ASSERT_EQ(LoadFromFile(fromFile, image), 0);
    CZNIWFScene fromMemory(Pooled());
    ASSERT_EQ(LoadOnPool(fromMemory, image), 0);
    ASSERT_EQ(fromMemory.m_Brushes.size(), fromFile.m_Brushes.size());
    for (size_t i = 0; i < fromFile.m_Brushes.size(); ++i)
        ExpectSameBrush(fromMemory.m_Brushes[i], fromFile.m_Brushes[i], i);
    fromFile.Clear(IWFSAVE_ALL);
    fromMemory.Clear(IWFSAVE_ALL);
}

} // namespace
