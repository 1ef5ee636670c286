#include "scene/plane_boolean.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <map>
#include <random>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "scene/brush.h"
#include "scene/face.h"
#include "scene/plane_predicates.h"

namespace
{

using Polygons = CZNPlaneBoolean::Polygons;

bool SamePoint(const float a[3], const float b[3])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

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

// A hash of a vertex's position, equal for equal positions (0 and -0 apart).
uint64_t Key(const ZNVERTEX &v)
{
    uint32_t b[3];
    std::memcpy(&b[0], &v.x, 4);
    std::memcpy(&b[1], &v.y, 4);
    std::memcpy(&b[2], &v.z, 4);
    return (uint64_t(b[0]) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(b[1]) * 0xC2B2AE3D27D4EB4Full) ^
           (uint64_t(b[2]) << 1) ^ (uint64_t(b[2]) >> 31);
}

// A corner of an output face: its float point and, unless that point is the corner exactly (a
// corner of a face copied whole), the three planes that meet there.
struct OutCorner {
    float P[3];
    uint32_t S = 0, A = 0, B = 0;
    bool Planes = false;
    ZnApproxPoint Near{{0, 0, 0}, -1}; // the point in double, when known
};

struct OutFace {
    std::vector<OutCorner> Corners;
    const CZNPlanePolygon *Polygon = nullptr; // null for a face copied whole
    const ZNFACE *Face = nullptr;             // the face whose properties (or bytes) it takes
};

using Key3 = std::tuple<float, float, float>;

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

// True when c lies exactly inside the segment from a to b (all three distinct float points).
bool InsideSegment(const float a[3], const float b[3], const float c[3])
{
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = std::fabs(double(b[k]) - a[k]);
    const int axis = d[0] >= d[1] && d[0] >= d[2] ? 0 : (d[1] >= d[2] ? 1 : 2);
    if (!((c[axis] > a[axis] && c[axis] < b[axis]) || (c[axis] < a[axis] && c[axis] > b[axis])))
        return false;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    float pu[3] = {a[0], a[1], a[2]}, pv[3] = {a[0], a[1], a[2]};
    pu[u] += std::max(1.0f, std::fabs(a[u]) * 1e-3f);
    pv[v] += std::max(1.0f, std::fabs(a[v]) * 1e-3f);
    return ZnSideOfPoint(c, CZNExactPlane::Through(a, b, pu)) == 0 && ZnSideOfPoint(c, CZNExactPlane::Through(a, b, pv)) == 0;
}

} // namespace

