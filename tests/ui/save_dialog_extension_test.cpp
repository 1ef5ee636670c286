// The main window's save dialogs as a designer fills them in: a name typed without an extension
// gets the extension of the file type chosen, so that Open and Import, which list files by
// extension, find the file again; a name typed with an extension keeps it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "fileio/iwf_scene.h"
#include "support/temp_dir.h"
#include "ui/main_frame_fixture.h"

namespace
{

namespace fs = std::filesystem;

constexpr UINT kSaveAs = 57604, kAsFile = 32838, kAsPrefab = 32839;

struct SaveDialogCase {
    const char *name;
    UINT command;
    const char *title;  // of the dialog that comes up
    const char *typed;  // into its file name box
    int type;           // picked in its type box: 0 the first, 1 the second
    const char *written;
    const char *magic;  // the file's first bytes
};

class SaveDialogExtensionTest : public ZnMainFrameTest, public ::testing::WithParamInterface<SaveDialogCase>
{
protected:
    void SetUp() override
    {
        ZnMainFrameTest::SetUp();
        // The IWF export options are accepted as they are; the file dialogs are Qt's own.
        frame->SetExportOptionsDialog([](IWFEXPORTOPTIONS *) { return true; });
        frame->show();
    }

    // Fills in the next file dialog when it comes up: the type picked with the keyboard (the
    // export dialog opens on the type chosen last), the name typed, then Save.
    void AnswerNextFileDialog(const std::string &typed, int type)
    {
        QTimer::singleShot(10, frame.get(), [this, typed, type] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                AnswerNextFileDialog(typed, type);
                return;
            }
            titles.push_back(dialog->windowTitle().toStdString());
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!types || !name) {
                ADD_FAILURE() << "no type or name box";
                dialog->reject();
                return;
            }
            QTest::keyClick(types, Qt::Key_Home);
            for (int i = 0; i < type; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            name->setText(QString::fromStdString(typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
    }

    std::vector<std::string> titles;
};

TEST_P(SaveDialogExtensionTest, ATypedNameGetsTheExtensionOfTheChosenType)
{
    const SaveDialogCase &c = GetParam();
    const fs::path folder = dir.Path() / "Levels";
    fs::create_directories(folder);
    ZNBRUSH *cube = Box({0, 0, 0}, {32, 32, 32});
    Add(ZNSELECT_BRUSH, cube);
    doc->SetModifiedFlag(TRUE);

    AnswerNextFileDialog((folder / c.typed).string(), c.type);
    frame->RunCommand(c.command);

    EXPECT_EQ(titles, std::vector<std::string>{c.title});
    std::vector<std::string> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{c.written});
    const std::string bytes = ZnReadFile((folder / c.written).string());
    EXPECT_EQ(bytes.substr(0, 4), c.magic);
    EXPECT_TRUE(reporter.Entries().empty()) << reporter.Entries()[0].text;
    if (c.command == kSaveAs) {
        EXPECT_EQ(doc->GetPathName(), (folder / c.written).string());
    }

    // The export dialog remembers its type for the rest of the run: choosing IWF again puts the
    // run back as it was.
    if (c.command == kAsFile && c.type == 1) {
        const std::string again = (dir.Path() / "again.iwf").string();
        frame->SetExportDialog([&again](std::string *path, int *type) {
            *path = again;
            *type = 1;
            return true;
        });
        frame->RunCommand(kAsFile);
        EXPECT_TRUE(fs::exists(again));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, SaveDialogExtensionTest,
    ::testing::Values(
        SaveDialogCase{"SaveAs", kSaveAs, "Save As", "room", 0, "room.iwf", "IIWF"},
        SaveDialogCase{"SaveAsAllFiles", kSaveAs, "Save As", "room", 1, "room.iwf", "IIWF"},
        SaveDialogCase{"SaveAsWithExtension", kSaveAs, "Save As", "room.IWF", 0, "room.IWF", "IIWF"},
        SaveDialogCase{"AsFileIwf", kAsFile, "Select Scene File for Export", "room_export", 0, "room_export.iwf",
                       "IIWF"},
        SaveDialogCase{"AsFileDirectX", kAsFile, "Select Scene File for Export", "room_export", 1, "room_export.x",
                       "xof "},
        SaveDialogCase{"AsFileDirectXWithExtension", kAsFile, "Select Scene File for Export", "mesh.X", 1, "mesh.X",
                       "xof "},
        SaveDialogCase{"AsPrefab", kAsPrefab, "Select Prefab Filename", "roomfab", 0, "roomfab.iwf", "IIWF"}),
    [](const ::testing::TestParamInfo<SaveDialogCase> &info) { return std::string(info.param.name); });

} // namespace
