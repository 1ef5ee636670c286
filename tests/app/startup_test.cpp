// Start-up of the application object against a fake shell, in a temporary program folder with the
// shipped Cube plug-in, a real texture and a real "Material.sys".
#include <gtest/gtest.h>

#include <QSettings>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "app/app_shell.h"
#include "app/primitive_plugin_manager.h"
#include "platform/d3d9/offscreen_gl_context.h"
#include "platform/os/recent_file_list.h"
#include "platform/os/settings.h"
#include "platform/os/splash_progress.h"
#include "render/direct3d.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/brush.h"
#include "scene/face.h"
#include "support/gl_test_support.h"
#include "support/picture_writers.h"
#include "plugin_fixture.h"

namespace
{

// Every call of the shell and of its splash window, in order, as readable entries.
struct FakeSplash : IZNSplashProgress {
    // Writes into the shell's journal by reference, so splash calls and shell calls land in one
    // ordered list. The shell that owns the splash must outlive it.
    explicit FakeSplash(std::vector<std::string> &journal) : journal(journal) {}
    void SetOverallTask(const char *label, int steps) override
    {
        journal.push_back("overall '" + std::string(label) + "' " + std::to_string(steps));
    }
    void StepOverall() override { journal.push_back("step overall"); }
    void SetCurrentTask(const char *label, int steps) override
    {
        journal.push_back("current '" + std::string(label) + "' " + std::to_string(steps));
    }
    // Counted rather than journaled, so the expected journal does not depend on how many files
    // each task steps through.
    void StepCurrent() override { ++currentSteps; }
    std::vector<std::string> &journal;
    int currentSteps = 0;
};

// Selects the one shell step that reports failure. Nothing lets every step succeed.
enum class Failing { Nothing, MainFrame, OptionsBar, Splash, Device };

class FakeShell : public IZNAppShell
{
public:
    // The context belongs to the test suite, not to the shell.
    explicit FakeShell(CZNOffscreenGLContext *context) : m_Context(context) {}

    void LoadCursors() override { journal.push_back("cursors"); }
    // Returning FALSE here makes start-up stop. The failure case expects the log line " Failed to
    // process Shell Commands".
    BOOL CreateMainFrame() override
    {
        journal.push_back("main frame");
        return failing != Failing::MainFrame;
    }
    void ShowMainFrame() override { journal.push_back("show"); }
    BOOL CreateOptionsBar() override
    {
        journal.push_back("options bar");
        return failing != Failing::OptionsBar;
    }
    IZNSplashProgress *CreateSplash() override
    {
        journal.push_back("splash");
        // A null splash stands for a splash window that could not be created.
        if (failing == Failing::Splash)
            return nullptr;
        // The shell owns the splash. DestroySplash resets it, which the failure test checks
        // through shell.splash being null.
        splash = std::make_unique<FakeSplash>(journal);
        return splash.get();
    }
    void DestroySplash() override
    {
        journal.push_back("destroy splash");
        splash.reset();
    }
    HWND Get3DViewWindow() override
    {
        journal.push_back("3D window");
        // Releasing the GL context before the device starts makes device creation fail. The
        // failure test makes the context current again after Start.
        if (failing == Failing::Device)
            m_Context->DoneCurrent(); // no GL context: the device cannot start
        return &window;
    }
    BOOL OpenDocumentFile(const char *path) override
    {
        journal.push_back("open");
        opened = path;
        // Records the application's state at the moment of opening, so the test can check that
        // start-up had finished and the splash was already gone.
        initializedAtOpen = GetEditorApp()->IsInitialized();
        splashAliveAtOpen = splash != nullptr;
        return TRUE;
    }
    void UpdateAllViews() override { journal.push_back("update views"); }
    void RebuildSceneTree() override { journal.push_back("scene tree"); }
    void ReturnToSelectMode() override { journal.push_back("select mode"); }

    Failing failing = Failing::Nothing;
    std::vector<std::string> journal;
    std::unique_ptr<FakeSplash> splash;
    ZnRecordingWindow window{64, 64};
    std::string opened;
    bool initializedAtOpen = false;
    // Both defaults are the values the success check rejects, so a scene that is never opened
    // fails those expectations instead of passing them.
    bool splashAliveAtOpen = true;

private:
    CZNOffscreenGLContext *m_Context;
};

// Builds size × size RGB bytes in 4-pixel squares. For example, x = 4, y = 0 gives (1 + 0) % 2 =
// 1, so red is 220, green is 35 and blue is 128.
std::vector<uint8_t> Checker(uint32_t size)
{
    // The size_t{size} cast makes the byte count multiply in size_t rather than in 32 bits.
    std::vector<uint8_t> rgb(size_t{size} * size * 3);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const uint8_t v = ((x / 4 + y / 4) % 2) ? 220 : 40;
            uint8_t *p = &rgb[(size_t{y} * size + x) * 3];
            p[0] = v;
            p[1] = static_cast<uint8_t>(255 - v);
            p[2] = 128;
        }
    return rgb;
}

