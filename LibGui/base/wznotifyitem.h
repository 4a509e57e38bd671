#pragma once

#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzid.h"

#include <iosfwd>
#include <string>

// One thing the application wants to tell the user: a message, the object it
// concerns, the id of its scheme, a priority that orders the list (higher
// first) and the time it is due (a blank date: due now; a future date: a
// scheduled notification). Holders always keep copies.
//
// Identity (operator==) is message, object id, scheme id and due time; the
// priority takes no part, so a notification is recognised from one update
// cycle to the next whatever its priority.
class WZNotifyItem
{
public:
    WZNotifyItem();
    WZNotifyItem(const std::string& message, const WZId& object, int scheme, double priority, const WZDate& schedule);
    WZNotifyItem(const WZNotifyItem& other);
    virtual ~WZNotifyItem();
    WZNotifyItem& operator=(const WZNotifyItem& other);
    bool operator==(const WZNotifyItem& other) const;
    bool operator!=(const WZNotifyItem& other) const { return !(*this == other); }
    void set_defaults(bool withBase = true);

    const std::string& get_message() const { return m_message; }
    const WZId& get_object_id() const { return m_objectId; }
    int get_scheme() const { return m_scheme; }
    const WZDate& get_schedule() const { return m_schedule; }

    // The comparator for WZPtrArray::sort: 1 when a's priority is at most
    // b's, which sorts by descending priority with equal priorities kept in
    // the order they had.
    static int compare_priority(const WZNotifyItem& a, const WZNotifyItem& b);
    // 1 when a's scheme id is at least b's.
    static int compare_scheme(const WZNotifyItem& a, const WZNotifyItem& b);

    virtual void dump(std::ostream& os, int indent) const;

private:
    std::string m_message;
    WZId m_objectId;
    int m_scheme;
    // Read only through compare_priority.
    double m_priority;
    WZDate m_schedule;
};

std::ostream& operator<<(std::ostream& os, const WZNotifyItem& item);
