/*
 * Looks up a kind's format and recognises a file's, both by walking one ordered table, so a format
 * not listed there is neither probed nor found.
 */
#include "PictureKind.h"

namespace veltrask {

namespace {

const PictureFormat kUnknownFormat = {PictureKind::Unknown, "unknown", "picture", FormatRoad::Unknown, nullptr,
                                      nullptr};

// In the order the probes are asked.
const PictureFormat* const kFormats[] = {
    &kPngFormat, &kPcxFormat, &kJpegFormat, &kBmpFormat, &kGifFormat, &kWebpLosslessFormat, &kWebpLossyFormat,
};

}  // namespace

PictureHeader SizedHeader(PictureKind kind, uint64_t width, uint64_t height)
{
    // One bad side clears both, so the result never carries half a size; the check also keeps the
    // casts below from truncating.
    if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX)
        return {kind, 0, 0};
    return {kind, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

const PictureFormat& FormatOf(PictureKind kind)
{
    for (const PictureFormat* format : kFormats) {
        if (format->kind == kind)
            return *format;
    }
    return kUnknownFormat;
}

PictureHeader ProbePicture(ByteSource& file)
{
    for (const PictureFormat* format : kFormats) {
        if (format->probe == nullptr)
            continue;
        // The first probe to answer wins, even with a header that has no size, so order matters
        // where two would accept one file.
        if (const std::optional<PictureHeader> header = format->probe(file))
            return *header;
    }
    return {};
}

const char* PictureKindName(PictureKind kind) { return FormatOf(kind).name; }

}  // namespace veltrask
