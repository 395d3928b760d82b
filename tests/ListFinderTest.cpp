// The finder on true-colour pictures painted by the test-file writer: the
// list framed, moved, enlarged and cut, and the shapes that look like one,
// painted and taken from real pictures.
#include "search/ListFinder.h"
#include "search/PictureRows.h"

#include "ExampleScreenshot.h"
#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

using namespace veltrask;

namespace {

const std::vector<uint32_t> kList = {0x4D470101, 0x12345678, 0xCAFEF00D};

struct Found {
    uint32_t line, pixel, scale;
    std::vector<uint32_t> grfids;
    uint32_t others;
    GrfidList::Outcome end = GrfidList::Outcome::ZeroSlot;
};

// What the finder reports for `rgba`, `width` pixels a row, given a row at a
// time from a buffer that is overwritten after each: it must keep its own copies.
std::optional<Found> Find(const Bytes& rgba, uint32_t width, FoundList* best = nullptr)
{
    ListFinder finder(width);
    Bytes row(static_cast<size_t>(width) * 4);
    for (size_t at = 0; at + row.size() <= rgba.size(); at += row.size()) {
        std::copy_n(rgba.begin() + at, row.size(), row.begin());
        finder.AddRow(row.data());
        std::fill(row.begin(), row.end(), 0xEE);
    }
    finder.Finish();
    if (!finder.Found())
        return std::nullopt;
    if (best != nullptr)
        *best = finder.Best();
    return Found{finder.Best().line, finder.Best().pixel, finder.Best().scale, finder.Best().list.grfids,
                 finder.OthersSeen(), finder.Best().list.outcome};
}

Screenshot Painted(uint32_t width, uint32_t height, const std::vector<uint32_t>& grfids = kList)
{
    Screenshot picture(width, height);
    picture.PaintList(TestKey(), grfids);
    return picture;
}

struct FinderCase {
    const char* name;
    Screenshot picture;
    std::optional<Found> expected;
};

void PrintTo(const FinderCase& c, std::ostream* out) { *out << c.name; }

Screenshot WithPixel(Screenshot picture, uint32_t x, uint32_t y, unsigned char index)
{
    picture.Line(y)[x] = index;
    return picture;
}

// Two lists on one picture: `upper` on line 21, `lower` on line 60.
Screenshot TwoLists(const std::vector<uint32_t>& upper, const std::vector<uint32_t>& lower)
{
    Screenshot picture = Painted(300, 100, upper);
    PaintListLine(picture.Line(60), picture.width, TestKey(), lower);
    return picture;
}

// Sixteen different colours in a row, then colours that are none of them,
// each once, so that no sixteen pixels further on make a key either.
Screenshot KeyWithoutList()
{
    Screenshot picture(200, 40);
    unsigned char* line = picture.Line(kListLineIndex);
    const DigitKey key = TestKey();
    std::copy(key.begin(), key.end(), line);
    unsigned index = 0;
    for (uint32_t x = 16; x < picture.width; ++x, ++index) {
        while (std::find(key.begin(), key.end(), index) != key.end())
            ++index;
        line[x] = static_cast<unsigned char>(index);
    }
    return picture;
}

// A list on line 21 that ends where the picture does: no all-zero slot.
Screenshot EndingAtTheLineEnd(uint32_t extraPixels)
{
    Screenshot list = Painted(16 + 16 * 3 + extraPixels, 22);
    return Framed(list, 40 + list.width, 50, 40, 10);
}

// Eight different GRFIDs, long enough to be cut.
const std::vector<uint32_t> kLongList = {0x4D470101, 0xCAFEF00D, 0x52455001, 0x434F0101,
                                         0x9B3E21C7, 0x46E08A3D, 0x6D1C4F82, 0xB7A1305E};
constexpr unsigned char kOutsideTheKeys = 3;

// A horizontal gradient band of 16 shades on rows 8 to 12, its last shade
// running on to the edge: the shape of a key followed by as many slots of
// FFFFFFFF as the line holds. The real list is on line 21.
Screenshot GradientBesideAList()
{
    Screenshot picture = Painted(400, 40);
    for (unsigned shade = 0; shade < kDigitKeyLength; ++shade) {
        const auto level = static_cast<unsigned char>(100 + 10 * shade);
        picture.palette[110 + shade] = {level, level, level};
    }
    for (uint32_t y = 8; y <= 12; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            picture.Line(y)[x] = static_cast<unsigned char>(110 + std::min<uint32_t>(x, kDigitKeyLength - 1));
    return picture;
}

// A mouse pointer of a colour outside the key over the list, its tip on
// the fifth GRFID's slot: an arrow growing a pixel wider a row.
Screenshot CutByAPointer()
{
    Screenshot picture = Painted(300, 50, kLongList);
    const uint32_t tipX = kFirstSlotStart + kSlotWidth * 4 + 3, tipY = kListLineIndex - 4;
    for (uint32_t dy = 0; dy < 16; ++dy)
        for (uint32_t dx = 0; dx <= dy / 2 + 1; ++dx)
            picture.Line(tipY + dy)[tipX + dx] = kOutsideTheKeys;
    return picture;
}

// The list as a capture of the game's area shows it: cut after five GRFIDs
// by the area's edge, inside a frame of another colour when `framed`.
Screenshot CutByTheEdge(bool framed)
{
    const Screenshot area = Framed(Painted(300, 30, kLongList), kFirstSlotStart + kSlotWidth * 5 + 8, 30, 0, 0);
    return framed ? Framed(area, 300, 60, 20, 10) : area;
}

// A reading from pixel 10 with the test key, of one GRFID, that the second
// slot stops: with an all-zero slot (`endsAtZeroSlot`) or a colour outside
// the key. A real list's key starts inside it, at pixel 27: its odd-numbered
// key pixels are the reading's samples, its own samples fall between them.
Screenshot ListInsideAnEarlierReading(bool endsAtZeroSlot)
{
    Screenshot picture(300, 40);
    unsigned char* line = picture.Line(kListLineIndex);
    const DigitKey first = TestKey();
    const uint32_t start = 10, slot = start + kFirstSlotStart, stop = slot + kSlotWidth;
    std::copy(first.begin(), first.end(), line + start);
    // The earlier reading's first slot: digits 0, 1, 3, ..., 13.
    line[slot] = first[0];
    DigitKey second;
    const unsigned char newColours[] = {60, 70, 80, 90, 110, 120, 130, 140};
    for (uint32_t digit = 0; digit < kDigitKeyLength - 1; ++digit) {
        const uint32_t pixel = slot + 1 + digit;
        second[digit] = digit % 2 == 0 ? newColours[digit / 2] : first[digit];
        line[pixel] = second[digit];
    }
    // The earlier reading's second slot starts at `stop`.
    second[kDigitKeyLength - 1] = endsAtZeroSlot ? first[0] : kOutsideTheKeys;
    line[stop] = second[kDigitKeyLength - 1];
    if (endsAtZeroSlot)
        for (uint32_t i = 1; i < kDigitsPerGrfid; ++i)
            line[stop + kSampleStep * i] = first[0];
    // The real list on the pixels between.
    const uint32_t realStart = slot + 1;
    std::vector<uint32_t> grfids = kList;
    grfids.push_back(0);  // its all-zero slot
    for (size_t n = 0; n < grfids.size(); ++n) {
        unsigned char painted[kSlotWidth];
        PaintGrfidSlot(painted, second, grfids[n]);
        for (uint32_t i = 0; i < kSlotWidth; i += kSampleStep) {
            const uint32_t pixel = realStart + kFirstSlotStart + kSlotWidth * static_cast<uint32_t>(n) + i;
            line[pixel] = painted[i];
            if (pixel + 1 >= stop + kSlotWidth)
                line[pixel + 1] = 99;
        }
    }
    return picture;
}

// Two copies of the list on line 21 of a flat picture, the second from
// pixel 150: as strong as each other.
Screenshot TwoListsOnALine()
{
    Screenshot picture(300, 30);
    std::fill(picture.pixels.begin(), picture.pixels.end(), 40);
    PaintListLine(picture.Line(kListLineIndex), 150, TestKey(), kList);
    PaintListLine(picture.Line(kListLineIndex) + 150, picture.width - 150, TestKey(), kList);
    return picture;
}

// The tests' list at scale 2 from pixel 0, and at scale 1 from pixel 200 on
// the same top row: each as strong as the other.
Screenshot ListsOfTwoScalesOnALine()
{
    Screenshot picture(300, 30);
    std::fill(picture.pixels.begin(), picture.pixels.end(), 40);
    std::vector<unsigned char> list(80, 40);
    PaintListLine(list.data(), static_cast<uint32_t>(list.size()), TestKey(), kList);
    for (uint32_t x = 0; x < 2 * list.size(); ++x)
        for (uint32_t y = kListLineIndex; y < kListLineIndex + 2; ++y)
            picture.Line(y)[x] = list[x / 2];
    PaintListLine(picture.Line(kListLineIndex) + 200, picture.width - 200, TestKey(), kList);
    return picture;
}

// Rows of readings, long and short by turns, and a list two rows below
// them at their alignment, its key inside what they read.
Screenshot ReadingsAboveAList()
{
    const Screenshot readings = AlternatingReadings(400, 3);
    Screenshot picture(400, 12);
    for (uint32_t y = 0; y < readings.height; ++y)
        std::copy_n(readings.Line(y), readings.width, picture.Line(2 + y));
    PaintListLine(picture.Line(8) + 144, picture.width - 144, TestKey(), kList);
    return picture;
}

// A list of two GRFIDs and no all-zero slot on line 21, then the tests'
// list with the same key colours in reverse order: the first list's reading
// goes on through the second, whose key starts a whole number of slots in.
Screenshot ListAfterAListOfTheKeyReversed()
{
    Screenshot picture(300, 30);
    unsigned char* line = picture.Line(kListLineIndex);
    const uint32_t second = kFirstSlotStart + 2 * kSlotWidth;
    PaintListLine(line, second, TestKey(), {0x4D470110, 0x12345678});
    DigitKey reversed = TestKey();
    std::reverse(reversed.begin(), reversed.end());
    PaintListLine(line + second, picture.width - second, reversed, kList);
    return picture;
}

// The test key turned by `blocks`: digit d has the colour of its digit d + blocks.
DigitKey TurnedTestKey(uint32_t blocks)
{
    const DigitKey key = TestKey();
    DigitKey turned;
    for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit)
        turned[digit] = key[(digit + blocks) % kDigitKeyLength];
    return turned;
}

// A list from pixel 1, after a pixel of its key's last colour, as a list
// painted over a picture whose colour is one of the key's: read from pixel
// 0, its key is whole too, the last colour first, and the list's odd pixels
// give one GRFID in that key, cut short by a colour outside it. That reading
// comes first.
Screenshot ListAfterItsKeysLastColour()
{
    Screenshot picture(200, 30);
    unsigned char* line = picture.Line(kListLineIndex);
    const DigitKey key = TestKey();
    const DigitKey fromPixel0 = TurnedTestKey(kDigitKeyLength - 1);
    line[0] = key[kDigitKeyLength - 1];
    PaintListLine(line + 1, picture.width - 1, key, {0x40CAFE12, 0x12345678, 0xCAFEF00D});
    // The reading from pixel 0 samples pixel 16, its key's digit 0, and then
    // the list's odd pixels.
    unsigned char slot[kSlotWidth];
    PaintGrfidSlot(slot, fromPixel0, 0x9B3E21C0);
    for (uint32_t i = kSampleStep; i < kSlotWidth; i += kSampleStep)
        line[kFirstSlotStart + i] = slot[i];
    line[kFirstSlotStart + kSlotWidth] = 99;
    return picture;
}

// The first list's reading on through the second: the second's key, its
// GRFIDs with every digit d read as 15 - d, its all-zero slot as F's.
const std::vector<uint32_t> kReadOnThroughTheReversedKey = {0x4D470110, 0x12345678, 0xDF9B5713, ~kList[0],
                                                            ~kList[1],  ~kList[2],  0xFFFFFFFF};

// A list whose first digit is 0, its odd pixels the digits of other GRFIDs
// in its key turned by one block: read from the key's second pixel, the
// wrong pixel, its key is whole and the line gives those other GRFIDs, each
// digit apart from the rows around.
Screenshot ListWithAnotherOneBlockOn()
{
    Screenshot picture(200, 30);
    unsigned char* line = picture.Line(kListLineIndex);
    const DigitKey key = TestKey();
    const DigitKey turned = TurnedTestKey(1);
    const std::vector<uint32_t> grfids = {0x40CAFE12, 0x12345678, 0xCAFEF00D, 0};
    const std::vector<uint32_t> others = {0x9B3E21C7, 0x46E08A3D, 0x6D1C4F82, 0};
    std::copy(key.begin(), key.end(), line);
    for (uint32_t n = 0; n < grfids.size(); ++n) {
        unsigned char slot[kSlotWidth], other[kSlotWidth];
        PaintGrfidSlot(slot, key, grfids[n]);
        PaintGrfidSlot(other, turned, others[n]);
        for (uint32_t i = 0; i < kSlotWidth; i += kSampleStep) {
            line[kFirstSlotStart + kSlotWidth * n + i] = slot[i];
            line[kFirstSlotStart + kSlotWidth * n + i + 1] = other[i];
        }
    }
    return picture;
}

// A list of two GRFIDs without a zero digit at scale 3 in a frame, its
// first key block the frame's colour but for the last pixel of its top row:
// the key's first block there is a run of one pixel, not of three.
Screenshot FirstKeyBlockOnePixelWide()
{
    constexpr uint32_t kLeft = 8, kTop = 10, kScale = 3;
    constexpr unsigned char kFrame = 7;
    Screenshot picture =
        Framed(Painted(200, 30, {0x12345678, 0x9B3E21C7}), 620, 120, kLeft, kTop, kScale, kFrame);
    const uint32_t line = kTop + kScale * kListLineIndex;
    for (uint32_t y = line; y < line + kScale; ++y)
        std::fill_n(picture.Line(y) + kLeft, y == line ? kScale - 1 : kScale, kFrame);
    return picture;
}

// The tests' list at scale 2 in a frame, the colour of its first key block
// going on over the frame to the picture's left edge.
Screenshot FirstKeyColourGoingOnToTheLeft()
{
    constexpr uint32_t kLeft = 8, kTop = 10, kScale = 2;
    Screenshot picture = Framed(Painted(200, 30), 500, 120, kLeft, kTop, kScale);
    for (uint32_t y = kTop + kScale * kListLineIndex; y < kTop + kScale * (kListLineIndex + 1); ++y)
        std::fill_n(picture.Line(y), kLeft, TestKey()[0]);
    return picture;
}

// The tests' list on line 21 without its all-zero slot, then another list
// of the same key whose first digit is the first list's: the first reading
// goes on through the second key, a whole number of slots in.
const std::vector<uint32_t> kListOfTheSameKey = {0x9D3E21C7, 0x46E08A3D};
Screenshot AnotherListOfTheSameKeyAfterIt()
{
    Screenshot picture(300, 30);
    const uint32_t second = kFirstSlotStart + kSlotWidth * static_cast<uint32_t>(kList.size());
    PaintListLine(picture.Line(kListLineIndex), second, TestKey(), kList);
    PaintListLine(picture.Line(kListLineIndex) + second, picture.width - second, TestKey(), kListOfTheSameKey);
    return picture;
}

// The tests' list, each odd pixel of its first slot the colour of the digit
// after it: every sample of that slot but the first the second pixel of a
// run.
Screenshot FirstSlotDigitsTwoPixelsWide()
{
    Screenshot picture = Painted(200, 30);
    unsigned char* line = picture.Line(kListLineIndex);
    for (uint32_t x = kFirstSlotStart + 1; x < kFirstSlotStart + kSlotWidth; x += kSampleStep)
        line[x] = line[x + 1];
    return picture;
}

const FinderCase kCases[] = {
    {"at line 21 in true colour", Painted(200, 30), Found{21, 0, 1, kList, 0}},
    {"its first slot's digits two pixels wide", FirstSlotDigitsTwoPixelsWide(), Found{21, 0, 1, kList, 0}},
    // The first slot's last digit 0, the farthest from its key block a digit can be.
    {"its first slot ending in its only 0", Painted(200, 30, {0x12345607, 0xCAFEF00D}),
     Found{21, 0, 1, {0x12345607, 0xCAFEF00D}, 0}},
    // Its first digit F: the key's last block's colour goes on one pixel more.
    {"its first digit the key's last", Painted(200, 30, {0x4F3A21C7, 0xCAFEF00D}),
     Found{21, 0, 1, {0x4F3A21C7, 0xCAFEF00D}, 0}},
    {"in a frame at an offset", Framed(Painted(200, 30), 320, 90, 8, 31), Found{52, 8, 1, kList, 0}},
    {"at scale 2", Framed(Painted(200, 30), 500, 120, 8, 10, 2), Found{52, 8, 2, kList, 0}},
    {"at scale 2, its first key block's colour going on to its left", FirstKeyColourGoingOnToTheLeft(),
     Found{52, 8, 2, kList, 0}},
    {"at scale 3", Framed(Painted(150, 25), 480, 100, 5, 3, 3), Found{66, 5, 3, kList, 0}},
    {"at scale 4", Framed(Painted(150, 25), 640, 110, 2, 0, 4), Found{84, 2, 4, kList, 0}},
    {"touching the right edge", Framed(Painted(120, 30), 180, 40, 60, 0), Found{21, 60, 1, kList, 0}},
    // Its key and one GRFID's samples, the narrowest a picture with a list can be.
    {"in a picture as narrow as one GRFID", Cropped(Painted(200, 30, {0x4DE3C9A7}), 0, 0, 31, 30),
     Found{21, 0, 1, {0x4DE3C9A7}, 0, GrfidList::Outcome::LineEnd}},
    // Key starts are looked for in words of 64 pixels: the first of the second.
    {"from pixel 64", Framed(Painted(200, 30), 300, 40, 64, 0), Found{21, 64, 1, kList, 0}},
    // Past the first 128 words of 64 pixels in which a row's key starts are looked for.
    {"in the last pixels of a row 8,320 wide", Framed(Painted(120, 30), 8320, 40, 8200, 0),
     Found{21, 8200, 1, kList, 0}},
    {"ending at the line's end", EndingAtTheLineEnd(1), Found{31, 40, 1, kList, 0, GrfidList::Outcome::LineEnd}},
    {"cut right after its last GRFID", EndingAtTheLineEnd(0), Found{31, 40, 1, kList, 0, GrfidList::Outcome::LineEnd}},
    {"ending in its zero slot at the line's end", EndingAtTheLineEnd(16),
     Found{31, 40, 1, kList, 0, GrfidList::Outcome::ZeroSlot}},
    {"at scale 3 up to a part of a block at the edge", Framed(EndingAtTheLineEnd(1), 3 * 105 + 2, 160, 0, 0, 3),
     Found{93, 120, 3, kList, 0, GrfidList::Outcome::LineEnd}},
    {"the list with more evidence of two", TwoLists({kLongList[4], kLongList[5]}, kLongList),
     Found{60, 0, 1, kLongList, 1}},
    {"the upper of two lists as strong", TwoLists(kList, kList), Found{21, 0, 1, kList, 1}},
    {"the left of two lists as strong on a line", TwoListsOnALine(), Found{21, 0, 1, kList, 1}},
    {"the left of two lists as strong on a line, at a larger scale", ListsOfTwoScalesOnALine(),
     Found{21, 0, 2, kList, 1}},
    {"a gradient's flat run beside a real list", GradientBesideAList(), Found{21, 0, 1, kList, 0}},
    {"one GRFID of few digits on a flat toolbar", Painted(200, 30, {0x3A1B2}), Found{21, 0, 1, {0x3A1B2}, 0}},
    {"cut by a mouse pointer", CutByAPointer(),
     Found{21, 0, 1, {kLongList.begin(), kLongList.begin() + 4}, 0, GrfidList::Outcome::UnknownColour}},
    {"cut by the picture's edge", CutByTheEdge(false),
     Found{21, 0, 1, {kLongList.begin(), kLongList.begin() + 5}, 0, GrfidList::Outcome::LineEnd}},
    {"cut by a frame", CutByTheEdge(true),
     Found{31, 20, 1, {kLongList.begin(), kLongList.begin() + 5}, 0, GrfidList::Outcome::UnknownColour}},
    // The key of a real list starting inside what an earlier reading covered.
    {"inside a reading a colour outside its key stops", ListInsideAnEarlierReading(false), Found{21, 27, 1, kList, 0}},
    {"inside a reading an all-zero slot ends", ListInsideAnEarlierReading(true), Found{21, 27, 1, kList, 0}},
    {"below readings at its alignment on another row", ReadingsAboveAList(), Found{8, 144, 1, kList, 0}},
    // Inside the earlier reading, but with a key of its own: another list.
    {"after a list of its key's colours in reverse order", ListAfterAListOfTheKeyReversed(),
     Found{21, 0, 1, kReadOnThroughTheReversedKey, 1, GrfidList::Outcome::UnknownColour}},
    // The second key, its colours in the first's order, starts the rest of
    // the first reading: read again, it would find nothing new.
    {"followed by another list of its key", AnotherListOfTheSameKeyAfterIt(),
     Found{21, 0, 1, {kList[0], kList[1], kList[2], 0x2064A8EC, kListOfTheSameKey[0], kListOfTheSameKey[1]}, 0}},
    // A key starting inside the key of the list found on its line is that
    // list again: the reading of more GRFIDs stands, and is no other place.
    {"holding another from its key's second pixel", ListWithAnotherOneBlockOn(),
     Found{21, 0, 1, {0x40CAFE12, 0x12345678, 0xCAFEF00D}, 0}},
    {"after a pixel of its key's last colour", ListAfterItsKeysLastColour(),
     Found{21, 1, 1, {0x40CAFE12, 0x12345678, 0xCAFEF00D}, 0}},
    {"a key followed by colours outside it", KeyWithoutList(), std::nullopt},
    {"a key block at scale 2 that is not one colour",
     WithPixel(Framed(Painted(200, 30), 500, 120, 8, 10, 2), 8 + 2 * 5 + 1, 10 + 2 * 21 + 1, 200), std::nullopt},
    {"the first key block at scale 2 not one colour",
     WithPixel(Framed(Painted(200, 30), 500, 120, 8, 10, 2), 8 + 1, 10 + 2 * 21 + 1, 200), std::nullopt},
    {"a key at scale 3 whose first block is one pixel of its top row", FirstKeyBlockOnePixelWide(), std::nullopt},
    {"a key of a repeated colour", WithPixel(Painted(200, 30), 9, kListLineIndex, TestKey()[3]), std::nullopt},
    {"an empty list", Painted(200, 30, {}), std::nullopt},
    // A slot is read only when the line goes on past it.
    {"as wide as a key and a slot", Framed(Painted(200, 30), 16 + 16, 30, 0, 0), std::nullopt},
    {"a pixel wider than a key and a slot", Framed(Painted(200, 30, {0xCAFEF00D}), 16 + 16 + 1, 30, 0, 0),
     Found{21, 0, 1, {0xCAFEF00D}, 0, GrfidList::Outcome::LineEnd}},
    {"no list at all", Screenshot(300, 60), std::nullopt},
    // Pictures cropped to the list: what is around it is all there is to weigh.
    {"the example's list line alone", Cropped(ExampleScreenshot(), 0, kListLineIndex, 640, 1),
     Found{0, 0, 1, ExampleGrfids(), 0}},
    {"the example's list line alone at scale 2",
     Framed(Cropped(ExampleScreenshot(), 0, kListLineIndex, 640, 1), 1280, 2, 0, 0, 2),
     Found{0, 0, 2, ExampleGrfids(), 0}},
    // Its blocks end on the picture's last row: read as the rows run out.
    {"the example's list line alone at the largest scale",
     Framed(Cropped(ExampleScreenshot(), 0, kListLineIndex, 640, 1), 2560, 4, 0, 0, 4),
     Found{0, 0, 4, ExampleGrfids(), 0}},
    {"the example's list on the top row", Cropped(ExampleScreenshot(), 0, kListLineIndex, 640, 8),
     Found{0, 0, 1, ExampleGrfids(), 0}},
    {"the example's list on the bottom row", Cropped(ExampleScreenshot(), 0, 0, 640, kListLineIndex + 1),
     Found{kListLineIndex, 0, 1, ExampleGrfids(), 0}},
    {"a gradient's row alone", Cropped(GradientBesideAList(), 0, 10, 400, 1), std::nullopt},
};

class ListFinderTest : public testing::TestWithParam<FinderCase> {};

TEST_P(ListFinderTest, FindsTheBestListAndWhereItIs)
{
    const FinderCase& c = GetParam();
    const std::optional<Found> found = Find(RgbaPixels(c.picture), c.picture.width);
    ASSERT_EQ(found.has_value(), c.expected.has_value())
        << (found ? "found on line " + std::to_string(found->line) + " from pixel " + std::to_string(found->pixel) +
                        " at scale " + std::to_string(found->scale)
                  : std::string("nothing found"));
    if (!found)
        return;
    EXPECT_EQ(found->line, c.expected->line);
    EXPECT_EQ(found->pixel, c.expected->pixel);
    EXPECT_EQ(found->scale, c.expected->scale);
    EXPECT_EQ(found->grfids, c.expected->grfids);
    EXPECT_EQ(found->others, c.expected->others);
    EXPECT_EQ(found->end, c.expected->end);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ListFinderTest, testing::ValuesIn(kCases));

// A crop of tests/data/lookalikes as the page reads it, `width` pixels a
// row; empty when it cannot be read.
Bytes LookAlike(const char* name, uint32_t& width)
{
    const std::string path = std::string(VELTRASK_TEST_DATA_DIR "/lookalikes/") + name;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    Bytes rgba;
    const RgbaRowSink sink{[&width](uint32_t w, uint32_t) { return (width = w) > 0; },
                           [&](const unsigned char* row) { rgba.insert(rgba.end(), row, row + 4 * width); }};
    ByteSource source(file);
    const Failure result = ReadPngRows(source, sink);
    std::fclose(file);
    return result == Failure::None ? rgba : Bytes{};
}

// The tests' list on line 21, its key's first four colours those of the
// picture's bands around it, as a key taken from the picture's own colours
// has some.
Screenshot PictureKeyed()
{
    Screenshot picture(200, 30);
    DigitKey key = TestKey();
    const unsigned char bands[] = {32, 33, 34, 35};  // the colours of Screenshot's bands
    std::copy(std::begin(bands), std::end(bands), key.begin());
    PaintListLine(picture.Line(kListLineIndex), picture.width, key, kList);
    return picture;
}

// The tests' list on line 21 of a grey picture whose row below the list is
// lighter than the rows above, its key's digit 5 a grey exactly
// kCloseColours from the rows above.
Screenshot OnTwoGreys()
{
    Screenshot picture(200, 30);
    std::fill(picture.pixels.begin(), picture.pixels.end(), 40);
    std::fill(picture.Line(kListLineIndex + 1), picture.Line(kListLineIndex + 2), 41);
    picture.palette[40] = {100, 100, 100};
    picture.palette[41] = {200, 200, 200};
    const auto grey = static_cast<unsigned char>(100 + ListFinder::kCloseColours);
    picture.palette[TestKey()[5]] = {grey, grey, grey};
    picture.PaintList(TestKey(), kList);
    return picture;
}

// The tests' list with each odd pixel of its slots the colour of the digit
// after it: every digit sample the second pixel of a run.
Screenshot DigitsTwoPixelsWide()
{
    Screenshot picture = Painted(200, 30);
    unsigned char* line = picture.Line(kListLineIndex);
    for (uint32_t x = kFirstSlotStart + 1; x + 1 < picture.width; x += kSampleStep)
        line[x] = line[x + 1];
    return picture;
}

// The tests' list from pixel `left` in a frame far from every key colour,
// the first pixel of the row above it palette index `above`, and the pixel
// below its first block not the one above that block: the picture does not
// go on behind it.
Screenshot WithThePixelAboveLeft(uint32_t left, unsigned char above)
{
    Screenshot picture = Framed(Painted(200, 30), 200 + left, 30, left, 0, 1, 99);
    picture.Line(kListLineIndex - 1)[0] = above;
    picture.Line(kListLineIndex + 1)[left] = 99;
    return picture;
}

// Two GRFIDs at scale 2 from pixel 8 of line 52, the picture's right edge
// cutting the odd pixel after the last digit, a new 1. Above that digit's
// block's right half is its very colour; below its left half, the frame's.
Screenshot LastDigitsColourAboveItsRightHalf()
{
    Screenshot picture = Framed(Painted(48, 30, {0x4D470101, 0x1234561F}), 8 + 2 * 47, 120, 8, 10, 2);
    const uint32_t right = picture.width - 1;
    picture.Line(51)[right] = picture.Line(52)[right];
    picture.Line(54)[right - 1] = 7;
    return picture;
}

// The list touching the right edge, from pixel 16, and the row above
// holding its first `blocks` key colours `shift` pixels right of their
// blocks, as the rows of a shallow anti-aliased line hold its shades.
Screenshot KeyColoursShiftedAbove(uint32_t blocks, int32_t shift)
{
    Screenshot picture = Framed(Painted(120, 30), 136, 40, 16, 0);
    for (uint32_t digit = 0; digit < blocks; ++digit)
        picture.Line(kListLineIndex - 1)[static_cast<uint32_t>(16 + shift) + digit] = TestKey()[digit];
    return picture;
}

// As KeyColoursShiftedAbove(8, -16), and the row below holding the colours
// of every key block but the first right under them.
Screenshot KeyBelowButTheFirstBlock()
{
    Screenshot picture = KeyColoursShiftedAbove(8, -16);
    for (uint32_t digit = 1; digit < kDigitKeyLength; ++digit)
        picture.Line(kListLineIndex + 1)[16 + digit] = TestKey()[digit];
    return picture;
}

const std::vector<uint32_t> kFourValues = {0x39C63C96, 0x6C93C369};
const std::vector<uint32_t> kSevenValues = {0x39C1E5C6, 0x5E1C6935};
// kFourValues with 0 for 3: the lowest value is the key's first.
const std::vector<uint32_t> kFourValuesWithZero = {0x09C60C96, 0x6C90C069};

struct EvidenceCase {
    const char* name;
    Bytes rgba;
    uint32_t width, line, pixel, scale;
    int32_t points;
};

void PrintTo(const EvidenceCase& c, std::ostream* out) { *out << c.name; }

// One GRFID, the odd pixels of its slots `filler`.
Screenshot FillerList(unsigned char filler, uint32_t grfid = 0xCAFEF00D)
{
    Screenshot picture(200, 30);
    PaintListLine(picture.Line(kListLineIndex), picture.width, TestKey(), {grfid}, filler);
    return picture;
}

// The tests' list of `grfids`, and in the row below it the colours of the
// `coloursAround` highest digit values they use, a pixel each from pixel 53
// on: beside the all-zero slot, too far from every other sample to change
// how it stands.
Screenshot OwnColoursAround(const std::vector<uint32_t>& grfids, uint32_t coloursAround)
{
    Screenshot picture = Painted(200, 30, grfids);
    uint32_t values = 0;
    for (const uint32_t grfid : grfids)
        for (uint32_t shift = 0; shift < 32; shift += 4)
            values |= 1u << ((grfid >> shift) & 0xF);
    uint32_t pixel = 53;
    for (uint32_t value = kDigitKeyLength; value-- > 0 && pixel < 53 + coloursAround;)
        if (values & (1u << value))
            picture.Line(kListLineIndex + 1)[pixel++] = TestKey()[value];
    return picture;
}

// The example's key with one GRFID, its sixteen colours shades of pink
// `step` levels apart, as an anti-aliased edge's are, all far from the
// grey toolbar.
Screenshot ExampleInShades(unsigned char step)
{
    Screenshot picture = ExampleRepainted({0x4D470101});
    for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit) {
        const auto shade = static_cast<unsigned char>(step * digit);
        picture.palette[picture.Line(kListLineIndex)[digit]] = {250, static_cast<unsigned char>(190 + shade),
                                                                static_cast<unsigned char>(200 + shade)};
    }
    return picture;
}

