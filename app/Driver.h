// The console tool's job, from the command line to the exit code; the
// caller pauses the console before exiting.
#pragma once

#include <cstdio>

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // always after the usage text

// Recognises, loads and checks the screenshot in `file` (which it takes
// over and closes) and prints its digit key and GRFID list. Returns
// kExitFailure when the caller must show the usage text.
int ExtractGrfidsFromStream(FILE* file);

// The whole run: banner, argument check, opening the file, extraction.
// The arguments are UTF-8.
int RunVeltrask(int argc, const char* const argv[]);