bool CZNPlaneBoolean::Encloses(const ZNBRUSH &brush)
{
    using Key = std::tuple<float, float, float>;
    std::map<Key, int> ids;
    std::map<std::pair<int, int>, long> net; // per pair (low, high): runs low to high less the others
    const auto add = [&](int a, int b, long n) {
        if (a == b)
            return;
        if (a < b)
            net[{a, b}] += n;
        else
            net[{b, a}] -= n;
    };
    std::vector<std::vector<int>> rings;
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f) {
        const ZNFACE *face = brush.GetFace(f);
        if (!face || !face->m_Vertices)
            continue;
        std::vector<int> ring;
        for (int i = 0; i < face->m_VertexCount; ++i) {
            const ZNVERTEX &v = face->m_Vertices[i];
            const auto it = ids.emplace(Key(v.x, v.y, v.z), static_cast<int>(ids.size())).first;
            if (ring.empty() || ring.back() != it->second)
                ring.push_back(it->second);
        }
        while (ring.size() > 1 && ring.front() == ring.back())
            ring.pop_back();
        if (ring.size() >= 3)
            rings.push_back(std::move(ring));
    }
    if (rings.empty())
        return false;
    std::vector<std::array<float, 3>> at(ids.size());
    for (const auto &[key, id] : ids)
        at[static_cast<size_t>(id)] = {std::get<0>(key), std::get<1>(key), std::get<2>(key)};
    for (const std::vector<int> &ring : rings)
        for (size_t i = 0; i < ring.size(); ++i)
            add(ring[i], ring[(i + 1) % ring.size()], 1);
    std::vector<std::pair<std::pair<int, int>, long>> open;
    for (const auto &[edge, n] : net)
        if (n != 0)
            open.emplace_back(edge, n);
    if (open.empty())
        return true;
    // An edge left over may have corners of other faces exactly inside it: it is the chain of
    // its pieces. The corners by x find those in reach.
    std::vector<int> byX(at.size());
    for (size_t i = 0; i < byX.size(); ++i)
        byX[i] = static_cast<int>(i);
    std::sort(byX.begin(), byX.end(), [&](int l, int r) { return at[size_t(l)][0] < at[size_t(r)][0]; });
    for (const auto &[edge, n] : open) {
        const float *a = at[size_t(edge.first)].data(), *b = at[size_t(edge.second)].data();
        float lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(a[k], b[k]);
            hi[k] = std::max(a[k], b[k]);
        }
        std::vector<std::pair<double, int>> on;
        auto it = std::lower_bound(byX.begin(), byX.end(), lo[0], [&](int id, float v) { return at[size_t(id)][0] < v; });
        for (; it != byX.end() && at[size_t(*it)][0] <= hi[0]; ++it) {
            const float *c = at[size_t(*it)].data();
            if (*it == edge.first || *it == edge.second || c[1] < lo[1] || c[1] > hi[1] || c[2] < lo[2] || c[2] > hi[2])
                continue;
            if (!InsideSegment(a, b, c))
                continue;
            double t = 0;
            for (int k = 0; k < 3; ++k)
                t += (double(c[k]) - a[k]) * (double(b[k]) - a[k]);
            on.emplace_back(t, *it);
        }
        if (on.empty())
            continue;
        std::sort(on.begin(), on.end());
        add(edge.first, edge.second, -n);
        int from = edge.first;
        for (const auto &[t, id] : on) {
            add(from, id, n);
            from = id;
        }
        add(from, edge.second, n);
    }
    for (const auto &[edge, n] : net)
        if (n != 0)
            return false;
    return true;
}

CZNPlaneBoolean::CZNPlaneBoolean() = default;
CZNPlaneBoolean::~CZNPlaneBoolean() = default;

bool CZNPlaneBoolean::AddRing(const float (*corners)[3], size_t count, LONG source, int support, Polygons &out,
                              bool *convex)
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
    std::vector<CZNExactPlane> edges;
    edges.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const float *a = corners[kept[i]], *b = corners[kept[(i + 1) % n]];
        float up[3];
        for (int j = 0; j < 3; ++j)
            up[j] = a[j] + (lift[j] - corners[0][j]);
        if (SamePoint(up, a))
            return false;
        edges.push_back(CZNExactPlane::Through(a, b, up));
    }
    if (convex) {
        *convex = true;
        for (size_t i = 0; i < n && *convex; ++i)
            *convex = ZnSideOfPoint(corners[kept[(i + 2) % n]], edges[i]) < 0;
        if (!*convex)
            return true;
    }
    CZNPlanePolygon p;
    p.Support = support >= 0 ? static_cast<uint32_t>(support) : m_Table.Add(plane, source);
    p.Source = source;
    p.Whole = true;
    for (const CZNExactPlane &e : edges)
        p.Ring.push_back(m_Table.Add(e, source));
    // Each corner is where the support and its two edges' planes meet: the stored point exactly.
    std::vector<ZnApproxPoint> exact(n);
    std::vector<const ZnApproxPoint *> known(n);
    for (size_t i = 0; i < n; ++i) {
        for (int j = 0; j < 3; ++j)
            exact[i].X[j] = corners[kept[i]][j];
        exact[i].Radius = 0;
        known[i] = &exact[i];
    }
    if (!p.Finish(m_Table.Planes(), known))
        return false;
    out.push_back(std::move(p));
    return true;
}

