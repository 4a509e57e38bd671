// The tokeniser of the database languages.
//   WZDBParserTokens   - token shapes: names, symbols, strings, comments
//   WZDBParserStrings  - escapes, joining, block strings, texts of one blank
//   WZDBParserNames    - the name checks
//   WZDBParserFuzz     - random, truncated and repeated input (fixed seeds)
#include "LibDatabase/db/wzdbparser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The line is the one reported while the token was at the head of the stream, counted from 1.
struct Token
{
    std::string text;
    int line;
    bool operator==(const Token& other) const { return text == other.text && line == other.line; }
};

// Every token of the stream, whitespace included, with its line.
std::vector<std::string> texts(const std::string& source)
{
    WZDBParser parser;
    parser.tokenise(source);
    std::vector<std::string> out;
    while (parser.size() > 0) {
        // The text is copied before the token is popped. A quoted blank also reads as " ", so
        // first_is_text is what tells it from whitespace.
        out.push_back(parser.first_token());
        // Take the head token as it is (pop_token would drop whitespace).
        if (parser.first_token() == " " && !parser.first_is_text())
            parser.pop_whitespace();
        else
            parser.pop_token();
    }
    return out;
}

// Whitespace is dropped before the size is tested, so trailing blanks do not count as one more
// token.
std::vector<Token> with_lines(const std::string& source)
{
    WZDBParser parser;
    parser.tokenise(source);
    std::vector<Token> out;
    for (parser.pop_whitespace(); parser.size() > 0; parser.pop_whitespace()) {
        // The line has to be asked for before the pop, while the token is still at the head.
        const int line = parser.get_line_no();
        out.push_back(Token{parser.pop_token(), line});
    }
    return out;
}

using Tokens = std::vector<std::string>;

} // namespace

