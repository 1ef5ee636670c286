// The document's file commands on real scenes and real files: New, Save As, Open, the failure
// texts, atomic saves and the editor options a scene carries.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/editor_app.h"
#include "editor/doc_shell.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "fileio/file_stream_io.h"
#include "fileio/iwf_image.h"
#include "fileio/iwf_scene.h"
#include "fileio/x_scene.h"
#include "platform/os/atomic_save.h"
#include "platform/os/recording_reporter.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/image/image.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "render/thumbnail_renderer.h"
#include "scene/brush.h"
#include "scene/face.h"
#include "scene/material.h"
#include "scene/selection_entry.h"
#include "support/file_size_limit.h"
#include "support/forked_child.h"
#include "support/loop_disk.h"
#include "support/named_pipe.h"
#include "support/other_user.h"
#include "support/shapes.h"
#include "support/temp_dir.h"

namespace
{

// The window around the document: dialogs answered from a queue of paths ("" cancels).
class FakeShell : public IZNDocShell
{
public:
    bool AskFilePath(ZNFILEDIALOG kind, std::string *path) override
    {
        asked.push_back(kind);
        if (answers.empty() || answers.front().empty()) {
            if (!answers.empty())
                answers.erase(answers.begin());
            return false;
        }
        *path = answers.front();
        answers.erase(answers.begin());
        return true;
    }
    void BeginWaitCursor() override { ++waitDepth; }
    void EndWaitCursor() override { --waitDepth; }
    void UpdateStatusBar() override {}
    void RebuildSceneTree() override {}
    void RefreshMaterialList() override {}
    void RefreshActivePage() override {}
    void RefreshPrefabs() override {}
    void CheckRenderModeButton(UINT id) override { checked.push_back(id); }
    void DocumentChanged() override {}
    void AddRecentFile(const std::string &path) override { recent.push_back(path); }

    // As File: the export dialog answers from exports (path, type; an empty path cancels) and
    // notes the type it preselected; the options dialog runs editOptions.
    bool AskExportPath(std::string *path, int *fileType) override
    {
        preselected.push_back(*fileType);
        if (exports.empty() || exports.front().first.empty())
            return false;
        *path = exports.front().first;
        *fileType = exports.front().second;
        exports.erase(exports.begin());
        return true;
    }
    bool EditExportOptions(IWFEXPORTOPTIONS *options) override
    {
        ++optionsShown;
        return editOptions ? editOptions(options) : true;
    }

    std::vector<std::pair<std::string, int>> exports;
    std::vector<int> preselected;
    std::function<bool(IWFEXPORTOPTIONS *)> editOptions;
    int optionsShown = 0;
    std::vector<std::string> answers;
    std::vector<ZNFILEDIALOG> asked;
    std::vector<UINT> checked;
    std::vector<std::string> recent;
    int waitDepth = 0;
};

// A 640 x 640 capture: a dark square on white, as the 3D view would give one cube.
class SquareRenderer : public IZNThumbnailRenderer
{
public:
    CZNImage *CaptureThumbnail(int) override
    {
        auto *image = new CZNImage;
        image->AllocImageMem(640, 640, 24, false);
        for (DWORD i = 0; i < 640 * 640; ++i) {
            const bool dark = (i % 640) < 320 && (i / 640) < 320;
            image->GetRedPlane()[i] = image->GetGreenPlane()[i] = image->GetBluePlane()[i] = dark ? 40 : 255;
        }
        return image;
    }
};

std::vector<ZNBBOX> Boxes(const CZNEDITORDoc &doc)
{
    std::vector<ZNBBOX> out;
    for (ZNBRUSH *b = doc.GetBrushList(); b; b = b->m_Next)
        out.push_back(b->GetBoundingBox(1));
    return out;
}

class DocFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetEditorApp()->SetReporter(&reporter);
        GetEditorApp()->SetDefaultOptions();
        doc.SetShell(&shell);
        doc.OnNewDocument();
        // A save that keeps a copy in the user's data folder keeps it in the test's own.
        if (const char *data = std::getenv("XDG_DATA_HOME"))
            savedDataHome = data;
        ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    }
    void TearDown() override
    {
        doc.DeleteContents();
        GetEditorApp()->SetThumbnailRenderer(nullptr);
        GetEditorApp()->SetReporter(nullptr);
        savedDataHome ? ::setenv("XDG_DATA_HOME", savedDataHome->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    }

    void AddCube(const D3DXVECTOR3 &lo, const D3DXVECTOR3 &hi)
    {
        ZNBRUSH *brush = doc.NewBrush();
        ZnBuildBox(*brush, lo, hi);
        doc.SetModifiedFlag(TRUE);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto &entry : reporter.Entries())
            out.push_back(entry.text);
        return out;
    }

    CZNRecordingReporter reporter;
    FakeShell shell;
    CZNEDITORDoc doc;
    ZnTempDir dir;
    std::optional<std::string> savedDataHome;
};

TEST_F(DocFilesTest, NewSaveAsNewOpenBringsTheSceneAndItsSettingsBack)
{
    SquareRenderer renderer;
    GetEditorApp()->SetThumbnailRenderer(&renderer);
    AddCube({0, 0, 0}, {64, 64, 64});
    AddCube({100, -32, 8}, {132, 0, 40});
    const std::vector<ZNBBOX> before = Boxes(doc);

    CZNEDITORApp *app = GetEditorApp();
    CZN3D *d3d = app->Get3D();
    d3d->SetRenderMode(2);
    d3d->SetDefaultLighting(0);
    app->Options().m_DrawCamera2D = 0;
    app->Options().m_SnapToGrid = 1;
    app->SetGridSize(16.0f);
    app->Options().m_CameraMode = 1;
    const D3DXVECTOR3 eye(10, 200, -300), target(10, 0, 0), up(0, 1, 0);
    d3d->GetCamera()->LookAt(&eye, &target, &up, 0);
    const D3DXVECTOR3 look = d3d->GetCamera()->GetLook();

    // The save dialog decides the final name; the document writes where it says.
    shell.answers = {dir.File("scene.iwf")};
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(doc.GetPathName(), dir.File("scene.iwf"));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetFrameTitle(), "scene.iwf - TOVRA v1.5");
    EXPECT_EQ(shell.waitDepth, 0);

    // New, with everything the file restores changed.
    ASSERT_TRUE(doc.DoFileNew());
    EXPECT_EQ(doc.GetBrushList(), nullptr);
    EXPECT_EQ(doc.GetFrameTitle(), "Untitled - TOVRA v1.5");
    d3d->SetRenderMode(4);
    app->SetDefaultOptions();
    d3d->GetCamera()->ResetOrientation();

    shell.answers = {dir.File("scene.iwf")};
    ASSERT_TRUE(doc.OnFileOpen());
    EXPECT_TRUE(reporter.Entries().empty()) << reporter.Entries()[0].text;
    const std::vector<ZNBBOX> after = Boxes(doc);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i].Min.x, before[i].Min.x, 1e-4);
        EXPECT_NEAR(after[i].Min.y, before[i].Min.y, 1e-4);
        EXPECT_NEAR(after[i].Max.z, before[i].Max.z, 1e-4);
    }
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetFrameTitle(), "scene.iwf - TOVRA v1.5");
    EXPECT_EQ(shell.recent, (std::vector<std::string>{dir.File("scene.iwf"), dir.File("scene.iwf")}));
    EXPECT_EQ(shell.asked, (std::vector<ZNFILEDIALOG>{ZNFILEDLG_SAVE_AS, ZNFILEDLG_OPEN}));

    EXPECT_EQ(d3d->GetRenderMode(), 2u);
    EXPECT_EQ(shell.checked, (std::vector<UINT>{32835}));
    EXPECT_EQ(d3d->IsDefaultLighting(), 0u);
    EXPECT_EQ(app->Options().m_DrawCamera2D, 0);
    EXPECT_EQ(app->Options().m_SnapToGrid, 1);
    EXPECT_FLOAT_EQ(app->GetGridSize(), 16.0f);
    EXPECT_EQ(app->Options().m_CameraMode, 1);
    const CZNCAMERA *camera = d3d->GetCamera();
    EXPECT_NEAR(camera->GetPosition().y, 200.0f, 1e-3);
    EXPECT_NEAR(camera->GetLook().y, look.y, 1e-5);
    // The look points down: a positive pitch, the angle below the horizon.
    EXPECT_NEAR(camera->GetPitchTotal(), std::asin(-look.y) * 180.0 / 3.14159265358979, 1e-3);
    EXPECT_GT(camera->GetPitchTotal(), 30.0f);

    CZNFileStreamIO stream(dir.File("scene.iwf").c_str(), ZNSTREAM_READ);
    CZNIWFScene scene(CZNEDITORDoc::SceneContext(false));
    CZNImage thumbnail;
    ASSERT_TRUE(scene.LoadThumbnail(stream, &thumbnail));
    EXPECT_EQ(thumbnail.GetWidth(), 106u);
    EXPECT_EQ(thumbnail.GetHeight(), 106u);
}

