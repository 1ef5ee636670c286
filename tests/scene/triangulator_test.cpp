/*
 * Checks that CZNTriangulator cuts flat rings in the plane z = 0 into triangles, each run filling
 * a face from a shape's points, calling Triangulate, then reading the list from GetIndices and
 * freeing it. ExpectValidTriangulation judges each list against the ring through SignedArea and
 * InsidePolygon. Shapes holds small convex and concave rings, and LargeFace runs rings of a
 * thousand or more points built by Comb, Turned, Spiral and Star. Other tests pin exact index
 * lists, check when a face keeps its own list through BuildTriIndices, and check that too few,
 * collinear or non-finite points and out-of-range edges are refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "scene/triangulator.h"
#include "scene_test_support.h"

namespace
{

using Triangulator = MaterialListTest;

struct Shape {
    std::string name;
    std::vector<P3> points; // in the plane z = 0
};

// Found by argument-dependent lookup, so that gtest prints a failing Shape by its name instead of
// its bytes.
void PrintTo(const Shape &shape, std::ostream *out)
{
    *out << shape.name;
}

// The same ring wound the other way, so that a shape is tried both clockwise and counterclockwise.
std::vector<P3> Reversed(std::vector<P3> points)
{
    return {points.rbegin(), points.rend()};
}

// 2 * tips points, D3DX_PI / tips apart and counterclockwise from angle 0, alternating between the
// outer and inner radius. Star(3, 40, 40) gives six points 60 degrees apart on radius 40, a
// regular hexagon.
std::vector<P3> Star(int tips, float outer, float inner)
{
    std::vector<P3> points;
    for (int i = 0; i < tips * 2; ++i) {
        float a = D3DX_PI * i / tips;
        float r = (i % 2 == 0) ? outer : inner;
        points.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    return points;
}

// 2 * teeth + 2 points: tips at y = 10 on even x, notches at y = 2 on odd x, then the base corners
// (2 * teeth - 1, 0) and (0, 0). Comb(6) has 14 points, so index 13 is (0, 0).
std::vector<P3> Comb(int teeth)
{
    std::vector<P3> points;
    for (int k = 0; k < teeth * 2; ++k)
        points.push_back({static_cast<float>(k), (k % 2 == 0) ? 10.0f : 2.0f, 0});
    points.push_back({static_cast<float>(teeth * 2 - 1), 0, 0});
    points.push_back({0, 0, 0});
    return points;
}

// Two arms winding out together, joined at both ends: most corners are concave and each sees
// far along the channel.
std::vector<P3> Spiral(int points)
{
    std::vector<P3> outer, inner;
    for (int i = 0; i < points; ++i) {
        // Step of 0.05 radians with the radius growing by 2 per radian; the outer arm lies 1
        // further out. Spiral(600) ends at 29.95 radians, nearly five turns, with 1200 points.
        const float a = i * 0.05f, r = 10 + 2 * a;
        outer.push_back({(r + 1) * std::cos(a), (r + 1) * std::sin(a), 0});
        inner.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    // The inner arm goes in reversed, so the ring runs out along one arm and back along the other.
    outer.insert(outer.end(), inner.rbegin(), inner.rend());
    return outer;
}

std::vector<P3> Turned(std::vector<P3> points, float angle)
{
    // Rotates about the origin by angle radians, so that no edge of a comb stays parallel to an
    // axis.
    const float c = std::cos(angle), s = std::sin(angle);
    for (P3 &p : points)
        p = {p.x * c - p.y * s, p.x * s + p.y * c, 0};
    return points;
}

const std::vector<Shape> &Shapes()
{
    // Built once on first use. The order matters: the exact-list test takes entries 6 and 8 by
    // index.
    static const std::vector<Shape> shapes = {
        {"triangle", {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}}},
        {"hexagon", Star(3, 40, 40)},
        {"ell", {{0, 0, 0}, {0, 20, 0}, {10, 20, 0}, {10, 10, 0}, {20, 10, 0}, {20, 0, 0}}},
        {"ell reversed", Reversed({{0, 0, 0}, {0, 20, 0}, {10, 20, 0}, {10, 10, 0}, {20, 10, 0}, {20, 0, 0}})},
        {"u", {{0, 0, 0}, {0, 30, 0}, {10, 30, 0}, {10, 10, 0}, {20, 10, 0}, {20, 30, 0}, {30, 30, 0}, {30, 0, 0}}},
        {"u reversed",
         Reversed(
             {{0, 0, 0}, {0, 30, 0}, {10, 30, 0}, {10, 10, 0}, {20, 10, 0}, {20, 30, 0}, {30, 30, 0}, {30, 0, 0}})},
        {"square with edge midpoints",
         {{0, 0, 0}, {0, 5, 0}, {0, 10, 0}, {5, 10, 0}, {10, 10, 0}, {10, 5, 0}, {10, 0, 0}, {5, 0, 0}}},
        {"two squares side by side", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"star", Star(5, 50, 20)},
        {"comb", Comb(10)},
    };
    return shapes;
}

// Shoelace area of the polygon in the x-y plane, signed; in double, so that faces of thousands
// of vertices add up as exactly as small ones.
double SignedArea(const std::vector<P3> &p)
{
    // Positive for counterclockwise rings. For (0, 0), (0, 10), (10, 0) only the middle term
    // counts, 0 * 0 - 10 * 10 = -100, giving -50: clockwise.
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const P3 &a = p[i];
        const P3 &b = p[(i + 1) % p.size()];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return sum * 0.5;
}

bool InsidePolygon(const std::vector<P3> &p, float x, float y)
{
    bool inside = false;
    // Even-odd ray cast towards +x. Each end is tested with the same strict >, so a vertex lying
    // exactly on the ray counts once. A horizontal edge never straddles the ray, so its zero
    // height is never divided by.
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            inside = !inside;
    }
    return inside;
}

// Every triangle is wound like the polygon, lies inside it and the areas add up to the whole.
void ExpectValidTriangulation(const Shape &shape, const WORD *indices)
{
    // Adds the shape's name to every failure reported from here on.
    SCOPED_TRACE(shape.name);
    const std::vector<P3> &p = shape.points;
    const double polygon = SignedArea(p);
    // A ring of n points cut without new points gives n - 2 triangles, so indices must hold at
    // least 3 * (n - 2) entries.
    const size_t triangles = p.size() - 2;
    double total = 0;
    std::set<WORD> used;
    for (size_t t = 0; t < triangles; ++t) {
        WORD i[3] = {indices[t * 3], indices[t * 3 + 1], indices[t * 3 + 2]};
        for (WORD k : i) {
            // ASSERT returns from this function before p[k] would be read out of range.
            ASSERT_LT(k, p.size());
            used.insert(k);
        }
        std::vector<P3> tri = {p[i[0]], p[i[1]], p[i[2]]};
        double area = SignedArea(tri);
        // The product is positive only when the triangle has the ring's winding and an area other
        // than zero.
        EXPECT_GT(area * polygon, 0.0f) << "triangle " << t << " is wound against the polygon or is flat";
        float cx = (tri[0].x + tri[1].x + tri[2].x) / 3, cy = (tri[0].y + tri[1].y + tri[2].y) / 3;
        // Only the centroid is tested. It catches a triangle that bridges a notch, such as a
        // comb's gap between two tips.
        EXPECT_TRUE(InsidePolygon(p, cx, cy)) << "triangle " << t << " lies outside the polygon";
        total += area;
    }
    // With every triangle wound alike, an overlap raises the sum and an uncovered part lowers it.
    EXPECT_NEAR(total, polygon, std::fabs(polygon) * 1e-5f);
    // Each vertex of the ring must be used by at least one triangle.
    EXPECT_EQ(used.size(), p.size());
}

} // namespace

TEST_F(Triangulator, CutsEveryShapeIntoTrianglesInsideThePolygon)
{
    for (const Shape &shape : Shapes()) {
        ZNFACE face;
        FillFace(face, shape.points);
        // One triangulator for all five runs, so nothing left from a run may spoil the next.
        CZNTriangulator triangulator;
        // Several runs: each draws other start corners, and every result must be valid.
        for (int run = 0; run < 5; ++run) {
            ASSERT_TRUE(triangulator.Triangulate(&face)) << shape.name;
            EXPECT_EQ(triangulator.GetTriangleCount(), shape.points.size() - 2);
            EXPECT_EQ(triangulator.GetIndexCount(), (shape.points.size() - 2) * 3);
            WORD *indices = triangulator.GetIndices();
            ExpectValidTriangulation(shape, indices);
            std::free(indices); // the list belongs to the caller
        }
    }
}

// Faces of one to three thousand vertices, cut from two start corners each. The long comb's
// base, 2999 long and 2 high under 1500 teeth, can only be closed with triangles whose corner on
// the base is so nearly straight that its edges count as parallel.
class LargeFace : public MaterialListTest, public ::testing::WithParamInterface<Shape>
{
};

TEST_P(LargeFace, CutsIntoTrianglesInsideThePolygon)
{
    const Shape &shape = GetParam();
    ZNFACE face;
    FillFace(face, shape.points);
    CZNTriangulator triangulator;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(triangulator.Triangulate(&face));
        ASSERT_EQ(triangulator.GetTriangleCount(), shape.points.size() - 2);
        WORD *indices = triangulator.GetIndices();
        ExpectValidTriangulation(shape, indices);
        std::free(indices);
    }
}

// The last argument names each instance after Shape::name, which gtest accepts only as letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, LargeFace,
                         ::testing::Values(Shape{"LongComb", Comb(1500)}, Shape{"TurnedComb", Turned(Comb(500), 0.5f)},
                                           Shape{"Spiral", Spiral(600)}, Shape{"StarOf1000Tips", Star(1000, 50, 45)}),
                         [](const auto &info) { return info.param.name; });

TEST_F(Triangulator, FaceKeepsTheListOnlyWhenItNeedsOne)
{
    for (const Shape &shape : Shapes()) {
        ZNFACE face;
        // A stored normal against the winding changes nothing.
        FillFace(face, shape.points, D3DXVECTOR3(0, 0, 1));
        face.BuildTriIndices();
        // A convex face without degenerate points keeps no list; any other face must hold a valid
        // one.
        if (face.IsConvex() && !face.ContainsDegenerate()) {
            EXPECT_EQ(face.m_TriIndices, nullptr) << shape.name;
            continue;
        }
        ASSERT_NE(face.m_TriIndices, nullptr) << shape.name;
        ExpectValidTriangulation(shape, face.m_TriIndices);
    }
}

TEST_F(Triangulator, ATriangleGivesItsOwnCornersInRingOrder)
{
    ZNFACE face;
    FillFace(face, {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}});
    CZNTriangulator triangulator;
    ASSERT_TRUE(triangulator.Triangulate(&face));
    WORD *i = triangulator.GetIndices();
    // Each index must follow the one before it by one, modulo 3. So 1, 2, 0 passes but 0, 2, 1
    // fails, since (2 + 3 - 0) % 3 is 2.
    EXPECT_EQ((i[1] + 3 - i[0]) % 3, 1);
    EXPECT_EQ((i[2] + 3 - i[1]) % 3, 1);
    std::free(i);
}

// The triangles a ring is cut into are stored with its face and come back byte for byte with
// Undo, so they may not change from one build to the next. Rings with straight corners and
// parallel edges, where the choice among corners is closest: small ones (directions searched in
// a list, vertices read in a row) and a comb of 82 corners (vertices read down the tree).
TEST_F(Triangulator, RingsKeepTheTrianglesTheyWereFirstCutInto)
{
    // Eleven points along y = 0, then (10, 1) and (0, 1): 13 points with nine straight corners on
    // one side, index 12 being (0, 1).
    std::vector<P3> run;
    for (int i = 0; i <= 10; ++i)
        run.push_back({static_cast<float>(i), 0, 0});
    run.push_back({10, 1, 0});
    run.push_back({0, 1, 0});
    const struct {
        Shape shape;
        std::vector<WORD> triangles;
    } rows[] = {
        {Shapes()[6], {7, 0, 1, 6, 7, 1, 1, 2, 3, 6, 1, 3, 5, 6, 3, 3, 4, 5}},
        {{"corners along one side", run}, {12, 0, 1, 9,  10, 11, 8, 9, 11, 11, 12, 1, 7, 8, 11, 11, 1,
                                           2,  6, 7, 11, 11, 2,  3, 5, 6,  11, 11, 3, 4, 4, 5,  11}},
        {Shapes()[8], {9, 0, 1, 3, 4, 5, 1, 2, 3, 8, 9, 1, 5, 6, 7, 8, 1, 3, 5, 7, 8, 8, 3, 5}},
        {{"comb of 6", Comb(6)}, {13, 0, 1,  10, 11, 12, 9,  10, 12, 9,  12, 13, 3, 4, 5, 7,  8, 9,
                                  7,  9, 13, 1,  2,  3,  13, 1,  3,  13, 3,  5,  5, 6, 7, 13, 5, 7}},
        {{"comb of 20", Comb(20)},
         {41, 0,  1,  38, 39, 40, 37, 38, 40, 37, 40, 41, 35, 36, 37, 35, 37, 41, 7,  8,  9,  29, 30, 31,
          15, 16, 17, 13, 14, 15, 23, 24, 25, 11, 12, 13, 25, 26, 27, 31, 32, 33, 19, 20, 21, 33, 34, 35,
          33, 35, 41, 31, 33, 41, 29, 31, 41, 9,  10, 11, 17, 18, 19, 27, 28, 29, 27, 29, 41, 25, 27, 41,
          23, 25, 41, 5,  6,  7,  1,  2,  3,  41, 1,  3,  21, 22, 23, 21, 23, 41, 19, 21, 41, 17, 19, 41,
          15, 17, 41, 13, 15, 41, 11, 13, 41, 9,  11, 41, 7,  9,  41, 5,  7,  41, 3,  4,  5,  5,  41, 3}},
        {{"comb of 40", Comb(40)},
         {81, 0,  1,  78, 79, 80, 77, 78, 80, 77, 80, 81, 35, 36, 37, 73, 74, 75, 61, 62, 63, 57, 58, 59, 1,  2,  3,
          81, 1,  3,  59, 60, 61, 75, 76, 77, 75, 77, 81, 73, 75, 81, 21, 22, 23, 23, 24, 25, 17, 18, 19, 29, 30, 31,
          43, 44, 45, 5,  6,  7,  33, 34, 35, 25, 26, 27, 31, 32, 33, 53, 54, 55, 39, 40, 41, 51, 52, 53, 63, 64, 65,
          55, 56, 57, 45, 46, 47, 15, 16, 17, 41, 42, 43, 47, 48, 49, 7,  8,  9,  13, 14, 15, 71, 72, 73, 71, 73, 81,
          49, 50, 51, 3,  4,  5,  81, 3,  5,  81, 5,  7,  81, 7,  9,  27, 28, 29, 9,  10, 11, 81, 9,  11, 19, 20, 21,
          65, 66, 67, 69, 70, 71, 69, 71, 81, 37, 38, 39, 67, 68, 69, 67, 69, 81, 65, 67, 81, 63, 65, 81, 61, 63, 81,
          59, 61, 81, 57, 59, 81, 55, 57, 81, 53, 55, 81, 51, 53, 81, 49, 51, 81, 47, 49, 81, 45, 47, 81, 43, 45, 81,
          41, 43, 81, 39, 41, 81, 37, 39, 81, 35, 37, 81, 33, 35, 81, 31, 33, 81, 29, 31, 81, 27, 29, 81, 25, 27, 81,
          23, 25, 81, 21, 23, 81, 19, 21, 81, 17, 19, 81, 15, 17, 81, 13, 15, 81, 11, 12, 13, 13, 81, 11}},
    };
    for (const auto &row : rows) {
        ZNFACE face;
        FillFace(face, row.shape.points);
        CZNTriangulator triangulator;
        ASSERT_TRUE(triangulator.Triangulate(&face)) << row.shape.name;
        WORD *indices = triangulator.GetIndices();
        // Compared as a whole and in order, so any change in which corner is cut, or when, fails.
        EXPECT_EQ(std::vector<WORD>(indices, indices + triangulator.GetIndexCount()), row.triangles) << row.shape.name;
        std::free(indices);
    }
}

TEST_F(Triangulator, RefusesFacesWithFewerThanThreeVertices)
{
    CZNTriangulator triangulator;
    // Both Triangulate and Init answer false for a null face rather than reading it.
    EXPECT_FALSE(triangulator.Triangulate(nullptr));
    EXPECT_FALSE(triangulator.Init(nullptr));
    ZNFACE face;
    FillFace(face, {{0, 0, 0}, {0, 10, 0}});
    EXPECT_FALSE(triangulator.Triangulate(&face));
    EXPECT_EQ(triangulator.GetIndices(), nullptr);
    // Points all on one line enclose nothing and give no triangles.
    ZNFACE line;
    // Four collinear points with a zero stored normal. Neither the triangulator nor the face's own
    // BuildTriIndices may produce a list for it.
    FillFace(line, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {15, 0, 0}}, D3DXVECTOR3(0, 0, 0));
    EXPECT_FALSE(triangulator.Triangulate(&line));
    line.BuildTriIndices();
    EXPECT_EQ(line.m_TriIndices, nullptr);
}

TEST_F(Triangulator, RefusesFacesWithPointsThatAreNotFinite)
{
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        ZNFACE face;
        // The ell shape with its fourth point's x replaced by NaN, then by infinity, each on a
        // fresh triangulator.
        FillFace(face, {{0, 0, 0}, {0, 20, 0}, {10, 20, 0}, {bad, 10, 0}, {20, 10, 0}, {20, 0, 0}});
        CZNTriangulator triangulator;
        EXPECT_FALSE(triangulator.Triangulate(&face)) << bad;
        EXPECT_EQ(triangulator.GetIndices(), nullptr);
    }
}

TEST_F(Triangulator, AddEdgeRefusesPointsOutsideTheFace)
{
    ZNFACE face;
    FillFace(face, {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    CZNTriangulator triangulator;
    ASSERT_TRUE(triangulator.Init(&face));
    // A diagonal between two of the square's corners is accepted; corner 9 lies beyond the four
    // the face has.
    EXPECT_TRUE(triangulator.AddEdge(0, 2));
    EXPECT_FALSE(triangulator.AddEdge(0, 9));
    triangulator.RemoveEdge(1);
    // Out of range like 9 above; the test only needs the call to return.
    triangulator.RemoveEdge(40);
    triangulator.Reset();
    EXPECT_EQ(triangulator.GetIndices(), nullptr);
}
