// The library's example: veltrask-find --json in a few lines. Prints each
// named file's answer as one line of JSON, and exits with the worst of their
// exit codes: 0 when every file holds a list.
//   json-answers FILE...
#include <veltrask/veltrask.h>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...  (VELTRASK %s)\n", argv[0], VELTRASK_VERSION_STRING);
        return veltrask::kSomeFileNotRead;
    }
    int exitCode = veltrask::kEveryFileHasAList;
    for (int at = 1; at < argc; ++at) {
        const veltrask::ListAnswer answer = veltrask::FindListInFile(argv[at]);
        std::printf("%s\n", veltrask::AnswerJson(argv[at], answer).c_str());
        exitCode = std::max(exitCode, veltrask::ExitCodeFor(answer));
    }
    return exitCode;
}
