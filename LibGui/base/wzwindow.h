#pragma once

#include <ostream>
#include <string>

// Base of every window: the name of its help page and a one-line summary,
// and the platform questions asked before choosing desktop or touch
// behaviour.
class WZWindow
{
public:
    // Appended to the tool tip of an action disabled with a reason.
    static const std::string C_Unavail;

    WZWindow();
    WZWindow(const WZWindow& other);
    virtual ~WZWindow();
    WZWindow& operator=(const WZWindow& other);
    bool operator==(const WZWindow& other) const;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    const std::string& get_manual() const { return m_manual; }
    const std::string& get_summary() const { return m_summary; }
    void set_manual(const std::string& manual, const std::string& summary);

    static bool is_windows() { return false; }
    static bool is_osx() { return false; }
    static bool is_ios() { return false; }
    static bool is_android() { return false; }
    static bool is_linux() { return true; }
    static bool is_mobile() { return is_ios() || is_android(); }
    static bool has_icloud() { return false; }
    static bool has_gdrive() { return true; }
    static bool has_cloudshare() { return !is_ios(); }
    // "Linux:" and the processor architecture.
    static std::string platform_name();

private:
    std::string m_manual;
    std::string m_summary;
};

std::ostream& operator<<(std::ostream& os, const WZWindow& window);