TEST_F(DocFilesTest, AModifiedDocumentAsksBeforeNew)
{
    AddCube({0, 0, 0}, {8, 8, 8});
    reporter.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(doc.DoFileNew());
    EXPECT_NE(doc.GetBrushList(), nullptr);
    reporter.QueueAnswer(IDNO);
    EXPECT_TRUE(doc.DoFileNew());
    EXPECT_EQ(doc.GetBrushList(), nullptr);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Save changes to Untitled?", "Save changes to Untitled?"}));
    EXPECT_EQ(reporter.Entries()[0].type, unsigned(MB_YESNOCANCEL | MB_ICONEXCLAMATION));
}

struct OpenFailure {
    const char *name;
    const char *file;     // written into the folder first unless null
    const char *contents;
    const char *text;
};

class OpenFailureTest : public DocFilesTest, public ::testing::WithParamInterface<OpenFailure>
{
};

TEST_P(OpenFailureTest, LeavesTheSceneUnchanged)
{
    AddCube({0, 0, 0}, {8, 8, 8});
    const OpenFailure &c = GetParam();
    std::string path = dir.File("missing.iwf");
    if (c.file) {
        path = dir.File(c.file);
        std::ofstream(path, std::ios::binary) << c.contents;
    }
    reporter.QueueAnswer(IDNO); // do not save changes
    EXPECT_FALSE(doc.OpenDocumentFile(path.c_str()));
    ASSERT_EQ(reporter.Entries().size(), 2u);
    EXPECT_EQ(reporter.Entries()[1].text, c.text);
    EXPECT_EQ(reporter.Entries()[1].type, unsigned(MB_OK));
    EXPECT_EQ(Boxes(doc).size(), 1u);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenFailureTest,
    ::testing::Values(
        OpenFailure{"Missing", nullptr, nullptr,
                    "Cannot open file for reading, either the file does not exist or access has been denied."},
        OpenFailure{"NotAScene", "notes.iwf", "these are plain words, not a scene file",
                    "The specified file is not of a valid or currently supported type."},
        OpenFailure{"Empty", "empty.iwf", "", "The specified file is not of a valid or currently supported type."}),
    [](const auto &info) { return std::string(info.param.name); });

// A named pipe is no scene: Open from the dialog, Open of a named path (a recent file, the command
// line) and Import refuse it at once, as a file that cannot be read, and never wait for a writer.
TEST_F(DocFilesTest, APipeIsRefusedByOpenAndImportWithoutWaiting)
{
    AddCube({0, 0, 0}, {8, 8, 8});
    doc.SetModifiedFlag(FALSE);
    const std::string path = dir.File("pipe.iwf");
    ZnNamedPipe pipe(path);
    ASSERT_TRUE(pipe.IsMade());
    shell.answers = {path};
    EXPECT_FALSE(doc.OnFileOpen());
    EXPECT_FALSE(doc.OpenDocumentFile(path.c_str()));
    shell.answers = {path};
    reporter.QueueAnswer(IDNO); // import beside the scene
    doc.OnFileImport();
    const std::string cannotRead =
        "Cannot open file for reading, either the file does not exist or access has been denied.";
    const std::string clear = "Do you wish to clear the currently loaded scene?";
    EXPECT_EQ(Texts(), (std::vector<std::string>{cannotRead, cannotRead, clear, cannotRead}));
    EXPECT_FALSE(pipe.Waited());
    EXPECT_EQ(Boxes(doc).size(), 1u);
    EXPECT_TRUE(doc.GetPathName().empty());
}

// A save that fails keeps the old file byte for byte, leaves no temporary file and the
// document modified.
class FailedSaveTest : public DocFilesTest
{
protected:
    void WriteOldFile()
    {
        AddCube({0, 0, 0}, {8, 8, 8});
        ASSERT_TRUE(doc.OnSaveDocument(target.c_str()));
        old = ZnReadFile(target);
        ASSERT_FALSE(old.empty());
        for (int i = 0; i < 40; ++i)
            AddCube({i * 20.0f, 0, 0}, {i * 20.0f + 10, 10, 10});
        reporter.Clear();
    }
    // What a save of the document writes, saved into a folder of its own that then goes; empty
    // when that save fails. The document stays modified.
    std::string NewLevel()
    {
        const std::filesystem::path elsewhere = dir.Path() / "elsewhere";
        std::filesystem::create_directory(elsewhere);
        const BOOL saved = doc.OnSaveDocument((elsewhere / "old.iwf").c_str());
        std::string bytes = saved ? ZnReadFile((elsewhere / "old.iwf").string()) : std::string();
        std::filesystem::remove_all(elsewhere);
        doc.SetModifiedFlag(TRUE);
        return bytes;
    }
    void ExpectOldFileKept(const char *text)
    {
        EXPECT_EQ(Texts(), (std::vector<std::string>{text}));
        EXPECT_EQ(ZnReadFile(target), old);
        EXPECT_TRUE(doc.IsModified());
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, (std::vector<std::string>{"old.iwf"}));
    }

    std::string target = dir.File("old.iwf");
    std::string old;
};

// Saving as an ordinary user into a folder that user may not write: a file the user may write is
// written in place (and a write failing part way, here at the file-size limit, leaves it as it
// was and says why); a read-only file is refused. The user is the test's own, or a scratch user
// when the test runs as root.
struct ReadOnlyFolderCase {
    const char *name;
    mode_t fileMode;
    rlim_t sizeLimit; // 0: none; else room for the old file but not the new one
    const char *outcome;
};

class ReadOnlyFolderSaveTest : public FailedSaveTest, public ::testing::WithParamInterface<ReadOnlyFolderCase>
{
};

TEST_P(ReadOnlyFolderSaveTest, SavesInPlaceOrKeepsTheOldFile)
{
    const ReadOnlyFolderCase &c = GetParam();
    WriteOldFile();
    struct stat before;
    ASSERT_EQ(::chmod(target.c_str(), c.fileMode), 0);
    if (ZnCanChangeUser()) {
        ASSERT_EQ(::chown(target.c_str(), kZnScratchUser, kZnScratchGroup), 0);
    }
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    std::filesystem::permissions(dir.Path(),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    ASSERT_LT(old.size(), 8192u);
    const std::function<std::string()> save = [&] {
        const BOOL saved = c.sizeLimit
                               ? ZnWithFileSizeLimit(c.sizeLimit, [&] { return doc.OnSaveDocument(target.c_str()); })
                               : doc.OnSaveDocument(target.c_str());
        std::string outcome = saved ? "saved" : "failed";
        if (doc.IsModified())
            outcome += " modified";
        for (const std::string &text : Texts())
            outcome += ": " + text;
        return outcome;
    };
    const std::optional<std::string> outcome =
        ZnCanChangeUser() ? ZnRunAsUser(kZnScratchUser, kZnScratchGroup, {}, save) : save();
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    if (!outcome)
        GTEST_SKIP() << "the test could not save as another user";
    EXPECT_EQ(*outcome, c.outcome);

    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"old.iwf"}));
    struct stat after;
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (std::string(c.outcome) != "saved") {
        EXPECT_EQ(ZnReadFile(target), old);
        return;
    }
    // The file holds exactly what a save of the scene elsewhere writes.
    std::filesystem::create_directory(dir.Path() / "elsewhere");
    const std::string elsewhere = (dir.Path() / "elsewhere" / "old.iwf").string();
    ASSERT_TRUE(doc.OnSaveDocument(elsewhere.c_str()));
    EXPECT_EQ(ZnReadFile(target), ZnReadFile(elsewhere));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadOnlyFolderSaveTest,
    ::testing::Values(ReadOnlyFolderCase{"WritableFile", 0644, 0, "saved"},
                      ReadOnlyFolderCase{"ReadOnlyFile", 0444, 0,
                                         "failed modified: Cannot open file for writing, access has been denied."},
                      ReadOnlyFolderCase{"WriteFailingPartWay", 0644, 8192,
                                         "failed modified: Unable to write scene to the specified file, the file "
                                         "is too large."}),
    [](const auto &info) { return std::string(info.param.name); });

