// Integers as picture files store them: little-endian in BMP, GIF, PCX and
// WebP, big-endian in PNG and JPEG.
#pragma once

#include <cstdint>

namespace veltrask {

inline uint32_t Le16(const unsigned char* bytes) { return bytes[0] | (uint32_t{bytes[1]} << 8); }
inline uint32_t Le24(const unsigned char* bytes) { return Le16(bytes) | (uint32_t{bytes[2]} << 16); }
inline uint32_t Le32(const unsigned char* bytes) { return Le24(bytes) | (uint32_t{bytes[3]} << 24); }
inline uint32_t Be16(const unsigned char* bytes) { return (uint32_t{bytes[0]} << 8) | bytes[1]; }
inline uint32_t Be32(const unsigned char* bytes) { return (Be16(bytes) << 16) | Be16(bytes + 2); }

}  // namespace veltrask
