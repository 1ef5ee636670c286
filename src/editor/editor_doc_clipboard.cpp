// The document's clipboard commands (Cut, Copy, Paste), Delete and Select All, with the enable
// rules of the clipboard commands and Select All.
// Clipboard data is outside data: its length word is checked against the block, and an image
// that does not read leaves the scene, the selection, the undo list and the material list as
// they were.
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "app/editor_app.h"
#include "editor/doc_shell.h"
#include "editor/editor_doc.h"
#include "editor/program_message.h"
#include "editor/selection_band.h"
#include "editor/undo_level.h"
#include "editor/undo_record.h"
#include "fileio/iwf_scene.h"
#include "fileio/memory_stream_io.h"
#include "platform/os/byte_order.h"
#include "platform/os/clipboard.h"
#include "platform/os/command_ids.h"
#include "platform/os/reporter.h"
#include "render/direct3d.h"
#include "render/view/2d_view.h"
#include "scene/bbox.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/entity.h"
#include "scene/face.h"
#include "scene/material.h"
#include "scene/overlay.h"

namespace
{

constexpr char kCannotWrite[] = "Failed to write Clipboard data";
constexpr char kCannotOpen[] = "Cannot open the Clipboard";
constexpr char kCannotEmpty[] = "Cannot empty the Clipboard";
constexpr char kCannotSet[] = "Unable to set Clipboard data";
constexpr char kCannotGet[] = "Unable to get Clipboard data";
constexpr char kOneMaterial[] = "Info : 1 non-existant material utilised by the data stored within the clipboard\r\n"
                                "has been automatically added to the scene.";
constexpr char kDeleteQuestion[] =
    " This will permenantly REMOVE the selected brushes from the scene.\n Are you sure you wish to continue";
constexpr char kManyMaterials[] = "Info : %i non-existant materials utilised by the data stored within the "
                                  "clipboard\r\nhave been automatically added to the scene.";

// Counts the records in the shared material list. Paste reads it before and after loading an image
// to learn how many materials the image added.
DWORD MaterialCount()
{
    return GetEditorApp()->Get3D()->GetMaterialList()->GetElementCount();
}

// Drops the unreferenced records a failed read appended to the shared material list.
void DropMaterialsFrom(DWORD count)
{
    CZN3D *d3d = GetEditorApp()->Get3D();
    CZNCONTAINER *list = d3d->GetMaterialList();
    // Removes records from the tail while the list is longer than the saved count, and stops at
    // the first record that something references, so records beneath it stay as well. Example:
    // saved count 10, list of 13 with none referenced: indices 12, 11 and 10 go and the list is
    // back to 10.
    while (list->GetElementCount() > count) {
        CZNMATERIAL *material = d3d->GetMaterialRecord(list->GetElementCount() - 1);
        if (material && material->GetReferenceCount() > 0)
            return;
        list->RemoveElement(material);
        delete material;
    }
}

// Grows bounds on each axis to enclose box. Because Paste starts from an inverted box, the first
// merge simply takes the first box.
void Merge(ZNBBOX &bounds, const ZNBBOX &box)
{
    bounds.Min = D3DXVECTOR3(std::min(bounds.Min.x, box.Min.x), std::min(bounds.Min.y, box.Min.y),
                             std::min(bounds.Min.z, box.Min.z));
    bounds.Max = D3DXVECTOR3(std::max(bounds.Max.x, box.Max.x), std::max(bounds.Max.y, box.Max.y),
                             std::max(bounds.Max.z, box.Max.z));
}

// Builds a selection entry that holds the object's address as an integer. Face and vertex default
// to 0 for whole-object entries.
ZNSELECTIONENTRY Entry(BYTE type, const void *object, DWORD face = 0, DWORD vertex = 0)
{
    ZNSELECTIONENTRY e;
    e.Type = type;
    e.Object = reinterpret_cast<uintptr_t>(object);
    e.Face = face;
    e.Vertex = vertex;
    return e;
}

// The image behind the length word of a clipboard block; false when the block is shorter than
// the word or the word promises more bytes than follow it.
bool ImageOfBlock(const std::vector<BYTE> &block, const BYTE **image, DWORD *length)
{
    // A block is a 4-byte little-endian length word followed by the image.
    if (block.size() < 4)
        return false;
    const DWORD n = ZnGetU32LE(block.data());
    // The test subtracts from the size instead of adding 4 to n, so a huge word cannot wrap.
    // Example: a 10-byte block passes with a word of 6 and fails with a word of 7.
    if (n > block.size() - 4)
        return false;
    *image = block.data() + 4;
    *length = n;
    return true;
}

} // namespace

