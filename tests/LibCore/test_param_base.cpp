// Parameters, options and positional values: values and their sources, tag
// entries, bound variables, switch texts and usage rows.
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparambase.h"
#include "LibCore/param/wzparamoption.h"
#include "LibCore/param/wzparamvalue.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sstream>
#include <string>
#include <vector>

namespace {

class ParamBaseTest : public ::testing::Test
{
protected:
    // A test that provokes an error leaves its record pending; clearing here keeps it from being
    // seen by the next test.
    void TearDown() override { get_wzerror()->clear_all(); }
};

// Copies the values out by index, so one comparison of vectors checks their number, order and text
// together.
std::vector<std::string> values_of(const WZParamBase& param)
{
    std::vector<std::string> values;
    for (int i = 0; i < param.get_nvalues(); ++i)
        values.push_back(param.get_value(i));
    return values;
}

TEST_F(ParamBaseTest, ValuesFromOneSourceAccumulateAndANewSourceReplacesThem)
{
    // The first flag after the description lets values accumulate. "a" and "b" share the source ""
    // and both stay; "c" arrives from "/etc/x.cfg", so the two older values are dropped before it
    // is stored.
    WZParamBase multi("System", "", true, false);
    multi.set_value("a", "");
    multi.set_value("b", "");
    EXPECT_EQ(values_of(multi), (std::vector<std::string>{"a", "b"}));
    multi.set_value("c", "/etc/x.cfg");
    EXPECT_EQ(values_of(multi), (std::vector<std::string>{"c"}));
    EXPECT_EQ(multi.get_latest_source(), "/etc/x.cfg");

    // Without that flag a second value replaces the first, even when both come from the same
    // source.
    WZParamBase single("maths", "", false, false);
    single.set_value("a", "file");
    single.set_value("b", "file");
    EXPECT_EQ(values_of(single), (std::vector<std::string>{"b"}));

    // One value is held, so index 0 is the only valid one; -1 and 1 both give "". An empty result
    // therefore does not tell a stored empty value from a missing one, and callers need
    // get_nvalues() for that.
    EXPECT_EQ(single.get_value(-1), "");
    EXPECT_EQ(single.get_value(single.get_nvalues()), "");
}

TEST_F(ParamBaseTest, StampChangesOnlyWhenTheValuesChange)
{
    WZParamBase single("maths", "", false, false);
    single.set_value("x", "a");
    // The update count is static and shared by the parameters. Take it before a change and hand it
    // to modified_since() afterwards; a reading taken too early would also count older changes.
    const long afterFirst = WZParamBase::get_update_count();
    single.set_value("x", "b");
    EXPECT_FALSE(single.modified_since(afterFirst)) << "same single value from another source";
    single.set_value("y", "b");
    EXPECT_TRUE(single.modified_since(afterFirst));

    // A flag option or a chosen form receives an empty value: no new stamp.
    WZParamBase flag("h", "", false, false);
    const long beforeFlag = WZParamBase::get_update_count();
    flag.set_value("", "");
    EXPECT_FALSE(flag.modified_since(beforeFlag));
    // The flag does hold its empty value, so the number of values, and not the stamp, tells that
    // it was given.
    EXPECT_EQ(flag.get_nvalues(), 1);

    // Clearing does not stamp.
    const long beforeClear = WZParamBase::get_update_count();
    single.clear_values();
    EXPECT_FALSE(single.modified_since(beforeClear));
    EXPECT_EQ(single.get_latest_source(), "");
}

TEST_F(ParamBaseTest, TagEntriesAreReplacedInPlaceOrAppended)
{
    WZParamBase system("System", "", true, false);
    // All three entries come from "f" on an accumulating parameter, so the tag k is held twice, at
    // index 0 and 2. Setting k to 9 rewrites both in place and leaves x=2 between them.
    system.set_value("k=1", "f");
    system.set_value("x=2", "f");
    system.set_value("k=3", "f");

    long stamp = WZParamBase::get_update_count();
    EXPECT_EQ(system.set_tag_value("k", "9"), WZErrC_ok);
    EXPECT_EQ(values_of(system), (std::vector<std::string>{"k=9", "x=2", "k=9"}));
    EXPECT_TRUE(system.modified_since(stamp));
    EXPECT_EQ(system.get_tag_value("k"), "9");

    // Taken afresh, because the change to 9 above has already moved the count past the first
    // reading.
    stamp = WZParamBase::get_update_count();
    system.set_tag_value("k", "9");
    EXPECT_FALSE(system.modified_since(stamp)) << "unchanged entries do not stamp";

    // No entry has the tag "new", so "new=" is appended as index 3. Its value reads as "", just
    // like that of an absent tag, so get_tag_value() alone cannot tell the two apart.
    system.set_tag_value("new", "");
    EXPECT_TRUE(system.modified_since(stamp));
    EXPECT_EQ(system.get_value(3), "new=");
    EXPECT_EQ(system.get_tag_value("new"), "");
    EXPECT_EQ(system.get_tag_value("absent"), "");
    EXPECT_EQ(system.get_latest_source(), "f") << "tag entries leave the source alone";
}

TEST_F(ParamBaseTest, TagValueReadsUpToTheFirstLineBreakAndKeepsLaterSeparators)
{
    // The split is made at the first '=' only: "a=b=c" gives tag a and value b=c. A line break
    // ends the value. Text without '=' becomes the value under an empty tag, which is also what
    // "=x" gives, so the two forms look alike after splitting.
    const struct
    {
        const char* entry;
        const char* tag;
        const char* value;
    } cases[] = {
        {"a=b=c", "a", "b=c"},
        {"a=first\nsecond", "a", "first"},
        {"plain", "", "plain"},
        {"=x", "", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string tag;
        std::string value;
        split_tag_value(c.entry, tag, value);
        EXPECT_EQ(tag, c.tag) << c.entry;
        EXPECT_EQ(value, c.value) << c.entry;
    }

    WZParamBase system("System", "", true, false);
    system.set_value("a=b=c", "");
    system.set_value("bare", "");
    EXPECT_EQ(system.get_tag_value("a"), "b=c");
    EXPECT_EQ(system.get_tag_value(""), "bare") << "an empty tag finds the entry without '='";
    EXPECT_EQ(system.get_tag_value("A"), "") << "tags are case-sensitive";
}

TEST_F(ParamBaseTest, TagOnASingleValueParameterThrowsAndChangesNothing)
{
    WZParamBase single("maths", "", false, false);
    single.set_value("/x", "");
    // Caught by hand, not with EXPECT_THROW, because the code and the system text of the thrown
    // record are checked too. FAIL() leaves the test at once if nothing is thrown.
    try {
        single.set_tag_value("k", "v");
        FAIL() << "expected a thrown error record";
    } catch (WZErrDetails& details) {
        EXPECT_EQ(details.get_code(), WZParam::WZErrC_ParamInvalid);
        EXPECT_EQ(details.get_details(WZErrAspectSystem),
                  "Attempting to set tag k, value v on single value param maths.");
    }
    // The refusal comes before any change, so the old value is still there.
    EXPECT_EQ(values_of(single), (std::vector<std::string>{"/x"}));
}

TEST_F(ParamBaseTest, AssignValuesFillsTheBoundVariablesOnlyWhenThereAreValues)
{
    std::string text = "unchanged";
    bool flag = false;
    // The option and the value are bound to the caller's variables, and assign_values() writes
    // through that binding. With no value held it writes nothing, so a variable keeps the default
    // it was given beforehand.
    WZParamOption flagOption("f", "", flag, "");
    WZParamValue textValue("maths", "", text, false);
    flagOption.assign_values();
    textValue.assign_values();
    EXPECT_FALSE(flag);
    EXPECT_EQ(text, "unchanged");

    // Copies keep the binding, as the parameter sets rely on.
    WZParamBase copy(textValue);
    // The source is a WZParamValue but the copy is a plain WZParamBase, so the binding has to live
    // in the base class. Only the copy receives a value, and text still changes.
    copy.set_value("/home/u/a.zavozar", "");
    copy.assign_values();
    EXPECT_EQ(text, "/home/u/a.zavozar");
    // For a bound bool the presence of a value counts, not its text: one empty value turns the
    // flag on.
    flagOption.set_value("", "");
    flagOption.assign_values();
    EXPECT_TRUE(flag);

    // Assigning replaces the contents of a bound array. "old" is gone afterwards and the size is
    // 2, not 3.
    WZPtrArray<std::string> owned(true);
    owned.push_back(new std::string("old"));
    WZParamValue list("files", "", owned, false);
    list.set_value("a", "");
    list.set_value("b", "");
    list.assign_values();
    ASSERT_EQ(owned.size(), 2);
    EXPECT_EQ(*owned[0], "a");
    EXPECT_EQ(*owned[1], "b");

    WZPtrArray<std::string> borrowed(false);
    WZParamValue shared("files", "", borrowed, false);
    shared.set_value("z", "");
    shared.assign_values();
    ASSERT_EQ(borrowed.size(), 1);
    EXPECT_EQ(*borrowed[0], "z");
}

// The environment belongs to the whole process, so the variables are unset around their use and
// cannot reach another test.
TEST_F(ParamBaseTest, EnvironmentVariableAddsAValueOnlyWhenSet)
{
    WZParamBase single("Editor", "", false, false);
    single.set_value("vi", "");
    ::unsetenv("WZTEST_PARAM_UNSET");
    single.set_environment_variable("WZTEST_PARAM_UNSET");
    EXPECT_EQ(values_of(single), std::vector<std::string>{"vi"});
    EXPECT_EQ(single.get_latest_source(), "");

    ::setenv("WZTEST_PARAM_EDITOR", "emacs", 1);
    const long before = WZParamBase::get_update_count();
    // The parameter is single-valued, and set_value() would have replaced "vi". This call appends
    // instead, giving two values, and records "Environment" as the source.
    single.set_environment_variable("WZTEST_PARAM_EDITOR");
    EXPECT_EQ(values_of(single), (std::vector<std::string>{"vi", "emacs"})) << "appended whatever the flags say";
    EXPECT_EQ(single.get_latest_source(), "Environment");
    EXPECT_TRUE(single.modified_since(before));
    ::unsetenv("WZTEST_PARAM_EDITOR");
}

TEST_F(ParamBaseTest, WriteValuesWritesOneLinePerValue)
{
    // Each line is the parameter name, '=' and the value. These values are tag entries themselves,
    // hence two '=' in a line; a reader has to cut at the first one to get "LastFile=/a" back
    // whole.
    WZParamBase system("System", "", true, false);
    system.set_value("LastFile=/a", "");
    system.set_value("NumLastFiles=5", "");
    std::ostringstream out;
    EXPECT_EQ(system.write_values(out), WZErrC_ok);
    EXPECT_EQ(out.str(), "System=LastFile=/a\nSystem=NumLastFiles=5\n");
}

TEST_F(ParamBaseTest, DumpMasksTheCloudTokens)
{
    WZParamBase system("System", "", true, false);
    system.set_value("GoogleAuthToken=secret-a", "");
    system.set_value("GoogleRefreshToken=secret-b", "");
    system.set_value("LastFile=/a", "");
    std::ostringstream out;
    out << system;
    const std::string text = out.str();
    // Both stored tokens contain "secret-", so one search covers them. The tag names must stay
    // visible; only the text behind them is masked.
    EXPECT_EQ(text.find("secret-"), std::string::npos) << text;
    EXPECT_NE(text.find("GoogleAuthToken="), std::string::npos);
    EXPECT_NE(text.find("LastFile=/a"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(text.rfind("WZParamBase\n", 0), 0u);
}

TEST_F(ParamBaseTest, SwitchTextAndMatching)
{
    const struct
    {
        // After the description come three flags, for several values, for taking an argument and
        // for being mandatory, and then the equivalent name. A name of one letter takes one dash
        // and a longer one two, so "--h" and "-help" both miss. An option without a name has no
        // switch and matches nothing, not even "".
        WZParamOption option;
        const char* switchText;
        std::vector<std::string> matches;
        std::vector<std::string> misses;
    } cases[] = {
        {WZParamOption("h", "", false, false, false, "help"), "-h|--help", {"-h", "--help"}, {"--h", "-help", "-H"}},
        {WZParamOption("System", "", true, true, false, ""), "--System ARG", {"--System"}, {"-System", "--system"}},
        {WZParamOption("o", "", false, true, false, ""), "-o ARG", {"-o"}, {"--o", "-o ARG"}},
        {WZParamOption("", "", false, false, false, ""), "", {}, {"", "-", "--"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switchText);
        EXPECT_EQ(c.option.get_switch(false), c.switchText);
        for (const std::string& argument : c.matches)
            EXPECT_TRUE(c.option.match_cmdline(argument)) << c.switchText << " / " << argument;
        for (const std::string& argument : c.misses)
            EXPECT_FALSE(c.option.match_cmdline(argument)) << c.switchText << " / " << argument;
    }
    // With true the text gets a trailing blank, so that usage lines can be joined piece by piece;
    // an empty switch stays empty and adds no stray blank.
    EXPECT_EQ(WZParamOption("h", "", false, false, false, "help").get_switch(true), "-h|--help ");
    EXPECT_EQ(WZParamOption("", "", false, false, false, "").get_switch(true), "");
}

TEST_F(ParamBaseTest, ExtractOptionTellsOptionsFromPositionalValues)
{
    const struct
    {
        // The dashes are removed only when their number fits the length of the name. "--h" and
        // "-help" come back whole, so they match no declared option and can be quoted as typed. An
        // empty result means a positional value: that covers "-5", "-12" and lone dashes. Attached
        // values are not cut off, so "--name=value" is looked up under that full text.
        const char* argument;
        const char* name;
    } cases[] = {
        {"--help", "help"},
        {"-h", "h"},
        {"--h", "--h"},
        {"-help", "-help"},
        {"-5", ""},
        {"-12", ""},
        {"-", ""},
        {"--", ""},
        {"file", ""},
        {"", ""},
        {"--System", "System"},
        {"--name=value", "name=value"},
        {"-xvalue", "-xvalue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZParamOption::extract_option(c.argument), c.name) << c.argument;
    }
}

TEST_F(ParamBaseTest, UsageRowsEndTheNameAtTheGivenColumn)
{
    const WZParamValue maths("maths", "Name of the maths DB file.", false, false);
    // The name is padded to end at column 25: 20 blanks and the 5 letters of "maths". The first
    // argument is the least indent and the last one the gap before the description.
    EXPECT_EQ(maths.get_formatted_details("    ", 25, "  "),
              std::string(20, ' ') + "maths  Name of the maths DB file.");
    EXPECT_EQ(maths.get_usage(), "[maths]");
    EXPECT_EQ(WZParamValue("files", "", true, true).get_usage(), "files...");
    EXPECT_EQ(WZParamValue("files", "", true, false).get_usage(), "[files...]");

    const WZParamOption required("output", "Output file.", false, true, true, "");
    // "--output ARG" has 12 characters, so 13 blanks bring its end to column 25.
    EXPECT_EQ(required.get_formatted_details("   ", 25, "  "),
              std::string(13, ' ') + "--output ARG  Output file. (required)");
    const WZParamOption flag("q", "Quiet.", false, false, true, "");
    EXPECT_EQ(flag.get_formatted_details("   ", 25, "  "), std::string(23, ' ') + "-q  Quiet.")
        << "a mandatory option without a value is not marked required";

    // A switch of 22 characters fills the row up to column 25 itself; a
    // longer one pushes the description to the right.
    const WZParamOption exact("abcdefghijklmnopqrst", "D.", false, false, false, "");
    EXPECT_EQ(exact.get_formatted_details("   ", 25, "  "), "   --abcdefghijklmnopqrst  D.");
    // 23 letters and two dashes make 25 characters. The indent of 3 is kept all the same, so the
    // switch ends at column 28 and the description moves with it.
    const WZParamOption longer("abcdefghijklmnopqrstuvw", "D.", false, false, false, "");
    EXPECT_EQ(longer.get_formatted_details("   ", 25, "  "), "   --abcdefghijklmnopqrstuvw  D.");
}

TEST_F(ParamBaseTest, CopiesAndEquality)
{
    WZParamOption option("o", "desc", true, true, false, "out");
    option.set_value("a", "");
    WZParamOption copy(option);
    // Equality covers the values as well as the declaration, which is why one more value on the
    // copy is enough to break it below.
    EXPECT_TRUE(copy == option);
    copy.set_value("b", "");
    EXPECT_FALSE(copy == option);
    EXPECT_EQ(option.get_nvalues(), 1) << "the copy holds its own values";

    WZParamOption other("o", "desc", true, true, false, "");
    other.set_value("a", "");
    EXPECT_FALSE(other == option) << "the equivalent takes part";

    const long before = WZParamBase::get_update_count();
    const WZParamOption& itself = copy; // named apart, as a self-assignment warns
    copy = itself;
    EXPECT_TRUE(copy.modified_since(before)) << "assignment stamps, also onto itself";
}

} // namespace
