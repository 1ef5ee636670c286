// One gesture at a time in the main window's views: a press, its moves and its release, sent
// through the window as a pointer sends them, act on what the press found and leave nothing
// behind for the next gesture. A message box shown by a press leaves no button held; a placement
// click's release leaves the selection band alone; a selection made without a 2D click does not
// swallow the first drag; the crosshair keeps the press it took; Space let go away from the views
// counts as let go; and a face drag keeps the band's handles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "fileio/prefab.h"
#include "fileio/prefab_manager.h"
#include "platform/d3d9/offscreen_gl_context.h"
#include "platform/os/command_ids.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/view/2d_view.h"
#include "render/view/3d_view.h"
#include "render/view/view_input.h"
#include "scene/brush.h"
#include "scene/entity.h"
#include "scene/group.h"
#include "scene/overlay.h"
#include "scene/solid_checks.h"
#include "support/entity_plugins.h"
#include "support/shapes.h"
#include "ui/3d_view_widget.h"
#include "ui/options_panel_fixture.h"
#include "ui/qt_reporter.h"
#include "ui/splitter_wnd.h"

namespace
{

// The main window shown and active with its options panel and the 3D device on its perspective
// pane, in brush edit and select mode without snapping, the Top view at zoom 1 around the origin,
// the crosshair well away from where tests click, the perspective camera at the origin looking
// along +z, and pointer input sent to a pane through the window.
class GestureTest : public ZnOptionsPanelTest
{
protected:
    void SetOptions() override
    {
        ZnOptionsPanelTest::SetOptions();
        GetEditorApp()->Options().m_Initialized = 1;
        GetEditorApp()->Options().m_DrawCamera2D = 0;
    }
    void SetUp() override
    {
        ZnOptionsPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        context = std::make_unique<CZNOffscreenGLContext>();
        ASSERT_TRUE(context->Create());
        ASSERT_TRUE(context->MakeCurrent());
        auto *pane = dynamic_cast<CZN3DViewWidget *>(Pane3D());
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(GetEditorApp()->Get3D()->Initialize(pane), 1);
        const D3DXVECTOR3 origin(0, 0, 0), look(0, 0, 1), up(0, 1, 0), right(1, 0, 0);
        GetEditorApp()->Get3D()->GetCamera()->SetPositionAndAxes(&origin, &look, &up, &right, 1);
        // The pick ray of the perspective view comes from the camera of its last frame.
        doc->RedrawAllViews(nullptr, 0);
    }
    void TearDown() override
    {
        Band()->Clear(1, 0);
        GetEditorApp()->SetSpaceDown(0);
        doc->DeleteContents();
        GetEditorApp()->Get3D()->Shutdown();
        ZnOptionsPanelTest::TearDown();
    }
    void ResetApp() override
    {
        ZnOptionsPanelTest::ResetApp();
        GetEditorApp()->Options().m_Initialized = 0;
    }

    QWidget *Pane3D() const { return frame->GetSplitter()->GetPane(1, 1); }
    QPoint Centre3D() const { return Pane3D()->rect().center(); }
    QWindow *Window() const { return frame->windowHandle(); }
    QPoint At(QWidget *pane, QPoint p) const { return pane->mapTo(frame.get(), p); }

    void Press(QWidget *pane, QPoint p, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(Window(), button, keys, At(pane, p));
    }
    void Release(QWidget *pane, QPoint p, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(Window(), button, keys, At(pane, p));
        QCoreApplication::processEvents();
    }
    // The pointer comes over the press point, presses, moves there in four steps and lets go.
    void PointerDrag(QWidget *pane, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseMove(Window(), At(pane, from));
        Press(pane, from, keys);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(Window(), At(pane, from + (to - from) * i / 4));
        Release(pane, to, keys);
    }
    void PointerClick(QWidget *pane, QPoint at, Qt::KeyboardModifiers keys = {}) { PointerDrag(pane, at, at, keys); }
    void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(frame.get(), key, modifiers);
        QCoreApplication::processEvents();
    }

