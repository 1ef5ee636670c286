// The material workshop opened from the Faces page of a started editor and driven through its
// widgets while it runs: the values it writes into the material, its colour dialog (answered by
// a double), the name check on closing, replacing the texture of the material's faces, selecting
// them, its rendered preview, and "Create New Material" with its one undo step.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d9/direct3d_base_texture9.h"
#include "platform/d3d9/direct3d_device9.h"
#include "platform/os/command_ids.h"
#include "render/view/3d_view.h"
#include "scene/container.h"
#include "scene/material.h"
#include "scene/overlay.h"
#include "ui/dialogs/color_swatch.h"
#include "ui/options/faces_page.h"
#include "ui/options/material_combo_box.h"
#include "ui/material_pages_fixture.h"
#include "ui/dialogs/material_preview_wnd.h"
#include "ui/dialogs/material_workshop_dlg.h"
#include "ui/options/num_spin_ctrl.h"
#include "ui/options/texture_combo_box.h"
#include "ui/splitter_wnd.h"

namespace
{

// Scale between the workshop's byte-valued fields (0..255) and the material's float channels:
// expected values are built as field * kByte and stored ones divided back, e.g. 128 typed into the
// diffuse alpha must store exactly 128 * kByte, since the comparisons are exact.
constexpr float kByte = 0.003921569f;
// Compared whole with each reporter entry, so the text must match character for character, its
// line break included.
const char kNotUnique[] = "The material name is not unique. Another material exists in your material list with the "
                          "same name.\nYou must change the name so that it is unqiue";
// Exact text of the yes/no warning before Replace Texture; the \r\n breaks are part of the
// compared string.
const char kReplaceQuestion[] = "This process will modify the currently set texture of all\r\nfaces in the scene "
                                "which reference this material.\r\n\r\nThis process cannot be undone!!!\r\n\r\nAre you "
                                "sure you wish to continue?";

// A face's texture and texture coordinates.
struct ZNFACESTATE {
    // Compared by pointer, so two faces match only when they wear the very same texture object.
    CZNTexture *texture;
    // One (tu, tv) pair per vertex in vertex order, so two states are equal only when the vertex
    // counts and every coordinate match exactly.
    std::vector<std::pair<float, float>> coords;
    // The defaulted comparison lets whole snapshots be compared with EXPECT_EQ.
    bool operator==(const ZNFACESTATE &) const = default;
};
// Copies a face's texture and coordinates, so that a later change to the face can be found by
// comparing against this copy.
ZNFACESTATE StateOf(const ZNFACE *face)
{
    ZNFACESTATE state{face->GetTexture(), {}};
    for (short i = 0; i < static_cast<short>(face->GetVertexCount()); ++i)
        state.coords.emplace_back(face->GetVertex(i).tu, face->GetVertex(i).tv);
    return state;
}

// What the scene's drawing finds on the device and in its wrapper: the render states, the
// states of texture stage 0 and its sampler, every light of the wrapper's list with its record and
// whether it is on, the material, the transforms, the bound texture; the default-lighting flag,
// the scene lights' kinds and the scene ambient colour. Diff names what differs.
struct ZNDEVICESTATE {
    // Index i of each vector holds state i, read in order from 0 up to the count, so Diff can name
    // a changed state by its index.
    std::vector<DWORD> renderStates, stageStates, samplerStates;
    // Parallel to lights: entry i is light index i of the device, two fixed slots followed by one
    // per scene light.
    std::vector<BOOL> lightsOn;
    std::vector<D3DLIGHT9> lights;
    D3DMATERIAL9 material{};
    D3DMATRIX world{}, view{}, projection{};
    // Kept only as an identity to compare; DeviceStateOf drops the reference it gets.
    IDirect3DBaseTexture9 *texture = nullptr;
    DWORD defaultLighting = 0;
    std::vector<BYTE> kinds;
    D3DCOLOR sceneAmbient = 0;
};

// Reads every value through the device's and wrapper's getters; called once before the workshop
// runs and once after, the two results going to Diff.
ZNDEVICESTATE DeviceStateOf(CZN3D *d3d)
{
    ZNDEVICESTATE s;
    IDirect3DDevice9 *device = d3d->GetDevice();
    // emplace_back adds a zeroed slot and hands its address to the getter, so each index gets
    // exactly one entry.
    for (DWORD i = 0; i < D3DRS_COUNT; ++i)
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(i), &s.renderStates.emplace_back());
    for (DWORD i = 0; i < D3DTSS_COUNT; ++i)
        device->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(i), &s.stageStates.emplace_back());
    for (DWORD i = 0; i < D3DSAMP_COUNT; ++i)
        device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(i), &s.samplerStates.emplace_back());
    // Light indices 0 and 1 plus one per scene light, e.g. four reads for a level with two lights.
    for (DWORD i = 0; i < 2u + d3d->GetSceneLightCount(); ++i) {
        device->GetLightEnable(i, &s.lightsOn.emplace_back());
        device->GetLight(i, &s.lights.emplace_back());
    }
    device->GetMaterial(&s.material);
    device->GetTransform(D3DTS_WORLD, &s.world);
    device->GetTransform(D3DTS_VIEW, &s.view);
    device->GetTransform(D3DTS_PROJECTION, &s.projection);
    // GetTexture adds a COM reference to what it returns, so it is released at once; only the
    // pointer value is kept.
    device->GetTexture(0, &s.texture);
    if (s.texture)
        s.texture->Release();
    s.defaultLighting = d3d->IsDefaultLighting();
    // One kind per scene light slot, in slot order.
    for (WORD slot = 0; slot < d3d->GetSceneLightCount(); ++slot)
        s.kinds.push_back(d3d->GetLightKind(slot));
    s.sceneAmbient = d3d->GetAmbientLight();
    return s;
}

