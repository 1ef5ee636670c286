// CZNSelectionBand: the CSG commands on the selected brushes. The geometry is the BSP trees';
// this file chooses which trees clip which, what becomes of the brushes, and the undo records.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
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
#include "scene/bsp_cells.h"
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

// What a brush computes after its faces were rebuilt; mended when its corners were welded and
// its T-junctions removed since.
void RebuildDerived(ZNBRUSH *brush, bool mended = false)
{
    if (!mended) {
        brush->WeldCorners();
        brush->RemoveTJunctions();
    }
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
        // A brush validation deletes leaves the band through CZNEDITORDoc::DestroyBrush.
        m_Doc->ValidateBrushes(m_Level);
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

// A brush's solid cut by tools in convex cells (CZNBSPCELLS), closed however thin the cuts: the
// parts inside every tool (inside) or outside every tool. A cell whose box misses a tool's lies
// outside it and is not cut. With walls, the faces of the cuts take the properties of the tools'
// faces they lie on.
class CutSolid
{
public:
    // False when memory runs out or a tree is damaged.
    bool Make(ZNBRUSH &brush, const std::vector<ZNBSPCARVER> &tools, bool inside, bool walls, LONG from = -1)
    {
        if (!m_Cells.AddBrush(brush, m_Own))
            return false;
        for (const ZNBSPCARVER &tool : tools)
            if (!m_Cells.Cut(tool, inside, walls, from))
                return false;
        return true;
    }
    size_t Count() const { return m_Cells.Count(); }
    // True when no plane had to cut the brush: it lies whole inside or outside each tool within
    // the trees' tolerance.
    bool Uncut() const { return !m_Cells.Split(); }
    // Each cell as a loose brush with the flags of model; false when memory runs out.
    bool Pieces(const ZNBRUSH &model, std::vector<BrushPtr> &pieces) const
    {
        for (size_t i = 0; i < m_Cells.Count(); ++i) {
            CZNBSPTREE faces;
            if (!m_Cells.CellPolygons(i, faces))
                return false;
            BrushPtr piece = LoosePiece(model, faces);
            if (!piece)
                return false;
            if (piece->GetFaceCount() >= 4)
                pieces.push_back(std::move(piece));
        }
        return true;
    }
    // The cells as one loose brush, the faces they share left out; false when memory runs out.
    bool Whole(const ZNBRUSH &model, BrushPtr &made) const
    {
        CZNBSPTREE faces;
        if (!m_Cells.SurfacePolygons(faces))
            return false;
        made = LoosePiece(model, faces);
        return made != nullptr;
    }
    CZNBSPCELLS &Cells() { return m_Cells; }

private:
    CZNBSPTREE m_Own; // the brush's own tree, when it is not convex
    CZNBSPCELLS m_Cells;
};

// A brush's faces replaced by those of a piece, which is left without faces: the face arrays
// change hands (faces know no brush), so nothing is allocated.
void TakeFaces(ZNBRUSH &brush, ZNBRUSH &piece)
{
    brush.ReleaseFaces();
    std::swap(brush.m_Faces, piece.m_Faces);
    std::swap(brush.m_FaceCount, piece.m_FaceCount);
    D3DXMatrixIdentity(&brush.m_Transform);
    brush.GetBoundingBox(1);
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

// True when a brush has a face that can bound something: three corners and a normal.
bool HasFaces(ZNBRUSH &brush)
{
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f) {
        const ZNFACE *face = brush.GetFace(f);
        if (face->GetVertexCount() >= 3 && face->m_Vertices && face->m_Normal != D3DXVECTOR3(0, 0, 0))
            return true;
    }
    return false;
}

// What becomes of a brush a command changes: its new faces (a loose brush), or null when it goes;
// Mended when their T-junctions were removed.
struct Change {
    ZNBRUSH *Brush;
    BrushPtr Made;
    bool Mended = false;
};

// Records a change and makes it: a brush with nothing made goes whole (no faceless brush is
// recorded), any other takes the made faces. True when the brush stays.
bool ApplyChange(CommandRecords &records, Change &change)
{
    if (!change.Made) {
        records.Write(ZNUNDO_REMOVE, change.Brush, 1);
        records.Document()->DeleteBrush(change.Brush);
        return false;
    }
    records.Write(ZNUNDO_CSGINPLACE, change.Brush, 0);
    TakeFaces(*change.Brush, *change.Made);
    RebuildDerived(change.Brush, change.Mended);
    return true;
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
            met.Closed = met.Closed && Closed(i);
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

    // Whether carver i is closed, worked out once for the command.
    bool Closed(size_t i) const
    {
        if (m_Closed.size() != m_Brushes.size())
            m_Closed.assign(m_Brushes.size(), -1);
        if (m_Closed[i] < 0)
            m_Closed[i] = m_Brushes[i]->IsClosed() ? 1 : 0;
        return m_Closed[i] == 1;
    }

    int m_Result = 1;
    mutable std::vector<signed char> m_Closed;
    std::vector<ZNBRUSH *> m_Brushes;
    std::vector<ZNBSPCARVER> m_Tools;
    std::vector<TreePtr> m_Trees;
};

// The union (unionFlag) or the common part of closed brushes worked out again in convex cells, so
// that it is closed however thin the cuts: made gets its faces, none when nothing is common. The
// walls of the cuts take the properties of the faces they lie on. False when memory runs out.
bool CellResult(bool unionFlag, const std::vector<ZNBRUSH *> &inputs, ZNBRUSH &made)
{
    std::vector<TreePtr> trees;
    std::vector<ZNBSPCARVER> use;
    if (!TreesOf(inputs, trees, use))
        return false;
    CZNBSPCELLS all;
    if (unionFlag) {
        // Each brush less those before it.
        for (size_t j = 0; j < inputs.size(); ++j) {
            CZNBSPCELLS part;
            if (!part.AddTree(*trees[j], use[j].Box))
                return false;
            for (size_t k = 0; k < j; ++k)
                if (!part.Cut(use[k], false, true))
                    return false;
            all.Take(part);
        }
    } else {
        if (!all.AddTree(*trees[0], use[0].Box))
            return false;
        for (size_t k = 1; k < inputs.size(); ++k)
            if (!all.Cut(use[k], true, true))
                return false;
    }
    CZNBSPTREE faces;
    if (!all.SurfacePolygons(faces))
        return false;
    made.ReleaseFaces();
    if (faces.m_PolygonCount > 0)
        made.BuildBrushFromBSPTree(&faces, 0);
    return true;
}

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

    // The result is made outside the document and joins it only once the command cannot fail.
    BrushPtr result(new (std::nothrow) ZNBRUSH);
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
        if (!trees[i] || !trees[i]->BuildFromBrush(brush))
            return 0;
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
                b.ClipTree(b.m_RootNode, nullptr, &a, keepOutside, 1) < 0)
                return 0; // a face could not be split: nothing is changed
            a.MergeSplitFragments();
            b.MergeSplitFragments();
            if (!unionFlag) {
                result->ReleaseFaces();
                result->BuildBrushFromBSPTree(&a, 0);
                result->BuildBrushFromBSPTree(&b, 1);
                if (j + 1 != n) {
                    // The next brush meets the running result.
                    a.Release();
                    a.BuildFromBrush(result.get());
                }
            }
        }
        if (unionFlag)
            result->BuildBrushFromBSPTree(&a, 1);
        done[i] = true;
    }
    trees.clear();
    // What closed brushes make is closed: a result the trees leave open is worked out again in
    // convex cells.
    if (result->GetFaceCount() > 0 && AllClosed(inputs) && !result->IsClosed()) {
        if (!CellResult(unionFlag != 0, inputs, *result))
            return 0;
        // Faces of two brushes that meet at a slant within the tolerance can still leave a union
        // open; taken the other way round (each brush less those after it) the slivers fall
        // elsewhere, and that result is kept when it is closed.
        if (unionFlag && result->GetFaceCount() > 0 && !result->IsClosed()) {
            BrushPtr other(new (std::nothrow) ZNBRUSH);
            std::vector<ZNBRUSH *> reversed(inputs.rbegin(), inputs.rend());
            if (!other || !CellResult(true, reversed, *other))
                return 0;
            if (other->GetFaceCount() > 0 && other->IsClosed())
                TakeFaces(*result, *other);
        }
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

    if (result->GetFaceCount() > 0) {
        ZNBRUSH *made = result.release();
        doc->AppendBrush(made);
        const ZNSELECTIONENTRY e = EntryOf(made);
        AddToSelection(&e, 1, 0);
        RebuildDerived(made);
        records.Write(ZNUNDO_ADD, made, 0);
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
    if (!HasFaces(*tool))
        return 0;

    // Every brush's part inside the tool is worked out before the scene changes, so that a
    // failure (memory, a face that cannot be split) changes nothing.
    const ZNBBOX toolBox = tool->GetBoundingBox(1);
    const bool toolClosed = tool->IsClosed() != 0;
    std::vector<TreePtr> toolTree; // built afresh for the cells, when they are needed
    std::vector<ZNBSPCARVER> toolUse;
    std::vector<Change> changes;
    ZNBRUSH *last = doc->GetLastBrush();
    for (ZNBRUSH *brush = doc->GetBrushList(), *next = nullptr; brush; brush = next) {
        next = brush == last ? nullptr : brush->m_Next;
        if (brush == tool || IsDetail(brush) || !BoxesMeet(toolBox, brush->GetBoundingBox(1)) || !HasFaces(*brush))
            continue;
        a->Release();
        b->Release();
        if (!a->BuildFromBrush(tool) || !b->BuildFromBrush(brush))
            return 0;
        if (a->ClipTree(a->m_RootNode, nullptr, b.get(), 0, 0) < 0 ||
            b->ClipTree(b->m_RootNode, nullptr, a.get(), 0, 1) < 0)
            return 0;
        a->MergeSplitFragments();
        b->MergeSplitFragments();
        BrushPtr made;
        if ((HasSurvivors(*a) || HasSurvivors(*b)) && !(made = Rebuilt(*a, b.get())))
            return 0;
        if (made && made->GetFaceCount() > 0 && !made->IsClosed() && toolClosed && brush->IsClosed()) {
            // Left open by the trees: the part inside is worked out in convex cells.
            CutSolid solid;
            if ((toolUse.empty() && !TreesOf({tool}, toolTree, toolUse)) || !solid.Make(*brush, toolUse, true, true))
                return 0;
            made.reset();
            if (solid.Count() > 0 && !solid.Whole(*brush, made))
                return 0;
        }
        if (made && made->GetFaceCount() == 0)
            made.reset();
        changes.push_back({brush, std::move(made)});
    }
    a.reset();
    b.reset();

    int result = 1;
    CommandRecords records(doc);
    // A brush with nothing inside goes; what is inside of the others is selected.
    for (Change &change : changes) {
        if (!ApplyChange(records, change))
            continue;
        const ZNSELECTIONENTRY e = EntryOf(change.Brush);
        AddToSelection(&e, 1, 0);
    }

    records.Write(ZNUNDO_REMOVE, tool, 1);
    tool->SelectBrush(0);
    tool->ClearCache();
    // Deleting the tool takes it out of the band, and clears an emptied band.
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
    CutSolid solid;
    std::vector<BrushPtr> outside;
    if (!solid.Make(*brush, {{tree, brush->GetBoundingBox(1)}}, false, false, node) ||
        !solid.Pieces(*brush, outside))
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
// (CarveTarget) and do cut goes to cut(brush, tree, met, result) with the tree of what they leave
// of it and the carvers that meet it; cut works out what becomes of the brush and changes
// nothing. Once every brush is worked out, done(records, result) changes the scene, unless result
// is 0 (then nothing changes), and the records are finished as "Carve Objects". Returns the
// command's result, 0 without a document.
template <class Cut, class Done> int CarveCommand(CZNSelectionBand &band, const ZNBRUSH *only, Cut &&cut, Done &&done)
{
    CZNEDITORDoc *doc = CommandDocument(band.Entries(), band.GetBandMode());
    if (!doc)
        return 0;
    const Carvers carvers(band.Entries());
    int result = carvers.Result();
    for (ZNBRUSH *brush = doc->GetBrushList(); brush && result && carvers.Count() > 0; brush = brush->m_Next) {
        if (!CarveTarget(brush, only))
            continue;
        CarversMet met;
        if (const TreePtr carved = carvers.Carve(brush, result, met))
            cut(brush, *carved, met, result);
    }
    if (!result)
        return 0;
    CommandRecords records(doc);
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
    const auto cutInPieces = [&](ZNBRUSH *brush, CZNBSPTREE &carved, const CarversMet &met, int &result) {
        std::vector<BrushPtr> made;
        if (HasSurvivors(carved)) {
            // The brush is cut in convex cells, closed however thin the cuts, down the tree of
            // what the carve left of it. Cut from closed brushes, the cells have to hold what
            // that shape encloses; when they do not, the shape's planes cannot be trusted, and
            // the brush is cut down the carvers' trees instead. When no plane had to cut it,
            // nothing a brush can hold was taken, and it stays.
            const BrushPtr shape = Rebuilt(carved);
            std::vector<TreePtr> own;
            std::vector<ZNBSPCARVER> use;
            std::optional<CutSolid> solid;
            solid.emplace();
            if (!shape) {
                result = 0;
                return;
            }
            const bool closed = brush->IsClosed() != 0;
            bool ok = TreesOf({shape.get()}, own, use) && solid->Make(*brush, use, true, false);
            if (ok && closed && met.Closed) {
                const ZNBBOX box = brush->GetBoundingBox(1);
                const double about[3] = {0.5 * (double(box.Min.x) + box.Max.x), 0.5 * (double(box.Min.y) + box.Max.y),
                                         0.5 * (double(box.Min.z) + box.Max.z)};
                const double held = solid->Cells().Volume(about), enclosed = shape->EnclosedVolume(about);
                if (!(std::fabs(held - enclosed) <= 1e-4 * std::max(std::fabs(held), std::fabs(enclosed)) + 1e-6)) {
                    solid.emplace();
                    ok = solid->Make(*brush, met.Tools, false, false);
                }
            }
            CutSolid &cells = *solid;
            if (!ok || !cells.Pieces(*brush, made)) {
                result = 0;
                return;
            }
            // The cells are closed as they are cut; a piece that still comes out open once its
            // T-junctions are mended (a face of more corners than the tolerance keeps apart)
            // cannot be made.
            for (BrushPtr &piece : made) {
                piece->RemoveTJunctions();
                if (closed && !piece->IsClosed(0)) {
                    result = 0;
                    return;
                }
            }
            if (cells.Uncut() && made.size() == 1)
                return;
        }
        cut.push_back(EntryOf(brush));
        for (BrushPtr &piece : made)
            pieces.push_back(std::move(piece));
    };
    const auto replace = [&](CommandRecords &records, int &) {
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
                RebuildDerived(piece, true);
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
    // Each brush is carved by all the carvers that meet it at once, and rebuilt and recorded once,
    // after every brush is worked out.
    std::vector<Change> changes;
    const auto rebuild = [&](ZNBRUSH *brush, CZNBSPTREE &target, const CarversMet &met, int &result) {
        BrushPtr made;
        if (HasSurvivors(target) && !(made = Rebuilt(target))) {
            result = 0; // no memory
            return;
        }
        // Welded and mended here, so that the test of closedness takes its edges as they stand
        // and positions as one only when equal.
        if (made) {
            made->WeldCorners();
            made->RemoveTJunctions();
        }
        if (made && made->GetFaceCount() > 0 && met.Closed && !made->IsClosedAsWelded() && brush->IsClosed()) {
            // Left open by the trees: what is left is worked out in convex cells. When no plane
            // had to cut the brush, nothing a brush can hold was taken, and it stays as it was.
            CutSolid solid;
            if (!solid.Make(*brush, met.Tools, false, true)) {
                result = 0;
                return;
            }
            if (solid.Uncut() && solid.Count() == 1)
                return;
            made.reset();
            if (solid.Count() > 0 && !solid.Whole(*brush, made)) {
                result = 0;
                return;
            }
            if (made)
                made->RemoveTJunctions();
            if (made && made->GetFaceCount() > 0 && !made->IsClosed(0) && HasSurvivors(target)) {
                // Cut down the tree of what the carvers left instead, as a split cuts, the
                // slivers fall elsewhere; that result is taken when it is closed.
                const BrushPtr shape = Rebuilt(target);
                std::vector<TreePtr> own;
                std::vector<ZNBSPCARVER> use;
                CutSolid inside;
                BrushPtr other;
                if (!shape || !TreesOf({shape.get()}, own, use) || !inside.Make(*brush, use, true, true) ||
                    (inside.Count() > 0 && !inside.Whole(*brush, other))) {
                    result = 0;
                    return;
                }
                if (other) {
                    other->RemoveTJunctions();
                    if (other->GetFaceCount() > 0 && other->IsClosed(0))
                        made = std::move(other);
                }
            }
        }
        if (made && made->GetFaceCount() == 0)
            made.reset();
        changes.push_back({brush, std::move(made), true});
    };
    const auto apply = [&](CommandRecords &records, int &) {
        // A brush with nothing left outside the carvers goes.
        for (Change &change : changes)
            ApplyChange(records, change);
    };
    return CarveCommand(*this, only, rebuild, apply);
}

int CZNSelectionBand::Hollow()
{
    return 1;
}
