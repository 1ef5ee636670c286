#include "fileio/batch_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "platform/os/atomic_save.h"
#include "fileio/batch_host.h"
#include "fileio/file_stream_io.h"
#include "fileio/iwf_scene.h"
#include "fileio/memory_stream_io.h"
#include "fileio/scene_readers.h"
#include "fileio/x_scene.h"
#include "platform/os/folder_listing.h"
#include "platform/os/reporter.h"
#include "render/image/image.h"
#include "render/texture.h"
#include "render/texture_manager.h"

namespace
{
constexpr char kCaption[] = "TOVRA";
constexpr char kSubFolders[] =
    "You have chosen to batch convert the contents of any selected folders.\r\nThis will also "
    "process all sub folders contained within them.\r\n\r\nDo you wish to continue?";
constexpr char kOverwrite[] = "Some or all of the files due to be exported will overwrite\r\nexisting files in the "
                              "output directory.\r\n\r\nDo you wish to continue?";
constexpr char kSuccess[] = "Success\r\n";
constexpr char kThumbnailWarning[] = "Warning: Unable to generate thumbnail for this file.\r\n";
constexpr char kInputNotOpened[] = "FAILURE\r\nUnable to open the specified file. File was not converted.\r\n\r\n";
constexpr char kNoReader[] = "FAILURE\r\nThe specified file is not of a valid or currently supported type.\r\n\r\n";
constexpr char kReaderOutOfMemory[] =
    "FAILURE\r\nFatal Error: Out of memory. File was not converted. Cannot continue.\r\n\r\n";
constexpr char kReadingFailed[] =
    "FAILURE\r\nAn error occured whilst importing the specified file. File was not converted.\r\n";
constexpr char kOutputNotOpened[] = "FAILURE\r\nUnable to open the specified file. File was not converted.\r\n";
constexpr char kWritingFailed[] =
    "FAILURE\r\nAn error occured whilst exporting the specified file. File was not converted.\r\n";
constexpr char kReplacesInput[] =
    "FAILURE\r\nThe export file would overwrite the input file '%s'. File was not converted.\r\n\r\n";
constexpr char kSkipOutputFolder[] = "Skipping folder '";
constexpr char kSkipOutputFolderEnd[] =
    "'....  It is the output folder of this batch; the files in it are not converted.\r\n\r\n";
constexpr char kLostTexture[] = "Warning: Texture '%s' could not be found; the exported file does not reference it.\r\n";
constexpr char kLostTexturesEnd[] = "Warning: %i file(s) were exported without some of their textures.\r\n";
constexpr char kNormalEnd[] = "Conversion process completed.\r\nConverted %i of %i file(s) successfully.";
constexpr char kUserEnd[] = "Conversion process aborted by user.\r\nConverted %i of %i file(s) successfully.";
constexpr char kNoEditor[] = "The batch conversion cannot run without the editor's texture manager, device wrapper, "
                             "material list and reporter. No file was converted.\r\n";
constexpr char kStoppedEnd[] = "Conversion process aborted due to fatal error, or 'Stop on Error' "
                               "request.\r\nConverted %i of %i file(s) successfully.";

std::string Format(const char *format, int a, int b)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

// On the UI thread: device textures follow the references the worker's reads took and dropped.
void SyncDeviceTextures(CZNTextureManager *manager)
{
    for (CZNTexture *t = manager->GetFirstTexture(); t; t = t->GetNext())
        t->SyncDeviceTexture();
}

// The names of the texture records a read left unmatched, each once: no loaded texture stands
// for them, so no output can reference them.
std::vector<std::string> UnmatchedTextures(const CZNSceneFile &reader)
{
    std::vector<std::string> names;
    for (const ZNTEXTUREREF &ref : reader.m_TextureRefs)
        if (!ref.Texture && ref.Name[0] && std::find(names.begin(), names.end(), ref.Name) == names.end())
            names.emplace_back(ref.Name);
    return names;
}

std::string FileName(const std::string &path)
{
    return std::filesystem::path(path).filename().string();
}

bool IsFolder(const std::string &path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

using FileId = CZNBatchJob::FileId;

// The id of the folder (folder true) or the file (folder false) a path names, a link followed;
// false when it names none of that kind.
bool IdOf(const std::string &path, bool folder, FileId *id)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || (S_ISDIR(info.st_mode) != 0) != folder)
        return false;
    *id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

bool IsExistingFile(const std::string &path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Files up to this size are read whole before a reader is picked for them.
constexpr int64_t kReadFirst = 64 * 1024;

// The whole of a file opened for reading, with the file back at its start; null (and the file
// left to be read as a stream) when it is empty, too long to be held, or cannot be read at once.
std::unique_ptr<BYTE[]> ReadWhole(CZNFileStreamIO &file, DWORD *size)
{
    constexpr int64_t kLimit = 256 * 1024 * 1024;
    const int64_t length = file.GetLength();
    if (length <= 0 || length > kLimit)
        return nullptr;
    std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[static_cast<size_t>(length)]);
    *size = static_cast<DWORD>(length);
    const bool read = bytes && file.Read(bytes.get(), *size) == *size;
    file.SeekTo(0);
    return read ? std::move(bytes) : nullptr;
}

// What a walk of the chosen folders gathers.
struct ZNBATCHWALK {
    std::optional<FileId> output;   // the run's output folder
    std::set<FileId> walking;       // the folders being walked: a link back into one is not followed
    std::vector<std::string> files; // in the walk's order
    std::vector<bool> inOutput;     // per file: it lies in the output folder (a selected folder)
    std::vector<std::string> leftOut; // the output folder wherever the walk found it below a selected one
};

// The files below folder, sorted per folder. A folder found below a selected one that is the
// run's output folder is not walked, nor anything under it: its files are outputs, of this run or
// of an earlier one, not sources. A selected folder is walked whatever it is.
void ListFolder(const std::string &folder, bool selected, ZNBATCHWALK &walk)
{
    FileId id;
    if (!IdOf(folder, true, &id))
        return;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const bool isOutput = walk.output && id == *walk.output;
    if (isOutput && !selected) {
        walk.leftOut.push_back(prefix);
        return;
    }
    if (!walk.walking.insert(id).second)
        return;
    std::vector<ZNFOLDERENTRY> entries;
    if (ZnListFolder(prefix, "*.*", entries)) {
        for (const ZNFOLDERENTRY &entry : entries) {
            const std::string path = prefix + entry.Name;
            if (entry.Directory) {
                ListFolder(path, false, walk);
            } else {
                walk.files.push_back(path);
                walk.inOutput.push_back(isOutput);
            }
        }
    }
    walk.walking.erase(id);
}
} // namespace

