#include "ui/options/num_spin_ctrl.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

#include "platform/os/number_text.h"

CZNNumSpinCtrl::CZNNumSpinCtrl(QWidget *parent) : QAbstractSpinBox(parent)
{
    setObjectName(QStringLiteral("CZNNumSpinCtrl"));
    // The text is the value as typed; the box's own correction is not used (see FinishTyping).
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    SetRange(m_Model.GetMin(), m_Model.GetMax(), m_Model.GetStep());
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        double value;
        m_Typing = true;
        // Back to the text it showed from other text (Backspace, the field's own Undo) is typing
        // taken back; the same text typed over itself is a value typed.
        m_TakenBack = text == m_Settled && m_LastText != m_Settled;
        if (!m_TakenBack && ZnReadNumber(text.toStdString(), &value))
            m_TypedReadable = true;
    });
    connect(lineEdit(), &QLineEdit::textChanged, this, &CZNNumSpinCtrl::NoteReadable);
    // After every other listener of the spin's own: the text before a change, for the next.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) { m_LastText = text; });
    // Return reaches the spin or its edit, depending on which got the key.
    connect(this, &QAbstractSpinBox::editingFinished, this, &CZNNumSpinCtrl::FinishTyping);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &CZNNumSpinCtrl::FinishTyping);
}

void CZNNumSpinCtrl::SetRange(double minimum, double maximum, double step)
{
    m_Model.SetRange(minimum, maximum, step, GetValue());
}

void CZNNumSpinCtrl::GetRange(double *minimum, double *maximum, double *step) const
{
    if (minimum)
        *minimum = m_Model.GetMin();
    if (maximum)
        *maximum = m_Model.GetMax();
    if (step)
        *step = m_Model.GetStep();
}

void CZNNumSpinCtrl::SetValue(double value)
{
    ShowText(QString::fromStdString(m_Model.FormatValue(value)));
    m_Model.SetPos(value);
    // A value shown while the user types (a page's correction of it) leaves the value to go back
    // to as it is.
    if (!m_Typing)
        Settle(value);
}

double CZNNumSpinCtrl::GetValue() const
{
    return CZNNumSpinModel::ParseValue(lineEdit()->text().toStdString());
}

bool CZNNumSpinCtrl::ReadValue(double *value) const
{
    double read;
    if (m_Restoring || IsTypingTakenBack()) {
        // The text it showed stands for the value it was set from, exactly; that value is applied
        // again only where the typing applied others on its way.
        if (!m_TypedReadable)
            return false;
        read = m_SettledValue;
    } else if (!ZnReadNumber(lineEdit()->text().toStdString(), &read)) {
        return false;
    }
    *value = m_KeepInRange ? std::clamp(read, m_Model.GetMin(), std::max(m_Model.GetMin(), m_Model.GetMax())) : read;
    return true;
}

void CZNNumSpinCtrl::Settle(double value)
{
    m_Settled = lineEdit()->text();
    m_SettledValue = value;
    m_Typing = false;
    m_TypedReadable = false;
    m_TakenBack = false;
    m_LastText = m_Settled;
    // Typing that ended is the value now: the buddy forgets it, so that it holds no typing of its
    // own for its Undo to take back.
    if (lineEdit()->isUndoAvailable() || lineEdit()->isRedoAvailable()) {
        const QSignalBlocker quiet(lineEdit());
        ShowText(lineEdit()->text());
    }
}

bool CZNNumSpinCtrl::IsTypingTakenBack() const
{
    return m_Typing && m_TakenBack && lineEdit()->text() == m_Settled;
}

void CZNNumSpinCtrl::FinishTyping()
{
    double read = 0.0, held = 0.0;
    if (IsTypingTakenBack()) {
        // Back to the text it showed: it stands for the value it showed, already applied again
        // where the typing had applied others.
        Settle(m_SettledValue);
    } else if (!ZnReadNumber(lineEdit()->text().toStdString(), &read)) {
        // Refused text gives way to the value from before the typing. When the typing applied
        // other values on its way ("1e3" before "1e39"), that value is applied again, exactly as
        // it was, so the field and what it edits agree.
        if (m_TypedReadable) {
            m_Restoring = true;
            ShowText(m_Settled);
            m_Restoring = false;
        } else {
            ShowQuietly(m_Settled);
        }
        Settle(m_SettledValue);
    } else {
        held = read;
        ReadValue(&held);
        const bool heldIn = held != read;
        if (heldIn)
            ShowQuietly(QString::fromStdString(m_Model.FormatValue(held)));
        // Without typing the text still stands for the value it was set from.
        if (m_Typing || heldIn)
            Settle(held);
    }
    if (!lineEdit()->hasFocus())
        ShowFromStart();
}

void CZNNumSpinCtrl::ShowQuietly(const QString &text)
{
    if (text == lineEdit()->text())
        return;
    {
        const QSignalBlocker quiet(lineEdit());
        ShowText(text);
    }
    NoteReadable(text);
    m_Model.SetPos(GetValue());
}

void CZNNumSpinCtrl::ShowText(const QString &text)
{
    QLineEdit *edit = lineEdit();
    const int cursor = edit->cursorPosition();
    edit->setText(text);
    if (edit->hasFocus())
        edit->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
    else
        ShowFromStart();
}

void CZNNumSpinCtrl::ShowFromStart()
{
    // The view follows the cursor: at the start, the sign and the leading digits are in view.
    lineEdit()->setCursorPosition(0);
}

void CZNNumSpinCtrl::NoteReadable(const QString &text)
{
    double value;
    if (ZnReadNumber(text.toStdString(), &value))
        m_LastNumber = value;
}

void CZNNumSpinCtrl::stepBy(int steps)
{
    // From the last value the text gave: refused text ("abc", "-", "nan") is not read as 0.
    const double from = m_LastNumber ? *m_LastNumber : GetValue();
    const double value = m_Model.ArrowValue(from, steps);
    ShowText(QString::fromStdString(m_Model.FormatValue(value)));
    m_Model.MovePos(steps);
    Settle(value);
}
