/*
 * Dumps through dump_kind with no Value line before the base part.
 */
#include "LibObject/object/wzsignalint.h"

void WZSignalInt::dump(std::ostream& out, int indent) const
{
    dump_kind(out, indent, "WZSignalInt", false);
}
