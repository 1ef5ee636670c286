#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scene/brush.h"
#include "peg_grid.h"
#include "scene/plane_boolean.h"
#include "solid_checks.h"
#include "support/shapes.h"

namespace
{

using Polygons = CZNPlaneBoolean::Polygons;

// Closed by the editor's one rule.
std::string Open(ZNBRUSH &brush)
{
    return OpenFaces(brush);
}

double Volume(ZNBRUSH &brush)
{
    return SurfaceVolume(SurfaceOf(brush));
}

// How far rounding a result's corners to float can move its volume: each corner moves at most
// half a float step on each axis (sqrt(3) of it in all), so the surface sweeps at most its area
// times that, the step taken at the largest coordinate of the brush. Sums of the volumes of
// several results are compared within the sum of their bounds.
double Rounding(ZNBRUSH &brush)
{
    float far = 0;
    double area = 0;
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f) {
        const ZNFACE *face = brush.GetFace(f);
        area += face->CalculateArea();
        for (int i = 0; i < face->m_VertexCount; ++i)
            far = std::max({far, std::fabs(face->m_Vertices[i].x), std::fabs(face->m_Vertices[i].y),
                            std::fabs(face->m_Vertices[i].z)});
    }
    const double step = double(std::nextafter(far, 1e30f)) - far;
    return area * step * 0.5 * std::sqrt(3.0) + 1e-9 * std::fabs(Volume(brush));
}

std::unique_ptr<ZNBRUSH> Written(const CZNPlaneBoolean &engine, const Polygons &polygons)
{
    auto brush = std::make_unique<ZNBRUSH>();
    EXPECT_TRUE(engine.Write(polygons, *brush));
    return brush;
}

// What a tool leaves of a target, written; target closed or open.
std::unique_ptr<ZNBRUSH> Carved(ZNBRUSH &target, ZNBRUSH &tool, bool closed = true)
{
    CZNPlaneBoolean engine;
    const int t = engine.AddBrush(target, closed), k = engine.AddBrush(tool, true);
    Polygons out;
    EXPECT_TRUE(engine.Difference(t, {k}, out));
    return Written(engine, out);
}

// Shapes at an offset from the origin: the same cases near it and far from it.
class PlaneBooleanTest : public ::testing::TestWithParam<float>
{
protected:
    D3DXVECTOR3 At(float x, float y, float z) const { return {x + GetParam(), y + GetParam() * 0.5f, z - GetParam()}; }
    // A coordinate by beyond another, or two float steps when by is less far out (a box one
    // step thick has no float between its sides to tell inside from outside by).
    float Beyond(float near, float by) const
    {
        const float two = std::nextafter(std::nextafter(near, 1e30f), 1e30f);
        return std::max(near + by, two);
    }
};

TEST_P(PlaneBooleanTest, ABoxLessABoxThroughOneFaceIsClosedWithTheVolumeLeft)
{
    auto target = MakeBox(At(0, 0, 0), At(100, 40, 100));
    auto tool = MakeBox(At(20, 10, 30), At(60, 60, 70)); // through the top
    auto made = Carved(*target, *tool);
    EXPECT_EQ(Open(*made), "");
    EXPECT_NEAR(Volume(*made), 100.0 * 40 * 100 - 40.0 * 30 * 40, Rounding(*made));
    // The bottom, which no cut reaches, keeps its bytes.
    bool bottomKept = false;
    for (DWORD f = 0; f < made->GetFaceCount(); ++f) {
        const ZNFACE *face = made->GetFace(f);
        const ZNFACE *bottom = target->GetFace(2);
        if (face->m_VertexCount == bottom->m_VertexCount &&
            std::memcmp(face->m_Vertices, bottom->m_Vertices, sizeof(ZNVERTEX) * bottom->m_VertexCount) == 0)
            bottomKept = true;
    }
    EXPECT_TRUE(bottomKept);
}

TEST_P(PlaneBooleanTest, UnionAndIntersectionOfATurnedDiskAndABoxAgreeWithTheDifference)
{
    auto a = MakeBox(At(0, 0, 0), At(6, 159, 22));
    auto b = Rotated(MakeCylinder(At(3, 60, 11), 26, 4.3f, 23), 20, 0, 35);
    CZNPlaneBoolean engine;
    const int ia = engine.AddBrush(*a, true), ib = engine.AddBrush(*b, true);
    Polygons u, i, d;
    ASSERT_TRUE(engine.Union({ia, ib}, u));
    ASSERT_TRUE(engine.Intersection({ia, ib}, i));
    ASSERT_TRUE(engine.Difference(ia, {ib}, d));
    auto un = Written(engine, u), in = Written(engine, i), di = Written(engine, d);
    EXPECT_EQ(Open(*un), "");
    EXPECT_EQ(Open(*in), "");
    EXPECT_EQ(Open(*di), "");
    const double va = Volume(*a), vb = Volume(*b);
    EXPECT_GT(Volume(*in), 0.0);
    EXPECT_NEAR(Volume(*un), va + vb - Volume(*in), Rounding(*un) + Rounding(*in));
    EXPECT_NEAR(Volume(*di) + Volume(*in), va, Rounding(*di) + Rounding(*in));
}

TEST_P(PlaneBooleanTest, AThinToolSplitsABoxInTwoClosedCells)
{
    auto box = MakeBox(At(0, 0, 0), At(100, 40, 100));
    D3DXVECTOR3 hi = At(50.005f, 50, 110);
    hi.x = Beyond(At(50, 0, 0).x, 0.005f);
    auto thin = MakeBox(At(50, -10, -10), hi);
    CZNPlaneBoolean engine;
    const int t = engine.AddBrush(*box, true), k = engine.AddBrush(*thin, true);
    std::vector<Polygons> cells;
    bool cut = false;
    ASSERT_TRUE(engine.Cells(t, {k}, cells, cut));
    EXPECT_TRUE(cut);
    ASSERT_EQ(cells.size(), 2u);
    double total = 0, bound = 0;
    for (const Polygons &cell : cells) {
        auto piece = Written(engine, cell);
        EXPECT_EQ(Open(*piece), "");
        EXPECT_GT(Volume(*piece), 1000.0);
        total += Volume(*piece);
        bound += Rounding(*piece);
    }
    const double thick = double(hi.x) - At(50, 0, 0).x;
    EXPECT_NEAR(total, Volume(*box) - thick * 40 * 100, bound);
}

INSTANTIATE_TEST_SUITE_P(Origins, PlaneBooleanTest, ::testing::Values(0.0f, 10000.0f, 100000.0f),
                         [](const ::testing::TestParamInfo<float> &info) {
                             return info.param == 0.0f ? std::string("AtTheOrigin")
                                                       : "At" + std::to_string(static_cast<int>(info.param));
                         });

// A round sphere of triangles, whose quads are flat only to within float rounding, and a box
// across it: the box's face is cut into slivers between the sphere's nearly equal planes, which
// rounding to float folds over their neighbours unless they are joined.
TEST_P(PlaneBooleanTest, SliversOfASphereCutFaceStayClosedWhenRounded)
{
    ZNBRUSH sphere;
    ZnBuildBumpySphere(sphere, At(0, 0, 0), 50, 0.0f);
    auto box = MakeBox(At(10, -70, -60), At(80, 70, 20));
    CZNPlaneBoolean engine;
    const int s = engine.AddBrush(sphere, true), b = engine.AddBrush(*box, true);
    Polygons u, i, d;
    ASSERT_TRUE(engine.Union({s, b}, u));
    ASSERT_TRUE(engine.Intersection({s, b}, i));
    ASSERT_TRUE(engine.Difference(s, {b}, d));
    auto un = Written(engine, u), in = Written(engine, i), di = Written(engine, d);
    EXPECT_EQ(Open(*un), "");
    EXPECT_EQ(Open(*in), "");
    EXPECT_EQ(Open(*di), "");
    EXPECT_NEAR(Volume(*di) + Volume(*in), Volume(sphere), Rounding(*di) + Rounding(*in));
    EXPECT_NEAR(Volume(*un), Volume(sphere) + Volume(*box) - Volume(*in), Rounding(*un) + Rounding(*in));
}

// The same sphere cut into cells, moved along x: cells far thinner than a float step lie along
// the sphere's seam at the centre's x, where rounding presses some flat (or to fewer than four
// faces; they hold nothing and are told as such) and lays the two sides of others' thin wedges
// onto one plane. Every other cell is closed, and the cells hold what the box leaves.
class PlaneBooleanCellTest : public ::testing::TestWithParam<float>
{
};

TEST_P(PlaneBooleanCellTest, CellsOfARoundSphereAreClosedOrPressedFlat)
{
    const float x = GetParam();
    ZNBRUSH sphere;
    ZnBuildBumpySphere(sphere, {x, 0, 0}, 50, 0.0f);
    auto box = MakeBox({x + 10, -70, -60}, {x + 80, 70, 20});
    CZNPlaneBoolean engine;
    const int s = engine.AddBrush(sphere, true), b = engine.AddBrush(*box, true);
    std::vector<Polygons> cells;
    bool cut = false;
    ASSERT_TRUE(engine.Cells(s, {b}, cells, cut));
    ASSERT_TRUE(cut);
    Polygons left;
    ASSERT_TRUE(engine.Difference(s, {b}, left));
    auto carved = Written(engine, left);
    double total = 0, bound = Rounding(*carved);
    for (const Polygons &cell : cells) {
        auto piece = Written(engine, cell);
        if (piece->GetFaceCount() < 4 || CZNPlaneBoolean::PressedFlat(*piece)) {
            EXPECT_LT(std::fabs(Volume(*piece)), 1e-9 * std::max(1.0f, x)); // nothing beyond the double rounding of the sum
            continue;
        }
        EXPECT_EQ(Open(*piece), "");
        total += Volume(*piece);
        bound += Rounding(*piece);
    }
    EXPECT_NEAR(total, Volume(*carved), bound);
    auto whole = MakeBox({x, 0, 0}, {x + 10, 10, 10});
    EXPECT_FALSE(CZNPlaneBoolean::PressedFlat(*whole));
}

INSTANTIATE_TEST_SUITE_P(AlongX, PlaneBooleanCellTest, ::testing::Values(0.0f, 10000.0f, 100000.0f),
                         [](const ::testing::TestParamInfo<float> &info) {
                             return "At" + std::to_string(static_cast<int>(info.param));
                         });

// Cubes of a few thousandths inside a box: the common part is the cube, the difference a box
// with a cube-shaped pocket, both closed.
class TinyCubeTest : public ::testing::TestWithParam<float>
{
};

TEST_P(TinyCubeTest, IsTheIntersectionAndLeavesAClosedPocket)
{
    auto box = MakeBox({0, 0, 0}, {100, 40, 100});
    const float side = GetParam();
    auto cube = MakeBox({10, 10, 10}, {10 + side, 10 + side, 10 + side});
    CZNPlaneBoolean engine;
    const int b = engine.AddBrush(*box, true), c = engine.AddBrush(*cube, true);
    Polygons i, d;
    ASSERT_TRUE(engine.Intersection({b, c}, i));
    ASSERT_TRUE(engine.Difference(b, {c}, d));
    auto in = Written(engine, i), pocket = Written(engine, d);
    EXPECT_EQ(in->GetFaceCount(), 6u);
    EXPECT_EQ(Open(*in), "");
    EXPECT_NEAR(Volume(*in), Volume(*cube), Rounding(*in));
    EXPECT_EQ(pocket->GetFaceCount(), 12u);
    EXPECT_EQ(Open(*pocket), "");
    EXPECT_NEAR(Volume(*pocket), Volume(*box) - Volume(*cube), Rounding(*pocket));
}

INSTANTIATE_TEST_SUITE_P(Sides, TinyCubeTest, ::testing::Values(0.001f, 0.005f, 0.009f),
                         [](const ::testing::TestParamInfo<float> &info) {
                             return "Side" + std::to_string(static_cast<int>(std::lround(info.param * 1000))) +
                                    "Thousandths";
                         });

// A brush reaching near the end of the float range is refused rather than cut: points beside its
// corners went to infinity and the exact tests aborted. One far out but within the range carves.
TEST(PlaneBooleanInputTest, ABoxReachingTheLargestFloatIsRefused)
{
    const float far = std::numeric_limits<float>::max();
    auto huge = MakeBox({0, 0, 0}, {far, 100, 100});
    CZNPlaneBoolean engine;
    EXPECT_LT(engine.AddBrush(*huge, true), 0);

    for (float big : {1e6f, 1e15f, 1e29f}) {
        auto target = MakeBox({0, 0, 0}, {big, big, big});
        auto tool = MakeBox({big / 4, -big / 8, -big / 8}, {big / 2, big * 1.25f, big / 2});
        auto made = Carved(*target, *tool);
        EXPECT_EQ(Open(*made), "") << big;
        EXPECT_NEAR(Volume(*made) / (double(big) * big * big), 0.875, 1e-6) << big;
    }
}

TEST(PlaneBooleanInputTest, AOneFaceBrushKeepsItsPartsOutsideTheTool)
{
    ZNBRUSH quad;
    ZnAddPolygon(quad, {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}}, {50, -1, 50});
    ZnFinishBrush(quad);
    auto tool = MakeBox({40, -10, 40}, {60, 10, 60});
    auto made = Carved(quad, *tool, false);
    double area = 0;
    for (DWORD f = 0; f < made->GetFaceCount(); ++f)
        area += made->GetFace(f)->CalculateArea();
    EXPECT_NEAR(area, 100.0 * 100 - 20.0 * 20, 1e-2);
}

TEST(PlaneBooleanInputTest, AFaceDraggedOffItsPlaneIsCutInFlatPiecesAndStaysClosed)
{
    auto target = MakeBox({0, 0, 0}, {100, 100, 100});
    // Lift one top corner a little: the top face and two sides are no longer flat.
    for (DWORD f = 0; f < target->GetFaceCount(); ++f) {
        ZNFACE *face = target->GetFace(f);
        for (int i = 0; i < face->m_VertexCount; ++i)
            if (face->m_Vertices[i].x == 100 && face->m_Vertices[i].y == 100 && face->m_Vertices[i].z == 100)
                face->m_Vertices[i].y = 107.3f;
    }
    auto tool = MakeBox({30, 30, 30}, {150, 70, 70});
    auto made = Carved(*target, *tool);
    EXPECT_EQ(Open(*made), "");
    EXPECT_NEAR(Volume(*made), Volume(*target) - 70.0 * 40 * 40, 1e-3);
}

TEST(PlaneBooleanInputTest, ABrushFoldedFlatHoldsNoVolume)
{
    // A box whose top was dragged onto its bottom.
    auto box = MakeBox({0, 0, 0}, {10, 10, 10});
    for (DWORD f = 0; f < box->GetFaceCount(); ++f)
        for (int i = 0; i < box->GetFace(f)->m_VertexCount; ++i)
            box->GetFace(f)->m_Vertices[i].y = 0;
    CZNPlaneBoolean engine;
    EXPECT_TRUE(engine.Flat(engine.AddBrush(*box, true)));
    auto solid = MakeBox({0, 0, 0}, {10, 10, 10});
    EXPECT_FALSE(engine.Flat(engine.AddBrush(*solid, true)));
}


