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

bool CZNPlaneBSP::Walk(CZNPlaneTable &table, LONG node, CZNPlanePolygon polygon, const Rule &rule,
                       std::vector<std::pair<CZNPlanePolygon, bool>> &out) const
{
    std::vector<std::pair<LONG, CZNPlanePolygon>> stack;
    stack.emplace_back(node, std::move(polygon));
    std::vector<signed char> sides;
    while (!stack.empty()) {
        LONG at = stack.back().first;
        CZNPlanePolygon p = std::move(stack.back().second);
        stack.pop_back();
        bool placed = false;
        while (at >= 0) {
            const Node &n = m_Nodes[static_cast<size_t>(at)];
            const CZNExactPlane q = table[n.Plane];
            const int side = p.Classify(table, q, sides, n.Plane, table.KnownFlip(n.Plane));
            if (side == ZNPLANE_FRONT) {
                at = n.Front;
            } else if (side == ZNPLANE_BACK) {
                at = n.Back;
            } else if (side == ZNPLANE_ON) {
                // A polygon in the node's plane: what the solid is just in front of it and just
                // behind it, piece by piece. The node's plane may bound the solid facing either
                // way in different places (a solid whose parts touch across the plane from both
                // sides), so both sides are asked rather than the one its facing points to.
                const bool same = ZnNormalsAgree(table[p.Support], q) > 0;
                std::vector<std::pair<CZNPlanePolygon, bool>> first;
                if (!Walk(table, n.Front, std::move(p), rule, first))
                    return false;
                for (std::pair<CZNPlanePolygon, bool> &piece : first) {
                    std::vector<std::pair<CZNPlanePolygon, bool>> second;
                    if (!Walk(table, n.Back, std::move(piece.first), rule, second))
                        return false;
                    for (std::pair<CZNPlanePolygon, bool> &both : second) {
                        // Ahead of the polygon (along its normal) and behind it.
                        const bool ahead = same ? piece.second : both.second;
                        const bool behind = same ? both.second : piece.second;
                        bool in = ahead;
                        if (ahead != behind)
                            // A face of the solid lies on the polygon: facing the same way when
                            // the solid is behind it, else the other way.
                            in = behind ? rule.SameToBack : rule.OppositeToBack;
                        out.emplace_back(std::move(both.first), in);
                    }
                }
                placed = true;
                break;
            } else {
                const uint32_t flipped = table.Flip(n.Plane);
                CZNPlanePolygon a, b;
                if (!p.Split(table, sides, n.Plane, flipped, a, b))
                    return false;
                stack.emplace_back(n.Front, std::move(a));
                p = std::move(b);
                at = n.Back;
            }
        }
        if (!placed)
            out.emplace_back(std::move(p), at == kIn);
    }
    return true;
}

int CZNPlaneBSP::Clip(CZNPlaneTable &table, const CZNPlanePolygon &polygon, const Rule &rule,
                      std::vector<CZNPlanePolygon> &out) const
{
    std::vector<std::pair<CZNPlanePolygon, bool>> pieces;
    if (!Walk(table, m_Root, polygon, rule, pieces))
        return -1;
    bool dropped = false;
    for (const std::pair<CZNPlanePolygon, bool> &piece : pieces)
        dropped = dropped || piece.second != rule.KeepInside;
    if (!dropped) {
        out.push_back(polygon);
        return 1;
    }
    for (std::pair<CZNPlanePolygon, bool> &piece : pieces)
        if (piece.second == rule.KeepInside)
            out.push_back(std::move(piece.first));
    return 0;
}
