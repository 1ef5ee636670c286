// Keys typed into the text fields of the options pages, sent through the window as a keyboard
// sends them: the keys that edit text (Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X, Delete, Backspace, Home,
// End, the arrows, and Ctrl+Z while the field holds typing of its own) stay in the field, where
// the window has shortcuts of its own for some of them; every other shortcut of the window still
// works from a field. Ctrl+Z after an edit the field has applied, and Ctrl+Del always, do what
// they do from a 2D view.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWindow>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fileio/iwf_document_image.h"
#include "render/direct3d.h"
#include "scene/entity.h"
#include "ui/material_pages_fixture.h"
#include "ui/options/num_spin_ctrl.h"
#include "ui/options/scene_page.h"
#include "ui/options/textures_page.h"

namespace
{

// The fields a test types into.
enum class ZNFIELD { TextureOffset, LightRed, LightRange, SceneRename };

const char *FieldName(ZNFIELD field)
{
    switch (field) {
    case ZNFIELD::TextureOffset:
        return "TexturesUOffset";
    case ZNFIELD::LightRed:
        return "LightRed";
    case ZNFIELD::LightRange:
        return "LightRange";
    case ZNFIELD::SceneRename:
        return "SceneRename";
    }
    return "";
}

struct ZNKEY {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// What the field shows after the keys: its text, the cursor (-1: wherever the field puts it
// when it selects its whole text; a spin's field puts it at the start), the selected text, and
// the clipboard's text (the page put "yz" there first). The field starts as "x" followed by its
// value, the cursor after the "x": no text the keys leave reads as a number, so the field itself
// applies nothing to the scene.
struct ZNFIELDSTATE {
    QString text;
    int cursor;
    QString selected;
    QString clipboard;
};
constexpr int kAnyCursor = -1;

struct ZNKEYROW {
    const char *name;
    std::vector<ZNKEY> keys;
    // From the starting text, what the field shows.
    std::function<ZNFIELDSTATE(const QString &start)> expected;
    // Only for fields of one line without arrows of their own (a spin's arrows step its value).
    bool lineOnly = false;
};

const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

std::vector<ZNKEYROW> KeyRows()
{
    return {
        {"Home", {{Qt::Key_Home}}, [](const QString &s) { return ZNFIELDSTATE{s, 0, {}, "yz"}; }},
        {"End", {{Qt::Key_End}}, [](const QString &s) { return ZNFIELDSTATE{s, int(s.size()), {}, "yz"}; }},
        {"Left", {{Qt::Key_Left}}, [](const QString &s) { return ZNFIELDSTATE{s, 0, {}, "yz"}; }},
        {"Right", {{Qt::Key_Right}}, [](const QString &s) { return ZNFIELDSTATE{s, 2, {}, "yz"}; }},
        {"ShiftEnd",
         {{Qt::Key_End, Qt::ShiftModifier}},
         [](const QString &s) { return ZNFIELDSTATE{s, int(s.size()), s.mid(1), "yz"}; }},
        {"Delete",
         {{Qt::Key_Delete}},
         [](const QString &s) { return ZNFIELDSTATE{QString(s).remove(1, 1), 1, {}, "yz"}; }},
        {"Backspace",
         {{Qt::Key_End}, {Qt::Key_Backspace}},
         [](const QString &s) { return ZNFIELDSTATE{s.chopped(1), int(s.size()) - 1, {}, "yz"}; }},
        {"CtrlA", {{Qt::Key_A, kCtrl}}, [](const QString &s) { return ZNFIELDSTATE{s, kAnyCursor, s, "yz"}; }},
        {"CtrlC", {{Qt::Key_A, kCtrl}, {Qt::Key_C, kCtrl}}, [](const QString &s) { return ZNFIELDSTATE{s, kAnyCursor, s, s}; }},
        {"CtrlX", {{Qt::Key_A, kCtrl}, {Qt::Key_X, kCtrl}}, [](const QString &s) { return ZNFIELDSTATE{{}, 0, {}, s}; }},
        {"CtrlV",
         {{Qt::Key_V, kCtrl}},
         [](const QString &s) { return ZNFIELDSTATE{QString(s).insert(1, QStringLiteral("yz")), 3, {}, "yz"}; }},
        // The undo gives back the text deleted, selected as it was.
        {"CtrlZ",
         {{Qt::Key_A, kCtrl}, {Qt::Key_Delete}, {Qt::Key_Z, kCtrl}},
         [](const QString &s) { return ZNFIELDSTATE{s, kAnyCursor, s, "yz"}; }},
        {"Up", {{Qt::Key_Up}}, [](const QString &s) { return ZNFIELDSTATE{s, 1, {}, "yz"}; }, true},
        {"Down", {{Qt::Key_Down}}, [](const QString &s) { return ZNFIELDSTATE{s, 1, {}, "yz"}; }, true},
    };
}

// Two cubes, the first selected, and a light selected with it; the first cube is named "Crate"
// and the Scene page lists it by that name; one level ("Add Primitive" stands for any edit) to
// undo.
class FieldKeysFixture : public ZnMaterialPagesTest
{
protected:
    void SetUp() override
    {
        ZnMaterialPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ShowActive());
        BuildScene();
    }

