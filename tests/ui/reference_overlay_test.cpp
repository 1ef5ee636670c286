// A reference to an overlay, made in the started editor: with the overlay selected, Space held and
// a right click on a wall in the 3D view, the reference stands on the wall with the overlay's box,
// shows the overlay's box and faces in the Top and 3D views, and a Shift-click on it selects it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <cstring>
#include <utility>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "render/direct3d.h"
#include "render/view/2d_view.h"
#include "render/view/3d_view.h"
#include "scene/brush.h"
#include "scene/entity.h"
#include "scene/overlay.h"
#include "scene/selection_entry.h"
#include "support/shapes.h"
#include "ui/main_frame.h"
#include "ui/splitter_wnd.h"
#include "ui/started_editor_fixture.h"

namespace
{

// Byte 84 of a reference's block starts the name of what it shows.
constexpr size_t kReferenceName = 84;

class ReferenceOnOverlayTest : public ZnStartedEditorTest
{
protected:
    void SetUp() override
    {
        ZnStartedEditorTest::SetUp();
        if (HasFatalFailure())
            return;
        doc = GetEditorApp()->GetDocument();
        ASSERT_NE(doc, nullptr);
        ZNAPPOPTIONS &options = GetEditorApp()->Options();
        options.m_SnapToGrid = 0;
        options.m_DrawCamera2D = 0;
        options.m_DrawEntities2D = options.m_DrawEntities3D = 1;
        options.m_DrawOverlays2D = options.m_DrawOverlayBoxes2D = 1;
        options.m_DrawOverlays3D = options.m_DrawOverlayBoxes3D = options.m_DrawOverlayWireframe3D = 1;
        GetEditorApp()->SetEditMode(ZNEDITMODE_BRUSH);
        GetEditorApp()->SetPlacementMode(ZNPLACE_SELECT);
        doc->SetCursorPoint(D3DXVECTOR3(5000, 5000, 5000));
        // The camera at the origin looking along +z.
        const D3DXVECTOR3 origin(0, 0, 0), look(0, 0, 1), up(0, 1, 0), right(1, 0, 0);
        GetEditorApp()->Get3D()->GetCamera()->SetPositionAndAxes(&origin, &look, &up, &right, 1);

        // A wall facing the camera at z 400, and far to the side a crate of 20 units under an
        // overlay centred on it.
        ZnBuildBox(*doc->NewBrush(), {-300, -300, 400}, {300, 300, 420});
        ZnBuildBox(*doc->NewBrush(), {-1010, -10, -10}, {-990, 10, 10});
        decal = doc->NewOverlay(D3DXVECTOR3(-1000, 0, 0));
        ASSERT_NE(decal, nullptr);
        decal->m_Name = new char[6];
        std::strcpy(decal->m_Name, "Decal");
        decal->Rebuild();
        ASSERT_EQ(decal->GetFaceCount(), 6u);
    }
    void TearDown() override
    {
        if (frame)
            Band()->Clear(1, 0);
        ZnStartedEditorTest::TearDown();
    }

    static CZNSelectionBand *Band() { return GetEditorApp()->GetSelectionBand(); }
    QWidget *Pane3D() const { return frame->GetSplitter()->GetPane(1, 1); }
    QWidget *TopPane() const { return frame->GetSplitter()->GetPane(0, 0); }

    void Key(QEvent::Type type)
    {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(Pane3D(), &event);
    }
    void Press(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at)
    {
        const QPointF global(Pane3D()->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, keys);
        QCoreApplication::sendEvent(Pane3D(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, keys);
        QCoreApplication::sendEvent(Pane3D(), &release);
        QCoreApplication::processEvents();
    }

    // The pixel of the 3D pane where a point in front of the camera lands.
    QPoint Pixel3D(float x, float y, float z) const
    {
        D3DXMATRIX projection;
        GetEditorApp()->Get3D()->GetProjection(&projection);
        const float w = static_cast<float>(Pane3D()->width()), h = static_cast<float>(Pane3D()->height());
        return {static_cast<int>(std::lround(w / 2 * (1 + projection._11 * x / z))),
                static_cast<int>(std::lround(h / 2 * (1 - projection._22 * y / z)))};
    }
    QPoint PixelTop(float x, float z) const
    {
        const D3DXVECTOR3 world(x, 0, z);
        POINT p;
        frame->Get2DView(0)->WorldToScreen(&p, &world);
        return {p.x, p.y};
    }
    // Both panes as they show the scene now.
    std::pair<QImage, QImage> Shown()
    {
        doc->RedrawAllViews(nullptr, 0);
        QCoreApplication::processEvents();
        return {TopPane()->grab().toImage().convertToFormat(QImage::Format_RGB32),
                Pane3D()->grab().toImage().convertToFormat(QImage::Format_RGB32)};
    }
    // Whether a pixel within one of at differs between the pictures.
    static bool ChangedNear(const QImage &a, const QImage &b, QPoint at)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                if (a.rect().contains(p) && a.pixel(p) != b.pixel(p))
                    return true;
            }
        return false;
    }