// Byte comparison for plain records with no operator==: padding bytes count, and floats compare by
// their bits, so 0.0f and -0.0f differ.
template <typename T> bool SameBytes(const T &a, const T &b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Returns one name per difference and an empty list when the states agree, so a failing
// expectation shows what changed.
std::vector<std::string> Diff(const ZNDEVICESTATE &a, const ZNDEVICESTATE &b)
{
    std::vector<std::string> out;
    // Walks x's length only; both vectors come from loops with the same fixed counts, so their
    // sizes agree.
    auto table = [&out](const char *name, const std::vector<DWORD> &x, const std::vector<DWORD> &y) {
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] != y[i])
                out.push_back(std::string(name) + " " + std::to_string(i));
    };
    table("render state", a.renderStates, b.renderStates);
    table("stage state", a.stageStates, b.stageStates);
    table("sampler state", a.samplerStates, b.samplerStates);
    // A change in the number of scene lights is one entry; after it only the lights both snapshots
    // hold are compared.
    if (a.lightsOn.size() != b.lightsOn.size())
        out.push_back("light count");
    for (size_t i = 0; i < std::min(a.lightsOn.size(), b.lightsOn.size()); ++i) {
        if (a.lightsOn[i] != b.lightsOn[i])
            out.push_back("light " + std::to_string(i) + (b.lightsOn[i] ? " on" : " off"));
        if (!SameBytes(a.lights[i], b.lights[i]))
            out.push_back("light " + std::to_string(i) + " record");
    }
    if (!SameBytes(a.material, b.material))
        out.push_back("material");
    if (!SameBytes(a.world, b.world) || !SameBytes(a.view, b.view) || !SameBytes(a.projection, b.projection))
        out.push_back("transforms");
    if (a.texture != b.texture)
        out.push_back("texture");
    // The wrapper's lighting values are reported together as one entry.
    if (a.defaultLighting != b.defaultLighting || a.kinds != b.kinds || a.sceneAmbient != b.sceneAmbient)
        out.push_back("wrapper lighting");
    return out;
}

// Builds on the started editor a material and two cubes whose faces wear it, with those faces
// selected on the Faces page, and runs the workshop modally from a button.
class MaterialWorkshopTest : public ZnMaterialPagesTest
{
protected:
    // Two cubes: faces 0 and 1 of the first and face 2 of the second wear the workshop's material
    // ("Workshop", emissive red); those three are selected in face edit mode.
    void SetUp() override
    {
        // An ASSERT failing in the base SetUp only returns from it; the check stops this SetUp
        // from building on an editor that never started.
        ZnMaterialPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        // The Faces page is made active first, so the RefreshActivePage below refreshes that page.
        Activate(CZNOptionsSheet::PAGE_FACES);
        CZN3D *d3d = GetEditorApp()->Get3D();
        // AddMaterial returns the new record's index, and index 0 already exists, so the new one
        // must be above 0.
        material = d3d->AddMaterial();
        ASSERT_GT(material, 0);
        Record()->SetName("Workshop");
        D3DMATERIAL9 m{};
        // Light comes from the emissive red alone, the diffuse being black: the preview test
        // expects a centre of pure red.
        m.Emissive = {1.0f, 0.0f, 0.0f, 1.0f};
        m.Diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
        Record()->SetD3DMaterial(&m);
        first = Cube();
        second = doc->NewBrush();
        // The second cube spans x 100..164, apart from the first (-32..32).
        ZnBuildBox(*second, D3DXVECTOR3(100, -32, -32), D3DXVECTOR3(164, 32, 32));
        first->GetFace(0)->SetMaterial(material);
        first->GetFace(1)->SetMaterial(material);
        second->GetFace(2)->SetMaterial(material);
        // The combo gets a row for the new index, which the tests later read with
        // itemText(material).
        frame->RefreshMaterialList();
        GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
        Band()->Clear(1, 0);
        // Faces 0 and 1 of the first cube and face 2 of the second, added one at a time to a
        // cleared band; each must be accepted.
        for (auto [brush, face] : {std::pair{first, 0u}, {first, 1u}, {second, 2u}}) {
            ZNSELECTIONENTRY e;
            e.Type = ZNSELECT_FACE;
            e.Object = reinterpret_cast<uintptr_t>(brush);
            e.Face = face;
            ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
        }
        // The refresh takes the sphere's material from the selection; the assert confirms it is
        // the workshop's material.
        Sheet()->RefreshActivePage();
        ASSERT_EQ(SphereMaterial(), material);
        // Cleared so each test can tell whether closing the workshop marks the document modified.
        doc->SetModifiedFlag(FALSE);
    }
    void TearDown() override
    {
        // The colour asker captures locals of a test; it is reset before they go out of scope.
        CZNMaterialWorkshopDlg::SetColorAsker(nullptr);
        ZnMaterialPagesTest::TearDown();
    }

    CZNFacesPage *Page() const { return Sheet()->GetFacesPage(); }
    CZNMATERIAL *Record() const { return GetEditorApp()->Get3D()->GetMaterialRecord(static_cast<DWORD>(material)); }
    // Face 0 of the preview brush holds the material the Faces page shows and the workshop edits.
    static LONG SphereMaterial() { return GetEditorApp()->GetMaterialPreviewBrush()->GetFace(0)->GetMaterial(); }
    bool IsWorkshopFace(const ZNFACE *face) const { return face->GetMaterial() == material; }

    // Clicks the button; once the workshop runs, then acts on it and is expected to close it.
    void WithWorkshop(QAbstractButton *button, const std::function<void(CZNMaterialWorkshopDlg *)> &then)
    {
        bool ran = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *workshop = qobject_cast<CZNMaterialWorkshopDlg *>(QApplication::activeModalWidget());
            // ran is set before then runs and the timer is stopped, so then runs at most once even
            // while it processes events itself.
            if (!workshop || ran)
                return;
            ran = true;
            timer.stop();
            then(workshop);
            // A workshop left open is closed with Accepted and a failure recorded, so the click
            // returns and the test can go on.
            if (workshop->isVisible()) {
                ADD_FAILURE() << "the workshop was left open";
                workshop->done(QDialog::Accepted);
            }
        });
        timer.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // Stopped again for the case where the workshop never opened and the timer is still
        // running.
        timer.stop();
        EXPECT_TRUE(ran) << "the workshop did not open";
    }
    // The usual entry: the Faces page's Material Settings button.
    void WithWorkshop(const std::function<void(CZNMaterialWorkshopDlg *)> &then)
    {
        WithWorkshop(Page()->GetMaterialSettingsButton(), then);
    }
    // Replaces the edit's text by typing.
    static void Type(QLineEdit *edit, const QString &text)
    {
        // Select all, then type: each key is a separate edit, so intermediate values are seen,
        // e.g. 3, 36, 365.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Replaces the edit's text in one edit, as a paste does.
    static void Paste(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        // insert replaces the selection in one change, so only the final text reaches the field.
        edit->insert(text);
    }
    static void ClickOK(CZNMaterialWorkshopDlg *workshop)
    {
        QTest::mouseClick(workshop->GetOKButton(), Qt::LeftButton);
    }

    // -1 until SetUp gives it the added material's index.
    LONG material = -1;
    ZNBRUSH *first = nullptr;
    ZNBRUSH *second = nullptr;
};