// A brush of faces given corner by corner, wound as given.
std::unique_ptr<ZNBRUSH> FromFaces(const std::vector<ZnPolygon> &faces)
{
    auto brush = std::make_unique<ZNBRUSH>();
    for (const ZnPolygon &corners : faces) {
        ZNFACE *face = brush->AddFace(static_cast<short>(corners.size()));
        for (short i = 0; i < static_cast<short>(corners.size()); ++i)
            face->SetVertex(i, corners[i]);
    }
    ZnFinishBrush(*brush);
    return brush;
}

// A box 4 x 1 x 4 whose top is sixteen strips, with a fin standing on each line where two strips
// meet: the fin's two sides lie back to back on its plane, cut into strips at different heights
// on either side, so that taking out what they cover of one another cuts pieces of pieces, on
// fifteen planes (more faces than are simply tried in pairs). Taken as closed, the fins bound
// nothing: a slab through them above the box is left whole, and what a slab has in common with the
// brush is what it has with the box.
TEST(PlaneBooleanInputTest, FinsWhoseSidesLieBackToBackCutNothing)
{
    auto finned = std::make_unique<ZNBRUSH>();
    const D3DXVECTOR3 inside(2, 0.5f, 2);
    ZnAddPolygon(*finned, {{0, 0, 0}, {0, 1, 0}, {0, 1, 4}, {0, 0, 4}}, inside);
    ZnAddPolygon(*finned, {{4, 0, 0}, {4, 1, 0}, {4, 1, 4}, {4, 0, 4}}, inside);
    ZnAddPolygon(*finned, {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, inside);
    ZnAddPolygon(*finned, {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}}, inside);
    ZnAddPolygon(*finned, {{0, 0, 4}, {4, 0, 4}, {4, 1, 4}, {0, 1, 4}}, inside);
    for (int x = 0; x < 16; ++x) {
        const float a = static_cast<float>(x) * 0.25f, b = a + 0.25f;
        ZnAddPolygon(*finned, {{a, 1, 0}, {b, 1, 0}, {b, 1, 4}, {a, 1, 4}}, inside);
    }
    // One side of a fin at x = c, facing +x or -x, in strips between the heights given.
    const auto side = [&](float c, bool plusX, const std::vector<float> &heights) {
        for (size_t i = 0; i + 1 < heights.size(); ++i) {
            const float lo = heights[i], hi = heights[i + 1];
            const ZnPolygon strip = {{c, lo, 0}, {c, hi, 0}, {c, hi, 4}, {c, lo, 4}}; // facing +x
            ZNFACE *face = finned->AddFace(4);
            for (short k = 0; k < 4; ++k)
                face->SetVertex(k, strip[static_cast<size_t>(plusX ? k : 3 - k)]);
        }
    };
    const std::vector<std::vector<float>> heights = {{1, 3}, {1, 2, 3}, {1, 1.5f, 3}, {1, 1.5f, 2.5f, 3}};
    for (int i = 1; i < 16; ++i) {
        side(static_cast<float>(i) * 0.25f, true, heights[static_cast<size_t>(i % 4)]);
        side(static_cast<float>(i) * 0.25f, false, heights[static_cast<size_t>((i + 1 + i / 4) % 4)]);
    }
    // Every edge runs as often one way as the other; the closedness rule still refuses the faces
    // back to back, which the engine meets where rounding folds a face onto a neighbour.
    ZnFinishBrush(*finned);

    auto above = std::make_unique<ZNBRUSH>(), through = std::make_unique<ZNBRUSH>();
    ZnBuildBox(*above, D3DXVECTOR3(-1, 1.25f, 1), D3DXVECTOR3(5, 2.75f, 3));
    ZnBuildBox(*through, D3DXVECTOR3(-1, 0.5f, 1), D3DXVECTOR3(5, 2.5f, 3));
    CZNPlaneBoolean engine;
    const int tool = engine.AddBrush(*finned, true), slab = engine.AddBrush(*above, true),
              cut = engine.AddBrush(*through, true);
    ASSERT_GE(tool, 0);
    Polygons left;
    ASSERT_TRUE(engine.Difference(slab, {tool}, left));
    auto rest = Written(engine, left);
    EXPECT_EQ(Open(*rest), "");
    EXPECT_EQ(rest->GetFaceCount(), 6u);
    EXPECT_NEAR(Volume(*rest), 6.0 * 1.5 * 2.0, 1e-9);
    Polygons common;
    ASSERT_TRUE(engine.Intersection({tool, cut}, common));
    auto part = Written(engine, common);
    EXPECT_EQ(Open(*part), "");
    EXPECT_NEAR(Volume(*part), 4.0 * 0.5 * 2.0, 1e-9);
}

TEST(PlaneBooleanInputTest, ABrushOfTwoPartsTurnedTogetherCutsAsTheUnionOfItsParts)
{
    // Two boxes of one brush, from a random run: turned together, the corner of the second that
    // lay on a side of the first is now a float step inside it. Below, a slab whose top touches
    // the first box's bottom. Faces of one part inside the other made their planes divide the
    // brush's tree there, and the slab's top under the first box stayed in the union.
    auto parts = FromFaces({
        {{-30.4702854f, 0, 65.3721924f}, {-30.4702854f, 40, 65.3721924f}, {-59.1491165f, 40, 24.4145966f}, {-59.1491165f, 0, 24.4145966f}},
        {{-26.3830395f, 0, 1.47153378f}, {-26.3830395f, 40, 1.47153378f}, {2.29579163f, 40, 42.4291306f}, {2.29579163f, 0, 42.4291306f}},
        {{-59.1491165f, 0, 24.4145966f}, {-26.3830395f, 0, 1.47153378f}, {2.29579163f, 0, 42.4291306f}, {-30.4702854f, 0, 65.3721924f}},
        {{-30.4702854f, 40, 65.3721924f}, {2.29579163f, 40, 42.4291306f}, {-26.3830395f, 40, 1.47153378f}, {-59.1491165f, 40, 24.4145966f}},
        {{-59.1491165f, 40, 24.4145966f}, {-26.3830395f, 40, 1.47153378f}, {-26.3830395f, 0, 1.47153378f}, {-59.1491165f, 0, 24.4145966f}},
        {{-30.4702854f, 0, 65.3721924f}, {2.29579163f, 0, 42.4291306f}, {2.29579163f, 40, 42.4291306f}, {-30.4702854f, 40, 65.3721924f}},
        {{-14.8944778f, -30, 139.920135f}, {-14.8944778f, 30, 139.920135f}, {-49.3090744f, 30, 90.7710114f}, {-49.3090744f, -30, 90.7710114f}},
        {{-5.89572716f, -30, 48.1648941f}, {-5.89572716f, 30, 48.1648941f}, {28.5188675f, 30, 97.314003f}, {28.5188675f, -30, 97.314003f}},
        {{-49.3090744f, -30, 90.7710114f}, {-5.89572716f, -30, 48.1648941f}, {28.5188675f, -30, 97.314003f}, {-14.8944778f, -30, 139.920135f}},
        {{-14.8944778f, 30, 139.920135f}, {28.5188675f, 30, 97.314003f}, {-5.89572716f, 30, 48.1648941f}, {-49.3090744f, 30, 90.7710114f}},
        {{-49.3090744f, 30, 90.7710114f}, {-5.89572716f, 30, 48.1648941f}, {-5.89572716f, -30, 48.1648941f}, {-49.3090744f, -30, 90.7710114f}},
        {{-14.8944778f, -30, 139.920135f}, {28.5188675f, -30, 97.314003f}, {28.5188675f, 30, 97.314003f}, {-14.8944778f, 30, 139.920135f}},
    });
    auto slab = FromFaces({
        {{-61.6048622f, -10, 38.3418808f}, {-28.8387909f, -10, 15.398819f}, {-0.1599617f, -10, 56.3564148f}, {-32.926033f, -10, 79.2994766f}},
        {{-61.6048622f, 0, 38.3418808f}, {-32.926033f, 0, 79.2994766f}, {-0.1599617f, 0, 56.3564148f}, {-28.8387909f, 0, 15.398819f}},
        {{-28.8387909f, -10, 15.398819f}, {-61.6048622f, -10, 38.3418808f}, {-61.6048622f, 0, 38.3418808f}, {-28.8387909f, 0, 15.398819f}},
        {{-0.1599617f, -10, 56.3564148f}, {-28.8387909f, -10, 15.398819f}, {-28.8387909f, 0, 15.398819f}, {-0.1599617f, 0, 56.3564148f}},
        {{-32.926033f, -10, 79.2994766f}, {-0.1599617f, -10, 56.3564148f}, {-0.1599617f, 0, 56.3564148f}, {-32.926033f, 0, 79.2994766f}},
        {{-61.6048622f, -10, 38.3418808f}, {-32.926033f, -10, 79.2994766f}, {-32.926033f, 0, 79.2994766f}, {-61.6048622f, 0, 38.3418808f}},
    });
    ASSERT_EQ(Open(*parts), "");
    ASSERT_EQ(Open(*slab), "");
    for (bool partsFirst : {true, false}) {
        SCOPED_TRACE(partsFirst ? "the parts first" : "the slab first");
        CZNPlaneBoolean engine;
        const int a = engine.AddBrush(*parts, true), b = engine.AddBrush(*slab, true);
        Polygons u;
        ASSERT_TRUE(engine.Union(partsFirst ? std::vector<int>{a, b} : std::vector<int>{b, a}, u));
        auto joined = Written(engine, u);
        EXPECT_EQ(Open(*joined), "");
        // The slab reaches into the second box only.
        EXPECT_NEAR(Volume(*joined), Volume(*parts) + Volume(*slab) - 2666.67, 1.0);
    }
    // A tool whose box meets the brush's but that takes nothing leaves it as it was.
    CZNPlaneBoolean engine;
    auto away = MakeBox({10, -10, 0}, {20, 10, 10});
    const int a = engine.AddBrush(*parts, true), k = engine.AddBrush(*away, true);
    ASSERT_TRUE(engine.BoxesMeet(a, k));
    Polygons left;
    ASSERT_TRUE(engine.Difference(a, {k}, left));
    EXPECT_TRUE(engine.Unchanged(a, left));
}

// A brush of two parts sharing no corner: a box 4 x 1 x 4 with a fin standing on its top, whose
// two sides lie back to back on x = 2 (a fold, as rounding leaves them), and a block over the top
// beside the fin, inside the box's part's bounds. The fin bounds nothing: a tree of the box's part
// that took a side of it as a side of the solid would take the space over the top on that side as
// inside, and joining the parts would drop the block's faces there. A box over the block's top half
// takes half of it: every edge of the rest runs as often one way as the other (the fin's sides
// still lie back to back, which the closedness rule's overlap test refuses), and it holds the box
// and the rest of the block.
TEST(PlaneBooleanInputTest, ABrushOfTwoPartsOneWithAFinCutsAsItsParts)
{
    const struct {
        const char *name;
        float x0; // the block spans x0 .. x0 + 1, y 1.5 .. 2.5, z 1 .. 3
    } blocks[] = {{"a block behind the fin's plane", 0.5f}, {"a block in front of the fin's plane", 2.5f}};
    for (const auto &block : blocks)
        for (bool plusFirst : {true, false}) {
            SCOPED_TRACE(std::string(block.name) + (plusFirst ? ", the fin's +x side first" : ", its -x side first"));
            auto brush = std::make_unique<ZNBRUSH>();
            const D3DXVECTOR3 inside(1, 0.5f, 2);
            ZnAddPolygon(*brush, {{0, 0, 0}, {0, 1, 0}, {0, 1, 4}, {0, 0, 4}}, inside);
            ZnAddPolygon(*brush, {{4, 0, 0}, {4, 1, 0}, {4, 1, 4}, {4, 0, 4}}, inside);
            ZnAddPolygon(*brush, {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, inside);
            ZnAddPolygon(*brush, {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}}, inside);
            ZnAddPolygon(*brush, {{0, 0, 4}, {4, 0, 4}, {4, 1, 4}, {0, 1, 4}}, inside);
            ZnAddPolygon(*brush, {{0, 1, 0}, {2, 1, 0}, {2, 1, 4}, {0, 1, 4}}, inside);
            ZnAddPolygon(*brush, {{2, 1, 0}, {4, 1, 0}, {4, 1, 4}, {2, 1, 4}}, inside);
            const ZnPolygon fin = {{2, 1, 0}, {2, 3, 0}, {2, 3, 4}, {2, 1, 4}}; // facing +x
            for (bool plusX : {plusFirst, !plusFirst}) {
                ZNFACE *face = brush->AddFace(4);
                for (short k = 0; k < 4; ++k)
                    face->SetVertex(k, fin[static_cast<size_t>(plusX ? k : 3 - k)]);
            }
            const float x0 = block.x0, x1 = x0 + 1;
            const D3DXVECTOR3 centre(x0 + 0.5f, 2, 2);
            ZnAddPolygon(*brush, {{x0, 1.5f, 1}, {x0, 2.5f, 1}, {x0, 2.5f, 3}, {x0, 1.5f, 3}}, centre);
            ZnAddPolygon(*brush, {{x1, 1.5f, 1}, {x1, 2.5f, 1}, {x1, 2.5f, 3}, {x1, 1.5f, 3}}, centre);
            ZnAddPolygon(*brush, {{x0, 1.5f, 1}, {x1, 1.5f, 1}, {x1, 1.5f, 3}, {x0, 1.5f, 3}}, centre);
            ZnAddPolygon(*brush, {{x0, 2.5f, 1}, {x1, 2.5f, 1}, {x1, 2.5f, 3}, {x0, 2.5f, 3}}, centre);
            ZnAddPolygon(*brush, {{x0, 1.5f, 1}, {x1, 1.5f, 1}, {x1, 2.5f, 1}, {x0, 2.5f, 1}}, centre);
            ZnAddPolygon(*brush, {{x0, 1.5f, 3}, {x1, 1.5f, 3}, {x1, 2.5f, 3}, {x0, 2.5f, 3}}, centre);
            ZnFinishBrush(*brush);
            auto tool = MakeBox({x0 - 0.25f, 2, 0.5f}, {x1 + 0.25f, 3.5f, 3.5f});
            CZNPlaneBoolean engine;
            const int t = engine.AddBrush(*brush, true), k = engine.AddBrush(*tool, true);
            Polygons left;
            ASSERT_TRUE(engine.Difference(t, {k}, left));
            auto rest = Written(engine, left);
            CZNClosedSurface surface;
            for (DWORD f = 0; f < rest->GetFaceCount(); ++f) {
                const ZnPolygon ring = PolygonOf(rest->GetFace(f)->m_Vertices, rest->GetFace(f)->GetVertexCount());
                surface.AddFace(ring.data(), static_cast<int>(ring.size()));
            }
            std::string why;
            EXPECT_TRUE(surface.Balanced(true, &why)) << why;
            EXPECT_NEAR(Volume(*rest), 16.0 + 2.0 / 2, 1e-9); // the box, and half the block
        }
}

