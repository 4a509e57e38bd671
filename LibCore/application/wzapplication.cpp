/*
 * Holds the program's identity and drives its start, from error reporting through settings to the
 * main work. The constructor registers the object and hands the identity to Qt, on which the cache
 * and data folders depend, so it has to run before those folders are asked for. start then calls
 * setup_error, setup_parameters and run in that order, so the error handlers are in place before
 * settings are parsed. The recent-file and session methods keep their lists in the parameter
 * store, while the status stacks live only in memory.
 */
#include "LibCore/application/wzapplication.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrhandlerlogfile.h"
#include "LibCore/error/wzerrhandlerstream.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibCore/values/wzcrytpo.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "LibDate/date/wzlocale.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>

#include <clocale>
#include <iostream>

const std::string WZApplication::C_LastDBFile = "LastFile";
const std::string WZApplication::C_NumLastFiles = "NumLastFiles";
const std::string WZApplication::C_LastSession = "LastSession";
const std::string WZApplication::C_RecentBookmark = "RecentBookmark";

namespace {
// Only this many recent files are stored.
const size_t C_MaxRecentFiles = 10;

// Qt lists the writable folder first when it can determine one. Trailing slashes are cut,
// "/home/a/" to "/home/a", because callers append "/" and a name; the size test keeps a bare "/"
// whole. No location gives an empty string.
std::string first_location(QStandardPaths::StandardLocation kind)
{
    const QStringList locations = QStandardPaths::standardLocations(kind);
    if (locations.isEmpty())
        return std::string();
    std::string path = locations.first().toUtf8().toStdString();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A stored list: every entry followed by ";".
std::string join_list(const std::vector<std::string>& entries, size_t count)
{
    // Entries a, b, c with a count of 2 give "a;b;"; a count past the end takes the whole list.
    std::string text;
    for (size_t i = 0; i < entries.size() && i < count; ++i)
        text += entries[i] + ";";
    return text;
}

// The text is taken by value because the whitespace pass edits it in place. If nothing is left,
// the list is empty and wz_tokenise is not called.
std::vector<std::string> split_list(std::string text)
{
    wz_elim_whitespace(text, true, true, true, true);
    if (text.empty())
        return {};
    return wz_tokenise(text, ';');
}

std::string list_dump(const std::vector<std::string>& entries)
{
    return join_list(entries, entries.size());
}

} // namespace

WZApplication::WZApplication()
    : WZApplication(0, nullptr, "", "", "", "", "", "", "", "", "", "", "", "", "", "", "")
{
}

WZApplication::WZApplication(int argc, char** argv, const std::string& application, const std::string& title,
                             const std::string& extension, const std::string& release, const std::string& tag,
                             const std::string& date, const std::string& description, const std::string& company,
                             const std::string& domain, const std::string& copyright, const std::string& authors,
                             const std::string& logo, const std::string& email, const std::string& web,
                             const std::string& website)
    : m_foreground(true)
    , m_background(true)
{
    set_defaults(false);
    m_argc = argc;
    // The argument array is kept by pointer, not copied, so it has to outlive this object;
    // setup_parameters reads it later.
    m_argv = argv;
    if (argc > 0 && argv != nullptr && argv[0] != nullptr)
        m_executable = argv[0];
    m_application = application;
    m_title = title;
    m_extension = extension;
    m_release = release;
    m_tag = tag;
    m_date = date;
    m_description = description;
    m_company = company;
    m_domain = domain;
    m_copyright = copyright;
    m_authors = authors;
    m_logo = logo;
    m_email = email;
    m_web = web;
    m_website = website;
    // The false leaves ownership with whoever made the object, so the program may keep it on the
    // stack.
    register_instance(this, false);
    // The standard locations follow the Qt application and organisation
    // names; an empty identity leaves Qt's own names in place.
    if (!m_application.empty())
        QCoreApplication::setApplicationName(QString::fromStdString(m_application));
    if (!m_release.empty())
        QCoreApplication::setApplicationVersion(QString::fromStdString(m_release));
    if (!m_company.empty())
        QCoreApplication::setOrganizationName(QString::fromStdString(m_company));
    if (!m_domain.empty())
        QCoreApplication::setOrganizationDomain(QString::fromStdString(m_domain));
}

// The copy stays out of the singleton slot, so its destructor leaves the parameter store alone.
WZApplication::WZApplication(const WZApplication& other)
    : m_foreground(true)
    , m_background(true)
{
    set_defaults(false);
    *this = other;
}

WZApplication::~WZApplication()
{
    if (get_instance() == this) {
        // The registered application ends the parameter store that its
        // start-up made. The error registry stays: it holds the error
        // codes registered at program load, which later reports still use.
        WZParam::release_instance();
        // Cleared directly, because this object is already being destroyed and the slot would
        // otherwise still point at it. A later wzapplication() then makes an empty application.
        m_object = nullptr;
    }
}

// Registration does not change here, and m_argv is shared as a pointer. A new field has to be
// added here and in operator==, set_defaults and dump, or copies lose it.
WZApplication& WZApplication::operator=(const WZApplication& other)
{
    if (this == &other)
        return *this;
    m_argc = other.m_argc;
    m_argv = other.m_argv;
    m_executable = other.m_executable;
    m_application = other.m_application;
    m_title = other.m_title;
    m_extension = other.m_extension;
    m_release = other.m_release;
    m_tag = other.m_tag;
    m_date = other.m_date;
    m_description = other.m_description;
    m_company = other.m_company;
    m_domain = other.m_domain;
    m_copyright = other.m_copyright;
    m_authors = other.m_authors;
    m_attribution = other.m_attribution;
    m_logo = other.m_logo;
    m_email = other.m_email;
    m_web = other.m_web;
    m_website = other.m_website;
    m_recentFile = other.m_recentFile;
    m_session = other.m_session;
    m_recentWindows = other.m_recentWindows;
    m_foreground = other.m_foreground;
    m_background = other.m_background;
    return *this;
}

namespace {
bool same_stack(const WZPtrArray<WZAppStatusEntry>& a, const WZPtrArray<WZAppStatusEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!(*a[i] == *b[i]))
            return false;
    return true;
}
} // namespace

