// Every menu item, toolbar-only button and accelerator of the main window in one table: the
// built menus hold exactly the table's items in its order (text, command id, shortcut, status
// prompt and tooltip), and each item follows its update rule when its menu opens and does what
// it says when triggered through the window (its shortcut when it has one), shown by its effect
// on the document, the selection, the modes and the views, or by its message. Modal dialogs are
// closed from inside their runs; file dialogs, the export dialogs, the help page opener, the
// clipboard and the message boxes are answered by test doubles.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "fileio/iwf_export_options.h"
#include "fileio/prefab_manager.h"
#include "platform/os/clipboard.h"
#include "platform/os/command_ids.h"
#include "platform/os/memory_clipboard.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/view/2d_view.h"
#include "render/view/3d_view.h"
#include "scene/brush.h"
#include "scene/group.h"
#include "ui/main_frame.h"
#include "ui/main_frame_fixture.h"
#include "ui/options/options_bar.h"
#include "ui/options/options_sheet.h"

namespace
{

namespace fs = std::filesystem;

// One row: the menu path it sits in ("/" between levels; "(toolbar)" for a button without a
// menu item, "(key)" for an accelerator alone), its text ("-" a separator; a sub-menu has id
// 0), the command id, the shortcut, the prompt, and what it does.
struct MenuRow {
    // Path of the menu that holds the item, with levels joined by "/" as CollectMenus builds them.
    // A value that starts with '(' marks a command with no menu item, and such rows are left out
    // of the menu comparison at the end of the test.
    const char *menu;
    const char *text;
    // Separator and sub-menu rows carry 0 here, so the action checks skip them. Every other row's
    // action is looked up in the window by this id.
    UINT id;
    // An empty string sends Fire through QAction::trigger instead of the keyboard. It also becomes
    // an empty QKeySequence, so the test then requires the action to have no shortcut at all.
    const char *keys;
    // The text before the first '\n' must equal the status tip and the text after it the tooltip.
    // Without a '\n' the whole string is the status tip and the tooltip is not checked.
    const char *prompt;
    // Null for separators, sub-menu headers and commands that are only checked for text and
    // placement. The final loop skips those rows.
    std::function<void(const MenuRow &)> effect;
};

// Builds on the shown-window fixture. It adds test doubles for dialogs, the URL opener and the
// clipboard, and it saves the application state that the commands change so that ResetApp can put
// it back.
class MenuTableTest : public ZnShownFrameTest
{
protected:
    // Runs before the document and window exist. The 3D state has to be captured before the base
    // SetOptions switches to solid rendering; otherwise saved3D.renderMode would hold solid, and
    // ResetApp would leave that mode for later tests.
    void SetOptions() override
    {
        CZN3D *d3d = GetEditorApp()->Get3D();
        const CZNCAMERA *camera = d3d->GetCamera();
        // Render mode, lighting, ambient colour and camera axes are all saved here because the
        // Render Mode, Lights and camera-mode rows change them.
        saved3D = {d3d->GetRenderMode(), d3d->IsDefaultLighting(), d3d->GetAmbientLight(), camera->GetPosition(),
                   camera->GetLook(),    camera->GetUp(),          camera->GetRight()};
        // The grid rows set sizes such as 12 and 1, so the size from before this test is kept for
        // ResetApp.
        savedGrid = GetEditorApp()->GetGridSize();
        ZnShownFrameTest::SetOptions();
        // The program folder is moved into the test's temporary folder so that the Help and
        // Prefabs paths resolve inside it. The previous folder is restored in ResetApp.
        savedProgramDir = GetEditorApp()->GetProgramDirectory();
        GetEditorApp()->SetProgramDirectory(dir.Path().string() + "/");
        // The help page exists on disk before any Help row runs, and Help() expects exactly this
        // file's local URL to be opened.
        helpPage = dir.Path() / "Help" / "TovraReference" / "legalinfo.html";
        fs::create_directories(helpPage.parent_path());
        std::ofstream(helpPage) << "<html><body>Help</body></html>";
        // The As Prefab row answers its dialog with a path under this folder, so the folder has to
        // exist before the save.
        fs::create_directories(dir.Path() / "Prefabs");
        // Installs the in-memory clipboard for Cut, Copy and Paste. ResetApp uninstalls it after
        // the window is gone.
        SetClipboard(&clipboard);
    }
    // Replaces the window's dialogs and URL opener with doubles and then records the built menus.
    // The menus can only be recorded here, once the base SetUp has created the window.
    void SetUp() override
    {
        ZnShownFrameTest::SetUp();
        // Each file dialog appends its kind to asked and answers with the current answer. An empty
        // answer counts as Cancel, and Fresh leaves the answer empty between rows.
        frame->SetFileDialog([this](ZNFILEDIALOG kind, std::string *path) {
            asked.push_back(kind);
            *path = answer;
            return !answer.empty();
        });
        // The export dialog always accepts, with the same answer path and a type of 1, so Export
        // Selected As File writes to whatever path the row set.
        frame->SetExportDialog([this](std::string *path, int *type) {
            *path = answer;
            *type = 1;
            return true;
        });
        frame->SetExportOptionsDialog([](IWFEXPORTOPTIONS *) { return true; });
        // No browser is started: each URL is appended to opened and reported as opened.
        frame->SetUrlOpener([this](const QUrl &url) {
            opened.push_back(url);
            return true;
        });
        // The menu bar's own actions are the top-level titles, so the walk starts with an empty
        // path.
        CollectMenus(frame->menuBar()->actions(), "");
    }
    void TearDown() override
    {
        // The camera is deselected before the base TearDown clears the band and destroys the
        // window, because the Group and Ungroup rows leave it selected.
        GetEditorApp()->Get3D()->GetCamera()->Select(0);
        ZnShownFrameTest::TearDown();
    }
    // Runs after the document and window are destroyed. The base class puts the modes and options
    // back first, then each piece of 3D, grid and folder state saved in SetOptions is restored.
    void ResetApp() override
    {
        ZnShownFrameTest::ResetApp();
        SetClipboard(nullptr);
        CZN3D *d3d = GetEditorApp()->Get3D();
        d3d->SetRenderMode(saved3D.renderMode);
        d3d->SetDefaultLighting(saved3D.defaultLighting);
        d3d->SetAmbientLight(saved3D.ambient);
        d3d->GetCamera()->SetPositionAndAxes(&saved3D.position, &saved3D.look, &saved3D.up, &saved3D.right, 0);
        GetEditorApp()->SetGridSize(savedGrid);
        // The right-button mode is not saved; it is set to pan, which is the value the Scroll row
        // leaves behind.
        GetEditorApp()->SetRightButtonMode(ZNRBUTTON_PAN);
        GetEditorApp()->SetProgramDirectory(savedProgramDir);
    }

    // The built menus as rows of path and action, in order.
    struct Built {
        std::string menu;
        QAction *action;
        QMenu *parent;
    };
    // Recurses depth-first, so built ends up in on-screen order. For example, "&Tools" →
    // "&Grouping" → "&Group Selected Objects" is recorded with the path "&Tools/&Grouping".
    // Top-level actions are only descended into and never recorded, which means every menu-bar
    // action must have a menu.
    void CollectMenus(const QList<QAction *> &actions, const std::string &path, QMenu *parent = nullptr)
    {
        for (QAction *action : actions) {
            if (path.empty()) {
                CollectMenus(action->menu()->actions(), action->text().toStdString(), action->menu());
                continue;
            }
            built.push_back({path, action, parent});
            if (action->menu())
                CollectMenus(action->menu()->actions(), path + "/" + action->text().toStdString(), action->menu());
        }
    }
    // Only leaf items are matched, because sub-menu entries have no command data. It returns null
    // for toolbar-only buttons, bare accelerators and "(none)" commands, and Open then falls back
    // to UpdateCommandUI.
    QMenu *MenuOf(UINT id) const
    {
        for (const Built &b : built)
            if (b.action->data().toUInt() == id && !b.action->menu())
                return b.parent;
        return nullptr;
    }

