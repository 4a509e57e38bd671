// Scripts, their host functions, object and trigger scripts, and the
// bounds of script runs.
//   WZDBScriptRun      - running a script: errors, globals, recording, storage
//   WZDBScriptHost     - the sixteen host functions; a Cancel in a sweep
//                        ends its prompts, a stop is no Cancel
//   WZObjectScripts    - lookup along object, spec and database; triggers
//   WZDBScriptBounds   - nesting, time limits, prompts, scratch databases
//   WZDBScriptAddresses - the addresses a script opens: which, how shown
//                         and logged, and the question before a further one
//   WZDBScriptHostile  - the forms that never ended, each as a start-up
//                        script, a trigger and a variable expression
#include "LibCore/action/wzactionmgr.h"
#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/worker/wzscriptwire.h"
#include "LibDate/date/wzdateparser.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzscriptprompter.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibObject/object/wzid.h"
#include "tests/LibDatabase/addressanswers.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/LibDatabase/logtaker.h"
#include "tests/common/urlrecorder.h"
#include "tests/common/wztest.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtScript/QScriptEngine>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <set>
#include <sstream>

using dbtest::ShortLimits;

namespace {

using wztest::lines_of;

// An object with one container "I" for its children.
class Shelf : public WZDBObject
{
public:
    Shelf() { add_container(m_items); }
    WZDBContainer<WZDBObject> m_items{"I"};
};

// Runs code on the object; a script that ends with `throw String(x)`
// hands x back as its error text.
std::string run(WZDBObject& object, const std::string& code, int* result = nullptr)
{
    WZDBScript script("t", code);
    const int value = script.run(object, false);
    if (result)
        *result = value;
    return script.get_error_text();
}

std::string value_of(WZDBObject& object, const std::string& expression)
{
    return run(object, "throw String(" + expression + ");");
}

WZDBScript* add_script(WZDBObject& owner, const std::string& name, const std::string& code)
{
    WZDBScript* script = new WZDBScript(name, code);
    owner.add_script(script);
    return script;
}

// Answers prompts from a queue, recording what was asked.
class QueuePrompter : public WZScriptPrompter
{
public:
    QueuePrompter()
        : m_previous(WZScriptPrompter::install(this))
    {
    }
    ~QueuePrompter() override { WZScriptPrompter::install(m_previous); }

    std::deque<std::pair<bool, std::string>> answers;
    std::vector<std::string> asked;
    std::function<void()> during;

    bool prompt_text(const std::string& title, const std::string& label, const std::string& text,
                     std::string& answer) override
    {
        asked.push_back(title + "|" + label + "|" + text);
        return take(answer);
    }
    bool prompt_choice(const std::string& title, const std::string& label, const std::vector<std::string>& items,
                       int current, bool editable, std::string& answer) override
    {
        std::string list;
        for (const std::string& item : items)
            list += "[" + item + "]";
        asked.push_back(title + "|" + label + "|" + list + "|" + std::to_string(current) + (editable ? "|e" : ""));
        return take(answer);
    }

private:
    bool take(std::string& answer)
    {
        if (during)
            during();
        if (answers.empty())
            return false;
        const auto next = answers.front();
        answers.pop_front();
        answer = next.second;
        return next.first;
    }
    WZScriptPrompter* m_previous;
};

// Lets real time pass while events are processed, as a dialog does.
void wait_processing_events(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// ---------------------------------------------------------------- runs

TEST(WZDBScriptRun, ErrorsAreRecordedWithTheirLine)
{
    WZDBObject object;
    WZDBScript script("s", "var a = 1;\nvar b = 2;\nvar = ;\n");
    EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
    EXPECT_EQ(script.get_error_line(), 3);
    EXPECT_EQ(script.get_error_text(), "SyntaxError: Parse error");
    script.set_script("");
    EXPECT_EQ(script.run(object, false), WZErrC_ok);
    EXPECT_EQ(script.get_error_line(), -1);
    EXPECT_EQ(script.get_error_text(), "");
    script.set_script("\nthrow 'plain';");
    EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
    EXPECT_EQ(script.get_error_text(), "plain");
    EXPECT_EQ(script.get_error_line(), 2);
}

// The error text was the thrown value converted by its own code, after the
// evaluation had ended: a looping toString or message getter hung the run.
TEST(WZDBScriptRun, ThrownValuesGiveTheirTextWithoutRunningScriptCode)
{
    const ShortLimits limits(400, 400);
    const struct
    {
        const char* code;
        const char* text;
    } rows[] = {
        {"throw 'plain';", "plain"},
        {"throw 42;", "42"},
        {"throw new TypeError('bad');", "TypeError: bad"},
        {"WZGet('x');", "Error: Unknown variable x"},
        {"throw {toString: function(){ while (true) {} }};", "Uncaught exception: a thrown object"},
        {"throw function(){ while (true) {} };", "Uncaught exception: a thrown function"},
        {"throw [1, 2];", "Uncaught exception: a thrown array"},
        {"var e = new Error('m');\nObject.defineProperty(e, 'message', {get: function(){ while (true) {} }});\nthrow "
         "e;",
         "Error"},
        {"Object.defineProperty(Error.prototype, 'name', {get: function(){ while (true) {} }});\nthrow new Error('m');",
         "Error: m"},
    };
    WZDBObject object;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(run(object, row.code), row.text);
    }
    // The line of a stopped run comes from where it ran.
    WZDBScript script("s", "var a = 1;\nwhile (true) {}");
    EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
    EXPECT_EQ(script.get_error_line(), 2);
}

TEST(WZDBScriptRun, AGlobalOfOneRunIsUndefinedInTheNext)
{
    WZDBObject object;
    WZDBScript script("s", "if (typeof kept != 'undefined') throw 'seen'; kept = 1;");
    EXPECT_EQ(script.run(object, false), WZErrC_ok);
    EXPECT_EQ(script.run(object, false), WZErrC_ok);
}

TEST(WZDBScriptRun, OnlyTheBuiltInsAndTheSixteenFunctionsAreGlobal)
{
    QScriptEngine plain;
    const std::string names = "Object.getOwnPropertyNames(this).sort().join(',')";
    std::string builtIns = plain.evaluate(QString::fromStdString(names)).toString().toStdString();
    WZDBObject object;
    const std::string seen = value_of(object, names);
    std::set<std::string> extra;
    std::stringstream all(seen);
    for (std::string name; std::getline(all, name, ',');)
        if (("," + builtIns + ",").find("," + name + ",") == std::string::npos)
            extra.insert(name);
    const std::set<std::string> sixteen = {"WZGet",          "WZSet",         "WZSetSpec",  "WZPromptText",
                                           "WZPromptChoice", "WZPromptDB",    "WZGuiCall",  "WZCallSelf",
                                           "WZCallParent",   "WZCallChild",   "WZCallAll",  "WZCallID",
                                           "WZSearchDB",     "WZDateCompare", "WZDateEval", "WZOpenUrl"};
    EXPECT_EQ(extra, sixteen);
}

TEST(WZDBScriptRun, ARecordedRunIsOneUndoableOperation)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/run.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(db.create(path, false), WZErrC_ok);
    WZDBObject* object = new WZDBObject();
    ASSERT_EQ(db.add_object(object, nullptr, "", "", -1, "Add", -1), WZErrC_ok);
    object->set_var_value("v", "1", false);
    ASSERT_EQ(db.complete_operation("Set v"), WZErrC_ok);
    WZDBScript* script = add_script(*object, "Go", "WZSet('v', 2);");
    const int id = object->get_id();
    ASSERT_EQ(run(*object, "WZSet('v', 3);"), "");
    EXPECT_EQ(db.get_undo_operation(), "Set v");
    ASSERT_EQ(script->run(*object, true), WZErrC_ok);
    EXPECT_EQ(db.get_undo_operation(), "Run Script Go");
    ASSERT_EQ(db.undo(), WZErrC_ok);
    EXPECT_EQ(db.get_object_by_id(id)->get_var_by_tag("v", false)->get_value(), "1");
    EXPECT_EQ(db.get_undo_operation(), "Set v");
    ASSERT_EQ(db.unload(), WZErrC_ok);
}

TEST(WZDBScriptRun, StoredScriptsKeepNameTextAndShortcutButNoError)
{
    WZDBScript script("Go", "throw 1;", "");
    WZDBObject object;
    script.run(object, false);
    std::ostringstream out;
    ASSERT_EQ(script.write_class(out, 0), WZErrC_ok);
    WZDBScript back;
    ASSERT_EQ(back.object_from_string(out.str(), 0), WZErrC_ok);
    EXPECT_TRUE(back == script);
    EXPECT_EQ(back.get_shortcut(), "");
    EXPECT_EQ(back.get_error_text(), "");
    EXPECT_NE(script.get_error_text(), "");
}

// ---------------------------------------------------------------- host functions

TEST(WZDBScriptHost, VariablesAreReadAndSetOnTheObjectOnly)
{
    WZDBObject parent, object;
    object.set_parent(&parent, "I", "", nullptr);
    parent.add_var(new WZVariable("up", "p", true));
    object.add_var(new WZVariable("a", "1", true));
    WZVariable* sum = object.add_var(new WZVariable("sum", "", false));
    sum->set_isderived(true);
    sum->set_spec("$=($<a>+1)");
    EXPECT_EQ(value_of(object, "WZGet('a')"), "1");
    EXPECT_EQ(run(object, "WZGet('nope');"), "Error: Unknown variable nope");
    EXPECT_EQ(run(object, "WZGet('%s%n');"), "Error: Unknown variable %s%n");
    EXPECT_EQ(run(object, "WZGet('up');"), "Error: Unknown variable up");
    EXPECT_EQ(value_of(object, "WZSet('a', 3)"), "a");
    EXPECT_EQ(object.get_var_by_tag("a", false)->get_value(), "3");
    EXPECT_EQ(object.get_var_by_tag("sum", false)->get_value(), "4");
    run(object, "WZSet('a');");
    EXPECT_EQ(object.get_var_by_tag("a", false)->get_value(), "undefined");
    EXPECT_EQ(run(object, "WZSet('nope', 1);"), "Error: Unknown variable nope");
}

