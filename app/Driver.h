// The console tool's job, from the command line to the exit code; the
// caller pauses the console before exiting.
#pragma once

#include <cstdio>
#include <string>

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // always after the usage text, or after a failed write

// Recognises, loads and checks the screenshot in `file` (which it takes
// over and closes) and prints its digit key and GRFID list. Returns
// kExitFailure when the caller must show the usage text.
int ExtractGrfidsFromStream(FILE* file);

// The whole run: banner, argument check, opening the file, extraction.
// The arguments are UTF-8; on Windows WTF-8, which also carries the lone
// surrogates a file name may hold (see FileAccess.h).
int RunVeltrask(int argc, const char* const argv[]);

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
