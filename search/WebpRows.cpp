// Lossless WebP through libwebp's incremental decoder, fed from the file in
// pieces, so that the rows decoded before damage or a cut are handed out.
// The kind of picture is told first, from as much of the file's start as
// libwebp needs for it (the container, the extended format's header and the
// chunks up to the picture's own header): an animation or a lossy picture is
// refused before anything is decoded, and the size is offered to the sink
// before any memory for the picture is taken.
#include "PictureRows.h"

#include "image/FileAccess.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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

RowsEnd Failed(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return RowsEnd::OutOfMemory;
    case VP8_STATUS_UNSUPPORTED_FEATURE: return RowsEnd::Unsupported;
    default: return RowsEnd::Damaged;
    }
}

// Appends up to `count` more bytes of the file to `bytes`; false where none came.
bool ReadMore(FILE* file, std::vector<uint8_t>& bytes, size_t count)
{
    const size_t had = bytes.size();
    bytes.resize(had + count);
    int readError = 0;
    bytes.resize(had + ReadUpTo(file, bytes.data() + had, count, readError));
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

RowsEnd Read(FILE* file, const RgbaRowSink& sink)
{
    // The file's start, grown until libwebp can tell what it holds. The
    // extended format's header gives the size before the picture's own
    // chunk, which may come after a large colour profile, gives its kind.
    std::vector<uint8_t> start;
    WebPBitstreamFeatures features{};
    for (size_t piece = kFirstPiece;; piece = std::min(piece * 2, kLargestPiece)) {
        if (!ReadMore(file, start, piece))
            return RowsEnd::Damaged;
        const VP8StatusCode status = WebPGetFeatures(start.data(), start.size(), &features);
        if (status == VP8_STATUS_OK && (features.format != kUndefinedFormat || features.has_animation))
            break;
        if (status != VP8_STATUS_OK && status != VP8_STATUS_NOT_ENOUGH_DATA)
            return Failed(status);
    }
    if (features.has_animation || features.format != kLosslessFormat)
        return RowsEnd::Unsupported;
    if (features.width <= 0 || features.height <= 0)
        return RowsEnd::Damaged;
    if (!sink.start(static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height)))
        return RowsEnd::Declined;

    // RGBA as stored: not premultiplied.
    const std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(WebPINewRGB(MODE_RGBA, nullptr, 0, 0));
    if (decoder == nullptr)
        return RowsEnd::OutOfMemory;
    int handedOut = 0;
    VP8StatusCode status = WebPIAppend(decoder.get(), start.data(), start.size());
    std::vector<uint8_t>().swap(start);
    std::vector<uint8_t> piece;
    for (size_t pieceSize = kFirstPiece * 4; status == VP8_STATUS_SUSPENDED;
         pieceSize = std::min(pieceSize * 2, kLargestPiece)) {
        HandOutDecodedRows(decoder.get(), sink, handedOut);
        piece.clear();
        if (!ReadMore(file, piece, pieceSize))
            return RowsEnd::Damaged;  // cut short
        status = WebPIAppend(decoder.get(), piece.data(), piece.size());
    }
    if (status != VP8_STATUS_OK) {
        // The rows before the damage were complete.
        HandOutDecodedRows(decoder.get(), sink, handedOut);
        return Failed(status);
    }
    HandOutDecodedRows(decoder.get(), sink, handedOut);
    return handedOut == features.height ? RowsEnd::Whole : RowsEnd::Damaged;
}

}  // namespace

RowsEnd ReadWebpRows(FILE* file, const RgbaRowSink& sink)
{
    unsigned char header[12] = {};
    int readError = 0;
    if (!SeekFile(file, 0, SEEK_SET) || ReadUpTo(file, header, sizeof header, readError) != sizeof header ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WEBP", 4) != 0 ||
        !SeekFile(file, 0, SEEK_SET))
        return RowsEnd::NotThisKind;
    try {
        return Read(file, sink);
    } catch (const std::bad_alloc&) {
        return RowsEnd::OutOfMemory;
    }
}