TEST(WZDBScriptHost, SpecChangesNeedADatabaseAndABaseSpec)
{
    WZDBObject loose;
    EXPECT_EQ(run(loose, "WZSetSpec('X');"), "Error: Could not locate the overall database.");
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 1);
    EXPECT_EQ(run(*db.get_object_by_index(1), "WZSetSpec('X');"), "Error: Object does not have an object spec");
}

TEST(WZDBScriptHost, PromptsAnswerFromTheInstalledPrompter)
{
    WZDBObject object;
    QueuePrompter prompter;
    prompter.answers = {{true, "typed"}, {true, "b"}, {true, "a"}};
    EXPECT_EQ(value_of(object, "WZPromptText('Name?', 'x')"), "typed");
    EXPECT_EQ(value_of(object, "WZPromptChoice('Pick', 'a,,b,', 'b', true)"), "b");
    EXPECT_EQ(value_of(object, "WZPromptChoice('Pick', 'a,,b', 'zz')"), "a");
    EXPECT_EQ(prompter.asked, (std::vector<std::string>{"t|Name?|x", "t|Pick|[a][b]|1|e", "t|Pick|[a][b]|0"}));
    EXPECT_EQ(value_of(object, "WZPromptDB('L', 'S', 'v', 'c')"), "L");
}

// A cancelled prompt answered as if the user had chosen: a script asking
// in a loop could not be left.
TEST(WZDBScriptHost, ACancelledPromptEndsTheWholeRun)
{
    const std::string cancelled = "Error: " + WZScriptWatch::C_CancelledMessage;
    const char* loops[] = {
        "var n = 0;\nwhile (true) { try { WZPromptText('Again?', ''); } catch (e) {} n++; }",
        "while (true) { WZPromptChoice('Pick', 'a,b', 'a'); }",
    };
    for (const char* code : loops) {
        SCOPED_TRACE(code);
        QueuePrompter prompter;
        prompter.answers = {{true, "a"}, {true, "a"}, {false, ""}, {true, "never asked"}};
        WZDBObject object;
        WZDBScript script("s", code);
        EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
        EXPECT_EQ(script.get_error_text(), cancelled);
        EXPECT_EQ(prompter.asked.size(), 3u);
        EXPECT_EQ(prompter.answers.size(), 1u);
    }
    // A cancel in a called script ends its caller too.
    QueuePrompter prompter;
    WZDBObject object;
    object.add_var(new WZVariable("after", "no", true));
    add_script(object, "ask", "WZPromptText('Name?', '');");
    WZDBScript* outer = add_script(object, "outer", "WZCallSelf('ask');\nWZSet('after', 'yes');");
    EXPECT_EQ(outer->run(object, false), WZErrC_okCancel);
    EXPECT_EQ(outer->get_error_text(), cancelled);
    EXPECT_EQ(object.get_script_no(0)->get_error_text(), cancelled);
    EXPECT_EQ(object.get_var_by_tag("after", false)->get_value(), "no");
    // With no prompter nobody can answer: the same end.
    EXPECT_EQ(run(object, "WZPromptText('Name?', 'x');"), cancelled);
}

// A start-up trigger that prompts asks once per object, and Cancel ended
// only that object's run: the window stayed in prompts. In a sweep one
// Cancel ends the sweep's prompts: each later one is not shown and ends its
// run as cancelled, while the code before it runs. Outside a sweep each run
// asks. A prompt closed because the code was stopped is no Cancel: its run
// is told as stopped by the user, and the stop ends the sweep.
TEST(WZDBScriptHost, ACancelInASweepEndsItsPromptsAndAStopIsNoCancel)
{
    const int objects = 4;
    const std::string code = "WZSet('before', 'yes');\nWZPromptText('How many?', '');\nWZSet('after', 'yes');";
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, objects);
    const auto reset = [&] {
        for (int i = 1; i <= objects; ++i) {
            WZDBObject& object = *db.get_object_by_index(i);
            ASSERT_EQ(object.clear_scripts(), WZErrC_ok);
            for (const char* tag : {"before", "after"}) {
                if (object.get_var_by_tag(tag, false) == nullptr)
                    object.add_var(new WZVariable(tag, "no", true));
                object.set_var_value(tag, "no", false);
            }
            add_script(object, "on_startup", code);
        }
    };
    const auto expect_objects = [&](const std::string& before, const std::string& error) {
        for (int i = 1; i <= objects; ++i) {
            SCOPED_TRACE(i);
            WZDBObject& object = *db.get_object_by_index(i);
            EXPECT_EQ(object.get_var_by_tag("before", false)->get_value(), before);
            EXPECT_EQ(object.get_var_by_tag("after", false)->get_value(), "no");
            EXPECT_EQ(object.get_script_no(0)->get_error_text(), error);
        }
    };
    {
        SCOPED_TRACE("Cancel in a sweep");
        reset();
        QueuePrompter prompter;
        prompter.answers = {{false, ""}, {true, "never asked"}};
        EXPECT_EQ(db.run_trigger_script(WZDBObject::C_StartupTrigger), WZErrC_ok);
        EXPECT_EQ(prompter.asked.size(), 1u);
        expect_objects("yes", "Error: " + WZScriptWatch::C_CancelledMessage);
    }
    {
        SCOPED_TRACE("Cancel outside a sweep");
        reset();
        QueuePrompter prompter;
        prompter.answers = {{false, ""}, {false, ""}};
        for (int i = 1; i <= 2; ++i)
            EXPECT_EQ(db.get_object_by_index(i)->get_script_no(0)->run(*db.get_object_by_index(i), false),
                      WZErrC_okCancel);
        EXPECT_EQ(prompter.asked.size(), 2u);
    }
    {
        SCOPED_TRACE("a stop while the prompt is open");
        reset();
        QueuePrompter prompter;
        prompter.answers = {{false, ""}, {true, "never asked"}};
        prompter.during = [] { WZScriptWorker::stop(); };
        EXPECT_EQ(db.run_trigger_script(WZDBObject::C_StartupTrigger), WZErrC_ok);
        EXPECT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(db.get_object_by_index(1)->get_script_no(0)->get_error_text(),
                  "Error: " + WZScriptWorker::C_UserStopMessage);
        for (int i = 2; i <= objects; ++i)
            EXPECT_EQ(db.get_object_by_index(i)->get_script_no(0)->get_error_text(),
                      "Error: " + WZScriptWatch::C_SweepUserStopMessage);
    }
}

TEST(WZDBScriptHost, CallsRunScriptsOfSelfParentChildrenAndIds)
{
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    Shelf* shelf = new Shelf();
    ASSERT_EQ(db.add_object(shelf, nullptr, "", "", -1, "", -1), WZErrC_ok);
    WZDBObject* first = new WZDBObject();
    WZDBObject* second = new WZDBObject();
    ASSERT_EQ(db.add_object(first, shelf, "I", "Book", -1, "", -1), WZErrC_ok);
    ASSERT_EQ(db.add_object(second, shelf, "I", "Book", -1, "", -1), WZErrC_ok);
    for (WZDBObject* o : {static_cast<WZDBObject*>(shelf), first, second})
        o->add_var(new WZVariable("hits", "", true));
    const std::string hit = "WZSet('hits', WZGet('hits') + 'x');";
    add_script(*second, "mark", hit);
    add_script(*shelf, "mark", hit);
    auto hits = [](WZDBObject* o) { return o->get_var_by_tag("hits", false)->get_value(); };

    EXPECT_EQ(run(*shelf, "WZCallChild('mark', 'Book');"), "Error: Could not find script mark");
    EXPECT_EQ(run(*shelf, "WZCallChild('mark', 'Nobody');"), "Error: Could not find child Nobody");
    EXPECT_EQ(run(*shelf, "WZCallChild('mark', 'Nobody', 1);"), "");
    EXPECT_EQ(run(*shelf, "WZCallChild('mark', 'Book', 1);"), "");
    EXPECT_EQ(hits(second), "x");
    EXPECT_EQ(run(*first, "WZCallParent('mark');"), "");
    EXPECT_EQ(hits(shelf), "x");
    EXPECT_EQ(run(*shelf, "WZCallParent('mark');"), "Error: Object does not have a parent.");
    EXPECT_EQ(run(*second, "WZCallSelf('mark');"), "");
    EXPECT_EQ(run(*first, "WZCallSelf('mark');"), "Error: Could not find script mark");
    EXPECT_EQ(value_of(*first, "WZCallID('mark', " + std::to_string(second->get_id()) + ")"), "mark");
    EXPECT_EQ(value_of(*first, "WZCallID('mark', 999)"), "mark");
    EXPECT_EQ(hits(second), "xxx");
    EXPECT_EQ(run(*first, "WZCallAll('mark', 0);"), "");
    EXPECT_EQ(hits(shelf) + "/" + hits(second), "xx/xxx");
    EXPECT_EQ(run(*first, "WZCallAll('mark', 1);"), "");
    EXPECT_EQ(hits(shelf) + "/" + hits(second), "xxx/xxxx");
    // A called script's failure stays with it.
    add_script(*first, "bad", "throw 'inner';");
    EXPECT_EQ(run(*first, "WZCallSelf('bad');"), "");
    EXPECT_EQ(first->get_script_no(0)->get_error_text(), "inner");
}

