/*
 * Builds the Overlays options page and binds its controls to the selection band's active overlay.
 * The constructor lays out the controls and connects their signals. OnInitDialog, OnSetActive and
 * RefreshFromSelection refill the controls with edits disabled, so the signals that refilling
 * raises write nothing. A user change to Locked or to the z-bias goes through ZnPageUndoStep, with
 * a lambda that calls the band. The two surface buttons call the band's RebuildSurfaces directly,
 * outside any undo step.
 */
#include "ui/options/overlays_page.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

#include "app/editor_app.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "scene/overlay.h"
#include "ui/options/num_spin_ctrl.h"
#include "ui/options/page_undo_step.h"

namespace
{
// The content height passed to the base page.
constexpr int kContentHeight = 200;
// The top of the spin's range, which also keeps the value within what ZBias can cast to BYTE.
constexpr double kMaxZBias = 255.0;

// This can be null, and UpdateFromOverlay then leaves every control as it was.
CZNOverlay *ActiveOverlay()
{
    return GetEditorApp()->GetSelectionBand()->GetActiveOverlay();
}
} // namespace

CZNOverlaysPage::CZNOverlaysPage(QWidget *parent) : CZNOptionsPage(QStringLiteral("Overlays"), kContentHeight, parent)
{
    ApplyTemplateFont();
    const int width = 146;

    auto *surfaces = AddGroupBox(QStringLiteral("Surfaces"), 4, 90);
    m_Locked = new QCheckBox(QStringLiteral("Locked"), surfaces);
    m_Locked->setGeometry(8, 18, width - 16, 16);
    m_Build = new QPushButton(QStringLiteral("Build Surfaces"), surfaces);
    m_Build->setGeometry(8, 38, width - 16, 22);
    m_Destroy = new QPushButton(QStringLiteral("Destroy Sufaces"), surfaces);
    m_Destroy->setGeometry(8, 63, width - 16, 22);

    auto *rendering = AddGroupBox(QStringLiteral("Rendering"), 98, 44);
    auto *label = new QLabel(QStringLiteral("Z Bias"), rendering);
    label->setGeometry(8, 21, 60, 14);
    m_ZBias = new CZNNumSpinCtrl(rendering);
    m_ZBias->setObjectName(QStringLiteral("ZBias"));
    m_ZBias->setGeometry(68, 18, width - 76, 20);

    connect(m_Locked, &QCheckBox::clicked, this, &CZNOverlaysPage::OnLocked);
    connect(m_Build, &QPushButton::clicked, this, &CZNOverlaysPage::OnBuildSurfaces);
    connect(m_Destroy, &QPushButton::clicked, this, &CZNOverlaysPage::OnDestroySurfaces);
    connect(m_ZBias->GetBuddy(), &QLineEdit::textChanged, this, &CZNOverlaysPage::OnZBiasChanged);
}

void CZNOverlaysPage::OnInitDialog()
{
    // Edits go off before SetValue, so the textChanged that SetValue raises returns early in
    // OnZBiasChanged.
    SetEditsEnabled(false);
    m_ZBias->SetPrecision(0);
    // The range is 0 to 255 in steps of 1, and SetKeepInRange makes a typed value outside it clamp
    // to the nearer end.
    m_ZBias->SetRange(0.0, kMaxZBias, 1.0);
    m_ZBias->SetKeepInRange(true);
    UpdateFromOverlay(ActiveOverlay());
    SetEditsEnabled(true);
}

void CZNOverlaysPage::OnSetActive()
{
    CZNOptionsPage::OnSetActive();
    RefreshFromSelection();
}

void CZNOverlaysPage::RefreshFromSelection()
{
    SetEditsEnabled(false);
    UpdateFromOverlay(ActiveOverlay());
    SetEditsEnabled(true);
}

void CZNOverlaysPage::UpdateFromOverlay(const CZNOverlay *overlay)
{
    if (!overlay)
        return;
    // Locked is the inverse of the auto-rebuild flag: 0 checks the box, and any nonzero value
    // clears it.
    const bool locked = overlay->GetAutoRebuildFlag() == 0;
    m_Locked->setChecked(locked);
    // The buttons are set here as well because setChecked does not emit clicked, so OnLocked does
    // not run on a refill.
    EnableSurfaceButtons(locked);
    m_Locked->update();
    // The spin shows the overlay's face flag as the z-bias.
    m_ZBias->SetValue(overlay->GetFaceFlag());
}

void CZNOverlaysPage::EnableSurfaceButtons(bool enable)
{
    m_Build->setEnabled(enable);
    m_Destroy->setEnabled(enable);
}

bool CZNOverlaysPage::ZBias(BYTE *bias) const
{
    // The spin keeps its value within the byte's range (a typed 300 is 255, not 44).
    double value;
    if (!m_ZBias->ReadValue(&value))
        return false;
    *bias = static_cast<BYTE>(std::trunc(value));
    return true;
}

void CZNOverlaysPage::OnLocked()
{
    const bool locked = m_Locked->isChecked();
    EnableSurfaceButtons(locked);
    // The buttons follow the box even while the page fills itself; only the undo step is skipped.
    if (!AreEditsEnabled())
        return;
    // The lambda inverts again, as UpdateFromOverlay does: a checked box passes 0 to
    // SetOverlayLocked and a cleared one passes 1.
    ZnPageUndoStep(ZNUNDO_OVERLAYLOCKED, "Modify Locked State",
                   [locked](CZNSelectionBand *band) { return band->SetOverlayLocked(locked ? 0 : 1); });
}

void CZNOverlaysPage::OnZBiasChanged()
{
    if (!AreEditsEnabled())
        return;
    BYTE bias;
    if (!ZBias(&bias))
        return;
    // Every text change whose text parses writes its own level, so each keystroke can give one.
    ZnPageUndoStep(ZNUNDO_ZBIAS, "Modify Z-Bias",
                   [bias](CZNSelectionBand *band) { return band->SetOverlayZBias(bias); });
}

void CZNOverlaysPage::OnBuildSurfaces()
{
    CZNSelectionBand *band = GetEditorApp()->GetSelectionBand();
    // This is the same call as OnDestroySurfaces, but with 1 instead of 0.
    band->RebuildSurfaces(1);
    // The new faces take the shown z-bias; that change writes no undo level of its own.
    if (BYTE bias; ZBias(&bias))
        band->SetOverlayZBias(bias);
}

void CZNOverlaysPage::OnDestroySurfaces()
{
    GetEditorApp()->GetSelectionBand()->RebuildSurfaces(0);
}
