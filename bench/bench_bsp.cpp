// BSP tree speed: building a tree, clipping one tree against another and splitting a brush along
// a plane for brushes of 6, 16 and 64 faces, clipping one box against 1 to 1000 brushes, and
// carving a box in place by 1 to 1000 pegs on a grid. The carve and its clip half report their
// time at 1000 pegs as a multiple of their time at 100 ("vs_100"), the figure that matters.
// Each run checks what its last iteration made against the shapes set up: a tree of a convex
// brush has a node per face and encloses the brush's volume; the two halves of a union close up
// round more than one brush's volume and less than two; the pieces of a split add up to the
// brush; a box clipped by brushes keeps exactly the parts of its surface outside them (sampled on
// a grid of points); a clip by the peg grid loses the pegs' cross-sections from the box's top; a
// carve leaves the box's volume less the pegs'.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/scene/peg_grid.h"
#include "../tests/scene/solid_checks.h"
#include "../tests/support/shapes.h"
#include "scene/brush.h"
#include "scene/bsp_carve.h"
#include "scene/bsp_tree.h"

namespace
{

// A convex brush of the given face count: a box for 6, otherwise a cylinder of faces - 2 sides,
// turned by a non-grid angle so that no plane lines up with the world axes.
std::unique_ptr<ZNBRUSH> Shape(int faces, const D3DXVECTOR3 &at)
{
    auto brush = std::make_unique<ZNBRUSH>();
    if (faces == 6)
        ZnBuildBox(*brush, at - D3DXVECTOR3(8, 8, 8), at + D3DXVECTOR3(8, 8, 8));
    else
        ZnBuildCylinder(*brush, at - D3DXVECTOR3(0, 8, 0), 8, 16, faces - 2);
    brush->UpdateBoundingBox();
    brush->Rotate(17, 23, 0, nullptr, 0);
    ZnFinishBrush(*brush);
    return brush;
}

double Volume(ZNBRUSH &brush)
{
    return SurfaceVolume(SurfaceOf(brush));
}

bool Near(double value, double expected)
{
    return std::fabs(value - expected) <= 1e-4 * std::fabs(expected);
}

// The polygon's normal scaled to twice its area.
D3DXVECTOR3 AreaVector(const ZnPolygon &polygon)
{
    D3DXVECTOR3 sum(0, 0, 0);
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        const D3DXVECTOR3 a = polygon[i] - polygon[0], b = polygon[i + 1] - polygon[0];
        D3DXVECTOR3 cross;
        D3DXVec3Cross(&cross, &a, &b);
        sum += cross;
    }
    return sum;
}

double Area(const ZnPolygon &polygon)
{
    const D3DXVECTOR3 twice = AreaVector(polygon);
    return 0.5 * static_cast<double>(D3DXVec3Length(&twice));
}

double Area(const ZnSurface &surface)
{
    double area = 0.0;
    for (const ZnPolygon &polygon : surface)
        area += Area(polygon);
    return area;
}