TEST(WZDBScriptHost, SearchFindsLivingObjectsByVariableValue)
{
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 4);
    WZObjectSpec* spec = new WZObjectSpec("Fruit");
    ASSERT_EQ(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1), WZErrC_ok);
    spec->add_var(new WZVariable("name", "spec", true));
    WZDBObject* apple = db.get_object_by_index(1);
    WZDBObject* pear = db.get_object_by_index(2);
    WZDBObject* gone = db.get_object_by_index(4);
    apple->add_var(new WZVariable("name", "Apple", true));
    pear->add_var(new WZVariable("kind", "pear", true));
    gone->add_var(new WZVariable("name", "Gone", true));
    db.add_var(new WZVariable("title", "Shop", true));
    WZObjectSpec fruit("Fruit");
    ASSERT_EQ(apple->apply_objectspec(*spec), WZErrC_ok);
    ASSERT_EQ(db.delete_object(gone->get_id(), ""), WZErrC_ok);
    const std::string ids = "JSON.stringify(WZSearchDB(%s))";
    auto search = [&](const std::string& args) { return value_of(*apple, "JSON.stringify(WZSearchDB(" + args + "))"); };
    const std::string a = std::to_string(apple->get_id()), p = std::to_string(pear->get_id());
    EXPECT_EQ(search("'*', '*', '*'"), "[0," + a + "," + p + "]");
    EXPECT_EQ(search("'*', 'name', 'a*'"), "[" + a + "]");
    EXPECT_EQ(search("'Fruit', '*', '*'"), "[" + a + "]");
    EXPECT_EQ(search("'Veg', '*', '*'"), "[]");
    EXPECT_EQ(search("'*', 'kind', 'P?AR'"), "[" + p + "]");
}

// A search's wildcard "[\]" with 2 000 stars, compiled in the program,
// froze the window about 20 s. The pattern is compiled in the worker, within what the run has left:
// 5 000 stars end the run at its limit (the worker ended when its compile
// outlives it, its grace beyond), with the program's own processor time
// a small part of it. A pattern past the bounds is refused before it
// compiles, naming the bound; a pattern within them still searches.
TEST(WZDBScriptBounds, ASearchWhosePatternTheCompilerChokesOnEndsAtTheRunsLimit)
{
    const int limit = 1000;
    const ShortLimits limits(limit, limit);
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 2);
    WZDBObject& object = *db.get_object_by_index(1);
    object.add_var(new WZVariable("name", "ax", true));
    const auto search = [](const std::string& pattern) {
        return "var r; try { r = JSON.stringify(WZSearchDB('*', '*', " + pattern
               + ")); } catch (e) { r = String(e); }\nthrow r;";
    };
    const long long before = WZProcessInfo::cpu_ms(WZProcessInfo::C_Self);
    EXPECT_EQ(run(object, search("'[\\\\]' + Array(5001).join('*') + 'x]'")),
              "Error: " + WZScriptWatch::C_StoppedMessage);
    EXPECT_LT(WZProcessInfo::cpu_ms(WZProcessInfo::C_Self) - before, 2 * limit) << "the program compiled it";
    EXPECT_EQ(run(object, search("Array(10002).join('a')")),
              "RangeError: WZSearchDB refused its pattern: The pattern is longer than 10000 characters.");
    EXPECT_EQ(run(object, search("Array(51).join('*') + 'x'")), "[" + std::to_string(object.get_id()) + "]");
}

namespace {
// The program's side of one host call, as the worker asks it: the reply's
// text (a thrown error's message), and the processor time the program's
// thread took (which a loaded machine does not stretch).
struct Answered
{
    std::string text;
    qint64 ms;
};
Answered answer_call(WZDBObject& object, const std::string& function, const std::vector<std::string>& args)
{
    WZScriptCall call;
    call.function = function;
    for (std::size_t i = 0; i < args.size(); ++i)
        call.texts[i] = args[i];
    WZScriptReply reply;
    const long long from = WZProcessInfo::thread_cpu_ms();
    EXPECT_TRUE(WZDBScriptHost::answer(object, "s", call, reply));
    return Answered{reply.text, WZProcessInfo::thread_cpu_ms() - from};
}

// The argument counts of the sixteen functions, in their order.
const int C_ArgumentCounts[] = {1, 2, 1, 2, 4, 5, 5, 1, 1, 3, 2, 2, 3, 3, 1, 1};
} // namespace

// The program does a host call's work on its GUI thread, and the work grew
// with the arguments: a date text of a million terms held it 7 s, a choice
// of a million items 11 s, an address of millions of characters seconds.
// Every argument of every function, filled with a text each kind of work
// chokes on, as long as a value of the document: the call is refused, or
// answered, within a second of the program's processor time (a bound
// generous under the sanitizers, where copying such a text takes a tenth
// of one).
TEST(WZDBScriptBounds, NoHostCallsWorkGrowsWithItsArguments)
{
    const qint64 C_AnswerMs = 1000;
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 20);
    WZDBObject& object = *db.get_object_by_index(1);
    object.add_var(new WZVariable("v", "value", true));
    QueuePrompter prompter;
    // A date text of a million groups, a list of a million choices, an
    // address, a label of a million lines: one text, as long as a value of
    // the document may be.
    std::string filler;
    while (filler.size() < WZVariable::C_MaxValueSize)
        filler += "+1 day,(\n";
    const auto& functions = WZDBScriptHost::functions();
    ASSERT_EQ(functions.size(), sizeof(C_ArgumentCounts) / sizeof(C_ArgumentCounts[0]));
    for (std::size_t f = 0; f < functions.size(); ++f) {
        const std::string name = functions[f].name;
        for (int at = 0; at < C_ArgumentCounts[f]; ++at) {
            SCOPED_TRACE(name + " argument " + std::to_string(at + 1));
            std::vector<std::string> args(static_cast<std::size_t>(C_ArgumentCounts[f]), "v");
            args[static_cast<std::size_t>(at)] = filler;
            prompter.answers = {{true, "typed"}};
            const Answered answered = answer_call(object, name, args);
            EXPECT_LT(answered.ms, C_AnswerMs) << answered.text.substr(0, 100);
        }
    }
    // A refusal says what passed which bound, in the script too.
    EXPECT_EQ(run(object, "WZDateEval('" + std::string(WZDateParser::C_MaxTextLength + 1, '1') + "');"),
              "RangeError: Date text too long for WZDateEval: at most " + std::to_string(WZDateParser::C_MaxTextLength)
                  + " bytes.");
    EXPECT_EQ(run(object, "WZPromptChoice('Pick', new Array(2000).join('a,'));"),
              "RangeError: Too many choices for WZPromptChoice: at most 1000.");
    EXPECT_EQ(answer_call(object, "WZGet", {std::string(64 * 1024 + 1, 'v')}).text,
              "Name too long for WZGet: at most 65536 bytes.");
    EXPECT_EQ(answer_call(object, "WZOpenUrl", {"https://" + std::string(1u << 20, 'a')}).text,
              "Address too long for WZOpenUrl: at most 1048576 bytes.");
    EXPECT_EQ(run(object, "WZGet('" + std::string(64 * 1024, 'v') + "')").substr(0, 25), "Error: Unknown variable v")
        << "a name at the bound is looked up";
}

// A prompt laid its label out whole: 3 M characters froze the window 19 s
// and made it wider than the screen. What the document gives a prompt (the
// script's name, the label, the text offered, the choices) reaches the
// prompter cut as wz_short_text cuts, the label in lines; an answer left as
// it was shown is what the document gave.
TEST(WZDBScriptBounds, APromptIsShownCutAndAnswersWhatWasGiven)
{
    const std::string huge(3000000, 'w');
    std::string words;
    while (words.size() < 3000000)
        words += "word\n\x1B[2J ";
    WZDBObject object;
    object.add_var(new WZVariable("v", "", true));
    // What is shown is the matter here, not the time: handing texts of
    // megabytes to and fro under the sanitizers took the whole limit of a
    // run on a loaded machine.
    const ShortLimits limits(10 * WZScriptWatch::C_RunLimitMs, WZScriptWatch::C_ExpressionLimitMs);
    for (const std::string& text : {huge, words}) {
        SCOPED_TRACE(text.substr(0, 8));
        QueuePrompter prompter;
        prompter.answers = {{true, wz_short_text(text)}, {true, wz_short_text(text, 80)}, {true, "typed"}};
        // The label, the offered text and the choices are the document's.
        const std::string code = "var t = WZGet('v');\n"
                                 "if (WZPromptText(t, t) !== t) throw 'text';\n"
                                 "if (WZPromptChoice(t, t + ',b', 'b') !== t) throw 'choice';\n"
                                 "throw WZPromptChoice(t, 'a,' + t, 'a', true);";
        object.get_var_by_tag("v", false)->set_value(text, true);
        WZDBScript asking(text, code);
        (void)asking.run(object, false);
        EXPECT_EQ(asking.get_error_text(), "typed") << "unchanged answers were the document's texts";
        ASSERT_EQ(prompter.asked.size(), 3u);
        for (const std::string& asked : prompter.asked) {
            // title|label|text or title|label|[items]|current
            const std::string title = asked.substr(0, asked.find('|'));
            EXPECT_EQ(title, wz_short_text(text, 100));
            const std::string label = asked.substr(title.size() + 1,
                                                   asked.find('|', title.size() + 1) - title.size() - 1);
            EXPECT_TRUE(std::all_of(label.begin(), label.end(), [](char c) {
                return c == '\n' || static_cast<unsigned char>(c) >= 0x20;
            })) << "no control but line feeds";
            const std::vector<std::string> lines = wztest::lines_of(label);
            EXPECT_LE(lines.size(), 20u);
            for (const std::string& line : lines)
                EXPECT_LE(wztest::chars_of(line), 81u);
            EXPECT_LE(asked.size(), 4000u) << "nothing shown whole";
        }
        EXPECT_NE(prompter.asked[1].find("[" + wz_short_text(text, 80) + "][b]|1"), std::string::npos);
    }
}

