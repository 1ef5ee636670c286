// The combos of the Faces and Textures pages edit only when the user picks another row: picking
// the row already shown writes no undo level (the Undo text stays) and leaves the faces as they are.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "render/direct3d.h"
#include "scene/brush.h"
#include "scene/face.h"
#include "ui/options/faces_page.h"
#include "ui/options/material_combo_box.h"
#include "ui/material_pages_fixture.h"
#include "ui/options/textures_page.h"

namespace
{
struct ZNCHOICECASE {
    const char *name;
    int page;
    std::function<QComboBox *(CZNOptionsSheet *)> combo;
    const char *undoText;
};

class PageChoiceTest : public ZnMaterialPagesTest, public ::testing::WithParamInterface<ZNCHOICECASE>
{
};

// Picks a row through the popup's keyboard, as the user does: open, move, Return.
void Pick(QComboBox *combo, int row)
{
    combo->setFocus();
    combo->showPopup();
    QCoreApplication::processEvents();
    QAbstractItemView *list = combo->view();
    list->setCurrentIndex(combo->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
}

TEST_P(PageChoiceTest, OnlyAnotherRowWritesAnUndoLevel)
{
    const ZNCHOICECASE &c = GetParam();
    // A second material to choose.
    ASSERT_GE(GetEditorApp()->Get3D()->AddMaterial(), 0);
    Activate(c.page);
    Sheet()->GetFacesPage()->RefreshMaterialList();
    ZNBRUSH *cube = Cube();
    // A blended face, so that the blend combos are live.
    cube->GetFace(0)->m_SrcBlend = 4;
    cube->GetFace(0)->m_DestBlend = 5;
    SelectFaces(cube, {0, 1});
    QComboBox *combo = c.combo(Sheet());
    ASSERT_TRUE(combo->isEnabled());
    ASSERT_GE(combo->count(), 2);
    const int shown = combo->currentIndex();
    ASSERT_GE(shown, 0);
    const BYTE modeBefore = cube->GetFace(1)->m_MappingMode;

    Pick(combo, shown);
    EXPECT_TRUE(UndoLevels().empty());
    EXPECT_EQ(cube->GetFace(1)->m_MappingMode, modeBefore) << "the shown row is not forced on the selection";

    Pick(combo, shown == 0 ? 1 : 0);
    EXPECT_EQ(UndoLevels(), std::vector<std::string>{c.undoText});
    // Picking that row again changes nothing more.
    Pick(combo, combo->currentIndex());
    EXPECT_EQ(UndoLevels().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Combos, PageChoiceTest,
    ::testing::Values(
        ZNCHOICECASE{"Material", CZNOptionsSheet::PAGE_FACES,
                     [](CZNOptionsSheet *s) -> QComboBox * { return s->GetFacesPage()->GetMaterialList(); },
                     "Set Material"},
        ZNCHOICECASE{"SourceBlend", CZNOptionsSheet::PAGE_FACES,
                     [](CZNOptionsSheet *s) { return s->GetFacesPage()->GetSourceBlend(); }, "Modify Alpha Modes"},
        ZNCHOICECASE{"DestBlend", CZNOptionsSheet::PAGE_FACES,
                     [](CZNOptionsSheet *s) { return s->GetFacesPage()->GetDestBlend(); }, "Modify Alpha Modes"},
        ZNCHOICECASE{"Mapping", CZNOptionsSheet::PAGE_TEXTURES,
                     [](CZNOptionsSheet *s) { return s->GetTexturesPage()->GetMappingCombo(); },
                     "Modify Texture Mode"}),
    [](const ::testing::TestParamInfo<ZNCHOICECASE> &info) { return std::string(info.param.name); });
} // namespace
