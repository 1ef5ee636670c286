/*
 * Exercises the CZN3D wrapper: its material list, a wrapper with no device, start-up over fake
 * adapters, a failed start-up, the states it sets, projection and viewport sizing, primitive
 * counting and drawing, batching, texture binding per render mode, blend mapping, presenting, and
 * saving and restoring state. Most cases first hand the fake IDirect3D9 a list of adapter caps,
 * then call Start to build a device on a recording window. They read results back through
 * Device(), RenderState and BackBuffer. The material test and the capability test also see the
 * editor application's shared wrapper and options, so whatever those tests leave behind carries
 * over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/editor_app.h"
#include "platform/d3d9/direct3d_texture9.h"
#include "render/direct3d.h"
#include "scene/face.h"
#include "scene/material.h"
#include "wrapper_fixture.h"

TEST(MaterialList, AddLookUpAndTrim)
{
    CZN3D &d3d = *GetEditorApp()->Get3D();
    // The list belongs to the application's shared wrapper, so it is emptied first. That way the
    // indices below start at 0 no matter what ran before, and record 0 is null once it is empty.
    d3d.TrimMaterialList();
    EXPECT_EQ(d3d.GetMaterialRecord(0), nullptr);
    // AddMaterial returns the new record's index in order of addition, 0 and then 1, with no gaps.
    EXPECT_EQ(d3d.AddMaterial(), 0);
    EXPECT_EQ(d3d.AddMaterial(), 1);
    ASSERT_NE(d3d.GetMaterialRecord(1), nullptr);
    EXPECT_STREQ(d3d.GetMaterialRecord(1)->GetName(), "New Material");
    // Index 2 is one past the last record, so the lookup returns null rather than failing.
    EXPECT_EQ(d3d.GetMaterialRecord(2), nullptr);
    EXPECT_EQ(d3d.GetMaterialList()->GetElementCount(), 2u);
    // The list's element 0 and GetMaterialRecord(0) are the same object, so both ways of reading
    // the list see one set of records.
    EXPECT_EQ(d3d.GetMaterialList()->GetElement(0), d3d.GetMaterialRecord(0));
    // Trimming again reports 0 here and leaves the list empty, so later tests meet no leftover
    // materials.
    EXPECT_EQ(d3d.TrimMaterialList(), 0u);
    EXPECT_EQ(d3d.GetMaterialRecord(0), nullptr);
}

TEST(Direct3DWrapper, ConstructedWithoutADevice)
{
    // The wrapper is built without Initialize, so it has no Direct3D object and no device, and
    // every getter shows its starting value.
    CZN3D d3d;
    EXPECT_EQ(d3d.GetDevice(), nullptr);
    EXPECT_EQ(d3d.GetDirect3D(), nullptr);
    // Mode 4 is the render mode in which TexturesAreBoundOnlyInTexturedMode finds a texture bound,
    // so a fresh wrapper starts out textured.
    EXPECT_EQ(d3d.GetRenderMode(), 4u);
    EXPECT_EQ(d3d.GetPrimitiveType(), static_cast<DWORD>(D3DPT_TRIANGLEFAN));
    EXPECT_EQ(d3d.GetVertexFormat(), 0u);
    EXPECT_EQ(d3d.GetVertexStride(), 0u);
    EXPECT_EQ(d3d.IsDefaultLighting(), 1u);
    EXPECT_EQ(d3d.GetLightKindCapacity(), 3);
    EXPECT_EQ(d3d.GetBuiltInMaterialCount(), 0);
    EXPECT_EQ(d3d.GetCamera()->GetOwner(), &d3d);
    // Without a device, ResetDevice and SetVertexFormat both return 0, and no texture format can
    // be found.
    EXPECT_EQ(d3d.ResetDevice(nullptr), 0);
    EXPECT_EQ(d3d.SetVertexFormat(0x212, 40), 0);
    EXPECT_EQ(d3d.FindTextureFormat(1), D3DFMT_UNKNOWN);
}

namespace
{
// Builds a zeroed caps record for a hardware device type, with 4096 texture limits and 8 lights.
// Only the capability bits and the number of texture stages vary between cases.
D3DCAPS9 AdapterCaps(DWORD devCaps, DWORD textureCaps, DWORD filterCaps, DWORD rasterCaps, DWORD textures)
{
    D3DCAPS9 caps = {};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.DevCaps = devCaps;
    caps.TextureCaps = textureCaps;
    caps.TextureFilterCaps = filterCaps;
    caps.RasterCaps = rasterCaps;
    caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
    caps.MaxActiveLights = 8;
    caps.MaxSimultaneousTextures = textures;
    return caps;
}

// kHW marks an adapter as doing transform and lighting in hardware. kAllFilters offers linear min,
// mag and mip filtering, and the third capability case drops MINFLINEAR from it.
constexpr DWORD kHW = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
constexpr DWORD kAllFilters = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR;
} // namespace

TEST_F(ZnWrapperTest, StartUpPicksTheFirstAdapterWithHardwareVertexProcessing)
{
    struct Case {
        const char *what;
        D3DCAPS9 first, second;
        UINT ordinal;
        DWORD behavior;
    };
    const D3DCAPS9 software = AdapterCaps(0, D3DPTEXTURECAPS_MIPMAP, kAllFilters, 0, 1);
    const D3DCAPS9 hardware = AdapterCaps(kHW, D3DPTEXTURECAPS_MIPMAP, kAllFilters, 0, 1);
    // With software first and hardware second, the second adapter (ordinal 1) is chosen with
    // hardware vertex processing. With two hardware adapters the first one wins. With no hardware
    // adapter, adapter 0 is used with software vertex processing.
    const Case cases[] = {
        {"software then hardware", software, hardware, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"hardware then hardware", hardware, hardware, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"software only", software, software, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const Case &c : cases) {
        const D3DCAPS9 adapters[2] = {c.first, c.second};
        // The fake adapter list has to be in place before Start, because Start creates the device
        // from it.
        IDirect3D9::SetAdapterCapsForTesting(adapters, 2);
        CZN3D &d3d = Start(64, 48);
        ASSERT_NE(d3d.GetDevice(), nullptr) << c.what;
        EXPECT_EQ(d3d.GetAdapterInfo().Ordinal, c.ordinal) << c.what;
        EXPECT_EQ(d3d.GetAdapterInfo().BehaviorFlags, c.behavior) << c.what;
        // Every case gets D24X8 depth, whichever adapter is chosen.
        EXPECT_EQ(d3d.GetAdapterInfo().DepthFormat, D3DFMT_D24X8) << c.what;
        const D3DPRESENT_PARAMETERS &pp = d3d.GetPresentParameters();
        EXPECT_EQ(pp.BackBufferWidth, 64u);
        EXPECT_EQ(pp.BackBufferHeight, 48u);
        EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_COPY);
        // A lockable back buffer with copy presentation, in a window, is what later cases depend
        // on when they read back pixels and present into a window.
        EXPECT_EQ(pp.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
        EXPECT_EQ(pp.EnableAutoDepthStencil, TRUE);
        EXPECT_EQ(pp.Windowed, TRUE);
    }
    // A successful start-up reports nothing.
    EXPECT_TRUE(reporter.Entries().empty());
}

TEST_F(ZnWrapperTest, StartUpReadsTheChosenAdaptersCapabilities)
{
    struct Case {
        D3DCAPS9 caps;
        int32_t mipMaps, linear;
        DWORD multiTexture, wBuffer;
    };
    // The multi-texture flag follows two texture stages versus one, and the W-buffer flag follows
    // the raster cap. Mip-map support follows the mipmap texture cap. Linear filtering needs
    // MINFLINEAR: the third case has mag and mip linear filtering but still reports 0.
    const Case cases[] = {
        {AdapterCaps(kHW, D3DPTEXTURECAPS_MIPMAP, kAllFilters, D3DPRASTERCAPS_WBUFFER, 2), 1, 1, 1, 1},
        {AdapterCaps(kHW, 0, kAllFilters, 0, 1), 0, 1, 0, 0},
        {AdapterCaps(kHW, D3DPTEXTURECAPS_MIPMAP, D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR, 0, 1), 1, 0,
         0, 0},
    };
    for (const Case &c : cases) {
        IDirect3D9::SetAdapterCapsForTesting(&c.caps, 1);
        CZN3D &d3d = Start();
        // The mip-map and linear-filter results land in the application's options, not only in the
        // wrapper.
        EXPECT_EQ(GetEditorApp()->Options().m_SupportsMipMaps, c.mipMaps);
        EXPECT_EQ(GetEditorApp()->Options().m_SupportsLinearFilter, c.linear);
        EXPECT_EQ(d3d.HasMultiTexture(), c.multiTexture);
        EXPECT_EQ(d3d.HasWBuffer(), c.wBuffer);
        DWORD filter = 0;
        Device()->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
        // Start-up sets the minifying filter to linear only when the adapter supports it, and to
        // point otherwise.
        EXPECT_EQ(filter, c.linear ? static_cast<DWORD>(D3DTEXF_LINEAR) : static_cast<DWORD>(D3DTEXF_POINT));
    }
}

TEST_F(ZnWrapperTest, FailedDeviceCreationIsReported)
{
    // With the shared context released, Initialize cannot create a device and returns 0. The
    // context is made current again right after, so later tests still have it.
    s_context->DoneCurrent();
    ZnRecordingWindow w(32, 32);
    CZN3D d3d;
    EXPECT_EQ(d3d.Initialize(&w), 0);
    ASSERT_TRUE(s_context->MakeCurrent());
    // A failed Initialize leaves neither a device nor a Direct3D object behind.
    EXPECT_EQ(d3d.GetDevice(), nullptr);
    EXPECT_EQ(d3d.GetDirect3D(), nullptr);
    // Exactly one message is shown: the abort-level text, with the stop icon.
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].text,
              "ABORT LEVEL ERROR:\n\nTovra Failed to Create a 3D device with the required presentation parameters");
    EXPECT_EQ(reporter.Entries()[0].type & MB_ICONMASK, static_cast<unsigned>(MB_ICONSTOP));
}

TEST_F(ZnWrapperTest, FixedStatesAfterStartUpAndAfterAReset)
{
    CZN3D &d3d = Start(80, 60);
    // The reset at the end of pass 0 makes pass 1 check the same states after ResetDevice. This
    // shows the reset applies them all again.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after start-up" : "after a reset");
        EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF4C4C4Cu);
        EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
        EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_LINEAR));
        // Fog distances are floats stored as the bits of a DWORD render state, so ZNDWORDToFloat
        // reinterprets them before they are compared.
        EXPECT_EQ(ZNDWORDToFloat(RenderState(D3DRS_FOGSTART)), 2000.0f);
        EXPECT_EQ(ZNDWORDToFloat(RenderState(D3DRS_FOGEND)), 9900.0f);
        EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0u);
        EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
        EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
        EXPECT_EQ(RenderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
        EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
        EXPECT_EQ(RenderState(D3DRS_SHADEMODE), static_cast<DWORD>(D3DSHADE_GOURAUD));
        EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
        EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), static_cast<DWORD>(TRUE));
        EXPECT_EQ(RenderState(D3DRS_NORMALIZENORMALS), static_cast<DWORD>(TRUE));
        EXPECT_EQ(RenderState(D3DRS_FILLMODE), static_cast<DWORD>(D3DFILL_SOLID));
        DWORD value = 0;
        Device()->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
        EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
        Device()->GetTextureStageState(0, D3DTSS_ALPHAARG1, &value);
        EXPECT_EQ(value, D3DTA_CURRENT);
        Device()->GetTextureStageState(0, D3DTSS_ALPHAARG2, &value);
        EXPECT_EQ(value, D3DTA_TEXTURE);
        Device()->GetSamplerState(0, D3DSAMP_MIPFILTER, &value);
        EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
        Device()->GetFVF(&value);
        // The FVF on the device and the format cached in the wrapper agree, with a 40-byte stride.
        EXPECT_EQ(value, 0x212u);
        EXPECT_EQ(d3d.GetVertexFormat(), 0x212u);
        EXPECT_EQ(d3d.GetVertexStride(), 40u);
        EXPECT_EQ(d3d.GetPrimitiveType(), static_cast<DWORD>(D3DPT_TRIANGLEFAN));
        D3DXMATRIX world, identity;
        Device()->GetTransform(D3DTS_WORLD, &world);
        D3DXMatrixIdentity(&identity);
        EXPECT_EQ(world, identity);
        ASSERT_EQ(d3d.ResetDevice(nullptr), 1);
    }
}

TEST_F(ZnWrapperTest, ProjectionFollowsTheWindowAndSmallWindowsGetA200Square)
{
    // A 150 x 120 window: the projection and viewport use its size, while the back buffer is made
    // larger below.
    CZN3D &d3d = Start(150, 120);
    for (int pass = 0; pass < 2; ++pass) {
        D3DXMATRIX projection, expected;
        d3d.GetProjection(&projection);
        // Expected projection: a 60-degree field of view, an aspect of 150/120 = 1.25, and a near
        // and far plane of 1.01 and 10000. Each of the 16 entries must match to within 1e-5, both
        // after start-up and after a reset.
        D3DXMatrixPerspectiveFovLH(&expected, 3.14159265f / 3.0f, 150.0f / 120.0f, 1.01f, 10000.0f);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(projection[i], expected[i], 1e-5f) << i;
        D3DVIEWPORT9 viewport = {};
        Device()->GetViewport(&viewport);
        EXPECT_EQ(viewport.Width, 150u);
        EXPECT_EQ(viewport.Height, 120u);
        EXPECT_EQ(viewport.MinZ, 0.0f);
        EXPECT_EQ(viewport.MaxZ, 1.0f);
        ASSERT_EQ(d3d.ResetDevice(nullptr), 1);
    }
    // Both sides of the window are under 200, so the back buffer is a 200 x 200 square while the
    // viewport stays 150 x 120.
    UINT width = 0, height = 0;
    BackBuffer(&width, &height);
    EXPECT_EQ(width, 200u);
    EXPECT_EQ(height, 200u);

    RECT large = {0, 0, 320, 240};
    // Given a rectangle, ResetDevice sizes the back buffer to it: 320 x 240, which is past the 200
    // minimum.
    ASSERT_EQ(d3d.ResetDevice(&large), 1);
    BackBuffer(&width, &height);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 240u);

    RECT area = {0, 0, 100, 50};
    // A 100 x 50 area gives an aspect of 2. The x scale _11 is then cot(30°)/2 = 1.732/2 ≈ 0.866.
    d3d.SetupViewport(&area);
    D3DXMATRIX projection, expected;
    d3d.GetProjection(&projection);
    D3DXMatrixPerspectiveFovLH(&expected, 3.14159265f / 3.0f, 2.0f, 1.01f, 10000.0f);
    EXPECT_NEAR(projection._11, expected._11, 1e-5f);
}

TEST_F(ZnWrapperTest, AFailedResetReturnsZero)
{
    CZN3D &d3d = Start();
    d3d.BeginScene(); // the device refuses a reset inside a scene
    // ResetDevice reports the refusal by returning 0. After EndScene the same call succeeds and
    // returns 1.
    EXPECT_EQ(d3d.ResetDevice(nullptr), 0);
    d3d.EndScene();
    EXPECT_EQ(d3d.ResetDevice(nullptr), 1);
}

TEST_F(ZnWrapperTest, PrimitiveCountsPerType)
{
    struct Case {
        D3DPRIMITIVETYPE type;
        DWORD vertices, primitives;
    };
    // Lists drop leftover vertices (7/3 = 2). Strips and fans give n - 2 (5 gives 3, 6 gives 4).
    // Line lists give n/2 and line strips n - 1. Points give n. Too few vertices gives 0 rather
    // than wrapping below zero as unsigned. An unknown type (9) gives 0.
    const Case cases[] = {
        {D3DPT_TRIANGLELIST, 7, 2},
        {D3DPT_TRIANGLELIST, 2, 0},
        {D3DPT_TRIANGLESTRIP, 5, 3},
        {D3DPT_TRIANGLESTRIP, 1, 0},
        {D3DPT_TRIANGLEFAN, 6, 4},
        {D3DPT_TRIANGLEFAN, 2, 0},
        {D3DPT_LINELIST, 5, 2},
        {D3DPT_LINESTRIP, 4, 3},
        {D3DPT_LINESTRIP, 0, 0},
        {D3DPT_POINTLIST, 3, 3},
        {static_cast<D3DPRIMITIVETYPE>(9), 6, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CZN3D::GetPrimitiveCount(c.type, c.vertices), c.primitives) << c.type << " " << c.vertices;
}

namespace
{
// Three triangles side by side at depth 10, wound clockwise on the screen.
void ThreeTriangles(ZNVERTEX out[9])
{
    // Triangle t spans x from left[t] to left[t] + 2, so they sit at -5..-3, -1..1 and 3..5. At y
    // = 1.5 each one covers x0 to x0 + 1.75, so the probe at x0 + 0.5 lands inside it.
    const float left[3] = {-5.0f, -1.0f, 3.0f};
    for (int t = 0; t < 3; ++t) {
        const float x0 = left[t], x1 = left[t] + 2.0f;
        const float corners[3][2] = {{x0, 2.0f}, {x1, 2.0f}, {x0, -2.0f}};
        for (int k = 0; k < 3; ++k)
            out[t * 3 + k] = {corners[k][0], corners[k][1], 10.0f, 0, 0, -1, 0, 0, 0, 0};
    }
}
} // namespace

TEST_F(ZnWrapperTest, DrawsOnlyWholePrimitives)
{
    CZN3D &d3d = Start(64, 64);
    ZNVERTEX vertices[9];
    ThreeTriangles(vertices);
    // Projects a point at depth 10 through view × projection (the world is identity) to clip
    // space. It maps x from -1..1 to pixels 0..64 and flips y, then reads the 64-pixel-wide back
    // buffer without alpha. For example, s = (0, 0) reads pixel (32, 32).
    auto pixelAt = [&](float x, float y) {
        D3DXMATRIX view, projection, m;
        d3d.GetView(&view);
        d3d.GetProjection(&projection);
        D3DXMatrixMultiply(&m, &view, &projection);
        D3DXVECTOR3 p(x, y, 10.0f), s;
        D3DXVec3TransformCoord(&s, &p, &m);
        const int px = static_cast<int>((s.x + 1.0f) * 32.0f), py = static_cast<int>((1.0f - s.y) * 32.0f);
        return BackBuffer()[static_cast<size_t>(py) * 64 + static_cast<size_t>(px)] & 0xFFFFFF;
    };
    struct Case {
        D3DPRIMITIVETYPE type;
        DWORD count;
        bool drawn[3];
    };
    // Seven list vertices draw the first two triangles and ignore the partial third. Two strip
    // vertices make no triangle, so nothing is drawn.
    const Case cases[] = {
        {D3DPT_TRIANGLELIST, 7, {true, true, false}},
        {D3DPT_TRIANGLELIST, 9, {true, true, true}},
        {D3DPT_TRIANGLESTRIP, 2, {false, false, false}},
    };
    for (const Case &c : cases) {
        d3d.SetPrimitiveType(c.type);
        // Clearing to black each time means an undrawn probe reads 0, not the previous case's red.
        d3d.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
        d3d.BeginScene();
        d3d.SetDefaultMaterial(1); // pure emissive red
        d3d.DrawPrimitive(vertices, c.count);
        d3d.EndScene();
        const float probeX[3] = {-4.5f, -0.5f, 3.5f};
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(pixelAt(probeX[t], 1.5f), c.drawn[t] ? 0xFF0000u : 0u)
                << "type " << c.type << ", " << c.count << " vertices, triangle " << t;
    }
}

TEST_F(ZnWrapperTest, BatchedTrianglesCoverWhatTheyCoverDrawnOneByOne)
{
    // Triangles turned every way, some nearly edge-on and two reaching behind the camera, under
    // plain, mirrored and turned world transforms, each cull mode, and a perspective and a
    // parallel projection: the batch leaves out only what the device would cull.
    CZN3D &d3d = Start(96, 96);
    std::vector<ZNVERTEX> triangles;
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, so every run builds the same triangles. Its top
    // 24 bits divided by 2^24 give a value in [0, 1).
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 7; ++column) {
            D3DXMATRIX turn;
            const D3DXVECTOR3 axis(random() - 0.5f, random() - 0.5f, random() - 0.5f);
            // Every fourth one close to a quarter turn about an axis across the view.
            const float angle = (row * 7 + column) % 4 == 0 ? D3DX_PI / 2 + (random() - 0.5f) * 0.04f
                                                             : random() * 2.0f * D3DX_PI;
            // The axis with its z dropped lies across the view, so turning about it by about a
            // quarter turn (±0.02 rad) stands the triangle nearly edge-on.
            const D3DXVECTOR3 across(axis.x, axis.y, 0.0f);
            D3DXMatrixRotationAxis(&turn, (row * 7 + column) % 4 == 0 ? &across : &axis, angle);
            // A 7 x 7 grid, from -5.4 to 5.4 in steps of 1.8, at depth 20.
            const D3DXVECTOR3 centre(static_cast<float>(column) * 1.8f - 5.4f, static_cast<float>(row) * 1.8f - 5.4f,
                                     20.0f);
            const D3DXVECTOR3 corners[3] = {{-0.8f, 0.7f, 0}, {0.8f, 0.6f, 0}, {0.1f, -0.8f, 0}};
            for (const D3DXVECTOR3 &corner : corners) {
                D3DXVECTOR3 p;
                D3DXVec3TransformCoord(&p, &corner, &turn);
                triangles.push_back({centre.x + p.x, centre.y + p.y, centre.z + p.z, 0, 0, -1, 0, 0, 0, 0});
            }
        }
    for (float side : {-1.0f, 1.0f}) // from behind the camera to far in front, one of each winding
        for (const D3DXVECTOR3 &p : {D3DXVECTOR3(side * 2.0f, -3.0f, -8.0f), D3DXVECTOR3(side * 6.0f, -1.0f, 40.0f),
                                     D3DXVECTOR3(side * 7.0f, -6.0f, 40.0f)})
            triangles.push_back({p.x, p.y, p.z, 0, 0, -1, 0, 0, 0, 0});

    D3DXMATRIX perspective, parallel, identity, mirror, turned, translate;
    d3d.GetProjection(&perspective);
    // A parallel projection 16 units square, which covers about the same area as the triangle
    // grid.
    D3DXMatrixOrthoLH(&parallel, 16.0f, 16.0f, 1.0f, 100.0f);
    D3DXMatrixIdentity(&identity);
    D3DXMatrixScaling(&mirror, -1.0f, 1.0f, 1.0f);
    const D3DXVECTOR3 zAxis(0.2f, 0.1f, 1.0f);
    D3DXMatrixRotationAxis(&turned, &zAxis, 0.4f);
    D3DXMatrixTranslation(&translate, 0.5f, -0.3f, 2.0f);
    // The product rotates first and then translates, since D3DX matrices apply to row vectors from
    // left to right.
    D3DXMatrixMultiply(&turned, &turned, &translate);
    // Draws every triangle in the given cull mode, either one call each or inside BeginBatch;
    // FlushBatch runs in both cases. The cull mode goes back to CCW before EndScene so the next
    // frame starts the same way. Returns the back buffer's pixels.
    auto frame = [&](bool batched, DWORD cull) {
        d3d.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
        d3d.BeginScene();
        d3d.SetDefaultMaterial(1); // pure emissive red
        d3d.SetCullMode(cull);
        if (batched)
            d3d.BeginBatch();
        for (size_t t = 0; t < triangles.size(); t += 3)
            d3d.DrawPrimitive(&triangles[t], 3);
        d3d.FlushBatch();
        d3d.SetCullMode(D3DCULL_CCW);
        d3d.EndScene();
        return BackBuffer();
    };
    for (D3DXMATRIX *projection : {&perspective, &parallel})
        for (const D3DXMATRIX *world : {&identity, &mirror, &turned})
            for (DWORD cull : {DWORD(D3DCULL_CCW), DWORD(D3DCULL_CW), DWORD(D3DCULL_NONE)}) {
                d3d.SetProjection(projection);
                Device()->SetTransform(D3DTS_WORLD, world);
                const std::vector<D3DCOLOR> oneByOne = frame(false, cull);
                const std::vector<D3DCOLOR> batched = frame(true, cull);
                const auto drawn = std::count_if(batched.begin(), batched.end(), [](D3DCOLOR c) { return (c & 0xFFFFFF) != 0; });
                // At least 200 lit pixels, so the comparison never passes merely because both
                // frames are black.
                EXPECT_GT(drawn, 200);
                // Batched and one-by-one frames must match pixel for pixel, for all 18
                // combinations of projection, world and cull mode.
                EXPECT_TRUE(batched == oneByOne) << "projection " << (projection == &parallel) << ", world "
                                                 << (world == &identity ? 0 : world == &mirror ? 1 : 2) << ", cull " << cull;
            }
    // Leaves the device with the projection it started with and an identity world.
    d3d.SetProjection(&perspective);
    Device()->SetTransform(D3DTS_WORLD, &identity);
}

TEST_F(ZnWrapperTest, TexturesAreBoundOnlyInTexturedMode)
{
    CZN3D &d3d = Start();
    IDirect3DTexture9 *texture = nullptr;
    ASSERT_EQ(Device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const struct {
        DWORD mode;
        DWORD fill;
        bool bound;
    } cases[] = {
        {1, D3DFILL_POINT, false}, {2, D3DFILL_WIREFRAME, false}, {3, D3DFILL_SOLID, false}, {4, D3DFILL_SOLID, true}};
    for (const auto &c : cases) {
        // The texture is bound straight on the device first. So a null read back shows that
        // d3d.SetTexture unbinds stage 0 in untextured modes, rather than merely skipping the
        // bind.
        Device()->SetTexture(0, texture);
        d3d.SetRenderMode(c.mode);
        EXPECT_EQ(d3d.GetRenderMode(), c.mode);
        EXPECT_EQ(RenderState(D3DRS_FILLMODE), c.fill);
        d3d.SetTexture(0, texture);
        IDirect3DBaseTexture9 *bound = nullptr;
        Device()->GetTexture(0, &bound);
        EXPECT_EQ(bound, c.bound ? texture : nullptr) << "mode " << c.mode;
        // GetTexture adds a reference, which has to be released.
        if (bound)
            bound->Release();
    }
    // Stage 0 is unbound before the last reference is released.
    d3d.SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(ZnWrapperTest, BlendIndicesMapToBlendFactors)
{
    CZN3D &d3d = Start();
    for (signed char i = 0; i <= 9; ++i) {
        d3d.SetBlendMode(i, static_cast<signed char>(9 - i));
        // Index i maps to blend factor i + 1, so indices 0 to 9 cover factors 1 to 10. For
        // example, i = 3 sets SRCBLEND 4, and its partner index 6 sets DESTBLEND 7.
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(i + 1));
        EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(10 - i));
    }
    d3d.SetBlendMode(4, 5);
    // An index outside 0 to 9 on either side falls back to SRCALPHA and INVSRCALPHA.
    for (signed char outside : {static_cast<signed char>(-1), static_cast<signed char>(10)}) {
        d3d.SetBlendMode(outside, outside);
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
        EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    }
}

TEST_F(ZnWrapperTest, PresentShowsTheViewportInTheWindow)
{
    CZN3D &d3d = Start(40, 30);
    d3d.Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF2040C0, 1.0f);
    // Present hands the 40 x 30 viewport to the window as one frame, and the centre pixel carries
    // the clear colour.
    d3d.Present(nullptr);
    ASSERT_FALSE(window->lastFrame.isNull());
    EXPECT_EQ(window->lastFrame.width(), 40);
    EXPECT_EQ(window->lastFrame.height(), 30);
    EXPECT_EQ(window->lastFrame.pixel(20, 15) & 0xFFFFFF, 0x2040C0u);
}

TEST_F(ZnWrapperTest, PushAndPopStateRetargetForAMoment)
{
    CZN3D &d3d = Start(120, 90);
    D3DXVECTOR3 offset(1, 2, 3);
    d3d.GetCamera()->Move(&offset, 1, 1); // a drag in progress holds a snapshot
    // PushState snapshots the target window, viewport, camera and lighting. The changes after it
    // stand in for a foreign rendering.
    d3d.PushState();

    ZnRecordingWindow thumbnail(64, 64);
    d3d.SetTargetWindow(&thumbnail);
    d3d.SetDefaultLighting(0);
    d3d.GetCamera()->ClearCache();
    D3DXVECTOR3 eye(0, 50, -50), target(0, 0, 0), up(0, 1, 0);
    d3d.GetCamera()->LookAt(&eye, &target, &up, 1);
    D3DVIEWPORT9 viewport = {};
    // Retargeting takes effect at once: the viewport already has the thumbnail's width.
    Device()->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 64u);

    d3d.PopState();
    EXPECT_EQ(d3d.GetTargetWindow(), window.get());
    Device()->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 120u);
    EXPECT_EQ(viewport.Height, 90u);
    // The camera is back at the moved position with a forward look, its cache dropped, and the
    // device's view rebuilt from the camera's matrix.
    EXPECT_EQ(d3d.GetCamera()->GetPosition(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(d3d.GetCamera()->GetLook(), D3DXVECTOR3(0, 0, 1));
    EXPECT_FALSE(d3d.GetCamera()->IsCached());
    D3DXMATRIX view;
    d3d.GetView(&view);
    EXPECT_EQ(view, d3d.GetCamera()->GetViewMatrix());
    // Default lighting is back with light 0 enabled and the start-up ambient colour.
    EXPECT_EQ(d3d.IsDefaultLighting(), 1u);
    BOOL enabled = FALSE;
    Device()->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF4C4C4Cu);
}

// What a foreign rendering changes on the device between PushState and PopState is put back:
// the lights it set or switched, the material, the texture stage, the world transform, a render
// state. A second pop changes nothing more.
TEST_F(ZnWrapperTest, PopStatePutsBackEveryDeviceStateThePushFound)
{
    CZN3D &d3d = Start(120, 90);
    D3DLIGHT9 scene = {};
    scene.Type = D3DLIGHT_POINT;
    scene.Diffuse = {1, 1, 1, 1};
    scene.Range = 100;
    // Before the push the scene has a point light added with default lighting off, a material, and
    // clockwise culling. These are the states the pops must bring back.
    d3d.SetDefaultLighting(0);
    d3d.AddLight(&scene);
    D3DMATERIAL9 material = {};
    material.Diffuse = {0.25f, 0.5f, 0.75f, 1};
    d3d.SetMaterial(&material);
    Device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d3d.PushState();

    ZnRecordingWindow preview(64, 64);
    d3d.SetTargetWindow(&preview);
    // From here on everything changes the device directly or through the wrapper: the target,
    // lighting, lights 0 and 2, the material, a texture stage, the world transform and culling.
    d3d.SetDefaultLighting(1);
    D3DLIGHT9 own = scene;
    own.Type = D3DLIGHT_DIRECTIONAL;
    Device()->SetLight(0, &own);
    Device()->LightEnable(0, TRUE);
    Device()->LightEnable(2, TRUE);
    D3DMATERIAL9 other = {};
    other.Emissive = {1, 0, 0, 1};
    d3d.SetMaterial(&other);
    Device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1, 2, 3);
    Device()->SetTransform(D3DTS_WORLD, &world);
    Device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // Both passes expect the same values, so a second pop leaves the device exactly as the first
    // did.
    for (int pop = 0; pop < 2; ++pop) {
        SCOPED_TRACE(pop);
        d3d.PopState();
        // Starting at 2 rather than TRUE or FALSE shows that the read really wrote a value.
        BOOL on = 2;
        Device()->GetLightEnable(0, &on);
        EXPECT_EQ(on, FALSE);
        Device()->GetLightEnable(2, &on);
        EXPECT_EQ(on, TRUE);
        D3DLIGHT9 light0 = {};
        Device()->GetLight(0, &light0);
        EXPECT_EQ(light0.Type, D3DLIGHT_DIRECTIONAL);
        EXPECT_EQ(light0.Diffuse.a, 0.0f) << "the default light's record";
        D3DMATERIAL9 now = {};
        d3d.GetMaterial(&now);
        // The material is compared byte for byte with the one set before the push.
        EXPECT_EQ(std::memcmp(&now, &material, sizeof now), 0);
        DWORD op = 0;
        Device()->GetTextureStageState(0, D3DTSS_COLOROP, &op);
        // Only the SELECTARG1 set after the push has to be gone; the exact stage value is not
        // pinned.
        EXPECT_NE(op, static_cast<DWORD>(D3DTOP_SELECTARG1));
        D3DXMATRIX back;
        Device()->GetTransform(D3DTS_WORLD, &back);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        EXPECT_EQ(back, identity);
        EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
        // The wrapper's own bookkeeping is restored too: lighting mode, the kind of light 0, and
        // the target window.
        EXPECT_EQ(d3d.IsDefaultLighting(), 0u);
        EXPECT_EQ(d3d.GetLightKind(0), 1);
        EXPECT_EQ(d3d.GetTargetWindow(), window.get());
    }
}

TEST_F(ZnWrapperTest, TextureFormatsOfTheAdapter)
{
    CZN3D &d3d = Start();
    // Asking with 1 gives the adapter's format with alpha, and asking with 0 gives the one
    // without. A wrapper with no device gives D3DFMT_UNKNOWN.
    EXPECT_EQ(d3d.FindTextureFormat(1), D3DFMT_A8R8G8B8);
    EXPECT_EQ(d3d.FindTextureFormat(0), D3DFMT_X8R8G8B8);
}

TEST_F(ZnWrapperTest, AViewportLargerThanTheBackBufferIsCutToItAndPresentedWhole)
{
    CZN3D &d3d = Start(64, 64); // a 64 x 64 back buffer
    ZnRecordingWindow big(500, 300);
    const RECT small = {0, 0, 30, 20};
    // The viewport is set smaller than the buffer first. Retargeting to a 500 x 300 window then
    // sizes it to the window, cut down to the 64 x 64 back buffer.
    d3d.SetupViewport(&small);
    d3d.SetTargetWindow(&big);
    D3DVIEWPORT9 viewport{};
    Device()->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(viewport.Height, 64u);
    // The projection keeps the window's proportions.
    D3DXMATRIX projection, expected;
    d3d.GetProjection(&projection);
    // The aspect still comes from the window, 500/300 ≈ 1.667, not from the 64 x 64 viewport it
    // was cut to.
    D3DXMatrixPerspectiveFovLH(&expected, 3.14159265f / 3.0f, 500.0f / 300.0f, 1.01f, 10000.0f);
    EXPECT_NEAR(projection._11, expected._11, 1e-5f);
    d3d.Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f);
    d3d.Present(nullptr);
    ASSERT_EQ(big.presents, 1);
    EXPECT_EQ(big.lastFrame.size(), QSize(64, 64));
    // One present sends the whole 64 x 64 buffer, and its far corner holds the clear colour. This
    // shows the clear covered the whole clipped viewport.
    EXPECT_EQ(big.lastFrame.pixel(63, 63) & 0xFFFFFF, 0x336699u);
    // Puts back the fixture's own window for later use.
    d3d.SetTargetWindow(window.get());
}
