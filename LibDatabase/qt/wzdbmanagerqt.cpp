/*
 * Sets up and tears down a document window, opens its first file and decides when timed updates
 * become due. User input seen by an application-wide event filter restarts a single-shot idle
 * timer; its expiry marks an update as due and starts the periodic timer, which marks further
 * ones. The slots here just raise that flag, and the update work itself is done elsewhere. Changes
 * of application state save the document or pause the cycle. The constructor must run before
 * start, which records the periods, shows the window and then loads the file.
 */
#include "LibDatabase/qt/wzdbmanagerqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/qt/wzdbmanagerqtprivate.h"
#include "LibDatabase/qt/wzscriptprompterqt.h"
#include "LibDatabase/qt/wzscriptstripqt.h"
#include "LibGui/qt/wzpageintroqt.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzqtapp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

WZDBManagerQt::WZDBManagerQt(WZDatabase& db, QWidget* parent)
    : WZMainWindowQt(parent)
    , WZDBManager(db)
    , impl(new Private(db))
    , m_db(db)
    , m_newWindowFlag(true)
    , m_id(-1)
    , m_updatePeriod(10000)
    , m_recalcPeriod(300000)
    , m_uiPause(false)
    , m_fullRecalcPending(false)
    , m_updateDue(false)
{
    // Needs the member initialisers above to have run, because it copies m_updatePeriod into the
    // periodic timer.
    set_defaults(false);
    // The strip is made on the first wait: a document without scripts
    // builds none.
    const QPointer<WZDBManagerQt> window = this;
    // The replaced hook is kept so that the destructor can put it back. The lambda holds a
    // QPointer, not a bare pointer, so a call after the window has gone does nothing. An end of
    // waiting is ignored while no strip exists, since there is nothing to hide.
    impl->m_previousWaitHook = WZScriptWorker::set_wait_hook([window](bool waiting) {
        if (window && (waiting || window->impl->m_scriptStrip != nullptr))
            window->get_script_strip().set_waiting(waiting);
    });
    if (has_wzapplicationqt()) {
        wzapplicationqt()->add_window(this);
        QCoreApplication* qtApp = QCoreApplication::instance();
        // Installed on the application object, the filter sees the events of every object in the
        // main thread, so input in a dialog also counts as user activity.
        qtApp->installEventFilter(this);
        if (QGuiApplication* guiApp = qobject_cast<QGuiApplication*>(qtApp))
            connect(guiApp, &QGuiApplication::applicationStateChanged, this, &WZDBManagerQt::app_state_changed);
        // Whatever ends the event loop (Quit, an error dialog, a signal to
        // end the process), the file is put away first.
        connect(qtApp, &QCoreApplication::aboutToQuit, this, &WZDBManagerQt::loop_ended);
    }
}

WZDBManagerQt::~WZDBManagerQt()
{
    // The hook goes back while impl still exists. The QPointer turns null later, in the base class
    // destructors, so a hook left in place could reach a freed impl.
    WZScriptWorker::set_wait_hook(std::move(impl->m_previousWaitHook));
    // A tour opened after this window has gone must not reach its document.
    if (WZPageIntroQt::get_database() == &m_db)
        WZPageIntroQt::set_database(nullptr);
    if (has_wzapplicationqt()) {
        // The filter uses impl's timer, so it has to be detached before the members are destroyed.
        QCoreApplication::instance()->removeEventFilter(this);
        wzapplicationqt()->remove_window(this);
    }
}

// The argument is ignored. Intervals, timer modes and flags are set here, but no timer is started.
void WZDBManagerQt::set_defaults(bool)
{
    impl->m_notify.set_defaults(true);
    impl->m_interactTimer.setSingleShot(true);
    impl->m_validateSpecs = true;
    impl->m_specErrors = false;
    impl->m_validateQueries = true;
    impl->m_queryErrors = false;
    impl->m_periodicPaused = false;
    impl->m_inUpdate = false;
    impl->m_pollInterval = C_PollMs;
    impl->m_periodicTimer.setTimerType(Qt::CoarseTimer);
    impl->m_periodicTimer.setSingleShot(false);
    impl->m_periodicTimer.setInterval(m_updatePeriod);
    impl->m_recalcTimer.setTimerType(Qt::CoarseTimer);
    impl->m_recalcTimer.setSingleShot(true);
    impl->m_pollTimer.setTimerType(Qt::CoarseTimer);
    impl->m_pollTimer.setSingleShot(true);
    impl->m_pollTimer.setInterval(C_PollMs);
    impl->m_interactTimer.setInterval(C_UserInteractionTimeout * 1000);
    // Earlier connections to this window are dropped first, so that calling this again does not
    // make each timeout run its slot twice.
    disconnect(&impl->m_periodicTimer, nullptr, this, nullptr);
    disconnect(&impl->m_pollTimer, nullptr, this, nullptr);
    disconnect(&impl->m_interactTimer, nullptr, this, nullptr);
    // Queued connections let the slot run from a later pass of the event loop instead of inside
    // the timer's own signal.
    connect(&impl->m_periodicTimer, &QTimer::timeout, this, &WZDBManagerQt::periodic_timer_expired,
            Qt::QueuedConnection);
    connect(&impl->m_pollTimer, &QTimer::timeout, this, &WZDBManagerQt::frequent_timer_expired, Qt::QueuedConnection);
    connect(&impl->m_interactTimer, &QTimer::timeout, this, &WZDBManagerQt::interact_timer_expired,
            Qt::QueuedConnection);
}

void WZDBManagerQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBManagerQt", os, indent);
    d.add_entry("m_id", std::to_string(m_id));
    d.write_heading("Base Class");
    WZMainWindowQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDBManagerQt& window)
{
    window.dump(os, 1);
    return os;
}

// Runs show, title and load in that order, and a warning from any of them ends the start early and
// is returned to the caller.
int WZDBManagerQt::start(const std::string& file, bool flag, int updatePeriod, int recalcPeriod,
                         const std::string& defaultName, int id)
{
    // The prompts of the document's scripts show the input dialogs.
    WZScriptPrompterQt::install_default();
    m_newWindowFlag = flag;
    m_updatePeriod = updatePeriod;
    m_recalcPeriod = recalcPeriod;
    m_id = id;
    m_defaultName = defaultName;
    // A period of zero or less leaves the timer's former interval in place; interact_timer_expired
    // then never starts the periodic timer.
    if (m_updatePeriod > 0)
        impl->m_periodicTimer.setInterval(m_updatePeriod);
    // With no file named and no recent file the first document is the
    // application's own default file, which the load overlay looks for;
    // defaultName is only what File New proposes.
    m_startFile = file;
    // The result goes to do_load as its create argument, so a file that does not exist yet is made
    // instead of opened.
    const bool isNew = WZDBManager::get_filename(m_startFile, "", false);
    int value = WZ_PASS_ON(WZMainWindowQt::show_dialog());
    if (iswzwarn(value))
        return value;
    value = WZ_PASS_ON(set_window_title());
    if (iswzwarn(value))
        return value;
    value = WZ_PASS_ON(do_load(m_startFile, "", isNew, true));
    if (iswzwarn(value))
        return value;
    return WZErrC_ok;
}

bool WZDBManagerQt::is_loaded() const
{
    return m_db.is_loaded();
}

WZDBClipboardQt& WZDBManagerQt::get_clipboard()
{
    return impl->m_clipboard;
}

// This and the next two accessors return the same list object under different types, so a change
// made through one shows in the others.
const WZNotifyList& WZDBManagerQt::get_notify() const
{
    return impl->m_notify;
}

WZNotifyList& WZDBManagerQt::edit_notify()
{
    return impl->m_notify;
}

WZNotifyListQt& WZDBManagerQt::get_notify_widget()
{
    return impl->m_notify;
}

WZNotesToolbarQt* WZDBManagerQt::get_notes_toolbar() const
{
    return impl->m_notesToolbar;
}

WZScriptStripQt& WZDBManagerQt::get_script_strip()
{
    // The window is the strip's parent and so owns it. It is hidden straight after being added,
    // because a new strip has no wait to show yet.
    if (impl->m_scriptStrip == nullptr) {
        impl->m_scriptStrip = new WZScriptStripQt(this);
        addToolBar(Qt::TopToolBarArea, impl->m_scriptStrip);
        impl->m_scriptStrip->hide();
    }
    return *impl->m_scriptStrip;
}

bool WZDBManagerQt::stop_script()
{
    // Tests the pointer instead of calling get_script_strip, so that asking to stop never builds a
    // strip; without one the answer is false.
    return impl->m_scriptStrip != nullptr && impl->m_scriptStrip->stop_for_end();
}

QTimer& WZDBManagerQt::get_periodic_timer()
{
    return impl->m_periodicTimer;
}

QTimer& WZDBManagerQt::get_poll_timer()
{
    return impl->m_pollTimer;
}

QTimer& WZDBManagerQt::get_recalc_timer()
{
    return impl->m_recalcTimer;
}

QTimer& WZDBManagerQt::get_interact_timer()
{
    return impl->m_interactTimer;
}

void WZDBManagerQt::pause_periodic_update(bool pause)
{
    // Just a flag: the timers keep running, so lifting the pause needs no restart.
    impl->m_periodicPaused = pause;
}

bool WZDBManagerQt::get_periodic_paused() const
{
    return impl->m_periodicPaused;
}

