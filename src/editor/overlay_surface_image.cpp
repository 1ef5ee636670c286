// The exact floats of overlays that an undo record keeps after its scene image.
#include "editor/overlay_surface_image.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "fileio/stream_io.h"

namespace
{

// These are the fewest bytes one frame, one overlay and one face take in the stream, in the order
// Write puts them. A face's vertices vary in number, so kFaceBytes counts only the face's fixed
// floats plus its 4-byte vertex count.
constexpr uint64_t kFrameBytes = 1 + sizeof(D3DXMATRIX) + sizeof(D3DXVECTOR3) * 9;
constexpr uint64_t kOverlayBytes = sizeof(D3DXVECTOR3) * 8 + sizeof(ZNOVERLAYPLANE) * 6 + kFrameBytes + 4;
constexpr uint64_t kFaceBytes = sizeof(D3DXVECTOR3) * 3 + sizeof(float) * 4 + sizeof(D3DXVECTOR4) + 4;

bool Put(CZNStreamIO &stream, const void *data, size_t size)
{
    return stream.Write(data, static_cast<DWORD>(size));
}

bool Get(CZNStreamIO &stream, void *data, size_t size)
{
    // A short read at the end of the stream counts as a failure, so every field is either read in
    // full or the whole Read fails.
    return stream.Read(data, static_cast<DWORD>(size)) == size;
}

// A count read from the stream, when that many items of the given size fit in the bytes left.
bool GetCountOf(CZNStreamIO &stream, uint64_t bytesEach, uint32_t &count)
{
    if (!Get(stream, &count, sizeof(count)))
        return false;
    // left is the number of bytes after the count just read. If the stream reports a position that
    // is negative or past its length, left is 0, so only a count of zero passes.
    const int64_t length = stream.GetLength(), at = stream.Tell();
    const uint64_t left = length >= at && at >= 0 ? static_cast<uint64_t>(length - at) : 0;
    // A 32-bit count times a small item size stays well inside 64 bits. With 100 bytes left and
    // 40-byte items, a count of 2 needs 80 bytes and passes, and a count of 3 needs 120 bytes and
    // fails. This stops Read from resizing its vectors to a size taken from a damaged count.
    return static_cast<uint64_t>(count) * bytesEach <= left;
}

// The frame a file gave the overlay goes with its exact corners: it is what a save writes while
// the corners are still those it gave.
bool PutFrame(CZNStreamIO &stream, const ZNOVERLAYFRAME &frame)
{
    // The flag goes out as one byte, 0 or 1, and GetFrame takes any nonzero byte as true.
    const uint8_t known = frame.Known ? 1 : 0;
    return Put(stream, &known, 1) && Put(stream, &frame.Matrix, sizeof(frame.Matrix)) &&
           Put(stream, &frame.Half, sizeof(frame.Half)) && Put(stream, frame.Corners, sizeof(frame.Corners));
}

bool GetFrame(CZNStreamIO &stream, ZNOVERLAYFRAME &frame)
{
    // On a failed read the frame may be partly overwritten; Read throws the whole result away in
    // that case.
    uint8_t known = 0;
    if (!Get(stream, &known, 1) || !Get(stream, &frame.Matrix, sizeof(frame.Matrix)) ||
        !Get(stream, &frame.Half, sizeof(frame.Half)) || !Get(stream, frame.Corners, sizeof(frame.Corners)))
        return false;
    frame.Known = known != 0;
    return true;
}

} // namespace

bool CZNOverlaySurfaceImage::Write(CZNStreamIO &stream, const std::vector<const CZNOverlay *> &overlays)
{
    const uint32_t count = static_cast<uint32_t>(overlays.size());
    if (!Put(stream, &count, sizeof(count)))
        return false;
    for (const CZNOverlay *overlay : overlays) {
        const uint32_t faces = overlay->GetFaceCount();
        if (!Put(stream, overlay->m_Corners, sizeof(overlay->m_Corners)) ||
            !Put(stream, overlay->m_BoxPlanes, sizeof(overlay->m_BoxPlanes)) ||
            !PutFrame(stream, overlay->GetKeptFrame()) || !Put(stream, &faces, sizeof(faces)))
            return false;
        for (uint32_t f = 0; f < faces; ++f) {
            const ZNFACE *face = overlay->GetFace(f);
            const float mapping[4] = {face->m_UPos, face->m_VPos, face->m_UWrap, face->m_VWrap};
            // A negative vertex count is written as 0, so no vertices follow. Apply clamps the
            // overlay's count the same way before comparing it with the kept one.
            const uint32_t vertices = static_cast<uint32_t>(face->GetVertexCount() > 0 ? face->GetVertexCount() : 0);
            if (!Put(stream, &face->m_Normal, sizeof(face->m_Normal)) ||
                !Put(stream, &face->m_CenterPoint, sizeof(face->m_CenterPoint)) ||
                !Put(stream, mapping, sizeof(mapping)) || !Put(stream, &face->m_Rotation, sizeof(face->m_Rotation)) ||
                !Put(stream, &face->m_MappingOrigin, sizeof(face->m_MappingOrigin)) ||
                !Put(stream, &vertices, sizeof(vertices)) ||
                (vertices && !Put(stream, face->m_Vertices, sizeof(ZNVERTEX) * vertices)))
                return false;
        }
    }
    return true;
}

