#pragma once

// CZNHeldButtons: the left and right buttons a view's widget holds, kept from the mouse events it
// is given. A gesture is a press, its moves and its release: a button counts as held from its
// press, recorded before the view handles the press, until its release, recorded before the view
// handles the release. A release the widget never gets (the window lost the focus, a popup or a
// message box took the mouse, or the button came up elsewhere) would leave its view's drag open:
// the widget hands the buttons still held to its release routine, as the missing releases, when
// the focus goes or when a later event shows them up. A loss of the focus, or of a release, while
// the view handles an event (a message box shown by a press) is made up once the handler has
// returned, so the view never gets a release in the middle of its own press. It holds only the
// buttons, the last position and keys seen, and whether a handler is running.
#include <QPoint>
#include <Qt>

#include <functional>

class QMouseEvent;

class CZNHeldButtons
{
public:
    // The widget's release routine: the button that goes up, the buttons held after it, the keys,
    // the client point.
    using Release = std::function<void(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)>;

    explicit CZNHeldButtons(Release release) : m_Release(std::move(release)) {}

    // Before an event is handed on: every button held here that the event shows up (a release
    // event's own button aside) is released first, at the last point seen. True when one was.
    bool CatchUp(const QMouseEvent *event);
    // Before an event is handed on, once its flags are taken: the buttons it leaves held (a
    // button is held only from its own press), its point and keys.
    void Track(const QMouseEvent *event);
    // The view handles an event from Enter to Leave (calls may nest). Leave is true when the
    // focus or the window went meanwhile, or a button the application saw down went up (a box
    // the handler showed took its release): the widget lets go of what it holds then.
    void Enter();
    bool Leave();
    // The focus or the window went: true when the widget is to let go of what it holds now,
    // false while the view handles an event (Leave reports the loss once it has returned).
    bool Lose();
    // The buttons of an event to hand on: those held here, with a press's own button. A button
    // whose release was made up stays up for the view until it is pressed again.
    Qt::MouseButtons Buttons(const QMouseEvent *event) const;
    // Every held button released at the last point seen, left first. True when one was.
    bool ReleaseAll();
    bool IsHeld() const { return m_Held != Qt::NoButton; }
    bool Holds(Qt::MouseButton button) const { return (m_Held & button) != Qt::NoButton; }
    // The desktop position of the last event seen.
    QPoint GetLastGlobal() const { return m_LastGlobal; }

private:
    bool ReleaseButtons(Qt::MouseButtons gone);

    Release m_Release;
    Qt::MouseButtons m_Held = Qt::NoButton;
    Qt::KeyboardModifiers m_Keys = Qt::NoModifier;
    int m_Depth = 0;
    bool m_Lost = false;
    Qt::MouseButtons m_DownOnEnter = Qt::NoButton;
    QPoint m_Last;
    QPoint m_LastGlobal;
};
