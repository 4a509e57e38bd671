#pragma once

#include "LibGui/qt/wzwidgetqt.h"

#include <string>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class WZDatabase;
class WZDBManagerQt;

// Closes the loaded file of a document window when that cannot be done at
// once: it saves (at once with autosave, else after asking) or discards the
// changes, makes a push left due (once; when the copy still cannot take it
// the user is told that it goes with the next save), asks about or waits
// for a transfer that is running, and has the window unload the file. A
// save that does not go through (a full disk) unloads nothing: it is told,
// and the close stops (unload_cancelled), or at the window's end puts the
// document away in its journal (unload_complete). So does an unload that
// fails after the save (the journal's delete on a device gone): told, and
// the same way on (WZDBManagerQt::tell_unload_failure). A hidden child of
// the window; its creator connects the signals and calls step1(). It ends
// with unload_complete (after unload_failed when the final unload did not
// succeed), unload_cancelled, or no signal after an error the user has
// been shown.
class WZDBUnloadQt : public WZWidgetQt
{
    Q_OBJECT

public:
    // The text type of the signals and slots, as registered for
    // connections made by signature.
    using string = std::string;

    // Buttons of the save question.
    static const std::string C_Save;
    static const std::string C_Discard;
    // How many one-second re-checks a waiting close makes before it stops
    // waiting for a transfer or push and unloads anyway.
    static const int C_MaxWaits;

    // wait: while an external copy transfers, wait instead of asking (the
    // load overlay's choice). ending: the close is the window's end (its
    // Close, Quit), which a failed save does not stop (see saved).
    WZDBUnloadQt(WZDatabase& db, WZDBManagerQt& window, bool wait, bool ending);
    ~WZDBUnloadQt() override;
    void set_defaults(bool all = true);
    void dump(std::ostream& os, int indent) const override;

    struct Form
    {
        QVBoxLayout* verticalLayout_2;
        QHBoxLayout* horizontalLayout;
        QFrame* mainFrame;
        QLabel* loadLabel;
    };
    const Form& form() const { return m_form; }

signals:
    void unload_complete();
    void unload_cancelled();
    void unload_failed();

public slots:
    void step1();
    void save_chosen(string option);
    void step2();
    void sync_chosen(string option);
    void step3();

private:
    // The pause between two re-checks of a waiting close.
    static const int C_WaitMsec = 1000;

    void setup_form();
    // After the close's save: true when the close goes on (the save went
    // through, or the document moved away); otherwise the failure is told
    // and the close ends here: at the window's end with the document kept
    // in its journal (unload_complete), else cancelled, the document still
    // open (unload_cancelled).
    bool saved(int value);
    // Tells that the file closes with a push its copy did not take; false
    // when the handler stops the close.
    bool tell_not_sent();

    WZDatabase& m_db;
    WZDBManagerQt& m_window;
    bool m_wait;
    bool m_ending;
    // The user discarded the changes: they need no push.
    bool m_discarded;
    // A push left due was tried by this close.
    bool m_pushTried;
    // A push a target refused and keeps for its next try there was tried
    // by this close, and its refusal told.
    bool m_refusedTried;
    bool m_refusedTold;
    int m_waits;
    Form m_form;
};

std::ostream& operator<<(std::ostream& os, const WZDBUnloadQt& overlay);
