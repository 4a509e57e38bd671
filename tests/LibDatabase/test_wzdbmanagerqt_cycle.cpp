// The update cycle of a document window, driven through its slots with the
// settable clock: autosave only while the user is idle, the full
// recalculation gate, cycles skipped while an object is edited, the poll
// that keeps going after failing cycles or runs one when a background
// recalculation finished, and the notification items (notes, the first
// script error); the opening's computation kept back while a held journal
// continues the document; no cycle while document code or a load's paced
// read lets the events through; an autosave onto a full disk told once
// until a save goes through. The autosave writes its files beside the
// window, which goes on meanwhile (a queued call and a key act before the
// save ends); an edit made meanwhile stays unsaved and journalled, for the
// next save; a file call that fails at any step leaves the document as it
// was or wholly saved, with nothing beside it; a Close or Quit meanwhile
// stops the save and ends the window with its document saved whole.
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzlockfile.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifylist.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDatabase/qt/wzdbstepthreadqt.h"
#include "LibDatabase/qt/wznotestoolbarqt.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>

using docwin::TestWindow;

namespace {

class CycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        docwin::app();
        m_path = docwin::fresh_doc();
        ASSERT_EQ(docwin::load(m_db, m_path), WZErrC_ok);
        m_db.set_autosave(true);
        m_window.reset(new TestWindow(m_db));
        m_window->start(m_path, false, 60000, 300000, "maths", 0);
        m_window->db_loaded(m_path);
        // The document is the one loaded above: the overlay the start put
        // up to open it goes, with the input it would keep until it ended.
        for (WZDBLoadQt* overlay : m_window->findChildren<WZDBLoadQt*>())
            delete overlay;
        m_db.m_levels.clear();
    }
    void TearDown() override
    {
        m_window.reset();
        EXPECT_EQ(WZErrC_ok, m_db.unload());
    }
    // The poll timer's tick with an update due; an autosave it starts has
    // written its files and been taken in when it returns.
    void poll_due()
    {
        tick_due();
        settle();
    }
    // The tick alone: an autosave it starts is still writing.
    void tick_due()
    {
        m_window->periodic_timer_expired();
        m_window->frequent_timer_expired();
    }
    // The event loop turned until no save of the window runs beside it;
    // the poll does not tick meanwhile (a cycle of its own would count).
    void settle()
    {
        if (!WZDBStepThreadQt::running(*m_window))
            return;
        QTimer& poll = m_window->get_poll_timer();
        const bool polling = poll.isActive();
        poll.stop();
        // A tick it made before, queued to the window, goes with it.
        QCoreApplication::removePostedEvents(m_window.get(), QEvent::MetaCall);
        EXPECT_TRUE(overlaytest::run_until([&] { return !WZDBStepThreadQt::running(*m_window); }));
        if (polling)
            poll.start();
    }
    void busy() { m_window->get_interact_timer().start(); }
    void idle() { m_window->get_interact_timer().stop(); }
    // Runs `test` for each of the window's own autosaves (the update
    // cycle's, the one as the application goes inactive), on a fresh
    // document and window: given whether it is the inactive one.
    void for_each_autosave(const std::function<void(bool inactive)>& test)
    {
        const struct
        {
            const char* name;
            bool inactive;
        } rows[] = {{"the update cycle", false}, {"the application going inactive", true}};
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            TearDown();
            SetUp();
            test(row.inactive);
        }
    }
    // That autosave started, the user idle for a minute; its files are
    // written beside the window (settle waits for them).
    void start_autosave(bool inactive)
    {
        idle();
        m_clock.advance(60);
        if (inactive) {
            m_window->app_state_changed(Qt::ApplicationInactive);
        } else {
            tick_due();
        }
    }

    wztest::TestClock m_clock;
    docwin::QuietErrors m_quiet;
    docwin::CountingDB m_db;
    std::string m_path;
    std::unique_ptr<TestWindow> m_window;
};

} // namespace

TEST_F(CycleTest, AChangeIsSavedByTheFirstPollOnceIdleButNeverWhileTheUserTypes)
{
    m_db.add_note("typed");
    ASSERT_TRUE(m_db.needs_save());
    for (int i = 0; i < 5; ++i) {
        busy();
        m_clock.advance(10);
        poll_due();
    }
    EXPECT_TRUE(m_db.needs_save()) << "key presses under 15 s apart keep the save away";
    EXPECT_EQ(m_db.m_levels, std::vector<int>(5, WZDatabase::E_RecalcPartial)) << "cycles ran, partially";
    idle();
    poll_due();
    EXPECT_FALSE(m_db.needs_save());
    EXPECT_FALSE(m_window->get_update_due());
}

