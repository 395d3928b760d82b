// Screenshots painted from data for the tests: a picture with a given
// digit key and GRFID list on the list line, and writers for the formats
// the tool reads.
#pragma once

#include "app/GrfidList.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct Rgb {
    unsigned char red, green, blue;
};
using Palette = std::array<Rgb, 256>;

// An 8-bit indexed picture, row-major, top line first, with its palette.
struct Screenshot {
    Screenshot(uint32_t width, uint32_t height);

    unsigned char* Line(uint32_t y) { return pixels.data() + static_cast<size_t>(y) * width; }

    // Paints the key and one slot per GRFID on the list line, then an
    // all-zero slot where the line has room for it.
    void PaintList(const DigitKey& key, const std::vector<uint32_t>& grfids);
    // Paints one GRFID into the slot starting at pixel `slotStart` of the list line.
    void PaintGrfid(const DigitKey& key, uint32_t slotStart, uint32_t grfid);

    uint32_t width;
    uint32_t height;
    Bytes pixels;
    Palette palette;
};

// Sixteen distinct palette indexes, some of them 192 or above (which PCX
// must store as runs).
DigitKey TestKey();

// The PCX header fields the reader looks at; the rest of the 128 bytes are 0.
struct PcxHeaderFields {
    unsigned char manufacturer = 10;
    unsigned char encoding = 1;
    unsigned char bitsPerPixel = 8;
    unsigned char planes = 1;
    uint16_t xmin = 0;
    uint16_t ymin = 0;
    uint16_t xmax = 0;
    uint16_t ymax = 0;
    uint16_t bytesPerLine = 0;
};

Bytes PcxHeader(const PcxHeaderFields& fields);
// Run-length codes for each line, padded with index 0 to `bytesPerLine`.
Bytes PcxImageData(const Screenshot& picture, uint32_t bytesPerLine);
// The marker byte and the 768 bytes of a palette.
Bytes PcxVgaPalette(const Palette& palette = Screenshot(0, 0).palette);
// A complete PCX file, lines padded to an even length as usual.
Bytes PcxFile(const Screenshot& picture);

// How a PNG fixture stores the picture. Other than the 8-bit kinds the tool
// reads, samples are derived from the picture's indexes (masked to the bit
// depth, or repeated into each channel).
struct PngFormat {
    enum class Kind { Palette, Grey, GreyAlpha, Rgb, Rgba } kind = Kind::Palette;
    int bitDepth = 8;
    bool interlaced = false;
};

Bytes PngFile(const Screenshot& picture, const PngFormat& format = {});

// PNG files taken apart into chunks and put together again, to damage them.
struct PngChunk {
    std::string type;
    Bytes data;
    uint32_t crc;
};
std::vector<PngChunk> PngChunks(const Bytes& png);
// The file from `chunks`, with the CRCs they carry.
Bytes PngFromChunks(const std::vector<PngChunk>& chunks);
PngChunk MakePngChunk(const std::string& type, const Bytes& data);  // with its right CRC
// The position of the first chunk of `type`; throws when there is none.
size_t PngChunkIndex(const std::vector<PngChunk>& chunks, const std::string& type);
// The file cut half-way through the data of its first IDAT chunk.
Bytes PngCutInImageData(const Bytes& png);

Bytes Concatenate(std::initializer_list<Bytes> parts);
Bytes FirstBytes(const Bytes& bytes, size_t count);

// What the readers print for a loaded picture of this size.
std::string PcxHeaderLines(uint32_t width, uint32_t height);
std::string PngHeaderLines(uint32_t width, uint32_t height);

// An anonymous temporary file holding `bytes`, positioned at its start.
FILE* OpenAsFile(const Bytes& bytes);

// A file on disk for the length of a test.
class TemporaryFile {
public:
    TemporaryFile(const std::string& name, const Bytes& bytes);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void WriteBytes(const std::string& path, const Bytes& bytes);
