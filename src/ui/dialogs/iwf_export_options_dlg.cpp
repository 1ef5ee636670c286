/*
 * Builds the export-options dialog from two static row tables, one per list. The position of each
 * row in its table is also the index of its top-level item, so looking up help and reading the
 * check boxes both go from item to table row by position. The constructor copies the caller's
 * option block into the check states. Nothing is written back until ReadChecks runs on OK or on
 * the save-defaults button; Cancel uses the inherited reject, which writes nothing. A null option
 * block shows a default-constructed block and later writes nothing.
 */
#include "ui/dialogs/iwf_export_options_dlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "fileio/iwf_export_options.h"
#include "fileio/iwf_scene.h"

namespace
{
// The row that stands for no option: vertex components are always written.
constexpr int kVertexComponentsRow = 5;

// One list row: its label, the index into IWFEXPORTOPTIONS::Option that its check box mirrors, and
// its help text. kVertexComponentsRow must stay equal to the position of the row whose option is
// -1 in kStandardRows, which is 5 in the table below.
struct ZNCHUNKROW {
    const char *label;
    int option; // -1: none
    const char *help;
};

// clang-format off
constexpr ZNCHUNKROW kStandardRows[] = {
    {"CHUNK_THUMBNAIL", IWFOPT_THUMBNAIL, "The thumbnail chunk holds one small image of the scene (about 128x128 pixels). The editor shows it for prefabs and in the prefab bar."},
    {"CHUNK_SUMMARY", IWFOPT_SUMMARY, "The summary chunk counts every kind of chunk in the file, custom chunks included. It is optional, is appended at the end of the file and is found through an offset in the IWF header."},
    {"CHUNK_GROUP", IWFOPT_GROUP, "Groups are containers of other chunks. Without them, grouped objects are still written, each on its own."},
    {"CHUNK_MESH", IWFOPT_MESH, "The mesh chunk describes one mesh and is the parent of its face chunks. Leaving it out serves debugging."},
    {"CHUNK_ENTITY", IWFOPT_ENTITY, "Entities are general-purpose data containers: lights, locators, triggers, emitters. Without them the scene cannot be lit again in the editor."},
    {"CHUNK_VERTEXCOMPONENTS", -1, "No options are currently available for this chunk type."},
    {"CHUNK_INDICES", IWFOPT_INDICES, "The indices chunk stores each face as a list of 16-bit triangle indices. Vertices are always written in clockwise order; the editor computes indices again when it needs them."},
    {"CHUNK_MATERIALS", IWFOPT_MATERIALS, "Materials carry lighting and alpha blending. Without them faces revert to their default state."},
    {"CHUNK_TEXTURES", IWFOPT_TEXTURES, "Textures are stored per face. Without them every face stores the texture index -1 (no texture)."},
    {"CHUNK_DECALMESH", IWFOPT_DECALMESH, "The decal mesh is the IWF form of the editor's overlays."},
};
// The second list's rows. They follow the same rules as the standard rows: row order is item
// order, so new rows go anywhere only if the index constant above still points at the right
// standard row.
constexpr ZNCHUNKROW kCustomRows[] = {
    {"CHUNK_EDITOR_OPTIONS", IWFOPT_EDITOR_OPTIONS, "Editor settings stored with the scene: the lighting configuration and the grid size."},
    {"CHUNK_EXTRA_FACE_INFO", IWFOPT_EXTRA_FACE_INFO, "The face texturing values (U/V position and wrap) and the face styles needed to edit the file again."},
    {"CHUNK_EXTRA_MATERIAL_INFO", IWFOPT_EXTRA_MATERIAL_INFO, "The material preview settings: preview light and texture."},
    {"CHUNK_EXTRA_TEXTURE_INFO", IWFOPT_EXTRA_TEXTURE_INFO, "The CRC of each texture's image, the primary key to find a texture. Without it textures are found by name."},
    {"CHUNK_EXTRA_OVERLAY_INFO", IWFOPT_EXTRA_OVERLAY_INFO, "Overlay editing flags such as 'Auto Rebuild'. Without them overlays load with auto rebuild off."},
};
// clang-format on

constexpr char kIntroduction[] =
    "This dialog allows you to enable and disable the export of various IWF chunks depending on the features "
    "that you need externally.\n\n"
    "Tick a chunk's check box to export it; clear it to leave that chunk out.\n\n"
    "Click a chunk to show its information in this box.\n\n"
    "We recommend that you leave every chunk enabled unless the exported file will not be edited again.";

// A one-column list under its title, rows with check boxes.
QTreeWidget *MakeList(const QString &title, const ZNCHUNKROW *rows, int count, const IWFEXPORTOPTIONS &options,
                      QWidget *parent)
{
    // Rows are appended in table order as top-level items, so item i of the returned list always
    // stands for rows[i].
    auto *list = new QTreeWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setRootIsDecorated(false);
    list->setHeaderLabel(title);
    // The column is narrowed by the style's scroll bar width so that a vertical scroll bar does
    // not cause horizontal scrolling. For example, a 16-pixel extent gives a 185-pixel column.
    list->setColumnWidth(0, 201 - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    list->setAccessibleName(title);
    for (int i = 0; i < count; ++i) {
        auto *item = new QTreeWidgetItem(list, {QString::fromLatin1(rows[i].label)});
        // A negative option has no slot in Option, so the row must not be user-checkable or
        // ReadChecks would have nothing to write it to.
        if (rows[i].option < 0) {
            // Selectable for its help text, dimmed, never ticked.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // The text takes the palette's disabled colour but the item stays enabled, so it can
            // still be selected to show its help.
            item->setForeground(0, list->palette().brush(QPalette::Disabled, QPalette::Text));
            // Setting a check state still draws a box like its neighbours' boxes; without
            // ItemIsUserCheckable the user cannot toggle it.
            item->setCheckState(0, Qt::Unchecked);
        } else {
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // Any nonzero option value shows as ticked.
            item->setCheckState(0, options.Option[rows[i].option] ? Qt::Checked : Qt::Unchecked);
        }
    }
    return list;
}
} // namespace

CZNIWFExportOptionsDlg::CZNIWFExportOptionsDlg(IWFEXPORTOPTIONS *options, QWidget *parent)
    : QDialog(parent), m_Options(options)
{
    setWindowTitle(QStringLiteral("IWF Export Options"));
    // With no block to edit, the lists show a default-constructed one; ReadChecks later returns
    // early because m_Options stays null.
    const IWFEXPORTOPTIONS shown = options ? *options : IWFEXPORTOPTIONS{};
    m_Standard = MakeList(QStringLiteral("Standard Chunk Label"), kStandardRows, std::size(kStandardRows), shown, this);
    m_Custom = MakeList(QStringLiteral("Custom Chunk Label"), kCustomRows, std::size(kCustomRows), shown, this);
    m_Info = new QPlainTextEdit(QString::fromLatin1(kIntroduction), this);
    m_Info->setReadOnly(true);
    m_SaveDefaults = new QPushButton(QStringLiteral("Save as Default Options"), this);

    auto *chunks = new QGroupBox(QStringLiteral("Chunks to Export"), this);
    auto *chunkLayout = new QVBoxLayout(chunks);
    // Stretch factors 2 and 1 give the standard list about two thirds of the group's height.
    chunkLayout->addWidget(m_Standard, 2);
    chunkLayout->addWidget(m_Custom, 1);
    auto *information = new QGroupBox(QStringLiteral("Chunk Information"), this);
    auto *infoLayout = new QVBoxLayout(information);
    infoLayout->addWidget(m_Info);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // ActionRole keeps this button from closing the dialog, unlike OK and Cancel.
    buttons->addButton(m_SaveDefaults, QDialogButtonBox::ActionRole);
    auto *columns = new QHBoxLayout;
    columns->addWidget(chunks);
    columns->addWidget(information);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    resize(520, 380);

    connect(buttons, &QDialogButtonBox::accepted, this, &CZNIWFExportOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CZNIWFExportOptionsDlg::reject);
    connect(m_SaveDefaults, &QPushButton::clicked, this, &CZNIWFExportOptionsDlg::OnSaveDefaults);
    // A row's help shows when it becomes selected; the introduction stays until then.
    for (QTreeWidget *list : {m_Standard, m_Custom})
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this, list] {
            // Single selection makes first() the only selected item. Selecting in one list does
            // not clear the other, so the box shows whichever list changed last.
            const QList<QTreeWidgetItem *> selected = list->selectedItems();
            if (!selected.isEmpty())
                ShowHelp(list, list->indexOfTopLevelItem(selected.first()));
        });
    // The guard: whatever reaches the vertex-components row, its box stays clear.
    connect(m_Standard, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        // itemChanged fires on any data change of any row, so the index is checked first. A
        // partially checked state counts as ticked and is cleared too.
        if (m_Standard->indexOfTopLevelItem(item) == kVertexComponentsRow && item->checkState(0) != Qt::Unchecked) {
            // Blocking the list's signals keeps the clearing call from emitting itemChanged back
            // into this handler.
            const QSignalBlocker block(m_Standard);
            item->setCheckState(0, Qt::Unchecked);
        }
    });
}

