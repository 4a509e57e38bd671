// A fixture that pins everything date code reads from its surroundings: the
// locale's settings (English names, day-first "dd/mm/yy", 24-hour clock,
// Sunday first, UTC as local and default zone) and the clock (a fixed
// "now"). Both are restored after each test.
#pragma once

#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzlocale.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

class DateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = *wzlocale();
        wztest::pin_date_settings();
    }

    void TearDown() override { *wzlocale() = m_saved; }

    // Fields as wall-clock time in UTC; month and day 0-based.
    void set_now(int year, int month, int day, int hour, int minute, int second, int micro = 0)
    {
        m_clock.set(utc(year, month, day, hour, minute, second, micro));
    }

    static WZDate utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0)
    {
        return WZDate(year, month, day, hour, minute, second, micro, WZDate::C_GMT);
    }

private:
    WZLocale m_saved;
    // Friday 15 March 2024, 10:30:05 UTC.
    wztest::TestClock m_clock{utc(2024, 2, 14, 10, 30, 5)};
};

// Switches the process time zone for one scope (POSIX rule strings need no
// zone database).
class ScopedTz
{
public:
    explicit ScopedTz(const char* tz)
    {
        const char* old = std::getenv("TZ");
        m_old = old != nullptr ? old : "";
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTz()
    {
        setenv("TZ", m_old.c_str(), 1);
        tzset();
    }
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

private:
    std::string m_old;
};
