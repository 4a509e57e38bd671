/*
 * Ends the Qt event loop with a given value, or with the pending error's when that value is
 * negative.
 */
#include "LibCore/error/wzerrorbase.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

#include <QCoreApplication>

WZErrorBase::~WZErrorBase() = default;

int WZErrorBase::on_error(int value)
{
    // So -1 becomes wzerrorvalue(), while 0 and 3 stay as given.
    if (value < 0)
        value = wzerrorvalue();
    QCoreApplication::exit(value);
    return value;
}

std::ostream& WZErrorBase::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZErrorBase", os, indent);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZErrorBase& base)
{
    return base.dump(os, 0);
}
