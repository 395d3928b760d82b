// A PNG's samples as the search compares them: 8-bit RGBA with the file's
// own values. Palettes and grey levels are expanded (grey below 8 bits
// scaled to the full range), 16-bit samples cut to their high byte, and
// the tRNS chunk made alpha. Nothing of gAMA, cHRM, sRGB or iCCP is applied.
//
// The rows come from the console tool's own reader, so that each file is
// decoded once. That reader skips every ancillary chunk unread, tRNS too
// (a malformed one would otherwise change what it prints), so the
// transparency is read here, by walking the file's chunks, as libpng takes
// it: the first tRNS after the header (and a palette's PLTE) and before
// the image data, of the length the colour type allows, with a good CRC.
#pragma once

#include "image/CPNG.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace veltrask {

struct PngTransparency {
    bool present = false;
    // A palette picture's alpha for each index: 255 past the chunk's end.
    std::array<unsigned char, 256> alphas{};
    // The one transparent colour of a grey or RGB picture, as the chunk gives it.
    uint16_t grey = 0, red = 0, green = 0, blue = 0;
};

// What a PNG's chunks before its image data say.
struct PngHeader {
    // The header (IHDR), where libpng would take it: a whole chunk with a
    // good CRC and values it accepts. Without it, nothing else counts.
    bool valid = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = 0;  // PNG_COLOR_TYPE_*
    int bitDepth = 0;
    PngTransparency transparency;
};

// Walks `file` from its start; the position is left anywhere.
PngHeader ReadPngHeader(FILE* file);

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
