// PNG files of every kind read as RGBA with their own sample values.
#include "image/PngRgba.h"

#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

namespace {

using Kind = PngFormat::Kind;

// What one call of the reader delivered. Width and height stay 0 unless the size callback runs.
struct RgbaRead {
    PngRgbaResult result;
    uint32_t width = 0, height = 0;
    Bytes pixels;  // the rows handed over, one after the other
};

// Collects what the reader hands to its two callbacks. The size must arrive before the first row,
// because the row callback takes its length from the stored width. Passing false for acceptSize
// makes the size callback turn the picture down.
RgbaRead Read(const Bytes& file, bool acceptSize = true)
{
    RgbaRead read{PngRgbaResult::NotPng};
    FILE* stream = OpenAsFile(file);
    read.result = ReadPngAsRgba(stream, {[&](uint32_t width, uint32_t height) {
                                             read.width = width;
                                             read.height = height;
                                             return acceptSize;
                                         },
                                         [&](const unsigned char* row) {
                                             // Each row is copied at once, at four bytes per
                                             // pixel, so the test does not depend on how long the
                                             // row pointer stays valid.
                                             read.pixels.insert(read.pixels.end(), row, row + read.width * 4);
                                         }});
    // ReadPngAsRgba leaves the stream open for its caller, whatever the result.
    std::fclose(stream);
    return read;
}

// What each painted index is stored as in the file, as the writer stores it.
Bytes ExpectedRgba(const Screenshot& picture, const PngFormat& format, const Bytes& transparency = {})
{
    Bytes rgba;
    // Keeps the bits of an index that fit in a sample: 3 at 2 bits, 15 at 4 bits, 255 at both 8
    // and 16. With 2 bits, index 6 becomes sample 2 and grey level 2 * 255 / 3 = 170. A 16-bit
    // sample is expected to come back as the plain index byte.
    const unsigned mask = (1u << std::min(format.bitDepth, 8)) - 1;
    for (unsigned char index : picture.pixels) {
        const unsigned sample = index & mask;
        // Grey levels below 8 bits are scaled to the full range.
        const auto level = static_cast<unsigned char>(format.bitDepth < 8 ? sample * 255 / mask : sample);
        switch (format.kind) {
        case Kind::Palette: {
            // The lookup uses the masked sample, as the file cannot hold more: at 4 bits, index
            // 0x4D reads entry 13.
            const Rgb& colour = picture.palette[sample];
            // A transparency list may be shorter than the palette, and entries beyond its end are
            // opaque.
            rgba.insert(rgba.end(), {colour.red, colour.green, colour.blue,
                                     sample < transparency.size() ? transparency[sample] : static_cast<unsigned char>(255)});
            break;
        }
        // An RGB file here carries the index in all three channels, so it reads the same as a grey
        // one.
        case Kind::Grey:
        case Kind::Rgb: rgba.insert(rgba.end(), {level, level, level, 255}); break;
        // The alpha channel also carries the index, so a reader that dropped alpha or multiplied
        // it into the colours would fail.
        case Kind::GreyAlpha:
        case Kind::Rgba: rgba.insert(rgba.end(), {level, level, level, level}); break;
        }
    }
    return rgba;
}

// Colour chunks that a colour-managed decoder would apply: a gamma of 1.0
// (far from the usual 2.2), other primaries, the sRGB intent, a profile.
Bytes WithColourChunks(const Bytes& png)
{
    return DamagedPng(png, [](std::vector<PngChunk>& chunks) {
        const Bytes gamma = BigEndian32(100000);
        Bytes primaries;
        // Stored as 100000 times the value, so 31270 is 0.3127. The pairs are x and y for the
        // white point, then red, green and blue.
        for (uint32_t value : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) {
            const Bytes word = BigEndian32(value);
            primaries.insert(primaries.end(), word.begin(), word.end());
        }
        Bytes profile = {'w', 'i', 'd', 'e', 0, 0};  // name, compression method, then zlib data
        profile.insert(profile.end(), {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
        // Colour chunks must come before the palette and the image data to count, hence the place
        // right behind the header.
        chunks.insert(chunks.begin() + 1, {MakePngChunk("gAMA", gamma), MakePngChunk("cHRM", primaries),
                                           MakePngChunk("sRGB", {0}), MakePngChunk("iCCP", profile)});
    });
}

struct KindCase {
    const char* name;
    PngFormat format;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class PngRgbaKindTest : public testing::TestWithParam<KindCase> {};

// Reads each format with and without the colour chunks and expects the same pixels both times, so
// stored samples must pass through uncorrected.
TEST_P(PngRgbaKindTest, GivesTheFilesOwnSamples)
{
    Screenshot picture(37, 29);  // not a multiple of the interlace's 8
    picture.PaintList(TestKey(), {0x4D470101});
    const PngFormat& format = GetParam().format;
    for (const bool colourChunks : {false, true}) {
        const Bytes png = PngFile(picture, format);
        const RgbaRead read = Read(colourChunks ? WithColourChunks(png) : png);
        ASSERT_EQ(read.result, PngRgbaResult::Read) << "colour chunks " << colourChunks;
        EXPECT_EQ(read.width, picture.width);
        EXPECT_EQ(read.height, picture.height);
        EXPECT_EQ(read.pixels, ExpectedRgba(picture, format)) << "colour chunks " << colourChunks;
    }
}

// Covers each colour kind, depths from 1 to 16 bits and two interlaced files. The cases get
// numbers as test names, and PrintTo supplies the readable one.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngRgbaKindTest,
    testing::Values(KindCase{"palette", {Kind::Palette, 8}}, KindCase{"palette4", {Kind::Palette, 4}},
                    KindCase{"palette1", {Kind::Palette, 1}}, KindCase{"grey", {Kind::Grey, 8}},
                    KindCase{"grey2", {Kind::Grey, 2}}, KindCase{"grey16", {Kind::Grey, 16}},
                    KindCase{"greyAlpha", {Kind::GreyAlpha, 8}}, KindCase{"greyAlpha16", {Kind::GreyAlpha, 16}},
                    KindCase{"rgb", {Kind::Rgb, 8}}, KindCase{"rgb16", {Kind::Rgb, 16}},
                    KindCase{"rgba", {Kind::Rgba, 8}}, KindCase{"rgba16", {Kind::Rgba, 16}},
                    KindCase{"paletteInterlaced", {Kind::Palette, 8, true}},
                    KindCase{"rgb16Interlaced", {Kind::Rgb, 16, true}}));

TEST(PngRgba, TransparencyBecomesAlpha)
{
    Screenshot picture(20, 10);
    const Bytes alphas = {0, 10, 20, 30, 40, 50};
    const Bytes png = DamagedPng(PngFile(picture), [&](std::vector<PngChunk>& chunks) {
        // The transparency chunk refers to palette entries, so it has to follow the palette and
        // precede the image data.
        chunks.insert(chunks.begin() + PngChunkIndex(chunks, "PLTE") + 1, MakePngChunk("tRNS", alphas));
    });
    const RgbaRead read = Read(png);
    ASSERT_EQ(read.result, PngRgbaResult::Read);
    // With six alphas given, index 5 should get 50 and index 6 should get 255.
    EXPECT_EQ(read.pixels, ExpectedRgba(picture, {}, alphas));
}

// Tells apart the three ways a read can end early: broken data, a caller that declines the size,
// and a file of another format.
TEST(PngRgba, StopsWhereTheFileDoes)
{
    Screenshot picture(300, 200);
    picture.PaintList(TestKey(), {0x4D470101});
    const RgbaRead cut = Read(PngCutInImageData(PngFile(picture, {Kind::Rgb, 8, false, 0})));
    EXPECT_EQ(cut.result, PngRgbaResult::Damaged);
    // A complete picture would be 240000 bytes. Rows delivered before the damage are allowed, so
    // only the upper limit is checked.
    EXPECT_LT(cut.pixels.size(), static_cast<size_t>(300) * 200 * 4);

    const RgbaRead refused = Read(PngFile(picture), false);
    EXPECT_EQ(refused.result, PngRgbaResult::Refused);
    // The caller learns the size before deciding, so the width is set even though no row follows.
    EXPECT_EQ(refused.width, 300u);
    EXPECT_TRUE(refused.pixels.empty());

    EXPECT_EQ(Read(PcxFile(picture)).result, PngRgbaResult::NotPng);
}

}  // namespace
