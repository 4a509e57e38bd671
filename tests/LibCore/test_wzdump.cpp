/*
 * Checks WZDump, which writes an object as an indented outline: a title, then lines of names and
 * values. Entries are queued until their group ends, so that values can be aligned, and the
 * destructor writes the last group. The tests of that output therefore close an inner block before
 * they compare the stream.
 */
#include "LibCore/diagnostics/wzdump.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(WZDump, NestedOutlineWithAlignedEntries)
{
    std::ostringstream os;
    {
        WZDump dump("WZDirectory", os, 0);
        dump.add_entry("m_filter", "*.txt", -1);
        // Index 0 turns the name into file[0]. The label " file[0]: " is 10 columns wide and the
        // value's second line brings one space of its own, so pathName starts after 11.
        dump.add_entry("m_file", "WZFile\n pathName: /home/u/a.txt\n", 0);
        dump.write_heading("Base Class", -1);
        WZDump base("WZFile", dump.get_stream(), dump.get_indent() + 1);
        base.add_entry("impl->m_pathName", "/home/u", -1);
    }
    EXPECT_EQ(os.str(), "WZDirectory\n"
                        " filter:  *.txt\n"
                        " file[0]: WZFile\n"
                        "           pathName: /home/u/a.txt\n"
                        " Base Class\n"
                        "    WZFile\n"
                        "     pathName: /home/u\n");
}

TEST(WZDump, ValueLinesAndEmptyNames)
{
    struct Case
    {
        const char* name;
        const char* value;
        const char* expected;
    };
    // A blank line inside a value keeps its padding, one newline at the end adds no line, and an
    // empty name drops the colon but not the room for it.
    const Case cases[] = {
        {"m_a", "", "T\n a: \n"},
        {"m_a", "x\n\ny", "T\n a: x\n    \n    y\n"},
        {"m_a", "x\n", "T\n a: x\n"},
        {"", "v", "T\n   v\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::ostringstream os;
        {
            WZDump dump("T", os, 0);
            dump.add_entry(c.name, c.value, -1);
        }
        EXPECT_EQ(os.str(), c.expected) << c.value;
    }
}

TEST(WZDump, AlignmentIsPerGroupAndIndentPerLevel)
{
    std::ostringstream os;
    {
        WZDump dump("T", os, 1);
        dump.add_entry("m_longName", "1", -1);
        dump.add_entry("m_b", "2", -1);
        // The heading ends the group, so c is not padded to the width of longName.
        dump.write_heading("m_child", 3);
        dump.add_entry("m_c", "3", -1);
    }
    EXPECT_EQ(os.str(), "    T\n"
                        "     longName: 1\n"
                        "     b:        2\n"
                        "     child[3]\n"
                        "     c: 3\n");

    std::ostringstream negative;
    {
        WZDump dump("N", negative, -2);
        dump.add_entry("m_x", "1", -1);
    }
    EXPECT_EQ(negative.str(), "N\n x: 1\n");
}

TEST(WZDump, EmptyBlockWritesOnlyItsTitle)
{
    std::ostringstream os;
    {
        WZDump dump("Empty", os, 2);
    }
    EXPECT_EQ(os.str(), "        Empty\n");
}

TEST(WZDump, FormatNameStripsLeaders)
{
    EXPECT_EQ(WZDump::format_name("impl->m_configFile", -1), "configFile");
    EXPECT_EQ(WZDump::format_name("m_pathName", -1), "pathName");
    // Each leader is removed once, impl-> before m_, so the impl-> uncovered here stays.
    EXPECT_EQ(WZDump::format_name("m_impl->x", -1), "impl->x");
    EXPECT_EQ(WZDump::format_name("m_file", 0), "file[0]");
    EXPECT_EQ(WZDump::format_name("plain", 12), "plain[12]");
    EXPECT_EQ(WZDump::format_name("", -1), "");
}

TEST(WZDump, OwnDumpListsQueuedEntries)
{
    std::ostringstream sink;
    // The stream has to outlive the dump, whose destructor still writes the queued entry.
    WZDump dump("Title", sink, 3);
    dump.add_entry("m_a", "v", -1);
    std::ostringstream os;
    dump.dump(os, 1);
    EXPECT_EQ(os.str(), "    WZDump\n"
                        "     name:   Title\n"
                        "     indent: 3\n"
                        "     entry: a:v\n");
}