bool CZNPlaneBoolean::AddFace(const ZNFACE &face, LONG source, Polygons &out)
{
    const int n = face.m_VertexCount;
    if (n < 3 || !face.m_Vertices)
        return true;
    const std::unique_ptr<float[][3]> c(new (std::nothrow) float[static_cast<size_t>(n)][3]);
    if (!c)
        return false;
    for (int i = 0; i < n; ++i) {
        const ZNVERTEX &v = face.m_Vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return true; // no plane can be taken from it
        c[static_cast<size_t>(i)][0] = v.x;
        c[static_cast<size_t>(i)][1] = v.y;
        c[static_cast<size_t>(i)][2] = v.z;
    }
    CZNExactPlane plane;
    if (!SupportOf(c.get(), static_cast<size_t>(n), plane))
        return true;
    bool flat = true;
    for (int i = 0; i < n && flat; ++i)
        flat = ZnSideOfPoint(c[static_cast<size_t>(i)], plane) == 0;
    // A face's own triangulation, when it has one, is what it is drawn by: the triangles of a face
    // that is not convex, or not flat.
    const WORD *tris = face.m_TriIndices;
    if (flat) {
        const uint32_t support = m_Table.Add(plane, source);
        bool convex = false;
        if (!AddRing(c.get(), static_cast<size_t>(n), source, static_cast<int>(support), out, &convex))
            return false;
        if (convex)
            return true;
        // Not convex exactly: a face without triangles of its own is convex by its own test, a
        // float step out, and stays one polygon.
        if (!tris)
            return AddRing(c.get(), static_cast<size_t>(n), source, static_cast<int>(support), out);
    }
    // Not flat, or not convex: the triangles of the face's own triangulation (a fan when it has
    // none), each flat.
    const int triangles = n - 2;
    for (int t = 0; t < triangles; ++t) {
        int idx[3] = {0, t + 1, t + 2};
        if (tris)
            for (int k = 0; k < 3; ++k)
                idx[k] = tris[t * 3 + k];
        if (idx[0] >= n || idx[1] >= n || idx[2] >= n)
            continue;
        float tri[3][3];
        for (int k = 0; k < 3; ++k)
            std::memcpy(tri[k], c[static_cast<size_t>(idx[k])], sizeof(tri[k]));
        if (!AddRing(tri, 3, source, -1, out))
            return false;
    }
    return true;
}

