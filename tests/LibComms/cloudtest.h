// Shared set-up of the cloud tests: the settings store in the test's
// private folders, the application's identity, file times and the zone.
#pragma once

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

// The judges of this computer's clock (WZReferenceClock) of the web drive
// and of the shared folder forgotten as the guard is made and again as it
// goes, also when a failed assertion leaves the test early: no test's
// reference reaches the next. While it lives, the time since the
// computer's start is the tests' own (set_elapsed), from 0.
class ReferenceReset
{
public:
    ReferenceReset();
    ~ReferenceReset();
    ReferenceReset(const ReferenceReset&) = delete;
    ReferenceReset& operator=(const ReferenceReset&) = delete;
};
void reset_references();
// The time since the computer's start as WZReferenceClock reads it:
// `seconds` of one boot of the tests, or of another (`boot`).
void set_elapsed(long seconds, const std::string& boot = "test-boot");
// The judges of the web drive and of the shared folder.
WZReferenceClock& drive_judge();
WZReferenceClock& share_judge();

// What the judge makes of this clock reading `now` after the observations
// so far: its places held back `holdSecs` seconds (ahead() when any), and
// a text told once that starts with `told` (nothing when empty). Each
// difference fails the calling test.
void expect_clock_judged(WZReferenceClock& judge, const WZDate& now, long holdSecs, const std::string& told);

} // namespace cloudtest
