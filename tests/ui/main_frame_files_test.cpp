// The main window's File commands as a designer meets them: Open of a damaged copy keeps the level
// that is loaded, and an Import that replaces the scene leaves the document without a file name.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QImage>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "fileio/3ds_import_fixture.h"
#include "platform/os/recent_file_list.h"
#include "platform/os/settings.h"
#include "render/direct3d.h"
#include "scene/brush.h"
#include "scene/face.h"
#include "scene/material.h"
#include "support/shapes.h"
#include "support/temp_dir.h"
#include "ui/2d_view_widget.h"
#include "ui/main_frame.h"
#include "ui/main_frame_fixture.h"

namespace
{

constexpr UINT kNew = 57600, kOpen = 57601, kSave = 57603, kSaveAs = 57604, kImport = 32837;

class MainFrameFilesTest : public ZnMainFrameTest
{
protected:
    void SetOptions() override
    {
        GetEditorApp()->Options().m_DrawCamera2D = 0;
        // Started up: the views draw the scene.
        GetEditorApp()->Options().m_Initialized = 1;
    }
    void SetUp() override
    {
        ZnMainFrameTest::SetUp();
        // The file dialogs answer from a queue of paths; an empty path cancels.
        frame->SetFileDialog([this](ZNFILEDIALOG kind, std::string *path) {
            asked.push_back(kind);
            if (answers.empty())
                return false;
            *path = answers.front();
            answers.erase(answers.begin());
            return !path->empty();
        });
        frame->show();
    }
    void ResetApp() override
    {
        GetEditorApp()->Options().m_Initialized = 0;
        GetEditorApp()->Get3D()->TrimMaterialList();
    }

    // A level of two cubes, one of them with a material of its own, saved as level.iwf.
    void SaveLevel()
    {
        CZN3D *d3d = GetEditorApp()->Get3D();
        const int rust = d3d->AddMaterial();
        ASSERT_GE(rust, 0);
        D3DMATERIAL9 value = {};
        value.Diffuse = {0.6f, 0.3f, 0.1f, 1.0f};
        d3d->GetMaterialRecord(static_cast<DWORD>(rust))->SetD3DMaterial(&value);
        d3d->GetMaterialRecord(static_cast<DWORD>(rust))->SetName("Rust");
        ZnBuildBox(*doc->NewBrush(), {-64, -64, -64}, {0, 0, 0});
        ZNBRUSH *rusty = doc->NewBrush();
        ZnBuildBox(*rusty, {32, 0, 16}, {96, 48, 80});
        for (DWORD f = 0; f < rusty->GetFaceCount(); ++f)
            rusty->GetFace(f)->SetMaterial(rust);
        doc->SetModifiedFlag(TRUE);
        answers = {level};
        frame->RunCommand(kSaveAs);
        ASSERT_EQ(doc->GetPathName(), level);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto &entry : reporter.Entries())
            out.push_back(entry.text);
        return out;
    }
    std::vector<ZNBBOX> Boxes() const
    {
        std::vector<ZNBBOX> out;
        for (ZNBRUSH *b = doc->GetBrushList(); b; b = b->m_Next)
            out.push_back(b->GetBoundingBox(1));
        return out;
    }
    // What the Top view's pane shows now.
    QImage TopPane()
    {
        doc->RedrawAllViews(nullptr, 0);
        QCoreApplication::processEvents();
        for (CZN2DViewWidget *widget : frame->findChildren<CZN2DViewWidget *>())
            if (widget->GetView() == frame->Get2DView(0))
                return widget->grab().toImage();
        ADD_FAILURE() << "no Top pane";
        return {};
    }

    const std::string level = dir.File("level.iwf");
    std::vector<std::string> answers;
    std::vector<ZNFILEDIALOG> asked;
};