TEST_F(CycleTest, NothingDueNoCycleAndThePollRearmsItself)
{
    m_window->get_poll_timer().stop();
    m_window->frequent_timer_expired();
    EXPECT_TRUE(m_db.m_levels.empty());
    EXPECT_TRUE(m_window->get_poll_timer().isActive());
    EXPECT_EQ(m_window->get_poll_timer().interval(), 1000);
}

TEST_F(CycleTest, AFinishedBackgroundRecalculationRunsOneCycleAtTheNextTick)
{
    m_db.signal_recalc_complete();
    m_window->frequent_timer_expired();
    EXPECT_EQ(m_db.m_levels.size(), 1u) << "nothing was due, yet the cycle ran";
    EXPECT_FALSE(m_db.recalc_complete()) << "the tick took the flag";
    m_window->frequent_timer_expired();
    EXPECT_EQ(m_db.m_levels.size(), 1u) << "one completion, one cycle";
}

TEST_F(CycleTest, AFullRecalculationRunsAtMostOncePerPeriodUnlessAsked)
{
    // The load's cycle started the gate.
    ASSERT_TRUE(m_window->get_recalc_timer().isActive());
    idle();
    poll_due();
    m_window->trigger_detail_calculate();
    busy();
    poll_due();
    m_window->get_recalc_timer().stop(); // the period has run out
    busy();
    poll_due();
    idle();
    poll_due();
    const std::vector<int> expect = {WZDatabase::E_RecalcPartial, WZDatabase::E_RecalcFull, WZDatabase::E_RecalcPartial,
                                     WZDatabase::E_RecalcFull};
    EXPECT_EQ(m_db.m_levels, expect);
    EXPECT_FALSE(m_window->get_full_recalc_pending());
}

TEST_F(CycleTest, AnEditedObjectOrAPauseSkipsTheCycleUntilItIsOverdue)
{
    m_window->set_ui_pause(true);
    busy();
    poll_due();
    EXPECT_TRUE(m_db.m_levels.empty()) << "paused and busy";
    EXPECT_TRUE(m_window->get_update_due()) << "the update stays due";
    idle();
    poll_due();
    EXPECT_EQ(m_db.m_levels.size(), 1u);
    EXPECT_FALSE(m_window->get_ui_pause()) << "idle clears the pause";

    m_window->pause_periodic_update(true);
    poll_due();
    EXPECT_EQ(m_db.m_levels.size(), 1u) << "the window's own pause";
    m_window->pause_periodic_update(false);

    // An object held for editing.
    WZDBNote* note = nullptr;
    m_db.add_note("held");
    note = m_db.get_note_no(m_db.get_nnotes() - 1);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(m_db.edit_object(note->get_id(), false, -1), WZErrC_ok);
    ASSERT_TRUE(m_db.object_edited());
    m_clock.advance(599);
    poll_due();
    EXPECT_EQ(m_db.m_levels.size(), 1u);
    m_clock.advance(2);
    poll_due();
    EXPECT_EQ(m_db.m_levels.size(), 2u) << "more than 600 s since the last cycle";
    m_db.revert_object(note->get_id());
}

TEST_F(CycleTest, FailingCyclesBackOffThePollAndTheFirstGoodCycleRestoresIt)
{
    m_window->m_fail = true;
    std::vector<int> intervals;
    for (int i = 0; i < 8; ++i) {
        poll_due();
        ASSERT_TRUE(m_window->get_poll_timer().isActive()) << "the poll never stops";
        intervals.push_back(m_window->get_poll_timer().interval());
    }
    const std::vector<int> expect = {2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
    EXPECT_EQ(intervals, expect);
    EXPECT_TRUE(m_window->get_update_due()) << "a failed cycle leaves the update due";

    m_db.add_note("after the failures");
    m_window->m_fail = false;
    poll_due();
    EXPECT_EQ(m_window->get_poll_timer().interval(), 1000);
    EXPECT_FALSE(m_db.needs_save()) << "autosave goes on after failing cycles";
}

TEST_F(CycleTest, NotesBecomeItemsWithTheirFirstLineAndTheirIndex)
{
    m_db.add_note("first line\nsecond line");
    m_db.add_note("another");
    idle();
    poll_due();
    const WZNotifyList& list = m_window->get_notify();
    std::vector<const WZNotifyItem*> notes;
    for (int i = 0; i < list.current().size(); ++i)
        if (list.current()[i]->get_scheme() == WZDBManager::C_NotifyNotes)
            notes.push_back(list.current()[i]);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->get_message(), "Note: first line");
    EXPECT_EQ(notes[0]->get_object_id(), WZId(-1001, 0, -1));
    EXPECT_EQ(notes[1]->get_object_id(), WZId(-1001, 1, -1));
}

