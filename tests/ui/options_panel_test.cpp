// The options panel in the editor's main window, on the test run's platform: the dock and its
// sheet of eight pages, scrolling by dragging a page or the slider, the editor's shortcuts with
// the focus in a page, the placement commands' pages, and the numeric spin control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeWidget>

#include <algorithm>

#include "editor/undo_record.h"
#include "platform/os/command_ids.h"
#include "ui/options/num_spin_ctrl.h"
#include "ui/options_panel_fixture.h"

namespace
{

// Adds two helpers over the shown-frame fixture: the display area's geometry, which Qt gives in
// its parent's coordinates, and a page switch that runs pending events before it hands back the
// sheet's active page.
class OptionsPanelTest : public ZnOptionsPanelTest
{
protected:
    QRect DisplayArea() const { return Sheet()->GetDisplayArea()->geometry(); }
    CZNOptionsPage *Activate(int index) const
    {
        Sheet()->SetActivePage(index);
        // The switch's effects may be queued, so events run before callers read the page's
        // geometry or the slider's metrics.
        QCoreApplication::processEvents();
        return Sheet()->GetActivePage();
    }
};

TEST_F(OptionsPanelTest, EightButtonsInTabOrderOverPagesOfTheirContentHeights)
{
    // Entries follow tab order, so entry i belongs to page index i, and the loop needs at least
    // PAGE_COUNT of them.
    const struct {
        const char *title;
        int height;
    } expected[] = {{"General", 150},  {"Primitives", 485}, {"Faces", 522},   {"Entities", 485},
                    {"Textures", 540}, {"Overlays", 200},   {"Prefabs", 480}, {"Scene", 485}};
    const QRect area = DisplayArea();
    QRect previous;
    for (int i = 0; i < CZNOptionsSheet::PAGE_COUNT; ++i) {
        SCOPED_TRACE(expected[i].title);
        QAbstractButton *button = Sheet()->GetTabButton(i);
        EXPECT_EQ(button->text(), QString::fromLatin1(expected[i].title));
        // Buttons wrap in rows: each right of the one before, or first in a lower row.
        const QRect r = button->geometry();
        EXPECT_LE(r.right(), CZNOptionsSheet::kWidth - 1);
        if (i > 0) {
            // For example, a button spanning 0 to 50 is followed either by one with the same top
            // starting at 51, or by one at the left edge in a lower row.
            EXPECT_TRUE((r.top() == previous.top() && r.left() == previous.right() + 1) ||
                        (r.left() == 0 && r.top() > previous.top()));
        }
        // Every tab button sits wholly above the display area that holds the pages.
        EXPECT_LT(r.bottom(), area.top());
        previous = r;

        CZNOptionsPage *page = Activate(i);
        EXPECT_TRUE(button->isChecked());
        EXPECT_EQ(page->GetContentHeight(), expected[i].height);
        EXPECT_EQ(page->GetContent()->height(), expected[i].height);
        // The page leaves 14 pixels for the slider; the slider shows the page's height.
        EXPECT_EQ(page->geometry(), QRect(0, 0, area.width() - 14, area.height()));
        EXPECT_EQ(page->GetContent()->width(), area.width() - 14);
        // The slider's range is the content height and its page is capped at the display height:
        // for General's 150, shorter than the display, the page is 150 and max minus page is 0, so
        // nothing scrolls.
        EXPECT_EQ(Sheet()->GetSlider()->Metrics().GetMax(), static_cast<float>(expected[i].height));
        EXPECT_EQ(Sheet()->GetSlider()->Metrics().GetPage(),
                  static_cast<float>(std::min(area.height(), expected[i].height)));
    }
    // The slider at (right - 11, top + 12, right - 1, bottom - 14) of the display area.
    const int right = area.x() + area.width(), bottom = area.y() + area.height();
    // QRect built from two points treats the second as inclusive, hence the extra -1 on each: an
    // exclusive right edge of right - 1 becomes right - 2.
    EXPECT_EQ(Sheet()->GetSlider()->geometry(),
              QRect(QPoint(right - 11, area.y() + 12), QPoint(right - 1 - 1, bottom - 14 - 1)));
}

TEST_F(OptionsPanelTest, TheDockOpensWideEnoughForTheSheetAndAgainAfterCtrl1)
{
    CZNOptionsBar *bar = frame->GetOptionsBar();
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Options"));
    // The sheet sits 5 pixels in from the dock widget's corner, so 182 is its width of 172 plus 5
    // on each side.
    EXPECT_EQ(Sheet()->geometry(), QRect(5, 5, 172, 555));
    EXPECT_GE(bar->widget()->width(), 182);
    EXPECT_TRUE(Sheet()->isVisible());

    // Ctrl+1 toggles the dock, so two presses hide it and then show it, and the width is checked
    // again once it is shown.
    QTest::keyClick(frame.get(), Qt::Key_1, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    QTest::keyClick(frame.get(), Qt::Key_1, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(bar->widget()->width(), 182);
}

TEST_F(OptionsPanelTest, DraggingATallPageStopsAtBothEndsAndTheSliderFollows)
{
    CZNOptionsPage *page = Activate(CZNOptionsSheet::PAGE_TEXTURES);
    const int display = DisplayArea().height();
    // The overshoot values below need the Textures page to be taller than the display.
    ASSERT_GT(540, display);
    EXPECT_TRUE(ShowsCursor(page, kPageCursor));

    // Pressing starts the page drag and swaps the open-hand cursor for the drag cursor.
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(40, 200));
    EXPECT_TRUE(ShowsCursor(page, kPageDragCursor));
    // Down past the top: the content's top stays at the display's top.
    QTest::mouseMove(page, QPoint(40, 260));
    EXPECT_EQ(page->GetScrollOffset(), 0);
    EXPECT_EQ(page->GetContent()->y(), 0);
    // Moving up 20 from 260 gives -20, so the drag counts from the last pointer y; counting from
    // the press at 200 would give +40, clamped to 0.
    QTest::mouseMove(page, QPoint(40, 240));
    EXPECT_EQ(page->GetScrollOffset(), -20);
    EXPECT_EQ(page->GetContent()->y(), -20);
    // The slider's position mirrors the offset with its sign flipped.
    EXPECT_EQ(Sheet()->GetSlider()->Metrics().GetPos(), 20.0f);
    // Up past the end: the content's bottom stays at the display's bottom.
    QTest::mouseMove(page, QPoint(40, -300));
    EXPECT_EQ(page->GetScrollOffset(), display - 540);
    EXPECT_EQ(page->GetContent()->y(), display - 540);
    EXPECT_EQ(Sheet()->GetSlider()->Metrics().GetPos(), static_cast<float>(540 - display));
    // Releasing ends the drag and brings back the page cursor.
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(40, -300));
    EXPECT_TRUE(ShowsCursor(page, kPageCursor));

    // The offset stays with the page: shown again, it is where it was.
    Activate(CZNOptionsSheet::PAGE_GENERAL);
    // Showing General in between moves the slider to that page, so this checks that switching back
    // puts the slider at the Textures page's kept offset.
    Activate(CZNOptionsSheet::PAGE_TEXTURES);
    EXPECT_EQ(page->GetContent()->y(), display - 540);
    EXPECT_EQ(Sheet()->GetSlider()->Metrics().GetPos(), static_cast<float>(540 - display));
}

TEST_F(OptionsPanelTest, APageThatFitsDoesNotMoveButShowsTheDragCursor)
{
    CZNOptionsPage *page = Activate(CZNOptionsSheet::PAGE_GENERAL);
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(40, 100));
    QTest::mouseMove(page, QPoint(40, 40));
    QTest::mouseMove(page, QPoint(40, 300));
    // The drag cursor shows even though a page that fits never moves.
    EXPECT_TRUE(ShowsCursor(page, kPageDragCursor));
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(40, 300));
    EXPECT_EQ(page->GetScrollOffset(), 0);
    EXPECT_EQ(page->GetContent()->y(), 0);
    // Nor does a later activation throw it out of view.
    Activate(CZNOptionsSheet::PAGE_SCENE);
    // Switching back to General leaves its content at y 0.
    Activate(CZNOptionsSheet::PAGE_GENERAL);
    EXPECT_EQ(page->GetContent()->y(), 0);
}

