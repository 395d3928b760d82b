#include "AnswerText.h"

#include "image/FileAccess.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>

using namespace veltrask;

namespace {

std::string Hex(uint32_t grfid)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(grfid));
    return text;
}

std::string Count(size_t count) { return std::to_string(count) + (count == 1 ? " GRFID" : " GRFIDs"); }

bool HasPlace(const ListAnswer& answer)
{
    return answer.kind == AnswerKind::Read || answer.kind == AnswerKind::Found || answer.kind == AnswerKind::Unconfirmed;
}

// The picture pixel where reading stopped, on the line read.
uint32_t StopPixel(const ListAnswer& answer) { return answer.pixel + answer.scale * answer.atPlace.list.stopPixel; }

std::string Grfids(const ListAnswer& answer)
{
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
    switch (answer.atPlace.list.outcome) {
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
    if (!answer.searched || answer.rowsSearched >= answer.height)
        return "";
    const std::string why = answer.reason == Reason::OutOfMemory ? "there was not enough memory for the rest"
                                                                 : "the rest is damaged or cut short";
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
        return std::to_string(answer.width) + " x " + std::to_string(answer.height) + " pixels, more than the " +
               std::to_string(kSearchPixelLimit / 1000000) + " million it searches";
    case Reason::TooLong:
        return "a stream of more than " + std::to_string(StreamByteLimit(answer.width, answer.height)) +
               " bytes, the most it reads for a " + format + " file of " + std::to_string(answer.width) + " x " +
               std::to_string(answer.height) + " pixels";
    case Reason::OutOfMemory: return "not enough memory to read it";
    case Reason::Unreadable: return std::string("cannot read the file: ") + std::strerror(answer.systemError);
    case Reason::Damaged:
    case Reason::None:
    case Reason::PcxNotSearched: break;
    }
    return "the " + format + " file is damaged or cut short";
}

// A JSON string escape for one code point.
void AppendEscaped(std::string& json, uint32_t codePoint)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(codePoint));
    json += escape;
}

}  // namespace

std::string AnswerLine(const std::string& name, const ListAnswer& answer)
{
    const std::string shownName = EchoablePath(name.c_str()) + ": ";
    const size_t count = answer.atPlace.list.grfids.size();
    switch (answer.kind) {
    case AnswerKind::Read:
        return shownName + Count(count) + ", read " + Where(answer) + ": " + Grfids(answer);
    case AnswerKind::Found:
        return shownName + Count(count) + ", found " + Where(answer) + Searched(answer) + ": " + Grfids(answer);
    case AnswerKind::Unconfirmed:
        return shownName + "no list for certain; " + Count(count) + " unconfirmed " + Where(answer) + " (" +
               std::to_string(answer.evidence) + " of the " + std::to_string(answer.enoughEvidence) +
               " points a list needs)" + Searched(answer) + ": " + Grfids(answer);
    case AnswerKind::None:
        if (answer.reason == Reason::PcxNotSearched)
            return shownName + "no list on line " + std::to_string(kListLineIndex) +
                   ", the only line of a PCX file it reads";
        if (!Searched(answer).empty())
            return shownName + "no list" + Searched(answer);
        return shownName + "no list in all " + std::to_string(answer.width) + " x " + std::to_string(answer.height) +
               " pixels";
    case AnswerKind::Refused: break;
    }
    return shownName + "not read: " + Refusal(answer);
}

std::string AnswerJson(const std::string& name, const ListAnswer& answer)
{
    nlohmann::ordered_json fields;
    fields["format"] = PictureKindName(answer.format);
    fields["width"] = answer.width;
    fields["height"] = answer.height;
    fields["kind"] = AnswerKindName(answer.kind);
    fields["reason"] = ReasonName(answer.reason);
    const bool placed = HasPlace(answer);
    fields["count"] = placed ? answer.atPlace.list.grfids.size() : 0;
    fields["grfids"] = nlohmann::ordered_json::array();
    for (const uint32_t grfid : answer.atPlace.list.grfids)
        fields["grfids"].push_back(Hex(grfid));
    fields["line"] = placed ? nlohmann::ordered_json(answer.line) : nullptr;
    fields["pixel"] = placed ? nlohmann::ordered_json(answer.pixel) : nullptr;
    fields["scale"] = placed ? nlohmann::ordered_json(answer.scale) : nullptr;
    fields["end"] = placed ? nlohmann::ordered_json(OutcomeName(answer.atPlace.list.outcome)) : nullptr;
    fields["stop"] = placed ? nlohmann::ordered_json(StopPixel(answer)) : nullptr;
    const bool weighed = answer.kind == AnswerKind::Found || answer.kind == AnswerKind::Unconfirmed;
    fields["evidence"] = weighed ? nlohmann::ordered_json(answer.evidence) : nullptr;
    fields["enough"] = answer.enoughEvidence;
    fields["others"] = answer.othersFound;
    fields["searched"] = answer.searched ? nlohmann::ordered_json(answer.rowsSearched) : nullptr;
    fields["lineReading"] = LineReadingName(answer.lineReading);
    fields["error"] = answer.reason == Reason::Unreadable && answer.systemError != 0
                          ? nlohmann::ordered_json(std::strerror(answer.systemError))
                          : nullptr;
    // The name is written apart: the library takes only valid UTF-8.
    const std::string rest = fields.dump();
    return "{\"file\":" + JsonFileName(name) + "," + rest.substr(1);
}

std::string JsonFileName(const std::string& name)
{
    std::string json = "\"";
    for (size_t at = 0; at < name.size();) {
        uint32_t codePoint = 0;
        size_t length = DecodeWtf8(name.data() + at, name.size() - at, codePoint);
        if (length == 0) {
            AppendEscaped(json, 0xDC00 + static_cast<unsigned char>(name[at]));
            ++at;
            continue;
        }
        if (codePoint == '"' || codePoint == '\\') {
            json += '\\';
            json += static_cast<char>(codePoint);
        } else if (codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            AppendEscaped(json, codePoint);
        } else {
            json.append(name, at, length);
        }
        at += length;
    }
    return json + "\"";
}

int ExitCodeFor(const ListAnswer& answer)
{
    switch (answer.kind) {
    case AnswerKind::Read:
    case AnswerKind::Found: return kEveryFileHasAList;
    // Without a list in what could be read, a file read in part counts as not read.
    case AnswerKind::Unconfirmed:
    case AnswerKind::None:
        return answer.reason == Reason::None || answer.reason == Reason::PcxNotSearched ? kSomeFileWithoutAList
                                                                                         : kSomeFileNotRead;
    case AnswerKind::Refused: break;
    }
    return kSomeFileNotRead;
}
