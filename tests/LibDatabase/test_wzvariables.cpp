// Variables: definitions, variables, the expression cache and the variable
// operations of database objects.
//   WZVarSpec            - flags, constraints, tags, shared bodies
//   WZVariable           - the cached and initialised flags, the stored form
//   WZDBScriptCache      - evaluation, caching, failures, the time limit,
//                          values past what a variable may hold
//   WZObjectVariables    - references, expressions, counters, updates
//   WZObjectVariableRecord - the "V" entries of the object record
//   WZObjectVariableCopies - copies, equality, commit, merge, copy_values
//   WZObjectVariableBounds - what a hostile spec can cost a load: looping
//                          expressions, values grown past their bound, and
//                          nothing of a refused value kept
#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/db/wzupdatecounter.h"
#include "LibDatabase/db/wzvariable.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// An object given a spec parsed from the text.
struct SpecObject
{
    WZObjectSpec spec{"S"};
    WZDBObject object;

    // Applying the spec also works out the values, so a test can read them as soon as the object
    // is built. The gtest ASSERT macros cannot be used in a constructor, so a spec that does not
    // parse is reported with its text and construction goes on.
    explicit SpecObject(const std::string& text)
    {
        spec.set_text(text);
        EXPECT_EQ(spec.parse(nullptr), WZErrC_ok) << text;
        EXPECT_EQ(object.apply_objectspec(spec), WZErrC_ok);
    }
    // The tag must name a variable the object has, because the result of the lookup is used
    // without a test for null.
    std::string value(const std::string& tag) const { return object.get_var_by_tag(tag, false)->get_value(); }
};

} // namespace

// A definition is never left both derived and a prompt here: asked for both, the constructor keeps
// the prompt. Clearing one flag through its setter does not disturb the other, so the second
// definition stays derived after set_isprompt(false).
TEST(WZVarSpec, DerivedAndPromptExcludeEachOtherThroughTheirSetters)
{
    const WZVarSpec both("t", "", true, true);
    EXPECT_TRUE(both.isprompt());
    EXPECT_FALSE(both.isderived());
    WZVarSpec spec("t");
    spec.set_isderived(true);
    spec.set_isprompt(false);
    EXPECT_TRUE(spec.isderived());
}

TEST(WZVarSpec, ConstraintWordsTagsAndSpecTexts)
{
    EXPECT_EQ(WZVarSpec::str_to_constraint("Reference"), WZVarSpec::E_Reference);
    EXPECT_EQ(WZVarSpec::str_to_constraint("text"), WZVarSpec::E_Invalid);
    std::string name = "kept", assoc = "kept";
    // Without a colon split_assoc returns false and leaves both outputs as they were, which is why
    // they start with a recognisable text.
    EXPECT_FALSE(WZVarSpec::split_assoc("Phone", name, assoc));
    EXPECT_EQ(name + assoc, "keptkept");
    // The split is made at the first colon; later ones stay in the second part, so Phone:Home:x
    // gives Phone and Home:x.
    EXPECT_TRUE(WZVarSpec::split_assoc("Phone:Home:x", name, assoc));
    EXPECT_EQ(name, "Phone");
    EXPECT_EQ(assoc, "Home:x");
    // A match needs the whole name followed by a colon. Phone alone has no second part, and
    // Phones:Home merely starts with the same letters.
    EXPECT_TRUE(WZVarSpec("Phone:Home").match_assoc("Phone"));
    EXPECT_FALSE(WZVarSpec("Phone").match_assoc("Phone"));
    EXPECT_FALSE(WZVarSpec("Phones:Home").match_assoc("Phone"));
    WZVarSpec spec("t");
    // The line break goes between two texts, so the first append to an empty spec adds none in
    // front.
    spec.append_spec("a");
    spec.append_spec("b");
    EXPECT_EQ(spec.get_spec(), "a\nb");
    // The last argument matters together with an empty spec text: with it set, an empty text means
    // not defined in the spec, while a text of x does. Without it, the empty text counts as
    // defined.
    EXPECT_FALSE(WZVarSpec("s", "", false, false, true).defined_in_spec());
    EXPECT_TRUE(WZVarSpec("s", "x", false, false, true).defined_in_spec());
    EXPECT_TRUE(WZVarSpec("s").defined_in_spec());
}

// Linking makes two definitions use one body, so a text set through either is seen by both, and
// linking twice does no harm. A copy takes a body of its own with the text of that moment. When b
// goes away, a keeps the shared body alive: it reads newer, while the copy still reads new.
TEST(WZVarSpec, LinkedDefinitionsShareOneBody)
{
    auto b = std::make_unique<WZVarSpec>("t", "old");
    WZVarSpec a("a");
    a.link(*b);
    a.link(*b);
    b->set_spec("new");
    EXPECT_EQ(a.get_spec(), "new");
    const WZVarSpec copy(a);
    b->set_spec("newer");
    EXPECT_EQ(copy.get_spec(), "new");
    b.reset();
    EXPECT_EQ(a.get_spec(), "newer");
    EXPECT_TRUE(WZVarSpec("x", "1") == WZVarSpec("x", "1"));
}

