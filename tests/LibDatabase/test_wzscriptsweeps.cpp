// The time limits of scripts and expressions over a whole trigger sweep (a
// load, an import, a pass over every object), on the watch's own clock.
//   WZScriptSweep   - start-up scripts and derived expressions that end just
//                     under their limit, run once per object; scripts
//                     stopped once and the document opened again; the
//                     addresses the runs of one sweep open; the building
//                     of engines counted; an expression
//                     cut off by its sweep, or by the script it was worked
//                     out in, is worked out by the next pass; a
//                     search and the looping stand-ins look at the time;
//                     a search whose compile chokes ends at the limit
//   WZScriptPause   - an evaluation started while a prompt waits
//   WZScriptTexts   - huge thrown texts and addresses, cut where shown
#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzerrhandler.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/qt/wzaddressquestionqt.h"
#include "LibGui/base/wznotifyitem.h"
#include "tests/LibDatabase/addressanswers.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/logtaker.h"
#include "tests/LibDatabase/programprompter.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/common/urlrecorder.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <string>
#include <vector>

using dbtest::LogTaker;
using dbtest::ShortLimits;

namespace {

using dbtest::TickingClock;

// Script code (an expression too) that makes `calls` function calls, about
// that many milliseconds on the ticking clock.
std::string taking(int calls)
{
    return "(function(){ function f() {} for (var i = 0; i < " + std::to_string(calls) + "; i++) f(); })()";
}

const int C_Limit = 1000;
// Just under the limit, and well past it.
const std::string C_NearlyTheLimit = taking(C_Limit * 9 / 10);
const std::string C_PastTheLimit = taking(C_Limit * 5);

// A saved document whose spec "Slow" carries a start-up script, with
// `count` objects of that spec.
std::string slow_document(const std::string& name, const std::string& script, int count)
{
    const std::string path = wztest::temp_dir() + "/" + name + ".zavozar";
    dbtest::write_startup_document(path, "Slow", script, count);
    return path;
}

const WZDBScript& startup_script(const WZDatabase& db)
{
    return *db.get_objectspec_by_name("Slow")->get_script_no(0);
}

} // namespace

// Each exercise ran a start-up script ending just under 10 s: 4 of them
// froze the program 34 s at every open, with no message.
TEST(WZScriptSweep, StartUpScriptsOfOneLoadShareOneLimit)
{
    wztest::TestClock dates;
    const struct
    {
        const char* name;
        std::string script;
        std::string error;
    } rows[] = {
        {"nearly the limit, then not run again", C_NearlyTheLimit, "Error: " + WZScriptWatch::C_SweepRepeatMessage},
        {"a third of it, until the shared time is used up", taking(C_Limit / 3),
         "Error: " + WZScriptWatch::C_SweepUsedUpMessage},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = slow_document("sweep", row.script, 8);
        const ShortLimits limits(C_Limit, C_Limit);
        const TickingClock clock;
        WZDatabase db("T");
        const long long before = clock.now();
        ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
        // One limit and the looks around the runs, not one per object.
        EXPECT_LT(clock.now() - before, C_Limit + C_Limit / 5);
        const WZDBScript& script = startup_script(db);
        EXPECT_EQ(script.get_error_text(), row.error);
        // Not stopped by its own limit: outside the sweep it runs whole.
        WZDBScript copy(script);
        EXPECT_EQ(copy.run(*db.get_object_by_index(2), false), WZErrC_ok);
        EXPECT_EQ(copy.get_error_text(), "");
    }
}

