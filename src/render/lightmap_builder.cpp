/*
 * Bakes a colour light map for each face of the selected brushes and uploads each map as a
 * Direct3D texture. Build drops earlier results, gathers point-light blocks from the entity list
 * and then builds the faces of each selected brush. For each face, BuildFace projects it onto its
 * major axis plane, writes its second texture coordinates, sizes the map from the face's extent
 * and lights each texel through LightTexel, which tests occlusion against the faces of the brushes
 * in m_Scene. The scene pointer is set only while faces are built. CreateTextures then makes one
 * texture per map, and any failure releases everything built so far.
 */
#include "render/lightmap_builder.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/editor_app.h"
#include "platform/d3d9/direct3d_device9.h"
#include "platform/d3d9/direct3d_surface9.h"
#include "platform/d3d9/direct3d_texture9.h"
#include "platform/d3dx/d3dx_texture.h"
#include "render/direct3d.h"
#include "scene/brush.h"
#include "scene/entity.h"
#include "scene/face.h"
#include "scene/geometry.h"
#include "scene/light_block.h"
#include "scene/selection_entry.h"

namespace
{
// The light block's fields this builder reads end with the range.
constexpr DWORD kMinLightBlock = ZnLightBlock::kRangeOffset + sizeof(float);

using ZnLightBlock::FloatAt;
using ZnLightBlock::kDiffuseOffset;
using ZnLightBlock::KindOf;
using ZnLightBlock::kPositionOffset;
using ZnLightBlock::kRangeOffset;

// Maps 0..1 to 0..255 by truncation, with values above 1 saturating: 0.5 gives 127 and 1.7 gives
// 255.
BYTE ToByte(float channel)
{
    // Clamped first, so neither NaN nor a negative value reaches the conversion.
    if (!(channel > 0.0f))
        return 0;
    return static_cast<BYTE>(std::min(channel, 1.0f) * 255.0f);
}

// The face's plane solved for the coordinate of the major axis at (u, v).
bool PlanePoint(int axis, const D3DXVECTOR3 &n, float d, float u, float v, D3DXVECTOR3 *p)
{
    // Solves n·p = d for the coordinate that (u, v) leaves out: axis 3 puts u and v in x and y,
    // axis 1 in x and z, and axis 2 in z and y, matching RawCoordinates. A zero normal component
    // on the solved axis, or any other axis value, returns false and leaves *p untouched, and
    // BuildFace then treats the face as unlit.
    switch (axis) {
    case 3: // z: (x, y)
        if (n.z == 0.0f)
            return false;
        *p = D3DXVECTOR3(u, v, (d - n.x * u - n.y * v) / n.z);
        return true;
    case 1: // y: (x, z)
        if (n.y == 0.0f)
            return false;
        *p = D3DXVECTOR3(u, (d - n.x * u - n.z * v) / n.y, v);
        return true;
    case 2: // x: (z, y)
        if (n.x == 0.0f)
            return false;
        *p = D3DXVECTOR3((d - n.z * u - n.y * v) / n.x, v, u);
        return true;
    default:
        return false;
    }
}

// Projects a vertex onto the same plane pairs as PlanePoint; every axis other than 1 and 2 falls
// through to (x, y).
void RawCoordinates(int axis, const ZNVERTEX &v, float *u, float *w)
{
    if (axis == 2) {
        *u = v.z;
        *w = v.y;
    } else if (axis == 1) {
        *u = v.x;
        *w = v.z;
    } else {
        *u = v.x;
        *w = v.y;
    }
}
} // namespace

CZNLightmapBuilder::CZNLightmapBuilder() = default;

CZNLightmapBuilder::~CZNLightmapBuilder()
{
    Release();
}

void CZNLightmapBuilder::Release()
{
    // Each map was allocated by BuildFace and holds one texture reference; the light pointers
    // point into entity data, so they are only dropped.
    for (CZNLightMap *map : m_LightMaps) {
        if (map->Texture)
            map->Texture->Release();
        delete map;
    }
    m_LightMaps.clear();
    m_Lights.clear();
}

