// The document's file commands: new, open, save and save as, import, and the workers that read
// and write scene files, with the editor options a scene file carries.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/doc_shell.h"
#include "editor/editor_doc.h"
#include "editor/program_message.h"
#include "editor/selection_band.h"
#include "editor/undo_level.h"
#include "editor/undo_record.h"
#include "editor/wait_cursor.h"
#include "platform/os/atomic_save.h"
#include "fileio/editor_option_bits.h"
#include "fileio/file_stream_io.h"
#include "fileio/iwf_export_options.h"
#include "fileio/iwf_scene.h"
#include "fileio/scene_context.h"
#include "fileio/scene_readers.h"
#include "fileio/x_scene.h"
#include "platform/os/reporter.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "render/image/image.h"
#include "render/thumbnail_renderer.h"
#include "scene/bbox.h"
#include "scene/brush.h"
#include "scene/entity.h"
#include "scene/material.h"
#include "scene/overlay.h"
#include "scene/selection_entry.h"

namespace
{
// Shown by ImportScene when the path names a folder or the stream cannot be opened for reading.
constexpr char kCannotRead[] =
    "Cannot open file for reading, either the file does not exist or access has been denied.";
// Shown by ImportScene when ZnPickSceneReader finds no reader for the stream.
constexpr char kNotValid[] = "The specified file is not of a valid or currently supported type.";
// Shown by ImportScene when the reader's Load throws, after the old scene's material records are
// put back.
constexpr char kCannotLoad[] = "Unable to read scene from the specified file. The file may not be of a valid type.";
// CannotCreateText returns this text for EACCES and EPERM.
constexpr char kCannotCreate[] = "Cannot open file for writing, access has been denied.";
// The failure sentence for both writers; it ends in a full stop, which CannotWriteText drops
// before it adds a cause.
constexpr char kCannotWrite[] = "Unable to write scene to the specified file.";
// GetFrameTitle appends this after the document title and " - ".
constexpr char kAppTitle[] = "TOVRA v1.5";

using WaitCursor = CZNWaitCursor;

// The file type last chosen in the export dialog in this run (1 IWF, 2 DirectX).
int g_ExportType = 1;

// What kept the save's file from being made or opened for writing, from the system's error number;
// a missing folder is named, since a link may have led the save there.
std::string CannotCreateText(const CZNAtomicSave &save)
{
    // Zero means the save recorded no system error, and it gets the plain sentence below.
    const int error = save.GetError();
    switch (error) {
    case EACCES:
    case EPERM:
        return kCannotCreate;
    case ENAMETOOLONG:
        return "Cannot open file for writing, the file name is too long.";
    case ENOENT:
    case ENOTDIR: {
        std::error_code failed;
        // The error_code overload keeps a failed resolve from throwing; lexically_normal folds "."
        // and ".." parts, so the message names the folder as a path rather than as it was typed.
        std::filesystem::path folder = std::filesystem::absolute(save.GetTarget(), failed).parent_path();
        return "Cannot open file for writing, the folder \"" + folder.lexically_normal().string() +
               "\" does not exist.";
    }
    case EISDIR:
        return "Cannot open file for writing, a folder has that name.";
    case EROFS:
        return "Cannot open file for writing, the disk is read-only.";
    case ENOSPC:
        return "Cannot open file for writing, the disk is full.";
    case EDQUOT:
        return "Cannot open file for writing, the disk quota is used up.";
    case 0:
        return "Cannot open file for writing.";
    // Any other error number is told in the system's own words from strerror.
    default:
        return std::string("Cannot open file for writing: ") + std::strerror(error) + ".";
    }
}

// A write that failed once the file was open: failure (a sentence ending in a full stop) with the
// cause the system gave, and, when the old file could not be put back, that the file is damaged
// and where the copy of its old bytes is, or, when no copy could be made, that it was left as it
// was.
std::string CannotWriteText(const char *failure, int error, const CZNAtomicSave &save)
{
    std::string text(failure);
    // The full stop goes only when a cause follows, so "Unable to write scene to the specified
    // file." becomes "Unable to write scene to the specified file, the disk is full."; with error
    // 0 the sentence is kept whole.
    if (error && !text.empty() && text.back() == '.')
        text.pop_back();
    switch (error) {
    case 0:
        break;
    case ENOSPC:
        text += ", the disk is full.";
        break;
    case EDQUOT:
        text += ", the disk quota is used up.";
        break;
    case EFBIG:
        text += ", the file is too large.";
        break;
    case EIO:
        text += ", the disk reported an input/output error.";
        break;
    case EROFS:
        text += ", the disk is read-only.";
        break;
    case EACCES:
    case EPERM:
        text += ", access has been denied.";
        break;
    default:
        text += std::string(": ") + std::strerror(error) + ".";
        break;
    }
    // This case is checked before damage and returns at once, so a message never carries both
    // notes.
    if (save.IsLeftForWantOfCopy())
        return text + "\n\nThe file \"" + save.GetTarget().string() +
               "\" was left as it was: no copy of its old contents could be made to keep while it is rewritten.";
    // A save that neither kept the old file for want of a copy nor damaged it needs only the
    // cause.
    if (!save.IsDamaged())
        return text;
    // A damaged target is reported with the path where its old bytes were saved, so the user can
    // recover them by hand.
    return text + "\n\nThe file \"" + save.GetTarget().string() +
           "\" is damaged: its old contents could not be put back after the failed write. They were saved as \"" +
           save.GetRecoveryPath() + "\".";
}

void ShowCannotWrite(const char *failure, int error, const CZNAtomicSave &save)
{
    // The exclamation icon marks only the damaged case; the other failures show a plain message
    // box.
    ZnProgramMessage(CannotWriteText(failure, error, save), save.IsDamaged() ? MB_OK | MB_ICONEXCLAMATION : MB_OK);
}

// Grows the box to hold p. Because the box starts inverted, the first point sets both corners:
// from min 9999999 and max -9999999, the point (1,2,3) makes min and max both (1,2,3).
void MergePoint(ZNBBOX &box, const D3DXVECTOR3 &p)
{
    box.Min.x = std::fmin(box.Min.x, p.x);
    box.Min.y = std::fmin(box.Min.y, p.y);
    box.Min.z = std::fmin(box.Min.z, p.z);
    box.Max.x = std::fmax(box.Max.x, p.x);
    box.Max.y = std::fmax(box.Max.y, p.y);
    box.Max.z = std::fmax(box.Max.z, p.z);
}
} // namespace

