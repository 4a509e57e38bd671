#include "LibDatabase/qt/wzdbimportqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"

const std::string WZDBImportQt::C_Merge = "Merge";
const std::string WZDBImportQt::C_Replace = "Replace";
const std::string WZDBImportQt::C_Open = "Open";

int WZDBImportQt::start_import(WZDatabase&, const std::string&, const std::string&, bool, bool, WZDBManagerQt&,
                               WZSlotQt, WZSlotQt, WZSlotQt)
{
    return WZErrC_ok;
}

WZDBImportQt::WZDBImportQt(WZDatabase& db, const std::string& title, const std::string& filter, bool ask, bool replace,
                           WZDBManagerQt& window)
    : WZWidgetQt(nullptr)
    , m_db(db)
    , m_window(window)
    , m_title(title)
    , m_filter(filter)
    , m_ask(ask)
    , m_replace(replace)
{
}

WZDBImportQt::~WZDBImportQt() = default;
void WZDBImportQt::set_defaults(bool) {}
void WZDBImportQt::finish() {}

void WZDBImportQt::db_import1() {}
void WZDBImportQt::db_import2(std::string) {}
void WZDBImportQt::db_import3(std::string) {}

void WZDBImportQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBImportQt", os, indent);
    d.write_heading("Base Class");
    WZWidgetQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDBImportQt& overlay)
{
    overlay.dump(os, 0);
    return os;
}
