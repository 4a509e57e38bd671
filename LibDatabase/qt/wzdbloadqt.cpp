#include "LibDatabase/qt/wzdbloadqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"

const std::string WZDBLoadQt::C_Find = "Find It";
const std::string WZDBLoadQt::C_Create = "Create New";
const std::string WZDBLoadQt::C_Previous = "Previous";
const std::string WZDBLoadQt::C_OpenAnyway = "Open Anyway";
const std::string WZDBLoadQt::C_TryAgain = "Try Again";
const std::string WZDBLoadQt::C_AutoSaved = "Auto-Saved";

int WZDBLoadQt::start_load(WZDatabase&, const std::string&, const std::string&, bool, bool, WZDBManagerQt&, WZSlotQt,
                           WZSlotQt, WZSlotQt)
{
    return WZErrC_ok;
}

int WZDBLoadQt::start_create(WZDatabase&, const std::string&, const std::string&, bool, WZDBManagerQt&, WZSlotQt,
                             WZSlotQt, WZSlotQt)
{
    return WZErrC_ok;
}

WZDBLoadQt::WZDBLoadQt(WZDatabase& db, const std::string& file, const std::string& fallback, bool createMode,
                       bool createIfMissing, bool unloadFirst, WZDBManagerQt& window)
    : WZWidgetQt(nullptr)
    , m_db(db)
    , m_window(window)
    , m_fileName(file)
    , m_fallbackFile(fallback)
    , m_createMode(createMode)
    , m_createIfMissing(createIfMissing)
    , m_createFile(false)
    , m_unloadFirst(unloadFirst)
    , m_form()
{
}

WZDBLoadQt::~WZDBLoadQt() = default;
void WZDBLoadQt::set_defaults(bool) {}

void WZDBLoadQt::load_step1() {}
void WZDBLoadQt::load_step2(int) {}
void WZDBLoadQt::load_step3() {}
void WZDBLoadQt::file_create_choice(std::string) {}
void WZDBLoadQt::find_base(bool) {}
void WZDBLoadQt::load_base_selected(std::string) {}
void WZDBLoadQt::load_file_selected(std::string) {}
void WZDBLoadQt::load_step4() {}
void WZDBLoadQt::lock_choice(std::string) {}
void WZDBLoadQt::load_step5() {}
void WZDBLoadQt::handle_partial(std::string) {}
void WZDBLoadQt::handle_load_fail(std::string) {}
void WZDBLoadQt::handle_delete_corrupt(std::string) {}
void WZDBLoadQt::create_step1() {}
void WZDBLoadQt::create_choice(std::string) {}
void WZDBLoadQt::create_base_selected(std::string) {}
void WZDBLoadQt::create_step2() {}
void WZDBLoadQt::create_step3() {}
void WZDBLoadQt::complete() {}
void WZDBLoadQt::cancelled() {}
void WZDBLoadQt::failed() {}
void WZDBLoadQt::reload() {}

void WZDBLoadQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBLoadQt", os, indent);
    d.write_heading("Base Class");
    WZWidgetQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDBLoadQt& overlay)
{
    overlay.dump(os, 0);
    return os;
}
