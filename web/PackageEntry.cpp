// The JavaScript module's entry to the search (web/package/veltrask.mjs):
// one call answers for a file's bytes in the module's memory, read where
// they lie, and gives the answer as veltrask-find's JSON; the pixels to
// draw are read through pointers into the module's memory, as numbers; the
// search tells its progress as it goes. Prints nothing.
#include "list/GrfidList.h"
#include "search/AnswerJson.h"
#include "search/FindList.h"
#include "search/ListFinder.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

using namespace veltrask;

namespace {

// Handed to the module's onVeltraskProgress, where the JavaScript side set one.
EM_JS(void, PostProgress, (const char* step), {
    if (Module['onVeltraskProgress']) Module['onVeltraskProgress'](UTF8ToString(step));
});

void ReportProgressToJavaScript(Progress progress)
{
    PostProgress(progress == Progress::SearchBegins ? "search" : "rows");
}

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

// A shown line's pixels: how many, their colours (null when the file gave
// none), and their palette indexes (null for a line found by colour). What
// was read on it is in the answer's JSON.
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_line_width(const ShownLine* line)
{
    return static_cast<uint32_t>(line->indexes.empty() ? line->rgba.size() / 4 : line->indexes.size());
}
EMSCRIPTEN_KEEPALIVE const unsigned char* veltrask_line_rgba(const ShownLine* line)
{
    return line->rgba.empty() ? nullptr : line->rgba.data();
}
EMSCRIPTEN_KEEPALIVE const unsigned char* veltrask_line_indexes(const ShownLine* line)
{
    return line->indexes.empty() ? nullptr : line->indexes.data();
}

// The whole picture small: its size, the picture's pixels to one of its
// pixels across and down, and its RGBA pixels (null when there is none, as
// for a picture that was not searched).
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_overview_width(const Overview* overview) { return overview->Width(); }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_overview_height(const Overview* overview) { return overview->Height(); }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_overview_step(const Overview* overview) { return overview->Step(); }
EMSCRIPTEN_KEEPALIVE const unsigned char* veltrask_overview_rgba(const Overview* overview)
{
    return overview->Empty() ? nullptr : overview->Rgba().data();
}

// The list line's layout, as one JSON object of numbers: the line the game
// paints it on, the key's length, the first slot's start and each slot's
// width, the pixels sampled across a digit, the digits of a GRFID, the
// largest block a list is searched for at, and the most pixels a picture
// may have.
EMSCRIPTEN_KEEPALIVE const char* veltrask_list_layout()
{
    static char layout[320];
    std::snprintf(layout, sizeof layout,
                  "{\"listLine\":%u,\"keyLength\":%u,\"firstSlotStart\":%u,\"slotWidth\":%u,\"sampleStep\":%u,"
                  "\"digitsPerGrfid\":%u,\"largestScale\":%u,\"searchPixelLimit\":%u}",
                  unsigned{kListLineIndex}, unsigned{kDigitKeyLength}, unsigned{kFirstSlotStart}, unsigned{kSlotWidth},
                  unsigned{kSampleStep}, unsigned{kDigitsPerGrfid}, unsigned{ListFinder::kLargestScale},
                  unsigned{kSearchPixelLimit});
    return layout;
}

}  // extern "C"
