/*
 * Takes world points and directions back into a box's local frame for writing, preferring a float
 * that the frame maps back bit for bit to the input. The constructor inverts the 3x3 part of an
 * affine frame in double. Point and Direction use that inverse through Nearest when it exists, and
 * otherwise transform by the caller's fallback matrix. Nearest rounds the double result to float,
 * then searches floats up to two steps away in each coordinate, nearest shells first, for one
 * whose forward transform equals the input.
 */
#include "fileio/box_frame_inverse.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// Float k steps away from value (k may be negative).
float Steps(float value, int k)
{
    // Each nextafter call moves one representable float: Steps(1.0f, 1) is the smallest float
    // above 1, and Steps(x, 0) is x.
    for (; k > 0; --k)
        value = std::nextafter(value, INFINITY);
    for (; k < 0; ++k)
        value = std::nextafter(value, -INFINITY);
    return value;
}

} // namespace

CZNBoxFrameInverse::CZNBoxFrameInverse(const D3DXMATRIX &frame, const D3DXMATRIX &inverse, bool inverted)
    : m_Frame(frame), m_Fallback(inverse)
{
    // Only an affine frame (the writer's own, or one read whose last column is 0, 0, 0, 1) is
    // inverted here; the reader divides by w otherwise.
    if (!inverted || frame.m[0][3] != 0.0f || frame.m[1][3] != 0.0f || frame.m[2][3] != 0.0f || frame.m[3][3] != 1.0f)
        return;
    double a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = frame.m[r][c];
    // The rows are the adjugate (the transposed cofactors), so dividing by the determinant gives
    // the inverse directly.
    const double cofactor[3][3] = {
        {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][1] * a[1][2] - a[0][2] * a[1][1]},
        {a[1][2] * a[2][0] - a[1][0] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][2] * a[1][0] - a[0][0] * a[1][2]},
        {a[1][0] * a[2][1] - a[1][1] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1], a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
    // The determinant is expanded along the first row of a, using the adjugate's first column.
    const double det = a[0][0] * cofactor[0][0] + a[0][1] * cofactor[1][0] + a[0][2] * cofactor[2][0];
    // A singular or overflowing frame leaves m_Exact false, so values go through the fallback
    // matrix instead.
    if (!std::isfinite(det) || det == 0.0)
        return;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m_Inverse[r][c] = cofactor[r][c] / det;
    m_Exact = true;
}

D3DXVECTOR3 CZNBoxFrameInverse::Point(const D3DXVECTOR3 &world) const
{
    if (m_Exact)
        return Nearest(world, true);
    D3DXVECTOR3 local;
    D3DXVec3TransformCoord(&local, &world, &m_Fallback);
    return local;
}

D3DXVECTOR3 CZNBoxFrameInverse::Direction(const D3DXVECTOR3 &world) const
{
    if (m_Exact)
        return Nearest(world, false);
    D3DXVECTOR3 local;
    D3DXVec3TransformNormal(&local, &world, &m_Fallback);
    return local;
}

D3DXVECTOR3 CZNBoxFrameInverse::Nearest(const D3DXVECTOR3 &world, bool point) const
{
    // Row vectors, as the frame is applied: world = local * A (+ translation).
    double w[3] = {world.x, world.y, world.z};
    // Points first lose the frame's translation row; directions are not translated.
    if (point)
        for (int c = 0; c < 3; ++c)
            w[c] -= m_Frame.m[3][c];
    double local[3];
    for (int c = 0; c < 3; ++c)
        local[c] = w[0] * m_Inverse[0][c] + w[1] * m_Inverse[1][c] + w[2] * m_Inverse[2][c];
    const D3DXVECTOR3 first(static_cast<float>(local[0]), static_cast<float>(local[1]), static_cast<float>(local[2]));
    // A non-finite result has no neighbours to search, so it is returned as it is.
    if (!std::isfinite(first.x) || !std::isfinite(first.y) || !std::isfinite(first.z))
        return first;
    const auto back = [&](const D3DXVECTOR3 &candidate) {
        D3DXVECTOR3 out;
        if (point)
            D3DXVec3TransformCoord(&out, &candidate, &m_Frame);
        else
            D3DXVec3TransformNormal(&out, &candidate, &m_Frame);
        return std::memcmp(&out, &world, sizeof out) == 0; // bit for bit: -0 is not 0 on disk
    };
    // Candidates by their distance in steps from the first: 1, 26 within one step, 98 more
    // within two.
    for (int reach = 0; reach <= 2; ++reach) {
        for (int dx = -reach; dx <= reach; ++dx)
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dz = -reach; dz <= reach; ++dz) {
                    // Only candidates on the outer shell of this reach are tried, because the
                    // inner ones were already tried at a smaller reach.
                    if (std::abs(dx) != reach && std::abs(dy) != reach && std::abs(dz) != reach)
                        continue;
                    const D3DXVECTOR3 candidate(Steps(first.x, dx), Steps(first.y, dy), Steps(first.z, dz));
                    if (back(candidate))
                        return candidate;
                }
    }
    // When no candidate maps back exactly, the nearest float to the double inverse is kept.
    return first;
}
