#pragma once

#include "LibDatabase/db/wzdbmanager.h"
#include "LibDate/date/wzdate.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibObject/object/wzid.h"
#include "LibObject/object/wzidlist.h"

#include <QPoint>

#include <memory>
#include <ostream>
#include <string>

class QCloseEvent;
class QMenu;
class QTimer;
class WZDatabase;
class WZDBClipboardQt;
class WZDBObject;
class WZFormQt;
class WZNotesToolbarQt;
class WZNotifyBarQt;
class WZNotifyList;
class WZNotifyListQt;
class WZScriptStripQt;
class WZTreeWidgetQt;

// The base of every document main window: one database file at a time.
// It shows itself empty and has the load overlay bring the file in, runs
// the timed update cycle (pull, recalculate, notifications, autosave while
// the user is idle), and offers the file operations (new, open, save,
// save as, export, import, close, quit), recent files, help entries and
// undo and redo. The application's own window derives from it and adds
// its calculations, notifications and selection handling through the
// virtual hooks.
//
// Rooms: wzdbmanagerqt.cpp (construction, timers, states, title),
// wzdbmanagerqtcycle.cpp (the update cycle and the notification list),
// wzdbmanagerqtfile.cpp (load, unload, close, quit), wzdbmanagerqtsave.cpp
// (save, save as, export), wzdbmanagerqtmenus.cpp (help, recent files,
// undo and redo).
class WZDBManagerQt : public WZMainWindowQt, public WZDBManager
{
    Q_OBJECT

public:
    // Qt's text form of the slots names their argument "string".
    using string = std::string;

    // Seconds after which a cycle runs even while an object is being edited
    // or the window is minimised, and seconds without input after which the
    // user is idle.
    static constexpr int C_MaxRecalcWait = 600;
    static constexpr int C_UserInteractionTimeout = 15;
    // The poll timer's interval and the longest it backs off to while
    // cycles keep failing.
    static constexpr int C_PollMs = 1000;
    static constexpr int C_MaxPollBackoffMs = 60000;

    WZDBManagerQt(WZDatabase& db, QWidget* parent = nullptr);
    ~WZDBManagerQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Opens the window's first file: `file`, else the most recent file,
    // else the application's default file ("<data folder>/<application
    // identifier><extension>"), created when missing. defaultName is the
    // name File New proposes.
    int start(const std::string& file, bool flag, int updatePeriod, int recalcPeriod, const std::string& defaultName,
              int id);

    int get_id() const override { return m_id; }
    bool is_loaded() const override;
    std::string get_document_path() const override { return get_dbname(); }
    const WZDatabase* get_document_db() const override { return &m_db; }
    WZDatabase& get_db() const { return m_db; }
    // The file start chose to open.
    const std::string& get_start_file() const { return m_startFile; }
    const std::string& get_default_name() const { return m_defaultName; }
    int get_update_period() const { return m_updatePeriod; }
    int get_recalc_period() const { return m_recalcPeriod; }
    bool get_new_window_flag() const { return m_newWindowFlag; }
    bool get_update_due() const { return m_updateDue; }
    const WZDate& get_last_update() const { return m_lastUpdate; }
    bool get_full_recalc_pending() const { return m_fullRecalcPending; }

    WZDBClipboardQt& get_clipboard();
    const WZNotifyList& get_notify() const;
    WZNotifyList& edit_notify();
    WZNotifyListQt& get_notify_widget();
    WZNotesToolbarQt* get_notes_toolbar() const;
    // The strip shown while document code runs, with its Stop button;
    // made on first use.
    WZScriptStripQt& get_script_strip();
    // Ends the document code the window waits for, if it waits, and every
    // evaluation that begins after it until a Close or Quit is cancelled
    // (Close and Quit go on once the wait is over); true when it did.
    bool stop_script();
    // The timers, for the window's own use and for tests that read their
    // intervals and states.
    QTimer& get_periodic_timer();
    QTimer& get_poll_timer();
    QTimer& get_recalc_timer();
    QTimer& get_interact_timer();

    void set_ui_pause(bool pause) { m_uiPause = pause; }
    bool get_ui_pause() const { return m_uiPause; }
    // The window's own pause: cycles return at once while it is set.
    void pause_periodic_update(bool pause);
    bool get_periodic_paused() const;
    void trigger_detail_calculate() { m_fullRecalcPending = true; }
    int set_window_title();

    // The update cycle.
    int do_periodic_update();
    int on_db_changed();
    int update_display() override;
    int update_all_display() override;
    int validate_specs();
    int validate_queries();

