// CZNSelectionBand: the CSG commands on the selected brushes. The geometry is the BSP trees';
// this file chooses which trees clip which, what becomes of the brushes, and the undo records.
#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "app/editor_app.h"
#include "editor/band_entry_objects.h"
#include "editor/editor_doc.h"
#include "editor/program_message.h"
#include "editor/selection_band.h"
#include "editor/undo_level.h"
#include "editor/undo_record.h"
#include "platform/os/reporter.h"
#include "scene/brush.h"
#include "scene/bsp_carve.h"
#include "scene/bsp_tree.h"
#include "scene/group.h"
#include "scene/object_type.h"

namespace
{

constexpr const char *kNoBrushes =
    "Tovra can not perform the Intersect Opertion. There are no Brushes in the Selection band";
constexpr const char *kOneBrush =
    "You have Selected to perform INTERSECT with only ONE Brush selected. Proceeding will intersect this Brush "
    "with ANY Brush in the scene that its Bounding Box intersects. \n Are you SURE you wish to proceed.";
constexpr const char *kUnionCount = "To Perform Union of Brushes you must have Two or more brushes Selected";

using TreePtr = std::unique_ptr<CZNBSPTREE>;

TreePtr NewTree()
{
    return TreePtr(new (std::nothrow) CZNBSPTREE);
}

// The document a CSG command works on: null without one, or unless the band holds objects.
CZNEDITORDoc *CommandDocument(const std::vector<ZNSELECTIONENTRY> &entries, DWORD bandMode)
{
    CZNEDITORDoc *doc = GetEditorApp()->GetDocument();
    return doc && !entries.empty() && bandMode == ZNBAND_OBJECTS ? doc : nullptr;
}

bool IsDetail(const ZNBRUSH *brush)
{
    return (brush->m_Flags & ZNBRUSH_DETAIL) != 0;
}

// True when every brush is closed: then what CSG makes of them has to be closed too.
bool AllClosed(const std::vector<ZNBRUSH *> &brushes)
{
    return std::all_of(brushes.begin(), brushes.end(), [](const ZNBRUSH *b) { return b->IsClosed() != 0; });
}

// Boxes that overlap or touch on every axis.
bool BoxesMeet(const ZNBBOX &a, const ZNBBOX &b)
{
    return a.Min.x <= b.Max.x && a.Max.x >= b.Min.x && a.Min.y <= b.Max.y && a.Max.y >= b.Min.y && a.Min.z <= b.Max.z &&
           a.Max.z >= b.Min.z;
}

// True when some polygon of the tree would become a face.
bool HasSurvivors(const CZNBSPTREE &tree)
{
    for (DWORD i = 0; i < tree.m_PolygonCount; ++i) {
        const CZNBSPPOLYGON *p = tree.m_Polygons[i];
        if (p && !p->m_Deleted && p->m_VertexCount > 0 && p->m_Vertices)
            return true;
    }
    return false;
}

// What a brush computes after its faces were rebuilt.
void RebuildDerived(ZNBRUSH *brush)
{
    brush->RemoveTJunctions();
    brush->BuildTriIndices();
    brush->CalculateFaceNormals();
    brush->UpdateSharedFaceInfo();
    brush->CalculateVertexNormals(1);
    brush->CalculateFaceCenterPoints();
    brush->CalculateWorldTextureCoords();
}

ZNSELECTIONENTRY EntryOf(ZNBRUSH *brush)
{
    ZNSELECTIONENTRY e;
    e.Type = ZNSELECT_BRUSH;
    e.Object = reinterpret_cast<uintptr_t>(brush);
    return e;
}

// The records of one command, in one undo level.
class CommandRecords
{
public:
    explicit CommandRecords(CZNEDITORDoc *doc) : m_Doc(doc), m_Level(doc, nullptr) {}
    CZNEDITORDoc *Document() const { return m_Doc; }
    // Called just before the change it records: the scene changes whether or not the record could
    // be written, so closing asks to save it either way.
    void Write(DWORD type, std::vector<ZNSELECTIONENTRY> entries, int withGroups)
    {
        m_Doc->SetModifiedFlag(TRUE);
        m_Level.Record(type, entries, withGroups);
    }
    void Write(DWORD type, ZNBRUSH *brush, int withGroups) { Write(type, {EntryOf(brush)}, withGroups); }
    // Validation within the level, the band, then the description (only on a level this command
    // began), the cap and the views.
    void Finish(CZNSelectionBand *band, const char *description)
    {
        m_Doc->ValidateBrushes(m_Level);
        // Brushes validation deleted leave the band too.
        std::vector<ZNSELECTIONENTRY> gone;
        for (const ZNSELECTIONENTRY &e : band->Entries())
            if (BandBrushOf(e.Object) && m_Doc->GetObjectIndex(ZNSELECT_BRUSH, reinterpret_cast<void *>(e.Object)) < 0)
                gone.push_back(e);
        for (const ZNSELECTIONENTRY &e : gone)
            band->RemoveMatchingEntry(&e);
        if (!gone.empty() && band->GetEntryCount() == 0)
            band->Clear(0, 1);
        band->Update();
        m_Level.Commit(description);
    }

private:
    CZNEDITORDoc *m_Doc;
    CZNUndoLevel m_Level;
};

using BrushPtr = std::unique_ptr<ZNBRUSH>;

// A brush outside the document made of the polygons of a tree, with the flags of model; null
// when it cannot be allocated. Polygons without vertices make no face.
BrushPtr LoosePiece(const ZNBRUSH &model, CZNBSPTREE &faces)
{
    BrushPtr piece(new (std::nothrow) ZNBRUSH);
    if (!piece)
        return nullptr;
    piece->m_Flags = model.m_Flags;
    if (faces.m_PolygonCount > 0)
        piece->BuildBrushFromBSPTree(&faces, 0);
    return piece;
}

// The same made of the polygons of a list.
BrushPtr LoosePiece(const ZNBRUSH &model, const CZNBSPPOLYGON *list)
{
    CZNBSPTREE faces;
    for (const CZNBSPPOLYGON *p = list; p; p = p->m_Next)
        if (!faces.AddPolygonCopy(nullptr, p))
            return nullptr;
    return LoosePiece(model, faces);
}

// A loose copy of a brush's faces (their geometry and drawing properties, not their selection).
BrushPtr LooseCopy(ZNBRUSH &brush)
{
    CZNBSPTREE faces;
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f) {
        const ZNFACE *face = brush.GetFace(f);
        if (face->GetVertexCount() < 3 || !face->m_Vertices)
            continue; // bounds nothing
        CZNBSPPOLYGON polygon;
        polygon.CopyFaceProperties(*face);
        polygon.m_SurfaceTag = face->m_SurfaceTag;
        if (!polygon.SetVertices(face->m_Vertices, face->GetVertexCount()) || !faces.AddPolygonCopy(nullptr, &polygon))
            return nullptr;
    }
    return LoosePiece(brush, faces);
}