    void BuildScene()
    {
        crate = Cube();
        crate->m_Name = new char[std::strlen("Crate") + 1];
        std::strcpy(crate->m_Name, "Crate");
        other = doc->NewBrush();
        ZnBuildBox(*other, D3DXVECTOR3(100, -32, -32), D3DXVECTOR3(164, 32, 32));
        light = doc->PlaceEntity(Plugin("Light"), D3DXVECTOR3(0, 100, 0));
        ASSERT_NE(light, nullptr);
        Select(ZNSELECT_BRUSH, crate);
        Select(ZNSELECT_ENTITY, light);
        Band()->Update();
        ASSERT_FALSE(UndoLevels().empty());
        doc->SetModifiedFlag(FALSE);
    }

    // Sends a key to the window that holds the focus, as the keyboard does.
    static void Press(const ZNKEY &k)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus->window()->windowHandle(), k.key, k.modifiers);
        QCoreApplication::processEvents();
    }

    // Shows the field's page with the selection; the field (for the rename, the tree).
    QWidget *Show(ZNFIELD field)
    {
        switch (field) {
        case ZNFIELD::TextureOffset:
            Activate(CZNOptionsSheet::PAGE_TEXTURES);
            Sheet()->RefreshActivePage();
            return Sheet()->GetTexturesPage()->GetSpin(CZNTexturesPage::SPIN_UOFFSET);
        case ZNFIELD::LightRed:
        case ZNFIELD::LightRange: {
            Activate(CZNOptionsSheet::PAGE_ENTITIES);
            QWidget *control = field == ZNFIELD::LightRed ? static_cast<QWidget *>(PluginControl<QSpinBox>("Light", "Red"))
                                                          : PluginControl<QLineEdit>("Light", "Range");
            Sheet()->RefreshActivePage();
            return control;
        }
        case ZNFIELD::SceneRename:
            Activate(CZNOptionsSheet::PAGE_SCENE);
            frame->GetOptionsBar()->RebuildSceneTree();
            return Sheet()->GetScenePage()->GetTree();
        }
        return nullptr;
    }

    // Gives the field the keyboard, with "x" typed before its text and the cursor after it; the
    // field.
    QLineEdit *Enter(ZNFIELD field)
    {
        QLineEdit *edit = Focus(field);
        if (!edit)
            return nullptr;
        Press({Qt::Key_Home});
        Press({Qt::Key_X});
        return edit;
    }

    // Gives the field the keyboard as a click into it does, or F2 on the tree's Crate; the line
    // edit that holds the keyboard.
    QLineEdit *Focus(ZNFIELD field)
    {
        QWidget *shown = Show(field);
        QLineEdit *edit = nullptr;
        switch (field) {
        case ZNFIELD::TextureOffset:
            edit = static_cast<CZNNumSpinCtrl *>(shown)->GetBuddy();
            ClickInto(edit);
            break;
        case ZNFIELD::LightRed:
            edit = shown ? shown->findChild<QLineEdit *>() : nullptr;
            if (edit)
                ClickInto(edit);
            break;
        case ZNFIELD::LightRange:
            edit = static_cast<QLineEdit *>(shown);
            if (edit)
                ClickInto(edit);
            break;
        case ZNFIELD::SceneRename: {
            auto *tree = static_cast<QTreeWidget *>(shown);
            const QList<QTreeWidgetItem *> items =
                tree->findItems(QStringLiteral("Crate"), Qt::MatchExactly | Qt::MatchRecursive);
            if (items.size() != 1) {
                ADD_FAILURE() << "the tree lists no Crate";
                return nullptr;
            }
            tree->setCurrentItem(items[0]);
            tree->setFocus();
            Press({Qt::Key_F2});
            edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            break;
        }
        }
        if (!edit || !edit->hasFocus()) {
            ADD_FAILURE() << "the field does not hold the keyboard";
            return nullptr;
        }
        return edit;
    }
    // A click into the widget through its window.
    static void ClickInto(QWidget *widget, QPoint at = QPoint(-1, -1))
    {
        QWidget *window = widget->window();
        if (at == QPoint(-1, -1))
            at = widget->rect().center();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
        QCoreApplication::processEvents();
    }
    // A click on the spin box's upper or lower arrow through its window, as the pointer does.
    void ClickArrow(QAbstractSpinBox *spin, bool up)
    {
        const QPoint at(spin->width() - 4, up ? spin->height() / 4 : spin->height() * 3 / 4);
        ASSERT_EQ(spin->window()->childAt(spin->mapTo(spin->window(), at)), spin) << "the arrow is covered or out of view";
        ClickInto(spin, at);
    }
    // Leaves the field without applying anything: a rename is cancelled, a value field shows
    // the selection's value again.
    void Leave(ZNFIELD field)
    {
        if (field == ZNFIELD::SceneRename)
            Press({Qt::Key_Escape});
        Sheet()->RefreshActivePage();
    }

    std::vector<ZNSELECTIONENTRY> Entries() const
    {
        std::vector<ZNSELECTIONENTRY> entries;
        Band()->GetEntries(entries);
        return entries;
    }

    ZNBRUSH *crate = nullptr;
    ZNBRUSH *other = nullptr;
    CZNEntity *light = nullptr;
};