TEST_F(CycleTest, ChangesAMergeReplacedAreToldByOneItemUntilItIsOpened)
{
    const auto as_host = [](const std::string& host) {
        wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, host);
        WZLocalService::instance()->override_host(host);
        WZLocalService::instance()->reset_files();
    };
    // Each host gives the note its own text: a change both made alike is
    // no change lost.
    const auto edit_note = [&](WZDatabase& db, const std::string& text) {
        const int id = db.get_note_no(0)->get_id();
        ASSERT_EQ(db.edit_object(id, false, -1), WZErrC_ok);
        db.get_note_no(0)->set_text(text);
        ASSERT_EQ(db.commit_object(id, "Edit"), WZErrC_ok);
        ASSERT_EQ(db.save(/*push=*/true, false, false), WZErrC_ok);
    };
    const auto items = [&] {
        std::vector<std::string> texts;
        const WZNotifyList& list = m_window->get_notify();
        for (int i = 0; i < list.current().size(); ++i)
            if (list.current()[i]->get_object_id() == WZId(-103, -1, -1))
                texts.push_back(list.current()[i]->get_message());
        return texts;
    };
    // This window's document (host beta) and alpha's copy of it share a note.
    const std::string share = wztest::temp_dir();
    ASSERT_EQ(WZLocalService::set_syncdir(share), WZErrC_ok);
    as_host("beta");
    m_db.add_note("shared");
    WZExternalDB* added = nullptr;
    ASSERT_EQ(m_db.add_external('l', "doc.zavozar", /*mode=*/0, added), WZErrC_ok);
    ASSERT_EQ(m_db.save(true, false, false), WZErrC_ok);
    const std::string alphaPath = docwin::fresh_doc();
    wztest::write_file(alphaPath, wztest::read_file(share + "/beta@doc.zavozar"));
    docwin::CountingDB alpha;
    ASSERT_EQ(docwin::load(alpha, alphaPath), WZErrC_ok);
    // Both edit the note; alpha's edit is the later one.
    m_clock.advance(10);
    edit_note(m_db, "beta's text");
    m_clock.advance(10);
    as_host("alpha");
    edit_note(alpha, "alpha's text");

    as_host("beta");
    m_db.has_ext_data();
    idle();
    poll_due();
    EXPECT_EQ(m_db.replaced_changes(), 1);
    EXPECT_EQ(items(), std::vector<std::string>{"1 change made here was replaced by a later change from another "
                                                "device."});
    m_clock.advance(10);
    poll_due();
    EXPECT_EQ(items().size(), 1u) << "listed until opened";
    m_window->notify_triggered(WZId(-103, -1, -1));
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(WZErrC_ok, alpha.unload());
    wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, "");
    WZLocalService::instance()->override_host("");
}

namespace {
// The messages of the list's script error items.
std::vector<std::string> script_error_items(const WZNotifyList& list)
{
    std::vector<std::string> messages;
    for (int i = 0; i < list.current().size(); ++i)
        if (list.current()[i]->get_object_id() == WZId(WZDBManager::C_ScriptError, -1, -1))
            messages.push_back(list.current()[i]->get_message());
    return messages;
}
} // namespace

