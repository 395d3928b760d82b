/*
 * Builds the test inputs in memory: indexed pictures with digit keys and GRFID slots, then the
 * same pictures coded as PCX, PNG, BMP, GIF, JPEG headers and WebP. The larger writers pull rows
 * through a RowSource and push bytes into a ByteSink, so a picture need not be held whole; the
 * Screenshot overloads wrap the same path. Other helpers take finished files apart, cut them or
 * make them claim sizes they do not have. The last part puts bytes behind FILE streams or on disk,
 * in a directory that one process creates and removes. Failures surface as std::runtime_error,
 * also where a C library reports them by return code or longjmp.
 */
#include "ScreenshotFixtures.h"

#include <gif_lib.h>
#include <png.h>
#include <webp/encode.h>
#include <zlib.h>

#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <numeric>
#include <random>
#include <stdexcept>
#include <utility>

using namespace veltrask;

// Red equals the index, so the 256 colours are distinct and a decoded colour tells which index it
// came from. Blue wraps at 256: index 40 gives 40, 215 and 280 - 256 = 24.
Palette TestPalette()
{
    Palette palette;
    for (unsigned i = 0; i < palette.size(); ++i)
        palette[i] = {static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                      static_cast<unsigned char>(i * 7)};
    return palette;
}

// The product is widened to size_t before it is taken, so large sizes do not wrap at 32 bits. A
// size of 0 by 0 is allowed and leaves just the palette. The bands use indexes 32 to 35, none of
// which is in TestKey.
Screenshot::Screenshot(uint32_t width, uint32_t height)
    : width(width), height(height), pixels(static_cast<size_t>(width) * height), palette(TestPalette())
{
    // Something besides the list: diagonal bands of a few colours.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            Line(y)[x] = static_cast<unsigned char>(32 + ((x + y) / 8) % 4);
}

// Each source pixel becomes a square of `scale` by `scale`, clipped at the new picture's right and
// bottom edges. With left 10 and scale 3, column 16 shows source column (16 - 10) / 3 = 2. The
// loops start at `left` and `top`, so the unsigned subtractions cannot go below 0. `scale` must be
// at least 1, being a divisor.
Screenshot Framed(const Screenshot& picture, uint32_t width, uint32_t height, uint32_t left, uint32_t top,
                  uint32_t scale, unsigned char frame)
{
    Screenshot framed(width, height);
    framed.palette = picture.palette;
    std::fill(framed.pixels.begin(), framed.pixels.end(), frame);
    for (uint32_t y = top; y < height && (y - top) / scale < picture.height; ++y)
        for (uint32_t x = left; x < width && (x - left) / scale < picture.width; ++x)
            framed.Line(y)[x] = picture.Line((y - top) / scale)[(x - left) / scale];
    return framed;
}

Screenshot Cropped(const Screenshot& picture, uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    if (left + width > picture.width || top + height > picture.height)
        throw std::runtime_error("a crop outside the picture");
    Screenshot cropped(width, height);
    // The palette goes along because the copied pixels are indexes; under the new picture's own
    // test palette they would show other colours.
    cropped.palette = picture.palette;
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(picture.Line(top + y) + left, width, cropped.Line(y));
    return cropped;
}

Bytes RgbaPixels(const Screenshot& picture, unsigned char alpha)
{
    Bytes rgba;
    rgba.reserve(picture.pixels.size() * 4);
    for (unsigned char index : picture.pixels) {
        const Rgb& colour = picture.palette[index];
        rgba.insert(rgba.end(), {colour.red, colour.green, colour.blue, alpha});
    }
    return rgba;
}

// Writes 16 pixels, digits on the even ones and `filler` on the odd. Bytes go most significant
// first, but within a byte the low digit comes before the high one. For 0x4D470101 the digits
// painted are D, 4, 7, 4, 1, 0, 1, 0.
void PaintGrfidSlot(unsigned char* slot, const DigitKey& key, uint32_t grfid, unsigned char filler)
{
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned byte = (grfid >> (8 * (3 - i / 2))) & 0xFF;
        const unsigned digit = (i % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
        slot[2 * i] = key[digit];
        slot[2 * i + 1] = filler;
    }
}

// The key takes pixels 0 to 15 and slot n starts at 16 + 16 * n. The GRFID slots are not checked
// against `width`, so the caller must leave 16 pixels for the key and 16 for each GRFID.
void PaintListLine(unsigned char* line, uint32_t width, const DigitKey& key, const std::vector<uint32_t>& grfids,
                   unsigned char filler)
{
    std::copy(key.begin(), key.end(), line);
    uint32_t slotStart = 16;
    for (uint32_t grfid : grfids) {
        PaintGrfidSlot(line + slotStart, key, grfid, filler);
        slotStart += 16;
    }
    // The zero slot is written just when it fits whole. On a line of 640, 38 GRFIDs end at 624 and
    // the zero slot fills 624 to 639; with 39 the list reaches 640 and the line's end has to stop
    // it.
    if (slotStart + 16 <= width)
        PaintGrfidSlot(line + slotStart, key, 0, filler);
}

// Repaints a single slot and leaves the key on the line as it is, so `key` has to be the one
// already painted for the digits to read back.
void Screenshot::PaintGrfid(const DigitKey& key, uint32_t slotStart, uint32_t grfid)
{
    PaintGrfidSlot(Line(kListLineIndex) + slotStart, key, grfid);
}

void Screenshot::PaintList(const DigitKey& key, const std::vector<uint32_t>& grfids)
{
    PaintListLine(Line(kListLineIndex), width, key, grfids);
}

DigitKey TestKey()
{
    return {5, 17, 42, 64, 77, 100, 128, 150, 191, 192, 200, 215, 230, 240, 250, 255};
}

// Lays lists side by side on one line, each holding the GRFIDs of the one before plus one more.
// The multiplier and addend run modulo 2^32, which unsigned arithmetic defines, so the sequence is
// the same in each run.
Screenshot EverLongerLists(uint32_t width, uint32_t height)
{
    Screenshot picture(width, height);
    std::vector<uint32_t> grfids;
    uint32_t grfid = 0x4D470101;
    for (uint32_t start = 0;;) {
        grfid = grfid * 1664525u + 1013904223u;  // different GRFIDs of every digit
        grfids.push_back(grfid);
        // One slot more than there are GRFIDs, to hold the zero slot that ends the list. When the
        // list no longer fits, the loop stops with the newest GRFID pushed but unpainted.
        const uint32_t length = kFirstSlotStart + kSlotWidth * static_cast<uint32_t>(grfids.size() + 1);
        if (start + length > width)
            break;
        // Rows 1, 4, 7 and so on carry the lists; the rows between keep the diagonal bands, so no
        // two list rows touch.
        for (uint32_t band = 1; band < height; band += 3)
            PaintListLine(picture.Line(band) + start, length, TestKey(), grfids);
        start += length;
    }
    return picture;
}

Screenshot AlternatingReadings(uint32_t width, uint32_t height)
{
    // Every key's even pixels, and every even pixel between keys, are the
    // eight colours from kEven; a long key's odd pixels are the eight from
    // kLongOdd, turned by one more for each long key so that no two in a row
    // are one key, a short key's the eight from kShortOdd. The short
    // reading's stop is kLongOdd, in every long key and in no short one.
    constexpr unsigned char kEven = 100, kLongOdd = 110, kShortOdd = 120, kFiller = 130;
    // Half the period, 24, is a multiple of the eight even colours, so the background's even
    // pixels run on through the keys without a jump. At x = 52 the background gives (52 / 2) % 8 =
    // 2, and so does digit 4 of the key that starts at 48.
    constexpr uint32_t kPeriod = 48;
    Screenshot picture(width, height);
    unsigned char* line = picture.Line(0);
    for (uint32_t x = 0; x < width; ++x)
        line[x] = x % 2 == 0 ? static_cast<unsigned char>(kEven + (x / 2) % 8) : kFiller;
    for (uint32_t key = 0; key * kPeriod + kDigitKeyLength <= width; ++key) {
        const uint32_t start = key * kPeriod;
        const bool isLong = key % 2 == 0;
        // Worked through for digit 3: key 0 has 110 + (1 + 0) % 8 = 111, and key 2, the next long
        // one, has 110 + (1 + 1) % 8 = 112. Between them the short key 1 has 120 + 1 = 121.
        for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit)
            line[start + digit] = static_cast<unsigned char>(
                digit % 2 == 0 ? kEven + digit / 2
                : isLong       ? kLongOdd + (digit / 2 + key / 2) % 8
                               : kShortOdd + digit / 2);
        if (!isLong && start + kFirstSlotStart + kSlotWidth < width)
            line[start + kFirstSlotStart + kSlotWidth] = kLongOdd;
    }
    // One row is worked out and then copied down, so the picture is the same in every row.
    // `height` has to be at least 1, as row 0 is written without a check.
    for (uint32_t y = 1; y < height; ++y)
        std::copy_n(line, width, picture.Line(y));
    return picture;
}

