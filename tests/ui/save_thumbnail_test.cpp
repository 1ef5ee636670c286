// Every save the designer makes through the window carries a thumbnail of what it saves: Save,
// Save As, As Prefab and As File (with the thumbnail option) each write a 106 x 106 8-bit picture
// rendered by the 3D view, in which the level's two textured cubes stand out from the white. The
// open-scene dialog's preview and the Prefabs page then draw that picture, not the default one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "fileio/file_stream_io.h"
#include "fileio/iwf_export_options.h"
#include "fileio/iwf_scene.h"
#include "fileio/prefab_manager.h"
#include "platform/d3d9/direct3d_device9.h"
#include "platform/d3d9/offscreen_gl_context.h"
#include "platform/os/command_ids.h"
#include "platform/os/settings.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/image/image.h"
#include "render/texture.h"
#include "scene/brush.h"
#include "support/thumbnail_pixels.h"
#include "ui/3d_view_widget.h"
#include "ui/main_frame_fixture.h"
#include "ui/dialogs/open_scene_dialog.h"
#include "ui/options/options_bar.h"
#include "ui/options/options_sheet.h"
#include "ui/options/prefab_list_box.h"
#include "ui/options/prefabs_page.h"
#include "ui/dialogs/scene_preview_wnd.h"

namespace
{

constexpr UINT kSave = 57603, kSaveAs = 57604;

struct SaveCase {
    const char *name;
    UINT command;
    bool selects; // the command saves the selection
};

const SaveCase kSaves[] = {{"Save", kSave, false},
                           {"SaveAs", kSaveAs, false},
                           {"AsPrefab", ZNCMD_FILE_EXPORT_PREFAB, true},
                           {"AsFile", ZNCMD_FILE_EXPORT_FILE, true}};

class SaveThumbnailTest : public ZnShownFrameTest, public ::testing::WithParamInterface<SaveCase>
{
protected:
    void SetOptions() override
    {
        ZnShownFrameTest::SetOptions();
        GetEditorApp()->Options().m_Initialized = 1;
    }
    void SetUp() override
    {
        ZnShownFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        context = std::make_unique<CZNOffscreenGLContext>();
        ASSERT_TRUE(context->Create());
        ASSERT_TRUE(context->MakeCurrent());
        CZN3DViewWidget *pane = Pane();
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(D3D()->Initialize(pane), 1);
        D3D()->SetRenderMode(4);
        const D3DXVECTOR3 origin(0, 0, 0), look(0, 0, 1), up(0, 1, 0), right(1, 0, 0);
        D3D()->GetCamera()->SetPositionAndAxes(&origin, &look, &up, &right, 1);
        texture = std::make_unique<CZNTexture>((std::string(ZN_TEST_DATA_DIR) + "/3ds/IMAGE1.jpg").c_str(), nullptr);
        ASSERT_TRUE(texture->IsLoaded());
        // Two textured cubes in front of the camera near the left and right sides of the square
        // thumbnail frame (at depth 210 its half width is 121), where a pane narrower than the
        // square does not reach.
        for (float x : {-95.0f, 95.0f}) {
            ZNBRUSH *cube = Box({x - 20, -20, 210}, {x + 20, 20, 250});
            cube->SetTexture(texture.get(), 0);
            cubes.push_back(cube);
        }
        frame->SetFileDialog([this](ZNFILEDIALOG, std::string *path) {
            *path = target;
            return true;
        });
        frame->SetExportDialog([this](std::string *path, int *type) {
            *path = target;
            *type = 1;
            return true;
        });
        frame->SetExportOptionsDialog([](IWFEXPORTOPTIONS *options) {
            options->Option[IWFOPT_THUMBNAIL] = 1;
            return true;
        });
    }
    void TearDown() override
    {
        Band()->Clear(1, 0);
        doc->DeleteContents();
        D3D()->Shutdown();
        ZnShownFrameTest::TearDown();
    }
    void ResetApp() override
    {
        ZnShownFrameTest::ResetApp();
        GetEditorApp()->Options().m_Initialized = 0;
    }
    static CZN3D *D3D() { return GetEditorApp()->Get3D(); }
    // The 3D pane (a plain widget: Qt's casts do not know it).
    CZN3DViewWidget *Pane() const
    {
        for (QWidget *child : frame->findChildren<QWidget *>())
            if (auto *widget = dynamic_cast<CZN3DViewWidget *>(child))
                return widget;
        return nullptr;
    }

