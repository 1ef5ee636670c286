/*
 * Hosts a CZN2DView as its window: the view paints into an image sized to the widget, and
 * paintEvent shows it after update(). Each mouse event passes the held-button tracker in a fixed
 * order: CatchUp makes up releases that went unseen, Track records the event, Enter marks the view
 * busy, the view's handler runs, and EndMouseEvent reports whether the focus went meanwhile. While
 * a handler runs, m_InMouseEvent and m_EventScreenPos make cursor queries return the event's
 * position. Releases lost to focus or window changes reach the view through ReleaseLost and LetGo,
 * and Space is let go when no view keeps the keys.
 */
#include "ui/2d_view_widget.h"

#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <string>

#include "app/editor_app.h"
#include "platform/os/input.h"
#include "render/view/2d_view.h"
#include "ui/mouse_input.h"
#include "ui/program_cursor.h"

namespace
{

// The rotate, second-handle and place ids use program-drawn cursors, with 15 and 13 passed for
// rotate and 0 for the other two; any unknown id shows the arrow.
QCursor CursorFor(int id)
{
    switch (id) {
    case ZNCURSOR_SIZENS:
        return QCursor(Qt::SizeVerCursor);
    case ZNCURSOR_SIZEWE:
        return QCursor(Qt::SizeHorCursor);
    case ZNCURSOR_SIZENWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case ZNCURSOR_SIZENESW:
        return QCursor(Qt::SizeBDiagCursor);
    case ZNCURSOR_SIZEALL:
        return QCursor(Qt::SizeAllCursor);
    case ZNCURSOR_ROTATE:
    case ZNCURSOR_HANDLE2:
    case ZNCURSOR_PLACE:
        return ProgramCursor(id, id == ZNCURSOR_ROTATE ? 15 : 0, id == ZNCURSOR_ROTATE ? 13 : 0);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

} // namespace

CZN2DViewWidget::CZN2DViewWidget(CZN2DView *view, QWidget *parent) : QWidget(parent), m_View(view)
{
    // Strong focus lets a click give the widget keys, so Space reaches the view; mouse tracking
    // delivers moves with no button held.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // paintEvent fills the widget itself, black or the image, so Qt skips erasing the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_View)
        m_View->SetWindow(this);
}

CZN2DViewWidget::~CZN2DViewWidget()
{
    // Detaches only if the view still points here, so a view already given another window keeps
    // it.
    if (m_View && m_View->GetWindow() == this)
        m_View->SetWindow(nullptr);
}

void CZN2DViewWidget::GetClientRect(RECT *rect) const
{
    *rect = RECT{0, 0, width(), height()};
}

QImage *CZN2DViewWidget::GetWindowImage()
{
    // The image is remade, black, only when the size changed; a 0-wide or 0-high widget returns
    // nullptr and keeps the old image, so callers must check.
    if (m_Image.size() != size()) {
        if (width() <= 0 || height() <= 0)
            return nullptr;
        m_Image = QImage(size(), QImage::Format_RGB32);
        m_Image.fill(Qt::black);
    }
    return &m_Image;
}

void CZN2DViewWidget::ShowWindowImage()
{
    // update() only schedules a paint, so several shows before the next paint give one copy of
    // m_Image to the screen.
    update();
}

void CZN2DViewWidget::SetCursorById(int id)
{
    setCursor(CursorFor(id));
}

POINT CZN2DViewWidget::GetCursorPos() const
{
    // Inside a handler the event's own position is returned, not the live cursor, so the view
    // reads where the event happened even if the mouse has moved since.
    const QPoint p = m_InMouseEvent ? m_EventScreenPos : QCursor::pos();
    return POINT{p.x(), p.y()};
}

POINT CZN2DViewWidget::ScreenToClient(POINT screen) const
{
    const QPoint p = mapFromGlobal(QPoint(screen.x, screen.y));
    return POINT{p.x(), p.y()};
}

BOOL CZN2DViewWidget::SetCursorPos(int x, int y)
{
    // Wayland does not let programs move the mouse, and the offscreen platform has none.
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith("wayland") || platform == "offscreen")
        return FALSE;
    // A move made during a handler also moves the event position, so later queries in the same
    // handler see the new spot.
    QCursor::setPos(screen(), x, y);
    if (m_InMouseEvent)
        m_EventScreenPos = QPoint(x, y);
    return TRUE;
}

SIZE CZN2DViewWidget::GetDesktopSize() const
{
    const QScreen *where = screen();
    // The virtual size spans every screen of the desktop; with no screen it is 0 by 0.
    const QSize desktop = where ? where->virtualSize() : QSize(0, 0);
    return SIZE{desktop.width(), desktop.height()};
}

void CZN2DViewWidget::ShowStatusPosition(const D3DXVECTOR3 &position)
{
    emit statusPositionChanged(position.x, position.y, position.z);
}

void CZN2DViewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Until the first GetWindowImage no image exists, so the widget shows black.
    if (m_Image.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(0, 0, m_Image);
}

void CZN2DViewWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The image is resized before the view hears of the new size, so its redraw paints into a
    // buffer that matches the widget.
    GetWindowImage();
    if (!m_View)
        return;
    m_View->OnSize(0, width(), height());
    m_View->Redraw(FALSE);
}

void CZN2DViewWidget::BeginMouseEvent(const QMouseEvent *event)
{
    m_InMouseEvent = true;
    m_EventScreenPos = event->globalPosition().toPoint();
}

