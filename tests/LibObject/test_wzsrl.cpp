// Serialiser adaptors: defaults, value forms, containers and their failures.
#include "tests/LibObject/objtestclasses.h"

#include "LibCore/textstr/wzwhitespace.h"
#include "LibObject/object/wzserialisationentry.h"

#include <climits>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Reads one adaptor from a block holding the given field lines.
template <class Bind>
int read_fields(const std::string& lines, Bind bind)
{
    // The lines are wrapped in a TstItem block, so "!X!8\n" becomes "{TstItem\n!X!8\n}\n".
    // Non-empty input must end in a line break, or the closing brace would join the last field.
    TstItem holder;
    std::istringstream in("{TstItem\n" + lines + "}\n");
    (void)holder.read_class(in, 0); // members of TstItem take nothing tagged "X": the binding is looked at
    // The binding runs on the same holder and stream, after read_class has gone over the block.
    return bind(holder, in);
}

// The forwarding reference lets callers pass a temporary adaptor. A null input with a non-null
// output selects writing; the readers pass the two the other way round.
template <class Srl>
std::string write_fields(Srl&& srl)
{
    TstItem holder;
    std::ostringstream out;
    (void)holder.serialise_value(nullptr, &out, "", "X", srl); // the text written is looked at
    return out.str();
}

} // namespace

using SrlTest = ObjTest;

TEST_F(SrlTest, ValuesWithADefaultWriteNothingAtItAndResetToItWhenMissing)
{
    // The value equals its default of -1 here, so no line is written. Once it is 4, the line
    // appears.
    int value = -1;
    EXPECT_EQ("", write_fields(WZSrlValue<int>(value, -1)));
    value = 4;
    EXPECT_EQ("!X!4\n", write_fields(WZSrlValue<int>(value, -1)));

    // Missing line: back to the default; without a default the member stays.
    read_fields("", [&](TstItem& h, std::istream& in) {
        return h.serialise_value(&in, nullptr, "", "X", WZSrlValue<int>(value, -1));
    });
    EXPECT_EQ(-1, value);
    value = 4;
    // The missing line is reported as WZErrC_okEndOfFile, and with no default to fall back on the
    // member keeps its 4.
    EXPECT_EQ(WZErrC_okEndOfFile, read_fields("", [&](TstItem& h, std::istream& in) {
                  return h.serialise_value(&in, nullptr, "", "X", WZSrlValue<int>(value));
              }));
    EXPECT_EQ(4, value);

    // An adaptor without a default never counts as being at it. After set_default(4) the member's
    // 4 matches.
    WZSrlValue<int> late(value);
    EXPECT_FALSE(late.is_default());
    late.set_default(4);
    EXPECT_TRUE(late.is_default());
}

TEST_F(SrlTest, ValueTextsReadAsStreamInputReadsThem)
{
    // Each value starts at 5 to separate two outcomes: blank text leaves the 5, while text that
    // holds no number stores 0. Numbers beyond the range of int end at its nearest limit, and
    // trailing letters are ignored after the digits.
    struct IntCase
    {
        const char* text;
        int before;
        int after;
    } ints[] = {
        {"12", 5, 12},
        {"-7", 5, -7},
        {"  42xyz", 5, 42},
        {"+3", 5, 3},
        {"abc", 5, 0},
        {"", 5, 5},
        {"   ", 5, 5},
        {"-", 5, 0},
        {"99999999999", 5, INT_MAX},
        {"-99999999999", 5, INT_MIN},
        {"123456789", 5, 123456789},
        {"0012", 5, 12},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        int value = c.before;
        WZSrlValue<int> srl(value);
        srl.read_text(c.text);
        EXPECT_EQ(c.after, value);
        // The same as a plain stream.
        int expected = c.before;
        // The stream starts from the same earlier value, so a text that leaves the member alone is
        // compared correctly too.
        std::istringstream(c.text) >> expected;
        EXPECT_EQ(expected, value);
    }

    // Values start at 9.0, which only the empty text leaves in place. An unfinished exponent as in
    // "1e" fails as a whole and gives 0, not 1.
    struct DoubleCase
    {
        const char* text;
        double after;
    } doubles[] = {
        {"0.5", 0.5},      {"1.23457e+06", 1234570.0},
        {"-2", -2.0},      {"1e", 0.0},
        {"x", 0.0},        {"", 9.0},
        {".5", 0.5},       {"5.", 5.0},
        {"1e400", 0.0},    {"inf", 0.0},
        {"3.25abc", 3.25},
    };
    for (const DoubleCase& c : doubles) {
        SCOPED_TRACE(c.text);
        double value = 9.0;
        WZSrlValue<double>(value).read_text(c.text);
        double expected = 9.0;
        std::istringstream(c.text) >> expected;
        EXPECT_EQ(expected, value);
        // For a number too large for a double, only agreement with the stream counts, so the
        // table's 0.0 is not compared.
        if (std::string(c.text) != "1e400") {
            EXPECT_EQ(c.after, value);
        }
    }

    // There is no table for bool; the stream alone decides. Starting from true makes it visible
    // whether a text stored false or left the member alone.
    for (const char* text : {"0", "1", "2", "", "x", " 1"}) {
        SCOPED_TRACE(text);
        bool value = true;
        WZSrlValue<bool>(value).read_text(text);
        bool expected = true;
        std::istringstream(text) >> expected;
        EXPECT_EQ(expected, value);
    }

    // A char takes the first character that is not white space; a blank text leaves it.
    char state = 'N';
    WZSrlValue<char>(state, 'N').read_text("  D");
    EXPECT_EQ('D', state);
    state = 'Q';
    WZSrlValue<char>(state).read_text(" ");
    EXPECT_EQ('Q', state);
}

