// The finder against a plain search of every place. The input's first byte
// chooses the width (1 to 224 pixels, then 256 to 1,248 in steps of 32, wide
// enough for patterns of keys to repeat); every further byte is one pixel, a
// palette index given the test palette's colour, so that small inputs can
// hold lists. What the finder reports must be a list where it says, decoded
// the same when that line is sampled at that scale, weighed the same, and
// the best of all the places the plain search counts; where it reports
// none, the place it keeps unconfirmed must be the best of those that reach
// the floor.
#include "ScreenshotFixtures.h"
#include "search/ListFinder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

using namespace veltrask;

namespace {

struct Place {
    uint32_t line, pixel, scale;
    GrfidList list;
    int32_t evidence;
};

struct Picture {
    uint32_t width, height;
    Bytes rgba;

    uint32_t At(uint32_t x, uint32_t y) const
    {
        uint32_t colour;
        std::memcpy(&colour, &rgba[(static_cast<size_t>(y) * width + x) * 4], 4);
        return colour;
    }
};

// The line from (x, y) at `scale` as digits of its first 16 samples, or
// nothing where those are not 16 uniform blocks of different colours.
std::optional<Bytes> DigitsAt(const Picture& picture, uint32_t x, uint32_t y, uint32_t scale)
{
    if (y + scale > picture.height || x + scale * kDigitKeyLength > picture.width)
        return std::nullopt;
    uint32_t key[kDigitKeyLength];
    for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit) {
        key[digit] = picture.At(x + scale * digit, y);
        for (uint32_t dy = 0; dy < scale; ++dy)
            for (uint32_t dx = 0; dx < scale; ++dx)
                if (picture.At(x + scale * digit + dx, y + dy) != key[digit])
                    return std::nullopt;
        for (uint32_t earlier = 0; earlier < digit; ++earlier)
            if (key[earlier] == key[digit])
                return std::nullopt;
    }
    Bytes digits;
    for (uint32_t sample = x; sample + scale <= picture.width; sample += scale) {
        const uint32_t* digit = std::find(key, key + kDigitKeyLength, picture.At(sample, y));
        digits.push_back(static_cast<unsigned char>(digit - key));
    }
    return digits;
}

