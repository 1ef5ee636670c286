#pragma once

// CZNPlaneTable: the planes of one CSG operation, which polygons (CZNPlanePolygon) refer to by
// index, each with the face record that gave it (-1 for none) and, once asked for, the index of
// its flip. An axis plane can be shared: the edges of boxes and of their neighbours are then one
// index, so that a corner made of a plane is known to lie on it without arithmetic. The table
// owns its planes, in blocks that never move: indices and references stay valid for its life.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/export.h"
#include "platform/os/win_types.h"
#include "scene/exact_plane.h"

class ZN_API CZNPlaneTable
{
public:
    // Appends a plane that the face record source gave; its index.
    uint32_t Add(const CZNExactPlane &plane, LONG source);
    // The same, but an axis plane already in the table facing the same way is given instead (with
    // the source it came with): for planes whose source nobody asks for, such as the edges of a
    // face.
    uint32_t AddShared(const CZNExactPlane &plane, LONG source);
    // The index of plane i facing the other way, added the first time it is asked for.
    uint32_t Flip(uint32_t i);
    // True when a and b are one plane, either facing, as the table knows it: the same index or
    // each other's flip.
    bool Same(uint32_t a, uint32_t b) const { return a == b || m_Flips[a] == b; }
    // The flip of plane i when it was asked for before, else UINT32_MAX.
    uint32_t KnownFlip(uint32_t i) const { return m_Flips[i]; }
    const CZNExactPlane &operator[](uint32_t i) const { return m_Blocks[i >> kBlockBits][i & (kBlock - 1)]; }
    LONG Source(uint32_t i) const { return m_Sources[i]; }
    size_t Count() const { return m_Sources.size(); }

private:
    static constexpr uint32_t kBlockBits = 10, kBlock = 1u << kBlockBits;
    std::vector<std::unique_ptr<CZNExactPlane[]>> m_Blocks; // kBlock planes each
    std::vector<LONG> m_Sources;
    std::vector<uint32_t> m_Flips; // UINT32_MAX until asked for
    std::unordered_map<uint64_t, uint32_t> m_Axis; // the first index of each axis plane, by AxisKey
};
