#include "PngFormat.h"

#include "PictureKind.h"
#include "image/CPNG.h"

#include <png.h>

#include <memory>
#include <new>

namespace veltrask {

PngRgbaRows::PngRgbaRows(const PngHeader& header, const RgbaRowSink& sink)
    : m_header(header), m_sink(sink),
      m_outside{[this](const PngRowFormat& format) { return Begin(format); },
                [this](const unsigned char* row) { Row(row); }}
{
}

bool PngRgbaRows::Begin(const PngRowFormat& format)
{
    m_started = m_sink.start(format.width, format.height);
    if (m_started) {
        m_pixels = std::make_unique<PngPixels>(format, m_header.transparency);
        m_rgba.resize(static_cast<size_t>(format.width) * 4);
    }
    return m_started;
}

void PngRgbaRows::Row(const unsigned char* row)
{
    m_pixels->ToRgba(row, m_rgba.data());
    m_sink.row(m_rgba.data());
}

void PngRgbaRows::FromLoaded(const ListLineReading& loaded)
{
    PngRowFormat format;
    format.width = loaded.width;
    format.height = loaded.height;
    format.colourType = m_header.colourType == PNG_COLOR_TYPE_GRAY ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
    format.bitDepth = 8;
    format.channels = 1;
    format.palette = loaded.colours;
    if (format.palette == nullptr || !Begin(format))
        return;
    for (uint32_t y = 0; y < loaded.height; ++y)
        Row(loaded.lines[y]);
}

namespace {

// A header libpng cannot take gives no size.
std::optional<PictureHeader> ProbePng(FILE* file)
{
    if (!IsPngFile(file))
        return std::nullopt;
    const PngHeader png = ReadPngHeader(file);
    return PictureHeader{PictureKind::Png, png.width, png.height};
}

}  // namespace

const PictureFormat kPngFormat = {PictureKind::Png, "png", "PNG", FormatRoad::GameKind, ProbePng, ReadPngRows};

RowsEnd ReadPngRows(FILE* file, const RgbaRowSink& sink)
{
    if (!IsPngFile(file)) {
        std::fclose(file);
        return RowsEnd::NotThisKind;
    }
    PngRgbaRows rows(ReadPngHeader(file), sink);
    CPNG* reader = new CPNG;
    reader->m_quiet = true;
    reader->HandRowsOutsideTo(rows.Outside());
    const LineReading reading = ReadListLine(file, reader, [&rows](const ListLineReading& loaded) {
        rows.FromLoaded(loaded);
    }).reading;
    if (!rows.Started() && (reading == LineReading::Read || reading == LineReading::TooSmall ||
                            reading == LineReading::UnsupportedKind))
        return RowsEnd::Declined;
    switch (reading) {
    case LineReading::Read:
    case LineReading::TooSmall:
    case LineReading::UnsupportedKind: return RowsEnd::Whole;
    case LineReading::OutOfMemory: return RowsEnd::OutOfMemory;
    case LineReading::NotGameKind:
    case LineReading::Damaged:
    case LineReading::ReadFailed: break;
    }
    return RowsEnd::Damaged;
}

}  // namespace veltrask
