// The batch conversion's dialogs and the IWF export options dialog, offscreen: what a designer
// clicks, and a whole conversion through them on real files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QHeaderView>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/editor_app.h"
#include "fileio/batch_job.h"
#include "fileio/iwf_export_options.h"
#include "platform/os/recording_reporter.h"
#include "platform/os/settings.h"
#include "render/direct3d.h"
#include "support/temp_dir.h"
#include "support/widget_app.h"
#include "ui/dialogs/batch_convert_dlg.h"
#include "ui/dialogs/convert_progress_dlg.h"
#include "ui/dialogs/folder_browser.h"
#include "ui/dialogs/iwf_export_options_dlg.h"

namespace
{
namespace fs = std::filesystem;

// Fixture for the dialog tests. Each test gets its own temporary folder for settings and a
// recording reporter, so the messages the dialogs raise are read from reporter.Entries() instead
// of blocking on a message box.
class BatchDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZnWidgetApp();
        // Sends everything the dialogs save (export defaults, last input and output folders) under
        // this test's temporary folder, so nothing carries over into the next test.
        CZNSettings::SetUserFolder((dir.Path() / "settings").c_str());
        // Dialog messages land in reporter from here on. Questions the dialogs ask are answered
        // from whatever QueueAnswer queued.
        GetEditorApp()->SetReporter(&reporter);
    }
    void TearDown() override
    {
        // Runs while the reporter is still attached, so anything reported during the trim is still
        // recorded.
        GetEditorApp()->Get3D()->TrimMaterialList();
        // Detaches the reporter before the member it points to is destroyed with the fixture.
        GetEditorApp()->SetReporter(nullptr);
    }
    // Runs then on the modal dialog that the next call opens, once it is up.
    static void WhenModal(std::function<void(QWidget *)> then)
    {
        // The timer must be started before the call that opens the dialog, because exec() blocks
        // the test until the dialog closes. Only the event loop inside exec() fires this timer. It
        // has no parent and removes itself through deleteLater once a modal widget shows up.
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, then] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // Stops before calling then, so a callback that spins its own event loop or closes
                // the dialog cannot run a second time on the same or a later modal.
                timer->stop();
                timer->deleteLater();
                then(modal);
            }
        });
        timer->start();
    }

    ZnTempDir dir;
    CZNRecordingReporter reporter;
};

// One row of the shorten-path table. name becomes the case's suffix through the naming lambda
// passed to INSTANTIATE_TEST_SUITE_P.
struct ZNSHORTENCASE {
    const char *name;
    QString path;
    QString expected;
};
class ShortenPathTest : public ::testing::TestWithParam<ZNSHORTENCASE>
{
};
TEST_P(ShortenPathTest, KeepsTheStartAndTheLastComponent)
{
    // Compared as std::string so that a failure prints both paths as readable text.
    EXPECT_EQ(CZNFolderBrowser::ShortenPath(GetParam().path).toStdString(), GetParam().expected.toStdString());
}
// This path is 57 characters long; with the trailing backslash added below it becomes 58. It
// shortens to its first 35 characters, then "...", then the last component with its separator,
// "\scenes\".
const QString kLong = QStringLiteral("C:\\Program Files\\Tovra Editor\\Media\\Levels\\Outdoor\\scenes");
// Taken together, the cases show the following. A short path comes back unchanged. A path without
// a trailing separator gets one of the kind it already uses. Fifty characters with no separator at
// all keep 35 of them, then "..." and a '/'.
INSTANTIATE_TEST_SUITE_P(
    Paths, ShortenPathTest,
    ::testing::Values(ZNSHORTENCASE{"SixtyCharacters", kLong + QStringLiteral("\\"),
                                    kLong.left(35) + QStringLiteral("...\\scenes\\")},
                      ZNSHORTENCASE{"Short", QStringLiteral("/home/user/levels/"), QStringLiteral("/home/user/levels/")},
                      ZNSHORTENCASE{"SlashesKeepTheirOwn", QStringLiteral("/home/user/levels"),
                                    QStringLiteral("/home/user/levels/")},
                      ZNSHORTENCASE{"NoSeparator", QString(50, QLatin1Char('a')),
                                    QString(35, QLatin1Char('a')) + QStringLiteral("...") + QLatin1Char('/')}),
    [](const auto &info) { return std::string(info.param.name); });