// What a value entered in the rotation box stores, and what the box shows then.
struct ZNROTATIONCASE {
    // Text pasted into the rotation box.
    const char *typed;
    // What the box shows after the paste.
    const char *shown;
    // What the material record holds after the paste.
    int stored;
};

TEST_F(MaterialWorkshopTest, TypedValuesAreStoredAsTheyAreShown)
{
    // Traced: 365 - 360 = 5; -10 + 360 = 350; 800 is expected to store and show 80; 45 stays as it
    // is.
    const ZNROTATIONCASE cases[] = {{"365", "5", 5}, {"-10", "350", 350}, {"800", "80", 80}, {"45", "45", 45}};
    WithWorkshop([&](CZNMaterialWorkshopDlg *workshop) {
        CZNNumSpinCtrl *rotation = workshop->GetRotationSpin();
        for (const ZNROTATIONCASE &c : cases) {
            // A paste, so each case sees only its whole text.
            Paste(rotation->GetBuddy(), QString::fromLatin1(c.typed));
            EXPECT_EQ(Record()->GetPreviewRotation(), c.stored) << c.typed;
            EXPECT_EQ(rotation->GetBuddy()->text().toStdString(), c.shown) << c.typed;
        }
        // Typed key by key, 365 ends as 5 too.
        Type(rotation->GetBuddy(), QStringLiteral("365"));
        EXPECT_EQ(Record()->GetPreviewRotation(), 5);
        EXPECT_EQ(rotation->GetBuddy()->text().toStdString(), "5");
        // An arrow past 355 comes round to 0.
        Type(rotation->GetBuddy(), QStringLiteral("355"));
        rotation->stepBy(1);
        EXPECT_EQ(Record()->GetPreviewRotation(), 0);

        // Alphas are typed in byte units: 128 in the diffuse alpha gives 128 * kByte, 51 in the
        // specular alpha gives 51 * kByte.
        Type(workshop->GetAlphaSpin(CZNMaterialWorkshopDlg::COLOR_DIFFUSE)->GetBuddy(), QStringLiteral("128"));
        Type(workshop->GetAlphaSpin(CZNMaterialWorkshopDlg::COLOR_SPECULAR)->GetBuddy(), QStringLiteral("51"));
        Type(workshop->GetPowerSpin()->GetBuddy(), QStringLiteral("40"));
        const D3DMATERIAL9 m = Record()->GetD3DMaterial();
        EXPECT_EQ(m.Diffuse.a, 128 * kByte);
        EXPECT_EQ(m.Specular.a, 51 * kByte);
        // The emissive alpha was set to 1 in SetUp and is not edited here, so it must be
        // unchanged.
        EXPECT_EQ(m.Emissive.a, 1.0f);
        EXPECT_EQ(m.Power, 40.0f);
        // The name box takes 25 characters.
        Type(workshop->GetNameEdit(), QString(30, QLatin1Char('n')));
        EXPECT_EQ(std::string(Record()->GetName()), std::string(25, 'n'));
        ClickOK(workshop);
    });
    // The workshop's edits add no undo level.
    EXPECT_TRUE(UndoLevels().empty());
    // The combo row of the material shows the new name after the workshop closes.
    EXPECT_EQ(Page()->GetMaterialList()->itemText(static_cast<int>(material)).toStdString(), std::string(25, 'n'));
}

// Alphas and power typed key by key, each typing ended with Tab (Return is the dialog's OK): text
// that is not wholly one finite number ("nan", "inf", "-inf", "1e39" though "1e3" on the way was
// one, "0,5" with a comma) leaves the material as it was before the typing and the field shows that
// value again; a number beyond the spin's range is held at its
// end, which the field then shows. The level saved afterwards and opened again finds the material
// with those values.
TEST_F(MaterialWorkshopTest, TypedAlphasAndPowerStayFiniteAndWithinTheirRanges)
{
    using Dlg = CZNMaterialWorkshopDlg;
    // A value outside the colour indices that selects the power spin instead of an alpha spin.
    constexpr int kPower = -1;
    // The value a field edits, in the field's units.
    auto stored = [this](int field) {
        const D3DMATERIAL9 m = Record()->GetD3DMaterial();
        // Indexed by the field value, so COLOR_DIFFUSE, COLOR_AMBIENT, COLOR_EMISSIVE and
        // COLOR_SPECULAR must be 0 to 3 in this order.
        const D3DCOLORVALUE *colours[] = {&m.Diffuse, &m.Ambient, &m.Emissive, &m.Specular};
        // An alpha is divided back into byte units, e.g. a stored alpha of 12.5 * kByte reads as
        // 12.5.
        return field == kPower ? m.Power : colours[field]->a / kByte;
    };
    struct Held {
        int field;
        const char *typed;
        float value;
        const char *shown;
    };
    // Worked cases: -1000 is held at 0 and 300 at 255 for the alphas; 12.5 keeps its fraction;
    // power is held within 0..2500.
    const Held held[] = {{Dlg::COLOR_DIFFUSE, "-1000", 0, "0"},
                         {Dlg::COLOR_SPECULAR, "300", 255, "255"},
                         {Dlg::COLOR_AMBIENT, "12.5", 12.5f, "12.5"},
                         {kPower, "5000", 2500, "2500"},
                         {kPower, "-5", 0, "0"},
                         {kPower, "64", 64, "64"}};
    // Texts that are not wholly one finite number; each must leave the field's previous value in
    // place.
    const char *const unreadable[] = {"nan", "inf", "-inf", "1e39", "0,5", "2.5x", "abc"};

    WithWorkshop([&](Dlg *workshop) {
        // Tab moves the focus in the active window only.
        workshop->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(workshop));
        auto edit = [workshop](int field) {
            return (field == kPower ? workshop->GetPowerSpin() : workshop->GetAlphaSpin(field))->GetBuddy();
        };
        for (const Held &h : held) {
            SCOPED_TRACE(h.typed);
            Type(edit(h.field), QString::fromLatin1(h.typed));
            // Tab ends the typing; Return would press the dialog's OK.
            QTest::keyClick(edit(h.field), Qt::Key_Tab);
            // If Tab closed the workshop, the remaining checks would act on a hidden dialog, so
            // the test stops.
            ASSERT_TRUE(workshop->isVisible());
            EXPECT_FLOAT_EQ(stored(h.field), h.value);
            EXPECT_EQ(edit(h.field)->text().toStdString(), h.shown);
        }
        // The int{} braces give every element the same type as kPower, so the list has one element
        // type.
        for (int field : {int{Dlg::COLOR_DIFFUSE}, int{Dlg::COLOR_AMBIENT}, int{Dlg::COLOR_EMISSIVE},
                          int{Dlg::COLOR_SPECULAR}, kPower}) {
            for (const char *typed : unreadable) {
                SCOPED_TRACE(std::to_string(field) + " " + typed);
                QLineEdit *e = edit(field);
                // The value and text before the refused typing, against which the field must be
                // put back.
                const float before = stored(field);
                const QString shown = e->text();
                Type(e, QString::fromLatin1(typed));
                QTest::keyClick(e, Qt::Key_Tab);
                ASSERT_TRUE(workshop->isVisible());
                EXPECT_EQ(stored(field), before);
                EXPECT_EQ(e->text(), shown);
                bool number = false;
                // The field's restored text must itself read as a finite number.
                EXPECT_TRUE(std::isfinite(e->text().toDouble(&number)) && number) << e->text().toStdString();
            }
        }
        ClickOK(workshop);
    });
    // The values as the OK left them, compared later with those read back from the file.
    const D3DMATERIAL9 kept = Record()->GetD3DMaterial();

    const std::string level = ScratchPath("workshop_numbers_level.iwf");
    // The file dialog answers every later request with this path; level outlives each run, so
    // capturing it by reference is valid.
    frame->SetFileDialog([&level](ZNFILEDIALOG, std::string *path) {
        *path = level;
        return true;
    });
    frame->RunCommand(ZNCMD_FILE_SAVE_AS);
    // Saving clears the modified flag; still set, the Open below would first ask about unsaved
    // changes.
    ASSERT_FALSE(doc->IsModified());
    // Open gets the same path from the dialog, so it reads the file just saved.
    frame->RunCommand(ZNCMD_FILE_OPEN);
    // A material read with other values than the listed one of its name would have been asked about.
    EXPECT_TRUE(reporter.Entries().empty());
    // The first face of the first brush read back names the material's new index.
    const LONG read = GetEditorApp()->GetDocument()->GetBrushList()->GetFace(0)->GetMaterial();
    ASSERT_GE(read, 0);
    const D3DMATERIAL9 back = GetEditorApp()->Get3D()->GetMaterialRecord(static_cast<DWORD>(read))->GetD3DMaterial();
    // The read material must match the kept one byte for byte.
    EXPECT_EQ(std::memcmp(&back, &kept, sizeof back), 0);
}

