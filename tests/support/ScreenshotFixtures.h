// Screenshots painted from data, and the one place that knows how picture
// files are written: the tests, the fuzz seeds, the bundled examples and
// the benchmark all make their files here. Also the tools to damage a file.
// No test framework in here: failures throw std::runtime_error.
#pragma once

#include "list/GrfidList.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct Rgb {
    unsigned char red, green, blue;
};
using Palette = std::array<Rgb, 256>;

// A distinct colour for every index, the same on every run.
Palette TestPalette();

// An 8-bit indexed picture, row-major, top line first, with its palette.
struct Screenshot {
    Screenshot(uint32_t width, uint32_t height);

    unsigned char* Line(uint32_t y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const unsigned char* Line(uint32_t y) const { return pixels.data() + static_cast<size_t>(y) * width; }

    // Paints the key and one slot per GRFID on the list line, then an
    // all-zero slot where the line has room for it.
    void PaintList(const veltrask::DigitKey& key, const std::vector<uint32_t>& grfids);
    // Paints one GRFID into the slot starting at pixel `slotStart` of the list line.
    void PaintGrfid(const veltrask::DigitKey& key, uint32_t slotStart, uint32_t grfid);

    uint32_t width;
    uint32_t height;
    Bytes pixels;
    Palette palette;
};

// `picture` as a window capture or an enlarged interface shows it: each
// pixel drawn as a `scale` x `scale` block, placed with its top left corner
// at (`left`, `top`) in a picture of `width` x `height` pixels of index
// `frame`; what does not fit is cut off. The palette is the picture's.
Screenshot Framed(const Screenshot& picture, uint32_t width, uint32_t height, uint32_t left, uint32_t top,
                  uint32_t scale = 1, unsigned char frame = 7);

// The part of `picture` of `width` x `height` pixels from (`left`, `top`),
// which it must hold, as a capture of just that part shows it.
Screenshot Cropped(const Screenshot& picture, uint32_t left, uint32_t top, uint32_t width, uint32_t height);

// The picture in true colour: 4 bytes a pixel (red, green, blue, alpha),
// each index given its palette colour and `alpha`, row after row.
Bytes RgbaPixels(const Screenshot& picture, unsigned char alpha = 255);

// Paints `grfid` into the 16 pixels at `slot`: its bytes least significant
// first, each as low digit then high digit, on the even pixels.
void PaintGrfidSlot(unsigned char* slot, const veltrask::DigitKey& key, uint32_t grfid, unsigned char filler = 99);
// Paints the key at the start of `line` and one slot per GRFID after it,
// then an all-zero slot where the line has room for it; the odd pixels of a
// slot get `filler`. For pictures painted a row at a time.
void PaintListLine(unsigned char* line, uint32_t width, const veltrask::DigitKey& key, const std::vector<uint32_t>& grfids,
                   unsigned char filler = 99);

// Sixteen distinct palette indexes, some of them 192 or above (which PCX
// must store as runs).
veltrask::DigitKey TestKey();

// Rows on which a search finds a key every 48 pixels, and readings from
// them long and short by turns: each long one reads to the line's end, each
// short one is stopped one slot on by a colour outside its key, inside the
// long ones'. Every row alike.
Screenshot AlternatingReadings(uint32_t width, uint32_t height);

// Rows of 48-pixel units, each the test key's 16 colours (in order in even
// units, reversed in odd ones), a slot of those colours shuffled, and 16
// pixels alternating between a colour outside the key and the key's digit
// 1: a key at every unit, each read as one GRFID cut short, and weighed.
// Every row alike, or, with `shiftEachRow`, each row the one above it moved
// that many pixels right (round to the left edge), so that none is alike.
Screenshot KeysAndShuffledSlots(uint32_t width, uint32_t height, uint32_t shiftEachRow = 0);

// KeysAndShuffledSlots with each row shifted a pixel, every other row in
// the other half of the palette: no row shares a colour with the rows
// around it, so that each key stands apart and every reading is weighed in
// full.
Screenshot KeysOnUnlikeRows(uint32_t width, uint32_t height);

// The units of KeysAndShuffledSlots drawn at scales 1 to 4 by turns along
// each row, in bands of four rows alike, each band the one above it moved a
// pixel right: keys to weigh at every scale at once.
Screenshot KeysAtEveryScale(uint32_t width, uint32_t height);

// A game's sprite sheet in 256 colours, 225 x 363: nine equal frames 25
// pixels apart on a transparent background (index 0), each a body shaded
// from left to right in 15 neighbouring shades, the shading moved a pixel
// every third row. Line 21 begins with 16 different indexes and holds no
// other, so the game's reading of it decodes 13 GRFIDs that nobody painted.
Screenshot SpriteSheet();

// Bands of three rows, on the middle one of each lists side by side in the
// test key, each one GRFID longer than the one before and so with more
// evidence: a better place turns up again and again along the row. The
// picture is `height` rows tall, its last band cut where it ends.
Screenshot EverLongerLists(uint32_t width, uint32_t height = 3);

// Where the bytes of a file go as they are made, and the source of its
// rows: `row(y, pixels)` fills the `width` pixels of line y.
using ByteSink = std::function<void(const unsigned char* bytes, size_t count)>;
using RowSource = std::function<void(uint32_t y, unsigned char* pixels)>;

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

// The fields of a `width` x `height` picture (both 1 to 65536) with lines
// padded to an even length as usual, where 16 bits allow it.
PcxHeaderFields PcxFields(uint32_t width, uint32_t height);
// The same with a chosen bytes-per-line value.
PcxHeaderFields PcxFields(uint32_t width, uint32_t height, uint16_t bytesPerLine);

Bytes PcxHeader(const PcxHeaderFields& fields);
// Run-length codes for `line`: runs stop at its end, and values with both
// top bits set go out as runs even when alone.
void AppendPcxLineCodes(const unsigned char* line, size_t length, Bytes& out);
// Run-length codes for each line, padded with index 0 to `bytesPerLine`.
Bytes PcxImageData(const Screenshot& picture, uint32_t bytesPerLine);
// The marker byte and the 768 bytes of a palette.
Bytes PcxVgaPalette(const Palette& palette = TestPalette());
// A complete PCX file, lines padded to an even length as usual.
Bytes PcxFile(const Screenshot& picture);
// The same, made a row at a time into `sink`.
void WritePcx(const ByteSink& sink, uint32_t width, uint32_t height, const RowSource& rows, const Palette& palette);

// How a PNG file stores the picture. Other than the 8-bit kinds the tool
// reads, samples are derived from the picture's indexes (masked to the bit
// depth, or repeated into each channel), unless `trueColour` asks for its colours.
struct PngFormat {
    enum class Kind { Palette, Grey, GreyAlpha, Rgb, Rgba } kind = Kind::Palette;
    int bitDepth = 8;
    bool interlaced = false;
    int compressionLevel = 6;
    // Rgb and Rgba: each pixel's palette colour, as a screenshot tool saves
    // the picture in true colour, with `alpha` for Rgba; at 16 bits the
    // colour is each sample's high byte and `lowByte` its low byte.
    bool trueColour = false;
    unsigned char alpha = 255;
    unsigned char lowByte = 0xA5;
    // Colour chunks that a viewer applying them would show visibly changed
    // colours with: gamma 1.0 (gAMA), primaries far wider than sRGB's
    // (cHRM), the sRGB chunk, an ICC profile with gamma 1.0 curves and the
    // red and blue primaries swapped (iCCP).
    bool gammaChunk = false;
    bool chromaticitiesChunk = false;
    bool srgbChunk = false;
    bool iccProfileChunk = false;
    // Rgb and Grey: the colour of this palette index made transparent (tRNS).
    int transparentIndex = -1;
    // The most image data one IDAT chunk holds; 0 for libpng's 8 KiB. A
    // reader of a cut file decodes no data of the chunk it was cut in.
    size_t imageDataChunkBytes = 0;
};

Bytes PngFile(const Screenshot& picture, const PngFormat& format = {});
// The same, made a row at a time into `sink` (interlaced images ask for
// each row once per pass).
void WritePng(const ByteSink& sink, uint32_t width, uint32_t height, const RowSource& rows,
              const Palette& palette, const PngFormat& format = {});
// Pixels no palette can hold (noise of every colour, say), given as RGBA
// and written as an 8-bit RGB PNG; alpha is dropped.
Bytes RgbPngFromRgba(uint32_t width, uint32_t height, const Bytes& rgba);
// A picture of `width` x `height` zeros: a few hundred kilobytes that decode
// to hundreds of megabytes.
Bytes ZeroPng(uint32_t width, uint32_t height, const PngFormat& format = {});

// An 8-bit palette PNG declaring `width` x `height` pixels, interlaced or
// not, whose image data is the first `rows` rows of zeros (rows of the first
// pass when interlaced), and then the file ends: a few hundred kilobytes
// that a reader could take for the whole declared image.
Bytes PngCutAfterZeroRows(uint32_t width, uint32_t height, bool interlaced, uint32_t rows);

// BMP: rows bottom first unless `topDown`, plain or run-length coded (RLE8
// at 8 bits, RLE4 at 4, every run coded as a count and an index);
// `coreHeader` asks for the oldest, 12-byte bitmap header (plain rows of
// 8 or 24 bits only).
//   Up to 8 bits a pixel, the pixels are the picture's indexes, each of
// which must fit, with the palette's first `paletteColours` colours (0 for
// as many as the depth has, and then the header says so). At 16, 24 and 32
// bits each pixel is its palette colour, cut to the bits its mask has
// (red, green, blue and alpha in `masks`; all 0 for the usual layout:
// 5 bits each at 16, a byte each at 24 and 32, blue lowest), and `alpha` in
// the alpha mask's bits, or in a 32-bit pixel's fourth byte in the usual
// layout: a value, or kAlphaFromIndex for each pixel's index. The masks go
// out as the bit fields coding asks (after a 40-byte header, in larger ones
// from 52 bytes), the alpha mask wherever a header has room for it (56
// bytes and more) or with the alpha bit fields coding.
constexpr int kAlphaFromIndex = -1;
struct BmpFormat {
    bool topDown = false;
    bool rle8 = false;
    bool coreHeader = false;
    uint16_t bitsPerPixel = 8;  // 1, 2, 4, 8, 16, 24 or 32
    uint32_t infoHeaderSize = 40;  // 40, 52, 56, 108 or 124
    enum class Coding { Plain, BitFields, AlphaBitFields } coding = Coding::Plain;
    std::array<uint32_t, 4> masks{};
    int alpha = 255;
    uint32_t paletteColours = 0;
    bool rle4 = false;
};
Bytes BmpFile(const Screenshot& picture, const BmpFormat& format = {});
// The same from rows made one at a time, for pictures too large to hold.
Bytes BmpFile(uint32_t width, uint32_t height, const RowSource& rows, const Palette& palette,
              const BmpFormat& format = {});
// A run-length coded BMP of `width` x `height` (negative: top row first) at
// 8 or 4 bits, with the test palette, whose pixels are `codes` as they are.
Bytes RunLengthBmp(uint32_t width, int32_t height, const Bytes& codes, unsigned bitsPerPixel = 8);

// GIF (89a) of one colour: a logical screen, a two-colour table (the colour
// and black), `beforeFrame` as it is (extension blocks), then one frame of
// colour 0, its pixels coded as LZW codes of ever longer runs with a clear
// code whenever the table fills, as common encoders do: a few bytes for
// millions of pixels.
struct OneColourGifLayout {
    uint16_t screenWidth = 1;
    uint16_t screenHeight = 1;
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 1;  // the frame's
    uint16_t height = 1;
    Bytes beforeFrame;
};
Bytes OneColourGif(const OneColourGifLayout& layout, const Rgb& colour = {255, 255, 255});
// A frame covering the whole screen.
Bytes OneColourGif(uint16_t width, uint16_t height, const Rgb& colour = {255, 255, 255});
// A comment extension holding `text`, in sub-blocks of at most 255 bytes.
Bytes GifComment(const Bytes& text);

// GIF (89a) of a painted picture, coded by giflib: the picture as one frame
// at (`left`, `top`) on a logical screen of `screenWidth` x `screenHeight`
// (0 for the frame's own size), interlaced or not, with its palette as the
// global colour map or as the frame's local one, and a graphics control
// extension naming `transparentIndex` where it is 0 or more. A global map
// can be cut to its first `globalColours` (a power of 2), the frame's codes
// staying 8 bits, so that some indexes lie past the map's end.
struct GifFormat {
    bool interlaced = false;
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
    uint16_t left = 0;
    uint16_t top = 0;
    int transparentIndex = -1;
    bool localColourMap = false;
    unsigned globalColours = 256;
};
Bytes GifFile(const Screenshot& picture, const GifFormat& format = {});

// JPEG, as far as a probe reads it: the start-of-image marker, `segments`
// as they are, a frame header (baseline unless `frameMarker` says another
// kind) of `width` x `height` with three components, and the end-of-image
// marker; no scan.
Bytes JpegSegment(unsigned char marker, const Bytes& data);  // 0xFF, the marker, the length and `data`
Bytes JpegHeaders(uint16_t width, uint16_t height, const Bytes& segments = {}, unsigned char frameMarker = 0xC0);

// WebP: a RIFF container ("RIFF", its size, "WEBP") of chunks.
Bytes RiffChunk(const std::string& type, const Bytes& data);  // padded to an even length
Bytes WebpFile(std::initializer_list<Bytes> chunks);
// A file of 24 bytes: the container and a first chunk (VP8X) that claims
// `size` bytes and holds 4, as a sniffer that adds sizes up in 32 bits
// would loop on or step back from.
Bytes WebpChunkClaiming(uint32_t size);
// A VP8L chunk's data: a lossless picture of `width` x `height` (1 to 16384
// a side) of one opaque colour, whose pixels take no bits at all.
Bytes OneColourLosslessWebp(uint32_t width, uint32_t height, const Rgb& colour);
// The start of a VP8 chunk's data: a lossy key frame's header of `width` x
// `height` (1 to 16383 a side), without its picture.
Bytes LossyWebpFrameHeader(uint32_t width, uint32_t height);
// A VP8X chunk's data: the extended format's flags and canvas size.
constexpr unsigned char kWebpHasColourProfile = 0x20;
constexpr unsigned char kWebpHasAlpha = 0x10;
constexpr unsigned char kWebpIsAnimated = 0x02;
Bytes WebpCanvas(uint32_t width, uint32_t height, unsigned char flags = 0);
// A VP8L chunk's data: `rgba` (4 bytes a pixel, row after row) coded
// losslessly by libwebp, every value kept, the colours of transparent
// pixels too.
Bytes LosslessWebpData(uint32_t width, uint32_t height, const Bytes& rgba);
// A complete lossy file (VP8), coded by libwebp.
Bytes LossyWebpFile(uint32_t width, uint32_t height, const Bytes& rgba);
// An ANMF chunk's data: a frame of an animation covering a canvas of
// `width` x `height` from its top left corner, holding `frameChunks` (its
// picture's chunk).
Bytes WebpAnimationFrame(uint32_t width, uint32_t height, const Bytes& frameChunks);

// A display profile (ICC) that a viewer applying it would show visibly
// changed colours with (gamma 1.0, red and blue primaries swapped),
// padded with a private tag to at least `size` bytes.
Bytes SwappedPrimariesProfile(size_t size = 0);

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
// `png` with `change` applied to its chunks.
Bytes DamagedPng(const Bytes& png, const std::function<void(std::vector<PngChunk>&)>& change);
// The file cut `count` bytes into the data of the first chunk of `type`,
// whose length is left claiming more than the file holds.
Bytes PngCutInChunk(const Bytes& png, const std::string& type, size_t count);
// The file cut half-way through the data of its first IDAT chunk.
Bytes PngCutInImageData(const Bytes& png);
// An IHDR of `width` x `height` 8-bit palette pixels and a few bytes of image data.
Bytes PngDeclaring(const Bytes& png, uint32_t width, uint32_t height);
// The file without its end chunk, then a chunk of `type` whose length
// claims `length` bytes, followed by four bytes.
Bytes PngWithChunkClaiming(const Bytes& png, const std::string& type, uint32_t length);

Bytes BigEndian32(uint32_t value);
Bytes Concatenate(std::initializer_list<Bytes> parts);
Bytes FirstBytes(const Bytes& bytes, size_t count);
Bytes Repeat(const Bytes& part, size_t times);

// What the readers print for a loaded picture of this size.
std::string PcxHeaderLines(uint32_t width, uint32_t height);
std::string PngHeaderLines(uint32_t width, uint32_t height);

// An anonymous temporary file holding `bytes`, positioned at its start.
FILE* OpenAsFile(const Bytes& bytes);
// A stream over `bytes`, unbuffered, whose reads fail (EIO) once they have
// delivered `readable` bytes, as a failing disk would; seeks always work.
// Reads past the end of `bytes` find the end of the file as usual.
FILE* OpenAsFileFailingAfter(const Bytes& bytes, size_t readable);
// A stream that cannot seek, as a pipe is, of `bytes` and then `zerosAfter`
// zeros; its reads fail (EIO) once they have delivered `readable` bytes.
FILE* OpenAsStream(const Bytes& bytes, uint64_t zerosAfter = 0, uint64_t readable = UINT64_MAX);

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

// A directory of this process's own under the system's temporary folder,
// removed with everything in it when the process ends; so that tests
// running side by side never share a file.
const std::string& PrivateTemporaryDirectory();

// A file in the private temporary directory for the life of the object.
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
