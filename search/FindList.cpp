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
    return static_cast<uint64_t>(width) * height > kSearchPixelLimit;
}

// The search of one picture, from its first row to its answer.
class PictureSearch {
public:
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

// Keeps line 21 as read; a list there is the game's.
void KeepLine21(ListAnswer& answer, const unsigned char* line, uint32_t width, const unsigned char* colours,
                bool showing)
{
    answer.lineReading = LineReading::Decoded;
    answer.lineRead = true;
    answer.line21 = LineShown(line, width, colours, DecodeGrfidList(line, width), showing);
    if (answer.line21.list.grfids.empty())
        return;
    answer.kind = AnswerKind::Read;
    answer.reason = Reason::None;
    answer.line = kListLineIndex;
    answer.atPlace = answer.line21;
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
    const uint32_t lastLine = options.showing ? height : holdsLine ? kListLineIndex + 1 : 0;
    try {
        std::vector<unsigned char> line(decoder.LineLength());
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
            if (holdsLine && y == kListLineIndex)
                KeepLine21(answer, line.data(), width, colours, options.showing);
        }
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
}

// PNG: one decode, whose rows the game's reading of line 21 and the search
// both take. A picture of the kind the game saves (one 8-bit sample a
// pixel: palette indexes, or grey levels taken as indexes) has its line 21
// read as the rows pass; a list there ends the search, and the decode too
// unless the picture is shown. Any other picture is searched, unless its
// header declares more pixels than the search takes: then only the rows up
// to line 21 of a game's kind are decoded, and none of another.
void ReadPng(ByteSource& file, const FindOptions& options, ListAnswer& answer)
{
    PictureSearch search(answer, options);
    std::unique_ptr<PngPixels> pixels;
    std::vector<unsigned char> rgba;
    std::array<unsigned char, 768> sampleColours{};
    bool lineAwaited = false;  // a game's kind large enough to hold line 21, not read yet
    bool searching = false;
    bool shown = false;
    answer.lineReading = LineReading::Damaged;  // until the header is read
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
            if (lineAwaited && y == kListLineIndex) {
                lineAwaited = false;
                KeepLine21(answer, row, answer.width, sampleColours.data(), options.showing);
                if (answer.kind == AnswerKind::Read) {
                    search.StopFinding();
                    searching = false;
                } else if (searching) {
                    search.Announce();
                }
            }
            return searching || shown || lineAwaited;
        }};
    const PngRowsRead read = DecodePngRows(file, reader);
    const Failure failure = read.failure;
    answer.decoderMessage = read.libpngMessage;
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
        return;
    }
    search.End(stopped);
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
    case GrfidList::Outcome::UnknownColour: break;
    }
    return "cut";
}

}  // namespace veltrask