// The example with two GRFIDs of the digits 3, 5 and 8, whose colours are
// near-black shades within `spread` levels, as a dark dither's are.
Screenshot ExampleInThreeDarkShades(unsigned char spread)
{
    Screenshot picture = ExampleRepainted({0x55358553, 0x85538358});
    const unsigned char* key = picture.Line(kListLineIndex);
    picture.palette[key[3]] = {20, 20, 24};
    picture.palette[key[5]] = {static_cast<unsigned char>(20 + spread), 22, 20};
    picture.palette[key[8]] = {22, 24, 22};
    return picture;
}

EvidenceCase Place(const char* name, const Screenshot& picture, uint32_t line, uint32_t pixel, uint32_t scale,
                   int32_t points)
{
    return {name, RgbaPixels(picture), picture.width, line, pixel, scale, points};
}

EvidenceCase CropPlace(const char* name, uint32_t line, uint32_t pixel, int32_t points)
{
    uint32_t width = 0;
    Bytes rgba = LookAlike(name, width);
    return {name, std::move(rgba), width, line, pixel, 1, points};
}

// Each place's points, worked out from the rule in ListFinder.h: the
// key's blocks that stand apart, 3 for each new digit apart, 2 with no row
// around and 1 close, nothing for a key whose colours the row above or
// below holds a few pixels along, 1 less for each digit carrying on a step
// or in a GRFID read before it, nothing for the digits of
// several GRFIDs of two values, or of a few values all in the rows around,
// or of values whose colours hardly differ, 2 less for a cut.
const EvidenceCase kEvidenceCases[] = {
    // 16 blocks apart; 19 new digits apart (57); 3 steps (-3).
    Place("the example's list", ExampleScreenshot(), kListLineIndex, 0, 1, 70),
    // One GRFID in the example's key made shades a level apart, 15 across:
    // the 16 blocks apart; its digits, of a key whose colours lie within
    // kCloseColours of one another, earn nothing. Two levels apart, 30
    // across, they earn as in the example's own colours (5).
    Place("one GRFID in shades a level apart", ExampleInShades(1), kListLineIndex, 0, 1, 16),
    Place("one GRFID in shades two levels apart", ExampleInShades(2), kListLineIndex, 0, 1, 21),
    // Two GRFIDs of three values whose colours lie within kCloseColours:
    // the 16 blocks apart, nothing for the digits. With one colour 30
    // levels off, their six new digits apart earn (18).
    Place("two GRFIDs of three dark shades", ExampleInThreeDarkShades(4), kListLineIndex, 0, 1, 16),
    Place("two GRFIDs of three dark shades, one farther off", ExampleInThreeDarkShades(30), kListLineIndex, 0, 1,
          34),
    // No row around: the key earns nothing, the 19 new digits 2 each (38);
    // 3 steps.
    Place("the example's list line alone", Cropped(ExampleScreenshot(), 0, kListLineIndex, 640, 1), 0, 0, 1, 35),
    // One row around is enough for every block and digit to stand apart.
    Place("the example's list on the top row", Cropped(ExampleScreenshot(), 0, kListLineIndex, 640, 8), 0, 0, 1,
          70),
    Place("the example's list on the bottom row", Cropped(ExampleScreenshot(), 0, 0, 640, kListLineIndex + 1),
          kListLineIndex, 0, 1, 70),
    // 16 blocks apart; 13 new digits apart before the pointer (39); 2 steps;
    // the cut (-2).
    Place("a list cut by a mouse pointer", CutByAPointer(), kListLineIndex, 0, 1, 51),
    // 16 blocks apart; 8 new digits apart (24); 2 steps.
    Place("a list touching the right edge", Framed(Painted(120, 30), 180, 40, 60, 0), kListLineIndex, 60, 1, 38),
    Place("a list at scale 2", Framed(Painted(200, 30), 500, 120, 8, 10, 2), 52, 8, 2, 38),
    // As the list at the right edge; 7 of its key's colours a key's width
    // along the row above, from the row's first pixel, are too few to be
    // the picture's line, 8 are: the key earns nothing.
    Place("a list with 7 key colours shifted left above it", KeyColoursShiftedAbove(7, -16), kListLineIndex, 16, 1,
          38),
    Place("a list with 8 key colours shifted left above it", KeyColoursShiftedAbove(8, -16), kListLineIndex, 16, 1,
          22),
    // The same a key's width to the right, over the first GRFID: the key
    // earns nothing, and its new 4 and 7, their colours a few pixels along
    // above them now, are only close (-4).
    Place("a list with 8 key colours shifted right above it", KeyColoursShiftedAbove(8, 16), kListLineIndex, 16, 1,
          18),
    // The 8 to the left, with the row below holding the colours of all its
    // blocks but the first right under them: one block apart, and nothing
    // for the key still; the digits as before.
    Place("a list with one block apart and 8 key colours shifted above it", KeyBelowButTheFirstBlock(), kListLineIndex,
          16, 1, 22),
    // At the right edge, where no pixel is right of a block, those over its
    // right half are looked at: 16 blocks apart; 5 new digits apart (15); 1
    // step; the last digit, new, earns nothing with its own colour there.
    Place("the last digit's colour above its block's right half", LastDigitsColourAboveItsRightHalf(), 52, 8, 2, 30),
    // As the list at the right edge but for its four band-coloured blocks:
    // two the colour of a pixel just above or below them, two over one band
    // going on above and below them, which stand apart. 14 blocks apart.
    Place("a list keyed with the picture's colours", PictureKeyed(), kListLineIndex, 0, 1, 36),
    // As the list at the right edge but for its first block (palette index
    // 5), which the pixel above and left of it is close to (index 6, within
    // kCloseColours), or is its very colour two pixels along: 15 blocks apart.
    Place("a list from pixel 1, a close colour above and left of it", WithThePixelAboveLeft(1, 6), kListLineIndex, 1,
          1, 37),
    Place("a list from pixel 2, its first block's colour two pixels along above", WithThePixelAboveLeft(2, 5),
          kListLineIndex, 2, 1, 37),
    // 15 blocks apart, digit 5's only close; its digits as the list's at
    // the right edge (22).
    Place("a list on two greys", OnTwoGreys(), kListLineIndex, 0, 1, 37),
    // 16 blocks apart; no digit new, each the pixel left of it again; 2 steps.
    Place("a list whose digits are two pixels wide", DigitsTwoPixelsWide(), kListLineIndex, 0, 1, 14),
    // 16 blocks apart; two GRFIDs of the digits 7 and F: nothing for them.
    Place("a list of two GRFIDs of two digit values", Painted(200, 30, {0x7777F77F, 0x77F7F777}), kListLineIndex,
          0, 1, 16),
    // As the list at the right edge (38), then the same three GRFIDs again,
    // each read before: their 24 digits cost 1 each.
    Place("a list whose GRFIDs come round again", Painted(200, 30, {0x4D470101, 0x12345678, 0xCAFEF00D, 0x4D470101,
          0x12345678, 0xCAFEF00D}), kListLineIndex, 0, 1, 14),
    // As the list at the right edge (38), then 9B3E21C7: its new digits B,
    // E, 3 and 7 apart (12), its C carrying on a step, and the all-zero
    // slot's first digit new after it (3), 52 in all; then the first GRFID
    // again, four slots on: its 8 digits cost 1 each, and the all-zero
    // slot's first digit, now after a 0, is not new.
    Place("a list whose first GRFID comes again four slots on", Painted(200, 30, {0x4D470101, 0x12345678,
          0xCAFEF00D, 0x9B3E21C7, 0x4D470101}), kListLineIndex, 0, 1, 41),
    // 16 blocks apart; two GRFIDs of the four digit values 3, 6, 9 and C,
    // each of whose colours is in the row below: nothing for their digits.
    Place("two GRFIDs of four values, their colours around", OwnColoursAround(kFourValues, 4), kListLineIndex, 0,
          1, 16),
    // The same with the colour of the value 3 not around: 16 blocks apart;
    // 11 new digits apart (33), a twelfth the 3 6 of four samples before
    // read again; 3 steps.
    Place("two GRFIDs of four values, three of their colours around", OwnColoursAround(kFourValues, 3),
          kListLineIndex, 0, 1, 46),
    // The same with 0 for 3: the colour of the value 0, the key's first, is
    // the one not around, so the digits still earn (26 here, as the rule
    // counts these GRFIDs' new digits and steps) beside the 16 blocks.
    Place("two GRFIDs of four values with 0, three of their colours around", OwnColoursAround(kFourValuesWithZero, 3),
          kListLineIndex, 0, 1, 42),
    // The colour of the value 3 just past the reading's all-zero slot, in
    // the row below: not around the reading, and the digits earn as before.
    Place("two GRFIDs of four values, the fourth colour just past them", WithPixel(OwnColoursAround(kFourValues, 3),
          kFirstSlotStart + 3 * kSlotWidth, kListLineIndex + 1, TestKey()[3]), kListLineIndex, 0, 1, 46),
    // On the picture's top row the row below is enough: it lacks the
    // colour of the value 3, and the digits earn as before.
    Place("two GRFIDs of four values on the top row, three of their colours below",
          Cropped(OwnColoursAround(kFourValues, 3), 0, kListLineIndex, 200, 8), 0, 0, 1, 46),
    // With no row around, nothing tells so few values from the picture's
    // own: the key and the digits earn nothing.
    Place("two GRFIDs of four values alone", Cropped(OwnColoursAround(kFourValues, 0), 0, kListLineIndex, 200, 1), 0,
          0, 1, 0),
    // Seven values are more than a few, though each colour is around: 16
    // blocks apart; 13 new digits apart (39).
    Place("two GRFIDs of seven values, their colours around", OwnColoursAround(kSevenValues, 7), kListLineIndex, 0,
          1, 55),
    // One GRFID of the digits 1, 8 and E over and over, as a glyph or a
    // tile repeats: 16 blocks apart; its first 1, 8 and E new and apart (9),
    // and the all-zero slot's first digit (3); each of its other five is,
    // with the one before it, what was read three samples back (the first
    // 1 after the key's E): nothing.
    Place("one GRFID of three digits over and over", Painted(200, 30, {0x811EE881}), kListLineIndex, 0, 1, 28),
    // Two GRFIDs of the digits C, 5, 8 and D to the line's end, whose new
    // digits are three 5s, one colour sprinkled over another, and an 8 with
    // its very colour just above it, which earns nothing: the key's 16
    // points alone.
    Place("two GRFIDs whose new digits that earn are one value",
          WithPixel(Painted(48, 30, {0x5C8CCCC5, 0xDCCCC5CD}), 22, kListLineIndex - 1, TestKey()[8]), kListLineIndex, 0,
          1, 16),
    Place("one GRFID whose zeros follow far digits", FillerList(99), kListLineIndex, 0, 1, 24),
    // As the one before, but every odd pixel the key's digit 1: each of its
    // two zeros that followed a far digit is now followed by the key's
    // block after its own, the picture going on, and is not new (-6).
    Place("the same, each zero followed by the key's 1", FillerList(TestKey()[1]), kListLineIndex, 0, 1, 18),
    // One GRFID whose E follows a far digit, each odd pixel the key's F: 16
    // blocks apart; the new digits 4, 0, C and 0 apart (12); the E is
    // followed by the key's last block, the one after its own, and is not new.
    Place("one GRFID whose E is followed by the key's F", FillerList(TestKey()[15], 0x4DE3C00D), kListLineIndex, 0,
          1, 28),
    // The same with its last digit an E, the picture's last pixel the odd
    // one after it, the key's F: that E is not new either.
    Place("one GRFID to the edge whose last E is followed by the key's F",
          Cropped(FillerList(TestKey()[15], 0x4DE3C0E5), 0, 0, kFirstSlotStart + kSlotWidth, 30), kListLineIndex, 0, 1,
          28),
    // 5 blocks apart, and a sixth but for its own colour three pixels
    // along the row below; but the row below has 8 of the key's colours
    // right under their blocks, the icons going on: the key earns nothing.
    // One new digit, the colour around it.
    CropPlace("kicad-main-toolbar.png", 4, 8, 0),
    // 4 blocks apart; 11 GRFIDs repeating the one before (-88).
    CropPlace("kicad-library-tables-menu.png", 4, 6, -84),
    // 12 blocks apart; 4 steps of a ramp.
    CropPlace("kicad-page-property.png", 5, 6, 8),
    // No block apart; 6 steps.
    CropPlace("oxygen-im-aim.png", 5, 8, -6),
    // 12 blocks apart; 3 new digits apart (9), a fourth what was read
    // four samples back; the cut.
    CropPlace("mate-caja-list-view.png", 3, 4, 19),
    // 15 blocks apart; 3 new digits apart and 1 close (10), 6 more followed
    // by the key's next block, the picture going on; the cut.
    CropPlace("doublecmd-hotlist-overview.png", 3, 4, 23),
    // 2 blocks apart; 23 GRFIDs of two values, whose digits may cost but
    // not earn: 8 of them are GRFIDs read before, whose 64 digits cost 1
    // each, more than its new digits would earn (-25); the cut.
    CropPlace("kicad-ja-page-settings.png", 3, 4, -25),
    // A game board's grid, each cell the same 40 samples: 37 GRFIDs that
    // come round every five, the 32 after the first five each one read
    // before, whose 256 digits cost 1 each. 23 when only the four GRFIDs
    // before each counted.
    CropPlace("picmi-uk-game-board.png", 3, 4, -248),
    // Text with coloured fringes: each stroke's colours come again a few
    // pixels along in the rows above and below, which takes 8 of the key's
    // blocks and 5 of the digits from standing apart. 8 blocks apart; 3 new
    // digits apart (9), a fourth what was read four samples back, and 3
    // close (3); 3 steps; the cut.
    CropPlace("kicad-pl-erc-pointers.png", 3, 4, 15),
    // 7 blocks apart; 4 new digits apart (12) and 1 close; the cut.
    CropPlace("kicad-pl-electrical-spacing.png", 3, 4, 18),
    // Text with coloured fringes brought down to a few palette colours,
    // which the rows above and below hold too: 8 blocks apart; 23 GRFIDs of
    // six digit values, each one's colour in the rows around, whose digits
    // earn nothing; to the line's end.
    CropPlace("gnucash-ja-invest-menu.png", 3, 4, 8),
    // The same: 3 blocks apart; 22 GRFIDs of three digit values.
    CropPlace("gnucash-ja-accounts-menu.png", 3, 4, 3),
    // Subpixel text again: the key from a glyph, and its digits a glyph
    // "0" and the same "0" again: 10 blocks apart; 3 new digits apart (9);
    // 2 more the 0's of four samples before; the cut.
    CropPlace("gnucash-ja-refund-digits.png", 3, 4, 17),
    // A dithered flat bar: 12 blocks apart; 11 GRFIDs of the bar's 6 and
    // its specks, whose only new digits are the one speck colour A: they
    // earn nothing; the cut.
    CropPlace("okular-bookmarks-dithered.png", 3, 4, 10),
    // A wire-frame plot's anti-aliased line brought down to 256 colours:
    // the key is the line's shades, 13 of which the row above holds 8
    // pixels to the left, so it earns nothing (11 of its blocks stand
    // apart); new digits of five values, where other lines cross it, apart
    // (16); the cut.
    CropPlace("maxima-parametric-wireframe.png", 3, 16, 14),
};

