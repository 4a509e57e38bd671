/*
 * Checks the helpers that skip, trim, clean and escape text, and the string copy. Skipping and
 * eliminating exist for std::string and for char arrays, and both forms are expected to agree. The
 * cleaning functions look alike but differ in what they do with a CR, a line feed or a NUL, which
 * the tables fix case by case. wz_stream_out and wz_stream_in form a pair: the first writes text
 * without raw line breaks, the second restores it except for the bytes dropped on the way out.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LibCore/textstr/wzcopy.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "tests/LibCore/test_text_raised.h"

namespace {

// Builds a string byte by byte so that it can hold a NUL, where construction from a literal would
// stop.
std::string bytes(std::initializer_list<char> list)
{
    return std::string(list.begin(), list.end());
}

TEST(WZWhitespace, SkipSpaceSkipsBlanksOnly)
{
    struct Case
    {
        std::string text;
        int pos;
        int expected;
    };
    // Spaces and tabs are skipped but line breaks are not: from 1 in "a \n b" the skip ends at 2,
    // on the break. A position equal to the length is still valid, unlike the 5 tried below.
    const Case cases[] = {
        {"  \tab", 0, 3}, {"ab", 0, 0}, {"a  ", 1, 3}, {"", 0, 0}, {"a \n b", 1, 2}, {"abc", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wz_skip_space(c.text, c.pos), c.expected);
        EXPECT_EQ(wz_skip_space(c.text.c_str(), c.pos), c.expected);
    }
    RaisedError raised = raised_by([] { wz_skip_space("abc", 5); });
    EXPECT_EQ(raised.code, WZErrC_StringBounds);
    EXPECT_EQ(raised.text, "Start position 5 out of bounds in abc.");
    // The cast selects the overload for char pointers.
    raised = raised_by([] { wz_skip_space(static_cast<const char*>(nullptr), 0); });
    EXPECT_EQ(raised.code, WZErrC_Assert);
    EXPECT_EQ(raised.text, "Assertion Failed: (strng != nullptr )");
}

// A text, the four flags (tabs, line breaks, leading, trailing) and the result.
struct FlagCase
{
    std::string text;
    bool tabs, lineBreaks, leading, trailing;
    std::string expected;
};

// Line breaks are removed without a replacement, while tabs become spaces. The leading trim stops
// at a CR, so "\r a" stays whole, yet the trailing trim takes a CR too. A NUL ends the text even
// with every flag off.
TEST(WZWhitespace, ElimWhitespaceAppliesEachFlag)
{
    const FlagCase cases[] = {
        {"a\r\n\nb", false, true, false, false, "ab"},
        {"\r a", false, false, true, false, "\r a"},
        {" \t\n a", false, false, true, false, "a"},
        {"a \t\r\n", false, false, false, true, "a"},
        {"\ta\tb\t", true, false, false, false, " a b "},
        {"\t a\r\nb \n", true, true, true, true, "ab"},
        {" \t\r\n ", true, true, true, true, ""},
        {"", true, true, true, true, ""},
        {" x ", false, false, false, false, " x "},
        {bytes({'a', 'b', '\0', 'c'}), false, false, false, false, "ab"},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::string text = c.text;
        wz_elim_whitespace(text, c.tabs, c.lineBreaks, c.leading, c.trailing);
        EXPECT_EQ(text, c.expected);
        // The array form edits in place, so it needs a writable copy, which the test owns and
        // frees. c_str() is read up to the first NUL, so that case already arrives here as "ab".
        char* array = wz_copy_string(c.text.c_str(), nullptr, 0);
        wz_elim_whitespace(array, c.tabs, c.lineBreaks, c.leading, c.trailing);
        EXPECT_EQ(std::string(array), c.expected);
        delete[] array;
    }
    const RaisedError raised = raised_by([] { wz_elim_whitespace(static_cast<char*>(nullptr), 1, 1, 1, 1); });
    EXPECT_EQ(raised.text, "Assertion Failed: (strng != nullptr )");
}

// Unlike wz_elim_whitespace, this turns each CR and each line feed into a space of its own, so
// "a\r\nb" gets two, and its leading trim takes a CR as well.
TEST(WZWhitespace, CleanStringTrimsThenMapsBytes)
{
    const FlagCase cases[] = {
        {" \t\r\n ", false, false, true, false, ""},
        {" \t\r\n ", false, false, false, true, ""},
        {" \t\r\n ", true, false, false, false, "  \r\n "},
        {" \t\r\n ", false, true, false, false, " \t   "},
        {"\r\n a\tb \r\n", true, true, true, true, "a b"},
        {"a\r\nb", false, true, false, false, "a  b"},
        {"", true, true, true, true, ""},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(wz_clean_string(c.text, c.tabs, c.lineBreaks, c.leading, c.trailing), c.expected);
    }
}

TEST(WZWhitespace, CleanUnicodeReplacesTypographicQuotes)
{
    EXPECT_EQ(wz_clean_unicode("\xE2\x80\x9Cword\xE2\x80\x9D"), "\"word\"");
    EXPECT_EQ(wz_clean_unicode("it\xE2\x80\x99s \xE2\x80\x98x\xE2\x80\x99"), "it's 'x'");
    // The literal is split because b is a hex digit and would be read as part of the escape before
    // it.
    EXPECT_EQ(wz_clean_unicode("a\xE2\x80\xA9"
                               "b"),
              "a\nb");
    // Other multi-byte characters, including neighbours of the replaced ones, stay.
    EXPECT_EQ(wz_clean_unicode("\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9A"), "\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9A");
}

// Writing out doubles a backslash, turns a line feed into a backslash and n, and drops CR and NUL.
// Reading in undoes the first two, so the CR at the end of raw is lost.
TEST(WZWhitespace, StreamOutAndInEscapeLineBreaks)
{
    const std::string raw = bytes({'a', '\\', 'b', '\n', 'c', '\r'});
    const std::string escaped = bytes({'a', '\\', '\\', 'b', '\\', 'n', 'c'});
    EXPECT_EQ(wz_stream_out(raw), escaped);
    EXPECT_EQ(wz_stream_in(escaped), bytes({'a', '\\', 'b', '\n', 'c'}));
    // Only the NUL goes and the text behind it stays, where wz_elim_whitespace would cut the text
    // there.
    EXPECT_EQ(wz_stream_out(bytes({'x', '\0', 'y'})), "xy");
    // A lone trailing backslash stays, a backslash before another byte gives that byte.
    EXPECT_EQ(wz_stream_in("ab\\"), "ab\\");
    // Pairs are taken from the left, so the doubled backslash gives one backslash and the n behind
    // it stays a letter.
    EXPECT_EQ(wz_stream_in("\\r\\t\\\\n"), "rt\\n");
    EXPECT_EQ(wz_stream_in(""), "");
}

TEST(WZWhitespace, StreamEscapingRoundTripsEveryByteValue)
{
    // Every byte value alone, between letters, and next to a backslash; only NUL
    // and CR are dropped on the way out.
    for (int value = 0; value < 256; ++value) {
        const char ch = static_cast<char>(value);
        const bool dropped = ch == '\0' || ch == '\r';
        for (const std::string& text : {std::string(1, ch), "a" + std::string(1, ch) + "b", "\\" + std::string(1, ch),
                                        std::string(1, ch) + "\\"}) {
            SCOPED_TRACE(value);
            const std::string out = wz_stream_out(text);
            // The predicate has to tell exactly whether escaping alters the text, in both
            // directions.
            EXPECT_EQ(wz_stream_out_changes(text), out != text);
            // The explicit length keeps the NUL in the set of bytes searched for.
            EXPECT_EQ(out.find_first_of(std::string("\n\r\0", 3)), std::string::npos);
            std::string expected = text;
            // A dropped byte occurs once in each of these texts, so erasing the first one is
            // enough.
            if (dropped)
                expected.erase(expected.find(ch), 1);
            EXPECT_EQ(wz_stream_in(out), expected);
        }
    }
    // Random texts over all byte values.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        std::string expected;
        const int length = static_cast<int>(random() % 64);
        for (int i = 0; i < length; ++i) {
            const char ch = static_cast<char>(random() % 256);
            text += ch;
            if (ch != '\0' && ch != '\r')
                expected += ch;
        }
        const std::string out = wz_stream_out(text);
        EXPECT_EQ(wz_stream_out_changes(text), out != text);
        EXPECT_EQ(wz_stream_in(out), expected);
    }
}

// A line with content loses its trailing whitespace and is followed by one space. A run of empty
// lines, however long, becomes one pair of line feeds, and lines of only spaces or tabs count as
// empty. A leading tab stays, and a CR inside a line becomes a space.
TEST(WZWhitespace, CleanParagraphsJoinsLinesAndKeepsBreaks)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"a\nb\n\n\nc", "a b \n\nc "},
        {"\nx", "\n\nx "},
        {"", ""},
        {"one  \r\ntwo\t\n", "one two "},
        {"\tin\rside", "\tin side "},
        {"\xE2\x80\x9Cq\xE2\x80\x9D\xE2\x80\xA9p", "\"q\" p "},
        {"a\n \n\t\nb", "a \n\nb "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(wz_clean_paragraphs(c.text), c.expected);
    }
}

// The copy is returned and also stored in the slot when one is given; a last argument of 1
// releases what the slot held before. A null source gives an allocated empty string, which must be
// freed like any other.
TEST(WZCopy, CopyStringAllocatesAndReleases)
{
    char* slot = nullptr;
    char* first = wz_copy_string("abc", &slot, 0);
    EXPECT_EQ(first, slot);
    EXPECT_STREQ(slot, "abc");
    char* second = wz_copy_string(nullptr, &slot, 1); // releases "abc"
    EXPECT_EQ(second, slot);
    EXPECT_STREQ(slot, "");
    delete[] slot;
    char* loose = wz_copy_string("x", nullptr, 1);
    EXPECT_STREQ(loose, "x");
    delete[] loose;
}

TEST(WZCopy, CopyStringMayTakeItsSourceFromTheSlotItReleases)
{
    // Refreshing a held copy from itself: the old array must still be readable
    // while it is copied (the sanitizer build reports a read after release).
    char* slot = wz_copy_string("keep me", nullptr, 0);
    char* fresh = wz_copy_string(slot, &slot, 1);
    EXPECT_EQ(fresh, slot);
    EXPECT_STREQ(slot, "keep me");
    delete[] slot;
}

} // namespace
