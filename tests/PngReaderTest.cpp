/*
 * Runs the reader on PNG files built in memory and compares its lines, its printed text and the
 * state of its stream with what each file should give. Load does the reading for the image tests
 * and hands back a PngLoad, so the tests judge a plain record after the reader has been released.
 * One group of tests covers accepted formats and interlacing at many sizes, another covers refused
 * and damaged files. The last tests cover a warning that must not stop a load, and the signature
 * probe, which works on a bare stream without a reader.
 */
#include "image/CPNG.h"

#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using Kind = PngFormat::Kind;

struct PngLoad {
    bool loaded;
    std::string output;
    std::string errors;
    bool fileKept;  // still open in the reader after the load
    Bytes pixels;   // every line, one after the other
};

// Reads one file through a fresh reader and records the outcome. The stream is never closed here:
// the reader takes it over, and Release ends the reader's use of it once the lines are copied.
PngLoad Load(const Bytes& file)
{
    CPNG reader;
    // Both captures must begin before the load and be fetched after it, because gtest allows only
    // one capture of each stream at a time. One left open would abort the next call.
    CaptureStdout();
    CaptureStderr();
    const bool loaded = reader.LoadFromStream(OpenAsFile(file));
    // Braced initialisers run left to right, so the two captures end here in a fixed order. The
    // stream's state has to be noted now, before Release.
    PngLoad result{loaded, GetCapturedStdout(), GetCapturedStderr(), reader.m_file != nullptr, {}};
    // Lines are fetched one by one through GetLine and copied at one byte per pixel, so padding or
    // line order in the reader's own buffer cannot affect the comparison.
    for (uint32_t y = 0; y < reader.m_height; ++y) {
        const unsigned char* line = reader.GetLine(y);
        result.pixels.insert(result.pixels.end(), line, line + reader.m_width);
    }
    reader.Release();
    return result;
}

Screenshot PaintedScreenshot(uint32_t width, uint32_t height)
{
    Screenshot picture(width, height);
    picture.PaintList(TestKey(), {0x4D470101, 0xCAFEF00D});
    return picture;
}

struct AcceptedCase {
    const char* name;
    PngFormat format;
};

// gtest finds this by the argument's type and prints the case name in failure messages. Without it
// the parameter would be dumped as raw bytes.
void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.name; }

class PngAcceptedTest : public testing::TestWithParam<AcceptedCase> {};

TEST_P(PngAcceptedTest, LoadsTheSamplesAsLines)
{
    const Screenshot picture = PaintedScreenshot(640, 480);
    const PngLoad result = Load(PngFile(picture, GetParam().format));
    ASSERT_TRUE(result.loaded) << result.errors;
    // The whole of standard output is compared, so a changed space or line break in the reader's
    // header message fails the test.
    EXPECT_EQ(result.output, "PNG Header: \nWidth: 640 Height: 480\n\n");
    EXPECT_EQ(result.errors, "");
    EXPECT_TRUE(result.fileKept);
    // Palette and grey files share this expectation: a line holds the stored sample itself, the
    // palette index or the grey level, with no colour lookup.
    EXPECT_EQ(result.pixels, picture.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    SingleByteSamples, PngAcceptedTest,
    testing::Values(AcceptedCase{"Palette", {Kind::Palette, 8, false}}, AcceptedCase{"Grey", {Kind::Grey, 8, false}},
                    AcceptedCase{"InterlacedPalette", {Kind::Palette, 8, true}},
                    AcceptedCase{"InterlacedGrey", {Kind::Grey, 8, true}}),
    [](const testing::TestParamInfo<AcceptedCase>& info) { return info.param.name; });

// The seven passes of an interlaced image each take every eighth, fourth or
// second pixel of every eighth, fourth or second line: every width and
// height up to 17 gives each remainder by 8, and below 8 pixels a side some
// passes hold no pixels at all.
TEST(PngReader, InterlacedImagesOfEverySizeGiveTheSameLines)
{
    // Long thin shapes come on top of the 17 x 17 = 289 small sizes, for 294 in total.
    std::vector<std::pair<uint32_t, uint32_t>> sizes = {{1, 1000}, {1000, 1}, {2, 333}, {333, 2}, {100, 22}};
    for (uint32_t width = 1; width <= 17; ++width)
        for (uint32_t height = 1; height <= 17; ++height)
            sizes.emplace_back(width, height);
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Screenshot picture(width, height);
        // Gives 11, 48, 85 and so on, modulo 256. As 37 is odd, a value returns only after 256
        // pixels, so a pixel put in a neighbouring place shows up.
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = static_cast<unsigned char>(i * 37 + 11);
        const PngLoad interlaced = Load(PngFile(picture, {Kind::Palette, 8, true}));
        const PngLoad plain = Load(PngFile(picture, {Kind::Palette, 8, false}));
        ASSERT_TRUE(interlaced.loaded) << interlaced.errors;
        EXPECT_EQ(interlaced.output, plain.output);
        EXPECT_EQ(interlaced.errors, "");
        EXPECT_EQ(interlaced.pixels, plain.pixels);
        // Comparing with the source as well catches a mistake that both ways of reading would
        // share.
        EXPECT_EQ(interlaced.pixels, picture.pixels);
    }
}

