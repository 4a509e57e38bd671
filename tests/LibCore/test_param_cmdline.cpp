// Parameter sets, option groups, command forms and the command-line grammar:
// how arguments are read, which errors a bad command line gives, and the
// usage text.
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamcmdline.h"
#include "LibCore/param/wzparamset.h"
#include "LibCore/param/wzparamvaluegroup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class ParamCmdLineTest : public ::testing::Test
{
protected:
    // Parse errors stay pending after the call that raised them, so they are cleared before the
    // next test looks for its own.
    void TearDown() override { get_wzerror()->clear_all(); }

    // The user text of the newest pending record, "" when none.
    static std::string pending_message()
    {
        return get_wzerror()->is_error() ? get_wzerror()->get_details(WZErrAspectUser) : std::string();
    }
};

// Builds the list that parse_cmdline() works on. A successful parse takes the arguments out of it,
// so each run needs a new one. The caller owns the returned array and keeps it in a unique_ptr.
WZPtrArray<std::string>* make_args(const std::vector<std::string>& args)
{
    auto* list = new WZPtrArray<std::string>(true);
    for (const std::string& arg : args)
        list->push_back(new std::string(arg));
    return list;
}

std::vector<std::string> values_of(const WZParamSet& set, const std::string& name)
{
    std::vector<std::string> values;
    // An unknown name gives an empty vector, the same as a parameter without values, so an
    // expected {} does not prove that the parameter exists.
    if (const WZParamBase* param = set.get_param_by_name(name)) {
        for (int i = 0; i < param->get_nvalues(); ++i)
            values.push_back(param->get_value(i));
    }
    return values;
}

TEST(ParamSetTest, FirstParameterOfANameWinsAndCopiesAreIndependent)
{
    WZParamSet set;
    WZParamBase first("maths", "first", false, false);
    first.set_value("/a", "");
    set.add_parameter(first);
    // The name is already taken, so this parameter is dropped whole: description and value of the
    // first one remain.
    set.add_parameter(WZParamBase("maths", "second", false, false));
    ASSERT_EQ(set.get_nparameters(), 1);
    EXPECT_EQ(set.get_param_by_name("maths")->get_description(), "first");
    EXPECT_EQ(set.get_param_by_name("maths")->get_value(0), "/a");
    EXPECT_EQ(set.get_param_by_name("Maths"), nullptr);
    EXPECT_EQ(set.get_param_by_index(-1), nullptr);
    EXPECT_EQ(set.get_param_by_index(1), nullptr);

    // Setting a value under an unknown name is silently ignored and does not create a parameter. A
    // set must therefore be filled with the declared parameters before values are put into it.
    set.set_value("absent", "x", "");
    EXPECT_EQ(set.get_nparameters(), 1);

    WZParamSet copy(set);
    EXPECT_TRUE(copy == set);
    // Written to the copy only; the original keeps "/a", so the two sets share no parameter
    // objects.
    copy.set_value("maths", "/b", "");
    EXPECT_EQ(values_of(set, "maths"), std::vector<std::string>{"/a"});
    EXPECT_FALSE(copy == set);
}

// A form with an option taking a value, a flag, a multi-value option and the
// given positional values.
WZParamValueGroup make_form(const std::vector<WZParamValue>& values)
{
    // The empty first argument makes this a form without a switch of its own, the one used when no
    // other form is asked for.
    WZParamValueGroup form("", "Test form", "");
    WZParamOptionGroup group("G", "Group");
    group.add_option(WZParamOption("o", "Output.", false, true, false, ""));
    group.add_option(WZParamOption("f", "Flag.", false, false, false, ""));
    group.add_option(WZParamOption("m", "Many.", true, true, false, "many"));
    form.add_option_group(group);
    // Positional arguments are handed out in the order in which the values are added here.
    for (const WZParamValue& value : values)
        form.add_value(value);
    return form;
}