CZNBatchJob::CZNBatchJob(const ZNBATCHSETTINGS &settings, IZNBatchHost *host)
    : m_Settings(settings), m_Context(settings.Context), m_Host(host)
{
    // The run's loads are on the worker, and the UI thread draws from the shared material list.
    m_Context.AddMaterialsOnUIThread = true;
}

CZNBatchJob::~CZNBatchJob()
{
    Join();
}

void CZNBatchJob::Start()
{
    Join();
    m_Worker = std::thread([this] { Run(); });
}

void CZNBatchJob::Join()
{
    if (m_Worker.joinable())
        m_Worker.join();
}

std::string CZNBatchJob::Caption(int converted, int total)
{
    return Format("%i of %i File(s) successfully converted.", converted, total);
}

std::string CZNBatchJob::Label(int converted, int total)
{
    return Format("%i File(s) of %i successfully converted.", converted, total);
}

void CZNBatchJob::Log(const std::string &text)
{
    m_Host->Log(text);
}

int CZNBatchJob::Ask(const char *question)
{
    int answer = IDNO;
    m_Context.RunOnUIThread(
        [&] { answer = m_Context.Reporter->Message(question, kCaption, MB_YESNO | MB_ICONEXCLAMATION); });
    return answer;
}

std::vector<std::string> CZNBatchJob::ListFiles(std::vector<std::string> *leftOut) const
{
    ZNBATCHWALK walk;
    FileId id;
    if (!m_Settings.OutputFolder.empty() && IdOf(m_Settings.OutputFolder, true, &id))
        walk.output = id;
    for (const std::string &path : m_Settings.Selection) {
        if (IsFolder(path)) {
            ListFolder(path, true, walk);
        } else {
            walk.files.push_back(path);
            walk.inOutput.push_back(false);
        }
    }
    if (leftOut)
        *leftOut = walk.leftOut;

    // A file of a walked output folder named as the output of another file of the run is that
    // file's output (of an earlier run), not a source. An output name is its own output name, so
    // such a file never makes another one an output, and the order does not matter.
    std::multimap<std::string, size_t> outputNames;
    for (size_t i = 0; i < walk.files.size(); ++i)
        outputNames.emplace(FileName(MakeOutputPath(walk.files[i].c_str())), i);
    auto sameFile = [&](size_t a, size_t b) {
        FileId idA, idB;
        if (IdOf(walk.files[a], false, &idA) && IdOf(walk.files[b], false, &idB))
            return idA == idB;
        return walk.files[a] == walk.files[b];
    };
    std::vector<std::string> files;
    for (size_t i = 0; i < walk.files.size(); ++i) {
        bool output = false;
        if (walk.inOutput[i]) {
            const auto [first, last] = outputNames.equal_range(FileName(walk.files[i]));
            for (auto it = first; it != last && !output; ++it)
                output = !sameFile(i, it->second);
        }
        if (!output)
            files.push_back(walk.files[i]);
    }
    return files;
}

