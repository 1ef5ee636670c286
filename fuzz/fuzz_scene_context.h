#pragma once

// The context the fuzz targets load scenes in: the application's texture manager, wrapper and
// its material list, and its reporter (which each target sets to its own), finishing the brushes
// on pool (null: on the loading thread).
#include "app/editor_app.h"
#include "fileio/scene_context.h"
#include "render/direct3d.h"

inline ZNSCENECONTEXT ZnFuzzSceneContext(CZNTaskPool *pool = nullptr)
{
    ZNSCENECONTEXT context;
    context.Textures = GetEditorApp()->GetTextureManager();
    context.Wrapper = GetEditorApp()->Get3D();
    context.Materials = GetEditorApp()->Get3D()->GetMaterialList();
    context.Reporter = GetEditorApp()->GetReporter();
    context.Pool = pool;
    return context;
}
