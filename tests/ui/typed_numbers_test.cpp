// Numbers typed into the started editor's numeric fields as a designer types them, key by key and
// Return: text that is not wholly one finite number ("nan", "inf", "-inf", "1e39" (more than a
// float holds, though "1e3" on the way was a number), "0,5" with a comma, "abc", "-") leaves the
// scene's value as it was before the typing, the field shows that value again, and a level saved
// afterwards and opened again holds it. One row per field: the spins of the Textures page, the
// Overlays page's z-bias, and the number fields of the shipped light and fog plug-ins on the
// Entities page.
#include <QComboBox>
#include <QLineEdit>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "app/entity_plugin_manager.h"
#include "platform/os/command_ids.h"
#include "scene/entity.h"
#include "scene/overlay.h"
#include "ui/material_pages_fixture.h"
#include "ui/options/entities_page.h"
#include "ui/options/num_spin_ctrl.h"
#include "ui/options/overlays_page.h"
#include "ui/options/textures_page.h"
#include "ui/plugin_host.h"

namespace
{

class TypedNumberFixture;

enum class Selected { Faces, Vertex, Overlay, Light, Fog };

struct TypedNumberCase {
    const char *name;
    int page;
    Selected selected;
    QLineEdit *(*field)(TypedNumberFixture &test);
    // The scene's value the field edits, read from the document as it now stands.
    float (*value)();
};

void PrintTo(const TypedNumberCase &c, std::ostream *os)
{
    *os << c.name;
}

// Byte offsets of the plug-ins' floats in their blocks.
constexpr int kLightRange = 116, kLightTheta = 136, kLightPhi = 140;
constexpr int kFogStart = 52, kFogEnd = 56, kFogDensity = 60;
constexpr int32_t kSpotLight = 1;

class TypedNumberFixture : public ZnMaterialPagesTest
{
protected:
    void SetUp() override
    {
        ZnMaterialPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        CZNOverlay *overlay = nullptr;
        MappedCube(&overlay);
        overlay->SetFaceFlag(3);
        CZNEntity *light = doc->NewEntity(Plugin("Light"), 200, 0, 200);
        CZNEntity *fog = doc->NewEntity(Plugin("Fog"), 300, 0, 300);
        ASSERT_TRUE(light && fog);
        // A spot light, so that its cone angles can be typed.
        std::memcpy(light->GetData() + 64, &kSpotLight, sizeof kSpotLight);
        SaveLevelAs(level);
    }

    // The field's whole text selected and typed over key by key, then Return unless enter is false.
    static void Type(QLineEdit *field, const char *text, bool enter = true)
    {
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(text));
        if (enter)
            QTest::keyClick(field, Qt::Key_Return);
    }

