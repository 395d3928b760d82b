// Writes small screenshots, whole and damaged: the fuzzers' seeds.
//   make_fuzz_seeds DIRECTORY
#include "ScreenshotFixtures.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

using namespace veltrask;

namespace {

using Kind = PngFormat::Kind;

// Painted puts this same list into each picture it makes, so those seeds differ in size, format or
// damage and not in their ids.
const std::vector<uint32_t> kList = {0x4D470101, 0x4D470102, 0x44440111, 0x12345678};

Screenshot Painted(uint32_t width, uint32_t height)
{
    Screenshot picture(width, height);
    picture.PaintList(TestKey(), kList);
    return picture;
}

// Joins header, body and palette without checking that they agree, which lets main pair an altered
// header with an empty body.
Bytes Pcx(PcxHeaderFields fields, const Bytes& body)
{
    return Concatenate({PcxHeader(fields), body, PcxVgaPalette()});
}

// The finder's input: a byte for the width (see fuzz_finder.cpp: up to 224,
// the width less one, from 256 on, 224 and a step of 32 pixels for each 32
// more), then the picture's indexes.
Bytes FinderInput(const Screenshot& picture)
{
    const uint32_t width = picture.width;
    // Lets through only widths the single byte can express above 224: whole steps of 32 from 256
    // to 1248, where 224 + (1248 - 256) / 32 = 255 is the largest value a byte holds.
    if (width > 224 && (width < 256 || width % 32 != 0 || width > 1248))
        throw std::runtime_error("the finder's fuzz input cannot have that width");
    // A width of 60 is stored as 59, 256 as 224, and 320 as 224 + 64 / 32 = 226.
    const auto code = static_cast<unsigned char>(width <= 224 ? width - 1 : 224 + (width - 256) / 32);
    // The height is not stored, only the width code and then the pixels.
    return Concatenate({{code}, picture.pixels});
}

// A few lines with a list of two GRFIDs on the second.
Screenshot ListStrip()
{
    Screenshot strip(60, 4);
    PaintListLine(strip.Line(1), strip.width, TestKey(), {0x4D470101, 0x12345678});
    return strip;
}

}  // namespace

// Exits with 2 for wrong arguments, 1 when making or writing a seed throws, and 0 when the whole
// table has been written.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: make_fuzz_seeds DIRECTORY\n", stderr);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    try {
        const Screenshot small = Painted(100, 22);
        const Bytes pcx = PcxFile(small);
        const Bytes png = PngFile(small);

        // Works on a copy, since small is still needed whole for later rows. Pixel 3 of the list
        // line takes the colour of pixel 4.
        Screenshot repeated = small;  // two digits share a colour
        repeated.Line(kListLineIndex)[3] = repeated.Line(kListLineIndex)[4];
        // One changed pixel, at index 32 of the list line, is the only difference from small.
        Screenshot unknown = small;  // a slot colour outside the key
        unknown.Line(kListLineIndex)[16 + 16] = 99;

        // Each of these three headers starts from the fields for 100 x 22 and changes a single
        // one, so that a refusal can be traced to that field.
        PcxHeaderFields bitsPerPixel = PcxFields(100, 22);
        bitsPerPixel.bitsPerPixel = 4;
        PcxHeaderFields planes = PcxFields(100, 22);
        planes.planes = 3;
        PcxHeaderFields size = PcxFields(100, 22);
        // One byte short of the 100 pixels in a line.
        size.bytesPerLine = 99;

        // The array takes its length from its rows, so a new seed needs only a row with a name of
        // its own; a repeated name would lead to the same path. Cuts are made by byte count:
        // pcx-cut-in-data.pcx keeps the 128-byte header and 200 bytes of data, then adds a
        // palette, while pcx-palette.pcx loses just the last byte of the whole file.
        const struct {
            const char* name;
            Bytes bytes;
        } files[] = {
            {"ok.pcx", pcx},
            {"ok.png", png},
            {"ok-odd-width.pcx", PcxFile(Painted(101, 23))},
            {"ok-grey.png", PngFile(small, {Kind::Grey, 8, false})},
            {"ok-interlaced.png", PngFile(small, {Kind::Palette, 8, true})},
            {"bad-key.pcx", PcxFile(repeated)},
            {"unknown-colour.png", PngFile(unknown)},
            {"sprite-sheet.png", PngFile(Cropped(SpriteSheet(), 0, 0, 225, 24))},  // line 21 not looking painted
            {"too-small.pcx", PcxFile(Screenshot(100, 21))},  // no room for the list line
            {"too-small.png", PngFile(Painted(99, 22))},
            {"pcx-bits-per-pixel.pcx", Pcx(bitsPerPixel, {})},
            {"pcx-planes.pcx", Pcx(planes, {})},
            {"pcx-palette.pcx", FirstBytes(pcx, pcx.size() - 1)},
            {"pcx-size.pcx", Pcx(size, {})},
            {"pcx-cut-in-data.pcx", Concatenate({FirstBytes(pcx, 128 + 200), PcxVgaPalette()})},
            {"png-bit-depth.png", PngFile(small, {Kind::Palette, 4, false})},
            {"png-channels.png", PngFile(small, {Kind::Rgb, 8, false})},
            {"png-library-error.png", PngCutInImageData(png)},
            {"finder-list.bin", FinderInput(ListStrip())},
            {"finder-scale-2.bin", FinderInput(Framed(ListStrip(), 128, 9, 3, 1, 2))},
            {"finder-alternating-readings.bin", FinderInput(AlternatingReadings(320, 2))},
            // The picture probe's kinds, whole and with hostile sizes.
            {"probe.bmp", BmpFile(small)},
            {"probe-rle8.bmp", BmpFile(small, {false, true})},
            {"probe-core.bmp", BmpFile(small, {false, false, true})},
            {"probe.gif", OneColourGif(100, 22)},
            {"probe-comment.gif", OneColourGif({100, 22, 3, 4, 200, 10, GifComment({'h', 'i'})})},
            {"probe.jpg", JpegHeaders(100, 22, JpegSegment(0xE2, Bytes(40, 7)))},
            {"probe-lossless.webp", WebpFile({RiffChunk("VP8L", OneColourLosslessWebp(100, 22, {1, 2, 3}))})},
            {"probe-lossy.webp", WebpFile({RiffChunk("VP8X", WebpCanvas(100, 22, kWebpHasColourProfile)),
                                            RiffChunk("ICCP", Bytes(33, 1)),
                                            RiffChunk("VP8 ", LossyWebpFrameHeader(100, 22))})},
            {"probe-chunk-fffffff8.webp", WebpChunkClaiming(0xFFFFFFF8)},
            {"probe-chunk-ffffff00.webp", WebpChunkClaiming(0xFFFFFF00)},
            // Lists only the search finds: in true colour, and in each kind it decodes.
            {"search-rgb.png", PngFile(Framed(ListStrip(), 64, 8, 2, 3), {Kind::Rgb, 8, false, 6, true})},
            {"search.gif", GifFile(Framed(ListStrip(), 64, 8, 2, 3))},
            {"search.webp", WebpFile({RiffChunk("VP8L", LosslessWebpData(64, 8, RgbaPixels(Framed(ListStrip(), 64, 8, 2, 3))))})},
            {"search.bmp", BmpFile(Framed(ListStrip(), 64, 8, 2, 3))},
            {"unrecognised.txt", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '\n'}},
        };
        // By now the whole table has been built in memory, so an exception while making a seed,
        // such as the one FinderInput throws for a width it cannot encode, leaves the directory
        // without new files.
        for (const auto& file : files)
            WriteBytes(dir + file.name, file.bytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
