#include "scene/bsp_cells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <new>
#include <unordered_map>
#include <utility>

#include "scene/brush.h"
#include "scene/bsp_carve.h"
#include "scene/bsp_polygon.h"
#include "scene/bsp_tree.h"
#include "scene/geometry.h"
#include "scene/position_hash.h"
#include "scene/ring_spikes.h"
#include "scene/triple_product.h"

namespace
{

using Corner = CZNBSPCELLS::Corner;
using Face = CZNBSPCELLS::Face;
using Cell = CZNBSPCELLS::Cell;

// The trees' on-plane distance, here also the thickness of a cell and the distance of corners taken
// as one.
constexpr double kOnPlane = kZnOnPlane;

struct Plane {
    double N[3];
    double D;
    double Distance(const Corner &c) const { return N[0] * c.X + N[1] * c.Y + N[2] * c.Z - D; }
};

bool PlaneOf(const ZNBSPPLANE &p, Plane &out)
{
    const double n[3] = {p.Normal.x, p.Normal.y, p.Normal.z};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    for (int k = 0; k < 3; ++k)
        out.N[k] = n[k] / length;
    out.D = out.N[0] * p.Point.x + out.N[1] * p.Point.y + out.N[2] * p.Point.z;
    return std::isfinite(out.D);
}

enum Side { kFront = 1, kBack = 2, kOn = 3 };

int SideOf(double s)
{
    return s > kOnPlane ? kFront : s < -kOnPlane ? kBack : kOn;
}

bool Before(const Corner &a, const Corner &b)
{
    if (a.X != b.X)
        return a.X < b.X;
    if (a.Y != b.Y)
        return a.Y < b.Y;
    return a.Z < b.Z;
}

bool Same(const Corner &a, const Corner &b)
{
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

// Where the edge a-b crosses the plane (a and b on either side). The position is worked out from
// the lesser end, so the two faces of an edge, which run it the other way, get the same point.
Corner Crossing(const Corner &a, double sa, const Corner &b, double sb)
{
    const bool flip = Before(b, a);
    const Corner &p = flip ? b : a, &q = flip ? a : b;
    const double sp = flip ? sb : sa, sq = flip ? sa : sb;
    const double t = sp / (sp - sq);
    Corner c;
    c.X = p.X + t * (q.X - p.X);
    c.Y = p.Y + t * (q.Y - p.Y);
    c.Z = p.Z + t * (q.Z - p.Z);
    const float u = static_cast<float>(sa / (sa - sb));
    c.U = a.U + u * (b.U - a.U);
    c.V = a.V + u * (b.V - a.V);
    return c;
}

void Bound(Cell &cell)
{
    bool first = true;
    for (const Face &f : cell.Faces)
        for (const Corner &c : f.Ring) {
            const double p[3] = {c.X, c.Y, c.Z};
            for (int k = 0; k < 3; ++k) {
                cell.Lo[k] = first ? p[k] : std::min(cell.Lo[k], p[k]);
                cell.Hi[k] = first ? p[k] : std::max(cell.Hi[k], p[k]);
            }
            first = false;
        }
    if (first)
        for (int k = 0; k < 3; ++k)
            cell.Lo[k] = cell.Hi[k] = 0.0;
}

// A cell that bounds no solid worth a brush: fewer than four faces, or along the normal of one of
// its faces all its corners lie within the tolerance.
bool Thin(const Cell &cell)
{
    if (cell.Faces.size() < 4)
        return true;
    for (const Face &f : cell.Faces) {
        double lo = 0.0, hi = 0.0;
        bool first = true;
        for (const Face &g : cell.Faces)
            for (const Corner &c : g.Ring) {
                const double d = f.Normal[0] * c.X + f.Normal[1] * c.Y + f.Normal[2] * c.Z;
                lo = first ? d : std::min(lo, d);
                hi = first ? d : std::max(hi, d);
                first = false;
            }
        if (hi - lo <= kOnPlane)
            return true;
    }
    return false;
}

bool Meets(const Cell &cell, const ZNBBOX &box)
{
    const double lo[3] = {box.Min.x, box.Min.y, box.Min.z}, hi[3] = {box.Max.x, box.Max.y, box.Max.z};
    for (int k = 0; k < 3; ++k)
        if (cell.Lo[k] > hi[k] + 2 * kOnPlane || cell.Hi[k] < lo[k] - 2 * kOnPlane)
            return false;
    return true;
}

// A ring without repeats in a row (first and last included).
void Tidy(std::vector<Corner> &ring)
{
    std::vector<Corner> kept;
    kept.reserve(ring.size());
    for (const Corner &c : ring)
        if (kept.empty() || !Same(kept.back(), c))
            kept.push_back(c);
    while (kept.size() > 1 && Same(kept.front(), kept.back()))
        kept.pop_back();
    ring = std::move(kept);
}

// Splits a ring by its corners' signed distances s from a line or plane: a corner more than eps
// ahead (s > eps) goes to ahead, one more than eps behind to behind, one within eps to both; where
// an edge runs from one side to the other, its crossing goes to both and to crossed. Both parts
// come out tidied.
template <class Crossed>
void SplitRing(const std::vector<Corner> &ring, const std::vector<double> &s, double eps, std::vector<Corner> &ahead,
               std::vector<Corner> &behind, Crossed crossed)
{
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const bool iAhead = s[i] > eps, iBehind = s[i] < -eps;
        const bool jAhead = s[j] > eps, jBehind = s[j] < -eps;
        if (!iBehind)
            ahead.push_back(ring[i]);
        if (!iAhead)
            behind.push_back(ring[i]);
        if ((iAhead && jBehind) || (iBehind && jAhead)) {
            const Corner c = Crossing(ring[i], s[i], ring[j], s[j]);
            ahead.push_back(c);
            behind.push_back(c);
            crossed(c);
        }
    }
    Tidy(ahead);
    Tidy(behind);
}

// A ring without corners where it turns straight back (the corners before and after are one), as
// a weld leaves where a sliver narrower than the tolerance collapses; empty when fewer than three
// corners are left.
void Unspike(std::vector<Corner> &ring)
{
    const std::vector<int> kept =
        ZnSpikeFree(static_cast<int>(ring.size()), [&ring](int i, int j) { return Same(ring[i], ring[j]); });
    std::vector<Corner> out;
    out.reserve(kept.size());
    for (int i : kept)
        out.push_back(ring[static_cast<size_t>(i)]);
    ring = std::move(out);
}

// The ring of points where a plane meets a convex cell, wound about normal (the plane's normal,
// or its reverse): the points sorted by their angle about their centre in the plane.
std::vector<Corner> CapRing(std::vector<Corner> points, const double normal[3])
{
    double c[3] = {0, 0, 0};
    for (const Corner &p : points) {
        c[0] += p.X;
        c[1] += p.Y;
        c[2] += p.Z;
    }
    for (double &v : c)
        v /= static_cast<double>(points.size());
    // u and v span the plane, u x v = normal.
    const double ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
    double axis[3] = {0, 0, 1};
    if (ax <= ay && ax <= az)
        axis[0] = 1, axis[2] = 0;
    else if (ay < az)
        axis[1] = 1, axis[2] = 0;
    double u[3] = {axis[1] * normal[2] - axis[2] * normal[1], axis[2] * normal[0] - axis[0] * normal[2],
                   axis[0] * normal[1] - axis[1] * normal[0]};
    const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double &x : u)
        x /= ul;
    const double v[3] = {normal[1] * u[2] - normal[2] * u[1], normal[2] * u[0] - normal[0] * u[2],
                         normal[0] * u[1] - normal[1] * u[0]};
    std::vector<std::pair<double, Corner>> byAngle;
    byAngle.reserve(points.size());
    for (const Corner &p : points) {
        const double d[3] = {p.X - c[0], p.Y - c[1], p.Z - c[2]};
        byAngle.emplace_back(std::atan2(d[0] * v[0] + d[1] * v[1] + d[2] * v[2], d[0] * u[0] + d[1] * u[1] + d[2] * u[2]),
                             p);
    }
    std::sort(byAngle.begin(), byAngle.end(), [](const auto &a, const auto &b) {
        return a.first < b.first || (a.first == b.first && Before(a.second, b.second));
    });
    std::vector<Corner> ring;
    ring.reserve(byAngle.size());
    for (const auto &entry : byAngle) {
        Corner p = entry.second;
        p.U = p.V = 0.0f;
        ring.push_back(p);
    }
    return ring;
}

