/*
 * Runs the Qt side of the application: it starts the event loop, performs the set-up steps inside
 * it, keeps the list of open windows and passes status changes and URL calls on to them. start()
 * queues app_started and blocks in the loop; app_started either ends the loop with an exit code or
 * goes on to run(). A URL that arrives before the first window is loaded waits in m_pendingUrl
 * until handle_pending_url delivers it.
 */
#include "LibGui/qt/wzapplicationqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/values/wztagvalue.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateslot.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzqtapp.h"
#include "LibObject/object/wzid.h"
#include "LibObject/object/wzidlist.h"

#include <QDesktopServices>
#include <QMetaType>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

// Has to stand at global scope and before the qRegisterMetaType calls below, which need these
// declarations.
Q_DECLARE_METATYPE(WZDate)
Q_DECLARE_METATYPE(WZDateSlot)
Q_DECLARE_METATYPE(std::string)

namespace {
// The start-up step runs this long into the event loop, so that the
// loop is running (and the desktop's file-open requests delivered) first.
const int C_StartupDelayMs = 100;
} // namespace

WZApplicationQt::WZApplicationQt(int argc, char** argv, WZQtApp& app, const std::string& application,
                                 const std::string& title, const std::string& extension, const std::string& release,
                                 const std::string& tag, const std::string& date, const std::string& description,
                                 const std::string& company, const std::string& domain, const std::string& copyright,
                                 const std::string& authors, const std::string& logo, const std::string& email,
                                 const std::string& web, const std::string& website)
    : QObject(nullptr)
    , WZApplication(argc, argv, application, title, extension, release, tag, date, description, company, domain,
                    copyright, authors, logo, email, web, website)
    , m_qtApp(&app)
    , m_windows(false)
{
    // Queued connections look argument types up by the name spelled in the signal or slot, hence
    // "string" for std::string.
    qRegisterMetaType<WZId>("WZId");
    qRegisterMetaType<WZIdList>("WZIdList");
    qRegisterMetaType<WZDate>("WZDate");
    qRegisterMetaType<WZDateSlot>("WZDateSlot");
    qRegisterMetaType<std::string>("string");
    set_defaults(false);
    app.set_app(this);
}

WZApplicationQt::~WZApplicationQt()
{
    // Detaches only itself: if another application object has been set in the meantime, it stays
    // in place.
    if (m_qtApp->get_app() == this)
        m_qtApp->set_app(nullptr);
    m_pendingUrl.clear();
    m_windows.clear();
}

// With all false only this class's own value is reset, as the constructor needs right after the
// base class was built. The window list is not touched in either case.
void WZApplicationQt::set_defaults(bool all)
{
    if (all)
        WZApplication::set_defaults(true);
    m_pendingUrl.clear();
}

void WZApplicationQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZApplicationQt", os, indent);
    d.write_heading("Base Class");
    WZApplication::dump(os, indent + 1);
}

int WZApplicationQt::setup_error()
{
    return WZ_PASS_ON(WZApplication::setup_error());
}

int WZApplicationQt::start()
{
    // Queued before exec(), which blocks until the loop ends. The set-up cannot simply run first,
    // because QCoreApplication::exit() has no effect while no loop is running.
    QTimer::singleShot(C_StartupDelayMs, this, &WZApplicationQt::app_started);
    // The loop ends with the value of the failure that closed it, whose
    // record is pending and gets this place, or with an exit code that no
    // record stands for, which is returned as it is.
    int code = WZErrC_ok;
    const int passed = WZ_PASS_ON(code = QApplication::exec());
    if (!iswzwarn(code))
        return WZErrC_ok;
    return get_wzerror()->is_error() ? passed : code;
}

void WZApplicationQt::app_started()
{
    int value = WZ_CATCH_VALUE(setup_error());
    // The parameters are looked at only once error handling is set up; a failure of either step
    // ends in the same branch below.
    if (!iswzwarn(value))
        value = WZ_CATCH_VALUE(setup_parameters());
    if (iswzwarn(value)) {
        // No window is open yet: the dialog shows the failure and the loop
        // ends with its value; the record stays pending for the entry.
        if (const WZErrDetails* pending = get_wzerror()->error_details())
            WZErrorQt::start(*pending, WZErrSeverityWarning, nullptr);
        const int code = get_wzerror()->is_error() ? wzerrorvalue() : value;
        QCoreApplication::exit(code);
        return;
    }
    // A wanted end, not a failure: the loop stops with a plain WZErrC_ok and run() is not reached.
    if (value == WZErrC_okShutdown) {
        QCoreApplication::exit(WZErrC_ok);
        return;
    }
    wzlocale()->read_config();
    const int ran = WZ_CATCH_VALUE(run());
    // Unlike a set-up failure, a failure of run() does not make this function end the loop.
    wzhandle_error(ran, 2);
}