// A unit of 48 pixels holds the key, then a shuffled ordering of the same colours, then a stripe.
// The key runs forwards in even units and backwards in odd ones. The generator has a fixed seed,
// so repeated runs with one standard library paint the same picture.
Screenshot KeysAndShuffledSlots(uint32_t width, uint32_t height, uint32_t shiftEachRow)
{
    constexpr uint32_t kUnit = 48;
    constexpr unsigned char kStripe = 3;
    const DigitKey key = TestKey();
    std::mt19937 random(41);
    Screenshot picture(width, height);
    unsigned char* line = picture.Line(0);
    std::array<unsigned, kDigitKeyLength> digits;
    std::iota(digits.begin(), digits.end(), 0u);
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t unit = x / kUnit, at = x % kUnit;
        // A new order is drawn at the first pixel of each unit and kept for the whole of it.
        // Shuffling at each pixel could repeat a digit within a slot area and leave out another.
        if (at == 0)
            std::shuffle(digits.begin(), digits.end(), random);
        if (at < kDigitKeyLength)
            line[x] = key[unit % 2 == 0 ? at : kDigitKeyLength - 1 - at];
        else if (at < 2 * kDigitKeyLength)
            line[x] = key[digits[at - kDigitKeyLength]];
        else
            line[x] = at % 2 == 0 ? kStripe : key[1];
    }
    for (uint32_t y = 1; y < height; ++y) {
        // Each row is the one above turned right by `shift`, the pixels pushed off the end coming
        // back at the start. With a width of 5 and a shift of 1, a b c d e becomes e a b c d. The
        // remainder allows shifts larger than the row but needs a width above 0.
        const uint32_t shift = shiftEachRow % width;
        std::copy_n(picture.Line(y - 1), width - shift, picture.Line(y) + shift);
        std::copy_n(picture.Line(y - 1) + width - shift, shift, picture.Line(y));
    }
    return picture;
}

Screenshot KeysOnUnlikeRows(uint32_t width, uint32_t height)
{
    Screenshot picture = KeysAndShuffledSlots(width, height, 1);
    // Flipping the top bit maps distinct indexes to distinct indexes, so a key on an odd row is
    // still sixteen different colours, though other ones: 5 becomes 133 and 17 becomes 145. It is
    // done after the rows are complete, because each row is copied from the one above and the
    // flips would otherwise carry down.
    for (uint32_t y = 1; y < height; y += 2)
        for (uint32_t x = 0; x < width; ++x)
            picture.Line(y)[x] ^= 0x80;
    return picture;
}

// Nine frames of 25 columns, each starting with a column of index 0 followed by 24 pixels that
// cycle through 15 shades. Within the shades no more than 15 neighbours differ, but the 0 column
// with the 15 pixels after it makes sixteen distinct colours in a row. The cycle moves on by one
// shade every three rows.
Screenshot SpriteSheet()
{
    constexpr uint32_t kFrames = 9, kFrameWidth = 25, kShades = 15;
    constexpr unsigned char kFirstShade = 100;
    Screenshot sheet(kFrames * kFrameWidth, 363);
    for (unsigned shade = 0; shade < kShades; ++shade) {
        const auto level = static_cast<unsigned char>(60 + 12 * shade);
        sheet.palette[kFirstShade + shade] = {level, static_cast<unsigned char>(level / 2), 40};
    }
    for (uint32_t y = 0; y < sheet.height; ++y)
        for (uint32_t x = 0; x < sheet.width; ++x) {
            const uint32_t inFrame = x % kFrameWidth;
            sheet.Line(y)[x] = inFrame == 0 ? 0
                                            : static_cast<unsigned char>(kFirstShade + (inFrame + y / 3) % kShades);
        }
    return sheet;
}

// Places the 48-pixel units side by side at widths of 1, 2, 3 and 4 times, and then again from 1.
// Four units thus take 48 + 96 + 144 + 192 = 480 pixels, and the last one is cut at the picture's
// edge.
Screenshot KeysAtEveryScale(uint32_t width, uint32_t height)
{
    constexpr uint32_t kUnit = 48, kBand = 4;
    const Screenshot units = KeysAndShuffledSlots(width, 1);
    Screenshot picture(width, height);
    unsigned char* line = picture.Line(0);
    // Each unit of the one-row picture, its pixels made `scale` wide.
    for (uint32_t x = 0, unit = 0; x < width; ++unit) {
        const uint32_t scale = unit % kBand + 1;
        // Source columns advance once per `scale` pixels: in unit 1, at scale 2, pixels 0 and 1
        // both read source column 48. The remainder wraps the source position when it would pass
        // the end of the one-row picture.
        for (uint32_t at = 0; at < kUnit * scale && x < width; ++at, ++x)
            line[x] = units.Line(0)[(unit * kUnit + at / scale) % width];
    }
    for (uint32_t y = 1; y < height; ++y) {
        const unsigned char* above = picture.Line(y - 1);
        unsigned char* row = picture.Line(y);
        // Rows come in bands of four equal ones, as tall as the widest scale, so that units at
        // each scale also have their height. Each new band is the former one turned right by one
        // pixel.
        if (y % kBand != 0) {
            std::copy_n(above, width, row);
        } else {
            std::copy_n(above, width - 1, row + 1);
            row[0] = above[width - 1];
        }
    }
    return picture;
}

// PCX

PcxHeaderFields PcxFields(uint32_t width, uint32_t height, uint16_t bytesPerLine)
{
    PcxHeaderFields fields;
    // The window's corners are inclusive, so 640 pixels are stored as 0 to 639. This is also how
    // 65536 pixels fit a 16-bit field, as 65535.
    fields.xmax = static_cast<uint16_t>(width - 1);
    fields.ymax = static_cast<uint16_t>(height - 1);
    fields.bytesPerLine = bytesPerLine;
    return fields;
}

PcxHeaderFields PcxFields(uint32_t width, uint32_t height)
{
    // Lines are padded to an even length, but 65535 pixels cannot be: the
    // 16-bit field has no room for 65536.
    return PcxFields(width, height, static_cast<uint16_t>(std::min<uint32_t>(width + width % 2, 0xFFFF)));
}

Bytes PcxHeader(const PcxHeaderFields& fields)
{
    Bytes header(128, 0);
    // Words are stored low byte first: 639 is 0x027F and goes out as 7F 02. Bytes that no field
    // sets stay 0 from the vector's construction.
    auto putWord = [&header](size_t offset, uint16_t value) {
        header[offset] = static_cast<unsigned char>(value & 0xFF);
        header[offset + 1] = static_cast<unsigned char>(value >> 8);
    };
    header[0] = fields.manufacturer;
    header[1] = 5;  // version 3.0 with palette
    header[2] = fields.encoding;
    header[3] = fields.bitsPerPixel;
    putWord(4, fields.xmin);
    putWord(6, fields.ymin);
    putWord(8, fields.xmax);
    putWord(10, fields.ymax);
    header[65] = fields.planes;
    putWord(66, fields.bytesPerLine);
    return header;
}

// A run's length sits in the low six bits under two set bits, hence the limit of 63. A single
// pixel of 0xC0 or above would read as a run code, so it is written as a run of one: 200 becomes
// C1 C8, while a lone 5 is just 05. Seventy pixels of 5 become FF 05 C7 05. Runs end with the
// line, as the caller passes one line at a time.
void AppendPcxLineCodes(const unsigned char* line, size_t length, Bytes& out)
{
    for (size_t x = 0; x < length;) {
        size_t run = 1;
        while (x + run < length && run < 63 && line[x + run] == line[x])
            ++run;
        if (run > 1 || line[x] >= 0xC0)
            out.push_back(static_cast<unsigned char>(0xC0 | run));
        out.push_back(line[x]);
        x += run;
    }
}

Bytes PcxImageData(const Screenshot& picture, uint32_t bytesPerLine)
{
    Bytes data;
    Bytes line(bytesPerLine, 0);
    for (uint32_t y = 0; y < picture.height; ++y) {
        // The buffer is reused, but the copy touches the same leading bytes each time, so the
        // padding after them stays 0. Where `bytesPerLine` is smaller than the picture, the rest
        // of the row is left out.
        std::copy_n(picture.Line(y), std::min(picture.width, bytesPerLine), line.begin());
        AppendPcxLineCodes(line.data(), line.size(), data);
    }
    return data;
}

Bytes PcxVgaPalette(const Palette& palette)
{
    Bytes bytes{12};
    for (const Rgb& colour : palette)
        bytes.insert(bytes.end(), {colour.red, colour.green, colour.blue});
    return bytes;
}

void WritePcx(const ByteSink& sink, uint32_t width, uint32_t height, const RowSource& rows, const Palette& palette)
{
    // A size of 0 would wrap to 65535 when 1 is taken off for the header, and one above 65536
    // would lose its high bits there.
    if (width < 1 || width > 65536 || height < 1 || height > 65536)
        throw std::runtime_error("PCX holds 1 to 65536 pixels a side");
    const PcxHeaderFields fields = PcxFields(width, height);
    const Bytes header = PcxHeader(fields);
    sink(header.data(), header.size());
    // Sized for the larger of what the source writes and what is coded. For a width of 5 the
    // source fills five bytes and the sixth stays 0 as padding. For 65536 the source fills them
    // all, but the header's field stops at 65535, so that many are coded.
    Bytes line(std::max<uint32_t>(width, fields.bytesPerLine), 0);
    Bytes codes;
    for (uint32_t y = 0; y < height; ++y) {
        rows(y, line.data());
        codes.clear();
        AppendPcxLineCodes(line.data(), fields.bytesPerLine, codes);
        sink(codes.data(), codes.size());
    }
    const Bytes tail = PcxVgaPalette(palette);
    sink(tail.data(), tail.size());
}

