#include "scene/plane_boolean.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <map>
#include <random>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "scene/brush.h"
#include "scene/closed_surface.h"
#include "scene/face.h"
#include "scene/plane_predicates.h"
#include "scene/position_hash.h"
#include "scene/ring_spikes.h"

namespace
{

using Polygons = CZNPlaneBoolean::Polygons;

bool SamePoint(const float a[3], const float b[3])
{
    // All three compared at once: which coordinate differs first follows no pattern a processor
    // could foresee.
    return (a[0] == b[0]) & (a[1] == b[1]) & (a[2] == b[2]);
}

// n values of T: on the stack for up to N of them (a face of a few corners), else on the heap.
template <class T, size_t N> class FewOrMany
{
public:
    explicit FewOrMany(size_t n)
    {
        if (n > N) {
            m_Many.resize(n);
            m_Data = m_Many.data();
        }
    }
    FewOrMany(const FewOrMany &) = delete;
    FewOrMany &operator=(const FewOrMany &) = delete;
    T &operator[](size_t i) { return m_Data[i]; }
    const T *data() const { return m_Data; }

private:
    T m_Few[N];
    std::vector<T> m_Many;
    T *m_Data = m_Few;
};

// The third point of an edge's plane: a lifted off the face along its normal by about the face's
// size (and enough to stay clear of a in float far from the origin).
void Lift(const CZNExactPlane &support, const float (*c)[3], size_t n, float out[3], const float a[3])
{
    const double *k = support.Coefficients();
    const double len = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
    double lo[3] = {c[0][0], c[0][1], c[0][2]}, hi[3] = {c[0][0], c[0][1], c[0][2]};
    double far = 0;
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j) {
            lo[j] = std::min(lo[j], double(c[i][j]));
            hi[j] = std::max(hi[j], double(c[i][j]));
            far = std::max(far, std::fabs(double(c[i][j])));
        }
    const double size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], far * 1e-3, 1.0});
    for (int j = 0; j < 3; ++j)
        out[j] = static_cast<float>(double(a[j]) + (len > 0 ? k[j] / len : 0.0) * size);
}

// The corners of a ring that bound it: repeats and corners on the line of their neighbours
// (exactly) left out.
std::vector<size_t> Bounding(const float (*c)[3], size_t n, const float lift[3])
{
    std::vector<size_t> kept;
    kept.reserve(n);
    const auto between = [&](size_t a, size_t m, size_t b) {
        float up[3];
        for (int j = 0; j < 3; ++j)
            up[j] = c[a][j] + (lift[j] - c[0][j]);
        if (SamePoint(up, c[a]))
            return false;
        const CZNExactPlane line = CZNExactPlane::Through(c[a], c[b], up);
        return ZnSideOfPoint(c[m], line) == 0;
    };
    for (size_t i = 0; i < n; ++i) {
        if (!kept.empty() && SamePoint(c[kept.back()], c[i]))
            continue;
        kept.push_back(i);
        while (kept.size() >= 3 && between(kept[kept.size() - 3], kept[kept.size() - 2], kept.back()))
            kept.erase(kept.end() - 2);
    }
    while (kept.size() >= 2 && SamePoint(c[kept.front()], c[kept.back()]))
        kept.pop_back();
    // Across the start.
    bool changed = true;
    while (changed && kept.size() >= 3) {
        changed = false;
        const size_t m = kept.size();
        if (between(kept[m - 2], kept[m - 1], kept[0])) {
            kept.pop_back();
            changed = true;
        } else if (between(kept[m - 1], kept[0], kept[1])) {
            kept.erase(kept.begin());
            changed = true;
        }
    }
    return kept;
}

// The support of a ring: three corners far apart, in the order that makes the normal agree with
// the ring's winding. False when the corners are on one line as far as double can tell.
bool SupportOf(const float (*c)[3], size_t n, CZNExactPlane &out)
{
    double newell[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        const float *p = c[i], *q = c[(i + 1) % n];
        newell[0] += (double(p[1]) - q[1]) * (double(p[2]) + q[2]);
        newell[1] += (double(p[2]) - q[2]) * (double(p[0]) + q[0]);
        newell[2] += (double(p[0]) - q[0]) * (double(p[1]) + q[1]);
    }
    size_t i1 = 0;
    double best = -1;
    for (size_t i = 1; i < n; ++i) {
        double d = 0;
        for (int j = 0; j < 3; ++j)
            d += (double(c[i][j]) - c[0][j]) * (double(c[i][j]) - c[0][j]);
        if (d > best) {
            best = d;
            i1 = i;
        }
    }
    size_t i2 = 0;
    best = 0;
    for (size_t i = 1; i < n; ++i) {
        double e1[3], e2[3];
        for (int j = 0; j < 3; ++j) {
            e1[j] = double(c[i1][j]) - c[0][j];
            e2[j] = double(c[i][j]) - c[0][j];
        }
        const double x = e1[1] * e2[2] - e1[2] * e2[1], y = e1[2] * e2[0] - e1[0] * e2[2],
                     z = e1[0] * e2[1] - e1[1] * e2[0];
        const double a = x * x + y * y + z * z;
        if (a > best) {
            best = a;
            i2 = i;
        }
    }
    if (i1 == 0 || i2 == 0 || best <= 0)
        return false;
    out = CZNExactPlane::Through(c[0], c[i1], c[i2]);
    const double *k = out.Coefficients();
    if (k[0] * newell[0] + k[1] * newell[1] + k[2] * newell[2] < 0)
        out = CZNExactPlane::Through(c[0], c[i2], c[i1]);
    return !out.MaybeDegenerate() || ZnPlaneRelation(out, out) != 0;
}

// The corners of c at the ring's indices, in a block of their own; null when memory runs out.
std::unique_ptr<float[][3]> RingCorners(const float (*c)[3], const std::vector<int> &ring)
{
    std::unique_ptr<float[][3]> sub(new (std::nothrow) float[ring.size()][3]);
    if (sub)
        for (size_t k = 0; k < ring.size(); ++k)
            std::memcpy(sub[k], c[ring[k]], sizeof(sub[k]));
    return sub;
}

// Whether the n corners lie exactly on one plane (false when they give none).
bool ExactlyFlat(const float (*c)[3], size_t n)
{
    CZNExactPlane plane;
    bool flat = SupportOf(c, n, plane);
    for (size_t k = 0; k < n && flat; ++k)
        flat = ZnSideOfPoint(c[k], plane) == 0;
    return flat;
}

// A hash of a position by its coordinates' bits: 0 and -0 apart, so that a vertex record is
// found by its own bits.
uint64_t Key(const ZNVERTEX &v)
{
    uint32_t b[3];
    std::memcpy(&b[0], &v.x, 4);
    std::memcpy(&b[1], &v.y, 4);
    std::memcpy(&b[2], &v.z, 4);
    return ZnPositionHash(b[0], b[1], b[2]);
}

// A hash of a position, equal for positions equal as floats (0 and -0 alike).
uint64_t PositionKey(const float p[3])
{
    ZNVERTEX v{};
    v.x = p[0] + 0.0f;
    v.y = p[1] + 0.0f;
    v.z = p[2] + 0.0f;
    return Key(v);
}

// A hash of an edge run from one position to another, from the positions' keys: the edge run the
// other way hashes apart.
uint64_t EdgeKey(uint64_t from, uint64_t to)
{
    return from * 0xD6E8FEB86659FD93ull + (to ^ (to >> 29)) * 0x9E3779B97F4A7C15ull;
}

// A corner of an output face: its float point and, unless that point is the corner exactly (a
// corner of a face copied whole), the three planes that meet there.
struct OutCorner {
    float P[3];
    uint32_t S = 0, A = 0, B = 0;
    bool Planes = false;
    bool Own = true; // a corner of the face's own polygon, not one of another face put into its edge
    ZnApproxPoint Near{{0, 0, 0}, -1}; // the point in double, when known
};

struct OutFace {
    std::vector<OutCorner> Corners;
    const CZNPlanePolygon *Polygon = nullptr; // null for a face copied whole
    const ZNFACE *Face = nullptr;             // the face whose properties (or bytes) it takes
    uint32_t Support = 0;                     // the plane it lies on
    LONG Source = -1;                         // the face record it came from
};

using Key3 = std::tuple<float, float, float>;

// A hash of an edge between two positions, equal for equal positions (0 and -0 alike).
struct EdgeHash {
    size_t operator()(const std::pair<Key3, Key3> &e) const
    {
        const float a[3] = {std::get<0>(e.first), std::get<1>(e.first), std::get<2>(e.first)},
                    b[3] = {std::get<0>(e.second), std::get<1>(e.second), std::get<2>(e.second)};
        return static_cast<size_t>(EdgeKey(PositionKey(a), PositionKey(b)));
    }
};

// A stored corner, known exactly.
OutCorner StoredCorner(const ZNVERTEX &v)
{
    OutCorner c;
    c.P[0] = v.x;
    c.P[1] = v.y;
    c.P[2] = v.z;
    c.Near = {{v.x, v.y, v.z}, 0};
    return c;
}

