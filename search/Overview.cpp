/*
 * Thins a picture to a small RGBA copy as its rows stream past. Begin fixes one step for both
 * directions and must come first. Both row methods then advance the same count, which picks the
 * rows to sample.
 */
#include "Overview.h"

#include <algorithm>
#include <new>

namespace veltrask {

void Overview::Begin(uint32_t pictureWidth, uint32_t pictureHeight)
{
    *this = Overview();
    const auto across = [](uint32_t length, uint32_t room) { return (length + room - 1) / room; };
    // The larger need sets the step, which keeps the proportions: 1000 x 500 gives max(1, 3, 2) =
    // 3, so 334 x 167.
    const uint32_t every =
        std::max({1u, across(pictureWidth, kOverviewWidth), across(pictureHeight, kOverviewHeight)});
    try {
        m_rgba.assign(4 * static_cast<size_t>(across(pictureWidth, every)) * across(pictureHeight, every), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    // Set only once the buffer exists: after a failed allocation the width stays 0 and the row
    // methods write nothing.
    m_step = every;
    m_width = across(pictureWidth, every);
    m_height = across(pictureHeight, every);
}

void Overview::AddRow(const unsigned char* rgba)
{
    const uint32_t y = m_rowsSeen++;
    if (m_width == 0 || y % m_step != 0)
        return;
    unsigned char* to = m_rgba.data() + 4 * static_cast<size_t>(m_width) * (y / m_step);
    for (uint32_t x = 0; x < m_width; ++x, to += 4)
        std::copy_n(rgba + 4 * static_cast<size_t>(x) * m_step, 4, to);
}

void Overview::AddIndexedRow(const unsigned char* indexes, const unsigned char* colours)
{
    const uint32_t y = m_rowsSeen++;
    if (m_width == 0 || y % m_step != 0)
        return;
    unsigned char* to = m_rgba.data() + 4 * static_cast<size_t>(m_width) * (y / m_step);
    for (uint32_t x = 0; x < m_width; ++x, to += 4) {
        std::copy_n(colours + 3 * indexes[static_cast<size_t>(x) * m_step], 3, to);
        to[3] = 255;
    }
}

}  // namespace veltrask
