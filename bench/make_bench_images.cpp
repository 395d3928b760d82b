// Writes one large screenshot-like picture as an 8-bit palette PNG and as an
// 8-bit PCX, plus the GRFID list the tool should print for it.
//
//   make_bench_images WIDTH HEIGHT OUT-BASENAME [--page]
//
// creates OUT-BASENAME.png, OUT-BASENAME-interlaced.png (Adam7),
// OUT-BASENAME.pcx and OUT-BASENAME.expected (the list as "%X," entries, no
// line breaks). With --page, also the kinds the page searches in the browser
// or in true colour: OUT-BASENAME-rgb.png (8-bit RGB), OUT-BASENAME.bmp
// (8-bit palette, plain rows) and, of one colour as the writer makes them,
// OUT-BASENAME.gif and OUT-BASENAME-lossless.webp. Rows are painted one at a
// time and written by the tests' file writers, so that a picture of any size
// needs a few lines of memory (the BMP is held whole, once).

#include "ScreenshotFixtures.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace veltrask;

namespace {

constexpr uint32_t kKeyLength = 16;
constexpr uint32_t kSlotWidth = 16;
constexpr uint32_t kMaxGrfids = 60;
constexpr uint32_t kToolbarHeight = 40;
constexpr uint32_t kTileWidth = 64;
constexpr uint32_t kTileHeight = 32;
constexpr uint32_t kBandHeight = 64;


// Fixed seeds keep the pictures, and so the timings, the same on every run.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t Next() { return Mix(m_state++); }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

private:
    uint64_t m_state;
};

// Several indexes at or above 0xC0, which PCX can only store as runs.
DigitKey MakeKey()
{
    DigitKey key;
    for (uint32_t d = 0; d < kKeyLength; ++d)
        key[d] = static_cast<unsigned char>((200 + d * 37) & 0xFF);
    return key;
}

unsigned char FillerColour(const DigitKey& key)
{
    for (unsigned c = 0;; ++c) {
        bool used = false;
        for (unsigned char k : key)
            used = used || k == c;
        if (!used)
            return static_cast<unsigned char>(c);
    }
}

std::vector<uint32_t> MakeGrfids(uint32_t width)
{
    // Room for the key, the IDs and the terminating slot, with a slot to spare.
    const uint32_t room = width / kSlotWidth;
    const uint32_t count = room > 3 ? std::min(kMaxGrfids, room - 3) : 0;
    std::vector<uint32_t> ids;
    Random random(0x6772666964ull);
    while (ids.size() < count) {
        const uint32_t id = static_cast<uint32_t>(random.Next());
        if (id != 0)  // an all-zero slot would end the list early
            ids.push_back(id);
    }
    return ids;
}

class Painter {
public:
    Painter(uint32_t width, const std::vector<uint32_t>& ids)
        : m_width(width), m_ids(ids), m_key(MakeKey()), m_filler(FillerColour(m_key))
    {
    }

    void Paint(uint32_t y, unsigned char* row) const
    {
        if (y == kListLineIndex)
            PaintListLine(row);
        else if (y < kToolbarHeight)
            PaintToolbar(y, row);
        else if ((y / kBandHeight) % 4 == 1)
            PaintNoise(y, row);
        else
            PaintTiles(y, row);
    }

private:
    void PaintListLine(unsigned char* row) const
    {
        std::memset(row, 14, m_width);
        ::PaintListLine(row, m_width, m_key, m_ids, m_filler);
    }

    // Flat bar with evenly spaced buttons.
    void PaintToolbar(uint32_t y, unsigned char* row) const
    {
        std::memset(row, 14, m_width);
        if (y < 4 || y + 4 >= kToolbarHeight)
            return;
        for (uint32_t x = 0; x + 28 < m_width; x += 32)
            std::memset(row + x + 4, (y == 4 || y + 5 == kToolbarHeight) ? 16 : 10, 24);
    }

    // Terrain-like noise: short runs of random colours, so both formats
    // compress it a little but not much.
    void PaintNoise(uint32_t y, unsigned char* row) const
    {
        Random random(Mix(y) ^ 0x6E6F697365ull);
        uint32_t x = 0;
        while (x < m_width) {
            const uint64_t r = random.Next();
            const uint32_t run = 1 + static_cast<uint32_t>(r & 3);
            const unsigned char colour = static_cast<unsigned char>(r >> 8);
            for (uint32_t i = 0; i < run && x < m_width; ++i)
                row[x++] = colour;
        }
    }

