#pragma once

// ZNSCENECONTEXT: what the loads and saves of a scene file use of the editor around them. Their
// caller fills it and hands it to the scene file, which keeps a copy and owns none of what it
// names: the document fills it for its file commands, undo records and clipboard, the batch job
// from its settings, and the dialogs that only read thumbnails or test files leave it empty.
// A load or save needs the texture manager, the wrapper and the material list; the rest may be
// left empty.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/export.h"
#include "platform/os/win_types.h"

class CZN3D;
class CZNCONTAINER;
class CZNMATERIAL;
class CZNTaskPool;
class CZNTextureManager;
class IZNReporter;
class IZNThumbnailRenderer;

struct ZN_API ZNSCENECONTEXT {
    // Loads match their texture records in it; .X exports name their textures through it.
    CZNTextureManager *Textures = nullptr;
    // The device wrapper: its render mode, lighting and camera go into the editor-options chunk.
    CZN3D *Wrapper = nullptr;
    // The shared material list, the wrapper's (faces count their references there): loads match
    // their materials against it and add theirs, saves name their faces' materials from it.
    CZNCONTAINER *Materials = nullptr;
    // The questions, warnings and Missing Resources report of loads, and the batch job's questions.
    // A load without one asks and reports nothing and takes the answers a silent load takes.
    IZNReporter *Reporter = nullptr;
    // The pool on which a load finishes the brushes it read; null finishes them on the loading thread.
    CZNTaskPool *Pool = nullptr;
    // Renders a saved scene's thumbnail; null renders none.
    IZNThumbnailRenderer *Thumbnails = nullptr;
    // Runs a step on the UI thread and waits for it; empty runs it at once on the calling thread.
    std::function<void(const std::function<void()> &)> UIThreadRunner;
    // Set when the loads run off the UI thread, which draws from the shared material list: a
    // material is then added to the list on the UI thread.
    bool AddMaterialsOnUIThread = false;
    // The option word of a number, as the editor-options chunk stores it; empty gathers no
    // editor options for a save.
    std::function<int32_t(int)> OptionWord;
    // The program folder, ending in '/'.
    std::string ProgramDirectory;
    // Set by the undo records: vertex normals a face's vertex block holds are kept as stored, so
    // that a brush comes back with the bytes it had; otherwise a load works them out again.
    bool KeepVertexNormals = false;

    // Runs step on the UI thread through UIThreadRunner, or at once without one.
    void RunOnUIThread(const std::function<void()> &step) const;
    // Appends material at the end of the shared list, which owns it from then on; on the UI
    // thread when AddMaterialsOnUIThread is set. Its index, or -1 (the material still the
    // caller's) when the list cannot grow.
    LONG AddMaterial(CZNMATERIAL *material) const;
};
