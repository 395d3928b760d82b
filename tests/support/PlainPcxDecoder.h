// PCX run-length decoding written the plain way, a byte at a time straight
// from the rules, to check the reader's buffered decoder against.
#pragma once

#include "ScreenshotFixtures.h"

// The lines that `afterHeader` (everything in the file after its 128-byte
// header) decodes to: a code with both top bits set repeats the next byte
// (its low six bits) times, any other code is one pixel; a run stops at the
// line's end; past the end of the file every code is a pixel of 0, and a
// run code that is the file's last byte repeats the value before it.
std::vector<Bytes> DecodePcxPlainly(const Bytes& afterHeader, uint32_t lineLength, uint32_t height);

// A PCX file for decoding `height` lines of `lineLength` pixels from `data`,
// which is followed by the palette marker, 767 bytes of 1 and `lastByte`.
Bytes PcxAroundData(const Bytes& data, uint16_t lineLength, uint16_t height, unsigned char lastByte);
