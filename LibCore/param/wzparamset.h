#pragma once

#include "LibCore/param/wzparambase.h"

#include <memory>
#include <ostream>
#include <string>

// A flat set of parameters found by name, which receives values. It keeps
// plain WZParamBase copies (the parameter part of whatever was added) and
// never two parameters of one name when filled through add_parameter.
class WZParamSet
{
public:
    WZParamSet();
    WZParamSet(const WZParamSet& other);
    virtual ~WZParamSet();

    virtual std::ostream& dump(std::ostream& os, int indent) const;

    WZParamSet& operator=(const WZParamSet& other);
    bool operator==(const WZParamSet& other) const;
    bool operator!=(const WZParamSet& other) const { return !(*this == other); }
    void set_defaults(bool bases);

    // The first parameter added under a name wins.
    void add_parameter(const WZParamBase& param);
    WZParamBase* get_param_by_name(const std::string& name) const;
    WZParamBase* get_param_by_index(int index) const;
    int get_nparameters() const;
    // Ignored silently for a name that is not in the set.
    void set_value(const std::string& name, const std::string& value, const std::string& source);
    void assign_values();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& os, const WZParamSet& set);
