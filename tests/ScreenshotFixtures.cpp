#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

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
}

void Screenshot::PaintGrfid(const DigitKey& key, uint32_t slotStart, uint32_t grfid)
{
    // The bytes are painted least significant first, each as low digit then
    // high digit, on the slot's even pixels; the odd pixels are filler.
    unsigned char* slot = Line(kListLineIndex) + slotStart;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned byte = (grfid >> (8 * (3 - i / 2))) & 0xFF;
        const unsigned digit = (i % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
        slot[2 * i] = key[digit];
        slot[2 * i + 1] = 99;
    }
}

void Screenshot::PaintList(const DigitKey& key, const std::vector<uint32_t>& grfids)
{
    std::copy(key.begin(), key.end(), Line(kListLineIndex));
    uint32_t slotStart = 16;
    for (uint32_t grfid : grfids) {
        PaintGrfid(key, slotStart, grfid);
        slotStart += 16;
    }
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
    Bytes line(bytesPerLine, 0);
    for (uint32_t y = 0; y < picture.height; ++y) {
        const unsigned char* source = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        std::copy(source, source + std::min(picture.width, bytesPerLine), line.begin());
        for (size_t x = 0; x < line.size();) {
            size_t run = 1;
            while (x + run < line.size() && run < 63 && line[x + run] == line[x])
                ++run;
            if (run > 1 || line[x] >= 0xC0)
                data.push_back(static_cast<unsigned char>(0xC0 | run));
            data.push_back(line[x]);
            x += run;
        }
    }
    return data;
}

Bytes PcxVgaPalette()
{
    Bytes palette{12};
    for (unsigned i = 0; i < 256; ++i) {
        palette.push_back(static_cast<unsigned char>(i));
        palette.push_back(static_cast<unsigned char>(255 - i));
        palette.push_back(static_cast<unsigned char>((i * 7) & 0xFF));
    }
    return palette;
}

Bytes PcxFile(const Screenshot& picture)
{
    PcxHeaderFields fields;
    fields.xmax = static_cast<uint16_t>(picture.width - 1);
    fields.ymax = static_cast<uint16_t>(picture.height - 1);
    fields.bytesPerLine = static_cast<uint16_t>(picture.width + picture.width % 2);
    return Concatenate({PcxHeader(fields), PcxImageData(picture, fields.bytesPerLine), PcxVgaPalette()});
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
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

FILE* OpenAsFile(const Bytes& bytes)
{
    FILE* file = std::tmpfile();
    if (file == nullptr || !WriteAll(file, bytes))
        throw std::runtime_error("cannot write a temporary file");
    std::rewind(file);
    return file;
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot create " + path);
    const bool written = WriteAll(file, bytes);
    if (std::fclose(file) != 0 || !written)
        throw std::runtime_error("cannot write " + path);
}

TemporaryFile::TemporaryFile(const std::string& name, const Bytes& bytes)
    : m_path(testing::TempDir() + name)
{
    WriteBytes(m_path, bytes);
}

TemporaryFile::~TemporaryFile() { std::remove(m_path.c_str()); }
