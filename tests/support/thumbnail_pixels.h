#pragma once

// Reading a scene thumbnail in tests: a pixel as 0xRRGGBB, whatever its depth, and the box of the
// pixels that stand out from the background.
#include <algorithm>
#include <cstdlib>

#include "render/image/image.h"

inline unsigned ZnThumbnailRgb(const CZNImage &image, unsigned x, unsigned y)
{
    const size_t i = static_cast<size_t>(y) * image.GetWidth() + x;
    if (image.GetBitsPerPixel() == 8) {
        const RGBQUAD &c = image.GetPalette()[image.GetRedPlane()[i]];
        return (unsigned{c.rgbRed} << 16) | (unsigned{c.rgbGreen} << 8) | c.rgbBlue;
    }
    return (unsigned{image.GetRedPlane()[i]} << 16) | (unsigned{image.GetGreenPlane()[i]} << 8) |
           image.GetBluePlane()[i];
}

// True when some channel differs from the background's by more than a few steps (the blur and
// the palette move the background's own pixels a little).
inline bool ZnStandsOut(unsigned rgb, unsigned background)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((background >> shift) & 0xFF)) > 24)
            return true;
    return false;
}

struct ZnInkBox {
    int left = -1, top = -1, right = -1, bottom = -1; // inclusive; -1 when nothing stands out
};

// The box of the pixels that stand out from the top left pixel's colour.
inline ZnInkBox ZnThumbnailInk(const CZNImage &image)
{
    ZnInkBox box;
    const unsigned background = ZnThumbnailRgb(image, 0, 0);
    for (unsigned y = 0; y < image.GetHeight(); ++y)
        for (unsigned x = 0; x < image.GetWidth(); ++x) {
            if (!ZnStandsOut(ZnThumbnailRgb(image, x, y), background))
                continue;
            const int ix = static_cast<int>(x), iy = static_cast<int>(y);
            if (box.left < 0) {
                box = {ix, iy, ix, iy};
                continue;
            }
            box.left = std::min(box.left, ix);
            box.right = std::max(box.right, ix);
            box.top = std::min(box.top, iy);
            box.bottom = std::max(box.bottom, iy);
        }
    return box;
}