class PageFieldKeysTest : public FieldKeysFixture, public ::testing::WithParamInterface<ZNFIELD>
{
};

bool SameEntries(const std::vector<ZNSELECTIONENTRY> &a, const std::vector<ZNSELECTIONENTRY> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Type != b[i].Type || a[i].Object != b[i].Object || a[i].Face != b[i].Face ||
            a[i].Vertex != b[i].Vertex)
            return false;
    return true;
}

TEST_P(PageFieldKeysTest, TextEditingKeysEditTheFieldAndLeaveTheSceneAlone)
{
    const ZNFIELD field = GetParam();
    const IwfBytes scene = IwfDocumentImage(*doc);
    const std::vector<ZNSELECTIONENTRY> selection = Entries();
    const std::vector<std::string> levels = UndoLevels();
    const DWORD lighting = GetEditorApp()->Get3D()->IsDefaultLighting();

    for (const ZNKEYROW &row : KeyRows()) {
        if (row.lineOnly && field == ZNFIELD::TextureOffset)
            continue;
        SCOPED_TRACE(row.name);
        QApplication::clipboard()->setText(QStringLiteral("yz"));
        QLineEdit *edit = Enter(field);
        ASSERT_NE(edit, nullptr);
        const QString start = edit->text();
        ASSERT_TRUE(start.startsWith(QLatin1Char('x'))) << start.toStdString();
        ASSERT_EQ(edit->cursorPosition(), 1);

        for (const ZNKEY &k : row.keys)
            Press(k);

        const ZNFIELDSTATE want = row.expected(start);
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->text().toStdString(), want.text.toStdString());
        if (want.cursor != kAnyCursor) {
            EXPECT_EQ(edit->cursorPosition(), want.cursor);
        }
        EXPECT_EQ(edit->selectedText().toStdString(), want.selected.toStdString());
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), want.clipboard.toStdString());
        // Nothing of the window's: no cut, copy, paste, select all, delete or undo of the scene.
        EXPECT_TRUE(IwfDocumentImage(*doc) == scene);
        EXPECT_TRUE(SameEntries(Entries(), selection));
        EXPECT_EQ(UndoLevels(), levels);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(GetEditorApp()->Get3D()->IsDefaultLighting(), lighting);

        Leave(field);
    }
}