// One command line and its outcome. The expected values are checked only for rows without an
// error, and parameters that a row does not name are not checked at all.
struct ParseCase
{
    const char* title;
    std::vector<WZParamValue> values;
    std::vector<std::string> arguments;
    const char* error; // expected message, "" for success
    std::vector<std::pair<std::string, std::vector<std::string>>> expected;
};

TEST_F(ParamCmdLineTest, FormsReadOptionsAndValuesOrReportTheFirstProblem)
{
    const WZParamValue optional("maths", "", false, false);
    const WZParamValue first("first", "", false, true);
    const WZParamValue second("second", "", false, true);
    const WZParamValue rest("rest", "", true, true);
    // In "-o -f pos", -o is still waiting for its value when the flag -f is met, so "pos" goes to
    // -o and maths stays empty. The two rows with a repeated option show the later occurrence
    // being stored first: -m ends as {two, one}, and in the single-value -o "one" replaces "two".
    // With {first, rest} and a, b, c, the mandatory value takes a and the rest gets b and c.
    const ParseCase cases[] = {
        {"no argument leaves the optional value unset", {optional}, {}, "", {{"maths", {}}}},
        {"one argument sets it", {optional}, {"/a.zavozar"}, "", {{"maths", {"/a.zavozar"}}}},
        {"a second argument is surplus", {optional}, {"/a", "/b"}, "Too many parameters (starting from /b).", {}},
        {"two mandatory values, one argument", {first, second}, {"x"}, "Too few parameters (missing second).", {}},
        {"a value option as last argument", {optional}, {"-o"}, "Option -o requires a value", {}},
        {"an undeclared switch", {optional}, {"-z"}, "Invalid option -z", {}},
        {"an attached value", {optional}, {"--many=3"}, "Invalid option --many=3", {}},
        {"a letter with two dashes", {optional}, {"--o", "x"}, "Invalid option --o", {}},
        {"an option by its equivalent", {optional}, {"--many", "x"}, "Invalid option --many", {}},
        {"a negative number is positional", {optional}, {"-5"}, "", {{"maths", {"-5"}}}},
        {"the value after a flag goes to the earlier option",
         {optional},
         {"-o", "-f", "pos"},
         "",
         {{"o", {"pos"}}, {"f", {""}}, {"maths", {}}}},
        {"a single-value option given twice keeps the first",
         {optional},
         {"-o", "one", "-o", "two"},
         "",
         {{"o", {"one"}}}},
        {"a multi-value option collects from the last occurrence",
         {optional},
         {"-m", "one", "-m", "two"},
         "",
         {{"m", {"two", "one"}}}},
        {"a mandatory multi-value takes everything", {rest}, {"a", "b", "c"}, "", {{"rest", {"a", "b", "c"}}}},
        {"and needs at least one", {rest}, {}, "Too few parameters (missing rest).", {}},
        {"the surplus goes to the variable value",
         {first, rest},
         {"a", "b", "c"},
         "",
         {{"first", {"a"}}, {"rest", {"b", "c"}}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The rows share one fixture, whose TearDown() runs only after the last of them, so the
        // record of the previous row has to go here.
        get_wzerror()->clear_all();
        WZParamValueGroup form = make_form(c.values);
        WZParamSet set;
        WZParamSet own;
        // Both sets need the declared parameters before parsing, since a value for a name that a
        // set lacks is dropped. The parse stores its results in both, which is why each
        // expectation is checked twice.
        form.get_all_options(set);
        form.get_all_options(own);
        std::unique_ptr<WZPtrArray<std::string>> args(make_args(c.arguments));
        const int result = form.parse_cmdline(*args, set, own);
        // A row with a message expects failure. The returned int carries the severity, while the
        // code and the text are read from the pending record.
        if (*c.error) {
            EXPECT_EQ(WZErrDetails::compute_severity(result), WZErrSeverityWarnUser) << c.title;
            EXPECT_EQ(get_wzerror()->get_code(), WZParam::WZErrC_ParamInvalid) << c.title;
            EXPECT_EQ(pending_message(), c.error) << c.title;
            continue;
        }
        EXPECT_EQ(result, WZErrC_ok) << c.title << ": " << pending_message();
        // Success means that each argument was used up; a leftover would have been reported as
        // surplus.
        EXPECT_EQ(args->size(), 0) << c.title;
        for (const auto& expectation : c.expected) {
            EXPECT_EQ(values_of(set, expectation.first), expectation.second) << c.title << " / " << expectation.first;
            EXPECT_EQ(values_of(own, expectation.first), expectation.second) << c.title << " (own set)";
        }
    }
}

TEST_F(ParamCmdLineTest, MandatoryOptionWithoutValueInTheSetIsReported)
{
    WZParamValueGroup form("", "Test form", "");
    WZParamOptionGroup group("G", "Group");
    group.add_option(WZParamOption("out", "Output.", false, true, true, ""));
    form.add_option_group(group);
    WZParamSet set;
    WZParamSet own;
    // The list stays empty throughout, so the three parses differ only in what the set holds for
    // "out".
    std::unique_ptr<WZPtrArray<std::string>> args(make_args({}));
    EXPECT_EQ(form.parse_cmdline(*args, set, own), WZErrC_ok) << "an option the set does not hold is passed over";

    form.get_all_options(set);
    // Now the set knows "out" but has no value for it, and only this combination is an error.
    EXPECT_TRUE(iswzwarn(form.parse_cmdline(*args, set, own)));
    EXPECT_EQ(pending_message(), "The out option must have a value supplied");

    get_wzerror()->clear_all();
    // The value goes into the first set alone; the check for mandatory options looks there and not
    // at the own set. That lets a configuration file supply what the command line leaves out.
    set.set_value("out", "/from/config", "/etc/app.cfg");
    EXPECT_EQ(form.parse_cmdline(*args, set, own), WZErrC_ok) << "a configuration value satisfies it";
}

TEST_F(ParamCmdLineTest, ValidateRejectsTwoVariableValuesAndTwoDefaultForms)
{
    // An optional value and a multi-value one can each take a varying number of arguments. With
    // both in one form a single argument could belong to either, so validate() refuses the form.
    WZParamValueGroup form = make_form({WZParamValue("a", "", false, false), WZParamValue("b", "", true, true)});
    EXPECT_THROW(form.validate(), WZErrDetails);
    // The thrown error is also left as the pending record, where its text can be read after the
    // exception is gone.
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectSystem), "Greater than 1 optional values.");

    get_wzerror()->clear_all();
    WZParamCmdLine grammar;
    grammar.add_value_group(make_form({WZParamValue("a", "", false, false)}));
    EXPECT_EQ(grammar.validate(), WZErrC_ok);
    // The first form without a switch is accepted. A second one makes the grammar ambiguous, as
    // nothing on a command line could tell which of the two is meant.
    grammar.add_value_group(make_form({}));
    EXPECT_THROW(grammar.validate(), WZErrDetails);
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectSystem), "Greater than 1 un-flagged value group");
}

