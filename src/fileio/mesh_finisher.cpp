#include "fileio/mesh_finisher.h"

#include <algorithm>
#include <new>
#include <sched.h>

#include "fileio/iwf_mesh_reader.h"
#include "fileio/spin_wait.h"

#include "scene/brush.h"
#include "scene/face.h"

namespace
{

// Brushes per batch: enough that handing one over costs little against finishing it, few
// enough that the workers start early and a load ends with little left to wait for.
constexpr size_t kBatch = 64;
// Meshes whose faces are still to be read cost several times as much: they go in smaller
// batches, so that the workers share them evenly to the end of the load.
constexpr size_t kDeferredBatch = 16;
// The pieces the last, partly filled batch of a load is cut into.
constexpr size_t kTail = 8;
// Workers at most. A large image read from memory has its meshes read by the workers too, so
// they take the processors the machine has beside the reading thread.
constexpr unsigned kMaxWorkers = CZNHelperThreads::kMaxHelpers;

} // namespace

CZNMeshFinisher::~CZNMeshFinisher()
{
    Wait();
}

void CZNMeshFinisher::Finish(ZNBRUSH *brush, const ZNMESHREADSTATE &state)
{
    brush->UpdateBoundingBox();
    brush->UpdateSharedFaceInfo();
    brush->CalculateFaceCenterPoints();
    if (!state.IndicesLoaded) {
        brush->BuildTriIndices();
    } else {
        // Faces whose list was missing or dropped get one as if none had been loaded.
        for (DWORD i = 0; i < brush->GetFaceCount(); ++i)
            if (!brush->GetFace(i)->m_TriIndices)
                brush->GetFace(i)->BuildTriIndices();
    }
    if (!state.NormalsPresent)
        brush->CalculateVertexNormals(1);
    if (!state.TexCoordsPresent)
        brush->CalculateWorldTextureCoords();
}

void CZNMeshFinisher::Add(ZNBRUSH *brush, const ZNMESHREADSTATE &state)
{
    // World texture coordinates ask the application; that is done on this thread only.
    if (!state.TexCoordsPresent) {
        Finish(brush, state);
        return;
    }
    m_Gathered.push_back({brush, state, nullptr, nullptr});
    Dispatch();
}

void CZNMeshFinisher::AddDeferred(const CZNIWFScene &source, ZNDEFERREDMESH *mesh)
{
    m_Gathered.push_back({mesh->Brush, ZNMESHREADSTATE(), mesh, &source});
    Dispatch();
}

void CZNMeshFinisher::Dispatch()
{
    if (m_Gathered.size() < (m_Gathered.back().Deferred ? kDeferredBatch : kBatch))
        return;
    if (!m_Started) {
        m_Started = true;
        Start();
    }
    if (!m_Workers) {
        // No thread could be started: finished here.
        std::unique_ptr<CZNIWFMeshReader> reader;
        if (!FinishAll(m_Gathered, reader, 0))
            m_Failed = true;
        m_Gathered.clear();
        return;
    }
    Batch batch;
    batch.reserve(kBatch);
    std::swap(batch, m_Gathered);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Queue.push_back(std::move(batch));
    }
    m_Changed.notify_one();
}

bool CZNMeshFinisher::Wait()
{
    // What is gathered is finished here, and so are the batches still queued, alongside the
    // workers, so that workers running behind do not leave a long wait.
    std::unique_ptr<CZNIWFMeshReader> reader;
    bool finished = true;
    // The last batch is shared out in small pieces, so the workers are not left idle while this
    // thread finishes it alone; pieces that cannot be queued (memory ran out) are finished here.
    size_t queued = 0;
    if (m_Workers && m_Gathered.size() > kTail) {
        try {
            std::lock_guard<std::mutex> lock(m_Lock);
            for (; queued < m_Gathered.size(); queued = std::min(m_Gathered.size(), queued + kTail))
                m_Queue.emplace_back(m_Gathered.begin() + static_cast<std::ptrdiff_t>(queued),
                                     m_Gathered.begin() +
                                         static_cast<std::ptrdiff_t>(std::min(m_Gathered.size(), queued + kTail)));
        } catch (const std::bad_alloc &) {
        }
        m_Changed.notify_all();
    }
    if (queued < m_Gathered.size()) {
        m_Gathered.erase(m_Gathered.begin(), m_Gathered.begin() + static_cast<std::ptrdiff_t>(queued));
        finished = FinishAll(m_Gathered, reader, 0);
    }
    m_Gathered.clear();
    std::unique_lock<std::mutex> lock(m_Lock);
    while (!m_Queue.empty()) {
        Batch batch = std::move(m_Queue.front());
        m_Queue.pop_front();
        lock.unlock();
        finished = FinishAll(batch, reader, 0) && finished;
        lock.lock();
    }
    if (!finished)
        m_Failed = true;
    m_Stop = true;
    lock.unlock();
    m_Changed.notify_all();
    if (m_Helpers)
        m_Helpers->Wait();
    m_Helpers = nullptr;
    m_Workers = 0;
    m_Stop = false;
    m_Started = false;
    const bool failed = m_Failed;
    m_Failed = false;
    return !failed;
}

unsigned CZNMeshFinisher::ProcessorCount()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

void CZNMeshFinisher::Start()
{
    // The reading thread stays busy, so one processor is left to it.
    const unsigned cores = ProcessorCount();
    const unsigned workers = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMaxWorkers);
    m_Helpers = CZNHelperThreads::Acquire();
    if (m_Helpers)
        m_Workers = m_Helpers->Run(workers, [this](unsigned index) { Run(index + 1); });
}

void CZNMeshFinisher::Run(unsigned thread)
{
    std::unique_ptr<CZNIWFMeshReader> reader;
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;) {
        ZnWaitSpinning(lock, m_Changed, [&] { return m_Stop || !m_Queue.empty(); });
        if (m_Queue.empty())
            return;
        Batch batch = std::move(m_Queue.front());
        m_Queue.pop_front();
        lock.unlock();
        const bool finished = FinishAll(batch, reader, thread);
        lock.lock();
        if (!finished)
            m_Failed = true;
    }
}

bool CZNMeshFinisher::FinishAll(const Batch &batch, std::unique_ptr<CZNIWFMeshReader> &reader, unsigned thread) noexcept
{
    try {
        for (const Entry &entry : batch) {
            if (!entry.Deferred) {
                Finish(entry.Brush, entry.State);
                continue;
            }
            if (!reader)
                reader = std::make_unique<CZNIWFMeshReader>();
            entry.Deferred->Reader = static_cast<BYTE>(thread);
            reader->Read(*entry.Source, *entry.Deferred);
            if (!entry.Deferred->Failed && entry.Deferred->State.TexCoordsPresent)
                Finish(entry.Brush, entry.Deferred->State);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}