// A level in a team folder (group-writable, no set-group-id bit), owned by one designer and the
// team's group: saved by root or by another member of the team, it keeps its owner, group and
// permissions, so the others can still save it.
TEST_F(DocFilesTest, ASharedFileKeepsItsOwnerAndGroupWhoeverSavesIt)
{
    if (!ZnCanChangeUser())
        GTEST_SKIP() << "only root can give files to other users and save as them";
    const std::filesystem::path team = dir.Path() / "team";
    std::filesystem::create_directory(team);
    ASSERT_EQ(::chown(team.c_str(), 0, kZnTeamGroup), 0);
    ASSERT_EQ(::chmod(team.c_str(), 0775), 0);
    const std::string level = (team / "level.iwf").string();
    AddCube({0, 0, 0}, {8, 8, 8});
    ASSERT_TRUE(doc.OnSaveDocument(level.c_str()));
    ASSERT_EQ(::chown(level.c_str(), kZnOtherUser, kZnTeamGroup), 0);
    ASSERT_EQ(::chmod(level.c_str(), 0664), 0);

    for (const bool asMember : {true, false}) {
        const std::string old = ZnReadFile(level);
        AddCube({asMember ? 20.0f : 40.0f, 0, 0}, {asMember ? 28.0f : 48.0f, 8, 8});
        const std::function<std::string()> save = [&] {
            return doc.OnSaveDocument(level.c_str()) ? std::string("saved") : Texts().back();
        };
        const std::optional<std::string> outcome =
            asMember ? ZnRunAsUser(kZnScratchUser, kZnScratchGroup, {kZnTeamGroup}, save) : save();
        if (!outcome)
            GTEST_SKIP() << "the test could not save as another user";
        EXPECT_EQ(*outcome, "saved") << asMember;
        EXPECT_NE(ZnReadFile(level), old) << asMember;
        struct stat info;
        ASSERT_EQ(::stat(level.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kZnOtherUser) << asMember;
        EXPECT_EQ(info.st_gid, kZnTeamGroup) << asMember;
        EXPECT_EQ(info.st_mode & 07777, 0664u) << asMember;
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(team))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, (std::vector<std::string>{"level.iwf"})) << asMember;
    }
}

TEST_F(FailedSaveTest, AWriteFailingPartWay)
{
    WriteOldFile();
    const BOOL result = ZnWithFileSizeLimit(1024, [&] { return doc.OnSaveDocument(target.c_str()); });
    EXPECT_FALSE(result);
    ExpectOldFileKept("Unable to write scene to the specified file, the file is too large.");
}

// The editor killed part way through a save (here by the signal of the file-size limit) leaves the
// level it replaces whole, also where the level is written in place: the new bytes are all made
// before the file is touched. In place here: a level with a second name, and a level in a folder
// the user may not write (saved by a scratch user when the test runs as root).
struct DyingSaveCase {
    const char *name;
    bool hardLink;
    bool readOnlyFolder;
};

class DyingSaveTest : public FailedSaveTest, public ::testing::WithParamInterface<DyingSaveCase>
{
};