// Open a level, then a copy of it cut in half: the error is shown, and the level, its name and
// its modified flag stay; the views still show it, and Save writes the level's own bytes again.
TEST_F(MainFrameFilesTest, OpeningADamagedCopyKeepsTheLevel)
{
    SaveLevel();
    const std::string saved = ZnReadFile(level);
    ASSERT_FALSE(saved.empty());
    frame->RunCommand(kNew);
    answers = {level};
    frame->RunCommand(kOpen);
    ASSERT_EQ(doc->GetPathName(), level);
    ASSERT_FALSE(doc->IsModified());
    const std::vector<ZNBBOX> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    const QImage shown = TopPane();

    const std::string half = dir.File("half.iwf");
    ZnWriteFile(half, saved.substr(0, saved.size() / 2));
    answers = {half};
    frame->RunCommand(kOpen);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Unable to read scene from the specified file. The file may not be of a valid type."}));
    EXPECT_EQ(doc->GetPathName(), level);
    EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("level.iwf")))
        << frame->windowTitle().toStdString();
    EXPECT_FALSE(doc->IsModified());
    const std::vector<ZNBBOX> after = Boxes();
    ASSERT_EQ(after.size(), boxes.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].Min, boxes[i].Min);
        EXPECT_EQ(after[i].Max, boxes[i].Max);
    }
    // The second cube's faces still name the level's material.
    const LONG material = doc->GetLastBrush()->GetFace(0)->GetMaterial();
    ASSERT_NE(GetEditorApp()->Get3D()->GetMaterialRecord(static_cast<DWORD>(material)), nullptr);
    EXPECT_STREQ(GetEditorApp()->Get3D()->GetMaterialRecord(static_cast<DWORD>(material))->GetName(), "Rust");
    EXPECT_EQ(TopPane(), shown);

    asked.clear();
    frame->RunCommand(kSave);
    EXPECT_TRUE(asked.empty()) << "the level keeps its name";
    EXPECT_EQ(ZnReadFile(level), saved);

    // The picture compared above is the level's: an empty scene shows another.
    frame->RunCommand(kNew);
    EXPECT_NE(TopPane(), shown);
}

// A 3DS model: one triangle.
std::string Model()
{
    using namespace zn3ds;
    const Bytes bytes = File(Triangle("Tri"));
    return std::string(bytes.begin(), bytes.end());
}

struct ImportCase {
    const char *name;
    int answer;        // to "Do you wish to clear the currently loaded scene?"
    size_t brushes;    // afterwards
    bool keepsName;
};

class ImportNameTest : public MainFrameFilesTest, public ::testing::WithParamInterface<ImportCase>
{
};