void CZN2DViewWidget::ReleaseLost(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys,
                                  QPoint point)
{
    if (!m_View)
        return;
    // The made-up release poses as a mouse event at the last global position tracked, so cursor
    // queries in the view's up handler read where the mouse was last seen.
    m_InMouseEvent = true;
    m_EventScreenPos = m_Buttons.GetLastGlobal();
    const UINT flags = ZnMouseFlags(held, keys);
    // Any button that is not left gets the right-button handler.
    if (button == Qt::LeftButton)
        m_View->OnLButtonUp(flags, CPoint(point.x(), point.y()));
    else
        m_View->OnRButtonUp(flags, CPoint(point.x(), point.y()));
    m_InMouseEvent = false;
}

void CZN2DViewWidget::Press(QMouseEvent *event)
{
    if (!m_View)
        return;
    // A release that went unseen is made up first, so the view ends the old drag before this press
    // begins a new one.
    if (m_Buttons.CatchUp(event))
        emit mouseReleased();
    const UINT flags = ZnMouseFlags(m_Buttons.Buttons(event), event->modifiers());
    // The button is held before the view handles its press: a message box the press shows takes
    // the release, and the focus it takes lets the button go once the press has been handled.
    m_Buttons.Track(event);
    BeginMouseEvent(event);
    m_Buttons.Enter();
    if (event->button() == Qt::LeftButton)
        m_View->OnLButtonDown(flags, ZnClientPoint(event));
    else if (event->button() == Qt::RightButton)
        m_View->OnRButtonDown(flags, ZnClientPoint(event));
    EndMouseEvent();
}

void CZN2DViewWidget::mousePressEvent(QMouseEvent *event)
{
    Press(event);
}

void CZN2DViewWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this in place of the second press of a double click, so the view gets a second down
    // as a plain press.
    Press(event);
}

void CZN2DViewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_View)
        return;
    m_Buttons.CatchUp(event);
    // A button whose release was already made up has nothing left to end.
    const bool held = m_Buttons.Holds(event->button());
    const UINT flags = ZnMouseFlags(m_Buttons.Buttons(event), event->modifiers());
    m_Buttons.Track(event);
    BeginMouseEvent(event);
    m_Buttons.Enter();
    // Other buttons are still tracked and still emit mouseReleased, but reach no view handler.
    if (held && event->button() == Qt::LeftButton)
        m_View->OnLButtonUp(flags, ZnClientPoint(event));
    else if (held && event->button() == Qt::RightButton)
        m_View->OnRButtonUp(flags, ZnClientPoint(event));
    EndMouseEvent();
    emit mouseReleased();
}

void CZN2DViewWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_View)
        return;
    if (m_Buttons.CatchUp(event))
        emit mouseReleased();
    const UINT flags = ZnMouseFlags(m_Buttons.Buttons(event), event->modifiers());
    m_Buttons.Track(event);
    BeginMouseEvent(event);
    m_Buttons.Enter();
    m_View->OnMouseMove(flags, ZnClientPoint(event));
    EndMouseEvent();
}

void CZN2DViewWidget::EndMouseEvent()
{
    // The flag is cleared before Leave, so releases made up in LetGo do not read this event's
    // position; ReleaseLost sets its own.
    m_InMouseEvent = false;
    // What the event showed (a message box) had the keys too.
    if (m_Buttons.Leave())
        LetGo(true);
}

void CZN2DViewWidget::LetGo(bool keysLost)
{
    // mouseReleased is emitted only when ReleaseAll reports that buttons were let go.
    if (m_Buttons.ReleaseAll())
        emit mouseReleased();
    // Space let go where no view sees it counts as let go now.
    if (keysLost && m_View && GetEditorApp()->IsSpaceDown())
        m_View->OnKeyUp(VK_SPACE, 1, KF_REPEAT);
}

void CZN2DViewWidget::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (!m_View)
        return;
    // Touchpads send small steps: they are summed and handed on in whole notches.
    m_WheelDelta += event->angleDelta().y();
    // Deltas of 40, 40 and 40 give 0, 0 and then one notch with nothing left over; a burst of 360
    // gives 3 notches, sent as 360. The clamp keeps notches times 120 within a short: 273 times
    // 120 is 32760.
    const int notches = std::clamp(m_WheelDelta / 120, -273, 273);
    if (notches == 0)
        return;
    // Division truncates toward zero, so the leftover keeps its sign: -250 gives -2 notches and
    // leaves -10.
    m_WheelDelta -= notches * 120;
    const QPoint p = event->position().toPoint();
    m_View->OnMouseWheel(ZnMouseFlags(event->buttons(), event->modifiers()), static_cast<short>(notches * 120),
                         CPoint(p.x(), p.y()));
}

void CZN2DViewWidget::keyPressEvent(QKeyEvent *event)
{
    // Only Space goes to the view; QWidget ignores the other keys, so they pass to the parent.
    if (!m_View || event->key() != Qt::Key_Space) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_View->OnKeyDown(VK_SPACE, 1, event->isAutoRepeat() ? KF_REPEAT : 0);
}

void CZN2DViewWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (!m_View || event->key() != Qt::Key_Space) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // The releases Qt sends between auto-repeated presses are dropped, so the view sees one
    // release when the key really goes up.
    if (!event->isAutoRepeat())
        m_View->OnKeyUp(VK_SPACE, 1, KF_REPEAT);
}

void CZN2DViewWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_View)
        m_View->OnActivateView(TRUE);
}

void CZN2DViewWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (m_View)
        m_View->OnActivateView(FALSE);
    // The release will not come here now: the drag ends as it would have. Another view that
    // takes the keys sees Space's release itself.
    if (m_Buttons.Lose())
        LetGo(!ZnViewHasKeys(event));
}

void CZN2DViewWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // When the window is deactivated, the keys go to no view, so held buttons and Space are let go
    // together.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_Buttons.Lose())
        LetGo(true);
}
