#include "FindList.h"

#include "PictureRows.h"
#include "PngFormat.h"
#include "image/PcxDecoder.h"
#include "image/FileAccess.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace veltrask {

namespace {

// Rows between two calls of the progress callback.
constexpr uint32_t kRowsBetweenProgress = 64;

bool IsTooLargeToSearch(uint32_t width, uint32_t height)
{
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass. A picture
    // exactly at the limit, such as 16384 x 8192, is still searched.
    return static_cast<uint64_t>(width) * height > kSearchPixelLimit;
}

// The search of one picture, from its first row to its answer.
class PictureSearch {
public:
    // Keeps references only, so the answer and the options must outlive the search.
    PictureSearch(ListAnswer& answer, const FindOptions& options) : m_answer(answer), m_options(options) {}

    // Before the first row. False where the picture is not searched: too
    // large, or no memory for the search; the reason is in the answer.
    bool Begin(uint32_t width, uint32_t height)
    {
        m_answer.width = width;
        m_answer.height = height;
        if (width == 0 || height == 0 || IsTooLargeToSearch(width, height)) {
            m_answer.reason = Reason::TooLarge;
            return false;
        }
        try {
            m_finder = std::make_unique<ListFinder>(width);
        } catch (const std::bad_alloc&) {
            m_answer.reason = Reason::OutOfMemory;
            return false;
        }
        if (m_options.showing)
            m_answer.overview.Begin(width, height);
        m_answer.searched = true;
        return true;
    }

    // Tells the caller that the search of the whole picture starts: at
    // once, or once line 21 of a game's kind has held no list.
    void Announce() const
    {
        if (m_options.progress)
            m_options.progress(Progress::SearchBegins);
    }

    // After Begin: to the finder, unless it was stopped, and to the overview.
    void Row(const unsigned char* rgba)
    {
        if (m_options.showing)
            m_answer.overview.AddRow(rgba);
        if (!m_finder)
            return;
        m_finder->AddRow(rgba);
        if (++m_answer.rowsSearched % kRowsBetweenProgress == 0 && m_options.progress)
            m_options.progress(Progress::Rows);
    }

    // A list read on line 21 needs no search: the rows that follow, if
    // any, go to the overview alone.
    void StopFinding()
    {
        m_finder.reset();
        m_answer.searched = false;
        m_answer.rowsSearched = 0;
    }

    RgbaRowSink Sink()
    {
        return {[this](uint32_t width, uint32_t height) {
                    const bool begun = Begin(width, height);
                    if (begun)
                        Announce();
                    return begun;
                },
                [this](const unsigned char* rgba) { Row(rgba); }};
    }

    // After the last row: the best place, if any, and why none was found.
    // `stopped` says why rows are missing, if they are.
    void End(Reason stopped)
    {
        if (!m_finder) {
            m_answer.kind = AnswerKind::Refused;
            if (m_answer.reason == Reason::None)
                m_answer.reason = stopped == Reason::None ? Reason::Damaged : stopped;
            return;
        }
        if (m_answer.rowsSearched < m_answer.height)
            m_answer.reason = stopped == Reason::None ? Reason::Damaged : stopped;
        // Stopped before its first row, a picture was not read at all.
        if (m_answer.rowsSearched == 0) {
            m_answer.kind = AnswerKind::Refused;
            m_answer.searched = false;
            m_finder.reset();
            return;
        }
        m_finder->Finish();
        if (m_finder->Found()) {
            Keep(AnswerKind::Found, m_finder->Best());
            m_answer.othersFound = m_finder->OthersSeen();
        } else if (m_finder->HasUnconfirmed()) {
            Keep(AnswerKind::Unconfirmed, m_finder->Unconfirmed());
        } else {
            m_answer.kind = AnswerKind::None;
        }
        m_finder.reset();
    }

private:
    // Copies the place out of the finder, so it has to run before End releases it.
    void Keep(AnswerKind kind, const FoundList& place)
    {
        m_answer.kind = kind;
        m_answer.line = place.line;
        m_answer.pixel = place.pixel;
        m_answer.scale = place.scale;
        m_answer.evidence = place.evidence;
        m_answer.atPlace.list = place.list;
        if (m_options.showing)
            m_answer.atPlace.rgba = place.samples;
    }