void WriteFile(const fs::path &path, const std::string &bytes)
{
    // Binary mode writes the picture bytes unchanged.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace

class StartupTest : public PluginFolderTest
{
protected:
    static void SetUpTestSuite()
    {
        // One offscreen GL context is created for the whole suite and shared by every test.
        s_context = new CZNOffscreenGLContext();
        ASSERT_TRUE(s_context->Create());
    }
    static void TearDownTestSuite()
    {
        delete s_context;
        s_context = nullptr;
    }
    void SetUp() override
    {
        PluginFolderTest::SetUp();
        // Each test makes the context current again, because the Device failure case releases it.
        ASSERT_TRUE(s_context->MakeCurrent());
        // Settings of this test only, never the user's.
        CZNSettings::SetUserFolder((m_Root / "settings").c_str());
        // Copies the shipped cube plug-in so exactly one primitive plug-in loads.
        // RunsTheStepsInOrder expects a plug-in count of 1.
        Copy(Shipped("Primitives", "cube.so"), Primitives() / "cube.so");
        fs::create_directories(m_Root / "Textures");
        // One readable texture, which produces the log line "1 Textures were located and loaded".
        WriteFile(m_Root / "Textures" / "checker.png", ZnWriteRgbPng(16, 16, Checker(16)));
        // Material.sys is written as a real picture, so the material preview gets a texture.
        WriteFile(m_Root / "Material.sys", ZnWriteRgbPng(32, 32, Checker(32)));
        // Saved so TearDown can restore it and so the tests can check that start-up leaves the
        // working folder where it was.
        m_StartFolder = fs::current_path();
    }
    void TearDown() override
    {
        // The context is made current before release, because the Device case may have left it
        // released while the device is shut down.
        s_context->MakeCurrent();
        GetEditorApp()->ReleaseInstance();
        fs::current_path(m_StartFolder);
        PluginFolderTest::TearDown();
    }

    // Passes only the program name by default. The vector's data serves as argv and stays alive
    // until the call returns.
    BOOL Start(std::vector<const char *> args = {"zneditor"})
    {
        return GetEditorApp()->InitInstance(&shell, static_cast<int>(args.size()), args.data());
    }
    // The shell's and the splash's calls; the per-file steps of the current bar are only counted.
    std::vector<std::string> Journal() const { return shell.journal; }

    // Suite-wide pointer. The per-test shell is built with it, which works because SetUpTestSuite
    // runs before the first fixture object is constructed.
    static inline CZNOffscreenGLContext *s_context = nullptr;
    FakeShell shell{s_context};
    fs::path m_StartFolder;
};

TEST_F(StartupTest, RunsTheStepsInOrder)
{
    ASSERT_EQ(Start(), TRUE);
    // The overall bar declares 6 steps, but only 5 "step overall" entries appear, one after each
    // of the first five tasks. Each current-task count matches this folder: 1 plug-in and 1
    // texture.
    const std::vector<std::string> expected = {
        "cursors",
        "main frame",
        "show",
        "options bar",
        "splash",
        "overall 'Overall Progress' 6",
        "current 'Initializing Direct3D Components' 2",
        "step overall",
        "3D window",
        "step overall",
        "current 'Initializing Primitive Plugin Manager' 1",
        "step overall",
        "current 'Initializing Entity Plugin Manager' 0",
        "step overall",
        "current ' Searching for Valid Texture Formats and Caching Previews ' 1",
        "step overall",
        "current ' Searching for IWF prefabs ' 0",
        "destroy splash",
        "update views",
        "scene tree",
    };
    EXPECT_EQ(Journal(), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "step overall"), 5);

    // The log must contain exactly these lines, with no error and no extra warning beyond the
    // missing prefabs.
    const std::vector<std::string> log = LogLines("AppInit Debug.txt");
    const std::vector<std::string> expectedLog = {
        "TOVRA v1.0a Debug Information",
        "--------------------------------",
        "Debug Session Opened",
        "--------------------",
        "1 Textures were located and loaded",
        "WARNING : No prefabs could be located. There will be no prefabs on the prefabs tab",
        "Application initialized Successfully",
        "--------------------",
        "Debug Session Closed",
    };
    EXPECT_EQ(log, expectedLog);

    CZNEDITORApp *app = GetEditorApp();
    EXPECT_TRUE(app->IsInitialized());
    EXPECT_EQ(app->GetShell(), &shell);
    EXPECT_NE(app->Get3D()->GetDevice(), nullptr);
    EXPECT_EQ(app->GetPrimitivePluginManager()->GetPluginCount(), 1);
    EXPECT_EQ(app->GetEditMode(), ZNEDITMODE_BRUSH);
    EXPECT_EQ(app->GetGridSize(), 10.0f);
    EXPECT_TRUE(m_Reporter.Entries().empty());
    // Start-up must leave the working folder unchanged, even though it runs against the program
    // folder.
    EXPECT_EQ(fs::current_path(), m_StartFolder);
    EXPECT_TRUE(shell.opened.empty());

    // Shut-down lets go of everything start-up took, and the object can start again.
    app->ReleaseInstance();
    EXPECT_FALSE(app->IsInitialized());
    EXPECT_EQ(app->GetShell(), nullptr);
    EXPECT_EQ(app->GetMaterialPreviewBrush(), nullptr);
    EXPECT_EQ(app->GetMaterialPreviewTexture(), nullptr);
    EXPECT_EQ(app->Get3D()->GetDevice(), nullptr);
    EXPECT_EQ(app->GetPrimitivePluginManager()->GetPluginCount(), 0);
    EXPECT_EQ(app->GetTextureManager()->GetTextureCount(), 0u);
    shell.journal.clear();
    ASSERT_EQ(Start(), TRUE);
    EXPECT_EQ(Journal(), expected);
    // A count of 1 after the restart shows the texture scan runs again rather than keeping the
    // cleared count of 0.
    EXPECT_EQ(app->GetTextureManager()->GetTextureCount(), 1u);
}