// Where a brush lies against a plane as a whole: ZNPLANE_FRONT, ZNPLANE_BACK or, when it has
// parts on both sides, ZNPLANE_SPANNING. A face in the plane goes with the rest of the brush,
// as ClipBrush puts it.
int SideOf(ZNBRUSH &brush, const ZNBSPPLANE &plane)
{
    bool front = false, back = false;
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f) {
        const ZNFACE *face = brush.GetFace(f);
        const int side = plane.Classify(face->m_Vertices, face->GetVertexCount());
        front = front || side == ZNPLANE_FRONT || side == ZNPLANE_SPANNING;
        back = back || side == ZNPLANE_BACK || side == ZNPLANE_SPANNING;
    }
    return front && back ? ZNPLANE_SPANNING : back ? ZNPLANE_BACK : ZNPLANE_FRONT;
}

// Cuts a brush down a tree from a node: each node's plane splits the pieces that reach it, and
// only those it crosses are cut (wasCut is then set, when given). The pieces that end in solid
// space (inside) or in the leaves of empty space (not inside) are appended to kept; the others
// go. False when memory runs out, a face cannot be split or the tree is damaged.
bool CutDown(BrushPtr brush, const CZNBSPTREE &tree, LONG from, bool inside, std::vector<BrushPtr> &kept,
             bool *wasCut = nullptr)
{
    std::vector<std::pair<BrushPtr, LONG>> stack;
    stack.emplace_back(std::move(brush), from);
    while (!stack.empty()) {
        BrushPtr piece = std::move(stack.back().first);
        const LONG node = stack.back().second;
        stack.pop_back();
        if (node < 0 || static_cast<DWORD>(node) >= tree.m_NodeCount)
            return false;
        const ZNBSPNODE &split = tree.m_Nodes[node];
        if (split.Plane < 0 || static_cast<DWORD>(split.Plane) >= tree.m_PlaneCount)
            return false;
        const ZNBSPPLANE &plane = tree.m_Planes[split.Plane];
        // A piece on one side goes on whole; the front side's leaves are empty space, a back
        // child of -1 is solid.
        auto onward = [&](BrushPtr part, bool toFront) {
            if (toFront ? split.FrontIsLeaf != 0 : split.Back == -1) {
                if (toFront != inside)
                    kept.push_back(std::move(part));
                return;
            }
            stack.emplace_back(std::move(part), toFront ? split.Front : split.Back);
        };
        const int side = SideOf(*piece, plane);
        if (side != ZNPLANE_SPANNING) {
            onward(std::move(piece), side == ZNPLANE_FRONT);
            continue;
        }
        if (wasCut)
            *wasCut = true;
        TreePtr x = NewTree();
        if (!x || !x->BuildFromBrush(piece.get()))
            return false;
        // A face that cannot be split stops the cut: pieces without it would leave a hole.
        if (x->ClipBrush(&plane.Point, &plane.Normal) < 0)
            return false;
        for (const bool toFront : {true, false}) {
            const CZNBSPPOLYGON *list = toFront ? x->m_FrontResult : x->m_BackResult;
            if (!list)
                continue;
            BrushPtr part = LoosePiece(*piece, list);
            if (!part)
                return false;
            if (part->GetFaceCount() > 0)
                onward(std::move(part), toFront);
        }
    }
    return true;
}

