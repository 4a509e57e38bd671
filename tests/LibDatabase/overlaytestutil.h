// Helpers of the overlay tests: the graphical application, a document
// window, a receiver of the outcome signals and a hand that answers the
// question boxes as they open (offscreen).
#pragma once

#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibGui/qt/wzslotqt.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace overlaytest {

// The registered graphical application "WazeloMaths" (".zavozar") with a
// parameter store on a fresh configuration file; made once per process.
// Each call empties the recent-file list and the data folder's default file.
void fresh_app();

// The application's default data file.
std::string default_file();

// Receives the three outcomes of an overlay.
class Outcome : public QObject
{
    Q_OBJECT

public:
    using string = std::string;
    WZSlotQt completion() { return WZSlotQt(this, "1on_complete(string)"); }
    WZSlotQt failure() { return WZSlotQt(this, "1on_failed()"); }
    WZSlotQt cancellation() { return WZSlotQt(this, "1on_cancelled()"); }
    int ended() const { return static_cast<int>(completed.size()) + failed + cancelled; }
    // "complete <file>", "failed", "cancelled" or "none" (the first outcome).
    std::string first() const;
    void reset()
    {
        completed.clear();
        failed = cancelled = 0;
        order.clear();
    }

    std::vector<std::string> completed;
    int failed = 0;
    int cancelled = 0;
    std::vector<std::string> order;

public slots:
    void on_complete(string file);
    void on_failed();
    void on_cancelled();
};

// A question box as it was shown.
struct Shown
{
    std::string title;
    std::string message;
    std::vector<std::string> buttons; // the visible labels, first key first
    std::string framed;               // the label of the button Return presses
};

// A key with its modifiers, as a user presses it.
struct KeyPress
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Answers every question box that opens while it lives: the n-th box gets
// the n-th label pressed (a box beyond the list is answered with its
// preset, as the close control would). Other modal dialogs are handed to
// onDialog.
class Answers
{
public:
    explicit Answers(std::vector<std::string> labels);
    ~Answers();
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    const std::vector<Shown>& shown() const { return m_shown; }
    std::function<void(QWidget*)> onDialog;
    // Runs just before the n-th box gets its answer.
    std::function<void(size_t)> beforePress;
    // When set, picks the label to press for each box as it was shown,
    // instead of the list (an empty label: the box's preset).
    std::function<std::string(const Shown&)> choose;
    // When set, answers each box as it was shown by a key instead, sent to
    // the widget that has the keys; a key that closes nothing fails the
    // test (and the box is closed). Qt::Key_unknown: the box is answered as
    // it would be without this.
    std::function<KeyPress(const Shown&)> key;

private:
    void poll();
    std::vector<std::string> m_labels;
    std::vector<Shown> m_shown;
    std::unique_ptr<QObject> m_timerOwner;
};

// Processes events until done() holds or about ten seconds have passed;
// returns done().
bool run_until(const std::function<bool()>& done);

// For the life of the guard a load overlay takes its first step once the
// event queue is drained, instead of 200 ms of real time later: the waits
// for a load's end drain the queue, and the program's delay comes back with
// the guard's end.
struct StartAtOnce
{
    StartAtOnce();
    ~StartAtOnce();
    StartAtOnce(const StartAtOnce&) = delete;
    StartAtOnce& operator=(const StartAtOnce&) = delete;
};

// A document window over a database of type "T"; its load overlays start
// at once.
struct Window
{
    // `type`: the database type, which is also the extension of the
    // template files the load overlay looks for.
    explicit Window(const std::string& type = "T");
    ~Window();
    StartAtOnce startAtOnce;
    WZDatabase db;
    std::unique_ptr<WZDBManagerQt> window;
};

// A saved document of type "T" with one note per text.
void make_document(const std::string& path, const std::vector<std::string>& notes);
// A document of x0 and x1 saved and verified (its auto-saved copy made),
// then x2 journalled and the program killed; then a disk writes zeros over
// x1's record in place. Its sum refuses the text; the salvage reads x0, and
// its join with the copy holds x0 and x1, over which the journal gives x2.
void make_zeroed_document(const std::string& path);
// The note texts of a loaded database, in index order.
std::vector<std::string> notes_of(const WZDatabase& db);

} // namespace overlaytest
