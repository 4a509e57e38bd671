// The cloud status button: hidden while the database has no external
// copy, and a push that saves the database; while the web drive refuses
// the copy, the button says it is not sent. And a window left open on a
// web drive that misbehaves for minutes, run on the program's clock: an
// upload failing at any point (reset before, during or after the answer's
// head, refused, 503, a full drive, unanswered) is tried again once a
// cycle of the poll, its listings answering all along, and sent within a
// step of the poll after the drive heals; a program started while the drive
// fails at any of those points says "not sent", tells once and sends soon
// after the drive heals; a dripping download holds back no run. Another
// device's copy that does not read (its sum, a download cut short,
// changed on its way or answered 404) is told once and shown, fetched
// again by the back-off, and its runs come in once a copy of it reads; so
// is the drive's index or listing that does not read while every download
// fails (damaged, 404, 500, reset) or every answer comes damaged.
#include "LibComms/cloud/wzcfile.h"
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/qt/wzcloudbuttonqt.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "tests/LibComms/webstandin.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibDatabase/drivetestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

TEST(WZCloudButtonQt, WithoutCloudCopiesTheButtonStaysHiddenAndAClickSaves)
{
    docwin::app();
    docwin::QuietErrors quiet;
    docwin::CountingDB db;
    const std::string path = docwin::fresh_doc();
    ASSERT_EQ(docwin::load(db, path), WZErrC_ok);
    docwin::TestWindow window(db);
    QWidget row;
    WZCloudButtonQt button(&window, &row);
    row.show();
    EXPECT_FALSE(button.isVisible());
    EXPECT_EQ(button.size(), QSize(28, 28));
    EXPECT_TRUE(button.isFlat());

    db.add_note("to push");
    emit window.push_state_changed();
    EXPECT_FALSE(button.isVisible()) << "still no external copy";
    EXPECT_TRUE(button.get_needs_push());
    button.click();
    EXPECT_FALSE(db.needs_save()) << "the push is a forced save";
    EXPECT_FALSE(button.get_needs_push());

    WZCloudButtonQt orphan(nullptr, &row);
    orphan.click(); // no window: nothing happens
    EXPECT_EQ(WZErrC_ok, db.unload());
}

namespace {

// The icon the button shows, as an image to compare.
QImage shown(const QIcon& icon)
{
    return icon.pixmap(QSize(24, 24)).toImage();
}

} // namespace

// The web drive refuses every upload of the copy (503, a full drive, a
// connection reset at every try): the copy went into the mirror folder, but
// the button says it is not sent (the push icon, a push due) for as long as
// the drive refuses, through further saves, and the user is told once; once
// a push got through, the button shows the copy in step.
TEST(WZCloudButtonQt, WhileTheWebDriveRefusesEveryUploadTheButtonSaysTheCopyIsNotSent)
{
    docwin::app();
    docwin::QuietErrors quiet;
    get_wzerror()->set_errorui(true); // dialogs recorded, not shown
    guitest::ShownErrors told;
    wztest::TestClock clock;
    wztest::WebStandIn server;
    const drivetest::SignedInDrive signedIn(server, /*validSecs=*/30 * 86400);
    ASSERT_TRUE(signedIn.connected());
    WZGoogleService* drive = signedIn.get();
    const auto busy = [drive] {
        for (int i = 0; i < drive->get_nfiles(); ++i)
            if (drive->get_file(i)->is_uploading())
                return true;
        return drive->listing_in_progress();
    };
    // Cycles of the drive as its timer runs them, a minute apart, each
    // until its requests were answered.
    const auto cycles = [&](int count) {
        for (int cycle = 0; cycle < count; ++cycle) {
            clock.advance(60);
            drive->timer_triggred();
            EXPECT_TRUE(wztest::wait_until([&] { return !busy(); }));
            wztest::drain_events();
        }
    };
    const QByteArray quota =
        "{\"error\":{\"errors\":[{\"domain\":\"usageLimits\",\"reason\":\"storageQuotaExceeded\"}],\"code\":403}}";
    const struct
    {
        const char* name;
        std::function<void(wztest::WebStandIn&)> refuse;
    } rows[] = {
        {"503 to every upload",
         [](wztest::WebStandIn& s) { s.fail_next("/upload/drive/v2/files/", 503, 1000, "PUT"); }},
        {"a full drive",
         [&](wztest::WebStandIn& s) { s.fail_next("/upload/drive/v2/files/", 403, 1000, "PUT", quota); }},
        {"the connection reset at every upload",
         [](wztest::WebStandIn& s) { s.reset_next("/upload/drive/v2/files/", 1000); }},
    };
    docwin::CountingDB db;
    const std::string path = docwin::fresh_doc();
    ASSERT_EQ(docwin::load(db, path), WZErrC_ok);
    docwin::TestWindow window(db);
    QWidget row;
    WZCloudButtonQt button(&window, &row);
    row.show();
    WZExternalDB* added = nullptr;
    ASSERT_EQ(WZErrC_ok, db.add_external(WZExternalDB::C_WebDrive, wz_filename(path), 0, added));
    cycles(2);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        guitest::ShownErrors::texts().clear();
        r.refuse(server);
        for (int save = 1; save <= 2; ++save) {
            db.add_note(std::string("to push ") + r.name + " " + std::to_string(save));
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, false)) << "the mirror folder took the copy";
            cycles(3);
            EXPECT_EQ(db.get_cloud_state(), WZExternalDB::E_Ready);
            EXPECT_TRUE(db.needs_push()) << "the push stays due";
            EXPECT_TRUE(button.isVisible());
            EXPECT_TRUE(button.get_needs_push());
            EXPECT_EQ(shown(button.icon()), shown(QIcon(":/LibGui/images/32/CloudPush.png")));
        }
        ASSERT_FALSE(server.requests_to("/upload/drive/v2/files/", "PUT").isEmpty());
        ASSERT_EQ(guitest::ShownErrors::texts().size(), 1u) << "told once";
        EXPECT_NE(guitest::ShownErrors::texts()[0].find("to the web drive"), std::string::npos)
            << guitest::ShownErrors::texts()[0];

        // The drive takes the copy once its wait is over.
        server.clear_failures();
        clock.advance(WZGoogleService::C_RefusedPushRetryMaxSecs);
        cycles(2);
        EXPECT_FALSE(db.needs_push());
        EXPECT_FALSE(button.get_needs_push());
        EXPECT_EQ(shown(button.icon()), shown(QIcon(":/LibGui/images/32/CloudOK.png")));
        EXPECT_EQ(guitest::ShownErrors::texts().size(), 1u);
    }
    EXPECT_EQ(WZErrC_ok, db.unload());
}

