// Files shaped like the ones that broke well-known image readers: odd
// header sizes, runs that cross or overrun lines, files cut anywhere, damaged
// PNG chunks. Each must end in its proper message or a correct list, and
// every line a reader hands out must be readable to its width (the sanitizer
// build checks the reads). The fuzzers' findings, kept in tests/regressions,
// are replayed at the end.
#include "app/Driver.h"
#include "image/CPCX.h"
#include "image/CPNG.h"

#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

const std::vector<uint32_t> kList = {0x4D470101, 0x12345678};

constexpr const char* kBitsPerPixel = "ERROR: Unsupported bits per pixel in PCX file\n";
constexpr const char* kPlanes = "ERROR: Unsupported planes in PCX file, we support only one plane\n";
constexpr const char* kPalette = "ERROR: Unsupported palette in PCX file, we support only VGA 256 Palette\n";
constexpr const char* kSize = "ERROR: Unsupported image size in PCX file\n";
constexpr const char* kTooSmall = "ERROR: Screenshot size to small\n";
constexpr const char* kPngReadError = "ERROR: Internal PNG error reading data\n";

// The text for the test key and `grfids`, as painted (not as decoded).
std::string ListText(const std::vector<uint32_t>& grfids,
                     GrfidList::Outcome outcome = GrfidList::Outcome::Complete)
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

// One line of pixels as a picture of its own, to encode it alone.
Screenshot LineOf(const Screenshot& picture, uint32_t y, uint32_t count)
{
    Screenshot line(count, 1);
    const unsigned char* source = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
    std::copy(source, source + count, line.pixels.begin());
    return line;
}

// Codes for `count` pixels of the painted 100-pixel list line from pixel `from`.
Bytes ListLineCodes(uint32_t from, uint32_t count)
{
    const Screenshot picture = Painted(100, kListLineIndex + 1);
    Screenshot part(count, 1);
    std::copy_n(picture.pixels.begin() + kListLineIndex * 100 + from, count, part.pixels.begin());
    return PcxImageData(part, count);
}

const Bytes kListLine = LineOf(Painted(100, 22), kListLineIndex, 100).pixels;

