#include "CPNG.h"

#include "ConsoleText.h"
#include "FileAccess.h"
#include "PngInterlace.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr size_t kSignatureSize = 8;

// Everything one load allocates, freed on every way out of it unless the
// rows have been handed over. It belongs to the caller of the frame that
// holds the setjmp, so that a longjmp out of libpng leaves it as it was.
struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char** rows = nullptr;  // rows not reached yet are null
    uint32_t rowCount = 0;
    std::unique_ptr<unsigned char[]> scratch;
    EvenLinePasses passes;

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

// libpng's own error and warning lines, worded as its default handlers word
// them, on the console's standard error (or wherever its text is collected).
void SayPngLine(const char* prefix, png_const_charp message)
{
    char line[512];
    std::snprintf(line, sizeof line, "libpng %s: %s\n", prefix, message != nullptr ? message : "undefined");
    WriteConsoleError(line);
}

[[noreturn]] void SayPngError(png_structp png, png_const_charp message)
{
    SayPngLine("error", message);
    png_longjmp(png, 1);
}

void SayPngWarning(png_structp, png_const_charp message) { SayPngLine("warning", message); }

// An interlaced image: the first six passes are kept as they come until
// the sixth ends, when every even line is complete; the even lines are
// built and the passes freed; the last pass, the odd lines whole, is read
// straight into them. Called from the frame that holds the setjmp; its own
// locals need no destructor.
void ReadInterlacedLines(PngReading& reading, uint32_t width, uint32_t height, size_t rowBytes)
{
    png_structp png = reading.png;
    reading.passes = EvenLinePasses(width, height, 1);
    reading.passes.Read(png, reading.scratch.get());
    for (uint32_t y = 0; y < height; y += 2) {
        reading.rows[y] = new unsigned char[width];
        reading.passes.GatherLine(y, reading.rows[y]);
    }
    reading.passes = EvenLinePasses();
    for (uint32_t y = 1; y < height; y += 2) {
        reading.rows[y] = new unsigned char[rowBytes];
        png_read_row(png, reading.rows[y], nullptr);
    }
}

// Reads the image up to and including its end chunk, with no
// transformations of its samples. Every libpng call that can report an
// error is made while this frame, which holds the setjmp, is live; what the
// load keeps lives in `reading`. False when libpng reported an error.
//
// A row gets its memory when libpng first has pixels for it, so that a file
// declaring a huge image but holding little data costs little. An image
// that will be refused for its kind is still decoded to the end, into no
// memory of ours, so that a damaged file gets the library's error first.
bool ReadImage(PngReading& reading, FILE* file)
{
    png_structp png = reading.png;
    png_infop info = reading.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
    // Ancillary chunks are never looked at: skipped unread, bar their CRC,
    // a chunk that claims gigabytes costs nothing.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    const bool keepRows = png_get_bit_depth(png, info) == 8 && png_get_channels(png, info) == 1;
    png_read_update_info(png, info);

    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    if (!keepRows) {
        // Decoded into libpng's own row buffer alone.
        const int passes = interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const uint32_t rows = interlaced ? RowsInPass(width, height, pass) : height;
            for (uint32_t row = 0; row < rows; ++row)
                png_read_row(png, nullptr, nullptr);
        }
    } else {
        reading.rows = new unsigned char*[height]();
        reading.rowCount = height;
        if (interlaced) {
            reading.scratch.reset(new unsigned char[rowBytes]);
            ReadInterlacedLines(reading, width, height, rowBytes);
        } else {
            for (uint32_t y = 0; y < height; ++y) {
                reading.rows[y] = new unsigned char[rowBytes];
                png_read_row(png, reading.rows[y], nullptr);
            }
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
    m_failure = Failure::None;
    if (!IsPngFile(file))
        return Fail(Failure::NotThisKind, "ERROR: This seems to be not a valid PNG file");
    try {
        return Decode();
    } catch (const std::bad_alloc&) {
        return Fail(Failure::OutOfMemory, "ERROR: Not enough memory to load the image");
    }
}

// The whole load: libpng's structures, the image read by ReadImage, the
// checks of its kind, and the lines handed over.
bool CPNG::Decode()
{
    PngReading reading;
    reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SayPngError, SayPngWarning);
    if (reading.png == nullptr)
        return Fail(Failure::OutOfMemory, "ERROR: Internal PNG create read struct failure");
    png_structp png = reading.png;
    reading.info = png_create_info_struct(png);
    if (reading.info == nullptr)
        return Fail(Failure::OutOfMemory, "ERROR: Internal PNG create info struct failure");
    png_infop info = reading.info;

    if (!ReadImage(reading, m_file)) {
        std::fclose(m_file);
        m_file = nullptr;
        return Fail(Failure::Damaged, "ERROR: Internal PNG error reading data");
    }

    if (png_get_bit_depth(png, info) != 8)
        return Fail(Failure::UnreadVariant, "ERROR: Unsupported bits per pixel in PNG file, use 8Bit!");
    if (png_get_channels(png, info) != 1) {
        return Fail(Failure::UnreadVariant,
                    "ERROR: Unsupported channelcount in PNG file, we support only one channel, 256 colors");
    }

    // One 8-bit sample per pixel: each row is exactly a line of the image.
    m_hasColours = ReadSampleColours(png, info, m_colours);
    m_width = png_get_image_width(png, info);
    m_height = png_get_image_height(png, info);
    m_lines = reading.rows;
    reading.rows = nullptr;
    reading.rowCount = 0;

    Say("PNG Header: ");
    char size[64];
    std::snprintf(size, sizeof size, "Width: %d Height: %d\n", static_cast<int>(m_width), static_cast<int>(m_height));
    Say(size);
    return true;
}

bool CPNG::LoadFromFile(const char* path) { return IIMG::LoadFromFile(path); }
void CPNG::Release() { IIMG::Release(); }
unsigned char CPNG::GetPixel(unsigned x, unsigned y) { return IIMG::GetPixel(x, y); }
unsigned char* CPNG::GetLine(unsigned y) { return IIMG::GetLine(y); }
