// A plug-in draws a named object through the device, placed by its matrix.
#include <gtest/gtest.h>

#include <cstring>

#include "render/view3d_fixture.h"
#include "scene/overlay.h"
#include "sdk/host_api.h"

namespace
{

class HostApiDraw3DTest : public ZnView3DTest
{
protected:
    // A 4 x 4 green square named "Sign", facing the camera.
    void MakeSign()
    {
        D3D().SetRenderMode(3);
        ZNBRUSH *sign = Brush();
        Rect(sign, -2, -2, 2, 2, 0, Material(0x00FF00), nullptr);
        sign->m_Name = new char[5];
        std::strcpy(sign->m_Name, "Sign");
    }
    std::vector<D3DCOLOR> Frame(const char *name, float z)
    {
        D3DXMATRIX at;
        D3DXMatrixTranslation(&at, 0, 0, z);
        D3D().Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
        D3D().BeginScene();
        TOVRA_DrawObject3D(name, &at, nullptr);
        D3D().EndScene();
        return BackBufferRgb();
    }
};

} // namespace

TEST_F(HostApiDraw3DTest, DrawsThePlacedObjectWhereTheMatrixPutsIt)
{
    if (HasFatalFailure())
        return;
    MakeSign();
    const std::vector<D3DCOLOR> frame = Frame("Sign", 20);
    EXPECT_EQ(At(frame, Pixel(0, 0, 20)), 0x00FF00u);
    EXPECT_EQ(At(frame, Pixel(1.5f, 1.5f, 20)), 0x00FF00u);
    EXPECT_EQ(At(frame, Pixel(3, 0, 20)), 0u) << "outside the square";

    // Behind the camera, and an unknown name: nothing reaches the frame.
    for (const std::vector<D3DCOLOR> &empty : {Frame("Sign", -20), Frame("Nothing", 20)})
        EXPECT_EQ(At(empty, Pixel(0, 0, 20)), 0u);
}

// An overlay is drawn through the device as the 3D view draws it: its box and its faces' wires
// where the matrix puts it; an unknown name draws nothing.
TEST_F(HostApiDraw3DTest, DrawsAPlacedOverlaysBoxAndWires)
{
    if (HasFatalFailure())
        return;
    MakeSign();
    ZNAPPOPTIONS &options = GetEditorApp()->Options();
    const ZNAPPOPTIONS saved = options;
    options.m_DrawOverlayBoxes3D = 1;
    options.m_DrawOverlayWireframe3D = 1;
    options.m_DrawOverlays3D = 0;
    CZNOverlay *decal = document->NewOverlay(D3DXVECTOR3(0, 0, 0));
    decal->m_Name = new char[6];
    std::strcpy(decal->m_Name, "Decal");
    decal->Rebuild();
    ASSERT_EQ(decal->GetFaceCount(), 1u);

    // Lit pixels near the sign's right edge (x = 2) and nowhere for an unknown name.
    auto litNear = [&](const std::vector<D3DCOLOR> &frame, POINT p) {
        int lit = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                lit += At(frame, POINT{p.x + dx, p.y + dy}) != 0u;
        return lit;
    };
    const std::vector<D3DCOLOR> frame = Frame("Decal", 60);
    EXPECT_GT(litNear(frame, Pixel(2, 0, 60)), 0) << "the face's right wire";
    EXPECT_EQ(At(frame, Pixel(0, 0, 60)), 0u) << "wires only: the inside stays clear";
    EXPECT_EQ(litNear(Frame("Nothing", 60), Pixel(2, 0, 60)), 0);
    options = saved;
}
