#include "ui/dialogs/save_scene_dialog.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>

CZNSaveSceneDialog::CZNSaveSceneDialog(QWidget *parent, const QString &title, const QList<FileType> &types)
    : QFileDialog(parent, title), m_Types(types)
{
    setOption(QFileDialog::DontUseNativeDialog);
    // The question about replacing a file is asked here, about the name the file will have.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const FileType &type : types)
        filters.push_back(type.filter);
    setNameFilters(filters);
}

QString CZNSaveSceneDialog::WithExtension(const QString &name, const QString &extension)
{
    if (name.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        return name;
    return name.endsWith(QLatin1Char('.')) ? name + extension : name + QLatin1Char('.') + extension;
}

int CZNSaveSceneDialog::GetTypeIndex() const
{
    for (int i = 0; i < m_Types.size(); ++i)
        if (m_Types[i].filter == selectedNameFilter())
            return i;
    return 0;
}

QString CZNSaveSceneDialog::TrimmedName(const QString &path) const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1).trimmed();
    // What is left of the name without a scene file's extension: the types' own and those of the
    // scene files the editor reads.
    QString stem = name;
    QStringList extensions = {QStringLiteral("iwf"), QStringLiteral("x"), QStringLiteral("3ds")};
    for (const FileType &type : m_Types)
        extensions.push_back(type.extension);
    for (const QString &extension : extensions)
        if (name.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
            stem = name.chopped(extension.size() + 1);
    // Dots and spaces alone are no name.
    const bool empty = std::all_of(stem.cbegin(), stem.cend(), [](QChar c) { return c == u'.' || c.isSpace(); });
    return empty ? QString() : path.left(slash + 1) + name;
}

void CZNSaveSceneDialog::accept()
{
    const QStringList files = selectedFiles();
    if (files.size() != 1 || files.first().isEmpty() || QFileInfo(files.first()).isDir()) {
        QFileDialog::accept();
        return;
    }
    // A name of spaces, dots and an extension alone is no name: the dialog stays open, as it does
    // for an empty one.
    const QString typed = TrimmedName(files.first());
    if (typed.isEmpty())
        return;
    // A name that is a folder, as typed or with the extension, is entered instead of saved to.
    const auto enterFolder = [this](const QFileInfo &folder) {
        if (!folder.isDir())
            return false;
        setDirectory(folder.absoluteFilePath());
        return true;
    };
    if (enterFolder(QFileInfo(typed)))
        return;
    const QString name = WithExtension(typed, m_Types.value(GetTypeIndex()).extension);
    const QFileInfo info(name);
    if (enterFolder(info))
        return;
    if (info.exists() &&
        QMessageBox::warning(this, windowTitle(),
                             QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    m_PathName = name;
    QDialog::accept();
}