DWORD CZNLightmapBuilder::MapSize(float length)
{
    // Gives one texel per three units of length, clamped to 8..256 and rounded up to a power of
    // two. A length of 60 gives 20 texels and a side of 32, 10 gives 8, and 900 gives 256; NaN
    // fails the comparison and yields 8.
    const float texels = std::fabs(length) * 0.33333334f;
    DWORD size = texels > 8.0f ? (texels >= 256.0f ? 256u : static_cast<DWORD>(texels)) : 8u;
    DWORD power = 8;
    while (power < size)
        power <<= 1;
    return power;
}

void CZNLightmapBuilder::CollectLights(CZNEntity *entities)
{
    // Keeps pointers into the entities' raw blocks, so they stay valid only while that data lives;
    // only point lights with a block long enough for every field read are kept.
    m_Lights.clear();
    for (CZNEntity *entity = entities; entity; entity = entity->m_Next) {
        const BYTE *data = entity->GetData();
        if (data && entity->GetBlockSize() >= kMinLightBlock && entity->IsLightEntity() &&
            KindOf(data) == ZnLightBlock::kPoint)
            m_Lights.push_back(data);
    }
}

void CZNLightmapBuilder::LightTexel(const ZNFACE *face, const ZNBRUSH *brush, const D3DXVECTOR3 &p, BYTE *texel) const
{
    // Starts from the texel's current bytes, stored blue, green, red, and adds each visible light,
    // so callers must seed the texel with base light first.
    float red = texel[2] / 255.0f, green = texel[1] / 255.0f, blue = texel[0] / 255.0f;
    for (const BYTE *light : m_Lights) {
        if (KindOf(light) != ZnLightBlock::kPoint)
            continue;
        const D3DXVECTOR3 position(FloatAt(light, kPositionOffset), FloatAt(light, kPositionOffset + 4),
                                   FloatAt(light, kPositionOffset + 8));
        const float range = FloatAt(light, kRangeOffset);
        D3DXVECTOR3 dir = position - p;
        const float dist = D3DXVec3Length(&dir);
        // Skips a light that sits on the point itself or lies at or beyond its range; a NaN
        // distance also fails.
        if (!(dist > 0.0f) || !(dist < range))
            continue;
        dir /= dist;
        // Lights behind the face, or exactly in its plane, add nothing.
        if (!(D3DXVec3Dot(&dir, &face->m_Normal) > 0.0f))
            continue;
        bool blocked = false;
        // A light is blocked when the segment from the light to the point crosses any other face
        // of any scene brush at t below 1 and inside that face; the face being lit is excluded so
        // it cannot shadow itself.
        for (const ZNBRUSH *b = m_Scene; b && !blocked; b = b->m_Next) {
            for (DWORD i = 0; i < b->GetFaceCount() && !blocked; ++i) {
                const ZNFACE *g = b->GetFace(i);
                if (!g || g == face || g->GetVertexCount() < 3 || !g->m_Vertices)
                    continue;
                const D3DXVECTOR3 q(g->m_Vertices[0].x, g->m_Vertices[0].y, g->m_Vertices[0].z);
                D3DXVECTOR3 hit;
                float t = 1.0f;
                if (IntersectSegmentPlane(position, p, q, g->m_Normal, &hit, &t) && t < 1.0f && g->PointInside(&hit))
                    blocked = true;
            }
        }
        (void)brush;
        if (blocked)
            continue;
        // Light falls off linearly with distance: at range 100 and distance 25 the light adds 0.75
        // times its diffuse colour. Sums above 1 saturate in ToByte.
        const float share = 1.0f - dist / range;
        red += share * FloatAt(light, kDiffuseOffset);
        green += share * FloatAt(light, kDiffuseOffset + 4);
        blue += share * FloatAt(light, kDiffuseOffset + 8);
    }
    texel[2] = ToByte(red);
    texel[1] = ToByte(green);
    texel[0] = ToByte(blue);
}

void CZNLightmapBuilder::SmoothLightMap(BYTE *pixels, DWORD width, DWORD height)
{
    // Maps under three texels wide or high stay unsmoothed, and border rows and columns are never
    // written.
    if (width < 3 || height < 3)
        return;
    auto at = [&](DWORD r, DWORD c) { return pixels + (static_cast<size_t>(r) * width + c) * 3; };
    for (DWORD c = 1; c + 1 < width; ++c)
        for (DWORD r = 1; r + 1 < height; ++r)
            for (int k = 0; k < 3; ++k) {
                // Three weights of 1 and three of 2 sum to 9, so the result stays within 0..255.
                // The work is done in place column by column, so the left column already holds
                // this pass's values.
                const unsigned sum = at(r - 1, c - 1)[k] + at(r, c - 1)[k] + at(r + 1, c - 1)[k] +
                                     2u * (at(r - 1, c)[k] + at(r, c)[k] + at(r + 1, c)[k]);
                at(r, c)[k] = static_cast<BYTE>(sum / 9);
            }
}

