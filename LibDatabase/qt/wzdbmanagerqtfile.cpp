// The file life cycle of a document window: new, open, load, import,
// close, quit and the end of the event loop.
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/application/wzendrequest.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzdbimportqt.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDatabase/qt/wzdbmanagerqtprivate.h"
#include "LibDatabase/qt/wzdbstepthreadqt.h"
#include "LibDatabase/qt/wzdbunloadqt.h"
#include "LibDatabase/qt/wzscriptstripqt.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzwindowholdqt.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

namespace {

// The name with the application's data-file extension, added when it has
// another one or none.
std::string with_extension(const std::string& name)
{
    const std::string& extension = wzapplication()->get_extension();
    return wz_extension(name) == extension ? name : name + extension;
}

} // namespace

int WZDBManagerQt::lock(const std::string& file, bool force)
{
    const int locked = WZ_PASS_ON(impl->m_lockFile.lock(file, force));
    if (iswzwarn(locked))
        return locked;
    if (locked == WZErrC_ok || WZWindow::is_mobile())
        return WZErrC_ok;
    return WZErrC_FileOpen;
}

int WZDBManagerQt::unlock()
{
    impl->m_lockFile.unlock();
    return WZErrC_ok;
}

int WZDBManagerQt::user_create(const std::string& title, const std::string& filter, const std::string& defaultPath,
                               bool allowLoaded)
{
    if (m_db.is_loaded() && !multiple_windows() && !allowLoaded) {
        WZMessageBoxQt::information("File Already Loaded", "There is already a file loaded.", this);
        return WZErrC_ok;
    }
    WZ_RETURN_ON_WARN(WZFileSelectQt::get_save_file(title, defaultPath, filter, WZWindow::is_mobile(),
                                                    mkslot("1file_new_selected( string )"), this));
    return WZErrC_ok;
}

int WZDBManagerQt::user_open(const std::string& title, const std::string& filter, bool allowLoaded)
{
    if (m_db.is_loaded() && !multiple_windows() && !allowLoaded) {
        WZMessageBoxQt::information("File Already Loaded", "There is already a file loaded.", this);
        return WZErrC_ok;
    }
    WZ_RETURN_ON_WARN(WZFileSelectQt::get_open_file(title, wzapplication()->get_data_dir(), filter, false,
                                                    WZWindow::is_mobile(), mkslot("1file_open_selected( string )"),
                                                    this));
    return WZErrC_ok;
}

int WZDBManagerQt::user_import(const std::string& title, const std::string& filter, bool ask, bool replace)
{
    return WZ_PASS_ON(WZDBImportQt::start_import(m_db, title, filter, ask, replace, *this,
                                                 mkslot("1db_complete( string )"), mkslot("1db_cancelled()"),
                                                 mkslot("1db_cancelled()")));
}

bool WZDBManagerQt::needs_save() const
{
    return m_db.is_loaded() && m_db.needs_save();
}

int WZDBManagerQt::do_load(const std::string& file, const std::string& fallback, bool create, bool unloadFirst)
{
    return WZ_PASS_ON(WZDBLoadQt::start_load(m_db, file, fallback, create, unloadFirst, *this,
                                             mkslot("1db_loaded( string )"), mkslot("1db_failed()"),
                                             mkslot("1db_cancelled()")));
}

int WZDBManagerQt::do_create(const std::string& file)
{
    // A window creates a file only while it has none.
    if (m_db.is_loaded() || file.empty())
        return WZErrC_ok;
    return WZ_PASS_ON(WZDBLoadQt::start_create(m_db, file, "", false, *this, mkslot("1db_loaded( string )"),
                                               mkslot("1db_failed()"), mkslot("1db_cancelled()")));
}

int WZDBManagerQt::unload_now()
{
    // A document kept in its journal is never unloaded: that would delete
    // the journal, which holds the changes no save could write.
    if (m_db.is_loaded() && !impl->m_keptInJournal) {
        // A recent list the settings file cannot take (a full disk) only
        // misses the file: recorded for the log, and the document closes.
        (void)get_wzerror()->handle_last_warning(WZ_CATCH_VALUE(wzapplication()->add_recent(m_db.get_filename(), -1)));
        WZ_RETURN_ON_WARN(m_db.stop_recalc_thread());
        WZ_RETURN_ON_WARN(m_db.unload());
    }
    impl->m_lockFile.unlock();
    return WZErrC_ok;
}