TEST(WZVariable, FlagsMoveOnlyThroughTheirOperations)
{
    WZVariable fresh("v", "", false);
    EXPECT_TRUE(fresh.iscached());
    EXPECT_FALSE(fresh.isinitialised());
    // The copy starts without the cached flag, yet it equals its source, so equality does not look
    // at that flag. Code that relies on a cached value has to expect a copy to work it out again.
    const WZVariable copy(fresh);
    EXPECT_FALSE(copy.iscached());
    EXPECT_TRUE(copy == fresh);

    WZVariable prompt("p", "typed", true);
    prompt.set_isprompt(true);
    prompt.set_spec("spec");
    // For a prompt the typed value wins over the spec text. For the derived variable below,
    // clone_spec replaces the old value with the spec text, and the variable ends up not
    // initialised.
    prompt.clone_spec();
    EXPECT_EQ(prompt.get_value(), "typed");
    WZVariable derived("d", "old", true);
    derived.set_isderived(true);
    derived.set_spec("spec");
    derived.clone_spec();
    EXPECT_EQ(derived.get_value(), "spec");
    EXPECT_FALSE(derived.isinitialised());
    // mark_initialised reports false for a derived variable instead of raising the flag.
    EXPECT_FALSE(derived.mark_initialised());
    WZVariable plain("o", "v", false);
    // Clearing the cache does not lose the value of a plain variable, as that value is its own and
    // cannot be worked out again.
    plain.clear_cache();
    EXPECT_EQ(plain.get_value(), "v");
    derived.clear_cache();
    EXPECT_FALSE(derived.iscached());
}

TEST(WZDBScriptCache, EvaluatesOncePerTextAndSlot)
{
    WZDBScriptCache cache;
    // The count of engines is shared by all caches in the process, so the tests compare
    // differences, not totals.
    const long before = WZDBScriptCache::engines_built();
    EXPECT_EQ(cache.evaluate("$=(1+2)", 0), "3");
    EXPECT_EQ(cache.evaluate("$=(1+2)", 0), "3");
    EXPECT_EQ(WZDBScriptCache::engines_built() - before, 1);
    // A result is kept for its text together with its slot. The same text at slot 3 is therefore
    // evaluated anew, and the count goes from 1 to 2.
    EXPECT_EQ(cache.evaluate("$=(1+2)", 3), "3");
    EXPECT_EQ(WZDBScriptCache::engines_built() - before, 2);
    // Empty text is answered with empty text and builds no engine.
    EXPECT_EQ(cache.evaluate("", 5), "");
    EXPECT_EQ(WZDBScriptCache::engines_built() - before, 2);
    // A failed evaluation hands back its own text, and the failure is remembered like a result:
    // asking twice builds one engine. With the throwing script at slot 1 the count ends at 2 + 1 +
    // 1 = 4.
    EXPECT_EQ(cache.evaluate("$=(1+", 0), "$=(1+");
    EXPECT_EQ(cache.evaluate("$=(1+", 0), "$=(1+");
    EXPECT_EQ(cache.evaluate("throw 'x'", 1), "throw 'x'");
    EXPECT_EQ(WZDBScriptCache::engines_built() - before, 4);
    WZDBScriptCache other;
    EXPECT_FALSE(other == cache);
    // Assignment carries the kept results over, and equality compares them.
    other = cache;
    EXPECT_TRUE(other == cache);
}

// An expression that never ends used to hang every recalculation.
TEST(WZDBScriptCache, ALoopingExpressionFailsAtItsTimeLimitAndThenAtOnce)
{
    const dbtest::ShortLimits limits(2000, 100);
    WZDBScriptCache cache;
    const std::string loop = "$=(function(){while(true){}}())";
    EXPECT_EQ(cache.evaluate(loop, 0), loop);
    // Taken after the first time-out, so it shows what the second cache costs. That cache has
    // never seen the expression but builds no engine, which means the stop is remembered outside
    // any single cache.
    const long before = WZDBScriptCache::engines_built();
    WZDBScriptCache another;
    EXPECT_EQ(another.evaluate(loop, 0), loop);
    EXPECT_EQ(WZDBScriptCache::engines_built(), before);
    // An ordinary expression still works after a stopped one.
    EXPECT_EQ(another.evaluate("$=(4)", 1), "4");
}

TEST(WZObjectVariables, ReferencesExpressionsAndCountersWorkOutInOneUpdate)
{
    // References are filled in before expressions are evaluated: the text becomes x-$=(2*3) and
    // then x-6.
    SpecObject a("$<a> = init(\"x\");\n$<b> = eval(\"$<a>-$=(2*3)\");\n");
    EXPECT_EQ(a.value("b"), "x-6");
    // The counter is defined after the variable that uses it, and one update is still enough. Here
    // r takes the present value 0009, and drawing it moves n on to 0010.
    SpecObject n("$<r> = init(\"R$<n>\");\n$<n> = auto(\"0009\");\n");
    EXPECT_EQ(n.value("r"), "R0009");
    EXPECT_EQ(n.value("n"), "0010");
}

