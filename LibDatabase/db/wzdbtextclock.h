#pragma once

#include "LibDate/date/wzdate.h"

// The clock of one database text as it is read or written: read once when
// the text begins instead of once per object. Objects ask it whether their
// modification is older than a day (after which its location is dropped).
// Scopes nest: an inner one keeps the outer one's time, so that every object
// of a text is judged against the same instant. With no scope open on the
// thread, the system clock is read at each question.
//
//   WZDBTextClock clock;
//   ... read or write the records ...
class WZDBTextClock
{
public:
    WZDBTextClock();
    ~WZDBTextClock();
    WZDBTextClock(const WZDBTextClock&) = delete;
    WZDBTextClock& operator=(const WZDBTextClock&) = delete;

    // True when `when` lies more than a whole day before the text's clock.
    static bool more_than_a_day_before(const WZDate& when);
    // The same as judged against `now`, as the date arithmetic gives it.
    static bool more_than_a_day_before(const WZDate& when, const WZDate& now);

private:
    const WZDBTextClock* m_outer;
    WZDate m_now;
};
