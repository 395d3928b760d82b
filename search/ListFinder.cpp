#include "ListFinder.h"

#include <algorithm>
#include <cstring>

namespace veltrask {

namespace {

// A line that can hold a key and one slot's samples after it, in samples.
constexpr uint32_t kShortestList = kFirstSlotStart + kSampleStep * (kDigitsPerGrfid - 1) + 1;
// The digit for a colour outside the key: no key pixel has it.
constexpr unsigned char kOutsideKey = kDigitKeyLength;
// How far before a sample of the first slot its key colour can be.
constexpr uint32_t kFirstSlotReach = kFirstSlotStart + kSampleStep * (kDigitsPerGrfid - 1);
// Samples turned into digits before the first decoding; more as it needs them.
constexpr uint32_t kFirstSamples = 64;
// Farther than any two colours are.
constexpr uint32_t kNothingAround = 256;

// The largest difference of a channel between two colours.
uint32_t ColourDistance(uint32_t a, uint32_t b)
{
    uint32_t largest = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        largest = std::max(largest, x > y ? x - y : y - x);
    }
    return largest;
}

// Whether each of the `count` `colours` is the very colour of some pixel in
// [from, to) of `above` or `below` (null where the picture has no such row).
// With neither row there is nothing to tell them from the picture's own.
bool AllInTheRowsAround(const uint32_t* above, const uint32_t* below, uint32_t from, uint32_t to,
                        const uint32_t* colours, uint32_t count)
{
    if (above == nullptr && below == nullptr)
        return true;
    const uint32_t all = (1u << count) - 1;
    uint32_t seen = 0;
    for (const uint32_t* row : {above, below})
        for (uint32_t pixel = from; row != nullptr && pixel < to && seen != all; ++pixel)
            for (uint32_t i = 0; i < count; ++i)
                seen |= row[pixel] == colours[i] ? 1u << i : 0;
    return seen == all;
}

// Whether the key colours of the digit values in `values` (a bit each) of
// the key at `x` lie within kCloseColours of one another in every channel.
bool ValuesHardlyDiffer(const uint32_t* line, uint32_t x, uint32_t scale, uint32_t values)
{
    uint32_t low[4] = {255, 255, 255, 255}, high[4] = {};
    for (uint32_t value = 0; value < kDigitKeyLength; ++value) {
        if ((values & (1u << value)) == 0)
            continue;
        for (uint32_t channel = 0; channel < 4; ++channel) {
            const uint32_t level = (line[x + scale * value] >> (8 * channel)) & 0xFF;
            low[channel] = std::min(low[channel], level);
            high[channel] = std::max(high[channel], level);
        }
    }
    for (uint32_t channel = 0; channel < 4; ++channel)
        if (high[channel] > low[channel] + ListFinder::kCloseColours)
            return false;
    return true;
}

// Bits [from, from + 64) of `bits`, which has a word to spare after the last
// one read.
uint64_t BitsFrom(const std::vector<uint64_t>& bits, uint32_t from)
{
    const uint32_t word = from / 64, shift = from % 64;
    return shift == 0 ? bits[word] : (bits[word] >> shift) | (bits[word + 1] << (64 - shift));
}

// Sets bits [from, to) of `bits`, a word at a time.
void MarkAll(std::vector<uint64_t>& bits, uint32_t from, uint32_t to)
{
    while (from < to) {
        const uint32_t inWord = std::min<uint32_t>(to - from, 64 - from % 64);
        const uint64_t mask = inWord == 64 ? ~uint64_t{0} : ((uint64_t{1} << inWord) - 1) << (from % 64);
        bits[from / 64] |= mask;
        from += inWord;
    }
}

}  // namespace

// Finding a colour's digit among 16 costs a probe or two here, not 16 comparisons.
bool ListFinder::KeyTable::Fill(const Colour* row, uint32_t x, uint32_t scale)
{
    std::memset(m_digits, kOutsideKey, sizeof m_digits);
    for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit) {
        const Colour colour = row[x + scale * digit];
        uint32_t slot = SlotOf(colour);
        for (; m_digits[slot] != kOutsideKey; slot = (slot + 1) % kSlots)
            if (m_colours[slot] == colour)
                return false;  // two digits of one colour
        m_colours[slot] = colour;
        m_digits[slot] = static_cast<unsigned char>(digit);
    }
    return true;
}

