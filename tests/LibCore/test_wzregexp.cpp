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

// The compiler recursed once per group and wrote out every counted
// repetition: 20 000 nested groups overflowed the stack, and (a{1000}){1000}
// took half a minute. Patterns past the bounds are refused before it sees
// them and match nothing; patterns at the bounds still compile and match.
TEST(WZRegExp, PatternsPastTheBoundsAreRefusedAndMatchNothing)
{
    const auto nested = [](int depth) { return std::string(depth, '(') + "a" + std::string(depth, ')'); };
    const auto groups = [](int count, const std::string& group) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += group;
        return text;
    };
    const struct
    {
        const char* name;
        std::string pattern;
        bool wildcard;
        const char* refusal;  // a part of it; empty when the pattern is taken
        const char* matching; // a text it matches when taken
    } cases[] = {
        {"20 000 nested groups", nested(20000), false, "longer than 10000 characters", ""},
        {"one character too many", std::string(10001, 'a'), false, "longer than 10000 characters", ""},
        {"a long wildcard", std::string(10001, '*'), true, "longer than 10000 characters", ""},
        {"groups nested 101 deep", nested(101), false, "nests groups deeper than 100", ""},
        // A "]" first in a class is a member: the class does not end there.
        {"groups behind a class holding brackets", "[](]" + nested(101), false, "deeper than 100", ""},
        {"groups escaped inside groups", groups(101, "(\\)"), false, "deeper than 100", ""},
        {"counted repetitions multiplied", "(a{1000}){1000}", false, "larger than 10000 characters", ""},
        {"a repeated group of alternatives", "(ab|cd{200}){60}", false, "larger than 10000", ""},
        {"groups nested 100 deep", nested(100), false, "", "a"},
        {"exactly 10000 characters", std::string(10000, 'a'), false, "", ""},
        {"repetitions within the size", "(a{100}){100}", false, "", ""},
        {"a count one past the size", "a{10001}", false, "larger than 10000", ""},
        {"an open count writes one more", "a{10000,}", false, "larger than 10000", ""},
        {"the upper count of a range", "ab{1,10000}", false, "larger than 10000", ""},
        {"a count past any integer", "a{99999999999999999999999}", false, "larger than 10000", ""},
        {"a count at the size", "a{10000}", false, "", ""},
        {"no lower count is no repetition", "a{,20000}", false, "", ""},
        {"a negative count is no repetition", "a{-20000}", false, "", ""},
        {"an unclosed count is no repetition", "a{20000", false, "", ""},
        {"a second comma is no repetition", "a{1,2,20000}", false, "", ""},
        {"brackets in a class are no groups", "[" + std::string(200, '(') + "]x", false, "", "(x"},
        {"escaped brackets are no groups", groups(200, "\\("), false, "", ""},
        {"parentheses of a wildcard are characters", nested(200), true, "", ""},
        // The compiler reads the whole pattern: a NUL byte hides nothing.
        {"groups behind a NUL byte", std::string("a\0", 2) + nested(101), false, "deeper than 100", ""},
        {"a wildcard behind a NUL byte", std::string("a\0", 2) + std::string(10000, '?'), true,
         "longer than 10000 characters", ""},
        // A byte that is no UTF-8 is a character to the compiler (U+FFFD).
        {"bytes that are no UTF-8", std::string(10001, '\x80'), false, "longer than 10000 characters", ""},
        {"a wildcard of bytes that are no UTF-8", std::string(10001, '\xBF'), true, "longer than 10000", ""},
        {"characters outside the BMP are one each", groups(10000, "\xF0\x9F\x98\x80"), false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = WZRegExp::check_bounds(c.pattern, c.wildcard ? WZRegExp::Syntax::Wildcard
                                                                                 : WZRegExp::Syntax::RegExp);
        if (*c.refusal == '\0') {
            EXPECT_EQ(refusal, "");
            // Patterns at the bounds take the compiler a while: only the
            // short ones are compiled here.
            if (*c.matching != '\0') {
                EXPECT_TRUE(WZRegExp(c.pattern, c.wildcard, false).matches(c.matching));
                EXPECT_TRUE(WZRegExp::match_regex(c.pattern, c.matching, c.wildcard, false));
            }
            continue;
        }
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        const WZRegExp compiled(c.pattern, c.wildcard, false);
        EXPECT_EQ(compiled.get_refusal(), refusal);
        EXPECT_FALSE(compiled.matches("a"));
        EXPECT_FALSE(WZRegExp::match_regex(c.pattern, "a", c.wildcard, false));
    }
}

// The script engine reads "[]" as an empty class: groups after it count.
TEST(WZRegExp, AScriptPatternClosesItsClassesAsTheScriptEngineDoes)
{
    const std::string pattern = "[]" + std::string(101, '(') + std::string(101, ')');
    EXPECT_NE(WZRegExp::check_bounds(pattern, WZRegExp::Syntax::Script).find("deeper than 100"), std::string::npos);
    EXPECT_EQ(WZRegExp::check_bounds(pattern, WZRegExp::Syntax::RegExp), "");
    // The script engine compiles past a NUL character too.
    const std::string hidden = std::string("a\0", 2) + std::string(101, '(') + std::string(101, ')');
    EXPECT_NE(WZRegExp::check_bounds(hidden, WZRegExp::Syntax::Script).find("deeper than 100"), std::string::npos);
}

} // namespace
