// Intersection through the main window with one brush selected, where the brushes it cuts are
// grouped: the group mate it cuts down to nothing goes and leaves the selection, and the rotate
// drag that follows, by the handles in the Top pane, turns what is left as one undo level.
#include <QTest>

#include <string>
#include <vector>

#include "render/view/2d_view.h"
#include "scene/group.h"
#include "support/band_liveness.h"
#include "ui/material_pages_fixture.h"

namespace
{

class CsgGroupSelectionTest : public ZnMaterialPagesTest
{
protected:
    void SetUp() override
    {
        ZnMaterialPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        GetEditorApp()->Options().m_SnapToGrid = 1;
        GetEditorApp()->Options().m_SnapRotation = 1;
        ASSERT_TRUE(ShowActive());
        Top()->SetZoom(1);
        Top()->SetCentre(0, 0);
        doc->SetCursorPoint(D3DXVECTOR3(0, 500, 0));
    }

    ZNBRUSH *Box(const D3DXVECTOR3 &lo, const D3DXVECTOR3 &hi)
    {
        ZNBRUSH *b = doc->NewBrush();
        ZnBuildBox(*b, lo, hi);
        return b;
    }
};

TEST_F(CsgGroupSelectionTest, IntersectionWithAGroupLeavesOnlyLiveBrushesSelectedForTheNextDrag)
{
    ZNBRUSH *a = Box({0, 0, 0}, {40, 40, 40});
    ZNBRUSH *b = Box({60, 0, 0}, {100, 40, 40});
    auto *group = new CZNGROUP;
    group->AddChild(a);
    group->AddChild(b);
    Box({20, 0, 0}, {60, 40, 40}); // the tool: into A, touching B
    const size_t levels = UndoLevels().size();

    // The tool's edge between A and B picks the tool alone.
    Click(WindowPixel({50, 0, 40}));
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    frame->RunCommand(ZNCMD_CSG_INTERSECTION);
    QCoreApplication::processEvents();
    ASSERT_FALSE(reporter.Entries().empty());
    EXPECT_EQ(reporter.Entries().back().type, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING));
    ASSERT_EQ(UndoLevels().size(), levels + 1);
    std::vector<ZNBRUSH *> listed;
    for (ZNBRUSH *brush = doc->GetBrushList(); brush; brush = brush->m_Next)
        listed.push_back(brush);
    EXPECT_EQ(listed, std::vector<ZNBRUSH *>{a});
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    EXPECT_EQ(Band()->Entries()[0].Object, reinterpret_cast<uintptr_t>(a));
    EXPECT_EQ(DeadBandEntry(*doc, *Band()), "");

    // A click on the band, clear of its marker, shows the rotate handles; the lower right
    // corner's handle, just outside the corner, dragged upwards turns A.
    Click(WindowPixel(Band()->GetCentre() + D3DXVECTOR3(-5, 0, 10)));
    ASSERT_EQ(Band()->GetHandleMode(), static_cast<DWORD>(ZNHANDLE_ROTATE));
    const QPoint handle = WindowPixel(Band()->GetHandlePoints(0)[2]) + QPoint(5, 5);
    Drag(handle, handle + QPoint(0, -40));
    ASSERT_EQ(UndoLevels().size(), levels + 2);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Rotate Objects");
    EXPECT_EQ(DeadBandEntry(*doc, *Band()), "");
    const ZNBBOX turned = a->GetBoundingBox(1);
    EXPECT_GT(turned.Max.x - turned.Min.x, 20.5f);

    frame->RunCommand(ZNCMD_EDIT_UNDO);
    frame->RunCommand(ZNCMD_EDIT_UNDO);
    QCoreApplication::processEvents();
    EXPECT_EQ(UndoLevels().size(), levels);
    EXPECT_EQ(DeadBandEntry(*doc, *Band()), "");
    int count = 0;
    for (ZNBRUSH *brush = doc->GetBrushList(); brush; brush = brush->m_Next)
        ++count;
    EXPECT_EQ(count, 3);
}

} // namespace
