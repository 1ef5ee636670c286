// The shared-face pass on a flat grid of 10 000 and 40 000 triangles: plain, with one NaN corner,
// and with every corner collapsed onto one point. The pass must grow near-linearly in every case:
// at most 4.5 times the time for 4 times the faces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "../tests/support/shapes.h"
#include "scene/brush.h"
#include "scene/face.h"
#include "scene/face_index_list.h"

namespace
{

enum Layout { kPlain, kOneNaN, kCollapsed };

// A grid twice as long as wide: 50 × 100 squares for 10 000 triangles, 100 × 200 for 40 000.
std::unique_ptr<ZNBRUSH> Grid(Layout layout, int faces)
{
    auto brush = std::make_unique<ZNBRUSH>();
    const int cols = static_cast<int>(std::lround(50.0 * std::sqrt(faces / 10000.0)));
    ZnAddTriangleGrid(*brush, cols, faces / (2 * cols));
    if (layout == kOneNaN)
        brush->GetFace(brush->GetFaceCount() / 2)->SetVertex(0, D3DXVECTOR3(std::nanf(""), 0, 0));
    if (layout == kCollapsed)
        for (DWORD f = 0; f < brush->GetFaceCount(); ++f)
            for (short j = 0; j < 3; ++j)
                brush->GetFace(f)->SetVertex(j, D3DXVECTOR3(4, 4, 4));
    return brush;
}

void BM_SharedFacePass(benchmark::State &state)
{
    auto brush = Grid(static_cast<Layout>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        brush->UpdateSharedFaceInfo();
        benchmark::DoNotOptimize(brush->m_SharedFaceInfo.GetFaceIndexListCount());
    }
    state.counters["faces"] = static_cast<double>(brush->GetFaceCount());
    state.counters["lists"] = static_cast<double>(brush->m_SharedFaceInfo.GetFaceIndexListCount());
}

BENCHMARK(BM_SharedFacePass)
    ->ArgNames({"layout", "faces"})
    ->ArgsProduct({{kPlain, kOneNaN, kCollapsed}, {10000, 40000}})
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace
{

// The vertex normals with the crease test, from the shared-position lists, on a cone of 12 000
// and 48 000 faces: every side its own normal around one apex, so a corner that walked its whole
// list would cost the square of the faces. The base grows with the sides (radius 100 for 6000
// sides), so that its rim points stay as far apart and only the apex and the base centre gather
// more faces. It must grow near-linearly: at most 4.5 times the time for 4 times the faces.
void BM_ConeVertexNormals(benchmark::State &state)
{
    const int sides = static_cast<int>(state.range(0)) / 2;
    ZNBRUSH cone;
    const float radius = 100.0f * static_cast<float>(sides) / 6000.0f;
    ZnAddTriangleCone(cone, sides, radius, radius);
    cone.CalculateFaceNormals();
    cone.UpdateSharedFaceInfo();
    for (auto _ : state)
        cone.CalculateVertexNormals(1);
    // The apex corner of the first side sums the sides within the crease angle (a quarter turn
    // either way): it leans out along the side and up, steeper than the side's own normal.
    const ZNFACE *side = cone.GetFace(0);
    const D3DXVECTOR3 apex = side->GetVertexNormal(1);
    const DWORD apexFaces =
        side->m_VertexFaceListIndices[1] < 0
            ? 0
            : cone.m_SharedFaceInfo.GetFaceIndexList(static_cast<DWORD>(side->m_VertexFaceListIndices[1]))
                  ->GetIndexCount();
    state.counters["faces"] = static_cast<double>(cone.GetFaceCount());
    state.counters["apex_faces"] = static_cast<double>(apexFaces);
    if (apexFaces != static_cast<DWORD>(sides) || !(apex.x > 0.3f && apex.y > side->m_Normal.y + 0.1f))
        state.SkipWithError("the apex corners were not smoothed over their shared faces");
}

BENCHMARK(BM_ConeVertexNormals)->ArgName("faces")->Arg(12000)->Arg(48000)->Unit(benchmark::kMillisecond);

} // namespace