TEST_F(CycleTest, TheScriptErrorItemNamesTheFirstFailingScriptInTheDatabasesOrder)
{
    // The database's own scripts come after every object's.
    auto* own = new WZDBScript("own check", "throw 'own';");
    ASSERT_EQ(m_db.add_script(own), WZErrC_ok);
    own->run(m_db, false);
    m_db.add_note("scripted");
    WZDBNote* note = m_db.get_note_no(m_db.get_nnotes() - 1);
    ASSERT_NE(note, nullptr);
    auto* noteScript = new WZDBScript("note check", "var a = 1;\nthrow 'note';");
    ASSERT_EQ(note->add_script(noteScript), WZErrC_ok);
    noteScript->run(*note, false);
    ASSERT_FALSE(own->get_error_text().empty());
    ASSERT_FALSE(noteScript->get_error_text().empty());
    idle();
    poll_due();
    const std::vector<std::string> messages = script_error_items(m_window->get_notify());
    const std::vector<std::string> expect = {"Script errors in note check:"
                                             + std::to_string(noteScript->get_error_line()) + ": "
                                             + noteScript->get_error_text()};
    EXPECT_EQ(messages, expect);
}

// A script stopped before it threw has no line: the item says so, where
// it read "on_startup:-1".
TEST_F(CycleTest, AScriptErrorWithoutALineSaysTheLineIsUnknown)
{
    auto* own = new WZDBScript("on_startup", "for (;;) {}");
    ASSERT_EQ(m_db.add_script(own), WZErrC_ok);
    // Stopped for its time once: its next run is refused at the start.
    WZScriptWatch::mark_stopped(own->get_script(), true, WZScriptWatch::C_StoppedMessage);
    own->run(m_db, false);
    WZScriptWatch::forget_stopped();
    ASSERT_FALSE(own->get_error_text().empty());
    ASSERT_LT(own->get_error_line(), 0);
    idle();
    poll_due();
    const std::vector<std::string> messages = script_error_items(m_window->get_notify());
    const std::vector<std::string> expect = {"Script errors in on_startup (line unknown): " + own->get_error_text()};
    EXPECT_EQ(messages, expect);
}

TEST_F(CycleTest, WithNoFileLoadedAChangeEmptiesTheList)
{
    m_db.add_note("listed");
    idle();
    poll_due();
    ASSERT_GT(m_window->get_notify().current().size(), 0);
    ASSERT_EQ(WZErrC_ok, m_db.save(false, false, false));
    EXPECT_EQ(WZErrC_ok, m_db.unload());
    EXPECT_EQ(m_window->on_db_changed(), WZErrC_ok);
    EXPECT_EQ(m_window->get_notify().current().size(), 0);
    ASSERT_EQ(docwin::load(m_db, m_path), WZErrC_ok);
}

namespace {

// A window that records what reaches its selection and activation hooks.
class RecordingWindow : public TestWindow
{
public:
    using TestWindow::TestWindow;
    int select_notify(const WZIdList& selection) override
    {
        m_selected.clear();
        for (int i = 0; i < selection.size(); ++i)
            m_selected.push_back(selection[i]);
        return WZErrC_ok;
    }
    int activate_notify(int id) override
    {
        m_activated.push_back(id);
        return WZErrC_ok;
    }
    std::vector<WZId> m_selected;
    std::vector<int> m_activated;
};

WZIdList ids(std::initializer_list<WZId> list)
{
    WZIdList made;
    for (const WZId& id : list)
        made.add(id);
    return made;
}

} // namespace

TEST(WZDBManagerQtNotify, TheDatabasesOwnItemsAreHandledAndTheRestReachesTheWindow)
{
    docwin::app();
    docwin::QuietErrors quiet;
    docwin::CountingDB db;
    ASSERT_EQ(docwin::load(db, docwin::fresh_doc()), WZErrC_ok);
    db.add_note("one");
    db.add_note("two");
    RecordingWindow window(db);

    window.notify_selected(ids({WZId(-101, -1, -1), WZId(-100, 3, -1)}));
    EXPECT_TRUE(window.m_selected.empty()) << "spec, query and checker-failure items go no further";

    window.notify_selected(ids({WZId(42, -1, -1), WZId(-101, -1, -1)}));
    EXPECT_EQ(window.m_selected, std::vector<WZId>({WZId(42, -1, -1)}));

    window.notify_selected(ids({WZId(-1001, 1, -1)}));
    EXPECT_EQ(window.m_selected, std::vector<WZId>({WZId(-1001, 1, -1)})) << "note items stay in the selection";

    WZNotesToolbarQt bar;
    ASSERT_EQ(window.initialise_notes(bar), WZErrC_ok);
    EXPECT_EQ(window.get_notes_toolbar(), &bar);
    window.notify_selected(ids({WZId(-1001, 1, -1)}));
    EXPECT_EQ(bar.get_current_note(), 1) << "the bar shows the selected note";
    window.notify_triggered(WZId(-1001, 0, -1));
    EXPECT_EQ(bar.get_current_note(), 0);
    window.notify_triggered(WZId(-1001, 7, -1));
    EXPECT_EQ(bar.get_current_note(), 0) << "a note out of range is ignored";

    window.notify_triggered(WZId(17, -1, -1));
    window.notify_triggered(WZId(-1001, 1, -1));
    EXPECT_EQ(window.m_activated, std::vector<int>({17})) << "only the checker finding reaches the window";
    EXPECT_EQ(WZErrC_ok, db.unload());
}

