// Finds the GRFID list anywhere in a true-colour picture: on any line, from
// any pixel, drawn at scale 1 to 4 (each pixel of the list an s x s block of
// one colour), as window captures, enlarged interfaces and screenshots of
// any colour depth show it. The picture comes one row at a time; the finder
// keeps only the last few.
//
// A place is a candidate when its 16 key pixels are uniform blocks of 16
// different colours and the line read from it (one sample every s pixels,
// each colour turned into its digit, any other colour into a value outside
// the key) decodes to at least one GRFID. It ends at an all-zero slot, at
// the picture's edge (every slot whose samples are in the picture is read),
// or, cut, at a colour outside the key (a mouse pointer, the edge of a
// captured region).
//
// Real pictures hold many such places: a gradient or an anti-aliased edge
// gives 16 different colours in a row, and a flat run, a ramp going on or
// a repeated pattern after them decodes to GRFIDs. A candidate counts as a
// list only with enough evidence that it was painted, not taken from the
// picture around it (Weigh). A block stands apart from the rows just above
// and below it when no pixel of theirs over its left edge or one pixel to
// either side is close to its colour (every channel within kCloseColours),
// and none of theirs within kNearbyReach blocks to either side is its very
// colour, or when the pixels straight above and below it are one colour,
// not its own (the picture going on behind the list); it is close when it
// does not stand apart and none of the three nearest pixels is its colour.
// Then:
//   - a key block earns 1 when it stands apart: a list stands apart from
//     the rows around it, a gradient does not. A key at least
//     kShiftedKeyBlocks of whose colours the row above or below holds in
//     their places at one shift of at most the key's width earns nothing:
//     a shallow anti-aliased line's shades, which each row holds a few
//     pixels along from the last;
//   - a digit sample earns kApartWeight when it is new and stands apart;
//     kAloneWeight when new in a picture no taller than the blocks, which
//     has nothing around them to weigh it against; 1 when new and close.
//     New: unlike the sample before and the one before that, more than
//     kSmoothStep digits from the sample before, not the pixel left of it
//     again, not followed by the key block after its own (the picture
//     going on as it went in the key), and not, with the sample before it,
//     the two read kShortestPattern to kPatternReach samples back (a glyph
//     or a tile repeated).
//     A run, a gradient going on and a pattern repeating itself explain
//     their samples: no evidence;
//   - a digit sample costs 1 when it carries on the step of the two before
//     it (a ramp read at every other pixel), and so does every digit of a
//     GRFID that repeats one read before it: a list holds different
//     GRFIDs, a pattern repeats itself every few of them;
//   - two GRFIDs or more that use kFewDigitValues digit values or fewer
//     between them are text of one colour on another: their digits earn
//     nothing, though they may still cost; so do two GRFIDs or more of
//     kOwnColourValues digit values or fewer whose every value's colour is
//     also in the row just above or below the reading (either row, where
//     the picture has it; with neither, nothing tells them from the
//     picture's own): a coloured fringe or a dither is a few of the
//     picture's own colours going on, a list's GRFIDs are different
//     numbers drawn from sixteen colours; and so do two GRFIDs or more
//     whose digits that earn are all one value: one colour sprinkled over
//     another, as a dither spreads it;
//   - a list painted to be read has colours that can be told apart: the
//     digits of one GRFID whose key's 16 colours lie within kCloseColours
//     of one another in every channel (an anti-aliased edge's shades), and
//     those of two GRFIDs or more of kOwnColourValues digit values or fewer
//     whose colours do (a dark dither's few near-identical colours), earn
//     nothing, though they may still cost;
//   - a reading cut by a colour outside the key costs kCutCost: a list
//     shows its end, at its all-zero slot or the picture's edge.
// kEnoughEvidence points make a list. Among lists the most evidence wins,
// then the topmost, the leftmost, the smallest scale. A key starting inside
// the key of a list already found on its line is that list read from
// another pixel: it takes that list's place only where that list was cut
// short by a colour outside its key and it reads more GRFIDs up to an end
// of its own, and is never another place. Nor is a line the same as the one above it:
// none of its blocks stands apart from that row, or is close, so no reading
// from it earns a point.
//
// The figures came from the PNG pictures of Debian packages: documentation
// screenshots, game sprites and tiles, icons, window captures with text
// drawn with subpixel anti-aliasing, and pictures saved with 256 colours,
// dithered or not. How often the rule reports a list where none was painted
// and finds the lists painted into them: doc/search.md, and bench/real-pictures
// for the figures of every set in BENCHMARKS.md.
#pragma once

#include "list/GrfidList.h"

#include <cstdint>
#include <vector>

