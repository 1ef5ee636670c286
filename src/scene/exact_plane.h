#pragma once

// CZNExactPlane: a plane kept as the float points that define it, so that its coefficients can be
// worked out exactly: three points a, b, c (the plane A x + B y + C z + D = 0 with (A, B, C) =
// (b - a) x (c - a), D = -(A, B, C) . a), or an axis plane x = v (y, z alike) through a float
// coordinate. The double coefficients are taken once, with a bound on the error of each; the
// predicates (plane_predicates.h) decide signs from them and work the exact coefficients out only
// when a bound cannot tell. A value type that owns nothing. Three collinear points give a plane
// without a normal (Degenerate), which no predicate accepts.
#include "platform/export.h"

class ZN_API CZNExactPlane
{
public:
    CZNExactPlane();
    // The plane through three points, its normal (b - a) x (c - a).
    static CZNExactPlane Through(const float a[3], const float b[3], const float c[3]);
    // The plane coordinate axis = value (axis 0, 1 or 2), its normal along the positive axis.
    static CZNExactPlane Axis(int axis, float value);

    // The same plane facing the other way.
    CZNExactPlane Flipped() const;

    // A, B, C, D in double, and the bound on each one's error.
    const double *Coefficients() const { return m_Coef; }
    const double *Errors() const { return m_Err; }
    // True when the double normal cannot be told from zero: the points are collinear, or so
    // nearly that only the exact coefficients can say.
    bool MaybeDegenerate() const;

    // What the exact coefficients are made of: the three points (or the axis and value), and
    // whether the plane is turned over.
    const float *Point(int i) const { return m_Points[i]; }
    int AxisIndex() const { return m_Axis; } // -1 for a plane through three points
    bool IsFlipped() const { return m_Flipped; }

private:
    float m_Points[3][3];
    int m_Axis = -1;
    bool m_Flipped = false;
    double m_Coef[4];
    double m_Err[4];
};
