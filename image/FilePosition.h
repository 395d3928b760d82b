// 64-bit file positions: `long` is 32 bits on Windows, and screenshots can
// be larger than 2 GiB.
#pragma once

#include <cstdint>
#include <cstdio>

// Seeks to `offset` bytes from `origin` (SEEK_SET, SEEK_END); true on success.
bool SeekFile(FILE* file, int64_t offset, int origin);
// The current position, or -1 on failure.
int64_t TellFile(FILE* file);
// The file's size in bytes, leaving the position at the start; -1 on failure.
int64_t FileSizeFromStart(FILE* file);
