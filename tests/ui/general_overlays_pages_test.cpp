// The General and Overlays pages of the options panel in the shown main window: which object
// each property box shows, the undo levels of their clicks on real boxes, overlays and a light,
// the editor-wide switches, the overlay settings with and without a selected overlay, and a
// picture of each page in the test's scratch folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "editor/undo_record.h"
#include "scene/entity.h"
#include "scene/face.h"
#include "scene/overlay.h"
#include "support/entity_plugins.h"
#include "ui/options/general_page.h"
#include "ui/options/num_spin_ctrl.h"
#include "ui/options_panel_fixture.h"
#include "ui/options/overlays_page.h"

namespace
{

// Each test gets the default overlay as a known template. SetUp saves its automatic rebuild and
// z-bias and sets them to 1 and 0, which the page shows as Locked unchecked and a z-bias of "0".
// TearDown writes the saved values back, so a test's edits do not reach the next test.
class OptionsPropertyPagesTest : public ZnOptionsPanelTest
{
protected:
    void SetUp() override
    {
        ZnOptionsPanelTest::SetUp();
        CZNOverlay *fallback = GetEditorApp()->GetDefaultOverlay();
        savedRebuild = fallback->GetAutoRebuildFlag();
        savedBias = fallback->GetFaceFlag();
        fallback->m_AutoRebuild = 1;
        fallback->SetFaceFlag(0);
    }
    void TearDown() override
    {
        ZnOptionsPanelTest::TearDown();
        CZNOverlay *fallback = GetEditorApp()->GetDefaultOverlay();
        fallback->m_AutoRebuild = savedRebuild;
        fallback->SetFaceFlag(savedBias);
    }

