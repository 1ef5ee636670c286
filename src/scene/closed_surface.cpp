#include "scene/closed_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "scene/position_hash.h"

namespace
{

bool Finite(const D3DXVECTOR3 &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

uint32_t BitsOf(float v)
{
    v += 0.0f; // -0 becomes 0
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

struct Vec {
    double x = 0, y = 0, z = 0;
};

Vec Sub(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b)
{
    return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z};
}

double Dot(const Vec &a, const Vec &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

std::string Describe(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b)
{
    return "(" + std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(a.z) + ")-(" +
           std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.z) + ")";
}

uint64_t EdgeKey(int a, int b)
{
    return (uint64_t(uint32_t(std::min(a, b))) << 32) | uint32_t(std::max(a, b));
}

// A face with area, for the overlap test: its corner numbers, unit normal and box.
struct Flat {
    const std::vector<int> *Ids = nullptr;
    Vec Normal; // unit
    D3DXVECTOR3 Lo, Hi;
};

using P2 = std::pair<double, double>;

double Cross(const P2 &o, const P2 &a, const P2 &b)
{
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

double Length(const P2 &a, const P2 &b)
{
    return std::hypot(b.first - a.first, b.second - a.second);
}

// True when p lies inside the polygon and farther than slack from each of its edges.
bool StrictlyInside(const P2 &p, const std::vector<P2> &ring, double slack)
{
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const P2 &a = ring[j], &b = ring[i];
        const double length = Length(a, b);
        const double t =
            length > 0.0 ? ((p.first - a.first) * (b.first - a.first) + (p.second - a.second) * (b.second - a.second)) /
                               (length * length)
                         : 0.0;
        const P2 nearest = {a.first + (b.first - a.first) * std::clamp(t, 0.0, 1.0),
                            a.second + (b.second - a.second) * std::clamp(t, 0.0, 1.0)};
        if (Length(p, nearest) <= slack)
            return false;
        if ((a.second > p.second) != (b.second > p.second) &&
            p.first < a.first + (b.first - a.first) * (p.second - a.second) / (b.second - a.second))
            in = !in;
    }
    return in;
}

// A point inside the polygon, away from its edges: the mean of its corners, or else the middle of
// a corner's triangle with its neighbours; false when none is found (no area to speak of).
bool InnerPoint(const std::vector<P2> &ring, double slack, P2 &out)
{
    P2 mean = {0.0, 0.0};
    for (const P2 &p : ring) {
        mean.first += p.first / double(ring.size());
        mean.second += p.second / double(ring.size());
    }
    if (StrictlyInside(mean, ring, slack)) {
        out = mean;
        return true;
    }
    const size_t n = ring.size();
    for (size_t k = 0; k < n; ++k) {
        const P2 &a = ring[(k + n - 1) % n], &b = ring[k], &c = ring[(k + 1) % n];
        const P2 middle = {(a.first + b.first + c.first) / 3.0, (a.second + b.second + c.second) / 3.0};
        if (StrictlyInside(middle, ring, slack)) {
            out = middle;
            return true;
        }
    }
    return false;
}

// True when the segments cross each other at a point inside both, each pair of ends farther than
// slack from the other's line.
bool Cross(const P2 &a1, const P2 &a2, const P2 &b1, const P2 &b2, double slack)
{
    const double la = Length(a1, a2), lb = Length(b1, b2);
    if (la <= slack || lb <= slack)
        return false;
    const double d1 = Cross(a1, a2, b1) / la, d2 = Cross(a1, a2, b2) / la;
    const double d3 = Cross(b1, b2, a1) / lb, d4 = Cross(b1, b2, a2) / lb;
    return ((d1 > slack && d2 < -slack) || (d1 < -slack && d2 > slack)) &&
           ((d3 > slack && d4 < -slack) || (d3 < -slack && d4 > slack));
}

// True when the insides of two polygons on one plane share some area.
bool Overlap(const std::vector<P2> &a, const std::vector<P2> &b, double slack)
{
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            if (Cross(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()], slack))
                return true;
    for (const P2 &p : a)
        if (StrictlyInside(p, b, slack))
            return true;
    for (const P2 &p : b)
        if (StrictlyInside(p, a, slack))
            return true;
    // No edge crosses and no corner lies inside the other: either one holds the other, or they
    // only touch.
    P2 inner;
    return (InnerPoint(a, slack, inner) && StrictlyInside(inner, b, slack)) ||
           (InnerPoint(b, slack, inner) && StrictlyInside(inner, a, slack));
}

} // namespace

size_t CZNClosedSurface::KeyHash::operator()(const Key &k) const
{
    return static_cast<size_t>(ZnPositionHash(k.X, k.Y, k.Z));
}

int CZNClosedSurface::Id(const D3DXVECTOR3 &p)
{
    const auto [at, fresh] = m_Ids.emplace(Key{BitsOf(p.x), BitsOf(p.y), BitsOf(p.z)}, int(m_Points.size()));
    if (fresh)
        m_Points.push_back(p);
    return at->second;
}

