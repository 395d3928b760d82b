#include "image/CPCX.h"

#include "PlainPcxDecoder.h"
#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

Bytes PcxWithBody(uint16_t bytesPerLine, uint16_t height, const Bytes& body)
{
    return Concatenate({PcxHeader(PcxFields(bytesPerLine, height, bytesPerLine)), body});
}

Bytes Repeated(size_t count, unsigned char value) { return Bytes(count, value); }

// Loads `file` into a fresh reader, capturing what it prints.
struct LoadResult {
    bool loaded;
    std::string output;
    Bytes pixels;  // every line, one after the other
    uint32_t width;
    uint32_t height;
};

LoadResult Load(const Bytes& file)
{
    CPCX reader;
    CaptureStdout();
    const bool loaded = reader.LoadFromStream(OpenAsFile(file));
    LoadResult result{loaded, GetCapturedStdout(), {}, reader.m_width, reader.m_height};
    for (uint32_t y = 0; y < reader.m_height; ++y) {
        const unsigned char* line = reader.GetLine(y);
        result.pixels.insert(result.pixels.end(), line, line + reader.m_width);
    }
    reader.Release();
    return result;
}

struct RunLengthCase {
    const char* name;
    uint16_t bytesPerLine;
    uint16_t height;
    Bytes body;  // everything after the header
    Bytes expectedPixels;
};

void PrintTo(const RunLengthCase& c, std::ostream* out) { *out << c.name; }

class PcxRunLengthTest : public testing::TestWithParam<RunLengthCase> {};

TEST_P(PcxRunLengthTest, DecodesLines)
{
    const RunLengthCase& c = GetParam();
    const LoadResult result = Load(PcxWithBody(c.bytesPerLine, c.height, c.body));
    ASSERT_TRUE(result.loaded) << result.output;
    EXPECT_EQ(result.pixels, c.expectedPixels);
}

// A palette whose colour bytes decode as pixels of index 1, and whose last
// byte is a run code with nothing after it.
const Bytes kPaletteEndingInRunCode = Concatenate({{12}, Repeated(767, 1), {0xC5}});

INSTANTIATE_TEST_SUITE_P(
    Codes, PcxRunLengthTest,
    testing::Values(
        RunLengthCase{"RunOfFive", 5, 1, Concatenate({{0xC5, 0x07}, PcxVgaPalette()}), Repeated(5, 7)},
        RunLengthCase{"Literal", 1, 1, Concatenate({{0x3F}, PcxVgaPalette()}), {63}},
        RunLengthCase{"HighValueAsRunOfOne", 1, 1, Concatenate({{0xC1, 0xC8}, PcxVgaPalette()}), {200}},
        RunLengthCase{"ZeroRunStoresNothing", 2, 1, Concatenate({{0xC0, 0x09, 0x04, 0xC0, 0x01, 0x05}, PcxVgaPalette()}),
                      {4, 5}},
        RunLengthCase{"RunIsCutAtLineEnd", 3, 2, Concatenate({{0xC5, 0x07, 0x03, 0xC2, 0x04}, PcxVgaPalette()}),
                      {7, 7, 7, 3, 4, 4}},
        // The marker, then the first colour (0, 255, 0): 255 is a run code of 63 zeros.
        RunLengthCase{"ShortDataReadsOnIntoThePalette", 3, 1, PcxVgaPalette(), {12, 0, 0}},
        // The reader fills 64 KiB at a time from the end of the header: here
        // a run byte is the last byte of the first fill and its value the first of the next.
        RunLengthCase{"RunSplitAcrossReads", 1000, 66,
                      Concatenate({Repeated(65535, 5), {0xC3, 9}, Repeated(462, 6), PcxVgaPalette()}),
                      Concatenate({Repeated(65535, 5), Repeated(3, 9), Repeated(462, 6)})},
        // 1 marker + 767 colour bytes + 5 repeats of the last value, then zeros.
        RunLengthCase{"PastTheEndCodesAreZero", 800, 2, kPaletteEndingInRunCode,
                      Concatenate({{12}, Repeated(767 + 5, 1), Repeated(1600 - 773, 0)})}),
    [](const testing::TestParamInfo<RunLengthCase>& info) { return info.param.name; });

