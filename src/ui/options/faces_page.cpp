/*
 * Builds and runs the options panel's Faces page: five style boxes, alpha blend factors, a
 * material chooser with its preview sphere, and the first selected face's indices. Display goes
 * from the selection band's first face into the controls between SetEditsEnabled(false) and
 * SetEditsEnabled(true), and the edit handlers return early in that window, so filling the
 * controls writes nothing back. Edits go from a control's signal through ZnPageUndoStep to the
 * band, each with its own undo kind and name. The application's material preview brush is kept on
 * the material shown, and the Material Settings button follows whether the workshop has a material
 * to edit.
 */
#include "ui/options/faces_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/program_message.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "render/direct3d.h"
#include "render/material_preview.h"
#include "scene/brush.h"
#include "scene/face.h"
#include "scene/material.h"
#include "ui/dialogs/material_workshop_dlg.h"
#include "ui/main_frame.h"
#include "ui/options/choice_changed.h"
#include "ui/options/faces_preview_wnd.h"
#include "ui/options/material_combo_box.h"
#include "ui/options/page_undo_step.h"

namespace
{
constexpr int kContentHeight = 522;
// 255 in a face's blend field marks blending off; both factors must differ from it for the page to
// show blending.
constexpr int kBlendNone = 255;
// The rows shown, greyed out, for a face without blending; checking the box then sends these two.
constexpr int kDefaultSource = 4, kDefaultDest = 5; // "Src Alpha", "InvSrc Alpha"
// The rows shown when no face is selected.
constexpr int kNoFaceSource = 1, kNoFaceDest = 0;   // "One", "Zero"

// The style boxes, top to bottom, with their bits.
struct ZNSTYLEBOX {
    const char *text;
    DWORD bit;
};
// The order ties row i to m_StyleBoxes[i]; a style is built by OR-ing the bits of the checked
// boxes.
constexpr ZNSTYLEBOX kStyleBoxes[5] = {
    {"Lock UV's", ZNFACESTYLE_LOCKUV},    {"Sky Box", ZNFACESTYLE_SKYBOX},   {"Full Bright", ZNFACESTYLE_FULLBRIGHT},
    {"Invisible", ZNFACESTYLE_INVISIBLE}, {"2 Sided", ZNFACESTYLE_TWOSIDED},
};

// The blend factors in Direct3D's order.
constexpr const char *kBlendFactors[] = {"Zero",       "One",          "Src Color",  "InvSrc Color",
                                         "Src Alpha",  "InvSrc Alpha", "Dest Alpha", "InvDest Alpha",
                                         "Dest Color", "InvDest Color"};

// The main window the page stands in, also while the options dock floats.
CZNMainFrame *MainFrameOf(QWidget *widget)
{
    // Returns null when no ancestor is a main frame; the workshop then gets a null parent.
    for (; widget; widget = widget->parentWidget())
        if (auto *frame = qobject_cast<CZNMainFrame *>(widget))
            return frame;
    return nullptr;
}

QString IndexText(int index)
{
    // -1 from the band means no index: -1 shows "N/A", 3 shows "3".
    return index == -1 ? QStringLiteral("N/A") : QString::number(index);
}
} // namespace

