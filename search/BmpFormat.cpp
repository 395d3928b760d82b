// BMP, read here rather than through a library: Debian's stb_image, the
// small one that fits, decodes a cut file as a whole one with black for the
// missing bytes, allocates the whole picture from the header's claim before
// reading a pixel, colours an index past a short palette from uninitialised
// memory, reads no run-length coding, and gives a picture only whole, once
// flipped right side up. The others (FreeImage, GdkPixbuf, ImageMagick) are
// large and bring colour handling or their own picture memory with them.
//
// A BMP file is a 14-byte file header ("BM", the file's size, the offset of
// the pixels), a bitmap header whose first 4 bytes give its size, then
// bit-field masks or a palette, then the rows, bottom first unless the
// height is negative. Uncompressed rows, each padded to 4 bytes, lie at
// places the header gives, so each is read where it lies, top first, and
// only one is held; a cut file gives the top rows it holds. Run-length
// coded rows are found by a first walk through the codes, which notes
// where each row's codes start, then each is decoded from there, top
// first. JPEG or PNG inside a BMP, and OS/2's own codings, are not read.
#include "ByteOrder.h"
#include "FileWindow.h"
#include "PictureKind.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace veltrask {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kLargestBitmapHeader = 124;

// Compression values.
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kRunLength8 = 1;
constexpr uint32_t kRunLength4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kJpeg = 4;
constexpr uint32_t kPng = 5;
constexpr uint32_t kAlphaBitFields = 6;

// The bitmap header's kinds: the oldest (12 bytes, 16-bit sizes), the
// Windows ones (40 bytes, then 52 with colour masks, 56 with an alpha mask
// too, 108 and 124 with colour spaces) and OS/2's second (16 to 64 bytes,
// whose compression values 3 and 4 mean other codings, and which has no
// masks).
enum class HeaderKind { Core, Windows, Os2, Unknown };

HeaderKind KindOfHeader(uint32_t size)
{
    if (size == 12)
        return HeaderKind::Core;
    if (size == 40 || size == 52 || size == 56 || size == 108 || size == 124)
        return HeaderKind::Windows;
    if (size >= 16 && size <= 64 && (size % 4 == 0 || size == 42 || size == 46))
        return HeaderKind::Os2;
    return HeaderKind::Unknown;
}

// One colour channel held in a pixel's bits: where it lies, and how its
// values become 8 bits. Fewer bits are spread over 0 to 255 by rounding
// (5 bits: 1 is 8, 16 is 132, 31 is 255), as browsers do; of more than 8
// only the top 8 count.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    std::array<unsigned char, 256> levels{};

    // False where the mask's bits are not contiguous.
    bool Set(uint32_t bits)
    {
        mask = bits;
        if (mask == 0)
            return true;
        shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        int count = 0;
        while (shift + count < 32 && ((mask >> (shift + count)) & 1) != 0)
            ++count;
        if (shift + count < 32 && (mask >> (shift + count)) != 0)
            return false;
        if (count > 8) {
            shift += count - 8;
            count = 8;
        }
        const uint32_t largest = (1u << count) - 1;
        for (uint32_t value = 0; value <= largest; ++value)
            levels[value] = static_cast<unsigned char>((value * 255 * 2 + largest) / (2 * largest));
        return true;
    }

    unsigned char Of(uint32_t pixel) const { return mask == 0 ? 0 : levels[(pixel & mask) >> shift]; }
};

struct Bitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    uint32_t bitsPerPixel = 0;
    uint64_t pixelsAt = 0;    // the file offset of the first stored row
    uint64_t rowBytes = 0;    // the bytes of a row's pixels
    uint64_t stride = 0;      // a row with its padding
    // Up to 8 bits a pixel, a palette; above, channels in the pixel's bits.
    std::array<std::array<unsigned char, 4>, 256> palette{};
    Channel red, green, blue, alpha;
    bool usesAlpha = false;
    bool runLength = false;  // 8 or 4 bits a pixel, run-length coded
};