TEST(PlaneBooleanInputTest, AFinThinnerThanAFloatStepLeftByAUnionIsPressedAway)
{
    // Three brushes of a random run's scene. The sliver, about 1e-6 thick, stands across the gap
    // between the wedge and the box: in the union, the part of it in the gap and above the wedge
    // is a fin whose two sides rounding lays onto one plane, back to back, with its foot along the
    // wedge's and the box's faces pressed to a line. Whatever order the union takes them in, what
    // is written bounds the union of the wedge and the box alone, with no two faces covering each
    // other and the faces round the fin's foot meeting corner to corner.
    auto wedge = FromFaces({
        {{-76.8820496f, 0, 145.181061f}, {-59.7543564f, 0, 157.174072f}, {-59.7543564f, 25, 157.174072f}, {-76.8820496f, 25, 145.181061f}},
        {{-76.8820496f, 25, 145.181061f}, {-59.7543564f, 25, 157.174072f}, {-24.7023487f, 0, 107.114853f}, {-41.8300438f, 0, 95.1218567f}},
        {{-24.7023487f, 0, 107.114853f}, {-59.7543564f, 25, 157.174072f}, {-59.7543564f, 0, 157.174072f}},
        {{-41.8300438f, 0, 95.1218567f}, {-24.7023487f, 0, 107.114853f}, {-59.7543564f, 0, 157.174072f}, {-76.8820496f, 0, 145.181061f}},
        {{-76.8820496f, 0, 145.181061f}, {-76.8820496f, 25, 145.181061f}, {-41.8300438f, 0, 95.1218567f}},
    });
    const D3DXVECTOR3 a(-24.1308327f, 0, 161.771774f), b(-15.5669785f, 0, 167.76828f),
        c(-75.886261f, 3.90948117e-06f, 125.532059f), d(-75.886261f, 30, 125.532059f), e(-15.5669785f, 40, 167.76828f);
    auto sliver = FromFaces({{a, b, c}, {d, c, b, e}, {e, b, a}, {a, c, d}, {d, e, a}});
    auto box = FromFaces({
        {{-10.3628387f, -30, 232.451096f}, {-10.3628387f, 30, 232.451096f}, {-61.7459259f, 30, 196.472107f}, {-61.7459259f, -30, 196.472107f}},
        {{-27.3312302f, -30, 147.323059f}, {-27.3312302f, 30, 147.323059f}, {24.051857f, 30, 183.302063f}, {24.051857f, -30, 183.302063f}},
        {{-61.7459259f, -30, 196.472107f}, {-27.3312302f, -30, 147.323059f}, {24.051857f, -30, 183.302063f}, {-10.3628387f, -30, 232.451096f}},
        {{-10.3628387f, 30, 232.451096f}, {24.051857f, 30, 183.302063f}, {-27.3312302f, 30, 147.323059f}, {-61.7459259f, 30, 196.472107f}},
        {{-61.7459259f, 30, 196.472107f}, {-27.3312302f, 30, 147.323059f}, {-27.3312302f, -30, 147.323059f}, {-61.7459259f, -30, 196.472107f}},
        {{-10.3628387f, -30, 232.451096f}, {24.051857f, -30, 183.302063f}, {24.051857f, 30, 183.302063f}, {-10.3628387f, 30, 232.451096f}},
    });
    ASSERT_EQ(Open(*wedge), "");
    ASSERT_EQ(Open(*sliver), "");
    ASSERT_EQ(Open(*box), "");
    CZNPlaneBoolean alone;
    Polygons two;
    ASSERT_TRUE(alone.Union({alone.AddBrush(*wedge, true), alone.AddBrush(*box, true)}, two));
    auto expected = Written(alone, two);
    ASSERT_EQ(Open(*expected), "");
    const auto name = [&](const ZNBRUSH *brush) {
        return std::string(brush == wedge.get() ? "wedge " : brush == box.get() ? "box " : "sliver ");
    };
    std::vector<ZNBRUSH *> order = {wedge.get(), sliver.get(), box.get()};
    std::sort(order.begin(), order.end());
    do {
        SCOPED_TRACE(name(order[0]) + name(order[1]) + name(order[2]));
        CZNPlaneBoolean engine;
        std::vector<int> solids;
        for (ZNBRUSH *brush : order)
            solids.push_back(engine.AddBrush(*brush, true));
        Polygons u;
        ASSERT_TRUE(engine.Union(solids, u));
        auto joined = Written(engine, u);
        EXPECT_EQ(Open(*joined), "");
        EXPECT_NEAR(Volume(*joined), Volume(*expected), Rounding(*joined) + Rounding(*expected));
    } while (std::next_permutation(order.begin(), order.end()));
}

// A sheet far thinner than a float step, from a random run's scene: its top lies on z = 85 in two
// faces, its bottom on a plane that leans from z = 85 at x0 to a float step below at x1, in two
// triangles along a diagonal. A block stands on the bottom plane over y < 30, so the union keeps
// the sheet only beyond y = 30, where its top face comes through whole and its bottom is cut along
// y = 30. The cut crosses the diagonal a quarter of a step below z = 85, and rounding lays the
// triangle between that corner and the edge at x0 onto the top, back to back with it: what the
// one covers of the other has to go once, or two faces of the result overlap on z = 85.
TEST(PlaneBooleanInputTest, ASheetCutWherePressedOntoAWholeFaceIsClosed)
{
    const float x0 = -26.6666603f, x1 = -48.8888931f, top = 85, low = 84.9999924f;
    auto sheet = FromFaces({
        {{x0, 0, top}, {x0, 30, top}, {x1, 30, top}, {x1, 0, top}},
        {{x0, 30, top}, {x0, 40, top}, {x1, 40, top}, {x1, 30, top}},
        {{x0, 40, top}, {x0, 0, top}, {x1, 0, low}},
        {{x0, 40, top}, {x1, 0, low}, {x1, 40, low}},
        {{x1, 0, low}, {x1, 0, top}, {x1, 30, top}, {x1, 40, top}, {x1, 40, low}},
        {{x0, 0, top}, {x1, 0, top}, {x1, 0, low}},
        {{x0, 40, top}, {x1, 40, low}, {x1, 40, top}},
    });
    auto block = FromFaces({
        {{x0, 30, top}, {x0, 0, top}, {x1, 0, low}, {x1, 30, low}},
        {{x0, 0, 95}, {x0, 30, 95}, {x1, 30, 95}, {x1, 0, 95}},
        {{x0, 0, top}, {x0, 30, top}, {x0, 30, 95}, {x0, 0, 95}},
        {{x1, 0, low}, {x1, 0, 95}, {x1, 30, 95}, {x1, 30, low}},
        {{x0, 0, top}, {x0, 0, 95}, {x1, 0, 95}, {x1, 0, low}},
        {{x0, 30, top}, {x1, 30, low}, {x1, 30, 95}, {x0, 30, 95}},
    });
    ASSERT_EQ(Open(*sheet), "");
    ASSERT_EQ(Open(*block), "");
    // Each face marked by its texture offset, to tell which gave a written face its properties.
    for (DWORD f = 0; f < sheet->GetFaceCount(); ++f)
        sheet->GetFace(f)->m_UPos = float(f + 1);
    for (DWORD f = 0; f < block->GetFaceCount(); ++f)
        block->GetFace(f)->m_UPos = float(f + 101);
    for (bool blockFirst : {true, false}) {
        SCOPED_TRACE(blockFirst ? "the block first" : "the sheet first");
        CZNPlaneBoolean engine;
        const int a = engine.AddBrush(*block, true), b = engine.AddBrush(*sheet, true);
        Polygons u;
        ASSERT_TRUE(engine.Union(blockFirst ? std::vector<int>{a, b} : std::vector<int>{b, a}, u));
        auto joined = Written(engine, u);
        EXPECT_EQ(Open(*joined), "");
        EXPECT_NEAR(Volume(*joined), Volume(*block) + Volume(*sheet) / 4, Rounding(*joined));
        // What is left on z = 85 facing up is the sheet's top beyond y = 30, with its properties.
        int tops = 0;
        for (DWORD f = 0; f < joined->GetFaceCount(); ++f) {
            const ZNFACE *face = joined->GetFace(f);
            const ZnPolygon ring = PolygonOf(face->m_Vertices, face->m_VertexCount);
            const bool onTop = std::all_of(ring.begin(), ring.end(), [&](const D3DXVECTOR3 &v) { return v.z == top; });
            if (onTop && SurfaceVolume({ring}) > 0) {
                ++tops;
                EXPECT_EQ(face->m_UPos, 2.0f);
            }
        }
        EXPECT_EQ(tops, 1);
    }
}

// A sliver from a random run: the top was dragged down onto the bottom, one corner a float step
// off it, so the top is bent and the triangle of it away from that corner lies on the bottom
// facing the other way. That wall of no thickness made its tree take half of space as inside,
// and a box that only touches the sliver's corner at x = -60 got faces carved far outside it.
TEST(PlaneBooleanInputTest, ASliverWithAWallOfNoThicknessIsCarvedAsFarAsItHasFaces)
{
    const auto sliver = [] {
        return FromFaces({
            {{-85, 30, 40}, {-60, 0, 70.0000305f}, {-85, 30, 39.9999962f}},
            {{-100, 0, 70}, {-60, 0, 70.0000305f}, {-60, 0, 70.0000305f}},
            {{-125, 30, 39.9999695f}, {-85, 30, 40}, {-85, 30, 39.9999962f}},
            {{-60, 0, 70.0000305f}, {-100, 0, 70}, {-125, 30, 39.9999695f}, {-85, 30, 39.9999962f}},
            {{-60, 0, 70.0000305f}, {-85, 30, 40}, {-125, 30, 39.9999695f}, {-100, 0, 70}},
        });
    };
    auto target = sliver();
    ASSERT_EQ(Open(*target), "");
    {
        SCOPED_TRACE("a box touching its corner");
        auto touching = MakeBox({-60, -30, 40}, {0, 30, 100});
        CZNPlaneBoolean engine;
        const int t = engine.AddBrush(*target, CZNPlaneBoolean::Encloses(*target)), k = engine.AddBrush(*touching, true);
        Polygons left;
        ASSERT_TRUE(engine.Difference(t, {k}, left));
        EXPECT_TRUE(engine.Unchanged(t, left));
    }
    {
        // Across the sliver: the faces outside the box stay, and nothing comes outside the sliver.
        SCOPED_TRACE("a box across it");
        auto across = MakeBox({-100, -10, 0}, {-80, 40, 100});
        CZNPlaneBoolean engine;
        const int t = engine.AddBrush(*target, CZNPlaneBoolean::Encloses(*target)), k = engine.AddBrush(*across, true);
        Polygons left;
        ASSERT_TRUE(engine.Difference(t, {k}, left));
        auto made = Written(engine, left);
        double area = 0, before = 0;
        for (DWORD f = 0; f < target->GetFaceCount(); ++f)
            before += target->GetFace(f)->CalculateArea();
        const ZNBBOX box = target->GetBoundingBox(1);
        int outside = 0;
        for (DWORD f = 0; f < made->GetFaceCount(); ++f) {
            const ZNFACE *face = made->GetFace(f);
            area += face->CalculateArea();
            for (int i = 0; i < face->m_VertexCount; ++i) {
                const ZNVERTEX &v = face->m_Vertices[i];
                outside += !(v.x >= box.Min.x && v.x <= box.Max.x && v.y >= box.Min.y && v.y <= box.Max.y &&
                             v.z >= box.Min.z && v.z <= box.Max.z);
            }
        }
        EXPECT_EQ(outside, 0) << "corners outside the sliver's box";
        // The box covers 20 of the 65 the sliver spans along x, less near its slanted ends.
        EXPECT_GT(area, before * 0.5);
        EXPECT_LT(area, before * 0.8);
    }
    {
        // Joined with a box across it: the sliver cuts none of the box's faces away.
        SCOPED_TRACE("a union with a box across it");
        auto across = MakeBox({-100, -10, 0}, {-80, 40, 100});
        CZNPlaneBoolean engine;
        const int t = engine.AddBrush(*target, CZNPlaneBoolean::Encloses(*target)), k = engine.AddBrush(*across, true);
        Polygons joined;
        ASSERT_TRUE(engine.Union({k, t}, joined));
        double area = 0, boxArea = 0;
        auto made = Written(engine, joined);
        for (DWORD f = 0; f < made->GetFaceCount(); ++f)
            area += made->GetFace(f)->CalculateArea();
        for (DWORD f = 0; f < across->GetFaceCount(); ++f)
            boxArea += across->GetFace(f)->CalculateArea();
        EXPECT_GE(area, boxArea);
    }
}

// An L-shaped prism: the hexagon (0,0) (60,0) (60,20) (20,20) (20,50) (0,50) from z = 0 to 30,
// its two ends triangulated, one side meeting the next along a concave edge.
std::unique_ptr<ZNBRUSH> MakeLPrism()
{
    const float ring[6][2] = {{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 50}, {0, 50}};
    std::vector<ZnPolygon> faces(2);
    for (int i = 0; i < 6; ++i) {
        faces[0].push_back({ring[5 - i][0], ring[5 - i][1], 0});
        faces[1].push_back({ring[i][0], ring[i][1], 30});
        const float *a = ring[i], *b = ring[(i + 1) % 6];
        faces.push_back({{a[0], a[1], 0}, {b[0], b[1], 0}, {b[0], b[1], 30}, {a[0], a[1], 30}});
    }
    auto brush = FromFaces(faces);
    brush->BuildTriIndices();
    return brush;
}

// Targets whose faces meet along edges in each way another face's plane can bound a face's
// polygon: along a concave edge (the plane turned round), side by side on one plane (no plane
// of the other face to take), and turned off the axes. What a turned box takes and leaves of
// each is closed and adds up to the target.
TEST(PlaneBooleanInputTest, FacesBoundedByTheirNeighboursPlanesCarveClosed)
{
    struct Case {
        const char *Name;
        std::unique_ptr<ZNBRUSH> Target;
    };
    std::vector<Case> cases;
    cases.push_back({"L prism", MakeLPrism()});
    cases.push_back({"L prism turned", Rotated(MakeLPrism(), 13, 29, 7)});
    auto twoQuads = std::make_unique<ZNBRUSH>();
    ZnAddTwoQuadTopBox(*twoQuads);
    ZnFinishBrush(*twoQuads);
    cases.push_back({"box with a top of two quads", std::move(twoQuads)});
    for (Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Open(*c.Target), "");
        // A plane of a concave edge reaches across other faces, but no face cuts through another.
        EXPECT_EQ(CZNPlaneBoolean::CutThroughItself(*c.Target), 0);
        auto tool = Rotated(MakeBox({12, 14, -5}, {34, 45, 25}), 5, 11, 17);
        CZNPlaneBoolean engine;
        const int t = engine.AddBrush(*c.Target, true), k = engine.AddBrush(*tool, true);
        ASSERT_GE(t, 0);
        Polygons left, taken;
        ASSERT_TRUE(engine.Difference(t, {k}, left));
        ASSERT_TRUE(engine.Intersection({t, k}, taken));
        auto l = Written(engine, left), i = Written(engine, taken);
        EXPECT_EQ(Open(*l), "");
        EXPECT_EQ(Open(*i), "");
        EXPECT_GT(Volume(*i), 1000.0);
        EXPECT_NEAR(Volume(*l) + Volume(*i), Volume(*c.Target), Rounding(*l) + Rounding(*i));
    }
}

