#include "ui/options/options_page.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>

#include "ui/options/slider_ctrl.h"
#include "ui/program_cursor.h"

namespace
{
constexpr int kSliderRoom = 14;

// A control the user types text into: a line edit (a spin's field, a label being renamed, a
// plug-in's text box), a spin box, an editable combo box or a text box of several lines.
bool IsTextField(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget) ||
        qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(widget);
    return combo && combo->isEditable();
}

// Whether the field holds typing of its own that its Undo can take back. A field forgets its
// typing when the typing is applied for good (Return, the focus leaving) and when its value is
// set by an arrow or by the page, so that Undo then is the window's.
bool HoldsOwnTyping(const QWidget *field)
{
    const QLineEdit *edit = qobject_cast<const QLineEdit *>(field);
    if (const auto *combo = qobject_cast<const QComboBox *>(field))
        edit = combo->lineEdit();
    else if (qobject_cast<const QAbstractSpinBox *>(field))
        edit = field->findChild<const QLineEdit *>();
    if (edit)
        return edit->isUndoAvailable();
    if (const auto *text = qobject_cast<const QTextEdit *>(field))
        return text->document()->isUndoAvailable();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(field))
        return text->document()->isUndoAvailable();
    return false;
}

// The keys that edit or move through text in field: select all, copy, paste and cut, undo while
// the field holds typing of its own, delete and backspace, Home, End and the arrows (with Shift
// to select, with Ctrl by words). A text field keeps them even where a window shortcut has the
// same key. Ctrl+Del is the window's Delete wherever the focus is.
bool IsTextEditingKey(const QKeyEvent *key, const QWidget *field)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
        return modifiers == Qt::ControlModifier;
    case Qt::Key_Z:
        if (modifiers == Qt::ControlModifier)
            return HoldsOwnTyping(field);
        return modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    case Qt::Key_Delete:
        return (modifiers & ~Qt::ShiftModifier) == 0;
    case Qt::Key_Backspace:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier)) == 0;
    default:
        return false;
    }
}
} // namespace

CZNOptionsPage::CZNOptionsPage(const QString &title, int contentHeight, QWidget *parent)
    : QWidget(parent), m_Title(title), m_Scroll(contentHeight), m_Content(new QWidget(this))
{
    setObjectName(title);
    m_Content->setObjectName(title + QStringLiteral("Content"));
    m_Content->setGeometry(0, 0, width(), contentHeight);
    setCursor(PageCursor(kPageCursor));
    // Key presses in the page and its children pass the accelerator test first.
    qApp->installEventFilter(this);
}

CZNOptionsPage::~CZNOptionsPage()
{
    qApp->removeEventFilter(this);
}

QWidget *CZNOptionsPage::ApplyTemplateFont()
{
    QFont font = m_Content->font();
    font.setPointSize(8);
    m_Content->setFont(font);
    return m_Content;
}

QGroupBox *CZNOptionsPage::AddGroupBox(const QString &title, int y, int height)
{
    auto *group = new QGroupBox(title, m_Content);
    group->setGeometry(4, y, 146, height);
    return group;
}

void CZNOptionsPage::Attach(QStackedWidget *displayArea, CZNSliderCtrl *slider)
{
    m_DisplayArea = displayArea;
    m_Slider = slider;
}

void CZNOptionsPage::OnInitDialog() {}

void CZNOptionsPage::OnSetActive()
{
    UpdateLayout();
}

void CZNOptionsPage::Activate()
{
    if (!m_Initialized) {
        m_Initialized = true;
        OnInitDialog();
    }
    OnSetActive();
}

void CZNOptionsPage::UpdateLayout()
{
    if (!m_DisplayArea)
        return;
    const QRect area = m_DisplayArea->rect();
    setGeometry(0, 0, area.width() - kSliderRoom, area.height());
    m_Content->setGeometry(0, m_Scroll.GetOffset(), width(), m_Scroll.GetContentHeight());
    if (m_Slider) {
        m_Slider->SetRange(0.0f, static_cast<float>(m_Scroll.GetContentHeight()), true);
        m_Slider->SetPage(static_cast<float>(area.height()), true);
        m_Slider->SetPos(static_cast<float>(-m_Scroll.GetOffset()), true);
    }
}

void CZNOptionsPage::SetScrollOffset(int offset)
{
    const int dy = m_Scroll.SetOffset(offset);
    if (dy)
        scroll(0, dy);
}

void CZNOptionsPage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_Scroll.BeginDrag(event->position().toPoint().y());
    setCursor(PageCursor(kPageDragCursor));
}

void CZNOptionsPage::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_Scroll.IsDragging())
        return;
    const int height = m_DisplayArea ? m_DisplayArea->height() : this->height();
    const int dy = m_Scroll.DragTo(event->position().toPoint().y(), 0, height);
    if (m_Scroll.GetContentHeight() <= height)
        return;
    if (m_Slider)
        m_Slider->SetPos(static_cast<float>(-m_Scroll.GetOffset()), true);
    if (dy)
        scroll(0, dy);
}

void CZNOptionsPage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_Scroll.IsDragging()) {
        m_Scroll.EndDrag();
        setCursor(PageCursor(kPageCursor));
    }
}

bool CZNOptionsPage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && watched->isWidgetType() &&
        (watched == this || isAncestorOf(static_cast<QWidget *>(watched)))) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A text field holding the keyboard keeps the keys that edit its text: the override is
        // taken so that no window shortcut of the same key fires instead, and a key the field
        // leaves unused (an arrow a line edit has no use for) goes no further up the page.
        QWidget *focus = QApplication::focusWidget();
        if (IsTextField(focus) && isAncestorOf(focus) && IsTextEditingKey(key, focus)) {
            if (type == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            return watched != focus && static_cast<QWidget *>(watched)->isAncestorOf(focus);
        }
        // The override is taken so that the window's own shortcut does not fire as well; the key
        // press that follows runs the action here, before the focused control sees it.
        if (type == QEvent::ShortcutOverride) {
            if (TranslateAccelerator(key, false)) {
                event->accept();
                return true;
            }
        } else if (TranslateAccelerator(key, true)) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool CZNOptionsPage::TranslateAccelerator(const QKeyEvent *key, bool run)
{
    if (key->key() == Qt::Key_unknown || key->key() == 0)
        return false;
    const QKeySequence sequence(key->keyCombination());
    QWidget *window = parentWidget();
    while (window && !qobject_cast<QMainWindow *>(window))
        window = window->parentWidget();
    if (!window)
        return false;
    // Keypad + and - step the grid: keys of the window itself rather than shortcuts.
    if (key->modifiers() == Qt::KeypadModifier && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
        if (run) {
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(window, &copy);
        }
        return true;
    }
    for (QAction *action : window->actions()) {
        if (!action->shortcuts().contains(sequence))
            continue;
        if (!action->isEnabled())
            return false;
        if (run)
            action->trigger();
        return true;
    }
    return false;
}