namespace {

// The sink holds a reference, so `out` must outlive it; in this code it is a local of the function
// that also makes the write.
ByteSink AppendTo(Bytes& out)
{
    return [&out](const unsigned char* bytes, size_t count) { out.insert(out.end(), bytes, bytes + count); };
}

// Also by reference: the picture has to stay alive and unchanged while rows are pulled, which for
// an interlaced PNG happens several times per row.
RowSource RowsOf(const Screenshot& picture)
{
    return [&picture](uint32_t y, unsigned char* pixels) { std::copy_n(picture.Line(y), picture.width, pixels); };
}

}  // namespace

Bytes PcxFile(const Screenshot& picture)
{
    Bytes file;
    WritePcx(AppendTo(file), picture.width, picture.height, RowsOf(picture), picture.palette);
    return file;
}

// PNG

namespace {

int PngColourType(PngFormat::Kind kind)
{
    switch (kind) {
    case PngFormat::Kind::Palette: return PNG_COLOR_TYPE_PALETTE;
    case PngFormat::Kind::Grey: return PNG_COLOR_TYPE_GRAY;
    case PngFormat::Kind::GreyAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PngFormat::Kind::Rgb: return PNG_COLOR_TYPE_RGB;
    case PngFormat::Kind::Rgba: return PNG_COLOR_TYPE_RGB_ALPHA;
    }
    return PNG_COLOR_TYPE_PALETTE;
}

int ChannelsOf(PngFormat::Kind kind)
{
    switch (kind) {
    case PngFormat::Kind::GreyAlpha: return 2;
    case PngFormat::Kind::Rgb: return 3;
    case PngFormat::Kind::Rgba: return 4;
    default: return 1;
    }
}

// One row in the file's sample layout: samples packed most significant
// bit first below 8 bits, big-endian at 16 bits.
void PackRow(const unsigned char* pixels, uint32_t width, const PngFormat& format, const png_color* palette,
             Bytes& row)
{
    const int channels = ChannelsOf(format.kind);
    // With `trueColour` the channels carry the palette's real colours, and at 16 bits each sample
    // is followed by the same low byte. Without it the index itself becomes the sample in each
    // channel, so the picture's colours are not those of its palette.
    if (format.trueColour && channels >= 3) {
        size_t at = 0;
        auto put = [&](unsigned char sample) {
            row[at++] = sample;
            if (format.bitDepth == 16)
                row[at++] = format.lowByte;
        };
        for (uint32_t x = 0; x < width; ++x) {
            const png_color& colour = palette[pixels[x]];
            put(colour.red);
            put(colour.green);
            put(colour.blue);
            if (channels == 4)
                put(format.alpha);
        }
        return;
    }
    if (channels == 1 && format.bitDepth == 8) {
        std::copy_n(pixels, width, row.begin());
        return;
    }
    // Cleared because samples below 8 bits are merged in with |=, and the buffer still holds the
    // previous row.
    std::fill(row.begin(), row.end(), 0);
    size_t bit = 0;
    for (uint32_t x = 0; x < width; ++x) {
        for (int channel = 0; channel < channels; ++channel) {
            // At depth 2 an index of 7 is masked to 3; as the second pixel it is shifted by 8 - 2
            // - 2 = 4 and gives 0x30. At 16 bits the mask stays at 8 bits and the byte is written
            // twice, so index 5 becomes 0x0505.
            const unsigned sample = pixels[x] & ((1u << std::min(format.bitDepth, 8)) - 1);
            if (format.bitDepth == 16) {
                row[bit / 8] = static_cast<unsigned char>(sample);
                row[bit / 8 + 1] = static_cast<unsigned char>(sample);
            } else {
                row[bit / 8] |= static_cast<unsigned char>(sample << (8 - format.bitDepth - bit % 8));
            }
            bit += format.bitDepth;
        }
    }
}

void SendToSink(png_structp png, png_bytep data, size_t length)
{
    (*static_cast<const ByteSink*>(png_get_io_ptr(png)))(data, length);
}

void FlushNothing(png_structp) {}

// Adding a half before the cast rounds to the nearest unit, as the cast alone would cut off the
// fraction. With 100000 units to 1.0, 0.3457 becomes 34570.
constexpr png_fixed_point Fixed(double value) { return static_cast<png_fixed_point>(value * PNG_FP_1 + 0.5); }

// Sixteen bits of fraction, rounded as above: 1.0 is 0x00010000 and 0.9642 becomes 63190, or
// 0xF6D6.
uint32_t S15Fixed16(double value) { return static_cast<uint32_t>(static_cast<int32_t>(value * 65536.0 + 0.5)); }

}  // namespace

// An ICC version 2.1 profile whose tone curves are gamma 1.0 and whose red
// and blue primaries trade places: applied, it changes almost every colour.
Bytes SwappedPrimariesProfile(size_t size)
{
    auto xyz = [](double x, double y, double z) {
        return Concatenate({{'X', 'Y', 'Z', ' ', 0, 0, 0, 0}, BigEndian32(S15Fixed16(x)), BigEndian32(S15Fixed16(y)),
                            BigEndian32(S15Fixed16(z))});
    };
    const Bytes gammaOne = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0};  // one entry: gamma 1.0
    // sRGB's primaries as seen under D50, red and blue swapped.
    std::vector<std::pair<std::string, Bytes>> elements = {
        {"wtpt", xyz(0.9642, 1.0, 0.8249)},      {"rXYZ", xyz(0.1431, 0.0606, 0.7141)},
        {"gXYZ", xyz(0.3851, 0.7169, 0.0971)},   {"bXYZ", xyz(0.4361, 0.2225, 0.0139)},
        {"rTRC", gammaOne}, {"gTRC", gammaOne},  {"bTRC", gammaOne},
    };
    if (size > 0) {
        // A private tag of binary data (type 'data', flag 1) fills the rest.
        const Bytes fillHeader = {'d', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 1};
        // Counts what the profile holds before filler: header, tag count, a 12-byte entry per tag
        // with the new one included, the fill tag's own 12 bytes, and the data so far. Here that
        // is 128 + 4 + 96 + 12 + 128 = 368, so a request for 1000 adds 632 zeros. A request below
        // 368 still gives 368 bytes.
        size_t unfilled = 128 + 4 + 12 * (elements.size() + 1) + fillHeader.size();
        for (const auto& element : elements)
            unfilled += element.second.size();
        elements.push_back({"vfil", Concatenate({fillHeader, Bytes(size > unfilled ? size - unfilled : 0)})});
    }
    Bytes table = BigEndian32(static_cast<uint32_t>(elements.size()));
    Bytes data;
    // Tag offsets count from the start of the profile, so the table's full length must be known
    // first; that is why the fill tag is added above. With seven tags the data starts at 128 + 4 +
    // 84 = 216, and the second 20-byte element follows at 236.
    const uint32_t dataStart = 128 + 4 + 12 * static_cast<uint32_t>(elements.size());
    for (const auto& element : elements) {
        table = Concatenate({table, Bytes(element.first.begin(), element.first.end()),
                             BigEndian32(dataStart + static_cast<uint32_t>(data.size())),
                             BigEndian32(static_cast<uint32_t>(element.second.size()))});
        data = Concatenate({data, element.second});
    }
    Bytes header(128, 0);
    auto put = [&header](size_t at, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), header.begin() + at); };
    // The first header field is the length of the whole profile, so the header is filled in after
    // the table and data are complete.
    put(0, BigEndian32(static_cast<uint32_t>(128 + table.size() + data.size())));
    put(8, {2, 0x10, 0, 0});
    put(12, {'m', 'n', 't', 'r', 'R', 'G', 'B', ' ', 'X', 'Y', 'Z', ' '});
    put(36, {'a', 'c', 's', 'p'});
    put(68, Concatenate({BigEndian32(S15Fixed16(0.9642)), BigEndian32(S15Fixed16(1.0)), BigEndian32(S15Fixed16(0.8249))}));
    return Concatenate({header, table, data});
}

