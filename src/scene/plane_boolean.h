#pragma once

// CZNPlaneBoolean: the booleans of brushes on exact planes. Each brush added becomes a solid:
// its faces as convex plane polygons (CZNPlanePolygon) over one plane table (CZNPlaneTable),
// every plane taken once from the corners as stored; a face that is not flat is cut into the
// triangles of its own triangulation first, or, where edges of other faces join two of its
// corners, along those edges and then into triangles. Union, intersection and difference clip the
// polygons of each solid against the BSP trees (CZNPlaneBSP) of the others; cells cut a solid
// into convex pieces down its own planes and the tools'. Every side question is exact, so
// pieces share corners because they share planes, and a piece is dropped only when it lies
// wholly on the wrong side. Write rounds the result to float corners once.
//
// The engine refers to the brushes added (their faces give the properties and the bytes of
// faces that come through whole): they must outlive it and stay unchanged while it is used.
// Every operation returns false, leaving its output unusable, when a polygon cannot be split or
// memory runs out.
#include <memory>
#include <vector>

#include "platform/export.h"
#include "platform/os/win_types.h"
#include "scene/plane_bsp.h"
#include "scene/plane_polygon.h"
#include "scene/plane_table.h"

class ZNBRUSH;
class ZNFACE;

class ZN_API CZNPlaneBoolean
{
public:
    using Polygons = std::vector<CZNPlanePolygon>;

    CZNPlaneBoolean();
    ~CZNPlaneBoolean();
    CZNPlaneBoolean(const CZNPlaneBoolean &) = delete;
    CZNPlaneBoolean &operator=(const CZNPlaneBoolean &) = delete;

    // True when the faces of a brush close up exactly: positions one only when equal, and every
    // edge run as often one way as the other, an edge with corners of other faces exactly inside
    // it taken as the chain of its pieces. Such a brush is a solid; parts that meet along an edge
    // or at a corner still close up.
    static bool Encloses(const ZNBRUSH &brush);

    // Adds a brush as a solid and returns its index; closed says whether its faces bound a solid
    // (an open brush is carved as far as it has faces and cuts nothing). A closed brush thinner
    // than a float step whose faces cut through one another (rounding folded it through itself)
    // becomes a flat solid of no faces. -1 when a face's planes cannot be made.
    int AddBrush(ZNBRUSH &brush, bool closed);
    // A closed solid whose corners all lie in one plane, or folded through itself as above: it
    // holds no volume.
    bool Flat(int solid) const;
    bool Closed(int solid) const;
    const Polygons &Faces(int solid) const;
    // True when the boxes of two solids meet (touching counts).
    bool BoxesMeet(int a, int b) const;

    // The surface of the union or of the common part of solids; a face two of them share is kept
    // once, faces where two touch from either side go. An open solid cuts nothing: of a union it
    // keeps its faces outside the others, of a common part its faces inside them (and theirs go).
    // A solid holding no volume (Flat) cuts nothing of a union; of a common part it keeps its
    // faces inside the others, and theirs go.
    bool Union(const std::vector<int> &solids, Polygons &out);
    bool Intersection(const std::vector<int> &solids, Polygons &out);
    // The surface of target less every tool: target's faces outside them, and the tools' faces
    // inside target and outside every other tool, turned over. A tool whose box misses the
    // target's costs nothing. An open target keeps its faces outside the tools and gets no
    // tool faces.
    bool Difference(int target, const std::vector<int> &tools, Polygons &out);
    // The closed target less the tools (Difference) cut into convex cells down the planes of what
    // is left; cut says whether the tools took anything (no cells when they did not).
    bool Cells(int target, const std::vector<int> &tools, std::vector<Polygons> &cells, bool &cut);

    // True when polygons are the faces of the solid as they were added: nothing cut or dropped.
    bool Unchanged(int solid, const Polygons &polygons) const;
    // Replaces the faces of brush by the polygons, corners rounded to float once: a face that
    // came through whole is a copy of the face as stored, a corner of another face lying exactly
    // on an edge is put into that edge, and a corner that rounding makes equal to its neighbour
    // goes. Pieces that rounding folds over a neighbour or turns onto its plane are joined with
    // it into one face; so is a piece that rounding lays back to back onto a face that came
    // through whole, which the join then keeps as the face that gave its plane (what one covers
    // of the other goes). A part that rounding presses onto one plane, or leaves within a float
    // step of one but turned inside out, bounds nothing and goes. Faces take the properties of
    // the face that gave their plane. False (brush unchanged) when memory runs out or a face
    // would have more corners than a face holds.
    bool Write(const Polygons &polygons, ZNBRUSH &brush) const;
    // True when the corners of a written brush lie on one plane to within the double rounding of
    // its coordinates: rounding to float pressed it flat, so it bounds nothing (a cell far thinner
    // than a float step).
    // With floatStep, to within float rounding (2^-22 of the largest coordinate, the closedness
    // rule's): a cell thinner than a float step, whose corners rounding may fold through its faces.
    static bool PressedFlat(const ZNBRUSH &brush, bool floatStep = false);
    // Whether two faces of a written brush cut through one another, its faces taken as the
    // booleans take them (AddBrush): 1 when they do, 0 when not, -1 when its
    // planes cannot be made or a split fails.
    static int CutThroughItself(ZNBRUSH &brush);

private:
    struct Source {
        const ZNFACE *Face;
        int Solid;
        size_t Pieces; // the polygons the face became
    };
    struct Solid {
        Polygons Faces;
        std::unique_ptr<CZNPlaneBSP> Tree; // built when first needed
        bool Closed = false;
        bool Flat = false;
        double Lo[3], Hi[3];
        // Faces less what two of them cover back to back (the tree's), and the areas so covered,
        // each as the part of its face it is: found once, when first needed (Folds).
        bool FoldsKnown = false;
        Polygons Bounding;
        Polygons FoldAreas;
    };