    // Every brush of the document with its box.
    std::map<ZNBRUSH *, ZNBBOX> Boxes() const
    {
        std::map<ZNBRUSH *, ZNBBOX> boxes;
        for (ZNBRUSH *b = doc->GetBrushList(); b; b = b->m_Next)
            boxes[b] = b->GetBoundingBox(1);
        return boxes;
    }
    static bool Same(const ZNBBOX &a, const ZNBBOX &b)
    {
        return ZnLength(a.Min - b.Min) < 1e-3f && ZnLength(a.Max - b.Max) < 1e-3f;
    }
    const char *Newest() const { return doc->GetUndoList() ? doc->GetUndoList()->Description : ""; }
    // Drags the square of the band's right handle in the Top view dx pixels to the right: a scale.
    void DragRightHandleSquare(int dx)
    {
        const D3DXVECTOR3 right = Band()->GetCentre() + D3DXVECTOR3(Band()->GetHalfExtents().x, 0, 0);
        const QPoint square = Pixel(right.x, right.z) + QPoint(5, 0);
        ASSERT_TRUE(Band()->HitTestHandles2D(square.x(), square.y(), 0, Top()));
        ASSERT_EQ(Band()->GetHandle(), static_cast<DWORD>(ZNHIT_EDGE_RIGHT));
        PointerDrag(TopPane(), square, square + QPoint(dx, 0));
    }

    std::unique_ptr<CZNOffscreenGLContext> context;
};

// ---------------------------------------------------------------------------------------------
// A press whose handler shows a message box, which takes the release.

// The perspective view's press asks its question through the editor's reporter, as a press that
// meets the undo trim asks it.
class AskingInput : public IZNViewInput
{
public:
    void OnLButtonDown(CZNView *, UINT, CPoint) override
    {
        GetEditorApp()->GetReporter()->Message("Continue?", "TOVRA", MB_YESNO);
    }
    void OnLButtonUp(CZNView *, UINT, CPoint) override { ++releases; }
    void OnRButtonDown(CZNView *, UINT, CPoint) override {}
    void OnRButtonUp(CZNView *, UINT, CPoint) override {}
    void OnMouseMove(CZNView *, UINT, CPoint) override {}
    void OnKeyDown(CZNView *, UINT, UINT, UINT) override {}
    void OnKeyUp(CZNView *, UINT, UINT, UINT) override {}
    void UpdateCursor(CZNView *, UINT, CPoint) override {}

    int releases = 0;
};

struct ModalCase {
    const char *name;
    bool in3D; // the perspective view's press, else a prefab placement in Top whose file is gone
    const char *text;
};

void PrintTo(const ModalCase &c, std::ostream *os)
{
    *os << c.name;
}

class ModalPressTest : public GestureTest, public ::testing::WithParamInterface<ModalCase>
{
protected:
    void TearDown() override
    {
        GestureTest::TearDown();
        GetEditorApp()->GetPrefabManager()->Release();
        GetEditorApp()->GetPrefabManager()->SetCurrentName(nullptr);
    }
};

// The box comes up inside the press, the button goes up while it is shown, and Enter closes it.
// Then no drag is under way: Ctrl+Z takes the cube back at once, and closing the window asks at
// once.
TEST_P(ModalPressTest, NoButtonIsLeftHeldAndWhatComesNextRunsAtOnce)
{
    const ModalCase &c = GetParam();
    ZNBRUSH *cube = Box({0, 0, 0}, {40, 10, 40});
    std::vector<ZNSELECTIONENTRY> added(1);
    added[0].Type = ZNSELECT_BRUSH;
    added[0].Object = reinterpret_cast<uintptr_t>(cube);
    ASSERT_EQ(doc->WriteUndoData(ZNUNDO_ADD, added, 0, 1), 1);
    doc->SetUndoDescription("Add Primitive");
    doc->SetModifiedFlag(TRUE);

    AskingInput asking;
    IZNViewInput *tool = frame->Get3DView()->GetInput();
    QWidget *pane = c.in3D ? Pane3D() : TopPane();
    const QPoint at = c.in3D ? Centre3D() : Pixel(-100, -60);
    if (c.in3D) {
        frame->Get3DView()->SetInput(&asking);
    } else {
        frame->RunCommand(ZNCMD_PLACE_PREFAB);
        ASSERT_EQ(GetEditorApp()->GetPlacementMode(), ZNPLACE_PREFAB);
        // The chosen prefab's file went after the Prefabs page listed it.
        auto *gone = new CZNPrefab();
        gone->SetName("gone");
        gone->SetPath((dir.Path() / "gone.iwf").string().c_str());
        GetEditorApp()->GetPrefabManager()->Append(gone);
        GetEditorApp()->GetPrefabManager()->SetCurrent(gone);
    }
    CZNQtReporter boxes(frame.get());
    GetEditorApp()->SetReporter(&boxes);
    QString shown;
    QTimer whileShown;
    QObject::connect(&whileShown, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        whileShown.stop();
        shown = box->text();
        QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, At(pane, at));
        QTest::keyClick(box, Qt::Key_Return);
    });
    whileShown.start(10);
    QTest::mouseMove(Window(), At(pane, at));
    Press(pane, at);
    QCoreApplication::processEvents();
    GetEditorApp()->SetReporter(&reporter);
    frame->Get3DView()->SetInput(tool);

    EXPECT_EQ(shown.toStdString(), c.text);
    EXPECT_FALSE(frame->IsDragUnderway());
    if (c.in3D) {
        EXPECT_EQ(asking.releases, 1) << "the release the box took is made up once";
    }
    // Closing the box gives the window back.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    Keys(Qt::Key_Z);
    EXPECT_EQ(doc->GetBrushList(), nullptr) << "Undo ran when chosen";
    reporter.QueueAnswer(IDNO);
    frame->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].text.rfind("Save changes to ", 0), 0u);
    EXPECT_FALSE(frame->isVisible());
}