// True when a piece is thinner than a brush can be: along the normal of one of its faces all its
// corners lie within twice the distance at which the trees take a point to lie on a plane.
bool Thin(ZNBRUSH &piece)
{
    constexpr float kThin = 0.02f;
    for (DWORD f = 0; f < piece.GetFaceCount(); ++f) {
        const D3DXVECTOR3 n = piece.GetFace(f)->m_Normal;
        float lo = 0.0f, hi = 0.0f;
        bool first = true;
        for (DWORD g = 0; g < piece.GetFaceCount(); ++g) {
            const ZNFACE *face = piece.GetFace(g);
            for (short v = 0; v < face->GetVertexCount(); ++v) {
                const D3DXVECTOR3 p = Position(face->m_Vertices[v]);
                const float d = D3DXVec3Dot(&p, &n);
                lo = first ? d : std::min(lo, d);
                hi = first ? d : std::max(hi, d);
                first = false;
            }
        }
        if (D3DXVec3Length(&n) > 0.5f && hi - lo <= kThin)
            return true;
    }
    return piece.GetFaceCount() == 0;
}

// Of the pieces of closed brushes, keeps those that are closed (ZNBRUSH::IsClosed) and drops an
// open one thinner than a brush can be. False when an open piece is not thin: the pieces cannot
// be made.
bool KeepClosed(std::vector<BrushPtr> &pieces)
{
    std::vector<BrushPtr> kept;
    for (BrushPtr &piece : pieces) {
        if (piece->IsClosed())
            kept.push_back(std::move(piece));
        else if (!Thin(*piece))
            return false;
    }
    pieces = std::move(kept);
    return true;
}

// The convex pieces of what a carve left of a brush (shape, the brush rebuilt from the surviving
// polygons of its carved tree): the brush cut down the tree of that shape, the pieces inside it
// kept. Each piece keeps the faces it took from the brush, and its other faces lie on the
// carvers' walls. False when memory runs out or a face cannot be split.
bool ConvexPieces(ZNBRUSH &brush, ZNBRUSH &shape, std::vector<BrushPtr> &pieces)
{
    CZNBSPTREE tree;
    if (!tree.BuildFromBrush(&shape))
        return false;
    BrushPtr whole = LooseCopy(brush);
    return whole && whole->GetFaceCount() > 0 && CutDown(std::move(whole), tree, tree.m_RootNode, true, pieces);
}

// The closed pieces of a brush inside every tool (inside) or outside every tool, the brush cut
// down one tool's tree after the other by plane cuts alone; pieces thinner than a brush can be
// are left out (KeepClosed). A piece whose box misses a tool's lies outside it and is not cut.
// uncut tells whether no plane had to cut it: it lies whole inside or outside each tool within
// the trees' tolerance. False when memory runs out, a face cannot be split, an open piece is not
// thin, or the cuts would make more pieces than a command can sensibly add.
bool ClosedPieces(ZNBRUSH &brush, const std::vector<ZNBSPCARVER> &tools, bool inside, std::vector<BrushPtr> &closed,
                  bool &uncut)
{
    constexpr size_t kMostPieces = 4096;
    BrushPtr whole = LooseCopy(brush);
    if (!whole)
        return false;
    std::vector<BrushPtr> pieces;
    pieces.push_back(std::move(whole));
    bool split = false;
    for (const ZNBSPCARVER &tool : tools) {
        std::vector<BrushPtr> next;
        for (BrushPtr &piece : pieces) {
            if (!BoxesMeet(piece->GetBoundingBox(1), tool.Box)) {
                if (!inside)
                    next.push_back(std::move(piece));
                continue;
            }
            if (!CutDown(std::move(piece), *tool.Tree, tool.Tree->m_RootNode, inside, next, &split) ||
                next.size() > kMostPieces)
                return false;
        }
        pieces = std::move(next);
    }
    if (!KeepClosed(pieces))
        return false;
    closed = std::move(pieces);
    uncut = !split;
    return true;
}

