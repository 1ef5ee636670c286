// The Textures page driven through its widgets in a started editor: choosing, applying and
// removing textures, the mapping controls and their undo steps, and the list following the
// current texture.
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <string>
#include <vector>

#include "platform/os/command_ids.h"
#include "render/view/2d_view.h"
#include "ui/material_pages_fixture.h"
#include "ui/options/num_spin_ctrl.h"
#include "ui/options/texture_combo_box.h"
#include "ui/options/textures_page.h"
#include "ui/splitter_wnd.h"

namespace
{

// Each test starts in a started editor with the Textures page shown, on top of what
// ZnMaterialPagesTest sets up, and reaches the page's widgets through the accessors below.
class TexturesPageTest : public ZnMaterialPagesTest
{
protected:
    void SetUp() override
    {
        ZnMaterialPagesTest::SetUp();
        // The base's SetUp may stop with a fatal assertion, and activating a page after that would
        // act on whatever the failed setup left.
        if (HasFatalFailure())
            return;
        Activate(CZNOptionsSheet::PAGE_TEXTURES);
    }
    CZNTexturesPage *Page() const { return Sheet()->GetTexturesPage(); }
    // Every texture coordinate of the brush, face by face.
    static std::vector<float> Coordinates(const ZNBRUSH &brush)
    {
        std::vector<float> out;
        for (DWORD f = 0; f < brush.GetFaceCount(); ++f)
            for (short v = 0; v < brush.GetFace(f)->GetVertexCount(); ++v)
                out.insert(out.end(), {brush.GetFace(f)->m_Vertices[v].tu, brush.GetFace(f)->m_Vertices[v].tv});
        return out;
    }
    CZNTextureComboBox *List() const { return Page()->GetTextureList(); }
    // Replaces the spin's text by typing, one key at a time.
    static void Type(CZNNumSpinCtrl *spin, const char *text)
    {
        // The focus goes to the buddy line edit so the keys reach it, and selecting all makes the
        // first key replace the old text rather than add to it.
        spin->GetBuddy()->setFocus();
        spin->GetBuddy()->selectAll();
        QTest::keyClicks(spin->GetBuddy(), QString::fromLatin1(text));
    }
};

// "Stone" falls between "grass" and "white", so the list is sorted without regard to case.
TEST_F(TexturesPageTest, TheListHoldsTheTexturesSortedAndTheFirstIsCurrent)
{
    ASSERT_EQ(List()->count(), 4);
    EXPECT_EQ(List()->itemText(0).toStdString(), "brick");
    EXPECT_EQ(List()->itemText(1).toStdString(), "grass");
    EXPECT_EQ(List()->itemText(2).toStdString(), "Stone");
    EXPECT_EQ(List()->itemText(3).toStdString(), "white");
    EXPECT_EQ(Textures()->GetCurrentTexture(), List()->GetTexture(0));
    EXPECT_EQ(List()->currentIndex(), 0);
}

TEST_F(TexturesPageTest, ChoosingChangesOnlyTheCurrentTextureAndApplyAndRemoveWriteOneStepEach)
{
    // Faces 0 and 4 are selected and face 1 is not, so the checks after Apply can tell selected
    // faces from the rest.
    ZNBRUSH *cube = Cube();
    SelectFaces(cube, {0, 4});
    CZNTexture *const before = cube->GetFace(0)->GetTexture();
    List()->setFocus();
    // Down moves the list from index 0 to "grass". That only changes the current texture: no face
    // changes and no undo step is written.
    QTest::keyClick(List(), Qt::Key_Down);
    EXPECT_EQ(Textures()->GetCurrentTexture(), FindTexture("grass"));
    EXPECT_EQ(cube->GetFace(0)->GetTexture(), before);
    EXPECT_TRUE(UndoLevels().empty());

    QTest::mouseClick(Page()->GetApplyButton(), Qt::LeftButton);
    EXPECT_EQ(cube->GetFace(0)->GetTexture(), FindTexture("grass"));
    EXPECT_EQ(cube->GetFace(4)->GetTexture(), FindTexture("grass"));
    EXPECT_EQ(cube->GetFace(1)->GetTexture(), before);
    EXPECT_EQ(UndoLevels(), std::vector<std::string>{"Set Texture"});
    // Apply's step is checked by its type number as well as by its name.
    EXPECT_EQ(Newest()->Type, 40u);

    // Remove also writes a step named "Set Texture", so the two steps can only be told apart by
    // their order.
    QTest::mouseClick(Page()->GetRemoveButton(), Qt::LeftButton);
    EXPECT_EQ(cube->GetFace(0)->GetTexture(), nullptr);
    EXPECT_EQ(UndoLevels(), (std::vector<std::string>{"Set Texture", "Set Texture"}));
}

// Undo of Apply and of Remove gives back the faces' texture coordinates as they were, also those
// that no texture computed (a face without a texture, its coordinates set as a primitive sets
// them), for selected faces and for the face of a selected vertex.
TEST_F(TexturesPageTest, UndoOfApplyAndRemoveGivesBackTheTextureCoordinates)
{
    ZNBRUSH *cube = Cube();
    for (DWORD f = 0; f < cube->GetFaceCount(); ++f) {
        ZNFACE *face = cube->GetFace(f);
        face->SetTexture(nullptr);
        for (short v = 0; v < face->GetVertexCount(); ++v) {
            // The faces have no texture, so no mapping produced these values. For example, face 2
            // vertex 3 gets tu 0.75 and tv 0.0.
            face->m_Vertices[v].tu = 0.25f * static_cast<float>(v);
            face->m_Vertices[v].tv = 1.0f - 0.5f * static_cast<float>(f);
        }
    }
    auto coordinates = [cube] { return Coordinates(*cube); };
    const std::vector<float> plain = coordinates();
    SelectFaces(cube, {0, 4});
    QTest::mouseClick(Page()->GetApplyButton(), Qt::LeftButton);
    ASSERT_EQ(cube->GetFace(0)->GetTexture(), FindTexture("brick"));
    // Apply recomputes the coordinates of the textured faces. The snapshot taken after it is what
    // undoing Remove must give back.
    ASSERT_NE(coordinates(), plain);
    const std::vector<float> bricked = coordinates();

    QTest::mouseClick(Page()->GetRemoveButton(), Qt::LeftButton);
    ASSERT_EQ(cube->GetFace(0)->GetTexture(), nullptr);
    EXPECT_EQ(UndoLevels(), (std::vector<std::string>{"Set Texture", "Set Texture"}));
    // Undo is expected to return 1 for each step it undoes. After both steps the undo list is
    // empty.
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(cube->GetFace(0)->GetTexture(), FindTexture("brick"));
    EXPECT_EQ(coordinates(), bricked);
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(cube->GetFace(4)->GetTexture(), nullptr);
    EXPECT_EQ(coordinates(), plain);
    EXPECT_EQ(doc->GetUndoList(), nullptr);

    // With one vertex selected the texture goes on its whole face, and Undo gives back the
    // coordinates of all the face's vertices.
    GetEditorApp()->SetEditMode(ZNEDITMODE_VERTEX);
    Band()->Clear(1, 1);
    // The picked vertex belongs to face 2, the face the checks below expect to take the texture.
    Select(ZNSELECT_VERTEX, cube, 2, 1);
    QTest::mouseClick(Page()->GetApplyButton(), Qt::LeftButton);
    ASSERT_EQ(cube->GetFace(2)->GetTexture(), FindTexture("brick"));
    ASSERT_NE(coordinates(), plain);
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(cube->GetFace(2)->GetTexture(), nullptr);
    EXPECT_EQ(coordinates(), plain);
}

// Coordinates a file gave the faces (here set by hand, not what the faces' mapping gives) come
// back on Undo of each mapping edit, not as the old mapping computes them again.
TEST_F(TexturesPageTest, UndoOfEachMappingEditGivesBackTheTextureCoordinates)
{
    ZNBRUSH *cube = Cube();
    for (DWORD f = 0; f < cube->GetFaceCount(); ++f) {
        ZNFACE *face = cube->GetFace(f);
        face->SetTexture(FindTexture("brick"));
        for (short v = 0; v < face->GetVertexCount(); ++v) {
            // Hand-set values stand in for coordinates read from a file. For example, face 0
            // vertex 0 gets 0.125 and 0.75, which no mapping of the faces would give.
            face->m_Vertices[v].tu = 0.125f * static_cast<float>(v + 1);
            face->m_Vertices[v].tv = 0.75f - 0.25f * static_cast<float>(f);
        }
    }
    auto coordinates = [cube] { return Coordinates(*cube); };
    const std::vector<float> stored = coordinates();
    auto up = [](QWidget *widget) {
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Up);
    };
    // Each edit is paired with the one undo-step name it must write.
    const struct {
        const char *name;
        std::function<void()> edit;
    } edits[] = {
        {"Modify Texture UPos", [&] { up(Page()->GetSpin(CZNTexturesPage::SPIN_UOFFSET)); }},
        {"Modify Texture VWrap", [&] { up(Page()->GetSpin(CZNTexturesPage::SPIN_VSCALE)); }},
        {"Modify Texture Rotation", [&] { up(Page()->GetSpin(CZNTexturesPage::SPIN_ROTATION)); }},
        {"Modify Texture Mode",
         [&] {
             Page()->GetMappingCombo()->setFocus();
             QTest::keyClick(Page()->GetMappingCombo(), Qt::Key_Down);
         }},
        {"Set Mapping Origin", [&] { QTest::mouseClick(Page()->GetSetOriginButton(), Qt::LeftButton); }},
    };
    // Each round relies on the previous round's undo having restored the stored coordinates and
    // emptied the undo list. The ASSERTs end the test at the first round that does not, rather
    // than letting later rounds start from a wrong state.
    for (const auto &e : edits) {
        SCOPED_TRACE(e.name);
        SelectFaces(cube, {0, 4});
        e.edit();
        ASSERT_EQ(UndoLevels(), std::vector<std::string>{e.name});
        ASSERT_NE(coordinates(), stored);
        ASSERT_EQ(doc->OnEditUndo(), 1);
        EXPECT_EQ(coordinates(), stored);
        EXPECT_EQ(doc->GetUndoList(), nullptr);
    }
}