TEST(WZDBManagerQtLoaded, ACompletedLoadSwitchesAutosaveOnOnlyWhenNeverSet)
{
    const struct
    {
        const char* name;
        const char* stored; // the "AutoSave" system value before the load
        bool autosave;
    } cases[] = {
        {"never set", nullptr, true},
        {"switched off", "0", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        docwin::app();
        docwin::QuietErrors quiet;
        docwin::CountingDB db;
        const std::string path = docwin::fresh_doc();
        ASSERT_EQ(docwin::load(db, path), WZErrC_ok);
        db.set_autosave(false); // stores "0"
        wzparam()->set_system_value(WZDBManager::C_AutoSave, row.stored != nullptr ? row.stored : "");
        TestWindow window(db);
        window.db_loaded("");
        EXPECT_EQ(db.get_autosave(), row.autosave);
        wzapplication()->load_recent();
        EXPECT_TRUE(wzapplication()->get_recent_files().empty()) << "an empty name skips the recent files";
        EXPECT_EQ(WZErrC_ok, db.unload());
    }
}

TEST(WZDBManagerQtLoaded, ACompletionWithNothingLoadedIsACancellation)
{
    docwin::app();
    docwin::QuietErrors quiet;
    docwin::CountingDB db;
    TestWindow window(db);
    window.start("", false, 60000, 300000, "maths", 0);
    window.db_loaded(docwin::fresh_doc());
    EXPECT_FALSE(window.get_periodic_timer().isActive());
    EXPECT_FALSE(window.get_poll_timer().isActive());
    wzapplication()->load_recent();
    EXPECT_TRUE(wzapplication()->get_recent_files().empty());
    window.close();
}

namespace {

// A window whose opening computes a change under no operation name, as the
// maths window's plans a new session.
class PlanningWindow : public TestWindow
{
public:
    using TestWindow::TestWindow;
    int show_dialog() override
    {
        WZ_RETURN_ON_WARN(get_db().add_note("planned"));
        WZ_RETURN_ON_WARN(get_db().complete_operation(""));
        return WZ_PASS_ON(TestWindow::show_dialog());
    }
};

} // namespace

// A document opened at its new place while the program that has it open at
// the old one (its folder renamed under it) still holds its journal: what
// the window's opening computes (and its first cycle) is neither journalled
// nor saved, so that the document stays the text that journal continues;
// the first change after it needs saving as usual. A document with no such
// journal saves its opening's changes as ever.
TEST(WZDBManagerQtLoaded, WhatTheOpeningComputesWaitsForAHeldJournalThatContinuesTheDocument)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "a held journal continues the document" : "no journal waits");
        docwin::app();
        docwin::QuietErrors quiet;
        const std::string dir = wztest::temp_dir() + (held ? "/held" : "/free");
        const std::string path = dir + "/anna/doc.zavozar";
        const std::string moved = dir + "/anna moved/doc.zavozar";
        auto first = std::make_unique<WZDatabase>("DocWin");
        WZLockFile firstLock;
        ASSERT_EQ(WZErrC_ok, docwin::load(*first, path));
        ASSERT_EQ(WZErrC_ok, first->add_note("saved"));
        ASSERT_EQ(WZErrC_ok, first->save(false, false, true));
        if (held) {
            ASSERT_EQ(WZErrC_ok, firstLock.lock(path, false));
            ASSERT_EQ(WZErrC_ok, first->add_note("x1"));
            ASSERT_EQ(WZErrC_ok, first->complete_operation("Add x1"));
        } else {
            ASSERT_EQ(WZErrC_ok, first->unload());
        }
        ASSERT_EQ(0, std::rename((dir + "/anna").c_str(), (dir + "/anna moved").c_str()));
        const std::string text = wztest::read_file(moved);

        docwin::CountingDB second;
        ASSERT_EQ(WZErrC_ok, docwin::load(second, moved));
        get_wzerror()->clear_all(); // the take-over refused, and told
        ASSERT_EQ(WZErrC_ok, second.set_autosave(true));
        {
            PlanningWindow window(second);
            window.db_loaded(moved);
            // Saved by the first cycle's autosave, or due to be.
            const bool kept = second.needs_save() || wztest::read_file(moved).find("planned") != std::string::npos;
            EXPECT_EQ(!held, kept);
            if (held) {
                EXPECT_EQ(text, wztest::read_file(moved)) << "the opening saved nothing";
                EXPECT_FALSE(wz_file_exists(WZDatabase::partial_name(moved))) << "nor journalled anything";
                ASSERT_EQ(WZErrC_ok, second.add_note("y1"));
                ASSERT_EQ(WZErrC_ok, second.complete_operation("Add y1"));
                EXPECT_TRUE(second.needs_save()) << "a change after the opening is saved as usual";
            }
            window.close();
        }
        EXPECT_EQ(WZErrC_ok, second.unload());
        first.reset();
        if (held)
            EXPECT_EQ(WZErrC_ok, firstLock.unlock());
    }
}

