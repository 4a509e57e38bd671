// The tagged text form: blocks, member kinds, kept entries, escaping and line ends.
#include "tests/LibObject/objtestclasses.h"

#include "LibObject/object/wzmodobject.h"
#include "LibObject/object/wzserialisationentry.h"

#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "tests/common/wztest.h"

#include <functional>
#include <memory>

namespace {

// Builds one item that sets each member kind TstItem writes, so a single round trip covers them
// all. C_SampleText is its exact written form: change a value here and the text must change with
// it. The caller owns the returned item and has to delete it; the tests hold it in a unique_ptr.
TstItem* make_sample()
{
    TstItem* item = new TstItem();
    item->m_count = 7;
    item->m_ratio = 0.5;
    item->m_flag = true;
    item->m_name = "Ann";
    // The three parts are written as "12/3/-1/". WZId(5) below comes out as "5/-1/-1/", so parts
    // that are not given stand as -1.
    item->m_ref = WZId(12, 3, -1);
    item->m_numbers = {1, 2};
    item->m_links = {WZId(5)};
    // The "!" inside the value is written without escaping, as "!W!a!b": the tag ends at the first
    // "!" after it, and whatever follows belongs to the value.
    item->m_words = {"a!b"};
    TstItem* child = new TstItem();
    child->m_count = 1;
    item->m_children.push_back(child);
    item->m_texts.push_back(new std::string("t"));
    item->m_map.add(new std::string("v"), "k");
    item->m_values.push_back(new double(2.5));
    // The leading brace makes this the awkward case for a raw line. It has to be written as
    // "\{raw", because a bare "{" line would be taken as the start of a block.
    item->m_lines.push_back(new std::string("{raw"));
    return item;
}

// The lines stand in the order in which members are written, and the tests compare them byte for
// byte. The child block shows what an almost empty item gives: its number, flag, name and
// reference appear even at their defaults, while its empty lists and map write no line at all.
const char* const C_SampleText = "{TstItem\n"
                                 "!N!7\n"
                                 "!R!0.5\n"
                                 "!F!1\n"
                                 "!Name!Ann\n"
                                 "!Ref!12/3/-1/\n"
                                 "!Num!1\n"
                                 "!Num!2\n"
                                 "!Link!5/-1/-1/\n"
                                 "!W!a!b\n"
                                 "@C\n"
                                 "{TstItem\n"
                                 "!N!1\n"
                                 "!R!0\n"
                                 "!F!0\n"
                                 "!Name!\n"
                                 "!Ref!-1/-1/-1/\n"
                                 "}\n"
                                 "!T!t\n"
                                 "!M!k=v\n"
                                 "!V!2.5\n"
                                 "\\{raw\n"
                                 "}\n";

// An adaptor that hands over a fixed text and records what it is given.
class RecordingSrl : public WZSrl
{
public:
    explicit RecordingSrl(std::string text)
        : m_text(std::move(text))
    {
    }
    // Takes the stream to its end, so m_received gets exactly the bytes the caller offered for one
    // value, and its size tells how often the adaptor was called.
    int read(std::istream& in) override
    {
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m_received.push_back(all);
        return WZErrC_ok;
    }
    // Hands out the text as it is, with backslashes and line feeds unescaped. Escaping is left to
    // serialise_value, which is how a test can tell whether it happens once, twice or not at all.
    int write(std::ostream& out, int) const override
    {
        out << m_text;
        return WZErrC_ok;
    }
    std::string m_text;
    std::vector<std::string> m_received;
};

// Writes its value but does not read it back: a read copy holds the default
// and keeps the line as an unhandled entry, so its text differs.
class TstLossy : public WZObject
{
public:
    TstLossy() { register_wzobject(); }
    void register_wzobject() override { register_objectname("TstLossy", create_wzobject); }
    // With a TstLossy as source the copy keeps m_value; with a null source, or one of another
    // class, dynamic_cast gives null and a default object is made. Cloning therefore preserves the
    // value while reading from text loses it.
    static int create_wzobject(WZObject*& out, const WZObject* source)
    {
        const TstLossy* lossy = dynamic_cast<const TstLossy*>(source);
        out = lossy != nullptr ? new TstLossy(*lossy) : new TstLossy();
        return WZErrC_ok;
    }
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override
    {
        // The member step runs only when writing. On reading nobody claims the V line, so it stays
        // among the kept entries and is written again after the member: a value of 5 comes back as
        // "!V!0" followed by "!V!5".
        if (in == nullptr)
            WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "V", WZSrlValue<int>(m_value)));
        return WZObject::serialise(in, out, "WZObject", flags);
    }
    int m_value = 0;
};