    ListAnswer& m_answer;
    const FindOptions& m_options;
    std::unique_ptr<ListFinder> m_finder;
};

// Why rows are missing where a decoder stopped so.
Reason ReasonFor(Failure failure)
{
    switch (failure) {
    case Failure::None: return Reason::None;
    case Failure::UnreadVariant: return Reason::UnreadVariant;
    case Failure::ReadError: return Reason::Unreadable;
    case Failure::OutOfMemory: return Reason::OutOfMemory;
    // The probe took it for its format: its decoder found otherwise.
    case Failure::NotThisKind:
    case Failure::Damaged: break;
    }
    return Reason::Damaged;
}

// Line 21 as it was read: its decoding and, for drawing it, its palette
// indexes and their colours (256 RGB triples; none where the file gave none).
ShownLine LineShown(const unsigned char* line, uint32_t width, const unsigned char* colours, GrfidList list,
                    bool showing)
{
    ShownLine shown;
    shown.list = std::move(list);
    if (!showing)
        return shown;
    shown.indexes.assign(line, line + width);
    if (colours != nullptr) {
        shown.rgba.reserve(4 * static_cast<size_t>(width));
        for (const unsigned char index : shown.indexes) {
            const unsigned char* colour = colours + 3 * index;
            shown.rgba.insert(shown.rgba.end(), {colour[0], colour[1], colour[2], 255});
        }
    }
    return shown;
}

// The game's reading of line 21, for a picture of its kind: the line
// decoded as the game decodes it, and weighed as the search weighs a place
// (ListFinder::Weigh), against lines 20 and 22, once line 22 is here or the
// picture has ended. A list the game painted stands out from the lines
// around it; a sprite sheet's line 21 can decode to GRFIDs too, and its
// frames go on above and below it. So a reading decides the answer only
// with kLine21Evidence points; one with fewer is kept unconfirmed there,
// never read as a list, and the picture is searched.
class Line21Reading {
public:
    // `colours`: the palette's 256 RGB triples, for drawing the line.
    Line21Reading(ListAnswer& answer, const unsigned char* colours, bool showing)
        : m_answer(answer), m_colours(colours), m_showing(showing)
    {
    }

    // Row `y`, top first, as palette indexes and as the search's RGBA.
    void Row(uint32_t y, const unsigned char* indexes, const unsigned char* rgba)
    {
        const size_t bytes = static_cast<size_t>(m_answer.width) * 4;
        if (y + 1 == kListLineIndex) {
            m_above.assign(rgba, rgba + bytes);
        } else if (y == kListLineIndex) {
            Decode(indexes, rgba);
        } else if (y == kListLineIndex + 1 && m_weighing) {
            Decide(rgba);
        }
    }

    // After the last row given: a reading still waiting for line 22 is
    // weighed without it.
    void End()
    {
        if (m_weighing)
            Decide(nullptr);
    }

    // Whether it wants line 22 still.
    bool Weighing() const { return m_weighing; }
    // Decoded to GRFIDs, with too little evidence to be read.
    bool Unconfirmed() const { return m_unconfirmed; }

    // The reading as the answer's place, where the search found no list.
    void KeepUnconfirmed() const
    {
        m_answer.kind = AnswerKind::Unconfirmed;
        KeepPlace();
    }

private:
    void Decode(const unsigned char* indexes, const unsigned char* rgba)
    {
        const uint32_t width = m_answer.width;
        m_answer.lineReading = LineReading::Decoded;
        m_answer.lineRead = true;
        m_answer.line21 = LineShown(indexes, width, m_colours, DecodeGrfidList(indexes, width), m_showing);
        if (m_answer.line21.list.grfids.empty())
            return;
        m_line.assign(rgba, rgba + static_cast<size_t>(width) * 4);
        // Each sample's digit, kDigitKeyLength for an index outside the key.
        unsigned char digitOf[256];
        std::fill(std::begin(digitOf), std::end(digitOf), static_cast<unsigned char>(kDigitKeyLength));
        for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit)
            digitOf[indexes[digit]] = static_cast<unsigned char>(digit);
        m_digits.resize(width);
        for (uint32_t pixel = 0; pixel < width; ++pixel)
            m_digits[pixel] = digitOf[indexes[pixel]];
        m_weighing = true;
    }