// While the window waits for document code it lets events through so that
// it repaints; a cycle or an autosave run then would pull, recalculate and
// save in the middle of the script's own changes. They wait for its end.
TEST_F(CycleTest, NoCycleNorAutosaveRunsWhileTheWindowWaitsForAScript)
{
    auto* object = new WZDBObject;
    ASSERT_EQ(m_db.add_object(object, nullptr, "", "", -1, "", -1), WZErrC_ok);
    m_db.add_note("typed");
    ASSERT_TRUE(m_db.needs_save());
    idle();
    bool sawWait = false;
    std::size_t cyclesDuring = 0;
    bool savedDuring = false;
    QTimer::singleShot(0, [&] {
        sawWait = WZScriptWorker::busy();
        poll_due();
        m_window->app_state_changed(Qt::ApplicationInactive);
        cyclesDuring = m_db.m_levels.size();
        savedDuring = !m_db.needs_save();
        WZScriptWorker::stop();
    });
    WZDBScript script("endless", "while (true) {}");
    EXPECT_EQ(script.run(*object, false), WZErrC_okCancel);
    ASSERT_TRUE(sawWait);
    EXPECT_EQ(cyclesDuring, 0u);
    EXPECT_FALSE(savedDuring);
    idle(); // whatever the wait let through
    tick_due();
    EXPECT_EQ(m_db.m_levels.size(), 1u) << "the cycle due runs once the wait is over";
    settle();
    EXPECT_FALSE(m_db.needs_save());
}

// An autosave onto a full disk (the document's stick with no room), made by
// the update cycle or by the application going inactive, is told once, and
// its OK never ends the program; the next ones tell nothing until a save
// goes through, and the failure after that is told again. Every step stays
// in the journal meanwhile, and the first autosave with room writes them.
TEST_F(CycleTest, AnAutosaveOntoAFullDiskIsToldOnceUntilASaveGoesThrough)
{
    for_each_autosave([&](bool inactive) {
        const std::string folder = wz_dirname(m_path);
        const auto autosave = [&] {
            start_autosave(inactive);
            settle();
        };
        const auto onto_a_full_disk = [&](const std::function<void()>& act) {
            const syscallfaults::Fault full(syscallfaults::Call::Write, ENOSPC, syscallfaults::within(folder));
            act();
            EXPECT_GT(full.failed(), 0);
        };
        docwin::ToldErrors told;
        onto_a_full_disk([&] {
            m_db.add_note("first");
            for (int i = 0; i < 3; ++i)
                autosave();
        });
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size()) << told.all();
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told.all();
        EXPECT_NE(told.all().find("no space left for " + m_path), std::string::npos) << told.all();
        EXPECT_TRUE(m_db.needs_save());
        EXPECT_TRUE(m_db.has_partial(m_path)) << "the journal holds the step";

        autosave();
        EXPECT_FALSE(m_db.needs_save()) << "room again, and the step is saved";
        EXPECT_NE(wztest::read_file(m_path).find("first"), std::string::npos);

        onto_a_full_disk([&] {
            m_db.add_note("second");
            autosave();
            autosave();
        });
        ASSERT_EQ(2u, guitest::ShownErrors::texts().size()) << told.all();
        EXPECT_FALSE(guitest::ShownErrors::ends()[1]) << "OK ends the program: " << told.all();
        autosave();
        EXPECT_NE(wztest::read_file(m_path).find("second"), std::string::npos);
    });
}