CZNFacesPage::CZNFacesPage(QWidget *parent) : CZNOptionsPage(QStringLiteral("Faces"), kContentHeight, parent)
{
    ApplyTemplateFont();
    // Every group is this wide; controls are inset 8 pixels on each side, hence width - 16.
    const int width = 146;

    auto *styles = AddGroupBox(QStringLiteral("Face Settings"), 4, 102);
    for (int i = 0; i < 5; ++i) {
        m_StyleBoxes[i] = new QCheckBox(QString::fromLatin1(kStyleBoxes[i].text), styles);
        m_StyleBoxes[i]->setGeometry(8, 18 + 16 * i, width - 16, 16);
        connect(m_StyleBoxes[i], &QCheckBox::clicked, this, &CZNFacesPage::OnFaceStyle);
    }

    auto *blending = AddGroupBox(QStringLiteral("Alpha Blending"), 110, 120);
    m_AlphaBlend = new QCheckBox(QStringLiteral("Alpha Blend"), blending);
    m_AlphaBlend->setGeometry(8, 18, width - 16, 16);
    m_SrcLabel = new QLabel(QStringLiteral("Source Blend Factor"), blending);
    m_SrcLabel->setGeometry(8, 38, width - 16, 14);
    m_SrcBlend = new QComboBox(blending);
    m_SrcBlend->setObjectName(QStringLiteral("SourceBlend"));
    m_SrcBlend->setGeometry(8, 53, width - 16, 22);
    m_DestLabel = new QLabel(QStringLiteral("Dest Blend Factor"), blending);
    m_DestLabel->setGeometry(8, 78, width - 16, 14);
    m_DestBlend = new QComboBox(blending);
    m_DestBlend->setObjectName(QStringLiteral("DestBlend"));
    m_DestBlend->setGeometry(8, 93, width - 16, 22);
    for (QComboBox *combo : {m_SrcBlend, m_DestBlend}) {
        // Integer division gives 23 rows, more than the ten factors, so the list opens without
        // scrolling.
        combo->setMaxVisibleItems(420 / 18);
        // Either factor combo re-sends the whole alpha mode, and a row chosen again sends nothing.
        ZnOnChoiceChanged(combo, this, [this](int) { OnAlphaBlend(); });
    }
    connect(m_AlphaBlend, &QCheckBox::clicked, this, &CZNFacesPage::OnAlphaBlend);

    auto *material = AddGroupBox(QStringLiteral("Material Properties"), 234, 226);
    m_Materials = new CZNMaterialComboBox(material);
    m_Materials->setGeometry(8, 18, width - 16, 24);
    ZnOnChoiceChanged(m_Materials, this, [this](int row) { OnSelectMaterial(row); });
    m_Preview = new CZNFacesPreviewWnd(material);
    // (146 - 122) / 2 = 12 centres the 122-pixel preview in the group.
    m_Preview->setGeometry((width - 122) / 2, 46, 122, 122);
    m_MaterialSettings = new QPushButton(QStringLiteral(" Material Settings"), material);
    m_MaterialSettings->setGeometry(8, 172, width - 16, 22);
    m_CreateMaterial = new QPushButton(QStringLiteral("Create New Material"), material);
    m_CreateMaterial->setGeometry(8, 198, width - 16, 22);
    connect(m_MaterialSettings, &QPushButton::clicked, this, &CZNFacesPage::OnMaterialSettings);
    connect(m_CreateMaterial, &QPushButton::clicked, this, &CZNFacesPage::OnCreateNewMaterial);

    auto *information = AddGroupBox(QStringLiteral("Face Information"), 464, 54);
    auto *faceText = new QLabel(QStringLiteral("Face Index    : "), information);
    faceText->setGeometry(8, 18, 80, 14);
    m_FaceIndex = new QLabel(QStringLiteral("N/A"), information);
    m_FaceIndex->setObjectName(QStringLiteral("FaceIndex"));
    m_FaceIndex->setGeometry(88, 18, width - 96, 14);
    auto *vertexText = new QLabel(QStringLiteral("Vertex Index : "), information);
    vertexText->setGeometry(8, 34, 80, 14);
    m_VertexIndex = new QLabel(QStringLiteral("N/A"), information);
    m_VertexIndex->setObjectName(QStringLiteral("VertexIndex"));
    m_VertexIndex->setGeometry(88, 34, width - 96, 14);
}

// Matches the exact bit value, so a mask of two bits, or one outside the five, gives null.
QCheckBox *CZNFacesPage::GetStyleBox(DWORD bit) const
{
    for (int i = 0; i < 5; ++i)
        if (kStyleBoxes[i].bit == bit)
            return m_StyleBoxes[i];
    return nullptr;
}

void CZNFacesPage::OnInitDialog()
{
    SetEditsEnabled(false);
    ZNFACE *face = GetEditorApp()->GetSelectionBand()->GetFirstFaceInfo(nullptr, nullptr);
    for (QComboBox *combo : {m_SrcBlend, m_DestBlend})
        for (const char *name : kBlendFactors)
            combo->addItem(QString::fromLatin1(name));
    // Both lists must be filled before UpdateFromFace sets their rows: an index into an empty
    // combo would leave it showing nothing.
    RefreshMaterialList();
    UpdateFromFace(face);
    SetEditsEnabled(true);
}

void CZNFacesPage::OnSetActive()
{
    CZNOptionsPage::OnSetActive();
    UpdateFromSelection();
}

void CZNFacesPage::RefreshFromSelection()
{
    UpdateFromSelection();
    m_Preview->update();
}

void CZNFacesPage::UpdateFromSelection()
{
    ZNFACE *face = GetEditorApp()->GetSelectionBand()->GetFirstFaceInfo(nullptr, nullptr);
    SetEditsEnabled(false);
    UpdateFromFace(face);
    SetEditsEnabled(true);
}

