/*
 * Runs editor callbacks on the UI thread when asked and appends materials to the shared list,
 * reporting the new index.
 */
#include "fileio/scene_context.h"

#include "scene/container.h"
#include "scene/material.h"

void ZNSCENECONTEXT::RunOnUIThread(const std::function<void()> &step) const
{
    if (UIThreadRunner)
        UIThreadRunner(step);
    else
        step();
}

LONG ZNSCENECONTEXT::AddMaterial(CZNMATERIAL *material) const
{
    LONG index = -1;
    auto add = [&] {
        const DWORD listed = Materials->GetElementCount();
        // Success is AddElement returning one more than the old count; the index is the old count,
        // so 5 listed gives 5.
        if (Materials->AddElement(material) == listed + 1)
            index = static_cast<LONG>(listed);
    };
    if (AddMaterialsOnUIThread)
        RunOnUIThread(add);
    else
        add();
    return index;
}