// Row 5 (vertex components) can become the current row and show its help text. Its check state
// stays Unchecked whether it is clicked, toggled with Space or set from code.
TEST_F(BatchDialogsTest, VertexComponentsCanBeSelectedButNeverTicked)
{
    IWFEXPORTOPTIONS options;
    // Fills the block with the defaults before the dialog reads it to set its ticks.
    ParseIWFExportOptions(IWF_EXPORT_OPTIONS_DEFAULT, &options);
    CZNIWFExportOptionsDlg dialog(&options);
    dialog.show();
    // The dialog is made active and the tree focused so that QTest::keyClick reaches the tree.
    dialog.activateWindow();
    QTreeWidget *standard = dialog.GetStandardList();
    standard->setFocus();
    // Every row index used below depends on these counts: 10 standard rows and 5 custom rows.
    ASSERT_EQ(standard->topLevelItemCount(), 10);
    ASSERT_EQ(dialog.GetCustomList()->topLevelItemCount(), 5);
    // Each list shows its column title.
    EXPECT_FALSE(standard->isHeaderHidden());
    EXPECT_EQ(standard->headerItem()->text(0), QStringLiteral("Standard Chunk Label"));
    EXPECT_FALSE(dialog.GetCustomList()->isHeaderHidden());
    EXPECT_EQ(dialog.GetCustomList()->headerItem()->text(0), QStringLiteral("Custom Chunk Label"));
    // A positive height shows the header was actually laid out, not merely left unhidden.
    EXPECT_GT(standard->header()->height(), 0);
    EXPECT_TRUE(dialog.GetInfo()->toPlainText().startsWith(
        QStringLiteral("This dialog allows you to enable and disable the export of various IWF chunks")));

    QTreeWidgetItem *row5 = standard->topLevelItem(5);
    EXPECT_EQ(row5->text(0), QStringLiteral("CHUNK_VERTEXCOMPONENTS"));
    const QRect rect = standard->visualItemRect(row5);
    // Clicks 8 pixels inside the row's left edge, at its vertical middle. This makes row 5
    // current, and the checks below show it still does not tick.
    QTest::mouseClick(standard->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 8, rect.center().y()));
    EXPECT_EQ(standard->indexOfTopLevelItem(standard->currentItem()), 5);
    EXPECT_EQ(row5->checkState(0), Qt::Unchecked);
    EXPECT_EQ(dialog.GetInfo()->toPlainText(), QStringLiteral("No options are currently available for this chunk type."));
    QTest::keyClick(standard, Qt::Key_Space);
    EXPECT_EQ(row5->checkState(0), Qt::Unchecked);
    // Even a tick set from code reverts at once, so the rule holds for callers as well as users.
    row5->setCheckState(0, Qt::Checked);
    EXPECT_EQ(row5->checkState(0), Qt::Unchecked);

    // Another row ticks and unticks with Space, and shows its help.
    standard->setCurrentItem(standard->topLevelItem(8));
    // Changing the current row replaces the info text with that row's help.
    EXPECT_TRUE(dialog.GetInfo()->toPlainText().contains(QStringLiteral("texture index -1")));
    // Row 8 starts ticked under the defaults, so a single Space leaves it unticked.
    QTest::keyClick(standard, Qt::Key_Space);
    EXPECT_EQ(standard->topLevelItem(8)->checkState(0), Qt::Unchecked);
}

// Standard row 8 maps to option 7, so one of the standard rows up to row 8 carries no option.
// Custom row 0 maps to option 9.
TEST_F(BatchDialogsTest, OKWritesTheTicksIntoTheBlock)
{
    IWFEXPORTOPTIONS options;
    ParseIWFExportOptions(IWF_EXPORT_OPTIONS_DEFAULT, &options);
    CZNIWFExportOptionsDlg dialog(&options);
    dialog.GetStandardList()->topLevelItem(0)->setCheckState(0, Qt::Unchecked); // option 0
    dialog.GetStandardList()->topLevelItem(8)->setCheckState(0, Qt::Unchecked); // option 7
    dialog.GetCustomList()->topLevelItem(0)->setCheckState(0, Qt::Checked); // option 9
    // The thumbnail option still holds its default of 1, so unticked rows change nothing until
    // accept writes them.
    EXPECT_EQ(options.Option[IWFOPT_THUMBNAIL], 1u); // nothing written before OK
    dialog.accept();
    // Only options 0 and 7 end at 0. Option 9 ends at 1 because its custom row was ticked.
    const DWORD expected[IWFOPT_COUNT] = {0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < IWFOPT_COUNT; ++i)
        EXPECT_EQ(options.Option[i], expected[i]) << i;
}