namespace {

// A document with a web-drive copy in a window with its cloud button, run
// as the program runs it on the program's clock: the drive's cycle at its
// timer's interval, the window's update cycle (pull, autosave, the push
// state told) every minute, the watch of the transfers before each. Each
// step waits until the drive's requests are answered, but for the `stuck`
// ones the stand-in holds on purpose. A window opened on a drive that fails
// from its first cycle on (`listed` false) does not wait for the first
// listing.
class OpenWindow
{
public:
    OpenWindow(wztest::WebStandIn& server, wztest::TestClock& clock, bool listed = true)
        : m_server(own_ids(server))
        , m_clock(clock)
        , m_signedIn(new drivetest::SignedInDrive(server, /*validSecs=*/30 * 86400, listed))
        , m_drive(m_signedIn->get())
        , m_path(docwin::fresh_doc())
    {
        EXPECT_EQ(m_signedIn->connected(), listed);
        EXPECT_EQ(docwin::load(m_db, m_path), WZErrC_ok);
        EXPECT_EQ(m_db.set_autosave(true), WZErrC_ok); // as the window switches it on after a load
        m_window.reset(new docwin::TestWindow(m_db));
        m_button.reset(new WZCloudButtonQt(m_window.get(), &m_row));
        m_row.show();
        WZExternalDB* added = nullptr;
        EXPECT_EQ(WZErrC_ok, m_db.add_external(WZExternalDB::C_WebDrive, wz_filename(m_path), 0, added));
    }
    ~OpenWindow()
    {
        EXPECT_EQ(WZErrC_ok, m_db.unload());
        m_button.reset();
        m_window.reset();
        m_signedIn.reset();
    }