// Returns 1 only once the block is on the clipboard. An empty or non-object band, or a stream that
// will not open, returns 0 without a message; every later failure is reported.
int CZNEDITORDoc::OnEditCopy()
{
    CZNSelectionBand *band = GetEditorApp()->GetSelectionBand();
    std::vector<ZNSELECTIONENTRY> entries;
    // Only whole objects go to the clipboard.
    if (band->GetBandMode() != ZNBAND_OBJECTS || !band->GetEntries(entries) || entries.empty())
        return 0;

    CZNMemoryStreamIO stream;
    if (!stream.Open(nullptr, 0, ZNSTREAM_WRITE, false))
        return 0;
    try {
        CZNIWFScene scene(SceneContext(false));
        // The scene writer reports failure by throwing a LONG or bad_alloc; both are reported, and
        // the clipboard is left as it was.
        scene.SaveObjects(stream, entries, IWFSAVE_ALL, nullptr);
    } catch (LONG) {
        ZnProgramMessage(kCannotWrite);
        return 0;
    } catch (const std::bad_alloc &) {
        ZnProgramMessage(kCannotWrite);
        return 0;
    }
    const int64_t length = stream.GetLength();
    // The upper limit keeps the image length plus the 4-byte word within 0xFFFFFFFF, so the length
    // fits the word and the block size stays within 32 bits.
    if (length < 0 || length > 0xFFFFFFFBLL) {
        ZnProgramMessage(kCannotWrite);
        return 0;
    }
    std::vector<BYTE> block(static_cast<size_t>(length) + 4);
    ZnPutU32LE(block.data(), static_cast<DWORD>(length));
    // A zero-length image still gets its word, which carries a 0.
    if (length)
        std::copy(stream.GetBuffer(), stream.GetBuffer() + length, block.begin() + 4);

    IZNClipboard *clipboard = GetClipboard();
    // Copy, Paste and the enable rule all register the same format name, so they agree on the
    // format id.
    const UINT format = clipboard->RegisterFormat(kClipboardFormat);
    if (!clipboard->Open()) {
        ZnProgramMessage(kCannotOpen);
        return 0;
    }
    // Once opened, the clipboard is closed on every path, including each failure.
    if (!clipboard->Empty()) {
        ZnProgramMessage(kCannotEmpty);
        clipboard->Close();
        return 0;
    }
    if (!clipboard->SetData(format, block)) {
        ZnProgramMessage(kCannotSet);
        clipboard->Close();
        return 0;
    }
    clipboard->Close();
    return 1;
}

int CZNEDITORDoc::OnEditCut()
{
    // Nothing is removed unless the copy reached the clipboard.
    if (!OnEditCopy()) {
        // The scene tree is rebuilt even when the copy failed.
        if (m_Shell)
            m_Shell->RebuildSceneTree();
        return 0;
    }
    // Group records too, so that Undo brings the groups back with their objects.
    CZNUndoLevel level(this, "Cut Selected");
    // The selection is recorded before it is deleted, so the record holds the objects as they
    // were. Commit runs last, after the modified flag is set.
    level.RecordSelection(ZNUNDO_REMOVE, 1);
    GetEditorApp()->GetSelectionBand()->DeleteSelected();
    SetModifiedFlag(TRUE);
    level.Commit();
    if (m_Shell)
        m_Shell->RebuildSceneTree();
    return 1;
}

