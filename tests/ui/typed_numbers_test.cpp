// Numbers typed into the started editor's numeric fields as a designer types them, key by key and
// Return: text that gives no finite number ("nan", "inf", "-inf", and "1e3" going on to "1e39",
// more than a float holds) leaves the scene's value as the text before it left it, the field
// shows a number again, and a level saved afterwards and opened again holds that value. One row
// per field: the spins of the Textures page, the Overlays page's z-bias, and the number fields of
// the shipped light and fog plug-ins on the Entities page.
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

class TypedNumberTest;

enum class Selected { Faces, Vertex, Overlay, Light, Fog };

struct TypedNumberCase {
    const char *name;
    int page;
    Selected selected;
    QLineEdit *(*field)(TypedNumberTest &test);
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

class TypedNumberTest : public ZnMaterialPagesTest, public ::testing::WithParamInterface<TypedNumberCase>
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

    const std::string level = ScratchPath("typed_numbers_level.iwf");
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
    Activate(c.page);
    Select(c.selected);
    QLineEdit *field = c.field(*this);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isEnabled());

    // What is typed first (a finite number, applied as it is typed), then what follows it.
    struct Typing {
        const char *first, *then;
    };
    for (const Typing t : {Typing{"", "nan"}, Typing{"", "inf"}, Typing{"", "-inf"}, Typing{"1e3", "9"}}) {
        SCOPED_TRACE(std::string(t.first) + t.then);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(t.first));
        const float before = c.value();
        const QString shown = field->text();
        QTest::keyClicks(field, QString::fromLatin1(t.then));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(c.value(), before);
        EXPECT_TRUE(ShowsAFiniteNumber(field)) << field->text().toStdString();
        if (!*t.first) {
            EXPECT_EQ(field->text(), shown) << "the field shows the value it had";
        }
    }

    // Saved, then opened again: the level holds the value the scene has.
    const float kept = c.value();
    ASSERT_TRUE(std::isfinite(kept));
    frame->RunCommand(ZNCMD_FILE_SAVE);
    ASSERT_FALSE(GetEditorApp()->GetDocument()->IsModified());
    frame->RunCommand(ZNCMD_FILE_OPEN);
    EXPECT_EQ(c.value(), kept);
}

using T = TypedNumberTest;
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
