#pragma once

// The shell's translation of Qt's mouse and focus state into the views' input vocabulary, shared
// by the 2D and the 3D view widgets.
#include <Qt>

#include "platform/os/point.h"
#include "platform/os/win_types.h"

class QFocusEvent;
class QMouseEvent;

// The MK_ flags of a mouse state: left, right and middle button, Shift and Ctrl.
UINT ZnMouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// The event's position in the widget's client pixels.
CPoint ZnClientPoint(const QMouseEvent *event);
// After a view's widget lost the focus: whether the keys went to another view's widget in the
// active window, which then sees the keys' releases itself (a popup that took them is no view).
bool ZnViewHasKeys(const QFocusEvent *lost);
