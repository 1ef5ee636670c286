/*
 * Implements the batch conversion dialog. The constructor restores the last input and output
 * folders and the IWF export options, builds a file-system model shown by a list view rooted at
 * one folder, and wires the controls. Selection changes reach the name box through SelectedNames
 * and OnFileNameChange. OnConvert parses that box with SplitNames, resolves each name against the
 * folder shown, checks the folders, stores them, and hands a ZNBATCHSETTINGS to a new CZNBatchJob
 * that runs under a modal CZNConvertProgressDlg. That job and its dialog live until the next run
 * or the destructor, which joins the worker.
 */
#include "ui/dialogs/batch_convert_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/program_message.h"
#include "fileio/batch_job.h"
#include "fileio/iwf_export_options.h"
#include "platform/os/reporter.h"
#include "platform/os/settings.h"
#include "ui/dialogs/convert_progress_dlg.h"
#include "ui/dialogs/folder_browser.h"
#include "ui/dialogs/iwf_export_options_dlg.h"

namespace
{
// Settings section read by the constructor and written by OnConvert, so both use the same keys.
constexpr char kSection[] = "IWF Export Config";
constexpr char kNothingSelected[] =
    "No files are selected for conversion.\r\n\r\nPlease select the files or folders to convert.";

// One entry of the "Files of type" combo: its label and the name patterns handed to the model. An
// entry's position in Filters() is its combo index, since the combo is filled in this order and
// looked up by index.
struct ZNFILTER {
    const char *name;
    QStringList patterns;
};
// Built once on first call as a function-local static. Entry 0 is the filter applied when the
// dialog opens.
const std::vector<ZNFILTER> &Filters()
{
    static const std::vector<ZNFILTER> filters = {
        {"All Supported Formats", {QStringLiteral("*.3DS"), QStringLiteral("*.IWF"), QStringLiteral("*.X")}},
        {"Interchangable World Format (*.iwf)", {QStringLiteral("*.IWF")}},
        {"3D Studio (*.3ds)", {QStringLiteral("*.3DS")}},
        {"DirectX Mesh File (*.x)", {QStringLiteral("*.X")}},
        {"All Files (*.*)", {QStringLiteral("*")}},
    };
    return filters;
}

// Appends '/' unless the text already ends with one. For example "out" becomes "out/" and "out/"
// stays as it is; an empty string becomes "/".
std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// True only for an existing directory; a plain file or a missing path gives false.
bool IsFolder(const std::string &path)
{
    return QFileInfo(QString::fromStdString(path)).isDir();
}
} // namespace

