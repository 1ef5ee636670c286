// The undo level of one command or drag: continuation bytes, naming, cap and redraw.
#include "editor/undo_level.h"

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "scene/brush.h"
#include "scene/geometry.h"
#include "scene/selection_entry.h"

namespace
{

// The box of a brush's vertices, worked out without touching the brush's own bounds.
ZNBBOX VertexBox(const ZNBRUSH &brush)
{
    ZNBBOX box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f) {
        const ZNFACE *face = brush.GetFace(f);
        for (short k = 0; k < face->GetVertexCount(); ++k)
            box = MergeBoundsPoint(Position(face->m_Vertices[k]), box);
    }
    return box;
}

// A brush a record names whole or through one of its faces or vertices.
ZNBRUSH *NamedBrush(const ZNSELECTIONENTRY &e)
{
    const bool brush = e.Type == ZNSELECT_BRUSH || e.Type == ZNSELECT_FACE || e.Type == ZNSELECT_VERTEX;
    return brush ? reinterpret_cast<ZNBRUSH *>(e.Object) : nullptr;
}

} // namespace

CZNUndoLevel::CZNUndoLevel(CZNEDITORDoc *doc, const char *description) : m_Doc(doc), m_Description(description) {}

CZNUndoLevel::CZNUndoLevel(CZNEDITORDoc *doc, JoinNewest)
    : m_Doc(doc), m_Description(nullptr), m_Joined(doc && doc->GetUndoList()), m_MarksModified(false)
{
}

CZNUndoLevel::~CZNUndoLevel()
{
    if (m_Open)
        Cancel();
}

bool CZNUndoLevel::Record(DWORD type, std::vector<ZNSELECTIONENTRY> &entries, int withGroups, const char *description)
{
    if (!m_Open || !m_Doc || !m_Doc->WriteUndoData(type, entries, IsBegun() ? 1 : 0, withGroups))
        return false;
    Named(type, entries);
    Measured(type, entries);
    return Written(description);
}

bool CZNUndoLevel::RecordSelection(DWORD type, int withGroups, const char *description)
{
    if (!m_Open || !m_Doc)
        return false;
    std::vector<ZNSELECTIONENTRY> entries;
    GetEditorApp()->GetSelectionBand()->GetEntries(entries);
    return Record(type, entries, withGroups, description);
}

void CZNUndoLevel::Named(DWORD type, const std::vector<ZNSELECTIONENTRY> &entries)
{
    if (type == ZNUNDO_REMOVE)
        return;
    for (const ZNSELECTIONENTRY &e : entries)
        if (e.Type == ZNSELECT_BRUSH || e.Type == ZNSELECT_ENTITY || e.Type == ZNSELECT_OVERLAY) {
            m_Changed.insert(reinterpret_cast<const void *>(e.Object));
            m_ChangesOverlays = m_ChangesOverlays || e.Type == ZNSELECT_OVERLAY;
        }
}

void CZNUndoLevel::Measured(DWORD type, const std::vector<ZNSELECTIONENTRY> &entries)
{
    // A move record keeps the band's move, and may be written once the brushes have moved: the
    // box the move started from is kept too.
    const D3DXVECTOR3 move =
        type == ZNUNDO_MOVE ? GetEditorApp()->GetSelectionBand()->GetMoveTotal() : D3DXVECTOR3(0, 0, 0);
    for (const ZNSELECTIONENTRY &e : entries) {
        ZNBRUSH *brush = NamedBrush(e);
        if (!brush)
            continue;
        // A removal record is written before the brush goes: its box now is where it was.
        if (type == ZNUNDO_REMOVE)
            m_Brushes.erase(brush);
        else if (!m_Brushes.insert(brush).second && type != ZNUNDO_MOVE)
            continue; // measured with an earlier record of the level
        const ZNBBOX box = VertexBox(*brush);
        m_BrushBoxes.push_back(box);
        if (type == ZNUNDO_MOVE)
            m_BrushBoxes.push_back({box.Min - move, box.Max - move});
    }
}

std::vector<ZNBBOX> CZNUndoLevel::BrushBoxes() const
{
    std::vector<ZNBBOX> boxes = m_BrushBoxes;
    // A brush named earlier may have been deleted since without a record of its own (one the
    // edit made and dropped): only brushes the document still lists are measured.
    for (void *brush : m_Brushes)
        if (m_Doc && m_Doc->GetObjectIndex(ZNSELECT_BRUSH, brush) >= 0)
            boxes.push_back(VertexBox(*static_cast<const ZNBRUSH *>(brush)));
    return boxes;
}

bool CZNUndoLevel::Written(const char *description)
{
    if (description)
        m_Doc->SetUndoDescription(description);
    else if (!IsBegun() && m_Description)
        m_Doc->SetUndoDescription(m_Description);
    m_Records.push_back(m_Doc->GetUndoList());
    return true;
}

void CZNUndoLevel::Commit(const char *description)
{
    if (!m_Open || !m_Doc) {
        m_Open = false;
        return;
    }
    // An edit ends with the self-building overlays following the brushes it changed, inside its
    // level.
    if (!m_Records.empty())
        m_Doc->RebuildDirtyOverlays(*this);
    m_Open = false;
    if (IsBegun()) {
        if (description)
            m_Doc->SetUndoDescription(description);
        m_Doc->TrimUndoBuffer();
    }
    // A kept record stands for an edit of the scene: closing asks to save it.
    if (m_MarksModified && !m_Records.empty())
        m_Doc->SetModifiedFlag(TRUE);
    m_Doc->RedrawAllViews(nullptr, 0);
}

void CZNUndoLevel::Cancel()
{
    if (!m_Open)
        return;
    m_Open = false;
    while (m_Doc && !m_Records.empty() && m_Doc->GetUndoList() == m_Records.back()) {
        m_Doc->DropNewestUndoRecord();
        m_Records.pop_back();
    }
}
