#pragma once

// The data block of a light entity (CZNEntity::IsLightEntity): its fields at fixed byte offsets,
// read unaligned. The caller checks that the block reaches the fields it reads.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/os/win_types.h"

namespace ZnLightBlock
{
constexpr size_t kDirectionOffset = 32; // three floats
constexpr size_t kPositionOffset = 48;  // three floats
constexpr size_t kKindOffset = 64;      // a 32-bit kind, below
constexpr size_t kDiffuseOffset = 68;   // four floats: r, g, b, a
constexpr size_t kSpecularOffset = 84;  // four floats
constexpr size_t kAmbientOffset = 100;  // four floats
constexpr size_t kRangeOffset = 116;    // then falloff, the three attenuations, theta and phi
constexpr size_t kFalloffOffset = 120;
constexpr size_t kAttenuationOffset = 124; // three floats
constexpr size_t kThetaOffset = 136;
constexpr size_t kPhiOffset = 140;

enum : int32_t { kPoint = 0, kSpot = 1, kDirectional = 2, kAmbient = 3 };

inline float FloatAt(const BYTE *block, size_t offset)
{
    float value;
    std::memcpy(&value, block + offset, sizeof(value));
    return value;
}

inline int32_t KindOf(const BYTE *block)
{
    int32_t kind;
    std::memcpy(&kind, block + kKindOffset, sizeof(kind));
    return kind;
}
} // namespace ZnLightBlock