int WZDBManagerQt::do_unload()
{
    WZ_RETURN_ON_WARN(unload_now());
    impl->m_notify.reset();
    WZ_RETURN_ON_WARN(set_window_title());
    return WZErrC_ok;
}

int WZDBManagerQt::do_unload(bool wait, bool ending, const WZSlotQt& completion, const WZSlotQt& cancellation)
{
    if (!m_db.is_loaded()) {
        impl->m_lockFile.unlock();
        return WZErrC_ok;
    }
    if (impl->m_openingEnded || impl->m_keptInJournal)
        return WZ_PASS_ON(unload_silently());
    if (m_db.needs_save() || m_db.needs_push()) {
        auto* overlay = new WZDBUnloadQt(m_db, *this, wait, ending);
        // Queued: with autosave on the overlay finishes before this returns,
        // often inside a close event, where the completion's close() would
        // be refused and the window would stay open.
        WZ_RETURN_ON_WARN(completion.connect(overlay, "2unload_complete()", Qt::QueuedConnection));
        WZ_RETURN_ON_WARN(cancellation.connect(overlay, "2unload_cancelled()", Qt::QueuedConnection));
        WZ_RETURN_ON_WARN(cancellation.connect(overlay, "2unload_failed()", Qt::QueuedConnection));
        overlay->step1();
        return WZErrC_okCancel;
    }
    const int unloaded = WZ_CATCH_VALUE(do_unload());
    if (iswzwarn(unloaded))
        return tell_unload_failure(unloaded, ending);
    return WZErrC_ok;
}

int WZDBManagerQt::tell_unload_failure(int value, bool ending)
{
    // The document is saved (or had nothing to save); what failed is the
    // clearing of its files (the journal's delete on a device gone). Told,
    // and its OK never ends the program.
    (void)wzhandle_error(value, WZErrSeverityFatal); // told; only a fatal error ends the program
    if (!ending)
        return WZErrC_okCancel;
    // The window's end goes on: the document is put away with its files as
    // they are, as a kill right after the save would leave them, which the
    // next open takes up.
    const int kept = WZ_CATCH_VALUE(keep_in_journal());
    if (iswzwarn(kept)) {
        impl->m_lockFile.unlock();
        (void)wzhandle_error(kept, WZErrSeverityFatal); // told; the end goes on, nothing unsaved
    }
    return WZErrC_ok;
}

int WZDBManagerQt::user_close(bool closeWindow, bool wait)
{
    const WZSlotQt completion = mkslot(closeWindow ? "1db_close_window()" : "1db_close_file()");
    const int unloaded = WZ_PASS_ON(do_unload(wait, closeWindow, completion, mkslot("1db_cancelled()")));
    if (iswzwarn(unloaded))
        return unloaded;
    if (unloaded != WZErrC_ok)
        return WZErrC_okCancel;
    if (closeWindow || (has_wzapplicationqt() && wzapplicationqt()->get_nwindows() > 1))
        close();
    return WZErrC_ok;
}