void CZNClosedSurface::AddFace(const D3DXVECTOR3 *corners, int count)
{
    Ring ring;
    for (int i = 0; i < count; ++i) {
        const D3DXVECTOR3 &p = corners[i];
        if (!Finite(p)) {
            ring.Finite = false;
            continue;
        }
        m_Magnitude = std::max({m_Magnitude, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        const int id = Id(p);
        if (ring.Ids.empty() || ring.Ids.back() != id)
            ring.Ids.push_back(id);
    }
    while (ring.Ids.size() > 1 && ring.Ids.front() == ring.Ids.back())
        ring.Ids.pop_back();
    m_Rings.push_back(std::move(ring));
}

double CZNClosedSurface::EdgeSlack() const
{
    // A float step at magnitude m is at most m * 2^-23. A corner worked out on an edge and rounded
    // to float lies under a step off the edge's line through the rounded ends: two steps cover it.
    return std::ldexp(std::max(double(m_Magnitude), 1.0), -22);
}

double CZNClosedSurface::PlaneSlack() const
{
    // Faces on one plane have their stored corners on it exactly; only the double arithmetic of
    // the test, far below a float step, is allowed for.
    return std::ldexp(std::max(double(m_Magnitude), 1.0), -40);
}

bool CZNClosedSurface::Closed(bool cutEdges, std::string *why) const
{
    size_t faces = 0;
    for (const Ring &ring : m_Rings) {
        if (!ring.Finite) {
            if (why)
                *why = "a corner is not a finite number";
            return false;
        }
        faces += ring.Ids.size() >= 3 ? 1 : 0;
    }
    if (faces < 4) {
        if (why)
            *why = "fewer than four faces with three corners";
        return false;
    }
    return Balanced(cutEdges, why) && !Overlapping(why);
}

bool CZNClosedSurface::Balanced(bool cutEdges, std::string *why) const
{
    // Per edge, how often it is run from its lesser-numbered end less how often the other way.
    std::unordered_map<uint64_t, int> net;
    const auto run = [&net](int a, int b, int times) { net[EdgeKey(a, b)] += a < b ? times : -times; };
    for (const Ring &ring : m_Rings)
        if (ring.Ids.size() >= 3)
            for (size_t k = 0; k < ring.Ids.size(); ++k)
                run(ring.Ids[k], ring.Ids[(k + 1) % ring.Ids.size()], 1);
    std::unordered_set<uint64_t> uneven;
    for (const auto &[key, count] : net)
        if (count != 0)
            uneven.insert(key);
    if (!uneven.empty() && cutEdges) {
        // An uneven edge is cut at the corners inside it, all of them ends of uneven edges too
        // (a T-junction leaves both sides uneven), and counted as the chain of its pieces. Edges
        // that pair up need no cutting: a corner inside one lies inside its partner too.
        std::vector<int> ends;
        for (uint64_t key : uneven) {
            ends.push_back(int(key >> 32));
            ends.push_back(int(key & 0xFFFFFFFFu));
        }
        std::sort(ends.begin(), ends.end());
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
        // The ends sorted along the axis they spread most on: an edge looks only at those within
        // its own span on that axis.
        int axis = 0;
        {
            float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
            for (size_t i = 0; i < ends.size(); ++i)
                for (int k = 0; k < 3; ++k) {
                    const float v = (&m_Points[size_t(ends[i])].x)[k];
                    lo[k] = i == 0 ? v : std::min(lo[k], v);
                    hi[k] = i == 0 ? v : std::max(hi[k], v);
                }
            for (int k = 1; k < 3; ++k)
                if (hi[k] - lo[k] > hi[axis] - lo[axis])
                    axis = k;
        }
        const auto along = [this, axis](int id) { return double((&m_Points[size_t(id)].x)[axis]); };
        std::sort(ends.begin(), ends.end(), [&along](int a, int b) { return along(a) < along(b); });
        const double slack = EdgeSlack();
        std::vector<std::pair<double, int>> chain;
        for (const Ring &ring : m_Rings) {
            if (ring.Ids.size() < 3)
                continue;
            for (size_t k = 0; k < ring.Ids.size(); ++k) {
                const int a = ring.Ids[k], b = ring.Ids[(k + 1) % ring.Ids.size()];
                if (!uneven.count(EdgeKey(a, b)))
                    continue;
                const Vec d = Sub(m_Points[size_t(b)], m_Points[size_t(a)]);
                const double length = std::sqrt(Dot(d, d));
                chain.clear();
                const double lo = std::min(along(a), along(b)) - slack, hi = std::max(along(a), along(b)) + slack;
                const auto first = std::lower_bound(ends.begin(), ends.end(), lo,
                                                    [&along](int id, double v) { return along(id) < v; });
                for (auto it = first; it != ends.end() && along(*it) <= hi; ++it) {
                    const int c = *it;
                    if (c == a || c == b)
                        continue;
                    const Vec w = Sub(m_Points[size_t(c)], m_Points[size_t(a)]);
                    const double t = Dot(w, d) / length;
                    if (!(t > slack && t < length - slack))
                        continue;
                    const Vec off = {w.x - d.x * t / length, w.y - d.y * t / length, w.z - d.z * t / length};
                    if (Dot(off, off) <= slack * slack)
                        chain.emplace_back(t, c);
                }
                if (chain.empty())
                    continue;
                std::sort(chain.begin(), chain.end());
                run(a, b, -1);
                int from = a;
                for (const auto &[t, c] : chain) {
                    run(from, c, 1);
                    from = c;
                }
                run(from, b, 1);
            }
        }
    }
    for (const auto &[key, count] : net)
        if (count != 0) {
            if (why) {
                const int lo = int(key >> 32), hi = int(key & 0xFFFFFFFFu);
                *why = "edge " + Describe(m_Points[size_t(lo)], m_Points[size_t(hi)]) + " run " +
                       std::to_string(std::abs(count)) + " more times " + (count > 0 ? "forward" : "backward");
            }
            return false;
        }
    return true;
}

bool CZNClosedSurface::Overlapping(std::string *why) const
{
    const double slack = PlaneSlack();
    // Insides that share only a strip narrower than the rounding of stored corners do not overlap:
    // a face that thin (a sliver a move rounded the other way round) is no area the floats hold.
    const double narrow = EdgeSlack();
    std::vector<Flat> flats;
    for (const Ring &ring : m_Rings) {
        if (ring.Ids.size() < 3)
            continue;
        // Newell's normal, about the first corner.
        const D3DXVECTOR3 &o = m_Points[size_t(ring.Ids[0])];
        Vec normal;
        Flat flat;
        flat.Ids = &ring.Ids;
        flat.Lo = flat.Hi = o;
        for (size_t k = 0; k < ring.Ids.size(); ++k) {
            const D3DXVECTOR3 &p = m_Points[size_t(ring.Ids[k])];
            const Vec a = Sub(p, o), b = Sub(m_Points[size_t(ring.Ids[(k + 1) % ring.Ids.size()])], o);
            normal.x += a.y * b.z - a.z * b.y;
            normal.y += a.z * b.x - a.x * b.z;
            normal.z += a.x * b.y - a.y * b.x;
            flat.Lo = D3DXVECTOR3(std::min(flat.Lo.x, p.x), std::min(flat.Lo.y, p.y), std::min(flat.Lo.z, p.z));
            flat.Hi = D3DXVECTOR3(std::max(flat.Hi.x, p.x), std::max(flat.Hi.y, p.y), std::max(flat.Hi.z, p.z));
        }
        const double length = std::sqrt(Dot(normal, normal));
        if (!(length > 0.0))
            continue; // no area: overlaps nothing
        flat.Normal = {normal.x / length, normal.y / length, normal.z / length};
        flats.push_back(std::move(flat));
    }
    // Pairs whose boxes meet, swept along x; of those, pairs on one plane are laid flat in the
    // two coordinates the plane's normal leans on least, and tried.
    std::vector<size_t> order(flats.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&flats](size_t i, size_t j) { return flats[i].Lo.x < flats[j].Lo.x; });
    const auto meet = [slack](const Flat &a, const Flat &b) {
        return a.Lo.y <= b.Hi.y + slack && b.Lo.y <= a.Hi.y + slack && a.Lo.z <= b.Hi.z + slack &&
               b.Lo.z <= a.Hi.z + slack;
    };
    const auto onPlaneOf = [this, slack](const Flat &plane, const Flat &other) {
        const D3DXVECTOR3 &at = m_Points[size_t((*plane.Ids)[0])];
        for (int id : *other.Ids)
            if (std::fabs(Dot(plane.Normal, Sub(m_Points[size_t(id)], at))) > slack)
                return false;
        return true;
    };
    const auto laidFlat = [this](const Flat &plane, const Flat &face) {
        const double ax = std::fabs(plane.Normal.x), ay = std::fabs(plane.Normal.y), az = std::fabs(plane.Normal.z);
        const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
        std::vector<P2> corners;
        for (int id : *face.Ids) {
            const D3DXVECTOR3 &p = m_Points[size_t(id)];
            corners.emplace_back(drop == 0 ? p.y : p.x, drop == 2 ? p.y : p.z);
        }
        return corners;
    };
    for (size_t oi = 0; oi < order.size(); ++oi) {
        const Flat &a = flats[order[oi]];
        for (size_t oj = oi + 1; oj < order.size() && flats[order[oj]].Lo.x <= a.Hi.x + slack; ++oj) {
            const Flat &b = flats[order[oj]];
            if (!meet(a, b) || std::fabs(Dot(a.Normal, b.Normal)) < 1.0 - 1e-9 || !onPlaneOf(a, b) ||
                !onPlaneOf(b, a) || !Overlap(laidFlat(a, a), laidFlat(a, b), narrow))
                continue;
            if (why)
                *why = "faces at " + Describe(m_Points[size_t((*a.Ids)[0])], m_Points[size_t((*b.Ids)[0])]) +
                       " overlap on one plane";
            return true;
        }
    }
    return false;
}
