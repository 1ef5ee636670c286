// The 3D view's camera work without a device: the distance order of blended faces, zooming to a
// box and the navigation by mouse drags and the Space key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "platform/os/input.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/view/3d_view.h"
#include "scene/face.h"
#include "support/recording_pointer_host.h"

namespace
{

// A view of the document that counts what the document asks of it.
class ZnViewProbe : public CZNView
{
public:
    // Both overrides only count calls, so a test can see whether the document asked its other
    // views to redraw or to refresh.
    ZnViewProbe() : CZNView(0) {}
    void RedrawForDocument(int) override { ++redraws; }
    void RefreshForDocument() override { ++refreshes; }
    int redraws = 0, refreshes = 0;
};

// Every helper and test shares the editor application's single camera, so its state carries from
// one test to the next unless reset.
CZNCAMERA &Camera()
{
    return *GetEditorApp()->Get3D()->GetCamera();
}

// Sets an axis-aligned frame at position: looking along +z, with up +y and right +x.
void PlaceCamera(const D3DXVECTOR3 &position)
{
    const D3DXVECTOR3 look(0, 0, 1), up(0, 1, 0), right(1, 0, 0);
    Camera().SetPositionAndAxes(&position, &look, &up, &right, 0);
    Camera().Select(0);
}

// Only the centre is set; the distance tests depend on nothing else in the face.
ZNFACE FaceAt(const D3DXVECTOR3 &centre)
{
    ZNFACE face;
    face.m_CenterPoint = centre;
    return face;
}

D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

// The camera is the application's: each test that places it puts it back at the origin looking
// along +z, where the other tests expect it.
class PlacedCameraTest : public ::testing::Test
{
protected:
    void TearDown() override { PlaceCamera({0, 0, 0}); }
};

struct CompareCase {
    std::string name;
    D3DXVECTOR3 a, b;
    bool moveA, moveB; // translated by (0, 0, 10)
    int expected;
};

class CompareFaceDistanceTest : public PlacedCameraTest, public ::testing::WithParamInterface<CompareCase>
{
};

TEST_P(CompareFaceDistanceTest, NearerIsOneFartherIsMinusOne)
{
    // Distances are measured from (1, 2, 3), not from the origin. In EqualOnOtherSides, z 7 and z
    // -1 are both 4 away, giving 0 even though one face is behind the camera.
    PlaceCamera({1, 2, 3});
    const CompareCase &c = GetParam();
    ZNFACE a = FaceAt(c.a), b = FaceAt(c.b);
    const D3DXMATRIX shift = Translation(0, 0, 10);
    EXPECT_EQ(CZN3DView::CompareFaceDistance(&a, &b, c.moveA ? &shift : nullptr, c.moveB ? &shift : nullptr),
              c.expected);
}

// DistanceNotDepth: (1, 8, 5) is sqrt(36 + 4), about 6.3, from the camera, farther than (1, 2, 9)
// at 6, despite its smaller z. MatrixMakesThemEqual: b at z 3 shifted by 10 reaches z 13, level
// with a.
INSTANTIATE_TEST_SUITE_P(
    Table, CompareFaceDistanceTest,
    ::testing::Values(CompareCase{"Nearer", {1, 2, 5}, {1, 2, 9}, false, false, 1},
                      CompareCase{"Farther", {1, 2, 9}, {1, 2, 5}, false, false, -1},
                      CompareCase{"EqualOnOtherSides", {1, 2, 7}, {1, 2, -1}, false, false, 0},
                      CompareCase{"DistanceNotDepth", {1, 8, 5}, {1, 2, 9}, false, false, -1},
                      CompareCase{"MatrixMovesAAway", {1, 2, 5}, {1, 2, 9}, true, false, -1},
                      CompareCase{"MatrixMovesBAway", {1, 2, 9}, {1, 2, 5}, false, true, 1},
                      CompareCase{"BothMovedKeepOrder", {1, 2, 5}, {1, 2, 9}, true, true, 1},
                      CompareCase{"MatrixMakesThemEqual", {1, 2, 13}, {1, 2, 3}, false, true, 0}),
    [](const auto &info) { return info.param.name; });

using SortFacesBackToFront = PlacedCameraTest;

TEST_F(SortFacesBackToFront, AShuffledSetComesOutFarthestFirstWithItsMatrices)
{
    PlaceCamera({0, 0, 0});
    // A fixed seed keeps the shuffled sets identical on every run.
    std::mt19937 random(7);
    for (int size : {2, 3, 17, 200}) {
        std::vector<ZNFACE> faces;
        std::vector<D3DXMATRIX> shifts;
        for (int i = 0; i < size; ++i) {
            // Repeated distances too, and half of the faces placed by a matrix.
            faces.push_back(FaceAt({0, 0, static_cast<float>(random() % 40)}));
            // The matrix shifts y by 0 to 4, so it changes the distance only of the faces that
            // receive it.
            shifts.push_back(Translation(0, static_cast<float>(random() % 5), 0));
        }
        std::vector<ZNFACE *> order;
        std::vector<const D3DXMATRIX *> matrices;
        for (int i = 0; i < size; ++i) {
            order.push_back(&faces[static_cast<size_t>(i)]);
            // Odd indices get their own matrix and even ones nullptr. The sort must permute this
            // array together with the faces, which the later loops check.
            matrices.push_back(i % 2 ? &shifts[static_cast<size_t>(i)] : nullptr);
        }
        // The range is inclusive, from index 0 to size - 1.
        CZN3DView::SortFacesBackToFront(order.data(), 0, size - 1, matrices.data());
        // Each face's distance is recomputed from the camera at the origin, with its centre
        // transformed by its matrix when it has one.
        auto distance = [&](size_t k) {
            D3DXVECTOR3 c = order[k]->m_CenterPoint;
            if (matrices[k])
                D3DXVec3TransformCoord(&c, &c, matrices[k]);
            return ZnLength(c);
        };
        for (size_t k = 1; k < order.size(); ++k)
            EXPECT_GE(distance(k - 1), distance(k)) << "size " << size << " at " << k;
        // Each face kept its own matrix.
        for (size_t k = 0; k < order.size(); ++k) {
            // The pointer difference recovers each face's original index, and from it the matrix
            // the face should carry.
            const auto i = static_cast<size_t>(order[k] - faces.data());
            EXPECT_EQ(matrices[k], i % 2 ? &shifts[i] : nullptr);
        }
        // With the same size and no adjacent equal pointers after sorting, the result is a
        // permutation: no face is lost or duplicated.
        std::vector<ZNFACE *> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    }
}

struct ZoomCase {
    std::string name;
    ZNBBOX box;
    // Nonzero takes the distance from the box's size; zero keeps the camera's current distance to
    // the box centre.
    int useBoxSize;
    D3DXVECTOR3 expected;
};

class ZoomCameraToBoundsTest : public PlacedCameraTest, public ::testing::WithParamInterface<ZoomCase>
{
};

TEST_P(ZoomCameraToBoundsTest, TheCameraBacksAwayAlongItsLook)
{
    // The camera should end at the box centre moved back by the distance along the look, with the
    // look itself unchanged.
    PlaceCamera({0, 0, -20});
    const ZoomCase &c = GetParam();
    CZN3DView::ZoomCameraToBounds(&c.box, c.useBoxSize);
    const D3DXVECTOR3 p = Camera().GetPosition();
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
    EXPECT_EQ(Camera().GetLook(), D3DXVECTOR3(0, 0, 1));
}

// DiagonalAsDistance: the centre is (1, 1.5, 3) and the diagonal sqrt(4 + 9 + 36) = 7.
// CurrentDistanceOffAxis: the point is sqrt(9 + 16) = 5 from the camera, so the camera ends at z
// -20 - 5.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoomCameraToBoundsTest,
    ::testing::Values(
        // Diagonal of a 2 x 3 x 6 box is 7.
        ZoomCase{"DiagonalAsDistance", {{0, 0, 0}, {2, 3, 6}}, 1, {1, 1.5f, 3 - 7}},
        ZoomCase{"TinyBoxGetsTen", {{5, 5, 5}, {5.05f, 5, 5}}, 1, {5.025f, 5, 5 - 10}},
        ZoomCase{"PointGetsTen", {{1, 2, 3}, {1, 2, 3}}, 1, {1, 2, 3 - 10}},
        // From (0, 0, -20) the centre (0, 0, 10) is 30 away.
        ZoomCase{"CurrentDistance", {{-1, -1, 9}, {1, 1, 11}}, 0, {0, 0, -20}},
        ZoomCase{"CurrentDistanceOffAxis", {{3, 4, -20}, {3, 4, -20}}, 0, {3, 4, -25}}),
    [](const auto &info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Navigation

using RecordingHost = ZnRecordingPointerHost;

class NavigationTest : public ::testing::Test
{
protected:
    // Dynamic update and the Space flag belong to the application, so they are cleared here and
    // again in TearDown. The pointer host must be set before any drag so that it records hiding,
    // capture and warps.
    void SetUp() override
    {
        PlaceCamera({0, 0, 0});
        GetEditorApp()->Options().m_DynamicUpdate = 0;
        GetEditorApp()->SetSpaceDown(0);
        view.SetPointerHost(&host);
        document.AddView(&view);
        document.AddView(&probe);
    }
    void TearDown() override
    {
        GetEditorApp()->Options().m_DynamicUpdate = 0;
        GetEditorApp()->SetSpaceDown(0);
        PlaceCamera({0, 0, 0});
    }
    // Presses the buttons at (50, 50), moves through the points, releases.
    void Drag(UINT buttons, const std::vector<CPoint> &path)
    {
        const CPoint anchor(50, 50);
        // The second button of a two-button drag goes down while the first is held.
        if (buttons & MK_LBUTTON)
            view.OnLButtonDown(MK_LBUTTON, anchor);
        // OnRButtonDown receives all the buttons, so in a two-button drag it sees the left button
        // already held.
        if (buttons & MK_RBUTTON)
            view.OnRButtonDown(buttons, anchor);
        for (const CPoint &p : path)
            view.OnMouseMove(buttons, anchor + p);
    }
    void Release(UINT buttons)
    {
        // The left release carries MK_RBUTTON when the right is still down; the right button goes
        // up last, with no buttons held.
        if (buttons & MK_LBUTTON)
            view.OnLButtonUp(buttons & MK_RBUTTON, CPoint(50, 50));
        if (buttons & MK_RBUTTON)
            view.OnRButtonUp(0, CPoint(50, 50));
    }

    CZNEDITORDoc document;
    CZN3DView view;
    ZnViewProbe probe;
    RecordingHost host;
};

struct DragCase {
    std::string name;
    UINT buttons;
    CPoint move; // cursor offset from the anchor
    D3DXVECTOR3 position, look, up;
};

class DragTest : public NavigationTest, public ::testing::WithParamInterface<DragCase>
{
};

// Sine and cosine of one degree: 10 pixels at a tenth of a degree per pixel turn the camera one
// degree.
const float kS = std::sin(1.0f * 3.14159265f / 180.0f), kC = std::cos(1.0f * 3.14159265f / 180.0f);

TEST_P(DragTest, MovesOrTurnsTheCamera)
{
    const DragCase &c = GetParam();
    Drag(c.buttons, {c.move});
    const CZNCAMERA &camera = Camera();
    for (const auto &[got, want] : {std::pair{camera.GetPosition(), c.position}, std::pair{camera.GetLook(), c.look},
                                    std::pair{camera.GetUp(), c.up}}) {
        EXPECT_NEAR(got.x, want.x, 1e-5f);
        EXPECT_NEAR(got.y, want.y, 1e-5f);
        EXPECT_NEAR(got.z, want.z, 1e-5f);
    }
    // While dragging, the host has the cursor hidden and captured; releasing every button undoes
    // both.
    EXPECT_TRUE(host.hidden);
    EXPECT_TRUE(host.captured);
    Release(c.buttons);
    EXPECT_FALSE(host.hidden);
    EXPECT_FALSE(host.captured);
}

// LeftRightDown: a move of (10, 4) gives position (10, -4, 0), because screen y grows downward
// while world y grows upward. BothRoll: the up vector turns one degree toward +x.
INSTANTIATE_TEST_SUITE_P(
    Table, DragTest,
    ::testing::Values(
        // Left: the camera slides with the cursor, right and down.
        DragCase{"LeftRightDown", MK_LBUTTON, {10, 4}, {10, -4, 0}, {0, 0, 1}, {0, 1, 0}},
        DragCase{"LeftLeftUp", MK_LBUTTON, {-3, -7}, {-3, 7, 0}, {0, 0, 1}, {0, 1, 0}},
        // Right: a tenth of a degree per pixel, turning towards the cursor.
        DragCase{"RightYaw", MK_RBUTTON, {10, 0}, {0, 0, 0}, {kS, 0, kC}, {0, 1, 0}},
        DragCase{"RightPitch", MK_RBUTTON, {0, 10}, {0, 0, 0}, {0, -kS, kC}, {0, kC, kS}},
        // Both: forward and back with the vertical move, roll with the horizontal.
        DragCase{"BothBack", MK_LBUTTON | MK_RBUTTON, {0, 10}, {0, 0, -10}, {0, 0, 1}, {0, 1, 0}},
        DragCase{"BothForward", MK_LBUTTON | MK_RBUTTON, {0, -6}, {0, 0, 6}, {0, 0, 1}, {0, 1, 0}},
        DragCase{"BothRoll", MK_LBUTTON | MK_RBUTTON, {10, 0}, {0, 0, 0}, {0, 0, 1}, {kS, kC, 0}}),
    [](const auto &info) { return info.param.name; });

TEST_F(NavigationTest, TwoStepsOfALeftDragMoveAsOneStepOfTheirSum)
{
    for (bool canWarp : {false, true}) {
        PlaceCamera({0, 0, 0});
        host.canWarp = canWarp;
        // Where the cursor is warped back, the second step starts at the anchor again.
        const CPoint second = canWarp ? CPoint(4, 2) : CPoint(7, 3);
        Drag(MK_LBUTTON, {{3, 1}, second});
        const D3DXVECTOR3 stepped = Camera().GetPosition();
        Release(MK_LBUTTON);
        PlaceCamera({0, 0, 0});
        Drag(MK_LBUTTON, {{7, 3}});
        const D3DXVECTOR3 once = Camera().GetPosition();
        Release(MK_LBUTTON);
        EXPECT_NEAR(stepped.x, once.x, 1e-5f) << canWarp;
        EXPECT_NEAR(stepped.y, once.y, 1e-5f) << canWarp;
        EXPECT_NEAR(stepped.z, once.z, 1e-5f) << canWarp;
        EXPECT_NEAR(once.x, 7.0f, 1e-5f);
        if (canWarp) {
            EXPECT_EQ(host.warps, 3);
            // Each warp puts the cursor back on the anchor (50, 50).
            EXPECT_EQ(host.warpedTo.x, 50);
            EXPECT_EQ(host.warpedTo.y, 50);
        }
    }
}

TEST_F(NavigationTest, AButtonPressedWhileTheOtherIsHeldIsIgnored)
{
    // The right button anchors at (50, 50). The left press at (90, 90) comes while the right is
    // held and must change nothing, so the move to (60, 50) yaws 10 pixels, one degree.
    view.OnRButtonDown(MK_RBUTTON, CPoint(50, 50));
    view.OnLButtonDown(MK_LBUTTON | MK_RBUTTON, CPoint(90, 90));
    view.OnMouseMove(MK_RBUTTON, CPoint(60, 50));
    // Measured from the right button's anchor.
    EXPECT_NEAR(Camera().GetLook().x, kS, 1e-5f);
    // Moves without a button only follow the cursor.
    PlaceCamera({0, 0, 0});
    // With no button held, the camera position stays at the origin.
    view.OnMouseMove(0, CPoint(10, 10));
    view.OnMouseMove(0, CPoint(40, 30));
    EXPECT_EQ(Camera().GetPosition(), D3DXVECTOR3(0, 0, 0));
}

TEST_F(NavigationTest, AStepRedrawsThisViewOrRefreshesAllViews)
{
    // With dynamic update off, a step does not refresh the other views, and the release redraws
    // them once.
    Drag(MK_LBUTTON, {{5, 0}});
    EXPECT_EQ(probe.refreshes, 0);
    Release(MK_LBUTTON);
    // After the drag the other views catch up.
    EXPECT_EQ(probe.redraws, 1);
    // With dynamic update on, each of the two moves refreshes all views. The release adds no
    // redraw, so redraws stays at 1 from the first drag.
    GetEditorApp()->Options().m_DynamicUpdate = 1;
    Drag(MK_LBUTTON, {{5, 0}, {9, 0}});
    EXPECT_EQ(probe.refreshes, 2);
    Release(MK_LBUTTON);
    EXPECT_EQ(probe.redraws, 1);
}

struct KeyCase {
    std::string name;
    BYTE before;
    bool down;
    UINT key, flags;
    BYTE after;
    int redraws;
};

class SpaceKeyTest : public NavigationTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(SpaceKeyTest, SetsTheSpaceFlagOnFirstPressAndRelease)
{
    const KeyCase &c = GetParam();
    GetEditorApp()->SetSpaceDown(c.before);
    if (c.down)
        view.OnKeyDown(c.key, 1, c.flags);
    else
        view.OnKeyUp(c.key, 1, c.flags);
    EXPECT_EQ(GetEditorApp()->IsSpaceDown(), c.after);
    EXPECT_EQ(probe.redraws, c.redraws);
}

// A plain Space press sets the flag and redraws once. A repeated press, a press in menu mode and
// any other key change nothing. The key-up carrying KF_REPEAT | KF_UP clears the flag and redraws.
// The key-up with KF_UP alone leaves the flag set and does not redraw.
INSTANTIATE_TEST_SUITE_P(Table, SpaceKeyTest,
                         ::testing::Values(KeyCase{"Press", 0, true, VK_SPACE, 0, 1, 1},
                                           KeyCase{"AutoRepeatPress", 0, true, VK_SPACE, KF_REPEAT, 0, 0},
                                           KeyCase{"MenuPress", 0, true, VK_SPACE, KF_MENUMODE, 0, 0},
                                           KeyCase{"OtherKey", 0, true, 'A', 0, 0, 0},
                                           KeyCase{"Release", 1, false, VK_SPACE, KF_REPEAT | KF_UP, 0, 1},
                                           KeyCase{"AutoRepeatRelease", 1, false, VK_SPACE, KF_UP, 1, 0}),
                         [](const auto &info) { return info.param.name; });

} // namespace
