// Matching a document's patterns in the script worker (WZPatternRun).
//   WZPatternRun - the syntaxes and the case rule as asked, against whole
//                  texts; texts past one message handed over in batches,
//                  each keeping its place; a pattern past the bounds
//                  refused, naming its bound; nothing handed over without a
//                  run's time, nor for no texts
// (The bounds a query and a search hold: test_wzquery_patterns.cpp.)
#include "LibDatabase/worker/wzpatternrun.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "tests/LibDatabase/shortlimits.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using dbtest::HandingsOver;

namespace {

WZPatternRun::Pattern pattern_of(const std::string& text, bool wildcard, bool caseSensitive)
{
    WZPatternRun::Pattern pattern;
    pattern.text = text;
    pattern.wildcard = wildcard;
    pattern.caseSensitive = caseSensitive;
    return pattern;
}

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

// The worker matches as asked: a regular expression or a wildcard, with or
// without case, against the whole text; an invalid pattern matches no
// text. Texts holding the request's own marks (digits, a colon) and NUL
// bytes reach it whole.
TEST(WZPatternRun, EachTextGetsTheVerdictOfTheWholeText)
{
    const struct
    {
        const char* pattern;
        bool wildcard;
        bool caseSensitive;
        std::string text;
        bool matches;
    } rows[] = {
        {"a.c", false, false, "ABC", true},
        {"a.c", false, true, "ABC", false},
        {"a.c", true, false, "abc", false},
        {"a.c", true, false, "A.C", true},
        {"a*", true, true, "abc", true},
        {"a?c", true, true, "abc", true},
        {"b", false, false, "abc", false},
        {"[", false, false, "[", false},
        {"a.c", false, false, std::string("a\0c", 3), true},
        {"12:.*", false, false, "12:3:abc", true},
        {"", false, false, "", true},
        {"x*", true, false, "", false},
    };
    ASSERT_TRUE(WZScriptWorker::start());
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + (row.wildcard ? " as a wildcard" : "")
                     + (row.caseSensitive ? " with case" : ""));
        const WZPatternRun::Time time(3000);
        const WZPatternRun::Verdict verdict = WZPatternRun::match(
            pattern_of(row.pattern, row.wildcard, row.caseSensitive), {row.text});
        ASSERT_EQ(verdict.status, WZPatternRun::Status::E_Matched) << verdict.why;
        ASSERT_EQ(verdict.matched.size(), 1u);
        EXPECT_EQ(verdict.matched[0] != 0, row.matches);
    }
}

// Texts beyond what one message may carry are handed over in batches, each
// text keeping its place: "x.*y" holds for the texts that begin with an x
// and end with a y, of any case.
TEST(WZPatternRun, TextsPastOneBatchEachGetTheirVerdictInOrder)
{
    std::vector<std::string> texts;
    std::mt19937 random(5);
    for (int i = 0; i < 2000; ++i) {
        const std::size_t length = i % 400 == 7 ? (6u << 20) : 1 + random() % 40;
        std::string text(length, 'q');
        text.front() = "xXa"[random() % 3];
        text.back() = "yYb"[random() % 3];
        texts.push_back(text);
    }
    std::vector<std::string_view> views(texts.begin(), texts.end());
    ASSERT_TRUE(WZScriptWorker::start());
    const HandingsOver handed;
    const WZPatternRun::Time time(30000);
    const WZPatternRun::Verdict verdict = WZPatternRun::match(pattern_of("x.*y", false, false), views);
    ASSERT_EQ(verdict.status, WZPatternRun::Status::E_Matched) << verdict.why;
    ASSERT_EQ(verdict.matched.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const bool expected = lower(texts[i].front()) == 'x' && lower(texts[i].back()) == 'y';
        EXPECT_EQ(verdict.matched[i] != 0, expected) << "text " << i;
    }
    EXPECT_GE(HandingsOver::count(), 2);
}

// A pattern past the bounds is refused in the worker, naming its bound;
// without a run's time nothing is handed over, nor for no texts.
TEST(WZPatternRun, APatternPastTheBoundsIsRefusedAndNoTimeMatchesNothing)
{
    ASSERT_TRUE(WZScriptWorker::start());
    {
        const WZPatternRun::Time time(3000);
        const WZPatternRun::Verdict verdict = WZPatternRun::match(pattern_of(std::string(10001, 'a'), false, false),
                                                                  {std::string_view("a")});
        EXPECT_EQ(verdict.status, WZPatternRun::Status::E_Refused);
        EXPECT_EQ(verdict.why, "The pattern is longer than 10000 characters.");
    }
    const HandingsOver handed;
    EXPECT_EQ(WZPatternRun::match(pattern_of("a", false, false), {std::string_view("a")}).status,
              WZPatternRun::Status::E_Stopped);
    const WZPatternRun::Time time(3000);
    const WZPatternRun::Verdict none = WZPatternRun::match(pattern_of("(", false, false), {});
    EXPECT_EQ(none.status, WZPatternRun::Status::E_Matched);
    EXPECT_TRUE(none.matched.empty());
    EXPECT_EQ(HandingsOver::count(), 0);
}
