#pragma once

// CZNMeshFinisher: finishes the brushes a load has read (bounds, shared-face lists, face centres,
// triangle lists, vertex normals). The loading thread reads every chunk in file order and hands
// each brush over as it is read; Wait finishes what was handed over, in parts on the load's task
// pool when it has threads enough and there are faces enough to outweigh the hand-over (else on
// the calling thread), and returns once every brush is finished. A brush handed over is the
// finisher's until Wait returns: the reader must not touch it before.
#include <cstddef>
#include <vector>

#include "fileio/iwf_scene.h"
#include "platform/export.h"

class CZNTaskPool;
class ZNBRUSH;

class ZN_API CZNMeshFinisher
{
public:
    // Faces gathered below which Wait finishes them on the calling thread alone: fewer take under
    // about 6 ms, which a pool thread woken late or preempted beside busy processes can cost;
    // measured loads gained from the pool only above it.
    static constexpr size_t kPoolFaces = 32768;
    // Pool threads below which Wait finishes on the calling thread alone: one thread could take at
    // best a quarter off a load (finishing is about half of it), and on two processors measured
    // loads gained nothing, the one thread starting too late to take its share.
    static constexpr unsigned kPoolThreads = 2;

    // pool may be null: everything is then finished on the calling thread.
    explicit CZNMeshFinisher(CZNTaskPool *pool) : m_Pool(pool) {}
    // Finishes what is still gathered.
    ~CZNMeshFinisher();
    CZNMeshFinisher(const CZNMeshFinisher &) = delete;
    CZNMeshFinisher &operator=(const CZNMeshFinisher &) = delete;

    // Takes a brush read with the given state; one whose world texture coordinates must be
    // worked out (which asks the application) is finished here at once.
    void Add(ZNBRUSH *brush, const ZNMESHREADSTATE &state);
    // Finishes every brush taken and waits for them; false when memory ran out (a brush is then
    // finished only in part, as a failed load leaves it).
    bool Wait();

    // The finishing of one brush read with the given state.
    static void Finish(ZNBRUSH *brush, const ZNMESHREADSTATE &state);

private:
    struct Entry {
        ZNBRUSH *Brush;
        ZNMESHREADSTATE State;
    };

    CZNTaskPool *m_Pool;
    std::vector<Entry> m_Gathered;
    size_t m_Faces = 0; // the faces of the brushes gathered
};