    // Runs the window up to the time (seconds since it opened); `each` is
    // looked at after every step.
    void run_until(long until, const std::function<void()>& each = nullptr)
    {
        while (step(until))
            if (each)
                each();
    }
    // Runs the window step by step until the condition holds after a step,
    // up to the time at most; false when it never held.
    bool run_until_true(long until, const std::function<bool()>& condition)
    {
        while (step(until))
            if (condition())
                return true;
        return false;
    }
    // The next step, the drive's cycle or the window's, unless it comes
    // after the time; false then.
    bool step(long until)
    {
        const long next = std::min(m_nextDrive, m_nextWindow);
        if (next > until)
            return false;
        m_clock.advance(next - m_now);
        m_now = next;
        m_drive->watch_transfers();
        settle();
        if (next == m_nextWindow) {
            wzhandle_error(m_window->pull_step(), WZErrSeverityWarning);
            wzhandle_error(m_window->do_autosave(/*final=*/false), WZErrSeverityWarning);
            // The cycle ends by telling the push state, as the window's does.
            emit m_window->push_state_changed();
            m_nextWindow += 60;
        } else {
            m_drive->timer_triggred();
            m_nextDrive = m_now + m_drive->get_interval() / 1000;
        }
        settle();
        return true;
    }
    void settle()
    {
        const auto busy = [this] {
            int running = m_drive->listing_in_progress() ? 1 : 0;
            for (int i = 0; i < m_drive->get_nfiles(); ++i)
                if (m_drive->get_file(i)->is_uploading()
                    || m_drive->get_file(i)->get_state() == WZWebFile::E_Downloading)
                    ++running;
            return running > (stuck ? stuck() : 0);
        };
        // What the events run may send more (a woken cycle). A wait that
        // runs out fails at once and says what stayed busy: nothing moves
        // the clock while it waits, so no later round would end it.
        for (int round = 0; round < 100; ++round) {
            if (!wztest::wait_until([&] { return !busy(); })) {
                ADD_FAILURE() << "at " << m_now << " still busy: " << busy_text();
                return;
            }
            wztest::drain_events();
            if (!busy())
                return;
        }
        ADD_FAILURE() << "at " << m_now << " the events kept the drive busy: " << busy_text();
    }
    // What of the drive runs: the listing, each file not in step, and the
    // last requests the stand-in took.
    std::string busy_text() const
    {
        std::string text = m_drive->listing_in_progress() ? "a listing;" : "no listing;";
        for (int i = 0; i < m_drive->get_nfiles(); ++i) {
            const WZWebFile* file = m_drive->get_file(i);
            if (file->get_state() != WZWebFile::E_InStep)
                text += " " + file->get_filename() + " in state " + std::to_string(file->get_state()) + ";";
        }
        const QList<wztest::WebStandIn::Request>& requests = m_server.requests();
        text += " last requests:";
        for (int i = std::max(0, requests.size() - 6); i < requests.size(); ++i)
            text += " " + requests[i].line.toStdString() + ";";
        return text;
    }
    // The copy on the drive holds the note.
    bool up(const std::string& note) const
    {
        const QString title = QString::fromStdString(
            WZCFile::host_filename(wz_filename(m_path), WZGCloudService::instance()->get_host()));
        for (const auto& file : m_server.files())
            if (file.title == title && file.content.contains(QByteArray::fromStdString(note)))
                return true;
        return false;
    }
    // The button says the copy is not sent: the push icon, a push due.
    bool not_sent() const
    {
        return m_button->isVisible() && m_button->get_needs_push()
               && shown(m_button->icon()) == shown(QIcon(":/LibGui/images/32/CloudPush.png"));
    }
    // Runs the window up to the time, expecting the button to say "not
    // sent" (or a transfer that runs) after every step.
    void run_not_sent_until(long until)
    {
        run_until(until, [this] {
            if (!not_sent() && !transferring())
                ADD_FAILURE() << "at " << m_now << ": push due " << m_db.needs_push() << ", state "
                              << m_db.get_cloud_state();
        });
    }
    // Runs the window after the drive healed until the run is up and the
    // copy in step, for 15 minutes at most; the seconds that took, -1 when
    // it never was.
    long heal_time(const std::string& note)
    {
        return time_until([&] { return up(note) && in_step(); });
    }
    // The same until another device's run is here and the button in step.
    long heal_time_in(const std::string& note)
    {
        return time_until([&] { return holds(note) && in_step(); });
    }
    // Runs the window 15 minutes on; the seconds until the condition first
    // held after a step, -1 when it never did.
    long time_until(const std::function<bool()>& condition)
    {
        const long from = m_now;
        long heldAt = -1;
        run_until(from + 900, [&] {
            if (heldAt < 0 && condition())
                heldAt = m_now;
        });
        return heldAt < 0 ? -1 : heldAt - from;
    }
    // The button says a transfer runs, and one does; or that the copy is
    // initialising while the program's first listing runs (until it ends or
    // the watch gives it up).
    bool transferring() const
    {
        bool runs = m_drive->listing_in_progress();
        for (int i = 0; i < m_drive->get_nfiles(); ++i)
            runs = runs || m_drive->get_file(i)->is_uploading()
                   || m_drive->get_file(i)->get_state() == WZWebFile::E_Downloading;
        const bool first = m_drive->listing_in_progress() && !m_drive->is_connected()
                           && m_drive->listing_failure().empty();
        return runs
               && (shown(m_button->icon()) == shown(QIcon(":/LibGui/images/32/CloudUp.png"))
                   || shown(m_button->icon()) == shown(QIcon(":/LibGui/images/32/CloudDown.png"))
                   || (first && shown(m_button->icon()) == shown(QIcon(":/LibGui/images/32/CloudInit.png"))));
    }
    bool in_step() const
    {
        return !m_button->get_needs_push() && shown(m_button->icon()) == shown(QIcon(":/LibGui/images/32/CloudOK.png"));
    }
    // The button says a copy of another device does not read.
    bool unread() const
    {
        return m_button->isVisible() && shown(m_button->icon()) == shown(QIcon(":/LibGui/images/32/CloudUnread.png"));
    }
    // The document holds a note of that text.
    bool holds(const std::string& note) const
    {
        for (int i = 0; i < m_db.get_nnotes(); ++i)
            if (m_db.get_note_no(i) != nullptr && m_db.get_note_no(i)->get_text() == note)
                return true;
        return false;
    }
    long now() const { return m_now; }
    const std::string& path() const { return m_path; }
    WZDatabase& db() { return m_db; }
    WZGoogleService& drive() { return *m_drive; }
    // The drive's index: its identifier on the stand-in.
    QString index_id() const
    {
        const QString title = QString::fromStdString(wz_filename(WZGCloudService::instance()->index_file_name()));
        for (const auto& file : m_server.files())
            if (file.title == title)
                return file.id;
        return QString();
    }

