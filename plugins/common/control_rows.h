#pragma once

// The shipped entity plug-ins' controls: rows of a label and a widget, top to bottom, in the
// host the editor gives CreateControls. Every widget's change goes to the host as a command
// (TOVRA_HostCommand) with the widget's id and notification code, except while the plug-in fills
// its widgets from a block itself. The host owns the widgets; the plug-in keeps them through
// QPointer, so those the host has deleted read as null.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>

#include <algorithm>
#include <type_traits>

#include "platform/os/number_text.h"
#include "scene/container.h"
#include "sdk/host_api.h"
#include "sdk/plugin_types.h"

namespace zn_controls
{

// Applies change to every block of the container handed to the plug-in (none without one).
template <typename Block, typename Change> void ForEachBlock(CZNCONTAINER *blocks, Change change)
{
    if (!blocks)
        return;
    for (DWORD i = 0; i < blocks->GetElementCount(); ++i)
        if (Block *block = static_cast<Block *>(blocks->GetElement(i)))
            change(*block);
}

// The float a text gives, read as the editor's own number fields read theirs (ZnReadNumber);
// false for text that gives none, which is never applied.
inline bool ReadFloat(const QString &text, float *value)
{
    double read = 0.0;
    if (!ZnReadNumber(text.toStdString(), &read))
        return false;
    *value = static_cast<float>(read);
    return true;
}

// The properties in which a number edit keeps the text from before the user's typing, whether the
// user is typing and whether that typing gave a number on its way.
constexpr char kSettledText[] = "znSettledText";
constexpr char kTyping[] = "znTyping";
constexpr char kTypedReadable[] = "znTypedReadable";
constexpr char kTakenBack[] = "znTakenBack";
constexpr char kLastText[] = "znLastText";

// Forgets the edit's undo history, keeping its text and cursor: the edit then holds no typing of
// its own for its Undo to take back, and Ctrl+Z is the editor's Undo.
inline void ForgetTyping(QLineEdit *edit)
{
    if (!edit || (!edit->isUndoAvailable() && !edit->isRedoAvailable()))
        return;
    const int cursor = edit->cursorPosition();
    const QSignalBlocker quiet(edit);
    edit->setText(edit->text());
    edit->setCursorPosition(cursor);
}

// The edit's text is its value, set by the plug-in or typed and ended: unless the user is typing,
// it is the value to go back to and the typing is forgotten. An edit that does not hold the
// keyboard shows it from its start, so that a value wider than the edit keeps its sign and
// leading digits in view; one that does keeps its cursor where the user left it.
inline void Settle(QLineEdit *edit)
{
    if (edit->property(kTyping).toBool())
        return;
    edit->setProperty(kSettledText, edit->text());
    edit->setProperty(kTypedReadable, false);
    edit->setProperty(kTakenBack, false);
    edit->setProperty(kLastText, edit->text());
    ForgetTyping(edit);
    if (!edit->hasFocus())
        edit->setCursorPosition(0);
}

// The user's typing has brought the edit's text back to what it showed before the typing, from
// other text (Backspace, the edit's own Undo): not the same text typed over itself.
inline bool IsTypingTakenBack(const QLineEdit *edit)
{
    return edit->property(kTyping).toBool() && edit->property(kTakenBack).toBool() &&
           edit->text() == edit->property(kSettledText).toString();
}

constexpr int kMargin = 4;
constexpr int kRowHeight = 22;
constexpr int kLabelWidth = 52;

// Lays out rows in the host: a label on the left and the widget beside it, named after the label.
class CZNControlRows
{
public:
    explicit CZNControlRows(QWidget *host) : m_Host(host), m_Y(kMargin) {}

    int Height() const { return m_Y + kMargin; }

