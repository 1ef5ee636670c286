// The 3D view's tool driven through a real 3D view without a window: the placement cursor while
// Space is held over an armed band, the cursor left alone while a drag owns it, the presses that
// rebuild the scene tree or are left alone, and drags that move the selection with a selected
// camera. Without a window nothing lies under the cursor, so picks and placements find nothing.
#include <gtest/gtest.h>

#include <string>

#include "app/editor_app.h"
#include "editor/3d_view_tool.h"
#include "editor/doc_shell.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "platform/os/input.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/view/2d_view.h"
#include "render/view/3d_view.h"
#include "support/recording_pointer_host.h"
#include "support/shapes.h"

namespace
{

// The options panel's side of the shell: counts the scene-tree rebuilds.
class TreeShell : public IZNDocShell
{
public:
    bool AskFilePath(ZNFILEDIALOG, std::string *) override { return false; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void UpdateStatusBar() override {}
    void RefreshActivePage() override {}
    void RebuildSceneTree() override { ++rebuilds; }
    void RefreshMaterialList() override {}
    void RefreshPrefabs() override {}
    void CheckRenderModeButton(UINT) override {}
    void DocumentChanged() override {}
    void AddRecentFile(const std::string &) override {}

    int rebuilds = 0;
};

class View3DToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetEditorApp()->SetEditMode(ZNEDITMODE_BRUSH);
        GetEditorApp()->SetPlacementMode(ZNPLACE_SELECT);
        GetEditorApp()->SetSpaceDown(0);
        ResetCamera();
        document.SetShell(&shell);
        document.AddView(&view);
        view.SetPointerHost(&host);
        view.SetInput(&tool);
        crate = document.NewBrush();
        ZnBuildBox(*crate, {-1, -1, 10}, {1, 1, 12});
    }
    void TearDown() override
    {
        Band()->Clear(1, 0);
        GetEditorApp()->SetSpaceDown(0);
        GetEditorApp()->SetPlacementMode(ZNPLACE_SELECT);
        ResetCamera();
        document.RemoveView(&view);
    }
    static CZNSelectionBand *Band() { return GetEditorApp()->GetSelectionBand(); }
    static CZNCAMERA &Camera() { return *GetEditorApp()->Get3D()->GetCamera(); }
    // At the origin looking down +z, upright.
    static void ResetCamera()
    {
        const D3DXVECTOR3 origin(0, 0, 0), look(0, 0, 1), up(0, 1, 0), right(1, 0, 0);
        Camera().SetPositionAndAxes(&origin, &look, &up, &right, 1);
    }
    void SelectCamera()
    {
        ZNSELECTIONENTRY e;
        e.Type = ZNSELECT_CAMERA;
        e.Object = reinterpret_cast<uintptr_t>(&Camera());
        ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
        ASSERT_EQ(Camera().IsSelected(), 1u);
    }
    void SelectCrate()
    {
        ZNSELECTIONENTRY e;
        e.Type = ZNSELECT_BRUSH;
        e.Object = reinterpret_cast<uintptr_t>(crate);
        ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
    }
    void Space(bool down)
    {
        if (down)
            view.OnKeyDown(VK_SPACE, 1, 0);
        else
            view.OnKeyUp(VK_SPACE, 1, KF_REPEAT | KF_UP);
    }

    CZNEDITORDoc document;
    TreeShell shell;
    ZnRecordingPointerHost host;
    CZN3DViewTool tool;
    CZN3DView view;
    ZNBRUSH *crate = nullptr;
    const CPoint at{40, 30};
};

TEST_F(View3DToolTest, ThePlacementCursorShowsWhileSpaceIsHeldOverAnArmedBand)
{
    // Space alone, with nothing selected, keeps the arrow.
    Space(true);
    EXPECT_FALSE(tool.IsPlacementArmed());
    EXPECT_EQ(host.shape, ZNCURSOR_ARROW);
    Space(false);

    SelectCrate();
    view.OnMouseMove(0, at);
    EXPECT_EQ(host.shape, ZNCURSOR_ARROW);
    Space(true);
    EXPECT_TRUE(tool.IsPlacementArmed());
    EXPECT_EQ(host.shape, ZNCURSOR_PLACE);
    view.OnMouseMove(0, at + CPoint(3, 0));
    EXPECT_EQ(host.shape, ZNCURSOR_PLACE);
    Space(false);
    EXPECT_EQ(host.shape, ZNCURSOR_ARROW);
}