unsigned char ListFinder::KeyTable::DigitOf(Colour colour) const
{
    for (uint32_t slot = SlotOf(colour);; slot = (slot + 1) % kSlots) {
        if (m_digits[slot] == kOutsideKey || m_colours[slot] == colour)
            return m_digits[slot];
    }
}

uint32_t ListFinder::KeyTable::SlotOf(Colour colour)
{
    return (colour * 0x9E3779B1u) >> (32 - kSlotBits);
}

ListFinder::ListFinder(uint32_t width)
    : m_width(width),
      m_rows(static_cast<size_t>(width) * kRowsKept),
      m_waiting(kLargestScale * kRowsKept),
      m_lastSeen(size_t{1} << kHashBits),
      m_pixelsSeen(kFirstSlotReach + 1),  // so that the empty table has seen nothing
      // A bit a pixel, and words to spare for the samples read past the row's last word.
      m_seenRecently(static_cast<size_t>(width) / 64 + 3),
      m_runStarts(static_cast<size_t>(width) / 64 + 3),
      m_digits(width)
{
    // Everything a candidate needs is here before the first row: reading
    // one allocates nothing.
    for (uint32_t scale = 1; scale <= kLargestScale; ++scale) {
        for (uint32_t ring = 0; ring < kRowsKept; ++ring)
            m_waiting[(scale - 1) * kRowsKept + ring].reserve(width / scale + 1);
        m_readings[scale].resize(kSlotWidth * scale);
    }
    m_candidate.grfids.reserve(width / kSlotWidth + 1);
    for (FoundList* place : {&m_best, &m_unconfirmed}) {
        place->list.grfids.reserve(width / kSlotWidth + 1);
        place->samples.reserve(static_cast<size_t>(width) * 4);
    }
}

const ListFinder::Colour* ListFinder::Row(uint32_t y) const
{
    return m_rows.data() + static_cast<size_t>(y % kRowsKept) * m_width;
}

std::vector<uint32_t>& ListFinder::Waiting(uint32_t scale, uint32_t top)
{
    return m_waiting[(scale - 1) * kRowsKept + top % kRowsKept];
}

void ListFinder::AddRow(const unsigned char* rgba)
{
    const uint32_t y = m_rowsGiven++;
    if (y >= kRowsKept)
        CopyWaitingSamples(y - kRowsKept);  // the row this one takes the place of
    std::memcpy(m_rows.data() + static_cast<size_t>(y % kRowsKept) * m_width, rgba, static_cast<size_t>(m_width) * 4);
    m_sameAsAbove[y % kRowsKept] =
        y > 0 && std::memcmp(Row(y), Row(y - 1), static_cast<size_t>(m_width) * sizeof(Colour)) == 0;
    FindKeyShapes(y);
    // Blocks of scale s whose top row is y - s have the row below them now.
    for (uint32_t scale = 1; scale <= kLargestScale && scale <= y; ++scale)
        ReadWaiting(y - scale, scale, true);
}

void ListFinder::Finish()
{
    for (uint32_t scale = 1; scale <= kLargestScale && scale <= m_rowsGiven; ++scale)
        ReadWaiting(m_rowsGiven - scale, scale, false);
    CopyWaitingSamples(kEveryRow);
}