// The line read from (`pixel`, `line`): each sample's digit in the key
// that starts there, kDigitKeyLength for a colour outside it.
Bytes DigitsRead(const ListFinder::Colour* line, uint32_t width, uint32_t pixel, uint32_t scale)
{
    ListFinder::Colour key[kDigitKeyLength];
    for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit)
        key[digit] = line[pixel + scale * digit];
    Bytes digits;
    for (uint32_t x = pixel; x + scale <= width; x += scale)
        digits.push_back(static_cast<unsigned char>(std::find(key, key + kDigitKeyLength, line[x]) - key));
    return digits;
}

class EvidenceTest : public testing::TestWithParam<EvidenceCase> {};

TEST_P(EvidenceTest, IsThePointsOfTheRule)
{
    const EvidenceCase& c = GetParam();
    ASSERT_FALSE(c.rgba.empty());
    const uint32_t height = static_cast<uint32_t>(c.rgba.size() / 4 / c.width);
    const auto row = [&](uint32_t y) {
        return y < height ? reinterpret_cast<const ListFinder::Colour*>(&c.rgba[static_cast<size_t>(y) * c.width * 4])
                          : nullptr;
    };
    const ListFinder::Colour* line = row(c.line);
    const Bytes digits = DigitsRead(line, c.width, c.pixel, c.scale);
    const GrfidList list = DecodeGrfidList(digits.data(), static_cast<uint32_t>(digits.size()), SlotRoom::SamplesOnLine);
    ASSERT_FALSE(list.grfids.empty());
    EXPECT_EQ(ListFinder::Weigh(c.line > 0 ? row(c.line - 1) : nullptr, line, row(c.line + c.scale), c.width, c.pixel,
                                c.scale, digits.data(), list),
              c.points);
}