TEST_F(OptionsPanelTest, DraggingTheSlidersThumbScrollsTheActivePage)
{
    CZNOptionsPage *page = Activate(CZNOptionsSheet::PAGE_FACES);
    CZNSliderCtrl *slider = Sheet()->GetSlider();
    // The grab point is the thumb's centre in the slider's own coordinates, so the press lands on
    // the thumb and starts a thumb drag.
    const QPoint grab = slider->GetThumbWidgetRect().center();
    QTest::mousePress(slider, Qt::LeftButton, {}, grab);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_TRUE(ShowsCursor(slider, kPageDragCursor));
    QTest::mouseMove(slider, grab + QPoint(0, 10));
    const int position = static_cast<int>(slider->Metrics().GetPos());
    EXPECT_GT(position, 0);
    // The page's offset is the slider position, cut to an int, with its sign flipped.
    EXPECT_EQ(page->GetScrollOffset(), -position);
    EXPECT_EQ(page->GetContent()->y(), -position);
    // To the end: the page's bottom at the display's bottom.
    QTest::mouseMove(slider, grab + QPoint(0, 400));
    EXPECT_EQ(page->GetScrollOffset(), -static_cast<int>(slider->Metrics().GetPos()));
    // A 400-pixel pull overshoots, so the position stops at max minus page, leaving the 522-tall
    // Faces page's bottom at the display's bottom.
    EXPECT_EQ(page->GetScrollOffset(), DisplayArea().height() - 522);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, grab + QPoint(0, 400));
    EXPECT_FALSE(slider->IsDragging());
}