// Reads the block, checks its length word, and loads the image into a scene of its own. On success
// it moves the objects into the document, selects them, recentres them on the active 2D view and
// records one undo level.
int CZNEDITORDoc::OnEditPaste()
{
    IZNClipboard *clipboard = GetClipboard();
    const UINT format = clipboard->RegisterFormat(kClipboardFormat);
    // With no data in the editor's format, Paste returns quietly.
    if (!clipboard->IsFormatAvailable(format))
        return 0;
    if (!clipboard->Open()) {
        ZnProgramMessage(kCannotOpen);
        return 0;
    }
    std::vector<BYTE> block;
    const bool got = clipboard->GetData(format, &block);
    // The clipboard is closed straight after the block is copied out, before any parsing.
    clipboard->Close();
    const BYTE *image = nullptr;
    DWORD length = 0;
    if (!got || !ImageOfBlock(block, &image, &length)) {
        ZnProgramMessage(kCannotGet);
        return 0;
    }
    CZNMemoryStreamIO stream;
    if (!stream.Open(const_cast<BYTE *>(image), length, ZNSTREAM_READ, true)) {
        // An empty image, or no memory for the copy.
        ZnProgramMessage(kCannotGet);
        return 0;
    }

    // Materials the image names but the scene lacks are appended to the shared list during the
    // load; this count marks where they begin.
    const DWORD materialsBefore = MaterialCount();
    CZNIWFScene scene(SceneContext(false));
    bool read = true;
    try {
        scene.Load(stream, false);
    } catch (LONG) {
        read = false;
    } catch (const std::bad_alloc &) {
        read = false;
    }
    if (!read) {
        // A failed load discards the objects it built and trims the materials it appended, so the
        // document is left untouched.
        scene.Clear(IWFSAVE_ALL);
        DropMaterialsFrom(materialsBefore);
        ZnProgramMessage(kCannotGet);
        return 0;
    }
    // Example: a count of 10 before and 12 after gives 2, which takes the plural message with "2".
    const DWORD added = MaterialCount() - materialsBefore;
    if (added == 1) {
        ZnProgramMessage(kOneMaterial, MB_ICONINFORMATION);
    } else if (added > 1) {
        char text[256];
        std::snprintf(text, sizeof text, kManyMaterials, static_cast<int>(added));
        ZnProgramMessage(text, MB_ICONINFORMATION);
    }

    CZNSelectionBand *band = GetEditorApp()->GetSelectionBand();
    // The band is cleared so that only the pasted objects end up selected.
    band->Clear(1, 1);
    // The box starts inverted so that the first merge replaces it. With nothing pasted it stays
    // inverted, and the centre works out to (0,0,0).
    ZNBBOX bounds{{9999999.0f, 9999999.0f, 9999999.0f}, {-9999999.0f, -9999999.0f, -9999999.0f}};
    std::vector<ZNSELECTIONENTRY> undoEntries;
    // Each object is appended to the document, recorded for undo under its category, selected, and
    // merged into the bounds. An entity adds only its position, as a point box.
    for (ZNBRUSH *brush : scene.m_Brushes) {
        AppendBrush(brush);
        undoEntries.push_back(Entry(MapObjectTypeToCategory(brush->m_ObjectType), brush));
        const ZNSELECTIONENTRY e = Entry(ZNSELECT_BRUSH, brush);
        band->AddToSelection(&e, 1, 0);
        Merge(bounds, brush->GetBoundingBox(1));
    }
    for (CZNOverlay *overlay : scene.m_Overlays) {
        AppendOverlay(overlay);
        undoEntries.push_back(Entry(MapObjectTypeToCategory(overlay->m_ObjectType), overlay));
        const ZNSELECTIONENTRY e = Entry(ZNSELECT_OVERLAY, overlay);
        band->AddToSelection(&e, 1, 0);
        Merge(bounds, overlay->GetBounds(1));
    }
    for (CZNEntity *entity : scene.m_Entities) {
        AppendEntity(entity);
        undoEntries.push_back(Entry(MapObjectTypeToCategory(entity->m_ObjectType), entity));
        const ZNSELECTIONENTRY e = Entry(ZNSELECT_ENTITY, entity);
        band->AddToSelection(&e, 1, 0);
        D3DXVECTOR3 position;
        entity->GetPosition(&position);
        Merge(bounds, ZNBBOX{position, position});
    }

    // The target: the middle of the active 2D view on its two axes, the pasted centre's depth.
    const D3DXVECTOR3 centre = (bounds.Min + bounds.Max) * 0.5f;
    D3DXVECTOR3 target(0, 0, 0);
    CZNView *active = m_Shell ? m_Shell->GetActiveView() : nullptr;
    // Only a 2D view type below ZNVIEWTYPE_3D supplies a target. Otherwise the target stays at the
    // origin and the paste centres there.
    if (auto *view = dynamic_cast<CZN2DView *>(active); view && view->GetViewType() < ZNVIEWTYPE_3D) {
        // The client size is halved in integers before the conversion, so a width of 801 gives
        // 400.
        view->ScreenToWorld(&target, static_cast<float>(view->GetClientWidth() / 2),
                            static_cast<float>(view->GetClientHeight() / 2), TRUE);
        const int depth = view->GetDepthAxis();
        (&target.x)[depth] = (&centre.x)[depth];
    }
    // Example: centre (10,0,5) and target (100,0,5) with z as the depth axis give an offset of
    // (90,0,0), so the objects move along x only.
    D3DXVECTOR3 offset = target - centre;
    for (ZNBRUSH *brush : scene.m_Brushes) {
        brush->MoveBrush(&offset, 0);
        brush->UpdateBoundingBox();
        brush->CalculateFaceCenterPoints();
        // Textures mapped by world position are mapped where the brush now lies.
        brush->CalculateWorldTextureCoords();
    }
    for (CZNOverlay *overlay : scene.m_Overlays) {
        overlay->Move(&offset, 0);
        overlay->CalculateBoxPlanes();
    }
    for (CZNEntity *entity : scene.m_Entities)
        entity->Move(&offset, 0);
    scene.FreeLists();

    // The band is refreshed after the moves so that its centre, which becomes the pivot, is that
    // of the pasted objects in their new place.
    band->Update();
    band->SetPivot(band->GetCentre());
    // The record names the pasted objects by position, so it follows them.
    CZNUndoLevel level(this, "Paste Objects");
    level.Record(ZNUNDO_ADD, undoEntries, 0);
    level.Commit();
    if (m_Shell)
        m_Shell->RebuildSceneTree();
    if (m_Shell)
        m_Shell->RefreshMaterialList();
    SetModifiedFlag(TRUE);
    return 1;
}

