/*
 * Gives the cloud tests one settings store and application identity, plus control over file times,
 * the zone and the evidence by which this computer's clock is judged. Reading or writing a setting
 * first installs the store, so a test may begin with either. The application and the store last
 * for the process, so settings carry over from one test to the next unless they are set again.
 */
#include "tests/LibComms/cloudtest.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/log/wzlog.h"
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "LibDate/date/wzlocale.h"

#include "tests/common/programstore.h"
#include "tests/common/wztest.h"

#include <sys/time.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>

#include <cstdlib>
#include <ctime>

namespace cloudtest {

void install_store()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Static and writable: the application is handed these pointers as argv and is never deleted,
    // so they must not die with this call.
    static char name[] = "WazeloMaths";
    static char* argv[] = {name, nullptr};
    // File and folder names follow the application's identity. Never
    // deleted: it stays the registered application to the end.
    WZApplication::release_instance();
    new WZApplication(1, argv, "WazeloMaths", "Wazelo Maths", ".zavozar", "2.0.0", "WazeloMaths-2-0-0-8", "02-Nov-2022",
                      "Maths", "Wazelo", "wazelo.example", "", "", "", "", "", "");
    wztest::install_program_store(wztest::temp_dir() + "/WazeloMaths.cfg");
}

void set_setting(const std::string& key, const std::string& value)
{
    install_store();
    wzparam()->set_system_value(key, value);
}

std::string setting(const std::string& key)
{
    install_store();
    return wzparam()->get_system_value(key);
}

void set_mtime(const std::string& path, long seconds)
{
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(path.c_str(), times);
}

long mtime(const std::string& path)
{
    // A new QFileInfo for each call, since one object may cache the time it read first.
    return static_cast<long>(QFileInfo(QString::fromStdString(path)).lastModified().toSecsSinceEpoch());
}

std::string cloud_log()
{
    return wztest::read_file(WZLog::get_log_path("cloud"));
}

WZDate at(long seconds)
{
    WZDate date;
    date.set_time_t(seconds, WZDate::C_GMT);
    return date;
}

namespace {

// The locale keeps the machine's zone from its creation: the process only
// changes zones in tests, which tell it.
void zone_changed(const char* zone)
{
    // localtime_r need not reread TZ, so tzset has to run before the offset is taken below.
    setenv("TZ", zone, 1);
    tzset();
    WZDateUtils::m_isDST = -1;
    const std::time_t current = std::time(nullptr);
    std::tm local{};
    localtime_r(&current, &local);
    wzlocale()->set_local_timezone(WZDateUtils::seconds_to_zone(local.tm_gmtoff, WZDateUtils::local_is_dst(), true));
}

} // namespace

ZoneGuard::ZoneGuard(const char* zone)
{
    zone_changed(zone);
}

ZoneGuard::~ZoneGuard()
{
    // Goes back to UTC, not to the zone before the guard, so an inner guard's end also ends an
    // outer one's zone.
    zone_changed("UTC");
}

void keep_pace_record(const std::string& identity, long sinceSecs)
{
    const long now = WZDateUtils::now().get_time_t();
    const long long elapsed = C_PaceElapsed;
    set_elapsed(elapsed);
    // Clock and elapsed time are both set back 3600 seconds, so they agree on the pace: 3456000
    // seconds elapsed are recorded as 3452400000000 microseconds. The boot name must match the
    // default of set_elapsed.
    set_setting(WZReferenceClock::kept_key(identity), "2 0 0 0 " + std::to_string(now - 3600) + " 0 test-boot "
                                                          + std::to_string((elapsed - 3600) * 1000000) + " "
                                                          + std::to_string(now - sinceSecs));
}

void expect_clock_judged(WZReferenceClock& judge, const WZDate& now, long holdSecs, const std::string& told)
{
    EXPECT_EQ(judge.ahead(), holdSecs > 0);
    EXPECT_EQ(judge.bound(now), now - WZDuration(holdSecs));
    // Taking the news uses it up, so it is kept for both checks.
    const std::string news = judge.take_news();
    EXPECT_EQ(news.empty(), told.empty()) << news;
    // A prefix test, which an empty `told` always passes; the check above covers that case.
    EXPECT_EQ(news.rfind(told, 0), 0u) << news;
    EXPECT_EQ(judge.take_news(), "") << "told once";
}

} // namespace cloudtest
