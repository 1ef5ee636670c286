/*
 * Checks CZNMATERIAL, a record holding a D3D material, a light, a texture pointer, a name and an
 * ID. A fresh record is compared field by field or byte by byte, and its reference count is shown
 * to stop at zero. Each setter copies its argument and ignores null. A value or light carrying any
 * non-finite float is refused whole, leaving the stored copy byte-identical.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "render/texture.h"
#include "scene/material.h"

TEST(Material, NewRecordHasItsDefaults)
{
    CZNMATERIAL m;
    D3DMATERIAL9 d = m.GetD3DMaterial();
    // D3DMATERIAL9 is Diffuse, Ambient, Specular and Emissive of four floats each, then Power, so
    // this reads as white opaque diffuse and ambient, all-zero specular and emissive, and Power 0.
    const float expected[17] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // memcmp demands exact bits, so a stored -0.0f where 0 is expected would fail here.
    EXPECT_EQ(std::memcmp(&d, expected, sizeof(d)), 0);
    EXPECT_EQ(m.GetReferenceCount(), 0);
    D3DLIGHT9 l = m.GetLight();
    EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(l.Diffuse.r, 1.0f);
    EXPECT_EQ(l.Diffuse.a, 1.0f);
    EXPECT_EQ(l.Specular.g, 1.0f);
    EXPECT_EQ(l.Ambient.r, 0.0f);
    EXPECT_EQ(l.Ambient.a, 1.0f);
    // The direction is kept as given, not normalised.
    EXPECT_EQ(l.Direction.x, -1.0f);
    EXPECT_EQ(l.Direction.y, -0.3f);
    EXPECT_EQ(l.Direction.z, 0.4f);
    EXPECT_EQ(l.Position.x, 0.0f);
    EXPECT_EQ(l.Range, 0.0f);
    EXPECT_EQ(l.Phi, 0.0f);
    EXPECT_EQ(m.GetTexture(), nullptr);
    EXPECT_STREQ(m.GetName(), "New Material");
    EXPECT_EQ(m.GetID(), 0u);
}

TEST(Material, ReferencesNeverGoBelowZero)
{
    CZNMATERIAL m;
    // Releasing at zero answers 0 and leaves the count there instead of going to -1.
    EXPECT_EQ(m.ReleaseReference(), 0);
    EXPECT_EQ(m.GetReferenceCount(), 0);
    EXPECT_EQ(m.AddReference(), 1);
    EXPECT_EQ(m.AddReference(), 2);
    EXPECT_EQ(m.ReleaseReference(), 1);
    EXPECT_EQ(m.ReleaseReference(), 0);
    EXPECT_EQ(m.ReleaseReference(), 0);
}

TEST(Material, SettersCopyAndIgnoreNull)
{
    CZNMATERIAL m;
    D3DMATERIAL9 d{};
    d.Emissive = {1, 0, 0, 0.5f};
    d.Power = 8;
    m.SetD3DMaterial(&d);
    m.SetD3DMaterial(nullptr);
    EXPECT_EQ(m.GetD3DMaterial().Emissive.r, 1.0f);
    EXPECT_EQ(m.GetD3DMaterial().Power, 8.0f);

    D3DLIGHT9 l = m.GetLight();
    l.Diffuse = {0.5f, 0.25f, 0, 1};
    m.SetLight(&l);
    m.SetLight(nullptr);
    EXPECT_EQ(m.GetLight().Diffuse.g, 0.25f);

    m.SetName("Brick");
    m.SetName(nullptr);
    EXPECT_STREQ(m.GetName(), "Brick");
    // Passing the record's own buffer back in must leave the name intact.
    m.SetName(m.GetName());
    EXPECT_STREQ(m.GetName(), "Brick");

    // A name longer than the field is cut to 255 characters.
    std::string longName(400, 'x');
    m.SetName(longName.c_str());
    EXPECT_EQ(std::strlen(m.GetName()), 255u);

    CZNTexture texture;
    m.SetTexture(&texture);
    EXPECT_EQ(m.GetTexture(), &texture);
    EXPECT_EQ(texture.GetRefCount(), 0); // the record holds no reference
    m.SetTexture(nullptr);
    EXPECT_EQ(m.GetTexture(), nullptr);
    m.SetID(12);
    EXPECT_EQ(m.GetID(), 12u);
}

// A value or light holding one float that is not finite is refused whole; the record keeps what
// it had, whichever float it is.
TEST(Material, ValuesAndLightsWithANonFiniteFloatAreRefused)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    CZNMATERIAL m;
    D3DMATERIAL9 kept{};
    kept.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    kept.Power = 40.0f;
    m.SetD3DMaterial(&kept);
    D3DLIGHT9 keptLight = m.GetLight();
    // A non-default Range makes the kept light differ from the default, so a refusal that reset
    // the light would show.
    keptLight.Range = 250.0f;
    m.SetLight(&keptLight);
    for (float value : bad) {
        for (int i = 0; i < 17; ++i) {
            D3DMATERIAL9 d = kept;
            // Poisons float i alone. i runs 0 to 16, so i = 16 overwrites Power and 0 to 15 hit
            // the four colours.
            std::memcpy(reinterpret_cast<char *>(&d) + i * sizeof(float), &value, sizeof value);
            m.SetD3DMaterial(&d);
            const D3DMATERIAL9 now = m.GetD3DMaterial();
            EXPECT_EQ(std::memcmp(&now, &kept, sizeof now), 0) << value << " at float " << i;
        }
        for (int i = 0; i < 25; ++i) {
            D3DLIGHT9 l = keptLight;
            // D3DLIGHT9 starts with its Type enum and then holds 25 floats (three colours,
            // Position, Direction, Range, Falloff, three attenuations, Theta, Phi), so the offset
            // skips Type and i = 24 reaches Phi.
            std::memcpy(reinterpret_cast<char *>(&l) + sizeof l.Type + i * sizeof(float), &value, sizeof value);
            m.SetLight(&l);
            const D3DLIGHT9 now = m.GetLight();
            EXPECT_EQ(std::memcmp(&now, &keptLight, sizeof now), 0) << value << " at float " << i;
        }
    }
}
