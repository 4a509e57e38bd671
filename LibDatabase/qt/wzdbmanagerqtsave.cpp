// Save, save as, export and the opening of a cloud copy.
#include "LibCore/application/wzapplication.h"
#include "LibCore/application/wzendrequest.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzguihooks.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/db/wzlockfile.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDatabase/qt/wzdbmanagerqtprivate.h"
#include "LibDatabase/qt/wzdbstepthreadqt.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzsetcursorqt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>

#include <memory>
#include <sstream>

namespace {

// A long write runs under the busy cursor, after the window has been
// repainted.
QCursor repainted_busy(QWidget& window)
{
    window.repaint();
    QCoreApplication::processEvents();
    return QCursor(Qt::WaitCursor);
}

class BusyWrite
{
public:
    explicit BusyWrite(QWidget& window)
        : m_cursor(repainted_busy(window))
    {
    }

private:
    WZSetCursorQt m_cursor;
};

} // namespace

int WZDBManagerQt::tell_failure(int value, bool once)
{
    // A save went through (this one, or another since the last failure):
    // the next failure is told again.
    if (!m_db.is_loaded() || !m_db.needs_save()) {
        impl->m_saveFailureTold = false;
        impl->m_heldFailure.reset();
    }
    if (!iswzwarn(value))
        return wzhandle_error(value, WZErrSeverityFatal);
    const int severity = WZErrDetails::compute_severity(value);
    // A save stopped as the program ends (a signal asked for the end, see
    // WZDBReadPace) is no failure to tell: the journal keeps the changes.
    if (WZEndRequest::asked())
        return wzlog_error(value);
    if (once && impl->m_saveFailureTold) {
        // Told already (or held), and nothing has saved since: the log only.
        return wzlog_error(value);
    }
    impl->m_saveFailureTold = true;
    const WZErrDetails* record = get_wzerror()->error_details();
    if (once && record != nullptr && QApplication::activeModalWidget() != nullptr) {
        // A box waits for the user (its own question, another failure):
        // the autosave's failure is logged now and told once that box is
        // answered, never over it.
        impl->m_heldFailure = std::make_unique<WZErrDetails>(*record);
        return wzlog_error(value);
    }
    // Told now: a failure held back is this one, or older.
    impl->m_heldFailure.reset();
    (void)wzhandle_error(value, WZErrSeverityFatal); // told; only a fatal error ends the program
    return severity;
}

void WZDBManagerQt::tell_held_failure()
{
    if (impl->m_heldFailure == nullptr || QApplication::activeModalWidget() != nullptr)
        return;
    const std::unique_ptr<WZErrDetails> held = std::move(impl->m_heldFailure);
    // A save went through since: there is nothing left to tell.
    if (!m_db.is_loaded() || !m_db.needs_save()) {
        impl->m_saveFailureTold = false;
        return;
    }
    (void)wz_show_error_dialog(*held, WZErrSeverityFatal); // told; only a fatal error ends the program
}

int WZDBManagerQt::do_save(bool force)
{
    if (!m_db.is_loaded()) {
        WZMessageBoxQt::information("Save", "There is no database file loaded.", this);
        return WZErrC_ok;
    }
    {
        const BusyWrite busy(*this);
        WZ_RETURN_ON_WARN(m_db.save(true, force, true));
    }
    emit push_state_changed();
    return WZErrC_ok;
}

int WZDBManagerQt::autosave_beside(bool final)
{
    // One that runs (or another step beside the window) is not waited
    // for: what it does not save, the next cycle does.
    bool push = false;
    bool validate = false;
    if (WZDBReadPace::pacing() || !autosave_due(final, push, validate))
        return WZErrC_ok;
    std::shared_ptr<WZDatabase::SaveJob> job;
    WZ_RETURN_ON_WARN(m_db.begin_save(push, /*includeManual=*/false, validate, job));
    if (job == nullptr)
        return WZErrC_ok;
    // The worker owns the job's files until it returns; the window's
    // thread takes the outcome in. A window gone first leaves the job to
    // the document, which ends it before any other step on its files.
    const auto done = [this, job](bool stopped) {
        const int value = WZ_CATCH_VALUE(m_db.end_save(*job));
        if (stopped)
            (void)wzlog_error(value); // a Close or Quit stopped it: the end saves, or keeps the journal
        else
            (void)tell_failure(value, /*once=*/true);
        emit push_state_changed();
    };
    // The outcome written is end_save's to take (and the job's to keep).
    if (WZDBStepThreadQt::run_beside(
            *this, *this, [job] { (void)job->write(); }, done))
        return WZErrC_ok;
    (void)job->write();
    done(false);
    return WZErrC_ok;
}

int WZDBManagerQt::user_save()
{
    return WZ_PASS_ON(do_save(false));
}

int WZDBManagerQt::user_push()
{
    return WZ_PASS_ON(do_save(true));
}

