// The JavaScript module's entry to the search (web/package/veltrask.mjs):
// one call answers for a file's bytes in the module's memory, read where
// they lie, and gives the answer as veltrask-find's JSON; the pixels to
// draw are read through AnswerParts.cpp. Prints nothing.
#include "AnswerParts.h"
#include "search/AnswerJson.h"
#include "search/FindList.h"

#include <emscripten/emscripten.h>

#include <string>

using namespace veltrask;

namespace {

// The last answer, which the pointers below point into until the next.
ListAnswer lastAnswer;
std::string lastAnswerJson;

}  // namespace

extern "C" {

// The answer for the `size` bytes at `bytes`, a file named `name`, as JSON;
// with `showing`, the lines read and the overview are kept to draw. Null
// `bytes` for a file the caller found no memory to copy in: refused as out
// of memory.
EMSCRIPTEN_KEEPALIVE const char* veltrask_find(const char* name, const unsigned char* bytes, size_t size, int showing)
{
    FindOptions options;
    options.showing = showing != 0;
    options.progress = ReportProgressToJavaScript;
    if (bytes == nullptr && size > 0) {
        lastAnswer = ListAnswer();
        lastAnswer.reason = Reason::OutOfMemory;
    } else {
        lastAnswer = FindListInMemory(bytes, size, options);
    }
    lastAnswerJson = AnswerJson(name, lastAnswer);
    return lastAnswerJson.c_str();
}

// The last answer's lines: at its place (null without one), and line 21 as
// the game's reading decoded it (null where it decoded nothing); its
// overview.
EMSCRIPTEN_KEEPALIVE const ShownLine* veltrask_found_line() { return HasPlace(lastAnswer) ? &lastAnswer.atPlace : nullptr; }
EMSCRIPTEN_KEEPALIVE const ShownLine* veltrask_line21() { return lastAnswer.lineRead ? &lastAnswer.line21 : nullptr; }
EMSCRIPTEN_KEEPALIVE const Overview* veltrask_overview() { return &lastAnswer.overview; }

}  // extern "C"