    std::unique_ptr<CZNOffscreenGLContext> context;
    std::unique_ptr<CZNTexture> texture;
    std::vector<ZNBRUSH *> cubes;
    // Runs the case's command (on both cubes selected when it saves the selection) and reads the
    // 106 x 106 thumbnail the written file holds.
    void SaveAndReadThumbnail(CZNImage *thumbnail)
    {
        const SaveCase &c = GetParam();
        if (c.selects)
            for (ZNBRUSH *cube : cubes)
                Add(ZNSELECT_BRUSH, cube);
        frame->RunCommand(c.command);
        QCoreApplication::processEvents();
        ASSERT_TRUE(reporter.Entries().empty()) << reporter.Entries()[0].text;
        CZNFileStreamIO stream(target.c_str(), ZNSTREAM_READ);
        ASSERT_TRUE(stream.IsOpen());
        CZNIWFScene reader(CZNEDITORDoc::SceneContext(false));
        ASSERT_TRUE(reader.LoadThumbnail(stream, thumbnail));
        ASSERT_EQ(thumbnail->GetWidth(), 106u);
        ASSERT_EQ(thumbnail->GetHeight(), 106u);
    }

    std::string target = dir.File("saved.iwf");
};


TEST_P(SaveThumbnailTest, TheSavedFileHoldsAThumbnailShowingTheCubes)
{
    CZNImage thumbnail;
    ASSERT_NO_FATAL_FAILURE(SaveAndReadThumbnail(&thumbnail));
    EXPECT_EQ(thumbnail.GetBitsPerPixel(), 8);

    // White where there is no cube: the corners and the gap between the cubes.
    const unsigned white = ZnThumbnailRgb(thumbnail, 0, 0);
    EXPECT_FALSE(ZnStandsOut(white, 0xFFFFFF));
    EXPECT_FALSE(ZnStandsOut(ZnThumbnailRgb(thumbnail, 105, 105), white));
    EXPECT_FALSE(ZnStandsOut(ZnThumbnailRgb(thumbnail, 53, 53), white));
    // Each cube's middle: a cube at x = +-95 and depth 230 lands 0.72 of the half width from the
    // middle (95 / 230 / tan 30 degrees).
    EXPECT_TRUE(ZnStandsOut(ZnThumbnailRgb(thumbnail, 14, 53), white));
    EXPECT_TRUE(ZnStandsOut(ZnThumbnailRgb(thumbnail, 91, 53), white));

    // The window's device is back at the window's size.
    D3DVIEWPORT9 viewport = {};
    D3D()->GetDevice()->GetViewport(&viewport);
    RECT client = {};
    Pane()->GetClientRect(&client);
    EXPECT_EQ(viewport.Width, static_cast<DWORD>(client.right));
    EXPECT_EQ(viewport.Height, static_cast<DWORD>(client.bottom));
}

INSTANTIATE_TEST_SUITE_P(Commands, SaveThumbnailTest,
                         ::testing::ValuesIn(kSaves),
                         [](const ::testing::TestParamInfo<SaveCase> &info) { return info.param.name; });

// The same saves into the program's prefabs folder, with the program's default picture at hand.
class SavedThumbnailShownTest : public SaveThumbnailTest
{
protected:
    void SetOptions() override
    {
        SaveThumbnailTest::SetOptions();
        savedProgramDir = GetEditorApp()->GetProgramDirectory();
        const std::filesystem::path program = dir.Path() / "program";
        std::filesystem::create_directories(program / "Debug Logs");
        std::filesystem::create_directories(program / "Prefabs");
        std::filesystem::copy(std::filesystem::path(ZN_PROGRAM_DIR) / "Resources", program / "Resources",
                              std::filesystem::copy_options::recursive);
        GetEditorApp()->SetProgramDirectory(program.string() + "/");
        target = (program / "Prefabs" / "saved.iwf").string();
    }
    void ResetApp() override
    {
        SaveThumbnailTest::ResetApp();
        GetEditorApp()->GetPrefabManager()->Release();
        GetEditorApp()->GetPrefabManager()->SetCurrentName(nullptr);
        GetEditorApp()->GetPrefabManager()->SetCurrentCategory("");
        GetEditorApp()->SetProgramDirectory(savedProgramDir);
    }

