// A fuzz target as a plain program: runs its LLVMFuzzerTestOneInput over the
// files given, and over every file in the directories given, the way
// libFuzzer runs a corpus. Any compiler builds it, so that the test suite
// replays the kept corpus and the regression files on every build.
//   fuzz_TARGET_replay FILE-OR-DIRECTORY ...
#include "ScreenshotFixtures.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The files of `directory` in name order, without its README.
std::vector<std::string> FilesIn(const std::string& directory)
{
    std::vector<std::string> paths;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name[0] != '.' && name != "README.md")
                paths.push_back(directory + "/" + name);
        }
        closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE-OR-DIRECTORY ...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (IsDirectory(argv[i])) {
            const std::vector<std::string> files = FilesIn(argv[i]);
            paths.insert(paths.end(), files.begin(), files.end());
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (paths.empty()) {
        std::fputs("no inputs to replay\n", stderr);
        return 1;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (const std::string& path : paths) {
        try {
            const Bytes input = ReadBytes(path);
            LLVMFuzzerTestOneInput(input.data(), input.size());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.what());
            return 1;
        }
    }
    std::fprintf(stderr, "replayed %zu inputs\n", paths.size());
    return 0;
}
