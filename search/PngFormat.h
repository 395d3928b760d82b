// A PNG's rows on their way from the console tool's reader to the search,
// in RGBA: those the reader hands out (a refused kind's, as it decodes
// them; those complete before a failure), and those of a picture it loaded.
#pragma once

#include "PictureRows.h"
#include "PngPixels.h"
#include "image/ListLine.h"

#include <memory>
#include <vector>

namespace veltrask {

class PngRgbaRows {
public:
    // `header` read from the same file, for its transparency; `sink` gets the rows.
    PngRgbaRows(const PngHeader& header, const RgbaRowSink& sink);

    // For CPNG::HandRowsOutsideTo.
    const PngRowsOutside* Outside() const { return &m_outside; }
    // Every line of a picture the reader loaded (8-bit palette or grey).
    void FromLoaded(const ListLineReading& loaded);
    // Whether the sink took the picture.
    bool Started() const { return m_started; }

private:
    bool Begin(const PngRowFormat& format);
    void Row(const unsigned char* row);

    PngHeader m_header;
    const RgbaRowSink& m_sink;
    PngRowsOutside m_outside;
    std::unique_ptr<PngPixels> m_pixels;
    std::vector<unsigned char> m_rgba;
    bool m_started = false;
};

}  // namespace veltrask