bool WZApplication::operator==(const WZApplication& other) const
{
    // m_argv is compared as a pointer, so equal arguments held in separate arrays still make two
    // applications differ.
    return m_argc == other.m_argc && m_argv == other.m_argv && m_executable == other.m_executable
           && m_application == other.m_application && m_title == other.m_title && m_extension == other.m_extension
           && m_release == other.m_release && m_tag == other.m_tag && m_date == other.m_date
           && m_description == other.m_description && m_company == other.m_company && m_domain == other.m_domain
           && m_copyright == other.m_copyright && m_authors == other.m_authors && m_attribution == other.m_attribution
           && m_logo == other.m_logo && m_email == other.m_email && m_web == other.m_web && m_website == other.m_website
           && m_recentFile == other.m_recentFile && m_session == other.m_session
           && m_recentWindows == other.m_recentWindows && same_stack(m_foreground, other.m_foreground)
           && same_stack(m_background, other.m_background);
}

void WZApplication::set_defaults(bool)
{
    m_argc = 0;
    m_argv = nullptr;
    for (std::string* text :
         {&m_executable, &m_application, &m_title, &m_extension, &m_release, &m_tag, &m_date, &m_description,
          &m_company, &m_domain, &m_copyright, &m_authors, &m_attribution, &m_logo, &m_email, &m_web, &m_website})
        text->clear();
    m_recentFile.clear();
    m_session.clear();
    m_recentWindows = 0;
    m_foreground.clear();
    m_background.clear();
}

void WZApplication::dump(std::ostream& os, int indent) const
{
    WZDump d("WZApplication", os, indent);
    d.add_entry("m_argc", std::to_string(m_argc));
    const std::pair<const char*, const std::string*> texts[] = {
        {"m_executable", &m_executable},
        {"m_application", &m_application},
        {"m_title", &m_title},
        {"m_extension", &m_extension},
        {"m_release", &m_release},
        {"m_tag", &m_tag},
        {"m_date", &m_date},
        {"m_description", &m_description},
        {"m_company", &m_company},
        {"m_domain", &m_domain},
        {"m_copyright", &m_copyright},
        {"m_authors", &m_authors},
        {"m_logo", &m_logo},
        {"m_email", &m_email},
        {"m_web", &m_web},
        {"m_website", &m_website},
        {"m_attribution", &m_attribution},
    };
    for (const auto& text : texts)
        d.add_entry(text.first, *text.second);
    d.add_entry("m_recentFile", list_dump(m_recentFile));
    d.add_entry("m_session", list_dump(m_session));
    d.add_entry("m_recentWindows", std::to_string(m_recentWindows));
    for (int i = 0; i < m_foreground.size(); ++i) {
        d.write_heading("m_foreground", i);
        m_foreground[i]->dump(os, indent + 1);
    }
    for (int i = 0; i < m_background.size(); ++i) {
        d.write_heading("m_background", i);
        m_background[i]->dump(os, indent + 1);
    }
}

