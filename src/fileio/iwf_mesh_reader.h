#pragma once

// CZNIWFMeshReader: reads the child chunks of one mesh (its surface with the faces' extra
// information, vertices and index lists) out of the memory image another scene is loading, so
// that a large load can read its meshes on helper threads. The loading scene reads each mesh's
// own data itself, lists the brush in file order and hands the rest over as a ZNDEFERREDMESH
// when the children hold nothing but face data; everything else stays with the loading scene.
//
// A reader is kept by one thread; its own stream walks the shared image, and it takes copies of
// the loading scene's texture and material records, so helpers never touch the scene's state.
#include <exception>

#include "fileio/iwf_scene.h"
#include "fileio/memory_stream_io.h"

// A mesh whose children are read apart from the walk of the file: the brush with its own data
// read, the mesh chunk's record and what the walk hands to its children. The reader fills in the
// read state and, on failure, what was thrown.
struct ZNDEFERREDMESH {
    ZNBRUSH *Brush = nullptr;
    IWFCHUNK Chunk;    // the mesh chunk (its links cleared)
    DWORD Depth = 0;   // the walk's nesting depth with the mesh chunk open
    D3DXMATRIX Matrix; // valid when HasMatrix
    bool HasMatrix = false;
    unsigned Generation = 0; // the loading scene's record tables the faces resolve against
    ZNMESHREADSTATE State;
    BYTE Reader = 0; // the finisher's number of the thread that read it (0: the loading thread)
    bool Failed = false;
    std::exception_ptr Failure;
};

class CZNIWFMeshReader : public CZNIWFScene
{
public:
    CZNIWFMeshReader() = default;
    ~CZNIWFMeshReader() override;

    // Reads the children of mesh from the image source is loading; a failure is kept in mesh
    // (memory running out as the code 0x896707D0), never thrown.
    void Read(const CZNIWFScene &source, ZNDEFERREDMESH &mesh) noexcept;

    // Whether the children of the open mesh chunk of an image hold face data only: a surface
    // whose own children are extra face information, vertex components and index lists, all of
    // them framed well. Anything else (or a frame that would fail) keeps the mesh in the walk,
    // whose readers then act or fail exactly as they always do.
    static bool HoldsFaceDataOnly(const BYTE *image, int64_t size, const IWFCHUNK &mesh);

private:
    CZNMemoryStreamIO m_Image;
    const CZNIWFScene *m_Source = nullptr;
    const BYTE *m_Bytes = nullptr;
    unsigned m_Generation = 0;
};
