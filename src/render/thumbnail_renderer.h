#pragma once

// IZNThumbnailRenderer: what the scene writer asks for a scene thumbnail. The shell supplies one
// to the application object once its 3D view exists; without one (headless) no thumbnail is
// rendered.
class CZNImage;

class IZNThumbnailRenderer
{
public:
    virtual ~IZNThumbnailRenderer() = default;
    // A new 640 x 640 capture of the scene drawn on white (only the selected objects when
    // selectedOnly is not 0), owned by the caller; null on failure.
    virtual CZNImage *CaptureThumbnail(int selectedOnly) = 0;
};