TEST_P(DyingSaveTest, LeavesTheOldLevelWhole)
{
    const DyingSaveCase &c = GetParam();
    WriteOldFile();
    const std::string other = (dir.Path() / "other name.iwf").string();
    if (c.hardLink) {
        ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
    }
    if (c.readOnlyFolder) {
        if (ZnCanChangeUser()) {
            ASSERT_EQ(::chown(target.c_str(), kZnScratchUser, kZnScratchGroup), 0);
        }
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    }
    const int status = ZnRunInChild([&] {
        if (c.readOnlyFolder && ZnCanChangeUser() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kZnScratchGroup) != 0 || ::setuid(kZnScratchUser) != 0))
            return 2;
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit half{old.size() / 2, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &half) != 0)
            return 3;
        return doc.OnSaveDocument(target.c_str()) ? 0 : 1;
    });
    ::chmod(dir.Path().c_str(), 0755);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended with " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_TRUE(ZnReadFile(target) == old) << "the level holds " << ZnReadFile(target).size() << " bytes";
    if (c.hardLink) {
        EXPECT_TRUE(ZnReadFile(other) == old);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DyingSaveTest,
                         ::testing::Values(DyingSaveCase{"Replaced", false, false},
                                           DyingSaveCase{"HardLinked", true, false},
                                           DyingSaveCase{"InReadOnlyFolder", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A disk that fails part way through a level written in place: it takes budget more bytes of the
// file, then fails the next failures writes with error (a full disk, a used-up quota, a share
// that drops), and takes what comes after.
class FailingDisk
{
public:
    FailingDisk(size_t budget, int failures, int error)
    {
        s_Budget = budget;
        s_Failures = failures;
        s_Error = error;
        m_Previous = CZNAtomicSave::SetTargetWriteForTesting(&Write);
    }
    ~FailingDisk() { CZNAtomicSave::SetTargetWriteForTesting(m_Previous); }

private:
    static ssize_t Write(int fd, const void *bytes, size_t count, off_t offset)
    {
        if (s_Failures > 0 && s_Budget == 0) {
            --s_Failures;
            errno = s_Error;
            return -1;
        }
        const size_t taken = s_Failures > 0 ? std::min(count, s_Budget) : count;
        const ssize_t wrote = ::pwrite(fd, bytes, taken, offset);
        if (wrote > 0 && s_Failures > 0)
            s_Budget -= static_cast<size_t>(wrote);
        return wrote;
    }

    static inline size_t s_Budget = 0;
    static inline int s_Failures = 0;
    static inline int s_Error = 0;
    CZNAtomicSave::TargetWrite m_Previous;
};

// A level written in place (it has a second name, or lies in a folder the user may not write)
// on a disk that fails part way: the message says why; the old bytes are put back, or, when that
// fails too, kept in the recovery copy made beside the file, in the temporary folder or in the
// user's data folder, and the message says the file is damaged and where the copy is. A disk
// that fails before it has taken a byte (it turned read-only) leaves the level as it was: a plain
// failure, no copy. Where no folder takes the copy the level is not written. The document stays
// modified with its path. As Save and as the DirectX export.
struct FailingDiskCase {
    const char *name;
    int type; // 1 Save, 2 DirectX export
    int error;
    int failures;
    bool readOnlyFolder;
    const char *cause;
    const char *copy; // the recovery copy, below the test's folder, when the put-back fails
    bool failsAtOnce = false;     // the disk takes no byte before it fails
    bool noTemporaryFolder = false; // the temporary folder may not be written
    bool noDataFolder = false;      // nor the user's data folder: no folder takes the copy
};

class FailingDiskSaveTest : public FailedSaveTest, public ::testing::WithParamInterface<FailingDiskCase>
{
};

TEST_P(FailingDiskSaveTest, KeepsTheOldLevelOrACopyOfIt)
{
    const FailingDiskCase &c = GetParam();
    if (c.type == 2)
        target = dir.File("old.x");
    AddCube({0, 0, 0}, {8, 8, 8});
    ASSERT_EQ(doc.ExportScene(target.c_str(), nullptr, nullptr, c.type), 1);
    old = ZnReadFile(target);
    // A new level that differs from its first bytes, so that a write stopped part way shows.
    doc.DeleteContents();
    for (int i = 0; i < 40; ++i)
        AddCube({i * 20.0f + 5, 0, 0}, {i * 20.0f + 15, 10, 10});
    doc.SetPathName(target, c.type == 1);
    reporter.Clear();

    const std::filesystem::path temporary = dir.Path() / "tmp", data = dir.Path() / "data";
    for (const auto &[folder, usable] : {std::pair(temporary, !c.noTemporaryFolder), std::pair(data, !c.noDataFolder)}) {
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), usable ? 0777 : 0555), 0);
    }
    const std::string other = dir.File(c.type == 1 ? "other name.iwf" : "other name.x");
    if (c.readOnlyFolder) {
        if (ZnCanChangeUser()) {
            ASSERT_EQ(::chown(target.c_str(), kZnScratchUser, kZnScratchGroup), 0);
        }
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    } else {
        ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
    }
    const std::function<std::string()> save = [&] {
        const char *tmpdir = std::getenv("TMPDIR");
        const std::string saved = tmpdir ? tmpdir : "";
        ::setenv("TMPDIR", temporary.c_str(), 1);
        FailingDisk disk(c.failsAtOnce ? 0 : old.size() / 2, c.failures, c.error);
        const int result = c.type == 1 ? doc.DoFileSave() : doc.ExportScene(target.c_str(), nullptr, nullptr, 2);
        tmpdir ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
        std::string outcome = result ? "saved" : "failed";
        if (doc.IsModified() && doc.GetPathName() == target)
            outcome += " modified with its path";
        for (const auto &entry : reporter.Entries())
            outcome += ": " + entry.text;
        return outcome;
    };
    const std::optional<std::string> outcome =
        c.readOnlyFolder && ZnCanChangeUser() ? ZnRunAsUser(kZnScratchUser, kZnScratchGroup, {}, save) : save();
    ::chmod(dir.Path().c_str(), 0755);
    if (!outcome)
        GTEST_SKIP() << "the test could not save as another user";

    std::string expected = std::string("failed modified with its path: ") + c.cause;
    if (c.copy) {
        const std::string copy = dir.File(c.copy);
        expected += "\n\nThe file \"" + target +
                    "\" is damaged: its old contents could not be put back after the failed write. They were "
                    "saved as \"" + copy + "\".";
        EXPECT_TRUE(ZnReadFile(copy) == old);
        EXPECT_FALSE(ZnReadFile(target) == old) << "the failed write left part of the new level";
        std::filesystem::remove(copy);
    } else {
        EXPECT_EQ(ZnReadFile(target), old);
    }
    if (c.noDataFolder)
        expected += "\n\nThe file \"" + target +
                    "\" was left as it was: no copy of its old contents could be made to keep while it is rewritten.";
    EXPECT_EQ(*outcome, expected);
    if (!c.readOnlyFolder) {
        EXPECT_EQ(ZnReadFile(other), ZnReadFile(target));
    }
    std::filesystem::remove(temporary);
    ::chmod(data.c_str(), 0755);
    EXPECT_FALSE(std::filesystem::exists(data / "ZN-Level Editor" / "TOVRA") &&
                 !std::filesystem::is_empty(data / "ZN-Level Editor" / "TOVRA"))
        << "a copy left in the data folder";
    std::filesystem::remove_all(data);
    size_t names = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        names += entry.path() == target || entry.path() == other ? 1 : 100;
    EXPECT_EQ(names, c.readOnlyFolder ? 1u : 2u) << "files besides the level and its other name";
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailingDiskSaveTest,
    ::testing::Values(
        FailingDiskCase{"DiskFull", 1, ENOSPC, 1, false,
                        "Unable to write scene to the specified file, the disk is full.", nullptr},
        FailingDiskCase{"QuotaUsedUp", 1, EDQUOT, 1, false,
                        "Unable to write scene to the specified file, the disk quota is used up.", nullptr},
        FailingDiskCase{"ShareDropped", 1, EIO, 1, false,
                        "Unable to write scene to the specified file, the disk reported an input/output error.",
                        nullptr},
        FailingDiskCase{"PutBackFailsToo", 1, EIO, 1000, false,
                        "Unable to write scene to the specified file, the disk reported an input/output error.",
                        "old (recovered).iwf"},
        FailingDiskCase{"PutBackFailsTooInReadOnlyFolder", 1, EIO, 1000, true,
                        "Unable to write scene to the specified file, the disk reported an input/output error.",
                        "tmp/old (recovered).iwf"},
        FailingDiskCase{"DirectXDiskFull", 2, ENOSPC, 1, false,
                        "Unable to write scene to the specified file, the disk is full.", nullptr},
        FailingDiskCase{"DirectXPutBackFailsToo", 2, ENOSPC, 1000, false,
                        "Unable to write scene to the specified file, the disk is full.", "old (recovered).x"},
        FailingDiskCase{"TurnsReadOnly", 1, EROFS, 1000, false,
                        "Unable to write scene to the specified file, the disk is read-only.", nullptr, true},
        FailingDiskCase{"TurnsReadOnlyInReadOnlyFolder", 1, EROFS, 1000, true,
                        "Unable to write scene to the specified file, the disk is read-only.", nullptr, true},
        FailingDiskCase{"PutBackFailsTooWithoutTemporaryFolder", 1, EIO, 1000, true,
                        "Unable to write scene to the specified file, the disk reported an input/output error.",
                        "data/ZN-Level Editor/TOVRA/old (recovered).iwf", false, true},
        FailingDiskCase{"NoFolderTakesTheCopy", 1, EIO, 1000, true,
                        "Unable to write scene to the specified file, access has been denied.", nullptr, false, true,
                        true}),
    [](const auto &info) { return std::string(info.param.name); });

// A disk that fails when one kind of file is flushed to it: the next failures flushes of that
// kind fail with EIO, the others go through.
enum class Flushed { Temporary, Folder, Level, Copy };

class FailingFlush
{
public:
    FailingFlush(Flushed kind, int failures)
    {
        s_Kind = kind;
        s_Failures = failures;
        m_Previous = CZNAtomicSave::SetFlushForTesting(&Flush);
    }
    ~FailingFlush() { CZNAtomicSave::SetFlushForTesting(m_Previous); }

private:
    static int Flush(int fd)
    {
        if (s_Failures > 0 && KindOf(fd) == s_Kind) {
            --s_Failures;
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    }
    // What the descriptor is open on: a folder, a recovery copy, the save's temporary file (its
    // name starts with a dot) or the level.
    static Flushed KindOf(int fd)
    {
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
            return Flushed::Folder;
        std::error_code failed;
        const std::string name =
            std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), failed).filename().string();
        if (name.find("(recovered") != std::string::npos)
            return Flushed::Copy;
        return !name.empty() && name[0] == '.' ? Flushed::Temporary : Flushed::Level;
    }

    static inline Flushed s_Kind = Flushed::Level;
    static inline int s_Failures = 0;
    CZNAtomicSave::Flush m_Previous;
};

// A flush that fails keeps a save from counting as done: the message gives the cause and the
// document stays modified. A level replaced by a rename is kept when the new file cannot be
// flushed; when the folder cannot be flushed after the rename, the new level is there but its name
// may not last, and the save fails all the same. A level written in place gets its old bytes back
// when its flush fails, and is not written at all when no folder can take a flushed copy of them.
struct FlushFailureCase {
    const char *name;
    bool inPlace; // the level has a second name
    Flushed kind;
    int failures;
    bool newLevel; // the level holds the new bytes afterwards (else the old)
};

class FlushFailureTest : public FailedSaveTest, public ::testing::WithParamInterface<FlushFailureCase>
{
};