// A run of blanks, tabs and line feeds comes out as a single " " token, and at the start of a text
// as none. The text after a '#' is one token that keeps its leading blank.
TEST(WZDBParserTokens, TextsSplitIntoNamesSymbolsAndWhitespace)
{
    const struct
    {
        const char* name;
        std::string text;
        Tokens tokens;
    } rows[] = {
        {"empty", "", {}},
        {"only whitespace", " \t\n ", {}},
        {"variable mark", "$<Total:Sum>", {"$", "<", "Total", ":", "Sum", ">"}},
        {"one name of letters, digits and _", "12ab_c", {"12ab_c"}},
        {"decimal point is a symbol", "1.5", {"1", ".", "5"}},
        {"leading whitespace dropped, inner kept", "  a b", {"a", " ", "b"}},
        {"carriage return is a symbol", "a\r\nb", {"a", "\r", " ", "b"}},
        {"comment at the end without line feed", "x # note", {"x", " ", "#", " note"}},
        {"'>' alone is a symbol", "a>b", {"a", ">", "b"}},
        {"non-ASCII bytes one by one", "\xc3\xa9", {"\xc3", "\xa9"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(texts(row.text), row.tokens);
    }
}

TEST(WZDBParserTokens, LinesCountTheLineFeedsConsumed)
{
    const std::vector<Token> tokens = with_lines("a\nb # c\nd \"x\ny\" e");
    const std::vector<Token> expected = {{"a", 1},  {"b", 2},    {"#", 2},  {" c", 2}, {"d", 3},
                                         {"\"", 3}, {"x\ny", 4}, {"\"", 4}, {"e", 4}};
    EXPECT_EQ(tokens, expected);
}

TEST(WZDBParserStrings, QuotedStringsUnescapeAsTheRulesSay)
{
    // In the quoted rows a backslash right after another one is kept and still acts on the next
    // character. So four give three, as only the first is dropped, and in a\\" the second is kept
    // and keeps the quote from ending the string. In a block string the backslash stays in the
    // value.
    const struct
    {
        const char* name;
        std::string text;
        std::string value;
    } rows[] = {
        {"escaped quote", R"("a\"b")", "a\"b"},
        {"two backslashes give one", R"("a\\b")", "a\\b"},
        {"backslash before another letter vanishes", R"("a\tb")", "atb"},
        {"backslash-n is a line feed", R"("ab\ncd")", "ab\ncd"},
        {"four backslashes give three", R"("\\\\x")", "\\\\\\x"},
        {"a backslash before the quote keeps it", R"("a\\" b")", "a\\\" b"},
        {"strings separated by whitespace join", "\"ab\" \n \"cd\"", "abcd"},
        {"a block string joins a quoted one", ">\"ab\"< \"cd\"", "abcd"},
        {"block string skips the first line feed", ">\"\nx = 1;\n\"<", "x = 1;\n"},
        {"backslash keeps a block open", ">\"a\\\"<b\"<", "a\\\"<b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZDBParser parser;
        parser.tokenise(row.text);
        std::string value;
        // A result of 1 stands for a string that was closed, against 2 in the test of unterminated
        // ones. Joined strings are read by this one call, which leaves the stream empty.
        EXPECT_EQ(parser.read_string(value), 1);
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(parser.size(), 0);
    }
}

TEST(WZDBParserStrings, UnterminatedStringsRunToTheEnd)
{
    // In the last text the second quote is escaped, so it does not close the string.
    for (const std::string text : {"\"abc", ">\"abc", "\"a\\\""}) {
        SCOPED_TRACE(text);
        WZDBParser parser;
        parser.tokenise(text);
        std::string value;
        EXPECT_EQ(parser.read_string(value), 2);
        EXPECT_EQ(parser.size(), 0);
    }
}

// A text of exactly one blank used to be taken for whitespace and skipped.
TEST(WZDBParserStrings, ATextOfOneBlankIsNotWhitespace)
{
    WZDBParser parser;
    // Two texts here are a single blank: the quoted string, and the comment text between '#' and
    // the line feed. Both must come back as tokens, while the real whitespace around them is
    // skipped by match and pop_token.
    parser.tokenise("(\" \") # \nx");
    EXPECT_TRUE(parser.match('('));
    std::string value = "unset";
    EXPECT_EQ(parser.read_string(value), 1);
    EXPECT_EQ(value, " ");
    EXPECT_TRUE(parser.match(')'));
    EXPECT_TRUE(parser.match('#'));
    EXPECT_TRUE(parser.first_is_text());
    EXPECT_EQ(parser.pop_token(), " ");
    EXPECT_EQ(parser.pop_token(), "x");
}

TEST(WZDBParserNames, StaticAndStreamChecks)
{
    // The static check accepts an empty name and a leading digit. The check on the stream looks at
    // the next token instead, and is false when there is none.
    EXPECT_TRUE(WZDBParser::is_valid_name(""));
    EXPECT_TRUE(WZDBParser::is_valid_name("9lives_X"));
    EXPECT_FALSE(WZDBParser::is_valid_name("a-b"));
    WZDBParser parser;
    EXPECT_FALSE(parser.is_valid_name());
    // Leading blanks do not hide the name from the check; once "abc" is popped, only a blank and
    // '-' are left.
    parser.tokenise("  abc -");
    EXPECT_TRUE(parser.is_valid_name());
    EXPECT_EQ(parser.pop_token(), "abc");
    EXPECT_FALSE(parser.is_valid_name());
}

namespace {

// Lines never decrease and never pass 1 + the line feeds of the text.
void expect_sane_lines(const std::string& text)
{
    WZDBParser parser;
    ASSERT_EQ(parser.tokenise(text), 0);
    const int maxLine = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    int last = 1;
    while (parser.size() > 0) {
        const int line = parser.get_line_no();
        // The size is asked again after the line, so that a line is judged and a token popped only
        // if one is left. A failed assertion ends this helper alone, and the calling test goes on
        // with its next text.
        if (parser.size() == 0)
            break;
        ASSERT_GE(line, last);
        ASSERT_LE(line, maxLine);
        last = line;
        parser.pop_token();
    }
}

// Holds a comment, a quoted string with an escape, block strings, one of them over several lines,
// and all three kinds of brackets, so a cut or a changed character can fall inside any of them.
const char* const C_Sample = "# a spec\ninherits Base;\n$<a> = init(\"x\\n\");\n$<b:c> = eval(>\"\n$<a>-\n\"<);\n"
                             "$[Items] = ${Item=Book}[^];\n@Script Go @Shortcut F5 >\"x=1;\"<;\n";

} // namespace

TEST(WZDBParserFuzz, RandomBytesTruncationsAndMutationsKeepLinesSane)
{
    // The fixed seed brings a failing round back with the same text on the next run.
    std::mt19937 random(19);
    const std::string sample = C_Sample;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        switch (round % 3) {
        case 0:
            // The length is drawn once, from 0 to 199, and the bytes may be any value, NUL
            // included.
            for (int i = static_cast<int>(random() % 200); i > 0; --i)
                text += static_cast<char>(random() % 256);
            break;
        case 1:
            // The + 1 lets the cut fall at the very end too, so prefixes run from empty to the
            // whole sample.
            text = sample.substr(0, random() % (sample.size() + 1));
            break;
        default:
            text = sample;
            // Up to four characters are overwritten, as a position may be drawn twice. The literal
            // has 15 characters, so index 15 is its closing NUL, which can be put in as well.
            for (int i = 0; i < 4; ++i)
                text[random() % text.size()] = "\"<>\\#$\n; (){}[]"[random() % 16];
        }
        SCOPED_TRACE(round);
        expect_sane_lines(text);
    }
}

TEST(WZDBParserFuzz, LongRunsOfOpeningMarksTokeniseInBoundedTime)
{
    // No clock is read: work growing with the square of the length would show as a run that hardly
    // ends. The units differ in what stays open: repeated >" opens a block that nothing closes,
    // while quotes alone pair up into empty strings, and with line feeds between them the lines
    // reach into the 100000s.
    for (const std::string unit : {"(", "\"", ">\"", "$<", "\n\""}) {
        SCOPED_TRACE(unit);
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += unit;
        expect_sane_lines(text);
    }
}
