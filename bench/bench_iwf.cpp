// IWF scene save and open: a generated 10 000-brush scene (cubes, wedges and cylinders, 20 list
// materials, 20 textures, some groups) saved with every chunk and opened as File Open does (not
// silent, everything matching), through a file in a temporary folder. The baseline, run side by
// side, writes the same number of bytes through the same stream class in 64 KiB blocks and reads
// them back. The "vs_raw" counter is the ratio of the two; memory-stream times are shown too.
// Loads are handed the application's task pool, as the document hands it; "ms" and "cpu_ms" are
// the best save and open and the processor time of the whole process for it. BM_SaveFile times
// the save alone; BM_OpenLargeScene shows by scene size what the pool gains on a load.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "bench_scene.h"
#include "editor/editor_doc.h"
#include "fileio/file_stream_io.h"
#include "fileio/iwf_scene.h"
#include "fileio/memory_stream_io.h"
#include "fileio/mesh_finisher.h"
#include "platform/os/recording_reporter.h"

namespace
{

constexpr int kBrushes = 10000;
constexpr int kMaterials = 20;
constexpr int kTextures = 20;
constexpr DWORD kBlock = 64 * 1024;

struct Scene {
    std::string folder;
    ZnBenchScene objects;
    CZNRecordingReporter reporter;

    Scene()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zn_bench_iwf_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        folder = pattern + "/";
        GetEditorApp()->SetReporter(&reporter);
        objects.Build(pattern, kTextures, kMaterials, kBrushes, 100);
    }
    ~Scene()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
};

Scene &TheScene()
{
    static Scene scene;
    return scene;
}

std::string File(const char *name)
{
    return TheScene().folder + name;
}

// Seconds spent freeing loaded scenes, which is neither saving nor loading: the timed loops pause
// around it and the ratio takes it out; the processor time of the whole process for it likewise.
double g_ClearSeconds = 0;
double g_ClearCpuSeconds = 0;
// The brushes the last open loaded.
int64_t g_Loaded = 0;

// The processor time of the whole process (every thread, user and system), in seconds.
double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Frees a loaded scene, adding the time it took to the clear totals.
void FreeTimed(std::unique_ptr<CZNIWFScene> reader)
{
    // The reader goes too: the allocator settles the blocks Clear gave back when the reader's
    // own are freed.
    const double cpuStart = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    reader->Clear(IWFSAVE_ALL);
    reader.reset();
    g_ClearSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_ClearCpuSeconds += ProcessSeconds() - cpuStart;
}

// One save and one open of the scene through the stream pair; the bytes written.
int64_t SaveAndLoad(CZNStreamIO &out, const std::function<CZNStreamIO &()> &reopen, benchmark::State *state)
{
    Scene &scene = TheScene();
    {
        CZNIWFScene writer(CZNEDITORDoc::SceneContext());
        writer.SaveObjects(out, scene.objects.entries, IWFSAVE_ALL, nullptr);
    }
    int64_t length = out.GetLength();
    CZNStreamIO &in = reopen();
    auto reader = std::make_unique<CZNIWFScene>(CZNEDITORDoc::SceneContext());
    reader->Load(in, false);
    g_Loaded = static_cast<int64_t>(reader->m_Brushes.size());
    if (reader->m_Brushes.size() != scene.objects.brushes.size() || !scene.reporter.Entries().empty() ||
        !scene.reporter.MissingResources().empty()) {
        if (state)
            state->SkipWithError("the scene did not load back as saved");
    }
    if (state)
        state->PauseTiming();
    FreeTimed(std::move(reader));
    if (state)
        state->ResumeTiming();
    return length;
}

int64_t SaveAndLoadFile(benchmark::State *state)
{
    const std::string path = File("scene.iwf");
    CZNFileStreamIO out(path.c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE);
    CZNFileStreamIO in;
    int64_t length = SaveAndLoad(
        out,
        [&]() -> CZNStreamIO & {
            out.Close();
            in.Open(path.c_str(), ZNSTREAM_READ);
            return in;
        },
        state);
    return length;
}

int64_t SaveAndLoadMemory(benchmark::State *state)
{
    CZNMemoryStreamIO out;
    out.Open(nullptr, 0, ZNSTREAM_WRITE, false);
    CZNMemoryStreamIO in;
    return SaveAndLoad(
        out,
        [&]() -> CZNStreamIO & {
            in.Open(out.GetBuffer(), static_cast<DWORD>(out.GetLength()), ZNSTREAM_READ, false);
            return in;
        },
        state);
}

// The same number of bytes written in 64 KiB blocks and read back.
void RawFile(int64_t bytes)
{
    static std::vector<BYTE> block(kBlock, 0x5A);
    const std::string path = File("raw.bin");
    {
        CZNFileStreamIO out(path.c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE);
        for (int64_t left = bytes; left > 0; left -= kBlock)
            out.Write(block.data(), static_cast<DWORD>(std::min<int64_t>(left, kBlock)));
        out.Flush();
    }
    CZNFileStreamIO in(path.c_str(), ZNSTREAM_READ);
    while (in.Read(block.data(), kBlock) == kBlock) {
    }
}

