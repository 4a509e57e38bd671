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
    // leaving its tab empty and the dialog open; and it took Return (and
    // the keypad's Enter) from its fields, looked for a default button of
    // its own, found none and dropped the key, while the dialog's Ok was
    // drawn framed. Both go on to the dialog, which presses its default.
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool cancel = key == Qt::Key_Escape && modifiers == Qt::NoModifier;
    const bool confirm = (key == Qt::Key_Return && modifiers == Qt::NoModifier)
                         || (key == Qt::Key_Enter && (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier);
    if (!isWindow() && (cancel || confirm)) {
        event->ignore();
        return;
    }
    WZDialogQt::keyPressEvent(event);
}
