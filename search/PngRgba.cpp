#include "PngRgba.h"

#include "image/FileAccess.h"
#include "image/PngInterlace.h"

#include <png.h>

#include <csetjmp>
#include <memory>
#include <new>

namespace {

// libpng's errors come back here by longjmp, silently: this road prints nothing.
void StopOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

// What the reading allocates, freed on every way out. It belongs to the
// caller of the frame that holds the setjmp, so that a longjmp out of
// libpng leaves it as it was.
struct RgbaReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<unsigned char[]> line;  // the row handed over
    EvenLinePasses passes;                  // of an interlaced picture

    RgbaReading() = default;
    RgbaReading(const RgbaReading&) = delete;
    RgbaReading& operator=(const RgbaReading&) = delete;
    ~RgbaReading() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Every libpng call is made while this frame, which holds the setjmp, is live.
PngRgbaResult Read(FILE* file, const PngRgbaSink& sink, RgbaReading& reading)
{
    png_structp png = reading.png;
    png_infop info = reading.info;
    if (setjmp(png_jmpbuf(png)))
        return PngRgbaResult::Damaged;
    png_init_io(png, file);
    // Ancillary chunks other than transparency change no sample: skipped
    // unread, as the console tool does.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    const png_byte transparency[] = {'t', 'R', 'N', 'S', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, transparency, 1);
    png_read_info(png, info);

    // The file's own values in 8 bits and four channels; no gamma, no colour
    // space is asked for, so libpng applies none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);

    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    if (!sink.start(width, height))
        return PngRgbaResult::Refused;
    reading.line.reset(new unsigned char[static_cast<size_t>(width) * 4]);
    unsigned char* line = reading.line.get();
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        for (uint32_t y = 0; y < height; ++y) {
            png_read_row(png, line, nullptr);
            sink.row(line);
        }
    } else {
        // Without libpng's interlace handling, which would allocate the
        // whole picture from its header. Once the first six passes are in,
        // every even line is complete; the last pass brings the odd lines,
        // top first, so each line goes out as soon as it and all above it
        // are complete, and a cut file gives the lines it completed.
        reading.passes = EvenLinePasses(width, height, 4);
        reading.passes.Read(png, line);
        for (uint32_t y = 0; y < height; ++y) {
            if (y % 2 == 0)
                reading.passes.GatherLine(y, line);
            else
                png_read_row(png, line, nullptr);
            sink.row(line);
        }
    }
    png_read_end(png, nullptr);
    return PngRgbaResult::Read;
}

}  // namespace

PngRgbaResult ReadPngAsRgba(FILE* file, const PngRgbaSink& sink)
{
    png_byte signature[8];
    if (!SeekFile(file, 0, SEEK_SET) || std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return PngRgbaResult::NotPng;
    RgbaReading reading;
    reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, StopOnError, IgnoreWarning);
    if (reading.png == nullptr)
        return PngRgbaResult::Damaged;
    reading.info = png_create_info_struct(reading.png);
    if (reading.info == nullptr)
        return PngRgbaResult::Damaged;
    png_set_sig_bytes(reading.png, sizeof signature);
    try {
        return Read(file, sink, reading);
    } catch (const std::bad_alloc&) {
        return PngRgbaResult::OutOfMemory;
    }
}