TEST(WZDBScriptHost, DatesWindowCallsAndCallsOutsideARun)
{
    WZDBObject object;
    EXPECT_EQ(value_of(object, "WZDateCompare('a', '!=', 'b')"), "0");
    EXPECT_EQ(value_of(object, "WZDateEval('not a date at all')"), "");
    EXPECT_EQ(value_of(object, "WZGuiCall('cmd', 1)"), "cmd");
    // The functions do nothing in an engine that is not a script run's.
    QScriptEngine other;
    for (const WZDBScriptHost::Function& function : WZDBScriptHost::functions())
        other.globalObject().setProperty(function.name, other.newFunction(function.call, 0));
    EXPECT_EQ(other.evaluate("WZGet('x')").toString().toStdString(), "x");
    EXPECT_EQ(other.evaluate("WZDateCompare('a','==','a')").toInt32(), 0);
    EXPECT_EQ(other.evaluate("WZSearchDB('*','*','*').length").toInt32(), 0);
}

// A window call reaches the manager the database holds, with the running
// script's name, an open id, the command and its four parameters.
TEST(WZDBScriptHost, AWindowCallReachesTheDatabasesActionManager)
{
    struct Call
    {
        std::string tag;
        WZId id;
        std::vector<std::string> texts;
    };
    class RecordingManager : public WZActionMgr
    {
    public:
        int run_command(const std::string& tag, const WZId& id, const std::string& t1, const std::string& t2,
                        const std::string& t3, const std::string& t4, const std::string& t5) override
        {
            calls.push_back({tag, id, {t1, t2, t3, t4, t5}});
            return fails ? wzwarning(WZErrC_InvalidValue, "manager.cpp:1", "no window") : WZErrC_ok;
        }
        std::vector<Call> calls;
        bool fails = false;
    };

    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 1);
    WZDBObject* object = db.get_object_by_index(1);
    WZDBScript opener("Opener", "WZGuiCall('open', 'a');");
    EXPECT_EQ(db.get_actionmgr(), nullptr);
    EXPECT_EQ(opener.run(*object, false), WZErrC_ok) << "without a manager the call does nothing";

    RecordingManager manager;
    db.set_actionmgr(&manager);
    EXPECT_EQ(db.get_actionmgr(), &manager);
    EXPECT_EQ(opener.run(*object, false), WZErrC_ok);
    ASSERT_EQ(manager.calls.size(), 1u);
    EXPECT_EQ(manager.calls[0].tag, "Opener");
    EXPECT_EQ(manager.calls[0].id, WZId(-1, -1, -1));
    EXPECT_EQ(manager.calls[0].texts, (std::vector<std::string>{"open", "a", "", "", ""}));

    // The manager's failure is logged; the script goes on with the command.
    dbtest::LogTaker log;
    manager.fails = true;
    EXPECT_EQ(value_of(*object, "WZGuiCall('close', 1, 2, 3, 4)"), "close");
    ASSERT_EQ(manager.calls.size(), 2u);
    EXPECT_EQ(manager.calls[1].texts, (std::vector<std::string>{"close", "1", "2", "3", "4"}));
    EXPECT_GT(log.count("The window command close failed"), 0);
    EXPECT_FALSE(get_wzerror()->is_error());
    db.set_actionmgr(nullptr);
}

// ---------------------------------------------------------------- object scripts

TEST(WZObjectScripts, LookupGoesFromTheObjectToItsSpecAndTheDatabase)
{
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 2);
    WZObjectSpec* spec = new WZObjectSpec("S");
    ASSERT_EQ(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1), WZErrC_ok);
    WZDBObject* object = db.get_object_by_index(1);
    WZDBObject* other = db.get_object_by_index(2);
    ASSERT_EQ(object->apply_objectspec(*spec), WZErrC_ok);
    add_script(*spec, "on_edit", "throw 'spec';");
    add_script(*spec, "Tool", "");
    add_script(*object, "on_edit", "throw 'own';");
    add_script(*object, "Own", "");
    add_script(db, "on_create", "WZSet('made', 'yes');");
    add_script(db, "DbTool", "");
    EXPECT_EQ(object->get_script("on_edit")->get_script(), "throw 'own';");
    EXPECT_EQ(object->get_script("Tool"), spec->get_script_no(1));
    EXPECT_EQ(other->get_script("Tool"), nullptr);
    EXPECT_EQ(other->get_script("DbTool"), db.get_script_no(1));
    WZDBObject loose;
    add_script(loose, "x", "");
    EXPECT_EQ(loose.get_script("DbTool"), nullptr);
    EXPECT_EQ(object->get_script_no(-1), nullptr);
    EXPECT_EQ(object->get_script_no(object->get_nscripts()), nullptr);
    EXPECT_EQ(object->remove_script(-1), WZErrC_ok);
    EXPECT_EQ(object->get_nscripts(), 2);

    WZPtrArray<const WZDBScript> list(false);
    ASSERT_EQ(object->get_all_scripts(list), WZErrC_ok);
    std::string names;
    for (int i = 0; i < list.size(); ++i)
        names += list[i]->get_name() + ",";
    EXPECT_EQ(names, "DbTool,Tool,Own,");
    EXPECT_THROW(object->get_all_scripts(list), WZErrDetails);
    get_wzerror()->clear_all();

    // The object's own edit trigger shadows its spec's; a failing trigger
    // lets the commit go on.
    ASSERT_EQ(db.edit_object(object->get_id(), false, -1), WZErrC_ok);
    ASSERT_EQ(db.commit_object(object->get_id(), ""), WZErrC_ok);
    EXPECT_EQ(object->get_script_no(0)->get_error_text(), "own");
    EXPECT_EQ(spec->get_script_no(0)->get_error_text(), "");
    // The database's create trigger serves new objects.
    WZDBObject* added = new WZDBObject();
    added->add_var(new WZVariable("made", "", true));
    ASSERT_EQ(db.add_object(added, nullptr, "", "", -1, "", -1), WZErrC_ok);
    EXPECT_EQ(added->get_var_by_tag("made", false)->get_value(), "yes");
}

TEST(WZObjectScripts, StartUpRunsTheTriggersOfEveryLivingObjectButNotTheDatabases)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/startup.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        dbtest::add_objects(db, 3);
        for (int i = 1; i <= 3; ++i) {
            db.get_object_by_index(i)->add_var(new WZVariable("ran", "no", true));
            add_script(*db.get_object_by_index(i), "on_startup", "WZSet('ran', 'yes');");
        }
        db.add_var(new WZVariable("ran", "no", true));
        add_script(db, "on_startup", "WZSet('ran', 'yes');");
        ASSERT_EQ(db.delete_object(db.get_object_by_index(3)->get_id(), ""), WZErrC_ok);
        ASSERT_EQ(db.save(false, false, false), WZErrC_ok);
        ASSERT_EQ(db.unload(), WZErrC_ok);
    }
    WZDatabase db("T");
    ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
    EXPECT_EQ(db.get_object_by_index(1)->get_var_by_tag("ran", false)->get_value(), "yes");
    EXPECT_EQ(db.get_object_by_index(2)->get_var_by_tag("ran", false)->get_value(), "yes");
    EXPECT_EQ(db.get_object_by_index(3)->get_var_by_tag("ran", false)->get_value(), "no");
    EXPECT_EQ(db.get_var_by_tag("ran", false)->get_value(), "no");
}

// The start-up run finds each object's trigger from its spec or the
// database also where objects of several specs alternate, before and after
// the first trigger has run.
TEST(WZObjectScripts, StartUpFindsEachObjectsTriggerAcrossSpecs)
{
    struct Case
    {
        const char* name;
        bool databaseTrigger;
        std::vector<int> specs; // per object: 0 none, 1 "A" (has a trigger), 2 "B" (has none)
        std::string ran;        // per object: what its trigger set, '-' for none
    };
    const Case cases[] = {
        {"a spec's trigger after objects without one", false, {2, 0, 2, 1, 2, 1, 0}, "---A-A-"},
        {"specs alternate, the database's trigger for the rest", true, {2, 1, 0, 1, 2, 2}, "dAdAdd"},
        {"no trigger on any object", false, {2, 0, 2}, "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WZDatabase db("T");
        ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
        WZObjectSpec* specs[2] = {new WZObjectSpec("A"), new WZObjectSpec("B")};
        for (WZObjectSpec* spec : specs)
            ASSERT_EQ(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1), WZErrC_ok);
        add_script(*specs[0], "on_startup", "WZSet('ran', 'A');");
        if (c.databaseTrigger)
            add_script(db, "on_startup", "WZSet('ran', 'd');");
        std::vector<WZDBObject*> objects;
        for (const int spec : c.specs) {
            WZDBObject* object = new WZDBObject();
            object->add_var(new WZVariable("ran", "-", true));
            ASSERT_EQ(db.add_object(object, nullptr, "", "", -1, "", -1), WZErrC_ok);
            if (spec > 0)
                ASSERT_EQ(object->apply_objectspec(*specs[spec - 1]), WZErrC_ok);
            objects.push_back(object);
        }
        ASSERT_EQ(db.run_trigger_script(WZDBObject::C_StartupTrigger), WZErrC_ok);
        std::string ran;
        for (const WZDBObject* object : objects)
            ran += object->get_var_by_tag("ran", false)->get_value();
        EXPECT_EQ(ran, c.ran);
    }
}