// The grammar of the program: the built-in forms and the database form.
WZParamCmdLine make_grammar(std::string& mathsDB)
{
    WZParamCmdLine grammar;
    grammar.add_help_options();
    grammar.add_version_options();
    WZParamValueGroup form("", "Specify the maths DB to load", "");
    form.add_option_group(WZParamOptionGroup("DB", "Options for standard database mode."));
    form.add_value(WZParamValue("maths", "Name of the maths DB file.", mathsDB, false));
    grammar.add_value_group(form);
    return grammar;
}

TEST_F(ParamCmdLineTest, GrammarChoosesTheFormByItsSwitchWhereverItStands)
{
    // The chosen form is marked by one empty value under its name, also when an error follows. Its
    // switch is taken out before the rest is read: in "/a.zavozar -h" the path is left over for a
    // form that takes no value, and in "--System -h" nothing remains behind --System to be its
    // value.
    const struct
    {
        std::vector<std::string> arguments;
        const char* chosen; // name of the form that holds the empty value
        const char* error;
    } cases[] = {
        {{}, "", ""},
        {{"/a.zavozar"}, "", ""},
        {{"-h"}, "h", ""},
        {{"--help"}, "h", ""},
        {{"--man"}, "man", ""},
        {{"-v"}, "v", ""},
        {{"--version"}, "v", ""},
        {{"--tag"}, "tag", ""},
        {{"--release"}, "release", ""},
        {{"/a.zavozar", "-h"}, "h", "Too many parameters (starting from /a.zavozar)."},
        {{"-h", "-v"}, "h", "Invalid option -v"},
        {{"--System", "-h"}, "h", "Option --System requires a value"},
    };
    for (const auto& c : cases) {
        // The number of arguments is part of the trace, and back() is guarded, because the first
        // row is empty and back() on an empty vector is undefined.
        SCOPED_TRACE(testing::Message() << c.arguments.size() << " argument(s), last "
                                        << (c.arguments.empty() ? std::string("(none)") : c.arguments.back()));
        get_wzerror()->clear_all();
        // Declared before the grammar that is bound to it, so it is destroyed after it. Both are
        // new for each row, which keeps results of one command line out of the next.
        std::string mathsDB;
        WZParamCmdLine grammar = make_grammar(mathsDB);
        EXPECT_EQ(grammar.validate(), WZErrC_ok);
        WZParamSet set;
        grammar.get_all_options(set);
        std::unique_ptr<WZPtrArray<std::string>> args(make_args(c.arguments));
        const int result = grammar.parse_cmdline(*args, set);
        const std::string label = c.arguments.empty() ? std::string("(none)") : c.arguments.back();
        // Exactly one empty value is expected. An unchosen form would give an empty vector, which
        // is not equal to this.
        EXPECT_EQ(values_of(set, c.chosen), std::vector<std::string>{""}) << label;
        if (*c.error) {
            EXPECT_TRUE(iswzwarn(result)) << label;
            EXPECT_EQ(pending_message(), c.error) << label;
        } else {
            EXPECT_EQ(result, WZErrC_ok) << label << ": " << pending_message();
        }
    }
}

