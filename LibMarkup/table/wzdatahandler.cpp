/*
 * Provides the neutral handler that derived handlers override: process leaves the entry as it is,
 * and operator<< goes through the virtual dump, so a derived handler prints its own fields even
 * through a base reference.
 */
#include "LibMarkup/table/wzdatahandler.h"

#include "LibCore/diagnostics/wzdump.h"

#include <ostream>

WZDataHandler::WZDataHandler() = default;

WZDataHandler::WZDataHandler(const WZDataHandler& /*other*/) = default;

WZDataHandler::~WZDataHandler() = default;

WZDataHandler& WZDataHandler::operator=(const WZDataHandler& /*other*/) = default;

bool WZDataHandler::operator==(const WZDataHandler& /*other*/) const
{
    return true;
}

void WZDataHandler::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDataHandler", os, indent);
}

void WZDataHandler::process(WZTableEntry& /*entry*/)
{
}

std::ostream& operator<<(std::ostream& os, const WZDataHandler& handler)
{
    handler.dump(os, 0);
    return os;
}
