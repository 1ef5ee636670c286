// The carve commands on floors a designer carves, through the selection band on a document:
// a floor 8 thick dug through by N square posts on a grid (N = 10, 100, 1000), the posts upright
// or one of them turned 0.5 degrees, carved in place and by splitting; a floor carved by 300
// sixteen-sided posts and a slightly turned beam, by splitting; and a prism whose bottom face has
// 32,764 corners, its corner beyond z = 110 carved away, at the prism's own size (corners closer
// than a hundredth) and ten times it.
// Counters: brushes (what is left of the floor or the prism: 1 in place, the pieces when split),
// faces (theirs), volume (theirs). A run fails unless the command carved, left one undo level and
// what is left holds the expected volume. Only the command is timed; the scene is built with the
// timer stopped.
//
// The source uses only the commands and the test shapes, so that it builds against older trees
// too: scripts/bench-compare times two builds of it side by side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../tests/scene/solid_checks.h"
#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "scene/brush.h"
#include "support/shapes.h"

namespace
{

// A document of its own, the application's while it lives, with the carvers selected.
struct FloorScene {
    std::unique_ptr<CZNEDITORDoc> doc = std::make_unique<CZNEDITORDoc>();
    std::vector<ZNBRUSH *> carvers;

    FloorScene() { GetEditorApp()->SetDocument(doc.get()); }
    ~FloorScene()
    {
        GetEditorApp()->GetSelectionBand()->Clear(1, 0);
        GetEditorApp()->SetDocument(nullptr);
    }
    ZNBRUSH *Box(const D3DXVECTOR3 &lo, const D3DXVECTOR3 &hi)
    {
        ZNBRUSH *b = doc->NewBrush();
        ZnBuildBox(*b, lo, hi);
        return b;
    }
    void Select()
    {
        CZNSelectionBand *band = GetEditorApp()->GetSelectionBand();
        band->Clear(1, 0);
        for (ZNBRUSH *b : carvers) {
            ZNSELECTIONENTRY e;
            e.Type = ZNSELECT_BRUSH;
            e.Object = reinterpret_cast<uintptr_t>(b);
            band->AddToSelection(&e, 1, 0);
        }
    }
    // Carves; false when the command failed or left no undo level.
    bool Carve(bool split)
    {
        CZNSelectionBand *band = GetEditorApp()->GetSelectionBand();
        const int done = split ? band->CarveSplit(nullptr) : band->CarveInPlace(nullptr);
        return done == 1 && doc->GetUndoList() != nullptr;
    }
};

// What is left of the carved brushes: every brush that is not a carver.
struct Left {
    int brushes = 0, faces = 0;
    double volume = 0.0;
};

// Times the carve of scenes that build makes (with the timer stopped) and reports what the last
// one left as counters; false, and the run failed, when a carve failed or left no undo level.
template <class Build> bool TimeCarves(benchmark::State &state, bool split, Build &&build, Left &left)
{
    bool carved = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<FloorScene>();
        build(*scene);
        state.ResumeTiming();
        carved = scene->Carve(split) && carved;
        state.PauseTiming();
        left = Left();
        for (ZNBRUSH *b = scene->doc->GetBrushList(); b; b = b->m_Next)
            if (!b->IsBrushSelected()) {
                ++left.brushes;
                left.faces += static_cast<int>(b->GetFaceCount());
                left.volume += SurfaceVolume(SurfaceOf(*b));
            }
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["brushes"] = left.brushes;
    state.counters["faces"] = left.faces;
    state.counters["volume"] = left.volume;
    if (!carved)
        state.SkipWithError("the carve failed or left no undo level");
    return carved;
}

// Floor (0,0,0)-(20 c, 8, 20 r) of c columns and r rows of cells, a post 4 across through the
// middle of each of the first count cells; with turned, the first post is tilted 0.5 degrees about
// x. The floor less the posts, in volume.
double BuildSquarePosts(FloorScene &scene, int count, bool turned)
{
    int columns = 1;
    while (columns * columns < count)
        ++columns;
    const int rows = (count + columns - 1) / columns;
    scene.Box({0, 0, 0}, {20.0f * columns, 8, 20.0f * rows});
    for (int i = 0; i < count; ++i) {
        const float x = 20.0f * (i % columns) + 8, z = 20.0f * (i / columns) + 8;
        ZNBRUSH *post = scene.Box({x, -6, z}, {x + 4, 14, z + 4});
        if (turned && i == 0) {
            D3DXVECTOR3 pivot(x + 2, 4, z + 2);
            post->Rotate(0.5f, 0, 0, &pivot, 0);
            ZnFinishBrush(*post);
        }
        scene.carvers.push_back(post);
    }
    scene.Select();
    // A post tilted 0.5 degrees cuts 1 / cos(0.5 degrees) of a straight one's section: 4e-5 more.
    return 20.0 * columns * 8 * 20.0 * rows - 16.0 * 8 * count;
}

void BM_FloorPostsCarve(benchmark::State &state)
{
    const bool split = state.range(2) != 0;
    const int count = static_cast<int>(state.range(0));
    const bool turned = state.range(1) != 0;
    double expected = 0.0;
    Left left;
    if (TimeCarves(
            state, split, [&](FloorScene &scene) { expected = BuildSquarePosts(scene, count, turned); }, left) &&
        (std::fabs(left.volume - expected) > 1e-4 * expected || (!split && left.brushes != 1) || left.faces <= 6))
        state.SkipWithError("what is left of the floor is not the floor less the posts");
}

BENCHMARK(BM_FloorPostsCarve)
    ->ArgsProduct({{10, 100, 1000}, {0, 1}, {0, 1}})
    ->ArgNames({"posts", "turned", "split"})
    ->Unit(benchmark::kMillisecond);

// Floor (0,0,0)-(400,8,300), 300 sixteen-sided posts of radius 4 through it and a beam turned
// (0.3, 0.2, 0.1) degrees lying half in its top, carved by splitting.
void BM_FloorRoundPostsAndTurnedBeamCarveSplit(benchmark::State &state)
{
    double floor = 0.0, beam = 0.0;
    const auto build = [&](FloorScene &scene) {
        scene.Box({0, 0, 0}, {400, 8, 300});
        double posts = 0.0;
        for (int i = 0; i < 20; ++i)
            for (int k = 0; k < 15; ++k) {
                ZNBRUSH *post = scene.doc->NewBrush();
                ZnBuildCylinder(*post, D3DXVECTOR3(10.0f + 20 * i, -6, 10.0f + 20 * k), 4, 20, 16);
                posts += SurfaceVolume(SurfaceOf(*post)) * 8.0 / 20.0; // the part through the floor
                scene.carvers.push_back(post);
            }
        ZNBRUSH *turned = scene.Box({-10, 4, 140}, {410, 12, 150});
        D3DXVECTOR3 pivot(200, 8, 145);
        turned->Rotate(0.3f, 0.2f, 0.1f, &pivot, 0);
        ZnFinishBrush(*turned);
        scene.carvers.push_back(turned);
        scene.Select();
        floor = 400.0 * 8 * 300 - posts;
        beam = SurfaceVolume(SurfaceOf(*turned));
    };
    Left left;
    if (TimeCarves(state, true, build, left) &&
        (!(left.volume < floor + 1.0 && left.volume > floor - beam) || left.brushes < 300))
        state.SkipWithError("what is left of the floor is not the floor less the posts and some of the beam");
}
BENCHMARK(BM_FloorRoundPostsAndTurnedBeamCarveSplit)->Unit(benchmark::kMillisecond);

// The prism of the crowded-face tests (bottom face of 32,764 corners) scaled by range(0), and a
// box taking its corner beyond z = 110; carved in place (range(1) 0) or by splitting (1). What is
// left is the prism below z = 110.
void BM_CrowdedFaceCarve(benchmark::State &state)
{
    const float scale = static_cast<float>(state.range(0));
    // The prism (triangle D (64,0), C (128,128), E (0,64) in xz, 64 high) less its corner beyond
    // z = 110: the triangle C, (119,110), (92,110).
    const double expected = (0.5 * 64 * 64 * 3 * 64 - 0.5 * 27 * 18 * 64) * double(scale) * scale * scale;
    const auto build = [&](FloorScene &scene) {
        ZNBRUSH *prism = scene.doc->NewBrush();
        ZnBuildCrowdedPrism(*prism, 32764);
        for (DWORD f = 0; f < prism->GetFaceCount(); ++f)
            for (short v = 0; v < prism->GetFace(f)->GetVertexCount(); ++v) {
                ZNVERTEX &p = prism->GetFace(f)->m_Vertices[v];
                p.x *= scale;
                p.y *= scale;
                p.z *= scale;
            }
        ZnFinishBrush(*prism);
        scene.carvers.push_back(scene.Box(D3DXVECTOR3(40, -10, 110) * scale, D3DXVECTOR3(200, 100, 200) * scale));
        scene.Select();
    };
    Left left;
    if (TimeCarves(state, state.range(1) != 0, build, left) && std::fabs(left.volume - expected) > 1e-3 * expected)
        state.SkipWithError("what is left of the prism is not the prism less its corner");
}
BENCHMARK(BM_CrowdedFaceCarve)
    ->ArgsProduct({{1, 10}, {0, 1}})
    ->ArgNames({"scale", "split"})
    ->Unit(benchmark::kMillisecond);

} // namespace