// The key's shape at every scale: sixteen blocks of one colour each, unlike
// their neighbours. At scales from 2 they are the middle fourteen runs of the
// row exactly `scale` pixels long, between two runs at least that long,
// which one walk over the row's runs finds.
//
// At scale 1 busy pictures have that shape almost everywhere, so the walk
// marks two things instead, a bit a pixel: where a run starts (a pixel unlike
// the one before), and each pixel whose colour may be among the
// kFirstSlotReach pixels before it, as every sample of the first slot must
// be. Colours are told apart by a hash there: a colour whose hash another
// had recently counts as seen, so some pixels are marked that need not be,
// and none is missed. The places where both marks line up are then found 64
// pixels at a time.
void ListFinder::FindKeyShapes(uint32_t y)
{
    const Colour* row = Row(y);
    constexpr uint32_t kInnerBlocks = kDigitKeyLength - 2;
    std::fill(m_seenRecently.begin(), m_seenRecently.end(), 0);
    std::fill(m_runStarts.begin(), m_runStarts.end(), 0);
    uint32_t exactRuns[kLargestScale + 1] = {};      // runs of exactly s pixels just before this one
    uint32_t runBeforeThem[kLargestScale + 1] = {};  // the length of the run before those
    for (uint32_t start = 0; start < m_width;) {
        uint32_t end = start + 1;
        while (end < m_width && row[end] == row[start])
            ++end;
        const uint32_t length = end - start;

        if (start > 0)
            m_runStarts[start / 64] |= uint64_t{1} << (start % 64);
        uint32_t& lastSeen = m_lastSeen[(row[start] * 0x9E3779B1u) >> (32 - kHashBits)];
        if (static_cast<uint32_t>(m_pixelsSeen + start - lastSeen) <= kFirstSlotReach)
            m_seenRecently[start / 64] |= uint64_t{1} << (start % 64);
        // The rest of a run has its colour right before it.
        if (length > 1)
            MarkAll(m_seenRecently, start + 1, end);
        lastSeen = m_pixelsSeen + end - 1;

        start = end;
        if (length == 1) {  // most runs of busy pictures: no block at scales from 2
            std::fill(exactRuns + 2, exactRuns + kLargestScale + 1, 0);
            std::fill(runBeforeThem + 2, runBeforeThem + kLargestScale + 1, 1);
            continue;
        }
        for (uint32_t scale = 2; scale <= kLargestScale && scale <= length; ++scale) {
            if (exactRuns[scale] < kInnerBlocks || (exactRuns[scale] == kInnerBlocks && runBeforeThem[scale] < scale))
                continue;
            Waiting(scale, y).push_back(end - length - (kInnerBlocks + 1) * scale);
        }
        for (uint32_t scale = 2; scale <= kLargestScale; ++scale) {
            if (length == scale) {
                ++exactRuns[scale];
            } else {
                exactRuns[scale] = 0;
                runBeforeThem[scale] = length;
            }
        }
    }
    m_pixelsSeen += m_width;

    for (uint32_t word = 0; word * 64 < m_width; ++word) {
        const uint32_t first = word * 64;
        // Bit i: whether pixel first + i can start a key at scale 1.
        uint64_t starts = ~uint64_t{0};
        for (uint32_t digit = 1; digit < kDigitKeyLength; ++digit)
            starts &= BitsFrom(m_runStarts, first + digit);
        for (uint32_t i = 0; i < kDigitsPerGrfid; ++i)
            starts &= BitsFrom(m_seenRecently, first + kFirstSlotStart + kSampleStep * i);
        for (; starts != 0; starts &= starts - 1)
            Waiting(1, y).push_back(first + static_cast<uint32_t>(__builtin_ctzll(starts)));
    }
}

void ListFinder::ReadWaiting(uint32_t top, uint32_t scale, bool hasRowBelow)
{
    std::vector<uint32_t>& waiting = Waiting(scale, top);
    // A line's candidates at a scale are read together, once: the readings
    // of the line before say nothing of this one.
    std::fill(m_readings[scale].begin(), m_readings[scale].end(), FarthestReadings{});
    m_lastKeyEnd[scale] = 0;
    if (m_sameAsAbove[top % kRowsKept]) {
        waiting.clear();
        return;
    }
    const Colour* row = Row(top);
    for (const uint32_t x : waiting) {
        // Inside the key of the last list on this line, a key is that list
        // read from another pixel, which can take its place only where a
        // colour outside that list's key cut it short (ReadCandidate).
        if (x < m_lastKeyEnd[scale] && !m_lastListCut[scale])
            continue;
        if (KeyCanStartAList(row, x, scale) && m_key.Fill(row, x, scale) && FirstSlotIsInKey(row, x, scale) &&
            KeyBlocksAreUniform(top, x, scale) && !IsPassedOver(top, x, scale))
            ReadCandidate(top, x, scale, hasRowBelow);
    }
    waiting.clear();
}

// The cheapest of the tests on a whole candidate, made first.
bool ListFinder::KeyCanStartAList(const Colour* row, uint32_t x, uint32_t scale) const
{
    if ((m_width - x) / scale < kShortestList)
        return false;
    // The first slot's first digit has to be one of the key's colours.
    const Colour first = row[x + scale * kFirstSlotStart];
    for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit)
        if (row[x + scale * digit] == first)
            return true;
    return false;
}