// A copy of a cube whose texture is mapped by world position, pasted elsewhere, is mapped where
// it lands: mapping it again there changes nothing.
TEST_F(TexturesPageTest, APastedCopyIsMappedWhereItLands)
{
    ZNBRUSH *cube = Cube();
    // All six faces are selected, so Apply maps the whole cube before it is copied.
    SelectFaces(cube, {0, 1, 2, 3, 4, 5});
    QTest::mouseClick(Page()->GetApplyButton(), Qt::LeftButton);
    GetEditorApp()->SetEditMode(ZNEDITMODE_BRUSH);
    Band()->Clear(1, 1);
    Select(ZNSELECT_BRUSH, cube);
    frame->RunCommand(ZNCMD_EDIT_COPY);
    // The paste lands in the middle of the active 2D view: the Top view, focused, looking at a
    // place beside the cube.
    frame->Get2DView(0)->SetCentre(100, 50);
    QWidget *top = frame->GetSplitter()->GetPane(0, 0);
    // The window must be active and the Top pane focused so that it is the active pane. The paste
    // lands by that pane, so this is checked before pasting.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    top->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->GetActivePane(), top);
    frame->RunCommand(ZNCMD_EDIT_PASTE);
    // The pasted brush is expected right after the original in the brush list.
    ZNBRUSH *copy = cube->m_Next;
    ASSERT_NE(copy, nullptr);
    const D3DXVECTOR3 moved = copy->GetBoundingBox(1).Min - cube->GetBoundingBox(1).Min;
    auto coordinates = [copy] {
        std::vector<float> out;
        for (DWORD f = 0; f < copy->GetFaceCount(); ++f)
            for (short v = 0; v < copy->GetFace(f)->GetVertexCount(); ++v)
                out.insert(out.end(), {copy->GetFace(f)->m_Vertices[v].tu, copy->GetFace(f)->m_Vertices[v].tv});
        return out;
    };
    const std::vector<float> pasted = coordinates();
    // If the copy still carried the coordinates of its old place, recomputing the world mapping
    // here would change them. A move of more than 50 units makes such a stale mapping show.
    copy->CalculateWorldTextureCoords();
    ASSERT_GT(D3DXVec3Length(&moved), 50.0f);
    EXPECT_EQ(coordinates(), pasted);
}

