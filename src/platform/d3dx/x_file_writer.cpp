/*
 * Builds binary .X mesh files in memory and writes them to disk. CZNXFileWriter appends
 * little-endian tokens to a byte vector that starts with the 16-byte file header. Open and Close
 * bracket a data object, and Integers, Floats and String add counted lists.
 * D3DXSaveMeshToXInMemory walks a mesh into one Mesh object holding positions and faces, with
 * optional MeshNormals, MeshTextureCoords and a MeshMaterialList of Material objects.
 * D3DXSaveMeshToX writes those bytes to a file and leaves the reason for any failure in errno.
 */
#include "platform/d3dx/x_file_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/d3dx/d3dx_mesh.h"
#include "platform/os/byte_order.h"

namespace
{

// Token ids, written as 16-bit little-endian words.
enum : WORD {
    kName = 1,
    kString = 2,
    kIntegerList = 6,
    kFloatList = 7,
    kOpenBrace = 10,
    kCloseBrace = 11,
    kSemicolon = 20,
};

} // namespace

CZNXFileWriter::CZNXFileWriter()
{
    static constexpr char kHeader[] = "xof 0303bin 0032";
    // Exactly 16 bytes are copied, so the array's terminating null does not reach the file.
    m_Bytes.assign(kHeader, kHeader + 16);
}

void CZNXFileWriter::Token(WORD token)
{
    BYTE bytes[2];
    ZnPutU16LE(bytes, token);
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + 2);
}

void CZNXFileWriter::U32(DWORD value)
{
    BYTE bytes[4];
    ZnPutU32LE(bytes, value);
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + 4);
}

// A name is its token, a 32-bit byte count, then the bytes with no terminator.
void CZNXFileWriter::Name(std::string_view name)
{
    Token(kName);
    U32(static_cast<DWORD>(name.size()));
    m_Bytes.insert(m_Bytes.end(), name.begin(), name.end());
}

// The instance name is optional. Every Open needs a matching Close, or the braces in the file do
// not balance.
void CZNXFileWriter::Open(std::string_view type, std::string_view name)
{
    Name(type);
    if (!name.empty())
        Name(name);
    Token(kOpenBrace);
}

void CZNXFileWriter::Close()
{
    Token(kCloseBrace);
}

// The count is the number of 32-bit values that follow, not a byte count.
void CZNXFileWriter::Integers(const std::vector<DWORD> &values)
{
    Token(kIntegerList);
    U32(static_cast<DWORD>(values.size()));
    for (DWORD v : values)
        U32(v);
}

