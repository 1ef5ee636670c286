#include "scene/plane_predicates.h"

#include <gmpxx.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{

constexpr double kU = DBL_EPSILON * 0.5;
// Every float is an integer once multiplied by 2^149, so the exact coefficients are integers of
// the points so scaled; each plane's row of coefficients then differs from its true one by a
// positive factor, which leaves every sign below as it is.
constexpr int kScale = 149;

mpz_class Scaled(float v)
{
    mpz_class r;
    mpz_set_d(r.get_mpz_t(), std::ldexp(double(v), kScale));
    return r;
}

void ExactRow(const CZNExactPlane &p, mpz_class out[4])
{
    if (p.AxisIndex() >= 0) {
        for (int k = 0; k < 3; ++k)
            out[k] = k == p.AxisIndex() ? 1 : 0;
        out[3] = -Scaled(p.Point(0)[0]);
    } else {
        mpz_class a[3], e1[3], e2[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = Scaled(p.Point(0)[k]);
            e1[k] = Scaled(p.Point(1)[k]) - a[k];
            e2[k] = Scaled(p.Point(2)[k]) - a[k];
        }
        for (int k = 0; k < 3; ++k) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            out[k] = e1[i] * e2[j] - e1[j] * e2[i];
        }
        out[3] = -(out[0] * a[0] + out[1] * a[1] + out[2] * a[2]);
    }
    if (p.IsFlipped())
        for (int k = 0; k < 4; ++k)
            out[k] = -out[k];
}

template <class T> T Det3(const T &a0, const T &a1, const T &a2, const T &b0, const T &b1, const T &b2, const T &c0,
                          const T &c1, const T &c2)
{
    return a0 * (b1 * c2 - b2 * c1) - a1 * (b0 * c2 - b2 * c0) + a2 * (b0 * c1 - b1 * c0);
}

double Perm3(double a0, double a1, double a2, double b0, double b1, double b2, double c0, double c1, double c2)
{
    return a0 * (b1 * c2 + b2 * c1) + a1 * (b0 * c2 + b2 * c0) + a2 * (b0 * c1 + b1 * c0);
}

