// Linked into every target: the readers and the driver print their
// progress on stdout, which goes to /dev/null, or, for a target that reads
// it back, to a temporary file emptied before each input.
#include "FuzzInput.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    return 0;
}

namespace fuzzing {

void StartCapturingOutput()
{
    static FILE* const capture = [] {
        FILE* file = std::tmpfile();
        std::fflush(stdout);
        if (file == nullptr || dup2(fileno(file), STDOUT_FILENO) < 0)
            std::abort();
        return file;
    }();
    (void)capture;
    std::fflush(stdout);
    if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0)
        std::abort();
}

std::string CapturedOutput()
{
    std::fflush(stdout);
    std::string text;
    char buffer[4096];
    ssize_t count;
    for (off_t at = 0; (count = pread(STDOUT_FILENO, buffer, sizeof buffer, at)) > 0; at += count)
        text.append(buffer, static_cast<size_t>(count));
    return text;
}

}  // namespace fuzzing