TEST_F(BatchDialogsTest, SaveAsDefaultThenCancelChangesTheSettingsNotTheBatch)
{
    CZNBatchConvertDlg batch;
    const IWFEXPORTOPTIONS before = batch.GetExportOptions();
    // This callback runs inside the modal loop that OnOptions starts.
    WhenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<CZNIWFExportOptionsDlg *>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->GetStandardList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        // The save-as-default button writes the dialog's current ticks to the settings at once, so
        // the following reject does not undo them.
        dialog->GetSaveDefaultsButton()->click();
        dialog->reject();
    });
    batch.OnOptions();
    // The stored line reflects the ticks saved by the button, even though the dialog was
    // cancelled.
    EXPECT_EQ(CZNSettings().GetProfileString("IWF Export Config", "Main"), "1 0 1 1 1 0 0 0 1 1 1 1 0 1 1 1 1");
    // Cancelling leaves the batch dialog's own copy of the options as it was before OnOptions.
    EXPECT_EQ(batch.GetExportOptions().Option[IWFOPT_SUMMARY], before.Option[IWFOPT_SUMMARY]);
    EXPECT_TRUE(batch.GetOptionsButton()->isEnabled());
    batch.GetTypeCombo()->setCurrentIndex(1);
    // Index 1 selects .X output (the later run writes a.x). The IWF options button is disabled for
    // that output and enabled for index 0.
    EXPECT_FALSE(batch.GetOptionsButton()->isEnabled());
}

// A job whose host is the dialog, run to its end by hand.
TEST_F(BatchDialogsTest, ProgressDialogClosesOnlyWithOKAtTheEnd)
{
    CZNConvertProgressDlg progress;
    progress.show();
    // While closing is off, OK is disabled and Abort is enabled.
    progress.EnableClose(FALSE);
    EXPECT_FALSE(progress.GetOKButton()->isEnabled());
    EXPECT_TRUE(progress.GetAbortButton()->isEnabled());
    QTest::keyClick(&progress, Qt::Key_Escape);
    QTest::keyClick(&progress, Qt::Key_Return);
    progress.close();
    // Escape, Return and close() all leave the dialog shown while closing is disabled.
    EXPECT_TRUE(progress.isVisible());

    progress.Log("first\r\n");
    // The cursor is moved to the start, yet "second" still lands after "first": Log appends at the
    // end. The "\r\n" ending becomes a single newline.
    progress.GetLog()->moveCursor(QTextCursor::Start);
    progress.Log("second");
    EXPECT_EQ(progress.GetLog()->toPlainText(), QStringLiteral("first\nsecond"));
    progress.ShowCount(1, 3);
    // ShowCount writes the same pair of numbers into the caption and the label, each with its own
    // wording.
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("1 of 3 File(s) successfully converted."));
    EXPECT_EQ(progress.GetLabel()->text(), QStringLiteral("1 File(s) of 3 successfully converted."));

    progress.GetAbortButton()->click();
    EXPECT_TRUE(progress.IsAbortRequested());
    // After one press, Abort is disabled and the request is kept as IsAbortRequested.
    EXPECT_FALSE(progress.GetAbortButton()->isEnabled());
    progress.EnableClose(TRUE);
    // Re-enabling close enables OK only; Abort stays disabled after the earlier press.
    EXPECT_TRUE(progress.GetOKButton()->isEnabled());
    EXPECT_FALSE(progress.GetAbortButton()->isEnabled());
    progress.GetOKButton()->click();
    EXPECT_FALSE(progress.isVisible());
}

