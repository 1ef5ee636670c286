/*
 * Builds the Textures page's controls at fixed pixel positions, wires each to a handler, and moves
 * values both ways between the controls and the first selected face. Reading into the controls
 * runs with edits disabled, so the change signals it raises are ignored. Writing goes through
 * ZnPageUndoStep with a selection-band setter; the planar radios and Reset Mapping Origin call the
 * band directly instead. A seven-entry table gives each spin its label, range, step, undo kind and
 * setter. The rotation spin has no setter, and its value is routed by mapping mode.
 */
#include "ui/options/textures_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/editor_app.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/face.h"
#include "ui/options/choice_changed.h"
#include "ui/options/num_spin_ctrl.h"
#include "ui/options/page_undo_step.h"
#include "ui/options/texture_combo_box.h"
#include "ui/options/texture_preview_wnd.h"

namespace
{
constexpr int kContentHeight = 540;
constexpr int kTypedLength = 1023;

// Values of a face's m_MappingMode. Combo items 0 to 2 are modes 1 to 3 (item + 1). Item 3 stands
// for all three planar modes, picked by radio id 0 to 2 added to MAPPING_PLANAR_XY.
enum ZNMAPPINGMODE : BYTE {
    MAPPING_WORLD = 1,
    MAPPING_SPHERICAL = 2,
    MAPPING_CYLINDRICAL = 3,
    MAPPING_PLANAR_XY = 4,
    MAPPING_PLANAR_XZ = 5,
    MAPPING_PLANAR_YZ = 6,
};
constexpr int kPlanarItem = 3;

// Each spin: its label, range and step, and the undo step and setter its edits write.
struct ZNSPINDEF {
    const char *label;
    double minimum, maximum, step;
    DWORD undoKind;
    const char *undoText;
    bool (CZNSelectionBand::*setter)(float);
};
// Indexed by ZNSPIN, so its order must match the enum. A null setter sends the value to the
// rotation branch of OnValueChanged.
const ZNSPINDEF kSpins[CZNTexturesPage::SPIN_COUNT] = {
    {"U : Offset", -10000.0, 10000.0, 0.5, 41, "Modify Texture UPos", &CZNSelectionBand::SetTextureUPos},
    {"V : Offset", -10000.0, 10000.0, 0.5, 41, "Modify Texture VPos", &CZNSelectionBand::SetTextureVPos},
    {"U : Scale", -10000.0, 10000.0, 0.005, 42, "Modify Texture UWrap", &CZNSelectionBand::SetTextureUWrap},
    {"V : Scale", -10000.0, 10000.0, 0.005, 42, "Modify Texture VWrap", &CZNSelectionBand::SetTextureVWrap},
    {"Rotate Angle", 0.0, 6.28, 0.087222222, 43, "Modify Texture Rotation", nullptr},
    {"U : Pos", -10000.0, 10000.0, 0.05, 45, "Modify U Tex Coord", &CZNSelectionBand::SetTexCoordU},
    {"V : Pos", -10000.0, 10000.0, 0.05, 45, "Modify V Tex Coord", &CZNSelectionBand::SetTexCoordV},
};

bool IsPlanar(BYTE mode)
{
    return mode >= MAPPING_PLANAR_XY && mode <= MAPPING_PLANAR_YZ;
}

ZNFACE *FirstFace()
{
    return GetEditorApp()->GetSelectionBand()->GetFirstFaceInfo(nullptr, nullptr);
}

// A spin row: label on the left, the spin on the right.
CZNNumSpinCtrl *SpinRow(QWidget *parent, const char *label, int y, int width)
{
    auto *text = new QLabel(QString::fromLatin1(label), parent);
    text->setGeometry(6, y + 3, 74, 14);
    auto *spin = new CZNNumSpinCtrl(parent);
    spin->setObjectName(QString::fromLatin1(label));
    // With width 146 the spin starts at x 80 and is 60 pixels wide, ending 6 pixels short of the
    // row's width.
    spin->setGeometry(80, y, width - 86, 20);
    return spin;
}

QRadioButton *Radio(QWidget *parent, const char *text, int x, int y, QButtonGroup *group, int id)
{
    auto *button = new QRadioButton(QString::fromLatin1(text), parent);
    button->setGeometry(x, y, 42, 16);
    group->addButton(button, id);
    return button;
}
} // namespace