namespace veltrask {

struct FoundList {
    uint32_t line = 0;   // the top row of the list's blocks
    uint32_t pixel = 0;  // the left edge of the first key block
    uint32_t scale = 1;
    // The line as it was read, 4 bytes (red, green, blue, alpha) a sample:
    // one sample every `scale` pixels from `pixel` up to the picture's edge.
    std::vector<unsigned char> samples;
    // The samples' digits decoded; its key is the digits themselves. A cut
    // list has the outcome UnknownColour, `stopPixel` the sample outside the key.
    GrfidList list;
    int32_t evidence = 0;  // its points, see ListFinder::Weigh
};

class ListFinder {
public:
    static constexpr uint32_t kLargestScale = 4;
    // The evidence rule's figures, described above.
    static constexpr int32_t kEnoughEvidence = 24;
    static constexpr uint32_t kCloseColours = 24;
    static constexpr uint32_t kSmoothStep = 2;
    static constexpr int32_t kApartWeight = 3;
    static constexpr int32_t kAloneWeight = 2;
    static constexpr uint32_t kFewDigitValues = 2;
    static constexpr uint32_t kOwnColourValues = 6;
    static constexpr uint32_t kShortestPattern = 3;
    static constexpr uint32_t kPatternReach = 4;
    static constexpr uint32_t kNearbyReach = 4;
    static constexpr uint32_t kShiftedKeyBlocks = 8;
    static constexpr int32_t kCutCost = 2;
    // The floor of a place kept unconfirmed: real pictures without a list
    // rarely hold one (see bench/real-pictures: 3 of some 24,000 at 20
    // points, where at 19 a set of 2,800 held 6), and a list of one GRFID
    // of few digits, which can hardly earn more, is shown at its place.
    static constexpr int32_t kUnconfirmedEvidence = 20;

    // For a picture `width` pixels wide.
    explicit ListFinder(uint32_t width);

    // The next row, top first: `width` pixels of 4 bytes, red, green, blue, alpha.
    void AddRow(const unsigned char* rgba);
    // After the last row given: reads the places that were waiting for the
    // row below their blocks, which the picture does not have.
    void Finish();

    // The best list in the rows given so far: the most evidence, then the
    // topmost, the leftmost, the smallest scale. Its samples are there once
    // Finish() has been called.
    bool Found() const { return m_found; }
    const FoundList& Best() const { return m_best; }
    // How many other places counted as a list. The same list read again from
    // a key further on in an earlier reading is not another place.
    uint32_t OthersSeen() const { return m_others; }
    // Where no place counts as a list: whether some place looked like one
    // all the same, with at least kUnconfirmedEvidence points, and the best
    // of those (in the order above), for a person who knows the list to
    // check by eye. Where none did, nothing in the picture looked like a
    // list at all.
    bool HasUnconfirmed() const { return m_hasUnconfirmed; }
    const FoundList& Unconfirmed() const { return m_unconfirmed; }
    // How many samples were turned into digits so far: the search's work,
    // which grows with the picture's size, whatever its rows hold.
    uint64_t SamplesConverted() const { return m_samplesConverted; }
    // How many samples were copied into the places kept: at most each row's
    // width twice (the best place and the one kept unconfirmed), however
    // often a better place turns up.
    uint64_t SamplesKept() const { return m_samplesKept; }

    using Colour = uint32_t;  // a pixel's 4 bytes, compared as one value

    // The evidence points of a candidate from (x, top row `line`) at
    // `scale`, whose samples' digits (kDigitKeyLength for a colour outside
    // the key) decoded as `list`; `above` and `below` are the rows just
    // outside its blocks, null at the picture's edges. Public so that a
    // plain search can weigh places exactly as the finder does.
    static int32_t Weigh(const Colour* above, const Colour* line, const Colour* below, uint32_t width, uint32_t x,
                         uint32_t scale, const unsigned char* digits, const GrfidList& list);

private:
    // Whether the row above or below holds at least kShiftedKeyBlocks of the
    // key's colours where the key has them, shifted by at most its width.
    static bool KeyRepeatsShiftedAround(const Colour* above, const Colour* line, const Colour* below, uint32_t width,
                                        uint32_t x, uint32_t scale);
    // Whether the digit at `sample` and the one before it are those a
    // period of kShortestPattern to kPatternReach digit samples back: a
    // glyph or a tile repeated. Shorter periods are the sample before and
    // the one before that.
    static bool PatternGoesOn(const unsigned char* digits, uint32_t sample);
    // For each GRFID, whether the same was read before it.
    static std::vector<bool> RepeatedGrfids(const std::vector<uint32_t>& grfids);

    // A candidate's 16 key colours and their digits.
    class KeyTable {
    public:
        // False when two of the colours are one.
        bool Fill(const Colour* row, uint32_t x, uint32_t scale);
        // kDigitKeyLength for a colour outside the key.
        unsigned char DigitOf(Colour colour) const;