    QAction *Action(UINT id) const { return frame->GetAction(id); }
    // The states as the user sees them on opening the item's menu (or, for a button, at once).
    void Open(const MenuRow &row)
    {
        if (QMenu *menu = MenuOf(row.id))
            emit menu->aboutToShow();
        else
            frame->UpdateCommandUI();
    }
    bool On(UINT id) const { return Action(id)->isEnabled(); }
    bool Checked(UINT id) const { return Action(id)->isChecked(); }
    // The item's shortcut when it has one, else a click on its item or button.
    void Fire(const MenuRow &row)
    {
        if (*row.keys)
            QTest::keySequence(frame.get(), QKeySequence(QString::fromUtf8(row.keys)));
        else
            Action(row.id)->trigger();
        QCoreApplication::processEvents();
    }
    // The next modal dialog is closed as soon as it shows; its title is kept.
    void CloseNextModal()
    {
        QTimer::singleShot(10, frame.get(), [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                modalTitles.push_back(modal->windowTitle().toStdString());
                modal->close();
            } else {
                CloseNextModal();
            }
        });
    }

    // An empty scene, nothing selected, no messages or dialog answers.
    void Fresh()
    {
        Band()->Clear(1, 0);
        GetEditorApp()->Get3D()->GetCamera()->Select(0);
        GetEditorApp()->SetEditMode(ZNEDITMODE_BRUSH);
        doc->DeleteContents();
        doc->SetModifiedFlag(FALSE);
        reporter.Clear();
        asked.clear();
        answer.clear();
        // Refreshes all command states for the empty scene before the row opens its own menu.
        frame->UpdateCommandUI();
    }
    // Walks the document's brush list through m_Next, starting at its head.
    int BrushCount() const
    {
        int n = 0;
        for (const ZNBRUSH *b = doc->GetBrushList(); b; b = b->m_Next)
            ++n;
        return n;
    }
    // The head of the undo list is the newest record. The function returns an empty string when
    // there is no record or the record has no description.
    std::string NewestUndo() const
    {
        const ZNUNDORECORD *newest = doc->GetUndoList();
        return newest && newest->Description ? newest->Description : "";
    }
    // The text of the most recent message box or report, or an empty string when none was
    // recorded.
    std::string LastMessage() const
    {
        return reporter.Entries().empty() ? std::string() : reporter.Entries().back().text;
    }
    // Two overlapping cubes, both selected as objects.
    std::vector<ZNBRUSH *> TwoSelected()
    {
        std::vector<ZNBRUSH *> cubes = {Box({0, 0, 0}, {40, 40, 40}), Box({20, 0, 0}, {60, 40, 40})};
        for (ZNBRUSH *b : cubes)
            Add(ZNSELECT_BRUSH, b);
        return cubes;
    }
    // Writes a one-cube scene for the Open and Import rows, and expects ExportScene to return 1.
    // Fresh then empties the scene, so the test starts with no brushes.
    std::string SavedScene(const char *name)
    {
        Box({0, 0, 0}, {32, 32, 32});
        const std::string path = (dir.Path() / name).string();
        EXPECT_EQ(doc->ExportScene(path.c_str(), nullptr, nullptr, 1), 1);
        Fresh();
        return path;
    }

