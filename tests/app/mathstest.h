// Helpers shared by the maths model tests.
#pragma once

#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzlocale.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzupdatecounter.h"
#include "LibObject/object/wzobject.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <string>

namespace mathstest {

// A universal-time instant from calendar fields counted from 1.
inline WZDate at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0)
{
    return WZDate(year, month - 1, day - 1, hour, minute, second, micro, WZDate::C_GMT);
}

// Sets the locale's first day of the week (0 Sunday, 1 Monday) for one test.
class FirstDayOfWeek
{
public:
    explicit FirstDayOfWeek(int day)
        : m_saved(wzlocale()->get_firstday())
    {
        wzlocale()->set_firstday(day);
    }
    ~FirstDayOfWeek() { wzlocale()->set_firstday(m_saved); }
    FirstDayOfWeek(const FirstDayOfWeek&) = delete;
    FirstDayOfWeek& operator=(const FirstDayOfWeek&) = delete;

    void set(int day) { wzlocale()->set_firstday(day); }

private:
    int m_saved;
};

// The change counter now: an object changed after this has a later stamp.
inline long change_mark()
{
    return WZUpdateCounter::get_counter(false);
}

// A create function given a source of another class raises the dynamic-cast
// error with the message and makes nothing.
inline void expect_create_refuses(WZCreateFn create, const WZObject& other, const std::string& message)
{
    WZObject* untouched = nullptr;
    try {
        create(untouched, &other);
    } catch (const WZErrDetails&) {
    }
    EXPECT_EQ(nullptr, untouched);
    EXPECT_NE(std::string::npos, wzsysinfo_get().find(message)) << wzsysinfo_get();
    get_wzerror()->clear_all();
}

} // namespace mathstest