void RawMemory(int64_t bytes)
{
    static std::vector<BYTE> block(kBlock, 0x5A);
    CZNMemoryStreamIO out;
    out.Open(nullptr, 0, ZNSTREAM_WRITE, false);
    for (int64_t left = bytes; left > 0; left -= kBlock)
        out.Write(block.data(), static_cast<DWORD>(std::min<int64_t>(left, kBlock)));
    CZNMemoryStreamIO in(out.GetBuffer(), static_cast<DWORD>(out.GetLength()), ZNSTREAM_READ, false);
    while (in.Read(block.data(), kBlock) == kBlock) {
    }
}

int64_t SceneBytes()
{
    static int64_t bytes = SaveAndLoadMemory(nullptr);
    return bytes;
}

// Seconds per call of f, best of five, without the time f spent freeing loaded scenes; cpu, when
// given, takes the processor time of the whole process in the best call.
template <class F> double Time(F f, double *cpu = nullptr)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        g_ClearSeconds = 0;
        g_ClearCpuSeconds = 0;
        const double cpuStart = ProcessSeconds();
        auto start = std::chrono::steady_clock::now();
        f();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (took - g_ClearSeconds < best) {
            best = took - g_ClearSeconds;
            if (cpu)
                *cpu = ProcessSeconds() - cpuStart - g_ClearCpuSeconds;
        }
    }
    return best;
}

void BM_SaveOpenFile(benchmark::State &state)
{
    const int64_t bytes = SceneBytes();
    for (auto _ : state)
        SaveAndLoadFile(&state);
    const double raw = Time([&] { RawFile(bytes); });
    double cpu = 0;
    int64_t written = 0;
    const double scene = Time([&] { written = SaveAndLoadFile(nullptr); }, &cpu);
    state.counters["bytes"] = static_cast<double>(written);
    state.counters["brushes"] = static_cast<double>(g_Loaded);
    state.counters["ms"] = scene * 1e3;
    state.counters["cpu_ms"] = cpu * 1e3;
    state.counters["raw_ms"] = raw * 1e3;
    state.counters["vs_raw"] = scene / raw;
    if (written != bytes || g_Loaded != kBrushes)
        state.SkipWithError("the scene was not saved and opened whole");
}
BENCHMARK(BM_SaveOpenFile)->Unit(benchmark::kMillisecond);

// One save of the scene to a file; the bytes written.
int64_t SaveFile()
{
    const std::string path = File("saved.iwf");
    CZNFileStreamIO out(path.c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE);
    CZNIWFScene writer(CZNEDITORDoc::SceneContext());
    writer.SaveObjects(out, TheScene().objects.entries, IWFSAVE_ALL, nullptr);
    return out.GetLength();
}

