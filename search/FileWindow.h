// The bytes of a file by their position, through a small window that moves
// only when asked for bytes outside it: walking many small chunks costs a
// read per window, and passing a chunk that claims gigabytes one seek. For
// the probes, which walk a file's chunks or segments to its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include "image/ByteSource.h"

#include <cstdio>

namespace veltrask {

class FileWindow {
public:
    static constexpr size_t kBytes = 4096;

    explicit FileWindow(ByteSource& file);

    // -1 where the file cannot be positioned.
    int64_t Size() const { return m_size; }

    // The `count` bytes (at most kBytes) at `position`, valid until the next
    // call; null where the file ends before them or cannot be read.
    const unsigned char* At(uint64_t position, size_t count);

private:
    ByteSource& m_file;
    int64_t m_size;
    uint64_t m_start = 0;
    size_t m_filled = 0;
    unsigned char m_bytes[kBytes];
};

}  // namespace veltrask
