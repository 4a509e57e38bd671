/*
 * Checks the search, split, replace and tokenise functions of wzextract.h, mostly by running
 * tables of cases in a loop, with SCOPED_TRACE telling which row failed. Where std::string and
 * char array overloads exist, the same rows go through both, so the tables hold what the forms
 * share and separate tests pin the edges where they differ. Calls expected to raise go through
 * raised_by, and the code and text it returns are compared. The error registry is shared by the
 * tests, so the one that changes its action puts throwing back before it ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LibCore/textstr/wzextract.h"
#include "tests/LibCore/test_text_raised.h"

namespace {

using Strings = std::vector<std::string>;

TEST(WZExtract, MoveToFindsOrGivesTheLength)
{
    struct Case
    {
        std::string text;
        std::string match; // one byte: the character form is tried as well
        int pos;
        int expected;
    };
    // The result is an index into the whole text, not an offset from pos: "abcabc" searched for
    // "a" from 1 gives 3. The byte at pos itself is examined, so "c" from 2 gives 2. The accented
    // letter takes two bytes, which puts "z" at 3.
    const Case cases[] = {
        {"abc", "x", 0, 3},    {"abc", "b", 0, 1},        {"abcabc", "a", 1, 3},
        {"abcabc", "c", 2, 2}, {"a\xC3\xA9z", "z", 0, 3}, // positions are bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.match);
        EXPECT_EQ(wz_move_to(c.text, c.match[0], c.pos), c.expected);
        EXPECT_EQ(wz_move_to(c.text, c.match, c.pos), c.expected);
        EXPECT_EQ(wz_move_to(c.text.c_str(), c.match[0], c.pos), c.expected);
        EXPECT_EQ(wz_move_to(c.text.c_str(), c.match.c_str(), c.pos), c.expected);
    }
}

TEST(WZExtract, SubstringSearchEdges)
{
    // The string form accepts the end position and finds an empty match in place.
    EXPECT_EQ(wz_move_to(std::string("abc"), std::string("c"), 3), 3);
    EXPECT_EQ(wz_move_to(std::string("abcabc"), std::string(""), 2), 2);
    EXPECT_EQ(wz_move_to(std::string("abcabc"), std::string("ca"), 0), 2);
    // "bc" matches at 1 but the text ends before "d", so this counts as not found and gives the
    // length, 3.
    EXPECT_EQ(wz_move_to(std::string("abc"), std::string("bcd"), 0), 3);
    // The array form never finds an empty match, and a partial match at the end is none.
    EXPECT_EQ(wz_move_to("abcabc", "", 2), 6);
    EXPECT_EQ(wz_move_to("abcab", "abd", 0), 5);
    // The try at 0 matches "ab" and fails at index 2, which is also where the real match begins.
    // The search has to resume just after the failed start, not after the bytes already compared.
    EXPECT_EQ(wz_move_to("ababd", "abd", 0), 2);
    // With arrays the character form accepts a position equal to the length, even in an empty
    // text. The std::string character form raises for that position.
    EXPECT_EQ(wz_move_to("", 'a', 0), 0);
    EXPECT_EQ(wz_move_to("abc", 'c', 3), 3);
}

TEST(WZExtract, ReadToSplitsAtTheDelimiter)
{
    struct Case
    {
        int pos;
        std::string target;
        int result;
    };
    const std::string text = "key=value";
    // The "=" is at 3 and the text is 9 bytes long. Reading from 4 meets no delimiter, so the rest
    // is taken and the result is 9. Starting on the delimiter gives an empty field and stays at 3,
    // so a caller walking the fields must step over it.
    const Case cases[] = {{0, "key", 3}, {4, "value", 9}, {9, "", 9}, {3, "", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        std::string target = "old";
        EXPECT_EQ(wz_read_to(text, target, '=', c.pos), c.result);
        EXPECT_EQ(target, c.target);
        target = "old";
        EXPECT_EQ(wz_read_to(text, target, std::string("="), c.pos), c.result);
        EXPECT_EQ(target, c.target);
        char array[32] = "old";
        EXPECT_EQ(wz_read_to(text.c_str(), array, sizeof array, '=', c.pos), c.result);
        EXPECT_EQ(std::string(array), c.target);
        EXPECT_EQ(wz_read_to(text.c_str(), array, sizeof array, "=", c.pos), c.result);
        EXPECT_EQ(std::string(array), c.target);
    }
    std::string target;
    // The result is the index of the delimiter's first byte, 4, so the next field starts two bytes
    // later, at 6.
    EXPECT_EQ(wz_read_to(std::string("a::b::c"), target, std::string("::"), 3), 4);
    EXPECT_EQ(target, "b");
}

// Source and target may be the same object, so the field must be taken from the source before the
// target is changed.
TEST(WZExtract, ReadToMayWriteIntoItsOwnSource)
{
    std::string text = "head=tail";
    EXPECT_EQ(wz_read_to(text, text, '=', 0), 4);
    EXPECT_EQ(text, "head");
    std::string tag = "a=b=c";
    std::string value;
    // Here the text is also the tag output. Had "a" been stored before the value was taken, "b=c"
    // would be lost.
    wz_tag_value(tag, '=', tag, value);
    EXPECT_EQ(tag, "a");
    EXPECT_EQ(value, "b=c");
}

TEST(WZExtract, ArrayReadIsBoundedByTheTarget)
{
    // The copy stops at length - 1 bytes, the result is still the delimiter's index.
    char small[3] = {'x', 'x', 'x'};
    // Three bytes hold "ab" and the terminator, while "e" is at 4. The result therefore can't be
    // used as the number of bytes copied.
    EXPECT_EQ(wz_read_to("abcdef", small, 3, 'e', 0), 4);
    EXPECT_EQ(std::string(small), "ab");
    char guarded[8] = "zzzzzzz";
    // A length of 1 leaves room for the terminator alone, and the byte after it must stay
    // untouched.
    EXPECT_EQ(wz_read_to("abcdef", guarded, 1, "f", 0), 5);
    EXPECT_EQ(guarded[0], '\0');
    EXPECT_EQ(guarded[1], 'z');
}

TEST(WZExtract, BadPositionsAndNullArraysRaise)
{
    char target[8];
    std::string out;
    struct Case
    {
        const char* name;
        std::function<void()> call;
        int code;
        std::string text;
    };
    // Position 3 in "abc" is refused only by the std::string character search; the other bounds
    // rows use a negative position or one beyond the length. The row with both target and source
    // null fixes the order of the checks: target comes first.
    const Case cases[] = {
        {"char at size", [] { wz_move_to(std::string("abc"), 'c', 3); }, WZErrC_StringBounds,
         "Position out of bounds."},
        {"char on empty", [] { wz_move_to(std::string(), 'a', 0); }, WZErrC_StringBounds, "Position out of bounds."},
        {"char negative", [] { wz_move_to(std::string("abc"), 'a', -1); }, WZErrC_StringBounds,
         "Position out of bounds."},
        {"substring past end", [] { wz_move_to(std::string("abc"), std::string("c"), 4); }, WZErrC_StringBounds,
         "String position out of bounds."},
        {"read char past end", [&] { wz_read_to(std::string("key=value"), out, '=', 10); }, WZErrC_StringBounds,
         "Position 10 out of bounds in \"key=value\"."},
        {"read substring negative", [&] { wz_read_to(std::string("abc"), out, std::string("b"), -1); },
         WZErrC_StringBounds, "Position out of bounds."},
        {"array char past end", [] { wz_move_to("abc", 'a', 4); }, WZErrC_StringBounds, "Position out of bounds."},
        {"array substring past end", [] { wz_move_to("abc", "a", 4); }, WZErrC_StringBounds,
         "String position out of bounds."},
        {"array read past end", [&] { wz_read_to("abc", target, 8, 'a', 4); }, WZErrC_StringBounds,
         "Position out of bounds."},
        {"null source", [] { wz_move_to(static_cast<const char*>(nullptr), 'a', 0); }, WZErrC_Assert,
         "Assertion Failed: (source != nullptr)"},
        {"null match", [] { wz_move_to("abc", static_cast<const char*>(nullptr), 0); }, WZErrC_Assert,
         "Assertion Failed: (match != nullptr)"},
        {"null target", [] { wz_read_to("abc", nullptr, 8, 'a', 0); }, WZErrC_Assert,
         "Assertion Failed: (target != nullptr)"},
        {"null target first", [] { wz_read_to(nullptr, nullptr, 8, "a", 0); }, WZErrC_Assert,
         "Assertion Failed: (target != nullptr)"},
        {"null read source", [&] { wz_read_to(nullptr, target, 8, "a", 0); }, WZErrC_Assert,
         "Assertion Failed: (source != nullptr)"},
        {"null read match", [&] { wz_read_to("abc", target, 8, static_cast<const char*>(nullptr), 0); }, WZErrC_Assert,
         "Assertion Failed: (match != nullptr)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RaisedError raised = raised_by(c.call);
        EXPECT_TRUE(raised.raised);
        EXPECT_EQ(raised.code, c.code);
        EXPECT_EQ(raised.text, c.text);
    }
}

TEST(WZExtract, WhenErrorsReturnTheReadsGiveZeroAndAnEmptyTarget)
{
    WZError* error = get_wzerror();
    // With this action a failing call returns to its caller instead of throwing. The results are
    // kept in locals so that throwing is restored and the pending records are cleared before
    // anything is compared.
    error->set_action(WZErrActionReturn, WZErrSeverityError);
    std::string out = "old";
    const int stringResult = wz_read_to(std::string("abc"), out, 'b', 7);
    char target[8] = "old";
    const int arrayResult = wz_read_to("abc", target, 8, "b", 7);
    const int moveResult = wz_move_to(std::string("abc"), 'b', 3);
    error->set_action(WZErrActionThrow, WZErrSeverityError);
    error->clear_all();
    // Zero is also a valid index, so the return value alone doesn't tell a failure from a
    // delimiter found at the start.
    EXPECT_EQ(stringResult, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(arrayResult, 0);
    EXPECT_STREQ(target, "");
    EXPECT_EQ(moveResult, 0);
}

TEST(WZExtract, TagValueSplitsAtTheFirstSeparator)
{
    struct Case
    {
        std::string text, tag, value;
    };
    // Without a separator the whole text becomes the value and the tag is empty, so "x" and "=x"
    // give the same pair.
    const Case cases[] = {
        {"a=b=c", "a", "b=c"}, {"abc", "", "abc"}, {"=x", "", "x"}, {"x=", "x", ""}, {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string tag = "stale", value = "stale";
        EXPECT_EQ(wz_tag_value(c.text, '=', tag, value), WZErrC_ok);
        EXPECT_EQ(tag, c.tag);
        EXPECT_EQ(value, c.value);
    }
}

TEST(WZExtract, ReplaceSubstrNeverRescansInsertedText)
{
    struct Case
    {
        std::string text, from, to;
        bool firstOnly;
        std::string expected;
    };
    // Each "a" of "aaa" is replaced once, giving six bytes, or four when only the first is
    // replaced. Searching the inserted "aa" again would never finish. An empty pattern leaves the
    // text as it was.
    const Case cases[] = {
        {"aaa", "a", "aa", false, "aaaaaa"},
        {"aaa", "a", "aa", true, "aaaa"},
        {"aaa", "", "x", false, "aaa"},
        {"aaa", "a", "a", false, "aaa"},
        {"one two one", "one", "1", false, "1 two 1"},
        {"abab", "ab", "", false, ""},
        {"aXbXc", "X", "--", true, "a--bXc"},
        {"none", "x", "y", false, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + c.from + "->" + c.to);
        EXPECT_EQ(wz_replace_substr(c.text, c.from, c.to, c.firstOnly), c.expected);
    }
}

TEST(WZExtract, TokeniseKeepsInnerEmptyFieldsAndDropsOneTrailing)
{
    struct Case
    {
        std::string text;
        Strings fields;
    };
    // A delimiter ends a field, and what follows the last one counts only if it isn't empty. So
    // "a,b,," gives "a", "b" and one empty field, "," gives one empty field, and an empty text
    // gives none. Spaces are kept.
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},    {"a,b,", {"a", "b"}}, {"a,b,,", {"a", "b", ""}},
        {",a", {"", "a"}},           {",", {""}},          {"", {}},
        {" a , b ", {" a ", " b "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wz_tokenise(c.text, ','), c.fields);
        // The stale entry shows that the output form replaces the vector's contents instead of
        // appending to them.
        Strings out = {"stale"};
        wz_tokenise(c.text, ',', out);
        EXPECT_EQ(out, c.fields);
    }
}

} // namespace