namespace {

// The colour chunks `format` asks for, set before the header goes out.
void SetColourChunks(png_structp png, png_infop info, const PngFormat& format, const png_color* palette)
{
    if (format.gammaChunk)
        png_set_gAMA_fixed(png, info, Fixed(1.0));
    if (format.chromaticitiesChunk)  // a wide-gamut RGB under D50
        png_set_cHRM_fixed(png, info, Fixed(0.3457), Fixed(0.3585), Fixed(0.7347), Fixed(0.2653), Fixed(0.1152),
                           Fixed(0.8264), Fixed(0.1566), Fixed(0.0177));
    if (format.srgbChunk)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (format.iccProfileChunk) {
        const Bytes profile = SwappedPrimariesProfile();
        png_set_iCCP(png, info, "swapped primaries", PNG_COMPRESSION_TYPE_BASE, profile.data(),
                     static_cast<png_uint_32>(profile.size()));
    }
    // A negative index means no transparency chunk.
    if (format.transparentIndex >= 0) {
        const png_color& colour = palette[format.transparentIndex];
        // At 16 bits the low byte is the one PackRow adds to its true-colour samples, so the
        // transparent colour equals the stored pixels exactly: 40 with a low byte of 7 is 0x2807
        // in both places. A decoder that compared just the high bytes would match more pixels.
        auto sample = [&format](unsigned char value) {
            return static_cast<png_uint_16>(format.bitDepth == 16 ? (value << 8 | format.lowByte) : value);
        };
        png_color_16 transparent{};
        transparent.red = sample(colour.red);
        transparent.green = sample(colour.green);
        transparent.blue = sample(colour.blue);
        transparent.gray = static_cast<png_uint_16>(format.transparentIndex & ((1 << format.bitDepth) - 1));
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
}

// Everything that must outlive a longjmp lives in here, owned by the caller,
// so that the setjmp frame below changes none of its own locals.
struct PngWriting {
    // Both pointers start as null so that the caller can tell how far creation got before it hands
    // them to the destroy call.
    png_structp png = nullptr;
    png_infop info = nullptr;
    Bytes pixels;
    Bytes row;
    png_color palette[256];
};

// Returns false when libpng reports an error, which arrives as a longjmp back to the setjmp here.
// The vectors live in the caller's struct, so the jump skips no destructor of theirs. The caller
// must have created both structs and sized both buffers.
bool WritePngRows(PngWriting& w, const ByteSink& sink, uint32_t width, uint32_t height, const RowSource& rows,
                  const PngFormat& format)
{
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_set_write_fn(w.png, const_cast<ByteSink*>(&sink), SendToSink, FlushNothing);
    png_set_compression_level(w.png, format.compressionLevel);
    if (format.imageDataChunkBytes != 0)
        png_set_compression_buffer_size(w.png, format.imageDataChunkBytes);
    png_set_IHDR(w.png, w.info, width, height, format.bitDepth, PngColourType(format.kind),
                 format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette chunk may not hold more entries than the depth can address, so at 4 bits the
    // first 16 colours are written and at 8 bits all 256.
    if (format.kind == PngFormat::Kind::Palette)
        png_set_PLTE(w.png, w.info, w.palette, 1 << format.bitDepth);
    SetColourChunks(w.png, w.info, format, w.palette);
    png_write_info(w.png, w.info);
    // For an interlaced file libpng wants the full set of rows once per pass and picks out that
    // pass's pixels itself. The row source is therefore asked for each row seven times and must
    // give the same pixels each time.
    const int passes = format.interlaced ? png_set_interlace_handling(w.png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) {
            rows(y, w.pixels.data());
            PackRow(w.pixels.data(), width, format, w.palette, w.row);
            png_write_row(w.png, w.row.data());
        }
    }
    png_write_end(w.png, w.info);
    return true;
}

}  // namespace

void WritePng(const ByteSink& sink, uint32_t width, uint32_t height, const RowSource& rows, const Palette& palette,
              const PngFormat& format)
{
    PngWriting w;
    w.pixels.resize(width);
    // Rounds up to whole bytes: 5 pixels at 1 bit need (5 + 7) / 8 = 1 byte, and 3 RGBA pixels at
    // 16 bits need 24.
    w.row.resize((static_cast<size_t>(width) * ChannelsOf(format.kind) * format.bitDepth + 7) / 8);
    for (size_t i = 0; i < palette.size(); ++i)
        w.palette[i] = {palette[i].red, palette[i].green, palette[i].blue};
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    w.info = w.png != nullptr ? png_create_info_struct(w.png) : nullptr;
    const bool written = w.info != nullptr && WritePngRows(w, sink, width, height, rows, format);
    // Runs on both outcomes and before the throw, so a failed write does not leak libpng's
    // structs.
    png_destroy_write_struct(&w.png, &w.info);
    if (!written)
        throw std::runtime_error("libpng could not write the file");
}

Bytes PngFile(const Screenshot& picture, const PngFormat& format)
{
    Bytes file;
    WritePng(AppendTo(file), picture.width, picture.height, RowsOf(picture), picture.palette, format);
    return file;
}

Bytes RgbPngFromRgba(uint32_t width, uint32_t height, const Bytes& rgba)
{
    Bytes rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    // Copies three bytes of each four and drops the alpha without blending. Trailing bytes that do
    // not make a whole pixel are ignored.
    for (size_t at = 0; at + 4 <= rgba.size(); at += 4)
        rgb.insert(rgb.end(), rgba.begin() + at, rgba.begin() + at + 3);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // libpng's simplified writer: the first call measures, the second writes.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("libpng could not measure the file");
    Bytes file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("libpng could not write the file");
    // The second call sets `size` to the bytes it really wrote, so the buffer is trimmed to that.
    file.resize(size);
    return file;
}

// Rows of index 0 are made on demand, so even a huge picture costs one row and its compressed
// bytes in memory. The caller's compression level is overridden with the strongest.
Bytes ZeroPng(uint32_t width, uint32_t height, const PngFormat& format)
{
    PngFormat zeros = format;
    zeros.compressionLevel = 9;
    Bytes file;
    WritePng(AppendTo(file), width, height, [width](uint32_t, unsigned char* pixels) { std::fill_n(pixels, width, 0); },
             TestPalette(), zeros);
    return file;
}

// BMP

namespace {

// The low `bytes` (1 to 4) bytes of `value`, least significant first.
void PutLittleEndian(Bytes& out, uint32_t value, int bytes)
{
    // For example, 639 in three bytes goes out as 7F 02 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Each row in the format's order as a count and an index for every run of
// one index (at 4 bits the index twice in the byte), then the end of the
// line; the end of the bitmap after the last.
Bytes RunLengthRows(uint32_t width, uint32_t height, const RowSource& rows, bool fourBits, bool topDown)
{
    Bytes codes;
    Bytes row(width);
    for (uint32_t line = 0; line < height; ++line) {
        rows(topDown ? line : height - 1 - line, row.data());
        for (uint32_t x = 0; x < width;) {
            uint32_t run = 1;
            // The count is one byte, and a count of 0 introduces an escape, so a run is 1 to 255
            // long. A row of 300 pixels of 7 becomes FF 07 2D 07, then 00 00 for the line's end.
            while (x + run < width && run < 255 && row[x + run] == row[x])
                ++run;
            // The index fills both halves of the byte, 3 becoming 0x33, so a value above 15 would
            // spill from one half into the other.
            if (fourBits && row[x] > 15)
                throw std::runtime_error("an index past the BMP's depth");
            const unsigned char code = fourBits ? static_cast<unsigned char>(row[x] << 4 | row[x]) : row[x];
            codes.insert(codes.end(), {static_cast<unsigned char>(run), code});
            x += run;
        }
        codes.insert(codes.end(), {0, 0});
    }
    codes.insert(codes.end(), {0, 1});
    return codes;
}

// The usual layout of a pixel's bits: red, green, blue, alpha.
std::array<uint32_t, 4> BmpMasks(const BmpFormat& format)
{
    const std::array<uint32_t, 4>& masks = format.masks;
    // One non-zero colour mask is enough for the caller's set to be taken as it is. An alpha mask
    // alone does not count: the colours then get the defaults for the depth and the alpha mask is
    // kept.
    if (masks[0] != 0 || masks[1] != 0 || masks[2] != 0)
        return masks;
    if (format.bitsPerPixel == 16)
        return {0x7C00, 0x03E0, 0x001F, masks[3]};
    return {0xFF0000, 0xFF00, 0xFF, format.bitsPerPixel == 32 && masks[3] == 0 ? 0xFF000000 : masks[3]};
}

// An 8-bit value in the bits of `mask`: its top bits where the mask has
// fewer, shifted up where it has more.
uint32_t InMask(unsigned value, uint32_t mask)
{
    // Without this return the search for the lowest set bit would have no bit to stop at.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    int bits = 0;
    // The bound keeps the shift below 32 for masks that reach the top bit. Set bits are counted up
    // to the first gap, so a mask is expected to be one unbroken run.
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0)
        ++bits;
    // Example with mask 0x03E0, five bits wide from bit 5: 200 >> 3 is 25, and 25 << 5 gives
    // 0x0320. In a ten-bit mask the same value is shifted up instead, to 800.
    const uint32_t scaled = bits >= 8 ? uint32_t{value} << (bits - 8) : value >> (8 - bits);
    return (scaled << shift) & mask;
}

// One row of indexes as the format stores it, without its padding.
void PackBmpRow(const unsigned char* indexes, uint32_t width, const Palette& palette, const BmpFormat& format,
                unsigned char* out)
{
    const unsigned bits = format.bitsPerPixel;
    if (bits <= 8) {
        // Pixels below 8 bits share bytes and are merged with |=, so the bytes have to start at 0.
        std::fill_n(out, (static_cast<size_t>(width) * bits + 7) / 8, 0);
        for (uint32_t x = 0; x < width; ++x) {
            if (indexes[x] >> bits != 0)
                throw std::runtime_error("an index past the BMP's depth");
            const size_t bit = static_cast<size_t>(x) * bits;
            // The first pixel takes the highest bits: at 4 bits pixel 0 is shifted by 4 and pixel
            // 1 by 0.
            out[bit / 8] |= static_cast<unsigned char>(indexes[x] << (8 - bits - bit % 8));
        }
        return;
    }
    const std::array<uint32_t, 4> masks = BmpMasks(format);
    const unsigned bytes = bits / 8;
    for (uint32_t x = 0; x < width; ++x) {
        const Rgb& colour = palette[indexes[x]];
        // `kAlphaFromIndex` makes the alpha follow the pixel's index, so it varies over the
        // picture; other values are one alpha for all the pixels.
        const unsigned alpha = format.alpha == kAlphaFromIndex ? indexes[x] : static_cast<unsigned>(format.alpha);
        const uint32_t pixel = InMask(colour.red, masks[0]) | InMask(colour.green, masks[1]) |
                               InMask(colour.blue, masks[2]) | InMask(alpha, masks[3]);
        // Low byte first, so with the default 24-bit masks the colour 1, 2, 3 is stored as 03 02
        // 01: blue, green, red.
        for (unsigned i = 0; i < bytes; ++i)
            out[static_cast<size_t>(x) * bytes + i] = static_cast<unsigned char>(pixel >> (8 * i));
    }
}

// Rows padded to a multiple of 4 bytes, in the order the format asks for.
Bytes PlainRows(uint32_t width, uint32_t height, const RowSource& rows, const Palette& palette,
                const BmpFormat& format)
{
    // Rounds the row's bits up to whole 32-bit words: 5 pixels at 8 bits are 40 bits, and (40 +
    // 31) / 32 * 4 gives 8 bytes. The padding stays 0 from the buffer's construction.
    const size_t stride = (static_cast<size_t>(width) * format.bitsPerPixel + 31) / 32 * 4;
    Bytes pixels(stride * height, 0);
    Bytes indexes(width);
    for (uint32_t y = 0; y < height; ++y) {
        rows(y, indexes.data());
        // Bottom-up is the usual order, so row 0 then lands in the last stride of the buffer.
        PackBmpRow(indexes.data(), width, palette, format, pixels.data() + stride * (format.topDown ? y : height - 1 - y));
    }
    return pixels;
}

}  // namespace

// Header and colour tables are built first because the pixel offset depends on their lengths, and
// the 14-byte file head is put before them at the end. Combinations the header kinds cannot
// express are refused before anything is built.
Bytes BmpFile(uint32_t width, uint32_t height, const RowSource& rows, const Palette& palette, const BmpFormat& format)
{
    const unsigned bits = format.bitsPerPixel;
    const bool runLength = format.rle8 || format.rle4;
    if (runLength && (format.coreHeader || bits != (format.rle4 ? 4 : 8)))
        throw std::runtime_error("RLE8 bitmaps are 8 bits, RLE4 ones 4, with an info header");
    if (format.coreHeader && bits != 8 && bits != 24)
        throw std::runtime_error("the oldest bitmap header is written for 8 or 24 bits");
    // Depths above 8 bits have no table. Otherwise 0 in `paletteColours` stands for a full table,
    // 256 entries at 8 bits; a smaller number shortens both the table and the count in the header,
    // but not the pixels' indexes.
    const uint32_t colours = bits > 8 ? 0 : format.paletteColours != 0 ? format.paletteColours : 1u << bits;
    const std::array<uint32_t, 4> masks = BmpMasks(format);
    Bytes header;
    Bytes tables;
    if (format.coreHeader) {
        PutLittleEndian(header, 12, 4);
        PutLittleEndian(header, width, 2);
        PutLittleEndian(header, height, 2);
        PutLittleEndian(header, 1, 2);  // planes
        PutLittleEndian(header, bits, 2);
        for (uint32_t index = 0; index < colours; ++index)
            tables.insert(tables.end(), {palette[index].blue, palette[index].green, palette[index].red});
    } else {
        const uint32_t size = format.infoHeaderSize;
        const uint32_t compression = format.rle8                                       ? 1
                                     : format.rle4                                        ? 2
                                     : format.coding == BmpFormat::Coding::BitFields      ? 3
                                     : format.coding == BmpFormat::Coding::AlphaBitFields ? 6
                                                                                          : 0;
        PutLittleEndian(header, size, 4);
        PutLittleEndian(header, width, 4);
        // A negative height marks rows stored top first: 480 becomes 0xFFFFFE20.
        PutLittleEndian(header, format.topDown ? static_cast<uint32_t>(-static_cast<int32_t>(height)) : height, 4);
        PutLittleEndian(header, 1, 2);
        PutLittleEndian(header, bits, 2);
        PutLittleEndian(header, compression, 4);
        PutLittleEndian(header, 0, 4);        // image size (may be 0)
        PutLittleEndian(header, 0, 4);        // resolution, across
        PutLittleEndian(header, 0, 4);        // and down
        PutLittleEndian(header, colours, 4);  // colours used
        PutLittleEndian(header, 0, 4);        // colours important: all
        if (size >= 52)
            for (int i = 0; i < 3; ++i)
                PutLittleEndian(header, masks[i], 4);
        // This is the mask as the caller gave it, not the one BmpMasks works out. A 32-bit picture
        // with no alpha mask set thus has its top byte filled from `alpha` while the header states
        // a mask of 0.
        if (size >= 56)
            PutLittleEndian(header, format.masks[3], 4);
        if (size >= 108)
            PutLittleEndian(header, 0x73524742, 4);  // the colour space: "sRGB"
        // The fields up to the masks come to 40, 52 or 56 bytes; what a longer header holds beyond
        // the fields written above is left as zeros.
        header.resize(size, 0);
        // A 40-byte header has no room for masks, so they follow it, before the colour table.
        // Longer headers already carry them inside, and writing them again would shift the pixels.
        if (size == 40 && compression >= 3)
            for (int i = 0; i < (compression == 6 ? 4 : 3); ++i)
                PutLittleEndian(tables, masks[i], 4);
        for (uint32_t index = 0; index < colours; ++index)
            tables.insert(tables.end(), {palette[index].blue, palette[index].green, palette[index].red, 0});
    }
    const Bytes pixels = runLength ? RunLengthRows(width, height, rows, format.rle4, format.topDown)
                                   : PlainRows(width, height, rows, palette, format);
    // For 8 bits with a 40-byte header and a full table this is 14 + 40 + 1024 = 1078.
    const size_t offset = 14 + header.size() + tables.size();
    Bytes file = {'B', 'M'};
    PutLittleEndian(file, static_cast<uint32_t>(offset + pixels.size()), 4);
    PutLittleEndian(file, 0, 4);  // reserved
    PutLittleEndian(file, static_cast<uint32_t>(offset), 4);
    return Concatenate({file, header, tables, pixels});
}

Bytes BmpFile(const Screenshot& picture, const BmpFormat& format)
{
    return BmpFile(picture.width, picture.height, RowsOf(picture), picture.palette, format);
}

// Wraps arbitrary run-length codes in otherwise regular headers. The codes are not checked against
// the declared size, so they may be too short, too long or malformed. A negative height declares
// rows stored top first.
Bytes RunLengthBmp(uint32_t width, int32_t height, const Bytes& codes, unsigned bitsPerPixel)
{
    BmpFormat format;
    format.rle8 = bitsPerPixel == 8;
    format.rle4 = bitsPerPixel == 4;
    format.bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
    // A picture of one row, whose codes are then replaced.
    Bytes file = BmpFile(1, 1, [](uint32_t, unsigned char* row) { row[0] = 0; }, TestPalette(), format);
    // The pixel offset is read from the file head rather than assumed, so the cut falls right
    // after the tables. Width and height then sit at 18 and 22, since the info header starts at 14
    // with its own 4-byte size.
    const uint32_t pixelsAt = file[10] | (file[11] << 8) | (file[12] << 16) | (uint32_t{file[13]} << 24);
    file.resize(pixelsAt);
    for (int i = 0; i < 4; ++i) {
        file[18 + i] = static_cast<unsigned char>(width >> (8 * i));
        file[22 + i] = static_cast<unsigned char>(static_cast<uint32_t>(height) >> (8 * i));
    }
    file = Concatenate({file, codes});
    // The length at offset 2 was that of the one-pixel picture, so it is rewritten once the new
    // codes are in place.
    const auto size = static_cast<uint32_t>(file.size());
    for (int i = 0; i < 4; ++i)
        file[2 + i] = static_cast<unsigned char>(size >> (8 * i));
    return file;
}

// GIF and WebP pack their codes from the lowest bit of each byte up.

namespace {

// Appends values bit by bit, opening a new zero byte whenever the bit count reaches a multiple of
// 8. Putting 4, 0 and 6 in three bits each gives 84 01: the 6 covers bits 6 to 8 and so crosses
// into the second byte. Unused high bits of the last byte stay 0.
class LowBitFirstWriter {
public:
    void Put(uint32_t value, int bits)
    {
        for (int bit = 0; bit < bits; ++bit, ++m_bits) {
            if (m_bits % 8 == 0)
                m_bytes.push_back(0);
            m_bytes.back() |= static_cast<unsigned char>(((value >> bit) & 1) << (m_bits % 8));
        }
    }
    const Bytes& Written() const { return m_bytes; }

private:
    Bytes m_bytes;
    uint64_t m_bits = 0;
};

// `data` in sub-blocks of at most 255 bytes, each after its size, then an empty one.
Bytes GifSubBlocks(const Bytes& data)
{
    Bytes blocks;
    // Splits 300 bytes into blocks of 255 and 45. With no data the loop does not run and the
    // result is just the ending 0.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t size = std::min<size_t>(255, data.size() - at);
        blocks.push_back(static_cast<unsigned char>(size));
        blocks.insert(blocks.end(), data.begin() + at, data.begin() + at + size);
    }
    blocks.push_back(0);
    return blocks;
}

// `pixels` of index 0 with 2-bit indexes: the clear code is 4, the end code
// 5, and the table's codes from 6 on hold runs of 2, 3, 4 ... zeros. Code
// widths follow the decoder's table, which lags one code behind ours.
Bytes OneColourLzw(uint64_t pixels)
{
    constexpr unsigned kClear = 4, kEnd = 5, kFirstRun = 6, kTableSize = 4096;
    LowBitFirstWriter out;
    int width = 3;
    unsigned decoderNext = kFirstRun;  // the next code the decoder adds
    unsigned next = kFirstRun;         // ours
    uint64_t longest = 1;
    bool first = true;
    out.Put(kClear, width);
    while (pixels > 0) {
        const uint64_t run = std::min(pixels, longest);
        // A run of 1 is the plain index 0, and a run of n from 2 up is code 6 + n - 2. Ten pixels
        // are sent as runs of 1, 2, 3 and 4, which are codes 0, 6, 7 and 8.
        out.Put(run == 1 ? 0 : static_cast<unsigned>(kFirstRun + run - 2), width);
        pixels -= run;
        // The decoder adds no entry for the first code after a clear, hence the test. In the
        // ten-pixel case its next code reaches 8 after code 7, so code 8 is the first sent in 4
        // bits. Widening earlier or later would put the two sides out of step. Codes stop growing
        // at 12 bits.
        if (!first && ++decoderNext == (1u << width) && width < 12)
            ++width;
        first = false;
        if (++next < kTableSize) {
            ++longest;
            continue;
        }
        // The table is full after 4090 codes, which cover runs of 1 to 4090, or 8366095 pixels.
        // The clear code goes out at the current width, and then both counters, the width and the
        // longest run start again together.
        out.Put(kClear, width);
        width = 3;
        decoderNext = next = kFirstRun;
        longest = 1;
        first = true;
    }
    out.Put(kEnd, width);
    return out.Written();
}

}  // namespace

