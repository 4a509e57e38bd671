/*
 * Gives the action manager base its inert behaviour: it refuses commands with a fixed reason, yet
 * reports success without effect for one run anyway, so real answers have to come from overrides.
 */
#include "LibCore/action/wzactionmgr.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

WZActionMgr::WZActionMgr()
{
    set_defaults(false);
}

WZActionMgr::WZActionMgr(const WZActionMgr& other)
{
    set_defaults(false);
    *this = other;
}

WZActionMgr::~WZActionMgr() = default;

WZActionMgr& WZActionMgr::operator=(const WZActionMgr&)
{
    return *this;
}

bool WZActionMgr::operator==(const WZActionMgr&) const
{
    return true;
}

void WZActionMgr::set_defaults(bool)
{
}

void WZActionMgr::dump(std::ostream& os, int indent) const
{
    WZDump d("WZActionMgr", os, indent);
}

bool WZActionMgr::is_available(const std::string&, const WZId&, const WZActionParam&, std::string& reason) const
{
    reason = "Nothing derived from WZActionMgr";
    return false;
}

int WZActionMgr::run_command(const std::string&, const WZId&, const std::string&, const std::string&,
                             const std::string&, const std::string&, const std::string&)
{
    // The arguments are not looked at and is_available is not asked, so that check is the
    // caller's.
    return WZErrC_ok;
}

// dump is virtual, so a derived manager prints itself.
std::ostream& operator<<(std::ostream& os, const WZActionMgr& manager)
{
    manager.dump(os, 0);
    return os;
}
