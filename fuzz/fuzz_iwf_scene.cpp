// Loads an arbitrary byte image as an IWF scene: silent and not (the reporter answers with its
// default buttons), silent again with and without a task pool (both must load to the same
// brushes), and as a thumbnail, which is then drawn; every load is followed by Clear(0x7FFF).
// A hostile image may only end in a thrown code, and no material of the shared list may be
// freed. Entity chunks reach the shipped entity plug-ins and the test-built ones that save their
// own form or use the string layout. A replay of the project's corpus fails unless some load
// finished its brushes on the pool (the seed scripts/make-pool-seed writes is large enough to).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/editor_app.h"
#include "app/entity_plugin_manager.h"
#include "fileio/iwf_scene.h"
#include "fileio/memory_stream_io.h"
#include "fuzz_scene_context.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/os/recording_reporter.h"
#include "platform/os/task_pool.h"
#include "render/direct3d.h"
#include "render/image/draw_paletted_image.h"
#include "render/image/image.h"
#include "scene/brush.h"
#include "scene/face.h"

namespace
{

// Inputs whose pooled load handed parts to the pool's threads.
unsigned long g_PooledLoads = 0;

bool LoadEntityPlugins()
{
    CZNEntityPluginManager *manager = GetEditorApp()->GetEntityPluginManager();
    manager->LoadPlugins(nullptr, ZN_SHIPPED_PLUGIN_DIR "/Entities/", "*.so");
    for (const char *name : {"ent_io_a.so", "ent_io_b.so", "ent_string.so", "ent_protocol.so"})
        manager->LoadPlugins(nullptr, ZN_TEST_PLUGIN_DIR "/", name);
    return manager->GetPluginCount() > 0;
}

// A row of the open dialog's thumbnail list to draw on.
struct Canvas {
    Canvas()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 128, 124);
        old = dc.SelectObject(&bitmap);
    }
    ~Canvas() { dc.SelectObject(old); }
    CZNDC dc;
    CZNBitmap bitmap;
    CZNBitmap *old = nullptr;
};

// A silent load of the image (its brushes finished on pool, or on this thread without one) and
// what it read: for each brush its faces, their vertices, texture and material, and the
// vertices' fields; false when the load fails.
bool Summary(void *bytes, size_t size, CZNTaskPool *pool, std::vector<uint64_t> &out)
{
    CZNMemoryStreamIO stream(bytes, static_cast<DWORD>(size), ZNSTREAM_READ, false);
    CZNIWFScene scene(ZnFuzzSceneContext(pool));
    bool loaded = true;
    try {
        scene.Load(stream, true);
    } catch (LONG) {
        loaded = false;
    }
    for (const ZNBRUSH *brush : scene.m_Brushes) {
        out.push_back(brush->GetFaceCount());
        for (DWORD f = 0; f < brush->GetFaceCount(); ++f) {
            const ZNFACE *face = brush->m_Faces[f];
            out.push_back(static_cast<uint64_t>(face->GetVertexCount()));
            out.push_back(reinterpret_cast<uintptr_t>(face->GetTexture()));
            out.push_back(static_cast<uint64_t>(face->GetMaterial()));
            for (short v = 0; v < face->GetVertexCount(); ++v) {
                uint32_t words[sizeof(ZNVERTEX) / 4];
                std::memcpy(words, &face->m_Vertices[v], sizeof words);
                out.insert(out.end(), std::begin(words), std::end(words));
            }
        }
    }
    scene.Clear(IWFSAVE_ALL);
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    static const bool pluginsLoaded = LoadEntityPlugins();
    (void)pluginsLoaded;
    static CZNRecordingReporter reporter;
    reporter.Clear();
    GetEditorApp()->SetReporter(&reporter);
    static uint8_t empty = 0;
    void *block = size ? const_cast<uint8_t *>(data) : &empty;

    for (bool silent : {false, true}) {
        CZNMemoryStreamIO stream(block, static_cast<DWORD>(size), ZNSTREAM_READ, false);
        CZNIWFScene scene(ZnFuzzSceneContext());
        try {
            scene.Load(stream, silent);
        } catch (LONG) {
        }
        scene.Clear(IWFSAVE_ALL);
    }
    // A load that finishes its brushes on a task pool must end as one on this thread does.
    {
        static CZNTaskPool pool(3);
        std::vector<uint64_t> plain, pooled;
        const bool loads = Summary(block, size, nullptr, plain);
        const unsigned long sharedBefore = pool.GetSharedJobCount();
        const bool loadsPooled = Summary(block, size, &pool, pooled);
        if (pool.GetSharedJobCount() != sharedBefore)
            ++g_PooledLoads;
        if (loads != loadsPooled || plain != pooled)
            std::abort();
    }
    {
        CZNMemoryStreamIO stream(block, static_cast<DWORD>(size), ZNSTREAM_READ, false);
        CZNImage image;
        CZNIWFScene scene{ZNSCENECONTEXT()};
        // A thumbnail read is drawn as the open dialog's list draws it, plain and highlighted.
        if (scene.LoadThumbnail(stream, &image)) {
            static Canvas canvas;
            DrawPalettedImage(&canvas.dc, &image, 11, 15, 0, 0, false);
            DrawPalettedImage(&canvas.dc, &image, 11, 15, 0, 0, true);
        }
        scene.Clear(IWFSAVE_ALL);
    }
    // Materials a non-silent load appended belong to the shared list; drop them between inputs.
    GetEditorApp()->Get3D()->TrimMaterialList();
    GetEditorApp()->SetReporter(nullptr);
    return 0;
}

// Called after the last input of a replay of the project's corpus: one in which no load ran on
// the pool compared nothing of the pooled finishing, and fails.
extern "C" int ZnReplayFinished(size_t inputs)
{
    std::printf("%lu of %zu inputs loaded on the task pool\n", g_PooledLoads, inputs);
    return g_PooledLoads > 0 ? 0 : 1;
}
