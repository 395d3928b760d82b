#include "PngPixels.h"

#include "ByteOrder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace veltrask {

namespace {

constexpr int64_t kSignatureSize = 8;
// libpng refuses larger pictures unless a program raises its limits.
constexpr uint32_t kLargestSide = PNG_USER_WIDTH_MAX;


// A chunk: a 32-bit big-endian length, a four-letter type, the data and a
// CRC of type and data.
struct ChunkHeader {
    uint32_t length = 0;
    // The fifth byte stays 0, so the type can also be read as a string.
    char type[5] = {};
};

bool ReadChunkHeader(ByteSource& file, ChunkHeader& chunk)
{
    unsigned char bytes[8];
    if (file.ReadUpTo(bytes, sizeof bytes) != sizeof bytes)
        return false;
    chunk.length = Be32(bytes);
    std::memcpy(chunk.type, bytes + 4, 4);
    return chunk.length <= PNG_UINT_31_MAX;
}

// The data of a chunk whose header was just read, when its CRC is good.
bool ReadChunkData(ByteSource& file, const ChunkHeader& chunk, unsigned char* data)
{
    unsigned char crc[4];
    if (file.ReadUpTo(data, chunk.length) != chunk.length || file.ReadUpTo(crc, sizeof crc) != sizeof crc)
        return false;
    uLong sum = crc32(0, reinterpret_cast<const Bytef*>(chunk.type), 4);
    sum = crc32(sum, data, chunk.length);
    return sum == Be32(crc);
}

bool IsType(const ChunkHeader& chunk, const char* type) { return std::memcmp(chunk.type, type, 4) == 0; }

// A chunk a decoder must understand: its type's first letter is a capital.
bool IsCritical(const ChunkHeader& chunk) { return (chunk.type[0] & 0x20) == 0; }

// The bit depths libpng accepts for each colour type.
bool IsValidDepth(int colourType, int bitDepth)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case PNG_COLOR_TYPE_PALETTE: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA: return bitDepth == 8 || bitDepth == 16;
    default: return false;
    }
}

}  // namespace

PngHeader ReadPngHeader(ByteSource& file)
{
    PngHeader header;
    if (!file.Seek(kSignatureSize, SEEK_SET))
        return header;
    unsigned char data[13];
    for (ChunkHeader chunk; ReadChunkHeader(file, chunk);) {
        if (IsType(chunk, "IDAT") || IsType(chunk, "IEND"))
            break;
        // libpng stops at a critical chunk before the header, and at one it
        // does not know.
        if (IsCritical(chunk) && !IsType(chunk, "IHDR") && (!header.valid || !IsType(chunk, "PLTE"))) {
            header.valid = false;
            break;
        }
        if (IsType(chunk, "IHDR") && !header.valid) {
            if (chunk.length != sizeof data || !ReadChunkData(file, chunk, data))
                break;  // libpng stops at a header it cannot take
            header.width = Be32(data);
            header.height = Be32(data + 4);
            header.bitDepth = data[8];
            header.colourType = data[9];
            const bool valid = header.width >= 1 && header.width <= kLargestSide && header.height >= 1 &&
                               header.height <= kLargestSide && IsValidDepth(header.colourType, header.bitDepth) &&
                               data[10] == 0 && data[11] == 0 && data[12] <= 1;
            if (!valid)
                break;
            header.valid = true;
            continue;
        }
        if (!file.Seek(int64_t{chunk.length} + 4, SEEK_CUR))
            break;
    }
    if (!header.valid)
        header = PngHeader();
    return header;
}

PngPixels::PngPixels(const PngRowFormat& format, const PngTransparency& transparency)
    : m_format(format), m_transparency(transparency)
{
    const bool palette = format.colourType == PNG_COLOR_TYPE_PALETTE;
    // Only single samples of up to 8 bits, at most 256 values, get a table; ToRgba computes the
    // other formats pixel by pixel.
    if (format.channels != 1 || format.bitDepth > 8)
        return;
    const unsigned top = (1u << format.bitDepth) - 1;
    // libpng compares a grey picture's transparent level on the bits the
    // picture has.
    const unsigned transparentLevel = transparency.grey & top;
    for (unsigned value = 0; value <= top; ++value) {
        std::array<unsigned char, 4>& colour = m_colourOf[value];
        if (palette) {
            // Reads an entry for every value the depth allows, so a 4-bit picture needs 48 bytes
            // at format.palette even if it uses fewer colours.
            std::copy_n(format.palette + 3 * value, 3, colour.begin());
            colour[3] = transparency.present ? transparency.alphas[value] : 255;
        } else {
            // Spreads the levels over 0 to 255 exactly, since 1, 3, 15 and 255 all divide 255:
            // 2-bit levels become 0, 85, 170 and 255.
            colour.fill(static_cast<unsigned char>(value * 255 / top));
            colour[3] = transparency.present && value == transparentLevel ? 0 : 255;
        }
    }
}

// `row` holds whole samples, one byte each up to 8 bits, so smaller ones must arrive unpacked and
// unscaled; `rgba` needs width x 4 bytes.
void PngPixels::ToRgba(const unsigned char* row, unsigned char* rgba) const
{
    const uint32_t width = m_format.width;
    const bool wide = m_format.bitDepth == 16;
    const size_t sampleBytes = wide ? 2 : 1;
    const auto sample = [&](size_t index) { return wide ? Be16(row + 2 * index) : uint16_t{row[index]}; };
    // 16-bit samples are big-endian, so the first byte is the high one: 0x12FF gives 0x12, cut
    // rather than rounded.
    const auto high = [&](size_t index) { return row[index * sampleBytes]; };
    const PngTransparency& clear = m_transparency;
    // libpng compares an 8-bit picture's transparent colour on its low byte.
    const uint16_t sampleMask = wide ? 0xFFFF : 0xFF;
    for (uint32_t x = 0; x < width; ++x, rgba += 4) {
        switch (m_format.colourType) {
        case PNG_COLOR_TYPE_RGB: {
            const size_t at = size_t{x} * 3;
            rgba[0] = high(at);
            rgba[1] = high(at + 1);
            rgba[2] = high(at + 2);
            // Compares whole samples, not the bytes written: with 0x1234 transparent, 0x1235 stays
            // opaque though both come out as 0x12.
            const bool transparent = clear.present && sample(at) == (clear.red & sampleMask) &&
                                     sample(at + 1) == (clear.green & sampleMask) &&
                                     sample(at + 2) == (clear.blue & sampleMask);
            rgba[3] = transparent ? 0 : 255;
            break;
        }
        case PNG_COLOR_TYPE_RGB_ALPHA:
            for (size_t channel = 0; channel < 4; ++channel)
                rgba[channel] = high(size_t{x} * 4 + channel);
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            std::fill_n(rgba, 3, high(size_t{x} * 2));
            rgba[3] = high(size_t{x} * 2 + 1);
            break;
        default:
            if (wide) {  // grey of 16 bits
                std::fill_n(rgba, 3, high(x));
                rgba[3] = clear.present && sample(x) == clear.grey ? 0 : 255;
            } else {
                // The sample is the table's index, be it a palette entry or a grey level, and its
                // alpha is already in the table.
                std::memcpy(rgba, m_colourOf[row[x]].data(), 4);
            }
            break;
        }
    }
}

}  // namespace veltrask
