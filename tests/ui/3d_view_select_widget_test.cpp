// Selecting in the perspective view's widget on Qt's offscreen platform: a Shift-click adds what
// lies under the cursor to the selection and a Ctrl-click takes it out, as the edit mode names it
// (a brush, a brush's face, an overlay's face), with the views redrawn and the options panel
// asked to follow. With the camera selected, drags carry the selection along with the camera, and
// each drag is one undo level.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "editor/selection_band.h"
#include "editor/doc_shell.h"
#include "editor/undo_record.h"
#include "editor/editor_doc.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/view3d_fixture.h"
#include "scene/face.h"
#include "scene/overlay.h"
#include "support/shapes.h"
#include "support/widget_app.h"
#include "ui/3d_view_widget.h"

namespace
{

// The options panel's side of the shell: counts what the editor asks of it.
class RecordingHooks : public IZNDocShell
{
public:
    bool AskFilePath(ZNFILEDIALOG, std::string *) override { return false; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void UpdateStatusBar() override {}
    void RefreshActivePage() override { ++pageRefreshes; }
    void RebuildSceneTree() override { ++treeRebuilds; }
    void RefreshMaterialList() override {}
    void RefreshPrefabs() override {}
    void CheckRenderModeButton(UINT) override {}
    void DocumentChanged() override {}
    void AddRecentFile(const std::string &) override {}

    int pageRefreshes = 0;
    int treeRebuilds = 0;
};

constexpr D3DCOLOR kCubeColour = 0x00C000;

class View3DSelectTest : public ZnView3DTest
{
protected:
    void SetUp() override
    {
        ZnWidgetApp();
        ZnView3DTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Options = GetEditorApp()->Options();
        GetEditorApp()->Options().m_DrawOverlays3D = 1;
        GetEditorApp()->SetPlacementMode(ZNPLACE_SELECT);
        m_Hooks = document->GetShell();
        document->SetShell(&hooks);
        widget = std::make_unique<CZN3DViewWidget>(&view);
        widget->resize(kWidth, kHeight);
        D3D().SetTargetWindow(widget.get());
        document->AddView(&view);
        cube = Cube({-5, -5, 20}, {5, 5, 30});
    }
    void TearDown() override
    {
        Band()->Clear(1, 0);
        document->RemoveView(&view);
        widget.reset();
        document->SetShell(m_Hooks);
        GetEditorApp()->Options() = m_Options;
        ZnView3DTest::TearDown();
    }

    static CZNSelectionBand *Band() { return GetEditorApp()->GetSelectionBand(); }

    // A cube of one plain colour in the document.
    ZNBRUSH *Cube(const D3DXVECTOR3 &lo, const D3DXVECTOR3 &hi)
    {
        ZNBRUSH *brush = Brush();
        ZnBuildBox(*brush, lo, hi);
        const int material = Material(kCubeColour);
        for (DWORD i = 0; i < brush->m_FaceCount; ++i)
            brush->GetFace(i)->SetMaterial(material);
        return brush;
    }

    // A press and release of the left button with the keys given.
    void Click(Qt::KeyboardModifiers keys, QPoint at)
    {
        const QPointF global(widget->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, keys);
        QApplication::sendEvent(widget.get(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, keys);
        QApplication::sendEvent(widget.get(), &release);
    }

    // One mouse event: the button that changed and the buttons held after it.
    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget.get(), &event);
    }

    // The colour the widget shows at a pixel.
    D3DCOLOR Shown(QPoint at) const
    {
        return widget->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(at) & 0xFFFFFF;
    }

