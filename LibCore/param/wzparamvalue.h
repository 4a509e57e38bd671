/*
 * Declares a command-line parameter known by its position instead of a switch. WZParamValueGroup
 * keeps copies of these, deals arguments to them in declared order and prints their usage text.
 */
#pragma once

#include "LibCore/param/wzparambase.h"

// A positional command-line value.
class WZParamValue : public WZParamBase
{
public:
    WZParamValue();
    // When arguments are dealt out, a mandatory value reserves one argument, and a multiple one
    // can also take the surplus.
    WZParamValue(const std::string& name, const std::string& description, bool multiple, bool mandatory);
    WZParamValue(const std::string& name, const std::string& description, std::string& target, bool mandatory);
    WZParamValue(const std::string& name, const std::string& description, WZPtrArray<std::string>& target,
                 bool mandatory);
    WZParamValue(const WZParamValue& other);
    ~WZParamValue() override;

    std::ostream& dump(std::ostream& os, int indent) const override;
    int validate() override;

    WZParamValue& operator=(const WZParamValue& other);
    bool operator==(const WZParamValue& other) const;
    bool operator!=(const WZParamValue& other) const { return !(*this == other); }
    void set_defaults(bool base);

    // The synopsis text: "[name]" when optional, "name..." for several values.
    std::string get_usage() const;
    std::string get_formatted_details(const std::string& prefix, int width, const std::string& separator) const;
};