// A ring of corners as positions, from its least one on, run forwards or backwards.
std::vector<Key3> Canonical(const std::vector<OutCorner> &ring, bool backwards)
{
    std::vector<Key3> keys;
    for (const OutCorner &c : ring)
        keys.emplace_back(c.P[0], c.P[1], c.P[2]);
    if (backwards)
        std::reverse(keys.begin(), keys.end());
    std::rotate(keys.begin(), std::min_element(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Which side of plane q (index qIndex in table, UINT32_MAX for a plane of no table) a corner lies.
int Side(const CZNPlaneTable &table, const OutCorner &c, const CZNExactPlane &q, uint32_t qIndex)
{
    if (c.Planes && qIndex != UINT32_MAX && (table.Same(qIndex, c.S) || table.Same(qIndex, c.A) || table.Same(qIndex, c.B)))
        return 0;
    if (c.Near.Radius >= 0) {
        const int quick = ZnQuickSide(c.Near, q);
        if (quick != 2)
            return quick;
    }
    return c.Planes ? ZnSideOfMeet(table[c.S], table[c.A], table[c.B], q) : ZnSideOfPoint(c.P, q);
}

// The order in which tools are taken: shuffled, the same on every run, so that the cuts of one
// row of tools do not run on through the next row again and again.
std::vector<int> Shuffled(std::vector<int> tools)
{
    std::mt19937 random(12345u);
    for (size_t i = tools.size(); i > 1; --i)
        std::swap(tools[i - 1], tools[random() % i]);
    return tools;
}

void TurnOver(CZNPlaneTable &table, CZNPlanePolygon &p)
{
    p.Support = table.Flip(p.Support);
    std::reverse(p.Ring.begin(), p.Ring.end());
    p.Whole = false;
}

// True when rounding turned a corner of a convex piece the wrong way: its own corners, taken in
// order, no longer all turn left about the normal of its plane (k) where one of the three was
// rounded, so that the piece folds over a neighbour. Turns among stored corners are the input's
// own (a face convex only to within a float step).
bool Folded(const std::vector<OutCorner> &ring, const double k[3])
{
    std::vector<const OutCorner *> own;
    for (const OutCorner &c : ring)
        if (c.Own && (own.empty() || !SamePoint(own.back()->P, c.P)))
            own.push_back(&c);
    while (own.size() > 1 && SamePoint(own.front()->P, own.back()->P))
        own.pop_back();
    if (own.size() < 3)
        return false; // pressed to a line: it bounds nothing and goes as a face on one line
    const size_t n = own.size();
    for (size_t i = 0; i < n; ++i) {
        const OutCorner *x = own[i], *y = own[(i + 1) % n], *z = own[(i + 2) % n];
        if (x->Near.Radius == 0 && y->Near.Radius == 0 && z->Near.Radius == 0)
            continue;
        const float *a = x->P, *b = y->P, *c = z->P;
        double u[3], v[3];
        for (int j = 0; j < 3; ++j) {
            u[j] = double(b[j]) - a[j];
            v[j] = double(c[j]) - b[j];
        }
        const double turn = (u[1] * v[2] - u[2] * v[1]) * k[0] + (u[2] * v[0] - u[0] * v[2]) * k[1] +
                            (u[0] * v[1] - u[1] * v[0]) * k[2];
        if (turn < 0)
            return true;
    }
    return false;
}

// True when rounding turned a piece away from its plane: the normal of its float corners leans
// more than 60 degrees off the normal of its plane (k), as when a sliver far thinner than a float
// step is laid onto the plane of a neighbour.
bool Turned(const std::vector<OutCorner> &ring, const double k[3])
{
    double n[3] = {0, 0, 0};
    const float *o = ring[0].P;
    for (size_t i = 1; i + 1 < ring.size(); ++i) {
        const float *a = ring[i].P, *b = ring[i + 1].P;
        const double u[3] = {double(a[0]) - o[0], double(a[1]) - o[1], double(a[2]) - o[2]};
        const double v[3] = {double(b[0]) - o[0], double(b[1]) - o[1], double(b[2]) - o[2]};
        n[0] += u[1] * v[2] - u[2] * v[1];
        n[1] += u[2] * v[0] - u[0] * v[2];
        n[2] += u[0] * v[1] - u[1] * v[0];
    }
    const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double lk = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
    if (!(ln > 0) || !(lk > 0))
        return false;
    return (n[0] * k[0] + n[1] * k[1] + n[2] * k[2]) < 0.5 * ln * lk;
}

// True when the corners of some faces lie on one plane to within the double rounding of their
// coordinates: the plane of the face of most area (Newell's normal), and how far every corner
// lies off it. Faces without area lie on any plane. size(f) and at(f, i) give the faces' corners;
// a smaller shift takes corners within 2^-shift of the coordinates' size of the plane as on it.
template <class Size, class At> bool OnOnePlane(size_t faces, Size &&size, At &&at, int shift = 38)
{
    double normal[3] = {0, 0, 0}, best = 0, far = 1.0;
    const float *origin = nullptr;
    for (size_t f = 0; f < faces; ++f) {
        const size_t n = size(f);
        if (n == 0)
            continue;
        const float *o = at(f, 0);
        double sum[3] = {0, 0, 0};
        for (size_t i = 0; i < n; ++i) {
            const float *p = at(f, i), *q = at(f, (i + 1) % n);
            const double u[3] = {double(p[0]) - o[0], double(p[1]) - o[1], double(p[2]) - o[2]};
            const double v[3] = {double(q[0]) - o[0], double(q[1]) - o[1], double(q[2]) - o[2]};
            sum[0] += u[1] * v[2] - u[2] * v[1];
            sum[1] += u[2] * v[0] - u[0] * v[2];
            sum[2] += u[0] * v[1] - u[1] * v[0];
            far = std::max({far, std::fabs(double(p[0])), std::fabs(double(p[1])), std::fabs(double(p[2]))});
        }
        const double area = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        if (area > best) {
            best = area;
            origin = o;
            for (int k = 0; k < 3; ++k)
                normal[k] = sum[k] / area;
        }
    }
    if (!origin)
        return true;
    // The closedness rule takes corners within 2^-40 of the coordinates' size of a plane as on it;
    // a little more (shift 38) covers the normal's own rounding.
    const double slack = std::ldexp(far, -shift);
    for (size_t f = 0; f < faces; ++f)
        for (size_t i = 0, n = size(f); i < n; ++i) {
            const float *p = at(f, i);
            const double off = normal[0] * (double(p[0]) - origin[0]) + normal[1] * (double(p[1]) - origin[1]) +
                               normal[2] * (double(p[2]) - origin[2]);
            if (std::fabs(off) > slack)
                return false;
        }
    return true;
}

// The volume some faces enclose, measured about the first corner (faces wound as a brush's are);
// size(f) and at(f, i) give the faces' corners as OnOnePlane takes them.
template <class Size, class At> double EnclosedVolume(size_t faces, Size &&size, At &&at)
{
    const float *o = nullptr;
    double volume = 0.0;
    for (size_t f = 0; f < faces; ++f) {
        const size_t n = size(f);
        if (n < 3)
            continue;
        if (!o)
            o = at(f, 0);
        const float *a = at(f, 0);
        const double ax = double(a[0]) - o[0], ay = double(a[1]) - o[1], az = double(a[2]) - o[2];
        for (size_t i = 1; i + 1 < n; ++i) {
            const float *b = at(f, i), *c = at(f, i + 1);
            const double bx = double(b[0]) - o[0], by = double(b[1]) - o[1], bz = double(b[2]) - o[2];
            const double cx = double(c[0]) - o[0], cy = double(c[1]) - o[1], cz = double(c[2]) - o[2];
            volume += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
        }
    }
    return volume / 6.0;
}

// Takes out the spikes of a ring (a corner whose neighbours are one position: the corner and one
// of its equal neighbours go) until there are none or fewer than three corners are left.
void DropSpikes(std::vector<OutCorner> &ring)
{
    ZnDropSpikes(ring, [](const OutCorner &a, const OutCorner &b) { return SamePoint(a.P, b.P); });
}

// True when a ring turns straight back at some corner: the corners before and after it are one
// position.
bool HasSpike(const std::vector<OutCorner> &ring)
{
    const size_t n = ring.size();
    for (size_t i = 0; n >= 3 && i < n; ++i)
        if (SamePoint(ring[(i + n - 1) % n].P, ring[(i + 1) % n].P))
            return true;
    return false;
}

// Two planes that meet in the line through a and b, each through a point beside a off one of the
// axes across the axis the line runs furthest along, which it returns. The point steps towards
// zero so that a coordinate near the float range's end cannot overflow.
int LinePlanes(const float a[3], const float b[3], CZNExactPlane out[2])
{
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = std::fabs(double(b[k]) - a[k]);
    const int axis = d[0] >= d[1] && d[0] >= d[2] ? 0 : (d[1] >= d[2] ? 1 : 2);
    for (int i = 0; i < 2; ++i) {
        const int k = (axis + 1 + i) % 3;
        float p[3] = {a[0], a[1], a[2]};
        const float step = std::max(1.0f, std::fabs(a[k]) * 1e-3f);
        p[k] += a[k] > 0 ? -step : step;
        out[i] = CZNExactPlane::Through(a, b, p);
    }
    return axis;
}

// The line through two distinct float points, as the meet of two planes through them, each lifted
// off the line along an axis other than the one it runs furthest along: every question of it exact.
class FloatLine
{
public:
    FloatLine(const float a[3], const float b[3])
    {
        m_Axis = LinePlanes(a, b, m_Planes);
        m_Lo = std::min(a[m_Axis], b[m_Axis]);
        m_Hi = std::max(a[m_Axis], b[m_Axis]);
    }
    bool On(const float c[3]) const { return ZnSideOfPoint(c, m_Planes[0]) == 0 && ZnSideOfPoint(c, m_Planes[1]) == 0; }
    // On the line strictly between the two points.
    bool Between(const float c[3]) const { return c[m_Axis] > m_Lo && c[m_Axis] < m_Hi && On(c); }
    // Where a point on the line lies along it: the coordinate it runs furthest along, which every
    // point of it orders alike.
    float Along(const float c[3]) const { return c[m_Axis]; }

private:
    CZNExactPlane m_Planes[2];
    int m_Axis = 0;
    float m_Lo = 0, m_Hi = 0;
};

// True when the float corners of a ring lie on one line exactly: it bounds no area.
bool OnOneLine(const std::vector<OutCorner> &ring)
{
    // Three corners that turn by far more than the double rounding of their differences and
    // products can hide lie on no line: most rings are told apart here without the exact tests.
    for (size_t i = 0; i + 2 < ring.size(); ++i) {
        const float *o = ring[i].P, *p = ring[i + 1].P, *q = ring[i + 2].P;
        const double u[3] = {double(p[0]) - o[0], double(p[1]) - o[1], double(p[2]) - o[2]};
        const double v[3] = {double(q[0]) - o[0], double(q[1]) - o[1], double(q[2]) - o[2]};
        for (int k = 0; k < 3; ++k) {
            const double x = u[(k + 1) % 3] * v[(k + 2) % 3], y = u[(k + 2) % 3] * v[(k + 1) % 3];
            if (std::fabs(x - y) > 0x1p-40 * (std::fabs(x) + std::fabs(y)))
                return false;
        }
    }
    const float *a = ring.empty() ? nullptr : ring[0].P, *b = nullptr;
    for (const OutCorner &c : ring)
        if (!SamePoint(c.P, a)) {
            b = c.P;
            break;
        }
    if (!b)
        return true;
    const FloatLine line(a, b);
    return std::all_of(ring.begin(), ring.end(), [&](const OutCorner &c) { return line.On(c.P); });
}

// The ring of two faces joined along an edge that f runs from corner i to i + 1 and g the other way
// from corner j: f from the edge's end round to its start, then g on to before the edge. Spikes
// go. Where the ring comes back to a position (two sides of a fin pressed onto one another meet
// along more than a chain of edges), it is cut there into loops; a loop on one line bounds nothing
// and goes, its edges running as often one way as the other. The join is the one loop left, or
// nothing at all when the two faces cover each other exactly (out empty); cut says whether it was
// cut into loops or nothing was left. False when more than one loop is left or the ring holds more corners than a face
// can.
bool JoinAlong(const std::vector<OutCorner> &f, size_t i, const std::vector<OutCorner> &g, size_t j,
               std::vector<OutCorner> &out, bool &cut)
{
    cut = false;
    const size_t n = f.size(), m = g.size();
    out.clear();
    out.reserve(n + m);
    for (size_t k = 1; k <= n; ++k)
        out.push_back(f[(i + k) % n]);
    for (size_t k = 2; k < m; ++k)
        out.push_back(g[(j + k) % m]);
    DropSpikes(out);
    if (out.size() < 3) {
        out.clear();
        cut = true;
        return true;
    }
    if (out.size() > 32767)
        return false;
    std::vector<Key3> keys;
    keys.reserve(out.size());
    for (const OutCorner &c : out)
        keys.emplace_back(c.P[0], c.P[1], c.P[2]);
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) == keys.end())
        return true;
    // The loops: the corners walked so far, each position once; coming back to one closes the
    // loop of the corners since it.
    std::vector<std::vector<OutCorner>> loops;
    std::vector<OutCorner> walked;
    std::map<Key3, size_t> walkedAt;
    for (const OutCorner &c : out) {
        const Key3 key(c.P[0], c.P[1], c.P[2]);
        const auto seen = walkedAt.find(key);
        if (seen == walkedAt.end()) {
            walkedAt.emplace(key, walked.size());
            walked.push_back(c);
            continue;
        }
        const size_t from = seen->second;
        for (size_t k = from + 1; k < walked.size(); ++k)
            walkedAt.erase(Key3(walked[k].P[0], walked[k].P[1], walked[k].P[2]));
        loops.emplace_back(walked.begin() + static_cast<std::ptrdiff_t>(from), walked.end());
        walked.resize(from + 1);
    }
    loops.push_back(std::move(walked));
    out.clear();
    cut = true;
    for (std::vector<OutCorner> &loop : loops) {
        DropSpikes(loop);
        if (loop.size() < 3 || OnOneLine(loop))
            continue;
        if (!out.empty())
            return false;
        out = std::move(loop);
    }
    return true;
}

// A quick test of whether a float point can be the rounding of a point on the segment whose
// ends round to a and b: each rounded point lies within a float step (2^-24 of its largest
// coordinate, in each coordinate) of the point it was rounded from, so such a point lies within
// its own step and the larger of the ends' of the line through a and b. False only when it lies
// clearly further off, with room to spare for the double arithmetic; the exact test decides the rest.
class NearLine
{
public:
    NearLine(const float a[3], const float b[3])
    {
        double squared = 0;
        for (int k = 0; k < 3; ++k) {
            m_A[k] = a[k];
            m_D[k] = double(b[k]) - double(a[k]);
            squared += m_D[k] * m_D[k];
        }
        m_Length = std::sqrt(squared);
        m_Ends = std::max(Magnitude(a), Magnitude(b));
    }
    bool MayHold(const float c[3]) const
    {
        double e[3], squared = 0;
        for (int k = 0; k < 3; ++k) {
            e[k] = double(c[k]) - m_A[k];
            squared += e[k] * e[k];
        }
        const double x = m_D[1] * e[2] - m_D[2] * e[1], y = m_D[2] * e[0] - m_D[0] * e[2],
                     z = m_D[0] * e[1] - m_D[1] * e[0];
        // Twice the steps of the point and the ends, as distances, and the rounding of the sums.
        const double off = (m_Ends + Magnitude(c)) * 0x1p-22 + 0x1p-140;
        const double bound = off * m_Length * (1 + 0x1p-20) + m_Length * std::sqrt(squared) * 0x1p-40;
        return x * x + y * y + z * z <= bound * bound * (1 + 0x1p-20);
    }

private:
    static double Magnitude(const float p[3])
    {
        return std::max({std::fabs(double(p[0])), std::fabs(double(p[1])), std::fabs(double(p[2]))});
    }
    double m_A[3], m_D[3], m_Length = 0, m_Ends = 0;
};

// A corner on the lines along one axis: its two other coordinates (Across) and the one along the
// axis, as integers that order as the coordinates do.
struct OnLine {
    uint64_t Across;
    uint32_t Along;
    uint32_t Ref;
};

// Sorts items by a key of the given number of bytes, byte k of an item being byteOf(item, k): a
// radix sort a byte at a time from the lowest, which keeps items of equal keys in their order. A
// byte that is the same in every item takes no pass.
template <class T, class ByteOf> void RadixSort(std::vector<T> &items, int bytes, ByteOf &&byteOf)
{
    if (items.empty())
        return;
    std::vector<std::array<uint32_t, 256>> counts(static_cast<size_t>(bytes));
    for (std::array<uint32_t, 256> &c : counts)
        c.fill(0);
    for (const T &x : items)
        for (int k = 0; k < bytes; ++k)
            ++counts[static_cast<size_t>(k)][byteOf(x, k)];
    std::vector<T> other(items.size());
    for (int k = 0; k < bytes; ++k) {
        std::array<uint32_t, 256> &count = counts[static_cast<size_t>(k)];
        if (count[byteOf(items.front(), k)] == items.size())
            continue;
        uint32_t at = 0;
        for (uint32_t &c : count) {
            const uint32_t n = c;
            c = at;
            at += n;
        }
        for (const T &x : items)
            other[count[byteOf(x, k)]++] = x;
        items.swap(other);
    }
}

// Sorts corners by Across, then Along; a large result has tens of thousands of corners to sort
// per axis.
void SortOnLines(std::vector<OnLine> &line)
{
    RadixSort(line, 12, [](const OnLine &c, int k) -> uint32_t {
        return k < 4 ? (c.Along >> (8 * k)) & 0xFFu : static_cast<uint32_t>(c.Across >> (8 * (k - 4))) & 0xFFu;
    });
}

// Sorts items by a 64-bit key, keeping the order of items with equal keys. Keys such as position
// hashes are spread at random, which makes each comparison of a sort by comparison a branch no
// processor foresees; the radix sort has none.
template <class T, class KeyOf> void SortByKey(std::vector<T> &items, KeyOf &&keyOf)
{
    constexpr size_t kFew = 64;
    if (items.size() < kFew) {
        std::stable_sort(items.begin(), items.end(), [&](const T &a, const T &b) { return keyOf(a) < keyOf(b); });
        return;
    }
    RadixSort(items, 8, [&](const T &x, int k) { return static_cast<uint32_t>((keyOf(x) >> (8 * k)) & 0xFFu); });
}

// Points bucketed in a grid of boxes over their box, about as many boxes as points, so that a
// query of a small box visits only the points in the boxes it touches. An axis along which the
// points hardly spread gets one box across. A point's box follows from its coordinates by a
// rounding that keeps order, so every point inside a query box lies in the boxes its corners
// fall in.
class PointGrid
{
public:
    // Buckets count points; pointAt(i) gives point i. False when the points crowd into a few
    // boxes, so that a query would look at many points in one box.
    template <class At> bool Build(size_t count, At &&pointAt)
    {
        m_Points.clear();
        m_Starts.clear();
        m_Refs.clear();
        if (count == 0)
            return true;
        float lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = HUGE_VALF;
            hi[k] = -HUGE_VALF;
        }
        bool finite = true;
        for (size_t i = 0; i < count; ++i) {
            const float *p = pointAt(i);
            for (int k = 0; k < 3; ++k) {
                finite = finite && std::isfinite(p[k]);
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        // Boxes per axis: along the axes the points spread on, sides of one length, as many
        // boxes as points in all; an axis too short for one side gets a single box.
        double extent[3];
        bool active[3];
        for (int k = 0; k < 3; ++k) {
            extent[k] = finite ? double(hi[k]) - double(lo[k]) : 0.0;
            active[k] = extent[k] > 0;
            m_Cells[k] = 1;
        }
        const double target = static_cast<double>(count);
        for (bool again = true; again;) {
            again = false;
            int n = 0;
            double volume = 1;
            for (int k = 0; k < 3; ++k)
                if (active[k]) {
                    ++n;
                    volume *= extent[k];
                }
            if (n == 0)
                break;
            const double side = std::pow(volume / target, 1.0 / n);
            for (int k = 0; k < 3; ++k)
                if (active[k] && extent[k] < side) {
                    active[k] = false;
                    again = true;
                }
            if (again)
                continue;
            for (int k = 0; k < 3; ++k)
                if (active[k])
                    m_Cells[k] = static_cast<size_t>(std::clamp(extent[k] / side, 1.0, double(1 << 20)));
        }
        for (int k = 0; k < 3; ++k) {
            m_Lo[k] = finite ? lo[k] : 0.0f;
            m_Scale[k] = active[k] && m_Cells[k] > 1 ? double(m_Cells[k]) / extent[k] : 0.0;
        }
        const size_t cells = m_Cells[0] * m_Cells[1] * m_Cells[2];
        m_Starts.assign(cells + 1, 0);
        std::vector<uint32_t> cellOf(count);
        for (size_t i = 0; i < count; ++i) {
            const float *p = pointAt(i);
            cellOf[i] = static_cast<uint32_t>(CellOf(p));
            ++m_Starts[cellOf[i] + 1];
        }
        // A query about a point looks at about as many points as share its box: sixteen on
        // average at most, or the grid is not worth it.
        double crowd = 0;
        for (size_t c = 1; c <= cells; ++c)
            crowd += double(m_Starts[c]) * double(m_Starts[c]);
        if (crowd > 16.0 * double(count))
            return false;
        for (size_t c = 0; c < cells; ++c)
            m_Starts[c + 1] += m_Starts[c];
        std::vector<uint32_t> fill(m_Starts.begin(), m_Starts.end() - 1);
        m_Points.resize(count);
        m_Refs.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t slot = fill[cellOf[i]]++;
            const float *p = pointAt(i);
            m_Points[slot] = {{p[0], p[1], p[2]}};
            m_Refs[slot] = static_cast<uint32_t>(i);
        }
        return true;
    }
    // Appends to out every point inside lo..hi.
    void Gather(const float lo[3], const float hi[3], std::vector<uint32_t> &out) const
    {
        size_t from[3], to[3];
        for (int k = 0; k < 3; ++k) {
            from[k] = Index(lo[k], k);
            to[k] = Index(hi[k], k);
        }
        for (size_t z = from[2]; z <= to[2]; ++z)
            for (size_t y = from[1]; y <= to[1]; ++y) {
                const size_t row = (z * m_Cells[1] + y) * m_Cells[0];
                for (size_t i = m_Starts[row + from[0]], end = m_Starts[row + to[0] + 1]; i < end; ++i) {
                    const float *p = m_Points[i].data();
                    if (p[0] >= lo[0] && p[0] <= hi[0] && p[1] >= lo[1] && p[1] <= hi[1] && p[2] >= lo[2] && p[2] <= hi[2])
                        out.push_back(m_Refs[i]);
                }
            }
    }

private:
    size_t Index(float v, int k) const
    {
        if (m_Scale[k] == 0.0)
            return 0;
        const double x = (double(v) - double(m_Lo[k])) * m_Scale[k];
        if (!(x > 0))
            return 0;
        return std::min(static_cast<size_t>(x), m_Cells[k] - 1);
    }
    size_t CellOf(const float p[3]) const
    {
        return (Index(p[2], 2) * m_Cells[1] + Index(p[1], 1)) * m_Cells[0] + Index(p[0], 0);
    }

    size_t m_Cells[3] = {1, 1, 1};
    float m_Lo[3] = {0, 0, 0};
    double m_Scale[3] = {0, 0, 0};
    std::vector<uint32_t> m_Starts; // where each box's points start in m_Points, by box
    std::vector<std::array<float, 3>> m_Points;
    std::vector<uint32_t> m_Refs;
};

// False when double shows the normals of two planes pointing the same way (a dot product
// positive beyond its rounding): the quick test before the exact one of whether two faces lie
// back to back on one plane, which many faces on one plane facing one way would make slow.
} // namespace

bool CZNPlaneBoolean::Encloses(const ZNBRUSH &brush)
{
    // The editor's own rule for edges, corners inside an edge within the rounding of stored float
    // corners cutting it: a brush closed that way (a T-junction a float step off its edge, as
    // corners spaced along an edge are stored) is a solid here too, or its carve would lose the
    // tool's faces. Overlapping faces do not make a brush less of a solid for the booleans.
    CZNClosedSurface surface;
    std::vector<D3DXVECTOR3> ring;
    bool any = false;
    double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f) {
        const ZNFACE *face = brush.GetFace(f);
        if (!face || !face->m_Vertices || face->m_VertexCount < 3)
            continue;
        ring.clear();
        for (int i = 0; i < face->m_VertexCount; ++i) {
            const ZNVERTEX &v = face->m_Vertices[i];
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                return false;
            ring.emplace_back(v.x, v.y, v.z);
            const double p[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        surface.AddFace(ring.data(), static_cast<int>(ring.size()));
        any = true;
    }
    if (!any || !surface.Balanced(true))
        return false;
    // Faces wound inwards (a mesh whose import mirrored it) bound the outside of their shape, no
    // solid the booleans can cut: such a brush is carved as far as it has faces, as an open one.
    // A flat brush, enclosing nothing either way, stays a solid so that it is left as it is.
    const double about[3] = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    return brush.EnclosedVolume(about) >= -1e-6 * extent * extent * extent;
}

struct CZNPlaneBoolean::FacePlan {
    std::unique_ptr<float[][3]> Corners; // null: the face bounds nothing
    size_t Count = 0;
    CZNExactPlane Plane;
    bool Flat = false;
    uint32_t Support = UINT32_MAX; // the plane in the table, for a flat face
};

// The edges of the flat faces of a brush, by a hash of their two ends (either way round), so
// that an edge of one face finds the faces that have it too.
class CZNPlaneBoolean::EdgeOwners
{
public:
    explicit EdgeOwners(const std::vector<FacePlan> &plans) : m_Plans(plans)
    {
        size_t edges = 0;
        for (const FacePlan &plan : plans)
            edges += plan.Flat ? plan.Count : 0;
        m_Entries.reserve(edges);
        for (size_t f = 0; f < plans.size(); ++f) {
            const FacePlan &plan = plans[f];
            if (!plan.Flat)
                continue;
            for (size_t i = 0; i < plan.Count; ++i)
                m_Entries.push_back({KeyOf(plan.Corners[i], plan.Corners[(i + 1) % plan.Count]),
                                     static_cast<uint32_t>(f), static_cast<uint32_t>(i)});
        }
        std::sort(m_Entries.begin(), m_Entries.end(), [](const Entry &x, const Entry &y) {
            return std::tie(x.Key, x.Face, x.Corner) < std::tie(y.Key, y.Face, y.Corner);
        });
        // The corners of every face by position, for the faces that are not flat.
        if (std::all_of(plans.begin(), plans.end(), [](const FacePlan &plan) { return plan.Flat || !plan.Corners; }))
            return;
        size_t corners = 0;
        for (const FacePlan &plan : plans)
            corners += plan.Corners ? plan.Count : 0;
        m_Corners.reserve(corners);
        for (size_t f = 0; f < plans.size(); ++f)
            for (size_t i = 0; i < (plans[f].Corners ? plans[f].Count : 0); ++i)
                m_Corners.push_back(
                    {PositionKey(plans[f].Corners[i]), static_cast<uint32_t>(f), static_cast<uint32_t>(i)});
        std::sort(m_Corners.begin(), m_Corners.end(), [](const Entry &x, const Entry &y) {
            return std::tie(x.Key, x.Face, x.Corner) < std::tie(y.Key, y.Face, y.Corner);
        });
    }
    // Calls take(i, j), i < j, for each two corners of plan's face that are not neighbours and
    // that an edge of another face of the brush joins: a line the brush bends along.
    template <class Take> void Creases(const FacePlan &plan, Take &&take) const
    {
        if (m_Corners.empty() || !plan.Corners)
            return;
        const uint32_t self = static_cast<uint32_t>(&plan - m_Plans.data());
        const size_t n = plan.Count;
        // The face's corners by position.
        std::vector<std::pair<uint64_t, uint32_t>> mine(n);
        for (size_t i = 0; i < n; ++i)
            mine[i] = {PositionKey(plan.Corners[i]), static_cast<uint32_t>(i)};
        std::sort(mine.begin(), mine.end());
        std::vector<std::pair<uint32_t, uint32_t>> found;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t key = PositionKey(plan.Corners[i]);
            auto it = std::lower_bound(m_Corners.begin(), m_Corners.end(), key,
                                       [](const Entry &e, uint64_t k) { return e.Key < k; });
            for (; it != m_Corners.end() && it->Key == key; ++it) {
                const FacePlan &other = m_Plans[it->Face];
                if (it->Face == self || !SamePoint(other.Corners[it->Corner], plan.Corners[i]))
                    continue;
                for (size_t step : {size_t(1), other.Count - 1}) {
                    const float *end = other.Corners[(it->Corner + step) % other.Count];
                    const uint64_t endKey = PositionKey(end);
                    for (auto m = std::lower_bound(mine.begin(), mine.end(), std::make_pair(endKey, uint32_t(0)));
                         m != mine.end() && m->first == endKey; ++m) {
                        const size_t j = m->second;
                        if (j != i && (j + 1) % n != i && (i + 1) % n != j && SamePoint(plan.Corners[j], end))
                            found.emplace_back(static_cast<uint32_t>(std::min(i, j)),
                                               static_cast<uint32_t>(std::max(i, j)));
                    }
                }
            }
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        for (const auto &[i, j] : found)
            take(i, j);
    }
    // Calls take(support) with the plane of each flat face other than on the plane self that has
    // an edge from a to b or from b to a, in a fixed order, until take returns true.
    template <class Take> void Each(const float a[3], const float b[3], uint32_t self, Take &&take) const
    {
        const uint64_t key = KeyOf(a, b);
        auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                   [](const Entry &e, uint64_t k) { return e.Key < k; });
        for (; it != m_Entries.end() && it->Key == key; ++it) {
            const FacePlan &plan = m_Plans[it->Face];
            if (plan.Support == self)
                continue;
            const float *x = plan.Corners[it->Corner], *y = plan.Corners[(it->Corner + 1) % plan.Count];
            if (((SamePoint(x, a) && SamePoint(y, b)) || (SamePoint(x, b) && SamePoint(y, a))) && take(plan.Support))
                return;
        }
    }

private:
    struct Entry {
        uint64_t Key;
        uint32_t Face, Corner;
    };
    static uint64_t KeyOf(const float a[3], const float b[3])
    {
        const uint64_t x = PositionKey(a), y = PositionKey(b);
        return EdgeKey(std::min(x, y), std::max(x, y));
    }

    const std::vector<FacePlan> &m_Plans;
    std::vector<Entry> m_Entries;
    std::vector<Entry> m_Corners; // empty when every face is flat
};