    void Decide(const unsigned char* below)
    {
        m_weighing = false;
        const auto colours = [](const unsigned char* rgba) {
            return reinterpret_cast<const ListFinder::Colour*>(rgba);
        };
        m_evidence = ListFinder::Weigh(m_above.empty() ? nullptr : colours(m_above.data()), colours(m_line.data()),
                                              below != nullptr ? colours(below) : nullptr, m_answer.width, 0, 1,
                                              m_digits.data(), m_answer.line21.list);
        if (m_evidence < kLine21Evidence) {
            m_unconfirmed = true;
            return;
        }
        m_answer.kind = AnswerKind::Read;
        m_answer.reason = Reason::None;
        KeepPlace();
    }

    void KeepPlace() const
    {
        m_answer.line = kListLineIndex;
        m_answer.pixel = 0;
        m_answer.scale = 1;
        m_answer.atPlace = m_answer.line21;
        m_answer.evidence = m_evidence;
        m_answer.enoughEvidence = kLine21Evidence;
        m_answer.othersFound = 0;
    }

    ListAnswer& m_answer;
    const unsigned char* m_colours;
    bool m_showing;
    std::vector<unsigned char> m_above, m_line;  // RGBA
    std::vector<unsigned char> m_digits;
    int32_t m_evidence = 0;
    bool m_weighing = false;
    bool m_unconfirmed = false;
};

// A line of palette indexes in RGBA, for weighing it.
void IndexesToRgba(const unsigned char* indexes, uint32_t width, const unsigned char* colours, unsigned char* rgba)
{
    for (uint32_t pixel = 0; pixel < width; ++pixel) {
        std::copy_n(colours + 3 * indexes[pixel], 3, rgba + 4 * pixel);
        rgba[4 * pixel + 3] = 255;
    }
}

// PCX: the game's reading of line 21 alone, the lines decoded down to it,
// and on to the last where the picture is shown.
void ReadPcx(ByteSource& file, const FindOptions& options, ListAnswer& answer)
{
    PcxDecoder decoder(file);
    const Failure failure = decoder.ReadHeader();
    if (failure != Failure::None) {
        answer.lineReading = LineReadingAfter(failure);
        answer.reason = ReasonFor(failure);
        answer.systemError = decoder.ReadError();
        return;
    }
    const auto width = static_cast<uint32_t>(decoder.Width());
    const auto height = static_cast<uint32_t>(decoder.Height());
    answer.width = width;
    answer.height = height;
    const bool holdsLine = width >= kMinimumWidth && height >= kMinimumHeight;
    answer.lineReading = holdsLine ? LineReading::Damaged : LineReading::TooSmall;
    const unsigned char* colours = decoder.Colours().data();
    if (options.showing)
        answer.overview.Begin(width, height);
    // Line 22 too, to weigh line 21's reading against it.
    const uint32_t lastLine = options.showing ? height : holdsLine ? std::min(height, kListLineIndex + 2) : 0;
    Line21Reading reading(answer, colours, options.showing);
    try {
        std::vector<unsigned char> line(decoder.LineLength());
        std::vector<unsigned char> rgba(static_cast<size_t>(width) * 4);
        bool zeros = false;  // the file ended before this line: it and the rest are zeros, already in `line`
        for (uint32_t y = 0; y < lastLine; ++y) {
            if (decoder.Exhausted() && !zeros) {
                std::fill(line.begin(), line.end(), 0);
                zeros = true;
            }
            if (!zeros && !decoder.NextLine(line.data())) {
                answer.lineReading = y <= kListLineIndex ? LineReading::ReadFailed : answer.lineReading;
                answer.reason = Reason::Unreadable;
                answer.systemError = decoder.ReadError();
                break;
            }
            if (y % kRowsBetweenProgress == kRowsBetweenProgress - 1 && options.progress)
                options.progress(Progress::Rows);
            if (options.showing)
                answer.overview.AddIndexedRow(line.data(), colours);
            if (holdsLine && y + 1 >= kListLineIndex && y <= kListLineIndex + 1) {
                IndexesToRgba(line.data(), width, colours, rgba.data());
                reading.Row(y, line.data(), rgba.data());
            }
        }
        reading.End();
    } catch (const std::bad_alloc&) {
        if (answer.lineReading != LineReading::Decoded)
            answer.lineReading = LineReading::OutOfMemory;
        answer.reason = Reason::OutOfMemory;
    }
    if (answer.kind == AnswerKind::Read) {
        answer.reason = Reason::None;
        return;
    }
    const bool loaded = answer.reason == Reason::None;
    answer.kind = loaded ? AnswerKind::None : AnswerKind::Refused;
    if (loaded)
        answer.reason = Reason::PcxNotSearched;
    if (reading.Unconfirmed())
        reading.KeepUnconfirmed();
}

