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
    struct Job {
        size_t Parent;
        bool FrontSide;
        std::vector<CZNPlanePolygon> List;
    };
    std::vector<Job> jobs;
    jobs.push_back({kNone, false, std::move(polygons)});
    std::vector<signed char> sides;
    while (!jobs.empty()) {
        Job job = std::move(jobs.back());
        jobs.pop_back();
        std::vector<CZNPlanePolygon> &list = job.List;
        // The splitter.
        size_t best = 0;
        long bestScore = -1;
        for (size_t c = 0; c < std::min(kCandidates, list.size()); ++c) {
            const CZNExactPlane &q = table[list[c].Support];
            long f = 0, b = 0, s = 0;
            for (size_t i = 0; i < std::min(kSample, list.size()); ++i) {
                const int side = list[i].Classify(table, q, sides, list[c].Support, table.KnownFlip(list[c].Support));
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
        std::vector<CZNPlanePolygon> front, back;
        for (CZNPlanePolygon &p : list) {
            switch (p.Classify(table, q, sides, plane, flipped)) {
            case ZNPLANE_FRONT:
                front.push_back(std::move(p));
                break;
            case ZNPLANE_BACK:
                back.push_back(std::move(p));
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
            jobs.push_back({static_cast<size_t>(index), true, std::move(front)});
        if (!back.empty())
            jobs.push_back({static_cast<size_t>(index), false, std::move(back)});
    }
    return true;
}

int CZNPlaneBSP::Clip(CZNPlaneTable &table, CZNPlanePolygon &&polygon, const Rule &rule,
                      std::vector<CZNPlanePolygon> &out) const
{
    std::vector<signed char> sides;
    // Down the tree as far as the polygon goes whole: most go all the way and are kept or dropped
    // as they are, never copied.
    LONG node = m_Root;
    CZNPlanePolygon a, b;
    while (node >= 0) {
        const Node &n = m_Nodes[static_cast<size_t>(node)];
        const CZNExactPlane q = table[n.Plane];
        const int side = polygon.Classify(table, q, sides, n.Plane, table.KnownFlip(n.Plane));
        if (side == ZNPLANE_FRONT) {
            node = n.Front;
        } else if (side == ZNPLANE_BACK) {
            node = n.Back;
        } else if (side == ZNPLANE_ON) {
            const bool same = ZnNormalsAgree(table[polygon.Support], q) > 0;
            node = (same ? rule.SameToBack : rule.OppositeToBack) ? n.Back : n.Front;
        } else {
            if (!polygon.Split(table, sides, n.Plane, table.Flip(n.Plane), a, b))
                return -1;
            break;
        }
    }
    if (node < 0) {
        if ((node == kIn) != rule.KeepInside)
            return 0;
        out.push_back(std::move(polygon));
        return 1;
    }
    // Split at node: its pieces go on down either side.
    const size_t first = out.size();
    bool dropped = false;
    const Node &at = m_Nodes[static_cast<size_t>(node)];
    std::vector<std::pair<LONG, CZNPlanePolygon>> stack;
    stack.emplace_back(at.Front, std::move(a));
    stack.emplace_back(at.Back, std::move(b));
    while (!stack.empty()) {
        node = stack.back().first;
        CZNPlanePolygon p = std::move(stack.back().second);
        stack.pop_back();
        while (node >= 0) {
            const Node &n = m_Nodes[static_cast<size_t>(node)];
            const CZNExactPlane q = table[n.Plane];
            const int side = p.Classify(table, q, sides, n.Plane, table.KnownFlip(n.Plane));
            if (side == ZNPLANE_FRONT) {
                node = n.Front;
            } else if (side == ZNPLANE_BACK) {
                node = n.Back;
            } else if (side == ZNPLANE_ON) {
                const bool same = ZnNormalsAgree(table[p.Support], q) > 0;
                node = (same ? rule.SameToBack : rule.OppositeToBack) ? n.Back : n.Front;
            } else {
                const uint32_t flipped = table.Flip(n.Plane);
                CZNPlanePolygon front, back;
                if (!p.Split(table, sides, n.Plane, flipped, front, back))
                    return -1;
                stack.emplace_back(n.Front, std::move(front));
                p = std::move(back);
                node = n.Back;
            }
        }
        if ((node == kIn) == rule.KeepInside)
            out.push_back(std::move(p));
        else
            dropped = true;
    }
    if (!dropped) {
        out.resize(first);
        out.push_back(std::move(polygon));
        return 1;
    }
    return 0;
}
