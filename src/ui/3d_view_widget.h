#pragma once

// CZN3DViewWidget: the plain widget that hosts the perspective view. It turns Qt's mouse and key
// events into the view's input calls, shows the frames the device presents to it (it is the
// device's target window) with the view's label drawn over them through the drawing context,
// and carries out the view's cursor requests. It does not own the view. Before start-up has
// finished it paints only the black background; without a device the background and the label.
// A release it never gets (the focus or the window went while a button was held) reaches the view
// all the same, at the last point seen, when the focus goes or the next mouse event shows the
// button up (after the view has handled the event under way); a release of a button it did not
// see pressed is not handed on. Space held counts as let go when the keys go to no view (the
// focus left the views or the window was deactivated).
#include <QImage>
#include <QWidget>

#include "platform/os/pointer_host.h"
#include "platform/os/window.h"
#include "ui/held_buttons.h"

class CZN3DView;

class CZN3DViewWidget : public QWidget, public CZNWindow, public IZNPointerHost
{
    Q_OBJECT

public:
    explicit CZN3DViewWidget(CZN3DView *view, QWidget *parent = nullptr);
    ~CZN3DViewWidget() override;

    // A mouse button is held over the view (a drag is under way).
    bool IsDragging() const { return m_Buttons.IsHeld(); }

    // CZNWindow
    void GetClientRect(RECT *rect) const override;
    void PresentFrame(const QImage &frame, const RECT *destination) override;

    // IZNPointerHost
    void SetCursorShape(ZNCURSORSHAPE shape) override;
    void ShowCursor(bool show) override;
    // Qt grabs the mouse for the widget while a button is held.
    void SetCapture() override {}
    void ReleaseCapture() override {}
    bool WarpCursor(POINT client) override;

signals:
    // A mouse button went up, or its lost release was made up, and the view has handled it.
    void mouseReleased();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ApplyCursor();
    // The view is done with the event: a loss of the focus meanwhile lets go now.
    void EndMouseEvent();
    // The focus or the window went: the held buttons' releases, and Space's when the keys went
    // where no view sees its release, are made up.
    void LetGo(bool keysLost);
    // The view's release of a button whose own release never came.
    void ReleaseLost(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint point);

    CZN3DView *m_View;
    QImage m_Frame;
    QRect m_FrameRect;
    QImage m_Canvas;
    ZNCURSORSHAPE m_Shape = ZNCURSOR_ARROW;
    bool m_CursorHidden = false;
    CZNHeldButtons m_Buttons{[this](Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys,
                                    QPoint point) { ReleaseLost(button, held, keys, point); }};
};
