// The page's entry to the search: thin wrappers around the one road that
// answers for a file (search/FindList.h). Everything the page draws comes
// from here, as codes and numbers: the answer's kind and reasons by name,
// the lines as colours, the overview and the list's layout. The console
// tool's text, which the page shows folded, has an entry of its own
// (app/PageEntry.cpp).
#include "list/GrfidList.h"
#include "search/AnswerJson.h"
#include "search/FindList.h"
#include "search/ListFinder.h"

#include <emscripten/emscripten.h>

#include <cstring>
#include <string>

using namespace veltrask;

namespace {

// Each step of the search, told to the page, which shows that the search
// has begun and ends a worker that makes no progress for too long.
EM_JS(void, PostProgress, (const char* step), { postMessage({progress : UTF8ToString(step)}); });

void ReportProgress(Progress progress)
{
    PostProgress(progress == Progress::SearchBegins ? "search" : "rows");
}

ListAnswer lastAnswer;
std::string lastAnswerJson;

}  // namespace

extern "C" {

// The search's answer for the file at `path`; the page reads its parts
// from the functions below. Prints nothing.
EMSCRIPTEN_KEEPALIVE void veltrask_answer(const char* path)
{
    FindOptions options;
    options.showing = true;
    options.progress = ReportProgress;
    lastAnswer = FindListInFile(path, options);
}

// The answer of the last run as veltrask-find's JSON gives it for a file
// named `name`: what the page publishes on its result.
EMSCRIPTEN_KEEPALIVE const char* veltrask_answer_json(const char* name)
{
    lastAnswerJson = AnswerJson(name, lastAnswer);
    return lastAnswerJson.c_str();
}

// The answer of the last run, and its parts.
EMSCRIPTEN_KEEPALIVE const char* veltrask_kind() { return AnswerKindName(lastAnswer.kind); }
EMSCRIPTEN_KEEPALIVE const char* veltrask_reason() { return ReasonName(lastAnswer.reason); }
EMSCRIPTEN_KEEPALIVE const char* veltrask_line_reading() { return LineReadingName(lastAnswer.lineReading); }
EMSCRIPTEN_KEEPALIVE const char* veltrask_format() { return PictureKindName(lastAnswer.format); }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_width() { return lastAnswer.width; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_height() { return lastAnswer.height; }
EMSCRIPTEN_KEEPALIVE int veltrask_searched() { return lastAnswer.searched ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_rows_searched() { return lastAnswer.rowsSearched; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_place_line() { return lastAnswer.line; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_place_pixel() { return lastAnswer.pixel; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_place_scale() { return lastAnswer.scale; }
EMSCRIPTEN_KEEPALIVE int32_t veltrask_evidence() { return lastAnswer.evidence; }
EMSCRIPTEN_KEEPALIVE int32_t veltrask_enough_evidence() { return lastAnswer.enoughEvidence; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_others_found() { return lastAnswer.othersFound; }
// Where the file could not be read, the system's reason, to show as it is;
// null otherwise.
EMSCRIPTEN_KEEPALIVE const char* veltrask_system_error()
{
    return lastAnswer.systemError != 0 ? std::strerror(lastAnswer.systemError) : nullptr;
}

// The line read at the answer's place (null for none and refused), and line
// 21 as the game's reading decoded it (null where it decoded nothing).
EMSCRIPTEN_KEEPALIVE const ShownLine* veltrask_place_strip()
{
    const AnswerKind kind = lastAnswer.kind;
    const bool placed = kind == AnswerKind::Read || kind == AnswerKind::Found || kind == AnswerKind::Unconfirmed;
    return placed ? &lastAnswer.atPlace : nullptr;
}
EMSCRIPTEN_KEEPALIVE const ShownLine* veltrask_line21() { return lastAnswer.lineRead ? &lastAnswer.line21 : nullptr; }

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
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_overview_width() { return lastAnswer.overview.Width(); }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_overview_height() { return lastAnswer.overview.Height(); }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_overview_step() { return lastAnswer.overview.Step(); }
EMSCRIPTEN_KEEPALIVE const unsigned char* veltrask_overview_rgba()
{
    return lastAnswer.overview.Empty() ? nullptr : lastAnswer.overview.Rgba().data();
}

// The list line's layout.
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_list_line() { return kListLineIndex; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_key_length() { return kDigitKeyLength; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_first_slot_start() { return kFirstSlotStart; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_slot_width() { return kSlotWidth; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_sample_step() { return kSampleStep; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_digits_per_grfid() { return kDigitsPerGrfid; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_largest_scale() { return ListFinder::kLargestScale; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_search_pixel_limit() { return kSearchPixelLimit; }

}  // extern "C"
