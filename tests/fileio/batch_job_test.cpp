// The batch conversion job on real files: scene files of the test data copied into a folder of
// the test, converted with a host that records what the progress dialog would show.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "fileio/batch_host.h"
#include "fileio/batch_job.h"
#include "fileio/file_stream_io.h"
#include "fileio/iwf_export_options.h"
#include "fileio/iwf_scene.h"
#include "fileio/memory_stream_io.h"
#include "fileio/mesh_finisher.h"
#include "fileio/x_scene.h"
#include "platform/os/recording_reporter.h"
#include "platform/os/settings.h"
#include "render/direct3d.h"
#include "render/image/image.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/face.h"
#include "scene/material.h"
#include "scene/selection_entry.h"
#include "support/file_size_limit.h"
#include "support/named_pipe.h"
#include "support/scene_file_editor.h"
#include "support/shapes.h"
#include "support/temp_dir.h"

namespace
{
namespace fs = std::filesystem;

// Host the job reports to in place of the progress dialog: Log appends every line, the count,
// range and position calls keep only their latest value, and EnableClose records each call in
// order. A test can therefore check both the final state and the whole sequence of close
// permissions.
class RecordingHost : public IZNBatchHost
{
public:
    void Log(const std::string &text) override { log += text; }
    // The caption is built with the job's own CZNBatchJob::Caption, so a test compares against
    // that wording, for example "2 of 3 File(s) successfully converted."
    void ShowCount(int converted, int total) override { caption = CZNBatchJob::Caption(converted, total); }
    void SetProgressRange(int total) override { range = total; }
    void SetProgress(int position) override { progress = position; }
    // Every run seen here calls this twice, FALSE at the start and TRUE at the end, so the
    // threaded tests treat closeCalls reaching 2 as the end of the run.
    void EnableClose(BOOL enable) override
    {
        closes.push_back(enable);
        ++closeCalls;
    }
    // The worker thread polls this while the test's thread may set abort from an event filter,
    // which is why the flag is an atomic.
    bool IsAbortRequested() const override { return abort.load() != 0; }

    // Only these two fields are touched by both threads; the strings, numbers and vector are read
    // by the tests only after Run returns or Join.
    std::atomic<int> abort{0};
    std::atomic<int> closeCalls{0};
    std::string log, caption;
    // -1 shows that the job never set the range or the position.
    int range = -1, progress = -1;
    std::vector<BOOL> closes;
};

// Log text that follows the import line of a file whose bytes no reader accepts; the trailing
// empty line closes that file's block.
constexpr char kNoReader[] = "FAILURE\r\nThe specified file is not of a valid or currently supported type.\r\n\r\n";

class BatchJobTest : public ::testing::Test
{
protected:
    // Each test gets fresh in and out folders under its own temporary folder, so outputs of one
    // test never meet another's inputs.
    void SetUp() override
    {
        in = dir.Path() / "in";
        out = dir.Path() / "out";
        fs::create_directories(in);
        fs::create_directories(out);
        // The folders carry a trailing slash because the log prints them exactly as given, which
        // HeaderLinesAndAWholeFileBlock compares byte for byte.
        settings.InputFolder = in.string() + "/";
        settings.OutputFolder = out.string() + "/";
        // Starts from the default option line; per the Default row of ParseOptionsTest, every
        // option is 1 except the tenth.
        ParseIWFExportOptions(IWF_EXPORT_OPTIONS_DEFAULT, &settings.Options);
        // Thumbnails go through the UI thread; the tests that turn them on run an event loop and
        // serve those calls with processEvents.
        settings.Options.Option[IWFOPT_THUMBNAIL] = 0;
        // The job loads on the application's pool, as the batch dialog hands it over.
        settings.Context = editor.context;
        settings.Context.Pool = GetEditorApp()->GetTaskPool();
    }
    // The editor's context, used by the tests to read and write scenes outside the job.
    const ZNSCENECONTEXT &Context() const { return editor.context; }

    std::string Copy(const std::string &data, const std::string &name)
    {
        // The extension comes from the new name, not from the data, so a picture can be copied in
        // as a .3ds file.
        const fs::path target = in / name;
        // overwrite_existing lets a test copy the same name again without an error.
        fs::copy_file(fs::path(ZN_TEST_DATA_DIR) / data, target, fs::copy_options::overwrite_existing);
        return target.string();
    }
    // Three files, the second not a scene.
    void ThreeFiles()
    {
        // b.3ds holds PNG bytes, so the 3DS reader refuses it while a.3ds and c.x convert.
        settings.Selection = {Copy("3ds/test1.3ds", "a.3ds"), Copy("3ds/test.png", "b.3ds"),
                              Copy("models/x/test_cube_text.x", "c.x")};
    }
    // The text from the last "Conversion process" to the end: the status line and the count line.
    // If the run logged no such text, rfind gives npos and substr throws std::out_of_range,
    // failing the test.
    std::string EndLine() const { return host.log.substr(host.log.rfind("Conversion process")); }
    // A run after an earlier one: the log and the reporter start empty, the answers are queued,
    // and a job of the settings as they stand runs.
    void RunJob(std::initializer_list<int> answers)
    {
        // The log and reporter are cleared so the checks see only this run's lines and questions.
        host.log.clear();
        reporter.Clear();
        // Answers are queued in the order the job asks its questions.
        for (int answer : answers)
            reporter.QueueAnswer(answer);
        CZNBatchJob job(settings, &host);
        job.Run();
    }

    // A .X level of count 16-unit boxes in a row along x, 20 units apart, as the editor exports it.
    void WriteBoxesX(const fs::path &path, int count)
    {
        // The vector is sized before any entry takes an address, so the raw pointers stored in
        // entries stay valid.
        std::vector<ZNBRUSH> boxes(count);
        std::vector<ZNSELECTIONENTRY> entries;
        for (int i = 0; i < count; ++i) {
            // Box i spans x from 20i to 20i+16: one box reaches 16 and two reach 36, the values
            // ReachOf checks.
            ZnBuildBox(boxes[i], {i * 20.0f, 0, 0}, {i * 20.0f + 16, 16, 16});
            entries.push_back({ZNSELECT_BRUSH, reinterpret_cast<uintptr_t>(&boxes[i]), 0, 0});
        }
        // The boxes go through an IWF save and load in memory first, so the .X file is written
        // from a loaded level, as the editor exports one.
        CZNMemoryStreamIO saved;
        saved.Open(nullptr, 0, ZNSTREAM_WRITE, false);
        CZNIWFScene writer(Context());
        writer.SaveObjects(saved, entries, IWFSAVE_ALL, nullptr);
        writer.FreeLists();
        // The save left the position at the end of the stream; the load must start at its
        // beginning.
        saved.SeekTo(0);
        CZNIWFScene level(Context());
        level.Load(saved, true);
        CZNXScene x(Context());
        x.ExportFromScene(path.c_str(), level, XEXPORT_ALL);
        x.FreeLists();
        // Frees the loaded level's lists once the .X file has been written.
        level.Clear(IWFSAVE_ALL);
    }
    // How far along x the brushes of an IWF output reach (-1 when it holds none).
    float ReachOf(const fs::path &path)
    {
        // Loads the output from disk, so the check sees what the job wrote and not a scene kept in
        // memory.
        CZNIWFScene scene(Context());
        CZNFileStreamIO stream(path.c_str(), ZNSTREAM_READ);
        scene.Load(stream, true);
        float reach = -1;
        for (ZNBRUSH *brush : scene.m_Brushes)
            reach = std::max(reach, brush->GetBoundingBox(1).Max.x);
        scene.Clear(IWFSAVE_ALL);
        return reach;
    }

