#pragma once

// Real brush shapes for tests: boxes, wedges, n-sided cylinders and bumpy spheres built face by face the way
// a primitive plug-in builds them. Every face winds so that its computed normal points out of
// the solid; the derived data (normals, shared positions, vertex normals, bounds, centres) is
// computed as the editor does after building a brush.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math/d3dx_math.h"
#include "scene/brush.h"
#include "scene/face.h"

using ZnPolygon = std::vector<D3DXVECTOR3>;

// Adds one face with the given corner positions; reverses the winding when the computed
// normal would point towards inside (a point known to lie inside the solid).
inline ZNFACE *ZnAddPolygon(ZNBRUSH &brush, ZnPolygon corners, const D3DXVECTOR3 &inside)
{
    D3DXVECTOR3 centre(0, 0, 0);
    for (const D3DXVECTOR3 &p : corners)
        centre += p;
    centre /= static_cast<float>(corners.size());
    D3DXVECTOR3 e1 = corners[1] - corners[0], e2 = corners[2] - corners[0], n;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVECTOR3 out = centre - inside;
    if (D3DXVec3Dot(&n, &out) < 0.0f)
        corners = ZnPolygon(corners.rbegin(), corners.rend());
    ZNFACE *face = brush.AddFace(static_cast<short>(corners.size()));
    if (!face)
        return nullptr;
    for (short i = 0; i < static_cast<short>(corners.size()); ++i)
        face->SetVertex(i, corners[i]);
    return face;
}

// What the editor computes after a brush is built.
inline void ZnFinishBrush(ZNBRUSH &brush)
{
    brush.CalculateFaceNormals();
    brush.UpdateSharedFaceInfo();
    brush.CalculateVertexNormals(1);
    brush.UpdateBoundingBox();
    brush.CalculateFaceCenterPoints();
}

// An axis-aligned box; faces in the order -x, +x, -y, +y, -z, +z.
inline void ZnBuildBox(ZNBRUSH &brush, const D3DXVECTOR3 &lo, const D3DXVECTOR3 &hi)
{
    const D3DXVECTOR3 inside = (lo + hi) * 0.5f;
    ZnAddPolygon(brush, {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}}, inside);
    ZnAddPolygon(brush, {{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}, inside);
    ZnAddPolygon(brush, {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}, inside);
    ZnAddPolygon(brush, {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, inside);
    ZnAddPolygon(brush, {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}, inside);
    ZnAddPolygon(brush, {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, inside);
    ZnFinishBrush(brush);
}

// A 40-unit box whose top is two quads meeting at x = 20: the corners (20, 40, 0) and
// (20, 40, 40) lie inside the top edges of the -z and +z faces, as CSG leaves them. Faces in the
// order: -x, +x, -y, the two top quads, -z, +z. Neither triangulated nor finished.
inline void ZnAddTwoQuadTopBox(ZNBRUSH &brush)
{
    const D3DXVECTOR3 inside(20, 20, 20);
    ZnAddPolygon(brush, {{0, 0, 0}, {0, 40, 0}, {0, 40, 40}, {0, 0, 40}}, inside);
    ZnAddPolygon(brush, {{40, 0, 0}, {40, 40, 0}, {40, 40, 40}, {40, 0, 40}}, inside);
    ZnAddPolygon(brush, {{0, 0, 0}, {40, 0, 0}, {40, 0, 40}, {0, 0, 40}}, inside);
    ZnAddPolygon(brush, {{0, 40, 0}, {20, 40, 0}, {20, 40, 40}, {0, 40, 40}}, inside);
    ZnAddPolygon(brush, {{20, 40, 0}, {40, 40, 0}, {40, 40, 40}, {20, 40, 40}}, inside);
    ZnAddPolygon(brush, {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}}, inside);
    ZnAddPolygon(brush, {{0, 0, 40}, {40, 0, 40}, {40, 40, 40}, {0, 40, 40}}, inside);
}

// A wedge over the box lo..hi: full height at x = lo.x falling to nothing at x = hi.x.
// Faces in the order: bottom (-y), back (-x), slope, the triangles at -z and +z.
inline void ZnBuildWedge(ZNBRUSH &brush, const D3DXVECTOR3 &lo, const D3DXVECTOR3 &hi)
{
    const D3DXVECTOR3 inside(lo.x + (hi.x - lo.x) * 0.25f, lo.y + (hi.y - lo.y) * 0.25f, (lo.z + hi.z) * 0.5f);
    ZnAddPolygon(brush, {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}, inside);
    ZnAddPolygon(brush, {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}}, inside);
    ZnAddPolygon(brush, {{lo.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}}, inside);
    ZnAddPolygon(brush, {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}}, inside);
    ZnAddPolygon(brush, {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}}, inside);
    ZnFinishBrush(brush);
}

