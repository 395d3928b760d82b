// The console tool's reading of a screenshot: loaded by one of its readers,
// checked for size, and line 21 decoded. A value for the tool to print;
// the reading itself prints nothing but what the reader prints.
#pragma once

#include "image/IIMG.h"
#include "list/GrfidList.h"

#include <cstdio>
#include <functional>
#include <memory>

// A reader's owner releases it before destroying it, on every way out.
struct ReleaseAndDelete {
    void operator()(IIMG* image) const
    {
        image->Release();
        delete image;
    }
};
using ImageReader = std::unique_ptr<IIMG, ReleaseAndDelete>;

// What a reading loaded, handed to a caller that looks at it while the
// image is still loaded: the image, and line 21 with its decoding, where
// the image is large enough to be read.
struct ListLineReading {
    const unsigned char* line;  // the list line's palette indexes; null for an image too small
    uint32_t width;
    const unsigned char* colours;  // the reader's 256 RGB triples for them; null when the file gave none
    const veltrask::GrfidList* list;  // the list line decoded; null with `line`
    // Every line of the image, top first, for showing the whole picture
    // without reading the file again.
    const unsigned char* const* lines;
    uint32_t height;
};
using ListLineObserver = std::function<void(const ListLineReading&)>;

struct ListLineResult {
    veltrask::LineReading reading;
    veltrask::GrfidList list;  // line 21 decoded, for Read
};

// Loads `file` with `reader` (new'd; both are taken over and released) and
// reads line 21; `observer`, if any, sees what was loaded, for Read and
// TooSmall.
ListLineResult ReadListLine(FILE* file, IIMG* reader, const ListLineObserver& observer = {});