bool CZNLightmapBuilder::BuildFace(ZNFACE *face, ZNBRUSH *brush)
{
    // The unique pointer owns the map until it is pushed onto m_LightMaps, so every early return
    // frees it.
    auto map = std::unique_ptr<CZNLightMap>(new (std::nothrow) CZNLightMap);
    if (!map)
        return false;
    const short count = face->GetVertexCount();
    const int axis = static_cast<int>(face->GetMajorAxis());
    // These are the bounds of the face's vertices projected onto its major axis plane.
    float uMin = 100000.0f, vMin = 100000.0f, uMax = -100000.0f, vMax = -100000.0f;
    for (short i = 0; i < count && face->m_Vertices; ++i) {
        float u, v;
        RawCoordinates(axis, face->m_Vertices[i], &u, &v);
        uMin = std::min(uMin, u);
        uMax = std::max(uMax, u);
        vMin = std::min(vMin, v);
        vMax = std::max(vMax, v);
    }
    for (short i = 0; i < count && face->m_Vertices; ++i) {
        float u, v;
        RawCoordinates(axis, face->m_Vertices[i], &u, &v);
        // Second texture coordinates run 0..1 across those bounds: with u from 0 to 64, a vertex
        // at 16 gets 0.25. A zero-width extent gives 0.
        face->m_Vertices[i].tu2 = uMax > uMin ? (u - uMin) / (uMax - uMin) : 0.0f;
        face->m_Vertices[i].tv2 = vMax > vMin ? (v - vMin) / (vMax - vMin) : 0.0f;
    }

    D3DXVECTOR3 o, uEnd, vEnd;
    // The corners o, uEnd and vEnd are the corners of the bounds lifted back onto the face's
    // plane, with d taken from the first vertex. A face with fewer than three vertices, or a
    // failed solve, stays unlit and gets an 8 x 8 map of base light.
    bool lit = count >= 3 && face->m_Vertices;
    if (lit) {
        const D3DXVECTOR3 first(face->m_Vertices[0].x, face->m_Vertices[0].y, face->m_Vertices[0].z);
        const float d = D3DXVec3Dot(&face->m_Normal, &first);
        lit = PlanePoint(axis, face->m_Normal, d, uMin, vMin, &o) &&
              PlanePoint(axis, face->m_Normal, d, uMax, vMin, &uEnd) &&
              PlanePoint(axis, face->m_Normal, d, uMin, vMax, &vEnd);
    }
    const D3DXVECTOR3 uEdge = lit ? uEnd - o : D3DXVECTOR3(0, 0, 0), vEdge = lit ? vEnd - o : D3DXVECTOR3(0, 0, 0);
    map->Width = MapSize(D3DXVec3Length(&uEdge));
    map->Height = MapSize(D3DXVec3Length(&vEdge));
    try {
        map->Pixels.assign(static_cast<size_t>(map->Width) * map->Height * 3, kBaseLight);
    } catch (const std::bad_alloc &) {
        return false;
    }
    // The tag is the index this map gets when it is pushed below; it is set only after allocation
    // has succeeded, and no later step can fail.
    face->m_SurfaceTag = static_cast<SHORT>(m_LightMaps.size());

    if (lit) {
        const DWORD w = map->Width, h = map->Height;
        // Maps (u, v) in 0..1 across the map to a point on the face's plane.
        auto point = [&](float u, float v) { return o + u * uEdge + v * vEdge; };
        BYTE *pixels = map->Pixels.data();
        // Samples each texel at its centre: with w = 8, column 0 lies at u = 0.0625.
        for (DWORD r = 0; r < h; ++r)
            for (DWORD c = 0; c < w; ++c)
                LightTexel(face, brush, point((c + 0.5f) / w, (r + 0.5f) / h),
                           pixels + (static_cast<size_t>(r) * w + c) * 3);
        for (int pass = 0; pass < 4; ++pass)
            SmoothLightMap(pixels, w, h);
        // Border texels take half of the light just outside the map.
        for (DWORD r = 0; r < h; ++r)
            for (DWORD c = 0; c < w; ++c) {
                BYTE *texel = pixels + (static_cast<size_t>(r) * w + c) * 3;
                BYTE sample[3] = {kBaseLight, kBaseLight, kBaseLight};
                auto blend = [&](float u, float v) {
                    LightTexel(face, brush, point(u, v), sample);
                    for (int k = 0; k < 3; ++k)
                        texel[k] = static_cast<BYTE>((texel[k] + sample[k]) / 2);
                };
                // Corner texels pass through both a column blend and a row blend, so their own
                // value keeps only a quarter of the weight.
                if (c == 0)
                    blend(-0.5f / w, (r + 0.5f) / h);
                else if (c == w - 1)
                    blend((w + 0.5f) / w, (r + 0.5f) / h);
                if (r == 0)
                    blend((c + 0.5f) / w, -0.5f / h);
                else if (r == h - 1)
                    blend((c + 0.5f) / w, (h + 0.5f) / h);
            }
    }
    m_LightMaps.push_back(map.release());
    return true;
}

