// PNG of every kind, decoded by libpng row by row, for the search and for
// the game's reading of line 21 alike: one decode, whose rows both take.
// Nothing is printed; where libpng stops on an error, its message is kept.
#pragma once

#include "PictureRows.h"
#include "PngPixels.h"

#include <functional>
#include <string>

namespace veltrask {

// Where the decoded rows go.
struct PngRowReader {
    // Once the header is read, before any row; false wants none.
    std::function<bool(const PngRowFormat& format, const PngTransparency& transparency)> begin;
    // Row `y`, top first, once it and every row above it are complete, in
    // the samples of PngRowFormat; false wants no more.
    std::function<bool(uint32_t y, const unsigned char* row)> row;
};

struct PngRowsRead {
    Failure failure = Failure::None;  // None also where the reader wanted no more
    std::string libpngMessage;        // libpng's own, where it stopped on an error
};

// Reads `file` from its start; the caller keeps it and closes it. An
// interlaced picture's rows come once the passes have completed them: the
// even ones after the sixth pass, each odd one as the last pass brings it.
PngRowsRead DecodePngRows(ByteSource& file, const PngRowReader& reader);

}  // namespace veltrask