// The file's bytes at a position: false where the file ends before them.
bool ReadAt(ByteSource& file, uint64_t position, unsigned char* bytes, size_t count)
{
    int readError = 0;
    return position <= static_cast<uint64_t>(INT64_MAX) && file.Seek(static_cast<int64_t>(position), SEEK_SET) &&
           file.ReadUpTo(bytes, count, readError) == count;
}

// Reads the headers, the masks and the palette; Whole where they make a
// picture this reader reads.
Failure ReadLayout(ByteSource& file, Bitmap& bitmap)
{
    unsigned char header[kFileHeaderBytes + kLargestBitmapHeader] = {};
    if (!ReadAt(file, 0, header, kFileHeaderBytes + 4))
        return Failure::Damaged;
    const uint32_t headerSize = Le32(header + kFileHeaderBytes);
    const HeaderKind kind = KindOfHeader(headerSize);
    if (kind == HeaderKind::Unknown)
        return Failure::UnreadVariant;
    if (!ReadAt(file, kFileHeaderBytes, header + kFileHeaderBytes, headerSize))
        return Failure::Damaged;
    const unsigned char* info = header + kFileHeaderBytes;
    const uint64_t headerEnd = kFileHeaderBytes + headerSize;
    const uint32_t declaredPixelsAt = Le32(header + 10);
    if (declaredPixelsAt != 0 && declaredPixelsAt < headerEnd)
        return Failure::Damaged;

    int64_t width = 0;
    int64_t height = 0;
    uint32_t compression = kUncompressed;
    uint32_t coloursUsed = 0;
    if (kind == HeaderKind::Core) {
        width = Le16(info + 4);
        height = Le16(info + 6);
        bitmap.bitsPerPixel = Le16(info + 10);
    } else {
        width = static_cast<int32_t>(Le32(info + 4));
        height = static_cast<int32_t>(Le32(info + 8));
        bitmap.bitsPerPixel = Le16(info + 14);
        if (headerSize >= 20)
            compression = Le32(info + 16);
        if (headerSize >= 36)
            coloursUsed = Le32(info + 32);
    }
    if (width <= 0 || height == 0 || (height < 0 && kind != HeaderKind::Windows))
        return Failure::Damaged;
    bitmap.width = static_cast<uint32_t>(width);
    bitmap.topDown = height < 0;
    bitmap.height = static_cast<uint32_t>(height < 0 ? -height : height);

    const uint32_t bits = bitmap.bitsPerPixel;
    const bool osCoding = kind == HeaderKind::Os2 && (compression == 3 || compression == 4);
    if (osCoding || compression == kJpeg || compression == kPng || bits == 64)
        return Failure::UnreadVariant;
    const bool bitFields = compression == kBitFields || compression == kAlphaBitFields;
    bitmap.runLength = compression == kRunLength8 || compression == kRunLength4;
    // A run-length coding of fewer bits than its own is read as its own,
    // with the palette of the depth declared.
    const uint32_t codingBits = compression == kRunLength8 ? 8 : 4;
    if (compression > kAlphaBitFields || (bitFields && bits != 16 && bits != 32) ||
        (bitmap.runLength && (bits == 0 || bits > codingBits)))
        return Failure::Damaged;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Failure::Damaged;

    uint64_t tablesEnd = headerEnd;
    if (bits <= 8) {
        // The palette: as many colours as the header says, all the depth
        // allows where it says 0 or more, fewer where the pixels start
        // before its end; 3 bytes each after the oldest header, else 4,
        // blue first.
        const uint32_t entryBytes = kind == HeaderKind::Core ? 3 : 4;
        uint32_t colours = coloursUsed == 0 || coloursUsed > (1u << bits) ? 1u << bits : coloursUsed;
        if (declaredPixelsAt != 0)
            colours = static_cast<uint32_t>(std::min<uint64_t>(colours, (declaredPixelsAt - headerEnd) / entryBytes));
        unsigned char table[256 * 4];
        if (!ReadAt(file, headerEnd, table, size_t{colours} * entryBytes))
            return Failure::Damaged;
        for (uint32_t index = 0; index < colours; ++index) {
            const unsigned char* entry = table + index * entryBytes;
            bitmap.palette[index] = {entry[2], entry[1], entry[0], 255};
        }
        // Past the palette's end: opaque black.
        for (uint32_t index = colours; index < 256; ++index)
            bitmap.palette[index] = {0, 0, 0, 255};
        tablesEnd += uint64_t{colours} * entryBytes;
    } else {
        // Masks: red, green, blue, then alpha. Without bit fields the
        // colours are 5 bits each at 16 bits a pixel, else 8; an alpha mask
        // counts only from a header that holds one (whatever the coding) or
        // with the alpha bit fields: a 32-bit pixel's fourth byte is no
        // alpha by itself.
        uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
        if (bits != 16) {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
        }
        const bool masksInHeader = kind == HeaderKind::Windows && headerSize >= 52;
        const bool alphaInHeader = kind == HeaderKind::Windows && headerSize >= 56;
        if (bitFields && !masksInHeader) {
            const uint32_t count = compression == kAlphaBitFields ? 4 : 3;
            unsigned char fields[16];
            if (declaredPixelsAt != 0 && declaredPixelsAt < headerEnd + count * 4)
                return Failure::Damaged;
            if (!ReadAt(file, headerEnd, fields, count * 4))
                return Failure::Damaged;
            for (uint32_t i = 0; i < count; ++i)
                masks[i] = Le32(fields + 4 * i);
            tablesEnd += count * 4;
        } else if (bitFields) {
            for (int i = 0; i < 3; ++i)
                masks[i] = Le32(info + 40 + 4 * i);
        }
        if (alphaInHeader)
            masks[3] = Le32(info + 52);
        for (int i = 0; i < 4; ++i) {
            if (bits < 32)
                masks[i] &= (1u << bits) - 1;
            for (int j = 0; j < i; ++j)
                if ((masks[i] & masks[j]) != 0)
                    return Failure::Damaged;
        }
        Channel* channels[] = {&bitmap.red, &bitmap.green, &bitmap.blue, &bitmap.alpha};
        for (int i = 0; i < 4; ++i)
            if (!channels[i]->Set(masks[i]))
                return Failure::Damaged;
    }
    if (bitmap.runLength)
        bitmap.bitsPerPixel = codingBits;
    bitmap.pixelsAt = declaredPixelsAt != 0 ? declaredPixelsAt : tablesEnd;
    bitmap.rowBytes = (uint64_t{bitmap.width} * bits + 7) / 8;
    bitmap.stride = (uint64_t{bitmap.width} * bits + 31) / 32 * 4;
    return Failure::None;
}