// Keys of the window that a field does not use reach the window from every field: Ctrl+D switches
// the default lighting, F6 moves the focus to the next pane, Ctrl+S saves the level.
TEST_P(PageFieldKeysTest, OtherShortcutsReachTheWindowFromTheField)
{
    const ZNFIELD field = GetParam();
    const std::string path = (dir.Path() / "level.iwf").string();
    SaveLevelAs(path);
    CZN3D *d3d = GetEditorApp()->Get3D();

    const DWORD lighting = d3d->IsDefaultLighting();
    ASSERT_NE(Enter(field), nullptr);
    Press({Qt::Key_D, kCtrl});
    EXPECT_NE(d3d->IsDefaultLighting(), lighting);
    Leave(field);

    doc->SetModifiedFlag(TRUE);
    ASSERT_NE(Enter(field), nullptr);
    Press({Qt::Key_S, kCtrl});
    EXPECT_FALSE(doc->IsModified());
    Leave(field);

    // The rename's editor is closed, and may be deleted, when the focus leaves it.
    const QPointer<QLineEdit> edit = Enter(field);
    ASSERT_NE(edit, nullptr);
    const QWidget *pane = frame->GetActivePane();
    Press({Qt::Key_F6});
    EXPECT_NE(frame->GetActivePane(), pane);
    EXPECT_TRUE(edit.isNull() || !edit->hasFocus());
}

// Every shortcut of the window runs its command from a field holding typing of its own, except the
// keys that edit text there (Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X, and Ctrl+Z for the typing). The
// commands only count their runs here: the keys are what is tried.
TEST_P(PageFieldKeysTest, EveryWindowShortcutButTheTextKeysRunsFromTheField)
{
    const ZNFIELD field = GetParam();
    QObject counting;
    std::map<QAction *, int> runs;
    for (QAction *action : frame->actions()) {
        QObject::disconnect(action, nullptr, frame, nullptr);
        QObject::connect(action, &QAction::triggered, &counting, [&runs, action] { ++runs[action]; });
    }
    const QList<QKeySequence> textKeys = {QKeySequence(QStringLiteral("Ctrl+A")), QKeySequence(QStringLiteral("Ctrl+C")),
                                          QKeySequence(QStringLiteral("Ctrl+V")), QKeySequence(QStringLiteral("Ctrl+X")),
                                          QKeySequence(QStringLiteral("Ctrl+Z"))};
    int tried = 0;
    for (QAction *action : frame->actions()) {
        const QKeySequence key = action->shortcut();
        if (key.isEmpty())
            continue;
        SCOPED_TRACE(key.toString().toStdString());
        ASSERT_NE(Enter(field), nullptr);
        // A command the window has disabled runs from nowhere.
        if (action->isEnabled()) {
            Press({key[0].key(), key[0].keyboardModifiers()});
            EXPECT_EQ(runs[action], textKeys.contains(key) ? 0 : 1);
            runs[action] = 0;
            ++tried;
        }
        Leave(field);
    }
    EXPECT_GE(tried, 15);
}

INSTANTIATE_TEST_SUITE_P(Fields, PageFieldKeysTest,
                         ::testing::Values(ZNFIELD::TextureOffset, ZNFIELD::LightRange, ZNFIELD::SceneRename),
                         [](const auto &info) { return std::string(FieldName(info.param)); });

