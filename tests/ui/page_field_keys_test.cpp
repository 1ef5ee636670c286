// Keys typed into the text fields of the options pages, sent through the window as a keyboard
// sends them: the keys that edit text (Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z, Delete,
// Backspace, Home, End, the arrows) stay in the field, where the window has shortcuts of its own
// for some of them; every other shortcut of the window still works from a field.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTreeWidget>
#include <QWindow>

#include <cstring>
#include <functional>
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
enum class ZNFIELD { TextureOffset, LightRange, SceneRename };

const char *FieldName(ZNFIELD field)
{
    switch (field) {
    case ZNFIELD::TextureOffset:
        return "TexturesUOffset";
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
        // Ctrl+Del deletes to the end of the word in a field, not the selected brushes: "x0.0000"
        // loses the "0" before the point, "x300" and "xCrate" all but the "x".
        {"CtrlDelete",
         {{Qt::Key_Delete, kCtrl}},
         [](const QString &s) {
             const QString rest = s.startsWith(QStringLiteral("x0.")) ? s.mid(2) : QString();
             return ZNFIELDSTATE{QStringLiteral("x") + rest, 1, {}, "yz"};
         }},
        {"Up", {{Qt::Key_Up}}, [](const QString &s) { return ZNFIELDSTATE{s, 1, {}, "yz"}; }, true},
        {"Down", {{Qt::Key_Down}}, [](const QString &s) { return ZNFIELDSTATE{s, 1, {}, "yz"}; }, true},
    };
}

// Two cubes, the first selected, and a light selected with it; the first cube is named "Crate"
// and the Scene page lists it by that name; one level ("Add Primitive" stands for any edit) to
// undo.
class PageFieldKeysTest : public ZnMaterialPagesTest, public ::testing::WithParamInterface<ZNFIELD>
{
protected:
    void SetUp() override
    {
        ZnMaterialPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ShowActive());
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

    // Gives the field the keyboard, with "x" typed before its text and the cursor after it; the
    // field.
    QLineEdit *Enter(ZNFIELD field)
    {
        QLineEdit *edit = nullptr;
        switch (field) {
        case ZNFIELD::TextureOffset:
            Activate(CZNOptionsSheet::PAGE_TEXTURES);
            Sheet()->RefreshActivePage();
            edit = Sheet()->GetTexturesPage()->GetSpin(CZNTexturesPage::SPIN_UOFFSET)->GetBuddy();
            ClickInto(edit);
            break;
        case ZNFIELD::LightRange:
            Activate(CZNOptionsSheet::PAGE_ENTITIES);
            edit = PluginControl<QLineEdit>("Light", "Range");
            Sheet()->RefreshActivePage();
            ClickInto(edit);
            break;
        case ZNFIELD::SceneRename: {
            Activate(CZNOptionsSheet::PAGE_SCENE);
            QTreeWidget *tree = Sheet()->GetScenePage()->GetTree();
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
        Press({Qt::Key_Home});
        Press({Qt::Key_X});
        return edit;
    }
    // A click into the edit through its window.
    static void ClickInto(QLineEdit *edit)
    {
        QWidget *window = edit->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, edit->mapTo(window, edit->rect().center()));
        QCoreApplication::processEvents();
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

INSTANTIATE_TEST_SUITE_P(Fields, PageFieldKeysTest,
                         ::testing::Values(ZNFIELD::TextureOffset, ZNFIELD::LightRange, ZNFIELD::SceneRename),
                         [](const auto &info) { return std::string(FieldName(info.param)); });

} // namespace
