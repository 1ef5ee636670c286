// The prefab manager: scans of a folder tree written by the test, duplicate numbering, the log,
// and a thumbnail drawn into a drawing context.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "fileio/memory_stream_io.h"
#include "fileio/prefab.h"
#include "fileio/prefab_manager.h"
#include "fileio/scene_context.h"
#include "iwf_image.h"
#include "platform/os/splash_progress.h"
#include "render/image/image.h"
#include "support/gdi_canvas.h"
#include "support/named_pipe.h"
#include "support/temp_dir.h"

namespace
{

namespace fs = std::filesystem;

// Records the current task's label and step count and counts StepCurrent calls; the overall task
// is ignored.
struct CountingProgress : IZNSplashProgress {
    void SetOverallTask(const char *, int) override {}
    void StepOverall() override {}
    void SetCurrentTask(const char *label, int steps) override
    {
        this->label = label;
        this->steps = steps;
    }
    void StepCurrent() override { ++stepped; }
    std::string label;
    int steps = 0;
    int stepped = 0;
};

// One program folder for the process (tests run as parallel processes, each its own folder): the
// log is opened there by the first scan and stays open.
const fs::path &ProgramFolder()
{
    // Named by process id so that parallel test processes never share a folder or a log.
    static const fs::path folder = fs::path(ZN_TEST_TMP_DIR) / ("prefab_program_" + std::to_string(getpid()));
    // Runs once per process: clears any leftover folder and creates the log folder the scan writes
    // into.
    static bool made = [] {
        fs::remove_all(folder);
        fs::create_directories(folder / "Debug Logs");
        return true;
    }();
    (void)made;
    return folder;
}

class PrefabManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The app and the scan context must both name the same folder for the log and the start-up
        // scan.
        GetEditorApp()->SetProgramDirectory(ProgramFolder().string() + "/");
        // A scan only tests files; its context names the program folder for the log.
        context.ProgramDirectory = ProgramFolder().string() + "/";
        root = dir.Path() / "Prefabs";
        fs::create_directories(root);
        // The log is shared by all tests in the process, so its length now marks where this test's
        // lines begin.
        logStart = ZnReadFile(LogPath()).size();
    }

    static std::string LogPath() { return (ProgramFolder() / "Debug Logs" / "PrefabsManager.log").string(); }
    // What the log got since the test began.
    std::string NewLog() const { return ZnReadFile(LogPath()).substr(logStart); }

    void WriteIwf(const fs::path &path)
    {
        fs::create_directories(path.parent_path());
        // A file holding only the signature chunk, which these scans accept as a valid IWF file.
        const IwfBytes bytes = IwfBuild({IwfSignature()});
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    void WriteText(const fs::path &path, const std::string &text)
    {
        fs::create_directories(path.parent_path());
        // Used for files that must fail validation whatever their extension.
        std::ofstream(path, std::ios::binary) << text;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // Walks the prefab list from GetFirst through GetNext, in list order.
        for (CZNPrefab *p = manager.GetFirst(); p; p = p->GetNext())
            names.emplace_back(p->GetName());
        return names;
    }

    // root is created under this directory in SetUp.
    ZnTempDir dir;
    fs::path root;
    size_t logStart = 0;
    ZNSCENECONTEXT context;
    CZNPrefabManager manager;
};

} // namespace

