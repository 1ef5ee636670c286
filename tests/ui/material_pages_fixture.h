#pragma once

// The editor started in this process through the Qt shell, with the shipped plug-ins, the
// material preview picture and a texture folder of four small pictures, for the tests of the
// Faces and Textures pages. Helpers build a cube, select its faces, activate a page through its
// tab button, read the document's undo levels, show the window active and drive the mouse in its
// Top pane.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "app/entity_plugin_manager.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "platform/os/command_ids.h"
#include "platform/os/recording_reporter.h"
#include "render/direct3d.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "render/view/2d_view.h"
#include "scene/brush.h"
#include "scene/face.h"
#include "scene/overlay.h"
#include "scene/selection_entry.h"
#include "support/shapes.h"
#include "support/temp_dir.h"
#include "support/widget_app.h"
#include "ui/main_frame.h"
#include "ui/options/options_bar.h"
#include "ui/options/entities_page.h"
#include "ui/options/options_sheet.h"
#include "ui/plugin_host.h"
#include "ui/qt_app_shell.h"
#include "ui/splitter_wnd.h"
#include "platform/os/settings.h"

class ZnMaterialPagesTest : public ::testing::Test
{
protected:
    // The pictures of the texture folder: name and colour, 64 x 64 except grass (32 x 32).
    void SetUp() override
    {
        namespace fs = std::filesystem;
        setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
        // The process fixed its settings path at the first use; this test's folder replaces it.
        CZNSettings::SetUserFolder((dir.Path() / "config").c_str());
        ZnWidgetApp();
        const fs::path built(ZN_PROGRAM_DIR), program = dir.Path() / "program";
        fs::create_directories(program / "Debug Logs");
        fs::create_directories(program / "Textures");
        fs::copy(built / "Plugins", program / "Plugins", fs::copy_options::recursive);
        fs::copy_file(built / "Material.sys", program / "Material.sys");
        fs::copy(built / "Resources", program / "Resources", fs::copy_options::recursive);
        WritePicture(program / "Textures" / "brick.png", 64, QColor(180, 60, 40));
        WritePicture(program / "Textures" / "grass.png", 32, QColor(40, 160, 40));
        WritePicture(program / "Textures" / "Stone.png", 64, QColor(128, 128, 128));
        WritePicture(program / "Textures" / "white.png", 64, QColor(255, 255, 255));
        GetEditorApp()->SetProgramDirectory(program.string());
        GetEditorApp()->SetReporter(&reporter);
        const char *argv[] = {"zneditor", nullptr};
        ASSERT_TRUE(GetEditorApp()->InitInstance(&shell, 1, argv))
            << ZnReadFile((program / "Debug Logs" / "AppInit Debug.txt").string());
        frame = shell.GetMainFrame();
        frame->setWindowState(Qt::WindowNoState);
        frame->resize(1024, 768);
        QCoreApplication::processEvents();
        doc = GetEditorApp()->GetDocument();
    }
    void TearDown() override
    {
        if (frame)
            Band()->Clear(1, 0);
        shell.DestroyWindows();
        GetEditorApp()->ReleaseInstance();
        GetEditorApp()->SetEditMode(ZNEDITMODE_BRUSH);
        GetEditorApp()->SetReporter(nullptr);
    }

