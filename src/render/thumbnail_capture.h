#pragma once

// The square frame every scene thumbnail starts from. The back buffer, viewport, projection and
// the camera's frustum are set to a 640 x 640 square of their own, whatever the size of the
// window the device draws to, draw is called once to render the frame, the back buffer is
// captured, and all four are put back to the window. The caller owns the capture; null without
// a device, when the device cannot be resized, or when the capture fails.
#include <functional>

#include "platform/export.h"

class CZN3D;
class CZNImage;

constexpr int kThumbnailFrameSide = 640;

ZN_API CZNImage *ZnCaptureThumbnailFrame(CZN3D &d3d, const std::function<void()> &draw);