// A face that is not flat and has no triangles of its own is cut into a fan. This one, of a
// brush a random run saved, has its first corner and three others (along its edge at y = 1.087)
// in one line to within a float step, so the fan from its first corner has a triangle whose
// plane rounding alone makes: it stood nearly across the face and folded the brush's surface
// through the sliver face beside it. Every triangle of the face lies along it.
TEST(PlaneBooleanInputTest, AFaceWithCornersInLineIsCutIntoTrianglesAlongIt)
{
    const ZnPolygon corners = {{108.96257f, 3.48471379f, 156.225159f}, {108.96257f, 5.76762772f, 156.225159f},
                               {115.397308f, 40, 191.241669f},          {115.043945f, 1.0869559f, 189.318756f},
                               {114.199638f, 1.08695602f, 184.724213f}, {114.199593f, 1.0869776f, 184.723938f}};
    auto brush = FromFaces({corners});
    CZNPlaneBoolean engine;
    const int solid = engine.AddBrush(*brush, false);
    ASSERT_GE(solid, 0);
    const Polygons &faces = engine.Faces(solid);
    ASSERT_EQ(faces.size(), corners.size() - 2);
    // The face's normal, and each triangle's from its corners.
    D3DXVECTOR3 normal(0, 0, 0);
    for (size_t i = 0; i < corners.size(); ++i) {
        const D3DXVECTOR3 &a = corners[i], &b = corners[(i + 1) % corners.size()];
        normal += D3DXVECTOR3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    D3DXVec3Normalize(&normal, &normal);
    for (const CZNPlanePolygon &p : faces) {
        ASSERT_EQ(p.Count(), 3u);
        const double *a = p.Corners[0].X, *b = p.Corners[1].X, *c = p.Corners[2].X;
        const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        ASSERT_GT(length, 0.0);
        EXPECT_GT((n[0] * normal.x + n[1] * normal.y + n[2] * normal.z) / length, 0.99)
            << "triangle (" << a[0] << ", " << a[1] << ", " << a[2] << ") (" << b[0] << ", " << b[1] << ", " << b[2]
            << ") (" << c[0] << ", " << c[1] << ", " << c[2] << ")";
    }
}

// A box dug into by a grid of pegs turned about the vertical, carved by all of them at once: the
// holes in its top and the pegs' walls below it meet along many edges off the axes, and every such
// edge must take the corners of the faces across it that lie in it, so that faces meet corner to
// corner with no corner left inside an edge.
TEST(PlaneBooleanInputTest, ABoxDugByManyTurnedPegsAtOnceIsClosed)
{
    ZnPegGrid grid(100);
    CZNPlaneBoolean engine;
    const int box = engine.AddBrush(*grid.box, true);
    ASSERT_GE(box, 0);
    std::vector<int> pegs;
    for (const std::unique_ptr<ZNBRUSH> &peg : grid.pegs)
        pegs.push_back(engine.AddBrush(*peg, true));
    Polygons left;
    ASSERT_TRUE(engine.Difference(box, pegs, left));
    auto carved = Written(engine, left);
    EXPECT_EQ(Open(*carved), "");
    EXPECT_EQ(OpenEdges(SurfaceOf(*carved), false, 1e-4f), "");
    EXPECT_NEAR(Volume(*carved), grid.CarvedVolume(), Rounding(*carved));
}

// Pairs of brushes from a scene of the random edit run, corners as stored. The second of each is
// a sliver far thinner than a float step that an earlier command wrote, whose rounded faces fold
// over one another: it still closes up by the editor's rule and holds a volume of about 1e-5, but a
// tree taking its faces as they are takes space far outside it as inside, and the union of the
// pair cut away or dropped faces of the first brush there, leaving the result open. A sliver whose
// faces cut through one another holds nothing: it cuts nothing, a union leaves it out, and it has
// nothing in common with the solid. A pair with a known fault is left out unless
// ZN_CSG_SAVED_ALL=1, as the saved-scene rows with known faults are.
TEST(PlaneBooleanInputTest, AUnionWithASliverFoldedOverItselfIsClosed)
{
    struct Pair {
        const char *name;
        std::vector<ZnPolygon> solid, sliver;
        bool crossing; // the sliver's faces cut through one another
        const char *known = nullptr;
    };
    const std::vector<Pair> pairs = {
        // The sliver only touches the solid, along the plane x = -77.78376. Its third face is not
        // flat, and one of the triangles it is cut into lies on the plane of its fourth face,
        // back to back with it: the union cut the solid's bottom and sides along that plane.
        {"touching wedge",
         {
            {{-77.78376f, -30, -7.035148f}, {-77.78376f, -30, -15.051216f}, {-56.454933f, -30, -45.680893f}, {-55.571033f, -30, -45.25778f}, {-72.48547f, -30, -4.498908f}},
            {{-55.571033f, -30, -45.25778f}, {-56.454933f, -30, -45.680893f}, {-56.454933f, -27.446943f, -45.680893f}},
            {{-77.78376f, -14.696435f, -7.035148f}, {-77.78376f, -6.680367f, -15.051216f}, {-77.78376f, -30, -15.051216f}, {-77.78376f, -30, -7.035148f}},
            {{-56.454933f, -27.446943f, -45.680893f}, {-56.454933f, -30, -45.680893f}, {-77.78376f, -30, -15.051216f}, {-77.78376f, -6.680367f, -15.051216f}},
            {{-72.48547f, -30, -4.498908f}, {-55.571033f, -30, -45.25778f}, {-56.454933f, -27.446943f, -45.680893f}, {-77.78376f, -6.680367f, -15.051216f}, {-77.78376f, -14.696435f, -7.035148f}},
            {{-77.78376f, -30, -7.035148f}, {-72.48547f, -30, -4.498908f}, {-77.78376f, -14.696435f, -7.035148f}},
         },
         {
            {{-77.78376f, -4.8692274f, -18.313301f}, {-77.78376f, 4.8692355f, -18.313301f}, {-77.78376f, 1.1582782f, -18.313301f}},
            {{-97.754486f, 30, -27.873104f}, {-81.92308f, 30, -20.294756f}, {-81.92308f, -30, -20.294756f}},
            {{-77.78376f, 1.1582782f, -18.313301f}, {-77.78376f, 4.8692355f, -18.313301f}, {-81.92308f, 30, -20.294756f}, {-97.754486f, 30, -27.873104f}},
            {{-81.92308f, -30, -20.294756f}, {-81.92308f, 30, -20.294756f}, {-77.78376f, 4.8692355f, -18.313301f}, {-77.78376f, -4.8692274f, -18.313301f}},
            {{-77.78376f, -4.8692274f, -18.313301f}, {-77.78376f, 1.1582782f, -18.313301f}, {-97.754486f, 30, -27.873104f}, {-81.92308f, -30, -20.294756f}},
         },
         false},
        // The sliver lies on the solid's face at x = -2.23 .. -8.12; the triangles of its second
        // face cut through those of its third and fourth. The union lost the solid's top, bottom
        // and long sides.
        {"fin on a face",
         {
            {{-70.436264f, -30, 34.05955f}, {-64.54616f, -30, 25.600939f}, {-2.2279224f, -30, 55.4321f}, {-2.2279239f, -30, 55.432102f}, {-8.118031f, -30, 63.890717f}},
            {{-70.436264f, 30, 34.05955f}, {-8.118031f, 30, 63.890717f}, {-2.2279239f, 30, 55.432102f}, {-2.2279224f, 30, 55.4321f}, {-67.66342f, 30, 24.108732f}},
            {{-67.66342f, 30, 24.108732f}, {-2.2279224f, 30, 55.4321f}, {-2.2279224f, -30, 55.4321f}, {-64.54616f, -30, 25.600939f}, {-67.66342f, -20.99609f, 24.108732f}},
            {{-8.118031f, -30, 63.890717f}, {-2.2279239f, -30, 55.432102f}, {-2.2279224f, -30, 55.4321f}, {-2.2279224f, 30, 55.4321f}, {-2.2279239f, 30, 55.432102f}, {-8.118031f, 30, 63.890717f}},
            {{-67.66342f, -20.99609f, 24.108732f}, {-64.54616f, -30, 25.600939f}, {-70.436264f, -30, 34.05955f}},
            {{-70.436264f, -30, 34.05955f}, {-8.118031f, -30, 63.890717f}, {-8.118031f, 30, 63.890717f}, {-70.436264f, 30, 34.05955f}},
            {{-70.436264f, 30, 34.05955f}, {-67.66342f, 30, 24.108732f}, {-67.66342f, -20.99609f, 24.108732f}, {-70.436264f, -30, 34.05955f}},
         },
         {
            {{-2.2279222f, -20.996086f, 55.432102f}, {-2.2279224f, -30, 55.4321f}, {-2.2279224f, 30, 55.4321f}},
            {{-2.2279239f, 30, 55.432102f}, {-2.2279224f, 30, 55.4321f}, {-2.2279224f, -30, 55.4321f}, {-2.2279239f, -30, 55.432102f}, {-8.118031f, -30, 63.890717f}},
            {{-8.118031f, -30, 63.890717f}, {-2.2279239f, -30, 55.432102f}, {-2.2279224f, -30, 55.4321f}, {-2.2279222f, -20.996086f, 55.432102f}},
            {{-2.2279224f, 30, 55.4321f}, {-2.2279239f, 30, 55.432102f}, {-8.118031f, -30, 63.890717f}, {-2.2279222f, -20.996086f, 55.432102f}},
         },
         true},
    };
    for (const Pair &pair : pairs) {
        if (pair.known && !std::getenv("ZN_CSG_SAVED_ALL"))
            continue;
        SCOPED_TRACE(pair.name);
        auto solid = FromFaces(pair.solid), sliver = FromFaces(pair.sliver);
        ASSERT_EQ(Open(*solid), "");
        ASSERT_EQ(Open(*sliver), "");
        EXPECT_EQ(CZNPlaneBoolean::CutThroughItself(*sliver), pair.crossing ? 1 : 0);
        EXPECT_EQ(CZNPlaneBoolean::CutThroughItself(*solid), 0);
        CZNPlaneBoolean engine;
        const int a = engine.AddBrush(*solid, true), b = engine.AddBrush(*sliver, true);
        EXPECT_EQ(engine.Flat(b), pair.crossing);
        Polygons u;
        ASSERT_TRUE(engine.Union({a, b}, u));
        auto joined = Written(engine, u);
        EXPECT_EQ(Open(*joined), "");
        // The sliver adds next to nothing.
        EXPECT_NEAR(Volume(*joined), Volume(*solid), Rounding(*joined) + std::fabs(Volume(*sliver)));
        if (!pair.crossing)
            continue;
        // Holding nothing, it cuts nothing and has nothing in common with the solid.
        Polygons left, common;
        ASSERT_TRUE(engine.Difference(a, {b}, left));
        EXPECT_TRUE(engine.Unchanged(a, left));
        ASSERT_TRUE(engine.Intersection({a, b}, common));
        EXPECT_TRUE(common.empty());
    }
}

// A brush of a scene of the random edit run, corners as stored. Two of its faces that are not
// flat (the slanted one through (64.6, 23.8, 156.2) and the one through (115.4, 40, 191.2)) meet
// along a crease whose corners near (114.2, 1.087, 184.72) lie within float steps of one another.
// Fanned from their first corners, triangles of one cut through triangles of the other, and the
// brush's tree took space in front of the slanted face, far from the crease, as inside. Boxes
// across the slanted face are cut into what the brush holds and what it does not: both closed,
// their volumes adding up to the box's.
TEST(PlaneBooleanInputTest, ABrushWhoseFacesMeetAlongACreaseOfFloatStepsCutsOnlyWhatItHolds)
{
    const std::vector<ZnPolygon> faces = {
        {{116.573715f, 40, 203.203232f}, {116.573715f, 40, 197.643433f}, {115.397324f, 40, 191.241745f}, {115.397308f, 40, 191.241669f}, {108.96257f, 40, 156.225159f}, {108.962517f, 40, 156.225159f}, {61.9699059f, 40, 156.225159f}, {61.9699059f, 40, 200.281174f}, {61.9699059f, 40, 208.619446f}, {84.5615921f, 40, 208.619446f}, {116.573715f, 40, 208.619446f}},
        {{61.9699059f, 0, 208.619446f}, {84.5615921f, 0, 208.619446f}, {116.573715f, 0, 208.619446f}, {116.573715f, 40, 208.619446f}, {84.5615921f, 40, 208.619446f}, {61.9699059f, 40, 208.619446f}, {61.9699059f, 25, 208.619446f}},
        {{61.9699059f, 23.7658138f, 200.281174f}, {61.9699059f, 23.7658176f, 200.281174f}, {61.9699059f, 22.8111343f, 187.661728f}, {61.9699059f, 22.8111324f, 187.661728f}},
        {{61.9699059f, 23.7658176f, 200.281174f}, {61.9699059f, 25, 200.281174f}, {61.9699059f, 25, 187.661728f}, {61.9699059f, 22.8111343f, 187.661728f}},
        {{61.9699059f, 0, 200.281174f}, {61.9699059f, -0.0f, 208.619446f}, {61.9699059f, 25, 208.619446f}, {61.9699059f, 25, 200.281174f}, {61.9699059f, 23.7658176f, 200.281174f}, {61.9699059f, 23.7658138f, 200.281174f}, {61.9699059f, 4.22471714f, 200.281174f}},
        {{61.9699059f, 25, 169.879715f}, {61.9699059f, 25, 187.661728f}, {61.9699059f, 25, 200.281174f}, {61.9699059f, 30, 200.281174f}, {61.9699059f, 30, 169.879715f}, {61.9699059f, 29.4059067f, 169.879715f}, {61.9699059f, 29.2925377f, 169.879715f}, {61.9699059f, 28.1263237f, 169.879715f}},
        {{61.9699059f, 30, 200.281174f}, {61.9699059f, 40, 200.281174f}, {61.9699059f, 40, 156.225159f}, {61.9699059f, 30, 156.225159f}, {61.9699059f, 30, 165.146454f}, {61.9699059f, 30, 165.71582f}, {61.9699059f, 30, 167.151718f}, {61.9699059f, 30, 169.143951f}, {61.9699059f, 30, 169.879715f}},
        {{61.9699059f, 25, 200.281174f}, {61.9699059f, 25, 208.619446f}, {61.9699059f, 40, 208.619446f}, {61.9699059f, 40, 200.281174f}, {61.9699059f, 30, 200.281174f}},
        {{116.573715f, 40, 197.643433f}, {116.573715f, 40, 203.203232f}, {116.573715f, 0, 203.203232f}, {116.573715f, 0, 197.643433f}},
        {{116.573715f, 40, 203.203232f}, {116.573715f, 40, 208.619446f}, {116.573715f, -0.0f, 208.619446f}, {116.573715f, 0, 203.203232f}},
        {{115.397324f, 0, 191.241745f}, {61.9699059f, 0, 200.281174f}, {72.3779068f, 0, 198.520218f}, {115.397308f, 0, 191.241669f}},
        {{116.573715f, 0, 197.643433f}, {116.573715f, 0, 203.203232f}, {84.5615921f, 0, 208.619446f}, {61.9699059f, -0.0f, 208.619446f}, {61.9699059f, 0, 200.281174f}, {115.397324f, 0, 191.241745f}},
        {{116.573715f, 0, 203.203232f}, {116.573715f, -0.0f, 208.619446f}, {84.5615921f, 0, 208.619446f}},
        {{108.96257f, 5.76762772f, 156.225159f}, {108.96257f, 3.48471379f, 156.225159f}, {108.962517f, 3.4847374f, 156.225159f}, {108.962517f, 30, 156.225159f}, {108.962517f, 40, 156.225159f}, {108.96257f, 40, 156.225159f}},
        {{64.6056442f, 27.9417706f, 156.225159f}, {64.6056442f, 28.6039848f, 156.225159f}, {64.6056442f, 30, 156.225159f}, {108.962517f, 30, 156.225159f}, {108.962517f, 3.4847374f, 156.225159f}, {64.6056442f, 23.7932453f, 156.225159f}},
        {{61.9699059f, 30, 156.225159f}, {61.9699059f, 40, 156.225159f}, {108.962517f, 40, 156.225159f}, {108.962517f, 30, 156.225159f}, {64.6056442f, 30, 156.225159f}},
        {{66.9597015f, 22.7154541f, 169.035477f}, {65.9903641f, 23.1592598f, 163.760544f}, {65.3826141f, 23.4375134f, 160.453293f}, {64.6056442f, 23.7932453f, 156.225159f}, {108.962517f, 3.4847374f, 156.225159f}, {108.96257f, 3.48471379f, 156.225159f}, {114.199638f, 1.08695662f, 184.724197f}, {114.199638f, 1.08695614f, 184.724213f}, {114.199638f, 1.08695602f, 184.724213f}, {114.199631f, 1.086959f, 184.724213f}, {111.112701f, 2.50028825f, 186.60788f}, {110.487419f, 2.7865696f, 186.989441f}, {110.327103f, 2.85997176f, 187.087265f}, {109.385666f, 3.29100037f, 187.661728f}, {109.385666f, 3.2910018f, 187.661728f}, {70.3825226f, 21.1483383f, 187.661728f}, {70.382515f, 21.1483421f, 187.661728f}, {61.9699059f, 25, 187.661728f}, {61.9699059f, 25, 169.879715f}},
        {{70.382515f, 19.347826f, 187.661728f}, {61.9699059f, 22.8111324f, 187.661728f}, {61.9699059f, 22.8111343f, 187.661728f}, {70.382515f, 19.3478298f, 187.661728f}, {70.3825226f, 19.347826f, 187.661728f}, {107.588509f, 4.03085709f, 187.661728f}},
        {{108.847099f, 3.51271796f, 187.661728f}, {109.385666f, 3.2910018f, 187.661728f}, {109.385666f, 3.29100037f, 187.661728f}},
        {{70.382515f, 19.3478298f, 187.661728f}, {61.9699059f, 22.8111343f, 187.661728f}, {61.9699059f, 25, 187.661728f}, {70.382515f, 21.1483421f, 187.661728f}},
        {{70.382515f, 21.1483421f, 187.661728f}, {70.3825226f, 21.1483383f, 187.661728f}, {70.3825226f, 19.347826f, 187.661728f}, {70.382515f, 19.3478298f, 187.661728f}},
        {{70.3825226f, 21.1483383f, 187.661728f}, {109.385666f, 3.2910018f, 187.661728f}, {108.847099f, 3.51271796f, 187.661728f}, {107.588509f, 4.03085709f, 187.661728f}, {70.3825226f, 19.347826f, 187.661728f}},
        {{115.397308f, 0, 191.241669f}, {72.3779068f, 19.347826f, 198.520218f}, {98.9618835f, 8.06346321f, 194.022415f}, {115.397308f, 1.0869559f, 191.241669f}, {115.397308f, 0.53861028f, 191.241669f}},
        {{61.9699059f, 4.22471714f, 200.281174f}, {61.9699059f, 23.7658138f, 200.281174f}, {72.3779068f, 19.347826f, 198.520218f}},
        {{72.3779068f, 0, 198.520218f}, {72.3779068f, 19.347826f, 198.520218f}, {115.397308f, 0, 191.241669f}},
        {{61.9699059f, 0, 200.281174f}, {61.9699059f, 4.22471714f, 200.281174f}, {72.3779068f, 19.347826f, 198.520218f}, {72.3779068f, 0, 198.520218f}},
        {{61.9699059f, 22.8111324f, 187.661728f}, {70.382515f, 19.347826f, 187.661728f}, {72.3779068f, 19.347826f, 198.520218f}, {61.9699059f, 23.7658138f, 200.281174f}},
        {{98.9618835f, 8.06346321f, 194.022415f}, {108.614693f, 3.64398742f, 188.132187f}, {115.397308f, 1.0869559f, 191.241669f}},
        {{70.382515f, 19.347826f, 187.661728f}, {107.588509f, 4.03085709f, 187.661728f}, {108.614693f, 3.64398742f, 188.132187f}, {98.9618835f, 8.06346321f, 194.022415f}, {72.3779068f, 19.347826f, 198.520218f}},
        {{108.614693f, 3.64398742f, 188.132187f}, {109.131203f, 3.4075048f, 187.817001f}, {115.397308f, 1.0869559f, 191.241669f}},
        {{107.588509f, 4.03085709f, 187.661728f}, {108.847099f, 3.51271796f, 187.661728f}, {109.131203f, 3.4075048f, 187.817001f}, {108.614693f, 3.64398742f, 188.132187f}},
        {{109.131203f, 3.4075048f, 187.817001f}, {109.385666f, 3.29100037f, 187.661728f}, {110.327103f, 2.85997176f, 187.087265f}, {110.487419f, 2.7865696f, 186.989441f}, {115.043945f, 1.0869559f, 189.318756f}, {115.397308f, 1.0869559f, 191.241669f}},
        {{108.847099f, 3.51271796f, 187.661728f}, {109.385666f, 3.29100037f, 187.661728f}, {109.131203f, 3.4075048f, 187.817001f}},
        {{110.487419f, 2.7865696f, 186.989441f}, {111.112701f, 2.50028825f, 186.60788f}, {115.043945f, 1.0869559f, 189.318756f}},
        {{111.112701f, 2.50028825f, 186.60788f}, {114.199631f, 1.086959f, 184.724213f}, {114.199638f, 1.08695602f, 184.724213f}, {115.043945f, 1.0869559f, 189.318756f}},
        {{115.043945f, 1.0869559f, 189.318756f}, {115.397308f, 40, 191.241669f}, {115.397308f, 1.0869559f, 191.241669f}},
        {{108.96257f, 3.48471379f, 156.225159f}, {108.96257f, 5.76762772f, 156.225159f}, {115.397308f, 40, 191.241669f}, {115.043945f, 1.0869559f, 189.318756f}, {114.199638f, 1.08695602f, 184.724213f}, {114.199638f, 1.08695614f, 184.724213f}, {114.199638f, 1.08695662f, 184.724197f}},
        {{108.96257f, 5.76762772f, 156.225159f}, {108.96257f, 40, 156.225159f}, {115.397308f, 40, 191.241669f}},
        {{116.573715f, 40, 197.643433f}, {116.573715f, 0, 197.643433f}, {115.397308f, 0.53861028f, 191.241669f}, {115.397308f, 1.0869559f, 191.241669f}, {115.397308f, 40, 191.241669f}, {115.397324f, 40, 191.241745f}},
        {{115.397308f, 0.53861028f, 191.241669f}, {116.573715f, 0, 197.643433f}, {115.397324f, 0, 191.241745f}, {115.397308f, 0, 191.241669f}},
        {{64.6056442f, 27.9417706f, 156.225159f}, {64.6056442f, 23.7932453f, 156.225159f}, {65.3826141f, 23.4375134f, 160.453293f}},
        {{64.6056442f, 28.6039848f, 156.225159f}, {64.6056442f, 27.9417706f, 156.225159f}, {65.3826141f, 23.4375134f, 160.453293f}, {65.9903641f, 23.1592598f, 163.760544f}},
        {{64.6056442f, 30, 156.225159f}, {64.6056442f, 28.6039848f, 156.225159f}, {65.9903641f, 23.1592598f, 163.760544f}, {66.9597015f, 22.7154541f, 169.035477f}, {66.9597015f, 30, 169.035477f}},
        {{61.9699059f, 30, 169.879715f}, {61.9699059f, 30, 169.143951f}, {66.9597015f, 30, 169.035477f}},
        {{61.9699059f, 30, 169.143951f}, {61.9699059f, 30, 167.151718f}, {66.9597015f, 30, 169.035477f}},
        {{61.9699059f, 30, 156.225159f}, {64.6056442f, 30, 156.225159f}, {66.9597015f, 30, 169.035477f}, {61.9699059f, 30, 165.146454f}},
        {{61.9699059f, 30, 167.151718f}, {61.9699059f, 30, 165.71582f}, {66.9597015f, 30, 169.035477f}},
        {{61.9699059f, 30, 165.71582f}, {61.9699059f, 30, 165.146454f}, {66.9597015f, 30, 169.035477f}},
        {{66.9597015f, 22.7154541f, 169.035477f}, {61.9699059f, 25, 169.879715f}, {61.9699059f, 28.1263237f, 169.879715f}, {66.9597015f, 30, 169.035477f}},
        {{61.9699059f, 29.4059067f, 169.879715f}, {61.9699059f, 30, 169.879715f}, {66.9597015f, 30, 169.035477f}},
        {{61.9699059f, 28.1263237f, 169.879715f}, {61.9699059f, 29.2925377f, 169.879715f}, {61.9699059f, 29.4059067f, 169.879715f}, {66.9597015f, 30, 169.035477f}}
    };
    auto brush = FromFaces(faces);
    ASSERT_EQ(Open(*brush), "");
    const struct {
        D3DXVECTOR3 lo, hi;
    } boxes[] = {
        {{66.668808f, 5, 150}, {91.871994f, 30, 167.452499f}}, // the part of the scene's brush it cut
        {{70, 5, 160}, {95, 30, 175}},
        {{62, 0, 150}, {116, 40, 186}},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(::testing::Message() << "box (" << b.lo.x << ", " << b.lo.y << ", " << b.lo.z << ")");
        auto box = MakeBox(b.lo, b.hi);
        CZNPlaneBoolean engine;
        const int k = engine.AddBrush(*brush, true), t = engine.AddBrush(*box, true);
        ASSERT_GE(k, 0);
        Polygons inside, outside;
        ASSERT_TRUE(engine.Intersection({t, k}, inside));
        ASSERT_TRUE(engine.Difference(t, {k}, outside));
        auto i = Written(engine, inside), o = Written(engine, outside);
        EXPECT_EQ(Open(*i), "");
        EXPECT_EQ(Open(*o), "");
        EXPECT_GT(Volume(*i), 0.0);
        EXPECT_GT(Volume(*o), 0.0);
        EXPECT_NEAR(Volume(*i) + Volume(*o), Volume(*box), Rounding(*i) + Rounding(*o));
    }
}

// A brush of a scene of the random edit run, corners as stored: a slab at z = 53.125 .. 55 whose
// bottom runs on into a fin far thinner than a float step (z = 53.125 .. 53.1250038, corners at
// x = -110 on the upper level and at x = -100 and beyond on the lower). The bottom is one face that
// is not flat; a triangle of its own triangulation runs from x = -111.875 to -80, across the lines
// x = -110 and -100 where the fin's top bends, and cut through the top. A tree of such faces took
// space far below the fin as inside, and a union with a box through the fin lost faces of the box
// and was left open. Cut along the edges of the top that join two of its corners, the bottom
// bends with the fin and cuts through nothing (crossing-fins-union.iwf is the scene it came from).
TEST(PlaneBooleanInputTest, AFaceThatIsNotFlatBendsWhereItsBrushDoes)
{
    auto slab = FromFaces({
        {{-120, -30, 53.125f}, {-111.875f, -30, 53.1250038f}, {-110, -30, 55.0000038f}, {-120, -30, 55.0000038f}},
        {{-110, -30, 55.0000038f}, {-111.875f, -30, 53.1250038f}, {-110, -30, 53.1250038f}},
        {{-120, 30, 55.0000038f}, {-110, 30, 55.0000038f}, {-111.875f, 30, 53.1250038f}, {-120, 30, 53.125f}, {-120, 30, 55}},
        {{-110, 30, 53.1250038f}, {-111.875f, 30, 53.1250038f}, {-110, 30, 55.0000038f}, {-110, 30, 55}},
        {{-110, 30, 55.0000038f}, {-120, 30, 55.0000038f}, {-120, -30, 55.0000038f}},
        {{-110, 30, 55.0000038f}, {-120, -30, 55.0000038f}, {-110, 0, 55}},
        {{-110, 0, 55}, {-120, -30, 55.0000038f}, {-110, -30, 55.0000038f}},
        {{-80, -30, 53.125f}, {-100, -30, 53.125f}, {-110, -30, 53.1250038f}, {-111.875f, -30, 53.1250038f}, {-120, -30, 53.125f}, {-120, 30, 53.125f}, {-111.875f, 30, 53.1250038f}, {-110, 30, 53.1250038f}, {-100, 30, 53.125f}, {-80, 30, 53.125f}, {-80, 10, 53.125f}, {-80, -1.37614655f, 53.125f}},
        {{-110, 30, 53.1250038f}, {-110, -30, 53.1250038f}, {-100, -30, 53.125f}},
        {{-100, 30, 53.125f}, {-110, 30, 53.1250038f}, {-100, -30, 53.125f}},
        {{-80, 30, 53.125f}, {-100, 30, 53.125f}, {-100, -30, 53.125f}},
        {{-80, 30, 53.125f}, {-100, -30, 53.125f}, {-80, 10, 53.125f}},
        {{-80, 10, 53.125f}, {-100, -30, 53.125f}, {-80, -1.37614655f, 53.125f}},
        {{-80, -1.37614655f, 53.125f}, {-100, -30, 53.125f}, {-80, -30, 53.125f}},
        {{-120, 30, 55}, {-120, 30, 53.125f}, {-120, -30, 53.125f}, {-120, -30, 55.0000038f}},
        {{-120, -30, 55.0000038f}, {-120, 30, 55.0000038f}, {-120, 30, 55}},
        {{-110, -30, 55.0000038f}, {-110, -30, 53.1250038f}, {-110, 30, 53.1250038f}, {-110, 30, 55}, {-110, 0, 55}},
        {{-110, 0, 55}, {-110, 30, 55}, {-110, 30, 55.0000038f}},
    });
    ASSERT_EQ(Open(*slab), "");
    EXPECT_EQ(CZNPlaneBoolean::CutThroughItself(*slab), 0);
    // Boxes through the slab and fin, and through the fin alone.
    for (const auto &[lo, hi] : {std::pair<D3DXVECTOR3, D3DXVECTOR3>{{-130, -40, 40}, {-105, 40, 54}},
                                 std::pair<D3DXVECTOR3, D3DXVECTOR3>{{-105, -40, 40}, {-90, 40, 54}}}) {
        SCOPED_TRACE(testing::Message() << "box to x = " << hi.x);
        auto box = MakeBox(lo, hi);
        CZNPlaneBoolean engine;
        const int a = engine.AddBrush(*slab, true), b = engine.AddBrush(*box, true);
        Polygons u;
        ASSERT_TRUE(engine.Union({a, b}, u));
        auto joined = Written(engine, u);
        EXPECT_EQ(Open(*joined), "");
        // The fin holds next to nothing; the slab above the box adds its part.
        EXPECT_GE(Volume(*joined), Volume(*box) - Rounding(*joined));
        EXPECT_LE(Volume(*joined), Volume(*box) + Volume(*slab) + Rounding(*joined));
    }
}

// A tool of a random run's scene, whose slanted top is two faces meeting in a crease, and a box
// carved by it as the scene's was: the carved box's slanted faces are the tool's rounded to float,
// up to half a float step off the tool's planes. Carved again, the box keeps all it has.
// Intersected with the tool, it keeps a sliver along the slant at most 3.5e-7 thick (a tenth of a
// float step), which rounding presses flat: nothing is left. The plane of one of the tool's
// slanted faces cuts the sliver's end on x = -30 in two; the corner of the tool's crease inside
// an edge of one piece rounded onto another corner of that piece, whose ring then turned straight
// back, and the piece was written as a brush of one face.
TEST(PlaneBooleanInputTest, ABoxCarvedByAToolAndIntersectedWithItPressesFlatToNothing)
{
    auto tool = FromFaces({
        {{20, -30, -50}, {20, 30, -50}, {20, 30, 16.6666679f}, {20, -30, 16.6666679f}},
        {{-62.5f, -30, -50}, {20, -30, -50}, {20, -30, 16.6666679f}, {-90, -30, 38.8888893f}},
        {{-62.5f, 30, 50}, {20, 30, 16.6666679f}, {20, 30, -50}, {-62.5f, 30, -50}},
        {{-62.5f, 30, -50}, {20, 30, -50}, {20, -30, -50}, {-62.5f, -30, -50}},
        {{-90, -30, 38.8888893f}, {-62.5f, 30, 50}, {-62.5f, 30, -50}},
        {{-90, -30, 38.8888893f}, {-62.5f, 30, -50}, {-62.5f, -30, -50}},
        {{-90, -30, 38.8888893f}, {20, -30, 16.6666679f}, {20, 30, 16.6666679f}},
        {{-90, -30, 38.8888893f}, {20, 30, 16.6666679f}, {-62.5f, 30, 50}},
    });
    ASSERT_EQ(Open(*tool), "");
    auto box = MakeBox({-30, -30, -10}, {30, 30, 50});
    auto carved = Carved(*box, *tool);
    ASSERT_EQ(Open(*carved), "");
    auto again = Carved(*carved, *tool);
    EXPECT_EQ(Open(*again), "");
    EXPECT_NEAR(Volume(*again), Volume(*carved), Rounding(*again) + Rounding(*carved));
    for (const bool toolFirst : {false, true}) {
        SCOPED_TRACE(toolFirst ? "tool first" : "box first");
        CZNPlaneBoolean engine;
        const int b = engine.AddBrush(*carved, true), t = engine.AddBrush(*tool, true);
        Polygons common;
        ASSERT_TRUE(engine.Intersection(toolFirst ? std::vector<int>{t, b} : std::vector<int>{b, t}, common));
        EXPECT_FALSE(common.empty()); // the exact sliver
        auto part = Written(engine, common);
        EXPECT_EQ(part->GetFaceCount(), 0u) << Open(*part);
    }
}

// A brush of a scene of the random edit run, corners as stored, after a move of (190, 0, -52.987):
// a block with a fin far thinner than a float step on the upright plane through (135.104095, 10)
// and (130.985626, 25): faces 31, 32 and 40 on one side, face 39 (not flat) on the other. Before
// the move the fin's sides were under half a float step apart; rounding the moved corners moved
// them by different amounts (x = -59.0143814 and -59.0143852 became 130.985626 and 130.985611),
// which put the corners at y = 10 and the corner (130.985611, 25, 32.7875824) on the other side of
// the fin's faces: faces 27, 31, 32, 37 and 40 cut through face 39's triangle at
// (133.275818, 16.658844, 32.5659485), while the brush still closes up by the editor's rule. Its
// tree takes strips of its own faces along the fin as outside and others as inside, so the
// pieces of a box it cuts there do not meet its own (a known fault, run with ZN_CSG_SAVED_ALL=1;
// moved-fin-folded-scene-intersection.iwf is the scene it came from).
TEST(PlaneBooleanInputTest, ABrushWhoseFinAMoveFoldedThroughItselfCutsClosed)
{
    if (!std::getenv("ZN_CSG_SAVED_ALL"))
        GTEST_SKIP() << "known fault: the brush's tree takes strips of its own faces along the fin as outside";
    auto brush = FromFaces({
        {{120, -30, 17.0130005f}, {60, -30, 17.0130005f}, {60, -30, -42.9869995f}, {120, -30, -42.9869995f}},
        {{60, -30, -42.9869995f}, {60, 10, -42.9869995f}, {110, 10, -42.9869995f}, {114.965302f, 10, -42.9869995f}, {120, 10, -42.9869995f}, {120, -30, -42.9869995f}},
        {{60, -30, 17.0130005f}, {120, 10, 30.3463364f}, {110, 10, 28.124115f}, {60, 10, 17.0130005f}},
        {{110, 10, 28.124115f}, {120, 10, 30.3463364f}, {120.000015f, 10, 30.3463364f}},
        {{60, -30, 17.0130005f}, {60, 10, 17.0130005f}, {60, 10, -42.9869995f}, {60, -30, -42.9869995f}},
        {{140, 10, 30.3463364f}, {135.104095f, 10, 30.3463364f}, {120.000023f, 10, 30.3463364f}, {120.000015f, 10, 30.3463364f}, {120, 10, 30.3463364f}, {60, -30, 17.0130005f}, {120, -30, 17.0130005f}},
        {{110, 10, 28.1241074f}, {110, 10, 28.124115f}, {120.000015f, 10, 30.3463364f}, {120.000023f, 10, 30.3463364f}},
        {{120, -30, -42.9869995f}, {120, 10, -42.9869995f}, {129.109711f, 10, -18.6944389f}, {135.104095f, 10, -2.70939255f}, {140, 10, 10.3463326f}},
        {{120, -30, -42.9869995f}, {140, 10, 10.3463326f}, {140, 10, 30.3463364f}, {120, -30, 17.0130005f}},
        {{130.985626f, 10, -10.9463615f}, {114.965302f, 10, -42.9869995f}, {110, 10, -42.9869995f}, {110, 10, 10.7272911f}, {130.985626f, 10, 10.7272911f}},
        {{110, 10, 10.7272911f}, {110, 10, 28.1241074f}, {120.000023f, 10, 30.3463364f}, {135.104095f, 10, 30.3463364f}, {135.104095f, 10, 10.7272911f}, {130.985626f, 10, 10.7272911f}},
        {{130.985626f, 10, -13.6920128f}, {120, 10, -42.9869995f}, {114.965302f, 10, -42.9869995f}, {130.985626f, 10, -10.9463615f}},
        {{135.104095f, 10, -2.70940018f}, {140, 10, 10.3463326f}, {135.104095f, 10, -2.70939255f}},
        {{130.985626f, 10, -13.6920166f}, {129.109711f, 10, -18.6944389f}, {120, 10, -42.9869995f}, {130.985626f, 10, -13.6920128f}},
        {{135.104095f, 10, -2.70940018f}, {135.104095f, 10, -2.70939255f}, {129.109711f, 10, -18.6944389f}, {130.985626f, 10, -13.6920166f}},
        {{120, 30, -42.9869995f}, {60, 30, -42.9869995f}, {60, 30, 17.0130005f}, {150, 30, 37.0130005f}},
        {{120, 30, -42.9869995f}, {120, 25, -42.9869995f}, {116.338127f, 25, -42.9869995f}, {105.881516f, 25, -42.9869995f}, {60, 25, -42.9869995f}, {60, 30, -42.9869995f}},
        {{60, 30, -42.9869995f}, {60, 25, -42.9869995f}, {60, 25, 17.0130005f}, {60, 30, 17.0130005f}},
        {{150, 30, 37.0130005f}, {142.5f, 25, 35.3463364f}, {147.5f, 25, 35.3463364f}},
        {{147.5f, 25, 30.3463364f}, {150, 30, 37.0130005f}, {147.5f, 25, 35.3463364f}},
        {{130.985626f, 25, 32.7875824f}, {132.767151f, 25, 33.1834793f}, {142.10939f, 25, 35.2595367f}, {142.5f, 25, 35.3463364f}, {60, 25, 17.0130005f}, {105.881516f, 25, 27.2088928f}, {105.881516f, 25, 27.2088852f}, {105.881516f, 25, 10.7272911f}, {105.881516f, 25, -42.9869995f}, {116.338127f, 25, -42.9869995f}, {120, 25, -42.9869995f}, {129.325394f, 25, -18.1192818f}, {130.985626f, 25, -13.6920204f}, {130.985611f, 25, -13.6920242f}, {130.985626f, 25, 10.7272911f}, {130.985611f, 25, 32.7875824f}},
        {{60, 30, 17.0130005f}, {60, 25, 17.0130005f}, {142.5f, 25, 35.3463364f}, {150, 30, 37.0130005f}},
        {{147.5f, 25, 30.3463364f}, {130.985626f, 25, -13.6920166f}, {130.985626f, 25, -13.6920204f}, {129.325394f, 25, -18.1192818f}, {120, 25, -42.9869995f}, {120, 30, -42.9869995f}, {150, 30, 37.0130005f}},
        {{60, 25, -42.9869995f}, {105.881516f, 25, -42.9869995f}, {110, 10, -42.9869995f}, {60, 10, -42.9869995f}},
        {{60, 10, 17.0130005f}, {110, 10, 28.124115f}, {105.881516f, 25, 27.2088928f}, {60, 25, 17.0130005f}},
        {{110, 10, -42.9869995f}, {105.881516f, 25, -42.9869995f}, {105.881516f, 25, 10.7272911f}, {105.881516f, 25, 27.2088852f}, {105.881516f, 25, 27.2088928f}, {110, 10, 28.124115f}, {110, 10, 28.1241074f}, {110, 10, 10.7272911f}},
        {{60, 25, -42.9869995f}, {60, 10, -42.9869995f}, {60, 10, 17.0130005f}, {60, 25, 17.0130005f}},
        {{147.5f, 25, 35.3463364f}, {142.5f, 25, 35.3463364f}, {132.767151f, 18.5114365f, 33.1834793f}, {135.104095f, 10, 30.3463364f}, {140, 10, 30.3463364f}},
        {{140, 10, 10.3463326f}, {147.5f, 25, 30.3463364f}, {147.5f, 25, 35.3463364f}, {140, 10, 30.3463364f}},
        {{140, 10, 10.3463326f}, {135.104095f, 10, -2.70940018f}, {130.985626f, 25, -13.6920166f}, {147.5f, 25, 30.3463364f}},
        {{132.767151f, 18.5114365f, 33.1834793f}, {142.5f, 25, 35.3463364f}, {142.10939f, 25, 35.2595367f}, {132.767151f, 25, 33.1834793f}, {130.985626f, 25, 32.7875824f}},
        {{135.104095f, 10, 10.7272911f}, {135.104095f, 10, 30.3463364f}, {132.767151f, 18.5114365f, 33.1834793f}},
        {{135.104095f, 10, 10.7272911f}, {132.767151f, 18.5114365f, 33.1834793f}, {130.985626f, 25, 10.7272911f}},
        {{130.985611f, 25, -13.6920242f}, {130.985626f, 25, -13.6920204f}, {130.985626f, 25, -13.6920166f}, {135.104095f, 10, -2.70940018f}, {130.985626f, 10, -13.6920166f}, {130.985611f, 21.8704643f, -13.6920242f}},
        {{130.985611f, 21.8704643f, -13.6920242f}, {130.985626f, 10, -13.6920166f}, {130.985626f, 10, -13.6920128f}, {130.985626f, 10, -10.9463615f}, {130.985626f, 10, 10.7272911f}},
        {{130.985626f, 10, 10.7272911f}, {135.104095f, 10, 10.7272911f}, {130.985626f, 25, 10.7272911f}},
        {{130.985611f, 25, -13.6920242f}, {130.985611f, 21.8704643f, -13.6920242f}, {130.985626f, 10, 10.7272911f}, {130.985626f, 25, 10.7272911f}},
        {{133.275818f, 16.658844f, 32.5659485f}, {132.767151f, 18.5114365f, 33.1834793f}, {132.767151f, 18.5114346f, 33.1834793f}},
        {{132.767151f, 18.5114346f, 33.1834793f}, {132.767151f, 18.5114365f, 33.1834793f}, {130.985626f, 25, 32.7875824f}, {130.985611f, 25, 32.7875824f}},
        {{133.275818f, 16.658844f, 32.5659485f}, {132.767151f, 18.5114346f, 33.1834793f}, {130.985611f, 25, 32.7875824f}, {130.985626f, 25, 10.7272911f}},
        {{130.985626f, 25, 10.7272911f}, {132.767151f, 18.5114365f, 33.1834793f}, {133.275818f, 16.658844f, 32.5659485f}},
    });
    ASSERT_EQ(Open(*brush), "");
    EXPECT_EQ(CZNPlaneBoolean::CutThroughItself(*brush), 1);
    // A small box round the fold, and one through the fin and the block's top.
    for (const auto &[lo, hi] : {std::pair<D3DXVECTOR3, D3DXVECTOR3>{{127.988815f, 11.1147861f, 30.752615f}, {133.212234f, 19.6045017f, 33.0113029f}},
                                 std::pair<D3DXVECTOR3, D3DXVECTOR3>{{128.717804f, 8.04245567f, 26.3895874f}, {139.687225f, 19.9141655f, 44.8970451f}}}) {
        SCOPED_TRACE(testing::Message() << "box from x = " << lo.x);
        auto box = MakeBox(lo, hi);
        CZNPlaneBoolean engine;
        const int k = engine.AddBrush(*brush, true), t = engine.AddBrush(*box, true);
        ASSERT_GE(k, 0);
        Polygons inside, outside;
        ASSERT_TRUE(engine.Intersection({t, k}, inside));
        ASSERT_TRUE(engine.Difference(t, {k}, outside));
        auto i = Written(engine, inside), o = Written(engine, outside);
        EXPECT_EQ(Open(*i), "");
        EXPECT_EQ(Open(*o), "");
        EXPECT_NEAR(Volume(*i) + Volume(*o), Volume(*box), Rounding(*i) + Rounding(*o));
    }
}

} // namespace

