#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
    // Its compiler's work grows with the length alone: no step bound.
    std::string stars;
    for (int i = 0; i < 4999; ++i)
        stars += ".*";
    EXPECT_EQ(WZRegExp::check_bounds(stars + "x", WZRegExp::Syntax::Script), "");
}

// The compiler's work grows with the moves it joins between states: every
// state a text may leave a piece by gets a move to every state it may enter
// the next by, and a piece that may be passed over lends its neighbours its
// states. 4 999 ".*" held the program 30 s and took 730 MB; the forms below
// are generated at three sizes, and the moves of each worked out here by
// hand are a floor of the compiler's steps: past the bound the pattern is
// refused, before any compile, and a small one still compiles and matches.
// The anchors "(?:\b|^|$|\B)" stands for multiply, one after another: n in
// a row cost the compiler about 2^n steps (3 10^9 instructions for 20). The
// largest size is cut to the most that the length's bound lets through.
TEST(WZRegExp, PatternsWhoseCompileWouldPassTheStepsAreRefused)
{
    const auto repeated = [](const std::string& unit, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += unit;
        return text;
    };
    const auto alternatives = [&repeated](int count) { return "(" + repeated("a|", count - 1) + "a)*x"; };
    // n pieces that may each be passed over, then "x": the start and every
    // piece lead to every later piece and to "x" (n (n + 1) / 2 + n + 1),
    // "x" to the end; `loops` adds a move of each piece to itself.
    const auto skipped = [](double n, bool loops) { return n * (n + 1) / 2 + n + 2 + (loops ? n : 0); };
    const struct
    {
        const char* name;
        std::function<std::string(int)> pattern;
        bool wildcard;
        std::function<double(double)> moves; // a floor of the steps
        int small;                           // a size that is taken
        const char* matching;                // a text it then matches
    } forms[] = {
        {"dots repeated", [&](int n) { return repeated(".*", n) + "x"; }, false,
         [&](double n) { return skipped(n, true); }, 50, "abx"},
        {"stars of a wildcard", [&](int n) { return repeated("*", n) + "x"; }, true,
         [&](double n) { return skipped(n, true); }, 50, "abx"},
        {"classes repeated", [&](int n) { return repeated("[^x]*", n) + "x"; }, false,
         [&](double n) { return skipped(n, true); }, 50, "abx"},
        {"groups repeated", [&](int n) { return repeated("(a*)", n) + "x"; }, false,
         [&](double n) { return skipped(n, true); }, 50, "aax"},
        {"optional characters", [&](int n) { return repeated("a?", n) + "x"; }, false,
         [&](double n) { return skipped(n, false); }, 50, "aax"},
        {"empty alternatives", [&](int n) { return repeated("(?:a|)", n) + "x"; }, false,
         [&](double n) { return skipped(n, false); }, 50, "ax"},
        {"back-references, empty while their group is", [&](int n) { return "(a?)" + repeated("\\1", n) + "x"; }, false,
         [&](double n) { return skipped(n, false); }, 50, "x"},
        // Each copy of a counted repetition is read again.
        {"an optional piece counted", [&](int n) { return "(?:a?){" + std::to_string(std::min(n, 1024)) + "}x"; },
         false, [&](double n) { return skipped(std::min(n, 1024.0), false); }, 50, "aax"},
        // The loop joins each of n alternatives to each.
        {"alternatives repeated", alternatives, false, [](double n) { return n * n; }, 50, "aax"},
        {"anchors of four alternatives", [&](int n) { return repeated("(?:\\b|^|$|\\B)", n) + "x"; }, false,
         [](double n) { return std::pow(2.0, n); }, 3, "x"},
    };
    for (const auto& form : forms) {
        for (int n : {form.small, 400, 4999}) {
            std::string pattern = form.pattern(n);
            for (; pattern.size() > static_cast<std::size_t>(WZRegExp::C_MaxLength); pattern = form.pattern(n))
                n = n * 9 / 10;
            SCOPED_TRACE(std::string(form.name) + " at " + std::to_string(n));
            const std::string refusal = WZRegExp::check_bounds(pattern, form.wildcard ? WZRegExp::Syntax::Wildcard
                                                                                      : WZRegExp::Syntax::RegExp);
            if (form.moves(n) > WZRegExp::C_MaxSteps) {
                EXPECT_EQ(refusal, "The pattern takes more than 100000 steps to compile.");
                const WZRegExp refused(pattern, form.wildcard, false);
                EXPECT_EQ(refused.get_refusal(), refusal);
                EXPECT_FALSE(refused.matches(form.matching));
            } else if (n == form.small) {
                EXPECT_EQ(refusal, "");
                EXPECT_TRUE(WZRegExp(pattern, form.wildcard, false).matches(form.matching));
            }
        }
    }
}

// The matcher carries every live state from one character to the next and
// tries every move out of each: a text's work is its length times at least
// the automaton's moves (k ".*" then "x": k (k + 1) / 2 + 2k + 2, as above).
// A lookahead that loops reads on through the rest of the text from every
// character, as a back-reference may: the length squared.
TEST(WZRegExp, AMatchCostsTheMovesOfEveryCharacter)
{
    const std::size_t length = 1000;
    for (const int k : {1, 10, 100}) {
        SCOPED_TRACE(k);
        std::string dots;
        std::string stars;
        for (int i = 0; i < k; ++i) {
            dots += ".*";
            stars += "*";
        }
        const double moves = k * (k + 1) / 2.0 + 2.0 * k + 2;
        EXPECT_GE(WZRegExp(dots + "x", false, false).match_cost(length), length * moves);
        EXPECT_GE(WZRegExp(stars + "x", true, false).match_cost(length), length * moves);
    }
    const double squared = static_cast<double>(length) * length;
    EXPECT_GE(WZRegExp("(?:(?=.*x).)*", false, false).match_cost(length), squared);
    EXPECT_GE(WZRegExp("(a*)\\1", false, false).match_cost(length), squared);
    // A lookahead of a fixed length reads no further than that.
    EXPECT_LT(WZRegExp("(?=ab).*", false, false).match_cost(length), squared / 10);
    // A class of many characters is tried character by character.
    std::string letters;
    for (char c = 'a'; c <= 'z'; ++c)
        letters += c;
    const std::string wide = "[" + letters + letters + letters + letters + "]*";
    EXPECT_GT(WZRegExp(wide, false, false).match_cost(length),
              WZRegExp("[a]*", false, false).match_cost(length) + length);
}

} // namespace