// The trees of brushes, built afresh, as tools with their boxes; false when one cannot be built.
bool TreesOf(const std::vector<ZNBRUSH *> &brushes, std::vector<TreePtr> &trees, std::vector<ZNBSPCARVER> &use)
{
    for (ZNBRUSH *brush : brushes) {
        TreePtr tree = NewTree();
        if (!tree || !tree->BuildFromBrush(brush))
            return false;
        use.push_back({tree.get(), brush->GetBoundingBox(1)});
        trees.push_back(std::move(tree));
    }
    return true;
}

// A brush's faces replaced by those of a piece, which is left without faces. False (the brush
// without faces) when memory runs out.
bool TakeFaces(ZNBRUSH &brush, ZNBRUSH &piece)
{
    brush.ReleaseFaces();
    bool ok = true;
    while (piece.GetFaceCount() > 0) {
        ZNFACE *face = piece.DetachFace(DWORD{0});
        if (ok && brush.AttachFace(face) >= 0)
            continue;
        delete face;
        ok = false;
    }
    if (!ok)
        brush.ReleaseFaces();
    D3DXMatrixIdentity(&brush.m_Transform);
    brush.GetBoundingBox(1);
    return ok;
}

// A loose brush of a tree's surviving polygons; with append, a second tree's added.
BrushPtr Rebuilt(CZNBSPTREE &tree, CZNBSPTREE *append = nullptr)
{
    BrushPtr made(new (std::nothrow) ZNBRUSH);
    if (made && tree.m_PolygonCount > 0)
        made->BuildBrushFromBSPTree(&tree, 0);
    if (made && append && append->m_PolygonCount > 0)
        made->BuildBrushFromBSPTree(append, 1);
    return made;
}

// A brush the carvers may cut: the requested one (any, when null), neither selected nor a
// detail brush.
bool CarveTarget(ZNBRUSH *brush, const ZNBRUSH *only)
{
    return (!only || brush == only) && !brush->IsBrushSelected() && !IsDetail(brush);
}

// The carvers that meet a brush, and whether every one of them is closed.
struct CarversMet {
    std::vector<ZNBSPCARVER> Tools;
    bool Closed = true;
};

