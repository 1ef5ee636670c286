// The main window on the test run's platform: title, toolbars, check states, status texts, the
// update rules and the placement written on closing; and as a user meets it: the keypad keys,
// Help with and without a browser, the unsaved-changes marker and the splash over the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "platform/os/command_ids.h"
#include "platform/os/memory_clipboard.h"
#include "render/direct3d.h"
#include "render/view/3d_view.h"
#include "scene/brush.h"
#include "scene/selection_entry.h"
#include "support/shapes.h"
#include "ui/2d_view_widget.h"
#include "ui/main_frame.h"
#include "ui/main_frame_fixture.h"
#include "ui/qt_app_shell.h"
#include "ui/dialogs/splash_dlg.h"

namespace
{

// Fixture for the frame tests below. SetOptions sets the 3D renderer to render mode 3, and the two
// helpers are shared by most tests: one makes the frame the active window, and one reads an
// action's check state.
class MainFrameTest : public ZnMainFrameTest
{
protected:
    void SetOptions() override { GetEditorApp()->Get3D()->SetRenderMode(3); }

    // Shortcuts reach only the active window.
    void ShowActive()
    {
        // The frame must be shown before it can be activated. qWaitForWindowActive returns false
        // if activation never arrives in time, and the assertion then fails the test.
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    // The id must name an action the frame holds, because the result of GetAction is used without
    // a null check.
    bool Checked(UINT id) { return frame->GetAction(id)->isChecked(); }
};

TEST_F(MainFrameTest, StartsWithTitleToolbarsChecksAndStatus)
{
    // The raw title keeps Qt's "[*]" placeholder. The shown title, checked in
    // TheTitleMarksUnsavedChanges, has it replaced or removed.
    EXPECT_EQ(frame->windowTitle().toStdString(), "Untitled[*] - TOVRA v1.5");
    // There is one inner list per toolbar, in the frame's order. A 0 marks a separator, matching
    // how each action is mapped below.
    const std::vector<std::vector<UINT>> expected = {
        {57600, 57601, 57603, 57664, 0, 32775, 32776, 0, 32861, 32858, 0, 32783},
        {10001, 10002, 10003, 32824},
        {32777, 32778, 32779, 32825, 32847},
        {32788, 32789, 32790},
        {32795, 32796},
        {32815, 32816},
        {32859, 32834, 32835, 32836, 0, 32862, 32863}};
    // The counts must match before the loop indexes both lists by the same i.
    ASSERT_EQ(frame->GetToolBars().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        std::vector<UINT> ids;
        // Each action keeps its command id in data(). A separator's data is read as 0 here only
        // through the isSeparator test.
        for (QAction *action : frame->GetToolBars()[i]->actions())
            ids.push_back(action->isSeparator() ? 0 : action->data().toUInt());
        EXPECT_EQ(ids, expected[i]) << frame->GetToolBars()[i]->objectName().toStdString();
        // Toolbars need object names because ToolBarKeyTest finds each bar with findChild by that
        // name.
        EXPECT_FALSE(frame->GetToolBars()[i]->objectName().isEmpty());
    }
    // Only these four ids are required to start checked. Other check states are not tested here.
    for (UINT id : {32775u, 32777u, 10001u, 32834u})
        EXPECT_TRUE(Checked(id)) << id;
    // Status pane 1 shows the grid size and pane 2 shows the snap flags. Later tests read the same
    // two panes after changing them.
    EXPECT_EQ(frame->GetStatusText(1).toStdString(), "Grid : 10");
    EXPECT_EQ(frame->GetStatusText(2).toStdString(), "Snap : None");
    EXPECT_EQ(doc->GetViews().size(), 4u);
}

// Each command is one action, found by its id.
TEST_F(MainFrameTest, EveryActionHasItsOwnCommandId)
{
    // A repeated id makes insert return false in .second, which flags the duplicate. The GetAction
    // check then proves the id lookup returns this very action.
    std::set<UINT> ids;
    for (QAction *action : frame->actions()) {
        const UINT id = action->data().toUInt();
        EXPECT_TRUE(ids.insert(id).second) << id;
        EXPECT_EQ(frame->GetAction(id), action) << id;
    }
}

// Ctrl+2 to Ctrl+8 hide and show one toolbar each; the item's check follows its bar.
struct ToolBarKeyCase {
    const char *name;
    Qt::Key key;
    UINT command;
    // This is the toolbar's object name, passed to findChild. It may hold a space, as "Render
    // Mode" does.
    const char *bar;
};

class ToolBarKeyTest : public MainFrameTest, public ::testing::WithParamInterface<ToolBarKeyCase>
{
};

TEST_P(ToolBarKeyTest, CtrlDigitHidesAndShowsItsToolbar)
{
    const ToolBarKeyCase &c = GetParam();
    ShowActive();
    // The checks follow the bars when a menu opens or input arrives.
    frame->UpdateCommandUI();
    // A null result means no toolbar carries that object name. The test stops there rather than
    // dereferencing it.
    QToolBar *bar = frame->findChild<QToolBar *>(QString::fromUtf8(c.bar));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(Checked(c.command));
    // The shortcut needs the frame to be the active window, which is why ShowActive runs first.
    // One click hides the bar and clears its item's check.
    QTest::keyClick(frame.get(), c.key, Qt::ControlModifier);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(Checked(c.command));
    // Only the named bar may change. Every other toolbar must stay visible after the key.
    for (QToolBar *other : frame->GetToolBars()) {
        if (other != bar) {
            EXPECT_TRUE(other->isVisible()) << other->objectName().toStdString();
        }
    }
    // A second identical click reverses the first, so the key toggles the bar rather than only
    // hiding it.
    QTest::keyClick(frame.get(), c.key, Qt::ControlModifier);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(Checked(c.command));
}

// The first field becomes part of the test name and so must be a plain identifier. That is why the
// case is "RenderMode" while the bar's object name is "Render Mode".
INSTANTIATE_TEST_SUITE_P(
    Bars, ToolBarKeyTest,
    ::testing::Values(ToolBarKeyCase{"Draw", Qt::Key_2, ZNCMD_TOOLBAR_DRAW, "Draw"},
                      ToolBarKeyCase{"Edit", Qt::Key_3, ZNCMD_TOOLBAR_EDIT, "Edit"},
                      ToolBarKeyCase{"CSG", Qt::Key_4, ZNCMD_TOOLBAR_CSG, "CSG"},
                      ToolBarKeyCase{"Main", Qt::Key_5, ZNCMD_TOOLBAR_MAIN, "Main"},
                      ToolBarKeyCase{"RenderMode", Qt::Key_6, ZNCMD_TOOLBAR_RENDER_MODE, "Render Mode"},
                      ToolBarKeyCase{"Grouping", Qt::Key_7, ZNCMD_TOOLBAR_GROUPING, "Grouping"},
                      ToolBarKeyCase{"Snap", Qt::Key_8, ZNCMD_TOOLBAR_SNAP, "Snap"}),
    [](const ::testing::TestParamInfo<ToolBarKeyCase> &info) { return std::string(info.param.name); });

// Stepping the grid down from 1.5 gives 1, and a second step leaves it at 1, so the step never
// takes the grid below 1. The status pane shows the whole number "Grid : 1".
TEST_F(MainFrameTest, GridStepsStopAtOne)
{
    GetEditorApp()->SetGridSize(1.5f);
    frame->RunCommand(32855);
    EXPECT_FLOAT_EQ(GetEditorApp()->GetGridSize(), 1.0f);
    frame->RunCommand(32855);
    EXPECT_FLOAT_EQ(GetEditorApp()->GetGridSize(), 1.0f);
    EXPECT_EQ(frame->GetStatusText(1).toStdString(), "Grid : 1");
    // Starting from "Snap : None", running these two commands in turn makes the snap text list
    // both flags.
    frame->RunCommand(32815);
    frame->RunCommand(32816);
    EXPECT_EQ(frame->GetStatusText(2).toStdString(), "Snap : Pos, Rot");
}

TEST_F(MainFrameTest, UpdateRulesDisableDependentToggles)
{
    ZNAPPOPTIONS &o = GetEditorApp()->Options();
    o.m_DynamicUpdate = 1;
    o.m_CameraSelectable = 1;
    // The checks only start from the options once UpdateCommandUI has run.
    frame->UpdateCommandUI();
    EXPECT_TRUE(Checked(32819));
    frame->RunCommand(32820); // Render Camera off
    // The enabled states are read straight after RunCommand, with no UpdateCommandUI call between
    // them. Each command is therefore expected to leave the update rules applied.
    EXPECT_FALSE(Enabled(32819));
    EXPECT_FALSE(Enabled(32821));
    EXPECT_TRUE(Checked(32819)) << "a disabled item keeps its check";
    // Disabling a dependent item must not rewrite the option it shows. Both values stay 1 after
    // its parent toggle is turned off.
    EXPECT_EQ(o.m_DynamicUpdate, 1);
    EXPECT_EQ(o.m_CameraSelectable, 1);

    frame->RunCommand(32819); // dynamic update off
    EXPECT_FALSE(Enabled(32822));
    EXPECT_FALSE(Enabled(32823));
    // 32809 depends only on 32808, so it stays enabled after dynamic update is turned off and is
    // disabled only once 32808 runs.
    EXPECT_TRUE(Enabled(32809));
    frame->RunCommand(32808); // lights in 2D views off
    EXPECT_FALSE(Enabled(32809));

    // With no undo level, the item reads "&Undo\tCtrl+Z", with no spaces around the plus, and is
    // disabled.
    EXPECT_EQ(frame->GetAction(57643)->text().toStdString(), "&Undo\tCtrl+Z");
    EXPECT_FALSE(Enabled(57643));
}

TEST_F(MainFrameTest, ClosingWritesThePlacement)
{
    frame->show();
    // Closing writes the placement to the settings store that is opened below under the same
    // organisation and application names.
    frame->close();
    QSettings settings(QStringLiteral("ZN-Level Editor"), QStringLiteral("TOVRA"));
    // sync() makes this QSettings object read what the frame wrote through its own instance.
    settings.sync();
    const std::string text = settings.value(QStringLiteral("WinPos/Main")).toString().toStdString();
    WINDOWPLACEMENT placement;
    // Parse must accept the stored text. The text is printed on failure, so a malformed string can
    // be seen.
    ASSERT_TRUE(CZNWindowPlacement::Parse(text, &placement)) << text;
    // The tests require a showCmd of 1 and a normal-position width of 1024 pixels.
    EXPECT_EQ(placement.showCmd, 1u);
    EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, 1024);
}

// The Undo item names the newest level, and the command takes it back.
TEST_F(MainFrameTest, UndoItemNamesTheNewestLevel)
{
    ZNBRUSH *brush = doc->NewBrush();
    ZnBuildBox(*brush, {0, 0, 0}, {64, 64, 64});
    std::vector<ZNSELECTIONENTRY> entries(1);
    entries[0].Type = ZNSELECT_BRUSH;
    // The entry stores the brush pointer as an integer in Object, so the undo record refers to
    // this very brush.
    entries[0].Object = reinterpret_cast<uintptr_t>(brush);
    ASSERT_TRUE(doc->WriteUndoData(ZNUNDO_ADD, entries, 0, 0));
    // The description is set after the level is written, and it names that newest level in the
    // Undo item.
    doc->SetUndoDescription("Add Primitive");
    frame->UpdateCommandUI();
    // With a named level, the item's shortcut text is "Ctrl + Z" with spaces. This differs from
    // the "Ctrl+Z" used when there is no level, and both spellings are checked exactly.
    EXPECT_EQ(frame->GetAction(57643)->text().toStdString(), "&Undo Add Primitive\tCtrl + Z");
    EXPECT_TRUE(Enabled(57643));

    frame->RunCommand(57643);
    // Undoing an add level removes the added brush, which leaves the brush list empty.
    EXPECT_EQ(doc->GetBrushList(), nullptr);
    EXPECT_EQ(frame->GetAction(57643)->text().toStdString(), "&Undo\tCtrl+Z");
    EXPECT_FALSE(Enabled(57643));
}

} // namespace