Bytes Repeat(const Bytes& part, size_t times)
{
    Bytes whole;
    for (size_t i = 0; i < times; ++i)
        whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

PcxHeaderFields Fields(uint16_t width, uint16_t height, uint16_t bytesPerLine)
{
    PcxHeaderFields fields;
    fields.xmax = static_cast<uint16_t>(width - 1);
    fields.ymax = static_cast<uint16_t>(height - 1);
    fields.bytesPerLine = bytesPerLine;
    return fields;
}

// A header with `change` applied over the 100 x 22 screenshot's fields, and
// the screenshot's data and palette after it.
template <typename Change>
Bytes PcxWithHeader(Change change)
{
    PcxHeaderFields fields = Fields(100, 22, 100);
    change(fields);
    return Concatenate({PcxHeader(fields), PcxImageData(Painted(100, 22), 100), PcxVgaPalette()});
}

// Lines 0 to 20 each hold a run of 63 and then one of 63 that the line's
// end cuts to 37: a decoder that spills the rest into the next line shifts
// the list line.
Bytes LinesWithCutRuns() { return Repeat({0xFF, 0x20, 0xFF, 0x21}, kListLineIndex); }

// PNG pieces.
Bytes BigEndian(uint32_t value)
{
    return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}

std::vector<PngChunk> SmallPngChunks() { return PngChunks(PngFile(Painted(100, 22))); }

template <typename Change>
Bytes DamagedPng(Change change)
{
    std::vector<PngChunk> chunks = SmallPngChunks();
    change(chunks);
    return PngFromChunks(chunks);
}

// An IHDR declaring `width` x `height` 8-bit palette pixels, then a few
// bytes of image data.
Bytes PngDeclaring(uint32_t width, uint32_t height)
{
    return DamagedPng([=](std::vector<PngChunk>& chunks) {
        Bytes header = Concatenate({BigEndian(width), BigEndian(height), {8, 3, 0, 0, 0}});
        chunks[PngChunkIndex(chunks, "IHDR")] = MakePngChunk("IHDR", header);
        chunks[PngChunkIndex(chunks, "IDAT")] = MakePngChunk("IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    });
}

// The file cut `count` bytes into the chunk of `type`'s data, with that
// chunk's length left claiming more than the file holds.
Bytes CutInChunk(const std::string& type, size_t count)
{
    const std::vector<PngChunk> chunks = SmallPngChunks();
    const Bytes whole = PngFromChunks(chunks);
    size_t at = 8;
    for (const PngChunk& chunk : chunks) {
        if (chunk.type == type)
            return FirstBytes(whole, at + 8 + count);
        at += 12 + chunk.data.size();
    }
    throw std::runtime_error("no " + type + " chunk");
}

// The small PNG with a chunk before IEND whose length runs past the file's end.
Bytes ChunkLongerThanFile(const std::string& type)
{
    Bytes file = DamagedPng([](std::vector<PngChunk>& chunks) { chunks.pop_back(); });
    const Bytes tail = Concatenate({BigEndian(0x7FFFFFF0), Bytes(type.begin(), type.end()), {1, 2, 3, 4}});
    return Concatenate({file, tail});
}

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
// Returns the lines and what the load printed.
struct ReaderLoad {
    bool loaded;
    std::string output;
    std::vector<Bytes> lines;
};

ReaderLoad LoadEveryLine(IIMG& reader, const Bytes& file)
{
    CaptureStdout();
    CaptureStderr();  // libpng's own lines
    const bool loaded = reader.LoadFromStream(OpenAsFile(file));
    ReaderLoad load{loaded, GetCapturedStdout(), {}};
    GetCapturedStderr();
    if (loaded) {
        for (uint32_t y = 0; y < reader.m_height; ++y) {
            const unsigned char* line = reader.GetLine(y);
            EXPECT_NE(line, nullptr) << "line " << y;
            if (line == nullptr)
                break;
            load.lines.emplace_back(line, line + reader.m_width);
            EXPECT_EQ(reader.GetPixel(reader.m_width, y), 0) << "line " << y;
        }
    }
    reader.Release();
    EXPECT_EQ(reader.m_file, nullptr);
    EXPECT_EQ(reader.m_lines, nullptr);
    return load;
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

TEST_P(CraftedFileTest, EndsInItsMessageOrList)
{
    const CraftedCase& c = GetParam();
    int exitCode = -1;
    EXPECT_EQ(DriverOutput(c.file, &exitCode), c.expectedOutput);
    EXPECT_EQ(exitCode, c.expectedOutput.find("ERROR: ") == std::string::npos &&
                                !c.expectedOutput.empty()
                            ? kExitSuccess
                            : kExitFailure);

    std::unique_ptr<IIMG> reader = ReaderFor(c.format);
    const ReaderLoad load = LoadEveryLine(*reader, c.file);
    for (const ExpectedLine& expected : c.lines) {
        ASSERT_LT(expected.y, load.lines.size());
        EXPECT_EQ(load.lines[expected.y], expected.pixels) << "line " << expected.y;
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
Bytes PcxWithMarkerBytesInData(bool withPalette)
{
    Screenshot picture = Painted(100, 22);
    std::fill(picture.Line(3), picture.Line(3) + 100, 12);
    const Bytes data = PcxImageData(picture, 100);
    return Concatenate({PcxHeader(Fields(100, 22, 100)), data, withPalette ? PcxVgaPalette() : Bytes(769, 0)});
}

INSTANTIATE_TEST_SUITE_P(
    Pcx, CraftedFileTest,
    testing::Values(
        // Bytes per line against the width.
        CraftedCase{"BytesPerLineBelowWidth", Format::Pcx, PcxWithHeader([](PcxHeaderFields& f) { f.bytesPerLine = 99; }),
                    kSize, {}},
        CraftedCase{"BytesPerLineEqualToWidth", Format::Pcx, PcxFile(Painted(100, 22)), kGoodList, {}},
        CraftedCase{"OddWidthOddBytesPerLine", Format::Pcx,
                    Concatenate({PcxHeader(Fields(101, 22, 101)), PcxImageData(Painted(101, 22), 101), PcxVgaPalette()}),
                    PcxHeaderLines(101, 22) + ListText(kList), {}},
        CraftedCase{"NoBytesPerLine", Format::Pcx, PcxWithHeader([](PcxHeaderFields& f) { f.bytesPerLine = 0; }), kSize,
                    {}},
        // Extreme corners.
        CraftedCase{"XmaxBelowXmin", Format::Pcx, PcxWithHeader([](PcxHeaderFields& f) { f.xmin = 100; }), kSize, {}},
        // 65536 pixels need more than the 65535 bytes a line can declare.
        CraftedCase{"XmaxFFFFFromZero", Format::Pcx,
                    PcxWithHeader([](PcxHeaderFields& f) {
                        f.xmax = 0xFFFF;
                        f.bytesPerLine = 0xFFFF;
                    }),
                    kSize, {}},
        CraftedCase{"XmaxFFFFFromOne", Format::Pcx,
                    Concatenate({PcxHeader([] {
                                     PcxHeaderFields f = Fields(100, 22, 0xFFFF);
                                     f.xmin = 1;
                                     f.xmax = 0xFFFF;
                                     return f;
                                 }()),
                                 Repeat({0xFF, 0x20}, 1041 * kListLineIndex), ListLineCodes(0, 100), PcxVgaPalette()}),
                    PcxHeaderLines(65535, 22) + ListText(kList), {{20, Bytes(65535, 0x20)}}},
        CraftedCase{"YmaxFFFF", Format::Pcx,
                    PcxWithHeader([](PcxHeaderFields& f) { f.ymax = 0xFFFF; }),
                    PcxHeaderLines(100, 65536) + ListText(kList), {{65535, Bytes(100, 0)}}},
        CraftedCase{"YmaxIsYminLessOne", Format::Pcx,
                    PcxWithHeader([](PcxHeaderFields& f) {
                        f.ymin = 22;
                        f.ymax = 21;
                    }),
                    PcxHeaderLines(100, 0) + kTooSmall, {}},
        CraftedCase{"YmaxIsYminLessTwo", Format::Pcx,
                    PcxWithHeader([](PcxHeaderFields& f) {
                        f.ymin = 23;
                        f.ymax = 21;
                    }),
                    kSize, {}},
        // Planes and bits per pixel.
        CraftedCase{"NoPlanes", Format::Pcx, PcxWithHeader([](PcxHeaderFields& f) { f.planes = 0; }), kPlanes, {}},
        CraftedCase{"ThreePlanes", Format::Pcx, PcxWithHeader([](PcxHeaderFields& f) { f.planes = 3; }), kPlanes, {}},
        CraftedCase{"FourPlanes", Format::Pcx, PcxWithHeader([](PcxHeaderFields& f) { f.planes = 4; }), kPlanes, {}},
        CraftedCase{"OneBit", Format::Pcx, PcxWithHeader([](PcxHeaderFields& f) { f.bitsPerPixel = 1; }),
                    kBitsPerPixel, {}},
        CraftedCase{"FourBits", Format::Pcx, PcxWithHeader([](PcxHeaderFields& f) { f.bitsPerPixel = 4; }),
                    kBitsPerPixel, {}},
        CraftedCase{"TwentyFourBits", Format::Pcx, PcxWithHeader([](PcxHeaderFields& f) { f.bitsPerPixel = 24; }),
                    kBitsPerPixel, {}},
        // Runs.
        CraftedCase{"RunCrossesLineEnd", Format::Pcx,
                    Concatenate({PcxHeader(Fields(100, 22, 100)), LinesWithCutRuns(), ListLineCodes(0, 100),
                                 PcxVgaPalette()}),
                    kGoodList, {{0, Pixels({{63, 0x20}, {37, 0x21}})}, {20, Pixels({{63, 0x20}, {37, 0x21}})}}},
        CraftedCase{"RunOnLastLinePastTheImage", Format::Pcx,
                    Concatenate({PcxHeader(Fields(100, 22, 100)), LinesWithCutRuns(), ListLineCodes(0, 96),
                                 {0xFF, 0x33, 0xFF, 0x34}, PcxVgaPalette()}),
                    kGoodList, {{kListLineIndex, Concatenate({FirstBytes(kListLine, 96), Bytes(4, 0x33)})}}},
        CraftedCase{"ManyZeroRuns", Format::Pcx,
                    Concatenate({PcxHeader(Fields(100, 22, 100)), LinesWithCutRuns(), ListLineCodes(0, 16),
                                 Bytes(5000, 0xC0), ListLineCodes(16, 84), PcxVgaPalette()}),
                    kGoodList, {{kListLineIndex, kListLine}}},
        CraftedCase{"HighLiteralsAsRunsOfOne", Format::Pcx,
                    Concatenate({PcxHeader(Fields(100, 22, 100)), Repeat({0xC1, 0xC8, 0xC1, 0xFF, 0xE2, 0xC0, 0xFF, 0xC1, 0xC1, 0xC1}, 21),
                                 ListLineCodes(0, 100), PcxVgaPalette()}),
                    kGoodList, {{7, Pixels({{1, 0xC8}, {1, 0xFF}, {34, 0xC0}, {64, 0xC1}})}}},
        // Files cut short. A cut file's palette is what the decoder reads on into.
        CraftedCase{"EndsInHeader", Format::Pcx, FirstBytes(PcxFile(Painted(100, 22)), 100), "", {}},
        CraftedCase{"EndsBetweenRunCodeAndValue", Format::Pcx,
                    Concatenate({PcxHeader(Fields(100, 31, 100)), PcxImageData(Painted(100, 22), 100),
                                 PaletteEndingInRunCode()}),
                    PcxHeaderLines(100, 31) + ListText(kList),
                    {{22, Pixels({{1, 12}, {99, 1}})}, {29, Pixels({{68 + 5, 1}, {27, 0}})}, {30, Bytes(100, 0)}}},
        CraftedCase{"EndsInListLine", Format::Pcx,
                    Concatenate({PcxHeader(Fields(100, 22, 100)), LinesWithCutRuns(), ListLineCodes(0, 48),
                                 PcxVgaPalette()}),
                    PcxHeaderLines(100, 22) + ListText(kList, GrfidList::Outcome::UnknownColour), {}},
        CraftedCase{"EndsRightBeforePaletteMarker", Format::Pcx,
                    Concatenate({PcxHeader(Fields(100, 22, 100)), PcxImageData(Painted(100, 22), 100)}), kPalette, {}},
        CraftedCase{"ShorterThanAPalette", Format::Pcx,
                    Concatenate({PcxHeader(Fields(100, 22, 100)), {12}, Bytes(767, 1)}), kPalette, {}},
        CraftedCase{"JunkBeforePalette", Format::Pcx,
                    Concatenate({PcxHeader(Fields(100, 22, 100)), PcxImageData(Painted(100, 22), 100),
                                 Bytes(50, 0xC7), PcxVgaPalette()}),
                    kGoodList, {}},
        CraftedCase{"MarkerBytesInDataWithoutPalette", Format::Pcx, PcxWithMarkerBytesInData(false), kPalette, {}},
        CraftedCase{"MarkerBytesInDataWithPalette", Format::Pcx, PcxWithMarkerBytesInData(true), kGoodList,
                    {{3, Bytes(100, 12)}}}),
    [](const testing::TestParamInfo<CraftedCase>& info) { return info.param.name; });

const std::string kGoodPngList = PngHeaderLines(100, 22) + ListText(kList);

// A palette of 16 colours, while the pixels use indexes up to 255.
Bytes PngWithShortPalette()
{
    return DamagedPng([](std::vector<PngChunk>& chunks) {
        chunks[PngChunkIndex(chunks, "PLTE")] = MakePngChunk("PLTE", Bytes(16 * 3, 0x80));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Png, CraftedFileTest,
    testing::Values(
        CraftedCase{"HugeDeclaredSizeTinyData", Format::Png, PngDeclaring(1000000, 1000000), kPngReadError, {}},
        CraftedCase{"HugeWidthOneLine", Format::Png, PngDeclaring(1000000, 1), kPngReadError, {}},
        CraftedCase{"ExtraDataAfterZlibStream", Format::Png,
                    DamagedPng([](std::vector<PngChunk>& chunks) {
                        PngChunk& data = chunks[PngChunkIndex(chunks, "IDAT")];
                        Bytes longer = data.data;
                        longer.insert(longer.end(), 40, 0xAB);
                        data = MakePngChunk("IDAT", longer);
                    }),
                    kGoodPngList, {}},
        CraftedCase{"ZeroLengthImageDataFirst", Format::Png,
                    DamagedPng([](std::vector<PngChunk>& chunks) {
                        chunks.insert(chunks.begin() + static_cast<long>(PngChunkIndex(chunks, "IDAT")),
                                      MakePngChunk("IDAT", {}));
                    }),
                    kGoodPngList, {}},
        CraftedCase{"OnlyZeroLengthImageData", Format::Png,
                    DamagedPng([](std::vector<PngChunk>& chunks) {
                        chunks[PngChunkIndex(chunks, "IDAT")] = MakePngChunk("IDAT", {});
                    }),
                    kPngReadError, {}},
        CraftedCase{"ImageDataLongerThanFile", Format::Png, CutInChunk("IDAT", 10), kPngReadError, {}},
        CraftedCase{"PaletteLongerThanFile", Format::Png, CutInChunk("PLTE", 3), kPngReadError, {}},
        CraftedCase{"AncillaryChunkLongerThanFile", Format::Png, ChunkLongerThanFile("tEXt"), kPngReadError, {}},
        CraftedCase{"CriticalChunkLongerThanFile", Format::Png, ChunkLongerThanFile("IDAT"), kPngReadError, {}},
        CraftedCase{"IndexesBeyondPalette", Format::Png, PngWithShortPalette(), kGoodPngList,
                    {{kListLineIndex, kListLine}}}),
    [](const testing::TestParamInfo<CraftedCase>& info) { return info.param.name; });

std::vector<std::string> RegressionFiles()
{
    std::vector<std::string> paths;
    if (DIR* dir = opendir(VELTRASK_REGRESSIONS_DIR)) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "README.md")
                paths.push_back(std::string(VELTRASK_REGRESSIONS_DIR) + "/" + name);
        }
        closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A refusal is one "ERROR: " line; a load starts with the reader's header lines.
void ExpectRefusalOrHeader(const ReaderLoad& load, const char* header)
{
    if (load.loaded) {
        EXPECT_EQ(load.output.rfind(header, 0), 0u) << load.output;
    } else {
        EXPECT_EQ(load.output.rfind("ERROR: ", 0), 0u) << load.output;
        EXPECT_EQ(std::count(load.output.begin(), load.output.end(), '\n'), 1) << load.output;
    }
}

// The inputs on which the fuzzers once found a fault, through the driver and
// through each reader.
TEST(RegressionFiles, EndInAMessageOrAList)
{
    const std::vector<std::string> paths = RegressionFiles();
    if (paths.empty()) {
        GTEST_SKIP() << "no regression inputs in " << VELTRASK_REGRESSIONS_DIR;
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const Bytes file = ReadFile(path);
        int exitCode = -1;
        const std::string output = DriverOutput(file, &exitCode);
        EXPECT_TRUE(exitCode == kExitSuccess || exitCode == kExitFailure) << exitCode;
        if (exitCode == kExitSuccess) {
            EXPECT_NE(output.find("-------- Palette indexes: --------"), std::string::npos) << output;
        }
        CPCX pcx;
        ExpectRefusalOrHeader(LoadEveryLine(pcx, file), "PCX Header: ");
        CPNG png;
        ExpectRefusalOrHeader(LoadEveryLine(png, file), "PNG Header: ");
    }
}

// A palette PNG of `width` x `height` zeros: a few hundred kilobytes that
// decode to hundreds of megabytes.
Bytes ZeroPng(uint32_t width, uint32_t height)
{
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    Bytes row(width + 1, 0);  // the filter byte, then the pixels
    Bytes compressed;
    unsigned char out[64 * 1024];
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.insert(compressed.end(), out, out + (sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    std::vector<PngChunk> chunks = SmallPngChunks();
    chunks[PngChunkIndex(chunks, "IHDR")] =
        MakePngChunk("IHDR", Concatenate({BigEndian(width), BigEndian(height), {8, 3, 0, 0, 0}}));
    chunks[PngChunkIndex(chunks, "IDAT")] = MakePngChunk("IDAT", compressed);
    return PngFromChunks(chunks);
}

Bytes PcxOfHugeLines()
{
    PcxHeaderFields fields = Fields(0xFFFF, 0xFFFF, 0xFFFF);
    fields.ymax = 0xFFFF;  // 65536 lines of 65535 bytes, all past the file's end
    return Concatenate({PcxHeader(fields), PcxVgaPalette()});
}

// Where memory is short, a file that needs more than there is must end in a
// message, not by an uncaught exception. The program runs in a shell whose
// address space is limited to 512 MiB.
TEST(CraftedFileUnderMemoryLimit, EndsInAMessage)
{
#ifdef VELTRASK_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime needs more address space than the limit leaves";
#endif
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"huge-lines.pcx", PcxOfHugeLines()},
        {"huge-zeros.png", ZeroPng(25000, 25000)},  // 625 MB of pixels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TemporaryFile file(c.name, c.file);
        const std::string output = testing::TempDir() + "veltrask-limited.txt";
        const std::string command = "ulimit -v 524288; exec '" + std::string(VELTRASK_EXECUTABLE) + "' '" +
                                    file.Path() + "' </dev/null >'" + output + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        std::ifstream text(output);
        const std::string printed((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
        std::remove(output.c_str());
        if (!WIFEXITED(status)) {
            ADD_FAILURE() << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), kExitFailure);
        EXPECT_NE(printed.find("\nERROR: Not enough memory to load the image\n"), std::string::npos) << printed;
    }
}

}  // namespace