int Sign(double v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

int Sign(const mpz_class &v)
{
    return sgn(v);
}

// A 3x3 or 4x4 matrix of plane rows: the rows' coefficients and their error bounds, columns
// chosen by cols.
struct Rows {
    const CZNExactPlane *P[4];
    int N;
    double V(int r, int c) const { return P[r]->Coefficients()[c]; }
    double A(int r, int c) const { return std::fabs(V(r, c)) + P[r]->Errors()[c]; }
    double M(int r, int c) const { return std::fabs(V(r, c)); }
};

// Determinant of the rows r0..r2 over the columns c0..c2: value, and a bound on its error.
double Det3Of(const Rows &m, const int r[3], const int c[3], double &bound)
{
    const double v = Det3(m.V(r[0], c[0]), m.V(r[0], c[1]), m.V(r[0], c[2]), m.V(r[1], c[0]), m.V(r[1], c[1]),
                          m.V(r[1], c[2]), m.V(r[2], c[0]), m.V(r[2], c[1]), m.V(r[2], c[2]));
    const double pa = Perm3(m.A(r[0], c[0]), m.A(r[0], c[1]), m.A(r[0], c[2]), m.A(r[1], c[0]), m.A(r[1], c[1]),
                            m.A(r[1], c[2]), m.A(r[2], c[0]), m.A(r[2], c[1]), m.A(r[2], c[2]));
    const double pm = Perm3(m.M(r[0], c[0]), m.M(r[0], c[1]), m.M(r[0], c[2]), m.M(r[1], c[0]), m.M(r[1], c[1]),
                            m.M(r[1], c[2]), m.M(r[2], c[0]), m.M(r[2], c[1]), m.M(r[2], c[2]));
    // What the inputs' errors can move the value by, and what the arithmetic rounds away.
    bound = ((pa - pm) + 16 * kU * pa) * (1 + 16 * kU);
    return v;
}

// The exact rows of the planes a thread has asked about lately, each as its plane gives it
// unturned (a turned plane's row is the negated one, which negates a determinant), and integers
// to work in: after the first few predicates no exact one allocates, and a plane's row is worked
// out once while it is in use.
class ExactWork
{
public:
    ExactWork()
    {
        EachInteger([](mpz_t &v) { mpz_init(v); });
    }
    ~ExactWork()
    {
        EachInteger([](mpz_t &v) { mpz_clear(v); });
    }
    ExactWork(const ExactWork &) = delete;
    ExactWork &operator=(const ExactWork &) = delete;

    // The power of 2 that makes every coordinate plane p is made of an integer.
    static int ShiftOf(const CZNExactPlane &p)
    {
        int shift = 0;
        const int count = p.AxisIndex() >= 0 ? 1 : 9;
        for (int i = 0; i < count; ++i)
            shift = std::max(shift, ShiftOf(p.Point(i / 3)[i % 3]));
        return shift;
    }
    // Loads plane p's unturned row into working row r, in coordinates scaled by 2^shift (a
    // shift at least p's own; -1: p's own); the sign the turn gives. Every row of a determinant
    // is taken with one shift: each is then a positive multiple of its plane in one system of
    // coordinates, which leaves the determinant's sign as it is.
    int Load(int r, const CZNExactPlane &p, int shift)
    {
        const Entry &e = Find(p);
        for (int k = 0; k < 4; ++k)
            mpz_set(m_Rows[r][k], e.Row[k]);
        if (shift > e.Shift)
            mpz_mul_2exp(m_Rows[r][3], m_Rows[r][3], static_cast<mp_bitcnt_t>(shift - e.Shift));
        return p.IsFlipped() ? -1 : 1;
    }
    // The sign of plane p's unturned row at a float point: one row against the point's scaled
    // coordinates, where the determinant with the point's three axis planes would take four.
    int PointSign(const CZNExactPlane &p, const float x[3])
    {
        // Close together (a point by an edge of a face, corners of one face): the triple product
        // of the plane's two edges and the point's offset from its first point, all twelve
        // coordinates scaled by one power of 2, in 128-bit integers when the edges and the offset
        // stay below 2^41.
        if (p.AxisIndex() < 0) {
            int common = 0;
            for (int i = 0; i < 9; ++i)
                common = std::max(common, ShiftOf(p.Point(i / 3)[i % 3]));
            for (int k = 0; k < 3; ++k)
                common = std::max(common, ShiftOf(x[k]));
            int64_t v[4][3];
            bool fits = true;
            for (int i = 0; i < 12 && fits; ++i) {
                const double scaled = std::ldexp(double(i < 9 ? p.Point(i / 3)[i % 3] : x[i - 9]), common);
                fits = std::fabs(scaled) < 0x1p61;
                if (fits)
                    v[i / 3][i % 3] = static_cast<int64_t>(scaled);
            }
            int64_t d[3][3];
            for (int r = 0; r < 3 && fits; ++r)
                for (int k = 0; k < 3 && fits; ++k) {
                    d[r][k] = v[r + 1][k] - v[0][k];
                    fits = d[r][k] < (int64_t(1) << 41) && d[r][k] > -(int64_t(1) << 41);
                }
            if (fits) {
                const auto minor = [&d](int i, int j) {
                    return __int128(d[1][i]) * d[2][j] - __int128(d[1][j]) * d[2][i];
                };
                const __int128 det = d[0][0] * minor(1, 2) - d[0][1] * minor(0, 2) + d[0][2] * minor(0, 1);
                return det > 0 ? 1 : (det < 0 ? -1 : 0);
            }
        }
        const Entry &e = Find(p);
        int shift = e.Shift;
        for (int k = 0; k < 3; ++k)
            shift = std::max(shift, ShiftOf(x[k]));
        // In 128-bit integers when every term stays below 2^124: the normal's entries and the
        // point's scaled coordinates below 2^62 each, the constant below 2^124 once shifted.
        if (e.Small && e.ConstantBits + (shift - e.Shift) <= 124) {
            __int128 sum = e.Constant * (__int128(1) << (shift - e.Shift));
            bool fits = true;
            for (int k = 0; k < 3 && fits; ++k) {
                const double scaled = std::ldexp(double(x[k]), shift);
                fits = std::fabs(scaled) < 0x1p62;
                if (fits)
                    sum += __int128(e.Normal[k]) * static_cast<int64_t>(scaled);
            }
            if (fits)
                return sum > 0 ? 1 : (sum < 0 ? -1 : 0);
        }
        mpz_mul_2exp(m_Tmp[0], e.Row[3], static_cast<mp_bitcnt_t>(shift - e.Shift));
        for (int k = 0; k < 3; ++k) {
            if (mpz_sgn(e.Row[k]) == 0 || x[k] == 0)
                continue;
            Scale(m_Tmp[1], x[k], shift);
            mpz_addmul(m_Tmp[0], e.Row[k], m_Tmp[1]);
        }
        return mpz_sgn(m_Tmp[0]);
    }
    // The sign of the determinant of working rows r0, r1, r2 over columns c0, c1, c2.
    int Det3Sign(const int r[3], const int c[3])
    {
        Det3(m_Tmp[2], r, c);
        return mpz_sgn(m_Tmp[2]);
    }
    // The sign of the 4x4 determinant of working rows 0..3.
    int Det4Sign()
    {
        mpz_set_ui(m_Tmp[3], 0);
        const int rows[3] = {0, 1, 2};
        for (int j = 0; j < 4; ++j) {
            if (mpz_sgn(m_Rows[3][j]) == 0)
                continue;
            int c[3], n = 0;
            for (int k = 0; k < 4; ++k)
                if (k != j)
                    c[n++] = k;
            Det3(m_Tmp[2], rows, c);
            // Expanded along the last row: the sign of entry (3, j) is (-1)^(3 + j).
            if ((j & 1) == 0)
                mpz_submul(m_Tmp[3], m_Rows[3][j], m_Tmp[2]);
            else
                mpz_addmul(m_Tmp[3], m_Rows[3][j], m_Tmp[2]);
        }
        return mpz_sgn(m_Tmp[3]);
    }

private:
    static constexpr size_t kEntries = 1024;
    struct Entry {
        bool Used = false;
        int Axis = -1;
        int Shift = 0; // the row is in coordinates scaled by 2^Shift
        float Points[3][3] = {};
        mpz_t Row[4];
        // The row in machine integers, when its normal's entries are below 2^62 and its
        // constant below 2^120: Normal, and Constant of ConstantBits bits.
        bool Small = false;
        int64_t Normal[3] = {0, 0, 0};
        __int128 Constant = 0;
        int ConstantBits = 0;
    };

    static void MakeSmall(Entry &e)
    {
        static_assert(GMP_NUMB_BITS == 64, "two limbs hold 128 bits");
        e.Small = false;
        for (int k = 0; k < 3; ++k) {
            if (mpz_sizeinbase(e.Row[k], 2) > 62)
                return;
            e.Normal[k] = mpz_get_si(e.Row[k]);
        }
        const size_t bits = mpz_sizeinbase(e.Row[3], 2);
        if (bits > 120)
            return;
        const unsigned __int128 magnitude =
            (static_cast<unsigned __int128>(mpz_getlimbn(e.Row[3], 1)) << 64) | mpz_getlimbn(e.Row[3], 0);
        e.Constant = mpz_sgn(e.Row[3]) < 0 ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
        e.ConstantBits = static_cast<int>(bits);
        e.Small = true;
    }

    template <class F> void EachInteger(F &&f)
    {
        for (Entry &e : m_Entries)
            for (mpz_t &v : e.Row)
                f(v);
        for (auto &row : m_Rows)
            for (mpz_t &v : row)
                f(v);
        for (auto &row : m_Point)
            for (mpz_t &v : row)
                f(v);
        for (mpz_t &v : m_Tmp)
            f(v);
    }

    static bool SameSource(const Entry &e, const CZNExactPlane &p)
    {
        if (!e.Used || e.Axis != p.AxisIndex())
            return false;
        if (p.AxisIndex() >= 0)
            return std::memcmp(&e.Points[0][0], p.Point(0), sizeof(float)) == 0;
        for (int i = 0; i < 3; ++i)
            if (std::memcmp(e.Points[i], p.Point(i), sizeof(e.Points[i])) != 0)
                return false;
        return true;
    }

    Entry &Find(const CZNExactPlane &p)
    {
        uint64_t h = uint64_t(p.AxisIndex() + 2) * 0x9E3779B97F4A7C15ull;
        const int count = p.AxisIndex() >= 0 ? 1 : 9;
        for (int i = 0; i < count; ++i) {
            uint32_t bits = 0;
            std::memcpy(&bits, &p.Point(i / 3)[i % 3], sizeof(bits));
            h = (h ^ bits) * 0xC2B2AE3D27D4EB4Full;
        }
        Entry &e = m_Entries[(h >> 40) % kEntries];
        if (SameSource(e, p))
            return e;
        e.Used = true;
        e.Axis = p.AxisIndex();
        e.Shift = ShiftOf(p);
        const int shift = e.Shift;
        if (p.AxisIndex() >= 0) {
            e.Points[0][0] = p.Point(0)[0];
            for (int k = 0; k < 3; ++k)
                mpz_set_ui(e.Row[k], k == p.AxisIndex() ? 1 : 0);
            Scale(e.Row[3], p.Point(0)[0], shift);
            mpz_neg(e.Row[3], e.Row[3]);
            MakeSmall(e);
            return e;
        }
        std::memcpy(e.Points, p.Point(0), sizeof(float) * 3);
        std::memcpy(e.Points[1], p.Point(1), sizeof(float) * 3);
        std::memcpy(e.Points[2], p.Point(2), sizeof(float) * 3);
        // The first point and the edges b - a and c - a.
        mpz_t *a = m_Point[0], *e1 = m_Point[1], *e2 = m_Point[2];
        for (int k = 0; k < 3; ++k) {
            Scale(a[k], p.Point(0)[k], shift);
            Scale(e1[k], p.Point(1)[k], shift);
            mpz_sub(e1[k], e1[k], a[k]);
            Scale(e2[k], p.Point(2)[k], shift);
            mpz_sub(e2[k], e2[k], a[k]);
        }
        for (int k = 0; k < 3; ++k) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            mpz_mul(e.Row[k], e1[i], e2[j]);
            mpz_submul(e.Row[k], e1[j], e2[i]);
        }
        mpz_mul(e.Row[3], e.Row[0], a[0]);
        mpz_addmul(e.Row[3], e.Row[1], a[1]);
        mpz_addmul(e.Row[3], e.Row[2], a[2]);
        mpz_neg(e.Row[3], e.Row[3]);
        MakeSmall(e);
        return e;
    }

    // The least shift (at least 0) that makes v times 2^shift an integer: a float is a 24-bit
    // integer times 2^(e - 24).
    static int ShiftOf(float v)
    {
        if (v == 0)
            return 0;
        int e = 0;
        std::frexp(v, &e);
        return std::max(0, 24 - e);
    }
    static void Scale(mpz_t out, float v, int shift)
    {
        mpz_set_d(out, std::ldexp(double(v), shift));
    }

    void Det3(mpz_t out, const int r[3], const int c[3])
    {
        mpz_t *a = m_Rows[r[0]], *b = m_Rows[r[1]], *d = m_Rows[r[2]];
        mpz_mul(m_Tmp[0], b[c[1]], d[c[2]]);
        mpz_submul(m_Tmp[0], b[c[2]], d[c[1]]);
        mpz_mul(out, a[c[0]], m_Tmp[0]);
        mpz_mul(m_Tmp[0], b[c[0]], d[c[2]]);
        mpz_submul(m_Tmp[0], b[c[2]], d[c[0]]);
        mpz_submul(out, a[c[1]], m_Tmp[0]);
        mpz_mul(m_Tmp[0], b[c[0]], d[c[1]]);
        mpz_submul(m_Tmp[0], b[c[1]], d[c[0]]);
        mpz_addmul(out, a[c[2]], m_Tmp[0]);
    }

    Entry m_Entries[kEntries];
    mpz_t m_Rows[4][4];
    mpz_t m_Point[3][3];
    mpz_t m_Tmp[4];
};

