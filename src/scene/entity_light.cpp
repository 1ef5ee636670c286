// Light and fog entities: a light entity's block becomes a light of the Direct3D wrapper or its
// ambient colour, a fog entity's block the device's fog states.
#include <cmath>
#include <cstring>

#include "app/editor_app.h"
#include "platform/d3d9/direct3d_device9.h"
#include "platform/os/reporter.h"
#include "render/direct3d.h"
#include "scene/entity.h"
#include "scene/light_block.h"

namespace
{
// Caption of the message box shown for a light of unknown kind.
constexpr const char *kCaption = "TOVRA";
// A light entity's block must reach 144 bytes before any of its light fields are read.
constexpr DWORD kLightBlockSize = 144;
// The ambient colour alone needs the block up to byte 115 (its four floats start at byte 100).
constexpr DWORD kAmbientBlockSize = 116;
// The last fog word is read at byte 60, so a fog block needs 64 bytes.
constexpr DWORD kFogBlockSize = 64;

using namespace ZnLightBlock;

// The word's bits are copied unchanged, whatever they stand for, and the memcpy needs no alignment
// in the block.
DWORD WordAt(const BYTE *data, size_t offset)
{
    DWORD value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}

// Four floats in the order r, g, b, a of D3DCOLORVALUE.
D3DCOLORVALUE ColourAt(const BYTE *data, size_t offset)
{
    return {FloatAt(data, offset), FloatAt(data, offset + 4), FloatAt(data, offset + 8), FloatAt(data, offset + 12)};
}

D3DVECTOR VectorAt(const BYTE *data, size_t offset)
{
    return {FloatAt(data, offset), FloatAt(data, offset + 4), FloatAt(data, offset + 8)};
}

// One colour component: value × 255 truncated toward zero, held within 0..255 (NaN gives 0).
DWORD Component(float value)
{
    // For example 0.5 gives 127.5 and so 127, 1.2 gives 255 and -0.1 gives 0.
    const float scaled = value * 255.0f;
    // The negated test also sends NaN to 0, since every comparison with NaN is false.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<DWORD>(scaled);
}
} // namespace

// With enable set, the entity's block is turned into a wrapper light, added once and then updated
// in place through the index kept in m_LightIndex. Disabling, a missing device or data, a short
// block or a bad kind removes it and sets the index back to -1. The ambient kind sets the
// wrapper's ambient colour instead of holding a light.
void CZNEntity::ApplyLight(int enable)
{
    // Switching off an entity that holds no light changes nothing.
    if (!enable && m_LightIndex == -1)
        return;
    if (!IsLightEntity())
        return;
    CZN3D *d3d = GetEditorApp()->Get3D();
    // The index is reset even when no wrapper is there to remove the light from.
    auto removeLight = [&] {
        if (m_LightIndex != -1 && d3d)
            d3d->RemoveLight(static_cast<WORD>(m_LightIndex));
        m_LightIndex = -1;
    };
    if (!enable || !d3d || !m_Data || m_BlockSize < kLightBlockSize) {
        removeLight();
        return;
    }
    const int32_t kind = KindOf(m_Data);
    // Any kind within kPoint..kAmbient that is neither point, spot nor ambient is made a
    // directional light below.
    if (kind < kPoint || kind > kAmbient) {
        // Reported once until the kind is valid again, not on every frame.
        if (!m_LightErrorShown)
            GetEditorApp()->GetReporter()->Message("Light Error: Unkown Type", kCaption, MB_OK);
        m_LightErrorShown = 1;
        removeLight();
        return;
    }
    // Cleared so that the next unknown kind is reported again.
    m_LightErrorShown = 0;
    if (kind == kAmbient) {
        // An ambient light makes no light of its own: it holds none.
        removeLight();
        // Under the wrapper's default lighting its default ambient colour wins over the entity's
        // colour.
        if (d3d->IsDefaultLighting()) {
            d3d->SetAmbientLight(CZN3D::kDefaultAmbient);
            return;
        }
        D3DCOLOR colour = 0;
        // Should reading the colour fail, the ambient light is set to 0.
        GetAmbientColour(&colour);
        d3d->SetAmbientLight(colour);
        return;
    }
    // Zero-initialised so that any member not filled from the block is 0.
    D3DLIGHT9 light{};
    light.Type = kind == kPoint ? D3DLIGHT_POINT : (kind == kSpot ? D3DLIGHT_SPOT : D3DLIGHT_DIRECTIONAL);
    light.Diffuse = ColourAt(m_Data, kDiffuseOffset);
    light.Specular = ColourAt(m_Data, kSpecularOffset);
    light.Ambient = ColourAt(m_Data, kAmbientOffset);
    light.Position = VectorAt(m_Data, kPositionOffset);
    light.Direction = VectorAt(m_Data, kDirectionOffset);
    light.Range = FloatAt(m_Data, kRangeOffset);
    light.Falloff = FloatAt(m_Data, kFalloffOffset);
    light.Attenuation0 = FloatAt(m_Data, kAttenuationOffset);
    light.Attenuation1 = FloatAt(m_Data, kAttenuationOffset + 4);
    light.Attenuation2 = FloatAt(m_Data, kAttenuationOffset + 8);
    light.Theta = FloatAt(m_Data, kThetaOffset);
    light.Phi = FloatAt(m_Data, kPhiOffset);
    if (m_LightIndex != -1)
        d3d->SetLight(static_cast<WORD>(m_LightIndex), &light);
    else
        m_LightIndex = d3d->AddLight(&light);
}

// Packs the ambient colour's four floats into an ARGB word; the block needs only 116 bytes, fewer
// than ApplyLight requires.
bool CZNEntity::GetAmbientColour(D3DCOLOR *colour) const
{
    if (!colour || !m_Data || m_BlockSize < kAmbientBlockSize || !IsLightEntity())
        return false;
    const int32_t kind = KindOf(m_Data);
    if (kind != kAmbient)
        return false;
    const D3DCOLORVALUE a = ColourAt(m_Data, kAmbientOffset);
    *colour = (Component(a.a) << 24) | (Component(a.r) << 16) | (Component(a.g) << 8) | Component(a.b);
    return true;
}

// Copies the block's fog words straight into the device's render states and switches fog on;
// nothing here switches it off.
void CZNEntity::ApplyFog()
{
    if (!IsBuiltInKindC() || !m_Data || m_BlockSize < kFogBlockSize)
        return;
    CZN3D *d3d = GetEditorApp()->Get3D();
    IDirect3DDevice9 *device = d3d ? d3d->GetDevice() : nullptr;
    if (!device)
        return;
    // Bit 0 of the word at byte 36 chooses table fog with range fog on, or vertex fog with range
    // fog off; the unused mode is set to D3DFOG_NONE.
    const DWORD flags = WordAt(m_Data, 36);
    device->SetRenderState(D3DRS_FOGCOLOR, WordAt(m_Data, 40));
    // Fog start, end and density are float states in Direct3D 9, so the block's words are passed
    // as raw float bits.
    device->SetRenderState(D3DRS_FOGSTART, WordAt(m_Data, 52));
    device->SetRenderState(D3DRS_FOGEND, WordAt(m_Data, 56));
    device->SetRenderState(D3DRS_FOGDENSITY, WordAt(m_Data, 60));
    device->SetRenderState(D3DRS_RANGEFOGENABLE, flags & 1u);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    if (flags & 1u) {
        device->SetRenderState(D3DRS_FOGTABLEMODE, WordAt(m_Data, 44));
        device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    } else {
        device->SetRenderState(D3DRS_FOGVERTEXMODE, WordAt(m_Data, 48));
        device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    }
}