void WZApplicationQt::url_scheme(const QUrl& url)
{
    WZMainWindowQt* primary = get_window_no(0);
    // There is one slot only, so a later URL replaces one that is still waiting.
    if (primary == nullptr || !primary->is_loaded()) {
        m_pendingUrl = url.toString().toUtf8().toStdString();
        return;
    }
    const std::string s = QUrl::fromPercentEncoding(url.toString().toUtf8()).toUtf8().toStdString();
    const size_t scheme = s.find("://");
    if (scheme == std::string::npos)
        return;
    const size_t start = scheme + 3;
    size_t split = s.find('/', start);
    if (split == std::string::npos)
        split = s.find('?', start);
    if (split == std::string::npos)
        return;
    WZTagValue tags;
    // Read from the URL itself and not from the decoded s, so that an encoded ampersand inside a
    // value does not start a new item.
    for (const auto& item : QUrlQuery(url).queryItems())
        tags.set(item.first.toUtf8().toStdString(), item.second.toUtf8().toStdString());
    // The window's answer is not looked at: a URL call has no one to report to.
    primary->url_called(s.substr(start, split - start), s.substr(split + 1), tags);
}

int WZApplicationQt::handle_pending_url()
{
    if (!m_pendingUrl.empty()) {
        const QUrl url(QString::fromStdString(m_pendingUrl));
        // Cleared before the call, because url_scheme stores the URL again if the window is still
        // not loaded; clearing afterwards would lose it.
        m_pendingUrl.clear();
        url_scheme(url);
    }
    return WZErrC_ok;
}

int WZApplicationQt::setup_url_handler(const std::string& scheme)
{
    // Qt finds the slot by this string at run time, so renaming url_scheme without changing it
    // here still compiles but breaks the delivery.
    QDesktopServices::setUrlHandler(QString::fromStdString(scheme), this, "url_scheme");
    return WZErrC_ok;
}

int WZApplicationQt::check_file_url(std::string& text)
{
    const QString prefix = QString::fromStdString((get_application() + "://"));
    if (QString::fromStdString(text).startsWith(prefix, Qt::CaseInsensitive)) {
        m_pendingUrl = text;
        text.clear();
    }
    return WZErrC_ok;
}

QWidget* WZApplicationQt::primary_window() const
{
    return get_window_no(0);
}

WZMainWindowQt* WZApplicationQt::get_window_no(int index) const
{
    // An index out of range gives null, which url_scheme relies on when no window is open.
    return index >= 0 && index < m_windows.size() ? m_windows[index] : nullptr;
}

WZMainWindowQt* WZApplicationQt::get_window_id(int id) const
{
    for (int i = 0; i < m_windows.size(); ++i)
        if (m_windows[i]->get_id() == id)
            return m_windows[i];
    return nullptr;
}

WZMainWindowQt* WZApplicationQt::get_window_db(const WZDatabase& db) const
{
    for (int i = 0; i < m_windows.size(); ++i)
        if (m_windows[i]->get_document_db() == &db)
            return m_windows[i];
    return nullptr;
}

int WZApplicationQt::add_window(WZMainWindowQt* window)
{
    m_windows.push_back(window);
    return WZErrC_ok;
}

int WZApplicationQt::remove_window(WZMainWindowQt* window)
{
    // Runs backwards so that a removal does not shift entries still to be checked. It goes on
    // after a match, since add_window does not keep duplicates out.
    for (int i = m_windows.size() - 1; i >= 0; --i)
        if (m_windows[i] == window)
            m_windows.remove(i);
    return WZErrC_ok;
}

void WZApplicationQt::push_status(const std::string& text, double percentage, bool foreground, int delay)
{
    // app_status() carries no arguments, so the base class has to take the new status before the
    // windows are told.
    WZApplication::push_status(text, percentage, foreground, delay);
    for (int i = 0; i < m_windows.size(); ++i)
        m_windows[i]->app_status();
}

void WZApplicationQt::pop_status(const std::string& text, bool foreground)
{
    WZApplication::pop_status(text, foreground);
    for (int i = 0; i < m_windows.size(); ++i)
        m_windows[i]->app_status();
}

bool has_wzapplicationqt()
{
    // False both without an instance and for an application of another class; unlike
    // wzapplicationqt() it reports no error then.
    return dynamic_cast<WZApplicationQt*>(WZApplication::get_instance()) != nullptr;
}

WZApplicationQt* wzapplicationqt()
{
    WZApplicationQt* app = dynamic_cast<WZApplicationQt*>(wzapplication());
    if (app == nullptr)
        wzerror(WZErrC_NullSingleton, wzlocation(__FILE__, __LINE__), "Missing WZApplicationQt");
    return app;
}
