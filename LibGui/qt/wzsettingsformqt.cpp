#include "LibGui/qt/wzsettingsformqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"

#include <QKeyEvent>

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

void WZSettingsFormQt::keyPressEvent(QKeyEvent* event)
{
    // As a dialog of its own kind the page took Esc for itself and hid,
    // leaving its tab empty and the dialog open.
    if (!isWindow() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    WZDialogQt::keyPressEvent(event);
}