TEST_F(MainFrameTest, EditItemsRunTheClipboardCommandsUnderTheirRules)
{
    // The clipboard lives on this test's stack. SetClipboard(nullptr) at the end keeps the app
    // from holding its address after the test returns.
    CZNMemoryClipboard clipboard;
    SetClipboard(&clipboard);
    ZnBuildBox(*doc->NewBrush(), {0, 0, 0}, {10, 10, 10});
    frame->UpdateCommandUI();
    // With nothing selected and nothing copied, 57634 and 57637 are disabled. 57642 (Select All)
    // is enabled because one brush exists.
    EXPECT_FALSE(Enabled(57634));
    EXPECT_FALSE(Enabled(57637));
    EXPECT_TRUE(Enabled(57642));

    frame->RunCommand(57642);
    EXPECT_EQ(GetEditorApp()->GetSelectionBand()->GetEntryCount(), 1u);
    // 57634 turns on once the selection holds an entry, and 57637 turns on only after 57634 has
    // run.
    EXPECT_TRUE(Enabled(57634));
    frame->RunCommand(57634);
    EXPECT_TRUE(Enabled(57637));

    // The 3D pane is active at first: the copy lands centred on the origin.
    EXPECT_EQ(frame->GetActiveView(), static_cast<CZNView *>(frame->Get3DView()));
    frame->RunCommand(57637);
    ZNBRUSH *pasted = doc->GetLastBrush();
    // The paste adds a new brush at the end of the list, so the last brush must differ from the
    // first, which is the original.
    ASSERT_NE(pasted, doc->GetBrushList());
    const ZNBBOX box = pasted->GetBoundingBox(1);
    // For the 10-unit box from 0 to 10, centring on the origin moves it to -5..5 on each axis, so
    // its minimum corner is (-5, -5, -5).
    EXPECT_EQ(box.Min, D3DXVECTOR3(-5, -5, -5));
    GetEditorApp()->GetSelectionBand()->Clear(1, 0);
    SetClipboard(nullptr);
}