std::string CZNBatchJob::MakeOutputPath(const char *path) const
{
    std::string name = FileName(path ? path : "");
    const size_t dot = name.find('.', 1);
    if (dot != std::string::npos)
        name.resize(dot);
    return m_Settings.OutputFolder + name + (m_Settings.OutputType == ZNBATCH_X ? ".x" : ".iwf");
}

void CZNBatchJob::Run()
{
    m_Converted = m_Processed = m_Total = m_LostTextureFiles = 0;
    m_Host->EnableClose(FALSE);
    // Its loads, questions and thumbnails need these of the editor: without them it runs nothing.
    if (!m_Context.Textures || !m_Context.Wrapper || !m_Context.Materials || !m_Context.Reporter) {
        Log(kNoEditor);
        m_Host->EnableClose(TRUE);
        return;
    }
    try {
        std::vector<std::string> leftOut;
        const std::vector<std::string> files = ListFiles(&leftOut);
        m_Inputs.clear();
        m_Written.clear();
        for (const std::string &file : files) {
            FileId id;
            if (IdOf(file, false, &id))
                m_Inputs.emplace(id, FileName(file));
        }
        m_Total = static_cast<int>(files.size());
        m_Host->ShowCount(0, m_Total);
        m_Host->SetProgressRange(m_Total);
        m_Host->SetProgress(0);
        Log("Tovra Batch Conversion Processor\r\n");
        Log("-----------------------------------------\r\n");
        Log("Batch Import Path:\r\n        " + m_Settings.InputFolder + "\r\n\r\n");
        Log("Batch Export Path:\r\n        " + m_Settings.OutputFolder + "\r\n\r\n");
        Log("Beginning batch conversion process....\r\n\r\n");
        if ((m_Settings.SelectFolders && Ask(kSubFolders) != IDYES) || !CheckOverwrite(files)) {
            LogEnd(kUserEnd);
        } else {
            for (const std::string &folder : leftOut)
                Log(kSkipOutputFolder + folder + kSkipOutputFolderEnd);
            if (ConvertAll(files) < 0)
                LogEnd(kStoppedEnd);
            else
                LogEnd(m_Host->IsAbortRequested() ? kUserEnd : kNormalEnd);
        }
    } catch (...) {
        LogEnd(kStoppedEnd);
    }
    m_Context.RunOnUIThread([this] { SyncDeviceTextures(m_Context.Textures); });
    m_Host->EnableClose(TRUE);
}

void CZNBatchJob::LogEnd(const char *endLine)
{
    // The count of files that lost textures comes just before the end line, which stays last.
    if (m_LostTextureFiles > 0)
        Log(Format(kLostTexturesEnd, m_LostTextureFiles, 0));
    Log(Format(endLine, m_Converted, m_Total));
}

int CZNBatchJob::CheckOverwrite(const std::vector<std::string> &files)
{
    // Only existing files the run would replace count: a file of the run is never written over.
    for (const std::string &file : files) {
        FileId id;
        if (IdOf(MakeOutputPath(file.c_str()), false, &id) && !m_Inputs.count(id))
            return Ask(kOverwrite) == IDYES ? 1 : 0;
    }
    return 1;
}

int CZNBatchJob::ConvertAll(const std::vector<std::string> &files)
{
    for (const std::string &file : files) {
        if (m_Host->IsAbortRequested())
            return 1;
        Log("Importing from file '" + FileName(file) + "'....  ");
        const int result = ConvertFile(file);
        ++m_Processed;
        m_Host->ShowCount(m_Converted, m_Total);
        m_Host->SetProgress(m_Processed);
        if (!result)
            return -1;
    }
    return 1;
}