    static void WritePicture(const std::filesystem::path &path, int side, QColor colour)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
    }

    // Shows the main window and waits until it is the active one: false when it never is.
    [[nodiscard]] bool ShowActive()
    {
        frame->show();
        frame->activateWindow();
        return QTest::qWaitForWindowActive(frame);
    }

    CZN2DView *Top() const { return frame->Get2DView(0); }
    QWidget *TopPane() const { return frame->GetSplitter()->GetPane(0, 0); }
    // The Top pane's pixel of a world point, in the window's coordinates.
    QPoint WindowPixel(const D3DXVECTOR3 &world) const
    {
        POINT p;
        Top()->WorldToScreen(&p, &world);
        return TopPane()->mapTo(frame, QPoint(p.x, p.y));
    }
    // The left button pressed, moved in four steps and released, through the window.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow *window = frame->windowHandle();
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, modifiers, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(window, from + (to - from) * i / 4);
        QTest::mouseRelease(window, Qt::LeftButton, modifiers, to);
        QCoreApplication::processEvents();
    }
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { Drag(at, at, modifiers); }

    static CZNSelectionBand *Band() { return GetEditorApp()->GetSelectionBand(); }
    static CZNTextureManager *Textures() { return GetEditorApp()->GetTextureManager(); }
    CZNOptionsSheet *Sheet() const { return frame->GetOptionsBar()->GetSheet(); }

    // Shows the page as a click on its tab does.
    void Activate(int page)
    {
        QTest::mouseClick(Sheet()->GetTabButton(page), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(Sheet()->GetActiveIndex(), page);
    }

    ZNBRUSH *Cube()
    {
        ZNBRUSH *brush = doc->NewBrush();
        ZnBuildBox(*brush, D3DXVECTOR3(-32, -32, -32), D3DXVECTOR3(32, 32, 32));
        return brush;
    }
    // A cube whose faces map their textures (mapping mode 1), an overlay built on its top and not
    // rebuilt by itself, as the page tests start from.
    ZNBRUSH *MappedCube(CZNOverlay **overlay)
    {
        ZNBRUSH *cube = Cube();
        for (DWORD f = 0; f < cube->GetFaceCount(); ++f)
            cube->GetFace(f)->m_MappingMode = 1;
        *overlay = doc->NewOverlay({0, 32, 0});
        (*overlay)->m_AutoRebuild = 0;
        (*overlay)->Rebuild();
        return cube;
    }
    // The entity plug-in of that type name; -1 (and a failure) when none is loaded.
    static int Plugin(const char *typeName)
    {
        CZNEntityPluginManager *plugins = GetEditorApp()->GetEntityPluginManager();
        for (int i = 0; i < plugins->GetPluginCount(); ++i)
            if (std::string(plugins->GetPlugin(i)->Info.TypeName) == typeName)
                return i;
        ADD_FAILURE() << "no plug-in " << typeName;
        return -1;
    }
    // The scene saved through File -> Save As as the level at path, which the file dialog answers
    // from then on.
    void SaveLevelAs(const std::string &path)
    {
        frame->SetFileDialog([path](ZNFILEDIALOG, std::string *chosen) {
            *chosen = path;
            return true;
        });
        doc->SetModifiedFlag(TRUE);
        frame->RunCommand(ZNCMD_FILE_SAVE_AS);
        ASSERT_EQ(doc->GetPathName(), path);
    }

    // The Entities page's plug-in chosen as a click in its list does, then its control of that name.
    template <typename T> T *PluginControl(const char *plugin, const char *name)
    {
        QComboBox *combo = Sheet()->GetEntitiesPage()->GetCombo();
        const int row = combo->findText(QString::fromLatin1(plugin));
        EXPECT_GE(row, 0) << plugin;
        combo->setCurrentIndex(row);
        emit combo->activated(row);
        QCoreApplication::processEvents();
        T *control = Sheet()->GetEntitiesPage()->GetHost()->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Face edit mode with these faces of the brush selected, and the active page refreshed.
    void SelectFaces(ZNBRUSH *brush, std::vector<DWORD> faces)
    {
        GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
        Band()->Clear(1, 0);
        for (DWORD face : faces)
            Select(ZNSELECT_FACE, brush, face);
        Sheet()->RefreshActivePage();
    }
    // One entry added to the band as it stands.
    void Select(BYTE type, const void *object, DWORD face = 0, DWORD vertex = 0)
    {
        ZNSELECTIONENTRY e;
        e.Type = type;
        e.Object = reinterpret_cast<uintptr_t>(object);
        e.Face = face;
        e.Vertex = vertex;
        ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
    }

    // The descriptions of the document's undo levels, newest first.
    std::vector<std::string> UndoLevels() const
    {
        std::vector<std::string> levels;
        for (const ZNUNDORECORD *r = doc->GetUndoList(); r; r = r->Next)
            if (!r->Continuation)
                levels.push_back(r->Description ? r->Description : "");
        return levels;
    }
    const ZNUNDORECORD *Newest() const { return doc->GetUndoList(); }

    CZNTexture *FindTexture(const char *name) const
    {
        for (CZNTexture *t = Textures()->GetFirstTexture(); t; t = t->GetNext())
            if (std::string(t->GetTextureName()) == name)
                return t;
        return nullptr;
    }

    // A file in the test's own folder, so that tests run side by side never share one.
    std::string ScratchPath(const char *name) const { return dir.File(name); }

    ZnTempDir dir;
    CZNRecordingReporter reporter;
    CZNQtAppShell shell{nullptr};
    CZNMainFrame *frame = nullptr;
    CZNEDITORDoc *doc = nullptr;
};