INSTANTIATE_TEST_SUITE_P(Places, EvidenceTest, testing::ValuesIn(kEvidenceCases));

// Crops of real pictures on which the shape of a list alone was taken for
// one (tests/data/lookalikes/README.md says where each comes from).
class RealLookAlikeTest : public testing::TestWithParam<const char*> {};

TEST_P(RealLookAlikeTest, HoldsNoList)
{
    uint32_t width = 0;
    const Bytes rgba = LookAlike(GetParam(), width);
    ASSERT_FALSE(rgba.empty());
    const std::optional<Found> found = Find(rgba, width);
    EXPECT_FALSE(found.has_value()) << "found on line " << found->line << " from pixel " << found->pixel;
    // Nor does any of its rows alone, with nothing around it.
    for (size_t at = 0; at < rgba.size(); at += size_t{4} * width) {
        const std::optional<Found> inRow = Find(Bytes(rgba.begin() + at, rgba.begin() + at + 4 * width), width);
        EXPECT_FALSE(inRow.has_value()) << "found in row " << at / (4 * width) << " alone from pixel " << inRow->pixel;
    }
}

INSTANTIATE_TEST_SUITE_P(Crops, RealLookAlikeTest,
                         testing::Values("kicad-main-toolbar.png", "kicad-library-tables-menu.png",
                                         "kicad-page-property.png", "oxygen-im-aim.png", "mate-caja-list-view.png",
                                         "doublecmd-hotlist-overview.png", "kicad-ja-page-settings.png",
                                         "kicad-pl-erc-pointers.png", "kicad-pl-electrical-spacing.png",
                                         "gnucash-ja-invest-menu.png", "gnucash-ja-accounts-menu.png",
                                         "gnucash-ja-refund-digits.png", "okular-bookmarks-dithered.png",
                                         "picmi-uk-game-board.png", "maxima-parametric-wireframe.png"));