int WZDBManagerQt::set_window_title()
{
    WZApplication* app = wzapplication();
    const std::string& path = get_dbname();
    std::string title;
    if (path.empty()) {
        title = app->get_application();
    } else {
        const std::string dataDir = app->get_data_dir();
        // The prefix must end at a folder boundary. With data folder "/home/a/data", the path
        // "/home/a/data/x.db" counts as inside, but "/home/a/database.db" does not, since the
        // character after the 12 matching ones is 'b', not '/'. The size test comes before the
        // index, and a data folder that already ends in '/' needs no further separator.
        const bool inDataDir = !dataDir.empty() && path.compare(0, dataDir.size(), dataDir) == 0
                               && (path.size() == dataDir.size() || path[dataDir.size()] == '/'
                                   || dataDir.back() == '/');
        title = inDataDir ? wz_filename(path) : path;
    }
    setWindowTitle(QString::fromStdString(title));
    return WZErrC_ok;
}

bool WZDBManagerQt::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::Gesture:
        // Starting a running timer restarts it, so it expires 15 seconds after the last input, not
        // the first.
        impl->m_interactTimer.start(C_UserInteractionTimeout * 1000);
        break;
    default:
        break;
    }
    // The base implementation returns false, so the event still reaches its target; the filter
    // observes and consumes nothing.
    return QObject::eventFilter(watched, event);
}

void WZDBManagerQt::interact_timer_expired()
{
    m_updateDue = true;
    // Restarting counts the period from the moment the user became idle. With a period of 10000
    // ms, updates become due 15, 25 and 35 seconds after the last input.
    if (m_updatePeriod > 0)
        impl->m_periodicTimer.start(m_updatePeriod);
}

void WZDBManagerQt::periodic_timer_expired()
{
    m_updateDue = true;
}

void WZDBManagerQt::app_state_changed(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        impl->m_interactTimer.start(C_UserInteractionTimeout * 1000);
        pause_periodic_update(false);
        break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationInactive:
        // Not in the middle of document code's changes, nor of a load's
        // reads (the window lets events through while it waits for them):
        // the next cycle saves. A document kept in its journal at the
        // window's end is saved no more.
        if (WZScriptWorker::busy() || WZDBReadPace::pacing() || impl->m_keptInJournal)
            break;
        // A failure is told as the cycle's autosave tells it, and the
        // cycle goes on.
        (void)tell_failure(WZ_CATCH_VALUE(autosave_beside(false)), /*once=*/true);
        pause_periodic_update(false);
        break;
    case Qt::ApplicationSuspended:
        // The pause is set before the checks, so it holds even when no document is loaded or the
        // save is skipped. It lasts until a later state change clears it.
        pause_periodic_update(true);
        // For a document kept in its journal, the cleaning below must not run either, as the
        // journal holds its unsaved changes.
        if (!m_db.is_loaded() || WZScriptWorker::busy() || WZDBReadPace::pacing() || impl->m_keptInJournal)
            break;
        // Saves directly, not through autosave_beside, whose files may still be in the making on
        // another thread when this handler returns.
        if (m_db.needs_save()) {
            // The journal stays unless the save went through: it holds
            // what a failed save could not write.
            (void)tell_failure(WZ_CATCH_VALUE(m_db.save(false, false, false)), /*once=*/true);
            // Asks the document again whether changes remain, since the save's result has already
            // been used up by tell_failure.
            if (!m_db.needs_save())
                wzhandle_error(WZ_CATCH_VALUE(m_db.clean_intermediate(false, true)), 3);
        } else {
            wzhandle_error(WZ_CATCH_VALUE(m_db.clean_intermediate(false, true)), 3);
        }
        break;
    }
}

void WZDBManagerQt::gui_started()
{
    // A slot has no caller to hand a status to, so a failure of the display_started hook is dealt
    // with here.
    wzhandle_error(WZ_CATCH_VALUE(display_started()), 2);
}

int WZDBManagerQt::new_window(const std::string&, bool, WZDBManagerQt*& window) const
{
    // The pointer is cleared so that the caller never reads a stale window. The base opens no
    // second window and reports a cancel, in line with multiple_windows returning false.
    window = nullptr;
    return WZErrC_okCancel;
}

// Like the hooks below, this does nothing and reports success, so a derived window overrides just
// those it needs and has no base work to call.
int WZDBManagerQt::update_calcs()
{
    return WZErrC_ok;
}

int WZDBManagerQt::generate_notify(WZNotifyList&)
{
    return WZErrC_ok;
}

int WZDBManagerQt::activate_notify(int)
{
    return WZErrC_ok;
}

int WZDBManagerQt::select_notify(const WZIdList&)
{
    return WZErrC_ok;
}

int WZDBManagerQt::context_notify(const QPoint&, const WZId&)
{
    return WZErrC_ok;
}

int WZDBManagerQt::display_started()
{
    return WZErrC_ok;
}

int WZDBManagerQt::url_called(const std::string&, const std::string&, const WZTagValue&)
{
    return WZErrC_ok;
}
