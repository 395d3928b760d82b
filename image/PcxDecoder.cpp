#include "PcxDecoder.h"

#include <algorithm>
#include <cstring>

using veltrask::ByteSource;
using veltrask::Failure;

namespace {

// The PCX header is 128 bytes; words are little-endian.
constexpr size_t kHeaderSize = 128;
constexpr unsigned char kManufacturer = 10;
constexpr unsigned char kRunLengthEncoding = 1;
// The 256-colour palette is a marker byte followed by 768 colour bytes at the file's end.
constexpr int64_t kPaletteDistanceFromEnd = 769;
constexpr unsigned char kPaletteMarker = 12;
// A code byte with both top bits set is a run: its low six bits count the
// repeats of the byte that follows.
constexpr unsigned char kRunFlags = 0xC0;
constexpr unsigned char kRunLengthMask = 0x3F;
constexpr size_t kBufferBytes = 64 * 1024;

unsigned Word(const unsigned char* header, size_t offset) { return header[offset] | (header[offset + 1] << 8); }

bool StartsLikePcx(const unsigned char* header)
{
    return header[0] == kManufacturer && header[2] == kRunLengthEncoding;
}

// Either can come out below 1 (a height of 0 is a valid, empty image).
int32_t DeclaredWidth(const unsigned char* header)
{
    return static_cast<int32_t>(Word(header, 8)) - static_cast<int32_t>(Word(header, 4)) + 1;
}
int32_t DeclaredHeight(const unsigned char* header)
{
    return static_cast<int32_t>(Word(header, 10)) - static_cast<int32_t>(Word(header, 6)) + 1;
}

// Reads the palette at the file's end into `colours`; false unless its marker is there.
bool ReadVgaPalette(ByteSource& file, int64_t fileSize, std::array<unsigned char, 768>& colours, int& readError)
{
    if (fileSize < kPaletteDistanceFromEnd)
        return false;
    const int64_t afterHeader = file.Tell();
    unsigned char palette[kPaletteDistanceFromEnd] = {};
    const bool read = file.Seek(fileSize - kPaletteDistanceFromEnd, SEEK_SET) &&
                      file.ReadUpTo(palette, sizeof palette, readError) == sizeof palette;
    std::copy(palette + 1, palette + sizeof palette, colours.begin());
    return file.Seek(afterHeader, SEEK_SET) && read && palette[0] == kPaletteMarker;
}

}  // namespace

bool ReadPcxStart(ByteSource& file, int32_t& width, int32_t& height)
{
    unsigned char header[kHeaderSize];
    if (!file.Seek(0, SEEK_SET) || file.ReadUpTo(header, kHeaderSize) != kHeaderSize ||
        !StartsLikePcx(header))
        return false;
    width = DeclaredWidth(header);
    height = DeclaredHeight(header);
    return true;
}

bool ReadPcxSize(ByteSource& file, uint32_t& width, uint32_t& height)
{
    int32_t declaredWidth = 0;
    int32_t declaredHeight = 0;
    if (!ReadPcxStart(file, declaredWidth, declaredHeight) || declaredWidth < 1 || declaredHeight < 1)
        return false;
    width = static_cast<uint32_t>(declaredWidth);
    height = static_cast<uint32_t>(declaredHeight);
    return true;
}

PcxDecoder::PcxDecoder(ByteSource& file) : m_file(file) {}

veltrask::Failure PcxDecoder::ReadHeader()
{
    const int64_t fileSize = m_file.SizeFromStart();
    unsigned char header[kHeaderSize];
    if (fileSize < 0 || m_file.ReadUpTo(header, kHeaderSize, m_readError) != kHeaderSize || !StartsLikePcx(header))
        return m_readError != 0 ? Failure::ReadError : Failure::NotThisKind;
    m_bitsPerPixel = header[3];
    m_planes = header[65];
    if (m_bitsPerPixel != 8 || m_planes != 1)
        return Failure::UnreadVariant;
    if (!ReadVgaPalette(m_file, fileSize, m_colours, m_readError))
        return m_readError != 0 ? Failure::ReadError : Failure::UnreadVariant;
    // A height of 0 is a valid, empty image; a line shorter than the width
    // would leave pixels that no byte of the file describes.
    m_width = DeclaredWidth(header);
    m_height = DeclaredHeight(header);
    m_lineLength = m_planes * Word(header, 66);
    if (m_width < 1 || m_height < 0 || m_lineLength < static_cast<uint32_t>(m_width))
        return Failure::Damaged;
    return Failure::None;
}

// Refills an exhausted range; false once the file has no more bytes or a
// read failed (and from then on without asking the file again).
bool PcxDecoder::Refill()
{
    if (m_bytes.empty())
        m_bytes.resize(kBufferBytes);
    const size_t filled = m_exhausted ? 0 : m_file.ReadUpTo(m_bytes.data(), m_bytes.size(), m_readError);
    m_exhausted = filled == 0;
    m_next = m_bytes.data();
    m_end = m_next + filled;
    return !m_exhausted;
}

// Run-length decoding. A run never spills into the next line: what is left
// of it at a line's end is dropped. Past the end of the file every code
// reads as a literal 0, and a run byte that is the file's last byte repeats
// the value of the code before it.
bool PcxDecoder::NextLine(unsigned char* line)
{
    const uint32_t lineLength = m_lineLength;
    // Kept in locals so that the compiler can hold them in registers across
    // the stores into the line.
    const unsigned char* next = m_next;
    const unsigned char* end = m_end;
    unsigned char value = m_value;
    uint32_t x = 0;
    while (x < lineLength) {
        unsigned char code;
        uint32_t runLength = 1;
        if (end - next >= 2) {
            // The usual case: the whole code, run byte and value, is buffered.
            code = *next++;
            if ((code & kRunFlags) != kRunFlags) {
                // A stretch of literals, as long as the line and the buffer allow.
                line[x++] = code;
                const size_t room = std::min<size_t>(end - next - 1, lineLength - x);
                const unsigned char* stop = next + room;
                while (next < stop && (*next & kRunFlags) != kRunFlags)
                    line[x++] = *next++;
                value = line[x - 1];
                continue;
            }
            runLength = code & kRunLengthMask;
            value = *next++;
            if (runLength <= 8 && lineLength - x >= 8) {
                // Short runs are common in noisy pictures: one 8-byte store
                // beats memset, and what it writes past the run is
                // overwritten by the codes that follow.
                const uint64_t pattern = value * 0x0101010101010101ull;
                std::memcpy(line + x, &pattern, sizeof pattern);
                x += runLength;
                continue;
            }
        } else {
            // At the buffer's edge or the file's end, a byte at a time.
            if (next == end) {
                const bool refilled = Refill();
                next = m_next;
                end = m_end;
                if (!refilled) {
                    m_value = value;
                    if (m_readError != 0)
                        return false;  // nothing after a failed read is kept
                    std::memset(line + x, 0, lineLength - x);
                    return true;
                }
            }
            code = *next++;
            if ((code & kRunFlags) == kRunFlags) {
                runLength = code & kRunLengthMask;
                if (next == end && Refill()) {
                    next = m_next;
                    end = m_end;
                }
                if (next != end)
                    value = *next++;
            } else {
                value = code;
            }
        }
        const uint32_t stored = std::min(runLength, lineLength - x);
        std::memset(line + x, value, stored);
        x += stored;
    }
    m_next = next;
    m_end = end;
    m_value = value;
    return m_readError == 0;
}