// The finder decodes every candidate into one list, whose memory may still
// hold the GRFIDs of a longer reading past those of this one: the all-zero
// slot is no GRFID, and repeats none.
TEST(ListFinder, WeighsTheAllZeroSlotAsNoGrfid)
{
    const Screenshot picture = Painted(200, 30);
    const Bytes rgba = RgbaPixels(picture);
    const auto row = [&](uint32_t y) {
        return reinterpret_cast<const ListFinder::Colour*>(&rgba[static_cast<size_t>(y) * picture.width * 4]);
    };
    const Bytes digits = DigitsRead(row(kListLineIndex), picture.width, 0, 1);
    const auto weigh = [&](const GrfidList& list) {
        return ListFinder::Weigh(row(kListLineIndex - 1), row(kListLineIndex), row(kListLineIndex + 1), picture.width,
                                 0, 1, digits.data(), list);
    };
    GrfidList reused;
    const Screenshot longer = Painted(200, 30, {0x9B3E21C7, 0x46E08A3D, 0x6D1C4F82, kList[2], 0xB7A1305E});
    DecodeGrfidList(longer.Line(kListLineIndex), longer.width, reused);
    DecodeGrfidList(picture.Line(kListLineIndex), picture.width, reused);
    ASSERT_EQ(reused.grfids, kList);
    EXPECT_EQ(weigh(reused), weigh(DecodeGrfidList(picture.Line(kListLineIndex), picture.width)));
}

