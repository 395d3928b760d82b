// One file in, one answer out: the list the game wrote on line 21, or the
// list found anywhere in the picture, or why there is none. The one road
// for every caller that answers for a file, the page and veltrask-find
// alike.
//
// One probe of the file's first bytes decides the road, and the file is
// decoded once; nothing is printed:
//   - PNG and PCX, the kinds the game saves, have the game's reading of
//     line 21 first. A PNG is decoded row by row, and its rows go both to
//     that reading, for a picture of the game's kind, and to the search,
//     which a list on line 21 that looks painted ends. A PCX, read by the game's own reader, is
//     not searched: only the game writes them, with the list on line 21.
//   - GIF, lossless WebP and BMP are decoded and searched.
//   - JPEG and lossy WebP are refused: their compression changes colours.
#pragma once

#include "PictureKind.h"
#include "image/Failure.h"
#include "list/GrfidList.h"
#include "search/ListFinder.h"
#include "search/Overview.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace veltrask {

enum class AnswerKind {
    Read,         // the game's own list, on line 21
    Found,        // found by the search, with evidence enough that it was painted
    Unconfirmed,  // none for certain: the place most like a list, with too little evidence
    None,         // no list: the picture was read or searched and holds none
    Refused,      // the file was not searched: see the reason
};

// Why an answer is not a whole read or search; Reason::None where it is.
enum class Reason {
    None,
    Empty,           // refused: the file holds no byte
    NotAPicture,     // refused: no kind of picture the tool knows
    Lossy,           // refused: JPEG or lossy WebP, whose compression changed the colours
    UnreadVariant,   // refused: a kind it knows in a variant it does not read (an animation, say)
    Damaged,         // refused: damaged before any row; otherwise damaged after `rowsSearched` lines
    TooLarge,        // refused: more pixels than kSearchPixelLimit
    TooLong,         // refused: a stream longer than StreamByteLimit allows for its picture
    OutOfMemory,     // refused, or out of memory after `rowsSearched` lines
    Unreadable,      // refused: the system could not read the file (its reason in `systemError`)
    PcxNotSearched,  // none: a PCX file is read on line 21 alone, where the game paints the list
};

// Large enough for any screen capture (16384 x 8192), small enough that the
// even lines of an interlaced PNG (4 bytes a pixel), kept while the last
// pass brings the odd ones, fit the page's memory.
constexpr uint32_t kSearchPixelLimit = 1u << 27;

// A stream cannot go back, and the readers go back and forth in a file: it
// is copied into a temporary file first, only as far as its header allows.
// Its first kStreamHeadBytes tell its kind and size. Only a kind that is read
// and searched, of a size that is, has the rest copied, up to
// StreamByteLimit; a stream longer than that is refused as TooLong.
constexpr size_t kStreamHeadBytes = size_t{1} << 20;
// Bytes a picture may hold besides its pixels: colour profiles, text,
// thumbnails, an animation's later frames.
constexpr uint64_t kStreamBytesBesidesPixels = uint64_t{64} << 20;
// The most a kind it reads stores a pixel in: 16-bit RGBA, uncompressed.
constexpr uint64_t kStreamBytesPerPixel = 8;
constexpr uint64_t kStreamByteLimit = uint64_t{1} << 30;
// kStreamBytesBesidesPixels and kStreamBytesPerPixel for each pixel of a
// `width` x `height` picture, at most kStreamByteLimit.
uint64_t StreamByteLimit(uint32_t width, uint32_t height);

// The evidence a list the game's reading finds on line 21 needs to be read
// (see ListFinder::Weigh), far less than a list found elsewhere needs: where
// the game paints its list is known. Lists painted there as the game paints
// them, in 16 colours of the picture's own palette, score 14 or more in
// every 256-colour picture of bench/real-pictures, a sprite sheet's line
// of frames going on above and below it far below 0.
constexpr int32_t kLine21Evidence = 8;