// Splits a convex cell by a plane. kFront or kBack when it lies on that side as a whole (a cell
// within the tolerance of the plane counts as in front), else kOn with both parts made: each
// crossed face split, each part closed by a face on the plane with the properties of cap.
int SplitCell(const Cell &cell, const Plane &plane, Face cap, Cell &front, Cell &back)
{
    bool anyFront = false, anyBack = false;
    std::vector<std::vector<double>> distances(cell.Faces.size());
    for (size_t f = 0; f < cell.Faces.size(); ++f) {
        const Face &face = cell.Faces[f];
        distances[f].resize(face.Ring.size());
        for (size_t i = 0; i < face.Ring.size(); ++i) {
            const double s = plane.Distance(face.Ring[i]);
            distances[f][i] = s;
            const int side = SideOf(s);
            anyFront = anyFront || side == kFront;
            anyBack = anyBack || side == kBack;
        }
    }
    if (!anyBack)
        return kFront;
    if (!anyFront)
        return kBack;

    front.Faces.clear();
    back.Faces.clear();
    std::vector<Corner> onPlane;
    auto addOn = [&](const Corner &c) {
        for (const Corner &o : onPlane)
            if (Same(o, c))
                return;
        onPlane.push_back(c);
    };
    for (size_t f = 0; f < cell.Faces.size(); ++f) {
        const Face &face = cell.Faces[f];
        const std::vector<double> &s = distances[f];
        const size_t n = face.Ring.size();
        bool hasFront = false, hasBack = false;
        for (size_t i = 0; i < n; ++i) {
            const int side = SideOf(s[i]);
            hasFront = hasFront || side == kFront;
            hasBack = hasBack || side == kBack;
            if (side == kOn)
                addOn(face.Ring[i]);
        }
        if (!hasFront && !hasBack) {
            // A face within the tolerance of the plane: it bounds the part its outward normal
            // faces away from.
            const double along =
                face.Normal[0] * plane.N[0] + face.Normal[1] * plane.N[1] + face.Normal[2] * plane.N[2];
            (along > 0.0 ? back : front).Faces.push_back(face);
            continue;
        }
        if (!hasFront) {
            back.Faces.push_back(face);
            continue;
        }
        if (!hasBack) {
            front.Faces.push_back(face);
            continue;
        }
        Face f0 = face, b0 = face;
        f0.Ring.clear();
        b0.Ring.clear();
        SplitRing(face.Ring, s, kOnPlane, f0.Ring, b0.Ring, addOn);
        if (f0.Ring.size() >= 3)
            front.Faces.push_back(std::move(f0));
        if (b0.Ring.size() >= 3)
            back.Faces.push_back(std::move(b0));
    }
    if (onPlane.size() >= 3) {
        Face backCap = cap;
        for (int k = 0; k < 3; ++k)
            backCap.Normal[k] = plane.N[k];
        backCap.Ring = CapRing(onPlane, backCap.Normal);
        Face frontCap = backCap;
        for (int k = 0; k < 3; ++k)
            frontCap.Normal[k] = -plane.N[k];
        std::reverse(frontCap.Ring.begin(), frontCap.Ring.end());
        front.Faces.push_back(std::move(frontCap));
        back.Faces.push_back(std::move(backCap));
    }
    Bound(front);
    Bound(back);
    return kOn;
}