TEST_F(SrlTest, ValueFormsAreThoseOfStreamOutput)
{
    // Doubles are written with the six significant digits of default stream output: 100000 fits
    // and stays plain, 1000000 turns to exponent form, and 1234567.5 is rounded to 1.23457e+06.
    // Negative zero keeps its sign.
    struct Case
    {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "!X!0.1\n"}, {100000, "!X!100000\n"}, {1000000, "!X!1e+06\n"}, {1234567.5, "!X!1.23457e+06\n"},
        {-0.0, "!X!-0\n"}, {1e-7, "!X!1e-07\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = c.value;
        EXPECT_EQ(c.text, write_fields(WZSrlValue<double>(value)));
    }
    bool flag = true;
    EXPECT_EQ("!X!1\n", write_fields(WZSrlValue<bool>(flag)));
    char state = 'D';
    EXPECT_EQ("!X!D\n", write_fields(WZSrlValue<char>(state)));
    // Each of the three parts of an id is followed by a slash, the last one included.
    WZId id(12, 3, -1);
    EXPECT_EQ("!X!12/3/-1/\n", write_fields(WZSrlValue<WZId>(id)));
    // INT_MIN has no positive counterpart in int, so a writer that negates first would overflow on
    // it.
    int minimum = INT_MIN;
    EXPECT_EQ("!X!-2147483648\n", write_fields(WZSrlValue<int>(minimum)));

    // Read back through the same path.
    double back = 0;
    // The written form loses digits: what was 1234567.5 comes back as 1234570.
    read_fields("!X!1.23457e+06\n", [&](TstItem& h, std::istream& in) {
        return h.serialise_value(&in, nullptr, "", "X", WZSrlValue<double>(back));
    });
    EXPECT_EQ(1234570.0, back);
}

