// CZNSelectionBand: the CSG commands on the selected brushes. The geometry is the exact plane
// booleans' (CZNPlaneBoolean); this file chooses which brushes meet which, what becomes of the
// brushes, and the undo records.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/editor_app.h"
#include "editor/band_entry_objects.h"
#include "editor/editor_doc.h"
#include "editor/program_message.h"
#include "editor/selection_band.h"
#include "editor/undo_level.h"
#include "editor/undo_record.h"
#include "platform/os/keep_freed_memory.h"
#include "platform/os/reporter.h"
#include "scene/brush.h"
#include "scene/bsp_carve.h"
#include "scene/bsp_cells.h"
#include "scene/bsp_tree.h"
#include "scene/group.h"
#include "scene/object_type.h"
#include "scene/plane_boolean.h"

namespace
{

constexpr const char *kNoBrushes =
    "Tovra can not perform the Intersect Opertion. There are no Brushes in the Selection band";
constexpr const char *kOneBrush =
    "You have Selected to perform INTERSECT with only ONE Brush selected. Proceeding will intersect this Brush "
    "with ANY Brush in the scene that its Bounding Box intersects. \n Are you SURE you wish to proceed.";
constexpr const char *kUnionCount = "To Perform Union of Brushes you must have Two or more brushes Selected";

// The document a CSG command works on: null without one, or unless the band holds objects. A
// command that goes ahead allocates and frees tens of megabytes on a crowded face: the heap keeps
// what it frees for the next one.
CZNEDITORDoc *CommandDocument(const std::vector<ZNSELECTIONENTRY> &entries, DWORD bandMode)
{
    CZNEDITORDoc *doc = GetEditorApp()->GetDocument();
    if (!doc || entries.empty() || bandMode != ZNBAND_OBJECTS)
        return nullptr;
    ZnKeepFreedMemory();
    return doc;
}

bool IsDetail(const ZNBRUSH *brush)
{
    return (brush->m_Flags & ZNBRUSH_DETAIL) != 0;
}

// Boxes that overlap or touch on every axis.
bool BoxesMeet(const ZNBBOX &a, const ZNBBOX &b)
{
    return a.Min.x <= b.Max.x && a.Max.x >= b.Min.x && a.Min.y <= b.Max.y && a.Max.y >= b.Min.y && a.Min.z <= b.Max.z &&
           a.Max.z >= b.Min.z;
}

// What a brush computes after the exact booleans gave it its faces; their corners already meet
// edge to edge, so nothing is welded or mended.
void RebuildDerived(ZNBRUSH *brush)
{
    brush->BuildTriIndices();
    brush->CalculateFaceNormals();
    brush->UpdateSharedFaceInfo();
    brush->CalculateVertexNormals(1);
    brush->CalculateFaceCenterPoints();
    brush->CalculateWorldTextureCoords();
}

// The volume a written brush's faces enclose, measured about its first corner: a cell far thinner
// than a float step can come out of rounding with none, or turned inside out.
double WrittenVolume(const ZNBRUSH &brush)
{
    const ZNFACE *face = brush.GetFaceCount() ? brush.GetFace(0) : nullptr;
    if (!face || !face->m_Vertices || face->GetVertexCount() == 0)
        return 0.0;
    const ZNVERTEX &o = face->m_Vertices[0];
    const double about[3] = {o.x, o.y, o.z};
    return brush.EnclosedVolume(about);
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

// What becomes of a brush a command changes: its new faces (a loose brush), or null when it goes.
struct Change {
    ZNBRUSH *Brush;
    BrushPtr Made;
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
    RebuildDerived(change.Brush);
    return true;
}

// The exact booleans of one command, each brush added once: brushes whose faces close up exactly
// as solids, open ones as the faces they have.
class CommandSolids
{
public:
    // The brush's solid; -1 when its planes cannot be made.
    int Add(ZNBRUSH *brush)
    {
        const auto known = m_Solids.find(brush);
        if (known != m_Solids.end())
            return known->second;
        const int solid = m_Engine.AddBrush(*brush, CZNPlaneBoolean::Encloses(*brush));
        if (solid >= 0)
            m_Solids.emplace(brush, solid);
        return solid;
    }
    CZNPlaneBoolean &Engine() { return m_Engine; }

private:
    CZNPlaneBoolean m_Engine;
    std::unordered_map<const ZNBRUSH *, int> m_Solids;
};

// A loose brush with the flags of model holding the polygons, rounded to float corners; null
// when memory runs out or a face would hold too many corners.
BrushPtr Made(const CZNPlaneBoolean &engine, const CZNPlaneBoolean::Polygons &polygons, DWORD flags)
{
    BrushPtr made(new (std::nothrow) ZNBRUSH);
    if (!made)
        return nullptr;
    made->m_Flags = flags;
    if (!engine.Write(polygons, *made))
        return nullptr;
    return made;
}

// What the tools leave of a brush's solid, as a loose brush with its flags in made (null when
// nothing is left). False when the tools take nothing (the brush stays as it is) or the result
// cannot be made (result becomes 0).
bool CarvedOut(CZNPlaneBoolean &engine, int target, const std::vector<int> &tools, const ZNBRUSH &brush,
               BrushPtr &made, int &result)
{
    CZNPlaneBoolean::Polygons faces;
    if (!engine.Difference(target, tools, faces)) {
        result = 0;
        return false;
    }
    if (engine.Unchanged(target, faces))
        return false;
    made = Made(engine, faces, brush.m_Flags);
    if (!made) {
        result = 0;
        return false;
    }
    if (made->GetFaceCount() == 0)
        made.reset();
    return true;
}

// A brush the carvers may cut: the requested one (any, when null), neither selected nor a
// detail brush.
bool CarveTarget(ZNBRUSH *brush, const ZNBRUSH *only)
{
    return (!only || brush == only) && !brush->IsBrushSelected() && !IsDetail(brush);
}

// The carvers of a carve command: every selected brush that is not a detail brush and has a face
// that can bound something, in band order. A carver becomes a solid of the command's booleans
// only when it first reaches a brush to carve: one whose box meets no such brush cannot change
// anything and costs nothing. A carver that reaches a brush and whose planes cannot be made makes
// the command's result 0.
class Carvers
{
public:
    explicit Carvers(const std::vector<ZNSELECTIONENTRY> &entries)
    {
        for (const ZNSELECTIONENTRY &entry : entries) {
            ZNBRUSH *carver = BandBrushOf(entry.Object);
            if (!carver || IsDetail(carver) || !HasFaces(*carver))
                continue;
            m_Carvers.push_back({carver, carver->GetBoundingBox(1), kNotMade});
        }
    }
    int Result() const { return m_Result; }
    size_t Count() const { return m_Carvers.size(); }
    CZNPlaneBoolean &Engine() { return m_Solids.Engine(); }
    // The solids of the carvers whose boxes meet a brush's box, made as they are first reached;
    // a carver whose box misses costs nothing. Empty, with Result 0, when a carver's planes
    // cannot be made.
    std::vector<int> Reaching(const ZNBBOX &box)
    {
        std::vector<int> tools;
        for (Carver &c : m_Carvers) {
            if (!BoxesMeet(c.Box, box))
                continue;
            if (c.Solid == kNotMade)
                c.Solid = m_Solids.Add(c.Brush);
            if (c.Solid < 0) {
                m_Result = 0;
                return {};
            }
            tools.push_back(c.Solid);
        }
        return tools;
    }
    // The solid of a brush to carve; -1 when its planes cannot be made.
    int Target(ZNBRUSH *brush) { return m_Solids.Add(brush); }

private:
    static constexpr int kNotMade = -2;
    struct Carver {
        ZNBRUSH *Brush;
        ZNBBOX Box;
        int Solid; // kNotMade until first reached, -1 when its planes cannot be made
    };
    int m_Result = 1;
    CommandSolids m_Solids;
    std::vector<Carver> m_Carvers;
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

    // The result is made outside the document and joins it only once the command cannot fail.
    std::vector<ZNBRUSH *> inputs; // the selected brushes that are not detail brushes
    CommandSolids solids;
    std::vector<int> use;
    for (const ZNSELECTIONENTRY &e : m_Entries) {
        ZNBRUSH *brush = BandBrushOf(e.Object);
        if (!brush || IsDetail(brush))
            continue;
        const int solid = solids.Add(brush);
        if (solid < 0)
            return 0;
        inputs.push_back(brush);
        use.push_back(solid);
    }
    CZNPlaneBoolean::Polygons faces;
    if (!(unionFlag ? solids.Engine().Union(use, faces) : solids.Engine().Intersection(use, faces)))
        return 0; // a face could not be split: nothing is changed
    BrushPtr result = Made(solids.Engine(), faces, 0);
    if (!result)
        return 0;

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
    CommandSolids solids;
    const int toolSolid = solids.Add(tool);
    if (toolSolid < 0)
        return 0;
    // A tool folded flat holds nothing, and would leave nothing of any brush it meets: the scene
    // is left as it is.
    if (solids.Engine().Flat(toolSolid))
        return 1;
    std::vector<Change> changes;
    ZNBRUSH *last = doc->GetLastBrush();
    for (ZNBRUSH *brush = doc->GetBrushList(), *next = nullptr; brush; brush = next) {
        next = brush == last ? nullptr : brush->m_Next;
        if (brush == tool || IsDetail(brush) || !BoxesMeet(toolBox, brush->GetBoundingBox(1)) || !HasFaces(*brush))
            continue;
        const int solid = solids.Add(brush);
        if (solid < 0)
            return 0;
        // A brush folded flat holds nothing: it is left as it is, as the carves leave it.
        if (solids.Engine().Flat(solid))
            continue;
        CZNPlaneBoolean::Polygons faces;
        if (!solids.Engine().Intersection({solid, toolSolid}, faces))
            return 0;
        BrushPtr made = Made(solids.Engine(), faces, brush->m_Flags);
        if (!made)
            return 0;
        if (made->GetFaceCount() == 0)
            made.reset();
        changes.push_back({brush, std::move(made)});
    }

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
// (CarveTarget) and whose box meets some carver's goes to cut(brush, carvers, target, tools,
// result) with its solid and the carvers that reach it; cut works out what becomes of the brush
// and changes nothing. Once every brush is worked out, done(records, result) changes the scene,
// unless result is 0 (then nothing changes), and the records are finished as "Carve Objects".
// Returns the command's result, 0 without a document.
template <class Cut, class Done> int CarveCommand(CZNSelectionBand &band, const ZNBRUSH *only, Cut &&cut, Done &&done)
{
    CZNEDITORDoc *doc = CommandDocument(band.Entries(), band.GetBandMode());
    if (!doc)
        return 0;
    Carvers carvers(band.Entries());
    int result = carvers.Result();
    for (ZNBRUSH *brush = doc->GetBrushList(); brush && result && carvers.Count() > 0; brush = brush->m_Next) {
        if (!CarveTarget(brush, only) || !HasFaces(*brush))
            continue;
        const std::vector<int> tools = carvers.Reaching(brush->GetBoundingBox(1));
        if (!carvers.Result()) {
            result = 0;
            break;
        }
        if (tools.empty())
            continue;
        const int target = carvers.Target(brush);
        if (target < 0) {
            result = 0;
            break;
        }
        // A brush folded flat holds nothing to carve.
        if (!carvers.Engine().Flat(target))
            cut(brush, carvers.Engine(), target, tools, result);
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
    // Each brush is carved by all the carvers that reach it at once and cut into the convex
    // cells of what is left, down its own planes and the carvers'. A brush with no volume in a
    // carver stays as it is; an open one keeps its faces outside the carvers as one piece. The
    // cut brushes go in one record, the pieces come in another, after the brushes that were
    // there, in one new group. The scene changes only once every brush is cut: a failure (a face
    // that cannot be split, memory) leaves it as it was, with no undo level.
    std::vector<ZNSELECTIONENTRY> cut;
    std::vector<BrushPtr> pieces;
    const auto cutInPieces = [&](ZNBRUSH *brush, CZNPlaneBoolean &engine, int target, const std::vector<int> &tools,
                                 int &result) {
        std::vector<BrushPtr> made;
        if (engine.Closed(target)) {
            std::vector<CZNPlaneBoolean::Polygons> cells;
            bool inside = false;
            if (!engine.Cells(target, tools, cells, inside)) {
                result = 0;
                return;
            }
            if (!inside)
                return;
            for (const CZNPlaneBoolean::Polygons &cell : cells) {
                BrushPtr piece = Made(engine, cell, brush->m_Flags);
                if (!piece) {
                    result = 0;
                    return;
                }
                // A cell that rounding to float pressed flat or turned inside out bounds nothing.
                if (piece->GetFaceCount() >= 4 && !CZNPlaneBoolean::PressedFlat(*piece) && WrittenVolume(*piece) > 0.0)
                    made.push_back(std::move(piece));
            }
        } else {
            BrushPtr piece;
            if (!CarvedOut(engine, target, tools, *brush, piece, result))
                return;
            if (piece)
                made.push_back(std::move(piece));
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
    // Each brush is carved by all the carvers that reach it at once, and rebuilt and recorded
    // once, after every brush is worked out. A brush the carvers take nothing from stays as it is.
    std::vector<Change> changes;
    const auto rebuild = [&](ZNBRUSH *brush, CZNPlaneBoolean &engine, int target, const std::vector<int> &tools,
                             int &result) {
        BrushPtr made;
        if (CarvedOut(engine, target, tools, *brush, made, result))
            changes.push_back({brush, std::move(made)});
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
