// Windows names through WTF-8: the wide command line's names must come back
// as the same wide strings to open, lone surrogates included.
#include "image/FileAccess.h"

#include <gtest/gtest.h>

namespace {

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