CZNPlaneBoolean::CZNPlaneBoolean() = default;
CZNPlaneBoolean::~CZNPlaneBoolean() = default;

bool CZNPlaneBoolean::AddRing(const float (*corners)[3], size_t count, LONG source, int support, Polygons &out,
                              bool *convex, const EdgeOwners *owners)
{
    if (count < 3)
        return true;
    CZNExactPlane plane;
    if (support < 0) {
        if (!SupportOf(corners, count, plane))
            return true; // on one line: bounds nothing
    } else {
        plane = m_Table[static_cast<uint32_t>(support)];
    }
    float lift[3];
    Lift(plane, corners, count, lift, corners[0]);
    const std::vector<size_t> kept = Bounding(corners, count, lift);
    const size_t n = kept.size();
    if (n < 3)
        return true;
    // The planes of the edges, each through its two corners and the corner lifted.
    FewOrMany<CZNExactPlane, 8> edges(n);
    for (size_t i = 0; i < n; ++i) {
        const float *a = corners[kept[i]], *b = corners[kept[(i + 1) % n]];
        float up[3];
        for (int j = 0; j < 3; ++j)
            up[j] = a[j] + (lift[j] - corners[0][j]);
        if (SamePoint(up, a))
            return false;
        edges[i] = CZNExactPlane::Through(a, b, up);
    }
    // The side of each edge's plane that the corner after its end lies on (off the edge's line,
    // as corners in line with their neighbours were left out), worked out when first asked for.
    constexpr signed char kUnknown = 2;
    FewOrMany<signed char, 32> ahead(n);
    for (size_t i = 0; i < n; ++i)
        ahead[i] = kUnknown;
    const auto aheadOf = [&](size_t i) {
        if (ahead[i] == kUnknown)
            ahead[i] = static_cast<signed char>(ZnSideOfPoint(corners[kept[(i + 2) % n]], edges[i]));
        return ahead[i];
    };
    if (convex) {
        *convex = true;
        for (size_t i = 0; i < n && *convex; ++i)
            *convex = aheadOf(i) < 0;
        if (!*convex)
            return true;
    }
    CZNPlanePolygon p;
    p.Support = support >= 0 ? static_cast<uint32_t>(support) : m_Table.Add(plane, source);
    p.Source = source;
    p.Whole = true;
    p.Ring.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // The plane of another face along the edge meets this face's plane in the edge's line as
        // the lifted plane does, and cuts it alike once turned to put the same corner on the same
        // side: the polygon is the same, and a corner the two faces share is then known to lie
        // on both faces' planes without arithmetic.
        uint32_t ring = UINT32_MAX;
        if (owners) {
            const float *c = corners[kept[(i + 2) % n]];
            owners->Each(corners[kept[i]], corners[kept[(i + 1) % n]], p.Support, [&](uint32_t other) {
                if (aheadOf(i) == 0)
                    return true; // no corner off the edge's line to turn the other plane by
                const int side = ZnSideOfPoint(c, m_Table[other]);
                if (side == 0)
                    return false; // the other face lies on this one's plane
                ring = side == ahead[i] ? other : m_Table.Flip(other);
                return true;
            });
        }
        p.Ring.push_back(ring != UINT32_MAX ? ring : m_Table.AddShared(edges[i], source));
    }
    // Each corner is where the support and its two edges' planes meet: the stored point exactly.
    FewOrMany<ZnApproxPoint, 16> exact(n);
    FewOrMany<const ZnApproxPoint *, 16> known(n);
    for (size_t i = 0; i < n; ++i) {
        for (int j = 0; j < 3; ++j)
            exact[i].X[j] = corners[kept[i]][j];
        exact[i].Radius = 0;
        known[i] = &exact[i];
    }
    if (!p.Finish(m_Table, known.data(), n))
        return false;
    out.push_back(std::move(p));
    return true;
}

// The largest corner coordinate the booleans take (2^100).
constexpr float kFarthest = 1.2676506e30f;

// The corners and plane of a face; a face without three finite corners or whose corners lie on one
// line bounds nothing (no corners); one with a corner beyond kFarthest fails.
static void PlanFace(const ZNFACE &face, std::unique_ptr<float[][3]> &corners, size_t &count, CZNExactPlane &plane,
                     bool &flat, bool &failed)
{
    const int n = face.m_VertexCount;
    if (n < 3 || !face.m_Vertices)
        return;
    std::unique_ptr<float[][3]> c(new (std::nothrow) float[static_cast<size_t>(n)][3]);
    if (!c) {
        failed = true;
        return;
    }
    for (int i = 0; i < n; ++i) {
        const ZNVERTEX &v = face.m_Vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return; // no plane can be taken from it
        // Points a face's size beside a corner must stay finite in float: a brush reaching near
        // the end of the float range cannot be cut.
        if (std::fabs(v.x) > kFarthest || std::fabs(v.y) > kFarthest || std::fabs(v.z) > kFarthest) {
            failed = true;
            return;
        }
        c[static_cast<size_t>(i)][0] = v.x;
        c[static_cast<size_t>(i)][1] = v.y;
        c[static_cast<size_t>(i)][2] = v.z;
    }
    if (!SupportOf(c.get(), static_cast<size_t>(n), plane))
        return;
    flat = true;
    for (int i = 0; i < n && flat; ++i)
        flat = ZnSideOfPoint(c[static_cast<size_t>(i)], plane) == 0;
    corners = std::move(c);
    count = static_cast<size_t>(n);
}

// The Newell normal of a ring of corners, and float rounding at its largest coordinate (2^-22 of
// it, the closedness rule's).
struct FanShape {
    double Normal[3] = {0, 0, 0};
    double Rounding = 0;
};

static FanShape ShapeOf(const float (*c)[3], int n)
{
    FanShape shape;
    double far = 1;
    for (int i = 0; i < n; ++i) {
        const float *a = c[i], *b = c[(i + 1) % n];
        shape.Normal[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
        shape.Normal[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
        shape.Normal[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
        for (int k = 0; k < 3; ++k)
            far = std::max(far, std::fabs(double(a[k])));
    }
    shape.Rounding = std::ldexp(far, -22);
    return shape;
}

// The smallest height of the triangles of the fan of a ring from corner apex; -1 when facing is
// asked for and one faces away from the ring's normal. A triangle with an edge no longer than
// rounding is weighed only with weighShort.
static double FanThinnest(const float (*c)[3], int n, int apex, const FanShape &shape, bool facing, bool weighShort)
{
    double least = HUGE_VAL;
    for (int t = 1; t + 1 < n; ++t) {
        const float *p[3] = {c[apex], c[(apex + t) % n], c[(apex + t + 1) % n]};
        double e[3][3], longest = 0, shortest = HUGE_VAL;
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 3; ++j)
                e[k][j] = double(p[(k + 1) % 3][j]) - p[k][j];
            const double length = std::sqrt(e[k][0] * e[k][0] + e[k][1] * e[k][1] + e[k][2] * e[k][2]);
            longest = std::max(longest, length);
            shortest = std::min(shortest, length);
        }
        const double x[3] = {e[0][1] * e[1][2] - e[0][2] * e[1][1], e[0][2] * e[1][0] - e[0][0] * e[1][2],
                             e[0][0] * e[1][1] - e[0][1] * e[1][0]};
        if (facing && x[0] * shape.Normal[0] + x[1] * shape.Normal[1] + x[2] * shape.Normal[2] <= 0)
            return -1.0;
        if (shortest <= shape.Rounding && !weighShort)
            continue;
        least = std::min(least, longest > 0 ? std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) / longest : 0.0);
    }
    return least;
}

// The corner a face without triangles of its own is fanned from: corner 0, as it is drawn, unless
// a triangle of that fan has a corner within float rounding of the line through its other two
// (the closedness rule takes such a corner as lying in that edge). Rounding alone makes that
// triangle's plane, which may stand across the face and fold the surface through a neighbour's,
// so that no tree of the faces tells inside from outside there. Then the corner whose fan's
// thinnest triangle is the thickest, of the fans whose triangles all face the face's way. A
// triangle with an edge no longer than rounding is not weighed: every fan has one on that edge.
static int FanCorner(const float (*c)[3], int n)
{
    if (n <= 3)
        return 0;
    const FanShape shape = ShapeOf(c, n);
    const double first = FanThinnest(c, n, 0, shape, false, false);
    if (first > shape.Rounding)
        return 0;
    int best = 0;
    double bestThinnest = first;
    for (int apex = 1; apex < n; ++apex) {
        const double t = FanThinnest(c, n, apex, shape, true, false);
        if (t > bestThinnest) {
            best = apex;
            bestThinnest = t;
        }
    }
    return best;
}

bool CZNPlaneBoolean::AddFan(const float (*c)[3], int n, int apex, LONG source, Polygons &out)
{
    for (int t = 1; t + 1 < n; ++t) {
        const int idx[3] = {apex, (apex + t) % n, (apex + t + 1) % n};
        if (!AddTriangle(c, idx, source, out))
            return false;
    }
    return true;
}

bool CZNPlaneBoolean::AddTriangle(const float (*c)[3], const int index[3], LONG source, Polygons &out)
{
    float tri[3][3];
    for (int k = 0; k < 3; ++k)
        std::memcpy(tri[k], c[static_cast<size_t>(index[k])], sizeof(tri[k]));
    return AddRing(tri, 3, source, -1, out);
}

// A face that is not flat only because one corner lies within float rounding of the line
// through its two neighbours (the closedness rule takes it as lying in that edge), its other
// corners on one plane exactly, and the sliver triangle of that corner and its neighbours on the
// plane of the flat faces beside it (onNeighbours(a, p, b) says so): rings becomes the flat ring
// of the others and that triangle, which fills the neighbours' plane up to the face. A
// triangulation through that corner would tilt triangles across the whole face by its offset,
// and where the face is one wall of a crack far thinner than a float step they cut through the
// other wall, so that no tree of the faces tells inside from outside there. Unchanged when no
// corner does.
template <class OnNeighbours>
static void SplitOffNearLineCorner(const float (*c)[3], int n, std::vector<std::vector<int>> &rings,
                                   OnNeighbours &&onNeighbours)
{
    if (n < 4)
        return;
    const double rounding = ShapeOf(c, n).Rounding;
    for (int k = 0; k < n; ++k) {
        const float *a = c[(k + n - 1) % n], *p = c[k], *b = c[(k + 1) % n];
        double e[3], f[3];
        for (int j = 0; j < 3; ++j) {
            e[j] = double(b[j]) - a[j];
            f[j] = double(p[j]) - a[j];
        }
        const double ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        const double t = f[0] * e[0] + f[1] * e[1] + f[2] * e[2];
        if (ee <= 0 || t <= 0 || t >= ee)
            continue;
        const double x[3] = {f[1] * e[2] - f[2] * e[1], f[2] * e[0] - f[0] * e[2], f[0] * e[1] - f[1] * e[0]};
        if (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] > rounding * rounding * ee || !onNeighbours(a, p, b))
            continue;
        std::vector<int> rest;
        for (int i = 1; i < n; ++i)
            rest.push_back((k + i) % n);
        std::unique_ptr<float[][3]> sub = RingCorners(c, rest);
        if (!sub)
            return;
        if (!ExactlyFlat(sub.get(), rest.size()))
            continue;
        rings = {std::move(rest), {(k + n - 1) % n, k, (k + 1) % n}};
        return;
    }
}

bool CZNPlaneBoolean::Unfold(const FacePlan &plan, LONG source, const EdgeOwners &owners, Polygons &faces, size_t at,
                             size_t &count)
{
    const ZNFACE &face = *m_Sources[static_cast<size_t>(source)].Face;
    if (!plan.Corners || plan.Flat || plan.Count <= 3)
        return true;
    const float(*c)[3] = plan.Corners.get();
    const int n = static_cast<int>(plan.Count);
    // Whether a triangle of fan cuts through a polygon of the brush's other faces, or one of those
    // through it.
    const auto crosses = [&](const CZNPlanePolygon *fan, size_t size, bool &crossed) {
        crossed = false;
        for (size_t t = 0; t < size && !crossed; ++t)
            for (size_t j = 0; j < faces.size() && !crossed; ++j) {
                if (j >= at && j < at + count)
                    continue;
                const CZNPlanePolygon &p = faces[j];
                if (!p.BoxMeets(fan[t].Lo, fan[t].Hi) || m_Table.Same(p.Support, fan[t].Support))
                    continue;
                if (!CutsThrough(p, fan[t], crossed) || (!crossed && !CutsThrough(fan[t], p, crossed)))
                    return false;
            }
        return true;
    };
    const auto replace = [&](Polygons &pieces) {
        const auto begin = faces.begin() + static_cast<std::ptrdiff_t>(at);
        faces.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
        faces.insert(faces.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(pieces.begin()),
                     std::make_move_iterator(pieces.end()));
        count = pieces.size();
    };
    // A face not flat only by a corner within rounding of its edge, whose triangles cut through
    // another face: the flat ring of its other corners and that corner's sliver triangle, when
    // they cut through none.
    std::vector<std::vector<int>> rings(1);
    for (int i = 0; i < n; ++i)
        rings[0].push_back(i);
    SplitOffNearLineCorner(c, n, rings, [&](const float *a, const float *p, const float *b) {
        bool before = false, after = false;
        owners.Each(a, p, UINT32_MAX, [&](uint32_t other) {
            before = ZnSideOfPoint(b, m_Table[other]) == 0;
            return before;
        });
        owners.Each(p, b, UINT32_MAX, [&](uint32_t other) {
            after = ZnSideOfPoint(a, m_Table[other]) == 0;
            return after;
        });
        return before && after;
    });
    if (rings.size() > 1) {
        bool crossed = false;
        if (!crosses(faces.data() + at, count, crossed))
            return false;
        if (!crossed)
            return true;
        Polygons pieces;
        for (const std::vector<int> &ring : rings) {
            const size_t m = ring.size();
            std::unique_ptr<float[][3]> sub = RingCorners(c, ring);
            if (!sub)
                return false;
            bool convex = true;
            if (!AddRing(sub.get(), m, source, -1, pieces, m > 3 ? &convex : nullptr))
                return false;
            if (!convex)
                return true;
        }
        if (!crosses(pieces.data(), pieces.size(), crossed))
            return false;
        if (!crossed)
            replace(pieces);
        return true;
    }
    if (face.m_TriIndices)
        return true;
    const FanShape shape = ShapeOf(c, n);
    const int apex = FanCorner(c, n);
    // Triangles all thicker than rounding have planes of their own corners' making.
    if (FanThinnest(c, n, apex, shape, false, true) > shape.Rounding)
        return true;
    bool crossed = false;
    if (!crosses(faces.data() + at, count, crossed))
        return false;
    if (!crossed)
        return true;
    for (int other = 0; other < n; ++other) {
        if (other == apex || FanThinnest(c, n, other, shape, true, true) < 0)
            continue;
        Polygons fan;
        if (!AddFan(c, n, other, source, fan) || !crosses(fan.data(), fan.size(), crossed))
            return false;
        if (crossed)
            continue;
        const auto begin = faces.begin() + static_cast<std::ptrdiff_t>(at);
        faces.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
        faces.insert(faces.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(fan.begin()),
                     std::make_move_iterator(fan.end()));
        count = fan.size();
        return true;
    }
    return true;
}

