#pragma once

// CZNOverlaySurfaceImage: the overlays of an undo record's scene image, float for float. A scene
// image keeps an overlay's box as a matrix and its faces in the box's own frame, which gives
// corners and vertices back a float step or two off; the undo writer follows the image with this
// block, and the restore lays the kept values over the loaded copies, so that an Undo gives back
// what was there. The object owns the values it read.
// Write fails only with its stream. Read checks every count against the bytes left and keeps
// nothing when the block is damaged. Apply leaves an overlay whose faces or vertices are not as
// many as the kept ones as it was loaded.
#include <cstddef>
#include <vector>

#include "platform/math/d3dx_math.h"
#include "scene/face.h"
#include "scene/overlay.h"

class CZNStreamIO;

class CZNOverlaySurfaceImage
{
public:
    // The block of the overlays, in the order of the image.
    static bool Write(CZNStreamIO &stream, const std::vector<const CZNOverlay *> &overlays);
    // Reads a block from the stream's position; false on a damaged block.
    bool Read(CZNStreamIO &stream);
    size_t GetCount() const { return m_Overlays.size(); }
    // Lays overlay i's kept corners, box planes and faces over the overlay (bounds and shared
    // positions follow); false, the overlay untouched, when i is past the count or the faces or
    // vertices are not as many as kept.
    bool Apply(size_t i, CZNOverlay &overlay) const;

private:
    // The floats of a face that a scene image does not give back exactly, and its vertices.
    struct Face {
        D3DXVECTOR3 normal;
        D3DXVECTOR3 centre;
        float mapping[4]; // U and V offset, U and V repeat
        D3DXVECTOR4 rotation;
        D3DXVECTOR3 origin;
        std::vector<ZNVERTEX> vertices;
    };
    struct Overlay {
        D3DXVECTOR3 corners[8];
        ZNOVERLAYPLANE planes[6];
        ZNOVERLAYFRAME frame{};
        std::vector<Face> faces;
    };

    std::vector<Overlay> m_Overlays;
};