void BM_SaveFile(benchmark::State &state)
{
    int64_t bytes = 0;
    for (auto _ : state)
        bytes = SaveFile();
    double cpu = 0;
    const double seconds = Time([&] { SaveFile(); }, &cpu);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["ms"] = seconds * 1e3;
    state.counters["cpu_ms"] = cpu * 1e3;
    if (bytes != SceneBytes())
        state.SkipWithError("the scene was not saved whole");
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

void BM_RawWriteReadFile(benchmark::State &state)
{
    const int64_t bytes = SceneBytes();
    for (auto _ : state)
        RawFile(bytes);
    state.SetBytesProcessed(state.iterations() * bytes * 2);
}
BENCHMARK(BM_RawWriteReadFile)->Unit(benchmark::kMillisecond);

void BM_SaveOpenMemory(benchmark::State &state)
{
    const int64_t bytes = SceneBytes();
    for (auto _ : state)
        SaveAndLoadMemory(&state);
    const double raw = Time([&] { RawMemory(bytes); });
    const double scene = Time([&] { SaveAndLoadMemory(nullptr); });
    state.counters["vs_raw"] = scene / raw;
    state.counters["brushes"] = static_cast<double>(g_Loaded);
    if (g_Loaded != kBrushes)
        state.SkipWithError("the scene was not opened whole");
}
BENCHMARK(BM_SaveOpenMemory)->Unit(benchmark::kMillisecond);

// Scenes of growing size opened from memory with the application's task pool and without it
// (every brush finished in order on the loading thread), side by side. The argument is the
// brushes (about seven faces each); loads of fewer than CZNMeshFinisher::kPoolFaces faces do not
// use the pool, so their speedup is 1 but for noise. "ms" and "cpu_ms" are the best open with the pool and the
// processor time of the whole process for it, "in_order_ms" the best open without, "speedup"
// their ratio; "finish_ms" is the best time of finishing the loaded brushes again in order
// (bounds, shared-face lists, centres) and "finish_share" the part of an in-order open it is.
constexpr int kLargeBrushes = 25600;

struct LargeScene {
    ZnBenchScene objects;
    std::map<int, std::vector<BYTE>> saved; // by the brushes saved

    LargeScene()
    {
        // Freed scenes stay with the allocator: otherwise the main heap hands a cleared scene's
        // pages back to the system and the next load made there faults them in again, while the
        // pool threads' heaps keep theirs, and the comparison would measure that.
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        const std::string folder = TheScene().folder + "large";
        std::filesystem::create_directories(folder);
        objects.Build(folder, kTextures, kMaterials, kLargeBrushes, 160);
    }

    // The first count brushes (a whole number of fifties, so that groups stay whole) saved.
    const std::vector<BYTE> &Saved(int count)
    {
        std::vector<BYTE> &bytes = saved[count];
        if (bytes.empty()) {
            const std::vector<ZNSELECTIONENTRY> entries(objects.entries.begin(), objects.entries.begin() + count);
            CZNMemoryStreamIO out;
            out.Open(nullptr, 0, ZNSTREAM_WRITE, false);
            CZNIWFScene writer(CZNEDITORDoc::SceneContext());
            writer.SaveObjects(out, entries, IWFSAVE_ALL, nullptr);
            bytes.assign(out.GetBuffer(), out.GetBuffer() + out.GetLength());
        }
        return bytes;
    }
};

LargeScene &TheLargeScene()
{
    static LargeScene scene;
    return scene;
}

std::unique_ptr<CZNIWFScene> OpenSaved(const std::vector<BYTE> &bytes, CZNTaskPool *pool)
{
    CZNMemoryStreamIO in(const_cast<BYTE *>(bytes.data()), static_cast<DWORD>(bytes.size()), ZNSTREAM_READ, false);
    ZNSCENECONTEXT context = CZNEDITORDoc::SceneContext();
    context.Pool = pool;
    auto reader = std::make_unique<CZNIWFScene>(context);
    reader->Load(in, false);
    return reader;
}

// Finishes a loaded scene's brushes again, as a load that found every list stored finishes them.
void Refinish(CZNIWFScene &scene)
{
    CZNMeshFinisher finisher(nullptr);
    ZNMESHREADSTATE state;
    state.IndicesLoaded = 1;
    for (ZNBRUSH *brush : scene.m_Brushes)
        finisher.Add(brush, state);
    finisher.Wait();
}

void BM_OpenLargeScene(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<BYTE> &bytes = TheLargeScene().Saved(count);
    CZNTaskPool *pool = GetEditorApp()->GetTaskPool();
    bool whole = true;
    int64_t faces = 0;
    auto open = [&](CZNTaskPool *with) {
        std::unique_ptr<CZNIWFScene> reader = OpenSaved(bytes, with);
        whole = whole && reader->m_Brushes.size() == static_cast<size_t>(count);
        faces = 0;
        for (ZNBRUSH *brush : reader->m_Brushes)
            faces += brush->GetFaceCount();
        FreeTimed(std::move(reader));
    };
    for (auto _ : state) {
        std::unique_ptr<CZNIWFScene> reader = OpenSaved(bytes, pool);
        state.PauseTiming();
        whole = whole && reader->m_Brushes.size() == static_cast<size_t>(count);
        FreeTimed(std::move(reader));
        state.ResumeTiming();
    }
    double cpu = 0;
    const double pooled = Time([&] { open(pool); }, &cpu);
    const double inOrder = Time([&] { open(nullptr); });
    std::unique_ptr<CZNIWFScene> loaded = OpenSaved(bytes, nullptr);
    const double finish = Time([&] { Refinish(*loaded); });
    FreeTimed(std::move(loaded));
    state.counters["brushes"] = count;
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["ms"] = pooled * 1e3;
    state.counters["cpu_ms"] = cpu * 1e3;
    state.counters["in_order_ms"] = inOrder * 1e3;
    state.counters["speedup"] = inOrder / pooled;
    state.counters["finish_ms"] = finish * 1e3;
    state.counters["finish_share"] = finish / inOrder;
    if (!whole || faces == 0 || !TheScene().reporter.Entries().empty() ||
        !TheScene().reporter.MissingResources().empty())
        state.SkipWithError("the scene did not load back as saved");
}
BENCHMARK(BM_OpenLargeScene)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Arg(1600)
    ->Arg(3200)
    ->Arg(6400)
    ->Arg(12800)
    ->Arg(25600)
    ->Unit(benchmark::kMillisecond);

void BM_RawWriteReadMemory(benchmark::State &state)
{
    const int64_t bytes = SceneBytes();
    for (auto _ : state)
        RawMemory(bytes);
    state.SetBytesProcessed(state.iterations() * bytes * 2);
}
BENCHMARK(BM_RawWriteReadMemory)->Unit(benchmark::kMillisecond);

} // namespace