// PNG: one decode, whose rows the game's reading of line 21 and the search
// both take. A picture of the kind the game saves (one 8-bit sample a
// pixel: palette indexes, or grey levels taken as indexes) has its line 21
// read as the rows pass; a list there that looks painted ends the search,
// and the decode too unless the picture is shown. Any other picture is searched, unless its
// header declares more pixels than the search takes: then only the rows up
// to line 21 of a game's kind are decoded, and none of another.
void ReadPng(ByteSource& file, const FindOptions& options, ListAnswer& answer)
{
    PictureSearch search(answer, options);
    std::unique_ptr<PngPixels> pixels;
    std::vector<unsigned char> rgba;
    std::array<unsigned char, 768> sampleColours{};
    Line21Reading reading(answer, sampleColours.data(), options.showing);
    bool lineAwaited = false;  // a game's kind large enough to hold line 21, not read yet
    bool searching = false;
    bool shown = false;
    answer.lineReading = LineReading::Damaged;  // until the header is read
    // Line 21's reading decided: a list there ends the search, and the
    // decode too unless the picture is shown.
    const auto lineDecided = [&] {
        if (answer.kind == AnswerKind::Read) {
            search.StopFinding();
            searching = false;
        } else if (searching) {
            search.Announce();
        }
    };
    const PngRowReader reader{
        [&](const PngRowFormat& format, const PngTransparency& transparency) {
            const bool gameKind = format.bitDepth == 8 && format.channels == 1;
            const bool holdsLine = format.width >= kMinimumWidth && format.height >= kMinimumHeight;
            answer.lineReading = !gameKind ? LineReading::UnsupportedKind
                                 : holdsLine ? LineReading::Damaged
                                             : LineReading::TooSmall;
            lineAwaited = gameKind && holdsLine;
            if (format.colourType == PNG_COLOR_TYPE_PALETTE) {
                std::copy_n(format.palette, sampleColours.size(), sampleColours.begin());
            } else {
                for (unsigned level = 0; level < 256; ++level)
                    std::fill_n(sampleColours.begin() + 3 * level, 3, static_cast<unsigned char>(level));
            }
            searching = search.Begin(format.width, format.height);
            shown = searching && options.showing;
            if (searching && !lineAwaited)
                search.Announce();
            if (!searching && !lineAwaited)
                return false;
            pixels = std::make_unique<PngPixels>(format, transparency);
            rgba.resize(size_t{format.width} * 4);
            return true;
        },
        [&](uint32_t y, const unsigned char* row) {
            pixels->ToRgba(row, rgba.data());
            if (searching || shown)
                search.Row(rgba.data());
            if (lineAwaited || reading.Weighing()) {
                reading.Row(y, row, rgba.data());
                lineAwaited = y < kListLineIndex;
                // Decided on line 21 where it holds no list, else on line 22.
                if ((y == kListLineIndex && !reading.Weighing()) || y == kListLineIndex + 1)
                    lineDecided();
            }
            return searching || shown || lineAwaited || reading.Weighing();
        }};
    const PngRowsRead read = DecodePngRows(file, reader);
    const Failure failure = read.failure;
    answer.decoderMessage = read.libpngMessage;
    if (reading.Weighing()) {
        reading.End();
        lineDecided();
    }
    if (answer.kind == AnswerKind::Read)
        return;
    if (lineAwaited)
        answer.lineReading = failure == Failure::None ? LineReading::Damaged : LineReadingAfter(failure);
    const Reason stopped = ReasonFor(failure);
    if (stopped == Reason::Unreadable)
        answer.systemError = EIO;
    // Too large to search by its header, however the decode ended.
    if (IsTooLargeToSearch(answer.width, answer.height)) {
        answer.kind = AnswerKind::Refused;
        answer.reason = Reason::TooLarge;
        if (reading.Unconfirmed())
            reading.KeepUnconfirmed();
        return;
    }
    search.End(stopped);
    if (answer.kind != AnswerKind::Found && reading.Unconfirmed())
        reading.KeepUnconfirmed();
}

