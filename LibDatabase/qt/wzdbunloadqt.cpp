#include "LibDatabase/qt/wzdbunloadqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"

const std::string WZDBUnloadQt::C_Save = "Save";
const std::string WZDBUnloadQt::C_Discard = "Discard";
const int WZDBUnloadQt::C_MaxWaits = 60;

WZDBUnloadQt::WZDBUnloadQt(WZDatabase& db, WZDBManagerQt& window, bool wait)
    : WZWidgetQt(nullptr)
    , m_db(db)
    , m_window(window)
    , m_wait(wait)
    , m_discarded(false)
    , m_waits(0)
    , m_form()
{
}

WZDBUnloadQt::~WZDBUnloadQt() = default;
void WZDBUnloadQt::set_defaults(bool) {}

void WZDBUnloadQt::step1() {}
void WZDBUnloadQt::save_chosen(std::string) {}
void WZDBUnloadQt::step2() {}
void WZDBUnloadQt::sync_chosen(std::string) {}
void WZDBUnloadQt::step3() {}

void WZDBUnloadQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBUnloadQt", os, indent);
    d.write_heading("Base Class");
    WZWidgetQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDBUnloadQt& overlay)
{
    overlay.dump(os, 0);
    return os;
}