// An opening's load lets the events through at the pieces of its long
// reads (WZDBReadPace), with the document half read; a cycle or an autosave
// run then would recalculate and save that half (the window's poll goes on
// while it opens another document). They wait for the load's end.
TEST_F(CycleTest, NoCycleNorAutosaveRunsWhileALoadReadsAtItsPace)
{
    m_db.add_note("typed");
    ASSERT_TRUE(m_db.needs_save());
    idle();
    int asked = 0;
    std::size_t cyclesDuring = 0;
    bool savedDuring = false;
    {
        const WZDBReadPace pace([&] {
            ++asked;
            poll_due();
            m_window->app_state_changed(Qt::ApplicationInactive);
            m_window->app_state_changed(Qt::ApplicationSuspended);
            cyclesDuring = m_db.m_levels.size();
            savedDuring = !m_db.needs_save();
            return true;
        });
        ASSERT_TRUE(WZDBReadPace::go_on()); // as a read asks before a piece
    }
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(cyclesDuring, 0u);
    EXPECT_FALSE(savedDuring);
    // Back in front, then idle: the cycle due runs, and saves.
    m_window->app_state_changed(Qt::ApplicationActive);
    idle();
    tick_due();
    EXPECT_EQ(m_db.m_levels.size(), 1u) << "the cycle due runs once the load is over";
    settle();
    EXPECT_FALSE(m_db.needs_save());
}

namespace {

// For its life, the worker of every step a window starts waits at its
// start until open() is called (at the latest, the guard's end).
class HeldWorkers
{
public:
    HeldWorkers()
        : m_opened(m_open.get_future().share())
        , m_previous(WZDBStepThreadQt::set_start_hook([opened = m_opened] { opened.wait(); }))
    {
    }
    ~HeldWorkers()
    {
        open();
        WZDBStepThreadQt::set_start_hook(m_previous);
    }
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;
    void open()
    {
        if (!m_isOpen)
            m_open.set_value();
        m_isOpen = true;
    }

private:
    std::promise<void> m_open;
    std::shared_future<void> m_opened;
    bool m_isOpen = false;
    WZDBStepThreadQt::StartHook m_previous;
};

// Whether a save left its D.new or D.old beside the document.
bool leftovers_beside(const std::string& path)
{
    return wz_file_exists(path + ".new") || wz_file_exists(path + ".old");
}

} // namespace

// The autosaves the window makes by itself, the update cycle's and the one
// as the program goes to the background, write their files on a thread of
// their own: held there, the window's loop turns (a queued call runs, a key
// reaches its field) while the document's file still holds the previous
// text, and released, the save ends whole and is taken in.
TEST_F(CycleTest, TheAutosaveWritesBesideTheWindowWhichAnswersMeanwhile)
{
    for_each_autosave([&](bool inactive) {
        QLineEdit* field = new QLineEdit(m_window.get());
        m_db.add_note("written beside");
        ASSERT_TRUE(m_db.needs_save());
        HeldWorkers held;
        start_autosave(inactive);
        ASSERT_TRUE(WZDBStepThreadQt::running(*m_window)) << "the save's files wait for their thread";
        bool queued = false;
        QTimer::singleShot(0, m_window.get(), [&] { queued = true; });
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        EXPECT_TRUE(overlaytest::run_until([&] { return queued && field->text() == "a"; }))
            << "the window's loop turns while the save is held";
        EXPECT_TRUE(WZDBStepThreadQt::running(*m_window));
        EXPECT_EQ(wztest::read_file(m_path).find("written beside"), std::string::npos) << "not written yet";
        EXPECT_TRUE(m_db.needs_save());

        held.open();
        settle();
        EXPECT_FALSE(m_db.needs_save());
        EXPECT_NE(wztest::read_file(m_path).find("written beside"), std::string::npos);
        EXPECT_FALSE(leftovers_beside(m_path));
    });
}

