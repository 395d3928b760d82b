// The GIF, WebP and BMP readers: each picture's own colours, row by row
// from the top, and what each one does with damaged, cut, refused and
// hostile files.
#include "search/PictureKind.h"
#include "search/PictureRows.h"

#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace veltrask;

namespace {

using Reader = Failure (*)(ByteSource&, const RgbaRowSink&);

struct RowsRead {
    Failure end = Failure::None;
    bool started = false;
    uint32_t width = 0, height = 0;
    Bytes pixels;  // the rows handed over, one after the other

    size_t Rows() const { return width == 0 ? 0 : pixels.size() / (size_t{width} * 4); }
};

RowsRead Read(Reader reader, const Bytes& file, bool acceptSize = true)
{
    RowsRead read;
    ByteSource bytes(file.data(), file.size());
    read.end = reader(bytes, {[&](uint32_t width, uint32_t height) {
                                   EXPECT_FALSE(read.started) << "started twice";
                                   read.started = true;
                                   read.width = width;
                                   read.height = height;
                                   return acceptSize;
                               },
                               [&](const unsigned char* row) {
                                   EXPECT_TRUE(read.started) << "a row before the start";
                                   read.pixels.insert(read.pixels.end(), row, row + size_t{read.width} * 4);
                               }});
    return read;
}

Screenshot Painted(uint32_t width, uint32_t height)
{
    Screenshot picture(width, height);
    picture.PaintList(TestKey(), {0x4D470101, 0x12345678});
    return picture;
}

// Every index from a fixed sequence: pictures that hardly compress.
Screenshot Noise(uint32_t width, uint32_t height)
{
    Screenshot picture(width, height);
    uint32_t state = 12345;
    for (unsigned char& index : picture.pixels) {
        state = state * 1103515245 + 12345;
        index = static_cast<unsigned char>(state >> 16);
    }
    return picture;
}

// The picture with each index kept to its low `bits`.
Screenshot Masked(Screenshot picture, unsigned bits)
{
    for (unsigned char& index : picture.pixels)
        index &= static_cast<unsigned char>((1u << bits) - 1);
    return picture;
}

// Each pixel's palette colour with its index as alpha.
Bytes RgbaWithIndexAlpha(const Screenshot& picture)
{
    Bytes rgba = RgbaPixels(picture);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        rgba[i * 4 + 3] = picture.pixels[i];
    return rgba;
}

// `rgba` of `width` x `height` placed at (`left`, `top`) on a transparent
// canvas of `canvasWidth` x `canvasHeight`.
Bytes Placed(const Bytes& rgba, uint32_t width, uint32_t height, uint32_t canvasWidth, uint32_t canvasHeight,
             uint32_t left, uint32_t top)
{
    Bytes canvas(size_t{canvasWidth} * canvasHeight * 4, 0);
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(rgba.begin() + size_t{y} * width * 4, size_t{width} * 4,
                    canvas.begin() + (size_t{top + y} * canvasWidth + left) * 4);
    return canvas;
}

Bytes LosslessWebp(const Screenshot& picture, const Bytes& rgba)
{
    return WebpFile({RiffChunk("VP8L", LosslessWebpData(picture.width, picture.height, rgba))});
}

Bytes Opaque(const Screenshot& picture) { return RgbaPixels(picture); }

// The kinds, each a file made from a painted picture and the pixels it holds.
struct KindCase {
    const char* name;
    Reader reader;
    std::function<Bytes(const Screenshot&)> file;
    std::function<Bytes(const Screenshot&)> pixels = Opaque;
    unsigned indexBits = 8;  // the picture's indexes are kept to these
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

BmpFormat Bmp(uint16_t bitsPerPixel, uint32_t headerSize = 40, BmpFormat::Coding coding = BmpFormat::Coding::Plain)
{
    BmpFormat format;
    format.bitsPerPixel = bitsPerPixel;
    format.infoHeaderSize = headerSize;
    format.coding = coding;
    return format;
}

BmpFormat WithAlpha(BmpFormat format, int alpha, uint32_t alphaMask = 0xFF000000)
{
    format.alpha = alpha;
    format.masks[3] = alphaMask;
    return format;
}

BmpFormat TopDown(BmpFormat format)
{
    format.topDown = true;
    return format;
}

const KindCase kKinds[] = {
    {"gif", ReadGifRows, [](const Screenshot& p) { return GifFile(p); }},
    {"gif with a local colour map", ReadGifRows,
     [](const Screenshot& p) {
         GifFormat format;
         format.localColourMap = true;
         return GifFile(p, format);
     }},
    {"gif interlaced", ReadGifRows,
     [](const Screenshot& p) {
         GifFormat format;
         format.interlaced = true;
         return GifFile(p, format);
     }},
    {"webp lossless", ReadWebpRows, [](const Screenshot& p) { return LosslessWebp(p, RgbaPixels(p)); }},
    // Alpha as stored, the colours of transparent pixels too, not premultiplied.
    {"webp lossless with alpha", ReadWebpRows, [](const Screenshot& p) { return LosslessWebp(p, RgbaWithIndexAlpha(p)); },
     RgbaWithIndexAlpha},
    // A colour profile that would change every colour, not applied; larger
    // than the file's first bytes that tell the extended format's size.
    {"webp lossless, extended with a colour profile", ReadWebpRows,
     [](const Screenshot& p) {
         return WebpFile({RiffChunk("VP8X", WebpCanvas(p.width, p.height, kWebpHasColourProfile | kWebpHasAlpha)),
                          RiffChunk("ICCP", SwappedPrimariesProfile(64 << 10)),
                          RiffChunk("VP8L", LosslessWebpData(p.width, p.height, RgbaWithIndexAlpha(p)))});
     },
     RgbaWithIndexAlpha},
    {"bmp 8 bits", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p); }},
    {"bmp 8 bits, top row first", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, {true}); }},
    {"bmp 8 bits, the oldest header", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, {false, false, true}); }},
    {"bmp 8 bits, version 5 header", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, Bmp(8, 124)); }},
    {"bmp 4 bits", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, Bmp(4)); }, Opaque, 4},
    {"bmp 4 bits, top row first", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, TopDown(Bmp(4))); },
     Opaque, 4},
    {"bmp 2 bits", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, Bmp(2)); }, Opaque, 2},
    {"bmp 1 bit", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, Bmp(1)); }, Opaque, 1},
    {"bmp run-length coded, 8 bits", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, {false, true}); }},
    {"bmp run-length coded, 8 bits, top row first", ReadBmpRows,
     [](const Screenshot& p) { return BmpFile(p, {true, true}); }},
    {"bmp run-length coded, 4 bits", ReadBmpRows,
     [](const Screenshot& p) {
         BmpFormat format = Bmp(4);
         format.rle4 = true;
         return BmpFile(p, format);
     },
     Opaque, 4},
    {"bmp 24 bits", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, Bmp(24)); }},
    {"bmp 24 bits, top row first", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, TopDown(Bmp(24))); }},
    {"bmp 24 bits, the oldest header", ReadBmpRows,
     [](const Screenshot& p) {
         BmpFormat format = Bmp(24);
         format.coreHeader = true;
         return BmpFile(p, format);
     }},
    // The fourth byte of a pixel with no alpha mask is no alpha, whatever it holds.
    {"bmp 32 bits", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, WithAlpha(Bmp(32), kAlphaFromIndex, 0)); }},
    {"bmp 32 bits, bit fields blue first", ReadBmpRows,
     [](const Screenshot& p) {
         BmpFormat format = Bmp(32, 40, BmpFormat::Coding::BitFields);
         format.masks = {0xFF, 0xFF00, 0xFF0000, 0};
         return BmpFile(p, format);
     }},
    {"bmp 32 bits, bit fields in a version 2 header", ReadBmpRows,
     [](const Screenshot& p) {
         BmpFormat format = Bmp(32, 52, BmpFormat::Coding::BitFields);
         format.masks = {0xFF000000, 0xFF0000, 0xFF00, 0};
         return BmpFile(p, format);
     }},
    // An alpha mask counts in a header that has one, whatever the coding.
    {"bmp 32 bits, alpha in a version 4 header", ReadBmpRows,
     [](const Screenshot& p) { return BmpFile(p, WithAlpha(Bmp(32, 108), kAlphaFromIndex)); }, RgbaWithIndexAlpha},
    {"bmp 32 bits, alpha bit fields", ReadBmpRows,
     [](const Screenshot& p) {
         BmpFormat format = WithAlpha(Bmp(32, 40, BmpFormat::Coding::AlphaBitFields), kAlphaFromIndex);
         format.masks = {0xFF00, 0xFF0000, 0xFF000000, 0xFF};
         return BmpFile(p, format);
     },
     RgbaWithIndexAlpha},
    // An alpha channel that is 0 throughout is no alpha.
    {"bmp 32 bits, alpha 0 throughout", ReadBmpRows,
     [](const Screenshot& p) { return BmpFile(p, WithAlpha(Bmp(32, 124), 0)); }},
};

class PictureRowsKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(PictureRowsKindTest, GivesTheFilesOwnPixels)
{
    const KindCase& c = GetParam();
    // Not a multiple of the interlace's 8 rows nor of the rows' 4 bytes.
    const Screenshot picture = Masked(Painted(37, 29), c.indexBits);
    const RowsRead read = Read(c.reader, c.file(picture));
    ASSERT_EQ(read.end, Failure::None);
    EXPECT_EQ(read.width, picture.width);
    EXPECT_EQ(read.height, picture.height);
    EXPECT_EQ(read.pixels, c.pixels(picture));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PictureRowsKindTest, testing::ValuesIn(kKinds));

// A kind, for the behaviours every reader shares.
struct ReaderCase {
    const char* name;
    Reader reader;
    std::function<Bytes(const Screenshot&)> file;
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

const ReaderCase kReaders[] = {
    {"gif", ReadGifRows, [](const Screenshot& p) { return GifFile(p); }},
    {"webp", ReadWebpRows, [](const Screenshot& p) { return LosslessWebp(p, RgbaPixels(p)); }},
    {"bmp", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, TopDown(Bmp(24))); }},
    {"bmp run-length coded", ReadBmpRows, [](const Screenshot& p) { return BmpFile(p, {true, true}); }},
};

class PictureRowsReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(PictureRowsReaderTest, DecliningTheSizeStopsTheReading)
{
    const ReaderCase& c = GetParam();
    const RowsRead read = Read(c.reader, c.file(Painted(37, 29)), false);
    EXPECT_EQ(read.end, Failure::None);
    EXPECT_EQ(read.width, 37u);
    EXPECT_EQ(read.height, 29u);
    EXPECT_TRUE(read.pixels.empty());
}

TEST_P(PictureRowsReaderTest, OtherKindsAreNotItsKind)
{
    const Screenshot picture = Painted(37, 29);
    for (const Bytes& file : {PngFile(picture), PcxFile(picture), Bytes{}, Bytes{'G', 'I'}}) {
        const RowsRead read = Read(GetParam().reader, file);
        EXPECT_EQ(read.end, Failure::NotThisKind);
        EXPECT_FALSE(read.started);
    }
}

// A file cut half-way gives its rows up to the cut, top first, each as
// painted, and then says it is damaged.
TEST_P(PictureRowsReaderTest, ACutFileGivesItsCompleteRowsThenDamaged)
{
    const ReaderCase& c = GetParam();
    const Screenshot picture = Noise(300, 200);
    const Bytes file = c.file(picture);
    const RowsRead read = Read(c.reader, FirstBytes(file, file.size() / 2));
    EXPECT_EQ(read.end, Failure::Damaged);
    EXPECT_EQ(read.width, 300u);
    EXPECT_GT(read.Rows(), 40u);
    EXPECT_LT(read.Rows(), 160u);
    const Bytes painted = RgbaPixels(picture);
    ASSERT_LE(read.pixels.size(), painted.size());
    EXPECT_TRUE(std::equal(read.pixels.begin(), read.pixels.end(), painted.begin()));
}

INSTANTIATE_TEST_SUITE_P(Readers, PictureRowsReaderTest, testing::ValuesIn(kReaders));

