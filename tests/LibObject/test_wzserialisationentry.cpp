// The line layer: how each line of a block reads, and how entries are written.
#include "tests/LibObject/objtestclasses.h"

#include "LibObject/object/wzentrylist.h"
#include "LibObject/object/wzserialisationentry.h"

#include "LibCore/diagnostics/wzsanitizer.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wzwhitespace.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <streambuf>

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
        {std::string("!t!ab\0cd\nz", 10), 0, F, "t", "abcd", "z"},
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
        {"@m\\n\n{X\n}\n", 0, C, "m\n", "{X\n}\n", ""}, // member tags are unescaped, as written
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

TEST_F(EntryTest, LinesLoseEveryNulAndCrAndNothingAfterThem)
{
    struct Case
    {
        std::string input;
        const char* line;
    } cases[] = {
        {"abc\nz", "abc"},
        {"a\rb\r\nz", "ab"},
        {std::string("a\0b\rc\nz", 8), "abc"},
        {std::string("\r\0x\nz", 6), "x"},
        {std::string("x\r\ry\0\r\nz", 9), "xy"},
        {std::string("\0\0note\0 text\0\nz", 15), "note text"},
        {"\r\r\r\nz", ""},
        {std::string(40, 'q') + "\r" + std::string(40, 'w') + "\r\nz", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::string line = "old";
        ASSERT_TRUE(WZSerialisationEntry::read_line(in, line));
        EXPECT_EQ(c.line ? std::string(c.line) : std::string(40, 'q') + std::string(40, 'w'), line);
        std::string rest;
        EXPECT_TRUE(WZSerialisationEntry::read_line(in, rest));
        EXPECT_EQ("z", rest);
        EXPECT_FALSE(WZSerialisationEntry::read_line(in, rest));
    }
}

// Each line read as the line rules say, step by step, through the text
// utilities: NULs and CRs removed, the field line unescaped as a whole
// and split at its first "!" after the first character.
TEST_F(EntryTest, RandomLinesReadAsTheLineRulesSay)
{
    std::mt19937 random(2024);
    const char alphabet[] = {'!', '!', '\\', '\\', 'n', 'a', '=', '\r', '\0', '}', '{'};
    for (int round = 0; round < 20000; ++round) {
        std::string raw(random() % 24, ' ');
        for (char& c : raw)
            c = alphabet[random() % sizeof(alphabet)];
        if (round % 3 == 0 && !raw.empty())
            raw[0] = '!';
        SCOPED_TRACE(raw);

        std::string line = raw;
        line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
        wz_elim_whitespace(line, false, true, false, false);
        int result = WZErrC_ok;
        int kind = WZSerialisationEntry::E_RawData;
        std::string tag;
        std::string value;
        if (line.size() >= 2 && line[0] == '!') {
            const std::string text = wz_stream_in(line);
            kind = WZSerialisationEntry::E_TaggedField;
            const int stop = wz_read_to(text, tag, '!', 1);
            if (stop < static_cast<int>(text.size()))
                value = text.substr(static_cast<size_t>(stop) + 1);
        } else if (!line.empty() && line[0] == '}') {
            result = WZErrC_okEndOfRecord;
        } else if (!line.empty()) {
            value = wz_stream_in(line[0] == '\\' ? line.substr(1) : line);
        }

        std::istringstream in(raw + "\nrest");
        WZSerialisationEntry entry;
        ASSERT_EQ(result, entry.read_entry(in));
        ASSERT_EQ(kind, entry.get_entrytype());
        ASSERT_EQ(tag, entry.get_tag());
        ASSERT_EQ(value, entry.get_value());
        std::string rest;
        std::getline(in, rest);
        ASSERT_EQ("rest", rest);
    }
}

namespace {

// A buffer that takes at most room characters and then refuses them, or throws.
class ShortBuffer : public std::streambuf
{
public:
    ShortBuffer(int room, bool throws)
        : m_room(room)
        , m_throws(throws)
    {
    }
    std::string m_text;

protected:
    int_type overflow(int_type c) override
    {
        if (m_throws)
            throw std::runtime_error("full");
        if (m_room <= 0)
            return traits_type::eof();
        --m_room;
        m_text += traits_type::to_char_type(c);
        return c;
    }

private:
    int m_room;
    bool m_throws;
};

} // namespace

// The writers' put_text gives what ostream::write gives in every stream state.
TEST_F(EntryTest, PuttingTextActsAsStreamWrite)
{
    struct Case
    {
        int room;
        bool throws;
        bool badThrows;
        bool startBad;
        bool unitbuf;
        bool tied;
    } cases[] = {
        {100, false, false, false, false, false}, {3, false, false, false, false, false},
        {0, false, false, false, false, false},   {100, true, false, false, false, false},
        {100, true, true, false, false, false},   {100, false, false, true, false, false},
        {100, false, false, false, true, false},  {100, false, false, false, false, true},
        {3, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + (c.throws ? " throws" : "") + (c.badThrows ? " badThrows" : "")
                     + (c.startBad ? " startBad" : "") + (c.unitbuf ? " unitbuf" : "") + (c.tied ? " tied" : ""));
        struct Outcome
        {
            std::string text;
            std::ios_base::iostate state;
            bool threw;
            std::string tiedText;
        };
        auto run = [&](bool viaPut) {
            ShortBuffer buffer(c.room, c.throws);
            std::ostream out(&buffer);
            std::ostringstream tie;
            if (c.tied) {
                out.tie(&tie);
                tie << "pending";
            }
            if (c.unitbuf)
                out.setf(std::ios_base::unitbuf);
            if (c.startBad)
                out.setstate(std::ios_base::badbit);
            if (c.badThrows)
                out.exceptions(std::ios_base::badbit);
            Outcome outcome{"", std::ios_base::goodbit, false, ""};
            try {
                if (viaPut)
                    WZSerialisationEntry::put_text(out, "hello", 5);
                else
                    out.write("hello", 5);
            } catch (std::runtime_error&) {
                outcome.threw = true;
            }
            outcome.text = buffer.m_text;
            outcome.state = out.rdstate();
            outcome.tiedText = tie.str();
            return outcome;
        };
        const Outcome written = run(false);
        const Outcome put = run(true);
        EXPECT_EQ(written.text, put.text);
        EXPECT_EQ(written.state, put.state);
        EXPECT_EQ(written.threw, put.threw);
        EXPECT_EQ(written.tiedText, put.tiedText);
    }
}

TEST_F(EntryTest, AMemberBlockCutShortFails)
{
    for (const char* text : {"@m\n", "@m\n{X\n!a!1\n", "@m\n{X\n{Y\n}\n", "@m\n\n\n"}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        WZSerialisationEntry entry;
        EXPECT_EQ("Could not find the end of the class marker.", thrown_message([&] { return entry.read_entry(in); }));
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
        {C, "m\\b\nc", "{X\n}\n", "@m\\\\b\\nc\n{X\n}\n"},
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
    EXPECT_EQ(WZErrC_ok,
              WZSerialisationEntry::write_tagged_field("n", out, "%d-%s", 42, std::string(9000, 'x').c_str()));
    EXPECT_EQ("!n!42-" + std::string(9000, 'x') + "\n", out.str());

    // Member tags that need escaping or not, on either side of the length
    // the line is made on the stack for.
    TstOther member;
    member.m_value = 3;
    const struct
    {
        std::string tag, line;
    } members[] = {{"a", "@a\n"},
                   {"a\\b", "@a\\\\b\n"},
                   {"n\nl\r", "@n\\nl\n"},
                   {std::string("z\0", 2), "@z\n"},
                   {std::string(62, 'm'), "@" + std::string(62, 'm') + "\n"},
                   {std::string(63, 'm'), "@" + std::string(63, 'm') + "\n"},
                   {std::string(70, 'm') + "\\", "@" + std::string(70, 'm') + "\\\\\n"}};
    for (const auto& m : members) {
        std::ostringstream block;
        EXPECT_EQ(WZErrC_ok, WZSerialisationEntry::write_tagged_class(m.tag, member, block, 0));
        EXPECT_EQ(m.line + "{TstOther\n!Base+V!3\n}\n", block.str());
    }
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
    EXPECT_EQ("Element 4 out of bounds (4 items)", thrown_message([&] { return item.remove_serentry(4); }));
    item.clear_unhandled_data();
    EXPECT_EQ(0, item.get_nserentries());

    // A member line at the end of the input is saved without error.
    std::istringstream cut("{X\n");
    EXPECT_EQ(WZErrC_ok, item.save_unhandled_line("@m", cut));
    EXPECT_EQ(2, item.get_nserentries());
}

// Entries of one block hold nothing of a block read before on the thread,
// whose entries the members took: a field line without a second "!" keeps
// the value of the entry it is read into, which must be empty.
TEST_F(EntryTest, ABlockReadAfterAnotherStartsFromEmptyEntries)
{
    TstItem first;
    std::istringstream taken("{TstItem\n!Num!1\n!Num!22\n}\n");
    ASSERT_EQ(WZErrC_ok, first.read_class(taken, 0));
    ASSERT_EQ(0, first.get_nserentries());

    TstItem second;
    std::istringstream kept("{TstItem\n!Future\n!Later!x\n}\n");
    ASSERT_EQ(WZErrC_ok, second.read_class(kept, 0));
    ASSERT_EQ(2, second.get_nserentries());
    EXPECT_EQ("Future", second.get_serentry(0)->get_tag());
    EXPECT_EQ("", second.get_serentry(0)->get_value());
    EXPECT_EQ("Later", second.get_serentry(1)->get_tag());
    EXPECT_EQ("x", second.get_serentry(1)->get_value());
}

// The tag comparison readers use says two texts are the same exactly when
// every byte is: every length up to a few words, at every alignment, the
// texts equal and differing in one byte at each place in turn (by one bit
// or by a whole byte).
TEST_F(EntryTest, SameBytesIsTrueExactlyWhenEveryByteIsTheSame)
{
    std::mt19937 random(20261216);
    for (size_t size = 0; size <= 40; ++size) {
        for (size_t shift = 0; shift < 8; ++shift) {
            std::string a(shift + size, '\0');
            for (char& c : a)
                c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
            std::string b = std::string(7 - shift, 'z') + a.substr(shift);
            const char* textA = a.data() + shift;
            const char* textB = b.data() + (7 - shift);
            SCOPED_TRACE(::testing::Message() << "size " << size << ", shift " << shift);
            ASSERT_TRUE(std::equal(textA, textA + size, textB));
            EXPECT_TRUE(WZEntryList::same_bytes(textA, textB, size));
            for (size_t at = 0; at < size; ++at) {
                for (const int change : {1, 0x80, 0xff}) {
                    char* byte = &b[7 - shift + at];
                    const char kept = *byte;
                    *byte = static_cast<char>(static_cast<unsigned char>(kept) ^ change);
                    EXPECT_FALSE(WZEntryList::same_bytes(textA, textB, size)) << "at " << at;
                    *byte = kept;
                }
            }
        }
    }
}

// Where a field line's tag ends is its second "!", or the line's end: a
// line of every length up to a few sixteens, with "!" at every place in
// and past it (the bytes past a line, in its slack, are random and never
// count).
TEST_F(EntryTest, ATagEndsAtTheLinesSecondMarkWhateverLiesPastTheLine)
{
    std::mt19937 random(20261216);
    const char bytes[] = {'!', 'a', '+', '\\', '\0', '\xff'};
    for (int round = 0; round < 20000; ++round) {
        const size_t size = std::uniform_int_distribution<size_t>(2, 60)(random);
        std::string line(size + WZEntryList::Lines::C_Slack, 'x');
        const int odds = std::uniform_int_distribution<int>(1, 40)(random);
        for (char& c : line)
            if (std::uniform_int_distribution<int>(0, odds)(random) == 0)
                c = bytes[std::uniform_int_distribution<size_t>(0, sizeof bytes - 1)(random)];
        line[0] = '!';
        size_t expected = size;
        for (size_t i = 1; i < size; ++i)
            if (line[i] == '!') {
                expected = i;
                break;
            }
        ASSERT_EQ(expected, WZEntryList::Lines::tag_end(line.data(), size)) << "size " << size << ": " << line;
    }
}

// The fast field writer gives, byte for byte, the line the general writer
// gives for the tag make_ctag makes: plain and escaped prefixes, keys and
// values, empty ones, and lines on both sides of the longest made on the
// stack.
TEST_F(EntryTest, TheFastFieldWriterWritesTheGeneralWritersLine)
{
    struct Row
    {
        const char* name;
        std::string prefix;
        const char* key;
        std::string value;
        bool plainValue;
    };
    const Row rows[] = {
        {"plain", "WZDBObject", "K", "value", false},
        {"plain value copied as it is", "WZDBObject", "CT", "20261214120000000000000", true},
        {"no prefix", "", "K", "v", false},
        {"empty value", "WZDBObject", "K", "", false},
        {"empty plain value, no prefix", "", "K", "", true},
        {"value escaped", "D", "K", std::string("a\\b\nc\rd\0e!", 10), false},
        {"key escaped", "D", "a\\b\nc\rd", "v", false},
        {"prefix escaped", std::string("p\\q\n\0r\r", 8), "K", "v", false},
        {"bangs in the key and value", "D", "key!bang", "!v!", false},
        {"longest on the stack", "D", "K", std::string(252, 'v'), false},
        {"one byte longer", "D", "K", std::string(253, 'v'), false},
        {"long value", "D", "K", std::string(600, 'v'), false},
        {"long escaped value", "D", "K", std::string(300, '\\') + "\n", false},
        {"long plain value", "D", "K", std::string(300, '7'), true},
        {"long prefix, escaped key", std::string(300, 'p'), "a\\b", "v\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string tag;
        WZObject::make_ctag(row.prefix, row.key, tag);
        std::ostringstream general;
        std::ostringstream fast;
        EXPECT_EQ(WZErrC_ok, WZSerialisationEntry::write_tagged_field(tag, row.value, general));
        EXPECT_EQ(WZErrC_ok, WZSerialisationEntry::write_field(fast, row.prefix, row.key, row.value.data(),
                                                               row.value.size(), row.plainValue));
        EXPECT_EQ(general.str(), fast.str());
    }
}

// The address checker's own question, present only when its run-time is
// linked: found without the build's answer, which is what is checked here.
extern "C" int __asan_address_is_poisoned(const volatile void* address) __attribute__((weak));

// Entries are kept for reuse only where nothing watches them: under the
// address checker an entry given back to the pool, or deleted, goes back to
// the heap at once, so that a use of it is reported rather than read from
// the pool.
TEST(EntryPool, UnderTheAddressCheckerAFreedEntryIsWatched)
{
    if (__asan_address_is_poisoned == nullptr) {
        EXPECT_FALSE(C_AddressSanitizer) << "the build says the checker is on, but its run-time is not linked";
        GTEST_SKIP() << "built without AddressSanitizer";
    }
    EXPECT_TRUE(C_AddressSanitizer) << "the build does not know that the checker is on";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto* entry = new WZSerialisationEntry();
        const void* block = entry;
        delete entry;
        EXPECT_NE(0, __asan_address_is_poisoned(block)) << "the freed block is kept out of the checker's sight";
        WZSerialisationEntry* spare = WZEntryList::fresh_entry();
        block = spare;
        WZEntryList::recycle_entry(spare);
        EXPECT_NE(0, __asan_address_is_poisoned(block)) << "the recycled entry is kept out of the checker's sight";
    }
}