void CZNFacesPage::RefreshMaterialList()
{
    // Does nothing until the page is initialised; OnInitDialog fills the list itself.
    if (!IsInitialized())
        return;
    CZNEDITORApp *app = GetEditorApp();
    CZN3D *d3d = app->Get3D();
    m_Materials->clear();
    // Without a 3D device, the list stays empty. A null record still gets a row with an empty
    // name, so row i stays material i.
    const DWORD count = d3d ? d3d->GetMaterialList()->GetElementCount() : 0;
    for (DWORD i = 0; i < count; ++i) {
        CZNMATERIAL *record = d3d->GetMaterialRecord(i);
        m_Materials->addItem(QString::fromLatin1(record ? record->GetName() : ""));
    }
    // New and Open cut the material list: a sphere left on a record that is gone shows material 0.
    ZNBRUSH *sphere = app->GetMaterialPreviewBrush();
    const ZNFACE *face = sphere ? sphere->GetFace(0) : nullptr;
    LONG material = face ? face->GetMaterial() : 0;
    // Example: the list is cut to 3 materials while the sphere is on material 5, so material
    // becomes 0 and the sphere is set to it as well.
    if (sphere && (material < 0 || static_cast<DWORD>(material) >= count)) {
        material = 0;
        sphere->SetMaterial(0);
    }
    // With no materials, 0 is no row and the combo shows none.
    m_Materials->setCurrentIndex(static_cast<int>(material) < m_Materials->count() ? static_cast<int>(material) : -1);
    m_Preview->update();
    UpdateWorkshopButton();
}

void CZNFacesPage::UpdateFromFace(ZNFACE *face)
{
    CZNEDITORApp *app = GetEditorApp();
    if (!face) {
        m_FaceIndex->setText(QStringLiteral("N/A"));
        m_VertexIndex->setText(QStringLiteral("N/A"));
        for (QCheckBox *box : m_StyleBoxes)
            box->setChecked(false);
        // With no face: the first material, no styles, blending off showing One and Zero, and the
        // sphere back on material 0 with that record's preview texture, or the application's
        // preview texture when it has none.
        m_Materials->setCurrentIndex(m_Materials->count() > 0 ? 0 : -1);
        m_AlphaBlend->setChecked(false);
        m_SrcBlend->setCurrentIndex(kNoFaceSource);
        m_DestBlend->setCurrentIndex(kNoFaceDest);
        EnableBlendControls(false);
        if (ZNBRUSH *sphere = app->GetMaterialPreviewBrush()) {
            sphere->SetMaterial(0);
            CZN3D *d3d = app->Get3D();
            CZNTexture *texture = CZNMaterialPreview::GetPreviewTexture(d3d ? d3d->GetMaterialRecord(0) : nullptr);
            sphere->SetTexture(texture ? texture : app->GetMaterialPreviewTexture(), 1);
        }
        m_Preview->update();
        UpdateWorkshopButton();
        return;
    }
    int faceIndex = -1, vertexIndex = -1;
    // The band is asked again, now for the indices; the face itself came from a call that took
    // none.
    app->GetSelectionBand()->GetFirstFaceInfo(&faceIndex, &vertexIndex);
    m_FaceIndex->setText(IndexText(faceIndex));
    m_VertexIndex->setText(IndexText(vertexIndex));
    const LONG material = face->GetMaterial();
    // A material outside the list shows no row, but the sphere is still set to the face's material
    // number.
    m_Materials->setCurrentIndex(material >= 0 && material < m_Materials->count() ? static_cast<int>(material) : -1);
    // The fields are read as unsigned bytes, so a factor written as int8_t -1 by OnAlphaBlend
    // reads 255, kBlendNone.
    const int source = static_cast<BYTE>(face->m_SrcBlend), dest = static_cast<BYTE>(face->m_DestBlend);
    // A face with only one factor at 255 shows blending off, with the default factors.
    const bool blended = source != kBlendNone && dest != kBlendNone;
    m_AlphaBlend->setChecked(blended);
    // When off, the combos offer Src Alpha and InvSrc Alpha, which checking the box then writes.
    m_SrcBlend->setCurrentIndex(blended ? source : kDefaultSource);
    m_DestBlend->setCurrentIndex(blended ? dest : kDefaultDest);
    EnableBlendControls(blended);
    for (int i = 0; i < 5; ++i)
        m_StyleBoxes[i]->setChecked((face->m_Style & kStyleBoxes[i].bit) != 0);
    SetPreviewMaterial(material);
}