void CZNXFileWriter::Floats(const std::vector<float> &values)
{
    Token(kFloatList);
    U32(static_cast<DWORD>(values.size()));
    for (float f : values) {
        DWORD bits;
        // The float's bit pattern is written unchanged as a 32-bit word.
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
}

void CZNXFileWriter::String(std::string_view text)
{
    Token(kString);
    U32(static_cast<DWORD>(text.size()));
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    // A string ends with a separate semicolon token after its bytes.
    Token(kSemicolon);
}

HRESULT D3DXSaveMeshToXInMemory(ID3DXMesh *mesh, const D3DXMATERIAL *materials, DWORD numMaterials,
                                std::vector<BYTE> *bytes)
{
    // A non-zero material count needs a materials array; numMaterials 0 with a null array is
    // accepted.
    if (!mesh || !bytes || (numMaterials && !materials))
        return D3DERR_INVALIDCALL;
    const DWORD fvf = mesh->GetFVF();
    const DWORD stride = mesh->GetNumBytesPerVertex();
    const DWORD vertexCount = mesh->GetNumVertices();
    const DWORD faceCount = mesh->GetNumFaces();
    const bool hasNormals = (fvf & D3DFVF_NORMAL) != 0;
    // Only the first texture set is written, however many the format has.
    const bool hasUV = ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) >= 1;
    try {
        void *rawVertices = nullptr;
        DWORD *attributes = nullptr;
        // Locks on a mesh in memory cannot fail, so their results are not checked.
        mesh->LockVertexBuffer(0, &rawVertices);
        mesh->LockAttributeBuffer(0, &attributes);
        const BYTE *vertices = static_cast<const BYTE *>(rawVertices);
        // Copies `floats` floats from byte `offset` of every vertex into one flat array. With a
        // 32-byte stride, offset 12 and 3 floats, vertex 2 supplies bytes 76..87.
        auto take = [&](DWORD offset, DWORD floats) {
            std::vector<float> out(static_cast<size_t>(vertexCount) * floats);
            for (DWORD v = 0; v < vertexCount; ++v)
                std::memcpy(&out[static_cast<size_t>(v) * floats], vertices + static_cast<size_t>(v) * stride + offset,
                            4 * floats);
            return out;
        };
        // The face list is the face count, then a 3 and three indices per triangle; 2 faces take 1
        // + 4 × 2 = 9 values.
        std::vector<DWORD> faces;
        faces.reserve(1 + 4 * static_cast<size_t>(faceCount));
        faces.push_back(faceCount);
        for (DWORD f = 0; f < faceCount; ++f) {
            faces.push_back(3);
            for (DWORD c = 0; c < 3; ++c) {
                const DWORD index = mesh->GetIndex(3 * f + c);
                // An index past the last vertex fails the whole save, with *bytes untouched.
                if (index >= vertexCount)
                    return D3DERR_INVALIDCALL;
                faces.push_back(index);
            }
        }

        CZNXFileWriter out;
        out.Open("Mesh");
        // The vertex count is written as its own integer list, ahead of the flattened positions.
        out.Integers({vertexCount});
        out.Floats(take(0, 3));
        out.Integers(faces);
        if (hasNormals) {
            out.Open("MeshNormals");
            out.Integers({vertexCount});
            // Normals follow the three position floats, at offset 12. The face list is repeated
            // because the normals pair one to one with the vertices.
            out.Floats(take(12, 3));
            out.Integers(faces);
            out.Close();
        }
        if (hasUV) {
            out.Open("MeshTextureCoords");
            out.Integers({vertexCount});
            // The texture set follows the normal when there is one (offset 24), otherwise the
            // position (offset 12).
            out.Floats(take(hasNormals ? 24 : 12, 2));
            out.Close();
        }
        if (numMaterials) {
            out.Open("MeshMaterialList");
            // The list is the material count, the face count, then each face's attribute id,
            // written as it is without a check against numMaterials.
            std::vector<DWORD> list{numMaterials, faceCount};
            list.insert(list.end(), attributes, attributes + faceCount);
            out.Integers(list);
            for (DWORD i = 0; i < numMaterials; ++i) {
                const D3DMATERIAL9 &m = materials[i].MatD3D;
                out.Open("Material");
                // Eleven floats per material: diffuse RGBA, power, specular RGB and emissive RGB;
                // ambient is not written.
                out.Floats({m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a, m.Power, m.Specular.r, m.Specular.g,
                            m.Specular.b, m.Emissive.r, m.Emissive.g, m.Emissive.b});
                if (materials[i].pTextureFilename) {
                    out.Open("TextureFilename");
                    out.String(materials[i].pTextureFilename);
                    out.Close();
                }
                out.Close();
            }
            out.Close();
        }
        // This closes the Mesh object. *bytes is assigned only after it, so any failure leaves the
        // caller's vector as it was.
        out.Close();
        *bytes = out.Bytes();
    } catch (const std::bad_alloc &) {
        // Every allocation failure in the vectors ends here.
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Adjacency and effect instances are not used.
HRESULT D3DXSaveMeshToX(const char *path, ID3DXMesh *mesh, const DWORD *, const D3DXMATERIAL *materials, const void *,
                        DWORD numMaterials, DWORD format)
{
    // Cleared first, so a failure that comes from no system call leaves errno at 0.
    errno = 0;
    if (!path || format != D3DXF_FILEFORMAT_BINARY)
        return D3DERR_INVALIDCALL;
    std::vector<BYTE> bytes;
    const HRESULT hr = D3DXSaveMeshToXInMemory(mesh, materials, numMaterials, &bytes);
    if (FAILED(hr)) {
        // The in-memory build may have touched errno while allocating, so it is cleared again for
        // a non-file failure.
        errno = 0;
        return hr;
    }
    errno = 0;
    // A failed fopen returns with the errno it set.
    std::FILE *file = std::fopen(path, "wb");
    if (!file)
        return E_FAIL;
    // The first failure's error number is the one kept: the calls after it fail again or not.
    int error = 0;
    // A stream error that did not set errno is reported as EIO.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        error = errno ? errno : EIO;
    if (std::fflush(file) != 0 && !error)
        error = errno ? errno : EIO;
    // fclose runs even after an earlier failure, so the file is always closed.
    if (std::fclose(file) != 0 && !error)
        error = errno ? errno : EIO;
    // errno holds the first failure's number, or 0 on success.
    errno = error;
    return error ? E_FAIL : D3D_OK;
}