TEST_P(FlushFailureTest, FailsTheSaveAndKeepsTheOldLevel)
{
    const FlushFailureCase &c = GetParam();
    WriteOldFile();
    const std::string fresh = NewLevel();
    ASSERT_FALSE(fresh.empty());
    std::vector<std::string> expectedNames{"old.iwf"};
    if (c.inPlace) {
        ASSERT_EQ(::link(target.c_str(), dir.File("other name.iwf").c_str()), 0);
        expectedNames.push_back("other name.iwf");
    }

    BOOL saved = TRUE;
    {
        FailingFlush disk(c.kind, c.failures);
        saved = doc.OnSaveDocument(target.c_str());
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(doc.IsModified());
    std::string text = "Unable to write scene to the specified file, the disk reported an input/output error.";
    if (c.kind == Flushed::Copy)
        text += "\n\nThe file \"" + target +
                "\" was left as it was: no copy of its old contents could be made to keep while it is rewritten.";
    EXPECT_EQ(Texts(), (std::vector<std::string>{text}));
    EXPECT_TRUE(ZnReadFile(target) == (c.newLevel ? fresh : old));
    std::filesystem::remove_all(dir.Path() / "data");
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expectedNames);
}

INSTANTIATE_TEST_SUITE_P(Files, FlushFailureTest,
                         ::testing::Values(FlushFailureCase{"NewFile", false, Flushed::Temporary, 1, false},
                                           FlushFailureCase{"FolderAfterTheRename", false, Flushed::Folder, 1, true},
                                           FlushFailureCase{"LevelInPlace", true, Flushed::Level, 1, false},
                                           FlushFailureCase{"CopyInEveryFolder", true, Flushed::Copy, 3, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A real disk whose writes fail at write-back, as a full thin volume's do: the new level cannot
// be flushed, so the save fails with the cause, the document stays modified, and the disk, mounted
// afresh, holds the old level. Only where the suite runs as root and can mount a disk.
TEST_F(DocFilesTest, ADiskFailingAtWriteBackKeepsTheOldLevel)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount a disk";
    const std::optional<std::string> outcome = ZnTextFromChild(&ZnWithOwnMounts, [&]() -> std::string {
        ZnLoopDisk disk(dir.Path());
        if (!disk.IsMounted())
            return "no disk";
        const std::string level = (disk.Path() / "level.iwf").string();
        AddCube({0, 0, 0}, {8, 8, 8});
        if (!doc.OnSaveDocument(level.c_str()))
            return "the old level was not saved";
        const std::string old = ZnReadFile(level);
        for (int i = 0; i < 200; ++i)
            AddCube({i * 20.0f, 0, 0}, {i * 20.0f + 10, 10, 10});
        if (!disk.Fill())
            return "the disk could not be filled";
        std::string outcome = doc.OnSaveDocument(level.c_str()) ? "saved" : "failed";
        if (doc.IsModified())
            outcome += " modified";
        for (const std::string &text : Texts())
            outcome += ": " + text;
        if (!disk.Remount())
            return outcome + "; the disk could not be mounted again";
        const std::string kept = ZnReadFile(level);
        return outcome + (kept == old ? "; the old level" : "; a level of " + std::to_string(kept.size()) + " bytes");
    });
    if (!outcome || *outcome == "no disk")
        GTEST_SKIP() << "no disk could be mounted here";
    EXPECT_EQ(*outcome, "failed modified: Unable to write scene to the specified file, the disk is full.; the old level");
}

// A save in place that stops itself at a chosen call to the disk: before and after each write to
// the level (each cut to 8 KB, so that one block of the level takes several) and each flush.
class StoppingDisk
{
public:
    explicit StoppingDisk(int stopAt)
    {
        s_Calls = 0;
        s_StopAt = stopAt;
        m_Write = CZNAtomicSave::SetTargetWriteForTesting(&Write);
        m_Flush = CZNAtomicSave::SetFlushForTesting(&Flush);
    }
    ~StoppingDisk()
    {
        CZNAtomicSave::SetTargetWriteForTesting(m_Write);
        CZNAtomicSave::SetFlushForTesting(m_Flush);
    }

private:
    static void Step()
    {
        const int error = errno;
        if (++s_Calls == s_StopAt)
            ::raise(SIGSTOP);
        errno = error;
    }
    static ssize_t Write(int fd, const void *bytes, size_t count, off_t offset)
    {
        Step();
        const ssize_t wrote = ::pwrite(fd, bytes, std::min<size_t>(count, 8192), offset);
        Step();
        return wrote;
    }
    static int Flush(int fd)
    {
        Step();
        const int result = ::fsync(fd);
        Step();
        return result;
    }

    static inline int s_Calls = 0;
    static inline int s_StopAt = 0;
    CZNAtomicSave::TargetWrite m_Write;
    CZNAtomicSave::Flush m_Flush;
};

// The editor killed at every step of a save in place (the level has a second name): before the
// first write to the level, inside it, between the writes and after the flush. Each time the level
// is whole, old or new, or its recovery copy holds the old level; a save that ends leaves no copy.
TEST_F(FailedSaveTest, KilledAnywhereInASaveInPlaceLeavesTheLevelOrItsCopyWhole)
{
    WriteOldFile();
    const std::string fresh = NewLevel();
    ASSERT_GT(fresh.size(), 4 * 8192u) << "a level that takes several writes";
    ASSERT_EQ(::link(target.c_str(), dir.File("other name.iwf").c_str()), 0);
    const std::string copy = dir.File("old (recovered).iwf");

    int cutShort = 0;
    for (int stopAt = 1;; ++stopAt) {
        ASSERT_LT(stopAt, 1000) << "the save never ended";
        const int status = ZnRunInChild(
            [&] {
                StoppingDisk disk(stopAt);
                return doc.OnSaveDocument(target.c_str()) ? 0 : 1;
            },
            true);
        const std::string level = ZnReadFile(target);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_TRUE(level == fresh);
            EXPECT_FALSE(std::filesystem::exists(copy)) << "a copy left after the save";
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save ended with " << status;
        const bool whole = level == old || level == fresh;
        cutShort += whole ? 0 : 1;
        EXPECT_TRUE(whole || ZnReadFile(copy) == old)
            << "killed at step " << stopAt << ": the level holds " << level.size() << " bytes, and no whole copy";
        // The next save starts again from the old level, without a copy.
        ZnWriteFile(target, old);
        std::filesystem::remove(copy);
    }
    EXPECT_GT(cutShort, 4) << "kills inside the writes to the level";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST_F(DocFilesTest, SavingThroughALinkReplacesTheFileItNames)
{
    AddCube({0, 0, 0}, {8, 8, 8});
    std::filesystem::create_directory(dir.Path() / "real");
    const std::string real = (dir.Path() / "real" / "scene.iwf").string();
    std::ofstream(real) << "old";
    std::filesystem::create_symlink(real, dir.File("link.iwf"));
    ASSERT_TRUE(doc.OnSaveDocument(dir.File("link.iwf").c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.iwf")));
    EXPECT_NE(ZnReadFile(real), "old");
    EXPECT_EQ(ZnReadFile(real).substr(0, 4), ZnReadFile(dir.File("link.iwf")).substr(0, 4));
}

// Saving through links: a symbolic link, whether its file exists, is still to be made, or is
// named through a second link, stays a link and its file takes the level; a level with a second
// name is written so that both names show the new level. For Save, Save As and the DirectX export
// of As File; the level written is what a save to a plain file writes.
enum class LinkKind { Live, Dangling, Chained, Hard };
enum class SaveCommand { Save, SaveAs, AsFileDirectX };

std::string LinkSaveName(const ::testing::TestParamInfo<std::tuple<SaveCommand, LinkKind>> &info)
{
    static const char *const commands[] = {"Save", "SaveAs", "AsFileDirectX"};
    static const char *const kinds[] = {"Live", "Dangling", "Chained", "Hard"};
    return std::string(commands[static_cast<int>(std::get<0>(info.param))]) +
           kinds[static_cast<int>(std::get<1>(info.param))];
}

class LinkSaveTest : public DocFilesTest, public ::testing::WithParamInterface<std::tuple<SaveCommand, LinkKind>>
{
};

TEST_P(LinkSaveTest, TheFileTheLinkNamesTakesTheLevel)
{
    const auto [command, kind] = GetParam();
    const std::string extension = command == SaveCommand::AsFileDirectX ? ".x" : ".iwf";
    const std::filesystem::path real = dir.Path() / "real";
    std::filesystem::create_directory(real);
    const std::string link = dir.File("level" + extension);
    const std::string named = (real / ((kind == LinkKind::Live || kind == LinkKind::Hard ? "level" : "new") +
                                       extension)).string();
    if (kind == LinkKind::Live || kind == LinkKind::Hard)
        ZnWriteFile(named, "the old level");
    switch (kind) {
    case LinkKind::Live:
    case LinkKind::Dangling:
        std::filesystem::create_symlink("real/" + std::filesystem::path(named).filename().string(), link);
        break;
    case LinkKind::Chained:
        std::filesystem::create_symlink(named, dir.File("hop"));
        std::filesystem::create_symlink("hop", link);
        break;
    case LinkKind::Hard:
        std::filesystem::create_hard_link(named, link);
        break;
    }
    const std::filesystem::path linkTarget =
        kind == LinkKind::Hard ? std::filesystem::path() : std::filesystem::read_symlink(link);

    for (int i = 0; i < 3; ++i)
        AddCube({i * 20.0f, 0, 0}, {i * 20.0f + 10, 10, 10});
    std::vector<ZNSELECTIONENTRY> all;
    for (ZNBRUSH *b = doc.GetBrushList(); b; b = b->m_Next)
        all.push_back({ZNSELECT_BRUSH, reinterpret_cast<uintptr_t>(b), 0, 0});
    int result = 0;
    switch (command) {
    case SaveCommand::Save:
        doc.SetPathName(link, true);
        result = doc.DoFileSave();
        break;
    case SaveCommand::SaveAs:
        shell.answers = {link};
        result = doc.DoSaveAs();
        EXPECT_EQ(doc.GetPathName(), link);
        break;
    case SaveCommand::AsFileDirectX:
        shell.exports = {{link, 2}};
        result = doc.ExportScene(nullptr, &all, nullptr, 1);
        break;
    }
    ASSERT_EQ(result, 1) << (reporter.Entries().empty() ? "" : reporter.Entries().back().text);
    EXPECT_TRUE(reporter.Entries().empty());

    std::filesystem::create_directory(dir.Path() / "plain");
    const std::string plain = (dir.Path() / "plain" / ("level" + extension)).string();
    ASSERT_EQ(command == SaveCommand::AsFileDirectX ? doc.ExportScene(plain.c_str(), &all, nullptr, 2)
                                                    : doc.ExportScene(plain.c_str(), nullptr, nullptr, 1),
              1);
    EXPECT_EQ(ZnReadFile(named), ZnReadFile(plain));
    if (kind == LinkKind::Hard) {
        EXPECT_TRUE(std::filesystem::equivalent(link, named));
        EXPECT_EQ(std::filesystem::hard_link_count(named), 2u);
    } else {
        ASSERT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), linkTarget);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(real), {}), 1) << "files beside the level";
}

INSTANTIATE_TEST_SUITE_P(Links, LinkSaveTest,
                         ::testing::Combine(::testing::Values(SaveCommand::Save, SaveCommand::SaveAs,
                                                              SaveCommand::AsFileDirectX),
                                            ::testing::Values(LinkKind::Live, LinkKind::Dangling, LinkKind::Chained,
                                                              LinkKind::Hard)),
                         LinkSaveName);

// What replaces the scene sets the ambient colour again: New and Open of a file without the
// editor-options block bring back the default colour, Open of a file whose block has default
// lighting off the colour of its own (absent) ambient lights. The colour an ambient light of the
// previous scene set never stays.
struct AmbientCase {
    const char *name;
    bool open;          // Open a file (else New)
    bool optionsBlock;  // the file carries the editor-options block (saved with default lighting off)
    D3DCOLOR expected;
};

class AmbientColourTest : public DocFilesTest, public ::testing::WithParamInterface<AmbientCase>
{
};

TEST_P(AmbientColourTest, ReplacingTheSceneResetsTheAmbientColour)
{
    const AmbientCase &c = GetParam();
    CZN3D *d3d = GetEditorApp()->Get3D();
    AddCube({0, 0, 0}, {8, 8, 8});
    const std::string path = dir.File("level.iwf");
    d3d->SetDefaultLighting(c.optionsBlock ? 0 : 1);
    {
        CZNFileStreamIO stream(path.c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE);
        CZNIWFScene writer(CZNEDITORDoc::SceneContext(false));
        std::vector<ZNSELECTIONENTRY> entries = {{ZNSELECT_BRUSH, reinterpret_cast<uintptr_t>(doc.GetBrushList()), 0, 0}};
        writer.SaveObjects(stream, entries, c.optionsBlock ? IWFSAVE_ALL : IWFSAVE_ALL & ~IWFSAVE_EDITOR_OPTIONS,
                           nullptr);
        writer.FreeLists();
    }
    // The scene in the editor has an ambient light of its own colour.
    d3d->SetDefaultLighting(0);
    d3d->SetAmbientLight(0xFF336699);
    doc.SetModifiedFlag(FALSE);
    if (c.open) {
        ASSERT_TRUE(doc.OpenDocumentFile(path.c_str()));
        ASSERT_NE(doc.GetBrushList(), nullptr);
    } else {
        ASSERT_TRUE(doc.DoFileNew());
    }
    EXPECT_EQ(d3d->GetAmbientLight(), c.expected);
    d3d->SetDefaultLighting(1);
}

INSTANTIATE_TEST_SUITE_P(Scenes, AmbientColourTest,
                         ::testing::Values(AmbientCase{"New", false, false, CZN3D::kDefaultAmbient},
                                           AmbientCase{"OpenWithoutOptionsBlock", true, false, CZN3D::kDefaultAmbient},
                                           AmbientCase{"OpenWithOptionsBlock", true, true, 0u}),
                         [](const ::testing::TestParamInfo<AmbientCase> &info) { return info.param.name; });

TEST_F(DocFilesTest, LightingColourFollowsDefaultLighting)
{
    CZN3D *d3d = GetEditorApp()->Get3D();
    d3d->SetDefaultLighting(1);
    doc.ApplySceneLightColour();
    EXPECT_EQ(d3d->GetAmbientLight(), 0xFF4C4C4Cu);
    d3d->SetDefaultLighting(0);
    doc.ApplySceneLightColour();
    EXPECT_EQ(d3d->GetAmbientLight(), 0u);
}

} // namespace

namespace
{

TEST_F(DocFilesTest, DirectXExportOpensAgainAsTheThirdFormat)
{
    AddCube({0, 0, 0}, {64, 32, 16});
    const std::string path = dir.File("scene.x");
    ASSERT_EQ(doc.ExportScene(path.c_str(), nullptr, nullptr, 2), 1);
    ASSERT_TRUE(std::filesystem::exists(path));

    doc.SetModifiedFlag(FALSE);
    ASSERT_TRUE(doc.DoFileNew());
    shell.answers = {path};
    ASSERT_TRUE(doc.OnFileOpen());
    EXPECT_TRUE(reporter.Entries().empty()) << reporter.Entries()[0].text;
    ASSERT_NE(doc.GetBrushList(), nullptr);
    const ZNBBOX box = doc.GetBrushList()->GetBoundingBox(1);
    EXPECT_NEAR(box.Min.x, 0.0f, 1e-4f);
    EXPECT_NEAR(box.Max.x, 64.0f, 1e-4f);
    EXPECT_NEAR(box.Max.y, 32.0f, 1e-4f);
    EXPECT_NEAR(box.Max.z, 16.0f, 1e-4f);

    // A folder that does not exist cannot take the export.
    EXPECT_EQ(doc.ExportScene(dir.File("missing/scene.x").c_str(), nullptr, nullptr, 2), 0);
    EXPECT_EQ(Texts().back(), "Cannot open file for writing, the folder \"" + dir.File("missing") + "\" does not exist.");
}

// "レ" is three bytes: 83 of them and ".iwf" make a 253-byte name, which the file system takes,
// so Save and the DirectX export write it. A longer name, or a folder that is not there (named
// in the message, also when a link leads there), is refused with what is wrong, as IWF and as
// DirectX.
TEST_F(DocFilesTest, ANameTheFileSystemTakesIsSavedAndAFailureSaysWhatFailed)
{
    std::string base;
    for (int i = 0; i < 83; ++i)
        base += "レ";
    AddCube({0, 0, 0}, {8, 8, 8});
    ASSERT_EQ((base + ".iwf").size(), 253u);
    ASSERT_TRUE(doc.OnSaveDocument(dir.File(base + ".iwf").c_str())) << Texts().back();
    ASSERT_EQ(doc.ExportScene(dir.File(base + ".x").c_str(), nullptr, nullptr, 2), 1) << Texts().back();
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{base + ".iwf", base + ".x"}));
    ASSERT_TRUE(doc.OpenDocumentFile(dir.File(base + ".iwf").c_str()));
    EXPECT_EQ(Boxes(doc).size(), 1u);

    const std::string tooLong = base + "レレレ";
    std::filesystem::create_directory(dir.Path() / "links");
    for (const char *extension : {".iwf", ".x"})
        std::filesystem::create_symlink(std::string("../gone/level") + extension,
                                        dir.Path() / "links" / (std::string("level") + extension));
    const struct {
        std::string path;
        std::string text;
    } failures[] = {
        {dir.File(tooLong + ".iwf"), "Cannot open file for writing, the file name is too long."},
        {dir.File("missing/scene.iwf"),
         "Cannot open file for writing, the folder \"" + dir.File("missing") + "\" does not exist."},
        {dir.File("links/level.iwf"),
         "Cannot open file for writing, the folder \"" + dir.File("gone") + "\" does not exist."},
    };
    for (const auto &failure : failures)
        for (const int type : {1, 2}) {
            const std::string path = type == 1 ? failure.path : failure.path.substr(0, failure.path.size() - 3) + "x";
            EXPECT_EQ(doc.ExportScene(path.c_str(), nullptr, nullptr, type), 0) << path;
            EXPECT_EQ(Texts().back(), failure.text) << path;
        }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "links"), {}), 2);
}

} // namespace

