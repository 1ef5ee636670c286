#pragma once

// CZNMeshFinisher: finishes the brushes a load has read (bounds, shared-face lists, face centres,
// triangle lists, vertex normals). The loading thread reads every chunk in file order and hands
// each brush over as it is read; Wait finishes what was handed over, in batches on the load's
// task pool when it has one (else on the calling thread), and returns once every brush is
// finished. A brush handed over is the finisher's until Wait returns: the reader must not touch
// it before.
#include <vector>

#include "fileio/iwf_scene.h"

class CZNTaskPool;
class ZNBRUSH;

class CZNMeshFinisher
{
public:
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
};
