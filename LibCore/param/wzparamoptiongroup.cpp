/*
 * Keeps copies of options in the order they were added, checks them, prints them as one block of
 * the usage text and hands them to a WZParamSet. Options are added first; validation, lookup and
 * display then walk the same array. Once handed over, the set works on copies of its own, so
 * values it receives do not show up in the options here.
 */
#include "LibCore/param/wzparamoptiongroup.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparamset.h"

#include <sstream>

WZParamOptionGroup::WZParamOptionGroup()
    : WZParamBase()
    , m_option(true)
{
}

WZParamOptionGroup::WZParamOptionGroup(const std::string& name, const std::string& description)
    : WZParamBase(name, description, false, false)
    , m_option(true)
{
}

WZParamOptionGroup::WZParamOptionGroup(const WZParamOptionGroup& other)
    : WZParamBase()
    , m_option(true)
{
    *this = other;
}

WZParamOptionGroup::~WZParamOptionGroup() = default;

void WZParamOptionGroup::set_defaults(bool base)
{
    if (base)
        WZParamBase::set_defaults(true);
}

WZParamOptionGroup& WZParamOptionGroup::operator=(const WZParamOptionGroup& other)
{
    // The base part is assigned even when both sides are the same object; only the array copy is
    // skipped then.
    WZParamBase::operator=(other);
    if (this != &other)
        m_option = other.m_option;
    return *this;
}

bool WZParamOptionGroup::operator==(const WZParamOptionGroup& other) const
{
    return WZParamBase::operator==(other) && m_option == other.m_option;
}

std::ostream& WZParamOptionGroup::dump(std::ostream& os, int indent) const
{
    WZDump d("WZParamOptionGroup", os, indent);
    for (int i = 0; i < m_option.size(); ++i) {
        std::ostringstream text;
        m_option[i]->dump(text, 0);
        d.add_entry("m_option", text.str(), i);
    }
    d.write_heading("Base Class");
    WZParamBase::dump(d.get_stream(), d.get_indent() + 1);
    return os;
}

int WZParamOptionGroup::validate()
{
    // The base part is checked first, then the options in order. The first warning or worse ends
    // the check and is returned, so later options stay unchecked.
    int value = WZ_PASS_ON(WZParamBase::validate());
    if (iswzwarn(value))
        return value;
    for (int i = 0; i < m_option.size(); ++i) {
        value = WZ_PASS_ON(m_option[i]->validate());
        if (iswzwarn(value))
            return value;
    }
    return WZErrC_ok;
}

void WZParamOptionGroup::add_option(const WZParamOption& option)
{
    // Later changes to the caller's option do not reach this copy. Names are not compared, so of
    // two equal names get_option_by_name finds the earlier one.
    m_option.push_back(new WZParamOption(option));
}

int WZParamOptionGroup::get_noptions() const
{
    return m_option.size();
}

WZParamOption* WZParamOptionGroup::get_option(int index) const
{
    return m_option[index];
}

WZParamOption* WZParamOptionGroup::get_option_by_name(const std::string& name) const
{
    // Only the main name is compared; an equivalent name finds nothing.
    for (int i = 0; i < m_option.size(); ++i) {
        if (m_option[i]->get_name() == name)
            return m_option[i];
    }
    return nullptr;
}

void WZParamOptionGroup::get_all_options(WZParamSet& set) const
{
    // add_parameter skips a name the set already holds, so when several groups share a name, the
    // group handed over first supplies the parameter.
    for (int i = 0; i < m_option.size(); ++i)
        set.add_parameter(*m_option[i]);
}

void WZParamOptionGroup::display_usage(std::ostream& os) const
{
    os << "  " << get_name() << " options:" << '\n' << std::flush;
    os << '\n' << std::flush;
    for (int i = 0; i < m_option.size(); ++i) {
        // Hidden options are left out of the text only; validate and get_all_options still include
        // them.
        if (m_option[i]->get_hidden())
            continue;
        os << m_option[i]->get_formatted_details("   ", C_NameSpacing, "  ") << '\n' << std::flush;
    }
    os << '\n' << std::flush;
}