// The evidence of a place, worked out from the rule as ListFinder.h states
// it, apart from the finder's own code.
int32_t PlainEvidence(const Picture& picture, uint32_t x, uint32_t y, uint32_t scale, const Bytes& digits,
                      const GrfidList& list)
{
    const auto channelDistance = [&](uint32_t a, uint32_t ay, uint32_t b, uint32_t by) {
        uint32_t largest = 0;
        for (uint32_t channel = 0; channel < 4; ++channel) {
            const int first = picture.rgba[(static_cast<size_t>(ay) * picture.width + a) * 4 + channel];
            const int second = picture.rgba[(static_cast<size_t>(by) * picture.width + b) * 4 + channel];
            largest = std::max<uint32_t>(largest, static_cast<uint32_t>(std::abs(first - second)));
        }
        return largest;
    };
    // The rows just outside the blocks.
    std::vector<uint32_t> around;
    if (y > 0)
        around.push_back(y - 1);
    if (y + scale < picture.height)
        around.push_back(y + scale);
    // 3 for a block apart from the pixels around it, 2 for close to them, 1
    // for the same as one of them, 0 for no row around.
    const auto standing = [&](uint32_t sample) {
        const uint32_t left = x + scale * sample;
        if (around.empty())
            return 0;
        if (around.size() == 2 && picture.At(left, around[0]) == picture.At(left, around[1]) &&
            picture.At(left, around[0]) != picture.At(left, y))
            return 3;
        uint32_t nearest = 255;
        for (const uint32_t row : around)
            for (const uint32_t pixel : {left == 0 ? 0 : left - 1, left, std::min(picture.width - 1, left + scale)})
                nearest = std::min(nearest, channelDistance(pixel, row, left, y));
        if (nearest == 0)
            return 1;
        // Its own colour a few blocks to either side, above or below.
        const uint32_t reach = ListFinder::kNearbyReach * scale;
        for (const uint32_t row : around)
            for (uint32_t pixel = left < reach ? 0 : left - reach; pixel < left + reach + scale && pixel < picture.width;
                 ++pixel)
                if (picture.At(pixel, row) == picture.At(left, y))
                    return 2;
        return nearest > ListFinder::kCloseColours ? 3 : 2;
    };

    int32_t keyPoints = 0;
    for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit)
        if (standing(digit) == 3)
            ++keyPoints;
    // Half the key's colours or more in a row around, where the key has
    // them but for one shift of up to the key's width: the key earns nothing.
    const int reach = static_cast<int>(kDigitKeyLength * scale);
    for (const uint32_t row : around)
        for (int shift = -reach; shift <= reach; ++shift) {
            uint32_t same = 0;
            for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit) {
                const int pixel = static_cast<int>(x + scale * digit) + shift;
                same += pixel >= 0 && pixel < static_cast<int>(picture.width) &&
                        picture.At(static_cast<uint32_t>(pixel), row) == picture.At(x + scale * digit, y);
            }
            if (same >= ListFinder::kShiftedKeyBlocks)
                keyPoints = 0;
        }
    uint32_t slots = static_cast<uint32_t>(list.grfids.size());
    if (list.outcome == GrfidList::Outcome::ZeroSlot)
        ++slots;
    const bool cut = list.outcome == GrfidList::Outcome::UnknownColour;
    const uint32_t end = cut ? list.stopPixel : kFirstSlotStart + kSlotWidth * slots;
    int32_t digitPoints = 0;
    bool earned[16] = {};
    for (uint32_t sample = kFirstSlotStart; sample < end; sample += kSampleStep) {
        const int digit = digits[sample], before = digits[sample - 2], twoBefore = digits[sample - 4];
        const size_t slot = (sample - kFirstSlotStart) / kSlotWidth;
        // A GRFID read before this one, again.
        const auto grfid = list.grfids.begin() + static_cast<std::ptrdiff_t>(slot);
        const bool sameGrfid = slot < list.grfids.size() && std::find(list.grfids.begin(), grfid, *grfid) != grfid;
        if (sameGrfid || (digit != before && digit - before == before - twoBefore)) {
            --digitPoints;
            continue;
        }
        const uint32_t pixel = x + scale * sample;
        const bool keyAgain = digit < 15 && pixel + scale < picture.width &&
                              picture.At(pixel + scale, y) == picture.At(x + scale * (digit + 1), y);
        // This digit and the one before it, as read a few samples back.
        bool patternAgain = false;
        for (uint32_t period = ListFinder::kShortestPattern; period <= ListFinder::kPatternReach; ++period)
            patternAgain = patternAgain || (digits[sample - 2 * period] == digit &&
                                            digits[sample - 2 * period - 2] == before);
        const bool isNew = digit != twoBefore && std::abs(digit - before) > static_cast<int>(ListFinder::kSmoothStep) &&
                           picture.At(pixel - 1, y) != picture.At(pixel, y) && !keyAgain && !patternAgain;
        if (!isNew)
            continue;
        const int where = standing(sample);
        if (where == 3)
            digitPoints += ListFinder::kApartWeight;
        else if (where == 0)
            digitPoints += ListFinder::kAloneWeight;
        else if (where == 2)
            digitPoints += 1;
        if (where != 1)
            earned[digit] = true;
    }
    // Several GRFIDs whose points all came from digits of one value.
    if (list.grfids.size() >= 2 && std::count(earned, earned + 16, true) == 1 && digitPoints > 0)
        digitPoints = 0;
    bool valueUsed[16] = {};
    for (const uint32_t grfid : list.grfids)
        for (int nibble = 0; nibble < 8; ++nibble)
            valueUsed[(grfid >> (4 * nibble)) & 0xF] = true;
    const auto values = static_cast<uint32_t>(std::count(valueUsed, valueUsed + 16, true));
    if (list.grfids.size() >= 2 && values <= ListFinder::kFewDigitValues && digitPoints > 0)
        digitPoints = 0;
    // A few values, each one's key colour somewhere in a row around the
    // reading, or no row around at all.
    if (list.grfids.size() >= 2 && values <= ListFinder::kOwnColourValues && digitPoints > 0) {
        bool allAround = true;
        for (uint32_t value = 0; value < 16; ++value) {
            if (!valueUsed[value])
                continue;
            bool there = around.empty();
            for (const uint32_t row : around)
                for (uint32_t pixel = x; pixel < std::min(picture.width, x + scale * end); ++pixel)
                    there = there || picture.At(pixel, row) == picture.At(x + scale * value, y);
            allAround = allAround && there;
        }
        if (allAround)
            digitPoints = 0;
    }
    return keyPoints + digitPoints - (cut ? ListFinder::kCutCost : 0);
}