    QComboBox *Combo(const char *label, WORD id, const QStringList &items)
    {
        auto *combo = new QComboBox(m_Host);
        combo->addItems(items);
        Place(label, combo);
        QObject::connect(combo, &QComboBox::activated, combo,
                         [combo, id](int) { TOVRA_HostCommand(combo, MAKEWPARAM(id, CBN_SELCHANGE), Handle(combo)); });
        return combo;
    }
    QSpinBox *Spin(const char *label, WORD id, int minimum, int maximum)
    {
        auto *spin = new QSpinBox(m_Host);
        spin->setRange(minimum, maximum);
        Place(label, spin);
        QObject::connect(spin, &QSpinBox::valueChanged, spin,
                         [spin, id](int) { TOVRA_HostCommand(spin, MAKEWPARAM(id, EN_CHANGE), Handle(spin)); });
        QObject::connect(spin, &QSpinBox::editingFinished, spin,
                         [spin] { ForgetTyping(spin->findChild<QLineEdit *>()); });
        return spin;
    }
    QLineEdit *Edit(const char *label, WORD id)
    {
        auto *edit = new QLineEdit(m_Host);
        Place(label, edit);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, id](const QString &) {
            TOVRA_HostCommand(edit, MAKEWPARAM(id, EN_CHANGE), Handle(edit));
        });
        return edit;
    }
    // An edit for a number: as Edit, and when the typing ends (Return, or the focus leaves) on
    // text that gives no number, it shows the value from before the typing again. It sends that
    // value as a change only when the typing sent other values on its way ("1e3" before "1e39"),
    // so that the edit and the blocks agree; so does text the typing brings back to what the edit
    // showed (TypedFloat).
    QLineEdit *Number(const char *label, WORD id)
    {
        QLineEdit *edit = Edit(label, id);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            float value;
            edit->setProperty(kTyping, true);
            const QString settled = edit->property(kSettledText).toString();
            const bool takenBack = text == settled && edit->property(kLastText).toString() != settled;
            edit->setProperty(kTakenBack, takenBack);
            if (!takenBack && ReadFloat(text, &value))
                edit->setProperty(kTypedReadable, true);
        });
        // After the command the change sends: the text before a change, for the next.
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [edit](const QString &text) { edit->setProperty(kLastText, text); });
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
            float value;
            if (!ReadFloat(edit->text(), &value)) {
                // Quiet unless the typing sent values on its way.
                QSignalBlocker quiet(edit);
                if (edit->property(kTypedReadable).toBool())
                    quiet.unblock();
                edit->setText(edit->property(kSettledText).toString());
            }
            edit->setProperty(kTyping, false);
            Settle(edit);
        });
        return edit;
    }
    QCheckBox *Check(const char *text, WORD id)
    {
        auto *check = new QCheckBox(QString::fromLatin1(text), m_Host);
        check->setObjectName(QString::fromLatin1(text));
        check->setGeometry(kMargin, m_Y, Width(), kRowHeight - 2);
        check->show();
        m_Y += kRowHeight;
        QObject::connect(check, &QCheckBox::clicked, check,
                         [check, id](bool) { TOVRA_HostCommand(check, MAKEWPARAM(id, BN_CLICKED), Handle(check)); });
        return check;
    }

    static LPARAM Handle(QWidget *widget) { return reinterpret_cast<LPARAM>(widget); }

private:
    int Width() const { return m_Host->width() - 2 * kMargin; }
    void Place(const char *label, QWidget *widget)
    {
        widget->setObjectName(QString::fromLatin1(label));
        auto *text = new QLabel(QString::fromLatin1(label), m_Host);
        text->setGeometry(kMargin, m_Y, kLabelWidth, kRowHeight - 2);
        text->show();
        widget->setGeometry(kMargin + kLabelWidth, m_Y, Width() - kLabelWidth, kRowHeight - 2);
        widget->show();
        m_Y += kRowHeight;
    }

    QWidget *m_Host;
    int m_Y;
};

// A widget's new value without a command going out. An edit that holds the keyboard keeps its
// cursor where the user left it.
template <typename Widget, typename Set> void Fill(const QPointer<Widget> &widget, Set set)
{
    if (!widget)
        return;
    const QSignalBlocker quiet(widget.data());
    if constexpr (std::is_base_of_v<QLineEdit, Widget>) {
        const int cursor = widget->cursorPosition();
        set(widget.data());
        if (widget->hasFocus())
            widget->setCursorPosition(std::min(cursor, static_cast<int>(widget->text().size())));
        Settle(widget.data());
    } else {
        set(widget.data());
    }
}

// Deletes a widget the plug-in still holds.
template <typename Widget> void Destroy(QPointer<Widget> &widget)
{
    delete widget.data();
    widget = nullptr;
}

// The float typed in an edit; false when it gives no number, or when the typing brought the text
// back to what the edit showed without sending other values on its way.
inline bool TypedFloat(const QPointer<QLineEdit> &edit, float *value)
{
    if (!edit || (IsTypingTakenBack(edit) && !edit->property(kTypedReadable).toBool()))
        return false;
    return ReadFloat(edit->text(), value);
}

} // namespace zn_controls