// Adds an input folder holding a.3ds, sub/b.x and a zero-byte empty.iwf that fails to import, plus
// an empty output folder. Both folders are stored as the last-used ones, so a new batch dialog
// opens on them.
class BatchConvertDlgTest : public BatchDialogsTest
{
protected:
    void SetUp() override
    {
        BatchDialogsTest::SetUp();
        in = dir.Path() / "in";
        out = dir.Path() / "out";
        fs::create_directories(in / "sub");
        fs::create_directories(out);
        fs::copy_file(fs::path(ZN_TEST_DATA_DIR) / "3ds/test1.3ds", in / "a.3ds");
        fs::copy_file(fs::path(ZN_TEST_DATA_DIR) / "models/x/test_cube_binary.x", in / "sub/b.x");
        ZnWriteFile((in / "empty.iwf").string(), "");
        CZNSettings settings;
        settings.WriteProfileString("IWF Export Config", "Last Input Dir", in.c_str());
        settings.WriteProfileString("IWF Export Config", "Last Output Dir", out.c_str());
        // No thumbnails here: no device is started.
        IWFEXPORTOPTIONS options;
        ParseIWFExportOptions(IWF_EXPORT_OPTIONS_DEFAULT, &options);
        options.Option[IWFOPT_THUMBNAIL] = 0;
        SaveIWFExportOptions(options);
    }
    // Clicks OK of the progress dialog once the run has ended; keeps its log.
    void CloseProgressAtTheEnd()
    {
        WhenModal([this](QWidget *modal) {
            auto *progress = qobject_cast<CZNConvertProgressDlg *>(modal);
            ASSERT_NE(progress, nullptr);
            // The poll timer is parented to the progress dialog, so it goes away with that dialog.
            auto *poll = new QTimer(progress);
            QObject::connect(poll, &QTimer::timeout, [this, progress] {
                // OK becoming enabled marks the end of the run. The log and the bar are copied
                // first, because the click closes the dialog.
                if (progress->GetOKButton()->isEnabled()) {
                    log = progress->GetLog()->toPlainText().toStdString();
                    bar = progress->GetProgressBar()->value();
                    progress->GetOKButton()->click();
                }
            });
            poll->start(10);
        });
    }

    fs::path in, out;
    std::string log;
    // Stays at -1 until a run has ended and been closed.
    int bar = -1;
};

TEST_F(BatchConvertDlgTest, SelectAllNamesEachItemOnce)
{
    CZNBatchConvertDlg batch;
    batch.show();
    // The folder view fills in the background.
    for (int i = 0; i < 200 && batch.GetModel()->rowCount(batch.GetView()->rootIndex()) < 3; ++i)
        QTest::qWait(10);
    // Only the top level of the input folder is counted; b.x lives inside sub.
    ASSERT_EQ(batch.GetModel()->rowCount(batch.GetView()->rootIndex()), 3); // sub, a.3ds, empty.iwf
    batch.OnSelectAll();
    // Select All names only the files, each quoted once and separated by spaces.
    EXPECT_EQ(batch.GetNameBox()->text(), QStringLiteral("\"a.3ds\" \"empty.iwf\""));
    batch.GetSelectFolders()->setChecked(true);
    // Ticking the folder box regenerates the names and adds the sub folder.
    EXPECT_EQ(batch.GetNameBox()->text(), QStringLiteral("\"a.3ds\" \"empty.iwf\" \"sub\""));
}

TEST_F(BatchConvertDlgTest, AMissingClosingQuoteConvertsNothing)
{
    CZNBatchConvertDlg batch;
    batch.GetNameBox()->setText(QStringLiteral("\"a.3ds"));
    // The unmatched quote is caught before any file lookup: one error message, no job.
    EXPECT_FALSE(batch.OnConvert());
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].text, "Error : Invalid selection string, missing a closing quotation mark");
    EXPECT_EQ(batch.GetJob(), nullptr);
}

// Typed names that are not in the folder are named in one message; nothing is converted, not
// even the names that exist.
TEST_F(BatchConvertDlgTest, NamesNotFoundAreReportedAndNothingIsConverted)
{
    CZNBatchConvertDlg batch;
    batch.GetNameBox()->setText(QStringLiteral("\"a.3ds\" \"gone.iwf\" \"lost.3ds\""));
    EXPECT_FALSE(batch.OnConvert());
    ASSERT_EQ(reporter.Entries().size(), 1u);
    // All missing names are listed in a single message, one per CRLF line. Because of them, a.3ds,
    // which does exist, is not converted either.
    EXPECT_EQ(reporter.Entries()[0].text, "The following file(s) could not be found:\r\n\r\ngone.iwf\r\nlost.3ds\r\n\r\n"
                                          "Please verify the correct file name was given.");
    EXPECT_EQ(batch.GetJob(), nullptr);
    EXPECT_FALSE(fs::exists(out / "a.iwf"));
}

