// The main frame's 3D pane, kept apart from the 2D panes: the two widgets' headers declare
// cursor names of the same spelling. The pane's view gets the tool that edits through it, and
// renders the thumbnails of the scenes the editor saves.
#include "app/editor_app.h"
#include "editor/3d_view_tool.h"
#include "render/view/3d_view.h"
#include "render/view/view_thumbnail_renderer.h"
#include "ui/3d_view_widget.h"
#include "ui/main_frame.h"

QWidget *CZNMainFrame::Create3DPane()
{
    m_3DTool = std::make_unique<CZN3DViewTool>();
    m_3DView->SetInput(m_3DTool.get());
    m_ThumbnailRenderer = std::make_unique<CZNViewThumbnailRenderer>(m_3DView.get());
    GetEditorApp()->SetThumbnailRenderer(m_ThumbnailRenderer.get());
    auto *widget = new CZN3DViewWidget(m_3DView.get());
    connect(widget, &CZN3DViewWidget::mouseReleased, this, &CZNMainFrame::RunCommandsAfterDrag);
    return widget;
}

bool CZNMainFrame::Is3DPaneDragging() const
{
    return m_Panes[3] && static_cast<const CZN3DViewWidget *>(m_Panes[3])->IsDragging();
}

void CZNMainFrame::Remove3DPaneRenderer()
{
    if (GetEditorApp()->GetThumbnailRenderer() == m_ThumbnailRenderer.get())
        GetEditorApp()->SetThumbnailRenderer(nullptr);
}