std::ostream& operator<<(std::ostream& os, const WZApplication& app)
{
    app.dump(os, 0);
    return os;
}

// ------------------------------------------------------------ identity

std::string WZApplication::get_release_tag() const
{
    return m_application + "-" + m_release;
}

// Release "2.0.0" of "Maths" gives "Maths-2". A release with none of the separators is kept whole,
// since find_first_of then returns npos and substr takes everything.
std::string WZApplication::get_major_tag() const
{
    return m_application + "-" + m_release.substr(0, m_release.find_first_of(",-."));
}

// "2.13.5" gives 2 * 1000 + 13 = 2013, the third part being ignored. Results sort like the
// releases only while the second part stays below 1000.
int WZApplication::release_to_int(const std::string& release)
{
    const std::vector<std::string> parts = release.empty() ? std::vector<std::string>() : wz_tokenise(release, '.');
    if (parts.empty())
        return 0;
    const int major = wz_string_to_int(parts[0]) * 1000;
    return parts.size() == 1 ? major : major + wz_string_to_int(parts[1]);
}

// ------------------------------------------------------------ folders

std::string WZApplication::get_executable_dir() const
{
    // A name without a folder was found on the search path (or none was
    // given): the running program knows where it lies.
    if (m_executable.find('/') == std::string::npos && QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath().toUtf8().toStdString() + "/";
    return wz_dirname(m_executable);
}

std::string WZApplication::get_resources_dir() const
{
    // Beside the executable in a build folder (and in a copy of one), one
    // level up in an installed bundle.
    const std::string folder = get_executable_dir();
    const std::string beside = wz_clean_pathname(folder + "/Resources", true);
    if (QFileInfo(QString::fromStdString(beside)).isDir())
        return beside;
    // This second place is not tested, so the result can name a folder that does not exist.
    return wz_clean_pathname(folder + "/../Resources", true);
}

std::string WZApplication::get_doc_dir() const
{
    return get_resources_dir() + "/Doc/";
}

std::string WZApplication::get_documents_dir() const
{
    return first_location(QStandardPaths::DocumentsLocation);
}

const std::string WZApplication::C_CloudHostNameTag = "CloudHostName";

std::string WZApplication::get_hostname()
{
    const std::string configured = wzparam()->get_system_value(C_CloudHostNameTag);
    if (!configured.empty())
        return configured;
    return QSysInfo::machineHostName().toUtf8().toStdString();
}

std::string WZApplication::get_config_dir() const
{
    return first_location(QStandardPaths::ConfigLocation);
}

// Qt builds the data and cache locations from the organisation and application names, so the
// answer changes if those names are set later.
std::string WZApplication::get_data_dir() const
{
    return first_location(QStandardPaths::AppDataLocation);
}

std::string WZApplication::get_cache_dir() const
{
    return first_location(QStandardPaths::CacheLocation);
}

std::string WZApplication::get_scratch_dir() const
{
    return get_data_dir() + "/scratch";
}

std::string WZApplication::get_error_log() const
{
    return get_cache_dir() + "/" + m_application + "_error.log";
}

std::string WZApplication::get_performance_log() const
{
    return get_cache_dir() + "/" + m_application + "_performance.log";
}

// ------------------------------------------------------------ recent files

std::string recentTag(const std::string& file)
{
    // The tag depends on the exact text of file, so load_recent finds a bookmark only under the
    // spelling that add_recent received.
    return WZApplication::C_RecentBookmark + WZCrytpo::md5hash(file);
}

// A file already at the head is neither moved nor saved again, but its bookmark is stored on each
// call. Otherwise the insertion may create a duplicate, which save_recent removes: adding b at 0
// to [a, b] gives [b, a, b], then [b, a]. As the first copy survives, a file can move towards the
// front but not back.
int WZApplication::add_recent(const std::string& file, int position)
{
    if (m_recentFile.empty() || m_recentFile.front() != file) {
        const int size = static_cast<int>(m_recentFile.size());
        // With 2 files, positions 0 to 2 are used as given, 2 appending, while -1 and 3 both
        // become 0. That keeps begin() + at a valid insertion point.
        const int at = position < 0 || position > size ? 0 : position;
        m_recentFile.insert(m_recentFile.begin() + at, file);
        const int saved = WZ_PASS_ON(save_recent());
        if (iswzwarn(saved))
            return saved;
    }
    const int stored = WZ_PASS_ON(store_security_bookmark(recentTag(file), file));
    if (iswzwarn(stored))
        return stored;
    return WZErrC_ok;
}

// The list in memory keeps its distinct files in order; only the stored text is cut to ten. The
// result is WZErrC_ok even when storing failed, which lets add_recent go on to the bookmark.
int WZApplication::save_recent()
{
    std::vector<std::string> unique;
    for (const std::string& file : m_recentFile)
        if (std::find(unique.begin(), unique.end(), file) == unique.end())
            unique.push_back(file);
    m_recentFile = unique;
    // A recent list that could not be stored (a full disk) costs nothing but
    // the list: its failure goes to the log, and no record of it is left
    // pending for a later step to tell as its own.
    (void)get_wzerror()->handle_last_warning(
        WZ_CATCH_VALUE(wzparam()->set_system_value(C_LastDBFile, join_list(m_recentFile, C_MaxRecentFiles))));
    return WZErrC_ok;
}

// Replaces both lists and the window count from the store, so it belongs after setup_parameters,
// which replaces that store. start does not call it.
int WZApplication::load_recent()
{
    WZParam* param = wzparam();
    m_session = split_list(param->get_system_value(C_LastSession));
    m_recentFile = split_list(param->get_system_value(C_LastDBFile));
    m_recentWindows = wz_string_to_int(param->get_system_value(C_NumLastFiles), 1);
    // Access is regained for the session's files when there are any, otherwise for the recent
    // files, the same preference as in get_first_file.
    for (const std::string& file : m_session.empty() ? m_recentFile : m_session)
        (void)access_security_bookmark(recentTag(file)); // a location not regained fails when it is opened
    return WZErrC_ok;
}

// The session is cut from the head of the recent list, so the open files have to stand there: [a,
// b, c] with a count of 2 gives "a;b;". A count of 0 or less gives an empty session. The window
// count is stored even without the session, but m_recentWindows keeps its old value until
// load_recent.
void WZApplication::record_open_windows(int count, bool saveSession)
{
    WZParam* param = wzparam();
    if (saveSession) {
        const std::string session = join_list(m_recentFile, count > 0 ? static_cast<size_t>(count) : 0);
        param->set_system_value(C_LastSession, session);
        m_session = split_list(session);
    }
    param->set_system_value(C_NumLastFiles, std::to_string(count));
}

void WZApplication::clear_session()
{
    // Only the stored session is overwritten; m_session keeps its files, and get_first_file uses
    // them, until load_recent or record_open_windows sets it again.
    wzparam()->set_system_value(C_LastSession, C_WZEmptyString);
}

std::string WZApplication::get_first_file() const
{
    if (!m_session.empty())
        return m_session.front();
    if (!m_recentFile.empty())
        return m_recentFile.front();
    return std::string();
}

// ------------------------------------------------------------ status stacks

void WZApplication::push_status(const std::string& text, double percentage, bool foreground, int delay)
{
    // Popping first moves a repeated text to the top with its new percentage and delay. The call
    // is virtual, so an override of pop_status also sees each push.
    pop_status(text, foreground);
    (foreground ? m_foreground : m_background).push_back(new WZAppStatusEntry(text, percentage, delay));
}

void WZApplication::pop_status(const std::string& text, bool foreground)
{
    WZPtrArray<WZAppStatusEntry>& stack = foreground ? m_foreground : m_background;
    // Walks from the top down, so removing entry i leaves the indexes still to be visited
    // unchanged.
    for (int i = stack.size() - 1; i >= 0; --i)
        if (stack[i]->get_status() == text)
            stack.remove(i);
}

// The earliest due time decides whether anything is shown, but the top entry decides what. With A
// due and B above it not yet due, B's text is returned.
std::string WZApplication::foreground_status() const
{
    if (m_foreground.empty())
        return std::string();
    const WZDate now = WZDateUtils::unow();
    // Starts later than now, so the test below finds nothing due unless an entry is.
    WZDate earliest = now + WZDuration(1);
    for (int i = 0; i < m_foreground.size(); ++i)
        if (m_foreground[i]->get_show_at() < earliest)
            earliest = m_foreground[i]->get_show_at();
    if (earliest > now)
        return std::string();
    return m_foreground[m_foreground.size() - 1]->get_status();
}

double WZApplication::status_percentage(const std::string& text, bool foreground) const
{
    const WZPtrArray<WZAppStatusEntry>& stack = foreground ? m_foreground : m_background;
    for (int i = 0; i < stack.size(); ++i)
        if (stack[i]->get_status() == text)
            return stack[i]->get_percentage();
    return 100;
}

// ------------------------------------------------------------ start-up

int WZApplication::make_config_dir() const
{
    // Both set-up steps call this, so the folder is made even if a derived class replaces
    // setup_error.
    return WZ_PASS_ON(wz_create_dir(get_config_dir(), true));
}

// An error registry made earlier is kept and receives the handlers. A second call would add both
// handlers again, so this should run once per process.
int WZApplication::setup_error()
{
    if (WZError::get_instance() == nullptr)
        WZError::register_instance(new WZError(m_application, m_tag, m_company), true);
    WZError* error = get_wzerror();
    // The log lives in the cache folder, which nothing else makes before
    // the first record; without it a first run would log nothing. The
    // folder also holds the undo index and base and the lock files, so it
    // is made durably.
    const int cache = WZ_PASS_ON(wz_create_dir(get_cache_dir(), true));
    if (iswzwarn(cache))
        return cache;
    error->add_handler(new WZErrHandlerLogfile(get_error_log(), true, true, true, true));
    error->add_handler(new WZErrHandlerStream(std::cerr, false, true, true, true));
    error->set_stream(nullptr, WZErrSeverityWarnUser);
    const int config = WZ_PASS_ON(make_config_dir());
    if (iswzwarn(config))
        return config;
    return WZErrC_ok;
}

int WZApplication::setup_parameters()
{
    const int config = WZ_PASS_ON(make_config_dir());
    if (iswzwarn(config))
        return config;

    // Whatever parameter store exists is replaced, owned or not.
    WZParam* old = WZParam::get_instance();
    // Read before release_instance gives up the slot. The release ends an owned store, so only one
    // registered without ownership is deleted by hand; doing both would delete it twice.
    const bool managed = WZParam::is_managed();
    WZParam::release_instance();
    if (old != nullptr && !managed)
        delete old;
    WZParam* param = new WZParam(m_argc, m_argv, m_application, m_release, m_description, m_company, m_authors, m_date,
                                 get_release_tag(), m_tag);
    WZParam::register_instance(param, true);

    WZParamCmdLine cmdline;
    cmdline.add_help_options();
    cmdline.add_version_options();
    WZParamFile configFile(param->default_user_config(), true);
    // The store is already registered here, so an override may use wzparam(). The command line and
    // file objects are still local and have to be filled before they are handed over below.
    const int own = WZ_PASS_ON(parameters(*param, cmdline, configFile));
    if (iswzwarn(own))
        return own;
    param->set_cmdline(cmdline);
    param->add_config_file(configFile);
    return WZ_PASS_ON(wzparam()->parse(&std::cout));
}

// A warning returned by an override ends setup_parameters before anything is parsed.
int WZApplication::parameters(WZParam&, WZParamCmdLine&, WZParamFile&)
{
    return WZErrC_ok;
}

int WZApplication::run()
{
    return WZErrC_ok;
}

int WZApplication::start()
{
    // A failed set-up step is told to the user on standard output and then returned; a failure in
    // run goes to the caller without that message.
    const auto failed = [](int value) {
        std::cout << wzuserinfo_get() << std::endl;
        return value;
    };
    int value = WZ_CATCH_VALUE(setup_error());
    if (iswzwarn(value))
        return failed(value);
    value = WZ_CATCH_VALUE(setup_parameters());
    if (iswzwarn(value))
        return failed(value);
    // A printing option ends the program normally: run is skipped and WZErrC_ok is returned, so
    // the caller does not see the shutdown code.
    if (value != WZErrC_okShutdown) {
        wzlocale()->read_config();
        const int ran = WZ_PASS_ON(run());
        if (iswzwarn(ran))
            return ran;
    }
    return WZErrC_ok;
}

// The program's own application has to be constructed before the first call, or callers get an
// empty one that nothing here deletes.
WZApplication* wzapplication()
{
    if (WZApplication::get_instance() == nullptr)
        new WZApplication(); // registers itself, not owned by the slot
    return WZApplication::get_instance();
}

// setlocale changes the whole process and can race with other threads that use the locale, so call
// this before starting them.
void WZApplication::use_c_numbers()
{
    std::setlocale(LC_NUMERIC, "C");
}
