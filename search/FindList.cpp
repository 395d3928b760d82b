#include "FindList.h"

#include "PictureRows.h"
#include "PngFormat.h"
#include "image/CPCX.h"
#include "image/CPNG.h"
#include "image/FileAccess.h"

#include <algorithm>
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
        if (m_options.progress)
            m_options.progress(Progress::SearchBegins);
        return true;
    }

    void Row(const unsigned char* rgba)
    {
        m_finder->AddRow(rgba);
        if (m_options.showing)
            m_answer.overview.AddRow(rgba);
        if (++m_answer.rowsSearched % kRowsBetweenProgress == 0 && m_options.progress)
            m_options.progress(Progress::Rows);
    }

    RgbaRowSink Sink()
    {
        return {[this](uint32_t width, uint32_t height) { return Begin(width, height); },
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
        m_finder->Finish();
        if (m_answer.rowsSearched < m_answer.height)
            m_answer.reason = stopped == Reason::None ? Reason::Damaged : stopped;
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

ShownLine LineShown(const ListLineReading& loaded, bool showing)
{
    ShownLine shown;
    shown.list = *loaded.list;
    if (!showing)
        return shown;
    shown.indexes.assign(loaded.line, loaded.line + loaded.width);
    if (loaded.colours != nullptr) {
        shown.rgba.reserve(4 * static_cast<size_t>(loaded.width));
        for (const unsigned char index : shown.indexes) {
            const unsigned char* colour = loaded.colours + 3 * index;
            shown.rgba.insert(shown.rgba.end(), {colour[0], colour[1], colour[2], 255});
        }
    }
    return shown;
}

// Why a search that ran had no more rows after the game's reading failed.
Reason StoppedBy(LineReading reading)
{
    switch (reading) {
    case LineReading::OutOfMemory: return Reason::OutOfMemory;
    case LineReading::ReadFailed: return Reason::Unreadable;
    case LineReading::Damaged:
    case LineReading::NotGameKind: return Reason::Damaged;
    case LineReading::Read:
    case LineReading::TooSmall:
    case LineReading::UnsupportedKind: break;
    }
    return Reason::None;
}

// PNG and PCX: the game's own reading of line 21 first. A PNG without a
// list there is searched, in the same decode, unless its header declares
// more pixels than the search takes.
void ReadGameKind(FILE* file, PictureKind kind, const FindOptions& options, ListAnswer& answer)
{
    PictureSearch search(answer, options);
    const RgbaRowSink sink = search.Sink();
    std::unique_ptr<PngRgbaRows> pngRows;
    IIMG* reader = nullptr;
    const bool tooLarge = IsTooLargeToSearch(answer.width, answer.height);
    if (kind == PictureKind::Png) {
        CPNG* png = new CPNG;
        if (!tooLarge) {
            pngRows = std::make_unique<PngRgbaRows>(ReadPngHeader(file), sink);
            png->HandRowsOutsideTo(pngRows->Outside());
        }
        reader = png;
    } else {
        reader = new CPCX;
    }
    reader->m_quiet = !options.console;
    answer.lineReading = ReadListLine(file, reader, [&](const ListLineReading& loaded) {
        answer.width = loaded.width;
        answer.height = loaded.height;
        if (loaded.line != nullptr) {
            answer.lineRead = true;
            answer.line21 = LineShown(loaded, options.showing);
            if (!loaded.list->grfids.empty()) {
                answer.kind = AnswerKind::Read;
                answer.line = kListLineIndex;
                answer.atPlace = answer.line21;
            }
        }
        // The picture the game's reading loaded is shown as it is: one with
        // a list, and a PCX, which is not searched.
        const bool shownAsLoaded = answer.kind == AnswerKind::Read || kind == PictureKind::Pcx;
        if (shownAsLoaded && options.showing && loaded.colours != nullptr)
            answer.overview.FromIndexed(loaded.lines, loaded.width, loaded.height, loaded.colours);
        if (answer.kind == AnswerKind::Read)
            return;
        if (pngRows)
            pngRows->FromLoaded(loaded);
    }).reading;
    if (answer.kind == AnswerKind::Read)
        return;
    if (kind == PictureKind::Pcx) {
        const bool loaded = answer.lineReading == LineReading::Read || answer.lineReading == LineReading::TooSmall;
        answer.kind = loaded ? AnswerKind::None : AnswerKind::Refused;
        switch (answer.lineReading) {
        case LineReading::Read:
        case LineReading::TooSmall: answer.reason = Reason::PcxNotSearched; break;
        case LineReading::UnsupportedKind: answer.reason = Reason::UnreadVariant; break;
        case LineReading::OutOfMemory: answer.reason = Reason::OutOfMemory; break;
        case LineReading::ReadFailed: answer.reason = Reason::Unreadable; break;
        case LineReading::Damaged:
        case LineReading::NotGameKind: answer.reason = Reason::Damaged; break;
        }
        return;
    }
    if (tooLarge) {
        answer.kind = AnswerKind::Refused;
        answer.reason = Reason::TooLarge;
        return;
    }
    search.End(StoppedBy(answer.lineReading));
}

// GIF, lossless WebP and BMP: decoded and searched. The size their header
// declares is checked before anything is decoded.
void SearchDecoded(FILE* file, const PictureHeader& header, const PictureFormat& format, const FindOptions& options,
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
    RowsEnd end = RowsEnd::Whole;
    try {
        end = format.readRows(file, search.Sink());
    } catch (const std::bad_alloc&) {
        end = RowsEnd::OutOfMemory;
    }
    switch (end) {
    case RowsEnd::Whole:
    case RowsEnd::Declined: search.End(Reason::None); break;
    case RowsEnd::Unsupported:
        answer.reason = Reason::UnreadVariant;
        search.End(Reason::UnreadVariant);
        break;
    case RowsEnd::OutOfMemory: search.End(Reason::OutOfMemory); break;
    case RowsEnd::NotThisKind:
    case RowsEnd::Damaged: search.End(Reason::Damaged); break;
    }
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
        const PictureHeader header = ProbePicture(copy);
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
    ListAnswer answer;
    errno = 0;  // so that a failed read in the probe leaves its own reason
    const PictureHeader header = ProbePicture(file);
    answer.format = header.kind;
    answer.width = header.width;
    answer.height = header.height;
    const PictureFormat& format = FormatOf(header.kind);
    switch (format.road) {
    case FormatRoad::GameKind: ReadGameKind(file, header.kind, options, answer); return answer;  // the reader closed it
    case FormatRoad::Searched: SearchDecoded(file, header, format, options, answer); break;
    case FormatRoad::Lossy: answer.reason = Reason::Lossy; break;
    case FormatRoad::Unknown:
        if (options.console)
            ReportFailedRead(file);
        if (std::ferror(file)) {
            answer.reason = Reason::Unreadable;
            answer.systemError = errno != 0 ? errno : EIO;
        } else {
            answer.reason = FileSizeFromStart(file) == 0 ? Reason::Empty : Reason::NotAPicture;
        }
        break;
    }
    std::fclose(file);
    return answer;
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
    case LineReading::Read: return "read";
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