bool IsBetter(const Place& a, const Place& b)
{
    if (a.evidence != b.evidence)
        return a.evidence > b.evidence;
    if (a.line != b.line)
        return a.line < b.line;
    if (a.pixel != b.pixel)
        return a.pixel < b.pixel;
    return a.scale < b.scale;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return -1;
    const uint32_t width = data[0] < 224 ? 1 + data[0] : 256 + 32 * (data[0] - 224u);
    Screenshot indexed(width, static_cast<uint32_t>((size - 1) / width));
    std::copy_n(data + 1, indexed.pixels.size(), indexed.pixels.begin());
    const Picture picture{indexed.width, indexed.height, RgbaPixels(indexed)};

    ListFinder finder(picture.width);
    for (uint32_t y = 0; y < picture.height; ++y)
        finder.AddRow(&picture.rgba[static_cast<size_t>(y) * picture.width * 4]);
    finder.Finish();

    // Every place, line by line and scale by scale from the left. A place
    // is read when its first slot is in its key. Passed over: a key starting
    // inside the key of the last list on the line, and, of the starts a whole
    // number of slots into earlier readings of their line that found GRFIDs,
    // one inside two of them, or inside one with its key, its colours in
    // their order (the same list again).
    std::optional<Place> best, bestBelow;
    uint32_t counted = 0;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t scale = 1; scale <= ListFinder::kLargestScale; ++scale) {
            struct Reading {
                uint32_t start, end;
            };
            // Per alignment, the readings with GRFIDs.
            std::vector<std::vector<Reading>> readings(kSlotWidth * scale);
            uint32_t lastKeyEnd = 0;
            for (uint32_t x = 0; x < picture.width; ++x) {
                if (x < lastKeyEnd)
                    continue;
                const std::optional<Bytes> digits = DigitsAt(picture, x, y, scale);
                if (!digits || digits->size() < kFirstSlotStart + kSampleStep * (kDigitsPerGrfid - 1) + 1)
                    continue;
                const GrfidList list = DecodeGrfidList(digits->data(), static_cast<uint32_t>(digits->size()),
                                                       SlotRoom::SamplesOnLine);
                if (list.outcome == GrfidList::Outcome::UnknownColour && list.stopPixel < kFirstSlotStart + kSlotWidth)
                    continue;  // the first slot is not in the key: nothing was read
                std::vector<Reading>& earlier = readings[x % (kSlotWidth * scale)];
                std::vector<const Reading*> covering;
                for (const Reading& reading : earlier)
                    if (reading.start < x && x < reading.end)
                        covering.push_back(&reading);
                bool passedOver = covering.size() >= 2;
                if (covering.size() == 1) {
                    passedOver = true;
                    for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit)
                        passedOver &= picture.At(x + scale * digit, y) == picture.At(covering[0]->start + scale * digit, y);
                }
                if (passedOver || list.grfids.empty())
                    continue;
                earlier.push_back(Reading{x, x + scale * list.stopPixel});
                const int32_t evidence = PlainEvidence(picture, x, y, scale, *digits, list);
                if (evidence < ListFinder::kEnoughEvidence) {
                    const Place place{y, x, scale, list, evidence};
                    if (evidence >= ListFinder::kUnconfirmedEvidence && (!bestBelow || IsBetter(place, *bestBelow)))
                        bestBelow = place;
                    continue;
                }
                lastKeyEnd = x + scale * kDigitKeyLength;
                ++counted;
                const Place place{y, x, scale, list, evidence};
                if (!best || IsBetter(place, *best))
                    best = place;
            }
        }
    }

    if (finder.Found() != best.has_value())
        std::abort();
    const auto samePlace = [](const FoundList& found, const Place& place) {
        return found.line == place.line && found.pixel == place.pixel && found.scale == place.scale &&
               found.list.grfids == place.list.grfids && found.list.outcome == place.list.outcome &&
               found.list.stopPixel == place.list.stopPixel && found.evidence == place.evidence;
    };
    if (!best) {
        // None found: the place kept unconfirmed is the best with the floor.
        if (finder.HasUnconfirmed() != bestBelow.has_value() ||
            (bestBelow && !samePlace(finder.Unconfirmed(), *bestBelow)))
            std::abort();
        return 0;
    }
    const FoundList& found = finder.Best();
    if (!samePlace(found, *best) || finder.HasUnconfirmed() || finder.OthersSeen() != counted - 1)
        std::abort();
    // The samples handed over are the line's own pixels.
    for (size_t i = 0; i < found.samples.size() / 4; ++i) {
        const uint32_t colour = picture.At(found.pixel + found.scale * static_cast<uint32_t>(i), found.line);
        if (std::memcmp(&found.samples[4 * i], &colour, 4) != 0)
            std::abort();
    }
    return 0;
}
