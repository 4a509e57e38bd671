#include "LibDate/dateset/wzrepeatconfig.h"

#include "LibCore/diagnostics/wzdump.h"

#include <ostream>

WZRepeatConfig::WZRepeatConfig() = default;

WZRepeatConfig::~WZRepeatConfig() = default;

bool WZRepeatConfig::is_workday(const WZDateDetails&, const std::string&) const
{
    return true;
}

void WZRepeatConfig::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZWorkDayList", out, indent);
}
