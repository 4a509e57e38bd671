/*
 * Holds the trigger flags that each error handler shares and gives neutral answers for the rest.
 * The registry's handle_error reads the flags to decide whether a handler takes part in an offer,
 * then calls handle. A derived class overrides handle or log only where it has something to do,
 * and calls the base assignment, comparison and dump for the flags.
 */
#include "LibCore/error/wzerrhandler.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wznumber.h"

WZErrHandler::WZErrHandler(bool immediate, bool intermediate, bool delayed, bool manageDeletion)
{
    set_defaults();
    m_triggerImmediate = immediate;
    m_triggerIntermediate = intermediate;
    m_triggerDelayed = delayed;
    m_manageDeletion = manageDeletion;
}

WZErrHandler::WZErrHandler(const WZErrHandler& other)
{
    set_defaults();
    *this = other;
}

WZErrHandler::~WZErrHandler() = default;

WZErrHandler& WZErrHandler::operator=(const WZErrHandler& other)
{
    m_enabled = other.m_enabled;
    m_triggerImmediate = other.m_triggerImmediate;
    m_triggerIntermediate = other.m_triggerIntermediate;
    m_triggerDelayed = other.m_triggerDelayed;
    m_manageDeletion = other.m_manageDeletion;
    return *this;
}

bool WZErrHandler::operator==(const WZErrHandler& other) const
{
    // Compares the flags only; derived classes call this first and then add what they hold
    // themselves.
    return m_enabled == other.m_enabled && m_triggerImmediate == other.m_triggerImmediate
           && m_triggerIntermediate == other.m_triggerIntermediate && m_triggerDelayed == other.m_triggerDelayed
           && m_manageDeletion == other.m_manageDeletion;
}

// The bool has no effect here. Derived classes give it a meaning: false leaves these base flags as
// they are.
void WZErrHandler::set_defaults(bool)
{
    m_enabled = true;
    m_triggerImmediate = false;
    m_triggerIntermediate = false;
    m_triggerDelayed = true;
    m_manageDeletion = true;
}

std::ostream& WZErrHandler::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZErrHandler", os, indent);
    dump.add_entry("m_enabled", wz_bool_to_string(m_enabled), -1);
    dump.add_entry("m_triggerImmediate", wz_bool_to_string(m_triggerImmediate), -1);
    dump.add_entry("m_triggerIntermediate", wz_bool_to_string(m_triggerIntermediate), -1);
    dump.add_entry("m_triggerDelayed", wz_bool_to_string(m_triggerDelayed), -1);
    dump.add_entry("m_manageDeletion", wz_bool_to_string(m_manageDeletion), -1);
    return os;
}

int WZErrHandler::handle(WZErrDetails& record)
{
    // Declines the record, so handle_error goes on to the next handler.
    return record.get_value();
}

int WZErrHandler::log(WZErrDetails&)
{
    return WZErrC_ok;
}

std::ostream& operator<<(std::ostream& os, const WZErrHandler& handler)
{
    return handler.dump(os, 0);
}