TEST_F(SrlTest, VectorsAndValueArraysHoldOneLinePerElement)
{
    std::vector<int> numbers;
    EXPECT_EQ("", write_fields(WZSrlValueVector<int>(numbers)));
    numbers = {3, -1, 3};
    EXPECT_EQ("!X!3\n!X!-1\n!X!3\n", write_fields(WZSrlValueVector<int>(numbers)));
    // The vector still holds 3, -1, 3, and reading must replace these, not append. The line tagged
    // Y is passed over, while an empty value and "x" each still make an element, of value 0,
    // giving 8, 0, 0.
    read_fields("!X!8\n!Y!1\n!X!\n!X!x\n", [&](TstItem& h, std::istream& in) {
        return h.serialise_value(&in, nullptr, "", "X", WZSrlValueVector<int>(numbers));
    });
    EXPECT_EQ((std::vector<int>{8, 0, 0}), numbers);
    // With no lines at all the vector is emptied, unlike a single value without a default, which
    // stays as it was.
    read_fields("", [&](TstItem& h, std::istream& in) {
        return h.serialise_value(&in, nullptr, "", "X", WZSrlValueVector<int>(numbers));
    });
    EXPECT_TRUE(numbers.empty());

    std::vector<WZId> ids;
    // Parts missing from an id become 0, so "4" reads as 4, 0, 0, and an empty value makes a
    // default id.
    read_fields("!X!1/2/3/\n!X!4\n!X!\n", [&](TstItem& h, std::istream& in) {
        return h.serialise_value(&in, nullptr, "", "X", WZSrlValueVector<WZId>(ids));
    });
    EXPECT_EQ((std::vector<WZId>{WZId(1, 2, 3), WZId(4, 0, 0), WZId()}), ids);

    WZPtrArray<double> values(true);
    read_fields("!X!1.5\n!X!\n!X!oops\n", [&](TstItem& h, std::istream& in) {
        return h.serialise_value(&in, nullptr, "", "X", WZSrlValueArray<double>(values));
    });
    ASSERT_EQ(3, values.size());
    EXPECT_EQ(1.5, *values[0]);
    // The empty and the unreadable line took up elements of value 0, so both are written back as
    // "0".
    EXPECT_EQ("!X!1.5\n!X!0\n!X!0\n", write_fields(WZSrlValueArray<double>(values)));

    std::ostringstream out;
    // Index 3 is the first one past three elements, so this checks the upper bound.
    EXPECT_EQ("Index 3 out of range 3", thrown_message([&] { return WZSrlValueArray<double>(values).write(out, 3); }));
    // The earlier read emptied the vector, so it is refilled inside the expression to give the
    // message its size of 3.
    EXPECT_EQ("Index -1 out of range 3", thrown_message([&] {
                  WZSrlValueVector<int>(numbers = {1, 2, 3}).write(out, -1);
              }));
}

// A vector read from its lines is made its size at once: its elements in
// order, among lines of other tags and of the same tag under a prefix,
// and room for exactly them (not the doubling of one line at a time).
TEST_F(SrlTest, AVectorReadIsMadeItsSizeAtOnce)
{
    // Growth by doubling would leave room for 8 at 5 lines, 32 at 17 and 64 at 40, so these sizes
    // expose it. Sizes 1 and 2 would look right either way.
    for (const int n : {0, 1, 2, 5, 17, 40}) {
        SCOPED_TRACE(::testing::Message() << n << " lines");
        std::string lines = "!Y!1\n";
        std::vector<int> expected;
        for (int i = 0; i < n; ++i) {
            // Every third element is followed by two decoys: tag X under the prefix P, and a tag
            // that merely begins with X. Counting them when making room would give 9 instead of 5
            // for five lines.
            lines += "!X!" + std::to_string(i * 7 - 3) + "\n" + (i % 3 == 0 ? "!P+X!9\n!Xa!2\n" : "");
            expected.push_back(i * 7 - 3);
        }
        std::vector<int> numbers;
        read_fields(lines, [&](TstItem& h, std::istream& in) {
            return h.serialise_value(&in, nullptr, "", "X", WZSrlValueVector<int>(numbers));
        });
        EXPECT_EQ(expected, numbers);
        // Capacity must equal the element count, so both too much room and a later regrowth show
        // up here.
        EXPECT_EQ(expected.size(), numbers.capacity());
    }
}

TEST_F(SrlTest, ObjectArraysCreateElementsByClassAndRefuseOtherClasses)
{
    TstItem holder;
    // The middle block is a TstOther, which the child array does not take. Reading stops there:
    // the first child stays, and the third is never added.
    std::istringstream in("{TstItem\n@C\n{TstItem\n!N!1\n}\n@C\n{TstOther\n!Base+V!2\n}\n@C\n{TstItem\n!N!3\n}\n}\n");
    EXPECT_EQ("Object read failed.", thrown_message([&] { return holder.read_class(in, 0); }));
    ASSERT_EQ(1, holder.m_children.size());
    EXPECT_EQ(1, holder.m_children[0]->m_count);

    std::ostringstream out;
    // One child was kept, so index 1 is already out of bounds.
    EXPECT_EQ("Array index 1 out of bounds 1",
              thrown_message([&] { return WZSrlObjectArray<TstItem>(holder.m_children, 0).write(out, 1); }));

    // A member block whose class is unknown fails the enclosing read.
    TstItem unknown;
    // An unknown class name gives its own message, and no half-made element may remain in the
    // array.
    std::istringstream in2("{TstItem\n@C\n{Mystery\n}\n}\n");
    EXPECT_EQ("Could not identify object Mystery", thrown_message([&] { return unknown.read_class(in2, 0); }));
    EXPECT_EQ(0, unknown.m_children.size());
}