void BM_BuildTree(benchmark::State &state)
{
    const int faces = static_cast<int>(state.range(0));
    auto brush = Shape(faces, {0, 0, 0});
    DWORD nodes = 0, polygons = 0;
    double volume = 0.0;
    int built = 0;
    for (auto _ : state) {
        CZNBSPTREE tree;
        // A local handed to DoNotOptimize as writable may come back as 0 in GCC's sanitizer build
        // (its "+m,r" constraint): the result is passed read-only and kept apart.
        const int result = tree.BuildFromBrush(brush.get());
        benchmark::DoNotOptimize(result);
        built = result;
        state.PauseTiming();
        nodes = tree.m_NodeCount;
        polygons = tree.m_BuiltPolygonCount;
        volume = SurfaceVolume(SurfaceOf(tree));
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
    state.counters["polygons"] = polygons;
    // Every face of a convex brush has the rest behind it: one node each, nothing split.
    if (!built || nodes != static_cast<DWORD>(faces) || polygons != static_cast<DWORD>(faces) ||
        !Near(volume, Volume(*brush)))
        state.SkipWithError(("the tree is not the brush's: built " + std::to_string(built) + ", " +
                             std::to_string(nodes) + " nodes, " + std::to_string(polygons) + " polygons, volume " +
                             std::to_string(volume) + " of " + std::to_string(Volume(*brush)))
                                .c_str());
}
BENCHMARK(BM_BuildTree)->Arg(6)->Arg(16)->Arg(64);

// Both halves of a union of two overlapping brushes of the same shape.
void BM_ClipTree(benchmark::State &state)
{
    auto a = Shape(static_cast<int>(state.range(0)), {0, 0, 0});
    auto b = Shape(static_cast<int>(state.range(0)), {6, 5, 4});
    CZNBSPTREE ta, tb;
    ta.BuildFromBrush(a.get());
    tb.BuildFromBrush(b.get());
    int clipped = 0;
    ZnSurface left;
    for (auto _ : state) {
        std::unique_ptr<CZNBSPTREE> ca(ta.Clone()), cb(tb.Clone());
        clipped = ca->ClipTree(ca->m_RootNode, nullptr, cb.get(), 1, 0);
        clipped += cb->ClipTree(cb->m_RootNode, nullptr, ca.get(), 1, 1);
        ca->MergeSplitFragments();
        cb->MergeSplitFragments();
        benchmark::DoNotOptimize(ca->m_PolygonCount + cb->m_PolygonCount);
        state.PauseTiming();
        left = Join(SurfaceOf(*ca), SurfaceOf(*cb));
        state.ResumeTiming();
    }
    // The brushes overlap without either holding the other: their union is more than one and
    // less than both, and its surface is closed (welded finely: the 64-face union has edges a few
    // hundredths long).
    const double volume = SurfaceVolume(left), one = Volume(*a);
    state.counters["polygons"] = static_cast<double>(left.size());
    state.counters["volume"] = volume;
    const std::string open = OpenEdges(left, true, 5e-3f);
    if (clipped != 2 || volume <= one * 1.0001 || volume >= 2 * one * 0.9999 || !open.empty())
        state.SkipWithError(("the union is not the two brushes': volume " + std::to_string(volume) + " of one " +
                             std::to_string(one) + (open.empty() ? "" : ", open " + open))
                                .c_str());
}
BENCHMARK(BM_ClipTree)->Arg(6)->Arg(16)->Arg(64);

void BM_ClipBrush(benchmark::State &state)
{
    auto brush = Shape(static_cast<int>(state.range(0)), {0, 0, 0});
    CZNBSPTREE tree;
    tree.BuildFromBrush(brush.get());
    const D3DXVECTOR3 point(1.5f, 0.5f, 0), normal(0.6f, 0, 0.8f);
    for (auto _ : state) {
        tree.ClipBrush(&point, &normal);
        benchmark::DoNotOptimize(tree.m_FrontResult);
    }
    // The plane passes near the centre: two closed pieces of some volume that make the whole.
    const ZnSurface front = SurfaceOfList(tree.m_FrontResult), back = SurfaceOfList(tree.m_BackResult);
    const double frontVolume = SurfaceVolume(front), backVolume = SurfaceVolume(back);
    state.counters["polygons"] = static_cast<double>(front.size() + back.size());
    state.counters["front_volume"] = frontVolume;
    state.counters["back_volume"] = backVolume;
    if (frontVolume <= 0.0 || backVolume <= 0.0 || !Near(frontVolume + backVolume, Volume(*brush)) ||
        !OpenEdges(front, true).empty() || !OpenEdges(back, true).empty())
        state.SkipWithError("the pieces do not make the brush");
}
BENCHMARK(BM_ClipBrush)->Arg(6)->Arg(16)->Arg(64);

// Whether the point lies inside the box (1), outside it (0), or too near its surface to tell (-1).
int Inside(const ZNBBOX &box, const D3DXVECTOR3 &p)
{
    constexpr float kMargin = 1e-2f;
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
        const float v = (&p.x)[axis], lo = (&box.Min.x)[axis], hi = (&box.Max.x)[axis];
        if (v < lo - kMargin || v > hi + kMargin)
            return 0;
        if (v < lo + kMargin || v > hi - kMargin)
            inside = false;
    }
    return inside ? 1 : -1;
}

