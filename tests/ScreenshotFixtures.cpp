/*
 * Paints an 8-bit indexed picture in memory and turns it into the bytes of a PCX or PNG file, so
 * tests need no image files of their own. A Screenshot starts as a background pattern with a fixed
 * palette, and PaintList then writes a digit key and GRFID slots over its list line. PcxFile and
 * PngFile read the finished picture, so painting must come first. The chunk functions take PNG
 * bytes apart and rebuild them, and the file helpers put the bytes behind a stream or a path.
 */
#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

Screenshot::Screenshot(uint32_t width, uint32_t height)
    : width(width), height(height), pixels(static_cast<size_t>(width) * height)
{
    // Something besides the list: diagonal bands of a few colours.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            Line(y)[x] = static_cast<unsigned char>(32 + ((x + y) / 8) % 4);
    // The narrowing cast keeps the blue value modulo 256: index 40 gives 280, stored as 24, so its
    // entry is {40, 215, 24}. Red equals the index, which makes the 256 colours distinct.
    for (unsigned i = 0; i < palette.size(); ++i)
        palette[i] = {static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                      static_cast<unsigned char>(i * 7)};
}

void Screenshot::PaintGrfid(const DigitKey& key, uint32_t slotStart, uint32_t grfid)
{
    // The bytes are painted least significant first, each as low digit then
    // high digit, on the slot's even pixels; the odd pixels are filler.
    unsigned char* slot = Line(kListLineIndex) + slotStart;
    // The shift starts at 24, so 0x4D470101 is painted as the digits D, 4, 7, 4, 1, 0, 1, 0. A
    // slot takes 16 pixels from slotStart, and the caller must keep it inside the line.
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned byte = (grfid >> (8 * (3 - i / 2))) & 0xFF;
        const unsigned digit = (i % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
        slot[2 * i] = key[digit];
        slot[2 * i + 1] = 99;
    }
}

void Screenshot::PaintList(const DigitKey& key, const std::vector<uint32_t>& grfids)
{
    // The key fills pixels 0 to 15 and the slots follow from 16. The loop does not compare slots
    // with the width, so the line needs at least 16 + 16 * n pixels for n GRFIDs.
    std::copy(key.begin(), key.end(), Line(kListLineIndex));
    uint32_t slotStart = 16;
    for (uint32_t grfid : grfids) {
        PaintGrfid(key, slotStart, grfid);
        slotStart += 16;
    }
    // At width 640 a list of 38 ends at 624 and the zero slot just fits up to 640. A list of 39
    // fills the line and gets no zero slot.
    if (slotStart + 16 <= width)
        PaintGrfid(key, slotStart, 0);
}

DigitKey TestKey()
{
    return {5, 17, 42, 64, 77, 100, 128, 150, 191, 192, 200, 215, 230, 240, 250, 255};
}

Bytes PcxHeader(const PcxHeaderFields& fields)
{
    Bytes header(128, 0);
    // Words are stored low byte first: an xmax of 639 (0x027F) becomes 7F 02.
    auto putWord = [&header](size_t offset, uint16_t value) {
        header[offset] = static_cast<unsigned char>(value & 0xFF);
        header[offset + 1] = static_cast<unsigned char>(value >> 8);
    };
    header[0] = fields.manufacturer;
    header[1] = 5;  // version 3.0 with palette
    header[2] = fields.encoding;
    header[3] = fields.bitsPerPixel;
    putWord(4, fields.xmin);
    putWord(6, fields.ymin);
    putWord(8, fields.xmax);
    putWord(10, fields.ymax);
    header[65] = fields.planes;
    putWord(66, fields.bytesPerLine);
    return header;
}

Bytes PcxImageData(const Screenshot& picture, uint32_t bytesPerLine)
{
    Bytes data;
    // The buffer is shared by the lines, and the copy overwrites the same leading pixels each
    // time, so the padding after them stays 0. When bytesPerLine is less than the width, the
    // pixels on the right are left out.
    Bytes line(bytesPerLine, 0);
    for (uint32_t y = 0; y < picture.height; ++y) {
        const unsigned char* source = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        std::copy(source, source + std::min(picture.width, bytesPerLine), line.begin());
        for (size_t x = 0; x < line.size();) {
            size_t run = 1;
            // A run count has six bits, hence at most 63, and a run ends with its line. 100 equal
            // pixels become FF v E5 v, that is 63 and then 37.
            while (x + run < line.size() && run < 63 && line[x + run] == line[x])
                ++run;
            // Values from 0xC0 up would read as run codes, so even a single one gets a count: 200
            // is stored as C1 C8.
            if (run > 1 || line[x] >= 0xC0)
                data.push_back(static_cast<unsigned char>(0xC0 | run));
            data.push_back(line[x]);
            x += run;
        }
    }
    return data;
}

