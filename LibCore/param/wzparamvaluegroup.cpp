/*
 * Stores owned copies of positional values and option groups, checks that they can be matched
 * without ambiguity, and turns an argument list into named values. validate() admits at most one
 * value of variable length, and parse_cmdline() relies on that without calling validate() itself.
 * Parsing first takes out the options with their values, then deals what remains to the positional
 * values, and reports leftovers or gaps as warnings.
 */
#include "LibCore/param/wzparamvaluegroup.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparamset.h"

#include <sstream>

WZParamValueGroup::WZParamValueGroup()
    : WZParamOption()
    , m_value(true)
    , m_optionGroup(true)
{
}

WZParamValueGroup::WZParamValueGroup(const std::string& name, const std::string& description,
                                     const std::string& equivalent)
    : WZParamOption(name, description, false, false, false, equivalent)
    , m_value(true)
    , m_optionGroup(true)
{
}

WZParamValueGroup::WZParamValueGroup(const std::string& name, const std::string& description, bool& target,
                                     const std::string& equivalent)
    : WZParamOption(name, description, target, equivalent)
    , m_value(true)
    , m_optionGroup(true)
{
}

// Starts from an empty owning group and leaves the copying to operator=, which duplicates the
// elements, so the two groups share no pointers.
WZParamValueGroup::WZParamValueGroup(const WZParamValueGroup& other)
    : WZParamOption()
    , m_value(true)
    , m_optionGroup(true)
{
    *this = other;
}

WZParamValueGroup::~WZParamValueGroup() = default;

void WZParamValueGroup::set_defaults(bool base)
{
    if (base)
        WZParamOption::set_defaults(true);
    // Clearing deletes the owned definitions, so pointers obtained earlier from the lookup
    // functions become invalid.
    m_value.clear();
    m_optionGroup.clear();
}

WZParamValueGroup& WZParamValueGroup::operator=(const WZParamValueGroup& other)
{
    WZParamOption::operator=(other);
    if (this != &other) {
        m_value = other.m_value;
        m_optionGroup = other.m_optionGroup;
    }
    return *this;
}

bool WZParamValueGroup::operator==(const WZParamValueGroup& other) const
{
    return WZParamOption::operator==(other) && m_value == other.m_value;
}

std::ostream& WZParamValueGroup::dump(std::ostream& os, int indent) const
{
    WZDump d("WZParamValueGroup", os, indent);
    for (int i = 0; i < m_value.size(); ++i) {
        std::ostringstream text;
        m_value[i]->dump(text, 0);
        d.add_entry("m_value", text.str(), i);
    }
    for (int i = 0; i < m_optionGroup.size(); ++i) {
        std::ostringstream text;
        m_optionGroup[i]->dump(text, 0);
        d.add_entry("m_optionGroup", text.str(), i);
    }
    d.write_heading("Base Class");
    WZParamOption::dump(d.get_stream(), d.get_indent() + 1);
    return os;
}

// Stops at the first result that iswzwarn() accepts and returns it, checking the option itself,
// then the option groups, then the values. The ambiguity count comes last.
int WZParamValueGroup::validate()
{
    int value = WZ_PASS_ON(WZParamOption::validate());
    if (iswzwarn(value))
        return value;
    for (int i = 0; i < m_optionGroup.size(); ++i) {
        value = WZ_PASS_ON(m_optionGroup[i]->validate());
        if (iswzwarn(value))
            return value;
    }
    for (int i = 0; i < m_value.size(); ++i) {
        value = WZ_PASS_ON(m_value[i]->validate());
        if (iswzwarn(value))
            return value;
    }
    // A value is variable when it is optional or takes several arguments. With an optional A and
    // an optional B, a single argument could belong to either, so a second variable value is
    // rejected; one multiple value next to plain mandatory ones is accepted.
    int variable = 0;
    for (int i = 0; i < m_value.size(); ++i) {
        if (!m_value[i]->is_mandatory() || m_value[i]->allow_multiple())
            ++variable;
    }
    if (variable >= 2)
        return wzerror(WZParam::WZErrC_ParamAmbiguous, wzlocation(__FILE__, __LINE__),
                       "Greater than 1 optional values.");
    return WZErrC_ok;
}

void WZParamValueGroup::add_value(const WZParamValue& value)
{
    m_value.push_back(new WZParamValue(value));
}

void WZParamValueGroup::add_option_group(const WZParamOptionGroup& group)
{
    m_optionGroup.push_back(new WZParamOptionGroup(group));
}

int WZParamValueGroup::get_nvalues() const
{
    return m_value.size();
}
WZParamValue* WZParamValueGroup::get_value_by_index(int index) const
{
    return m_value[index];
}
int WZParamValueGroup::get_noption_groups() const
{
    return m_optionGroup.size();
}
WZParamOptionGroup* WZParamValueGroup::get_option_group_by_index(int index) const
{
    return m_optionGroup[index];
}

// Asks the groups in the order they were added; when two groups know the name, the earlier one
// wins. The group keeps ownership of the result, which is null when no group has the option.
WZParamOption* WZParamValueGroup::get_option_by_name(const std::string& name) const
{
    for (int i = 0; i < m_optionGroup.size(); ++i) {
        if (WZParamOption* option = m_optionGroup[i]->get_option_by_name(name))
            return option;
    }
    return nullptr;
}

