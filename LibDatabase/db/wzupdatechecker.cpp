/*
 * Remembers the change stamp seen at the last action and compares it with the one the database
 * reports now. After initialise has picked the database, the kind and the time-out, do_action asks
 * action_required and, when work is due, takes over the current stamp and time before the caller
 * starts that work. mark_action lowers the remembered stamp from another thread, and one mutex
 * serialises it with the polls.
 */
#include "LibDatabase/db/wzupdatechecker.h"

#include "LibComms/thread/wzmutexlocker.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDate/date/wzdateutils.h"

WZUpdateChecker::WZUpdateChecker()
{
    set_defaults(false);
}

WZUpdateChecker::WZUpdateChecker(const WZUpdateChecker& other)
{
    set_defaults(false);
    *this = other;
}

WZUpdateChecker::~WZUpdateChecker() = default;

WZUpdateChecker& WZUpdateChecker::operator=(const WZUpdateChecker& other)
{
    if (this == &other)
        return *this;
    m_lastAction = other.m_lastAction;
    m_actionType = other.m_actionType;
    m_db = other.m_db;
    m_timeout = other.m_timeout;
    return *this;
}

bool WZUpdateChecker::operator==(const WZUpdateChecker& other) const
{
    return m_lastAction == other.m_lastAction && m_actionType == other.m_actionType && m_db == other.m_db
           && m_timeout == other.m_timeout;
}

void WZUpdateChecker::set_defaults(bool)
{
    m_lastAction = -1;
    m_actionType = UC_DataChange;
    m_db = nullptr;
    m_timeout = 0;
    m_lastActionTime = 0;
}

int WZUpdateChecker::initialise(WZDatabase* db, E_Action action, long timeout)
{
    m_lastAction = -1;
    m_actionType = action;
    m_db = db;
    m_timeout = timeout;
    return WZErrC_ok;
}

long WZUpdateChecker::now_seconds()
{
    return WZDateUtils::now().get_time_t();
}

void WZUpdateChecker::mark_action()
{
    WZMutexLocker locker(&m_mutex);
    // Lower than the starting -1, so a database whose stamp is still -1 also counts as changed,
    // and the timer's test for a negative value holds.
    m_lastAction = -2;
}

bool WZUpdateChecker::action_required()
{
    WZMutexLocker locker(&m_mutex);
    if (m_db == nullptr)
        return false;
    // A time-out below 1 switches this off. The comparison is strict: with 60 seconds and an
    // action at 1000 it turns true at 1061, not at 1060.
    const bool timedOut = m_timeout >= 1 && now_seconds() > m_lastActionTime + m_timeout;
    switch (m_actionType) {
    case UC_DataChange:
        return m_db->get_last_db_update() > m_lastAction || timedOut;
    case UC_StructureChange:
        return m_db->get_last_structure_change() > m_lastAction || timedOut;
    case UC_Timer:
        // Without a time-out a timer is due once, after initialise or mark_action, until do_action
        // stores 0.
        return timedOut || m_lastAction < 0;
    default:
        return false;
    }
}

bool WZUpdateChecker::do_action()
{
    // Asked before the lock below, since action_required takes the same mutex itself.
    if (!action_required())
        return false;
    WZMutexLocker locker(&m_mutex);
    m_lastActionTime = now_seconds();
    if (m_db != nullptr) {
        if (m_actionType == UC_DataChange)
            m_lastAction = m_db->get_last_db_update();
        else if (m_actionType == UC_StructureChange)
            m_lastAction = m_db->get_last_structure_change();
        else if (m_actionType == UC_Timer)
            m_lastAction = 0;
    }
    return true;
}

void WZUpdateChecker::dump(std::ostream& os, int indent) const
{
    WZDump d("WZUpdateChecker", os, indent);
    d.add_entry("m_lastAction", std::to_string(m_lastAction));
    d.add_entry("m_actionType", std::to_string(m_actionType));
    d.add_entry("m_timeout", std::to_string(m_timeout));
}

std::ostream& operator<<(std::ostream& os, const WZUpdateChecker& checker)
{
    checker.dump(os, 0);
    return os;
}
