#pragma once

#include "LibCore/ptrarray/wzsingleton.h"

#include <string>

// The process-wide application object: the program's identity texts, its
// command-line arguments and the desktop's standard folders. The program
// creates one; wzapplication() creates an empty one when none exists.
class WZApplication : public WZSingleton<WZApplication>
{
public:
    WZApplication();
    WZApplication(int argc, char** argv, const std::string& application, const std::string& title,
                  const std::string& extension, const std::string& release, const std::string& tag,
                  const std::string& date, const std::string& description, const std::string& company,
                  const std::string& domain, const std::string& copyright, const std::string& authors,
                  const std::string& logo, const std::string& email, const std::string& web,
                  const std::string& website);
    ~WZApplication() override;
    WZApplication(const WZApplication&) = delete;
    WZApplication& operator=(const WZApplication&) = delete;

    void set_defaults(bool withBase = true);

    int get_argc() const { return m_argc; }
    char** get_argv() const { return m_argv; }
    const std::string& get_executable() const { return m_executable; }
    const std::string& get_application() const { return m_application; }
    const std::string& get_title() const { return m_title; }
    const std::string& get_extension() const { return m_extension; }
    const std::string& get_release() const { return m_release; }
    const std::string& get_tag() const { return m_tag; }
    const std::string& get_date() const { return m_date; }
    const std::string& get_description() const { return m_description; }
    const std::string& get_company() const { return m_company; }
    const std::string& get_domain() const { return m_domain; }
    const std::string& get_copyright() const { return m_copyright; }
    const std::string& get_authors() const { return m_authors; }
    const std::string& get_logo() const { return m_logo; }
    const std::string& get_email() const { return m_email; }
    const std::string& get_web() const { return m_web; }
    const std::string& get_website() const { return m_website; }

    // Puts the C library's numbers (LC_NUMERIC) back to the "C" locale.
    // Called right after an application object is made: Qt's own
    // (QApplication, QCoreApplication) takes the whole locale from the
    // environment, and stored numbers must not depend on the user's locale
    // (a decimal comma would write "3,5" and read "3.5" as 3). The other
    // categories stay the user's; the locale's separators are applied for
    // display only (WZLocale).
    static void use_c_numbers();

    // Identity setters for the program entry.
    void set_application(const std::string& application);
    void set_title(const std::string& title) { m_title = title; }
    void set_release(const std::string& release) { m_release = release; }
    void set_tag(const std::string& tag) { m_tag = tag; }
    void set_date(const std::string& date) { m_date = date; }
    void set_description(const std::string& description) { m_description = description; }

    // The name this host writes its cloud copies under: the system value
    // "CloudHostName" when set (two devices that report the same host name
    // must not write one copy), else the local host name, as UTF-8.
    static std::string get_hostname();
    static const std::string C_CloudHostNameTag;

    // Which cloud targets this platform offers: web drive and shared folder,
    // no iCloud.
    static bool is_ios() { return false; }
    static bool has_icloud() { return false; }
    static bool has_gdrive() { return true; }
    static bool has_cloudshare() { return !is_ios(); }

    // The first standard location of each kind, without a trailing
    // separator.
    std::string get_config_dir() const;
    std::string get_data_dir() const;
    std::string get_cache_dir() const;
    // The cache folder, "/", the application identifier and "_error.log".
    std::string get_error_log() const;

private:
    int m_argc;
    char** m_argv;
    std::string m_executable;
    std::string m_application;
    std::string m_title;
    std::string m_extension;
    std::string m_release;
    std::string m_tag;
    std::string m_date;
    std::string m_description;
    std::string m_company;
    std::string m_domain;
    std::string m_copyright;
    std::string m_authors;
    std::string m_logo;
    std::string m_email;
    std::string m_web;
    std::string m_website;
};

// The registered application; creates an empty one (registered, not owned
// by its slot) when none is registered.
WZApplication* wzapplication();

// True when the application object is the widget application.
bool has_wzapplicationqt();
