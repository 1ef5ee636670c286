// One gesture at a time in the main window's views: a press, its moves and its release, sent
// through the window as a pointer sends them, act on what the press found and leave nothing
// behind for the next gesture. A message box shown by a press leaves no button held; a placement
// click's release leaves the selection band alone; a selection made without a 2D click does not
// swallow the first drag; the crosshair keeps the press it took; Space let go away from the views
// counts as let go; and a face drag keeps the band's handles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/undo_record.h"
#include "fileio/prefab.h"
#include "fileio/prefab_manager.h"
#include "platform/os/command_ids.h"
#include "render/camera.h"
#include "render/view/3d_view.h"
#include "render/view/view_input.h"
#include "scene/entity.h"
#include "scene/face.h"
#include "scene/group.h"
#include "scene/overlay.h"
#include "support/entity_plugins.h"
#include "ui/options_panel_fixture.h"
#include "ui/qt_reporter.h"

namespace
{

// The window shown with its options panel, the perspective camera at the origin looking along +z,
// and pointer input sent to a pane through the window.
class GestureTest : public ZnOptionsPanelTest
{
protected:
    void SetUp() override
    {
        ZnOptionsPanelTest::SetUp();
        savedCamera = *Camera();
        const D3DXVECTOR3 origin(0, 0, 0), look(0, 0, 1), up(0, 1, 0), right(1, 0, 0);
        Camera()->SetPositionAndAxes(&origin, &look, &up, &right, 1);
        Camera()->Select(0);
    }
    void TearDown() override
    {
        GetEditorApp()->SetSpaceDown(0);
        ZnOptionsPanelTest::TearDown();
        *Camera() = savedCamera;
    }

    static CZNCAMERA *Camera() { return GetEditorApp()->Get3D()->GetCamera(); }
    QWindow *Window() const { return frame->windowHandle(); }
    QWidget *Pane3D() const { return frame->GetSplitter()->GetPane(1, 1); }
    QPoint Centre3D() const { return Pane3D()->rect().center(); }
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

    CZNCAMERA savedCamera;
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
    void ResetApp() override
    {
        GestureTest::ResetApp();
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
    {"PrefabInTop", false,
     "Cannot open file for reading, either the file does not exist or access has been denied."},
    {"Perspective", true, "Continue?"},
};

INSTANTIATE_TEST_SUITE_P(Boxes, ModalPressTest, ::testing::ValuesIn(kModalCases),
                         [](const ::testing::TestParamInfo<ModalCase> &info) { return std::string(info.param.name); });

} // namespace
