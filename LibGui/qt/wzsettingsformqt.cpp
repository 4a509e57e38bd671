#include "LibGui/qt/wzsettingsformqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"

WZSettingsFormQt::WZSettingsFormQt(QWidget* parent)
    : WZDialogQt(parent)
    , m_parent(parent)
{
    set_defaults(false);
}

WZSettingsFormQt::~WZSettingsFormQt() = default;

void WZSettingsFormQt::set_defaults(bool)
{
}

void WZSettingsFormQt::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZSettingsFormQt", os, indent);
}

int WZSettingsFormQt::update_display()
{
    return WZErrC_ok;
}

int WZSettingsFormQt::read_form() const
{
    return WZErrC_ok;
}