// GIF

// The picture is the screen, enlarged to hold the frame where it reaches
// past it; around the frame it is transparent. The size is the one the
// kind's probe reads from the header.
TEST(GifRows, TheFrameIsPlacedOnTheScreen)
{
    const Screenshot picture = Painted(37, 29);
    const struct {
        const char* name;
        uint16_t screenWidth, screenHeight, left, top;
        uint32_t width, height;
    } layouts[] = {
        {"inside a larger screen", 60, 40, 10, 5, 60, 40},
        {"reaching past the screen's right and bottom", 20, 10, 5, 3, 42, 32},
        {"past a screen of one pixel", 1, 1, 3, 2, 40, 31},
    };
    for (const auto& layout : layouts) {
        GifFormat format;
        format.screenWidth = layout.screenWidth;
        format.screenHeight = layout.screenHeight;
        format.left = layout.left;
        format.top = layout.top;
        for (const bool interlaced : {false, true}) {
            format.interlaced = interlaced;
            const Bytes file = GifFile(picture, format);
            const RowsRead read = Read(ReadGifRows, file);
            ASSERT_EQ(read.end, Failure::None) << layout.name;
            EXPECT_EQ(read.width, layout.width) << layout.name;
            EXPECT_EQ(read.height, layout.height) << layout.name;
            EXPECT_EQ(read.pixels, Placed(RgbaPixels(picture), 37, 29, layout.width, layout.height, layout.left,
                                          layout.top))
                << layout.name << (interlaced ? ", interlaced" : "");
            ByteSource bytes(file.data(), file.size());
            const PictureHeader probed = ProbePicture(bytes);
            EXPECT_EQ(probed.width, read.width) << layout.name;
            EXPECT_EQ(probed.height, read.height) << layout.name;
        }
    }
}

// The index a graphics control extension names is transparent; an index
// past the colour map's end is opaque black.
TEST(GifRows, TransparentIndexAndIndexesPastTheMap)
{
    const Screenshot picture = Painted(37, 29);
    GifFormat format;
    format.transparentIndex = 33;  // one of the painted bands
    format.globalColours = 128;
    const RowsRead read = Read(ReadGifRows, GifFile(picture, format));
    ASSERT_EQ(read.end, Failure::None);
    Bytes expected = RgbaPixels(picture);
    size_t transparent = 0, black = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        unsigned char* pixel = &expected[i * 4];
        if (picture.pixels[i] == 33) {
            std::fill_n(pixel, 4, 0);
            ++transparent;
        } else if (picture.pixels[i] >= 128) {
            std::fill_n(pixel, 3, 0);
            ++black;
        }
    }
    ASSERT_GT(transparent, 0u);
    ASSERT_GT(black, 0u);
    EXPECT_EQ(read.pixels, expected);
}

// Interlaced frames too small for some passes to hold a line.
TEST(GifRows, InterlacedFramesOfEverySize)
{
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {1, 2}, {9, 3}, {3, 5}, {5, 8}, {8, 9}, {17, 4}, {2, 33}};
    for (const auto& [width, height] : sizes) {
        const Screenshot picture = Cropped(Noise(40, 40), 0, 0, width, height);
        GifFormat format;
        format.interlaced = true;
        const RowsRead read = Read(ReadGifRows, GifFile(picture, format));
        ASSERT_EQ(read.end, Failure::None) << width << " x " << height;
        EXPECT_EQ(read.pixels, RgbaPixels(picture)) << width << " x " << height;
    }
}

// The last pass brings the odd lines top first: a file cut in it gives
// every line above the cut.
TEST(GifRows, CutInTheLastPassOfAnInterlacedFrame)
{
    const Screenshot picture = Noise(300, 200);
    GifFormat format;
    format.interlaced = true;
    const Bytes file = GifFile(picture, format);
    const RowsRead read = Read(ReadGifRows, FirstBytes(file, file.size() * 3 / 4));
    EXPECT_EQ(read.end, Failure::Damaged);
    EXPECT_GT(read.Rows(), 0u);
    EXPECT_LT(read.Rows(), 200u);
    const Bytes painted = RgbaPixels(picture);
    EXPECT_TRUE(std::equal(read.pixels.begin(), read.pixels.end(), painted.begin()));
}

