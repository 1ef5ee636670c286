/*
 * Puts an embedded, non-native file dialog beside a thumbnail list of the folder it shows. The
 * file dialog's signals drive the list: a folder change or a filter change refills it through
 * FilterPatterns, and the current file selects its row. A row made current or double-clicked
 * selects that file in the dialog, and m_Following keeps each side's update from echoing back.
 * Accepting records the chosen absolute path and writes the folder to the same settings key the
 * constructor reads the start folder from.
 */
#include "ui/dialogs/open_scene_dialog.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

#include <string>

#include "app/editor_app.h"
#include "platform/os/settings.h"
#include "ui/dialogs/scene_preview_wnd.h"

namespace
{
constexpr char kSection[] = "IWF Export Config";
constexpr char kLastInputDir[] = "Last Input Dir";

// The patterns of a name filter: the words between its last parentheses, or the whole text.
QStringList FilterPatterns(const QString &filter)
{
    QString patterns = filter;
    // The last parenthesised pair is taken, so "Interchangable World Format (*.iwf *.IWF)" gives
    // "*.iwf *.IWF", which splits into two patterns. A filter without parentheses is split whole.
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        patterns = filter.mid(open + 1, close - open - 1);
    return patterns.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}
} // namespace

CZNOpenSceneDialog::CZNOpenSceneDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OpenSceneDialog"));
    setWindowTitle(QStringLiteral("Open Scene File"));
    const std::string stored = CZNSettings().GetProfileString(kSection, kLastInputDir);
    m_StartFolder = QString::fromStdString(stored.empty() ? GetEditorApp()->GetProgramDirectory() : stored);

    m_FileDialog = new QFileDialog(this);
    // Qt::Widget turns the file dialog into a child widget laid out inside this dialog rather than
    // a separate window.
    m_FileDialog->setWindowFlags(Qt::Widget);
    m_FileDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_FileDialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_FileDialog->setFileMode(QFileDialog::ExistingFile);
    m_FileDialog->setNameFilters(
        {QStringLiteral("Interchangable World Format (*.iwf *.IWF)"), QStringLiteral("All Files (*)")});
    m_FileDialog->setDirectory(m_StartFolder);

    m_PreviewBox = new QGroupBox(QStringLiteral("Preview"), this);
    m_PreviewBox->setFixedWidth(kPreviewWidth);
    m_Preview = new CZNScenePreviewWnd(m_PreviewBox);
    auto *boxLayout = new QVBoxLayout(m_PreviewBox);
    boxLayout->addWidget(m_Preview);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_FileDialog, 1);
    layout->addWidget(m_PreviewBox);

    connect(m_FileDialog, &QFileDialog::directoryEntered, this, &CZNOpenSceneDialog::OnFolderChange);
    // A folder typed into the name box is shown without that signal; the file dialog's model
    // still tells, so the list never keeps another folder's files.
    if (auto *model = m_FileDialog->findChild<QFileSystemModel *>())
        connect(model, &QFileSystemModel::rootPathChanged, this, &CZNOpenSceneDialog::OnFolderChange);
    connect(m_FileDialog, &QFileDialog::currentChanged, this, &CZNOpenSceneDialog::OnFileNameChange);
    connect(m_FileDialog, &QFileDialog::filterSelected, this, &CZNOpenSceneDialog::OnTypeChange);
    connect(m_FileDialog, &QDialog::accepted, this, &CZNOpenSceneDialog::OnFileNameOK);
    connect(m_FileDialog, &QDialog::rejected, this, &QDialog::reject);
    connect(m_Preview->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { OnListSelChange(current); });
    connect(m_Preview, &QAbstractItemView::doubleClicked, this, &CZNOpenSceneDialog::OnListDblClk);
    resize(860, 460);
}

QLineEdit *CZNOpenSceneDialog::GetFileNameEdit() const
{
    return m_FileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

void CZNOpenSceneDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show made by the program refills the list. A spontaneous one, coming from the window
    // system, keeps the current rows.
    if (!event->spontaneous())
        OnFolderChange(m_FileDialog->directory().absolutePath());
}

void CZNOpenSceneDialog::OnFolderChange(const QString &folder)
{
    m_Preview->FillFromFolder(folder, FilterPatterns(m_FileDialog->selectedNameFilter()));
}

void CZNOpenSceneDialog::OnFileNameChange(const QString &path)
{
    const int row = m_Preview->FindRow(path);
    // m_Following set means this change was started from the list. A path with no row, such as a
    // filtered-out file, leaves the selection alone.
    if (m_Following || row < 0)
        return;
    m_Following = true;
    m_Preview->selectionModel()->setCurrentIndex(m_Preview->model()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect);
    m_Following = false;
}

void CZNOpenSceneDialog::OnTypeChange(const QString &filter)
{
    // The file view's selection goes too: the dialog would write the selected names back.
    for (auto *view : m_FileDialog->findChildren<QAbstractItemView *>())
        if (view->selectionModel())
            view->selectionModel()->clearSelection();
    if (QLineEdit *name = GetFileNameEdit())
        name->clear();
    m_Preview->FillFromFolder(m_FileDialog->directory().absolutePath(), FilterPatterns(filter));
}

void CZNOpenSceneDialog::OnFileNameOK()
{
    const QStringList files = m_FileDialog->selectedFiles();
    // With no file selected, the whole dialog ends as cancelled and no setting is written.
    if (files.isEmpty()) {
        reject();
        return;
    }
    m_PathName = QFileInfo(files.first()).absoluteFilePath();
    // The saved folder is the file dialog's current directory, which is where the next open
    // starts.
    CZNSettings().WriteProfileString(kSection, kLastInputDir,
                                     m_FileDialog->directory().absolutePath().toUtf8().constData());
    accept();
}

void CZNOpenSceneDialog::OnListSelChange(const QModelIndex &current)
{
    // While the file dialog accepts it is hidden first; the list then takes the focus and makes
    // its first row current, which must not replace the name the user typed.
    if (m_Following || !current.isValid() || !m_FileDialog->isVisible())
        return;
    m_Following = true;
    // m_Following is held while the name is put in, so any currentChanged this raises returns at
    // once in OnFileNameChange.
    m_FileDialog->selectFile(m_Preview->GetRowName(current.row()));
    m_Following = false;
}

void CZNOpenSceneDialog::OnListDblClk(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The row's name is selected before accepting, so the file dialog's accept takes it as the
    // chosen file and reaches OnFileNameOK.
    m_Following = true;
    m_FileDialog->selectFile(m_Preview->GetRowName(index.row()));
    m_Following = false;
    // As the dialog's Open button does (the file dialog's accept is not public).
    QMetaObject::invokeMethod(m_FileDialog, "accept");
}