// A prism 64 high over the triangle D (64, 0), C (128, 128), E (0, 64) of the xz plane whose
// bottom face (face 0, in y = 0) has `corners` vertices: D, C, E and the rest evenly spaced on
// its edge from E to D. C is its only corner beyond z = 110, so a cut there has to make a piece
// of corners + 1 vertices. Then the top face and the side faces below D-C, C-E and E-D. Every
// length is multiplied by scale.
inline void ZnBuildCrowdedPrism(ZNBRUSH &brush, short corners, float scale = 1.0f)
{
    const D3DXVECTOR3 inside = D3DXVECTOR3(64, 32, 64) * scale;
    const D3DXVECTOR3 d = D3DXVECTOR3(64, 0, 0) * scale, c = D3DXVECTOR3(128, 0, 128) * scale,
                      e = D3DXVECTOR3(0, 0, 64) * scale, up = D3DXVECTOR3(0, 64, 0) * scale;
    // D, C, E first: they give the face its normal (down, out of the solid).
    ZnPolygon bottom = {d, c, e};
    const int between = corners - 3;
    for (int k = 1; k <= between; ++k)
        bottom.push_back(e + (d - e) * (static_cast<float>(k) / static_cast<float>(between + 1)));
    ZnAddPolygon(brush, bottom, inside);
    ZnAddPolygon(brush, {d + up, c + up, e + up}, inside);
    ZnAddPolygon(brush, {d, c, c + up, d + up}, inside);
    ZnAddPolygon(brush, {c, e, e + up, c + up}, inside);
    ZnAddPolygon(brush, {e, d, d + up, e + up}, inside);
    ZnFinishBrush(brush);
}

// A UV sphere of 24 slices and 16 bands (720 triangles) about centre, every corner pushed out or
// in by up to bump of the radius, drawn from a fixed seed.
inline void ZnBuildBumpySphere(ZNBRUSH &brush, const D3DXVECTOR3 &centre, float radius, float bump)
{
    constexpr int kSlices = 24, kBands = 16;
    uint32_t state = 2463534242u; // xorshift32: the same bumps on every machine
    const auto draw = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 4294967295.0 * 2.0 - 1.0;
    };
    const double pi = 3.14159265358979323846;
    const auto at = [&](double polar, double around) {
        const double r = radius * (1.0 + bump * draw());
        return centre + D3DXVECTOR3(float(r * std::sin(polar) * std::cos(around)), float(r * std::cos(polar)),
                                    float(r * std::sin(polar) * std::sin(around)));
    };
    const D3DXVECTOR3 top = at(0.0, 0.0), bottom = at(pi, 0.0);
    std::vector<std::vector<D3DXVECTOR3>> ring(kBands - 1);
    for (int b = 1; b < kBands; ++b)
        for (int s = 0; s < kSlices; ++s)
            ring[size_t(b - 1)].push_back(at(pi * b / kBands, 2.0 * pi * s / kSlices));
    for (int s = 0; s < kSlices; ++s) {
        const int t = (s + 1) % kSlices;
        ZnAddPolygon(brush, {top, ring[0][size_t(s)], ring[0][size_t(t)]}, centre);
        ZnAddPolygon(brush, {bottom, ring[kBands - 2][size_t(t)], ring[kBands - 2][size_t(s)]}, centre);
        for (size_t b = 0; b + 1 < ring.size(); ++b) {
            ZnAddPolygon(brush, {ring[b][size_t(s)], ring[b + 1][size_t(s)], ring[b + 1][size_t(t)]}, centre);
            ZnAddPolygon(brush, {ring[b][size_t(s)], ring[b + 1][size_t(t)], ring[b][size_t(t)]}, centre);
        }
    }
    ZnFinishBrush(brush);
}

