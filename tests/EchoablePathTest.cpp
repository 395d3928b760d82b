// The path as echoed on "Trying to open:": control characters become '?'.
#include "image/FileAccess.h"

#include <gtest/gtest.h>

namespace {

TEST(EchoablePath, ReplacesExactlyTheControlCharacters)
{
    const struct {
        const char* path;
        const char* echoed;
    } cases[] = {
        {"plain/path.png", "plain/path.png"},
        {"\x01\x09\x0a\x0d\x1b\x1f", "??????"},
        {" ~\x7f", " ~?"},  // the edges of the printable range
        // C1 controls in UTF-8 (CSI, OSC and the edges), one '?' each, and
        // U+00A0, the first character after them.
        {"a\xc2\x9b" "2J\xc2\x9d" "0;x\xc2\x80\xc2\x9f\xc2\xa0", "a?2J?0;x??\xc2\xa0"},
        // Bytes of no UTF-8 sequence: 0x80 to 0x9F are C1 controls to an
        // 8-bit terminal; the rest pass.
        {"\x9b" "2J\x80\x9f\xa0\xff", "?2J??\xa0\xff"},
        {"\xc3(\xc2", "\xc3(\xc2"},                       // lead bytes without their continuation
        {"\xc0\x9b\xe0\x82\x9b", "\xc0?\xe0??"},          // overlong forms of CSI are no sequence
        {"\xe2\x80\x8b\xc3\xa9", "\xe2\x80\x8b\xc3\xa9"},  // UTF-8 stays whole, continuation bytes 0x80 included
        {"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},  // up to U+10FFFF
        // A lone surrogate of a Windows name, in WTF-8, cannot be shown.
        {"a\xed\xa0\x80" "b\xed\xbf\xbf", "a?b?"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EchoablePath(c.path), c.echoed) << c.path;
}

}  // namespace