Bytes PcxVgaPalette(const Palette& palette)
{
    Bytes bytes{12};
    for (const Rgb& colour : palette)
        bytes.insert(bytes.end(), {colour.red, colour.green, colour.blue});
    return bytes;
}

Bytes PcxFile(const Screenshot& picture)
{
    PcxHeaderFields fields;
    // The header holds the last column and row, not the size, so the picture needs at least one
    // pixel each way. A width of 5 gives an xmax of 4 and lines of 6 bytes.
    fields.xmax = static_cast<uint16_t>(picture.width - 1);
    fields.ymax = static_cast<uint16_t>(picture.height - 1);
    fields.bytesPerLine = static_cast<uint16_t>(picture.width + picture.width % 2);
    return Concatenate({PcxHeader(fields), PcxImageData(picture, fields.bytesPerLine), PcxVgaPalette(picture.palette)});
}

Bytes Concatenate(std::initializer_list<Bytes> parts)
{
    Bytes whole;
    for (const Bytes& part : parts)
        whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

namespace {

bool WriteAll(FILE* file, const Bytes& bytes)
{
    // An empty vector may have a null data pointer, so it counts as written without calling
    // fwrite.
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

// The count must not exceed the size, or the end iterator would lie past the vector.
Bytes FirstBytes(const Bytes& bytes, size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }

std::string PcxHeaderLines(uint32_t width, uint32_t height)
{
    return "PCX Header: \nWidth: " + std::to_string(width) + " Height: " + std::to_string(height) +
           " BitsPerPixel: 8, Planes 1\n\n";
}

std::string PngHeaderLines(uint32_t width, uint32_t height)
{
    return "PNG Header: \nWidth: " + std::to_string(width) + " Height: " + std::to_string(height) + "\n\n";
}

FILE* OpenAsFile(const Bytes& bytes)
{
    FILE* file = std::tmpfile();
    if (file == nullptr || !WriteAll(file, bytes))
        throw std::runtime_error("cannot write a temporary file");
    // Rewinding lets the reader start at the first byte and permits the change from writing to
    // reading. The caller owns the stream, and closing it deletes the temporary file.
    std::rewind(file);
    return file;
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot create " + path);
    const bool written = WriteAll(file, bytes);
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result matters too, because buffered bytes may reach the disk only then.
    if (std::fclose(file) != 0 || !written)
        throw std::runtime_error("cannot write " + path);
}

TemporaryFile::TemporaryFile(const std::string& name, const Bytes& bytes)
    : m_path(testing::TempDir() + name)
{
    // The path depends on the name alone, so two objects alive at once need different names, or
    // the second overwrites the first one's file.
    WriteBytes(m_path, bytes);
}

// The result of remove is ignored, so a test may delete the file itself beforehand.
TemporaryFile::~TemporaryFile() { std::remove(m_path.c_str()); }

namespace {

void AppendToBytes(png_structp png, png_bytep data, size_t length)
{
    Bytes& out = *static_cast<Bytes*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}

int PngColourType(PngFormat::Kind kind)
{
    switch (kind) {
    case PngFormat::Kind::Palette: return PNG_COLOR_TYPE_PALETTE;
    case PngFormat::Kind::Grey: return PNG_COLOR_TYPE_GRAY;
    case PngFormat::Kind::GreyAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PngFormat::Kind::Rgb: return PNG_COLOR_TYPE_RGB;
    case PngFormat::Kind::Rgba: return PNG_COLOR_TYPE_RGB_ALPHA;
    }
    return PNG_COLOR_TYPE_PALETTE;
}

int ChannelsOf(PngFormat::Kind kind)
{
    switch (kind) {
    case PngFormat::Kind::GreyAlpha: return 2;
    case PngFormat::Kind::Rgb: return 3;
    case PngFormat::Kind::Rgba: return 4;
    default: return 1;
    }
}

// One row in the file's sample layout: samples packed most significant
// bit first below 8 bits, big-endian at 16 bits.
Bytes PackRow(const unsigned char* pixels, uint32_t width, const PngFormat& format)
{
    const int channels = ChannelsOf(format.kind);
    const size_t bits = static_cast<size_t>(width) * channels * format.bitDepth;
    // The size is rounded up to whole bytes: 5 samples of 2 bits are 10 bits, stored in 2 bytes.
    // The zero fill matters because narrow samples are ORed in.
    Bytes row((bits + 7) / 8, 0);
    size_t bit = 0;
    for (uint32_t x = 0; x < width; ++x) {
        for (int channel = 0; channel < channels; ++channel) {
            // An index too large for the depth loses its high bits: 35 (0x23) becomes 3 at 4 bits.
            // At 16 bits the 8-bit value fills both bytes, giving 0x2323.
            const unsigned sample = pixels[x] & ((1u << std::min(format.bitDepth, 8)) - 1);
            if (format.bitDepth == 16) {
                row[bit / 8] = static_cast<unsigned char>(sample);
                row[bit / 8 + 1] = static_cast<unsigned char>(sample);
            } else {
                // At 2 bits the second sample starts at bit 2 and is shifted by 8 - 2 - 2 = 4.
                // Depths 1, 2, 4 and 8 divide a byte, so no sample straddles two.
                row[bit / 8] |= static_cast<unsigned char>(sample << (8 - format.bitDepth - bit % 8));
            }
            bit += format.bitDepth;
        }
    }
    return row;
}

}  // namespace

Bytes PngFile(const Screenshot& picture, const PngFormat& format)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<Bytes> rows;
    for (uint32_t y = 0; y < picture.height; ++y)
        rows.push_back(PackRow(picture.pixels.data() + static_cast<size_t>(y) * picture.width, picture.width, format));
    // These pointers lead into the buffers held by rows, which must therefore stay unchanged until
    // the file is written.
    std::vector<png_bytep> rowPointers;
    for (Bytes& row : rows)
        rowPointers.push_back(row.data());

    // An error inside libpng jumps back here. The rows and their pointers are built beforehand, so
    // their destructors still run when the exception leaves the function.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the fixture");
    }
    png_set_write_fn(png, &out, AppendToBytes, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, format.bitDepth, PngColourType(format.kind),
                 format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (format.kind == PngFormat::Kind::Palette) {
        png_color palette[256];
        for (size_t i = 0; i < picture.palette.size(); ++i)
            palette[i] = {picture.palette[i].red, picture.palette[i].green, picture.palette[i].blue};
        // The table has 256 entries, but just the ones the depth can address are passed on: 4 at 2
        // bits.
        png_set_PLTE(png, info, palette, 1 << format.bitDepth);
    }
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

uint32_t BigEndian32(const unsigned char* bytes)
{
    // Each byte is widened first, since a byte of 0x80 or more shifted by 24 would not fit an int.
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

void AppendBigEndian32(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

}  // namespace

std::vector<PngChunk> PngChunks(const Bytes& png)
{
    std::vector<PngChunk> chunks;
    // The 8-byte signature is skipped. A chunk is its data plus 12 bytes of length, type and CRC,
    // so a 13-byte IHDR puts the next chunk at 8 + 12 + 13 = 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = BigEndian32(&png[at]);
        const unsigned char* data = &png[at + 8];
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8), Bytes(data, data + length),
                          BigEndian32(data + length)});
        at += 12 + length;
    }
    return chunks;
}