bool CZNOverlaySurfaceImage::Read(CZNStreamIO &stream)
{
    // The old values are dropped first and the new ones are built in a local vector. A failure at
    // any step therefore leaves the object empty rather than half filled.
    m_Overlays.clear();
    std::vector<Overlay> overlays;
    uint32_t count = 0;
    if (!GetCountOf(stream, kOverlayBytes, count))
        return false;
    // count has already passed GetCountOf, so this resize is bounded by the bytes left in the
    // stream.
    overlays.resize(count);
    for (Overlay &o : overlays) {
        uint32_t faces = 0;
        if (!Get(stream, o.corners, sizeof(o.corners)) || !Get(stream, o.planes, sizeof(o.planes)) ||
            !GetFrame(stream, o.frame) || !GetCountOf(stream, kFaceBytes, faces))
            return false;
        o.faces.resize(faces);
        for (Face &f : o.faces) {
            uint32_t vertices = 0;
            if (!Get(stream, &f.normal, sizeof(f.normal)) || !Get(stream, &f.centre, sizeof(f.centre)) ||
                !Get(stream, f.mapping, sizeof(f.mapping)) || !Get(stream, &f.rotation, sizeof(f.rotation)) ||
                !Get(stream, &f.origin, sizeof(f.origin)) || !GetCountOf(stream, sizeof(ZNVERTEX), vertices) ||
                vertices > SHRT_MAX)
                return false;
            f.vertices.resize(vertices);
            if (vertices && !Get(stream, f.vertices.data(), sizeof(ZNVERTEX) * vertices))
                return false;
        }
    }
    m_Overlays = std::move(overlays);
    return true;
}

bool CZNOverlaySurfaceImage::Apply(size_t i, CZNOverlay &overlay) const
{
    if (i >= m_Overlays.size())
        return false;
    const Overlay &kept = m_Overlays[i];
    // Every face and vertex count is compared before anything is written. A mismatch therefore
    // returns with the overlay exactly as it was loaded.
    if (kept.faces.size() != overlay.GetFaceCount())
        return false;
    for (DWORD f = 0; f < overlay.GetFaceCount(); ++f)
        if (kept.faces[f].vertices.size() !=
            static_cast<size_t>(std::max<short>(overlay.GetFace(f)->GetVertexCount(), 0)))
            return false;
    std::memcpy(overlay.m_Corners, kept.corners, sizeof(kept.corners));
    std::memcpy(overlay.m_BoxPlanes, kept.planes, sizeof(kept.planes));
    overlay.SetKeptFrame(kept.frame);
    for (DWORD f = 0; f < overlay.GetFaceCount(); ++f) {
        ZNFACE *face = overlay.GetFace(f);
        const Face &k = kept.faces[f];
        face->m_Normal = k.normal;
        face->m_CenterPoint = k.centre;
        face->m_UPos = k.mapping[0];
        face->m_VPos = k.mapping[1];
        face->m_UWrap = k.mapping[2];
        face->m_VWrap = k.mapping[3];
        face->m_Rotation = k.rotation;
        face->m_MappingOrigin = k.origin;
        // This copy writes into the face's own array. It relies on the count check above to keep
        // it within that array.
        if (!k.vertices.empty())
            std::memcpy(face->m_Vertices, k.vertices.data(), sizeof(ZNVERTEX) * k.vertices.size());
    }
    // Called only after all corners, planes and faces are in place, so the bounds come from the
    // restored values.
    overlay.GetBounds(1);
    // Shared positions are found within a tolerance: found again from the exact positions.
    overlay.UpdateSharedFaceInfo();
    return true;
}
