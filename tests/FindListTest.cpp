// One file in, one answer out: every road of the entry that the page and
// veltrask-find share, from the probe to the answer's codes.
#include "search/FindList.h"

#include "ExampleScreenshot.h"
#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

using namespace veltrask;

namespace {

using Kind = PngFormat::Kind;
using Outcome = GrfidList::Outcome;

const std::vector<uint32_t> kList = {0x4D470101, 0xCAFEF00D, 0x52455001, 0x434F0101};

Screenshot Painted(uint32_t width, uint32_t height, const std::vector<uint32_t>& grfids = kList)
{
    Screenshot picture(width, height);
    picture.PaintList(TestKey(), grfids);
    return picture;
}

// Setting trueColour makes the file a kind the game's reading refuses, which sends it to the
// search. The cases that expect LineReading::UnsupportedKind rely on this.
PngFormat TrueColour(Kind kind = Kind::Rgb)
{
    PngFormat format{kind};
    format.trueColour = true;
    return format;
}

// `picture` stored uncompressed in chunks of 1000 bytes, so that a cut
// falls among its rows.
Bytes Uncompressed(const Screenshot& picture, PngFormat format = {})
{
    format.compressionLevel = 0;
    format.imageDataChunkBytes = 1000;
    return PngFile(picture, format);
}

// What the game's reading decodes on the sprite sheet's line 21.
std::vector<uint32_t> SpriteSheetLine21()
{
    const Screenshot sheet = SpriteSheet();
    return DecodeGrfidList(sheet.Line(kListLineIndex), sheet.width).grfids;
}

// The list away from line 21, as a window capture shows it.
Screenshot InAWindow(uint32_t scale = 1) { return Framed(Painted(200, 30), 700, 300, 37, 60, scale); }

// Where the key starts, in pixels of the picture as filed, and how many pixels wide and high a
// block is. The scale multiplies the list's line but not the frame's offset: at scale 2 the line
// is 60 + 2 * 21 = 102, while the pixel is still 37.
struct Place {
    uint32_t line, pixel, scale;
};

// The defaults describe an answer without a list, so a refusal names just its kind and reason.
// Without a place, the test compares neither position nor outcome, but still expects the GRFIDs to
// be empty.
struct Expected {
    AnswerKind kind;
    Reason reason = Reason::None;
    std::vector<uint32_t> grfids = {};
    std::optional<Place> place = std::nullopt;
    Outcome end = Outcome::ZeroSlot;
};

// The file is a function rather than bytes, so a picture is built when its case runs, not while
// the program starts. lineReading is what the game's own reading came to, apart from the answer:
// it can be Read there and the list still come from the search.
struct AnswerCase {
    const char* name;
    std::function<Bytes()> file;
    Expected expected;
    LineReading lineReading = LineReading::NotGameKind;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class FindListTest : public testing::TestWithParam<AnswerCase> {};

// The same answer for the file, for its bytes through a stream, which
// cannot go back, and for its bytes in memory.
TEST_P(FindListTest, AnswersForTheFileItsStreamAndItsBytes)
{
    const AnswerCase& c = GetParam();
    const Bytes file = c.file();
    const std::pair<const char*, std::function<ListAnswer()>> roads[] = {
        {"as a file", [&] { return FindList(OpenAsFile(file)); }},
        {"through a stream", [&] { return FindListInStream(OpenAsStream(file)); }},
        {"in memory", [&] { return FindListInMemory(file.data(), file.size()); }},
    };
    for (const auto& [road, findList] : roads) {
        SCOPED_TRACE(road);
        const ListAnswer answer = findList();
        const Expected& expected = c.expected;
        EXPECT_EQ(AnswerKindName(answer.kind), std::string(AnswerKindName(expected.kind)));
        EXPECT_EQ(ReasonName(answer.reason), std::string(ReasonName(expected.reason)));
        EXPECT_EQ(LineReadingName(answer.lineReading), std::string(LineReadingName(c.lineReading)));
        EXPECT_EQ(answer.atPlace.list.grfids, expected.grfids);
        if (expected.place) {
            EXPECT_EQ(answer.line, expected.place->line);
            EXPECT_EQ(answer.pixel, expected.place->pixel);
            EXPECT_EQ(answer.scale, expected.place->scale);
            EXPECT_EQ(OutcomeName(answer.atPlace.list.outcome), std::string(OutcomeName(expected.end)));
        }
    }
}

const AnswerCase kCases[] = {
    // What the game saved: its own reading, and no search.
    {"the example as a palette PNG", [] { return PngFile(ExampleScreenshot()); },
     {AnswerKind::Read, Reason::None, ExampleGrfids(), Place{21, 0, 1}}, LineReading::Decoded},
    {"a PCX file", [] { return PcxFile(Painted(120, 30)); },
     {AnswerKind::Read, Reason::None, kList, Place{21, 0, 1}}, LineReading::Decoded},
    {"a PCX file without a list on line 21", [] { return PcxFile(InAWindow()); },
     {AnswerKind::None, Reason::PcxNotSearched}, LineReading::Decoded},
    // Line 21 decodes, but goes on above and below as no painted list does:
    // kept unconfirmed, never read as a list.
    {"a sprite sheet as a palette PNG", [] { return PngFile(SpriteSheet()); },
     {AnswerKind::Unconfirmed, Reason::None, SpriteSheetLine21(), Place{21, 0, 1}, Outcome::LineEnd},
     LineReading::Decoded},
    {"a sprite sheet as a PCX file", [] { return PcxFile(SpriteSheet()); },
     {AnswerKind::Unconfirmed, Reason::PcxNotSearched, SpriteSheetLine21(), Place{21, 0, 1}, Outcome::LineEnd},
     LineReading::Decoded},
    // The game's one-GRFID list in its toolbar's colours stands out enough there.
    {"the example with one GRFID in its own colours", [] { return PngFile(ExampleRepainted({0x4D470101})); },
     {AnswerKind::Read, Reason::None, {0x4D470101}, Place{21, 0, 1}}, LineReading::Decoded},
    // A palette PNG the game's reading gets nothing from is searched, from
    // the lines it loaded.
    {"a palette PNG with the list elsewhere", [] { return PngFile(InAWindow()); },
     {AnswerKind::Found, Reason::None, kList, Place{81, 37, 1}}, LineReading::Decoded},
    {"a palette PNG too narrow for the game's reading", [] { return PngFile(Framed(InAWindow(), 99, 300, 0, 0)); },
     {AnswerKind::Found, Reason::None, {kList[0], kList[1]}, Place{81, 37, 1}, Outcome::LineEnd},
     LineReading::TooSmall},
    // A kind the game's reading refuses is searched as it is decoded.
    {"a true-colour window capture", [] { return PngFile(InAWindow(), TrueColour()); },
     {AnswerKind::Found, Reason::None, kList, Place{81, 37, 1}}, LineReading::UnsupportedKind},
    {"an enlarged 16-bit capture", [] {
         PngFormat format = TrueColour(Kind::Rgba);
         format.bitDepth = 16;
         format.interlaced = true;
         return PngFile(InAWindow(2), format);
     },
     {AnswerKind::Found, Reason::None, kList, Place{102, 37, 2}}, LineReading::UnsupportedKind},
    // Cut right after its last GRFID, the example keeps all of them.
    {"the example cropped right after its third GRFID",
     [] { return PngFile(Cropped(ExampleScreenshot(), 0, 0, 64, 480), TrueColour()); },
     {AnswerKind::Found, Reason::None, {0x4D470101, 0x4D470102, 0x44440111}, Place{21, 0, 1}, Outcome::LineEnd},
     LineReading::UnsupportedKind},
    // Longer than a stream's first bytes, which tell its kind and size.
    {"an uncompressed capture of more than a megabyte",
     [] { return Uncompressed(Framed(Painted(200, 30), 800, 600, 37, 60), TrueColour()); },
     {AnswerKind::Found, Reason::None, kList, Place{81, 37, 1}}, LineReading::UnsupportedKind},
    {"a capture without a list", [] { return PngFile(Screenshot(300, 200), TrueColour()); },
     {AnswerKind::None}, LineReading::UnsupportedKind},
    // Damage after the list's rows: what was read counts.
    {"a true-colour capture cut after its list", [] {
         const Bytes png = Uncompressed(InAWindow(), TrueColour());
         return FirstBytes(png, png.size() / 2);
     },
     {AnswerKind::Found, Reason::Damaged, kList, Place{81, 37, 1}}, LineReading::UnsupportedKind},
    {"a palette PNG cut after its list", [] {
         const Bytes png = Uncompressed(InAWindow());
         return FirstBytes(png, png.size() / 2);
     },
     {AnswerKind::Found, Reason::Damaged, kList, Place{81, 37, 1}}, LineReading::Decoded},
    // Line 21 of the game's kind needs the rows down to it, not the whole file.
    {"the example cut after its line 21", [] {
         const Bytes png = Uncompressed(ExampleScreenshot());
         return FirstBytes(png, png.size() / 4);
     },
     {AnswerKind::Read, Reason::None, ExampleGrfids(), Place{21, 0, 1}}, LineReading::Decoded},
    {"a palette PNG cut before its line 21", [] { return FirstBytes(Uncompressed(ExampleScreenshot()), 640 * 10); },
     {AnswerKind::None, Reason::Damaged}, LineReading::Damaged},
    {"a PNG cut in its header", [] { return FirstBytes(PngFile(InAWindow()), 20); },
     {AnswerKind::Refused, Reason::Damaged}, LineReading::Damaged},
    {"a PNG declaring too many pixels", [] { return PngDeclaring(PngFile(Painted(120, 30)), 20000, 20000); },
     {AnswerKind::Refused, Reason::TooLarge}, LineReading::Damaged},
    {"a PNG declaring too many pixels and holding no more than its header",
     [] { return FirstBytes(PngDeclaring(PngFile(Painted(120, 30)), 20000, 20000), 33); },
     {AnswerKind::Refused, Reason::TooLarge}, LineReading::Damaged},
    // Kinds only the search reads, and those it refuses.
    {"a JPEG file", [] { return JpegHeaders(640, 480); }, {AnswerKind::Refused, Reason::Lossy}},
    {"a lossy WebP file", [] { return WebpFile({RiffChunk("VP8 ", LossyWebpFrameHeader(64, 48))}); },
     {AnswerKind::Refused, Reason::Lossy}},
    {"a GIF declaring too many pixels", [] { return OneColourGif(20000, 8000); },
     {AnswerKind::Refused, Reason::TooLarge}},
    {"an empty file", [] { return Bytes{}; }, {AnswerKind::Refused, Reason::Empty}},
    {"text", [] { return Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}; },
     {AnswerKind::Refused, Reason::NotAPicture}},
};

// No name generator is given, so the tests are numbered by their place in kCases: a case inserted
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Files, FindListTest, testing::ValuesIn(kCases));

