/*
 * Drives the document's view commands through the UndoTest fixture: hiding and unhiding brushes,
 * overlays and entities, the statistics messages, the Sanitize weld, the enable rules for command
 * ids, and centring and zooming of 2D views. Commands that change the scene are checked for the
 * level they push, its description, the modified flag, and an OnEditUndo that brings back the
 * SceneImage taken before. Commands with nothing to change must push no level and leave the
 * document unmodified. Parameterised suites pin the weld's distance and area limits and the
 * heights at which a flat brush is removed, and the reporter's captured texts are compared
 * exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/view/2d_view.h"
#include "scene/entity.h"
#include "scene/overlay.h"
#include "scene/solid_checks.h"
#include "undo_fixture.h"

using ViewCommandsTest = UndoTest;

// ZNBRUSH_DETAIL is 2, as b[0] shows, so b[1]'s 6 is that flag with the hidden bit 4 added; the
// undo puts back 2 and empties the list.
TEST_F(ViewCommandsTest, HideSelectedSetsTheHiddenBitAndUndoPutsTheFlagsBack)
{
    std::vector<ZNBRUSH *> b = Boxes(3);
    for (ZNBRUSH *brush : b)
        brush->m_Flags = ZNBRUSH_DETAIL;
    ZNSELECTIONENTRY e = EntryOf(b[1]);
    ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
    doc->SetModifiedFlag(FALSE);
    doc->OnHideSelected();
    EXPECT_EQ(b[1]->m_Flags, 6u);
    EXPECT_EQ(b[0]->m_Flags, 2u);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_NE(doc->GetUndoList(), nullptr);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Hide Object(s)");
    EXPECT_EQ(b[1]->IsBrushSelected(), 1); // hiding keeps the selection

    EXPECT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(b[1]->m_Flags, 2u);
    EXPECT_EQ(doc->GetUndoList(), nullptr);
}

TEST_F(ViewCommandsTest, HideAndUnhideOfAllAndTheDeselected)
{
    std::vector<ZNBRUSH *> b = Boxes(3);
    ZNSELECTIONENTRY e = EntryOf(b[0]);
    ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
    // Only b[0] is selected, so Hide Deselected hides b[1] and b[2]; Hide All then hides b[0], and
    // the two unhide commands clear it again.
    doc->OnHideDeselected();
    EXPECT_EQ(b[0]->m_Flags, 0u);
    EXPECT_EQ(b[1]->m_Flags, ZNBRUSH_HIDDEN);
    EXPECT_EQ(b[2]->m_Flags, ZNBRUSH_HIDDEN);
    doc->OnHideAll();
    EXPECT_EQ(b[0]->m_Flags, ZNBRUSH_HIDDEN);
    doc->OnUnhideSelected();
    EXPECT_EQ(b[0]->m_Flags, 0u);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Unhide Object(s)");
    doc->OnUnhideAll();
    for (ZNBRUSH *brush : b)
        EXPECT_EQ(brush->m_Flags, 0u);
    // Four levels, each undone by itself, back to the start.
    EXPECT_EQ(RecordCount(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(doc->OnEditUndo(), 1);
    for (ZNBRUSH *brush : b)
        EXPECT_EQ(brush->m_Flags, 0u);

    // With everything selected, Hide Deselected has nothing to do and records nothing.
    Band()->Clear(1, 0);
    for (ZNBRUSH *brush : b) {
        ZNSELECTIONENTRY all = EntryOf(brush);
        Band()->AddToSelection(&all, 1, 0);
    }
    doc->OnHideDeselected();
    EXPECT_EQ(doc->GetUndoList(), nullptr);
}

// With no objects at all, neither command pushes a level or marks the document modified.
TEST_F(ViewCommandsTest, HideAllOnAnEmptySceneDoesNothing)
{
    doc->SetModifiedFlag(FALSE);
    doc->OnHideAll();
    doc->OnUnhideAll();
    EXPECT_EQ(doc->GetUndoList(), nullptr);
    EXPECT_FALSE(doc->IsModified());
}

// Overlays and entities are hidden, shown, counted and enable the commands as brushes do.
TEST_F(ViewCommandsTest, OverlaysAndEntitiesAreHiddenAndCountedLikeBrushes)
{
    // Far from any brush: the overlay has no surfaces.
    CZNOverlay *overlay = doc->NewOverlay(D3DXVECTOR3(1000, 1000, 1000));
    ASSERT_NE(overlay, nullptr);
    // EnableTest finds these two ids enabled for a single brush with no selection; an overlay
    // alone enables them as well.
    EXPECT_TRUE(doc->IsCommandEnabled(32869)) << "an overlay alone is a scene to hide";
    EXPECT_TRUE(doc->IsCommandEnabled(32866));
    ZNBRUSH *brush = Box({0, 0, 0}, {1, 1, 1});
    auto *entity = new CZNEntity;
    // The 3000 bytes show as 2kb in the selection text: 3000 / 1024 is 2.93, so the size is given
    // in whole kilobytes, rounded down.
    ASSERT_NE(entity->AllocData(3000), nullptr);
    entity->SetDataSize(3000);
    doc->AppendEntity(entity);
    ZNSELECTIONENTRY selected[2] = {EntryOf(brush), {}};
    // The second entry is the entity, named by its pointer stored in Object.
    selected[1].Type = ZNSELECT_ENTITY;
    selected[1].Object = reinterpret_cast<uintptr_t>(entity);
    ASSERT_EQ(Band()->AddToSelection(selected, 0, 0), 1);
    ASSERT_EQ(Band()->AddToSelection(&selected[1], 1, 0), 1);

    doc->OnSelectionStatistics();
    doc->OnSceneStatistics();
    ASSERT_EQ(reporter.Entries().size(), 2u);
    // The box has 6 faces of 4 vertices each, 24 in all; the scene text is only searched up to its
    // entity count line.
    EXPECT_EQ(reporter.Entries()[0].text,
              "The currently selected portion of the scene is made\r\nup of the following items:\r\n\r\nBrushes : "
              "1\r\nFaces : 6\r\nVertices : 24\r\n\r\nOverlays : 0\r\nOverlay Surfaces : 0\r\nOverlay Vertices : "
              "0\r\n\r\nEntities : 1\r\nEntity Data Size : 2kb");
    EXPECT_NE(reporter.Entries()[1].text.find("Brushes : 1\r\nFaces : 6\r\nVertices : 24\r\n\r\nOverlays : "
                                              "1\r\nOverlay Surfaces : 0\r\nOverlay Vertices : 0\r\n\r\nEntities : 1\r\n"),
              std::string::npos)
        << reporter.Entries()[1].text;

    // The overlay is the only unselected object, so it alone is hidden; Hide Selected then hides
    // the entity and the brush, and Unhide All clears all three.
    doc->OnHideDeselected();
    EXPECT_TRUE(overlay->IsHidden());
    EXPECT_FALSE(entity->IsHidden());
    EXPECT_EQ(brush->m_Flags, 0u);
    doc->OnHideSelected();
    EXPECT_TRUE(entity->IsHidden());
    EXPECT_EQ(brush->m_Flags, ZNBRUSH_HIDDEN);
    doc->OnUnhideAll();
    EXPECT_FALSE(overlay->IsHidden());
    EXPECT_FALSE(entity->IsHidden());
    EXPECT_EQ(brush->m_Flags, 0u);

    // Each level puts back the flag words it recorded.
    EXPECT_EQ(doc->OnEditUndo(), 1);
    EXPECT_TRUE(overlay->IsHidden());
    EXPECT_TRUE(entity->IsHidden());
    // The second undo reverses Hide Selected, so the entity shows again while the overlay stays
    // hidden from Hide Deselected; the third undo shows the overlay too.
    EXPECT_EQ(doc->OnEditUndo(), 1);
    EXPECT_FALSE(entity->IsHidden());
    EXPECT_TRUE(overlay->IsHidden());
    EXPECT_EQ(doc->OnEditUndo(), 1);
    EXPECT_FALSE(overlay->IsHidden());
}

// Two boxes meeting at x = 10 would share corners; face 1 of a single box has one corner moved
// by d on every axis away from the matching corner of face 0.
struct WeldCase {
    const char *name;
    // Distance moved on each axis.
    float offset;
    // Whether the corner is expected back at the origin.
    bool welded;
};

class WeldTest : public UndoTest, public ::testing::WithParamInterface<WeldCase>
{
};

// With d = 0.009 on each axis the corner goes back to (0, 0, 0), face 0's position; at d = 0.01 it
// stays at (d, d, d). Six faces remain in both cases and one completion message is shown, but only
// a weld marks the document modified and leaves a level.
TEST_P(WeldTest, NearCornersTakeTheLowerFacesPosition)
{
    ZNBRUSH *b = Box({0, 0, 0}, {10, 10, 10});
    // Face 2 (y = 0) shares corner (0, 0, 0) with face 0 (x = 0).
    ZNFACE *face = b->GetFace(2);
    // Finds face 2's vertex at the origin; the assert stops the test if the box was built without
    // it.
    short corner = -1;
    for (short i = 0; i < face->GetVertexCount(); ++i)
        if (face->GetVector(i) == D3DXVECTOR3(0, 0, 0))
            corner = i;
    ASSERT_GE(corner, 0);
    const float d = GetParam().offset;
    face->SetVertex(corner, D3DXVECTOR3(d, d, d));
    ZNSELECTIONENTRY e = EntryOf(b);
    ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
    const IwfBytes before = SceneImage();
    doc->SetModifiedFlag(FALSE);

    doc->OnSanitizeSelectedBrushes();
    bool found = false, moved = false;
    for (short i = 0; i < b->GetFace(2)->GetVertexCount(); ++i) {
        found |= b->GetFace(2)->GetVector(i) == D3DXVECTOR3(0, 0, 0);
        moved |= b->GetFace(2)->GetVector(i) == D3DXVECTOR3(d, d, d);
    }
    EXPECT_EQ(found, GetParam().welded);
    EXPECT_EQ(moved, !GetParam().welded);
    EXPECT_EQ(b->GetFaceCount(), 6u);
    EXPECT_EQ(doc->IsModified(), GetParam().welded);
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].text, "Sanitization process completed successfully.");
    EXPECT_EQ(reporter.Entries()[0].type, MB_ICONINFORMATION);
    if (!GetParam().welded) {
        // Nothing moved: no level whose Undo would do nothing.
        EXPECT_EQ(doc->GetUndoList(), nullptr);
        return;
    }
    ASSERT_NE(doc->GetUndoList(), nullptr);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Sanitize selected objects");
    EXPECT_EQ(doc->OnEditUndo(), 1);
    // The undo restores the moved corner, so the scene image matches byte for byte.
    EXPECT_EQ(SceneImage(), before);
}

// A selection with no brush to weld (an overlay alone, or beside a clean box) leaves no level and
// the scene unmodified; the completion message still comes.
TEST_F(ViewCommandsTest, SanitizeWithNothingToWeldKeepsNoLevel)
{
    CZNOverlay *overlay = doc->NewOverlay(D3DXVECTOR3(1000, 1000, 1000));
    ASSERT_NE(overlay, nullptr);
    ZNSELECTIONENTRY entries[2] = {{}, EntryOf(Box({0, 0, 0}, {10, 10, 10}))};
    // Zero-initialised, then made an overlay entry by its type and pointer.
    entries[0].Type = ZNSELECT_OVERLAY;
    entries[0].Object = reinterpret_cast<uintptr_t>(overlay);
    for (int count : {1, 2}) {
        SCOPED_TRACE(count == 1 ? "overlay alone" : "overlay and clean box");
        // Cleared on each pass, so the second pass selects only its own entries and sees only its
        // own message.
        Band()->Clear(1, 0);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(Band()->AddToSelection(&entries[i], i, 0), 1);
        doc->SetModifiedFlag(FALSE);
        reporter.Clear();
        doc->OnSanitizeSelectedBrushes();
        EXPECT_EQ(doc->GetUndoList(), nullptr);
        EXPECT_FALSE(doc->IsModified());
        ASSERT_EQ(reporter.Entries().size(), 1u);
        EXPECT_EQ(reporter.Entries()[0].text, "Sanitization process completed successfully.");
    }
}

// 0.009 welds, and 0.01 is the first offset tried that does not.
INSTANTIATE_TEST_SUITE_P(Offsets, WeldTest,
                         ::testing::Values(WeldCase{"Below", 0.009f, true}, WeldCase{"AtTheLimit", 0.01f, false}),
                         [](const ::testing::TestParamInfo<WeldCase> &info) { return std::string(info.param.name); });

// A closed box whose faces repeat corners the way CSG rebuilds leave them: the top face runs out
// from a corner along a line and back (a spike), the bottom face has one corner twice in a row.
// The weld takes the repeats out and leaves the box closed, its volume as it was.
TEST_F(ViewCommandsTest, TheWeldTakesOutRepeatedCornersAndKeepsTheBrushClosed)
{
    ZNBRUSH *b = Box({0, 0, 0}, {10, 10, 10});
    // Volume of the undamaged box, compared after the weld.
    const double volume = SurfaceVolume(SurfaceOf(*b));
    ZNFACE *top = b->GetFace(3), *bottom = b->GetFace(2);
    const D3DXVECTOR3 foot = top->GetVector(0);
    // toward runs from the top face's first corner to its second, so foot - toward * 0.5 lies on
    // that edge's line outside the face. Inserting it and then foot again gives the corner order
    // foot, spike point, foot, old second corner.
    const D3DXVECTOR3 toward = top->GetVector(1) - foot;
    short at = 1;
    for (const D3DXVECTOR3 &p : {foot - toward * 0.5f, foot}) {
        ZNVERTEX *v = top->InsertVertex(at++);
        ASSERT_NE(v, nullptr);
        v->x = p.x;
        v->y = p.y;
        v->z = p.z;
    }
    // A copy of vertex 1 at index 2 gives the bottom face that corner twice in a row, five corners
    // in all.
    ZNVERTEX *twice = bottom->InsertVertex(2);
    ASSERT_NE(twice, nullptr);
    *twice = bottom->GetVertices()[1];
    // With true, OpenEdges finds no open edge in the damaged box, so the weld starts from a closed
    // brush.
    ASSERT_EQ(OpenEdges(SurfaceOf(*b), true), "");
    ZNSELECTIONENTRY e = EntryOf(b);
    ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);

    doc->OnSanitizeSelectedBrushes();
    // Six faces, four corners again on top and bottom, no open edges, and a volume within 1e-3 of
    // the original.
    EXPECT_EQ(b->GetFaceCount(), 6u);
    EXPECT_EQ(b->GetFace(3)->GetVertexCount(), 4);
    EXPECT_EQ(b->GetFace(2)->GetVertexCount(), 4);
    EXPECT_EQ(OpenEdges(SurfaceOf(*b), false), "");
    EXPECT_NEAR(SurfaceVolume(SurfaceOf(*b)), volume, 1e-3);
}

// A brush of one flat triangle with legs a and 0.02, area a * 0.01.
struct AreaCase {
    const char *name;
    // Length of the leg along x; the other leg is 0.02 along y.
    float leg;
    bool kept;
};

class WeldAreaTest : public UndoTest, public ::testing::WithParamInterface<AreaCase>
{
};

// A seventh face, a triangle in the plane z = 0 at x = 5, is added to a unit box. Its area is leg
// * 0.01: 1 gives 0.01 and the face is deleted, while 1.01 gives 0.0101 and it is kept.
TEST_P(WeldAreaTest, DegenerateFacesAreDeleted)
{
    ZNBRUSH *b = Box({0, 0, 0}, {1, 1, 1});
    ZNFACE *triangle = b->AddFace(static_cast<short>(3));
    triangle->SetVertex(0, D3DXVECTOR3(5, 0, 0));
    triangle->SetVertex(1, D3DXVECTOR3(5 + GetParam().leg, 0, 0));
    triangle->SetVertex(2, D3DXVECTOR3(5, 0.02f, 0));
    b->CalculateFaceNormals();
    const float area = triangle->CalculateArea();
    ZNSELECTIONENTRY e = EntryOf(b);
    ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
    doc->OnSanitizeSelectedBrushes();
    EXPECT_EQ(b->GetFaceCount(), GetParam().kept ? 7u : 6u) << "area " << area;
    // A kept face leaves nothing to undo.
    EXPECT_EQ(doc->GetUndoList() == nullptr, GetParam().kept);
    // With no level the undo returns 1 and changes nothing, so both cases end with seven faces.
    EXPECT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(b->GetFaceCount(), 7u);
}

INSTANTIATE_TEST_SUITE_P(Areas, WeldAreaTest,
                         ::testing::Values(AreaCase{"HundredthDeleted", 1.0f, false},
                                           AreaCase{"AboveKept", 1.01f, true}),
                         [](const ::testing::TestParamInfo<AreaCase> &info) { return std::string(info.param.name); });

// A box of the given height beside a sound one, both selected. Flattened (its top face dragged
// onto its bottom one) or thinner than the weld's tolerance, the weld would leave it two faces
// and no volume: Sanitize removes it in its level, and Undo gives it back. A thin box with a
// volume stays, and with nothing to weld no level is kept.
struct FlatCase {
    const char *name;
    float height;
    bool removed;
};

class SanitizeFlatTest : public UndoTest, public ::testing::WithParamInterface<FlatCase>
{
};

// Heights 0 and 0.005 lose the flat box, while 0.05 keeps it and leaves no level. When the box is
// removed, the sound box alone stays listed and selected, and one undo brings back the scene image
// taken before.
TEST_P(SanitizeFlatTest, ABrushWithoutAVolumeGoesInTheLevel)
{
    const FlatCase &c = GetParam();
    ZNBRUSH *sound = Box({20, 0, 0}, {30, 10, 10});
    ZNBRUSH *flat = Box({0, 0, 0}, {10, c.height, 10});
    for (ZNBRUSH *b : {sound, flat}) {
        ZNSELECTIONENTRY e = EntryOf(b);
        ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
    }
    const IwfBytes before = SceneImage();
    doc->SetModifiedFlag(FALSE);

    doc->OnSanitizeSelectedBrushes();
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].text, "Sanitization process completed successfully.");
    if (!c.removed) {
        EXPECT_EQ(Listed(), (std::vector<ZNBRUSH *>{sound, flat}));
        EXPECT_EQ(doc->GetUndoList(), nullptr);
        EXPECT_FALSE(doc->IsModified());
        return;
    }
    EXPECT_EQ(Listed(), std::vector<ZNBRUSH *>{sound});
    EXPECT_EQ(sound->GetFaceCount(), 6u);
    EXPECT_EQ(Band()->GetEntryCount(), 1u) << "the removed brush leaves the band";
    EXPECT_TRUE(doc->IsModified());
    ASSERT_NE(doc->GetUndoList(), nullptr);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Sanitize selected objects");
    Band()->Clear(1, 0);
    EXPECT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(doc->GetUndoList(), nullptr) << "one level";
    EXPECT_EQ(SceneImage(), before);
}

INSTANTIATE_TEST_SUITE_P(Heights, SanitizeFlatTest,
                         ::testing::Values(FlatCase{"FaceOntoItsOpposite", 0.0f, true},
                                           FlatCase{"ThinnerThanTheWeld", 0.005f, true},
                                           FlatCase{"ThinWithAVolume", 0.05f, false}),
                         [](const ::testing::TestParamInfo<FlatCase> &info) { return std::string(info.param.name); });

TEST_F(ViewCommandsTest, StatisticsTexts)
{
    std::vector<ZNBRUSH *> b = Boxes(2);
    // Three brushes, 17 faces and 66 vertices, less the two boxes' 12 and 48, give the wedge 5
    // faces and 18 vertices.
    ZnBuildWedge(*doc->NewBrush(), {20, 0, 0}, {21, 1, 1});
    ZNSELECTIONENTRY e = EntryOf(b[1]);
    ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
    // Only b[1] is selected, so the selection text counts one box: 6 faces and 24 vertices.
    doc->OnSelectionStatistics();
    doc->OnSceneStatistics();
    ASSERT_EQ(reporter.Entries().size(), 2u);
    EXPECT_EQ(reporter.Entries()[0].text,
              "The currently selected portion of the scene is made\r\nup of the following items:\r\n\r\nBrushes : "
              "1\r\nFaces : 6\r\nVertices : 24\r\n\r\nOverlays : 0\r\nOverlay Surfaces : 0\r\nOverlay Vertices : "
              "0\r\n\r\nEntities : 0\r\nEntity Data Size : 0kb");
    EXPECT_EQ(reporter.Entries()[1].text,
              "The currently loaded scene is made up of\r\nthe following items:\r\n\r\nBrushes : 3\r\nFaces : "
              "17\r\nVertices : 66\r\n\r\nOverlays : 0\r\nOverlay Surfaces : 0\r\nOverlay Vertices : "
              "0\r\n\r\nEntities : 0\r\nEntity Data Size : 0kb");
    EXPECT_EQ(reporter.Entries()[0].type, MB_ICONINFORMATION);
}

// Enable rules: (edit mode, brushes in the scene, a selection) -> the ids enabled.
struct EnableCase {
    const char *name;
    // Edit mode set on the app after the scene is built.
    ZNEDITMODE mode;
    // Whether a box is built, and whether it is selected.
    bool scene, selection;
    std::vector<UINT> enabled;
};

class EnableTest : public UndoTest, public ::testing::WithParamInterface<EnableCase>
{
};

// Enabled ids are collected in the loop's fixed order, so each expected list must follow that
// order. Face mode with a selection enables only three of the eleven ids.
TEST_P(EnableTest, CommandsFollowModeSceneAndSelection)
{
    const EnableCase &c = GetParam();
    if (c.scene) {
        ZNBRUSH *b = Box({0, 0, 0}, {1, 1, 1});
        if (c.selection) {
            ZNSELECTIONENTRY e = EntryOf(b);
            ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
        }
    }
    GetEditorApp()->SetEditMode(c.mode);
    std::vector<UINT> enabled;
    for (UINT id : {32869u, 32870u, 32875u, 32872u, 32873u, 32876u, 32868u, 32866u, 32867u, 32858u, 32861u})
        if (doc->IsCommandEnabled(id))
            enabled.push_back(id);
    EXPECT_EQ(enabled, c.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EnableTest,
    ::testing::Values(
        EnableCase{"EmptyScene", ZNEDITMODE_BRUSH, false, false, {}},
        EnableCase{"SceneWithoutSelection", ZNEDITMODE_BRUSH, true, false, {32869, 32875, 32872, 32876, 32866}},
        EnableCase{"Selection",
                   ZNEDITMODE_BRUSH,
                   true,
                   true,
                   {32869, 32870, 32875, 32872, 32873, 32876, 32868, 32866, 32867, 32858, 32861}},
        EnableCase{"SelectionInFaceMode", ZNEDITMODE_FACE, true, true, {32866, 32858, 32861}}),
    [](const ::testing::TestParamInfo<EnableCase> &info) { return std::string(info.param.name); });

TEST_F(ViewCommandsTest, CentreAndZoomOnSelectedMoveEveryTwoDView)
{
    // Two stack views of 200 x 100 pixels at zoom 1, both added to the document.
    CZN2DView top, front;
    top.SetViewType(ZN2DVIEW_TOP);
    front.SetViewType(ZN2DVIEW_FRONT);
    for (CZN2DView *view : {&top, &front}) {
        view->SetClientSize(200, 100);
        view->SetZoom(1);
        doc->AddView(view);
    }
    ZNSELECTIONENTRY e = EntryOf(Box({10, 0, -40}, {30, 20, -20}));
    ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);

    doc->OnCentreOnSelected();
    // The box spans x 10 to 30, y 0 to 20 and z -40 to -20. The top view's centre (20, 30) is the
    // x centre and the negated z centre; the front view's (20, -10) is the x centre and the
    // negated y centre.
    EXPECT_EQ(top.GetCentre(), D3DXVECTOR2(20, 30));
    EXPECT_EQ(front.GetCentre(), D3DXVECTOR2(20, -10));
    EXPECT_EQ(top.GetZoom(), 1.0f);
    EXPECT_EQ(front.GetZoom(), 1.0f);

    // Moved away first, so the check below shows Zoom Into Selected centres the view as well.
    top.SetCentre(0, 0);
    doc->OnZoomIntoSelected();
    EXPECT_EQ(top.GetCentre(), D3DXVECTOR2(20, 30));
    // A 20 x 20 box in 200 x 100 pixels: 1 / |(0.1, 0.2)|.
    EXPECT_NEAR(top.GetZoom(), 1.0f / std::sqrt(0.05f), 1e-4f);
    // The front view also sees a 20 x 20 box (x and y), so both zooms come to about 4.47.
    EXPECT_NEAR(front.GetZoom(), 1.0f / std::sqrt(0.05f), 1e-4f);
    // Removed before the stack views are destroyed at the end of the test.
    doc->RemoveView(&top);
    doc->RemoveView(&front);
}
