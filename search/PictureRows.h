// Pictures of every kind the search reads, as 8-bit RGBA rows with the
// file's own values: palettes and grey levels expanded, 16-bit samples cut
// to their high byte, transparency made alpha, and no colour management (a
// colour profile, gamma or colour space in the file is not applied). The
// search compares exact colours, so nothing may round or blend them. Each
// reader takes the file from its start and keeps no more than the rows it
// must to put them in order; the caller keeps and closes the file. None
// prints anything. Each returns why it stopped (Failure::None where every
// row was handed over, or where the sink declined the picture); the rows
// handed over are what the sink saw.
#pragma once

#include "image/ByteSource.h"
#include "image/Failure.h"

#include <cstdint>
#include <cstdio>
#include <functional>

namespace veltrask {

struct RgbaRowSink {
    // Called once before any row, with the picture's size; false declines it.
    std::function<bool(uint32_t width, uint32_t height)> start;
    // Each row, top first: width x 4 bytes, red, green, blue, alpha.
    std::function<void(const unsigned char* rgba)> row;
};

// PNG of every kind (palette, grey, RGB, with alpha, 1 to 16 bits,
// interlaced), decoded by libpng (PngFormat.h).
Failure ReadPngRows(ByteSource& file, const RgbaRowSink& sink);
// GIF through giflib: the first frame on the logical screen.
Failure ReadGifRows(ByteSource& file, const RgbaRowSink& sink);
// Lossless WebP through libwebp: a still picture (an animation is a variant it does not read).
Failure ReadWebpRows(ByteSource& file, const RgbaRowSink& sink);
// BMP.
Failure ReadBmpRows(ByteSource& file, const RgbaRowSink& sink);

}  // namespace veltrask