    // Flat tiles with a grid line, some of them carrying a small noisy sprite.
    void PaintTiles(uint32_t y, unsigned char* row) const
    {
        const uint32_t tileY = y / kTileHeight;
        const uint32_t inY = y % kTileHeight;
        for (uint32_t tileX = 0; tileX * kTileWidth < m_width; ++tileX) {
            const uint64_t h = Mix((static_cast<uint64_t>(tileY) << 32) | tileX);
            const uint32_t x0 = tileX * kTileWidth;
            const uint32_t x1 = std::min(m_width, x0 + kTileWidth);
            const unsigned char base = static_cast<unsigned char>(64 + h % 48);
            std::memset(row + x0, inY == 0 ? 1 : base, x1 - x0);
            if (inY != 0)
                row[x0] = 1;
            const bool sprite = (h >> 16) % 5 == 0 && inY >= 8 && inY < 24;
            if (!sprite)
                continue;
            Random random(h ^ y);
            for (uint32_t x = x0 + 24; x < std::min(x1, x0 + 40); ++x)
                row[x] = static_cast<unsigned char>(random.Below(5) == 0 ? base : 160 + random.Below(32));
        }
    }

    uint32_t m_width;
    const std::vector<uint32_t>& m_ids;
    DigitKey m_key;
    unsigned char m_filler;
};

Palette MakePalette()
{
    Palette palette;
    for (unsigned i = 0; i < palette.size(); ++i) {
        const uint64_t h = Mix(i);
        palette[i] = {static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8),
                      static_cast<unsigned char>(h >> 16)};
    }
    return palette;
}

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "make_bench_images: %s\n", message.c_str());
    std::exit(1);
}

FILE* OpenForWriting(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        Fail("cannot write " + path + ": " + std::strerror(errno));
    return file;
}

void CloseWritten(FILE* file, const std::string& path)
{
    if (std::ferror(file) != 0 || std::fclose(file) != 0)
        Fail("error writing " + path);
}

// Writes the picture to `path` with `write`, one of the file writers.
template <typename Writer>
void WritePicture(const std::string& path, uint32_t width, uint32_t height, const Painter& painter,
                  const Palette& palette, Writer write)
{
    FILE* file = OpenForWriting(path);
    const ByteSink sink = [file](const unsigned char* bytes, size_t count) { std::fwrite(bytes, 1, count, file); };
    write(sink, width, height, [&painter](uint32_t y, unsigned char* row) { painter.Paint(y, row); }, palette);
    CloseWritten(file, path);
}

void WriteExpected(const std::string& path, const std::vector<uint32_t>& ids)
{
    FILE* file = OpenForWriting(path);
    for (uint32_t id : ids)
        std::fprintf(file, "%X,", static_cast<unsigned>(id));
    std::fputc('\n', file);
    CloseWritten(file, path);
}

uint32_t ParseSize(const char* text)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value < 64 || value > 1000000)
        Fail(std::string("bad size: ") + text);
    return static_cast<uint32_t>(value);
}

void WriteWhole(const std::string& path, const Bytes& bytes)
{
    FILE* file = OpenForWriting(path);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    CloseWritten(file, path);
}

}  // namespace

int main(int argc, char* argv[])
{
    const bool page = argc == 5 && std::strcmp(argv[4], "--page") == 0;
    if (argc != 4 && !page) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT OUT-BASENAME [--page]\n", argv[0]);
        return 2;
    }
    const uint32_t width = ParseSize(argv[1]);
    const uint32_t height = ParseSize(argv[2]);
    const std::string base = argv[3];

    const std::vector<uint32_t> ids = MakeGrfids(width);
    const Painter painter(width, ids);
    const Palette palette = MakePalette();
    if (width > 65536 || height > 65536)
        Fail("PCX holds at most 65536 x 65536 pixels");
    WritePicture(base + ".pcx", width, height, painter, palette, WritePcx);
    WritePicture(base + ".png", width, height, painter, palette,
                 [](const ByteSink& sink, uint32_t w, uint32_t h, const RowSource& rows, const Palette& p) {
                     WritePng(sink, w, h, rows, p);
                 });
    WritePicture(base + "-interlaced.png", width, height, painter, palette,
                 [](const ByteSink& sink, uint32_t w, uint32_t h, const RowSource& rows, const Palette& p) {
                     WritePng(sink, w, h, rows, p, {PngFormat::Kind::Palette, 8, true});
                 });
    if (page) {
        WritePicture(base + "-rgb.png", width, height, painter, palette,
                     [](const ByteSink& sink, uint32_t w, uint32_t h, const RowSource& rows, const Palette& p) {
                         PngFormat format;
                         format.kind = PngFormat::Kind::Rgb;
                         format.trueColour = true;
                         WritePng(sink, w, h, rows, p, format);
                     });
        WriteWhole(base + ".bmp",
                   BmpFile(width, height, [&painter](uint32_t y, unsigned char* row) { painter.Paint(y, row); },
                           palette));
        if (width > 65535 || height > 65535)
            Fail("GIF holds at most 65535 x 65535 pixels");
        WriteWhole(base + ".gif", OneColourGif(static_cast<uint16_t>(width), static_cast<uint16_t>(height)));
        const Bytes lossless = OneColourLosslessWebp(width, height, {40, 90, 160});
        WriteWhole(base + "-lossless.webp", WebpFile({RiffChunk("VP8L", lossless)}));
    }
    WriteExpected(base + ".expected", ids);
    return 0;
}
