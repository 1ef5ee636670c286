// A face extruded by dragging its band in the Top pane through the window, the drag made of
// one-pixel mouse steps as a hand makes it: with grid snap on or off, outwards or inwards, of a
// brush alone or in a group, the drag makes one new brush one grid step deep and one "Extrude
// Faces" level, leaves the brush it came from as it was, and one Undo gives back the scene.
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

#include "editor/undo_record.h"
#include "fileio/iwf_document_image.h"
#include "platform/os/command_ids.h"
#include "scene/group.h"
#include "ui/main_frame_fixture.h"

namespace
{

struct ExtrudeCase {
    const char *name;
    bool snap;
    int pixels; // down the pane: outwards from the -z face; up: into the brush
    bool grouped;
};

void PrintTo(const ExtrudeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExtrudeDragFixture : public ZnShownFrameTest
{
protected:
    QPoint InWindow(QPoint pane) const { return TopPane()->mapTo(frame.get(), pane); }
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
    // Clicks on the face's band until its handles extrude; where the body was clicked.
    QPoint ToExtrudeHandles()
    {
        QWindow *window = frame->windowHandle();
        const QPoint body = Pixel(-185, -40);
        EXPECT_TRUE(Band()->HitTestHandles2D(body.x(), body.y(), 0, Top()));
        EXPECT_EQ(Band()->GetHandle(), static_cast<DWORD>(ZNHIT_BODY));
        for (int k = 0; k < 3 && Band()->GetHandleMode() != ZNHANDLE_EXTRUDE; ++k) {
            QTest::mouseMove(window, InWindow(body));
            QTest::mouseClick(window, Qt::LeftButton, {}, InWindow(body));
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(Band()->GetHandleMode(), static_cast<DWORD>(ZNHANDLE_EXTRUDE));
        return body;
    }
    // A press on the pane, one-pixel steps by (dx, dy) each, and the release.
    void Drag(QPoint from, QPoint step, int steps)
    {
        QWindow *window = frame->windowHandle();
        QTest::mouseMove(window, InWindow(from));
        QTest::mousePress(window, Qt::LeftButton, {}, InWindow(from));
        for (int k = 1; k <= steps; ++k)
            QTest::mouseMove(window, InWindow(from + step * k));
        QTest::mouseRelease(window, Qt::LeftButton, {}, InWindow(from + step * steps));
        QCoreApplication::processEvents();
    }
    // The face of a brush whose normal points down z.
    static DWORD NearFace(ZNBRUSH *box)
    {
        DWORD nearFace = box->GetFaceCount();
        for (DWORD f = 0; f < box->GetFaceCount(); ++f)
            if (box->GetFace(f)->m_Normal.z < -0.9f)
                nearFace = f;
        return nearFace;
    }
};

class ExtrudeDragTest : public ExtrudeDragFixture, public ::testing::WithParamInterface<ExtrudeCase>
{
};

TEST_P(ExtrudeDragTest, OneGridStepMakesOneBrushAndOneLevel)
{
    const ExtrudeCase &c = GetParam();
    GetEditorApp()->SetGridSize(10.0f);
    frame->RunCommand(ZNCMD_EDITMODE_FACE);
    ZNBRUSH *box = Box({-200, 0, -40}, {-140, 40, 20});
    if (c.grouped) {
        auto *group = new CZNGROUP;
        group->AddChild(box);
        group->AddChild(Box({-100, 0, -40}, {-60, 40, 20}));
    }
    const DWORD nearFace = NearFace(box);
    ASSERT_LT(nearFace, box->GetFaceCount());
    Add(ZNSELECT_FACE, box, nearFace);
    GetEditorApp()->Options().m_SnapToGrid = c.snap ? 1 : 0;
    const ZNBBOX boxBefore = box->GetBoundingBox(1);
    const IwfBytes before = IwfDocumentImage(*doc);
    const int brushes = BrushCount();

    const QPoint body = ToExtrudeHandles();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(Levels(), 0u);
    Drag(body, QPoint(0, c.pixels > 0 ? 1 : -1), std::abs(c.pixels));

    ASSERT_EQ(BrushCount(), brushes + 1);
    ASSERT_EQ(Levels(), 1u);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Extrude Faces");
    const ZNBBOX boxAfter = box->GetBoundingBox(1);
    EXPECT_EQ(boxAfter.Min, boxBefore.Min) << "the brush extruded from stays as it was";
    EXPECT_EQ(boxAfter.Max, boxBefore.Max);
    // One grid step deep off the face, the new brush's face in the band.
    const float depth = static_cast<float>(c.pixels) / Top()->GetZoom();
    const ZNBBOX made = doc->GetLastBrush()->GetBoundingBox(1);
    EXPECT_NEAR(made.Min.x, -200, 1e-3);
    EXPECT_NEAR(made.Max.x, -140, 1e-3);
    EXPECT_NEAR(made.Min.z, std::min(-40.0f, -40.0f - depth), 1e-3);
    EXPECT_NEAR(made.Max.z, std::max(-40.0f, -40.0f - depth), 1e-3);
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    EXPECT_EQ(Band()->Entries()[0].Object, reinterpret_cast<uintptr_t>(doc->GetLastBrush()));

    frame->RunCommand(ZNCMD_EDIT_UNDO);
    QCoreApplication::processEvents();
    EXPECT_EQ(Levels(), 0u);
    const IwfBytes undone = IwfDocumentImage(*doc);
    EXPECT_TRUE(undone == before) << "first difference " << IwfDifference(undone, before);
}

INSTANTIATE_TEST_SUITE_P(Drags, ExtrudeDragTest,
                         ::testing::Values(ExtrudeCase{"SnapOutwards", true, 10, false},
                                           ExtrudeCase{"SnapInwards", true, -10, false},
                                           ExtrudeCase{"SnapOutwardsGrouped", true, 10, true},
                                           ExtrudeCase{"SnapInwardsGrouped", true, -10, true},
                                           ExtrudeCase{"FreeOutwards", false, 10, false},
                                           ExtrudeCase{"FreeInwards", false, -10, false},
                                           ExtrudeCase{"FreeOutwardsGrouped", false, 10, true},
                                           ExtrudeCase{"FreeInwardsGrouped", false, -10, true}),
                         [](const ::testing::TestParamInfo<ExtrudeCase> &info) { return std::string(info.param.name); });

// A drag along the face's own plane would make a brush without volume: with snap on or off it
// makes nothing and writes no level.
TEST_F(ExtrudeDragFixture, ADragAlongTheFaceMakesNothing)
{
    GetEditorApp()->SetGridSize(10.0f);
    frame->RunCommand(ZNCMD_EDITMODE_FACE);
    ZNBRUSH *box = Box({-200, 0, -40}, {-140, 40, 20});
    const DWORD nearFace = NearFace(box);
    ASSERT_LT(nearFace, box->GetFaceCount());
    Add(ZNSELECT_FACE, box, nearFace);
    for (const bool snap : {true, false}) {
        SCOPED_TRACE(snap ? "snap on" : "snap off");
        GetEditorApp()->Options().m_SnapToGrid = snap ? 1 : 0;
        const IwfBytes before = IwfDocumentImage(*doc);
        const int brushes = BrushCount();
        const QPoint body = ToExtrudeHandles();
        ASSERT_FALSE(HasFailure());
        Drag(body, QPoint(1, 0), 20);
        EXPECT_EQ(BrushCount(), brushes);
        EXPECT_EQ(Levels(), 0u);
        const IwfBytes after = IwfDocumentImage(*doc);
        EXPECT_TRUE(after == before) << "first difference " << IwfDifference(after, before);
    }
}

} // namespace