TEST(FindList, AFileThatCannotBeOpenedIsRefusedWithTheSystemsReason)
{
    const ListAnswer answer = FindListInFile((PrivateTemporaryDirectory() + "missing.png").c_str());
    EXPECT_EQ(answer.kind, AnswerKind::Refused);
    EXPECT_EQ(answer.reason, Reason::Unreadable);
    EXPECT_EQ(answer.systemError, ENOENT);
}

TEST(FindListInStream, ReadsAPicturesStreamUpToWhatItsSizeAllows)
{
    const Bytes png = PngFile(ExampleScreenshot());
    const uint64_t limit = (uint64_t{64} << 20) + 8 * 640 * 480;
    EXPECT_EQ(FindListInStream(OpenAsStream(png, limit - png.size())).kind, AnswerKind::Read);
    const ListAnswer tooLong = FindListInStream(OpenAsStream(png, limit - png.size() + 1));
    EXPECT_EQ(tooLong.kind, AnswerKind::Refused);
    EXPECT_EQ(tooLong.reason, Reason::TooLong);
    EXPECT_EQ(tooLong.format, PictureKind::Png);
    EXPECT_EQ(tooLong.width, 640u);
    EXPECT_EQ(tooLong.height, 480u);
}

// Reads past the stream's first megabyte fail here, so these answers come
// from those bytes alone, however long the stream goes on.
TEST(FindListInStream, RefusesFromTheFirstBytesWhatItDoesNotSearch)
{
    const uint64_t endless = uint64_t{1} << 40;
    const struct {
        const char* name;
        Bytes start;
        Reason reason;
    } cases[] = {
        {"zeros", {}, Reason::NotAPicture},
        {"a GIF declaring too many pixels", OneColourGif(20000, 8000), Reason::TooLarge},
        {"a JPEG file", JpegHeaders(640, 480), Reason::Lossy},
        {"a PNG with a damaged header", FirstBytes(PngFile(InAWindow()), 20), Reason::Damaged},
    };
    for (const auto& c : cases) {
        const ListAnswer answer = FindListInStream(OpenAsStream(c.start, endless, kStreamHeadBytes));
        EXPECT_EQ(ReasonName(answer.reason), std::string(ReasonName(c.reason))) << c.name;
    }
}