// The workshop's spins, after typed text that is refused: an arrow clicked through the dialog's
// window, or the Up key, steps from the last value the text gave, not from 0 (which "abc" and "-"
// read as) and not not at all ("nan").
TEST_F(MaterialWorkshopTest, AnArrowAfterRefusedTextStepsFromTheLastReadableValue)
{
    using Dlg = CZNMaterialWorkshopDlg;
    WithWorkshop([&](Dlg *workshop) {
        workshop->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(workshop));
        // A spin, a getter of the value it edits in the spin's own units, and the step one arrow
        // moves it.
        struct Spin {
            CZNNumSpinCtrl *spin;
            std::function<float()> stored;
            int step;
        };
        // Makes a getter per colour index, reading that colour's alpha in byte units.
        auto alpha = [this](int colour) {
            return [this, colour] {
                const D3DMATERIAL9 m = Record()->GetD3DMaterial();
                const D3DCOLORVALUE *colours[] = {&m.Diffuse, &m.Ambient, &m.Emissive, &m.Specular};
                return colours[colour]->a / kByte;
            };
        };
        // Alphas and power step by 1, rotation by 5.
        const Spin spins[] = {
            {workshop->GetAlphaSpin(Dlg::COLOR_DIFFUSE), alpha(Dlg::COLOR_DIFFUSE), 1},
            {workshop->GetAlphaSpin(Dlg::COLOR_AMBIENT), alpha(Dlg::COLOR_AMBIENT), 1},
            {workshop->GetAlphaSpin(Dlg::COLOR_EMISSIVE), alpha(Dlg::COLOR_EMISSIVE), 1},
            {workshop->GetAlphaSpin(Dlg::COLOR_SPECULAR), alpha(Dlg::COLOR_SPECULAR), 1},
            {workshop->GetPowerSpin(), [this] { return Record()->GetD3DMaterial().Power; }, 1},
            {workshop->GetRotationSpin(), [this] { return static_cast<float>(Record()->GetPreviewRotation()); }, 5},
        };
        for (const Spin &s : spins) {
            for (const bool up : {true, false}) {
                // Each refused text is tried with both arrows, so every combination starts from a
                // fresh 20.
                for (const char *refused : {"abc", "-", "nan"}) {
                    SCOPED_TRACE(s.spin->objectName().toStdString() + " " + refused + (up ? " up" : " down"));
                    QLineEdit *e = s.spin->GetBuddy();
                    // 20 committed with Tab is the last value the text gave, from which the arrow
                    // must step.
                    Type(e, QStringLiteral("20"));
                    QTest::keyClick(e, Qt::Key_Tab);
                    Type(e, QString::fromLatin1(refused));
                    // Near the right edge, a quarter of the height down for the up arrow and three
                    // quarters for the down arrow, e.g. y 5 or 15 on a spin 20 pixels tall.
                    const QPoint at(s.spin->width() - 4, up ? s.spin->height() / 4 : s.spin->height() * 3 / 4);
                    const QPoint p = s.spin->mapTo(workshop, at);
                    // Makes sure the click lands on the spin itself, not on its edit or another
                    // widget.
                    ASSERT_EQ(workshop->childAt(p), s.spin);
                    // Sent through the dialog's window, as a real click arrives.
                    QTest::mouseClick(workshop->windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
                    // e.g. 21 or 19 for an alpha, 25 or 15 for rotation.
                    const int expected = up ? 20 + s.step : 20 - s.step;
                    EXPECT_FLOAT_EQ(s.stored(), static_cast<float>(expected));
                    // std::to_string of an int, so the field must show a whole number without
                    // decimals.
                    EXPECT_EQ(e->text().toStdString(), std::to_string(expected));
                }
            }
            // The same refused-text case once more, stepped by the Up key on the spin instead of a
            // click.
            Type(s.spin->GetBuddy(), QStringLiteral("20"));
            QTest::keyClick(s.spin->GetBuddy(), Qt::Key_Tab);
            Type(s.spin->GetBuddy(), QStringLiteral("abc"));
            QTest::keyClick(s.spin, Qt::Key_Up);
            EXPECT_FLOAT_EQ(s.stored(), static_cast<float>(20 + s.step));
        }
        ClickOK(workshop);
    });
}

