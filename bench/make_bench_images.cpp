// Writes one large screenshot-like picture as an 8-bit palette PNG and as an
// 8-bit PCX, plus the GRFID list the tool should print for it.
//
//   make_bench_images WIDTH HEIGHT OUT-BASENAME
//
// creates OUT-BASENAME.png, OUT-BASENAME.pcx and OUT-BASENAME.expected (the
// list as "%X," entries, no line breaks). Rows are painted one at a time, so
// the writer needs a few lines of memory whatever the picture's size.

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kListLine = 21;
constexpr uint32_t kKeyLength = 16;
constexpr uint32_t kSlotWidth = 16;
constexpr uint32_t kMaxGrfids = 60;
constexpr uint32_t kToolbarHeight = 40;
constexpr uint32_t kTileWidth = 64;
constexpr uint32_t kTileHeight = 32;
constexpr uint32_t kBandHeight = 64;

using Row = std::vector<unsigned char>;
using Palette = std::array<png_color, 256>;
using DigitKey = std::array<unsigned char, kKeyLength>;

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

void PaintSlot(Row& row, uint32_t start, uint32_t id, const DigitKey& key, unsigned char filler)
{
    for (uint32_t p = 0; p < kSlotWidth; ++p)
        row[start + p] = filler;
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t byte = (id >> (8 * (3 - k))) & 0xFF;
        row[start + 2 * (2 * k)] = key[byte & 0xF];
        row[start + 2 * (2 * k + 1)] = key[byte >> 4];
    }
}

class Painter {
public:
    Painter(uint32_t width, const std::vector<uint32_t>& ids)
        : m_width(width), m_ids(ids), m_key(MakeKey()), m_filler(FillerColour(m_key))
    {
    }

    void Paint(uint32_t y, Row& row) const
    {
        if (y == kListLine)
            PaintListLine(row);
        else if (y < kToolbarHeight)
            PaintToolbar(y, row);
        else if ((y / kBandHeight) % 4 == 1)
            PaintNoise(y, row);
        else
            PaintTiles(y, row);
    }

private:
    void PaintListLine(Row& row) const
    {
        std::memset(row.data(), 14, m_width);
        for (uint32_t d = 0; d < kKeyLength; ++d)
            row[d] = m_key[d];
        uint32_t slot = kKeyLength;
        for (uint32_t id : m_ids) {
            PaintSlot(row, slot, id, m_key, m_filler);
            slot += kSlotWidth;
        }
        if (slot + kSlotWidth <= m_width)
            PaintSlot(row, slot, 0, m_key, m_filler);
    }

    // Flat bar with evenly spaced buttons.
    void PaintToolbar(uint32_t y, Row& row) const
    {
        std::memset(row.data(), 14, m_width);
        if (y < 4 || y + 4 >= kToolbarHeight)
            return;
        for (uint32_t x = 0; x + 28 < m_width; x += 32)
            std::memset(row.data() + x + 4, (y == 4 || y + 5 == kToolbarHeight) ? 16 : 10, 24);
    }

    // Terrain-like noise: short runs of random colours, so both formats
    // compress it a little but not much.
    void PaintNoise(uint32_t y, Row& row) const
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
    void PaintTiles(uint32_t y, Row& row) const
    {
        const uint32_t tileY = y / kTileHeight;
        const uint32_t inY = y % kTileHeight;
        for (uint32_t tileX = 0; tileX * kTileWidth < m_width; ++tileX) {
            const uint64_t h = Mix((static_cast<uint64_t>(tileY) << 32) | tileX);
            const uint32_t x0 = tileX * kTileWidth;
            const uint32_t x1 = std::min(m_width, x0 + kTileWidth);
            const unsigned char base = static_cast<unsigned char>(64 + h % 48);
            std::memset(row.data() + x0, inY == 0 ? 1 : base, x1 - x0);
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
        palette[i].red = static_cast<png_byte>(h);
        palette[i].green = static_cast<png_byte>(h >> 8);
        palette[i].blue = static_cast<png_byte>(h >> 16);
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

void WritePng(const std::string& path, uint32_t width, uint32_t height, const Painter& painter,
              const Palette& palette)
{
    FILE* file = OpenForWriting(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr)
        Fail("libpng setup failed");
    Row row(width);
    if (setjmp(png_jmpbuf(png)))
        Fail("libpng failed writing " + path);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
        painter.Paint(y, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    CloseWritten(file, path);
}

void PutWord(unsigned char* at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Runs stop at the line's end; values with both top bits set go out as runs
// even when alone, since a bare one would read as a run code.
void EncodePcxLine(const Row& line, std::vector<unsigned char>& out)
{
    out.clear();
    size_t x = 0;
    while (x < line.size()) {
        const unsigned char value = line[x];
        size_t run = 1;
        while (x + run < line.size() && run < 63 && line[x + run] == value)
            ++run;
        if (run > 1 || value >= 0xC0)
            out.push_back(static_cast<unsigned char>(0xC0 | run));
        out.push_back(value);
        x += run;
    }
}

void WritePcx(const std::string& path, uint32_t width, uint32_t height, const Painter& painter,
              const Palette& palette)
{
    if (width > 65536 || height > 65536)
        Fail("PCX holds at most 65536 x 65536 pixels");
    const uint32_t bytesPerLine = (width + 1) & ~1u;
    unsigned char header[128] = {};
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    PutWord(header + 8, width - 1);
    PutWord(header + 10, height - 1);
    PutWord(header + 12, 72);
    PutWord(header + 14, 72);
    header[65] = 1;
    PutWord(header + 66, bytesPerLine);
    PutWord(header + 68, 1);  // colour palette

    FILE* file = OpenForWriting(path);
    std::fwrite(header, 1, sizeof header, file);
    Row row(width);
    Row padded(bytesPerLine, 0);
    std::vector<unsigned char> encoded;
    encoded.reserve(2 * bytesPerLine);
    for (uint32_t y = 0; y < height; ++y) {
        painter.Paint(y, row);
        std::memcpy(padded.data(), row.data(), width);
        EncodePcxLine(padded, encoded);
        std::fwrite(encoded.data(), 1, encoded.size(), file);
    }
    std::fputc(12, file);
    for (const png_color& colour : palette) {
        std::fputc(colour.red, file);
        std::fputc(colour.green, file);
        std::fputc(colour.blue, file);
    }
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

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT OUT-BASENAME\n", argv[0]);
        return 2;
    }
    const uint32_t width = ParseSize(argv[1]);
    const uint32_t height = ParseSize(argv[2]);
    const std::string base = argv[3];

    const std::vector<uint32_t> ids = MakeGrfids(width);
    const Painter painter(width, ids);
    const Palette palette = MakePalette();
    WritePcx(base + ".pcx", width, height, painter, palette);
    WritePng(base + ".png", width, height, painter, palette);
    WriteExpected(base + ".expected", ids);
    return 0;
}
