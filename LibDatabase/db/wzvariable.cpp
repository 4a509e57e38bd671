/*
 * Holds the value text of a variable on top of the definition inherited from WZVarSpec, with two
 * flags that steer its life. set_value and clone_spec fill the text and mark it cached, and
 * clear_cache empties it again for derived and system values. mark_initialised makes a prompt's
 * text final, after which clone_spec leaves it alone. A linked definition is shared, but value,
 * flags and script cache belong to each variable.
 */
#include "LibDatabase/db/wzvariable.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"

static WZObjectPreReg s_preRegWZVariable("WZVariable", &WZVariable::create_wzobject);

// Before C++17 a static constant that is bound to a reference, as std::min does, needs this
// definition besides its declaration in the class.
const std::size_t WZVariable::C_MaxValueSize;

WZVariable::WZVariable(const std::string& tag, const std::string& value, bool isinitialised)
    : WZVarSpec(tag)
    , m_isCached(false)
    , m_isInitialised(false)
{
    set_defaults(false);
    // Must follow set_defaults, which empties the value and drops both flags.
    set_value(value, isinitialised);
}

WZVariable::WZVariable(const WZVariable& other)
    : WZVarSpec(other)
    , m_isCached(false)
    , m_isInitialised(false)
{
    set_defaults(false);
    *this = other;
}

WZVariable::~WZVariable() = default;

WZVariable& WZVariable::operator=(const WZVariable& other)
{
    if (this == &other)
        return *this;
    WZVarSpec::operator=(other);
    m_value = other.m_value;
    m_isInitialised = other.m_isInitialised;
    m_scriptCache = other.m_scriptCache;
    return *this;
}

bool WZVariable::operator==(const WZVariable& other) const
{
    return WZVarSpec::operator==(other) && m_value == other.m_value && m_isInitialised == other.m_isInitialised
           && m_scriptCache == other.m_scriptCache;
}

void WZVariable::set_defaults(bool all)
{
    // With false the definition stays, which the constructors rely on: the base has already set
    // the tag.
    if (all)
        WZVarSpec::set_defaults(true);
    m_value.clear();
    m_isCached = false;
    m_isInitialised = false;
    m_scriptCache.set_defaults(true);
    register_wzobject();
}

int WZVariable::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZVariable>(out, source, "WZVariable");
}

void WZVariable::register_wzobject()
{
    register_objectname("WZVariable", &WZVariable::create_wzobject);
}

void WZVariable::dump(std::ostream& os, int indent) const
{
    WZDump d("WZVariable", os, indent);
    d.add_entry("m_value", m_value);
    d.add_entry("m_isCached", m_isCached ? "1" : "0");
    d.add_entry("m_isInitialised", m_isInitialised ? "1" : "0");
    d.write_heading("m_scriptCache");
    m_scriptCache.dump(d.get_stream(), d.get_indent() + 1);
    d.write_heading("Base Class");
    WZVarSpec::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZVariable& variable)
{
    variable.dump(os, 0);
    return os;
}

int WZVariable::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "v", m_value, false));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "i", WZSrlValue<bool>(m_isInitialised)));
    WZ_RETURN_ON_WARN(WZVarSpec::serialise(in, out, "VS", flags));
    return WZErrC_ok;
}

void WZVariable::set_value(const std::string& value, bool isinitialised)
{
    m_value = value;
    m_isInitialised = isinitialised;
    m_isCached = true;
}

void WZVariable::clone_spec()
{
    // Spec text "1" replaces an uninitialised "5" but not an initialised one, unless the variable
    // is derived.
    if (!isderived() && m_isInitialised)
        return;
    m_value = get_spec();
    m_isCached = true;
    m_isInitialised = false;
}

bool WZVariable::mark_initialised()
{
    // The setters keep prompt and derived apart, but serialise reads the two flags directly, so
    // both are tested.
    if (!isprompt() || isderived())
        return false;
    m_isInitialised = true;
    return true;
}

void WZVariable::clear_cache()
{
    if (!isderived() && !issysvalue())
        return;
    m_value.clear();
    m_isCached = false;
    // Otherwise clone_spec would return early for a system value and leave it empty.
    m_isInitialised = false;
}