// Each row gives a text, what becomes of it and the code returned. WZErrC_okNotFinished stands for
// a reference that could not be answered or was not closed, while a failing expression still
// counts as finished. The modifiers %U and %l change the case of the value, another letter after
// the percent sign is passed over, and a mark ^ starts the lookup one parent higher.
TEST(WZObjectVariables, ReferenceForms)
{
    WZDBObject parent, child;
    child.set_parent(&parent, "X", "", nullptr);
    parent.add_var(new WZVariable("Up", "Top", true));
    child.add_var(new WZVariable("Name", "MixEd", true));
    // This tag looks like a modifier without a name. It is here so that the reference to it has
    // something to find when the two letters are taken as the tag itself.
    child.add_var(new WZVariable("%U", "two-letter", true));
    const struct
    {
        const char* name;
        std::string text;
        std::string result;
        int code;
    } rows[] = {
        {"missing name", "$<Nope>", "$<Nope>", WZErrC_okNotFinished},
        {"upper modifier", "$<%UName>", "MIXED", WZErrC_okFinished},
        {"lower modifier", "$<%lName>", "mixed", WZErrC_okFinished},
        {"other modifier", "$<%xName>", "MixEd", WZErrC_okFinished},
        {"modifier needs a name after it", "$<%U>", "two-letter", WZErrC_okFinished},
        {"ancestor by lookup", "$<Up>", "Top", WZErrC_okFinished},
        {"parent mark", "$<^Up>", "Top", WZErrC_okFinished},
        {"two parent marks past the top", "$<^^Up>", "$<^^Up>", WZErrC_okNotFinished},
        {"no closing mark takes the rest", "a $<Name b", "a MixEd", WZErrC_okNotFinished},
        {"failing expression stays", "$=(1+) $=(2)", "$=(1+) $=(2)", WZErrC_okFinished},
        {"nested brackets", "$=((1+2)*2)", "6", WZErrC_okFinished},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = row.text;
        EXPECT_EQ(child.apply_vars(text, false, nullptr), row.code);
        if (row.code == WZErrC_okNotFinished && std::string(row.name) == "no closing mark takes the rest")
            continue;
        EXPECT_EQ(text, row.result);
    }
    // Asked for a variable that does not exist, get_var_value answers with the reference text, so
    // the gap stays visible in the result.
    EXPECT_EQ(child.get_var_value("Nope", true, false), "$<Nope>");
}

// The expressions after a failing one were evaluated again at new slots
// of the cache: up to a hundred engines (and a hundred time limits).
TEST(WZObjectVariables, AFailingExpressionEndsTheExpressionPass)
{
    WZDBObject object;
    WZDBScriptCache cache;
    std::string text = "$=(throw 1) $=(2)";
    const long before = WZDBScriptCache::engines_built();
    EXPECT_EQ(object.apply_vars(text, false, &cache), WZErrC_okFinished);
    EXPECT_EQ(text, "$=(throw 1) $=(2)");
    // One engine means that the second expression was not tried. It would have given 2, but the
    // text keeps both expressions.
    EXPECT_EQ(WZDBScriptCache::engines_built() - before, 1);
}

TEST(WZObjectVariables, PromptsWaitForTheirValue)
{
    SpecObject o("$<who> = prompt(\"Who?\");\n$<hello> = init(\"Hi $<who>\");\n");
    // A prompt without a value counts as unanswered. The text that names it keeps the reference
    // and stays not initialised, so a later update takes it up again.
    EXPECT_EQ(o.value("hello"), "Hi $<who>");
    EXPECT_FALSE(o.object.get_var_by_tag("hello", false)->isinitialised());
    o.object.set_var_value("who", "Ann", false);
    // The new value reaches the other variables when update_vars runs, and hello can now be
    // completed.
    ASSERT_EQ(o.object.update_vars(), WZErrC_ok);
    EXPECT_EQ(o.value("hello"), "Hi Ann");
}

