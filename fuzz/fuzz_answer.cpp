// Arbitrary bytes through the one road that answers for a file, as the page
// and veltrask-find take it: the probe, every decoder (PNG, PCX, GIF, WebP,
// BMP), the game's reading of line 21 and the search. It must end, stay
// within the file and its memory, and give an answer that holds together;
// the same bytes through a stream, which cannot go back, and read where
// they lie in memory, the same answer.
#include "FuzzInput.h"
#include "ScreenshotFixtures.h"
#include "search/FindList.h"

#include <cstdlib>

using namespace veltrask;

namespace {

// Pictures the search takes can be 134 million pixels, which a few
// kilobytes of GIF or PNG can declare and fill; searching them is correct
// but slow under the sanitizers. Inputs declaring more than this are
// skipped; the tests and tests/regressions keep large pictures covered.
constexpr uint64_t kMaxPixels = uint64_t{1} << 22;

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

bool SameAnswer(const ListAnswer& one, const ListAnswer& other)
{
    return one.kind == other.kind && one.reason == other.reason && one.format == other.format &&
           one.width == other.width && one.height == other.height && one.line == other.line &&
           one.pixel == other.pixel && one.scale == other.scale &&
           one.atPlace.list.grfids == other.atPlace.list.grfids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzzing::PcxTooBig(data, size))
        return -1;  // see kMaxPcxCost; -1 keeps it out of the corpus
    ByteSource memory(data, size);
    const PictureHeader header = ProbePicture(memory);
    if (uint64_t{header.width} * header.height > kMaxPixels)
        return -1;
    fuzzing::Input input = fuzzing::OpenInput(data, size);
    FindOptions options;
    options.showing = true;
    const ListAnswer answer = FindList(input.file, options);  // closes the file
    fuzzing::FreeInput(input);
    Check(SameAnswer(FindListInStream(OpenAsStream(Bytes(data, data + size))), answer));
    Check(SameAnswer(FindListInMemory(data, size, options), answer));

    const AnswerKind kind = answer.kind;
    const bool placed = kind == AnswerKind::Read || kind == AnswerKind::Found || kind == AnswerKind::Unconfirmed;
    Check(placed == !answer.atPlace.list.grfids.empty());
    Check(kind != AnswerKind::Read ||
          (answer.lineReading == LineReading::Decoded && answer.line == kListLineIndex && !answer.searched));
    Check(kind != AnswerKind::Found || answer.evidence >= answer.enoughEvidence);
    // Unconfirmed: line 21's reading with too little evidence to be read,
    // or a place the search kept.
    const bool line21Kept = IsLine21Unconfirmed(answer);
    Check(kind != AnswerKind::Unconfirmed || answer.evidence < answer.enoughEvidence);
    Check(kind != AnswerKind::Unconfirmed || line21Kept || answer.evidence >= ListFinder::kUnconfirmedEvidence);
    Check(!line21Kept || (answer.line == kListLineIndex && answer.pixel == 0 && answer.evidence < kLine21Evidence &&
                          answer.atPlace.list.grfids == answer.line21.list.grfids));
    Check(kind != AnswerKind::Refused || answer.reason != Reason::None);
    Check(answer.searched ? answer.rowsSearched <= answer.height : answer.rowsSearched == 0);
    // A place found by colour is inside the rows searched, with its samples.
    if (kind == AnswerKind::Found || (kind == AnswerKind::Unconfirmed && !line21Kept)) {
        Check(answer.line + answer.scale <= answer.rowsSearched);
        Check(answer.atPlace.rgba.size() == 4 * static_cast<size_t>((answer.width - answer.pixel) / answer.scale));
    }
    return 0;
}
