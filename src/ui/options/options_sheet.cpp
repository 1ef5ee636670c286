/*
 * Builds the options panel: a row-wrapping group of exclusive page buttons, a stacked display area
 * below them, and one shared slider over the display area's right edge. It creates each page,
 * attaches it to the display area and the slider, and switches pages through SetActivePage, which
 * keeps the button, the stacked index and the page's activation in step. Slider moves scroll
 * whichever page is active at the time of the signal.
 */
#include "ui/options/options_sheet.h"

#include <QButtonGroup>
#include <QPainter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

#include "ui/options/entities_page.h"
#include "ui/options/faces_page.h"
#include "ui/options/general_page.h"
#include "ui/options/options_page.h"
#include "ui/options/overlays_page.h"
#include "ui/options/prefabs_page.h"
#include "ui/options/primitives_page.h"
#include "ui/options/scene_page.h"
#include "ui/options/slider_ctrl.h"
#include "ui/options/textures_page.h"

namespace
{
// The buttons' height and the room around a row.
constexpr int kButtonHeight = 20;
// Added to each title's text width to give the button's width.
constexpr int kButtonPadding = 10;
// The gap between the buttons and the display area, and between the display area and the sheet's
// edges.
constexpr int kFrame = 2;

// The title and content height of one page, indexed by the ZNPAGE values.
struct ZNPAGEDEF {
    const char *title;
    int contentHeight;
};
// clang-format off
constexpr ZNPAGEDEF kPages[CZNOptionsSheet::PAGE_COUNT] = {
    {"General", 150}, {"Primitives", 485}, {"Faces", 522}, {"Entities", 485},
    {"Textures", 540}, {"Overlays", 200}, {"Prefabs", 480}, {"Scene", 485},
};
// clang-format on
} // namespace

CZNOptionsSheet::CZNOptionsSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CZNOptionsSheet"));
    setFixedSize(kWidth, kHeight);

    // The buttons, in rows as wide as the sheet.
    m_Buttons = new QButtonGroup(this);
    m_Buttons->setExclusive(true);
    // x and y are where the next button goes; a button that would pass the sheet's right edge
    // starts a new row 20 pixels lower.
    int x = 0, y = 0;
    for (int i = 0; i < PAGE_COUNT; ++i) {
        auto *button = new QToolButton(this);
        const QString title = QString::fromLatin1(kPages[i].title);
        button->setText(title);
        button->setCheckable(true);
        button->setObjectName(title + QStringLiteral("Tab"));
        // A title wider than the sheet is clipped to one full-width button.
        const int w = std::min(kWidth, button->fontMetrics().horizontalAdvance(title) + kButtonPadding);
        // The x > 0 test keeps a too-wide button on an empty row instead of leaving that row
        // blank.
        if (x > 0 && x + w > kWidth) {
            x = 0;
            y += kButtonHeight;
        }
        button->setGeometry(x, y, w, kButtonHeight);
        x += w;
        m_Buttons->addButton(button, i);
    }
    // With two rows of buttons y is 20, so the display area starts at 20 + 20 + 2 = 42.
    const int top = y + kButtonHeight + kFrame;

    m_DisplayArea = new QStackedWidget(this);
    m_DisplayArea->setObjectName(QStringLiteral("DisplayArea"));
    // With top at 42 the display area spans (2, 42) and is 168 x 511.
    m_DisplayArea->setGeometry(kFrame, top, kWidth - 2 * kFrame, kHeight - top - kFrame);
    // The pages leave room for the slider on the right.
    m_DisplayArea->layout()->setContentsMargins(0, 0, 14, 0);

    const QRect area = m_DisplayArea->geometry();
    const int right = area.x() + area.width(), bottom = area.y() + area.height();
    const int sliderTop = area.y() + 12;
    // For the area at (2, 42, 168, 511), right is 170, bottom is 553 and sliderTop is 54, so the
    // slider is 10 x 485 at (159, 54), inside the 14-pixel margin.
    m_Slider = new CZNSliderCtrl(QRect(right - 11, sliderTop, 10, bottom - 14 - sliderTop), this);

    for (int i = 0; i < PAGE_COUNT; ++i) {
        const QString title = QString::fromLatin1(kPages[i].title);
        CZNOptionsPage *page = nullptr;
        if (i == PAGE_SCENE)
            page = m_ScenePage = new CZNScenePage();
        else if (i == PAGE_FACES)
            page = m_FacesPage = new CZNFacesPage();
        else if (i == PAGE_TEXTURES)
            page = m_TexturesPage = new CZNTexturesPage();
        else if (i == PAGE_GENERAL)
            page = m_GeneralPage = new CZNGeneralPage();
        else if (i == PAGE_OVERLAYS)
            page = m_OverlaysPage = new CZNOverlaysPage();
        else if (i == PAGE_PREFABS)
            page = m_PrefabsPage = new CZNPrefabsPage();
        else if (i == PAGE_PRIMITIVES)
            page = m_PrimitivesPage = new CZNPrimitivesPage();
        else if (i == PAGE_ENTITIES)
            page = m_EntitiesPage = new CZNEntitiesPage();
        else
            page = new CZNOptionsPage(title, kPages[i].contentHeight);
        // Each page gets the display area and slider before it is shown, because its UpdateLayout
        // uses both.
        page->Attach(m_DisplayArea, m_Slider);
        m_DisplayArea->addWidget(page);
        m_Pages.push_back(page);
    }
    // The slider overlaps the display area, so it is raised above it.
    m_Slider->raise();

    // The id sent with each click is the page index given in addButton.
    connect(m_Buttons, &QButtonGroup::idClicked, this, &CZNOptionsSheet::SetActivePage);
    connect(
        m_Slider, &CZNSliderCtrl::positionChanged, this,
        [this](int position) {
            // The slider position is the page's scroll offset negated, so position 100 scrolls the
            // content up by 100.
            if (CZNOptionsPage *page = GetActivePage())
                page->SetScrollOffset(-position);
        },
        Qt::DirectConnection);
    // Activating General here runs its OnInitDialog, so the sheet never shows a page that has not
    // been initialized.
    SetActivePage(PAGE_GENERAL);
}

void CZNOptionsSheet::SetActivePage(int index)
{
    if (index < 0 || index >= PAGE_COUNT)
        return;
    // Checking the button keeps the tabs in step when the page is changed in code instead of by a
    // click.
    m_Buttons->button(index)->setChecked(true);
    m_DisplayArea->setCurrentIndex(index);
    m_Pages[static_cast<size_t>(index)]->Activate();
}

int CZNOptionsSheet::GetActiveIndex() const
{
    return m_DisplayArea->currentIndex();
}

CZNOptionsPage *CZNOptionsSheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

CZNOptionsPage *CZNOptionsSheet::GetPage(int index) const
{
    // Out-of-range indices, including the -1 an empty stack reports, give null.
    return index >= 0 && index < PAGE_COUNT ? m_Pages[static_cast<size_t>(index)] : nullptr;
}

QAbstractButton *CZNOptionsSheet::GetTabButton(int index) const
{
    return m_Buttons->button(index);
}

void CZNOptionsSheet::RefreshActivePage()
{
    if (CZNOptionsPage *page = GetActivePage())
        page->RefreshFromSelection();
}

void CZNOptionsSheet::paintEvent(QPaintEvent *)
{
    // A frame around the display area, as a tab control draws around its pages.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // Moving the top-left corner out by one pixel puts the 1-pixel outline just outside the
    // display area on every side.
    painter.drawRect(m_DisplayArea->geometry().adjusted(-1, -1, 0, 0));
}
