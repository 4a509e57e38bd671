// The update cycle of a document window and its notification list.
#include "LibCore/application/wzappstatussetter.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbchecker.h"
#include "LibDatabase/db/wzdbcheckitem.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDatabase/qt/wzdbmanagerqtprivate.h"
#include "LibDatabase/qt/wznotestoolbarqt.h"
#include "LibDatabase/qt/wzspeclistqt.h"
#include "LibDate/date/wzdateutils.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifyscheme.h"
#include "LibGui/qt/wznotifybarqt.h"
#include "LibGui/qt/wzpageintroqt.h"
#include "LibGui/qt/wzslotqt.h"

#include <QTimer>

namespace {

// Checker findings beyond this many are left out of the list.
const int C_MaxCheckerItems = 100;
const double C_SystemPriority = 300.0;
const double C_NotePriority = 199.0;
// The id part of the item that tells of changes a merge replaced.
const int C_ChangesReplaced = -103;

// The schedule of an item that is due at once.
WZDate due_now()
{
    WZDate blank;
    blank.set_blank();
    return blank;
}

} // namespace

int WZDBManagerQt::do_periodic_update()
{
    // A document kept in its journal at the window's end is saved no more.
    if (impl->m_periodicPaused || impl->m_inUpdate || impl->m_keptInJournal)
        return WZErrC_ok;
    struct InUpdate
    {
        bool& flag;
        explicit InUpdate(bool& f)
            : flag(f)
        {
            flag = true;
        }
        ~InUpdate() { flag = false; }
    } inUpdate(impl->m_inUpdate);
    if (!m_db.is_loaded())
        return WZErrC_ok;

    const WZDate now = WZDateUtils::now();
    const bool overdue = !m_lastUpdate.is_ok()
                         || now.get_time_t() - m_lastUpdate.get_time_t() > static_cast<long>(C_MaxRecalcWait);
    const bool idle = !impl->m_interactTimer.isActive();
    if (idle)
        m_uiPause = false;
    else if (m_uiPause)
        return WZErrC_ok;
    if (m_db.object_edited() && !overdue)
        return WZErrC_ok;
    if ((windowState() & Qt::WindowMinimized) && !overdue)
        return WZErrC_ok;

    const WZAppStatusSetter status("Recalculating...", true, 1000000);
    // A failure some chain left pending is not the cycle's: offered to the
    // delayed handlers (the log) and let go. It never ends the program.
    const int pending = wzusererror_handle(true);
    if (pending == WZErrC_okHandled)
        return WZErrC_ok;
    if (iswzwarn(pending))
        get_wzerror()->clear_all();

    // After a replace or a merge the cycle follows the sync: the next cycle
    // comes a second later and recalculates partially.
    if (pull_allowed())
        WZ_RETURN_ON_WARN(pull_step());
    const bool following = m_db.sync_state() == 2 || m_db.sync_state() == 3;
    const bool gateOpen = !impl->m_recalcTimer.isActive();
    bool full = false;
    if (following) {
        if (gateOpen && idle)
            m_fullRecalcPending = true;
    } else if ((gateOpen && idle) || m_fullRecalcPending) {
        impl->m_recalcTimer.start(m_recalcPeriod);
        m_fullRecalcPending = false;
        full = true;
    }
    WZ_RETURN_ON_WARN(m_db.recalculate(full ? WZDatabase::E_RecalcFull : WZDatabase::E_RecalcPartial));
    WZ_RETURN_ON_WARN(update_calcs());

    WZNotifyListQt& list = impl->m_notify;
    list.reset();
    WZDBChecker* checker = m_db.get_checker();
    if (checker != nullptr) {
        WZ_RETURN_ON_WARN(checker->periodic_check(1, true));
        const int count = std::min(checker->get_nitems(), C_MaxCheckerItems);
        for (int i = 0; i < count; ++i) {
            const WZDBCheckItem* item = checker->get_item_by_index(i);
            if (item != nullptr)
                list.add(WZNotifyItem(item->get_short_message(), WZId(item->get_id(), -1, -1), C_NotifySystem,
                                      C_SystemPriority, due_now()));
        }
    }
    // Changes made here that a merge replaced by another device's later
    // change stay listed until the item is opened.
    if (const int replaced = m_db.replaced_changes())
        list.add(WZNotifyItem(std::to_string(replaced)
                                  + (replaced == 1 ? " change made here was" : " changes made here were")
                                  + " replaced by a later change from another device.",
                              WZId(C_ChangesReplaced, -1, -1), C_NotifySystem, C_SystemPriority, due_now()));
    for (int i = 0; i < m_db.get_nnotes(); ++i) {
        const WZDBNote* note = m_db.get_note_no(i);
        if (note == nullptr)
            continue;
        const std::string& text = note->get_text();
        list.add(WZNotifyItem("Note: " + text.substr(0, text.find('\n')), WZId(-C_NotifyNotes, i, -1), C_NotifyNotes,
                              C_NotePriority, due_now()));
    }
    WZ_RETURN_ON_WARN(generate_notify(list));
    if (impl->m_validateSpecs)
        WZ_RETURN_ON_WARN(validate_specs());
    if (impl->m_validateQueries)
        WZ_RETURN_ON_WARN(validate_queries());
    if (impl->m_specErrors)
        list.add(WZNotifyItem("Object spec errors", WZId(C_SpecParseError, -1, -1), C_NotifySystem, C_SystemPriority,
                              due_now()));
    if (impl->m_queryErrors)
        list.add(
            WZNotifyItem("Query errors", WZId(C_SpecParseError, -1, -1), C_NotifySystem, C_SystemPriority, due_now()));
    int objectId = -1;
    int specId = -1;
    if (const WZDBScript* script = m_db.get_error_script(nullptr, objectId, specId)) {
        // A run stopped or refused before it threw has no line.
        const int line = script->get_error_line();
        const std::string place = line >= 0 ? ":" + wz_int_to_string(line, "") : " (line unknown)";
        list.add(WZNotifyItem("Script errors in " + script->get_name() + place + ": " + script->get_error_text(),
                              WZId(C_ScriptError, -1, -1), C_NotifySystem, C_SystemPriority, due_now()));
    }

    // A save that fails (a full disk, a stick pulled out) is told, once
    // until a save goes through, and the cycle goes on: the next one tries
    // again, every step in the journal meanwhile.
    if (idle)
        (void)tell_failure(WZ_CATCH_VALUE(autosave_beside(full)), /*once=*/true);

    WZ_RETURN_ON_WARN(update_display());
    // The quick tours of this window offer this document's undo and redo.
    WZPageIntroQt::set_database(&m_db);
    emit push_state_changed();
    m_lastUpdate = WZDateUtils::now();
    m_updateDue = false;
    if (following)
        QTimer::singleShot(C_PollMs, this, &WZDBManagerQt::periodic_timer_expired);
    else if (m_updatePeriod > 0)
        impl->m_periodicTimer.start(m_updatePeriod);
    return WZErrC_ok;
}

