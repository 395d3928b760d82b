// 256-colour PCX files decoded without a word printed: the header and its
// checks, the VGA palette at the file's end, and the run-length coded
// lines one at a time, top first. A failure comes with the header's
// figures, from which a caller words it; the console's reader prints its
// lines from them.
#pragma once

#include "ByteSource.h"
#include "Failure.h"

#include <array>
#include <cstdint>
#include <vector>


// The size the header at the file's start declares, where the file starts
// like a run-length coded PCX file (manufacturer 10, encoding 1). A failed
// read is left in the file's error state.
bool ReadPcxStart(veltrask::ByteSource& file, int32_t& width, int32_t& height);
// The same, for a size of at least 1 x 1: false where the file is no such
// file or the size is below 1 pixel a side.
bool ReadPcxSize(veltrask::ByteSource& file, uint32_t& width, uint32_t& height);

class PcxDecoder {
public:
    // Reads `file`, which the caller keeps, from its start.
    explicit PcxDecoder(veltrask::ByteSource& file);

    // The header, its checks and the palette; None when the lines can follow.
    // NotThisKind: no 128-byte header that starts like a run-length coded
    // PCX file. UnreadVariant: not 8 bits a pixel, not one plane, or no VGA
    // palette at the file's end, checked in that order. Damaged: a width
    // below 1, a negative height, or lines shorter than the width.
    // ReadError: see ReadError().
    veltrask::Failure ReadHeader();

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    unsigned BitsPerPixel() const { return m_bitsPerPixel; }
    unsigned Planes() const { return m_planes; }
    // Each line's bytes as stored: at least the width.
    uint32_t LineLength() const { return m_lineLength; }
    // The palette's 256 RGB triples.
    const std::array<unsigned char, 768>& Colours() const { return m_colours; }

    // Decodes the next line into `line` (LineLength() bytes); false where a
    // read failed, and nothing of the line may then be kept.
    bool NextLine(unsigned char* line);
    // True once the file has no more bytes: every later line is zeros.
    bool Exhausted() const { return m_exhausted; }
    // The system's reason for a failed read, or 0.
    int ReadError() const { return m_readError; }

private:
    bool Refill();

    veltrask::ByteSource& m_file;
    int m_readError = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    unsigned m_bitsPerPixel = 0;
    unsigned m_planes = 0;
    uint32_t m_lineLength = 0;
    std::array<unsigned char, 768> m_colours{};
    // The buffered range [m_next, m_end) of the file's bytes.
    std::vector<unsigned char> m_bytes;
    const unsigned char* m_next = nullptr;
    const unsigned char* m_end = nullptr;
    bool m_exhausted = false;
    unsigned char m_value = 0;  // the last value decoded, which a run cut by the file's end repeats
};