TEST_F(ParamCmdLineTest, SettingsOptionIsAcceptedByEveryFormAndReplacesOtherSources)
{
    std::string mathsDB;
    WZParamCmdLine grammar = make_grammar(mathsDB);
    WZParamSet set;
    grammar.get_all_options(set);
    // Stands for a value read earlier from a configuration file. Settings accumulate within one
    // source, but the command line is another source, so "LastFile=/old" is replaced and not
    // joined by the new entry.
    set.set_value(WZParamBase::C_System, "LastFile=/old", "/config/app.cfg");
    std::unique_ptr<WZPtrArray<std::string>> args(make_args({"--System", "LastFile=/new", "/b.zavozar"}));
    ASSERT_EQ(grammar.parse_cmdline(*args, set), WZErrC_ok) << pending_message();
    EXPECT_EQ(values_of(set, "System"), std::vector<std::string>{"LastFile=/new"});
    EXPECT_EQ(values_of(set, "maths"), std::vector<std::string>{"/b.zavozar"});
    // Parsing fills only the set; the bound string is written in this separate step.
    set.assign_values();
    EXPECT_EQ(mathsDB, "/b.zavozar");
}

TEST_F(ParamCmdLineTest, WithoutADefaultFormUnmatchedArgumentsListEveryForm)
{
    WZParamCmdLine grammar;
    grammar.add_help_options();
    grammar.add_version_options();
    WZParamSet set;
    grammar.get_all_options(set);
    std::unique_ptr<WZPtrArray<std::string>> args(make_args({"file"}));
    EXPECT_TRUE(iswzwarn(grammar.parse_cmdline(*args, set)));
    // The form switches are all listed here, --tag and --release included, although the usage text
    // leaves those two out.
    EXPECT_EQ(pending_message(), "Invalid commandline - Please specify one of:\n"
                                 "    -h|--help\n"
                                 "    --man\n"
                                 "    -v|--version\n"
                                 "    --tag\n"
                                 "    --release\n");
    // The argument that fits no form is left in the list.
    EXPECT_EQ(args->size(), 1);
}

