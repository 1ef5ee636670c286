#pragma once

// Whether the selection band names only what the scene still holds: every entry's object listed
// in the document (the camera the wrapper's), every face, vertex and overlay face one its object
// still has, and every touched brush or overlay listed. Read without touching what an entry
// names unless the document lists it, so that a dead entry is reported, not followed.
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "scene/brush.h"
#include "scene/face.h"
#include "scene/overlay.h"

// "" when the band names only live objects; else what the first entry that does not names.
inline std::string DeadBandEntry(const CZNEDITORDoc &doc, const CZNSelectionBand &band)
{
    const std::vector<ZNSELECTIONENTRY> &entries = band.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZNSELECTIONENTRY &e = entries[i];
        void *object = reinterpret_cast<void *>(e.Object);
        const std::string which = "entry " + std::to_string(i) + " of " + std::to_string(entries.size()) +
                                  " (category " + std::to_string(e.Type) + ")";
        if (e.Type == ZNSELECT_CAMERA) {
            CZN3D *d3d = GetEditorApp()->Get3D();
            if (!d3d || object != d3d->GetCamera())
                return which + " names no camera";
            continue;
        }
        const bool brushList = e.Type == ZNSELECT_BRUSH || e.Type == ZNSELECT_FACE || e.Type == ZNSELECT_VERTEX;
        const BYTE list = brushList ? 1 : e.Type == ZNSELECT_ENTITY ? 2 : 5;
        if (doc.GetObjectIndex(list, object) < 0)
            return which + " names an object the scene does not hold";
        const DWORD face = static_cast<DWORD>(e.Face);
        if (e.Type == ZNSELECT_FACE || e.Type == ZNSELECT_VERTEX) {
            const ZNFACE *f = static_cast<ZNBRUSH *>(object)->GetFace(face);
            if (!f)
                return which + " names face " + std::to_string(face) + " its brush does not have";
            if (e.Type == ZNSELECT_VERTEX && (e.Vertex & 0xFFFF) >= static_cast<uintptr_t>(f->GetVertexCount()))
                return which + " names a vertex its face does not have";
        }
        if (e.Type == ZNSELECT_OVERLAYFACE && !static_cast<CZNOverlay *>(object)->GetFace(face))
            return which + " names face " + std::to_string(face) + " its overlay does not have";
    }
    for (void *touched : band.TouchedList())
        if (doc.GetObjectIndex(1, touched) < 0 && doc.GetObjectIndex(5, touched) < 0)
            return "a touched object the scene does not hold";
    return "";
}
