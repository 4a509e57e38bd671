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

    // The platforms the questions below tell apart.
    enum E_Platform { E_Linux, E_Windows, E_Osx, E_Ios, E_Android };

    static bool is_windows() { return platform() == E_Windows; }
    static bool is_osx() { return platform() == E_Osx; }
    static bool is_ios() { return platform() == E_Ios; }
    static bool is_android() { return platform() == E_Android; }
    static bool is_linux() { return platform() == E_Linux; }
    static bool is_mobile() { return is_ios() || is_android(); }
    static bool has_icloud() { return false; }
    static bool has_gdrive() { return true; }
    static bool has_cloudshare() { return !is_ios(); }
    // The platform this build runs on (Linux), or the one a test set so
    // that the phone, tablet and other-desktop branches can be run here.
    static E_Platform platform() { return s_platform; }
    static void set_test_platform(E_Platform platform) { s_platform = platform; }
    static void clear_test_platform() { s_platform = E_Linux; }
    // "Linux:" and the processor architecture.
    static std::string platform_name();

private:
    static inline E_Platform s_platform = E_Linux;

    std::string m_manual;
    std::string m_summary;
};

std::ostream& operator<<(std::ostream& os, const WZWindow& window);
