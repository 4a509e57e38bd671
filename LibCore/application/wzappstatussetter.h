#pragma once

#include <string>

// Shows a status line for the life of the guard: pushes the text on the
// application's foreground or background stack and pops it when destroyed.
// Long-running work holds one: WZAppStatusSetter status("Saving...", true, 1000000);
class WZAppStatusSetter
{
public:
    // delay in microseconds before the line may be shown.
    WZAppStatusSetter(const std::string& text, bool foreground, int delay);
    virtual ~WZAppStatusSetter();
    WZAppStatusSetter(const WZAppStatusSetter&) = delete;
    WZAppStatusSetter& operator=(const WZAppStatusSetter&) = delete;

private:
    std::string m_statusText;
    bool m_inForeground;
};
