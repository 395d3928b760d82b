#include "GrfidList.h"

#include <algorithm>
#include <cstdio>

namespace veltrask {

namespace {

constexpr unsigned kGrfidsPerOutputLine = 6;

constexpr const char* kNotAGrfidList = "\nSeems to be not a valid grfidlist in screenshot\n\n";

// Whether two digits share a colour; if so, where: the first such pair.
bool FindRepeatedColour(const DigitKey& key, uint32_t& first, uint32_t& second)
{
    for (uint32_t a = 0; a < key.size(); ++a)
        for (uint32_t b = a + 1; b < key.size(); ++b)
            if (key[a] == key[b]) {
                first = a;
                second = b;
                return true;
            }
    return false;
}

uint32_t ReverseBytes(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

}  // namespace

GrfidList DecodeGrfidList(const unsigned char* line, uint32_t width, SlotRoom room)
{
    GrfidList list;
    DecodeGrfidList(line, width, list, room);
    return list;
}

void DecodeGrfidList(const unsigned char* line, uint32_t width, GrfidList& list, SlotRoom room)
{
    list.grfids.clear();
    list.repeatedPixel = 0;
    std::copy(line, line + kDigitKeyLength, list.key.begin());
    if (FindRepeatedColour(list.key, list.stopPixel, list.repeatedPixel)) {
        list.outcome = GrfidList::Outcome::RepeatedColour;
        return;
    }
    list.outcome = GrfidList::Outcome::LineEnd;
    list.stopPixel = kFirstSlotStart;
    DecodeMoreOfGrfidList(line, width, list, room);
}

void DecodeMoreOfGrfidList(const unsigned char* line, uint32_t width, GrfidList& list, SlotRoom room)
{
    if (list.outcome != GrfidList::Outcome::LineEnd)
        return;

    // Which digit each palette index stands for; -1 for colours outside the key.
    std::array<signed char, 256> digitOfColour;
    digitOfColour.fill(-1);
    for (size_t digit = 0; digit < list.key.size(); ++digit)
        digitOfColour[list.key[digit]] = static_cast<signed char>(digit);

    // A slot is read only while the line has its last sample, or the pixel
    // after the whole slot, at this many pixels past the slot's start.
    const uint32_t reach = room == SlotRoom::PixelAfter ? kSlotWidth : kSampleStep * (kDigitsPerGrfid - 1);
    uint32_t slot = list.stopPixel;
    for (; slot + reach < width; slot += kSlotWidth) {
        uint32_t value = 0;
        for (unsigned i = 0; i < kDigitsPerGrfid; ++i) {
            const uint32_t sample = slot + kSampleStep * i;
            const int digit = digitOfColour[line[sample]];
            if (digit < 0) {
                list.outcome = GrfidList::Outcome::UnknownColour;
                list.stopPixel = sample;
                return;
            }
            value |= static_cast<uint32_t>(digit) << (4 * i);
        }
        if (value == 0) {
            list.outcome = GrfidList::Outcome::ZeroSlot;
            list.stopPixel = slot;
            return;
        }
        // Each pair of samples is one byte, low half first; the bytes come
        // most significant first.
        list.grfids.push_back(ReverseBytes(value));
    }
    list.stopPixel = slot;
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
        std::snprintf(entry, sizeof entry, "%X,", static_cast<unsigned>(list.grfids[n]));
        text += entry;
    }
    return text + (list.outcome == GrfidList::Outcome::UnknownColour ? kNotAGrfidList : "\n\n");
}

}  // namespace veltrask
