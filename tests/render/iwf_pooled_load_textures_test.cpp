// A large scene loaded on the UI thread with a task pool has its brushes finished on the pool's
// threads: the device textures must still follow the faces' references, built for the textures
// the faces name and freed once the scene is cleared.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_doc.h"
#include "fileio/iwf_scene.h"
#include "fileio/memory_stream_io.h"
#include "fileio/mesh_finisher.h"
#include "platform/os/task_pool.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/brush.h"
#include "scene/face.h"
#include "scene/selection_entry.h"
#include "support/shapes.h"
#include "support/temp_dir.h"
#include "wrapper_fixture.h"
#include "zip_fixtures.h"

namespace
{

// Owns the brushes and textures the test creates. TearDown frees them and shuts down the
// application's 3D device, which this test initializes itself.
class PooledLoadTexturesTest : public ZnWrapperTest
{
protected:
    void TearDown() override
    {
        for (ZNBRUSH *b : brushes)
            delete b;
        CZNTextureManager *manager = GetEditorApp()->GetTextureManager();
        for (CZNTexture *t : textures) {
            // Each texture is detached from the manager before it is deleted, so the manager keeps
            // no pointer to freed memory.
            manager->DetachTexture(t);
            delete t;
        }
        GetEditorApp()->Get3D()->Shutdown();
        ZnWrapperTest::TearDown();
    }

    std::vector<ZNBRUSH *> brushes;
    std::vector<CZNTexture *> textures;
    ZnTempDir dir;
};

TEST_F(PooledLoadTexturesTest, DeviceTexturesFollowALoadOnThePool)
{
    // This test uses the application's own wrapper on a fresh 64 x 64 window instead of Start, so
    // the texture manager works with that device.
    window = std::make_unique<ZnRecordingWindow>(64, 64);
    ASSERT_EQ(GetEditorApp()->Get3D()->Initialize(window.get()), 1);
    for (int i = 0; i < 2; ++i) {
        const std::string path = dir.File("t" + std::to_string(i) + ".bmp");
        {
            // Each texture gets its own value, written as a 16 x 8 bitmap in the temporary
            // directory.
            const std::string bytes = ZnMakeBmp(16, 8, static_cast<uint32_t>(1 + i));
            std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        auto *texture = new CZNTexture(path.c_str(), nullptr);
        ASSERT_EQ(texture->IsLoaded(), 1);
        GetEditorApp()->GetTextureManager()->AddTexture(texture);
        textures.push_back(texture);
    }
    // More faces than a load finishes without its pool (six a box).
    const int count = static_cast<int>(CZNMeshFinisher::kPoolFaces / 6 + 100) & ~1;
    std::vector<ZNSELECTIONENTRY> entries;
    for (int i = 0; i < count; ++i) {
        auto *b = new ZNBRUSH;
        const D3DXVECTOR3 lo(static_cast<float>(i % 20) * 3, 0, static_cast<float>(i / 20) * 3);
        ZnBuildBox(*b, lo, lo + D3DXVECTOR3(2, 1, 2));
        // Only face 0 of each box names a texture, alternating between the two.
        b->GetFace(0)->SetTexture(textures[static_cast<size_t>(i % 2)]);
        brushes.push_back(b);
        ZNSELECTIONENTRY e{};
        e.Type = ZNSELECT_BRUSH;
        e.Object = reinterpret_cast<uintptr_t>(b);
        entries.push_back(e);
    }
    CZNMemoryStreamIO image;
    image.Open(nullptr, 0, ZNSTREAM_WRITE, false);
    CZNIWFScene writer(CZNEDITORDoc::SceneContext(false));
    writer.SaveObjects(image, entries, IWFSAVE_ALL & ~IWFSAVE_THUMBNAIL, nullptr);
    // The image must pass 128 KiB, so the load really has a large scene to finish.
    ASSERT_GT(image.GetLength(), 128 * 1024);
    // The original brushes are deleted before loading, so every reference counted later comes from
    // the loaded scene, and no device texture exists yet.
    for (ZNBRUSH *b : brushes)
        delete b;
    brushes.clear();
    for (CZNTexture *t : textures)
        ASSERT_EQ(t->GetD3DTexture(), nullptr);

    image.SeekTo(0);
    // Three worker threads finish the loaded brushes.
    CZNTaskPool pool(3);
    ZNSCENECONTEXT pooled = CZNEDITORDoc::SceneContext(false);
    pooled.Pool = &pool;
    CZNIWFScene scene(pooled);
    scene.Load(image, true);
    ASSERT_EQ(scene.m_Brushes.size(), static_cast<size_t>(count));
    for (CZNTexture *t : textures) {
        // Each texture holds exactly count / 2 references, one per face that names it, and has a
        // device texture.
        EXPECT_EQ(t->GetRefCount(), count / 2);
        EXPECT_NE(t->GetD3DTexture(), nullptr);
    }
    // Clearing the scene drops the references to 0 and frees the device textures.
    scene.Clear(IWFSAVE_ALL);
    for (CZNTexture *t : textures) {
        EXPECT_EQ(t->GetRefCount(), 0);
        EXPECT_EQ(t->GetD3DTexture(), nullptr);
    }
}

} // namespace