    std::function<int()> stuck;

private:
    // The drive's records of earlier windows in this process stay in the
    // mirror folder: the drive of this one names its files apart, before
    // the sign-in's first cycle makes any, as two drives never share an id.
    static wztest::WebStandIn& own_ids(wztest::WebStandIn& server)
    {
        static int windows = 0;
        server.idPrefix = QStringLiteral("window%1-id").arg(++windows);
        return server;
    }

    wztest::WebStandIn& m_server;
    wztest::TestClock& m_clock;
    std::unique_ptr<drivetest::SignedInDrive> m_signedIn;
    WZGoogleService* m_drive;
    docwin::CountingDB m_db;
    std::string m_path;
    std::unique_ptr<docwin::TestWindow> m_window;
    QWidget m_row;
    std::unique_ptr<WZCloudButtonQt> m_button;
    long m_now = 0;
    long m_nextDrive = 0;
    long m_nextWindow = 0;
};

// Another host's entry in an index text, written at the time.
std::string index_entry(const std::string& host, const std::string& document, const WZDate& written)
{
    return "{WZCFile\n!f!" + document + "\n!h!" + host + "\n!w!" + wzdate_stored_text(written) + "\n!e!"
           + wzdate_stored_text(written + WZDuration(WZDate::C_WeekSecs)) + "\n}\n";
}

// The user was told once, that what was done elsewhere is not here yet,
// naming what did not read.
void told_not_here_once(const std::vector<std::string>& texts, const std::string& what)
{
    EXPECT_EQ(texts.size(), 1u) << "told once";
    const std::string text = texts.empty() ? std::string() : texts[0];
    EXPECT_NE(text.find(what), std::string::npos) << text;
    EXPECT_NE(text.find("not here yet"), std::string::npos) << text;
}

// The most tries of a download that keeps coming damaged in that many
// seconds: one at once, then one after each wait of the back-off (from 30 s,
// doubling).
int damaged_tries(long seconds)
{
    int tries = 1;
    for (long wait = WZGoogleService::C_RefusedPushRetrySecs, sum = 0; sum < seconds; sum += wait, wait *= 2)
        ++tries;
    return tries;
}

// Another device, "beta", sharing the window's document through the drive:
// a document of its own, whose copies it puts on the drive and lists in the
// drive's index, as its program does.
class OtherDevice
{
public:
    explicit OtherDevice(const std::string& document)
        : m_document(wz_filename(document))
    {
        const AsBeta beta;
        EXPECT_EQ(docwin::load(m_db, docwin::fresh_doc()), WZErrC_ok);
    }
    ~OtherDevice() { EXPECT_EQ(WZErrC_ok, m_db.unload()); }