ExactWork &Work()
{
    thread_local ExactWork work;
    return work;
}

int ExactDet3(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3)
{
    ExactWork &w = Work();
    // The normals alone: each row's own scale is a positive factor of it.
    const int turn = w.Load(0, p1, -1) * w.Load(1, p2, -1) * w.Load(2, p3, -1);
    const int r[3] = {0, 1, 2}, c[3] = {0, 1, 2};
    return turn * w.Det3Sign(r, c);
}

int ExactDet4(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3, const CZNExactPlane &q)
{
    ExactWork &w = Work();
    const int shift = std::max({ExactWork::ShiftOf(p1), ExactWork::ShiftOf(p2), ExactWork::ShiftOf(p3),
                                ExactWork::ShiftOf(q)});
    const int turn = w.Load(0, p1, shift) * w.Load(1, p2, shift) * w.Load(2, p3, shift) * w.Load(3, q, shift);
    return turn * w.Det4Sign();
}

// The sign of the 4x4 determinant of the rows p1, p2, p3, q.
int Det4Sign(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3, const CZNExactPlane &q)
{
    const Rows m{{&p1, &p2, &p3, &q}, 4};
    const int rows[3] = {0, 1, 2};
    double det = 0, bound = 0;
    for (int j = 0; j < 4; ++j) {
        int c[3], n = 0;
        for (int k = 0; k < 4; ++k)
            if (k != j)
                c[n++] = k;
        double mb = 0;
        const double minor = Det3Of(m, rows, c, mb);
        const double e = m.V(3, j), ea = m.A(3, j);
        const double term = e * minor;
        det += (j & 1) == 0 ? -term : term;
        // |e~ m~ - e m| <= |e~| mb + err(e) (|m~| + mb), and the product and the sum round.
        bound += std::fabs(e) * mb + (ea - std::fabs(e)) * (std::fabs(minor) + mb) + 8 * kU * ea * (std::fabs(minor) + mb);
    }
    bound *= 1 + 16 * kU;
    if (std::fabs(det) > bound)
        return Sign(det);
    return ExactDet4(p1, p2, p3, q);
}