// Stored rows, by their place in the file (0 the first stored), read where
// they lie when the file holds them whole.
class StoredRows {
public:
    StoredRows(ByteSource& file, const Bitmap& bitmap, uint64_t fileSize)
        : m_file(file), m_bitmap(bitmap), m_fileSize(fileSize)
    {
    }

    bool Holds(uint64_t stored) const
    {
        const uint64_t at = m_bitmap.pixelsAt;
        if (at > m_fileSize || m_bitmap.rowBytes > m_fileSize - at)
            return false;
        return stored <= (m_fileSize - at - m_bitmap.rowBytes) / m_bitmap.stride;
    }

    // The row's bytes, or null where the file does not hold them.
    const unsigned char* Read(uint64_t stored)
    {
        if (!Holds(stored))
            return nullptr;
        // Allocated once the file holds a row: its size is then the file's to answer for.
        if (m_bytes == nullptr)
            m_bytes.reset(new unsigned char[static_cast<size_t>(m_bitmap.rowBytes)]);
        const bool read = ReadAt(m_file, m_bitmap.pixelsAt + stored * m_bitmap.stride, m_bytes.get(),
                                 static_cast<size_t>(m_bitmap.rowBytes));
        return read ? m_bytes.get() : nullptr;
    }

private:
    ByteSource& m_file;
    const Bitmap& m_bitmap;
    uint64_t m_fileSize;
    std::unique_ptr<unsigned char[]> m_bytes;
};