    RecordingHooks hooks;
    std::unique_ptr<CZN3DViewWidget> widget;
    ZNBRUSH *cube = nullptr;
    const QPoint centre{kWidth / 2, kHeight / 2};

private:
    ZNAPPOPTIONS m_Options{};
    IZNDocShell *m_Hooks = nullptr;
};

// What a Shift-click on the cube's front face selects in one edit mode.
struct PickCase {
    const char *name;
    ZNEDITMODE mode;
    BYTE category;  // of the band's one entry; 0 when nothing is selected
    bool onOverlay; // the entry names the overlay over the cube, else the cube
    bool namesFace; // the entry names the face under the cursor
};

void PrintTo(const PickCase &c, std::ostream *os)
{
    *os << c.name;
}

const PickCase kPickCases[] = {
    {"Objects", ZNEDITMODE_BRUSH, ZNSELECT_BRUSH, false, false},
    {"Faces", ZNEDITMODE_FACE, ZNSELECT_FACE, false, true},
    {"OverlayFaces", ZNEDITMODE_OVERLAY, ZNSELECT_OVERLAYFACE, true, true},
    {"Vertices", ZNEDITMODE_VERTEX, 0, false, false},
};

class View3DPickTest : public View3DSelectTest, public ::testing::WithParamInterface<PickCase>
{
};

TEST_P(View3DPickTest, ShiftClickAddsWhatIsUnderTheCursorAndCtrlClickRemovesIt)
{
    const PickCase &c = GetParam();
    // For overlay faces, an overlay over the whole cube, built from its faces.
    CZNOverlay *overlay = nullptr;
    if (c.onOverlay) {
        overlay = document->NewOverlay(D3DXVECTOR3(0, 0, 20));
        ASSERT_NE(overlay, nullptr);
        overlay->Rebuild();
        ASSERT_GT(overlay->GetFaceCount(), 0u);
    }
    GetEditorApp()->SetEditMode(c.mode);
    // The face under the cursor: the one facing the camera at z = 20 (the cube's -z face).
    DWORD front = 0;
    ZNFACE *face = nullptr;
    const DWORD count = c.onOverlay ? overlay->GetFaceCount() : cube->m_FaceCount;
    for (DWORD i = 0; i < count && !face; ++i) {
        ZNFACE *candidate = c.onOverlay ? overlay->GetFace(i) : cube->GetFace(i);
        if (candidate->m_Normal.z < -0.5f && candidate->m_CenterPoint.z < 20.5f) {
            front = i;
            face = candidate;
        }
    }
    ASSERT_NE(face, nullptr);
    view.Render(0, 0, 1);
    const D3DCOLOR plain = Shown(centre);
    if (!c.onOverlay) {
        EXPECT_EQ(plain, kCubeColour);
    }

    Click(Qt::ShiftModifier, centre);
    if (c.category == 0) {
        EXPECT_EQ(Band()->GetEntryCount(), 0u);
    } else {
        ASSERT_EQ(Band()->GetEntryCount(), 1u);
        const ZNSELECTIONENTRY &entry = Band()->Entries()[0];
        EXPECT_EQ(entry.Type, c.category);
        EXPECT_EQ(entry.Object, c.onOverlay ? reinterpret_cast<uintptr_t>(overlay) : reinterpret_cast<uintptr_t>(cube));
        EXPECT_EQ(entry.Face, c.namesFace ? front : 0u);
        EXPECT_EQ(c.namesFace ? face->IsFaceSelected() : cube->IsBrushSelected(), 1);
        EXPECT_GE(hooks.pageRefreshes, 1);
    }
    const int refreshes = hooks.pageRefreshes;
    // Every press that hits something rebuilds the scene tree.
    EXPECT_EQ(hooks.treeRebuilds, 1);
    // The views were redrawn with the selection: what was picked shows in the highlight colour.
    if (c.category != 0) {
        EXPECT_NE(Shown(centre), plain);
    }

    Click(Qt::ControlModifier, centre);
    EXPECT_EQ(Band()->GetEntryCount(), 0u);
    EXPECT_EQ(Band()->GetBandMode(), static_cast<DWORD>(ZNBAND_EMPTY));
    EXPECT_EQ(face->IsFaceSelected(), 0);
    EXPECT_EQ(cube->IsBrushSelected(), 0);
    if (c.category == 0) {
        EXPECT_EQ(hooks.pageRefreshes, 0);
    } else {
        EXPECT_GT(hooks.pageRefreshes, refreshes);
    }
    EXPECT_EQ(hooks.treeRebuilds, 2);
    EXPECT_EQ(Shown(centre), plain);
}

INSTANTIATE_TEST_SUITE_P(EditModes, View3DPickTest, ::testing::ValuesIn(kPickCases),
                         [](const ::testing::TestParamInfo<PickCase> &info) { return std::string(info.param.name); });

TEST_F(View3DSelectTest, ShiftClicksAddToTheSelectionAndAClickOnNothingChangesNothing)
{
    ZNBRUSH *left = Cube({-25, -5, 40}, {-15, 5, 50});
    const POINT onLeft = Pixel(-20, 0, 40);
    const QPoint leftPixel(onLeft.x, onLeft.y);

    Click(Qt::ShiftModifier, centre);
    Click(Qt::ShiftModifier, leftPixel);
    ASSERT_EQ(Band()->GetEntryCount(), 2u);
    EXPECT_EQ(cube->IsBrushSelected(), 1);
    EXPECT_EQ(left->IsBrushSelected(), 1);

    // Beside both cubes: no pick, so neither the selection nor the panel changes.
    const QPoint nothing(5, kHeight - 5);
    Click(Qt::ShiftModifier, nothing);
    Click(Qt::ControlModifier, nothing);
    EXPECT_EQ(Band()->GetEntryCount(), 2u);
    EXPECT_EQ(hooks.pageRefreshes, 2);
    EXPECT_EQ(hooks.treeRebuilds, 2);

    // A plain click selects nothing; a Ctrl-click takes out only the cube under the cursor.
    Click(Qt::NoModifier, centre);
    EXPECT_EQ(Band()->GetEntryCount(), 2u);
    Click(Qt::ControlModifier, leftPixel);
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    EXPECT_EQ(Band()->Entries()[0].Object, reinterpret_cast<uintptr_t>(cube));
    EXPECT_EQ(left->IsBrushSelected(), 0);

    // While a placement tool is active the view's presses select nothing.
    GetEditorApp()->SetPlacementMode(ZNPLACE_PRIMITIVE);
    Click(Qt::ShiftModifier, leftPixel);
    EXPECT_EQ(Band()->GetEntryCount(), 1u);
    GetEditorApp()->SetPlacementMode(ZNPLACE_SELECT);
}

TEST_F(View3DSelectTest, DragsWithTheCameraSelectedCarryTheSelectionAlong)
{
    ZNBRUSH *other = Cube({-25, -5, 40}, {-15, 5, 50});
    Click(Qt::ShiftModifier, centre);
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    CZNCAMERA *camera = D3D().GetCamera();
    ZNSELECTIONENTRY entry;
    entry.Type = ZNSELECT_CAMERA;
    entry.Object = reinterpret_cast<uintptr_t>(camera);
    ASSERT_EQ(Band()->AddToSelection(&entry, 1, 0), 1);
    view.Render(0, 0, 1);
    const D3DCOLOR selected = Shown(centre);
    const POINT onOther = Pixel(-20, 0, 40);
    ASSERT_EQ(Shown(QPoint(onOther.x, onOther.y)), kCubeColour);
    const int rebuilds = hooks.treeRebuilds;

    // Left drag by (+6, -8) pixels: the camera and the cube go 8 up and 6 right together, so the
    // cube stays under the cursor and the other cube slides across the view.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, centre);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, centre + QPoint(6, -8));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, centre + QPoint(6, -8));
    EXPECT_EQ(camera->GetPosition(), D3DXVECTOR3(6, 8, 0));
    EXPECT_EQ(cube->GetBoundingBox(1).Min, D3DXVECTOR3(1, 3, 20));
    EXPECT_EQ(other->GetBoundingBox(1).Min, D3DXVECTOR3(-25, -5, 40));
    EXPECT_EQ(Shown(centre), selected);
    EXPECT_NE(Shown(QPoint(onOther.x, onOther.y)), kCubeColour);
    const POINT otherNow = Pixel(-26, -8, 40);
    EXPECT_EQ(Shown(QPoint(otherNow.x, otherNow.y)), kCubeColour);

    // Both buttons, dragged 5 pixels up: 5 along the look axis, the camera not rolled.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, centre);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, centre);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, centre + QPoint(0, -5));
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, centre + QPoint(0, -5));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, centre + QPoint(0, -5));
    EXPECT_EQ(camera->GetPosition(), D3DXVECTOR3(6, 8, 5));
    EXPECT_EQ(camera->GetUp(), D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(cube->GetBoundingBox(1).Min, D3DXVECTOR3(1, 3, 25));
    EXPECT_EQ(Shown(centre), selected);
    // The right press that came while the left button was held was not the view's.
    EXPECT_EQ(hooks.treeRebuilds, rebuilds + 2);

    // A right press of its own rebuilds the scene tree; its drag turns the camera and moves
    // nothing.
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, centre);
    EXPECT_EQ(hooks.treeRebuilds, rebuilds + 3);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, centre + QPoint(4, 0));
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, centre + QPoint(4, 0));
    EXPECT_EQ(camera->GetPosition(), D3DXVECTOR3(6, 8, 5));
    EXPECT_EQ(cube->GetBoundingBox(1).Min, D3DXVECTOR3(1, 3, 25));
    EXPECT_GT(camera->GetLook().x, 0.0f);
}