Bytes OneColourGif(const OneColourGifLayout& layout, const Rgb& colour)
{
    Bytes file = {'G', 'I', 'F', '8', '9', 'a'};
    PutLittleEndian(file, layout.screenWidth, 2);
    PutLittleEndian(file, layout.screenHeight, 2);
    file.insert(file.end(), {0x80, 0, 0});  // a global table of 2 colours; background 0; no aspect ratio
    file.insert(file.end(), {colour.red, colour.green, colour.blue, 0, 0, 0});
    // These bytes go in as they are, between the colour table and the frame, so they must be
    // complete GIF blocks such as GifComment returns.
    file.insert(file.end(), layout.beforeFrame.begin(), layout.beforeFrame.end());
    file.push_back(0x2C);
    PutLittleEndian(file, layout.left, 2);
    PutLittleEndian(file, layout.top, 2);
    PutLittleEndian(file, layout.width, 2);
    PutLittleEndian(file, layout.height, 2);
    file.insert(file.end(), {0, 2});  // no local table, not interlaced; 2-bit codes to start from
    // Widened before multiplying, because 65535 * 65535 = 4294836225 does not fit a 32-bit int.
    const Bytes codes = GifSubBlocks(OneColourLzw(uint64_t{layout.width} * layout.height));
    file.insert(file.end(), codes.begin(), codes.end());
    file.push_back(0x3B);
    return file;
}

