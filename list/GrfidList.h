// The GRFID list as the game paints it on one line of a screenshot:
// pixels 0 to 15 are the digit key (pixel d has the colour of hex digit d),
// then every 16-pixel slot holds one GRFID as 8 digits on its even pixels.
// A slot whose digits are all 0 ends the list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veltrask {

constexpr unsigned kListLineIndex = 21;
// The smallest screenshot that can show the list line and a few slots.
constexpr uint32_t kMinimumWidth = 100;
constexpr uint32_t kMinimumHeight = kListLineIndex + 1;

// The list line's layout, here and nowhere else: whoever draws or searches
// the line takes it from these.
constexpr size_t kDigitKeyLength = 16;
constexpr uint32_t kFirstSlotStart = kDigitKeyLength;
constexpr uint32_t kSlotWidth = 16;
constexpr uint32_t kSampleStep = 2;  // a slot's digits are on its even pixels
constexpr unsigned kDigitsPerGrfid = 8;

using DigitKey = std::array<unsigned char, kDigitKeyLength>;

// How far along its line a slot is read.
enum class SlotRoom {
    // The game's own reading of line 21: a slot only while a pixel follows
    // it on the line, as the console tool has always read it.
    PixelAfter,
    // Every slot whose samples lie on the line: a picture cut right after
    // a list's last GRFID still shows it whole.
    SamplesOnLine,
};

struct GrfidList {
    enum class Outcome {
        ZeroSlot,        // every slot read up to the all-zero slot that ends the list
        LineEnd,         // every slot read up to the line's end, which has no room for another (see SlotRoom)
        RepeatedColour,  // two digits share a colour: no list was decoded
        UnknownColour,   // a slot held a colour outside the key: decoding stopped there
    };

    DigitKey key{};
    Outcome outcome = Outcome::LineEnd;
    std::vector<uint32_t> grfids;  // in the order painted, up to where decoding stopped
    // Where decoding stopped, for showing it: the first pixel of the all-zero
    // slot, of the slot the line has no room for, the sample outside the
    // key, or the first of two key pixels of one colour.
    uint32_t stopPixel = 0;
    uint32_t repeatedPixel = 0;  // RepeatedColour: the second key pixel of that colour
};

// Decodes the key and the list from `line`, which holds `width` pixels
// (width >= kDigitKeyLength).
GrfidList DecodeGrfidList(const unsigned char* line, uint32_t width, SlotRoom room = SlotRoom::PixelAfter);
// The same into `list`, reusing its memory: for callers that decode many lines.
void DecodeGrfidList(const unsigned char* line, uint32_t width, GrfidList& list,
                     SlotRoom room = SlotRoom::PixelAfter);
// Goes on decoding a list that ended at its line's end, now that `line`
// holds `width` pixels, more than when it was decoded: for callers that read
// a long line a piece at a time, as if it had been decoded whole. Any other
// list has ended and stays as it is.
void DecodeMoreOfGrfidList(const unsigned char* line, uint32_t width, GrfidList& list,
                           SlotRoom room = SlotRoom::PixelAfter);

// The console text for a decoded list: the key, then the GRFIDs six to an
// output line, or the message for a list that could not be read.
std::string FormatGrfidList(const GrfidList& list);

}  // namespace veltrask