constexpr size_t kWholeFile = SIZE_MAX;

struct RefusalCase {
    const char* name;
    Bytes file;
    std::string expectedOutput;
    // Where not the whole file: reads fail once they have delivered this many bytes.
    size_t readableBytes = kWholeFile;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class PcxRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(PcxRefusalTest, PrintsOneErrorAndAllocatesNothing)
{
    const RefusalCase& c = GetParam();
    CPCX reader;
    FILE* file = c.readableBytes == kWholeFile ? OpenAsFile(c.file) : OpenAsFileFailingAfter(c.file, c.readableBytes);
    CaptureStdout();
    EXPECT_FALSE(reader.LoadFromStream(file));
    EXPECT_EQ(GetCapturedStdout(), c.expectedOutput);
    EXPECT_EQ(reader.m_file, file);  // kept for Release to close
    EXPECT_EQ(reader.m_width, 0u);
    EXPECT_EQ(reader.m_height, 0u);
    EXPECT_EQ(reader.m_lines, nullptr);
    reader.Release();
    EXPECT_EQ(reader.m_file, nullptr);
}

Bytes FileWith(PcxHeaderFields fields) { return Concatenate({PcxHeader(fields), PcxVgaPalette()}); }

template <typename Change>
Bytes FileWith(Change change)
{
    PcxHeaderFields fields = PcxFields(100, 30, 100);
    change(fields);
    return FileWith(fields);
}

// Like FileWith, but with 769 bytes of zeros where the palette should be.
template <typename Change>
Bytes WithoutPalette(Change change)
{
    PcxHeaderFields fields = PcxFields(100, 30, 100);
    change(fields);
    return Concatenate({PcxHeader(fields), Bytes(769, 0)});
}

constexpr const char* kNotPcx = "ERROR: This seems to be not a valid PCX file\n";
constexpr const char* kBitsPerPixel = "ERROR: Unsupported bits per pixel in PCX file\n";
constexpr const char* kPlanes = "ERROR: Unsupported planes in PCX file, we support only one plane\n";
constexpr const char* kPalette = "ERROR: Unsupported palette in PCX file, we support only VGA 256 Palette\n";
constexpr const char* kSize = "ERROR: Unsupported image size in PCX file\n";

INSTANTIATE_TEST_SUITE_P(
    Headers, PcxRefusalTest,
    testing::Values(
        RefusalCase{"Manufacturer", FileWith([](PcxHeaderFields& f) { f.manufacturer = 11; }), kNotPcx},
        RefusalCase{"Unencoded", FileWith([](PcxHeaderFields& f) { f.encoding = 0; }), kNotPcx},
        RefusalCase{"ShorterThanHeader", FirstBytes(PcxHeader(PcxFields(100, 30, 100)), 127), kNotPcx},
        RefusalCase{"OneBit", FileWith([](PcxHeaderFields& f) { f.bitsPerPixel = 1; }), kBitsPerPixel},
        RefusalCase{"FourBits", FileWith([](PcxHeaderFields& f) { f.bitsPerPixel = 4; }), kBitsPerPixel},
        RefusalCase{"TwentyFourBits", FileWith([](PcxHeaderFields& f) { f.bitsPerPixel = 24; }), kBitsPerPixel},
        RefusalCase{"NoPlanes", FileWith([](PcxHeaderFields& f) { f.planes = 0; }), kPlanes},
        RefusalCase{"ThreePlanes", FileWith([](PcxHeaderFields& f) { f.planes = 3; }), kPlanes},
        RefusalCase{"NoPaletteMarker", Concatenate({PcxHeader(PcxFields(100, 30, 100)), Bytes(769, 0)}), kPalette},
        RefusalCase{"ByteAfterPalette", Concatenate({FileWith(PcxFields(100, 30, 100)), {12}}), kPalette},
        RefusalCase{"ShorterThanPalette", Concatenate({PcxHeader(PcxFields(100, 30, 100)), {12}, Bytes(600, 1)}),
                    kPalette},
        RefusalCase{"XmaxBelowXmin", FileWith([](PcxHeaderFields& f) { f.xmin = 100; }), kSize},
        RefusalCase{"YmaxBelowYminLessOne", FileWith([](PcxHeaderFields& f) { f.ymin = 31; }), kSize},
        RefusalCase{"LinesShorterThanWidth", FileWith(PcxFields(100, 30, 99)), kSize},
        RefusalCase{"NoBytesPerLine", FileWith(PcxFields(100, 30, 0)), kSize},
        // 65536 pixels need more than the 65535 bytes a line can declare.
        RefusalCase{"WidthBeyondLongestLine", FileWith(PcxFields(0x10000, 30, 0xFFFF)), kSize},
        // The marker's value inside the image data is no palette.
        RefusalCase{"MarkerOnlyInImageData",
                    Concatenate({PcxHeader(PcxFields(100, 30, 100)), Repeat({0xC8, 12}, 30), Bytes(769, 0)}), kPalette},
        // With several faults, the first check to fail speaks.
        RefusalCase{"UnencodedBeforeBits", WithoutPalette([](PcxHeaderFields& f) {
                        f.encoding = 0;
                        f.bitsPerPixel = 4;
                    }),
                    kNotPcx},
        RefusalCase{"BitsBeforePlanes", WithoutPalette([](PcxHeaderFields& f) {
                        f.bitsPerPixel = 4;
                        f.planes = 3;
                    }),
                    kBitsPerPixel},
        RefusalCase{"PlanesBeforePalette", WithoutPalette([](PcxHeaderFields& f) { f.planes = 3; }), kPlanes},
        RefusalCase{"PaletteBeforeSize", WithoutPalette([](PcxHeaderFields& f) { f.xmin = 100; }), kPalette}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A read that fails is not the end of the file, wherever it happens: the
// header (128 bytes), the palette (its marker and 768 colour bytes) or the image data.
const Bytes kScreenshotPcx = PcxFile(Screenshot(100, 30));
constexpr const char* kCannotRead = "ERROR: Cannot read file: Input/output error\n";

INSTANTIATE_TEST_SUITE_P(
    ReadFailures, PcxRefusalTest,
    testing::Values(RefusalCase{"InHeader", kScreenshotPcx, kCannotRead, 100},
                    RefusalCase{"AtPaletteMarker", kScreenshotPcx, kCannotRead, 128},
                    RefusalCase{"InPaletteColours", kScreenshotPcx, kCannotRead, 128 + 300},
                    RefusalCase{"AtImageDataStart", kScreenshotPcx, PcxHeaderLines(100, 30) + kCannotRead, 128 + 769},
                    RefusalCase{"InImageData", kScreenshotPcx, PcxHeaderLines(100, 30) + kCannotRead, 128 + 769 + 50}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Through the same kind of stream, the end of the file is what it always was.
TEST(PcxReader, EndOfFileIsNoReadFailure)
{
    // 300 bytes of data: the decoder reads on into the palette and past it.
    const Bytes cutShort = Concatenate({FirstBytes(kScreenshotPcx, 128 + 300), PcxVgaPalette()});
    CPCX reader;
    CaptureStdout();
    ASSERT_TRUE(reader.LoadFromStream(OpenAsFileFailingAfter(cutShort, kWholeFile)));
    EXPECT_EQ(GetCapturedStdout(), PcxHeaderLines(100, 30));
    const LoadResult expected = Load(cutShort);
    for (uint32_t y = 0; y < reader.m_height; ++y)
        ASSERT_TRUE(std::equal(expected.pixels.begin() + y * 100, expected.pixels.begin() + (y + 1) * 100,
                               reader.GetLine(y)))
            << "line " << y;
    reader.Release();
}

// Random code streams of every shape, decoded by the reader and by a plain
// decoder: literals, runs of 0 to 63, streams that end on a run code, and
// files larger than the reader's 64 KiB buffer, so that codes straddle its
// edge at many positions.
TEST(PcxDecoder, MatchesAPlainDecoderOnRandomStreams)
{
    std::mt19937 random(20261215);
    auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    for (int round = 0; round < 3000; ++round) {
        // Every fourth stream is short enough for the decoder to reach the file's end.
        const bool large = round % 50 == 1;
        const bool reachesEnd = round % 4 == 0;
        const auto lineLength = static_cast<uint16_t>(large ? 1000 + below(3000) : reachesEnd ? 70 + below(130) : 1 + below(200));
        const auto height = static_cast<uint16_t>(large ? 30 + below(40) : reachesEnd ? 20 + below(20) : 1 + below(40));
        const size_t codes = large ? 40000 + below(60000) : reachesEnd ? below(8) : below(2 * lineLength * height + 10);
        Bytes data;
        for (size_t i = 0; i < codes; ++i) {
            switch (below(4)) {
            case 0: data.push_back(static_cast<unsigned char>(below(0xC0))); break;  // a literal
            case 1: data.insert(data.end(), {static_cast<unsigned char>(0xC0 | below(64)),
                                             static_cast<unsigned char>(below(256))}); break;
            case 2: data.insert(data.end(), {static_cast<unsigned char>(0xC0 | below(9)),
                                             static_cast<unsigned char>(below(256))}); break;
            default: data.insert(data.end(), 1 + below(20), static_cast<unsigned char>(below(0xC0))); break;
            }
        }
        const auto lastByte = static_cast<unsigned char>(below(2) != 0 ? 0xC0 | below(64) : below(256));
        const Bytes file = PcxAroundData(data, lineLength, height, lastByte);
        const std::vector<Bytes> expected = DecodePcxPlainly(Bytes(file.begin() + 128, file.end()), lineLength, height);

        const LoadResult result = Load(file);
        ASSERT_TRUE(result.loaded) << "round " << round;
        for (uint16_t y = 0; y < height; ++y) {
            const Bytes line(result.pixels.begin() + static_cast<long>(y) * lineLength,
                             result.pixels.begin() + static_cast<long>(y + 1) * lineLength);
            ASSERT_EQ(line, expected[y]) << "round " << round << ", line " << y;
        }
    }
}

TEST(PcxReader, LoadsAFullScreenshotWithHeaderLines)
{
    Screenshot picture(640, 480);
    picture.PaintList(TestKey(), {0x12345678, 0xDEADBEEF});
    const LoadResult result = Load(PcxFile(picture));
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.output, "PCX Header: \nWidth: 640 Height: 480 BitsPerPixel: 8, Planes 1\n\n");
    EXPECT_EQ(result.width, 640u);
    EXPECT_EQ(result.height, 480u);
    EXPECT_EQ(result.pixels, picture.pixels);
}

// The process's address space in KiB, or -1 where the system does not say.
long AddressSpaceKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    return -1;
}

// The lines that no byte of the file reaches share one zero block, but
// each is still a line of its own, and Release gives the block back.
TEST(PcxReader, LinesPastTheDataAreZeroLinesOfTheirOwn)
{
    constexpr uint32_t kLineLength = 0xFFFF;
    // 4 GiB of lines: the codes and the palette fill line 0.
    const Bytes file = Concatenate({PcxHeader(PcxFields(kLineLength, 0x10000, kLineLength)),
                                    {0xC5, 0x07, 0x20, 0x21}, PcxVgaPalette()});
    auto zeros = [](const unsigned char* line) { return std::count(line, line + kLineLength, 0); };
    const long addressSpaceBefore = AddressSpaceKiB();
    CPCX reader;
    CaptureStdout();
    ASSERT_TRUE(reader.LoadFromStream(OpenAsFile(file)));
    GetCapturedStdout();
    EXPECT_EQ(reader.GetPixel(4, 0), 7);
    for (uint32_t y : {1u, 2u, 40000u, 65534u, 65535u})
        EXPECT_EQ(zeros(reader.GetLine(y)), kLineLength) << "line " << y;

    for (uint32_t y : {0u, 1u, 65535u})
        std::memset(reader.GetLine(y), 0xAB, kLineLength);
    EXPECT_EQ(std::count(reader.GetLine(0), reader.GetLine(0) + kLineLength, 0xAB), kLineLength);
    EXPECT_EQ(std::count(reader.GetLine(1), reader.GetLine(1) + kLineLength, 0xAB), kLineLength);
    for (uint32_t y : {2u, 65534u})
        EXPECT_EQ(zeros(reader.GetLine(y)), kLineLength) << "line " << y;

    reader.Release();
    EXPECT_EQ(reader.m_lines, nullptr);
    if (addressSpaceBefore >= 0) {
        EXPECT_LT(AddressSpaceKiB() - addressSpaceBefore, 1L << 20) << "the block is still mapped";
    }
}

TEST(PcxReader, OddWidthLoadsFromPaddedLines)
{
    Screenshot picture(641, 23);
    const LoadResult result = Load(PcxFile(picture));
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.width, 641u);
    EXPECT_EQ(result.pixels, picture.pixels);
}

TEST(PcxReader, HeightZeroLoadsAnEmptyImage)
{
    PcxHeaderFields fields = PcxFields(100, 5, 100);
    fields.ymin = 5;
    CPCX reader;
    CaptureStdout();
    EXPECT_TRUE(reader.LoadFromStream(OpenAsFile(FileWith(fields))));
    EXPECT_EQ(GetCapturedStdout(), "PCX Header: \nWidth: 100 Height: 0 BitsPerPixel: 8, Planes 1\n\n");
    EXPECT_EQ(reader.m_height, 0u);
    EXPECT_EQ(reader.GetLine(0), nullptr);
    reader.Release();
}

TEST(PcxReader, ProbeNeedsAWholeHeaderThatStartsLikePcx)
{
    const Bytes header = PcxHeader(PcxFields(100, 30, 100));
    const struct {
        Bytes file;
        bool isPcx;
    } cases[] = {
        {header, true},
        {FirstBytes(header, 127), false},
        {PcxHeader([] { PcxHeaderFields f; f.encoding = 0; return f; }()), false},
        {PcxHeader([] { PcxHeaderFields f; f.bitsPerPixel = 4; return f; }()), true},
    };
    for (const auto& c : cases) {
        FILE* file = OpenAsFile(c.file);
        std::fseek(file, 0, SEEK_END);  // the probe seeks to the start itself
        EXPECT_EQ(IsPcxFile(file), c.isPcx) << c.file.size() << " bytes";
        std::fclose(file);
    }
}

TEST(ImageInterface, LinesAndPixelsWithinBoundsOnly)
{
    CPCX reader;
    EXPECT_EQ(reader.GetLine(0), nullptr);

    Screenshot picture(101, 30);
    picture.Line(29)[100] = 77;
    CaptureStdout();
    ASSERT_TRUE(reader.LoadFromStream(OpenAsFile(PcxFile(picture))));
    GetCapturedStdout();
    EXPECT_NE(reader.GetLine(29), nullptr);
    EXPECT_EQ(reader.GetLine(30), nullptr);
    EXPECT_EQ(reader.GetPixel(100, 29), 77);
    EXPECT_EQ(reader.GetPixel(101, 29), 0);  // the padding byte is not a pixel
    reader.Release();
    EXPECT_EQ(reader.m_lines, nullptr);
    EXPECT_EQ(reader.m_file, nullptr);
}

TEST(ImageInterface, LoadFromFileOpensThePath)
{
    Screenshot picture(100, 22);
    const TemporaryFile file("load-from-file.pcx", PcxFile(picture));
    CPCX reader;
    CaptureStdout();
    EXPECT_TRUE(reader.LoadFromFile(file.Path().c_str()));
    GetCapturedStdout();
    EXPECT_EQ(reader.GetPixel(7, 21), picture.Line(21)[7]);
    reader.Release();
}

TEST(ImageInterface, LoadFromFileReportsAMissingPath)
{
    CPCX reader;
    CaptureStdout();
    EXPECT_FALSE(reader.LoadFromFile((PrivateTemporaryDirectory() + "no-such-file.pcx").c_str()));
    EXPECT_EQ(GetCapturedStdout(), "ERROR: Cannot open file: No such file or directory\n");
    EXPECT_EQ(reader.m_file, nullptr);
    reader.Release();
}

}  // namespace