TEST_F(StartupTest, CommandLineSceneOpensAfterStartUp)
{
    // Relative to the folder the user started in, whatever the program folder is.
    ASSERT_EQ(Start({"zneditor", "-verbose", "scenes/level.iwf", "other.iwf"}), TRUE);
    // Only the first non-option argument is opened. "-verbose" is skipped and "other.iwf" is
    // ignored. The relative path is resolved against the start folder.
    EXPECT_EQ(shell.opened, (m_StartFolder / "scenes" / "level.iwf").string());
    EXPECT_TRUE(shell.initializedAtOpen);
    EXPECT_FALSE(shell.splashAliveAtOpen);
    const std::vector<std::string> &j = shell.journal;
    const auto open = std::find(j.begin(), j.end(), "open");
    ASSERT_NE(open, j.end());
    EXPECT_EQ(std::count(j.begin(), j.end(), "open"), 1);
    // The order must be: splash destroyed, then open, then views updated.
    EXPECT_LT(std::find(j.begin(), j.end(), "destroy splash"), open);
    EXPECT_LT(open, std::find(j.begin(), j.end(), "update views"));
    EXPECT_EQ(fs::current_path(), m_StartFolder);
}

// One failure scenario. abortLine is the log line three from the end, lastShellCall is the journal
// entry left after trimming, and messages counts reporter entries.
struct ShellFailureCase {
    const char *name;
    Failing failing;
    bool removePrimitives;
    const char *abortLine;
    const char *lastShellCall;
    size_t messages; // the device and the plug-in manager report their own failures
};

class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<ShellFailureCase>
{
};