namespace {

// One parse of the specifications or the queries: warnings only mark the
// errors (the next cycles show them as an item) and the parse is done;
// an error is returned and the parse is tried again by the next cycle.
template <class Parse>
int validate(bool& requested, bool& errors, Parse parse)
{
    errors = false;
    const int parsed = WZ_CATCH_VALUE(parse());
    if (iswzerr(parsed))
        return parsed;
    if (iswzwarn(parsed)) {
        errors = true;
        get_wzerror()->clear_last_error();
    }
    requested = false;
    return WZErrC_ok;
}

} // namespace

int WZDBManagerQt::validate_specs()
{
    return validate(impl->m_validateSpecs, impl->m_specErrors, [this] { return m_db.parse_objectspecs(false); });
}

int WZDBManagerQt::validate_queries()
{
    return validate(impl->m_validateQueries, impl->m_queryErrors, [this] { return m_db.parse_queries(false); });
}

int WZDBManagerQt::next_poll_interval(bool failed)
{
    impl->m_pollInterval = failed ? std::min(impl->m_pollInterval * 2, C_MaxPollBackoffMs) : C_PollMs;
    return impl->m_pollInterval;
}

void WZDBManagerQt::frequent_timer_expired()
{
    tell_held_failure();
    // The window lets events through while it waits for document code, and
    // while a load reads at its pace; a cycle now would pull, recalculate
    // and save in the middle of that code's changes, or a document half
    // read. What is due waits for a tick after the wait.
    if (WZScriptWorker::busy() || WZDBReadPace::pacing()) {
        impl->m_pollTimer.start(impl->m_pollInterval);
        return;
    }
    const bool due = m_updateDue;
    // Asked on every tick, as reading the flag clears it. A finished
    // background recalculation or new data in a copy runs a cycle at once.
    const bool recalcDone = m_db.recalc_complete();
    const bool extData = m_db.is_loaded() && m_db.has_ext_data();
    if (!recalcDone && !due && !extData) {
        impl->m_pollTimer.start(impl->m_pollInterval);
        return;
    }
    const int severity = wzhandle_error(WZ_CATCH_VALUE(do_periodic_update()), 2);
    // A failing cycle does not stop the polling: autosave, reminders and
    // pulls would end until the next load. The poll backs off instead and
    // returns to its second once a cycle succeeds.
    impl->m_pollTimer.start(next_poll_interval(severity >= 2));
}

int WZDBManagerQt::on_db_changed()
{
    if (m_db.is_loaded())
        return WZ_PASS_ON(do_periodic_update());
    impl->m_notify.reset();
    return WZ_PASS_ON(update_display());
}

int WZDBManagerQt::update_all_display()
{
    return WZ_PASS_ON(on_db_changed());
}

void WZDBManagerQt::do_update()
{
    wzhandle_error(WZ_CATCH_VALUE(on_db_changed()), 2);
}