int CZNPlaneBoolean::AddBrush(ZNBRUSH &brush, bool closed)
{
    Solid solid;
    solid.Closed = closed;
    const int index = static_cast<int>(m_Solids.size());
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f) {
        const ZNFACE *face = brush.GetFace(f);
        if (!face)
            continue;
        const LONG source = static_cast<LONG>(m_Sources.size());
        m_Sources.push_back({face, index, 0});
        const size_t before = solid.Faces.size();
        if (!AddFace(*face, source, solid.Faces))
            return -1;
        m_Sources.back().Pieces = solid.Faces.size() - before;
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
        solid.Flat = std::all_of(solid.Faces.begin(), solid.Faces.end(), [&](const CZNPlanePolygon &p) {
            return ZnPlaneRelation(first, m_Table[p.Support]) != 0;
        });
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

const CZNPlaneBSP *CZNPlaneBoolean::Tree(int solid)
{
    Solid &s = m_Solids[static_cast<size_t>(solid)];
    if (!s.Tree) {
        auto tree = std::make_unique<CZNPlaneBSP>();
        if (!tree->Build(m_Table, s.Faces))
            return nullptr;
        s.Tree = std::move(tree);
    }
    return s.Tree.get();
}

bool CZNPlaneBoolean::ClipAll(const CZNPlaneBSP &tree, const CZNPlaneBSP::Rule &rule, Polygons &in)
{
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
        if (tree.Clip(m_Table, p, rule, added) < 0)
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
            if (!tree || !ClipAll(*tree, {false, j < i, true}, pieces))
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
            if (Flat(b))
                continue;
            if (!BoxesMeet(solids[i], b)) {
                pieces.clear();
                break;
            }
            const CZNPlaneBSP *tree = Tree(b);
            // A face two solids share stays with the first; faces where two touch go.
            if (!tree || !ClipAll(*tree, {true, j > i, false}, pieces))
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
    Polygons pieces = Faces(target);
    for (int t : use) {
        const CZNPlaneBSP *tree = Tree(t);
        // The target's faces inside a tool go, and so do those a tool's face lies on.
        if (!tree || !ClipAll(*tree, {false, true, false}, pieces))
            return false;
    }
    for (CZNPlanePolygon &p : pieces)
        out.push_back(std::move(p));
    if (!Closed(target) || Flat(target) || use.empty())
        return true;
    const CZNPlaneBSP *own = Tree(target);
    if (!own)
        return false;
    for (size_t i = 0; i < use.size(); ++i) {
        Polygons walls = Faces(use[i]);
        // A tool's faces inside the target, not on its faces.
        if (!ClipAll(*own, {true, false, false}, walls))
            return false;
        for (size_t j = 0; j < use.size() && !walls.empty(); ++j) {
            if (j == i || !BoxesMeet(use[i], use[j]))
                continue;
            const CZNPlaneBSP *tree = Tree(use[j]);
            if (!tree || !ClipAll(*tree, {false, j < i, true}, walls))
                return false;
        }
        for (CZNPlanePolygon &p : walls) {
            TurnOver(m_Table, p);
            if (!p.Finish(m_Table.Planes()))
                return false;
            out.push_back(std::move(p));
        }
    }
    return true;
}

bool CZNPlaneBoolean::SplitCell(const Polygons &cell, uint32_t q, Polygons &front, Polygons &back)
{
    front.clear();
    back.clear();
    const CZNExactPlane plane = m_Table[q];
    std::vector<std::vector<signed char>> sides(cell.size());
    std::vector<int> kinds(cell.size());
    bool anyFront = false, anyBack = false;
    for (size_t i = 0; i < cell.size(); ++i) {
        kinds[i] = cell[i].Classify(m_Table.Planes(), plane, sides[i], q, m_Table.KnownFlip(q));
        anyFront = anyFront || kinds[i] == ZNPLANE_FRONT || kinds[i] == ZNPLANE_SPANNING;
        anyBack = anyBack || kinds[i] == ZNPLANE_BACK || kinds[i] == ZNPLANE_SPANNING;
    }
    if (!anyBack) {
        front = cell;
        return true;
    }
    if (!anyFront) {
        back = cell;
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
            to.push_back(cell[i]);
        } else if (kinds[i] == ZNPLANE_SPANNING) {
            CZNPlanePolygon a, b;
            if (!cell[i].Split(m_Table.Planes(), sides[i], q, flipped, a, b))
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
        const ZnApproxPoint &p = a.Corners[i], &r = b.Corners[j];
        if (p.Radius >= 0 && r.Radius >= 0)
            for (int k = 0; k < 3; ++k)
                if (std::fabs(p.X[k] - r.X[k]) > p.Radius + r.Radius)
                    return false;
        const size_t n = b.Ring.size();
        const CZNExactPlane &s = m_Table[b.Support], &u = m_Table[b.Ring[(j + n - 1) % n]], &v = m_Table[b.Ring[j]];
        const size_t m = a.Ring.size();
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
        if (!c.Finish(m_Table.Planes()))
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
            if (!SplitCell(c, n.Plane, front, back))
                return false;
            if (!front.empty() && !back.empty()) {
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
    const Polygons &faces = Faces(solid);
    if (polygons.size() != faces.size())
        return false;
    for (const CZNPlanePolygon &p : polygons)
        if (!p.Whole || p.Source < 0 || m_Sources[static_cast<size_t>(p.Source)].Solid != solid)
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
    std::vector<bool> copied(m_Sources.size(), false);
    for (const CZNPlanePolygon &p : polygons) {
        const ZNFACE *sourceFace = p.Source >= 0 ? m_Sources[static_cast<size_t>(p.Source)].Face : nullptr;
        if (p.Whole && p.Source >= 0 && whole[p.Source] == m_Sources[static_cast<size_t>(p.Source)].Pieces) {
            if (copied[static_cast<size_t>(p.Source)])
                continue;
            copied[static_cast<size_t>(p.Source)] = true;
            OutFace f;
            f.Face = sourceFace;
            for (int i = 0; i < sourceFace->m_VertexCount; ++i)
                f.Corners.push_back(StoredCorner(sourceFace->m_Vertices[i]));
            faces.push_back(std::move(f));
            continue;
        }
        OutFace f;
        f.Polygon = &p;
        f.Face = sourceFace;
        const size_t n = p.Ring.size();
        for (size_t i = 0; i < n; ++i) {
            OutCorner c;
            c.S = p.Support;
            c.A = p.Ring[(i + n - 1) % n];
            c.B = p.Ring[i];
            c.Planes = true;
            c.Near = p.Corners[i];
            if (!ZnRoundMeet(m_Table[c.S], m_Table[c.A], m_Table[c.B], c.P))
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
        OutCorner Corner;
    };
    std::vector<Ref> all;
    std::vector<bool> listed(m_Sources.size(), false);
    for (size_t f = 0; f < faces.size(); ++f) {
        for (const OutCorner &c : faces[f].Corners)
            all.push_back({f, c});
        const CZNPlanePolygon *p = faces[f].Polygon;
        if (!p || p->Source < 0 || listed[static_cast<size_t>(p->Source)])
            continue;
        listed[static_cast<size_t>(p->Source)] = true;
        const ZNFACE *stored = m_Sources[static_cast<size_t>(p->Source)].Face;
        for (int i = 0; i < stored->m_VertexCount; ++i)
            all.push_back({faces.size(), StoredCorner(stored->m_Vertices[i])});
    }
    // Sorted along each axis: an edge looks along the axis it spans least.
    std::vector<const Ref *> sorted[3];
    for (int k = 0; k < 3; ++k) {
        sorted[k].reserve(all.size());
        for (const Ref &r : all)
            sorted[k].push_back(&r);
        std::sort(sorted[k].begin(), sorted[k].end(),
                  [k](const Ref *a, const Ref *b) { return a->Corner.P[k] < b->Corner.P[k]; });
    }

    std::vector<std::vector<OutCorner>> result(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        const OutFace &face = faces[f];
        const size_t n = face.Corners.size();
        std::vector<OutCorner> &ring = result[f];
        for (size_t i = 0; i < n; ++i) {
            const OutCorner &a = face.Corners[i], &b = face.Corners[(i + 1) % n];
            ring.push_back(a);
            float lo[3], hi[3];
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(a.P[k], b.P[k]);
                hi[k] = std::max(a.P[k], b.P[k]);
            }
            // Rounding keeps order, so a corner exactly on the edge rounds into the edge's box.
            // Along the axis whose range holds the fewest corners.
            int look = 0;
            size_t fewest = SIZE_MAX;
            std::vector<const Ref *>::const_iterator first[3];
            for (int k = 0; k < 3; ++k) {
                first[k] = std::lower_bound(sorted[k].begin(), sorted[k].end(), lo[k],
                                            [k](const Ref *r, float v) { return r->Corner.P[k] < v; });
                const auto last = std::upper_bound(first[k], sorted[k].cend(), hi[k],
                                                   [k](float v, const Ref *r) { return v < r->Corner.P[k]; });
                const size_t count = static_cast<size_t>(last - first[k]);
                if (count < fewest) {
                    fewest = count;
                    look = k;
                }
            }
            const std::vector<const Ref *> &along = sorted[look];
            auto it = first[look];
            std::vector<std::pair<double, OutCorner>> on;
            bool planesReady = false;
            CZNExactPlane line[2], ends[2];
            uint32_t lineIndex[2] = {UINT32_MAX, UINT32_MAX}, endIndex[2] = {UINT32_MAX, UINT32_MAX};
            int axis = 0;
            for (; it != along.end() && (*it)->Corner.P[look] <= hi[look]; ++it) {
                if ((*it)->Face == f)
                    continue;
                const OutCorner &c = (*it)->Corner;
                if (c.P[0] < lo[0] || c.P[0] > hi[0] || c.P[1] < lo[1] || c.P[1] > hi[1] || c.P[2] < lo[2] ||
                    c.P[2] > hi[2])
                    continue;
                if (SamePoint(c.P, a.P) || SamePoint(c.P, b.P))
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
                        if (p.CornerSide(m_Table.Planes(), j, ends[0]) > 0)
                            ends[0] = ends[0].Flipped();
                        if (p.CornerSide(m_Table.Planes(), i, ends[1]) > 0)
                            ends[1] = ends[1].Flipped();
                    } else {
                        // A whole face's edge between two float corners: two planes along it, and
                        // the axis planes of its ends across the axis it runs furthest along.
                        double d[3];
                        for (int k = 0; k < 3; ++k)
                            d[k] = std::fabs(double(b.P[k]) - a.P[k]);
                        axis = d[0] >= d[1] && d[0] >= d[2] ? 0 : (d[1] >= d[2] ? 1 : 2);
                        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                        float pu[3] = {a.P[0], a.P[1], a.P[2]}, pv[3] = {a.P[0], a.P[1], a.P[2]};
                        pu[u] += std::max(1.0f, std::fabs(a.P[u]) * 1e-3f);
                        pv[v] += std::max(1.0f, std::fabs(a.P[v]) * 1e-3f);
                        line[0] = CZNExactPlane::Through(a.P, b.P, pu);
                        line[1] = CZNExactPlane::Through(a.P, b.P, pv);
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
                on.emplace_back(t, c);
            }
            std::sort(on.begin(), on.end(), [](const auto &l, const auto &r) { return l.first < r.first; });
            for (auto &entry : on)
                if (!SamePoint(ring.back().P, entry.second.P))
                    ring.push_back(entry.second);
        }
        // What rounding made equal to its neighbour goes.
        std::vector<OutCorner> clean;
        for (const OutCorner &c : ring)
            if (clean.empty() || !SamePoint(clean.back().P, c.P))
                clean.push_back(c);
        while (clean.size() > 1 && SamePoint(clean.front().P, clean.back().P))
            clean.pop_back();
        ring = std::move(clean);
    }

    // Two faces that rounding made one another's reverse (a sliver pressed flat) bound nothing
    // between them: both go.
    std::map<std::vector<Key3>, std::vector<size_t>> byRing;
    std::vector<bool> gone(faces.size(), false);
    for (size_t f = 0; f < faces.size(); ++f) {
        if (result[f].size() < 3)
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

    std::vector<std::unique_ptr<ZNFACE>> made;
    for (size_t f = 0; f < faces.size(); ++f) {
        const std::vector<OutCorner> &ring = result[f];
        if (ring.size() < 3 || gone[f])
            continue;
        if (ring.size() > 32767)
            return false;
        const OutFace &face = faces[f];
        std::unique_ptr<ZNFACE> out;
        const bool asStored = !face.Polygon && face.Face && ring.size() == size_t(face.Face->m_VertexCount);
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
            std::unordered_map<uint64_t, int> stored;
            if (face.Face)
                for (int k = face.Face->m_VertexCount - 1; k >= 0; --k)
                    stored[Key(face.Face->m_Vertices[k])] = k;
            for (size_t i = 0; i < ring.size(); ++i) {
                ZNVERTEX v{};
                v.x = ring[i].P[0];
                v.y = ring[i].P[1];
                v.z = ring[i].P[2];
                // A corner that was one of the face's keeps its vertex record.
                const auto found = stored.find(Key(v));
                if (found != stored.end()) {
                    const ZNVERTEX &kept = face.Face->m_Vertices[found->second];
                    if (kept.x == v.x && kept.y == v.y && kept.z == v.z)
                        v = kept;
                }
                out->m_Vertices[i] = v;
            }
        }
        made.push_back(std::move(out));
    }
    brush.ReleaseFaces();
    for (std::unique_ptr<ZNFACE> &face : made)
        if (brush.AttachFace(face.get()) >= 0)
            face.release();
    return true;
}