namespace {

std::string script_names(const WZDBObject& owner)
{
    std::string names;
    for (int i = 0; i < owner.get_nscripts(); ++i)
        names += owner.get_script_no(i)->get_name() + ",";
    return names;
}

// Creates the document in the test folder with one plain object, which it
// returns.
WZDBObject* one_object_doc(WZDatabase& db, const std::string& path)
{
    EXPECT_EQ(db.create(path, true), WZErrC_ok);
    dbtest::add_objects(db, 1);
    return db.get_object_by_index(db.get_nobjects() - 1);
}

} // namespace

TEST(WZObjectScripts, DeletingAScriptIsOneUndoableStepThatTheJournalAndASaveKeep)
{
    // The object's own scripts and the database record's own scripts.
    for (const bool ofDatabase : {false, true}) {
        SCOPED_TRACE(ofDatabase ? "the database record" : "an object");
        wztest::TestClock clock;
        const std::string path = wztest::temp_dir() + (ofDatabase ? "/dbdelete.zavozar" : "/objdelete.zavozar");
        int ownerId = -1;
        {
            WZDatabase db("T");
            WZDBObject* owner = one_object_doc(db, path);
            if (ofDatabase)
                owner = &db;
            ownerId = owner->get_id();
            for (const char* name : {"A", "B", "C"})
                add_script(*owner, name, "");
            owner->mark_changed("test", true);
            ASSERT_EQ(db.complete_operation("Add scripts"), WZErrC_ok);

            ASSERT_EQ(db.delete_script(ownerId, 1, "Delete Script"), WZErrC_ok);
            owner = ofDatabase ? static_cast<WZDBObject*>(&db) : db.get_object_by_id(ownerId);
            EXPECT_EQ(script_names(*owner), "A,C,");
            EXPECT_EQ(db.get_undo_operation(), "Delete Script");
            EXPECT_FALSE(db.object_edited());
            // The journal holds the step: a copy read from it sees it.
            {
                WZDatabase copy("T");
                ASSERT_EQ(copy.read(path, /*keepPartial=*/true, /*replayPartial=*/true), WZErrC_ok);
                const WZDBObject* read = ofDatabase ? &copy : copy.get_object_by_id(ownerId);
                ASSERT_NE(read, nullptr);
                EXPECT_EQ(script_names(*read), "A,C,");
            }
            ASSERT_EQ(db.undo(), WZErrC_ok);
            owner = ofDatabase ? static_cast<WZDBObject*>(&db) : db.get_object_by_id(ownerId);
            EXPECT_EQ(script_names(*owner), "A,B,C,");
            EXPECT_EQ(db.get_undo_operation(), "Add scripts");
            ASSERT_EQ(db.redo(), WZErrC_ok);
            ASSERT_EQ(db.save(false, false, false), WZErrC_ok);
            ASSERT_EQ(db.unload(), WZErrC_ok);
        }
        WZDatabase db("T");
        ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
        const WZDBObject* owner = ofDatabase ? &db : db.get_object_by_id(ownerId);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(script_names(*owner), "A,C,");
    }
}

TEST(WZObjectScripts, ADeletionThatCannotHappenChangesNothingAndRecordsNoStep)
{
    wztest::TestClock clock;
    WZDatabase db("T");
    WZDBObject* object = one_object_doc(db, wztest::temp_dir() + "/nodelete.zavozar");
    add_script(*object, "A", "");
    object->mark_changed("test", true);
    ASSERT_EQ(db.complete_operation("Add script"), WZErrC_ok);
    for (const int index : {-1, 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(db.delete_script(object->get_id(), index, "Delete Script"), WZErrC_ok);
        EXPECT_EQ(script_names(*object), "A,");
        EXPECT_EQ(db.get_undo_operation(), "Add script");
        EXPECT_FALSE(object->is_edited());
    }
    // An object open in an editor is refused and stays in that edit.
    ASSERT_EQ(db.edit_object(object->get_id(), false, -1), WZErrC_ok);
    EXPECT_NE(dbtest::value_of([&] { return db.delete_script(object->get_id(), 0, "Delete Script"); }), WZErrC_ok);
    get_wzerror()->clear_all();
    EXPECT_EQ(script_names(*object), "A,");
    EXPECT_TRUE(object->is_edited());
    EXPECT_EQ(db.get_undo_operation(), "Add script");
    ASSERT_EQ(db.revert_object(object->get_id()), WZErrC_ok);
    // An unknown object is an error, not a silent success.
    EXPECT_NE(dbtest::value_of([&] { return db.delete_script(9999, 0, "Delete Script"); }), WZErrC_ok);
    get_wzerror()->clear_all();
}

TEST(WZObjectScripts, TheDatabaseRecordIsEditedLikeAnObjectWithoutRunningTriggers)
{
    wztest::TestClock clock;
    WZDatabase db("T");
    WZDBObject* object = one_object_doc(db, wztest::temp_dir() + "/recordedit.zavozar");
    object->add_var(new WZVariable("ran", "no", true));
    add_script(*object, "on_edit", "WZSet('ran', 'yes');");
    add_script(db, "Kept", "var k = 1;");
    db.mark_changed("test", true);
    ASSERT_EQ(db.complete_operation("Add scripts"), WZErrC_ok);
    const int nextId = db.next_id();

    // Revert puts the record back; an id handed out meanwhile stays used.
    ASSERT_EQ(db.edit_object(db.get_id(), false, -1), WZErrC_ok);
    EXPECT_TRUE(db.object_edited());
    db.get_script_no(0)->set_script("changed");
    add_script(db, "Extra", "");
    const int allocated = db.allocate_id();
    ASSERT_EQ(db.revert_object(db.get_id()), WZErrC_ok);
    EXPECT_FALSE(db.object_edited());
    EXPECT_EQ(script_names(db), "Kept,");
    EXPECT_EQ(db.get_script_no(0)->get_script(), "var k = 1;");
    EXPECT_GT(db.next_id(), allocated);
    EXPECT_GE(allocated, nextId);

    // A commit is one step and runs no object's edit trigger.
    ASSERT_EQ(db.edit_object(db.get_id(), false, -1), WZErrC_ok);
    add_script(db, "Extra", "");
    ASSERT_EQ(db.commit_object(db.get_id(), "Edit script"), WZErrC_ok);
    EXPECT_EQ(script_names(db), "Kept,Extra,");
    EXPECT_EQ(db.get_undo_operation(), "Edit script");
    EXPECT_EQ(object->get_var_by_tag("ran", false)->get_value(), "no");
}

// ---------------------------------------------------------------- bounds

// WZCallSelf recursion nested engines without bound until the stack ran out.
TEST(WZDBScriptBounds, RecursiveCallsStopAtTheNestingLimit)
{
    WZDBObject object;
    object.add_var(new WZVariable("depth", "0", true));
    WZDBScript* script = add_script(object, "r", "WZSet('depth', Number(WZGet('depth')) + 1);\nWZCallSelf('r');");
    EXPECT_EQ(script->run(object, false), WZErrC_okCancel);
    EXPECT_EQ(script->get_error_text(), "Error: Script calls nested deeper than 32.");
    EXPECT_EQ(script->get_error_line(), 2);
    EXPECT_EQ(object.get_var_by_tag("depth", false)->get_value(), "32");
}

// A script that never ended hung the program (and every load, in a
// start-up trigger).
TEST(WZDBScriptBounds, ALoopingTriggerIsStoppedAndRecorded)
{
    const ShortLimits limits(200, 100);
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 1);
    WZDBObject* object = db.get_object_by_index(1);
    WZDBScript* loop = add_script(*object, "on_edit", "var i = 0;\nwhile (true) { try { i++; } catch (e) {} }");
    ASSERT_EQ(db.edit_object(object->get_id(), false, -1), WZErrC_ok);
    ASSERT_EQ(db.commit_object(object->get_id(), ""), WZErrC_ok);
    EXPECT_EQ(loop->get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
    EXPECT_GE(loop->get_error_line(), 1);
    EXPECT_FALSE(object->is_edited());
    // The stopped text fails at once from then on, without reaching the
    // worker.
    const long runs = WZDBScript::engines_built();
    EXPECT_EQ(loop->run(*object, false), WZErrC_okCancel);
    EXPECT_EQ(WZDBScript::engines_built(), runs);
    loop->set_script("var changed = 1;");
    EXPECT_EQ(loop->run(*object, false), WZErrC_ok);
}

// A script that used half its time, then called another that loops: the
// inner run ends where the outer run's time ends, not half a limit later,
// and both are stopped. Counted on the test's clock, a tick at every
// function call (and every look of the watch's timer), on both sides: a
// loaded machine stretches none of it.
TEST(WZDBScriptBounds, NestedRunsShareTheOutermostRunsTime)
{
    const int limit = 300;
    const ShortLimits limits(limit, 100);
    const dbtest::TickingClock clock;
    WZDBObject object;
    add_script(object, "inner", "function g() {}\nwhile (true) g();");
    WZDBScript* outer = add_script(object, "outer",
                                   "function f() {}\nfor (var i = 0; i < " + std::to_string(limit / 2)
                                       + "; i++) f();\nWZCallSelf('inner');\nwhile (true) f();");
    const long long before = clock.now();
    EXPECT_EQ(outer->run(object, false), WZErrC_okCancel);
    const long long used = clock.now() - before;
    EXPECT_GE(used, limit);
    EXPECT_LE(used, limit + limit / 5) << "the inner run took no time of its own";
    EXPECT_EQ(outer->get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
    EXPECT_EQ(object.get_script_no(0)->get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
}

TEST(WZDBScriptBounds, AnExpressionLoopingInsideAScriptIsStoppedAsAnExpression)
{
    const ShortLimits limits(2000, 100);
    WZDBObject object;
    object.add_var(new WZVariable("a", "1", true));
    WZVariable* derived = object.add_var(new WZVariable("d", "", false));
    derived->set_isderived(true);
    derived->set_spec("$<a>$=(function(){while(true){}}())");
    EXPECT_EQ(run(object, "WZSet('a', 2);"), "");
    EXPECT_EQ(derived->get_value(), "2$=(function(){while(true){}}())");
}

TEST(WZDBScriptBounds, TimeInAPromptDoesNotCount)
{
    const ShortLimits limits(150, 100);
    QueuePrompter prompter;
    prompter.answers = {{true, "slow answer"}};
    prompter.during = [] { wait_processing_events(400); };
    WZDBObject object;
    EXPECT_EQ(value_of(object, "WZPromptText('Wait', '')"), "slow answer");
}

// The script's own time between prompts adds up over the whole run: a
// prompt does not start the limit afresh. Time is counted: a round of the
// script is 100 calls, and each answer takes the user 300 ms.
TEST(WZDBScriptBounds, ScriptTimeBetweenPromptsAddsUp)
{
    const ShortLimits limits(400, 100);
    const dbtest::TickingClock clock;
    QueuePrompter prompter;
    for (int i = 0; i < 100; ++i)
        prompter.answers.push_back({true, "go on"});
    prompter.during = [] { dbtest::TickingClock::pass(300); };
    WZDBObject object;
    WZDBScript script("s", "function f() {}\nwhile (true) {\n  WZPromptText('Again?', '');\n"
                           "  for (var i = 0; i < 100; i++) f();\n}");
    EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
    EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
    // About four rounds of 100 calls fit in 400 ms, however long the user
    // took (counted, the first answer and round would end it).
    EXPECT_GE(prompter.asked.size(), 3u);
    EXPECT_LE(prompter.asked.size(), 5u);
}

TEST(WZDBScriptBounds, ASpecsLoopingStartUpScriptCostsALoadOneTimeLimit)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/loop.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        WZObjectSpec* spec = new WZObjectSpec("Loops");
        ASSERT_EQ(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1), WZErrC_ok);
        // A load parses the specs again from their text.
        spec->set_text("@Script on_startup >\"while (true) {}\"<;\n");
        ASSERT_EQ(spec->parse(nullptr), WZErrC_ok);
        dbtest::add_objects(db, 6);
        for (int i = 2; i < db.get_nobjects(); ++i)
            ASSERT_EQ(db.get_object_by_index(i)->apply_objectspec(*spec), WZErrC_ok);
        ASSERT_EQ(db.save(false, false, false), WZErrC_ok);
        ASSERT_EQ(db.unload(), WZErrC_ok);
    }
    const ShortLimits limits(250, 100);
    WZDatabase db("T");
    // One run is handed over, and stopped by its limit; the other objects'
    // runs of the same text fail at once.
    const long runs = WZDBScript::engines_built();
    ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
    EXPECT_EQ(WZDBScript::engines_built() - runs, 1);
    const WZObjectSpec* spec = db.get_objectspec_by_name("Loops");
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->get_script_no(0)->get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
}

