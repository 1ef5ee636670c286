#pragma once

// CZNPlaneBSP: the solid of a set of plane polygons (CZNPlanePolygon) as a solid-leaf BSP tree
// over their supporting planes, and the clipping of other polygons against it. A node's front is
// outside along its plane; a leaf is empty space (Out) or solid (In). Built once per solid of an
// operation; the polygons it was built from are not kept. Every side question is the exact one
// of the polygons, so a polygon is split exactly and dropped only when a piece is wholly on the
// wrong side. The tree refers to planes of a table (CZNPlaneTable) that must outlive it.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/export.h"
#include "platform/os/win_types.h"
#include "scene/plane_polygon.h"
#include "scene/plane_table.h"

class ZN_API CZNPlaneBSP
{
public:
    // Where a polygon lying in a node's plane goes on (down the back when the flag for its facing
    // is set, else down the front), and whether the parts that reach solid leaves are kept
    // (KeepInside) or those that reach empty ones.
    struct Rule {
        bool KeepInside;
        bool SameToBack;
        bool OppositeToBack;
    };

    // A node: its plane, and each child a node index, Out or In.
    static constexpr LONG kOut = -1, kIn = -2;
    struct Node {
        uint32_t Plane;
        LONG Front, Back;
    };

    // Builds the tree of polygons; false when a polygon cannot be split (the tree is then empty).
    bool Build(CZNPlaneTable &table, std::vector<CZNPlanePolygon> polygons);
    // Appends to out the parts of polygon that rule keeps, taking the polygon. 1 when nothing was
    // dropped (out then gets the polygon itself, uncut), 0 when something was, -1 when a split
    // failed.
    int Clip(CZNPlaneTable &table, CZNPlanePolygon &&polygon, const Rule &rule,
             std::vector<CZNPlanePolygon> &out) const;
    // True for a tree of no polygons: empty space everywhere.
    bool Empty() const { return m_Nodes.empty(); }
    // The box of the polygons the tree was built from.
    double Lo[3] = {0, 0, 0}, Hi[3] = {0, 0, 0};

    // The root (a node index, or a leaf for a tree without polygons) and the nodes, for walks of
    // the tree that cut something else than polygons down it.
    LONG Root() const { return m_Root; }
    const Node &NodeAt(LONG i) const { return m_Nodes[static_cast<size_t>(i)]; }

private:
    // The pieces of polygon from node down, each with whether it ends in solid (a polygon in a
    // node's plane counts as in where the rule keeps it with the solid); false when a split fails.
    bool Walk(CZNPlaneTable &table, LONG node, CZNPlanePolygon polygon, const Rule &rule,
              std::vector<std::pair<CZNPlanePolygon, bool>> &out) const;

    LONG m_Root = kOut;
    std::vector<Node> m_Nodes;
};
