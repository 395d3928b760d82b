// veltrask-find's words and the answer's JSON for answers the whole-program table does
// not reach cheaply: lists cut, enlarged, unconfirmed, searched in part;
// and file names of every kind of bytes.
#include "find/AnswerText.h"

#include <gtest/gtest.h>

using namespace veltrask;

namespace {

ListAnswer Placed(AnswerKind kind, std::vector<uint32_t> grfids, GrfidList::Outcome end, uint32_t stopPixel)
{
    ListAnswer answer;
    answer.kind = kind;
    answer.format = PictureKind::Png;
    answer.width = 1920;
    answer.height = 1080;
    answer.line = 248;
    answer.pixel = 413;
    answer.scale = 2;
    answer.atPlace.list.grfids = std::move(grfids);
    answer.atPlace.list.outcome = end;
    answer.atPlace.list.stopPixel = stopPixel;
    answer.evidence = 30;
    answer.searched = true;
    answer.rowsSearched = 1080;
    return answer;
}

TEST(AnswerText, SaysWhereAndHowTheListEnds)
{
    // The stop is turned into a picture position: 413 + 40 * 2 = 493. The second GRFID, 0x42,
    // shows the padding to eight digits, and with all 1080 rows searched the line has no note on
    // the search.
    const ListAnswer cut = Placed(AnswerKind::Found, {0x4D470101, 0x42}, GrfidList::Outcome::UnknownColour, 40);
    EXPECT_EQ(AnswerLine("shot.png", cut),
              "shot.png: 2 GRFIDs, found on line 248 from pixel 413, drawn 2 x 2, cut at pixel 493: 4D470101 00000042");
    // A list that was cut still counts as a list for the exit code.
    EXPECT_EQ(ExitCodeFor(cut), kEveryFileHasAList);

    ListAnswer partial = Placed(AnswerKind::Found, {0x4D470101}, GrfidList::Outcome::LineEnd, 32);
    partial.scale = 1;
    partial.rowsSearched = 600;
    partial.reason = Reason::Damaged;
    EXPECT_EQ(AnswerLine("shot.png", partial),
              "shot.png: 1 GRFID, found on line 248 from pixel 413, to the picture's edge (lines 0 to 599 of 1080 "
              "searched: the rest is damaged or cut short): 4D470101");

    // The kind alone makes the list unconfirmed: the evidence stays at 30, over the 24 needed, and
    // both numbers are printed as they are. The escape byte in the file name comes out as '?'.
    const ListAnswer unconfirmed = Placed(AnswerKind::Unconfirmed, {0x4D470101}, GrfidList::Outcome::ZeroSlot, 32);
    EXPECT_EQ(AnswerLine("a\x1b]0;b.png", unconfirmed),
              "a?]0;b.png: no list for certain; 1 GRFID unconfirmed on line 248 from pixel 413, drawn 2 x 2 (30 of the "
              "24 points a list needs): 4D470101");
    EXPECT_EQ(ExitCodeFor(unconfirmed), kSomeFileWithoutAList);
}

TEST(AnswerJson, GivesThePlaceTheEvidenceAndWhatStoppedTheDecoder)
{
    // Damage in the picture gives a reason but leaves "exit" at 0, since the list was found.
    ListAnswer cut = Placed(AnswerKind::Found, {0x4D470101}, GrfidList::Outcome::UnknownColour, 40);
    cut.reason = Reason::Damaged;
    cut.rowsSearched = 600;
    cut.decoderMessage = "IDAT: CRC error";
    EXPECT_EQ(AnswerJson("shot.png", cut),
              R"({"file":"shot.png","format":"png","width":1920,"height":1080,"kind":"found","reason":"damaged",)"
              R"("exit":0,"count":1,"grfids":["4D470101"],"line":248,"pixel":413,"scale":2,"end":"cut","stop":493,)"
              R"("repeated":null,"evidence":30,"enough":24,"others":0,"searched":600,"line21":null,"error":null,)"
              R"("decoder_message":"IDAT: CRC error"})");

    // Both positions are scaled from the list's start: the stop is 413 + 3 * 2 = 419 and the
    // repeated pixel 413 + 5 * 2 = 423. Setting `lineReading` turns "line21" from null into an
    // object, even with no GRFIDs in it.
    ListAnswer repeated = Placed(AnswerKind::Unconfirmed, {0x42}, GrfidList::Outcome::RepeatedColour, 3);
    repeated.atPlace.list.repeatedPixel = 5;
    repeated.lineReading = LineReading::UnsupportedKind;
    EXPECT_EQ(AnswerJson("shot.png", repeated),
              R"({"file":"shot.png","format":"png","width":1920,"height":1080,"kind":"unconfirmed","reason":null,)"
              R"("exit":1,"count":1,"grfids":["00000042"],"line":248,"pixel":413,"scale":2,"end":"repeated-colour",)"
              R"("stop":419,"repeated":423,"evidence":30,"enough":24,"others":0,"searched":1080,)"
              R"("line21":{"reading":"unsupported-kind","count":0,"grfids":[],"end":null,"stop":null,"repeated":null},)"
              R"("error":null,"decoder_message":null})");
}

TEST(AnswerText, FileNamesSurviveInJson)
{
    const struct {
        std::string name;
        const char* json;
    } names[] = {
        {"plain.png", R"("plain.png")"},
        {"quote\"back\\slash.png", R"("quote\"back\\slash.png")"},
        {"\xd0\xa1\xd0\xba\xd1\x80\xd0\xb8\xd0\xbd.png", "\"\xd0\xa1\xd0\xba\xd1\x80\xd0\xb8\xd0\xbd.png\""},
        {"tab\tnewline\n.png", R"("tab\u0009newline\u000a.png")"},
        {"latin1-\xe9t\xe9.png", R"("latin1-\udce9t\udce9.png")"},
        {"cut-\xe2\x82.png", R"("cut-\udce2\udc82.png")"},
        {"overlong-\xc0\xaf.png", R"("overlong-\udcc0\udcaf.png")"},
        {"lone-surrogate-\xed\xa0\x80.png", R"("lone-surrogate-\ud800.png")"},
    };
    for (const auto& c : names)
        EXPECT_EQ(JsonFileName(c.name), c.json) << c.name;
}

}  // namespace