CZNBatchConvertDlg::CZNBatchConvertDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Batch Conversion"));
    const std::string program = GetEditorApp()->GetProgramDirectory();
    CZNSettings settings;
    // With nothing stored yet, both folders start at the program directory.
    m_OutputFolder = settings.GetProfileString(kSection, "Last Output Dir", program.c_str());
    m_InputFolder = settings.GetProfileString(kSection, "Last Input Dir", program.c_str());
    // OnOptions edits these options and OnConvert passes them to the job.
    LoadIWFExportOptions(&m_Options);

    m_Model = new QFileSystemModel(this);
    // "." and ".." are left out, so leaving a folder is done with the Up button.
    m_Model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    // Files that do not match the filter are hidden rather than shown greyed out.
    m_Model->setNameFilterDisables(false);
    // Read-only so nothing can be renamed, moved or deleted through the view.
    m_Model->setReadOnly(true);
    m_View = new QListView(this);
    m_View->setModel(m_Model);
    m_View->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_View->setViewMode(QListView::ListMode);
    m_Folder = new QLabel(this);
    auto *up = new QPushButton(QStringLiteral("Up"), this);
    m_Name = new QLineEdit(this);
    m_Filter = new QComboBox(this);
    for (const ZNFILTER &filter : Filters())
        m_Filter->addItem(QString::fromLatin1(filter.name));

    m_Output = new QLineEdit(QString::fromStdString(m_OutputFolder), this);
    auto *browse = new QPushButton(QStringLiteral("&Browse"), this);
    m_Type = new QComboBox(this);
    m_Type->addItem(QStringLiteral("Interchangable World Format (*.iwf)"));
    m_Type->addItem(QStringLiteral("DirectX Mesh File (*.x)"));
    m_Stop = new QCheckBox(QStringLiteral("Sto&p on Errors"), this);
    m_OptionsButton = new QPushButton(QStringLiteral("&Options..."), this);
    m_SelectFolders = new QCheckBox(QStringLiteral("Select Folders"), this);
    auto *selectAll = new QPushButton(QStringLiteral("Select &All"), this);
    m_Convert = new QPushButton(QStringLiteral("&Convert"), this);
    auto *close = new QPushButton(QStringLiteral("C&lose"), this);
    // Enter anywhere in the dialog presses Convert.
    m_Convert->setDefault(true);

    auto *top = new QHBoxLayout;
    top->addWidget(m_Folder, 1);
    top->addWidget(up);
    auto *names = new QFormLayout;
    names->addRow(QStringLiteral("File &name:"), m_Name);
    names->addRow(QStringLiteral("Files of &type:"), m_Filter);
    auto *output = new QGroupBox(QStringLiteral("Output Settings"), this);
    auto *outputLayout = new QFormLayout(output);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_Output, 1);
    folderRow->addWidget(browse);
    outputLayout->addRow(QStringLiteral("Output Folder"), folderRow);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(m_Type, 1);
    typeRow->addWidget(m_OptionsButton);
    auto *typeLabel = new QLabel(QStringLiteral("Typ&e:"), this);
    typeLabel->setBuddy(m_Type);
    outputLayout->addRow(typeLabel, typeRow);
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_Stop);
    checks->addWidget(m_SelectFolders);
    checks->addWidget(selectAll);
    outputLayout->addRow(checks);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_Convert);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_View, 1);
    layout->addLayout(names);
    layout->addWidget(output);
    layout->addLayout(buttons);
    resize(640, 520);

    // Connected after the items were added, so no signal fires for the first item. The Options
    // button starts enabled, which matches index 0 (IWF).
    connect(m_Type, &QComboBox::currentIndexChanged, this, &CZNBatchConvertDlg::OnSelChangeType);
    connect(m_OptionsButton, &QPushButton::clicked, this, &CZNBatchConvertDlg::OnOptions);
    connect(browse, &QPushButton::clicked, this, &CZNBatchConvertDlg::OnBrowse);
    connect(selectAll, &QPushButton::clicked, this, &CZNBatchConvertDlg::OnSelectAll);
    connect(m_Convert, &QPushButton::clicked, this, &CZNBatchConvertDlg::OnConvert);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // cdUp fails at the file system root, and the shown folder then stays as it is.
    connect(up, &QPushButton::clicked, this, [this] {
        QDir folder(GetCurrentFolder());
        if (folder.cdUp())
            SetCurrentFolder(folder.absolutePath());
    });
    // The bounds check drops index -1, which the combo reports when it has no current item.
    connect(m_Filter, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(Filters().size()))
            m_Model->setNameFilters(Filters()[static_cast<size_t>(index)].patterns);
    });
    // Double-clicking a folder opens it. Double-clicking a file runs a whole OnConvert, which
    // reads the name box that the selection has just filled.
    connect(m_View, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_Model->isDir(index))
            SetCurrentFolder(m_Model->filePath(index));
        else
            OnConvert();
    });
    connect(m_View->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CZNBatchConvertDlg::OnFileNameChange);
    // SelectedNames depends on this box, so toggling it refreshes the name box as well.
    connect(m_SelectFolders, &QCheckBox::toggled, this, &CZNBatchConvertDlg::OnFileNameChange);

    // The combo already sits on index 0, but no handler was connected when that happened, so the
    // model's filter is set here directly.
    m_Model->setNameFilters(Filters()[0].patterns);
    SetCurrentFolder(QString::fromStdString(m_InputFolder));
}

// Members are destroyed in reverse order of declaration, so m_Job goes before m_Progress, the host
// whose pointer the job holds.
CZNBatchConvertDlg::~CZNBatchConvertDlg()
{
    // The worker ends before its host goes.
    if (m_Job)
        m_Job->Join();
}

