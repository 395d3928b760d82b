// The console tool's job, from the command line to the exit code; the
// caller pauses the console before exiting.
#pragma once

#include "list/GrfidList.h"

#include <cstdio>
#include <functional>
#include <string>

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // always after the usage text, or after a failed write

// What a run read on the list line, handed to a caller that shows it (the
// page) while the image is still loaded.
struct ListLineReading {
    const unsigned char* line;  // the list line's palette indexes
    uint32_t width;
    const unsigned char* colours;  // the reader's 256 RGB triples for them; null when the file gave none
    const GrfidList& list;
    // Every line of the image, top first, for showing the whole picture
    // without reading the file again.
    const unsigned char* const* lines;
    uint32_t height;
};
using ListLineObserver = std::function<void(const ListLineReading&)>;

// Recognises, loads and checks the screenshot in `file` (which it takes
// over and closes) and prints its digit key and GRFID list; `observer`, if
// any, sees the decoded line. Returns kExitFailure when the caller must
// show the usage text.
int ExtractGrfidsFromStream(FILE* file, const ListLineObserver& observer = {});

// The whole run: banner, argument check, opening the file, extraction.
// The arguments are UTF-8; on Windows WTF-8, which also carries the lone
// surrogates a file name may hold (see FileAccess.h).
int RunVeltrask(int argc, const char* const argv[], const ListLineObserver& observer = {});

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
