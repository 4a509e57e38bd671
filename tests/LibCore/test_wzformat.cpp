#include "LibCore/textstr/wzformat.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(WZFormat, SprintfFormatsShortAndLongTexts)
{
    EXPECT_EQ(wz_sprintf("%s=%d", "x", 42), "x=42");
    // Longer than the first buffer: needs a second attempt.
    const std::string big(10000, 'q');
    EXPECT_EQ(wz_sprintf("%s", big.c_str()), big);
    const std::string exact(8191, 'r');
    EXPECT_EQ(wz_sprintf("%s", exact.c_str()), exact);
    EXPECT_EQ(wz_sprintf("%s!", exact.c_str()), exact + "!");
}

TEST(WZFormat, SprintfNullFormatAndEmbeddedNul)
{
    EXPECT_EQ(wz_sprintf(nullptr), "");
    EXPECT_EQ(wz_sprintf("ab%cde", 0), "ab");
}

TEST(WZFormat, SprintfLiteralZeroArgumentIsAValue)
{
    // A literal 0 must reach the format as a number, not as an argument list.
    EXPECT_EQ(wz_sprintf("%d", 0), "0");
    EXPECT_EQ(wz_sprintf("%ld|%u", 0L, 0u), "0|0");
}

TEST(WZFormat, SprintfKeepsPercentSignsOfArguments)
{
    // Outside text travels as an argument, never as the format.
    EXPECT_EQ(wz_sprintf("%s", "100% %n %s"), "100% %n %s");
}

TEST(WZFormat, CsvOutAndAddEntry)
{
    EXPECT_EQ(wz_csv_out("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(wz_csv_out(""), "\"\"");
    EXPECT_EQ(wz_csv_out("x,y"), "\"x,y\"");

    std::string list;
    EXPECT_EQ(wz_add_csv_entry(list, "a"), "a");
    EXPECT_EQ(wz_add_csv_entry(list, "b"), "a, b");
    EXPECT_EQ(list, "a, b");
}

TEST(WZFormat, ToLowerChangesOnlyAsciiLetters)
{
    EXPECT_EQ(wz_tolower("MiXeD 12 \xC3\x84"), "mixed 12 \xC3\x84");
}

TEST(WZFormat, ReadCsvRecords)
{
    struct Case
    {
        const char* input;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a,\"b,c\",\"d\"\"e\",\n", {"a", "b,c", "d\"e", ""}},
        {"one,\"two\nlines\",three\nnext\n", {"one", "two\nlines", "three"}},
        {"a,\"\"\n", {"a"}},
        {"x,y\r\n", {"x", "y"}},
        {"", {}},
        {",\n", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        EXPECT_EQ(wz_read_csv(in), c.fields) << c.input;
    }
}

TEST(WZFormat, ReadCsvReadsOneRecordAtATime)
{
    std::istringstream in("a,b\nc\n");
    EXPECT_EQ(wz_read_csv(in), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(wz_read_csv(in), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(wz_read_csv(in).empty());
}

TEST(WZFormat, LineWrap)
{
    struct Case
    {
        const char* input;
        int width;
        int indent;
        bool leading;
        const char* expected;
    };
    const Case cases[] = {
        {"aaaa bbbb cccc", 10, 2, false, "aaaa bbbb\n  cccc"},
        {"aaaa bbbb cccc", 10, 0, false, "aaaa bbbb\n cccc"},
        {"abcdefghijklmno", 10, 2, false, "abcdefghijklmno"},
        // The indent is limited to width / 2 for narrow widths.
        {"aaaa bbbb cccc", 10, 9, false, "aaaa bbbb\n     cccc"},
        // Leading spaces of the text add to the indent when asked.
        {"  aaa bbbb cccc", 10, 1, true, "  aaa\n   bbbb\n   cccc"},
        // An existing line feed starts a new line.
        {"aaa\nbbbb cccc dddd", 10, 0, false, "aaa\nbbbb cccc\n dddd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " width " << c.width << " indent " << c.indent);
        std::string text = c.input;
        wz_line_wrap(text, c.width, c.indent, c.leading);
        EXPECT_EQ(text, c.expected) << c.input << " width " << c.width << " indent " << c.indent;
    }
}