uint32_t PixelBits(const unsigned char* bytes, uint32_t bytesPerPixel)
{
    uint32_t pixel = 0;
    for (uint32_t i = 0; i < bytesPerPixel; ++i)
        pixel |= uint32_t{bytes[i]} << (8 * i);
    return pixel;
}

// An alpha channel that is 0 throughout is taken for no alpha, as browsers
// do: many files leave it unset. Looked for in the rows the file holds, up
// to the first pixel that is not fully transparent.
bool HasAlpha(StoredRows& rows, const Bitmap& bitmap)
{
    if (bitmap.alpha.mask == 0)
        return false;
    const uint32_t bytesPerPixel = bitmap.bitsPerPixel / 8;
    for (uint64_t stored = 0; stored < bitmap.height; ++stored) {
        const unsigned char* bytes = rows.Read(stored);
        if (bytes == nullptr)
            return false;
        for (uint32_t x = 0; x < bitmap.width; ++x)
            if ((PixelBits(bytes + size_t{x} * bytesPerPixel, bytesPerPixel) & bitmap.alpha.mask) != 0)
                return true;
    }
    return false;
}

void ToRgba(const Bitmap& bitmap, const unsigned char* bytes, unsigned char* rgba)
{
    const uint32_t bits = bitmap.bitsPerPixel;
    if (bits <= 8) {
        // Indexes packed from each byte's highest bits down.
        const uint32_t indexMask = (1u << bits) - 1;
        for (uint32_t x = 0; x < bitmap.width; ++x, rgba += 4) {
            const uint64_t bit = uint64_t{x} * bits;
            const uint32_t index = (bytes[bit / 8] >> (8 - bits - bit % 8)) & indexMask;
            std::memcpy(rgba, bitmap.palette[index].data(), 4);
        }
        return;
    }
    const uint32_t bytesPerPixel = bits / 8;
    for (uint32_t x = 0; x < bitmap.width; ++x, rgba += 4, bytes += bytesPerPixel) {
        const uint32_t pixel = PixelBits(bytes, bytesPerPixel);
        rgba[0] = bitmap.red.Of(pixel);
        rgba[1] = bitmap.green.Of(pixel);
        rgba[2] = bitmap.blue.Of(pixel);
        rgba[3] = bitmap.usesAlpha ? bitmap.alpha.Of(pixel) : 255;
    }
}

// The file's bytes one at a time from a position, through a small buffer.
class ByteReader {
public:
    explicit ByteReader(ByteSource& file) : m_file(file) {}

    void Seek(uint64_t position)
    {
        m_next = position;
        m_at = m_filled = 0;
    }

    uint64_t Position() const { return m_next; }

    // False where the file ends.
    bool Next(unsigned char& byte)
    {
        if (m_at == m_filled) {
            int readError = 0;
            m_at = 0;
            m_filled = m_next <= static_cast<uint64_t>(INT64_MAX) &&
                               m_file.Seek(static_cast<int64_t>(m_next), SEEK_SET)
                           ? m_file.ReadUpTo(m_bytes, sizeof m_bytes, readError)
                           : 0;
            if (m_filled == 0)
                return false;
        }
        byte = m_bytes[m_at++];
        ++m_next;
        return true;
    }

private:
    ByteSource& m_file;
    uint64_t m_next = 0;
    size_t m_at = 0;
    size_t m_filled = 0;
    unsigned char m_bytes[4096];
};

