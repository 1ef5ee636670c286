#include "render/draw_batcher.h"

#include <cstring>

#include "platform/d3d9/direct3d_base_texture9.h"
#include "platform/d3d9/direct3d_device9.h"

CZNDrawBatcher::Key CZNDrawBatcher::CurrentKey(IDirect3DDevice9 *device, DWORD fvf, DWORD stride)
{
    Key key;
    std::memset(&key, 0, sizeof key);
    key.Fvf = fvf;
    key.Stride = stride;
    device->GetRenderState(D3DRS_CULLMODE, &key.CullMode);
    IDirect3DBaseTexture9 *texture = nullptr;
    device->GetTexture(0, &texture);
    if (texture)
        texture->Release();
    key.Texture = texture;
    device->GetMaterial(&key.Material);
    device->GetTransform(D3DTS_WORLD, &key.World);
    return key;
}

namespace
{
// The key's 64-bit words (CurrentKey zeroes the padding) folded in four independent lanes, so that
// the multiplications do not wait on each other, then mixed.
uint64_t HashKey(const CZNDrawBatcher::Key &key)
{
    constexpr size_t kWords = sizeof key / sizeof(uint64_t);
    static_assert(sizeof key % sizeof(uint64_t) == 0);
    const auto *bytes = reinterpret_cast<const uint8_t *>(&key);
    uint64_t lane[4] = {14695981039346656037ull, 0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull};
    for (size_t i = 0; i < kWords; ++i) {
        uint64_t word;
        std::memcpy(&word, bytes + i * sizeof word, sizeof word);
        lane[i % 4] = (lane[i % 4] ^ word) * 1099511628211ull;
    }
    uint64_t hash = lane[0] ^ (lane[1] * 0x9E3779B97F4A7C15ull) ^ (lane[2] * 0xC2B2AE3D27D4EB4Full) ^
                    (lane[3] * 0x165667B19E3779F9ull);
    return hash ^ (hash >> 29);
}
} // namespace

CZNDrawBatcher::Bucket &CZNDrawBatcher::Find(const Key &key)
{
    if (m_Last < m_Buckets.size() && std::memcmp(&m_Buckets[m_Last].State, &key, sizeof key) == 0)
        return m_Buckets[m_Last];
    const uint64_t hash = HashKey(key);
    for (size_t i = 0; i < m_Buckets.size(); ++i)
        if (m_Buckets[i].Hash == hash && std::memcmp(&m_Buckets[i].State, &key, sizeof key) == 0) {
            m_Last = i;
            return m_Buckets[i];
        }
    m_Buckets.push_back(Bucket{key, hash, {}, false, {}, {}, {}});
    SetEye(m_Buckets.back());
    m_Last = m_Buckets.size() - 1;
    return m_Buckets.back();
}

CZNDrawBatcher::Bucket &CZNDrawBatcher::Current(IDirect3DDevice9 *device, DWORD fvf, DWORD stride)
{
    const DWORD revision = device->GetStateRevision();
    if (m_LastDevice == device && m_LastRevision == revision && m_LastFvf == fvf && m_LastStride == stride &&
        m_Last < m_Buckets.size())
        return m_Buckets[m_Last];
    Bucket &bucket = Find(CurrentKey(device, fvf, stride));
    m_LastDevice = device;
    m_LastRevision = revision;
    m_LastFvf = fvf;
    m_LastStride = stride;
    return bucket;
}

void CZNDrawBatcher::Begin(IDirect3DDevice9 *device)
{
    m_LastDevice = nullptr;
    m_Culling = device != nullptr;
    if (!m_Culling)
        return;
    device->GetTransform(D3DTS_VIEW, &m_View);
    device->GetTransform(D3DTS_PROJECTION, &m_Projection);
    for (Bucket &bucket : m_Buckets)
        SetEye(bucket);
}

