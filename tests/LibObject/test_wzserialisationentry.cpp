// The line layer: how each line of a block reads, and how entries are written.
#include "tests/LibObject/objtestclasses.h"

#include "LibObject/object/wzserialisationentry.h"

using EntryTest = ObjTest;

TEST_F(EntryTest, EachLineFormReadsAsItsKind)
{
    const int F = WZSerialisationEntry::E_TaggedField;
    const int C = WZSerialisationEntry::E_TaggedClass;
    const int R = WZSerialisationEntry::E_RawData;
    struct Case
    {
        std::string input;
        int result; // 0 ok, 1 end of record
        int kind;
        const char* tag;
        const char* value;
        const char* rest; // what the stream still holds
    } cases[] = {
        {"!tag!value\nnext", 0, F, "tag", "value", "next"},
        {"!tag!a!b!c\n", 0, F, "tag", "a!b!c", ""},
        {"!tag\n", 0, F, "tag", "", ""},
        {"!!\n", 0, F, "", "", ""},
        {"!t!a\\nb\\\\c\\!d\n", 0, F, "t", "a\nb\\c!d", ""},
        {"!t\\!x!v\n", 0, F, "t", "x!v", ""}, // the escaped "!" splits after unescaping
        {"!t!v\r\n", 0, F, "t", "v", ""},
        {"!ab\\\n", 0, F, "ab\\", "", ""},
        {"!a\\nb!v\\\n", 0, F, "a\nb", "v\\", ""},
        {std::string("!t!ab\0cd\nz", 10), 0, F, "t", "ab", "z"},
        {"!t!last line without LF", 0, F, "t", "last line without LF", ""},
        {"!\n", 0, R, "", "!", ""},
        {"@\n", 0, R, "", "@", ""},
        {"\\\n", 0, R, "", "", ""},
        {"\n", 0, R, "", "", ""},
        {"\\{x\\ny\n", 0, R, "", "{x\ny", ""},
        {"{not a block start\n", 0, R, "", "{not a block start", ""},
        {"plain a\\\\b\n", 0, R, "", "plain a\\b", ""},
        {"}\nafter", 1, R, "", "", "after"},
        {"}trailing text\n", 1, R, "", "", ""},
        {"", 1, R, "", "", ""},
        {"@m\n\n{X\n!a!1\n}\nafter", 0, C, "m", "\n{X\n!a!1\n}\n", "after"},
        {"@m\n{X\n@n\n{Y\n}\n}\n}\n", 0, C, "m", "{X\n@n\n{Y\n}\n}\n", "}\n"},
        {"@m\\n\n{X\n}\n", 0, C, "m\\n", "{X\n}\n", ""}, // member tags are not unescaped
        {"@m\n}\n{X\n}\n", 0, C, "m", "}\n{X\n", "}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        WZSerialisationEntry entry;
        const int result = entry.read_entry(in);
        EXPECT_EQ(c.result == 0 ? WZErrC_ok : WZErrC_okEndOfRecord, result);
        EXPECT_EQ(c.kind, entry.get_entrytype());
        EXPECT_EQ(c.tag, entry.get_tag());
        EXPECT_EQ(c.value, entry.get_value());
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(c.rest, rest);
    }
}

TEST_F(EntryTest, AMemberBlockCutShortFails)
{
    for (const char* text : {"@m\n", "@m\n{X\n!a!1\n", "@m\n{X\n{Y\n}\n", "@m\n\n\n"}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        WZSerialisationEntry entry;
        EXPECT_EQ("Could not find the end of the class marker.", thrown_message([&] { entry.read_entry(in); }));
        EXPECT_EQ(WZSerialisationEntry::E_TaggedClass, entry.get_entrytype());
    }
}

TEST_F(EntryTest, WrittenEntriesReadBackEqual)
{
    const WZSerialisationEntry::E_ReadMode F = WZSerialisationEntry::E_TaggedField;
    const WZSerialisationEntry::E_ReadMode C = WZSerialisationEntry::E_TaggedClass;
    const WZSerialisationEntry::E_ReadMode R = WZSerialisationEntry::E_RawData;
    struct Case
    {
        WZSerialisationEntry::E_ReadMode kind;
        std::string tag;
        std::string value;
        std::string line;
    } cases[] = {
        {F, "a+b", "x!y\nz\\", "!a+b!x!y\\nz\\\\\n"},
        {F, "", "", "!!\n"},
        {C, "m", "{X\n!a!1\n}\n", "@m\n{X\n!a!1\n}\n"},
        {R, "", "{raw", "\\{raw\n"},
        {R, "", "}raw", "\\}raw\n"},
        {R, "", "!raw", "\\!raw\n"},
        {R, "", "@raw", "\\@raw\n"},
        {R, "", "\\raw", "\\\\\\raw\n"},
        {R, "", "\nraw", "\\\\nraw\n"},
        {R, "", "", "\n"},
        {R, "", "plain", "plain\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WZSerialisationEntry entry;
        entry.set_entrytype(c.kind);
        entry.set_tag(c.tag);
        entry.set_value(c.value);
        std::stringstream io;
        EXPECT_EQ(WZErrC_ok, entry.write_entry(io));
        EXPECT_EQ(c.line, io.str());
        WZSerialisationEntry back;
        EXPECT_EQ(WZErrC_ok, back.read_entry(io));
        EXPECT_TRUE(entry == back) << back.get_tag() << "|" << back.get_value();
    }

    std::ostringstream out;
    EXPECT_EQ(WZErrC_ok, WZSerialisationEntry::write_tagged_field("n", out, "%d-%s", 42, std::string(9000, 'x').c_str()));
    EXPECT_EQ("!n!42-" + std::string(9000, 'x') + "\n", out.str());

    TstOther member;
    member.m_value = 3;
    std::ostringstream block;
    EXPECT_EQ(WZErrC_ok, WZSerialisationEntry::write_tagged_class("a\\b", member, block, 0));
    EXPECT_EQ("@a\\\\b\n{TstOther\n!Base+V!3\n}\n", block.str());
}

TEST_F(EntryTest, KeptEntriesAccessAndRawSaving)
{
    TstItem item;
    std::istringstream in("@m\n{X\n!a!1\n}\nrest\n");
    EXPECT_EQ(WZErrC_ok, item.save_unhandled_line("first", in));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(WZErrC_ok, item.save_unhandled_line(line, in));
    ASSERT_EQ(5, item.get_nserentries());
    EXPECT_EQ("first", item.get_serentry(0)->get_value());
    EXPECT_EQ("@m", item.get_serentry(1)->get_value());
    EXPECT_EQ("}", item.get_serentry(4)->get_value());
    EXPECT_EQ(WZSerialisationEntry::E_RawData, item.get_serentry(4)->get_entrytype());
    EXPECT_EQ(nullptr, item.get_serentry(-1));
    EXPECT_EQ(nullptr, item.get_serentry(5));
    item.remove_serentry(0);
    EXPECT_EQ(4, item.get_nserentries());
    EXPECT_EQ("Element 4 out of bounds (4 items)", thrown_message([&] { item.remove_serentry(4); }));
    item.clear_unhandled_data();
    EXPECT_EQ(0, item.get_nserentries());

    // A member line at the end of the input is saved without error.
    std::istringstream cut("{X\n");
    EXPECT_EQ(WZErrC_ok, item.save_unhandled_line("@m", cut));
    EXPECT_EQ(2, item.get_nserentries());
}
