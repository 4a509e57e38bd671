// One host of the end-to-end test of external copies, as its own process
// (the cloud services are per process). Each run opens the host's document
// (creating it with a copy on the target the first time), does one step and
// ends, as a short session of the program would:
//   copiesdriver [--web URL] [--share-clock SECONDS] [--elapsed SECONDS] [--boot ID] [--maths] HOME HOST SHARE
//                CLOCK STEP
//                [TEXT]
// HOME is the host's own home folder (settings and document), HOST its
// "CloudHostName", SHARE the shared folder (the one set before, missing
// now, stays set: a share not mounted), CLOCK the time the host's clock
// shows (seconds since 1970). With --web the copy is on the web drive whose
// API and sign-in are served at URL (a stand-in on this computer): the
// session starts once the drive's listing and downloads are done and ends
// once its uploads are. With --share-clock the share is on a file server
// whose clock read SECONDS as the session started: every copy the host
// writes there takes the server's time. With --elapsed the computer has
// run SECONDS since it started (not started again between sessions, unless
// --boot names another start than the one before), and that time goes on
// as the host's clock does in the session: what the host's clock judge
// reads instead of the computer's own (its days are made here, and would
// read as a clock changed). With --maths the document is the
// practice document: every update cycle plans the practice after its pull
// (recalculate), and every session starts practice after its first cycle,
// as the window does after a load. Steps:
//   add TEXT      adds a note and saves it with a push (an idle autosave);
//   run TEXT      the same in a session whose last pull came before the
//                 other host's latest write: no pull first;
//   final TEXT    adds a note and saves it without a push (the final
//                 autosave as the program is hidden), then ends;
//   delete TEXT   deletes the note and saves it with a push;
//   pull          pulls as the update cycle does (WZDBManager::pull_step),
//                 then saves if needed;
//   unsaved TEXT  adds a note (journalled) and ends without saving, as a
//                 session that was killed: the next one starts with it
//                 unsaved;
//   list          prints nothing but the listing;
//   open TEXT HEAL OPEN
//                 adds a note and saves it with a push that fails (a folder
//                 stands where the host's own copy goes, as when the share
//                 refuses it); the folder goes HEAL seconds later, as a share
//                 that heals. The window stays open OPEN seconds of the
//                 host's clock, an idle update cycle every 10 s (pull, then
//                 autosave), and ends with no save of its own. Prints
//                 "waited: N", the seconds from the save until no push was
//                 due any more (-1: it stayed due).
//   exercise TEXT (--maths) names the document's exercise TEXT, making it
//                 the first time (an edit of the user's), and saves it with a
//                 push;
//   away TEXT     (--maths) the same on a host whose target is away: the
//                 test gives a share that is missing, or has the web drive
//                 answer every call with an error, so the session pulls
//                 nothing, and the push stays due;
//   idle N        the window stays open N update periods of a minute of the
//                 host's clock, one period each time a line comes on the
//                 standard input (so that the test runs two windows in
//                 step): the web drive's cycle, pull, plan, autosave; a line
//                 "exercise NAME" (--maths) also names the document's
//                 exercise NAME after the pull, as the user does in an open
//                 window. Prints "ready" once open, then "period K: copy C
//                 save S" after each period, C and S 1 when it wrote the
//                 host's own copy (in the share or the web drive's mirror
//                 folder) or its document.
// What the user is told (a warning a pull or a save returns, which the
// window shows) is printed as a "told: TEXT" line. Every run ends by
// printing the living notes, one "note: TEXT" line each; with --maths also
// "exercise: NAME" of the document's exercise and "replaced: N", the
// changes made here that merges replaced by another host's ("N changes
// made here were replaced by a later change from another device."), and
// the sync details as the settings page shows them, without the cloud log
// that ends them, one "details: LINE" line each.
#include "LibComms/cloud/wzcloudservice.h"
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDate/date/wzdateutils.h"
#include "app/maths/mathsdb.h"
#include "tests/common/programstore.h"
#include "tests/common/wztest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

int fail(const std::string& what, int value)
{
    const WZErrDetails* details = get_wzerror()->error_details();
    std::cerr << "copiesdriver: " << what << " failed (" << value << ")"
              << (details != nullptr ? ": " + details->get_details(WZErrAspectSystem) : std::string()) << "\n";
    return 2;
}

// A warning the step returned is told to the user, as the window does; an
// error fails the run.
bool told(int value)
{
    if (!iswzwarn(value) || iswzerr(value))
        return false;
    const WZErrDetails* details = get_wzerror()->error_details();
    std::cout << "told: " << (details != nullptr ? details->get_details(WZErrAspectSystem) : std::string()) << "\n";
    get_wzerror()->clear_all();
    return true;
}

