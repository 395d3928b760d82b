#include "CPNG.h"

#include "FileAccess.h"

#include <png.h>

#include <new>


namespace {

constexpr size_t kSignatureSize = 8;

// The decoded rows, allocated by the reader itself so that libpng decodes
// straight into the lines the reader keeps: one copy of the image, not two.
struct DecodedRows {
    unsigned char** rows = nullptr;
    uint32_t count = 0;  // rows not reached yet are null
};

// Reads the whole image, up to and including its end chunk, with no
// transformations; interlaced images come out whole. libpng reports errors
// by longjmp back to the setjmp below (having printed its message), so this
// function holds nothing that needs destroying and changes no local after
// the setjmp: what it allocates is recorded in `decoded`, for the caller to
// free.
bool ReadWholeImage(png_structp png, png_infop info, FILE* file, DecodedRows* decoded)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
    png_read_info(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const uint32_t height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    decoded->rows = new unsigned char*[height]();
    decoded->count = height;
    // A row gets its memory when libpng first has pixels for it, so that a
    // file declaring a huge image but holding little data costs little.
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) {
            unsigned char*& row = decoded->rows[y];
            if (row == nullptr && (passes == 1 || PNG_ROW_IN_INTERLACE_PASS(y, png_get_current_pass_number(png))))
                row = new unsigned char[rowBytes];
            png_read_row(png, row, nullptr);
        }
    }
    png_read_end(png, info);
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
    // No error or warning callbacks: libpng prints its own lines on stderr.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        std::puts("ERROR: Internal PNG create read struct failure");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        std::puts("ERROR: Internal PNG create info struct failure");
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    DecodedRows decoded;
    bool read = false;
    try {
        read = ReadWholeImage(png, info, file, &decoded);
    } catch (const std::bad_alloc&) {
        FreeLines(decoded.rows, decoded.count);
        png_destroy_read_struct(&png, &info, nullptr);
        std::puts("ERROR: Not enough memory to load the image");
        return false;
    }
    if (!read) {
        FreeLines(decoded.rows, decoded.count);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(m_file);
        m_file = nullptr;
        std::puts("ERROR: Internal PNG error reading data");
        return false;
    }
    if (png_get_bit_depth(png, info) != 8) {
        FreeLines(decoded.rows, decoded.count);
        png_destroy_read_struct(&png, &info, nullptr);
        std::puts("ERROR: Unsupported bits per pixel in PNG file, use 8Bit!");
        return false;
    }
    if (png_get_channels(png, info) != 1) {
        FreeLines(decoded.rows, decoded.count);
        png_destroy_read_struct(&png, &info, nullptr);
        std::puts("ERROR: Unsupported channelcount in PNG file, we support only one channel, 256 colors");
        return false;
    }

    // One 8-bit sample per pixel: each row is exactly a line of the image.
    m_width = png_get_image_width(png, info);
    m_height = png_get_image_height(png, info);
    m_lines = decoded.rows;
    png_destroy_read_struct(&png, &info, nullptr);

    std::puts("PNG Header: ");
    std::printf("Width: %d Height: %d\n\n", static_cast<int>(m_width), static_cast<int>(m_height));
    return true;
}

bool CPNG::LoadFromFile(const char* path) { return IIMG::LoadFromFile(path); }
void CPNG::Release() { IIMG::Release(); }
unsigned char CPNG::GetPixel(unsigned x, unsigned y) { return IIMG::GetPixel(x, y); }
unsigned char* CPNG::GetLine(unsigned y) { return IIMG::GetLine(y); }
