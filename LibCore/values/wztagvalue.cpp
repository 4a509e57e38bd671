/*
 * Stores settings as text under their tags and converts them to numbers only when they are read.
 * The getters look a tag up without adding it, and the caller's default stands in for an absent
 * tag only.
 */
#include "LibCore/values/wztagvalue.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"

WZTagValue::WZTagValue() = default;

WZTagValue::WZTagValue(const WZTagValue& other)
{
    *this = other;
}

WZTagValue::~WZTagValue() = default;

WZTagValue& WZTagValue::operator=(const WZTagValue& other)
{
    if (this != &other)
        m_values = other.m_values;
    return *this;
}

bool WZTagValue::operator==(const WZTagValue& other) const
{
    return m_values == other.m_values;
}

void WZTagValue::set_defaults(bool)
{
    m_values.clear();
}

void WZTagValue::set(const std::string& tag, const std::string& value)
{
    // Creates the tag or overwrites its earlier value, so the last set wins.
    m_values[tag] = value;
}

std::string WZTagValue::get_string(const std::string& tag, const std::string& default_value) const
{
    const auto found = m_values.find(tag);
    // A tag that is present with an empty text returns that empty text, not the default.
    return found == m_values.end() ? default_value : found->second;
}

int WZTagValue::get_int(const std::string& tag, int default_value) const
{
    const auto found = m_values.find(tag);
    // The parser gets 0 as its own fallback, so default_value never hides a stored text that is
    // not a number.
    return found == m_values.end() ? default_value : wz_string_to_int(found->second, 0);
}

double WZTagValue::get_double(const std::string& tag, double default_value) const
{
    const auto found = m_values.find(tag);
    return found == m_values.end() ? default_value : wz_string_to_double(found->second, 0.0);
}

std::ostream& WZTagValue::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZTagValue", os, indent);
    for (const auto& pair : m_values)
        dumper.add_entry(pair.first, pair.second, -1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZTagValue& values)
{
    return values.dump(os, 0);
}