// Clears the band, then selects everything that the current edit mode works on. Any other mode
// leaves the band empty. Always returns 1.
int CZNEDITORDoc::OnEditSelectAll()
{
    CZNEDITORApp *app = GetEditorApp();
    CZNSelectionBand *band = app->GetSelectionBand();
    band->Clear(1, 1);
    auto add = [band](const ZNSELECTIONENTRY &e) { band->AddToSelection(&e, 1, 0); };
    switch (app->GetEditMode()) {
    case ZNEDITMODE_BRUSH:
        for (ZNBRUSH *brush = m_BrushList; brush; brush = brush->m_Next)
            add(Entry(ZNSELECT_BRUSH, brush));
        for (CZNOverlay *overlay = m_OverlayList; overlay; overlay = overlay->m_Next)
            add(Entry(ZNSELECT_OVERLAY, overlay));
        for (CZNEntity *entity = m_EntityList; entity; entity = entity->m_Next)
            add(Entry(ZNSELECT_ENTITY, entity));
        break;
    case ZNEDITMODE_FACE:
        // Face mode takes one entry per face index of every brush.
        for (ZNBRUSH *brush = m_BrushList; brush; brush = brush->m_Next)
            for (DWORD f = 0; f < brush->GetFaceCount(); ++f)
                add(Entry(ZNSELECT_FACE, brush, f));
        break;
    case ZNEDITMODE_OVERLAY:
        for (CZNOverlay *overlay = m_OverlayList; overlay; overlay = overlay->m_Next)
            for (DWORD f = 0; f < overlay->GetFaceCount(); ++f)
                add(Entry(ZNSELECT_OVERLAYFACE, overlay, f));
        break;
    case ZNEDITMODE_VERTEX:
        // Vertex mode takes one entry per corner, identified by brush, face index and vertex
        // index.
        for (ZNBRUSH *brush = m_BrushList; brush; brush = brush->m_Next)
            for (DWORD f = 0; f < brush->GetFaceCount(); ++f)
                for (short v = 0; v < brush->GetFace(f)->GetVertexCount(); ++v)
                    add(Entry(ZNSELECT_VERTEX, brush, f, static_cast<DWORD>(v)));
        break;
    default:
        break;
    }
    band->SetPlacementFlag(0);
    if (m_Shell) {
        m_Shell->RefreshActivePage();
        m_Shell->UpdateSceneTree();
    }
    RedrawAllViews(nullptr, 0);
    return 1;
}