// The frame is given the screen's full size; the layout's other fields keep their defaults.
Bytes OneColourGif(uint16_t width, uint16_t height, const Rgb& colour)
{
    OneColourGifLayout layout;
    layout.screenWidth = layout.width = width;
    layout.screenHeight = layout.height = height;
    return OneColourGif(layout, colour);
}

Bytes GifComment(const Bytes& text) { return Concatenate({{0x21, 0xFE}, GifSubBlocks(text)}); }

namespace {

// giflib takes a return value other than `count` as a failed write. `UserData` is the pointer
// handed to EGifOpen, here the growing file.
int AppendGifBytes(GifFileType* gif, const GifByteType* bytes, int count)
{
    static_cast<Bytes*>(gif->UserData)->insert(static_cast<Bytes*>(gif->UserData)->end(), bytes, bytes + count);
    return count;
}

// The lines of a frame in the order the file holds them: top first, or
// when interlaced every 8th from 0, every 8th from 4, every 4th from 2,
// then every 2nd from 1.
std::vector<uint32_t> GifLineOrder(uint32_t height, bool interlaced)
{
    std::vector<uint32_t> order;
    if (!interlaced) {
        for (uint32_t y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    // For 10 lines the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. A pass whose first
    // line lies past the end adds nothing, so short frames need no special case.
    const std::pair<uint32_t, uint32_t> passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& [first, step] : passes)
        for (uint32_t y = first; y < height; y += step)
            order.push_back(y);
    return order;
}

}  // namespace

Bytes GifFile(const Screenshot& picture, const GifFormat& format)
{
    if (picture.width > 0xFFFF || picture.height > 0xFFFF)
        throw std::runtime_error("a GIF frame holds at most 65535 pixels a side");
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, AppendGifBytes, &error);
    ColorMapObject* colours = gif != nullptr ? GifMakeMapObject(256, nullptr) : nullptr;
    // Carries the outcome through the steps below: once false, no further blocks are written, but
    // control still reaches the calls that free the map and close the file.
    bool written = colours != nullptr;
    if (written) {
        for (int index = 0; index < 256; ++index)
            colours->Colors[index] = {picture.palette[index].red, picture.palette[index].green,
                                      picture.palette[index].blue};
        EGifSetGifVersion(gif, true);
        const int screenWidth = format.screenWidth != 0 ? format.screenWidth : static_cast<int>(picture.width);
        const int screenHeight = format.screenHeight != 0 ? format.screenHeight : static_cast<int>(picture.height);
        written = EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, format.localColourMap ? nullptr : colours) ==
                  GIF_OK;
        if (written && format.transparentIndex >= 0) {
            // Flags (no disposal, transparency), a delay of 0, the index.
            const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(format.transparentIndex)};
            written = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
        }
        written = written && EGifPutImageDesc(gif, format.left, format.top, static_cast<int>(picture.width),
                                              static_cast<int>(picture.height), format.interlaced,
                                              format.localColourMap ? colours : nullptr) == GIF_OK;
        Bytes line(picture.width);
        for (uint32_t y : GifLineOrder(picture.height, format.interlaced)) {
            if (!written)
                break;
            // The row is copied because giflib takes a writable buffer, and the picture is const.
            std::copy_n(picture.Line(y), picture.width, line.begin());
            written = EGifPutLine(gif, line.data(), static_cast<int>(picture.width)) == GIF_OK;
        }
    }
    GifFreeMapObject(colours);
    // The order of the tests matters: a null handle must not be closed, and the close has to run
    // even when an earlier step failed, since it frees the handle. It also writes the end of the
    // file, so its result counts.
    if (gif == nullptr || EGifCloseFile(gif, &error) != GIF_OK || !written)
        throw std::runtime_error("giflib could not write the file");
    if (format.globalColours < 256 && !format.localColourMap) {
        // The screen descriptor's flags give the global map's size as a
        // power of 2; the colours past the new size go.
        unsigned bits = 1;
        // Finds the power: for 16 colours `bits` goes from 1 to 4, and the flags get 3, which
        // stands for 2 to the 3 + 1. The map starts at byte 13, so bytes 13 + 48 up to 13 + 768
        // are removed. This edits the finished file, and the coded indexes are left as they were.
        while ((2u << bits) <= format.globalColours)
            ++bits;
        if ((1u << bits) != format.globalColours || bits < 1)
            throw std::runtime_error("a GIF colour map holds a power of 2 colours");
        file[10] = static_cast<unsigned char>((file[10] & ~7) | (bits - 1));
        file.erase(file.begin() + 13 + 3 * format.globalColours, file.begin() + 13 + 3 * 256);
    }
    return file;
}

// JPEG

Bytes JpegSegment(unsigned char marker, const Bytes& data)
{
    // The length field counts its own two bytes but not the marker, and is stored high byte first:
    // 15 bytes of data give 00 11.
    const size_t length = data.size() + 2;
    if (length > 0xFFFF)
        throw std::runtime_error("a JPEG segment holds at most 65533 bytes");
    return Concatenate({{0xFF, marker, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)}, data});
}

// Gives a file with a start marker, the caller's segments, a frame header and an end marker, but
// no scan, so a reader can learn the size and find no pixels. Height comes before width in the
// frame. `segments` must already be whole segments, as JpegSegment makes them.
Bytes JpegHeaders(uint16_t width, uint16_t height, const Bytes& segments, unsigned char frameMarker)
{
    // 8-bit samples; three components, the first sampled 2 x 2.
    const Bytes frame = {8, static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                         static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width),
                         3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    return Concatenate({{0xFF, 0xD8}, segments, JpegSegment(frameMarker, frame), {0xFF, 0xD9}});
}

// WebP