// The rational num / (den * 2^149) rounded to the nearest float, ties to even; false beyond the
// floats.
bool RoundRational(const mpz_class &num, const mpz_class &den, float &out)
{
    mpq_class q(num, den);
    q.canonicalize();
    mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), kScale);
    const double d = q.get_d(); // truncated towards zero
    if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX))
        return false;
    float f = static_cast<float>(d);
    // The nearest float is f or one of its neighbours; pick the nearest exactly.
    float best = f;
    mpq_class bestGap;
    bool first = true;
    for (float c : {std::nextafter(f, -FLT_MAX), f, std::nextafter(f, FLT_MAX)}) {
        if (!std::isfinite(c))
            continue;
        mpq_class gap(c);
        gap -= q;
        gap = abs(gap);
        const int cmpGap = first ? -1 : cmp(gap, bestGap);
        bool take = cmpGap < 0;
        if (cmpGap == 0) {
            // A tie goes to the float whose last mantissa bit is 0.
            int e = 0;
            const double m = std::frexp(double(c), &e);
            const double mb = std::frexp(double(best), &e);
            take = std::fmod(std::ldexp(m, 24), 2.0) == 0 && std::fmod(std::ldexp(mb, 24), 2.0) != 0;
        }
        if (take) {
            best = c;
            bestGap = gap;
        }
        first = false;
    }
    out = best;
    return true;
}

