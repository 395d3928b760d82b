#include "AnswerJson.h"

#include "image/FileAccess.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>

namespace veltrask {

namespace {

using Json = nlohmann::ordered_json;

std::string Hex(uint32_t grfid)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(grfid));
    return text;
}

Json OrNull(bool applies, const Json& value) { return applies ? value : Json(nullptr); }

// A line's GRFIDs.
void AddGrfids(Json& fields, bool applies, const GrfidList& list)
{
    fields["count"] = applies ? list.grfids.size() : 0;
    fields["grfids"] = Json::array();
    if (applies) {
        for (const uint32_t grfid : list.grfids)
            fields["grfids"].push_back(Hex(grfid));
    }
}

// How reading a line ended and where, in picture pixels of a line read from
// `pixel`, one every `scale`; for a repeated key colour, the second pixel
// of that colour.
void AddEnd(Json& fields, bool applies, const GrfidList& list, uint32_t pixel, uint32_t scale)
{
    fields["end"] = OrNull(applies, OutcomeName(list.outcome));
    fields["stop"] = OrNull(applies, pixel + scale * list.stopPixel);
    const bool repeated = applies && list.outcome == GrfidList::Outcome::RepeatedColour;
    fields["repeated"] = OrNull(repeated, pixel + scale * list.repeatedPixel);
}

// The game's reading of line 21, for PNG and PCX files; null for the rest.
Json Line21(const ListAnswer& answer)
{
    if (answer.lineReading == LineReading::NotGameKind)
        return nullptr;
    Json line;
    line["reading"] = LineReadingName(answer.lineReading);
    AddGrfids(line, answer.lineRead, answer.line21.list);
    AddEnd(line, answer.lineRead, answer.line21.list, 0, 1);
    return line;
}

// A JSON string escape for one code point.
void AppendEscaped(std::string& json, uint32_t codePoint)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(codePoint));
    json += escape;
}

}  // namespace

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

std::string AnswerJson(const std::string& name, const ListAnswer& answer)
{
    Json fields;
    fields["format"] = PictureKindName(answer.format);
    const bool sized = answer.width != 0;
    fields["width"] = OrNull(sized, answer.width);
    fields["height"] = OrNull(sized, answer.height);
    fields["kind"] = AnswerKindName(answer.kind);
    fields["reason"] = OrNull(answer.reason != Reason::None, ReasonName(answer.reason));
    fields["exit"] = ExitCodeFor(answer);
    const bool placed = HasPlace(answer);
    AddGrfids(fields, placed, answer.atPlace.list);
    fields["line"] = OrNull(placed, answer.line);
    fields["pixel"] = OrNull(placed, answer.pixel);
    fields["scale"] = OrNull(placed, answer.scale);
    AddEnd(fields, placed, answer.atPlace.list, answer.pixel, answer.scale);
    const bool weighed = answer.kind == AnswerKind::Found || answer.kind == AnswerKind::Unconfirmed;
    fields["evidence"] = OrNull(weighed, answer.evidence);
    fields["enough"] = OrNull(weighed, answer.enoughEvidence);
    fields["others"] = OrNull(weighed, answer.othersFound);
    fields["searched"] = OrNull(answer.searched, answer.rowsSearched);
    fields["line21"] = Line21(answer);
    fields["error"] = OrNull(answer.reason == Reason::Unreadable && answer.systemError != 0,
                             answer.systemError != 0 ? std::strerror(answer.systemError) : "");
    fields["decoder_message"] = OrNull(!answer.decoderMessage.empty(), answer.decoderMessage);
    // The name is written apart, to keep its bytes; a byte of the other texts
    // that is no UTF-8 becomes U+FFFD.
    const std::string rest = fields.dump(-1, ' ', false, Json::error_handler_t::replace);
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

}  // namespace veltrask