Bytes RiffChunk(const std::string& type, const Bytes& data)
{
    Bytes chunk(type.begin(), type.end());
    PutLittleEndian(chunk, static_cast<uint32_t>(data.size()), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // Chunks start at even offsets, so odd data gets a 0 after it that the size does not count: 3
    // bytes of data are stored with size 3 and take 12 bytes in all.
    if (data.size() % 2 != 0)
        chunk.push_back(0);
    return chunk;
}

Bytes WebpFile(std::initializer_list<Bytes> chunks)
{
    const Bytes body = Concatenate({Bytes{'W', 'E', 'B', 'P'}, Concatenate(chunks)});
    Bytes file = {'R', 'I', 'F', 'F'};
    // The size covers the WEBP letters and the chunks, but not the 8 bytes of RIFF head before
    // them.
    PutLittleEndian(file, static_cast<uint32_t>(body.size()), 4);
    return Concatenate({file, body});
}

Bytes WebpChunkClaiming(uint32_t size)
{
    Bytes chunk = RiffChunk("VP8X", {0, 0, 0, 0});
    // Keeps just the four type letters and puts the claimed size after them, with four bytes of
    // data whatever the claim. The outer RIFF size still matches the bytes present, so the two
    // sizes can disagree.
    chunk.resize(4);
    PutLittleEndian(chunk, size, 4);
    chunk.insert(chunk.end(), {0, 0, 0, 0});
    return WebpFile({chunk});
}

// Gives the data of a VP8L chunk without its head, to be wrapped by RiffChunk and WebpFile. The
// whole picture takes 43 bits of header and 5 * 11 bits of prefix codes, 98 bits, and so 13 bytes
// at any size.
Bytes OneColourLosslessWebp(uint32_t width, uint32_t height, const Rgb& colour)
{
    if (width < 1 || width > 16384 || height < 1 || height > 16384)
        throw std::runtime_error("a lossless WebP holds 1 to 16384 pixels a side");
    LowBitFirstWriter bits;
    bits.Put(0x2F, 8);  // the signature
    bits.Put(width - 1, 14);
    bits.Put(height - 1, 14);
    bits.Put(0, 1);  // no alpha
    bits.Put(0, 3);  // version 0
    bits.Put(0, 1);  // no transform
    bits.Put(0, 1);  // no colour cache
    bits.Put(0, 1);  // one set of prefix codes for the whole picture
    // Five prefix codes (green, red, blue, alpha, distance), each a "simple"
    // code of one 8-bit symbol, which takes no bits to read: every pixel is
    // that colour, in no bits.
    for (unsigned symbol : {unsigned{colour.green}, unsigned{colour.red}, unsigned{colour.blue}, 255u, 0u}) {
        bits.Put(1, 1);  // simple
        bits.Put(0, 1);  // one symbol
        bits.Put(1, 1);  // of 8 bits
        bits.Put(symbol, 8);
    }
    return bits.Written();
}

Bytes LossyWebpFrameHeader(uint32_t width, uint32_t height)
{
    // The sizes take 14 bits; the two bits above them in each word ask for scaling, and this limit
    // leaves them 0. The result is the 10-byte header alone, with no coded picture behind it.
    if (width < 1 || width > 16383 || height < 1 || height > 16383)
        throw std::runtime_error("a lossy WebP holds 1 to 16383 pixels a side");
    // A key frame (lowest bit 0), version 0, shown, first partition of 0 bytes.
    Bytes header = {0x10, 0, 0, 0x9D, 0x01, 0x2A};
    PutLittleEndian(header, width, 2);
    PutLittleEndian(header, height, 2);
    return header;
}

Bytes WebpCanvas(uint32_t width, uint32_t height, unsigned char flags)
{
    Bytes data = {flags, 0, 0, 0};
    // Three bytes hold the size less 1, so 640 is stored as 639, and a size of 0 would wrap to the
    // largest value.
    PutLittleEndian(data, width - 1, 3);
    PutLittleEndian(data, height - 1, 3);
    return data;
}

namespace {

// libwebp's coding of `rgba`, lossless (every value kept) or lossy.
Bytes EncodedWebp(uint32_t width, uint32_t height, const Bytes& rgba, bool lossless)
{
    // libwebp gets a bare pointer and reads width * height * 4 bytes from it, so a shorter buffer
    // would be read past its end.
    if (rgba.size() != static_cast<size_t>(width) * height * 4)
        throw std::runtime_error("the pixels are not the picture's size");
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture))
        throw std::runtime_error("libwebp is not the version it was built with");
    config.lossless = lossless;
    // Keeps the colours of fully transparent pixels, which libwebp may otherwise change to code
    // them more tightly.
    config.exact = 1;
    picture.use_argb = lossless;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = WebPPictureImportRGBA(&picture, rgba.data(), static_cast<int>(width) * 4) &&
                         WebPEncode(&config, &picture);
    // The coded bytes are copied out before the writer is cleared, and the failure is thrown after
    // both frees so that neither leaks.
    Bytes file(writer.mem, writer.mem + writer.size);
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    if (!encoded)
        throw std::runtime_error("libwebp could not code the picture");
    return file;
}

}  // namespace

Bytes LosslessWebpData(uint32_t width, uint32_t height, const Bytes& rgba)
{
    // The coded file is the container and one VP8L chunk: its data is after
    // the chunk's 8-byte head, at 20.
    const Bytes file = EncodedWebp(width, height, rgba, true);
    if (file.size() < 20 || std::string(file.begin() + 12, file.begin() + 16) != "VP8L")
        throw std::runtime_error("libwebp coded no lone VP8L chunk");
    // The chunk's own size is used rather than the rest of the file, which leaves out the padding
    // byte after data of odd length.
    const uint32_t size = file[16] | (file[17] << 8) | (file[18] << 16) | (uint32_t{file[19]} << 24);
    return Bytes(file.begin() + 20, file.begin() + 20 + size);
}

Bytes LossyWebpFile(uint32_t width, uint32_t height, const Bytes& rgba)
{
    return EncodedWebp(width, height, rgba, false);
}

// Gives the data of one frame chunk, without its head. `frameChunks` must be whole chunks, with
// their heads, as RiffChunk makes them.
Bytes WebpAnimationFrame(uint32_t width, uint32_t height, const Bytes& frameChunks)
{
    // The frame's place in 2-pixel units, its size less 1, its duration in
    // milliseconds, each 24 bits, then flags: no blending, no disposal.
    Bytes data;
    PutLittleEndian(data, 0, 3);
    PutLittleEndian(data, 0, 3);
    PutLittleEndian(data, width - 1, 3);
    PutLittleEndian(data, height - 1, 3);
    PutLittleEndian(data, 100, 3);
    data.push_back(0x02);
    return Concatenate({data, frameChunks});
}

// Damaging PNG files

namespace {

uint32_t ReadBigEndian32(const unsigned char* bytes)
{
    // The bytes are widened first, because a byte of 0x80 or more shifted by 24 would overflow a
    // signed int.
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

Bytes BigEndian32(uint32_t value)
{
    return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}

std::vector<PngChunk> PngChunks(const Bytes& png)
{
    std::vector<PngChunk> chunks;
    // Starts after the 8-byte signature. Twelve bytes are a chunk's length, type and CRC, so the
    // loop's test also keeps the subtraction below from wrapping. Fewer than 12 bytes at the end
    // are ignored, and CRCs are read but not checked.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = ReadBigEndian32(&png[at]);
        if (length > png.size() - at - 12)
            throw std::runtime_error("a chunk runs past the end of the file");
        const unsigned char* data = &png[at + 8];
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8), Bytes(data, data + length),
                          ReadBigEndian32(data + length)});
        at += 12 + length;
    }
    return chunks;
}

Bytes PngFromChunks(const std::vector<PngChunk>& chunks)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const PngChunk& chunk : chunks) {
        // The length is taken from the data now in the chunk, while the CRC is the one stored with
        // it. Changing a chunk's data in place thus gives a file whose lengths agree and whose CRC
        // does not; MakePngChunk gives a fresh one.
        const Bytes length = BigEndian32(static_cast<uint32_t>(chunk.data.size()));
        const Bytes crc = BigEndian32(chunk.crc);
        png.insert(png.end(), length.begin(), length.end());
        png.insert(png.end(), chunk.type.begin(), chunk.type.end());
        png.insert(png.end(), chunk.data.begin(), chunk.data.end());
        png.insert(png.end(), crc.begin(), crc.end());
    }
    return png;
}

PngChunk MakePngChunk(const std::string& type, const Bytes& data)
{
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    if (!data.empty())  // zlib takes a null buffer as a request for the initial value
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    return {type, data, static_cast<uint32_t>(crc)};
}

size_t PngChunkIndex(const std::vector<PngChunk>& chunks, const std::string& type)
{
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == type)
            return i;
    throw std::runtime_error("no " + type + " chunk");
}

// Takes the file apart, lets `change` edit the list freely, including adding, dropping or
// reordering chunks, and joins the result.
Bytes DamagedPng(const Bytes& png, const std::function<void(std::vector<PngChunk>&)>& change)
{
    std::vector<PngChunk> chunks = PngChunks(png);
    change(chunks);
    return PngFromChunks(chunks);
}

Bytes PngCutInChunk(const Bytes& png, const std::string& type, size_t count)
{
    const std::vector<PngChunk> chunks = PngChunks(png);
    size_t at = 8;
    // Each chunk before the wanted one takes its data and 12 bytes more. For IHDR, the first
    // chunk, a count of 5 keeps 8 + 8 + 5 = 21 bytes: signature, length, type and five bytes of
    // data. A count past the chunk's data runs on into its CRC and what follows.
    for (size_t i = 0; i < PngChunkIndex(chunks, type); ++i)
        at += 12 + chunks[i].data.size();
    return FirstBytes(png, at + 8 + count);
}

Bytes PngCutInImageData(const Bytes& png)
{
    const std::vector<PngChunk> chunks = PngChunks(png);
    return PngCutInChunk(png, "IDAT", chunks[PngChunkIndex(chunks, "IDAT")].data.size() / 2);
}