namespace
{

// Where the key goes: the frame itself, the Top 2D view or the 3D view.
enum class KeyTarget { Frame, TopView, PerspectiveView };

class NumpadGridTest : public MainFrameTest, public ::testing::WithParamInterface<KeyTarget>
{
protected:
    // This chooses the widget that receives the keys. TopView searches the 2D pane widgets for the
    // one showing 2D view 0, and returns nullptr if none matches, which the test's assertion
    // catches. Frame leaves the switch and reaches the final return, which also covers any other
    // value.
    QWidget *Target()
    {
        switch (GetParam()) {
        case KeyTarget::TopView:
            for (auto *pane : frame->findChildren<CZN2DViewWidget *>())
                if (pane->GetView() == frame->Get2DView(0))
                    return pane;
            return nullptr;
        case KeyTarget::PerspectiveView:
            return frame->GetActivePane();
        case KeyTarget::Frame:
            break;
        }
        return frame.get();
    }
};

TEST_P(NumpadGridTest, KeypadPlusAndMinusStepTheGrid)
{
    ShowActive();
    QWidget *target = Target();
    ASSERT_NE(target, nullptr);
    // The key clicks are sent to the target widget directly, and focus is placed on it first so
    // the key is handled as if typed there.
    target->setFocus();
    GetEditorApp()->SetGridSize(10.0f);
    QTest::keyClick(target, Qt::Key_Plus, Qt::KeypadModifier);
    // From 10, keypad plus gives 11 and two keypad minus presses give 9, a step of 1 each.
    EXPECT_FLOAT_EQ(GetEditorApp()->GetGridSize(), 11.0f);
    EXPECT_EQ(frame->GetStatusText(1).toStdString(), "Grid : 11");
    QTest::keyClick(target, Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(target, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_FLOAT_EQ(GetEditorApp()->GetGridSize(), 9.0f);
    EXPECT_EQ(frame->GetStatusText(1).toStdString(), "Grid : 9");
    // The main keyboard's minus, and the keypad's with Ctrl, leave the grid alone.
    QTest::keyClick(target, Qt::Key_Minus);
    QTest::keyClick(target, Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier);
    EXPECT_FLOAT_EQ(GetEditorApp()->GetGridSize(), 9.0f);
}

INSTANTIATE_TEST_SUITE_P(Panes, NumpadGridTest,
                         ::testing::Values(KeyTarget::Frame, KeyTarget::TopView, KeyTarget::PerspectiveView),
                         [](const ::testing::TestParamInfo<KeyTarget> &info) {
                             switch (info.param) {
                             case KeyTarget::TopView: return std::string("TopView");
                             case KeyTarget::PerspectiveView: return std::string("PerspectiveView");
                             case KeyTarget::Frame: break;
                             }
                             return std::string("Frame");
                         });

// Help: the page beside the program, or not; a browser that starts, or none.
struct HelpCase {
    const char *name;
    bool pageShipped;
    bool browserStarts;
    const char *message; // the start of the message shown; empty for none
};

class HelpTest : public MainFrameTest, public ::testing::WithParamInterface<HelpCase>
{
protected:
    // Base setup runs first. The program directory is then pointed at the temporary directory, so
    // the help page is looked for there, and the old value is kept for TearDown.
    void SetUp() override
    {
        MainFrameTest::SetUp();
        savedProgramDir = GetEditorApp()->GetProgramDirectory();
        GetEditorApp()->SetProgramDirectory(dir.Path().string());
    }
    void TearDown() override
    {
        // Restoring the directory before the base teardown keeps the temporary path from reaching
        // later tests.
        GetEditorApp()->SetProgramDirectory(savedProgramDir);
        MainFrameTest::TearDown();
    }
    std::string savedProgramDir;
};

TEST_P(HelpTest, F1AndContentsOpenThePageOrSayWhyNot)
{
    const HelpCase &c = GetParam();
    // The page's path under the temporary program directory, built the same way both when writing
    // the page and when checking opened URLs and messages.
    const std::filesystem::path page = dir.Path() / "Help" / "TovraReference" / "legalinfo.html";
    if (c.pageShipped) {
        std::filesystem::create_directories(page.parent_path());
        std::ofstream(page) << "<html><body>Help</body></html>";
    }
    std::vector<QUrl> opened;
    // The stub records every URL it is asked to open and reports the case's browser result. It
    // captures locals by reference, so it is used only inside this test body.
    frame->SetUrlOpener([&](const QUrl &url) {
        opened.push_back(url);
        return c.browserStarts;
    });
    ShowActive();
    QTest::keyClick(frame.get(), Qt::Key_F1);
    frame->GetAction(32857)->trigger();

    // F1 and action 32857 each ask for help once. With the page present, both open the same local
    // file URL; with the page missing, the opener is never called.
    const std::vector<QUrl> expectedOpened(c.pageShipped ? 2 : 0, QUrl::fromLocalFile(QString::fromStdString(page.string())));
    EXPECT_EQ(opened, expectedOpened);
    if (!*c.message) {
        EXPECT_TRUE(reporter.Entries().empty());
        return;
    }
    ASSERT_EQ(reporter.Entries().size(), 2u);
    for (const CZNRecordingReporter::Entry &entry : reporter.Entries()) {
        // rfind with a start position of 0 matches only at index 0, so this is a starts-with test
        // on the message.
        EXPECT_EQ(entry.text.rfind(c.message, 0), 0u) << entry.text;
        EXPECT_NE(entry.text.find(page.string()), std::string::npos) << entry.text;
        EXPECT_EQ(entry.type, MB_OK | MB_ICONEXCLAMATION);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelpTest,
    ::testing::Values(HelpCase{"BrowserShowsThePage", true, true, ""},
                      HelpCase{"NoBrowser", true, false, "No web browser could be started to show the help file "},
                      HelpCase{"PageMissing", false, true, "The help file "}),
    [](const ::testing::TestParamInfo<HelpCase> &info) { return std::string(info.param.name); });

// The shown title carries Qt's marker while the document has unsaved changes.
TEST_F(MainFrameTest, TheTitleMarksUnsavedChanges)
{
    ShowActive();
    // The native window's title is the one shown. Qt turns "[*]" into "*" while the window is
    // modified and drops it otherwise.
    auto shownTitle = [&] { return frame->windowHandle()->title().toStdString(); };
    EXPECT_EQ(shownTitle(), "Untitled - TOVRA v1.5");
    EXPECT_FALSE(frame->isWindowModified());

    for (float x : {0.0f, 100.0f})
        ZnBuildBox(*doc->NewBrush(), {x, 0, 0}, {x + 64, 64, 64});
    frame->RunCommand(57642); // Select All
    // Grouping the two brushes modifies the document, and the shown title then gains the "*" after
    // "Untitled".
    frame->RunCommand(32795); // Group
    ASSERT_TRUE(doc->IsModified());
    EXPECT_TRUE(frame->isWindowModified());
    EXPECT_EQ(shownTitle(), "Untitled* - TOVRA v1.5");

    // A name with Qt's placeholder in it is shown as written.
    const std::string path = dir.File("odd[*].iwf");
    // The stub answers the Save As dialog with the odd path and true. The file name itself holds
    // "[*]", which must appear literally in the title.
    frame->SetFileDialog([&](ZNFILEDIALOG, std::string *chosen) {
        *chosen = path;
        return true;
    });
    frame->RunCommand(57604); // Save As
    EXPECT_FALSE(frame->isWindowModified());
    EXPECT_EQ(shownTitle(), "odd[*].iwf - TOVRA v1.5");
    GetEditorApp()->GetSelectionBand()->Clear(1, 0);
}

// Start-up shows the splash over the main window, centred on it, as a window of its own that
// the window system keeps above the frame and its docks.
TEST_F(MainFrameTest, TheSplashIsCentredAboveTheMainWindow)
{
    // The fixture's frame is dropped so that the shell's main frame is the only one.
    frame.reset();
    CZNQtAppShell shell(nullptr);
    ASSERT_TRUE(shell.CreateMainFrame());
    // The frame is moved away from its default spot before showing, so the centring is measured
    // against a moved window.
    shell.GetMainFrame()->move(40, 30);
    shell.ShowMainFrame();
    auto *splash = dynamic_cast<CZNSplashDlg *>(shell.CreateSplash());
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isWindow());
    EXPECT_TRUE(splash->isVisible());
    ASSERT_NE(splash->windowHandle(), nullptr);
    // The splash's transient parent is the main window, which lets the window system keep the
    // splash above it.
    EXPECT_EQ(splash->windowHandle()->transientParent(), shell.GetMainFrame()->windowHandle());
    const QPoint offset = splash->geometry().center() - shell.GetMainFrame()->geometry().center();
    // A tolerance of 2 in Manhattan length allows each centre to be off by a pixel of integer
    // rounding on each axis.
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
    // The splash is destroyed before the windows it sits over.
    shell.DestroySplash();
    shell.DestroyWindows();
}

} // namespace

#include "platform/gdi/font.h"
#include "sdk/plugin_types.h"
#include "ui/primitive_plugin_host.h"

namespace
{
// The font the host hands to RememberFont is stored here and reset to null before each use.
// RememberFont matches the callback's signature, ignores its other arguments and returns 0.
CZNFont *g_FontGiven = nullptr;
int32_t RememberFont(QWidget *, void *, CZNFont *font)
{
    g_FontGiven = font;
    return 0;
}
} // namespace

// Making the main window writes its start-up log and creates the label font once: 8 points (at
// 96 pixels per inch, 11 pixels), normal weight, which the plug-in hosts hand to CreateControls.
TEST_F(ZnMainFrameTest, CreationWritesItsLogAndMakesTheLabelFont)
{
    const std::string savedProgram = GetEditorApp()->GetProgramDirectory();
    const std::filesystem::path program = dir.Path() / "program";
    // The "Debug Logs" folder is created beforehand under the temporary program directory, which
    // is where the start-up log file is read from.
    std::filesystem::create_directories(program / "Debug Logs");
    GetEditorApp()->SetProgramDirectory(program.string() + "/");
    auto second = std::make_unique<CZNMainFrame>(nullptr);
    // The directory is restored right after construction, so only this frame's creation sees the
    // temporary path.
    GetEditorApp()->SetProgramDirectory(savedProgram);

    std::ifstream in(program / "Debug Logs" / "Main Window setup Debug.txt");
    // The whole file is read into one string. A missing file gives an empty string, so the find
    // fails and the log, if any, is printed.
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find(" The main Frame Window and All its Tool Bars were created successfully"), std::string::npos)
        << log;

    CZNFont *font = GetEditorApp()->GetLabelFont();
    ASSERT_NE(font, nullptr);
    // The negative lfHeight gives the character height. 8 points at 96 pixels per inch is 8 × 96 /
    // 72 ≈ 10.7, which rounds to 11. A weight of 400 is normal.
    EXPECT_EQ(font->GetDescription().lfHeight, -11);
    EXPECT_EQ(font->GetDescription().lfWeight, 400);
    CZNPrimitivePluginHost host(second.get());
    // Clearing the global first means only this call to CreateControls can make the check pass.
    g_FontGiven = nullptr;
    host.CreateControls(&RememberFont);
    EXPECT_EQ(g_FontGiven, font);
}
