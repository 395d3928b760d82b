#include "PngFormat.h"

#include "PictureKind.h"
#include "image/PngInterlace.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace veltrask {

namespace {

constexpr size_t kSignatureSize = 8;

bool StartsWithPngSignature(ByteSource& file)
{
    png_byte signature[kSignatureSize];
    return file.Seek(0, SEEK_SET) && file.ReadUpTo(signature, kSignatureSize) == kSignatureSize &&
           png_sig_cmp(signature, 0, kSignatureSize) == 0;
}

// libpng's reading through the file's source, with the error its own
// reading of a FILE* gives where the bytes run out.
void ReadFromSource(png_structp png, png_bytep bytes, size_t count)
{
    if (static_cast<ByteSource*>(png_get_io_ptr(png))->ReadUpTo(bytes, count) != count)
        png_error(png, "Read Error");
}

// Everything one decode allocates, freed on every way out of it. It belongs
// to the caller of the frame that holds the setjmp, so that a longjmp out
// of libpng leaves it as it was.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<unsigned char[]> line;
    EvenLinePasses passes;
    PngRowFormat format;
    std::array<unsigned char, 768> palette{};
    PngTransparency transparency;
    char message[160] = {};  // libpng's error, copied without allocating

    PngDecode() = default;
    PngDecode(const PngDecode&) = delete;
    PngDecode& operator=(const PngDecode&) = delete;
    ~PngDecode() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

void StopOnError(png_structp png, png_const_charp message)
{
    auto* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
    std::snprintf(decode->message, sizeof decode->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are of chunks libpng passes over: nothing the rows depend on.
void IgnoreWarning(png_structp, png_const_charp) {}

// The header's figures, the palette's colours (black past its end) and the
// transparency of the tRNS chunk as libpng took it.
void NoteFormat(PngDecode& decode)
{
    png_structp png = decode.png;
    png_infop info = decode.info;
    PngRowFormat& format = decode.format;
    format.width = png_get_image_width(png, info);
    format.height = png_get_image_height(png, info);
    format.colourType = png_get_color_type(png, info);
    format.bitDepth = png_get_bit_depth(png, info);
    format.channels = png_get_channels(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (format.colourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &entries) != 0) {
        for (int index = 0; index < entries && index < 256; ++index) {
            decode.palette[3 * index] = palette[index].red;
            decode.palette[3 * index + 1] = palette[index].green;
            decode.palette[3 * index + 2] = palette[index].blue;
        }
    }
    format.palette = decode.palette.data();

    PngTransparency& transparency = decode.transparency;
    transparency.alphas.fill(255);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p colour = nullptr;
    if (png_get_tRNS(png, info, &alphas, &alphaCount, &colour) == 0)
        return;
    transparency.present = true;
    if (format.colourType == PNG_COLOR_TYPE_PALETTE && alphas != nullptr)
        std::copy_n(alphas, std::clamp(alphaCount, 0, 256), transparency.alphas.begin());
    if (colour != nullptr) {
        transparency.grey = colour->gray;
        transparency.red = colour->red;
        transparency.green = colour->green;
        transparency.blue = colour->blue;
    }
}

// Every libpng call that can report an error is made while this frame,
// which holds the setjmp, is live; what the decode keeps lives in `decode`.
// False when libpng reported an error. Ancillary chunks but tRNS are
// skipped unread, bar their CRC: a chunk that claims gigabytes costs
// nothing. The reading stops at the last row the reader wants, short of
// the end chunk, which holds nothing the rows need.
bool Decode(PngDecode& decode, ByteSource& file, const PngRowReader& reader)
{
    png_structp png = decode.png;
    png_infop info = decode.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &file, ReadFromSource);
    png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    NoteFormat(decode);
    if (!reader.begin(decode.format, decode.transparency))
        return true;
    png_set_packing(png);
    png_read_update_info(png, info);
    const uint32_t width = decode.format.width;
    const uint32_t height = decode.format.height;
    const size_t rowBytes = png_get_rowbytes(png, info);
    decode.line.reset(new unsigned char[rowBytes]);
    unsigned char* line = decode.line.get();
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    if (interlaced) {
        decode.passes = EvenLinePasses(width, height, rowBytes / width);
        decode.passes.Read(png, line);
    }
    for (uint32_t y = 0; y < height; ++y) {
        if (interlaced && y % 2 == 0)
            decode.passes.GatherLine(y, line);
        else
            png_read_row(png, line, nullptr);
        if (!reader.row(y, line))
            return true;
    }
    return true;
}

}  // namespace

PngRowsRead DecodePngRows(ByteSource& file, const PngRowReader& reader)
{
    PngRowsRead read;
    if (!StartsWithPngSignature(file)) {
        read.failure = Failure::NotThisKind;
        return read;
    }
    PngDecode decode;
    try {
        decode.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, StopOnError, IgnoreWarning);
        decode.info = decode.png != nullptr ? png_create_info_struct(decode.png) : nullptr;
        if (decode.info == nullptr) {
            read.failure = Failure::OutOfMemory;
            return read;
        }
        if (!Decode(decode, file, reader)) {
            read.failure = file.Failed() ? Failure::ReadError : Failure::Damaged;
            read.libpngMessage = decode.message;
        }
    } catch (const std::bad_alloc&) {
        read.failure = Failure::OutOfMemory;
    }
    return read;
}

Failure ReadPngRows(ByteSource& file, const RgbaRowSink& sink)
{
    std::unique_ptr<PngPixels> pixels;
    std::vector<unsigned char> rgba;
    PngRowReader reader{[&](const PngRowFormat& format, const PngTransparency& transparency) {
                            if (!sink.start(format.width, format.height))
                                return false;
                            pixels = std::make_unique<PngPixels>(format, transparency);
                            rgba.resize(size_t{format.width} * 4);
                            return true;
                        },
                        [&](uint32_t, const unsigned char* row) {
                            pixels->ToRgba(row, rgba.data());
                            sink.row(rgba.data());
                            return true;
                        }};
    return DecodePngRows(file, reader).failure;
}

namespace {

// A header libpng cannot take gives no size.
std::optional<PictureHeader> ProbePng(ByteSource& file)
{
    if (!StartsWithPngSignature(file))
        return std::nullopt;
    const PngHeader png = ReadPngHeader(file);
    return PictureHeader{PictureKind::Png, png.width, png.height};
}

}  // namespace

const PictureFormat kPngFormat = {PictureKind::Png, "png", "PNG", FormatRoad::GameKind, ProbePng, ReadPngRows};

}  // namespace veltrask