Bytes PngCutAfterZeroRows(uint32_t width, uint32_t height, bool interlaced, uint32_t rows)
{
    // Each row is its filter byte and its pixels, all zero.
    const size_t rowBytes = 1 + (interlaced ? PNG_PASS_COLS(width, 0) : width);
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not start");
    // One row of zeros serves for each turn of the loop. In an interlaced file they are rows of
    // the first pass, an eighth of the width rounded up, so `rows` has to stay within that pass:
    // 60 for a height of 480.
    const Bytes zeros(rowBytes);
    Bytes compressed;
    unsigned char out[64 * 1024];
    for (uint32_t row = 0; row < rows; ++row) {
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(zeros.size());
        // The last row is flushed to a byte boundary, the stream left open.
        const int flush = row + 1 == rows ? Z_SYNC_FLUSH : Z_NO_FLUSH;
        // zlib may have more output than the buffer takes, so deflate is called until it leaves
        // space. Stopping sooner would lose bytes of the flush that the last row depends on.
        do {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            compressed.insert(compressed.end(), out, out + (sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    // The stream is dropped without Z_FINISH, so it has no final block and no checksum; a reader
    // gets the rows given and then runs out. The file also has no IEND chunk.
    deflateEnd(&stream);

    const Palette palette = TestPalette();
    Bytes colours;
    for (const Rgb& colour : palette)
        colours.insert(colours.end(), {colour.red, colour.green, colour.blue});
    const unsigned char interlace = interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    const Bytes header =
        Concatenate({BigEndian32(width), BigEndian32(height), {8, PNG_COLOR_TYPE_PALETTE, 0, 0, interlace}});
    return PngFromChunks(
        {MakePngChunk("IHDR", header), MakePngChunk("PLTE", colours), MakePngChunk("IDAT", compressed)});
}

// Both replaced chunks get right CRCs, so a reader has to deal with the size itself and not with a
// damaged chunk. The palette comes from `png`, which must have one, as the new header declares
// 8-bit indexed pixels.
Bytes PngDeclaring(const Bytes& png, uint32_t width, uint32_t height)
{
    return DamagedPng(png, [=](std::vector<PngChunk>& chunks) {
        const Bytes header = Concatenate({BigEndian32(width), BigEndian32(height), {8, 3, 0, 0, 0}});
        chunks[PngChunkIndex(chunks, "IHDR")] = MakePngChunk("IHDR", header);
        chunks[PngChunkIndex(chunks, "IDAT")] =
            MakePngChunk("IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    });
}

Bytes PngWithChunkClaiming(const Bytes& png, const std::string& type, uint32_t length)
{
    // The last chunk, IEND in a whole file, is dropped so that the claiming chunk is met first.
    // That chunk has four bytes of data and no CRC: with a claimed length of 0x7FFFFFFF the file
    // ends four bytes into it.
    const Bytes withoutEnd = DamagedPng(png, [](std::vector<PngChunk>& chunks) { chunks.pop_back(); });
    return Concatenate({withoutEnd, BigEndian32(length), Bytes(type.begin(), type.end()), {1, 2, 3, 4}});
}

// Byte strings

Bytes Concatenate(std::initializer_list<Bytes> parts)
{
    Bytes whole;
    for (const Bytes& part : parts)
        whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

// `count` must not exceed the size, as the end iterator is not checked.
Bytes FirstBytes(const Bytes& bytes, size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }

Bytes Repeat(const Bytes& part, size_t times)
{
    Bytes whole;
    for (size_t i = 0; i < times; ++i)
        whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

std::string PcxHeaderLines(uint32_t width, uint32_t height)
{
    return "PCX Header: \nWidth: " + std::to_string(width) + " Height: " + std::to_string(height) +
           " BitsPerPixel: 8, Planes 1\n\n";
}

std::string PngHeaderLines(uint32_t width, uint32_t height)
{
    return "PNG Header: \nWidth: " + std::to_string(width) + " Height: " + std::to_string(height) + "\n\n";
}

// Files

namespace {

bool WriteAll(FILE* file, const Bytes& bytes)
{
    // An empty vector may have a null data pointer, so it counts as written without a call to
    // fwrite.
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

FILE* OpenAsFile(const Bytes& bytes)
{
    FILE* file = std::tmpfile();
    if (file == nullptr || !WriteAll(file, bytes))
        throw std::runtime_error("cannot write a temporary file");
    // Besides going to the start, the rewind is the positioning call that C requires between
    // writing to a stream and reading from it. The caller owns the stream, and closing it deletes
    // the file.
    std::rewind(file);
    return file;
}

namespace {

// The state behind a stream of OpenAsFileFailingAfter or OpenAsStream.
struct FailingFile {
    Bytes bytes;
    // Counts bytes delivered, not a place in the file, so bytes read again after a seek use it up
    // a second time.
    uint64_t readable;  // how many bytes reads may still deliver
    uint64_t zerosAfter = 0;  // zeros that follow `bytes`
    size_t position = 0;
};

ssize_t ReadFailingFile(void* cookie, char* buffer, size_t size)
{
    FailingFile& file = *static_cast<FailingFile*>(cookie);
    const uint64_t length = file.bytes.size() + file.zerosAfter;
    const uint64_t left = file.position < length ? length - file.position : 0;
    // The end is tested before the failure, so a stream whose allowance just covers its bytes ends
    // normally. With 10 bytes and 4 readable, a read of 8 gives 4 and the next one fails with EIO.
    if (left == 0)
        return 0;
    if (file.readable == 0) {
        errno = EIO;
        return -1;
    }
    const size_t count = static_cast<size_t>(std::min<uint64_t>({size, left, file.readable}));
    // One read may span the stored bytes and the zeros after them: with 10 stored, position 8 and
    // a count of 6, it copies 2 and fills in 4.
    const size_t fromBytes = file.position < file.bytes.size() ? std::min(count, file.bytes.size() - file.position) : 0;
    std::copy_n(file.bytes.data() + file.position, fromBytes, buffer);
    std::fill(buffer + fromBytes, buffer + count, '\0');
    file.position += count;
    file.readable -= count;
    return static_cast<ssize_t>(count);
}

// Sets the position and hands it back through `offset`, as fopencookie requires. Going past the
// end is allowed, and the next read then reports the end. Seeking from the end leaves `zerosAfter`
// out, which is 0 in the one kind of stream that has this function.
int SeekFailingFile(void* cookie, off64_t* offset, int origin)
{
    FailingFile& file = *static_cast<FailingFile*>(cookie);
    const off64_t base = origin == SEEK_SET   ? 0
                         : origin == SEEK_CUR ? static_cast<off64_t>(file.position)
                                              : static_cast<off64_t>(file.bytes.size());
    if (base + *offset < 0) {
        errno = EINVAL;
        return -1;
    }
    file.position = static_cast<size_t>(base + *offset);
    *offset = static_cast<off64_t>(file.position);
    return 0;
}

// Runs when the stream is closed, and is what frees the state once the stream exists.
int CloseFailingFile(void* cookie)
{
    delete static_cast<FailingFile*>(cookie);
    return 0;
}

}  // namespace

FILE* OpenAsFileFailingAfter(const Bytes& bytes, size_t readable)
{
    auto* state = new FailingFile{bytes, readable};
    FILE* file = fopencookie(state, "rb", {ReadFailingFile, nullptr, SeekFailingFile, CloseFailingFile});
    // Unbuffered, so that every byte counted was asked for by the reader.
    if (file == nullptr || setvbuf(file, nullptr, _IONBF, 0) != 0) {
        // Once the stream is open, closing it deletes the state through CloseFailingFile, so a
        // delete here as well would free it twice. Without a stream nothing else owns the state.
        if (file != nullptr)
            std::fclose(file);
        else
            delete state;
        throw std::runtime_error("cannot open a failing stream");
    }
    return file;
}

FILE* OpenAsStream(const Bytes& bytes, uint64_t zerosAfter, uint64_t readable)
{
    auto* state = new FailingFile{bytes, readable, zerosAfter};
    // With no seek function the stream behaves like a pipe, and a reader's fseek fails. The zeros
    // are made as they are read, so a very long stream needs no memory. Unlike the stream above it
    // keeps stdio's buffer, so `readable` may be used up ahead of what the reader has asked for.
    FILE* stream = fopencookie(state, "rb", {ReadFailingFile, nullptr, nullptr, CloseFailingFile});
    if (stream == nullptr) {
        delete state;
        throw std::runtime_error("cannot open a stream");
    }
    return stream;
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot create " + path);
    const bool written = WriteAll(file, bytes);
    // The close comes first in the test so that it runs even after a failed write. Its own result
    // matters too, since buffered bytes may not reach the disk until then.
    if (std::fclose(file) != 0 || !written)
        throw std::runtime_error("cannot write " + path);
}

Bytes ReadBytes(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        throw std::runtime_error("cannot open " + path);
    Bytes bytes;
    unsigned char buffer[64 * 1024];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 both at the end and on an error, so the error flag decides, and it has to be
    // read before the stream is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// Makes a directory with a unique name when constructed and removes it with its contents when
// destroyed. It remembers the process that made it, because a fork copies the object and both
// copies may be destroyed.
class PrivateDirectory {
public:
    PrivateDirectory()
    {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR is treated as unset; otherwise the path would start at the root. mkdtemp
        // writes the unique letters over the X's in place, so the string has to be writable.
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/veltrask-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
            throw std::runtime_error("cannot create a temporary directory");
        m_path = pattern + "/";
        m_owner = getpid();
    }
    // The walk visits contents before their directory, because a directory must be empty to be
    // removed, and it does not follow symbolic links, so their targets are left alone.
    ~PrivateDirectory()
    {
        // A forked child that exits normally must not take the parent's files.
        if (getpid() == m_owner)
            nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    pid_t m_owner;
};

}  // namespace

const std::string& PrivateTemporaryDirectory()
{
    // Created on the first call and shared by later ones, then removed when the process exits
    // normally. A child that leaves through _exit runs no static destructors at all.
    static const PrivateDirectory directory;
    return directory.Path();
}

// Files with one name share one path: a second object overwrites the first one's bytes, and
// whichever is destroyed first removes the file for both.
TemporaryFile::TemporaryFile(const std::string& name, const Bytes& bytes) : m_path(PrivateTemporaryDirectory() + name)
{
    WriteBytes(m_path, bytes);
}

TemporaryFile::~TemporaryFile() { std::remove(m_path.c_str()); }
