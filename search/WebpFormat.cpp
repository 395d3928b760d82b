// Lossless WebP through libwebp's incremental decoder, fed from the file in
// pieces, so that the rows decoded before damage or a cut are handed out.
// The kind of picture is told first, from as much of the file's start as
// libwebp needs for it (the container, the extended format's header and the
// chunks up to the picture's own header): an animation or a lossy picture is
// refused before anything is decoded, and the size is offered to the sink
// before any memory for the picture is taken.
#include "ByteOrder.h"
#include "FileWindow.h"
#include "PictureKind.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace veltrask {

namespace {

// The pieces the file is read in: the first for the headers, which are
// usually a few dozen bytes, and each later one twice the one before up to
// the last size, for the picture's data.
constexpr size_t kFirstPiece = 4096;
constexpr size_t kLargestPiece = 1 << 20;

// WebPBitstreamFeatures::format: not known yet from the bytes given, or lossless.
constexpr int kUndefinedFormat = 0;
constexpr int kLosslessFormat = 2;

struct DecoderDeleter {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

Failure Failed(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return Failure::OutOfMemory;
    case VP8_STATUS_UNSUPPORTED_FEATURE: return Failure::UnreadVariant;
    default: return Failure::Damaged;
    }
}

// Appends up to `count` more bytes of the file to `bytes`; false where none came.
bool ReadMore(ByteSource& file, std::vector<uint8_t>& bytes, size_t count)
{
    const size_t had = bytes.size();
    bytes.resize(had + count);
    int readError = 0;
    bytes.resize(had + file.ReadUpTo(bytes.data() + had, count, readError));
    return bytes.size() > had;
}

// Hands out the rows the decoder has completed since the last call.
void HandOutDecodedRows(const WebPIDecoder* decoder, const RgbaRowSink& sink, int& handedOut)
{
    int decodedRows = 0;
    int stride = 0;
    const uint8_t* rgba = WebPIDecGetRGB(decoder, &decodedRows, nullptr, nullptr, &stride);
    if (rgba == nullptr)
        return;
    for (; handedOut < decodedRows; ++handedOut)
        sink.row(rgba + static_cast<size_t>(handedOut) * static_cast<size_t>(stride));
}

Failure Read(ByteSource& file, const RgbaRowSink& sink)
{
    // The file's start, grown until libwebp can tell what it holds. The
    // extended format's header gives the size before the picture's own
    // chunk, which may come after a large colour profile, gives its kind.
    std::vector<uint8_t> start;
    WebPBitstreamFeatures features{};
    for (size_t piece = kFirstPiece;; piece = std::min(piece * 2, kLargestPiece)) {
        if (!ReadMore(file, start, piece))
            return Failure::Damaged;
        const VP8StatusCode status = WebPGetFeatures(start.data(), start.size(), &features);
        if (status == VP8_STATUS_OK && (features.format != kUndefinedFormat || features.has_animation))
            break;
        if (status != VP8_STATUS_OK && status != VP8_STATUS_NOT_ENOUGH_DATA)
            return Failed(status);
    }
    if (features.has_animation || features.format != kLosslessFormat)
        return Failure::UnreadVariant;
    if (features.width <= 0 || features.height <= 0)
        return Failure::Damaged;
    if (!sink.start(static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height)))
        return Failure::None;

    // RGBA as stored: not premultiplied.
    const std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(WebPINewRGB(MODE_RGBA, nullptr, 0, 0));
    if (decoder == nullptr)
        return Failure::OutOfMemory;
    int handedOut = 0;
    VP8StatusCode status = WebPIAppend(decoder.get(), start.data(), start.size());
    std::vector<uint8_t>().swap(start);
    std::vector<uint8_t> piece;
    for (size_t pieceSize = kFirstPiece * 4; status == VP8_STATUS_SUSPENDED;
         pieceSize = std::min(pieceSize * 2, kLargestPiece)) {
        HandOutDecodedRows(decoder.get(), sink, handedOut);
        piece.clear();
        if (!ReadMore(file, piece, pieceSize))
            return Failure::Damaged;  // cut short
        status = WebPIAppend(decoder.get(), piece.data(), piece.size());
    }
    if (status != VP8_STATUS_OK) {
        // The rows before the damage were complete.
        HandOutDecodedRows(decoder.get(), sink, handedOut);
        return Failed(status);
    }
    HandOutDecodedRows(decoder.get(), sink, handedOut);
    return handedOut == features.height ? Failure::None : Failure::Damaged;
}

bool Starts(const unsigned char* bytes, const char* text) { return std::memcmp(bytes, text, std::strlen(text)) == 0; }

