#pragma once

#include "LibDate/date/wzdate.h"

// The wait before trying again what keeps failing (a push to a copy that
// the target refuses, a sign-in the web drive refuses), and the telling of
// it. It holds no clock: every answer is worked out from the time it is
// given, so the rule is tested on its own.
//
// The rule:
//   1. A failed try when no wait runs starts one: the first wait, or, after
//      an earlier wait was over, twice that wait, up to the longest.
//   2. A try that fails while a wait runs (a save meanwhile) changes
//      nothing: the wait doubles per try made once it was over, never per
//      save, so that saves during an outage do not hold back the try after
//      the target heals.
//   3. The first failure since a try last got through is told; the others
//      are not, until one gets through.
//   4. A try that gets through ends the wait and starts the telling afresh.
class WZBackOff
{
public:
    WZBackOff(long firstSecs, long maxSecs)
        : m_firstSecs(firstSecs)
        , m_maxSecs(maxSecs)
    {
    }

    // Rules 1 to 3: a try failed at `now`; true when the failure is to be
    // told.
    bool failed(const WZDate& now);
    // Rule 4.
    void succeeded();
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
    long m_firstSecs;
    long m_maxSecs;
    long m_waitSecs = 0;
    WZDate m_nextTry = WZDate(WZDate::E_Blank);
    bool m_told = false;
};
