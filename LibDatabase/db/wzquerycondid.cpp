/*
 * Compares the integer read from a field's text with one stored id. The value constructor gives
 * the base a fixed field name, but evaluate looks at neither field nor qualifiers, so its caller
 * has to pass the text of the right field. Copying, equality, dumping and serialising handle the
 * id here and pass the rest to the base.
 */
#include "LibDatabase/db/wzquerycondid.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"

#include <ostream>

// The constructor copies this string, so it must be initialised before a condition is built;
// static objects in other files have no fixed order relative to it.
const std::string WZQueryCondId::C_QueryID = "ID";

static WZObjectPreReg s_preRegWZQueryCondId("WZQueryCondId", &WZQueryCondId::create_wzobject);

WZQueryCondId::WZQueryCondId(const std::string& from, int id, const std::string& qualifiers)
    : WZQueryCond(from, C_QueryID, qualifiers)
{
    set_defaults(false);
    m_id = id;
}

WZQueryCondId::WZQueryCondId(const WZQueryCondId& other)
    : WZQueryCond(other)
{
    set_defaults(false);
    *this = other;
}

WZQueryCondId::~WZQueryCondId() = default;

WZQueryCondId& WZQueryCondId::operator=(const WZQueryCondId& other)
{
    if (this == &other)
        return *this;
    WZQueryCond::operator=(other);
    m_id = other.m_id;
    return *this;
}

bool WZQueryCondId::operator==(const WZQueryCondId& other) const
{
    return base_equal(other) && m_id == other.m_id;
}

void WZQueryCondId::set_defaults(bool all)
{
    if (all)
        WZQueryCond::set_defaults(true);
    m_id = -1;
    register_wzobject();
}

int WZQueryCondId::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZQueryCondId>(out, source, "WZQueryCondId");
}

void WZQueryCondId::register_wzobject()
{
    register_objectname("WZQueryCondId", &WZQueryCondId::create_wzobject);
}

void WZQueryCondId::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryCondId", os, indent);
    d.add_entry("m_id", std::to_string(m_id));
    d.write_heading("Base Class");
    dump_base(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQueryCondId& condition)
{
    condition.dump(os, 0);
    return os;
}

int WZQueryCondId::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    // The same steps serve reading and writing, so a changed tag or order affects both directions.
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "id", WZSrlValue<int>(m_id)));
    WZ_RETURN_ON_WARN(WZQueryCond::serialise(in, out, "WZQueryCond", flags));
    return WZErrC_ok;
}

bool WZQueryCondId::evaluate(const std::string& value, const WZDatabase& db) const
{
    (void)db; // only a spec condition asks the database
    // The wildcard is tested first, so with -1 the text is not read at all. Otherwise "42 spare"
    // reads as 42 and matches id 42, while "spare" has no digits, reads as 0 and matches id 0.
    return m_id == -1 || m_id == wz_query_integer(value);
}
