// The game's own reading of a screenshot: loaded by one of the readers,
// checked for size, and line 21 decoded. A value for every caller to word
// or print as it will; the reading itself prints nothing but what the
// reader it is given prints.
#pragma once

#include "IIMG.h"
#include "list/GrfidList.h"

#include <cstdio>
#include <functional>

namespace veltrask {

// What a reading loaded, handed to a caller that shows or searches it while
// the image is still loaded (the page, the search, the console's printing):
// the image, and line 21 with its decoding, where the image is large enough
// to be read.
struct ListLineReading {
    const unsigned char* line;  // the list line's palette indexes; null for an image too small
    uint32_t width;
    const unsigned char* colours;  // the reader's 256 RGB triples for them; null when the file gave none
    const GrfidList* list;         // the list line decoded; null with `line`
    // Every line of the image, top first, for showing the whole picture
    // without reading the file again.
    const unsigned char* const* lines;
    uint32_t height;
};
using ListLineObserver = std::function<void(const ListLineReading&)>;

// What the reading of line 21 came to.
enum class LineReading {
    Read,             // the line was decoded: its list may still be empty or no list at all
    NotGameKind,      // neither PNG nor PCX, the kinds the game saves
    UnsupportedKind,  // a PNG or PCX of another kind than the game saves
    Damaged,          // damaged or cut short
    ReadFailed,       // the system could not read the file
    OutOfMemory,
    TooSmall,         // loaded, but too small to hold the list line
};

struct ListLineResult {
    LineReading reading;
    GrfidList list;  // line 21 decoded, for Read
};

// Loads `file` with `reader` (new'd; both are taken over and released) and
// reads line 21; `observer`, if any, sees what was loaded, for Read and
// TooSmall.
ListLineResult ReadListLine(FILE* file, IIMG* reader, const ListLineObserver& observer = {});

}  // namespace veltrask
