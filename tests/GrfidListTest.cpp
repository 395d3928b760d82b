/*
 * Checks how one line of palette indexes is decoded into GRFIDs and how the result is printed. A
 * line holds sixteen key colours, where a colour's position is its digit, then slots of sixteen
 * pixels whose even pixels carry the digits. Tests that need odd widths or damaged pixels build
 * the line with ListLine; the others paint a small Screenshot and decode its list line. Either way
 * DecodeGrfidList fills a GrfidList with the GRFIDs, the outcome and the pixel where reading
 * stopped, and FormatGrfidList turns that into the text compared here. Each test builds its own
 * lines, so their order does not matter.
 */
#include "list/GrfidList.h"

#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

using namespace veltrask;

namespace {

using Outcome = GrfidList::Outcome;

// A list line of `width` pixels: the test key, then all-zero slots until painted.
struct ListLine {
    // The width must be at least 16, or copying the key would run past the pixels. Filling with
    // the key's first colour makes every unpainted slot read as zeros, so a list ends by itself
    // after the last painted slot.
    explicit ListLine(uint32_t width) : pixels(width, TestKey()[0])
    { std::copy(key.begin(), key.end(), pixels.begin()); }

    // Paints the sampled digits of one slot, first sample first.
    void PaintDigits(uint32_t slotStart, std::array<unsigned, 8> digits)
    {
        // The last sample lands on slotStart + 14, so the line needs at least slotStart + 15
        // pixels. Odd pixels keep the colour of digit 0, which the decoding does not sample.
        for (unsigned i = 0; i < 8; ++i)
            pixels[slotStart + 2 * i] = key[digits[i]];
    }

    GrfidList Decode(SlotRoom room = SlotRoom::PixelAfter) const
    {
        return DecodeGrfidList(pixels.data(), static_cast<uint32_t>(pixels.size()), room);
    }

