// The opening of a maths document from its window, as at the program's
// start, File > Open and a reopen: the load overlay loads the document,
// then the window plans the session and makes its first update. All the
// document's code that one opening runs shares one time limit.
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "app/qt/mathsmainqt.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/app/mathswindowfixture.h"

#include <QTest>

#include <string>

namespace {

// Script code that makes `calls` function calls: about that many
// milliseconds on the ticking clock, on any machine.
std::string taking(int calls)
{
    return "(function(){ function f() {} for (var i = 0; i < " + std::to_string(calls) + "; i++) f(); })()";
}

// A saved maths document of one exercise whose own scripts run on every
// object at its start-up and on every object made (the planning makes the
// session and its run).
void write_document(const std::string& path, const std::string& startup, const std::string& create)
{
    MathsDB db;
    ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
    auto* exercise = new Exercise();
    exercise->set_value(7, true);
    exercise->set_number(exercise->standard_number());
    exercise->set_name(exercise->generate_name());
    ASSERT_EQ(WZErrC_ok, db.add_exercise(exercise));
    ASSERT_EQ(WZErrC_ok, db.add_script(new WZDBScript("on_startup", startup)));
    ASSERT_EQ(WZErrC_ok, db.add_script(new WZDBScript("on_create", create)));
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    ASSERT_EQ(WZErrC_ok, db.unload());
}

} // namespace

// A start-up script and a create script each ending just under the limit
// kept the window on "Loading..." for twice the limit: the load and the
// planning after it each had a limit of their own.
TEST(MathsOpening, AllThatAnOpeningRunsSharesOneLimit)
{
    mathswindow::app();
    const wztest::TestClock dates;
    const int limit = 1000;
    const std::string path = wztest::temp_dir() + "/opening" + MathsDB::C_FileExtension;
    write_document(path, taking(limit * 9 / 10), taking(limit * 8 / 10));
    const dbtest::ShortLimits limits(limit, limit);
    const dbtest::TickingClock clock;
    WZDBLoadQt::set_start_delay(0);
    MathsDB db;
    {
        MathsMainQt window(db, nullptr);
        const long long before = clock.now();
        ASSERT_EQ(WZErrC_ok, window.start(path, false, 0, 0, "", -1));
        // The overlay's step loads, plans and updates before it returns to
        // the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return db.is_loaded() && db.current_session() != nullptr; }));
        EXPECT_LT(clock.now() - before, limit + limit / 5);
        const WZDBScript* create = db.get_script("on_create");
        ASSERT_NE(create, nullptr);
        // The planning's runs had what the load left: stopped or not run
        // for the shared limit, not by their own, so they run again at the
        // next opening.
        const std::string error = create->get_error_text();
        EXPECT_TRUE(error == "Error: " + WZScriptWatch::C_SweepStoppedMessage
                    || error == "Error: " + WZScriptWatch::C_SweepUsedUpMessage)
            << error;
        window.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    WZDBLoadQt::set_start_delay(-1);
    if (db.is_loaded())
        EXPECT_EQ(WZErrC_ok, db.unload());
    get_wzerror()->clear_all();
}
