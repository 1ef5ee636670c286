#pragma once

// CZNBoxFrameInverse: takes points and directions into an overlay's box frame for writing. A
// reader takes each stored value back through the frame in float; the value stored is one that
// the frame takes back to the very point it was made from wherever such a float lies within two
// steps of the inverse, so that a level saved and opened again has its overlays' faces where they
// were and saves again to the same bytes. Without one, the nearest float to the inverse is stored.
#include "platform/export.h"
#include "platform/math/d3dx_math.h"

class ZN_API CZNBoxFrameInverse
{
public:
    // frame maps the box's own frame to the world, as the reader applies it; inverse is what
    // values go through where no exact match is sought: the frame's inverse when inverted is
    // true, else whatever the caller stores by (a box with an edge of no length has no inverse).
    CZNBoxFrameInverse(const D3DXMATRIX &frame, const D3DXMATRIX &inverse, bool inverted);

    D3DXVECTOR3 Point(const D3DXVECTOR3 &world) const;
    D3DXVECTOR3 Direction(const D3DXVECTOR3 &world) const;

private:
    D3DXVECTOR3 Nearest(const D3DXVECTOR3 &world, bool point) const;

    D3DXMATRIX m_Frame;
    D3DXMATRIX m_Fallback;
    double m_Inverse[3][3] = {}; // of the frame's 3x3 part, rows as the frame's
    bool m_Exact = false;
};