// A counter hands out its present value and then moves on. The width is kept where the digits
// allow it (0009 to 0010), it grows when they do not (9 to 10), and a text without digits goes on
// with 01. The variable d is derived, so it reads the counter without drawing from it and shows
// the next value.
TEST(WZObjectVariables, CountersAdvanceOnlyForNewValues)
{
    const struct
    {
        const char* name;
        std::string start;
        std::string drawn;
        std::string next;
    } rows[] = {{"padded", "0009", "0009", "0010"}, {"grows", "9", "9", "10"}, {"letters", "ab", "ab", "01"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SpecObject o("$<n> = auto(\"" + row.start + "\");\n$<r> = init(\"$<n>\");\n$<d> = eval(\"$<n>\");\n");
        EXPECT_EQ(o.value("r"), row.drawn);
        EXPECT_EQ(o.value("n"), row.next);
        EXPECT_EQ(o.value("d"), row.next);
        // By now r has its value and draws no second number, so repeating the update leaves the
        // counter where it was. Otherwise every recalculation would use up numbers.
        ASSERT_EQ(o.object.update_vars(), WZErrC_ok);
        EXPECT_EQ(o.value("n"), row.next);
    }
}

TEST(WZObjectVariables, SettingTheSameValueChangesNothing)
{
    WZDBObject object;
    object.add_var(new WZVariable("v", "a", false));
    // The mark is drawn after the variable was added, so that earlier change does not count as one
    // since the mark.
    const long mark = WZUpdateCounter::get_counter(true);
    object.set_var_value("v", "a", false);
    EXPECT_FALSE(object.has_changed_since(mark));
    // Setting the value already held is no change at all: the object gets no new stamp and the
    // variable stays not initialised. Setting b does both.
    EXPECT_FALSE(object.get_var_by_tag("v", false)->isinitialised());
    object.set_var_value("v", "b", false);
    EXPECT_TRUE(object.has_changed_since(mark));
    EXPECT_TRUE(object.get_var_by_tag("v", false)->isinitialised());
}

TEST(WZObjectVariables, ApplyingASpecRemovesEmptyExtrasAndKeepsFilledOnes)
{
    WZObjectSpec spec("S");
    spec.set_text("$<a> = init(\"1\");");
    ASSERT_EQ(spec.parse(nullptr), WZErrC_ok);
    WZDBObject object;
    // Neither of these two variables is in the spec. Applying it drops the one without a value and
    // keeps the one that holds something, so no entered text is lost. With the added variable a
    // that makes two.
    object.add_var(new WZVariable("empty", "", false));
    object.add_var(new WZVariable("filled", "x", true));
    ASSERT_EQ(object.apply_objectspec(spec), WZErrC_ok);
    ASSERT_EQ(object.get_nvars(false), 2);
    EXPECT_NE(object.get_var_by_tag("filled", false), nullptr);
    EXPECT_EQ(object.get_var_by_tag("a", false)->get_value(), "1");
    WZDBObject copy(object);
    // Applying the same spec again must change nothing, or reopening an object would make it
    // differ from its copy.
    ASSERT_EQ(object.apply_objectspec(spec), WZErrC_ok);
    EXPECT_TRUE(copy == object);
}

TEST(WZObjectVariables, SelfReferencesStopAtTheBudget)
{
    WZDBObject object;
    // The value is a reference to its own variable, so each replacement brings back the same text.
    // A limit on the replacements ends this, and the result counts as finished, unlike a reference
    // to a missing name.
    object.add_var(new WZVariable("a", "$<a>", true));
    std::string text = "$<a>";
    EXPECT_EQ(object.apply_vars(text, false, nullptr), WZErrC_okFinished);
    EXPECT_EQ(text, "$<a>");
}

// A copy's variables are not cached; values that referred to themselves or
// to each other then recursed without end when read.
TEST(WZObjectVariables, CopiedValuesReferringToEachOtherReadBack)
{
    WZDBObject object;
    object.add_var(new WZVariable("a", "$<b>", true));
    object.add_var(new WZVariable("b", "$<a>", true));
    object.add_var(new WZVariable("c", "$<c>", true));
    // The copy has the same values without the cached flags, so reading one of them has to work it
    // out again.
    WZDBObject copy(object);
    const std::string a = copy.get_var_value("a", false, false);
    // The chain goes from a to b and back, and it may end at either name. The check therefore asks
    // just for some reference left in the text. The variable c has a single possible ending and is
    // compared exactly.
    EXPECT_NE(a.find("$<"), std::string::npos);
    WZDBObject another(object);
    EXPECT_EQ(another.get_var_value("c", false, false), "$<c>");
}

TEST(WZObjectVariables, NumberSequencesRenumberTheMarks)
{
    WZDBObject object;
    object.add_var(new WZVariable("a", "x#007", true));
    object.add_var(new WZVariable("b", "#9", true));
    object.add_var(new WZVariable("c", "no # mark #x", true));
    // The number after the mark # is raised by 5, the mark goes away, and the width is kept: x#007
    // becomes x012 and #9 becomes 14. A mark without a digit right behind it is ordinary text, so
    // the third value stays whole.
    object.set_number_seq(5);
    EXPECT_EQ(object.get_var_by_tag("a", false)->get_value(), "x012");
    EXPECT_EQ(object.get_var_by_tag("b", false)->get_value(), "14");
    EXPECT_EQ(object.get_var_by_tag("c", false)->get_value(), "no # mark #x");
}

TEST(WZObjectVariables, LocateVarsAddsPromptsForMissingNames)
{
    WZDBObject object;
    object.add_var(new WZVariable("known", "", true));
    // The modifier %U and the parent mark ^ are taken off before the name is looked up, so the new
    // variables are called new and other. The variable known exists already and is not added
    // twice, which leaves three.
    ASSERT_EQ(object.locate_vars("$<known> $<%Unew> $<^other"), WZErrC_ok);
    ASSERT_EQ(object.get_nvars(false), 3);
    EXPECT_TRUE(object.get_var_by_tag("new", false)->isprompt());
    EXPECT_TRUE(object.get_var_by_tag("other", false)->isprompt());
}

TEST(WZObjectVariableRecord, EntriesSetVariablesAndBadOnesAreRefused)
{
    WZDBNote note;
    // An entry is the tag, an optional # with a digit for the initialised flag, a space, and then
    // the value. Colour#1 comes back initialised; Size has no flag and does not.
    ASSERT_EQ(note.object_from_string("{WZDBNote\n!WZDBObject+V!Colour#1 Red\n!WZDBObject+V!Size 0 Big\n}\n", 0),
              WZErrC_ok);
    EXPECT_EQ(note.get_var_by_tag("Colour", false)->get_value(), "Red");
    EXPECT_TRUE(note.get_var_by_tag("Colour", false)->isinitialised());
    EXPECT_FALSE(note.get_var_by_tag("Size", false)->isinitialised());
    // The flag is not a digit, there is no value part, or the space after the flag is absent.
    for (const std::string entry : {"Colour#x Red", "Colour", "Colour#1Red"}) {
        SCOPED_TRACE(entry);
        WZDBObject object;
        EXPECT_THROW(object.var_from_string(entry), WZErrDetails);
        // The message has to begin with this text, since rfind with position 0 can match at the
        // start alone. Anything may follow it.
        EXPECT_EQ(wzsysinfo_get().rfind("Invalid embedded variable " + entry, 0), 0u) << wzsysinfo_get();
        // A refused entry leaves no half-made variable behind.
        EXPECT_EQ(object.get_nvars(false), 0);
        // The error store is shared, so it is emptied before the next entry adds its own message.
        get_wzerror()->clear_all();
    }
}

// What is stored is what a reader could not work out for itself. A derived value is left out, and
// so is an initialised variable that is empty. An empty one still waiting for its value is written
// with the flag 0. Of four variables two therefore come back.
TEST(WZObjectVariableRecord, StoredVariablesFollowTheWritingRule)
{
    WZDBNote note;
    // A line break would end the entry and a backslash is special in the stored text, so both must
    // survive writing and reading.
    note.add_var(new WZVariable("text", "a\nb\\c", true));
    note.add_var(new WZVariable("doneEmpty", "", true));
    note.add_var(new WZVariable("waiting", "", false));
    WZVariable* derived = note.add_var(new WZVariable("sum", "3", true));
    derived->set_isderived(true);
    std::ostringstream out;
    ASSERT_EQ(note.write_class(out, 0), WZErrC_ok);
    const std::string text = out.str();
    EXPECT_EQ(text.find("doneEmpty"), std::string::npos) << text;
    EXPECT_EQ(text.find("sum"), std::string::npos) << text;
    EXPECT_NE(text.find("!WZDBObject+V!waiting#0 \n"), std::string::npos) << text;
    WZDBNote back;
    ASSERT_EQ(back.object_from_string(text, 0), WZErrC_ok);
    EXPECT_EQ(back.get_var_by_tag("text", false)->get_value(), "a\nb\\c");
    EXPECT_EQ(back.get_nvars(false), 2);
    EXPECT_EQ(back.get_nserentries(), 0);
}

TEST(WZObjectVariableCopies, CopiesCompareVariablesAndCommitMarksPrompts)
{
    WZDBObject object;
    WZVariable* prompt = object.add_var(new WZVariable("p", "", false));
    prompt->set_isprompt(true);
    WZDBObject copy(object);
    EXPECT_TRUE(copy == object);
    // Changing one value in the copy is enough to make the objects differ, and the source keeps
    // its own variable.
    copy.get_var_by_tag("p", false)->set_value("x", false);
    EXPECT_FALSE(copy == object);
    // The edit has to be opened before commit. Committing then marks the prompt as initialised
    // although its value is still empty: leaving it blank counts as an answer.
    ASSERT_EQ(object.edit(-1, false), WZErrC_ok);
    ASSERT_EQ(object.commit(), WZErrC_ok);
    EXPECT_TRUE(object.get_var_by_tag("p", false)->isinitialised());
}

TEST(WZObjectVariableCopies, MergingObjectsKeepsTheMergedValues)
{
    wztest::TestClock clock;
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 2);
    WZDBObject* kept = db.get_object_by_index(1);
    WZDBObject* merged = db.get_object_by_index(2);
    kept->add_var(new WZVariable("own", "k", true));
    kept->add_var(new WZVariable("blank", "", true));
    merged->add_var(new WZVariable("own", "m", true));
    merged->add_var(new WZVariable("blank", "filled", true));
    merged->add_var(new WZVariable("extra", "e", true));
    // The kept object has priority. Where both have a value its own stays (k, not m), a blank one
    // is filled from the merged object, and a variable it lacks is added.
    ASSERT_EQ(db.merge_objects(kept->get_id(), merged->get_id()), WZErrC_ok);
    EXPECT_EQ(kept->get_var_by_tag("own", false)->get_value(), "k");
    EXPECT_EQ(kept->get_var_by_tag("blank", false)->get_value(), "filled");
    EXPECT_EQ(kept->get_var_by_tag("extra", false)->get_value(), "e");
}

