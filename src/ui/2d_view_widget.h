#pragma once

// CZN2DViewWidget: the Qt widget that hosts a CZN2DView. It is the view's window: it keeps the
// picture the view paints (sized to the widget), shows it in its paint event, and turns Qt's
// mouse, wheel, key and focus events into the view's handlers with MK_ flags and client pixels.
// It borrows the view, which must outlive it; the picture is its own. Cursor moves fail quietly
// where the platform forbids them, and missing cursor images show the arrow. A release it never
// gets (the focus or the window went while a button was held) reaches the view all the same, at
// the last point seen, when the focus goes or the next mouse event shows the button up (after the
// view has handled the event under way); a release of a button it did not see pressed is not
// handed on. Space held counts as let go when the keys go to no view (the focus left the views
// or the window was deactivated).
#include <QImage>
#include <QPoint>
#include <QWidget>

#include "platform/os/view_window.h"
#include "ui/held_buttons.h"

class CZN2DView;

class CZN2DViewWidget : public QWidget, public IZNViewWindow
{
    Q_OBJECT

public:
    explicit CZN2DViewWidget(CZN2DView *view, QWidget *parent = nullptr);
    ~CZN2DViewWidget() override;

    CZN2DView *GetView() const { return m_View; }
    // A mouse button is held over the view (a drag, a pan or a rubber band is under way).
    bool IsDragging() const { return m_Buttons.IsHeld(); }

    // The view's window.
    void GetClientRect(RECT *rect) const override;
    QImage *GetWindowImage() override;
    void ShowWindowImage() override;
    void SetCursorById(int id) override;
    POINT GetCursorPos() const override;
    POINT ScreenToClient(POINT screen) const override;
    BOOL SetCursorPos(int x, int y) override;
    SIZE GetDesktopSize() const override;
    void ShowStatusPosition(const D3DXVECTOR3 &position) override;

signals:
    // The world position under the mouse, for the status bar.
    void statusPositionChanged(float x, float y, float z);
    // A mouse button went up, or its lost release was made up, and the view has handled it (a
    // drag that was under way has ended).
    void mouseReleased();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Press(QMouseEvent *event);
    // The event's desktop position stands for the mouse while the view handles it.
    void BeginMouseEvent(const QMouseEvent *event);
    // The view is done with the event: a loss of the focus meanwhile lets go now.
    void EndMouseEvent();
    // The focus or the window went: the held buttons' releases, and Space's when the keys went
    // where no view sees its release, are made up.
    void LetGo(bool keysLost);
    // The view's release of a button whose own release never came.
    void ReleaseLost(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint point);

    CZN2DView *m_View;
    QImage m_Image;
    int m_WheelDelta = 0;
    bool m_InMouseEvent = false;
    QPoint m_EventScreenPos;
    CZNHeldButtons m_Buttons{[this](Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys,
                                    QPoint point) { ReleaseLost(button, held, keys, point); }};
};
