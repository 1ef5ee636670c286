/*
 * Lets one mesh chunk's children be read apart from the main walk, by a reader sharing the loading
 * scene's memory image. HoldsFaceDataOnly inspects the image bytes directly and applies the
 * framing checks that ReadChunkHeader would. It accepts only a surface level whose own children
 * are extra face information, vertex components or index lists, none of them with children. Read
 * then points this reader's stream at the image, pushes a copy of the mesh chunk's record and
 * walks its children with ReadChunks, keeping any failure in the ZNDEFERREDMESH instead of
 * throwing.
 */
#include "fileio/iwf_mesh_reader.h"

#include <memory>
#include <new>

#include "fileio/stream_io.h"

namespace
{

// The chunk headers of one level inside [at, limit) as the walk would open them; false for
// anything the walk would refuse or whose children are not face data.
bool LevelHoldsFaceData(const BYTE *image, int64_t size, int64_t at, int64_t limit, int level)
{
    // The level's end must lie inside the image before any header is read.
    if (limit > size)
        return false;
    for (;;) {
        if (at < 0 || at + IWF_CHUNK_BASE_SIZE > limit)
            return false;
        const BYTE *header = image + at;
        if (ZnGetU32LE(header) != IWF_CHUNK_HEAD)
            return false;
        const WORD id = ZnGetU16LE(header + 4);
        const DWORD length = ZnGetU32LE(header + 6);
        const DWORD dataLength = ZnGetU32LE(header + 10);
        const int64_t headerSize = IWF_CHUNK_BASE_SIZE + header[14];
        if (dataLength > length)
            return false;
        // This is where the chunk's footer begins; with its 6 bytes it must end by the level's
        // limit.
        const int64_t footer = at + headerSize + static_cast<int64_t>(length);
        if (footer + IWF_FOOTER_SIZE > limit)
            return false;
        if (level == 1) {
            if (id != CHUNK_SURFACE)
                return false;
            // The surface's own children: face information, vertices and indices only.
            if (dataLength < length) {
                const int64_t first = at + headerSize + dataLength;
                // Recurses only when the first child starts with a chunk tag, since the walk takes
                // any other bytes as no children.
                if (first + 4 <= footer && ZnGetU32LE(image + first) == IWF_CHUNK_HEAD &&
                    !LevelHoldsFaceData(image, size, first, at + headerSize + length, 2))
                    return false;
            }
        } else if (id != CHUNK_EXTRA_FACE_INFO && id != CHUNK_VERTEXCOMPONENTS && id != CHUNK_INDICES) {
            return false;
        } else if (dataLength < length) {
            return false; // their readers do not walk children; keep such oddities in the walk
        }
        if (ZnGetU32LE(image + footer) != IWF_CHUNK_FOOT)
            return false;
        // The last sibling ends an accepted level; otherwise the next header follows right after
        // this footer.
        if (ZnGetU16LE(image + footer + 4) == IWF_CHUNK_LAST)
            return true;
        at = footer + IWF_FOOTER_SIZE;
    }
}

} // namespace

CZNIWFMeshReader::~CZNIWFMeshReader()
{
    // The records are copies: the materials they name belong to the loading scene.
    m_MaterialRefs.clear();
    m_TextureRefs.clear();
}

bool CZNIWFMeshReader::HoldsFaceDataOnly(const BYTE *image, int64_t size, const IWFCHUNK &mesh)
{
    if (!image || mesh.DataLength > mesh.Length)
        return false;
    const int64_t headerEnd = mesh.StartPos + GetChunkHeaderSize(&mesh);
    if (mesh.DataLength == mesh.Length)
        return true; // no children
    const int64_t first = headerEnd + mesh.DataLength;
    const int64_t limit = headerEnd + mesh.Length;
    // The level's bounds must lie inside the image.
    if (first < 0 || first + 4 > size || limit > size)
        return false;
    // The walk takes a level that does not begin with a chunk tag as empty.
    if (ZnGetU32LE(image + first) != IWF_CHUNK_HEAD)
        return true;
    return LevelHoldsFaceData(image, size, first, limit, 1);
}

void CZNIWFMeshReader::Read(const CZNIWFScene &source, ZNDEFERREDMESH &mesh) noexcept
{
    try {
        CZNMemoryStreamIO *image = source.m_InPlace;
        if (!image)
            Throw(ZNERR_NOT_OPEN);
        // The copied records and the stream over the image are refreshed only when the source, its
        // buffer or the record generation changed.
        if (m_Source != &source || m_Bytes != image->GetBuffer() || m_Generation != mesh.Generation) {
            m_TextureRefs = source.m_TextureRefs;
            m_MaterialRefs = source.m_MaterialRefs;
            m_Silent = source.m_Silent;
            SetAuthorId(source.m_AuthorId, source.m_AuthorIdLength);
            m_Image.Close();
            if (!m_Image.Open(image->GetBuffer(), static_cast<DWORD>(image->GetLength()), ZNSTREAM_READ, false))
                Throw(ZNERR_NOT_OPEN);
            m_Source = &source;
            m_Bytes = image->GetBuffer();
            m_Generation = mesh.Generation;
        }
        // State is set directly rather than through Open, so no file header is checked; clearing
        // the window, finisher and thumbnail makes ReadBody take its in-place path and
        // ProcessChunk its normal switch.
        m_Mode = IWF_MODE_READ;
        m_Stream = &m_Image;
        m_InPlace = &m_Image;
        m_Window = nullptr;
        m_Finisher = nullptr;
        m_Thumbnail = nullptr;
        FreeChunks();
        // The copied mesh record becomes the open chunk whose children ReadChunks walks.
        auto *chunk = new (std::nothrow) IWFCHUNK(mesh.Chunk);
        if (!chunk)
            Throw(ZNERR_OUT_OF_MEMORY);
        m_Depth = mesh.Depth ? mesh.Depth - 1 : 0;
        PushChunk(chunk);

        IWFPARENTCONTEXT children;
        children.ParentId = CHUNK_MESH;
        children.Object = mesh.Brush;
        children.Matrix = mesh.HasMatrix ? &mesh.Matrix : nullptr;
        children.ReadState = &mesh.State;
        ReadChunks(&children);
    } catch (const std::bad_alloc &) {
        mesh.Failed = true;
        mesh.Failure = std::make_exception_ptr(ZnErrorAsThrown(ZNERR_OUT_OF_MEMORY));
    } catch (...) {
        mesh.Failed = true;
        mesh.Failure = std::current_exception();
    }
    // Frees the copied mesh record on success and failure alike.
    FreeChunks();
}
