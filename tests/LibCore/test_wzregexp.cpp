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
        EXPECT_EQ(WZRegExp(c.pattern, c.wildcard, c.caseSensitive).matches(c.text), c.expected);
    }
}

TEST(WZRegExp, TheKeptPatternIsCompiledAgainWhenAnyPartOfTheCallChanges)
{
    // One call after another, each differing from the one before in one
    // part only: a kept pattern reused wrongly gives the previous answer.
    const struct
    {
        const char* name;
        const char* pattern;
        const char* text;
        bool wildcard, caseSensitive, expected;
    } calls[] = {
        {"expression", "a.c", "abc", false, true, true},
        {"same pattern as a wildcard", "a.c", "abc", true, true, false},
        {"same wildcard, other text", "a.c", "a.c", true, true, true},
        {"other pattern", "A.C", "a.c", true, true, false},
        {"same pattern without case", "A.C", "a.c", true, false, true},
        {"back with case", "A.C", "a.c", true, true, false},
        {"without case again", "A.C", "a.c", true, false, true},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(WZRegExp::match_regex(call.pattern, call.text, call.wildcard, call.caseSensitive), call.expected);
    }
    // A file spec shares the kept pattern and still keeps case.
    EXPECT_FALSE(WZRegExp::match_filespec("A.C", "a.c"));
}

TEST(WZRegExp, CopiesAndAssignmentsTestWithThePatternTheyTook)
{
    const WZRegExp dots("a.c", /*wildcard=*/false, /*case_sensitive=*/false);
    WZRegExp assigned("x", /*wildcard=*/true, /*case_sensitive=*/true);
    assigned = dots;
    const WZRegExp copied(dots);
    for (const WZRegExp* r : {static_cast<const WZRegExp*>(&assigned), &copied}) {
        EXPECT_TRUE(*r == dots);
        EXPECT_TRUE(r->matches("AXC"));
        EXPECT_FALSE(r->matches("x"));
    }
    EXPECT_FALSE(dots == WZRegExp("a.c", /*wildcard=*/true, /*case_sensitive=*/false));
    EXPECT_FALSE(dots == WZRegExp("a.c", /*wildcard=*/false, /*case_sensitive=*/true));
    assigned.set_defaults();
    EXPECT_TRUE(assigned == WZRegExp());
    EXPECT_TRUE(assigned.matches(""));
    EXPECT_FALSE(assigned.matches("abc"));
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
