/*
 * Matches an argument list against a set of command forms and hands what remains to the form
 * chosen. Option groups must be added before the forms that need them, because add_value_group()
 * gives a new form copies of the groups present at that moment. parse_cmdline() then writes its
 * result both to the caller's set and to the grammar's own m_params, and set_tag_value() likewise
 * keeps a definition and its parsed counterpart in step. The flags for the built-in pages are
 * static and so shared by all grammars.
 */
#include "LibCore/param/wzparamcmdline.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/error/wzpasson.h"

#include <sstream>

const std::string WZParamCmdLine::C_HelpSwitch1 = "h";
const std::string WZParamCmdLine::C_HelpSwitch2 = "help";
const std::string WZParamCmdLine::C_ManSwitch = "man";
const std::string WZParamCmdLine::C_VersionSwitch1 = "v";
const std::string WZParamCmdLine::C_VersionSwitch2 = "version";
const std::string WZParamCmdLine::C_TagSwitch = "tag";
const std::string WZParamCmdLine::C_ReleaseSwitch = "release";

// Static storage matters because the built-in forms are bound to these variables and copies of a
// form keep the binding; the targets outlive any grammar object. set_defaults() does not lower
// them.
bool WZParamCmdLine::m_showHelpPage = false;
bool WZParamCmdLine::m_showManPage = false;
bool WZParamCmdLine::m_showVersion = false;
bool WZParamCmdLine::m_showTag = false;
bool WZParamCmdLine::m_showRelease = false;

WZParamCmdLine::WZParamCmdLine()
    : m_valueGroup(true)
    , m_optionGroup(true)
{
    set_defaults(false);
}

WZParamCmdLine::WZParamCmdLine(const WZParamCmdLine& other)
    : m_valueGroup(true)
    , m_optionGroup(true)
{
    set_defaults(false);
    *this = other;
}

WZParamCmdLine::~WZParamCmdLine()
{
    m_optionGroup.clear();
    m_valueGroup.clear();
}

// Drops the forms and puts the hidden settings group back first, so forms added later receive it.
void WZParamCmdLine::set_defaults(bool)
{
    m_valueGroup.clear();
    m_optionGroup.clear();
    m_params.set_defaults(true);
    WZParamOptionGroup settings("SystemGroup", "System Values");
    settings.set_hidden(true);
    // This option has to accept several values, since WZParamBase refuses tag entries on a
    // single-value parameter.
    WZParamOption system(WZParamBase::C_System, "System options", true, true, false, "");
    system.set_hidden(true);
    settings.add_option(system);
    add_option_group(settings);
}

WZParamCmdLine& WZParamCmdLine::operator=(const WZParamCmdLine& other)
{
    if (this != &other) {
        m_valueGroup = other.m_valueGroup;
        m_optionGroup = other.m_optionGroup;
        m_params = other.m_params;
    }
    return *this;
}

// The page flags are left out: being static, they cannot differ between two grammars.
bool WZParamCmdLine::operator==(const WZParamCmdLine& other) const
{
    return m_valueGroup == other.m_valueGroup && m_optionGroup == other.m_optionGroup && m_params == other.m_params;
}

std::ostream& WZParamCmdLine::dump(std::ostream& os, int indent) const
{
    WZDump d("WZParamCmdLine", os, indent);
    d.write_heading("m_params");
    m_params.dump(d.get_stream(), d.get_indent() + 1);
    d.add_entry("m_showHelpPage", m_showHelpPage ? "1" : "0");
    d.add_entry("m_showManPage", m_showManPage ? "1" : "0");
    d.add_entry("m_showVersion", m_showVersion ? "1" : "0");
    for (int i = 0; i < m_valueGroup.size(); ++i) {
        std::ostringstream text;
        m_valueGroup[i]->dump(text, 0);
        d.add_entry("m_valueGroup", text.str(), i);
    }
    for (int i = 0; i < m_optionGroup.size(); ++i) {
        std::ostringstream text;
        m_optionGroup[i]->dump(text, 0);
        d.add_entry("m_optionGroup", text.str(), i);
    }
    d.write();
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZParamCmdLine& cmdline)
{
    return cmdline.dump(os, 0);
}

// Returns at the first warning, so the groups after it are not checked.
int WZParamCmdLine::validate()
{
    for (int i = 0; i < m_valueGroup.size(); ++i) {
        const int value = WZ_PASS_ON(m_valueGroup[i]->validate());
        if (iswzwarn(value))
            return value;
    }
    for (int i = 0; i < m_optionGroup.size(); ++i) {
        const int value = WZ_PASS_ON(m_optionGroup[i]->validate());
        if (iswzwarn(value))
            return value;
    }
    // A form without a name is the fallback in parse_cmdline(), which would silently take the
    // first of two. None or one is therefore accepted, and two or more are an error.
    int defaults = 0;
    for (int i = 0; i < m_valueGroup.size(); ++i) {
        if (m_valueGroup[i]->get_name().empty())
            ++defaults;
    }
    if (defaults >= 2)
        return wzerror(WZParam::WZErrC_ParamAmbiguous, wzlocation(__FILE__, __LINE__),
                       "Greater than 1 un-flagged value group");
    return WZErrC_ok;
}

void WZParamCmdLine::add_option_group(const WZParamOptionGroup& group)
{
    m_optionGroup.push_back(new WZParamOptionGroup(group));
}