// Export Selected As File: the band's objects through the export dialog and the options dialog.
class AsFileTest : public DocFilesTest
{
protected:
    void SetUp() override
    {
        DocFilesTest::SetUp();
        AddCube({0, 0, 0}, {16, 16, 16});
        ZNSELECTIONENTRY e{};
        e.Type = ZNSELECT_BRUSH;
        e.Object = reinterpret_cast<uintptr_t>(doc.GetBrushList());
        ASSERT_EQ(GetEditorApp()->GetSelectionBand()->AddToSelection(&e, 0, 0), 1);
        GetEditorApp()->SetThumbnailRenderer(&renderer);
    }
    void TearDown() override
    {
        GetEditorApp()->GetSelectionBand()->Clear(1, 0);
        DocFilesTest::TearDown();
    }
    static std::vector<uint16_t> TopIds(const std::string &path)
    {
        const std::string bytes = ZnReadFile(path);
        return IwfIds(IwfParse(IwfBytes(bytes.begin(), bytes.end())));
    }
    static bool Has(const std::vector<uint16_t> &ids, uint16_t id)
    {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // The texture index of every brush face stored in a file: the surface chunks' face records
    // (count, then per face mask, normal, style, channel count, texture, ...).
    static std::vector<int16_t> FaceTextureIndices(const std::string &path)
    {
        const std::string bytes = ZnReadFile(path);
        std::vector<int16_t> indices;
        std::function<void(const std::vector<IwfNode> &)> walk = [&](const std::vector<IwfNode> &level) {
            for (const IwfNode &node : level) {
                if (node.id == CHUNK_SURFACE && node.data.size() >= 4) {
                    const uint32_t count = IwfGet32(node.data, 0);
                    for (uint32_t i = 0; i < count && 4 + (i + 1) * 27 <= node.data.size(); ++i)
                        indices.push_back(static_cast<int16_t>(IwfGet16(node.data, 4 + i * 27 + 21)));
                }
                walk(node.children);
            }
        };
        walk(IwfParse(IwfBytes(bytes.begin(), bytes.end())));
        return indices;
    }

    SquareRenderer renderer;
};

TEST_F(AsFileTest, OptionZeroAloneDecidesTheThumbnail)
{
    ASSERT_TRUE(doc.IsCommandEnabled(ZNCMD_FILE_EXPORT_FILE));
    // The cube's first face carries a texture.
    CZNImage picture;
    picture.AllocImageMem(4, 4, 24, false);
    const std::string picturePath = dir.File("stone.bmp");
    ASSERT_TRUE(picture.SaveBMP(picturePath.c_str()));
    auto texture = std::make_unique<CZNTexture>(picturePath.c_str(), nullptr);
    GetEditorApp()->GetTextureManager()->AddTexture(texture.get());
    ZNFACE *textured = doc.GetBrushList()->GetFace(0);
    textured->SetTexture(texture.get());
    const std::string with = dir.File("with.iwf"), without = dir.File("without.iwf");
    shell.exports = {{with, 1}, {without, 1}};
    shell.editOptions = [](IWFEXPORTOPTIONS *) { return true; };
    ASSERT_EQ(doc.OnSaveSelectionAsIWF(), 1);
    EXPECT_TRUE(Has(TopIds(with), CHUNK_THUMBNAIL));
    EXPECT_TRUE(Has(TopIds(with), CHUNK_TEXTURES));
    EXPECT_EQ(FaceTextureIndices(with), (std::vector<int16_t>{0, -1, -1, -1, -1, -1}));
    shell.editOptions = [](IWFEXPORTOPTIONS *o) {
        o->Option[IWFOPT_THUMBNAIL] = 0;
        o->Option[IWFOPT_TEXTURES] = 0;
        return true;
    };
    ASSERT_EQ(doc.OnSaveSelectionAsIWF(), 1);
    const std::vector<uint16_t> ids = TopIds(without);
    EXPECT_FALSE(Has(ids, CHUNK_THUMBNAIL));
    EXPECT_FALSE(Has(ids, CHUNK_TEXTURES));
    EXPECT_EQ(FaceTextureIndices(without), std::vector<int16_t>(6, -1));
    EXPECT_EQ(shell.optionsShown, 2);
    EXPECT_TRUE(reporter.Entries().empty());
    textured->SetTexture(nullptr);
    GetEditorApp()->GetTextureManager()->DetachTexture(texture.get());
}

TEST_F(AsFileTest, DirectXSkipsTheOptionsAndIsPreselectedNextTime)
{
    const std::string x = dir.File("sel.x"), iwf = dir.File("sel.iwf");
    shell.exports = {{x, 2}, {iwf, 1}};
    ASSERT_EQ(doc.OnSaveSelectionAsIWF(), 1);
    EXPECT_EQ(shell.optionsShown, 0);
    CZNXScene scene(CZNEDITORDoc::SceneContext(false));
    CZNFileStreamIO stream(x.c_str(), ZNSTREAM_READ);
    EXPECT_TRUE(scene.IsValidFile(stream));
    // The next dialog opens on DirectX; choosing IWF again puts the run back as it was.
    ASSERT_EQ(doc.OnSaveSelectionAsIWF(), 1);
    ASSERT_EQ(shell.preselected.size(), 2u);
    EXPECT_EQ(shell.preselected[1], 2);
    EXPECT_EQ(shell.optionsShown, 1);
    EXPECT_TRUE(std::filesystem::exists(iwf));
}

TEST_F(AsFileTest, CancellingTheOptionsWritesNothing)
{
    const std::string path = dir.File("cancelled.iwf");
    shell.exports = {{path, 1}};
    shell.editOptions = [](IWFEXPORTOPTIONS *o) {
        o->Option[IWFOPT_MESH] = 0; // edited, then cancelled
        return false;
    };
    EXPECT_EQ(doc.OnSaveSelectionAsIWF(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(reporter.Entries().empty());
    // An empty band does nothing.
    GetEditorApp()->GetSelectionBand()->Clear(1, 0);
    EXPECT_FALSE(doc.IsCommandEnabled(ZNCMD_FILE_EXPORT_FILE));
    EXPECT_EQ(doc.OnSaveSelectionAsIWF(), 0);
    EXPECT_EQ(shell.preselected.size(), 1u);
}

TEST_F(AsFileTest, AWriteFailingPartWayKeepsTheOldFile)
{
    const std::string path = dir.File("old.iwf");
    ZnWriteFile(path, "old bytes");
    for (int i = 0; i < 40; ++i)
        AddCube({i * 20.0f, 0, 0}, {i * 20.0f + 10, 10, 10});
    std::vector<ZNSELECTIONENTRY> all;
    for (ZNBRUSH *b = doc.GetBrushList(); b; b = b->m_Next) {
        ZNSELECTIONENTRY e{};
        e.Type = ZNSELECT_BRUSH;
        e.Object = reinterpret_cast<uintptr_t>(b);
        all.push_back(e);
    }
    for (int type : {1, 2}) {
        shell.exports = {{path, type}};
        const int result = ZnWithFileSizeLimit(1024, [&] { return doc.ExportScene(nullptr, &all, nullptr, 1); });
        EXPECT_EQ(result, 0) << type;
        EXPECT_EQ(ZnReadFile(path), "old bytes") << type;
        EXPECT_EQ(Texts().back(), "Unable to write scene to the specified file, the file is too large.") << type;
    }
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"old.iwf"}));
    shell.exports = {{dir.File("other.iwf"), 1}};
    ASSERT_EQ(doc.OnSaveSelectionAsIWF(), 1); // back to IWF for the rest of the run
}

