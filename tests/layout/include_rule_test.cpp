// The layer rule of src/: each folder includes only its own layer and those below it, apart from
// the shared headers and the upward reaches that docs/architecture.md lists file by file. The
// rule is read from that page, so the page and the code cannot drift apart. Calls through the
// application object are reaches no include line shows: below editor/ the document, the
// selection band and the plug-in managers are reached only from the files the page lists, and
// each floor calls only the application members the page lists for it; a floor the page lists
// none for neither calls the application object nor includes its header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const fs::path kRoot = fs::path(ZN_TEST_DATA_DIR) / ".." / "..";

struct LayerRule {
    std::map<std::string, std::set<std::string>> allowedFolders; // folder -> folders it may include
    std::set<std::string> sharedHeaders;                         // reachable from above platform
    std::map<std::string, std::set<std::string>> exceptions;     // src/ file -> headers
    std::map<std::string, std::set<std::string>> editorCalls;    // src/ file -> editor getters
    std::map<std::string, std::set<std::string>> floorMembers;   // folder -> application members
};

std::vector<std::string> Cells(const std::string &row)
{
    std::vector<std::string> cells;
    std::stringstream in(row);
    std::string cell;
    std::getline(in, cell, '|'); // text before the first bar
    while (std::getline(in, cell, '|'))
        cells.push_back(cell);
    return cells;
}

std::vector<std::string> Quoted(const std::string &cell)
{
    std::vector<std::string> words;
    static const std::regex quoted("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), quoted), end; it != end; ++it)
        words.push_back((*it)[1]);
    return words;
}

LayerRule ReadRule(const fs::path &page)
{
    LayerRule rule;
    std::ifstream in(page);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            section = line.substr(3);
            continue;
        }
        if (line.rfind("| `", 0) != 0)
            continue;
        std::vector<std::string> cells = Cells(line);
        if (cells.empty())
            continue;
        std::vector<std::string> first = Quoted(cells[0]);
        if (first.size() != 1)
            continue;
        if (section.rfind("Layers", 0) == 0 && cells.size() >= 2) {
            for (const std::string &folder : Quoted(cells[1]))
                rule.allowedFolders[first[0]].insert(folder);
        } else if (section.rfind("Headers every layer", 0) == 0) {
            rule.sharedHeaders.insert(first[0]);
        } else if (section.rfind("Upward reaches", 0) == 0 && cells.size() >= 2) {
            for (const std::string &header : Quoted(cells[1]))
                rule.exceptions[first[0]].insert(header);
        } else if (section.rfind("The document and the selection band", 0) == 0 && cells.size() >= 2) {
            for (const std::string &getter : Quoted(cells[1]))
                rule.editorCalls[first[0]].insert(getter);
        } else if (section.rfind("Calls into the application", 0) == 0 && cells.size() >= 2) {
            for (const std::string &member : Quoted(cells[1]))
                rule.floorMembers[first[0]].insert(member);
        }
    }
    return rule;
}

struct Include {
    std::string file; // relative to the repository, "src/scene/face.cpp"
    std::string header;
    bool system;
};

// The .h and .cpp files below dir, by their path relative to the repository.
std::vector<std::pair<std::string, fs::path>> SourceFiles(const fs::path &dir)
{
    std::vector<std::pair<std::string, fs::path>> files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
            files.emplace_back(fs::relative(entry.path(), kRoot).generic_string(), entry.path());
    }
    return files;
}

std::vector<Include> ReadIncludes()
{
    std::vector<Include> includes;
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (const auto &[file, path] : SourceFiles(kRoot / "src")) {
        std::ifstream in(path);
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, include))
                includes.push_back({file, m[2], m[1] == "<"});
    }
    return includes;
}

// A file's text without its // comments, so that a call named in a comment is no call.
std::string CodeOf(std::istream &in)
{
    std::string code, line;
    while (std::getline(in, line))
        code += line.substr(0, line.find("//")) + "\n";
    return code;
}

std::string CodeOf(const fs::path &path)
{
    std::ifstream in(path);
    return CodeOf(in);
}

std::string CodeOfText(const std::string &text)
{
    std::istringstream in(text);
    return CodeOf(in);
}

int LineOf(const std::string &code, std::ptrdiff_t offset)
{
    return 1 + static_cast<int>(std::count(code.begin(), code.begin() + offset, '\n'));
}

struct Call {
    std::string file;
    int line;
    std::string member;
};

// The floors below editor/ whose calls into the application object the page governs.
const char *const kCallingFloors[] = {"render", "scene", "fileio"};

