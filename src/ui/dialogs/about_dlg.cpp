/*
 * Builds the about box: a banner picture above a row holding a sunken-framed icon beside three
 * lines of text, then an OK button. Both pictures are loaded by file name from the Resources
 * folder under the program directory, and a file that cannot be loaded leaves its label without a
 * picture. The layouts and labels are all children of the dialog, so Qt deletes them with it.
 */
#include "ui/dialogs/about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/editor_app.h"

CZNAboutDlg::CZNAboutDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Tovra"));
    // The program directory is joined straight to "Resources/", so it must already end with a
    // separator.
    const QString folder = QString::fromStdString(GetEditorApp()->GetProgramDirectory() + "Resources/");
    auto *layout = new QVBoxLayout(this);
    auto *banner = new QLabel(this);
    banner->setPixmap(QPixmap(folder + QStringLiteral("bitmap162.png")));
    layout->addWidget(banner);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(QPixmap(folder + QStringLiteral("bitmap155.png")));
    icon->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("Version 1.5"), this));
    texts->addWidget(new QLabel(QStringLiteral("TOVRA level editor"), this));
    texts->addWidget(new QLabel(QStringLiteral("Built for Linux with Qt 6 and OpenGL."), this));
    row->addLayout(texts);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Only accepted is connected because the box holds only an Ok button; Esc still rejects
    // through QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