    // Notification list and notes bar.
    int initialise_notify(WZTreeWidgetQt* tree, const std::string& trayIcon, const std::string& schemeIcon);
    int initialise_notify(WZNotifyBarQt& bar, const std::string& trayIcon, const std::string& schemeIcon);
    int initialise_notes(WZNotesToolbarQt& bar);

    // Menus.
    void add_menus(QMenu& menu, QMenu& helpMenu);
    int recent_menu(QMenu& menu, QObject* receiver, const char* member);

    // The file life cycle.
    int lock(const std::string& file, bool force);
    int unlock();
    int user_create(const std::string& title, const std::string& filter, const std::string& defaultPath,
                    bool allowLoaded);
    int user_open(const std::string& title, const std::string& filter, bool allowLoaded);
    int user_import(const std::string& title, const std::string& filter, bool ask, bool replace);
    bool needs_save() const;
    int do_load(const std::string& file, const std::string& fallback, bool create, bool unloadFirst);
    int do_create(const std::string& file);
    int do_unload();
    // Unloads at once when nothing needs saving, else through a close
    // overlay whose outcome goes to completion or cancellation (okCancel).
    // ending: the unload is the window's end (its Close, Quit), where a
    // save that fails puts the document away in its journal; any other
    // close stops then, and the window keeps its document.
    int do_unload(bool wait, bool ending, const WZSlotQt& completion, const WZSlotQt& cancellation);
    // An unload that failed after the save went through (or with nothing to
    // save): a file of the set that could not be cleared (the journal's
    // delete on a device gone). The failure is told and never ends the
    // program. At the window's end the document is put away as it is (see
    // keep_in_journal) and the end goes on (WZErrC_ok); any other close
    // stops, and the window keeps its document (WZErrC_okCancel).
    int tell_unload_failure(int value, bool ending);
    int user_close(bool closeWindow, bool wait);
    int user_quit(bool wait);
    virtual int create_new_file();
    static std::string app_file(const std::string& file);
    // What every end of the event loop does, whatever ended it: the file is
    // put away without questions (saved when autosave is on, else, or when
    // the save fails, its journal is kept for the next start: see
    // keep_in_journal), the lock released and the recent files recorded.
    // Connected to the application's aboutToQuit.
    // A document whose opening an end cut short (db_loaded) is never
    // written, and neither is its journal: what its opening made (its
    // start-up scripts' values among it, however large) is the opening's
    // own and is made again at the next open, while the document and the
    // journal the load found hold all the user had (the next open replays
    // the journal). Every end of the window (Close, Quit, the loop's end)
    // puts it away so, at once and without questions.
    int unload_silently();

    // Save, save as, export, cloud files.
    // The one end of a save's chain (File > Save, a close's save, the
    // autosave): a failure is told with its cause in words, and its OK never
    // ends the program. A full disk or a stick pulled out is the user's to
    // mend, and every step stays in the journal meanwhile. With `once` (the
    // autosave, which tries again at every cycle) a failure is told only
    // when none has been told since a save last went through, else it goes
    // to the log. Returns the severity of value.
    // An autosave's failure that comes while a box waits for the user (any
    // modal box: a question, another failure) is held: logged, and told
    // once, by tell_held_failure, when no box is up any more.
    int tell_failure(int value, bool once = false);
    // Tells the failure tell_failure held, once no box waits; nothing when
    // none is held, or a save has gone through since. Each tick of the
    // poll timer asks.
    void tell_held_failure();
    // At the window's end after its save failed: the document is put away
    // with its changes in its journal (the journal flushed, the file
    // recorded among the recent files, its lock let go) and is never
    // unloaded, which would delete the journal; the next open replays it.
    // The cycle stops, and every later unload of the window leaves it so.
    // Returns the journal's flush: when that fails the changes are not all
    // in the journal, and the caller keeps the window.
    int keep_in_journal();
    int do_save(bool force);
    // The window's own save (the update cycle's autosave, the one as the
    // program goes to the background), as do_autosave decides it, made
    // beside the window: the text is made here, its files are written on a
    // thread of their own while the window goes on (WZDBStepThreadQt::
    // run_beside), and the outcome is taken in and told (tell_failure,
    // once) when they are done; a Close or Quit meanwhile stops them, and
    // acts once it is taken in. Returns what failed before the files
    // (the text not made), else WZErrC_ok. Where no thread can be had,
    // the files are written here, at once.
    int autosave_beside(bool final);
    int user_save();
    int user_push();
    int user_save_as();
    int user_export(const std::string& extension, const std::string& appType);
    int open_cloud_file(const std::string& source);

