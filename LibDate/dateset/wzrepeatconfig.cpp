/*
 * Supplies the neutral answers that a recurrence rule gets when no application class overrides the
 * hooks. The class holds no data, so copying, assigning, resetting and comparing have nothing to
 * act on, and one instance differs from another only through the overrides of its dynamic type.
 */
#include "LibDate/dateset/wzrepeatconfig.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/values/wzidstring.h"
#include "LibDate/dateset/wzdaterepeat.h"

#include <ostream>

WZRepeatConfig::WZRepeatConfig() = default;

WZRepeatConfig::WZRepeatConfig(const WZRepeatConfig& other)
{
    set_defaults(false);
    *this = other;
}

WZRepeatConfig::~WZRepeatConfig() = default;

WZRepeatConfig& WZRepeatConfig::operator=(const WZRepeatConfig&)
{
    return *this;
}

// Two configs compare equal even when their derived classes answer differently.
bool WZRepeatConfig::operator==(const WZRepeatConfig&) const
{
    return true;
}

void WZRepeatConfig::set_defaults(bool)
{
}

bool WZRepeatConfig::is_workday(const WZDateDetails&, const std::string&) const
{
    return true;
}

bool WZRepeatConfig::timetypes_used() const
{
    return false;
}

WZIdString WZRepeatConfig::get_timetypes() const
{
    return WZIdString();
}

int WZRepeatConfig::get_capability() const
{
    return WZDateRepeat::encode_capability(WZDateRepeat::E_RangeUnset, WZDateRepeat::E_LevelDays);
}

void WZRepeatConfig::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZWorkDayList", out, indent);
}

std::ostream& operator<<(std::ostream& out, const WZRepeatConfig& config)
{
    // The virtual call lets a derived config print itself through a base reference.
    config.dump(out, 0);
    return out;
}
