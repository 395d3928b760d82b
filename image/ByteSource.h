// A file's bytes as the decoders read them: from an open file or from
// memory, by position. A picture handed over in memory is read where it
// lies, with no file in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace veltrask {

class ByteSource {
public:
    // The file's bytes; the caller keeps the file and closes it.
    explicit ByteSource(FILE* file) : m_file(file) {}
    // `size` bytes at `bytes`, which the caller keeps while they are read.
    ByteSource(const unsigned char* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    // Reads up to `size` bytes and returns how many arrived: fewer where the
    // bytes end or where a read fails, which is no end of the file: then
    // `readError` gets the system's reason, unless it holds one already.
    size_t ReadUpTo(void* bytes, size_t size, int& readError);
    // The same, for a caller that asks Failed() afterwards.
    size_t ReadUpTo(void* bytes, size_t size);
    // Moves to `offset` bytes from `origin` (SEEK_SET, SEEK_CUR, SEEK_END);
    // false where that cannot be done. Reads past the end give nothing.
    bool Seek(int64_t offset, int origin);
    // The current position, or -1 on failure.
    int64_t Tell();
    // The size in bytes, leaving the position at the start; -1 on failure.
    int64_t SizeFromStart();
    // Whether a read has failed (as ferror tells for a file); memory never fails.
    bool Failed() const;

private:
    FILE* m_file = nullptr;
    const unsigned char* m_bytes = nullptr;
    size_t m_size = 0;
    uint64_t m_position = 0;
};

}  // namespace veltrask
