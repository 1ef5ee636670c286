#pragma once

// CZNBatchJob: one batch conversion. It lists the chosen files and folders once (folders walked
// in sorted order to every depth, the output folder left out and named in the log), then reads
// each file with the first scene-file class that accepts it (IWF, 3DS, .X), gives an IWF output a
// thumbnail when asked, and writes it into the output folder as IWF (with the batch's export
// options) or as .X, one file at a time, reporting every step to its host. A file whose texture
// records name textures the editor has not loaded is written without them: its log block names
// each, and the run's closing lines count such files. Start runs it on a worker thread of its
// own; Run runs it on the caller's. The two questions, the thumbnails and the materials its loads
// add run on the UI thread (through the context of its settings).
//
// Ownership: the job copies the settings it is given; the host is not owned and must outlive
// the run. The destructor waits for the worker.
// Failures: a context without the texture manager, the wrapper, the material list or the
// reporter runs nothing: Run logs one line saying so and ends. A file that cannot be opened, read
// or written is reported in the log and the run goes on with the next file (or ends, with stop on
// errors). An output is written beside its target and renamed over it only when complete, so an
// existing output is never damaged. No output is written over a file of the run itself: such a
// file is reported and not converted. An output that a later file of the run writes over no
// longer counts as converted.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fileio/iwf_scene.h"
#include "fileio/scene_context.h"
#include "platform/export.h"

class IZNBatchHost;
class CZNImage;
class CZNSceneFile;

// Output types.
constexpr DWORD ZNBATCH_IWF = 1;
constexpr DWORD ZNBATCH_X = 2;

// What the batch dialog hands the job at Convert.
struct ZNBATCHSETTINGS {
    std::vector<std::string> Selection; // the chosen files and folders, full paths, in order
    std::string InputFolder;            // for the log; ends with '/'
    std::string OutputFolder;           // ends with '/'
    IWFEXPORTOPTIONS Options;
    DWORD OutputType = ZNBATCH_IWF;
    BYTE StopOnErrors = 0;
    BYTE SelectFolders = 0; // folders were chosen: the job asks before walking them
    // The editor the job loads, asks, draws thumbnails and writes in: the texture manager, the
    // wrapper, its material list, the reporter, the task pool, the UI-thread runner and the
    // option words. The job adds materials on the UI thread whatever it says.
    ZNSCENECONTEXT Context;
};

class ZN_API CZNBatchJob
{
public:
    CZNBatchJob(const ZNBATCHSETTINGS &settings, IZNBatchHost *host);
    virtual ~CZNBatchJob();
    CZNBatchJob(const CZNBatchJob &) = delete;
    CZNBatchJob &operator=(const CZNBatchJob &) = delete;

    // A file or folder by its device and inode: the same one however a path spells it (links,
    // "." and "..", repeated or trailing slashes).
    using FileId = std::pair<uint64_t, uint64_t>;

    // Runs Run on a new worker thread; Join waits for it (both do nothing when there is none).
    void Start();
    void Join();
    // The whole run: header, questions, every file, the end line. EnableClose(TRUE) always ends it.
    void Run();

    // The files of the run: the selection's files, and every file below its folders (sorted per
    // folder; a link back into a folder being walked is not followed). The output folder, when
    // the walk finds it below a selected folder (by any path or link), is left out with all under
    // it, so a run again into it converts the sources again; leftOut (when given) gets the paths
    // it was found by. A selected folder that is the output folder is walked: a file in it named
    // as the output of another file of the run is that output, not a file of the run (a run again
    // asks before it replaces it); its other files are inputs that are never written over.
    // Taken once by Run.
    std::vector<std::string> ListFiles(std::vector<std::string> *leftOut = nullptr) const;
    // The output of an input path: the output folder, the file name up to its first '.' that is
    // not its first character (the whole name when there is none), ".iwf" or ".x".
    std::string MakeOutputPath(const char *path) const;
    // A thumbnail of the scene's brushes drawn with the device of the scene's wrapper: 106 x 106,
    // 8 bits. False without a device, or when the capture fails. On the device's thread only.
    static bool BuildThumbnail(CZNSceneFile &scene, CZNImage *image);

    int GetConverted() const { return m_Converted; }
    int GetTotal() const { return m_Total; }
    static std::string Caption(int converted, int total);
    static std::string Label(int converted, int total);

private:
    // 0 when the user declined.
    int CheckOverwrite(const std::vector<std::string> &files);
    // 1 go on, -1 stop.
    int ConvertAll(const std::vector<std::string> &files);
    // 0 ends the run, 1 goes on.
    int ConvertFile(const std::string &path);
    int Ask(const char *question);
    void Log(const std::string &text);
    // The closing lines: the count of files written without some of their textures (when there
    // are any), then the end line with the counts of the run.
    void LogEnd(const char *endLine);

    ZNBATCHSETTINGS m_Settings;
    ZNSCENECONTEXT m_Context; // the settings' context, run by the worker's rule
    IZNBatchHost *m_Host;
    std::thread m_Worker;
    int m_Converted = 0;
    int m_Processed = 0;
    int m_Total = 0;
    int m_LostTextureFiles = 0; // files written without some of their textures
    // The files of the run, with their names: no output is written over one of them.
    std::map<FileId, std::string> m_Inputs;
    // The outputs the run has written, with the names of the files they came from.
    std::map<FileId, std::string> m_Written;
};