TEST(FindListInStream, AFailedReadIsRefusedWithItsReason)
{
    const Bytes png = Uncompressed(Framed(Painted(200, 30), 800, 600, 37, 60), TrueColour());
    for (const uint64_t readable : {uint64_t{100}, uint64_t{kStreamHeadBytes} + 1000}) {
        const ListAnswer answer = FindListInStream(OpenAsStream(png, 0, readable));
        EXPECT_EQ(answer.reason, Reason::Unreadable) << readable;
        EXPECT_EQ(answer.systemError, EIO) << readable;
    }
}

TEST(FindListInStream, AllowsEightBytesAPixelBeside64MiBUpToOneGiB)
{
    const uint64_t besides = uint64_t{64} << 20;
    EXPECT_EQ(StreamByteLimit(0, 0), besides);
    EXPECT_EQ(StreamByteLimit(1920, 1080), besides + 8 * 1920 * 1080);
    EXPECT_EQ(StreamByteLimit(16384, 7679), besides + 8 * 16384 * 7679);
    EXPECT_EQ(StreamByteLimit(16384, 7681), uint64_t{1} << 30);
    EXPECT_EQ(StreamByteLimit(UINT32_MAX, UINT32_MAX), uint64_t{1} << 30);
}

// The page says the whole picture is searched only once line 21 has held
// no list: never for the game's own list, once for a window capture.
TEST(FindList, AnnouncesTheSearchOnlyWhereLine21HoldsNoList)
{
    const struct {
        const char* name;
        Bytes file;
        int announced;
    } cases[] = {
        {"the example", PngFile(ExampleScreenshot()), 0},
        {"a palette capture", PngFile(InAWindow()), 1},
        {"a true-colour capture", PngFile(InAWindow(), TrueColour()), 1},
        {"a GIF", OneColourGif(100, 100), 1},
    };
    for (const auto& c : cases) {
        int announced = 0;
        FindOptions options;
        options.progress = [&announced](Progress progress) { announced += progress == Progress::SearchBegins; };
        FindList(OpenAsFile(c.file), options);
        EXPECT_EQ(announced, c.announced) << c.name;
    }
}

