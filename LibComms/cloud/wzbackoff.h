#pragma once

#include "LibDate/date/wzdate.h"

#include <algorithm>

// The wait before trying again what keeps failing, and the telling of it:
// every back-off of the copies (a push the target refuses, an upload the web
// drive refuses, a sign-in it refuses, and the web drive's poll, which waits
// longer while it finds nothing). It holds no clock: every answer is worked
// out from the time it is given, so the rule is tested on its own.
//
// The rule:
//   1. A failed try when no wait runs starts one: the first wait, or, after
//      an earlier wait was over, that wait grown (twice it, unless another
//      growth is given), up to the longest.
//   2. A try that fails while a wait runs (a save meanwhile) changes
//      nothing: the wait doubles per try made once it was over, never per
//      save, so that saves during an outage do not hold back the try after
//      the target heals.
//   3. The first failure since a try last got through is told; the others
//      are not, until one gets through.
//   4. A try that gets through ends the wait and starts the telling afresh.
//   5. A poll, whose runs come when its wait is over, lengthens the wait at
//      each run that finds nothing (lengthen): no time is looked at, and the
//      waits may be counted in any unit.
//   6. The target answering again (a sign that it heals, not a try that got
//      through) ends the wait at once; the next failure grows it as after
//      a wait that was over, and the telling stays as it was.
class WZBackOff
{
public:
    // The waits in seconds (any unit for a poll); growthPercent is what a
    // wait grows to, in percent of the one before.
    WZBackOff(long firstSecs, long maxSecs, long growthPercent = 200)
        : m_firstSecs(firstSecs)
        , m_maxSecs(maxSecs)
        , m_growthPercent(growthPercent)
    {
    }

    // Rules 1 to 3: a try failed at `now`; true when the failure is to be
    // told.
    bool failed(const WZDate& now);
    // Rule 4.
    void succeeded();
    // Rule 6.
    void end_wait() { m_nextTry.set_blank(); }
    // Rule 5: the wait after a run that found nothing, the first wait grown
    // at the first run; returns it.
    long lengthen();
    // The wait now: the last one, or the first while none grew.
    long current_wait() const { return m_waitSecs == 0 ? m_firstSecs : m_waitSecs; }
    // A wait runs and is not over at `now`.
    bool waiting(const WZDate& now) const { return m_nextTry.is_ok() && now < m_nextTry; }
    // A wait that is over at `now` ends (the next failure doubles it); true
    // when one did.
    bool resume(const WZDate& now);
    // The wait of the last failure, in seconds; 0 while none failed.
    long wait_secs() const { return m_waitSecs; }
    // When the next try is due; blank while no wait runs.
    const WZDate& next_try() const { return m_nextTry; }
    // A failure was told and no try got through since.
    bool told() const { return m_told; }

private:
    long grown(long wait) const { return std::min(wait * m_growthPercent / 100, m_maxSecs); }

    long m_firstSecs;
    long m_maxSecs;
    long m_growthPercent;
    long m_waitSecs = 0;
    WZDate m_nextTry = WZDate(WZDate::E_Blank);
    bool m_told = false;
};