// At least one GRFID is read only if every digit of the first slot is in the key.
bool ListFinder::FirstSlotIsInKey(const Colour* row, uint32_t x, uint32_t scale) const
{
    for (uint32_t i = 0; i < kDigitsPerGrfid; ++i)
        if (m_key.DigitOf(row[x + scale * (kFirstSlotStart + kSampleStep * i)]) == kOutsideKey)
            return false;
    return true;
}

// Every pixel of each block is its colour, in every row: the walk over the
// top row's runs only finds where a key may be.
bool ListFinder::KeyBlocksAreUniform(uint32_t top, uint32_t x, uint32_t scale) const
{
    const Colour* topRow = Row(top);
    for (uint32_t down = 0; down < scale; ++down) {
        const Colour* row = Row(top + down);
        for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit) {
            const uint32_t left = x + scale * digit;
            for (uint32_t dx = 0; dx < scale; ++dx)
                if (row[left + dx] != topRow[left])
                    return false;
        }
    }
    return true;
}

// Two kinds of start are not read, among those a whole number of slots into
// earlier readings of their line:
//  - one inside two of them is inside a pattern that keeps giving keys, not
//    a painted list; reading it would let a row of ever new keys cost its
//    width for every key;
//  - one inside a single earlier reading, with that reading's key, its
//    colours in their order, starts the rest of that list: reading it again
//    would find nothing new.
// A sample inside three readings of one alignment would have the third
// start inside the first two, so each is inside at most two; a reading turns
// at most twice what it reads, or kFirstSamples, into digits. The cost stays
// linear in the picture whatever its rows hold.
bool ListFinder::IsPassedOver(uint32_t top, uint32_t x, uint32_t scale) const
{
    const FarthestReadings& earlier = m_readings[scale][x % (kSlotWidth * scale)];
    if (earlier.second.Covers(x))
        return true;  // and so does the farthest
    if (!earlier.farthest.Covers(x))
        return false;
    const Colour* row = Row(top);
    uint32_t digit = 0;
    while (digit < kDigitKeyLength && row[x + scale * digit] == row[earlier.farthest.start + scale * digit])
        ++digit;
    return digit == kDigitKeyLength;
}

void ListFinder::FarthestReadings::Add(const Reading& reading)
{
    if (reading.end > farthest.end) {
        second = farthest;
        farthest = reading;
    } else if (reading.end > second.end) {
        second = reading;
    }
}

