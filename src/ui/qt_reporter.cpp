/*
 * Shows message-box requests through a modal Qt dialog and turns the user's choice back into a
 * numeric answer. Message reads the icon bits and the button bits of a MessageBox-style type
 * separately, sets the matching QMessageBox icon and buttons, and runs the box on the stored
 * parent. It then maps the returned Qt button back to the ID answer paired with it.
 * ShowMissingResources runs a modal dialog that lists the given names on the same parent.
 */
#include "ui/qt_reporter.h"

#include <QMessageBox>

#include "ui/dialogs/missing_res_dlg.h"

int CZNQtReporter::Message(const std::string &text, const std::string &caption, unsigned type)
{
    QMessageBox box(m_Parent);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    // Only the icon bits are read. Any icon value not listed leaves the box with no icon.
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    // Each entry pairs the Qt button that is shown with the ID answer returned when that button
    // closes the box.
    struct Button {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<Button> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    // Covers MB_OK and any button type not listed, so the box always has at least an OK button.
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const Button &b : buttons)
        set |= b.button;
    box.setStandardButtons(set);
    // The first listed button is the default, e.g. OK for MB_OKCANCEL and Abort for
    // MB_ABORTRETRYIGNORE.
    box.setDefaultButton(buttons.front().button);
    const int chosen = box.exec();
    for (const Button &b : buttons)
        if (chosen == b.button)
            return b.answer;
    // If exec returns a value that matches none of the offered buttons, the answer is IDCANCEL
    // when Cancel was offered. Otherwise DefaultAnswer(type) decides.
    for (const Button &b : buttons)
        if (b.answer == IDCANCEL)
            return IDCANCEL;
    return DefaultAnswer(type);
}

void CZNQtReporter::ShowMissingResources(const std::vector<std::string> &names)
{
    CZNMissingResDlg dialog(names, m_Parent);
    dialog.exec();
}