    CZNEDITORDoc *doc = nullptr;
    CZNOverlay *decal = nullptr;
};

TEST_F(ReferenceOnOverlayTest, StandsOnTheWallShowsTheOverlayAndIsPicked)
{
    frame->resize(1024, 768);
    QCoreApplication::processEvents();
    ASSERT_NE(GetEditorApp()->Get3D()->GetDevice(), nullptr);
    Shown();
    ZNSELECTIONENTRY entry;
    entry.Type = ZNSELECT_OVERLAY;
    entry.Object = reinterpret_cast<uintptr_t>(decal);
    ASSERT_EQ(Band()->AddToSelection(&entry, 1, 0), 1);

    // The wall's face at z 400 under the middle of the 3D view.
    Key(QEvent::KeyPress);
    Press(Qt::RightButton, Qt::NoModifier, Pixel3D(0, 0, 400));
    Key(QEvent::KeyRelease);
    CZNEntity *reference = doc->GetEntityList();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->m_Next, nullptr);
    EXPECT_STREQ(reference->GetName(), "Decal(Ref#1)");

    // The overlay's box of 60 units, its bottom on the point hit.
    // (The ray through the pixel meets the wall within a unit of its middle.)
    const ZNBBOX box = reference->GetBounds(0, nullptr);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR((&box.Max.x)[axis] - (&box.Min.x)[axis], 60.0f, 1e-3f) << axis;
    EXPECT_NEAR(box.Min.x, -30.0f, 1.0f);
    EXPECT_NEAR(box.Min.y, 0.0f, 1.0f);
    EXPECT_NEAR(box.Min.z, 370.0f, 1e-3f);

    // What the reference draws: the views with it against the views with its name taken away.
    frame->Get2DView(0)->SetZoom(1);
    frame->Get2DView(0)->SetCentre(0, -400); // the Top view's v runs along -z
    const auto [top, perspective] = Shown();
    char *name = reinterpret_cast<char *>(reference->GetData() + kReferenceName);
    name[0] = '\0';
    const auto [topWithout, perspectiveWithout] = Shown();
    name[0] = 'D';

    // Plug-ins draw in the view's current pen, black on the black background: the outlines show
    // where they cut the grid's lines at x = -30, -20, -10 and -60.
    EXPECT_TRUE(ChangedNear(top, topWithout, PixelTop(-30, 385))) << "the box's left edge";
    EXPECT_TRUE(ChangedNear(top, topWithout, PixelTop(-10, 395))) << "the crate face's left edge";
    EXPECT_FALSE(ChangedNear(top, topWithout, PixelTop(-20, 385))) << "between them";
    EXPECT_FALSE(ChangedNear(top, topWithout, PixelTop(-60, 385))) << "outside the box";

    EXPECT_TRUE(ChangedNear(perspective, perspectiveWithout, Pixel3D(0, 30, 390))) << "the crate's front face";
    EXPECT_TRUE(ChangedNear(perspective, perspectiveWithout, Pixel3D(-30, 45, 370))) << "the box's front edge";
    EXPECT_FALSE(ChangedNear(perspective, perspectiveWithout, Pixel3D(-60, 30, 400))) << "beside the box";

    // A Shift-click on the crate's copy picks the reference, not the wall behind it.
    Band()->Clear(1, 0);
    Press(Qt::LeftButton, Qt::ShiftModifier, Pixel3D(0, 30, 390));
    ASSERT_EQ(Band()->GetEntryCount(), 1u);
    EXPECT_EQ(Band()->Entries()[0].Type, ZNSELECT_ENTITY);
    EXPECT_EQ(Band()->Entries()[0].Object, reinterpret_cast<uintptr_t>(reference));
}

} // namespace