TEST_F(MaterialWorkshopTest, ADuplicateNameKeepsItOpenAndAUniqueOneClosesWithEveryChangeKept)
{
    CZN3D *d3d = GetEditorApp()->Get3D();
    // A second material named "Emissive Red", which the workshop's material is then renamed to so
    // the names clash.
    d3d->GetMaterialRecord(static_cast<DWORD>(d3d->AddMaterial()))->SetName("Emissive Red");
    frame->RefreshMaterialList();
    CZNTexture *brick = FindTexture("brick");
    // brick is current before the workshop, so the test can check it is put back.
    Textures()->SetCurrentTexture(brick);
    CZN3DView *view = frame->Get3DView();
    WithWorkshop([&](CZNMaterialWorkshopDlg *workshop) {
        // While the workshop runs the 3D view's brush draw option is 0; it must be 1 again after
        // the workshop closes.
        EXPECT_EQ(view->GetBrushDrawOption(), 0);
        EXPECT_EQ(workshop->windowTitle().toStdString(), "Tovra Material Workshop");
        EXPECT_EQ(workshop->GetNameEdit()->text().toStdString(), "Workshop");
        // The material has no texture: "Material.sys" is current while the workshop runs.
        EXPECT_EQ(Textures()->GetCurrentTexture(), GetEditorApp()->GetMaterialPreviewTexture());
        Type(workshop->GetNameEdit(), QStringLiteral("Emissive Red"));
        Type(workshop->GetRotationSpin()->GetBuddy(), QStringLiteral("30"));
        // Three ways of closing, OK, Escape and close(), each refused with the same error, which
        // makes three reporter entries.
        ClickOK(workshop);
        QTest::keyClick(workshop, Qt::Key_Escape);
        workshop->close();
        ASSERT_EQ(reporter.Entries().size(), 3u);
        for (const auto &entry : reporter.Entries()) {
            EXPECT_EQ(entry.text, kNotUnique);
            // MB_ICONMASK keeps only the icon bits of the message type.
            EXPECT_EQ(entry.type & MB_ICONMASK, MB_ICONERROR);
        }
        EXPECT_TRUE(workshop->isVisible());
        EXPECT_EQ(view->GetBrushDrawOption(), 0);
        // A refused close has put the current texture back already.
        EXPECT_EQ(Textures()->GetCurrentTexture(), brick);
        // Names differing in case are different names.
        Type(workshop->GetNameEdit(), QStringLiteral("emissive red"));
        // With a unique name Escape closes the workshop, and its result is Accepted: the changes
        // are kept.
        QTest::keyClick(workshop, Qt::Key_Escape);
        EXPECT_FALSE(workshop->isVisible());
        EXPECT_EQ(workshop->result(), QDialog::Accepted);
    });
    // The closing that succeeded added no fourth message.
    EXPECT_EQ(reporter.Entries().size(), 3u);
    EXPECT_EQ(std::string(Record()->GetName()), "emissive red");
    EXPECT_EQ(Record()->GetPreviewRotation(), 30);
    EXPECT_EQ(Textures()->GetCurrentTexture(), brick);
    // The draw option is set back once the workshop has closed.
    EXPECT_EQ(view->GetBrushDrawOption(), 1);
    EXPECT_TRUE(doc->IsModified());
    // Renaming and the rotation change add no undo level, though the document is marked modified.
    EXPECT_TRUE(UndoLevels().empty());
    EXPECT_EQ(Page()->GetMaterialList()->itemText(static_cast<int>(material)).toStdString(), "emissive red");
    // The selection and the faces' materials are as they were.
    EXPECT_EQ(Band()->GetFirstFaceInfo(nullptr, nullptr), first->GetFace(0));
    EXPECT_TRUE(IsWorkshopFace(second->GetFace(2)));
}

TEST_F(MaterialWorkshopTest, AChosenColourIsWrittenAndACancelledOneWritesNothing)
{
    // Values beyond 0..1 are legal in a material: the swatch shows them clamped.
    D3DMATERIAL9 m = Record()->GetD3DMaterial();
    // Out of range on purpose: 2.0 shows as 255, 0.5 as 127 and -1.0 as 0, giving RGB(255, 127,
    // 0).
    m.Diffuse = {2.0f, 0.5f, -1.0f, 0.25f};
    Record()->SetD3DMaterial(&m);
    D3DLIGHT9 light = Record()->GetLight();
    // 0.2, 0.4 and 0.6 show as 51, 102 and 153.
    light.Specular = {0.2f, 0.4f, 0.6f, 0.75f};
    Record()->SetLight(&light);

    std::vector<COLORREF> asked;
    bool accept = false;
    COLORREF answer = 0;
    // Records the colour each ask offers; it writes the answer back and returns true only while
    // accept is set.
    CZNMaterialWorkshopDlg::SetColorAsker([&](QWidget *, COLORREF *colour) {
        asked.push_back(*colour);
        if (accept)
            *colour = answer;
        return accept;
    });
    WithWorkshop([&](CZNMaterialWorkshopDlg *workshop) {
        using Dlg = CZNMaterialWorkshopDlg;
        EXPECT_EQ(workshop->GetSwatch(Dlg::COLOR_DIFFUSE)->GetColor(), RGB(255, 127, 0));
        EXPECT_EQ(workshop->GetSwatch(Dlg::COLOR_EMISSIVE)->GetColor(), RGB(255, 0, 0));
        EXPECT_EQ(workshop->GetSwatch(Dlg::LIGHT_SPECULAR)->GetColor(), RGB(51, 102, 153));
        // The swatch is painted in its colour.
        const QImage swatch = workshop->GetSwatch(Dlg::COLOR_DIFFUSE)->grab().toImage();
        EXPECT_EQ(swatch.pixel(swatch.width() / 2, swatch.height() / 2) & 0xFFFFFF, 0xFF7F00u);

        const D3DMATERIAL9 before = Record()->GetD3DMaterial();
        const D3DLIGHT9 lightBefore = Record()->GetLight();
        // The first ask is refused, so the material and the swatch must stay as they were.
        QTest::mouseClick(workshop->GetColorButton(Dlg::COLOR_DIFFUSE), Qt::LeftButton);
        const D3DMATERIAL9 cancelled = Record()->GetD3DMaterial();
        EXPECT_EQ(std::memcmp(&before, &cancelled, sizeof before), 0);
        EXPECT_EQ(workshop->GetSwatch(Dlg::COLOR_DIFFUSE)->GetColor(), RGB(255, 127, 0));

        accept = true;
        answer = RGB(10, 200, 255);
        QTest::mouseClick(workshop->GetColorButton(Dlg::COLOR_DIFFUSE), Qt::LeftButton);
        const D3DCOLORVALUE diffuse = Record()->GetD3DMaterial().Diffuse;
        EXPECT_EQ(diffuse.r, 10 * kByte);
        EXPECT_EQ(diffuse.g, 200 * kByte);
        EXPECT_EQ(diffuse.b, 255 * kByte);
        // Only red, green and blue are replaced; the alpha keeps 0.25.
        EXPECT_EQ(diffuse.a, 0.25f);
        EXPECT_EQ(workshop->GetSwatch(Dlg::COLOR_DIFFUSE)->GetColor(), answer);

        answer = RGB(1, 2, 3);
        // The light's specular colour goes into the light record, not the material.
        QTest::mouseClick(workshop->GetColorButton(Dlg::LIGHT_SPECULAR), Qt::LeftButton);
        const D3DCOLORVALUE specular = Record()->GetLight().Specular;
        EXPECT_EQ(specular.r, 1 * kByte);
        EXPECT_EQ(specular.b, 3 * kByte);
        EXPECT_EQ(specular.a, 0.75f);
        const D3DLIGHT9 lightAfter = Record()->GetLight();
        // The light's diffuse colour is left untouched by the specular change.
        EXPECT_EQ(std::memcmp(&lightBefore.Diffuse, &lightAfter.Diffuse, sizeof(D3DCOLORVALUE)), 0);
        ClickOK(workshop);
    });
    // Both diffuse asks offer RGB(255, 127, 0): the refused one changed nothing, and the accepted
    // one, RGB(10, 200, 255), is written only after its ask; the third offers the light's
    // specular.
    EXPECT_EQ(asked, (std::vector<COLORREF>{RGB(255, 127, 0), RGB(255, 127, 0), RGB(51, 102, 153)}));
    EXPECT_TRUE(UndoLevels().empty());
}