WZParamValue* WZParamValueGroup::get_value_by_name(const std::string& name) const
{
    for (int i = 0; i < m_value.size(); ++i) {
        if (m_value[i]->get_name() == name)
            return m_value[i];
    }
    return nullptr;
}

// Adds the options first, then the values, and finally the group itself as the option that selects
// this form.
void WZParamValueGroup::get_all_options(WZParamSet& set) const
{
    for (int i = 0; i < m_optionGroup.size(); ++i)
        m_optionGroup[i]->get_all_options(set);
    for (int i = 0; i < m_value.size(); ++i)
        set.add_parameter(*m_value[i]);
    set.add_parameter(*this);
}

void WZParamValueGroup::display_usage(const std::string& program, std::ostream& os) const
{
    std::string synopsis = program + " " + get_switch(true);
    for (int i = 0; i < m_optionGroup.size(); ++i) {
        if (!m_optionGroup[i]->get_hidden())
            synopsis += "(" + m_optionGroup[i]->get_name() + " options) ";
    }
    for (int i = 0; i < m_value.size(); ++i) {
        if (!m_value[i]->get_hidden())
            synopsis += m_value[i]->get_usage() + " ";
    }
    os << synopsis << '\n' << std::flush;
    os << '\n' << std::flush;
    os << "    " << get_description() << '\n' << std::flush;
    os << '\n' << std::flush;
    for (int i = 0; i < m_value.size(); ++i)
        os << m_value[i]->get_formatted_details("    ", C_NameSpacing, "  ") << '\n' << std::flush;
    if (m_value.size() > 0)
        os << '\n' << std::flush;
    for (int i = 0; i < m_optionGroup.size(); ++i) {
        if (!m_optionGroup[i]->get_hidden())
            m_optionGroup[i]->display_usage(os);
    }
}

// Consumes arguments: on success the list ends empty, while a warning return can leave it partly
// used and the sets partly filled.
int WZParamValueGroup::parse_cmdline(WZPtrArray<std::string>& arguments, WZParamSet& set, WZParamSet& own_set)
{
    const std::string noSource;
    auto give = [&](const std::string& name, const std::string& value) {
        set.set_value(name, value, noSource);
        own_set.set_value(name, value, noSource);
    };

    // Options, from the last argument to the first, so that the argument after
    // an option is always the next one that is not an option itself.
    for (int i = arguments.size() - 1; i >= 0; --i) {
        const std::string argument = *arguments[i];
        const std::string name = extract_option(argument);
        if (name.empty())
            continue;
        const WZParamOption* option = get_option_by_name(name);
        if (!option)
            return wzwarnuser(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__), "Invalid option %s",
                              argument.c_str());
        if (option->requires_value()) {
            // The size is the current one, after later options were taken out. For -a -b x with
            // both needing a value, -b takes x, then -a finds itself last and is refused.
            if (i == arguments.size() - 1)
                return wzwarnuser(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                                  "Option %s requires a value", argument.c_str());
            give(name, *arguments[i + 1]);
            // The value goes before the option: removing index i first would move the value down
            // to i.
            arguments.remove(i + 1);
        } else {
            give(name, std::string());
        }
        arguments.remove(i);
    }

    // Positional values in declared order; the surplus over the mandatory
    // values goes to the one value that can take a variable number.
    int mandatory = 0;
    for (int i = 0; i < m_value.size(); ++i) {
        if (m_value[i]->is_mandatory())
            ++mandatory;
    }
    // Example: mandatory values A and B, where B takes several, and five arguments give a surplus
    // of 3; A gets one and B gets 1 + 3 = 4. With fewer arguments than mandatory values the
    // surplus is held at 0, and the loop below reports the first value left without one.
    int surplus = arguments.size() - mandatory;
    if (surplus < 0)
        surplus = 0;
    for (int i = 0; i < m_value.size(); ++i) {
        const WZParamValue& value = *m_value[i];
        // An optional single value takes one argument even if the surplus is larger; the rest is
        // then reported as too many.
        int needed;
        if (value.is_mandatory())
            needed = value.allow_multiple() ? 1 + surplus : 1;
        else if (surplus == 0)
            needed = 0;
        else
            needed = value.allow_multiple() ? surplus : 1;
        for (; needed > 0; --needed) {
            if (arguments.size() == 0)
                return wzwarnuser(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                                  "Too few parameters (missing %s).", value.get_name().c_str());
            give(value.get_name(), *arguments[0]);
            arguments.remove(0);
        }
    }
    if (arguments.size() > 0)
        return wzwarnuser(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                          "Too many parameters (starting from %s).", arguments[0]->c_str());

    for (int g = 0; g < m_optionGroup.size(); ++g) {
        const WZParamOptionGroup& group = *m_optionGroup[g];
        for (int o = 0; o < group.get_noptions(); ++o) {
            const WZParamOption& option = *group.get_option(o);
            if (!option.is_mandatory() || !option.requires_value())
                continue;
            // The check reads set rather than the arguments, so a value that was already in set
            // before this call satisfies it; an option that set does not know is skipped.
            const WZParamBase* held = set.get_param_by_name(option.get_name());
            if (held && held->get_nvalues() == 0)
                return wzwarnuser(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                                  "The %s option must have a value supplied", option.get_name().c_str());
        }
    }
    return WZErrC_ok;
}
