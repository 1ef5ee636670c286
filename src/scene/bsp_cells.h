#pragma once

// CZNBSPCELLS: a solid as a set of convex cells, cut down the BSP trees of other brushes in double
// precision. Cutting a cell by a plane splits each face it crosses and closes both parts with the
// ring of points where the plane meets the cell; a crossing is worked out the same way from
// either face of its edge, so the parts and the faces around them share every corner exactly and
// each cell stays closed however it is cut. A corner within the trees' on-plane tolerance of a
// plane counts as on it, as the trees count it, and a cell thinner than that tolerance is dropped.
//
// The cells give brushes two ways: each cell on its own (the convex pieces of a carve), or the
// surface of their union as one brush, where the faces two cells share are left out.
//
// The cells own their faces and a copy of each property they take. They file the planes cut along
// by the address of their tree, owning no tree: every tree they are built from (AddBrush, AddTree)
// or cut by (Cut) must outlive them.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/export.h"
#include "platform/os/win_types.h"
#include "scene/bbox.h"

class CZNBSPPOLYGON;
class CZNBSPTREE;
class ZNBRUSH;
struct ZNBSPCARVER;

class ZN_API CZNBSPCELLS
{
public:
    // A corner of a cell: its position, and the first texture pair of the face it belongs to.
    struct Corner {
        double X, Y, Z;
        float U, V;
    };
    // A face: a convex ring wound about its outward normal, with the properties of polygon
    // Property (-1 for a cut that takes none).
    struct Face {
        std::vector<Corner> Ring;
        double Normal[3];
        LONG Property;
    };
    struct Cell {
        std::vector<Face> Faces;
        double Lo[3], Hi[3];
    };

    CZNBSPCELLS();
    ~CZNBSPCELLS();
    CZNBSPCELLS(const CZNBSPCELLS &) = delete;
    CZNBSPCELLS &operator=(const CZNBSPCELLS &) = delete;

    // Adds the cells of a brush's solid: its faces as one cell when it is convex, else the cells
    // of its own tree, built into own. False when memory runs out or the tree is damaged.
    bool AddBrush(ZNBRUSH &brush, CZNBSPTREE &own);
    // Adds the solid cells of a brush's tree, every face on one of its planes.
    bool AddTree(const CZNBSPTREE &tree, const ZNBBOX &box);
    // Cuts every cell down a tool's tree and keeps the parts inside the tool (keepInside) or
    // outside it. With faces, the faces of the cuts take the properties of the tool's faces
    // whose planes they lie on; without, they take none. False when memory runs out or the tree
    // is damaged.
    // The cut starts at node from of the tool's tree, its root when from is -1.
    bool Cut(const ZNBSPCARVER &tool, bool keepInside, bool faces, LONG from = -1);
    // Moves the cells of other in.
    void Take(CZNBSPCELLS &other);

    size_t Count() const { return m_Cells.size(); }
    // The volume of the cells, each face taken about the point about.
    double Volume(const double about[3]) const;
    // True once a plane crossed a cell, so that some cell was cut in two.
    bool Split() const { return m_Split; }

    // The faces of cell i as polygons of tree (which holds nothing else); false when memory runs
    // out or a face would have more corners than a face holds.
    bool CellPolygons(size_t i, CZNBSPTREE &tree) const;
    // The surface of the union of the cells as polygons of tree: the faces of every cell less
    // the parts where a face of another cell lies against them, facing the other way, within the
    // tolerance. Corners closer than the tolerance become one. False as for CellPolygons.
    bool SurfacePolygons(CZNBSPTREE &tree) const;

private:
    // A copy of a polygon's properties, as the index of the property.
    LONG Property(const CZNBSPPOLYGON &polygon);
    bool CutCell(Cell cell, const ZNBSPCARVER &tool, LONG from, bool keepInside, bool faces, std::vector<Cell> &kept);
    // Faces welded at the tolerance into polygons of tree; with mend, first with the corners of
    // other faces lying inside their edges put in.
    bool Emit(const std::vector<const Face *> &faces, CZNBSPTREE &tree, bool mend) const;

    std::vector<Cell> m_Cells;
    std::vector<std::unique_ptr<CZNBSPPOLYGON>> m_Properties;
    // The property of each tree plane cut along so far.
    std::map<std::pair<const CZNBSPTREE *, LONG>, LONG> m_PlaneProperties;
    bool m_Split = false;
};