TEST_F(MaterialWorkshopTest, ReplaceTextureGivesEveryFaceOfTheMaterialTheCurrentTexture)
{
    // An overlay over a corner of the first cube, two of its faces with the workshop's material.
    CZNOverlay *overlay = doc->NewOverlay(D3DXVECTOR3(32, 32, 32));
    ASSERT_NE(overlay, nullptr);
    // Rebuilt so that the overlay has faces to give a material.
    overlay->Rebuild();
    ASSERT_GE(overlay->GetFaceCount(), 3u);
    for (DWORD i = 0; i < overlay->GetFaceCount(); ++i)
        overlay->GetFace(i)->SetMaterial(i < 2 ? material : 0);
    // The faces of both cubes and of the overlay, in a fixed order, so index i of each snapshot is
    // the same face.
    std::vector<ZNFACE *> faces;
    for (ZNBRUSH *brush : {first, second})
        for (DWORD i = 0; i < brush->GetFaceCount(); ++i)
            faces.push_back(brush->GetFace(i));
    for (DWORD i = 0; i < overlay->GetFaceCount(); ++i)
        faces.push_back(overlay->GetFace(i));
    auto snapshot = [&faces] {
        std::vector<ZNFACESTATE> states;
        for (ZNFACE *face : faces)
            states.push_back(StateOf(face));
        return states;
    };
    const std::vector<ZNFACESTATE> before = snapshot();
    CZNTexture *brick = FindTexture("brick");

    WithWorkshop([&](CZNMaterialWorkshopDlg *workshop) {
        // No: nothing changes.
        reporter.QueueAnswer(IDNO);
        QTest::mouseClick(workshop->GetReplaceTextureButton(), Qt::LeftButton);
        ASSERT_EQ(reporter.Entries().size(), 1u);
        EXPECT_EQ(reporter.Entries()[0].text, kReplaceQuestion);
        EXPECT_EQ(reporter.Entries()[0].type, MB_YESNO | MB_ICONWARNING);
        EXPECT_EQ(snapshot(), before);

        // Typing a name in the list makes that texture current.
        Type(workshop->GetTextureList()->lineEdit(), QStringLiteral("bri"));
        EXPECT_EQ(Textures()->GetCurrentTexture(), brick);
        EXPECT_EQ(Record()->GetTexture(), brick);
        reporter.QueueAnswer(IDYES);
        QTest::mouseClick(workshop->GetReplaceTextureButton(), Qt::LeftButton);
        const std::vector<ZNFACESTATE> after = snapshot();
        for (size_t i = 0; i < faces.size(); ++i) {
            // Faces of other materials must keep both their texture and their coordinates.
            if (!IsWorkshopFace(faces[i])) {
                EXPECT_EQ(after[i], before[i]) << i;
                continue;
            }
            EXPECT_EQ(faces[i]->GetTexture(), brick) << i;
        }
        // The coordinates are those a fresh mapping gives.
        for (ZNBRUSH *brush : {first, second})
            brush->CalculateWorldTextureCoords();
        for (DWORD i = 0; i < overlay->GetFaceCount(); ++i)
            overlay->CalculateFaceTextureCoords(i);
        EXPECT_EQ(snapshot(), after);
        EXPECT_NE(after, before);

        // With "Material.sys" current the textures go.
        QTest::mouseClick(workshop->GetClearTextureButton(), Qt::LeftButton);
        EXPECT_EQ(Record()->GetTexture(), nullptr);
        EXPECT_EQ(Textures()->GetCurrentTexture(), GetEditorApp()->GetMaterialPreviewTexture());
        EXPECT_TRUE(workshop->GetTextureList()->currentText().isEmpty());
        reporter.QueueAnswer(IDYES);
        QTest::mouseClick(workshop->GetReplaceTextureButton(), Qt::LeftButton);
        for (ZNFACE *face : faces)
            EXPECT_TRUE(!IsWorkshopFace(face) || face->GetTexture() == nullptr);
        ClickOK(workshop);
    });
    // Three questions: the No and the two Yes answers.
    EXPECT_EQ(reporter.Entries().size(), 3u);
    // Replace Texture adds no undo level, as its warning says.
    EXPECT_TRUE(UndoLevels().empty());
}