TEST_F(OptionsPanelTest, CtrlZWithTheFocusInTheSceneTreeUndoesABrushMove)
{
    ZNBRUSH *brush = Box({0, 0, 0}, {40, 10, 40});
    Activate(CZNOptionsSheet::PAGE_SCENE);
    QTreeWidget *tree = Scene()->GetTree();
    // The docked pass and the floating pass check the same thing; when floating, the tree sits in
    // a separate window from the frame.
    for (bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "docked");
        frame->GetOptionsBar()->setFloating(floating);
        QCoreApplication::processEvents();
        // The click selects the box, and the drag then moves it so its minimum goes from x 0 to
        // 20, which records one undo entry.
        Click(Pixel(0, 20));
        ASSERT_EQ(brush->IsBrushSelected(), 1);
        Drag(Pixel(10, 30), Pixel(30, 30));
        ASSERT_EQ(brush->GetBoundingBox(1).Min, D3DXVECTOR3(20, 0, 0));
        ASSERT_NE(doc->GetUndoList(), nullptr);

        // Activating the tree's window matters when floating, because the key must go to that
        // window and not to the frame.
        tree->window()->activateWindow();
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(brush->GetBoundingBox(1).Min, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(doc->GetUndoList(), nullptr);
        Band()->Clear(1, 0);
    }
}