// A script stopped once by the limit was refused for the rest of the
// process: opening its document again did not run it.
TEST(WZScriptSweep, AStoppedScriptRunsAgainWhenItsDocumentIsOpenedAgain)
{
    wztest::TestClock dates;
    const std::string path = slow_document("stopped", C_NearlyTheLimit, 1);
    const TickingClock clock;
    {
        const ShortLimits limits(C_Limit / 2, C_Limit);
        WZDatabase db("T");
        ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
        EXPECT_EQ(startup_script(db).get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
        // In the same document it is refused at once, saying when it runs.
        WZDBScript copy(startup_script(db));
        const long long before = clock.now();
        EXPECT_EQ(copy.run(*db.get_object_by_index(2), false), WZErrC_okCancel);
        EXPECT_LT(clock.now() - before, 10);
        EXPECT_NE(copy.get_error_text().find("until the document is opened again"), std::string::npos);
        ASSERT_EQ(db.unload(), WZErrC_ok);
        // With a longer limit (the machine less busy), the same script
        // runs whole once the document is opened again.
        WZScriptWatch::set_limits(C_Limit, C_Limit);
        ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
        EXPECT_EQ(startup_script(db).get_error_text(), "");
    }
}

// A derived expression ending just under 1 s was worked out again for
// every object: 8 objects took 7.2 s.
TEST(WZScriptSweep, ExpressionsOfOnePassShareOneLimit)
{
    wztest::TestClock dates;
    const ShortLimits limits(C_Limit, C_Limit);
    const TickingClock clock;
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 8);
    const std::string written = "$=(" + C_NearlyTheLimit + " || 7)";
    std::vector<WZVariable*> derived;
    for (int i = 1; i < db.get_nobjects(); ++i) {
        WZVariable* variable = db.get_object_by_index(i)->add_var(new WZVariable("d", "", false));
        variable->set_isderived(true);
        variable->set_spec(written);
        derived.push_back(variable);
    }
    const long long before = clock.now();
    ASSERT_EQ(db.update_vars(-1, false), WZErrC_ok);
    EXPECT_LT(clock.now() - before, C_Limit + C_Limit / 5);
    ASSERT_EQ(derived.size(), 8u);
    int worked = 0;
    for (const WZVariable* variable : derived) {
        // Worked out, or left as written: never a wrong value.
        EXPECT_TRUE(variable->get_value() == "7" || variable->get_value() == written) << variable->get_value();
        worked += variable->get_value() == "7" ? 1 : 0;
    }
    EXPECT_EQ(worked, 1);
    // The next pass works out the next one, the first keeps its value.
    ASSERT_EQ(db.update_vars(-1, false), WZErrC_ok);
    EXPECT_EQ(derived[0]->get_value(), "7");
    EXPECT_EQ(derived[1]->get_value(), "7");
}

namespace {
// A clock on which handing a run to the worker takes 10 ms and nothing else
// in the program takes any time.
long long engines_time()
{
    return (WZDBScript::engines_built() + WZDBScriptCache::engines_built()) * 10;
}
} // namespace

// The building of each run's engine was not counted: 2 000 objects with the
// start-up script "1;" loaded in 20.5 s, with no message. Handing a run to
// the worker counts as its time.
TEST(WZScriptSweep, HandingRunsOverCountsAgainstTheSweep)
{
    wztest::TestClock dates;
    const ShortLimits limits(C_Limit, C_Limit);
    const int count = 3 * C_Limit / 10;
    const std::string path = slow_document("engines", "1;", count);
    const WZScriptWatch::TimeSource previous = WZScriptWatch::set_time_source(&engines_time);
    const long before = WZDBScript::engines_built();
    WZDatabase db("T");
    ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
    const long built = WZDBScript::engines_built() - before;
    WZScriptWatch::set_time_source(previous);
    // The sweep's time holds a tenth of a second's worth of hand-overs at
    // most; the worker's own looks at the clock (one on each) take some.
    EXPECT_LE(built, C_Limit / 10 + 1);
    EXPECT_GE(built, C_Limit / 20);
    EXPECT_EQ(startup_script(db).get_error_text(), "Error: " + WZScriptWatch::C_SweepUsedUpMessage);
}