    CZNGeneralPage *General() const { return Sheet()->GetGeneralPage(); }
    CZNOverlaysPage *Overlays() const { return Sheet()->GetOverlaysPage(); }
    // The tab button is clicked as a user would, and events are processed so the switch takes
    // effect. A failed ASSERT here returns only from this helper, so the calling test goes on.
    void Activate(int page)
    {
        QTest::mouseClick(Sheet()->GetTabButton(page), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(Sheet()->GetActiveIndex(), page);
    }
    // A click on the box's indicator.
    static void ClickBox(QCheckBox *box)
    {
        // Processing events lets the page's handlers run before the caller checks the scene or the
        // undo list.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QCoreApplication::processEvents();
    }
    static void ClickButton(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // The z-bias edit's text replaced by typing the keys one by one.
    void TypeZBias(const char *keys)
    {
        QLineEdit *edit = Overlays()->GetZBiasSpin()->GetBuddy();
        edit->setFocus();
        // selectAll makes the first key replace the old text; keyClicks sends the keys one at a
        // time, so each key is its own text change, e.g. "12" passes through "1" and then "12".
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(keys));
        QCoreApplication::processEvents();
    }

    CZNEntity *Light(DWORD flags = 0)
    {
        // A light at (200, 0, 200), away from the boxes. EXPECT is used rather than ASSERT because
        // the helper returns a value, so a null light is handed back with its flags untouched.
        CZNEntity *light = doc->NewEntity(ZnEntityPlugins::kLight, 200, 0, 200);
        EXPECT_NE(light, nullptr);
        if (light)
            light->m_Flags = flags;
        return light;
    }
    // An overlay over the box from (0, 0, 0) to (64, 64, 64), its surfaces built from it.
    CZNOverlay *OverlayOnBox(DWORD flags = 0)
    {
        // The box is made once per test and shared by every overlay placed on it. The point (32,
        // 64, 32) is the middle of the box's face at 64 on the second axis. Rebuild builds the
        // surfaces from the box, and at least one face is expected.
        if (!boxUnderOverlay)
            boxUnderOverlay = Box({0, 0, 0}, {64, 64, 64});
        CZNOverlay *overlay = doc->NewOverlay({32, 64, 32});
        overlay->m_Flags = flags;
        overlay->Rebuild();
        EXPECT_GT(overlay->GetFaceCount(), 0u);
        return overlay;
    }

    // The descriptions of the document's undo levels, newest first.
    std::vector<std::string> UndoLevels() const
    {
        std::vector<std::string> levels;
        // Continuation records belong to the level before them and are skipped, so a step written
        // as several records counts once; a null description counts as "".
        for (const ZNUNDORECORD *r = doc->GetUndoList(); r; r = r->Next)
            if (!r->Continuation)
                levels.push_back(r->Description ? r->Description : "");
        return levels;
    }
    // Every surface face of the overlay carries the z-bias.
    static bool FacesCarry(const CZNOverlay *overlay, BYTE bias)
    {
        // An overlay with no faces passes, so callers check the face count where it matters.
        for (DWORD i = 0; i < overlay->GetFaceCount(); ++i)
            if (overlay->GetFace(i)->m_FaceFlag != bias)
                return false;
        return true;
    }
    // Every control of the page lies inside the page's content, and the content inside the page.
    static void ExpectControlsInside(CZNOptionsPage *page)
    {
        // The content rectangle uses GetContentHeight rather than the page height, so a control
        // past the content's stated height fails even when the page is taller; each failure names
        // the control's class and object name.
        const QRect content(QPoint(0, 0), QSize(page->width(), page->GetContentHeight()));
        for (QWidget *control : page->GetContent()->findChildren<QWidget *>()) {
            const QRect at(control->mapTo(page->GetContent(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(content.contains(at))
                << control->metaObject()->className() << " " << control->objectName().toStdString();
        }
    }
    void SavePicture(const char *name)
    {
        // Pending events are processed before the sheet is grabbed; the file goes to
        // ZN_TEST_TMP_DIR, and a failed save fails the test.
        QCoreApplication::processEvents();
        const QImage shot = Sheet()->grab().toImage();
        EXPECT_TRUE(shot.save(QString::fromStdString(std::string(ZN_TEST_TMP_DIR) + "/" + name)));
    }

    ZnEntityPlugins plugins;
    // Null until OverlayOnBox first makes the box.
    ZNBRUSH *boxUnderOverlay = nullptr;
    // Overwritten in SetUp with the template's values before any test body runs.
    BYTE savedRebuild = 1;
    BYTE savedBias = 0;
};

// Which object each property box shows. Selection letters: b brush, o overlay, e entity, each
// with its flag word.
struct EnableCase {
    const char *name;
    // The letters are read in order, and each adds one object of that kind with the case's flags
    // for that kind; the four bools are the expected state of the Detail and Hidden boxes.
    const char *selection;
    DWORD brushFlags, overlayFlags, entityFlags;
    bool detailEnabled, detailChecked, hiddenEnabled, hiddenChecked;
};

class GeneralEnableTest : public OptionsPropertyPagesTest, public ::testing::WithParamInterface<EnableCase>
{
};

} // namespace

TEST_P(GeneralEnableTest, TheBoxesShowTheFirstObjectThatHasTheBit)
{
    const EnableCase &c = GetParam();
    // First a hidden detail brush, so that every box starts checked and enabled.
    ZNBRUSH *start = Box({-300, 0, -300}, {-260, 40, -260});
    start->m_Flags = ZNBRUSH_DETAIL | ZNBRUSH_HIDDEN;
    Add(ZNSELECT_BRUSH, start);
    Sheet()->RefreshActivePage();
    ASSERT_TRUE(General()->GetDetailBox()->isChecked());
    ASSERT_TRUE(General()->GetHiddenBox()->isChecked());

    // After Clear, the start brush no longer counts: the Nothing case expects both boxes greyed
    // and unchecked.
    Band()->Clear(1, 0);
    for (const char *s = c.selection; *s; ++s) {
        if (*s == 'b') {
            ZNBRUSH *brush = Box({-100, 0, -100}, {-60, 40, -60});
            brush->m_Flags = c.brushFlags;
            Add(ZNSELECT_BRUSH, brush);
        } else if (*s == 'o') {
            Add(ZNSELECT_OVERLAY, OverlayOnBox(c.overlayFlags));
        } else {
            Add(ZNSELECT_ENTITY, Light(c.entityFlags));
        }
    }
    Sheet()->RefreshActivePage();
    // An entity alone greys Detail and leaves Hidden enabled, showing its own hidden bit. With an
    // overlay and a brush, Detail follows the brush: brush flags 6 check both boxes, while overlay
    // flags 1 with a plain brush leaves Hidden unchecked. With an entity and an overlay flagged 1,
    // Hidden is checked.
    EXPECT_EQ(General()->GetDetailBox()->isEnabled(), c.detailEnabled);
    EXPECT_EQ(General()->GetDetailBox()->isChecked(), c.detailChecked);
    EXPECT_EQ(General()->GetHiddenBox()->isEnabled(), c.hiddenEnabled);
    EXPECT_EQ(General()->GetHiddenBox()->isChecked(), c.hiddenChecked);
    EXPECT_EQ(doc->GetUndoList(), nullptr) << "filling the page writes no undo";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Selections, GeneralEnableTest, ::testing::Values(
    EnableCase{"HiddenEntity", "e", 0, 0, 1, false, false, true, true},
    EnableCase{"ShownEntity", "e", 0, 0, 0, false, false, true, false},
    EnableCase{"PlainBrushBeforeHiddenOverlay", "ob", 0, 1, 0, true, false, true, false},
    EnableCase{"HiddenDetailBrushBeforeShownOverlay", "ob", 6, 0, 0, true, true, true, true},
    EnableCase{"OverlayBeforeEntity", "eo", 0, 1, 0, false, false, true, true},
    EnableCase{"Nothing", "", 0, 0, 0, false, false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(OptionsPropertyPagesTest, HiddenChangesOnlyTheHiddenBitOfAMixedSelectionAsOneLevel)
{
    // With four kinds of object selected and the Hidden box unchecked, one click adds the hidden
    // bit to each selected object on top of its own flags in a single level, and one Undo takes
    // all four back.
    ZNBRUSH *detail = Box({-100, 0, -100}, {-60, 40, -60});
    detail->m_Flags = ZNBRUSH_DETAIL;
    ZNBRUSH *plain = Box({100, 0, 100}, {140, 40, 140});
    CZNOverlay *overlay = OverlayOnBox();
    CZNEntity *light = Light();
    Add(ZNSELECT_BRUSH, detail);
    Add(ZNSELECT_BRUSH, plain);
    Add(ZNSELECT_OVERLAY, overlay);
    Add(ZNSELECT_ENTITY, light);
    Sheet()->RefreshActivePage();
    ASSERT_TRUE(General()->GetHiddenBox()->isEnabled());
    ASSERT_FALSE(General()->GetHiddenBox()->isChecked());

    ClickBox(General()->GetHiddenBox());
    EXPECT_EQ(UndoLevels(), std::vector<std::string>{"Hide / Unhide Object(s)"});
    EXPECT_EQ(detail->m_Flags, DWORD(ZNBRUSH_DETAIL | ZNBRUSH_HIDDEN));
    EXPECT_EQ(plain->m_Flags, DWORD(ZNBRUSH_HIDDEN)) << "the plain brush stays structural";
    EXPECT_EQ(overlay->m_Flags, DWORD(ZNOVERLAY_HIDDEN));
    EXPECT_EQ(light->m_Flags, DWORD(ZNENTITY_HIDDEN));
    // boxUnderOverlay was made by OverlayOnBox but never added to the selection, so its flags stay
    // 0.
    EXPECT_EQ(boxUnderOverlay->m_Flags, 0u) << "not selected";

    // OnEditUndo returns 1 when it took a level back; the list is then empty, and the page has
    // refilled itself.
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(detail->m_Flags, DWORD(ZNBRUSH_DETAIL));
    EXPECT_EQ(plain->m_Flags, 0u);
    EXPECT_EQ(overlay->m_Flags, 0u);
    EXPECT_EQ(light->m_Flags, 0u);
    EXPECT_EQ(doc->GetUndoList(), nullptr);
    EXPECT_FALSE(General()->GetHiddenBox()->isChecked()) << "Undo refreshes the page";
}

TEST_F(OptionsPropertyPagesTest, DetailChangesOnlyTheDetailBitOfEverySelectedBrush)
{
    // Two brushes with different hidden bits: each Detail click flips only the detail bit on each
    // brush, one level per click.
    ZNBRUSH *hidden = Box({-100, 0, -100}, {-60, 40, -60});
    hidden->m_Flags = ZNBRUSH_HIDDEN;
    ZNBRUSH *shown = Box({100, 0, 100}, {140, 40, 140});
    Add(ZNSELECT_BRUSH, hidden);
    Add(ZNSELECT_BRUSH, shown);
    Sheet()->RefreshActivePage();

    ClickBox(General()->GetDetailBox());
    EXPECT_EQ(UndoLevels(), std::vector<std::string>{"Modify Brush Type"});
    EXPECT_EQ(hidden->m_Flags, DWORD(ZNBRUSH_DETAIL | ZNBRUSH_HIDDEN));
    EXPECT_EQ(shown->m_Flags, DWORD(ZNBRUSH_DETAIL)) << "the first brush's hidden bit is not copied";
    ClickBox(General()->GetDetailBox());
    EXPECT_EQ(hidden->m_Flags, DWORD(ZNBRUSH_HIDDEN));
    EXPECT_EQ(shown->m_Flags, 0u);
    EXPECT_EQ(UndoLevels().size(), 2u);
}

TEST_F(OptionsPropertyPagesTest, ClickingABrushInTheTopViewFillsThePageWithoutUndo)
{
    // Clicking the Top view over the brush selects it and fills the page as a refresh does, but
    // writes no level.
    ZNBRUSH *detail = Box({0, 0, 0}, {64, 40, 64});
    detail->m_Flags = ZNBRUSH_DETAIL;
    Click(Pixel(0, 32));
    ASSERT_EQ(Band()->GetFirstBrush(), detail);
    EXPECT_TRUE(General()->GetDetailBox()->isEnabled());
    EXPECT_TRUE(General()->GetDetailBox()->isChecked());
    EXPECT_FALSE(General()->GetHiddenBox()->isChecked());
    EXPECT_EQ(doc->GetUndoList(), nullptr);
}

TEST_F(OptionsPropertyPagesTest, TheSwitchesSetTheirOptionWords)
{
    // Both switches start off; Ignore back faces is stored as option word 26 and toggles between 1
    // and 0.
    ZNAPPOPTIONS &options = GetEditorApp()->Options();
    ASSERT_EQ(options.m_CarveMode, 0);
    ASSERT_EQ(options.m_PlaceOnSurfaces, 0);
    EXPECT_FALSE(General()->GetBrushSplittingBox()->isChecked());
    EXPECT_FALSE(General()->GetIgnoreBackFacesBox()->isChecked());

    ClickBox(General()->GetIgnoreBackFacesBox());
    EXPECT_EQ(GetEditorApp()->GetOptionWord(26), 1);
    ClickBox(General()->GetIgnoreBackFacesBox());
    EXPECT_EQ(GetEditorApp()->GetOptionWord(26), 0);

    // With splitting allowed, Carve cuts the other brush into a new group of pieces.
    ClickBox(General()->GetBrushSplittingBox());
    EXPECT_EQ(options.m_CarveMode, 1);
    // The first box stays unselected and overlaps the carver from 32 to 64 on the first axis. The
    // command runs with only the carver selected and reports nothing, and with splitting on,
    // pieces of the other box end up under a parent.
    Box({0, 0, 0}, {64, 64, 64});
    ZNBRUSH *carver = Box({32, 0, 0}, {96, 64, 64});
    Add(ZNSELECT_BRUSH, carver);
    frame->RunCommand(32788);
    EXPECT_TRUE(reporter.Entries().empty());
    ASSERT_NE(doc->GetBrushList(), nullptr);
    bool grouped = false;
    for (ZNBRUSH *b = doc->GetBrushList(); b; b = b->m_Next)
        grouped = grouped || (b != carver && b->GetParent() != nullptr);
    EXPECT_TRUE(grouped) << "carving in place would keep the brush ungrouped";
    // The single level is the carve's; the switch clicks added none.
    EXPECT_EQ(UndoLevels().size(), 1u) << "the switch itself writes no undo";

    ClickBox(General()->GetBrushSplittingBox());
    EXPECT_EQ(options.m_CarveMode, 0);
}

TEST_F(OptionsPropertyPagesTest, LockedWithNothingSelectedChangesTheDefaultOverlayWithoutUndo)
{
    // With nothing selected, the Overlays page edits the default overlay. SetUp's rebuild of 1
    // shows Locked unchecked and greys Build and Destroy; after the click the rebuild is 0 and
    // both buttons are enabled.
    CZNOverlay *fallback = GetEditorApp()->GetDefaultOverlay();
    Activate(CZNOptionsSheet::PAGE_OVERLAYS);
    EXPECT_FALSE(Overlays()->GetLockedBox()->isChecked());
    EXPECT_FALSE(Overlays()->GetBuildButton()->isEnabled());
    EXPECT_FALSE(Overlays()->GetDestroyButton()->isEnabled());
    EXPECT_EQ(Overlays()->GetZBiasSpin()->GetBuddy()->text().toStdString(), "0");

    ClickBox(Overlays()->GetLockedBox());
    EXPECT_EQ(fallback->GetAutoRebuildFlag(), 0);
    EXPECT_TRUE(Overlays()->GetBuildButton()->isEnabled());
    EXPECT_TRUE(Overlays()->GetDestroyButton()->isEnabled());
    // Typing 9 sets the template's z-bias to 9, and neither this nor the Ctrl+Z below writes a
    // level.
    TypeZBias("9");
    EXPECT_EQ(fallback->GetFaceFlag(), 9);
    EXPECT_EQ(doc->GetUndoList(), nullptr);
    // Ctrl+Z in the edit takes the typing back, and the template follows the text, still
    // without a level.
    QTest::keyClick(Overlays()->GetZBiasSpin()->GetBuddy(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(Overlays()->GetZBiasSpin()->GetBuddy()->text().toStdString(), "0");
    EXPECT_EQ(fallback->GetFaceFlag(), 0);
    EXPECT_EQ(doc->GetUndoList(), nullptr);
    TypeZBias("9");
    EXPECT_EQ(fallback->GetFaceFlag(), 9);

    // The next overlay placed copies the template.
    Sheet()->RefreshActivePage();
    EXPECT_TRUE(Overlays()->GetLockedBox()->isChecked());
    EXPECT_EQ(Overlays()->GetZBiasSpin()->GetBuddy()->text().toStdString(), "9");
}

namespace
{
// An Overlays page control used with only a brush selected (clicked in the Top view): it changes
// the template of new overlays, not the scene, so it keeps no undo level and the scene stays
// saved.
class OverlaysWithABrushTest;
struct BrushOnlyCase {
    const char *name;
    // A plain function pointer, so only captureless lambdas fit, as in the cases below.
    void (*use)(OverlaysWithABrushTest &test);
    BYTE rebuild; // the default overlay's automatic rebuild afterwards
    BYTE bias;    // its z-bias afterwards
};

class OverlaysWithABrushTest : public OptionsPropertyPagesTest, public ::testing::WithParamInterface<BrushOnlyCase>
{
public:
    // These are public because the case lambdas run outside the class and cannot reach the
    // fixture's protected helpers.
    void ClickLocked() { ClickBox(Overlays()->GetLockedBox()); }
    void TypeBias() { TypeZBias("5"); }
    void LockedThenDestroy()
    {
        // Locked is clicked first, which takes the template's rebuild to 0, as this case expects
        // afterwards.
        ClickBox(Overlays()->GetLockedBox());
        ClickButton(Overlays()->GetDestroyButton());
    }
};
} // namespace

TEST_P(OverlaysWithABrushTest, ChangesTheDefaultOverlayWithoutUndoOrModifiedFlag)
{
    const BrushOnlyCase &c = GetParam();
    ZNBRUSH *brush = Box({0, 0, 0}, {64, 40, 64});
    Click(Pixel(0, 32));
    ASSERT_EQ(Band()->GetFirstBrush(), brush);
    Activate(CZNOptionsSheet::PAGE_OVERLAYS);
    // The modified flag is cleared after setup, so only the control under test could set it again.
    doc->SetModifiedFlag(FALSE);

    c.use(*this);
    // Clicking Locked leaves rebuild 0 and bias 0; typing 5 keeps SetUp's rebuild of 1 and sets
    // the bias to 5; Locked then Destroy leaves 0 and 0.
    EXPECT_EQ(GetEditorApp()->GetDefaultOverlay()->GetAutoRebuildFlag(), c.rebuild);
    EXPECT_EQ(GetEditorApp()->GetDefaultOverlay()->GetFaceFlag(), c.bias);
    EXPECT_TRUE(UndoLevels().empty()) << "an Undo of it would change nothing";
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(brush->m_Flags, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, OverlaysWithABrushTest,
    ::testing::Values(BrushOnlyCase{"Locked", [](OverlaysWithABrushTest &t) { t.ClickLocked(); }, 0, 0},
                      BrushOnlyCase{"ZBias", [](OverlaysWithABrushTest &t) { t.TypeBias(); }, 1, 5},
                      BrushOnlyCase{"DestroySurfaces", [](OverlaysWithABrushTest &t) { t.LockedThenDestroy(); }, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Locking a selected overlay sets its own rebuild to 0 and leaves the template's at 1, as one
// level; Undo brings back 1, and the box unchecks.
TEST_F(OptionsPropertyPagesTest, ASelectedOverlayIsLockedAsOneLevel)
{
    CZNOverlay *overlay = OverlayOnBox();
    overlay->m_AutoRebuild = 1;
    Add(ZNSELECT_OVERLAY, overlay);
    Activate(CZNOptionsSheet::PAGE_OVERLAYS);
    ASSERT_FALSE(Overlays()->GetLockedBox()->isChecked());

    ClickBox(Overlays()->GetLockedBox());
    EXPECT_EQ(overlay->GetAutoRebuildFlag(), 0);
    EXPECT_EQ(GetEditorApp()->GetDefaultOverlay()->GetAutoRebuildFlag(), 1);
    EXPECT_EQ(UndoLevels(), std::vector<std::string>{"Modify Locked State"});
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(overlay->GetAutoRebuildFlag(), 1);
    EXPECT_FALSE(Overlays()->GetLockedBox()->isChecked());
}

namespace
{
// Keys typed into the z-bias edit: the levels written (one a key that leaves a number in the
// edit: a lone "-" gives none and writes nothing), the z-bias stored.
struct ZBiasCase {
    const char *name;
    const char *keys;
    size_t levels;
    BYTE stored;
};

class ZBiasTypingTest : public OptionsPropertyPagesTest, public ::testing::WithParamInterface<ZBiasCase>
{
};
} // namespace

TEST_P(ZBiasTypingTest, EveryKeyIsOneLevelAndTheValueIsClampedToAByte)
{
    // Each key that leaves a number writes a level, and the stored value is clamped to a byte:
    // "300" writes 3 levels and stores 255, while "-5" writes one level, for the full "-5", and
    // stores 0. The template keeps 0 throughout.
    const ZBiasCase &c = GetParam();
    CZNOverlay *overlay = OverlayOnBox();
    Add(ZNSELECT_OVERLAY, overlay);
    Activate(CZNOptionsSheet::PAGE_OVERLAYS);

    TypeZBias(c.keys);
    EXPECT_EQ(UndoLevels(), std::vector<std::string>(c.levels, "Modify Z-Bias"));
    EXPECT_EQ(overlay->GetFaceFlag(), c.stored);
    EXPECT_TRUE(FacesCarry(overlay, c.stored));
    EXPECT_EQ(GetEditorApp()->GetDefaultOverlay()->GetFaceFlag(), 0);
    // The edit keeps the typed text until a refill, which then shows the stored value without
    // writing a level, e.g. "300" becomes "255".
    EXPECT_EQ(Overlays()->GetZBiasSpin()->GetBuddy()->text().toStdString(), c.keys) << "the text stays as typed";

    Sheet()->RefreshActivePage();
    EXPECT_EQ(Overlays()->GetZBiasSpin()->GetBuddy()->text().toStdString(), std::to_string(c.stored));
    EXPECT_EQ(UndoLevels().size(), c.levels);
}

INSTANTIATE_TEST_SUITE_P(Typed, ZBiasTypingTest,
                         ::testing::Values(ZBiasCase{"InRange", "12", 2, 12}, ZBiasCase{"AboveAByte", "300", 3, 255},
                                           ZBiasCase{"Negative", "-5", 1, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Ctrl+Z in the z-bias edit is the edit's own: it takes the typing back, which sets the z-bias
// the text shows as any change of the text does; the editor's Undo does not run.
TEST_F(OptionsPropertyPagesTest, CtrlZInTheZBiasEditTakesBackTheTyping)
{
    CZNOverlay *overlay = OverlayOnBox();
    Add(ZNSELECT_OVERLAY, overlay);
    Activate(CZNOptionsSheet::PAGE_OVERLAYS);
    TypeZBias("12");
    // "12" wrote two levels, one per key.
    ASSERT_EQ(UndoLevels().size(), 2u);

    QLineEdit *edit = Overlays()->GetZBiasSpin()->GetBuddy();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // The last key typed is taken back.
    EXPECT_EQ(edit->text().toStdString(), "1");
    // Taking back the "2" changes the text to "1", which writes a third Z-Bias level and puts 1 on
    // the faces, so the editor's undo list grows rather than shrinks.
    EXPECT_EQ(UndoLevels(), std::vector<std::string>(3, "Modify Z-Bias"));
    EXPECT_TRUE(FacesCarry(overlay, 1));
}

TEST_F(OptionsPropertyPagesTest, BuildAndDestroySurfacesOfTheSelectedOverlay)
{
    CZNOverlay *overlay = OverlayOnBox();
    // With automatic rebuild at 0, the page enables Destroy for the selected overlay, as the
    // assertion below checks.
    overlay->m_AutoRebuild = 0;
    Add(ZNSELECT_OVERLAY, overlay);
    Activate(CZNOptionsSheet::PAGE_OVERLAYS);
    ASSERT_TRUE(Overlays()->GetDestroyButton()->isEnabled());

    ClickButton(Overlays()->GetDestroyButton());
    EXPECT_EQ(overlay->GetFaceCount(), 0u);
    EXPECT_EQ(UndoLevels(), std::vector<std::string>{"Rebuild Surfaces"});

    // A bias typed while the overlay has no faces is stored on the overlay and carried onto the
    // faces that Build makes; the levels read newest first.
    TypeZBias("7");
    ClickButton(Overlays()->GetBuildButton());
    EXPECT_GT(overlay->GetFaceCount(), 0u);
    EXPECT_TRUE(FacesCarry(overlay, 7));
    EXPECT_EQ(UndoLevels(), (std::vector<std::string>{"Rebuild Surfaces", "Modify Z-Bias", "Rebuild Surfaces"}));

    // One Undo removes the rebuilt faces again.
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(overlay->GetFaceCount(), 0u);
}

TEST_F(OptionsPropertyPagesTest, PicturesOfBothPages)
{
    // A detail brush and a locked overlay with bias 4 are selected, so both pages have values to
    // show in their pictures; the General page is expected to hold three group boxes.
    ZNBRUSH *detail = Box({-100, 0, -100}, {-60, 40, -60});
    detail->m_Flags = ZNBRUSH_DETAIL;
    CZNOverlay *overlay = OverlayOnBox();
    overlay->SetFaceFlag(4);
    overlay->m_AutoRebuild = 0;
    Add(ZNSELECT_BRUSH, detail);
    Add(ZNSELECT_OVERLAY, overlay);
    Sheet()->RefreshActivePage();
    ExpectControlsInside(General());
    EXPECT_EQ(General()->GetContent()->findChildren<QGroupBox *>().size(), 3);
    SavePicture("general_page.png");

    Activate(CZNOptionsSheet::PAGE_OVERLAYS);
    ExpectControlsInside(Overlays());
    // The page shows the selected overlay's z-bias of 4 rather than the template's 0.
    EXPECT_EQ(Overlays()->GetZBiasSpin()->GetBuddy()->text().toStdString(), "4");
    SavePicture("overlays_page.png");
}