// As Prefab writes through the same save: through a link whose file is still to be made it makes
// that file and keeps the link, and a write failing part way keeps the old prefab and says why.
TEST_F(AsFileTest, APrefabIsSavedThroughALinkAndAFailedOneSaysWhy)
{
    std::filesystem::create_directory(dir.Path() / "Prefabs");
    const std::string link = dir.File("door.iwf"), named = (dir.Path() / "Prefabs" / "door.iwf").string();
    std::filesystem::create_symlink("Prefabs/door.iwf", link);
    shell.answers = {link};
    ASSERT_EQ(doc.OnSavePrefab(), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    const std::string saved = ZnReadFile(named);
    EXPECT_FALSE(TopIds(named).empty());

    shell.answers = {link};
    EXPECT_EQ(ZnWithFileSizeLimit(saved.size() / 2, [&] { return doc.OnSavePrefab(); }), 0);
    EXPECT_TRUE(ZnReadFile(named) == saved);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Unable to write selection to the specified file, the file is too "
                                                 "large."}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "Prefabs"), {}), 1);
}

// Import asks whether to clear the scene: Yes replaces it without a record, No appends the
// file's objects unselected as one "Import Objects" level, Cancel changes nothing.
TEST_F(DocFilesTest, ImportReplacesOrAppendsAsOneUndoLevel)
{
    const std::string path = dir.File("two.iwf");
    AddCube({0, 0, 0}, {8, 8, 8});
    AddCube({20, 0, 0}, {28, 8, 8});
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    doc.DeleteContents();
    AddCube({-50, 0, 0}, {-40, 8, 8});
    ASSERT_EQ(Boxes(doc).size(), 1u);

    reporter.QueueAnswer(IDCANCEL);
    doc.OnFileImport();
    EXPECT_EQ(Boxes(doc).size(), 1u);
    EXPECT_TRUE(shell.asked.empty()) << "Cancel asks for no file";

    shell.answers = {path};
    reporter.QueueAnswer(IDNO);
    doc.OnFileImport();
    ASSERT_EQ(Boxes(doc).size(), 3u);
    for (ZNBRUSH *b = doc.GetBrushList(); b; b = b->m_Next)
        EXPECT_FALSE(b->IsBrushSelected());
    ASSERT_NE(doc.GetUndoList(), nullptr);
    EXPECT_STREQ(doc.GetUndoList()->Description, "Import Objects");
    EXPECT_TRUE(doc.OnEditUndo());
    EXPECT_EQ(Boxes(doc).size(), 1u);
    EXPECT_EQ(doc.GetUndoList(), nullptr) << "the import was one level";

    shell.answers = {path};
    reporter.QueueAnswer(IDYES);
    doc.OnFileImport();
    const std::vector<ZNBBOX> boxes = Boxes(doc);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FLOAT_EQ(boxes[0].Min.x, 0.0f);
    EXPECT_FLOAT_EQ(boxes[1].Min.x, 20.0f);
    EXPECT_EQ(doc.GetUndoList(), nullptr) << "replacing the scene records nothing";
}

