/*
 * Wraps a QFileDialog that picks folders only. The constructor stores the start folder and an
 * optional root, turning null into empty, and ignores the UINT argument. Browse runs the dialog
 * modally and returns 1 with the chosen folder stored, or 2 on cancel; m_Dialog points at the
 * dialog only while it runs. ShortenPath builds the dialog's Look in label.
 */
#include "ui/dialogs/folder_browser.h"

#include <QFileDialog>

#include <algorithm>

CZNFolderBrowser::CZNFolderBrowser(const char *initialFolder, UINT, QWidget *owner, const char *rootFolder)
    : m_Initial(QString::fromUtf8(initialFolder ? initialFolder : "")),
      m_Root(QString::fromUtf8(rootFolder ? rootFolder : "")), m_Owner(owner)
{
}

CZNFolderBrowser::~CZNFolderBrowser() = default;

int CZNFolderBrowser::Browse()
{
    // If the dialog is cancelled, the chosen folder stays the start folder.
    m_Chosen = m_Initial;
    QFileDialog dialog(m_Owner, QStringLiteral("Current Selection"), m_Initial);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (!m_Root.isEmpty()) {
        // Outside the root the dialog goes back to it.
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [this, &dialog](const QString &folder) {
            if (!folder.startsWith(m_Root))
                dialog.setDirectory(m_Root);
        });
    }
    dialog.setLabelText(QFileDialog::LookIn, ShortenPath(m_Initial));
    // m_Dialog points at a stack object, so it is cleared as soon as exec returns.
    m_Dialog = &dialog;
    const int result = dialog.exec();
    m_Dialog = nullptr;
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 2;
    m_Chosen = dialog.selectedFiles().first();
    return 1;
}

QString CZNFolderBrowser::ShortenPath(const QString &path)
{
    const qsizetype lastBack = path.lastIndexOf(QLatin1Char('\\')), lastSlash = path.lastIndexOf(QLatin1Char('/'));
    // The separator appended at the end is the last one found in the path, or '/' if there is
    // none.
    const QChar separator = lastBack < 0 && lastSlash < 0 ? QLatin1Char('/') : path[std::max(lastBack, lastSlash)];
    QString text = path;
    if (text.endsWith(QLatin1Char('\\')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    // For example, a 50-character path ending in /scene becomes its first 36 characters, then
    // "...", then /scene: 45 characters before the separator. With no separator at all, the path
    // is cut to 35 characters plus "...".
    if (text.size() > 45) {
        const qsizetype last = std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')));
        if (last < 0) {
            text = text.left(35) + QStringLiteral("...");
        } else {
            const QString tail = text.mid(last);
            text = text.left(std::max<qsizetype>(0, 42 - tail.size())) + QStringLiteral("...") + tail;
        }
    }
    return text + separator;
}
