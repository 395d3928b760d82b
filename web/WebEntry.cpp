// The page's entry: the program runs once per file in one module, and the
// list line it decoded is kept for the page to draw.
#include "app/Driver.h"
#include "app/GrfidList.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <vector>

// The link routes the program's call to DecodeGrfidList here (--wrap), so the
// page draws the very line the program read, without loading the image twice.
GrfidList RealDecodeGrfidList(const unsigned char* line, uint32_t width) __asm__("__real__Z15DecodeGrfidListPKhj");
GrfidList WrappedDecodeGrfidList(const unsigned char* line, uint32_t width) __asm__("__wrap__Z15DecodeGrfidListPKhj");

namespace {

// What the last run decoded; empty when it decoded nothing.
struct DecodedLine {
    std::vector<unsigned char> pixels;
    GrfidList list;
};
DecodedLine lastLine;

}  // namespace

GrfidList WrappedDecodeGrfidList(const unsigned char* line, uint32_t width)
{
    lastLine.pixels.assign(line, line + width);
    lastLine.list = RealDecodeGrfidList(line, width);
    return lastLine.list;
}

extern "C" {

// One run of the program on `path`; returns its exit code. Everything it
// printed has been written out when this returns.
EMSCRIPTEN_KEEPALIVE int veltrask_run(const char* path)
{
    lastLine = DecodedLine();
    const char* const arguments[] = {"veltrask", path, nullptr};
    const int exitCode = CheckOutput(RunVeltrask(2, arguments));
    std::fflush(stderr);
    return exitCode;
}

EMSCRIPTEN_KEEPALIVE const unsigned char* veltrask_line() { return lastLine.pixels.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_line_width() { return static_cast<uint32_t>(lastLine.pixels.size()); }
// -1 when nothing was decoded, else 0 for a list read to its end, 1 for a
// repeated key colour, 2 for a colour outside the key.
EMSCRIPTEN_KEEPALIVE int veltrask_outcome()
{
    if (lastLine.pixels.empty())
        return -1;
    switch (lastLine.list.outcome) {
    case GrfidList::Outcome::RepeatedColour: return 1;
    case GrfidList::Outcome::UnknownColour: return 2;
    default: return 0;
    }
}
EMSCRIPTEN_KEEPALIVE const uint32_t* veltrask_grfids() { return lastLine.list.grfids.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_grfid_count() { return static_cast<uint32_t>(lastLine.list.grfids.size()); }

}  // extern "C"