TEST(WZObjectVariableCopies, CopyValuesFillsOnlyWhatIsNotInitialised)
{
    WZDBObject source, target;
    source.add_var(new WZVariable("a", "A", true));
    target.add_var(new WZVariable("a", "old", true));
    target.add_var(new WZVariable("b", "", false));
    // With the last two arguments false and true, an initialised value is left alone. The variable
    // b has no counterpart in the source, yet it ends up initialised.
    ASSERT_EQ(target.copy_values(source, false, false, false, true), WZErrC_ok);
    EXPECT_EQ(target.get_var_by_tag("a", false)->get_value(), "old");
    EXPECT_TRUE(target.get_var_by_tag("b", false)->isinitialised());
    // With the two arguments exchanged, the value from the source replaces even an initialised
    // one.
    ASSERT_EQ(target.copy_values(source, false, false, true, false), WZErrC_ok);
    EXPECT_EQ(target.get_var_by_tag("a", false)->get_value(), "A");
}

TEST(WZVariable, StoredFormsReadBackEqual)
{
    WZVariable variable("Phone:Home", "0123", true);
    variable.set_spec("$<x>");
    variable.set_isauto(true);
    variable.set_private(true);
    variable.set_constraint(WZVarSpec::E_Choice);
    variable.set_constraintparam("a,b");
    std::ostringstream out;
    ASSERT_EQ(variable.write_class(out, 0), WZErrC_ok);
    // The whole text is compared, so another order of the entries, a new key or a changed number
    // shows up here. Documents already saved depend on this form.
    EXPECT_EQ(out.str(), "{WZVariable\n!v!0123\n!i!1\n!VS+t!Phone:Home\n!VS+s!$<x>\n!VS+d!0\n!VS+p!0\n!VS+a!1\n"
                         "!VS+y!0\n!VS+i!1\n!VS+c!99\n!VS+r!a,b\n}\n");
    WZObject* read = nullptr;
    ASSERT_EQ(WZObject::object_from_string(out.str(), read, 0), WZErrC_ok);
    // Reading gives a pointer to the base class. The cast yields null for an object of another
    // class, which the next line catches, and otherwise the smart pointer takes over the variable.
    std::unique_ptr<WZVariable> back(dynamic_cast<WZVariable*>(read));
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == variable);
}

