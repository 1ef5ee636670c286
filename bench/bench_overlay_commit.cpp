// One texture edit far from every overlay, as an options page makes it (one undo level of the
// selected face's U offset: its record, the change, the commit), in a level of 1,601 brushes: a
// floor of 40 x 40 tiles and one brush far off. The level with 300 self-building overlays over
// the floor and the same level without overlays run side by side in every iteration; the counter
// x_300_vs_none is the cost of the first against the second (1.0 when overlays the edit does not
// reach cost nothing). Each edit is taken back, untimed, before the next. The edits are timed by
// the thread's processor time, so that other work on a shared machine does not count.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "editor/undo_level.h"
#include "editor/undo_record.h"
#include "scene/brush.h"
#include "scene/overlay.h"
#include "support/shapes.h"

namespace
{

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kTiles = 40;
constexpr float kTile = 16.0f;

std::unique_ptr<CZNEDITORDoc> Level(int overlays)
{
    auto doc = std::make_unique<CZNEDITORDoc>();
    for (int k = 0; k < kTiles * kTiles; ++k) {
        const float x = static_cast<float>(k % kTiles) * kTile, z = static_cast<float>(k / kTiles) * kTile;
        ZnBuildBox(*doc->NewBrush(), {x, -kTile, z}, {x + kTile, 0, z + kTile});
    }
    ZnBuildBox(*doc->NewBrush(), {5000, 0, 5000}, {5064, 64, 5064});
    // A build reads the current document's brushes.
    GetEditorApp()->SetDocument(doc.get());
    for (int k = 0; k < overlays; ++k) {
        const float x = 32.0f + static_cast<float>(k % 20) * 30.0f, z = 32.0f + static_cast<float>(k / 20) * 38.0f;
        CZNOverlay *overlay = doc->NewOverlay({x, 0, z});
        if (overlay)
            overlay->SetAutoRebuildFlag(1);
    }
    GetEditorApp()->SetDocument(nullptr);
    return doc;
}

// The far brush's first face given a new U offset in one level; the seconds it took, or -1 when
// the edit did not make exactly one record or Undo did not take it back.
double EditFarFace(CZNEDITORDoc &doc, float offset)
{
    CZNSelectionBand *band = GetEditorApp()->GetSelectionBand();
    GetEditorApp()->SetDocument(&doc);
    GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
    ZNBRUSH *distant = doc.GetLastBrush();
    ZNSELECTIONENTRY e;
    e.Type = ZNSELECT_FACE;
    e.Object = reinterpret_cast<uintptr_t>(distant);
    e.Face = 0;
    band->AddToSelection(&e, 0, 0);
    const float before = distant->GetFace(0)->m_UPos;

    const double start = ThreadSeconds();
    {
        CZNUndoLevel level(&doc, "Texture U Offset");
        level.RecordSelection(ZNUNDO_TEXTUREPOS, 0);
        if (band->SetTextureUPos(offset))
            level.Commit("Texture U Offset");
    }
    const double seconds = ThreadSeconds() - start;

    const ZNUNDORECORD *record = doc.GetUndoList();
    const bool one =
        record && !record->Next && record->Type == ZNUNDO_TEXTUREPOS && distant->GetFace(0)->m_UPos == offset;
    doc.OnEditUndo();
    band->Clear(1, 0);
    GetEditorApp()->SetDocument(nullptr);
    return one && !doc.GetUndoList() && distant->GetFace(0)->m_UPos == before ? seconds : -1.0;
}

// Overlays of the document that hold faces.
int BuiltOverlays(const CZNEDITORDoc &doc)
{
    int built = 0;
    for (const CZNOverlay *o = doc.GetOverlayList(); o; o = o->m_Next)
        built += o->GetFaceCount() > 0;
    return built;
}

void BM_TextureEditFarFromOverlays(benchmark::State &state)
{
    std::unique_ptr<CZNEDITORDoc> none = Level(0);
    std::unique_ptr<CZNEDITORDoc> with = Level(300);
    if (BuiltOverlays(*with) != 300) {
        state.SkipWithError("the overlays were not built on the floor");
        return;
    }
    double noneSeconds = 0, withSeconds = 0;
    int64_t edits = 0;
    float offset = 0.25f;
    for (auto _ : state) {
        offset = offset < 100.0f ? offset + 0.25f : 0.25f;
        const double noneRun = EditFarFace(*none, offset);
        const double withRun = EditFarFace(*with, offset);
        if (noneRun < 0 || withRun < 0) {
            state.SkipWithError("an edit was not one record, or its Undo did not take it back");
            break;
        }
        noneSeconds += noneRun;
        withSeconds += withRun;
        ++edits;
    }
    if (BuiltOverlays(*with) != 300)
        state.SkipWithError("an overlay lost its faces");
    GetEditorApp()->SetEditMode(ZNEDITMODE_BRUSH);
    const double runs = static_cast<double>(state.iterations());
    state.counters["us_none"] = noneSeconds / runs * 1e6;
    state.counters["us_300"] = withSeconds / runs * 1e6;
    state.counters["x_300_vs_none"] = noneSeconds > 0 ? withSeconds / noneSeconds : 0.0;
    state.counters["edits_undone"] = static_cast<double>(2 * edits);
}
BENCHMARK(BM_TextureEditFarFromOverlays)->Unit(benchmark::kMicrosecond);

} // namespace