// What the user changes while the files are written is not in the text
// being written: the save ends without it, the document stays modified and
// the journal holds it, and the next autosave writes it.
TEST_F(CycleTest, AnEditMadeWhileTheAutosaveWritesStaysUnsavedAndJournalled)
{
    m_db.add_note("before the save");
    {
        HeldWorkers held;
        start_autosave(/*inactive=*/false);
        ASSERT_TRUE(WZDBStepThreadQt::running(*m_window));
        ASSERT_EQ(m_db.add_note("during the save"), WZErrC_ok);
        held.open();
        settle();
    }
    const std::string saved = wztest::read_file(m_path);
    EXPECT_NE(saved.find("before the save"), std::string::npos);
    EXPECT_EQ(saved.find("during the save"), std::string::npos) << "the text was made before the edit";
    EXPECT_TRUE(m_db.needs_save()) << "the edit is not saved";
    ASSERT_TRUE(m_db.has_partial(m_path));
    EXPECT_NE(wztest::read_file(m_db.get_partial_file()).find("during the save"), std::string::npos)
        << "the journal holds the edit";

    m_clock.advance(60);
    poll_due();
    EXPECT_FALSE(m_db.needs_save());
    EXPECT_NE(wztest::read_file(m_path).find("during the save"), std::string::npos);
}

// A file call that fails in the autosave's thread, at each of its steps:
// the document holds the previous text whole, or the new one (a step after
// the durable write, or one that only copies), never a part, and nothing
// is left beside it; what is not saved stays to save.
TEST_F(CycleTest, AFileCallFailingBesideTheWindowLeavesTheDocumentWhole)
{
    const struct
    {
        const char* name;
        syscallfaults::Call call;
        const char* suffix; // of the file the call fails on
        bool saved;
    } rows[] = {
        {"the previous text's second name", syscallfaults::Call::Any, ".old", false},
        {"the new text's write", syscallfaults::Call::Write, ".new", false},
        {"the new text's sync", syscallfaults::Call::Sync, ".new", false},
        {"the last-known-good copy", syscallfaults::Call::Any, ".lkg", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        m_db.add_note("saved first");
        poll_due();
        ASSERT_FALSE(m_db.needs_save());
        const std::string previous = wztest::read_file(m_path);
        m_db.add_note("the change");
        {
            const syscallfaults::Fault fault(row.call, EIO, syscallfaults::ends_with(row.suffix));
            idle();
            m_window->get_recalc_timer().stop(); // a full cycle: its save is verified
            m_clock.advance(60);
            poll_due();
            EXPECT_GT(fault.failed(), 0);
        }
        get_wzerror()->clear_all(); // told, or logged
        EXPECT_EQ(m_db.needs_save(), !row.saved);
        const std::string now = wztest::read_file(m_path);
        if (row.saved)
            EXPECT_NE(now.find("the change"), std::string::npos);
        else
            EXPECT_EQ(now, previous);
        EXPECT_FALSE(leftovers_beside(m_path));
    }
}

// A Close or Quit while the autosave writes: the save is stopped at its
// next piece (or ends, once its text is in place), its outcome is taken
// in, and then the window ends as asked, its document saved whole by the
// end's own save and closed.
TEST_F(CycleTest, ACloseOrQuitWhileTheAutosaveWritesEndsTheWindowWithItsDocumentSaved)
{
    const struct
    {
        const char* name;
        bool quit; // else the window's Close
    } rows[] = {{"the window's Close", false}, {"Quit", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        m_db.add_note("to keep");
        HeldWorkers held;
        start_autosave(/*inactive=*/false);
        ASSERT_TRUE(WZDBStepThreadQt::running(*m_window));
        if (row.quit)
            EXPECT_EQ(m_window->user_quit(false), WZErrC_okCancel) << "Quit waits for the save";
        else
            EXPECT_FALSE(m_window->close()) << "the Close waits for the save";
        EXPECT_TRUE(m_db.is_loaded());
        held.open();
        EXPECT_TRUE(overlaytest::run_until([&] { return !m_db.is_loaded() && !WZDBStepThreadQt::running(*m_window); }))
            << "the end went on";
        EXPECT_NE(wztest::read_file(m_path).find("to keep"), std::string::npos);
        EXPECT_FALSE(leftovers_beside(m_path));
    }
}
