// The undo level of one command or drag: continuation bytes, naming, cap and redraw.
#include "editor/undo_level.h"

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "scene/selection_entry.h"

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
        if (e.Type == ZNSELECT_BRUSH || e.Type == ZNSELECT_ENTITY || e.Type == ZNSELECT_OVERLAY)
            m_Changed.insert(reinterpret_cast<const void *>(e.Object));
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
