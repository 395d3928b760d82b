// Reader for 256-colour PCX files: 8 bits per pixel, one plane, run-length
// encoded, with the VGA palette at the end of the file. PcxDecoder decodes
// them; this reader keeps the lines and prints the tool's lines.
#pragma once

#include "IIMG.h"
#include "PcxDecoder.h"

#include <cstddef>

// True when the file holds a 128-byte header that starts like a
// run-length encoded PCX file (manufacturer 10, encoding 1).
bool IsPcxFile(FILE* file);

class CPCX : public IIMG {
public:
    CPCX() = default;

    bool LoadFromStream(FILE* file) override;
    bool LoadFromFile(const char* path) override;
    void Release() override;
    unsigned char GetPixel(unsigned x, unsigned y) override;
    unsigned char* GetLine(unsigned y) override;

private:
    bool DecodeLines(PcxDecoder& decoder);
    // Notes a failed read and prints the system's reason.
    bool FailedRead(int readError);
    // Frees the lines of a load that failed half-way and forgets the size.
    void DiscardLines();
    void ShareZeroLines(uint32_t first, uint32_t lineLength);

    // The lines from m_firstZeroLine on, which no byte of the file reaches,
    // are consecutive parts of this one zero-filled block.
    unsigned char* m_zeroLines = nullptr;
    size_t m_zeroLinesSize = 0;
    uint32_t m_firstZeroLine = 0;
};