// What "&Select Faces" offers and selects in each edit mode.
struct ZNSELECTCASE {
    // The case's name, used as the test's name suffix.
    const char *name;
    ZNEDITMODE mode;
    // Whether Select Faces is enabled in that mode.
    bool enabled;
};

// The workshop fixture run once for each edit mode listed below.
class WorkshopSelectTest : public MaterialWorkshopTest, public ::testing::WithParamInterface<ZNSELECTCASE>
{
};

TEST_P(WorkshopSelectTest, SelectsTheMaterialsFacesOfTheEditMode)
{
    const ZNSELECTCASE &c = GetParam();
    CZNOverlay *overlay = doc->NewOverlay(D3DXVECTOR3(32, 32, 32));
    overlay->Rebuild();
    ASSERT_GE(overlay->GetFaceCount(), 3u);
    for (DWORD i = 0; i < overlay->GetFaceCount(); ++i)
        overlay->GetFace(i)->SetMaterial(i == 1 ? material : 0);
    // Another face selected, of another material: the sphere keeps the workshop's material.
    SelectFaces(first, {5});
    GetEditorApp()->GetMaterialPreviewBrush()->SetMaterial(material);
    // The mode is set after the selection so that the workshop opens in the mode under test.
    GetEditorApp()->SetEditMode(c.mode);
    WithWorkshop([&](CZNMaterialWorkshopDlg *workshop) {
        EXPECT_EQ(workshop->GetSelectFacesButton()->isEnabled(), c.enabled);
        QTest::mouseClick(workshop->GetSelectFacesButton(), Qt::LeftButton);
        // Select Faces leaves the workshop open.
        EXPECT_TRUE(workshop->isVisible());
        ClickOK(workshop);
    });
    std::vector<std::pair<uintptr_t, uintptr_t>> selected;
    for (const ZNSELECTIONENTRY &e : Band()->Entries())
        selected.emplace_back(e.Object, e.Face);
    using Entries = std::vector<std::pair<uintptr_t, uintptr_t>>;
    const auto at = [](const void *object, uintptr_t face) {
        return std::pair{reinterpret_cast<uintptr_t>(object), face};
    };
    // Face mode selects the three cube faces, overlay mode the overlay's face 1; in brush and
    // vertex mode the button is disabled and face 5 stays selected.
    const Entries expected = c.mode == ZNEDITMODE_FACE      ? Entries{at(first, 0), at(first, 1), at(second, 2)}
                             : c.mode == ZNEDITMODE_OVERLAY ? Entries{at(overlay, 1)}
                                                            : Entries{at(first, 5)}; // greyed out: kept
    EXPECT_EQ(selected, expected);
    EXPECT_TRUE(UndoLevels().empty());
}

