#pragma once

#include <iosfwd>
#include <string>

class WZDateDetails;

// The work-day configuration that date expressions consult for their
// WorkDay and Fixed terms. The base answers true for every day; subclasses
// decide per tag.
class WZRepeatConfig
{
public:
    WZRepeatConfig();
    virtual ~WZRepeatConfig();

    virtual bool is_workday(const WZDateDetails& date, const std::string& tag) const;
    virtual void dump(std::ostream& out, int indent) const;
};