// GIF, lossless WebP and BMP: decoded and searched. The size their header
// declares is checked before anything is decoded.
void SearchDecoded(ByteSource& file, const PictureHeader& header, const PictureFormat& format, const FindOptions& options,
                   ListAnswer& answer)
{
    if (header.width == 0) {
        answer.reason = Reason::Damaged;
        return;
    }
    if (IsTooLargeToSearch(header.width, header.height)) {
        answer.reason = Reason::TooLarge;
        return;
    }
    PictureSearch search(answer, options);
    Failure failure = Failure::None;
    try {
        failure = format.readRows(file, search.Sink());
    } catch (const std::bad_alloc&) {
        failure = Failure::OutOfMemory;
    }
    // These readers take a failed read for a file cut short.
    if (failure == Failure::Damaged && file.Failed()) {
        failure = Failure::ReadError;
        answer.systemError = EIO;
    }
    search.End(ReasonFor(failure));
}

ListAnswer UnreadableAnswer(int error)
{
    ListAnswer answer;
    answer.reason = Reason::Unreadable;
    answer.systemError = error != 0 ? error : EIO;
    return answer;
}

// Whether the rest of a stream whose first bytes show `header` is worth
// copying: only for a kind that is read, of a size that is. For any other,
// the first bytes hold the whole answer: not a picture, lossy, damaged or
// too large to search (a PNG or a PCX too large still has line 21 read).
bool IsCopiedWhole(const PictureHeader& header)
{
    switch (FormatOf(header.kind).road) {
    case FormatRoad::GameKind: return header.width != 0;
    case FormatRoad::Searched: return header.width != 0 && !IsTooLargeToSearch(header.width, header.height);
    case FormatRoad::Lossy:
    case FormatRoad::Unknown: break;
    }
    return false;
}

// Copies `stream` into `copy` in pieces of `piece` until the stream ends
// or `limit` bytes are in; false, with the reason in `error`, where a read
// or a write fails.
bool CopyUpTo(FILE* stream, FILE* copy, std::vector<unsigned char>& piece, uint64_t limit, uint64_t& copied,
              int& error)
{
    while (copied < limit) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(piece.size(), limit - copied));
        const size_t count = ReadUpTo(stream, piece.data(), wanted, error);
        if (error != 0)
            return false;
        errno = 0;
        if (count > 0 && std::fwrite(piece.data(), 1, count, copy) != count) {
            error = errno != 0 ? errno : EIO;
            return false;
        }
        copied += count;
        if (count < wanted)
            break;
    }
    return true;
}

// The answer for the picture whose bytes `file` gives.
ListAnswer Answer(ByteSource& file, const FindOptions& options)
{
    ListAnswer answer;
    errno = 0;  // so that a failed read in the probe leaves its own reason
    const PictureHeader header = ProbePicture(file);
    answer.format = header.kind;
    answer.width = header.width;
    answer.height = header.height;
    const PictureFormat& format = FormatOf(header.kind);
    switch (format.road) {
    case FormatRoad::GameKind:
        if (header.kind == PictureKind::Pcx)
            ReadPcx(file, options, answer);
        else
            ReadPng(file, options, answer);
        break;
    case FormatRoad::Searched: SearchDecoded(file, header, format, options, answer); break;
    case FormatRoad::Lossy: answer.reason = Reason::Lossy; break;
    case FormatRoad::Unknown:
        if (file.Failed()) {
            answer.reason = Reason::Unreadable;
            answer.systemError = errno != 0 ? errno : EIO;
        } else {
            answer.reason = file.SizeFromStart() == 0 ? Reason::Empty : Reason::NotAPicture;
        }
        break;
    }
    return answer;
}

}  // namespace

uint64_t StreamByteLimit(uint32_t width, uint32_t height)
{
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    const uint64_t pixelRoom = (kStreamByteLimit - kStreamBytesBesidesPixels) / kStreamBytesPerPixel;
    return pixels >= pixelRoom ? kStreamByteLimit : kStreamBytesBesidesPixels + pixels * kStreamBytesPerPixel;
}