TEST_F(SrlTest, StringMapLinesReadBackUnchangedAtEverySave)
{
    // Each save used to escape the entries once more than the reader undoes,
    // so every save doubled their backslashes.
    const struct
    {
        const char* name;
        std::string line; // as it stands in the file
        // The value as held in memory. Two backslashes in the file stand for one here, and they
        // are taken as a pair first, so an n after them stays a letter and does not become a line
        // break.
        std::string value;
    } cases[] = {
        {"a backslash", "!X!k=a\\\\b\n", "a\\b"},
        {"a line break", "!X!k=a\\nb\n", "a\nb"},
        {"a backslash before n", "!X!k=a\\\\nb\n", "a\\nb"},
        {"a trailing backslash", "!X!k=x\\\\\n", "x\\"},
        {"a backslash in the name", "!X!c\\\\d=1\n", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text written by one pass is the input of the next, so any escaping that does not
        // cancel out would build up.
        std::string text = c.line;
        for (int save = 0; save < 3; ++save) {
            // A new map in each pass makes sure that nothing but the text is carried over.
            WZPtrArrayIndex<std::string, std::string> map(true);
            read_fields(text, [&](TstItem& h, std::istream& in) {
                return h.serialise_value(&in, nullptr, "", "X", WZSrlStringMapArray(map, true));
            });
            ASSERT_EQ(1, map.size());
            EXPECT_EQ(c.value, *map[0]);
            text = write_fields(WZSrlStringMapArray(map, true));
            EXPECT_EQ(c.line, text);
        }
    }
}

TEST_F(SrlTest, StringMapsKeepOneValuePerName)
{
    WZPtrArrayIndex<std::string, std::string> map(true);
    // Four lines leave three entries. Only the first "=" separates name from value, so a gets
    // "3=4", and a line without "=" is stored under an empty name.
    read_fields("!X!a=1\n!X!b=2\n!X!a=3=4\n!X!novalue\n", [&](TstItem& h, std::istream& in) {
        return h.serialise_value(&in, nullptr, "", "X", WZSrlStringMapArray(map, true));
    });
    ASSERT_EQ(3, map.size());
    EXPECT_EQ("2", *map.find_value("b"));
    EXPECT_EQ("3=4", *map.find_value("a"));
    EXPECT_EQ("novalue", *map.find_value(""));
    // With forcing, the repeated a is dropped from its first place and added again at the end, so
    // b is now written first.
    EXPECT_EQ("!X!b=2\n!X!a=3=4\n!X!=novalue\n", write_fields(WZSrlStringMapArray(map, true)));

    // Without forcing, a repeated name still leaves one element under it.
    read_fields("!X!a=1\n!X!b=2\n!X!a=3\n", [&](TstItem& h, std::istream& in) {
        return h.serialise_value(&in, nullptr, "", "X", WZSrlStringMapArray(map, false));
    });
    EXPECT_EQ("!X!a=3\n!X!b=2\n", write_fields(WZSrlStringMapArray(map, false)));

    std::ostringstream out;
    EXPECT_EQ("Array index 2 out of bounds 2.",
              thrown_message([&] { return WZSrlStringMapArray(map, true).write(out, 2); }));

    // The member operation refuses a value without "=".
    TstItem holder;
    // Reading the block itself raises no warning about the broken line; the refusal comes only
    // when the member operation below takes up the K lines.
    std::istringstream in("{TstItem\n!K!x=1\n!K!broken\n}\n");
    EXPECT_FALSE(iswzwarn(holder.read_class(in, 0)));
    WZPtrArrayIndex<std::string, std::string> direct(true);
    // Any message other than the marker for no exception passes, so the wording is left open.
    EXPECT_NE("<nothing thrown>",
              thrown_message([&] { return holder.serialise_string_maparray(&in, nullptr, "", "K", direct, true); }));
    // The pair read before the failure stays in the map.
    EXPECT_EQ("1", *direct.find_value("x"));
}

TEST_F(SrlTest, StringMembersHonourSkipEmpty)
{
    TstItem item;
    // Both strings are empty, yet only the name gets a line; the note is left out.
    item.m_note = "";
    item.m_name = "";
    const std::string text = write_text(item);
    EXPECT_NE(std::string::npos, text.find("!Name!\n"));
    EXPECT_EQ(std::string::npos, text.find("!Note!"));

    TstItem back;
    // Both members start with text, so it shows which one a missing line clears.
    back.m_note = "stale";
    back.m_name = "kept";
    std::istringstream in("{TstItem\n}\n");
    EXPECT_FALSE(iswzwarn(back.read_class(in, 0)));
    // As an empty note is not written, its missing line has to mean empty, or old text would
    // survive a load. The name is written even when empty, so a missing line leaves it alone.
    EXPECT_EQ("", back.m_note);
    EXPECT_EQ("kept", back.m_name);
}

TEST_F(SrlTest, ShortcutsGiveExactlyWhatStreamsAndTextUtilitiesGive)
{
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(99);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    // The exponents run past both ends of the normal range: products near -320 are subnormal, and
    // at 308 a mantissa above about 1.8 overflows to infinity.
    std::uniform_int_distribution<int> exponent(-320, 308);
    // Edge cases that random values would rarely hit, such as 999999.5, which rounds up to 1e+06
    // at six digits, and 5e-324, the smallest subnormal.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  0.1,
                                  1e-5,
                                  123456.0,
                                  999999.5,
                                  1e300,
                                  5e-324,
                                  1.0 / 3.0,
                                  std::numeric_limits<double>::infinity(),
                                  std::nan("")};
    for (int i = 0; i < 5000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    for (double value : values) {
        std::ostringstream stream;
        stream << value;
        std::string text;
        WZSrlValue<double>(value).write_text(text, 0);
        ASSERT_EQ(stream.str(), text) << value;
        double back = 0;
        WZSrlValue<double>(back).read_text(text);
        double streamed = 0;
        std::istringstream(text) >> streamed;
        // A NaN is unequal even to itself, so comparing it would fail although both sides agree.
        if (!std::isnan(streamed)) {
            ASSERT_EQ(streamed, back) << text;
        }
    }

    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 0 to 39, so empty text is covered too.
        std::string text(random() % 40, '\0');
        for (char& c : text)
            c = "ab\\n\r\n\0!{}"[random() % 10];
        std::string escaped;
        WZSerialisationEntry::append_escaped(escaped, text.data(), text.size());
        ASSERT_EQ(wz_stream_out(text), escaped);
        std::string unescaped;
        // This unescapes the raw text, not the escaped one, so stray and trailing backslashes are
        // covered as well.
        WZSerialisationEntry::append_unescaped(unescaped, text.data(), text.size());
        ASSERT_EQ(wz_stream_in(text), unescaped);
    }
}

