#include "ui/held_buttons.h"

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

bool CZNHeldButtons::ReleaseAll()
{
    return ReleaseButtons(m_Held);
}

Qt::MouseButtons CZNHeldButtons::Buttons(const QMouseEvent *event) const
{
    Qt::MouseButtons held = m_Held | ~kTracked;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        held |= event->button();
    return event->buttons() & held;
}
