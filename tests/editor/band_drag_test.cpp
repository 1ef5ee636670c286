#include <gtest/gtest.h>

#include "platform/os/view_window.h"
#include "scene/geometry.h"
#include "scene/solid_checks.h"
#include "support/shapes.h"
#include "select_drag_fixture.h"

namespace
{

// The band's drags as the 2D tool gets them from a real view without a window.
class BandDragTest : public SelectDragTest
{
protected:
    void SetUp() override
    {
        toolOnly = true;
        SelectDragTest::SetUp();
    }
};

CPoint Top(float x, float z)
{
    return CPoint(static_cast<LONG>(x + 200), static_cast<LONG>(200 - z));
}

// Front view: world x to the right, world y up.
CPoint Front(float x, float y)
{
    return CPoint(static_cast<LONG>(x + 200), static_cast<LONG>(200 - y));
}

struct SnapCase {
    float value, snapped;
};

TEST(BandSnap, HalfStepsGoToTheLowerMultiple)
{
    for (const SnapCase &c : {SnapCase{15, 10}, SnapCase{16, 20}, SnapCase{-14, -10}, SnapCase{-15, -20},
                              SnapCase{4, 0}, SnapCase{25, 20}})
        EXPECT_EQ(SnapToGrid(c.value, 10, 1), c.snapped) << c.value;
    EXPECT_EQ(SnapToGrid(15, 10, 0), 15.0f);
}

struct DeltaCase {
    WORD type;
    D3DXVECTOR3 world;
};

TEST(BandMouseDelta, ScreenDownIsNegativeAlongTheViewsVerticalAxis)
{
    // 8 pixels right and 4 down at zoom 2.
    for (const DeltaCase &c : {DeltaCase{ZN2DVIEW_TOP, {4, 0, -2}}, DeltaCase{ZN2DVIEW_RIGHT, {0, -2, 4}},
                               DeltaCase{ZN2DVIEW_FRONT, {4, -2, 0}}}) {
        const D3DXVECTOR3 d = CZNSelectionBand::MouseDeltaToWorld(c.type, 8, 4, 2.0f);
        EXPECT_EQ(d, c.world) << c.type;
    }
}

struct MoveCase {
    const char *name;
    CPoint press;
    D3DXVECTOR3 moved;
};

class GrabbedCornerTest : public BandDragTest, public ::testing::WithParamInterface<MoveCase>
{
};

// A 0..64 cube dragged 25 pixels right with snap on and grid 10: the grabbed corner lands on
// the grid.
TEST_P(GrabbedCornerTest, MovesTheGrabbedCornerOntoTheGrid)
{
    GetEditorApp()->Options().m_SnapToGrid = 1;
    GetEditorApp()->SetGridSize(10);
    ZNBRUSH *b = Box({0, 0, 0}, {64, 64, 64});
    Select(b);
    const CPoint from = GetParam().press;
    Drag(from, CPoint(from.x + 25, from.y));
    const ZNBBOX box = b->GetBoundingBox(1);
    EXPECT_EQ(box.Min, GetParam().moved);
    EXPECT_EQ(b->m_Bounds.Min, GetParam().moved);
    EXPECT_EQ(b->IsCached(), 0);
    ASSERT_NE(doc->GetUndoList(), nullptr);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Move Objects");
    EXPECT_EQ(RecordCount(), 1u);

    doc->OnEditUndo();
    EXPECT_EQ(b->GetBoundingBox(1).Min, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(doc->GetUndoList(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Band, GrabbedCornerTest,
                         ::testing::Values(MoveCase{"LowerLeftQuarter", Top(10, 10), {20, 0, 0}},
                                           MoveCase{"UpperLeftQuarter", Top(10, 54), {20, 0, -4}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BandDragTest, ARubberBandFindsABrushWhereItWasDragged)
{
    ZNBRUSH *b = Box({0, 0, 0}, {64, 64, 64});
    Select(b);
    Drag(Top(10, 10), Top(40, 10));
    ASSERT_EQ(b->m_Bounds.Min.x, 30.0f);
    Band()->Clear(1, 0);
    // Only the part beyond the old place.
    Drag(Top(80, -10), Top(100, 20));
    EXPECT_TRUE(Selected(b));
}

TEST_F(BandDragTest, AClickOnTheBodyChangesNothingAndCyclesTheHandles)
{
    ZNBRUSH *b = Box({0, 0, 0}, {64, 64, 64});
    Select(b);
    const ZNBBOX before = b->GetBoundingBox(1);
    const DWORD objects[] = {ZNHANDLE_ROTATE, ZNHANDLE_SCALE, ZNHANDLE_ROTATE};
    for (DWORD mode : objects) {
        Click(Top(10, 10));
        EXPECT_EQ(Band()->GetHandleMode(), mode);
    }
    EXPECT_EQ(b->GetBoundingBox(1).Min, before.Min);
    EXPECT_EQ(doc->GetUndoList(), nullptr);

    Band()->Clear(1, 0);
    GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
    const ZNSELECTIONENTRY e = FaceEntry(b, 3); // +y
    ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
    const DWORD faces[] = {ZNHANDLE_ROTATE, ZNHANDLE_EXTRUDE, ZNHANDLE_SCALE};
    for (DWORD mode : faces) {
        Click(Top(10, 10));
        EXPECT_EQ(Band()->GetHandleMode(), mode);
    }
    EXPECT_EQ(doc->GetUndoList(), nullptr);
}

TEST_F(BandDragTest, TheMarkerStaysInTheBoxAndSnapsToTheCentre)
{
    ZNBRUSH *b = Box({0, 0, 0}, {64, 64, 64});
    Select(b);
    // The pivot at the centre (32, 32, 32): pixel (232, 168). Far right: held at the box side.
    Drag(Top(32, 32), Top(132, 32));
    EXPECT_EQ(Band()->GetPivot().x, 64.0f);
    EXPECT_EQ(Band()->GetPivot().z, 32.0f);
    // Back to 4 pixels from the centre: drawn onto it.
    Drag(Top(64, 32), Top(36, 29));
    EXPECT_EQ(Band()->GetPivot(), D3DXVECTOR3(32, 32, 32));
    EXPECT_EQ(b->GetBoundingBox(1).Min, D3DXVECTOR3(0, 0, 0));

    // With Space only the placement origin moves, beyond the box.
    GetEditorApp()->SetSpaceDown(1);
    const D3DXVECTOR3 origin = Band()->GetPlacementOrigin();
    const CPoint at = Top(origin.x, origin.z);
    Drag(at, CPoint(at.x + 100, at.y));
    EXPECT_EQ(Band()->GetPlacementOrigin(), origin + D3DXVECTOR3(100, 0, 0));
    EXPECT_EQ(Band()->GetPivot(), D3DXVECTOR3(32, 32, 32));
    EXPECT_EQ(doc->GetUndoList(), nullptr);
}

// A click on the marker of a face or vertex band moves only the marker: the selected brush is
// not rebuilt, so what was derived from its corners (here a vertex normal set by hand) stays, and
// no level is kept.
TEST_F(BandDragTest, AClickOnTheMarkerLeavesTheSelectedBrushAsItIs)
{
    ZNBRUSH *b = Box({0, 0, 0}, {64, 64, 64});
    // The +y face, or its four corners.
    ZNSELECTIONENTRY face;
    face.Type = ZNSELECT_FACE;
    face.Object = reinterpret_cast<uintptr_t>(b);
    face.Face = 3;
    std::vector<ZNSELECTIONENTRY> corners(4, face);
    for (DWORD v = 0; v < 4; ++v) {
        corners[v].Type = ZNSELECT_VERTEX;
        corners[v].Vertex = v;
    }
    for (const std::vector<ZNSELECTIONENTRY> &entries : {std::vector<ZNSELECTIONENTRY>{face}, corners}) {
        const bool faces = entries.size() == 1;
        SCOPED_TRACE(faces ? "face" : "vertices");
        Band()->Clear(1, 0);
        GetEditorApp()->SetEditMode(faces ? ZNEDITMODE_FACE : ZNEDITMODE_VERTEX);
        for (const ZNSELECTIONENTRY &e : entries)
            ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
        b->GetFace(0)->GetVertices()[0].nx = 0.125f;
        const IwfBytes before = SceneImage();
        const D3DXVECTOR3 pivot = Band()->GetPivot();
        Click(Top(pivot.x, pivot.z));
        EXPECT_EQ(Band()->GetHandle(), static_cast<DWORD>(ZNHIT_MARKER));
        EXPECT_EQ(SceneImage(), before);
        EXPECT_EQ(doc->GetUndoList(), nullptr);
        EXPECT_EQ(Band()->GetEntryCount(), entries.size());
    }
}

TEST_F(BandDragTest, ThreeFacesExtrudeIntoThreeBrushesUndoneAsOne)
{
    MakeView(ZN2DVIEW_FRONT);
    GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
    std::vector<ZNBRUSH *> cubes;
    for (int k = 0; k < 3; ++k)
        cubes.push_back(Box({k * 40.0f, 0, 0}, {k * 40.0f + 20, 20, 20}));
    for (ZNBRUSH *c : cubes) {
        const ZNSELECTIONENTRY e = FaceEntry(c, 3); // +y
        ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
    }
    Band()->SetHandleMode(ZNHANDLE_EXTRUDE);
    // Up 30 pixels from the flat band (it has no marker).
    Drag(Front(10, 20), Front(10, 50));
    EXPECT_EQ(Listed().size(), 6u);
    std::vector<int> continuations;
    for (ZNUNDORECORD *r = doc->GetUndoList(); r; r = r->Next) {
        EXPECT_EQ(r->Type, ZNUNDO_ADD);
        EXPECT_STREQ(r->Description, "Extrude Faces");
        continuations.insert(continuations.begin(), r->Continuation);
    }
    EXPECT_EQ(continuations, (std::vector<int>{0, 1, 1}));
    // The band names the new brushes' faces.
    for (const ZNSELECTIONENTRY &e : Band()->Entries())
        EXPECT_EQ(std::count(cubes.begin(), cubes.end(), reinterpret_cast<ZNBRUSH *>(e.Object)), 0);

    doc->OnEditUndo();
    EXPECT_EQ(Listed(), cubes);
    EXPECT_EQ(doc->GetUndoList(), nullptr);
}

TEST_F(BandDragTest, VertexAndFaceDragsClearCachesAndSplitFoldedFaces)
{
    MakeView(ZN2DVIEW_FRONT);
    GetEditorApp()->SetEditMode(ZNEDITMODE_VERTEX);
    ZNBRUSH *b = Box({0, 0, 0}, {40, 40, 40});
    // One record of the corner (40, 40, 40).
    for (DWORD f = 0; f < b->m_FaceCount; ++f)
        for (short k = 0; k < b->m_Faces[f]->GetVertexCount(); ++k)
            if (b->m_Faces[f]->GetVector(k) == D3DXVECTOR3(40, 40, 40) && Band()->GetEntryCount() == 0) {
                ZNSELECTIONENTRY e;
                e.Type = ZNSELECT_VERTEX;
                e.Object = reinterpret_cast<uintptr_t>(b);
                e.Face = f;
                e.Vertex = static_cast<uintptr_t>(k);
                ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
            }
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    // The vertex itself is the band: grab it from just inside its 1-pixel margin.
    Drag(Front(40, 40), Front(40, 60));
    EXPECT_STREQ(doc->GetUndoList()->Description, "Move Vertices");
    EXPECT_EQ(b->IsCached(), 0);
    EXPECT_GT(b->m_FaceCount, 6u);
    EXPECT_EQ(b->m_Bounds.Max.y, 60.0f);
    EXPECT_EQ(Band()->GetEntryCount(), 1u);
    EXPECT_EQ(doc->GetVertexPickList(), nullptr);

    doc->OnEditUndo();
    EXPECT_EQ(b->m_FaceCount, 6u);
    EXPECT_EQ(b->GetBoundingBox(1).Max, D3DXVECTOR3(40, 40, 40));

    Band()->Clear(1, 0);
    GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
    const ZNSELECTIONENTRY e = FaceEntry(b, 3); // +y
    ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
    Drag(Front(10, 40), Front(10, 70));
    EXPECT_STREQ(doc->GetUndoList()->Description, "Move Faces");
    EXPECT_EQ(b->IsCached(), 0);
    EXPECT_EQ(b->m_Bounds.Max.y, 70.0f);
    EXPECT_EQ(Band()->GetEntryCount(), 1u);
    EXPECT_EQ(b->m_Faces[Band()->Entries()[0].Face]->IsFaceSelected(), 1);
}

// The box with a top of two quads (ZnAddTwoQuadTopBox), its T-junction corners (20, 40, 0) and
// (20, 40, 40) put into the -z and +z faces.
ZNBRUSH *TwoQuadTopBox(CZNEDITORDoc &doc)
{
    ZNBRUSH *b = doc.NewBrush();
    ZnAddTwoQuadTopBox(*b);
    b->RemoveTJunctions();
    b->BuildTriIndices();
    ZnFinishBrush(*b);
    return b;
}

float FaceArea(const ZNFACE *face)
{
    D3DXVECTOR3 sum(0, 0, 0);
    const short n = face->GetVertexCount();
    for (short k = 0; k < n; ++k) {
        const D3DXVECTOR3 a = face->GetVector(k), b = face->GetVector(static_cast<short>((k + 1) % n));
        D3DXVECTOR3 c;
        D3DXVec3Cross(&c, &a, &b);
        sum += c;
    }
    return 0.5f * D3DXVec3Length(&sum);
}

void ExpectSevenFacesWithArea(ZNBRUSH *b, int drag)
{
    ASSERT_EQ(b->m_FaceCount, 7u) << "drag " << drag;
    for (DWORD f = 0; f < b->m_FaceCount; ++f)
        EXPECT_GT(FaceArea(b->m_Faces[f]), 100.0f) << "drag " << drag << " face " << f;
}

// A corner on a straight edge does not fold a face: drag after drag the brush keeps its seven
// faces, and no face without area is added.
TEST_F(BandDragTest, FaceDragsLeaveFacesWithStraightCornersWhole)
{
    MakeView(ZN2DVIEW_FRONT);
    GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
    ZNBRUSH *b = TwoQuadTopBox(*doc);
    ASSERT_EQ(b->m_Faces[5]->GetVertexCount() + b->m_Faces[6]->GetVertexCount(), 10);
    const ZNSELECTIONENTRY e = FaceEntry(b, 0); // -x
    ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
    for (int drag = 1; drag <= 4; ++drag) {
        const float x = -10.0f * (drag - 1);
        Drag(Front(x, 20), Front(x - 10, 20));
        ExpectSevenFacesWithArea(b, drag);
        EXPECT_EQ(b->GetBoundingBox(1).Min.x, -10.0f * drag);
    }
}

TEST_F(BandDragTest, VertexDragsAlongAStraightEdgeLeaveTheFacesWhole)
{
    MakeView(ZN2DVIEW_FRONT);
    GetEditorApp()->SetEditMode(ZNEDITMODE_VERTEX);
    ZNBRUSH *b = TwoQuadTopBox(*doc);
    // The T-junction corner (20, 40, 0) of the first top quad; the vertices at its position in
    // the other faces follow it.
    const ZNFACE *quad = b->m_Faces[3];
    short corner = 0;
    while (corner < quad->GetVertexCount() && quad->GetVector(corner) != D3DXVECTOR3(20, 40, 0))
        ++corner;
    ZNSELECTIONENTRY e = FaceEntry(b, 3);
    e.Type = ZNSELECT_VERTEX;
    e.Vertex = static_cast<uintptr_t>(corner);
    ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
    for (int drag = 1; drag <= 4; ++drag) {
        const float x = 20.0f + 3.0f * (drag - 1);
        Drag(Front(x, 40), Front(x + 3, 40));
        ExpectSevenFacesWithArea(b, drag);
        EXPECT_EQ(b->GetBoundingBox(1).Max, D3DXVECTOR3(40, 40, 40));
    }
    // The corner went along the edge: both top quads still meet at one x.
    const ZNBBOX left = b->GetBoundingBox(static_cast<DWORD>(3));
    EXPECT_EQ(left.Max.x, 32.0f);
}

struct CursorCase {
    const char *name;
    int x, y;
    UINT keys;
    DWORD handleMode;
    int cursor;
};

class CursorTest : public BandDragTest, public ::testing::WithParamInterface<CursorCase>
{
};

// The box projects to (100, 100)-(200, 200) in the Top view; its marker to (150, 150).
TEST_P(CursorTest, FollowsTheHandleUnderTheMouse)
{
    const CursorCase &c = GetParam();
    Select(Box({-100, 0, 0}, {0, 50, 100}));
    Band()->SetHandleMode(c.handleMode);
    view->UpdateCursor(c.keys, CPoint(c.x, c.y));
    EXPECT_EQ(view->GetCursorId(), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Band, CursorTest,
    ::testing::Values(CursorCase{"BottomLeftScale", 95, 205, 0, 0, ZNCURSOR_SIZENESW},
                      CursorCase{"TopRightScale", 205, 95, 0, 0, ZNCURSOR_SIZENESW},
                      CursorCase{"TopLeftScale", 95, 95, 0, 0, ZNCURSOR_SIZENWSE},
                      CursorCase{"BottomRightScale", 205, 205, 0, 0, ZNCURSOR_SIZENWSE},
                      CursorCase{"LeftScale", 95, 150, 0, 0, ZNCURSOR_SIZEWE},
                      CursorCase{"TopScale", 150, 95, 0, 0, ZNCURSOR_SIZENS},
                      CursorCase{"BodyScale", 120, 120, 0, 0, ZNCURSOR_SIZEALL},
                      CursorCase{"BodyScaleShift", 120, 120, MK_SHIFT, 0, ZNCURSOR_ARROW},
                      CursorCase{"Marker", 150, 150, 0, 0, ZNCURSOR_ARROW},
                      CursorCase{"CornerRotate", 95, 205, 0, 1, ZNCURSOR_ROTATE},
                      CursorCase{"BodyRotate", 120, 120, 0, 1, ZNCURSOR_ROTATE},
                      CursorCase{"BodyRotateCtrl", 120, 120, MK_CONTROL, 1, ZNCURSOR_ARROW},
                      CursorCase{"ExtrudeAnywhere", 300, 300, 0, 2, ZNCURSOR_HANDLE2},
                      CursorCase{"Outside", 300, 300, 0, 0, ZNCURSOR_ARROW}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BandDragTest, CursorOverTheCrosshairAndWhilePlacing)
{
    // The crosshair at world (100, z = -100): pixel (300, 300).
    doc->SetCursorPoint(D3DXVECTOR3(100, 0, -100));
    const struct {
        int x, y, cursor;
    } cases[] = {{301, 299, ZNCURSOR_SIZEALL}, {302, 250, ZNCURSOR_SIZEWE}, {250, 302, ZNCURSOR_SIZENS},
                 {250, 250, ZNCURSOR_ARROW}};
    for (const auto &c : cases) {
        view->UpdateCursor(0, CPoint(c.x, c.y));
        EXPECT_EQ(view->GetCursorId(), c.cursor) << c.x << "," << c.y;
    }
    // Space over empty space: the placement cursor once an objects selection is armed.
    GetEditorApp()->SetSpaceDown(1);
    view->UpdateCursor(0, CPoint(250, 250));
    EXPECT_EQ(view->GetCursorId(), ZNCURSOR_ARROW);
    Select(Box({-100, 0, 0}, {0, 50, 100}));
    view->UpdateCursor(0, CPoint(250, 250));
    EXPECT_EQ(view->GetCursorId(), ZNCURSOR_PLACE);
}

// A move of whole brushes and its Undo. A wedge four float steps thick at z = 5 (its top rises
// from z = 5 to 5 + 2^-19 over 20 units) is pressed flat where the move puts it, at z = -75,
// where a float step is 2^-17: the move cannot keep it, but Undo has to give it back bit for bit,
// a solid again, however the move went: a 2D drag from the brushes' snapshots, a 3D drag step by
// step, or a record written before the brushes move (as placing does).
enum WholeMove { kDrag2D, kDrag3D, kRecordedFirst };

struct WholeMoveCase {
    const char *name;
    WholeMove how;
};

void PrintTo(const WholeMoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class WholeMoveUndoTest : public BandDragTest, public ::testing::WithParamInterface<WholeMoveCase>
{
protected:
    void MoveSelection(const D3DXVECTOR3 &by)
    {
        switch (GetParam().how) {
        case kDrag2D: // the grip's middle, in the Top view
            Drag(Top(-40, 0), Top(-40 + by.x, by.z));
            break;
        case kDrag3D:
            for (int k = 0; k < 4; ++k)
                Band()->DragStep3D(by * 0.25f);
            Band()->EndDrag3D();
            break;
        case kRecordedFirst:
            Band()->SetMoveTotal(by);
            ASSERT_EQ(doc->CreateUndoLevel(ZNUNDO_MOVE, 0, 0), 1);
            for (ZNBRUSH *b : Listed()) {
                D3DXVECTOR3 d = by;
                b->MoveBrush(&d, 0);
                b->UpdateBoundingBox();
            }
            break;
        }
    }
};

TEST_P(WholeMoveUndoTest, UndoGivesBackTheCornersTheMoveRounded)
{
    GetEditorApp()->Options().m_SnapToGrid = 0;
    ZNBRUSH *wedge = doc->NewBrush();
    const float top = 5.0f + std::ldexp(1.0f, -19);
    const D3DXVECTOR3 inside(15, 15, 5);
    ZnAddPolygon(*wedge, {{0, 0, 5}, {20, 0, 5}, {20, 0, top}}, inside);
    ZnAddPolygon(*wedge, {{0, 30, 5}, {20, 30, 5}, {20, 30, top}}, inside);
    ZnAddPolygon(*wedge, {{0, 0, 5}, {20, 0, 5}, {20, 30, 5}, {0, 30, 5}}, {10, 15, 6});
    ZnAddPolygon(*wedge, {{20, 0, 5}, {20, 0, top}, {20, 30, top}, {20, 30, 5}}, inside);
    ZnAddPolygon(*wedge, {{0, 0, 5}, {20, 0, top}, {20, 30, top}, {0, 30, 5}}, {10, 15, 4});
    ZnFinishBrush(*wedge);
    ASSERT_EQ(OpenFaces(*wedge), "");
    ASSERT_GT(ZnEnclosedVolume(*wedge), 0.0);
    // A box beside it to grab in the Top view; both selected.
    ZNBRUSH *grip = Box({-60, 0, -20}, {-20, 30, 20});
    Select(grip);
    Select(wedge, 1);
    const IwfBytes before = SceneImage();

    ASSERT_NO_FATAL_FAILURE(MoveSelection(D3DXVECTOR3(0, 0, -80)));
    ASSERT_EQ(grip->GetBoundingBox(1).Min, D3DXVECTOR3(-60, 0, -100));
    EXPECT_EQ(wedge->GetBoundingBox(1).Max.z, -75.0f); // pressed flat
    ASSERT_EQ(RecordCount(), 1u);

    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(OpenFaces(*wedge), "");
    EXPECT_EQ(wedge->GetBoundingBox(1).Max.z, top);
    EXPECT_TRUE(SceneImage() == before) << "first difference " << IwfDifference(SceneImage(), before);
}

INSTANTIATE_TEST_SUITE_P(Band, WholeMoveUndoTest,
                         ::testing::Values(WholeMoveCase{"Drag2D", kDrag2D}, WholeMoveCase{"Drag3D", kDrag3D},
                                           WholeMoveCase{"RecordedFirst", kRecordedFirst}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
