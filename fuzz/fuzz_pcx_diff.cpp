// The PCX reader's decoder against the plain one. The input's first two
// bytes choose the line length, the third the number of lines, the fourth
// the file's last byte (after the palette marker); the rest is the image
// data. Any difference in any line is a finding.
#include "FuzzInput.h"
#include "PlainPcxDecoder.h"
#include "image/CPCX.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return -1;
    const uint16_t lineLength = static_cast<uint16_t>(1 + (data[0] | (data[1] << 8)) % 2048);
    const uint16_t height = static_cast<uint16_t>(1 + data[2] % 64);
    const Bytes file = PcxAroundData(Bytes(data + 4, data + size), lineLength, height, data[3]);
    const std::vector<Bytes> expected = DecodePcxPlainly(Bytes(file.begin() + 128, file.end()), lineLength, height);

    fuzzing::Input input = fuzzing::OpenInput(file.data(), file.size());
    CPCX reader;
    if (!reader.LoadFromStream(input.file) || reader.m_height != height)
        std::abort();
    for (uint16_t y = 0; y < height; ++y) {
        if (std::memcmp(reader.GetLine(y), expected[y].data(), lineLength) != 0)
            std::abort();
    }
    reader.Release();
    fuzzing::FreeInput(input);
    return 0;
}