TEST_F(View3DToolTest, APressRebuildsTheSceneTreeUnlessItsPickHitsNothingOrAPlacementToolIsActive)
{
    view.OnLButtonDown(MK_LBUTTON, at);
    view.OnLButtonUp(0, at);
    EXPECT_EQ(shell.rebuilds, 1);
    // A Shift- or Ctrl-pick on nothing leaves the selection and the tree as they are.
    for (UINT keys : {MK_SHIFT, MK_CONTROL}) {
        view.OnLButtonDown(MK_LBUTTON | keys, at);
        view.OnLButtonUp(keys, at);
    }
    EXPECT_EQ(shell.rebuilds, 1);
    EXPECT_EQ(Band()->GetEntryCount(), 0u);
    // A right press rebuilds it too, in any placement mode; a left press of a placement tool
    // leaves it alone.
    view.OnRButtonDown(MK_RBUTTON, at);
    view.OnRButtonUp(0, at);
    EXPECT_EQ(shell.rebuilds, 2);
    GetEditorApp()->SetPlacementMode(ZNPLACE_PRIMITIVE);
    view.OnLButtonDown(MK_LBUTTON, at);
    view.OnLButtonUp(0, at);
    EXPECT_EQ(shell.rebuilds, 2);
    view.OnRButtonDown(MK_RBUTTON, at);
    view.OnRButtonUp(0, at);
    EXPECT_EQ(shell.rebuilds, 3);
    // A right press while the left button is held is not the view's, so not the tool's.
    view.OnLButtonDown(MK_LBUTTON, at);
    view.OnRButtonDown(MK_LBUTTON | MK_RBUTTON, at);
    view.OnLButtonUp(MK_RBUTTON, at);
    EXPECT_EQ(shell.rebuilds, 3);
    // Another kind of view is not the tool's.
    GetEditorApp()->SetPlacementMode(ZNPLACE_SELECT);
    CZN2DView flat;
    tool.OnLButtonDown(&flat, MK_LBUTTON, at);
    tool.OnRButtonDown(&flat, MK_RBUTTON, at);
    EXPECT_EQ(shell.rebuilds, 3);
}

TEST_F(View3DToolTest, TheCursorIsLeftAloneWhileADragOfTheSelectionOwnsIt)
{
    SelectCrate();
    Space(true);
    ASSERT_EQ(host.shape, ZNCURSOR_PLACE);
    // A 2D view's drag has locked the band's box and set its own cursor.
    Band()->SetBoxLocked(1);
    host.shape = ZNCURSOR_SIZEALL;
    view.OnMouseMove(0, at);
    Space(false);
    view.OnMouseMove(0, at + CPoint(2, 0));
    EXPECT_EQ(host.shape, ZNCURSOR_SIZEALL);
    Band()->SetBoxLocked(0);
    view.OnMouseMove(0, at);
    EXPECT_EQ(host.shape, ZNCURSOR_ARROW);
}

// One drag step over the 3D view and where it takes the camera and the crate.
struct CameraDragCase {
    const char *name;
    bool cameraSelected;
    bool turned; // the camera looks down +x (its right is -z) instead of +z
    UINT buttons;
    D3DXVECTOR3 cameraMove; // per step of the cursor by (+3, -4) pixels
    D3DXVECTOR3 crateMove;
};

void PrintTo(const CameraDragCase &c, std::ostream *os)
{
    *os << c.name;
}

