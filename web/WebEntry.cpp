// The page's entry: the program runs once per file in one module, and what
// it read on the list line is kept for the page to draw. A picture it
// printed no GRFID for can then be searched for the list anywhere in it:
// a PNG file here, through libpng, and any other picture the browser
// decodes, handed over a band of rows at a time.
//
// Everything the page shows comes from here: the lines as colours, where
// decoding stopped and why (by name), and the list's layout.
#include "app/Driver.h"
#include "list/GrfidList.h"
#include "search/ListFinder.h"
#include "image/CPCX.h"
#include "image/CPNG.h"
#include "image/FileAccess.h"
#include "search/PictureKind.h"
#include "search/PngRgba.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

// A list line as the page draws it.
struct ShownLine {
    std::vector<unsigned char> rgba;     // each pixel's colour, 4 bytes; empty when the file gave no colours
    std::vector<unsigned char> indexes;  // each pixel's palette index; empty for a line found by colour
    GrfidList list;
};

// Large enough for any screen capture (16384 x 8192), small enough that the
// even lines of an interlaced PNG (4 bytes a pixel), kept while the last
// pass brings the odd ones, fit the module's memory, and that a picture the
// browser decodes fits one canvas.
constexpr uint32_t kSearchPixelLimit = 1u << 27;

struct LastRun {
    bool hasLine = false;
    ShownLine line;
};
LastRun lastRun;

// The whole picture small, for the page to show where the list is: every
// `step`th pixel of every `step`th row, taken from the rows as the search
// passes them, or from the image the program loaded, so that it costs at
// most kOverviewWidth x kOverviewHeight pixels whatever the picture's size.
constexpr uint32_t kOverviewWidth = 480;
constexpr uint32_t kOverviewHeight = 320;

struct Overview {
    uint32_t step = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowsSeen = 0;
    std::vector<unsigned char> rgba;

    void Begin(uint32_t pictureWidth, uint32_t pictureHeight)
    {
        *this = Overview();
        const auto across = [](uint32_t length, uint32_t room) { return (length + room - 1) / room; };
        const uint32_t every =
            std::max({1u, across(pictureWidth, kOverviewWidth), across(pictureHeight, kOverviewHeight)});
        try {
            rgba.assign(4 * static_cast<size_t>(across(pictureWidth, every)) * across(pictureHeight, every), 0);
        } catch (const std::bad_alloc&) {
            return;  // no overview
        }
        step = every;
        width = across(pictureWidth, every);
        height = across(pictureHeight, every);
    }

    // From an image already loaded, indexes into `colours` (RGB triples).
    void FromIndexed(const unsigned char* const* lines, uint32_t pictureWidth, uint32_t pictureHeight,
                     const unsigned char* colours)
    {
        Begin(pictureWidth, pictureHeight);
        for (uint32_t y = 0; y < height; ++y) {
            const unsigned char* line = lines[static_cast<size_t>(y) * step];
            unsigned char* to = rgba.data() + 4 * static_cast<size_t>(width) * y;
            for (uint32_t x = 0; x < width; ++x, to += 4) {
                std::copy_n(colours + 3 * line[static_cast<size_t>(x) * step], 3, to);
                to[3] = 255;
            }
        }
    }

    void AddRow(const unsigned char* row)
    {
        const uint32_t y = rowsSeen++;
        if (width == 0 || y % step != 0)
            return;
        unsigned char* to = rgba.data() + 4 * static_cast<size_t>(width) * (y / step);
        for (uint32_t x = 0; x < width; ++x, to += 4)
            std::copy_n(row + 4 * static_cast<size_t>(x) * step, 4, to);
    }
};
Overview overview;

struct Search {
    std::unique_ptr<ListFinder> finder;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowsSearched = 0;
    std::vector<unsigned char> rows;  // where the page puts rows it decoded
    // The best place found: the top row of its blocks, its first pixel, its
    // scale, how many other places held a list, and its line.
    bool found = false;
    uint32_t line = 0;
    uint32_t pixel = 0;
    uint32_t scale = 0;
    uint32_t others = 0;
    ShownLine foundLine;
    // Where none was found: the best place kept unconfirmed, if any.
    bool unconfirmed = false;
    uint32_t unconfirmedLine = 0;
    uint32_t unconfirmedPixel = 0;
    uint32_t unconfirmedScale = 0;
    int32_t unconfirmedEvidence = 0;
    ShownLine unconfirmedShown;
};
Search search;

PictureHeader lastProbe;