    // A run made and saved on the device: the text of its copy.
    std::string write(const std::string& run)
    {
        const AsBeta beta;
        EXPECT_EQ(m_db.add_note(run), WZErrC_ok);
        EXPECT_EQ(m_db.save(/*push=*/true, false, false), WZErrC_ok);
        std::string text;
        EXPECT_EQ(m_db.export_db("", &text, /*refresh=*/false, ""), WZErrC_ok);
        return text;
    }
    // Puts the text on the drive as the device's copy, written now, listed
    // in the drive's index (its id there given); the copy's id.
    QString put(wztest::WebStandIn& server, const QString& indexId, const std::string& text)
    {
        const QString now =
            QDateTime::fromSecsSinceEpoch(WZDateUtils::now().get_time_t(), Qt::UTC).toString(Qt::ISODateWithMs);
        server.seed(C_Id, QString::fromStdString("beta@" + m_document), QByteArray::fromStdString(text), now);
        if (!m_listed) {
            m_listed = true;
            server.files()[indexId].content += QByteArray::fromStdString(
                index_entry("beta", m_document, WZDateUtils::now()));
            server.files()[indexId].modified = now;
        }
        return C_Id;
    }

private:
    // The program is beta while it lives.
    struct AsBeta
    {
        // A store that cannot keep the name leaves this host's, which the
        // copies then name: the checks of the runs fail.
        AsBeta() { (void)wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, "beta"); }
        ~AsBeta() { (void)wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, ""); }
    };
    const QString C_Id = "beta-copy";
    std::string m_document;
    docwin::CountingDB m_db;
    bool m_listed = false;
};

// A window whose document beta shares through the drive, on a clock and a
// stand-in of its own, run until it is in step.
struct SharedWithBeta
{
    SharedWithBeta()
    {
        window.run_until(120);
        EXPECT_TRUE(window.in_step());
    }
    wztest::TestClock clock;
    wztest::WebStandIn server;
    OpenWindow window{server, clock};
    OtherDevice beta{window.path()};
};

} // namespace

// The drive fails every upload for ten minutes with the window open, then
// heals just after a try failed, at every failure point: the button says
// "not sent" with the push due (or that a try runs), the user is told once,
// the tries follow the poll (no busy loop), and the run is up, the copy in
// step, within one step of the poll after the drive healed: its listings
// answered all along. An earlier stalled download of the run, told on its
// own, does not use up the telling of the uploads.
TEST(WZCloudButtonQt, AnUploadFailingAtAnyPointForTenMinutesGoesUpSoonAfterTheDriveHeals)
{
    docwin::app();
    docwin::QuietErrors quiet;
    get_wzerror()->set_errorui(true); // dialogs recorded, not shown
    guitest::ShownErrors told;
    const long C_Outage = 600;
    for (const wztest::FailurePoint& r : wztest::failure_points()) {
        SCOPED_TRACE(r.name);
        wztest::TestClock clock;
        wztest::WebStandIn server;
        OpenWindow window(server, clock);
        if (r.held)
            window.stuck = [&server] { return server.held_count(); };
        window.run_until(120);
        ASSERT_TRUE(window.in_step());

        // A download of the index stalls and is given up: told.
        server.files()[window.index_id()].content += QByteArray::fromStdString(
            index_entry("beta", "other.zavozar", WZDateUtils::now()));
        server.trickle_next("/drive/v2/files/" + window.index_id());
        window.stuck = [&] {
            const WZWebFile* index = window.drive().find_file(
                wz_filename(WZGCloudService::instance()->index_file_name()));
            return (index != nullptr && index->get_state() == WZWebFile::E_Downloading ? 1 : 0)
                   + (r.held ? server.held_count() : 0);
        };
        window.run_until(240);
        told.texts().clear();

        r.fail(server, "/upload/drive/v2/files/");
        const long failedAt = window.now();
        const int putsBefore = server.requests_to("/upload/drive/v2/files/", "PUT").size();
        const std::string run = std::string("the run ") + r.name;
        ASSERT_EQ(WZErrC_ok, window.db().add_note(run));
        window.run_not_sent_until(failedAt + C_Outage);
        // (Unanswered or cut on its way back, the drive may have taken the
        // content all the same; the push is not through until it has the
        // copy's time too.)
        if (!r.takes && !r.held)
            EXPECT_FALSE(window.up(run));
        // The listings answer: a try at most per cycle of the poll, which
        // waits half again as long after each up to its longest wait (no
        // busy loop); each try a few requests (the index with the copy, the
        // network library's own second try of a reset).
        int cycles = 0;
        for (long wait = WZWebService::C_MinInterval, sum = 0; sum < C_Outage * 1000;
             sum += wait, wait = std::min<long>(wait * 3 / 2, WZWebService::C_MaxInterval))
            ++cycles;
        const int puts = server.requests_to("/upload/drive/v2/files/", "PUT").size();
        EXPECT_LE(puts - putsBefore, 4 * (cycles + 1));
        ASSERT_EQ(told.texts().size(), 1u) << "told once";
        EXPECT_NE(told.texts()[0].find("to the web drive"), std::string::npos) << told.texts()[0];
        // The drive heals just after a try failed: the worst time for a
        // back-off. (No try reaches a drive that refuses every connection.)
        if (puts > putsBefore)
            ASSERT_TRUE(window.run_until_true(
                window.now() + WZGoogleService::C_RefusedPushRetryMaxSecs + WZWebService::C_MaxInterval / 1000,
                [&] { return server.requests_to("/upload/drive/v2/files/", "PUT").size() > puts; }));

        wztest::heal(server);
        const long upAfter = window.heal_time(run);
        ASSERT_GE(upAfter, 0) << "the run never went up";
        // The listings answered all along: the first after the drive healed
        // sends the run.
        EXPECT_LE(upAfter, WZWebService::C_MaxInterval / 1000) << "within one step of the poll";
        EXPECT_TRUE(window.in_step());
        EXPECT_EQ(told.texts().size(), 1u);
        told.texts().clear();
    }
}