int WZDBManagerQt::user_save_as()
{
    WZApplication* app = wzapplication();
    // The chooser opens beside the document: that is where a copy under a
    // new name is looked for. Without a document, in the usual folder.
    const std::string current = m_db.is_loaded() ? m_db.get_filename() : std::string();
    std::string folder = wz_is_absolute_path(current) ? wz_dirname(current) : std::string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        folder = WZWindow::is_mobile() ? app->get_data_dir() : app->get_documents_dir();
    const std::string name = wz_filename(current);
    WZ_RETURN_ON_WARN(WZFileSelectQt::get_save_file("New File Name", folder + "/" + name, "*" + app->get_extension(),
                                                    WZWindow::is_mobile(), mkslot("1file_saveas_selected( string )"),
                                                    this));
    return WZErrC_ok;
}

void WZDBManagerQt::file_saveas_selected(string fileName)
{
    if (fileName.empty())
        return;
    const std::string& extension = wzapplication()->get_extension();
    if (wz_extension(fileName) != extension)
        fileName += extension;
    // The new name's lock is taken first: a document another program has
    // open there is not written over, and this window keeps its document,
    // name and lock. The lock follows the document to its new name.
    int value;
    {
        const BusyWrite busy(*this);
        value = WZ_CATCH_VALUE(m_db.save_as(fileName, false, impl->m_lockFile));
    }
    // The window follows the document: once it goes by the new name (a
    // step after the move may still have failed, and is told), the title
    // and the recent files name it; otherwise they stay as they were. A
    // Save As that failed leaves the document as it was: the OK that closes
    // the message ends the program only for a fatal error.
    if (m_db.get_filename() == fileName) {
        const int recorded = WZ_CATCH_VALUE(wzapplication()->add_recent(fileName, -1));
        if (!iswzwarn(value))
            value = recorded;
        (void)WZ_CATCH_VALUE(set_window_title()); // sets the title, nothing that fails
    }
    (void)wzhandle_error(value, WZErrSeverityFatal); // told; only a fatal error ends the program
}

int WZDBManagerQt::user_export(const std::string& extension, const std::string& appType)
{
    (void)appType; // an export under another application type comes with the phone build
    WZApplication* app = wzapplication();
    WZ_RETURN_ON_WARN(WZFileSelectQt::get_save_file("Export As", app->get_documents_dir(), "*" + extension, false,
                                                    mkslot("1db_export( string )"), this));
    return WZErrC_ok;
}

void WZDBManagerQt::db_export(string fileName)
{
    if (fileName.empty())
        return;
    const BusyWrite busy(*this);
    const int value = WZ_CATCH_VALUE([&] {
        // The lock rule of Save As: a document another program has open
        // there is not written over, nor the one this window has open (its
        // saves write it), and nothing is written.
        if (m_db.is_loaded()
            && WZDatabase::get_cache_name(fileName, true) == WZDatabase::get_cache_name(m_db.get_file(), true))
            return wzwarnuser(WZErrC_FileOpen, WZ_HERE,
                              "%s is in use by this window: %s was not exported there, and nothing was written. Save "
                              "writes it.",
                              fileName.c_str(), m_db.get_filename().c_str());
        WZLockFile exportLock;
        WZ_RETURN_ON_WARN(exportLock.lock_new_name(fileName, m_db.get_filename(), "exported"));
        std::ostringstream os;
        WZ_RETURN_ON_WARN(m_db.write(os, 0, true, "", m_db.get_file_version()));
        // Through a link, its file is written, the link left a link.
        WZ_RETURN_ON_WARN(wz_write_file(WZDBFileSet::canonical_path(fileName), os.str()));
        return static_cast<int>(WZErrC_ok);
    }());
    // An export that failed leaves the document as it was: the OK that
    // closes the message ends the program only for a fatal error.
    wzhandle_error(value, WZErrSeverityFatal);
}

int WZDBManagerQt::open_cloud_file(const std::string& source)
{
    if (!wz_file_exists(source))
        return wzwarning(WZErrC_FileNotExist, WZ_HERE, "Could not open %s", source.c_str());
    const std::string target = wzapplication()->get_data_dir() + "/" + wz_filename(source);
    const std::string backup = target + ".cloudBack";
    if (!(wz_file_exists(target) && m_db.has_user_data())) {
        if (wz_file_exists(target))
            WZ_RETURN_ON_WARN(wz_rename_file(target, backup, true, true));
        WZ_RETURN_ON_WARN(wz_copy_file(source, target, false, true));
    }
    // A failed load falls back on the file this one replaced; with none
    // there is nothing to fall back on, and a fall-back on a file never
    // made would only ask where it has gone.
    return WZ_PASS_ON(do_load(target, wz_file_exists(backup) ? backup : std::string(), false, true));
}
