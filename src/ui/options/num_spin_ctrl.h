#pragma once

// CZNNumSpinCtrl: a spin box whose value is a double with a minimum, maximum, step and number of
// decimals, kept as free text in its line edit (the buddy): a typed value beyond the range stays
// as typed until an arrow applies the rule of CZNNumSpinModel. The arrows, and the Up and Down
// keys, step by the step from the last value the text gave. The buddy's textChanged fires for
// text set by code too; pages that react to the user only listen to textEdited. Pages apply what
// ReadValue gives, text that is wholly one number as ZnReadNumber reads it: when the typing ends
// (Return, or the focus leaves) on text that is not, the buddy shows the value from before the
// typing again, with a change signal only when the typing applied other values on its way. Text
// the typing brought back to what the buddy showed from other text (Backspace, the field's own
// Undo; not the same text typed over itself) applies
// nothing, unless the typing applied other values on its way. When the typing ends the buddy
// forgets its undo history, so it holds no typing of its own to take back. A value set by code or by an
// arrow leaves the cursor where it was while the buddy holds the keyboard, and is otherwise shown
// from its start, so a value wider than the field keeps its sign and leading digits in view.
#include <QAbstractSpinBox>

#include <optional>

#include "ui/options/num_spin_model.h"

class QLineEdit;

class CZNNumSpinCtrl : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit CZNNumSpinCtrl(QWidget *parent = nullptr);

    // Stores the range and the step; with a step other than 0 the positions follow from the
    // buddy's current value.
    void SetRange(double minimum, double maximum, double step);
    void GetRange(double *minimum, double *maximum, double *step) const;
    // Writes the value's text into the buddy, then sets the position.
    void SetValue(double value);
    // The buddy's text read as a number ("abc" is 0).
    double GetValue() const;
    // The buddy's text as a value to apply (ZnReadNumber): false when it gives no number, or when
    // the typing brought it back to the text shown before with nothing applied on the way. With
    // the range kept, the value is brought within minimum .. maximum.
    bool ReadValue(double *value) const;
    // Keeps typed values within the range: ReadValue holds them there and, when the typing ends,
    // the buddy shows the value held.
    void SetKeepInRange(bool keep) { m_KeepInRange = keep; }
    void SetPrecision(int decimals) { m_Model.SetPrecision(decimals); }
    int GetPrecision() const { return m_Model.GetPrecision(); }
    // A printf format for one double, used instead of the decimals; null clears it.
    void SetFormat(const char *format) { m_Model.SetFormat(format ? format : ""); }
    const CZNNumSpinModel &Model() const { return m_Model; }
    QLineEdit *GetBuddy() const { return lineEdit(); }

    // An arrow of steps: the value moves from the last readable text by steps times the step,
    // stopping at the bound it heads for, and the position moves with it.
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    // The typing ended: unreadable text gives way to the value from before the typing, a value
    // beyond a kept range to the value held.
    void FinishTyping();
    // Text the buddy shows without telling its listeners.
    void ShowQuietly(const QString &text);
    // Text the buddy shows: while it holds the keyboard the cursor stays where it was (within the
    // text), else the text is shown from its start.
    void ShowText(const QString &text);
    // The user's typing has brought the text back to what the buddy showed before it, from other
    // text (Backspace, the buddy's own Undo): not the same text typed over itself.
    bool IsTypingTakenBack() const;
    // Scrolls the buddy to the start of its text.
    void ShowFromStart();
    // Keeps the number text gives, if it gives one, as the one an arrow steps from.
    void NoteReadable(const QString &text);
    // The buddy's text, standing for value, is the one to go back to; no typing is going on.
    void Settle(double value);

    CZNNumSpinModel m_Model;
    bool m_KeepInRange = false;
    std::optional<double> m_LastNumber; // what the last text that gave a finite number gave
    QString m_Settled;                  // the text before the user's typing began
    double m_SettledValue = 0.0;        // the value it stands for, exactly (the text may round it)
    bool m_Typing = false;
    bool m_TypedReadable = false; // the typing gave a number on its way
    bool m_Restoring = false;     // the settled text is being put back: ReadValue gives its value
    bool m_TakenBack = false;     // the last typing brought the text back to the settled text
    QString m_LastText;           // the buddy's text before its latest change
};
