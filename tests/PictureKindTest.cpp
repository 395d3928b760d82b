// Telling picture files apart and reading their declared size, on files of
// every kind the page reads and on hostile and damaged headers.
#include "search/PictureKind.h"

#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

using namespace veltrask;

namespace {

// A row gives a file and what the probe must say of it. `file` is a maker rather than bytes, so a
// large file exists only while its own test runs, not for as long as the table does. A size of 0 x
// 0 means that none could be read; the kind can still be told, as for a png cut after 20 bytes.
struct ProbeCase {
    const char* name;
    std::function<Bytes()> file;
    PictureKind kind;
    uint32_t width, height;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be shown as
// a dump of the struct's bytes.
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

Screenshot Painted(uint32_t width, uint32_t height)
{
    Screenshot picture(width, height);
    picture.PaintList(TestKey(), {0x4D470101});
    return picture;
}

// Takes the bytes by value, so the caller's copy stays as it was. `at` throws when the offset is
// past the end, so a fixture that became shorter fails its case instead of being written outside.
Bytes WithByte(Bytes bytes, size_t at, unsigned char value)
{
    bytes.at(at) = value;
    return bytes;
}

// The characters alone, with no terminating zero: Text("BM") is exactly two bytes.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A colour profile in APP2 segments, as cameras and editors store one
// larger than a segment holds.
Bytes JpegProfileSegments(size_t size)
{
    Bytes segments;
    // A size of 0 gives no segment at all.
    for (size_t left = size; left > 0;) {
        // A JPEG segment's length is a 16-bit number that counts its own two bytes, so a segment
        // carries at most 65533. With 65000 a part, 300000 bytes become four full parts and one of
        // 40000.
        const size_t part = std::min<size_t>(left, 65000);
        // The 11 letters of the name count towards the part, so the payloads add up to `size`. The
        // last part must therefore be at least 11 bytes, or the unsigned subtraction wraps round
        // to a huge count.
        segments = Concatenate({segments, JpegSegment(0xE2, Concatenate({Text("ICC_PROFILE"), Bytes(part - 11, 7)}))});
        left -= part;
    }
    return segments;
}

// A bare chunk, not a file: the cases wrap it in WebpFile, after other chunks or inside an
// animation's frame.
Bytes Lossless(uint32_t width, uint32_t height) { return RiffChunk("VP8L", OneColourLosslessWebp(width, height, {1, 2, 3})); }
// The space in the name counts, as RIFF chunk names are four characters long.
Bytes Lossy(uint32_t width, uint32_t height) { return RiffChunk("VP8 ", LossyWebpFrameHeader(width, height)); }

using K = PictureKind;

// The names become test names once their punctuation is replaced, so two rows must differ in more
// than spaces or punctuation.
const ProbeCase kCases[] = {
    {"png", [] { return PngFile(Painted(123, 45)); }, K::Png, 123, 45},
    {"png interlaced RGB", [] { return PngFile(Painted(64, 30), {PngFormat::Kind::Rgb, 16, true}); }, K::Png, 64, 30},
    {"png cut in its header", [] { return FirstBytes(PngFile(Painted(123, 45)), 20); }, K::Png, 0, 0},
    // Readers that skip ancillary chunks unread find the header after them.
    {"png with an ancillary chunk before its header",
     [] {
         // In PNG the case of a chunk name's first letter tells ancillary from critical: the small
         // d makes this empty chunk one that a reader may skip without knowing it.
         return DamagedPng(PngFile(Painted(123, 45)),
                           [](std::vector<PngChunk>& chunks) { chunks.insert(chunks.begin(), MakePngChunk("dLNG", {})); });
     },
     K::Png, 123, 45},
    {"png with a critical chunk before its header",
     [] {
         // The same empty chunk with a capital D is critical. The header behind it is intact, yet
         // no size is expected, because a reader may not pass a critical chunk it doesn't know.
         return DamagedPng(PngFile(Painted(123, 45)),
                           [](std::vector<PngChunk>& chunks) { chunks.insert(chunks.begin(), MakePngChunk("DLNG", {})); });
     },
     K::Png, 0, 0},
    {"png declaring 20000 x 20000", [] { return PngDeclaring(PngFile(Painted(40, 30)), 20000, 20000); }, K::Png, 20000,
     20000},
    {"pcx", [] { return PcxFile(Painted(101, 23)); }, K::Pcx, 101, 23},
    {"pcx declaring 65535 x 65535", [] { return Concatenate({PcxHeader(PcxFields(65535, 65535, 65535)), {0}}); },
     K::Pcx, 65535, 65535},
    {"pcx with xmax below xmin",
     [] {
         // PCX gives its width as xmax - xmin + 1. Moving xmin to 200 on a picture 100 wide puts
         // it past xmax, where unsigned arithmetic would wrap to a wrong width instead of showing
         // an error.
         PcxHeaderFields fields = PcxFields(100, 30);
         fields.xmin = 200;
         return PcxHeader(fields);
     },
     K::Pcx, 0, 0},

    {"jpeg", [] { return JpegHeaders(1920, 1080, JpegSegment(0xE0, Text("JFIF"))); }, K::Jpeg, 1920, 1080},
    {"jpeg progressive", [] { return JpegHeaders(640, 480, {}, 0xC2); }, K::Jpeg, 640, 480},
    // 300 KB of profile in five segments before the frame.
    {"jpeg with a large profile first", [] { return JpegHeaders(800, 600, JpegProfileSegments(300000)); }, K::Jpeg,
     800, 600},
    {"jpeg with fill bytes and stray bytes between segments",
     [] { return JpegHeaders(33, 44, Concatenate({JpegSegment(0xFE, Text("note")), {0x12, 0x34, 0xFF, 0xFF}})); },
     K::Jpeg, 33, 44},
    {"jpeg tables before the frame", [] { return JpegHeaders(50, 60, JpegSegment(0xC4, Bytes(30, 1))); }, K::Jpeg, 50,
     60},
    {"jpeg cut in its frame header", [] { return FirstBytes(JpegHeaders(640, 480), 10); }, K::Jpeg, 0, 0},
    {"jpeg whose scan comes before any frame",
     [] { return Concatenate({{0xFF, 0xD8}, JpegSegment(0xDA, Bytes(10, 0)), JpegHeaders(640, 480)}); }, K::Jpeg, 0,
     0},
    {"jpeg with a segment length below 2",
     [] { return Concatenate({{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01}, JpegHeaders(640, 480)}); }, K::Jpeg, 0, 0},
    {"jpeg of 0 lines", [] { return JpegHeaders(640, 0); }, K::Jpeg, 0, 0},

    {"bmp", [] { return BmpFile(Painted(37, 29)); }, K::Bmp, 37, 29},
    {"bmp top first", [] { return BmpFile(Painted(37, 29), {true}); }, K::Bmp, 37, 29},
    {"bmp with the oldest header", [] { return BmpFile(Painted(37, 29), {false, false, true}); }, K::Bmp, 37, 29},
    {"bmp RLE8 of one colour, 16000 x 8000",
     [] {
         // The rows are filled by a callback, so no Screenshot of 128 million indexes has to be
         // painted first.
         return BmpFile(16000, 8000, [](uint32_t, unsigned char* row) { std::fill_n(row, 16000, 7); }, TestPalette(),
                        {false, true});
     },
     K::Bmp, 16000, 8000},
    {"bmp of a negative width", [] { return WithByte(BmpFile(Painted(37, 29)), 21, 0x80); }, K::Bmp, 0, 0},
    {"bmp with a header size of 8", [] { return WithByte(BmpFile(Painted(37, 29)), 14, 8); }, K::Bmp, 0, 0},
    {"bmp cut in its header", [] { return FirstBytes(BmpFile(Painted(37, 29)), 20); }, K::Bmp, 0, 0},
    {"two bytes BM", [] { return Text("BM"); }, K::Bmp, 0, 0},

    {"gif of one colour, 20000 x 8000", [] { return OneColourGif(20000, 8000); }, K::Gif, 20000, 8000},
    {"gif of one colour, 16000 x 8000", [] { return OneColourGif(16000, 8000); }, K::Gif, 16000, 8000},
    {"gif whose first frame reaches past its screen",
     [] {
         // The size is the screen enlarged to hold the frame, worked out for each side: the larger
         // of 100 and 30 + 200 is 230, and the larger of 50 and 40 + 20 is 60.
         OneColourGifLayout layout;
         layout.screenWidth = 100;
         layout.screenHeight = 50;
         layout.left = 30;
         layout.top = 40;
         layout.width = 200;
         layout.height = 20;
         // GIF data comes in sub-blocks of at most 255 bytes, so a comment of 1000 has to be
         // passed over several blocks at a time before the frame is found.
         layout.beforeFrame = GifComment(Bytes(1000, 'x'));
         return OneColourGif(layout);
     },
     K::Gif, 230, 60},
    {"gif of screen 0 x 0 with a frame",
     [] {
         // An empty screen is no error as long as a frame follows: the frame alone then sets the
         // size.
         OneColourGifLayout layout;
         layout.screenWidth = layout.screenHeight = 0;
         layout.width = 70;
         layout.height = 80;
         return OneColourGif(layout);
     },
     K::Gif, 70, 80},
    {"gif cut in a comment before its frame",
     [] {
         OneColourGifLayout layout;
         layout.screenWidth = layout.width = 90;
         layout.screenHeight = layout.height = 10;
         // Moves the frame so that it would widen the picture to 5 + 90 = 95. The cut comes before
         // the frame, so the expected 90 shows that the screen's size is used when no frame can be
         // reached.
         layout.left = 5;
         layout.beforeFrame = GifComment(Bytes(1000, 'x'));
         return FirstBytes(OneColourGif(layout), 500);
     },
     K::Gif, 90, 10},
    {"gif cut in its screen", [] { return FirstBytes(OneColourGif(90, 10), 8); }, K::Gif, 0, 0},

    {"webp lossless", [] { return WebpFile({Lossless(300, 200)}); }, K::WebpLossless, 300, 200},
    {"webp lossless, 16384 a side", [] { return WebpFile({Lossless(16384, 16384)}); }, K::WebpLossless, 16384, 16384},
    {"webp lossless after a 2 MiB profile",
     [] {
         // The canvas repeats the picture's 300 x 200, since a still picture that disagrees with
         // its canvas gets no size, as the 301 x 200 case shows.
         return WebpFile({RiffChunk("VP8X", WebpCanvas(300, 200, kWebpHasColourProfile)),
                          RiffChunk("ICCP", SwappedPrimariesProfile(2 << 20)), Lossless(300, 200)});
     },
     K::WebpLossless, 300, 200},
    {"webp lossless after chunks of odd sizes",
     [] {
         // RIFF pads a chunk of odd size with one byte that its size field leaves out: 3 bytes
         // take up 4. A reader stepping by the size alone would look for the next chunk one byte
         // too early.
         return WebpFile({RiffChunk("VP8X", WebpCanvas(9, 7)), RiffChunk("EXIF", Bytes(3, 1)),
                          RiffChunk("XMP ", Bytes(5001, 2)), Lossless(9, 7)});
     },
     K::WebpLossless, 9, 7},
    {"webp lossy", [] { return WebpFile({Lossy(1920, 1080)}); }, K::WebpLossy, 1920, 1080},
    {"webp lossy with alpha, extended",
     [] { return WebpFile({RiffChunk("VP8X", WebpCanvas(64, 48, 0x10)), RiffChunk("ALPH", Bytes(9, 0)), Lossy(64, 48)}); },
     K::WebpLossy, 64, 48},
    {"webp whose canvas differs from its picture",
     [] { return WebpFile({RiffChunk("VP8X", WebpCanvas(300, 200)), Lossless(301, 200)}); }, K::WebpLossless, 0, 0},
    {"webp lossless cut in its picture's header", [] { return FirstBytes(WebpFile({Lossless(300, 200)}), 22); },
     K::WebpLossless, 0, 0},
    {"webp lossless of another version",
     [] { return WebpFile({RiffChunk("VP8L", WithByte(OneColourLosslessWebp(3, 2, {}), 4, 0x20))}); },
     K::WebpLossless, 0, 0},
    {"webp lossy, no key frame", [] { return WebpFile({RiffChunk("VP8 ", WithByte(LossyWebpFrameHeader(8, 8), 0, 1))}); },
     K::WebpLossy, 0, 0},
    {"webp animated",
     [] {
         // An animation's frame chunk opens with 16 bytes of its own fields, and the picture's
         // chunks follow inside it. The kind has to be found one level deeper than in a still
         // file.
         return WebpFile({RiffChunk("VP8X", WebpCanvas(30, 20, kWebpIsAnimated)), RiffChunk("ANIM", Bytes(6, 0)),
                          RiffChunk("ANMF", Concatenate({Bytes(16, 0), Lossless(30, 20)}))});
     },
     K::WebpLossless, 30, 20},
    // Its kind from its first frame, whose size need not be the canvas's.
    {"webp animated, its frames lossy with alpha",
     [] {
         // The frame's picture is 8 x 8 but 30 x 20 is expected, so the canvas gives an
         // animation's size and the two are not held to each other as in a still file.
         return WebpFile({RiffChunk("VP8X", WebpCanvas(30, 20, kWebpIsAnimated)), RiffChunk("ANIM", Bytes(6, 0)),
                          RiffChunk("ANMF", Concatenate({Bytes(16, 0), RiffChunk("ALPH", Bytes(9, 0)), Lossy(8, 8)}))});
     },
     K::WebpLossy, 30, 20},
    {"webp of 24 bytes whose first chunk claims 0xFFFFFFF8", [] { return WebpChunkClaiming(0xFFFFFFF8); }, K::Unknown,
     0, 0},
    {"webp of 24 bytes whose first chunk claims 0xFFFFFF00", [] { return WebpChunkClaiming(0xFFFFFF00); }, K::Unknown,
     0, 0},
    {"webp whose picture comes after a chunk claiming 0xFFFFFFF8",
     [] { return Concatenate({WebpChunkClaiming(0xFFFFFFF8), Lossless(5, 5)}); }, K::Unknown, 0, 0},
    {"riff of another kind", [] { return WithByte(WebpFile({Lossless(5, 5)}), 8, 'A'); }, K::Unknown, 0, 0},

    {"text", [] { return Text("not an image\n"); }, K::Unknown, 0, 0},
    {"empty", [] { return Bytes(); }, K::Unknown, 0, 0},
};

class PictureKindTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(PictureKindTest, TellsTheKindAndDeclaredSize)
{
    // Kept in a local because the source is given a pointer into it: the bytes have to last until
    // the probe is done.
    const Bytes file = GetParam().file();
    ByteSource bytes(file.data(), file.size());
    const PictureHeader header = ProbePicture(bytes);
    // Comparing names makes a failure read as "png" against "gif" instead of two numbers. It
    // relies on each kind having a name of its own, which EveryKindHasItsRow checks.
    EXPECT_STREQ(PictureKindName(header.kind), PictureKindName(GetParam().kind));
    EXPECT_EQ(header.width, GetParam().width);
    EXPECT_EQ(header.height, GetParam().height);
}

// GoogleTest takes only letters, digits and underscores in a test's name, so "gif cut in its
// screen" runs as gif_cut_in_its_screen.
INSTANTIATE_TEST_SUITE_P(Files, PictureKindTest, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // The cast below is needed because isalnum is undefined for a negative char.
    for (const char* c = info.param.name; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// The chunks between the container's header and the picture are passed by
// seeking, not read: a file whose reads fail past its first few kilobytes
// still gives the picture's kind and size.
TEST(PictureKind, SeeksPastChunksBeforeThePicture)
{
    const Bytes picture = Lossless(300, 200);
    const Bytes webp = WebpFile({RiffChunk("VP8X", WebpCanvas(300, 200, kWebpHasColourProfile)),
                                 RiffChunk("ICCP", Bytes(4 << 20, 1)), picture});
    // The limit has to stay far below the profile's size for the test to prove anything: at 64
    // KiB, reading through the 4 MiB would fail after a sixty-fourth of it.
    FILE* file = OpenAsFileFailingAfter(webp, 64 << 10);
    ByteSource source(file);
    const PictureHeader header = ProbePicture(source);
    // The test closes the file it opened, once the probe has finished with it. `source` still
    // exists after this and must not be read again; the checks use only the header already
    // returned.
    std::fclose(file);
    EXPECT_EQ(header.kind, PictureKind::WebpLossless);
    EXPECT_EQ(header.width, 300u);
    EXPECT_EQ(header.height, 200u);
}

// The table has a row for each kind, with its own name and label, and a
// reader of rows for each kind the search decodes.
TEST(PictureFormats, EveryKindHasItsRow)
{
    // The expected rows are written out by hand instead of taken from the table under test.
    // Nothing here counts the kinds, so a new one is covered only once it is added to this list.
    const struct {
        PictureKind kind;
        const char* name;
        const char* label;
        FormatRoad road;
    } rows[] = {
        {K::Png, "png", "PNG", FormatRoad::GameKind},
        {K::Pcx, "pcx", "PCX", FormatRoad::GameKind},
        {K::Jpeg, "jpeg", "JPEG", FormatRoad::Lossy},
        {K::Bmp, "bmp", "BMP", FormatRoad::Searched},
        {K::Gif, "gif", "GIF", FormatRoad::Searched},
        {K::WebpLossless, "webp-lossless", "lossless WebP", FormatRoad::Searched},
        {K::WebpLossy, "webp-lossy", "lossy WebP", FormatRoad::Lossy},
        {K::Unknown, "unknown", "picture", FormatRoad::Unknown},
    };
    for (const auto& row : rows) {
        const PictureFormat& format = FormatOf(row.kind);
        // Checks that the lookup lands on the row of the kind asked for, not on a neighbour's.
        EXPECT_EQ(format.kind, row.kind) << row.name;
        EXPECT_STREQ(format.name, row.name);
        // The name can be had from the row and from PictureKindName, and both must give the same
        // text.
        EXPECT_STREQ(PictureKindName(row.kind), row.name);
        EXPECT_STREQ(format.label, row.label);
        EXPECT_EQ(format.road, row.road) << row.name;
        // PNG's rows also serve the search of what the game's reading refuses.
        EXPECT_EQ(format.readRows != nullptr, row.road == FormatRoad::Searched || row.kind == K::Png) << row.name;
    }
}

}  // namespace
