/*
 * Dumps through dump_kind, going straight from heading to base part.
 */
#include "LibObject/object/wzsignalvoid.h"

void WZSignalVoid::dump(std::ostream& out, int indent) const
{
    dump_kind(out, indent, "WZSignalVoid", false);
}