// Raises a warning where it is told to: writing or reading its block, or
// writing a member through an adaptor.
class TstWarning : public WZObject
{
public:
    enum Where { E_None, E_Write, E_Read, E_Member };
    TstWarning() { register_wzobject(); }
    void register_wzobject() override { register_objectname("TstWarning", create_wzobject); }
    // The source can be ignored because the class has no state of its own in each object; where to
    // fail is held in static fields.
    static int create_wzobject(WZObject*& out, const WZObject*)
    {
        out = new TstWarning();
        return WZErrC_ok;
    }
    // Overrides only write, which is enough because serialise uses this adaptor only when there is
    // an output stream.
    struct WarningSrl : WZSrl
    {
        int write(std::ostream&, int) const override { return TstWarning::raise(); }
    };
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override
    {
        // Fails before any member or base step has run, so the raised value has to travel up
        // through the block reader or writer alone. E_Member tests the longer way, through
        // serialise_object.
        if ((s_where == E_Write && out != nullptr) || (s_where == E_Read && in != nullptr))
            return raise();
        if (s_where == E_Member && out != nullptr) {
            WarningSrl member;
            WZ_RETURN_ON_WARN(serialise_object(in, out, prefix, "M", member));
        }
        return WZObject::serialise(in, out, "WZObject", flags);
    }
    // Keeps the value wzwarning returned, so that a test can require that very value from the
    // outermost call and not just some failure.
    static int raise()
    {
        s_raised = wzwarning(WZErrC_Error, WZ_HERE, "%s", "refused");
        return s_raised;
    }
    static Where s_where;
    static int s_raised;
};

// Static, because the reader makes its own TstWarning from the text and a test has no chance to
// set a field on it first. Whoever sets this must put it back to E_None, or later uses of the
// class fail too.
TstWarning::Where TstWarning::s_where = TstWarning::E_None;
int TstWarning::s_raised = 0;

// Its create function makes nothing and does not say so.
class TstNothing : public WZObject
{
public:
    TstNothing() { register_wzobject(); }
    void register_wzobject() override { register_objectname("TstNothing", create_wzobject); }
    // Reports success with a null object, so the caller can notice the failure only by looking at
    // the pointer.
    static int create_wzobject(WZObject*& out, const WZObject*)
    {
        out = nullptr;
        return WZErrC_ok;
    }
};

} // namespace

using SerialiseTest = ObjTest;

// The self test returns 1 for a pass and 0 for a failure. Here the read copy writes two V lines
// where the original writes one, so the comparison fails, while the clone, made by the copy
// constructor, still holds 5 and is not reported.
TEST_F(SerialiseTest, TheSelfTestReportsAReadCopyThatDiffers)
{
    TstLossy lossy;
    lossy.m_value = 5;
    std::ostringstream log;
    EXPECT_EQ(0, lossy.selftest_serialisation(true, 0, &log, nullptr));
    EXPECT_NE(std::string::npos, log.str().find("Read Object TstLossy\n{TstLossy\n!V!0\n!V!5\n}\n"));
    EXPECT_NE(std::string::npos, log.str().find("Read object TstLossy failed equality test.\n"));
    EXPECT_EQ(std::string::npos, log.str().find("Cloned object TstLossy failed"));
    // Without the comparison the same round trip passes.
    EXPECT_EQ(1, lossy.selftest_serialisation(false, 0, nullptr, nullptr));
    // Running without a log stream must not leave a log file of this name behind.
    EXPECT_FALSE(wz_file_exists("wzclassST.txt"));
}

