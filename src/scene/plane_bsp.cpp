#include "scene/plane_bsp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "scene/face.h"

namespace
{
// The splitter is the best of the first few polygons, scored on a sample of the list: balance
// and few splits.
constexpr size_t kCandidates = 5;
constexpr size_t kSample = 48;

// What a polygon was found to be against a plane (ZNPLANE_FRONT and so on), by the polygon's
// number in the build and the plane's index: a node's lists keep the order of its parent's, so
// the candidates and the sample of a node are mostly those its parent weighed already. An open-
// addressed table, emptied when it outgrows the caches: it only spares work, and a lookup that
// misses the cache costs about what asking the corners again does.
class SideMemo
{
public:
    int Find(uint32_t polygon, uint32_t plane) const
    {
        if (m_Keys.empty())
            return 0;
        const uint64_t key = Key(polygon, plane);
        for (size_t slot = Slot(key);; slot = (slot + 1) & (m_Keys.size() - 1)) {
            if (m_Keys[slot] == key)
                return m_Sides[slot];
            if (m_Keys[slot] == kEmpty)
                return 0;
        }
    }
    void Put(uint32_t polygon, uint32_t plane, int side)
    {
        if (2 * (m_Count + 1) > m_Keys.size()) {
            if (m_Keys.size() >= kMaxSlots) {
                std::fill(m_Keys.begin(), m_Keys.end(), kEmpty);
                m_Count = 0;
            } else {
                Grow();
            }
        }
        const uint64_t key = Key(polygon, plane);
        size_t slot = Slot(key);
        while (m_Keys[slot] != kEmpty && m_Keys[slot] != key)
            slot = (slot + 1) & (m_Keys.size() - 1);
        if (m_Keys[slot] == kEmpty)
            ++m_Count;
        m_Keys[slot] = key;
        m_Sides[slot] = static_cast<signed char>(side);
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t(0);
    static constexpr size_t kMaxSlots = size_t(1) << 14;
    static uint64_t Key(uint32_t polygon, uint32_t plane) { return (uint64_t(polygon) << 32) | plane; }
    size_t Slot(uint64_t key) const
    {
        key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
        key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
        return static_cast<size_t>(key ^ (key >> 31)) & (m_Keys.size() - 1);
    }
    void Grow()
    {
        std::vector<uint64_t> keys(std::max<size_t>(64, 2 * m_Keys.size()), kEmpty);
        std::vector<signed char> sides(keys.size());
        keys.swap(m_Keys);
        sides.swap(m_Sides);
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != kEmpty) {
                size_t slot = Slot(keys[i]);
                while (m_Keys[slot] != kEmpty)
                    slot = (slot + 1) & (m_Keys.size() - 1);
                m_Keys[slot] = keys[i];
                m_Sides[slot] = sides[i];
            }
    }

    std::vector<uint64_t> m_Keys;
    std::vector<signed char> m_Sides;
    size_t m_Count = 0;
};
} // namespace

