// PCX: only the game writes them, with the list on line 21, which the
// game's own reading reads; the search decodes none.
#include "PictureKind.h"
#include "image/PcxDecoder.h"

namespace veltrask {

namespace {

std::optional<PictureHeader> ProbePcx(ByteSource& file)
{
    int32_t declaredWidth = 0;
    int32_t declaredHeight = 0;
    if (!ReadPcxStart(file, declaredWidth, declaredHeight))
        return std::nullopt;
    uint32_t width = 0;
    uint32_t height = 0;
    return ReadPcxSize(file, width, height) ? PictureHeader{PictureKind::Pcx, width, height}
                                            : PictureHeader{PictureKind::Pcx};
}

}  // namespace

const PictureFormat kPcxFormat = {PictureKind::Pcx, "pcx", "PCX", FormatRoad::GameKind, ProbePcx, nullptr};

}  // namespace veltrask