// A field that holds the keyboard keeps its cursor where the designer left it when its value
// changes by an arrow or by the page showing the selection again; so a Delete after an arrow
// deletes what the designer meant, never the sign the field put the cursor before.
TEST_F(FieldKeysFixture, AFieldHoldingTheKeyboardKeepsItsCursor)
{
    for (DWORD f = 0; f < crate->GetFaceCount(); ++f)
        crate->GetFace(f)->m_UPos = -12.5f;
    QLineEdit *offset = Focus(ZNFIELD::TextureOffset);
    ASSERT_NE(offset, nullptr);
    auto *spin = Sheet()->GetTexturesPage()->GetSpin(CZNTexturesPage::SPIN_UOFFSET);
    ASSERT_EQ(offset->text().toStdString(), "-12.5000");
    Press({Qt::Key_End});
    ClickArrow(spin, true);
    EXPECT_EQ(offset->text().toStdString(), "-12.0000");
    EXPECT_EQ(offset->cursorPosition(), 8);
    Press({Qt::Key_Home});
    Press({Qt::Key_Right});
    ClickArrow(spin, false);
    EXPECT_EQ(offset->text().toStdString(), "-12.5000");
    EXPECT_EQ(offset->cursorPosition(), 1);
    Sheet()->RefreshActivePage();
    EXPECT_EQ(offset->cursorPosition(), 1);
    // Delete takes the digit after the cursor, the sign stays.
    Press({Qt::Key_Delete});
    EXPECT_EQ(offset->text().toStdString(), "-2.5000");
    EXPECT_EQ(crate->GetFace(0)->m_UPos, -2.5f);

    QLineEdit *range = Focus(ZNFIELD::LightRange);
    ASSERT_NE(range, nullptr);
    Press({Qt::Key_End});
    Press({Qt::Key_Left});
    const int cursor = range->cursorPosition();
    ASSERT_GT(cursor, 0);
    Sheet()->RefreshActivePage();
    EXPECT_EQ(range->cursorPosition(), cursor);
}

// Typing that the designer takes back (the field's own Undo, or Backspace) and then leaves
// applies nothing: two objects with different values keep them, with no level.
struct ZNTAKEBACKCASE {
    const char *name;
    ZNFIELD field;
    ZNKEY takeBack;
};

class TypingTakenBackTest : public FieldKeysFixture, public ::testing::WithParamInterface<ZNTAKEBACKCASE>
{
protected:
    static float Range(const CZNEntity *entity)
    {
        float range = 0.0f;
        std::memcpy(&range, entity->GetData() + kLightRange, sizeof range);
        return range;
    }
    static constexpr int kLightRange = 116;
};

TEST_P(TypingTakenBackTest, LeavesEverySelectedObjectAsItWas)
{
    const ZNTAKEBACKCASE &c = GetParam();
    // A second object of the field's kind selected, with a value of its own.
    for (DWORD f = 0; f < other->GetFaceCount(); ++f)
        other->GetFace(f)->m_UPos = 3.0f;
    Select(ZNSELECT_BRUSH, other);
    CZNEntity *second = doc->PlaceEntity(Plugin("Light"), D3DXVECTOR3(200, 100, 0));
    ASSERT_NE(second, nullptr);
    const float secondRange = 500.0f;
    std::memcpy(second->GetData() + kLightRange, &secondRange, sizeof secondRange);
    Select(ZNSELECT_ENTITY, second);
    Band()->Update();
    doc->SetModifiedFlag(FALSE);
    const std::vector<std::string> levels = UndoLevels();
    const IwfBytes scene = IwfDocumentImage(*doc);

    QLineEdit *edit = Focus(c.field);
    ASSERT_NE(edit, nullptr);
    const QString shown = edit->text();
    Press({Qt::Key_X});
    Press(c.takeBack);
    EXPECT_EQ(edit->text(), shown);
    // The focus leaves for another field of the page, clicked.
    QWidget *away = c.field == ZNFIELD::TextureOffset
                        ? static_cast<QWidget *>(Sheet()->GetTexturesPage()->GetSpin(CZNTexturesPage::SPIN_VOFFSET))
                        : Sheet()->GetEntitiesPage()->GetHost()->findChild<QSpinBox *>(QStringLiteral("Red"));
    ASSERT_NE(away, nullptr);
    ClickInto(away->findChild<QLineEdit *>());
    EXPECT_FALSE(edit->hasFocus());

    EXPECT_EQ(crate->GetFace(0)->m_UPos, 0.0f);
    EXPECT_EQ(other->GetFace(0)->m_UPos, 3.0f);
    EXPECT_EQ(Range(light), 300.0f);
    EXPECT_EQ(Range(second), secondRange);
    EXPECT_TRUE(IwfDocumentImage(*doc) == scene);
    EXPECT_EQ(UndoLevels(), levels);
    EXPECT_FALSE(doc->IsModified());
}

