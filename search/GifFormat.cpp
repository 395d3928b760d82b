// GIF through giflib, streamed: the records before the first frame are
// walked for its graphics control extension (the transparent index), then
// the frame's lines are decoded one at a time and the reading stops. The
// picture is the logical screen, enlarged to hold the frame where its
// rectangle reaches past it, as browsers show it; outside the frame it is
// transparent. giflib reads the rest of the frame's data blocks with its
// last line, so a file cut after the frame's pixels but before the block
// that closes them gives every line but the last.
#include "ByteOrder.h"
#include "FileWindow.h"
#include "PictureKind.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace veltrask {

namespace {

constexpr int kGraphicsControlLabel = 0xF9;
constexpr int kNoTransparency = -1;

int ReadFromFile(GifFileType* gif, GifByteType* bytes, int count)
{
    return static_cast<int>(static_cast<ByteSource*>(gif->UserData)->ReadUpTo(bytes, static_cast<size_t>(count)));
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifReading = std::unique_ptr<GifFileType, GifCloser>;

Failure Failed(int gifError)
{
    return gifError == D_GIF_ERR_NOT_ENOUGH_MEM ? Failure::OutOfMemory : Failure::Damaged;
}

// Passes the extension's data sub-blocks; a graphics control extension's
// first block holds its flags, the delay and the transparent index, which
// counts where the flags' lowest bit is set. Only the last one before the
// frame applies to it.
bool ReadExtension(GifFileType* gif, int& transparentIndex)
{
    int label = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &label, &block) == GIF_ERROR)
        return false;
    if (label == kGraphicsControlLabel)
        transparentIndex = block != nullptr && block[0] >= 4 && (block[1] & 1) != 0 ? block[4] : kNoTransparency;
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// The colours of a frame's indexes, made once: the local colour map, else
// the global one; indexes past the map's end are opaque black.
struct IndexColours {
    unsigned char rgba[256][4];

    IndexColours(const ColorMapObject* map, int transparentIndex)
    {
        const int count = map != nullptr ? std::clamp(map->ColorCount, 0, 256) : 0;
        for (int index = 0; index < 256; ++index) {
            unsigned char* colour = rgba[index];
            if (index == transparentIndex) {
                std::memset(colour, 0, 4);
            } else if (index < count) {
                const GifColorType& entry = map->Colors[index];
                colour[0] = entry.Red;
                colour[1] = entry.Green;
                colour[2] = entry.Blue;
                colour[3] = 255;
            } else {
                colour[0] = colour[1] = colour[2] = 0;
                colour[3] = 255;
            }
        }
    }
};

// An interlaced frame comes in four passes: every 8th line from line 0,
// every 8th from 4, every 4th from 2, then every 2nd from 1. After the
// first three every even line is in; the last brings the odd ones top
// first. So the even lines are kept in the order they come, each where the
// lines before it in that order put it, and handed out between the odd ones.
class EvenLines {
public:
    EvenLines(uint32_t width, uint32_t height)
        : m_width(width),
          m_firstPass((height + 7) / 8),
          m_secondPass(height > 4 ? (height - 4 + 7) / 8 : 0)
    {
    }

    // The place of even line y among the even lines in their order.
    size_t Slot(uint32_t y) const
    {
        if (y % 8 == 0)
            return y / 8;
        if (y % 8 == 4)
            return m_firstPass + y / 8;
        return m_firstPass + m_secondPass + y / 4;
    }

    // Grows by each line as it comes, so that a cut file costs what it held.
    unsigned char* Append()
    {
        m_indexes.resize(m_indexes.size() + m_width);
        return m_indexes.data() + m_indexes.size() - m_width;
    }

    bool Has(uint32_t y) const { return (Slot(y) + 1) * m_width <= m_indexes.size(); }
    const unsigned char* Line(uint32_t y) const { return m_indexes.data() + Slot(y) * m_width; }

private:
    size_t m_width;
    size_t m_firstPass;
    size_t m_secondPass;
    std::vector<unsigned char> m_indexes;
};

// Interlaced lines in the order they come, by the line each one is.
uint32_t InterlacedLine(uint32_t order, uint32_t height)
{
    const uint32_t starts[] = {0, 4, 2, 1};
    const uint32_t steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const uint32_t lines = height > starts[pass] ? (height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
        if (order < lines)
            return starts[pass] + order * steps[pass];
        order -= lines;
    }
    return height;
}

// The picture's rows, handed out top first as each is complete.
class PictureRows {
public:
    PictureRows(const RgbaRowSink& sink, uint32_t width, uint32_t left, uint32_t frameWidth, const IndexColours& colours)
        : m_sink(sink), m_row(static_cast<size_t>(width) * 4, 0), m_left(left), m_frameWidth(frameWidth),
          m_colours(colours)
    {
    }

    // A row that the frame does not cross: transparent throughout.
    void Empty()
    {
        std::fill(m_row.begin(), m_row.end(), 0);
        m_sink.row(m_row.data());
    }

