#pragma once

#include "LibComms/thread/wzmutex.h"

#include <ostream>

class WZDatabase;

// Decides when a periodic piece of work on a database is due: after a data
// change, after a structural change or on a timer, each optionally made due
// again by a time-out. Callers poll do_action; any thread may mark_action.
class WZUpdateChecker
{
public:
    enum E_Action { UC_DataChange = 0, UC_StructureChange = 1, UC_Timer = 2 };

    WZUpdateChecker();
    WZUpdateChecker(const WZUpdateChecker& other);
    virtual ~WZUpdateChecker();
    virtual void dump(std::ostream& os, int indent) const;

    WZUpdateChecker& operator=(const WZUpdateChecker& other);
    bool operator==(const WZUpdateChecker& other) const;
    void set_defaults(bool all);

    int initialise(WZDatabase* db, E_Action action, long timeout);
    void set_timeout(int seconds) { m_timeout = seconds; }
    void mark_action();
    bool action_required();
    bool do_action();

private:
    // The wall-clock time in whole seconds (the settable clock in tests).
    static long now_seconds();

    long long m_lastAction;
    int m_actionType;
    WZDatabase* m_db;
    long long m_timeout;
    long m_lastActionTime;
    WZMutex m_mutex;
};

std::ostream& operator<<(std::ostream& os, const WZUpdateChecker& checker);
