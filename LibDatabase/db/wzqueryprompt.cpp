/*
 * Holds one prompt of a query as a title, a value and a flag that marks the value as freshly
 * supplied. supply_value sets the flag and pop_supplied reads and clears it, so one supplied value
 * is noticed once. The rest lets the object be created by class name, copied, compared, stored and
 * dumped.
 */
#include "LibDatabase/db/wzqueryprompt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"

#include <ostream>

static WZObjectPreReg s_preRegWZQueryPrompt("WZQueryPrompt", &WZQueryPrompt::create_wzobject);

WZQueryPrompt::WZQueryPrompt(const std::string& title, const std::string& value)
{
    // Must come first: it clears both strings and gives m_supplied its first value.
    set_defaults(false);
    m_title = title;
    m_value = value;
}

WZQueryPrompt::WZQueryPrompt(const WZQueryPrompt& other)
    : WZObject(other)
{
    set_defaults(false);
    *this = other;
}

WZQueryPrompt::~WZQueryPrompt() = default;

WZQueryPrompt& WZQueryPrompt::operator=(const WZQueryPrompt& other)
{
    if (this == &other)
        return *this;
    WZObject::operator=(other);
    m_title = other.m_title;
    m_value = other.m_value;
    m_supplied = other.m_supplied;
    return *this;
}

bool WZQueryPrompt::operator==(const WZQueryPrompt& other) const
{
    // The flag counts too: two prompts with the same title and value differ while only one has it
    // set.
    return WZObject::operator==(other) && m_title == other.m_title && m_value == other.m_value
           && m_supplied == other.m_supplied;
}

void WZQueryPrompt::set_defaults(bool all)
{
    // The constructors pass false, so the base part they have just built or copied stays as it is.
    if (all)
        WZObject::set_defaults(true);
    m_title.clear();
    m_value.clear();
    m_supplied = false;
    register_wzobject();
}

int WZQueryPrompt::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZQueryPrompt>(out, source, "WZQueryPrompt");
}

void WZQueryPrompt::register_wzobject()
{
    register_objectname("WZQueryPrompt", &WZQueryPrompt::create_wzobject);
}

void WZQueryPrompt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryPrompt", os, indent);
    d.add_entry("m_title", m_title);
    d.add_entry("m_value", m_value);
    d.add_entry("m_supplied", m_supplied ? "1" : "0");
}

std::ostream& operator<<(std::ostream& os, const WZQueryPrompt& prompt)
{
    prompt.dump(os, 0);
    return os;
}

int WZQueryPrompt::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    // Reading and writing go through the same calls, so their order is part of the stored form.
    // The flag is left out, and an object that is read into keeps the one it had.
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "Title", m_title, false));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "Value", m_value, false));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "WZObject", flags));
    return WZErrC_ok;
}

void WZQueryPrompt::supply_value(const std::string& value)
{
    m_value = value;
    m_supplied = true;
}

bool WZQueryPrompt::pop_supplied()
{
    const bool supplied = m_supplied;
    m_supplied = false;
    return supplied;
}