void KeepProgramLine(const ListLineReading& reading)
{
    lastRun.hasLine = true;
    ShownLine& shown = lastRun.line;
    shown.indexes.assign(reading.line, reading.line + reading.width);
    shown.list = reading.list;
    shown.rgba.clear();
    if (reading.colours == nullptr)
        return;
    overview.FromIndexed(reading.lines, reading.width, reading.height, reading.colours);
    shown.rgba.reserve(4 * static_cast<size_t>(reading.width));
    for (unsigned char index : shown.indexes) {
        const unsigned char* colour = reading.colours + 3 * index;
        shown.rgba.insert(shown.rgba.end(), {colour[0], colour[1], colour[2], 255});
    }
}

const char* OutcomeName(GrfidList::Outcome outcome)
{
    switch (outcome) {
    case GrfidList::Outcome::ZeroSlot: return "zero-slot";
    case GrfidList::Outcome::LineEnd: return "line-end";
    case GrfidList::Outcome::RepeatedColour: return "repeated-colour";
    case GrfidList::Outcome::UnknownColour: return "unknown-colour";
    }
    return "";
}

// Starts a new search of a `width` x `height` picture: null when it can
// start, else why not.
const char* BeginSearch(uint32_t width, uint32_t height)
{
    search = Search();
    search.width = width;
    search.height = height;
    if (width == 0 || height == 0 || static_cast<uint64_t>(width) * height > kSearchPixelLimit)
        return "too-large";
    try {
        search.finder = std::make_unique<ListFinder>(width);
    } catch (const std::bad_alloc&) {
        return "out-of-memory";
    }
    overview.Begin(width, height);
    return nullptr;
}

void SearchRow(const unsigned char* rgba)
{
    search.finder->AddRow(rgba);
    overview.AddRow(rgba);
    ++search.rowsSearched;
}

// Keeps the best place found, if any, and frees what the search needed.
bool EndSearch()
{
    search.rows = std::vector<unsigned char>();
    if (!search.finder)
        return search.found;
    search.finder->Finish();
    if (search.finder->Found()) {
        search.found = true;
        const FoundList& best = search.finder->Best();
        search.line = best.line;
        search.pixel = best.pixel;
        search.scale = best.scale;
        search.others = search.finder->OthersSeen();
        search.foundLine.rgba = best.samples;
        search.foundLine.list = best.list;
    } else if (search.finder->HasUnconfirmed()) {
        const FoundList& place = search.finder->Unconfirmed();
        search.unconfirmed = true;
        search.unconfirmedLine = place.line;
        search.unconfirmedPixel = place.pixel;
        search.unconfirmedScale = place.scale;
        search.unconfirmedEvidence = place.evidence;
        search.unconfirmedShown.rgba = place.samples;
        search.unconfirmedShown.list = place.list;
    }
    search.finder.reset();
    return search.found;
}

const char* SearchPng(FILE* file)
{
    const char* refusal = nullptr;
    const PngRgbaSink sink{
        [&refusal](uint32_t width, uint32_t height) {
            refusal = BeginSearch(width, height);
            return refusal == nullptr;
        },
        SearchRow,
    };
    switch (ReadPngAsRgba(file, sink)) {
    case PngRgbaResult::Read: return EndSearch() ? "found" : "none";
    case PngRgbaResult::Refused: return refusal;
    case PngRgbaResult::OutOfMemory: return EndSearch() ? "found" : "out-of-memory";
    case PngRgbaResult::NotPng:
    case PngRgbaResult::Damaged: break;
    }
    // The rows read before the damage were searched all the same.
    return EndSearch() ? "found" : "damaged";
}

}  // namespace

