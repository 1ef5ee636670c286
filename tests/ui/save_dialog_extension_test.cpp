// The main window's save dialogs as a designer fills them in. The dialog decides the final name:
// a name that does not already end in the extension of the file type chosen gets it, so that Open
// and Import, which list files by extension, find the file again, and the question before
// replacing a file is asked about that final name. A model opened from a .X or 3DS file is saved
// through Save As, which proposes the same name as IWF, never over the model.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/program_message.h"
#include "fileio/iwf_scene.h"
#include "support/temp_dir.h"
#include "ui/main_frame_fixture.h"

namespace
{

namespace fs = std::filesystem;

constexpr UINT kSave = 57603, kSaveAs = 57604, kAsFile = 32838, kAsPrefab = 32839, kExit = 57665;

class SaveDialogTest : public ZnMainFrameTest
{
protected:
    void SetUp() override
    {
        ZnMainFrameTest::SetUp();
        // The IWF export options are accepted as they are; the file dialogs are Qt's own.
        frame->SetExportOptionsDialog([](IWFEXPORTOPTIONS *) { return true; });
        frame->show();
    }

    // Fills in the next file dialog when it comes up: notes its title and the file it proposes,
    // picks the type with the keyboard (the export dialog opens on the type chosen last), types
    // the name (an empty one keeps the proposed name), then Save. A question that comes up then
    // is noted and answered; after No the dialog is cancelled.
    void AnswerNextFileDialog(const std::string &typed, int type, QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        QTimer::singleShot(10, frame.get(), [this, typed, type, answer] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                AnswerNextFileDialog(typed, type, answer);
                return;
            }
            titles.push_back(dialog->windowTitle().toStdString());
            proposed.push_back(dialog->selectedFiles().value(0).toStdString());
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
            if (!typed.empty())
                name->setText(QString::fromStdString(typed));
            AnswerQuestion(dialog, answer);
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    std::vector<std::string> titles, proposed, questions;

private:
    // Answers the first message box that comes up over the file dialog while it is open.
    void AnswerQuestion(QPointer<QFileDialog> dialog, QMessageBox::StandardButton answer)
    {
        QTimer::singleShot(10, frame.get(), [this, dialog, answer] {
            if (!dialog || !dialog->isVisible())
                return;
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                AnswerQuestion(dialog, answer);
                return;
            }
            questions.push_back(box->text().toStdString());
            box->button(answer)->click();
        });
    }
};

struct SaveDialogCase {
    const char *name;
    UINT command;
    const char *title; // of the dialog that comes up
    const char *typed; // into its file name box
    int type;          // picked in its type box: 0 the first, 1 the second
    const char *written;
    const char *magic; // the file's first bytes
    // The written name is there before, holding "keep", and the question about replacing it is
    // answered with answer.
    bool exists = false;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

class SaveDialogExtensionTest : public SaveDialogTest, public ::testing::WithParamInterface<SaveDialogCase>
{
};

TEST_P(SaveDialogExtensionTest, ATypedNameGetsTheExtensionOfTheChosenType)
{
    const SaveDialogCase &c = GetParam();
    const fs::path folder = dir.Path() / "Levels";
    fs::create_directories(folder);
    ZNBRUSH *cube = Box({0, 0, 0}, {32, 32, 32});
    Add(ZNSELECT_BRUSH, cube);
    doc->SetModifiedFlag(TRUE);

    const std::string written = (folder / c.written).string();
    if (c.exists)
        ZnWriteFile(written, "keep");

    AnswerNextFileDialog((folder / c.typed).string(), c.type, c.answer);
    frame->RunCommand(c.command);

    EXPECT_EQ(titles, std::vector<std::string>{c.title});
    EXPECT_EQ(questions, c.exists ? std::vector<std::string>{std::string(c.written) +
                                                             " already exists.\nDo you want to replace it?"}
                                  : std::vector<std::string>{});
    std::vector<std::string> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{c.written});
    const std::string bytes = ZnReadFile(written);
    EXPECT_EQ(bytes.substr(0, 4), c.magic);
    EXPECT_TRUE(reporter.Entries().empty()) << reporter.Entries()[0].text;
    if (c.command == kSaveAs) {
        EXPECT_EQ(doc->GetPathName(), c.answer == QMessageBox::Yes ? written : std::string());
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
        SaveDialogCase{"AsPrefab", kAsPrefab, "Select Prefab Filename", "roomfab", 0, "roomfab.iwf", "IIWF"},
        // A name with a dot that is not the type's extension gets it all the same.
        SaveDialogCase{"SaveAsTrailingDot", kSaveAs, "Save As", "room.", 0, "room.iwf", "IIWF"},
        SaveDialogCase{"SaveAsDottedName", kSaveAs, "Save As", "castle.v2", 1, "castle.v2.iwf", "IIWF"},
        SaveDialogCase{"SaveAsLeadingDot", kSaveAs, "Save As", ".room", 0, ".room.iwf", "IIWF"},
        SaveDialogCase{"AsFileIwfDottedName", kAsFile, "Select Scene File for Export", "castle.v2", 0, "castle.v2.iwf",
                       "IIWF"},
        SaveDialogCase{"AsFileDirectXTrailingDot", kAsFile, "Select Scene File for Export", "room.", 1, "room.x",
                       "xof "},
        SaveDialogCase{"AsPrefabTrailingDot", kAsPrefab, "Select Prefab Filename", "room.", 0, "room.iwf", "IIWF"},
        // The question before replacing a file is about the final name.
        SaveDialogCase{"SaveAsLeadingDotReplaces", kSaveAs, "Save As", ".room", 0, ".room.iwf", "IIWF", true},
        SaveDialogCase{"SaveAsLeadingDotKeeps", kSaveAs, "Save As", ".room", 0, ".room.iwf", "keep", true,
                       QMessageBox::No},
        SaveDialogCase{"AsFileDirectXReplaces", kAsFile, "Select Scene File for Export", "mesh", 1, "mesh.x", "xof ",
                       true}),
    [](const ::testing::TestParamInfo<SaveDialogCase> &info) { return std::string(info.param.name); });

// A name typed key by key with spaces before or after it: the spaces are dropped before the
// extension is added. A name that is only spaces and dots, with at most a scene file's extension
// after them, is no name: the dialog stays open, as it does for an empty one, and nothing is
// written.
struct TypedNameCase {
    const char *name;
    UINT command;
    const char *typed;
    int type;
    const char *written; // null: the dialog stays open
};

class SaveDialogTypedNameTest : public SaveDialogTest, public ::testing::WithParamInterface<TypedNameCase>
{
};

TEST_P(SaveDialogTypedNameTest, SpacesAroundTheNameAreDroppedAndAnExtensionAloneIsNoName)
{
    const TypedNameCase &c = GetParam();
    const fs::path folder = dir.Path() / "Levels";
    fs::create_directories(folder);
    Add(ZNSELECT_BRUSH, Box({0, 0, 0}, {32, 32, 32}));
    doc->SetModifiedFlag(TRUE);

    bool stayedOpen = false;
    QTimer::singleShot(10, frame.get(), [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QString::fromStdString(folder.string()));
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(types && name);
        QTest::keyClick(types, Qt::Key_Home);
        for (int i = 0; i < c.type; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        name->setFocus();
        name->clear();
        QTest::keyClicks(name, QString::fromLatin1(c.typed));
        QTest::keyClick(name, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        if (stayedOpen)
            dialog->reject();
    });
    frame->RunCommand(c.command);

    std::vector<std::string> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    if (c.written) {
        EXPECT_FALSE(stayedOpen);
        EXPECT_EQ(files, std::vector<std::string>{c.written});
    } else {
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(files, std::vector<std::string>{});
    }
    EXPECT_TRUE(reporter.Entries().empty()) << reporter.Entries()[0].text;
    if (c.command == kSaveAs) {
        EXPECT_EQ(doc->GetPathName(), c.written ? (folder / c.written).string() : std::string());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, SaveDialogTypedNameTest,
    ::testing::Values(TypedNameCase{"SaveAsTrailingSpace", kSaveAs, "room.iwf ", 0, "room.iwf"},
                      TypedNameCase{"SaveAsNameTrailingSpace", kSaveAs, "room ", 0, "room.iwf"},
                      TypedNameCase{"SaveAsLeadingSpace", kSaveAs, " room", 0, "room.iwf"},
                      TypedNameCase{"SaveAsSpacesAround", kSaveAs, "  room  ", 1, "room.iwf"},
                      TypedNameCase{"SaveAsInnerSpaceKept", kSaveAs, " my room ", 0, "my room.iwf"},
                      TypedNameCase{"SaveAsExtensionAlone", kSaveAs, ".iwf", 0, nullptr},
                      TypedNameCase{"SaveAsExtensionAloneUpper", kSaveAs, " .IWF ", 0, nullptr},
                      TypedNameCase{"SaveAsSpacesAlone", kSaveAs, "   ", 0, nullptr},
                      TypedNameCase{"SaveAsDotAndOtherSceneExtension", kSaveAs, "  .x ", 0, nullptr},
                      TypedNameCase{"SaveAsDotsAndExtension", kSaveAs, "..iwf", 0, nullptr},
                      TypedNameCase{"SaveAsDotsAndSpacesAndExtension", kSaveAs, ". . .IWF", 1, nullptr},
                      TypedNameCase{"AsFileIwfTrailingSpace", kAsFile, "room.iwf ", 0, "room.iwf"},
                      TypedNameCase{"AsFileIwfLeadingSpace", kAsFile, " room", 0, "room.iwf"},
                      TypedNameCase{"AsFileDirectXTrailingSpace", kAsFile, "room.x ", 1, "room.x"},
                      TypedNameCase{"AsFileDirectXLeadingSpace", kAsFile, " room", 1, "room.x"},
                      TypedNameCase{"AsFileIwfExtensionAlone", kAsFile, ".iwf", 0, nullptr},
                      TypedNameCase{"AsFileDirectXExtensionAlone", kAsFile, ".x", 1, nullptr},
                      TypedNameCase{"AsFileDirectXOtherExtensionAlone", kAsFile, ".iwf", 1, nullptr},
                      TypedNameCase{"AsFileDirectXDotsAndExtension", kAsFile, "..x", 1, nullptr},
                      TypedNameCase{"AsFileIwfDotAnd3dsExtension", kAsFile, " .3ds", 0, nullptr},
                      TypedNameCase{"AsPrefabTrailingSpace", kAsPrefab, "roomfab ", 0, "roomfab.iwf"},
                      TypedNameCase{"AsPrefabLeadingSpace", kAsPrefab, " roomfab.iwf", 0, "roomfab.iwf"},
                      TypedNameCase{"AsPrefabExtensionAlone", kAsPrefab, ".iwf", 0, nullptr},
                      TypedNameCase{"AsPrefabDotsAndExtension", kAsPrefab, "..iwf ", 0, nullptr},
                      // A name of its own after the dots is a name.
                      TypedNameCase{"SaveAsNameAfterADot", kSaveAs, " .room ", 0, ".room.iwf"}),
    [](const ::testing::TestParamInfo<TypedNameCase> &info) { return std::string(info.param.name); });

} // namespace

namespace
{

struct ModelCase {
    const char *name;
    const char *data; // the model in the test data
    const char *copy; // the designer's copy of it, opened
    bool exit;        // saved by Exit's "Save changes?" Yes, else by Save
};

class SaveOpenedModelTest : public SaveDialogTest, public ::testing::WithParamInterface<ModelCase>
{
protected:
    std::vector<ZNBBOX> Boxes() const
    {
        std::vector<ZNBBOX> out;
        for (ZNBRUSH *b = doc->GetBrushList(); b; b = b->m_Next)
            out.push_back(b->GetBoundingBox(1));
        return out;
    }
};

// A model opened from a .X or 3DS file and edited is saved through Save As, which proposes the
// same name as IWF beside it: the model keeps its bytes, and the new file holds the scene and is
// the document's file from then on.
TEST_P(SaveOpenedModelTest, SavingWritesANewIWFBesideTheModel)
{
    const ModelCase &c = GetParam();
    const fs::path model = dir.Path() / c.copy;
    fs::copy_file(fs::path(ZN_TEST_DATA_DIR) / c.data, model);
    const std::string bytes = ZnReadFile(model.string());
    ASSERT_TRUE(doc->OpenDocumentFile(model.string().c_str()));
    EXPECT_EQ(doc->GetPathName(), model.string());
    Box({200, 200, 200}, {232, 232, 232});
    doc->SetModifiedFlag(TRUE);
    const std::vector<ZNBBOX> scene = Boxes();
    ASSERT_GT(scene.size(), 1u);
    reporter.Clear();

    AnswerNextFileDialog("", 0);
    if (c.exit) {
        reporter.QueueAnswer(IDYES);
        frame->RunCommand(kExit);
        EXPECT_FALSE(frame->isVisible());
        ASSERT_FALSE(reporter.Entries().empty());
        EXPECT_EQ(reporter.Entries()[0].text, "Save changes to " + std::string(c.copy) + "?");
    } else {
        frame->RunCommand(kSave);
    }

    const std::string iwf = fs::path(model).replace_extension(".iwf").string();
    EXPECT_EQ(titles, std::vector<std::string>{"Save As"});
    EXPECT_EQ(proposed, std::vector<std::string>{iwf});
    EXPECT_EQ(ZnReadFile(model.string()), bytes);
    EXPECT_EQ(doc->GetPathName(), iwf);
    EXPECT_FALSE(doc->IsModified());

    ASSERT_TRUE(doc->OpenDocumentFile(iwf.c_str()));
    const std::vector<ZNBBOX> read = Boxes();
    ASSERT_EQ(read.size(), scene.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].Min, scene[i].Min);
        EXPECT_EQ(read[i].Max, scene[i].Max);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, SaveOpenedModelTest,
                         ::testing::Values(ModelCase{"XSave", "models/x/test_cube_binary.x", "copy_room.x", false},
                                           ModelCase{"XExit", "models/x/test_cube_binary.x", "copy_room.x", true},
                                           ModelCase{"3dsSave", "3ds/test1.3ds", "test1.3ds", false},
                                           ModelCase{"3dsExit", "3ds/test1.3ds", "test1.3ds", true}),
                         [](const ::testing::TestParamInfo<ModelCase> &info) { return std::string(info.param.name); });

} // namespace