    std::string savedProgramDir;
};

// How many of the picture's pixels the shot shows exactly, the picture's top left at `at`.
int PixelsShown(const QImage &shot, QPoint at, const CZNImage &picture)
{
    int shown = 0;
    for (unsigned y = 0; y < picture.GetHeight(); ++y)
        for (unsigned x = 0; x < picture.GetWidth(); ++x)
            shown += (shot.pixel(at.x() + static_cast<int>(x), at.y() + static_cast<int>(y)) & 0xFFFFFF) ==
                     ZnThumbnailRgb(picture, x, y);
    return shown;
}

TEST_P(SavedThumbnailShownTest, TheOpenDialogAndThePrefabsPageDrawTheSavedPicture)
{
    CZNImage saved, fallback;
    ASSERT_NO_FATAL_FAILURE(SaveAndReadThumbnail(&saved));
    ASSERT_TRUE(fallback.LoadResourceImage(
        reinterpret_cast<const char *>(static_cast<uintptr_t>(CZNScenePreviewWnd::kDefaultPicture))));
    const int all = 106 * 106;
    // The two pictures differ widely, so a preview cannot be both.
    int alike = 0;
    for (unsigned y = 0; y < 106; ++y)
        for (unsigned x = 0; x < 106; ++x)
            alike += ZnThumbnailRgb(saved, x, y) == ZnThumbnailRgb(fallback, x, y);
    ASSERT_LT(alike, all / 2);

    // The open-scene dialog in the saved file's folder: its row shows the saved picture whole.
    const std::string folder = std::filesystem::path(target).parent_path().string();
    CZNSettings().WriteProfileString("IWF Export Config", "Last Input Dir", folder.c_str());
    {
        CZNOpenSceneDialog dialog(frame.get());
        dialog.show();
        CZNScenePreviewWnd *list = dialog.GetPreviewList();
        ASSERT_EQ(list->GetRowCount(), 1);
        ASSERT_EQ(list->GetRowName(0).toStdString(), "saved.iwf");
        list->clearSelection();
        QCoreApplication::processEvents();
        const QRect row = list->visualRect(list->model()->index(0, 0));
        const QImage shot = list->viewport()->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint at((row.width() - 106) / 2, CZNScenePreviewWnd::kThumbnailTop);
        EXPECT_EQ(PixelsShown(shot, at, saved), all);
        EXPECT_LT(PixelsShown(shot, at, fallback), all / 2);
    }

    // The Prefabs page, rescanned unless the save was the prefab command, shows it too.
    CZNOptionsSheet *sheet = frame->GetOptionsBar()->GetSheet();
    QTest::mouseClick(sheet->GetTabButton(CZNOptionsSheet::PAGE_PREFABS), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(sheet->GetActiveIndex(), CZNOptionsSheet::PAGE_PREFABS);
    if (GetParam().command != ZNCMD_FILE_EXPORT_PREFAB)
        QTest::mouseClick(sheet->GetPrefabsPage()->GetRefreshButton(), Qt::LeftButton);
    CZNPrefabListBox *prefabs = sheet->GetPrefabsPage()->GetPrefabList();
    const int index = prefabs->FindStringExact("saved");
    ASSERT_GE(index, 0);
    const QRect row = prefabs->visualItemRect(prefabs->item(index));
    const QImage shot = prefabs->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at(row.left() + (row.width() - 106) / 2, row.top() + CZNPrefabListBox::kThumbnailTop);
    EXPECT_EQ(PixelsShown(shot, at, saved), all);
    EXPECT_LT(PixelsShown(shot, at, fallback), all / 2);
}

INSTANTIATE_TEST_SUITE_P(Commands, SavedThumbnailShownTest,
                         ::testing::ValuesIn(kSaves),
                         [](const ::testing::TestParamInfo<SaveCase> &info) { return info.param.name; });

} // namespace