    // A radio item: enabled, and after it ran its value is current and it is checked.
    std::function<void(const MenuRow &)> Radio(std::function<int()> current, int value)
    {
        return [this, current, value](const MenuRow &row) {
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(current(), value);
            Open(row);
            EXPECT_TRUE(Checked(row.id));
        };
    }
    // A toggle of an option word: the check follows the word, which the item inverts and
    // inverts back. enable first sets what the item needs to be enabled; disable then sets a
    // state in which the item is greyed and keeps its check and its word.
    using OptionsStep = std::function<void(ZNAPPOPTIONS &)>;
    // Worked case with before = 0: the item is unchecked; the first Fire sets the word to 1 and
    // the next Open checks it; the second Fire sets it back to 0. The final o = start also undoes
    // what enable and disable changed, so the next row sees the original options.
    std::function<void(const MenuRow &)> Toggle(int32_t ZNAPPOPTIONS::*flag, OptionsStep disable = nullptr,
                                                OptionsStep enable = nullptr)
    {
        return [this, flag, disable, enable](const MenuRow &row) {
            ZNAPPOPTIONS &o = GetEditorApp()->Options();
            const ZNAPPOPTIONS start = o;
            if (enable)
                enable(o);
            const int32_t before = o.*flag;
            Open(row);
            EXPECT_TRUE(On(row.id));
            EXPECT_EQ(Checked(row.id), before != 0);
            Fire(row);
            EXPECT_EQ(o.*flag, before ? 0 : 1);
            Open(row);
            EXPECT_EQ(Checked(row.id), before == 0);
            Fire(row);
            EXPECT_EQ(o.*flag, before);
            Open(row);
            if (disable) {
                disable(o);
                Open(row);
                EXPECT_FALSE(On(row.id));
                EXPECT_EQ(Checked(row.id), before != 0);
                EXPECT_EQ(o.*flag, before);
            }
            o = start;
            Open(row);
        };
    }
    // A Toolbars item: the bar (or the options dock) hides and shows again, the check following.
    std::function<void(const MenuRow &)> Shows(std::function<QWidget *()> bar)
    {
        return [this, bar](const MenuRow &row) {
            ASSERT_TRUE(bar()->isVisible());
            Open(row);
            EXPECT_TRUE(Checked(row.id));
            Fire(row);
            EXPECT_FALSE(bar()->isVisible());
            Open(row);
            EXPECT_FALSE(Checked(row.id));
            Fire(row);
            EXPECT_TRUE(bar()->isVisible());
            Open(row);
            EXPECT_TRUE(Checked(row.id));
        };
    }
    // 0x12345678 matches none of the four colours the rows expect, so an equal value after Fire
    // can only come from the command.
    std::function<void(const MenuRow &)> Background(D3DCOLOR colour)
    {
        return [this, colour](const MenuRow &row) {
            frame->Get3DView()->SetBackground(0x12345678);
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(frame->Get3DView()->GetBackground(), colour);
        };
    }
    // A command on the selected objects: greyed without them, then run on two cubes, leaving
    // the newest undo level so named.
    std::function<void(const MenuRow &)> OnObjects(const char *undo)
    {
        return [this, undo](const MenuRow &row) {
            Fresh();
            Box({0, 0, 0}, {40, 40, 40});
            Open(row);
            EXPECT_FALSE(On(row.id));
            Fresh();
            TwoSelected();
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(NewestUndo(), undo);
            EXPECT_TRUE(reporter.Entries().empty()) << LastMessage();
        };
    }
    // A hiding command, with the states that enable it: empty scene, two cubes, the first
    // selected ('+' enabled), and the hidden flags it leaves on the two cubes.
    std::function<void(const MenuRow &)> Hiding(const char *enabled, bool startHidden, bool first, bool second)
    {
        return [this, enabled, startHidden, first, second](const MenuRow &row) {
            Fresh();
            Open(row);
            EXPECT_EQ(On(row.id), enabled[0] == '+');
            ZNBRUSH *a = Box({0, 0, 0}, {40, 10, 40});
            ZNBRUSH *b = Box({80, 0, 0}, {120, 10, 40});
            Open(row);
            EXPECT_EQ(On(row.id), enabled[1] == '+');
            Add(ZNSELECT_BRUSH, a);
            Open(row);
            EXPECT_EQ(On(row.id), enabled[2] == '+');
            for (ZNBRUSH *cube : {a, b})
                if (startHidden)
                    cube->m_Flags |= ZNBRUSH_HIDDEN;
            Fire(row);
            EXPECT_EQ((a->m_Flags & ZNBRUSH_HIDDEN) != 0, first);
            EXPECT_EQ((b->m_Flags & ZNBRUSH_HIDDEN) != 0, second);
        };
    }
    // Contents, Search and Index all use this check, so each of them must open the same single
    // page and report nothing.
    std::function<void(const MenuRow &)> Help()
    {
        return [this](const MenuRow &row) {
            opened.clear();
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(helpPage.string())));
            EXPECT_TRUE(reporter.Entries().empty()) << LastMessage();
        };
    }
    // The title is recorded by CloseNextModal, which is armed before Fire because Fire does not
    // return while the dialog runs.
    std::function<void(const MenuRow &)> Modal(const char *title)
    {
        return [this, title](const MenuRow &row) {
            modalTitles.clear();
            Open(row);
            EXPECT_TRUE(On(row.id));
            CloseNextModal();
            Fire(row);
            EXPECT_EQ(modalTitles, std::vector<std::string>{title});
            // The offscreen platform leaves no window active after a dialog.
            frame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        };
    }

    // An edit mode: the band lets go of what it held; the mode and its check follow.
    std::function<void(const MenuRow &)> EditMode(int value)
    {
        // A selected cube comes first, so the zero band count after Fire shows that switching the
        // edit mode dropped the selection.
        return [this, value](const MenuRow &row) {
            Add(ZNSELECT_BRUSH, Box({0, 0, 0}, {40, 40, 40}));
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(static_cast<int>(GetEditorApp()->GetEditMode()), value);
            EXPECT_EQ(Band()->GetEntryCount(), 0u);
            Open(row);
            EXPECT_TRUE(Checked(row.id));
        };
    }
    // A placement mode from the Faces page: its mode and check, its page; Select goes back.
    std::function<void(const MenuRow &)> Placement(int value, int pageIndex)
    {
        // Starting on the Faces page makes the page switch visible. Triggering Select afterwards
        // has to return to Faces, the page that was active before the placement mode was chosen.
        return [this, value, pageIndex](const MenuRow &row) {
            Sheet()->SetActivePage(CZNOptionsSheet::PAGE_FACES);
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(static_cast<int>(GetEditorApp()->GetPlacementMode()), value);
            EXPECT_EQ(Sheet()->GetActiveIndex(), pageIndex);
            Open(row);
            EXPECT_TRUE(Checked(row.id));
            Action(ZNCMD_PLACE_SELECT)->trigger();
            EXPECT_EQ(Sheet()->GetActiveIndex(), static_cast<int>(CZNOptionsSheet::PAGE_FACES));
        };
    }
    CZNOptionsSheet *Sheet() const { return frame->GetOptionsBar()->GetSheet(); }
    // Statistics and Sanitize: enabled in the states empty scene, two cubes, the first selected
    // ('+'), and then the message shown holds the text.
    std::function<void(const MenuRow &)> Reports(const char *enabled, const char *text)
    {
        // The enabled string reads as in Hiding, for an empty scene, two cubes, and the first cube
        // selected. The report is matched with find, so extra text around the expected lines is
        // allowed; its lines end in "\r\n".
        return [this, enabled, text](const MenuRow &row) {
            Open(row);
            EXPECT_EQ(On(row.id), enabled[0] == '+');
            ZNBRUSH *a = Box({0, 0, 0}, {40, 10, 40});
            Box({80, 0, 0}, {120, 10, 40});
            Open(row);
            EXPECT_EQ(On(row.id), enabled[1] == '+');
            Add(ZNSELECT_BRUSH, a);
            Open(row);
            EXPECT_EQ(On(row.id), enabled[2] == '+');
            Fire(row);
            EXPECT_NE(LastMessage().find(text), std::string::npos) << LastMessage();
        };
    }

    // Filled once in SetUp and never rebuilt, so the menu comparison and MenuOf see the menus
    // exactly as they were first built.
    std::vector<Built> built;
    CZNMemoryClipboard clipboard;
    // The file-dialog kinds in the order they were requested. Fresh clears the list, so a row sees
    // only its own dialogs.
    std::vector<ZNFILEDIALOG> asked;
    // Path given by the file and export dialog doubles. It is empty after Fresh, and an empty
    // answer cancels a file dialog.
    std::string answer;
    std::vector<QUrl> opened;
    std::vector<std::string> modalTitles;
    fs::path helpPage;
    std::string savedProgramDir;
    // The wrapper's state the commands change, put back after the test.
    struct {
        DWORD renderMode;
        DWORD defaultLighting;
        D3DCOLOR ambient;
        D3DXVECTOR3 position, look, up, right;
    } saved3D{};
    // Overwritten in SetOptions before any row changes the grid.
    float savedGrid = 10.0f;
};