// Bundles the application's texture manager, 3D wrapper, materials, reporter, thumbnail renderer
// and program folder for the scene readers and writers; pooled decides whether the task pool is
// handed over, and without it Pool is null.
ZNSCENECONTEXT CZNEDITORDoc::SceneContext(bool pooled)
{
    CZNEDITORApp *app = GetEditorApp();
    ZNSCENECONTEXT context;
    context.Textures = app->GetTextureManager();
    context.Wrapper = app->Get3D();
    context.Materials = app->Get3D()->GetMaterialList();
    context.Reporter = app->GetReporter();
    context.Pool = pooled ? app->GetTaskPool() : nullptr;
    context.Thumbnails = app->GetThumbnailRenderer();
    // Both callbacks capture nothing and look up the application each time they run, so they work
    // only while the application exists.
    context.UIThreadRunner = [](const std::function<void()> &step) { GetEditorApp()->RunOnUIThread(step); };
    context.OptionWord = [](int word) { return GetEditorApp()->GetOptionWord(word); };
    context.ProgramDirectory = app->GetProgramDirectory();
    return context;
}

// Hands the heads of the document's brush, overlay and entity lists to the writers for whole-scene
// saves.
ZNSCENELISTS CZNEDITORDoc::SceneLists() const
{
    ZNSCENELISTS lists;
    lists.Brushes = GetBrushList();
    lists.Overlays = GetOverlayList();
    lists.Entities = GetEntityList();
    return lists;
}

// The iwf flag decides what DoFileSave does later: an IWF path is written in place, any other goes
// through Save As.
void CZNEDITORDoc::SetPathName(const std::string &path, bool iwf)
{
    m_PathName = path;
    m_PathIsIWF = iwf;
    if (m_Shell)
        m_Shell->DocumentChanged();
}