// A step of (+3, -4) pixels is dx = -3, dy = 4: a left drag moves by 4 up and 3 right, both
// buttons by 4 along the look axis.
const CameraDragCase kCameraDragCases[] = {
    {"SelectedLeftDrag", true, false, MK_LBUTTON, {3, 4, 0}, {3, 4, 0}},
    {"SelectedBothButtons", true, false, MK_LBUTTON | MK_RBUTTON, {0, 0, 4}, {0, 0, 4}},
    {"TurnedSelectedLeftDrag", true, true, MK_LBUTTON, {0, 4, -3}, {0, 4, -3}},
    {"TurnedSelectedBothButtons", true, true, MK_LBUTTON | MK_RBUTTON, {4, 0, 0}, {4, 0, 0}},
    {"SelectedRightDragOnlyTurns", true, false, MK_RBUTTON, {0, 0, 0}, {0, 0, 0}},
    {"UnselectedLeftDragOnlyNavigates", false, false, MK_LBUTTON, {3, 4, 0}, {0, 0, 0}},
    {"UnselectedBothButtonsOnlyNavigate", false, false, MK_LBUTTON | MK_RBUTTON, {0, 0, 4}, {0, 0, 0}},
};

class View3DCameraDragTest : public View3DToolTest, public ::testing::WithParamInterface<CameraDragCase>
{
};

TEST_P(View3DCameraDragTest, ADragMovesASelectedCameraWithTheSelection)
{
    const CameraDragCase &c = GetParam();
    if (c.turned) {
        const D3DXVECTOR3 origin(0, 0, 0), look(1, 0, 0), up(0, 1, 0), right(0, 0, -1);
        Camera().SetPositionAndAxes(&origin, &look, &up, &right, 1);
    }
    SelectCrate();
    if (c.cameraSelected)
        SelectCamera();
    const D3DXVECTOR3 look = Camera().GetLook();
    const ZNBBOX before = crate->GetBoundingBox(1);
    // The host cannot warp the cursor, so each step counts from the last position.
    if (c.buttons & MK_LBUTTON)
        view.OnLButtonDown(MK_LBUTTON, at);
    else
        view.OnRButtonDown(MK_RBUTTON, at);
    for (int step = 1; step <= 2; ++step) {
        view.OnMouseMove(c.buttons, at + CPoint(3 * step, -4 * step));
        EXPECT_EQ(view.GetDragStep(), CPoint(-3, 4));
        EXPECT_EQ(Camera().GetPosition(), c.cameraMove * static_cast<float>(step)) << "step " << step;
        EXPECT_EQ(crate->GetBoundingBox(1).Min, before.Min + c.crateMove * static_cast<float>(step));
        EXPECT_EQ(crate->GetBoundingBox(1).Max, before.Max + c.crateMove * static_cast<float>(step));
    }
    if (c.buttons & MK_LBUTTON)
        view.OnLButtonUp(c.buttons & MK_RBUTTON, at);
    else
        view.OnRButtonUp(0, at);
    // Only the right button alone turns the camera.
    EXPECT_EQ(Camera().GetLook() != look, c.buttons == MK_RBUTTON);
    // The band follows what it holds.
    if (c.cameraSelected) {
        EXPECT_EQ(Band()->GetEntryCount(), 2u);
        EXPECT_EQ(Camera().IsSelected(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Drags, View3DCameraDragTest, ::testing::ValuesIn(kCameraDragCases),
                         [](const ::testing::TestParamInfo<CameraDragCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(View3DToolTest, AnArmedPressOnNothingPlacesNothing)
{
    SelectCrate();
    document.SetModifiedFlag(FALSE);
    Space(true);
    ASSERT_TRUE(tool.IsPlacementArmed());
    view.OnLButtonDown(MK_LBUTTON, at);
    view.OnLButtonUp(0, at);
    view.OnRButtonDown(MK_RBUTTON, at);
    view.OnRButtonUp(0, at);
    Space(false);
    EXPECT_EQ(document.GetUndoList(), nullptr);
    EXPECT_EQ(document.GetEntityList(), nullptr);
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(crate->GetBoundingBox(1).Min, D3DXVECTOR3(-1, -1, 10));
    // Both presses still rebuilt the tree.
    EXPECT_EQ(shell.rebuilds, 2);
}

} // namespace
