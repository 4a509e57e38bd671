#pragma once

#include <ostream>

// The parameter object handed through the action mapper to the action
// manager. The base carries nothing; a manager that needs more derives
// its own and casts.
class WZActionParam
{
public:
    WZActionParam();
    WZActionParam(const WZActionParam& other);
    virtual ~WZActionParam();
    WZActionParam& operator=(const WZActionParam& other);
    // No state: any two compare equal.
    bool operator==(const WZActionParam& other) const;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;
};

std::ostream& operator<<(std::ostream& os, const WZActionParam& param);