bool CZNPlaneBoolean::AddFace(const FacePlan &plan, LONG source, const EdgeOwners &owners, Polygons &out)
{
    if (!plan.Corners)
        return true;
    const ZNFACE &face = *m_Sources[static_cast<size_t>(source)].Face;
    const float(*c)[3] = plan.Corners.get();
    const int n = static_cast<int>(plan.Count);
    // A face's own triangulation, when it has one, is what it is drawn by: the triangles of a face
    // that is not convex, or not flat.
    const WORD *tris = face.m_TriIndices;
    if (plan.Flat) {
        const int support = static_cast<int>(plan.Support);
        bool convex = false;
        if (!AddRing(c, plan.Count, source, support, out, &convex, &owners))
            return false;
        if (convex)
            return true;
        // Not convex exactly: a face without triangles of its own is convex by its own test, a
        // float step out, and stays one polygon.
        if (!tris)
            return AddRing(c, plan.Count, source, support, out, nullptr, &owners);
    }
    // Not flat, with edges of other faces of the brush joining two of its corners: the brush bends
    // along those lines, and the face is cut along them before it is cut into triangles. A
    // triangle across such a line (of its own triangulation or a fan) would stand over or under
    // the faces on the far side of it, and cut through them where the brush is a fin far thinner
    // than a float step, so that no tree of its faces tells inside from outside there.
    if (!plan.Flat) {
        std::vector<std::vector<int>> rings(1);
        for (int i = 0; i < n; ++i)
            rings[0].push_back(i);
        const auto normalOf = [&](const std::vector<int> &ring, double out[3]) {
            out[0] = out[1] = out[2] = 0;
            for (size_t i = 0; i < ring.size(); ++i) {
                const float *a = c[ring[i]], *b = c[ring[(i + 1) % ring.size()]];
                out[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
                out[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
                out[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
            }
        };
        double whole[3];
        normalOf(rings[0], whole);
        owners.Creases(plan, [&](uint32_t i, uint32_t j) {
            for (std::vector<int> &ring : rings) {
                const auto pi = std::find(ring.begin(), ring.end(), int(i)),
                           pj = std::find(ring.begin(), ring.end(), int(j));
                if (pi == ring.end() || pj == ring.end())
                    continue;
                const size_t a = size_t(pi - ring.begin()), b = size_t(pj - ring.begin()), m = ring.size();
                const size_t lo = std::min(a, b), hi = std::max(a, b);
                if (hi - lo < 2 || (lo == 0 && hi == m - 1))
                    return; // neighbours in this piece already
                std::vector<int> first(ring.begin() + std::ptrdiff_t(lo), ring.begin() + std::ptrdiff_t(hi) + 1),
                    second;
                second.insert(second.end(), ring.begin() + std::ptrdiff_t(hi), ring.end());
                second.insert(second.end(), ring.begin(), ring.begin() + std::ptrdiff_t(lo) + 1);
                // A line outside the face (seen along its normal) does not cut it.
                double x[3], y[3];
                normalOf(first, x);
                normalOf(second, y);
                if (x[0] * whole[0] + x[1] * whole[1] + x[2] * whole[2] <= 0 ||
                    y[0] * whole[0] + y[1] * whole[1] + y[2] * whole[2] <= 0)
                    return;
                ring = std::move(first);
                rings.push_back(std::move(second));
                return;
            }
        });
        if (rings.size() > 1) {
            for (const std::vector<int> &ring : rings) {
                const size_t m = ring.size();
                std::unique_ptr<float[][3]> sub = RingCorners(c, ring);
                if (!sub)
                    return false;
                const bool flat = m == 3 || ExactlyFlat(sub.get(), m);
                bool convex = false;
                if (flat && !AddRing(sub.get(), m, source, -1, out, m > 3 ? &convex : nullptr))
                    return false;
                if (flat && (m == 3 || convex))
                    continue;
                const int apex = FanCorner(sub.get(), static_cast<int>(m));
                for (size_t t = 0; t + 2 < m; ++t) {
                    float tri[3][3];
                    for (size_t k = 0; k < 3; ++k)
                        std::memcpy(tri[k], sub[(size_t(apex) + (k ? t + k : 0)) % m], sizeof(tri[k]));
                    if (!AddRing(tri, 3, source, -1, out))
                        return false;
                }
            }
            return true;
        }
    }
    // Not flat, or not convex: the triangles of the face's own triangulation (a fan when it has
    // none), each flat.
    if (!tris)
        return AddFan(c, n, FanCorner(c, n), source, out);
    const int triangles = n - 2;
    for (int t = 0; t < triangles; ++t) {
        int idx[3];
        for (int k = 0; k < 3; ++k)
            idx[k] = tris[t * 3 + k];
        if (idx[0] >= n || idx[1] >= n || idx[2] >= n)
            continue;
        if (!AddTriangle(c, idx, source, out))
            return false;
    }
    return true;
}

int CZNPlaneBoolean::AddBrush(ZNBRUSH &brush, bool closed)
{
    Solid solid;
    solid.Closed = closed;
    const int index = static_cast<int>(m_Solids.size());
    // Every face's plane first, so that a face's polygon can be bounded by its neighbours' planes.
    const size_t first = m_Sources.size();
    std::vector<FacePlan> plans;
    plans.reserve(brush.GetFaceCount());
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f) {
        const ZNFACE *face = brush.GetFace(f);
        if (!face)
            continue;
        const LONG source = static_cast<LONG>(m_Sources.size());
        m_Sources.push_back({face, index, 0});
        plans.emplace_back();
        FacePlan &plan = plans.back();
        bool failed = false;
        PlanFace(*face, plan.Corners, plan.Count, plan.Plane, plan.Flat, failed);
        if (failed)
            return -1;
        if (plan.Corners && plan.Flat)
            plan.Support = m_Table.Add(plan.Plane, source);
    }
    const EdgeOwners owners(plans);
    for (size_t k = 0; k < plans.size(); ++k) {
        const LONG source = static_cast<LONG>(first + k);
        const size_t before = solid.Faces.size();
        if (!AddFace(plans[k], source, owners, solid.Faces))
            return -1;
        m_Sources[first + k].Pieces = solid.Faces.size() - before;
    }
    // A sliver thinner than a float step is left to the test for faces cut through one another
    // below.
    const bool pressed = closed && PressedFlat(brush, true);
    if (closed && !pressed) {
        // A fan whose triangle's plane rounding alone makes may stand through a neighbouring face,
        // folding the surface through itself: no tree of the faces then tells inside from outside,
        // near the fold or far from it.
        size_t at = 0;
        for (size_t k = 0; k < plans.size(); ++k) {
            size_t &pieces = m_Sources[first + k].Pieces;
            if (!Unfold(plans[k], static_cast<LONG>(first + k), owners, solid.Faces, at, pieces))
                return -1;
            at += pieces;
        }
    }
    for (int k = 0; k < 3; ++k) {
        solid.Lo[k] = HUGE_VAL;
        solid.Hi[k] = -HUGE_VAL;
    }
    for (const CZNPlanePolygon &p : solid.Faces)
        for (int k = 0; k < 3; ++k) {
            solid.Lo[k] = std::min(solid.Lo[k], p.Lo[k]);
            solid.Hi[k] = std::max(solid.Hi[k], p.Hi[k]);
        }
    if (closed && !solid.Faces.empty()) {
        const CZNExactPlane &first = m_Table[solid.Faces[0].Support];
        const uint32_t firstIndex = solid.Faces[0].Support;
        solid.Flat = std::all_of(solid.Faces.begin(), solid.Faces.end(), [&](const CZNPlanePolygon &p) {
            return m_Table.Same(p.Support, firstIndex) || ZnPlaneRelation(first, m_Table[p.Support]) != 0;
        });
        if (!solid.Flat && !JoinParts(brush, solid))
            return -1;
        // A sliver thinner than a float step whose faces rounding folded through one another
        // holds next to nothing, and no tree of its faces tells its inside from its outside: it
        // takes space far outside them as inside. It is taken as pressed flat, with no faces, as
        // a cell rounding presses flat goes.
        bool crossed = false;
        if (!solid.Flat && pressed && !FacesCross(solid.Faces, crossed))
            return -1;
        if (crossed) {
            solid.Flat = true;
            solid.Faces.clear();
        }
    }
    m_Solids.push_back(std::move(solid));
    return index;
}

bool CZNPlaneBoolean::Flat(int solid) const
{
    return m_Solids[static_cast<size_t>(solid)].Flat;
}

bool CZNPlaneBoolean::Closed(int solid) const
{
    return m_Solids[static_cast<size_t>(solid)].Closed;
}

const Polygons &CZNPlaneBoolean::Faces(int solid) const
{
    return m_Solids[static_cast<size_t>(solid)].Faces;
}

bool CZNPlaneBoolean::BoxesMeet(int a, int b) const
{
    const Solid &x = m_Solids[static_cast<size_t>(a)], &y = m_Solids[static_cast<size_t>(b)];
    for (int k = 0; k < 3; ++k)
        if (x.Lo[k] > y.Hi[k] || x.Hi[k] < y.Lo[k])
            return false;
    return true;
}

bool CZNPlaneBoolean::JoinParts(const ZNBRUSH &brush, Solid &solid)
{
    // Faces are joined into parts through the positions of their stored corners.
    const DWORD count = brush.GetFaceCount();
    std::vector<DWORD> parent(count);
    for (DWORD f = 0; f < count; ++f)
        parent[f] = f;
    const auto root = [&](DWORD f) {
        while (parent[f] != f)
            f = parent[f] = parent[parent[f]];
        return f;
    };
    // The corners sorted by position lie in runs of one position each.
    std::vector<std::pair<Key3, DWORD>> corners;
    size_t total = 0;
    for (DWORD f = 0; f < count; ++f)
        if (const ZNFACE *face = brush.GetFace(f); face && face->m_Vertices)
            total += static_cast<size_t>(std::max<int>(face->m_VertexCount, 0));
    corners.reserve(total);
    for (DWORD f = 0; f < count; ++f) {
        const ZNFACE *face = brush.GetFace(f);
        if (!face || !face->m_Vertices)
            continue;
        for (int i = 0; i < face->m_VertexCount; ++i) {
            const ZNVERTEX &v = face->m_Vertices[i];
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                continue;
            // 0 and -0 are one position.
            corners.emplace_back(Key3(v.x + 0.0f, v.y + 0.0f, v.z + 0.0f), f);
        }
    }
    std::sort(corners.begin(), corners.end());
    for (size_t i = 1; i < corners.size(); ++i)
        if (corners[i].first == corners[i - 1].first)
            parent[root(corners[i].second)] = root(corners[i - 1].second);
    // Faces with corners all in one part: nothing to join.
    bool onePart = true;
    for (size_t i = 1; i < corners.size() && onePart; ++i)
        onePart = root(corners[i].second) == root(corners[0].second);
    if (onePart)
        return true;
    std::unordered_map<const ZNFACE *, DWORD> index;
    for (DWORD f = 0; f < count; ++f)
        index.emplace(brush.GetFace(f), f);
    const auto faceOf = [&](const CZNPlanePolygon &p) {
        return root(index[m_Sources[static_cast<size_t>(p.Source)].Face]);
    };
    std::map<DWORD, size_t> partOf;
    for (const CZNPlanePolygon &p : solid.Faces)
        partOf.emplace(faceOf(p), partOf.size());
    if (partOf.size() < 2)
        return true;
    std::vector<Polygons> parts(partOf.size());
    for (const CZNPlanePolygon &p : solid.Faces)
        parts[partOf[faceOf(p)]].push_back(p);
    // The parts' union, as Union makes it of solids: a face of one part inside another would
    // make its plane divide space there wrongly in the solid's tree, and stay in every result.
    // Each part's tree is built as a solid's is (Tree), from its faces less what two of them cover
    // back to back: a tree that took one side of a fold as a side of the part would take the space
    // behind it as inside, and drop the faces of another part lying there.
    std::vector<CZNPlaneBSP> trees(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        Polygons bounding, folds;
        if (!WithoutBackToBack(parts[i], bounding, folds) || !trees[i].Build(m_Table, folds.empty() ? parts[i] : bounding))
            return false;
    }
    Polygons joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        for (size_t j = 0; j < parts.size() && !parts[i].empty(); ++j)
            if (j != i && !ClipAll(trees[j], {false, j < i, true}, parts[i]))
                return false;
        for (CZNPlanePolygon &p : parts[i])
            joined.push_back(std::move(p));
    }
    solid.Faces = std::move(joined);
    return true;
}

bool CZNPlaneBoolean::CutDown(CZNPlanePolygon &rest, const CZNPlanePolygon &q, Polygons *outside, bool &within)
{
    within = false;
    std::vector<signed char> sides;
    for (uint32_t edge : q.Ring) {
        const int kind = rest.Classify(m_Table, m_Table[edge], sides, edge, m_Table.KnownFlip(edge));
        if (kind == ZNPLANE_FRONT || kind == ZNPLANE_ON) {
            if (outside)
                outside->push_back(std::move(rest));
            return true;
        }
        if (kind != ZNPLANE_SPANNING)
            continue;
        CZNPlanePolygon front, back;
        if (!rest.Split(m_Table, sides, edge, m_Table.Flip(edge), front, back))
            return false;
        if (outside)
            outside->push_back(std::move(front));
        rest = std::move(back);
    }
    within = true;
    return true;
}

bool CZNPlaneBoolean::Outside(const CZNPlanePolygon &p, const CZNPlanePolygon &q, Polygons &out, Polygons *inside)
{
    // What is left behind all of q's edges is inside q: it goes, or into inside when given.
    CZNPlanePolygon rest = p;
    bool within = false;
    if (!CutDown(rest, q, &out, within))
        return false;
    if (within && inside)
        inside->push_back(std::move(rest));
    return true;
}

bool CZNPlaneBoolean::WithoutBackToBack(const Polygons &faces, Polygons &out, Polygons &folds)
{
    out.clear();
    std::vector<signed char> sides;
    // Convex polygons on one plane share some area unless an edge of one has the other wholly on
    // its outer side.
    const auto apart = [&](const CZNPlanePolygon &p, const CZNPlanePolygon &q) {
        for (uint32_t edge : q.Ring) {
            const int kind = p.Classify(m_Table, m_Table[edge], sides, edge, m_Table.KnownFlip(edge));
            if (kind == ZNPLANE_FRONT || kind == ZNPLANE_ON)
                return true;
        }
        return false;
    };
    const auto backToBack = [&](const CZNPlanePolygon &p, const CZNPlanePolygon &q) {
        return p.BoxMeets(q.Lo, q.Hi) && !m_Table.Same(p.Support, q.Support) &&
               ZnQuickNormalsAgree(m_Table[p.Support], m_Table[q.Support]) != 1 &&
               ZnPlaneRelation(m_Table[p.Support], m_Table[q.Support]) == -1 && !apart(p, q) && !apart(q, p);
    };
    // Only faces on one plane facing apart can lie back to back: faces are told apart by their
    // plane's key and facing, and each is compared only with the faces of its plane facing the
    // other way. A brush of few faces tries every pair instead, which costs less than the keys.
    // groups[g][w]: the faces of group g facing way w, in order.
    constexpr size_t kFewFaces = 64;
    const size_t n = faces.size();
    if (n < 2)
        return true;
    std::vector<std::array<std::vector<uint32_t>, 2>> groups;
    std::vector<uint32_t> groupOf(n, UINT32_MAX);
    std::vector<int> facing(n, 0);
    std::vector<std::pair<uint64_t, uint32_t>> keyed; // (key of the plane, face)
    bool everyPair = n <= kFewFaces;
    if (!everyPair) {
        struct PlaneKey {
            uint64_t Key = 0;
            int Facing = 0;
            bool Known = false;
        };
        std::unordered_map<uint32_t, PlaneKey> known; // faces sharing a plane index
        keyed.reserve(n);
        for (size_t f = 0; f < n && !everyPair; ++f) {
            const auto found = known.try_emplace(faces[f].Support);
            PlaneKey &plane = found.first->second;
            if (found.second)
                plane.Known = ZnPlaneKey(m_Table[faces[f].Support], plane.Key, plane.Facing);
            // A plane with a normal but no key can lie on any other.
            everyPair = !plane.Known && plane.Facing != 0;
            keyed.emplace_back(plane.Key, static_cast<uint32_t>(f));
            facing[f] = plane.Known ? plane.Facing : 0;
        }
    }
    if (everyPair) {
        std::vector<uint32_t> all(n);
        for (size_t f = 0; f < n; ++f)
            all[f] = static_cast<uint32_t>(f);
        groups.push_back({all, all});
        std::fill(groupOf.begin(), groupOf.end(), 0u);
        std::fill(facing.begin(), facing.end(), 1);
    } else {
        std::sort(keyed.begin(), keyed.end());
        for (size_t lo = 0, hi = 0; lo < n; lo = hi) {
            while (hi < n && keyed[hi].first == keyed[lo].first)
                ++hi;
            std::array<std::vector<uint32_t>, 2> ways;
            for (size_t k = lo; k < hi; ++k) {
                const uint32_t f = keyed[k].second;
                if (facing[f] != 0)
                    ways[facing[f] > 0 ? 0 : 1].push_back(f);
            }
            if (ways[0].empty() || ways[1].empty())
                continue;
            for (const std::vector<uint32_t> &way : ways)
                for (const uint32_t f : way)
                    groupOf[f] = static_cast<uint32_t>(groups.size());
            groups.push_back(std::move(ways));
        }
        if (groups.empty())
            return true;
    }
    // The later faces that f may lie back to back with.
    const auto apartFrom = [&](size_t f) {
        const std::vector<uint32_t> &way = groups[groupOf[f]][facing[f] > 0 ? 1 : 0];
        return std::make_pair(std::upper_bound(way.begin(), way.end(), static_cast<uint32_t>(f)), way.end());
    };
    // Mostly there is no pair at all, and the faces stay where they are.
    bool anyPair = false;
    for (size_t f = 0; f < n && !anyPair; ++f) {
        if (groupOf[f] == UINT32_MAX)
            continue;
        const auto [from, to] = apartFrom(f);
        anyPair = std::any_of(from, to, [&](uint32_t g) { return backToBack(faces[f], faces[g]); });
    }
    if (!anyPair)
        return true;
    // Each face's pieces at its place. A pair is cut at the first face that has one, with the first
    // face after it that it lies back to back with; its pieces take its place and are looked at
    // next. Faces before it have no pair among the faces left, nor with pieces of them, which lie
    // within them.
    std::vector<Polygons> at(n);
    for (size_t f = 0; f < n; ++f)
        at[f].push_back(faces[f]);
    for (size_t f = 0; f < n; ++f) {
        if (groupOf[f] == UINT32_MAX)
            continue;
        const auto [from, to] = apartFrom(f);
        for (size_t i = 0; i < at[f].size();) {
            bool cut = false;
            for (auto g = from; g != to && !cut; ++g) {
                Polygons &others = at[*g];
                for (size_t j = 0; j < others.size(); ++j) {
                    if (!backToBack(at[f][i], others[j]))
                        continue;
                    Polygons mine, theirs;
                    if (!Outside(at[f][i], others[j], mine, &folds) || !Outside(others[j], at[f][i], theirs, &folds))
                        return false;
                    others.erase(others.begin() + static_cast<std::ptrdiff_t>(j));
                    others.insert(others.begin() + static_cast<std::ptrdiff_t>(j),
                                  std::make_move_iterator(theirs.begin()), std::make_move_iterator(theirs.end()));
                    at[f].erase(at[f].begin() + static_cast<std::ptrdiff_t>(i));
                    at[f].insert(at[f].begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(mine.begin()),
                                 std::make_move_iterator(mine.end()));
                    cut = true;
                    break;
                }
            }
            if (!cut)
                ++i;
        }
    }
    for (Polygons &pieces : at)
        for (CZNPlanePolygon &p : pieces)
            out.push_back(std::move(p));
    return true;
}

bool CZNPlaneBoolean::CutsThrough(const CZNPlanePolygon &p, const CZNPlanePolygon &q, bool &through)
{
    through = false;
    std::vector<signed char> sides;
    if (q.Classify(m_Table, m_Table[p.Support], sides, p.Support, m_Table.KnownFlip(p.Support)) != ZNPLANE_SPANNING ||
        p.Classify(m_Table, m_Table[q.Support], sides, q.Support, m_Table.KnownFlip(q.Support)) != ZNPLANE_SPANNING)
        return true;
    // q's line on p's plane lies in p where the part of q inside every edge plane of p still
    // reaches both sides of that plane.
    CZNPlanePolygon rest = q;
    bool within = false;
    if (!CutDown(rest, p, nullptr, within))
        return false;
    through = within && rest.Classify(m_Table, m_Table[p.Support], sides, p.Support, m_Table.KnownFlip(p.Support)) ==
                            ZNPLANE_SPANNING;
    return true;
}

bool CZNPlaneBoolean::FacesCross(const Polygons &faces, bool &crossed)
{
    crossed = false;
    for (size_t i = 0; i < faces.size() && !crossed; ++i)
        for (size_t j = i + 1; j < faces.size() && !crossed; ++j) {
            const CZNPlanePolygon &p = faces[i], &q = faces[j];
            if (!p.BoxMeets(q.Lo, q.Hi) || m_Table.Same(p.Support, q.Support))
                continue;
            if (!CutsThrough(p, q, crossed))
                return false;
        }
    return true;
}

bool CZNPlaneBoolean::Folds(Solid &s)
{
    if (s.FoldsKnown)
        return true;
    Polygons faces, folds;
    if (!WithoutBackToBack(s.Faces, faces, folds))
        return false;
    // Most solids have no folds: their tree is built from their faces as they are.
    if (!folds.empty())
        s.Bounding = std::move(faces);
    s.FoldAreas = std::move(folds);
    s.FoldsKnown = true;
    return true;
}

const CZNPlaneBSP *CZNPlaneBoolean::Tree(int solid)
{
    Solid &s = m_Solids[static_cast<size_t>(solid)];
    if (!s.Tree) {
        auto tree = std::make_unique<CZNPlaneBSP>();
        if (!Folds(s) || !tree->Build(m_Table, s.FoldAreas.empty() ? s.Faces : s.Bounding))
            return nullptr;
        s.Tree = std::move(tree);
    }
    return s.Tree.get();
}

bool CZNPlaneBoolean::HasPlane(const CZNPlaneBSP &tree, uint32_t plane) const
{
    std::vector<LONG> nodes;
    if (tree.Root() >= 0)
        nodes.push_back(tree.Root());
    while (!nodes.empty()) {
        const CZNPlaneBSP::Node &node = tree.NodeAt(nodes.back());
        nodes.pop_back();
        if (m_Table.Same(node.Plane, plane) || ZnPlaneRelation(m_Table[node.Plane], m_Table[plane]) != 0)
            return true;
        for (const LONG child : {node.Front, node.Back})
            if (child >= 0)
                nodes.push_back(child);
    }
    return false;
}

int CZNPlaneBoolean::ClipFolded(const CZNPlaneBSP &tree, const CZNPlaneBSP::Rule &rule, CZNPlanePolygon &&polygon,
                                const Polygons &areas, Polygons &out)
{
    // The polygon cut into its parts off the folds and on them.
    Polygons plain, folded;
    for (const CZNPlanePolygon &a : areas) {
        if (a.Source != polygon.Source || a.Support != polygon.Support || !a.BoxMeets(polygon.Lo, polygon.Hi))
            continue;
        if (plain.empty() && folded.empty())
            plain.push_back(polygon);
        Polygons next;
        for (const CZNPlanePolygon &x : plain)
            if (!Outside(x, a, next, &folded))
                return -1;
        plain = std::move(next);
    }
    if (folded.empty())
        return tree.Clip(m_Table, std::move(polygon), rule, out);
    // The two sides of a fold bound nothing: where it lies on a face of the tree, neither side is
    // that face (which stays with the tree's solid, whose tree finds no face of this one there),
    // nor touches it.
    const CZNPlaneBSP::Rule onFold = {rule.KeepInside, !rule.KeepInside, !rule.KeepInside};
    Polygons parts;
    bool whole = true;
    for (CZNPlanePolygon &x : plain) {
        const int r = tree.Clip(m_Table, std::move(x), rule, parts);
        if (r < 0)
            return -1;
        whole = whole && r == 1;
    }
    for (CZNPlanePolygon &x : folded) {
        const int r = tree.Clip(m_Table, std::move(x), onFold, parts);
        if (r < 0)
            return -1;
        whole = whole && r == 1;
    }
    // Nothing dropped: the polygon stays as it was, uncut.
    if (whole) {
        out.push_back(std::move(polygon));
        return 1;
    }
    for (CZNPlanePolygon &x : parts)
        out.push_back(std::move(x));
    return 0;
}

bool CZNPlaneBoolean::ClipAll(const CZNPlaneBSP &tree, const CZNPlaneBSP::Rule &rule, Polygons &in, Solid *own)
{
    // The folds of own the tree has a face on, in its box.
    Polygons areas;
    if (own && own->Closed && !own->Flat) {
        if (!Folds(*own))
            return false;
        for (const CZNPlanePolygon &a : own->FoldAreas)
            if (a.BoxMeets(tree.Lo, tree.Hi) && HasPlane(tree, a.Support))
                areas.push_back(a);
    }
    // Polygons whose boxes miss the solid's stay where they are (or go, when only what is inside
    // is kept); the pieces of the others are appended.
    Polygons added;
    size_t kept = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        CZNPlanePolygon &p = in[i];
        if (!p.BoxMeets(tree.Lo, tree.Hi)) {
            if (!rule.KeepInside) {
                if (kept != i)
                    in[kept] = std::move(p);
                ++kept;
            }
            continue;
        }
        if ((areas.empty() ? tree.Clip(m_Table, std::move(p), rule, added)
                           : ClipFolded(tree, rule, std::move(p), areas, added)) < 0)
            return false;
    }
    in.resize(kept);
    for (CZNPlanePolygon &p : added)
        in.push_back(std::move(p));
    return true;
}