// Only the first frame is read, whatever follows it.
TEST(GifRows, TheFirstFrameOnly)
{
    const Screenshot picture = Painted(37, 29);
    const Bytes file = GifFile(picture);
    // The trailer replaced by a second frame's descriptor and nothing more.
    const Bytes twoFrames = Concatenate({FirstBytes(file, file.size() - 1), {0x2C, 0, 0, 0, 0, 5, 0, 5, 0, 0, 8}});
    const RowsRead read = Read(ReadGifRows, twoFrames);
    EXPECT_EQ(read.end, Failure::None);
    EXPECT_EQ(read.pixels, RgbaPixels(picture));
}

// WebP

// Neither an animation nor a lossy picture is decoded: the size is not even offered.
TEST(WebpRows, AnimationsAndLossyPicturesAreUnsupported)
{
    const Screenshot picture = Painted(37, 29);
    const Bytes frame = RiffChunk("VP8L", LosslessWebpData(37, 29, RgbaPixels(picture)));
    const std::pair<const char*, Bytes> files[] = {
        {"animation",
         WebpFile({RiffChunk("VP8X", WebpCanvas(37, 29, kWebpIsAnimated)), RiffChunk("ANIM", Bytes(6, 0)),
                   RiffChunk("ANMF", WebpAnimationFrame(37, 29, frame))})},
        {"lossy", LossyWebpFile(37, 29, RgbaPixels(picture))},
        {"lossy with alpha", LossyWebpFile(37, 29, RgbaWithIndexAlpha(picture))},
    };
    for (const auto& [name, file] : files) {
        const RowsRead read = Read(ReadWebpRows, file);
        EXPECT_EQ(read.end, Failure::UnreadVariant) << name;
        EXPECT_FALSE(read.started) << name;
    }
}

// BMP

// Channels of fewer than 8 bits are spread over 0 to 255 by rounding, as
// browsers do: 5 bits of 3 are 25 (3 x 255 / 31 = 24.7), 6 bits of 32 are
// 130 (129.5).
TEST(BmpRows, SixteenBitChannelsAreWidenedByRounding)
{
    Screenshot picture(3, 2);
    picture.palette[0] = {24, 130, 255};  // cut to 5 or 6 bits by the writer
    picture.palette[200] = {0, 4, 8};
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0);
    picture.pixels[4] = 200;
    BmpFormat rgb565 = Bmp(16, 40, BmpFormat::Coding::BitFields);
    rgb565.masks = {0xF800, 0x07E0, 0x001F, 0};
    BmpFormat argb1555 = WithAlpha(Bmp(16, 56, BmpFormat::Coding::BitFields), kAlphaFromIndex, 0x8000);
    argb1555.masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
    const struct {
        const char* name;
        BmpFormat format;
        Bytes first, second;  // the colours of indexes 0 and 200
    } cases[] = {
        {"5-5-5", Bmp(16), {25, 132, 255, 255}, {0, 0, 8, 255}},
        {"5-6-5", rgb565, {25, 130, 255, 255}, {0, 4, 8, 255}},
        // Index 200 sets the alpha bit, index 0 leaves it clear.
        {"1-5-5-5", argb1555, {25, 132, 255, 0}, {0, 0, 8, 255}},
    };
    for (const auto& c : cases) {
        const RowsRead read = Read(ReadBmpRows, BmpFile(picture, c.format));
        ASSERT_EQ(read.end, Failure::None) << c.name;
        Bytes expected;
        for (unsigned char index : picture.pixels)
            expected = Concatenate({expected, index == 0 ? c.first : c.second});
        EXPECT_EQ(read.pixels, expected) << c.name;
    }
}