void ListFinder::ReadCandidate(uint32_t top, uint32_t x, uint32_t scale, bool hasRowBelow)
{
    const Colour* row = Row(top);
    const uint32_t samples = (m_width - x) / scale;

    // Digits for the samples the decoding reads, as it reaches them: the
    // key's, which are their own digits, and a slot's every kSampleStep-th.
    // A list that stops early costs only what was read of it.
    static_assert(kFirstSlotStart == kDigitKeyLength, "the first slot follows the key");
    for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit)
        m_digits[digit] = static_cast<unsigned char>(digit);
    uint32_t converted = kFirstSlotStart;
    uint32_t decodedWidth = std::min(samples, kFirstSamples);
    const auto convertUpToDecodedWidth = [&] {
        for (; converted < decodedWidth; converted += kSampleStep)
            m_digits[converted] = m_key.DigitOf(row[x + scale * converted]);
    };
    convertUpToDecodedWidth();
    DecodeGrfidList(m_digits.data(), decodedWidth, m_candidate, SlotRoom::SamplesOnLine);
    while (m_candidate.outcome == GrfidList::Outcome::LineEnd && decodedWidth < samples) {
        decodedWidth = decodedWidth > samples / 2 ? samples : 2 * decodedWidth;
        convertUpToDecodedWidth();
        DecodeMoreOfGrfidList(m_digits.data(), decodedWidth, m_candidate, SlotRoom::SamplesOnLine);
    }
    m_samplesConverted += (converted - kFirstSlotStart) / kSampleStep;
    if (m_candidate.grfids.empty())
        return;
    m_readings[scale][x % (kSlotWidth * scale)].Add(Reading{x, x + scale * m_candidate.stopPixel});
    // A key starting inside the key of the last list on this line is that
    // list read from another pixel, with other digits: not another place.
    // It takes that list's place only where a colour outside that list's
    // key cut it short, and it reads more GRFIDs up to an end of its own:
    // where the picture's colour just before the key is one of the key's,
    // the reading from there comes first, and soon meets a colour outside
    // its key. A list that shows its end stays: read from inside its key,
    // its all-zero slot is no longer all zeros, and the reading runs on
    // past it.
    const auto grfids = static_cast<uint32_t>(m_candidate.grfids.size());
    const bool insideLastList = x < m_lastKeyEnd[scale];
    if (insideLastList &&
        (grfids <= m_lastListGrfids[scale] || m_candidate.outcome == GrfidList::Outcome::UnknownColour))
        return;

    const int32_t evidence = Weigh(top > 0 ? Row(top - 1) : nullptr, row, hasRowBelow ? Row(top + scale) : nullptr,
                                   m_width, x, scale, m_digits.data(), m_candidate);
    if (evidence < kEnoughEvidence) {
        // Kept for a person to check only while no list is found.
        if (!m_found && evidence >= kUnconfirmedEvidence &&
            (!m_hasUnconfirmed || IsBetter(evidence, top, x, scale, m_unconfirmed))) {
            m_hasUnconfirmed = true;
            Keep(m_unconfirmed, evidence, top, x, scale);
        }
        return;
    }
    if (!insideLastList && m_found)
        ++m_others;
    m_lastKeyEnd[scale] = x + scale * kDigitKeyLength;
    m_lastListGrfids[scale] = grfids;
    m_lastListCut[scale] = m_candidate.outcome == GrfidList::Outcome::UnknownColour;
    if (!m_found) {
        m_found = true;
        m_hasUnconfirmed = false;
        m_unconfirmedWaits = false;
    } else if (!IsBetter(evidence, top, x, scale, m_best)) {
        return;
    }
    Keep(m_best, evidence, top, x, scale);
}

void ListFinder::Keep(FoundList& place, int32_t evidence, uint32_t top, uint32_t x, uint32_t scale)
{
    place.line = top;
    place.pixel = x;
    place.scale = scale;
    place.evidence = evidence;
    place.list = m_candidate;
    (&place == &m_best ? m_bestWaits : m_unconfirmedWaits) = true;
}

void ListFinder::CopyWaitingSamples(uint32_t y)
{
    const auto copy = [this, y](FoundList& place, bool& waits) {
        if (!waits || (y != kEveryRow && place.line != y))
            return;
        const Colour* row = Row(place.line);
        const uint32_t samples = (m_width - place.pixel) / place.scale;
        place.samples.resize(static_cast<size_t>(samples) * 4);
        for (uint32_t i = 0; i < samples; ++i)
            std::memcpy(&place.samples[static_cast<size_t>(i) * 4], &row[place.pixel + place.scale * i], 4);
        m_samplesKept += samples;
        waits = false;
    };
    copy(m_best, m_bestWaits);
    copy(m_unconfirmed, m_unconfirmedWaits);
}

bool ListFinder::IsBetter(int32_t evidence, uint32_t top, uint32_t x, uint32_t scale, const FoundList& than)
{
    if (evidence != than.evidence)
        return evidence > than.evidence;
    if (top != than.line)
        return top < than.line;
    if (x != than.pixel)
        return x < than.pixel;
    return scale < than.scale;
}

bool ListFinder::PatternGoesOn(const unsigned char* digits, uint32_t sample)
{
    static_assert(kSampleStep * (kPatternReach + 1) <= kFirstSlotStart, "the samples a period back are read");
    const auto back = [&](uint32_t samples) { return digits[sample - kSampleStep * samples]; };
    for (uint32_t period = kShortestPattern; period <= kPatternReach; ++period)
        if (back(period) == digits[sample] && back(period + 1) == back(1))
            return true;
    return false;
}

bool ListFinder::KeyRepeatsShiftedAround(const Colour* above, const Colour* line, const Colour* below, uint32_t width,
                                         uint32_t x, uint32_t scale)
{
    const int64_t reach = int64_t{kDigitKeyLength} * scale;
    for (const Colour* row : {above, below}) {
        if (row == nullptr)
            continue;
        for (int64_t shift = -reach; shift <= reach; ++shift) {
            uint32_t same = 0;
            // Stops once the blocks left cannot make up the count.
            for (uint32_t digit = 0; digit < kDigitKeyLength && same + kDigitKeyLength - digit >= kShiftedKeyBlocks;
                 ++digit) {
                const int64_t pixel = int64_t{x} + int64_t{scale} * digit + shift;
                same += pixel >= 0 && pixel < width && row[pixel] == line[x + scale * digit];
            }
            if (same >= kShiftedKeyBlocks)
                return true;
        }
    }
    return false;
}