const ModalCase kModalCases[] = {
    {"PrefabInTop", false, "Cannot open file for reading, either the file does not exist or access has been denied."},
    {"Perspective", true, "Continue?"},
};

INSTANTIATE_TEST_SUITE_P(Boxes, ModalPressTest, ::testing::ValuesIn(kModalCases),
                         [](const ::testing::TestParamInfo<ModalCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The gesture after a selection: however the band was filled, the next gesture is its own.

// How the band is filled: the group of cubes A and B, the loose cube D, a copy of the group, or
// the union of A and B.
enum class Way { Click2D, RubberBand, SelectAll, Paste, Tick, TickLoose, Shift3D, Csg };
// What comes next in Top: a drag of the band's body, of its upper right corner handle, or a
// Place Overlay Generator click inside or outside the band.
enum class Next { BodyDrag, HandleDrag, PlaceInside, PlaceOutside };

struct WayCase {
    const char *name;
    Way way;
    size_t selected; // brushes
};

struct NextCase {
    const char *name;
    Next next;
};

void PrintTo(const WayCase &c, std::ostream *os)
{
    *os << c.name;
}

void PrintTo(const NextCase &c, std::ostream *os)
{
    *os << c.name;
}

class BandGestureTest : public GestureTest, public ::testing::WithParamInterface<std::tuple<WayCase, NextCase>>
{
protected:
    // D is dragged 100 units to the right first, and let go by a click on empty space: the band
    // has a drag behind it.
    void SetUp() override
    {
        GestureTest::SetUp();
        if (HasFatalFailure())
            return;
        d = Box({-120, -20, -80}, {-80, 20, -40});
        a = Box({-20, -20, 40}, {20, 20, 80});
        b = Box({20, -20, 40}, {60, 20, 80});
        auto *pair = new CZNGROUP();
        char *name = new char[5]{'P', 'a', 'i', 'r', 0};
        pair->SetName(name);
        pair->AddChild(a);
        pair->AddChild(b);
        PointerClick(TopPane(), Pixel(-120, -60));
        ASSERT_EQ(Band()->GetEntryCount(), 1u);
        PointerDrag(TopPane(), Pixel(-90, -50), Pixel(10, -50));
        ASSERT_TRUE(Same(d->GetBoundingBox(1), ZNBBOX{{-20, -20, -80}, {20, 20, -40}}));
        ASSERT_STREQ(Newest(), "Move Objects");
        PointerClick(TopPane(), Pixel(150, -120));
        ASSERT_EQ(Band()->GetEntryCount(), 0u);
    }

    void Fill(Way way)
    {
        switch (way) {
        case Way::Click2D:
            PointerClick(TopPane(), Pixel(-20, 60));
            break;
        case Way::RubberBand:
            PointerDrag(TopPane(), Pixel(-40, 100), Pixel(80, 20));
            break;
        case Way::SelectAll:
            Keys(Qt::Key_A);
            break;
        case Way::Paste:
            PointerClick(TopPane(), Pixel(-20, 60));
            Keys(Qt::Key_C);
            Keys(Qt::Key_V);
            break;
        case Way::Tick:
        case Way::TickLoose:
            Tick(way == Way::Tick ? a : d);
            break;
        case Way::Shift3D:
            PointerClick(Pane3D(), Centre3D(), Qt::ShiftModifier);
            break;
        case Way::Csg:
            PointerClick(TopPane(), Pixel(-20, 60));
            frame->RunCommand(ZNCMD_CSG_UNION);
            break;
        }
    }

    // A click at the object's check box on the Scene page.
    void Tick(void *object)
    {
        Sheet()->SetActivePage(CZNOptionsSheet::PAGE_SCENE);
        QCoreApplication::processEvents();
        CZNScenePage *scene = Sheet()->GetScenePage();
        QTreeWidget *tree = scene->GetTree();
        QTreeWidgetItem *item = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !item; ++it)
            if (scene->FindObject(*it) == object)
                item = *it;
        ASSERT_NE(item, nullptr);
        tree->scrollToItem(item);
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        option.rect = tree->visualItemRect(item);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                          QStyleOptionViewItem::HasDisplay;
        option.decorationSize = tree->iconSize();
        const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
        QCoreApplication::processEvents();
    }

    std::vector<ZNBRUSH *> Selected() const
    {
        std::vector<ZNBRUSH *> selected;
        for (ZNBRUSH *brush = doc->GetBrushList(); brush; brush = brush->m_Next)
            if (brush->IsBrushSelected())
                selected.push_back(brush);
        return selected;
    }
    // A point of the band's body away from its marker.
    QPoint Body() const
    {
        const D3DXVECTOR3 &c = Band()->GetCentre();
        return Pixel(c.x + 12, c.z + 8);
    }
    // The square of the band's upper right corner handle.
    QPoint UpperRightHandle() const
    {
        const D3DXVECTOR3 corner = Band()->GetCentre() + Band()->GetHalfExtents();
        return Pixel(corner.x, corner.z) + QPoint(5, -5);
    }

    ZNBRUSH *a = nullptr, *b = nullptr, *d = nullptr;
};

TEST_P(BandGestureTest, TheNextGestureActsAndLeavesOnlyItsOwnLevel)
{
    const auto &[way, next] = GetParam();
    Fill(way.way);
    const std::vector<ZNBRUSH *> selected = Selected();
    ASSERT_EQ(selected.size(), way.selected);
    const std::map<ZNBRUSH *, ZNBBOX> before = Boxes();
    const ZNUNDORECORD *level = doc->GetUndoList();
    const DWORD handleMode = Band()->GetHandleMode();
    const DWORD entries = Band()->GetEntryCount();
    auto isSelected = [&](ZNBRUSH *brush) {
        return std::find(selected.begin(), selected.end(), brush) != selected.end();
    };

    ZNBBOX band{Band()->GetCentre() - Band()->GetHalfExtents(), Band()->GetCentre() + Band()->GetHalfExtents()};
    switch (next.next) {
    case Next::BodyDrag:
        PointerDrag(TopPane(), Body(), Body() + QPoint(100, 0));
        for (const auto &[brush, box] : before) {
            const D3DXVECTOR3 shift = isSelected(brush) ? D3DXVECTOR3(100, 0, 0) : D3DXVECTOR3(0, 0, 0);
            EXPECT_TRUE(Same(brush->GetBoundingBox(1), ZNBBOX{box.Min + shift, box.Max + shift}));
        }
        ASSERT_STREQ(Newest(), "Move Objects");
        break;
    case Next::HandleDrag: {
        const QPoint handle = UpperRightHandle();
        ASSERT_TRUE(Band()->HitTestHandles2D(handle.x(), handle.y(), 0, Top()));
        ASSERT_LE(Band()->GetHandle(), static_cast<DWORD>(ZNHIT_CORNER_LOWER_RIGHT));
        PointerDrag(TopPane(), handle, handle + QPoint(40, 0));
        ZNBBOX grown{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}};
        for (ZNBRUSH *brush : selected) {
            const ZNBBOX box = brush->GetBoundingBox(1);
            D3DXVec3Minimize(&grown.Min, &grown.Min, &box.Min);
            D3DXVec3Maximize(&grown.Max, &grown.Max, &box.Max);
        }
        EXPECT_TRUE(Same(grown, ZNBBOX{band.Min, band.Max + D3DXVECTOR3(40, 0, 0)}));
        for (const auto &[brush, box] : before)
            EXPECT_TRUE(isSelected(brush) || Same(brush->GetBoundingBox(1), box));
        ASSERT_STREQ(Newest(), "Scale Objects");
        break;
    }
    case Next::PlaceInside:
    case Next::PlaceOutside:
        frame->RunCommand(ZNCMD_PLACE_OVERLAY);
        PointerClick(TopPane(), next.next == Next::PlaceInside ? Body() : Pixel(150, 140));
        EXPECT_NE(doc->GetOverlayList(), nullptr);
        ASSERT_STREQ(Newest(), "Add Overlay");
        EXPECT_EQ(Band()->GetHandleMode(), handleMode) << "the handles stay";
        EXPECT_EQ(Band()->GetEntryCount(), entries);
        for (const auto &[brush, box] : before)
            EXPECT_TRUE(Same(brush->GetBoundingBox(1), box));
        break;
    }

    // One Undo takes the gesture back, and only it.
    Keys(Qt::Key_Z);
    EXPECT_EQ(doc->GetUndoList(), level);
    EXPECT_EQ(doc->GetOverlayList(), nullptr);
    for (const auto &[brush, box] : before)
        EXPECT_TRUE(Same(brush->GetBoundingBox(1), box));
}