// Where no place holds enough evidence, the best that holds at least the
// floor is kept for a person to check, and a picture with none says so.
TEST(ListFinder, KeepsTheBestPlaceBelowTheEvidenceUnconfirmed)
{
    Screenshot example = ExampleScreenshot();
    DigitKey key;
    std::copy_n(example.Line(kListLineIndex), kDigitKeyLength, key.begin());
    PaintListLine(example.Line(kListLineIndex), example.width, key, {0x4D470101});
    const Bytes rgba = RgbaPixels(example);
    ListFinder finder(example.width);
    for (uint32_t y = 0; y < example.height; ++y)
        finder.AddRow(&rgba[static_cast<size_t>(y) * example.width * 4]);
    finder.Finish();
    EXPECT_FALSE(finder.Found());
    ASSERT_TRUE(finder.HasUnconfirmed());
    const FoundList& place = finder.Unconfirmed();
    EXPECT_EQ(place.line, kListLineIndex);
    EXPECT_EQ(place.pixel, 0u);
    EXPECT_EQ(place.scale, 1u);
    EXPECT_EQ(place.list.grfids, std::vector<uint32_t>{0x4D470101});
    // 16 blocks apart; 2 new digits apart (6); a step (-1).
    EXPECT_EQ(place.evidence, 21);
    EXPECT_EQ(place.samples.size(), size_t{4} * example.width);

    // A list found leaves nothing unconfirmed; nor does a key with no GRFID
    // after it, however apart its blocks, nor a picture with no key.
    for (const Screenshot& picture : {Painted(200, 30), Painted(200, 30, {}), Screenshot(300, 60)}) {
        ListFinder other(picture.width);
        const Bytes pixels = RgbaPixels(picture);
        for (uint32_t y = 0; y < picture.height; ++y)
            other.AddRow(&pixels[static_cast<size_t>(y) * picture.width * 4]);
        other.Finish();
        EXPECT_FALSE(other.HasUnconfirmed());
    }
}

