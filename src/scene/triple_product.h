#pragma once

// p . (q x r): six times the signed volume of the tetrahedron that the three vectors from one point
// span. Summed over a fan of each face's corners, taken from one point, it gives six times the
// volume the faces enclose; brushes and BSP cells both measure themselves so.
inline double ZnTripleProduct(const double p[3], const double q[3], const double r[3])
{
    return p[0] * (q[1] * r[2] - q[2] * r[1]) + p[1] * (q[2] * r[0] - q[0] * r[2]) + p[2] * (q[0] * r[1] - q[1] * r[0]);
}
