#include "CPCX.h"

#include "FileAccess.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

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

struct PcxHeader {
    unsigned char bytes[kHeaderSize];

    unsigned Byte(size_t offset) const { return bytes[offset]; }
    unsigned Word(size_t offset) const { return bytes[offset] | (bytes[offset + 1] << 8); }

    unsigned Manufacturer() const { return Byte(0); }
    unsigned Encoding() const { return Byte(2); }
    unsigned BitsPerPixel() const { return Byte(3); }
    unsigned Xmin() const { return Word(4); }
    unsigned Ymin() const { return Word(6); }
    unsigned Xmax() const { return Word(8); }
    unsigned Ymax() const { return Word(10); }
    unsigned Planes() const { return Byte(65); }
    unsigned BytesPerLine() const { return Word(66); }
    // Either can come out below 1 (a height of 0 is a valid, empty image).
    int32_t Width() const { return static_cast<int32_t>(Xmax()) - static_cast<int32_t>(Xmin()) + 1; }
    int32_t Height() const { return static_cast<int32_t>(Ymax()) - static_cast<int32_t>(Ymin()) + 1; }
};

bool StartsLikePcx(const PcxHeader& header)
{
    return header.Manufacturer() == kManufacturer && header.Encoding() == kRunLengthEncoding;
}

bool ReadHeader(FILE* file, PcxHeader& header, int& readError)
{
    return ReadUpTo(file, header.bytes, kHeaderSize, readError) == kHeaderSize;
}

// Reads the palette at the file's end into `colours`; false unless its marker is there.
bool ReadVgaPalette(FILE* file, int64_t fileSize, std::array<unsigned char, 768>& colours, int& readError)
{
    if (fileSize < kPaletteDistanceFromEnd)
        return false;
    const int64_t afterHeader = TellFile(file);
    unsigned char palette[kPaletteDistanceFromEnd] = {};
    const bool read = SeekFile(file, fileSize - kPaletteDistanceFromEnd, SEEK_SET) &&
                      ReadUpTo(file, palette, sizeof palette, readError) == sizeof palette;
    std::copy(palette + 1, palette + sizeof palette, colours.begin());
    return SeekFile(file, afterHeader, SEEK_SET) && read && palette[0] == kPaletteMarker;
}

// The file's bytes through a fixed buffer: the decoder works on the
// buffered range [next, end) and asks for a refill only at its edge.
class ByteBuffer {
public:
    ByteBuffer(FILE* file, int& readError) : m_file(file), m_readError(readError), m_bytes(64 * 1024) {}

    // Refills an exhausted range; false once the file has no more bytes or
    // a read failed (and from then on without asking the file again).
    bool Refill(const unsigned char*& next, const unsigned char*& end)
    {
        const size_t filled = m_exhausted ? 0 : ReadUpTo(m_file, m_bytes.data(), m_bytes.size(), m_readError);
        m_exhausted = filled == 0;
        next = m_bytes.data();
        end = next + filled;
        return !m_exhausted;
    }

private:
    FILE* m_file;
    int& m_readError;
    std::vector<unsigned char> m_bytes;
    bool m_exhausted = false;
};

// Zero-filled memory straight from the system. Pages never written cost
// neither memory nor time, whatever allocator a checker puts in between
// (valgrind's calloc, for one, writes every byte).
unsigned char* MapZeroes(size_t size)
{
#ifdef _WIN32
    return static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
#else
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<unsigned char*>(block);
#endif
}

void UnmapZeroes(unsigned char* block, size_t size)
{
#ifdef _WIN32
    (void)size;
    VirtualFree(block, 0, MEM_RELEASE);
#else
    munmap(block, size);
#endif
}

// The header from the file's start, when it starts like PCX. A failed read
// is left for the driver to report, once both probes have answered.
bool ReadStartOfPcx(FILE* file, PcxHeader& header)
{
    return SeekFile(file, 0, SEEK_SET) && std::fread(header.bytes, 1, kHeaderSize, file) == kHeaderSize &&
           StartsLikePcx(header);
}

}  // namespace

bool IsPcxFile(FILE* file)
{
    PcxHeader header;
    return ReadStartOfPcx(file, header);
}

bool ReadPcxSize(FILE* file, uint32_t& width, uint32_t& height)
{
    PcxHeader header;
    if (!ReadStartOfPcx(file, header) || header.Width() < 1 || header.Height() < 1)
        return false;
    width = static_cast<uint32_t>(header.Width());
    height = static_cast<uint32_t>(header.Height());
    return true;
}

// A read that fails, wherever in the file, is no end of the file: the load
// fails with the system's reason instead of keeping what it did not read.
bool CPCX::LoadFromStream(FILE* file)
{
    int readError = 0;
    m_failure = Failure::None;
    const bool loaded = ReadImage(file, readError);
    if (readError == 0)
        return loaded;
    DiscardLines();
    m_failure = Failure::ReadFailed;
    if (!m_quiet)
        ReportCannotRead(readError);
    return false;
}

