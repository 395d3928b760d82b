// The console tool's job, from the command line to the exit code; the
// caller pauses the console before exiting.
#pragma once

#include "ListLine.h"
#include "list/GrfidList.h"

#include <cstdio>
#include <string>

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // always after the usage text, or after a failed write

// Recognises, loads and checks the screenshot in `file` (which it takes
// over and closes) and prints its digit key and GRFID list; `observer`, if
// any, sees what was loaded. Returns kExitFailure when the caller must show
// the usage text.
int ExtractGrfidsFromStream(FILE* file, const ListLineObserver& observer = {});

// What the tool prints once line 21 is read: the digit key and the GRFID
// list, or why the screenshot could not hold them; nothing for a reading
// that failed in the reader, which printed its own line.
void PrintListLine(const ListLineResult& result);

// The tool's exit code for a file whose line 21 was read so.
int ConsoleExitCode(veltrask::LineReading reading);

// The whole run: banner, argument check, opening the file, extraction.
// The arguments are UTF-8; on Windows WTF-8, which also carries the lone
// surrogates a file name may hold (see FileAccess.h).
int RunVeltrask(int argc, const char* const argv[], const ListLineObserver& observer = {});

// The run `veltrask PATH` makes, with all it would print on standard output
// and error, in the order printed, returned instead: for a caller that
// shows the console's text itself. Prints nothing.
struct ConsoleRun {
    int exitCode;
    std::string text;
};
ConsoleRun RunVeltraskToText(const char* path);

// Flushes standard output; false if this or any earlier write to it failed.
// Keeps the reason of the first failure it sees for CheckOutput.
bool FlushOutput();

// Ends the run's output: flushes standard output and, if any write to it
// failed, says why in one line on standard error (once per run) and returns
// kExitFailure; otherwise returns `exitCode`.
int CheckOutput(int exitCode);