TEST_F(SrlTest, ContainerAdaptorsDumpTheirKindAndBase)
{
    WZPtrArrayIndex<std::string, std::string> map(true);
    WZPtrArray<double> values(true);
    WZPtrArray<TstItem> items(true);
    struct Case
    {
        // The brace initialisation below binds this reference straight to a temporary adaptor,
        // which then lives as long as the array. Building the entries through a constructor would
        // leave it dangling.
        const WZSrl& srl;
        const char* title;
    } cases[] = {
        {WZSrlStringMapArray(map, true), "WZSrlStringMapArray"},
        {WZSrlValueArray<double>(values), "WZSrlValueArray"},
        {WZSrlObjectArray<TstItem>(items, 0), "WZSrlObjectArray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::ostringstream out;
        c.srl.dump(out, 0);
        const std::string text = out.str();
        // The title has to open the dump, as depth 0 adds no indent.
        EXPECT_EQ(0u, text.find(c.title)) << text;
        EXPECT_NE(std::string::npos, text.find("Base Class")) << text;
        // The four spaces matter: the titles also begin with WZSrl but stand at the start of the
        // line, so only a base class dumped one level deeper can match.
        EXPECT_NE(std::string::npos, text.find("    WZSrl")) << text;
    }
    std::ostringstream mapDump;
    WZSrlStringMapArray(map, true).dump(mapDump, 0);
    // Only the label is looked for, not the value printed with it.
    EXPECT_NE(std::string::npos, mapDump.str().find("forceUnique")) << mapDump.str();
}
