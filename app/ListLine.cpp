#include "ListLine.h"

using namespace veltrask;

ListLineResult ReadListLine(FILE* file, IIMG* reader, const ListLineObserver& observer)
{
    const ImageReader image(reader);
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
    ListLineResult result{LineReading::Decoded, DecodeGrfidList(reading.line, image->m_width)};
    reading.list = &result.list;
    // `reading` points into `image` and the local `result`, so an observer must copy what it
    // keeps.
    if (observer)
        observer(reading);
    return result;
}