// Rounds a double known to lie within [lo, hi] to float when every value in between rounds alike.
bool SameRounding(double lo, double hi, float &out)
{
    if (!(lo <= hi) || std::fabs(lo) > double(FLT_MAX) || std::fabs(hi) > double(FLT_MAX))
        return false;
    const float a = static_cast<float>(lo), b = static_cast<float>(hi);
    if (a != b)
        return false;
    out = a;
    return true;
}

} // namespace

int ZnMeetSign(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3)
{
    const Rows m{{&p1, &p2, &p3, nullptr}, 3};
    const int r[3] = {0, 1, 2}, c[3] = {0, 1, 2};
    double bound = 0;
    const double det = Det3Of(m, r, c, bound);
    if (std::fabs(det) > bound)
        return Sign(det);
    return ExactDet3(p1, p2, p3);
}

int ZnSideOfMeet(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3, const CZNExactPlane &q)
{
    const int n = ZnMeetSign(p1, p2, p3);
    if (n == 0)
        return 0;
    // det [p1; p2; p3; q] = q(x) * det N, for x the meet.
    return Det4Sign(p1, p2, p3, q) * n;
}

// The side of a point known exactly in double of an axis plane.
static int AxisSide(const double x[3], const CZNExactPlane &q)
{
    const double d = x[q.AxisIndex()] - double(q.Point(0)[0]);
    return q.IsFlipped() ? -Sign(d) : Sign(d);
}

int ZnSideOfPoint(const float p[3], const CZNExactPlane &q)
{
    if (q.AxisIndex() >= 0) {
        const double x[3] = {p[0], p[1], p[2]};
        return AxisSide(x, q);
    }
    for (int i = 0; i < 3; ++i)
        if (p[0] == q.Point(i)[0] && p[1] == q.Point(i)[1] && p[2] == q.Point(i)[2])
            return 0;
    const double *c = q.Coefficients(), *e = q.Errors();
    double v = c[3], mag = std::fabs(c[3]), err = e[3];
    for (int k = 0; k < 3; ++k) {
        v += c[k] * double(p[k]);
        mag += std::fabs(c[k] * double(p[k]));
        err += e[k] * std::fabs(double(p[k]));
    }
    const double bound = (err + 8 * kU * mag) * (1 + 8 * kU);
    if (std::fabs(v) > bound)
        return Sign(v);
    return (q.IsFlipped() ? -1 : 1) * Work().PointSign(q, p);
}