// Stores a copy, so later edits to the caller's form have no effect here.
void WZParamCmdLine::add_value_group(const WZParamValueGroup& form)
{
    WZParamValueGroup* copy = new WZParamValueGroup(form);
    for (int i = 0; i < m_optionGroup.size(); ++i)
        copy->add_option_group(*m_optionGroup[i]);
    m_valueGroup.push_back(copy);
}

void WZParamCmdLine::add_help_options()
{
    add_value_group(WZParamValueGroup(C_HelpSwitch1, "Display this help page.", m_showHelpPage, C_HelpSwitch2));
    add_value_group(
        WZParamValueGroup(C_ManSwitch, "Output the program options in man-page format.", m_showManPage, ""));
}

void WZParamCmdLine::add_version_options()
{
    add_value_group(WZParamValueGroup(C_VersionSwitch1, "Output the program version information.", m_showVersion,
                                      C_VersionSwitch2));
    // Hidden forms are skipped by display_usage() but are matched in parsing like the others.
    WZParamValueGroup tag(C_TagSwitch, "Show the executable tag version.", m_showTag, "");
    tag.set_hidden(true);
    add_value_group(tag);
    WZParamValueGroup release(C_ReleaseSwitch, "Show the executable release version.", m_showRelease, "");
    release.set_hidden(true);
    add_value_group(release);
}

int WZParamCmdLine::get_nvalue_groups() const
{
    return m_valueGroup.size();
}
// The index is passed on without a check here, and the form returned still belongs to the grammar.
WZParamValueGroup* WZParamCmdLine::get_value_group_by_index(int index) const
{
    return m_valueGroup[index];
}
int WZParamCmdLine::get_noption_groups() const
{
    return m_optionGroup.size();
}
WZParamOptionGroup* WZParamCmdLine::get_option_group_by_index(int index) const
{
    return m_optionGroup[index];
}

// Searches the forms in the order added, options before values, and returns the first match; an
// option shared by several forms yields the first form's copy. Option groups are reached only
// through forms, so on a grammar without forms even "System" gives null.
WZParamBase* WZParamCmdLine::get_param_by_name(const std::string& name) const
{
    for (int i = 0; i < m_valueGroup.size(); ++i) {
        if (WZParamOption* option = m_valueGroup[i]->get_option_by_name(name))
            return option;
        if (WZParamValue* value = m_valueGroup[i]->get_value_by_name(name))
            return value;
    }
    return nullptr;
}

// The grammar's own set is filled alongside the caller's, so that set_tag_value() can later look
// parameters up in m_params.
void WZParamCmdLine::get_all_options(WZParamSet& set)
{
    for (int i = 0; i < m_valueGroup.size(); ++i) {
        m_valueGroup[i]->get_all_options(set);
        m_valueGroup[i]->get_all_options(m_params);
    }
}

// The argument order decides before the form order: the first argument that matches some form
// selects it, wherever it stands. With arguments x, y, z where only y matches, y is taken out of
// the caller's array and x and z go to the chosen form.
int WZParamCmdLine::parse_cmdline(WZPtrArray<std::string>& arguments, WZParamSet& set)
{
    WZParamValueGroup* chosen = nullptr;
    for (int a = 0; a < arguments.size() && !chosen; ++a) {
        for (int f = 0; f < m_valueGroup.size(); ++f) {
            if (m_valueGroup[f]->match_cmdline(*arguments[a])) {
                chosen = m_valueGroup[f];
                // Removal shifts the later arguments down, which does no harm because both loops
                // end once a form is chosen.
                arguments.remove(a);
                break;
            }
        }
    }
    // Runs only when no argument named a form.
    for (int f = 0; f < m_valueGroup.size() && !chosen; ++f) {
        if (m_valueGroup[f]->get_name().empty())
            chosen = m_valueGroup[f];
    }
    if (!chosen) {
        std::string message = "Invalid commandline - Please specify one of:\n";
        for (int f = 0; f < m_valueGroup.size(); ++f)
            message += "    " + m_valueGroup[f]->get_switch(false) + "\n";
        // This severity and code are the pair WZParamErrHandler reacts to by adding the usage
        // text. The message goes through "%s" so that a percent sign in a switch is not read as a
        // format.
        return wzwarnuser(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__), "%s", message.c_str());
    }

    // Records the chosen form under its name in both sets before its own parameters are parsed;
    // the fallback form is recorded under the empty name.
    set.set_value(chosen->get_name(), "", "");
    m_params.set_value(chosen->get_name(), "", "");
    return WZ_PASS_ON(chosen->parse_cmdline(arguments, set, m_params));
}

// Updates the definition in the first form that has the parameter, then the parsed one. If the
// second lookup fails, the warning comes back with the definition already changed.
int WZParamCmdLine::set_tag_value(const std::string& name, const std::string& tag, const std::string& value)
{
    WZParamBase* definition = get_param_by_name(name);
    if (!definition)
        return wzwarning(WZParam::WZErrC_ParamMissing, wzlocation(__FILE__, __LINE__),
                         "Could not get the system parameters.");
    definition->set_tag_value(tag, value);
    WZParamBase* parsed = m_params.get_param_by_name(name);
    if (!parsed)
        return wzwarning(WZParam::WZErrC_ParamMissing, wzlocation(__FILE__, __LINE__),
                         "Could not get the system parameters.");
    parsed->set_tag_value(tag, value);
    return WZErrC_ok;
}

void WZParamCmdLine::display_usage(const std::string& program, std::ostream& os) const
{
    for (int i = 0; i < m_valueGroup.size(); ++i) {
        if (!m_valueGroup[i]->get_hidden())
            m_valueGroup[i]->display_usage(program, os);
    }
}
