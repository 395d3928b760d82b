// Reader for PNG files of single 8-bit samples: 8-bit palette images (the
// samples are palette indexes) and 8-bit greyscale images (grey levels,
// used as indexes all the same). Decoding is libpng's.
#pragma once

#include "IIMG.h"

#include <functional>

// True when the file starts with the 8-byte PNG signature.
bool IsPngFile(FILE* file);

// A PNG's rows as libpng decodes them without changing a sample: each
// sample below 8 bits unpacked to a byte of its own, 16-bit samples two
// bytes, high first.
struct PngRowFormat {
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = 0;  // PNG_COLOR_TYPE_*
    int bitDepth = 0;    // as the file has it
    int channels = 0;
    // 256 RGB triples: the palette's colours, black past its end.
    const unsigned char* palette = nullptr;
};

// The rows a load does not keep as the image, for a caller that searches
// the picture by its colours whatever the console tool makes of it: every
// row of a picture refused for its kind (which is decoded to its end all
// the same), and the rows that were complete when a load failed. Rows come
// top first, each once it and every row above it are complete.
struct PngRowsOutside {
    // Before the first row; false when the caller wants none.
    std::function<bool(const PngRowFormat& format)> begin;
    std::function<void(const unsigned char* row)> row;
};

class CPNG : public IIMG {
public:
    CPNG() = default;

    bool LoadFromStream(FILE* file) override;
    bool LoadFromFile(const char* path) override;
    void Release() override;
    unsigned char GetPixel(unsigned x, unsigned y) override;
    unsigned char* GetLine(unsigned y) override;

    // Where the next load hands the rows it does not keep; none by default.
    void HandRowsOutsideTo(const PngRowsOutside* rows) { m_rowsOutside = rows; }

private:
    bool Decode();

    const PngRowsOutside* m_rowsOutside = nullptr;
};