// The carvers of a carve command: every selected brush that is not a detail brush, with its tree
// built once for the whole command, in band order. A carver whose tree cannot be allocated makes
// the command's result 0; one whose tree cannot be built is passed over.
class Carvers
{
public:
    explicit Carvers(const std::vector<ZNSELECTIONENTRY> &entries)
    {
        for (const ZNSELECTIONENTRY &entry : entries) {
            ZNBRUSH *carver = BandBrushOf(entry.Object);
            if (!carver || IsDetail(carver))
                continue;
            TreePtr tree = NewTree();
            if (!tree) {
                m_Result = 0;
                continue;
            }
            if (!tree->BuildFromBrush(carver))
                continue;
            m_Brushes.push_back(carver);
            m_Closed.push_back(carver->IsClosed() != 0);
            m_Tools.push_back({tree.get(), carver->GetBoundingBox(1)});
            m_Trees.push_back(std::move(tree));
        }
    }
    int Result() const { return m_Result; }
    size_t Count() const { return m_Tools.size(); }
    ZNBRUSH *Brush(size_t i) const { return m_Brushes[i]; }
    const ZNBSPCARVER &Tool(size_t i) const { return m_Tools[i]; }
    // The carvers whose solids meet the brush's (tree, box), by index: its boxes meet theirs, and
    // a part of one lies in the other. A brush that reaches no carver's solid only touches them at
    // most, and one wholly inside a carver has a box inside the carver's.
    std::vector<size_t> Meeting(CZNBSPTREE &tree, const ZNBBOX &box) const
    {
        std::vector<size_t> meeting;
        for (size_t i = 0; i < m_Tools.size(); ++i) {
            const ZNBSPCARVER &tool = m_Tools[i];
            if (!BoxesMeet(tool.Box, box))
                continue;
            if (tree.AnyPolygonInside(tool.Tree) || (Inside(box, tool.Box) && tool.Tree->AnyPolygonInside(&tree)))
                meeting.push_back(i);
        }
        return meeting;
    }
    // True when a brush's box meets some carver's box.
    bool Reach(const ZNBBOX &box) const
    {
        for (const ZNBSPCARVER &tool : m_Tools)
            if (BoxesMeet(tool.Box, box))
                return true;
        return false;
    }
    // The tree of what the carvers leave of a brush, carved by all that meet its solid at once:
    // its polygons inside the carvers go, and the carvers' polygons inside it come in turned
    // over, facing into the hole. Null when no carver meets it, or when its tree cannot be built
    // (result set to 0). A carver that fails (memory) leaves the brush as the others carved it,
    // and sets result to 0. met receives the carvers that meet it.
    TreePtr Carve(ZNBRUSH *brush, int &result, CarversMet &met) const
    {
        const ZNBBOX box = brush->GetBoundingBox(1);
        if (!Reach(box))
            return nullptr;
        TreePtr target = NewTree();
        if (!target || !target->BuildFromBrush(brush)) {
            result = 0;
            return nullptr;
        }
        // Left alone unless the solids meet.
        std::vector<ZNBSPCARVER> meeting;
        met = CarversMet();
        for (size_t i : Meeting(*target, box)) {
            meeting.push_back(m_Tools[i]);
            met.Tools.push_back(m_Tools[i]);
            met.Closed = met.Closed && m_Closed[i];
        }
        if (meeting.empty())
            return nullptr;
        CZNBSPCARVE cut(target.get(), box);
        const int carvedBy = cut.Carve(meeting);
        if (cut.Failed()) {
            // A polygon that could not be split: the brush is left whole rather than holed.
            result = 0;
            return nullptr;
        }
        if (carvedBy != static_cast<int>(meeting.size()))
            result = 0;
        return target;
    }

private:
    // A box inside another, give or take the tolerance within which the trees take a point to
    // lie on a plane.
    static bool Inside(const ZNBBOX &inner, const ZNBBOX &outer)
    {
        constexpr float kSlack = 0.02f;
        return inner.Min.x >= outer.Min.x - kSlack && inner.Min.y >= outer.Min.y - kSlack &&
               inner.Min.z >= outer.Min.z - kSlack && inner.Max.x <= outer.Max.x + kSlack &&
               inner.Max.y <= outer.Max.y + kSlack && inner.Max.z <= outer.Max.z + kSlack;
    }

    int m_Result = 1;
    std::vector<ZNBRUSH *> m_Brushes;
    std::vector<bool> m_Closed; // per carver, whether it is closed
    std::vector<ZNBSPCARVER> m_Tools;
    std::vector<TreePtr> m_Trees;
};

} // namespace