    // A row that crosses the frame, with the frame's indexes for it.
    void Framed(const unsigned char* indexes)
    {
        std::fill(m_row.begin(), m_row.end(), 0);
        unsigned char* pixel = m_row.data() + static_cast<size_t>(m_left) * 4;
        for (uint32_t x = 0; x < m_frameWidth; ++x, pixel += 4)
            std::memcpy(pixel, m_colours.rgba[indexes[x]], 4);
        m_sink.row(m_row.data());
    }

private:
    const RgbaRowSink& m_sink;
    std::vector<unsigned char> m_row;
    uint32_t m_left;
    uint32_t m_frameWidth;
    const IndexColours& m_colours;
};

Failure ReadFrame(GifFileType* gif, const RgbaRowSink& sink, int transparentIndex)
{
    const GifImageDesc& frame = gif->Image;
    const uint32_t left = static_cast<uint32_t>(frame.Left);
    const uint32_t top = static_cast<uint32_t>(frame.Top);
    const uint32_t frameWidth = static_cast<uint32_t>(frame.Width);
    const uint32_t frameHeight = static_cast<uint32_t>(frame.Height);
    const uint32_t width = std::max(static_cast<uint32_t>(gif->SWidth), left + frameWidth);
    const uint32_t height = std::max(static_cast<uint32_t>(gif->SHeight), top + frameHeight);
    if (width == 0 || height == 0)
        return Failure::Damaged;
    if (!sink.start(width, height))
        return Failure::None;

    const IndexColours colours(frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap, transparentIndex);
    PictureRows rows(sink, width, left, frameWidth, colours);
    for (uint32_t y = 0; y < top; ++y)
        rows.Empty();
    if (frameWidth > 0 && frameHeight > 0) {
        std::vector<unsigned char> line(frameWidth);
        if (!frame.Interlace) {
            for (uint32_t y = 0; y < frameHeight; ++y) {
                if (DGifGetLine(gif, line.data(), static_cast<int>(frameWidth)) == GIF_ERROR)
                    return Failed(gif->Error);
                rows.Framed(line.data());
            }
        } else {
            EvenLines evenLines(frameWidth, frameHeight);
            uint32_t handedOut = 0;
            for (uint32_t order = 0; order < frameHeight; ++order) {
                const uint32_t y = InterlacedLine(order, frameHeight);
                unsigned char* into = y % 2 == 0 ? evenLines.Append() : line.data();
                if (DGifGetLine(gif, into, static_cast<int>(frameWidth)) == GIF_ERROR)
                    return Failed(gif->Error);
                // Each line goes out once it and every line above it are in.
                for (; handedOut < frameHeight; ++handedOut) {
                    if (handedOut % 2 == 0 && evenLines.Has(handedOut))
                        rows.Framed(evenLines.Line(handedOut));
                    else if (handedOut == y)
                        rows.Framed(line.data());
                    else
                        break;
                }
            }
        }
    }
    for (uint32_t y = top + frameHeight; y < height; ++y)
        rows.Empty();
    return Failure::None;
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
std::optional<PictureHeader> ProbeGif(ByteSource& opened)
{
    FileWindow file(opened);
    const unsigned char* signature = file.At(0, 4);
    if (signature == nullptr || std::memcmp(signature, "GIF8", 4) != 0)
        return std::nullopt;
    const unsigned char* screen = file.At(6, 7);
    if (screen == nullptr)
        return PictureHeader{PictureKind::Gif};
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
    return SizedHeader(PictureKind::Gif, width, height);
}

}  // namespace

const PictureFormat kGifFormat = {PictureKind::Gif, "gif", "GIF", FormatRoad::Searched, ProbeGif, ReadGifRows};

Failure ReadGifRows(ByteSource& file, const RgbaRowSink& sink)
{
    unsigned char signature[4] = {};
    int readError = 0;
    if (!file.Seek(0, SEEK_SET) || file.ReadUpTo(signature, sizeof signature, readError) != sizeof signature ||
        std::memcmp(signature, "GIF8", sizeof signature) != 0 || !file.Seek(0, SEEK_SET))
        return Failure::NotThisKind;
    try {
        int error = 0;
        const GifReading gif(DGifOpen(&file, ReadFromFile, &error));
        if (gif == nullptr)
            return Failed(error);
        int transparentIndex = kNoTransparency;
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
                return Failed(gif->Error);
            if (record == IMAGE_DESC_RECORD_TYPE) {
                if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                    return Failed(gif->Error);
                return ReadFrame(gif.get(), sink, transparentIndex);
            }
            if (record != EXTENSION_RECORD_TYPE)  // the trailer before any frame
                return Failure::Damaged;
            if (!ReadExtension(gif.get(), transparentIndex))
                return Failed(gif->Error);
        }
    } catch (const std::bad_alloc&) {
        return Failure::OutOfMemory;
    }
}

}  // namespace veltrask
