/*
 * Pins down the behaviour of a token stream that is filled from text and consumed from either end.
 * The push readers take a text and a position, append what they read with its line number and
 * return the position where the next read starts. The consuming calls differ in how they treat
 * whitespace tokens, so several tests compare the whole remaining stream, line numbers included,
 * and not just the returned token.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "LibCore/textstr/wztokenset.h"

namespace {

// A stream holding the given tokens, every one on line 1 unless given.
WZTokenSet tokens_of(const std::vector<std::string>& tokens, int line = 1)
{
    WZTokenSet set;
    for (const std::string& token : tokens)
        set.push_token(token, line);
    return set;
}

// Each case runs one reader on a fresh set and checks the returned position, the pushed token and
// its line. When nothing at the position fits, the position comes back unchanged, even -1 or the
// end of the text, so a caller has to watch for a position that does not move.
TEST(WZTokenSet, RunReadersTakeTheirClassOnly)
{
    struct Case
    {
        const char* name;
        std::string text;
        int pos;
        std::string token;
        int next;
    };
    enum Reader { Alpha, AlphaUpper, AlphaNum, Numeric };
    struct ReaderCase
    {
        Reader reader;
        Case c;
    };
    // Letters include the underscore but no byte of a multi-byte character. A minus is taken only
    // at the start of a number: "-12-3" gives "-12" and stops at position 3.
    const ReaderCase cases[] = {
        {AlphaUpper, {"alpha upper", "abc1", 0, "ABC", 3}},
        {AlphaNum, {"alphanum", "ab_c1+", 0, "ab_c1", 5}},
        {Alpha, {"alpha not upper", "aB_c", 0, "aB_c", 4}},
        {Alpha, {"alpha on a digit", "1x", 0, "", 0}},
        {Alpha, {"alpha past end", "ab", 2, "", 2}},
        {Alpha, {"alpha negative", "ab", -1, "", -1}},
        {Alpha, {"utf-8 is no letter", "a\xC3\xA9", 0, "a", 1}},
        {Numeric, {"numeric", "-12-3", 0, "-12", 3}},
        {Numeric, {"lone minus", "--5", 0, "-", 1}},
        {Numeric, {"numeric from middle", "x42y", 1, "42", 3}},
        {Numeric, {"numeric on a letter", "x", 0, "", 0}},
    };
    for (const ReaderCase& rc : cases) {
        const Case& c = rc.c;
        SCOPED_TRACE(c.name);
        WZTokenSet set;
        int next = 0;
        switch (rc.reader) {
        case Alpha:
            next = set.push_alpha(c.text, c.pos, false, 3);
            break;
        case AlphaUpper:
            next = set.push_alpha(c.text, c.pos, true, 3);
            break;
        case AlphaNum:
            next = set.push_alphanum(c.text, c.pos, false, 3);
            break;
        case Numeric:
            next = set.push_numeric(c.text, c.pos, 3);
            break;
        }
        EXPECT_EQ(next, c.next);
        ASSERT_EQ(set.size(), 1); // an empty token is still pushed
        EXPECT_EQ(set.first_token(), c.token);
        EXPECT_EQ(set.get_line_no(), 3);
    }
    WZTokenSet set;
    EXPECT_EQ(set.push_alphanum("abc1", 0, true, 3), 4);
    EXPECT_EQ(set.first_token(), "ABC1");
}

TEST(WZTokenSet, WhitespaceRunsCountTheirLines)
{
    WZTokenSet set;
    int line = 1;
    EXPECT_EQ(set.push_whitespace(" \n\t\nx", 0, line), 4);
    EXPECT_EQ(line, 3);
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(set.first_token(), " ");
    // The last token is looked for before any trailing whitespace, so a stream of whitespace alone
    // has none. The size check below shows that nothing was removed.
    EXPECT_EQ(set.last_token(), "");
    // A CR is not whitespace to the lexer.
    EXPECT_EQ(set.push_whitespace("\r ", 0, line), 0);
    EXPECT_EQ(set.push_whitespace("ab", 2, line), 2);
    EXPECT_EQ(set.size(), 1);
    EXPECT_EQ(line, 3);
    // The form without a counter starts at 0.
    WZTokenSet own;
    EXPECT_EQ(own.push_whitespace("\n\n y", 0), 3);
    own.push_token('y', 9);
    EXPECT_EQ(own.pop_whitespace(), " ");
    EXPECT_EQ(own.size(), 1);
    WZTokenSet counted;
    counted.push_whitespace("\n\n", 0);
    // The trailing whitespace is discarded even though no token is found behind it; otherwise the
    // stream compared below would hold two spaces before z.
    EXPECT_EQ(counted.pop_last_token(), "");
    counted.push_whitespace("\n\n", 0);
    counted.push_token("z", 0);
    EXPECT_EQ(counted, [] {
        WZTokenSet expected;
        expected.push_token(" ", 2);
        expected.push_token("z", 0);
        return expected;
    }());
}

TEST(WZTokenSet, ConsumingSkipsWhitespaceAtTheFront)
{
    WZTokenSet set;
    set.push_token("a", 1);
    set.push_token(" ", 1);
    set.push_token("b", 2);
    EXPECT_EQ(set.size(), 3);
    EXPECT_EQ(set.first_token(), "a");
    EXPECT_EQ(set.pop_token(), "a");
    // Reading the first token does not skip whitespace, but asking for the line number does: it
    // drops the space and answers 2, the line of b.
    EXPECT_EQ(set.first_token(), " ");
    EXPECT_EQ(set.get_line_no(), 2);
    EXPECT_EQ(set.size(), 1);
    EXPECT_EQ(set.pop_token(), "b");
    EXPECT_EQ(set.size(), 0);
}

// The text is compared with the front tokens joined together, and these are removed only when they
// add up to exactly that text. For "<=" the tokens "<" and "=" go and x stays; "a" against the
// token "ab" fails, since a token is never split.
TEST(WZTokenSet, MatchJoinsTokens)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> tokens;
        std::string text;
        bool matched;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"joined operator", {"<", "=", "x"}, "<=", true, {"x"}},
        {"no match removes nothing", {"<", "=", "x"}, "<>", false, {"<", "=", "x"}},
        {"whitespace inside counts as a space", {"!", " ", "=", "x"}, "!=", false, {"!", " ", "=", "x"}},
        {"whitespace inside matches a space", {"a", " ", "b", "c"}, "a b", true, {"c"}},
        {"leading whitespace dropped even on failure", {" ", "a"}, "b", false, {"a"}},
        {"longer than the stream", {"a", "b"}, "abc", false, {"a", "b"}},
        {"overshooting token", {"ab", "c"}, "a", false, {"ab", "c"}},
        {"word", {" ", "SELECT", " ", "x"}, "SELECT", true, {" ", "x"}},
        {"empty text", {"a"}, "", true, {"a"}},
        {"empty stream", {}, "a", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WZTokenSet set = tokens_of(c.tokens);
        EXPECT_EQ(set.match(c.text), c.matched);
        EXPECT_EQ(set, tokens_of(c.left));
    }
    WZTokenSet set = tokens_of({" ", "<", "=", "x"});
    EXPECT_TRUE(set.match('<'));
    EXPECT_EQ(set, tokens_of({"=", "x"}));
    EXPECT_FALSE(set.match('x'));
    // The character form needs the whole token to be equal as well.
    EXPECT_FALSE(tokens_of({"<="}).match('<'));
}

// Reading the last token leaves the whitespace after it in place, so pop_last_whitespace still
// finds both space tokens and returns them joined.
TEST(WZTokenSet, BackOperationsSkipTrailingWhitespace)
{
    WZTokenSet set;
    set.push_token("x", 4);
    set.push_token(" ", 5);
    set.push_token(" ", 6);
    EXPECT_EQ(set.last_token(), "x");
    EXPECT_EQ(set.pop_last_whitespace(), "  ");
    EXPECT_EQ(set.size(), 1);
    EXPECT_EQ(set.pop_last_token(), "x");
    EXPECT_EQ(set.size(), 0);
    EXPECT_EQ(set.pop_last_whitespace(), "");
}

TEST(WZTokenSet, EmptyStreamGivesEmptyResults)
{
    WZTokenSet set;
    EXPECT_EQ(set.pop_token(), "");
    EXPECT_EQ(set.pop_last_token(), "");
    EXPECT_EQ(set.first_token(), "");
    EXPECT_EQ(set.last_token(), "");
    EXPECT_EQ(set.get_line_no(), 0);
    EXPECT_FALSE(set.match("a"));
    EXPECT_FALSE(set.match('a'));
    EXPECT_FALSE(set.is_alphabetic());
    EXPECT_FALSE(set.is_numeric());
}

// An empty token counts as both classes, while an empty stream is neither. An underscore makes a
// token non-alphabetic although push_alpha accepts it, and a lone minus is numeric.
TEST(WZTokenSet, ClassifiesTheFirstToken)
{
    struct Case
    {
        std::string token;
        bool alphabetic, numeric;
    };
    const Case cases[] = {
        {"-", false, true},   {"007", false, true},   {"-12", false, true}, {"1.5", false, false}, {"5-", false, false},
        {"abc", true, false}, {"ab_c", false, false}, {" ", false, false},  {"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const WZTokenSet set = tokens_of({c.token, "x"});
        EXPECT_EQ(set.is_alphabetic(), c.alphabetic);
        EXPECT_EQ(set.is_numeric(), c.numeric);
    }
}

TEST(WZTokenSet, CopyEqualityRemoveAndDump)
{
    WZTokenSet set;
    set.push_token('a', 1);
    set.push_token("bc", 2);
    WZTokenSet copy(set);
    EXPECT_EQ(copy, set);
    // The same tokens with another line for "bc": line numbers take part in equality.
    WZTokenSet otherLines;
    otherLines.push_token('a', 1);
    otherLines.push_token("bc", 3);
    EXPECT_FALSE(otherLines == set);
    std::ostringstream os;
    os << set;
    EXPECT_EQ(os.str(), "WZTokenSet\n"
                        " token[0]:  a\n"
                        " token[1]:  bc\n"
                        " lineNo[0]: 1\n"
                        " lineNo[1]: 2\n");
    copy.remove_all();
    EXPECT_EQ(copy.size(), 0);
    EXPECT_EQ(copy, WZTokenSet());
    set.set_defaults(true);
    EXPECT_EQ(set, WZTokenSet());
}

} // namespace