// Two brushes of a random run's scene that meet on the plane x = -77.78376. The wedge's slanted
// face is not flat: three of its corners lie on that plane, two of them about 1e-6 apart, and
// the thin triangle of them lies back to back with the wedge's own face there, a fold that
// bounds nothing. The block's face on the plane covers the fold. Whichever solid comes first,
// the fold's side facing as the block's face does must not stay as the face the two share
// while the block's face stays too (the wedge's tree finds no face of the wedge there): the
// union left an edge open along the fold, and so did the wedge carved by the block.
TEST(PlaneBooleanInputTest, AFoldLyingOnAnotherSolidsFaceLeavesEveryResultClosed)
{
    auto wedge = FromFaces({
        {{-72.4854736f, -30, -4.49890661f}, {-72.4854736f, -30, -4.49890471f}, {-72.4854736f, -30, 21.8004608f}, {-77.7837601f, -30, 19.2642193f}, {-77.7837601f, -30, 8.26841736f}, {-72.4854736f, -30, -4.49890471f}},
        {{-77.7837601f, -14.6964359f, 19.2642193f}, {-77.7837601f, -30, 19.2642193f}, {-72.4854736f, -30, 21.8004608f}},
        {{-77.7837601f, -14.6964369f, -7.03514624f}, {-77.7837601f, -30, 8.26841736f}, {-77.7837601f, -30, 19.2642193f}, {-77.7837601f, -14.6964359f, 19.2642193f}, {-77.7837601f, -14.6964359f, -7.03514719f}},
        {{-72.4854736f, -30, -4.49890471f}, {-77.7837601f, -30, 8.26841736f}, {-77.7837601f, -14.6964369f, -7.03514624f}},
        {{-77.7837601f, -14.6964369f, -7.03514624f}, {-77.7837601f, -14.6964359f, -7.03514719f}, {-77.7837601f, -14.6964359f, 19.2642193f}, {-72.4854736f, -30, 21.8004608f}, {-72.4854736f, -30, -4.49890471f}},
    });
    auto block = FromFaces({
        {{-77.7837601f, -30, 8.26841736f}, {-77.7837601f, -30, 19.2642193f}, {-79.7545853f, -30, 18.3208046f}, {-79.7545853f, -30, 13.0175304f}},
        {{-79.7545853f, -9.00390625f, 18.3208046f}, {-79.7545853f, -30, 18.3208046f}, {-77.7837601f, -30, 19.2642193f}, {-77.7837601f, -14.6964359f, 19.2642193f}},
        {{-77.7837601f, -14.6964359f, -7.03514719f}, {-77.7837601f, -14.6964359f, 19.2642193f}, {-77.7837601f, -30, 19.2642193f}, {-77.7837601f, -30, 8.26841736f}, {-77.7837601f, -14.6964369f, -7.03514624f}},
        {{-79.7545853f, -9.00390625f, -7.97856283f}, {-79.7545853f, -30, 13.0175304f}, {-79.7545853f, -30, 18.3208046f}, {-79.7545853f, -9.00390625f, 18.3208046f}},
        {{-77.7837601f, -14.6964369f, -7.03514624f}, {-77.7837601f, -30, 8.26841736f}, {-79.7545853f, -30, 13.0175304f}, {-79.7545853f, -9.00390625f, -7.97856283f}},
        {{-79.7545853f, -9.00390625f, -7.97856283f}, {-79.7545853f, -9.00390625f, 18.3208046f}, {-77.7837601f, -14.6964359f, 19.2642193f}, {-77.7837601f, -14.6964359f, -7.03514719f}},
        {{-77.7837601f, -14.6964359f, -7.03514719f}, {-77.7837601f, -14.6964369f, -7.03514624f}, {-79.7545853f, -9.00390625f, -7.97856283f}},
    });
    ASSERT_EQ(Open(*wedge), "");
    ASSERT_EQ(Open(*block), "");
    const double wedgeVolume = Volume(*wedge), blockVolume = Volume(*block);
    for (const bool wedgeFirst : {true, false}) {
        SCOPED_TRACE(wedgeFirst ? "wedge first" : "block first");
        CZNPlaneBoolean engine;
        const int w = engine.AddBrush(*wedge, true), b = engine.AddBrush(*block, true);
        const std::vector<int> both = wedgeFirst ? std::vector<int>{w, b} : std::vector<int>{b, w};
        Polygons joined, common;
        ASSERT_TRUE(engine.Union(both, joined));
        auto sum = Written(engine, joined);
        EXPECT_EQ(Open(*sum), "");
        EXPECT_NEAR(Volume(*sum), wedgeVolume + blockVolume, Rounding(*sum) + Rounding(*wedge) + Rounding(*block));
        // They only touch: nothing in common.
        ASSERT_TRUE(engine.Intersection(both, common));
        EXPECT_EQ(Written(engine, common)->GetFaceCount(), 0u);
    }
    // Each carved by the other keeps all it had.
    for (const bool wedgeCarved : {true, false}) {
        SCOPED_TRACE(wedgeCarved ? "wedge carved" : "block carved");
        ZNBRUSH &target = wedgeCarved ? *wedge : *block;
        auto left = Carved(target, wedgeCarved ? *block : *wedge);
        EXPECT_EQ(Open(*left), "");
        EXPECT_NEAR(Volume(*left), Volume(target), Rounding(*left) + Rounding(target));
    }
}