// The save's verification loaded the new file with its start-up scripts:
// foreign code ran unasked, and a prompt blocked the save.
TEST(WZDBScriptBounds, AVerifiedSaveRunsNoStartUpScript)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/prompting.zavozar";
    QueuePrompter prompter;
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        dbtest::add_objects(db, 1);
        add_script(*db.get_object_by_index(1), "on_startup", "WZPromptText('Hello?', '');");
        ASSERT_EQ(db.save(false, false, false), WZErrC_ok);
        ASSERT_EQ(db.unload(), WZErrC_ok);
    }
    WZDatabase db("T");
    ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
    EXPECT_EQ(prompter.asked.size(), 1u);
    dbtest::add_objects(db, 1);
    ASSERT_EQ(db.save(false, false, true), WZErrC_ok);
    EXPECT_EQ(prompter.asked.size(), 1u);
    WZDatabase scratch("T");
    scratch.set_scratch(true);
    ASSERT_EQ(scratch.load(path, true, false, "", true, false, false, true), WZErrC_ok);
    EXPECT_EQ(prompter.asked.size(), 1u);
}

TEST(WZDBScriptBounds, ADocumentWithoutScriptsBuildsNoEngine)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/plain.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        dbtest::add_objects(db, 3);
        db.get_object_by_index(1)->add_var(new WZVariable("v", "x", true));
        ASSERT_EQ(db.save(false, false, false), WZErrC_ok);
        ASSERT_EQ(db.unload(), WZErrC_ok);
    }
    const long scripts = WZDBScript::engines_built();
    const long expressions = WZDBScriptCache::engines_built();
    WZDatabase db("T");
    ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
    EXPECT_EQ(WZDBScript::engines_built(), scripts);
    EXPECT_EQ(WZDBScriptCache::engines_built(), expressions);
}

// Scripts opened any address: local files and other schemes' handlers too.
// A web address without a host ("https:evil.example/pay") was handed to
// the desktop, which opened https://evil.example/pay: it is refused too,
// the first address of a run as well.
TEST(WZDBScriptAddresses, OnlyWebAndMailAddressesAreOpened)
{
    wztest::UrlRecorder recorder({"http", "https", "mailto", "file", "smb"});
    dbtest::LogTaker log;
    WZDBObject object;
    // Each refused address, and the form the log shows it in.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"file:///etc/passwd", "file:///etc/passwd"},
        {"smb://h/x", "smb://h/x"},
        {"www.example.org", "www.example.org"},
        {"https:evil.example/pay", "https:evil.example/pay"},
        {"http:/x", "http:/x"},
        {"https:///x", "https:///x"},
        {"HTTPS:/evil.example/pay", "https:/evil.example/pay"},
        {"https://", "https://"},
        {"http://@/x", "http://@/x"}};
    for (const auto& address : refused)
        EXPECT_EQ(run(object, "WZOpenUrl('" + address.first + "');"), "");
    for (const std::string address : {"HTTPS://x.example", "mailto:a@b.example"})
        EXPECT_EQ(run(object, "WZOpenUrl('" + address + "');"), "");
    EXPECT_EQ(recorder.opened, (std::vector<std::string>{"https://x.example", "mailto:a@b.example"}));
    for (const auto& address : refused)
        EXPECT_GT(log.count("\"" + address.second + "\""), 0) << address.first;
}

// A mailto went to the mail program whole: attach= made some of them attach
// a local file (the settings with the web drive's tokens).
TEST(WZDBScriptAddresses, AMailAddressKeepsOnlyItsRecipientSubjectAndBody)
{
    const struct
    {
        const char* address;
        const char* opened;
    } rows[] = {
        {"mailto:a@b.example?attach=/home/u/.config/x.cfg&subject=Hi&body=Text",
         "mailto:a@b.example?subject=Hi&body=Text"},
        {"mailto:a@b.example?ATTACHMENT=%2Fetc%2Fpasswd&Body=x%26attach%3Dy&cc=c@d.example",
         "mailto:a@b.example?Body=x%26attach%3Dy"},
        {"mailto:a@b.example?subject=one&subject=two#frag", "mailto:a@b.example?subject=one"},
        {"mailto:a@b.example%3Fattach=%2Fetc%2Fpasswd", "mailto:a@b.example"},
        {"https://x.example/p?attach=1", "https://x.example/p?attach=1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        wztest::UrlRecorder recorder({"https", "mailto"});
        WZDBObject object;
        EXPECT_EQ(run(object, std::string("WZOpenUrl('") + row.address + "');"), "");
        EXPECT_EQ(recorder.opened, (std::vector<std::string>{row.opened}));
    }
}

// One start-up script opened 2 000 addresses in a blink.
TEST(WZDBScriptAddresses, OneAddressARunOpensUnaskedTheUserIsAskedAboutMore)
{
    wztest::UrlRecorder recorder({"https"});
    WZDBObject object;
    add_script(object, "more", "WZOpenUrl('https://c.example/' + WZGet('n'));");
    object.add_var(new WZVariable("n", "0", true));
    const std::string code = "for (var i = 0; i < 2000; i++) WZOpenUrl('https://a.example/' + i);\n"
                             "WZCallSelf('more');";
    {
        // No to the second: nothing more opens and nobody asks again.
        dbtest::AddressAnswers no(false);
        EXPECT_EQ(run(object, code), "");
        EXPECT_EQ(recorder.opened, (std::vector<std::string>{"https://a.example/0"}));
        ASSERT_EQ(no.asked.size(), 1u);
        EXPECT_NE(no.asked[0].find("https://a.example/1"), std::string::npos) << no.asked[0];
    }
    // Yes opens each one asked about, a called script's too.
    recorder.opened.clear();
    dbtest::AddressAnswers yes(true);
    EXPECT_EQ(run(object, "WZOpenUrl('https://b.example/1');\nWZOpenUrl('https://b.example/2');\nWZCallSelf('more');"),
              "");
    EXPECT_EQ(recorder.opened,
              (std::vector<std::string>{"https://b.example/1", "https://b.example/2", "https://c.example/0"}));
    EXPECT_EQ(yes.asked.size(), 2u);
}

// A right-to-left override made the question about
// "https://x.example/" U+202E "gnp.exe" read "...exe.png", and a line break
// with terminal escapes wrote forged lines into the error log. Every
// control (C0, DEL, C1), bidirectional embedding, override and isolate,
// mark and line or paragraph separator is put into an address: the
// question and the log show each percent-encoded, and none of them raw.
TEST(WZDBScriptAddresses, AddressesAreShownAndLoggedInTheirEncodedForm)
{
    std::vector<char32_t> acting;
    const std::pair<char32_t, char32_t> ranges[] = {{0x00, 0x1F},     {0x7F, 0x9F},     {0x061C, 0x061C},
                                                    {0x200E, 0x200F}, {0x2028, 0x202E}, {0x2066, 0x2069}};
    for (const auto& range : ranges)
        for (char32_t point = range.first; point <= range.second; ++point)
            acting.push_back(point);
    const auto raw = [&](const std::string& text) {
        const std::u32string points = QString::fromStdString(text).toStdU32String();
        return std::find_first_of(points.begin(), points.end(), acting.begin(), acting.end()) != points.end();
    };
    wztest::UrlRecorder recorder({"https", "file"});
    dbtest::LogTaker log;
    dbtest::AddressAnswers answers(true);
    WZDBObject object;
    std::string points;
    for (char32_t point : acting)
        points += (points.empty() ? "" : ",") + std::to_string(point);
    // The first address opens unasked; each further one is asked about.
    EXPECT_EQ(run(object, "WZOpenUrl('https://x.example/');\n"
                          "[" + points
                              + "].forEach(function (c) {\n"
                                "    var s = String.fromCharCode(c);\n"
                                "    WZOpenUrl('https://x.example/' + s + 'gnp.exe');\n"
                                "    WZOpenUrl('file:///' + s + 'gnp.exe');\n"
                                "});"),
              "");
    ASSERT_EQ(answers.asked.size(), acting.size());
    for (std::size_t i = 0; i < acting.size(); ++i) {
        SCOPED_TRACE("U+" + QString::number(acting[i], 16).toUpper().toStdString());
        std::string encoded;
        for (const unsigned char byte : QString::fromUcs4(&acting[i], 1).toStdString()) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            encoded += hex;
        }
        // The question's own lines aside.
        std::string question = answers.asked[i];
        question.erase(std::remove(question.begin(), question.end(), '\n'), question.end());
        EXPECT_FALSE(raw(question)) << answers.asked[i];
        EXPECT_NE(answers.asked[i].find(encoded + "gnp.exe"), std::string::npos) << answers.asked[i];
        EXPECT_GT(log.count("file:///" + encoded + "gnp.exe"), 0) << encoded;
    }
    for (const std::string& text : log.lines)
        EXPECT_FALSE(raw(text)) << text;
}

