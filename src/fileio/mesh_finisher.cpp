#include "fileio/mesh_finisher.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/os/task_pool.h"
#include "scene/brush.h"
#include "scene/face.h"

namespace
{

// Brushes per part handed to the pool: enough that handing one over costs little against
// finishing it, few enough that the threads share a load's brushes evenly to its end.
constexpr size_t kBatch = 32;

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
    // World texture coordinates ask the application; that is done on this thread only. A brush
    // that cannot be noted for later is finished now.
    if (state.TexCoordsPresent) {
        try {
            m_Gathered.push_back({brush, state});
            return;
        } catch (const std::bad_alloc &) {
        }
    }
    Finish(brush, state);
}

bool CZNMeshFinisher::Wait()
{
    const size_t count = m_Gathered.size();
    if (!count)
        return true;
    std::atomic<bool> failed{false};
    auto part = [&](unsigned index) {
        const size_t end = std::min(count, (index + 1) * kBatch);
        try {
            for (size_t i = index * kBatch; i < end; ++i)
                Finish(m_Gathered[i].Brush, m_Gathered[i].State);
        } catch (const std::bad_alloc &) {
            failed = true;
        }
    };
    const auto parts = static_cast<unsigned>((count + kBatch - 1) / kBatch);
    if (m_Pool) {
        m_Pool->RunAndWait(parts, part);
    } else {
        for (unsigned i = 0; i < parts; ++i)
            part(i);
    }
    m_Gathered.clear();
    return !failed;
}