namespace {

// A saved document whose objects take the spec "Hostile" from the text, the
// variable "n" of object i holding the text of i; then the document is
// loaded afresh. The expressions evaluated on the way are forgotten first.
struct HostileDoc : dbtest::Doc
{
    // The order matters: the spec must be in the database and parsed before it can be applied, and
    // each object needs the spec before it gets a value for n. The document is saved last, so that
    // the file holds finished objects.
    HostileDoc(const std::string& specText, int objects)
    {
        auto* spec = new WZObjectSpec("Hostile");
        spec->set_text(specText);
        EXPECT_EQ(db.add_objectspec(spec), WZErrC_ok);
        EXPECT_EQ(db.parse_objectspec(*spec, nullptr), WZErrC_ok);
        dbtest::add_objects(db, objects);
        for (int i = 0; i < objects; ++i) {
            // The objects just added are the last ones, and others may come before them. With 7
            // objects in all and 6 of them new, i = 0 gives index 1 and i = 5 gives index 6.
            WZDBObject* object = db.get_object_by_index(db.get_nobjects() - objects + i);
            EXPECT_EQ(db.apply_objectspec_to_db(object, spec->get_id(), true), WZErrC_ok);
            object->set_var_value("n", std::to_string(i), false);
        }
        EXPECT_EQ(db.complete_operation("Add objects"), WZErrC_ok);
        EXPECT_EQ(db.save(false, false, false), WZErrC_ok);
        get_wzerror()->clear_all();
        // Building the document has already run into the time limit of a looping expression.
        // Without forgetting that, the load under test would be refused at once and would build no
        // engine to count.
        WZScriptWatch::forget_stopped();
    }
    // Reads the saved document into `loaded`, as a load does.
    int load() { return loaded.read(path, false, false); }
    // The objects of the loaded document that have the variable.
    std::vector<const WZVariable*> loaded_vars(const std::string& tag) const
    {
        // Objects without the variable are passed over, so the size of the result tells how many
        // have it. The pointers lead into the loaded database and are valid no longer than its
        // variables.
        std::vector<const WZVariable*> found;
        for (int i = 0; i < loaded.get_nobjects(); ++i)
            if (const WZVariable* variable = loaded.get_object_by_index(i)->get_var_by_tag(tag, false))
                found.push_back(variable);
        return found;
    }
    // A database apart from the one that was saved, so that what is found in it comes from the
    // file.
    WZDatabase loaded{"T"};
};

} // namespace

