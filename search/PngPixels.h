// A PNG's samples as the search compares them: 8-bit RGBA with the file's
// own values. Palettes and grey levels are expanded (grey below 8 bits
// scaled to the full range), 16-bit samples cut to their high byte, and
// the tRNS chunk made alpha. Nothing of gAMA, cHRM, sRGB or iCCP is applied.
#pragma once

#include "image/ByteSource.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace veltrask {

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

struct PngTransparency {
    bool present = false;
    // A palette picture's alpha for each index: 255 past the chunk's end.
    std::array<unsigned char, 256> alphas{};
    // The one transparent colour of a grey or RGB picture, as the chunk gives it.
    uint16_t grey = 0, red = 0, green = 0, blue = 0;
};

// What a PNG's header chunk says, for telling its size before decoding.
struct PngHeader {
    // The header (IHDR), where libpng would take it: a whole chunk with a
    // good CRC and values it accepts, before any other critical chunk.
    bool valid = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = 0;  // PNG_COLOR_TYPE_*
    int bitDepth = 0;
};

// Walks `file` from its start; the position is left anywhere.
PngHeader ReadPngHeader(ByteSource& file);

// Turns rows of one picture, as the reader hands them, into RGBA.
class PngPixels {
public:
    PngPixels(const PngRowFormat& format, const PngTransparency& transparency);

    // `row` holds the picture's width in pixels of its format.
    void ToRgba(const unsigned char* row, unsigned char* rgba) const;

private:
    PngRowFormat m_format;
    PngTransparency m_transparency;
    // The colour of each sample value, for a picture of one sample a pixel
    // of at most 8 bits (palette indexes, grey levels).
    std::array<std::array<unsigned char, 4>, 256> m_colourOf{};
};

}  // namespace veltrask
