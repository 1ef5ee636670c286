/*
 * Keeps picked vertices as three parallel arrays (vertex, face and brush) that share one index
 * below m_Count. Add appends to all three together, Clear frees them and resets both counters, and
 * IsEqual compares two descriptions entry by entry.
 */
#include "scene/vertex_pick_desc.h"

#include <cstdlib>

#include "scene/malloc_blocks.h"
#include "scene/pick_array.h"

ZNVERTEXPICKDESC::ZNVERTEXPICKDESC()
    : m_Tag(kTag), m_Count(0), m_Vertices(nullptr), m_Faces(nullptr), m_Brushes(nullptr), m_Current(0)
{
}

ZNVERTEXPICKDESC::~ZNVERTEXPICKDESC()
{
    Clear();
}

int ZNVERTEXPICKDESC::Add(DWORD vertex, DWORD face, ZNBRUSH *brush)
{
    // Returns 0 with m_Count unchanged when the count is at the largest DWORD or any array fails
    // to grow; nothing is stored until all three grew.
    if (m_Count == 0xFFFFFFFFu || !ZnGrowPickArray(m_Vertices, m_Count) || !ZnGrowPickArray(m_Faces, m_Count) ||
        !ZnGrowPickArray(m_Brushes, m_Count))
        return 0;
    m_Vertices[m_Count] = vertex;
    m_Faces[m_Count] = face;
    m_Brushes[m_Count] = brush;
    ++m_Count;
    return 1;
}

void ZNVERTEXPICKDESC::Clear()
{
    ZnFreeBlocks(m_Vertices, m_Faces, m_Brushes);
    m_Count = 0;
    m_Current = 0;
}

bool ZNVERTEXPICKDESC::IsEqual(const ZNVERTEXPICKDESC &other) const
{
    // The order matters: the same picks in another order are not equal.
    if (m_Count != other.m_Count)
        return false;
    for (DWORD i = 0; i < m_Count; ++i)
        if (m_Vertices[i] != other.m_Vertices[i] || m_Faces[i] != other.m_Faces[i] ||
            m_Brushes[i] != other.m_Brushes[i])
            return false;
    return true;
}