TEST_P(StartupFailureTest, StopsWithItsAbortLine)
{
    const ShellFailureCase &c = GetParam();
    shell.failing = c.failing;
    // Without the cube plug-in the primitive plug-in manager finds nothing and start-up aborts.
    if (c.removePrimitives)
        fs::remove(Primitives() / "cube.so");
    ASSERT_EQ(Start({"zneditor", "level.iwf"}), FALSE);
    // The Device case released the context, so it is made current again before the checks and the
    // teardown.
    ASSERT_TRUE(s_context->MakeCurrent());

    const std::vector<std::string> log = LogLines("AppInit Debug.txt");
    ASSERT_GE(log.size(), 3u);
    // The abort line is followed by two closing lines, the separator and "Debug Session Closed",
    // which places it at size - 3.
    EXPECT_EQ(log[log.size() - 3], c.abortLine);
    EXPECT_EQ(log.back(), "Debug Session Closed");
    EXPECT_FALSE(PluginFolderTest::HasLine(log, "Application initialized Successfully"));

    EXPECT_FALSE(GetEditorApp()->IsInitialized());
    EXPECT_EQ(m_Reporter.Entries().size(), c.messages);
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(shell.splash, nullptr); // a splash that was shown is gone
    // Nothing after the failing call but closing the splash; no texture scan after a plug-in failure.
    std::vector<std::string> j = shell.journal;
    // Removes the trailing cleanup so the failing call is last. For example, NoPrimitives ends
    // with "3D window", "step overall", the primitive current task and "destroy splash", which
    // trims down to "3D window".
    if (!j.empty() && j.back() == "destroy splash")
        j.pop_back();
    while (!j.empty() && j.back().rfind("current 'Initializing Primitive", 0) == 0)
        j.pop_back();
    while (!j.empty() && j.back() == "step overall")
        j.pop_back();
    ASSERT_FALSE(j.empty());
    EXPECT_EQ(j.back(), c.lastShellCall);
    // No entry mentions "Searching", so the texture and prefab scans never began.
    for (const std::string &entry : shell.journal)
        EXPECT_EQ(entry.find("Searching"), std::string::npos) << entry;
}

// The last argument names each instance after its case, e.g. StopsWithItsAbortLine/Device.
INSTANTIATE_TEST_SUITE_P(
    Shell, StartupFailureTest,
    ::testing::Values(
        ShellFailureCase{"MainFrame", Failing::MainFrame, false, " Failed to process Shell Commands", "main frame", 0},
        ShellFailureCase{"OptionsBar", Failing::OptionsBar, false,
                         "ABORT LEVEL ERROR: Failed to Create the Options Property Sheet", "options bar", 0},
        ShellFailureCase{"Splash", Failing::Splash, false, "ABORT LEVEL ERROR: Failed to Create the Splash Loading Screen",
                         "splash", 0},
        ShellFailureCase{"Device", Failing::Device, false, "ABORT LEVEL ERROR: Failed to initialize the D3D Wrapper",
                         "3D window", 1},
        ShellFailureCase{"NoPrimitives", Failing::Nothing, true,
                         "ABORT LEVEL ERROR : No Primtive Plugins could be located. Application will Abort",
                         "3D window", 1}),
    [](const ::testing::TestParamInfo<ShellFailureCase> &info) { return std::string(info.param.name); });

// The material preview: a sphere of radius 30 with 18 segments and 17 rings, and its texture.
TEST_F(StartupTest, MaterialPreviewSphere)
{
    ASSERT_EQ(Start(), TRUE);
    const ZNBRUSH *brush = GetEditorApp()->GetMaterialPreviewBrush();
    ASSERT_NE(brush, nullptr);
    CZNTexture *texture = GetEditorApp()->GetMaterialPreviewTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsLoaded());

    // With 18 segments and 17 rings there are 18 bands of 18 faces, 324 in all. The two polar
    // bands are triangles (36) and the 16 middle bands are quads (288).
    ASSERT_EQ(brush->GetFaceCount(), 324u);
    int triangles = 0, quads = 0;
    std::set<std::tuple<long, long, long>> positions;
    float smallestRadius = 1e9f, largestRadius = 0.0f;
    for (DWORD i = 0; i < brush->GetFaceCount(); ++i) {
        ZNFACE *face = brush->GetFace(i);
        triangles += face->GetVertexCount() == 3;
        quads += face->GetVertexCount() == 4;
        EXPECT_EQ(face->m_UWrap, 2.0f);
        EXPECT_EQ(face->m_VWrap, 2.0f);
        EXPECT_EQ(face->m_Rotation.x, 0.0f);
        EXPECT_EQ(face->m_Rotation.y, 1.5707f);
        EXPECT_EQ(face->m_Rotation.z, 0.0f);
        EXPECT_EQ(face->m_Rotation.w, 0.0f);
        EXPECT_EQ(face->m_MappingMode, 2);
        EXPECT_EQ(face->GetTexture(), texture);
        D3DXVECTOR3 centre(0, 0, 0);
        for (short k = 0; k < face->GetVertexCount(); ++k) {
            const D3DXVECTOR3 p = face->GetVector(k);
            centre += p;
            // Positions rounded to a thousandth, so the copies each face holds count once.
            positions.emplace(std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000));
            const float radius = D3DXVec3Length(&p);
            smallestRadius = std::min(smallestRadius, radius);
            largestRadius = std::max(largestRadius, radius);
            // Smooth normals point away from the centre.
            const D3DXVECTOR3 n = face->GetVertexNormal(k);
            // For a unit normal, this allows about 26 degrees of tilt away from the radial
            // direction.
            EXPECT_GT(D3DXVec3Dot(&n, &p), 0.9f * radius) << "face " << i << " vertex " << k;
        }
        // Every face is wound with its normal facing out.
        EXPECT_GT(D3DXVec3Dot(&face->m_Normal, &centre), 0.0f) << "face " << i;
    }
    EXPECT_EQ(triangles, 36);
    EXPECT_EQ(quads, 288);
    EXPECT_EQ(positions.size(), 308u);
    EXPECT_NEAR(smallestRadius, 30.0f, 1e-3f);
    EXPECT_NEAR(largestRadius, 30.0f, 1e-3f);
    // The poles lie at radius 30 on the y axis, which is 30000 in thousandths.
    EXPECT_TRUE(positions.count({0, 30000, 0}));
    EXPECT_TRUE(positions.count({0, -30000, 0}));
}

