// PNG files of every kind read as RGBA with their own sample values.
#include "search/PictureRows.h"

#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

using namespace veltrask;

namespace {

using Kind = PngFormat::Kind;

struct RgbaRead {
    Failure result;
    uint32_t width = 0, height = 0;
    Bytes pixels;  // the rows handed over, one after the other
};

RgbaRead Read(const Bytes& file, bool acceptSize = true)
{
    RgbaRead read{Failure::NotThisKind, 0, 0, {}};
    ByteSource bytes(file.data(), file.size());
    read.result = ReadPngRows(bytes, {[&](uint32_t width, uint32_t height) {
                                             read.width = width;
                                             read.height = height;
                                             return acceptSize;
                                         },
                                         [&](const unsigned char* row) {
                                             read.pixels.insert(read.pixels.end(), row, row + read.width * 4);
                                         }});
    return read;
}

// What each painted index is stored as in the file, as the writer stores it.
Bytes ExpectedRgba(const Screenshot& picture, const PngFormat& format, const Bytes& transparency = {})
{
    Bytes rgba;
    const unsigned mask = (1u << std::min(format.bitDepth, 8)) - 1;
    for (unsigned char index : picture.pixels) {
        const unsigned sample = index & mask;
        // Grey levels below 8 bits are scaled to the full range.
        const auto level = static_cast<unsigned char>(format.bitDepth < 8 ? sample * 255 / mask : sample);
        switch (format.kind) {
        case Kind::Palette: {
            const Rgb& colour = picture.palette[sample];
            rgba.insert(rgba.end(), {colour.red, colour.green, colour.blue,
                                     sample < transparency.size() ? transparency[sample] : static_cast<unsigned char>(255)});
            break;
        }
        case Kind::Rgb:
        case Kind::Rgba:
            if (format.trueColour) {
                const Rgb& colour = picture.palette[index];
                const unsigned char alpha = format.kind == Kind::Rgba ? format.alpha : 255;
                rgba.insert(rgba.end(), {colour.red, colour.green, colour.blue, alpha});
                break;
            }
            rgba.insert(rgba.end(), {level, level, level, format.kind == Kind::Rgba ? level : static_cast<unsigned char>(255)});
            break;
        case Kind::Grey: rgba.insert(rgba.end(), {level, level, level, 255}); break;
        case Kind::GreyAlpha: rgba.insert(rgba.end(), {level, level, level, level}); break;
        }
    }
    return rgba;
}

struct KindCase {
    const char* name;
    PngFormat format;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

// Each pixel's palette colour, as screenshot tools save it; at 16 bits with
// a low byte that would round the high byte up if it were not cut off.
PngFormat TrueColour(Kind kind, int bitDepth)
{
    PngFormat format{kind, bitDepth};
    format.trueColour = true;
    format.alpha = 200;
    format.lowByte = 0xF0;
    return format;
}

Screenshot Painted(uint32_t width, uint32_t height)
{
    Screenshot picture(width, height);
    picture.PaintList(TestKey(), {0x4D470101});
    return picture;
}

class PngRowsKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(PngRowsKindTest, GivesTheFilesOwnSamples)
{
    Screenshot picture(37, 29);  // not a multiple of the interlace's 8
    picture.PaintList(TestKey(), {0x4D470101});
    // Chunks that a colour-managed decoder would apply: none may change a sample.
    const char* const chunkSets[] = {"none", "gAMA cHRM", "iCCP", "sRGB"};
    for (const std::string chunks : chunkSets) {
        PngFormat format = GetParam().format;
        const bool grey = format.kind == Kind::Grey || format.kind == Kind::GreyAlpha;
        if (chunks == "iCCP" && grey)
            continue;  // the profile is an RGB one
        format.gammaChunk = format.chromaticitiesChunk = chunks == "gAMA cHRM";
        format.iccProfileChunk = chunks == "iCCP";
        format.srgbChunk = chunks == "sRGB";
        const RgbaRead read = Read(PngFile(picture, format));
        ASSERT_EQ(read.result, Failure::None) << chunks;
        EXPECT_EQ(read.width, picture.width);
        EXPECT_EQ(read.height, picture.height);
        EXPECT_EQ(read.pixels, ExpectedRgba(picture, format)) << chunks;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PngRowsKindTest,
    testing::Values(KindCase{"palette", {Kind::Palette, 8}}, KindCase{"palette4", {Kind::Palette, 4}},
                    KindCase{"palette1", {Kind::Palette, 1}}, KindCase{"grey", {Kind::Grey, 8}},
                    KindCase{"grey2", {Kind::Grey, 2}}, KindCase{"grey16", {Kind::Grey, 16}},
                    KindCase{"greyAlpha", {Kind::GreyAlpha, 8}}, KindCase{"greyAlpha16", {Kind::GreyAlpha, 16}},
                    KindCase{"rgb", {Kind::Rgb, 8}}, KindCase{"rgb16", {Kind::Rgb, 16}},
                    KindCase{"rgba", {Kind::Rgba, 8}}, KindCase{"rgba16", {Kind::Rgba, 16}},
                    KindCase{"trueColour", TrueColour(Kind::Rgb, 8)},
                    KindCase{"trueColour16", TrueColour(Kind::Rgb, 16)},
                    KindCase{"trueColourAlpha", TrueColour(Kind::Rgba, 8)},
                    KindCase{"trueColourAlpha16", TrueColour(Kind::Rgba, 16)},
                    KindCase{"paletteInterlaced", {Kind::Palette, 8, true}},
                    KindCase{"rgb16Interlaced", {Kind::Rgb, 16, true}}));

TEST(PngRows, TransparencyBecomesAlpha)
{
    Screenshot picture(20, 10);
    const Bytes alphas = {0, 10, 20, 30, 40, 50};
    const Bytes png = DamagedPng(PngFile(picture), [&](std::vector<PngChunk>& chunks) {
        chunks.insert(chunks.begin() + PngChunkIndex(chunks, "PLTE") + 1, MakePngChunk("tRNS", alphas));
    });
    const RgbaRead read = Read(png);
    ASSERT_EQ(read.result, Failure::None);
    EXPECT_EQ(read.pixels, ExpectedRgba(picture, {}, alphas));
}

TEST(PngRows, StopsWhereTheFileDoes)
{
    Screenshot picture(300, 200);
    picture.PaintList(TestKey(), {0x4D470101});
    const RgbaRead cut = Read(PngCutInImageData(PngFile(picture, {Kind::Rgb, 8, false, 0})));
    EXPECT_EQ(cut.result, Failure::Damaged);
    EXPECT_LT(cut.pixels.size(), static_cast<size_t>(300) * 200 * 4);

    const RgbaRead refused = Read(PngFile(picture), false);
    EXPECT_EQ(refused.result, Failure::None);
    EXPECT_EQ(refused.width, 300u);
    EXPECT_TRUE(refused.pixels.empty());

    EXPECT_EQ(Read(PcxFile(picture)).result, Failure::NotThisKind);
}

// Interlaced pictures small enough that some passes hold no pixel.
TEST(PngRows, InterlacedPicturesOfEverySize)
{
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {1, 9}, {9, 1}, {3, 2}, {5, 5}, {8, 8}, {17, 3}, {2, 33}};
    for (const auto& [width, height] : sizes) {
        const Screenshot picture = Framed(Painted(60, 30), width, height, 0, 0);
        for (const PngFormat& format : {PngFormat{Kind::Palette, 8, true}, TrueColour(Kind::Rgba, 8)}) {
            PngFormat interlaced = format;
            interlaced.interlaced = true;
            const RgbaRead read = Read(PngFile(picture, interlaced));
            ASSERT_EQ(read.result, Failure::None) << width << " x " << height;
            EXPECT_EQ(read.pixels, ExpectedRgba(picture, interlaced)) << width << " x " << height;
        }
    }
}

// The last pass brings the odd lines, top first: a file cut in it gives
// every line above the cut, the even lines with the list among them.
TEST(PngRows, DamagedInterlacedGivesTheLinesItCompleted)
{
    const Screenshot picture = Framed(Painted(200, 30), 200, 40, 0, 1);  // the list on line 22
    PngFormat format = TrueColour(Kind::Rgb, 8);
    format.interlaced = true;
    format.compressionLevel = 0;  // stored: the file's last bytes are the last lines
    format.imageDataChunkBytes = 1000;
    const Bytes png = PngFile(picture, format);
    const RgbaRead read = Read(FirstBytes(png, png.size() - 3000));
    EXPECT_EQ(read.result, Failure::Damaged);
    const size_t rowBytes = size_t{picture.width} * 4;
    const Bytes expected = ExpectedRgba(picture, format);
    ASSERT_EQ(read.pixels.size() % rowBytes, 0u);
    EXPECT_GE(read.pixels.size() / rowBytes, 23u);
    EXPECT_LT(read.pixels.size() / rowBytes, 40u);
    EXPECT_TRUE(std::equal(read.pixels.begin(), read.pixels.end(), expected.begin()));
}

// Interlaced files declaring far more pixels than they hold: the reading
// costs what the file holds, not what its header claims (the whole picture
// of the second would be 4 TB), and gives no line, as none was complete.
TEST(PngRows, InterlacedFileCutEarlyGivesNoLine)
{
    const struct {
        uint32_t width, height, rows;
    } files[] = {{16384, 8192, 1}, {1000000, 1000000, 3}};
    for (const auto& file : files) {
        const RgbaRead read = Read(PngCutAfterZeroRows(file.width, file.height, true, file.rows));
        EXPECT_EQ(read.result, Failure::Damaged) << file.width;
        EXPECT_TRUE(read.pixels.empty());
    }
}

}  // namespace
