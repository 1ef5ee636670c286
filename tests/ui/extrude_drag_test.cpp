// A face extruded by dragging its band in a 2D pane through the window, the drag made of
// one-pixel mouse steps as a hand makes it: with grid snap on or off, in each 2D view, outwards or
// inwards (or first one way, then through the face to the other), of a brush alone or in a group,
// the drag makes one new brush one grid step deep whose faces point out, and one "Extrude Faces"
// level, leaves the brush it came from as it was, and carves in place what it covers of it. A drag
// that comes back to its start makes nothing and keeps no level. Undo gives back the scene. A
// placement chosen earlier and not yet made is made by the first click of the gesture, as a level
// of its own before the extrusion's.
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "editor/undo_record.h"
#include "fileio/iwf_document_image.h"
#include "platform/os/command_ids.h"
#include "scene/group.h"
#include "scene/solid_checks.h"
#include "ui/main_frame_fixture.h"
#include "ui/view_panes.h"

namespace
{

// The box extruded from, and per 2D view the face dragged: one that view sees edge on, the axis
// of its normal, its side of the box, the pixel step that leads out of the box and a point of
// its band away from the band's marker.
const D3DXVECTOR3 kLow(-200, 0, -40), kHigh(-140, 40, 20);
struct ViewFace {
    const char *view;
    int axis;
    bool high;
    QPoint out;
    D3DXVECTOR3 body;
};
const ViewFace kViewFaces[3] = {
    {"Top", 2, false, QPoint(0, 1), D3DXVECTOR3(-185, 20, -40)},
    {"Right", 2, false, QPoint(-1, 0), D3DXVECTOR3(-170, 35, -40)},
    {"Front", 0, true, QPoint(1, 0), D3DXVECTOR3(-140, 35, -10)},
};

struct ExtrudeCase {
    std::string name;
    int view;
    bool snap;
    int first, then; // pixels outwards (negative: into the brush), one leg after the other
    bool grouped;
};

void PrintTo(const ExtrudeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExtrudeDragFixture : public ZnShownFrameTest
{
protected:
    void SetUp() override
    {
        ZnShownFrameTest::SetUp();
        for (int index = 1; index < 3; ++index) {
            frame->Get2DView(index)->SetZoom(1);
            frame->Get2DView(index)->SetCentre(0, 0);
        }
    }
    size_t Levels() const
    {
        size_t n = 0;
        for (const ZNUNDORECORD *r = doc->GetUndoList(); r; r = r->Next)
            n += r->Continuation == 0;
        return n;
    }
    int BrushCount() const
    {
        int n = 0;
        for (ZNBRUSH *b = doc->GetBrushList(); b; b = b->m_Next)
            ++n;
        return n;
    }
    // Clicks on the face's band in the view's pane until its handles extrude; where it clicked.
    QPoint ToExtrudeHandles(int view)
    {
        QWindow *window = frame->windowHandle();
        const QPoint body = ZnPanePixel(*frame, view, kViewFaces[view].body);
        const QPoint inPane = ZnViewPane(*frame, view)->mapFrom(frame.get(), body);
        EXPECT_TRUE(Band()->HitTestHandles2D(inPane.x(), inPane.y(), 0, frame->Get2DView(view)));
        EXPECT_EQ(Band()->GetHandle(), static_cast<DWORD>(ZNHIT_BODY));
        for (int k = 0; k < 3 && Band()->GetHandleMode() != ZNHANDLE_EXTRUDE; ++k) {
            QTest::mouseMove(window, body);
            QTest::mouseClick(window, Qt::LeftButton, {}, body);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(Band()->GetHandleMode(), static_cast<DWORD>(ZNHANDLE_EXTRUDE));
        return body;
    }
    // A press at from (in the window), then one-pixel steps along each leg in turn, and the
    // release where they end.
    void Drag(QPoint from, const std::vector<std::pair<QPoint, int>> &legs)
    {
        QWindow *window = frame->windowHandle();
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QPoint at = from;
        for (const auto &[step, count] : legs)
            for (int k = 0; k < count; ++k) {
                at += step;
                QTest::mouseMove(window, at);
            }
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    // The leg of that many pixels outwards from the view's face (inwards when negative).
    static std::pair<QPoint, int> Leg(int view, int pixels)
    {
        return {kViewFaces[view].out * (pixels < 0 ? -1 : 1), std::abs(pixels)};
    }
    // The face of the box on the view's side.
    static DWORD ViewFaceOf(ZNBRUSH *box, int view)
    {
        const ViewFace &v = kViewFaces[view];
        for (DWORD f = 0; f < box->GetFaceCount(); ++f) {
            const float n = box->GetFace(f)->m_Normal[v.axis];
            if (v.high ? n > 0.9f : n < -0.9f)
                return f;
        }
        return box->GetFaceCount();
    }
    // Every face of a convex brush points away from its middle.
    static void ExpectFacesOut(ZNBRUSH *brush)
    {
        const D3DXVECTOR3 middle = (brush->m_Bounds.Min + brush->m_Bounds.Max) * 0.5f;
        for (DWORD f = 0; f < brush->GetFaceCount(); ++f) {
            const D3DXVECTOR3 out = brush->GetFace(f)->GetVector(0) - middle;
            EXPECT_GT(D3DXVec3Dot(&out, &brush->GetFace(f)->m_Normal), 0.0f) << "face " << f << " points in";
        }
    }
};

class ExtrudeDragTest : public ExtrudeDragFixture, public ::testing::WithParamInterface<ExtrudeCase>
{
};

TEST_P(ExtrudeDragTest, OneGridStepMakesOneSolidBrushAndOneLevel)
{
    const ExtrudeCase &c = GetParam();
    const ViewFace &v = kViewFaces[c.view];
    GetEditorApp()->SetGridSize(10.0f);
    frame->RunCommand(ZNCMD_EDITMODE_FACE);
    ZNBRUSH *box = Box(kLow, kHigh);
    if (c.grouped) {
        auto *group = new CZNGROUP;
        group->AddChild(box);
        group->AddChild(Box({-100, 0, -40}, {-60, 40, 20}));
    }
    const DWORD face = ViewFaceOf(box, c.view);
    ASSERT_LT(face, box->GetFaceCount());
    Add(ZNSELECT_FACE, box, face);
    GetEditorApp()->Options().m_SnapToGrid = c.snap ? 1 : 0;
    const ZNBBOX boxBefore = box->GetBoundingBox(1);
    const double boxVolume = SurfaceVolume(SurfaceOf(*box));
    const IwfBytes before = IwfDocumentImage(*doc);
    const int brushes = BrushCount();

    const QPoint body = ToExtrudeHandles(c.view);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(Levels(), 0u);
    Drag(body, {Leg(c.view, c.first), Leg(c.view, c.then)});

    const int pixels = c.first + c.then;
    if (pixels == 0) {
        EXPECT_EQ(BrushCount(), brushes);
        EXPECT_EQ(Levels(), 0u);
        const IwfBytes after = IwfDocumentImage(*doc);
        EXPECT_TRUE(after == before) << "first difference " << IwfDifference(after, before);
        ASSERT_EQ(Band()->GetEntryCount(), 1u);
        EXPECT_EQ(Band()->Entries()[0].Object, reinterpret_cast<uintptr_t>(box));
        EXPECT_EQ(Band()->Entries()[0].Face, face);
        return;
    }
    ASSERT_EQ(BrushCount(), brushes + 1);
    ASSERT_EQ(Levels(), 1u);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Extrude Faces");
    const ZNBBOX boxAfter = box->GetBoundingBox(1);
    EXPECT_EQ(boxAfter.Min, boxBefore.Min) << "the brush extruded from stays as it was";
    EXPECT_EQ(boxAfter.Max, boxBefore.Max);
    // One grid step deep off the face, the new brush's face in the band.
    ZNBRUSH *made = doc->GetLastBrush();
    const float depth = static_cast<float>(pixels) / frame->Get2DView(c.view)->GetZoom();
    const float plane = v.high ? kHigh[v.axis] : kLow[v.axis], moved = plane + (v.high ? depth : -depth);
    const ZNBBOX extent = made->GetBoundingBox(1);
    for (int axis = 0; axis < 3; ++axis) {
        const bool across = axis == v.axis;
        EXPECT_NEAR(extent.Min[axis], across ? std::min(plane, moved) : kLow[axis], 1e-3) << "axis " << axis;
        EXPECT_NEAR(extent.Max[axis], across ? std::max(plane, moved) : kHigh[axis], 1e-3) << "axis " << axis;
    }
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    EXPECT_EQ(Band()->Entries()[0].Object, reinterpret_cast<uintptr_t>(made));
    // A closed solid whose faces point out, whichever way it was dragged.
    const ZnSurface surface = SurfaceOf(*made);
    EXPECT_EQ(OpenEdges(surface, false), "");
    EXPECT_NEAR(SurfaceVolume(surface), 60.0 * 40.0 * std::fabs(depth), 1e-2);
    ExpectFacesOut(made);

    // Carved in place with it, the box loses what it covers of it: all of it inwards, nothing
    // outwards.
    frame->RunCommand(ZNCMD_EDITMODE_BRUSH);
    Band()->Clear(1, 0);
    Add(ZNSELECT_BRUSH, made);
    GetEditorApp()->Options().m_CarveMode = 0;
    frame->RunCommand(ZNCMD_CSG_CARVE);
    QCoreApplication::processEvents();
    EXPECT_NEAR(SurfaceVolume(SurfaceOf(*box)), boxVolume - (pixels < 0 ? 60.0 * 40.0 * -depth : 0.0), 1e-1);
    EXPECT_EQ(OpenEdges(SurfaceOf(*box), true), "");
    const size_t levels = Levels();

    Band()->Clear(1, 0);
    for (size_t k = 0; k < levels; ++k)
        frame->RunCommand(ZNCMD_EDIT_UNDO);
    QCoreApplication::processEvents();
    EXPECT_EQ(Levels(), 0u);
    const IwfBytes undone = IwfDocumentImage(*doc);
    EXPECT_TRUE(undone == before) << "first difference " << IwfDifference(undone, before);
}

// Per view, outwards, inwards and out and back to the start, with snap on and off; in Top also
// in a group, and through the face one way and on to the other.
std::vector<ExtrudeCase> ExtrudeCases()
{
    std::vector<ExtrudeCase> cases;
    for (int view = 0; view < 3; ++view)
        for (const bool snap : {true, false}) {
            const std::string prefix = std::string(kViewFaces[view].view) + (snap ? "Snap" : "Free");
            cases.push_back({prefix + "Outwards", view, snap, 10, 0, false});
            cases.push_back({prefix + "Inwards", view, snap, -10, 0, false});
            cases.push_back({prefix + "BackToTheStart", view, snap, 25, -25, false});
            if (view != 0)
                continue;
            cases.push_back({prefix + "OutwardsGrouped", view, snap, 10, 0, true});
            cases.push_back({prefix + "InwardsGrouped", view, snap, -10, 0, true});
            cases.push_back({prefix + "InwardsThenOut", view, snap, -10, 20, false});
            cases.push_back({prefix + "OutwardsThenIn", view, snap, 10, -20, false});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Drags, ExtrudeDragTest, ::testing::ValuesIn(ExtrudeCases()),
                         [](const ::testing::TestParamInfo<ExtrudeCase> &info) { return info.param.name; });

// A drag along the face's own plane would make a brush without volume: with snap on or off it
// makes nothing and writes no level.
TEST_F(ExtrudeDragFixture, ADragAlongTheFaceMakesNothing)
{
    GetEditorApp()->SetGridSize(10.0f);
    frame->RunCommand(ZNCMD_EDITMODE_FACE);
    ZNBRUSH *box = Box(kLow, kHigh);
    const DWORD nearFace = ViewFaceOf(box, 0);
    ASSERT_LT(nearFace, box->GetFaceCount());
    Add(ZNSELECT_FACE, box, nearFace);
    for (const bool snap : {true, false}) {
        SCOPED_TRACE(snap ? "snap on" : "snap off");
        GetEditorApp()->Options().m_SnapToGrid = snap ? 1 : 0;
        const IwfBytes before = IwfDocumentImage(*doc);
        const int brushes = BrushCount();
        const QPoint body = ToExtrudeHandles(0);
        ASSERT_FALSE(HasFailure());
        Drag(body, {{QPoint(1, 0), 20}});
        EXPECT_EQ(BrushCount(), brushes);
        EXPECT_EQ(Levels(), 0u);
        const IwfBytes after = IwfDocumentImage(*doc);
        EXPECT_TRUE(after == before) << "first difference " << IwfDifference(after, before);
    }
}

// Place Overlay chosen and its click never made: after a switch to face mode, a click on empty
// ground places the overlay (its own level, back in select mode) and a face then selected, turned
// to extrusion and dragged out after it makes one more level. Each Undo takes back one gesture.
TEST_F(ExtrudeDragFixture, APlacementLeftWaitingIsALevelOfItsOwnBeforeTheExtrusion)
{
    GetEditorApp()->SetGridSize(10.0f);
    GetEditorApp()->Options().m_SnapToGrid = 1;
    ZNBRUSH *box = Box(kLow, kHigh);
    const IwfBytes before = IwfDocumentImage(*doc);
    frame->RunCommand(ZNCMD_PLACE_OVERLAY);
    frame->RunCommand(ZNCMD_EDITMODE_FACE);
    QWindow *window = frame->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, TopPane()->mapTo(frame.get(), QPoint(8, 8)));
    QCoreApplication::processEvents();
    ASSERT_EQ(Levels(), 1u);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Add Overlay");
    EXPECT_NE(doc->GetOverlayList(), nullptr);
    EXPECT_EQ(GetEditorApp()->GetPlacementMode(), ZNPLACE_SELECT);
    EXPECT_EQ(BrushCount(), 1);
    const IwfBytes placed = IwfDocumentImage(*doc);

    // The box's face towards -z, which Top sees edge on (a click there picks the face above or
    // below it as well).
    Add(ZNSELECT_FACE, box, ViewFaceOf(box, 0));
    const QPoint body = ToExtrudeHandles(0);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(Levels(), 1u) << "clicks that pick and turn handles keep no level";
    Drag(body, {Leg(0, 10)});
    ASSERT_EQ(Levels(), 2u);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Extrude Faces");
    EXPECT_EQ(BrushCount(), 2);

    frame->RunCommand(ZNCMD_EDIT_UNDO);
    QCoreApplication::processEvents();
    ASSERT_EQ(Levels(), 1u);
    const IwfBytes extrusionUndone = IwfDocumentImage(*doc);
    EXPECT_TRUE(extrusionUndone == placed) << "first difference " << IwfDifference(extrusionUndone, placed);
    frame->RunCommand(ZNCMD_EDIT_UNDO);
    QCoreApplication::processEvents();
    EXPECT_EQ(Levels(), 0u);
    EXPECT_EQ(doc->GetOverlayList(), nullptr);
    const IwfBytes undone = IwfDocumentImage(*doc);
    EXPECT_TRUE(undone == before) << "first difference " << IwfDifference(undone, before);
}

} // namespace
