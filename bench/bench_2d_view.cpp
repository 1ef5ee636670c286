// One full paint of a 2D view holding 5,000 cubes in a 1000 x 800 window, with the cubes in view
// and with the view moved so that every cube lies outside it. Cubes out of view are skipped by
// their projected box before any drawing call, so the "vs_in_view" counter of the second run
// (its time as a multiple of the first's) should stay at or below 0.1. What remains out of view
// is the background fill, the grid and the back buffer's copy to the window.
// Each run checks its last frame: every frame was shown, the background was filled, and the cube
// outlines drawn are the ones the view's mapping puts in the window. An outline edge is a column
// (or row) of the picture holding a run of at least a cube's side in a brush pen's colour; the
// cubes' distinct left/right (top/bottom) edges that fall in the window are the expected count, 0
// out of view.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>

#include <QImage>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "render/view/2d_view.h"
#include "scene/brush.h"
#include "support/fake_view_window.h"
#include "support/shapes.h"

namespace
{

constexpr int kCubes = 5000;
constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kPerRow = 100;
constexpr float kSide = 60.0f;
// The colours the view's brush pens leave in the picture: unselected and selected.
constexpr QRgb kUnselected = 0xFFFFFFFF, kSelected = 0xFFFF6464;

double g_inViewSeconds = 0.0;

// 100 x 50 cubes of 60 units (the size a placed primitive gets at the default grid size), 9 units
// apart and overlapping, across the window at zoom 1; one in ten selected.
struct Scene {
    Scene()
    {
        CZNEDITORApp *app = GetEditorApp();
        app->SetDefaultOptions();
        app->Options().m_Initialized = 1;
        app->Options().m_DrawCamera2D = 0;
        for (int i = 0; i < kCubes; ++i) {
            const float x = -450.0f + 9.0f * static_cast<float>(i % kPerRow);
            const float y = -225.0f + 9.0f * static_cast<float>(i / kPerRow);
            ZNBRUSH *brush = document.NewBrush();
            ZnBuildBox(*brush, {x, y, -kSide / 2}, {x + kSide, y + kSide, kSide / 2});
            brush->SelectBrush(i % 10 == 0);
        }
        view.SetViewType(ZN2DVIEW_FRONT);
        view.SetWindow(&window);
        view.OnInitialUpdate();
        view.OnSize(0, kWidth, kHeight);
        // The view draws what its document gives it.
        document.AddView(&view);
    }
    ~Scene() { document.RemoveView(&view); }

    CZNEDITORDoc document;
    ZnFakeViewWindow window{kWidth, kHeight};
    CZN2DView view;
};

bool IsBrushPixel(QRgb pixel)
{
    return pixel == kUnselected || pixel == kSelected;
}

// Whether the picture holds a run of at least a cube's side of brush pixels along a column
// (vertical) or a row.
bool HasOutline(const QImage &image, int line, bool vertical)
{
    const int length = vertical ? image.height() : image.width();
    int run = 0;
    for (int k = 0; k < length; ++k) {
        run = IsBrushPixel(vertical ? image.pixel(line, k) : image.pixel(k, line)) ? run + 1 : 0;
        if (run >= static_cast<int>(kSide))
            return true;
    }
    return false;
}

struct Outlines {
    int columns = 0, rows = 0;
};

Outlines DrawnOutlines(const QImage &image)
{
    Outlines drawn;
    for (int x = 0; x < image.width(); ++x)
        drawn.columns += HasOutline(image, x, true) ? 1 : 0;
    for (int y = 0; y < image.height(); ++y)
        drawn.rows += HasOutline(image, y, false) ? 1 : 0;
    return drawn;
}

// The cubes' distinct vertical and horizontal edges whose pixel line lies in the window, by the
// view's mapping; an edge counts when at least a cube's side of it shows.
Outlines ExpectedOutlines(Scene &scene)
{
    std::set<LONG> columns, rows;
    for (ZNBRUSH *brush = scene.document.GetBrushList(); brush; brush = brush->m_Next) {
        const ZNBBOX box = brush->GetBoundingBox(0);
        POINT lo, hi;
        scene.view.WorldToScreen(&lo, &box.Min);
        scene.view.WorldToScreen(&hi, &box.Max);
        // Screen rows grow downwards: the box's top edge has the smaller row.
        const LONG top = std::max<LONG>(hi.y, 0), bottom = std::min<LONG>(lo.y, kHeight - 1);
        const LONG left = std::max<LONG>(lo.x, 0), right = std::min<LONG>(hi.x, kWidth - 1);
        for (LONG x : {lo.x, hi.x})
            if (x >= 0 && x < kWidth && bottom - top + 1 >= static_cast<LONG>(kSide))
                columns.insert(x);
        for (LONG y : {lo.y, hi.y})
            if (y >= 0 && y < kHeight && right - left + 1 >= static_cast<LONG>(kSide))
                rows.insert(y);
    }
    return {static_cast<int>(columns.size()), static_cast<int>(rows.size())};
}

double Paint(benchmark::State &state, Scene &scene)
{
    const int shownBefore = scene.window.shows;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.view.Redraw(FALSE);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    // The last frame: shown once per paint, background filled, and the outlines expected.
    const QImage &image = scene.window.Image();
    const Outlines drawn = DrawnOutlines(image), expected = ExpectedOutlines(scene);
    const int shown = scene.window.shows - shownBefore;
    state.counters["frames_shown"] = shown;
    state.counters["outline_columns"] = drawn.columns;
    state.counters["outline_rows"] = drawn.rows;
    state.counters["expected_columns"] = expected.columns;
    state.counters["expected_rows"] = expected.rows;
    if (shown != static_cast<int>(state.iterations()) || image.pixel(kWidth / 2, kHeight / 2) == 0xFF808080)
        state.SkipWithError("the view did not paint and show its frames");
    else if (drawn.columns != expected.columns || drawn.rows != expected.rows)
        state.SkipWithError(("the cubes drawn are not the ones in view: outline columns " +
                             std::to_string(drawn.columns) + " of " + std::to_string(expected.columns) + ", rows " +
                             std::to_string(drawn.rows) + " of " + std::to_string(expected.rows))
                                .c_str());
    return seconds;
}

void BM_PaintCubesInView(benchmark::State &state)
{
    Scene scene;
    g_inViewSeconds = Paint(state, scene);
    if (ExpectedOutlines(scene).columns == 0)
        state.SkipWithError("no cube is in view");
    state.SetItemsProcessed(state.iterations() * kCubes);
}
BENCHMARK(BM_PaintCubesInView)->Unit(benchmark::kMillisecond);

void BM_PaintCubesOutOfView(benchmark::State &state)
{
    Scene scene;
    scene.view.SetCentre(100000.0f, 0.0f);
    const double seconds = Paint(state, scene);
    if (ExpectedOutlines(scene).columns != 0)
        state.SkipWithError("a cube is in view");
    state.SetItemsProcessed(state.iterations() * kCubes);
    if (g_inViewSeconds > 0.0)
        state.counters["vs_in_view"] = seconds / g_inViewSeconds;
}
BENCHMARK(BM_PaintCubesOutOfView)->Unit(benchmark::kMillisecond);

} // namespace