// The line as read, whenever its row leaves the rows the finder keeps: the
// list at scale 2, and on the picture's first row, the first to leave.
TEST(ListFinder, HandsOverTheLineAsReadInTheFilesColours)
{
    const Screenshot pictures[] = {Framed(Painted(200, 30), 500, 120, 8, 10, 2),
                                   Cropped(Painted(200, 30), 0, kListLineIndex, 200, 9)};
    for (const Screenshot& picture : pictures) {
        FoundList best;
        ASSERT_TRUE(Find(RgbaPixels(picture, 128), picture.width, &best).has_value());
        // One sample a block, from the key's first to the picture's edge.
        ASSERT_EQ(best.samples.size(), (picture.width - best.pixel) / best.scale * 4);
        const Bytes rgba = RgbaPixels(picture, 128);
        for (uint32_t i = 0; i < best.samples.size() / 4; ++i) {
            const size_t at = (static_cast<size_t>(best.line) * picture.width + best.pixel + best.scale * i) * 4;
            ASSERT_TRUE(std::equal(rgba.begin() + at, rgba.begin() + at + 4, best.samples.begin() + 4 * i))
                << "line " << best.line << ", sample " << i;
        }
        EXPECT_EQ(best.list.outcome, GrfidList::Outcome::ZeroSlot);
        EXPECT_EQ(best.list.stopPixel, kFirstSlotStart + kSlotWidth * kList.size());
    }
}