    // A face of a brush being added: its corners, plane and whether it is flat exactly; and the
    // flat faces of the brush by their edges.
    struct FacePlan;
    class EdgeOwners;
    bool AddFace(const FacePlan &plan, LONG source, const EdgeOwners &owners, Polygons &out);
    // The triangles of the fan of a ring of count corners from corner apex.
    bool AddFan(const float (*corners)[3], int count, int apex, LONG source, Polygons &out);
    // Adds the triangle of the corners at the three indices, as AddRing.
    bool AddTriangle(const float (*corners)[3], const int index[3], LONG source, Polygons &out);
    // A face that is not flat, fanned into the count polygons of faces from at: where a triangle of
    // its fan has a plane that rounding alone makes (a corner within float rounding of the line
    // through its other two) and a triangle cuts through a polygon of another face of the brush,
    // it is fanned from the first other corner whose triangles all face its way and cut through
    // none; count becomes their number. A face not flat only by a corner within float rounding of
    // its edge, whose polygons cut through another face, becomes instead the flat ring of its other
    // corners and that corner's sliver triangle on the plane of its neighbours, when those cut
    // through none. False when a polygon cannot be split.
    bool Unfold(const FacePlan &plan, LONG source, const EdgeOwners &owners, Polygons &faces, size_t at, size_t &count);
    // One polygon of a ring of corners on the plane support (-1: taken from the corners); with
    // convex given, only when the ring is convex exactly, which it tells. With owners given, an
    // edge that is an edge of another flat face of the brush is bounded by that face's plane.
    bool AddRing(const float (*corners)[3], size_t count, LONG source, int support, Polygons &out,
                 bool *convex = nullptr, const EdgeOwners *owners = nullptr);
    // Replaces the faces of a closed solid of several parts (faces sharing no stored corner) by
    // the surface of the parts' union: parts moved or turned together touch only to within
    // rounding, and may overlap by a sliver. False when a polygon cannot be split.
    bool JoinParts(const ZNBRUSH &brush, Solid &solid);
    const CZNPlaneBSP *Tree(int solid);
    // Finds the folds of a solid once (Bounding, FoldAreas); false when a polygon cannot be split.
    bool Folds(Solid &s);
    // Takes out of faces what two of them cover back to back on one plane (a face that is not flat
    // folded onto a neighbour by rounding): that area bounds nothing, and a tree whose node took
    // it as a side of the solid would take all the space behind it as inside. The surface stays
    // closed. False when a polygon cannot be split.
    // The areas taken out go to folds, each as a part of the face it was taken from. The faces
    // left go to out, which stays empty when no two faces lie back to back (faces stay as they are).
    bool WithoutBackToBack(const Polygons &faces, Polygons &out, Polygons &folds);
    // Whether two of faces cut through one another (a sliver that rounding to float folded
    // through itself): its faces may still close up, but no tree of them tells its inside from its
    // outside. False when a polygon cannot be split.
    bool FacesCross(const Polygons &faces, bool &crossed);
    // Whether q cuts through p: the part of q over p (behind every plane of p's ring) has corners
    // on both sides of p's plane, and p on both sides of q's. False when a split fails.
    bool CutsThrough(const CZNPlanePolygon &p, const CZNPlanePolygon &q, bool &through);
    // The pieces of p outside q, a convex polygon on p's plane, appended to out, and the piece
    // inside q (if any) to inside when given; false when a split fails.
    bool Outside(const CZNPlanePolygon &p, const CZNPlanePolygon &q, Polygons &out, Polygons *inside = nullptr);
    // Cuts rest down the edges of q in turn: what lies in front of an edge is outside q and is
    // appended to outside (when given). within says whether rest was left behind every edge,
    // where q's edge planes bound it; otherwise it went wholly in front of one. False when a
    // split fails.
    bool CutDown(CZNPlanePolygon &rest, const CZNPlanePolygon &q, Polygons *outside, bool &within);
    // Clips every polygon of in by tree with rule into out; unchanged polygons pass as they are.
    // With own (the closed solid the polygons are faces of), a part of a polygon on a fold of own
    // goes wherever it lies on a face of the tree, whichever way it faces.
    bool ClipAll(const CZNPlaneBSP &tree, const CZNPlaneBSP::Rule &rule, Polygons &in, Solid *own = nullptr);
    // Clips one polygon of own with folds on the tree's planes, as ClipAll; the result of Clip.
    int ClipFolded(const CZNPlaneBSP &tree, const CZNPlaneBSP::Rule &rule, CZNPlanePolygon &&polygon,
                   const Polygons &areas, Polygons &out);
    // Whether a node of tree lies in the plane.
    bool HasPlane(const CZNPlaneBSP &tree, uint32_t plane) const;
    // Splits a convex cell by plane q into front and back, taking its faces. A cell wholly on one
    // side is left as it is, with whole 1 (in front) or -1 (behind) and both sides empty; whole is 0
    // for a split.
    bool SplitCell(Polygons &cell, uint32_t q, Polygons &front, Polygons &back, int &whole);
    // The cells of a convex region cut down a tree: those reaching leaves of the kind wanted.
    bool CutDown(const CZNPlaneBSP &tree, Polygons cell, bool keepInside, std::vector<Polygons> &kept, bool &dropped);

    CZNPlaneTable m_Table;
    std::vector<Source> m_Sources;
    std::vector<Solid> m_Solids;
};
