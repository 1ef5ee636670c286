#include "fileio/mesh_finisher.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/os/task_pool.h"
#include "scene/brush.h"
#include "scene/face.h"

namespace
{

// Faces per part handed to the pool (some tens of microseconds of work): enough that handing a
// part over costs little against finishing it, few enough that the threads share the work evenly
// to its end and the caller rarely waits long for the last part a thread holds.
constexpr size_t kPartFaces = 256;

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
        // Faces left without a usable list (read before their corners, or of a surface stored
        // without lists) get one as if none had been loaded; faces saved as fans stay fans.
        for (ZNFACE *face : state.Unlisted)
            if (!face->m_TriIndices)
                face->BuildTriIndices();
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
            m_Faces += brush->GetFaceCount();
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
    // Parts of about kPartFaces faces each: part p finishes brushes [starts[p], starts[p + 1]).
    std::vector<size_t> starts;
    if (m_Pool && m_Pool->GetThreadCount() >= kPoolThreads && m_Faces >= kPoolFaces) {
        try {
            starts.reserve(m_Faces / kPartFaces + 2);
            size_t faces = 0;
            for (size_t i = 0; i < count; ++i) {
                if (i == 0 || faces >= kPartFaces) {
                    starts.push_back(i);
                    faces = 0;
                }
                faces += m_Gathered[i].Brush->GetFaceCount();
            }
            starts.push_back(count);
        } catch (const std::bad_alloc &) {
            starts.clear();
        }
    }
    std::atomic<bool> failed{false};
    auto finish = [&](size_t begin, size_t end) {
        try {
            for (size_t i = begin; i < end; ++i)
                Finish(m_Gathered[i].Brush, m_Gathered[i].State);
        } catch (const std::bad_alloc &) {
            failed = true;
        }
    };
    if (starts.size() > 2)
        m_Pool->RunAndWait(static_cast<unsigned>(starts.size() - 1),
                           [&](unsigned part) { finish(starts[part], starts[part + 1]); });
    else
        finish(0, count);
    m_Gathered.clear();
    m_Faces = 0;
    return !failed;
}
