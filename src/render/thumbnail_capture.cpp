#include "render/thumbnail_capture.h"

#include "platform/os/win_types.h"
#include "render/camera.h"
#include "render/direct3d.h"

CZNImage *ZnCaptureThumbnailFrame(CZN3D &d3d, const std::function<void()> &draw)
{
    if (!d3d.GetDevice())
        return nullptr;
    // The reset sets the viewport back to the window, so the square viewport and its projection
    // come after it. The camera culls against its frustum, which follows the projection: without
    // the square frustum a pane narrower than the square would leave out what lies at its sides.
    CZNCAMERA *camera = d3d.GetCamera();
    const RECT area{0, 0, kThumbnailFrameSide, kThumbnailFrameSide};
    CZNImage *image = nullptr;
    if (d3d.ResetDevice(&area)) {
        d3d.SetupViewport(&area);
        camera->UpdateFrustum();
        draw();
        image = d3d.CaptureToImage();
    }
    d3d.SetupViewport(nullptr);
    d3d.ResetDevice(nullptr);
    camera->UpdateFrustum();
    return image;
}
