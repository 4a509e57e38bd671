/*
 * Defines the standard button keys and the pieces from which further keys are built. The box base
 * has no per-object data, so copying and comparing have nothing to act on; a derived box with its
 * own state must handle that itself.
 */
#include "LibGui/base/wzmessagebox.h"

#include "LibCore/diagnostics/wzdump.h"

const std::string WZMessageBox::C_Ok = "Ok#Default";
const std::string WZMessageBox::C_Cancel = "Cancel#Escape";
// Reads as the label Yes followed by two tokens, Default and Shortcut:y.
const std::string WZMessageBox::C_Yes = "Yes#Default#Shortcut:y";
const std::string WZMessageBox::C_No = "No#Escape#Shortcut:n";
const std::string WZMessageBox::C_One = "One#Shortcut:o";
const std::string WZMessageBox::C_All = "All#Shortcut:a";
const std::string WZMessageBox::C_Delete = "Delete#Shortcut:d";
const std::string WZMessageBox::C_Save = "Save#Default#Shortcut:s";
const std::string WZMessageBox::C_Quit = "Quit#Shortcut:q";
const std::string WZMessageBox::C_Details = "Details";
const std::string WZMessageBox::C_KeyDefault = C_KeyDefaultText;
const std::string WZMessageBox::C_KeyEscape = C_KeyEscapeText;
// The tooltip and shortcut pieces end in a colon, so the value is appended directly: separator,
// C_KeyShortcut and y give #Shortcut:y.
const std::string WZMessageBox::C_KeyTooltip = C_KeyTooltipText;
const std::string WZMessageBox::C_KeyShortcut = C_KeyShortcutText;
const std::string WZMessageBox::C_KeySeparator = C_KeySeparatorText;

WZMessageBox::WZMessageBox() = default;

WZMessageBox::WZMessageBox(const WZMessageBox& other)
{
    set_defaults(false);
    *this = other;
}

WZMessageBox::~WZMessageBox() = default;

WZMessageBox& WZMessageBox::operator=(const WZMessageBox&)
{
    return *this;
}

bool WZMessageBox::operator==(const WZMessageBox&) const
{
    return true;
}

void WZMessageBox::set_defaults(bool)
{
}

std::ostream& WZMessageBox::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZMessageBox", os, indent);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZMessageBox& box)
{
    // Returns the caller's stream, so output can be chained.
    return box.dump(os, 0);
}