    // Hooks of the derived window.
    virtual bool multiple_windows() const { return false; }
    virtual int new_window(const std::string& file, bool flag, WZDBManagerQt*& window) const;
    virtual int update_calcs();
    // False while a window holds objects of the database that a pull would
    // free under it (a practice run, an editor): the cycle does not pull
    // then. The base holds none besides an object edited through the
    // database, which the database itself guards.
    virtual bool pull_allowed() const { return true; }
    virtual int generate_notify(WZNotifyList& list);
    virtual int activate_notify(int id);
    virtual int select_notify(const WZIdList& selection);
    virtual int context_notify(const QPoint& point, const WZId& id);
    virtual int display_started();

    // Forms from object specifications (wzdbmanagerqtforms.cpp).
    // Adds (or refreshes) the field labelled with the variable's tag: a
    // label for a derived, calculated or read-only value, else the field
    // its constraint asks for. Nothing for a missing variable, nor for a
    // private one unless showPrivate. Completions and reference choices
    // are fetched only for a new field.
    static int add_variable_to_form(WZDatabase& db, WZDBObject& object, bool withParents, const std::string& tag,
                                    const std::string& toolTip, bool showPrivate, WZFormQt& form, bool readOnly,
                                    bool noSuggestions);
    // Every variable of the object in order, system values and private
    // ones only when asked.
    static int load_form(WZDatabase& db, WZDBObject& object, bool withParents, bool showSysValues, bool showPrivate,
                         WZFormQt& form);
    // Stores what the user typed, normalised by the variable's constraint
    // (an empty input stays empty). WZErrC_InvalidValue with the message
    // when the object refuses it (before storing, nothing stored) or when a
    // check of all values refuses afterwards (stored, and reported).
    static int save_value(const std::string& tag, const std::string& value, WZDBObject& object, bool withParents,
                          std::string& message);
    // Opens the schema dialog, first offering to save a copy when the file
    // has unsaved changes. Always WZErrC_ok.
    int start_speclist();
    // Opens the script editor on the failing script of an object.
    int start_script_edit(int objectId);
    int url_called(const std::string& command, const std::string& argument, const WZTagValue& tags) override;

signals:
    void push_state_changed();
    void schema_changed();

public slots:
    void app_state_changed(Qt::ApplicationState state);
    void interact_timer_expired();
    void periodic_timer_expired();
    void frequent_timer_expired();
    void notify_selected(WZIdList selected);
    void notify_triggered(WZId id);
    void notify_context(QPoint point, WZId id);
    void object_specs_applied();
    void do_update();
    void db_loaded(string loadFileName);
    void db_export(string fileName);
    void db_failed();
    void db_cancelled();
    void db_close_file();
    void db_close_window();
    void db_quit();
    void gui_started();
    void file_new_selected(string fileName);
    void file_open_selected(string fileName);
    void file_saveas_selected(string fileName);
    void about_selected();
    void manual_selected();
    void features_selected();
    void feedback_selected();
    void undo_selected();
    void confirm_undo(string option);
    void redo_selected();
    void confirm_redo(string option);
    void db_complete(string fileName);
    void loop_ended();
    // File New while a file was loaded: creates the chosen file once the
    // present one is unloaded.
    void create_pending();
    // The answer to the save-a-copy question before the schema dialog.
    void start_spec_confirm(string option);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The answer to the undo or redo question.
    void confirm_step(const std::string& option, bool undo);
    // Unloads the loaded file without the close overlay and releases the
    // lock; the save that goes before it is the caller's.
    int unload_now();
    // The poll timer's next interval: C_PollMs, doubled after every failed
    // cycle up to C_MaxPollBackoffMs.
    int next_poll_interval(bool failed);

    struct Private;
    std::unique_ptr<Private> impl;
    WZDatabase& m_db;
    bool m_newWindowFlag;
    int m_id;
    int m_updatePeriod;
    int m_recalcPeriod;
    bool m_uiPause;
    bool m_fullRecalcPending;
    bool m_updateDue;
    WZDate m_lastUpdate;
    std::string m_startFile;
    std::string m_defaultName;
    // File New while a file is loaded: the name created once the close
    // overlay has unloaded the present file.
    std::string m_pendingCreate;
};

std::ostream& operator<<(std::ostream& os, const WZDBManagerQt& window);