ListAnswer FindListInStream(FILE* stream, const FindOptions& options)
{
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#endif
    FILE* copy = OpenTemporaryFile();
    if (copy == nullptr) {
        const int error = errno;
        std::fclose(stream);
        return UnreadableAnswer(error);
    }
    std::vector<unsigned char> piece(kStreamHeadBytes);
    uint64_t copied = 0;
    int error = 0;
    bool copiedWell = CopyUpTo(stream, copy, piece, kStreamHeadBytes, copied, error);
    if (copiedWell && copied == kStreamHeadBytes && std::fflush(copy) == 0) {
        ByteSource head(copy);
        const PictureHeader header = ProbePicture(head);
        if (IsCopiedWhole(header)) {
            const uint64_t limit = StreamByteLimit(header.width, header.height);
            SeekFile(copy, 0, SEEK_END);
            copiedWell = CopyUpTo(stream, copy, piece, limit, copied, error);
            unsigned char beyond = 0;
            if (copiedWell && copied == limit && ReadUpTo(stream, &beyond, 1, error) == 1) {
                std::fclose(copy);
                std::fclose(stream);
                ListAnswer answer;
                answer.format = header.kind;
                answer.width = header.width;
                answer.height = header.height;
                answer.reason = Reason::TooLong;
                return answer;
            }
            copiedWell = copiedWell && error == 0;
        }
    }
    std::fclose(stream);
    errno = 0;
    if (!copiedWell || std::fflush(copy) != 0) {
        error = error != 0 ? error : errno;
        std::fclose(copy);
        return UnreadableAnswer(error);
    }
    std::rewind(copy);
    return FindList(copy, options);
}

ListAnswer FindList(FILE* file, const FindOptions& options)
{
    ByteSource source(file);
    ListAnswer answer = Answer(source, options);
    std::fclose(file);
    return answer;
}

ListAnswer FindListInMemory(const unsigned char* bytes, size_t size, const FindOptions& options)
{
    ByteSource source(bytes, size);
    return Answer(source, options);
}

ListAnswer FindListInFile(const char* path, const FindOptions& options)
{
    int error = 0;
    bool isStream = false;
    FILE* file = OpenForSearch(path, error, isStream);
    if (file == nullptr)
        return UnreadableAnswer(error);
    return isStream ? FindListInStream(file, options) : FindList(file, options);
}

const char* AnswerKindName(AnswerKind kind)
{
    // The last case breaks to the final return, so a value outside the enumeration also gets a
    // name; the other name functions work the same way.
    switch (kind) {
    case AnswerKind::Read: return "read";
    case AnswerKind::Found: return "found";
    case AnswerKind::Unconfirmed: return "unconfirmed";
    case AnswerKind::None: return "none";
    case AnswerKind::Refused: break;
    }
    return "refused";
}

const char* ReasonName(Reason reason)
{
    switch (reason) {
    case Reason::None: return "none";
    case Reason::Empty: return "empty";
    case Reason::NotAPicture: return "not-a-picture";
    case Reason::Lossy: return "lossy";
    case Reason::UnreadVariant: return "unread-variant";
    case Reason::Damaged: return "damaged";
    case Reason::TooLarge: return "too-large";
    case Reason::TooLong: return "too-long";
    case Reason::OutOfMemory: return "out-of-memory";
    case Reason::Unreadable: return "unreadable";
    case Reason::PcxNotSearched: break;
    }
    return "pcx-not-searched";
}

const char* LineReadingName(LineReading reading)
{
    switch (reading) {
    case LineReading::Decoded: return "decoded";
    case LineReading::NotGameKind: return "not-game-kind";
    case LineReading::UnsupportedKind: return "unsupported-kind";
    case LineReading::Damaged: return "damaged";
    case LineReading::ReadFailed: return "read-failed";
    case LineReading::OutOfMemory: return "out-of-memory";
    case LineReading::TooSmall: break;
    }
    return "too-small";
}

const char* OutcomeName(GrfidList::Outcome outcome)
{
    switch (outcome) {
    case GrfidList::Outcome::ZeroSlot: return "zero-slot";
    case GrfidList::Outcome::LineEnd: return "line-end";
    case GrfidList::Outcome::RepeatedColour: return "repeated-colour";
    // The one name that does not follow its enumerator: a list ended by an unknown colour is
    // reported as "cut".
    case GrfidList::Outcome::UnknownColour: break;
    }
    return "cut";
}

}  // namespace veltrask