// Clip x, y and w are affine in the vertex position p: [p, 1] times the columns 0, 1 and 3 of the
// whole transform. The triangle's signed area on the screen has the sign of the determinant of its
// three (x, y, w) rows, which is -n . (e.xyz - e.w * p0) with n = (p1 - p0) x (p2 - p0) and e the
// point that all three columns send to zero (the eye, at infinity for a parallel projection). The
// sign holds for the part of the triangle in front of the eye, which is all that is drawn.
void CZNDrawBatcher::SetEye(Bucket &bucket) const
{
    std::memset(bucket.Eye, 0, sizeof bucket.Eye);
    bucket.Culls = false;
    const Key &k = bucket.State;
    if (!m_Culling || (k.Fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || k.Stride < 12 ||
        (k.CullMode != D3DCULL_CCW && k.CullMode != D3DCULL_CW))
        return;
    D3DXMATRIX worldView, whole;
    D3DXMatrixMultiply(&worldView, &k.World, &m_View);
    D3DXMatrixMultiply(&whole, &worldView, &m_Projection);
    double c[4][3];
    for (int r = 0; r < 4; ++r) {
        c[r][0] = whole.m[r][0];
        c[r][1] = whole.m[r][1];
        c[r][2] = whole.m[r][3];
    }
    auto det3 = [&c](int a, int b, int d) {
        return c[a][0] * (c[b][1] * c[d][2] - c[b][2] * c[d][1]) - c[a][1] * (c[b][0] * c[d][2] - c[b][2] * c[d][0]) +
               c[a][2] * (c[b][0] * c[d][1] - c[b][1] * c[d][0]);
    };
    // Front faces turn clockwise on the screen: D3DCULL_CCW culls a positive screen area.
    const double sign = k.CullMode == D3DCULL_CCW ? 1.0 : -1.0;
    bucket.Eye[0] = static_cast<float>(-sign * det3(1, 2, 3));
    bucket.Eye[1] = static_cast<float>(sign * det3(0, 2, 3));
    bucket.Eye[2] = static_cast<float>(-sign * det3(0, 1, 3));
    bucket.Eye[3] = static_cast<float>(sign * det3(0, 1, 2));
    bucket.Culls = true;
}

namespace
{
// The eye seen from a triangle's first corner p0: d = e.xyz - e.w * p0, and its squared length.
struct EyeFrom {
    double d[3];
    double length2;
};

EyeFrom EyeFromCorner(const float *e, const float *p0)
{
    EyeFrom from;
    from.d[0] = e[0] - double(e[3]) * p0[0];
    from.d[1] = e[1] - double(e[3]) * p0[1];
    from.d[2] = e[2] - double(e[3]) * p0[2];
    from.length2 = from.d[0] * from.d[0] + from.d[1] * from.d[1] + from.d[2] * from.d[2];
    return from;
}

// Whether triangle p0, p1, p2 turns its back on the eye, as seen from p0, by more than about half
// a degree: one nearly edge-on is left to the rasteriser, whose rounding of the corners decides it.
inline bool TurnedAway(const EyeFrom &eye, const float *p0, const float *p1, const float *p2)
{
    const float u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const double n[3] = {double(u[1]) * v[2] - double(u[2]) * v[1], double(u[2]) * v[0] - double(u[0]) * v[2],
                         double(u[0]) * v[1] - double(u[1]) * v[0]};
    const double t = n[0] * eye.d[0] + n[1] * eye.d[1] + n[2] * eye.d[2];
    if (!(t < 0.0))
        return false;
    constexpr double kMargin = 0.01;
    return t * t > kMargin * kMargin * (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) * eye.length2;
}

// The position of vertex i: its first three floats.
inline void Position(const uint8_t *vertices, DWORD stride, uint32_t i, float *p)
{
    std::memcpy(p, vertices + static_cast<size_t>(i) * stride, 3 * sizeof(float));
}
} // namespace

bool CZNDrawBatcher::FacesAway(const Bucket &bucket, const uint8_t *vertices, DWORD stride, uint32_t a, uint32_t b,
                               uint32_t c)
{
    float p[3][3];
    Position(vertices, stride, a, p[0]);
    Position(vertices, stride, b, p[1]);
    Position(vertices, stride, c, p[2]);
    return TurnedAway(EyeFromCorner(bucket.Eye, p[0]), p[0], p[1], p[2]);
}

uint16_t CZNDrawBatcher::Reserve(Bucket &bucket, DWORD count)
{
    const size_t vertices = bucket.Vertices.size() / bucket.State.Stride;
    if (bucket.Runs.empty() || vertices - bucket.Runs.back().Vertex + count > kRunVertices)
        bucket.Runs.push_back(Run{vertices, bucket.Indices.size()});
    return static_cast<uint16_t>(vertices - bucket.Runs.back().Vertex);
}

void CZNDrawBatcher::AddFan(IDirect3DDevice9 *device, DWORD fvf, DWORD stride, const void *vertices, DWORD count)
{
    if (!device || !vertices || count < 3 || count > kRunVertices || stride == 0)
        return;
    Bucket &bucket = Current(device, fvf, stride);
    const Key &key = bucket.State;
    const auto *bytes = static_cast<const uint8_t *>(vertices);
    if (bucket.Culls) {
        // Every triangle of the fan starts at vertex 0: the eye is seen from there once.
        float p0[3], p1[3], p2[3];
        Position(bytes, key.Stride, 0, p0);
        Position(bytes, key.Stride, 1, p2);
        const EyeFrom eye = EyeFromCorner(bucket.Eye, p0);
        m_Kept.clear();
        for (uint32_t i = 1; i + 1 < count; ++i) {
            std::memcpy(p1, p2, sizeof p1);
            Position(bytes, key.Stride, i + 1, p2);
            if (!TurnedAway(eye, p0, p1, p2))
                m_Kept.insert(m_Kept.end(), {0u, i, i + 1});
        }
        if (m_Kept.empty())
            return;
        if (m_Kept.size() < static_cast<size_t>(count - 2) * 3) {
            Append(bucket, bytes, count, m_Kept.data(), m_Kept.size());
            return;
        }
    }
    const uint16_t base = Reserve(bucket, count);
    bucket.Vertices.insert(bucket.Vertices.end(), bytes, bytes + static_cast<size_t>(count) * key.Stride);
    const size_t at = bucket.Indices.size();
    bucket.Indices.resize(at + static_cast<size_t>(count - 2) * 3);
    uint16_t *index = bucket.Indices.data() + at;
    for (uint32_t i = 1; i + 1 < count; ++i, index += 3) {
        index[0] = base;
        index[1] = static_cast<uint16_t>(base + i);
        index[2] = static_cast<uint16_t>(base + i + 1);
    }
}

void CZNDrawBatcher::Append(Bucket &bucket, const uint8_t *vertices, DWORD vertexCount, const uint32_t *indices,
                            size_t count)
{
    const uint16_t base = Reserve(bucket, vertexCount);
    bucket.Vertices.insert(bucket.Vertices.end(), vertices,
                           vertices + static_cast<size_t>(vertexCount) * bucket.State.Stride);
    const size_t at = bucket.Indices.size();
    bucket.Indices.resize(at + count);
    uint16_t *out = bucket.Indices.data() + at;
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint16_t>(base + indices[i]);
}

void CZNDrawBatcher::AddTriangles(IDirect3DDevice9 *device, DWORD fvf, DWORD stride, const void *vertices,
                                  DWORD vertexCount, const WORD *indices, DWORD triangles)
{
    if (!device || !vertices || !indices || vertexCount < 3 || vertexCount > kRunVertices || triangles == 0 ||
        stride == 0)
        return;
    const size_t count = static_cast<size_t>(triangles) * 3;
    for (size_t i = 0; i < count; ++i)
        if (indices[i] >= vertexCount)
            return;
    Bucket &bucket = Current(device, fvf, stride);
    const Key &key = bucket.State;
    const auto *bytes = static_cast<const uint8_t *>(vertices);
    m_Kept.clear();
    for (size_t i = 0; i < count; i += 3)
        if (!bucket.Culls || !FacesAway(bucket, bytes, key.Stride, indices[i], indices[i + 1], indices[i + 2]))
            m_Kept.insert(m_Kept.end(), {indices[i], indices[i + 1], indices[i + 2]});
    if (!m_Kept.empty())
        Append(bucket, bytes, vertexCount, m_Kept.data(), m_Kept.size());
}

bool CZNDrawBatcher::IsEmpty() const
{
    for (const Bucket &bucket : m_Buckets)
        if (!bucket.Indices.empty())
            return false;
    return true;
}

void CZNDrawBatcher::Flush(IDirect3DDevice9 *device)
{
    if (!device || IsEmpty()) {
        m_Culling = false;
        m_LastDevice = nullptr;
        for (Bucket &bucket : m_Buckets) {
            bucket.Culls = false;
            bucket.Vertices.clear();
            bucket.Indices.clear();
            bucket.Runs.clear();
        }
        return;
    }
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    const Key saved = CurrentKey(device, fvf, 0);
    // The triangles were culled for the view and projection of Begin: they are drawn with them.
    D3DXMATRIX savedView, savedProjection;
    device->GetTransform(D3DTS_VIEW, &savedView);
    device->GetTransform(D3DTS_PROJECTION, &savedProjection);
    const bool otherView = m_Culling && (std::memcmp(&savedView, &m_View, sizeof m_View) != 0 ||
                                         std::memcmp(&savedProjection, &m_Projection, sizeof m_Projection) != 0);
    if (otherView) {
        device->SetTransform(D3DTS_VIEW, &m_View);
        device->SetTransform(D3DTS_PROJECTION, &m_Projection);
    }
    IDirect3DBaseTexture9 *savedTexture = nullptr;
    device->GetTexture(0, &savedTexture); // held while other textures are bound

    // States not used this time are dropped, so that the search stays short.
    std::vector<Bucket> kept;
    for (Bucket &bucket : m_Buckets) {
        if (bucket.Indices.empty())
            continue;
        const Key &k = bucket.State;
        device->SetFVF(k.Fvf);
        device->SetRenderState(D3DRS_CULLMODE, k.CullMode);
        device->SetTexture(0, k.Texture);
        device->SetMaterial(&k.Material);
        device->SetTransform(D3DTS_WORLD, &k.World);
        const size_t vertexCount = bucket.Vertices.size() / k.Stride;
        for (size_t r = 0; r < bucket.Runs.size(); ++r) {
            const Run &run = bucket.Runs[r];
            const bool last = r + 1 == bucket.Runs.size();
            const size_t vertices = (last ? vertexCount : bucket.Runs[r + 1].Vertex) - run.Vertex;
            const size_t indices = (last ? bucket.Indices.size() : bucket.Runs[r + 1].Index) - run.Index;
            device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertices),
                                           static_cast<UINT>(indices / 3), bucket.Indices.data() + run.Index,
                                           D3DFMT_INDEX16, bucket.Vertices.data() + run.Vertex * k.Stride, k.Stride);
        }
        bucket.Vertices.clear();
        bucket.Indices.clear();
        bucket.Runs.clear();
        bucket.Culls = false;
        kept.push_back(std::move(bucket));
    }
    m_Buckets = std::move(kept);
    m_Last = 0;
    m_LastDevice = nullptr;

    device->SetFVF(saved.Fvf);
    device->SetRenderState(D3DRS_CULLMODE, saved.CullMode);
    device->SetTexture(0, savedTexture);
    if (savedTexture)
        savedTexture->Release();
    device->SetMaterial(&saved.Material);
    device->SetTransform(D3DTS_WORLD, &saved.World);
    if (otherView) {
        device->SetTransform(D3DTS_VIEW, &savedView);
        device->SetTransform(D3DTS_PROJECTION, &savedProjection);
    }
    m_Culling = false;
}
