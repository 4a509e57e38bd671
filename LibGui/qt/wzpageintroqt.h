#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QPointer>
#include <QWidget>

#include <iosfwd>
#include <string>

class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPushButton;
class QVBoxLayout;
class WZDatabase;

// The quick tour that every Help button opens: a translucent veil over the
// whole window with a small column of controls in its middle. It says what
// the page is for (the window's summary, or "A quick tour of" and the
// title), walks the page's widgets one at a time showing each one's own
// tool tip beside it ("Next Tip"), opens the page's chapter of the manual
// ("User Manual"), and offers the undo and redo of the open database. "Done",
// Esc or a press outside its buttons closes it, and so does its page going
// (a run's window that closes); it deletes itself then. While it has the
// focus it has every key.
//
// The database is known here only by name: the database library installs
// the few calls the tour makes (set_undo_hooks), so this library stays
// below it.
class WZPageIntroQt : public QWidget, public WZWindowQt
{
    Q_OBJECT

public:
    // What the tour asks of the database; redo selects the redo side.
    struct UndoHooks
    {
        bool (*can)(WZDatabase& database, bool redo);
        std::string (*operation)(WZDatabase& database, bool redo);
        int (*run)(WZDatabase& database, bool redo);
    };

    struct Form
    {
        QVBoxLayout* verticalLayout_3;
        QFrame* frame;
        QVBoxLayout* verticalLayout_2;
        QHBoxLayout* horizontalLayout;
        QVBoxLayout* verticalLayout;
        QPushButton* undoButton;
        QPushButton* redoButton;
        QLabel* tourLabel;
        QPushButton* nextButton;
        QPushButton* manualButton;
        QPushButton* closeButton;
        // The tip of the current widget, drawn on the tour beside it.
        QLabel* tipLabel;
    };

    WZPageIntroQt(QWidget* parent, QWidget* page);
    ~WZPageIntroQt() override;
    void set_defaults() {}
    void dump(std::ostream& os, int indent) const override;

    // Opens a tour over the page's window (page must not be null); always
    // WZErrC_ok. A non-empty updateSlot ("1do_update()") is where the tour
    // reports an undo or redo: on the nearest dialog at or above the page,
    // else on the page's window.
    static int start(QWidget* page, const std::string& updateSlot);
    // The database whose undo and redo every later tour offers; null
    // removes the buttons.
    static void set_database(WZDatabase* database);
    static WZDatabase* get_database() { return m_database; }
    // Installs the database's calls; returns the ones replaced, so that a
    // test can put them back.
    static UndoHooks set_undo_hooks(const UndoHooks& hooks);

    // The object, then each child and its descendants, in tree order.
    static void child_objects(QObject* object, WZPtrArray<QObject>& list);
    // Moves m_current to the next visible widget of the page with a tool
    // tip, after the current one; null when there is none.
    void next_widget();

    const Form& form() const { return m_form; }
    QWidget* current() const { return m_current.data(); }

signals:
    void do_parent_update();

public slots:
    void on_closeButton_pressed();
    void on_nextButton_pressed();
    void on_manualButton_pressed();
    void on_undoButton_pressed();
    void on_redoButton_pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Every key is the tour's while it has the focus: Return and Enter
    // press the focused button, Esc closes, the rest go nowhere; no
    // shortcut of the window behind runs.
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    // Closes the tour when its page hides.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Keeps Tab and Backtab among the tour's buttons.
    bool focusNextPrevChild(bool next) override;

private:
    void setup_form();
    void undo_redo(bool redo);
    // Shows the current widget's tip beside it, inside the tour.
    void show_tip();

    Form m_form;
    // Guarded: a widget (or the page) may go while the tour is open.
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_page;
    std::string m_manual;
    std::string m_summary;
    // Where the focus was before the tour took it; it goes back there.
    QPointer<QWidget> m_returnFocus;
    static WZDatabase* m_database;
};

std::ostream& operator<<(std::ostream& os, const WZPageIntroQt& intro);
