// Files shaped like the ones that broke well-known image readers: odd
// sizes, runs that cross or overrun lines, files cut anywhere, damaged PNG
// chunks. Each must print its one expected text and exit code, and every
// line a reader hands out must be readable to its width (the sanitizer build
// checks the reads). The readers' header refusals have their own table
// beside each reader.
#include "app/Driver.h"
#include "image/CPCX.h"
#include "image/CPNG.h"

#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace veltrask;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

const std::vector<uint32_t> kList = {0x4D470101, 0x12345678};

constexpr const char* kTooSmall = "ERROR: Screenshot size to small\n";
constexpr const char* kPngReadError = "ERROR: Internal PNG error reading data\n";

// The text for the test key and `grfids`, as painted (not as decoded).
std::string ListText(const std::vector<uint32_t>& grfids,
                     GrfidList::Outcome outcome = GrfidList::Outcome::ZeroSlot)
{
    GrfidList list;
    list.key = TestKey();
    list.outcome = outcome;
    list.grfids = grfids;
    return FormatGrfidList(list);
}

Screenshot Painted(uint32_t width, uint32_t height)
{
    Screenshot picture(width, height);
    picture.PaintList(TestKey(), kList);
    return picture;
}

Bytes ListLineOf(const Screenshot& picture)
{
    return Bytes(picture.Line(kListLineIndex), picture.Line(kListLineIndex) + picture.width);
}

const Bytes kListLine = ListLineOf(Painted(100, 22));

// Codes for `count` pixels of the painted 100-pixel list line from pixel `from`.
Bytes ListLineCodes(uint32_t from, uint32_t count)
{
    Bytes codes;
    AppendPcxLineCodes(kListLine.data() + from, count, codes);
    return codes;
}

// A header with `change` applied over the 100 x 22 screenshot's fields, and
// the screenshot's data and palette after it.
template <typename Change>
Bytes PcxWithHeader(Change change)
{
    PcxHeaderFields fields = PcxFields(100, 22, 100);
    change(fields);
    return Concatenate({PcxHeader(fields), PcxImageData(Painted(100, 22), 100), PcxVgaPalette()});
}

// Lines 0 to 20 each hold a run of 63 and then one of 63 that the line's
// end cuts to 37: a decoder that spills the rest into the next line shifts
// the list line.
Bytes LinesWithCutRuns() { return Repeat({0xFF, 0x20, 0xFF, 0x21}, kListLineIndex); }

const Bytes kSmallPng = PngFile(Painted(100, 22));

enum class Format { Pcx, Png };

struct ExpectedLine {
    uint32_t y;
    Bytes pixels;
};

struct CraftedCase {
    const char* name;
    Format format;
    Bytes file;
    std::string expectedOutput;  // the driver's whole standard output
    int exitCode;
    std::vector<ExpectedLine> lines;
};

void PrintTo(const CraftedCase& c, std::ostream* out) { *out << c.name; }

std::unique_ptr<IIMG> ReaderFor(Format format)
{
    if (format == Format::Pcx)
        return std::make_unique<CPCX>();
    return std::make_unique<CPNG>();
}

// Loads `file` with `reader`, reading every pixel of every line it hands out.
std::vector<Bytes> LoadEveryLine(IIMG& reader, const Bytes& file)
{
    CaptureStdout();
    CaptureStderr();  // libpng's own lines
    const bool loaded = reader.LoadFromStream(OpenAsFile(file));
    GetCapturedStdout();
    GetCapturedStderr();
    std::vector<Bytes> lines;
    for (uint32_t y = 0; loaded && y < reader.m_height; ++y) {
        const unsigned char* line = reader.GetLine(y);
        EXPECT_NE(line, nullptr) << "line " << y;
        if (line == nullptr)
            break;
        lines.emplace_back(line, line + reader.m_width);
        EXPECT_EQ(reader.GetPixel(reader.m_width, y), 0) << "line " << y;
    }
    reader.Release();
    EXPECT_EQ(reader.m_file, nullptr);
    EXPECT_EQ(reader.m_lines, nullptr);
    return lines;
}

