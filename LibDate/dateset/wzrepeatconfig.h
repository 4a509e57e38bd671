#pragma once

#include <iosfwd>
#include <string>

class WZDateDetails;
class WZIdString;

// The hook through which an application tells recurrence rules its work days
// per time type, its time types and the rules' capabilities (range type and
// level). The base class answers for an application without such notions:
// every day is a work day of every type, there are no time types, and rules
// are single due dates in whole days. Rules never hold a config; they are
// handed one (possibly null) by every computing and describing operation.
class WZRepeatConfig
{
public:
    WZRepeatConfig();
    WZRepeatConfig(const WZRepeatConfig& other);
    virtual ~WZRepeatConfig();

    WZRepeatConfig& operator=(const WZRepeatConfig& other);
    bool operator==(const WZRepeatConfig& other) const;
    void set_defaults(bool base);

    virtual void dump(std::ostream& out, int indent) const;
    virtual bool is_workday(const WZDateDetails& day, const std::string& timeType) const;
    virtual bool timetypes_used() const;
    // The time types as (WZId(type, -1, -1), name) entries.
    virtual WZIdString get_timetypes() const;
    // WZDateRepeat::encode_capability(range type, level).
    virtual int get_capability() const;
};

std::ostream& operator<<(std::ostream& out, const WZRepeatConfig& config);
