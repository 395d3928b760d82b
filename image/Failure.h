// Why a decoder stopped: one list for every format's decoder and for the
// console's readers, and what the reading of line 21 came to. Each road
// adds only what it alone can refuse.
#pragma once

namespace veltrask {

enum class Failure {
    None,
    NotThisKind,    // the file does not start as the decoder's format
    UnreadVariant,  // of its format, but a variant it does not read (an animation, bits or planes the game never saves)
    Damaged,        // damaged or cut short; the rows handed over, top first, were complete
    ReadError,      // the system could not read the file
    OutOfMemory,    // the rows handed over were complete
};

// What the game's reading of line 21 came to, by whoever reads it.
enum class LineReading {
    Decoded,          // the line was decoded: its list may still be empty or no list at all
    NotGameKind,      // neither PNG nor PCX, the kinds the game saves
    UnsupportedKind,  // a PNG or PCX of another kind than the game saves
    Damaged,          // damaged or cut short before the line
    ReadFailed,       // the system could not read the file
    OutOfMemory,
    TooSmall,         // loaded, but too small to hold the list line
};

// The reading of line 21 where decoding the lines down to it stopped so.
constexpr LineReading LineReadingAfter(Failure failure)
{
    switch (failure) {
    case Failure::None: return LineReading::Decoded;
    case Failure::NotThisKind: return LineReading::NotGameKind;
    case Failure::UnreadVariant: return LineReading::UnsupportedKind;
    case Failure::ReadError: return LineReading::ReadFailed;
    case Failure::OutOfMemory: return LineReading::OutOfMemory;
    case Failure::Damaged: break;
    }
    return LineReading::Damaged;
}

}  // namespace veltrask
