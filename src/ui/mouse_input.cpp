/*
 * Converts Qt's mouse buttons, modifiers and event positions into the MK_ flags and client points
 * the views take, and decides after a focus loss whether a view widget of the active window now
 * has the keys.
 */
#include "ui/mouse_input.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/os/input.h"

UINT ZnMouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

CPoint ZnClientPoint(const QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    return CPoint(p.x(), p.y());
}

bool ZnViewHasKeys(const QFocusEvent *lost)
{
    // A focus lost to a popup counts as not going to a view, whatever widget Qt reports as
    // focused.
    if (lost && lost->reason() == Qt::PopupFocusReason)
        return false;
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus->isActiveWindow() &&
           (focus->inherits("CZN2DViewWidget") || focus->inherits("CZN3DViewWidget"));
}