std::string DriverOutput(const Bytes& file, int* exitCode)
{
    CaptureStdout();
    CaptureStderr();
    *exitCode = ExtractGrfidsFromStream(OpenAsFile(file));
    GetCapturedStderr();
    return GetCapturedStdout();
}

class CraftedFileTest : public testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedFileTest, PrintsItsTextWithItsExitCode)
{
    const CraftedCase& c = GetParam();
    int exitCode = -1;
    EXPECT_EQ(DriverOutput(c.file, &exitCode), c.expectedOutput);
    EXPECT_EQ(exitCode, c.exitCode);

    std::unique_ptr<IIMG> reader = ReaderFor(c.format);
    const std::vector<Bytes> lines = LoadEveryLine(*reader, c.file);
    for (const ExpectedLine& expected : c.lines) {
        ASSERT_LT(expected.y, lines.size());
        EXPECT_EQ(lines[expected.y], expected.pixels) << "line " << expected.y;
    }
}

Bytes Pixels(std::initializer_list<std::pair<size_t, unsigned char>> runs)
{
    Bytes pixels;
    for (const auto& run : runs)
        pixels.insert(pixels.end(), run.first, run.second);
    return pixels;
}

const std::string kGoodList = PcxHeaderLines(100, 22) + ListText(kList);

Bytes PaletteEndingInRunCode() { return Concatenate({{12}, Bytes(767, 1), {0xC5}}); }

// A picture holding pixels of index 12, the palette marker, in its data.
Bytes PcxWithMarkerBytesInData()
{
    Screenshot picture = Painted(100, 22);
    std::fill(picture.Line(3), picture.Line(3) + 100, 12);
    return PcxFile(picture);
}