bool CZNPlaneBoolean::Union(const std::vector<int> &solids, Polygons &out)
{
    for (size_t i = 0; i < solids.size(); ++i) {
        Polygons pieces = Faces(solids[i]);
        for (size_t j = 0; j < solids.size() && !pieces.empty(); ++j) {
            const int b = solids[j];
            if (j == i || !Closed(b) || Flat(b) || !BoxesMeet(solids[i], b))
                continue;
            const CZNPlaneBSP *tree = Tree(b);
            // A face two solids share stays with the first; faces where two touch go.
            if (!tree || !ClipAll(*tree, {false, j < i, true}, pieces, &m_Solids[static_cast<size_t>(solids[i])]))
                return false;
        }
        for (CZNPlanePolygon &p : pieces)
            out.push_back(std::move(p));
    }
    return true;
}

bool CZNPlaneBoolean::Intersection(const std::vector<int> &solids, Polygons &out)
{
    for (size_t i = 0; i < solids.size(); ++i) {
        Polygons pieces = Faces(solids[i]);
        for (size_t j = 0; j < solids.size() && !pieces.empty(); ++j) {
            const int b = solids[j];
            if (j == i)
                continue;
            if (!Closed(b)) {
                // An open solid bounds nothing: it keeps its faces inside the others, and theirs
                // go.
                pieces.clear();
                break;
            }
            if (Flat(b)) {
                // A solid holding no volume has none in common with another: only its own faces
                // inside the others stay.
                pieces.clear();
                break;
            }
            if (!BoxesMeet(solids[i], b)) {
                pieces.clear();
                break;
            }
            const CZNPlaneBSP *tree = Tree(b);
            // A face two solids share stays with the first; faces where two touch go.
            if (!tree || !ClipAll(*tree, {true, j > i, false}, pieces, &m_Solids[static_cast<size_t>(solids[i])]))
                return false;
        }
        for (CZNPlanePolygon &p : pieces)
            out.push_back(std::move(p));
    }
    return true;
}

bool CZNPlaneBoolean::Difference(int target, const std::vector<int> &tools, Polygons &out)
{
    std::vector<int> use;
    for (int t : Shuffled(tools))
        if (t != target && Closed(t) && !Flat(t) && BoxesMeet(target, t))
            use.push_back(t);
    // The target's faces inside a tool go, and so do those a tool's face lies on. The pieces come
    // out in the order ClipAll gives tool by tool (those a tool's box misses in their order, then
    // what the tool left of the others), but a piece stays where it is until a tool reaches it:
    // one reached is marked gone and its parts appended, and the list is closed up only when
    // most of it is gone. The boxes lie side by side for the test of every piece against every
    // tool.
    Polygons pieces = Faces(target);
    struct Box {
        double Lo[3], Hi[3];
    };
    std::vector<Box> pieceBoxes;
    std::vector<char> live(pieces.size(), 1);
    const auto boxOf = [](const CZNPlanePolygon &p) {
        return Box{{p.Lo[0], p.Lo[1], p.Lo[2]}, {p.Hi[0], p.Hi[1], p.Hi[2]}};
    };
    // Along the axis the target spreads most, each box also as floats rounded outwards, side by
    // side: a first test that reads little memory per piece and keeps every box that meets.
    const Solid &whole = m_Solids[static_cast<size_t>(target)];
    const int axis = whole.Hi[0] - whole.Lo[0] >= whole.Hi[1] - whole.Lo[1] && whole.Hi[0] - whole.Lo[0] >= whole.Hi[2] - whole.Lo[2]
                         ? 0
                         : (whole.Hi[1] - whole.Lo[1] >= whole.Hi[2] - whole.Lo[2] ? 1 : 2);
    struct Span {
        float Lo, Hi;
    };
    std::vector<Span> spans;
    const auto spanOf = [axis](const Box &b) {
        float lo = static_cast<float>(b.Lo[axis]), hi = static_cast<float>(b.Hi[axis]);
        if (double(lo) > b.Lo[axis])
            lo = std::nextafter(lo, -HUGE_VALF);
        if (double(hi) < b.Hi[axis])
            hi = std::nextafter(hi, HUGE_VALF);
        // A box not a number on the axis passes, as the full test lets it.
        if (std::isnan(b.Lo[axis]) || std::isnan(b.Hi[axis]))
            return Span{-HUGE_VALF, HUGE_VALF};
        return Span{lo, hi};
    };
    pieceBoxes.reserve(pieces.size());
    spans.reserve(pieces.size());
    for (const CZNPlanePolygon &p : pieces) {
        pieceBoxes.push_back(boxOf(p));
        spans.push_back(spanOf(pieceBoxes.back()));
    }
    size_t gone = 0;
    const auto closeUp = [&] {
        size_t kept = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (!live[i])
                continue;
            if (kept != i) {
                pieces[kept] = std::move(pieces[i]);
                pieceBoxes[kept] = pieceBoxes[i];
                spans[kept] = spans[i];
            }
            live[kept++] = 1;
        }
        pieces.resize(kept);
        pieceBoxes.resize(kept);
        spans.resize(kept);
        live.resize(kept);
        gone = 0;
    };
    Polygons added, areas;
    Solid &carved = m_Solids[static_cast<size_t>(target)];
    const bool folds = carved.Closed && !carved.Flat && !use.empty();
    if (folds && !Folds(carved))
        return false;
    for (int t : use) {
        const CZNPlaneBSP *tree = Tree(t);
        if (!tree)
            return false;
        // The target's folds this tool has a face on.
        areas.clear();
        if (folds)
            for (const CZNPlanePolygon &a : carved.FoldAreas)
                if (a.BoxMeets(tree->Lo, tree->Hi) && HasPlane(*tree, a.Support))
                    areas.push_back(a);
        const double *lo = tree->Lo, *hi = tree->Hi;
        const size_t count = pieces.size();
        for (size_t i = 0; i < count; ++i) {
            // A span that misses the tool's on the axis, compared in double: its box misses too.
            if (double(spans[i].Lo) > hi[axis] || double(spans[i].Hi) < lo[axis])
                continue;
            const Box &b = pieceBoxes[i];
            if (!live[i] || b.Lo[0] > hi[0] || b.Hi[0] < lo[0] || b.Lo[1] > hi[1] || b.Hi[1] < lo[1] ||
                b.Lo[2] > hi[2] || b.Hi[2] < lo[2])
                continue;
            live[i] = 0;
            ++gone;
            if ((areas.empty() ? tree->Clip(m_Table, std::move(pieces[i]), {false, true, false}, added)
                               : ClipFolded(*tree, {false, true, false}, std::move(pieces[i]), areas, added)) < 0)
                return false;
        }
        for (CZNPlanePolygon &p : added) {
            pieceBoxes.push_back(boxOf(p));
            spans.push_back(spanOf(pieceBoxes.back()));
            live.push_back(1);
            pieces.push_back(std::move(p));
        }
        added.clear();
        if (gone > 64 && 2 * gone > pieces.size())
            closeUp();
    }
    closeUp();
    for (CZNPlanePolygon &p : pieces)
        out.push_back(std::move(p));
    if (!Closed(target) || Flat(target) || use.empty())
        return true;
    const CZNPlaneBSP *own = Tree(target);
    if (!own)
        return false;
    // The tools' boxes side by side, for the many tests of one against another.
    std::vector<std::array<double, 6>> boxes(use.size());
    for (size_t i = 0; i < use.size(); ++i) {
        const Solid &t = m_Solids[static_cast<size_t>(use[i])];
        boxes[i] = {t.Lo[0], t.Lo[1], t.Lo[2], t.Hi[0], t.Hi[1], t.Hi[2]};
    }
    const auto meet = [&](size_t i, size_t j) {
        const std::array<double, 6> &a = boxes[i], &b = boxes[j];
        return !(a[0] > b[3] || a[3] < b[0] || a[1] > b[4] || a[4] < b[1] || a[2] > b[5] || a[5] < b[2]);
    };
    // The tools each tool's box meets, in their order: found by a sweep along x over the boxes
    // in the order of their low ends, which pairs a box only with those still open there.
    std::vector<std::vector<uint32_t>> meeting(use.size());
    {
        std::vector<uint32_t> byLow(use.size()), open;
        for (size_t i = 0; i < use.size(); ++i)
            byLow[i] = static_cast<uint32_t>(i);
        const bool numbers = std::all_of(boxes.begin(), boxes.end(), [](const std::array<double, 6> &b) {
            return std::all_of(b.begin(), b.end(), [](double v) { return !std::isnan(v); });
        });
        if (numbers)
            std::sort(byLow.begin(), byLow.end(),
                      [&](uint32_t a, uint32_t b) { return boxes[a][0] < boxes[b][0] || (boxes[a][0] == boxes[b][0] && a < b); });
        for (const uint32_t i : byLow) {
            if (numbers)
                open.erase(std::remove_if(open.begin(), open.end(), [&](uint32_t j) { return boxes[j][3] < boxes[i][0]; }),
                           open.end());
            for (const uint32_t j : open)
                if (meet(i, j)) {
                    meeting[i].push_back(j);
                    meeting[j].push_back(i);
                }
            open.push_back(i);
        }
        for (std::vector<uint32_t> &list : meeting)
            std::sort(list.begin(), list.end());
    }
    Polygons walls;
    for (size_t i = 0; i < use.size(); ++i) {
        // A tool's faces inside the target, not on its faces. Only what inside is kept: a face
        // whose box misses the target's would go straight away, so it is not copied.
        walls.clear();
        for (const CZNPlanePolygon &p : Faces(use[i]))
            if (p.BoxMeets(own->Lo, own->Hi))
                walls.push_back(p);
        if (!ClipAll(*own, {true, false, false}, walls))
            return false;
        for (size_t n = 0; n < meeting[i].size() && !walls.empty(); ++n) {
            const size_t j = meeting[i][n];
            const CZNPlaneBSP *tree = Tree(use[j]);
            if (!tree || !ClipAll(*tree, {false, j < i, true}, walls, &m_Solids[static_cast<size_t>(use[i])]))
                return false;
        }
        for (CZNPlanePolygon &p : walls) {
            TurnOver(m_Table, p);
            if (!p.Finish(m_Table))
                return false;
            out.push_back(std::move(p));
        }
    }
    return true;
}