int ZnPlaneRelation(const CZNExactPlane &p, const CZNExactPlane &q)
{
    if (p.AxisIndex() >= 0 && q.AxisIndex() >= 0) {
        if (p.AxisIndex() != q.AxisIndex() || p.Point(0)[0] != q.Point(0)[0])
            return 0;
        return p.IsFlipped() == q.IsFlipped() ? 1 : -1;
    }
    // One plane when every 2x2 minor of the two rows is 0; the normals' dot product then says
    // which way they face. Double answers "different" when a minor is clearly not 0.
    const double *a = p.Coefficients(), *b = q.Coefficients(), *ea = p.Errors(), *eb = q.Errors();
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const double l = a[i] * b[j], r = a[j] * b[i];
            const double la = (std::fabs(a[i]) + ea[i]) * (std::fabs(b[j]) + eb[j]),
                         ra = (std::fabs(a[j]) + ea[j]) * (std::fabs(b[i]) + eb[i]);
            const double bound = ((la - std::fabs(l)) + (ra - std::fabs(r)) + 8 * kU * (la + ra)) * (1 + 8 * kU);
            if (std::fabs(l - r) > bound)
                return 0;
        }
    mpz_class x[4], y[4];
    ExactRow(p, x);
    ExactRow(q, y);
    if (x[0] == 0 && x[1] == 0 && x[2] == 0)
        return 0;
    if (y[0] == 0 && y[1] == 0 && y[2] == 0)
        return 0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (x[i] * y[j] != x[j] * y[i])
                return 0;
    return Sign(x[0] * y[0] + x[1] * y[1] + x[2] * y[2]);
}

namespace
{
// Arithmetic modulo the prime 2^61 - 1, in which the plane keys are worked out.
constexpr uint64_t kKeyPrime = (uint64_t(1) << 61) - 1;

uint64_t MulMod(uint64_t a, uint64_t b)
{
    const unsigned __int128 x = static_cast<unsigned __int128>(a) * b;
    uint64_t r = static_cast<uint64_t>(x & kKeyPrime) + static_cast<uint64_t>(x >> 61);
    r = (r & kKeyPrime) + (r >> 61);
    return r >= kKeyPrime ? r - kKeyPrime : r;
}

uint64_t SubMod(uint64_t a, uint64_t b)
{
    return a >= b ? a - b : a + kKeyPrime - b;
}

uint64_t InverseMod(uint64_t a)
{
    uint64_t result = 1;
    for (uint64_t e = kKeyPrime - 2; e; e >>= 1) {
        if (e & 1)
            result = MulMod(result, a);
        a = MulMod(a, a);
    }
    return result;
}

// A float scaled by 2^kScale (an integer), modulo the prime.
uint64_t ScaledMod(float v)
{
    if (v == 0)
        return 0;
    int e = 0;
    const double m = std::frexp(double(v), &e); // v = m 2^e, 0.5 <= |m| < 1
    // |m| 2^24 is an integer: v 2^kScale = (|m| 2^24) 2^(e - 24 + kScale), the power >= 0.
    if (e - 24 + kScale < 0) // below the normal floats: v 2^kScale is a small integer
        return v < 0 ? SubMod(0, static_cast<uint64_t>(std::ldexp(std::fabs(double(v)), kScale)))
                     : static_cast<uint64_t>(std::ldexp(double(v), kScale));
    uint64_t r = static_cast<uint64_t>(std::ldexp(std::fabs(m), 24));
    for (int k = e - 24 + kScale; k > 0; k -= 60)
        r = MulMod(r, uint64_t(1) << std::min(k, 60));
    return v < 0 ? SubMod(0, r) : r;
}
} // namespace

