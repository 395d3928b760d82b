// Interlaced (Adam7) PNG images read without libpng's interlace handling,
// which would allocate every line a pass touches in full before the first
// pass is read: a file declaring a huge image would cost its whole size.
// Both PNG readers keep the first six passes as they come instead, each a
// small image of its own, in about the memory of the pixels decoded so far.
// Of the seven passes (numbered from 0 here), the first six hold every
// pixel of the even lines and the last holds the odd lines, whole.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kEvenLinePasses = 6;

// The rows libpng hands out for an interlace pass: none when the pass holds
// no pixels (an image narrower or lower than 8 pixels skips some passes).
uint32_t RowsInPass(uint32_t width, uint32_t height, int pass);

// The pixels of one interlace pass, in blocks of whole rows allocated as
// the rows arrive: it never takes more memory than the rows decoded so far,
// and little beyond their pixels.
class PassPixels {
public:
    PassPixels() = default;
    PassPixels(size_t rowBytes, uint32_t height);

    // Memory for the next row.
    unsigned char* AddRow();
    const unsigned char* Row(uint32_t row) const
    {
        return m_blocks[row / m_rowsPerBlock].get() + size_t{row % m_rowsPerBlock} * m_rowBytes;
    }

private:
    size_t m_rowBytes = 0;
    uint32_t m_height = 0;
    uint32_t m_rowsPerBlock = 1;
    uint32_t m_rows = 0;
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
};

// The first six passes of an image whose pixels are `bytesPerPixel` bytes
// after libpng's transformations.
class EvenLinePasses {
public:
    EvenLinePasses() = default;
    EvenLinePasses(uint32_t width, uint32_t height, size_t bytesPerPixel)
        : m_width(width), m_height(height), m_bytesPerPixel(bytesPerPixel)
    {
    }

    // Reads the six passes' rows from `png`, positioned before the first
    // row. libpng writes a whole line's bytes into every row it is given,
    // so the narrower rows of a pass go through `scratch`, a line long.
    // libpng's errors leave by longjmp: what was read stays here, to be
    // freed with this object, and the locals of this call need no
    // destructor.
    void Read(png_structp png, unsigned char* scratch);

    // Even line `y`, put together from the passes once Read has returned.
    void GatherLine(uint32_t y, unsigned char* line) const;

private:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    size_t m_bytesPerPixel = 1;
    PassPixels m_passes[kEvenLinePasses];
};