Bytes PngFromChunks(const std::vector<PngChunk>& chunks)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const PngChunk& chunk : chunks) {
        AppendBigEndian32(png, static_cast<uint32_t>(chunk.data.size()));
        png.insert(png.end(), chunk.type.begin(), chunk.type.end());
        png.insert(png.end(), chunk.data.begin(), chunk.data.end());
        // The CRC is written as carried, not computed again, so a test can change the data and
        // keep the old CRC.
        AppendBigEndian32(png, chunk.crc);
    }
    return png;
}

PngChunk MakePngChunk(const std::string& type, const Bytes& data)
{
    // The CRC covers the type and the data but not the length field.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    if (!data.empty())  // zlib takes a null buffer as a request for the initial value
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    return {type, data, static_cast<uint32_t>(crc)};
}

size_t PngChunkIndex(const std::vector<PngChunk>& chunks, const std::string& type)
{
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == type)
            return i;
    throw std::runtime_error("no " + type + " chunk");
}

Bytes PngCutInImageData(const Bytes& png)
{
    const std::vector<PngChunk> chunks = PngChunks(png);
    size_t start = 8;
    for (size_t i = 0; i < PngChunkIndex(chunks, "IDAT"); ++i)
        start += 12 + chunks[i].data.size();
    // The cut falls after the chunk's length and type. With just a 13-byte IHDR and a 768-byte
    // PLTE before it, IDAT starts at 8 + 25 + 780 = 813 and its data at 821.
    return FirstBytes(png, start + 8 + chunks[PngChunkIndex(chunks, "IDAT")].data.size() / 2);
}
