#pragma once

// The hash the CSG code files positions by: three integers (the grid cell of a position, or the
// bits of its coordinates) mixed into one key.
#include <cstdint>

inline uint64_t ZnPositionHash(int64_t x, int64_t y, int64_t z)
{
    const uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                       static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                       static_cast<uint64_t>(z) * 0x165667B19E3779F9ull;
    return h ^ (h >> 29);
}