// Stops at a failed read without a line of its own: the caller reports it.
bool CPCX::ReadImage(FILE* file, int& readError)
{
    m_file = file;
    const int64_t fileSize = FileSizeFromStart(file);
    PcxHeader header;
    if (fileSize < 0 || !ReadHeader(file, header, readError) || !StartsLikePcx(header))
        return Fail(Failure::NotThisKind, readError == 0 ? "ERROR: This seems to be not a valid PCX file" : nullptr);
    if (header.BitsPerPixel() != 8)
        return Fail(Failure::UnsupportedKind, "ERROR: Unsupported bits per pixel in PCX file");
    if (header.Planes() != 1)
        return Fail(Failure::UnsupportedKind, "ERROR: Unsupported planes in PCX file, we support only one plane");
    m_hasColours = ReadVgaPalette(file, fileSize, m_colours, readError);
    if (!m_hasColours) {
        return Fail(Failure::UnsupportedKind,
                    readError == 0 ? "ERROR: Unsupported palette in PCX file, we support only VGA 256 Palette" : nullptr);
    }

    // A height of 0 is a valid, empty image; a line shorter than the width
    // would leave pixels that no byte of the file describes.
    const int32_t width = header.Width();
    const int32_t height = header.Height();
    const uint32_t lineLength = header.Planes() * header.BytesPerLine();
    if (width < 1 || height < 0 || lineLength < static_cast<uint32_t>(width))
        return Fail(Failure::Damaged, "ERROR: Unsupported image size in PCX file");
    m_width = static_cast<uint32_t>(width);
    m_height = static_cast<uint32_t>(height);

    Say("PCX Header: ");
    char size[96];
    std::snprintf(size, sizeof size, "Width: %d Height: %d BitsPerPixel: %d, Planes %d\n", width, height,
                  static_cast<int>(header.BitsPerPixel()), static_cast<int>(header.Planes()));
    Say(size);

    // A header of a few bytes can declare 4 GiB of lines: running out of
    // memory is a refusal like any other, not a crash.
    try {
        m_lines = new unsigned char*[m_height]();
        DecodeLines(lineLength, readError);
    } catch (const std::bad_alloc&) {
        DiscardLines();
        return Fail(Failure::OutOfMemory, "ERROR: Not enough memory to load the image");
    }
    return true;
}

void CPCX::DiscardLines()
{
    FreeLines(m_lines, m_height);
    m_lines = nullptr;
    m_width = 0;
    m_height = 0;
}

// Run-length decoding, line after line from the top. A run never spills into
// the next line: what is left of it at a line's end is dropped. Past the end
// of the file every code reads as a literal 0, and a run byte that is the
// file's last byte repeats the value of the code before it.
void CPCX::DecodeLines(uint32_t lineLength, int& readError)
{
    ByteBuffer buffer(m_file, readError);
    // Kept in locals so that the compiler can hold them in registers across
    // the stores into the line.
    const unsigned char* next = nullptr;
    const unsigned char* end = nullptr;
    unsigned char value = 0;

    for (uint32_t y = 0; y < m_height; ++y) {
        unsigned char* line = new unsigned char[lineLength];
        m_lines[y] = line;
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
                if (next == end && !buffer.Refill(next, end)) {
                    if (readError != 0)
                        return;  // nothing after a failed read is kept
                    std::memset(line + x, 0, lineLength - x);
                    ShareZeroLines(y + 1, lineLength);
                    return;
                }
                code = *next++;
                if ((code & kRunFlags) == kRunFlags) {
                    runLength = code & kRunLengthMask;
                    if (next != end || buffer.Refill(next, end))
                        value = *next++;
                } else {
                    value = code;
                }
            }
            const uint32_t stored = std::min(runLength, lineLength - x);
            std::memset(line + x, value, stored);
            x += stored;
        }
    }
}

// Every line from `first` on decodes as zeros. A header can declare 4 GiB
// of them, so they are consecutive parts of one block that the system hands
// out already zeroed. Each line is still a region of its own.
void CPCX::ShareZeroLines(uint32_t first, uint32_t lineLength)
{
    if (first >= m_height)
        return;
    const uint64_t size = uint64_t{m_height - first} * lineLength;
    unsigned char* block = size <= SIZE_MAX ? MapZeroes(static_cast<size_t>(size)) : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    m_zeroLines = block;
    m_zeroLinesSize = static_cast<size_t>(size);
    m_firstZeroLine = first;
    for (uint32_t y = first; y < m_height; ++y)
        m_lines[y] = block + static_cast<size_t>(y - first) * lineLength;
}

bool CPCX::LoadFromFile(const char* path) { return IIMG::LoadFromFile(path); }

void CPCX::Release()
{
    if (m_zeroLines != nullptr) {
        // The shared block is freed once; only the lines before it were
        // allocated one by one.
        for (uint32_t y = m_firstZeroLine; y < m_height; ++y)
            m_lines[y] = nullptr;
        UnmapZeroes(m_zeroLines, m_zeroLinesSize);
        m_zeroLines = nullptr;
    }
    IIMG::Release();
}

unsigned char CPCX::GetPixel(unsigned x, unsigned y) { return IIMG::GetPixel(x, y); }
unsigned char* CPCX::GetLine(unsigned y) { return IIMG::GetLine(y); }
