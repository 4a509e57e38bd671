// Shared set-up of the cloud tests: the settings store in the test's
// private folders, the application's identity, file times and the zone.
#pragma once

#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibDate/date/wzdate.h"

#include <string>

namespace cloudtest {

// Installs (once per process) a parameter store whose user configuration
// file lies in the test's private folders, and names the application.
void install_store();
void set_setting(const std::string& key, const std::string& value);
std::string setting(const std::string& key);

// Sets a file's modification (and access) time to whole seconds since 1970.
void set_mtime(const std::string& path, long seconds);
long mtime(const std::string& path);

// The named cloud log as written so far.
std::string cloud_log();

// A fixed instant (seconds since 1970) that the tests' clocks start from.
constexpr long C_Start = 1796000000; // in December 2026
WZDate at(long seconds);

// Runs the process in another zone than UTC for the guard's life (a POSIX
// zone rule, which needs no zone database).
class ZoneGuard
{
public:
    explicit ZoneGuard(const char* zone);
    ~ZoneGuard();
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;
};

// The judges of this computer's clock below are inline: the database's
// tests use them without the rest of this file.
// The time since the computer's start as WZReferenceClock reads it:
// `seconds` of one boot of the tests, or of another (`boot`).
inline void set_elapsed(long seconds, const std::string& boot = "test-boot")
{
    WZReferenceClock::Elapsed elapsed;
    elapsed.boot = boot;
    elapsed.micros = seconds * 1000000LL;
    WZReferenceClock::set_test_elapsed(elapsed);
}
// The judges of the web drive and of the shared folder.
inline WZReferenceClock& drive_judge()
{
    return WZGCloudService::instance()->reference_clock();
}
inline WZReferenceClock& share_judge()
{
    return WZLocalService::instance()->reference_clock();
}
// The record an earlier run of this computer's start kept for the source of
// `identity`: the clock found right, and keeping pace with the time elapsed
// since `sinceSecs` before now (seconds), an hour before now. A run started
// after it takes the stamps of this clock's writes since then as evidence
// (WZReferenceClock::set_since); without it, only those made in the run.
// The time since the start is then C_PaceElapsed seconds.
void keep_pace_record(const std::string& identity, long sinceSecs);
constexpr long C_PaceElapsed = 40L * 86400;
// Forgets what both judges observed or restored.
inline void reset_references()
{
    drive_judge().reset();
    share_judge().reset();
}
// The judges of this computer's clock (WZReferenceClock) of the web drive
// and of the shared folder forgotten as the guard is made and again as it
// goes, also when a failed assertion leaves the test early: no test's
// reference reaches the next. While it lives, the time since the
// computer's start is the tests' own (set_elapsed), from 0.
class ReferenceReset
{
public:
    ReferenceReset()
    {
        reset_references();
        set_elapsed(0);
    }
    ~ReferenceReset()
    {
        reset_references();
        WZReferenceClock::clear_test_elapsed();
    }
    ReferenceReset(const ReferenceReset&) = delete;
    ReferenceReset& operator=(const ReferenceReset&) = delete;
};

// What the judge makes of this clock reading `now` after the observations
// so far: its places held back `holdSecs` seconds (ahead() when any), and
// a text told once that starts with `told` (nothing when empty). Each
// difference fails the calling test.
void expect_clock_judged(WZReferenceClock& judge, const WZDate& now, long holdSecs, const std::string& told);

} // namespace cloudtest