void WZDBManagerQt::closeEvent(QCloseEvent* event)
{
    // Document code is running under this call: it is ended at once, and
    // the window closes once the evaluation has returned, not beneath it.
    if (stop_script()) {
        event->ignore();
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    // A long step of the window runs under this call (its list filled, a
    // box of its opening up): it stops, and the window closes after it.
    if (WZWindowHoldQt::keep_end(*this, [this] { close(); })) {
        event->ignore();
        return;
    }
    // So too a step of its opening that runs on a thread of its own (a
    // damaged text salvaged): the window closes once it has stopped.
    if (WZDBStepThreadQt::keep_end(*this, [this] { close(); })) {
        event->ignore();
        return;
    }
    const int value = WZ_CATCH_VALUE(
        do_unload(false, /*ending=*/true, mkslot("1db_close_window()"), mkslot("1db_cancelled()")));
    if (wzhandle_error(value, 2) < 2 && value != WZErrC_ok) {
        // The close overlay has taken over; its completion closes the window.
        event->ignore();
        return;
    }
    WZMainWindowQt::closeEvent(event);
}

int WZDBManagerQt::user_quit(bool wait)
{
    // As Close: the code running is ended, and Quit goes on after it.
    if (stop_script()) {
        QMetaObject::invokeMethod(this, "db_quit", Qt::QueuedConnection);
        return WZErrC_okCancel;
    }
    // So too a long step of the window (its list filled, a box of its
    // opening up): it stops, and Quit goes on after it.
    if (WZWindowHoldQt::keep_end(*this, [this, wait] { wzhandle_error(WZ_CATCH_VALUE(user_quit(wait)), 2); }))
        return WZErrC_okCancel;
    if (WZDBStepThreadQt::keep_end(*this, [this, wait] { wzhandle_error(WZ_CATCH_VALUE(user_quit(wait)), 2); }))
        return WZErrC_okCancel;
    WZApplicationQt* app = has_wzapplicationqt() ? wzapplicationqt() : nullptr;
    const int nwindows = app != nullptr ? app->get_nwindows() : 1;
    wzapplication()->record_open_windows(nwindows, false);
    for (int i = nwindows - 1; i >= 0; --i) {
        WZDBManagerQt* window = app != nullptr ? qobject_cast<WZDBManagerQt*>(app->get_window_no(i)) : this;
        if (window == nullptr)
            continue;
        const int unloaded = WZ_PASS_ON(
            window->do_unload(wait, /*ending=*/true, mkslot("1db_close_window()"), mkslot("1db_cancelled()")));
        if (iswzwarn(unloaded))
            return unloaded;
        if (unloaded != WZErrC_ok)
            return WZErrC_okCancel;
        if (window != this)
            window->close();
    }
    WZGoogleService* drive = WZGoogleService::instance();
    if (drive != nullptr && drive->is_available())
        (void)WZ_CATCH_VALUE(drive->stop()); // the program ends either way; the failure is logged
    QCoreApplication::exit(0);
    // The quitting window closes last, once the loop has been told to end:
    // closing may delete it.
    close();
    return WZErrC_ok;
}

int WZDBManagerQt::create_new_file()
{
    const std::string& name = wzapplication()->get_application();
    return WZ_PASS_ON(user_create("New " + name + " File", "*" + wzapplication()->get_extension(),
                                  WZDBManager::get_default_filename(name), false));
}

std::string WZDBManagerQt::app_file(const std::string& file)
{
    const std::string dataDir = wzapplication()->get_data_dir();
    const std::string name = wz_filename(file);
    const std::string plain = dataDir + "/" + name;
    if (!wz_file_exists(plain))
        return plain;
    const std::string base = wz_basename(name);
    const std::string extension = wz_extension(name);
    for (int i = 0; i < 1000; ++i) {
        const std::string numbered = dataDir + "/" + base + wz_int_to_string(i) + extension;
        if (!wz_file_exists(numbered))
            return numbered;
    }
    return std::string();
}

void WZDBManagerQt::db_loaded(string loadFileName)
{
    if (!loadFileName.empty() && !m_db.is_loaded()) {
        // The overlay ended without a file (the user kept an existing file
        // rather than overwrite it): nothing was loaded.
        db_cancelled();
        return;
    }
    // The program was asked to end while the opening ran its code (a
    // Close, Quit or signal, which ended that code) or showed a box: the
    // window is going away. Nothing is planned, listed or updated for it,
    // which took seconds for a large document; the end puts the document
    // away as it was opened (unload_silently).
    if (WZScriptWorker::ending() || WZWindowHoldQt::ending(*this)) {
        impl->m_openingEnded = true;
        return;
    }
    // The settings the opening records (autosave on at the first start,
    // the document among the recent files) are conveniences: a settings file
    // that cannot take them (a full disk) is logged, and the document opens.
    // The autosave holds for this run either way.
    if (wzparam()->get_system_value(C_AutoSave).empty())
        (void)wzlog_error(WZ_CATCH_VALUE(m_db.set_autosave(true)));
    if (!loadFileName.empty()) {
        const int windows = has_wzapplicationqt() ? wzapplicationqt()->get_nwindows() : 1;
        (void)wzlog_error(WZ_CATCH_VALUE(wzapplication()->add_recent(loadFileName, windows - 1)));
    }
    wzhandle_error(WZ_CATCH_VALUE(set_window_title()), 2);
    {
        // Its long steps (the list of a large document filled) hear an end
        // and stop: the window then goes away as after an end during the
        // opening's code, shown no further.
        const WZWindowHoldQt hold(*this);
        // The opening: what the window computes when it shows the document
        // and its first update (the database may keep it back).
        struct Opening
        {
            WZDatabase& db;
            ~Opening() { db.end_opening(); }
        } opening{m_db};
        m_db.begin_opening();
        const int shown = WZ_CATCH_VALUE(show_dialog());
        if (hold.ended()) {
            impl->m_openingEnded = true;
            return;
        }
        if (wzhandle_error(shown, 2) >= 2)
            return;
        if (shown == WZErrC_okShutdown)
            QCoreApplication::exit(WZErrC_okShutdown);
        const int updated = WZ_CATCH_VALUE(do_periodic_update());
        if (hold.ended()) {
            impl->m_openingEnded = true;
            return;
        }
        if (wzhandle_error(updated, 2) >= 2)
            return;
    }
    if (m_updatePeriod > 0) {
        impl->m_periodicTimer.start(m_updatePeriod);
        impl->m_pollInterval = C_PollMs;
        impl->m_pollTimer.start(C_PollMs);
    }
    QTimer::singleShot(100, this, &WZDBManagerQt::gui_started);
    // The web drive starts with the cloud copies, which come later.
    if (has_wzapplicationqt() && wzhandle_error(WZ_CATCH_VALUE(wzapplicationqt()->handle_pending_url()), 2) >= 2)
        return;
    if (multiple_windows() && has_wzapplicationqt() && wzapplicationqt()->get_nwindows() == 1) {
        WZApplication* app = wzapplication();
        std::vector<std::string> files = app->get_recent_files();
        int n = static_cast<int>(wz_string_to_long(wzparam()->get_system_value("NumLastFiles"), 0));
        if (!app->get_session().empty()) {
            files = app->get_session();
            n = static_cast<int>(files.size());
        } else {
            n = std::min(n, static_cast<int>(files.size()));
        }
        for (int i = 0; i < n; ++i) {
            if (wz_filename(files[i]) == wz_filename(loadFileName))
                continue;
            WZDBManagerQt* window = nullptr;
            if (wzhandle_error(WZ_CATCH_VALUE(new_window(files[i], m_newWindowFlag, window)), 2) >= 2)
                return;
        }
        if (n > 0)
            raise();
    }
}

void WZDBManagerQt::db_failed()
{
    // Only the user's Quit (or cancel) of an opening comes here: a failure
    // of the open was told and a choice offered before (WZDBLoadQt). The
    // user chose to end, and the program ends well; what the load left
    // pending goes to the log.
    if (iswzwarn(wzerrorvalue()))
        (void)wzlog_error(wzerrorvalue());
    get_wzerror()->clear_all();
    QCoreApplication::exit(WZErrC_okShutdown);
}

void WZDBManagerQt::db_cancelled()
{
    m_pendingCreate.clear();
    // A Close or Quit the user cancelled no longer ends the code that runs.
    if (impl->m_scriptStrip != nullptr)
        impl->m_scriptStrip->end_cancelled();
}

void WZDBManagerQt::db_close_file()
{
    wzhandle_error(WZ_CATCH_VALUE(user_close(false, false)), 2);
}

void WZDBManagerQt::db_close_window()
{
    wzhandle_error(WZ_CATCH_VALUE(user_close(true, false)), 2);
}

void WZDBManagerQt::db_quit()
{
    wzhandle_error(WZ_CATCH_VALUE(user_quit(false)), 2);
}

void WZDBManagerQt::file_new_selected(string fileName)
{
    if (fileName.empty())
        return;
    if (multiple_windows() && m_db.is_loaded()) {
        WZDBManagerQt* window = nullptr;
        wzhandle_error(WZ_CATCH_VALUE(new_window(fileName, true, window)), 2);
        return;
    }
    m_pendingCreate = with_extension(fileName);
    if (m_db.is_loaded()) {
        // The present file is put away first (through the close overlay
        // when it has changes); the new name becomes the most recent only
        // once the file is created.
        const int unloaded = WZ_CATCH_VALUE(
            do_unload(false, /*ending=*/false, mkslot("1create_pending()"), mkslot("1db_cancelled()")));
        if (wzhandle_error(unloaded, 2) >= 2 || unloaded != WZErrC_ok)
            return;
    }
    create_pending();
}

void WZDBManagerQt::create_pending()
{
    const std::string name = m_pendingCreate;
    m_pendingCreate.clear();
    if (name.empty() || m_db.is_loaded())
        return;
    // The recent list is a convenience: one the settings file cannot take
    // is logged, and the document is made.
    (void)wzlog_error(WZ_CATCH_VALUE(wzapplication()->add_recent(name, -1)));
    wzhandle_error(WZ_CATCH_VALUE(do_create(name)), 2);
}

void WZDBManagerQt::file_open_selected(string fileName)
{
    if (fileName.empty())
        return;
    if (multiple_windows() && m_db.is_loaded()) {
        WZDBManagerQt* window = nullptr;
        wzhandle_error(WZ_CATCH_VALUE(new_window(fileName, false, window)), 2);
        return;
    }
    const std::string current = m_db.is_loaded() ? m_db.get_filename() : std::string();
    wzhandle_error(WZ_CATCH_VALUE(do_load(fileName, current, false, true)), 2);
}

void WZDBManagerQt::db_complete(string fileName)
{
    // Merge and Replace leave their result in the loaded file and report
    // the import file itself; Open reports the copy it made in the data
    // folder, which is then opened in place of the present file.
    const std::string current = m_db.is_loaded() ? m_db.get_filename() : std::string();
    const WZDBImportQt* import = qobject_cast<const WZDBImportQt*>(sender());
    const bool reportsImportFile = import != nullptr && fileName == import->get_import_file();
    if (!fileName.empty() && fileName != current && !reportsImportFile) {
        wzhandle_error(WZ_CATCH_VALUE(do_load(fileName, current, false, true)), 2);
        return;
    }
    wzhandle_error(WZ_CATCH_VALUE(on_db_changed()), 2);
}

int WZDBManagerQt::keep_in_journal()
{
    if (!m_db.is_loaded() || impl->m_keptInJournal) {
        impl->m_lockFile.unlock();
        return WZErrC_ok;
    }
    // A recent list not written only misses the file: recorded for the log.
    (void)get_wzerror()->handle_last_warning(WZ_CATCH_VALUE(wzapplication()->add_recent(m_db.get_filename(), -1)));
    const int flushed = WZ_CATCH_VALUE(m_db.save_partial(""));
    if (iswzwarn(flushed))
        return flushed;
    impl->m_keptInJournal = true;
    impl->m_lockFile.unlock();
    return WZErrC_ok;
}

int WZDBManagerQt::unload_silently()
{
    if (!m_db.is_loaded() || impl->m_keptInJournal) {
        impl->m_lockFile.unlock();
        return WZErrC_ok;
    }
    int value = WZErrC_ok;
    // An end a signal asked for (a logout, a shutdown) does not wait for a
    // whole save of the document, which for a large one takes many
    // seconds, its verification and copies with it: the journal takes the
    // changes below, and the next open replays them and saves.
    if (m_db.get_autosave() && !impl->m_openingEnded && !WZEndRequest::asked())
        value = WZ_CATCH_VALUE(do_autosave(true));
    // Called as the event loop ends too, where nothing may be thrown.
    if (!iswzwarn(value) && !m_db.needs_save() && !impl->m_openingEnded)
        return WZ_CATCH_VALUE(unload_now());
    if (impl->m_openingEnded) {
        // An opening cut short journals nothing of its own: the journal
        // stays as its load found it, and the next load replays it. A
        // recent list not written only misses the file: recorded for the
        // log.
        (void)get_wzerror()->handle_last_warning(WZ_CATCH_VALUE(wzapplication()->add_recent(m_db.get_filename(), -1)));
        impl->m_lockFile.unlock();
        return value;
    }
    // No save (autosave off, or the save failed): the changes stay in the
    // journal, which the next load replays. The save's failure is the one
    // returned, else the journal's.
    const int kept = keep_in_journal();
    if (iswzwarn(kept)) {
        // The program ends either way: the document's lock is let go.
        impl->m_lockFile.unlock();
        if (!iswzwarn(value))
            value = kept;
    }
    return value;
}

void WZDBManagerQt::loop_ended()
{
    // No dialog can run any more: a failure goes to the log.
    (void)wzlog_error(unload_silently());
}