extern "C" {

// One run of the program on `path`; returns its exit code. Everything it
// printed has been written out when this returns.
EMSCRIPTEN_KEEPALIVE int veltrask_run(const char* path)
{
    lastRun = LastRun();
    search = Search();
    overview = Overview();
    const char* const arguments[] = {"veltrask", path, nullptr};
    const int exitCode = CheckOutput(RunVeltrask(2, arguments, KeepProgramLine));
    std::fflush(stderr);
    return exitCode;
}

// The list line the last run decoded; null when it decoded none.
EMSCRIPTEN_KEEPALIVE const ShownLine* veltrask_program_line() { return lastRun.hasLine ? &lastRun.line : nullptr; }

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

// The list line's layout.
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_list_line() { return kListLineIndex; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_key_length() { return kDigitKeyLength; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_first_slot_start() { return kFirstSlotStart; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_slot_width() { return kSlotWidth; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_sample_step() { return kSampleStep; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_digits_per_grfid() { return kDigitsPerGrfid; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_largest_scale() { return ListFinder::kLargestScale; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_search_pixel_limit() { return kSearchPixelLimit; }

// The kind of the last file veltrask_search_file called "other" and the
// picture size its header declares, read by seeking through the file (no
// fixed window): "jpeg", "bmp", "gif", "webp-lossless", "webp-lossy", or
// "unknown" for anything else (a damaged or truncated header of a known
// kind gives its kind with size 0 x 0). The page compares the size with the
// search's pixel limit before the browser decodes anything.
EMSCRIPTEN_KEEPALIVE const char* veltrask_probed_kind() { return PictureKindName(lastProbe.kind); }
// The size of the last probe; 0 when unknown.
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_probed_width() { return lastProbe.width; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_probed_height() { return lastProbe.height; }

// Searches the file at `path` for the list, if it is a PNG file. Returns
// "found", "none", "damaged" (nothing found in the rows before the
// damage), "too-large", "out-of-memory", "pcx" (not searched: only the game
// writes PCX files, with the list on its line), "unreadable", or "other"
// for any other kind, which it probes (veltrask_probed_kind).
EMSCRIPTEN_KEEPALIVE const char* veltrask_search_file(const char* path)
{
    search = Search();
    overview = Overview();
    lastProbe = PictureHeader();
    FILE* file = OpenForBinaryReading(path);
    if (file == nullptr)
        return "unreadable";
    const char* result = "other";
    if (IsPngFile(file))
        result = SearchPng(file);
    else if (IsPcxFile(file))
        result = "pcx";
    else
        lastProbe = ProbePicture(file);
    std::fclose(file);
    return result;
}

// A search of a picture the page decodes: begin, then hand over bands of
// rows (each row `width` x 4 bytes, red, green, blue, alpha) through the
// buffer, then end. Begin returns "ready", "too-large" or "out-of-memory".
EMSCRIPTEN_KEEPALIVE const char* veltrask_search_begin(uint32_t width, uint32_t height)
{
    const char* refusal = BeginSearch(width, height);
    return refusal != nullptr ? refusal : "ready";
}
// Room for `count` rows; null when it cannot be had.
EMSCRIPTEN_KEEPALIVE unsigned char* veltrask_search_buffer(uint32_t count)
{
    try {
        search.rows.resize(static_cast<size_t>(search.width) * 4 * count);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return search.rows.data();
}
EMSCRIPTEN_KEEPALIVE void veltrask_search_rows(uint32_t count)
{
    for (uint32_t row = 0; row < count; ++row)
        SearchRow(search.rows.data() + static_cast<size_t>(search.width) * 4 * row);
}
// "found" or "none".
EMSCRIPTEN_KEEPALIVE const char* veltrask_search_end() { return EndSearch() ? "found" : "none"; }

// The last search: the picture's size, how many of its rows were searched,
// and the best place found (null when none was).
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_searched_width() { return search.width; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_searched_height() { return search.height; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_searched_rows() { return search.rowsSearched; }
EMSCRIPTEN_KEEPALIVE const ShownLine* veltrask_found_line() { return search.found ? &search.foundLine : nullptr; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_found_top() { return search.line; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_found_left() { return search.pixel; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_found_scale() { return search.scale; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_found_others() { return search.others; }
// Where the search found none: the best place that looked like a list all
// the same, unconfirmed (null when no place did), where it is and its
// evidence, against the points a list needs.
EMSCRIPTEN_KEEPALIVE const ShownLine* veltrask_unconfirmed_line()
{
    return search.unconfirmed ? &search.unconfirmedShown : nullptr;
}
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_unconfirmed_top() { return search.unconfirmedLine; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_unconfirmed_left() { return search.unconfirmedPixel; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_unconfirmed_scale() { return search.unconfirmedScale; }
EMSCRIPTEN_KEEPALIVE int32_t veltrask_unconfirmed_evidence() { return search.unconfirmedEvidence; }
EMSCRIPTEN_KEEPALIVE int32_t veltrask_enough_evidence() { return ListFinder::kEnoughEvidence; }

// The overview of the last search, or of the image the last run loaded:
// its size, the picture's pixels to one of its pixels across and down, and
// its RGBA pixels (null when there is none, as for a picture too large to
// search).
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_overview_width() { return overview.width; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_overview_height() { return overview.height; }
EMSCRIPTEN_KEEPALIVE uint32_t veltrask_overview_step() { return overview.step; }
EMSCRIPTEN_KEEPALIVE const unsigned char* veltrask_overview_rgba()
{
    return overview.width > 0 ? overview.rgba.data() : nullptr;
}

}  // extern "C"
