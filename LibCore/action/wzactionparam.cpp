/*
 * Supplies copying, comparison and dumping for a parameter object that holds no data, so copy and
 * assignment transfer nothing.
 */
#include "LibCore/action/wzactionparam.h"

#include "LibCore/diagnostics/wzdump.h"

WZActionParam::WZActionParam()
{
    set_defaults(false);
}

WZActionParam::WZActionParam(const WZActionParam& other)
{
    set_defaults(false);
    *this = other;
}

WZActionParam::~WZActionParam() = default;

WZActionParam& WZActionParam::operator=(const WZActionParam&)
{
    return *this;
}

// A derived class that adds fields needs its own comparison and assignment.
bool WZActionParam::operator==(const WZActionParam&) const
{
    return true;
}

void WZActionParam::set_defaults(bool)
{
}

void WZActionParam::dump(std::ostream& os, int indent) const
{
    WZDump d("WZActionParam", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZActionParam& param)
{
    param.dump(os, 0);
    return os;
}
