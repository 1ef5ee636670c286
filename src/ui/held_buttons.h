#pragma once

// CZNHeldButtons: the left and right buttons a view's widget holds, kept from the mouse events it
// is given. A release the widget never gets (the window lost the focus, a popup took the mouse, or
// the button came up elsewhere) would leave its view's drag open: the widget hands the buttons
// still held to its release routine, as the missing releases, when the focus goes or when a later
// event shows them up. It holds only the buttons and the last position and keys seen.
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
    // After an event was handed on: the buttons it leaves held (a button is held only from its
    // own press), its point and keys.
    void Track(const QMouseEvent *event);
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
    QPoint m_Last;
    QPoint m_LastGlobal;
};