Cell BoxCell(const ZNBBOX &box)
{
    const double lo[3] = {box.Min.x - 1.0, box.Min.y - 1.0, box.Min.z - 1.0};
    const double hi[3] = {box.Max.x + 1.0, box.Max.y + 1.0, box.Max.z + 1.0};
    Corner corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = {(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2], 0.0f, 0.0f};
    static const int rings[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    static const double normals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    Cell cell;
    for (int f = 0; f < 6; ++f) {
        Face face;
        for (int k = 0; k < 4; ++k)
            face.Ring.push_back(corners[rings[f][k]]);
        for (int k = 0; k < 3; ++k)
            face.Normal[k] = normals[f][k];
        face.Property = -1;
        cell.Faces.push_back(std::move(face));
    }
    Bound(cell);
    return cell;
}

// Positions welded at the tolerance: every position is added first, then positions closer than
// the tolerance join one group, also through others (a chain of near positions is one group, so
// that positions that stay apart seldom lie within the tolerance), as long as the group stays
// within twice the tolerance on every axis, so that a row of close corners does not run together
// into one; each takes the position of its group's first. Filed by grid cells as wide as the tolerance; equal positions are filed
// once, and a position is compared with at most kReach positions of each cell around it, so the
// work stays linear however many positions crowd into one place.
class Weld
{
public:
    void Add(const Corner &c)
    {
        const Exact key{c.X, c.Y, c.Z};
        if (m_Index.emplace(key, m_Points.size()).second) {
            m_Points.push_back(c);
            m_Parent.push_back(m_Points.size() - 1);
            m_Lo.push_back({c.X, c.Y, c.Z});
            m_Hi.push_back({c.X, c.Y, c.Z});
        }
    }
    // Groups the positions added; At answers only after this.
    void Join()
    {
        std::unordered_map<uint64_t, std::vector<size_t>> cells;
        cells.reserve(m_Points.size());
        for (size_t i = 0; i < m_Points.size(); ++i) {
            const Corner &c = m_Points[i];
            const int64_t x = Key(c.X), y = Key(c.Y), z = Key(c.Z);
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy)
                    for (int64_t dz = -1; dz <= 1; ++dz) {
                        const auto found = cells.find(Hash(x + dx, y + dy, z + dz));
                        if (found == cells.end())
                            continue;
                        const std::vector<size_t> &ids = found->second;
                        for (size_t k = 0; k < ids.size() && k < kReach; ++k) {
                            const Corner &p = m_Points[ids[k]];
                            const double d[3] = {p.X - c.X, p.Y - c.Y, p.Z - c.Z};
                            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < kOnPlane * kOnPlane)
                                Unite(i, ids[k]);
                        }
                    }
            std::vector<size_t> &mine = cells[Hash(x, y, z)];
            if (mine.size() < kReach)
                mine.push_back(i);
            else
                Unite(i, mine.front()); // a crowded cell is one place, as far as the span allows
        }
    }
    const Corner &At(const Corner &c)
    {
        const auto found = m_Index.find(Exact{c.X, c.Y, c.Z});
        return found == m_Index.end() ? c : m_Points[Root(found->second)];
    }