INSTANTIATE_TEST_SUITE_P(Fields, TypingTakenBackTest,
                         ::testing::Values(ZNTAKEBACKCASE{"TextureOffsetUndo", ZNFIELD::TextureOffset, {Qt::Key_Z, kCtrl}},
                                           ZNTAKEBACKCASE{"TextureOffsetBackspace", ZNFIELD::TextureOffset, {Qt::Key_Backspace}},
                                           ZNTAKEBACKCASE{"LightRangeUndo", ZNFIELD::LightRange, {Qt::Key_Z, kCtrl}},
                                           ZNTAKEBACKCASE{"LightRangeBackspace", ZNFIELD::LightRange, {Qt::Key_Backspace}}),
                         [](const auto &info) { return std::string(info.param.name); });

// An edit the field has applied, then a key the window has a command for: Ctrl+Z, once the field
// holds no typing of its own, and Ctrl+Del, always, do what they do with the focus in a 2D view.
enum class ZNGESTURE { Arrow, TypedReturn, TypedTab };
enum class ZNWINDOWKEY { Undo, Delete };

struct ZNSHORTCUTCASE {
    ZNWINDOWKEY key;
    ZNGESTURE gesture;
    ZNFIELD field;
};

std::string CaseName(const ZNSHORTCUTCASE &c)
{
    const char *gestures[] = {"Arrow", "TypedReturn", "TypedTab"};
    return std::string(c.key == ZNWINDOWKEY::Undo ? "Undo" : "Delete") + "After" +
           gestures[static_cast<int>(c.gesture)] + "In" + FieldName(c.field);
}

// What a key did: the scene, the undo levels, the questions asked and the selection's size.
struct ZNOUTCOME {
    IwfBytes scene;
    std::vector<std::string> levels;
    std::vector<std::string> questions;
    size_t selected = 0;
};

class FieldShortcutTest : public FieldKeysFixture, public ::testing::WithParamInterface<ZNSHORTCUTCASE>
{
protected:
    // The edit: an arrow of the field (a spin's arrow clicked, Down for the light's red which
    // starts at its maximum; else the Right key, which moves the cursor only), or "5" typed over
    // the field's text and ended with Return or Tab.
    void Gesture(ZNFIELD field, ZNGESTURE gesture)
    {
        if (gesture == ZNGESTURE::Arrow && (field == ZNFIELD::TextureOffset || field == ZNFIELD::LightRed)) {
            auto *spin = qobject_cast<QAbstractSpinBox *>(Show(field));
            ASSERT_NE(spin, nullptr);
            ClickArrow(spin, field == ZNFIELD::TextureOffset);
            return;
        }
        ASSERT_NE(Focus(field), nullptr);
        if (gesture == ZNGESTURE::Arrow) {
            Press({Qt::Key_Right});
            return;
        }
        Press({Qt::Key_A, kCtrl});
        Press({Qt::Key_5});
        Press({gesture == ZNGESTURE::TypedReturn ? Qt::Key_Return : Qt::Key_Tab});
    }

