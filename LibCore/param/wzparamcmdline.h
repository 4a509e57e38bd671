/*
 * Declares the object that a program fills with option groups and command forms and then runs
 * against its arguments. Parsing takes the matched switch out of the caller's argument array and
 * reports through the caller's set, while a private set keeps a parallel record. Afterwards the
 * show queries tell the owner which built-in page was requested.
 */
#pragma once

#include "LibCore/param/wzparamoptiongroup.h"
#include "LibCore/param/wzparamset.h"
#include "LibCore/param/wzparamvaluegroup.h"

#include <ostream>
#include <string>

// The grammar of a command line: the command forms in the order added, the
// option groups every later form receives (from construction on the hidden
// settings group with the option "System"), the built-in help and version
// forms, and a set of its own that mirrors what was parsed.
class WZParamCmdLine
{
public:
    // A program's own forms need names other than these, because parse_cmdline() takes the first
    // form that matches an argument, in the order added.
    static const std::string C_HelpSwitch1;
    static const std::string C_HelpSwitch2;
    static const std::string C_ManSwitch;
    static const std::string C_VersionSwitch1;
    static const std::string C_VersionSwitch2;
    static const std::string C_TagSwitch;
    static const std::string C_ReleaseSwitch;

    WZParamCmdLine();
    WZParamCmdLine(const WZParamCmdLine& other);
    virtual ~WZParamCmdLine();

    virtual std::ostream& dump(std::ostream& os, int indent) const;
    virtual int validate();

    WZParamCmdLine& operator=(const WZParamCmdLine& other);
    bool operator==(const WZParamCmdLine& other) const;
    bool operator!=(const WZParamCmdLine& other) const { return !(*this == other); }
    void set_defaults(bool bases);

    void add_option_group(const WZParamOptionGroup& group);
    void add_value_group(const WZParamValueGroup& form);
    void add_help_options();
    void add_version_options();

    int get_nvalue_groups() const;
    // The pointers handed out by these lookups stay owned by the grammar and must not be used
    // after set_defaults(), an assignment to it or its destruction.
    WZParamValueGroup* get_value_group_by_index(int index) const;
    int get_noption_groups() const;
    WZParamOptionGroup* get_option_group_by_index(int index) const;
    WZParamBase* get_param_by_name(const std::string& name) const;

    // Not const, since it also fills the grammar's own set.
    void get_all_options(WZParamSet& set);
    int parse_cmdline(WZPtrArray<std::string>& arguments, WZParamSet& set);
    int set_tag_value(const std::string& name, const std::string& tag, const std::string& value);
    void display_usage(const std::string& program, std::ostream& os) const;

    // These answers hold for the whole process, not for one grammar object.
    bool show_help_page() const { return m_showHelpPage; }
    bool show_man_page() const { return m_showManPage; }
    bool show_version() const { return m_showVersion; }
    bool show_tag() const { return m_showTag; }
    bool show_release() const { return m_showRelease; }

protected:
    const WZParamSet& own_params() const { return m_params; }
    WZParamSet& own_params() { return m_params; }

private:
    WZParamSet m_params;
    // Both arrays are built as managed ones and own the copies pushed into them.
    WZPtrArray<WZParamValueGroup> m_valueGroup;
    WZPtrArray<WZParamOptionGroup> m_optionGroup;

    static bool m_showHelpPage;
    static bool m_showManPage;
    static bool m_showVersion;
    static bool m_showTag;
    static bool m_showRelease;
};

std::ostream& operator<<(std::ostream& os, const WZParamCmdLine& cmdline);
