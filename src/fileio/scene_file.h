#pragma once

// CZNSceneFile: the abstract root of every scene format (IWF, 3DS, .X). It holds the lists a
// load fills and a save reads, and the editor-options block saved with a scene. The lists point
// to objects the scene file does not own unless its Clear is asked to delete them. What its loads
// and saves use of the editor comes in the context its caller hands it.
#include <vector>

#include "fileio/scene_context.h"
#include "platform/export.h"
#include "platform/math/d3dx_math.h"
#include "platform/os/win_types.h"

class CZNStreamIO;
class CZNImage;
class CZNGROUP;
class ZNBRUSH;
class CZNOverlay;
class CZNEntity;
class CZNMATERIAL;
class CZNTexture;
class IZNReporter;
struct D3DMATERIAL9;
struct ZNSELECTIONENTRY;

// One material used by a scene.
struct ZN_API ZNMATERIALREF {
    CZNMATERIAL *Material = nullptr; // never null in a stored record
    BYTE Owned = 0;                  // the record made the material and frees it in Clear
    BYTE Created = 0;                // a reader made the material (owned or handed to the shared list)
    DWORD Index = 0;                 // position in the shared material list (silent reads: in this list)
    // Filled by the 3DS importer.
    char Name[256] = {};
    LONG TextureRef = -1; // index in the texture records, -1 for none
    float MapAmount = 0.0f;
    float SelfIllumination = 0.0f;
    BYTE TwoSided = 0;
};

// One texture used by a scene.
struct ZN_API ZNTEXTUREREF {
    CZNTexture *Texture = nullptr; // null while no loaded texture matched it
    char Name[256] = {};           // file name without folders
    DWORD CRC = 0;                 // CRC of the picture, 0 when absent
};

// The editor-options block: fourteen 32-bit words.
struct ZN_API ZNEDITOROPTIONS {
    DWORD Flags = 0;
    DWORD Reserved = 0;
    D3DXVECTOR3 CameraPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 CameraLook{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 CameraUp{0.0f, 0.0f, 0.0f};
    DWORD CameraSelected = 0;
    DWORD OptionWord21 = 0; // application option word 21
    DWORD OptionWord20 = 0; // application option word 20 (a float's bits)
};
static_assert(sizeof(ZNEDITOROPTIONS) == 56, "the editor-options block is fourteen 32-bit words");

// The heads of the document's brush, overlay and entity lists, which the document hands to a
// whole-document save or export.
struct ZNSCENELISTS {
    ZNBRUSH *Brushes = nullptr;
    CZNOverlay *Overlays = nullptr;
    CZNEntity *Entities = nullptr;
};

class ZN_API CZNSceneFile
{
public:
    explicit CZNSceneFile(const ZNSCENECONTEXT &context);
    CZNSceneFile(const CZNSceneFile &) = delete;
    CZNSceneFile &operator=(const CZNSceneFile &) = delete;

    // Fills the lists; the caller takes the objects over (and then calls FreeLists) or deletes
    // them with Clear.
    virtual void Load(CZNStreamIO &stream, bool silent) = 0;
    // False for formats without a thumbnail.
    virtual bool LoadThumbnail(CZNStreamIO &stream, CZNImage *image);
    virtual void SaveObjects(CZNStreamIO &stream, const std::vector<ZNSELECTIONENTRY> &entries, DWORD flags,
                             CZNImage *thumbnail);
    virtual void SaveScene(CZNStreamIO &stream, const ZNSCENELISTS &lists, DWORD flags, CZNImage *thumbnail);
    virtual void Clear(DWORD flags) = 0;
    virtual bool IsValidFile(CZNStreamIO &stream) = 0;
    virtual ~CZNSceneFile();

    // Releases the storage of the six lists without deleting any object or material.
    void FreeLists();

    // What the loads and saves use of the editor, as the caller handed it.
    const ZNSCENECONTEXT &GetContext() const { return m_Context; }

protected:
    // Deletes every listed brush, taking it out of a group that is kept first, and empties the
    // list. For the readers' Clear.
    void DeleteListedBrushes();
    // Deletes the material records the file owns and empties the list.
    void DeleteMaterialRefs();
    // Appends the document's brushes, overlays and entities, each list as asked, for a
    // whole-document save or export.
    void CollectDocumentObjects(const ZNSCENELISTS &lists, bool brushes, bool overlays, bool entities);
    // Appends a record, not owned, for every material of the shared list, used or not.
    void AddSharedMaterialRefs();
    // Appends a record, not owned, naming the material at index of the shared list, unless the
    // material is null or already recorded.
    void AddMaterialRef(CZNMATERIAL *material, DWORD index);
    // A reader's new material for ref (name, value and texture, null for none; Created set): a
    // silent read keeps it as its own, at the next place of these records; otherwise the shared
    // list takes it over at its end. Throws the out-of-memory error as a thrown code.
    void CreateMaterialForRef(ZNMATERIALREF &ref, const char *name, const D3DMATERIAL9 &value, CZNTexture *texture,
                              bool silent);
    // Shows the names of the texture records that no loaded texture matched; nothing when all
    // matched or without a reporter.
    void ReportMissingTextures(IZNReporter *reporter) const;

    ZNSCENECONTEXT m_Context;

public:
    std::vector<CZNGROUP *> m_Groups;
    std::vector<ZNBRUSH *> m_Brushes;
    std::vector<CZNOverlay *> m_Overlays;
    std::vector<CZNEntity *> m_Entities;
    std::vector<ZNMATERIALREF> m_MaterialRefs;
    std::vector<ZNTEXTUREREF> m_TextureRefs;
    bool m_EditorOptionsPresent;
    ZNEDITOROPTIONS m_EditorOptions;
};