// A brush of one flat face of the most vertices a face holds, in the plane y = 32: a half circle
// of radius 30 about (32, 32, 32) and one corner out at x = 100. The plane x = 64 cuts that
// corner off, and the piece of the half circle would need one vertex more than a face can hold.
inline void ZnBuildUnsplittableFan(ZNBRUSH &brush)
{
    const short n = 0x7FFF;
    ZNFACE *f = brush.AddFace(n);
    for (short k = 0; k < n - 1; ++k) {
        const double a = 3.14159265358979323846 * (0.5 + static_cast<double>(k) / (n - 2));
        f->SetVertex(k, D3DXVECTOR3(32.0f + 30.0f * static_cast<float>(std::cos(a)), 32.0f,
                                    32.0f + 30.0f * static_cast<float>(std::sin(a))));
    }
    f->SetVertex(static_cast<short>(n - 1), D3DXVECTOR3(100, 32, 32));
    brush.CalculateFaceNormals();
    brush.UpdateBoundingBox();
}

// An upright cylinder (axis along y) of `sides` sides around the base centre. Faces in the
// order: the side quads (side i spans the angles i and i + 1, starting on +x), the bottom cap,
// the top cap.
inline void ZnBuildCylinder(ZNBRUSH &brush, const D3DXVECTOR3 &base, float radius, float height, int sides = 16)
{
    const D3DXVECTOR3 inside = base + D3DXVECTOR3(0, height * 0.5f, 0);
    auto corner = [&](int i, float y) {
        const double a = 2.0 * 3.14159265358979323846 * (i % sides) / sides;
        return D3DXVECTOR3(base.x + radius * static_cast<float>(std::cos(a)), base.y + y,
                           base.z + radius * static_cast<float>(std::sin(a)));
    };
    for (int i = 0; i < sides; ++i)
        ZnAddPolygon(brush, {corner(i, 0), corner(i + 1, 0), corner(i + 1, height), corner(i, height)}, inside);
    ZnPolygon bottom, top;
    for (int i = 0; i < sides; ++i) {
        bottom.push_back(corner(i, 0));
        top.push_back(corner(i, height));
    }
    ZnAddPolygon(brush, bottom, inside);
    ZnAddPolygon(brush, top, inside);
    ZnFinishBrush(brush);
}

// A flat grid of cols × rows unit squares in the plane y = 0, each split into two triangles
// (2 × cols × rows faces, square by square): the positions only, without the derived data.
inline void ZnAddTriangleGrid(ZNBRUSH &brush, int cols, int rows)
{
    const DWORD first = brush.GetFaceCount();
    brush.AddFaces(static_cast<DWORD>(2 * cols * rows), 3);
    DWORD f = first;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const float x = static_cast<float>(c), z = static_cast<float>(r);
            const D3DXVECTOR3 a(x, 0, z), b(x + 1, 0, z), d(x, 0, z + 1), e(x + 1, 0, z + 1);
            ZNFACE *lower = brush.GetFace(f++);
            lower->SetVertex(0, a);
            lower->SetVertex(1, d);
            lower->SetVertex(2, b);
            ZNFACE *upper = brush.GetFace(f++);
            upper->SetVertex(0, b);
            upper->SetVertex(1, d);
            upper->SetVertex(2, e);
        }
}