// A relative folder is made absolute against the working directory. setRootPath returns the index
// that the view is rooted at. The name box is cleared because its names are relative to the folder
// shown.
void CZNBatchConvertDlg::SetCurrentFolder(const QString &folder)
{
    const QString path = QDir(folder).absolutePath();
    m_View->setRootIndex(m_Model->setRootPath(path));
    m_Folder->setText(path);
    m_Name->clear();
}

QString CZNBatchConvertDlg::GetCurrentFolder() const
{
    return m_Model->rootPath();
}

// Index 0 is the IWF entry, the only output type with export options.
void CZNBatchConvertDlg::OnSelChangeType(int index)
{
    m_OptionsButton->setEnabled(index == 0);
}

// The options dialog edits a copy, so Cancel leaves m_Options unchanged.
void CZNBatchConvertDlg::OnOptions()
{
    IWFEXPORTOPTIONS copy = m_Options;
    CZNIWFExportOptionsDlg dialog(&copy, this);
    if (dialog.exec() == QDialog::Accepted)
        m_Options = copy;
}

// The browser starts at what the output box says now, not at the last stored folder. A result of 1
// means a folder was accepted.
void CZNBatchConvertDlg::OnBrowse()
{
    m_OutputFolder = m_Output->text().toStdString();
    CZNFolderBrowser browser(m_OutputFolder.c_str(), 1, this, nullptr);
    if (browser.Browse() == 1)
        m_Output->setText(browser.GetFolder());
}

void CZNBatchConvertDlg::OnSelectAll()
{
    // selectAll also selects folder rows; SelectedNames drops them unless "Select Folders" is
    // ticked.
    m_View->selectAll();
    // The rows may have been selected already, so the selection did not change: the name box
    // shows them all the same.
    OnFileNameChange();
}

QStringList CZNBatchConvertDlg::SelectedNames() const
{
    QStringList names;
    // One index per item of the folder shown: the model's other columns (size, type, date) are
    // not names, and rows of a folder left keep no place in what is shown.
    const QModelIndex shown = m_View->rootIndex();
    for (const QModelIndex &index : m_View->selectionModel()->selectedIndexes())
        if (index.column() == 0 && index.parent() == shown && (m_SelectFolders->isChecked() || !m_Model->isDir(index)))
            names << m_Model->fileName(index);
    // Sorted so the name box order does not depend on the order in which rows were clicked.
    names.sort();
    return names;
}

void CZNBatchConvertDlg::OnFileNameChange()
{
    const QStringList names = SelectedNames();
    // With no names the box keeps its text, so a typed name survives an empty selection. For
    // example a.x and b.x become "a.x" "b.x" with quotes.
    if (names.size() == 1)
        m_Name->setText(names.first());
    else if (!names.isEmpty())
        m_Name->setText(QLatin1Char('"') + names.join(QStringLiteral("\" \"")) + QLatin1Char('"'));
}

// Examples: "a b" "c" in quotes gives the names a b and c; plain x.iwf gives one name; text
// between quoted names is dropped; empty text returns true with no names.
bool CZNBatchConvertDlg::SplitNames(const QString &text, std::vector<QString> *names)
{
    names->clear();
    const QString trimmed = text.trimmed();
    // An odd number of quotation marks means one is unmatched.
    if (trimmed.count(QLatin1Char('"')) % 2)
        return false;
    if (!trimmed.contains(QLatin1Char('"'))) {
        if (!trimmed.isEmpty())
            names->push_back(trimmed);
        return true;
    }
    // The count of quotation marks is even here, so each opening mark finds a closing one and
    // close is never -1.
    for (qsizetype open = trimmed.indexOf(QLatin1Char('"')); open >= 0;) {
        const qsizetype close = trimmed.indexOf(QLatin1Char('"'), open + 1);
        const QString name = trimmed.mid(open + 1, close - open - 1);
        // A pair of quotes with nothing between them adds no name.
        if (!name.isEmpty())
            names->push_back(name);
        open = trimmed.indexOf(QLatin1Char('"'), close + 1);
    }
    return true;
}

void CZNBatchConvertDlg::Warn(const char *text, unsigned type)
{
    ZnProgramMessage(text, type);
}