CZNTexturesPage::CZNTexturesPage(QWidget *parent) : CZNOptionsPage(QStringLiteral("Textures"), kContentHeight, parent)
{
    QWidget *content = ApplyTemplateFont();
    const int width = 146;

    auto *current = new QLabel(QStringLiteral("Current Texture"), content);
    current->setGeometry(6, 4, width, 14);
    m_Textures = new CZNTextureComboBox(content);
    m_Textures->setGeometry(4, 19, width, 24);
    m_Preview = new CZNTexturePreviewWnd(content);
    m_Preview->setGeometry(4, 47, width, 76);
    m_Apply = new QPushButton(QStringLiteral("Apply"), content);
    m_Apply->setGeometry(4, 127, 71, 22);
    m_Remove = new QPushButton(QStringLiteral("Remove"), content);
    m_Remove->setGeometry(79, 127, 71, 22);

    auto *options = AddGroupBox(QStringLiteral("Texture Options"), 153, 94);
    auto *mappingLabel = new QLabel(QStringLiteral("U / V Mapping Mode"), options);
    mappingLabel->setGeometry(8, 16, width - 16, 14);
    m_Mapping = new QComboBox(options);
    m_Mapping->setObjectName(QStringLiteral("MappingMode"));
    m_Mapping->setGeometry(8, 31, width - 16, 22);
    auto *planarLabel = new QLabel(QStringLiteral("Planar Map Type"), options);
    planarLabel->setGeometry(8, 56, width - 16, 14);
    m_PlanarGroup = new QButtonGroup(this);
    m_Planar[0] = Radio(options, "XY", 8, 72, m_PlanarGroup, 0);
    m_Planar[1] = Radio(options, "XZ", 52, 72, m_PlanarGroup, 1);
    m_Planar[2] = Radio(options, "YZ", 96, 72, m_PlanarGroup, 2);

    auto *settings = AddGroupBox(QStringLiteral("U / V Settings"), 251, 150);
    // Rows sit at y 16, 38, 60, 82 and 104 for the five spins, with the axis radios at 128 below
    // them.
    for (int i = SPIN_UOFFSET; i <= SPIN_ROTATION; ++i)
        m_Spins[i] = SpinRow(settings, kSpins[i].label, 16 + 22 * i, width);
    m_AxisGroup = new QButtonGroup(this);
    m_Axis[0] = Radio(settings, "X", 8, 128, m_AxisGroup, 0);
    m_Axis[1] = Radio(settings, "Y", 52, 128, m_AxisGroup, 1);
    m_Axis[2] = Radio(settings, "Z", 96, 128, m_AxisGroup, 2);

    m_Manual = AddGroupBox(QStringLiteral("Manual Vertex U/V Editing"), 405, 66);
    m_Manual->setObjectName(QStringLiteral("ManualUV"));
    // The two vertex-coordinate spins sit in the manual group, which UpdateFromFace enables only
    // in vertex edit mode.
    m_Spins[SPIN_UPOS] = SpinRow(m_Manual, kSpins[SPIN_UPOS].label, 18, width);
    m_Spins[SPIN_VPOS] = SpinRow(m_Manual, kSpins[SPIN_VPOS].label, 41, width);
    const QList<QLabel *> manualLabels = m_Manual->findChildren<QLabel *>();
    // value() yields null rather than failing if fewer than two labels are found.
    m_ManualLabels[0] = manualLabels.value(0);
    m_ManualLabels[1] = manualLabels.value(1);

    m_SetOrigin = new QPushButton(QStringLiteral("Set Mapping Origin"), content);
    m_SetOrigin->setGeometry(4, 477, width, 24);
    m_ResetOrigin = new QPushButton(QStringLiteral("Reset Mapping Origin"), content);
    m_ResetOrigin->setGeometry(4, 505, width, 24);

    // textChanged fires for programmatic changes as well as typing, so OnValueChanged checks
    // AreEditsEnabled to skip the page's own filling.
    for (int i = 0; i < SPIN_COUNT; ++i)
        connect(m_Spins[i]->GetBuddy(), &QLineEdit::textChanged, this, [this, i] { OnValueChanged(i); });
    ZnOnChoiceChanged(m_Mapping, this, [this](int item) { OnMappingMode(item); });
    connect(m_PlanarGroup, &QButtonGroup::buttonClicked, this, &CZNTexturesPage::OnPlanarClicked);
    connect(m_AxisGroup, &QButtonGroup::buttonClicked, this, &CZNTexturesPage::OnAxisClicked);
    // activated fires only on a user's choice, so setCurrentIndex in SelectCurrentTexture does not
    // come back here.
    connect(m_Textures, &QComboBox::activated, this, &CZNTexturesPage::OnSelectTexture);
    // textEdited fires only for typing, not for text set by the box itself.
    connect(m_Textures->lineEdit(), &QLineEdit::textEdited, this, &CZNTexturesPage::OnTextureTyped);
    connect(m_Apply, &QPushButton::clicked, this, [this] {
        if (!AreEditsEnabled())
            return;
        // The texture is read at click time; with no current texture, null is passed, the same as
        // Remove.
        CZNTexture *texture = GetEditorApp()->GetTextureManager()->GetCurrentTexture();
        ZnPageUndoStep(ZNUNDO_TEXTURE, "Set Texture",
                       [texture](CZNSelectionBand *band) { return band->SetTexture(texture); });
    });
    connect(m_Remove, &QPushButton::clicked, this, [this] {
        if (AreEditsEnabled())
            ZnPageUndoStep(ZNUNDO_TEXTURE, "Set Texture",
                           [](CZNSelectionBand *band) { return band->SetTexture(nullptr); });
    });
    connect(m_SetOrigin, &QPushButton::clicked, this, [this] {
        if (AreEditsEnabled())
            ZnPageUndoStep(ZNUNDO_MAPPINGORIGIN, "Set Mapping Origin",
                           [](CZNSelectionBand *band) { return band->CalculateWorldTextureCoords(1); });
    });
    connect(m_ResetOrigin, &QPushButton::clicked, this, [this] {
        if (AreEditsEnabled())
            GetEditorApp()->GetSelectionBand()->CalculateWorldTextureCoords(0);
    });
}

