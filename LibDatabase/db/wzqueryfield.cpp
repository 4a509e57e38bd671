/*
 * Holds what a query needs to fill one result column, and cuts a column's stored time range into
 * consecutive slots. Being a WZQueryCond, a column names the types and the field its value comes
 * from, so WZQuery::fill_cells can pass it to the same get_value that serves the conditions. It is
 * made plain, with start, end and division texts for expand_dates, or from one ready slot that
 * also goes into the qualifiers.
 */
#include "LibDatabase/db/wzqueryfield.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzduration.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"

#include <ostream>
#include <sstream>

static WZObjectPreReg s_preRegWZQueryField("WZQueryField", &WZQueryField::create_wzobject);

WZQueryField::WZQueryField(const std::string& title, const std::string& from, const std::string& value,
                           const std::string& qualifiers)
    : WZQueryCond(from, value, qualifiers)
{
    set_defaults(false);
    m_title = title;
}

WZQueryField::WZQueryField(const std::string& title, const std::string& from, const std::string& value,
                           const std::string& qualifiers, E_FieldType type, const std::string& expStart,
                           const std::string& expEnd, const std::string& expDivision)
    : WZQueryCond(from, value, qualifiers)
{
    // Gives the members of this class a known state and registers the class, so it has to run
    // before the arguments are stored; run later, it would wipe them.
    set_defaults(false);
    m_title = title;
    m_fieldType = type;
    m_expStart = expStart;
    m_expEnd = expEnd;
    m_expDivision = expDivision;
}

WZQueryField::WZQueryField(const std::string& title, const std::string& from, const std::string& value,
                           const std::string& qualifiers, const WZDateSlot& slot)
    : WZQueryCond(from, value, qualifiers)
{
    set_defaults(false);
    m_title = title;
    m_dateRange = slot;
    m_fieldType = FT_Range;
    // While reading a value the query takes its date range from these two qualifiers, and only
    // when both are non-empty, not from m_dateRange. The slot is therefore written as text besides
    // being kept as a member.
    add_qualifier(C_QualStart + "=" + slot.get_start().to_string(""));
    add_qualifier(C_QualEnd + "=" + slot.get_end().to_string(""));
}

WZQueryField::WZQueryField(const WZQueryField& other)
    : WZQueryCond(other)
{
    set_defaults(false);
    *this = other;
}

WZQueryField::~WZQueryField() = default;

WZQueryField& WZQueryField::operator=(const WZQueryField& other)
{
    if (this == &other)
        return *this;
    WZQueryCond::operator=(other);
    m_title = other.m_title;
    m_fieldType = other.m_fieldType;
    m_dateRange = other.m_dateRange;
    m_expStart = other.m_expStart;
    m_expEnd = other.m_expEnd;
    m_expDivision = other.m_expDivision;
    return *this;
}

bool WZQueryField::operator==(const WZQueryField& other) const
{
    return base_equal(other) && m_title == other.m_title && m_fieldType == other.m_fieldType
           && m_dateRange == other.m_dateRange && m_expStart == other.m_expStart && m_expEnd == other.m_expEnd
           && m_expDivision == other.m_expDivision;
}

void WZQueryField::set_defaults(bool bases)
{
    if (bases)
        WZQueryCond::set_defaults(true);
    m_title.clear();
    m_fieldType = FT_Plain;
    m_dateRange.set_zero();
    m_expStart.clear();
    m_expEnd.clear();
    m_expDivision.clear();
    register_wzobject();
}

int WZQueryField::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZQueryField>(out, source, "WZQueryField");
}

void WZQueryField::register_wzobject()
{
    register_objectname("WZQueryField", &WZQueryField::create_wzobject);
}

void WZQueryField::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryField", os, indent);
    d.add_entry("m_title", m_title);
    d.add_entry("m_fieldType", std::to_string(m_fieldType));
    std::ostringstream range;
    range << m_dateRange;
    d.add_entry("m_dateRange", range.str());
    d.add_entry("m_expStart", m_expStart);
    d.add_entry("m_expEnd", m_expEnd);
    d.add_entry("m_expDivision", m_expDivision);
    d.write_heading("Base Class");
    dump_base(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQueryField& field)
{
    field.dump(os, 0);
    return os;
}

int WZQueryField::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "Title", m_title, false));
    // The member is a plain int, so it can hold a number that is no E_FieldType; get_field_type
    // settles how such a number is taken.
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "FieldType", WZSrlValue<int>(m_fieldType)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "DateRange", WZSrlValue<WZDateSlot>(m_dateRange)));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "ExpStart", m_expStart, false));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "ExpEnd", m_expEnd, false));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "ExpDivision", m_expDivision, false));
    WZ_RETURN_ON_WARN(WZQueryCond::serialise(in, out, "WZQueryCond", flags));
    return WZErrC_ok;
}

WZQueryField::E_FieldType WZQueryField::get_field_type() const
{
    return m_fieldType == FT_Range ? FT_Range : FT_Plain;
}

// Steps from the start date and makes a slot for each step that begins before the end. With a
// division of ten days, a start on day 1 and an end on day 25, the slots begin on days 1, 11 and
// 21; the last runs to just before day 31, past the end, and day 31 itself begins none. Equal
// start and end give no slot.
void WZQueryField::expand_dates(std::vector<WZDateSlot>& out, size_t limit) const
{
    out.clear();
    WZDate start;
    WZDate end;
    start.from_string(m_expStart, nullptr, nullptr);
    end.from_string(m_expEnd, nullptr, nullptr);
    // Every valid date sorts before an invalid one, so an end that is no
    // date would never stop the loop: such a range yields nothing.
    if (!start.is_ok() || !end.is_ok())
        return;
    WZDate current = start;
    while (current < end) {
        WZDate next;
        // The date parser does the arithmetic: it gets the current date as text with " +" and the
        // division after it, so the division must be something it can read as an offset.
        next.from_string(current.to_string("") + " +" + m_expDivision, nullptr, nullptr);
        // A step that does not move forward would repeat for ever, and one that gives no date
        // would make a slot without a valid end. Slots already made stay in out.
        if (!next.is_ok() || next <= current)
            return;
        out.emplace_back(current, next - WZDuration(0, 1, 0), true);
        // Tested after the slot is added: a limit of 3 stops with 4 slots, which lets a caller
        // tell "too many" from exactly 3. A limit of 0 means no bound.
        if (limit > 0 && out.size() > limit)
            return;
        current = next;
    }
}
