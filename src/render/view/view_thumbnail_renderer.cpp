#include "render/view/view_thumbnail_renderer.h"

#include "app/editor_app.h"
#include "render/direct3d.h"
#include "render/thumbnail_capture.h"
#include "render/view/3d_view.h"

CZNImage *CZNViewThumbnailRenderer::CaptureThumbnail(int selectedOnly)
{
    CZN3D *d3d = GetEditorApp()->Get3D();
    if (!m_View || !d3d)
        return nullptr;
    return ZnCaptureThumbnailFrame(*d3d, [this, selectedOnly] {
        // White for this frame only; the window's next frame has the view's own background.
        const D3DCOLOR background = m_View->GetBackground();
        m_View->SetBackground(0xFFFFFFFF);
        m_View->Redraw(selectedOnly, 0, 0);
        m_View->SetBackground(background);
    });
}