bool CZNEDITORDoc::IsClipboardCommandEnabled(UINT id) const
{
    CZNEDITORApp *app = GetEditorApp();
    switch (id) {
    case ZNCMD_EDIT_CUT:
    case ZNCMD_EDIT_COPY:
        // Cut and Copy only need an object-mode band here. An empty band still enables them, and
        // Copy then returns 0.
        return app->GetSelectionBand()->GetBandMode() == ZNBAND_OBJECTS;
    case ZNCMD_EDIT_PASTE: {
        IZNClipboard *clipboard = GetClipboard();
        return clipboard->IsFormatAvailable(clipboard->RegisterFormat(kClipboardFormat));
    }
    case ZNCMD_EDIT_SELECT_ALL:
        // These rules mirror the loops in OnEditSelectAll: face and vertex modes need a brush,
        // overlay mode needs an overlay, and any other mode, which selects nothing, is disabled.
        switch (app->GetEditMode()) {
        case ZNEDITMODE_BRUSH:
            return m_BrushList || m_OverlayList || m_EntityList;
        case ZNEDITMODE_FACE:
        case ZNEDITMODE_VERTEX:
            return m_BrushList != nullptr;
        case ZNEDITMODE_OVERLAY:
            return m_OverlayList != nullptr;
        }
        return false;
    default:
        return false;
    }
}

// Asks first and removes the selected scene objects as one undo level. Returns 0 when there is
// nothing to remove or the user declines.
int CZNEDITORDoc::OnEditDelete()
{
    CZNSelectionBand *band = GetEditorApp()->GetSelectionBand();
    // Nothing to remove (an empty band, faces, or only the camera): nothing is asked or said.
    if (!band->HoldsSceneObjects())
        return 0;
    // Any answer other than Yes leaves the scene and the selection unchanged.
    if (ZnProgramMessage(kDeleteQuestion, MB_YESNO) != IDYES)
        return 0;
    // Group records too, so that Undo brings the groups back with their objects. A record that
    // cannot be written has been reported by the undo buffer; the objects go all the same.
    CZNUndoLevel level(this, "Delete Objects");
    // As in Cut, the record is taken before the objects are deleted.
    level.RecordSelection(ZNUNDO_REMOVE, 1);
    band->DeleteSelected();
    level.Commit();
    if (m_Shell)
        m_Shell->RebuildSceneTree();
    return 1;
}
