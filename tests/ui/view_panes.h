#pragma once

// The main window's panes of the three 2D views (index 0 Top, 1 Right, 2 Front) and the pixel of
// a world point in one of them, in the window's coordinates, for tests that drive the mouse in
// any 2D view.
#include <QPoint>
#include <QWidget>

#include "platform/math/d3dx_math.h"
#include "render/view/2d_view.h"
#include "ui/main_frame.h"
#include "ui/splitter_wnd.h"

inline QWidget *ZnViewPane(const CZNMainFrame &frame, int index)
{
    static const int cells[3][2] = {{0, 0}, {0, 1}, {1, 0}};
    return frame.GetSplitter()->GetPane(cells[index][0], cells[index][1]);
}

inline QPoint ZnPanePixel(CZNMainFrame &frame, int index, const D3DXVECTOR3 &world)
{
    POINT p;
    frame.Get2DView(index)->WorldToScreen(&p, &world);
    return ZnViewPane(frame, index)->mapTo(&frame, QPoint(p.x, p.y));
}
