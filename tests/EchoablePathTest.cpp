// The path as echoed on "Trying to open:": control characters become '?'.
#include "app/Driver.h"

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
        {" ~\x7f", " ~?"},                                // the edges of the printable range
        {"\x80\xff", "\x80\xff"},                         // high bytes pass, valid UTF-8 or not
        {"\xe2\x80\x8b\xc3\xa9", "\xe2\x80\x8b\xc3\xa9"},  // UTF-8 stays whole
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EchoablePath(c.path), c.echoed) << c.path;
}

}  // namespace
