#include "ui/options/num_spin_ctrl.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

CZNNumSpinCtrl::CZNNumSpinCtrl(QWidget *parent) : QAbstractSpinBox(parent)
{
    setObjectName(QStringLiteral("CZNNumSpinCtrl"));
    // The text is the value as typed; the box's own correction is not used (see FinishTyping).
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    SetRange(m_Model.GetMin(), m_Model.GetMax(), m_Model.GetStep());
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        double value;
        if (CZNNumSpinModel::ReadValue(text.toStdString(), &value))
            m_Readable = text;
    });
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
    lineEdit()->setText(QString::fromStdString(m_Model.FormatValue(value)));
    m_Model.SetPos(value);
}

double CZNNumSpinCtrl::GetValue() const
{
    return CZNNumSpinModel::ParseValue(lineEdit()->text().toStdString());
}

bool CZNNumSpinCtrl::ReadValue(double *value) const
{
    double read;
    if (!CZNNumSpinModel::ReadValue(lineEdit()->text().toStdString(), &read))
        return false;
    *value = m_KeepInRange ? std::clamp(read, m_Model.GetMin(), std::max(m_Model.GetMin(), m_Model.GetMax())) : read;
    return true;
}

void CZNNumSpinCtrl::FinishTyping()
{
    double read, held;
    if (!CZNNumSpinModel::ReadValue(lineEdit()->text().toStdString(), &read))
        ShowQuietly(m_Readable);
    if (m_KeepInRange && CZNNumSpinModel::ReadValue(lineEdit()->text().toStdString(), &read) && ReadValue(&held) &&
        held != read)
        ShowQuietly(QString::fromStdString(m_Model.FormatValue(held)));
}

void CZNNumSpinCtrl::ShowQuietly(const QString &text)
{
    if (text == lineEdit()->text())
        return;
    {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(text);
    }
    m_Readable = text;
    m_Model.SetPos(GetValue());
}

void CZNNumSpinCtrl::stepBy(int steps)
{
    const double value = m_Model.ArrowValue(GetValue(), steps);
    lineEdit()->setText(QString::fromStdString(m_Model.FormatValue(value)));
    m_Model.MovePos(steps);
}