// Whether the point lies on the convex polygon, its edges included.
bool OnPolygon(const ZnPolygon &polygon, const D3DXVECTOR3 &p)
{
    D3DXVECTOR3 normal = AreaVector(polygon);
    D3DXVec3Normalize(&normal, &normal);
    const D3DXVECTOR3 offset = p - polygon[0];
    if (std::fabs(D3DXVec3Dot(&offset, &normal)) > 1e-3f)
        return false;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const D3DXVECTOR3 edge = polygon[(i + 1) % polygon.size()] - polygon[i], to = p - polygon[i];
        D3DXVECTOR3 cross;
        D3DXVec3Cross(&cross, &edge, &to);
        if (D3DXVec3Dot(&cross, &normal) < -1e-4f)
            return false;
    }
    return true;
}

struct SurfaceSamples {
    int kept = 0, cut = 0, wrong = 0;
};

// Points on a 32 x 32 grid over each face of the box: one inside none of the cutting boxes must
// lie on a polygon left, one inside any of them on none. Points too near a cutting box's surface
// are left out.
SurfaceSamples SampleClippedBox(ZNBRUSH &box, const std::vector<ZNBBOX> &cutters, const ZnSurface &left)
{
    constexpr int kGrid = 32;
    SurfaceSamples samples;
    for (DWORD f = 0; f < box.GetFaceCount(); ++f) {
        const ZNFACE *face = box.GetFace(f);
        const D3DXVECTOR3 origin(face->m_Vertices[0].x, face->m_Vertices[0].y, face->m_Vertices[0].z);
        const D3DXVECTOR3 u = D3DXVECTOR3(face->m_Vertices[1].x, face->m_Vertices[1].y, face->m_Vertices[1].z) - origin;
        const D3DXVECTOR3 v = D3DXVECTOR3(face->m_Vertices[3].x, face->m_Vertices[3].y, face->m_Vertices[3].z) - origin;
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j) {
                const D3DXVECTOR3 p = origin + u * ((static_cast<float>(i) + 0.5f) / kGrid) +
                                      v * ((static_cast<float>(j) + 0.5f) / kGrid);
                int cut = 0;
                for (const ZNBBOX &cutter : cutters) {
                    const int inside = Inside(cutter, p);
                    if (inside != 0) {
                        cut = inside;
                        if (inside < 0)
                            break;
                    }
                }
                if (cut < 0)
                    continue;
                bool covered = false;
                for (const ZnPolygon &polygon : left)
                    if ((covered = OnPolygon(polygon, p)))
                        break;
                (cut ? samples.cut : samples.kept) += 1;
                samples.wrong += covered == (cut != 0) ? 1 : 0;
            }
    }
    return samples;
}

// One box clipped in turn by the trees of many brushes scattered around and through it, as a
// carve of the box out of a crowded scene does.
void BM_ClipBoxAgainstBrushes(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    auto box = Shape(6, {0, 0, 0});
    CZNBSPTREE boxTree;
    boxTree.BuildFromBrush(box.get());
    std::vector<std::unique_ptr<ZNBRUSH>> brushes;
    std::vector<ZNBBOX> bounds;
    std::vector<std::unique_ptr<CZNBSPTREE>> trees;
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < count; ++i) {
        const D3DXVECTOR3 at(next() * 40 - 20, next() * 40 - 20, next() * 40 - 20);
        brushes.push_back(std::make_unique<ZNBRUSH>());
        bounds.push_back({at - D3DXVECTOR3(3, 4, 5), at + D3DXVECTOR3(3, 4, 5)});
        ZnBuildBox(*brushes.back(), bounds.back().Min, bounds.back().Max);
        trees.push_back(std::make_unique<CZNBSPTREE>());
        trees.back()->BuildFromBrush(brushes.back().get());
    }
    std::unique_ptr<CZNBSPTREE> clipped;
    int clips = 0;
    for (auto _ : state) {
        clipped.reset(boxTree.Clone());
        clips = 0;
        for (auto &tree : trees)
            clips += tree->ClipTree(tree->m_RootNode, nullptr, clipped.get(), 1, 0);
        benchmark::DoNotOptimize(clipped->m_PolygonCount);
    }
    const SurfaceSamples samples = SampleClippedBox(*box, bounds, SurfaceOf(*clipped));
    state.counters["polygons"] = static_cast<double>(SurfaceOf(*clipped).size());
    state.counters["samples_kept"] = samples.kept;
    state.counters["samples_cut"] = samples.cut;
    state.counters["samples_wrong"] = samples.wrong;
    if (clips != count || samples.wrong != 0 || samples.cut == 0)
        state.SkipWithError("the box's surface left is not the part outside the brushes");
}
BENCHMARK(BM_ClipBoxAgainstBrushes)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// Seconds per iteration of each grid benchmark at each peg count, for the ratios.
std::map<std::pair<int, int>, double> g_gridSeconds;