void CZNIWFExportOptionsDlg::ShowHelp(const QTreeWidget *list, int row)
{
    const bool standard = list == m_Standard;
    const int count = standard ? static_cast<int>(std::size(kStandardRows)) : static_cast<int>(std::size(kCustomRows));
    // indexOfTopLevelItem gives -1 for an item that is not top-level, and the bound keeps a row
    // past the table from indexing it.
    if (row < 0 || row >= count)
        return;
    // The list identity picks the table, because the same row number means different chunks in the
    // two lists.
    m_Info->setPlainText(QString::fromLatin1(standard ? kStandardRows[row].help : kCustomRows[row].help));
}

void CZNIWFExportOptionsDlg::ReadChecks()
{
    // Without a caller's block there is nowhere to store the ticks.
    if (!m_Options)
        return;
    auto read = [this](const QTreeWidget *list, const ZNCHUNKROW *rows, int count) {
        for (int i = 0; i < count; ++i)
            if (rows[i].option >= 0)
                m_Options->Option[rows[i].option] = list->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
    };
    read(m_Standard, kStandardRows, static_cast<int>(std::size(kStandardRows)));
    read(m_Custom, kCustomRows, static_cast<int>(std::size(kCustomRows)));
}

void CZNIWFExportOptionsDlg::OnSaveDefaults()
{
    // The caller's block is updated before saving and stays updated even if the dialog is later
    // cancelled.
    ReadChecks();
    if (m_Options)
        SaveIWFExportOptions(*m_Options);
}

void CZNIWFExportOptionsDlg::accept()
{
    // The ticks are read before the base accept closes the dialog and ends exec with Accepted.
    ReadChecks();
    QDialog::accept();
}