int CZNBatchJob::ConvertFile(const std::string &path)
{
    const int onFailure = m_Settings.StopOnErrors ? 0 : 1;
    // An output in the place of a file of the run (or of the file itself) would lose that file.
    const std::string output = MakeOutputPath(path.c_str());
    FileId outputId;
    if (IdOf(output, false, &outputId)) {
        const auto input = m_Inputs.find(outputId);
        if (input != m_Inputs.end()) {
            char text[1024];
            std::snprintf(text, sizeof(text), kReplacesInput, input->second.c_str());
            Log(text);
            return onFailure;
        }
    }
    CZNFileStreamIO file;
    if (IsFolder(path) || !file.Open(path.c_str(), ZNSTREAM_READ)) {
        Log(kInputNotOpened);
        return onFailure;
    }
    // A small file is read at once and picked and read from memory: the readers' tests seek
    // back and forth, and on the file each seek and read is a system call. A large one is
    // tested on the file, so a picture or a video in a walked folder costs only its first bytes.
    DWORD size = 0;
    std::unique_ptr<BYTE[]> bytes;
    if (file.GetLength() <= kReadFirst)
        bytes = ReadWhole(file, &size);
    CZNMemoryStreamIO memory;
    bool inMemory = bytes && memory.Open(bytes.get(), size, ZNSTREAM_READ, false);
    std::unique_ptr<CZNSceneFile> reader;
    try {
        reader = ZnPickSceneReader(inMemory ? static_cast<CZNStreamIO &>(memory) : file, m_Context);
    } catch (const std::bad_alloc &) {
        Log(kReaderOutOfMemory);
        return 0;
    } catch (...) {
        reader = nullptr;
    }
    if (!reader) {
        Log(kNoReader);
        return onFailure;
    }

    // The reader's objects go whatever happens; the log shows the clean-up only on a run that
    // goes on.
    struct Cleanup {
        CZNSceneFile &reader;
        ~Cleanup()
        {
            try {
                reader.Clear(IWFSAVE_ALL);
            } catch (...) {
            }
            reader.FreeLists();
        }
    } cleanup{*reader};
    auto finish = [&](int result) {
        if (result) {
            Log("Cleaning up redundant items....  ");
            Log("Completed\r\n\r\n");
        }
        return result;
    };

    // A reader took the file: it is read from memory when it can be read at once. The readers
    // seek back and forth over a file's chunks, and on the file each seek out of the read buffer
    // costs a system call and a new read.
    if (!inMemory) {
        bytes = ReadWhole(file, &size);
        inMemory = bytes && memory.Open(bytes.get(), size, ZNSTREAM_READ, false);
    }
    CZNStreamIO &input = inMemory ? static_cast<CZNStreamIO &>(memory) : file;

    const bool wantThumbnail = m_Settings.OutputType == ZNBATCH_IWF && m_Settings.Options.Option[IWFOPT_THUMBNAIL];
    auto thumbnail = std::make_unique<CZNImage>();
    bool ready = false;
    // The output an earlier file of the run wrote, which this one replaces.
    std::optional<FileId> earlier;
    try {
        if (wantThumbnail)
            ready = reader->LoadThumbnail(input, thumbnail.get());
        input.SeekTo(0);
        reader->Load(input, true);
        if (wantThumbnail && !ready)
            m_Context.RunOnUIThread([&] {
                ready = BuildThumbnail(*reader, thumbnail.get());
                SyncDeviceTextures(m_Context.Textures);
            });
        Log(kSuccess);
        if (wantThumbnail && !ready)
            Log(kThumbnailWarning);
        std::string line =
            (IsExistingFile(output) ? "Overwriting export file '" : "Exporting to file '") + FileName(output) + "'";
        if (IdOf(output, false, &outputId) && m_Written.count(outputId)) {
            earlier = outputId;
            line += ", exported earlier in this run from '" + m_Written[outputId] + "'";
        }
        Log(line + "....  ");
        input.Close();
        file.Close();
        bytes.reset();
    } catch (...) {
        Log(kReadingFailed);
        return finish(onFailure);
    }

    CZNAtomicSave save(output.c_str());
    CZNFileStreamIO stream;
    if (m_Settings.OutputType == ZNBATCH_X ? !save.IsReady() : !stream.OpenForSave(save)) {
        Log(kOutputNotOpened);
        return finish(onFailure);
    }
    bool written = false;
    try {
        if (m_Settings.OutputType == ZNBATCH_X) {
            CZNXScene writer(m_Context);
            writer.ExportFromScene(save.GetTempPath().c_str(), *reader, XEXPORT_ALL);
            writer.FreeLists();
            written = save.Commit();
        } else {
            CZNIWFScene writer(m_Context);
            writer.ExportFromScene(stream, *reader, m_Settings.Options, ready ? thumbnail.get() : nullptr);
            writer.FreeLists();
            written = stream.CommitSave(save);
        }
    } catch (...) {
        written = false;
    }
    if (!written) {
        stream.Close();
        Log(kWritingFailed);
        return finish(onFailure);
    }
    Log(kSuccess);
    // An earlier output written over no longer counts: the count is of the outputs that remain.
    if (earlier && m_Written.erase(*earlier))
        --m_Converted;
    ++m_Converted;
    if (IdOf(output, false, &outputId))
        m_Written[outputId] = FileName(path);
    // A texture the converting editor has not loaded leaves the output without its name; an IWF
    // output that writes no texture table loses nothing it was asked to keep.
    if (m_Settings.OutputType == ZNBATCH_X || m_Settings.Options.Option[IWFOPT_TEXTURES]) {
        const std::vector<std::string> lost = UnmatchedTextures(*reader);
        for (const std::string &name : lost) {
            char text[512];
            std::snprintf(text, sizeof(text), kLostTexture, name.c_str());
            Log(text);
        }
        if (!lost.empty())
            ++m_LostTextureFiles;
    }
    return finish(1);
}