// The lowest x of an overlay's generated faces; a large value when it has none.
float LowestFaceX(const CZNOverlay *overlay)
{
    float lowest = 1e9f;
    for (DWORD i = 0; i < overlay->GetFaceCount(); ++i) {
        const ZNFACE *face = overlay->GetFace(i);
        for (short k = 0; k < face->GetVertexCount(); ++k)
            lowest = std::min(lowest, face->m_Vertices[k].x);
    }
    return lowest;
}

std::vector<CZNOverlay *> Overlays(const CZNEDITORDoc &doc)
{
    std::vector<CZNOverlay *> list;
    for (CZNOverlay *o = doc.GetOverlayList(); o; o = o->m_Next)
        list.push_back(o);
    return list;
}

TEST_F(View3DSelectTest, ADragOfTheCameraWithObjectsIsOneUndoLevelThatPutsThemAllBack)
{
    // An older edit that the drag's Undo must leave alone.
    ZNBRUSH *older = Cube({-25, -5, 60}, {-15, 5, 70});
    std::vector<ZNSELECTIONENTRY> added(1);
    added[0].Type = ZNSELECT_BRUSH;
    added[0].Object = reinterpret_cast<uintptr_t>(older);
    ASSERT_EQ(document->WriteUndoData(ZNUNDO_ADD, added, 0, 1), 1);
    document->SetUndoDescription("Add Primitive");
    // An overlay carried along, and one that builds itself on the cube and is not selected.
    CZNOverlay *carried = document->NewOverlay(D3DXVECTOR3(100, 0, 100));
    CZNOverlay *onCube = document->NewOverlay(D3DXVECTOR3(0, 0, 20));
    onCube->SetAutoRebuildFlag(1);
    onCube->Rebuild();
    ASSERT_GT(onCube->GetFaceCount(), 0u);
    ASSERT_EQ(LowestFaceX(onCube), -5.0f);
    const ZNBBOX carriedStart = carried->GetBounds(1);
    document->SetModifiedFlag(FALSE);

    CZNCAMERA *camera = D3D().GetCamera();
    const std::pair<BYTE, void *> selected[] = {
        {ZNSELECT_BRUSH, cube}, {ZNSELECT_OVERLAY, carried}, {ZNSELECT_CAMERA, camera}};
    for (const auto &[type, object] : selected) {
        ZNSELECTIONENTRY entry;
        entry.Type = type;
        entry.Object = reinterpret_cast<uintptr_t>(object);
        ASSERT_EQ(Band()->AddToSelection(&entry, 1, 0), 1);
    }

    // Two steps, each measured from the press point the cursor goes back to: 10 right, 10 up.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, centre);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, centre + QPoint(6, -8));
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, centre + QPoint(4, -2));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, centre + QPoint(4, -2));
    EXPECT_EQ(camera->GetPosition(), D3DXVECTOR3(10, 10, 0));
    EXPECT_EQ(cube->GetBoundingBox(1).Min, D3DXVECTOR3(5, 5, 20));
    EXPECT_EQ(carried->GetBounds(1).Min, carriedStart.Min + D3DXVECTOR3(10, 10, 0));
    // The overlay on the cube took its surface from where the cube is now.
    EXPECT_EQ(LowestFaceX(onCube), 5.0f);
    ASSERT_NE(document->GetUndoList(), nullptr);
    EXPECT_STREQ(document->GetUndoList()->Description, "Move Objects");
    EXPECT_TRUE(document->IsModified());

    // One Undo: the cube, the carried overlay and the surface on the cube are back; the camera
    // is no object of the scene and stays; the older level is next.
    ASSERT_EQ(document->OnEditUndo(), 1);
    EXPECT_EQ(cube->GetBoundingBox(1).Min, D3DXVECTOR3(-5, -5, 20));
    const std::vector<CZNOverlay *> overlays = Overlays(*document);
    ASSERT_EQ(overlays.size(), 2u);
    EXPECT_EQ(overlays[0]->GetBounds(1).Min, carriedStart.Min);
    EXPECT_EQ(LowestFaceX(overlays[1]), -5.0f);
    EXPECT_EQ(camera->GetPosition(), D3DXVECTOR3(10, 10, 0));
    ASSERT_NE(document->GetUndoList(), nullptr);
    EXPECT_STREQ(document->GetUndoList()->Description, "Add Primitive");
    EXPECT_EQ(older->GetBoundingBox(1).Min, D3DXVECTOR3(-25, -5, 60));
}

TEST_F(View3DSelectTest, ADragOfTheCameraAloneWritesNoLevel)
{
    document->SetModifiedFlag(FALSE);
    CZNCAMERA *camera = D3D().GetCamera();
    ZNSELECTIONENTRY entry;
    entry.Type = ZNSELECT_CAMERA;
    entry.Object = reinterpret_cast<uintptr_t>(camera);
    ASSERT_EQ(Band()->AddToSelection(&entry, 1, 0), 1);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, centre);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, centre + QPoint(3, 0));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, centre + QPoint(3, 0));
    EXPECT_EQ(camera->GetPosition(), D3DXVECTOR3(3, 0, 0));
    EXPECT_EQ(document->GetUndoList(), nullptr);
    EXPECT_FALSE(document->IsModified());
}

} // namespace