int CZNSelectionBand::UnionOrIntersect(int unionFlag)
{
    CZNEDITORDoc *doc = CommandDocument(m_Entries, m_BandMode);
    if (!doc)
        return 0;
    DWORD brushes = 0;
    for (const ZNSELECTIONENTRY &e : m_Entries)
        brushes += BandBrushOf(e.Object) ? 1 : 0;
    if (!unionFlag && brushes == 0) {
        ZnProgramMessage(kNoBrushes, MB_ICONINFORMATION);
        return 1;
    }
    if (!unionFlag && brushes == 1)
        return ZnProgramMessage(kOneBrush, MB_YESNO | MB_ICONWARNING) == IDYES ? IntersectWithScene() : 1;
    if (unionFlag && brushes < 2) {
        ZnProgramMessage(kUnionCount, MB_ICONINFORMATION);
        return 1;
    }

    ZNBRUSH *result = doc->NewBrush();
    if (!result)
        return 0;
    const size_t n = m_Entries.size();
    std::vector<TreePtr> trees(n);
    std::vector<ZNBBOX> boxes(n);
    std::vector<ZNBRUSH *> inputs; // the selected brushes that are not detail brushes
    size_t base = n;               // intersect: the first entry with a tree
    for (size_t i = 0; i < n; ++i) {
        ZNBRUSH *brush = BandBrushOf(m_Entries[i].Object);
        if (!brush || IsDetail(brush))
            continue;
        trees[i] = NewTree();
        if (!trees[i] || !trees[i]->BuildFromBrush(brush)) {
            doc->DeleteBrush(result);
            return 0;
        }
        boxes[i] = brush->GetBoundingBox(1);
        inputs.push_back(brush);
        if (base == n)
            base = i;
    }

    const int keepOutside = unionFlag ? 1 : 0;
    std::vector<bool> done(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (!trees[i] || (!unionFlag && i != base))
            continue;
        CZNBSPTREE &a = *trees[i];
        for (size_t j = 0; j < n; ++j) {
            if (j == i || !trees[j] || done[j])
                continue;
            CZNBSPTREE &b = *trees[j];
            // A pair of the union meets in the solid: either brush reaching into the other, so
            // that one wholly inside the other is paired too.
            if (unionFlag && !(BoxesMeet(boxes[i], boxes[j]) && (b.AnyPolygonInside(&a) || a.AnyPolygonInside(&b))))
                continue;
            if (a.m_PolygonCount == 0)
                continue;
            if (a.ClipTree(a.m_RootNode, nullptr, &b, keepOutside, 0) < 0 ||
                b.ClipTree(b.m_RootNode, nullptr, &a, keepOutside, 1) < 0) {
                // A face could not be split: nothing is changed.
                trees.clear();
                doc->DeleteBrush(result);
                return 0;
            }
            a.MergeSplitFragments();
            b.MergeSplitFragments();
            if (!unionFlag) {
                result->ReleaseFaces();
                result->BuildBrushFromBSPTree(&a, 0);
                result->BuildBrushFromBSPTree(&b, 1);
                if (j + 1 != n) {
                    // The next brush meets the running result.
                    a.Release();
                    a.BuildFromBrush(result);
                }
            }
        }
        if (unionFlag)
            result->BuildBrushFromBSPTree(&a, 1);
        done[i] = true;
    }
    trees.clear();
    // What closed brushes make is closed, or it is not made. A common part that is not closed is
    // cut from the base brush by the others' planes alone: nothing closed left, and it is empty;
    // one piece, and that is it; more, or a union that is not closed, cannot be made, and nothing
    // is changed.
    if (result->GetFaceCount() > 0 && AllClosed(inputs) && !result->IsClosed()) {
        const std::vector<ZNBRUSH *> others(inputs.begin() + 1, inputs.end());
        std::vector<TreePtr> own;
        std::vector<ZNBSPCARVER> use;
        std::vector<BrushPtr> closed;
        bool uncut = false;
        if (unionFlag || !TreesOf(others, own, use) || !ClosedPieces(*inputs[0], use, true, closed, uncut) ||
            closed.size() > 1 || (closed.size() == 1 && !TakeFaces(*result, *closed[0]))) {
            doc->DeleteBrush(result);
            return 0;
        }
        if (closed.empty())
            result->ReleaseFaces();
    }

    CommandRecords records(doc);
    std::vector<ZNSELECTIONENTRY> removed;
    for (ZNBRUSH *brush : inputs)
        removed.push_back(EntryOf(brush));
    if (!removed.empty())
        records.Write(ZNUNDO_REMOVE, removed, 1);
    for (ZNBRUSH *brush : inputs) {
        const ZNSELECTIONENTRY e = EntryOf(brush);
        for (DWORD k = 0; k < m_Entries.size(); ++k)
            if (m_Entries[k].Type == e.Type && m_Entries[k].Object == e.Object) {
                RemoveEntry(k, 1);
                break;
            }
    }

    if (result->GetFaceCount() == 0) {
        doc->DeleteBrush(result);
    } else {
        const ZNSELECTIONENTRY e = EntryOf(result);
        AddToSelection(&e, 1, 0);
        RebuildDerived(result);
        records.Write(ZNUNDO_ADD, result, 0);
    }
    records.Finish(this, unionFlag ? "Union Selected" : "Intersect Selected");
    return 1;
}