TEST_F(OptionsPanelTest, KeypadPlusAndMinusInTheSceneTreeStepTheGrid)
{
    Activate(CZNOptionsSheet::PAGE_SCENE);
    QTreeWidget *tree = Scene()->GetTree();
    tree->setFocus();
    const float grid = GetEditorApp()->GetGridSize();
    // Keypad plus raises the grid size by one step of 1, and keypad minus below lowers it back.
    QTest::keyClick(tree, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(GetEditorApp()->GetGridSize(), grid + 1.0f);
    // The tree did not take the key: its root is still expanded.
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    QTest::keyClick(tree, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(GetEditorApp()->GetGridSize(), grid);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
}

TEST_F(OptionsPanelTest, PlacementCommandsShowTheirPagesAndSelectReturnsToTheSavedOne)
{
    // Select goes back to the page that was active before a run of placement commands: Scene here,
    // even after two commands in a row.
    Activate(CZNOptionsSheet::PAGE_SCENE);
    frame->RunCommand(ZNCMD_PLACE_PRIMITIVE);
    EXPECT_EQ(Sheet()->GetActiveIndex(), CZNOptionsSheet::PAGE_PRIMITIVES);
    frame->RunCommand(ZNCMD_PLACE_ENTITY);
    EXPECT_EQ(Sheet()->GetActiveIndex(), CZNOptionsSheet::PAGE_ENTITIES);
    frame->RunCommand(ZNCMD_PLACE_SELECT);
    EXPECT_EQ(Sheet()->GetActiveIndex(), CZNOptionsSheet::PAGE_SCENE);
    EXPECT_EQ(GetEditorApp()->GetPlacementMode(), ZNPLACE_SELECT);

    Activate(CZNOptionsSheet::PAGE_GENERAL);
    frame->RunCommand(ZNCMD_PLACE_OVERLAY);
    EXPECT_EQ(Sheet()->GetActiveIndex(), CZNOptionsSheet::PAGE_OVERLAYS);
    frame->RunCommand(ZNCMD_PLACE_PREFAB);
    EXPECT_EQ(Sheet()->GetActiveIndex(), CZNOptionsSheet::PAGE_PREFABS);
    // After Overlays and then Prefabs, Select returns to General, which was active before the
    // first of the two, not to Overlays.
    EXPECT_EQ(GetEditorApp()->GetPlacementMode(), ZNPLACE_PREFAB);
    frame->RunCommand(ZNCMD_PLACE_SELECT);
    EXPECT_EQ(Sheet()->GetActiveIndex(), CZNOptionsSheet::PAGE_GENERAL);
    // Nothing saved: Select leaves the page alone.
    Activate(CZNOptionsSheet::PAGE_FACES);
    // The previous Select used up the saved page, so this one leaves Faces active.
    frame->RunCommand(ZNCMD_PLACE_SELECT);
    EXPECT_EQ(Sheet()->GetActiveIndex(), CZNOptionsSheet::PAGE_FACES);
}

TEST(NumSpinCtrlTest, TypedTextStaysUntilAnArrowAppliesTheRule)
{
    ZnWidgetApp();
    CZNNumSpinCtrl spin;
    spin.SetRange(0, 255, 1);
    // The spy counts every change to the buddy edit's text, whether typed or set by code.
    QSignalSpy changes(spin.GetBuddy(), &QLineEdit::textChanged);
    spin.SetValue(12);
    EXPECT_EQ(spin.GetBuddy()->text(), QStringLiteral("12"));
    // Text set by code is a change too.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(spin.Model().GetPos(), 12);
    spin.show();
    spin.setFocus();

    // Selecting all first makes the typed digits replace the 12.
    spin.GetBuddy()->selectAll();
    QTest::keyClicks(spin.GetBuddy(), "300");
    EXPECT_EQ(spin.GetBuddy()->text(), QStringLiteral("300"));
    // The value comes from the text as typed, so 300 is not clamped to the range.
    EXPECT_EQ(spin.GetValue(), 300.0);
    // The up arrow applies the arrow rule: heading for the maximum from 300, it stops at 255.
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.GetBuddy()->text(), QStringLiteral("255"));

    spin.GetBuddy()->selectAll();
    QTest::keyClicks(spin.GetBuddy(), "300");
    // Heading down from a typed 300, only the minimum applies, so the value steps to 299.
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(spin.GetBuddy()->text(), QStringLiteral("299"));

    spin.SetPrecision(2);
    spin.SetValue(1.5);
    // With two decimals set, 1.5 is written as 1.50.
    EXPECT_EQ(spin.GetBuddy()->text(), QStringLiteral("1.50"));
    spin.GetBuddy()->setText(QStringLiteral("abc"));
    // Text that is not a number reads as 0, as atof reads it.
    EXPECT_EQ(spin.GetValue(), 0.0);
}

} // namespace
