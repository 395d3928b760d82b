#include "PngInterlace.h"

#include <algorithm>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// The most a pass's rows are allocated by at once (a wider row gets a block
// of its own).
constexpr size_t kPassBlockBytes = size_t{64} << 10;

// Maps the pages of a new block in one call, where the system can, rather
// than in a page fault each as rows fill it: where faults are dear (in a
// virtual machine, for one) they cost more than decoding the rows. Only
// a hint; the block's contents stay as they are.
void MapPagesAtOnce(unsigned char* block, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t kPageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t firstPage = (start + kPageSize - 1) / kPageSize * kPageSize;
    const uintptr_t endPage = (start + size) / kPageSize * kPageSize;
    if (endPage > firstPage)
        madvise(reinterpret_cast<void*>(firstPage), endPage - firstPage, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)size;
#endif
}

// A pass row's pixels to their places in a line: every `step`th pixel from
// `first`. With the pixel size a constant, each copy is one move.
template <size_t kBytesPerPixel>
void SpreadRow(const unsigned char* row, uint32_t columns, unsigned char* first, uint32_t step)
{
    for (uint32_t x = 0; x < columns; ++x)
        std::memcpy(first + size_t{x} * step * kBytesPerPixel, row + size_t{x} * kBytesPerPixel, kBytesPerPixel);
}

void SpreadRow(const unsigned char* row, uint32_t columns, unsigned char* first, uint32_t step, size_t bytesPerPixel)
{
    for (uint32_t x = 0; x < columns; ++x)
        std::memcpy(first + size_t{x} * step * bytesPerPixel, row + size_t{x} * bytesPerPixel, bytesPerPixel);
}

}  // namespace

uint32_t RowsInPass(uint32_t width, uint32_t height, int pass)
{
    return PNG_PASS_COLS(width, pass) == 0 ? 0 : PNG_PASS_ROWS(height, pass);
}

PassPixels::PassPixels(size_t rowBytes, uint32_t height)
    : m_rowBytes(rowBytes), m_height(height),
      m_rowsPerBlock(static_cast<uint32_t>(std::clamp<size_t>(kPassBlockBytes / rowBytes, 1, height)))
{
}

unsigned char* PassPixels::AddRow()
{
    if (m_rows % m_rowsPerBlock == 0) {
        const size_t blockSize = size_t{std::min(m_rowsPerBlock, m_height - m_rows)} * m_rowBytes;
        std::unique_ptr<unsigned char[]> block(new unsigned char[blockSize]);
        MapPagesAtOnce(block.get(), blockSize);
        m_blocks.push_back(std::move(block));
    }
    return const_cast<unsigned char*>(Row(m_rows++));
}

void EvenLinePasses::Read(png_structp png, unsigned char* scratch)
{
    for (int pass = 0; pass < kEvenLinePasses; ++pass) {
        const uint32_t rows = RowsInPass(m_width, m_height, pass);
        if (rows == 0)
            continue;
        const size_t rowBytes = size_t{PNG_PASS_COLS(m_width, pass)} * m_bytesPerPixel;
        m_passes[pass] = PassPixels(rowBytes, rows);
        for (uint32_t row = 0; row < rows; ++row) {
            png_read_row(png, scratch, nullptr);
            std::memcpy(m_passes[pass].AddRow(), scratch, rowBytes);
        }
    }
}

void EvenLinePasses::GatherLine(uint32_t y, unsigned char* line) const
{
    for (int pass = 0; pass < kEvenLinePasses; ++pass) {
        const uint32_t columns = PNG_PASS_COLS(m_width, pass);
        if (!PNG_ROW_IN_INTERLACE_PASS(y, pass) || columns == 0)
            continue;
        const unsigned char* row = m_passes[pass].Row((y - PNG_PASS_START_ROW(pass)) >> PNG_PASS_ROW_SHIFT(pass));
        unsigned char* first = line + static_cast<size_t>(PNG_PASS_START_COL(pass)) * m_bytesPerPixel;
        const uint32_t step = PNG_PASS_COL_OFFSET(pass);
        if (m_bytesPerPixel == 4)
            SpreadRow<4>(row, columns, first, step);
        else if (m_bytesPerPixel == 1)
            SpreadRow<1>(row, columns, first, step);
        else
            SpreadRow(row, columns, first, step, m_bytesPerPixel);
    }
}
