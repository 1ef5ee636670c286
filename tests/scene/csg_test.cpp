/*
 * Tests the BSP-tree CSG operations on brushes: splitting a solid along a plane, clipping two
 * solids' trees against each other for union and intersection, carving one solid by another,
 * merging split fragments back and asking whether polygons of one solid lie inside another. Trees
 * are built from brushes with BuildFromBrush, the operation runs, and the resulting polygons are
 * judged with the solid_checks helpers. OpenEdges must find no unmatched edge, with T-junctions
 * tolerated when its flag is true, and SurfaceVolume must add up, as in union = A + B -
 * intersection. The pair and touch suites run each case with both orders of the two solids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "scene/brush.h"
#include "scene/bsp_carve.h"
#include "scene/bsp_tree.h"
#include "scene/geometry.h"
#include "solid_checks.h"
#include "support/shapes.h"

namespace
{

using BrushMaker = std::function<std::unique_ptr<ZNBRUSH>()>;

// Volume of a prism over a regular polygon with that many sides inscribed in the radius: sides
// triangles of area r² sin(2π / sides) / 2, times height; 16 sides, radius 4 and height 10 give
// about 489.8.
double CylinderVolume(float radius, float height, int sides)
{
    return 0.5 * sides * radius * radius * std::sin(2.0 * 3.14159265358979323846 / sides) * height;
}

// Checks the checkers: a closed 10 x 10 x 10 box has no open edge and volume 1000.
TEST(SolidChecksTest, SeeOpenAndDoubledSurfaces)
{
    auto box = MakeBox({0, 0, 0}, {10, 10, 10});
    ZnSurface surface = SurfaceOf(*box);
    EXPECT_EQ(OpenEdges(surface, false), "");
    EXPECT_NEAR(SurfaceVolume(surface), 1000.0, 1e-9);
    // Without face 0 the box is open even with T-junctions tolerated.
    ZnSurface open(surface.begin() + 1, surface.end());
    EXPECT_NE(OpenEdges(open, true), "");
    // One face present twice is reported too.
    ZnSurface doubled = Join(surface, {surface[0]});
    EXPECT_NE(OpenEdges(doubled, true), "");
    // Two boxes side by side, the small one against the middle of the big one's face: closed
    // only when the T-junctions are allowed for, once the faces in contact are gone.
    auto small = MakeBox({10, 0, 0}, {15, 5, 5});
    ZnSurface pair = Join(SurfaceOf(*box), SurfaceOf(*small));
    EXPECT_NE(OpenEdges(pair, true), "");
}

// ---------------------------------------------------------------------------------------------
// Splitting a brush along a plane

struct SplitCase {
    const char *name;
    BrushMaker make;
    D3DXVECTOR3 point;
    D3DXVECTOR3 normal; // unit length
};

// Failing cases print their name, not their bytes.
void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClipBrushTest : public ::testing::TestWithParam<SplitCase>
{
};

// ClipBrush cuts the tree's solid by the plane through point with the given normal, leaves the
// pieces as polygon lists in m_FrontResult and m_BackResult and returns 1; both pieces must be
// closed and non-empty, with volumes adding up to the whole within a relative 1e-4.
TEST_P(ClipBrushTest, TwoClosedPiecesMakeTheWhole)
{
    const SplitCase &c = GetParam();
    auto brush = c.make();
    const double whole = SurfaceVolume(SurfaceOf(*brush));
    ASSERT_GT(whole, 0.0);
    CZNBSPTREE tree;
    ASSERT_EQ(tree.BuildFromBrush(brush.get()), 1);
    EXPECT_EQ(tree.ClipBrush(&c.point, &c.normal), 1);

    const ZnSurface front = SurfaceOfList(tree.m_FrontResult), back = SurfaceOfList(tree.m_BackResult);
    EXPECT_EQ(OpenEdges(front, true), "");
    EXPECT_EQ(OpenEdges(back, true), "");
    const double vf = SurfaceVolume(front), vb = SurfaceVolume(back);
    EXPECT_GT(vf, 0.0);
    EXPECT_GT(vb, 0.0);
    EXPECT_NEAR(vf + vb, whole, whole * 1e-4);

    // Each piece lies on its side of the plane; its cap is on the plane facing the other piece.
    for (const CZNBSPPOLYGON *p = tree.m_FrontResult; p; p = p->m_Next)
        for (int i = 0; i < p->m_VertexCount; ++i)
            EXPECT_NE(
                ClassifyPointPlane({p->m_Vertices[i].x, p->m_Vertices[i].y, p->m_Vertices[i].z}, c.normal, c.point),
                ZNPLANE_BACK);
    // No vertex of the back piece may be in front of the plane; vertices on the plane are allowed
    // for both pieces.
    for (const CZNBSPPOLYGON *p = tree.m_BackResult; p; p = p->m_Next)
        for (int i = 0; i < p->m_VertexCount; ++i)
            EXPECT_NE(
                ClassifyPointPlane({p->m_Vertices[i].x, p->m_Vertices[i].y, p->m_Vertices[i].z}, c.normal, c.point),
                ZNPLANE_FRONT);
    // The front piece's cap is its polygon facing against the normal, dot below -0.999, and there
    // must be exactly one such polygon.
    int caps = 0;
    for (const CZNBSPPOLYGON *p = tree.m_FrontResult; p; p = p->m_Next)
        if (D3DXVec3Dot(&p->m_Normal, &c.normal) < -0.999f)
            ++caps;
    EXPECT_EQ(caps, 1);

    // The tree's own polygons are untouched.
    EXPECT_NEAR(SurfaceVolume(SurfaceOf(tree)), whole, whole * 1e-6);
}

const SplitCase kSplitCases[] = {
    {"CubeThroughCentre",
     [] {
         return MakeBox({-1, -1, -1}, {1, 1, 1});
     },
     {0, 0, 0},
     {0, 0, 1}},
    {"CylinderOffCentre",
     [] {
         return MakeCylinder({0, 0, 0}, 10, 20);
     },
     {3.3f, 0, 0},
     {1, 0, 0}},
    {"RotatedCylinderAcrossItsAxis",
     [] {
         return Rotated(MakeCylinder({0, 0, 0}, 10, 20), 17, 0, 0);
     },
     {0, 7.5f, 1},
     {0, 1, 0}},
    {"WedgeObliquely",
     [] {
         return MakeWedge({0, 0, 0}, {20, 10, 30});
     },
     {6, 3, 10},
     {0.6f, 0, 0.8f}},
    {"RotatedBoxObliquely",
     [] {
         return Rotated(MakeBox({0, 0, 0}, {10, 20, 30}), 0, 17, 0);
     },
     {4, 9, 12},
     {0, 0.8f, 0.6f}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, ClipBrushTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A cube of side 2 cut at z = 0 gives two halves of 2 x 2 x 1, volume 4, each with four cut sides,
// the uncut end and one cap: six polygons.
TEST(ClipBrushTest, CubeThroughItsCentreGivesSixPolygonsPerPiece)
{
    auto cube = MakeBox({-1, -1, -1}, {1, 1, 1});
    CZNBSPTREE tree;
    ASSERT_EQ(tree.BuildFromBrush(cube.get()), 1);
    const D3DXVECTOR3 point(0, 0, 0), normal(0, 0, 1);
    EXPECT_EQ(tree.ClipBrush(&point, &normal), 1);
    const ZnSurface front = SurfaceOfList(tree.m_FrontResult), back = SurfaceOfList(tree.m_BackResult);
    ASSERT_EQ(front.size(), 6u);
    ASSERT_EQ(back.size(), 6u);
    // No T-junctions: the cap meets the cut faces corner to corner.
    EXPECT_EQ(OpenEdges(front, false), "");
    EXPECT_EQ(OpenEdges(back, false), "");
    EXPECT_NEAR(SurfaceVolume(front), 4.0, 1e-5);
    EXPECT_NEAR(SurfaceVolume(back), 4.0, 1e-5);

    // A second split replaces the first pieces.
    const D3DXVECTOR3 miss(0, 0, 5);
    // z = 5 is past the cube's top at z = 1, so the whole cube, volume 8 and six faces, lies
    // behind, no cap is made and the front list is null.
    tree.ClipBrush(&miss, &normal);
    EXPECT_EQ(tree.m_FrontResult, nullptr);
    EXPECT_EQ(SurfaceOfList(tree.m_BackResult).size(), 6u);
    EXPECT_NEAR(SurfaceVolume(SurfaceOfList(tree.m_BackResult)), 8.0, 1e-5);
}

struct CrowdedCase {
    const char *name;
    short corners; // of the prism's bottom face
    // ClipBrush's expected return: 1 for a split, -1 for a failed one.
    int result;
};

void PrintTo(const CrowdedCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClipCrowdedFaceTest : public ::testing::TestWithParam<CrowdedCase>
{
};

// Cut at z = 110 the bottom face leaves its corner C in front and needs corners + 1 vertices
// behind: one more than a face holds fails the whole split, which then has no pieces at all.
TEST_P(ClipCrowdedFaceTest, AFaceThatCannotBeSplitFailsTheSplit)
{
    ZNBRUSH prism;
    ZnBuildCrowdedPrism(prism, GetParam().corners);
    ASSERT_EQ(prism.GetFace(0)->GetVertexCount(), GetParam().corners);
    CZNBSPTREE tree;
    ASSERT_EQ(tree.BuildFromBrush(&prism), 1);
    const D3DXVECTOR3 point(0, 0, 110), normal(0, 0, 1);
    EXPECT_EQ(tree.ClipBrush(&point, &normal), GetParam().result);
    // A failed split must leave both result lists null, so no partial piece is left behind.
    if (GetParam().result < 0) {
        EXPECT_EQ(tree.m_FrontResult, nullptr);
        EXPECT_EQ(tree.m_BackResult, nullptr);
        return;
    }
    const ZnSurface front = SurfaceOfList(tree.m_FrontResult), back = SurfaceOfList(tree.m_BackResult);
    EXPECT_EQ(OpenEdges(front, true), "");
    EXPECT_EQ(OpenEdges(back, true), "");
    EXPECT_NEAR(SurfaceVolume(front) + SurfaceVolume(back), SurfaceVolume(SurfaceOf(prism)), 1.0);
}

// 0x7FFF is the largest short, the type of a face's vertex count, so the bottom face cannot take
// one vertex more and the split returns -1; 1000 corners leave room and the split returns 1.
INSTANTIATE_TEST_SUITE_P(Faces, ClipCrowdedFaceTest,
                         ::testing::Values(CrowdedCase{"ThousandCorners", 1000, 1},
                                           CrowdedCase{"MostCornersAFaceHolds", 0x7FFF, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ClipBrushTest, FaceOnThePlaneGoesToTheSideOfItsSolid)
{
    auto cube = MakeBox({0, 0, 0}, {4, 4, 4});
    CZNBSPTREE tree;
    ASSERT_EQ(tree.BuildFromBrush(cube.get()), 1);
    // The plane of the +x face: the cube lies behind it; no cap is added.
    const D3DXVECTOR3 point(4, 0, 0), normal(1, 0, 0);
    tree.ClipBrush(&point, &normal);
    EXPECT_EQ(tree.m_FrontResult, nullptr);
    const ZnSurface back = SurfaceOfList(tree.m_BackResult);
    // The +x face lying on the plane stays with the back piece, which keeps just the cube's six
    // faces.
    EXPECT_EQ(back.size(), 6u);
    EXPECT_EQ(OpenEdges(back, false), "");
    // The same plane turned round: the cube lies in front.
    const D3DXVECTOR3 reversed(-1, 0, 0);
    // Reversing the normal sends the whole cube, 4 x 4 x 4 = 64, to the front list and leaves the
    // back list null.
    tree.ClipBrush(&point, &reversed);
    EXPECT_EQ(tree.m_BackResult, nullptr);
    EXPECT_NEAR(SurfaceVolume(SurfaceOfList(tree.m_FrontResult)), 64.0, 1e-4);
}

// ---------------------------------------------------------------------------------------------
// Clipping trees against each other

// The surface kept when each brush's tree clips the other's polygons: the union with
// keepOutside 1, the intersection with 0. Split fragments that both survived are merged back.
ZnSurface Combine(ZNBRUSH &a, ZNBRUSH &b, int keepOutside)
{
    CZNBSPTREE ta, tb;
    EXPECT_EQ(ta.BuildFromBrush(&a), 1);
    EXPECT_EQ(tb.BuildFromBrush(&b), 1);
    // Each call must return 1; the two differ only in the tree used and in the last argument, 0
    // for the first and 1 for the second.
    EXPECT_EQ(ta.ClipTree(ta.m_RootNode, nullptr, &tb, keepOutside, 0), 1);
    EXPECT_EQ(tb.ClipTree(tb.m_RootNode, nullptr, &ta, keepOutside, 1), 1);
    ta.MergeSplitFragments();
    tb.MergeSplitFragments();
    // The result is the live polygons left in both trees, joined into one surface.
    return Join(SurfaceOf(ta), SurfaceOf(tb));
}

struct PairCase {
    const char *name;
    BrushMaker a;
    BrushMaker b;
    double intersection; // expected volume of A ∩ B; negative when only the identity is checked
};

// Failing cases print their name, not their bytes.
void PrintTo(const PairCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClipTreeTest : public ::testing::TestWithParam<PairCase>
{
};

// For each order, union and intersection must both be closed with T-junctions tolerated, meet vu =
// va + vb - vi within 1e-4 of va + vb, and stay in bounds: the intersection no bigger than the
// smaller solid, the union no smaller than the bigger.
TEST_P(ClipTreeTest, UnionAndIntersectionAreClosedAndAddUp)
{
    const PairCase &c = GetParam();
    auto a = c.a();
    auto b = c.b();
    const double va = SurfaceVolume(SurfaceOf(*a)), vb = SurfaceVolume(SurfaceOf(*b));
    const double scale = va + vb;

    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "B clips first" : "A clips first");
        ZNBRUSH &first = swapped ? *b : *a;
        ZNBRUSH &second = swapped ? *a : *b;
        const ZnSurface both = Combine(first, second, 1);
        const ZnSurface common = Combine(first, second, 0);
        EXPECT_EQ(OpenEdges(both, true), "");
        EXPECT_EQ(OpenEdges(common, true), "");
        const double vu = SurfaceVolume(both), vi = SurfaceVolume(common);
        EXPECT_NEAR(vu, va + vb - vi, scale * 1e-4);
        // The intersection may come out slightly negative, down to -1e-6 of the two volumes' sum.
        EXPECT_GE(vi, -scale * 1e-6);
        EXPECT_LE(vi, std::min(va, vb) * (1 + 1e-4));
        EXPECT_GE(vu, std::max(va, vb) * (1 - 1e-4));
        if (c.intersection >= 0) {
            EXPECT_NEAR(vi, c.intersection, scale * 1e-4);
        }
    }
    // The brushes themselves are untouched.
    EXPECT_NEAR(SurfaceVolume(SurfaceOf(*a)), va, 1e-9);
}

// What carving a by b leaves of a's tree; b's tree is left untouched.
ZnSurface Carved(ZNBRUSH &a, ZNBRUSH &b)
{
    CZNBSPTREE ta, tb;
    EXPECT_EQ(ta.BuildFromBrush(&a), 1);
    EXPECT_EQ(tb.BuildFromBrush(&b), 1);
    // The carve works on a's tree within a's stored box and takes b's tree with b's stored box as
    // the carver.
    CZNBSPCARVE carve(&ta, a.GetBoundingBox(0));
    carve.Carve(ZNBSPCARVER{&tb, b.GetBoundingBox(0)});
    // b's tree still holds one polygon per face of b, so carving adds no fragments to the carver.
    EXPECT_EQ(tb.m_PolygonCount, b.GetFaceCount());
    EXPECT_EQ(SurfaceOf(tb).size(), b.GetFaceCount());
    return SurfaceOf(ta);
}

// Carving must leave a closed surface whose volume is the carved solid's minus the common part,
// the common part coming from Combine on separate trees: 1000 - 125 = 875 for the overlapping
// boxes.
TEST_P(ClipTreeTest, CarveLeavesTheDifference)
{
    const PairCase &c = GetParam();
    auto a = c.a();
    auto b = c.b();
    const double va = SurfaceVolume(SurfaceOf(*a)), vb = SurfaceVolume(SurfaceOf(*b));
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "A carves B" : "B carves A");
        ZNBRUSH &carved = swapped ? *b : *a;
        ZNBRUSH &carver = swapped ? *a : *b;
        const double common = SurfaceVolume(Combine(carved, carver, 0));
        const ZnSurface left = Carved(carved, carver);
        EXPECT_EQ(OpenEdges(left, true), "");
        EXPECT_NEAR(SurfaceVolume(left), (swapped ? vb : va) - common, (va + vb) * 1e-4);
    }
}

// OverlappingBoxes share a 5 x 5 x 5 corner, 125; BoxesSharingFacePlanes overlap 5 x 10 x 10 =
// 500; ContainedBox is 6 x 4 x 2 = 48; -1 leaves the intersection of the turned shapes to the sum
// check alone.
const PairCase kPairCases[] = {
    {"OverlappingBoxes",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({5, 5, 5}, {15, 15, 15});
     },
     125.0},
    {"BoxesSharingFacePlanes",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({5, 0, 0}, {15, 10, 10});
     },
     500.0},
    {"IdenticalBoxes",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     1000.0},
    {"DisjointBoxes",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({20, 0, 0}, {30, 10, 10});
     },
     0.0},
    {"ContainedBox",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({2, 3, 4}, {8, 7, 6});
     },
     6.0 * 4.0 * 2.0},
    {"FaceTouchingBoxes",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({10, 2, 2}, {15, 7, 7});
     },
     0.0},
    {"BoxAndRotatedBox",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return Rotated(MakeBox({4, 3, 4}, {14, 8, 12}), 0, 17, 0);
     },
     -1.0},
    {"BoxAndCylinderThroughIt",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         // Radius 4 and height 14 from y = -2, so the part from y = 0 to 10 lies in the box and
         // the expected volume is that of a 16-sided prism 10 high.
         return MakeCylinder({5, -2, 5}, 4, 14);
     },
     CylinderVolume(4, 10, 16)},
    {"BoxAndRotatedCylinder",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return Rotated(MakeCylinder({8, -5, 3}, 4, 20), 17, 0, 17);
     },
     -1.0},
    {"WedgeAndBox",
     [] {
         return MakeWedge({0, 0, 0}, {20, 10, 10});
     },
     [] {
         return MakeBox({5, 2, -3}, {12, 20, 6});
     },
     -1.0},
};

INSTANTIATE_TEST_SUITE_P(Pairs, ClipTreeTest, ::testing::ValuesIn(kPairCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Solids that only touch, face on face, along an edge or at a point, share no volume: their
// intersection has no faces at all, while their union and the carve of one by the other keep
// both solids whole.
struct TouchCase {
    const char *name;
    BrushMaker a;
    BrushMaker b;
    bool faceContact; // the contact is an area, so the union is a closed surface
};

void PrintTo(const TouchCase &c, std::ostream *os)
{
    *os << c.name;
}

// Turned by non-grid angles about (5, 10, 5), a point of the contact in the cases above.
std::unique_ptr<ZNBRUSH> TurnedAboutContact(std::unique_ptr<ZNBRUSH> brush)
{
    D3DXVECTOR3 pivot(5, 10, 5);
    // Both brushes of the turned case go through here with the same pivot and angles, so they keep
    // touching after the turn.
    brush->Rotate(11, 0, 17, &pivot, 0);
    ZnFinishBrush(*brush);
    return brush;
}

class TouchingSolidsTest : public ::testing::TestWithParam<TouchCase>
{
};

// For touching solids the intersection must hold no polygon at all, not even a flat sheet; the
// union's volume is the plain sum, and carving one by the other leaves it whole and closed.
TEST_P(TouchingSolidsTest, IntersectionIsEmptyUnionAndCarveKeepBoth)
{
    const TouchCase &c = GetParam();
    auto a = c.a();
    auto b = c.b();
    const double va = SurfaceVolume(SurfaceOf(*a)), vb = SurfaceVolume(SurfaceOf(*b));
    const double scale = va + vb;

    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "B clips first" : "A clips first");
        ZNBRUSH &first = swapped ? *b : *a;
        ZNBRUSH &second = swapped ? *a : *b;
        const double vFirst = swapped ? vb : va;

        const ZnSurface common = Combine(first, second, 0);
        EXPECT_EQ(common.size(), 0u) << "a sheet of volume " << SurfaceVolume(common);

        const ZnSurface both = Combine(first, second, 1);
        EXPECT_NEAR(SurfaceVolume(both), va + vb, scale * 1e-4);
        if (c.faceContact) {
            EXPECT_EQ(OpenEdges(both, true), "");
        }

        const ZnSurface left = Carved(first, second);
        EXPECT_EQ(OpenEdges(left, true), "");
        EXPECT_NEAR(SurfaceVolume(left), vFirst, scale * 1e-4);
    }
}

// BoxesOverlappingFacesOffset puts the second box's bottom on the first's top at y = 10, with the
// two faces overlapping over x 4 to 10 and z 3 to 10.
const TouchCase kTouchCases[] = {
    {"BoxesFaceOnFace",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({10, 0, 0}, {20, 10, 10});
     },
     true},
    {"SmallBoxOnABoxFace",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({10, 2, 2}, {15, 7, 7});
     },
     true},
    {"BoxesOverlappingFacesOffset",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({4, 10, 3}, {14, 16, 13});
     },
     true},
    {"BoxesAlongAnEdge",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({10, 10, 0}, {20, 20, 10});
     },
     false},
    {"BoxesAtACorner",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({10, 10, 10}, {20, 20, 20});
     },
     true},
    {"WedgeSlopeOnABoxEdge",
     [] {
         return MakeWedge({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({5, 5, 0}, {10, 10, 10});
     },
     false},
    {"WedgeEdgeOnABoxFace",
     [] {
         return MakeWedge({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({10, -5, 0}, {20, 5, 10});
     },
     false},
    {"WedgeOnABoxTop",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeWedge({2, 10, -3}, {12, 16, 7});
     },
     true},
    {"WedgesSlopeOnSlope",
     [] {
         return MakeWedge({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return Rotated(MakeWedge({0, 0, 0}, {10, 10, 10}), 0, 0, 180);
     },
     true},
    {"CylinderOnABoxTop",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         // The base is centred at (5, 10, 5) on the box's top, and radius 4 keeps it inside the 10
         // x 10 face.
         return MakeCylinder({5, 10, 5}, 4, 6);
     },
     true},
    {"CylinderSideOnABoxFace",
     [] {
         return MakeCylinder({0, 0, 5}, 5, 10);
     },
     [] {
         return MakeBox({5, 0, 0}, {15, 10, 10});
     },
     false},
    {"TurnedCylinderOnATurnedBox",
     [] {
         return TurnedAboutContact(MakeBox({0, 0, 0}, {10, 10, 10}));
     },
     [] {
         return TurnedAboutContact(MakeCylinder({5, 10, 5}, 3, 5));
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Pairs, TouchingSolidsTest, ::testing::ValuesIn(kTouchCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ClipTreeTest, InsideAndOutsideOfOneSolidSplitTheOther)
{
    // B's polygons outside A and inside A together are all of B's surface.
    auto a = MakeBox({0, 0, 0}, {10, 10, 10});
    auto b = Rotated(MakeCylinder({6, 2, 5}, 5, 10), 0, 0, 17);
    CZNBSPTREE ta, outside, inside;
    ASSERT_EQ(ta.BuildFromBrush(a.get()), 1);
    ASSERT_EQ(outside.BuildFromBrush(b.get()), 1);
    ASSERT_EQ(inside.BuildFromBrush(b.get()), 1);
    // The same tree ta clips one copy of B keeping what lies outside A and another keeping what
    // lies inside; joined they must close up to B's volume within 1e-2.
    ASSERT_EQ(ta.ClipTree(ta.m_RootNode, nullptr, &outside, 1, 0), 1);
    ASSERT_EQ(ta.ClipTree(ta.m_RootNode, nullptr, &inside, 0, 0), 1);
    const ZnSurface kept = Join(SurfaceOf(outside), SurfaceOf(inside));
    EXPECT_EQ(OpenEdges(kept, true), "");
    EXPECT_NEAR(SurfaceVolume(kept), SurfaceVolume(SurfaceOf(*b)), 1e-2);
    // A's planes split some of B's faces, so the outside tree ends up with more polygons than B
    // has faces.
    EXPECT_GT(outside.m_PolygonCount, b->GetFaceCount());
}

// ClipTree returns 0 when the other tree has no polygons, when the clipping tree has none, or when
// the other tree is null, and ta keeps its six faces.
TEST(ClipTreeTest, TreesWithoutPolygonsClipNothing)
{
    auto a = MakeBox({0, 0, 0}, {1, 1, 1});
    CZNBSPTREE ta, empty;
    ASSERT_EQ(ta.BuildFromBrush(a.get()), 1);
    EXPECT_EQ(ta.ClipTree(0, nullptr, &empty, 1, 0), 0);
    EXPECT_EQ(empty.ClipTree(0, nullptr, &ta, 1, 0), 0);
    EXPECT_EQ(ta.ClipTree(0, nullptr, nullptr, 1, 0), 0);
    EXPECT_EQ(SurfaceOf(ta).size(), 6u);
}

TEST(MergeSplitFragmentsTest, RestoresAFaceBothOfWhoseFragmentsSurvived)
{
    // B sticks out past A's +x plane but lies wholly above A: A's +x node splits B's faces that
    // cross x = 10, and both halves survive because they are outside A.
    auto a = MakeBox({0, 0, 0}, {10, 10, 10});
    auto b = MakeBox({5, 12, 0}, {15, 20, 10});
    CZNBSPTREE ta, tb;
    ASSERT_EQ(ta.BuildFromBrush(a.get()), 1);
    ASSERT_EQ(tb.BuildFromBrush(b.get()), 1);
    ASSERT_EQ(ta.ClipTree(ta.m_RootNode, nullptr, &tb, 1, 0), 1);
    // Splitting appends fragments after the six original polygons and marks each split original
    // m_Deleted, with m_FrontFragment and m_BackFragment holding fragment indices of 6 or more.
    ASSERT_GT(tb.m_PolygonCount, 6u);
    int split = 0;
    for (DWORD i = 0; i < 6; ++i)
        if (tb.m_Polygons[i]->m_Deleted) {
            ++split;
            EXPECT_GE(tb.m_Polygons[i]->m_FrontFragment, 6);
            EXPECT_GE(tb.m_Polygons[i]->m_BackFragment, 6);
        }
    // B spans x 5 to 15 across A's plane x = 10, so its ±y and ±z faces are split while its ±x
    // faces at x = 5 and 15 are not: four in all.
    EXPECT_EQ(split, 4);
    EXPECT_EQ(OpenEdges(SurfaceOf(tb), true), "");

    // After merging, the six originals are live again and every fragment is deleted; the restored
    // 10 x 8 x 10 box has volume 800 and closes without T-junction tolerance.
    tb.MergeSplitFragments();
    for (DWORD i = 0; i < tb.m_PolygonCount; ++i)
        EXPECT_EQ(tb.m_Polygons[i]->m_Deleted, i < 6 ? 0 : 1) << "polygon " << i;
    EXPECT_EQ(OpenEdges(SurfaceOf(tb), false), "");
    EXPECT_NEAR(SurfaceVolume(SurfaceOf(tb)), 800.0, 1e-3);
}

// Where a fragment of a split face was removed as inside A, merging leaves that face in its
// pieces.
TEST(MergeSplitFragmentsTest, KeepsFacesWhoseFragmentWasRemoved)
{
    auto a = MakeBox({0, 0, 0}, {10, 10, 10});
    auto b = MakeBox({5, 5, 5}, {15, 15, 15});
    CZNBSPTREE ta, tb;
    ASSERT_EQ(ta.BuildFromBrush(a.get()), 1);
    ASSERT_EQ(tb.BuildFromBrush(b.get()), 1);
    ASSERT_EQ(ta.ClipTree(ta.m_RootNode, nullptr, &tb, 1, 0), 1);
    const ZnSurface before = SurfaceOf(tb);
    tb.MergeSplitFragments();
    // Each of B's three faces that reach into A lost a corner square: nothing to restore.
    for (DWORD i = 0; i < 6; ++i) {
        const bool reachesIn = i == 0 || i == 2 || i == 4; // the -x, -y and -z faces
        EXPECT_EQ(tb.m_Polygons[i]->m_Deleted, reachesIn ? 1 : 0) << "face " << i;
    }
    // Merging changes nothing here, so the volume is as before within 1e-6.
    EXPECT_NEAR(SurfaceVolume(SurfaceOf(tb)), SurfaceVolume(before), 1e-6);
}

// ---------------------------------------------------------------------------------------------
// Overlap test

struct InsideCase {
    const char *name;
    BrushMaker a;
    BrushMaker b;
    bool bInA; // some polygon of B has a part inside A
    bool aInB;
};

// Failing cases print their name, not their bytes.
void PrintTo(const InsideCase &c, std::ostream *os)
{
    *os << c.name;
}

class AnyPolygonInsideTest : public ::testing::TestWithParam<InsideCase>
{
};

// AnyPolygonInside(other) tells whether some polygon of the other tree has a part inside this
// tree's solid, and must leave both trees without added fragments.
TEST_P(AnyPolygonInsideTest, TellsWhetherTheSolidsMeet)
{
    const InsideCase &c = GetParam();
    auto a = c.a();
    auto b = c.b();
    CZNBSPTREE ta, tb;
    ASSERT_EQ(ta.BuildFromBrush(a.get()), 1);
    ASSERT_EQ(tb.BuildFromBrush(b.get()), 1);
    EXPECT_EQ(ta.AnyPolygonInside(&tb), c.bInA);
    EXPECT_EQ(tb.AnyPolygonInside(&ta), c.aInB);
    // The test leaves both trees as they were.
    EXPECT_EQ(ta.m_PolygonCount, a->GetFaceCount());
    EXPECT_EQ(tb.m_PolygonCount, b->GetFaceCount());
}

const InsideCase kInsideCases[] = {
    {"OverlappingByHalf",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({5, 0, 0}, {15, 10, 10});
     },
     true, true},
    {"OverlappingCorner",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({8, 8, 8}, {18, 18, 18});
     },
     true, true},
    {"RotatedBoxCrossing",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return Rotated(MakeBox({8, 2, 2}, {16, 8, 8}), 0, 17, 0);
     },
     true, true},
    // Surfaces in contact count as meeting, as touching boxes do.
    {"FaceTouching",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({10, 0, 0}, {20, 10, 10});
     },
     true, true},
    {"EdgeTouching",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({10, 10, 0}, {20, 20, 10});
     },
     false, false},
    {"Distant",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({50, 50, 50}, {60, 60, 60});
     },
     false, false},
    // Only the inner solid's polygons lie inside the other.
    {"Contained",
     [] {
         return MakeBox({0, 0, 0}, {10, 10, 10});
     },
     [] {
         return MakeBox({2, 2, 2}, {8, 8, 8});
     },
     true, false},
    {"CylinderNearACorner",
     [] {
         return MakeCylinder({0, 0, 0}, 5, 10);
     },
     [] {
         // The box's corner at x = z = 4 is √32, about 5.66, from the cylinder's axis, beyond its
         // radius of 5, so neither solid reaches into the other.
         return MakeBox({4, 0, 4}, {10, 10, 10});
     },
     false, false},
};

INSTANTIATE_TEST_SUITE_P(Pairs, AnyPolygonInsideTest, ::testing::ValuesIn(kInsideCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
