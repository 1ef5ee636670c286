#include "scene/exact_plane.h"

#include <cfloat>
#include <cmath>

namespace
{
// Bounds below are taken as a multiple of the unit roundoff large enough to cover the few
// roundings each step makes, with room to spare.
constexpr double kU = DBL_EPSILON * 0.5;
} // namespace

CZNExactPlane::CZNExactPlane() : m_Points{}, m_Coef{0, 0, 0, 0}, m_Err{0, 0, 0, 0} {}

CZNExactPlane CZNExactPlane::Through(const float a[3], const float b[3], const float c[3])
{
    // Three points with one coordinate in common give the axis plane there, whose coefficients
    // are exact: boxes and the edges of their faces are made of such planes.
    for (int k = 0; k < 3; ++k)
        if (a[k] == b[k] && b[k] == c[k]) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            const double l = (double(b[i]) - a[i]) * (double(c[j]) - a[j]);
            const double r = (double(b[j]) - a[j]) * (double(c[i]) - a[i]);
            if (l == r)
                break; // collinear, or too near it for double: the general form decides
            const CZNExactPlane axis = Axis(k, a[k]);
            return l > r ? axis : axis.Flipped();
        }
    CZNExactPlane p;
    for (int k = 0; k < 3; ++k) {
        p.m_Points[0][k] = a[k];
        p.m_Points[1][k] = b[k];
        p.m_Points[2][k] = c[k];
    }
    double e1[3], e2[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = double(b[k]) - double(a[k]);
        e2[k] = double(c[k]) - double(a[k]);
    }
    // Each normal component: two rounded differences, two products and a difference.
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3, j = (k + 2) % 3;
        const double l = e1[i] * e2[j], r = e1[j] * e2[i];
        p.m_Coef[k] = l - r;
        p.m_Err[k] = 8 * kU * (std::fabs(l) + std::fabs(r));
    }
    double d = 0, mag = 0, err = 0;
    for (int k = 0; k < 3; ++k) {
        const double t = p.m_Coef[k] * double(a[k]);
        d -= t;
        mag += std::fabs(t);
        err += p.m_Err[k] * std::fabs(double(a[k]));
    }
    p.m_Coef[3] = d;
    p.m_Err[3] = (err + 8 * kU * mag) * (1 + 8 * kU);
    return p;
}

CZNExactPlane CZNExactPlane::Axis(int axis, float value)
{
    CZNExactPlane p;
    p.m_Axis = axis < 0 ? 0 : (axis > 2 ? 2 : axis);
    p.m_Points[0][0] = value;
    p.m_Coef[p.m_Axis] = 1;
    p.m_Coef[3] = -double(value);
    return p;
}

CZNExactPlane CZNExactPlane::Flipped() const
{
    CZNExactPlane p = *this;
    p.m_Flipped = !m_Flipped;
    for (double &c : p.m_Coef)
        c = -c;
    return p;
}

bool CZNExactPlane::MaybeDegenerate() const
{
    for (int k = 0; k < 3; ++k)
        if (std::fabs(m_Coef[k]) > m_Err[k])
            return false;
    return true;
}
