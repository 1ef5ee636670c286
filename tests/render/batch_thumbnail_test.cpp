// The batch job's thumbnail is rendered in a square frame of its own: one cube comes out the same
// whatever the shape of the 3D view's window, and the window gets its viewport back.
#include <gtest/gtest.h>

#include "editor/editor_doc.h"
#include "fileio/batch_job.h"
#include "fileio/iwf_scene.h"
#include "render/view3d_fixture.h"
#include "scene/brush.h"
#include "scene/face.h"
#include "support/shapes.h"
#include "support/thumbnail_pixels.h"

namespace
{

struct WindowCase {
    const char *name;
    LONG width, height;
};

class BatchThumbnailTest : public ZnView3DTest, public ::testing::WithParamInterface<WindowCase>
{
protected:
    // The thumbnail of one red cube with the device's window at the given size.
    ZnInkBox Thumbnail(LONG width, LONG height, CZNImage *image)
    {
        ZnRecordingWindow target(width, height);
        D3D().SetTargetWindow(&target);
        EXPECT_EQ(D3D().ResetDevice(nullptr), 1);
        ZNBRUSH cube;
        ZnBuildBox(cube, {-32, -32, -32}, {32, 32, 32});
        const int red = Material(0xC02020);
        for (DWORD f = 0; f < cube.GetFaceCount(); ++f)
            cube.GetFace(f)->SetMaterial(red);
        CZNIWFScene scene(CZNEDITORDoc::SceneContext(false));
        ZNMATERIALREF ref;
        ref.Material = D3D().GetMaterialRecord(static_cast<DWORD>(red));
        ref.Index = static_cast<DWORD>(red);
        scene.m_MaterialRefs.push_back(ref);
        scene.m_Brushes.push_back(&cube);
        EXPECT_TRUE(CZNBatchJob::BuildThumbnail(scene, image));
        // The window's viewport is back.
        D3DVIEWPORT9 viewport = {};
        D3D().GetDevice()->GetViewport(&viewport);
        EXPECT_EQ(viewport.Width, static_cast<DWORD>(width));
        EXPECT_EQ(viewport.Height, static_cast<DWORD>(height));
        scene.FreeLists();
        D3D().SetTargetWindow(window.get());
        D3D().ResetDevice(nullptr);
        return ZnThumbnailInk(*image);
    }
};

TEST_P(BatchThumbnailTest, OneCubeIsTheSamePictureWhateverTheWindow)
{
    CZNImage square;
    const ZnInkBox expected = Thumbnail(640, 640, &square);
    ASSERT_EQ(square.GetWidth(), 106u);
    ASSERT_EQ(square.GetHeight(), 106u);
    ASSERT_EQ(square.GetBitsPerPixel(), 8);
    // The cube stands in the middle of the picture, clear of its edges.
    ASSERT_GT(expected.left, 1);
    ASSERT_GT(expected.top, 1);
    ASSERT_LT(expected.right, 104);
    ASSERT_LT(expected.bottom, 104);
    EXPECT_NEAR(expected.left + expected.right, 105, 6);

    CZNImage image;
    const ZnInkBox box = Thumbnail(GetParam().width, GetParam().height, &image);
    ASSERT_EQ(image.GetWidth(), 106u);
    ASSERT_EQ(image.GetHeight(), 106u);
    EXPECT_EQ(image.GetBitsPerPixel(), 8);
    EXPECT_NEAR(box.left, expected.left, 2);
    EXPECT_NEAR(box.right, expected.right, 2);
    EXPECT_NEAR(box.top, expected.top, 2);
    EXPECT_NEAR(box.bottom, expected.bottom, 2);
}

INSTANTIATE_TEST_SUITE_P(Windows, BatchThumbnailTest,
                         ::testing::Values(WindowCase{"Wide700x300", 700, 300}, WindowCase{"Tall300x700", 300, 700},
                                           WindowCase{"Large900x800", 900, 800}),
                         [](const ::testing::TestParamInfo<WindowCase> &info) { return info.param.name; });

} // namespace