private:
    static constexpr size_t kReach = 64;
    struct Exact {
        double X, Y, Z;
        bool operator==(const Exact &o) const { return X == o.X && Y == o.Y && Z == o.Z; }
    };
    struct ExactHash {
        size_t operator()(const Exact &e) const
        {
            return static_cast<size_t>(Hash(std::bit_cast<int64_t>(e.X), std::bit_cast<int64_t>(e.Y),
                                            std::bit_cast<int64_t>(e.Z)));
        }
    };
    size_t Root(size_t i)
    {
        while (m_Parent[i] != i) {
            m_Parent[i] = m_Parent[m_Parent[i]];
            i = m_Parent[i];
        }
        return i;
    }
    // The group's first position is its root; groups that would span more than twice the
    // tolerance stay apart.
    void Unite(size_t a, size_t b)
    {
        a = Root(a);
        b = Root(b);
        if (a == b)
            return;
        std::array<double, 3> lo, hi;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(m_Lo[a][k], m_Lo[b][k]);
            hi[k] = std::max(m_Hi[a][k], m_Hi[b][k]);
            if (hi[k] - lo[k] > 2 * kOnPlane)
                return;
        }
        const size_t root = std::min(a, b);
        m_Parent[std::max(a, b)] = root;
        m_Lo[root] = lo;
        m_Hi[root] = hi;
    }
    static int64_t Key(double v) { return static_cast<int64_t>(std::clamp(std::floor(v / kOnPlane), -1e15, 1e15)); }
    static uint64_t Hash(int64_t x, int64_t y, int64_t z) { return ZnPositionHash(x, y, z); }
    std::vector<Corner> m_Points;
    std::vector<size_t> m_Parent;
    std::vector<std::array<double, 3>> m_Lo, m_Hi; // per root, its group's box
    std::unordered_map<Exact, size_t, ExactHash> m_Index;
};

// Puts into each edge of a set of rings the corners of other rings that lie inside it within the
// tolerance, in order along it, as the rings stand before the weld: a crossing that lies on an
// edge of the face beside it then moves with the weld together with that edge's own corners.
// The corners are filed in grid cells about as wide as the median edge, and an edge is walked in
// steps of a cell; an edge that would take more steps than there are corners looks at each
// corner once instead.
class EdgeMend
{
public:
    explicit EdgeMend(const std::vector<std::vector<Corner>> &rings)
    {
        std::vector<double> lengths;
        std::unordered_map<uint64_t, char> seen;
        for (const std::vector<Corner> &ring : rings)
            for (size_t i = 0; i < ring.size(); ++i) {
                lengths.push_back(Length(ring[i], ring[(i + 1) % ring.size()]));
                const Corner &c = ring[i];
                if (seen.emplace(Hash(std::bit_cast<int64_t>(c.X), std::bit_cast<int64_t>(c.Y),
                                      std::bit_cast<int64_t>(c.Z)),
                                 0)
                        .second)
                    m_Points.push_back(c);
            }
        if (!lengths.empty()) {
            std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2),
                             lengths.end());
            m_Step = std::max(m_Step, lengths[lengths.size() / 2]);
        }
        if (!std::isfinite(m_Step))
            m_Step = 4 * kOnPlane;
        for (size_t i = 0; i < m_Points.size(); ++i)
            m_Cells[CellOf(m_Points[i])].push_back(i);
    }
    // The ring with the corners that lie inside its edges put in.
    std::vector<Corner> Mended(const std::vector<Corner> &ring)
    {
        std::vector<Corner> out;
        out.reserve(ring.size());
        std::vector<std::pair<double, size_t>> inside;
        for (size_t i = 0; i < ring.size(); ++i) {
            const Corner &a = ring[i], &b = ring[(i + 1) % ring.size()];
            out.push_back(a);
            const double length = Length(a, b);
            if (!(length >= 2 * kOnPlane) || !std::isfinite(length))
                continue;
            inside.clear();
            const double d[3] = {(b.X - a.X) / length, (b.Y - a.Y) / length, (b.Z - a.Z) / length};
            auto test = [&](size_t id) {
                const Corner &p = m_Points[id];
                const double w[3] = {p.X - a.X, p.Y - a.Y, p.Z - a.Z};
                const double t = w[0] * d[0] + w[1] * d[1] + w[2] * d[2];
                if (t < kOnPlane || t > length - kOnPlane)
                    return;
                const double off[3] = {w[0] - d[0] * t, w[1] - d[1] * t, w[2] - d[2] * t};
                if (off[0] * off[0] + off[1] * off[1] + off[2] * off[2] < kOnPlane * kOnPlane)
                    inside.emplace_back(t, id);
            };
            const double steps = std::ceil(length / m_Step);
            if (steps > static_cast<double>(m_Points.size())) {
                for (size_t id = 0; id < m_Points.size(); ++id)
                    test(id);
            } else {
                m_Visited.clear();
                for (int s = 0; s <= static_cast<int>(steps); ++s) {
                    const double t = std::min(length, s * m_Step);
                    const Corner at = {a.X + d[0] * t, a.Y + d[1] * t, a.Z + d[2] * t, 0.0f, 0.0f};
                    const int64_t x = Key(at.X), y = Key(at.Y), z = Key(at.Z);
                    for (int64_t dx = -1; dx <= 1; ++dx)
                        for (int64_t dy = -1; dy <= 1; ++dy)
                            for (int64_t dz = -1; dz <= 1; ++dz) {
                                const uint64_t key = Hash(x + dx, y + dy, z + dz);
                                if (!m_Visited.emplace(key, 0).second)
                                    continue;
                                const auto found = m_Cells.find(key);
                                if (found != m_Cells.end())
                                    for (size_t id : found->second)
                                        test(id);
                            }
                }
            }
            std::sort(inside.begin(), inside.end());
            double last = 0.0;
            for (const auto &[t, id] : inside) {
                if (t - last < kOnPlane)
                    continue;
                Corner c = m_Points[id];
                const float f = static_cast<float>(t / length);
                c.U = a.U + f * (b.U - a.U);
                c.V = a.V + f * (b.V - a.V);
                out.push_back(c);
                last = t;
            }
        }
        return out;
    }

