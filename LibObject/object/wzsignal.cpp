/*
 * Copying and assigning transfer nothing and two signals compare equal whichever they are, so
 * equality cannot tell one from another; derived kinds print themselves through dump_kind.
 */
#include "LibObject/object/wzsignal.h"

#include <ostream>

WZSignal::WZSignal() = default;

WZSignal::WZSignal(const WZSignal&)
{
}

WZSignal::~WZSignal() = default;

WZSignal& WZSignal::operator=(const WZSignal&)
{
    return *this;
}

bool WZSignal::operator==(const WZSignal&) const
{
    return true;
}

void WZSignal::set_defaults(bool)
{
}

void WZSignal::write_indent(std::ostream& out, int indent)
{
    for (int i = 0; i < indent; ++i)
        out << "    ";
}

void WZSignal::dump(std::ostream& out, int indent) const
{
    write_indent(out, indent);
    out << "WZSignal\n";
}

void WZSignal::dump_kind(std::ostream& out, int indent, const char* name, bool valueLine) const
{
    write_indent(out, indent);
    out << name << "\n";
    if (valueLine) {
        write_indent(out, indent);
        out << " Value\n";
    }
    write_indent(out, indent);
    out << " Base Class\n";
    // The qualified call stays in the base: a virtual one would re-enter the derived dump, which
    // calls dump_kind again, without end.
    WZSignal::dump(out, indent + 1);
}