bool CZNLightmapBuilder::Build(const std::vector<ZNSELECTIONENTRY> &entries, ZNBRUSH *brushes, CZNEntity *entities)
{
    // Previous maps and textures are dropped first, so a failed build leaves none behind.
    Release();
    CZN3D *d3d = GetEditorApp()->Get3D();
    if (!d3d || !d3d->GetDevice())
        return false;
    CollectLights(entities);
    m_Scene = brushes;
    bool ok = true;
    for (const ZNSELECTIONENTRY &entry : entries) {
        if (entry.Type != ZNSELECT_BRUSH || !entry.Object)
            continue;
        ZNBRUSH *brush = reinterpret_cast<ZNBRUSH *>(entry.Object);
        // The first failed face stops all further face building.
        for (DWORD i = 0; i < brush->GetFaceCount() && ok; ++i)
            if (ZNFACE *face = brush->GetFace(i))
                ok = BuildFace(face, brush);
    }
    m_Scene = nullptr;
    // Any failure releases every map and texture made so far.
    if (!ok || !CreateTextures()) {
        Release();
        return false;
    }
    return true;
}

bool CZNLightmapBuilder::CreateTextures()
{
    IDirect3DDevice9 *device = GetEditorApp()->Get3D()->GetDevice();
    D3DCAPS9 caps{};
    if (!device || FAILED(device->GetDeviceCaps(&caps)))
        return false;
    for (CZNLightMap *map : m_LightMaps) {
        // The size is clamped to the device maximum, rounded up to powers of two and made square
        // only when the caps demand it. Each texture has one level in the managed pool. On
        // failure, the textures already created stay on their maps for Release to free.
        DWORD w = std::min(map->Width, caps.MaxTextureWidth), h = std::min(map->Height, caps.MaxTextureHeight);
        if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
            DWORD pw = 1, ph = 1;
            while (pw < w)
                pw <<= 1;
            while (ph < h)
                ph <<= 1;
            w = pw;
            h = ph;
        }
        if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
            w = h = std::max(w, h);
        if (w == 0 || h == 0 ||
            FAILED(D3DXCreateTexture(device, w, h, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &map->Texture)))
            return false;
        IDirect3DSurface9 *surface = nullptr;
        if (FAILED(map->Texture->GetSurfaceLevel(0, &surface)))
            return false;
        const RECT source{0, 0, static_cast<LONG>(map->Width), static_cast<LONG>(map->Height)};
        // D3DFMT_R8G8B8 keeps blue, green, red in memory, the order LightTexel writes. With no
        // destination rectangle, the loader spreads the map over the whole surface with point
        // filtering when the sizes differ.
        const HRESULT loaded = D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, map->Pixels.data(), D3DFMT_R8G8B8,
                                                         map->Width * 3, nullptr, &source, D3DX_FILTER_POINT, 0);
        surface->Release();
        if (FAILED(loaded))
            return false;
    }
    return true;
}