namespace {
// The text as a script's string literal: every character outside printable
// ASCII, and the quote and backslash, written as an escape.
std::string js_literal(const std::string& text)
{
    std::string literal = "'";
    for (const char16_t unit : QString::fromStdString(text).toStdU16String()) {
        if (unit >= 0x20 && unit < 0x7F && unit != '\'' && unit != '\\') {
            literal += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
            literal += escape;
        }
    }
    return literal + "'";
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Where a browser goes for a web address, as the URL standard's parser
// reads an http or https address in its plain cases: tabs and line breaks
// anywhere are dropped; the scheme ends at the first ":"; any run of "/"
// and "\" after it is skipped; the authority ends at the next "/", "\",
// "?" or "#"; everything up to its last "@" is the user part; a port
// follows the last ":" (none, or the scheme's own, is left out); the host
// is percent-decoded and made ASCII and lower case. The host and port, as
// "host" or "host:port"; empty when the browser finds no host.
std::string browser_host(const std::string& address)
{
    std::string text;
    for (const char c : address)
        if (c != '\t' && c != '\n' && c != '\r')
            text += c;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return "";
    const std::string scheme = lower(text.substr(0, colon));
    if (scheme != "http" && scheme != "https")
        return "";
    std::size_t at = colon + 1;
    while (at < text.size() && (text[at] == '/' || text[at] == '\\'))
        ++at;
    const std::size_t end = std::min(text.find_first_of("/\\?#", at), text.size());
    std::string authority = text.substr(at, end - at);
    const std::size_t user = authority.rfind('@');
    if (user != std::string::npos)
        authority.erase(0, user + 1);
    std::string port;
    const std::size_t portColon = authority.rfind(':');
    if (portColon != std::string::npos && authority.find(']', portColon) == std::string::npos) {
        port = authority.substr(portColon + 1);
        authority.erase(portColon);
        if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5)
            return "";
        if (!port.empty()) {
            const int number = std::stoi(port);
            if (number > 65535)
                return "";
            port = number == (scheme == "https" ? 443 : 80) ? "" : std::to_string(number);
        }
    }
    const QString host = QUrl::fromPercentEncoding(QByteArray::fromStdString(authority));
    if (host.isEmpty())
        return "";
    std::string ascii;
    if (host.startsWith('['))
        ascii = lower(host.toStdString());
    else
        ascii = lower(QUrl::toAce(host).toStdString());
    if (ascii.empty())
        return "";
    return ascii + (port.empty() ? "" : ":" + port);
}

// The host a question shows, its scheme's own port left out as the
// browser leaves it out.
std::string without_own_port(const std::string& host, const std::string& address)
{
    const std::string own = lower(address).rfind("https", 0) == 0 ? ":443" : ":80";
    if (host.size() > own.size() && host.compare(host.size() - own.size(), own.size(), own) == 0)
        return host.substr(0, host.size() - own.size());
    return host;
}

} // namespace

// The question showed the address cut at 200 characters in a box that
// clipped its last lines: a long user part ("https://www.bank.example
// ...@elsewhere.example/") hid the host that Yes opened; and
// "https:evil.example/pay" was asked about as host "(none)" and opened
// https://evil.example/pay. Addresses are made of parts: a scheme in any
// letter case, a separator (":", ":/", "://", ":///"), a user part, a
// host, a port and a path. Each is either refused, or asked about with
// the host that a browser finds in it, shown whole, and that host is the
// one the address opened leads to. So is the first address of a run,
// which is not asked about.
TEST(WZDBScriptAddresses, AnAddressIsRefusedOrAskedAboutWithTheHostABrowserFinds)
{
    const std::string longInfo = [&] {
        std::string info;
        for (int i = 0; i < 30; ++i)
            info += "www.bank.example.login." + std::to_string(i) + ".";
        return info;
    }();
    const std::vector<std::string> schemes = {"https", "HTTPS", "hTtP"};
    const std::vector<std::string> separators = {":", ":/", "://", ":///"};
    const std::vector<std::string> infos = {"",
                                            "user:secret@",
                                            longInfo + "@",
                                            "www.bank.example\xE2\x80\xAE@",
                                            "line\nbreak:pass\r\n@",
                                            "www.bank.example%40@"};
    const std::vector<std::string> hosts = {"",
                                            "elsewhere.example",
                                            "B\xC3\xBC"
                                            "cher.Example",
                                            std::string(60, 'a') + "." + std::string(60, 'b') + "."
                                                + std::string(60, 'c') + ".example",
                                            "xn--mnchen-3ya.example",
                                            "192.0.2.7",
                                            "moc.\xE2\x80\xAE"
                                            "elpmaxe.knab",
                                            "WWW.Bank.Example.login.evil.example"};
    const std::vector<std::string> ports = {"", ":8443", ":443"};
    const std::vector<std::string> paths = {"",
                                            "/pay",
                                            "/" + std::string(500, 'p'),
                                            "/\xE2\x80\xAEgnp.exe",
                                            "/a\nb?q=1#frag",
                                            "/@www.bank.example",
                                            "?@x.example",
                                            "#@x.example"};
    wztest::UrlRecorder recorder({"http", "https"});
    dbtest::AddressAnswers answers(true);
    std::size_t made = 0, asked = 0;
    for (const std::string& scheme : schemes)
        for (const std::string& separator : separators)
            for (const std::string& info : infos)
                for (const std::string& host : hosts) {
                    // Every port and path, taken in turn.
                    const std::string address = scheme + separator + info + host + ports[made % ports.size()]
                                                + paths[made % paths.size()];
                    ++made;
                    SCOPED_TRACE(address);
                    const std::string expected = browser_host(address);
                    for (const bool first : {true, false}) {
                        SCOPED_TRACE(first ? "the first address" : "a further address");
                        recorder.opened.clear();
                        answers.asked.clear();
                        WZDBObject object;
                        const std::string before = first ? "" : "WZOpenUrl('https://first.example/');\n";
                        EXPECT_EQ(run(object, before + "WZOpenUrl(" + js_literal(address) + ");"), "");
                        const std::size_t earlier = first ? 0 : 1;
                        ASSERT_GE(recorder.opened.size(), earlier);
                        if (recorder.opened.size() == earlier) {
                            // Refused.
                            EXPECT_TRUE(answers.asked.empty());
                            continue;
                        }
                        ASSERT_EQ(recorder.opened.size(), earlier + 1);
                        ASSERT_FALSE(expected.empty()) << "a browser finds no host in what was opened";
                        EXPECT_EQ(browser_host(recorder.opened[earlier]), expected) << recorder.opened[earlier];
                        if (first)
                            continue;
                        ASSERT_EQ(answers.asked.size(), 1u);
                        ++asked;
                        const dbtest::AskedHost shown = dbtest::asked_host(answers.asked[0]);
                        EXPECT_EQ(without_own_port(shown.host, address), expected) << answers.asked[0];
                    }
                }
    // Some of each kind: only "://" leaves QUrl a host.
    EXPECT_GT(asked, made / 8);
    EXPECT_LT(asked, made / 4);
    // A host longer than any host name would be cut or clipped: it is not
    // asked about and not opened.
    std::string tooLong;
    for (int i = 0; i < 6; ++i)
        tooLong += std::string(60, static_cast<char>('a' + i)) + ".";
    recorder.opened.clear();
    answers.asked.clear();
    WZDBObject object;
    EXPECT_EQ(run(object, "WZOpenUrl('https://first.example/');\nWZOpenUrl('https://" + tooLong + "example/');"), "");
    EXPECT_EQ(recorder.opened.size(), 1u);
    EXPECT_TRUE(answers.asked.empty());
}

