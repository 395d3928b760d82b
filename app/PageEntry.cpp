// The console tool's entry in the page: its run on one file, and the text
// it printed, which the page shows folded beside the search's answer. The
// page's search never comes here.
#include "app/Driver.h"

#include <emscripten/emscripten.h>

#include <cstddef>

namespace {

ConsoleRun lastRun;

}  // namespace

extern "C" {

// The console tool's exit code for the file at `path`; its text is read
// with the two functions below, until the next run.
EMSCRIPTEN_KEEPALIVE int veltrask_console_run(const char* path)
{
    lastRun = RunVeltraskToText(path);
    return lastRun.exitCode;
}

EMSCRIPTEN_KEEPALIVE const char* veltrask_console_text() { return lastRun.text.data(); }
EMSCRIPTEN_KEEPALIVE size_t veltrask_console_text_size() { return lastRun.text.size(); }

}  // extern "C"