TEST_F(SerialiseTest, EveryMemberKindWritesItsLinesAndReadsBackEqual)
{
    std::unique_ptr<TstItem> item(make_sample());
    EXPECT_EQ(C_SampleText, write_text(*item));

    std::unique_ptr<TstItem> back(read_text<TstItem>(C_SampleText));
    ASSERT_NE(nullptr, back);
    // With no kept entries, each line of the sample was claimed by a member. Without this check a
    // line nobody read could go unnoticed, since kept entries are written back as well.
    EXPECT_EQ(0, back->get_nserentries());
    EXPECT_TRUE(*item == *back);
    EXPECT_EQ(C_SampleText, write_text(*back));
}

// Follows entries that no member claims through reading, writing and reading again. The first N
// line sets the count to 3 and the second is kept as an entry. The lone "!" is too short to be a
// field and so counts as raw text, and the blank line between "@Member" and its block is part of
// the kept value.
TEST_F(SerialiseTest, UnknownEntriesAreKeptAndWrittenBackAfterTheMembers)
{
    const std::string text = "{TstItem\n"
                             "!Future!x!y\n"
                             "!N!3\n"
                             "!N!4\n"
                             "plain raw line\n"
                             "@Member\n"
                             "\n"
                             "{Unknown\n"
                             "!a!1\n"
                             "}\n"
                             "!\n"
                             "}\n";
    std::unique_ptr<TstItem> item(read_text<TstItem>(text));
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(3, item->m_count);
    // The second N, the unknown field and member block stay; the raw lines
    // are taken by the free-text member.
    ASSERT_EQ(3, item->get_nserentries());
    EXPECT_EQ("Future", item->get_serentry(0)->get_tag());
    EXPECT_EQ("x!y", item->get_serentry(0)->get_value());
    EXPECT_EQ("N", item->get_serentry(1)->get_tag());
    EXPECT_EQ(WZSerialisationEntry::E_TaggedClass, item->get_serentry(2)->get_entrytype());
    EXPECT_EQ("\n{Unknown\n!a!1\n}\n", item->get_serentry(2)->get_value());
    ASSERT_EQ(2, item->m_lines.size());
    EXPECT_EQ("plain raw line", *item->m_lines[0]);
    EXPECT_EQ("!", *item->m_lines[1]);

    const std::string written = write_text(*item);
    // Kept entries move behind the members but hold their order among themselves: Future came
    // before N in the input and now follows it. From here on the text is stable, as the second
    // write below shows.
    EXPECT_NE(std::string::npos, written.find("!Future!x!y\n!N!4\n@Member\n\n{Unknown\n!a!1\n}\n}\n"));
    std::unique_ptr<TstItem> again(read_text<TstItem>(written));
    ASSERT_NE(nullptr, again);
    EXPECT_TRUE(*item == *again);
    EXPECT_EQ(written, write_text(*again));

    // With the purge flag the kept entries are left out but stay in the object.
    WZObject::set_purge_unhandled(true);
    // The purge flag is static and so applies to all objects. It is switched off again before
    // anything is checked, so that a failed check cannot leave it on for later tests.
    const std::string purged = write_text(*item);
    WZObject::set_purge_unhandled(false);
    EXPECT_EQ(std::string::npos, purged.find("Future"));
    EXPECT_EQ(std::string::npos, purged.find("@Member"));
    EXPECT_EQ(3, item->get_nserentries());
}