// A program started while the drive fails every request from its first
// cycle on (the first listing among them), at every failure point: it does
// not sit "initialising" untold. Its run is saved, the button says "not
// sent" (or that a try runs) all through, the user is told once that it is
// not sent (and once that the list of the copies does not read, where the
// listings come with no length announced and so seem whole), the drive is
// asked no more often than its poll, and once the drive heals the run is
// up, the copy in step, within one step of the poll.
TEST(WZCloudButtonQt, AProgramStartedWhileTheDriveFailsSaysNotSentAndSendsSoonAfterItHeals)
{
    docwin::app();
    docwin::QuietErrors quiet;
    get_wzerror()->set_errorui(true); // dialogs recorded, not shown
    guitest::ShownErrors told;
    const long C_Outage = 900;
    for (const wztest::FailurePoint& r : wztest::failure_points()) {
        SCOPED_TRACE(r.name);
        told.texts().clear();
        wztest::TestClock clock;
        wztest::WebStandIn server;
        for (const QString& prefix : {QString("/drive/v2/files"), QString("/upload/drive/v2/files/")})
            r.fail(server, prefix);
        OpenWindow window(server, clock, /*listed=*/false);
        if (r.held)
            window.stuck = [&server] { return server.held_count(); };
        const std::string run = std::string("the first run ") + r.name;
        ASSERT_EQ(WZErrC_ok, window.db().add_note(run));
        window.run_not_sent_until(C_Outage);
        EXPECT_FALSE(window.up(run));
        const size_t tellings = r.seemsWhole ? 2u : 1u;
        ASSERT_EQ(told.texts().size(), tellings) << "told once of each";
        const auto told_of = [&](const std::string& what) {
            return std::count_if(told.texts().begin(), told.texts().end(),
                                 [&](const std::string& text) { return text.find(what) != std::string::npos; });
        };
        EXPECT_EQ(told_of("to the web drive"), 1);
        EXPECT_EQ(told_of("list of the copies"), r.seemsWhole ? 1 : 0);
        // A listing per cycle of the poll, which waits half again as long
        // after each, up to its longest wait (and the network library's own
        // second try of a reset).
        int cycles = 0;
        for (long wait = WZWebService::C_MinInterval, sum = 0; sum < C_Outage * 1000;
             sum += wait, wait = std::min<long>(wait * 3 / 2, WZWebService::C_MaxInterval))
            ++cycles;
        EXPECT_LE(server.requests_to("/drive/v2/files", "GET").size(), 2 * (cycles + 1));

        wztest::heal(server);
        const long upAfter = window.heal_time(run);
        ASSERT_GE(upAfter, 0) << "the run never went up";
        EXPECT_LE(upAfter, WZWebService::C_MaxInterval / 1000) << "within one step of the poll";
        EXPECT_EQ(told.texts().size(), tellings);
        EXPECT_FALSE(window.unread());
    }
}

