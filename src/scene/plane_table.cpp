#include "scene/plane_table.h"

#include <cstring>

namespace
{
// An axis plane's axis, facing and value's bits as one key; UINT64_MAX for any other plane.
uint64_t AxisKey(const CZNExactPlane &plane)
{
    if (plane.AxisIndex() < 0)
        return UINT64_MAX;
    uint32_t bits = 0;
    std::memcpy(&bits, &plane.Point(0)[0], sizeof(bits));
    return (uint64_t(plane.AxisIndex()) << 33) | (uint64_t(plane.IsFlipped()) << 32) | bits;
}
} // namespace

uint32_t CZNPlaneTable::Add(const CZNExactPlane &plane, LONG source)
{
    const uint32_t index = static_cast<uint32_t>(m_Sources.size());
    if ((index & (kBlock - 1)) == 0)
        m_Blocks.push_back(std::make_unique<CZNExactPlane[]>(kBlock));
    m_Blocks.back()[index & (kBlock - 1)] = plane;
    m_Sources.push_back(source);
    m_Flips.push_back(UINT32_MAX);
    const uint64_t key = AxisKey(plane);
    if (key != UINT64_MAX)
        m_Axis.emplace(key, index);
    return index;
}

uint32_t CZNPlaneTable::AddShared(const CZNExactPlane &plane, LONG source)
{
    const uint64_t key = AxisKey(plane);
    if (key != UINT64_MAX) {
        const auto found = m_Axis.find(key);
        if (found != m_Axis.end())
            return found->second;
    }
    return Add(plane, source);
}

uint32_t CZNPlaneTable::Flip(uint32_t i)
{
    if (m_Flips[i] == UINT32_MAX) {
        const uint32_t f = Add((*this)[i].Flipped(), m_Sources[i]);
        m_Flips[i] = f;
        m_Flips[f] = i;
    }
    return m_Flips[i];
}
