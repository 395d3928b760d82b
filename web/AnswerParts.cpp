// The parts of an answer that are pixels, for the JavaScript side to draw,
// read through pointers into the module's memory as codes and numbers; the
// list's layout; and the search's progress. Shared by the search's module
// (PackageEntry.cpp) and the page's (WebEntry.cpp).
#include "list/GrfidList.h"
#include "search/FindList.h"
#include "search/ListFinder.h"

#include "AnswerParts.h"

#include <emscripten/emscripten.h>

#include <cstdio>

using namespace veltrask;

namespace {

// Handed to the module's onVeltraskProgress, where the JavaScript side set one.
EM_JS(void, PostProgress, (const char* step), {
    if (Module['onVeltraskProgress']) Module['onVeltraskProgress'](UTF8ToString(step));
});

}  // namespace

void ReportProgressToJavaScript(Progress progress)
{
    PostProgress(progress == Progress::SearchBegins ? "search" : "rows");
}

extern "C" {

// A shown line's parts: its pixels, their colours (null when the file gave
// none), their palette indexes (null for a line found by colour), the list.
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
EMSCRIPTEN_KEEPALIVE const uint32_t* veltrask_line_grfids(const ShownLine* line) { return line->list.grfids.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_line_grfid_count(const ShownLine* line)
{
    return static_cast<uint32_t>(line->list.grfids.size());
}
EMSCRIPTEN_KEEPALIVE const char* veltrask_line_outcome(const ShownLine* line) { return OutcomeName(line->list.outcome); }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_line_stop_pixel(const ShownLine* line) { return line->list.stopPixel; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_line_repeated_pixel(const ShownLine* line) { return line->list.repeatedPixel; }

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
