// The Primitives and Entities pages with the plug-ins' own controls in their hosts: the test-built
// plug-ins with controls (a primitive 600 pixels tall, one 100 pixels tall with a picture, a light
// entity recording its calls), the shipped ones, and the editor closed in-process with them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/entity_plugin_manager.h"
#include "app/primitive_plugin_manager.h"
#include "platform/os/recording_reporter.h"
#include "render/direct3d.h"
#include "scene/entity.h"
#include "sdk/host_api.h"
#include "support/entity_plugins.h"
#include "support/temp_dir.h"
#include "support/widget_app.h"
#include "ui/options/entities_page.h"
#include "ui/options_panel_fixture.h"
#include "ui/plugin_host.h"
#include "ui/options/primitives_page.h"
#include "ui/qt_app_shell.h"
#include "platform/os/settings.h"

namespace fs = std::filesystem;

namespace
{

// Sets the host's visible height. The slider's range is the larger of this and the panel's height,
// and its page is always this value: the 100-pixel Short panel gives max 238, so nothing can
// scroll, while the 600-pixel Tall panel gives max 600, leaving 600 - 238 = 362 pixels to scroll
// through.
constexpr int kHostHeight = 238; // the host's client height inside its sunken edge
constexpr int kLightRange = 116; // byte offset of a light block's range
// KindOf reads a 32-bit value at this offset. The tests expect 1 once Spot is chosen for a
// selected light, and 0 in a light placed from the untouched template.
constexpr int kLightKind = 64;

// The value is read with memcpy instead of a cast to float*, so the block's alignment and type
// don't matter; the same holds for KindOf.
float RangeOf(const void *block)
{
    float range;
    std::memcpy(&range, static_cast<const char *>(block) + kLightRange, sizeof(range));
    return range;
}

int32_t KindOf(const void *block)
{
    int32_t kind;
    std::memcpy(&kind, static_cast<const char *>(block) + kLightKind, sizeof(kind));
    return kind;
}

// Both sides of each picture comparison go through RGB32, so a PNG loaded in another format still
// compares equal when its pixels match.
QImage Pixels(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// Returns a null image when the file is absent, which the callers assert against before comparing.
QImage ProgramPicture(const std::string &name)
{
    return QImage(QString::fromStdString(std::string(ZN_PROGRAM_DIR) + "/Resources/" + name))
        .convertToFormat(QImage::Format_RGB32);
}

// A variable of a loaded test-built plug-in, by its path.
template <typename T> T *PluginVariable(const std::string &path, const char *name)
{
    // RTLD_NOLOAD returns a handle only if the library is already in the process and never loads
    // it. A null result therefore means the plug-in has been unloaded, which the shutdown test
    // relies on.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void *symbol = dlsym(handle, name);
    // dlclose only drops the reference this dlopen added. The symbol stays valid as long as the
    // plug-in manager keeps the library loaded.
    dlclose(handle);
    return static_cast<T *>(symbol);
}

std::string TestPlugin(const std::string &name)
{
    return std::string(ZN_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

// The row of the list with that text chosen, as a click in the drop-down list does.
void ChooseRow(QComboBox *combo, const QString &text)
{
    // findText gives -1 for a missing row. ASSERT_GE then returns from this void helper before
    // setCurrentIndex can be called with -1.
    const int row = combo->findText(text);
    ASSERT_GE(row, 0) << text.toStdString();
    combo->setCurrentIndex(row);
    // QComboBox emits activated only on user interaction, never from setCurrentIndex, so it is
    // emitted here by hand. This also makes choosing the row that is already current still reach
    // the page, as the same-row test needs.
    emit combo->activated(row);
}

} // namespace

// The main window with the Qt shell routing plug-in commands; primitive plug-ins loaded by the
// test, entity plug-ins held until the window has gone (their widgets' code is theirs).
class PluginPagesTest : public ZnOptionsPanelTest
{
protected:
    void SetUp() override
    {
        ZnOptionsPanelTest::SetUp();
        GetEditorApp()->SetShell(&shell);
    }
    // The shell is detached before the base tear-down, and the entity plug-ins are reset only
    // after it. This way the window holding their widgets goes before their code is unloaded.
    void TearDown() override
    {
        GetEditorApp()->SetShell(nullptr);
        ZnOptionsPanelTest::TearDown();
        entities.reset();
        Primitives()->UnloadPlugins();
    }

    static CZNPrimitivePluginManager *Primitives() { return GetEditorApp()->GetPrimitivePluginManager(); }
    static CZNEntityPluginManager *Entities() { return GetEditorApp()->GetEntityPluginManager(); }
    // Loads the libraries of folder matching mask after those loaded already; the log goes nowhere.
    static void LoadPrimitives(const std::string &folder, const std::string &mask)
    {
        // The program directory points at a folder that doesn't exist only while loading, and the
        // saved one is restored afterwards. LoadPlugins' count is not checked here.
        const std::string saved = GetEditorApp()->GetProgramDirectory();
        GetEditorApp()->SetProgramDirectory(std::string(ZN_TEST_TMP_DIR) + "/no such folder/");
        Primitives()->LoadPlugins(nullptr, (folder + "/").c_str(), mask.c_str());
        GetEditorApp()->SetProgramDirectory(saved);
    }
    // std::optional::emplace destroys any plug-in set already held before building the new one
    // from the given test-built names.
    void LoadEntities(const std::vector<std::string> &testBuilt = {}) { entities.emplace(testBuilt); }

    CZNPrimitivesPage *PrimitivesPage() const { return Sheet()->GetPrimitivesPage(); }
    CZNEntitiesPage *EntitiesPage() const { return Sheet()->GetEntitiesPage(); }
    static void Choose(QComboBox *combo, const QString &text) { ChooseRow(combo, text); }
    // Calls doc->NewEntity with the plug-in's index and position. The tests also use it for fog
    // and reference entities, not just lights.
    CZNEntity *PlaceLight(int plugin, const D3DXVECTOR3 &at)
    {
        CZNEntity *entity = doc->NewEntity(plugin, at.x, at.y, at.z);
        return entity;
    }
    // The entity selected, and the page refreshed as a click in a view does.
    void Select(CZNEntity *entity)
    {
        // The page is refreshed after the entity joins the selection band, so its controls read
        // the selected block instead of the template.
        Add(ZNSELECT_ENTITY, entity);
        Sheet()->RefreshActivePage();
    }
    // Looks up a symbol of ent_recorder by its test-build path. The result is null unless
    // LoadEntities has loaded that plug-in, so it is only used after that.
    template <typename T> static T *Recorded(const char *name)
    {
        return PluginVariable<T>(TestPlugin("ent_recorder"), name);
    }

    // A shell with no parent, installed into the app in SetUp and removed first in TearDown.
    CZNQtAppShell shell{nullptr};
    std::optional<ZnEntityPlugins> entities;
};

TEST_F(PluginPagesTest, TheHostSliderCoversTheControlsAndScrollsTallOnesOnly)
{
    LoadPrimitives(ZN_TEST_PLUGIN_DIR, "prim_short.so");
    LoadPrimitives(ZN_TEST_PLUGIN_DIR, "prim_tall.so");
    CZNPrimitivesPage *page = PrimitivesPage();
    Sheet()->SetActivePage(CZNOptionsSheet::PAGE_PRIMITIVES);
    struct Case {
        const char *name;
        int height;
    };
    // Each case chooses its row, so the host is rebuilt for that plug-in with its own panel and
    // slider range.
    for (const Case c : {Case{"Short", 100}, Case{"Tall", 600}}) {
        SCOPED_TRACE(c.name);
        Choose(page->GetCombo(), QString::fromLatin1(c.name));
        CZNPluginHost *host = page->GetHost();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->height(), kHostHeight);
        QWidget *panel = host->findChild<QWidget *>(QStringLiteral("ProbePanel"));
        ASSERT_NE(panel, nullptr);
        CZNSliderCtrl *slider = page->GetHostSlider();
        EXPECT_EQ(slider->Metrics().GetMax(), std::max(c.height, kHostHeight));
        EXPECT_EQ(slider->Metrics().GetPage(), kHostHeight);
        EXPECT_EQ(slider->Metrics().GetPos(), 0);

        // Drags the thumb 40 pixels down. The position is read before release, and the checks
        // after release compare against it.
        const QPoint grab = slider->GetThumbWidgetRect().center();
        QTest::mousePress(slider, Qt::LeftButton, {}, grab);
        QTest::mouseMove(slider, grab + QPoint(0, 40));
        const int position = static_cast<int>(slider->Metrics().GetPos());
        QTest::mouseRelease(slider, Qt::LeftButton, {}, grab + QPoint(0, 40));
        // Only Tall has room to scroll (362 pixels). Short's range equals its page, so the drag
        // leaves it at 0.
        if (c.height > kHostHeight)
            EXPECT_GT(position, 0);
        else
            EXPECT_EQ(position, 0);
        // The host's offset and the panel's y both move the opposite way to the slider: the panel
        // scrolls up by the slider's position.
        EXPECT_EQ(page->GetHostOffset(), -position);
        EXPECT_EQ(panel->y(), -position);
    }
}

TEST_F(PluginPagesTest, AButtonClickReachesThePrimitivesCommandAndAPluginWithoutHooksGetsAnEmptyHost)
{
    LoadPrimitives(ZN_TEST_PLUGIN_DIR, "prim_tall.so");
    LoadPrimitives(ZN_TEST_PLUGIN_DIR, "prim_good.so");
    CZNPrimitivesPage *page = PrimitivesPage();
    Sheet()->SetActivePage(CZNOptionsSheet::PAGE_PRIMITIVES);
    Choose(page->GetCombo(), QStringLiteral("Tall"));
    auto *button = page->GetHost()->findChild<QPushButton *>(QStringLiteral("ProbeButton"));
    ASSERT_NE(button, nullptr);
    // The library may stay loaded from an earlier test: its counts are read as differences.
    const std::string tall = TestPlugin("prim_tall");
    // These counters are baselines. The click adds one command, and the direct TOVRA_HostCommand
    // call below adds another, giving commands + 2 at the end. The calls for the loose button and
    // the Prism host don't reach Tall.
    const int commands = *PluginVariable<int>(tall, "g_CommandCalls");
    const int destroyed = *PluginVariable<int>(tall, "g_DestroyCalls");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(*PluginVariable<int>(tall, "g_CommandCalls"), commands + 1);
    // MAKEWPARAM puts 7 in the low word and BN_CLICKED in the high word. The button itself arrives
    // as the lParam.
    EXPECT_EQ(*PluginVariable<WPARAM>(tall, "g_LastWParam"), MAKEWPARAM(7, BN_CLICKED));
    EXPECT_EQ(*PluginVariable<LPARAM>(tall, "g_LastLParam"), reinterpret_cast<LPARAM>(button));
    // A widget inside Tall's host gives 3 here, while the recorder's button gives 5 further down.
    // A widget in no host, or in a host whose plug-in has no hooks, gives 0.
    EXPECT_EQ(TOVRA_HostCommand(button, MAKEWPARAM(7, BN_CLICKED), 0), 3);
    // A widget in no host.
    QPushButton loose;
    EXPECT_EQ(TOVRA_HostCommand(&loose, MAKEWPARAM(7, BN_CLICKED), 0), 0);

    // "Prism" exports no control hooks: nothing in its host, and its commands give 0.
    Choose(page->GetCombo(), QStringLiteral("Prism"));
    // Leaving Tall's row destroys its controls exactly once before Prism's empty host is built.
    EXPECT_EQ(*PluginVariable<int>(tall, "g_DestroyCalls"), destroyed + 1);
    CZNPluginHost *host = page->GetHost();
    EXPECT_TRUE(host->findChildren<QWidget *>().isEmpty());
    // With no controls, the slider's maximum falls back to the host height, leaving nothing to
    // scroll.
    EXPECT_EQ(page->GetHostSlider()->Metrics().GetMax(), kHostHeight);
    // The button is parented to the host, so it is deleted with the host.
    auto *stray = new QPushButton(host);
    EXPECT_EQ(TOVRA_HostCommand(stray, MAKEWPARAM(7, BN_CLICKED), 0), 0);
    EXPECT_EQ(*PluginVariable<int>(tall, "g_CommandCalls"), commands + 2);
}

TEST_F(PluginPagesTest, TheEntityHostRebuildsTheSelectedLightsAroundTheCommandAndRedrawsOnlyWhenAsked)
{
    LoadEntities({"ent_recorder"});
    // The index of the Recorder among the entity plug-ins; the ASSERT below checks that choosing
    // its row makes it active.
    const int recorder = 3;
    Sheet()->SetActivePage(CZNOptionsSheet::PAGE_ENTITIES);
    CZNEntitiesPage *page = EntitiesPage();
    Choose(page->GetCombo(), QStringLiteral("Recorder"));
    ASSERT_EQ(Entities()->GetActivePlugin(), recorder);
    auto *button = page->GetHost()->findChild<QPushButton *>(QStringLiteral("ProbeButton"));
    ASSERT_NE(button, nullptr);

    // Nothing selected: the command still runs, on the template.
    *Recorded<float>("g_WriteValue") = 40.0f;
    const int commands = *Recorded<int>("g_CommandCalls");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(*Recorded<int>("g_CommandCalls"), commands + 1);
    EXPECT_EQ(*Recorded<uint32_t>("g_BlocksAtCommand"), 1u);
    EXPECT_EQ(RangeOf(ZnEntityPlugins::Record(recorder)->TemplateEntity.GetData()), 40.0f);

    CZNEntity *light = PlaceLight(recorder, {0, 0, 0});
    ASSERT_NE(light, nullptr);
    // The light is applied and selected before the checks. The shown light record is reached
    // through its light index, which must not be -1.
    light->ApplyLight(1);
    Select(light);
    ASSERT_NE(light->GetLightIndex(), -1);
    // The views draw (start-up has finished), and the focus is on the button from the start, so
    // that no view redraws for losing it.
    GetEditorApp()->Options().m_Initialized = 1;
    button->setFocus();
    QCoreApplication::processEvents();
    // Draws every view once, so the grabbed top pane starts from a state the command can be
    // compared against.
    doc->RedrawAllViews(nullptr, 0);
    // A brush the views do not show until they are redrawn.
    Box({-30, 0, -30}, {30, 10, 30});

    struct Case {
        int32_t redraw;
        float range;
    };
    // The range is written whether or not a redraw is asked for. Only the pixels depend on
    // g_SetRedraw: 0 leaves the pane unchanged, and 1 redraws it to show the box.
    for (const Case c : {Case{0, 250.0f}, Case{1, 320.0f}}) {
        SCOPED_TRACE(c.redraw);
        const QImage before = TopPane()->grab().toImage();
        *Recorded<int32_t>("g_SetRedraw") = c.redraw;
        *Recorded<float>("g_WriteValue") = c.range;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(*Recorded<WPARAM>("g_LastWParam"), MAKEWPARAM(7, BN_CLICKED));
        EXPECT_EQ(*Recorded<LPARAM>("g_LastLParam"), reinterpret_cast<LPARAM>(button));
        EXPECT_EQ(RangeOf(light->GetData()), c.range);
        // The renderer's light record for the entity also carries the new range, so the light is
        // rebuilt around the command even when no redraw follows.
        const D3DLIGHT9 *shown =
            GetEditorApp()->Get3D()->GetLightRecord(static_cast<DWORD>(light->GetLightIndex() + 2));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Range, c.range);
        EXPECT_EQ(TopPane()->grab().toImage() != before, c.redraw != 0);
    }
    EXPECT_EQ(TOVRA_HostCommand(button, MAKEWPARAM(7, BN_CLICKED), 0), 5);
}

TEST_F(PluginPagesTest, AnotherEntityPluginGetsItsTemplateAndTheSameRowBuildsTheControlsAgain)
{
    LoadEntities({"ent_recorder"});
    const int recorder = 3;
    CZNEntity *light = PlaceLight(ZnEntityPlugins::kLight, {0, 0, 0});
    Add(ZNSELECT_ENTITY, light);
    Sheet()->SetActivePage(CZNOptionsSheet::PAGE_ENTITIES);
    CZNEntitiesPage *page = EntitiesPage();
    Choose(page->GetCombo(), QStringLiteral("Light"));
    ENTITYPLUGINRECORD *shipped = ZnEntityPlugins::Record(ZnEntityPlugins::kLight);
    // With the light selected and the Light row chosen, the data container holds exactly that
    // light's block.
    ASSERT_EQ(shipped->DataContainer.GetElementCount(), 1u);
    EXPECT_EQ(shipped->DataContainer.GetElement(0), light->GetData());

    const int created = *Recorded<int>("g_CreateCalls");
    // No recorder entity is selected, so its container falls back to the recorder's template
    // block, and its controls are created in this page's host.
    Choose(page->GetCombo(), QStringLiteral("Recorder"));
    ENTITYPLUGINRECORD *record = ZnEntityPlugins::Record(recorder);
    ASSERT_EQ(record->DataContainer.GetElementCount(), 1u);
    EXPECT_EQ(record->DataContainer.GetElement(0), record->TemplateEntity.GetData());
    EXPECT_EQ(*Recorded<int>("g_CreateCalls"), created + 1);
    EXPECT_EQ(*Recorded<QWidget *>("g_LastHost"), page->GetHost());
    const int destroyed = *Recorded<int>("g_DestroyCalls");
    const int updated = *Recorded<int>("g_DataUpdatedCalls");
    // Choosing the same row again destroys and recreates the controls and reports the data once.
    // Exactly one button remains, so the old controls are not left beside the new ones.
    Choose(page->GetCombo(), QStringLiteral("Recorder"));
    EXPECT_EQ(*Recorded<int>("g_DestroyCalls"), destroyed + 1);
    EXPECT_EQ(*Recorded<int>("g_CreateCalls"), created + 2);
    EXPECT_EQ(*Recorded<int>("g_DataUpdatedCalls"), updated + 1);
    EXPECT_EQ(page->GetHost()->findChildren<QPushButton *>().size(), 1);
    // Built again one pixel higher.
    EXPECT_EQ(page->GetHostFrame()->geometry(), QRect(QPoint(5, 238), QPoint(135, 477)));
}

TEST_F(PluginPagesTest, APluginsPictureComesFromItsResourcesFolderAndBitmap155StandsInForNone)
{
    // A program folder of the test's own: "Tall" with no picture, the short one with its own.
    const fs::path folder = dir.Path() / "Plugins" / "Primitives";
    fs::create_directories(folder / "Resources");
    fs::copy_file(TestPlugin("prim_tall"), folder / "a_tall.so");
    fs::copy_file(TestPlugin("prim_short"), folder / "b_short.so");
    // A 64x64 green image with a yellow diagonal, saved into the test folder's Resources. The
    // short plug-in's picture is expected to be this file, which shows it is looked up beside the
    // loaded libraries.
    QImage probe(64, 64, QImage::Format_RGB32);
    probe.fill(QColor(30, 160, 90));
    for (int i = 0; i < 64; ++i)
        probe.setPixel(i, i, qRgb(250, 250, 0));
    ASSERT_TRUE(probe.save(QString::fromStdString((folder / "Resources" / "Probe.png").string())));
    LoadPrimitives(folder.string(), "*.so");
    // No primitives are loaded before this point, and TearDown unloads them, so exactly the two
    // copies are counted.
    ASSERT_EQ(Primitives()->GetPluginCount(), 2);

    CZNPrimitivesPage *page = PrimitivesPage();
    Sheet()->SetActivePage(CZNOptionsSheet::PAGE_PRIMITIVES);
    const QImage bitmap155 = ProgramPicture("bitmap155.png");
    ASSERT_FALSE(bitmap155.isNull());
    Choose(page->GetCombo(), QStringLiteral("Tall"));
    EXPECT_EQ(Pixels(page->GetBitmapLabel()->pixmap()), bitmap155);
    EXPECT_EQ(page->GetNameLabel()->text(), QStringLiteral("Tall"));
    EXPECT_EQ(page->GetCreditLabel()->text(), QStringLiteral("Controls taller than the host."));
    Choose(page->GetCombo(), QStringLiteral("Short"));
    EXPECT_EQ(Pixels(page->GetBitmapLabel()->pixmap()), probe);
    EXPECT_EQ(page->GetNameLabel()->text(), QStringLiteral("Short"));
}

TEST_F(PluginPagesTest, WithoutEntityPluginsTheEntitiesPageShowsBitmap155AndAnEmptyHost)
{
    // With every entity plug-in gone, the page must still build an empty host and blank labels.
    // Refreshing it and switching away and back must also still work.
    Entities()->UnloadPlugins();
    Sheet()->SetActivePage(CZNOptionsSheet::PAGE_ENTITIES);
    CZNEntitiesPage *page = EntitiesPage();
    EXPECT_EQ(page->GetCombo()->count(), 0);
    EXPECT_EQ(Pixels(page->GetBitmapLabel()->pixmap()), ProgramPicture("bitmap155.png"));
    EXPECT_TRUE(page->GetNameLabel()->text().isEmpty());
    EXPECT_TRUE(page->GetCreditLabel()->text().isEmpty());
    ASSERT_NE(page->GetHost(), nullptr);
    EXPECT_TRUE(page->GetHost()->findChildren<QWidget *>().isEmpty());
    Sheet()->RefreshActivePage();
    Sheet()->SetActivePage(CZNOptionsSheet::PAGE_SCENE);
    Sheet()->SetActivePage(CZNOptionsSheet::PAGE_ENTITIES);
    EXPECT_EQ(Sheet()->GetActiveIndex(), CZNOptionsSheet::PAGE_ENTITIES);
}

// The shipped entity plug-ins' controls found by their labels' names; the light chosen first.
class ShippedEntityTest : public PluginPagesTest
{
protected:
    void SetUp() override
    {
        PluginPagesTest::SetUp();
        LoadEntities();
        Sheet()->SetActivePage(CZNOptionsSheet::PAGE_ENTITIES);
        Choose(EntitiesPage()->GetCombo(), QStringLiteral("Light"));
    }
    // Uses EXPECT because ASSERT_* needs a void function. A missing control is reported, and null
    // is returned to the caller.
    template <typename T> T *Control(const char *name) const
    {
        T *control = EntitiesPage()->GetHost()->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Replaces the edit's text by typing, as the user does.
    static void Type(QLineEdit *edit, const char *text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    static void *LightTemplate() { return ZnEntityPlugins::Record(ZnEntityPlugins::kLight)->TemplateEntity.GetData(); }
};

TEST_F(ShippedEntityTest, ASelectedLightSetToSpotWithRange250KeepsThemInItsBlock)
{
    CZNEntity *light = PlaceLight(ZnEntityPlugins::kLight, {0, 0, 0});
    Select(light);
    // A newly placed light shows range 300, and Outer stays disabled until Spot is chosen.
    EXPECT_EQ(Control<QLineEdit>("Range")->text(), QStringLiteral("300"));
    EXPECT_FALSE(Control<QLineEdit>("Outer")->isEnabled());
    Choose(Control<QComboBox>("Type"), QStringLiteral("Spot"));
    Type(Control<QLineEdit>("Range"), "250");
    EXPECT_EQ(KindOf(light->GetData()), 1);
    EXPECT_EQ(RangeOf(light->GetData()), 250.0f);
    EXPECT_TRUE(Control<QLineEdit>("Outer")->isEnabled());
    // The edits went to the selected light only, so the template keeps 300.
    EXPECT_EQ(RangeOf(LightTemplate()), 300.0f);

    // Nothing selected: the template changes, and the next light placed has its range.
    Band()->Clear(1, 1);
    // Once the band is cleared, the page shows the template again.
    EXPECT_EQ(Control<QLineEdit>("Range")->text(), QStringLiteral("300"));
    Type(Control<QLineEdit>("Range"), "250");
    EXPECT_EQ(RangeOf(LightTemplate()), 250.0f);
    // The earlier light keeps the 250 it was given while selected; editing the template doesn't
    // touch it.
    EXPECT_EQ(RangeOf(light->GetData()), 250.0f);
    CZNEntity *next = doc->PlaceEntity(ZnEntityPlugins::kLight, D3DXVECTOR3(100, 0, 0));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(RangeOf(next->GetData()), 250.0f);
    // The template's kind was never changed, so the new light's kind is 0 even though the first
    // light is a spot.
    EXPECT_EQ(KindOf(next->GetData()), 0);
}

TEST_F(ShippedEntityTest, TypingIntoTheRangeAfterTheSelectedLightWentChangesTheTemplate)
{
    struct Case {
        const char *name;
        UINT command;
    };
    for (const Case c : {Case{"File New", ZNCMD_FILE_NEW}, Case{"Undo of the placement", ZNCMD_EDIT_UNDO}}) {
        SCOPED_TRACE(c.name);
        CZNEntity *light = doc->PlaceEntity(ZnEntityPlugins::kLight, D3DXVECTOR3(0, 0, 0));
        ASSERT_NE(light, nullptr);
        Select(light);
        // While selected, the light's own block is the one the Light controls edit.
        ASSERT_EQ(ZnEntityPlugins::Record(ZnEntityPlugins::kLight)->DataContainer.GetElement(0), light->GetData());
        doc->SetModifiedFlag(FALSE);
        frame->RunCommand(c.command);
        ASSERT_EQ(doc->GetEntityList(), nullptr);
        // 400 plus the command id modulo 7 gives a value from 400 to 406, which is then checked
        // against the template.
        const std::string typed = std::to_string(400 + static_cast<int>(c.command % 7));
        Type(Control<QLineEdit>("Range"), typed.c_str());
        EXPECT_EQ(RangeOf(LightTemplate()), std::stof(typed));
    }
}

TEST_F(PluginPagesTest, ScreenshotsOfThePrimitivesPageWithTheCubeAndTheEntitiesPageWithTheLight)
{
    // Only the shipped Cube is among these primitives, so it is the current row without any choice
    // being made.
    LoadPrimitives(std::string(ZN_SHIPPED_PLUGIN_DIR) + "/Primitives", "*.so");
    LoadEntities();
    const QString scratch = QString::fromLatin1(ZN_TEST_TMP_DIR);
    const std::string shipped = std::string(ZN_SHIPPED_PLUGIN_DIR);

    Sheet()->SetActivePage(CZNOptionsSheet::PAGE_PRIMITIVES);
    CZNPrimitivesPage *primitives = PrimitivesPage();
    EXPECT_EQ(primitives->GetCombo()->currentText(), QStringLiteral("Cube"));
    EXPECT_EQ(primitives->GetNameLabel()->text(), QStringLiteral("Cube"));
    const QImage cube(QString::fromStdString(shipped + "/Primitives/Resources/Cube.png"));
    ASSERT_FALSE(cube.isNull());
    EXPECT_EQ(Pixels(primitives->GetBitmapLabel()->pixmap()), cube.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(primitives->GetHost()->findChildren<QWidget *>().isEmpty()); // the Cube has no controls
    QCoreApplication::processEvents();
    // The sheet is grabbed after pending events are processed, so the saved picture shows the page
    // as laid out.
    EXPECT_TRUE(Sheet()->grab().save(scratch + QStringLiteral("/primitives_page.png")));

    Sheet()->SetActivePage(CZNOptionsSheet::PAGE_ENTITIES);
    CZNEntitiesPage *page = EntitiesPage();
    EXPECT_EQ(page->GetCombo()->currentText(), QStringLiteral("Light")); // listed first, active
    EXPECT_EQ(page->GetCombo()->itemText(0), QStringLiteral("Light"));
    const QImage light(QString::fromStdString(shipped + "/Entities/Resources/Light.png"));
    ASSERT_FALSE(light.isNull());
    EXPECT_EQ(Pixels(page->GetBitmapLabel()->pixmap()), light.convertToFormat(QImage::Format_RGB32));
    // Every shipped Light control must be visible and lie wholly inside the host's rectangle.
    for (const char *name : {"Type", "Red", "Green", "Blue", "Range", "Inner", "Outer"}) {
        QWidget *control = page->GetHost()->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->isVisible()) << name;
        EXPECT_TRUE(page->GetHost()->rect().contains(control->geometry())) << name;
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(Sheet()->grab().save(scratch + QStringLiteral("/entities_page.png")));
}

// The editor started and closed in this process with test-built plug-ins whose widgets are
// their own QWidget class with lambdas: the main window and pages, with those widgets, go before
// the libraries are unloaded, and no DestroyControls runs at exit.
TEST(PluginShutdownTest, ClosingTheEditorDestroysThePluginWidgetsBeforeTheirLibrariesGo)
{
    ZnTempDir dir;
    setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
    // The process fixed its settings path at the first use; this test's folder replaces it.
    CZNSettings::SetUserFolder((dir.Path() / "config").c_str());
    ZnWidgetApp();
    const fs::path program = dir.Path() / "program", built(ZN_PROGRAM_DIR);
    fs::create_directories(program / "Debug Logs");
    // Plug-ins, resources and Material.sys are copied so InitInstance finds everything in this
    // fresh program folder.
    fs::copy(built / "Plugins", program / "Plugins", fs::copy_options::recursive);
    fs::copy(built / "Resources", program / "Resources", fs::copy_options::recursive);
    fs::copy_file(built / "Material.sys", program / "Material.sys");
    // The copies have their own paths, so PluginVariable finds these libraries and not the ones in
    // ZN_TEST_PLUGIN_DIR. That lets the counters be checked as exact values.
    const fs::path recorder = program / "Plugins" / "Entities" / "recorder.so";
    const fs::path tall = program / "Plugins" / "Primitives" / "tall.so";
    fs::copy_file(TestPlugin("ent_recorder"), recorder);
    fs::copy_file(TestPlugin("prim_tall"), tall);

    CZNRecordingReporter reporter;
    const std::string savedDirectory = GetEditorApp()->GetProgramDirectory();
    const ZNAPPOPTIONS savedOptions = GetEditorApp()->Options();
    GetEditorApp()->SetProgramDirectory(program.string());
    GetEditorApp()->SetReporter(&reporter);
    {
        CZNQtAppShell shell(nullptr);
        const char *argv[] = {"zneditor", nullptr};
        ASSERT_TRUE(GetEditorApp()->InitInstance(&shell, 1, argv));
        CZNOptionsSheet *sheet = shell.GetMainFrame()->GetOptionsBar()->GetSheet();
        std::vector<QPointer<QWidget>> panels;
        // A QPointer to each panel becomes null once the widget is deleted, which is how the
        // shutdown is observed.
        for (const auto &[index, name] : {std::pair{CZNOptionsSheet::PAGE_PRIMITIVES, "Tall"},
                                          std::pair{CZNOptionsSheet::PAGE_ENTITIES, "Recorder"}}) {
            sheet->SetActivePage(index);
            auto *page = static_cast<CZNPluginPage *>(sheet->GetPage(index));
            ChooseRow(page->GetCombo(), QString::fromLatin1(name));
            panels.emplace_back(page->GetHost()->findChild<QWidget *>(QStringLiteral("ProbePanel")));
            ASSERT_FALSE(panels.back().isNull()) << name;
        }
        // The last panel belongs to Recorder, so clicking its button counts that plug-in's first
        // command.
        QTest::mouseClick(panels.back()->findChild<QPushButton *>(), Qt::LeftButton);
        EXPECT_EQ(*PluginVariable<int>(recorder.string(), "g_CommandCalls"), 1);
        const int destroyed = *PluginVariable<int>(recorder.string(), "g_DestroyCalls");

        // Destroying the windows deletes both panels without calling DestroyControls, so the
        // recorder's count doesn't move.
        shell.DestroyWindows();
        for (const QPointer<QWidget> &panel : panels)
            EXPECT_TRUE(panel.isNull());
        EXPECT_EQ(*PluginVariable<int>(recorder.string(), "g_DestroyCalls"), destroyed);
        // After ReleaseInstance, NOLOAD lookups on both copies give null, so both libraries were
        // unloaded after their widgets were gone.
        GetEditorApp()->ReleaseInstance();
        EXPECT_EQ(PluginVariable<int>(recorder.string(), "g_DestroyCalls"), nullptr); // unloaded
        EXPECT_EQ(PluginVariable<int>(tall.string(), "g_CreateCalls"), nullptr);
    }
    // Restores the reporter, program directory and options changed for this editor run.
    GetEditorApp()->SetReporter(nullptr);
    GetEditorApp()->SetProgramDirectory(savedDirectory);
    GetEditorApp()->Options() = savedOptions;
}

TEST_F(ShippedEntityTest, FogAndReferenceControlsWriteEverySelectedBlock)
{
    // Both fogs are added to the selection, so the Fog controls write to each of their blocks.
    CZNEntity *fogs[2] = {PlaceLight(ZnEntityPlugins::kFog, {0, 0, 0}), PlaceLight(ZnEntityPlugins::kFog, {50, 0, 0})};
    for (CZNEntity *fog : fogs)
        Select(fog);
    Choose(EntitiesPage()->GetCombo(), QStringLiteral("Fog"));
    // Both blocks are expected to hold the Start value at byte 52 and bit 0 of the 32-bit value at
    // byte 36 after Table Fog is clicked.
    EXPECT_EQ(Control<QLineEdit>("Start")->text(), QStringLiteral("2000"));
    Type(Control<QLineEdit>("Start"), "150");
    QTest::mouseClick(Control<QCheckBox>("Table Fog"), Qt::LeftButton);
    for (CZNEntity *fog : fogs) {
        float start;
        uint32_t flags;
        std::memcpy(&start, fog->GetData() + 52, sizeof(start));
        std::memcpy(&flags, fog->GetData() + 36, sizeof(flags));
        EXPECT_EQ(start, 150.0f);
        EXPECT_EQ(flags & 1u, 1u);
    }

    // The band is cleared so the reference is then the only entity selected.
    Band()->Clear(1, 0);
    CZNEntity *reference = PlaceLight(ZnEntityPlugins::kReference, {0, 0, 0});
    Select(reference);
    Choose(EntitiesPage()->GetCombo(), QStringLiteral("Reference"));
    Type(Control<QLineEdit>("Object"), "Cube01");
    // The typed object name is expected as a nul-terminated string at byte 84 of the reference's
    // block.
    EXPECT_STREQ(reinterpret_cast<const char *>(reference->GetData() + 84), "Cube01");
}
