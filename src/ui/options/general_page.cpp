/*
 * Builds the General page as three group boxes of check boxes and keeps them in step with the
 * editor options and the first selected objects. Filling the boxes runs with edits disabled. Each
 * handler checks that flag, except the back-face box, which the page never fills. The Detail and
 * Hidden handlers wrap their selection-wide flag setters in one undo step each.
 */
#include "ui/options/general_page.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>

#include "app/editor_app.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "scene/brush.h"
#include "scene/entity.h"
#include "scene/overlay.h"
#include "ui/options/page_undo_step.h"

namespace
{
// The last group sits at y 92 with two rows, so it is 22 + 18 * 2 = 58 high and ends exactly at
// 150.
constexpr int kContentHeight = 150;

// A group box of the page holding its check boxes, one row each.
QGroupBox *Group(QWidget *parent, const char *title, int y, int rows)
{
    auto *group = new QGroupBox(QString::fromLatin1(title), parent);
    // At 22 + 18 per row, a one-row group is 40 high, so the groups at y 4 and 48 leave 4 pixels
    // between them.
    group->setGeometry(4, y, 146, 22 + 18 * rows);
    return group;
}

QCheckBox *Box(QGroupBox *group, const char *text, int row)
{
    auto *box = new QCheckBox(QString::fromLatin1(text), group);
    // Each row starts 18 below the previous one, matching the 18 per row that Group adds to the
    // height.
    box->setGeometry(6, 18 + 18 * row, 138, 16);
    return box;
}
} // namespace

CZNGeneralPage::CZNGeneralPage(QWidget *parent) : CZNOptionsPage(QStringLiteral("General"), kContentHeight, parent)
{
    QWidget *content = ApplyTemplateFont();

    QGroupBox *selection = Group(content, "Selection && Placement", 4, 1);
    m_IgnoreBackFaces = Box(selection, "Ignore Back Faces", 0);
    QGroupBox *csg = Group(content, "CSG Options", 48, 1);
    m_BrushSplitting = Box(csg, "Allow Brush Splitting", 0);
    QGroupBox *properties = Group(content, "Object Properties", 92, 2);
    m_Detail = Box(properties, "Detail Brush", 0);
    m_Hidden = Box(properties, "Hidden", 1);

    // Handlers connect to clicked, not toggled, because setChecked from UpdateFromSelection emits
    // no clicked.
    connect(m_IgnoreBackFaces, &QCheckBox::clicked, this, &CZNGeneralPage::OnIgnoreBackFaces);
    connect(m_BrushSplitting, &QCheckBox::clicked, this, &CZNGeneralPage::OnBrushSplitting);
    connect(m_Detail, &QCheckBox::clicked, this, &CZNGeneralPage::OnDetail);
    connect(m_Hidden, &QCheckBox::clicked, this, &CZNGeneralPage::OnHidden);
}

void CZNGeneralPage::OnInitDialog()
{
    // Only the carve mode is read here; UpdateFromSelection reads it again on every refresh.
    m_BrushSplitting->setChecked(GetEditorApp()->Options().m_CarveMode != 0);
}

void CZNGeneralPage::OnSetActive()
{
    CZNOptionsPage::OnSetActive();
    RefreshFromSelection();
}

void CZNGeneralPage::RefreshFromSelection()
{
    // Edits are turned off while the boxes are filled, so guarded handlers write nothing, then
    // turned back on for the user.
    SetEditsEnabled(false);
    UpdateFromSelection();
    SetEditsEnabled(true);
}

void CZNGeneralPage::UpdateFromSelection()
{
    CZNEDITORApp *app = GetEditorApp();
    m_BrushSplitting->setChecked(app->Options().m_CarveMode != 0);
    CZNSelectionBand *band = app->GetSelectionBand();
    const ZNBRUSH *brush = band->GetFirstBrush();
    const CZNEntity *entity = band->GetFirstEntity();
    const CZNOverlay *overlay = band->GetFirstOverlay();

    // Detail is disabled and unchecked when no brush is selected.
    m_Detail->setEnabled(brush != nullptr);
    m_Detail->setChecked(brush && (brush->m_Flags & ZNBRUSH_DETAIL) != 0);
    const bool any = brush || entity || overlay;
    m_Hidden->setEnabled(any);
    // Hidden shows the first brush's bit, else the first overlay's, else the first entity's. For
    // example, one entity plus one overlay shows the overlay.
    if (brush)
        m_Hidden->setChecked((brush->m_Flags & ZNBRUSH_HIDDEN) != 0);
    else if (overlay)
        m_Hidden->setChecked((overlay->m_Flags & ZNOVERLAY_HIDDEN) != 0);
    else
        m_Hidden->setChecked(entity && (entity->m_Flags & ZNENTITY_HIDDEN) != 0);
    m_Detail->update();
    m_Hidden->update();
}

void CZNGeneralPage::OnIgnoreBackFaces()
{
    // Not tied to the edits flag: the box is never filled from code.
    GetEditorApp()->Options().m_PlaceOnSurfaces = m_IgnoreBackFaces->isChecked() ? 1 : 0;
}

void CZNGeneralPage::OnBrushSplitting()
{
    // The carve mode is written only for user clicks, not while the page fills the box.
    if (AreEditsEnabled())
        GetEditorApp()->Options().m_CarveMode = m_BrushSplitting->isChecked() ? 1 : 0;
}

void CZNGeneralPage::OnDetail()
{
    if (!AreEditsEnabled())
        return;
    // The value is the bit or 0, with ZNBRUSH_DETAIL as the mask, so only that bit of each
    // selected brush changes.
    const DWORD detail = m_Detail->isChecked() ? DWORD(ZNBRUSH_DETAIL) : 0;
    ZnPageUndoStep(ZNUNDO_FLAGS, "Modify Brush Type",
                   [detail](CZNSelectionBand *band) { return band->SetBrushProperty(detail, ZNBRUSH_DETAIL); });
}

void CZNGeneralPage::OnHidden()
{
    if (!AreEditsEnabled())
        return;
    const bool hidden = m_Hidden->isChecked();
    // The level's commit redraws every view.
    ZnPageUndoStep(ZNUNDO_FLAGS, "Hide / Unhide Object(s)", [hidden](CZNSelectionBand *band) {
        // All three setters are stored before they are combined, so each kind of selected object
        // gets its bit even when an earlier kind already changed.
        const bool brushes = band->SetBrushProperty(hidden ? DWORD(ZNBRUSH_HIDDEN) : 0, ZNBRUSH_HIDDEN);
        const bool overlays = band->SetOverlayProperty(hidden ? DWORD(ZNOVERLAY_HIDDEN) : 0, ZNOVERLAY_HIDDEN);
        const bool entities = band->SetEntityProperty(hidden ? DWORD(ZNENTITY_HIDDEN) : 0, ZNENTITY_HIDDEN);
        // The lambda reports a change when any of the three setters reported one.
        return brushes || overlays || entities;
    });
}