    // The scene of the fixture, the crate's faces offset by -12.5 (a value with a sign); the
    // gesture; the focus moved to the Top pane when fromView; then the key. The levels before the
    // key go to levels.
    ZNOUTCOME Run(const ZNSHORTCUTCASE &c, bool fromView, std::vector<std::string> *levels)
    {
        for (DWORD f = 0; f < crate->GetFaceCount(); ++f)
            crate->GetFace(f)->m_UPos = -12.5f;
        reporter.Clear();
        Gesture(c.field, c.gesture);
        if (fromView) {
            // A label still being edited (Tab edits the next one) is cancelled: leaving it would
            // rename its object after the label shown.
            if (c.field == ZNFIELD::SceneRename && qobject_cast<QLineEdit *>(QApplication::focusWidget()))
                Press({Qt::Key_Escape});
            TopPane()->setFocus();
            QCoreApplication::processEvents();
            EXPECT_TRUE(TopPane()->hasFocus());
        }
        *levels = UndoLevels();
        if (c.key == ZNWINDOWKEY::Delete)
            reporter.QueueAnswer(IDYES);
        Press({c.key == ZNWINDOWKEY::Undo ? Qt::Key_Z : Qt::Key_Delete, kCtrl});
        ZNOUTCOME outcome{IwfDocumentImage(*doc), UndoLevels(), {}, Entries().size()};
        for (const auto &entry : reporter.Entries())
            outcome.questions.push_back(entry.text);
        return outcome;
    }

    // A new level, and the fixture's scene in it again.
    void Renew()
    {
        doc->SetModifiedFlag(FALSE);
        frame->RunCommand(ZNCMD_FILE_NEW);
        doc = GetEditorApp()->GetDocument();
        ASSERT_EQ(doc->GetBrushList(), nullptr);
        BuildScene();
    }
};

TEST_P(FieldShortcutTest, TheKeyDoesWhatItDoesFromA2DView)
{
    const ZNSHORTCUTCASE &c = GetParam();
    std::vector<std::string> viewLevels, fieldLevels;
    const ZNOUTCOME fromView = Run(c, true, &viewLevels);
    ASSERT_FALSE(HasFatalFailure());
    // The key did its work from the view: Undo took the newest level back, Delete asked first.
    if (c.key == ZNWINDOWKEY::Undo) {
        ASSERT_FALSE(viewLevels.empty());
        EXPECT_EQ(fromView.levels, std::vector<std::string>(viewLevels.begin() + 1, viewLevels.end()));
    } else {
        EXPECT_EQ(fromView.questions.size(), 1u);
    }

    Renew();
    ASSERT_FALSE(HasFatalFailure());
    const ZNOUTCOME fromField = Run(c, false, &fieldLevels);
    EXPECT_EQ(fieldLevels, viewLevels) << "the gesture wrote other levels";
    EXPECT_TRUE(fromField.scene == fromView.scene);
    EXPECT_EQ(fromField.levels, fromView.levels);
    EXPECT_EQ(fromField.questions, fromView.questions);
    EXPECT_EQ(fromField.selected, fromView.selected);
}

std::vector<ZNSHORTCUTCASE> ShortcutCases()
{
    std::vector<ZNSHORTCUTCASE> cases;
    for (ZNWINDOWKEY key : {ZNWINDOWKEY::Undo, ZNWINDOWKEY::Delete})
        for (ZNGESTURE gesture : {ZNGESTURE::Arrow, ZNGESTURE::TypedReturn, ZNGESTURE::TypedTab})
            for (ZNFIELD field : {ZNFIELD::TextureOffset, ZNFIELD::LightRed, ZNFIELD::LightRange, ZNFIELD::SceneRename})
                cases.push_back({key, gesture, field});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(KeysAfterGestures, FieldShortcutTest, ::testing::ValuesIn(ShortcutCases()),
                         [](const auto &info) { return CaseName(info.param); });

} // namespace
