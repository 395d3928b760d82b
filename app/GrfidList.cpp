/*
 * Turns one row of palette indexes into GRFIDs, then into console text. Decoding inverts the key
 * pixels into a colour-to-digit table and looks up every second pixel of the slots after them. The
 * outcome it sets, with whatever was decoded before a stop, decides which text the formatting
 * gives.
 */
#include "GrfidList.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kFirstSlotStart = kDigitKeyLength;
constexpr uint32_t kSlotWidth = 16;
constexpr uint32_t kSampleStep = 2;
constexpr unsigned kDigitsPerGrfid = 8;
constexpr unsigned kGrfidsPerOutputLine = 6;

constexpr const char* kNotAGrfidList = "\nSeems to be not a valid grfidlist in screenshot\n\n";

bool HasRepeatedColour(const DigitKey& key)
{
    for (size_t a = 0; a < key.size(); ++a)
        for (size_t b = a + 1; b < key.size(); ++b)
            if (key[a] == key[b])
                return true;
    return false;
}

uint32_t ReverseBytes(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

}  // namespace

GrfidList DecodeGrfidList(const unsigned char* line, uint32_t width)
{
    GrfidList list;
    std::copy(line, line + kDigitKeyLength, list.key.begin());
    // Two digits of one colour would overwrite each other in the table below, so such a key is
    // refused before any slot is read.
    if (HasRepeatedColour(list.key)) {
        list.outcome = GrfidList::Outcome::RepeatedColour;
        return list;
    }

    // Which digit each palette index stands for; -1 for colours outside the key.
    std::array<int, 256> digitOfColour;
    digitOfColour.fill(-1);
    for (size_t digit = 0; digit < list.key.size(); ++digit)
        digitOfColour[list.key[digit]] = static_cast<int>(digit);

    // A slot is read only while it starts more than a slot's width before the line's end.
    for (uint32_t slot = kFirstSlotStart; slot + kSlotWidth < width; slot += kSlotWidth) {
        // At width 100 slots start at 16, 32, 48, 64 and 80; at width 96 the last is left out, as
        // 80 + 16 is not below 96.
        uint32_t value = 0;
        for (unsigned i = 0; i < kDigitsPerGrfid; ++i) {
            const int digit = digitOfColour[line[slot + kSampleStep * i]];
            if (digit < 0) {
                // GRFIDs of earlier slots stay in the list; this slot's digits are dropped.
                list.outcome = GrfidList::Outcome::UnknownColour;
                return list;
            }
            // Digits D 4 7 4 1 0 1 0 build 0x0101474D, which the byte reversal below turns into
            // 0x4D470101.
            value |= static_cast<uint32_t>(digit) << (4 * i);
        }
        if (value == 0)
            break;
        // Each pair of samples is one byte, low half first; the bytes come
        // most significant first.
        list.grfids.push_back(ReverseBytes(value));
    }
    return list;
}

std::string FormatGrfidList(const GrfidList& list)
{
    std::string text = "-------- Palette indexes: --------\n";
    char entry[16];
    for (unsigned char colour : list.key) {
        std::snprintf(entry, sizeof entry, "%d ", colour);
        text += entry;
    }
    if (list.outcome == GrfidList::Outcome::RepeatedColour)
        return text + kNotAGrfidList;

    text += "\n----------- GRFID(s): ------------\n";
    for (size_t n = 0; n < list.grfids.size(); ++n) {
        if (n % kGrfidsPerOutputLine == 0)
            text += '\n';
        // Without zero padding, 0x00000101 prints as "101,"; the longest entry takes 10 of the 16
        // bytes, terminator included.
        std::snprintf(entry, sizeof entry, "%X,", static_cast<unsigned>(list.grfids[n]));
        text += entry;
    }
    return text + (list.outcome == GrfidList::Outcome::UnknownColour ? kNotAGrfidList : "\n\n");
}