TEST_F(StartupTest, MissingMaterialPictureLeavesAnUntexturedSphere)
{
    // Not there, and a file that is no picture: both give the message once and no texture.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "not a picture" : "missing");
        fs::remove(m_Root / "Material.sys");
        if (present)
            WriteFile(m_Root / "Material.sys", "not a picture at all");
        // Cleared on each pass, so each start contributes exactly one entry.
        m_Reporter.Clear();
        ASSERT_EQ(Start(), TRUE);
        ASSERT_EQ(m_Reporter.Entries().size(), 1u);
        EXPECT_EQ(m_Reporter.Entries()[0].text, "The file Material.sys could not be found. Please reinstall Tovra\n The "
                                                 "Application will continue but may not work correctly.");
        EXPECT_EQ(m_Reporter.Entries()[0].type, static_cast<unsigned>(MB_OK));
        EXPECT_EQ(GetEditorApp()->GetMaterialPreviewTexture(), nullptr);
        const ZNBRUSH *brush = GetEditorApp()->GetMaterialPreviewBrush();
        ASSERT_NE(brush, nullptr);
        ASSERT_EQ(brush->GetFaceCount(), 324u);
        for (DWORD i = 0; i < brush->GetFaceCount(); ++i)
            EXPECT_EQ(brush->GetFace(i)->GetTexture(), nullptr);
        EXPECT_TRUE(GetEditorApp()->IsInitialized());
        // Released and the journal cleared, so the next pass starts from scratch.
        GetEditorApp()->ReleaseInstance();
        shell.journal.clear();
    }
}

// Start-up reads the four-entry recent-file list from the settings; shut-down writes it back.
TEST_F(StartupTest, RecentFileListRoundTrip)
{
    {
        CZNSettings settings;
        settings.WriteProfileString("Recent File List", "File1", "/levels/a.iwf");
        // The empty File2 and the out-of-range File5 are skipped, which leaves 2 entries in a list
        // of size 4.
        settings.WriteProfileString("Recent File List", "File2", "");
        settings.WriteProfileString("Recent File List", "File3", "/levels/c.iwf");
        settings.WriteProfileString("Recent File List", "File5", "/levels/ignored.iwf");
        settings.Flush();
    }
    ASSERT_EQ(Start(), TRUE);
    CZNRecentFileList *list = GetEditorApp()->GetRecentFileList();
    EXPECT_EQ(list->GetSize(), 4);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->Get(0), "/levels/a.iwf");
    EXPECT_EQ(list->Get(1), "/levels/c.iwf");
    EXPECT_EQ(list->Get(2), "");

    // Each added path goes to the front. Tracing from [a, c]: d gives [d, a, c], e gives [e, d, a,
    // c], c moves to the front to give [c, e, d, a], f drops a to give [f, c, e, d], and ""
    // changes nothing.
    for (const char *path : {"/levels/d.iwf", "/levels/e.iwf", "/levels/c.iwf", "/levels/f.iwf", ""})
        list->Add(path);
    GetEditorApp()->ReleaseInstance();

    CZNSettings settings;
    EXPECT_EQ(settings.GetProfileString("Recent File List", "File1"), "/levels/f.iwf");
    EXPECT_EQ(settings.GetProfileString("Recent File List", "File2"), "/levels/c.iwf");
    EXPECT_EQ(settings.GetProfileString("Recent File List", "File3"), "/levels/e.iwf");
    EXPECT_EQ(settings.GetProfileString("Recent File List", "File4"), "/levels/d.iwf");
    // Only File1 to File4 are written, so File5 keeps its old value. File1 read as a number gives
    // the default -7.
    EXPECT_EQ(settings.GetProfileString("Recent File List", "File5", "none"), "/levels/ignored.iwf");
    EXPECT_EQ(settings.GetProfileInt("Recent File List", "File1", -7), -7);
}