void WZDBManagerQt::object_specs_applied()
{
    wzhandle_error(WZ_CATCH_VALUE(do_periodic_update()), 2);
}

int WZDBManagerQt::update_display()
{
    return WZ_PASS_ON(impl->m_notify.update());
}

int WZDBManagerQt::initialise_notify(WZTreeWidgetQt* tree, const std::string& trayIcon, const std::string& schemeIcon)
{
    WZNotifyListQt& list = impl->m_notify;
    WZ_RETURN_ON_WARN(list.initialise(tree, this, trayIcon));
    connect(&list, &WZNotifyListQt::select_list, this, &WZDBManagerQt::notify_selected);
    connect(&list, &WZNotifyListQt::activate_item, this, &WZDBManagerQt::notify_triggered);
    connect(&list, &WZNotifyListQt::context_required, this, &WZDBManagerQt::notify_context);
    list.add_scheme(
        new WZNotifyScheme(C_NotifySystem, "Database error", 100, schemeIcon, true, WZColour(100, 50, 50, 100)));
    list.add_scheme(new WZNotifyScheme(C_NotifyNotes, "Notes", 60, schemeIcon, true, WZColour(0, 100, 0, 100)));
    return WZErrC_ok;
}

int WZDBManagerQt::initialise_notify(WZNotifyBarQt& bar, const std::string& trayIcon, const std::string& schemeIcon)
{
    WZ_RETURN_ON_WARN(initialise_notify(bar.get_tree(), trayIcon, schemeIcon));
    connect(&impl->m_notify, &WZNotifyListQt::updated, &bar, &WZNotifyBarQt::update_display);
    return WZErrC_ok;
}

int WZDBManagerQt::initialise_notes(WZNotesToolbarQt& bar)
{
    impl->m_notesToolbar = &bar;
    WZ_RETURN_ON_WARN(bar.initialise(m_db));
    connect(&bar, &WZNotesToolbarQt::do_update_display, this, &WZDBManagerQt::do_update);
    return WZErrC_ok;
}

void WZDBManagerQt::notify_selected(WZIdList selected)
{
    WZIdList copy;
    bool scriptError = false;
    bool note = false;
    for (int i = 0; i < static_cast<int>(selected.size()); ++i) {
        const WZId& id = selected[i];
        if (id.m_id == C_DBCheckFailed || id.m_id == C_SpecParseError || id.m_id == C_ChangesReplaced)
            continue;
        if (id.m_id == C_ScriptError) {
            scriptError = true;
            continue;
        }
        if (id.m_id == -C_NotifyNotes)
            note = true;
        copy.add(id);
    }
    if (scriptError) {
        int objectId = -1;
        int specId = -1;
        if (m_db.get_error_script(nullptr, objectId, specId) != nullptr && objectId >= 0)
            copy.add(WZId(objectId, -1, -1));
        // A script owned by a specification opens the schema dialog, which
        // comes with the schema editors.
    } else if (note && impl->m_notesToolbar != nullptr) {
        for (int i = 0; i < static_cast<int>(copy.size()); ++i)
            if (copy[i].m_id == -C_NotifyNotes)
                impl->m_notesToolbar->go_note(copy[i].m_seq);
    }
    wzhandle_error(WZ_CATCH_VALUE(select_notify(copy)), 2);
}

void WZDBManagerQt::notify_triggered(WZId id)
{
    if (id.m_id == C_SpecParseError) {
        start_speclist();
        return;
    }
    if (id.m_id == C_ChangesReplaced) {
        // Seen: the objects are named in the sync details.
        m_db.clear_replaced_changes();
        do_update();
        return;
    }
    if (id.m_id == C_ScriptError) {
        int objectId = -1;
        int specId = -1;
        if (m_db.get_error_script(nullptr, objectId, specId) == nullptr)
            return;
        if (specId >= 0) {
            // The dialog opens on the spec with its script errors listed;
            // the next cycle parses again.
            impl->m_validateSpecs = true;
            impl->m_validateQueries = true;
            wzhandle_error(WZ_CATCH_VALUE(WZSpecListQt::start(m_db, specId, WZSlotQt(this, "2schema_changed()"), this)),
                           2);
            return;
        }
        if (objectId >= 0) {
            WZIdList only;
            only.add(WZId(objectId, -1, -1));
            if (wzhandle_error(WZ_CATCH_VALUE(select_notify(only)), 2) < 2)
                wzhandle_error(WZ_CATCH_VALUE(start_script_edit(objectId)), 2);
        }
        return;
    }
    if (id.m_id == -C_NotifyNotes) {
        if (impl->m_notesToolbar != nullptr)
            impl->m_notesToolbar->go_note(id.m_seq);
        return;
    }
    wzhandle_error(WZ_CATCH_VALUE(activate_notify(id.m_id)), 2);
}

void WZDBManagerQt::notify_context(QPoint point, WZId id)
{
    wzhandle_error(WZ_CATCH_VALUE(context_notify(point, id)), 2);
}
