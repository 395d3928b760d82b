// The console tool's entry in the page's module: one run of it on a file,
// whose text, on the module's standard output and error, the page shows
// folded beside the search's answer.
#include "app/Driver.h"

#include <emscripten/emscripten.h>

#include <cstdio>

extern "C" {

// The console tool's exit code; everything it printed has been written out
// when this returns.
EMSCRIPTEN_KEEPALIVE int veltrask_console(const char* path)
{
    const char* const arguments[] = {"veltrask", path, nullptr};
    const int exitCode = CheckOutput(RunVeltrask(2, arguments));
    std::fflush(stderr);
    return exitCode;
}

}  // extern "C"
