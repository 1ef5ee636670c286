// Replays every file of a corpus folder through a fuzz target's entry point, so the seed
// corpora run as an ordinary test without libFuzzer. Usage: replay [--corpus] folder. Any
// folder passes when every input was read or refused without a crash; --corpus, which the
// project's own corpus test passes, also applies the target's checks of the whole replay.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// A target may check what a replay of the project's corpus reached; non-zero fails that replay.
extern "C" __attribute__((weak)) int ZnReplayFinished(size_t inputs);

int main(int argc, char **argv)
{
    const bool corpus = argc > 1 && std::strcmp(argv[1], "--corpus") == 0;
    const int folder = corpus ? 2 : 1;
    if (argc != folder + 1) {
        std::fprintf(stderr, "usage: %s [--corpus] corpus-folder\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(argv[folder], ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    if (ec) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[folder], ec.message().c_str());
        return 2;
    }
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs from %s\n", files.size(), argv[folder]);
    if (files.empty())
        return 1;
    return corpus && ZnReplayFinished && ZnReplayFinished(files.size()) != 0 ? 1 : 0;
}
