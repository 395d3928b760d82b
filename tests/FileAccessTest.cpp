// Windows names through WTF-8: the wide command line's names must come back
// as the same wide strings to open, lone surrogates included; and a file's
// bytes read from memory as from the file.
#include "ScreenshotFixtures.h"
#include "image/ByteSource.h"
#include "image/FileAccess.h"

#include <gtest/gtest.h>

namespace {

// The decoders jump about: back from the end to a PCX palette, past a PNG
// chunk, back to the start after a probe. Memory must land where the file does.
TEST(ByteSource, MemoryReadsAndSeeksAsTheFileDoes)
{
    Bytes bytes(100);
    for (size_t at = 0; at < bytes.size(); ++at)
        bytes[at] = static_cast<unsigned char>(at);
    FILE* file = OpenAsFile(bytes);
    veltrask::ByteSource fromFile(file);
    veltrask::ByteSource fromMemory(bytes.data(), bytes.size());
    const struct {
        int64_t offset;
        int origin;
        size_t count;
    } moves[] = {
        {-10, SEEK_END, 4},  // the last bytes, as a palette is read
        {-6, SEEK_CUR, 3},   // back from where the last read ended
        {20, SEEK_CUR, 8},   // past a chunk
        {96, SEEK_SET, 8},   // a read cut by the end
        {150, SEEK_SET, 1},  // past the end: nothing
        {0, SEEK_SET, 2},
        {-1, SEEK_SET, 1},   // before the start: refused, and the position stays
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << move.offset << " from " << move.origin);
        EXPECT_EQ(fromMemory.Seek(move.offset, move.origin), fromFile.Seek(move.offset, move.origin));
        EXPECT_EQ(fromMemory.Tell(), fromFile.Tell());
        unsigned char inMemory[8] = {}, inFile[8] = {};
        ASSERT_EQ(fromMemory.ReadUpTo(inMemory, move.count), fromFile.ReadUpTo(inFile, move.count));
        EXPECT_EQ(Bytes(inMemory, inMemory + 8), Bytes(inFile, inFile + 8));
    }
    EXPECT_EQ(fromMemory.SizeFromStart(), 100);
    EXPECT_EQ(fromMemory.Tell(), 0);
    EXPECT_FALSE(fromMemory.Failed());
    std::fclose(file);
}

TEST(WindowsNames, TravelAsUtf8ThatAlsoCarriesLoneSurrogates)
{
    const struct {
        std::u16string name;
        std::string wtf8;
    } cases[] = {
        {u"shot.png", "shot.png"},
        {u"\u00e9\u20ac\U0001F600", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},  // UTF-8 where the name is UTF-16
        {u"\u007f\u0080\u07ff\u0800\uffff\U00010000\U0010FFFF",
         "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},  // the edges of each length
        {std::u16string{u'a', 0xD800, u'b'}, "a\xed\xa0\x80" "b"},      // a high surrogate alone
        {std::u16string{0xDFFF}, "\xed\xbf\xbf"},                       // a low surrogate alone
        {std::u16string{0xDC00, 0xD800}, "\xed\xb0\x80\xed\xa0\x80"},   // the two halves in the wrong order
        {std::u16string{u'x', 0xDBFF}, "x\xed\xaf\xbf"},                // a high surrogate at the end
        {u"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Wtf8FromUtf16(c.name), c.wtf8);
        std::u16string back;
        EXPECT_TRUE(Utf16FromWtf8(c.wtf8, back)) << c.wtf8;
        EXPECT_EQ(back, c.name) << c.wtf8;
    }
}

TEST(WindowsNames, NoWideNameFromBytesThatAreNotUtf8)
{
    const char* const paths[] = {
        "caf\xe9.png",           // Latin-1
        "\xc3(",                 // a lead byte without its continuation
        "\x80",                  // a continuation byte alone
        "\xc0\xae",              // an overlong form of '.'
        "\xe0\x80\xae",          // the same in three bytes
        "\xf4\x90\x80\x80",      // beyond U+10FFFF
        "\xf8\x88\x80\x80\x80",  // five bytes
        "\xe2\x82",              // cut short
    };
    for (const char* path : paths) {
        std::u16string name;
        EXPECT_FALSE(Utf16FromWtf8(path, name)) << path;
    }
}

}  // namespace
