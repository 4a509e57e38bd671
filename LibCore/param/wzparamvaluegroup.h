/*
 * Declares a WZParamOption that also carries the positional values and option groups allowed after
 * its switch. The definitions are added first, checked with validate(), and then parse_cmdline()
 * matches an argument list against them.
 */
#pragma once

#include "LibCore/param/wzparamoption.h"
#include "LibCore/param/wzparamoptiongroup.h"
#include "LibCore/param/wzparamvalue.h"

class WZParamSet;

// A command form: one way of calling the program. Its switch selects it (an
// empty switch makes the default form), followed by its positional values and
// the options of its option groups.
class WZParamValueGroup : public WZParamOption
{
public:
    WZParamValueGroup();
    WZParamValueGroup(const std::string& name, const std::string& description, const std::string& equivalent);
    WZParamValueGroup(const std::string& name, const std::string& description, bool& target,
                      const std::string& equivalent);
    WZParamValueGroup(const WZParamValueGroup& other);
    ~WZParamValueGroup() override;

    std::ostream& dump(std::ostream& os, int indent) const override;
    int validate() override;

    WZParamValueGroup& operator=(const WZParamValueGroup& other);
    bool operator==(const WZParamValueGroup& other) const;
    bool operator!=(const WZParamValueGroup& other) const { return !(*this == other); }
    void set_defaults(bool base);

    void add_value(const WZParamValue& value);
    void add_option_group(const WZParamOptionGroup& group);
    // Counts the declared values, not the arguments supplied for them.
    int get_nvalues() const;
    // The index is not checked and must lie in 0 to get_nvalues() - 1; the pointer stays owned by
    // the group.
    WZParamValue* get_value_by_index(int index) const;
    int get_noption_groups() const;
    WZParamOptionGroup* get_option_group_by_index(int index) const;
    WZParamOption* get_option_by_name(const std::string& name) const;
    WZParamValue* get_value_by_name(const std::string& name) const;

    void get_all_options(WZParamSet& set) const;
    void display_usage(const std::string& program, std::ostream& os) const;
    int parse_cmdline(WZPtrArray<std::string>& arguments, WZParamSet& set, WZParamSet& own_set);

private:
    // Owning arrays, kept in the order of adding, which is also the order in which positional
    // arguments are handed out.
    WZPtrArray<WZParamValue> m_value;
    WZPtrArray<WZParamOptionGroup> m_optionGroup;
};
