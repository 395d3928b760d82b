/*
 * Turns one ListAnswer into the single line of text a person reads. AnswerLine chooses the
 * sentence by the answer's kind and fills it from the helpers above it: Where gives the place,
 * Searched a search that stopped early, Grfids the list, and Refusal the reason a file was not
 * read. The helpers only read the answer and return strings, so they share no state and need no
 * order of calls.
 */
#include "AnswerText.h"

#include "image/FileAccess.h"

#include <cstdio>
#include <cstring>

using namespace veltrask;

namespace {

std::string Hex(uint32_t grfid)
{
    // Eight hex digits and the terminating null fill the array exactly, and a 32-bit value never
    // needs more.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(grfid));
    return text;
}

std::string Count(size_t count) { return std::to_string(count) + (count == 1 ? " GRFID" : " GRFIDs"); }

// The picture pixel where reading stopped, on the line read.
uint32_t StopPixel(const ListAnswer& answer) { return answer.pixel + answer.scale * answer.atPlace.list.stopPixel; }

std::string Grfids(const ListAnswer& answer)
{
    // A space goes before each id but the first, so an empty list gives an empty string.
    std::string text;
    for (const uint32_t grfid : answer.atPlace.list.grfids)
        text += (text.empty() ? "" : " ") + Hex(grfid);
    return text;
}

// "on line 248 from pixel 413, drawn 2 x 2, cut at pixel 600"
std::string Where(const ListAnswer& answer)
{
    std::string text = "on line " + std::to_string(answer.line);
    if (answer.kind != AnswerKind::Read)
        text += " from pixel " + std::to_string(answer.pixel);
    if (answer.scale > 1)
        text += ", drawn " + std::to_string(answer.scale) + " x " + std::to_string(answer.scale);
    // With no default here, a compiler that warns about unhandled enumerators can point to this
    // switch when an outcome is added.
    switch (answer.atPlace.list.outcome) {
    // The list counts its stop in unenlarged pixels, so StopPixel scales it: a start at 413, drawn
    // 2 x 2, with a stop at 90 gives 413 + 2 * 90 = 593.
    case GrfidList::Outcome::UnknownColour: text += ", cut at pixel " + std::to_string(StopPixel(answer)); break;
    case GrfidList::Outcome::LineEnd:
        text += answer.kind == AnswerKind::Read ? ", to the line's end" : ", to the picture's edge";
        break;
    case GrfidList::Outcome::ZeroSlot:
    case GrfidList::Outcome::RepeatedColour: break;
    }
    return text;
}

// What was searched, where the search stopped early.
std::string Searched(const ListAnswer& answer)
{
    // The empty string also serves as a test: AnswerLine words a None answer differently when
    // there is something to say here.
    if (!answer.searched || answer.rowsSearched >= answer.height)
        return "";
    const std::string why = answer.reason == Reason::OutOfMemory ? "there was not enough memory for the rest"
                                                                 : "the rest is damaged or cut short";
    // Zero rows leave no last line to name, so this must come before the subtraction below.
    if (answer.rowsSearched == 0)
        return " (no line searched: " + why + ")";
    return " (lines 0 to " + std::to_string(answer.rowsSearched - 1) + " of " + std::to_string(answer.height) +
           " searched: " + why + ")";
}

std::string Refusal(const ListAnswer& answer)
{
    const std::string format = FormatOf(answer.format).label;
    switch (answer.reason) {
    case Reason::Empty: return "the file is empty";
    case Reason::NotAPicture: return "not a picture of a kind it reads (PNG, PCX, GIF, lossless WebP, BMP)";
    case Reason::Lossy:
        return "a " + format + " file changes colours as it is saved, so the list's colours are lost; " +
               "keep screenshots as PNG";
    case Reason::UnreadVariant: return "a " + format + " file of a kind it does not read (an animation, say)";
    case Reason::TooLarge:
        // The division is a whole-number one, so a limit that is not an exact number of millions
        // is shown rounded down.
        return std::to_string(answer.width) + " x " + std::to_string(answer.height) + " pixels, more than the " +
               std::to_string(kSearchPixelLimit / 1000000) + " million it searches";
    case Reason::TooLong:
        return "a stream of more than " + std::to_string(StreamByteLimit(answer.width, answer.height)) +
               " bytes, the most it reads for a " + format + " file of " + std::to_string(answer.width) + " x " +
               std::to_string(answer.height) + " pixels";
    case Reason::OutOfMemory: return "not enough memory to read it";
    // The error number travels in the answer because errno may have changed by the time the line
    // is worded.
    case Reason::Unreadable: return std::string("cannot read the file: ") + std::strerror(answer.systemError);
    // These three leave the switch for the sentence after it. AnswerLine words PcxNotSearched
    // itself when the kind is None.
    case Reason::Damaged:
    case Reason::None:
    case Reason::PcxNotSearched: break;
    }
    return "the " + format + " file is damaged or cut short";
}
}  // namespace

std::string AnswerLine(const std::string& name, const ListAnswer& answer)
{
    // A newline in a file name would otherwise split the answer over two lines.
    const std::string shownName = EchoablePath(name.c_str()) + ": ";
    const size_t count = answer.atPlace.list.grfids.size();
    switch (answer.kind) {
    case AnswerKind::Read:
        return shownName + Count(count) + ", read " + Where(answer) + ": " + Grfids(answer);
    case AnswerKind::Found:
        return shownName + Count(count) + ", found " + Where(answer) + Searched(answer) + ": " + Grfids(answer);
    case AnswerKind::Unconfirmed: {
        // Line 21 as the game reads it is a place of its own, with a bar of its own.
        const bool line21 = IsLine21Unconfirmed(answer);
        const std::string place = line21 ? " read on line " + std::to_string(kListLineIndex) +
                                               ", but it does not look painted"
                                         : " unconfirmed " + Where(answer);
        return shownName + "no list for certain; " + Count(count) + place + " (" + std::to_string(answer.evidence) +
               " of the " + std::to_string(answer.enoughEvidence) + " points a list" + (line21 ? " there" : "") +
               " needs)" + Searched(answer) + ": " + Grfids(answer);
    }
    case AnswerKind::None:
        if (answer.reason == Reason::PcxNotSearched)
            return shownName + "no list on line " + std::to_string(kListLineIndex) +
                   ", the only line of a PCX file it reads";
        // The claim about all the pixels comes last, once the PCX case and a search that stopped
        // early have returned.
        if (!Searched(answer).empty())
            return shownName + "no list" + Searched(answer);
        return shownName + "no list in all " + std::to_string(answer.width) + " x " + std::to_string(answer.height) +
               " pixels";
    case AnswerKind::Refused: break;
    }
    return shownName + "not read: " + Refusal(answer);
}
