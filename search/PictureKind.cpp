#include "PictureKind.h"

#include "image/CPCX.h"
#include "image/CPNG.h"
#include "image/FileAccess.h"
#include "PngPixels.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The bytes of a file by their position, through a small window that moves
// only when asked for bytes outside it: walking many small chunks costs a
// read per window, and passing a chunk that claims gigabytes one seek.
class FileWindow {
public:
    static constexpr size_t kBytes = 4096;

    explicit FileWindow(FILE* file) : m_file(file), m_size(FileSizeFromStart(file)) {}

    // -1 where the file cannot be positioned.
    int64_t Size() const { return m_size; }

    // The `count` bytes (at most kBytes) at `position`, valid until the next
    // call; null where the file ends before them or cannot be read.
    const unsigned char* At(uint64_t position, size_t count)
    {
        if (m_size < 0 || position > static_cast<uint64_t>(m_size) || count > static_cast<uint64_t>(m_size) - position)
            return nullptr;
        if (position < m_start || position + count > m_start + m_filled) {
            int readError = 0;
            m_start = position;
            m_filled = SeekFile(m_file, static_cast<int64_t>(position), SEEK_SET)
                           ? ReadUpTo(m_file, m_bytes, std::min<uint64_t>(kBytes, m_size - position), readError)
                           : 0;
            if (count > m_filled)
                return nullptr;
        }
        return m_bytes + (position - m_start);
    }

private:
    FILE* m_file;
    int64_t m_size;
    uint64_t m_start = 0;
    size_t m_filled = 0;
    unsigned char m_bytes[kBytes];
};

uint32_t Le16(const unsigned char* bytes) { return bytes[0] | (bytes[1] << 8); }
uint32_t Le24(const unsigned char* bytes) { return Le16(bytes) | (uint32_t{bytes[2]} << 16); }
uint32_t Le32(const unsigned char* bytes) { return Le24(bytes) | (uint32_t{bytes[3]} << 24); }
uint32_t Be16(const unsigned char* bytes) { return (bytes[0] << 8) | bytes[1]; }

bool Starts(const unsigned char* bytes, const char* text) { return std::memcmp(bytes, text, std::strlen(text)) == 0; }