// The drive's index comes down a byte at a time for five minutes (each
// try stalls) while the window makes a run: the run goes up within two
// minutes, the download is tried by the back-off, not at every listing,
// and once the drive answers whole the index holds both hosts' entries.
TEST(WZCloudButtonQt, ADrippingIndexDownloadHoldsBackNoRun)
{
    docwin::app();
    docwin::QuietErrors quiet;
    get_wzerror()->set_errorui(true);
    guitest::ShownErrors told;
    wztest::TestClock clock;
    wztest::WebStandIn server;
    OpenWindow window(server, clock);
    window.run_until(120);
    ASSERT_TRUE(window.in_step());
    const QString index = window.index_id();
    const std::string indexName = wz_filename(WZGCloudService::instance()->index_file_name());
    window.stuck = [&] {
        const WZWebFile* file = window.drive().find_file(indexName);
        return file != nullptr && file->get_state() == WZWebFile::E_Downloading ? 1 : 0;
    };
    server.files()[index].content += QByteArray::fromStdString(
        index_entry("beta", "other.zavozar", WZDateUtils::now()));
    for (int i = 0; i < 1000; ++i)
        server.trickle_next("/drive/v2/files/" + index);
    const long dripFrom = window.now();
    window.run_until(dripFrom + 30);
    ASSERT_EQ(WZErrC_ok, window.db().add_note("the run"));
    const long madeAt = window.now();
    long upAt = -1;
    window.run_until(dripFrom + 300, [&] {
        if (upAt < 0 && window.up("the run"))
            upAt = window.now();
    });
    ASSERT_GE(upAt, 0) << "the run did not go up while the index dripped";
    EXPECT_LE(upAt - madeAt, 120);
    // Each try stalls for a minute; then the back-off's wait from 30 s.
    EXPECT_LE(server.requests_to("/drive/v2/files/" + index, "GET").size(), 4);

    server.clear_failures();
    window.run_until(dripFrom + 900);
    const std::string merged = server.files()[index].content.toStdString();
    EXPECT_NE(merged.find("!h!beta\n"), std::string::npos) << merged;
    EXPECT_NE(merged.find("!h!" + WZGCloudService::instance()->get_host() + "\n"), std::string::npos) << merged;
    EXPECT_TRUE(window.in_step());
}

