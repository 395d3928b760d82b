#include "ListLine.h"

#include <memory>

using namespace veltrask;

namespace {

// A reader's owner releases it before destroying it, on every way out.
struct ReleaseAndDelete {
    void operator()(IIMG* image) const
    {
        image->Release();
        delete image;
    }
};

}  // namespace

ListLineResult ReadListLine(FILE* file, IIMG* reader, const ListLineObserver& observer)
{
    const std::unique_ptr<IIMG, ReleaseAndDelete> image(reader);
    if (!image->LoadFromStream(file))
        return {LineReadingAfter(image->m_failure), {}};
    ListLineReading reading{nullptr, image->m_width, image->m_hasColours ? image->m_colours.data() : nullptr,
                            nullptr, image->m_lines, image->m_height};
    if (image->m_height < kMinimumHeight || image->m_width < kMinimumWidth) {
        if (observer)
            observer(reading);
        return {LineReading::TooSmall, {}};
    }
    reading.line = image->GetLine(kListLineIndex);
    ListLineResult result{LineReading::Read, DecodeGrfidList(reading.line, image->m_width)};
    reading.list = &result.list;
    if (observer)
        observer(reading);
    return result;
}

