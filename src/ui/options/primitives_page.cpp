/*
 * Connects the primitive plug-in manager to the plug-in page base, forwarding each plug-in query
 * to the manager fetched from the editor application. The texts and both control callbacks depend
 * on the record GetPlugin returns for the active index. When there is no record, the texts stay
 * default-constructed and both callbacks are null. NewHost supplies the primitive-specific host
 * for the plug-in's controls.
 */
#include "ui/options/primitives_page.h"

#include "app/editor_app.h"
#include "app/primitive_plugin_manager.h"
#include "ui/primitive_plugin_host.h"

namespace
{
constexpr int kContentHeight = 485;

CZNPrimitivePluginManager *Plugins()
{
    return GetEditorApp()->GetPrimitivePluginManager();
}
} // namespace

CZNPrimitivesPage::CZNPrimitivesPage(QWidget *parent)
    : CZNPluginPage(QStringLiteral("Primitives"), kContentHeight, parent)
{
}

void CZNPrimitivesPage::FillComboBox(IZNComboBox *combo)
{
    Plugins()->FillComboBox(combo);
}

CZNPluginPage::ZNPLUGINTEXTS CZNPrimitivesPage::GetActiveTexts()
{
    ZNPLUGINTEXTS texts;
    if (const PRIMITIVEPLUGINRECORD *record = Plugins()->GetPlugin(Plugins()->GetActivePlugin())) {
        texts.name = record->Info.Name;
        texts.description = record->Info.Description;
        texts.bitmap = record->Info.Bitmap;
        texts.file = record->FileName;
    }
    return texts;
}

void CZNPrimitivesPage::SetActivePlugin(int index)
{
    Plugins()->SetActivePlugin(index);
}

PFNCREATECONTROLS CZNPrimitivesPage::GetCreateControls()
{
    // The manager's callback is handed out only while a record exists for the active index.
    return Plugins()->GetPlugin(Plugins()->GetActivePlugin()) ? Plugins()->m_CreateControls : nullptr;
}

PFNDESTROYCONTROLS CZNPrimitivesPage::GetDestroyControls()
{
    return Plugins()->GetPlugin(Plugins()->GetActivePlugin()) ? Plugins()->m_DestroyControls : nullptr;
}

CZNPluginHost *CZNPrimitivesPage::NewHost(QWidget *parent)
{
    return new CZNPrimitivePluginHost(parent);
}