TEST_F(SerialiseTest, CrLfLineEndsReadLikeLf)
{
    std::string crlf;
    // Puts a CR before each LF of the sample. Both texts must give equal objects, and writing goes
    // back to plain LF.
    for (const char* p = C_SampleText; *p; ++p) {
        if (*p == '\n')
            crlf += '\r';
        crlf += *p;
    }
    std::unique_ptr<TstItem> a(read_text<TstItem>(C_SampleText));
    std::unique_ptr<TstItem> b(read_text<TstItem>(crlf));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(C_SampleText, write_text(*b));
}

TEST_F(SerialiseTest, StringsRoundTripEveryByteExceptCrAndNul)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    // Of the 256 byte values, 254 are left: CR and NUL are dropped on the way through the text and
    // the others must survive.
    std::string expected;
    for (char c : all)
        if (c != '\r' && c != '\0')
            expected += c;

    TstItem item;
    item.m_name = all;
    // These values are easy to confuse once escaped. A line feed is written as backslash and n,
    // while a real backslash followed by n gets its backslash doubled, so the two stay apart. The
    // last value ends in a backslash, which must not swallow what comes after it.
    item.m_words = {all, "\\", "\n", "\\n", "x\\"};
    item.m_lines.push_back(new std::string(all));
    const std::string text = write_text(item);
    // One line per value: no raw LF or CR gets into the text.
    EXPECT_EQ(std::string::npos, text.find('\r'));
    std::unique_ptr<TstItem> back(read_text<TstItem>(text));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(expected, back->m_name);
    EXPECT_EQ((std::vector<std::string>{expected, "\\", "\n", "\\n", "x\\"}), back->m_words);
    ASSERT_EQ(1, back->m_lines.size());
    EXPECT_EQ(expected, *back->m_lines[0]);
}

TEST_F(SerialiseTest, AdaptorTextIsEscapedOnceLikeStringsAndReadsBackUnchanged)
{
    TstItem writer;
    RecordingSrl srl(std::string("a\\b\nc"));
    std::ostringstream out;
    EXPECT_FALSE(iswzwarn(writer.serialise_value(nullptr, &out, "", "X", srl)));
    EXPECT_EQ("!X!a\\\\b\\nc\n", out.str());

    TstItem reader;
    // TstItem has no member tagged X, so read_class leaves the line among the kept entries, where
    // the direct call to serialise_value below can find it.
    std::istringstream in("{TstItem\n" + out.str() + "}\n");
    EXPECT_FALSE(iswzwarn(reader.read_class(in, 0)));
    ASSERT_EQ(1, reader.get_nserentries());
    RecordingSrl receiver("");
    // The block has already been read from the stream; passing it here selects reading, and the
    // value comes from the kept entry. Taking the value also removes that entry, hence the count
    // of 0 at the end.
    EXPECT_FALSE(iswzwarn(reader.serialise_value(&in, nullptr, "", "X", receiver)));
    ASSERT_EQ(1u, receiver.m_received.size());
    EXPECT_EQ("a\\b\nc", receiver.m_received[0]);
    EXPECT_EQ(0, reader.get_nserentries());
}

