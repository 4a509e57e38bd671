/*
 * Declares a group that bundles command-line options for the usage text and passes them on to a
 * parameter set.
 */
#pragma once

#include "LibCore/param/wzparambase.h"
#include "LibCore/param/wzparamoption.h"

// A forward declaration is enough here, as the set is only passed by reference.
class WZParamSet;

// A named list of options, shown in the usage text under its own heading.
class WZParamOptionGroup : public WZParamBase
{
public:
    WZParamOptionGroup();
    WZParamOptionGroup(const std::string& name, const std::string& description);
    WZParamOptionGroup(const WZParamOptionGroup& other);
    ~WZParamOptionGroup() override;

    std::ostream& dump(std::ostream& os, int indent) const override;
    int validate() override;

    WZParamOptionGroup& operator=(const WZParamOptionGroup& other);
    bool operator==(const WZParamOptionGroup& other) const;
    bool operator!=(const WZParamOptionGroup& other) const { return !(*this == other); }
    void set_defaults(bool base);

    void add_option(const WZParamOption& option);
    int get_noptions() const;
    // This and get_option_by_name return the stored option itself: changes through the pointer
    // alter the group, and callers must not delete it.
    WZParamOption* get_option(int index) const;
    WZParamOption* get_option_by_name(const std::string& name) const;
    void get_all_options(WZParamSet& set) const;
    void display_usage(std::ostream& os) const;

private:
    WZPtrArray<WZParamOption> m_option;
};