// One file that must not load, with the complete text expected on standard output.
struct RefusedCase {
    const char* name;
    Bytes file;
    const char* expectedOutput;
    bool libraryError;  // libpng printed an error and the reader closed the file
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class PngRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(PngRefusedTest, PrintsOneErrorLine)
{
    const RefusedCase& c = GetParam();
    const PngLoad result = Load(c.file);
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.output, c.expectedOutput);
    // A file the reader turns down by its own checks leaves the stream open until Release, while
    // an error raised by libpng has already closed it.
    EXPECT_EQ(result.fileKept, !c.libraryError);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this prefix. The rest of the message is left open, as its wording
    // belongs to libpng.
    if (c.libraryError)
        EXPECT_EQ(result.errors.rfind("libpng error: ", 0), 0u) << result.errors;
    else
        EXPECT_EQ(result.errors, "");
}

// Bit depth is judged before channel count: a 16-bit RGB file fails both and must give this
// message, while 8-bit RGB gives the next one.
constexpr const char* kBitDepth = "ERROR: Unsupported bits per pixel in PNG file, use 8Bit!\n";
constexpr const char* kChannels =
    "ERROR: Unsupported channelcount in PNG file, we support only one channel, 256 colors\n";
constexpr const char* kReadError = "ERROR: Internal PNG error reading data\n";

Bytes SmallPng(PngFormat format) { return PngFile(PaintedScreenshot(100, 22), format); }

// A picture whose every pixel differs from its neighbours, so that each
// pass of it takes its share of the compressed data.
Bytes NoisyInterlacedPng()
{
    Screenshot picture(64, 48);
    // The quadratic term makes the step between pixels change all along the picture: the first
    // three values are 0, 187 and 239. Regular steps would compress into few bytes and leave the
    // passes no proportional share.
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<unsigned char>((i * i * 2654435761u) >> 13);
    return PngFile(picture, {Kind::Palette, 8, true});
}