bool ZnPlaneKey(const CZNExactPlane &p, uint64_t &key, int &facing)
{
    // The exact row's entries modulo the prime, each divided by the first entry not 0: one row for
    // every row of the plane (rows of one plane differ by a factor), whichever way it faces.
    uint64_t row[4];
    int sign[3] = {0, 0, 0};
    if (p.AxisIndex() >= 0) {
        for (int k = 0; k < 3; ++k) {
            row[k] = k == p.AxisIndex() ? 1 : 0;
            sign[k] = k == p.AxisIndex() ? 1 : 0;
        }
        row[3] = SubMod(0, ScaledMod(p.Point(0)[0]));
        if (p.IsFlipped())
            for (int k = 0; k < 3; ++k)
                sign[k] = -sign[k];
    } else {
        // Which normal entries are 0 and the sign of the others, from double where its bound
        // tells, else exactly.
        const double *c = p.Coefficients(), *e = p.Errors();
        bool exact = false;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(c[k]) > e[k])
                sign[k] = c[k] > 0 ? 1 : -1;
            else if (c[k] != 0 || e[k] != 0)
                exact = true;
        }
        if (exact) {
            mpz_class x[4];
            ExactRow(p, x);
            for (int k = 0; k < 3; ++k)
                sign[k] = sgn(x[k]);
            for (int k = 0; k < 4; ++k) {
                const mpz_class r = x[k] % mpz_class(static_cast<unsigned long>(kKeyPrime)); // sign of x[k]
                row[k] = static_cast<uint64_t>(mpz_get_ui(r.get_mpz_t()));
                if (sgn(r) < 0)
                    row[k] = SubMod(0, row[k]);
            }
        } else {
            uint64_t a[3], e1[3], e2[3];
            for (int k = 0; k < 3; ++k) {
                a[k] = ScaledMod(p.Point(0)[k]);
                e1[k] = SubMod(ScaledMod(p.Point(1)[k]), a[k]);
                e2[k] = SubMod(ScaledMod(p.Point(2)[k]), a[k]);
            }
            for (int k = 0; k < 3; ++k) {
                const int i = (k + 1) % 3, j = (k + 2) % 3;
                row[k] = SubMod(MulMod(e1[i], e2[j]), MulMod(e1[j], e2[i]));
            }
            row[3] = SubMod(0, (MulMod(row[0], a[0]) + MulMod(row[1], a[1]) + MulMod(row[2], a[2])) % kKeyPrime);
            // Turned over, every entry changes sign: the ratios below do not.
        }
    }
    key = 0;
    facing = 0;
    int first = 0;
    while (first < 3 && sign[first] == 0)
        ++first;
    if (first == 3)
        return false; // no normal
    facing = sign[first];
    if (row[first] == 0)
        return false; // the prime divides that entry: no key
    const uint64_t inverse = InverseMod(row[first]);
    uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(first);
    for (int k = 0; k < 4; ++k)
        if (k != first) {
            h = (h ^ MulMod(row[k], inverse)) * 0xC2B2AE3D27D4EB4Full;
            h ^= h >> 29;
        }
    key = h;
    return true;
}

int ZnQuickNormalsAgree(const CZNExactPlane &p, const CZNExactPlane &q)
{
    const double *a = p.Coefficients(), *b = q.Coefficients(), *ea = p.Errors(), *eb = q.Errors();
    double v = 0, bound = 0;
    for (int k = 0; k < 3; ++k) {
        v += a[k] * b[k];
        const double full = (std::fabs(a[k]) + ea[k]) * (std::fabs(b[k]) + eb[k]);
        bound += (full - std::fabs(a[k] * b[k])) + 8 * kU * full;
    }
    return std::fabs(v) > bound * (1 + 8 * kU) ? Sign(v) : 2;
}

int ZnNormalsAgree(const CZNExactPlane &p, const CZNExactPlane &q)
{
    const int quick = ZnQuickNormalsAgree(p, q);
    if (quick != 2)
        return quick;
    mpz_class x[4], y[4];
    ExactRow(p, x);
    ExactRow(q, y);
    return Sign(x[0] * y[0] + x[1] * y[1] + x[2] * y[2]);
}

bool ZnApproxMeet(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3, ZnApproxPoint &out)
{
    const CZNExactPlane *planes[3] = {&p1, &p2, &p3};
    int seen = 0;
    for (const CZNExactPlane *p : planes)
        if (p->AxisIndex() >= 0 && (seen & (1 << p->AxisIndex())) == 0) {
            seen |= 1 << p->AxisIndex();
            out.X[p->AxisIndex()] = p->Point(0)[0];
        }
    if (seen == 7) {
        // Three axis planes meet at their values, exactly.
        out.Radius = 0;
        return true;
    }
    // Cramer's rule: x_k = det(N with column k replaced by -D) / det N; the columns are taken
    // with D in place of column k and the sign put back. The rows' values, magnitudes and
    // magnitudes with their errors are read once for the four determinants, each worked out as
    // Det3Of works it out.
    double v[3][4], a[3][4], mag[3][4];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            v[i][j] = planes[i]->Coefficients()[j];
            mag[i][j] = std::fabs(v[i][j]);
            a[i][j] = mag[i][j] + planes[i]->Errors()[j];
        }
    const auto det = [&](const int c[3], double &bound) {
        const double value = Det3(v[0][c[0]], v[0][c[1]], v[0][c[2]], v[1][c[0]], v[1][c[1]], v[1][c[2]], v[2][c[0]],
                                  v[2][c[1]], v[2][c[2]]);
        const double pa = Perm3(a[0][c[0]], a[0][c[1]], a[0][c[2]], a[1][c[0]], a[1][c[1]], a[1][c[2]], a[2][c[0]],
                                a[2][c[1]], a[2][c[2]]);
        const double pm = Perm3(mag[0][c[0]], mag[0][c[1]], mag[0][c[2]], mag[1][c[0]], mag[1][c[1]], mag[1][c[2]],
                                mag[2][c[0]], mag[2][c[1]], mag[2][c[2]]);
        bound = ((pa - pm) + 16 * kU * pa) * (1 + 16 * kU);
        return value;
    };
    const int cn[3] = {0, 1, 2};
    double denBound = 0;
    const double den = det(cn, denBound);
    if (!(std::fabs(den) > denBound) || !std::isfinite(den))
        return false;
    const double denLow = std::fabs(den) - denBound;
    double radius = 0;
    for (int k = 0; k < 3; ++k) {
        int c[3] = {0, 1, 2};
        c[k] = 3;
        double numBound = 0;
        const double num = -det(c, numBound);
        const double x = num / den;
        out.X[k] = x;
        const double e = (numBound + std::fabs(x) * denBound) / denLow + 4 * kU * std::fabs(x);
        // The larger of the two, as fmax takes it: a NaN leaves the radius as it is, and comes
        // only with an x that is not finite, which the return below refuses.
        if (e > radius)
            radius = e;
    }
    out.Radius = radius * (1 + 16 * kU);
    return std::isfinite(out.Radius) && std::isfinite(out.X[0]) && std::isfinite(out.X[1]) && std::isfinite(out.X[2]);
}