bool CZNPlaneBSP::Build(CZNPlaneTable &table, std::vector<CZNPlanePolygon> polygons)
{
    m_Nodes.clear();
    m_Root = kOut;
    for (int k = 0; k < 3; ++k) {
        Lo[k] = HUGE_VAL;
        Hi[k] = -HUGE_VAL;
    }
    for (const CZNPlanePolygon &p : polygons)
        for (int k = 0; k < 3; ++k) {
            Lo[k] = std::min(Lo[k], p.Lo[k]);
            Hi[k] = std::max(Hi[k], p.Hi[k]);
        }
    if (polygons.empty())
        return true;
    // A list to make a node of, and where that node hangs: the root when Parent is kNone.
    constexpr size_t kNone = SIZE_MAX;
    // Each polygon of a list with its number, for the memo of sides.
    struct Job {
        size_t Parent;
        bool FrontSide;
        std::vector<CZNPlanePolygon> List;
        std::vector<uint32_t> Numbers;
    };
    std::vector<Job> jobs;
    {
        std::vector<uint32_t> numbers(polygons.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            numbers[i] = static_cast<uint32_t>(i);
        jobs.push_back({kNone, false, std::move(polygons), std::move(numbers)});
    }
    uint32_t nextNumber = static_cast<uint32_t>(jobs.back().List.size());
    m_Nodes.reserve(jobs.back().List.size());
    SideMemo memo;
    std::vector<signed char> sides, kinds;
    while (!jobs.empty()) {
        Job job = std::move(jobs.back());
        jobs.pop_back();
        std::vector<CZNPlanePolygon> &list = job.List;
        const std::vector<uint32_t> &numbers = job.Numbers;
        // The splitter.
        size_t best = 0;
        long bestScore = -1;
        for (size_t c = 0; c < std::min(kCandidates, list.size()); ++c) {
            const uint32_t candidate = list[c].Support;
            const CZNExactPlane &q = table[candidate];
            long f = 0, b = 0, s = 0;
            for (size_t i = 0; i < std::min(kSample, list.size()); ++i) {
                int side = memo.Find(numbers[i], candidate);
                if (side == 0) {
                    side = list[i].Classify(table, q, sides, candidate, table.KnownFlip(candidate));
                    memo.Put(numbers[i], candidate, side);
                }
                f += side == ZNPLANE_FRONT;
                b += side == ZNPLANE_BACK;
                s += side == ZNPLANE_SPANNING;
            }
            const long score = std::labs(f - b) + 3 * s;
            if (bestScore < 0 || score < bestScore) {
                bestScore = score;
                best = c;
            }
        }
        const uint32_t plane = list[best].Support;
        // The flip bounds the front pieces of a split: made when a polygon is split.
        uint32_t flipped = table.KnownFlip(plane);
        const CZNExactPlane q = table[plane];
        // The side of every polygon first, so that each side's lists are made at their size at
        // once. Only the first kSample of a list were ever weighed here or above (a list keeps its
        // parent's order), so only they can be in the memo.
        kinds.resize(list.size());
        size_t frontCount = 0, backCount = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            int side = i < kSample ? memo.Find(numbers[i], plane) : 0;
            if (side == 0)
                side = list[i].Classify(table, q, sides, plane, flipped);
            kinds[i] = static_cast<signed char>(side);
            frontCount += side == ZNPLANE_FRONT || side == ZNPLANE_SPANNING;
            backCount += side == ZNPLANE_BACK || side == ZNPLANE_SPANNING;
        }
        std::vector<CZNPlanePolygon> front, back;
        std::vector<uint32_t> frontNumbers, backNumbers;
        front.reserve(frontCount);
        frontNumbers.reserve(frontCount);
        back.reserve(backCount);
        backNumbers.reserve(backCount);
        for (size_t i = 0; i < list.size(); ++i) {
            CZNPlanePolygon &p = list[i];
            // A split needs the sides of the corners: a polygon that spans is classified again.
            int side = kinds[i];
            if (side == ZNPLANE_SPANNING)
                side = p.Classify(table, q, sides, plane, flipped);
            switch (side) {
            case ZNPLANE_FRONT:
                front.push_back(std::move(p));
                frontNumbers.push_back(numbers[i]);
                break;
            case ZNPLANE_BACK:
                back.push_back(std::move(p));
                backNumbers.push_back(numbers[i]);
                break;
            case ZNPLANE_SPANNING: {
                CZNPlanePolygon a, b;
                if (flipped == UINT32_MAX)
                    flipped = table.Flip(plane);
                if (!p.Split(table, sides, plane, flipped, a, b)) {
                    m_Nodes.clear();
                    m_Root = kOut;
                    return false;
                }
                front.push_back(std::move(a));
                back.push_back(std::move(b));
                frontNumbers.push_back(nextNumber++);
                backNumbers.push_back(nextNumber++);
                break;
            }
            default: // in the plane: it bounds the solid here and needs no further split
                break;
            }
        }
        const LONG index = static_cast<LONG>(m_Nodes.size());
        m_Nodes.push_back({plane, kOut, kIn});
        if (job.Parent == kNone)
            m_Root = index;
        else if (job.FrontSide)
            m_Nodes[job.Parent].Front = index;
        else
            m_Nodes[job.Parent].Back = index;
        if (!front.empty())
            jobs.push_back({static_cast<size_t>(index), true, std::move(front), std::move(frontNumbers)});
        if (!back.empty())
            jobs.push_back({static_cast<size_t>(index), false, std::move(back), std::move(backNumbers)});
    }
    return true;
}

