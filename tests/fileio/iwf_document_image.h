#pragma once

// The IWF image of a whole document, without thumbnail: tests compare it before and after an
// edit and its Undo.
#include "editor/editor_doc.h"
#include "fileio/iwf_image.h"
#include "fileio/iwf_scene.h"
#include "fileio/memory_stream_io.h"

inline IwfBytes IwfDocumentImage(const CZNEDITORDoc &document)
{
    CZNMemoryStreamIO stream;
    stream.Open(nullptr, 0, ZNSTREAM_WRITE, false);
    CZNIWFScene scene(CZNEDITORDoc::SceneContext());
    scene.SaveScene(stream, document.SceneLists(), IWFSAVE_ALL & ~IWFSAVE_THUMBNAIL, nullptr);
    return IwfStreamBytes(stream);
}
