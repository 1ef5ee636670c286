/*
 * Connects the options panel's Entities page to the application's entity plug-in manager: the base
 * page drives the plug-in list, texts and controls through these overrides. Each override asks the
 * manager for the active plug-in at the time of the call, so nothing is cached on the page. The
 * hand-over passes the band's container for the active plug-in to SetDataPointer and then calls
 * DataUpdated; it runs on activation, on each refresh and once the host has been created.
 */
#include "ui/options/entities_page.h"

#include "app/editor_app.h"
#include "app/entity_plugin_manager.h"
#include "editor/selection_band.h"
#include "ui/entity_plugin_host.h"

namespace
{
constexpr int kContentHeight = 485;

CZNEntityPluginManager *Plugins()
{
    return GetEditorApp()->GetEntityPluginManager();
}

ENTITYPLUGINRECORD *ActiveRecord()
{
    return Plugins()->GetPlugin(Plugins()->GetActivePlugin());
}
} // namespace

CZNEntitiesPage::CZNEntitiesPage(QWidget *parent) : CZNPluginPage(QStringLiteral("Entities"), kContentHeight, parent) {}

void CZNEntitiesPage::OnSetActive()
{
    CZNPluginPage::OnSetActive();
    HandOverEntityData();
}

void CZNEntitiesPage::RefreshFromSelection()
{
    HandOverEntityData();
}

void CZNEntitiesPage::HandOverEntityData()
{
    ENTITYPLUGINRECORD *record = ActiveRecord();
    // With no active record, or no container from the band, no plug-in callback runs; either
    // callback may be absent and is then skipped alone.
    if (!record)
        return;
    CZNCONTAINER *blocks =
        GetEditorApp()->GetSelectionBand()->GetSelectedEntitiesOfPlugin(Plugins()->GetActivePlugin());
    if (!blocks)
        return;
    if (record->SetDataPointer)
        record->SetDataPointer(blocks);
    if (record->DataUpdated)
        record->DataUpdated();
}

void CZNEntitiesPage::FillComboBox(IZNComboBox *combo)
{
    Plugins()->FillComboBox(combo);
}

CZNPluginPage::ZNPLUGINTEXTS CZNEntitiesPage::GetActiveTexts()
{
    ZNPLUGINTEXTS texts;
    if (const ENTITYPLUGINRECORD *record = ActiveRecord()) {
        texts.name = record->Info.TypeName;
        texts.description = record->Info.Description;
        texts.bitmap = record->Info.Bitmap;
        texts.file = record->FileName;
    }
    return texts;
}

void CZNEntitiesPage::SetActivePlugin(int index)
{
    Plugins()->SetActivePlugin(index);
}

PFNCREATECONTROLS CZNEntitiesPage::GetCreateControls()
{
    // Both control callbacks are null while no plug-in is active, so the base page gets nothing to
    // build or tear down.
    return ActiveRecord() ? Plugins()->m_CreateControls : nullptr;
}

PFNDESTROYCONTROLS CZNEntitiesPage::GetDestroyControls()
{
    return ActiveRecord() ? Plugins()->m_DestroyControls : nullptr;
}

CZNPluginHost *CZNEntitiesPage::NewHost(QWidget *parent)
{
    return new CZNEntityPluginHost(parent);
}

void CZNEntitiesPage::AfterHostCreated()
{
    HandOverEntityData();
}