// An expression cut off by the time its sweep had left was kept as failed:
// it showed its written text for the rest of the session.
TEST(WZScriptSweep, AnExpressionCutOffByItsSweepIsWorkedOutByTheNext)
{
    wztest::TestClock dates;
    const ShortLimits limits(C_Limit, C_Limit);
    const TickingClock clock;
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 2);
    // The first takes more than half the sweep's time, so the second, which
    // needs most of a limit, is cut off.
    const std::string written[] = {"$=(" + taking(C_Limit * 6 / 10) + " || 1)", "$=(" + C_NearlyTheLimit + " || 7)"};
    std::vector<WZVariable*> derived;
    for (int i = 1; i < db.get_nobjects(); ++i) {
        WZVariable* variable = db.get_object_by_index(i)->add_var(new WZVariable("d", "", false));
        variable->set_isderived(true);
        variable->set_spec(written[i - 1]);
        derived.push_back(variable);
    }
    ASSERT_EQ(derived.size(), 2u);
    ASSERT_EQ(db.update_vars(-1, false), WZErrC_ok);
    EXPECT_EQ(derived[0]->get_value(), "1");
    EXPECT_EQ(derived[1]->get_value(), written[1]);
    ASSERT_EQ(db.update_vars(-1, false), WZErrC_ok);
    EXPECT_EQ(derived[0]->get_value(), "1");
    EXPECT_EQ(derived[1]->get_value(), "7");
}

// A value worked out while a script set a variable, with little of the
// script's time left, was stopped in its first moments and remembered as
// failing, with its form, on every object: it showed its written text until
// the document was opened again. Stopped with less than half of its own
// limit given, it is worked out again at the next pass.
TEST(WZScriptSweep, AValueLeftLittleTimeByTheScriptAroundItIsNotRemembered)
{
    wztest::TestClock dates;
    const ShortLimits limits(C_Limit, C_Limit);
    const TickingClock clock;
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 1);
    WZDBObject* object = db.get_object_by_index(db.get_nobjects() - 1);
    object->add_var(new WZVariable("v", "0", true));
    WZVariable* derived = object->add_var(new WZVariable("d", "", false));
    derived->set_isderived(true);
    // A fifth of its limit, but more than the script leaves it.
    derived->set_spec("$=(" + taking(C_Limit / 5) + " || $<v>)");
    ASSERT_EQ(db.update_vars(-1, false), WZErrC_ok);
    ASSERT_EQ(derived->get_value(), "0");
    const std::string code = taking(C_Limit * 9 / 10) + "; WZSet('v', '1'); throw 'set';";
    WZDBScript script("late", code);
    EXPECT_EQ(script.run(*object, false), WZErrC_okCancel);
    const std::string expression = "$=(" + taking(C_Limit / 5) + " || 1)";
    EXPECT_EQ(derived->get_value(), expression) << "not worked out in the time left";
    EXPECT_FALSE(WZScriptWatch::is_stopped(expression, false));
    ASSERT_EQ(db.update_vars(-1, false), WZErrC_ok);
    EXPECT_EQ(derived->get_value(), "1");
}

namespace {
// `count` objects, each with a derived value of its own expression.
std::vector<WZVariable*> own_expressions(WZDatabase& db, int count, const std::string& extra)
{
    dbtest::add_objects(db, count);
    std::vector<WZVariable*> derived;
    for (int i = 1; i < db.get_nobjects(); ++i) {
        WZVariable* variable = db.get_object_by_index(i)->add_var(new WZVariable("d", "", false));
        variable->set_isderived(true);
        variable->set_spec("$=(" + std::to_string(i) + " * 2 + 1" + extra + ")");
        derived.push_back(variable);
    }
    return derived;
}
} // namespace

// A document with its own expression on each of 1 000 objects opened with
// 67 to 286 values worked out, the rest showing their written text, and no
// word: the expressions of a pass share the pass's one limit with its
// scripts, and what it cuts short is named.
TEST(WZScriptSweep, EveryOwnExpressionOfAPassIsWorkedOut)
{
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    const std::vector<WZVariable*> derived = own_expressions(db, 100, "");
    const LogTaker log;
    ASSERT_EQ(db.update_vars(-1, false), WZErrC_ok);
    for (std::size_t i = 0; i < derived.size(); ++i)
        EXPECT_EQ(derived[i]->get_value(), std::to_string(2 * (i + 1) + 1));
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find(WZScriptWatch::C_SweepCutMessage), std::string::npos) << line;
}

