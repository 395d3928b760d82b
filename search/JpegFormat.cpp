// JPEG: told and sized only, to be refused: its compression changes the
// colours a list is painted in.
#include "ByteOrder.h"
#include "FileWindow.h"
#include "PictureKind.h"

namespace veltrask {

namespace {

// After the start-of-image marker, segments, each a marker (0xFF and a code,
// after any 0xFF fill bytes) and, but for the few markers that stand alone,
// a 16-bit big-endian length that counts itself. The frame header (SOF)
// gives the height, then the width. Bytes between segments that are no
// marker are passed over, as decoders do.
bool IsStartOfFrame(unsigned code)
{
    // C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding) are not.
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

bool StandsAlone(unsigned code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD7); }

std::optional<PictureHeader> ProbeJpeg(ByteSource& opened)
{
    FileWindow file(opened);
    const unsigned char* start = file.At(0, 3);
    if (start == nullptr || start[0] != 0xFF || start[1] != 0xD8 || start[2] != 0xFF)
        return std::nullopt;
    for (uint64_t at = 2;;) {
        const unsigned char* byte = file.At(at, 1);
        for (; byte != nullptr && *byte != 0xFF; byte = file.At(at, 1))
            ++at;
        for (; byte != nullptr && *byte == 0xFF; byte = file.At(at, 1))
            ++at;
        if (byte == nullptr)
            break;
        const unsigned code = *byte;
        ++at;
        if (StandsAlone(code))
            continue;
        const unsigned char* segment = file.At(at, 7);
        // A second start of image, the image's end or its scan before any
        // frame header: no size.
        if (code == 0xD8 || code == 0xD9 || code == 0xDA || code == 0x00 || segment == nullptr ||
            Be16(segment) < 2)
            break;
        if (IsStartOfFrame(code))
            return SizedHeader(PictureKind::Jpeg, Be16(segment + 5), Be16(segment + 3));
        at += Be16(segment);
    }
    return PictureHeader{PictureKind::Jpeg};
}

}  // namespace

const PictureFormat kJpegFormat = {PictureKind::Jpeg, "jpeg", "JPEG", FormatRoad::Lossy, ProbeJpeg, nullptr};

}  // namespace veltrask
