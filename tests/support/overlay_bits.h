#pragma once

// The bits of every float of a document's overlays, for tests that want them back exactly:
// corners, box planes, and per face its normal, centre, mapping values and vertex records.
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/editor_doc.h"
#include "scene/face.h"
#include "scene/overlay.h"

inline std::vector<uint32_t> ZnOverlayBits(const CZNEDITORDoc &doc)
{
    std::vector<uint32_t> bits;
    auto add = [&bits](const void *floats, size_t bytes) {
        const size_t at = bits.size();
        bits.resize(at + bytes / sizeof(uint32_t));
        std::memcpy(bits.data() + at, floats, bytes);
    };
    for (const CZNOverlay *o = doc.GetOverlayList(); o; o = o->m_Next) {
        add(o->m_Corners, sizeof(o->m_Corners));
        add(o->m_BoxPlanes, sizeof(o->m_BoxPlanes));
        for (DWORD f = 0; f < o->GetFaceCount(); ++f) {
            const ZNFACE *face = o->GetFace(f);
            add(&face->m_Normal, sizeof(face->m_Normal));
            add(&face->m_CenterPoint, sizeof(face->m_CenterPoint));
            const float mapping[4] = {face->m_UPos, face->m_VPos, face->m_UWrap, face->m_VWrap};
            add(mapping, sizeof(mapping));
            add(&face->m_Rotation, sizeof(face->m_Rotation));
            add(&face->m_MappingOrigin, sizeof(face->m_MappingOrigin));
            add(face->m_Vertices, sizeof(ZNVERTEX) * static_cast<size_t>(face->GetVertexCount()));
        }
    }
    return bits;
}