// A copy of another device that does not read: its sum no longer matches
// (the drive holds it so), or its download is cut short (no length
// announced), changed on its way or answered 404. The user is told once, naming the
// device and that its work is not here yet, and the button shows it; a
// download that is not the drive's version is fetched again by the
// back-off, not at every cycle, and the drive's own version not before it
// changes. Once a copy of the device reads, its runs come in and the
// button is back in step; nothing is told again.
TEST(WZCloudButtonQt, AnotherDevicesCopyThatDoesNotReadIsToldOnceShownAndFetchedByTheBackOff)
{
    docwin::app();
    docwin::QuietErrors quiet;
    get_wzerror()->set_errorui(true); // dialogs recorded, not shown
    guitest::ShownErrors told;
    const long C_Damage = 600;
    const struct
    {
        const char* name;
        // Damages the copy on its way (to the path of its download); none:
        // the text is changed on the drive.
        std::function<void(wztest::WebStandIn&, const QString& path)> onTheWay;
    } rows[] = {
        {"its sum no longer matches", nullptr},
        {"cut short, no length announced",
         [](wztest::WebStandIn& s, const QString& path) {
             s.reset_next(path, 100000, wztest::WebStandIn::E_AfterHalfBody, /*announced=*/false);
         }},
        {"changed on its way", [](wztest::WebStandIn& s, const QString& path) { s.change_next(path, 100000); }},
        {"its download answered 404",
         [](wztest::WebStandIn& s, const QString& path) { s.fail_next(path, 404, 100000, "GET"); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        told.texts().clear();
        SharedWithBeta shared;
        wztest::TestClock& clock = shared.clock;
        wztest::WebStandIn& server = shared.server;
        OpenWindow& window = shared.window;
        OtherDevice& beta = shared.beta;
        beta.put(server, window.index_id(), beta.write("beta's first run"));
        window.run_until(300);
        ASSERT_TRUE(window.holds("beta's first run"));
        ASSERT_TRUE(window.in_step());
        ASSERT_TRUE(told.texts().empty()) << told.texts()[0];

        clock.advance(10);
        std::string copy = beta.write("beta's second run");
        if (!r.onTheWay) {
            const size_t at = copy.find("beta's second run");
            ASSERT_NE(at, std::string::npos);
            copy[at] = 'B';
        }
        const QString download = "/drive/v2/files/" + beta.put(server, window.index_id(), copy);
        if (r.onTheWay)
            r.onTheWay(server, download);
        const int before = server.requests_to(download, "GET").size();
        const long damagedAt = window.now();
        window.run_until(damagedAt + C_Damage);
        EXPECT_FALSE(window.holds("beta's second run"));
        told_not_here_once(told.texts(), "beta");
        EXPECT_TRUE(window.unread());
        const int fetches = server.requests_to(download, "GET").size() - before;
        if (!r.onTheWay) {
            EXPECT_EQ(fetches, 1) << "the drive's own version is fetched once";
        } else {
            EXPECT_GE(fetches, 2) << "fetched again";
            EXPECT_LE(fetches, damaged_tries(C_Damage));
        }

        // A copy of beta reads: its runs come in, the button is in step.
        server.clear_failures();
        if (!r.onTheWay) {
            clock.advance(10);
            beta.put(server, window.index_id(), beta.write("beta's third run"));
        }
        const long inAfter = window.heal_time_in("beta's second run");
        ASSERT_GE(inAfter, 0) << "beta's run never came in";
        EXPECT_LE(inAfter, WZGoogleService::C_RefusedPushRetryMaxSecs + WZWebService::C_MaxInterval / 1000);
        EXPECT_EQ(told.texts().size(), 1u);
    }
}

// Every download from the web drive fails for four minutes (changed on its
// way, cut short with no length announced, answered 404 or 500, its
// connection reset before its answer or after its head), or every answer
// of the drive comes damaged, its listings too: meanwhile another device puts its
// first copy there and lists it in the drive's index, which therefore does
// not read. The user is told once that the list of the copies does not
// read, and the button shows it; a damaged index is fetched again by the
// back-off, not at every cycle. Once the drive's answers read, the other
// device's run comes in, the button is back in step, and nothing is told
// again.
TEST(WZCloudButtonQt, EveryDownloadSpoiltForMinutesIsToldOnceShownAndTheOtherDevicesRunComesOnceTheyRead)
{
    docwin::app();
    docwin::QuietErrors quiet;
    get_wzerror()->set_errorui(true); // dialogs recorded, not shown
    guitest::ShownErrors told;
    const long C_Spoilt = 240;
    const QString downloads = "/drive/v2/files/";
    const struct
    {
        const char* name;
        std::function<void(wztest::WebStandIn&)> spoil;
        bool listings; // the listings are spoilt too
    } rows[] = {
        {"every download changed on its way", [&](wztest::WebStandIn& s) { s.change_next(downloads, 100000); }, false},
        {"every download cut short, no length announced",
         [&](wztest::WebStandIn& s) {
             s.reset_next(downloads, 100000, wztest::WebStandIn::E_AfterHalfBody, /*announced=*/false, "GET");
         },
         false},
        {"every answer cut short, no length announced",
         [](wztest::WebStandIn& s) {
             s.reset_next("/drive/v2/files", 100000, wztest::WebStandIn::E_AfterHalfBody, /*announced=*/false, "GET");
         },
         true},
        {"every answer an object that is no listing",
         [](wztest::WebStandIn& s) {
             s.fail_next("/drive/v2/files", 200, 100000, "GET", "{\"items\":[{\"title\":7}]}");
         },
         true},
        {"every download answered 404", [&](wztest::WebStandIn& s) { s.fail_next(downloads, 404, 100000, "GET"); },
         false},
        {"every download answered 500", [&](wztest::WebStandIn& s) { s.fail_next(downloads, 500, 100000, "GET"); },
         false},
        {"every download's connection reset before its answer",
         [&](wztest::WebStandIn& s) {
             s.reset_next(downloads, 100000, wztest::WebStandIn::E_AfterRequest, /*announced=*/true, "GET");
         },
         false},
        {"every download's connection reset after its head",
         [&](wztest::WebStandIn& s) {
             s.reset_next(downloads, 100000, wztest::WebStandIn::E_AfterHead, /*announced=*/true, "GET");
         },
         false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        told.texts().clear();
        SharedWithBeta shared;
        wztest::WebStandIn& server = shared.server;
        OpenWindow& window = shared.window;
        const QString index = "/drive/v2/files/" + window.index_id();
        const int before = server.requests_to(index, "GET").size();

        r.spoil(server);
        shared.beta.put(server, window.index_id(), shared.beta.write("beta's first run"));
        window.run_until(window.now() + C_Spoilt);
        EXPECT_FALSE(window.holds("beta's first run"));
        told_not_here_once(told.texts(), "list of the copies");
        EXPECT_TRUE(window.unread());
        if (!r.listings) {
            const int fetches = server.requests_to(index, "GET").size() - before;
            EXPECT_GE(fetches, 2) << "fetched again";
            EXPECT_LE(fetches, damaged_tries(C_Spoilt));
        }

        server.clear_failures();
        const long inAfter = window.heal_time_in("beta's first run");
        ASSERT_GE(inAfter, 0) << "beta's run never came in";
        EXPECT_LE(inAfter, WZGoogleService::C_RefusedPushRetryMaxSecs + WZWebService::C_MaxInterval / 1000);
        EXPECT_FALSE(window.unread());
        EXPECT_EQ(told.texts().size(), 1u);
    }
}