// Alpha is part of the colour: a key of one red, green and blue in sixteen
// alphas is a key of sixteen colours.
TEST(ListFinder, ComparesColoursWithTheirAlpha)
{
    const Screenshot picture = Painted(200, 30);
    Bytes rgba = RgbaPixels(picture);
    const DigitKey key = TestKey();
    for (uint32_t x = 0; x < picture.width; ++x) {
        const auto digit = std::find(key.begin(), key.end(), picture.Line(kListLineIndex)[x]);
        if (digit == key.end())
            continue;
        const unsigned char colour[] = {10, 20, 30, static_cast<unsigned char>(100 + 8 * (digit - key.begin()))};
        std::copy_n(colour, 4, rgba.begin() + (static_cast<size_t>(kListLineIndex) * picture.width + x) * 4);
    }
    const std::optional<Found> found = Find(rgba, picture.width);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->grfids, kList);
}

// A row of ever new keys costs in proportion to its width, whatever the
// readings from them: the samples turned into digits, per pixel, do not grow
// with the width.
// How many samples the finder turns into digits searching `picture`.
uint64_t SamplesConvertedIn(const Screenshot& picture)
{
    ListFinder finder(picture.width);
    const Bytes rgba = RgbaPixels(picture);
    for (uint32_t y = 0; y < picture.height; ++y)
        finder.AddRow(&rgba[static_cast<size_t>(y) * picture.width * 4]);
    finder.Finish();
    return finder.SamplesConverted();
}

TEST(ListFinder, ConvertsSamplesInProportionToTheWidth)
{
    const auto convertedPerPixel = [](uint32_t width) {
        const Screenshot picture = AlternatingReadings(width, 2);
        return static_cast<double>(SamplesConvertedIn(picture)) / (static_cast<double>(width) * picture.height);
    };
    const double narrow = convertedPerPixel(1920), wide = convertedPerPixel(7680);
    EXPECT_GT(narrow, 1.0);  // the readings were made
    EXPECT_LT(wide, narrow * 1.1);
}

// A line the same as the one above it stands apart from nothing and is not
// read: rows repeated below the first cost no reading at all.
TEST(ListFinder, ReadsNoLineTheSameAsTheOneAbove)
{
    const uint64_t oneRow = SamplesConvertedIn(AlternatingReadings(1920, 1));
    EXPECT_GT(oneRow, 1920u);
    EXPECT_EQ(SamplesConvertedIn(AlternatingReadings(1920, 5)), oneRow);
}

// A reading turns into digits only the samples the decoding reads, a piece
// at a time: the tests' three GRFIDs lie in the first piece of 64 samples,
// their all-zero slot at sample 64 in the second, up to sample 128; of
// these, every kSampleStep-th from the first slot's first.
TEST(ListFinder, ConvertsOnlyTheDigitSamplesOfThePiecesDecoded)
{
    EXPECT_EQ(SamplesConvertedIn(Painted(200, 30)), (128u - kFirstSlotStart) / kSampleStep);
}

// However often a better place turns up along a row, its samples are copied
// once the row leaves the finder: the copying grows with the picture, not
// with the places found in it.
TEST(ListFinder, CopiesAPlacesSamplesOnceItsRowIsDone)
{
    const auto keptPerPixel = [](uint32_t width) {
        const Screenshot picture = EverLongerLists(width);
        ListFinder finder(picture.width);
        const Bytes rgba = RgbaPixels(picture);
        for (uint32_t y = 0; y < picture.height; ++y)
            finder.AddRow(&rgba[static_cast<size_t>(y) * picture.width * 4]);
        finder.Finish();
        EXPECT_TRUE(finder.Found());
        EXPECT_EQ(finder.Best().samples.size(), 4 * static_cast<size_t>(picture.width - finder.Best().pixel));
        return static_cast<double>(finder.SamplesKept()) / (static_cast<double>(width) * picture.height);
    };
    const double narrow = keptPerPixel(1920), wide = keptPerPixel(7680);
    EXPECT_GT(narrow, 0.0);
    EXPECT_LT(wide, narrow * 1.1);
}

// Three keys at one alignment on a row: the first one's reading stopped by a
// colour of the second key, the second one's reaching the row's end, the
// third key inside both, the second key's colours in another order or, when
// `thirdLikeSecond`, in the same. The keys' even digits are one set of
// colours, which every reading goes on through; between the keys each even
// pixel is their digit 2, so that the only other sixteen different colours
// in a row are each key's first fifteen with the pixel before them.
Screenshot ThreeReadings(bool thirdLikeSecond)
{
    constexpr unsigned char kEven = 100, kFirstOdd = 110, kOdd = 120, kFiller = 130;
    Screenshot picture(400, 3);
    unsigned char* line = picture.Line(1);
    for (uint32_t x = 0; x < picture.width; ++x)
        line[x] = x % 2 == 0 ? kEven + 1 : kFiller;
    const auto paintKey = [line](uint32_t start, unsigned char odd, uint32_t turn) {
        for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit)
            line[start + digit] = static_cast<unsigned char>(digit % 2 == 0 ? kEven + digit / 2
                                                                              : odd + (digit / 2 + turn) % 8);
    };
    paintKey(0, kFirstOdd, 0);
    paintKey(48, kOdd, 0);
    paintKey(96, kOdd, thirdLikeSecond ? 0 : 1);
    line[200] = kOdd;  // outside the first key: its reading stops here
    return picture;
}

// A key inside two earlier readings of its alignment is inside a pattern,
// not a list, and is not read, whatever its colours: it costs what a start
// of the later reading's list would.
TEST(ListFinder, ReadsNoKeyInsideTwoEarlierReadings)
{
    const uint64_t withAKeyOfItsOwn = SamplesConvertedIn(ThreeReadings(false));
    EXPECT_GE(withAKeyOfItsOwn, (200u + 300u) / kSampleStep);  // the first reading up to pixel 200, the second past it
    EXPECT_EQ(withAKeyOfItsOwn, SamplesConvertedIn(ThreeReadings(true)));
}

TEST(ListFinder, FindsNothingInNoise)
{
    const uint32_t width = 500, height = 200;
    std::mt19937 random(7);
    Bytes rgba(static_cast<size_t>(width) * height * 4);
    for (unsigned char& byte : rgba)
        byte = static_cast<unsigned char>(random());
    EXPECT_FALSE(Find(rgba, width).has_value());
    // The same noise with a list painted into it is found.
    Screenshot list = Painted(120, 22);
    const Bytes listRgba = RgbaPixels(list);
    std::copy_n(listRgba.begin() + 21 * 120 * 4, 120 * 4, rgba.begin() + (100 * width + 300) * 4);
    const std::optional<Found> found = Find(rgba, width);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->line, 100u);
    EXPECT_EQ(found->pixel, 300u);
    EXPECT_EQ(found->grfids, kList);
}

}  // namespace