TEST_F(PrefabManagerTest, RootAndSubFolderGiveNumberedPrefabsInTheirCategories)
{
    WriteIwf(root / "a.iwf");
    WriteText(root / "b.txt", "not a scene");
    WriteIwf(root / "Rocks" / "a.iwf");
    CountingProgress progress;
    const std::string folder = root.string() + "/";
    // Root: ".", "..", a.iwf, b.txt, Rocks; Rocks: ".", "..", a.iwf.
    EXPECT_EQ(manager.CountFiles(folder.c_str(), "*.*", true), 5u + 3u);
    // Returns prefabs made, 2: b.txt fails validation, and each folder becomes a category.
    ASSERT_EQ(manager.ScanFolder(context, &progress, folder.c_str(), "*.*", "<General>", true), 2u);
    EXPECT_EQ(progress.stepped, 3);
    ASSERT_EQ(manager.GetCategoryCount(), 2);
    EXPECT_STREQ(manager.GetCategoryName(0), "<General>");
    EXPECT_STREQ(manager.GetCategoryName(1), "Rocks");
    manager.NumberDuplicateNames();
    // The listing is sorted by bytes: "Rocks" comes before "a.iwf".
    EXPECT_EQ(Names(), (std::vector<std::string>{"a |01| ", "a |02| "}));
    EXPECT_EQ(manager.GetFirst()->GetCategory(), 1);
    EXPECT_EQ(manager.GetFirst()->GetPath(), folder + "Rocks/a.iwf");
    EXPECT_EQ(manager.GetFirst()->GetNext()->GetCategory(), 0);
    EXPECT_EQ(manager.GetFirst()->GetNext()->GetPath(), folder + "a.iwf");
    // After a scan the first prefab becomes current, and its name is kept without the suffix.
    EXPECT_EQ(manager.GetCurrent(), manager.GetFirst());
    EXPECT_STREQ(manager.GetCurrentName(), "a");

    const std::string log = NewLog();
    for (const std::string &line :
         {"Initializing Prefab Manager in folder - " + folder + "*.*", "File " + folder + "a.iwf Found",
          "File " + folder + "a.iwf Successfully Validated is a Valid IWF file", std::string("Prefab a was successfully created"),
          "WARNING : File " + folder + "b.txt is NOT a valid IWF file",
          "Initializing Prefab Manager in folder - " + folder + "Rocks/*.*",
          std::string("2 Prefabs were located and loaded ")})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    // Release keeps the names the Prefabs page chooses by.
    manager.SetCurrentCategory("Rocks");
    manager.Release();
    // Release empties the list, the count and the category table.
    EXPECT_EQ(manager.GetFirst(), nullptr);
    EXPECT_EQ(manager.GetCount(), 0u);
    EXPECT_EQ(manager.GetCurrent(), nullptr);
    EXPECT_EQ(manager.GetCategoryCount(), 0);
    EXPECT_STREQ(manager.GetCurrentName(), "a");
    EXPECT_EQ(manager.GetCurrentCategory(), "Rocks");
}

TEST_F(PrefabManagerTest, TenEqualNamesAndNamesDifferingInCase)
{
    for (int i = 0; i < 10; ++i)
        WriteIwf(root / ("s" + std::to_string(i)) / "wall.iwf");
    WriteIwf(root / "Door.iwf");
    WriteIwf(root / "door.iwf");
    WriteIwf(root / "noextension");
    // 10 walls + Door + door + noextension = 13: validation goes by content, not extension.
    ASSERT_EQ(manager.ScanFolder(context, nullptr, root.c_str(), "*.*", "<General>", true), 13u);
    manager.NumberDuplicateNames();
    std::vector<std::string> expected = {"Door", "door", "noextension"};
    for (int i = 1; i <= 10; ++i)
        expected.push_back(i < 10 ? "wall |0" + std::to_string(i) + "| " : "wall |10| ");
    EXPECT_EQ(Names(), expected);
}

TEST_F(PrefabManagerTest, SubSubFolderIsCountedOnceAndNotScanned)
{
    WriteIwf(root / "Rocks" / "Deep" / "x.iwf");
    WriteIwf(root / "Rocks" / "Deep" / "y.iwf");
    WriteText(root / "fake.iwf", "IWF but not really");
    // Root: ".", "..", fake.iwf, Rocks; Rocks: ".", "..", Deep.
    EXPECT_EQ(manager.CountFiles(root.c_str(), "*.*", true), 4u + 3u);
    EXPECT_EQ(manager.ScanFolder(context, nullptr, root.c_str(), "*.*", "<General>", true), 0u);
    // Rocks is still a category even though it yields no prefab.
    EXPECT_EQ(manager.GetCategoryCount(), 2);
    EXPECT_EQ(manager.GetCurrent(), nullptr);
    EXPECT_NE(NewLog().find("fake.iwf is NOT a valid IWF file"), std::string::npos);
}

// A named pipe in the Prefabs folder is skipped without waiting on it.
TEST_F(PrefabManagerTest, APipeIsSkippedWithoutWaiting)
{
    WriteIwf(root / "a.iwf");
    ZnNamedPipe pipe((root / "pipe.iwf").string());
    ASSERT_TRUE(pipe.IsMade());
    EXPECT_EQ(manager.ScanFolder(context, nullptr, root.c_str(), "*.*", "<General>", true), 1u);
    EXPECT_NE(NewLog().find("WARNING : File " + (root / "pipe.iwf").string() + " could not be opened for reading"),
              std::string::npos);
    // The pipe must be opened without blocking; Waited tells whether anything waited on it.
    EXPECT_FALSE(pipe.Waited());
}