// A kind with its size, or with 0 x 0 where either side is 0.
PictureHeader Sized(PictureKind kind, uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX)
        return {kind, 0, 0};
    return {kind, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

// JPEG: after the start-of-image marker, segments, each a marker (0xFF and
// a code, after any 0xFF fill bytes) and, but for the few markers that
// stand alone, a 16-bit big-endian length that counts itself. The frame
// header (SOF) gives the height, then the width. Bytes between segments
// that are no marker are passed over, as decoders do.
bool IsStartOfFrame(unsigned code)
{
    // C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding) are not.
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

bool StandsAlone(unsigned code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD7); }

PictureHeader ProbeJpeg(FileWindow& file)
{
    for (uint64_t at = 2;;) {
        const unsigned char* byte = file.At(at, 1);
        for (; byte != nullptr && *byte != 0xFF; byte = file.At(at, 1))
            ++at;
        for (; byte != nullptr && *byte == 0xFF; byte = file.At(at, 1))
            ++at;
        if (byte == nullptr)
            break;
        const unsigned code = *byte;
        ++at;
        if (StandsAlone(code))
            continue;
        const unsigned char* segment = file.At(at, 7);
        // A second start of image, the image's end or its scan before any
        // frame header: no size.
        if (code == 0xD8 || code == 0xD9 || code == 0xDA || code == 0x00 || segment == nullptr ||
            Be16(segment) < 2)
            break;
        if (IsStartOfFrame(code))
            return Sized(PictureKind::Jpeg, Be16(segment + 5), Be16(segment + 3));
        at += Be16(segment);
    }
    return {PictureKind::Jpeg};
}

// BMP: a 14-byte file header, then the bitmap header, whose first 4 bytes
// give its own size: 12 for the oldest, with 16-bit width and height, 16 or
// more for the later ones, with 32-bit signed ones, where a negative height
// means rows top first.
PictureHeader ProbeBmp(FileWindow& file)
{
    const unsigned char* header = file.At(14, 12);
    if (header == nullptr)
        return {PictureKind::Bmp};
    const uint32_t headerSize = Le32(header);
    if (headerSize == 12)
        return Sized(PictureKind::Bmp, Le16(header + 4), Le16(header + 6));
    const int64_t width = static_cast<int32_t>(Le32(header + 4));
    const int64_t height = static_cast<int32_t>(Le32(header + 8));
    if (headerSize < 16 || width < 0)
        return {PictureKind::Bmp};
    return Sized(PictureKind::Bmp, static_cast<uint64_t>(width), static_cast<uint64_t>(height < 0 ? -height : height));
}

// Passes a GIF block's data sub-blocks, each a size byte and that many
// bytes, up to the empty one that ends them; false where the file ends first.
bool SkipSubBlocks(FileWindow& file, uint64_t& at)
{
    for (;;) {
        const unsigned char* size = file.At(at, 1);
        if (size == nullptr)
            return false;
        at += 1 + *size;
        if (*size == 0)
            return true;
    }
}

// GIF: the logical screen's width and height after the 6-byte signature,
// 16-bit little-endian, then its colour table, then extension blocks up to
// the first image's descriptor. A first frame reaching past the screen
// enlarges the picture, as browsers decode it, so its rectangle counts too
// where the file shows it.
PictureHeader ProbeGif(FileWindow& file)
{
    const unsigned char* screen = file.At(6, 7);
    if (screen == nullptr)
        return {PictureKind::Gif};
    uint32_t width = Le16(screen);
    uint32_t height = Le16(screen + 2);
    const unsigned flags = screen[4];
    uint64_t at = 13 + ((flags & 0x80) != 0 ? 3u << ((flags & 7) + 1) : 0);
    for (;;) {
        const unsigned char* block = file.At(at, 10);
        if (block == nullptr || block[0] == 0x3B)  // the file's end, or the trailer
            break;
        if (block[0] == 0x2C) {  // an image: left, top, width, height
            width = std::max(width, Le16(block + 1) + Le16(block + 5));
            height = std::max(height, Le16(block + 3) + Le16(block + 7));
            break;
        }
        at += 2;  // an extension: its introducer and label, then sub-blocks
        if (block[0] != 0x21 || !SkipSubBlocks(file, at))
            break;
    }
    return Sized(PictureKind::Gif, width, height);
}

// A VP8L bitstream starts with the byte 0x2F, then 14 bits of width - 1,
// 14 of height - 1, one of alpha and three of version, which must be 0.
PictureHeader LosslessWebp(const unsigned char* data)
{
    const uint32_t bits = Le32(data + 1);
    if (data[0] != 0x2F || bits >> 29 != 0)
        return {PictureKind::WebpLossless};
    return Sized(PictureKind::WebpLossless, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
}

// A VP8 key frame starts with a 3-byte tag whose lowest bit is 0, the start
// code 9D 01 2A, then 14 bits of width and of height, each in 16 with two
// bits of scaling above.
PictureHeader LossyWebp(const unsigned char* data)
{
    if ((data[0] & 1) != 0 || data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A)
        return {PictureKind::WebpLossy};
    return Sized(PictureKind::WebpLossy, Le16(data + 6) & 0x3FFF, Le16(data + 8) & 0x3FFF);
}

// WebP: a RIFF container ("RIFF", its size, "WEBP") of chunks, each a
// four-letter type, a 32-bit little-endian size and that many bytes, padded
// to an even length; walked by those sizes up to the file's end, in 64 bits,
// so that no size wraps. The picture is the first VP8L or VP8 chunk; the
// extended format puts a VP8X chunk first, whose canvas size must then
// agree with the picture's, as decoders require. An animation's frames
// (ANMF) each hold a 16-byte frame header and then their picture's chunks:
// its kind is its first frame's, its size the canvas.
constexpr uint64_t kWebpFrameHeaderBytes = 16;

PictureHeader ProbeWebp(FileWindow& file)
{
    bool animated = false;
    bool hasCanvas = false;
    uint32_t canvasWidth = 0;
    uint32_t canvasHeight = 0;
    for (uint64_t at = 12;;) {
        const unsigned char* chunk = file.At(at, 8);
        if (chunk == nullptr)
            return {};
        const uint32_t size = Le32(chunk + 4);
        PictureHeader picture;
        if (Starts(chunk, "VP8L")) {
            const unsigned char* data = file.At(at + 8, 5);
            picture = data != nullptr ? LosslessWebp(data) : PictureHeader{PictureKind::WebpLossless};
        } else if (Starts(chunk, "VP8 ")) {
            const unsigned char* data = file.At(at + 8, 10);
            picture = data != nullptr ? LossyWebp(data) : PictureHeader{PictureKind::WebpLossy};
        } else if (Starts(chunk, "VP8X")) {
            // Flags and 3 reserved bytes, then 24 bits each of width - 1 and height - 1.
            if (const unsigned char* data = file.At(at + 8, 10)) {
                hasCanvas = true;
                canvasWidth = Le24(data + 4) + 1;
                canvasHeight = Le24(data + 7) + 1;
            }
        }
        if (picture.kind != PictureKind::Unknown) {
            if (animated)
                return hasCanvas ? Sized(picture.kind, canvasWidth, canvasHeight) : PictureHeader{picture.kind};
            if (hasCanvas && (picture.width != canvasWidth || picture.height != canvasHeight))
                return {picture.kind};
            return picture;
        }
        if (Starts(chunk, "ANMF") && !animated) {
            animated = true;
            at += 8 + kWebpFrameHeaderBytes;
            continue;
        }
        at += uint64_t{8} + size + (size & 1);
    }
}

}  // namespace

PictureHeader ProbePicture(FILE* file)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (IsPngFile(file)) {
        // A header libpng cannot take gives no size.
        const PngHeader png = ReadPngHeader(file);
        return {PictureKind::Png, png.width, png.height};
    }
    if (IsPcxFile(file))
        return ReadPcxSize(file, width, height) ? PictureHeader{PictureKind::Pcx, width, height}
                                                : PictureHeader{PictureKind::Pcx};
    // The first bytes, zeros beyond the file's end.
    FileWindow window(file);
    unsigned char start[12] = {};
    const size_t count = static_cast<size_t>(std::clamp<int64_t>(window.Size(), 0, sizeof start));
    if (const unsigned char* bytes = window.At(0, count))
        std::copy_n(bytes, count, start);
    if (start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF)
        return ProbeJpeg(window);
    if (Starts(start, "BM"))
        return ProbeBmp(window);
    if (Starts(start, "GIF8"))
        return ProbeGif(window);
    if (Starts(start, "RIFF") && Starts(start + 8, "WEBP"))
        return ProbeWebp(window);
    return {};
}

const char* PictureKindName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Png: return "png";
    case PictureKind::Pcx: return "pcx";
    case PictureKind::Jpeg: return "jpeg";
    case PictureKind::Bmp: return "bmp";
    case PictureKind::Gif: return "gif";
    case PictureKind::WebpLossless: return "webp-lossless";
    case PictureKind::WebpLossy: return "webp-lossy";
    case PictureKind::Unknown: break;
    }
    return "unknown";
}
