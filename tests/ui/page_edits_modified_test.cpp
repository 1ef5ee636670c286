// Every edit made on an options page of the started editor marks the saved scene as changed:
// the window's title shows it, and Exit, New and Open each ask to save before they would drop it.
// One row per control, used through its widget: the texture, offset, scale, rotation, mapping
// and coordinate controls of the Textures page, material, style and blend of the Faces page, the
// brush and overlay settings, the fields of the light, fog and reference entities, and a rename
// in the Scene page's tree.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <cstring>
#include <ostream>
#include <string>

#include "app/entity_plugin_manager.h"
#include "platform/os/command_ids.h"
#include "scene/entity.h"
#include "scene/overlay.h"
#include "ui/material_pages_fixture.h"
#include "ui/options/entities_page.h"
#include "ui/options/faces_page.h"
#include "ui/options/general_page.h"
#include "ui/options/material_combo_box.h"
#include "ui/options/num_spin_ctrl.h"
#include "ui/options/overlays_page.h"
#include "ui/options/scene_page.h"
#include "ui/options/textures_page.h"
#include "ui/plugin_host.h"

namespace
{

// Forward declaration, needed because each case's edit takes the fixture by reference before the
// fixture is defined.
class PageEditTest;

// What a row selects before its edit.
enum class Selected { Faces, Vertex, Cube, Overlay, Light, Fog, Reference, Nothing };

// One row of the suite: the page to activate, what to select, the edit made through the page's
// widgets, and the undo description that edit should push.
struct PageEditCase {
    const char *name;
    int page;
    Selected selected;
    void (*edit)(PageEditTest &test);
    // When level is null, the test instead requires the head of the undo list to be the same
    // record as before the edit.
    const char *level; // the undo level the edit writes; null for the edits that keep none
};

// GoogleTest prints a parameter with this overload in failure messages and test listings; printing
// only the name keeps that output to the row's label.
void PrintTo(const PageEditCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each instance builds the same saved scene in SetUp, then runs one row's edit against it.
class PageEditTest : public ZnMaterialPagesTest, public ::testing::WithParamInterface<PageEditCase>
{
protected:
    void SetUp() override
    {
        ZnMaterialPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        // overlay is passed by address; the Overlay rows select whatever pointer it holds after
        // this call.
        cube = MappedCube(&overlay);
        // The name goes in as a heap copy made with new[] by Copy.
        cube->m_Name = Copy("Crate");
        light = doc->NewEntity(Plugin("Light"), 200, 0, 200);
        fog = doc->NewEntity(Plugin("Fog"), 300, 0, 300);
        reference = doc->NewEntity(Plugin("Reference"), 400, 0, 400);
        // All three entities are checked together, so a missing plugin ends SetUp before the scene
        // is saved.
        ASSERT_TRUE(light && fog && reference);
        // The scene as the designer saved it.
        SaveLevelAs(level);
        if (HasFatalFailure())
            return;
        // Both the document flag and the window's marker start clear, so the test's later checks
        // show the edit itself set them.
        ASSERT_FALSE(doc->IsModified());
        ASSERT_FALSE(frame->isWindowModified());
    }

    // Returns a new[] buffer of strlen + 1 bytes, so the terminator is copied too.
    static char *Copy(const char *text)
    {
        char *copy = new char[std::strlen(text) + 1];
        std::strcpy(copy, text);
        return copy;
    }

    using ZnMaterialPagesTest::Select;
    // The using declaration above keeps the base Select overloads visible; without it, this
    // overload would hide them. The Faces case returns before the refresh below, while Nothing
    // still refreshes.
    void Select(Selected what)
    {
        switch (what) {
        case Selected::Faces:
            SelectFaces(cube, {0, 2});
            return;
        case Selected::Vertex:
            // Vertex rows switch the editor to vertex mode before selecting, so the
            // texture-coordinate spins apply to that selection.
            GetEditorApp()->SetEditMode(ZNEDITMODE_VERTEX);
            Select(ZNSELECT_VERTEX, cube, 1, 2);
            break;
        case Selected::Cube:
            Select(ZNSELECT_BRUSH, cube);
            break;
        case Selected::Overlay:
            Select(ZNSELECT_OVERLAY, overlay);
            break;
        case Selected::Light:
            Select(ZNSELECT_ENTITY, light);
            break;
        case Selected::Fog:
            Select(ZNSELECT_ENTITY, fog);
            break;
        case Selected::Reference:
            Select(ZNSELECT_ENTITY, reference);
            break;
        case Selected::Nothing:
            break;
        }
        // The page shows the new selection before the edit; the test then requires that this alone
        // left the scene unmodified.
        Sheet()->RefreshActivePage();
    }

public:
    using ZnMaterialPagesTest::PluginControl;
    // Public so that the free lambdas in the rows, which get only the fixture reference, can reach
    // the pages.
    CZNTexturesPage *Textures() const { return Sheet()->GetTexturesPage(); }
    CZNFacesPage *Faces() const { return Sheet()->GetFacesPage(); }
    CZNGeneralPage *General() const { return Sheet()->GetGeneralPage(); }
    CZNOverlaysPage *Overlays() const { return Sheet()->GetOverlaysPage(); }

    // A plain click at the button's centre.
    static void Press(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A click on a check box's indicator.
    static void Tick(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
    // The edit's text replaced by typing.
    static void Type(QLineEdit *edit, const char *text)
    {
        // Focus and select-all make the typed text replace the old value instead of being inserted
        // into it.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    // A spin's value is typed into its buddy line edit.
    void TypeSpin(CZNTexturesPage::ZNSPIN spin, const char *text) { Type(Textures()->GetSpin(spin)->GetBuddy(), text); }
    // F2 on the cube's row of the Scene page's tree, a new name and Enter.
    void RenameCube()
    {
        // The tree row is matched through the Scene page's object lookup, not by its text; the
        // loop does not break, so the last matching row wins.
        QTreeWidget *tree = Sheet()->GetScenePage()->GetTree();
        QTreeWidgetItem *row = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (Sheet()->GetScenePage()->FindObject(*it) == cube)
                row = *it;
        ASSERT_NE(row, nullptr);
        // Keys reach the tree of the active window only.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        tree->setCurrentItem(row);
        tree->setFocus();
        // F2 opens the row's inline editor, which takes the focus, so the focus widget is that
        // editor.
        QTest::keyClick(tree, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Chest"));
        // Return commits the new name.
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Adds a material and selects it through the Faces page's combo.
    void AddMaterialAndChooseIt()
    {
        CZN3D *d3d = GetEditorApp()->Get3D();
        const int added = d3d->AddMaterial();
        // The new material's index is at least 1, so at least one other material exists besides
        // it.
        ASSERT_GE(added, 1);
        // The frame rebuilds its material lists so the combo contains the added material.
        frame->RefreshMaterialList();
        CZNMaterialComboBox *list = Faces()->GetMaterialList();
        list->setFocus();
        // End moves the focused combo to its last row.
        QTest::keyClick(list, Qt::Key_End);
    }

    // The file name must match the one quoted in the save question the test expects.
    const std::string level = ScratchPath("page_edit_level.iwf");
    ZNBRUSH *cube = nullptr;
    CZNOverlay *overlay = nullptr;
    CZNEntity *light = nullptr, *fog = nullptr, *reference = nullptr;
};

TEST_P(PageEditTest, MarksTheSceneModifiedAndExitNewAndOpenAskToSave)
{
    const PageEditCase &c = GetParam();
    Activate(c.page);
    Select(c.selected);
    // The head record of the undo list is compared by address afterwards, which tells whether the
    // edit pushed a new level.
    const ZNUNDORECORD *before = doc->GetUndoList();
    // Activating the page and selecting must not count as an edit.
    ASSERT_FALSE(doc->IsModified()) << "choosing and filling the page is no edit";

    c.edit(*this);
    QCoreApplication::processEvents();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(frame->isWindowModified()) << "the title shows the unsaved change";
    // The description must be non-null before it is compared as a string.
    if (c.level) {
        ASSERT_NE(doc->GetUndoList(), before);
        ASSERT_NE(doc->GetUndoList()->Description, nullptr);
        EXPECT_STREQ(doc->GetUndoList()->Description, c.level);
    } else {
        EXPECT_EQ(doc->GetUndoList(), before);
    }

    // Each of Exit, New and Open asks first; Cancel keeps the scene with its change.
    reporter.Clear();
    const std::string question = "Save changes to page_edit_level.iwf?";
    for (UINT command : {ZNCMD_FILE_EXIT, ZNCMD_FILE_NEW, ZNCMD_FILE_OPEN}) {
        SCOPED_TRACE(command);
        // Cancel is queued before the command, so the question is answered as soon as it is asked.
        reporter.QueueAnswer(IDCANCEL);
        frame->RunCommand(command);
        // Exactly one question per command: each one asks once.
        ASSERT_EQ(reporter.Entries().size(), 1u);
        EXPECT_EQ(reporter.Entries()[0].text, question);
        reporter.Clear();
        // After Cancel, Exit left the window open, and New and Open left the same brush list and
        // the unsaved change in place.
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(doc->GetBrushList(), cube);
        EXPECT_TRUE(doc->IsModified());
    }
}

using T = PageEditTest;
// Short names for the page ids used in the rows.
constexpr int kTextures = CZNOptionsSheet::PAGE_TEXTURES, kFaces = CZNOptionsSheet::PAGE_FACES,
              kGeneral = CZNOptionsSheet::PAGE_GENERAL, kOverlays = CZNOptionsSheet::PAGE_OVERLAYS,
              kEntities = CZNOptionsSheet::PAGE_ENTITIES, kScene = CZNOptionsSheet::PAGE_SCENE;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Controls, PageEditTest, ::testing::Values(
    PageEditCase{"ApplyTexture", kTextures, Selected::Faces, [](T &t) { T::Press(t.Textures()->GetApplyButton()); }, "Set Texture"},
    PageEditCase{"RemoveTexture", kTextures, Selected::Faces, [](T &t) { T::Press(t.Textures()->GetRemoveButton()); }, "Set Texture"},
    PageEditCase{"UOffset", kTextures, Selected::Faces, [](T &t) { t.TypeSpin(CZNTexturesPage::SPIN_UOFFSET, "0.5"); }, "Modify Texture UPos"},
    PageEditCase{"VOffset", kTextures, Selected::Faces, [](T &t) { t.TypeSpin(CZNTexturesPage::SPIN_VOFFSET, "0.5"); }, "Modify Texture VPos"},
    PageEditCase{"UScale", kTextures, Selected::Faces, [](T &t) { t.TypeSpin(CZNTexturesPage::SPIN_USCALE, "2"); }, "Modify Texture UWrap"},
    PageEditCase{"VScale", kTextures, Selected::Faces, [](T &t) { t.TypeSpin(CZNTexturesPage::SPIN_VSCALE, "2"); }, "Modify Texture VWrap"},
    PageEditCase{"Rotation", kTextures, Selected::Faces, [](T &t) { t.TypeSpin(CZNTexturesPage::SPIN_ROTATION, "1.5"); }, "Modify Texture Rotation"},
    PageEditCase{"MappingMode", kTextures, Selected::Faces, [](T &t) {
        // Down on the focused combo moves to the next mapping row, which differs from the one
        // shown, so it counts as an edit.
        t.Textures()->GetMappingCombo()->setFocus();
        QTest::keyClick(t.Textures()->GetMappingCombo(), Qt::Key_Down);
    }, "Modify Texture Mode"},
    PageEditCase{"MappingOrigin", kTextures, Selected::Faces, [](T &t) { T::Press(t.Textures()->GetSetOriginButton()); }, "Set Mapping Origin"},
    PageEditCase{"ResetOrigin", kTextures, Selected::Faces, [](T &t) { T::Press(t.Textures()->GetResetOriginButton()); }, nullptr},
    PageEditCase{"TexCoordU", kTextures, Selected::Vertex, [](T &t) { t.TypeSpin(CZNTexturesPage::SPIN_UPOS, "0.25"); }, "Modify U Tex Coord"},
    PageEditCase{"TexCoordV", kTextures, Selected::Vertex, [](T &t) { t.TypeSpin(CZNTexturesPage::SPIN_VPOS, "0.25"); }, "Modify V Tex Coord"},
    PageEditCase{"Material", kFaces, Selected::Faces, [](T &t) { t.AddMaterialAndChooseIt(); }, "Set Material"},
    PageEditCase{"FaceStyle", kFaces, Selected::Faces, [](T &t) { T::Tick(t.Faces()->GetStyleBox(ZNFACESTYLE_SKYBOX)); }, "Modify Face Style"},
    PageEditCase{"AlphaBlend", kFaces, Selected::Faces, [](T &t) { T::Tick(t.Faces()->GetAlphaBlendBox()); }, "Modify Alpha Modes"},
    PageEditCase{"DetailBrush", kGeneral, Selected::Cube, [](T &t) { T::Tick(t.General()->GetDetailBox()); }, "Modify Brush Type"},
    PageEditCase{"Hidden", kGeneral, Selected::Cube, [](T &t) { T::Tick(t.General()->GetHiddenBox()); }, "Hide / Unhide Object(s)"},
    PageEditCase{"Locked", kOverlays, Selected::Overlay, [](T &t) { T::Tick(t.Overlays()->GetLockedBox()); }, "Modify Locked State"},
    PageEditCase{"ZBias", kOverlays, Selected::Overlay, [](T &t) { T::Type(t.Overlays()->GetZBiasSpin()->GetBuddy(), "7"); }, "Modify Z-Bias"},
    PageEditCase{"DestroySurfaces", kOverlays, Selected::Overlay, [](T &t) { T::Press(t.Overlays()->GetDestroyButton()); }, "Rebuild Surfaces"},
    PageEditCase{"LightRange", kEntities, Selected::Light, [](T &t) { T::Type(t.PluginControl<QLineEdit>("Light", "Range"), "250"); }, nullptr},
    PageEditCase{"LightColour", kEntities, Selected::Light, [](T &t) {
        // Red is stepped by one, down when above zero and up otherwise, so its value changes
        // whatever it starts at.
        QSpinBox *red = t.PluginControl<QSpinBox>("Light", "Red");
        // The spin needs the focus for the arrow key to reach it.
        red->setFocus();
        QTest::keyClick(red, red->value() > 0 ? Qt::Key_Down : Qt::Key_Up);
    }, nullptr},
    PageEditCase{"FogStart", kEntities, Selected::Fog, [](T &t) { T::Type(t.PluginControl<QLineEdit>("Fog", "Start"), "150"); }, nullptr},
    PageEditCase{"TableFog", kEntities, Selected::Fog, [](T &t) { T::Tick(t.PluginControl<QCheckBox>("Fog", "Table Fog")); }, nullptr},
    PageEditCase{"ReferenceObject", kEntities, Selected::Reference, [](T &t) { T::Type(t.PluginControl<QLineEdit>("Reference", "Object"), "Crate"); }, nullptr},
    PageEditCase{"Rename", kScene, Selected::Nothing, [](T &t) { t.RenameCube(); }, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