// A palette shorter than the depth allows: an index past it is opaque black.
TEST(BmpRows, IndexesPastAShortPaletteAreOpaqueBlack)
{
    const Screenshot picture = Painted(37, 29);
    BmpFormat format;
    format.paletteColours = 100;
    const RowsRead read = Read(ReadBmpRows, BmpFile(picture, format));
    ASSERT_EQ(read.end, Failure::None);
    Bytes expected = RgbaPixels(picture);
    size_t black = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        if (picture.pixels[i] >= 100) {
            std::fill_n(&expected[i * 4], 3, 0);
            ++black;
        }
    ASSERT_GT(black, 0u);
    EXPECT_EQ(read.pixels, expected);
}

// Bottom-up rows are stored top row last: a cut file holds no top row.
TEST(BmpRows, ACutBottomUpFileGivesNoRow)
{
    const Bytes file = BmpFile(Painted(37, 29), Bmp(24));
    const RowsRead read = Read(ReadBmpRows, FirstBytes(file, file.size() - 10));
    EXPECT_EQ(read.end, Failure::Damaged);
    EXPECT_TRUE(read.started);
    EXPECT_TRUE(read.pixels.empty());
}

// Pixels that no run-length code gives are transparent: the rest of a row
// after its end code, those a move passes over, and every row after the
// picture's end code.
TEST(BmpRows, RunLengthMovesAndEndsLeaveTransparentPixels)
{
    auto colour = [](unsigned char index) {
        const Rgb rgb = TestPalette()[index];
        return Bytes{rgb.red, rgb.green, rgb.blue, 255};
    };
    const Bytes clear(4, 0);
    const struct {
        const char* name;
        uint32_t width;
        int32_t height;
        unsigned bits;
        Bytes codes;
        std::vector<Bytes> rows;  // top first
    } cases[] = {
        {"8 bits",
         4,
         3,
         8,
         {2, 5,              // two of 5 on the bottom row
          0, 2, 1, 1,        // one right, one up
          1, 7,              // one of 7
          0, 0,              // the row's end
          0, 3, 1, 2, 3, 0,  // 1, 2 and 3 as they are, padded
          0, 1},             // the picture's end
         {Concatenate({colour(1), colour(2), colour(3), clear}), Concatenate({clear, clear, clear, colour(7)}),
          Concatenate({colour(5), colour(5), clear, clear})}},
        {"4 bits",
         8,
         3,
         4,
         {0, 3, 0x12, 0x30,  // 1, 2 and 3 as they are, in two bytes
          4, 0x45,           // 4, 5, 4, 5
          0, 0,              // the row's end
          0, 1},             // the picture's end, two rows early
         {Concatenate({clear, clear, clear, clear, clear, clear, clear, clear}),
          Concatenate({clear, clear, clear, clear, clear, clear, clear, clear}),
          Concatenate({colour(1), colour(2), colour(3), colour(4), colour(5), colour(4), colour(5), clear})}},
    };
    for (const auto& c : cases) {
        const RowsRead read = Read(ReadBmpRows, RunLengthBmp(c.width, c.height, c.codes, c.bits));
        ASSERT_EQ(read.end, Failure::None) << c.name;
        EXPECT_EQ(read.pixels, Concatenate({c.rows[0], c.rows[1], c.rows[2]})) << c.name;
    }
}

// Indexes as they are, or a move, past the row's end are damage: the rows
// complete before it are given, top first.
TEST(BmpRows, RunLengthPastTheRowsEnd)
{
    const Bytes rowOfOne = {2, 9, 0, 0};
    const std::pair<const char*, Bytes> damages[] = {
        {"indexes as they are", {0, 3, 1, 2, 3, 0}},
        {"a move", {0, 2, 3, 0}},
    };
    for (const auto& [name, damage] : damages) {
        const RowsRead topFirst = Read(ReadBmpRows, RunLengthBmp(2, -3, Concatenate({rowOfOne, damage})));
        EXPECT_EQ(topFirst.end, Failure::Damaged) << name;
        EXPECT_EQ(topFirst.Rows(), 1u) << name;
        const RowsRead bottomFirst = Read(ReadBmpRows, RunLengthBmp(2, 3, Concatenate({rowOfOne, damage})));
        EXPECT_EQ(bottomFirst.end, Failure::Damaged) << name;
        EXPECT_EQ(bottomFirst.Rows(), 0u) << name;
    }
}