// A VP8L bitstream starts with the byte 0x2F, then 14 bits of width - 1,
// 14 of height - 1, one of alpha and three of version, which must be 0.
PictureHeader LosslessWebp(const unsigned char* data)
{
    const uint32_t bits = Le32(data + 1);
    if (data[0] != 0x2F || bits >> 29 != 0)
        return {PictureKind::WebpLossless};
    return SizedHeader(PictureKind::WebpLossless, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
}

// A VP8 key frame starts with a 3-byte tag whose lowest bit is 0, the start
// code 9D 01 2A, then 14 bits of width and of height, each in 16 with two
// bits of scaling above.
PictureHeader LossyWebp(const unsigned char* data)
{
    if ((data[0] & 1) != 0 || data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A)
        return {PictureKind::WebpLossy};
    return SizedHeader(PictureKind::WebpLossy, Le16(data + 6) & 0x3FFF, Le16(data + 8) & 0x3FFF);
}

// WebP: a RIFF container ("RIFF", its size, "WEBP") of chunks, each a
// four-letter type, a 32-bit little-endian size and that many bytes, padded
// to an even length; walked by those sizes up to the file's end, in 64 bits,
// so that no size wraps. The picture is the first VP8L or VP8 chunk; the
// extended format puts a VP8X chunk first, whose canvas size must then
// agree with the picture's, as decoders require. An animation's frames
// (ANMF) each hold a 16-byte frame header and then their picture's chunks:
// its kind is its first frame's, its size the canvas.
constexpr uint64_t kWebpFrameHeaderBytes = 16;

std::optional<PictureHeader> ProbeWebp(ByteSource& opened)
{
    FileWindow file(opened);
    const unsigned char* riff = file.At(0, 12);
    if (riff == nullptr || !Starts(riff, "RIFF") || !Starts(riff + 8, "WEBP"))
        return std::nullopt;
    bool animated = false;
    bool hasCanvas = false;
    uint32_t canvasWidth = 0;
    uint32_t canvasHeight = 0;
    for (uint64_t at = 12;;) {
        const unsigned char* chunk = file.At(at, 8);
        if (chunk == nullptr)
            return PictureHeader{};
        const uint32_t size = Le32(chunk + 4);
        PictureHeader picture;
        if (Starts(chunk, "VP8L")) {
            const unsigned char* data = file.At(at + 8, 5);
            picture = data != nullptr ? LosslessWebp(data) : PictureHeader{PictureKind::WebpLossless};
        } else if (Starts(chunk, "VP8 ")) {
            const unsigned char* data = file.At(at + 8, 10);
            picture = data != nullptr ? LossyWebp(data) : PictureHeader{PictureKind::WebpLossy};
        } else if (Starts(chunk, "VP8X")) {
            // Flags and 3 reserved bytes, then 24 bits each of width - 1 and height - 1.
            if (const unsigned char* data = file.At(at + 8, 10)) {
                hasCanvas = true;
                canvasWidth = Le24(data + 4) + 1;
                canvasHeight = Le24(data + 7) + 1;
            }
        }
        if (picture.kind != PictureKind::Unknown) {
            if (animated)
                return hasCanvas ? SizedHeader(picture.kind, canvasWidth, canvasHeight) : PictureHeader{picture.kind};
            if (hasCanvas && (picture.width != canvasWidth || picture.height != canvasHeight))
                return PictureHeader{picture.kind};
            return picture;
        }
        if (Starts(chunk, "ANMF") && !animated) {
            animated = true;
            at += 8 + kWebpFrameHeaderBytes;
            continue;
        }
        at += uint64_t{8} + size + (size & 1);
    }
}

}  // namespace

const PictureFormat kWebpLosslessFormat = {PictureKind::WebpLossless, "webp-lossless", "lossless WebP",
                                           FormatRoad::Searched, ProbeWebp, ReadWebpRows};
// Told by the lossless entry's probe, which reads every WebP file's chunks.
const PictureFormat kWebpLossyFormat = {PictureKind::WebpLossy, "webp-lossy", "lossy WebP", FormatRoad::Lossy, nullptr,
                                        nullptr};

Failure ReadWebpRows(ByteSource& file, const RgbaRowSink& sink)
{
    unsigned char header[12] = {};
    int readError = 0;
    if (!file.Seek(0, SEEK_SET) || file.ReadUpTo(header, sizeof header, readError) != sizeof header ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WEBP", 4) != 0 ||
        !file.Seek(0, SEEK_SET))
        return Failure::NotThisKind;
    try {
        return Read(file, sink);
    } catch (const std::bad_alloc&) {
        return Failure::OutOfMemory;
    }
}

}  // namespace veltrask
