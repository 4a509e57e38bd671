#pragma once

#include "LibDatabase/qt/wzdbmanagerqt.h"

#include <QString>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class MathsDB;
class QAction;
class QFrame;
class QGraphicsView;
class QMenu;
class QResizeEvent;
class QScrollArea;
class QTextBrowser;
class SessionViewQt;
class WZButtonBoxQt;
class WZButtonQt;
class WZGuideFormQt;
class WZNotifyBarQt;
class WZWidgetMgrQt;

// The maths main window, the program's only document window: the current
// session's runs (Go or Again, time, best) over the reward picture, how many
// runs remain, the welcome guide while the session has none, the Finished
// button once all are done, the practice reminders as "Next Session"
// notifications, and the menus and tool strips. Practice runs, the exercise
// list and the editor open embedded in its column manager.
class MathsMainQt : public WZDBManagerQt
{
    Q_OBJECT

public:
    // The paste buffer of the data-buffer import and export.
    static const char* const C_PasteBuffer;

    // The point sizes of the session list and of the count of runs left.
    static const int C_ListPointSize;
    static const int C_StatusPointSize;

    // Loads the fonts the window draws with (the font set-up of the
    // process, then each size, with its text shaping): a start does it
    // while it waits for its start-up step, so that building and painting
    // the window find them ready.
    static void load_fonts();
    // Loads the image-format plugins. The window's first PNG icon (the
    // menu bar's own, from the style) asks every plugin whether it reads
    // PNG, which loads them all with their libraries; the reward picture
    // needs the JPEG one. A start does this in the same wait.
    static void load_image_plugins();
    // Builds and polishes one widget of each kind the window is made of,
    // then drops them: the first of each kind costs far more than the
    // next. A start does this in the same wait.
    static void load_widgets();

    MathsMainQt(MathsDB& database, QWidget* parent);
    ~MathsMainQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // After every completed load: a new session, autosave on, the recent
    // files, the current picture.
    int show_dialog() override;
    int update_display() override;
    int generate_notify(WZNotifyList& list) override;
    int select_notify(const WZIdList& selection) override;
    // No pull while a practice run or the exercise windows are open: a merge
    // or replace would free the run or exercise they hold.
    bool pull_allowed() const override;

    // The session list, from the database: the rows reset only when its
    // runs change (added, removed, reordered), the keys (and the selection,
    // which is their row) kept on their run; a changed time, best or finish changes that row
    // alone. Not made while a panel covers the list: made as it shows
    // again.
    int display_session();
    // Sizes the list to its columns and rows (50 to 500 pixels of rows).
    void handle_resize();
    // Shows the picture covering the whole view; an empty name keeps the
    // picture shown.
    int display_image(const std::string& picture);
    // The practice window on the run, or on a fresh run of its exercise
    // when the run is complete.
    int start_exercise(int goId);
    // Where the keys go whenever the control that held them has gone (a
    // row removed or rebuilt, a panel or a dialog closed, a run left): the
    // top panel still open takes them itself; with none, the first run
    // still to do, else the first row's Again, else the window's first
    // control.
    void focus_home();
    // The keys to the run's row (the list's current row, its button
    // drawn framed); home when the list has no such row.
    void frame_row(int goId);
    // Whether the control keeps the keys where it has them: the session
    // list on a row, or anything outside the window's own panel.
    bool holds_keys(const QWidget& widget) const;

    SessionViewQt* get_session_view() const { return m_sessionView; }
    QTextBrowser* get_session_status() const { return m_sessionStatus; }
    WZButtonBoxQt* get_button_box() const { return m_buttonBox; }
    WZButtonBoxQt* get_bottom_box() const { return m_mButtonBox; }
    WZButtonQt* get_finished_button() const;
    WZGuideFormQt* get_guide_form() const { return m_guideForm; }
    WZNotifyBarQt* get_notify_bar() const { return m_notifyBar; }
    QGraphicsView* get_image_view() const;
    QMenu* get_recent_menu() const { return m_menuRecent; }
    int get_list_height() const;

public slots:
    void zoom_in();
    void zoom_out();
    void zoom_out_all();
    void set_exercises();
    void go_exercise(int goId);
    void exercise_finished();
    void timer_expired();
    void app_menu_pressed();
    void quit_selected();
    void preferences_selected();
    void about_selected();
    void manual_selected();
    void new_selected();
    void open_selected();
    void recent_seleted();
    void import_selected();
    void on_actionImportBuffer_triggered();
    void save_selected();
    void saveas_selected();
    void export_selected();
    void on_actionExportBuffer_triggered();
    void undo_selected();
    void redo_selected();
    void update_needed();
    void widgetmgr_enabled(bool enabled);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_form();
    QAction* add_action(QMenu* menu, const char* name, const char* text, const char* shortcut,
                        void (MathsMainQt::*slot)());
    // Runs the refresh after a menu action that changed the document.
    void refresh_after(int value);
    // Names the steps that Undo and Redo would take back or bring back, and
    // disables an entry with nothing it can do.
    void update_undo_entries();
    void fit_picture();
    void place_picture();
    // After the rows were reset: the keys back on their run's row, the one
    // selected (home when it has gone).
    void restore_rows(int currentRun, bool hadKeys);
    // An open panel over the list takes the keys; false when none is open.
    bool panel_takes_keys();
    // Where the keys go back to when their control has gone (a panel or a
    // dialog closed, a run left): the top panel still open takes them; with
    // none, the list's current row while its run is still to do, else home.
    void keys_back();
    // Scrolls the framed row into sight, once the layouts are done.
    void keep_frame_in_view();
    void scroll_to_frame();
    // After the user scrolled the framed row out of sight: the frame to the
    // nearest row shown whole.
    void frame_shown_row();

    struct Impl;
    std::unique_ptr<Impl> impl;

    WZWidgetMgrQt* m_centralwidget = nullptr;
    QWidget* m_mainWidget = nullptr;
    WZButtonBoxQt* m_buttonBox = nullptr;
    WZNotifyBarQt* m_notifyBar = nullptr;
    WZGuideFormQt* m_guideForm = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_scrollAreaWidgetContents = nullptr;
    SessionViewQt* m_sessionView = nullptr;
    QTextBrowser* m_sessionStatus = nullptr;
    WZButtonBoxQt* m_mButtonBox = nullptr;
    QMenu* m_menuFile = nullptr;
    QMenu* m_menuRecent = nullptr;
    QMenu* m_menuTools = nullptr;
    QMenu* m_menuHelp = nullptr;
    QAction* m_actionUndo = nullptr;
    QAction* m_actionRedo = nullptr;
};

std::ostream& operator<<(std::ostream& os, const MathsMainQt& window);