// Any nonzero value is folded to TRUE so that the comparison with m_Modified is exact, and the
// shell is told only when the flag really changes.
void CZNEDITORDoc::SetModifiedFlag(BOOL modified)
{
    const BOOL flag = modified ? TRUE : FALSE;
    if (flag == m_Modified)
        return;
    m_Modified = flag;
    if (m_Shell)
        m_Shell->DocumentChanged();
}

// Only the last part of the path is shown: "/maps/hall.x" gives "hall.x".
std::string CZNEDITORDoc::GetTitle() const
{
    if (m_PathName.empty())
        return "Untitled";
    return std::filesystem::path(m_PathName).filename().string();
}

// A non-IWF path is offered with its extension swapped, since the save writes IWF: "/maps/hall.x"
// gives "/maps/hall.iwf"; an empty or IWF path is offered unchanged.
std::string CZNEDITORDoc::GetSaveAsName() const
{
    if (m_PathName.empty() || m_PathIsIWF)
        return m_PathName;
    return std::filesystem::path(m_PathName).replace_extension(".iwf").string();
}

std::string CZNEDITORDoc::GetFrameTitle() const
{
    return GetTitle() + " - " + kAppTitle;
}

// The ambient light is worked out again after DeleteContents, and the shell's tree and material
// list are rebuilt only once the application has finished starting.
BOOL CZNEDITORDoc::OnNewDocument()
{
    DeleteContents();
    m_CursorPoint = D3DXVECTOR3(50.0f, 50.0f, 50.0f);
    ApplySceneLightColour();
    SetModifiedFlag(FALSE);
    if (m_Shell && GetEditorApp()->IsInitialized()) {
        m_Shell->RebuildSceneTree();
        m_Shell->RefreshMaterialList();
    }
    RedrawAllViews(nullptr, 0);
    return TRUE;
}

// Reads the file as a replacement scene; the modified flag is cleared only on success, while the
// tree is rebuilt either way because a failed read leaves the old scene in place.
BOOL CZNEDITORDoc::OnOpenDocument(const char *path, bool *readIWF)
{
    const int result = ImportScene(path, nullptr, FALSE, readIWF);
    if (result)
        SetModifiedFlag(FALSE);
    if (m_Shell && GetEditorApp()->IsInitialized())
        m_Shell->RebuildSceneTree();
    return result;
}

// Writes the whole scene as IWF (type 1) with no export options; the modified flag is cleared only
// when the write succeeds.
BOOL CZNEDITORDoc::OnSaveDocument(const char *path)
{
    const int result = ExportScene(path, nullptr, nullptr, 1);
    if (result)
        SetModifiedFlag(FALSE);
    return result;
}

