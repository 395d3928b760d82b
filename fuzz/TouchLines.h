// Reads every pixel of a loaded image, so that AddressSanitizer sees any
// line shorter than the width the reader reports.
#pragma once

#include "FuzzInput.h"
#include "image/IIMG.h"

#include <cstdlib>

namespace fuzzing {

inline void TouchLines(IIMG& image)
{
    unsigned sum = 0;
    for (uint32_t y = 0; y < image.m_height; ++y) {
        const unsigned char* line = image.GetLine(y);
        if (line == nullptr)
            std::abort();  // every line below the height must be there
        for (uint32_t x = 0; x < image.m_width; ++x)
            sum += line[x];
        // The virtual accessor at the edges only: per pixel it would dominate the run time.
        sum += image.GetPixel(0, y) + image.GetPixel(image.m_width - 1, y);
        if (image.GetPixel(image.m_width, y) != 0)
            std::abort();  // beyond the width is 0, never a read
    }
    if (image.GetLine(image.m_height) != nullptr)
        std::abort();
    volatile unsigned sink = sum;  // keeps the reads
    (void)sink;
}

// One input through a reader of type Reader: load, read every line, release.
template <typename Reader>
void LoadAndTouch(const uint8_t* data, size_t size)
{
    Input input = OpenInput(data, size);
    Reader reader;
    if (reader.LoadFromStream(input.file))
        TouchLines(reader);
    reader.Release();
    FreeInput(input);
}

}  // namespace fuzzing