// The image data ends, in a whole chunk, after `thirtySeconds` 32nds of its
// compressed bytes. In the noisy picture the passes take 1/64, 1/64, 1/32,
// 1/16, 1/8, 1/4 and 1/2 of the pixels: 1/32 ends in the second pass, 12/32
// in the sixth, 28/32 in the last, after the even lines are built.
Bytes ImageDataEndingAt(const Bytes& png, size_t thirtySeconds)
{
    // The chunk is built anew so that its length and checksum fit the shortened data, and the end
    // chunk stays. The decoder therefore runs out of image data, not out of file. Multiplying
    // before dividing keeps the cut exact to a byte: 12 of 32 parts of 3200 bytes is 1200.
    return DamagedPng(png, [thirtySeconds](std::vector<PngChunk>& chunks) {
        PngChunk& data = chunks[PngChunkIndex(chunks, "IDAT")];
        data = MakePngChunk("IDAT", FirstBytes(data.data, data.data.size() * thirtySeconds / 32));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngRefusedTest,
    testing::Values(
        RefusedCase{"NotPng", PcxHeader({}), "ERROR: This seems to be not a valid PNG file\n", false},
        RefusedCase{"OneBitPalette", SmallPng({Kind::Palette, 1, false}), kBitDepth, false},
        RefusedCase{"TwoBitPalette", SmallPng({Kind::Palette, 2, false}), kBitDepth, false},
        RefusedCase{"FourBitPalette", SmallPng({Kind::Palette, 4, false}), kBitDepth, false},
        RefusedCase{"SixteenBitGrey", SmallPng({Kind::Grey, 16, false}), kBitDepth, false},
        RefusedCase{"GreyAlpha", SmallPng({Kind::GreyAlpha, 8, false}), kChannels, false},
        RefusedCase{"Rgb", SmallPng({Kind::Rgb, 8, false}), kChannels, false},
        RefusedCase{"Rgba", SmallPng({Kind::Rgba, 8, false}), kChannels, false},
        RefusedCase{"SixteenBitRgb", SmallPng({Kind::Rgb, 16, false}), kBitDepth, false},
        RefusedCase{"InterlacedRgba", SmallPng({Kind::Rgba, 8, true}), kChannels, false},
        // An image refused for its kind is still decoded to its end first.
        RefusedCase{"SixteenBitCutInImageData", PngCutInImageData(SmallPng({Kind::Grey, 16, false})), kReadError,
                    true},
        RefusedCase{"RgbCutInImageData", PngCutInImageData(SmallPng({Kind::Rgb, 8, false})), kReadError, true},
        RefusedCase{"CutInImageData", PngCutInImageData(SmallPng({})), kReadError, true},
        RefusedCase{"InterlacedCutInImageData", PngCutInImageData(NoisyInterlacedPng()), kReadError, true},
        RefusedCase{"InterlacedDataEndsInSecondPass", ImageDataEndingAt(NoisyInterlacedPng(), 1), kReadError, true},
        RefusedCase{"InterlacedDataEndsInSixthPass", ImageDataEndingAt(NoisyInterlacedPng(), 12), kReadError, true},
        RefusedCase{"InterlacedDataEndsInLastPass", ImageDataEndingAt(NoisyInterlacedPng(), 28), kReadError, true},
        RefusedCase{"InterlacedRgbCutInImageData", PngCutInImageData(SmallPng({Kind::Rgb, 8, true})), kReadError,
                    true},
        RefusedCase{"NoEndChunk", DamagedPng(SmallPng({}), [](std::vector<PngChunk>& chunks) { chunks.pop_back(); }), kReadError,
                    true},
        RefusedCase{"BadImageDataCrc",
                    DamagedPng(SmallPng({}), [](std::vector<PngChunk>& chunks) { chunks[PngChunkIndex(chunks, "IDAT")].crc ^= 1; }),
                    kReadError, true},
        RefusedCase{"UnknownCriticalChunk",
                    DamagedPng(SmallPng({}), [](std::vector<PngChunk>& chunks) {
                        // The capital first letter marks the chunk as critical, so a decoder that
                        // does not know it may not skip it. It goes just before the end chunk,
                        // after the image data, so the error comes late in the file.
                        chunks.insert(chunks.end() - 1, MakePngChunk("QXYZ", {1, 2, 3}));
                    }),
                    kReadError, true}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// A damaged chunk that the picture does not depend on costs a warning, not the load. Compare the
// BadImageDataCrc case, where the same kind of damage to image data is fatal.
TEST(PngReader, LoadsDespiteABadCrcOnAnAncillaryChunk)
{
    const Screenshot picture = PaintedScreenshot(100, 22);
    std::vector<PngChunk> chunks = PngChunks(PngFile(picture));
    PngChunk text = MakePngChunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'});
    text.crc ^= 0x100;
    // The header chunk has to stay first, so the text goes directly behind it.
    chunks.insert(chunks.begin() + 1, text);
    const PngLoad result = Load(PngFromChunks(chunks));
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.pixels, picture.pixels);
    EXPECT_EQ(result.errors.rfind("libpng warning: ", 0), 0u) << result.errors;
}

// Eight bytes are the full signature and are enough by themselves, with no chunk after them. Seven
// correct bytes are a short read and must not count as a match.
TEST(PngReader, ProbeNeedsTheWholeSignature)
{
    const Bytes png = SmallPng({});
    const struct {
        Bytes file;
        bool isPng;
    } cases[] = {
        {png, true},
        {Bytes(png.begin(), png.begin() + 8), true},
        {Bytes(png.begin(), png.begin() + 7), false},
        {PcxHeader({}), false},
    };
    for (const auto& c : cases) {
        FILE* file = OpenAsFile(c.file);
        std::fseek(file, 0, SEEK_END);  // the probe seeks to the start itself
        EXPECT_EQ(IsPngFile(file), c.isPng) << c.file.size() << " bytes";
        // The probe only looks at the stream, which stays the caller's to close.
        std::fclose(file);
    }
}

}  // namespace