private:
    static double Length(const Corner &a, const Corner &b)
    {
        return std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y) + (b.Z - a.Z) * (b.Z - a.Z));
    }
    int64_t Key(double v) const { return static_cast<int64_t>(std::clamp(std::floor(v / m_Step), -1e15, 1e15)); }
    uint64_t CellOf(const Corner &c) const { return Hash(Key(c.X), Key(c.Y), Key(c.Z)); }
    static uint64_t Hash(int64_t x, int64_t y, int64_t z) { return ZnPositionHash(x, y, z); }
    double m_Step = 4 * kOnPlane;
    std::vector<Corner> m_Points;
    std::unordered_map<uint64_t, std::vector<size_t>> m_Cells;
    std::unordered_map<uint64_t, char> m_Visited;
};

double Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The parts of ring outside the convex ring g (both in one plane, g wound about gNormal), as
// convex rings appended to out.
void Subtract(const std::vector<Corner> &ring, const Face &g, std::vector<std::vector<Corner>> &out)
{
    constexpr double kEps = 1e-9;
    std::vector<Corner> rest = ring;
    const size_t m = g.Ring.size();
    for (size_t e = 0; e < m && rest.size() >= 3; ++e) {
        const Corner &a = g.Ring[e], &b = g.Ring[(e + 1) % m];
        const double edge[3] = {b.X - a.X, b.Y - a.Y, b.Z - a.Z};
        // Inward: normal x edge, for a ring wound about its normal.
        double w[3] = {g.Normal[1] * edge[2] - g.Normal[2] * edge[1], g.Normal[2] * edge[0] - g.Normal[0] * edge[2],
                       g.Normal[0] * edge[1] - g.Normal[1] * edge[0]};
        const double length = std::sqrt(Dot(w, w));
        if (!(length > 1e-12))
            continue;
        for (double &x : w)
            x /= length;
        std::vector<double> s(rest.size());
        bool anyOut = false, anyIn = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            const double d[3] = {rest[i].X - a.X, rest[i].Y - a.Y, rest[i].Z - a.Z};
            s[i] = Dot(w, d);
            anyOut = anyOut || s[i] < -kEps;
            anyIn = anyIn || s[i] > kEps;
        }
        if (!anyOut)
            continue;
        if (!anyIn) {
            out.push_back(rest);
            return;
        }
        std::vector<Corner> outside, inside;
        SplitRing(rest, s, kEps, inside, outside, [](const Corner &) {});
        if (outside.size() >= 3)
            out.push_back(std::move(outside));
        rest = std::move(inside);
    }
    // What is left lies inside g.
}

bool Overlap(const double alo[3], const double ahi[3], const double blo[3], const double bhi[3])
{
    for (int k = 0; k < 3; ++k)
        if (alo[k] > bhi[k] + kOnPlane || ahi[k] < blo[k] - kOnPlane)
            return false;
    return true;
}

void FaceBounds(const Face &f, double lo[3], double hi[3])
{
    for (size_t i = 0; i < f.Ring.size(); ++i) {
        const double p[3] = {f.Ring[i].X, f.Ring[i].Y, f.Ring[i].Z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = i == 0 ? p[k] : std::min(lo[k], p[k]);
            hi[k] = i == 0 ? p[k] : std::max(hi[k], p[k]);
        }
    }
}


} // namespace

CZNBSPCELLS::CZNBSPCELLS() = default;
CZNBSPCELLS::~CZNBSPCELLS() = default;