TEST_F(TexturesPageTest, PlanarModeFollowsTheCheckedPlanarButton)
{
    ZNBRUSH *cube = Cube();
    SelectFaces(cube, {2});
    // The combo's index is the face's mapping mode minus 1, so mode 1 is its first entry.
    ASSERT_EQ(Page()->GetMappingCombo()->currentIndex(), cube->GetFace(2)->m_MappingMode - 1);
    Page()->GetPlanarButton(1)->setChecked(true);
    Page()->GetMappingCombo()->setFocus();
    // End picks the last entry. With planar button 1 checked this gives mode 5, and clicking
    // button 2 below gives 6.
    QTest::keyClick(Page()->GetMappingCombo(), Qt::Key_End);
    EXPECT_EQ(cube->GetFace(2)->m_MappingMode, 5);
    EXPECT_EQ(UndoLevels(), std::vector<std::string>{"Modify Texture Mode"});
    EXPECT_EQ(Newest()->Type, 44u);
    EXPECT_TRUE(Page()->GetPlanarButton(2)->isEnabled());
    // In the planar mode the Set Origin button is disabled.
    EXPECT_FALSE(Page()->GetSetOriginButton()->isEnabled());

    QTest::mouseClick(Page()->GetPlanarButton(2), Qt::LeftButton);
    EXPECT_EQ(cube->GetFace(2)->m_MappingMode, 6);
    // Clicking the planar button changes the mode, but the count of undo steps stays at 1.
    EXPECT_EQ(UndoLevels().size(), 1u);
}