// A host of 300 characters was shown from its start, where a name made to
// look like a bank's stands (www.bank.example.login.login...), and its end,
// the part its owner registered, came last. A host with more labels than
// its registrable part (the public suffix and one label) shows that part
// first, after "…", then the whole host in lines broken after its dots.
TEST(WZDBScriptAddresses, AHostShowsTheLabelsItsOwnerRegisteredFirst)
{
    std::string longHost = "www.bank.example";
    while (longHost.size() + 19 < 300)
        longHost += ".login";
    longHost += ".login.evil.example";
    const struct
    {
        std::string host;
        std::string site;
    } rows[] = {
        {longHost, "evil.example"},
        {"www.bank.example.login.evil.example:8443", "evil.example"},
        {"www.bank.co.uk", "bank.co.uk"},
        {"a.b.example.com", "example.com"},
        {"evil.example", ""},
        {"localhost", ""},
        {"192.0.2.7", ""},
        {"[2001:db8::1]:8443", ""},
    };
    wztest::UrlRecorder recorder({"https"});
    dbtest::AddressAnswers answers(false);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.host);
        answers.asked.clear();
        WZDBObject object;
        EXPECT_EQ(run(object, "WZOpenUrl('https://first.example/');\nWZOpenUrl('https://" + row.host + "/pay');"), "");
        ASSERT_EQ(answers.asked.size(), 1u);
        const dbtest::AskedHost shown = dbtest::asked_host(answers.asked[0]);
        EXPECT_EQ(shown.site, row.site.empty() ? "" : "\xE2\x80\xA6" + row.site) << answers.asked[0];
        EXPECT_EQ(shown.host, row.host) << answers.asked[0];
        // Lines broken after a dot, none longer than a label and its dot.
        for (std::size_t i = 0; i < shown.lines.size(); ++i) {
            EXPECT_LE(shown.lines[i].size(), 64u);
            if (i + 1 < shown.lines.size())
                EXPECT_EQ(shown.lines[i].back(), '.') << answers.asked[0];
        }
    }
}

// The same for a mail address: its recipients come first and whole, and
// they are the recipients of the mail written, whatever its subject and
// body (the fields a long text could push out of sight).
TEST(WZDBScriptAddresses, TheQuestionShowsFirstTheRecipientsOfAMail)
{
    const std::vector<std::string> recipients = {"a@b.example", "a@b.example,c@d.example",
                                                 std::string(70, 'x') + "@long.example"};
    const std::vector<std::string> fields = {"", "?subject=" + std::string(300, 's') + "&body=x",
                                             "?body=%0Ato:%20evil@e.example&cc=c@c.example"};
    wztest::UrlRecorder recorder({"https", "mailto"});
    dbtest::AddressAnswers answers(true);
    for (const std::string& to : recipients)
        for (const std::string& field : fields) {
            const std::string address = "mailto:" + to + field;
            SCOPED_TRACE(address);
            recorder.opened.clear();
            answers.asked.clear();
            WZDBObject object;
            EXPECT_EQ(run(object, "WZOpenUrl('https://first.example/');\nWZOpenUrl(" + js_literal(address) + ");"), "");
            ASSERT_EQ(recorder.opened.size(), 2u);
            ASSERT_EQ(answers.asked.size(), 1u);
            EXPECT_EQ(QUrl(QString::fromStdString(recorder.opened[1])).path(QUrl::FullyEncoded).toStdString(), to);
            EXPECT_EQ(dbtest::asked_host(answers.asked[0]).host, to) << answers.asked[0];
        }
}

// Failures that the Parts drop went nowhere; they are logged.
TEST(WZDBScriptBounds, DroppedFailuresAreLoggedAndLeaveNoPendingError)
{
    dbtest::LogTaker log;
    get_wzerror()->clear_all();
    const int value = wzwarning(WZErrC_InvalidValue, "here.cpp:1", "the detail");
    WZDBScriptHost::log_failure(__FILE__, __LINE__, "Recording the run of Go", value);
    EXPECT_GT(log.count("Recording the run of Go failed"), 0);
    EXPECT_GT(log.count("the detail"), 0);
    EXPECT_FALSE(get_wzerror()->is_error());
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Thrown",
                                   [] { return wzerror(WZErrC_InvalidValue, "there.cpp:2", "thrown detail"); });
    EXPECT_GT(log.count("Thrown failed"), 0);
    EXPECT_FALSE(get_wzerror()->is_error());
}

TEST(WZDBScriptBounds, WhileAScriptRunsTheDocumentStaysOpenAndItsSpecsUnparsed)
{
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 1);
    WZObjectSpec* spec = new WZObjectSpec("S");
    ASSERT_EQ(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1), WZErrC_ok);
    QueuePrompter prompter;
    bool running = false;
    int unloaded = 0, cleared = 0;
    prompter.during = [&] {
        running = db.is_script_running();
        unloaded = db.unload();
        cleared = spec->clear_variables();
    };
    run(*db.get_object_by_index(1), "WZPromptText('q', '');");
    EXPECT_TRUE(running);
    EXPECT_TRUE(iswzwarn(unloaded));
    EXPECT_TRUE(iswzwarn(cleared));
    EXPECT_TRUE(db.is_loaded());
    EXPECT_FALSE(db.is_script_running());
    get_wzerror()->clear_all();
}

// ---------------------------------------------------------------- hostile forms

namespace {

// A script form that never ended, in its script text and as the text of
// a calculated expression (which has no host functions).
struct HostileForm
{
    const char* name;
    const char* script;
    const char* expression;
    const char* error; // a part of the script's error text
};

const HostileForm C_HostileForms[] = {
    // The watchdog's own look-up of the line converted the argument, so
    // the loop ran inside the watchdog, and no later tick aborted.
    {"an object whose toString loops, passed to a function",
     "var x = 1;\nWZGet({toString: function(){ while (true) {} }});",
     "String({toString: function(){ while (true) {} }})", "time limit reached"},
    // The error text was taken by converting the thrown value after the
    // evaluation, where nothing could stop it; as an expression the value
    // itself is such an object.
    {"a thrown object whose toString loops", "throw {toString: function(){ while (true) {} }};",
     "({toString: function(){ while (true) {} }})", "a thrown object"},
    // The one abort was caught like any exception, and plain recursion
    // never let the watchdog tick at all.
    {"recursion that catches its own overflow", "function f(){ try{f();} catch(e){f();} }\nf();",
     "(function f(){ try{f();} catch(e){f();} })()", "time limit reached"},
    // One native call building a string of four billion characters.
    {"one long native call", "new Array(4294967295).join('x');", "new Array(4294967295).join('x')", "1000000"},
};

const int C_HostileLimitMs = 400;

// Ends within its limit and half a second (the program ends the worker
// then whatever the engine does, WZScriptWorker::C_GraceMs) of the
// processor time of the worker and the program together, which a loaded
// machine does not stretch; several times that under the sanitizers.
void expect_ends_in_time(const dbtest::CodeTime& time)
{
    EXPECT_LT(time.both(), 3 * (C_HostileLimitMs + WZScriptWorker::C_GraceMs))
        << "worker " << time.worker() << " ms, program " << time.program() << " ms";
}

} // namespace

TEST(WZDBScriptHostile, EveryFormEndsAsAStartUpScript)
{
    for (const HostileForm& form : C_HostileForms) {
        SCOPED_TRACE(form.name);
        wztest::TestClock clock;
        const std::string path = wztest::temp_dir() + "/hostile.zavozar";
        {
            WZDatabase db("T");
            ASSERT_EQ(db.create(path, false), WZErrC_ok);
            dbtest::add_objects(db, 2);
            db.get_object_by_index(2)->add_var(new WZVariable("kept", "yes", true));
            add_script(*db.get_object_by_index(1), "on_startup", form.script);
            ASSERT_EQ(db.save(false, false, false), WZErrC_ok);
            ASSERT_EQ(db.unload(), WZErrC_ok);
        }
        const ShortLimits limits(C_HostileLimitMs, C_HostileLimitMs);
        WZDatabase db("T");
        const dbtest::CodeTime time;
        ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
        expect_ends_in_time(time);
        const WZDBScript* script = db.get_object_by_index(1)->get_script_no(0);
        EXPECT_NE(script->get_error_text().find(form.error), std::string::npos) << script->get_error_text();
        EXPECT_EQ(db.get_object_by_index(2)->get_var_by_tag("kept", false)->get_value(), "yes");
    }
}

TEST(WZDBScriptHostile, EveryFormEndsAsATrigger)
{
    for (const HostileForm& form : C_HostileForms) {
        SCOPED_TRACE(form.name);
        const ShortLimits limits(C_HostileLimitMs, C_HostileLimitMs);
        WZDatabase db("T");
        ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
        dbtest::add_objects(db, 1);
        WZDBObject* object = db.get_object_by_index(1);
        const WZDBScript* script = add_script(*object, "on_edit", form.script);
        const dbtest::CodeTime time;
        ASSERT_EQ(db.edit_object(object->get_id(), false, -1), WZErrC_ok);
        ASSERT_EQ(db.commit_object(object->get_id(), ""), WZErrC_ok);
        expect_ends_in_time(time);
        EXPECT_NE(script->get_error_text().find(form.error), std::string::npos) << script->get_error_text();
        EXPECT_FALSE(object->is_edited());
    }
}

TEST(WZDBScriptHostile, EveryFormEndsAsAVariableExpression)
{
    for (const HostileForm& form : C_HostileForms) {
        SCOPED_TRACE(form.name);
        const ShortLimits limits(C_HostileLimitMs, C_HostileLimitMs);
        WZDBObject object;
        object.add_var(new WZVariable("a", "1", true));
        WZVariable* derived = object.add_var(new WZVariable("d", "", false));
        derived->set_isderived(true);
        const std::string expression = std::string("$=(") + form.expression + ")";
        derived->set_spec(expression);
        const dbtest::CodeTime time;
        object.update_vars();
        expect_ends_in_time(time);
        // A failed expression stays as it was written.
        EXPECT_EQ(derived->get_value(), expression);
    }
}
