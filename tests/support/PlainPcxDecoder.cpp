/*
 * Decodes PCX lines one code at a time, with no state beyond a read position and the last value,
 * and wraps raw codes in a complete file.
 */
#include "PlainPcxDecoder.h"

#include <algorithm>

std::vector<Bytes> DecodePcxPlainly(const Bytes& afterHeader, uint32_t lineLength, uint32_t height)
{
    std::vector<Bytes> lines;
    size_t next = 0;
    // Kept across lines, because a run code at the very end repeats the last value read, even one
    // from an earlier line.
    unsigned char value = 0;
    for (uint32_t y = 0; y < height; ++y) {
        Bytes line;
        while (line.size() < lineLength) {
            size_t count = 1;
            if (next == afterHeader.size()) {
                value = 0;
            } else {
                const unsigned char code = afterHeader[next++];
                if (code >= 0xC0) {
                    count = code & 0x3F;
                    if (next < afterHeader.size())
                        value = afterHeader[next++];
                } else {
                    value = code;
                }
            }
            // The surplus of a run is dropped; a count of 0 adds nothing.
            line.insert(line.end(), std::min<size_t>(count, lineLength - line.size()), value);
        }
        lines.push_back(line);
    }
    return lines;
}

Bytes PcxAroundData(const Bytes& data, uint16_t lineLength, uint16_t height, unsigned char lastByte)
{
    return Concatenate({PcxHeader(PcxFields(lineLength, height, lineLength)), data, {12}, Bytes(767, 1), {lastByte}});
}
