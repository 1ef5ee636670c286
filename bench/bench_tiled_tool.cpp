// The exact-plane difference of a box by a tool with many faces: a slab whose top is tiled by
// N x N unit squares (N = 25, 50, 100), so that the tool's tree is built from N^2 + 5 faces, most
// of them side by side on one plane. Building a tree first takes out what faces cover back to
// back; that pass must stay near-linear in the faces, whatever their number.
// Counters: faces (the tool's), pieces (the polygons of the difference). A run fails unless the
// difference succeeds and leaves the target's faces cut. Only the engine's work is timed; the
// brushes are built with the timer stopped.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/support/shapes.h"
#include "scene/brush.h"
#include "scene/plane_boolean.h"

namespace
{

// A slab 0..n on x and z, 0..1 on y, whose top is n x n unit squares: the corners of the squares
// on the top's border lie inside the side faces' top edges.
std::unique_ptr<ZNBRUSH> TiledSlab(int n)
{
    auto brush = std::make_unique<ZNBRUSH>();
    const float k = static_cast<float>(n);
    const D3DXVECTOR3 inside(k / 2, 0.5f, k / 2);
    ZnAddPolygon(*brush, {{0, 0, 0}, {0, 1, 0}, {0, 1, k}, {0, 0, k}}, inside);
    ZnAddPolygon(*brush, {{k, 0, 0}, {k, 1, 0}, {k, 1, k}, {k, 0, k}}, inside);
    ZnAddPolygon(*brush, {{0, 0, 0}, {k, 0, 0}, {k, 1, 0}, {0, 1, 0}}, inside);
    ZnAddPolygon(*brush, {{0, 0, k}, {k, 0, k}, {k, 1, k}, {0, 1, k}}, inside);
    ZnAddPolygon(*brush, {{0, 0, 0}, {k, 0, 0}, {k, 0, k}, {0, 0, k}}, inside);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x = static_cast<float>(i), z = static_cast<float>(j);
            ZnAddPolygon(*brush, {{x, 1, z}, {x + 1, 1, z}, {x + 1, 1, z + 1}, {x, 1, z + 1}}, inside);
        }
    ZnFinishBrush(*brush);
    return brush;
}

void BM_TiledToolDifference(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    size_t faces = 0, pieces = 0;
    bool done = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ZNBRUSH> tool = TiledSlab(n), target = std::make_unique<ZNBRUSH>();
        const float k = static_cast<float>(n);
        ZnBuildBox(*target, D3DXVECTOR3(-1, 0.5f, -1), D3DXVECTOR3(k / 2 + 0.5f, 2, k / 2 + 0.5f));
        faces = tool->GetFaceCount();
        auto engine = std::make_unique<CZNPlaneBoolean>();
        state.ResumeTiming();
        const int t = engine->AddBrush(*target, true), c = engine->AddBrush(*tool, true);
        CZNPlaneBoolean::Polygons out;
        done = done && t >= 0 && c >= 0 && engine->Difference(t, {c}, out) && !engine->Unchanged(t, out);
        pieces = out.size();
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    if (!done)
        state.SkipWithError("the difference failed or cut nothing");
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_TiledToolDifference)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