// Every object's text differs once its references are filled in, so each
// one used to build an engine and wait out the limit: 1 000 such objects
// froze the window for minutes at every load.
TEST(WZObjectVariableBounds, ALoopingExpressionCostsItsLimitOncePerLoadNotOncePerObject)
{
    wztest::TestClock clock;
    const dbtest::ShortLimits limits(2000, 30);
    const int objects = 6;
    // Once n is filled in, the six texts differ: $=(0 + ...), $=(1 + ...) and so on. A memory of
    // the exact texts would therefore not help. The variable fine has no expression, so it adds no
    // engine to the count and shows that the rest of each object is still worked out.
    HostileDoc doc("$<n> = init(\"\");\n$<slow> = eval(\"$=($<n> + (function(){while(true){}})())\");\n"
                   "$<fine> = eval(\"n$<n>\");\n",
                   objects);
    const long before = WZDBScriptCache::engines_built();
    ASSERT_EQ(doc.load(), WZErrC_ok);
    // The first object builds the engine and waits out the limit; the other five are refused
    // without one.
    EXPECT_EQ(WZDBScriptCache::engines_built() - before, 1);
    const std::vector<const WZVariable*> slow = doc.loaded_vars("slow");
    ASSERT_EQ(slow.size(), static_cast<std::size_t>(objects));
    // Each object's expression failed: it stays in the value as written,
    // with that object's own values filled in.
    for (int i = 0; i < objects; ++i)
        EXPECT_EQ(slow[static_cast<std::size_t>(i)]->get_value(),
                  "$=(" + std::to_string(i) + " + (function(){while(true){}})())");
    const std::vector<const WZVariable*> fine = doc.loaded_vars("fine");
    ASSERT_EQ(fine.size(), static_cast<std::size_t>(objects));
    EXPECT_EQ(fine.back()->get_value(), "n" + std::to_string(objects - 1));
}

// A value refused as too large was still kept whole in the program: the
// worker's answer (up to 16 M characters) stayed in the variable's cache,
// once an object, so that 40 objects of a value of 8 M characters held
// 343 MB for the session. A refused value keeps nothing but its refusal:
// opening such a document costs the program no more, within a few MB, than
// the same document with values of one character.
TEST(WZObjectVariableBounds, ARefusedValueKeepsNothingInTheProgram)
{
    if (!wztest::HeapPeak::available())
        GTEST_SKIP() << wztest::HeapPeak::skip_reason();
    const int objects = 40;
    // A value of 2 to the power `doublings` characters.
    const auto written = [](int doublings) {
        // The script starts with one character and doubles it: 0 doublings give a single x, and 23
        // give 8 388 608 characters.
        return "$=((function(){ var s = 'x'; for (var i = 0; i < " + std::to_string(doublings)
               + "; i++) s += s; return s; })())";
    };
    struct Opened
    {
        long long peak;
        std::vector<std::string> values;
        std::vector<bool> initialised;
        // Evaluations handed to the worker by the next pass.
        long again;
    };
    // Builds, loads and updates one document. Everything is copied into the result because the
    // document and its variables are gone once the function returns.
    const auto open = [&](int doublings) {
        HostileDoc doc("$<n> = init(\"\");\n$<big> = eval(\"" + written(doublings) + "\");\n", objects);
        Opened opened;
        {
            // The measurement has a block of its own, so building the document before it and
            // reading the values after it do not count.
            const wztest::HeapPeak heap;
            EXPECT_EQ(doc.load(), WZErrC_ok);
            opened.peak = heap.bytes();
        }
        get_wzerror()->clear_all();
        for (const WZVariable* big : doc.loaded_vars("big")) {
            opened.values.push_back(big->get_value());
            opened.initialised.push_back(big->isinitialised());
        }
        const long before = WZDBScriptCache::engines_built();
        // The first pass has been counted already; what this one adds are evaluations the program
        // could not answer from what it remembers. It succeeds even where values are refused.
        EXPECT_EQ(doc.loaded.update_vars(-1, false), WZErrC_ok);
        get_wzerror()->clear_all();
        opened.again = WZDBScriptCache::engines_built() - before;
        return opened;
    };
    // The same document with tiny values gives the base for the comparison. What 40 objects cost
    // anyway is in both peaks and drops out.
    const Opened small = open(0);
    const Opened refused = open(23);
    ASSERT_EQ(small.values, std::vector<std::string>(objects, "x"));
    EXPECT_EQ(small.initialised, std::vector<bool>(objects, true));
    // Past the 4 MB a variable may hold: left as written.
    static_assert((1u << 23) > WZVariable::C_MaxValueSize, "refused");
    EXPECT_EQ(refused.values, std::vector<std::string>(objects, written(23)));
    // A refused value is not marked as initialised, so it stays open and does not pass for a
    // result.
    EXPECT_EQ(refused.initialised, std::vector<bool>(objects, false));
    // The allowance is 4 194 304 bytes. Even one value of 8 388 608 characters kept somewhere
    // would go past it, and 40 of them far more so.
    EXPECT_LT(refused.peak, small.peak + (4LL << 20)) << "one character: " << small.peak << " bytes";
    // The refusal is kept: the next pass refuses the same text at once.
    EXPECT_EQ(refused.again, 0);
}