// A list's line as it was read, for drawing it.
struct ShownLine {
    std::vector<unsigned char> rgba;     // each pixel's colour, 4 bytes; empty when the file gave no colours
    std::vector<unsigned char> indexes;  // each pixel's palette index; empty for a line found by colour
    GrfidList list;
};

struct ListAnswer {
    AnswerKind kind = AnswerKind::Refused;
    Reason reason = Reason::None;
    int systemError = 0;  // Unreadable: the system's error number
    // Where a decoder stopped on an error, its own words for it (libpng's).
    std::string decoderMessage;

    PictureKind format = PictureKind::Unknown;
    uint32_t width = 0;   // the picture's size, where known
    uint32_t height = 0;

    // The game's reading of line 21, for PNG and PCX files; what it decoded
    // there, whatever it holds, where it decoded anything.
    LineReading lineReading = LineReading::NotGameKind;
    bool lineRead = false;
    ShownLine line21;

    // Read, Found, Unconfirmed: the list and its place. `line` is the top
    // row of its blocks, `pixel` the left edge of its first key block, each
    // pixel of the list a `scale` x `scale` block; `list` says how reading
    // ended and where (in pixels of the line read, one every `scale`).
    uint32_t line = 0;
    uint32_t pixel = 0;
    uint32_t scale = 1;
    ShownLine atPlace;
    // Found, Unconfirmed: its evidence against the evidence a list needs,
    // and how many other places held a list.
    int32_t evidence = 0;
    int32_t enoughEvidence = ListFinder::kEnoughEvidence;
    uint32_t othersFound = 0;

    // Lines 0 to rowsSearched - 1 were searched; none where no search ran.
    bool searched = false;
    uint32_t rowsSearched = 0;

    // The whole picture small, when asked for.
    Overview overview;
};

// Whether the answer's place is line 21 as the game reads it, decoded to
// GRFIDs but with too little evidence that it was painted to be read.
inline bool IsLine21Unconfirmed(const ListAnswer& answer)
{
    return answer.kind == AnswerKind::Unconfirmed && answer.lineRead && !answer.line21.list.grfids.empty();
}

// Whether the answer has a list at a place: read, found or unconfirmed.
inline bool HasPlace(const ListAnswer& answer)
{
    return answer.kind == AnswerKind::Read || answer.kind == AnswerKind::Found || answer.kind == AnswerKind::Unconfirmed;
}

// What the work on a file has come to, for a caller that shows it.
enum class Progress {
    SearchBegins,  // the picture holds no list the game wrote: the search of the whole picture starts
    Rows,          // some more rows decoded and searched
};

struct FindOptions {
    // Keeps the line read as pixels and the overview, for drawing.
    bool showing = false;
    // Called when the search begins, and now and then as it goes on.
    std::function<void(Progress)> progress;
};

// Takes `file` over (it is closed when this returns) and answers for it.
ListAnswer FindList(FILE* file, const FindOptions& options = {});

// The same for a file by its UTF-8 (on Windows WTF-8) path: a file that
// cannot be opened is refused as Unreadable, and one that is no regular
// file is read as a stream.
ListAnswer FindListInFile(const char* path, const FindOptions& options = {});

// The same for a file's `size` bytes at `bytes`, read where they lie; the
// caller keeps them.
ListAnswer FindListInMemory(const unsigned char* bytes, size_t size, const FindOptions& options = {});

// The same for a stream, read from where it stands, front to back once
// (standard input, a pipe, a FIFO, a device); taken over as FindList takes
// a file.
ListAnswer FindListInStream(FILE* stream, const FindOptions& options = {});

// Names for the codes, as the page and veltrask-find's JSON give them.
const char* AnswerKindName(AnswerKind kind);
const char* ReasonName(Reason reason);
const char* LineReadingName(LineReading reading);
const char* OutcomeName(GrfidList::Outcome outcome);

}  // namespace veltrask