    private:
        static constexpr uint32_t kSlotBits = 6;
        static constexpr uint32_t kSlots = 1u << kSlotBits;
        static uint32_t SlotOf(Colour colour);

        Colour m_colours[kSlots] = {};
        unsigned char m_digits[kSlots] = {};
    };

    // The rows kept: the one above a block of the largest scale, its rows,
    // and the one below.
    static constexpr uint32_t kRowsKept = kLargestScale + 2;

    const Colour* Row(uint32_t y) const;
    std::vector<uint32_t>& Waiting(uint32_t scale, uint32_t top);
    // Where row `y` has 16 blocks of s pixels in a row, each one colour and
    // unlike its neighbours: the row's candidates, at every scale s.
    void FindKeyShapes(uint32_t y);
    // Reads the candidates whose blocks' top row is `top`, now that the row
    // below them is here (or the picture has ended, `hasRowBelow` false).
    void ReadWaiting(uint32_t top, uint32_t scale, bool hasRowBelow);
    bool KeyCanStartAList(const Colour* row, uint32_t x, uint32_t scale) const;
    bool FirstSlotIsInKey(const Colour* row, uint32_t x, uint32_t scale) const;
    bool KeyBlocksAreUniform(uint32_t top, uint32_t x, uint32_t scale) const;
    bool IsPassedOver(uint32_t top, uint32_t x, uint32_t scale) const;
    void ReadCandidate(uint32_t top, uint32_t x, uint32_t scale, bool hasRowBelow);
    // Whether a place is better than `than`: the order of Best().
    static bool IsBetter(int32_t evidence, uint32_t top, uint32_t x, uint32_t scale, const FoundList& than);
    // Keeps the candidate just read from (x, top) as `place`. Its samples are
    // copied only when its row is about to leave the rows kept, or at the
    // end: a better place on the same rows costs no copy.
    void Keep(FoundList& place, int32_t evidence, uint32_t top, uint32_t x, uint32_t scale);
    // Copies the samples of each place kept whose row is `y`, or of every
    // one still waiting for them when `y` is kEveryRow.
    static constexpr uint32_t kEveryRow = UINT32_MAX;
    void CopyWaitingSamples(uint32_t y);

    uint32_t m_width;
    uint32_t m_rowsGiven = 0;
    std::vector<Colour> m_rows;  // the last kRowsKept rows, a ring
    // Candidates waiting for the row below their blocks, per scale and ring row.
    std::vector<std::vector<uint32_t>> m_waiting;
    // Where a colour of each hash was last seen, counted in pixels from
    // before the first row's first, modulo 2^32 (so one seen that long ago
    // may count as seen again, which only costs a closer look).
    static constexpr uint32_t kHashBits = 12;
    std::vector<uint32_t> m_lastSeen;
    uint32_t m_pixelsSeen;
    // A bit per pixel of the newest row: whether its colour was seen in the
    // kFirstSlotReach pixels before it, and whether it starts a run.
    std::vector<uint64_t> m_seenRecently;
    std::vector<uint64_t> m_runStarts;
    // The readings that found GRFIDs on the line being read, per scale: for
    // each start modulo a slot's width in pixels, the two that reach
    // farthest, each from its start up to where it stopped. Every earlier
    // reading starts before the start being weighed, so these two are the
    // ones that cover it if any do.
    struct Reading {
        uint32_t start = 0, end = 0;
        bool Covers(uint32_t x) const { return start < x && x < end; }
    };
    struct FarthestReadings {
        Reading farthest, second;
        void Add(const Reading& reading);
    };
    std::vector<FarthestReadings> m_readings[kLargestScale + 1];
    uint32_t m_lastKeyEnd[kLargestScale + 1] = {};  // past the key of the last list on the line, 0 for none
    // While there is one: how many GRFIDs it read, and whether a colour outside its key cut it.
    uint32_t m_lastListGrfids[kLargestScale + 1] = {};
    bool m_lastListCut[kLargestScale + 1] = {};
    bool m_sameAsAbove[kRowsKept] = {};             // per ring row: the same pixels as the row above
    std::vector<unsigned char> m_digits;  // a candidate's samples as digits
    KeyTable m_key;                       // the candidate's
    GrfidList m_candidate;                // reused for every candidate
    bool m_found = false;
    FoundList m_best;
    bool m_hasUnconfirmed = false;
    FoundList m_unconfirmed;
    // Places kept whose samples are not copied yet.
    bool m_bestWaits = false;
    bool m_unconfirmedWaits = false;
    uint32_t m_others = 0;
    uint64_t m_samplesConverted = 0;
    uint64_t m_samplesKept = 0;
};

}  // namespace veltrask
