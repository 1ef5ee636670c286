/*
 * Keeps the left and right buttons a view's widget holds and makes up the releases it never got,
 * calling the release routine once per button at the last point and keys recorded. CatchUp finds
 * the held buttons an event shows to be up and releases them before Track records the event's
 * state. Enter and Leave count nested handler calls, and Lose during a handler only sets a flag
 * that the outermost Leave reports.
 */
#include "ui/held_buttons.h"

#include <QGuiApplication>
#include <QMouseEvent>

namespace
{
constexpr Qt::MouseButtons kTracked = Qt::LeftButton | Qt::RightButton;
}

bool CZNHeldButtons::ReleaseButtons(Qt::MouseButtons gone)
{
    gone &= m_Held;
    if (gone == Qt::NoButton)
        return false;
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        if (!(gone & button))
            continue;
        // The button is dropped before the routine runs, so the routine gets the buttons still
        // held after it; left is always released before right.
        m_Held &= ~Qt::MouseButtons(button);
        if (m_Release)
            m_Release(button, m_Held, m_Keys, m_Last);
    }
    return true;
}

bool CZNHeldButtons::CatchUp(const QMouseEvent *event)
{
    Qt::MouseButtons gone = m_Held & ~event->buttons();
    if (event->type() == QEvent::MouseButtonRelease)
        gone &= ~Qt::MouseButtons(event->button());
    // A press of a button held here came after its lost release.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        gone |= m_Held & event->button();
    return ReleaseButtons(gone);
}

void CZNHeldButtons::Track(const QMouseEvent *event)
{
    m_Held = Buttons(event) & kTracked;
    m_Keys = event->modifiers();
    m_Last = event->position().toPoint();
    m_LastGlobal = event->globalPosition().toPoint();
}

void CZNHeldButtons::Enter()
{
    if (m_Depth++ == 0)
        m_DownOnEnter = QGuiApplication::mouseButtons() & m_Held;
}

bool CZNHeldButtons::Leave()
{
    if (m_Depth > 0)
        --m_Depth;
    if (m_Depth > 0)
        return false;
    // Events sent straight to the widget leave the application's buttons as they were: only a
    // button it saw go down and then up counts.
    const bool releaseTaken = (m_DownOnEnter & ~QGuiApplication::mouseButtons() & m_Held) != Qt::NoButton;
    const bool lost = m_Lost || releaseTaken;
    m_Lost = false;
    m_DownOnEnter = Qt::NoButton;
    return lost;
}

bool CZNHeldButtons::Lose()
{
    if (m_Depth == 0)
        return true;
    m_Lost = true;
    return false;
}

bool CZNHeldButtons::ReleaseAll()
{
    return ReleaseButtons(m_Held);
}

Qt::MouseButtons CZNHeldButtons::Buttons(const QMouseEvent *event) const
{
    // Untracked buttons such as the middle pass through. A tracked one passes only when held here
    // or pressed by this event, so a button whose release was made up stays up during later moves
    // that still show it down.
    Qt::MouseButtons held = m_Held | ~kTracked;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        held |= event->button();
    return event->buttons() & held;
}