void CZNTexturesPage::OnInitDialog()
{
    // Edits stay off through setup, so setting ranges, values and the first combo item writes
    // nothing to the selection.
    SetEditsEnabled(false);
    ZNFACE *face = FirstFace();
    for (int i = 0; i < SPIN_COUNT; ++i) {
        m_Spins[i]->SetPrecision(4);
        m_Spins[i]->SetRange(kSpins[i].minimum, kSpins[i].maximum, kSpins[i].step);
    }
    // 420 / 18 gives 23 visible items.
    m_Mapping->setMaxVisibleItems(420 / 18);
    for (const char *mode : {"World", "Spherical", "Cylindrical", "Planar"})
        m_Mapping->addItem(QString::fromLatin1(mode));
    // Checking X before UpdateFromFace lets ShowAxisRotation find an axis on the first fill.
    m_Axis[0]->setChecked(true);
    UpdateFromFace(face);
    CZNTextureManager *manager = GetEditorApp()->GetTextureManager();
    for (CZNTexture *texture = manager->GetFirstTexture(); texture; texture = texture->GetNext())
        m_Textures->AddTexture(texture);
    // At init, a current texture missing from the list is replaced by the first row's texture;
    // refreshes pass false and leave it.
    m_Textures->SelectCurrentTexture(manager, true);
    SetEditsEnabled(true);
}

void CZNTexturesPage::OnSetActive()
{
    CZNOptionsPage::OnSetActive();
    RefreshFromSelection();
}

void CZNTexturesPage::RefreshFromSelection()
{
    ZNFACE *face = FirstFace();
    SetEditsEnabled(false);
    UpdateFromFace(face);
    SetEditsEnabled(true);
    m_Textures->SelectCurrentTexture(GetEditorApp()->GetTextureManager(), false);
    m_Preview->update();
}

void CZNTexturesPage::EnablePlanar(bool enable)
{
    for (QRadioButton *button : m_Planar)
        button->setEnabled(enable);
}

void CZNTexturesPage::EnableAxes(bool enable)
{
    for (QRadioButton *button : m_Axis)
        button->setEnabled(enable);
}

void CZNTexturesPage::EnableOrigin(bool enable)
{
    m_SetOrigin->setEnabled(enable);
    m_ResetOrigin->setEnabled(enable);
}

