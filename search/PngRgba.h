// PNG files of every kind read as 8-bit RGBA rows with the file's own
// sample values: palettes and grey levels expanded, 16-bit samples cut to
// their high byte, transparency (tRNS) made alpha, and no colour management
// (gAMA, cHRM, sRGB and iCCP are not applied). For searching a picture by
// its colours; the console tool itself never reads PNGs this way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

enum class PngRgbaResult {
    Read,
    NotPng,
    Damaged,   // libpng stopped on an error; the rows handed over, top first, were complete
    Refused,   // `start` declined the size
    OutOfMemory,
};

struct PngRgbaSink {
    // Called once before any row, with the picture's size; false declines it.
    std::function<bool(uint32_t width, uint32_t height)> start;
    // Each row, top first: width x 4 bytes.
    std::function<void(const unsigned char* rgba)> row;
};

// Reads `file` (from its start; the caller keeps and closes it). Prints
// nothing. An interlaced picture's even lines are kept as their pixels
// arrive, in about their memory, until the last pass brings the odd lines.
PngRgbaResult ReadPngAsRgba(FILE* file, const PngRgbaSink& sink);
