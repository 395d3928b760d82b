#include "CPNG.h"

#include "FilePosition.h"

#include <png.h>

#include <cstring>

namespace {

constexpr size_t kSignatureSize = 8;

// libpng reports errors by longjmp back to the setjmp below, so this
// function holds nothing that needs destroying and changes no local after
// the setjmp. On an error libpng has already printed its message.
bool ReadWholeImage(png_structp png, png_infop info, FILE* file)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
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
    if (!ReadWholeImage(png, info, file)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(m_file);
        m_file = nullptr;
        std::puts("ERROR: Internal PNG error reading data");
        return false;
    }
    if (png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::puts("ERROR: Unsupported bits per pixel in PNG file, use 8Bit!");
        return false;
    }
    if (png_get_channels(png, info) != 1) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::puts("ERROR: Unsupported channelcount in PNG file, we support only one channel, 256 colors");
        return false;
    }

    m_width = png_get_image_width(png, info);
    m_height = png_get_image_height(png, info);
    png_bytepp rows = png_get_rows(png, info);
    AllocateLineTable();
    for (uint32_t y = 0; y < m_height; ++y) {
        m_lines[y] = new unsigned char[m_width];
        std::memcpy(m_lines[y], rows[y], m_width);
    }
    png_destroy_read_struct(&png, &info, nullptr);

    std::puts("PNG Header: ");
    std::printf("Width: %d Height: %d\n\n", static_cast<int>(m_width), static_cast<int>(m_height));
    return true;
}

bool CPNG::LoadFromFile(const char* path) { return IIMG::LoadFromFile(path); }
void CPNG::Release() { IIMG::Release(); }
unsigned char CPNG::GetPixel(unsigned x, unsigned y) { return IIMG::GetPixel(x, y); }
unsigned char* CPNG::GetLine(unsigned y) { return IIMG::GetLine(y); }
