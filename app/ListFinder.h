// Finds the GRFID list anywhere in a true-colour picture: on any line, from
// any pixel, drawn at scale 1 to 4 (each pixel of the list an s x s block of
// one colour), as window captures, enlarged interfaces and screenshots of
// any colour depth show it. The picture comes one row at a time; the finder
// keeps only the last few.
//
// A place counts as a list when its 16 key pixels are uniform blocks of 16
// different colours, and the line read from it (one sample every s pixels,
// each colour turned into its digit, any other colour into a value outside
// the key) decodes to at least one GRFID and ends at an all-zero slot or at
// the line's end.
#pragma once

#include "GrfidList.h"

#include <cstdint>
#include <vector>

struct FoundList {
    uint32_t line = 0;   // the top row of the list's blocks
    uint32_t pixel = 0;  // the left edge of the first key block
    uint32_t scale = 1;
    // The line as it was read, 4 bytes (red, green, blue, alpha) a sample:
    // one sample every `scale` pixels from `pixel` up to the picture's edge.
    std::vector<unsigned char> samples;
    // The samples' digits decoded; its key is the digits themselves.
    GrfidList list;
};

class ListFinder {
public:
    static constexpr uint32_t kLargestScale = 4;

    // For a picture `width` pixels wide.
    explicit ListFinder(uint32_t width);

    // The next row, top first: `width` pixels of 4 bytes, red, green, blue, alpha.
    void AddRow(const unsigned char* rgba);

    // The best list in the rows given so far: the most GRFIDs, then the
    // topmost, the leftmost, the smallest scale.
    bool Found() const { return m_found; }
    const FoundList& Best() const { return m_best; }
    // How many other places counted as a list. The same list read again from
    // a pixel inside what an earlier reading of that line and scale covered
    // is not another place.
    uint32_t OthersSeen() const { return m_others; }

private:
    using Colour = uint32_t;  // a pixel's 4 bytes, compared as one value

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

    const Colour* Row(uint32_t y) const;
    // Where row `y` has 16 blocks of s pixels in a row, each one colour and
    // unlike its neighbours: the row's candidates, at every scale s.
    void FindKeyShapes(uint32_t y);
    void ReadCandidates(uint32_t top, uint32_t scale, const uint32_t* starts, size_t count);
    bool KeyCanStartAList(const Colour* row, uint32_t x, uint32_t scale) const;
    bool FirstSlotIsInKey(const Colour* row, uint32_t x, uint32_t scale) const;
    bool KeyBlocksAreUniform(uint32_t top, uint32_t x, uint32_t scale) const;
    void ReadCandidate(uint32_t top, uint32_t x, uint32_t scale);
    bool IsBetterThanBest(uint32_t top, uint32_t x, uint32_t scale) const;

    uint32_t m_width;
    uint32_t m_rowsGiven = 0;
    std::vector<Colour> m_rows;  // the last kLargestScale rows, a ring
    // Candidates waiting for the rows below their top row, per scale from 2
    // and ring row.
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
    // Per scale: on which line, and up to which pixel, a reading that found
    // GRFIDs went. A start inside that is the same list read again, shifted.
    uint32_t m_readLine[kLargestScale + 1] = {};
    uint32_t m_readUpTo[kLargestScale + 1] = {};
    std::vector<unsigned char> m_digits;  // a candidate's samples as digits
    KeyTable m_key;                       // the candidate's
    GrfidList m_candidate;                // reused for every candidate
    bool m_found = false;
    FoundList m_best;
    uint32_t m_others = 0;
};
