/*
 * Describes command-line switches, tests arguments against them and lays out their usage rows.
 * Name, description and targets sit in WZParamBase; the code here adds whether a value follows and
 * a second name. Matching and usage text both take their dashes from switch_text, so the spelling
 * shown is the one match_cmdline accepts. WZParamValue borrows format_row, which lines up both
 * kinds of row.
 */
#include "LibCore/param/wzparamoption.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"

#include <cctype>

WZParamOption::WZParamOption()
    : WZParamBase()
    , m_setOptionValue(false)
{
    set_defaults(false);
}

WZParamOption::WZParamOption(const std::string& name, const std::string& description, bool multiple, bool takes_value,
                             bool mandatory, const std::string& equivalent)
    : WZParamBase(name, description, multiple, mandatory)
    , m_setOptionValue(takes_value)
    , m_equivalent(equivalent)
{
}

// Keeps the address of target, not a copy, so the string must stay alive as long as the option may
// write to it. One string holds one value, hence multiple is false.
WZParamOption::WZParamOption(const std::string& name, const std::string& description, std::string& target,
                             bool mandatory, const std::string& equivalent)
    : WZParamBase(name, description, false, mandatory)
    , m_setOptionValue(true)
    , m_equivalent(equivalent)
{
    m_stringTarget = &target;
}

WZParamOption::WZParamOption(const std::string& name, const std::string& description, WZPtrArray<std::string>& target,
                             bool mandatory, const std::string& equivalent)
    : WZParamBase(name, description, true, mandatory)
    , m_setOptionValue(true)
    , m_equivalent(equivalent)
{
    m_listTarget = &target;
}

WZParamOption::WZParamOption(const std::string& name, const std::string& description, bool& target,
                             const std::string& equivalent)
    : WZParamBase(name, description, false, false)
    , m_setOptionValue(false)
    , m_equivalent(equivalent)
{
    m_flagTarget = &target;
}

WZParamOption::WZParamOption(const WZParamOption& other)
    : WZParamBase()
    , m_setOptionValue(false)
{
    *this = other;
}

WZParamOption::~WZParamOption() = default;

// With base false only the fields of this class are reset, which is enough for the default
// constructor: its base part has just been built.
void WZParamOption::set_defaults(bool base)
{
    if (base)
        WZParamBase::set_defaults(true);
    m_setOptionValue = false;
    m_equivalent.clear();
}

WZParamOption& WZParamOption::operator=(const WZParamOption& other)
{
    WZParamBase::operator=(other);
    m_setOptionValue = other.m_setOptionValue;
    m_equivalent = other.m_equivalent;
    return *this;
}

bool WZParamOption::operator==(const WZParamOption& other) const
{
    return WZParamBase::operator==(other) && m_setOptionValue == other.m_setOptionValue
           && m_equivalent == other.m_equivalent;
}

std::ostream& WZParamOption::dump(std::ostream& os, int indent) const
{
    WZDump d("WZParamOption", os, indent);
    d.add_entry("m_setOptionValue", m_setOptionValue ? "1" : "0");
    d.add_entry("m_equivalent", m_equivalent);
    d.write_heading("Base Class");
    WZParamBase::dump(d.get_stream(), d.get_indent() + 1);
    return os;
}

int WZParamOption::validate()
{
    return WZ_PASS_ON(WZParamBase::validate());
}

std::string WZParamOption::switch_text(const std::string& name)
{
    if (name.empty())
        return std::string();
    return (name.size() == 1 ? "-" : "--") + name;
}

// The name "output" with the equivalent "o" and a value gives "--output|-o ARG".
std::string WZParamOption::get_switch(bool trailing_space) const
{
    if (get_name().empty())
        return std::string();
    std::string text = switch_text(get_name());
    if (!m_equivalent.empty())
        text += "|" + switch_text(m_equivalent);
    if (m_setOptionValue)
        text += " ARG";
    if (trailing_space)
        text += " ";
    return text;
}

bool WZParamOption::match_cmdline(const std::string& argument) const
{
    // switch_text gives an empty string for an empty name, so without this test an empty argument
    // would match a nameless option.
    if (get_name().empty())
        return false;
    if (argument == switch_text(get_name()))
        return true;
    return !m_equivalent.empty() && argument == switch_text(m_equivalent);
}

// Gives the bare name when the dashes fit its length: "-v" gives "v" and "--help" gives "help".
// With the wrong number of dashes the argument comes back whole, as "--v" or "-help", so it cannot
// pass for the plain name. Arguments that are no switch give an empty string, and so does a lone
// "--".
std::string WZParamOption::extract_option(const std::string& argument)
{
    const std::string::size_type n = argument.size();
    if (n < 2 || argument[0] != '-')
        return std::string();
    if (argument[1] == '-') {
        if (n == 3)
            return argument;
        return argument.substr(2);
    }
    // A dash before a digit, as in "-5", is taken as a negative number and not as a switch. The
    // cast is needed because isdigit is undefined for negative char values.
    if (std::isdigit(static_cast<unsigned char>(argument[1])))
        return std::string();
    if (n == 2)
        return argument.substr(1);
    return argument;
}

std::string WZParamOption::format_row(const std::string& prefix, int width, const std::string& name,
                                      const std::string& separator, const std::string& description)
{
    // The width includes the prefix: a prefix of 3, a width of 20 and the name "-v" leave 15
    // blanks. The sizes are cast to int so that a name too long gives a negative pad, and no
    // padding, instead of a huge unsigned number.
    const int pad = width - static_cast<int>(prefix.size()) - static_cast<int>(name.size());
    std::string row = prefix;
    if (pad > 0)
        row.append(static_cast<std::string::size_type>(pad), ' ');
    return row + name + separator + description;
}

std::string WZParamOption::get_formatted_details(const std::string& prefix, int width,
                                                 const std::string& separator) const
{
    std::string row = format_row(prefix, width, get_switch(false), separator, get_description());
    // A mandatory switch that takes no value gets no such note.
    if (is_mandatory() && m_setOptionValue)
        row += " (required)";
    return row;
}