TEST(WZScriptSweep, WhatAPassCutsShortIsNamed)
{
    wztest::TestClock dates;
    const ShortLimits limits(C_Limit, C_Limit);
    const TickingClock clock;
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    // Each takes most of the pass's time: the first is worked out, the
    // others are cut short or not run, and named.
    const std::vector<WZVariable*> derived = own_expressions(db, 3, " + (" + C_NearlyTheLimit + ", 0)");
    const LogTaker log;
    ASSERT_EQ(db.update_vars(-1, false), WZErrC_ok);
    ASSERT_EQ(derived.size(), 3u);
    EXPECT_EQ(derived[0]->get_value(), "3");
    std::string warned;
    for (const std::string& line : log.lines)
        if (line.find(WZScriptWatch::C_SweepCutMessage) != std::string::npos)
            warned += line;
    for (std::size_t i = 1; i < derived.size(); ++i) {
        EXPECT_EQ(derived[i]->get_value().rfind("$=(", 0), 0u) << derived[i]->get_value();
        EXPECT_NE(warned.find("the value $=(" + std::to_string(i + 1) + " * 2"), std::string::npos) << warned;
    }
}

// "A second address asks first" was counted per run, and a start-up script
// runs once per object: 4 exercises opened 4 addresses unasked.
TEST(WZScriptSweep, TheAddressesOfOneLoadAreCountedTogether)
{
    wztest::TestClock dates;
    const std::string path = slow_document("addresses", "WZOpenUrl('https://a.example/');", 4);
    wztest::UrlRecorder recorder({"https"});
    const dbtest::AddressAnswers no(false);
    WZDatabase db("T");
    ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
    EXPECT_EQ(recorder.opened, (std::vector<std::string>{"https://a.example/"}));
    // Asked once; after the No the others are neither opened nor asked.
    EXPECT_EQ(no.asked.size(), 1u);
}

// One opening of a document opened two addresses unasked: one from the
// start-up sweep, one from the create trigger of an object the opening
// made. The count is the document session's, from a load to its unload.
TEST(WZScriptSweep, OneAddressOfADocumentSessionOpensUnasked)
{
    wztest::TestClock dates;
    // A saved document of one object whose spec opens an address at
    // start-up and another when an object of it is made; the spec's id.
    const auto make = [](const std::string& path) {
        WZDatabase db("T");
        EXPECT_EQ(db.create(path, false), WZErrC_ok);
        auto* spec = new WZObjectSpec("Opener");
        EXPECT_EQ(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1), WZErrC_ok);
        spec->set_text("@Script on_startup >\"WZOpenUrl('https://a.example/');\"<;\n"
                       "@Script on_create >\"WZOpenUrl('https://b.example/');\"<;\n");
        EXPECT_EQ(spec->parse(nullptr), WZErrC_ok);
        dbtest::add_objects(db, 1);
        EXPECT_EQ(db.get_object_by_index(db.get_nobjects() - 1)->apply_objectspec(*spec), WZErrC_ok);
        EXPECT_EQ(db.save(false, false, false), WZErrC_ok);
        const int id = spec->get_id();
        EXPECT_EQ(db.unload(), WZErrC_ok);
        return id;
    };
    dbtest::AddressAnswers no(false);
    // One database object opens one document after the other.
    WZDatabase db("T");
    for (const char* session : {"first", "second"}) {
        SCOPED_TRACE(std::string(session) + " session");
        const std::string path = wztest::temp_dir() + "/" + session + ".zavozar";
        const int specId = make(path);
        wztest::UrlRecorder recorder({"https"});
        no.asked.clear();
        ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
        ASSERT_EQ(db.add_object(new WZDBObject, nullptr, "", "", specId, "", -1), WZErrC_ok);
        EXPECT_EQ(recorder.opened, (std::vector<std::string>{"https://a.example/"}));
        ASSERT_EQ(no.asked.size(), 1u);
        EXPECT_NE(no.asked[0].find("https://b.example/"), std::string::npos) << no.asked[0];
        ASSERT_EQ(db.unload(), WZErrC_ok);
    }
}

