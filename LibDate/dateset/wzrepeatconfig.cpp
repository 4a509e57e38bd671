#include "LibDate/dateset/wzrepeatconfig.h"

#include <ostream>

WZRepeatConfig::WZRepeatConfig() = default;

WZRepeatConfig::~WZRepeatConfig() = default;

bool WZRepeatConfig::is_workday(const WZDateDetails&, const std::string&) const
{
    return true;
}

void WZRepeatConfig::dump(std::ostream& out, int indent) const
{
    out << std::string(static_cast<size_t>(indent) * 4, ' ') << "WZRepeatConfig\n";
}