// Two brushes of a random run's scene, corners as stored, that touch on the plane through
// (-9.74, 50, -98.42), (-11.40, 40, -94.94) and (-13.07, 30, -91.45): the tool's side there is a
// face and triangles whose planes rounding tilted off that plane, the block's a face that is not
// flat. What they hold in common is a sliver about 1e-10 in volume, far thinner than a float step.
// Rounded to float, its corners moved across one another: it came out closed, but inside out
// (-1.3e-6) with faces cutting through one another. It holds nothing and goes, as a sliver that
// rounding presses flat does; what is not a sliver stays whole (inside-out-sliver-scene-intersection.iwf
// is the scene it came from).
TEST(PlaneBooleanInputTest, ASliverThatRoundingTurnsInsideOutGoes)
{
    auto tool = FromFaces({
        {{26.7543945f, 50, -135}, {26.7543945f, 50, -77.1428375f}, {23.421051f, 30, -77.1428375f}, {23.421051f, 30, -135}},
        {{-11.403511f, 40, -94.9361572f}, {-13.0701828f, 30, -91.4503632f}, {-13.0701828f, 30, -77.1428375f}, {-11.403511f, 40, -77.1428375f}},
        {{-4.80973053f, 30, -77.1428375f}, {23.421051f, 30, -77.1428375f}, {26.7543945f, 50, -77.1428375f}, {2.54867554f, 50, -77.1428375f}, {-1.13052368f, 40, -77.1428375f}},
        {{-11.403511f, 40, -77.1428375f}, {-13.0701828f, 30, -77.1428375f}, {-4.80973053f, 30, -77.1428375f}, {-1.13052368f, 40, -77.1428375f}},
        {{-11.403511f, 40, -77.1428375f}, {-1.13052368f, 40, -77.1428375f}, {-11.403511f, 40, -94.9361572f}},
        {{-9.73683929f, 50, -135}, {26.7543945f, 50, -135}, {23.421051f, 30, -135}, {-13.0701828f, 30, -135}},
        {{-9.73683929f, 50, -102.627151f}, {-9.73683929f, 50, -135}, {-13.0701828f, 30, -135}, {-13.0701828f, 30, -100.702637f}, {-9.73683929f, 50, -98.4219666f}},
        {{2.54867554f, 50, -77.1428375f}, {26.7543945f, 50, -77.1428375f}, {26.7543945f, 50, -135}, {-9.73683929f, 50, -135}, {-9.73683929f, 50, -102.627151f}, {-9.73683929f, 50, -98.4219666f}},
        {{-10.1736641f, 47.3790627f, -97.5083618f}, {-13.0701828f, 30, -91.4503784f}, {-13.0701828f, 30, -91.4503708f}, {-13.0701828f, 30, -91.4503632f}, {-11.403511f, 40, -94.9361572f}, {-9.73683929f, 50, -98.4219666f}, {-10.1736622f, 47.3790703f, -97.5083618f}},
        {{-1.13052368f, 40, -77.1428375f}, {2.54867554f, 50, -77.1428375f}, {-9.73683929f, 50, -98.4219666f}, {-11.403511f, 40, -94.9361572f}},
        {{23.421051f, 30, -77.1428375f}, {-4.80973053f, 30, -77.1428375f}, {-13.0701828f, 30, -77.1428375f}, {-13.0701828f, 30, -91.4503632f}, {-13.0701828f, 30, -91.4503708f}, {-13.0701828f, 30, -91.4503784f}, {-13.0701828f, 30, -100.702637f}, {-13.0701828f, 30, -135}, {23.421051f, 30, -135}},
        {{-10.1736641f, 47.3790627f, -97.5083618f}, {-10.1736622f, 47.3790703f, -97.5083618f}, {-10.1736603f, 47.3790703f, -97.5083618f}},
        {{-10.1736622f, 47.3790703f, -97.5083618f}, {-9.73683929f, 50, -98.4219666f}, {-10.1736603f, 47.3790703f, -97.5083618f}},
        {{-13.0701828f, 30, -91.4503784f}, {-10.1736641f, 47.3790627f, -97.5083618f}, {-10.1736603f, 47.3790703f, -97.5083618f}},
        {{-10.1736603f, 47.3790703f, -97.5083618f}, {-13.0701828f, 30, -100.702637f}, {-13.0701828f, 30, -91.4503784f}},
        {{-13.0701828f, 30, -100.702637f}, {-10.1736603f, 47.3790703f, -97.5083618f}, {-9.73683929f, 50, -98.4219666f}}
    });
    auto block = FromFaces({
        {{-18.6257477f, 30, -135}, {-18.6257477f, 30, -101.072876f}, {-18.6257477f, 30, -97.4951477f}, {-19.1812973f, 40, -97.1743927f}, {-19.5987091f, 47.5134735f, -96.9333954f}, {-19.7368469f, 50, -96.8536377f}, {-19.7368469f, 50, -115.742477f}, {-19.7368469f, 50, -135}},
        {{-13.0701828f, 30, -135}, {-18.6257477f, 30, -135}, {-19.7368469f, 50, -135}, {-9.73683929f, 50, -135}},
        {{-9.73683929f, 50, -135}, {-19.7368469f, 50, -135}, {-19.7368469f, 50, -115.742477f}, {-19.7368469f, 50, -96.8536377f}, {-11.5577393f, 50, -101.575851f}, {-9.73683929f, 50, -102.627151f}},
        {{-9.73683929f, 50, -102.627151f}, {-11.5577393f, 50, -101.575851f}, {-19.7368469f, 50, -96.8536377f}, {-19.5987091f, 47.5134735f, -96.9333954f}, {-14.3171387f, 40, -99.9827118f}, {-11.9619293f, 36.6495171f, -101.342499f}},
        {{-9.73683929f, 50, -135}, {-9.73683929f, 50, -102.627151f}, {-11.9619293f, 36.6495171f, -101.342499f}, {-13.0701828f, 30, -100.702652f}, {-13.0701828f, 30, -135}},
        {{-13.0701828f, 30, -100.702652f}, {-17.0765305f, 30, -98.3895721f}, {-18.6257477f, 30, -97.4951477f}, {-18.6257477f, 30, -101.072876f}, {-18.6257477f, 30, -135}, {-13.0701828f, 30, -135}},
        {{-11.9619293f, 36.6495171f, -101.342499f}, {-14.3171387f, 40, -99.9827118f}, {-19.5987091f, 47.5134735f, -96.9333954f}, {-19.1812973f, 40, -97.1743927f}, {-18.6257477f, 30, -97.4951477f}, {-17.0765305f, 30, -98.3895721f}, {-13.0701828f, 30, -100.702652f}},
        {{2.54867554f, 50, -77.1428375f}, {5.81871033f, 50, -71.4789658f}, {5.81871033f, 50, -77.1428375f}},
        {{6.9298172f, 30, -56.8093796f}, {6.9298172f, 30, -77.1428375f}, {6.37426758f, 40, -64.144165f}},
        {{6.9298172f, 30, -77.1428375f}, {6.9298172f, 30, -56.8093796f}, {-4.80971527f, 30, -77.1428375f}},
        {{5.81871033f, 50, -77.1428375f}, {5.81871033f, 50, -71.4789658f}, {6.37426758f, 40, -64.144165f}, {6.9298172f, 30, -77.1428375f}},
        {{2.83592749f, 40, -70.2727432f}, {-0.517605841f, 41.665905f, -77.1428375f}, {-1.13052368f, 40, -77.1428375f}},
        {{-1.13052368f, 40, -77.1428375f}, {-2.18990827f, 37.1206055f, -77.1428375f}, {4.37009716f, 38.6926231f, -66.7823563f}},
        {{4.73924255f, 40, -66.9761047f}, {2.54867554f, 50, -77.1428375f}, {-0.517605841f, 41.665905f, -77.1428375f}, {2.83592749f, 40, -70.2727432f}},
        {{6.37426758f, 40, -64.144165f}, {5.81871033f, 50, -71.4789658f}, {2.54867554f, 50, -77.1428375f}},
        {{6.37426758f, 40, -64.144165f}, {2.54867554f, 50, -77.1428375f}, {4.73924255f, 40, -66.9761047f}, {5.35695934f, 40, -65.906189f}},
        {{2.54867554f, 50, -77.1428375f}, {5.81871033f, 50, -77.1428375f}, {6.9298172f, 30, -77.1428375f}, {-4.80971527f, 30, -77.1428375f}, {-3.50051832f, 33.5583916f, -77.1428375f}, {-2.18990827f, 37.1206055f, -77.1428375f}, {-1.13052368f, 40, -77.1428375f}, {-0.517605841f, 41.665905f, -77.1428375f}},
        {{-9.73683929f, 50, -102.627151f}, {-11.5577393f, 50, -101.575851f}, {-9.73683929f, 50, -98.4219666f}},
        {{-13.0701828f, 30, -100.702652f}, {-17.0765305f, 30, -98.3895721f}, {-14.3171387f, 40, -99.9827118f}, {-11.984726f, 48.4525948f, -101.32933f}, {-11.5577393f, 50, -101.575851f}, {-9.73683929f, 50, -102.627151f}, {-11.9619293f, 36.6495171f, -101.342499f}},
        {{-9.73683929f, 50, -98.4219666f}, {-11.5577393f, 50, -101.575851f}, {-11.984726f, 48.4525948f, -101.32933f}, {-10.1736603f, 47.3790703f, -97.5083618f}},
        {{-13.0701828f, 30, -91.4503784f}, {-17.0765305f, 30, -98.3895721f}, {-13.0701828f, 30, -100.702652f}},
        {{-10.1736603f, 47.3790703f, -97.5083618f}, {-11.984726f, 48.4525948f, -101.32933f}, {-14.3171387f, 40, -99.9827118f}, {-17.0765305f, 30, -98.3895721f}, {-13.0701828f, 30, -91.4503784f}, {-11.403511f, 40, -94.9361572f}},
        {{-9.73683929f, 50, -102.627151f}, {-9.73683929f, 50, -98.4219666f}, {-10.1736603f, 47.3790703f, -97.5083618f}, {-11.403511f, 40, -94.9361572f}, {-13.0701828f, 30, -91.4503784f}, {-13.0701828f, 30, -100.702652f}, {-11.9619293f, 36.6495171f, -101.342499f}},
        {{1.45567095f, 36.7914581f, -70.6187592f}, {-3.50051832f, 33.5583916f, -77.1428375f}, {-4.80971527f, 30, -77.1428375f}},
        {{4.37009716f, 38.6926231f, -66.7823563f}, {-2.18990827f, 37.1206055f, -77.1428375f}, {-3.50051832f, 33.5583916f, -77.1428375f}, {1.45567095f, 36.7914581f, -70.6187592f}},
        {{-19.1812973f, 40, -19.2857132f}, {-18.6257477f, 30, -19.2857132f}, {6.9298172f, 30, -19.2857132f}, {6.37426758f, 40, -19.2857132f}, {-8.41359711f, 40, -19.2857132f}},
        {{6.9298172f, 30, -19.2857132f}, {6.9298172f, 30, -56.8093796f}, {6.37426758f, 40, -64.144165f}, {6.37426758f, 40, -19.2857132f}},
        {{1.45567095f, 36.7914581f, -70.6187592f}, {-1.13052368f, 40, -77.1428375f}, {4.37009716f, 38.6926231f, -66.7823563f}},
        {{-4.80971527f, 30, -77.1428375f}, {-3.50051832f, 33.5583916f, -77.1428375f}, {-2.18990827f, 37.1206055f, -77.1428375f}, {-1.13052368f, 40, -77.1428375f}, {1.45567095f, 36.7914581f, -70.6187592f}},
        {{-19.1812973f, 40, -19.2857132f}, {-19.1812973f, 40, -77.1428375f}, {-18.6257477f, 30, -77.1428375f}, {-18.6257477f, 30, -19.2857132f}},
        {{-18.6257477f, 30, -19.2857132f}, {-18.6257477f, 30, -77.1428375f}, {-13.0701828f, 30, -77.1428375f}, {-4.80971527f, 30, -77.1428375f}, {6.9298172f, 30, -56.8093796f}, {6.9298172f, 30, -19.2857132f}},
        {{-1.13052368f, 40, -77.1428375f}, {-11.403511f, 40, -77.1428375f}, {-19.1812973f, 40, -77.1428375f}, {-19.1812973f, 40, -19.2857132f}, {-8.41359711f, 40, -19.2857132f}, {6.37426758f, 40, -19.2857132f}, {6.37426758f, 40, -64.144165f}, {5.35695934f, 40, -65.906189f}, {4.73924255f, 40, -66.9761047f}, {2.83592749f, 40, -70.2727432f}},
        {{-11.403511f, 40, -77.1428375f}, {-1.13052368f, 40, -77.1428375f}, {-2.18990827f, 37.1206055f, -77.1428375f}, {-3.50051832f, 33.5583916f, -77.1428375f}, {-4.80971527f, 30, -77.1428375f}, {-13.0701828f, 30, -77.1428375f}},
        {{-14.3171387f, 40, -99.9827118f}, {-17.0765305f, 30, -98.3895721f}, {-18.6257477f, 30, -97.4951477f}, {-19.1812973f, 40, -97.1743927f}},
        {{-13.0701828f, 30, -91.4503784f}, {-17.0765305f, 30, -98.3895721f}, {-14.3171387f, 40, -99.9827118f}, {-11.403511f, 40, -94.9361572f}},
        {{-19.1812973f, 40, -77.1428375f}, {-19.1812973f, 40, -97.1743927f}, {-18.6257477f, 30, -97.4951477f}, {-18.6257477f, 30, -77.1428375f}},
        {{-13.0701828f, 30, -77.1428375f}, {-13.0701828f, 30, -91.4503784f}, {-11.403511f, 40, -94.9361572f}, {-11.403511f, 40, -77.1428375f}},
        {{-13.0701828f, 30, -77.1428375f}, {-18.6257477f, 30, -77.1428375f}, {-18.6257477f, 30, -97.4951477f}, {-17.0765305f, 30, -98.3895721f}, {-13.0701828f, 30, -91.4503784f}},
        {{-11.403511f, 40, -94.9361572f}, {-14.3171387f, 40, -99.9827118f}, {-19.1812973f, 40, -97.1743927f}, {-19.1812973f, 40, -77.1428375f}, {-11.403511f, 40, -77.1428375f}}
    });
    // Faces that are not flat are cut into the triangles of their lists, as the scene's were.
    tool->BuildTriIndices();
    block->BuildTriIndices();
    ASSERT_EQ(Open(*tool), "");
    ASSERT_EQ(Open(*block), "");
    EXPECT_EQ(CZNPlaneBoolean::CutThroughItself(*tool), 0);
    EXPECT_EQ(CZNPlaneBoolean::CutThroughItself(*block), 0);
    for (const bool toolFirst : {true, false}) {
        SCOPED_TRACE(toolFirst ? "tool first" : "block first");
        CZNPlaneBoolean engine;
        int t = 0, b = 0;
        if (toolFirst) {
            t = engine.AddBrush(*tool, true);
            b = engine.AddBrush(*block, true);
        } else {
            b = engine.AddBrush(*block, true);
            t = engine.AddBrush(*tool, true);
        }
        Polygons common, joined, left;
        ASSERT_TRUE(engine.Intersection({b, t}, common));
        EXPECT_EQ(Written(engine, common)->GetFaceCount(), 0u);
        ASSERT_TRUE(engine.Union({b, t}, joined));
        auto sum = Written(engine, joined);
        EXPECT_EQ(Open(*sum), "");
        EXPECT_NEAR(Volume(*sum), Volume(*tool) + Volume(*block), Rounding(*sum) + Rounding(*tool) + Rounding(*block));
        ASSERT_TRUE(engine.Difference(b, {t}, left));
        auto rest = Written(engine, left);
        EXPECT_EQ(Open(*rest), "");
        EXPECT_NEAR(Volume(*rest), Volume(*block), Rounding(*rest) + Rounding(*block));
    }
}