// A placement point centres what is imported on it (the prefab click's path).
TEST_F(DocFilesTest, ImportWithAPlacementPointCentresTheObjects)
{
    const std::string path = dir.File("one.iwf");
    AddCube({0, 0, 0}, {10, 20, 30});
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    doc.DeleteContents();
    const D3DXVECTOR3 at(100, 50, -40);
    ASSERT_EQ(doc.ImportScene(path.c_str(), &at, TRUE), 1);
    const std::vector<ZNBBOX> boxes = Boxes(doc);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].Min.x, 95.0f);
    EXPECT_FLOAT_EQ(boxes[0].Max.y, 60.0f);
    EXPECT_FLOAT_EQ(boxes[0].Min.z, -55.0f);
}

// A damaged file, read in place of the scene or added to it, leaves the scene's material
// records in their places, their references as they were and none of the file's behind; a sound
// file read in place of the scene then brings its own records in place of the scene's.
TEST_F(DocFilesTest, MaterialRecordsFollowOnlyAReadThatSucceeds)
{
    CZN3D *d3d = GetEditorApp()->Get3D();
    const DWORD builtIn = d3d->GetBuiltInMaterialCount();
    auto material = [&](const char *name) {
        const int index = d3d->AddMaterial();
        d3d->GetMaterialRecord(static_cast<DWORD>(index))->SetName(name);
        return index;
    };
    auto cubes = [&](int count, int index) {
        for (int i = 0; i < count; ++i) {
            ZNBRUSH *brush = doc.NewBrush();
            ZnBuildBox(*brush, {i * 20.0f, 0, 0}, {i * 20.0f + 10, 10, 10});
            for (DWORD f = 0; f < brush->GetFaceCount(); ++f)
                brush->GetFace(f)->SetMaterial(index);
        }
    };
    const std::string stone = dir.File("stone.iwf"), half = dir.File("half.iwf");
    cubes(20, material("Stone"));
    ASSERT_TRUE(doc.OnSaveDocument(stone.c_str()));
    const std::string bytes = ZnReadFile(stone);
    ZnWriteFile(half, bytes.substr(0, bytes.size() / 2));
    doc.DeleteContents();

    const int rust = material("Rust");
    cubes(2, rust);
    const DWORD listed = d3d->GetMaterialList()->GetElementCount();
    CZNMATERIAL *record = d3d->GetMaterialRecord(static_cast<DWORD>(rust));
    const LONG references = record->GetReferenceCount();
    for (BOOL import : {FALSE, TRUE}) {
        SCOPED_TRACE(import ? "added" : "in place");
        EXPECT_EQ(doc.ImportScene(half.c_str(), nullptr, import), 0);
        EXPECT_EQ(d3d->GetMaterialList()->GetElementCount(), listed);
        EXPECT_EQ(d3d->GetMaterialRecord(static_cast<DWORD>(rust)), record);
        EXPECT_EQ(record->GetReferenceCount(), references);
        EXPECT_EQ(Boxes(doc).size(), 2u);
        EXPECT_EQ(doc.GetBrushList()->GetFace(0)->GetMaterial(), rust);
    }
    EXPECT_EQ(Texts(), std::vector<std::string>(2, "Unable to read scene from the specified file. The file may not "
                                                   "be of a valid type."));

    ASSERT_EQ(doc.ImportScene(stone.c_str(), nullptr, FALSE), 1);
    EXPECT_EQ(Boxes(doc).size(), 20u);
    EXPECT_EQ(d3d->GetMaterialList()->GetElementCount(), builtIn + 1);
    const LONG read = doc.GetBrushList()->GetFace(0)->GetMaterial();
    EXPECT_EQ(read, static_cast<LONG>(builtIn));
    EXPECT_STREQ(d3d->GetMaterialRecord(static_cast<DWORD>(read))->GetName(), "Stone");
    EXPECT_EQ(d3d->GetMaterialRecord(static_cast<DWORD>(read))->GetReferenceCount(), 20 * 6);
}