// Every call of a member of the application object: through GetEditorApp() directly or through
// a CZNEDITORApp pointer or reference the file names.
std::vector<Call> ApplicationCalls(const std::string &file, const std::string &code)
{
    static const std::regex alias(R"(CZNEDITORApp\s*[*&]\s*(?:const\s+)?(\w+)\s*=)");
    std::string objects = R"(GetEditorApp\s*\(\s*\)\s*->)";
    for (std::sregex_iterator it(code.begin(), code.end(), alias), end; it != end; ++it)
        objects += "|\\b" + (*it)[1].str() + R"(\s*(?:->|\.))";
    const std::regex call("(?:" + objects + R"()\s*(\w+)\s*\()");
    std::vector<Call> calls;
    for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it)
        calls.push_back({file, LineOf(code, it->position()), (*it)[1]});
    return calls;
}

// "src/render/view/x.cpp" -> "render"; "render/image/image.h" -> "render".
std::string FolderOf(const std::string &path)
{
    std::string p = path.rfind("src/", 0) == 0 ? path.substr(4) : path;
    return p.substr(0, p.find('/'));
}

std::string Report(const std::vector<std::string> &violations)
{
    std::string report;
    for (const std::string &v : violations)
        report += "\n  " + v;
    return report;
}

// A line of the page that no source needs any more is reported, so the lists stay short.
void ReportUnused(const std::map<std::string, std::set<std::string>> &listed,
                  const std::set<std::pair<std::string, std::string>> &used, const std::string &why,
                  std::vector<std::string> *violations)
{
    for (const auto &[key, values] : listed)
        for (const std::string &value : values)
            if (!used.count({key, value}))
                violations->push_back("docs/architecture.md lists " + key + " -> " + value + ", " + why +
                                      ": remove the line");
}

TEST(IncludeRule, EverySourceKeepsToItsLayer)
{
    const LayerRule rule = ReadRule(kRoot / "docs" / "architecture.md");
    ASSERT_GE(rule.allowedFolders.size(), 7u) << "the layer table of docs/architecture.md was not found";
    ASSERT_FALSE(rule.sharedHeaders.empty());

    const std::vector<Include> includes = ReadIncludes();
    ASSERT_GT(includes.size(), 100u);

    std::vector<std::string> violations;
    std::set<std::pair<std::string, std::string>> usedExceptions;
    for (const Include &inc : includes) {
        const std::string from = FolderOf(inc.file);
        if (inc.system) {
            // Qt stays in the platform layers and the shell.
            if (inc.header.size() > 1 && inc.header[0] == 'Q' && from != "platform" && from != "ui")
                violations.push_back(inc.file + " includes <" + inc.header + ">");
            continue;
        }
        if (inc.header.find('/') == std::string::npos)
            continue; // beside the including file
        const std::string to = FolderOf(inc.header);
        auto allowed = rule.allowedFolders.find(from);
        if (allowed != rule.allowedFolders.end() && allowed->second.count(to))
            continue;
        if (from != "platform" && rule.sharedHeaders.count(inc.header))
            continue;
        auto listed = rule.exceptions.find(inc.file);
        if (listed != rule.exceptions.end() && listed->second.count(inc.header)) {
            usedExceptions.insert({inc.file, inc.header});
            continue;
        }
        violations.push_back(inc.file + " includes \"" + inc.header + "\"");
    }
    ReportUnused(rule.exceptions, usedExceptions, "which no longer exists", &violations);

    EXPECT_TRUE(violations.empty()) << "reaches the layer rule of docs/architecture.md does not allow:"
                                    << Report(violations);
}

// The views draw and forward input; the document and the selection band reach them through the
// view's source and input. Below editor/ a call of the editor's getters through the application
// object is a reach the include check above cannot see, so it is looked for here: only the files
// the page lists make one, and only of the getters it lists for them.
TEST(IncludeRule, TheEditorIsReachedThroughTheApplicationOnlyFromListedFiles)
{
    const LayerRule rule = ReadRule(kRoot / "docs" / "architecture.md");
    ASSERT_FALSE(rule.editorCalls.empty()) << "the document table of docs/architecture.md was not found";
    static const std::regex call(
        R"(\b(GetDocument|GetSelectionBand|GetPrimitivePluginManager|GetEntityPluginManager)\s*\(\s*\))");
    std::vector<std::string> violations;
    std::set<std::pair<std::string, std::string>> used;
    for (const char *floor : kCallingFloors) {
        const std::vector<std::pair<std::string, fs::path>> files = SourceFiles(kRoot / "src" / floor);
        ASSERT_GT(files.size(), 20u) << "src/" << floor << " was not found";
        for (const auto &[file, path] : files) {
            const std::string code = CodeOf(path);
            for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
                const std::string getter = (*it)[1];
                auto listed = rule.editorCalls.find(file);
                if (listed != rule.editorCalls.end() && listed->second.count(getter)) {
                    used.insert({file, getter});
                    continue;
                }
                violations.push_back(file + ":" + std::to_string(LineOf(code, it->position())) + " calls " + getter +
                                     "()");
            }
        }
    }
    ReportUnused(rule.editorCalls, used, "which it no longer calls", &violations);
    EXPECT_TRUE(violations.empty()) << "calls that reach the editor through the application object:"
                                    << Report(violations);
}

