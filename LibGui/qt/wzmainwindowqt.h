#pragma once

#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QMainWindow>
#include <QTimer>

class WZAppStatusQt;
class WZDatabase;
class WZTagValue;

// Base of the top-level main windows: a coalesced 100 ms redraw, the saved
// geometry (restored when shown, stored when hidden or closed, never while
// minimised), a delayed raise, and the status overlay that covers the
// window while the application has a foreground status line to show.
class WZMainWindowQt : public QMainWindow, public WZWindowQt
{
    Q_OBJECT

public:
    explicit WZMainWindowQt(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~WZMainWindowQt() override;
    void set_defaults(bool withBase = true);

    void dump(std::ostream& os, int indent) const override;
    // Restores the geometry (unless minimised), redraws, shows.
    virtual int show_dialog();
    virtual int update_display();
    void mark_update_display() override;
    virtual int cancel_display();
    virtual int update_all_display();
    int do_window_update() override;

    // Shows, refreshes or removes the status overlay from the application's
    // foreground status.
    void app_status();
    WZAppStatusQt* get_app_status() const { return m_appStatus; }
    void raise_window(int msec);
    // A callback reference to one of this window's slots ("1" + signature).
    WZSlotQt mkslot(const std::string& slot) { return WZSlotQt(this, slot); }

    // What the application asks of its open document windows: whether the
    // window's document is loaded, its id, and a URL call for it. The
    // document window answers; this base has no document.
    virtual bool is_loaded() const { return false; }
    virtual int get_id() const { return -1; }
    // The path of the window's document, "" when none is loaded.
    virtual std::string get_document_path() const { return std::string(); }
    // The database of the window's document; null for a window without
    // one. The database library sits above this one: here it is only a
    // declared name, whose address the application compares.
    virtual const WZDatabase* get_document_db() const { return nullptr; }
    virtual int url_called(const std::string& command, const std::string& argument, const WZTagValue& tags);
    // The coalescing redraw timer, for tests to fire.
    QTimer& update_timer() { return m_updateTimer; }

public slots:
    void do_update();
    void do_raise();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_updateTimer;
    WZAppStatusQt* m_appStatus;
};