// All rows run in one test, in table order, and some of them depend on earlier ones. Copy leaves
// the clipboard filled for Paste, the Save As file heads the Recent File list, and As Prefab makes
// a prefab current, which the Prefabs row takes back.
TEST_F(MenuTableTest, EveryItemIsBuiltFollowsItsRuleAndDoesWhatItSays)
{
    CZNEDITORApp *app = GetEditorApp();
    ZNAPPOPTIONS &o = app->Options();
    CZN3D *d3d = app->Get3D();
    // Getters that read the live values, so Radio compares the value after the command ran.
    auto renderMode = [d3d] { return static_cast<int>(d3d->GetRenderMode()); };
    auto rightButton = [app] { return static_cast<int>(app->GetRightButtonMode()); };
    // The bar is looked up only when the row runs, through the window's toolbar list at a fixed
    // index.
    auto toolBar = [this](int index) { return [this, index]() -> QWidget * { return frame->GetToolBars()[index]; }; };
    // Builds a disable step that zeroes one option word. The on step sets each listed word to 1,
    // so an item that depends on several words becomes enabled.
    auto off = [](int32_t ZNAPPOPTIONS::*flag) { return [flag](ZNAPPOPTIONS &options) { options.*flag = 0; }; };
    auto on = [](std::vector<int32_t ZNAPPOPTIONS::*> flags) {
        return [flags](ZNAPPOPTIONS &options) {
            for (auto flag : flags)
                options.*flag = 1;
        };
    };
    // A camera mode: the mode, its check, and the camera looking down +z again.
    auto cameraMode = [&](int value) {
        return [&, value](const MenuRow &row) {
            const D3DXVECTOR3 position(0, 0, 0), look(1, 0, 0), up(0, 1, 0), right(0, 0, -1);
            d3d->GetCamera()->SetPositionAndAxes(&position, &look, &up, &right, 0);
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(o.m_CameraMode, value);
            EXPECT_EQ(d3d->GetCamera()->GetLook(), D3DXVECTOR3(0, 0, 1));
            Open(row);
            EXPECT_TRUE(Checked(row.id));
        };
    };
    // Centre and Zoom: greyed without a selection; on the selected cube the Top view centres.
    auto centres = [&](bool zooms) {
        return [this, zooms](const MenuRow &row) {
            ZNBRUSH *cube = Box({0, 0, 0}, {40, 10, 40});
            Open(row);
            EXPECT_FALSE(On(row.id));
            Add(ZNSELECT_BRUSH, cube);
            Open(row);
            EXPECT_TRUE(On(row.id));
            Top()->SetCentre(500, 500);
            Top()->SetZoom(1);
            Fire(row);
            const D3DXVECTOR3 centre(20, 5, 20);
            POINT p;
            Top()->WorldToScreen(&p, &centre);
            EXPECT_NEAR(p.x, Top()->GetClientWidth() / 2, 1);
            EXPECT_NEAR(p.y, Top()->GetClientHeight() / 2, 1);
            EXPECT_EQ(Top()->GetZoom() > 1.0f, zooms);
        };
    };
    // Written before the table is built; the Open and Import rows read it.
    const std::string scene = SavedScene("scene.iwf");
    const std::string saved = (dir.Path() / "saved.iwf").string();
    // The space in this name shows up in the Recent File entry and in the window title that the
    // Recent File row checks.
    const std::string savedAs = (dir.Path() / "saved as.iwf").string();

    // clang-format off
    const std::vector<MenuRow> rows = {
        {"&File", "&New\tCtrl+N", 57600, "Ctrl+N", "Create a new document\nNew", [&](const MenuRow &row) {
            // A modified scene that contains a brush makes New ask whether to save. Answering No
            // discards the scene without writing it.
            Box({0, 0, 0}, {32, 32, 32});
            doc->SetModifiedFlag(TRUE);
            reporter.QueueAnswer(IDNO);
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(LastMessage(), "Save changes to Untitled?");
            EXPECT_EQ(doc->GetBrushList(), nullptr);
            EXPECT_FALSE(doc->IsModified());
        }},
        {"&File", "&Open...\tCtrl+O", 57601, "Ctrl+O", "Open an existing document\nOpen", [&](const MenuRow &row) {
            // Fire is called without Open, so only the file dialog, the brush count and the title
            // are checked.
            answer = scene;
            Fire(row);
            EXPECT_EQ(asked, std::vector<ZNFILEDIALOG>{ZNFILEDLG_OPEN});
            EXPECT_EQ(BrushCount(), 1);
            EXPECT_EQ(frame->windowTitle().toStdString(), "scene.iwf[*] - TOVRA v1.5");
        }},
        {"&File", "&Save\tCtrl+S", 57603, "Ctrl+S", "Save the active document\nSave", [&](const MenuRow &row) {
            // DoFileNew leaves the document untitled, so Save has to ask for a name with the Save
            // As dialog.
            doc->DoFileNew();
            Box({0, 0, 0}, {32, 32, 32});
            doc->SetModifiedFlag(TRUE);
            answer = saved;
            Fire(row);
            EXPECT_EQ(asked, std::vector<ZNFILEDIALOG>{ZNFILEDLG_SAVE_AS});
            EXPECT_GT(fs::file_size(saved), 0u);
            EXPECT_FALSE(doc->IsModified());
        }},
        {"&File", "Save &As...", 57604, "", "Save the active document with a new name\nSave As", [&](const MenuRow &row) {
            // Save As asks for a name even though the document may already have a path.
            Box({0, 0, 0}, {32, 32, 32});
            answer = savedAs;
            Fire(row);
            EXPECT_EQ(asked, std::vector<ZNFILEDIALOG>{ZNFILEDLG_SAVE_AS});
            EXPECT_GT(fs::file_size(savedAs), 0u);
        }},
        {"&File", "-", 0, "", "", nullptr},
        {"&File", "&Import", 32837, "", "Import a support scene or model file into the scene.", [&](const MenuRow &row) {
            // Answering No keeps the cube at x = 100, and the import adds the single cube from
            // scene.iwf, which makes two brushes.
            Box({100, 0, 0}, {132, 32, 32});
            answer = scene;
            Open(row);
            EXPECT_TRUE(On(row.id));
            reporter.QueueAnswer(IDNO);
            Fire(row);
            EXPECT_EQ(LastMessage(), "Do you wish to clear the currently loaded scene?");
            EXPECT_EQ(asked, std::vector<ZNFILEDIALOG>{ZNFILEDLG_IMPORT});
            EXPECT_EQ(BrushCount(), 2);
        }},
        {"&File", "&Export Selected...", 0, "", "", nullptr},
        {"&File/&Export Selected...", "As &File", 32838, "", "Save the Current Select as an IWF.", [&](const MenuRow &row) {
            // The path reaches the command through the export dialog double, which reads the same
            // answer field as the file dialog double.
            ZNBRUSH *cube = Box({0, 0, 0}, {32, 32, 32});
            Open(row);
            EXPECT_FALSE(On(row.id));
            Add(ZNSELECT_BRUSH, cube);
            Open(row);
            EXPECT_TRUE(On(row.id));
            answer = (dir.Path() / "selection.iwf").string();
            Fire(row);
            EXPECT_GT(fs::file_size(answer), 0u);
        }},
        {"&File/&Export Selected...", "As &Prefab", 32839, "", "Save Current Selection as a Prefab", [&](const MenuRow &row) {
            // Unlike As File, this row also checks that the save went through the file dialog with
            // the prefab kind.
            ZNBRUSH *cube = Box({0, 0, 0}, {32, 32, 32});
            Open(row);
            EXPECT_FALSE(On(row.id));
            Add(ZNSELECT_BRUSH, cube);
            Open(row);
            EXPECT_TRUE(On(row.id));
            answer = (dir.Path() / "Prefabs" / "Cube.iwf").string();
            Fire(row);
            EXPECT_EQ(asked, std::vector<ZNFILEDIALOG>{ZNFILEDLG_PREFAB});
            EXPECT_GT(fs::file_size(answer), 0u);
        }},
        {"&File", "&Batch Conversion", 32860, "", "Batch convert files from one format to another.", Modal("Batch Conversion")},
        {"&File", "-", 0, "", "", nullptr},
        // The file Save As wrote heads the list; its entry opens it.
        {"&File", "Recent File", 0, "", "", [&](const MenuRow &) {
            // The sub-menu is found by its text in the recorded menus, because it carries no
            // command id. Its first entry has to be the file the Save As row wrote, and triggering
            // that entry reopens the one-cube scene.
            QMenu *recent = nullptr;
            for (const Built &b : built)
                if (b.action->menu() && b.action->text() == QStringLiteral("Recent File"))
                    recent = b.action->menu();
            ASSERT_NE(recent, nullptr);
            EXPECT_TRUE(recent->isEnabled());
            ASSERT_FALSE(recent->actions().isEmpty());
            EXPECT_EQ(recent->actions()[0]->text().toStdString(), "&1 " + savedAs);
            recent->actions()[0]->trigger();
            EXPECT_EQ(frame->windowTitle().toStdString(), "saved as.iwf[*] - TOVRA v1.5");
            EXPECT_EQ(BrushCount(), 1);
        }},
        {"&File", "-", 0, "", "", nullptr},
        {"&File", "E&xit", 57665, "", "Quit the application; prompts to save documents\nExit", [&](const MenuRow &row) {
            // Exit hides the window. It is shown and activated again so that later rows can still
            // send shortcuts to it.
            Fire(row);
            EXPECT_FALSE(frame->isVisible());
            frame->show();
            frame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        }},
        {"&Edit", "&Undo\tCtrl+Z", 57643, "Ctrl+Z", "Undo the last action\nUndo", [&](const MenuRow &row) {
            // With an empty undo list the item is grey. Grouping two selected cubes adds the
            // "Group Objects" record, whose name then appears in the item's text; undoing it
            // leaves the first brush without a parent and restores the plain text.
            Open(row);
            EXPECT_FALSE(On(row.id));
            TwoSelected();
            // Refreshes the command states for the new selection before the Group action is
            // triggered directly.
            frame->UpdateCommandUI();
            Action(ZNCMD_GROUP_SELECTED)->trigger();
            Open(row);
            EXPECT_TRUE(On(row.id));
            EXPECT_EQ(Action(row.id)->text().toStdString(), "&Undo Group Objects\tCtrl + Z");
            Fire(row);
            EXPECT_EQ(doc->GetBrushList()->GetParent(), nullptr);
            Open(row);
            EXPECT_FALSE(On(row.id));
            EXPECT_EQ(Action(row.id)->text().toStdString(), "&Undo\tCtrl+Z");
        }},
        {"&Edit", "-", 0, "", "", nullptr},
        {"&Edit", "Cu&t\tCtrl+X", 57635, "Ctrl+X", "Cut the selection and put it on the Clipboard\nCut", [&](const MenuRow &row) {
            // After the cut the scene is empty, and Paste becomes enabled because the clipboard
            // now holds the cut cube.
            ZNBRUSH *cube = Box({0, 0, 0}, {32, 32, 32});
            Open(row);
            EXPECT_FALSE(On(row.id));
            Add(ZNSELECT_BRUSH, cube);
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(doc->GetBrushList(), nullptr);
            Open(row);
            EXPECT_TRUE(On(ZNCMD_EDIT_PASTE));
        }},
        {"&Edit", "&Copy\tCtrl+C", 57634, "Ctrl+C", "Copy the selection and put it on the Clipboard\nCopy", [&](const MenuRow &row) {
            // Emptying the clipboard first makes Paste grey, so the Paste that is enabled after
            // Copy must come from the copy; the brush count stays at 1.
            ASSERT_TRUE(clipboard.Open());
            clipboard.Empty();
            clipboard.Close();
            Add(ZNSELECT_BRUSH, Box({0, 0, 0}, {32, 32, 32}));
            Open(row);
            EXPECT_TRUE(On(row.id));
            EXPECT_FALSE(On(ZNCMD_EDIT_PASTE));
            Fire(row);
            EXPECT_EQ(BrushCount(), 1);
            Open(row);
            EXPECT_TRUE(On(ZNCMD_EDIT_PASTE));
        }},
        // The copy made above is still on the clipboard.
        {"&Edit", "&Paste\tCtrl+V", 57637, "Ctrl+V", "Insert Clipboard contents\nPaste", [&](const MenuRow &row) {
            // The single cube plus the pasted copy from the Copy row makes two brushes.
            Box({0, 0, 0}, {32, 32, 32});
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(BrushCount(), 2);
        }},
        {"&Edit", "Delete\tCtrl+Del", 32784, "Ctrl+Del", "Deletes all selected BRUSHES from the scene", [&](const MenuRow &row) {
            // The No answer keeps the brush and records no undo level at all. Only the Yes answer
            // deletes the brush and names its undo level.
            ZNBRUSH *cube = Box({0, 0, 0}, {32, 32, 32});
            Open(row);
            EXPECT_FALSE(On(row.id));
            Add(ZNSELECT_BRUSH, cube);
            Open(row);
            EXPECT_TRUE(On(row.id));
            reporter.QueueAnswer(IDNO);
            Fire(row);
            EXPECT_EQ(LastMessage(), " This will permenantly REMOVE the selected brushes from the scene.\n Are you sure you wish to continue");
            EXPECT_EQ(BrushCount(), 1);
            EXPECT_EQ(doc->GetUndoList(), nullptr);
            reporter.QueueAnswer(IDYES);
            Fire(row);
            EXPECT_EQ(BrushCount(), 0);
            EXPECT_EQ(NewestUndo(), "Delete Objects");
        }},
        {"&Edit", "-", 0, "", "", nullptr},
        {"&Edit", "Select &All\tCtrl+A", 57642, "Ctrl+A", "Select the entire document\nSelect All", [&](const MenuRow &row) {
            // Neither cube is selected before the command, so both band entries come from Select
            // All.
            Box({0, 0, 0}, {32, 32, 32});
            Box({64, 0, 0}, {96, 32, 32});
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(Band()->GetEntryCount(), 2u);
        }},
        {"&Tools", "Persistant &CSG Ops", 0, "", "", nullptr},
        {"&Tools/Persistant &CSG Ops", "&Carve", 32788, "", "Carve the Scene with Selected Brushes\nDifference / Carve", [&](const MenuRow &row) {
            // The cutter is inside the larger box. The item stays grey until the cutter is
            // selected.
            ZNBRUSH *cutter = Box({10, 10, 10}, {30, 30, 30});
            Box({0, 0, 0}, {40, 40, 40});
            Open(row);
            EXPECT_FALSE(On(row.id));
            Add(ZNSELECT_BRUSH, cutter);
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(NewestUndo(), "Carve Objects");
            EXPECT_TRUE(reporter.Entries().empty()) << LastMessage();
        }},
        {"&Tools/Persistant &CSG Ops", "&Union", 32789, "", "Perform Union on Selected Brushes\nUnion", OnObjects("Union Selected")},
        {"&Tools/Persistant &CSG Ops", "&Intersection", 32790, "", "Perform Intersection on Selected brushes\nIntersection", OnObjects("Intersect Selected")},
        {"&Tools", "&Grouping", 0, "", "", nullptr},
        {"&Tools/&Grouping", "&Group Selected Objects\tCtrl+G", 32795, "Ctrl+G", "Group all Objects/Groups in the Selection band together\nGroup", [&](const MenuRow &row) {
            // After grouping, the first brush has a parent, and selecting the camera as well greys
            // the item.
            OnObjects("Group Objects")(row);
            EXPECT_NE(doc->GetBrushList()->GetParent(), nullptr);
            // Not while the camera is selected as well.
            d3d->GetCamera()->Select(1);
            Open(row);
            EXPECT_FALSE(On(row.id));
        }},
        {"&Tools/&Grouping", "&UnGroup Selected Objects\tCtrl+U", 32796, "Ctrl+U", "UnGroup selected items into seperate Brushes / Subgroups\nUngroup", [&](const MenuRow &row) {
            // The group is built first. The item is grey while the camera is also selected and
            // enabled once the camera is deselected; afterwards the brushes have no parent again.
            TwoSelected();
            frame->UpdateCommandUI();
            Action(ZNCMD_GROUP_SELECTED)->trigger();
            ASSERT_NE(doc->GetBrushList()->GetParent(), nullptr);
            d3d->GetCamera()->Select(1);
            Open(row);
            EXPECT_FALSE(On(row.id));
            d3d->GetCamera()->Select(0);
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(NewestUndo(), "Ungroup Objects");
            EXPECT_EQ(doc->GetBrushList()->GetParent(), nullptr);
        }},
        {"&Tools", "Hiding", 0, "", "", nullptr},
        {"&Tools/Hiding", "Hide &All", 32869, "", "Hide all scene objects.", Hiding("-++", false, true, true)},
        {"&Tools/Hiding", "&Hide Selected\tCtrl+H", 32870, "Ctrl+H", "Hide only those scene objects currently selected.", Hiding("--+", false, true, false)},
        {"&Tools/Hiding", "Hide &Deselected", 32875, "", "", Hiding("-++", false, false, true)},
        {"&Tools/Hiding", "-", 0, "", "", nullptr},
        {"&Tools/Hiding", "&Unhide All\tCtrl+L", 32872, "Ctrl+L", "Unhide all scene objects.", Hiding("-++", true, false, false)},
        {"&Tools/Hiding", "Unhide &Selected", 32873, "", "Unhide only those scene objects currently selected.", Hiding("--+", true, false, true)},
        {"&Tools/Hiding", "Unhide Des&elected", 32876, "", "", Hiding("-++", true, true, false)},
        {"&Tools", "&Editing Mode", 0, "", "", nullptr},
        {"&Tools/&Editing Mode", "&Brush", 10001, "", "Select / Edit / Move Brushes in the Scene\nBrush Edit Mode", EditMode(ZNEDITMODE_BRUSH)},
        {"&Tools/&Editing Mode", "&Faces", 10002, "", "Select / Edit / Move individual Faces in the Scene\nFace Edit Mode", EditMode(ZNEDITMODE_FACE)},
        {"&Tools/&Editing Mode", "&Vertices", 10003, "", "Select / Edit / Move individual Vertices in the Scene\nVertex Edit Mode", EditMode(ZNEDITMODE_VERTEX)},
        {"&Tools/&Editing Mode", "&Overlay Surfaces", 32824, "", "Select and Edit Overlay Surfaces\nOverlay Edit Mode", EditMode(ZNEDITMODE_OVERLAY)},
        {"&Tools", "&Placement Mode", 0, "", "", nullptr},
        {"&Tools/&Placement Mode", "&Selection", 32777, "", "In this mode Left Button selectes Brushes / Faces and Vertices\nSelect", [&](const MenuRow &row) {
            // The Scene page is active before the Primitives and then Overlays placements are
            // chosen. Select must go back to Scene, the page from before the first placement, and
            // not to the Primitives page.
            Sheet()->SetActivePage(CZNOptionsSheet::PAGE_SCENE);
            Action(ZNCMD_PLACE_PRIMITIVE)->trigger();
            Action(ZNCMD_PLACE_OVERLAY)->trigger();
            Open(row);
            EXPECT_TRUE(On(row.id));
            Fire(row);
            EXPECT_EQ(app->GetPlacementMode(), ZNPLACE_SELECT);
            EXPECT_EQ(Sheet()->GetActiveIndex(), static_cast<int>(CZNOptionsSheet::PAGE_SCENE));
            Open(row);
            EXPECT_TRUE(Checked(row.id));
        }},
        {"&Tools/&Placement Mode", "&Primitives", 32778, "", "In this mode Left Button places a Primitive generated by the currently selected Primitive plugin\nPlace Primitive", Placement(ZNPLACE_PRIMITIVE, CZNOptionsSheet::PAGE_PRIMITIVES)},
        // Enabled with no entity plug-in loaded.
        {"&Tools/&Placement Mode", "&Entities", 32779, "", "In this mode Left Button places an Entity generated by the currently selected Entity plugin\nPlace Entity", Placement(ZNPLACE_ENTITY, CZNOptionsSheet::PAGE_ENTITIES)},
        {"&Tools/&Placement Mode", "&Overlays", 32825, "", "In this mode Left Button places an Overlay Generator in the Scene\nPlace Overlay Generator", Placement(ZNPLACE_OVERLAY, CZNOptionsSheet::PAGE_OVERLAYS)},
        // No prefab chosen: greyed, and a click does nothing. The prefab As Prefab saved above
        // became the Prefabs page's current one, so the choice is taken back first.
        {"&Tools/&Placement Mode", "&Prefabs", 32847, "", "Places a copy of the currently selected prefab into the scene\nPlace Prefab", [&](const MenuRow &row) {
            // Fire uses trigger here, since the row has no shortcut. The greyed item leaves the
            // placement mode at Select.
            app->GetPrefabManager()->SetCurrent(nullptr);
            Open(row);
            EXPECT_FALSE(On(row.id));
            Fire(row);
            EXPECT_EQ(app->GetPlacementMode(), ZNPLACE_SELECT);
        }},
        {"&Tools", "&Alignment Aids", 0, "", "", nullptr},
        {"&Tools/&Alignment Aids", "Snap &Translation to Grid", 32815, "", "Movement of the Selection Band is snapped to the Grid\nSnap Translation", [&](const MenuRow &row) {
            // Toggle restores the word to off, so the next Fire turns it on and the status pane
            // shows position snapping. A second Fire turns it off again.
            Toggle(&ZNAPPOPTIONS::m_SnapToGrid)(row);
            Fire(row);
            EXPECT_EQ(frame->GetStatusText(2).toStdString(), "Snap : Pos");
            Fire(row);
            EXPECT_EQ(frame->GetStatusText(2).toStdString(), "Snap : None");
        }},
        {"&Tools/&Alignment Aids", "Snap &Rotation to Intervals", 32816, "", "Rotation of the Selection Band is snapped to intervals\nSnap Rotation", [&](const MenuRow &row) {
            // Rotation snapping is shown in the same status pane, and it reads None when both
            // words are off.
            Toggle(&ZNAPPOPTIONS::m_SnapRotation)(row);
            Fire(row);
            EXPECT_EQ(frame->GetStatusText(2).toStdString(), "Snap : Rot");
            Fire(row);
            EXPECT_EQ(frame->GetStatusText(2).toStdString(), "Snap : None");
        }},
        // The keypad keys are read by the window, wherever the focus is.
        {"&Tools/&Alignment Aids", "&Increase Grid Size\tNumpad +", 32854, "", "Increase the size of the alignment grid.", [&](const MenuRow &row) {
            // From 10 the keypad key steps to 11 and the menu item steps to 12, which shows that
            // both inputs add 1 at this size.
            app->SetGridSize(10.0f);
            Open(row);
            EXPECT_TRUE(On(row.id));
            QTest::keyClick(frame.get(), Qt::Key_Plus, Qt::KeypadModifier);
            EXPECT_FLOAT_EQ(app->GetGridSize(), 11.0f);
            Fire(row);
            EXPECT_FLOAT_EQ(app->GetGridSize(), 12.0f);
            EXPECT_EQ(frame->GetStatusText(1).toStdString(), "Grid : 12");
        }},
        {"&Tools/&Alignment Aids", "&Decrease Grid Size\tNumpad -", 32855, "", "Decrease the size of the alignment grid.", [&](const MenuRow &row) {
            // From 2.5 the key steps to 1.5. The next step would be 0.5, but the result is 1.0,
            // and a further decrease stays at 1.0, so the size never goes below 1.
            app->SetGridSize(2.5f);
            Open(row);
            EXPECT_TRUE(On(row.id));
            QTest::keyClick(frame.get(), Qt::Key_Minus, Qt::KeypadModifier);
            EXPECT_FLOAT_EQ(app->GetGridSize(), 1.5f);
            Fire(row);
            EXPECT_FLOAT_EQ(app->GetGridSize(), 1.0f);
            Fire(row);
            EXPECT_FLOAT_EQ(app->GetGridSize(), 1.0f);
            EXPECT_EQ(frame->GetStatusText(1).toStdString(), "Grid : 1");
        }},
        {"&Tools", "Right &Mouse Move / Zoom", 0, "", "", nullptr},
        {"&Tools/Right &Mouse Move / Zoom", "&Scroll", 32775, "", "In this mode the Right mouse button + Movement moves the grid around\nPan 2D Views", [&](const MenuRow &row) {
            // Starting in zoom mode makes the switch to pan visible in the radio check.
            app->SetRightButtonMode(ZNRBUTTON_ZOOM);
            Radio(rightButton, ZNRBUTTON_PAN)(row);
        }},
        {"&Tools/Right &Mouse Move / Zoom", "&Zoom", 32776, "", "In this mode the right mouse button + movement zooms the 2D views in and out\nZoom 2D Views", Radio(rightButton, ZNRBUTTON_ZOOM)},
        {"&Tools", "&Sanitize Selected Brushes", 32868, "", "Weld the vertices of the selected brushes.", Reports("--+", "Sanitization process completed successfully.")},
        {"&Tools", "-", 0, "", "", nullptr},
        {"&Tools", "Scene &Statistics", 0, "", "", nullptr},
        {"&Tools/Scene &Statistics", "&Entire Scene", 32866, "", "View the statistics for the entire scene.", Reports("-++", "Brushes : 2\r\nFaces : 12\r\n")},
        {"&Tools/Scene &Statistics", "&Selected Objects", 32867, "", "View the statistics for the currently selected objects.", Reports("--+", "Brushes : 1\r\nFaces : 6\r\n")},
        {"&View", "&3D View", 0, "", "", nullptr},
        {"&View/&3D View", "Render &Mode", 0, "", "", nullptr},
        {"&View/&3D View/Render &Mode", "&Textured", 32859, "", "Render the scene in Textured mode\nTextured", Radio(renderMode, 4)},
        {"&View/&3D View/Render &Mode", "&Solid", 32834, "", "Renders the scene in Solid mode\nSolid", Radio(renderMode, 3)},
        {"&View/&3D View/Render &Mode", "&Wireframe", 32835, "", "Render the scene in WireFrame mode\nWireframe", Radio(renderMode, 2)},
        {"&View/&3D View/Render &Mode", "&Point", 32836, "", "Renders the scene as Points (vertices only)\nPoint", Radio(renderMode, 1)},
        {"&View/&3D View", "&Lights", 0, "", "", nullptr},
        {"&View/&3D View/&Lights", "Use Default Lighting\tCtrl+D", 32812, "Ctrl+D", "Disables Light Entities from influencing the 3D rendered scene. Tovra uses its own internal lighting", [&](const MenuRow &row) {
            // The scene is empty, so with default lighting off there is no ambient light. Turning
            // it back on sets the ambient value this row expects.
            d3d->SetDefaultLighting(1);
            Open(row);
            EXPECT_TRUE(Checked(row.id));
            Fire(row);
            EXPECT_EQ(d3d->IsDefaultLighting(), 0);
            EXPECT_EQ(d3d->GetAmbientLight(), 0u); // no ambient light in the scene
            Open(row);
            EXPECT_FALSE(Checked(row.id));
            Fire(row);
            EXPECT_NE(d3d->IsDefaultLighting(), 0);
            EXPECT_EQ(d3d->GetAmbientLight(), 0xFF4C4C4Cu);
            Open(row);
            EXPECT_TRUE(Checked(row.id));
        }},
        {"&View/&3D View/&Lights", "Render Lights", 32813, "", "Toggles On/Off rendering of the Light Label and Bounding Box in the 3D scene", Toggle(&ZNAPPOPTIONS::m_DrawLights3D)},
        {"&View/&3D View", "&Overlays", 0, "", "", nullptr},
        {"&View/&3D View/&Overlays", "Render Boxes", 32826, "", "Enables / Disables Rendering of  Wireframe Boxes to Display Overlays Influence", Toggle(&ZNAPPOPTIONS::m_DrawOverlayBoxes3D)},
        {"&View/&3D View/&Overlays", "Render Surfaces", 32827, "", "Enables / Disables Rendering of the Actual Overlay Surfaces", Toggle(&ZNAPPOPTIONS::m_DrawOverlays3D)},
        {"&View/&3D View/&Overlays", "Render Wireframe Selection", 32828, "", "Enables / Disables Wireframe Rendering of Overlay Surfaces", Toggle(&ZNAPPOPTIONS::m_DrawOverlayWireframe3D)},
        {"&View/&3D View", "&Background Color", 0, "", "", nullptr},
        {"&View/&3D View/&Background Color", "&1\tBlack", 32877, "", "Switch the background color of the 3D view.", Background(0xFF000000)},
        {"&View/&3D View/&Background Color", "&2\tBlue", 32878, "", "Switch the background color of the 3D view.", Background(0xFF0000FF)},
        {"&View/&3D View/&Background Color", "&3\tWhite", 32879, "", "Switch the background color of the 3D view.", Background(0xFFFFFFFF)},
        {"&View/&3D View/&Background Color", "&4\tGray", 32880, "", "Switch the background color of the 3D view.", Background(0xFFAAAAAA)},
        {"&View/&3D View", "Render &Entities", 32811, "", "", Toggle(&ZNAPPOPTIONS::m_DrawEntities3D)},
        {"&View/&3D View", "&Fast-Draw Detail Objects", 32864, "", "Fast-Draw all detail objects using simple bounding boxes when panning or manipulating.", Toggle(&ZNAPPOPTIONS::m_FastDraw3D)},
        {"&View", "&2D View", 0, "", "", nullptr},
        {"&View/&2D View", "Lights", 0, "", "", nullptr},
        {"&View/&2D View/Lights", "Render Lights", 32808, "", "Toggles On/Off rendering of Lights in 2D Views", Toggle(&ZNAPPOPTIONS::m_DrawLights2D)},
        {"&View/&2D View/Lights", "Render Light Influences", 32809, "", "Toggles On/Off rendering of Light influences for Spot lights and Point lights in the 2D views", Toggle(&ZNAPPOPTIONS::m_DrawLightInfluences, off(&ZNAPPOPTIONS::m_DrawLights2D))},
        {"&View/&2D View", "Overlays", 0, "", "", nullptr},
        {"&View/&2D View/Overlays", "Render Boxes", 32832, "", "Enables / Disables Rendering of  Wireframe Boxes to Display Overlays Influence", Toggle(&ZNAPPOPTIONS::m_DrawOverlayBoxes2D)},
        {"&View/&2D View/Overlays", "Render Surfaces", 32833, "", "Enables / Disables Rendering of the Actual Overlay Surfaces", Toggle(&ZNAPPOPTIONS::m_DrawOverlays2D)},
        {"&View/&2D View", "Camera", 0, "", "", nullptr},
        {"&View/&2D View/Camera", "Render Camera", 32820, "", "Enable the rendering of the Camera in the 2D views", Toggle(&ZNAPPOPTIONS::m_DrawCamera2D)},
        {"&View/&2D View/Camera", "Enable Camera Selection", 32821, "", "Enables the Camera to be selected and moved in the 2D views", Toggle(&ZNAPPOPTIONS::m_CameraSelectable, off(&ZNAPPOPTIONS::m_DrawCamera2D))},
        {"&View/&2D View/Camera", "Dynamic Update From 3D View", 32819, "", "Camera Movement in the 3D window causes all 2D views to be redrawn with updated camera position (slow)", Toggle(&ZNAPPOPTIONS::m_DynamicUpdate, off(&ZNAPPOPTIONS::m_DrawCamera2D))},
        {"&View/&2D View/Camera", "Keep Camera In View", 32822, "", "Adjusts and Redraws the a 2D View to Keep the Camera in view when the camera is moved in the 3d view", Toggle(&ZNAPPOPTIONS::m_KeepCameraInView, off(&ZNAPPOPTIONS::m_DynamicUpdate), on({&ZNAPPOPTIONS::m_DynamicUpdate}))},
        {"&View/&2D View/Camera", "Keep Camera Centered", 32823, "", "Adjusts and Redraws the a 2D view to keep the camera in center of view when the camera is moved in the 3D view", [&](const MenuRow &row) {
            // Runs twice, with two different disable steps: first turning off Keep In View, then
            // turning off Dynamic Update. Either one has to grey the item, and the enable step
            // sets both before each run.
            Toggle(&ZNAPPOPTIONS::m_KeepCameraCentred, off(&ZNAPPOPTIONS::m_KeepCameraInView), on({&ZNAPPOPTIONS::m_DynamicUpdate, &ZNAPPOPTIONS::m_KeepCameraInView}))(row);
            Toggle(&ZNAPPOPTIONS::m_KeepCameraCentred, off(&ZNAPPOPTIONS::m_DynamicUpdate), on({&ZNAPPOPTIONS::m_DynamicUpdate, &ZNAPPOPTIONS::m_KeepCameraInView}))(row);
        }},
        {"&View/&2D View", "Render Entities", 32810, "", "Toggles On/Off rendering of Entities in 2D views", Toggle(&ZNAPPOPTIONS::m_DrawEntities2D)},
        {"&View/&2D View", "&Fast-Draw Detail Objects", 32865, "", "Fast-Draw all detail objects using simple bounding boxes when panning or manipulating.", Toggle(&ZNAPPOPTIONS::m_FastDraw2D)},
        {"Tool&bars", "Display &Options Property Sheet\tCtrl+1", 32783, "Ctrl+1", "Brings up the Options Property Sheet\nProperties", Shows([this]() -> QWidget * { return frame->GetOptionsBar(); })},
        {"Tool&bars", "Object &Placement Toolbar\tCtrl+2", 32840, "Ctrl+2", "", Shows(toolBar(2))},
        {"Tool&bars", "&Edit Mode Toolbar\tCtrl+3", 32841, "Ctrl+3", "", Shows(toolBar(1))},
        {"Tool&bars", "&CSG Toolbar\tCtrl+4", 32842, "Ctrl+4", "", Shows(toolBar(3))},
        {"Tool&bars", "&File / 2D View Toolbar\tCtrl+5", 32843, "Ctrl+5", "", Shows(toolBar(0))},
        {"Tool&bars", "&3D View Toolbar\tCtrl+6", 32844, "Ctrl+6", "", Shows(toolBar(6))},
        {"Tool&bars", "&Groups Toolbar\tCtrl+7", 32845, "Ctrl+7", "", Shows(toolBar(4))},
        {"Tool&bars", "&Snap Toolbar\tCtrl+8", 32846, "Ctrl+8", "", Shows(toolBar(5))},
        {"&Help", "&Contents\tF1", 32857, "F1", "", Help()},
        {"&Help", "&Search", 57667, "", "", Help()},
        {"&Help", "&Index", 57666, "", "", Help()},
        {"&Help", "-", 0, "", "", nullptr},
        {"&Help", "&About Tovra...", 57664, "", "Display program information, version number and copyright\nAbout", Modal("About Tovra")},
        // Buttons without a menu item.
        {"(toolbar)", "Centre on Selected", 32858, "", "Centre viewports on the currently active selection.\nCentre on Selected", centres(false)},
        {"(toolbar)", "Zoom into Selected", 32861, "", "Centre & Zoom viewports onto the currently active selection.\nZoom into Selected", centres(true)},
        {"(toolbar)", "Fly Camera", 32862, "", "Navigate via the 3D View using the fly camera mode.\nFly Camera Mode", cameraMode(0)},
        {"(toolbar)", "First Person Camera", 32863, "", "Navigate via the 3D View using the first person style camera mode.\nFirst Person Style Camera Mode", cameraMode(1)},
        // Accelerators without an item: the focus goes round the four panes.
        {"(key)", "Next Pane", 57680, "F6", "", [&](const MenuRow &row) {
            // From the last pane (1,1), F6 wraps to the first pane, and both the active pane and
            // the focus follow.
            frame->GetSplitter()->GetPane(1, 1)->setFocus();
            Fire(row);
            EXPECT_EQ(frame->GetActivePane(), frame->GetSplitter()->GetPane(0, 0));
            EXPECT_EQ(QApplication::focusWidget(), frame->GetSplitter()->GetPane(0, 0));
        }},
        {"(key)", "Previous Pane", 57681, "Shift+F6", "", [&](const MenuRow &row) {
            // From the first pane, Shift+F6 wraps back to the last pane (1,1).
            frame->GetSplitter()->GetPane(0, 0)->setFocus();
            Fire(row);
            EXPECT_EQ(frame->GetActivePane(), frame->GetSplitter()->GetPane(1, 1));
            EXPECT_EQ(QApplication::focusWidget(), frame->GetSplitter()->GetPane(1, 1));
        }},
        // Commands with neither item, button nor key.
        {"(none)", "Double Buffering", 32818, "", "Enables / Disables Double Buffering in the 2D views. This reduces flicker at a performance cost", nullptr},
        {"(none)", "Build Lighting", 32856, "", "", nullptr},
        {"(none)", "Hollow", 32793, "", "Hollows the Selected Brushes by the thickness set in the General properties Tag. If Brush splitting is set, the hollow will create multiple brushes.", nullptr},
    };
    // clang-format on

    // The menus hold the table's rows, in order.
    std::vector<std::string> expected, actual;
    // Toolbar-only, key-only and "(none)" rows are left out. Each line has the form "path | text |
    // id" so that one mismatch shows where it is.
    for (const MenuRow &row : rows)
        if (row.menu[0] != '(')
            expected.push_back(std::string(row.menu) + " | " + row.text + " | " + std::to_string(row.id));
    // Separators read as "-" and sub-menus as id 0, following the same convention as the table's
    // rows.
    for (const Built &b : built)
        actual.push_back(b.menu + " | " +
                         (b.action->isSeparator() ? std::string("-") : b.action->text().toStdString()) + " | " +
                         std::to_string(b.action->menu() ? 0u : b.action->data().toUInt()));
    EXPECT_EQ(actual, expected);

    // Each command's action: text, shortcut, prompt and tooltip; where its button is.
    std::map<QAction *, int> onToolBars;
    for (QToolBar *bar : frame->GetToolBars())
        for (QAction *action : bar->actions())
            ++onToolBars[action];
    for (const MenuRow &row : rows) {
        if (!row.id)
            continue;
        SCOPED_TRACE(row.text);
        QAction *action = Action(row.id);
        // An ASSERT failure inside this loop ends the whole test body, not just the current row.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text().toStdString(), row.text);
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromUtf8(row.keys)));
        const std::string prompt = row.prompt;
        const size_t split = prompt.find('\n');
        // When there is no '\n', find returns npos and substr returns the whole prompt.
        EXPECT_EQ(action->statusTip().toStdString(), prompt.substr(0, split));
        if (split != std::string::npos) {
            EXPECT_EQ(action->toolTip().toStdString(), prompt.substr(split + 1));
        }
        const std::string where = row.menu;
        // Menu rows are not checked here; only the toolbar-only and the bar-less rows are.
        if (where == "(toolbar)") {
            EXPECT_EQ(onToolBars[action], 1);
        } else if (where == "(none)" || where == "(key)") {
            EXPECT_EQ(onToolBars[action], 0);
        }
    }

    // What each does, from a fresh scene.
    for (const MenuRow &row : rows) {
        // Separators, sub-menu headers and the "(none)" commands have no effect to run.
        if (!row.effect)
            continue;
        SCOPED_TRACE(std::string(row.menu) + " " + row.text);
        // Every row starts from an empty scene, but state outside the document, such as the
        // clipboard, the recent list and the current prefab, carries over from row to row.
        Fresh();
        row.effect(row);
    }
}

} // namespace