// Run-length codes come in pairs of bytes. A count above 0 repeats the
// next byte's index (at 4 bits, its two indexes by turns) that many times;
// a count of 0 is an escape: 0 ends the row, 1 the picture, 2 moves right
// and up (towards the last stored row) by the next two bytes, and 3 or
// more is that many indexes as they are (two a byte at 4 bits), padded to
// an even number of bytes. Pixels no code gives are transparent, as in
// browsers; a run past the row's end is cut off, while indexes as they
// are or a move past it are damage.
enum class RowEnding { NextRow, Moved, PictureEnds, Cut, Damaged };

struct RunPosition {
    uint32_t x = 0;
    uint32_t rowsUp = 0;  // after a move out of the row
};

// Walks one row's codes from `position`, painting its pixels into `rgba`
// when it is given.
RowEnding WalkRow(ByteReader& codes, const Bitmap& bitmap, RunPosition& position, unsigned char* rgba)
{
    const bool fourBits = bitmap.bitsPerPixel == 4;
    auto paint = [&](uint32_t x, uint32_t index) {
        if (rgba != nullptr)
            std::memcpy(rgba + size_t{x} * 4, bitmap.palette[index].data(), 4);
    };
    uint32_t& x = position.x;
    for (;;) {
        unsigned char count = 0, code = 0;
        if (!codes.Next(count) || !codes.Next(code))
            return RowEnding::Cut;
        if (count > 0) {
            for (uint32_t i = 0; i < count && x < bitmap.width; ++i, ++x)
                paint(x, fourBits ? (i % 2 == 0 ? code >> 4 : code & 15) : code);
            continue;
        }
        if (code == 0)
            return RowEnding::NextRow;
        if (code == 1)
            return RowEnding::PictureEnds;
        if (code == 2) {
            unsigned char right = 0, up = 0;
            if (!codes.Next(right) || !codes.Next(up))
                return RowEnding::Cut;
            if (right > bitmap.width - x)
                return RowEnding::Damaged;
            x += right;
            if (up == 0)
                continue;
            position.rowsUp = up;
            return RowEnding::Moved;
        }
        if (code > bitmap.width - x)
            return RowEnding::Damaged;
        const uint32_t bytes = fourBits ? (code + 1u) / 2 : code;
        for (uint32_t i = 0; i < bytes; ++i) {
            unsigned char indexes = 0;
            if (!codes.Next(indexes))
                return RowEnding::Cut;
            if (!fourBits) {
                paint(x++, indexes);
                continue;
            }
            paint(x++, indexes >> 4);
            if (2 * i + 1 < code)
                paint(x++, indexes & 15);
        }
        unsigned char padding = 0;
        if (bytes % 2 != 0 && !codes.Next(padding))
            return RowEnding::Cut;
    }
}

// Where the codes of each stored row that any code reaches start.
struct RowStart {
    uint32_t stored;
    uint64_t offset;
    uint32_t x;
};

Failure ReadRunLengthRows(ByteSource& file, const Bitmap& bitmap, const RgbaRowSink& sink)
{
    // The first walk: each row's start, and how many rows, from the first
    // stored, are complete.
    std::vector<RowStart> starts;
    ByteReader codes(file);
    codes.Seek(bitmap.pixelsAt);
    RunPosition position;
    uint32_t complete = 0;
    for (uint32_t stored = 0; stored < bitmap.height;) {
        starts.push_back({stored, codes.Position(), position.x});
        const RowEnding ending = WalkRow(codes, bitmap, position, nullptr);
        if (ending == RowEnding::NextRow) {
            position.x = 0;
            complete = ++stored;
        } else if (ending == RowEnding::Moved && position.rowsUp < bitmap.height - stored) {
            complete = stored += position.rowsUp;
        } else {
            if (ending == RowEnding::PictureEnds)
                complete = bitmap.height;
            break;
        }
    }

    // Then each row from the top, decoded from its start.
    std::unique_ptr<unsigned char[]> rgba;
    for (uint32_t y = 0; y < bitmap.height; ++y) {
        const uint32_t stored = bitmap.topDown ? y : bitmap.height - 1 - y;
        if (stored >= complete)
            return Failure::Damaged;
        if (rgba == nullptr)
            rgba.reset(new unsigned char[size_t{bitmap.width} * 4]);
        std::memset(rgba.get(), 0, size_t{bitmap.width} * 4);
        const auto start = std::lower_bound(starts.begin(), starts.end(), stored,
                                            [](const RowStart& row, uint32_t wanted) { return row.stored < wanted; });
        if (start != starts.end() && start->stored == stored) {
            codes.Seek(start->offset);
            RunPosition from;
            from.x = start->x;
            WalkRow(codes, bitmap, from, rgba.get());
        }
        sink.row(rgba.get());
    }
    return Failure::None;
}

