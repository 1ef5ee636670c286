#include "ui/entity_plugin_host.h"

#include "app/editor_app.h"
#include "app/entity_plugin_manager.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "scene/container.h"
#include "scene/entity.h"

CZNEntityPluginHost::CZNEntityPluginHost(QWidget *parent) : CZNPluginHost(parent) {}

LRESULT CZNEntityPluginHost::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CZNEDITORApp *app = GetEditorApp();
    CZNEntityPluginManager *plugins = app->GetEntityPluginManager();
    if (!plugins->m_Command)
        return 0;
    CZNCONTAINER selected;
    app->GetSelectionBand()->GetSelectedEntities(&selected);
    const DWORD count = selected.GetElementCount();
    for (DWORD i = 0; i < count; ++i)
        static_cast<CZNEntity *>(selected.GetElement(i))->ApplyLight(0);
    // The plug-in's controls write the blocks of the selected entities of its kind, or its
    // template's when none is selected.
    bool ownSelected = false;
    for (DWORD i = 0; i < count; ++i)
        ownSelected =
            ownSelected || static_cast<CZNEntity *>(selected.GetElement(i))->GetType() == plugins->GetActivePlugin();
    int32_t redraw = 0;
    const LRESULT result = plugins->m_Command(wParam, lParam, &redraw);
    for (DWORD i = 0; i < count; ++i)
        static_cast<CZNEntity *>(selected.GetElement(i))->ApplyLight(1);
    CZNEDITORDoc *doc = app->GetDocument();
    // A handled command changed entities of the scene: closing asks to save them. These edits
    // keep no undo level.
    if (doc && result != 0 && ownSelected)
        doc->SetModifiedFlag(TRUE);
    if (doc && redraw != 0)
        doc->RedrawAllViews(nullptr, 0);
    return result;
}