// The share's own clock (--share-clock) as the session started, and the
// host's clock then: a copy written there takes the server's time as a
// file server gives it.
long s_shareClock = 0;
long s_hostClock = 0;

void stamped_by_server(const std::string& path)
{
    const long seconds = s_shareClock + (WZDateUtils::now().get_time_t() - s_hostClock);
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    if (::utimes(path.c_str(), times) != 0)
        std::cerr << "copiesdriver: could not stamp " << path << " with the share's clock\n";
}

// The time since the computer started (--elapsed) as the session started
// (below 0: the computer's own is read), and the id of that start (--boot).
long s_elapsed = -1;
std::string s_boot = "copiesdriver";

// The time since the computer started, as far on as the host's clock is
// since the session started.
void follow_elapsed()
{
    if (s_elapsed < 0)
        return;
    WZReferenceClock::Elapsed elapsed;
    elapsed.boot = s_boot;
    elapsed.micros = (s_elapsed + (WZDateUtils::now().get_time_t() - s_hostClock)) * 1000000LL;
    WZReferenceClock::set_test_elapsed(elapsed);
}

// The host's clock moves on by `by`, and the time since the start with it.
void advance_clock(const WZDuration& by)
{
    WZDateUtils::advance_test_now(by);
    follow_elapsed();
}

int note_id(const WZDatabase& db, const std::string& text)
{
    for (int i = 0; i < db.get_nnotes(); ++i)
        if (db.get_note_no(i) != nullptr && db.get_note_no(i)->get_text() == text)
            return db.get_note_no(i)->get_id();
    return -1;
}

// The web drive has nothing in flight: its listing is answered and no file
// waits to go up or come down.
bool drive_settled(const WZGoogleService& drive)
{
    if (!drive.is_connected() || drive.listing_in_progress())
        return false;
    for (int i = 0; i < drive.get_nfiles(); ++i) {
        const WZWebFile& file = *drive.get_file(i);
        if (file.needs_push() || file.is_uploading() || file.is_downloading())
            return false;
    }
    return true;
}

// A download of the file was given up; the next cycle tries it again.
bool pull_given_up(const WZGoogleService& drive)
{
    for (int i = 0; i < drive.get_nfiles(); ++i)
        if (drive.get_file(i)->needs_pull() && drive.get_file(i)->pull_failed())
            return true;
    return false;
}

// Nothing of the web drive is on its way: no listing unanswered, no file
// going up or coming down.
bool drive_idle(const WZGoogleService& drive)
{
    if (drive.listing_in_progress())
        return false;
    for (int i = 0; i < drive.get_nfiles(); ++i)
        if (drive.get_file(i)->is_uploading() || drive.get_file(i)->is_downloading())
            return false;
    return true;
}