LONG CZNBSPCELLS::Property(const CZNBSPPOLYGON &polygon)
{
    auto copy = std::make_unique<CZNBSPPOLYGON>();
    copy->CopyProperties(polygon);
    copy->m_Deleted = 0;
    copy->m_Next = nullptr;
    m_Properties.push_back(std::move(copy));
    return static_cast<LONG>(m_Properties.size() - 1);
}

bool CZNBSPCELLS::AddBrush(ZNBRUSH &brush, CZNBSPTREE &own)
{
    try {
        // Convex: every corner behind or on every face's plane.
        bool convex = true;
        DWORD faces = 0;
        for (DWORD f = 0; f < brush.GetFaceCount() && convex; ++f) {
            const ZNFACE *face = brush.GetFace(f);
            if (face->GetVertexCount() < 3 || !face->m_Vertices)
                continue;
            ++faces;
            const D3DXVECTOR3 n = face->m_Normal;
            const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
            if (!(length > 0.5)) {
                convex = false;
                break;
            }
            const Corner p0 = {face->m_Vertices[0].x, face->m_Vertices[0].y, face->m_Vertices[0].z, 0, 0};
            for (DWORD g = 0; g < brush.GetFaceCount() && convex; ++g) {
                const ZNFACE *other = brush.GetFace(g);
                for (short v = 0; v < other->GetVertexCount() && convex; ++v) {
                    const ZNVERTEX &x = other->m_Vertices[v];
                    const double d = (n.x * (x.x - p0.X) + n.y * (x.y - p0.Y) + n.z * (x.z - p0.Z)) / length;
                    convex = d <= kOnPlane && std::isfinite(d);
                }
            }
        }
        if (faces == 0)
            return true;
        if (!convex) {
            if (!own.BuildFromBrush(&brush))
                return false;
            return AddTree(own, brush.GetBoundingBox(1));
        }
        Cell cell;
        for (DWORD f = 0; f < brush.GetFaceCount(); ++f) {
            const ZNFACE *face = brush.GetFace(f);
            if (face->GetVertexCount() < 3 || !face->m_Vertices)
                continue;
            CZNBSPPOLYGON properties;
            properties.CopyFaceProperties(*face);
            Face out;
            out.Property = Property(properties);
            const D3DXVECTOR3 n = face->m_Normal;
            const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
            out.Normal[0] = n.x / length;
            out.Normal[1] = n.y / length;
            out.Normal[2] = n.z / length;
            for (short v = 0; v < face->GetVertexCount(); ++v) {
                const ZNVERTEX &x = face->m_Vertices[v];
                out.Ring.push_back({x.x, x.y, x.z, x.tu, x.tv});
            }
            Tidy(out.Ring);
            if (out.Ring.size() >= 3)
                cell.Faces.push_back(std::move(out));
        }
        Bound(cell);
        if (!Thin(cell))
            m_Cells.push_back(std::move(cell));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool CZNBSPCELLS::AddTree(const CZNBSPTREE &tree, const ZNBBOX &box)
{
    try {
        if (tree.m_RootNode < 0)
            return true;
        // The solid's own planes cut nothing away from it.
        const bool split = m_Split;
        ZNBSPCARVER self = {const_cast<CZNBSPTREE *>(&tree), box};
        const bool ok = CutCell(BoxCell(box), self, tree.m_RootNode, true, true, m_Cells);
        m_Split = split;
        return ok;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool CZNBSPCELLS::Cut(const ZNBSPCARVER &tool, bool keepInside, bool faces, LONG from)
{
    try {
        std::vector<Cell> kept;
        const bool usable = tool.Tree && tool.Tree->m_RootNode >= 0;
        for (Cell &cell : m_Cells) {
            if (!usable || !Meets(cell, tool.Box)) {
                if (!keepInside)
                    kept.push_back(std::move(cell));
                continue;
            }
            if (!CutCell(std::move(cell), tool, from < 0 ? tool.Tree->m_RootNode : from, keepInside, faces, kept))
                return false;
        }
        m_Cells = std::move(kept);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool CZNBSPCELLS::CutCell(Cell cell, const ZNBSPCARVER &tool, LONG from, bool keepInside, bool faces,
                          std::vector<Cell> &kept)
{
    const CZNBSPTREE &tree = *tool.Tree;
    std::vector<std::pair<Cell, LONG>> stack;
    stack.emplace_back(std::move(cell), from);
    while (!stack.empty()) {
        Cell piece = std::move(stack.back().first);
        const LONG node = stack.back().second;
        stack.pop_back();
        if (node < 0 || static_cast<DWORD>(node) >= tree.m_NodeCount)
            return false;
        const ZNBSPNODE &split = tree.m_Nodes[node];
        if (split.Plane < 0 || static_cast<DWORD>(split.Plane) >= tree.m_PlaneCount)
            return false;
        Plane plane;
        if (!PlaneOf(tree.m_Planes[split.Plane], plane))
            return false;
        // The front side's leaves are empty space, a back child of -1 is solid.
        auto onward = [&](Cell part, bool toFront) {
            if (toFront ? split.FrontIsLeaf != 0 : split.Back == -1) {
                if (toFront != keepInside)
                    kept.push_back(std::move(part));
                return;
            }
            stack.emplace_back(std::move(part), toFront ? split.Front : split.Back);
        };
        Face cap;
        cap.Property = -1;
        if (faces) {
            const auto key = std::make_pair(&tree, split.Plane);
            const auto known = m_PlaneProperties.find(key);
            if (known != m_PlaneProperties.end()) {
                cap.Property = known->second;
            } else {
                const size_t p = static_cast<size_t>(split.Plane);
                const LONG source = p < tree.m_PlaneFaces.size() ? tree.m_PlaneFaces[p] : -1;
                if (source >= 0 && static_cast<DWORD>(source) < tree.m_PolygonCount)
                    cap.Property = Property(*tree.m_Polygons[source]);
                m_PlaneProperties[key] = cap.Property;
            }
        }
        Cell front, back;
        const int side = SplitCell(piece, plane, cap, front, back);
        if (side == kFront) {
            onward(std::move(piece), true);
        } else if (side == kBack) {
            onward(std::move(piece), false);
        } else {
            m_Split = true;
            if (!Thin(front))
                onward(std::move(front), true);
            if (!Thin(back))
                onward(std::move(back), false);
        }
    }
    return true;
}

double CZNBSPCELLS::Volume(const double about[3]) const
{
    double total = 0.0;
    for (const Cell &cell : m_Cells)
        for (const Face &f : cell.Faces)
            for (size_t i = 1; i + 1 < f.Ring.size(); ++i) {
                const Corner &a = f.Ring[0], &b = f.Ring[i], &c = f.Ring[i + 1];
                const double p[3] = {a.X - about[0], a.Y - about[1], a.Z - about[2]};
                const double q[3] = {b.X - about[0], b.Y - about[1], b.Z - about[2]};
                const double r[3] = {c.X - about[0], c.Y - about[1], c.Z - about[2]};
                total += ZnTripleProduct(p, q, r);
            }
    return total / 6.0;
}

void CZNBSPCELLS::Take(CZNBSPCELLS &other)
{
    // Property indices of other's faces move past this one's.
    const LONG shift = static_cast<LONG>(m_Properties.size());
    for (auto &p : other.m_Properties)
        m_Properties.push_back(std::move(p));
    other.m_Properties.clear();
    for (Cell &cell : other.m_Cells) {
        for (Face &f : cell.Faces)
            if (f.Property >= 0)
                f.Property += shift;
        m_Cells.push_back(std::move(cell));
    }
    other.m_Cells.clear();
    other.m_PlaneProperties.clear();
    m_Split = m_Split || other.m_Split;
}

bool CZNBSPCELLS::Emit(const std::vector<const Face *> &faces, CZNBSPTREE &tree, bool mend) const
{
    try {
        std::vector<std::vector<Corner>> rings;
        rings.reserve(faces.size());
        for (const Face *face : faces)
            rings.push_back(face->Ring);
        if (mend) {
            EdgeMend mending(rings);
            for (std::vector<Corner> &ring : rings)
                ring = mending.Mended(ring);
        }
        Weld weld;
        for (const std::vector<Corner> &ring : rings)
            for (const Corner &c : ring)
                weld.Add(c);
        weld.Join();
        for (size_t f = 0; f < faces.size(); ++f) {
            const Face *face = faces[f];
            std::vector<Corner> ring;
            ring.reserve(rings[f].size());
            for (const Corner &c : rings[f]) {
                Corner at = weld.At(c);
                at.U = c.U;
                at.V = c.V;
                ring.push_back(at);
            }
            Unspike(ring);
            if (ring.size() < 3)
                continue;
            if (ring.size() > 0x7FFF)
                return false; // more corners than a face holds: the piece cannot be made
            const float n[3] = {static_cast<float>(face->Normal[0]), static_cast<float>(face->Normal[1]),
                                static_cast<float>(face->Normal[2])};
            std::vector<ZNVERTEX> vertices;
            vertices.reserve(ring.size());
            for (const Corner &c : ring) {
                ZNVERTEX v = MakeVertexFromFloats(static_cast<float>(c.X), static_cast<float>(c.Y),
                                                  static_cast<float>(c.Z), n[0], n[1], n[2]);
                v.tu = c.U;
                v.tv = c.V;
                vertices.push_back(v);
            }
            CZNBSPPOLYGON polygon;
            if (face->Property >= 0)
                polygon.CopyProperties(*m_Properties[static_cast<size_t>(face->Property)]);
            polygon.m_Normal = D3DXVECTOR3(n[0], n[1], n[2]);
            polygon.m_FrontFragment = polygon.m_BackFragment = -1;
            polygon.m_Deleted = 0;
            if (!polygon.SetVertices(vertices.data(), static_cast<int>(vertices.size())))
                return false;
            CZNBSPPOLYGON *copy = tree.AddPolygonCopy(nullptr, &polygon);
            if (!copy || copy->m_VertexCount != polygon.m_VertexCount)
                return false;
        }
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool CZNBSPCELLS::CellPolygons(size_t i, CZNBSPTREE &tree) const
{
    if (i >= m_Cells.size())
        return false;
    try {
        std::vector<const Face *> faces;
        for (const Face &f : m_Cells[i].Faces)
            faces.push_back(&f);
        return Emit(faces, tree, false);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool CZNBSPCELLS::SurfacePolygons(CZNBSPTREE &tree) const
{
    try {
        // The faces by their planes: direction and offset, in steps that a face within the
        // tolerance of another's plane, facing the other way, is found among the neighbours.
        struct Filed {
            const Face *F;
            double D;
        };
        auto offset = [](const Face &f) {
            double d = 0.0;
            for (const Corner &c : f.Ring)
                d += f.Normal[0] * c.X + f.Normal[1] * c.Y + f.Normal[2] * c.Z;
            return d / static_cast<double>(f.Ring.size());
        };
        auto key = [](int64_t x, int64_t y, int64_t z, int64_t d) {
            uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
            h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull;
            h ^= static_cast<uint64_t>(d) * 0x27D4EB2F165667C5ull;
            return h ^ (h >> 31);
        };
        constexpr double kDirectionStep = 64.0, kOffsetStep = 4.0 * kOnPlane;
        std::unordered_map<uint64_t, std::vector<Filed>> byPlane;
        for (const Cell &cell : m_Cells)
            for (const Face &f : cell.Faces) {
                const double d = offset(f);
                byPlane[key(std::llround(f.Normal[0] * kDirectionStep), std::llround(f.Normal[1] * kDirectionStep),
                            std::llround(f.Normal[2] * kDirectionStep),
                            static_cast<int64_t>(std::floor(d / kOffsetStep)))]
                    .push_back({&f, d});
            }
        // The faces of other cells over a face, facing the other way: their cells lie across it.
        auto facingOf = [&](const Face &f, std::vector<const Face *> &facing) {
            facing.clear();
            const double d = -offset(f);
            const int64_t n[3] = {std::llround(-f.Normal[0] * kDirectionStep),
                                  std::llround(-f.Normal[1] * kDirectionStep),
                                  std::llround(-f.Normal[2] * kDirectionStep)};
            const int64_t q = static_cast<int64_t>(std::floor(d / kOffsetStep));
            double lo[3], hi[3];
            FaceBounds(f, lo, hi);
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy)
                    for (int64_t dz = -1; dz <= 1; ++dz)
                        for (int64_t dd = -1; dd <= 1; ++dd) {
                            const auto found = byPlane.find(key(n[0] + dx, n[1] + dy, n[2] + dz, q + dd));
                            if (found == byPlane.end())
                                continue;
                            for (const Filed &g : found->second) {
                                if (Dot(f.Normal, g.F->Normal) > -0.9999 || std::fabs(g.D - d) > kOnPlane)
                                    continue;
                                // One face within the tolerance of the other's plane.
                                bool on = true, onOther = true;
                                for (const Corner &c : g.F->Ring)
                                    on = on && std::fabs(f.Normal[0] * c.X + f.Normal[1] * c.Y + f.Normal[2] * c.Z +
                                                         d) <= kOnPlane;
                                for (const Corner &c : f.Ring)
                                    onOther = onOther && std::fabs(g.F->Normal[0] * c.X + g.F->Normal[1] * c.Y +
                                                                   g.F->Normal[2] * c.Z - g.D) <= kOnPlane;
                                on = on || onOther;
                                double glo[3], ghi[3];
                                FaceBounds(*g.F, glo, ghi);
                                if (on && Overlap(lo, hi, glo, ghi))
                                    facing.push_back(g.F);
                            }
                        }
        };
        std::vector<const Face *> surface;
        std::deque<Face> parts;
        for (const Cell &cell : m_Cells)
            for (const Face &f : cell.Faces) {
                std::vector<const Face *> facing;
                facingOf(f, facing);
                if (facing.empty()) {
                    surface.push_back(&f);
                    continue;
                }
                // The parts of the face no cell on the other side covers.
                std::vector<std::vector<Corner>> rings = {f.Ring};
                for (const Face *g : facing) {
                    std::vector<std::vector<Corner>> left;
                    for (const std::vector<Corner> &ring : rings)
                        Subtract(ring, *g, left);
                    rings = std::move(left);
                    if (rings.empty())
                        break;
                }
                for (std::vector<Corner> &ring : rings) {
                    Face part = f;
                    part.Ring = std::move(ring);
                    parts.push_back(std::move(part));
                    surface.push_back(&parts.back());
                }
            }
        return Emit(surface, tree, true);
    } catch (const std::bad_alloc &) {
        return false;
    }
}