bool CZNPlaneBSP::Walk(CZNPlaneTable &table, LONG node, CZNPlanePolygon polygon, const Rule &rule,
                       std::vector<std::pair<CZNPlanePolygon, bool>> &out) const
{
    // A piece on its way down, and for a piece in a node's plane whose one side was a leaf, what
    // the solid is on that side (Other: -1 unknown, 0 out, 1 in) and whether that side lies ahead
    // of the polygon (along its normal).
    struct Item {
        LONG At;
        CZNPlanePolygon P;
        signed char Other;
        bool Ahead;
    };
    // A polygon in a node's plane is in where the rule keeps it with the solid: from what the
    // solid is just ahead of it and just behind it. The plane may bound the solid facing either
    // way in different places (a solid whose parts touch across it from both sides), so both
    // sides are asked rather than the one its facing points to.
    const auto decide = [&rule](bool ahead, bool behind) {
        if (ahead == behind)
            return ahead;
        // A face of the solid lies on the polygon: facing the same way when the solid is behind.
        return behind ? rule.SameToBack : rule.OppositeToBack;
    };
    std::vector<Item> stack;
    stack.push_back({node, std::move(polygon), -1, false});
    // The sides of the corners, kept between calls: each is used only until the next Classify,
    // and a walk called from here is done with them before this one classifies again.
    thread_local std::vector<signed char> sides;
    while (!stack.empty()) {
        Item item = std::move(stack.back());
        stack.pop_back();
        LONG at = item.At;
        CZNPlanePolygon &p = item.P;
        bool placed = false;
        while (at >= 0) {
            const Node &n = m_Nodes[static_cast<size_t>(at)];
            const CZNExactPlane q = table[n.Plane];
            const int side = p.Classify(table, q, sides, n.Plane, table.KnownFlip(n.Plane));
            if (side == ZNPLANE_FRONT) {
                at = n.Front;
            } else if (side == ZNPLANE_BACK) {
                at = n.Back;
            } else if (side == ZNPLANE_ON && item.Other < 0) {
                const bool same = ZnNormalsAgree(table[p.Support], q) > 0;
                if (n.Front < 0 || n.Back < 0) {
                    // One side is a leaf: the other is walked with it known.
                    const bool frontLeaf = n.Front < 0;
                    item.Other = static_cast<signed char>((frontLeaf ? n.Front : n.Back) == kIn ? 1 : 0);
                    item.Ahead = frontLeaf == same;
                    at = frontLeaf ? n.Back : n.Front;
                    continue;
                }
                std::vector<std::pair<CZNPlanePolygon, bool>> first;
                if (!Walk(table, n.Front, std::move(p), rule, first))
                    return false;
                for (std::pair<CZNPlanePolygon, bool> &piece : first) {
                    std::vector<std::pair<CZNPlanePolygon, bool>> second;
                    if (!Walk(table, n.Back, std::move(piece.first), rule, second))
                        return false;
                    for (std::pair<CZNPlanePolygon, bool> &both : second)
                        out.emplace_back(std::move(both.first), same ? decide(piece.second, both.second)
                                                                     : decide(both.second, piece.second));
                }
                placed = true;
                break;
            } else if (side == ZNPLANE_ON) {
                // In a second plane on the way down (a polygon without area): by its facing.
                const bool same = ZnNormalsAgree(table[p.Support], q) > 0;
                at = (same ? rule.SameToBack : rule.OppositeToBack) ? n.Back : n.Front;
            } else {
                const uint32_t flipped = table.Flip(n.Plane);
                CZNPlanePolygon a, b;
                if (!p.Split(table, sides, n.Plane, flipped, a, b))
                    return false;
                stack.push_back({n.Front, std::move(a), item.Other, item.Ahead});
                p = std::move(b);
                at = n.Back;
            }
        }
        if (placed)
            continue;
        const bool here = at == kIn;
        if (item.Other < 0)
            out.emplace_back(std::move(p), here);
        else
            out.emplace_back(std::move(p), item.Ahead ? decide(item.Other != 0, here) : decide(here, item.Other != 0));
    }
    return true;
}

int CZNPlaneBSP::Clip(CZNPlaneTable &table, CZNPlanePolygon &&polygon, const Rule &rule,
                      std::vector<CZNPlanePolygon> &out) const
{
    // The sides of the corners, kept between calls: a clip of most polygons allocates nothing.
    thread_local std::vector<signed char> sides;
    // Down the tree as far as the polygon goes whole on one side of each plane: most go all the
    // way and are kept or dropped as they are, never copied.
    LONG node = m_Root;
    while (node >= 0) {
        const Node &n = m_Nodes[static_cast<size_t>(node)];
        const int side = polygon.Classify(table, table[n.Plane], sides, n.Plane, table.KnownFlip(n.Plane));
        if (side == ZNPLANE_FRONT)
            node = n.Front;
        else if (side == ZNPLANE_BACK)
            node = n.Back;
        else
            break;
    }
    if (node < 0) {
        if ((node == kIn) != rule.KeepInside)
            return 0;
        out.push_back(std::move(polygon));
        return 1;
    }
    // In the plane of node or cut by it: the walk from there places its pieces. The list is kept
    // between calls (a walk calls no clip), emptied again before it returns.
    thread_local std::vector<std::pair<CZNPlanePolygon, bool>> pieces;
    pieces.clear();
    if (!Walk(table, node, polygon, rule, pieces)) {
        pieces.clear();
        return -1;
    }
    bool dropped = false;
    for (const std::pair<CZNPlanePolygon, bool> &piece : pieces)
        dropped = dropped || piece.second != rule.KeepInside;
    if (!dropped) {
        pieces.clear();
        out.push_back(std::move(polygon));
        return 1;
    }
    for (std::pair<CZNPlanePolygon, bool> &piece : pieces)
        if (piece.second == rule.KeepInside)
            out.push_back(std::move(piece.first));
    pieces.clear();
    return 0;
}
