#pragma once

#include <ostream>

class WZErrDetails;

// Base of every error handler. The registry offers a pending record to the
// handlers whose trigger flags ask for the moment: immediate (when raised),
// intermediate (at every propagation step and every other offer), delayed
// (when a chain ends in the user interface).
class WZErrHandler
{
public:
    WZErrHandler(bool immediate = false, bool intermediate = false, bool delayed = true, bool manageDeletion = true);
    WZErrHandler(const WZErrHandler& other);
    virtual ~WZErrHandler();
    WZErrHandler& operator=(const WZErrHandler& other);
    bool operator==(const WZErrHandler& other) const;

    void set_defaults(bool withBase = true);

    bool is_immediate() const { return m_triggerImmediate; }
    bool is_intermediate() const { return m_triggerIntermediate; }
    bool is_delayed() const { return m_triggerDelayed; }
    bool deletion_managed() const { return m_manageDeletion; }
    bool is_enabled() const { return m_enabled; }
    void set_enabled(bool enabled) { m_enabled = enabled; }

    virtual std::ostream& dump(std::ostream& os, int indent) const;
    // WZErrC_okHandled takes the record (the registry removes it and ends
    // the pass); anything else lets it go on, by convention the record's
    // value. A handler must not add or remove pending records itself.
    virtual int handle(WZErrDetails& record);
    // Receives the severity-0 records of wzlog.
    virtual int log(WZErrDetails& record);

private:
    bool m_enabled;
    bool m_triggerImmediate;
    bool m_triggerIntermediate;
    bool m_triggerDelayed;
    bool m_manageDeletion;
};

std::ostream& operator<<(std::ostream& os, const WZErrHandler& handler);