// The calls into the application object of one source file of a floor below editor/ that the page
// does not allow, each noted in used when the page lists it. A floor the page lists no members
// for calls none, and does not include the application's header either.
std::vector<std::string> FloorViolations(const LayerRule &rule, const std::string &floor, const std::string &file,
                                         const std::string &code, std::set<std::pair<std::string, std::string>> *used,
                                         size_t *calls)
{
    static const std::set<std::string> editorGetters = {"GetDocument", "GetSelectionBand", "GetPrimitivePluginManager",
                                                        "GetEntityPluginManager"};
    static const std::regex appHeader(R"(^\s*#\s*include\s*"app/editor_app\.h")");
    const auto members = rule.floorMembers.find(floor);
    std::vector<std::string> violations;
    if (members == rule.floorMembers.end()) {
        std::istringstream lines(code);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number)
            if (std::regex_search(line, appHeader))
                violations.push_back(file + ":" + std::to_string(number) +
                                     " includes the application's header, which its floor does not call");
    }
    for (const Call &c : ApplicationCalls(file, code)) {
        ++*calls;
        if (members != rule.floorMembers.end() && editorGetters.count(c.member))
            continue; // the test above governs these
        if (members != rule.floorMembers.end() && members->second.count(c.member))
            used->insert({floor, c.member});
        else
            violations.push_back(c.file + ":" + std::to_string(c.line) + " calls the application's " + c.member + "()");
    }
    return violations;
}

// What each floor below editor/ asks the application object for is a short reviewed list: a new
// member called from render/ or scene/ fails until the page lists it with its reason, and fileio/,
// whose loads and saves are handed what they use, calls none.
TEST(IncludeRule, EachFloorCallsOnlyTheApplicationMembersListedForIt)
{
    const LayerRule rule = ReadRule(kRoot / "docs" / "architecture.md");
    for (const char *floor : {"render", "scene"})
        ASSERT_TRUE(rule.floorMembers.count(floor)) << "docs/architecture.md lists no members for " << floor;
    EXPECT_FALSE(rule.floorMembers.count("fileio")) << "docs/architecture.md lists application members for fileio";
    std::vector<std::string> violations;
    std::set<std::pair<std::string, std::string>> used;
    for (const char *floor : kCallingFloors) {
        size_t calls = 0;
        for (const auto &[file, path] : SourceFiles(kRoot / "src" / floor)) {
            std::vector<std::string> found = FloorViolations(rule, floor, file, CodeOf(path), &used, &calls);
            violations.insert(violations.end(), found.begin(), found.end());
        }
        if (rule.floorMembers.count(floor)) {
            EXPECT_GT(calls, 5u) << "no calls into the application were found under src/" << floor;
        }
    }
    ReportUnused(rule.floorMembers, used, "which no file there calls any more", &violations);
    EXPECT_TRUE(violations.empty()) << "calls into the application object the page does not list:"
                                    << Report(violations);
}

// A made-up source of src/fileio/ that asks the application for its reporter, directly or through a
// pointer, or includes its header, fails; the same calls from src/scene/ pass as the page lists them.
TEST(IncludeRule, AnApplicationCallFromFileioFails)
{
    const LayerRule rule = ReadRule(kRoot / "docs" / "architecture.md");
    struct Case {
        const char *code;
        size_t fileioViolations;
    };
    const Case cases[] = {
        {"void F() { GetEditorApp()->GetReporter()->Message(\"a\", \"b\", 0); }\n", 1},
        {"void F() { CZNEDITORApp *app = GetEditorApp(); app->GetReporter(); app->Get3D(); }\n", 2},
        {"#include \"app/editor_app.h\"\nvoid F() {}\n", 1},
        {"// GetEditorApp()->GetReporter() in a comment\nvoid F() {}\n", 0},
    };
    for (const Case &c : cases) {
        std::set<std::pair<std::string, std::string>> used;
        size_t calls = 0;
        const std::string code = CodeOfText(c.code);
        EXPECT_EQ(FloorViolations(rule, "fileio", "src/fileio/made_up.cpp", code, &used, &calls).size(),
                  c.fileioViolations)
            << c.code;
        if (std::string(c.code).find("#include") == std::string::npos) {
            EXPECT_TRUE(FloorViolations(rule, "scene", "src/scene/made_up.cpp", code, &used, &calls).empty())
                << c.code;
        }
    }
}

} // namespace
