#include "LibDatabase/qt/wzdbclipboardqt.h"

#include "LibCore/diagnostics/wzdump.h"

WZDBClipboardQt::WZDBClipboardQt(WZDatabase& db)
    : WZDBClipboard(db)
{
}

WZDBClipboardQt::~WZDBClipboardQt() = default;

void WZDBClipboardQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBClipboardQt", os, indent);
    d.write_heading("Base Class");
    WZDBClipboard::dump(os, indent + 1);
}
