#pragma once

#include <ostream>
#include <string>

// Base of the message boxes. Buttons are described by keys: a label, then
// "#"-separated tokens ("Default", "Escape", "Tooltip:text",
// "Shortcut:key"); a box answers with the whole key of the pressed button.
class WZMessageBox
{
public:
    WZMessageBox();
    WZMessageBox(const WZMessageBox& other);
    virtual ~WZMessageBox();
    WZMessageBox& operator=(const WZMessageBox& other);
    bool operator==(const WZMessageBox& other) const;

    void set_defaults(bool withBase = true);
    virtual std::ostream& dump(std::ostream& os, int indent) const;

    static const std::string C_Ok;
    static const std::string C_Cancel;
    static const std::string C_Yes;
    static const std::string C_No;
    static const std::string C_One;
    static const std::string C_All;
    static const std::string C_Delete;
    static const std::string C_Save;
    static const std::string C_Quit;
    static const std::string C_Details;
    static const std::string C_KeyDefault;
    static const std::string C_KeyEscape;
    static const std::string C_KeyTooltip;
    static const std::string C_KeyShortcut;
    // Separates the label and the tokens of a key.
    static const std::string C_KeySeparator;

    // The same key parts as plain texts. They hold their values before any
    // code runs, so keys that other files build into their own constants at
    // start-up come out right whichever file is set up first.
    static constexpr const char* C_KeyDefaultText = "Default";
    static constexpr const char* C_KeyEscapeText = "Escape";
    static constexpr const char* C_KeyTooltipText = "Tooltip:";
    static constexpr const char* C_KeyShortcutText = "Shortcut:";
    static constexpr const char* C_KeySeparatorText = "#";
};

std::ostream& operator<<(std::ostream& os, const WZMessageBox& box);