TEST_F(PrefabManagerTest, MissingFolderWarnsAndLeavesTheListEmpty)
{
    const std::string missing = (dir.Path() / "Nowhere").string();
    // A missing folder counts as 0 entries rather than failing.
    EXPECT_EQ(manager.CountFiles(missing.c_str(), "*.*", true), 0u);
    EXPECT_EQ(manager.ScanFolder(context, nullptr, missing.c_str(), "*.*", "<General>", true), 0u);
    EXPECT_NE(NewLog().find(" WARNING: No Prefab files were located!!!"), std::string::npos);
}

TEST_F(PrefabManagerTest, CategoryTableStopsAt256AndCutsLongNames)
{
    const std::string longName(300, 'c');
    WriteIwf(root / longName.substr(0, 250) / "a.iwf");
    for (int i = 0; i < 260; ++i)
        fs::create_directories(root / ("d" + std::to_string(1000 + i)));
    // Asks for 1 + 1 + 260 categories: the root, the long-named folder and the d-folders.
    manager.ScanFolder(context, nullptr, root.c_str(), "*.*", longName.c_str(), true);
    EXPECT_EQ(manager.GetCategoryTotal(), 256u);
    // The root category's 300-byte name is cut to 253 bytes.
    EXPECT_EQ(std::string(manager.GetCategoryName(0)), longName.substr(0, 253));
}

TEST_F(PrefabManagerTest, StartUpScanOfTheProgramFolder)
{
    fs::remove_all(ProgramFolder() / "Prefabs");
    WriteIwf(ProgramFolder() / "Prefabs" / "x.iwf");
    WriteIwf(ProgramFolder() / "Prefabs" / "Trees" / "x.iwf");
    CountingProgress progress;
    // LoadPrefabs scans the Prefabs folder under the program folder and returns the prefab count.
    EXPECT_EQ(GetEditorApp()->LoadPrefabs(&progress, nullptr), 2u);
    EXPECT_EQ(progress.label, " Searching for IWF prefabs ");
    // 7 steps, equal to the entries as CountFiles counts them: 4 in Prefabs and 3 in Trees.
    EXPECT_EQ(progress.steps, 2 + 2 + 2 + 1);
    CZNPrefabManager *app = GetEditorApp()->GetPrefabManager();
    EXPECT_STREQ(app->GetFirst()->GetName(), "x |01| ");
    app->Release();
    fs::remove_all(ProgramFolder() / "Prefabs");
}

TEST_F(PrefabManagerTest, ThumbnailIsDrawnUnscaledAtItsPlace)
{
    CZNPrefab prefab;
    ZnCanvas canvas(16, 12, RGB(0, 0, 0));
    // With no thumbnail set, drawing fails.
    EXPECT_FALSE(prefab.DrawThumbnail(&canvas.Dc(), 0, 0, 0, 0));
    auto *image = new CZNImage;
    ASSERT_TRUE(image->AllocImageMem(3, 2, 8, false));
    RGBQUAD *palette = image->GetPalette();
    ASSERT_NE(palette, nullptr);
    // RGBQUAD order is blue, green, red, so index 1 is pure blue.
    palette[1] = {255, 0, 0, 0}; // blue
    palette[2] = {0, 255, 0, 0}; // green
    palette[3] = {0, 0, 255, 0}; // red
    const BYTE indices[6] = {1, 2, 3, 3, 2, 1}; // top row, then bottom row
    std::memcpy(image->GetRedPlane(), indices, 6);
    prefab.SetThumbnail(image);
    // A null drawing context fails even when a thumbnail is set.
    EXPECT_FALSE(prefab.DrawThumbnail(nullptr, 0, 0, 0, 0));
    ASSERT_TRUE(prefab.DrawThumbnail(&canvas.Dc(), 5, 4, 0, 0));
    // Top-left index 1 is blue, which RGB(r, g, b) writes as RGB(0, 0, 255); the image is placed
    // at (5, 4).
    EXPECT_EQ(canvas.At(5, 4), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(6, 4), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(7, 4), RGB(255, 0, 0));
    // The second row of indices lands on y = 5, so rows are not flipped.
    EXPECT_EQ(canvas.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(7, 5), RGB(0, 0, 255));
    // Pixels just outside the 3 × 2 area stay black, so the image is not scaled.
    EXPECT_EQ(canvas.At(8, 4), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(4, 4), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(5, 6), RGB(0, 0, 0));
}