int CZNSelectionBand::IntersectWithScene()
{
    CZNEDITORDoc *doc = CommandDocument(m_Entries, m_BandMode);
    if (!doc)
        return 0;
    TreePtr a = NewTree(), b = NewTree();
    if (!a || !b)
        return 0;
    ZNBRUSH *tool = nullptr;
    for (const ZNSELECTIONENTRY &e : m_Entries)
        if ((tool = BandBrushOf(e.Object)) != nullptr)
            break;
    if (!tool)
        return 0;
    if (IsDetail(tool))
        return 1;

    int result = 1;
    CommandRecords records(doc);
    const ZNBBOX toolBox = tool->GetBoundingBox(1);
    const bool toolClosed = tool->IsClosed() != 0;
    std::vector<TreePtr> toolTree; // built afresh for the plane cuts, when they are needed
    std::vector<ZNBSPCARVER> toolUse;
    ZNBRUSH *last = doc->GetLastBrush();
    for (ZNBRUSH *brush = doc->GetBrushList(), *next = nullptr; brush; brush = next) {
        next = brush == last ? nullptr : brush->m_Next;
        if (brush == tool || IsDetail(brush) || !BoxesMeet(toolBox, brush->GetBoundingBox(1)))
            continue;
        a->Release();
        b->Release();
        if (!a->BuildFromBrush(tool) || !b->BuildFromBrush(brush)) {
            result = 0;
            continue;
        }
        if (a->ClipTree(a->m_RootNode, nullptr, b.get(), 0, 0) < 0 ||
            b->ClipTree(b->m_RootNode, nullptr, a.get(), 0, 1) < 0) {
            // A face could not be split: the command ends here, with this brush and the tool as
            // they are and what was done so far in its undo level.
            records.Finish(this, "Scene Intersection");
            return 0;
        }
        a->MergeSplitFragments();
        b->MergeSplitFragments();
        BrushPtr made;
        if ((HasSurvivors(*a) || HasSurvivors(*b)) && !(made = Rebuilt(*a, b.get()))) {
            result = 0; // no memory: the brush stays as it was
            continue;
        }
        if (made && made->GetFaceCount() > 0 && toolClosed && brush->IsClosed() && !made->IsClosed()) {
            // Not closed: the part inside is cut from the brush by the tool's planes alone. Nothing
            // closed left, and nothing lies inside; one piece, and that is it; more cannot be made,
            // and the command ends as for a face that cannot be split.
            std::vector<BrushPtr> closed;
            bool uncut = false;
            if ((toolUse.empty() && !TreesOf({tool}, toolTree, toolUse)) ||
                !ClosedPieces(*brush, toolUse, true, closed, uncut) || closed.size() > 1) {
                records.Finish(this, "Scene Intersection");
                return 0;
            }
            made = closed.empty() ? nullptr : std::move(closed[0]);
        }
        if (!made || made->GetFaceCount() == 0) {
            // Nothing of the brush lies inside: it goes whole, and no faceless brush is recorded.
            records.Write(ZNUNDO_REMOVE, brush, 1);
            doc->DeleteBrush(brush);
            continue;
        }
        records.Write(ZNUNDO_CSGINPLACE, brush, 0);
        if (!TakeFaces(*brush, *made))
            result = 0; // no memory: the brush without faces goes with the validation
        RebuildDerived(brush);
        const ZNSELECTIONENTRY e = EntryOf(brush);
        AddToSelection(&e, 1, 0);
    }
    a.reset();
    b.reset();

    records.Write(ZNUNDO_REMOVE, tool, 1);
    const ZNSELECTIONENTRY e = EntryOf(tool);
    tool->SelectBrush(0);
    tool->ClearCache();
    RemoveMatchingEntry(&e);
    if (m_Entries.empty())
        Clear(0, 1);
    doc->DeleteBrush(tool);
    records.Finish(this, "Scene Intersection");
    return result;
}

ZNBRUSH *CZNSelectionBand::CarveBrush(ZNBRUSH *brush, CZNBSPTREE *tree, int carve, LONG node, int lastBrush,
                                      std::vector<ZNBRUSH *> *pieces)
{
    (void)carve; // always 1: the pieces outside the carver are kept
    CZNEDITORDoc *doc = GetEditorApp()->GetDocument();
    if (!doc || !brush || !tree || node < 0 || static_cast<DWORD>(node) >= tree->m_NodeCount)
        return nullptr;
    BrushPtr whole = LooseCopy(*brush);
    std::vector<BrushPtr> outside;
    if (!whole || !CutDown(std::move(whole), *tree, node, false, outside))
        return nullptr;
    if (brush->IsClosed() && !KeepClosed(outside))
        return nullptr;
    for (BrushPtr &owned : outside) {
        ZNBRUSH *piece = owned.release();
        doc->AppendBrush(piece);
        if (pieces)
            pieces->push_back(piece);
    }
    ZNBRUSH *next = lastBrush ? brush->m_Next : nullptr;
    doc->DeleteBrush(brush);
    return next;
}

namespace
{
// The frame the carve commands share: on the band's document, each brush the carvers may cut
// (CarveTarget) and do cut goes to cut(records, brush, tree, met, result) with the tree of what
// they leave of it and the carvers that meet it; the next brush is taken first, so cut may delete
// the brush. Then done(records, result) runs and the records are finished as "Carve Objects".
// Returns the command's result, 0 without a document.
template <class Cut, class Done> int CarveCommand(CZNSelectionBand &band, const ZNBRUSH *only, Cut &&cut, Done &&done)
{
    CZNEDITORDoc *doc = CommandDocument(band.Entries(), band.GetBandMode());
    if (!doc)
        return 0;
    CommandRecords records(doc);
    const Carvers carvers(band.Entries());
    int result = carvers.Result();
    for (ZNBRUSH *brush = doc->GetBrushList(), *next = nullptr; brush && carvers.Count() > 0; brush = next) {
        next = brush->m_Next;
        if (!CarveTarget(brush, only))
            continue;
        CarversMet met;
        if (const TreePtr carved = carvers.Carve(brush, result, met))
            cut(records, brush, *carved, met, result);
    }
    done(records, result);
    records.Finish(&band, "Carve Objects");
    return result;
}
} // namespace