void CZNFacesPage::EnableBlendControls(bool enable)
{
    m_SrcBlend->setEnabled(enable);
    m_DestBlend->setEnabled(enable);
    m_SrcLabel->setEnabled(enable);
    m_DestLabel->setEnabled(enable);
}

void CZNFacesPage::SetPreviewMaterial(LONG material)
{
    if (ZNBRUSH *sphere = GetEditorApp()->GetMaterialPreviewBrush())
        sphere->SetMaterial(material);
    m_Preview->update();
    UpdateWorkshopButton();
}

void CZNFacesPage::OnSelectMaterial(int index)
{
    if (!AreEditsEnabled() || index < 0)
        return;
    ZnPageUndoStep(ZNUNDO_MATERIAL, "Set Material",
                   [index](CZNSelectionBand *band) { return band->SetMaterial(index); });
    // The preview follows the chosen row whatever the undo step reports.
    SetPreviewMaterial(index);
}

void CZNFacesPage::OnAlphaBlend()
{
    const bool checked = m_AlphaBlend->isChecked();
    // The factor controls follow the box even while edits are off.
    EnableBlendControls(checked);
    if (!AreEditsEnabled())
        return;
    // Unchecking writes 255 for both factors; checked with rows 4 and 5, it writes (4, 5).
    const int source = checked ? m_SrcBlend->currentIndex() : kBlendNone;
    const int dest = checked ? m_DestBlend->currentIndex() : kBlendNone;
    ZnPageUndoStep(ZNUNDO_ALPHAMODES, "Modify Alpha Modes", [source, dest](CZNSelectionBand *band) {
        return band->SetAlphaBlend(static_cast<int8_t>(source), static_cast<int8_t>(dest));
    });
}

void CZNFacesPage::OnFaceStyle()
{
    if (!AreEditsEnabled())
        return;
    // The style sent is the OR of every checked box, not just the clicked one: with Lock UV's and
    // 2 Sided checked, both bits go.
    DWORD style = 0;
    for (int i = 0; i < 5; ++i)
        if (m_StyleBoxes[i]->isChecked())
            style |= kStyleBoxes[i].bit;
    ZnPageUndoStep(ZNUNDO_FACESTYLE, "Modify Face Style",
                   [style](CZNSelectionBand *band) { return band->SetFaceStyle(style); });
}

void CZNFacesPage::UpdateWorkshopButton()
{
    m_MaterialSettings->setEnabled(CZNMaterialWorkshopDlg::GetEditedMaterial() != nullptr);
}

void CZNFacesPage::OnMaterialSettings()
{
    CZNMaterialWorkshopDlg workshop(MainFrameOf(this));
    // The workshop needs a record to edit; without one it does not open.
    if (!workshop.Run())
        return;
    // The workshop may have renamed the material; it wrote no undo record.
    RefreshMaterialList();
    if (CZNEDITORDoc *doc = GetEditorApp()->GetDocument())
        doc->SetModifiedFlag(TRUE);
}

void CZNFacesPage::OnCreateNewMaterial()
{
    CZNEDITORApp *app = GetEditorApp();
    CZN3D *d3d = app->Get3D();
    // AddMaterial gives the new record's index, or below zero on failure; with no device, it
    // counts as a failure.
    const int material = d3d ? d3d->AddMaterial() : -1;
    if (material < 0) {
        ZnProgramMessage("A New Material could not be created", MB_OK);
        return;
    }
    d3d->GetMaterialRecord(static_cast<DWORD>(material))->SetName("New Material");
    if (ZNBRUSH *sphere = app->GetMaterialPreviewBrush()) {
        sphere->SetMaterial(material);
        // The sphere shows the new material with the application's preview texture.
        sphere->SetTexture(app->GetMaterialPreviewTexture(), 1);
    }
    // The selected faces take the new material as a Set Material step before the workshop opens on
    // it.
    ZnPageUndoStep(ZNUNDO_MATERIAL, "Set Material",
                   [material](CZNSelectionBand *band) { return band->SetMaterial(material); });
    CZNMaterialWorkshopDlg workshop(MainFrameOf(this));
    // The result is ignored: the material was added either way, so the document is marked modified
    // and the list refilled regardless.
    workshop.Run();
    if (CZNEDITORDoc *doc = app->GetDocument())
        doc->SetModifiedFlag(TRUE);
    // The refill shows the new row and any name the workshop gave it, and selects the sphere's
    // material.
    RefreshMaterialList();
}