    // After a run again of a batch of room.x (edited to two boxes) and hall.x (one box) among
    // total files, outputs into folder: both replaced after the two questions, room.iwf the
    // edited level.
    void ExpectTheLevelsConvertedAgain(const fs::path &folder, int total)
    {
        // hall comes before room in the log because the folder walk lists files sorted by path.
        for (const char *name : {"hall", "room"})
            EXPECT_NE(host.log.find(std::string("Importing from file '") + name +
                                    ".x'....  Success\r\nOverwriting export file '" + name + ".iwf'....  Success\r\n"),
                      std::string::npos)
                << name << "\n"
                << host.log;
        // The count line names total, the number of files listed, while 2 counts only the levels
        // converted.
        EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 2 of " + std::to_string(total) +
                                 " file(s) successfully.");
        EXPECT_EQ(host.range, total);
        // Two questions: the first answer goes to the question about walking folders
        // (FoldersAnsweredNoConvertNothing shows a No there ends the run), the second to replacing
        // existing outputs.
        ASSERT_EQ(reporter.Entries().size(), 2u);
        EXPECT_NE(reporter.Entries()[1].text.find("will overwrite"), std::string::npos);
        // 36 is two boxes, the second ending at 20 + 16; 16 is hall's single box.
        EXPECT_FLOAT_EQ(ReachOf(folder / "room.iwf"), 36);
        EXPECT_FLOAT_EQ(ReachOf(folder / "hall.iwf"), 16);
    }
    // hall.x edited and the batch run again, the overwrite question answered No: the earlier
    // outputs in folder stay as they are.
    void ExpectAnsweringNoKeepsTheEarlierOutputs(const fs::path &folder, int total)
    {
        // Taken before the edit, so a replaced output would show up as different bytes.
        const std::string hallBefore = ZnReadFile((folder / "hall.iwf").string());
        // Three boxes make any new output differ from the earlier one.
        WriteBoxesX(in / "hall.x", 3);
        // Yes to the folder question, No to the overwrite question: the run ends before writing
        // anything, and the count is 0.
        RunJob({IDYES, IDNO});
        EXPECT_EQ(EndLine(), "Conversion process aborted by user.\r\nConverted 0 of " + std::to_string(total) +
                                 " file(s) successfully.");
        EXPECT_EQ(ZnReadFile((folder / "hall.iwf").string()), hallBefore);
    }

    // Members are built in declaration order: editor comes first so that reporter can bind to its
    // reporter, and settings is filled in SetUp.
    ZnSceneFileEditor editor;
    CZNRecordingReporter &reporter = editor.reporter;
    ZnTempDir dir;
    fs::path in, out;
    RecordingHost host;
    ZNBATCHSETTINGS settings;
};

TEST_F(BatchJobTest, ABadFileIsReportedAndTheRunGoesOn)
{
    ThreeFiles();
    CZNBatchJob job(settings, &host);
    job.Run();
    // The failure line for b.3ds stands inside the log, and the run goes on to c.x.
    EXPECT_NE(host.log.find("Importing from file 'b.3ds'....  " + std::string(kNoReader)), std::string::npos);
    EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 2 of 3 file(s) successfully.");
    // Range and position both reach 3: the failed file still moves the progress on.
    EXPECT_EQ(host.range, 3);
    EXPECT_EQ(host.progress, 3);
    EXPECT_EQ(host.caption, "2 of 3 File(s) successfully converted.");
    // Close is disabled at the start of the run and enabled again only at its end.
    EXPECT_EQ(host.closes, (std::vector<BOOL>{FALSE, TRUE}));
    EXPECT_TRUE(fs::exists(out / "a.iwf"));
    // A file that failed to import leaves no output.
    EXPECT_FALSE(fs::exists(out / "b.iwf"));
    EXPECT_TRUE(fs::exists(out / "c.iwf"));

    // The outputs read back with the input's geometry.
    for (const char *pair : {"a", "c"}) {
        CZNIWFScene scene(Context());
        CZNFileStreamIO stream((out / (std::string(pair) + ".iwf")).c_str(), ZNSTREAM_READ);
        // IsValidFile reads from the stream, so the position is set back to 0 before Load.
        ASSERT_TRUE(scene.IsValidFile(stream)) << pair;
        stream.SeekTo(0);
        scene.Load(stream, true);
        EXPECT_FALSE(scene.m_Brushes.empty()) << pair;
        scene.Clear(IWFSAVE_ALL);
    }
    // The output folder was empty and no folder was walked, so the job asked nothing.
    EXPECT_TRUE(reporter.Entries().empty());
}

TEST_F(BatchJobTest, StopOnErrorsEndsTheRunAtTheFirstFailure)
{
    ThreeFiles();
    // With StopOnErrors the first failure, b.3ds, ends the run.
    settings.StopOnErrors = 1;
    CZNBatchJob job(settings, &host);
    job.Run();
    EXPECT_EQ(EndLine(), "Conversion process aborted due to fatal error, or 'Stop on Error' request.\r\nConverted 1 "
                         "of 3 file(s) successfully.");
    // Progress stops at 2: a.3ds converted, b.3ds failed, and c.x was never reached.
    EXPECT_EQ(host.progress, 2);
    EXPECT_FALSE(fs::exists(out / "c.iwf"));
}

TEST_F(BatchJobTest, HeaderLinesAndAWholeFileBlock)
{
    settings.Selection = {Copy("3ds/test1.3ds", "a.3ds")};
    CZNBatchJob job(settings, &host);
    job.Run();
    // The whole log is compared: the header with both folders, one file block, the count of files
    // that lost textures, then the end lines.
    const std::string expected = "Tovra Batch Conversion Processor\r\n"
                                 "-----------------------------------------\r\n"
                                 "Batch Import Path:\r\n        " +
                                 settings.InputFolder + "\r\n\r\n" + "Batch Export Path:\r\n        " +
                                 settings.OutputFolder + "\r\n\r\n" +
                                 "Beginning batch conversion process....\r\n\r\n"
                                 "Importing from file 'a.3ds'....  Success\r\n"
                                 "Exporting to file 'a.iwf'....  Success\r\n"
                                 // The model's pictures are not loaded in this editor.
                                 "Warning: Texture 'IMAGE1.JPG' could not be found; the exported file does not "
                                 "reference it.\r\n"
                                 "Warning: Texture 'CWALL02.JPG' could not be found; the exported file does not "
                                 "reference it.\r\n"
                                 "Warning: Texture 'IMAGE2.JPG' could not be found; the exported file does not "
                                 "reference it.\r\n"
                                 "Cleaning up redundant items....  Completed\r\n\r\n"
                                 "Warning: 1 file(s) were exported without some of their textures.\r\n"
                                 "Conversion process completed.\r\nConverted 1 of 1 file(s) successfully.";
    // Exact comparison, so any extra or reordered line fails the test.
    EXPECT_EQ(host.log, expected);
}

// A job handed no editor (the default context, or one without its reporter) logs one line,
// converts nothing and ends as every run ends; with no files as with one.
TEST_F(BatchJobTest, AContextWithoutTheEditorConvertsNothing)
{
    // A copy of the working context with only the reporter removed, so this case differs from a
    // usable context in that one field.
    ZNSCENECONTEXT noReporter = settings.Context;
    noReporter.Reporter = nullptr;
    const std::string file = Copy("3ds/test1.3ds", "a.3ds");
    // Two contexts and two selections make four runs, each with a fresh host so that its log and
    // close calls are its own.
    for (const ZNSCENECONTEXT &context : {ZNSCENECONTEXT{}, noReporter})
        for (const std::vector<std::string> &selection : {std::vector<std::string>{}, {file}}) {
            settings.Context = context;
            settings.Selection = selection;
            RecordingHost run;
            CZNBatchJob job(settings, &run);
            job.Run();
            EXPECT_EQ(run.log, "The batch conversion cannot run without the editor's texture manager, device wrapper, "
                               "material list and reporter. No file was converted.\r\n");
            // Even when it converts nothing, the run disables and then enables close, as every run
            // does.
            EXPECT_EQ(run.closes, (std::vector<BOOL>{FALSE, TRUE}));
            EXPECT_FALSE(fs::exists(out / "a.iwf"));
        }
    // No question is asked when the job cannot run.
    EXPECT_TRUE(reporter.Entries().empty());
}

