#include "CPNG.h"

#include "FileAccess.h"

#include <png.h>

#include <algorithm>
#include <new>

namespace {

constexpr size_t kSignatureSize = 8;

// Everything one load allocates, freed on every way out of it unless the
// rows have been handed over. libpng reports errors by longjmp, so the
// members a load sets after its setjmp are volatile: they keep their values
// across the jump.
struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char** volatile rows = nullptr;  // rows not reached yet are null
    volatile uint32_t rowCount = 0;
    unsigned char* volatile scratch = nullptr;

    PngReading() = default;
    PngReading(const PngReading&) = delete;
    PngReading& operator=(const PngReading&) = delete;
    ~PngReading()
    {
        if (rows != nullptr) {
            for (uint32_t y = 0; y < rowCount; ++y)
                delete[] rows[y];
            delete[] rows;
        }
        delete[] scratch;
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

// The colours the file gives its 8-bit samples: the palette's, or the grey
// levels themselves. A grey image's PLTE chunk, which libpng ignores, is not
// taken; indexes past a short palette stay black.
bool ReadSampleColours(png_structp png, png_infop info, std::array<unsigned char, 768>& colours)
{
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY) {
        for (unsigned level = 0; level < 256; ++level)
            std::fill_n(colours.begin() + 3 * level, 3, static_cast<unsigned char>(level));
        return true;
    }
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) == 0)
        return false;
    for (int index = 0; index < count && index < 256; ++index) {
        colours[3 * index] = palette[index].red;
        colours[3 * index + 1] = palette[index].green;
        colours[3 * index + 2] = palette[index].blue;
    }
    return true;
}

}  // namespace

bool IsPngFile(FILE* file)
{
    png_byte signature[kSignatureSize];
    return SeekFile(file, 0, SEEK_SET) && std::fread(signature, 1, kSignatureSize, file) == kSignatureSize &&
           png_sig_cmp(signature, 0, kSignatureSize) == 0;
}

bool CPNG::LoadFromStream(FILE* file)
{
    m_file = file;
    if (!IsPngFile(file)) {
        std::puts("ERROR: This seems to be not a valid PNG file");
        return false;
    }
    try {
        return Decode();
    } catch (const std::bad_alloc&) {
        std::puts("ERROR: Not enough memory to load the image");
        return false;
    }
}

// The whole load from libpng's point of view: every libpng call is made
// while this frame, which holds the setjmp, is live. The image is read up
// to and including its end chunk, with no transformations; interlaced
// images come out whole. An image that will be refused for its kind is
// still decoded to the end, so that a damaged file gets the library's error
// first, but into one scratch row.
bool CPNG::Decode()
{
    PngReading reading;
    // No error or warning callbacks: libpng prints its own lines on stderr.
    reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (reading.png == nullptr) {
        std::puts("ERROR: Internal PNG create read struct failure");
        return false;
    }
    png_structp png = reading.png;
    reading.info = png_create_info_struct(png);
    if (reading.info == nullptr) {
        std::puts("ERROR: Internal PNG create info struct failure");
        return false;
    }
    png_infop info = reading.info;

    if (setjmp(png_jmpbuf(png))) {
        std::fclose(m_file);
        m_file = nullptr;
        std::puts("ERROR: Internal PNG error reading data");
        return false;
    }
    png_init_io(png, m_file);
    png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
    // Ancillary chunks are never looked at: skipped unread, bar their CRC,
    // a chunk that claims gigabytes costs nothing.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const uint32_t height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const bool keepRows = png_get_bit_depth(png, info) == 8 && png_get_channels(png, info) == 1;
    if (keepRows) {
        reading.rows = new unsigned char*[height]();
        reading.rowCount = height;
    } else {
        reading.scratch = new unsigned char[rowBytes];
    }
    // A row gets its memory when libpng first has pixels for it, so that a
    // file declaring a huge image but holding little data costs little.
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) {
            unsigned char* row = reading.scratch;
            if (keepRows) {
                row = reading.rows[y];
                if (row == nullptr &&
                    (passes == 1 || PNG_ROW_IN_INTERLACE_PASS(y, png_get_current_pass_number(png))))
                    row = reading.rows[y] = new unsigned char[rowBytes];
            }
            png_read_row(png, row, nullptr);
        }
    }
    png_read_end(png, info);

    if (png_get_bit_depth(png, info) != 8) {
        std::puts("ERROR: Unsupported bits per pixel in PNG file, use 8Bit!");
        return false;
    }
    if (png_get_channels(png, info) != 1) {
        std::puts("ERROR: Unsupported channelcount in PNG file, we support only one channel, 256 colors");
        return false;
    }

    // One 8-bit sample per pixel: each row is exactly a line of the image.
    m_hasColours = ReadSampleColours(png, info, m_colours);
    m_width = png_get_image_width(png, info);
    m_height = height;
    m_lines = reading.rows;
    reading.rows = nullptr;
    reading.rowCount = 0;

    std::puts("PNG Header: ");
    std::printf("Width: %d Height: %d\n\n", static_cast<int>(m_width), static_cast<int>(m_height));
    return true;
}

bool CPNG::LoadFromFile(const char* path) { return IIMG::LoadFromFile(path); }
void CPNG::Release() { IIMG::Release(); }
unsigned char CPNG::GetPixel(unsigned x, unsigned y) { return IIMG::GetPixel(x, y); }
unsigned char* CPNG::GetLine(unsigned y) { return IIMG::GetLine(y); }
