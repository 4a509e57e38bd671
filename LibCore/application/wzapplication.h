#pragma once

#include "LibCore/application/wzappstatusentry.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/ptrarray/wzsingleton.h"

#include <ostream>
#include <string>
#include <vector>

class WZParam;
class WZParamCmdLine;
class WZParamFile;

// The process-wide application object: the program's identity texts and
// command-line arguments, the desktop's standard folders, the recent files
// and last session kept in the settings store, the foreground and
// background status stacks, and the start-up template (setup_error,
// setup_parameters, parameters, start, run) that the program's own
// application object fills in. The program creates one; wzapplication()
// creates an empty one when none exists.
class WZApplication : public WZSingleton<WZApplication>
{
public:
    static const std::string C_LastDBFile;     // "LastFile": the recent files
    static const std::string C_NumLastFiles;   // "NumLastFiles": windows open at the last quit
    static const std::string C_LastSession;    // "LastSession": the last session's files
    static const std::string C_RecentBookmark; // prefix of a recent file's bookmark tag

    WZApplication();
    WZApplication(int argc, char** argv, const std::string& application, const std::string& title,
                  const std::string& extension, const std::string& release, const std::string& tag,
                  const std::string& date, const std::string& description, const std::string& company,
                  const std::string& domain, const std::string& copyright, const std::string& authors,
                  const std::string& logo, const std::string& email, const std::string& web,
                  const std::string& website);
    // A copy is a plain value: it does not register itself.
    WZApplication(const WZApplication& other);
    ~WZApplication() override;
    WZApplication& operator=(const WZApplication& other);
    bool operator==(const WZApplication& other) const;

    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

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
    const std::string& get_attribution() const { return m_attribution; }
    void set_attribution(const std::string& attribution) { m_attribution = attribution; }

    // Puts the C library's numbers (LC_NUMERIC) back to the "C" locale.
    // Called right after an application object is made: Qt's own
    // (QApplication, QCoreApplication) takes the whole locale from the
    // environment, and stored numbers must not depend on the user's locale
    // (a decimal comma would write "3,5" and read "3.5" as 3). The other
    // categories stay the user's; the locale's separators are applied for
    // display only (WZLocale).
    static void use_c_numbers();

    // The identifier, "-" and the release ("WazeloMaths-2.0.0").
    std::string get_release_tag() const;
    // The identifier, "-" and the release up to its first ",", "-" or ".".
    std::string get_major_tag() const;
    // a.b... as a * 1000 + b; a lone a as a * 1000; "" as 0.
    static int release_to_int(const std::string& release);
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

    // Folders, without a trailing separator unless stated.
    std::string get_executable_dir() const;
    std::string get_resources_dir() const;
    // The manual's folder, with a trailing separator.
    std::string get_doc_dir() const;
    std::string get_documents_dir() const;
    std::string get_cache_dir() const;
    std::string get_config_dir() const;
    std::string get_data_dir() const;
    // The data folder, "/scratch".
    std::string get_scratch_dir() const;
    // The cache folder, "/", the application identifier and "_error.log".
    std::string get_error_log() const;
    std::string get_performance_log() const;

    // Recent files and the last session, stored as lists whose every entry
    // is followed by ";". add_recent puts file at position (front when
    // negative or past the end, at the end when equal to the size) unless
    // it already heads the list, then saves; save_recent drops duplicates
    // (the first stays) and stores the first ten.
    int add_recent(const std::string& file, int position);
    int save_recent();
    int load_recent();
    void record_open_windows(int count, bool saveSession);
    void clear_session();
    // The first file of the session, else of the recent list, else "".
    std::string get_first_file() const;
    const std::vector<std::string>& get_recent_files() const { return m_recentFile; }
    const std::vector<std::string>& get_session() const { return m_session; }
    int get_recent_windows() const { return m_recentWindows; }

    // Status stacks. A push first pops the same text, so a text is never on
    // a stack twice.
    virtual void push_status(const std::string& text, double percentage, bool foreground, int delay);
    virtual void pop_status(const std::string& text, bool foreground);
    // The top foreground text once any foreground entry is due, else "".
    std::string foreground_status() const;
    // The percentage of the first entry (from the bottom) with the text,
    // else 100.
    double status_percentage(const std::string& text, bool foreground) const;
    const WZPtrArray<WZAppStatusEntry>& get_foreground() const { return m_foreground; }

    // Start-up template. setup_error: the error log (in the cache folder,
    // which is made first) and the standard-error handler, and the
    // configuration folder. setup_parameters: the parameter store, the
    // built-in options, the configuration file and the application's own
    // values (parameters), then parsing; WZErrC_okShutdown when a printing
    // option was given. start: the console form of the whole sequence.
    virtual int setup_error();
    virtual int setup_parameters();
    virtual int parameters(WZParam& param, WZParamCmdLine& cmdline, WZParamFile& config);
    virtual int start();
    virtual int run();

protected:
    int make_config_dir() const;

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
    std::string m_attribution;
    std::string m_logo;
    std::string m_email;
    std::string m_web;
    std::string m_website;
    std::vector<std::string> m_recentFile;
    std::vector<std::string> m_session;
    int m_recentWindows;
    WZPtrArray<WZAppStatusEntry> m_foreground;
    WZPtrArray<WZAppStatusEntry> m_background;
};

std::ostream& operator<<(std::ostream& os, const WZApplication& app);

// "RecentBookmark" followed by the MD5 digest of the file name.
std::string recentTag(const std::string& file);

// The registered application; creates an empty one (registered, not owned
// by its slot) when none is registered.
WZApplication* wzapplication();