// Reports the time per iteration and, at 1000 pegs, its multiple of the time at 100.
void ReportGrid(benchmark::State &state, int kind, std::chrono::steady_clock::time_point start)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    const int count = static_cast<int>(state.range(0));
    g_gridSeconds[{kind, count}] = seconds;
    auto base = g_gridSeconds.find({kind, 100});
    if (count == 1000 && base != g_gridSeconds.end() && base->second > 0.0)
        state.counters["vs_100"] = seconds / base->second;
}

// Checks the volume left in the box against the grid's.
void CheckVolume(benchmark::State &state, const CZNBSPTREE &carved, double expected)
{
    const double volume = SurfaceVolume(SurfaceOf(carved));
    state.counters["volume"] = volume;
    if (std::fabs(volume - expected) > 1e-4 * expected)
        state.SkipWithError("the carved volume is wrong");
}

// The box carved in place by every peg of the grid.
void BM_CarveBoxByGrid(benchmark::State &state)
{
    ZnPegGrid grid(static_cast<int>(state.range(0)));
    CZNBSPTREE boxTree;
    boxTree.BuildFromBrush(grid.box.get());
    const ZNBBOX box = grid.box->GetBoundingBox(0);
    std::unique_ptr<CZNBSPTREE> carved;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        carved.reset(boxTree.Clone());
        CZNBSPCARVE carve(carved.get(), box);
        carve.Carve(grid.carvers);
        benchmark::DoNotOptimize(carved->m_PolygonCount);
    }
    ReportGrid(state, 0, start);
    state.counters["polygons"] = static_cast<double>(carved->m_PolygonCount);
    state.counters["pegs_meeting"] = grid.meeting;
    CheckVolume(state, *carved, grid.CarvedVolume());
}
BENCHMARK(BM_CarveBoxByGrid)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The clip half of the carve: the box's polygons inside each peg are removed, nothing is added.
void BM_ClipBoxByGrid(benchmark::State &state)
{
    ZnPegGrid grid(static_cast<int>(state.range(0)));
    CZNBSPTREE boxTree;
    boxTree.BuildFromBrush(grid.box.get());
    const ZNBBOX box = grid.box->GetBoundingBox(0);
    std::unique_ptr<CZNBSPTREE> clipped;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        clipped.reset(boxTree.Clone());
        CZNBSPCARVE carve(clipped.get(), box);
        for (const ZNBSPCARVER *carver : carve.Order(grid.carvers))
            carve.Clip(*carver);
        benchmark::DoNotOptimize(clipped->m_PolygonCount);
    }
    ReportGrid(state, 1, start);
    // Each peg that digs into the box takes its 2 x 2 cross-section out of the box's top.
    const double area = Area(SurfaceOf(*clipped)), expected = Area(SurfaceOf(*grid.box)) - 4.0 * grid.meeting;
    state.counters["polygons"] = static_cast<double>(clipped->m_PolygonCount);
    state.counters["pegs_meeting"] = grid.meeting;
    state.counters["area"] = area;
    if (grid.meeting == 0 || !Near(area, expected))
        state.SkipWithError("the clip did not take the pegs out of the box's top");
}
BENCHMARK(BM_ClipBoxByGrid)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