int CZNTexturesPage::CheckedAxis() const
{
    return m_AxisGroup->checkedId();
}

void CZNTexturesPage::ShowRotation(float value)
{
    // SetEditsEnabled returns the earlier state, which is put back, so this works both during
    // filling and from handlers.
    const bool edits = SetEditsEnabled(false);
    m_Spins[SPIN_ROTATION]->SetValue(value);
    SetEditsEnabled(edits);
}

void CZNTexturesPage::ShowAxisRotation(const ZNFACE *face)
{
    const int axis = CheckedAxis();
    if (axis < 0)
        return;
    const D3DXVECTOR4 &rotation = face->m_Rotation;
    // Axis 0 reads x, 1 reads y and 2 reads z.
    ShowRotation(axis == 0 ? rotation.x : axis == 1 ? rotation.y : rotation.z);
}

void CZNTexturesPage::UpdateFromFace(ZNFACE *face)
{
    CZNEDITORApp *app = GetEditorApp();
    // Set whether or not there is a face.
    m_Manual->setEnabled(app->GetEditMode() == ZNEDITMODE_VERTEX);

    // With no selected face: zero offsets, rotation and coordinates, scales of 1, World mode, the
    // first radios checked, and planar, axis and origin controls disabled.
    if (!face) {
        for (int i : {SPIN_UOFFSET, SPIN_VOFFSET, SPIN_ROTATION, SPIN_UPOS, SPIN_VPOS})
            m_Spins[i]->SetValue(0.0);
        m_Spins[SPIN_USCALE]->SetValue(1.0);
        m_Spins[SPIN_VSCALE]->SetValue(1.0);
        m_Mapping->setCurrentIndex(0);
        EnablePlanar(false);
        EnableAxes(false);
        m_Planar[0]->setChecked(true);
        m_Axis[0]->setChecked(true);
        EnableOrigin(false);
        return;
    }

    m_Spins[SPIN_UOFFSET]->SetValue(face->m_UPos);
    m_Spins[SPIN_VOFFSET]->SetValue(face->m_VPos);
    m_Spins[SPIN_USCALE]->SetValue(face->m_UWrap);
    m_Spins[SPIN_VSCALE]->SetValue(face->m_VWrap);
    // A face with no vertices shows the coordinates of a default ZNVERTEX.
    const ZNVERTEX first = face->GetVertexCount() > 0 ? face->GetVertex(0) : ZNVERTEX{};
    m_Spins[SPIN_UPOS]->SetValue(first.tu);
    m_Spins[SPIN_VPOS]->SetValue(first.tv);

    const BYTE mode = face->m_MappingMode;
    if (IsPlanar(mode)) {
        m_Mapping->setCurrentIndex(kPlanarItem);
        EnablePlanar(true);
        EnableAxes(false);
        EnableOrigin(false);
        // Example: MAPPING_PLANAR_XZ (5) - 4 checks m_Planar[1].
        m_Planar[mode - MAPPING_PLANAR_XY]->setChecked(true);
        m_Spins[SPIN_ROTATION]->SetValue(face->m_Rotation.w);
    } else {
        // Modes 1 to 3 give items 0 to 2. Any other non-planar value gives -1, leaving no item
        // shown.
        m_Mapping->setCurrentIndex(mode >= MAPPING_WORLD && mode <= MAPPING_CYLINDRICAL ? mode - 1 : -1);
        EnablePlanar(false);
        m_Planar[0]->setChecked(true);
        EnableOrigin(true);
        // Only spherical and cylindrical show a per-axis rotation; World and unknown modes show w.
        const bool byAxis = mode == MAPPING_SPHERICAL || mode == MAPPING_CYLINDRICAL;
        EnableAxes(byAxis);
        if (byAxis)
            ShowAxisRotation(face);
        else
            m_Spins[SPIN_ROTATION]->SetValue(face->m_Rotation.w);
    }
    // This makes the face's texture the manager's current one, so a following SelectCurrentTexture
    // highlights it.
    if (CZNTexture *texture = face->GetTexture())
        app->GetTextureManager()->SetCurrentTexture(texture);
}

