/*
 * Records picked faces as pairs of face index and owning brush or overlay, kept in two parallel
 * arrays that grow together. m_Current is a cursor into those pairs, and Clear frees both arrays
 * and resets the cursor.
 */
#include "scene/face_pick_desc.h"

#include <cstdlib>

#include "scene/malloc_blocks.h"
#include "scene/object_type.h"
#include "scene/pick_array.h"

ZNFACEPICKDESC::ZNFACEPICKDESC() : m_Tag(kTag), m_Count(0), m_Faces(nullptr), m_Objects(nullptr), m_Current(0) {}

ZNFACEPICKDESC::~ZNFACEPICKDESC()
{
    Clear();
}

int ZNFACEPICKDESC::Add(DWORD face, void *object)
{
    if (!object)
        return 0;
    const BYTE type = GetObjectType(object);
    if (type != ZNOBJECT_BRUSH && type != ZNOBJECT_OVERLAY)
        return 0;
    // The count cap keeps the increment below from wrapping. Both arrays must have room before
    // either slot is written.
    if (m_Count == 0xFFFFFFFFu || !ZnGrowPickArray(m_Faces, m_Count) || !ZnGrowPickArray(m_Objects, m_Count))
        return 0;
    m_Faces[m_Count] = face;
    m_Objects[m_Count] = object;
    ++m_Count;
    return 1;
}

void ZNFACEPICKDESC::Clear()
{
    ZnFreeBlocks(m_Faces, m_Objects);
    m_Count = 0;
    m_Current = 0;
}

// The order matters: the same pairs in a different order do not compare equal.
bool ZNFACEPICKDESC::IsEqual(const ZNFACEPICKDESC &other) const
{
    if (m_Count != other.m_Count)
        return false;
    for (DWORD i = 0; i < m_Count; ++i)
        if (m_Faces[i] != other.m_Faces[i] || m_Objects[i] != other.m_Objects[i])
            return false;
    return true;
}

BYTE ZNFACEPICKDESC::GetCurrentType() const
{
    // Gives 0 when the cursor is past the end.
    return m_Current < m_Count && m_Objects[m_Current] ? GetObjectType(m_Objects[m_Current]) : 0;
}
