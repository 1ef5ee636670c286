// ZNBRUSH operations that build or repair a brush as a whole: extrusion of a face into a new
// brush, T-junction removal and the rebuild from the polygons of a BSP tree.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "platform/os/reporter.h"
#include "scene/brush.h"
#include "scene/bsp_tree.h"
#include "scene/position_hash.h"
#include "scene/ring_spikes.h"
#include "scene/triple_product.h"

namespace
{

// Positions closer than this are the same position.
constexpr float kTolerance = static_cast<float>(kZnOnPlane);

// The edge a-b, to tell the points that lie inside it: their projection at least kTolerance from
// both ends and their distance from the line below kTolerance. The edge's direction and length
// are worked out once for all the points tried against it.
class EdgeLine
{
public:
    EdgeLine(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) : m_A(a)
    {
        const D3DXVECTOR3 d = b - a;
        m_Length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        m_Usable = m_Length >= 2.0f * kTolerance;
        if (m_Usable)
            m_Unit = d / m_Length;
    }
    bool Inside(const D3DXVECTOR3 &p) const
    {
        if (!m_Usable)
            return false;
        const D3DXVECTOR3 w = p - m_A;
        const float t = w.x * m_Unit.x + w.y * m_Unit.y + w.z * m_Unit.z;
        if (!(t >= kTolerance && t <= m_Length - kTolerance))
            return false;
        const D3DXVECTOR3 off = w - m_Unit * t;
        return off.x * off.x + off.y * off.y + off.z * off.z < kTolerance * kTolerance;
    }

private:
    D3DXVECTOR3 m_A, m_Unit = D3DXVECTOR3(0, 0, 0);
    float m_Length = 0.0f;
    bool m_Usable = false;
};

bool Finite(const D3DXVECTOR3 &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The finite corners of a brush's faces, each with its face, filed by grid cells. The cells are
// about as wide as the median edge, and there are at most a few per corner; a look-up walks an
// edge in steps of a cell, so it meets a few cells per cell of the edge's length.
class CornerGrid
{
public:
    struct Corner {
        D3DXVECTOR3 Position;
        DWORD Face;
    };

    CornerGrid(ZNFACE *const *faces, DWORD count)
    {
        std::vector<float> lengths;
        D3DXVECTOR3 lo(0, 0, 0), hi(0, 0, 0);
        for (DWORD f = 0; f < count; ++f) {
            const ZNFACE &face = *faces[f];
            const int n = face.GetVertexCount();
            for (int i = 0; i < n; ++i) {
                const D3DXVECTOR3 p = Position(face.m_Vertices[i]), q = Position(face.m_Vertices[(i + 1) % n]);
                if (!Finite(p))
                    continue;
                lo = m_Corners.empty() ? p : D3DXVECTOR3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = m_Corners.empty() ? p : D3DXVECTOR3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
                m_Corners.push_back({p, f});
                D3DXVECTOR3 edge = q - p;
                if (Finite(q))
                    lengths.push_back(D3DXVec3Length(&edge));
            }
        }
        if (m_Corners.empty())
            return;
        m_Origin = lo;
        if (!lengths.empty()) {
            std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
            m_Cell = std::max(static_cast<double>(lengths[lengths.size() / 2]), m_Cell);
        }
        const double extent[3] = {static_cast<double>(hi.x) - lo.x, static_cast<double>(hi.y) - lo.y,
                                  static_cast<double>(hi.z) - lo.z};
        const double cap = 4.0 * static_cast<double>(m_Corners.size()) + 64.0;
        for (;;) {
            double cells = 1.0;
            for (int axis = 0; axis < 3; ++axis)
                cells *= std::min(std::floor(extent[axis] / m_Cell) + 1.0, cap);
            if (cells <= cap)
                break;
            m_Cell *= 2.0;
        }
        for (int axis = 0; axis < 3; ++axis)
            m_Size[axis] = static_cast<size_t>(std::floor(extent[axis] / m_Cell) + 1.0);
        // The corners sorted by cell, and where each cell's run begins.
        std::vector<size_t> cellOf(m_Corners.size());
        m_Start.assign(m_Size[0] * m_Size[1] * m_Size[2] + 1, 0);
        for (size_t i = 0; i < m_Corners.size(); ++i) {
            const D3DXVECTOR3 &p = m_Corners[i].Position;
            cellOf[i] = Flat(Index(0, p.x), Index(1, p.y), Index(2, p.z));
            ++m_Start[cellOf[i] + 1];
        }
        for (size_t c = 1; c < m_Start.size(); ++c)
            m_Start[c] += m_Start[c - 1];
        std::vector<Corner> sorted(m_Corners.size());
        std::vector<size_t> next(m_Start.begin(), m_Start.end() - 1);
        for (size_t i = 0; i < m_Corners.size(); ++i)
            sorted[next[cellOf[i]]++] = m_Corners[i];
        m_Corners = std::move(sorted);
        m_Seen.assign(m_Corners.size(), 0);
    }

    // The corners of faces other than skip within reach of the segment a-b, each once.
    void Near(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b, float reach, DWORD skip, std::vector<const Corner *> &out)
    {
        out.clear();
        if (m_Corners.empty())
            return;
        ++m_Stamp;
        D3DXVECTOR3 edge = b - a;
        const double steps = std::ceil(static_cast<double>(D3DXVec3Length(&edge)) / m_Cell);
        if (!(steps <= static_cast<double>(m_Start.size()))) {
            // An edge longer than the grid has cells: every corner is looked at once.
            for (size_t i = 0; i < m_Corners.size(); ++i)
                Take(i, skip, out);
            return;
        }
        const int n = std::max(1, static_cast<int>(steps));
        for (int s = 0; s < n; ++s) {
            const D3DXVECTOR3 p = a + edge * (static_cast<float>(s) / n),
                              q = a + edge * (static_cast<float>(s + 1) / n);
            size_t lo[3], hi[3];
            for (int axis = 0; axis < 3; ++axis) {
                const float u = (&p.x)[axis], v = (&q.x)[axis];
                lo[axis] = Index(axis, std::min(u, v) - reach);
                hi[axis] = Index(axis, std::max(u, v) + reach);
            }
            for (size_t x = lo[0]; x <= hi[0]; ++x)
                for (size_t y = lo[1]; y <= hi[1]; ++y)
                    for (size_t z = lo[2]; z <= hi[2]; ++z) {
                        const size_t cell = Flat(x, y, z);
                        for (size_t i = m_Start[cell]; i < m_Start[cell + 1]; ++i)
                            Take(i, skip, out);
                    }
        }
    }

private:
    // The cell of a coordinate on an axis; positions beyond the grid go to its border cells.
    size_t Index(int axis, float value) const
    {
        const double cell = std::floor((static_cast<double>(value) - (&m_Origin.x)[axis]) / m_Cell);
        if (!(cell > 0.0))
            return 0;
        return static_cast<size_t>(std::min(cell, static_cast<double>(m_Size[axis] - 1)));
    }
    size_t Flat(size_t x, size_t y, size_t z) const { return (x * m_Size[1] + y) * m_Size[2] + z; }
    void Take(size_t i, DWORD skip, std::vector<const Corner *> &out)
    {
        if (m_Seen[i] == m_Stamp || m_Corners[i].Face == skip)
            return;
        m_Seen[i] = m_Stamp;
        out.push_back(&m_Corners[i]);
    }

    std::vector<Corner> m_Corners; // sorted by cell
    std::vector<size_t> m_Start;   // per cell, its first corner; one more at the end
    std::vector<DWORD> m_Seen;     // per corner, the stamp of the last look-up that found it
    DWORD m_Stamp = 0;
    D3DXVECTOR3 m_Origin = D3DXVECTOR3(0, 0, 0);
    double m_Cell = 8.0 * kTolerance;
    size_t m_Size[3] = {1, 1, 1};
};

// Positions numbered so that one closer than kTolerance to a position numbered before takes its
// number. The positions are filed by cells twice kTolerance wide, so a match lies in the position's
// own cell or the next one on the side of the cell's middle it lies on, along each axis: one of 8.
class PositionIds
{
public:
    // With exact, positions are numbered by their exact value only: for corners welded before,
    // where every two positions that differ lie at least the tolerance apart.
    explicit PositionIds(size_t expected = 0, bool exact = false)
        : m_Exact(exact), m_Cells(exact ? 0 : expected), m_Seen(expected)
    {
    }
    int Id(const D3DXVECTOR3 &p)
    {
        // A position met before keeps its number; most corners are met once per face around them.
        const Key exact(BitsOf(p.x), BitsOf(p.y), BitsOf(p.z));
        const auto [seen, fresh] = m_Seen.Emplace(exact, 0);
        if (!fresh)
            return *seen;
        if (m_Exact) {
            *seen = static_cast<int>(m_Points.size());
            m_Points.push_back(p);
            return *seen;
        }
        *seen = Find(p); // Find files into the other table: this slot stays put
        return *seen;
    }
    const D3DXVECTOR3 &Point(int id) const { return m_Points[static_cast<size_t>(id)]; }

private:
    static int64_t BitsOf(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    int Find(const D3DXVECTOR3 &p)
    {
        const int64_t x = Cell(p.x), y = Cell(p.y), z = Cell(p.z);
        const int64_t sx = Side(p.x, x), sy = Side(p.y, y), sz = Side(p.z, z);
        for (int64_t dx = 0; dx <= 1; ++dx)
            for (int64_t dy = 0; dy <= 1; ++dy)
                for (int64_t dz = 0; dz <= 1; ++dz) {
                    const int *found = m_Cells.Find(Key(x + dx * sx, y + dy * sy, z + dz * sz));
                    if (!found)
                        continue;
                    // The cell's positions, newest first; the oldest within reach wins.
                    int match = -1;
                    for (int id = *found; id >= 0; id = m_Next[static_cast<size_t>(id)]) {
                        const D3DXVECTOR3 d = m_Points[static_cast<size_t>(id)] - p;
                        if (D3DXVec3LengthSq(&d) < kTolerance * kTolerance)
                            match = id;
                    }
                    if (match >= 0)
                        return match;
                }
        const int id = static_cast<int>(m_Points.size());
        m_Points.push_back(p);
        const auto [cell, fresh] = m_Cells.Emplace(Key(x, y, z), id);
        m_Next.push_back(fresh ? -1 : *cell);
        *cell = id;
        return id;
    }

    // Cells far out share the outermost cell of their axis; the match test stays exact.
    static int64_t Cell(float v)
    {
        constexpr double kFar = 1e15;
        return static_cast<int64_t>(std::clamp(std::floor(static_cast<double>(v) / kWidth), -kFar, kFar));
    }
    // The neighbouring cell along an axis that a position within kTolerance may lie in: -1 below
    // the middle of cell, else +1 (also for the outermost cells, where every position shares one).
    static int64_t Side(float v, int64_t cell)
    {
        return static_cast<double>(v) / kWidth - static_cast<double>(cell) < 0.5 ? -1 : 1;
    }
    static constexpr double kWidth = 2.0 * static_cast<double>(kTolerance);
    struct Key {
        int64_t x = 0, y = 0, z = 0;
        Key() = default;
        Key(int64_t a, int64_t b, int64_t c) : x(a), y(b), z(c) {}
        bool operator==(const Key &o) const { return x == o.x && y == o.y && z == o.z; }
        uint64_t Hash() const { return ZnPositionHash(x, y, z); }
    };
    // Keys to numbers in one array, open addressing: numbering runs once per corner of a brush,
    // often on thousands of small brushes in one command, where a node per key costs more than
    // the numbering. Grows at half full.
    class KeyTable
    {
    public:
        explicit KeyTable(size_t expected) { Resize(std::bit_ceil(std::max<size_t>(16, expected * 2))); }
        int *Find(const Key &k)
        {
            for (size_t i = k.Hash() & m_Mask;; i = (i + 1) & m_Mask) {
                Slot &slot = m_Slots[i];
                if (!slot.Used)
                    return nullptr;
                if (slot.K == k)
                    return &slot.Value;
            }
        }
        // The key's number, and whether the key was new (then it got value).
        std::pair<int *, bool> Emplace(const Key &k, int value)
        {
            if (2 * (m_Count + 1) > m_Slots.size())
                Resize(m_Slots.size() * 2);
            for (size_t i = k.Hash() & m_Mask;; i = (i + 1) & m_Mask) {
                Slot &slot = m_Slots[i];
                if (!slot.Used) {
                    slot = {k, value, true};
                    ++m_Count;
                    return {&slot.Value, true};
                }
                if (slot.K == k)
                    return {&slot.Value, false};
            }
        }

    private:
        struct Slot {
            Key K;
            int Value = 0;
            bool Used = false;
        };
        void Resize(size_t size)
        {
            std::vector<Slot> old = std::move(m_Slots);
            m_Slots.assign(size, Slot());
            m_Mask = size - 1;
            m_Count = 0;
            for (const Slot &slot : old)
                if (slot.Used)
                    Emplace(slot.K, slot.Value);
        }
        std::vector<Slot> m_Slots;
        size_t m_Mask = 0;
        size_t m_Count = 0;
    };
    bool m_Exact;
    std::vector<D3DXVECTOR3> m_Points;
    std::vector<int> m_Next; // per position, the one filed before it in its cell
    KeyTable m_Cells;        // per cell, the position filed last
    KeyTable m_Seen;         // by exact position
};

// Drops a face's repeated corners and spikes (ZnSpikeFree, by exact position); false, and the face
// left as it was, when fewer than three corners would be left.
bool DropSpikes(ZNFACE &face)
{
    const int count = face.m_Vertices ? face.GetVertexCount() : 0;
    const std::vector<int> kept = ZnSpikeFree(count, [&face](int i, int j) {
        return Position(face.m_Vertices[i]) == Position(face.m_Vertices[j]);
    });
    if (kept.empty())
        return count == 0;
    // From the back, so that the indices before each one stay.
    std::vector<bool> keep(static_cast<size_t>(count), false);
    for (int i : kept)
        keep[static_cast<size_t>(i)] = true;
    for (int i = count - 1; i >= 0; --i)
        if (!keep[static_cast<size_t>(i)] && !face.DeleteVertex(static_cast<short>(i)))
            break;
    return true;
}

} // namespace

ZNBRUSH *ZNBRUSH::ExtrudeFace(D3DXVECTOR3 *offset, DWORD faceIndex, DWORD *outIndex)
{
    if (!offset || faceIndex >= m_FaceCount || m_Faces[faceIndex]->GetVertexCount() < 3)
        return nullptr;
    const D3DXVECTOR3 d = *offset;
    if (std::fabs(d.x) < kTolerance && std::fabs(d.y) < kTolerance && std::fabs(d.z) < kTolerance)
        return nullptr;
    CZNEDITORDoc *document = GetEditorApp()->GetDocument();
    ZNBRUSH *brush = document ? document->NewBrush() : nullptr;
    if (!brush)
        return nullptr;

    ZNFACE *source = m_Faces[faceIndex];
    const int n = source->GetVertexCount();
    auto moved = [&d](ZNVERTEX v) {
        v.x += d.x;
        v.y += d.y;
        v.z += d.z;
        return v;
    };
    // New faces start deselected; the shared-position lists of the source brush mean nothing here.
    auto deselect = [](ZNFACE *face) {
        face->SelectFace(0);
        face->SelectAllVertices(0);
        for (int i = 0; i < face->GetVertexCount(); ++i)
            face->m_VertexFaceListIndices[i] = -1;
    };

    bool ok = true;
    // The far cap: the face moved by the offset.
    if (ZNFACE *farCap = brush->AddFace(source)) {
        deselect(farCap);
        for (int i = 0; i < n; ++i)
            farCap->m_Vertices[i] = moved(farCap->m_Vertices[i]);
    } else {
        ok = false;
    }
    // The near cap: the face turned over.
    if (ZNFACE *nearCap = ok ? brush->AddFace(source) : nullptr) {
        deselect(nearCap);
        ZnTurnOver(*nearCap);
    } else {
        ok = false;
    }
    // One quad per edge.
    for (int j = 1; ok && j <= n; ++j) {
        const int k = j == n ? 0 : j;
        ZNFACE *side = brush->AddFace(static_cast<short>(4));
        if (!side) {
            ok = false;
            break;
        }
        side->CopyFaceProperties(source);
        deselect(side);
        side->m_Vertices[0] = moved(source->m_Vertices[k]);
        side->m_Vertices[1] = moved(source->m_Vertices[j - 1]);
        side->m_Vertices[2] = source->m_Vertices[j - 1];
        side->m_Vertices[3] = source->m_Vertices[k];
    }
    if (!ok) {
        document->DeleteBrush(brush);
        return nullptr;
    }
    brush->UpdateBoundingBox();
    // Built so, an offset against the face's normal (into its brush) gives a solid whose faces
    // all point in: then every face is turned over, the far cap staying face 0.
    ZnTurnOutwards(*brush);
    if (outIndex)
        *outIndex = 0;
    return brush;
}

void ZNBRUSH::RemoveTJunctions()
{
    if (m_FaceCount < 2)
        return;
    // Every corner of another face that lies inside an edge of a face is inserted into that
    // edge, in order along it; corners closer than kTolerance to one inserted before are the
    // same position. The corners come from a grid, looked up along each edge. A face's new ring
    // is put together once, with all its insertions.
    CornerGrid grid(m_Faces, m_FaceCount);
    std::vector<const CornerGrid::Corner *> near;
    std::vector<std::pair<float, D3DXVECTOR3>> inside;
    std::vector<std::pair<int, D3DXVECTOR3>> added; // after which corner, and where
    std::vector<ZNVERTEX> vertices;
    std::vector<BYTE> selected;
    std::vector<LONG> lists;
    for (DWORD f = 0; f < m_FaceCount; ++f) {
        ZNFACE *face = m_Faces[f];
        const int count = face->m_Vertices ? face->GetVertexCount() : 0;
        added.clear();
        for (int k = 0; k < count; ++k) {
            const D3DXVECTOR3 a = Position(face->m_Vertices[k]), b = Position(face->m_Vertices[(k + 1) % count]);
            if (!Finite(a) || !Finite(b))
                continue;
            grid.Near(a, b, 2.0f * kTolerance, f, near);
            inside.clear();
            D3DXVECTOR3 direction = b - a;
            const EdgeLine line(a, b);
            for (const CornerGrid::Corner *c : near)
                if (line.Inside(c->Position)) {
                    const D3DXVECTOR3 toPoint = c->Position - a;
                    inside.push_back({D3DXVec3Dot(&toPoint, &direction), c->Position});
                }
            if (inside.empty())
                continue;
            std::sort(inside.begin(), inside.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
            const float length = D3DXVec3Length(&direction);
            float last = -1.0f;
            for (const auto &[t, p] : inside) {
                // t is along the edge times its length.
                if (last >= 0.0f && t - last < kTolerance * length)
                    continue;
                added.emplace_back(k, p);
                last = t;
            }
        }
        if (!added.empty()) {
            // A face holds at most 32767 corners: what does not fit is left out, and the mending
            // stops there.
            const size_t room = static_cast<size_t>(0x7FFF - count);
            const bool full = added.size() > room;
            if (full)
                added.resize(room);
            vertices.assign(face->m_Vertices, face->m_Vertices + count);
            selected.assign(face->m_VertexSelected, face->m_VertexSelected + count);
            lists.assign(face->m_VertexFaceListIndices, face->m_VertexFaceListIndices + count);
            if (!face->AddVertices(static_cast<short>(added.size()), nullptr))
                return;
            size_t next = 0, at = 0;
            for (int k = 0; k < count; ++k) {
                face->m_Vertices[at] = vertices[static_cast<size_t>(k)];
                face->m_VertexSelected[at] = selected[static_cast<size_t>(k)];
                face->m_VertexFaceListIndices[at] = lists[static_cast<size_t>(k)];
                ++at;
                for (; next < added.size() && added[next].first == k; ++next, ++at) {
                    ZNVERTEX v;
                    std::memset(&v, 0, sizeof v);
                    v.x = added[next].second.x;
                    v.y = added[next].second.y;
                    v.z = added[next].second.z;
                    face->m_Vertices[at] = v;
                    face->m_VertexSelected[at] = 0;
                    face->m_VertexFaceListIndices[at] = -1;
                }
            }
            if (full)
                return;
        }
        DropSpikes(*face);
    }
}

void ZNBRUSH::WeldCorners()
{
    if (m_FaceCount == 0 || !m_Faces)
        return;
    size_t corners = 0;
    for (DWORD f = 0; f < m_FaceCount; ++f)
        corners += static_cast<size_t>(std::max<short>(m_Faces[f]->GetVertexCount(), 0));
    PositionIds ids(corners / 2);
    std::vector<ZNFACE *> empty;
    for (DWORD f = 0; f < m_FaceCount; ++f) {
        ZNFACE *face = m_Faces[f];
        const int count = face->m_Vertices ? face->GetVertexCount() : 0;
        for (int i = 0; i < count; ++i) {
            ZNVERTEX &v = face->m_Vertices[i];
            const D3DXVECTOR3 p = Position(v);
            if (!Finite(p))
                continue;
            const D3DXVECTOR3 &at = ids.Point(ids.Id(p));
            v.x = at.x;
            v.y = at.y;
            v.z = at.z;
        }
        if (!DropSpikes(*face))
            empty.push_back(face);
    }
    // Faces that closed up into a point or a line bound nothing.
    for (ZNFACE *face : empty)
        DeleteFace(face);
}

double ZNBRUSH::EnclosedVolume(const double about[3]) const
{
    double total = 0.0;
    for (DWORD f = 0; f < GetFaceCount(); ++f) {
        const ZNFACE *face = GetFace(f);
        if (!face->m_Vertices)
            continue;
        const ZNVERTEX &a = face->m_Vertices[0];
        const double p[3] = {a.x - about[0], a.y - about[1], a.z - about[2]};
        for (short i = 1; i + 1 < face->GetVertexCount(); ++i) {
            const ZNVERTEX &b = face->m_Vertices[i], &c = face->m_Vertices[i + 1];
            const double q[3] = {b.x - about[0], b.y - about[1], b.z - about[2]};
            const double r[3] = {c.x - about[0], c.y - about[1], c.z - about[2]};
            total += ZnTripleProduct(p, q, r);
        }
    }
    return total / 6.0;
}

double ZnEnclosedVolume(const ZNBRUSH &brush)
{
    const ZNBBOX &box = brush.m_Bounds;
    const double middle[3] = {0.5 * (double(box.Min.x) + box.Max.x), 0.5 * (double(box.Min.y) + box.Max.y),
                              0.5 * (double(box.Min.z) + box.Max.z)};
    return brush.EnclosedVolume(middle);
}

bool ZnTurnOutwards(ZNBRUSH &brush)
{
    if (ZnEnclosedVolume(brush) >= 0.0)
        return false;
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f)
        ZnTurnOver(*brush.GetFace(f));
    return true;
}

int ZNBRUSH::BuildBrushFromBSPTree(void *tree, int append)
{
    CZNBSPTREE *bsp = static_cast<CZNBSPTREE *>(tree);
    if (!bsp || bsp->m_PolygonCount == 0 || !bsp->m_Polygons)
        return 0;
    if (!append)
        ReleaseFaces();

    // The new faces are attached together at the end: they are no face of this brush yet, and
    // one look-up per face would cost faces squared on a large carve.
    std::vector<ZNFACE *> made;
    bool countMissing = false, arrayMissing = false;
    for (DWORD i = 0; i < bsp->m_PolygonCount; ++i) {
        const CZNBSPPOLYGON *p = bsp->m_Polygons[i];
        if (!p || p->m_Deleted)
            continue;
        // A polygon without vertices never becomes a face.
        if (p->m_VertexCount <= 0) {
            countMissing = true;
            continue;
        }
        if (!p->m_Vertices) {
            arrayMissing = true;
            continue;
        }
        ZNFACE *face = new (std::nothrow) ZNFACE;
        if (!face)
            continue;
        face->SetTexture(p->m_Texture);
        face->SetMaterial(p->m_Material);
        ZnCopySurfaceAttributes(*face, *p);
        // A polygon the tree made itself (the cap that closes a cut) has no mapping mode and no
        // repeats of a face: its face maps a texture as a new face does.
        if (face->m_MappingMode == 0)
            face->m_MappingMode = 1;
        if (face->m_UWrap == 0.0f)
            face->m_UWrap = 1.0f;
        if (face->m_VWrap == 0.0f)
            face->m_VWrap = 1.0f;
        face->m_SurfaceTag = p->m_SurfaceTag;
        if (!face->AddVertices(p->m_VertexCount, nullptr)) {
            delete face;
            continue;
        }
        std::memcpy(face->m_Vertices, p->m_Vertices, sizeof(ZNVERTEX) * p->m_VertexCount);
        face->m_Normal = p->m_Normal;
        made.push_back(face);
    }
    const DWORD first = m_FaceCount;
    if (made.size() > 0x7FFFFFFFu - first || !ResizeFaceArray(first + static_cast<DWORD>(made.size()))) {
        for (ZNFACE *face : made)
            delete face;
        made.clear();
    }
    for (size_t k = 0; k < made.size(); ++k)
        m_Faces[first + k] = made[k];

    // Reported once per rebuild; the answer is not used.
    IZNReporter *reporter = GetEditorApp()->GetReporter();
    if (countMissing)
        reporter->Message("A Vertex Count was NULL", "TOVRA", MB_YESNO | MB_ICONEXCLAMATION);
    if (arrayMissing)
        reporter->Message("A Vertex Array was NULL", "TOVRA", MB_YESNO | MB_ICONEXCLAMATION);

    D3DXMatrixIdentity(&m_Transform);
    GetBoundingBox(1);
    return 1;
}