// Returns TRUE when the caller may go on: nothing to save, the user said No, or Yes and the save
// succeeded. Cancel or a failed save returns FALSE.
BOOL CZNEDITORDoc::SaveModified()
{
    if (!m_Modified)
        return TRUE;
    const std::string question = "Save changes to " + GetTitle() + "?";
    switch (ZnProgramMessage(question, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

// The path is cleared after OnNewDocument, so the next Save asks for a name.
BOOL CZNEDITORDoc::DoFileNew()
{
    if (!SaveModified())
        return FALSE;
    OnNewDocument();
    SetPathName(std::string());
    return TRUE;
}

// An empty answer from the dialog counts as cancelled.
BOOL CZNEDITORDoc::OnFileOpen()
{
    std::string path;
    if (!m_Shell || !m_Shell->AskFilePath(ZNFILEDLG_OPEN, &path) || path.empty())
        return FALSE;
    return OpenDocumentFile(path.c_str());
}

// The cancelled flag lets a caller tell a declined "save changes" prompt apart from a file that
// could not be read.
BOOL CZNEDITORDoc::OpenDocumentFile(const char *path, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    if (!path)
        return FALSE;
    if (!SaveModified()) {
        if (cancelled)
            *cancelled = true;
        return FALSE;
    }
    // Stays true unless the read succeeds with a reader other than the IWF one.
    bool iwf = true;
    if (!OnOpenDocument(path, &iwf))
        return FALSE;
    SetPathName(path, iwf);
    if (m_Shell)
        m_Shell->AddRecentFile(path);
    return TRUE;
}

// A scene that came from another file type goes through Save As, so the IWF writer never
// overwrites that file in place.
BOOL CZNEDITORDoc::DoFileSave()
{
    if (m_PathName.empty() || !m_PathIsIWF)
        return DoSaveAs();
    const std::string path = m_PathName;
    return OnSaveDocument(path.c_str());
}

// The dialog starts from GetSaveAsName, so a non-IWF scene is offered an .iwf name.
BOOL CZNEDITORDoc::DoSaveAs()
{
    std::string path = GetSaveAsName();
    if (!m_Shell || !m_Shell->AskFilePath(ZNFILEDLG_SAVE_AS, &path) || path.empty())
        return FALSE;
    if (!OnSaveDocument(path.c_str()))
        return FALSE;
    SetPathName(path);
    if (m_Shell)
        m_Shell->AddRecentFile(path);
    return TRUE;
}

// Yes replaces the scene, No merges the file into it as an undoable import, and Cancel does
// nothing.
void CZNEDITORDoc::OnFileImport()
{
    const int answer =
        ZnProgramMessage("Do you wish to clear the currently loaded scene?", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return;
    const bool replace = answer == IDYES;
    // A replaced scene is no longer the file it came from: Save asks for a name rather than
    // write the imported model over that file.
    if (ImportScene(nullptr, nullptr, replace ? FALSE : TRUE) && replace)
        SetPathName(std::string());
    if (m_Shell)
        m_Shell->RebuildSceneTree();
}

// Reads a scene file. With import FALSE the document is replaced; with TRUE the objects are added
// and recorded for undo, and a placement point centres them there. Returns 1 on success and 0
// after a shown message.
int CZNEDITORDoc::ImportScene(const char *path, const D3DXVECTOR3 *placement, BOOL import, bool *readIWF)
{
    std::string chosen;
    if (!path) {
        if (!m_Shell || !m_Shell->AskFilePath(ZNFILEDLG_IMPORT, &chosen) || chosen.empty())
            return 0;
        path = chosen.c_str();
    }
    std::error_code error;
    CZNFileStreamIO stream;
    // A folder is turned away before any open is tried, and it gets the same message as an
    // unreadable file.
    if (std::filesystem::is_directory(path, error) || !stream.Open(path, ZNSTREAM_READ)) {
        ZnProgramMessage(kCannotRead);
        return 0;
    }
    std::unique_ptr<CZNSceneFile> reader = ZnPickSceneReader(stream, SceneContext());
    if (!reader) {
        ZnProgramMessage(kNotValid);
        return 0;
    }
    // The file counts as IWF only when the chosen reader is the IWF scene reader.
    const bool iwf = dynamic_cast<const CZNIWFScene *>(reader.get()) != nullptr;

    // The file is read into the reader's own lists beside the scene, which is replaced only once
    // the read has succeeded: a damaged file leaves the scene as it was. Meanwhile a replaced
    // scene's material records are set aside, so the reader meets the list as a cleared scene
    // leaves it.
    CZN3D *d3d = GetEditorApp()->Get3D();
    // For a replacement the scene's records past the built-in ones are lifted out; a merge leaves
    // them, so the file's materials join the scene's.
    const std::vector<CZNMATERIAL *> sceneMaterials =
        import ? std::vector<CZNMATERIAL *>() : d3d->TakeMaterials(d3d->GetBuiltInMaterialCount());
    // Records that the reader adds start at this index, which is how a failed read finds and
    // deletes them.
    const DWORD firstRead = d3d->GetMaterialList()->GetElementCount();
    {
        WaitCursor wait(m_Shell);
        // The reader signals failure by throwing a LONG or running out of memory; either way its
        // lists are cleared and the null reader marks the failure below.
        try {
            reader->Load(stream, false);
        } catch (LONG) {
            reader->Clear(IWFSAVE_ALL);
            reader = nullptr;
        } catch (const std::bad_alloc &) {
            reader->Clear(IWFSAVE_ALL);
            reader = nullptr;
        }
        if (reader && !import) {
            // The old scene goes with its own records in their places; the file's records then
            // take the same places they had while it was read.
            const std::vector<CZNMATERIAL *> fileMaterials = d3d->TakeMaterials(firstRead);
            d3d->PutBackMaterials(sceneMaterials);
            DeleteContents();
            d3d->PutBackMaterials(fileMaterials);
        }
    }
    // On failure the records the reader added are deleted, and a replaced scene gets its own
    // records back in their places.
    if (!reader) {
        for (CZNMATERIAL *material : d3d->TakeMaterials(firstRead))
            delete material;
        d3d->PutBackMaterials(sceneMaterials);
        ZnProgramMessage(kCannotLoad);
        RedrawAllViews(nullptr, 0);
        return 0;
    }

    // The document takes over every object; an import collects an entry for each, in order.
    std::vector<ZNSELECTIONENTRY> entries;
    // Starts inverted so that the first merged point sets both corners.
    ZNBBOX bounds{{9999999.0f, 9999999.0f, 9999999.0f}, {-9999999.0f, -9999999.0f, -9999999.0f}};
    auto collect = [&](BYTE objectType, const void *object) {
        if (!import)
            return;
        ZNSELECTIONENTRY entry{};
        entry.Type = MapObjectTypeToCategory(objectType);
        // The entry holds the object's address as an integer.
        entry.Object = reinterpret_cast<uintptr_t>(object);
        entries.push_back(entry);
    };
    for (ZNBRUSH *brush : reader->m_Brushes) {
        AppendBrush(brush);
        collect(brush->m_ObjectType, brush);
        if (placement) {
            const ZNBBOX box = brush->GetBoundingBox(1);
            MergePoint(bounds, box.Min);
            MergePoint(bounds, box.Max);
        }
    }
    for (CZNOverlay *overlay : reader->m_Overlays) {
        AppendOverlay(overlay);
        collect(overlay->m_ObjectType, overlay);
        if (placement) {
            const ZNBBOX box = overlay->GetBounds(1);
            MergePoint(bounds, box.Min);
            MergePoint(bounds, box.Max);
        }
    }
    for (CZNEntity *entity : reader->m_Entities) {
        AppendEntity(entity);
        collect(entity->m_ObjectType, entity);
        if (placement) {
            D3DXVECTOR3 position;
            entity->GetPosition(&position);
            MergePoint(bounds, position);
        }
    }
    // Objects are moved so that the centre of their joint bounds lands on the placement point:
    // bounds from (0,0,0) to (10,20,30) have centre (5,10,15), and a placement of (100,0,0) gives
    // the offset (95,-10,-15).
    if (placement && !(reader->m_Brushes.empty() && reader->m_Overlays.empty() && reader->m_Entities.empty())) {
        D3DXVECTOR3 offset((bounds.Min.x + bounds.Max.x) * 0.5f, (bounds.Min.y + bounds.Max.y) * 0.5f,
                           (bounds.Min.z + bounds.Max.z) * 0.5f);
        offset = *placement - offset;
        for (ZNBRUSH *brush : reader->m_Brushes)
            brush->MoveBrush(&offset, 0);
        for (CZNOverlay *overlay : reader->m_Overlays)
            overlay->Move(&offset, 0);
        for (CZNEntity *entity : reader->m_Entities)
            entity->Move(&offset, 0);
    }
    if (m_Shell)
        m_Shell->RefreshMaterialList();
    // Editor options from the file apply only when it replaces the scene; a merge keeps the
    // current ones.
    if (!import && reader->m_EditorOptionsPresent)
        ApplyEditorOptions(reader->m_EditorOptions);
    // One undo level adds every imported object, so a single undo takes the import back.
    if (import) {
        CZNUndoLevel level(this, "Import Objects");
        level.Record(ZNUNDO_ADD, entries, 0);
        level.Commit();
    }
    // Called only after every object was appended to the document's lists.
    reader->FreeLists();
    if (m_Shell)
        m_Shell->UpdateStatusBar();
    RedrawAllViews(nullptr, 0);
    SetModifiedFlag(TRUE);
    // Written only on success, so a failed read leaves the caller's value as it was.
    if (readIWF)
        *readIWF = iwf;
    return 1;
}

// With no path, the export dialog picks the file and the type, starting from the type last chosen,
// and only types 1 and 2 are accepted; an IWF export with no options first loads the stored
// options and lets the user edit them. Returns 1 on success.
int CZNEDITORDoc::ExportScene(const char *path, const std::vector<ZNSELECTIONENTRY> *entries,
                              const IWFEXPORTOPTIONS *options, int fileType)
{
    std::string chosen;
    IWFEXPORTOPTIONS edited;
    if (!path) {
        int type = g_ExportType;
        if (!m_Shell || !m_Shell->AskExportPath(&chosen, &type) || chosen.empty() || (type != 1 && type != 2))
            return 0;
        g_ExportType = fileType = type;
        path = chosen.c_str();
        if (fileType == 1 && !options) {
            LoadIWFExportOptions(&edited);
            if (!m_Shell->EditExportOptions(&edited))
                return 0;
            options = &edited;
        }
    }
    // The file is written under the save's temporary path and only Commit replaces the target, so
    // a failed write leaves the target to the save.
    if (fileType == 2) {
        // DirectX: the whole scene (every part) or the entries, written in full before the target
        // is touched. The .X writer opens its own file by the name the save gives it.
        CZNAtomicSave save(path);
        if (!save.IsReady()) {
            ZnProgramMessage(CannotCreateText(save));
            return 0;
        }
        WaitCursor wait(m_Shell);
        CZNXScene scene(SceneContext());
        bool written = true;
        try {
            if (!entries)
                scene.ExportScene(save.GetTempPath().c_str(), SceneLists(), 0x3F);
            else
                scene.ExportSelection(save.GetTempPath().c_str(), *entries, 0x3F);
        } catch (LONG) {
            written = false;
        } catch (const std::bad_alloc &) {
            written = false;
        }
        // The writer's own error number is the cause shown when it throws.
        if (!written) {
            ShowCannotWrite(kCannotWrite, scene.GetWriteError(), save);
            return 0;
        }
        // A failed commit is reported with the save's own error number.
        if (!save.Commit()) {
            ShowCannotWrite(kCannotWrite, save.GetError(), save);
            return 0;
        }
        return 1;
    }
    // An unknown type returns 0 without a message.
    if (fileType != 1)
        return 0;
    return WriteIWF(path, entries, options, kCannotWrite);
}

// An empty selection returns 0 at once. The null path makes ExportScene ask for a file, and the
// type chosen in that dialog replaces the 1 passed here.
int CZNEDITORDoc::OnSaveSelectionAsIWF()
{
    const CZNSelectionBand *band = GetEditorApp()->GetSelectionBand();
    if (band->GetBandMode() == ZNBAND_EMPTY)
        return 0;
    std::vector<ZNSELECTIONENTRY> entries;
    band->GetEntries(entries);
    return ExportScene(nullptr, &entries, nullptr, 1);
}

int CZNEDITORDoc::WriteIWF(const char *path, const std::vector<ZNSELECTIONENTRY> *entries,
                           const IWFEXPORTOPTIONS *options, const char *failure)
{
    CZNAtomicSave save(path);
    CZNFileStreamIO stream;
    // The stream writes through the save, so the target is changed only by CommitSave.
    if (!stream.OpenForSave(save)) {
        ZnProgramMessage(CannotCreateText(save));
        return 0;
    }

    // With export options, option 0 alone decides: the writer renders its own thumbnail. A
    // whole-scene save shows the whole scene; a prefab (entries without options) its selection.
    const ZNSCENECONTEXT context = SceneContext();
    // The thumbnail is rendered before the wait cursor appears; passing export options skips it
    // and leaves the thumbnail to the writer.
    std::unique_ptr<CZNImage> thumbnail =
        options ? nullptr : CZNIWFScene::RenderThumbnail(context.Thumbnails, entries ? 1 : 0);
    bool written = true;
    {
        WaitCursor wait(m_Shell);
        CZNIWFScene scene(context);
        try {
            if (!entries)
                scene.SaveScene(stream, SceneLists(), IWFSAVE_ALL, thumbnail.get());
            else if (!options)
                scene.SaveObjects(stream, *entries, IWFSAVE_ALL, thumbnail.get());
            else
                scene.SaveObjectsWithOptions(stream, *entries, *options, thumbnail.get());
        } catch (LONG) {
            written = false;
        } catch (const std::bad_alloc &) {
            written = false;
        }
        // The writer's lists are freed whether or not the write succeeded.
        scene.FreeLists();
    }
    // The commit is tried only after a good write, so a failed write never replaces the target.
    written = written && stream.CommitSave(save);
    if (!written) {
        // The stream is closed before its first system error is read and reported.
        stream.Close();
        // The stream's failure is the cause when it failed; otherwise the commit's.
        const int error = stream.GetFirstSystemError();
        ShowCannotWrite(failure, error ? error : save.GetError(), save);
        return 0;
    }
    return 1;
}

// Each option-bit table entry sets its option word to 1 or 0. Each render-mode bit that is set
// applies its mode and checks its button, so when several are set the last in the table wins.
void CZNEDITORDoc::ApplyEditorOptions(const ZNEDITOROPTIONS &options)
{
    CZNEDITORApp *app = GetEditorApp();
    for (const ZNEDITOROPTIONBIT &entry : kEditorOptionBits)
        app->SetOptionWord(entry.word, (options.Flags & entry.bit) ? 1 : 0);

    CZN3D *d3d = app->Get3D();
    for (const ZNRENDERMODEBIT &entry : kRenderModeBits) {
        if (!(options.Flags & entry.bit))
            continue;
        d3d->SetRenderMode(entry.mode);
        if (m_Shell)
            m_Shell->CheckRenderModeButton(entry.button);
    }
    // Default lighting is set before ApplySceneLightColour, which reads it to choose the ambient
    // colour.
    d3d->SetDefaultLighting((options.Flags & ZNEDOPT_DEFAULT_LIGHTING) ? 1 : 0);
    ApplySceneLightColour();

    app->SetOptionWord(21, static_cast<int32_t>(options.OptionWord21));
    app->SetOptionWord(20, static_cast<int32_t>(options.OptionWord20));

    // Word 11 of the block is the camera's selected flag, which a scene does not restore.
    CZNCAMERA *camera = d3d->GetCamera();
    D3DXVECTOR3 position = options.CameraPosition;
    D3DXVECTOR3 look = options.CameraLook;
    D3DXVECTOR3 up = options.CameraUp;
    D3DXVECTOR3 right;
    // The right axis is up crossed with look.
    D3DXVec3Cross(&right, &up, &look);
    camera->SetPositionAndAxes(&position, &look, &up, &right, 0);
    if (options.Flags & ZNEDOPT_FIRST_PERSON) {
        app->Options().m_CameraMode = 1;
        // The pitch is the look vector's angle below the horizon, as turning builds it up.
        const float length = D3DXVec3Length(&look);
        // Pitch comes from the look vector's downward part: look (0,-1,1) has length 1.414, sine
        // 0.707 and pitch 45 degrees. The clamp keeps asin within its domain despite rounding, and
        // a zero-length look gives pitch 0.
        const float sine = length > 0.0f ? std::fmax(-1.0f, std::fmin(1.0f, -look.y / length)) : 0.0f;
        camera->SetPitchTotal(std::asin(sine) * 180.0f / 3.14159265358979f);
    } else {
        app->Options().m_CameraMode = 0;
    }
    // The view matrix is rebuilt only after the axes and pitch are set.
    camera->UpdateViewMatrix();
    if (m_Shell)
        m_Shell->RefreshActivePage();
}

// With default lighting the built-in ambient colour is used and entities are ignored.
void CZNEDITORDoc::ApplySceneLightColour()
{
    CZN3D *d3d = GetEditorApp()->Get3D();
    if (d3d->IsDefaultLighting()) {
        d3d->SetAmbientLight(CZN3D::kDefaultAmbient);
        return;
    }
    // The first ambient light entity gives the colour; without one it is 0.
    D3DCOLOR colour = 0;
    // Walks the entity list in order and stops at the first entity that reports an ambient colour.
    for (const CZNEntity *entity = GetEntityList(); entity; entity = entity->m_Next)
        if (entity->GetAmbientColour(&colour))
            break;
    d3d->SetAmbientLight(colour);
}