TEST_F(BatchConvertDlgTest, AMissingOutputFolderIsRefusedAndTheStoredOneComesBack)
{
    CZNBatchConvertDlg batch;
    batch.GetNameBox()->setText(QStringLiteral("a.3ds"));
    batch.GetOutputEdit()->setText(QString::fromStdString((dir.Path() / "nowhere").string()));
    EXPECT_FALSE(batch.OnConvert());
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].text, "The output directory specified by the dialog is invalid.\r\n\r\nPlease "
                                          "specify an existing folder for export.");
    // The refused path is replaced with the stored last output folder, which was written in SetUp
    // without a trailing separator.
    EXPECT_EQ(batch.GetOutputEdit()->text().toStdString(), out.string());
    EXPECT_EQ(batch.GetJob(), nullptr);
}

TEST_F(BatchConvertDlgTest, SelectedFoldersAreConvertedAndTheDialogStaysForAnotherBatch)
{
    CZNBatchConvertDlg batch;
    batch.show();
    batch.GetSelectFolders()->setChecked(true);
    batch.GetNameBox()->setText(QStringLiteral("\"a.3ds\" \"sub\" \"empty.iwf\""));
    // Answers Yes to the question asked before the run, so sub is walked and b.x is converted.
    reporter.QueueAnswer(IDYES);
    // Armed before OnConvert, because OnConvert shows the progress dialog modally and returns only
    // after its OK is clicked.
    CloseProgressAtTheEnd();
    ASSERT_TRUE(batch.OnConvert());
    EXPECT_NE(log.find("Importing from file 'a.3ds'....  Success"), std::string::npos);
    EXPECT_NE(log.find("Importing from file 'b.x'....  Success"), std::string::npos);
    EXPECT_NE(log.find("Importing from file 'empty.iwf'....  FAILURE"), std::string::npos);
    // Three files are tried and empty.iwf fails, so the count is 2 of 3.
    EXPECT_NE(log.find("Conversion process completed.\nConverted 2 of 3 file(s) successfully."), std::string::npos);
    // The bar ends at the number of files tried, failures included.
    EXPECT_EQ(bar, 3);
    EXPECT_TRUE(fs::exists(out / "a.iwf"));
    EXPECT_TRUE(fs::exists(out / "b.iwf"));
    // The stored folders are saved with a trailing '/' after a run.
    EXPECT_EQ(CZNSettings().GetProfileString("IWF Export Config", "Last Input Dir"), in.string() + "/");
    EXPECT_EQ(CZNSettings().GetProfileString("IWF Export Config", "Last Output Dir"), out.string() + "/");

    // A second Convert, .X output this time, in the same dialog.
    batch.GetSelectFolders()->setChecked(false);
    // No folders are selected in this run, so no sub-folder question is asked and no answer needs
    // to be queued.
    batch.GetTypeCombo()->setCurrentIndex(1);
    batch.GetNameBox()->setText(QStringLiteral("a.3ds"));
    CloseProgressAtTheEnd();
    ASSERT_TRUE(batch.OnConvert());
    EXPECT_TRUE(fs::exists(out / "a.x"));
    EXPECT_TRUE(batch.isVisible());
}