void CZNTexturesPage::OnValueChanged(int spin)
{
    if (!AreEditsEnabled())
        return;
    double typed;
    // Text that does not read as a number is ignored.
    if (!m_Spins[spin]->ReadValue(&typed))
        return;
    const float value = static_cast<float>(typed);
    const ZNSPINDEF &def = kSpins[spin];
    if (def.setter) {
        ZnPageUndoStep(def.undoKind, def.undoText,
                       [&def, value](CZNSelectionBand *band) { return (band->*def.setter)(value); });
        return;
    }
    // The rotation: which component by the first face's mapping mode.
    ZNFACE *face = FirstFace();
    if (!face)
        return;
    // Starts from the first face's whole rotation vector, changes one component, and passes the
    // vector to SetTextureRotate on the band.
    D3DXVECTOR4 rotation = face->m_Rotation;
    const BYTE mode = face->m_MappingMode;
    const int axis = CheckedAxis();
    bool set = true;
    if (mode == MAPPING_WORLD || IsPlanar(mode))
        rotation.w = value;
    else if ((mode == MAPPING_SPHERICAL || mode == MAPPING_CYLINDRICAL) && axis >= 0)
        (axis == 0 ? rotation.x : axis == 1 ? rotation.y : rotation.z) = value;
    else
        set = false;
    // When set is false, ZnPageUndoStep is still called, but its setter returns false without
    // touching the band.
    ZnPageUndoStep(def.undoKind, def.undoText,
                   [set, rotation](CZNSelectionBand *band) { return set && band->SetTextureRotate(rotation); });
}

void CZNTexturesPage::OnMappingMode(int item)
{
    // -1 comes from a cleared combo and is ignored, as is any change made while edits are off.
    if (item < 0 || !AreEditsEnabled())
        return;
    ZNFACE *face = FirstFace();
    BYTE mode = 0;
    if (item == kPlanarItem) {
        EnableOrigin(false);
        EnablePlanar(true);
        EnableAxes(false);
        const int planar = m_PlanarGroup->checkedId();
        // With no planar radio checked, mode stays 0 and the setter below returns false without
        // setting anything.
        if (planar >= 0)
            mode = static_cast<BYTE>(MAPPING_PLANAR_XY + planar);
        ShowRotation(face ? face->m_Rotation.w : 0.0f);
    } else {
        EnablePlanar(false);
        EnableOrigin(true);
        // Item 0, World, uses w; items 1 and 2 use the checked axis.
        const bool byAxis = item != 0;
        EnableAxes(byAxis);
        if (face) {
            if (byAxis)
                ShowAxisRotation(face);
            else
                ShowRotation(face->m_Rotation.w);
        } else if (!byAxis || CheckedAxis() == 0) {
            ShowRotation(0.0f);
        }
        // Example: item 2, Cylindrical, gives mode 3.
        mode = static_cast<BYTE>(item + 1);
    }
    ZnPageUndoStep(ZNUNDO_TEXTUREMODE, "Modify Texture Mode",
                   [mode](CZNSelectionBand *band) { return mode && band->SetMappingMode(mode); });
}

void CZNTexturesPage::OnPlanarClicked()
{
    const int planar = m_PlanarGroup->checkedId();
    if (AreEditsEnabled() && planar >= 0)
        GetEditorApp()->GetSelectionBand()->SetMappingMode(static_cast<BYTE>(MAPPING_PLANAR_XY + planar));
}

void CZNTexturesPage::OnAxisClicked()
{
    ZNFACE *face = FirstFace();
    // Switching axis only shows that axis's rotation; nothing is written.
    if (face && AreEditsEnabled())
        ShowAxisRotation(face);
}

void CZNTexturesPage::OnSelectTexture(int row)
{
    if (CZNTexture *texture = m_Textures->GetTexture(row))
        GetEditorApp()->GetTextureManager()->SetCurrentTexture(texture);
    // The preview is repainted even when the row held no texture.
    m_Preview->update();
}

void CZNTexturesPage::OnTextureTyped(const QString &text)
{
    // The typed text is cut to 1023 characters and matched from row 0. With no match
    // GetTexture(-1) is null, so the current texture stays.
    const int row = m_Textures->FindString(-1, text.left(kTypedLength));
    if (CZNTexture *texture = m_Textures->GetTexture(row)) {
        GetEditorApp()->GetTextureManager()->SetCurrentTexture(texture);
        m_Preview->update();
    }
}
