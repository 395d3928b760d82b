// Reader for PNG files of single 8-bit samples: 8-bit palette images (the
// samples are palette indexes) and 8-bit greyscale images (grey levels,
// used as indexes all the same). Decoding is libpng's.
#pragma once

#include "IIMG.h"

// True when the file starts with the 8-byte PNG signature.
bool IsPngFile(FILE* file);

class CPNG : public IIMG {
public:
    CPNG() = default;

    bool LoadFromStream(FILE* file) override;
    bool LoadFromFile(const char* path) override;
    void Release() override;
    unsigned char GetPixel(unsigned x, unsigned y) override;
    unsigned char* GetLine(unsigned y) override;

private:
    bool Decode();
};
