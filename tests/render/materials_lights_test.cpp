/*
 * Tests the CZN3D wrapper's material and light bookkeeping against the device it drives, each test
 * starting from the wrapper the ZnWrapperTest fixture's Start returns. The material test covers
 * the five built-in records, the wrapper's own draw materials, the material put on the device,
 * adding and trimming records, and teardown. The light tests cover the two default lights in
 * device slots 0 and 1 and the scene lights placed from slot 2 on. They also cover the kind value
 * kept per scene light, switching between default and scene lighting, a device reset, and applying
 * a captured state block. One test renders a face to show the two lighting modes give different
 * pixels.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render/direct3d.h"
#include "scene/material.h"
#include "wrapper_fixture.h"

namespace
{
// Compares with exact float equality, so every expected value must be the exact float the wrapper
// stores.
bool SameColor(const D3DCOLORVALUE &c, float r, float g, float b, float a)
{
    return c.r == r && c.g == g && c.b == b && c.a == a;
}

// Only the red of the diffuse colour varies, so tests tell lights apart by reading Diffuse.r back
// from the device or a record.
D3DLIGHT9 PointLight(float red)
{
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {red, 0.5f, 0.25f, 1.0f};
    light.Position = D3DXVECTOR3(10, 20, 30);
    light.Range = 500.0f;
    light.Attenuation0 = 1.0f;
    return light;
}

BOOL Enabled(IDirect3DDevice9 *device, DWORD index)
{
    // 2 is neither TRUE nor FALSE, so if GetLightEnable leaves the value untouched the result
    // fails every check against either.
    BOOL enabled = 2;
    device->GetLightEnable(index, &enabled);
    return enabled;
}
} // namespace

using MaterialsTest = ZnWrapperTest;
using LightsTest = ZnWrapperTest;

TEST_F(MaterialsTest, FiveBuiltInMaterials)
{
    CZN3D &d3d = Start();
    struct Expected {
        const char *name;
        float er, eg, eb, ea;
    };
    const Expected expected[] = {
        {"Default (White)", 0, 0, 0, 0}, {"Emissive Red", 1, 0, 0, 0.5f},   {"Emissive Yellow", 1, 1, 0, 1},
        {"Emissive Cyan", 0, 1, 1, 1},   {"Emissive Green", 0, 0.7f, 0, 1},
    };
    // The built-in count and the material list agree at five, and record i pairs with built-in
    // material i for each i below.
    ASSERT_EQ(d3d.GetBuiltInMaterialCount(), 5);
    ASSERT_EQ(d3d.GetMaterialList()->GetElementCount(), 5u);
    for (DWORD i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        CZNMATERIAL *record = d3d.GetMaterialRecord(i);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->GetName(), expected[i].name);
        D3DMATERIAL9 m = record->GetD3DMaterial();
        // All five records share half-alpha white diffuse and ambient, no specular and Power 0;
        // only the emissive colour tells them apart.
        EXPECT_TRUE(SameColor(m.Diffuse, 1, 1, 1, 0.5f));
        EXPECT_TRUE(SameColor(m.Ambient, 1, 1, 1, 0.5f));
        EXPECT_TRUE(SameColor(m.Specular, 0, 0, 0, 0));
        EXPECT_TRUE(SameColor(m.Emissive, expected[i].er, expected[i].eg, expected[i].eb, expected[i].ea));
        EXPECT_EQ(m.Power, 0.0f);
        // The wrapper's own emissive values draw in the pure emissive colour.
        const D3DMATERIAL9 *own = d3d.GetBuiltInMaterial(i);
        ASSERT_NE(own, nullptr);
        // Index 0 keeps white diffuse and ambient; indexes 1 to 4 zero them, so i = 2 expects a
        // diffuse of (0, 0, 0, 0.5) and only its yellow emissive colour shows.
        const float white = i == 0 ? 1.0f : 0.0f;
        EXPECT_TRUE(SameColor(own->Diffuse, white, white, white, 0.5f));
        EXPECT_TRUE(SameColor(own->Ambient, white, white, white, 0.5f));
        EXPECT_TRUE(SameColor(own->Emissive, expected[i].er, expected[i].eg, expected[i].eb, expected[i].ea));
    }
    // Index 5 is one past the built-ins, so it yields null.
    EXPECT_EQ(d3d.GetBuiltInMaterial(5), nullptr);

    D3DMATERIAL9 onDevice = {};
    d3d.GetMaterial(&onDevice);
    // memcmp compares the whole struct, Power and Specular included, so the device holds built-in
    // 0 byte for byte after Start.
    EXPECT_EQ(std::memcmp(&onDevice, d3d.GetBuiltInMaterial(0), sizeof onDevice), 0);
    d3d.SetDefaultMaterial(3);
    d3d.GetMaterial(&onDevice);
    EXPECT_EQ(std::memcmp(&onDevice, d3d.GetBuiltInMaterial(3), sizeof onDevice), 0);

    EXPECT_EQ(d3d.GetMaterialRecord(5), nullptr);
    // AddMaterial appends after the built-ins and returns the new index, 5 and then 6.
    EXPECT_EQ(d3d.AddMaterial(), 5);
    EXPECT_STREQ(d3d.GetMaterialRecord(5)->GetName(), "New Material");
    EXPECT_EQ(d3d.AddMaterial(), 6);
    // Trimming drops both added records and returns the count left, 5, while Emissive Green at
    // index 4 survives.
    EXPECT_EQ(d3d.TrimMaterialList(), 5u);
    EXPECT_EQ(d3d.GetMaterialRecord(5), nullptr);
    EXPECT_STREQ(d3d.GetMaterialRecord(4)->GetName(), "Emissive Green");

    d3d.Shutdown();
    // Shutdown empties the built-in table and the list and clears the device pointer.
    EXPECT_EQ(d3d.GetBuiltInMaterialCount(), 0);
    EXPECT_EQ(d3d.GetMaterialList()->GetElementCount(), 0u);
    EXPECT_EQ(d3d.GetDevice(), nullptr);
}

TEST_F(LightsTest, TwoDefaultDirectionalLights)
{
    CZN3D &d3d = Start();
    // The second default direction is the exact negation of the first, so the two lights face
    // opposite ways.
    const D3DXVECTOR3 directions[2] = {{0.286875f, -0.860624f, 0.420749f}, {-0.286875f, 0.860624f, -0.420749f}};
    for (DWORD i = 0; i < 2; ++i) {
        const D3DLIGHT9 *record = d3d.GetLightRecord(i);
        ASSERT_NE(record, nullptr);
        D3DLIGHT9 onDevice = {};
        ASSERT_EQ(Device()->GetLight(i, &onDevice), D3D_OK);
        // The wrapper's record and the light read back from the device go through the same checks,
        // so both must agree.
        for (const D3DLIGHT9 *light : {record, static_cast<const D3DLIGHT9 *>(&onDevice)}) {
            EXPECT_EQ(light->Type, D3DLIGHT_DIRECTIONAL);
            EXPECT_EQ(light->Direction, directions[i]);
            EXPECT_TRUE(SameColor(light->Diffuse, 1, 1, 1, 0));
            EXPECT_TRUE(SameColor(light->Ambient, 0, 0, 0, 0));
            EXPECT_TRUE(SameColor(light->Specular, 0, 0, 0, 0));
        }
        EXPECT_EQ(Enabled(Device(), i), TRUE);
    }
    EXPECT_EQ(d3d.IsDefaultLighting(), 1u);
}

TEST_F(LightsTest, SceneLightsTakeDeviceSlotsFromTwoAndGrowTheKindArray)
{
    CZN3D &d3d = Start();
    // A null light adds nothing and returns 0, the same value the first real add below returns, so
    // only the count tells them apart.
    EXPECT_EQ(d3d.AddLight(nullptr), 0);
    EXPECT_EQ(d3d.GetSceneLightCount(), 0);
    for (WORD k = 0; k < 3; ++k) {
        // Capacity reads 3 before each of the three adds and 6 after the third, so the kind array
        // grows once the third entry fills it.
        EXPECT_EQ(d3d.GetLightKindCapacity(), 3) << k;
        D3DLIGHT9 light = PointLight(0.1f * (k + 1));
        EXPECT_EQ(d3d.AddLight(&light), k);
        D3DLIGHT9 onDevice = {};
        // Scene light k sits in device slot k + 2, past the two default slots; for k = 1 that is
        // slot 3.
        ASSERT_EQ(Device()->GetLight(k + 2u, &onDevice), D3D_OK);
        EXPECT_EQ(onDevice.Diffuse.r, light.Diffuse.r);
        EXPECT_EQ(onDevice.Position, light.Position);
        // Suspended while the default lighting is on.
        EXPECT_EQ(Enabled(Device(), k + 2u), FALSE);
        // Kind 2 is what a scene light gets while the default lighting is on; later tests see 1
        // for a lit scene light and 0 for a removed one.
        EXPECT_EQ(d3d.GetLightKind(k), 2);
    }
    EXPECT_EQ(d3d.GetLightKindCapacity(), 6);
    // Nothing was placed at a doubled offset.
    D3DLIGHT9 stray = {};
    // Slot 6 is 2 × 2 + 2, where light 2 would have gone had the offset been doubled.
    EXPECT_NE(Device()->GetLight(6, &stray), D3D_OK);

    d3d.RemoveLight(1);
    // Removal clears the kind of scene light 1, and GetLightRecord, indexed by device slot,
    // returns null for its slot 3.
    EXPECT_EQ(d3d.GetLightKind(1), 0);
    EXPECT_EQ(d3d.GetLightRecord(3), nullptr);
    // An index past every slot is ignored, as the add below still finds slot 1 as the only free
    // one.
    d3d.RemoveLight(40); // no such slot
    D3DLIGHT9 again = PointLight(0.9f);
    // AddLight reuses the freed index 1 (device slot 3) instead of appending at 3, bringing the
    // count back to 3.
    EXPECT_EQ(d3d.AddLight(&again), 1);
    EXPECT_EQ(d3d.GetSceneLightCount(), 3);
    ASSERT_NE(d3d.GetLightRecord(3), nullptr);
    EXPECT_EQ(d3d.GetLightRecord(3)->Diffuse.r, 0.9f);

    D3DXVECTOR3 position(-1, -2, -3), direction(0, -1, 0);
    // Scene index 2 maps to device slot 4, where both vectors land.
    d3d.SetLightPosition(2, &position, &direction);
    D3DLIGHT9 onDevice = {};
    Device()->GetLight(4, &onDevice);
    EXPECT_EQ(onDevice.Position, position);
    EXPECT_EQ(onDevice.Direction, direction);
    D3DLIGHT9 replaced = PointLight(0.7f);
    // SetLight on scene index 0 replaces the device light in slot 2 and the record kept for that
    // slot.
    d3d.SetLight(0, &replaced);
    Device()->GetLight(2, &onDevice);
    EXPECT_EQ(onDevice.Diffuse.r, 0.7f);
    EXPECT_EQ(d3d.GetLightRecord(2)->Diffuse.r, 0.7f);
}

TEST_F(LightsTest, SwitchingBetweenDefaultAndSceneLighting)
{
    CZN3D &d3d = Start();
    D3DLIGHT9 light = PointLight(1.0f);
    // The ambient colour is set first so later steps can show which switches keep it and which
    // replace it.
    d3d.SetAmbientLight(0xFF102030);
    d3d.AddLight(&light);
    d3d.AddLight(&light);
    d3d.SetDefaultLighting(1); // already on: nothing changes
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF102030u);

    // The same checks run after switching directly and after a reset, so ResetDevice rebuilds the
    // scene lighting state instead of returning to the default lights.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "switched" : "after a reset");
        if (pass == 0)
            d3d.SetDefaultLighting(0);
        else
            ASSERT_EQ(d3d.ResetDevice(nullptr), 1);
        EXPECT_EQ(d3d.IsDefaultLighting(), 0u);
        EXPECT_EQ(Enabled(Device(), 0), FALSE);
        EXPECT_EQ(Enabled(Device(), 1), FALSE);
        // With scene lighting on, default slots 0 and 1 are off, scene slots 2 and 3 are on, and a
        // scene light's kind reads 1.
        EXPECT_EQ(Enabled(Device(), 2), TRUE);
        EXPECT_EQ(Enabled(Device(), 3), TRUE);
        EXPECT_EQ(d3d.GetLightKind(0), 1);
        EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF102030u);
    }
    // A light added while scene lighting is on is lit at once.
    EXPECT_EQ(d3d.AddLight(&light), 2);
    // Scene index 2 sits in device slot 4.
    EXPECT_EQ(Enabled(Device(), 4), TRUE);
    EXPECT_EQ(d3d.GetLightKind(2), 1);

    // Switching back turns on slots 0 and 1, turns off every scene slot 2 to 4, resets kinds to 2
    // and replaces the ambient with a fixed value in place of 0xFF102030.
    d3d.SetDefaultLighting(1);
    EXPECT_EQ(Enabled(Device(), 0), TRUE);
    EXPECT_EQ(Enabled(Device(), 1), TRUE);
    for (DWORD i = 2; i < 5; ++i)
        EXPECT_EQ(Enabled(Device(), i), FALSE) << i;
    EXPECT_EQ(d3d.GetLightKind(1), 2);
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF4C4C4Cu);
}

TEST_F(LightsTest, DefaultAndSceneLightingLightAFaceDifferently)
{
    // The pixel read below takes the back buffer as 32 pixels wide: row 16, column 16 gives index
    // 16 × 32 + 16 = 528.
    CZN3D &d3d = Start(32, 32);
    // With specular off only diffuse, ambient and emissive terms reach the pixel.
    Device()->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // A white face square to the camera, lit by a green point light in front of it.
    D3DLIGHT9 green = {};
    green.Type = D3DLIGHT_POINT;
    green.Diffuse = {0, 1, 0, 1};
    green.Position = D3DXVECTOR3(0, 0, 0);
    green.Range = 1000.0f;
    green.Attenuation0 = 1.0f;
    d3d.AddLight(&green);
    // A black ambient leaves the green light as the only source in scene mode.
    d3d.SetAmbientLight(0xFF000000);
    const float q[4][2] = {{-20, 20}, {20, 20}, {20, -20}, {-20, -20}};
    // Each vertex is ten floats; x and y come from q, z is 10, element 5 is -1 and the rest stay
    // 0.
    float vertices[4][10] = {};
    for (int i = 0; i < 4; ++i) {
        vertices[i][0] = q[i][0];
        vertices[i][1] = q[i][1];
        vertices[i][2] = 10.0f;
        vertices[i][5] = -1.0f;
    }
    // Clears to black, draws with built-in material 0 (white diffuse) and returns the centre
    // pixel.
    auto centre = [&]() {
        d3d.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
        d3d.BeginScene();
        d3d.SetDefaultMaterial(0);
        d3d.DrawPrimitive(vertices, 4);
        d3d.EndScene();
        return BackBuffer()[16 * 32 + 16];
    };
    const D3DCOLOR lit = centre();
    // Default lighting: grey from the ambient and the default lights, no green cast.
    EXPECT_EQ((lit >> 16) & 0xFF, (lit >> 8) & 0xFF);
    EXPECT_GT(lit & 0xFF, 0x30u);
    d3d.SetDefaultLighting(0);
    const D3DCOLOR scene = centre();
    // The point light has no red, so red stays near zero.
    EXPECT_LT((scene >> 16) & 0xFF, 8u);
    // Lit per vertex: each corner sees the light at a third of full strength.
    EXPECT_NEAR(static_cast<int>((scene >> 8) & 0xFF), 85, 3);
}

// The 3D view captures the state block, sets up the scene lights, then applies the block: the
// lights come out of that as the wrapper holds them, also in slots the block knew switched off (a
// level opened reuses the slots of the lights its predecessor removed). Render states the block
// holds are taken back.
TEST_F(LightsTest, ApplyingTheStateBlockKeepsTheLightsAsTheWrapperHoldsThem)
{
    CZN3D &d3d = Start();
    D3DLIGHT9 light = PointLight(1.0f);
    // Scene lighting is on before the adds, so both lights are lit when the reset rebuilds the
    // block.
    d3d.SetDefaultLighting(0);
    d3d.AddLight(&light);
    d3d.AddLight(&light);
    // A reset makes the block anew: it knows the two scene lights.
    ASSERT_EQ(d3d.ResetDevice(nullptr), 1);
    d3d.RemoveLight(0);
    // Removing both leaves slots 2 and 3 off on the device, which the capture below records.
    d3d.RemoveLight(1);
    d3d.SetAmbientLight(0xFF000000);
    ASSERT_EQ(Enabled(Device(), 2), FALSE);

    d3d.CaptureStateBlock();
    D3DLIGHT9 moved = PointLight(0.5f);
    // The adds reuse indices 0 and 1, so device slots 2 and 3 that the block holds as off.
    EXPECT_EQ(d3d.AddLight(&moved), 0);
    EXPECT_EQ(d3d.AddLight(&moved), 1);
    D3DXVECTOR3 position(5, 6, 7), direction(0, 0, 1);
    d3d.SetLightPosition(1, &position, &direction);
    // Light 1 is moved and then removed, so slot 3 must end off while slot 2 stays on.
    d3d.RemoveLight(1);
    d3d.SetAmbientLight(0xFF203040);
    // Fog is switched off on the device directly after the capture; the apply restores the TRUE
    // the block holds.
    Device()->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d3d.ApplyStateBlock();

    // Slot 2 comes out on with the new light's red of 0.5 although the block held it off, and the
    // ambient keeps the wrapper's latest colour, not the captured black.
    EXPECT_EQ(Enabled(Device(), 0), FALSE);
    EXPECT_EQ(Enabled(Device(), 1), FALSE);
    EXPECT_EQ(Enabled(Device(), 2), TRUE);
    EXPECT_EQ(Enabled(Device(), 3), FALSE);
    D3DLIGHT9 onDevice = {};
    Device()->GetLight(2, &onDevice);
    EXPECT_EQ(onDevice.Diffuse.r, 0.5f);
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF203040u);
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));

    // With the default lighting on, the default lights shine and the scene lights wait.
    d3d.SetDefaultLighting(1);
    // Capture and apply again with default lighting on: slot 0 shines, slot 2 waits, and the
    // ambient takes the default-lighting value.
    d3d.CaptureStateBlock();
    d3d.ApplyStateBlock();
    EXPECT_EQ(Enabled(Device(), 0), TRUE);
    EXPECT_EQ(Enabled(Device(), 2), FALSE);
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF4C4C4Cu);
}
