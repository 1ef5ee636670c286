#pragma once

// The editor around a scene-file test, handed to its loads and saves as one context: a recording
// reporter, the application's texture manager, wrapper and shared material list (faces count
// their material references there), its option words and no pool or thumbnail renderer. When
// the test ends the list goes back to its built-in materials and the test's textures leave the
// texture manager; the objects of the test must be gone by then.
#include <cstdint>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "fileio/scene_context.h"
#include "platform/os/recording_reporter.h"
#include "render/direct3d.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/container.h"
#include "scene/material.h"

class ZnSceneFileEditor
{
public:
    ZnSceneFileEditor()
    {
        CZNEDITORApp *app = GetEditorApp();
        context.Textures = app->GetTextureManager();
        context.Wrapper = app->Get3D();
        context.Materials = app->Get3D()->GetMaterialList();
        context.Reporter = &reporter;
        context.UIThreadRunner = [](const std::function<void()> &step) { GetEditorApp()->RunOnUIThread(step); };
        context.OptionWord = [](int word) { return GetEditorApp()->GetOptionWord(word); };
        context.ProgramDirectory = app->GetProgramDirectory();
    }
    ~ZnSceneFileEditor()
    {
        ResetMaterials();
        for (CZNTexture *texture : textures) {
            context.Textures->DetachTexture(texture);
            delete texture;
        }
    }
    ZnSceneFileEditor(const ZnSceneFileEditor &) = delete;
    ZnSceneFileEditor &operator=(const ZnSceneFileEditor &) = delete;

    CZNCONTAINER *Materials() const { return context.Materials; }
    // The shared list back to its built-in materials (no object may name the others any more).
    void ResetMaterials() { context.Wrapper->TrimMaterialList(); }
    CZNMATERIAL *Material(DWORD index) const { return context.Wrapper->GetMaterialRecord(index); }
    // A new material at the end of the shared list, named name unless it is empty; its index.
    DWORD AddMaterial(const std::string &name = std::string())
    {
        const int index = context.Wrapper->AddMaterial();
        if (!name.empty())
            Material(static_cast<DWORD>(index))->SetName(name.c_str());
        return static_cast<DWORD>(index);
    }
    // Hands texture to the texture manager until the test ends.
    CZNTexture *AddTexture(CZNTexture *texture)
    {
        context.Textures->AddTexture(texture);
        textures.push_back(texture);
        return texture;
    }

    CZNRecordingReporter reporter;
    ZNSCENECONTEXT context;

private:
    std::vector<CZNTexture *> textures;
};