// A name that is not UTF-8 (Latin-1, from an old archive) keeps its bytes over a restart; UTF-8
// names are stored as text as before, so entries written as text by earlier runs still read.
TEST_F(StartupTest, RecentFileNamesKeepTheirBytesOverARestart)
{
    const std::string earlier = "/levels/\u30EC\u30D9\u30EB.iwf", utf8 = "/levels/ch\xC3\xA2teau.iwf",
                      latin1 = "/levels/ch\xE2teau.iwf";
    QString file;
    {
        // The earlier entry is written straight through QSettings as text, the same way entries
        // from earlier runs would be stored.
        QSettings settings(QStringLiteral("ZN-Level Editor"), QStringLiteral("TOVRA"));
        settings.setValue(QStringLiteral("Recent File List/File1"), QString::fromStdString(earlier));
        file = settings.fileName();
    }
    ASSERT_EQ(Start(), TRUE);
    CZNRecentFileList *list = GetEditorApp()->GetRecentFileList();
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->Get(0), earlier);
    list->Add(utf8);
    list->Add(latin1);
    GetEditorApp()->ReleaseInstance();

    // The file as another process reads it (a copy: this process keeps what it wrote in memory).
    const fs::path copy = m_Root / "copy.conf";
    // A copy is read because this process's settings object would answer from what it holds in
    // memory.
    ASSERT_TRUE(fs::copy_file(file.toStdString(), copy));
    const QSettings other(QString::fromStdString(copy.string()), QSettings::IniFormat);
    const QVariant first = other.value(QStringLiteral("Recent File List/File1"));
    // latin1 was added last, so it is File1, and it comes back as raw bytes. The UTF-8 entries
    // must still be stored as strings.
    EXPECT_EQ(first.toByteArray().toStdString(), latin1);
    for (const auto &[entry, path] : {std::pair{"File2", utf8}, std::pair{"File3", earlier}}) {
        const QVariant value = other.value(QStringLiteral("Recent File List/") + QString::fromLatin1(entry));
        EXPECT_EQ(value.typeId(), QMetaType::QString) << entry;
        EXPECT_EQ(value.toString().toStdString(), path);
    }

    ASSERT_EQ(Start(), TRUE);
    list = GetEditorApp()->GetRecentFileList();
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->Get(0), latin1);
    EXPECT_EQ(list->Get(1), utf8);
    EXPECT_EQ(list->Get(2), earlier);
}

// A user locale with a decimal comma is in force when start-up begins (the windowing toolkit
// sets it); numbers are written with a point afterwards.
TEST_F(StartupTest, CommaLocaleDoesNotReachNumbers)
{
    const fs::path locales = m_Root / "locales";
    fs::create_directories(locales);
    // Builds de_DE into the temporary folder. The test is skipped only when the build fails and no
    // usable locale is already there.
    const std::string command = "localedef -f UTF-8 -i de_DE '" + (locales / "de_DE.UTF-8").string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0 && !fs::exists(locales / "de_DE.UTF-8" / "LC_NUMERIC"))
        GTEST_SKIP() << "localedef cannot build de_DE here";
    const char *saved = std::getenv("LOCPATH");
    const std::string savedLocpath = saved ? saved : "";
    // LOCPATH points the C library at the locale folder that was just built.
    setenv("LOCPATH", locales.c_str(), 1);
    const bool set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    char before[32];
    std::snprintf(before, sizeof before, "%g", 1.5);

    const BOOL started = Start();
    char after[32];
    std::snprintf(after, sizeof after, "%g", 1.5);

    // The locale and LOCPATH are restored before any assertion, so a failure cannot leak them into
    // later tests.
    std::setlocale(LC_ALL, "C");
    if (saved)
        setenv("LOCPATH", savedLocpath.c_str(), 1);
    else
        unsetenv("LOCPATH");
    ASSERT_TRUE(set);
    EXPECT_STREQ(before, "1,5"); // the locale really was in force
    ASSERT_EQ(started, TRUE);
    EXPECT_STREQ(after, "1.5");
}