// A rotation typed in a mapping mode and the component it changes.
struct ZNROTATIONCASE {
    const char *name;
    BYTE mode;
    // The component is an index into x, y, z, w of the face's m_Rotation.
    int axis; // the axis button clicked, -1 none
    int component;
};

class TexturesRotationTest : public TexturesPageTest, public ::testing::WithParamInterface<ZNROTATIONCASE>
{
};

TEST_P(TexturesRotationTest, TypingTheAngleChangesOneComponent)
{
    const ZNROTATIONCASE &c = GetParam();
    ZNBRUSH *cube = Cube();
    ZNFACE *face = cube->GetFace(1);
    face->m_MappingMode = c.mode;
    // The four components start with distinct values, so a change to the wrong one shows.
    face->m_Rotation = D3DXVECTOR4(0.25f, 0.5f, 0.75f, 1.0f);
    SelectFaces(cube, {1});
    if (c.axis >= 0)
        QTest::mouseClick(Page()->GetAxisButton(c.axis), Qt::LeftButton);
    EXPECT_TRUE(UndoLevels().empty());
    // "1.5" is three keystrokes, and each one writes its own step, which gives the three levels
    // checked below.
    Type(Page()->GetSpin(CZNTexturesPage::SPIN_ROTATION), "1.5");
    float expected[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    expected[c.component] = 1.5f;
    EXPECT_FLOAT_EQ(face->m_Rotation.x, expected[0]);
    EXPECT_FLOAT_EQ(face->m_Rotation.y, expected[1]);
    EXPECT_FLOAT_EQ(face->m_Rotation.z, expected[2]);
    EXPECT_FLOAT_EQ(face->m_Rotation.w, expected[3]);
    // One step per keystroke.
    EXPECT_EQ(UndoLevels().size(), 3u);
    EXPECT_EQ(UndoLevels().front(), "Modify Texture Rotation");
}

// Spherical and cylindrical modes use an axis button, and the clicked axis picks y or z. World and
// planar modes click none and change w.
INSTANTIATE_TEST_SUITE_P(Cases, TexturesRotationTest,
                         ::testing::Values(ZNROTATIONCASE{"SphericalY", 2, 1, 1},
                                           ZNROTATIONCASE{"CylindricalZ", 3, 2, 2}, ZNROTATIONCASE{"World", 1, -1, 3},
                                           ZNROTATIONCASE{"PlanarXZ", 5, -1, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TexturesPageTest, SetMappingOriginWritesAStepAndResetNone)
{
    ZNBRUSH *cube = Cube();
    SelectFaces(cube, {3});
    ASSERT_TRUE(Page()->GetSetOriginButton()->isEnabled());
    QTest::mouseClick(Page()->GetSetOriginButton(), Qt::LeftButton);
    EXPECT_EQ(UndoLevels(), std::vector<std::string>{"Set Mapping Origin"});
    EXPECT_EQ(Newest()->Type, 111u);
    // After Set Origin the x no longer holds the ZN_NO_MAPPING_ORIGIN marker. Reset puts the
    // marker back and writes no further step.
    EXPECT_NE(cube->GetFace(3)->m_MappingOrigin.x, ZN_NO_MAPPING_ORIGIN);
    QTest::mouseClick(Page()->GetResetOriginButton(), Qt::LeftButton);
    EXPECT_EQ(UndoLevels().size(), 1u);
    EXPECT_EQ(cube->GetFace(3)->m_MappingOrigin.x, ZN_NO_MAPPING_ORIGIN);
}

TEST_F(TexturesPageTest, ManualCoordinatesAreGreyedOutsideVertexMode)
{
    ZNBRUSH *cube = Cube();
    SelectFaces(cube, {0});
    EXPECT_FALSE(Page()->GetManualGroup()->isEnabled());
    EXPECT_FALSE(Page()->GetSpin(CZNTexturesPage::SPIN_UPOS)->isEnabled());
    GetEditorApp()->SetEditMode(ZNEDITMODE_VERTEX);
    // The page is refreshed after the mode change, and only then are the manual spins expected to
    // be enabled.
    frame->RefreshActivePage();
    EXPECT_TRUE(Page()->GetSpin(CZNTexturesPage::SPIN_VPOS)->isEnabled());
}

TEST_F(TexturesPageTest, AFaceWithAnotherTextureBecomesCurrentAndTheListFollows)
{
    ZNBRUSH *cube = Cube();
    // Face 1's texture is set directly, not through the page, so the page does not know of it
    // until the selection changes.
    cube->GetFace(1)->SetTexture(FindTexture("Stone"));
    ASSERT_EQ(Textures()->GetCurrentTexture(), FindTexture("brick"));
    SelectFaces(cube, {1});
    EXPECT_EQ(Textures()->GetCurrentTexture(), FindTexture("Stone"));
    // Leaving the page and coming back makes the list show the current texture again.
    Activate(CZNOptionsSheet::PAGE_FACES);
    Activate(CZNOptionsSheet::PAGE_TEXTURES);
    EXPECT_EQ(List()->currentText().toStdString(), "Stone");
    EXPECT_TRUE(UndoLevels().empty());
}

TEST_F(TexturesPageTest, TypingAPrefixMakesItsTextureCurrent)
{
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Down);
    ASSERT_EQ(Textures()->GetCurrentTexture(), FindTexture("grass"));
    List()->lineEdit()->selectAll();
    // "BR" matches "brick" without regard to case and makes it current, but the list keeps its own
    // selection at "grass".
    QTest::keyClicks(List()->lineEdit(), QStringLiteral("BR"));
    EXPECT_EQ(Textures()->GetCurrentTexture(), FindTexture("brick"));
    // The list's selection stays where it was.
    EXPECT_EQ(List()->currentIndex(), 1);
    // "BRx" matches no texture, so the current texture stays "brick".
    QTest::keyClicks(List()->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(Textures()->GetCurrentTexture(), FindTexture("brick"));
}

TEST_F(TexturesPageTest, OneUpArrowStepsEachSpin)
{
    // Vertex mode enables the UPos spin, which is greyed in the other modes.
    GetEditorApp()->SetEditMode(ZNEDITMODE_VERTEX);
    frame->RefreshActivePage();
    const struct {
        CZNTexturesPage::ZNSPIN spin;
        const char *text;
    } cases[] = {{CZNTexturesPage::SPIN_UOFFSET, "0.5000"},
                 {CZNTexturesPage::SPIN_USCALE, "1.0050"},
                 {CZNTexturesPage::SPIN_UPOS, "0.0500"},
                 {CZNTexturesPage::SPIN_ROTATION, "0.0872"}};
    // Each text is the spin's starting value plus one step, shown with four decimals. The scale
    // starts at 1, so 1 + 0.005 shows "1.0050", and the others start from 0.
    for (const auto &c : cases) {
        CZNNumSpinCtrl *spin = Page()->GetSpin(c.spin);
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Up);
        EXPECT_EQ(spin->GetBuddy()->text().toStdString(), c.text) << c.spin;
    }
}

} // namespace