int CZNSelectionBand::CarveSplit(ZNBRUSH *only)
{
    // Each brush is carved by all the carvers that meet it at once, as in place, and what is left
    // is cut into convex pieces. The cut brushes go in one record, the pieces come in another,
    // after the brushes that were there, in one new group. The scene changes only once every
    // brush is cut: a failure (a face that cannot be split, memory) leaves it as it was, with no
    // undo level.
    std::vector<ZNSELECTIONENTRY> cut;
    std::vector<BrushPtr> pieces;
    const auto cutInPieces = [&](CommandRecords &, ZNBRUSH *brush, CZNBSPTREE &carved, const CarversMet &met,
                                 int &result) {
        if (!result)
            return;
        std::vector<BrushPtr> made;
        if (HasSurvivors(carved)) {
            // Of closed brushes only closed pieces are kept, thin open ones dropped (KeepClosed).
            // When what the carve left is not closed its planes cannot be trusted, and the brush
            // is cut by the carvers' planes instead; when none had to cut it, nothing a brush can
            // hold was taken, and it stays.
            const bool solid = met.Closed && brush->IsClosed();
            const BrushPtr shape = Rebuilt(carved);
            bool uncut = false;
            if (!shape || (!solid || shape->IsClosed() ? !ConvexPieces(*brush, *shape, made)
                                                       : !ClosedPieces(*brush, met.Tools, false, made, uncut))) {
                result = 0;
                return;
            }
            if (uncut && made.size() == 1)
                return;
            if (solid && !KeepClosed(made)) {
                result = 0;
                return;
            }
        }
        cut.push_back(EntryOf(brush));
        for (BrushPtr &piece : made)
            pieces.push_back(std::move(piece));
    };
    const auto replace = [&](CommandRecords &records, int result) {
        if (!result)
            return;
        CZNEDITORDoc *doc = records.Document();
        if (!cut.empty())
            records.Write(ZNUNDO_REMOVE, cut, 1);
        for (const ZNSELECTIONENTRY &e : cut)
            doc->DeleteBrush(BandBrushOf(e.Object));
        if (!pieces.empty()) {
            auto *group = new (std::nothrow) CZNGROUP;
            std::vector<ZNSELECTIONENTRY> added;
            for (BrushPtr &owned : pieces) {
                ZNBRUSH *piece = owned.release();
                doc->AppendBrush(piece);
                RebuildDerived(piece);
                if (group)
                    group->AddChild(piece);
                added.push_back(EntryOf(piece));
            }
            records.Write(ZNUNDO_ADD, added, 0);
        }
    };
    return CarveCommand(*this, only, cutInPieces, replace);
}

int CZNSelectionBand::CarveInPlace(ZNBRUSH *only)
{
    // Each brush is carved by all the carvers that meet it at once, and rebuilt and recorded once.
    const auto rebuild = [](CommandRecords &records, ZNBRUSH *brush, CZNBSPTREE &target, const CarversMet &met,
                            int &result) {
        BrushPtr made;
        if (HasSurvivors(target) && !(made = Rebuilt(target))) {
            result = 0; // no memory: the brush stays as it was
            return;
        }
        if (made && made->GetFaceCount() > 0 && met.Closed && brush->IsClosed() && !made->IsClosed()) {
            // Not closed: what is left is cut from the brush by the carvers' planes alone. Nothing
            // closed left, and it goes as when nothing is left; no plane had to cut it, and nothing
            // a brush can hold was taken: it stays as it was; one piece, and that is it; more
            // cannot be made in place, and the brush is left whole.
            std::vector<BrushPtr> closed;
            bool uncut = false;
            if (!ClosedPieces(*brush, met.Tools, false, closed, uncut) || closed.size() > 1) {
                result = 0;
                return;
            }
            if (uncut && closed.size() == 1)
                return;
            made = closed.empty() ? nullptr : std::move(closed[0]);
        }
        if (!made || made->GetFaceCount() == 0) {
            // Nothing of the brush is left outside the carvers.
            records.Write(ZNUNDO_REMOVE, brush, 1);
            records.Document()->DeleteBrush(brush);
            return;
        }
        records.Write(ZNUNDO_CSGINPLACE, brush, 0);
        if (!TakeFaces(*brush, *made))
            result = 0; // no memory: the brush without faces goes with the validation
        RebuildDerived(brush);
    };
    return CarveCommand(*this, only, rebuild, [](CommandRecords &, int) {});
}

int CZNSelectionBand::Hollow()
{
    return 1;
}