INSTANTIATE_TEST_SUITE_P(
    Pcx, CraftedFileTest,
    testing::Values(
        // Bytes per line against the width.
        CraftedCase{"BytesPerLineEqualToWidth", Format::Pcx, PcxFile(Painted(100, 22)), kGoodList, 0, {}},
        CraftedCase{"OddWidthOddBytesPerLine", Format::Pcx,
                    Concatenate({PcxHeader(PcxFields(101, 22, 101)), PcxImageData(Painted(101, 22), 101),
                                 PcxVgaPalette()}),
                    PcxHeaderLines(101, 22) + ListText(kList), 0, {}},
        // Extreme corners.
        CraftedCase{"XmaxFFFFFromOne", Format::Pcx,
                    Concatenate({PcxHeader([] {
                                     PcxHeaderFields f = PcxFields(100, 22, 0xFFFF);
                                     f.xmin = 1;
                                     f.xmax = 0xFFFF;
                                     return f;
                                 }()),
                                 Repeat({0xFF, 0x20}, 1041 * kListLineIndex), ListLineCodes(0, 100), PcxVgaPalette()}),
                    PcxHeaderLines(65535, 22) + ListText(kList), 0, {{20, Bytes(65535, 0x20)}}},
        CraftedCase{"YmaxFFFF", Format::Pcx, PcxWithHeader([](PcxHeaderFields& f) { f.ymax = 0xFFFF; }),
                    PcxHeaderLines(100, 65536) + ListText(kList), 0, {{65535, Bytes(100, 0)}}},
        CraftedCase{"YmaxIsYminLessOne", Format::Pcx,
                    PcxWithHeader([](PcxHeaderFields& f) {
                        f.ymin = 22;
                        f.ymax = 21;
                    }),
                    PcxHeaderLines(100, 0) + kTooSmall, 1, {}},
        // Runs.
        CraftedCase{"RunCrossesLineEnd", Format::Pcx,
                    Concatenate({PcxHeader(PcxFields(100, 22, 100)), LinesWithCutRuns(), ListLineCodes(0, 100),
                                 PcxVgaPalette()}),
                    kGoodList, 0, {{0, Pixels({{63, 0x20}, {37, 0x21}})}, {20, Pixels({{63, 0x20}, {37, 0x21}})}}},
        CraftedCase{"RunOnLastLinePastTheImage", Format::Pcx,
                    Concatenate({PcxHeader(PcxFields(100, 22, 100)), LinesWithCutRuns(), ListLineCodes(0, 96),
                                 {0xFF, 0x33, 0xFF, 0x34}, PcxVgaPalette()}),
                    kGoodList, 0, {{kListLineIndex, Concatenate({FirstBytes(kListLine, 96), Bytes(4, 0x33)})}}},
        CraftedCase{"ManyZeroRuns", Format::Pcx,
                    Concatenate({PcxHeader(PcxFields(100, 22, 100)), LinesWithCutRuns(), ListLineCodes(0, 16),
                                 Bytes(5000, 0xC0), ListLineCodes(16, 84), PcxVgaPalette()}),
                    kGoodList, 0, {{kListLineIndex, kListLine}}},
        CraftedCase{"HighLiteralsAsRunsOfOne", Format::Pcx,
                    Concatenate({PcxHeader(PcxFields(100, 22, 100)),
                                 Repeat({0xC1, 0xC8, 0xC1, 0xFF, 0xE2, 0xC0, 0xFF, 0xC1, 0xC1, 0xC1}, 21),
                                 ListLineCodes(0, 100), PcxVgaPalette()}),
                    kGoodList, 0, {{7, Pixels({{1, 0xC8}, {1, 0xFF}, {34, 0xC0}, {64, 0xC1}})}}},
        // Files cut short. A cut file's palette is what the decoder reads on into.
        CraftedCase{"EndsInHeader", Format::Pcx, FirstBytes(PcxFile(Painted(100, 22)), 100), "", 1, {}},
        CraftedCase{"EndsBetweenRunCodeAndValue", Format::Pcx,
                    Concatenate({PcxHeader(PcxFields(100, 31, 100)), PcxImageData(Painted(100, 22), 100),
                                 PaletteEndingInRunCode()}),
                    PcxHeaderLines(100, 31) + ListText(kList), 0,
                    {{22, Pixels({{1, 12}, {99, 1}})}, {29, Pixels({{68 + 5, 1}, {27, 0}})}, {30, Bytes(100, 0)}}},
        CraftedCase{"EndsInListLine", Format::Pcx,
                    Concatenate({PcxHeader(PcxFields(100, 22, 100)), LinesWithCutRuns(), ListLineCodes(0, 48),
                                 PcxVgaPalette()}),
                    PcxHeaderLines(100, 22) + ListText(kList, GrfidList::Outcome::UnknownColour), 0, {}},
        CraftedCase{"JunkBeforePalette", Format::Pcx,
                    Concatenate({PcxHeader(PcxFields(100, 22, 100)), PcxImageData(Painted(100, 22), 100),
                                 Bytes(50, 0xC7), PcxVgaPalette()}),
                    kGoodList, 0, {}},
        CraftedCase{"MarkerBytesInData", Format::Pcx, PcxWithMarkerBytesInData(), kGoodList, 0,
                    {{3, Bytes(100, 12)}}}),
    [](const testing::TestParamInfo<CraftedCase>& info) { return info.param.name; });

const std::string kGoodPngList = PngHeaderLines(100, 22) + ListText(kList);

