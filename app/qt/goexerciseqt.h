#pragma once

#include "LibGui/base/wzinputclock.h"
#include "LibGui/qt/wzdialogqt.h"

#include <QLineF>
#include <QRectF>

#include <iosfwd>
#include <memory>
#include <vector>

class Go;
class MathsDB;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class QTextBrowser;
class QTimer;
class QTreeWidget;
class QVBoxLayout;
class WZButtonBoxQt;
class WZDateSlot;

// One practice run: a row per question with an answer field that judges
// every character as it is typed. The clock starts at the first judged
// answer; a pace runner shows where the exercise's best time would be; a
// finished run shows its time, a record mark and the graph of the
// exercise's run times. Closing records a finished run or discards an
// unfinished one, and journals the change at once.
//
// An answered question's field takes no more input, and once the run is
// complete nothing stamps its time again: the recorded time is the time
// of the last right answer. An answer's time is when its key was typed
// (the key event's own timestamp), never when the window handled it.
//
// The keys have one holder, chosen from the run's state: the field of the
// answer being typed while the run goes, Close once it is done. A click
// anywhere else in the panel leaves them there.
class GoExerciseQt : public WZDialogQt
{
    Q_OBJECT

public:
    // Opens the window on the run, embedded full-screen in the parent's
    // column manager; the run gets questions when it has none and starts
    // again from blank.
    static int start_exercise(MathsDB& db, int goId, QWidget* parent);

    GoExerciseQt(MathsDB& db, Go& go, QWidget* parent);
    ~GoExerciseQt() override;
    void set_defaults(bool all);

    void dump(std::ostream& os, int indent) const override;
    // The field of the answer being typed; the Close button once all are
    // done. Nothing else in the panel takes the keys from a click.
    void take_focus() override;
    int update_display() override;

    // Brings the run, the status, the runner and the row marks up to date;
    // with stamp the run's time slot is widened to now (never once the run
    // was complete before this call).
    int refresh(bool stamp);
    // The same after a judged answer typed at `typed` (its input moment,
    // WZQtApp::input_moment): the run's slot becomes the span from when its
    // first judged answer was typed to when this one was, both placed by
    // the input clock as it knows them now (WZQtApp::made), never by when
    // the window handled the keys: keys that waited (kept during a long
    // step and replayed in a burst) time the typing, not the queue.
    int refresh_answered(const WZInputClock::Moment& typed);
    // The run was taken away (by an undo of the step that planned it): the
    // window ends, with nothing of the run to keep or journal.
    int run_gone();
    int display_stats();
    int adjust_widgets();
    // Widens the columns to their content, never below their set widths.
    void fit_columns(const std::vector<double>& solutions);
    int handle_input(QLineEdit& field, bool force);

    // The row the pace runner stands on after `elapsed` seconds against a
    // best of `best` seconds, given the questions' solutions; -1 for none.
    static int runner_row(const std::vector<double>& solutions, double elapsed, double best);
    // The spacing of the graph's grid lines for a longest time of `max`
    // seconds: about eight lines, never zero.
    static double grid_step(double max);
    // Where a curve label of the given size stands beside its point: above
    // it (the longest time) or below it (the shortest), inside the view and
    // between the frame's sides, never across the frame's top or bottom
    // edge nor over a label taken or the curve.
    static QRectF place_label(const QSizeF& size, const QPointF& point, bool above, const QRectF& frame,
                              const QRectF& view, const std::vector<QRectF>& taken, const std::vector<QLineF>& curve);
    // Every wrong answer beeps through this one call; the count is for tests.
    static void beep();
    static int beep_count();

    int get_runner_row() const;
    // The run this window shows; null once an undo took it away.
    const Go* get_go() const;
    QPushButton* close_button() const;
    QTimer& refresh_timer();
    QGraphicsScene& graph_scene() const;
    QGraphicsView& graph_view() const;

    // The form.
    QVBoxLayout* verticalLayout_2;
    WZButtonBoxQt* mButtonBox;
    QVBoxLayout* listLayout;
    QTextBrowser* statusField;
    QTreeWidget* questionList;
    WZButtonBoxQt* buttonBox;

public slots:
    void field_changed(const QString& text);
    void do_refresh();
    void close_pressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setup_form();
    // Journals the changes so far at once, so that a kill loses no finished
    // or closed run; a finished run is a step that cannot be undone.
    int journal();
    // The first open question's row from `from` on, wrapping; -1 when
    // every question is complete.
    int open_row(int from) const;
    // Makes the holder of the keys the one part of the panel that takes
    // them, and with `give` gives them to it (see the .cpp).
    void hand_keys(bool give);
    // Brings the finished time into view in a run that scrolls.
    void show_finished_line();
    // refresh, with the stamp a span when given (refresh_answered).
    int refresh_run(bool stamp, const WZDateSlot* span);

    struct Impl;
    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& os, const GoExerciseQt& window);