// Each instance is named after its case, e.g.
// WorkshopSelectTest.SelectsTheMaterialsFacesOfTheEditMode/Face.
INSTANTIATE_TEST_SUITE_P(Modes, WorkshopSelectTest,
                         ::testing::Values(ZNSELECTCASE{"Brush", ZNEDITMODE_BRUSH, false},
                                           ZNSELECTCASE{"Vertex", ZNEDITMODE_VERTEX, false},
                                           ZNSELECTCASE{"Face", ZNEDITMODE_FACE, true},
                                           ZNSELECTCASE{"Overlay", ZNEDITMODE_OVERLAY, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MaterialWorkshopTest, WithNoTexturesTheListIsEmptyAndSelectFacesStillFollowsTheMode)
{
    std::vector<CZNTexture *> textures;
    // Detaches from the front until the list is empty.
    while (CZNTexture *texture = Textures()->GetFirstTexture()) {
        Textures()->DetachTexture(texture);
        textures.push_back(texture);
    }
    WithWorkshop([&](CZNMaterialWorkshopDlg *workshop) {
        EXPECT_EQ(workshop->GetTextureList()->count(), 0);
        EXPECT_TRUE(workshop->GetSelectFacesButton()->isEnabled());
        ClickOK(workshop);
    });
    // The textures go back to the manager once the workshop has been checked.
    for (CZNTexture *texture : textures)
        Textures()->AddTexture(texture);
}

TEST_F(MaterialWorkshopTest, ThePreviewShowsTheMaterialOnBlackAndIsSavedAsAScreenshot)
{
    frame->show();
    QCoreApplication::processEvents();
    WithWorkshop([&](CZNMaterialWorkshopDlg *workshop) {
        // The white texture leaves the emissive red as it is, so the sphere's centre must be 255,
        // 0, 0.
        Type(workshop->GetTextureList()->lineEdit(), QStringLiteral("white"));
        ASSERT_EQ(Record()->GetTexture(), FindTexture("white"));
        QCoreApplication::processEvents();
        const QImage preview = workshop->GetPreview()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect inner = workshop->GetPreview()->contentsRect();
        const QRgb centre = preview.pixel(inner.center());
        EXPECT_NEAR(qRed(centre), 255, 1);
        EXPECT_NEAR(qGreen(centre), 0, 1);
        EXPECT_NEAR(qBlue(centre), 0, 1);
        // Two pixels in from the corner, away from the sphere, the background must be black.
        EXPECT_EQ(preview.pixel(inner.topLeft() + QPoint(2, 2)) & 0xFFFFFF, 0u);
        const QImage shot = workshop->grab().toImage();
        EXPECT_TRUE(shot.save(QString::fromStdString(ScratchPath("material_workshop.png"))));
        ClickOK(workshop);
    });
}

TEST_F(MaterialWorkshopTest, CreateNewMaterialOpensOnItAndOneUndoTakesItBack)
{
    // The new material is appended, so its index equals the old count.
    const DWORD count = GetEditorApp()->Get3D()->GetMaterialList()->GetElementCount();
    // Face 2 of the first cube is not selected and must keep its material.
    const LONG untouched = first->GetFace(2)->GetMaterial();
    WithWorkshop(Page()->GetCreateMaterialButton(), [&](CZNMaterialWorkshopDlg *workshop) {
        EXPECT_EQ(workshop->GetNameEdit()->text().toStdString(), "New Material");
        // While the workshop runs, the sphere already wears the new material.
        EXPECT_EQ(SphereMaterial(), static_cast<LONG>(count));
        ClickOK(workshop);
    });
    ASSERT_EQ(GetEditorApp()->Get3D()->GetMaterialList()->GetElementCount(), count + 1);
    const LONG created = static_cast<LONG>(count);
    EXPECT_EQ(first->GetFace(0)->GetMaterial(), created);
    EXPECT_EQ(first->GetFace(1)->GetMaterial(), created);
    EXPECT_EQ(second->GetFace(2)->GetMaterial(), created);
    EXPECT_EQ(first->GetFace(2)->GetMaterial(), untouched);
    // The creation and its assignment to the three selected faces are one undo level.
    EXPECT_EQ(UndoLevels(), std::vector<std::string>{"Set Material"});
    EXPECT_EQ(Newest()->Type, 60u);
    EXPECT_EQ(Page()->GetMaterialList()->itemText(created).toStdString(), "New Material");
    EXPECT_TRUE(doc->IsModified());

    // One undo gives the three faces the workshop's material again; the test expects the
    // document's brush list to hold the first cube followed by the second.
    doc->OnEditUndo();
    const ZNBRUSH *restored = doc->GetBrushList();
    EXPECT_EQ(restored->GetFace(0)->GetMaterial(), material);
    EXPECT_EQ(restored->GetFace(1)->GetMaterial(), material);
    EXPECT_EQ(restored->m_Next->GetFace(2)->GetMaterial(), material);
}

TEST_F(MaterialWorkshopTest, MaterialSettingsIsDisabledWhileTheSphereNamesNoMaterial)
{
    EXPECT_TRUE(Page()->GetMaterialSettingsButton()->isEnabled());
    EXPECT_TRUE(Page()->GetCreateMaterialButton()->isEnabled());
    // A face read from a file may name a material the list does not hold.
    first->GetFace(3)->SetMaterial(99);
    SelectFaces(first, {3});
    EXPECT_EQ(SphereMaterial(), 99);
    EXPECT_FALSE(Page()->GetMaterialSettingsButton()->isEnabled());
    CZNMaterialWorkshopDlg workshop(frame);
    // Run on a missing material returns false without showing the dialog.
    EXPECT_FALSE(workshop.Run());
    EXPECT_FALSE(workshop.isVisible());
    // The draw option is still 1, as it is when no workshop runs.
    EXPECT_EQ(frame->Get3DView()->GetBrushDrawOption(), 1);

    SelectFaces(first, {0});
    EXPECT_TRUE(Page()->GetMaterialSettingsButton()->isEnabled());
}

// Pixels of the picture lit grey: red, green and blue alike and above 80.
int GreyPixels(const QImage &picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // Adds 1 for a pixel whose red, green and blue are equal and above 80, else 0.
            count += qRed(p) > 80 && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
        }
    return count;
}

// A level saved with default lighting off and lit by its own lights, opened again: its lights light
// it from the first frame on. A face of it shown on the Faces page, the workshop opened and closed
// with OK or with Escape: the device and its wrapper hold every state as before it (its preview
// lights the sphere its own way), and the 3D view draws the same picture.
TEST_F(MaterialWorkshopTest, TheLevelsLightsLightItBeforeAndAfterTheWorkshop)
{
    frame->show();
    QCoreApplication::processEvents();
    CZN3D *d3d = GetEditorApp()->Get3D();
    // Two Light entities, in front of the cubes and to their right.
    ASSERT_NE(doc->PlaceEntity(Plugin("Light"), D3DXVECTOR3(0, 0, -100)), nullptr);
    ASSERT_NE(doc->PlaceEntity(Plugin("Light"), D3DXVECTOR3(300, 0, 0)), nullptr);
    // Default lighting is turned off through its command if it is on, so the level is lit only by
    // its own lights.
    if (d3d->IsDefaultLighting())
        frame->RunCommand(ZNCMD_3D_DEFAULT_LIGHTING);
    const D3DXVECTOR3 eye(60, 40, -250), target(60, 0, 0), up(0, 1, 0);
    // The camera looks at the cubes from in front and a little above.
    d3d->GetCamera()->LookAt(&eye, &target, &up, 1);
    SaveLevelAs(ScratchPath("workshop_lighting_level.iwf"));
    // Open reads back the level just saved, whose path the file dialog now answers.
    frame->RunCommand(ZNCMD_FILE_OPEN);
    ASSERT_EQ(d3d->IsDefaultLighting(), 0u);
    ASSERT_EQ(d3d->GetSceneLightCount(), 2u);
    // The pane grabbed as the 3D view's picture.
    QWidget *view = frame->GetSplitter()->GetPane(1, 1);
    view->repaint();
    const QImage opened = view->grab().toImage();
    // The cubes' faces towards the lights are lit: the picture is what any later frame draws.
    EXPECT_GT(GreyPixels(opened), 3000);
    frame->Get3DView()->Redraw(0, 0, 1);
    view->repaint();
    // A later frame must draw exactly the same picture.
    EXPECT_TRUE(view->grab().toImage() == opened);

    SelectFaces(doc->GetBrushList(), {0});
    QCoreApplication::processEvents();
    frame->Get3DView()->Redraw(0, 0, 1);
    view->repaint();
    const QImage picture = view->grab().toImage();
    // Taken after the selection's redraw, so it holds what the scene's drawing leaves on the
    // device.
    const ZNDEVICESTATE before = DeviceStateOf(d3d);
    EXPECT_EQ(before.renderStates[D3DRS_LIGHTING], 1u);
    // Lighting is on, the two fixed light slots are off and the two scene lights are on.
    EXPECT_EQ(before.lightsOn, (std::vector<BOOL>{FALSE, FALSE, TRUE, TRUE}));

    struct Close {
        const char *name;
        std::function<void(CZNMaterialWorkshopDlg *)> close;
    };
    // Both closings, OK and Escape, must leave the same state.
    const Close closes[] = {{"OK", [](CZNMaterialWorkshopDlg *w) { ClickOK(w); }},
                            {"Escape", [](CZNMaterialWorkshopDlg *w) { QTest::keyClick(w, Qt::Key_Escape); }}};
    for (const Close &c : closes) {
        SCOPED_TRACE(c.name);
        WithWorkshop([&](CZNMaterialWorkshopDlg *workshop) {
            // The preview draws the sphere with its own lighting before the workshop closes, so
            // its device changes are part of what must be undone.
            workshop->GetPreview()->repaint();
            QCoreApplication::processEvents();
            c.close(workshop);
        });
        QCoreApplication::processEvents();
        // An empty diff: every state is as before the workshop.
        EXPECT_EQ(Diff(before, DeviceStateOf(d3d)), std::vector<std::string>{});
        view->repaint();
        // The 3D view draws the same picture as before the workshop.
        EXPECT_TRUE(view->grab().toImage() == picture);
    }
}

} // namespace
