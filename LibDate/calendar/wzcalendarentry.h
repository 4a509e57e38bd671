#pragma once

#include "LibDate/date/wzdateslot.h"
#include "LibObject/object/wzid.h"
#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>

// One entry of a calendar: a time slot standing for an object (m_id), with
// its texts, image, grouping and priority numbers and a highlight mark.
// Stored class "WZCalendarEntry"; every key is written every time and a key
// missing from a block leaves its member as it was. Fields the entry does
// not bind (a block written before it had members) are kept and written
// back.
class WZCalendarEntry : public WZObject
{
public:
    // Stands for "no time" as the constructor's time argument (by address):
    // the entry then gets a slot with both ends invalid.
    static const WZDateSlot C_DefaultTime;

    WZCalendarEntry();
    WZCalendarEntry(const WZId& id, int dataType, int grouping, const std::string& image, const std::string& summary,
                    const std::string& details, const WZDateSlot& time, const std::string& group, int viewType,
                    int priority, bool highlighted);
    WZCalendarEntry(const WZCalendarEntry& other);
    ~WZCalendarEntry() override;

    WZCalendarEntry& operator=(const WZCalendarEntry& other);
    bool operator==(const WZCalendarEntry& other) const;
    bool operator!=(const WZCalendarEntry& other) const { return !(*this == other); }
    // Resets every member but the time; with base the WZObject base first.
    void set_defaults(bool base);

    const WZId& get_id() const { return m_id; }
    int get_data_type() const { return m_dataType; }
    int get_grouping() const { return m_grouping; }
    const std::string& get_image() const { return m_image; }
    const std::string& get_summary() const { return m_summary; }
    const std::string& get_details() const { return m_details; }
    const WZDateSlot& get_time() const { return m_time; }
    const std::string& get_group() const { return m_group; }
    // The coarsest day-view level (0 day page, 1 week column, 2 month cell)
    // that still lists the entry.
    int get_viewtype() const { return m_viewType; }
    int get_priority() const { return m_priority; }
    bool get_highlighted() const { return m_highlighted; }
    void set_time(const WZDateSlot& time);
    void set_highlighted(bool highlighted) { m_highlighted = highlighted; }

    // The comparison of WZCalendar::sort: a does not start before b (a start
    // that is not a valid date orders after every valid one).
    static bool less_than(const WZCalendarEntry& a, const WZCalendarEntry& b);
    // a does not start after b.
    static bool greater_than(const WZCalendarEntry& a, const WZCalendarEntry& b);

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    // Without a source: an entry with view type 3 and both ends of its time
    // invalid, as a block that names only some keys is read into.
    static int create_wzobject(WZObject*& out, const WZObject* source);

private:
    WZId m_id;
    int m_dataType;
    int m_grouping;
    std::string m_image;
    std::string m_summary;
    std::string m_details;
    WZDateSlot m_time;
    std::string m_group;
    int m_viewType;
    int m_priority;
    bool m_highlighted;
};

std::ostream& operator<<(std::ostream& out, const WZCalendarEntry& entry);