// A cone of `sides` triangles from the base circle (radius, y = 0, around the y axis) up to the
// apex at height, closed by a fan of as many triangles to the base centre (2 × sides faces; the
// apex and the base centre are each shared by `sides` faces): the positions only, without the
// derived data.
inline void ZnAddTriangleCone(ZNBRUSH &brush, int sides, float radius, float height)
{
    const DWORD first = brush.GetFaceCount();
    brush.AddFaces(static_cast<DWORD>(2 * sides), 3);
    auto rim = [&](int i) {
        const double a = 2.0 * 3.14159265358979323846 * (i % sides) / sides;
        return D3DXVECTOR3(radius * static_cast<float>(std::cos(a)), 0, radius * static_cast<float>(std::sin(a)));
    };
    const D3DXVECTOR3 apex(0, height, 0), centre(0, 0, 0);
    for (int i = 0; i < sides; ++i) {
        ZNFACE *side = brush.GetFace(first + static_cast<DWORD>(i));
        side->SetVertex(0, rim(i));
        side->SetVertex(1, apex);
        side->SetVertex(2, rim(i + 1));
        ZNFACE *base = brush.GetFace(first + static_cast<DWORD>(sides + i));
        base->SetVertex(0, rim(i));
        base->SetVertex(1, rim(i + 1));
        base->SetVertex(2, centre);
    }
}

// The vertex normals of every corner, face by face.
inline std::vector<D3DXVECTOR3> ZnVertexNormals(const ZNBRUSH &brush)
{
    std::vector<D3DXVECTOR3> out;
    for (DWORD f = 0; f < brush.GetFaceCount(); ++f)
        for (short j = 0; j < brush.GetFace(f)->GetVertexCount(); ++j)
            out.push_back(brush.GetFace(f)->GetVertexNormal(j));
    return out;
}

// One of three 2-unit shapes at lo, by n: a box, a wedge or an eight-sided cylinder (the mixed
// scenes of the benchmarks).
inline void ZnBuildMixedShape(ZNBRUSH &brush, int n, const D3DXVECTOR3 &lo)
{
    if (n % 3 == 0)
        ZnBuildBox(brush, lo, lo + D3DXVECTOR3(2, 2, 2));
    else if (n % 3 == 1)
        ZnBuildWedge(brush, lo, lo + D3DXVECTOR3(2, 2, 2));
    else
        ZnBuildCylinder(brush, lo, 1.0f, 2.0f, 8);
}

// A prism 40 high over a four-sided outline of which one corner is doubled: two corners lie
// within rounding of each other, as a move or turn of a carved piece leaves them. Faces: the top
// (+y, the five corners), the bottom, then the sides, the one between the twins no wider than
// rounding. Whether a face like the top is drawn as a fan or cut into a list follows the rounding
// of its corners: cut anew, this top gives a list.
inline void ZnBuildTwinCornerPrism(ZNBRUSH &brush)
{
    const float outline[5][2] = {{50.935062408447266f, 156.54595947265625f}, {39.15594482421875f, 158.53890991210938f},
                                 {40.7939338684082f, 167.4525146484375f},    {52.93927764892578f, 167.4525146484375f},
                                 {50.93506622314453f, 156.54598999023438f}};
    const D3DXVECTOR3 inside(46, 20, 162);
    ZnPolygon upper, lower;
    for (const auto &c : outline) {
        upper.emplace_back(c[0], 40.0f, c[1]);
        lower.emplace_back(c[0], 0.0f, c[1]);
    }
    ZnAddPolygon(brush, upper, inside);
    ZnAddPolygon(brush, lower, inside);
    for (size_t k = 0; k < 5; ++k)
        ZnAddPolygon(brush, {lower[k], lower[(k + 1) % 5], upper[(k + 1) % 5], upper[k]}, inside);
    ZnFinishBrush(brush);
    brush.BuildTriIndices();
}