// A search is one native call: however many objects it looked through,
// the watch saw one function call. The time is looked at between values.
TEST(WZScriptSweep, ASearchLooksAtTheTimeBetweenValues)
{
    const int limit = 100;
    const ShortLimits limits(limit, limit);
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 4 * limit);
    const TickingClock clock;
    WZDBScript search("s", "WZSearchDB('*', '*', '*');");
    const long long before = clock.now();
    EXPECT_EQ(search.run(*db.get_object_by_index(1), false), WZErrC_okCancel);
    EXPECT_EQ(search.get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
    EXPECT_LT(clock.now() - before, limit + limit / 5);
}

// A start-up script's search for "[\]" and 5 000 stars held the opening
// while the program compiled its wildcard. The worker compiles it, within
// the run's time in the opening's sweep: the run is stopped at its limit
// (the worker ended when its compile outlives it), the opening goes on,
// and the program's own processor time stays a small part of the limit.
TEST(WZScriptSweep, AStartUpSearchWhosePatternTheCompilerChokesOnEndsAtTheRunsLimit)
{
    const ShortLimits limits(C_Limit, C_Limit);
    // "[\]" made without a backslash, which the spec's text would read.
    const std::string path = wztest::temp_dir() + "/choking.zavozar";
    dbtest::write_startup_document(
        path, "Slow", "WZSearchDB('*', 'n', String.fromCharCode(91, 92, 93) + Array(5001).join('*') + 'x]');", 2, "ax");
    const long long before = WZProcessInfo::cpu_ms(WZProcessInfo::C_Self);
    WZDatabase db("T");
    ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
    EXPECT_LT(WZProcessInfo::cpu_ms(WZProcessInfo::C_Self) - before, 2 * C_Limit) << "the program compiled it";
    EXPECT_EQ(startup_script(db).get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
}

// The bounded stand-ins that loop (join, a global match, replace) end with
// the run's time. A join is one native call in which the watch sees no
// function call at all: it ends only because the stand-in looks at the
// time on every turn.
TEST(WZScriptSweep, TheLoopingStandInsLookAtTheTimeOnEveryTurn)
{
    const int limit = 100;
    // 4096 turns, 40 times the limit; the text is built by doubling, with
    // no loop of a stand-in.
    const std::string text = "var s = 'x'; for (var i = 0; i < 12; i++) s += s;\n";
    const struct
    {
        const char* name;
        std::string code;
    } rows[] = {
        {"join", "new Array(4096).join('x');"},
        {"a global match", text + "s.match(/x/g);"},
        {"replace with a text", text + "s.replace(/x/g, 'y');"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ShortLimits limits(limit, limit);
        WZDBObject object;
        const TickingClock clock;
        WZDBScript script("s", row.code);
        const long long before = clock.now();
        EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
        EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
        EXPECT_LT(clock.now() - before, limit + limit / 5);
    }
}

// An evaluation started while a prompt waited (from the event loop of its
// dialog) was not limited at all.
TEST(WZScriptPause, AnEvaluationStartedDuringAPromptIsLimited)
{
    const ShortLimits limits(C_Limit, C_Limit);
    const TickingClock clock;
    WZDBObject object;
    WZDBScript outer("outer", "1;");
    const struct
    {
        const char* name;
        bool script;
    } rows[] = {{"an expression", false}, {"a script", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const WZScriptWatch::Pause prompt;
        const long long before = clock.now();
        if (row.script) {
            WZDBScript script("late", C_PastTheLimit);
            EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
            EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
        } else {
            WZDBScriptCache cache;
            bool failed = false;
            cache.evaluate("$=(" + C_PastTheLimit + ")", 0, failed);
            EXPECT_TRUE(failed);
        }
        EXPECT_LT(clock.now() - before, C_Limit + C_Limit / 5);
    }
}

// A thrown text of 16 M characters was laid out whole by the notification
// list (34 s at open, 13 s at each update), and an address as long made a
// question box wider than the screen.
TEST(WZScriptTexts, HugeTextsAreCutWhereTheyAreShown)
{
    // The scripts' time counted in the watch's looks, not in real time: a
    // loaded machine took longer than the run limit to make and pass on the
    // texts, and the run was stopped before its second address.
    const TickingClock clock;
    const std::string doubling = "var s = 'x'; for (var i = 0; i < 24; i++) s += s;\n";
    WZDBObject object;
    WZDBScript thrower("t", doubling + "throw s;");
    EXPECT_EQ(thrower.run(object, false), WZErrC_okCancel);
    EXPECT_EQ(thrower.get_error_text(), std::string(1000, 'x') + "\xE2\x80\xA6");

    const std::string huge(16 * 1024 * 1024, 'n');
    // The item keeps it whole (what shows it cuts it, as the list's own
    // tests check).
    const WZNotifyItem item("Script errors in " + huge, WZId(1, -1, -1), 1, 1.0, WZDate());
    EXPECT_EQ(item.get_message().size(), huge.size() + 17u);

    wztest::UrlRecorder recorder({"https"});
    dbtest::AddressAnswers no(false);
    // An address as long as WZOpenUrl takes (1 MB).
    const std::string halfMega = "var s = 'x'; for (var i = 0; i < 19; i++) s += s;\n";
    WZDBScript opener("o", halfMega + "WZOpenUrl('https://a.example/' + s);\nWZOpenUrl('https://b.example/' + s);");
    EXPECT_EQ(opener.run(object, false), WZErrC_ok);
    ASSERT_EQ(no.asked.size(), 1u);
    EXPECT_LT(no.asked[0].size(), 400u);
    EXPECT_NE(no.asked[0].find("https://b.example/xxx"), std::string::npos);
    // Opened whole: only what is shown is cut.
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_GT(recorder.opened[0].size(), 512u * 1024);
}

// A question about a 200-character address was a box wider than a screen
// of 1 280 pixels: the address is shown in lines. The box is the program's
// own (the prompter the document window installs), measured against the
// width the shown address takes on one line in the box's font.
TEST(WZScriptTexts, TheQuestionAboutALongAddressFitsTheScreen)
{
    wztest::UrlRecorder recorder({"https"});
    const dbtest::ProgramPrompter prompter;
    const std::string tail(400, 'x');
    int width = 0;
    int oneLine = 0;
    QString message;
    // Looked for until it shows: the program lets events through while it
    // waits for the script's worker, before the question is asked.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<WZAddressQuestionQt*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        look.stop();
        const QLabel& field = *box->findChild<QLabel*>("questionText");
        message = field.text();
        width = box->width();
        QString longest;
        for (const QString& line : message.split('\n'))
            if (line.trimmed().size() > longest.size())
                longest = line.trimmed();
        ASSERT_TRUE(longest.startsWith("https://b.example/")) << longest.toStdString();
        // The address is shown after its host, from "The address:" on, set
        // in (the encoded address holds no space).
        oneLine = field.fontMetrics().horizontalAdvance(
            message.section("The address:\n", 1).section("\n\n", 0, 0).remove('\n').remove(' '));
        box->close();
    });
    look.start(0);
    WZDBObject object;
    WZDBScript opener("o",
                      "WZOpenUrl('https://a.example/" + tail + "');\nWZOpenUrl('https://b.example/" + tail + "');");
    EXPECT_EQ(opener.run(object, false), WZErrC_ok);
    EXPECT_EQ(recorder.opened.size(), 1u);
    ASSERT_FALSE(message.isEmpty());
    EXPECT_NE(message.indexOf("https://b.example/xxx"), -1) << message.toStdString();
    EXPECT_LE(width, 1280);
    EXPECT_LT(width, oneLine) << message.toStdString();
}
