// The page's entry to the search: thin wrappers around the one road that
// answers for a file (search/FindList.h). Everything the page draws comes
// from here and AnswerParts.cpp, as codes and numbers: the answer's kind
// and reasons by name, the lines as colours, the overview and the list's
// layout. The console tool's text, which the page shows folded, has an
// entry of its own (app/PageEntry.cpp).
#include "AnswerParts.h"
#include "search/AnswerJson.h"
#include "search/FindList.h"

#include <emscripten/emscripten.h>

#include <cstring>
#include <string>

using namespace veltrask;

namespace {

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
    options.progress = ReportProgressToJavaScript;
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
    return HasPlace(lastAnswer) ? &lastAnswer.atPlace : nullptr;
}
EMSCRIPTEN_KEEPALIVE const ShownLine* veltrask_line21() { return lastAnswer.lineRead ? &lastAnswer.line21 : nullptr; }

// The whole picture small (AnswerParts.cpp reads it).
EMSCRIPTEN_KEEPALIVE const Overview* veltrask_overview() { return &lastAnswer.overview; }

}  // extern "C"