int ZnQuickSide(const ZnApproxPoint &p, const CZNExactPlane &q)
{
    if (p.Radius == 0) {
        if (q.AxisIndex() >= 0)
            return AxisSide(p.X, q);
        // A point that gave the plane is on it.
        for (int i = 0; i < 3; ++i)
            if (p.X[0] == q.Point(i)[0] && p.X[1] == q.Point(i)[1] && p.X[2] == q.Point(i)[2])
                return 0;
    }
    const double *c = q.Coefficients(), *e = q.Errors();
    double v = c[3], mag = std::fabs(c[3]), err = e[3], nrm = 0;
    for (int k = 0; k < 3; ++k) {
        v += c[k] * p.X[k];
        mag += std::fabs(c[k] * p.X[k]);
        err += e[k] * std::fabs(p.X[k]);
        nrm += std::fabs(c[k]) + e[k];
    }
    const double bound = (err + nrm * p.Radius + 8 * kU * mag) * (1 + 8 * kU);
    if (std::fabs(v) > bound)
        return Sign(v);
    return 2;
}

bool ZnRoundMeet(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3, float out[3])
{
    ZnApproxPoint a;
    return ZnRoundMeet(p1, p2, p3, ZnApproxMeet(p1, p2, p3, a) ? &a : nullptr, out);
}

bool ZnRoundMeet(const CZNExactPlane &p1, const CZNExactPlane &p2, const CZNExactPlane &p3, const ZnApproxPoint *approx,
                 float out[3])
{
    if (approx) {
        const ZnApproxPoint &a = *approx;
        // A coordinate that an axis plane among the three fixes is that plane's value exactly,
        // however near 0 it is. A 0 keeps the sign the rounding below gives it: -0 from a point
        // known exactly, +0 from the exact rationals.
        bool fixed[3] = {false, false, false};
        for (const CZNExactPlane *p : {&p1, &p2, &p3})
            if (p->AxisIndex() >= 0 && !fixed[p->AxisIndex()]) {
                fixed[p->AxisIndex()] = true;
                const float v = p->Point(0)[0];
                out[p->AxisIndex()] = v != 0 ? v : (a.Radius == 0 ? -0.0f : 0.0f);
            }
        bool all = true;
        for (int k = 0; k < 3 && all; ++k) {
            if (fixed[k])
                continue;
            const double lo = std::nextafter(a.X[k] - a.Radius, -DBL_MAX);
            const double hi = std::nextafter(a.X[k] + a.Radius, DBL_MAX);
            all = SameRounding(lo, hi, out[k]);
        }
        if (all)
            return true;
    }
    mpz_class r[3][4];
    ExactRow(p1, r[0]);
    ExactRow(p2, r[1]);
    ExactRow(p3, r[2]);
    const mpz_class den = Det3(r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2]);
    if (den == 0)
        return false;
    for (int k = 0; k < 3; ++k) {
        int c[3] = {0, 1, 2};
        c[k] = 3;
        const mpz_class num = -Det3(r[0][c[0]], r[0][c[1]], r[0][c[2]], r[1][c[0]], r[1][c[1]], r[1][c[2]],
                                    r[2][c[0]], r[2][c[1]], r[2][c[2]]);
        if (!RoundRational(num, den, out[k]))
            return false;
    }
    return true;
}