bool CZNPlaneBoolean::SplitCell(Polygons &cell, uint32_t q, Polygons &front, Polygons &back, int &whole)
{
    front.clear();
    back.clear();
    whole = 0;
    const CZNExactPlane plane = m_Table[q];
    // The sides of each face's corners, kept between calls: a split allocates only for its pieces.
    thread_local std::vector<std::vector<signed char>> sides;
    thread_local std::vector<int> kinds;
    if (sides.size() < cell.size())
        sides.resize(cell.size());
    kinds.resize(cell.size());
    bool anyFront = false, anyBack = false;
    for (size_t i = 0; i < cell.size(); ++i) {
        kinds[i] = cell[i].Classify(m_Table, plane, sides[i], q, m_Table.KnownFlip(q));
        anyFront = anyFront || kinds[i] == ZNPLANE_FRONT || kinds[i] == ZNPLANE_SPANNING;
        anyBack = anyBack || kinds[i] == ZNPLANE_BACK || kinds[i] == ZNPLANE_SPANNING;
    }
    if (!anyBack) {
        whole = 1;
        return true;
    }
    if (!anyFront) {
        whole = -1;
        return true;
    }
    const uint32_t flipped = m_Table.Flip(q);
    // Per side, the faces and the corner that starts each one's edge in the plane.
    struct Edge {
        size_t Face, Corner;
    };
    std::vector<Edge> frontEdges, backEdges;
    const auto edgeOn = [](const std::vector<signed char> &s) {
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == 0 && s[(i + 1) % s.size()] == 0)
                return i;
        return s.size();
    };
    for (size_t i = 0; i < cell.size(); ++i) {
        if (kinds[i] == ZNPLANE_FRONT || kinds[i] == ZNPLANE_BACK) {
            Polygons &to = kinds[i] == ZNPLANE_FRONT ? front : back;
            const size_t e = edgeOn(sides[i]);
            if (e < sides[i].size())
                (kinds[i] == ZNPLANE_FRONT ? frontEdges : backEdges).push_back({to.size(), e});
            to.push_back(std::move(cell[i]));
        } else if (kinds[i] == ZNPLANE_SPANNING) {
            CZNPlanePolygon a, b;
            if (!cell[i].Split(m_Table, sides[i], q, flipped, a, b))
                return false;
            frontEdges.push_back({front.size(), a.Ring.size() - 1});
            backEdges.push_back({back.size(), b.Ring.size() - 1});
            front.push_back(std::move(a));
            back.push_back(std::move(b));
        } else {
            return false; // a face in the plane of a cut through the cell: no convex cell
        }
    }
    // Each side is closed by a cap in the plane, whose edges run along the faces' edges in the
    // plane the other way, chained corner to corner.
    const auto sameCorner = [&](const CZNPlanePolygon &a, size_t i, const CZNPlanePolygon &b, size_t j) {
        const size_t n = b.Ring.size();
        const size_t m = a.Ring.size();
        // Corners made of the same three planes are one corner, with no arithmetic.
        const uint32_t mine[3] = {a.Support, a.Ring[(i + m - 1) % m], a.Ring[i]};
        const uint32_t theirs[3] = {b.Support, b.Ring[(j + n - 1) % n], b.Ring[j]};
        const auto among = [&](uint32_t x) {
            return m_Table.Same(x, theirs[0]) || m_Table.Same(x, theirs[1]) || m_Table.Same(x, theirs[2]);
        };
        if (among(mine[0]) && among(mine[1]) && among(mine[2]))
            return true;
        const ZnApproxPoint &p = a.Corners[i], &r = b.Corners[j];
        if (p.Radius >= 0 && r.Radius >= 0)
            for (int k = 0; k < 3; ++k)
                if (std::fabs(p.X[k] - r.X[k]) > p.Radius + r.Radius)
                    return false;
        const CZNExactPlane &s = m_Table[b.Support], &u = m_Table[b.Ring[(j + n - 1) % n]], &v = m_Table[b.Ring[j]];
        return ZnSideOfMeet(s, u, v, m_Table[a.Support]) == 0 &&
               ZnSideOfMeet(s, u, v, m_Table[a.Ring[(i + m - 1) % m]]) == 0 &&
               ZnSideOfMeet(s, u, v, m_Table[a.Ring[i]]) == 0;
    };
    const auto cap = [&](Polygons &faces, std::vector<Edge> &edges, uint32_t support) {
        if (edges.size() < 3)
            return false;
        CZNPlanePolygon c;
        c.Support = support;
        c.Source = m_Table.Source(support);
        c.Whole = false;
        // Edge k of the cap runs from the end of a face's edge to its start.
        std::vector<bool> used(edges.size(), false);
        size_t cur = 0;
        used[0] = true;
        c.Ring.push_back(faces[edges[0].Face].Support);
        for (size_t step = 1; step < edges.size(); ++step) {
            const CZNPlanePolygon &f = faces[edges[cur].Face];
            const size_t end = edges[cur].Corner; // the cap's edge ends at the face edge's start
            size_t next = edges.size();
            for (size_t k = 0; k < edges.size() && next == edges.size(); ++k) {
                if (used[k])
                    continue;
                const CZNPlanePolygon &g = faces[edges[k].Face];
                const size_t start = (edges[k].Corner + 1) % g.Ring.size();
                if (sameCorner(f, end, g, start))
                    next = k;
            }
            if (next == edges.size())
                return false;
            used[next] = true;
            cur = next;
            c.Ring.push_back(faces[edges[cur].Face].Support);
        }
        if (!c.Finish(m_Table))
            return false;
        faces.push_back(std::move(c));
        return true;
    };
    return cap(front, frontEdges, flipped) && cap(back, backEdges, q);
}

bool CZNPlaneBoolean::CutDown(const CZNPlaneBSP &tree, Polygons cell, bool keepInside, std::vector<Polygons> &kept,
                              bool &dropped)
{
    std::vector<std::pair<LONG, Polygons>> stack;
    stack.emplace_back(tree.Root(), std::move(cell));
    while (!stack.empty()) {
        LONG node = stack.back().first;
        Polygons c = std::move(stack.back().second);
        stack.pop_back();
        while (node >= 0 && !c.empty()) {
            const CZNPlaneBSP::Node &n = tree.NodeAt(node);
            Polygons front, back;
            int whole = 0;
            if (!SplitCell(c, n.Plane, front, back, whole))
                return false;
            if (whole != 0) {
                node = whole > 0 ? n.Front : n.Back;
            } else if (!front.empty() && !back.empty()) {
                stack.emplace_back(n.Front, std::move(front));
                c = std::move(back);
                node = n.Back;
            } else if (!front.empty()) {
                c = std::move(front);
                node = n.Front;
            } else {
                c = std::move(back);
                node = n.Back;
            }
        }
        if (c.empty())
            continue;
        if ((node == CZNPlaneBSP::kIn) == keepInside)
            kept.push_back(std::move(c));
        else
            dropped = true;
    }
    return true;
}

bool CZNPlaneBoolean::Cells(int target, const std::vector<int> &tools, std::vector<Polygons> &cells, bool &cut)
{
    cut = false;
    cells.clear();
    // What the tools leave of the target, and the tree of that shape, whose splitters are chosen
    // to cut it into few cells.
    Polygons carved;
    if (!Difference(target, tools, carved))
        return false;
    if (Unchanged(target, carved))
        return true;
    cut = true;
    CZNPlaneBSP shape;
    if (!shape.Build(m_Table, carved))
        return false;
    // The target's box, a little larger, cut down that tree: its solid leaves are the cells.
    const Solid &s = m_Solids[static_cast<size_t>(target)];
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const double pad = std::max({1.0, (s.Hi[k] - s.Lo[k]) * 0.01, std::fabs(s.Lo[k]) * 1e-3, std::fabs(s.Hi[k]) * 1e-3});
        lo[k] = static_cast<float>(s.Lo[k] - pad);
        hi[k] = static_cast<float>(s.Hi[k] + pad);
    }
    const float box[8][3] = {{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]},
                             {lo[0], hi[1], lo[2]}, {lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]},
                             {hi[0], hi[1], hi[2]}, {lo[0], hi[1], hi[2]}};
    // Each side wound about its outward normal.
    const int sides[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    Polygons start;
    for (const auto &side : sides) {
        const float ring[4][3] = {{box[side[0]][0], box[side[0]][1], box[side[0]][2]},
                                  {box[side[1]][0], box[side[1]][1], box[side[1]][2]},
                                  {box[side[2]][0], box[side[2]][1], box[side[2]][2]},
                                  {box[side[3]][0], box[side[3]][1], box[side[3]][2]}};
        if (!AddRing(ring, 4, -1, -1, start))
            return false;
    }
    bool outside = false;
    return CutDown(shape, std::move(start), true, cells, outside);
}

bool CZNPlaneBoolean::Unchanged(int solid, const Polygons &polygons) const
{
    // A solid's faces may be pieces (of parts joined): unchanged means the same polygons, in any
    // order (a clip appends what it looked at).
    const Polygons &faces = Faces(solid);
    if (polygons.size() != faces.size())
        return false;
    using Key = std::tuple<LONG, uint32_t, const std::vector<uint32_t> *>;
    const auto keys = [](const Polygons &list) {
        std::vector<Key> out;
        out.reserve(list.size());
        for (const CZNPlanePolygon &p : list)
            out.emplace_back(p.Source, p.Support, &p.Ring);
        std::sort(out.begin(), out.end(), [](const Key &a, const Key &b) {
            return std::tie(std::get<0>(a), std::get<1>(a), *std::get<2>(a)) <
                   std::tie(std::get<0>(b), std::get<1>(b), *std::get<2>(b));
        });
        return out;
    };
    const std::vector<Key> mine = keys(faces), theirs = keys(polygons);
    for (size_t i = 0; i < mine.size(); ++i)
        if (std::get<0>(mine[i]) != std::get<0>(theirs[i]) || std::get<1>(mine[i]) != std::get<1>(theirs[i]) ||
            *std::get<2>(mine[i]) != *std::get<2>(theirs[i]))
            return false;
    return true;
}