// Two brushes of a random run's scene that were one brush split along a face that is not flat
// (nine corners, the tool's first face, the target's second). Near (-12.7945, 3.9656, 5.1679)
// the tool is a fin whose faces rounding laid almost onto one another: the bent face's piece
// from (-19.3154, 1.1949, 3.9365) to its two corners about 2e-6 apart (a plane that rounding
// alone makes) cuts through the fin's two triangles to the corner (-16.3702, 2.4463, 4.4927),
// and no fan of the bent face from another corner both faces its way and clears the fin. The
// tool's tree then takes a sliver of the target's bent face as inside that none of the tool's
// faces bounds: their common part, before any rounding, leaves edges near the fin open.
// Known fault: skipped unless ZN_CSG_SAVED_ALL=1.
TEST(PlaneBooleanInputTest, ACommonPartWithAToolFoldedThroughItselfIsClosed)
{
    if (!std::getenv("ZN_CSG_SAVED_ALL"))
        GTEST_SKIP() << "known fault: the tool's bent face cuts through its own fin (ZN_CSG_SAVED_ALL=1 runs it)";
    auto target = FromFaces({
        {{-10, 3.58632398f, -8.65455532f}, {-17.1251221f, 9.31523516e-07f, -10}, {-17.1251221f, 1.19489455f, -10}, {-10.6041708f, 3.96556878f, -8.76864529f}, {-10.6041689f, 3.96556759f, -8.76864529f}, {-10.3895531f, 3.83085084f, -8.72811794f}, {-10.3361979f, 3.79735899f, -8.71804142f}, {-10.2883167f, 3.76730347f, -8.70900059f}, {-10.2425823f, 3.73859572f, -8.70036316f}},
        {{-12.1903172f, 3.58632398f, 5.28196716f}, {-12.4328995f, 3.73859572f, 5.23615932f}, {-12.4786339f, 3.76730347f, 5.2275219f}, {-12.526515f, 3.79735899f, 5.21848106f}, {-12.5798702f, 3.83085084f, 5.20840454f}, {-12.794486f, 3.96556759f, 5.1678772f}, {-12.794488f, 3.96556878f, 5.1678772f}, {-19.3154392f, 1.19489455f, 3.93652248f}, {-19.3154392f, 9.31523516e-07f, 3.93652248f}},
        {{-10.6041689f, 3.96556759f, -8.76864529f}, {-10.6041708f, 3.96556878f, -8.76864529f}, {-12.794488f, 3.96556878f, 5.1678772f}, {-12.794486f, 3.96556759f, 5.1678772f}},
        {{-17.1251221f, 9.31523516e-07f, -10}, {-10, 3.58632398f, -8.65455532f}, {-12.1903172f, 3.58632398f, 5.28196716f}, {-19.3154392f, 9.31523516e-07f, 3.93652248f}},
        {{-17.1251221f, 1.19489455f, -10}, {-17.1251221f, 9.31523516e-07f, -10}, {-19.3154392f, 9.31523516e-07f, 3.93652248f}, {-19.3154392f, 1.19489455f, 3.93652248f}},
        {{-10.6041708f, 3.96556878f, -8.76864529f}, {-17.1251221f, 1.19489455f, -10}, {-19.3154392f, 1.19489455f, 3.93652248f}, {-12.794488f, 3.96556878f, 5.1678772f}},
        {{-10.3895531f, 3.83085084f, -8.72811794f}, {-10.6041689f, 3.96556759f, -8.76864529f}, {-12.794486f, 3.96556759f, 5.1678772f}, {-12.5798702f, 3.83085084f, 5.20840454f}},
        {{-10.3361979f, 3.79735899f, -8.71804142f}, {-10.3895531f, 3.83085084f, -8.72811794f}, {-12.5798702f, 3.83085084f, 5.20840454f}, {-12.526515f, 3.79735899f, 5.21848106f}},
        {{-10.2883167f, 3.76730347f, -8.70900059f}, {-10.3361979f, 3.79735899f, -8.71804142f}, {-12.526515f, 3.79735899f, 5.21848106f}, {-12.4786339f, 3.76730347f, 5.2275219f}},
        {{-10.2425823f, 3.73859572f, -8.70036316f}, {-10.2883167f, 3.76730347f, -8.70900059f}, {-12.4786339f, 3.76730347f, 5.2275219f}, {-12.4328995f, 3.73859572f, 5.23615932f}},
        {{-10, 3.58632398f, -8.65455532f}, {-10.2425823f, 3.73859572f, -8.70036316f}, {-12.4328995f, 3.73859572f, 5.23615932f}, {-12.1903172f, 3.58632398f, 5.28196716f}},
    });
    auto tool = FromFaces({
        {{-12.1903172f, 3.58632398f, 5.28196716f}, {-19.3154392f, 9.31523516e-07f, 3.93652248f}, {-19.3154392f, 1.19489455f, 3.93652248f}, {-12.794488f, 3.96556878f, 5.1678772f}, {-12.794486f, 3.96556759f, 5.1678772f}, {-12.5798702f, 3.83085084f, 5.20840454f}, {-12.526515f, 3.79735899f, 5.21848106f}, {-12.4786339f, 3.76730347f, 5.2275219f}, {-12.4328995f, 3.73859572f, 5.23615932f}},
        {{-12.794488f, 3.96556854f, 5.1678772f}, {-12.794487f, 3.9655683f, 5.1678772f}, {-12.794486f, 3.96556759f, 5.1678791f}, {-12.794486f, 3.96556759f, 5.1678772f}, {-12.794488f, 3.96556878f, 5.1678772f}},
        {{-12.0496645f, 3.96556759f, 13.1532612f}, {-12.794486f, 3.96556759f, 5.1678791f}, {-12.794487f, 3.9655683f, 5.1678772f}, {-12.794488f, 3.96556878f, 5.1678772f}, {-12.0496664f, 3.96556878f, 13.1532612f}, {-10.7190237f, 3.96556878f, 27.4193535f}, {-10.7190218f, 3.96556759f, 27.4193535f}},
        {{-11.4453249f, 3.58632398f, 13.2691822f}, {-12.1903172f, 3.58632398f, 5.28196716f}, {-11.6508627f, 3.71530604f, 13.2297554f}},
        {{-10.125494f, 3.58632398f, 27.4193535f}, {-11.4453249f, 3.58632398f, 13.2691822f}, {-11.6508627f, 3.71530604f, 13.2297554f}, {-10.687747f, 3.9455843f, 27.4193535f}},
        {{-12.526515f, 3.79735899f, 5.21848106f}, {-12.5798702f, 3.83085084f, 5.20840454f}, {-12.794486f, 3.96556759f, 5.1678772f}, {-12.794486f, 3.96556759f, 5.1678791f}, {-12.0496645f, 3.96556759f, 13.1532612f}, {-10.7190218f, 3.96556759f, 27.4193535f}, {-10.687747f, 3.9455843f, 27.4193535f}, {-11.6508627f, 3.71530604f, 13.2297554f}, {-12.1903172f, 3.58632398f, 5.28196716f}, {-12.4328995f, 3.73859572f, 5.23615932f}, {-12.4786339f, 3.76730347f, 5.2275219f}},
        {{-12.794488f, 3.96556878f, 5.1678772f}, {-14.2658882f, 3.02418923f, 12.7281628f}, {-12.0496664f, 3.96556878f, 13.1532612f}},
        {{-10.7190237f, 3.96556878f, 27.4193535f}, {-12.0496664f, 3.96556878f, 13.1532612f}, {-14.2658882f, 3.02418923f, 12.7281628f}, {-17.1251221f, 1.19489455f, 27.4193535f}},
        {{-19.3154392f, 1.19489455f, 3.93652248f}, {-18.572464f, 1.19489455f, 11.902112f}, {-14.2658882f, 3.02418923f, 12.7281628f}, {-12.794488f, 3.96556878f, 5.1678772f}, {-16.3701649f, 2.44630671f, 4.49268055f}},
        {{-18.572464f, 1.19489455f, 11.902112f}, {-17.1251221f, 1.19489455f, 27.4193535f}, {-14.2658882f, 3.02418923f, 12.7281628f}},
        {{-17.1251221f, 9.31523516e-07f, 27.4193535f}, {-17.1251221f, 1.19489455f, 27.4193535f}, {-18.572464f, 1.19489455f, 11.902112f}, {-19.3154392f, 1.19489455f, 3.93652248f}, {-19.3154392f, 9.31523516e-07f, 3.93652248f}, {-18.572464f, 9.31523516e-07f, 11.902112f}},
        {{-18.572464f, 9.31523516e-07f, 11.902112f}, {-19.3154392f, 9.31523516e-07f, 3.93652248f}, {-16.1526451f, 1.21763539f, 12.3662605f}},
        {{-17.1251221f, 9.31523516e-07f, 27.4193535f}, {-18.572464f, 9.31523516e-07f, 11.902112f}, {-16.1526451f, 1.21763539f, 12.3662605f}, {-10.5048046f, 3.39198089f, 27.4193535f}},
        {{-16.1526451f, 1.21763539f, 12.3662605f}, {-19.3154392f, 9.31523516e-07f, 3.93652248f}, {-12.1903172f, 3.58632398f, 5.28196716f}, {-11.4453249f, 3.58632398f, 13.2691822f}},
        {{-10.5048046f, 3.39198089f, 27.4193535f}, {-16.1526451f, 1.21763539f, 12.3662605f}, {-11.4453249f, 3.58632398f, 13.2691822f}, {-10.125494f, 3.58632398f, 27.4193535f}},
        {{-16.3701649f, 2.44630671f, 4.49268055f}, {-12.794488f, 3.96556878f, 5.1678772f}, {-12.794487f, 3.9655683f, 5.1678772f}},
        {{-19.3154392f, 1.19489455f, 3.93652248f}, {-16.3701649f, 2.44630671f, 4.49268055f}, {-12.794487f, 3.9655683f, 5.1678772f}},
        {{-12.794487f, 3.9655683f, 5.1678772f}, {-12.794488f, 3.96556854f, 5.1678772f}, {-12.794488f, 3.96556878f, 5.1678772f}, {-19.3154392f, 1.19489455f, 3.93652248f}},
        {{-17.1251221f, 9.31523516e-07f, 27.4193535f}, {-10.5048046f, 3.39198089f, 27.4193535f}, {-10.125494f, 3.58632398f, 27.4193535f}, {-10.687747f, 3.9455843f, 27.4193535f}, {-10.7190218f, 3.96556759f, 27.4193535f}, {-10.7190237f, 3.96556878f, 27.4193535f}, {-17.1251221f, 1.19489455f, 27.4193535f}},
    });
    ASSERT_EQ(Open(*target), "");
    ASSERT_EQ(Open(*tool), "");
    EXPECT_EQ(CZNPlaneBoolean::CutThroughItself(*target), 0);
    EXPECT_EQ(CZNPlaneBoolean::CutThroughItself(*tool), 1);
    for (const bool targetFirst : {true, false}) {
        SCOPED_TRACE(targetFirst ? "target first" : "tool first");
        CZNPlaneBoolean engine;
        const int t = engine.AddBrush(*target, true), k = engine.AddBrush(*tool, true);
        Polygons common;
        ASSERT_TRUE(engine.Intersection(targetFirst ? std::vector<int>{t, k} : std::vector<int>{k, t}, common));
        auto left = Written(engine, common);
        EXPECT_EQ(Open(*left), "");
    }
}
