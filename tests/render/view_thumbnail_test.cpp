// The 3D view's scene thumbnail is rendered in the square frame whatever the shape of the pane:
// three cubes near the square's left side, middle and right side all show, the stored picture is
// the square pane's to the pixel, and the camera culls with the pane's frustum again afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "fileio/iwf_scene.h"
#include "render/camera.h"
#include "render/image/image.h"
#include "render/view/view_thumbnail_renderer.h"
#include "render/view3d_fixture.h"
#include "support/shapes.h"
#include "support/thumbnail_pixels.h"

namespace
{

struct PaneCase {
    const char *name;
    LONG width, height;
};

void PrintTo(const PaneCase &c, std::ostream *os)
{
    *os << c.name;
}

// Cube centres in camera space. At depth 230 the square frame's half width is 230 * tan 30
// degrees = 133, so the side cubes (x 75..115 at its nearest) stand just inside its sides, where
// a pane narrower than the square does not reach.
constexpr float kSideX = 95.0f, kDepth = 230.0f, kHalf = 20.0f;
constexpr D3DCOLOR kColours[3] = {0xC02020, 0x20A020, 0x2020C0};

class ViewThumbnailTest : public ZnView3DTest, public ::testing::WithParamInterface<PaneCase>
{
protected:
    void SetUp() override
    {
        ZnView3DTest::SetUp();
        if (HasFatalFailure())
            return;
        const float xs[3] = {-kSideX, 0.0f, kSideX};
        for (int i = 0; i < 3; ++i) {
            ZNBRUSH *cube = Brush();
            ZnBuildBox(*cube, {xs[i] - kHalf, -kHalf, kDepth - kHalf}, {xs[i] + kHalf, kHalf, kDepth + kHalf});
            const int material = Material(kColours[i]);
            for (DWORD f = 0; f < cube->GetFaceCount(); ++f)
                cube->GetFace(f)->SetMaterial(material);
        }
    }

    // The stored thumbnail rendered with the device's window at the given size; afterwards the
    // window has its own viewport and the camera its frustum back.
    std::unique_ptr<CZNImage> Thumbnail(LONG width, LONG height)
    {
        ZnRecordingWindow pane(width, height);
        D3D().SetTargetWindow(&pane);
        view.SetWindow(&pane);
        EXPECT_EQ(D3D().ResetDevice(nullptr), 1);
        const CZNCAMERA &camera = *D3D().GetCamera();
        ZNFRUSTUMPLANE before[6];
        for (int i = 0; i < 6; ++i)
            before[i] = camera.GetFrustumPlane(i);

        std::unique_ptr<CZNImage> image = CZNIWFScene::RenderThumbnail(&renderer, 0);

        D3DVIEWPORT9 viewport = {};
        D3D().GetDevice()->GetViewport(&viewport);
        EXPECT_EQ(viewport.Width, static_cast<DWORD>(width));
        EXPECT_EQ(viewport.Height, static_cast<DWORD>(height));
        for (int i = 0; i < 6; ++i) {
            const ZNFRUSTUMPLANE &after = camera.GetFrustumPlane(i);
            EXPECT_FLOAT_EQ(after.Distance, before[i].Distance) << "plane " << i;
            EXPECT_FLOAT_EQ(after.Normal.x, before[i].Normal.x) << "plane " << i;
            EXPECT_FLOAT_EQ(after.Normal.y, before[i].Normal.y) << "plane " << i;
            EXPECT_FLOAT_EQ(after.Normal.z, before[i].Normal.z) << "plane " << i;
        }
        view.SetWindow(window.get());
        D3D().SetTargetWindow(window.get());
        D3D().ResetDevice(nullptr);
        return image;
    }

    CZNViewThumbnailRenderer renderer{&view};
};

TEST_P(ViewThumbnailTest, AllThreeCubesShowAndThePictureIsTheSquarePanes)
{
    std::unique_ptr<CZNImage> square = Thumbnail(640, 640);
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(square->GetWidth(), 106u);
    ASSERT_EQ(square->GetHeight(), 106u);

    std::unique_ptr<CZNImage> picture = Thumbnail(GetParam().width, GetParam().height);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), 106u);
    ASSERT_EQ(picture->GetHeight(), 106u);
    EXPECT_EQ(picture->GetBitsPerPixel(), 8);

    // White around the cubes; each cube's colour at its middle (a side cube's middle lands at
    // 95 / 230 / tan 30 degrees = 0.72 of the half width from the picture's middle).
    const unsigned white = ZnThumbnailRgb(*picture, 0, 0);
    EXPECT_FALSE(ZnStandsOut(white, 0xFFFFFF));
    EXPECT_FALSE(ZnStandsOut(ZnThumbnailRgb(*picture, 53, 10), white));
    const unsigned columns[3] = {15, 53, 91};
    for (int i = 0; i < 3; ++i) {
        const unsigned rgb = ZnThumbnailRgb(*picture, columns[i], 53);
        EXPECT_FALSE(ZnStandsOut(rgb, kColours[i])) << "cube " << i << std::hex << ": 0x" << rgb;
    }

    int differing = 0;
    for (unsigned y = 0; y < 106; ++y)
        for (unsigned x = 0; x < 106; ++x)
            differing += ZnThumbnailRgb(*picture, x, y) != ZnThumbnailRgb(*square, x, y);
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Panes, ViewThumbnailTest,
                         ::testing::Values(PaneCase{"Tall300x700", 300, 700}, PaneCase{"Tall200x800", 200, 800},
                                           PaneCase{"OnePixelWide1x700", 1, 700},
                                           PaneCase{"Square640x640", 640, 640}, PaneCase{"Wide900x800", 900, 800},
                                           PaneCase{"Wide700x300", 700, 300}),
                         [](const ::testing::TestParamInfo<PaneCase> &info) { return info.param.name; });

} // namespace