TEST_F(BatchJobTest, OverwriteAnsweredNoConvertsNothing)
{
    settings.Selection = {Copy("3ds/test1.3ds", "a.3ds")};
    // An existing output makes the job ask before it writes.
    ZnWriteFile((out / "a.iwf").string(), "old bytes");
    reporter.QueueAnswer(IDNO);
    CZNBatchJob job(settings, &host);
    job.Run();
    EXPECT_EQ(EndLine(), "Conversion process aborted by user.\r\nConverted 0 of 1 file(s) successfully.");
    ASSERT_EQ(reporter.Entries().size(), 1u);
    // The overwrite question is a Yes/No question with an exclamation icon.
    EXPECT_EQ(reporter.Entries()[0].type, MB_YESNO | MB_ICONEXCLAMATION);
    // A No leaves the earlier bytes untouched.
    EXPECT_EQ(ZnReadFile((out / "a.iwf").string()), "old bytes");
}

TEST_F(BatchJobTest, OverwriteAnsweredYesReplacesAndSaysSo)
{
    settings.Selection = {Copy("3ds/test1.3ds", "a.3ds")};
    // With Yes, the log line reads "Overwriting" in place of "Exporting", and the bytes are
    // replaced.
    ZnWriteFile((out / "a.iwf").string(), "old bytes");
    reporter.QueueAnswer(IDYES);
    CZNBatchJob job(settings, &host);
    job.Run();
    EXPECT_NE(host.log.find("Overwriting export file 'a.iwf'....  Success\r\n"), std::string::npos);
    EXPECT_NE(ZnReadFile((out / "a.iwf").string()), "old bytes");
}

TEST_F(BatchJobTest, FoldersAreWalkedSortedToEveryDepthAfterYes)
{
    // Files at three depths check that the walk goes below the first level.
    fs::create_directories(in / "sub" / "deeper");
    Copy("3ds/test1.3ds", "z.3ds");
    Copy("3ds/cube_with_diffuse_texture.3DS", "sub/deeper/cube.3DS");
    Copy("models/x/test_cube_binary.x", "sub/m.x");
    // A link from sub back to in: the listing below has each file once, so the walk does not list
    // files again through the link.
    fs::create_directory_symlink(in, in / "sub" / "loop");
    settings.Selection = {in.string()};
    // With SelectFolders the selection entries are folders to walk rather than files.
    settings.SelectFolders = 1;
    CZNBatchJob job(settings, &host);
    // Sorted by full path, "sub/deeper/cube.3DS" comes before "sub/m.x", which comes before
    // "z.3ds". Listing asks nothing; the queued answer is for Run.
    EXPECT_EQ(job.ListFiles(), (std::vector<std::string>{(in / "sub/deeper/cube.3DS").string(),
                                                         (in / "sub/m.x").string(), (in / "z.3ds").string()}));
    reporter.QueueAnswer(IDYES);
    job.Run();
    EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 3 of 3 file(s) successfully.");
    // Outputs are named from the base name only, so files from sub folders all land directly in
    // out.
    EXPECT_TRUE(fs::exists(out / "cube.iwf"));
    EXPECT_TRUE(fs::exists(out / "m.iwf"));
    EXPECT_TRUE(fs::exists(out / "z.iwf"));
}