// Runs cycles of the web drive (scan, push, list, pull) as the service's
// timer would, each until nothing is on its way, until the drive has
// settled with no download given up: a listing that failed and a push that
// waited for a listing are each tried again by the next cycle, at once
// rather than after the timer's wait, and a download given up once the
// session has waited out the wait after it. At most five
// cycles, and false when one took more than a minute; then whether the
// drive has settled.
bool sync_drive(WZGoogleService& drive)
{
    for (int cycle = 0; cycle < 5; ++cycle) {
        drive.timer_triggred();
        QElapsedTimer timer;
        timer.start();
        // The loop sleeps until an event comes instead of spinning, which
        // took a core from the other host's session and the stand-in; the
        // tick wakes it to look at the bound.
        QTimer tick;
        tick.start(10);
        while (!drive_idle(drive)) {
            if (timer.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (drive_settled(drive) && !pull_given_up(drive))
            return true;
        // A download given up is tried again once the wait after failed
        // downloads is over (doubling from its first): the session stays
        // open that long.
        if (pull_given_up(drive))
            advance_clock(WZDuration(WZGoogleService::C_RefusedPushRetrySecs << cycle));
    }
    return drive_settled(drive);
}

// Two asks, as two update cycles: the first marks the copies wanted.
void look_for_news(WZDatabase& db)
{
    db.has_ext_data();
    db.has_ext_data();
}

// The path the host's own copy is written to: in the share, or in the web
// drive's mirror folder.
std::string own_copy(bool web, const std::string& host)
{
    const std::string name = WZCFile::host_filename("Practice.zavozar", host);
    return web ? WZGCloudService::instance()->cloud_name(name) : WZLocalService::instance()->cloud_name(name);
}

// The practice document's living exercise (the one there is), or null.
Exercise* exercise_of(WZDatabase& db)
{
    for (int i = 0; i < db.get_nobjects(); ++i) {
        Exercise* exercise = dynamic_cast<Exercise*>(db.get_object_by_index(i));
        if (exercise != nullptr && exercise->get_obj_state() != WZDBObject::E_Deleted)
            return exercise;
    }
    return nullptr;
}

void print_notes(WZDatabase& db)
{
    for (int i = 0; i < db.get_nnotes(); ++i)
        if (db.get_note_no(i) != nullptr)
            std::cout << "note: " << db.get_note_no(i)->get_text() << "\n";
    if (dynamic_cast<MathsDB*>(&db) == nullptr)
        return;
    if (const Exercise* exercise = exercise_of(db))
        std::cout << "exercise: " << exercise->get_name() << "\n";
    std::cout << "replaced: " << db.replaced_changes() << "\n";
    // The log follows the last line of dashes.
    const std::string details = db.get_merge_details();
    const std::string ownPart = details.substr(0, details.rfind("--------------\n"));
    for (const std::string& line : wztest::lines_of(ownPart))
        std::cout << "details: " << line << "\n";
}

// The step "exercise" (see above).
int name_exercise(MathsDB& db, const std::string& name)
{
    Exercise* exercise = exercise_of(db);
    if (exercise == nullptr) {
        exercise = new Exercise();
        exercise->set_type(Exercise::E_TimesTables);
        exercise->set_value(2, true);
        exercise->set_number(exercise->standard_number());
        exercise->set_name(name);
        return WZ_PASS_ON(db.add_exercise(exercise));
    }
    const int id = exercise->get_id();
    WZ_RETURN_ON_WARN(db.edit_object(id, /*created=*/false, -1));
    exercise->set_name(name);
    return WZ_PASS_ON(db.commit_object(id, "Edit Exercise"));
}

// The update cycle's pull, then the planning of a practice document.
int pull_and_plan(WZDatabase& db, WZDBManager& cycle)
{
    look_for_news(db);
    const int ret = WZ_CATCH_VALUE(cycle.pull_step());
    if (iswzwarn(ret) && !told(ret))
        return ret;
    if (dynamic_cast<MathsDB*>(&db) != nullptr)
        return WZ_CATCH_VALUE(db.recalculate(WZDatabase::E_RecalcPartial));
    return WZErrC_ok;
}

// The open window of the step "idle" (see above).
int stay_idle(WZDatabase& db, WZDBManager& cycle, WZGoogleService* drive, const std::string& copy, long periods)
{
    const long C_Period = 60;
    int ret = WZ_CATCH_VALUE(cycle.do_autosave(/*final=*/false));
    if (iswzwarn(ret) && !told(ret))
        return fail("the autosave", ret);
    if (drive != nullptr && !sync_drive(*drive))
        return fail("sending to the web drive", 1);
    std::cout << "ready" << std::endl;
    const std::string document = db.get_filename();
    for (long period = 1; period <= periods; ++period) {
        std::string line;
        if (!std::getline(std::cin, line))
            return fail("waiting for the next period", 1);
        advance_clock(WZDuration(C_Period));
        const std::string copyBefore = wztest::read_file(copy);
        const std::string documentBefore = wztest::read_file(document);
        // The drive's own timer lists the folder and brings the other
        // hosts' new copies down; the window's cycle then takes them.
        if (drive != nullptr && !sync_drive(*drive))
            return fail("listing the web drive", 1);
        ret = pull_and_plan(db, cycle);
        if (iswzwarn(ret))
            return fail("pulling", ret);
        const std::string rename = "exercise ";
        if (line.rfind(rename, 0) == 0) {
            MathsDB* maths = dynamic_cast<MathsDB*>(&db);
            if (maths == nullptr)
                return fail("naming the exercise without --maths", 1);
            ret = WZ_CATCH_VALUE(name_exercise(*maths, line.substr(rename.size())));
            if (iswzwarn(ret))
                return fail("naming the exercise", ret);
        }
        ret = WZ_CATCH_VALUE(cycle.do_autosave(/*final=*/false));
        if (iswzwarn(ret) && !told(ret))
            return fail("the autosave", ret);
        if (drive != nullptr && !sync_drive(*drive))
            return fail("sending to the web drive", 1);
        std::cout << "period " << period << ": copy " << (wztest::read_file(copy) != copyBefore) << " save "
                  << (wztest::read_file(document) != documentBefore) << std::endl;
    }
    print_notes(db);
    ret = WZ_CATCH_VALUE(db.unload());
    return iswzwarn(ret) ? fail("closing", ret) : 0;
}

// The open window of the step "open" (see above), after its note was added.
int keep_open(WZDatabase& db, WZDBManager& cycle, WZGoogleService* drive, const std::string& copy, long heal,
              long openFor)
{
    (void)wz_delete_file(copy, false);
    if (!QDir().mkdir(QString::fromStdString(copy)))
        return fail("blocking the copy", 1);
    int ret = WZ_CATCH_VALUE(db.save(/*push=*/true, false, false));
    if (iswzwarn(ret) && !told(ret))
        return fail("saving", ret);
    const long C_Cycle = 10;
    long waited = -1;
    for (long at = C_Cycle; at <= openFor; at += C_Cycle) {
        advance_clock(WZDuration(C_Cycle));
        if (at >= heal && QDir().rmdir(QString::fromStdString(copy)))
            std::cout << "healed: " << at << "\n";
        look_for_news(db);
        ret = WZ_CATCH_VALUE(cycle.pull_step());
        if (iswzwarn(ret) && !told(ret))
            return fail("pulling", ret);
        const bool due = db.needs_push();
        ret = WZ_CATCH_VALUE(cycle.do_autosave(/*final=*/false));
        if (iswzwarn(ret) && !told(ret))
            return fail("the autosave", ret);
        if (waited < 0 && !db.needs_push())
            waited = at;
        // The drive's own timer takes the copy up; here the cycle that
        // pushed waits for the upload.
        if (drive != nullptr && due && !db.needs_push() && !sync_drive(*drive))
            return fail("sending to the web drive", 1);
    }
    std::cout << "waited: " << waited << "\n";
    print_notes(db);
    ret = WZ_CATCH_VALUE(db.unload());
    return iswzwarn(ret) ? fail("closing", ret) : 0;
}

int run(int argc, char** argv)
{
    std::string web;
    if (argc > 2 && std::string(argv[1]) == "--web") {
        web = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc > 2 && std::string(argv[1]) == "--share-clock") {
        s_shareClock = std::atol(argv[2]);
        WZCloudService::set_write_hook(stamped_by_server);
        argc -= 2;
        argv += 2;
    }
    if (argc > 2 && std::string(argv[1]) == "--elapsed") {
        s_elapsed = std::atol(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc > 2 && std::string(argv[1]) == "--boot") {
        s_boot = argv[2];
        argc -= 2;
        argv += 2;
    }
    const bool practice = argc > 1 && std::string(argv[1]) == "--maths";
    if (practice) {
        --argc;
        ++argv;
    }
    if (argc < 6)
        return fail("usage: [--web URL] [--share-clock SECONDS] [--elapsed SECONDS] [--boot ID] [--maths] HOME HOST "
                    "SHARE CLOCK "
                    "STEP [TEXT]",
                    1);
    const std::string home = argv[1], host = argv[2], share = argv[3], clock = argv[4], step = argv[5];
    const std::string text = argc > 6 ? argv[6] : "";
    // Away, the web drive answers nothing: it is not waited for.
    const bool away = step == "away";
    const auto settled = [&](WZGoogleService& drive) { return sync_drive(drive) || away; };
    const long heal = argc > 7 ? std::atol(argv[7]) : 0;
    const long openFor = argc > 8 ? std::atol(argv[8]) : 0;
    char* end = nullptr;
    const long seconds = std::strtol(clock.c_str(), &end, 10);
    if (end == clock.c_str() || *end != '\0')
        return fail("reading the clock " + clock, 1);
    WZDate now;
    now.set_time_t(seconds, WZDate::C_GMT);
    WZDateUtils::set_test_now(now);
    s_hostClock = seconds;
    follow_elapsed();

    static char name[] = "WazeloMaths";
    static char* args[] = {name, nullptr};
    new WZApplication(1, args, "WazeloMaths", "Wazelo Maths", ".zavozar", "2.0.0", "WazeloMaths-2-0-0-8", "02-Nov-2022",
                      "Maths", "Wazelo", "wazelo.example", "", "", "", "", "", "");
    const std::string configFile = home + "/WazeloMaths.cfg";
    if (!wz_file_exists(configFile))
        (void)wz_write_file(configFile, "", WZWriteOptions()); // a settings store starts empty
    wztest::install_program_store(configFile);
    wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, host);
    // The share set already but missing now stays set, as a share not
    // mounted does (what an earlier run found there still stands).
    int ret = WZErrC_ok;
    if (share != WZLocalService::get_syncdir() || wz_dir_exists(share))
        ret = WZ_CATCH_VALUE(WZLocalService::set_syncdir(share));
    if (iswzwarn(ret))
        return fail("setting the share", ret);
    WZGoogleService* drive = nullptr;
    if (!web.empty()) {
        // Signed in already, with a token the host's clock holds valid.
        for (const std::string& key :
             {WZGoogleService::C_ApiUrlTag, WZGoogleService::C_AuthUrlTag, WZGoogleService::C_TokenUrlTag})
            wzparam()->set_system_value(key, web);
        wzparam()->set_system_value(WZGoogleService::C_AuthTokenTag, "access-" + host);
        wzparam()->set_system_value(WZGoogleService::C_RefreshTokenTag, "refresh-" + host);
        ret = WZ_CATCH_VALUE(
            WZGoogleService::write_date_setting(WZGoogleService::C_AuthExpiresTag, now + WZDuration(86400)));
        if (iswzwarn(ret))
            return fail("storing the token", ret);
        ret = WZ_CATCH_VALUE(WZCloudService::start_services("client-1", "secret-1234567890abcdefgh"));
        if (iswzwarn(ret))
            return fail("starting the services", ret);
        drive = WZGoogleService::instance();
        ret = WZ_CATCH_VALUE(drive->start());
        if (iswzwarn(ret))
            return fail("starting the web drive", ret);
        if (!settled(*drive))
            return fail("listing the web drive", 1);
    } else {
        ret = WZ_CATCH_VALUE(WZCloudService::start_services("", ""));
    }
    const int target = drive != nullptr ? WZExternalDB::C_WebDrive : WZExternalDB::C_SharedFolder;

    std::unique_ptr<WZDatabase> made(practice ? static_cast<WZDatabase*>(new MathsDB()) : new WZDatabase("T"));
    WZDatabase& db = *made;
    MathsDB* maths = dynamic_cast<MathsDB*>(&db);
    const std::string path = home + "/Practice.zavozar";
    const bool fresh = !wz_file_exists(path);
    ret = WZ_CATCH_VALUE(db.load(path, /*create=*/true, "", /*keepPartial=*/true, /*replayPartial=*/true, false));
    if (iswzwarn(ret))
        return fail("loading", ret);
    if (fresh) {
        WZExternalDB* added = nullptr;
        ret = WZ_CATCH_VALUE(db.add_external(target, "Practice.zavozar", /*mode=*/2, added));
        if (iswzwarn(ret) && !told(ret))
            return fail("adding the copy", ret);
    }
    // The drive fetches the copies of the documents that are open: in the
    // program the document opens before the drive starts, here a cycle
    // after the load brings them.
    if (drive != nullptr && !settled(*drive))
        return fail("listing the web drive after the load", 1);
    // Every session starts with the update cycle's pull.
    WZDBManager cycle(db);
    if (step != "run" && !away) {
        ret = pull_and_plan(db, cycle);
        if (iswzwarn(ret))
            return fail("pulling", ret);
    }
    if (maths != nullptr) {
        ret = WZ_CATCH_VALUE(maths->start());
        if (iswzwarn(ret))
            return fail("starting practice", ret);
    }

    if (step == "add" || step == "run" || step == "final" || step == "unsaved" || step == "open") {
        ret = WZ_CATCH_VALUE(db.add_note(text));
        if (iswzwarn(ret))
            return fail("adding a note", ret);
    } else if (step == "delete") {
        ret = WZ_CATCH_VALUE(db.delete_note(note_id(db, text)));
        if (iswzwarn(ret))
            return fail("deleting a note", ret);
    } else if (step == "exercise" || away) {
        if (maths == nullptr)
            return fail("the step " + step + " without --maths", 1);
        ret = WZ_CATCH_VALUE(name_exercise(*maths, text));
        if (iswzwarn(ret))
            return fail("naming the exercise", ret);
    }
    if (step == "open")
        return keep_open(db, cycle, drive, own_copy(drive != nullptr, host), heal, openFor);
    if (step == "idle")
        return stay_idle(db, cycle, drive, own_copy(drive != nullptr, host), std::atol(text.c_str()));
    if (step == "unsaved") {
        std::_Exit(0); // no save, no clean-up: the journal stays
    }
    if (step == "final")
        ret = WZ_CATCH_VALUE(db.save(/*push=*/false, false, /*validate=*/true));
    else if (db.needs_push())
        ret = WZ_CATCH_VALUE(db.save(/*push=*/true, false, false));
    if (iswzwarn(ret) && !told(ret))
        return fail("saving", ret);
    if (drive != nullptr && !settled(*drive))
        return fail("sending to the web drive", 1);
    print_notes(db);
    ret = WZ_CATCH_VALUE(db.unload());
    return iswzwarn(ret) ? fail("closing", ret) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    get_wzerror()->set_errorui(false);
    return run(argc, argv);
}
