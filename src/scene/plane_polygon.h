#pragma once

// CZNPlanePolygon: a polygon kept as planes while it is cut: its supporting plane and the
// ring of planes that bound it, all indices into a plane table the caller owns (and must keep
// while the polygon is used). Edge i lies on Ring[i] and runs from corner i to corner i + 1; the
// polygon lies behind every ring plane; corner i is where Support, Ring[i - 1] and Ring[i] meet.
// Each corner also keeps its point in double with an error bound, so that most side questions
// are settled without the exact predicates. Polygons are convex, but for a flat face that is
// convex only to within a float step, which is split as long as a plane crosses it twice. A value
// type; it owns its vectors only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/export.h"
#include "platform/os/win_types.h"
#include "scene/exact_plane.h"
#include "scene/plane_predicates.h"
#include "scene/plane_table.h"

class ZN_API CZNPlanePolygon
{
public:
    using Planes = CZNPlaneTable;

    // Works out the corners' points and the box from the planes; false when three planes of a
    // corner do not meet in one point.
    bool Finish(const Planes &planes);
    // The same with the corners already known taken as given (null: work it out).
    bool Finish(const Planes &planes, const std::vector<const ZnApproxPoint *> &known);
    bool Finish(const Planes &planes, const ZnApproxPoint *const *known, size_t knownCount);

    size_t Count() const { return Ring.size(); }
    // Which side of q corner i lies: 1, -1 or 0, exactly.
    int CornerSide(const Planes &planes, size_t i, const CZNExactPlane &q) const;
    // The polygon against q: ZNPLANE_FRONT, _BACK, _ON (every corner on q) or _SPANNING; sides
    // receives each corner's side.
    // When q's index (and its flip's) is given, a corner one of whose planes is q is on it.
    int Classify(const Planes &planes, const CZNExactPlane &q, std::vector<signed char> &sides,
                 uint32_t qIndex = UINT32_MAX, uint32_t qFlip = UINT32_MAX) const;
    // Splits a spanning polygon (sides from Classify) by plane q (index q, its flip qFlipped): the
    // part in front of q, bounded on the cut by qFlipped, and the part behind, bounded by q.
    // False when a corner of a piece cannot be placed, or q crosses the ring more than twice.
    bool Split(const Planes &planes, const std::vector<signed char> &sides, uint32_t q, uint32_t qFlipped,
               CZNPlanePolygon &front, CZNPlanePolygon &back) const;
    // True when the boxes of the polygon and of lo..hi meet.
    bool BoxMeets(const double lo[3], const double hi[3]) const;

    uint32_t Support = 0;
    std::vector<uint32_t> Ring;
    std::vector<ZnApproxPoint> Corners; // Radius < 0: not known in double, ask the exact predicates
    double Lo[3] = {0, 0, 0}, Hi[3] = {0, 0, 0};
    LONG Source = -1;  // the face record whose properties the polygon takes
    bool Whole = true; // as the face was stored: never cut
};
