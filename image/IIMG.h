// The indexed-image interface: an 8-bit palette-indexed raster, read from a
// file by one of the format readers and handed out line by line.
#pragma once

#include "Failure.h"

#include <array>
#include <cstdint>
#include <cstdio>

class IIMG {
public:
    // Releases nothing: the owner calls Release() before destroying the object.
    virtual ~IIMG();

    // LoadFromFile, Release, GetPixel and GetLine work the same for every
    // reader: they have shared bodies in IIMG.cpp, which each reader's
    // override calls. Only LoadFromStream differs.

    // Takes ownership of `file` (kept open until Release) and reads the image
    // from the start of the file. Prints its own progress and "ERROR: " lines.
    virtual bool LoadFromStream(FILE* file) = 0;
    // Opens `path` for binary reading, then does what LoadFromStream does.
    virtual bool LoadFromFile(const char* path) = 0;
    // Closes the file if still open and frees every line and the line table.
    virtual void Release() = 0;
    // Palette index at (x, y); 0 for x at or beyond the width. y must be below m_height.
    virtual unsigned char GetPixel(unsigned x, unsigned y) = 0;
    // Line y, valid until Release; null when nothing is loaded or y is out of range.
    virtual unsigned char* GetLine(unsigned y) = 0;

    uint32_t m_width;
    uint32_t m_height;
    // m_height lines, top line first, each a region of its own (a PCX's
    // lines past its data are parts of one shared zero block)
    unsigned char** m_lines;
    FILE* m_file;
    // What each palette index looks like (RGB triples), as the reader took
    // it from the file, for showing the image: the tool itself compares
    // indexes, never colours. Meaningful only when m_hasColours.
    std::array<unsigned char, 3 * 256> m_colours;
    bool m_hasColours;

    // Why the last load failed, for a caller that words its own answers: a
    // variant not read is any kind but the game's (bits, planes, channels,
    // palette).
    using Failure = veltrask::Failure;
    Failure m_failure;

protected:
    IIMG();
    IIMG(const IIMG&) = delete;
    IIMG& operator=(const IIMG&) = delete;

    // Frees `count` lines and then the table that holds them, if there is one.
    static void FreeLines(unsigned char** lines, uint32_t count);
    // Prints one of the reader's lines.
    void Say(const char* line) const;
    // Notes why the load fails and prints its line.
    bool Fail(Failure failure, const char* line);
};