// Headers that make no picture: damaged, and nothing offered.
TEST(BmpRows, DamagedHeaders)
{
    const Bytes good = BmpFile(Painted(37, 29), Bmp(32, 40, BmpFormat::Coding::BitFields));
    auto with = [&good](size_t at, const Bytes& bytes) {
        Bytes file = good;
        std::copy(bytes.begin(), bytes.end(), file.begin() + at);
        return file;
    };
    const std::pair<const char*, Bytes> files[] = {
        {"cut in the bitmap header", FirstBytes(good, 30)},
        {"a width of 0", with(18, {0, 0, 0, 0})},
        {"a negative width", with(18, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"a height of 0", with(22, {0, 0, 0, 0})},
        {"3 bits a pixel", with(28, {3, 0})},
        {"overlapping masks", with(54, {0, 0xFF, 0xFF, 0})},
        {"a mask with a gap", with(58, {0x0F, 0xF0, 0, 0x01})},
        {"pixels inside the header", with(10, {20, 0, 0, 0})},
    };
    for (const auto& [name, file] : files) {
        const RowsRead read = Read(ReadBmpRows, file);
        EXPECT_EQ(read.end, Failure::Damaged) << name;
        EXPECT_FALSE(read.started) << name;
    }
}

// Headers claiming far more than their files hold: offered as declared,
// then damaged at the first missing row, without holding what was claimed
// (a whole picture of any of these cannot be had, and would have been
// OutOfMemory).
TEST(PictureRows, HeadersClaimingHugePicturesCostWhatTheFileHolds)
{
    auto bmpDeclaring = [](int32_t width, int32_t height, uint16_t bits) {
        Bytes file = BmpFile(Masked(Painted(37, 29), std::min<unsigned>(bits, 8)), Bmp(bits));
        for (int i = 0; i < 4; ++i) {
            file[18 + i] = static_cast<unsigned char>(static_cast<uint32_t>(width) >> (8 * i));
            file[22 + i] = static_cast<unsigned char>(static_cast<uint32_t>(height) >> (8 * i));
        }
        return file;
    };
    OneColourGifLayout frame;
    frame.screenWidth = frame.width = 65535;
    frame.screenHeight = frame.height = 65535;
    const Bytes gif = OneColourGif(frame);
    const struct {
        const char* name;
        Reader reader;
        Bytes file;
        uint32_t width, height;
    } files[] = {
        {"bmp, bottom row first", ReadBmpRows, bmpDeclaring(INT32_MAX, INT32_MAX, 32), INT32_MAX, INT32_MAX},
        {"bmp, top row first", ReadBmpRows, bmpDeclaring(INT32_MAX, -INT32_MAX, 32), INT32_MAX, INT32_MAX},
        {"bmp of 1 bit, 2^31 rows", ReadBmpRows, bmpDeclaring(8, INT32_MIN + 1, 1), 8, INT32_MAX},
        {"bmp run-length coded, moving up 255 rows at a time", ReadBmpRows,
         RunLengthBmp(INT32_MAX, INT32_MAX, Repeat({255, 3, 0, 2, 255, 255}, 10000)), INT32_MAX, INT32_MAX},
        {"gif", ReadGifRows, FirstBytes(gif, 300), 65535, 65535},
        {"gif interlaced", ReadGifRows,
         [&gif] {
             Bytes file = FirstBytes(gif, 300);
             file[6 + 7 + 6 + 9] |= 0x40;  // the frame descriptor's flags
             return file;
         }(),
         65535, 65535},
        {"webp", ReadWebpRows, WebpFile({RiffChunk("VP8L", FirstBytes(OneColourLosslessWebp(16384, 16384, {}), 8))}),
         16384, 16384},
    };
    for (const auto& f : files) {
        const RowsRead read = Read(f.reader, f.file);
        EXPECT_EQ(read.end, Failure::Damaged) << f.name;
        EXPECT_EQ(read.width, f.width) << f.name;
        EXPECT_EQ(read.height, f.height) << f.name;
        EXPECT_LT(read.pixels.size(), size_t{200} << 20) << f.name;
    }
}

}  // namespace
