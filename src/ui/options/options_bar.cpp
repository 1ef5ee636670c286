/*
 * Puts the options sheet in a dock that may only sit on the right and passes the editor's refresh
 * requests on to it. Scene tree rebuilds and updates go through OnActiveScenePage, which drops
 * them unless the Scene page is the active one. The prefab refresh goes straight to its page.
 */
#include "ui/options/options_bar.h"

#include <QTreeWidget>

#include "ui/options/options_sheet.h"
#include "ui/options/prefabs_page.h"
#include "ui/options/scene_page.h"

namespace
{
constexpr int kMargin = 5;
}

CZNOptionsBar::CZNOptionsBar(QWidget *parent) : QDockWidget(QStringLiteral("Options"), parent)
{
    setObjectName(QStringLiteral("Options"));
    setAllowedAreas(Qt::RightDockWidgetArea);
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("OptionsHolder"));
    m_Sheet = new CZNOptionsSheet(holder);
    m_Sheet->move(kMargin, kMargin);
    // The sheet is 172 wide, so with the 5-pixel margins the holder is never narrower than 182; a
    // minimum height of 0 lets the dock shrink vertically.
    holder->setMinimumWidth(CZNOptionsSheet::kWidth + 2 * kMargin);
    holder->setMinimumHeight(0);
    holder->resize(CZNOptionsSheet::kWidth + 2 * kMargin, CZNOptionsSheet::kHeight + 2 * kMargin);
    setWidget(holder);
}

void CZNOptionsBar::RefreshActivePage()
{
    m_Sheet->RefreshActivePage();
}

void CZNOptionsBar::RebuildSceneTree()
{
    OnActiveScenePage(&CZNScenePage::BuildTree);
}

void CZNOptionsBar::UpdateSceneTree()
{
    OnActiveScenePage(&CZNScenePage::UpdateTree);
}

void CZNOptionsBar::OnActiveScenePage(void (CZNScenePage::*step)())
{
    CZNScenePage *page = m_Sheet->GetScenePage();
    if (m_Sheet->GetActivePage() != page)
        return;
    // Updates stay off for the whole step, so the tree repaints once when they are turned back on.
    page->GetTree()->setUpdatesEnabled(false);
    (page->*step)();
    page->GetTree()->setUpdatesEnabled(true);
}

void CZNOptionsBar::RefreshPrefabs()
{
    m_Sheet->GetPrefabsPage()->Refresh();
}
