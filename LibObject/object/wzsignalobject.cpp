/*
 * Dumps through dump_kind with a Value line before the base part.
 */
#include "LibObject/object/wzsignalobject.h"

void WZSignalObject::dump(std::ostream& out, int indent) const
{
    dump_kind(out, indent, "WZSignalObject", true);
}