TEST_F(BatchJobTest, FoldersAnsweredNoConvertNothing)
{
    Copy("3ds/test1.3ds", "z.3ds");
    settings.Selection = {in.string()};
    settings.SelectFolders = 1;
    // No to the folder question.
    reporter.QueueAnswer(IDNO);
    CZNBatchJob job(settings, &host);
    job.Run();
    // The file was already listed, so the total is 1 though nothing was converted.
    EXPECT_EQ(EndLine(), "Conversion process aborted by user.\r\nConverted 0 of 1 file(s) successfully.");
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(BatchJobTest, AMissingOutputFolderGivesOutputNotOpenedAndNoTemporaryFile)
{
    settings.Selection = {Copy("3ds/test1.3ds", "a.3ds")};
    // This folder is never created.
    settings.OutputFolder = (dir.Path() / "missing").string() + "/";
    CZNBatchJob job(settings, &host);
    job.Run();
    // The import succeeds; only opening the output fails.
    EXPECT_NE(host.log.find("Exporting to file 'a.iwf'....  FAILURE\r\nUnable to open the specified file. File was "
                            "not converted.\r\n"),
              std::string::npos);
    // Without StopOnErrors a failed export does not abort the run; it completes with 0 converted.
    EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 0 of 1 file(s) successfully.");
}

// A new output gets the permissions of a newly created file; an output written over keeps its own.
TEST_F(BatchJobTest, OutputsGetTheModeOfANewFileOrKeepTheirOwn)
{
    // umask both sets a mask and returns the previous one, so setting 0 and then restoring reads
    // the process mask without changing it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    settings.Selection = {Copy("3ds/test1.3ds", "a.3ds"), Copy("models/x/test_cube_text.x", "c.x")};
    ZnWriteFile((out / "c.iwf").string(), "old bytes");
    // Sets c.iwf to 0640 (owner read and write, group read) so its mode differs from a new file's.
    fs::permissions(out / "c.iwf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // c.iwf exists, so the job asks once before replacing it.
    reporter.QueueAnswer(IDYES);
    CZNBatchJob job(settings, &host);
    job.Run();
    ASSERT_EQ(EndLine(), "Conversion process completed.\r\nConverted 2 of 2 file(s) successfully.");
    // For mask 022 a new file gets 0666 & ~022 = 0644.
    EXPECT_EQ(static_cast<mode_t>(fs::status(out / "a.iwf").permissions()), 0666 & ~mask);
    // The replaced file keeps its 0640 although its bytes are new.
    EXPECT_EQ(fs::status(out / "c.iwf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_NE(ZnReadFile((out / "c.iwf").string()), "old bytes");
}

TEST_F(BatchJobTest, AnUnwritableOutputFolderGivesOutputNotOpened)
{
    // Root ignores the missing write bits, so the failure could not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes whatever the permissions say";
    settings.Selection = {Copy("3ds/test1.3ds", "a.3ds"), Copy("models/x/test_cube_text.x", "c.x")};
    // Takes every write bit off the output folder, so no file can be created in it.
    fs::permissions(out, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The same two inputs are tried once for each output type.
    for (DWORD type : {ZNBATCH_IWF, ZNBATCH_X}) {
        // Clears the log so that find and EndLine see only this type's run.
        host.log.clear();
        settings.OutputType = type;
        CZNBatchJob job(settings, &host);
        job.Run();
        EXPECT_NE(host.log.find("....  FAILURE\r\nUnable to open the specified file. File was not converted.\r\n"),
                  std::string::npos)
            << type;
        EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 0 of 2 file(s) successfully.") << type;
    }
    // Gives back the owner's write bit so the temporary folder can be removed, then checks that
    // the failed runs left no file behind.
    fs::permissions(out, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(fs::is_empty(out));
}

// The output folder inside the input folder: the files are listed once, before any output is
// written, so no output is read back as an input.
TEST_F(BatchJobTest, OutputsWrittenInsideTheInputFolderNeverBecomeInputs)
{
    // Both sources sit directly in in, with the output folder next to them.
    Copy("3ds/test1.3ds", "a.3ds");
    Copy("models/x/test_cube_binary.x", "b.x");
    fs::create_directories(in / "converted");
    settings.OutputFolder = (in / "converted").string() + "/";
    settings.Selection = {in.string()};
    settings.SelectFolders = 1;
    // Answer to the folder question; no output existed, so nothing else is asked.
    reporter.QueueAnswer(IDYES);
    CZNBatchJob job(settings, &host);
    job.Run();
    EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 2 of 2 file(s) successfully.");
    // The range stays 2: outputs written during the run were not added to the list.
    EXPECT_EQ(host.range, 2);
    EXPECT_TRUE(fs::exists(in / "converted" / "a.iwf"));
    EXPECT_TRUE(fs::exists(in / "converted" / "b.iwf"));
}

TEST_F(BatchJobTest, DirectXOutputHasTheInputsTrianglesAndNoThumbnailWarning)
{
    settings.Selection = {Copy("models/x/test_cube_text.x", "c.x"), Copy("3ds/test1.3ds", "a.3ds")};
    settings.OutputType = ZNBATCH_X;
    // Thumbnails are asked for, yet the .X output logs no "Warning: Unable" line.
    settings.Options.Option[IWFOPT_THUMBNAIL] = 1;
    CZNBatchJob job(settings, &host);
    job.Run();
    EXPECT_EQ(host.log.find("Warning: Unable"), std::string::npos);
    // a.3ds gives a.x: the output name uses the base name with the type's extension.
    for (const char *name : {"c.x", "a.x"}) {
        CZNXScene scene(Context());
        CZNFileStreamIO stream((out / name).c_str(), ZNSTREAM_READ);
        ASSERT_TRUE(scene.IsValidFile(stream)) << name;
        scene.Load(stream, true);
        ASSERT_EQ(scene.m_Brushes.size(), 1u) << name;
        scene.Clear(XSCENE_CLEAR_BRUSHES | XSCENE_CLEAR_TEXTURES);
    }
    // The check treats a name starting with '.' as a leftover temporary file.
    for (const auto &entry : fs::directory_iterator(out))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file was left";
}

// Names in the output folder other than the expected outputs (temporary files).
std::vector<std::string> Leftovers(const fs::path &folder, const std::vector<std::string> &expected)
{
    // Every name in the folder not among expected; the directory_iterator order is unspecified,
    // and the tests only check whether the result is empty.
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // A linear search suffices for the handful of names the tests pass.
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            names.push_back(name);
    }
    return names;
}

// levels/ (room.x, hall.x) converted into levels/converted/ (which holds keep.x), room.x edited,
// the same batch again: the walk leaves the output folder out and says so before the first file,
// so the second run converts the two sources again, asks before it replaces the earlier outputs,
// and room.iwf holds the edited level.
TEST_F(BatchJobTest, ARunAgainIntoAnOutputFolderInsideTheInputFolderConvertsTheSourcesAgain)
{
    // Both levels start as one box, so each output reaches 16.
    WriteBoxesX(in / "room.x", 1);
    WriteBoxesX(in / "hall.x", 1);
    const fs::path converted = in / "converted";
    fs::create_directories(converted);
    // keep.x is a source file placed in the output folder; because the walk skips that folder, it
    // is never converted.
    WriteBoxesX(converted / "keep.x", 1);
    settings.OutputFolder = converted.string() + "/";
    settings.Selection = {in.string()};
    settings.SelectFolders = 1;
    // Only the folder question is asked: no output existed before the first run.
    reporter.QueueAnswer(IDYES);
    CZNBatchJob first(settings, &host);
    first.Run();
    // The skip line stands between the header and the first file block, before any import.
    EXPECT_NE(host.log.find("Beginning batch conversion process....\r\n\r\nSkipping folder '" + converted.string() +
                            "/'....  It is the output folder of this batch; the files in it are not "
                            "converted.\r\n\r\nImporting from file 'hall.x'"),
              std::string::npos)
        << host.log;
    ASSERT_EQ(EndLine(), "Conversion process completed.\r\nConverted 2 of 2 file(s) successfully.");
    // One box: the output of the unedited room.x.
    EXPECT_FLOAT_EQ(ReachOf(converted / "room.iwf"), 16);

    // Two boxes, so the next output reaches 36.
    WriteBoxesX(in / "room.x", 2);
    // Answers for the folder question and then the overwrite question.
    RunJob({IDYES, IDYES});
    EXPECT_EQ(host.log.find("FAILURE"), std::string::npos) << host.log;
    ExpectTheLevelsConvertedAgain(converted, 2);
    // Only the two outputs and keep.x remain: no temporary file.
    EXPECT_TRUE(Leftovers(converted, {"room.iwf", "hall.iwf", "keep.x"}).empty());
    ExpectAnsweringNoKeepsTheEarlierOutputs(converted, 2);
}

// levels/ (room.x, hall.x and castle.iwf) converted into levels/ itself, room.x edited, the same
// batch again. The second run takes room.iwf and hall.iwf for the outputs of room.x and hall.x,
// not for sources: it asks before it replaces them and converts both levels again. castle.iwf is
// named as no other file's output, so it stays a source of each run, and its output would be
// itself: it is reported and keeps its bytes.
TEST_F(BatchJobTest, ARunAgainIntoTheSelectedFolderItselfConvertsTheSourcesAgain)
{
    WriteBoxesX(in / "room.x", 1);
    WriteBoxesX(in / "hall.x", 1);
    // castle.iwf holds 3DS bytes under an .iwf name; its output path is itself, which the job
    // reports and refuses.
    const std::string castle = ZnReadFile((fs::path(ZN_TEST_DATA_DIR) / "3ds/test1.3ds").string());
    ZnWriteFile((in / "castle.iwf").string(), castle);
    // Input and output folder are the same folder.
    settings.OutputFolder = settings.InputFolder;
    settings.Selection = {in.string()};
    settings.SelectFolders = 1;
    // The log names castle.iwf's import as failing with a message that the output would overwrite
    // the input.
    const std::string castleFails = "Importing from file 'castle.iwf'....  FAILURE\r\nThe export file would "
                                    "overwrite the input file 'castle.iwf'. File was not converted.\r\n\r\n";
    // One answer, for the folder question; no output existed yet.
    RunJob({IDYES});
    EXPECT_NE(host.log.find(castleFails), std::string::npos) << host.log;
    ASSERT_EQ(EndLine(), "Conversion process completed.\r\nConverted 2 of 3 file(s) successfully.");
    // room.iwf now exists beside room.x in the same folder.
    EXPECT_FLOAT_EQ(ReachOf(in / "room.iwf"), 16);

    WriteBoxesX(in / "room.x", 2);
    // A second job only to list: room.iwf and hall.iwf are left out as outputs of room.x and
    // hall.x, while castle.iwf, the output of no other file, stays listed.
    CZNBatchJob lister(settings, &host);
    EXPECT_EQ(lister.ListFiles(), (std::vector<std::string>{(in / "castle.iwf").string(), (in / "hall.x").string(),
                                                            (in / "room.x").string()}));
    // The folder question, then the overwrite question for room.iwf and hall.iwf.
    RunJob({IDYES, IDYES});
    EXPECT_NE(host.log.find(castleFails), std::string::npos) << host.log;
    ExpectTheLevelsConvertedAgain(in, 3);
    // castle.iwf still holds the 3DS bytes it started with.
    EXPECT_EQ(ZnReadFile((in / "castle.iwf").string()), castle);
    EXPECT_TRUE(Leftovers(in, {"room.x", "hall.x", "room.iwf", "hall.iwf", "castle.iwf"}).empty());
    ExpectAnsweringNoKeepsTheEarlierOutputs(in, 3);
}

// The output folder is known however the run reaches it: its path with repeated slashes, "." or
// "..", through a link, with the selected folder given through a link, and through a link inside
// the input folder (levels/latest). Each run converts both sources, asking before it replaces
// the earlier outputs, and finds nothing in the output folder.
TEST_F(BatchJobTest, TheOutputFolderIsLeftOutHoweverItsPathIsSpelled)
{
    // Each spelling of the paths below must reach the same two sources and the same output folder.
    WriteBoxesX(in / "room.x", 1);
    WriteBoxesX(in / "hall.x", 1);
    const fs::path converted = in / "converted";
    fs::create_directories(converted);
    fs::create_directories(in / "sub");
    // Links outside in, one to the output folder and one to the input folder.
    fs::create_directory_symlink(converted, dir.Path() / "output-link");
    fs::create_directory_symlink(in, dir.Path() / "levels-link");
    // A link inside in that points at the output folder, so the walk meets that folder a second
    // time under another name.
    fs::create_directory_symlink(converted, in / "latest");
    const std::string convertedText = converted.string();
    // Each row pairs an output folder spelling with a selected folder spelling; name labels the
    // row in failure messages.
    const struct {
        const char *name;
        std::string output;
        std::string selected;
    } rows[] = {
        {"plain", convertedText + "/", in.string()},
        {"repeated slashes", in.string() + "//converted//", in.string() + "/"},
        {"dot and dot-dot", (in / "sub" / ".." / "." / "converted").string() + "/", in.string()},
        {"output through a link", (dir.Path() / "output-link").string() + "/", in.string()},
        {"input through a link", convertedText + "/", (dir.Path() / "levels-link").string()},
        {"both through links", (dir.Path() / "levels-link" / "latest").string() + "/./",
         (dir.Path() / "levels-link").string() + "/"},
    };
    // Every row walks the selected folder.
    settings.SelectFolders = 1;
    for (const auto &row : rows) {
        // Earlier outputs are written before each row so that every row faces the overwrite
        // question, whatever the row before it left.
        ZnWriteFile((converted / "room.iwf").string(), "earlier output");
        ZnWriteFile((converted / "hall.iwf").string(), "earlier output");
        settings.OutputFolder = row.output;
        settings.Selection = {row.selected};
        reporter.Clear();
        // Two Yes answers: the folder question and the overwrite question.
        reporter.QueueAnswer(IDYES);
        reporter.QueueAnswer(IDYES);
        // A fresh host per row keeps each row's log apart.
        RecordingHost run;
        CZNBatchJob job(settings, &run);
        // Two files only: room.x and hall.x; the empty sub folder adds nothing, and both the
        // output folder and the latest link are left out.
        EXPECT_EQ(job.ListFiles().size(), 2u) << row.name;
        job.Run();
        EXPECT_EQ(run.log.find("FAILURE"), std::string::npos) << row.name << "\n" << run.log;
        EXPECT_NE(run.log.find("Conversion process completed.\r\nConverted 2 of 2 file(s) successfully."),
                  std::string::npos)
            << row.name << "\n"
            << run.log;
        // Exactly the two questions, so neither was asked twice nor skipped.
        EXPECT_EQ(reporter.Entries().size(), 2u) << row.name;
        // 16 shows a one-box level replaced "earlier output".
        EXPECT_FLOAT_EQ(ReachOf(converted / "room.iwf"), 16) << row.name;
        EXPECT_FLOAT_EQ(ReachOf(converted / "hall.iwf"), 16) << row.name;
    }
}

TEST_F(BatchJobTest, AWriteFailingPartWayKeepsTheEarlierOutputAndStopOnErrorsEndsTheRun)
{
    settings.Selection = {Copy("3ds/test1.3ds", "a.3ds"), Copy("3ds/cube_with_diffuse_texture.3DS", "b.3ds")};
    settings.StopOnErrors = 1;
    // The existing output makes the job ask and then replace it.
    ZnWriteFile((out / "a.iwf").string(), "earlier output");
    reporter.QueueAnswer(IDYES);
    CZNBatchJob job(settings, &host);
    // ZnWithFileSizeLimit(64) runs the job under a limit on file size, so the export of a.3ds
    // fails part-way through writing.
    ZnWithFileSizeLimit(64, [&] { job.Run(); });
    // The line reads "Overwriting" because a.iwf existed; "occured" is matched as the job writes
    // it.
    EXPECT_NE(host.log.find("Overwriting export file 'a.iwf'....  FAILURE\r\nAn error occured whilst exporting the "
                            "specified file. File was not converted.\r\n"),
              std::string::npos);
    EXPECT_EQ(EndLine(), "Conversion process aborted due to fatal error, or 'Stop on Error' request.\r\nConverted 0 "
                         "of 2 file(s) successfully.");
    // StopOnErrors ended the run before b.3ds was even imported.
    EXPECT_EQ(host.log.find("'b.3ds'"), std::string::npos);
    // The earlier output keeps its bytes, and the check below finds no other file, so a failed
    // write neither truncated it nor left a partial file.
    EXPECT_EQ(ZnReadFile((out / "a.iwf").string()), "earlier output");
    EXPECT_TRUE(Leftovers(out, {"a.iwf"}).empty());
}

TEST_F(BatchJobTest, AnUnreadableFileIsReportedAndTheRunGoesOn)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads whatever the permissions say";
    settings.Selection = {Copy("3ds/test1.3ds", "locked.3ds"), Copy("3ds/test1.3ds", "a.3ds")};
    // Removing every permission bit makes the open fail for a user other than root.
    fs::permissions(in / "locked.3ds", fs::perms::all, fs::perm_options::remove);
    CZNBatchJob job(settings, &host);
    job.Run();
    // The failed open is reported as the import's failure, with the block closed by an empty line.
    EXPECT_NE(host.log.find("Importing from file 'locked.3ds'....  FAILURE\r\nUnable to open the specified file. "
                            "File was not converted.\r\n\r\n"),
              std::string::npos);
    // The next file, a.3ds, still converts.
    EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 1 of 2 file(s) successfully.");
}

// A named pipe in a walked folder is a file that cannot be opened: the run neither waits on it
// nor stops.
TEST_F(BatchJobTest, APipeInAFolderIsNotOpenedAndTheRunGoesOn)
{
    ZnNamedPipe pipe((in / "pipe.3ds").string());
    // Nothing else can be tested if the pipe could not be created.
    ASSERT_TRUE(pipe.IsMade());
    Copy("3ds/test1.3ds", "z.3ds");
    settings.Selection = {in.string()};
    settings.SelectFolders = 1;
    // Answer to the folder question.
    reporter.QueueAnswer(IDYES);
    CZNBatchJob job(settings, &host);
    job.Run();
    EXPECT_NE(host.log.find("Importing from file 'pipe.3ds'....  FAILURE\r\nUnable to open the specified file. "
                            "File was not converted.\r\n\r\n"),
              std::string::npos)
        << host.log;
    EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 1 of 2 file(s) successfully.");
    // Waited stays false, so opening the pipe did not block the run.
    EXPECT_FALSE(pipe.Waited());
}

// Converting a folder into itself: room.iwf (five cubes), room.x, castle.v1.3ds and castle.v2.3ds
// to IWF. room.iwf would be written over by its own output and by room.x's: neither is converted,
// each FAILURE line names room.iwf, and room.iwf keeps its bytes. castle.v2's output replaces
// castle.v1's and its line says so; the end line counts only the output that remains. No file
// the run would replace existed before it, so nothing is asked.
TEST_F(BatchJobTest, TheRunNeverWritesOverItsOwnFilesAndCountsTheOutputsThatRemain)
{
    // Sized up front so the addresses stored in entries stay valid; the boxes are 20 units apart,
    // as in WriteBoxesX.
    std::vector<ZNBRUSH> cubes(5);
    std::vector<ZNSELECTIONENTRY> entries;
    for (int i = 0; i < 5; ++i) {
        ZnBuildBox(cubes[i], {i * 20.0f, 0, 0}, {i * 20.0f + 16, 16, 16});
        entries.push_back({ZNSELECT_BRUSH, reinterpret_cast<uintptr_t>(&cubes[i]), 0, 0});
    }
    // room.iwf is written directly as IWF, five cubes, without the .X step.
    const std::string room = (in / "room.iwf").string();
    {
        // The stream and writer live in this inner block, which ends before the file is read back.
        CZNFileStreamIO stream(room.c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE);
        CZNIWFScene writer(Context());
        writer.SaveObjects(stream, entries, IWFSAVE_ALL, nullptr);
        writer.FreeLists();
    }
    const std::string roomBytes = ZnReadFile(room);
    // Converting into the folder that holds the inputs.
    settings.OutputFolder = settings.InputFolder;
    // Explicit files, not a folder walk, so no folder question is asked.
    settings.Selection = {room, Copy("models/x/test_cube_text.x", "room.x"), Copy("3ds/test1.3ds", "castle.v1.3ds"),
                          Copy("3ds/cube_with_diffuse_texture.3DS", "castle.v2.3ds")};
    CZNBatchJob job(settings, &host);
    job.Run();

    // Both room.iwf and room.x would write room.iwf, an input of this run, so each fails with this
    // text.
    const std::string replacesRoom =
        "....  FAILURE\r\nThe export file would overwrite the input file 'room.iwf'. File was not converted.\r\n\r\n";
    for (const std::string &line :
         {"Importing from file 'room.iwf'" + replacesRoom + "Importing from file 'room.x'" + replacesRoom +
              "Importing from file 'castle.v1.3ds'....  Success\r\nExporting to file 'castle.iwf'....  Success\r\n",
          std::string("Importing from file 'castle.v2.3ds'....  Success\r\nOverwriting export file 'castle.iwf', "
                      "exported earlier in this run from 'castle.v1.3ds'....  Success\r\n")})
        EXPECT_NE(host.log.find(line), std::string::npos) << line << "\n---\n" << host.log;
    // castle.v1.3ds and castle.v2.3ds both cut at the first dot to castle.iwf; v2's output
    // replaced v1's, so only one output remains and the count is 1 of 4.
    EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 1 of 4 file(s) successfully.");
    EXPECT_EQ(host.caption, "1 of 4 File(s) successfully converted.");
    // castle.iwf did not exist before the run, so replacing it within the run asks nothing.
    EXPECT_TRUE(reporter.Entries().empty());
    // The refused input keeps its bytes.
    EXPECT_EQ(ZnReadFile(room), roomBytes);
    // No temporary file is left in the folder.
    EXPECT_TRUE(Leftovers(in, {"room.iwf", "room.x", "castle.v1.3ds", "castle.v2.3ds", "castle.iwf"}).empty());

    // castle.iwf is castle.v2's single cube.
    CZNIWFScene scene(Context());
    // The output read back must be the last one written, from castle.v2.
    CZNFileStreamIO stream((in / "castle.iwf").c_str(), ZNSTREAM_READ);
    scene.Load(stream, true);
    // One brush: the cube of castle.v2, not the content of castle.v1.
    EXPECT_EQ(scene.m_Brushes.size(), 1u);
    scene.Clear(IWFSAVE_ALL);
}

// "レ" is three bytes: an input named with 83 of them gives outputs of 253 and 251 bytes, names
// the file system takes.
TEST_F(BatchJobTest, OutputsWithLongJapaneseNamesAreWritten)
{
    std::string base;
    // 83 copies of a three-byte character make a 249-byte base name; the extensions add 4 or 2
    // bytes.
    for (int i = 0; i < 83; ++i)
        base += "レ";
    // The input ends in .3ds; each output replaces it with .iwf or .x.
    settings.Selection = {Copy("3ds/test1.3ds", base + ".3ds")};
    // Both output types are written from the same input, into the same folder.
    for (DWORD type : {ZNBATCH_IWF, ZNBATCH_X}) {
        host.log.clear();
        settings.OutputType = type;
        CZNBatchJob job(settings, &host);
        job.Run();
        EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 1 of 1 file(s) successfully.") << type;
    }
    // No temporary file remains beside the two outputs.
    EXPECT_TRUE(Leftovers(out, {base + ".iwf", base + ".x"}).empty());
    EXPECT_TRUE(fs::exists(out / (base + ".iwf")));
    EXPECT_TRUE(fs::exists(out / (base + ".x")));
}

// Sets the host's abort flag when the worker's first call to the UI thread (the first thumbnail)
// arrives, so the moment is exact: the worker waits for that call.
class AbortOnFirstCall : public QObject
{
public:
    // Holds a reference to the host, so the host must outlive the filter.
    explicit AbortOnFirstCall(RecordingHost &host) : m_Host(host) {}
    // Runs on the test's thread for every event the application delivers, before the receiver sees
    // it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // MetaCall is the event type Qt uses to deliver a call queued from another thread; testing
        // the flag first means only the first such call sets it and is counted.
        if (event->type() == QEvent::MetaCall && !m_Host.abort.load()) {
            m_Host.abort.store(1);
            ++calls;
        }
        // Returns the base result, so the call is still delivered and the worker's wait ends.
        return QObject::eventFilter(watched, event);
    }
    // Counts how many times the filter set the abort flag.
    int calls = 0;

private:
    RecordingHost &m_Host;
};

// The abort arrives while a.3ds is being converted; the job finishes a.3ds and then stops.
TEST_F(BatchJobTest, AbortDuringTheFirstThumbnailFinishesThatFileOnly)
{
    // Static because QCoreApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "batch";
    static char *argv[] = {name, nullptr};
    // Created in the test's thread, which makes it the UI thread that serves the worker's calls.
    QCoreApplication app(argc, argv);
    AbortOnFirstCall filter(host);
    // Installed on the application, so it sees events for every object.
    app.installEventFilter(&filter);
    settings.Selection = {Copy("3ds/test1.3ds", "a.3ds"), Copy("3ds/test1.3ds", "b.3ds"),
                          Copy("models/x/test_cube_text.x", "c.x")};
    // Turns thumbnails on so that the worker has a call to make on the UI thread.
    settings.Options.Option[IWFOPT_THUMBNAIL] = 1;
    CZNBatchJob job(settings, &host);
    // Start runs the job on a worker thread and returns at once; Run in the other tests runs it on
    // the calling thread.
    job.Start();
    // The test's thread is the UI thread: it serves the worker's calls until the run has ended.
    while (host.closeCalls.load() < 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The second close call marks the end of the run; Join then waits for the worker thread to
    // end.
    job.Join();
    app.removeEventFilter(&filter);
    // Exactly one call was seen while the flag was not yet set.
    EXPECT_EQ(filter.calls, 1);
    // a.3ds counts as converted; b.3ds and c.x were never started.
    EXPECT_EQ(EndLine(), "Conversion process aborted by user.\r\nConverted 1 of 3 file(s) successfully.");
    // b.3ds was never even imported.
    EXPECT_EQ(host.log.find("'b.3ds'"), std::string::npos);
    // Only a.iwf was written, and no temporary file was left.
    EXPECT_TRUE(Leftovers(out, {"a.iwf"}).empty());
    CZNIWFScene scene(Context());
    CZNFileStreamIO stream((out / "a.iwf").c_str(), ZNSTREAM_READ);
    // The finished file is a valid IWF with brushes, not a partial write.
    ASSERT_TRUE(scene.IsValidFile(stream));
    stream.SeekTo(0);
    scene.Load(stream, true);
    EXPECT_FALSE(scene.m_Brushes.empty());
    scene.Clear(IWFSAVE_ALL);
}

// The worker converts .X and 3DS files while this thread, the UI thread, keeps reading the shared
// material list, the materials' and textures' reference counts, and serves the worker's calls.
TEST_F(BatchJobTest, TheJobRunsBesideAUIThreadReadingTheSharedLists)
{
    // Static for the same reason as in the test above: QCoreApplication keeps references to argc
    // and argv.
    static int argc = 1;
    static char name[] = "batch";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Four rounds of four files each, text .X, binary .X and two 3DS files, sixteen in all.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        settings.Selection.push_back(Copy("models/x/test_cube_text.x", "t" + n + ".x"));
        settings.Selection.push_back(Copy("models/x/test_cube_binary.x", "b" + n + ".x"));
        settings.Selection.push_back(Copy("3ds/test1.3ds", "s" + n + ".3ds"));
        settings.Selection.push_back(Copy("3ds/cube_with_diffuse_texture.3DS", "c" + n + ".3ds"));
    }
    // Thumbnails stay off from SetUp; the worker's calls to the UI thread here come from the .X
    // loads.
    CZNBatchJob job(settings, &host);
    job.Start();
    // Counts each material and texture read; it only shows that the lists were read while the job
    // ran, and the values themselves are not checked.
    long seen = 0;
    // Each pass serves the worker's pending calls, then walks the shared lists.
    while (host.closeCalls.load() < 2) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // The editor's material list, shared with the job through the context.
        CZNCONTAINER *list = editor.Materials();
        for (DWORD k = 0; k < list->GetElementCount(); ++k)
            if (auto *m = static_cast<CZNMATERIAL *>(list->GetElement(k)))
                seen += m->GetD3DMaterial().Power >= 0.0f ? m->GetReferenceCount() >= 0 : 0;
        // The context's texture list, walked by following next pointers from the first texture.
        for (CZNTexture *t = Context().Textures->GetFirstTexture(); t; t = t->GetNext())
            seen += t->GetRefCount() >= 0;
    }
    // The second close call ended the loop; Join waits for the worker.
    job.Join();
    EXPECT_GT(seen, 0);
    // All sixteen files convert while the lists are read alongside.
    EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 16 of 16 file(s) successfully.");
}

TEST_F(BatchJobTest, LargeScenesBetweenDirectXFilesConvertOnTheTaskPool)
{
    // Large scenes have their brushes finished on the application's task pool; the .X files
    // between them add materials on the UI thread.
    static int argc = 1;
    // Static for the same reason as in the tests above.
    static char name[] = "batch";
    static char *argv[] = {name, nullptr};
    // Serves the calls the .X loads make on the UI thread.
    QCoreApplication app(argc, argv);
    // More faces than a load finishes without its pool.
    std::vector<ZNBRUSH *> brushes;
    // Entries hold raw addresses of the heap brushes, which are freed only after every scene has
    // been saved.
    std::vector<ZNSELECTIONENTRY> entries;
    size_t faces = 0;
    // Adds shapes until the faces reach kPoolFaces plus a quarter of it, so each scene is over the
    // pool threshold by a margin.
    for (int i = 0; faces < CZNMeshFinisher::kPoolFaces + CZNMeshFinisher::kPoolFaces / 4; ++i) {
        auto *b = new ZNBRUSH;
        // Shape i is placed on a grid 20 wide with spacing 3: i = 45 lands at x = 15 * 3 = 45, z =
        // 2 * 3 = 6.
        ZnBuildMixedShape(*b, i, D3DXVECTOR3(static_cast<float>(i % 20) * 3, 0, static_cast<float>(i / 20) * 3));
        faces += b->GetFaceCount();
        brushes.push_back(b);
        ZNSELECTIONENTRY e{};
        e.Type = ZNSELECT_BRUSH;
        e.Object = reinterpret_cast<uintptr_t>(b);
        entries.push_back(e);
    }
    for (int k = 0; k < 3; ++k) {
        const std::string path = (in / ("scene" + std::to_string(k) + ".iwf")).string();
        CZNFileStreamIO file(path.c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE);
        CZNIWFScene writer(Context());
        // Saved without a thumbnail, so saving needs no UI thread.
        writer.SaveObjects(file, entries, IWFSAVE_ALL & ~IWFSAVE_THUMBNAIL, nullptr);
        writer.FreeLists();
        file.Close();
        // Checks that the scene file is large, over 64 KiB.
        ASSERT_GT(fs::file_size(path), 64u * 1024u);
        settings.Selection.push_back(path);
        // Each large scene is followed by an .X file, so the inputs alternate between the two
        // kinds.
        settings.Selection.push_back(Copy("models/x/test_cube_text.x", "x" + std::to_string(k) + ".x"));
    }
    // The number of brushes is kept for the check below, as the brushes themselves are freed next.
    const size_t count = brushes.size();
    // The saved files hold the geometry, so the heap brushes are no longer needed.
    for (ZNBRUSH *b : brushes)
        delete b;
    CZNBatchJob job(settings, &host);
    // Runs on a worker while this thread serves the UI calls.
    job.Start();
    while (host.closeCalls.load() < 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    job.Join();
    // Six files: three large scenes and three .X files.
    EXPECT_EQ(EndLine(), "Conversion process completed.\r\nConverted 6 of 6 file(s) successfully.");
    for (int k = 0; k < 3; ++k) {
        CZNFileStreamIO file((out / ("scene" + std::to_string(k) + ".iwf")).string().c_str(), ZNSTREAM_READ);
        CZNIWFScene scene(Context());
        scene.Load(file, true);
        // The output keeps every brush, in the order they were saved.
        ASSERT_EQ(scene.m_Brushes.size(), count);
        for (size_t i = 0; i < count; ++i) {
            // Rebuilds shape i with the same index and position to compare against the output.
            ZNBRUSH shape;
            ZnBuildMixedShape(shape, static_cast<int>(i),
                              D3DXVECTOR3(static_cast<float>(i % 20) * 3, 0, static_cast<float>(i / 20) * 3));
            // The face count and each face's vertex count must match the shape that was saved.
            ASSERT_EQ(scene.m_Brushes[i]->GetFaceCount(), shape.GetFaceCount()) << i;
            for (DWORD f = 0; f < shape.GetFaceCount(); ++f)
                ASSERT_EQ(scene.m_Brushes[i]->GetFace(f)->GetVertexCount(), shape.GetFace(f)->GetVertexCount());
        }
        scene.Clear(IWFSAVE_ALL);
    }
    // Every reference the loads took was given back.
    EXPECT_EQ(editor.Material(0)->GetReferenceCount(), 0);
}

// A level whose faces use a texture the converting editor has not loaded: the output cannot name
// it, and the log says so in the file's block and counts the file before the end line. A level
// without textures converts without a warning.
TEST_F(BatchJobTest, TexturesTheEditorHasNotLoadedAreNamedAsLostAndCounted)
{
    CZNImage picture;
    picture.AllocImageMem(4, 4, 24, false);
    const std::string picturePath = (dir.Path() / "brick.bmp").string();
    ASSERT_TRUE(picture.SaveBMP(picturePath.c_str()));
    // Writes one 16-unit box, textured when a texture is given, as an IWF file in in, and returns
    // its path.
    auto write = [&](const std::string &name, CZNTexture *texture) {
        ZNBRUSH box;
        ZnBuildBox(box, {0, 0, 0}, {16, 16, 16});
        // Only face 0's texture is set; the check below reads that face.
        if (texture)
            box.SetTexture(texture, 0);
        CZNFileStreamIO stream((in / name).c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE);
        CZNIWFScene writer(Context());
        writer.SaveObjects(stream, {{ZNSELECT_BRUSH, reinterpret_cast<uintptr_t>(&box), 0, 0}}, IWFSAVE_ALL, nullptr);
        writer.FreeLists();
        return (in / name).string();
    };
    {
        // The texture is loaded while the level is written, and gone when it is converted.
        CZNTexture brick(picturePath.c_str(), nullptr);
        // The texture is live while textured.iwf is written and is destroyed at the end of this
        // block, before the job runs.
        ASSERT_TRUE(brick.IsLoaded());
        // textured.iwf is listed first, so its block comes before plain.iwf's in the log.
        settings.Selection = {write("textured.iwf", &brick), write("plain.iwf", nullptr)};
    }
    // Textures are exported, so the job looks for the one textured.iwf names.
    settings.Options.Option[IWFOPT_TEXTURES] = 1;
    CZNBatchJob job(settings, &host);
    job.Run();

    const std::string lost =
        "Warning: Texture 'brick.bmp' could not be found; the exported file does not reference it.\r\n";
    // The two import lines bound textured.iwf's block in the log.
    const size_t block = host.log.find("Importing from file 'textured.iwf'");
    const size_t next = host.log.find("Importing from file 'plain.iwf'");
    ASSERT_NE(block, std::string::npos);
    ASSERT_NE(next, std::string::npos);
    // The warning sits between the import's Success and the cleanup line inside that block.
    EXPECT_NE(host.log.substr(block, next - block).find("Success\r\n" + lost + "Cleaning up"), std::string::npos)
        << host.log;
    // No texture warning follows plain.iwf's import line.
    EXPECT_EQ(host.log.find("Warning: Texture", next), std::string::npos) << "the plain level lost nothing";
    // One file is counted as having lost textures, and both files still count as converted.
    EXPECT_NE(host.log.find("Warning: 1 file(s) were exported without some of their textures.\r\n"
                            "Conversion process completed.\r\nConverted 2 of 2 file(s) successfully."),
              std::string::npos)
        << host.log;

    // The output holds the box, untextured, and no texture record.
    CZNIWFScene scene(Context());
    CZNFileStreamIO stream((out / "textured.iwf").c_str(), ZNSTREAM_READ);
    ASSERT_TRUE(scene.IsValidFile(stream));
    stream.SeekTo(0);
    scene.Load(stream, true);
    ASSERT_EQ(scene.m_Brushes.size(), 1u);
    // The output holds no texture record.
    EXPECT_TRUE(scene.m_TextureRefs.empty());
    // Face 0 of the box has no texture.
    EXPECT_EQ(scene.m_Brushes[0]->GetFace(0)->GetTexture(), nullptr);
    scene.Clear(IWFSAVE_ALL);
}

// One output path case: name is the test's suffix, input the source path, type the output type,
// output the expected path.
struct ZNOUTPUTCASE {
    const char *name;
    const char *input;
    DWORD type;
    const char *output;
};
class MakeOutputPathTest : public ::testing::TestWithParam<ZNOUTPUTCASE>
{
};
// Each case runs on a fresh job with the output folder "/out/" and no host.
TEST_P(MakeOutputPathTest, CutsAtTheFirstDotAfterTheFirstCharacter)
{
    ZNBATCHSETTINGS settings;
    settings.OutputFolder = "/out/";
    settings.OutputType = GetParam().type;
    // No host is given; MakeOutputPath is only called here, and Run is never called.
    CZNBatchJob job(settings, nullptr);
    // castle.old.3ds cuts at the first dot to castle.iwf; .hidden has no dot after its first
    // character and keeps its whole name; .a.x cuts after .a and gets .x again.
    EXPECT_EQ(job.MakeOutputPath(GetParam().input), GetParam().output);
}
// The case's name becomes the name of its test.
INSTANTIATE_TEST_SUITE_P(Names, MakeOutputPathTest,
                         ::testing::Values(ZNOUTPUTCASE{"TwoDots", "/in/castle.old.3ds", ZNBATCH_IWF,
                                                        "/out/castle.iwf"},
                                           ZNOUTPUTCASE{"DirectX", "/in/a/b.iwf", ZNBATCH_X, "/out/b.x"},
                                           ZNOUTPUTCASE{"NoDot", "/in/scene", ZNBATCH_IWF, "/out/scene.iwf"},
                                           ZNOUTPUTCASE{"LeadingDot", "/in/.hidden", ZNBATCH_IWF, "/out/.hidden.iwf"},
                                           ZNOUTPUTCASE{"LeadingDotThenExtension", "/in/.a.x", ZNBATCH_X, "/out/.a.x"}),
                         [](const auto &info) { return std::string(info.param.name); });

// One option line case: expected holds IWFOPT_COUNT values, and values the row leaves out are 0.
struct ZNOPTIONSCASE {
    const char *name;
    const char *text;
    DWORD expected[IWFOPT_COUNT];
};
class ParseOptionsTest : public ::testing::TestWithParam<ZNOPTIONSCASE>
{
};
// The sixth to eighth numbers of the line are spares: the 7 7 7 in SparesIgnored never reach an
// option.
TEST_P(ParseOptionsTest, ReadsSeventeenNumbersSkippingTheSpares)
{
    IWFEXPORTOPTIONS options;
    // Every option starts at 9, so a value the parse did not write would show.
    for (DWORD &o : options.Option)
        o = 9;
    // FiveNumbers shows options past the end of the line set to 0; NotANumber shows that, once a
    // token is not a number, every option is 0, even the 1 1 that follows it.
    ParseIWFExportOptions(GetParam().text, &options);
    for (int i = 0; i < IWFOPT_COUNT; ++i)
        EXPECT_EQ(options.Option[i], GetParam().expected[i]) << "option " << i;
}
// Four rows: the default line, spares set, a short line, and a line that starts with a token that
// is not a number.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseOptionsTest,
    ::testing::Values(
        ZNOPTIONSCASE{"Default", IWF_EXPORT_OPTIONS_DEFAULT, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1}},
        ZNOPTIONSCASE{"SparesIgnored", "0 0 0 0 0 7 7 7 1 1 1 1 1 1 1 1 1", {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        ZNOPTIONSCASE{"FiveNumbers", "1 0 1 0 1", {1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        ZNOPTIONSCASE{"NotANumber", "x 1 1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IwfExportOptionsTest, AMissingLineStoresTheDefaultAndSparesAreWrittenAsZero)
{
    ZnTempDir dir;
    // Points settings at the test's temporary folder so the real user profile is not touched.
    CZNSettings::SetUserFolder(dir.Path().c_str());
    // Removes the line so the load below finds none.
    CZNSettings().RemoveProfileEntry("IWF Export Config", "Main");
    IWFEXPORTOPTIONS options;
    // With no stored line, the load stores the default line and parses it.
    LoadIWFExportOptions(&options);
    EXPECT_EQ(CZNSettings().GetProfileString("IWF Export Config", "Main"), IWF_EXPORT_OPTIONS_DEFAULT);
    // Values of the default line: the editor options are 0, the decal mesh option 1.
    EXPECT_EQ(options.Option[IWFOPT_EDITOR_OPTIONS], 0u);
    EXPECT_EQ(options.Option[IWFOPT_DECALMESH], 1u);

    // Every option set to 1, so any 0 in the saved line comes from a spare.
    for (DWORD &o : options.Option)
        o = 1;
    SaveIWFExportOptions(options);
    // Seventeen numbers: the three spares in the sixth to eighth places are written as 0, and the
    // options as 1.
    EXPECT_EQ(CZNSettings().GetProfileString("IWF Export Config", "Main"), "1 1 1 1 1 0 0 0 1 1 1 1 1 1 1 1 1");
}
} // namespace
