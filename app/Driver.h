// The console tool's job, from the command line to the exit code; the
// caller pauses the console before exiting.
#pragma once

#include "image/IIMG.h"
#include "list/GrfidList.h"

#include <cstdio>
#include <functional>
#include <string>

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // always after the usage text, or after a failed write

// What a run loaded, handed to a caller that shows or searches it while
// the image is still loaded (the page, the search): the image, and line 21
// with its decoding, where the image is large enough to be read.
struct ListLineReading {
    const unsigned char* line;  // the list line's palette indexes; null for an image too small
    uint32_t width;
    const unsigned char* colours;  // the reader's 256 RGB triples for them; null when the file gave none
    const GrfidList* list;         // the list line decoded; null with `line`
    // Every line of the image, top first, for showing the whole picture
    // without reading the file again.
    const unsigned char* const* lines;
    uint32_t height;
};
using ListLineObserver = std::function<void(const ListLineReading&)>;

// What the game's own reading of line 21 came to, for a caller that words
// its own answers.
enum class LineReading {
    Read,             // the line was decoded: its list may still be empty or no list at all
    NotGameKind,      // neither PNG nor PCX, the kinds the game saves
    UnsupportedKind,  // a PNG or PCX of another kind than the game saves
    Damaged,          // damaged or cut short
    ReadFailed,       // the system could not read the file
    OutOfMemory,
    TooSmall,         // loaded, but too small to hold the list line
};

// Recognises, loads and checks the screenshot in `file` (which it takes
// over and closes) and prints its digit key and GRFID list; `observer`, if
// any, sees what was loaded. Returns kExitFailure when the caller must show
// the usage text.
int ExtractGrfidsFromStream(FILE* file, const ListLineObserver& observer = {});

// The same with a `reader` (new'd, taken over) the caller chose for the
// file's kind: it prints only what the reader's quietness allows.
LineReading ReadListLine(FILE* file, IIMG* reader, const ListLineObserver& observer = {});

// How the run reads the file it opened: ExtractGrfidsFromStream, or a
// caller's own road that prints what that would (the page's, which reads
// each file once for the console's text and the search alike). It takes
// the file over, and returns kExitFailure when the usage text must follow.
using Extraction = std::function<int(FILE* file)>;

// The whole run: banner, argument check, opening the file, extraction.
// The arguments are UTF-8; on Windows WTF-8, which also carries the lone
// surrogates a file name may hold (see FileAccess.h).
int RunVeltrask(int argc, const char* const argv[], const ListLineObserver& observer = {});
int RunVeltrask(int argc, const char* const argv[], const Extraction& extraction);

// `path` as the tool echoes it, with '?' for what could drive the terminal
// or cannot be shown: every control character (0x01 to 0x1F, 0x7F, and the
// C1 controls U+0080 to U+009F, whether in UTF-8 or as raw bytes 0x80 to
// 0x9F that belong to no UTF-8 sequence) and every lone surrogate of a
// Windows name. Other bytes, UTF-8 included, stay as they are.
std::string EchoablePath(const char* path);

// Flushes standard output; false if this or any earlier write to it failed.
// Keeps the reason of the first failure it sees for CheckOutput.
bool FlushOutput();

// Ends the run's output: flushes standard output and, if any write to it
// failed, says why in one line on standard error (once per run) and returns
// kExitFailure; otherwise returns `exitCode`.
int CheckOutput(int exitCode);
