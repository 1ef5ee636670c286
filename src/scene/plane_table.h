#pragma once

// CZNPlaneTable: the planes of one CSG operation, which polygons (CZNPlanePolygon) refer to by
// index, each with the face record that gave it (-1 for none) and, once asked for, the index of
// its flip. The table owns its planes; indices stay valid for its life, references into it only
// until the next Add.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/export.h"
#include "platform/os/win_types.h"
#include "scene/exact_plane.h"

class ZN_API CZNPlaneTable
{
public:
    // Appends a plane that the face record source gave; its index.
    uint32_t Add(const CZNExactPlane &plane, LONG source);
    // The index of plane i facing the other way, added the first time it is asked for.
    uint32_t Flip(uint32_t i);
    // True when a and b are one plane, either facing, as the table knows it: the same index or
    // each other's flip.
    bool Same(uint32_t a, uint32_t b) const { return a == b || m_Flips[a] == b; }
    // The flip of plane i when it was asked for before, else UINT32_MAX.
    uint32_t KnownFlip(uint32_t i) const { return m_Flips[i]; }
    const std::vector<CZNExactPlane> &Planes() const { return m_Planes; }
    const CZNExactPlane &operator[](uint32_t i) const { return m_Planes[i]; }
    LONG Source(uint32_t i) const { return m_Sources[i]; }
    size_t Count() const { return m_Planes.size(); }

private:
    std::vector<CZNExactPlane> m_Planes;
    std::vector<LONG> m_Sources;
    std::vector<uint32_t> m_Flips; // UINT32_MAX until asked for
};
