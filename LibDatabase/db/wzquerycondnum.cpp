/*
 * Tests a field's text as a number against one or two stored bounds. The condition type decides
 * which bounds evaluate looks at; the constructor stores type and bounds as given, while the
 * setters change the type together with the bounds it needs. The tolerance is no constructor
 * argument: it comes from the defaults and travels with copying and serialising.
 */
#include "LibDatabase/db/wzquerycondnum.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"

#include <cmath>
#include <ostream>

static WZObjectPreReg s_preRegWZQueryCondNum("WZQueryCondNum", &WZQueryCondNum::create_wzobject);

WZQueryCondNum::WZQueryCondNum(const std::string& from, const std::string& field, const std::string& qualifiers,
                               int type, double minimum, double maximum)
    : WZQueryCond(from, field, qualifiers)
{
    // Has to run first: it gives the tolerance its value, which no line below does, and would wipe
    // the type and bounds if it ran after them.
    set_defaults(false);
    m_conditionType = type;
    m_minimum = minimum;
    m_maximum = maximum;
}

WZQueryCondNum::WZQueryCondNum(const WZQueryCondNum& other)
    : WZQueryCond(other)
{
    set_defaults(false);
    *this = other;
}

WZQueryCondNum::~WZQueryCondNum() = default;

WZQueryCondNum& WZQueryCondNum::operator=(const WZQueryCondNum& other)
{
    if (this == &other)
        return *this;
    WZQueryCond::operator=(other);
    m_conditionType = other.m_conditionType;
    m_minimum = other.m_minimum;
    m_maximum = other.m_maximum;
    m_epsilon = other.m_epsilon;
    return *this;
}

bool WZQueryCondNum::operator==(const WZQueryCondNum& other) const
{
    // Bounds and tolerance are compared exactly, and a bound the type does not use still counts,
    // so two conditions that accept the same values can be unequal.
    return base_equal(other) && m_conditionType == other.m_conditionType && m_minimum == other.m_minimum
           && m_maximum == other.m_maximum && m_epsilon == other.m_epsilon;
}

void WZQueryCondNum::set_defaults(bool all)
{
    if (all)
        WZQueryCond::set_defaults(true);
    m_conditionType = CT_None;
    m_minimum = 0.0;
    m_maximum = 0.0;
    // An absolute tolerance, not scaled to the bound. Near 10 million, neighbouring doubles lie
    // further apart than this, so there it has no effect and the comparison is exact.
    m_epsilon = 1e-10;
    register_wzobject();
}

int WZQueryCondNum::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZQueryCondNum>(out, source, "WZQueryCondNum");
}

void WZQueryCondNum::register_wzobject()
{
    register_objectname("WZQueryCondNum", &WZQueryCondNum::create_wzobject);
}

void WZQueryCondNum::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryCondNum", os, indent);
    d.add_entry("m_conditionType", std::to_string(m_conditionType));
    // "%g" keeps six significant digits, so 1234567 shows as 1.23457e+06; the dump does not give
    // the exact bound.
    d.add_entry("m_minimum", wz_double_to_string(m_minimum, "%g"));
    d.add_entry("m_maximum", wz_double_to_string(m_maximum, "%g"));
    d.add_entry("m_epsilon", wz_double_to_string(m_epsilon, "%g"));
    d.write_heading("Base Class");
    dump_base(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQueryCondNum& condition)
{
    condition.dump(os, 0);
    return os;
}

int WZQueryCondNum::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "conditionType", WZSrlValue<int>(m_conditionType)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "minimum", WZSrlValue<double>(m_minimum)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "maximum", WZSrlValue<double>(m_maximum)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "epsilon", WZSrlValue<double>(m_epsilon)));
    WZ_RETURN_ON_WARN(WZQueryCond::serialise(in, out, "WZQueryCond", flags));
    return WZErrC_ok;
}

bool WZQueryCondNum::evaluate(const std::string& value, const WZDatabase&) const
{
    // A text without a number becomes 0 and is tested as such: "abc" passes an upper bound of 5
    // and fails a lower bound of 1.
    const double v = wz_query_number(value);
    // Comparisons with not-a-number are false, so without this early return the bound and equality
    // tests would reject it.
    if (std::isnan(v))
        return true;
    switch (m_conditionType) {
    case CT_Minimum:
        // With a minimum of 5 and the default tolerance, 4.99999999995 still passes and 4.9999
        // does not.
        return v >= m_minimum - m_epsilon;
    case CT_Maximum:
        return v <= m_maximum + m_epsilon;
    case CT_Range:
        // The bounds are not put in order: a range from 10 to 5 accepts nothing.
        return v >= m_minimum - m_epsilon && v <= m_maximum + m_epsilon;
    case CT_Equal:
        return std::fabs(v - m_minimum) <= m_epsilon;
    case CT_NotEqual:
        return std::fabs(v - m_minimum) >= m_epsilon;
    default:
        return true;
    }
}

void WZQueryCondNum::set_minimum(double minimum)
{
    // The type must change along with the bound, or evaluate would go on applying the earlier
    // test. After a range of 2 to 8, setting a minimum of 3 leaves 8 stored but unused.
    m_conditionType = CT_Minimum;
    m_minimum = minimum;
}

void WZQueryCondNum::set_maximum(double maximum)
{
    m_conditionType = CT_Maximum;
    m_maximum = maximum;
}

void WZQueryCondNum::set_range(double minimum, double maximum)
{
    m_conditionType = CT_Range;
    m_minimum = minimum;
    m_maximum = maximum;
}

void WZQueryCondNum::set_equal(double value)
{
    m_conditionType = CT_Equal;
    m_minimum = value;
    // evaluate reads only the minimum for this type; storing the value in both keeps get_maximum
    // and equality free of an earlier bound.
    m_maximum = value;
}

void WZQueryCondNum::set_notequal(double value)
{
    m_conditionType = CT_NotEqual;
    m_minimum = value;
    m_maximum = value;
}
