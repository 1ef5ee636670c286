/*
 * Tests CZNTextureManager, which scans a folder tree into a singly linked list of CZNTexture
 * walked with GetFirstTexture and GetNext. The tree mixes sub-folders, zip packages and directory
 * links. The tests cover the scan order and count, lookups by file name and CRC, duplicate-name
 * numbering, reload, detach, the scan log and the editor application's start-up load.
 * TextureTreeTest points the application's program directory at a temporary folder so the
 * manager's log and textures land there, and TearDown restores it. CountingSplash records progress
 * calls so steps can be compared with GetDirectoryEntries for the same pattern and recursion.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "platform/os/splash_progress.h"
#include "render/image/image.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/debug_log.h"
#include "support/temp_dir.h"
#include "zip_fixtures.h"

namespace fs = std::filesystem;

namespace
{

// Ignores overall progress, keeps the last current-task label and step count, and counts
// StepCurrent calls; steps starts at -1 so a missing SetCurrentTask stands out.
class CountingSplash : public IZNSplashProgress
{
public:
    void SetOverallTask(const char *, int) override {}
    void StepOverall() override {}
    void SetCurrentTask(const char *text, int count) override
    {
        label = text;
        steps = count;
    }
    void StepCurrent() override { ++stepped; }
    std::string label;
    int steps = -1;
    int stepped = 0;
};

// Returns the texture names in list order, the order every name comparison below relies on.
std::vector<std::string> Names(const CZNTextureManager &manager)
{
    std::vector<std::string> names;
    for (CZNTexture *t = manager.GetFirstTexture(); t; t = t->GetNext())
        names.push_back(t->GetTextureName());
    return names;
}

std::string FileOf(const CZNTexture *texture)
{
    // The returned path is released with std::free here; a null path becomes an empty string.
    char *path = texture->GetPathAndFileName();
    std::string result = path ? path : "";
    std::free(path);
    return result;
}

// A program folder in a temporary directory: the scan log goes to its "Debug Logs/" and the
// texture tree is its "Textures/". The application's program directory points there meanwhile.
class TextureTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Directory and mip option are saved for TearDown to restore, since both belong to the
        // application object the tests share.
        savedDirectory = GetEditorApp()->GetProgramDirectory();
        savedMipMaps = GetEditorApp()->Options().m_SupportsMipMaps;
        // With mipmaps off every scanned texture gets one level; the mip-mapping test switches it
        // on to see three.
        GetEditorApp()->Options().m_SupportsMipMaps = 0; // as without a device
        fs::create_directories(dir.Path() / "Debug Logs");
        fs::create_directories(dir.Path() / "Textures");
        // The log is closed before the directory changes so the next scan opens it under the
        // temporary folder.
        CZNTextureManager::CloseLog();
        GetEditorApp()->SetProgramDirectory(dir.Path().string());
        // The trailing slash lets paths be built by plain concatenation, as in textures +
        // "Brick.bmp".
        textures = dir.File("Textures") + "/";
    }
    void TearDown() override
    {
        // Closing first releases the log file before the folder it lives in goes away.
        CZNTextureManager::CloseLog();
        GetEditorApp()->SetProgramDirectory(savedDirectory);
        GetEditorApp()->Options().m_SupportsMipMaps = savedMipMaps;
    }
    void Write(const std::string &relative, const std::string &bytes)
    {
        fs::path path = fs::path(textures) / relative;
        // Parent folders are made first so names like "sub/grass.jpg" can be written.
        fs::create_directories(path.parent_path());
        ZnWriteFile(path.string(), bytes);
    }
    std::string Log()
    {
        // Closing flushes everything written so far, so the read sees the whole log.
        CZNTextureManager::CloseLog();
        return ZnReadFile(dir.File("Debug Logs/Texture Manager.log"));
    }

    // Files, sub-folders and a package of good, duplicate, corrupt, unsupported and oddly
    // named entries.
    void BuildTree()
    {
        Write("Brick.bmp", ZnMakeBmp(16, 16, 1));
        Write("a_stone.png", ZnMakePng(24, 12, 2));
        Write("copy_of_brick.tga", ZnMakeTga(16, 16, 1)); // the same picture as Brick.bmp
        Write("notes.txt", "a text file in the texture tree");
        Write("noext", ZnMakePng(8, 8, 4));
        Write("sub/Brick.TGA", ZnMakeTga(20, 10, 3));
        Write("sub/grass.jpg", ZnMakeJpeg(16, 16, 5));
        Write(".hidden/secret.png", ZnMakePng(8, 8, 6));
        const std::string tga = ZnMakeTga(8, 8, 8);
        // dup.bmp has the size and seed of a_stone.png and is rejected by CRC though its format
        // differs; broken.tga is cut to 40 bytes, and the "../escape.png" name points outside the
        // package.
        ASSERT_TRUE(ZnWriteZip(textures + "pack.zip", {{"walls/", ""},
                                                       {"walls/rock.jpg", ZnMakeJpeg(12, 12, 7)},
                                                       {"LAVA.PNG", ZnMakePng(10, 10, 9)},
                                                       {"broken.tga", tga.substr(0, 40)},
                                                       {"readme.txt", "read me"},
                                                       {"../escape.png", ZnMakePng(6, 6, 10)},
                                                       {"dup.bmp", ZnMakeBmp(24, 12, 2)}}));
    }

    ZnTempDir dir;
    std::string textures;
    std::string savedDirectory;
    int32_t savedMipMaps = 0;
};

} // namespace

TEST_F(TextureTreeTest, ScanLoadsEveryDistinctPictureInSortedOrder)
{
    BuildTree();
    CZNTextureManager manager;
    CountingSplash splash;
    const int entries = manager.GetDirectoryEntries(textures.c_str(), "*.*", true);
    // 8 entries at the top (".hidden" counts as one), 7 package entries, 2 in "sub".
    EXPECT_EQ(entries, 16);

    // A texture is added, made current, detached and deleted before the scan; its detach leaves
    // the manager's count at 1.
    CZNTexture *chosen = new CZNTexture();
    manager.AddTexture(chosen);
    manager.SetCurrentTexture(chosen);
    ASSERT_EQ(manager.DetachTexture(chosen), 1);
    delete chosen;

    // 8 textures are listed plus the 1 detached, since the returned count does not drop on detach;
    // the splash steps once per entry counted above.
    EXPECT_EQ(manager.CacheTextures(&splash, textures.c_str(), "*.*", true), 9u); // the detached one still counts
    EXPECT_EQ(splash.stepped, entries);
    EXPECT_EQ(manager.GetCurrentTexture(), nullptr);
    // Top-level entries come in byte order (upper case before lower case), so Brick precedes
    // a_stone; package entries follow their order in the zip, and "sub" comes last as it sorts
    // after "pack.zip".
    EXPECT_EQ(Names(manager),
              (std::vector<std::string>{"Brick", "a_stone", "", "rock", "LAVA", "escape", "Brick", "grass"}));
    // A second scan of the tree finds every picture listed already and appends nothing.
    EXPECT_EQ(manager.CacheTextures(nullptr, textures.c_str(), "*.*", true), 9u);
    EXPECT_EQ(Names(manager).size(), 8u);

    std::vector<std::string> files;
    std::vector<std::string> packages;
    for (CZNTexture *t = manager.GetFirstTexture(); t; t = t->GetNext()) {
        EXPECT_EQ(t->IsLoaded(), 1);
        EXPECT_EQ(t->GetMipLevels(), 1);
        files.push_back(FileOf(t));
        packages.push_back(t->GetPackagePath() ? t->GetPackagePath() : "");
    }
    const std::string pack = textures + "pack.zip";
    // Folder textures keep their full path; package textures keep the entry name, with the package
    // path held apart.
    EXPECT_EQ(files, (std::vector<std::string>{textures + "Brick.bmp", textures + "a_stone.png", textures + "noext",
                                               "walls/rock.jpg", "LAVA.PNG", "../escape.png",
                                               textures + "sub/Brick.TGA", textures + "sub/grass.jpg"}));
    EXPECT_EQ(packages, (std::vector<std::string>{"", "", "", pack, pack, pack, "", ""}));
    // The last texture is the last one scanned, grass in "sub".
    EXPECT_EQ(manager.GetLastTexture(), manager.FindMatchByFileName("grass.jpg"));

    // Equal names are numbered in list order with a two-digit suffix; names used once stay as they
    // were.
    manager.CheckDuplicates();
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"Brick |01| ", "a_stone", "", "rock", "LAVA", "escape",
                                                        "Brick |02| ", "grass"}));

    // Nothing was written for the traversal entry.
    EXPECT_FALSE(fs::exists(dir.Path() / "escape.png"));
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "escape.png"));
}

TEST_F(TextureTreeTest, LooksTexturesUpByFileNameAndCRC)
{
    BuildTree();
    CZNTextureManager manager;
    // On an empty list both lookups return null.
    EXPECT_EQ(manager.FindMatchByCRC(0), nullptr);
    EXPECT_EQ(manager.FindMatchByFileName("Brick.bmp"), nullptr);
    manager.CacheTextures(nullptr, textures.c_str(), "*.*", true);

    struct Case {
        const char *name;
        const char *file; // expected file path of the match, null for none
    };
    const std::string brick = textures + "Brick.bmp", grass = textures + "sub/grass.jpg";
    // Matching ignores case and looks at the file name only; copy_of_brick.tga was never loaded, a
    // package folder entry is not a texture, and an empty name matches nothing although one
    // texture's name is empty.
    const Case cases[] = {
        {"brick.BMP", brick.c_str()},
        {"GRASS.JPG", grass.c_str()},
        {"rock.jpg", "walls/rock.jpg"},
        {"lava.png", "LAVA.PNG"},
        {"escape.png", "../escape.png"},
        {"copy_of_brick.tga", nullptr},
        {"walls", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CZNTexture *found = manager.FindMatchByFileName(c.name);
        if (!c.file) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(FileOf(found), c.file);
    }
    EXPECT_EQ(manager.FindMatchByFileName(nullptr), nullptr);

    for (CZNTexture *t = manager.GetFirstTexture(); t; t = t->GetNext())
        EXPECT_EQ(manager.FindMatchByCRC(t->GetCRC()), t);
    // The duplicate's picture finds the texture that was loaded first.
    CZNTexture copy((textures + "copy_of_brick.tga").c_str(), nullptr);
    EXPECT_EQ(manager.FindMatchByCRC(copy.GetCRC()), manager.FindMatchByFileName("Brick.bmp"));
    // Flipping the lowest bit of a known CRC finds nothing.
    EXPECT_EQ(manager.FindMatchByCRC(copy.GetCRC() ^ 1), nullptr);
}

// Scene files store a texture inside a package sub-folder by its entry name with the folders.
TEST_F(TextureTreeTest, NamesWithFoldersFindTheTextureByItsFileName)
{
    ASSERT_TRUE(ZnWriteZip(textures + "walls.zip", {{"walls/", ""}, {"walls/rock.bmp", ZnMakeBmp(8, 8, 11)}}));
    Write("sub/moss.tga", ZnMakeTga(8, 8, 12));
    CZNTextureManager manager;
    // The folder entry "walls/" inside the package adds no texture, so the count is 2.
    ASSERT_EQ(manager.CacheTextures(nullptr, textures.c_str(), "*.*", true), 2u);

    struct Case {
        const char *name;
        const char *file; // expected file path of the match, null for none
    };
    const std::string moss = textures + "sub/moss.tga";
    // Lookup uses the part after the last slash or backslash, case-insensitively; a trailing
    // separator or a missing extension matches nothing.
    const Case cases[] = {
        {"walls/rock.bmp", "walls/rock.bmp"},
        {"walls\\rock.bmp", "walls/rock.bmp"},
        {"WALLS/Rock.BMP", "walls/rock.bmp"},
        {"other\\walls/rock.bmp", "walls/rock.bmp"},
        {"sub\\moss.tga", moss.c_str()},
        {"C:\\maps\\textures\\sub\\MOSS.TGA", moss.c_str()},
        {"walls/", nullptr},
        {"walls/rock", nullptr},
        {"walls/rock.bmp/", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CZNTexture *found = manager.FindMatchByFileName(c.name);
        if (!c.file) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(FileOf(found), c.file);
    }
}

TEST_F(TextureTreeTest, ScanLogTellsWhatHappenedToEveryEntry)
{
    BuildTree();
    CZNTextureManager manager;
    manager.CacheTextures(nullptr, textures.c_str(), "*.*", true);
    const std::string log = Log();
    const std::string pack = textures + "pack.zip";
    const std::vector<std::string> expected = {
        "TOVRA v1.0a Debug Information",
        "Initializing Texture Manager in folder - " + textures + "*.*\r\n",
        " WARNING :" + textures + ".hidden is an invalid image file                 \r\n",
        textures + "Brick.bmp is a valid image file                   \r\n",
        textures + "Brick.bmp Was Successfully Loaded.      \r\n",
        "\nWARNING:Image " + textures +
            "copy_of_brick.tga already Matched the CRC of an already loaded Texture. It will NOT be loaded \n  \r\n",
        " WARNING :" + textures + "notes.txt is an invalid image file                 \r\n",
        "\n" + pack + " is a valid Package file . Searching for Valid Images inside       \n \r\n",
        "walls/rock.jpg extension matches supported Types. Attempting to Load...        \r\n",
        "walls/rock.jpg In Package " + pack + " Was Successfully Loaded.      \r\n",
        "WARNING: broken.tga could NOT be loaded.      \r\n",
        "\nWARNING:Image dup.bmp already Matched the CRC of an already loaded Texture. It will NOT be loaded \n  \r\n",
        "Initializing Texture Manager in folder - " + textures + "sub/*.*\r\n",
        textures + "sub/grass.jpg Was Successfully Loaded.      \r\n",
        "Leaving Directory\r\n",
    };
    size_t from = 0;
    for (const std::string &line : expected) {
        // Each line is searched from where the previous one was found, so the lines must appear in
        // this order; a missing line leaves the position as it was, so later lines are still
        // checked.
        size_t at = log.find(line, from);
        EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << line;
        if (at != std::string::npos)
            from = at;
    }
    // Entries of other kinds are not tried, hidden folders not entered.
    EXPECT_EQ(log.find("readme.txt"), std::string::npos);
    EXPECT_EQ(log.find("secret.png"), std::string::npos);
    // Package folder entries are not tried as images.
    EXPECT_EQ(log.find("walls/ extension"), std::string::npos);
}

TEST_F(TextureTreeTest, PatternsRecursionAndMissingFolders)
{
    BuildTree();
    struct Case {
        const char *pattern;
        bool recurse;
        DWORD count;
    };
    // The pattern applies to folders as well: "s*" enters "sub" but finds nothing there.
    const Case cases[] = {
        {"*.*", false, 6}, {"*", true, 8},  {"*.PNG", true, 1},
        {"b*", true, 1},   {"s*", true, 0}, {"?????.bmp", false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        CZNTextureManager manager;
        CountingSplash splash;
        EXPECT_EQ(manager.CacheTextures(&splash, textures.c_str(), c.pattern, c.recurse), c.count);
        // Each pattern and recursion setting steps the splash exactly as many times as
        // GetDirectoryEntries counts for them.
        EXPECT_EQ(splash.stepped, manager.GetDirectoryEntries(textures.c_str(), c.pattern, c.recurse));
    }
    CZNTextureManager manager;
    // A missing folder counts no entries, loads nothing and leaves the list empty.
    EXPECT_EQ(manager.GetDirectoryEntries(dir.File("no such folder").c_str(), "*.*", true), 0);
    EXPECT_EQ(manager.CacheTextures(nullptr, dir.File("no such folder").c_str(), "*.*", true), 0u);
    EXPECT_EQ(manager.GetFirstTexture(), nullptr);
}

TEST_F(TextureTreeTest, LinksBackIntoTheTreeAreNotFollowedAgain)
{
    BuildTree();
    // "back" leads to the tree's root, "self" resolves to "sub" itself, and "zz_sub_again" to
    // "sub" from the top.
    fs::create_directory_symlink(textures, textures + "sub/back");
    fs::create_directory_symlink(".", textures + "sub/self");
    fs::create_directory_symlink(textures + "sub", textures + "zz_sub_again");
    CZNTextureManager manager;
    CountingSplash splash;
    const int entries = manager.GetDirectoryEntries(textures.c_str(), "*.*", true);
    // Eight textures, not nine: no texture was detached here, and the second visit to "sub" adds
    // no picture whose CRC is already known.
    EXPECT_EQ(manager.CacheTextures(&splash, textures.c_str(), "*.*", true), 8u);
    EXPECT_EQ(splash.stepped, entries);
    // The folder reached a second time by another link is scanned, but its pictures are known.
    const std::string log = Log();
    EXPECT_NE(log.find("Initializing Texture Manager in folder - " + textures + "zz_sub_again/*.*"), std::string::npos);
    EXPECT_EQ(log.find("sub/back/*.*"), std::string::npos);
    EXPECT_EQ(log.find("sub/self/*.*"), std::string::npos);
}

TEST_F(TextureTreeTest, MipMappingDevicesGiveScannedTexturesThreeLevels)
{
    Write("one.bmp", ZnMakeBmp(8, 8, 1));
    GetEditorApp()->Options().m_SupportsMipMaps = 1;
    CZNTextureManager manager;
    // One 8 × 8 bitmap loads; with mipmaps supported it gets three levels instead of one.
    ASSERT_EQ(manager.CacheTextures(nullptr, textures.c_str(), "*.*", true), 1u);
    EXPECT_EQ(manager.GetFirstTexture()->GetMipLevels(), 3);
}

TEST_F(TextureTreeTest, ReloadKeepsNamesAndListsFailuresAsNotLoaded)
{
    BuildTree();
    CZNTextureManager manager;
    manager.CacheTextures(nullptr, textures.c_str(), "*.*", true);
    manager.CheckDuplicates();
    const std::vector<std::string> names = Names(manager);
    std::vector<DWORD> crcs;
    for (CZNTexture *t = manager.GetFirstTexture(); t; t = t->GetNext())
        crcs.push_back(t->GetCRC());

    fs::remove(textures + "sub/grass.jpg");
    // Reloading keeps each texture's name, numbered ones included, and its place in the list.
    manager.ReloadTextures();
    EXPECT_EQ(Names(manager), names);
    size_t i = 0;
    for (CZNTexture *t = manager.GetFirstTexture(); t; t = t->GetNext(), ++i) {
        SCOPED_TRACE(names[i]);
        // The deleted grass.jpg is the last texture; it stays listed but reports not loaded with
        // CRC 0, while all others keep their CRC.
        const bool gone = t == manager.GetLastTexture();
        EXPECT_EQ(t->IsLoaded(), gone ? 0 : 1);
        EXPECT_EQ(t->GetCRC(), gone ? 0u : crcs[i]);
    }
    EXPECT_EQ(i, names.size());
}

TEST(TextureManager, NumbersEqualNamesInListOrder)
{
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases = {
        {{"Brick", "Stone", "Brick", "Brick"}, {"Brick |01| ", "Stone", "Brick |02| ", "Brick |03| "}},
        {{"Brick", "brick"}, {"Brick", "brick"}},
        {{"a", "b"}, {"a", "b"}},
        {{}, {}},
    };
    Case eleven;
    for (int i = 1; i <= 11; ++i) {
        eleven.names.push_back("Brick");
        char suffix[16];
        // Numbers below 10 get a leading zero, so the 9th Brick is " |09| " and the 11th " |11| ".
        std::snprintf(suffix, sizeof(suffix), i < 10 ? " |0%d| " : " |%d| ", i);
        eleven.expected.push_back(std::string("Brick") + suffix);
    }
    cases.push_back(eleven);
    for (const Case &c : cases) {
        CZNTextureManager manager;
        for (const std::string &name : c.names) {
            CZNTexture *texture = new CZNTexture();
            texture->SetTextureName(name.c_str());
            manager.AddTexture(texture);
        }
        EXPECT_EQ(manager.GetTextureCount(), c.names.size());
        manager.CheckDuplicates();
        EXPECT_EQ(Names(manager), c.expected);
    }
    CZNTextureManager manager;
    // RenameDuplicates with null returns 0, and a null texture is not added to the list or the
    // count.
    EXPECT_EQ(manager.RenameDuplicates(nullptr), 0);
    manager.AddTexture(nullptr);
    EXPECT_EQ(manager.GetTextureCount(), 0u);
    EXPECT_EQ(manager.GetLastTexture(), nullptr);
}

TEST(TextureManager, DetachUnlinksWithoutDeleting)
{
    CZNTextureManager manager;
    CZNTexture *a = new CZNTexture(), *b = new CZNTexture(), *c = new CZNTexture();
    a->SetTextureName("a");
    b->SetTextureName("b");
    c->SetTextureName("c");
    manager.AddTexture(a);
    manager.AddTexture(b);
    manager.AddTexture(c);
    CZNTexture stranger;
    // A texture not in the list and a null pointer both return 0 and leave the list as it was.
    EXPECT_EQ(manager.DetachTexture(&stranger), 0);
    EXPECT_EQ(manager.DetachTexture(nullptr), 0);
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"a", "b", "c"}));

    EXPECT_EQ(manager.DetachTexture(b), 1);
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"a", "c"}));
    // The detached texture's next link is cleared, so it no longer reaches into the list.
    EXPECT_EQ(b->GetNext(), nullptr);
    EXPECT_EQ(manager.DetachTexture(a), 1);
    EXPECT_EQ(manager.GetFirstTexture(), c);
    EXPECT_EQ(manager.DetachTexture(c), 1);
    EXPECT_EQ(manager.GetFirstTexture(), nullptr);
    // The count stays 3 after all three are detached, since it counts additions, not the list's
    // length.
    EXPECT_EQ(manager.GetTextureCount(), 3u);
    // A second detach of the same texture returns 0; the caller owns and deletes detached
    // textures.
    EXPECT_EQ(manager.DetachTexture(c), 0);
    delete a;
    delete b;
    delete c;
}

TEST_F(TextureTreeTest, StartUpScanUsesTheProgramsTextureFolder)
{
    // The application as before start-up, with a texture manager of its own: textures that tests
    // before this one lent it and took back still count, since taking one back keeps the count.
    GetEditorApp()->ReleaseInstance();
    CZNDebugLog startup(dir.File("Debug Logs/AppInit Debug.txt").c_str());
    CountingSplash splash;
    // After ReleaseInstance the application hands out a fresh manager, which starts at 0.
    CZNTextureManager *manager = GetEditorApp()->GetTextureManager();
    ASSERT_EQ(manager->GetTextureCount(), 0u);

    // An empty tree: a warning, no duplicate check.
    EXPECT_EQ(GetEditorApp()->LoadTextures(&splash, &startup), 0u);
    EXPECT_EQ(splash.label, " Searching for Valid Texture Formats and Caching Previews ");
    // The empty tree sets the current task with zero steps.
    EXPECT_EQ(splash.steps, 0);

    Write("Brick.bmp", ZnMakeBmp(8, 8, 1));
    Write("sub/Brick.tga", ZnMakeTga(8, 8, 2));
    Write("notes.txt", "text");
    EXPECT_EQ(GetEditorApp()->LoadTextures(&splash, &startup), 2u);
    // Four entries are counted: Brick.bmp, notes.txt, the "sub" folder and sub/Brick.tga; stepped
    // is 4 because the empty scan stepped none.
    EXPECT_EQ(splash.steps, 4);
    EXPECT_EQ(splash.stepped, 4);
    // The numbered names show that LoadTextures runs the duplicate check when textures are found.
    EXPECT_EQ(Names(*manager), (std::vector<std::string>{"Brick |01| ", "Brick |02| "}));
    // Without a splash window the scan works the same.
    EXPECT_EQ(GetEditorApp()->LoadTextures(nullptr, nullptr), 2u);
    // Closing the start-up log flushes it before the file is read.
    startup.Close();
    const std::string log = ZnReadFile(dir.File("Debug Logs/AppInit Debug.txt"));
    EXPECT_NE(log.find("WARNING : No Textures could be located. The editor will have no textures loaded\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("2 Textures were located and loaded\r\n"), std::string::npos);

    // Leave the application's manager empty for other tests: shut-down deletes the textures.
    GetEditorApp()->ReleaseInstance();
}
