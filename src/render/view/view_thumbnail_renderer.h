#pragma once

// CZNViewThumbnailRenderer: the editor's thumbnail renderer. It renders one frame of the 3D view
// it is given, on white and not presented, into the square thumbnail frame, with the view's camera
// as it is. It does not own the view, which must outlive it.
#include "platform/export.h"
#include "render/thumbnail_renderer.h"

class CZN3DView;

class ZN_API CZNViewThumbnailRenderer : public IZNThumbnailRenderer
{
public:
    explicit CZNViewThumbnailRenderer(CZN3DView *view) : m_View(view) {}
    // Null without a view or a device, or when the capture fails.
    CZNImage *CaptureThumbnail(int selectedOnly) override;

private:
    CZN3DView *m_View;
};