const WayCase kWays[] = {
    {"Click2D", Way::Click2D, 2},     {"RubberBand", Way::RubberBand, 2},
    {"SelectAll", Way::SelectAll, 3}, {"Paste", Way::Paste, 2},
    {"Tick", Way::Tick, 2},           {"TickLoose", Way::TickLoose, 1},
    {"Shift3D", Way::Shift3D, 2},     {"Csg", Way::Csg, 1},
};
const NextCase kNexts[] = {
    {"BodyDrag", Next::BodyDrag},
    {"HandleDrag", Next::HandleDrag},
    {"PlaceInside", Next::PlaceInside},
    {"PlaceOutside", Next::PlaceOutside},
};

INSTANTIATE_TEST_SUITE_P(Gestures, BandGestureTest,
                         ::testing::Combine(::testing::ValuesIn(kWays), ::testing::ValuesIn(kNexts)),
                         [](const ::testing::TestParamInfo<BandGestureTest::ParamType> &info) {
                             return std::string(std::get<0>(info.param).name) + "Then" + std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------------------------
// A face band: placement clicks leave its handles, and an extrude drag keeps them.

TEST_F(GestureTest, AFaceBandKeepsItsHandlesOverPlacementsAndAnExtrudeDrag)
{
    frame->RunCommand(ZNCMD_EDITMODE_FACE);
    ZNBRUSH *cube = Box({-20, -20, 40}, {20, 20, 80});
    // The cube's near face, at z 40 under the middle of the perspective view; in Top a line.
    PointerClick(Pane3D(), Centre3D(), Qt::ShiftModifier);
    ASSERT_EQ(Band()->GetBandMode(), static_cast<DWORD>(ZNBAND_FACES));
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    const QPoint body = Pixel(8, 40);
    ASSERT_TRUE(Band()->HitTestHandles2D(body.x(), body.y(), 0, Top()));
    ASSERT_EQ(Band()->GetHandle(), static_cast<DWORD>(ZNHIT_BODY));

    // Two clicks on the body: rotate, then extrude handles.
    PointerClick(TopPane(), body);
    PointerClick(TopPane(), body);
    ASSERT_EQ(Band()->GetHandleMode(), static_cast<DWORD>(ZNHANDLE_EXTRUDE));
    for (const QPoint at : {body, Pixel(150, 140)}) {
        frame->RunCommand(ZNCMD_PLACE_OVERLAY);
        PointerClick(TopPane(), at);
        EXPECT_STREQ(Newest(), "Add Overlay");
        EXPECT_EQ(Band()->GetHandleMode(), static_cast<DWORD>(ZNHANDLE_EXTRUDE));
        EXPECT_EQ(Band()->GetEntryCount(), 1u);
    }

    PointerDrag(TopPane(), body, body + QPoint(0, 30));
    ASSERT_STREQ(Newest(), "Extrude Faces");
    ASSERT_NE(doc->GetLastBrush(), cube);
    EXPECT_EQ(Band()->GetHandleMode(), static_cast<DWORD>(ZNHANDLE_EXTRUDE)) << "the next drag extrudes again";
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    EXPECT_EQ(Band()->Entries()[0].Object, reinterpret_cast<uintptr_t>(doc->GetLastBrush()));
}

// ---------------------------------------------------------------------------------------------
// A Shift-click on the band's body where a crosshair line runs: the crosshair takes the press and
// its release, and the band keeps nothing of it.

TEST_F(GestureTest, TheCrosshairKeepsTheShiftClickItTookAndTheNextDragActs)
{
    ZNBRUSH *left = Box({-20, -20, 40}, {20, 20, 80});
    ZNBRUSH *right = Box({40, -20, 40}, {80, 20, 80});
    PointerDrag(TopPane(), Pixel(-40, 100), Pixel(100, 20));
    ASSERT_EQ(Band()->GetEntryCount(), 2u);
    // The crosshair's x line runs through the gap between the cubes, inside the band.
    doc->SetCursorPoint(D3DXVECTOR3(30, 5000, 5000));
    const ZNUNDORECORD *level = doc->GetUndoList();

    PointerDrag(TopPane(), Pixel(30, 68), Pixel(40, 68), Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(doc->GetCursorPoint().x, 40.0f) << "the crosshair was dragged";
    EXPECT_EQ(Band()->GetEntryCount(), 2u);
    EXPECT_EQ(doc->GetUndoList(), level);
    EXPECT_FALSE(Band()->IsClickConsumed()) << "nothing of the press is left in the band";

    PointerDrag(TopPane(), Pixel(30, 76), Pixel(130, 76));
    EXPECT_TRUE(Same(left->GetBoundingBox(1), ZNBBOX{{80, -20, 40}, {120, 20, 80}}));
    EXPECT_TRUE(Same(right->GetBoundingBox(1), ZNBBOX{{140, -20, 40}, {180, 20, 80}}));
    EXPECT_STREQ(Newest(), "Move Objects");
}

// ---------------------------------------------------------------------------------------------
// A rubber band in face or vertex mode only selects: the brushes it takes are not rebuilt as
// after a drag of their faces or vertices, whether it starts on empty ground or outside a band
// that already holds something.

// The box with a top of two quads (ZnAddTwoQuadTopBox), closed as CSG leaves it.
ZNBRUSH *TwoQuadTopBox(CZNEDITORDoc &doc)
{
    ZNBRUSH *b = doc.NewBrush();
    ZnAddTwoQuadTopBox(*b);
    b->BuildTriIndices();
    ZnFinishBrush(*b);
    return b;
}

TEST_F(GestureTest, ARubberBandOverFacesOrVerticesChangesNoBrush)
{
    struct Case {
        const char *name;
        UINT mode;
        bool overABand; // the band already holds the other box's face or vertex
    };
    const Case cases[] = {{"faces", ZNCMD_EDITMODE_FACE, false},
                          {"faces, outside a band", ZNCMD_EDITMODE_FACE, true},
                          {"vertices", ZNCMD_EDITMODE_VERTEX, false},
                          {"vertices, outside a band", ZNCMD_EDITMODE_VERTEX, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        doc->DeleteContents();
        frame->RunCommand(c.mode);
        ZNBRUSH *b = TwoQuadTopBox(*doc);
        Box({-120, -20, -80}, {-80, 20, -40});
        if (c.overABand) {
            PointerClick(TopPane(), Pixel(-120, -40));
            ASSERT_GT(Band()->GetEntryCount(), 0u);
        }
        std::vector<short> corners;
        for (DWORD f = 0; f < b->GetFaceCount(); ++f)
            corners.push_back(b->GetFace(f)->GetVertexCount());
        const ZNUNDORECORD *level = doc->GetUndoList();

        PointerDrag(TopPane(), Pixel(-10, 50), Pixel(50, -10));
        EXPECT_GT(Band()->GetEntryCount(), 1u);
        EXPECT_EQ(Band()->Entries().front().Object, reinterpret_cast<uintptr_t>(b));
        ASSERT_EQ(b->GetFaceCount(), corners.size());
        for (DWORD f = 0; f < b->GetFaceCount(); ++f)
            EXPECT_EQ(b->GetFace(f)->GetVertexCount(), corners[f]) << "face " << f;
        EXPECT_EQ(doc->GetUndoList(), level);
    }
}

// ---------------------------------------------------------------------------------------------
// A handle's square lies beside its point, outside the band's box: a press there grabs the handle,
// a press on the point grabs the body. With one vertex selected the box has no size, so all eight
// handle points are the vertex: a drag from a square scales nothing, a drag from the point moves
// the vertex (and can fold its brush: a seam corner of two joined boxes carried across the seam).

TEST_F(GestureTest, AOneVertexBandScalesNothingFromAHandleSquareAndMovesFromItsPoint)
{
    frame->RunCommand(ZNCMD_EDITMODE_VERTEX);
    ZNBRUSH *b = doc->NewBrush();
    const D3DXVECTOR3 inside(0, 0, 0);
    for (const float sign : {-1.0f, 1.0f}) {
        const float x = 60 * sign;
        ZnAddPolygon(*b, {{x, -30, -30}, {x, 30, -30}, {x, 30, 30}, {x, -30, 30}}, inside);
        for (const float y : {-30.0f, 30.0f})
            ZnAddPolygon(*b, {{0, y, -30}, {x, y, -30}, {x, y, 30}, {0, y, 30}}, inside);
        for (const float z : {-30.0f, 30.0f})
            ZnAddPolygon(*b, {{0, -30, z}, {x, -30, z}, {x, 30, z}, {0, 30, z}}, inside);
    }
    ZnFinishBrush(*b);
    ASSERT_EQ(OpenFaces(*b), "");
    PointerClick(TopPane(), Pixel(0, 30));
    ASSERT_EQ(Band()->GetBandMode(), static_cast<DWORD>(ZNBAND_VERTICES));
    const D3DXVECTOR3 corner = Band()->GetCentre();
    ASSERT_NEAR(corner.x, 0.0f, 1e-4f);
    ASSERT_NEAR(corner.z, 30.0f, 1e-4f);
    const QPoint point = Pixel(corner.x, corner.z);
    const QPoint drag(-30, 30);

    const QPoint square = point + QPoint(5, 5);
    ASSERT_TRUE(Band()->HitTestHandles2D(square.x(), square.y(), 0, Top()));
    EXPECT_EQ(Band()->GetHandle(), static_cast<DWORD>(ZNHIT_CORNER_LOWER_RIGHT));
    PointerDrag(TopPane(), square, square + drag);
    EXPECT_EQ(OpenFaces(*b), "");
    EXPECT_NEAR(ZnLength(Band()->GetCentre() - corner), 0.0f, 1e-4f) << "nothing scaled";

    ASSERT_TRUE(Band()->HitTestHandles2D(point.x(), point.y(), 0, Top()));
    EXPECT_EQ(Band()->GetHandle(), static_cast<DWORD>(ZNHIT_BODY));
    PointerDrag(TopPane(), point, point + drag);
    EXPECT_STREQ(Newest(), "Move Vertices");
    EXPECT_NEAR(ZnLength(Band()->GetCentre() - (corner + D3DXVECTOR3(-30, 0, -30))), 0.0f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// A wedge stretched by its band's right handle: its vertex normals are those of its new shape, as
// a reopened save works them out (the slope turns as the wedge gets longer).

TEST_F(GestureTest, AScaledWedgeHasTheVertexNormalsOfItsNewShape)
{
    ZNBRUSH *wedge = doc->NewBrush();
    ZnBuildWedge(*wedge, {-40, -20, 40}, {0, 20, 80});
    PointerClick(TopPane(), Pixel(-40, 60));
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    ASSERT_NO_FATAL_FAILURE(DragRightHandleSquare(60));
    ASSERT_STREQ(Newest(), "Scale Objects");
    ASSERT_NEAR(wedge->GetBoundingBox(1).Max.x, 60.0f, 1e-3f);

    std::vector<D3DXVECTOR3> scaled;
    for (DWORD f = 0; f < wedge->GetFaceCount(); ++f)
        for (short k = 0; k < wedge->GetFace(f)->GetVertexCount(); ++k) {
            const ZNVERTEX &v = wedge->GetFace(f)->m_Vertices[k];
            scaled.emplace_back(v.nx, v.ny, v.nz);
        }
    wedge->CalculateVertexNormals(1);
    size_t at = 0;
    for (DWORD f = 0; f < wedge->GetFaceCount(); ++f)
        for (short k = 0; k < wedge->GetFace(f)->GetVertexCount(); ++k, ++at) {
            const ZNVERTEX &v = wedge->GetFace(f)->m_Vertices[k];
            EXPECT_LT(ZnLength(scaled[at] - D3DXVECTOR3(v.nx, v.ny, v.nz)), 1e-4f) << "face " << f << " corner " << k;
        }
}

// An overlay over the ridge of a low roof, stretched by its band's right handle: its corners'
// normals are smoothed from its new faces, as a reopened save smooths them (the slopes flatten as
// the overlay gets wider).

TEST_F(GestureTest, AScaledOverlayHasTheSmoothedNormalsOfItsNewShape)
{
    ZNBRUSH *roof = doc->NewBrush();
    const D3DXVECTOR3 inside(0, 2, 60);
    const D3DXVECTOR3 a(-40, 0, 40), b(40, 0, 40), ridge(0, 10, 40), a2(-40, 0, 80), b2(40, 0, 80), ridge2(0, 10, 80);
    ZnAddPolygon(*roof, {a, b, b2, a2}, inside);
    ZnAddPolygon(*roof, {a, ridge, ridge2, a2}, inside);
    ZnAddPolygon(*roof, {b, ridge, ridge2, b2}, inside);
    ZnAddPolygon(*roof, {a, b, ridge}, inside);
    ZnAddPolygon(*roof, {a2, b2, ridge2}, inside);
    ZnFinishBrush(*roof);
    CZNOverlay *overlay = doc->NewOverlay({0, 10, 60});
    overlay->Rebuild();
    ASSERT_GT(overlay->GetFaceCount(), 1u);
    ZNSELECTIONENTRY e;
    e.Type = ZNSELECT_OVERLAY;
    e.Object = reinterpret_cast<uintptr_t>(overlay);
    ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    ASSERT_NO_FATAL_FAILURE(DragRightHandleSquare(60));
    ASSERT_STREQ(Newest(), "Scale Objects");

    std::vector<D3DXVECTOR3> scaled;
    for (DWORD f = 0; f < overlay->GetFaceCount(); ++f)
        for (short k = 0; k < overlay->GetFace(f)->GetVertexCount(); ++k) {
            const ZNVERTEX &v = overlay->GetFace(f)->m_Vertices[k];
            scaled.emplace_back(v.nx, v.ny, v.nz);
        }
    overlay->UpdateSharedFaceInfo();
    overlay->SmoothVertexNormals();
    size_t at = 0;
    for (DWORD f = 0; f < overlay->GetFaceCount(); ++f)
        for (short k = 0; k < overlay->GetFace(f)->GetVertexCount(); ++k, ++at) {
            const ZNVERTEX &v = overlay->GetFace(f)->m_Vertices[k];
            EXPECT_LT(ZnLength(scaled[at] - D3DXVECTOR3(v.nx, v.ny, v.nz)), 1e-4f) << "face " << f << " corner " << k;
        }
}

// ---------------------------------------------------------------------------------------------
// Space let go where no view sees it: the focus went to a control of the options panel, or
// another window took it.

struct SpaceCase {
    const char *name;
    bool otherWindow;
};

void PrintTo(const SpaceCase &c, std::ostream *os)
{
    *os << c.name;
}

// With the shipped entity plug-ins, the reference type among them.
class SpaceGoneTest : public GestureTest, public ::testing::WithParamInterface<SpaceCase>
{
protected:
    ZnEntityPlugins plugins;
};

// Space is held over Top with a cube selected, and let go away from the views. Then it counts as
// let go: Top shows the arrow again, and a plain click and a right click on the wall in the
// perspective view neither place the cube nor make references. Held in that view, it places.
TEST_P(SpaceGoneTest, CountsAsLetGoAndThePerspectiveClicksPlaceNothing)
{
    ZNBRUSH *cube = Box({-120, -20, -80}, {-80, 20, -40});
    cube->m_Name = new char[6]{'C', 'r', 'a', 't', 'e', 0};
    Box({-60, -60, 200}, {60, 60, 220});
    PointerClick(TopPane(), Pixel(-120, -60));
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    const ZNBBOX start = cube->GetBoundingBox(1);
    const ZNUNDORECORD *level = doc->GetUndoList();
    QCursor::setPos(TopPane()->mapToGlobal(Pixel(150, 140)));
    TopPane()->setFocus(Qt::MouseFocusReason);
    QTest::keyPress(Window(), Qt::Key_Space);
    ASSERT_EQ(GetEditorApp()->IsSpaceDown(), 1);
    ASSERT_EQ(TopPane()->cursor().shape(), Qt::BitmapCursor) << "the placement cursor";

    QWidget other;
    if (GetParam().otherWindow) {
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        QTest::keyRelease(&other, Qt::Key_Space);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    } else {
        Sheet()->SetActivePage(CZNOptionsSheet::PAGE_SCENE);
        Sheet()->GetScenePage()->GetTree()->setFocus(Qt::MouseFocusReason);
        QTest::keyRelease(Window(), Qt::Key_Space);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(GetEditorApp()->IsSpaceDown(), 0);
    EXPECT_EQ(TopPane()->cursor().shape(), Qt::ArrowCursor);

    PointerClick(Pane3D(), Centre3D());
    Press(Pane3D(), Centre3D(), {}, Qt::RightButton);
    Release(Pane3D(), Centre3D(), {}, Qt::RightButton);
    EXPECT_TRUE(Same(cube->GetBoundingBox(1), start));
    EXPECT_EQ(doc->GetEntityList(), nullptr);
    EXPECT_EQ(doc->GetUndoList(), level);

    // Held in the perspective view, Space places the cube on the wall and makes its reference.
    Pane3D()->setFocus(Qt::MouseFocusReason);
    QTest::keyPress(Window(), Qt::Key_Space);
    PointerClick(Pane3D(), Centre3D());
    EXPECT_STREQ(Newest(), "Place Objects");
    EXPECT_FALSE(Same(cube->GetBoundingBox(1), start));
    Press(Pane3D(), Centre3D(), {}, Qt::RightButton);
    Release(Pane3D(), Centre3D(), {}, Qt::RightButton);
    QTest::keyRelease(Window(), Qt::Key_Space);
    ASSERT_NE(doc->GetEntityList(), nullptr);
    EXPECT_STREQ(doc->GetEntityList()->GetName(), "Crate(Ref#1)");
}

const SpaceCase kSpaceCases[] = {{"ToTheSceneTree", false}, {"ToAnotherWindow", true}};

INSTANTIATE_TEST_SUITE_P(Focus, SpaceGoneTest, ::testing::ValuesIn(kSpaceCases),
                         [](const ::testing::TestParamInfo<SpaceCase> &info) { return std::string(info.param.name); });

} // namespace