// The dialog shown, with the mouse and the keyboard sent through its window as a designer uses it.
class BatchConvertWindowTest : public BatchConvertDlgTest
{
protected:
    void SetUp() override
    {
        BatchConvertDlgTest::SetUp();
        batch = std::make_unique<CZNBatchConvertDlg>();
        batch->show();
        batch->activateWindow();
        // Waits until the window is active so that input sent through its window handle reaches
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(batch.get()));
        // The folder view fills in the background: sub, a.3ds, empty.iwf.
        for (int i = 0; i < 200 && Rows() < 3; ++i)
            QTest::qWait(10);
        ASSERT_EQ(Rows(), 3);
    }
    void TearDown() override
    {
        // Destroys the dialog before the base TearDown detaches the reporter and trims the
        // material list.
        batch.reset();
        BatchConvertDlgTest::TearDown();
    }
    int Rows() const { return batch->GetModel()->rowCount(batch->GetView()->rootIndex()); }
    qsizetype SelectedRows() const { return batch->GetView()->selectionModel()->selectedRows().size(); }

    void Click(QWidget *widget, QPoint at)
    {
        // Sends the click to the dialog's window at the widget's point mapped into the dialog, so
        // Qt routes it, focus changes included, like a real click. processEvents then lets its
        // effects land before the caller checks anything.
        QTest::mouseClick(batch->windowHandle(), Qt::LeftButton, {}, widget->mapTo(batch.get(), at));
        QCoreApplication::processEvents();
    }
    void Click(QWidget *widget) { Click(widget, widget->rect().center()); }
    void ClickSelectAll()
    {
        for (QPushButton *button : batch->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Select &All"))
                return Click(button);
        // Fails the test instead of silently doing nothing when the button's label differs.
        ADD_FAILURE() << "no Select All button";
    }
    // Types the folder shown into the name box and presses Return: the folder opens again.
    void ReturnOnTheFolder()
    {
        Click(batch->GetNameBox());
        // Ctrl+A selects the box's text, so the typed path replaces it.
        QTest::keyClick(batch->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        for (const char c : in.string())
            QTest::keyClick(batch->windowHandle(), c);
        QTest::keyClick(batch->windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Clicks Convert for a run that converts a.3ds: its log.
    std::string ConvertRun()
    {
        log.clear();
        // The earlier output is removed so the existence check proves this run wrote a.iwf.
        fs::remove(out / "a.iwf");
        CloseProgressAtTheEnd();
        Click(batch->GetConvertButton());
        EXPECT_TRUE(fs::exists(out / "a.iwf"));
        return log;
    }

    std::unique_ptr<CZNBatchConvertDlg> batch;
};

// After a run, the same folder typed into the name box and Return (the box empties, the rows stay
// selected): Select All and Convert, or Convert at once, converts the rows shown as selected.
// With no row selected and an empty box, Convert says so and runs nothing.
TEST_F(BatchConvertWindowTest, ConvertTakesTheRowsShownAsSelectedOrSaysThereAreNone)
{
    // a.3ds succeeds and empty.iwf fails. sub is not a file and is not converted, because folder
    // selection is off.
    const std::string converted = "Conversion process completed.\nConverted 1 of 2 file(s) successfully.";
    ClickSelectAll();
    EXPECT_EQ(batch->GetNameBox()->text().toStdString(), "\"a.3ds\" \"empty.iwf\"");
    EXPECT_NE(ConvertRun().find(converted), std::string::npos) << log;

    ReturnOnTheFolder();
    EXPECT_EQ(batch->GetCurrentFolder().toStdString(), in.string());
    EXPECT_TRUE(batch->GetNameBox()->text().isEmpty());
    ClickSelectAll();
    // All three rows are selected, sub included, but the name box lists only the two files.
    EXPECT_EQ(SelectedRows(), 3);
    EXPECT_EQ(batch->GetNameBox()->text().toStdString(), "\"a.3ds\" \"empty.iwf\"");
    EXPECT_NE(ConvertRun().find(converted), std::string::npos) << log;

    ReturnOnTheFolder();
    ASSERT_TRUE(batch->GetNameBox()->text().isEmpty());
    ASSERT_EQ(SelectedRows(), 3);
    // With the name box empty, Convert takes the rows still selected.
    EXPECT_NE(ConvertRun().find(converted), std::string::npos) << log;

    // A click below the rows selects none.
    ReturnOnTheFolder();
    QWidget *rows = batch->GetView()->viewport();
    // Four pixels above the bottom of the viewport lies below the three rows, and a click there
    // clears the selection.
    Click(rows, QPoint(rows->width() / 2, rows->height() - 4));
    ASSERT_EQ(SelectedRows(), 0);
    fs::remove(out / "a.iwf");
    // Kept so the test can show that a refused Convert leaves the existing job in place.
    CZNBatchJob *job = batch->GetJob();
    // Cleared so the single expected entry is the no-selection message.
    reporter.Clear();
    Click(batch->GetConvertButton());
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].text,
              "No files are selected for conversion.\r\n\r\nPlease select the files or folders to convert.");
    EXPECT_EQ(batch->GetJob(), job);
    EXPECT_FALSE(fs::exists(out / "a.iwf"));
}

} // namespace
