#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "LibCore/textstr/wzregexp.h"

namespace {

TEST(WZRegExp, MatchesTheWholeText)
{
    struct Case
    {
        std::string pattern, text;
        bool wildcard, caseSensitive, expected;
    };
    const Case cases[] = {
        {"a.c", "abc", false, true, true},
        {"a.c", "xabc", false, true, false},
        {"a.c", "abcd", false, true, false},
        {"A.C", "abc", false, false, true},
        {"A.C", "abc", false, true, false},
        {"AB*", "abcd", true, false, true},
        {"AB*", "abcd", true, true, false},
        {"a?c", "abc", true, true, true},
        {"[ab]x", "bx", true, true, true},
        {"a.c", "abc", true, true, false}, // a dot is literal in a wildcard
        {"a(", "a(", false, true, false},  // invalid expressions match nothing
        {"a(", "a", false, false, false},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", false, false, true}, // UTF-8 letters fold case
        {"", "", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " ~ " + c.text);
        EXPECT_EQ(WZRegExp::match_regex(c.pattern, c.text, c.wildcard, c.caseSensitive), c.expected);
    }
}

TEST(WZRegExp, FilespecIsCaseSensitiveWildcard)
{
    EXPECT_TRUE(WZRegExp::match_filespec("*.txt", "notes.txt"));
    EXPECT_FALSE(WZRegExp::match_filespec("*.txt", "notes.TXT"));
    EXPECT_FALSE(WZRegExp::match_filespec("*.txt", "notes.txt.bak"));
}

TEST(WZRegExp, DumpWritesItsTitle)
{
    std::ostringstream os;
    WZRegExp().dump(os, 2);
    os << WZRegExp();
    WZRegExp().dump(os, -1);
    EXPECT_EQ(os.str(), "        WZRegExp\nWZRegExp\nWZRegExp\n");
    EXPECT_TRUE(WZRegExp() == WZRegExp());
}

} // namespace