// A search that stopped early says which lines it searched.
TEST(FindList, SaysWhichLinesWereSearched)
{
    const Bytes png = Uncompressed(Screenshot(300, 200), TrueColour());
    const ListAnswer whole = FindList(OpenAsFile(png));
    EXPECT_TRUE(whole.searched);
    EXPECT_EQ(whole.rowsSearched, 200u);
    const ListAnswer cut = FindList(OpenAsFile(FirstBytes(png, png.size() / 2)));
    EXPECT_EQ(cut.kind, AnswerKind::None);
    EXPECT_EQ(cut.reason, Reason::Damaged);
    EXPECT_FALSE(cut.decoderMessage.empty());
    EXPECT_TRUE(whole.decoderMessage.empty());
    EXPECT_GT(cut.rowsSearched, 50u);
    EXPECT_LT(cut.rowsSearched, 150u);
    EXPECT_FALSE(FindList(OpenAsFile(PngFile(ExampleScreenshot()))).searched);
}

// The evidence of a place kept unconfirmed, against what a list needs.
TEST(FindList, AShortListInThePicturesOwnColoursIsUnconfirmed)
{
    const ListAnswer answer = FindList(OpenAsFile(PngFile(ExampleRepainted({0x4D470101}), TrueColour())));
    EXPECT_EQ(answer.kind, AnswerKind::Unconfirmed);
    EXPECT_EQ(answer.atPlace.list.grfids, std::vector<uint32_t>{0x4D470101});
    EXPECT_GE(answer.evidence, ListFinder::kUnconfirmedEvidence);
    EXPECT_LT(answer.evidence, answer.enoughEvidence);
}