// Replacing the scene with a model leaves the document untitled, so Save asks for a name rather
// than write the model over the level; adding the model to the level keeps the level's name.
TEST_P(ImportNameTest, OnlyAnImportThatAddsKeepsTheFileName)
{
    const ImportCase &c = GetParam();
    SaveLevel();
    const std::string saved = ZnReadFile(level);
    const std::string model = dir.File("model.3ds");
    ZnWriteFile(model, Model());

    reporter.QueueAnswer(c.answer);
    answers = {model};
    frame->RunCommand(kImport);
    ASSERT_EQ(Texts(), (std::vector<std::string>{"Do you wish to clear the currently loaded scene?"}));
    EXPECT_EQ(Boxes().size(), c.brushes);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), c.keepsName ? level : std::string());
    EXPECT_TRUE(frame->windowTitle().startsWith(QString::fromStdString(c.keepsName ? "level.iwf" : "Untitled")))
        << frame->windowTitle().toStdString();

    asked.clear();
    answers = {""};
    frame->RunCommand(kSave);
    if (c.keepsName) {
        EXPECT_TRUE(asked.empty());
        EXPECT_NE(ZnReadFile(level), saved);
        EXPECT_FALSE(doc->IsModified());
    } else {
        EXPECT_EQ(asked, (std::vector<ZNFILEDIALOG>{ZNFILEDLG_SAVE_AS}));
        EXPECT_EQ(ZnReadFile(level), saved);
        EXPECT_TRUE(doc->IsModified());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ImportNameTest,
                         ::testing::Values(ImportCase{"ReplaceLeavesItUntitled", IDYES, 1, false},
                                           ImportCase{"AddKeepsTheName", IDNO, 3, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace
{
// The Recent File menu's items.
QList<QAction *> RecentActions(CZNMainFrame *frame)
{
    for (QAction *top : frame->menuBar()->actions())
        for (QAction *item : top->menu() ? top->menu()->actions() : QList<QAction *>())
            if (item->menu() && item->text() == QStringLiteral("Recent File"))
                return item->menu()->actions();
    return {};
}
std::vector<std::string> RecentItems(CZNMainFrame *frame)
{
    std::vector<std::string> out;
    for (QAction *entry : RecentActions(frame))
        out.push_back(entry->text().toStdString());
    return out;
}
} // namespace

// One list, kept as "Recent File List" / File1..File4: a scene saved and one opened are on it,
// newest first; an entry whose file has gone fails to open and leaves the list and the settings.
// A cancelled save question keeps the entry.
TEST_F(MainFrameFilesTest, TheRecentFileListDropsAnEntryThatFailsToOpen)
{
    SaveLevel();
    const std::string other = dir.File("other.iwf");
    ZnWriteFile(other, ZnReadFile(level));
    answers = {other};
    frame->RunCommand(kOpen);
    ASSERT_EQ(doc->GetPathName(), other);
    EXPECT_EQ(RecentItems(frame.get()), (std::vector<std::string>{"&1 " + other, "&2 " + level}));
    EXPECT_EQ(CZNSettings().GetProfileString("Recent File List", "File1"), other);
    EXPECT_EQ(CZNSettings().GetProfileString("Recent File List", "File2"), level);

    // The question of a modified scene answered Cancel: nothing opens, the entry stays.
    std::remove(level.c_str());
    doc->SetModifiedFlag(TRUE);
    reporter.QueueAnswer(IDCANCEL);
    ASSERT_EQ(RecentActions(frame.get()).size(), 2);
    RecentActions(frame.get()).value(1)->trigger();
    EXPECT_EQ(RecentItems(frame.get()).size(), 2u);

    // Answered No: the open is tried, fails, and the entry goes.
    reporter.QueueAnswer(IDNO);
    RecentActions(frame.get()).value(1)->trigger();
    EXPECT_EQ(doc->GetPathName(), other);
    EXPECT_EQ(RecentItems(frame.get()), (std::vector<std::string>{"&1 " + other}));
    EXPECT_EQ(CZNSettings().GetProfileString("Recent File List", "File1"), other);
    EXPECT_EQ(CZNSettings().GetProfileString("Recent File List", "File2", "(none)"), "(none)");
    CZNRecentFileList stored("Recent File List", 4);
    stored.ReadList();
    EXPECT_EQ(stored.GetCount(), 1);
}

// List a, gone, c; "gone" opened from an unsaved untitled scene whose save question is answered
// Yes and saved as "new": the saved file heads the list, and the entry that failed is the one
// that goes, though the list shifted under the menu.
TEST_F(MainFrameFilesTest, TheRecentEntryThatFailsIsTheOneThatGoesAfterASaveAs)
{
    const std::string a = dir.File("a.iwf"), gone = dir.File("gone.iwf"), c = dir.File("c.iwf"),
                      saved = dir.File("new.iwf");
    for (const std::string &path : {c, gone, a})
        frame->AddRecentFile(path);
    ASSERT_EQ(RecentItems(frame.get()), (std::vector<std::string>{"&1 " + a, "&2 " + gone, "&3 " + c}));
    ZnBuildBox(*doc->NewBrush(), {0, 0, 0}, {64, 64, 64});
    doc->SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc->GetPathName().empty());

    reporter.QueueAnswer(IDYES);
    answers = {saved};
    RecentActions(frame.get()).value(1)->trigger();
    EXPECT_EQ(asked, (std::vector<ZNFILEDIALOG>{ZNFILEDLG_SAVE_AS}));
    EXPECT_EQ(doc->GetPathName(), saved);
    EXPECT_FALSE(ZnReadFile(saved).empty());
    EXPECT_EQ(RecentItems(frame.get()), (std::vector<std::string>{"&1 " + saved, "&2 " + a, "&3 " + c}));
    CZNRecentFileList stored("Recent File List", 4);
    stored.ReadList();
    ASSERT_EQ(stored.GetCount(), 3);
    EXPECT_EQ(stored.Get(0), saved);
    EXPECT_EQ(stored.Get(1), a);
    EXPECT_EQ(stored.Get(2), c);
}

// Names on the Recent File menu show as the files are named: a '&' as written (not a shortcut
// mark) and an older Latin-1 name as Latin-1, as in the title. A new window reads the list back
// from the settings, as the next start does, and each entry still opens its own file.
TEST_F(MainFrameFilesTest, RecentEntriesShowTheirNamesAndOpenTheirFilesAfterARestart)
{
    SaveLevel();
    const std::string ampersand = dir.File("R&D level.iwf"), latin1 = dir.File("ch\xE2teau.iwf");
    for (const std::string &path : {ampersand, latin1}) {
        ZnWriteFile(path, ZnReadFile(level));
        frame->AddRecentFile(path);
    }
    frame.reset();
    frame = std::make_unique<CZNMainFrame>(doc.get());
    const QList<QAction *> items = RecentActions(frame.get());
    ASSERT_EQ(items.size(), 3);
    const QString folder = QString::fromStdString(dir.File(""));
    // The action's text, and the label the menu shows (marks taken out).
    EXPECT_EQ(items[0]->text(), QStringLiteral("&1 ") + folder + QString::fromUtf8("ch\u00E2teau.iwf"));
    EXPECT_EQ(items[0]->iconText(), QStringLiteral("1 ") + folder + QString::fromUtf8("ch\u00E2teau.iwf"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("&2 ") + folder + QStringLiteral("R&&D level.iwf"));
    EXPECT_EQ(items[1]->iconText(), QStringLiteral("2 ") + folder + QStringLiteral("R&D level.iwf"));

    items[1]->trigger();
    EXPECT_EQ(doc->GetPathName(), ampersand);
    RecentActions(frame.get()).value(1)->trigger();
    EXPECT_EQ(doc->GetPathName(), latin1);
    EXPECT_TRUE(frame->windowTitle().startsWith(QString::fromUtf8("ch\u00E2teau.iwf")))
        << frame->windowTitle().toStdString();
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_TRUE(Texts().empty());
}