TEST_F(SerialiseTest, BlockFindingAndClassNameFailures)
{
    // A row with a message expects a throw, and its result of -1 is not looked at. Lines before
    // the first "{" line are skipped, and if none comes the result is end of file. The class name
    // is everything after the brace, so "{ TstItem" looks for a name with a leading space, and the
    // message shows two spaces.
    struct Case
    {
        const char* text;
        int result;
        const char* message;
    } cases[] = {
        {"", WZErrC_okEndOfFile, nullptr},
        {"no block here\n!N!1\n}\n", WZErrC_okEndOfFile, nullptr},
        {"junk\n\n{TstOther\n!Base+V!5\n}\n", WZErrC_ok, nullptr},
        {"{ TstItem\n}\n", -1, "Could not identify object  TstItem"},
        {"{Nobody\n!a!b\n}\n", -1, "Could not identify object Nobody"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        WZObject* object = nullptr;
        if (c.message == nullptr) {
            EXPECT_EQ(c.result, WZObject::read_class(in, object, 0));
            EXPECT_EQ(c.result == WZErrC_ok, object != nullptr);
        } else {
            EXPECT_EQ(c.message, thrown_message([&] { return WZObject::read_class(in, object, 0); }));
            EXPECT_EQ(nullptr, object);
        }
        delete object;
    }

    std::istringstream in("{TstItem\n}\n");
    TstItem target;
    WZObject* created = nullptr;
    // The four-argument form needs exactly one target: a pointer to receive a new object, or an
    // existing object to fill. Giving neither or both is refused.
    EXPECT_EQ("Both inClass and outClass were nullptr.",
              thrown_message([&] { return WZObject::read_class(in, nullptr, nullptr, 0); }));
    EXPECT_EQ("Both inClass and outClass were supplied.",
              thrown_message([&] { return WZObject::read_class(in, &created, &target, 0); }));
}

TEST_F(SerialiseTest, ReadingOnAfterAnUnknownClassStartsAtTheNextBraceLine)
{
    // The unknown block's start line is consumed; its member block's start
    // line is then the next block, and its end line is passed over.
    std::istringstream in("{Nobody\n!a!1\n@m\n{TstOther\n!Base+V!4\n}\n}\n{TstItem\n!N!2\n}\n");
    WZObject* object = nullptr;
    EXPECT_EQ("Could not identify object Nobody", thrown_message([&] { return WZObject::read_class(in, object, 0); }));
    EXPECT_EQ(nullptr, object);
    get_wzerror()->clear_all();

    ASSERT_EQ(WZErrC_ok, WZObject::read_class(in, object, 0));
    std::unique_ptr<WZObject> first(object);
    ASSERT_NE(nullptr, dynamic_cast<TstOther*>(object));
    EXPECT_EQ(4, dynamic_cast<TstOther*>(object)->m_value);

    // The variable still holds the address of the first object, but first owns that object, so
    // overwriting the pointer here loses nothing.
    ASSERT_EQ(WZErrC_ok, WZObject::read_class(in, object, 0));
    std::unique_ptr<WZObject> second(object);
    ASSERT_NE(nullptr, dynamic_cast<TstItem*>(object));
    EXPECT_EQ(2, dynamic_cast<TstItem*>(object)->m_count);
    EXPECT_EQ(WZErrC_okEndOfFile, WZObject::read_class(in, object, 0));
}

// A block within an object's block that no member line opens (a "{" line
// among its own lines, which the writer never writes) is the object's
// damage: its read fails, and the next read starts after the line that
// closes the object's block, as every reader counts a block's extent; it
// never ends the object early, leaving its other lines to be read as what
// follows it.
TEST_F(SerialiseTest, ABlockNoMemberLineOpensIsTheObjectsDamageAndReadingGoesOnAfterIt)
{
    struct Case
    {
        const char* name;
        std::string inside;
        std::string message;
    };
    const Case cases[] = {
        {"a bare block", "{\n}\n", "A block within a record is opened by no member line."},
        {"a bare block of fields", "{\n!N!7\n}\n!N!8\n", "A block within a record is opened by no member line."},
        {"nested bare blocks", "{\n{\n}\n{TstOther\n}\n}\n", "A block within a record is opened by no member line."},
        {"a bare block after a member", "@m\n{TstOther\n}\n{\n}\n",
         "A block within a record is opened by no member line."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The damaged record has N 1 and the one after it N 2, so finding 2 below proves where
        // reading went on. In the row with fields, stopping at the inner "}" would leave "!N!8"
        // and the record's own "}" to be read as what follows.
        std::istringstream in("{TstItem\n!N!1\n" + c.inside + "}\n{TstItem\n!N!2\n}\n");
        WZObject* object = nullptr;
        EXPECT_EQ(c.message, thrown_message([&] { return WZObject::read_class(in, object, 0); }));
        delete object;
        get_wzerror()->clear_all();
        ASSERT_EQ(WZErrC_ok, WZObject::read_class(in, object, 0));
        std::unique_ptr<WZObject> next(object);
        ASSERT_NE(nullptr, dynamic_cast<TstItem*>(object));
        EXPECT_EQ(2, dynamic_cast<TstItem*>(object)->m_count);
        EXPECT_EQ(WZErrC_okEndOfFile, WZObject::read_class(in, object, 0));
    }
    // Never closed: the input ends within it.
    std::istringstream in("{TstItem\n!N!1\n{\n!N!3\n}\n");
    WZObject* object = nullptr;
    EXPECT_EQ("Could not find the end of the class marker.",
              thrown_message([&] { return WZObject::read_class(in, object, 0); }));
    // Frees whatever the failed read left in the pointer; if that is null, delete does nothing.
    delete object;
    get_wzerror()->clear_all();
}

TEST_F(SerialiseTest, ClassesWithoutCreateFunctionAreRefused)
{
    // Static, so the registration is made once and lasts until the program ends. The name is known
    // but has no create function, which gives a different message from an unknown name.
    static WZObjectPreReg noCreate("TstNoCreate", nullptr);
    std::istringstream in("{TstNoCreate\n}\n");
    WZObject* object = nullptr;
    EXPECT_EQ("No create function for TstNoCreate",
              thrown_message([&] { return WZObject::read_class(in, object, 0); }));
    EXPECT_EQ(nullptr, object);
}

TEST_F(SerialiseTest, ReadingIntoAnObjectTakesAnyRegisteredClassAndTruncatedBlocksEnd)
{
    // The block names another class; its entries are read by this object's serialise.
    TstItem item;
    // This block has no closing line either, yet it reads without error: the end of the input may
    // end the outermost block but not a member block, as the second half shows.
    std::istringstream in("{TstOther\n!N!9\n!Base+V!2\n");
    EXPECT_EQ(WZErrC_ok, item.read_class(in, 0));
    EXPECT_EQ(9, item.m_count);
    ASSERT_EQ(1, item.get_nserentries());
    EXPECT_EQ("Base+V", item.get_serentry(0)->get_tag());

    // A member block without its end fails; the entries read before stay.
    std::istringstream cut("{TstItem\n!N!4\n@C\n{TstItem\n!N!1\n");
    TstItem partial;
    EXPECT_EQ("Could not find the end of the class marker.",
              thrown_message([&] { return partial.read_class(cut, 0); }));
    // N is still an entry and was not taken by its member: lines are collected first and handed to
    // the members afterwards, and the cut member block stopped the read before that.
    ASSERT_EQ(1, partial.get_nserentries());
    EXPECT_EQ("N", partial.get_serentry(0)->get_tag());
}

TEST_F(SerialiseTest, BaseMembersUseTheirPrefixAndTheBareTagFallback)
{
    TstOther writer;
    writer.m_value = 5;
    writer.m_prefix = "Old";
    const std::string text = write_text(writer);
    EXPECT_EQ("{TstOther\n!Old+V!5\n}\n", text);

    // The text has the tag "Old+V" while this reader looks for V under its own prefix. Without the
    // fallback there is no match, so 77 stays and the line is kept. With m_fallback set, the same
    // line is accepted by its bare tag V and gives 5.
    TstOther strict;
    strict.m_value = 77;
    std::istringstream in1(text);
    EXPECT_FALSE(iswzwarn(strict.read_class(in1, 0)));
    EXPECT_EQ(77, strict.m_value); // no default: left as it was
    EXPECT_EQ(1, strict.get_nserentries());

    TstOther lenient;
    lenient.m_fallback = true;
    std::istringstream in2(text);
    EXPECT_FALSE(iswzwarn(lenient.read_class(in2, 0)));
    EXPECT_EQ(5, lenient.m_value);
    EXPECT_EQ(0, lenient.get_nserentries());

    std::string ctag;
    WZObject::make_ctag("", "T", ctag);
    EXPECT_EQ("T", ctag);
    WZObject::make_ctag("P", "T", ctag);
    EXPECT_EQ("P+T", ctag);
    // Everything up to the last "+" goes, so nested prefixes are removed in one call.
    EXPECT_EQ("T", WZObject::strip_prefix("A+B+T"));
    EXPECT_EQ("T", WZObject::strip_prefix("T"));
}

TEST_F(SerialiseTest, StringHelpersAssignCompareAndSelfTest)
{
    std::unique_ptr<TstItem> sample(make_sample());
    std::string text;
    EXPECT_EQ(WZErrC_ok, sample->object_to_string(text, 0));
    EXPECT_EQ(C_SampleText, text);

    WZObject* made = nullptr;
    // Only the first block is read. The NUL and the second block behind it change neither the
    // result nor the object.
    EXPECT_EQ(WZErrC_ok, WZObject::object_from_string(text + std::string(1, '\0') + "{TstOther\n}\n", made, 0));
    std::unique_ptr<WZObject> owner(made);
    ASSERT_NE(nullptr, dynamic_cast<TstItem*>(made));
    EXPECT_TRUE(*sample == *dynamic_cast<TstItem*>(made));
    WZObject* none = nullptr;
    EXPECT_EQ(WZErrC_okEndOfFile, WZObject::object_from_string("nothing", none, 0));
    EXPECT_EQ(nullptr, none);

    TstItem target;
    target.m_count = 99;
    // Assigning replaces the old state: the count goes from 99 to 7. Changing one member
    // afterwards must be enough to make the comparison fail.
    EXPECT_EQ(WZErrC_ok, target.derived_assign(*sample, 0));
    EXPECT_TRUE(target.derived_compare(*sample, 0));
    EXPECT_EQ(7, target.m_count);
    target.m_count = 8;
    EXPECT_FALSE(target.derived_compare(*sample, 0));

    std::ostringstream log;
    EXPECT_EQ(1, sample->selftest_serialisation(true, 0, &log, nullptr));
    EXPECT_NE(std::string::npos, log.str().find("Original Object TstItem\n{TstItem\n"));
    EXPECT_NE(std::string::npos, log.str().find("Cloned Object TstItem\n"));
    // A plain WZObject has no entry in the class index, so the self test gives up at once with 0
    // and logs only the reason.
    WZObject root;
    std::ostringstream rootLog;
    EXPECT_EQ(0, root.selftest_serialisation(true, 0, &rootLog, nullptr));
    EXPECT_EQ("Object not registered in class index.\n", rootLog.str());
}

TEST_F(SerialiseTest, AFailedStreamIsReportedForEveryWriter)
{
    TstItem item;
    item.m_name = "x";
    std::ostringstream out;
    // The stream is bad before the first byte, and stream exceptions are not enabled, so the
    // failure shows only if each writer checks the stream state itself.
    out.setstate(std::ios::badbit);
    EXPECT_EQ("Write operation failed.", thrown_message([&] { return item.write_class(out, 0); }));
    EXPECT_EQ("Write operation failed.",
              thrown_message([&] { return WZSerialisationEntry::write_tagged_field("a", "b", out); }));
    EXPECT_EQ("Write operation failed.",
              thrown_message([&] { return WZSerialisationEntry::write_raw_data("a", out); }));
    EXPECT_EQ("Write operation failed.",
              thrown_message([&] { return WZSerialisationEntry::write_field(out, "p", "k", "b", 1); }));
    WZSerialisationEntry member;
    member.set_entrytype(WZSerialisationEntry::E_TaggedClass);
    member.set_tag("m");
    member.set_value("{X\n}\n");
    EXPECT_EQ("Write operation failed.", thrown_message([&] { return member.write_entry(out); }));
}

// A step that fails is the failure of the block it is part of, also when a
// handler takes the error record on the way: with no record left pending,
// the failure must still not read as success.
TEST_F(SerialiseTest, AFailedStepStaysAFailureWhenAHandlerTakesTheRecord)
{
    const TstWarning registered; // the class is known to the reader
    struct Row
    {
        const char* name;
        TstWarning::Where where;
        std::function<int()> run;
    };
    const Row rows[] = {
        {"writing the block", TstWarning::E_Write,
         [] {
             std::ostringstream out;
             return TstWarning().write_class(out, 0);
         }},
        {"reading the block", TstWarning::E_Read,
         [] {
             std::istringstream in("{TstWarning\n}\n");
             std::unique_ptr<WZObject> made;
             return WZObject::read_class(in, made, 0);
         }},
        {"writing a member", TstWarning::E_Member,
         [] {
             std::ostringstream out;
             return TstWarning().write_class(out, 0);
         }},
        {"copying through the text", TstWarning::E_Write,
         [] {
             TstWarning copy;
             return copy.derived_assign(TstWarning(), 0);
         }},
    };
    for (const Row& row : rows) {
        for (const bool withTaker : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (withTaker ? ", a handler taking the record" : ""));
            get_wzerror()->clear_all();
            wztest::RecordTaker taker(wztest::RecordTaker::E_OnAppend);
            if (withTaker)
                get_wzerror()->add_handler(&taker);
            // Set only around the run, so that nothing outside the tested step raises a warning.
            TstWarning::s_where = row.where;
            const int result = row.run();
            TstWarning::s_where = TstWarning::E_None;
            // Called in both passes, also when the taker was not added. It must come before the
            // end of the loop body, where taker is destroyed and the error object would be left
            // with a dangling pointer.
            get_wzerror()->remove_handler(&taker);
            EXPECT_NE(WZErrC_ok, result);
            EXPECT_EQ(TstWarning::s_raised, result);
            EXPECT_TRUE(iswzwarn(result)) << result;
            EXPECT_EQ(withTaker ? 1 : 0, taker.taken());
        }
    }
}

// A step that finds its failure itself (a null where an object must be, a
// value it refuses) stays a failure when the record is taken as soon as it
// is raised, as a handler that shows and forgets errors does, or when
// nothing was raised at all.
TEST_F(SerialiseTest, AFailureFoundOnTheWayStaysAFailureWhenItsRecordIsTaken)
{
    const TstNothing registered; // the class is known to the reader
    struct Row
    {
        const char* name;
        std::function<int()> run;
    };
    const Row rows[] = {
        {"reading a class whose create function makes nothing",
         [] {
             std::istringstream in("{TstNothing\n}\n");
             std::unique_ptr<WZObject> made;
             // read_class can report a failure by throwing; the macro lets the row hand it back as
             // a value that the common checks below can test.
             return WZ_CATCH_VALUE(WZObject::read_class(in, made, 0));
         }},
        {"reading a map value without '='",
         [] {
             TstItem holder;
             // A map line needs the form key=value, as in "k=v"; "broken" has no "=" to split at.
             std::istringstream in("{TstItem\n!K!broken\n}\n");
             (void)holder.read_class(in, 0); // fails as the step below does; that step is the one looked at
             WZPtrArrayIndex<std::string, std::string> map(true);
             return WZ_CATCH_VALUE(holder.serialise_string_maparray(&in, nullptr, "", "K", map, true));
         }},
        {"recording the baseline of an unregistered object",
         [] {
             WZModObject mod;
             // A plain WZObject is not a registered class, and that is what record_baseline has to
             // refuse.
             WZObject root;
             return WZ_CATCH_VALUE(mod.record_baseline(&root));
         }},
    };
    for (const Row& row : rows) {
        for (const bool withTaker : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (withTaker ? ", a handler taking the record" : ""));
            get_wzerror()->clear_all();
            wztest::RecordTaker taker(wztest::RecordTaker::E_OnRaise);
            if (withTaker)
                get_wzerror()->add_handler(&taker);
            const int result = row.run();
            get_wzerror()->remove_handler(&taker);
            EXPECT_NE(WZErrC_ok, result);
            EXPECT_TRUE(iswzwarn(result)) << result;
        }
    }
}
