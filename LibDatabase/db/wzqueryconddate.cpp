/*
 * Reads a limit text into a date once and later tests field texts against it. The constructor
 * hands types, field and qualifiers to the base and keeps only the limit and its direction here,
 * and evaluate reads those two without changing them. Resetting, copying, equality, dumping and
 * serialising each handle these two members and leave the rest to the base, so a new member has to
 * be added to all of them.
 */
#include "LibDatabase/db/wzqueryconddate.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"

#include <ostream>
#include <sstream>

static WZObjectPreReg s_preRegWZQueryCondDate("WZQueryCondDate", &WZQueryCondDate::create_wzobject);

WZQueryCondDate::WZQueryCondDate(const std::string& from, const std::string& field, const std::string& date,
                                 bool minimum, const std::string& qualifiers)
    : WZQueryCond(from, field, qualifiers)
{
    // Must come before the assignments, since it resets both members. Passing false keeps the
    // base's reset from running over what the base constructor has just stored.
    set_defaults(false);
    m_date = WZDateUtils::read_date(date, nullptr, nullptr);
    m_min = minimum;
}

WZQueryCondDate::WZQueryCondDate(const WZQueryCondDate& other)
    : WZQueryCond(other)
{
    set_defaults(false);
    *this = other;
}

WZQueryCondDate::~WZQueryCondDate() = default;

WZQueryCondDate& WZQueryCondDate::operator=(const WZQueryCondDate& other)
{
    if (this == &other)
        return *this;
    WZQueryCond::operator=(other);
    m_date = other.m_date;
    m_min = other.m_min;
    return *this;
}

bool WZQueryCondDate::operator==(const WZQueryCondDate& other) const
{
    return base_equal(other) && m_date == other.m_date && m_min == other.m_min;
}

void WZQueryCondDate::set_defaults(bool all)
{
    if (all)
        WZQueryCond::set_defaults(true);
    m_date = WZDate(WZDate::E_Invalid);
    m_min = false;
    // Virtual calls made while the base constructor runs stop at the base's own version, so this
    // class has to register itself once its own constructor is running.
    register_wzobject();
}

int WZQueryCondDate::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZQueryCondDate>(out, source, "WZQueryCondDate");
}

void WZQueryCondDate::register_wzobject()
{
    register_objectname("WZQueryCondDate", &WZQueryCondDate::create_wzobject);
}

void WZQueryCondDate::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryCondDate", os, indent);
    std::ostringstream date;
    date << m_date;
    d.add_entry("m_date", date.str());
    d.add_entry("m_min", m_min ? "1" : "0");
    d.write_heading("Base Class");
    dump_base(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQueryCondDate& condition)
{
    condition.dump(os, 0);
    return os;
}

int WZQueryCondDate::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "date", WZSrlValue<WZDate>(m_date)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "min", WZSrlValue<bool>(m_min)));
    WZ_RETURN_ON_WARN(WZQueryCond::serialise(in, out, "WZQueryCond", flags));
    return WZErrC_ok;
}

bool WZQueryCondDate::evaluate(const std::string& value, const WZDatabase&) const
{
    // The value is read anew on each call, while the limit stays as it was read at construction.
    const WZDate date = WZDateUtils::read_date(value, nullptr, nullptr);
    if (!date.is_ok() || !m_date.is_ok())
        return false;
    // Both directions include the limit itself: with a limit of 10 March, a minimum accepts 10 and
    // 11 March, and a maximum accepts 9 and 10 March.
    return m_min ? m_date <= date : date <= m_date;
}
