// What the driver hands a caller that shows the list line: the line as the
// reader loaded it, the colours the reader used for it, the decoding, and
// every line of the image.
#include "app/Driver.h"

#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace veltrask;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// A copy of what the observer saw, taken while the image was loaded.
struct SeenLine {
    std::optional<Bytes> line;  // none for an image too small to hold it
    std::optional<Bytes> colours;
    GrfidList list;
    std::vector<Bytes> lines;  // the whole image
};

std::optional<SeenLine> Observe(const Bytes& file, int* exitCode = nullptr)
{
    std::optional<SeenLine> seen;
    CaptureStdout();
    CaptureStderr();
    const int code = ExtractGrfidsFromStream(OpenAsFile(file), [&](const ListLineReading& reading) {
        seen = SeenLine();
        if (reading.line != nullptr) {
            seen->line = Bytes(reading.line, reading.line + reading.width);
            seen->list = *reading.list;
        }
        for (uint32_t y = 0; y < reading.height; ++y)
            seen->lines.emplace_back(reading.lines[y], reading.lines[y] + reading.width);
        if (reading.colours != nullptr)
            seen->colours = Bytes(reading.colours, reading.colours + 768);
    });
    GetCapturedStdout();
    GetCapturedStderr();
    if (exitCode != nullptr)
        *exitCode = code;
    return seen;
}

Bytes PaletteBytes(const Palette& palette)
{
    Bytes bytes;
    for (const Rgb& colour : palette)
        bytes.insert(bytes.end(), {colour.red, colour.green, colour.blue});
    return bytes;
}

Bytes GreyLevels()
{
    Bytes levels;
    for (unsigned level = 0; level < 256; ++level)
        levels.insert(levels.end(), 3, static_cast<unsigned char>(level));
    return levels;
}

Screenshot Painted(uint32_t width, uint32_t height)
{
    Screenshot picture(width, height);
    picture.PaintList(TestKey(), {0x4D470101, 0x12345678});
    return picture;
}

Bytes ListLineOf(const Screenshot& picture)
{
    return Bytes(picture.Line(kListLineIndex), picture.Line(kListLineIndex) + picture.width);
}

TEST(ListLineObserver, SeesTheLineAndTheColoursTheReaderUsed)
{
    const Screenshot picture = Painted(200, 30);
    // libpng ignores the PLTE chunk of a grey image, and so does the reader.
    const Bytes greyWithPalette = DamagedPng(PngFile(picture, {PngFormat::Kind::Grey}), [](std::vector<PngChunk>& chunks) {
        chunks.insert(chunks.begin() + 1, MakePngChunk("PLTE", PaletteBytes(TestPalette())));
    });
    const struct {
        const char* name;
        Bytes file;
        Bytes colours;
    } cases[] = {
        {"PCX", PcxFile(picture), PaletteBytes(picture.palette)},
        {"palette PNG", PngFile(picture), PaletteBytes(picture.palette)},
        {"grey PNG", PngFile(picture, {PngFormat::Kind::Grey}), GreyLevels()},
        {"grey PNG with a PLTE chunk", greyWithPalette, GreyLevels()},
    };
    for (const auto& c : cases) {
        const std::optional<SeenLine> seen = Observe(c.file);
        ASSERT_TRUE(seen.has_value()) << c.name;
        EXPECT_EQ(seen->line, ListLineOf(picture)) << c.name;
        ASSERT_TRUE(seen->colours.has_value()) << c.name;
        EXPECT_EQ(*seen->colours, c.colours) << c.name;
        EXPECT_EQ(seen->list.grfids, (std::vector<uint32_t>{0x4D470101, 0x12345678})) << c.name;
        EXPECT_EQ(seen->list.outcome, GrfidList::Outcome::ZeroSlot) << c.name;
        ASSERT_EQ(seen->lines.size(), picture.height) << c.name;
        for (uint32_t y = 0; y < picture.height; ++y)
            EXPECT_EQ(seen->lines[y], Bytes(picture.Line(y), picture.Line(y) + picture.width)) << c.name << ", line " << y;
    }
}

TEST(ListLineObserver, SeesALineThatHoldsNoListAndNothingWhereNoLineWasRead)
{
    Screenshot repeated = Painted(200, 30);
    repeated.Line(kListLineIndex)[9] = repeated.Line(kListLineIndex)[4];
    const std::optional<SeenLine> seen = Observe(PngFile(repeated));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->list.outcome, GrfidList::Outcome::RepeatedColour);

    // An image too small to be read is still seen whole, without its line.
    int exitCode = 0;
    const Screenshot narrow = Painted(99, 30);
    const std::optional<SeenLine> tooSmall = Observe(PngFile(narrow), &exitCode);
    EXPECT_EQ(exitCode, kExitFailure);
    ASSERT_TRUE(tooSmall.has_value());
    EXPECT_FALSE(tooSmall->line.has_value());
    ASSERT_EQ(tooSmall->lines.size(), narrow.height);
    EXPECT_EQ(tooSmall->lines[kListLineIndex], ListLineOf(narrow));

    EXPECT_FALSE(Observe(PngFile(Painted(200, 30), {PngFormat::Kind::Rgb}), &exitCode).has_value());
    EXPECT_EQ(exitCode, kExitFailure);
}

}  // namespace
