#pragma once

// The 3D pick that brushes and overlays share: a ray segment against an object's faces.
#include "platform/math/d3dx_math.h"
#include "platform/os/win_types.h"

class ZNFACE;
struct PICK3DINFO;

// Tests the segment from origin along direction for length against each face of three or more
// vertices; with backFaces, only faces turned towards the ray count. Each strictly nearer hit
// inside a face overwrites info with (object, face index, point, distance). 1 when info changed.
int ZnPickFacesOnRay(void *object, ZNFACE *const *faces, DWORD count, const D3DXVECTOR3 &origin,
                     const D3DXVECTOR3 &direction, float length, bool backFaces, PICK3DINFO *info);