INSTANTIATE_TEST_SUITE_P(
    Png, CraftedFileTest,
    testing::Values(
        CraftedCase{"HugeDeclaredSizeTinyData", Format::Png, PngDeclaring(kSmallPng, 1000000, 1000000), kPngReadError,
                    1, {}},
        CraftedCase{"HugeWidthOneLine", Format::Png, PngDeclaring(kSmallPng, 1000000, 1), kPngReadError, 1, {}},
        // Each first-pass row of it gives pixels to one line in eight.
        CraftedCase{"HugeInterlacedImageCutInFirstPass", Format::Png, PngCutAfterZeroRows(1000000, 1000000, true, 3),
                    kPngReadError, 1, {}},
        CraftedCase{"InterlacedImageCutAfterFirstPass", Format::Png, PngCutAfterZeroRows(1000, 1000, true, 125),
                    kPngReadError, 1, {}},
        CraftedCase{"ExtraDataAfterZlibStream", Format::Png,
                    DamagedPng(kSmallPng,
                               [](std::vector<PngChunk>& chunks) {
                                   PngChunk& data = chunks[PngChunkIndex(chunks, "IDAT")];
                                   Bytes longer = data.data;
                                   longer.insert(longer.end(), 40, 0xAB);
                                   data = MakePngChunk("IDAT", longer);
                               }),
                    kGoodPngList, 0, {}},
        CraftedCase{"ZeroLengthImageDataFirst", Format::Png,
                    DamagedPng(kSmallPng,
                               [](std::vector<PngChunk>& chunks) {
                                   chunks.insert(chunks.begin() + static_cast<long>(PngChunkIndex(chunks, "IDAT")),
                                                 MakePngChunk("IDAT", {}));
                               }),
                    kGoodPngList, 0, {}},
        CraftedCase{"OnlyZeroLengthImageData", Format::Png,
                    DamagedPng(kSmallPng,
                               [](std::vector<PngChunk>& chunks) {
                                   chunks[PngChunkIndex(chunks, "IDAT")] = MakePngChunk("IDAT", {});
                               }),
                    kPngReadError, 1, {}},
        CraftedCase{"ImageDataLongerThanFile", Format::Png, PngCutInChunk(kSmallPng, "IDAT", 10), kPngReadError, 1,
                    {}},
        CraftedCase{"PaletteLongerThanFile", Format::Png, PngCutInChunk(kSmallPng, "PLTE", 3), kPngReadError, 1, {}},
        CraftedCase{"AncillaryChunkLongerThanFile", Format::Png, PngWithChunkClaiming(kSmallPng, "tEXt", 0x7FFFFFF0),
                    kPngReadError, 1, {}},
        CraftedCase{"CriticalChunkLongerThanFile", Format::Png, PngWithChunkClaiming(kSmallPng, "IDAT", 0x7FFFFFF0),
                    kPngReadError, 1, {}},
        // A palette of 16 colours, while the pixels use indexes up to 255.
        CraftedCase{"IndexesBeyondPalette", Format::Png,
                    DamagedPng(kSmallPng,
                               [](std::vector<PngChunk>& chunks) {
                                   chunks[PngChunkIndex(chunks, "PLTE")] = MakePngChunk("PLTE", Bytes(16 * 3, 0x80));
                               }),
                    kGoodPngList, 0, {{kListLineIndex, kListLine}}}),
    [](const testing::TestParamInfo<CraftedCase>& info) { return info.param.name; });

// Whatever byte a file is cut after, the extraction ends in an error line,
// the bare refusal of an unknown file, or a list: never in a crash, and
// always with the exit code that goes with what it printed.
TEST(CutFiles, EndInAnErrorOrAListAtEveryLength)
{
    const Bytes files[] = {PcxFile(Painted(100, 22)), kSmallPng,
                           PngFile(Painted(100, 22), {PngFormat::Kind::Palette, 8, true})};
    for (const Bytes& whole : files) {
        for (size_t length = 0; length <= whole.size(); ++length) {
            SCOPED_TRACE(std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes");
            int exitCode = -1;
            const std::string output = DriverOutput(FirstBytes(whole, length), &exitCode);
            if (output.find("-------- Palette indexes: --------\n") != std::string::npos) {
                EXPECT_EQ(exitCode, kExitSuccess) << output;
            } else {
                EXPECT_EQ(exitCode, kExitFailure) << output;
                EXPECT_TRUE(output.empty() || output.find("ERROR: ") != std::string::npos) << output;
            }
        }
    }
}

}  // namespace
