/*
 * Tests a spec name either by plain text comparison or through the inheritance known to the
 * database. The qualifier held by the base picks the way on each evaluate call, and only the
 * inheritance way uses the database. The condition stores the name, not a spec pointer or id, so
 * it can be built, copied and serialised without a database.
 */
#include "LibDatabase/db/wzquerycondspec.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibObject/object/wzobjectcreate.h"

#include <ostream>

const std::string WZQueryCondSpec::C_QuerySpec = "ObjectSpec";
const std::string WZQueryCondSpec::C_QualExact = "Exact";

static WZObjectPreReg s_preRegWZQueryCondSpec("WZQueryCondSpec", &WZQueryCondSpec::create_wzobject);

WZQueryCondSpec::WZQueryCondSpec(const std::string& from, const std::string& spec, const std::string& qualifiers)
    : WZQueryCond(from, C_QuerySpec, qualifiers)
{
    set_defaults(false);
    m_spec = spec;
}

WZQueryCondSpec::WZQueryCondSpec(const WZQueryCondSpec& other)
    : WZQueryCond(other)
{
    set_defaults(false);
    *this = other;
}

WZQueryCondSpec::~WZQueryCondSpec() = default;

WZQueryCondSpec& WZQueryCondSpec::operator=(const WZQueryCondSpec& other)
{
    if (this == &other)
        return *this;
    WZQueryCond::operator=(other);
    m_spec = other.m_spec;
    return *this;
}

bool WZQueryCondSpec::operator==(const WZQueryCondSpec& other) const
{
    return base_equal(other) && m_spec == other.m_spec;
}

void WZQueryCondSpec::set_defaults(bool all)
{
    if (all)
        WZQueryCond::set_defaults(true);
    m_spec.clear();
    register_wzobject();
}

int WZQueryCondSpec::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZQueryCondSpec>(out, source, "WZQueryCondSpec");
}

void WZQueryCondSpec::register_wzobject()
{
    register_objectname("WZQueryCondSpec", &WZQueryCondSpec::create_wzobject);
}

void WZQueryCondSpec::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryCondSpec", os, indent);
    d.add_entry("m_spec", m_spec);
    d.write_heading("Base Class");
    dump_base(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQueryCondSpec& condition)
{
    condition.dump(os, 0);
    return os;
}

int WZQueryCondSpec::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "spec", m_spec, false));
    WZ_RETURN_ON_WARN(WZQueryCond::serialise(in, out, "WZQueryCond", flags));
    return WZErrC_ok;
}

bool WZQueryCondSpec::evaluate(const std::string& value, const WZDatabase& db) const
{
    // The qualifier's content is not interpreted: "Exact=no" switches this on just as "Exact=yes"
    // does. The comparison respects case and also works for names the database does not know.
    if (!get_qualifier(C_QualExact).empty())
        return value == m_spec;
    // Both names are looked up on each call, so the answer follows the database passed in.
    const WZObjectSpec* base = db.get_objectspec_by_name(m_spec);
    const WZObjectSpec* spec = db.get_objectspec_by_name(value);
    // An unknown name on either side fails the condition, and the ids below can be read only once
    // both specs are found.
    if (base == nullptr || spec == nullptr)
        return false;
    // The condition's spec goes first and the value's second. If BallValve inherits Valve, a
    // condition on Valve accepts BallValve, but one on BallValve rejects Valve; swapping the
    // arguments would reverse that.
    return db.is_spec_derived_from(base->get_id(), spec->get_id());
}