// Shown: the line read as pixels and the whole picture small.
TEST(FindList, KeepsWhatThePageDrawsOnlyWhenAsked)
{
    const Bytes png = PngFile(InAWindow(), TrueColour());
    const ListAnswer bare = FindList(OpenAsFile(png));
    EXPECT_TRUE(bare.atPlace.rgba.empty());
    EXPECT_TRUE(bare.overview.Empty());

    FindOptions showing;
    showing.showing = true;
    const ListAnswer shown = FindList(OpenAsFile(png), showing);
    const Bytes rgba = RgbaPixels(InAWindow());
    // Four bytes a pixel: (81 * 700 + 37) * 4 = 226,948. The line is kept from the key's first
    // pixel to the right edge, 663 pixels, not from the row's start.
    const size_t lineStart = (size_t{81} * 700 + 37) * 4;
    // An ASSERT, because a longer line could make std::equal read past the end of the expected
    // pixels.
    ASSERT_EQ(shown.atPlace.rgba.size(), size_t{700 - 37} * 4);
    EXPECT_TRUE(std::equal(shown.atPlace.rgba.begin(), shown.atPlace.rgba.end(), rgba.begin() + lineStart));
    EXPECT_EQ(shown.overview.Width(), 350u);  // every second pixel: at most 480 across
    EXPECT_EQ(shown.overview.Step(), 2u);

    const ListAnswer read = FindList(OpenAsFile(PngFile(ExampleScreenshot())), showing);
    const Screenshot example = ExampleScreenshot();
    // The game's reading also keeps the palette indexes, one byte a pixel over the full width,
    // beside the same line as four-byte colours.
    EXPECT_EQ(read.atPlace.indexes, Bytes(example.Line(kListLineIndex), example.Line(kListLineIndex) + example.width));
    EXPECT_EQ(read.atPlace.rgba.size(), size_t{example.width} * 4);
    EXPECT_FALSE(read.overview.Empty());

    // A PCX is not searched, yet its picture is shown, with a list or without.
    const ListAnswer pcx = FindList(OpenAsFile(PcxFile(InAWindow())), showing);
    EXPECT_EQ(pcx.kind, AnswerKind::None);
    EXPECT_EQ(pcx.overview.Width(), 350u);
}

}  // namespace