bool CZNPlaneBoolean::Write(const Polygons &polygons, ZNBRUSH &brush) const
{
    // Faces that came through whole, every piece of them uncut.
    std::unordered_map<LONG, size_t> whole;
    for (const CZNPlanePolygon &p : polygons)
        if (p.Whole && p.Source >= 0)
            ++whole[p.Source];
    std::vector<OutFace> faces;
    faces.reserve(polygons.size());
    std::vector<bool> copied(m_Sources.size(), false);
    for (const CZNPlanePolygon &p : polygons) {
        const ZNFACE *sourceFace = p.Source >= 0 ? m_Sources[static_cast<size_t>(p.Source)].Face : nullptr;
        if (p.Whole && p.Source >= 0 && whole[p.Source] == m_Sources[static_cast<size_t>(p.Source)].Pieces) {
            if (copied[static_cast<size_t>(p.Source)])
                continue;
            copied[static_cast<size_t>(p.Source)] = true;
            OutFace f;
            f.Face = sourceFace;
            f.Support = p.Support;
            f.Source = p.Source;
            f.Corners.reserve(static_cast<size_t>(std::max<int>(sourceFace->m_VertexCount, 0)));
            for (int i = 0; i < sourceFace->m_VertexCount; ++i)
                f.Corners.push_back(StoredCorner(sourceFace->m_Vertices[i]));
            faces.push_back(std::move(f));
            continue;
        }
        OutFace f;
        f.Polygon = &p;
        f.Face = sourceFace;
        f.Support = p.Support;
        f.Source = p.Source;
        const size_t n = p.Ring.size();
        f.Corners.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            OutCorner c;
            c.S = p.Support;
            c.A = p.Ring[(i + n - 1) % n];
            c.B = p.Ring[i];
            c.Planes = true;
            c.Near = p.Corners[i];
            // A corner worked out in double (not copied from a stored one) was worked out from
            // these three planes, as rounding would work it out again.
            const bool approx = c.Near.Radius > 0;
            if (!(approx ? ZnRoundMeet(m_Table[c.S], m_Table[c.A], m_Table[c.B], &c.Near, c.P)
                         : ZnRoundMeet(m_Table[c.S], m_Table[c.A], m_Table[c.B], c.P)))
                return false;
            f.Corners.push_back(c);
        }
        faces.push_back(std::move(f));
    }

    // Every corner, to find those lying on an edge: the result's, and the stored corners of
    // the faces that were cut, so that a piece keeps the corners of its face along its edges
    // (those in line with their neighbours bound no plane polygon).
    struct Ref {
        size_t Face; // faces.size() for a stored corner of a cut face
        const OutCorner *Corner;
    };
    std::vector<bool> listed(m_Sources.size(), false);
    size_t count = 0, storedCount = 0;
    for (const OutFace &face : faces) {
        count += face.Corners.size();
        const CZNPlanePolygon *p = face.Polygon;
        if (!p || p->Source < 0 || listed[static_cast<size_t>(p->Source)])
            continue;
        listed[static_cast<size_t>(p->Source)] = true;
        storedCount += static_cast<size_t>(m_Sources[static_cast<size_t>(p->Source)].Face->m_VertexCount);
    }
    std::vector<OutCorner> storedCorners;
    storedCorners.reserve(storedCount); // never grows past this: the refs point into it
    std::vector<Ref> all;
    all.reserve(count + storedCount);
    std::fill(listed.begin(), listed.end(), false);
    for (size_t f = 0; f < faces.size(); ++f) {
        for (const OutCorner &c : faces[f].Corners)
            all.push_back({f, &c});
        const CZNPlanePolygon *p = faces[f].Polygon;
        if (!p || p->Source < 0 || listed[static_cast<size_t>(p->Source)])
            continue;
        listed[static_cast<size_t>(p->Source)] = true;
        const ZNFACE *stored = m_Sources[static_cast<size_t>(p->Source)].Face;
        for (int i = 0; i < stored->m_VertexCount; ++i) {
            storedCorners.push_back(StoredCorner(stored->m_Vertices[i]));
            all.push_back({faces.size(), &storedCorners.back()});
        }
    }
    // Every corner in a grid of boxes, so that an edge visits only the corners near its box; made
    // when the first edge not along an axis looks.
    PointGrid grid;
    bool gridMade = false, gridBalanced = false;
    // Where the grid holds crowds of corners in a few of its boxes (a face of many corners close
    // together), a tree of boxes instead: each node splits its corners at the middle one along
    // the axis they spread most.
    struct Listed {
        float P[3];
        uint32_t Ref;
    };
    std::vector<Listed> tree;
    constexpr size_t kLeaf = 8;
    std::vector<signed char> splitAxis; // of the node whose middle corner is i
    const auto build = [&](auto &&self, size_t from, size_t to) -> void {
        if (to - from <= kLeaf)
            return;
        float lo[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
        for (size_t i = from; i < to; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], tree[i].P[k]);
                hi[k] = std::max(hi[k], tree[i].P[k]);
            }
        const int axis = hi[0] - lo[0] >= hi[1] - lo[1] && hi[0] - lo[0] >= hi[2] - lo[2] ? 0 : (hi[1] - lo[1] >= hi[2] - lo[2] ? 1 : 2);
        const size_t mid = from + (to - from) / 2;
        std::nth_element(tree.begin() + static_cast<std::ptrdiff_t>(from), tree.begin() + static_cast<std::ptrdiff_t>(mid),
                         tree.begin() + static_cast<std::ptrdiff_t>(to),
                         [axis](const Listed &a, const Listed &b) { return a.P[axis] < b.P[axis]; });
        splitAxis[mid] = static_cast<signed char>(axis);
        self(self, from, mid);
        self(self, mid + 1, to);
    };
    const auto makeTree = [&] {
        tree.reserve(all.size());
        for (size_t r = 0; r < all.size(); ++r) {
            const float *p = all[r].Corner->P;
            tree.push_back({{p[0], p[1], p[2]}, static_cast<uint32_t>(r)});
        }
        splitAxis.assign(tree.size(), 0);
        build(build, 0, tree.size());
    };
    // For the edges along axis d, the corners ordered by their other two coordinates and then
    // by coordinate d, as integers that order as the coordinates do (0 and -0 alike): the corners
    // on such an edge's line between its ends are one stretch of that order. Each made when the
    // first edge along its axis looks.
    const auto order = [](float v) {
        uint32_t bits = 0;
        const float w = v + 0.0f; // -0 becomes 0
        std::memcpy(&bits, &w, sizeof(bits));
        return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    };
    const auto onLineOf = [&](const float p[3], int d, uint32_t ref) {
        return OnLine{(uint64_t(order(p[(d + 1) % 3])) << 32) | order(p[(d + 2) % 3]), order(p[d]), ref};
    };
    const auto before = [](const OnLine &a, const OnLine &b) {
        return a.Across < b.Across || (a.Across == b.Across && a.Along < b.Along);
    };
    // The edge whose corners run from a to b lies along the first axis d on which the other
    // two coordinates are fixed; -1 when there is none.
    const auto alongOf = [](const float a[3], const float b[3], float lo[3], float hi[3]) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(a[k], b[k]);
            hi[k] = std::max(a[k], b[k]);
        }
        for (int d = 0; d < 3; ++d)
            if (lo[(d + 1) % 3] == hi[(d + 1) % 3] && lo[(d + 2) % 3] == hi[(d + 2) % 3])
                return d;
        return -1;
    };
    // Only the corners on the line of some edge along the axis are ever looked up: the order
    // holds those alone, a few beside every corner of a crowded face off those lines.
    std::vector<OnLine> lines[3];
    // Where each line's stretch starts in its order, by the line's Across: an open-addressed
    // table, so that an edge finds its line without a search through every corner.
    struct LineStart {
        uint64_t Across;
        uint32_t Start, Count;
    };
    std::vector<LineStart> starts[3];
    // The coordinates of round positions end in zero bits: every bit of the key is mixed in.
    const auto slotOf = [](uint64_t across, size_t mask) {
        uint64_t h = across;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        return static_cast<size_t>(h ^ (h >> 31)) & mask;
    };
    std::vector<uint64_t> edgeLines[3]; // the Across of every edge along each axis
    bool linesKnown = false, lineMade[3] = {false, false, false};
    std::vector<std::array<uint32_t, 3>> orders;
    bool ordersMade = false;
    const auto lineOrder = [&](int d) -> const std::vector<OnLine> & {
        if (!linesKnown) {
            linesKnown = true;
            for (const OutFace &face : faces)
                for (size_t i = 0, n = face.Corners.size(); i < n; ++i) {
                    float lo[3], hi[3];
                    const int along = alongOf(face.Corners[i].P, face.Corners[(i + 1) % n].P, lo, hi);
                    if (along >= 0)
                        edgeLines[along].push_back(onLineOf(lo, along, 0).Across);
                }
        }
        std::vector<OnLine> &line = lines[d];
        if (!lineMade[d]) {
            lineMade[d] = true;
            // The lines as an open-addressed set: a corner is looked up in it without a search.
            const std::vector<uint64_t> &keys = edgeLines[d];
            size_t setSize = 16;
            while (setSize < 2 * keys.size())
                setSize *= 2;
            // A slot's key and whether it is taken side by side: one look per probe.
            struct Slot {
                uint64_t Key;
                bool Used;
            };
            std::vector<Slot> set(setSize, Slot{0, false});
            for (const uint64_t key : keys) {
                size_t slot = slotOf(key, setSize - 1);
                while (set[slot].Used && set[slot].Key != key)
                    slot = (slot + 1) & (setSize - 1);
                set[slot] = {key, true};
            }
            const auto listed = [&](uint64_t key) {
                for (size_t slot = slotOf(key, setSize - 1); set[slot].Used; slot = (slot + 1) & (setSize - 1))
                    if (set[slot].Key == key)
                        return true;
                return false;
            };
            // Each corner's coordinates in that order, worked out once for the three axes.
            if (!ordersMade) {
                ordersMade = true;
                orders.resize(all.size());
                for (size_t r = 0; r < all.size(); ++r)
                    for (int k = 0; k < 3; ++k)
                        orders[r][static_cast<size_t>(k)] = order(all[r].Corner->P[k]);
            }
            // Room for every corner at once: growing it by doubling copies the corners again.
            line.reserve(all.size());
            for (size_t r = 0; r < all.size(); ++r) {
                const std::array<uint32_t, 3> &o = orders[r];
                const OnLine c{(uint64_t(o[static_cast<size_t>((d + 1) % 3)]) << 32) | o[static_cast<size_t>((d + 2) % 3)],
                               o[static_cast<size_t>(d)], static_cast<uint32_t>(r)};
                if (listed(c.Across))
                    line.push_back(c);
            }
            SortOnLines(line);
            size_t runs = 0;
            for (size_t i = 0; i < line.size(); ++i)
                runs += i == 0 || line[i].Across != line[i - 1].Across;
            size_t size = 16;
            while (size < 2 * runs)
                size *= 2;
            std::vector<LineStart> &table = starts[d];
            table.assign(size, LineStart{0, UINT32_MAX, 0});
            for (size_t i = 0; i < line.size();) {
                size_t j = i + 1;
                while (j < line.size() && line[j].Across == line[i].Across)
                    ++j;
                size_t slot = slotOf(line[i].Across, size - 1);
                while (table[slot].Start != UINT32_MAX)
                    slot = (slot + 1) & (size - 1);
                table[slot] = {line[i].Across, static_cast<uint32_t>(i), static_cast<uint32_t>(j - i)};
                i = j;
            }
        }
        return line;
    };
    // The stretch of the line order that holds the corners on the line of from: empty when none.
    const auto lineOf = [&](int d, uint64_t across) -> std::pair<size_t, size_t> {
        const std::vector<LineStart> &table = starts[d];
        for (size_t slot = slotOf(across, table.size() - 1);; slot = (slot + 1) & (table.size() - 1)) {
            if (table[slot].Start == UINT32_MAX)
                return {0, 0};
            if (table[slot].Across == across)
                return {table[slot].Start, size_t(table[slot].Start) + table[slot].Count};
        }
    };
    std::vector<uint32_t> near; // the corners in an edge's box
    std::vector<uint32_t> scan; // room to look at every corner
    // Appends to near every corner inside lo..hi.
    const auto gather = [&](const float lo[3], const float hi[3]) {
        const auto inside = [&](const Listed &c) {
            return c.P[0] >= lo[0] && c.P[0] <= hi[0] && c.P[1] >= lo[1] && c.P[1] <= hi[1] && c.P[2] >= lo[2] &&
                   c.P[2] <= hi[2];
        };
        std::pair<size_t, size_t> stack[64]; // halving: far deeper than any count of corners needs
        size_t depth = 0;
        stack[depth++] = {0, tree.size()};
        while (depth > 0) {
            const auto [from, to] = stack[--depth];
            if (to - from <= kLeaf) {
                for (size_t i = from; i < to; ++i)
                    if (inside(tree[i]))
                        near.push_back(tree[i].Ref);
                continue;
            }
            const size_t mid = from + (to - from) / 2;
            const int axis = splitAxis[mid];
            const float v = tree[mid].P[axis];
            if (inside(tree[mid]))
                near.push_back(tree[mid].Ref);
            if (lo[axis] <= v)
                stack[depth++] = {from, mid};
            if (hi[axis] >= v)
                stack[depth++] = {mid + 1, to};
        }
    };

    // With few edges off the axes, each of them looks at every corner: cheaper than the grid.
    constexpr size_t kFewSlanted = 64;
    size_t slanted = 0;
    for (size_t f = 0; f < faces.size() && slanted <= kFewSlanted; ++f) {
        const std::vector<OutCorner> &c = faces[f].Corners;
        for (size_t i = 0; i < c.size(); ++i) {
            const float *a = c[i].P, *b = c[(i + 1) % c.size()].P;
            slanted += int(a[0] == b[0]) + int(a[1] == b[1]) + int(a[2] == b[2]) < 2;
        }
    }
    const bool scanSlanted = slanted <= kFewSlanted;

    std::vector<std::vector<OutCorner>> result(faces.size());
    std::vector<std::pair<double, const OutCorner *>> on; // the corners inside an edge, by where
    // Each ring is made here, which grows once to the longest ring, and kept at its own size.
    std::vector<OutCorner> making;
    for (size_t f = 0; f < faces.size(); ++f) {
        const OutFace &face = faces[f];
        const size_t n = face.Corners.size();
        std::vector<OutCorner> &ring = making;
        ring.clear();
        for (size_t i = 0; i < n; ++i) {
            const OutCorner &a = face.Corners[i], &b = face.Corners[(i + 1) % n];
            ring.push_back(a);
            // Rounding keeps order, so a corner exactly on the edge rounds into the edge's box.
            float lo[3], hi[3];
            const int along = alongOf(a.P, b.P, lo, hi);
            near.clear();
            if (all.size() <= kLeaf * kLeaf || (along < 0 && scanSlanted)) {
                // Few corners, or few edges to look for them: each is looked at. Whether a corner is
                // in the box follows no pattern, so it is stored either way and kept by the count,
                // without a branch.
                scan.resize(all.size());
                size_t inBox = 0;
                for (size_t r = 0; r < all.size(); ++r) {
                    const float *p = all[r].Corner->P;
                    scan[inBox] = static_cast<uint32_t>(r);
                    inBox += (p[0] >= lo[0]) & (p[0] <= hi[0]) & (p[1] >= lo[1]) & (p[1] <= hi[1]) & (p[2] >= lo[2]) &
                             (p[2] <= hi[2]);
                }
                near.assign(scan.begin(), scan.begin() + static_cast<std::ptrdiff_t>(inBox));
            } else if (along >= 0) {
                // Only the corners strictly between the ends: one at an end is the end's point.
                const std::vector<OnLine> &line = lineOrder(along);
                const OnLine from = onLineOf(lo, along, 0), to = onLineOf(hi, along, 0);
                const auto [begin, end] = lineOf(along, from.Across);
                for (auto it = std::upper_bound(line.begin() + static_cast<std::ptrdiff_t>(begin),
                                                line.begin() + static_cast<std::ptrdiff_t>(end), from, before);
                     it != line.begin() + static_cast<std::ptrdiff_t>(end) && it->Along < to.Along; ++it)
                    near.push_back(it->Ref);
            } else {
                if (!gridMade) {
                    gridMade = true;
                    gridBalanced = grid.Build(all.size(), [&](size_t r) { return all[r].Corner->P; });
                    if (!gridBalanced) {
                        grid = PointGrid();
                        makeTree();
                    }
                }
                if (gridBalanced)
                    grid.Gather(lo, hi, near);
                else
                    gather(lo, hi);
            }
            on.clear();
            bool planesReady = false;
            CZNExactPlane line[2], ends[2];
            uint32_t lineIndex[2] = {UINT32_MAX, UINT32_MAX}, endIndex[2] = {UINT32_MAX, UINT32_MAX};
            int axis = 0;
            const NearLine nearLine(a.P, b.P);
            for (const uint32_t r : near) {
                if (all[r].Face == f)
                    continue;
                const OutCorner &c = *all[r].Corner;
                if (SamePoint(c.P, a.P) || SamePoint(c.P, b.P))
                    continue;
                // Corners found on the edge's axis line are on its line already.
                if (along < 0 && !nearLine.MayHold(c.P))
                    continue;
                if (!planesReady) {
                    planesReady = true;
                    if (face.Polygon) {
                        const CZNPlanePolygon &p = *face.Polygon;
                        line[0] = m_Table[lineIndex[0] = p.Support];
                        line[1] = m_Table[lineIndex[1] = p.Ring[i]];
                        // The planes of the edges before and after cross the line at its ends;
                        // between them is the side of each the other end lies on (behind at a
                        // convex corner, in front at one a float step out).
                        ends[0] = m_Table[p.Ring[(i + n - 1) % n]];
                        ends[1] = m_Table[p.Ring[(i + 1) % n]];
                        const size_t j = (i + 1) % n;
                        endIndex[0] = p.Ring[(i + n - 1) % n];
                        endIndex[1] = p.Ring[(i + 1) % n];
                        if (p.CornerSide(m_Table, j, ends[0]) > 0)
                            ends[0] = ends[0].Flipped();
                        if (p.CornerSide(m_Table, i, ends[1]) > 0)
                            ends[1] = ends[1].Flipped();
                    } else {
                        // A whole face's edge between two float corners: two planes along it, and
                        // the axis planes of its ends across the axis it runs furthest along.
                        axis = LinePlanes(a.P, b.P, line);
                        // Strictly between: behind both, the first facing back towards a.
                        const bool up = b.P[axis] > a.P[axis];
                        const CZNExactPlane atA = CZNExactPlane::Axis(axis, a.P[axis]);
                        const CZNExactPlane atB = CZNExactPlane::Axis(axis, b.P[axis]);
                        ends[0] = up ? atA.Flipped() : atA;
                        ends[1] = up ? atB : atB.Flipped();
                    }
                }
                if (Side(m_Table, c, line[0], lineIndex[0]) != 0 || Side(m_Table, c, line[1], lineIndex[1]) != 0)
                    continue;
                if (Side(m_Table, c, ends[0], endIndex[0]) >= 0 || Side(m_Table, c, ends[1], endIndex[1]) >= 0)
                    continue;
                double t = 0;
                for (int k = 0; k < 3; ++k)
                    t += (double(c.P[k]) - a.P[k]) * (double(b.P[k]) - a.P[k]);
                on.emplace_back(t, &c);
            }
            std::sort(on.begin(), on.end(), [](const auto &l, const auto &r) { return l.first < r.first; });
            for (const auto &entry : on)
                if (!SamePoint(ring.back().P, entry.second->P)) {
                    ring.push_back(*entry.second);
                    ring.back().Own = false;
                }
        }
        // What rounding made equal to its neighbour goes.
        size_t kept = 0;
        for (size_t i = 0; i < ring.size(); ++i)
            if (kept == 0 || !SamePoint(ring[kept - 1].P, ring[i].P))
                ring[kept++] = ring[i];
        while (kept > 1 && SamePoint(ring[0].P, ring[kept - 1].P))
            --kept;
        result[f].assign(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(kept));
        // Where rounding put a corner taken into an edge of a cut piece onto another of its
        // corners, the ring turns straight back there: it runs that stretch once each way and
        // bounds nothing along it, and the spike goes (a sliver pressed flat whose end the cuts
        // had split may leave nothing else).
        if (face.Polygon && HasSpike(result[f]))
            DropSpikes(result[f]);
    }

    // What found the corners inside edges is done with: its memory goes back to the heap for the
    // passes below, which keeps the peak of a face of many corners down.
    {
        const auto release = [](auto &list) { std::decay_t<decltype(list)>().swap(list); };
        release(making);
        release(on);
        release(near);
        release(scan);
        grid = PointGrid();
        release(tree);
        release(splitAxis);
        for (std::vector<OnLine> &line : lines)
            release(line);
        release(orders);
        release(all);
        release(storedCorners);
    }

    std::vector<bool> gone(faces.size(), false);
    // Where rounding folded a piece over a neighbour, or turned it onto a neighbour's plane (the
    // two sides of a wedge far thinner than a float step pressed onto one another), the pieces
    // round it are joined along the edges they share, as far as each join stays one simple ring:
    // the pieces of its face on its plane, and faces that rounding laid on one plane with it. The
    // outline they make is the same, with no edge inside it left to fold across, and two sides
    // pressed together leave what one covers of the other once. The joined face keeps the first
    // one's properties.
    using Group = std::pair<uint32_t, LONG>; // support and source
    const auto groupOf = [&faces](size_t f) { return Group(faces[f].Support, faces[f].Source); };
    std::map<Group, bool> folded;
    for (size_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].Polygon || result[f].size() < 3)
            continue;
        const double *k = m_Table[faces[f].Polygon->Support].Coefficients();
        if (Folded(result[f], k) || Turned(result[f], k))
            folded[groupOf(f)] = true;
    }
    // The two sides of a fin far thinner than a float step, which rounding laid onto one plane
    // facing each other with neither turned: pieces across an edge whose planes face nearly
    // opposite ways and whose float corners lie on one plane exactly. They are joined as folded
    // ones, which leaves what one covers of the other once. One side may be a face that came
    // through whole, when only the other was cut: rounding lays the cut piece onto it.
    {
        // Each edge of a cut face by a hash of its two ends taken in either order, so that after
        // one sort the runs of an edge both ways lie side by side; positions equal as floats (0
        // and -0 alike) hash alike, and a match is checked on the positions themselves.
        const auto edgeKey = [](uint64_t a, uint64_t b) { return EdgeKey(std::min(a, b), std::max(a, b)); };
        struct Half {
            uint64_t Key;
            uint32_t Face, Corner;
        };
        std::vector<Half> halves;
        size_t halfCount = 0;
        for (size_t f = 0; f < faces.size(); ++f)
            if (faces[f].Polygon && result[f].size() >= 3)
                halfCount += result[f].size();
        halves.reserve(halfCount);
        std::vector<uint64_t> cornerKeys;
        // The normal of each cut face's plane and its length, side by side for the test of pairs.
        std::vector<std::array<double, 4>> normals(faces.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            if (!faces[f].Polygon || result[f].size() < 3)
                continue;
            const double *k = m_Table[faces[f].Polygon->Support].Coefficients();
            normals[f] = {k[0], k[1], k[2], std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2])};
            const std::vector<OutCorner> &r = result[f];
            cornerKeys.resize(r.size());
            for (size_t i = 0; i < r.size(); ++i)
                cornerKeys[i] = PositionKey(r[i].P);
            for (size_t i = 0; i < r.size(); ++i)
                halves.push_back({edgeKey(cornerKeys[i], cornerKeys[(i + 1) % r.size()]), static_cast<uint32_t>(f),
                                  static_cast<uint32_t>(i)});
        }
        // Made in the order of face and corner: kept for equal keys.
        SortByKey(halves, [](const Half &x) { return x.Key; });
        const auto onOnePlane = [&](size_t f, size_t g) {
            std::vector<std::array<float, 3>> points;
            for (const OutCorner &c : result[f])
                points.push_back({c.P[0], c.P[1], c.P[2]});
            CZNExactPlane plane;
            if (!SupportOf(reinterpret_cast<const float(*)[3]>(points.data()), points.size(), plane))
                return false;
            return std::all_of(result[g].begin(), result[g].end(),
                               [&](const OutCorner &c) { return ZnSideOfPoint(c.P, plane) == 0; });
        };
        // Every half h and every half run the other way along the same ends (what the folded set
        // ends up holding does not depend on the order the pairs are looked at in). Pieces of
        // different faces facing nearly opposite ways are rare: that is asked before the rings.
        for (size_t begin = 0, end = 0; begin < halves.size(); begin = end) {
            end = begin + 1;
            while (end < halves.size() && halves[end].Key == halves[begin].Key)
                ++end;
            for (size_t x = begin; x < end; ++x)
                for (size_t y = begin; y < end; ++y) {
                    const Half &h = halves[x], &other = halves[y];
                    const size_t f = h.Face, g = other.Face;
                    if (g == f)
                        continue;
                    const double *kf = normals[f].data(), *kg = normals[g].data();
                    const double dot = kf[0] * kg[0] + kf[1] * kg[1] + kf[2] * kg[2];
                    if (!(dot < -0.5 * kf[3] * kg[3]))
                        continue;
                    const std::vector<OutCorner> &r = result[f], &q = result[g];
                    const float *from = r[h.Corner].P, *to = r[(h.Corner + 1) % r.size()].P;
                    if (!SamePoint(q[other.Corner].P, to) || !SamePoint(q[(other.Corner + 1) % q.size()].P, from))
                        continue;
                    if ((folded.count(groupOf(f)) && folded.count(groupOf(g))) || !onOnePlane(f, g))
                        continue;
                    folded[groupOf(f)] = true;
                    folded[groupOf(g)] = true;
                }
        }
        // The cut halves run the other way from the edge of face f from corner `from` to `to`: each
        // that faces nearly opposite to f and lies on one plane with it makes a fin's pair.
        const auto pairsAcross = [&](size_t f, const float *from, const float *to) {
            const uint64_t back = edgeKey(PositionKey(to), PositionKey(from));
            auto it = std::lower_bound(halves.begin(), halves.end(), back,
                                       [](const Half &x, uint64_t k) { return x.Key < k; });
            for (; it != halves.end() && it->Key == back; ++it) {
                const size_t g = it->Face;
                const std::vector<OutCorner> &q = result[g];
                if (!SamePoint(q[it->Corner].P, to) || !SamePoint(q[(it->Corner + 1) % q.size()].P, from))
                    continue;
                if (g == f)
                    continue;
                const double *kf = normals[f].data(), *kg = normals[g].data();
                const double dot = kf[0] * kg[0] + kf[1] * kg[1] + kf[2] * kg[2];
                if (!(dot < -0.5 * kf[3] * kg[3]) || (folded.count(groupOf(f)) && folded.count(groupOf(g))) ||
                    !onOnePlane(f, g))
                    continue;
                folded[groupOf(f)] = true;
                folded[groupOf(g)] = true;
            }
        };
        // The faces that came through whole, each edge against the cut halves alone.
        for (size_t f = 0; f < faces.size() && !halves.empty(); ++f) {
            if (faces[f].Polygon || result[f].size() < 3)
                continue;
            const double *k = m_Table[faces[f].Support].Coefficients();
            normals[f] = {k[0], k[1], k[2], std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2])};
            const std::vector<OutCorner> &r = result[f];
            for (size_t i = 0; i < r.size(); ++i)
                pairsAcross(f, r[i].P, r[(i + 1) % r.size()].P);
        }
    }
    // Puts each of the cuts into every edge of a face it lies in exactly, strictly between the
    // edge's ends, in order along the edge. Every face takes them, those that came through whole
    // too: an edge cut on one side only no longer matches the run across it, and a corner as close
    // to the edge's end as rounding puts it is too close for the closedness rule to find inside.
    const auto cutEdges = [&](const std::vector<std::array<float, 3>> &cuts) {
        // The cuts in order along the axis they spread furthest on: an edge looks only at those
        // within its own stretch of that axis, not at every cut.
        int axis = 0;
        if (!cuts.empty()) {
            float lo[3], hi[3];
            for (int k = 0; k < 3; ++k)
                lo[k] = hi[k] = cuts[0][k];
            for (const std::array<float, 3> &c : cuts)
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], c[k]);
                    hi[k] = std::max(hi[k], c[k]);
                }
            for (int k = 1; k < 3; ++k)
                if (hi[k] - lo[k] > hi[axis] - lo[axis])
                    axis = k;
        }
        std::vector<const std::array<float, 3> *> byAxis;
        byAxis.reserve(cuts.size());
        for (const std::array<float, 3> &c : cuts)
            byAxis.push_back(&c);
        std::sort(byAxis.begin(), byAxis.end(),
                  [axis](const std::array<float, 3> *x, const std::array<float, 3> *y) { return (*x)[axis] < (*y)[axis]; });
        std::vector<const std::array<float, 3> *> inside;
        for (size_t f = 0; f < faces.size() && !cuts.empty(); ++f) {
            if (gone[f] || result[f].size() < 3)
                continue;
            const std::vector<OutCorner> &r = result[f];
            std::vector<OutCorner> ring;
            for (size_t i = 0; i < r.size(); ++i) {
                const float *a = r[i].P, *b = r[(i + 1) % r.size()].P;
                ring.push_back(r[i]);
                inside.clear();
                std::unique_ptr<FloatLine> line; // made for the first corner in the edge's box
                const float from = std::min(a[axis], b[axis]), to = std::max(a[axis], b[axis]);
                auto it = std::lower_bound(byAxis.begin(), byAxis.end(), from,
                                           [axis](const std::array<float, 3> *x, float v) { return (*x)[axis] < v; });
                for (; it != byAxis.end() && (**it)[axis] <= to; ++it) {
                    const std::array<float, 3> &c = **it;
                    bool inBox = true;
                    for (int k = 0; k < 3 && inBox; ++k)
                        inBox = c[k] >= std::min(a[k], b[k]) && c[k] <= std::max(a[k], b[k]);
                    if (!inBox || SamePoint(c.data(), a) || SamePoint(c.data(), b))
                        continue;
                    if (!line)
                        line = std::make_unique<FloatLine>(a, b);
                    if (line->Between(c.data()))
                        inside.push_back(&c);
                }
                if (inside.empty())
                    continue;
                const bool up = line->Along(b) > line->Along(a);
                std::sort(inside.begin(), inside.end(),
                          [&](const std::array<float, 3> *x, const std::array<float, 3> *y) {
                              return up ? line->Along(x->data()) < line->Along(y->data())
                                        : line->Along(x->data()) > line->Along(y->data());
                          });
                for (const std::array<float, 3> *c : inside) {
                    OutCorner corner;
                    std::memcpy(corner.P, c->data(), sizeof(corner.P));
                    corner.Own = false;
                    corner.Near = {{(*c)[0], (*c)[1], (*c)[2]}, 0};
                    ring.push_back(corner);
                }
            }
            result[f] = std::move(ring);
        }
    };

    // The corners of joins that left loops on one line out or took two faces away: where those
    // were, the faces round them may meet along edges that now have such a corner inside them.
    std::vector<Key3> loose;
    if (!folded.empty()) {
        // The pieces being joined first meet corner to corner: a corner of one inside an edge of
        // another (the two sides of a fin are cut by different planes) would leave the edge
        // without its match, and the join of what one side covers of the other undone. Every
        // face with such an edge takes the corner, a face that came through whole as well, so
        // that the face across it still matches.
        {
            std::vector<std::array<float, 3>> corners;
            for (size_t f = 0; f < faces.size(); ++f)
                if (result[f].size() >= 3 && folded.count(groupOf(f)))
                    for (const OutCorner &c : result[f])
                        corners.push_back({c.P[0] + 0.0f, c.P[1] + 0.0f, c.P[2] + 0.0f});
            std::sort(corners.begin(), corners.end());
            corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
            cutEdges(corners);
        }
        using Edge = std::pair<Key3, Key3>;
        const auto edgesOf = [](const std::vector<OutCorner> &r) {
            std::vector<Edge> edges;
            edges.reserve(r.size());
            for (size_t i = 0; i < r.size(); ++i) {
                const float *a = r[i].P, *b = r[(i + 1) % r.size()].P;
                edges.emplace_back(Key3(a[0], a[1], a[2]), Key3(b[0], b[1], b[2]));
            }
            return edges;
        };
        const auto at = [](const std::vector<OutCorner> &r, const Edge &e) {
            for (size_t i = 0; i < r.size(); ++i) {
                const OutCorner &x = r[i], &y = r[(i + 1) % r.size()];
                if (Key3(x.P[0], x.P[1], x.P[2]) == e.first && Key3(y.P[0], y.P[1], y.P[2]) == e.second)
                    return i;
            }
            return r.size();
        };
        // The plane of the float corners of a ring, taken again only when the ring changes.
        struct RingPlane {
            bool Known = false, Valid = false;
            CZNExactPlane Plane;
        };
        const auto planeOf = [](const std::vector<OutCorner> &r, RingPlane &cached) -> const RingPlane & {
            if (!cached.Known) {
                std::vector<std::array<float, 3>> points;
                for (const OutCorner &c : r)
                    points.push_back({c.P[0], c.P[1], c.P[2]});
                cached.Known = true;
                cached.Valid = SupportOf(reinterpret_cast<const float(*)[3]>(points.data()), points.size(), cached.Plane);
            }
            return cached;
        };
        // True when the float corners of g lie exactly on the plane of f's.
        const auto onPlaneOf = [](const RingPlane &f, const std::vector<OutCorner> &g) {
            return f.Valid &&
                   std::all_of(g.begin(), g.end(), [&](const OutCorner &c) { return ZnSideOfPoint(c.P, f.Plane) == 0; });
        };
        // The cut faces, and the whole faces a fin's cut side was laid onto: those first, so that
        // the join keeps the properties of the face whose plane the pair was laid on.
        const auto joinable = [&](size_t f) { return faces[f].Polygon || folded.count(groupOf(f)); };
        std::vector<size_t> order;
        for (size_t f = 0; f < faces.size(); ++f)
            if (!faces[f].Polygon && joinable(f))
                order.push_back(f);
        for (size_t f = 0; f < faces.size(); ++f)
            if (faces[f].Polygon)
                order.push_back(f);
        std::unordered_map<Edge, size_t, EdgeHash> edgeOf;
        size_t edgeCount = 0;
        for (size_t f : order)
            edgeCount += result[f].size();
        edgeOf.reserve(edgeCount);
        for (size_t f = 0; f < faces.size(); ++f)
            if (joinable(f))
                for (const Edge &e : edgesOf(result[f]))
                    edgeOf[e] = f;
        for (size_t f : order) {
            if (gone[f] || !folded.count(groupOf(f)))
                continue;
            std::vector<Edge> work = edgesOf(result[f]);
            RingPlane plane;
            std::map<size_t, bool> tried; // neighbours off f's plane, until f changes
            while (!work.empty()) {
                const Edge e = work.back();
                work.pop_back();
                const auto other = edgeOf.find(Edge(e.second, e.first));
                if (other == edgeOf.end())
                    continue;
                const size_t g = other->second;
                if (g == f || gone[g] || tried.count(g))
                    continue;
                if (groupOf(g) != groupOf(f) && !onPlaneOf(planeOf(result[f], plane), result[g])) {
                    tried[g] = true;
                    continue;
                }
                const size_t i = at(result[f], e), j = at(result[g], Edge(e.second, e.first));
                std::vector<OutCorner> joined;
                bool cut = false;
                if (i == result[f].size() || j == result[g].size() ||
                    !JoinAlong(result[f], i, result[g], j, joined, cut))
                    continue;
                if (cut)
                    for (const std::vector<OutCorner> *r : {&result[f], &result[g]})
                        for (const OutCorner &c : *r)
                            loose.emplace_back(c.P[0], c.P[1], c.P[2]);
                if (joined.empty()) {
                    // The two cover each other exactly: both go.
                    gone[f] = gone[g] = true;
                    break;
                }
                for (const Edge &moved : edgesOf(result[g])) {
                    edgeOf[moved] = f;
                    work.push_back(moved);
                }
                result[f] = std::move(joined);
                gone[g] = true;
                plane = RingPlane();
                tried.clear();
            }
        }
    }

    // A cut face whose float corners rounding put on one line bounds no area: it goes. (Corners of
    // other faces put into its edges keep such a ring at three corners or more.) Its edges
    // run along that line as often one way as the other, so the faces round it stay closed; its
    // corners go into the edges of every face they lie inside, so that those meet corner to
    // corner there.
    {
        std::vector<std::array<float, 3>> cuts;
        for (size_t f = 0; f < faces.size(); ++f) {
            if (gone[f] || !faces[f].Polygon || result[f].size() < 3 || !OnOneLine(result[f]))
                continue;
            gone[f] = true;
            for (const OutCorner &c : result[f])
                cuts.push_back({c.P[0] + 0.0f, c.P[1] + 0.0f, c.P[2] + 0.0f});
        }
        if (!cuts.empty()) {
            std::sort(cuts.begin(), cuts.end());
            cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
            cutEdges(cuts);
        }
    }

    // A corner of such a join that is still a corner of a face goes into every edge it lies in
    // exactly, so that the faces on either side of where the join's faces were meet corner to
    // corner: the edges along one line are all cut alike.
    if (!loose.empty()) {
        std::sort(loose.begin(), loose.end());
        loose.erase(std::unique(loose.begin(), loose.end()), loose.end());
        std::vector<bool> present(loose.size(), false);
        for (size_t f = 0; f < faces.size(); ++f)
            if (!gone[f] && result[f].size() >= 3)
                for (const OutCorner &c : result[f]) {
                    const auto at = std::lower_bound(loose.begin(), loose.end(), Key3(c.P[0], c.P[1], c.P[2]));
                    if (at != loose.end() && *at == Key3(c.P[0], c.P[1], c.P[2]))
                        present[static_cast<size_t>(at - loose.begin())] = true;
                }
        std::vector<std::array<float, 3>> cuts;
        for (size_t k = 0; k < loose.size(); ++k)
            if (present[k])
                cuts.push_back({std::get<0>(loose[k]), std::get<1>(loose[k]), std::get<2>(loose[k])});
        cutEdges(cuts);
    }

    // Two faces that rounding made one another's reverse (a sliver pressed flat) bound nothing
    // between them: both go. Only faces with the same corners can be that: faces are first told
    // apart by a sum of their corners' hashes, and only those that share one are compared.
    std::vector<std::pair<uint64_t, size_t>> sums;
    for (size_t f = 0; f < faces.size(); ++f) {
        if (result[f].size() < 3 || gone[f])
            continue;
        uint64_t sum = 0;
        for (const OutCorner &c : result[f])
            sum += PositionKey(c.P) * 0x9E3779B97F4A7C15ull + 1;
        sums.emplace_back(sum, f);
    }
    SortByKey(sums, [](const std::pair<uint64_t, size_t> &x) { return x.first; });
    std::vector<bool> shared(faces.size(), false);
    for (size_t i = 0; i + 1 < sums.size(); ++i)
        if (sums[i].first == sums[i + 1].first)
            shared[sums[i].second] = shared[sums[i + 1].second] = true;
    std::map<std::vector<Key3>, std::vector<size_t>> byRing;
    for (size_t f = 0; f < faces.size(); ++f) {
        if (result[f].size() < 3 || gone[f] || !shared[f])
            continue;
        const std::vector<Key3> ring = Canonical(result[f], false);
        auto match = byRing.find(Canonical(result[f], true));
        if (match != byRing.end() && !match->second.empty()) {
            gone[match->second.back()] = true;
            gone[f] = true;
            match->second.pop_back();
            continue;
        }
        byRing[ring].push_back(f);
    }

    // A part (faces joined by shared corners) that rounding pressed onto one plane bounds
    // nothing, while its polygons lay on more than one plane: a sliver far thinner than a float
    // step. It goes whole; what is left of it would be faces without area and faces lying back to
    // back with a corner of the others inside an edge. So does a part that rounding left within a
    // float step of one plane but turned inside out (its faces enclose no volume): a sliver whose
    // corners rounding moved across one another, its faces cutting through one another. A part
    // whose polygons lie on one plane (a flat brush's) is written as it is.
    {
        std::vector<size_t> parent(faces.size());
        for (size_t f = 0; f < faces.size(); ++f)
            parent[f] = f;
        const auto root = [&parent](size_t f) {
            while (parent[f] != f)
                f = parent[f] = parent[parent[f]];
            return f;
        };
        // Corners are told apart by a hash of their position: two that share one only join their
        // parts, which can keep a part, never drop one. The corners sorted by it lie in runs.
        std::vector<std::pair<uint64_t, uint32_t>> at;
        for (size_t f = 0; f < faces.size(); ++f) {
            if (result[f].size() < 3 || gone[f])
                continue;
            for (const OutCorner &c : result[f])
                at.emplace_back(PositionKey(c.P), static_cast<uint32_t>(f));
        }
        SortByKey(at, [](const std::pair<uint64_t, uint32_t> &x) { return x.first; });
        for (size_t i = 1; i < at.size(); ++i)
            if (at[i].first == at[i - 1].first && at[i].second != at[i - 1].second)
                parent[root(at[i].second)] = root(at[i - 1].second);
        std::vector<std::vector<size_t>> parts(faces.size());
        for (size_t f = 0; f < faces.size(); ++f)
            if (result[f].size() >= 3 && !gone[f])
                parts[root(f)].push_back(f);
        for (const std::vector<size_t> &part : parts) {
            if (part.empty())
                continue;
            const CZNExactPlane &plane = m_Table[faces[part[0]].Support];
            const bool onePlane = std::all_of(part.begin(), part.end(), [&](size_t f) {
                return ZnPlaneRelation(plane, m_Table[faces[f].Support]) != 0;
            });
            const auto sizeOf = [&](size_t k) { return result[part[k]].size(); };
            const auto cornerAt = [&](size_t k, size_t i) { return result[part[k]][i].P; };
            // Within a float step of one plane first: most parts are not, and cost one pass.
            if (onePlane || !OnOnePlane(part.size(), sizeOf, cornerAt, 22))
                continue;
            if (!OnOnePlane(part.size(), sizeOf, cornerAt) && EnclosedVolume(part.size(), sizeOf, cornerAt) > 0.0)
                continue;
            for (size_t f : part)
                gone[f] = true;
        }
    }

    std::vector<std::unique_ptr<ZNFACE>> made;
    for (size_t f = 0; f < faces.size(); ++f) {
        const std::vector<OutCorner> &ring = result[f];
        if (ring.size() < 3 || gone[f])
            continue;
        if (ring.size() > 32767)
            return false;
        const OutFace &face = faces[f];
        std::unique_ptr<ZNFACE> out;
        // A whole face stays as stored unless corners went into its edges or a fin's side was
        // joined to it.
        bool asStored = !face.Polygon && face.Face && ring.size() == size_t(face.Face->m_VertexCount);
        for (size_t i = 0; i < ring.size() && asStored; ++i) {
            const ZNVERTEX &v = face.Face->m_Vertices[i];
            const float stored[3] = {v.x, v.y, v.z};
            asStored = std::memcmp(ring[i].P, stored, sizeof(stored)) == 0;
        }
        if (asStored) {
            out.reset(new (std::nothrow) ZNFACE(*face.Face));
            if (!out)
                return false;
        } else {
            out.reset(new (std::nothrow) ZNFACE);
            if (!out)
                return false;
            if (face.Face) {
                out->CopyFaceProperties(const_cast<ZNFACE *>(face.Face));
                out->m_Selected = 0;
                out->m_SurfaceTag = face.Face->m_SurfaceTag;
            }
            if (!out->AddVertices(static_cast<short>(ring.size()), nullptr))
                return false;
            // The first of the face's vertices with a key, -1 for none: looked up in a map only
            // for a face of many vertices.
            constexpr int kFewVertices = 32;
            const int storedCount = face.Face ? face.Face->m_VertexCount : 0;
            std::unordered_map<uint64_t, int> stored;
            if (storedCount > kFewVertices) {
                stored.reserve(static_cast<size_t>(storedCount));
                for (int k = storedCount - 1; k >= 0; --k)
                    stored[Key(face.Face->m_Vertices[k])] = k;
            }
            const auto storedAt = [&](uint64_t key) {
                if (storedCount > kFewVertices) {
                    const auto found = stored.find(key);
                    return found == stored.end() ? -1 : found->second;
                }
                for (int k = 0; k < storedCount; ++k)
                    if (Key(face.Face->m_Vertices[k]) == key)
                        return k;
                return -1;
            };
            for (size_t i = 0; i < ring.size(); ++i) {
                ZNVERTEX v{};
                v.x = ring[i].P[0];
                v.y = ring[i].P[1];
                v.z = ring[i].P[2];
                // A corner that was one of the face's keeps its vertex record.
                const int found = storedAt(Key(v));
                if (found >= 0) {
                    const ZNVERTEX &kept = face.Face->m_Vertices[found];
                    if (kept.x == v.x && kept.y == v.y && kept.z == v.z)
                        v = kept;
                }
                out->m_Vertices[i] = v;
            }
        }
        made.push_back(std::move(out));
    }
    brush.ReleaseFaces();
    std::vector<ZNFACE *> attach;
    attach.reserve(made.size());
    for (const std::unique_ptr<ZNFACE> &face : made)
        attach.push_back(face.get());
    if (brush.AttachFaces(attach.data(), static_cast<DWORD>(attach.size()))) {
        for (std::unique_ptr<ZNFACE> &face : made)
            face.release();
    } else {
        for (std::unique_ptr<ZNFACE> &face : made)
            if (brush.AttachFace(face.get()) >= 0)
                face.release();
    }
    return true;
}

bool CZNPlaneBoolean::PressedFlat(const ZNBRUSH &brush, bool floatStep)
{
    std::vector<const ZNFACE *> faces;
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f) {
        const ZNFACE *face = brush.GetFace(f);
        if (face && face->m_Vertices && face->m_VertexCount > 0)
            faces.push_back(face);
    }
    return OnOnePlane(
        faces.size(), [&](size_t f) { return static_cast<size_t>(faces[f]->m_VertexCount); },
        [&](size_t f, size_t i) { return &faces[f]->m_Vertices[i].x; }, floatStep ? 22 : 38);
}

int CZNPlaneBoolean::CutThroughItself(ZNBRUSH &brush)
{
    CZNPlaneBoolean engine;
    const int solid = engine.AddBrush(brush, false);
    bool crossed = false;
    if (solid < 0 || !engine.FacesCross(engine.Faces(solid), crossed))
        return -1;
    return crossed ? 1 : 0;
}
