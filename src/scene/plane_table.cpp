/*
 * Appends planes with their face records and pairs each plane with its flip on first request, so
 * one plane never gets two flips.
 */
#include "scene/plane_table.h"

uint32_t CZNPlaneTable::Add(const CZNExactPlane &plane, LONG source)
{
    m_Planes.push_back(plane);
    m_Sources.push_back(source);
    m_Flips.push_back(UINT32_MAX);
    return static_cast<uint32_t>(m_Planes.size() - 1);
}

uint32_t CZNPlaneTable::Flip(uint32_t i)
{
    if (m_Flips[i] == UINT32_MAX) {
        const uint32_t f = Add(m_Planes[i].Flipped(), m_Sources[i]);
        m_Flips[i] = f;
        // Linked both ways, so Flip on the new plane returns i instead of adding a third plane.
        m_Flips[f] = i;
    }
    return m_Flips[i];
}
