#include "LibDate/calendar/wzcalendarentry.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibObject/object/wzobjectcreate.h"

#include <ostream>

namespace {
const std::string C_ClassName = "WZCalendarEntry";
WZObjectPreReg s_register(C_ClassName, WZCalendarEntry::create_wzobject);
} // namespace

WZCalendarEntry::WZCalendarEntry()
{
    set_defaults(false);
}

WZCalendarEntry::WZCalendarEntry(const WZCalendarEntry& other)
    : WZObject(other)
{
    set_defaults(false);
    *this = other;
}

WZCalendarEntry::~WZCalendarEntry() = default;

WZCalendarEntry& WZCalendarEntry::operator=(const WZCalendarEntry& other)
{
    if (this != &other)
        WZObject::operator=(other);
    return *this;
}

void WZCalendarEntry::set_defaults(bool base)
{
    if (base)
        WZObject::set_defaults(true);
    register_wzobject();
}

int WZCalendarEntry::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZCalendarEntry>(out, source, C_ClassName.c_str());
}

void WZCalendarEntry::register_wzobject()
{
    register_objectname(C_ClassName, create_wzobject);
}

void WZCalendarEntry::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZCalendarEntry", out, indent);
    dump.write_heading("Base Class");
    WZObject::dump(dump.get_stream(), indent + 1);
}