// Whether each GRFID is one read before it: a list holds different GRFIDs,
// a pattern repeats itself every few of them, however many. Sorted with
// their slots, so that the work grows as the list does, not as its square.
std::vector<bool> ListFinder::RepeatedGrfids(const std::vector<uint32_t>& grfids)
{
    std::vector<uint64_t> bySlotAndValue(grfids.size());
    for (size_t slot = 0; slot < grfids.size(); ++slot)
        bySlotAndValue[slot] = uint64_t{grfids[slot]} << 32 | slot;
    std::sort(bySlotAndValue.begin(), bySlotAndValue.end());
    std::vector<bool> repeats(grfids.size());
    for (size_t i = 1; i < bySlotAndValue.size(); ++i)
        if (bySlotAndValue[i] >> 32 == bySlotAndValue[i - 1] >> 32)
            repeats[bySlotAndValue[i] & 0xFFFFFFFF] = true;
    return repeats;
}

int32_t ListFinder::Weigh(const Colour* above, const Colour* line, const Colour* below, uint32_t width, uint32_t x,
                          uint32_t scale, const unsigned char* digits, const GrfidList& list)
{
    const auto at = [&](uint32_t sample) { return x + scale * sample; };
    // How a block stands against the pixels just above and below it: over
    // its left edge, and one pixel to either side.
    enum class Around { Apart, Close, Same, Nothing };
    const auto around = [&](uint32_t sample) {
        const uint32_t left = at(sample), colour = line[left];
        if (above == nullptr && below == nullptr)
            return Around::Nothing;  // a picture no taller than the blocks
        // One colour above and below, not the block's: the picture goes on
        // behind it, however close their colours.
        if (above != nullptr && below != nullptr && above[left] == below[left] && above[left] != colour)
            return Around::Apart;
        uint32_t nearest = kNothingAround;
        for (const Colour* row : {above, below}) {
            if (row == nullptr)
                continue;
            for (uint32_t pixel : {left > 0 ? left - 1 : left, left, std::min(width - 1, left + scale)}) {
                if (row[pixel] == colour)
                    return Around::Same;
                nearest = std::min(nearest, ColourDistance(row[pixel], colour));
            }
        }
        if (nearest <= kCloseColours)
            return Around::Close;
        // Text drawn with coloured fringes repeats a few colours along its
        // strokes, shifted a little from row to row.
        const uint32_t nearbyFrom = left > kNearbyReach * scale ? left - kNearbyReach * scale : 0;
        const uint32_t nearbyTo = std::min(width, left + (kNearbyReach + 1) * scale);
        for (const Colour* row : {above, below})
            if (row != nullptr && std::find(row + nearbyFrom, row + nearbyTo, colour) != row + nearbyTo)
                return Around::Close;
        return Around::Apart;
    };

    int32_t keyPoints = 0;
    for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit)
        keyPoints += around(digit) == Around::Apart;
    // A shallow anti-aliased line gives 16 different shades in a row, and
    // the rows around hold them too, farther along than a stroke's fringes.
    if (keyPoints > 0 && KeyRepeatsShiftedAround(above, line, below, width, x, scale))
        keyPoints = 0;

    // The digit samples read: every slot up to where reading stopped, the
    // all-zero slot included, and none past a colour outside the key. A
    // slot's digits fill it, every kSampleStep samples.
    static_assert(kSampleStep * kDigitsPerGrfid == kSlotWidth, "a slot holds its digits and nothing else");
    const uint32_t slots = static_cast<uint32_t>(list.grfids.size()) +
                           (list.outcome == GrfidList::Outcome::ZeroSlot ? 1 : 0);
    const uint32_t end = list.outcome == GrfidList::Outcome::UnknownColour ? list.stopPixel
                                                                            : kFirstSlotStart + kSlotWidth * slots;
    int32_t digitPoints = 0;
    // The values of the digits that earned points, a bit each.
    uint32_t earningValues = 0;
    // The two digit samples before, the key's last even ones at first.
    uint32_t twoBefore = kDigitKeyLength - 2 * kSampleStep, before = kDigitKeyLength - kSampleStep;
    // One GRFID repeats none: no work, in the commonest reading of all.
    const std::vector<bool> repeats = list.grfids.size() > 1 ? RepeatedGrfids(list.grfids) : std::vector<bool>();
    for (uint32_t sample = kFirstSlotStart; sample < end; sample += kSampleStep) {
        const uint32_t slot = (sample - kFirstSlotStart) / kSlotWidth;
        const uint32_t digit = digits[sample];
        const bool repeatedGrfid = slot < repeats.size() && repeats[slot];
        const bool continuesStep = static_cast<int>(digit) - static_cast<int>(before) ==
                                   static_cast<int>(before) - static_cast<int>(twoBefore);
        const uint32_t step = digit > before ? digit - before : before - digit;
        // The key's own colours in the key's order: the picture going on
        // as it went in the key, not a digit of its own.
        const bool keyGoesOn = digit + 1 < kDigitKeyLength && at(sample + 1) < width &&
                               line[at(sample + 1)] == line[at(digit + 1)];
        if (repeatedGrfid || (digit != before && continuesStep)) {
            digitPoints -= 1;
        } else if (digit != twoBefore && step > kSmoothStep && line[at(sample) - 1] != line[at(sample)] && !keyGoesOn &&
                   !PatternGoesOn(digits, sample)) {
            const Around where = around(sample);
            // With no row around, a new digit has only itself to show.
            const int32_t points = where == Around::Apart     ? kApartWeight
                                   : where == Around::Nothing ? kAloneWeight
                                   : where == Around::Close   ? 1
                                                              : 0;
            digitPoints += points;
            if (points > 0)
                earningValues |= 1u << digit;
        }
        twoBefore = before;
        before = digit;
    }
    // Several GRFIDs of so few digit values are text of one colour on
    // another: their digits earn nothing.
    uint32_t values = 0;
    for (const uint32_t grfid : list.grfids)
        for (uint32_t shift = 0; shift < 32; shift += 4)
            values |= 1u << ((grfid >> shift) & 0xF);
    const auto valueCount = static_cast<uint32_t>(__builtin_popcount(values));
    // A list painted to be read has colours that can be told apart: one
    // GRFID's key (the shades of an anti-aliased edge lie within
    // kCloseColours of one another), and the digits of several GRFIDs of a
    // few values (a dark dither's few near-identical colours).
    constexpr uint32_t kEveryValue = (1u << kDigitKeyLength) - 1;
    if ((list.grfids.size() == 1 && ValuesHardlyDiffer(line, x, scale, kEveryValue)) ||
        (list.grfids.size() >= 2 && valueCount <= kOwnColourValues && ValuesHardlyDiffer(line, x, scale, values)))
        digitPoints = std::min(digitPoints, 0);
    if (list.grfids.size() >= 2 && valueCount <= kFewDigitValues)
        digitPoints = std::min(digitPoints, 0);
    // Several GRFIDs whose every digit that earned is the one value are a
    // colour sprinkled over another, as a dither spreads it: a list's new
    // digits are different values.
    if (list.grfids.size() >= 2 && __builtin_popcount(earningValues) == 1)
        digitPoints = std::min(digitPoints, 0);
    // A list's GRFIDs are different numbers drawn from sixteen colours; a
    // coloured fringe or a dither is a few of the picture's own colours
    // going on, there in the rows around the reading too.
    if (list.grfids.size() >= 2 && valueCount <= kOwnColourValues && digitPoints > 0) {
        Colour colours[kOwnColourValues];
        uint32_t count = 0;
        for (uint32_t value = 0; value < kDigitKeyLength; ++value)
            if (values & (1u << value))
                colours[count++] = line[at(value)];
        if (AllInTheRowsAround(above, below, x, std::min(width, at(end)), colours, count))
            digitPoints = 0;
    }
    // A list shows its end: a reading cut short shows less of itself.
    const int32_t cut = list.outcome == GrfidList::Outcome::UnknownColour ? kCutCost : 0;
    return keyPoints + digitPoints - cut;
}

}  // namespace veltrask