TEST_F(ParamCmdLineTest, UsageShowsVisibleFormsWithTheirRowsAtColumn25)
{
    std::string mathsDB;
    WZParamCmdLine grammar = make_grammar(mathsDB);
    std::ostringstream out;
    grammar.display_usage("WazeloMaths", out);
    // 20 blanks and the 5 letters of "maths" end at column 25. The group heading is printed
    // although the DB group has no options, and the blank at the end of each first line comes from
    // joining its pieces.
    const std::string pad20(20, ' ');
    EXPECT_EQ(out.str(), "WazeloMaths -h|--help \n"
                         "\n"
                         "    Display this help page.\n"
                         "\n"
                         "WazeloMaths --man \n"
                         "\n"
                         "    Output the program options in man-page format.\n"
                         "\n"
                         "WazeloMaths -v|--version \n"
                         "\n"
                         "    Output the program version information.\n"
                         "\n"
                         "WazeloMaths (DB options) [maths] \n"
                         "\n"
                         "    Specify the maths DB to load\n"
                         "\n" + pad20
                             + "maths  Name of the maths DB file.\n"
                               "\n"
                               "  DB options:\n"
                               "\n"
                               "\n");
}

TEST_F(ParamCmdLineTest, HiddenValuesKeepTheirRowAndVisibleOptionsAreListed)
{
    WZParamValueGroup form("run", "Run it.", "");
    WZParamOptionGroup group("Out", "Output options.");
    group.add_option(WZParamOption("o", "Output file.", false, true, true, "output"));
    WZParamOption secret("secret", "Not shown.", false, false, false, "");
    // Hiding works differently for the two kinds: a hidden option disappears from the listing,
    // while a hidden value loses only its place in the first line and keeps its row.
    secret.set_hidden(true);
    group.add_option(secret);
    form.add_option_group(group);
    WZParamValue hidden("extra", "Hidden value.", false, false);
    hidden.set_hidden(true);
    form.add_value(hidden);
    std::ostringstream out;
    form.display_usage("prog", out);
    // "-o|--output ARG" has 15 characters, so 10 blanks bring its end to column 25.
    EXPECT_EQ(out.str(), "prog --run (Out options) \n"
                         "\n"
                         "    Run it.\n"
                         "\n" + std::string(20, ' ')
                             + "extra  Hidden value.\n"
                               "\n"
                               "  Out options:\n"
                               "\n"
                             + std::string(10, ' ')
                             + "-o|--output ARG  Output file. (required)\n"
                               "\n");
}

TEST_F(ParamCmdLineTest, SetTagValueReachesTheFirstFormsSettingsOptionAndTheOwnSet)
{
    std::string mathsDB;
    WZParamCmdLine grammar = make_grammar(mathsDB);
    WZParamSet set;
    // The grammar keeps a set of its own, which get_all_options() fills along with the set passed
    // to it. Called before that, set_tag_value() finds no parameter and warns.
    EXPECT_TRUE(iswzwarn(grammar.set_tag_value(WZParamBase::C_System, "Key", "v")))
        << "the own set is empty before get_all_options";
    // The user gets a general text only; the cause is in the system text of the same record.
    EXPECT_EQ(pending_message(), "Internal program error.");
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectSystem), "Could not get the system parameters.");

    get_wzerror()->clear_all();
    grammar.get_all_options(set);
    EXPECT_EQ(grammar.set_tag_value(WZParamBase::C_System, "Key", "v"), WZErrC_ok);
    EXPECT_EQ(grammar.get_param_by_name(WZParamBase::C_System)->get_tag_value("Key"), "v");
    // An unknown name ends in the same warning, with a text that speaks of the system parameters
    // whatever name was asked for.
    EXPECT_TRUE(iswzwarn(grammar.set_tag_value("NoSuchParameter", "Key", "v")));
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectSystem), "Could not get the system parameters.");
}

} // namespace