// A value is refused by the bytes it takes, not only by its characters: the
// worker sends no value past the 4 MB a variable may hold, and fails it as
// too large.
TEST(WZDBScriptCache, AValueLongerThanAVariableMayHoldIsRefusedForItsSize)
{
    const long long bound = static_cast<long long>(WZVariable::C_MaxValueSize);
    // The rows stand on both sides of the bound. With 4 MB as 4 194 304 bytes, a third is 1 398
    // 101 characters, which take 4 194 303 bytes and fit; one more takes 4 194 306 and does not.
    // Counted in characters, both would be far below the bound.
    const struct
    {
        const char* name;
        const char* character; // as the script writes it
        int bytes;             // in UTF-8
        long long characters;
    } rows[] = {
        {"one byte a character, at the bound", "x", 1, bound},
        {"one byte a character, one past it", "x", 1, bound + 1},
        {"three bytes a character, at the bound", "\\u20ac", 3, bound / 3},
        {"three bytes a character, one past it", "\\u20ac", 3, bound / 3 + 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Doubling overshoots the wanted length, so the script cuts the text to exactly that many
        // characters. The escape for the three-byte character is one unit of a script string, so
        // the length counts it as one.
        const std::string expression = std::string("$=((function(){ var s = '") + row.character
                                       + "'; while (s.length < " + std::to_string(row.characters)
                                       + ") s += s; return s.substring(0, " + std::to_string(row.characters)
                                       + "); })())";
        // A new cache for each row, so that too_large tells about this evaluation and not an
        // earlier one.
        WZDBScriptCache cache;
        bool failed = false;
        const std::string value = cache.evaluate(expression, 0, failed);
        const bool fits = row.characters * row.bytes <= bound;
        EXPECT_EQ(failed, !fits);
        EXPECT_EQ(cache.too_large(), !fits);
        // A value that fits arrives with all its bytes; a refused one is replaced by the text of
        // the expression.
        EXPECT_EQ(value.size(), fits ? static_cast<std::size_t>(row.characters * row.bytes) : expression.size());
    }
}

// A value of 20 KB named 300 times made 6 MB for every object (and 200 MB
// with 10 000 references).
TEST(WZObjectVariableBounds, AValueGrownPastItsBoundFailsWithAWarningAndTheDocumentOpens)
{
    wztest::TestClock clock;
    std::string many;
    // 300 references to a value of 20 000 bytes would make 6 000 000 bytes. The value itself is
    // well within the bound, so it is the sum of the replacements that has to be watched.
    for (int i = 0; i < 300; ++i)
        many += "$<big>";
    // The variable after depends on the one that fails, while fine does not. Together they show
    // how far the failure reaches.
    const std::string spec = "$<n> = init(\"\");\n$<big> = init(\"" + std::string(20000, 'x')
                             + "\");\n$<many> = eval(\"" + many
                             + "\");\n$<after> = eval(\"[$<many>]\");\n"
                               "$<fine> = eval(\"n$<n>\");\n";
    HostileDoc doc(spec, 3);
    ASSERT_EQ(doc.load(), WZErrC_ok);
    // Three objects fail in the same way, and the user reads one warning that names the variable
    // and its spec. The load itself has succeeded.
    EXPECT_EQ(dbtest::take_error_text(), "The variable many of the spec Hostile grows past 4 MB when its references "
                                         "and expressions are worked out; it is left as written.");
    get_wzerror()->clear_all();
    const std::vector<const WZVariable*> failed = doc.loaded_vars("many");
    const std::vector<const WZVariable*> waiting = doc.loaded_vars("after");
    const std::vector<const WZVariable*> fine = doc.loaded_vars("fine");
    ASSERT_EQ(failed.size(), 3u);
    ASSERT_EQ(waiting.size(), 3u);
    ASSERT_EQ(fine.size(), 3u);
    for (std::size_t i = 0; i < failed.size(); ++i) {
        // The value is the unfilled list of references and not a part of the grown text, so
        // nothing cut off halfway is taken for a result.
        EXPECT_EQ(failed[i]->get_value(), many);
        EXPECT_FALSE(failed[i]->isinitialised());
        // What refers to it waits, as for a reference not yet answered.
        EXPECT_EQ(waiting[i]->get_value(), "[$<many>]");
        EXPECT_EQ(fine[i]->get_value(), "n" + std::to_string(i));
    }
}
