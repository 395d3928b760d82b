// The whole picture small, for showing where the list is: every `step`th
// pixel of every `step`th row, taken from the rows as they are decoded, so
// that it costs at most kOverviewWidth x kOverviewHeight pixels whatever the
// picture's size.
#pragma once

#include <cstdint>
#include <vector>

namespace veltrask {

class Overview {
public:
    static constexpr uint32_t kOverviewWidth = 480;
    static constexpr uint32_t kOverviewHeight = 320;

    // Starts one of a `pictureWidth` x `pictureHeight` picture; without the
    // memory for it there is none.
    void Begin(uint32_t pictureWidth, uint32_t pictureHeight);
    // The picture's next row: its width in RGBA pixels.
    void AddRow(const unsigned char* rgba);
    // The same for a row of indexes into `colours` (RGB triples).
    void AddIndexedRow(const unsigned char* indexes, const unsigned char* colours);

    bool Empty() const { return m_width == 0; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    // The picture's pixels to one of the overview's, across and down.
    uint32_t Step() const { return m_step; }
    const std::vector<unsigned char>& Rgba() const { return m_rgba; }

private:
    uint32_t m_step = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_rowsSeen = 0;
    std::vector<unsigned char> m_rgba;
};

}  // namespace veltrask
