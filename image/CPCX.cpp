#include "CPCX.h"

#include "FileAccess.h"
#include "PcxDecoder.h"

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

}  // namespace

bool IsPcxFile(FILE* file)
{
    veltrask::ByteSource source(file);
    int32_t width = 0;
    int32_t height = 0;
    return ReadPcxStart(source, width, height);
}

// The decoder's failures, each with the line the tool prints for it. A read
// that fails, wherever in the file, is no end of the file: the load fails
// with the system's reason instead of keeping what it did not read.
bool CPCX::LoadFromStream(FILE* file)
{
    m_file = file;
    m_failure = Failure::None;
    veltrask::ByteSource source(file);
    PcxDecoder decoder(source);
    switch (decoder.ReadHeader()) {
    case Failure::None: break;
    case Failure::NotThisKind: return Fail(Failure::NotThisKind, "ERROR: This seems to be not a valid PCX file");
    case Failure::UnreadVariant:
        if (decoder.BitsPerPixel() != 8)
            return Fail(Failure::UnreadVariant, "ERROR: Unsupported bits per pixel in PCX file");
        if (decoder.Planes() != 1)
            return Fail(Failure::UnreadVariant, "ERROR: Unsupported planes in PCX file, we support only one plane");
        return Fail(Failure::UnreadVariant, "ERROR: Unsupported palette in PCX file, we support only VGA 256 Palette");
    case Failure::Damaged: return Fail(Failure::Damaged, "ERROR: Unsupported image size in PCX file");
    case Failure::ReadError:
    case Failure::OutOfMemory: return FailedRead(decoder.ReadError());
    }
    m_colours = decoder.Colours();
    m_hasColours = true;
    m_width = static_cast<uint32_t>(decoder.Width());
    m_height = static_cast<uint32_t>(decoder.Height());

    Say("PCX Header: ");
    char size[96];
    std::snprintf(size, sizeof size, "Width: %d Height: %d BitsPerPixel: %d, Planes %d\n", decoder.Width(),
                  decoder.Height(), static_cast<int>(decoder.BitsPerPixel()), static_cast<int>(decoder.Planes()));
    Say(size);

    // A header of a few bytes can declare 4 GiB of lines: running out of
    // memory is a refusal like any other, not a crash.
    try {
        m_lines = new unsigned char*[m_height]();
        if (!DecodeLines(decoder)) {
            DiscardLines();
            return FailedRead(decoder.ReadError());
        }
    } catch (const std::bad_alloc&) {
        DiscardLines();
        return Fail(Failure::OutOfMemory, "ERROR: Not enough memory to load the image");
    }
    return true;
}

bool CPCX::FailedRead(int readError)
{
    m_failure = Failure::ReadError;
    ReportCannotRead(readError);
    return false;
}

void CPCX::DiscardLines()
{
    FreeLines(m_lines, m_height);
    m_lines = nullptr;
    m_width = 0;
    m_height = 0;
}

// Line after line from the top; once the file has no more bytes, the
// lines left are zeros. False at a failed read.
bool CPCX::DecodeLines(PcxDecoder& decoder)
{
    for (uint32_t y = 0; y < m_height; ++y) {
        unsigned char* line = new unsigned char[decoder.LineLength()];
        m_lines[y] = line;
        if (!decoder.NextLine(line))
            return false;
        if (decoder.Exhausted()) {
            ShareZeroLines(y + 1, decoder.LineLength());
            return true;
        }
    }
    return decoder.ReadError() == 0;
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
