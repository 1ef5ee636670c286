#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "scene/exact_plane.h"
#include "scene/plane_predicates.h"

namespace
{

struct P3 {
    float v[3];
};

P3 Add(const P3 &a, float x, float y, float z)
{
    return {{a.v[0] + x, a.v[1] + y, a.v[2] + z}};
}

// A corner far from the origin or near it, and a parallelepiped on it whose edge vectors are
// small integers, so that every corner below is a float exactly.
class PlanePredicatesTest : public ::testing::TestWithParam<float>
{
protected:
    P3 Origin() const { return {{GetParam(), GetParam() * 0.5f, -GetParam()}}; }
};

TEST_P(PlanePredicatesTest, CornersOfAPlaneAreOnItAndAFloatStepOffIsNot)
{
    const P3 a = Origin(), b = Add(a, 3, 1, 2), c = Add(a, -1, 4, 5);
    const P3 d = Add(a, 2, 5, 7); // b + c - a: on the plane exactly
    const CZNExactPlane plane = CZNExactPlane::Through(a.v, b.v, c.v);
    // (3, 1, 2) x (-1, 4, 5) = (-3, -17, 13): z up is in front.
    EXPECT_EQ(ZnSideOfPoint(a.v, plane), 0);
    EXPECT_EQ(ZnSideOfPoint(d.v, plane), 0);
    P3 up = d, down = d;
    up.v[2] = std::nextafter(d.v[2], 1e30f);
    down.v[2] = std::nextafter(d.v[2], -1e30f);
    EXPECT_EQ(ZnSideOfPoint(up.v, plane), 1);
    EXPECT_EQ(ZnSideOfPoint(down.v, plane), -1);
    EXPECT_EQ(ZnSideOfPoint(up.v, plane.Flipped()), -1);
    // The same through the meet of the point's axis planes.
    const CZNExactPlane x = CZNExactPlane::Axis(0, up.v[0]), y = CZNExactPlane::Axis(1, up.v[1]),
                        z = CZNExactPlane::Axis(2, up.v[2]);
    EXPECT_EQ(ZnSideOfMeet(x, y, z, plane), 1);
}

TEST_P(PlanePredicatesTest, PlanesThroughASharedCornerMeetThereExactly)
{
    const P3 d = Add(Origin(), 2, 5, 7);
    // Four planes through d, none of them an axis plane.
    const CZNExactPlane p1 = CZNExactPlane::Through(d.v, Add(d, 1, 2, 0).v, Add(d, 0, 1, 3).v);
    const CZNExactPlane p2 = CZNExactPlane::Through(d.v, Add(d, 2, -1, 1).v, Add(d, 1, 1, -2).v);
    const CZNExactPlane p3 = CZNExactPlane::Through(d.v, Add(d, -3, 1, 1).v, Add(d, 1, 0, 4).v);
    const CZNExactPlane p4 = CZNExactPlane::Through(d.v, Add(d, 5, 3, -1).v, Add(d, -2, 7, 1).v);
    ASSERT_NE(ZnMeetSign(p1, p2, p3), 0);
    EXPECT_EQ(ZnSideOfMeet(p1, p2, p3, p4), 0);
    EXPECT_EQ(ZnSideOfMeet(p3, p1, p2, p4.Flipped()), 0);
    float corner[3];
    ASSERT_TRUE(ZnRoundMeet(p1, p2, p3, corner));
    EXPECT_EQ(corner[0], d.v[0]);
    EXPECT_EQ(corner[1], d.v[1]);
    EXPECT_EQ(corner[2], d.v[2]);
    // The fourth plane through d moved by one float step: d is on one side of it.
    P3 moved = d;
    moved.v[0] = std::nextafter(d.v[0], 1e30f);
    const CZNExactPlane off = CZNExactPlane::Through(moved.v, Add(d, 5, 3, -1).v, Add(d, -2, 7, 1).v);
    const int side = ZnSideOfMeet(p1, p2, p3, off);
    EXPECT_NE(side, 0);
    EXPECT_EQ(ZnSideOfMeet(p2, p1, p3, off.Flipped()), -side);
}

TEST_P(PlanePredicatesTest, OnePlaneFromAnyThreeOfAFlatFacesCorners)
{
    const P3 a = Origin(), b = Add(a, 3, 1, 2), c = Add(a, 2, 5, 7), d = Add(a, -1, 4, 5);
    const CZNExactPlane abc = CZNExactPlane::Through(a.v, b.v, c.v);
    EXPECT_EQ(ZnPlaneRelation(abc, CZNExactPlane::Through(b.v, c.v, d.v)), 1);
    EXPECT_EQ(ZnPlaneRelation(abc, CZNExactPlane::Through(a.v, c.v, d.v)), 1);
    EXPECT_EQ(ZnPlaneRelation(abc, CZNExactPlane::Through(d.v, c.v, b.v)), -1);
    EXPECT_EQ(ZnPlaneRelation(abc, abc.Flipped()), -1);
    P3 bent = d;
    bent.v[1] = std::nextafter(d.v[1], 1e30f);
    EXPECT_EQ(ZnPlaneRelation(abc, CZNExactPlane::Through(b.v, c.v, bent.v)), 0);
    // Collinear points give no plane.
    const CZNExactPlane line = CZNExactPlane::Through(a.v, b.v, Add(a, 6, 2, 4).v);
    EXPECT_EQ(ZnMeetSign(line, abc, CZNExactPlane::Axis(0, a.v[0])), 0);
    EXPECT_EQ(ZnPlaneRelation(line, line), 0);
}

// The key files a plane by the set of its points: any three corners of a face give one key, with
// the facing telling the two ways apart; a float step off gives another.
TEST_P(PlanePredicatesTest, OnePlaneHasOneKeyWhicheverCornersAndFacingGiveIt)
{
    const P3 a = Origin(), b = Add(a, 3, 1, 2), c = Add(a, 2, 5, 7), d = Add(a, -1, 4, 5);
    struct Keyed {
        uint64_t key = 0;
        int facing = 0;
        bool known = false;
    };
    const auto keyOf = [](const CZNExactPlane &p) {
        Keyed k;
        k.known = ZnPlaneKey(p, k.key, k.facing);
        return k;
    };
    const CZNExactPlane abc = CZNExactPlane::Through(a.v, b.v, c.v);
    const Keyed key = keyOf(abc);
    ASSERT_TRUE(key.known);
    EXPECT_NE(key.facing, 0);
    const Keyed same = keyOf(CZNExactPlane::Through(b.v, c.v, d.v)),
                turned = keyOf(CZNExactPlane::Through(d.v, c.v, b.v)), flipped = keyOf(abc.Flipped());
    EXPECT_EQ(same.key, key.key);
    EXPECT_EQ(same.facing, key.facing);
    EXPECT_EQ(turned.key, key.key);
    EXPECT_EQ(turned.facing, -key.facing);
    EXPECT_EQ(flipped.key, key.key);
    EXPECT_EQ(flipped.facing, -key.facing);
    P3 bent = d;
    bent.v[1] = std::nextafter(d.v[1], 1e30f);
    EXPECT_NE(keyOf(CZNExactPlane::Through(b.v, c.v, bent.v)).key, key.key);
    // A normal entry that is 0: told in double for the first three points, only exactly for the
    // second (its products do not vanish).
    const Keyed upright = keyOf(CZNExactPlane::Through(a.v, Add(a, 1, 2, 0).v, Add(a, 0, 0, 1).v)),
                uprightToo = keyOf(CZNExactPlane::Through(a.v, Add(a, 1, 2, 0).v, Add(a, 2, 4, 5).v));
    ASSERT_TRUE(upright.known);
    EXPECT_EQ(uprightToo.key, upright.key);
    EXPECT_EQ(uprightToo.facing, upright.facing);
    // An axis plane and a plane through three of its points are one plane.
    const CZNExactPlane axis = CZNExactPlane::Axis(1, a.v[1]);
    const Keyed axisKey = keyOf(axis);
    const CZNExactPlane through = CZNExactPlane::Through(a.v, Add(a, 0, 0, 3).v, Add(a, 5, 0, 1).v);
    EXPECT_EQ(keyOf(through).key, axisKey.key);
    EXPECT_EQ(keyOf(through).facing, ZnPlaneRelation(axis, through) * axisKey.facing);
    EXPECT_EQ(keyOf(axis.Flipped()).key, axisKey.key);
    EXPECT_NE(keyOf(CZNExactPlane::Axis(1, std::nextafter(a.v[1], 1e30f))).key, axisKey.key);
    // Collinear points give no plane and no key.
    const Keyed line = keyOf(CZNExactPlane::Through(a.v, b.v, Add(a, 6, 2, 4).v));
    EXPECT_FALSE(line.known);
    EXPECT_EQ(line.facing, 0);
}

// Planes near the ends of the float range and through points below the normal floats.
TEST(PlanePredicatesFinePointsTest, OnePlaneHasOneKeyAtEveryScale)
{
    for (const float s : {0x1p-140f, 0x1p-100f, 1.0f, 0x1p100f}) {
        SCOPED_TRACE(s);
        const float a[3] = {s, 2 * s, -s}, b[3] = {4 * s, 3 * s, s}, c[3] = {2 * s, 7 * s, 6 * s};
        float d[3]; // b + c - a: on the plane exactly
        for (int k = 0; k < 3; ++k)
            d[k] = b[k] + c[k] - a[k];
        const CZNExactPlane abc = CZNExactPlane::Through(a, b, c), bcd = CZNExactPlane::Through(d, c, b);
        const int relation = ZnPlaneRelation(abc, bcd);
        ASSERT_NE(relation, 0);
        uint64_t k1 = 0, k2 = 0;
        int f1 = 0, f2 = 0;
        ASSERT_TRUE(ZnPlaneKey(abc, k1, f1));
        ASSERT_TRUE(ZnPlaneKey(bcd, k2, f2));
        EXPECT_EQ(k1, k2);
        EXPECT_EQ(f1, relation * f2);
    }
}

TEST_P(PlanePredicatesTest, AMeetHalfAFloatStepFromTwoFloatsRoundsToTheEvenOne)
{
    // A plane holding the y direction and the line from (x0 + 1, z0) to (x0 - 1, z0 + step) meets
    // x = x0, y = y0 half a float step above z0.
    const P3 o = Add(Origin(), 0, 0, 1);
    const float z0 = o.v[2], z1 = std::nextafter(z0, 1e30f);
    const P3 a = Add(o, 1, 0, 0), c = Add(o, 1, 1, 0);
    P3 b = Add(o, -1, 0, 0);
    b.v[2] = z1;
    const CZNExactPlane x = CZNExactPlane::Axis(0, o.v[0]), y = CZNExactPlane::Axis(1, o.v[1]);
    const CZNExactPlane slant = CZNExactPlane::Through(a.v, b.v, c.v);
    EXPECT_EQ(ZnSideOfMeet(x, y, slant, CZNExactPlane::Axis(2, z0)), 1);
    EXPECT_EQ(ZnSideOfMeet(x, y, slant, CZNExactPlane::Axis(2, z1)), -1);
    float meet[3];
    ASSERT_TRUE(ZnRoundMeet(x, y, slant, meet));
    EXPECT_EQ(meet[0], o.v[0]);
    EXPECT_EQ(meet[1], o.v[1]);
    EXPECT_EQ(meet[2], (std::bit_cast<unsigned>(z0) & 1u) == 0 ? z0 : z1);
    ZnApproxPoint approx;
    ASSERT_TRUE(ZnApproxMeet(x, y, slant, approx));
    EXPECT_LE(std::fabs(approx.X[2] - (double(z0) + double(z1)) * 0.5), approx.Radius);
    EXPECT_NE(ZnQuickSide(approx, CZNExactPlane::Axis(2, z1)), 1);
}

// Corners spaced along an edge far finer than the edge's ends, as a crowded face stores them:
// some lie on the edge's plane exactly, most a rounding off it. A float point's side is the side
// of the meet of its three axis planes, whatever power of 2 makes its coordinates and the
// plane's integers, at any scale and either facing.
TEST(PlanePredicatesFinePointsTest, AFloatPointIsOnTheSideTheMeetOfItsAxisPlanesIs)
{
    for (const float scale : {1.0f, 10.0f, 0.001f}) {
        const P3 e = {{0, 0, 64 * scale}}, d = {{64 * scale, 0, 0}}, lifted = {{0, scale, 64 * scale}};
        const CZNExactPlane plane = CZNExactPlane::Through(e.v, d.v, lifted.v);
        int on = 0, off = 0;
        for (int k = 1; k < 32762; k += 331) {
            const float t = static_cast<float>(k) / 32762.0f;
            const P3 p = {{e.v[0] + (d.v[0] - e.v[0]) * t, 0, e.v[2] + (d.v[2] - e.v[2]) * t}};
            const CZNExactPlane x = CZNExactPlane::Axis(0, p.v[0]), y = CZNExactPlane::Axis(1, p.v[1]),
                                z = CZNExactPlane::Axis(2, p.v[2]);
            const int side = ZnSideOfMeet(x, y, z, plane);
            ASSERT_EQ(ZnSideOfPoint(p.v, plane), side) << "scale " << scale << ", corner " << k;
            ASSERT_EQ(ZnSideOfPoint(p.v, plane.Flipped()), -side) << "scale " << scale << ", corner " << k;
            (side == 0 ? on : off)++;
        }
        EXPECT_GT(on, 0) << "scale " << scale;
        EXPECT_GT(off, 0) << "scale " << scale;
    }
}

// The side of a float point within a float step of a plane, at scales from far below 1 to near
// the largest floats, with the plane's points close together far from the origin, and far along a
// small plane: the integer paths that settle what double cannot (the triple product in 128 bits
// with edges just below and above its limit, the plane's row in 128 bits, GMP) give the side of the
// meet of the point's three axis planes, each way the plane faces.
TEST(PlanePredicatesFinePointsTest, APointByAPlaneIsOnTheSideOfTheMeetOfItsAxisPlanesAtEveryScale)
{
    struct Case {
        const char *name;
        int exponent;   // the plane's points spread over about 2^exponent
        float offset;   // and lie this far from the origin
        float reach = 1; // the points looked at lie up to this many spreads from them
    };
    const Case cases[] = {
        {"tiny", -100, 0},
        {"small", -20, 0},
        {"unit", 0, 0},
        {"edges by 2^41", 40, 0},
        {"edges by 2^51", 50, 0},
        {"large", 80, 0},
        {"huge", 120, 0},
        {"close far out", 0, 1e6f},
        {"fine far out", -4, 3e4f},
        {"far along a small plane", 0, 0, 0x1p20f},
    };
    for (const Case &c : cases) {
        const float s = std::ldexp(1.0f, c.exponent);
        const P3 a = {{c.offset + 1.25f * s, c.offset - 0.5f * s, c.offset + 0.75f * s}};
        const P3 b = {{c.offset - 0.375f * s, c.offset + 1.5f * s, c.offset + 0.25f * s}};
        const P3 d = {{c.offset + 0.5f * s, c.offset + 0.625f * s, c.offset - 1.125f * s}};
        const CZNExactPlane plane = CZNExactPlane::Through(a.v, b.v, d.v);
        int sides[3] = {0, 0, 0};
        for (const float t : {0.125f, 0.3f, 0.5f, 0.77f})
            for (const float u : {0.0f, 0.2f, 0.45f}) {
                P3 q;
                for (int k = 0; k < 3; ++k)
                    q.v[k] = a.v[k] + (b.v[k] - a.v[k]) * t * c.reach + (d.v[k] - a.v[k]) * u * c.reach;
                for (int step = 0; step < 27; ++step) {
                    P3 p = q;
                    for (int k = 0, m = step; k < 3; ++k, m /= 3)
                        if (m % 3 != 0)
                            p.v[k] = std::nextafter(p.v[k], m % 3 == 1 ? -HUGE_VALF : HUGE_VALF);
                    const CZNExactPlane x = CZNExactPlane::Axis(0, p.v[0]), y = CZNExactPlane::Axis(1, p.v[1]),
                                        z = CZNExactPlane::Axis(2, p.v[2]);
                    const int side = ZnSideOfMeet(x, y, z, plane);
                    ASSERT_EQ(ZnSideOfPoint(p.v, plane), side) << c.name << ", t " << t << ", u " << u << ", step " << step;
                    ASSERT_EQ(ZnSideOfPoint(p.v, plane.Flipped()), -side) << c.name << ", t " << t << ", u " << u;
                    ++sides[side + 1];
                }
            }
        // Points within a step of the plane lie on both sides of it.
        EXPECT_GT(sides[0], 0) << c.name;
        EXPECT_GT(sides[2], 0) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Origins, PlanePredicatesTest, ::testing::Values(0.0f, 10000.0f, 100000.0f),
                         [](const ::testing::TestParamInfo<float> &info) {
                             return info.param == 0.0f ? std::string("AtTheOrigin")
                                                       : "At" + std::to_string(static_cast<int>(info.param));
                         });

} // namespace