    // As Type, for any text: a character beyond Latin-1 comes as the key a keyboard layout
    // without a key of its own for it sends.
    static void TypeText(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        for (QChar c : text) {
            if (c.unicode() < 0x100)
                QTest::keyClick(field, static_cast<char>(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::keyClick(field, Qt::Key_Return);
    }

    void Select(Selected what)
    {
        CZNEDITORDoc *now = GetEditorApp()->GetDocument();
        switch (what) {
        case Selected::Faces:
            SelectFaces(now->GetBrushList(), {0, 2});
            return;
        case Selected::Vertex:
            GetEditorApp()->SetEditMode(ZNEDITMODE_VERTEX);
            ZnMaterialPagesTest::Select(ZNSELECT_VERTEX, now->GetBrushList(), 1, 2);
            break;
        case Selected::Overlay:
            ZnMaterialPagesTest::Select(ZNSELECT_OVERLAY, now->GetOverlayList());
            break;
        case Selected::Light:
            ZnMaterialPagesTest::Select(ZNSELECT_ENTITY, Entity("Light"));
            break;
        case Selected::Fog:
            ZnMaterialPagesTest::Select(ZNSELECT_ENTITY, Entity("Fog"));
            break;
        }
        Sheet()->RefreshActivePage();
    }

public:
    using ZnMaterialPagesTest::PluginControl;
    // The document's first entity of that plug-in.
    static CZNEntity *Entity(const char *typeName)
    {
        const int type = Plugin(typeName);
        for (CZNEntity *e = GetEditorApp()->GetDocument()->GetEntityList(); e; e = e->m_Next)
            if (e->GetType() == type)
                return e;
        ADD_FAILURE() << "no " << typeName << " entity";
        return nullptr;
    }
    static float BlockFloat(const char *typeName, int offset)
    {
        float value = 0.0f;
        if (CZNEntity *e = Entity(typeName))
            std::memcpy(&value, e->GetData() + offset, sizeof value);
        return value;
    }
    static ZNFACE *CubeFace(DWORD face) { return GetEditorApp()->GetDocument()->GetBrushList()->GetFace(face); }

    QLineEdit *Spin(CZNTexturesPage::ZNSPIN spin) const
    {
        return Sheet()->GetTexturesPage()->GetSpin(spin)->GetBuddy();
    }
    QLineEdit *ZBias() const { return Sheet()->GetOverlaysPage()->GetZBiasSpin()->GetBuddy(); }
    CZNNumSpinCtrl *SpinCtrl(CZNTexturesPage::ZNSPIN spin) const { return Sheet()->GetTexturesPage()->GetSpin(spin); }
    CZNNumSpinCtrl *ZBiasCtrl() const { return Sheet()->GetOverlaysPage()->GetZBiasSpin(); }

    const std::string level = ScratchPath("typed_numbers_level.iwf");
};

class TypedNumberTest : public TypedNumberFixture, public ::testing::WithParamInterface<TypedNumberCase>
{
protected:
    // The case's page, showing its selection; its field.
    QLineEdit *ShowField()
    {
        const TypedNumberCase &c = GetParam();
        Activate(c.page);
        Select(c.selected);
        return c.field(*this);
    }
};

bool ShowsAFiniteNumber(const QLineEdit *field)
{
    bool ok = false;
    const double shown = field->text().toDouble(&ok);
    return ok && std::isfinite(shown);
}

TEST_P(TypedNumberTest, TextGivingNoFiniteNumberLeavesTheValueAndTheSavedLevelHoldsIt)
{
    const TypedNumberCase &c = GetParam();
    QLineEdit *field = ShowField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isEnabled());

    // A value of the designer's own first, then typings that each end refused.
    field->setFocus();
    Type(field, "12.5");
    for (const char *typed : {"nan", "inf", "-inf", "1e39", "0,5", "1,5", "2.5x", "abc", "-"}) {
        SCOPED_TRACE(typed);
        const float before = c.value();
        const QString shown = field->text();
        Type(field, typed);
        EXPECT_EQ(c.value(), before);
        EXPECT_EQ(field->text(), shown) << "the field shows the value it had";
        EXPECT_TRUE(ShowsAFiniteNumber(field)) << field->text().toStdString();
    }

    // Saved, then opened again: the level holds the value the scene has.
    const float kept = c.value();
    ASSERT_TRUE(std::isfinite(kept));
    frame->RunCommand(ZNCMD_FILE_SAVE);
    ASSERT_FALSE(GetEditorApp()->GetDocument()->IsModified());
    frame->RunCommand(ZNCMD_FILE_OPEN);
    EXPECT_EQ(c.value(), kept);
}

// Every number field reads a number as every other does: the typographic minus and no-break
// spaces around a number are a number, a number too small for a float to hold as anything but 0
// is refused as one too large is. The field then shows the value the scene holds.
TEST_P(TypedNumberTest, EveryFieldReadsANumberAlikeAndShowsTheValueApplied)
{
    const TypedNumberCase &c = GetParam();
    QLineEdit *field = ShowField();
    ASSERT_NE(field, nullptr);
    field->setFocus();

    struct Typed {
        const char *text;
        bool read;
    };
    const Typed typings[] = {
        {"\xE2\x88\x92" "2", true},
        {"\xC2\xA0" "3\xC2\xA0", true},
        {"1e-50", false},
        {"0.00000000000000000000000000000000000000000000000001", false},
        {"\xE2\x88\x92" "1e-50", false},
    };
    for (const Typed &typed : typings) {
        SCOPED_TRACE(typed.text);
        Type(field, "12.5");
        const float before = c.value();
        const QString shown = field->text();
        TypeText(field, QString::fromUtf8(typed.text));
        if (typed.read) {
            EXPECT_NE(c.value(), before);
        } else {
            EXPECT_EQ(c.value(), before);
            EXPECT_EQ(field->text(), shown);
        }
        // What the field shows is what the scene holds: the same text typed again changes nothing.
        const float applied = c.value();
        TypeText(field, field->text());
        EXPECT_EQ(c.value(), applied);
    }
}

// Whether the field shows its text from the start: the sign and every digit before the point in
// view, at its left edge.
::testing::AssertionResult ShowsItsStart(QLineEdit *field)
{
    const QRect r = field->contentsRect();
    const int first = field->cursorPositionAt(QPoint(r.left(), r.center().y()));
    const int last = field->cursorPositionAt(QPoint(r.right(), r.center().y()));
    const QString text = field->text();
    const int point = text.indexOf(QLatin1Char('.'));
    if (first == 0 && last >= (point < 0 ? text.size() : point))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" shows characters " << first << " to "
                                         << last << " in " << r.width() << " pixels";
}

// Values longer than the field's default ones ("-12.5" in a field of four decimals, which the
// Textures page's spins are too narrow to show whole): the field shows each from its start, the
// sign and the digits before the point in view, when the typing ends with the focus leaving and
// when the page shows the selection again.
TEST_P(TypedNumberTest, AValueIsShownFromItsSign)
{
    const TypedNumberCase &c = GetParam();
    QLineEdit *field = ShowField();
    ASSERT_NE(field, nullptr);
    for (const char *typed : {"-12.5", "100", "-3", "-10000", "10000", "-9876.543", "1234.5678"}) {
        SCOPED_TRACE(typed);
        field->setFocus();
        Type(field, typed);
        // The focus leaves for the page's tab.
        QTest::mouseClick(Sheet()->GetTabButton(c.page), Qt::LeftButton);
        EXPECT_FALSE(field->hasFocus());
        EXPECT_TRUE(ShowsItsStart(field));
        // The page shows the selection again, as the page writes its values.
        Sheet()->RefreshActivePage();
        EXPECT_TRUE(ShowsItsStart(field));
    }
}

using T = TypedNumberFixture;
using S = CZNTexturesPage;
constexpr int kTextures = CZNOptionsSheet::PAGE_TEXTURES, kOverlays = CZNOptionsSheet::PAGE_OVERLAYS,
              kEntities = CZNOptionsSheet::PAGE_ENTITIES;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fields, TypedNumberTest, ::testing::Values(
    TypedNumberCase{"UOffset", kTextures, Selected::Faces, [](T &t) { return t.Spin(S::SPIN_UOFFSET); }, [] { return T::CubeFace(0)->m_UPos; }},
    TypedNumberCase{"VOffset", kTextures, Selected::Faces, [](T &t) { return t.Spin(S::SPIN_VOFFSET); }, [] { return T::CubeFace(0)->m_VPos; }},
    TypedNumberCase{"UScale", kTextures, Selected::Faces, [](T &t) { return t.Spin(S::SPIN_USCALE); }, [] { return T::CubeFace(0)->m_UWrap; }},
    TypedNumberCase{"VScale", kTextures, Selected::Faces, [](T &t) { return t.Spin(S::SPIN_VSCALE); }, [] { return T::CubeFace(2)->m_VWrap; }},
    TypedNumberCase{"RotateAngle", kTextures, Selected::Faces, [](T &t) { return t.Spin(S::SPIN_ROTATION); }, [] { return T::CubeFace(0)->m_Rotation.w; }},
    TypedNumberCase{"UPos", kTextures, Selected::Vertex, [](T &t) { return t.Spin(S::SPIN_UPOS); }, [] { return T::CubeFace(1)->GetVertex(2).tu; }},
    TypedNumberCase{"VPos", kTextures, Selected::Vertex, [](T &t) { return t.Spin(S::SPIN_VPOS); }, [] { return T::CubeFace(1)->GetVertex(2).tv; }},
    TypedNumberCase{"ZBias", kOverlays, Selected::Overlay, [](T &t) { return t.ZBias(); }, [] { return static_cast<float>(GetEditorApp()->GetDocument()->GetOverlayList()->GetFace(0)->m_FaceFlag); }},
    TypedNumberCase{"LightRange", kEntities, Selected::Light, [](T &t) { return t.PluginControl<QLineEdit>("Light", "Range"); }, [] { return T::BlockFloat("Light", kLightRange); }},
    TypedNumberCase{"LightInner", kEntities, Selected::Light, [](T &t) { return t.PluginControl<QLineEdit>("Light", "Inner"); }, [] { return T::BlockFloat("Light", kLightTheta); }},
    TypedNumberCase{"LightOuter", kEntities, Selected::Light, [](T &t) { return t.PluginControl<QLineEdit>("Light", "Outer"); }, [] { return T::BlockFloat("Light", kLightPhi); }},
    TypedNumberCase{"FogStart", kEntities, Selected::Fog, [](T &t) { return t.PluginControl<QLineEdit>("Fog", "Start"); }, [] { return T::BlockFloat("Fog", kFogStart); }},
    TypedNumberCase{"FogEnd", kEntities, Selected::Fog, [](T &t) { return t.PluginControl<QLineEdit>("Fog", "End"); }, [] { return T::BlockFloat("Fog", kFogEnd); }},
    TypedNumberCase{"FogDensity", kEntities, Selected::Fog, [](T &t) { return t.PluginControl<QLineEdit>("Fog", "Density"); }, [] { return T::BlockFloat("Fog", kFogDensity); }}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace

namespace
{

// The spins of the pages: an arrow after typed text that is refused steps from the last value the
// text gave, never from 0 (which "abc" or "-" read as) and never not at all ("nan").
struct SpinArrowCase {
    const char *name;
    int page;
    Selected selected;
    CZNNumSpinCtrl *(*spin)(TypedNumberFixture &test);
    float (*value)();
    double step;
    // The text one step up from 2, and one step down, which the page applies.
    const char *upText;
    const char *downText;
};

void PrintTo(const SpinArrowCase &c, std::ostream *os)
{
    *os << c.name;
}

class SpinArrowTest : public TypedNumberFixture, public ::testing::WithParamInterface<SpinArrowCase>
{
protected:
    // Clicks the spin's upper or lower arrow through the main window, as the pointer does.
    void ClickArrow(CZNNumSpinCtrl *spin, bool up)
    {
        const QPoint at(spin->width() - 4, up ? spin->height() / 4 : spin->height() * 3 / 4);
        const QPoint p = spin->mapTo(frame, at);
        ASSERT_EQ(frame->childAt(p), spin) << "the arrow is covered or out of view";
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
    }
    // The designer's 2, typed and ended with Return, then the refused text, left standing.
    static void TypeTwoThen(QLineEdit *field, const char *refused)
    {
        field->setFocus();
        Type(field, "2");
        Type(field, refused, false);
    }
};

TEST_P(SpinArrowTest, AnArrowAfterRefusedTextStepsFromTheLastReadableValue)
{
    const SpinArrowCase &c = GetParam();
    Activate(c.page);
    Select(c.selected);
    CZNNumSpinCtrl *spin = c.spin(*this);
    QLineEdit *field = spin->GetBuddy();
    ASSERT_TRUE(field->isEnabled());

    for (const bool up : {true, false}) {
        for (const char *refused : {"abc", "-", "nan", "."}) {
            SCOPED_TRACE(std::string(refused) + (up ? " up" : " down"));
            TypeTwoThen(field, refused);
            ClickArrow(spin, up);
            // The page applies the value as the field shows it.
            EXPECT_EQ(field->text().toStdString(), up ? c.upText : c.downText);
            EXPECT_EQ(c.value(), std::stof(up ? c.upText : c.downText));
        }
    }
    // "0" was a number on the way to "0,", and was applied: the arrow steps from there.
    TypeTwoThen(field, "0,");
    ClickArrow(spin, true);
    EXPECT_NEAR(c.value(), c.step, 1e-4);
    // The Up key steps as the arrow does.
    TypeTwoThen(field, "abc");
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(field->text().toStdString(), c.upText);
    EXPECT_EQ(c.value(), std::stof(c.upText));
}

// The value from before a refused typing is the scene's own, not the rounded one the field shows:
// a scale of 2.00004 shown as "2.0000" is 2.00004 again after "1e3" on the way to "1e39", also
// when the field was visited before.
TEST_F(TypedNumberFixture, ARefusedTypingGivesBackTheValueExactly)
{
    Activate(CZNOptionsSheet::PAGE_TEXTURES);
    CubeFace(0)->m_UWrap = 2.00004f;
    CubeFace(2)->m_UWrap = 2.00004f;
    Select(Selected::Faces);
    QLineEdit *field = Spin(CZNTexturesPage::SPIN_USCALE);
    ASSERT_EQ(field->text().toStdString(), "2.0000");
    // Visited without typing first: the field still stands for the scene's value.
    field->setFocus();
    Spin(CZNTexturesPage::SPIN_VSCALE)->setFocus();
    ASSERT_FALSE(field->hasFocus());
    field->setFocus();
    Type(field, "1e3", false);
    ASSERT_EQ(CubeFace(2)->m_UWrap, 1000.0f);
    QTest::keyClicks(field, QStringLiteral("9"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(CubeFace(0)->m_UWrap, 2.00004f);
    EXPECT_EQ(CubeFace(2)->m_UWrap, 2.00004f);
    EXPECT_EQ(field->text().toStdString(), "2.0000");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Spins, SpinArrowTest, ::testing::Values(
    SpinArrowCase{"UOffset", kTextures, Selected::Faces, [](T &t) { return t.SpinCtrl(S::SPIN_UOFFSET); }, [] { return T::CubeFace(0)->m_UPos; }, 0.5, "2.5000", "1.5000"},
    SpinArrowCase{"VOffset", kTextures, Selected::Faces, [](T &t) { return t.SpinCtrl(S::SPIN_VOFFSET); }, [] { return T::CubeFace(2)->m_VPos; }, 0.5, "2.5000", "1.5000"},
    SpinArrowCase{"UScale", kTextures, Selected::Faces, [](T &t) { return t.SpinCtrl(S::SPIN_USCALE); }, [] { return T::CubeFace(0)->m_UWrap; }, 0.005, "2.0050", "1.9950"},
    SpinArrowCase{"VScale", kTextures, Selected::Faces, [](T &t) { return t.SpinCtrl(S::SPIN_VSCALE); }, [] { return T::CubeFace(2)->m_VWrap; }, 0.005, "2.0050", "1.9950"},
    SpinArrowCase{"RotateAngle", kTextures, Selected::Faces, [](T &t) { return t.SpinCtrl(S::SPIN_ROTATION); }, [] { return T::CubeFace(0)->m_Rotation.w; }, 0.087222222, "2.0872", "1.9128"},
    SpinArrowCase{"UPos", kTextures, Selected::Vertex, [](T &t) { return t.SpinCtrl(S::SPIN_UPOS); }, [] { return T::CubeFace(1)->GetVertex(2).tu; }, 0.05, "2.0500", "1.9500"},
    SpinArrowCase{"VPos", kTextures, Selected::Vertex, [](T &t) { return t.SpinCtrl(S::SPIN_VPOS); }, [] { return T::CubeFace(1)->GetVertex(2).tv; }, 0.05, "2.0500", "1.9500"},
    SpinArrowCase{"ZBias", kOverlays, Selected::Overlay, [](T &t) { return t.ZBiasCtrl(); }, [] { return static_cast<float>(GetEditorApp()->GetDocument()->GetOverlayList()->GetFace(0)->m_FaceFlag); }, 1.0, "3", "1"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
