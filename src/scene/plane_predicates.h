#pragma once

// The exact predicates on planes (CZNExactPlane): where three planes meet, which side of a plane
// that point lies, whether two planes are one. Each sign is a determinant of plane coefficients,
// worked out in double with a bound on its error and settled with exact integer arithmetic
// (GMP) only when the bound cannot tell; no tolerance decides a side. Points are taken as the
// meet of three planes; a float point is the meet of its three axis planes. Functions of values:
// nothing is owned or kept.
#include <cstdint>

#include "platform/export.h"
#include "scene/exact_plane.h"

// A point known to within Radius of (X, Y, Z) in every direction.
struct ZnApproxPoint {
    double X[3];
    double Radius;
};

// The sign of the determinant of the three normals: 0 when the planes do not meet in one point.
ZN_API int ZnMeetSign(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3);
// Which side of q the point where p1, p2 and p3 meet lies: 1 in front (where q's normal points),
// -1 behind, 0 on q. 0 as well when the three do not meet in one point.
ZN_API int ZnSideOfMeet(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3,
                        const CZNExactPlane &q);
// Which side of q a float point lies, as ZnSideOfMeet.
ZN_API int ZnSideOfPoint(const float p[3], const CZNExactPlane &q);
// 1 when p and q are the same plane facing the same way, -1 the same plane facing the other way,
// 0 when they are different planes (or either has no normal).
ZN_API int ZnPlaneRelation(const CZNExactPlane &p, const CZNExactPlane &q);
// A hash of the plane as a set of points (key): equal for two planes that are one
// (ZnPlaneRelation not 0), whichever points give them and whichever way they face. facing
// receives 1 or -1, alike for two such planes just when they face the same way, and 0 for a plane
// without a normal. The key is worked out from the exact coefficients modulo a prime; false (no
// key) for a plane without a normal, and, very rarely, when the prime divides a coefficient the
// key is taken relative to: such a plane has to be compared with ZnPlaneRelation.
ZN_API bool ZnPlaneKey(const CZNExactPlane &p, uint64_t &key, int &facing);
// The sign of the dot product of the two planes' normals: for two planes known to be one, 1 when
// they face the same way and -1 when they face apart.
ZN_API int ZnNormalsAgree(const CZNExactPlane &p, const CZNExactPlane &q);
// The same sign as double shows it beyond its rounding, without the exact arithmetic: 1, -1, or 2
// when the bound cannot tell.
ZN_API int ZnQuickNormalsAgree(const CZNExactPlane &p, const CZNExactPlane &q);
// The meet of three planes in double with a bound on its error; false when double cannot show
// that they meet in one point (the exact predicates still can).
ZN_API bool ZnApproxMeet(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3,
                         ZnApproxPoint &out);
// The side of q of a point known approximately: 1, -1, or 2 when the bound cannot tell.
ZN_API int ZnQuickSide(const ZnApproxPoint &p, const CZNExactPlane &q);
// The meet of three planes correctly rounded to float (round to nearest, ties to even); false
// when they do not meet in one point or the point is beyond the floats.
ZN_API bool ZnRoundMeet(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3, float out[3]);
// The same with the meet in double already worked out: what ZnApproxMeet gives for the three
// planes (null when it gave nothing).
ZN_API bool ZnRoundMeet(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3,
                        const ZnApproxPoint *approx, float out[3]);
