#pragma once

#include "LibDatabase/db/wzquerycond.h"
#include "LibDate/date/wzdateslot.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

// One output column of a query: a title over the value read from the bound
// objects, and for a column that spreads over time a range to expand (start
// and end texts, and a division appended after " +" to each slot's start).
// A column made from one date slot carries the slot and its dates as the
// qualifiers "Start" and "End".
class WZQueryField : public WZQueryCond
{
public:
    enum E_FieldType { FT_Plain = 0, FT_Range = 2 };

    WZQueryField(const std::string& title = std::string(), const std::string& from = std::string(),
                 const std::string& value = std::string(), const std::string& qualifiers = std::string());
    WZQueryField(const std::string& title, const std::string& from, const std::string& value,
                 const std::string& qualifiers, E_FieldType type, const std::string& expStart,
                 const std::string& expEnd, const std::string& expDivision);
    WZQueryField(const std::string& title, const std::string& from, const std::string& value,
                 const std::string& qualifiers, const WZDateSlot& slot);
    WZQueryField(const WZQueryField& other);
    ~WZQueryField() override;
    WZQueryField& operator=(const WZQueryField& other);
    bool operator==(const WZQueryField& other) const;
    bool operator!=(const WZQueryField& other) const { return !(*this == other); }
    void set_defaults(bool bases);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;

    const std::string& get_title() const { return m_title; }
    void set_title(const std::string& title) { m_title = title; }
    // FT_Range for a stored 2, FT_Plain for anything else.
    E_FieldType get_field_type() const;
    const WZDateSlot& get_date_range() const { return m_dateRange; }
    bool needs_expand() const { return !m_expDivision.empty(); }
    // The whole steps from the start up to the end, each ending one second
    // before the next begins; the last may end after the end. Nothing when
    // the start or end is no date, or the division does not move on. With a
    // limit, stops once out holds more than limit slots (a year divided by
    // seconds would otherwise make millions).
    void expand_dates(std::vector<WZDateSlot>& out, size_t limit = 0) const;

private:
    std::string m_title;
    int m_fieldType;
    WZDateSlot m_dateRange;
    std::string m_expStart;
    std::string m_expEnd;
    std::string m_expDivision;
};

std::ostream& operator<<(std::ostream& os, const WZQueryField& field);
