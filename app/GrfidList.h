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

constexpr unsigned kListLineIndex = 21;
// The smallest screenshot that can show the list line and a few slots.
constexpr uint32_t kMinimumWidth = 100;
constexpr uint32_t kMinimumHeight = kListLineIndex + 1;
constexpr size_t kDigitKeyLength = 16;

using DigitKey = std::array<unsigned char, kDigitKeyLength>;

struct GrfidList {
    enum class Outcome {
        Complete,        // every slot read up to the terminating slot or the line's end
        RepeatedColour,  // two digits share a colour: no list was decoded
        UnknownColour,   // a slot held a colour outside the key: decoding stopped there
    };

    DigitKey key{};
    Outcome outcome = Outcome::Complete;
    std::vector<uint32_t> grfids;  // in the order painted, up to where decoding stopped
};

// Decodes the key and the list from `line`, which holds `width` pixels
// (width >= kDigitKeyLength).
GrfidList DecodeGrfidList(const unsigned char* line, uint32_t width);

// The console text for a decoded list: the key, then the GRFIDs six to an
// output line, or the message for a list that could not be read.
std::string FormatGrfidList(const GrfidList& list);