    // Kept apart from the pixels: a test may spoil a key pixel, and PaintDigits still paints with
    // the sixteen original colours.
    DigitKey key = TestKey();
    Bytes pixels;
};

// Digits in the order they lie on the line, and the GRFID as printed, with its comma.
struct ByteOrderCase {
    std::array<unsigned, 8> digits;
    const char* printed;
};

TEST(GrfidList, SamplesPairUpIntoBytesMostSignificantFirst)
{
    // In each pair the second sample is the high digit: 4,3 gives 34 and 2,1 gives 12, so the
    // first row prints 34127856. The last row is 00000010 and prints as 10, because leading zeros
    // are dropped.
    const ByteOrderCase cases[] = {
        {{4, 3, 2, 1, 8, 7, 6, 5}, "34127856,"},
        {{1, 0, 2, 0, 3, 0, 4, 0}, "1020304,"},
        {{15, 15, 15, 15, 15, 15, 15, 15}, "FFFFFFFF,"},
        {{0, 1, 0, 0, 0, 0, 0, 0}, "10000000,"},
        {{0, 0, 0, 0, 0, 0, 0, 1}, "10,"},
    };
    for (const ByteOrderCase& c : cases) {
        ListLine line(100);
        line.PaintDigits(16, c.digits);
        const std::string text = FormatGrfidList(line.Decode());
        // The line break before the value matters: without it, a value printed with extra leading
        // zeros would still match.
        EXPECT_NE(text.find("\n" + std::string(c.printed) + "\n\n"), std::string::npos) << text;
    }
}

// The game's reading takes a slot only with a pixel after it; the search
// takes every slot whose eight samples (its even pixels) are on the line.
TEST(GrfidList, ReadsTheSlotsItsRoomRuleLeavesOnTheLine)
{
    // A slot starting at s needs s + 17 pixels under PixelAfter and s + 15 under SamplesOnLine.
    // The slot at 96 is therefore refused at width 112 and read at 113, while the slot at 48 is
    // refused at width 62 and read at 63.
    const struct {
        SlotRoom room;
        uint32_t width;
        size_t slotsRead;
    } cases[] = {
        {SlotRoom::PixelAfter, 100, 5},    {SlotRoom::PixelAfter, 112, 5},    {SlotRoom::PixelAfter, 113, 6},
        {SlotRoom::PixelAfter, 640, 38},   {SlotRoom::PixelAfter, 64, 2},     {SlotRoom::SamplesOnLine, 64, 3},
        {SlotRoom::SamplesOnLine, 62, 2},  {SlotRoom::SamplesOnLine, 63, 3},  {SlotRoom::SamplesOnLine, 31, 1},
        {SlotRoom::SamplesOnLine, 30, 0},  {SlotRoom::SamplesOnLine, 640, 39},
    };
    for (const auto& c : cases) {
        ListLine line(c.width);
        // Paints every slot whose samples fit, even those PixelAfter must refuse, so that the
        // line's end stops the reading and not an all-zero slot.
        for (uint32_t slot = 16; slot + 15 <= c.width; slot += 16)
            line.PaintDigits(slot, {1, 2, 3, 4, 5, 6, 7, 8});
        const GrfidList list = line.Decode(c.room);
        const std::string label = "width " + std::to_string(c.width);
        EXPECT_EQ(list.outcome, Outcome::LineEnd) << label;
        EXPECT_EQ(list.grfids.size(), c.slotsRead) << label;
        // The start of the first slot not read, which can lie past the line: three slots at width
        // 63 give 64.
        EXPECT_EQ(list.stopPixel, 16 + 16 * c.slotsRead) << label;
    }
}

TEST(GrfidList, AnAllZeroSlotEndsTheList)
{
    Screenshot picture(640, 22);
    picture.PaintList(TestKey(), {0x4D470101, 0x12345678});
    picture.PaintGrfid(TestKey(), 64, 0xABCDEF01);  // after the terminator: never read
    const GrfidList list = DecodeGrfidList(picture.Line(kListLineIndex), picture.width);
    EXPECT_EQ(list.outcome, Outcome::ZeroSlot);
    // Two GRFIDs fill pixels 16 to 47, so the all-zero slot starts at 48.
    EXPECT_EQ(list.stopPixel, 48u);
    EXPECT_EQ(list.grfids, (std::vector<uint32_t>{0x4D470101, 0x12345678}));
    EXPECT_EQ(list.key, TestKey());
}

TEST(GrfidList, SevenGrfidsBreakTheLineBeforeTheSeventh)
{
    Screenshot picture(640, 22);
    // The values grow by a digit up to the sixth, so each shows that its leading zeros are
    // dropped.
    picture.PaintList(TestKey(), {1, 0x20, 0x300, 0x4000, 0x50000, 0x600000, 0xFEDCBA98});
    EXPECT_EQ(FormatGrfidList(DecodeGrfidList(picture.Line(kListLineIndex), picture.width)),
              "-------- Palette indexes: --------\n"
              "5 17 42 64 77 100 128 150 191 192 200 215 230 240 250 255 \n"
              "----------- GRFID(s): ------------\n"
              "\n"
              "1,20,300,4000,50000,600000,\n"
              "FEDCBA98,\n"
              "\n");
}

TEST(GrfidList, EveryOutputLineHoldsSixGrfids)
{
    Screenshot picture(640, 22);
    std::vector<uint32_t> grfids;
    // Thirteen is two full output lines and one GRFID over.
    for (uint32_t n = 1; n <= 13; ++n)
        grfids.push_back(n);
    picture.PaintList(TestKey(), grfids);
    const std::string text = FormatGrfidList(DecodeGrfidList(picture.Line(kListLineIndex), picture.width));
    EXPECT_NE(text.find("------------\n\n1,2,3,4,5,6,\n7,8,9,A,B,C,\nD,\n\n"), std::string::npos) << text;
}

TEST(GrfidList, AnEmptyListPrintsOnlyItsHeadingAndEnd)
{
    Screenshot picture(100, 22);
    picture.PaintList(TestKey(), {});
    EXPECT_EQ(FormatGrfidList(DecodeGrfidList(picture.Line(kListLineIndex), picture.width)),
              "-------- Palette indexes: --------\n"
              "5 17 42 64 77 100 128 150 191 192 200 215 230 240 250 255 \n"
              "----------- GRFID(s): ------------\n"
              "\n"
              "\n");
}

TEST(GrfidList, ARepeatedKeyColourIsNoList)
{
    ListLine line(100);
    line.pixels[15] = line.pixels[3];
    // A readable slot after the spoilt key: the empty result must come from refusing the key, not
    // from finding nothing to read.
    line.PaintDigits(16, {1, 2, 3, 4, 5, 6, 7, 8});
    const GrfidList list = line.Decode();
    EXPECT_EQ(list.outcome, Outcome::RepeatedColour);
    // The earlier pixel of the equal pair is the stop, the later one the repeat. Both hold 64,
    // which is why the printed key ends in 64.
    EXPECT_EQ(list.stopPixel, 3u);
    EXPECT_EQ(list.repeatedPixel, 15u);
    EXPECT_TRUE(list.grfids.empty());
    EXPECT_EQ(FormatGrfidList(list),
              "-------- Palette indexes: --------\n"
              "5 17 42 64 77 100 128 150 191 192 200 215 230 240 250 64 \n"
              "Seems to be not a valid grfidlist in screenshot\n"
              "\n");
}

TEST(GrfidList, AColourOutsideTheKeyStopsTheListAtItsSlot)
{
    const struct {
        uint32_t unknownPixel;  // in the list line
        const char* printedBefore;
    } cases[] = {
        {16 + 6, ""},                        // the fourth sample of the first slot
        {48 + 14, "11223344,55667788,\n"},  // the last sample of the third slot
    };
    for (const auto& c : cases) {
        Screenshot picture(640, 22);
        picture.PaintList(TestKey(), {0x11223344, 0x55667788, 0x99AABBCC});
        // Index 33 is none of the key's sixteen. In the second case seven samples of the third
        // GRFID are already read, yet nothing of it is kept.
        picture.Line(kListLineIndex)[c.unknownPixel] = 33;
        const GrfidList list = DecodeGrfidList(picture.Line(kListLineIndex), picture.width);
        EXPECT_EQ(list.outcome, Outcome::UnknownColour);
        EXPECT_EQ(list.stopPixel, c.unknownPixel);
        EXPECT_EQ(FormatGrfidList(list), std::string("-------- Palette indexes: --------\n"
                                                     "5 17 42 64 77 100 128 150 191 192 200 215 230 240 250 255 \n"
                                                     "----------- GRFID(s): ------------\n"
                                                     "\n") +
                                             c.printedBefore +
                                             "Seems to be not a valid grfidlist in screenshot\n"
                                             "\n");
    }
}

// A long line decoded a piece at a time gives what decoding it whole gives,
// however its pieces fall: a colour outside the key, an all-zero slot, or
// the line's end, in the first piece or a later one; and a key with a
// colour twice is no list, however much more of its line there is.
TEST(GrfidList, DecodingMoreOfALineGivesWhatDecodingItWholeGives)
{
    ListLine line(200);
    // The fifth digit is the slot's number, 1 to 11, so no two GRFIDs are equal and a slot skipped
    // or read twice shows up.
    for (uint32_t slot = 16; slot + 15 < 200; slot += 16)
        line.PaintDigits(slot, {slot % 16, 1, 2, 3, slot / 16, 5, 6, 7});
    ListLine cut = line, ended = line, repeated = line;
    // Pixel 100 is the third sample of the slot at 96. A first piece of 100 pixels ends just
    // before that slot can be read, and one of 150 has already stopped there.
    cut.pixels[16 * 6 + 4] = 33;
    ended.PaintDigits(16 * 8, {0, 0, 0, 0, 0, 0, 0, 0});
    repeated.pixels[9] = repeated.pixels[2];
    for (const ListLine* whole : {&line, &cut, &ended, &repeated})
        for (const SlotRoom room : {SlotRoom::PixelAfter, SlotRoom::SamplesOnLine})
            for (const uint32_t first : {20u, 40u, 100u, 150u})
                for (const uint32_t then : {first + 1, first + 30, 200u}) {
                    GrfidList pieces;
                    DecodeGrfidList(whole->pixels.data(), first, pieces, room);
                    // The second length counts from the line's first pixel, not from where the
                    // first piece ended. One pixel more completes no slot here, so that call must
                    // add nothing.
                    DecodeMoreOfGrfidList(whole->pixels.data(), then, pieces, room);
                    const GrfidList once = DecodeGrfidList(whole->pixels.data(), then, room);
                    const std::string label = std::to_string(first) + " then " + std::to_string(then);
                    EXPECT_EQ(pieces.outcome, once.outcome) << label;
                    EXPECT_EQ(pieces.stopPixel, once.stopPixel) << label;
                    EXPECT_EQ(pieces.grfids, once.grfids) << label;
                }
}

// One list decoded over another's leftovers: a caller that reuses its
// GrfidList must not see the earlier decoding.
TEST(GrfidList, DecodingIntoAUsedListStartsAfresh)
{
    ListLine repeated(100);
    repeated.pixels[9] = repeated.pixels[2];
    ListLine three(100);
    for (uint32_t slot : {16u, 32u, 48u})
        three.PaintDigits(slot, {1, 2, 3, 4, 5, 6, 7, 8});

    GrfidList list;
    DecodeGrfidList(three.pixels.data(), 100, list);
    // Follows a reading of three GRFIDs, so any left over would show in the refused list.
    DecodeGrfidList(repeated.pixels.data(), 100, list);
    EXPECT_EQ(list.outcome, Outcome::RepeatedColour);
    EXPECT_TRUE(list.grfids.empty());
    DecodeGrfidList(three.pixels.data(), 100, list);
    EXPECT_EQ(list.outcome, Outcome::ZeroSlot);
    // The refused key had set this to 9; a good key must put it back to 0.
    EXPECT_EQ(list.repeatedPixel, 0u);
    EXPECT_EQ(list.grfids, three.Decode().grfids);
}

}  // namespace