Failure ReadRows(ByteSource& file, const RgbaRowSink& sink)
{
    Bitmap bitmap;
    const Failure layout = ReadLayout(file, bitmap);
    if (layout != Failure::None)
        return layout;
    const int64_t fileSize = file.SizeFromStart();
    if (fileSize < 0)
        return Failure::Damaged;
    if (!sink.start(bitmap.width, bitmap.height))
        return Failure::None;
    if (uint64_t{bitmap.width} * 4 > SIZE_MAX)
        return Failure::OutOfMemory;
    if (bitmap.runLength)
        return ReadRunLengthRows(file, bitmap, sink);

    StoredRows rows(file, bitmap, static_cast<uint64_t>(fileSize));
    bitmap.usesAlpha = HasAlpha(rows, bitmap);
    std::unique_ptr<unsigned char[]> rgba;
    for (uint32_t y = 0; y < bitmap.height; ++y) {
        const unsigned char* bytes = rows.Read(bitmap.topDown ? y : bitmap.height - 1 - y);
        if (bytes == nullptr)
            return Failure::Damaged;
        if (rgba == nullptr)
            rgba.reset(new unsigned char[size_t{bitmap.width} * 4]);
        ToRgba(bitmap, bytes, rgba.get());
        sink.row(rgba.get());
    }
    return Failure::None;
}

// The size: after the file header, the bitmap header's own size, then 16-bit
// width and height for the oldest (12 bytes), and 32-bit signed ones for
// the later ones (16 bytes or more), where a negative height means rows top
// first.
std::optional<PictureHeader> ProbeBmp(ByteSource& opened)
{
    FileWindow file(opened);
    const unsigned char* signature = file.At(0, 2);
    if (signature == nullptr || signature[0] != 'B' || signature[1] != 'M')
        return std::nullopt;
    const unsigned char* header = file.At(kFileHeaderBytes, 12);
    if (header == nullptr)
        return PictureHeader{PictureKind::Bmp};
    const uint32_t headerSize = Le32(header);
    if (headerSize == 12)
        return SizedHeader(PictureKind::Bmp, Le16(header + 4), Le16(header + 6));
    const int64_t width = static_cast<int32_t>(Le32(header + 4));
    const int64_t height = static_cast<int32_t>(Le32(header + 8));
    if (headerSize < 16 || width < 0)
        return PictureHeader{PictureKind::Bmp};
    return SizedHeader(PictureKind::Bmp, static_cast<uint64_t>(width),
                       static_cast<uint64_t>(height < 0 ? -height : height));
}

}  // namespace

const PictureFormat kBmpFormat = {PictureKind::Bmp, "bmp", "BMP", FormatRoad::Searched, ProbeBmp, ReadBmpRows};

Failure ReadBmpRows(ByteSource& file, const RgbaRowSink& sink)
{
    unsigned char signature[2] = {};
    if (!ReadAt(file, 0, signature, sizeof signature) || signature[0] != 'B' || signature[1] != 'M')
        return Failure::NotThisKind;
    try {
        return ReadRows(file, sink);
    } catch (const std::bad_alloc&) {
        return Failure::OutOfMemory;
    }
}

}  // namespace veltrask