bool CZNBatchConvertDlg::OnConvert()
{
    std::vector<QString> names;
    // A parse failure is reported before the selection is looked at.
    if (!SplitNames(m_Name->text(), &names)) {
        Warn("Error : Invalid selection string, missing a closing quotation mark", MB_OK | MB_ICONERROR);
        return false;
    }
    // An empty name box stands for the rows shown as selected.
    if (names.empty())
        for (const QString &name : SelectedNames())
            names.push_back(name);
    if (names.empty()) {
        Warn(kNothingSelected, MB_OK | MB_ICONWARNING);
        return false;
    }
    const QDir folder(GetCurrentFolder());
    ZNBATCHSETTINGS settings;
    const bool selectFolders = m_SelectFolders->isChecked();
    QStringList missing;
    for (const QString &name : names) {
        // QDir::absoluteFilePath leaves an absolute name as it is, so a typed full path may point
        // outside the folder shown. cleanPath removes any "." and ".." parts.
        const QString path = QDir::cleanPath(folder.absoluteFilePath(name));
        const QFileInfo info(path);
        // Returns at once: names already collected are dropped, and later names are never checked.
        if (info.isDir() && !selectFolders) {
            // Without "Select Folders" a folder's name opens it, as in a file dialog.
            SetCurrentFolder(path);
            return false;
        }
        // exists() also accepts a folder, which with "Select Folders" ticked is passed to the job
        // as a selection.
        if (info.exists())
            settings.Selection.push_back(path.toStdString());
        else
            missing << name;
    }
    // As a file dialog that needs existing files: a name that is not there stops the whole run.
    if (!missing.isEmpty()) {
        const QString text = QStringLiteral("The following file(s) could not be found:\r\n\r\n") +
                             missing.join(QStringLiteral("\r\n")) +
                             QStringLiteral("\r\n\r\nPlease verify the correct file name was given.");
        Warn(text.toUtf8().constData(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (settings.Selection.empty())
        return false;

    m_OutputFolder = WithSlash(m_Output->text().toStdString());
    // The input folder is the parent of the first selected path, not necessarily the folder shown.
    // For example /a/b/c.x gives /a/b/.
    m_InputFolder = WithSlash(QFileInfo(QString::fromStdString(settings.Selection.front())).path().toStdString());
    if (!IsFolder(m_InputFolder)) {
        Warn("The input directory specified by the dialog is invalid.\r\n\r\nPlease specify an existing folder for "
             "import.",
             MB_OK | MB_ICONWARNING);
        return false;
    }
    CZNSettings stored;
    if (!IsFolder(m_OutputFolder)) {
        Warn("The output directory specified by the dialog is invalid.\r\n\r\nPlease specify an existing folder for "
             "export.",
             MB_OK | MB_ICONWARNING);
        // The output box is reset to the last stored output folder before the user tries again.
        m_OutputFolder =
            stored.GetProfileString(kSection, "Last Output Dir", GetEditorApp()->GetProgramDirectory().c_str());
        m_Output->setText(QString::fromStdString(m_OutputFolder));
        return false;
    }
    // Both folders are stored only after both checks have passed.
    stored.WriteProfileString(kSection, "Last Output Dir", m_OutputFolder.c_str());
    stored.WriteProfileString(kSection, "Last Input Dir", m_InputFolder.c_str());

    settings.InputFolder = m_InputFolder;
    settings.OutputFolder = m_OutputFolder;
    settings.Options = m_Options;
    // The type combo index plus one: IWF gives 1 and .x gives 2.
    settings.OutputType = static_cast<DWORD>(m_Type->currentIndex() + 1);
    settings.StopOnErrors = m_Stop->isChecked() ? 1 : 0;
    settings.SelectFolders = selectFolders ? 1 : 0;
    settings.Context = CZNEDITORDoc::SceneContext();

    // The previous run's worker has ended (its OK closed the dialog); it is joined before it goes.
    m_Job.reset();
    m_Progress = std::make_unique<CZNConvertProgressDlg>(this);
    m_Job = std::make_unique<CZNBatchJob>(settings, m_Progress.get());
    // The job is set before exec, so the dialog's showEvent can start the worker.
    m_Progress->SetJob(m_Job.get());
    // exec blocks until the progress dialog's OK; Join then waits until the worker has finished.
    m_Progress->exec();
    m_Job->Join();
    return true;
}
