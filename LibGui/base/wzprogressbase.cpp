/*
 * Gives the do-nothing progress reporter, which holds no state, so copying has nothing to copy and
 * each report is answered with WZErrC_ok.
 */
#include "LibGui/base/wzprogressbase.h"

#include "LibCore/error/wzerror.h"

#include <string>

WZProgressBase::WZProgressBase()
{
    set_defaults(false);
}

WZProgressBase::WZProgressBase(const WZProgressBase& other)
{
    set_defaults(false);
    *this = other;
}

WZProgressBase::~WZProgressBase() = default;

WZProgressBase& WZProgressBase::operator=(const WZProgressBase&)
{
    return *this;
}

bool WZProgressBase::operator==(const WZProgressBase&) const
{
    return true;
}

void WZProgressBase::set_defaults(bool)
{
}

void WZProgressBase::dump(std::ostream& os, int indent) const
{
    // Four spaces a level; a negative indent counts as 0, as the cast to size_t would make it
    // huge.
    os << std::string(4 * static_cast<std::size_t>(indent > 0 ? indent : 0), ' ') << "WZProgressBase" << std::endl;
}

int WZProgressBase::update_progress(int, int, int, bool)
{
    return WZErrC_ok;
}

std::ostream& operator<<(std::ostream& os, const WZProgressBase& progress)
{
    progress.dump(os, 0);
    return os;
}
