#pragma once

#include "LibCore/error/wzerrcodes.h"
#include "LibDatabase/db/wzdblineage.h"
#include "LibDatabase/db/wzdbnames.h"
#include "LibDatabase/db/wzdbreadahead.h"
#include "LibDatabase/db/wzdbsalvage.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wzwidgetqt.h"
#include "LibGui/qt/wzwindowholdqt.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QHBoxLayout;
class QVBoxLayout;
class WZDatabase;
class WZDBManagerQt;

// The "Loading..." overlay of a document window: a translucent panel over
// the whole window that opens or creates the window's one database file
// step by step. Load mode finds the file (the first-run wizard when the user
// has none yet), closes the file that is open, takes the lock, loads, and
// asks when the file is missing, locked, half-written or corrupt; create
// mode asks before overwriting, takes the lock and creates from a template.
// It ends with load_complete, load_failed (the user's Quit) or
// load_cancelled, and deletes itself when it closes. A failure, a Quit or a
// cancellation first loads the fallback file once, when one was given.
// With none, a failure offers the choice a missing file gets (find it or
// open another, create, the previous file, quit), so that the window is
// never left without a document: no failure ends the program.
//
// While the overlay covers the window, the window's input (a child's Space
// and answers typed as the document opens) is kept, whatever step runs or
// waits meanwhile, and delivered in order once the overlay has ended and
// what its end runs (the window's completion: its list, its first update)
// has returned: nothing reaches a control of the window that is not ready
// for it. Its questions take their own input; the application's Quit acts.
class WZDBLoadQt : public WZWidgetQt
{
    Q_OBJECT

public:
    // The text type of the signals and slots, as registered for
    // connections made by signature.
    using string = std::string;

    // Button labels of the overlay's questions.
    static const std::string C_Find;
    static const std::string C_Create;
    static const std::string C_Previous;
    static const std::string C_OpenAnyway;
    static const std::string C_TryAgain;
    static const std::string C_AutoSaved;
    // Opens the refused text as far as it reads joined with its
    // auto-saved copy, beside Auto-Saved, when the two differ.
    static const std::string C_DamagedText;

    // Build an overlay over the window, connect its three signals to the
    // callbacks, show it and start its first step 200 ms later (the start
    // delay). WZErrC_ok.
    static int start_load(WZDatabase& db, const std::string& file, const std::string& fallback, bool createIfMissing,
                          bool unloadFirst, WZDBManagerQt& window, WZSlotQt completion, WZSlotQt failure,
                          WZSlotQt cancellation);
    static int start_create(WZDatabase& db, const std::string& file, const std::string& fallback, bool unloadFirst,
                            WZDBManagerQt& window, WZSlotQt completion, WZSlotQt failure, WZSlotQt cancellation);

    // The time from showing an overlay to its first step, so that the
    // window paints "Loading..." before the load holds the event loop; 0
    // lets the first step run as soon as the event queue is drained (tests
    // that drain it rather than wait). set_start_delay(-1) puts the
    // program's delay back.
    static void set_start_delay(int msec);

    WZDBLoadQt(WZDatabase& db, const std::string& file, const std::string& fallback, bool createMode,
               bool createIfMissing, bool unloadFirst, WZDBManagerQt& window);
    ~WZDBLoadQt() override;
    void set_defaults(bool all = true);
    void dump(std::ostream& os, int indent) const override;

    struct Form
    {
        QVBoxLayout* verticalLayout_2;
        QHBoxLayout* horizontalLayout;
        QLineEdit* loadLabel;
    };
    const Form& form() const { return m_form; }

    const std::string& get_file_name() const { return m_fileName; }
    const std::string& get_base_file() const { return m_baseFile; }
    bool get_create_mode() const { return m_createMode; }
    // The value of the failed load whose question the user answered
    // ("Corrupt File", "Partial Save", "Temp Files"); WZErrC_ok when no load
    // failed.
    int get_load_error() const { return m_loadError; }

signals:
    void load_complete(string loadFileName);
    void load_failed();
    void load_cancelled();

public slots:
    void load_step1();
    void load_step2(int result);
    void load_step3();
    void file_create_choice(string option);
    void find_base(bool useFirst);
    void load_base_selected(string fileName);
    void load_file_selected(string fileName);
    // The name Create New chose for a document where the one asked for is
    // there and was not opened.
    void create_file_selected(string fileName);
    void load_step4();
    void lock_choice(string option);
    // Reads the document's text ahead on a thread of its own, then loads.
    void load_step5();
    void handle_partial(string option);
    void handle_load_fail(string option);
    void handle_delete_corrupt(string option);
    void handle_newer_text(string option);
    void create_step1();
    void create_choice(string option);
    void create_base_selected(string fileName);
    void create_step2();
    void create_step3();
    void complete();
    void cancelled();
    // A failure: the fallback, else the choice (offer_choice).
    void failed();
    // The user's Quit: the fallback, else the overlay ends with
    // load_failed.
    void quit();
    void reload();

protected:
    // Keeps the overlay over the whole window as the window changes size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first step runs this long after the overlay is shown.
    static const int C_StartMsec = 200;

    static int start(WZDBLoadQt& overlay, const WZSlotQt& completion, const WZSlotQt& failure,
                     const WZSlotQt& cancellation);
    // The load, with the text read ahead (when one was): the read ahead's
    // pieces are its own, moved in.
    void load_read(WZDBReadAhead ahead);
    void setup_form();
    // Asks where the window goes when the file asked for is missing or was
    // not opened: Find It, Create New (a new name when the file is there),
    // Previous (the most recent other file, when there is one), Quit.
    void offer_choice();
    // The most recent file but the one asked for; empty when none.
    std::string previous_file() const;
    // Runs a step of the overlay (its start, an answer, the close overlay's
    // outcome) and the steps it calls under a hold of the window
    // (WZWindowHoldQt): a box it shows is modal to itself, and a Close or
    // Quit of the window meanwhile closes the box and acts once the step
    // has returned.
    void held(const std::function<void()>& step);
    void held(void (WZDBLoadQt::*step)());
    // A question over the overlay whose answer reaches slot once it closed;
    // an empty button spec shows no button. A box closed without a press
    // (Esc where no button holds it, the close control) answers its preset
    // answer (WZMessageBoxQt): every question ends in an answer.
    void ask(void (WZDBLoadQt::*slot)(string), const std::string& title, const std::string& message,
             const std::string& button1, const std::string& button2, const std::string& button3,
             const std::string& button4);
    // Asks what to do about a load that failed with `loaded` (the error
    // pending): Partial Save, Temp Files or Corrupt File by its code. A
    // file that could not be read is told (tell_unread), never asked about.
    void ask_about_failed_load(int loaded);
    // Tells the read failure that stopped the load, closes the document with
    // every file of its set as it is, and fails.
    void tell_unread(int loaded);
    // Closes a document whose open failed, every file of its set kept and
    // its type put back; false (after showing why) when it cannot be
    // closed.
    bool close_failed_open();
    // The file the open found the document at, which the database keeps
    // after a load that failed: what a recovery sets aside, restores, locks
    // and loads, wherever the path leads now (a link re-pointed or removed
    // meanwhile). Before any load, the file the path leads to.
    std::string found_file() const;
    // The path a recovery loads the document by: the path opened while it
    // still leads to the file found, else that file.
    std::string reopen_name() const;
    // Takes the lock of the file found again before a recovery load; false
    // (after showing why and failing) when it cannot be had.
    bool relock();
    // The user has answered the failed load: what is pending is cleared,
    // but for what the failed load told of journals it kept aside, which is
    // told again (their steps are in no document).
    void clear_answered_error();
    // The refused text and the copy Auto-Saved would put back differ in what
    // they hold (a record, a later version, a deletion), the copy is of
    // another document, or nothing matches the text (its own record
    // damaged) to the copy: asks which to open, telling how much of the text reads,
    // what each holds that the other lacks, and what each answer keeps,
    // the journal's steps included. Damaged Text, framed, opens the join
    // (WZDBSalvage::join): the text as far as it reads with every record of
    // the copy it lacks, each record at its later version, deletions kept;
    // Auto-Saved, a choice made by hand, the copy alone.
    void ask_about_damaged_text(const WZDBSalvage& refused, const WZDBSalvage& kept, WZDBSalvage::Join join,
                                const std::string& copy);
    // What the journal does over a text put back: the steps it holds in
    // words (WZDBLineage::steps_told), the mark a text put back in place of
    // the damaged text takes for the journal to be replayed over it (empty
    // when the journal does not continue the damaged text), whether it
    // continues the copy, and the mark a joined text takes for it when it
    // continues the copy (every record of which the join holds).
    // Then, for each answer, what its text holds of the steps
    // (WZDBLineage::steps_held): the mark it is put back with (empty for
    // the copy opened as it is; for the join, none when the journal
    // continues neither), the first step undo may take back after the
    // replay, and the steps the replay goes over, in words.
    struct JournalOver
    {
        std::string steps;
        std::string textMark;
        bool copyContinued = false;
        std::string copyMark;
        std::string joinedMark;
        int joinedFloor = 0;
        std::string joinedSteps;
        std::string copyPutMark;
        int copyFloor = 0;
        std::string copySteps;
    };
    // The journal and its undo index as the recovery's step read them.
    struct JournalIn
    {
        WZDBLineage::Journal journal;
        std::string token;
        std::string text;
        std::string index;
    };
    // On the step's thread, with the texts in hand: what the journal does
    // over each (the damaged text's mark over it, textMark, is worked out
    // before, while that text is read). `joined` is the join Damaged Text
    // puts back (null when the damaged text does not read).
    static void journal_over(const WZDBNames& names, const JournalIn& in, const std::string& copyText,
                             const std::string* joined, bool copyJoined, JournalOver& over);
    // What the recovery's step found (the auto-saved copy that loads, the
    // copy's salvage, the refused text read with it, and their join), left
    // by its thread for the window's (WZDBStepThreadQt).
    struct Salvaged
    {
        // The copy that loads; empty when none does (unloadable is then the
        // last check's failure, if any) or one could not be read now
        // (copyUnread, with its failure).
        std::string copy;
        int unloadable = WZErrC_ok;
        bool copyUnread = false;
        bool checkStopped = false;
        WZDBSalvage kept;
        WZDBSalvage refused;
        WZDBSalvage::Join join;
        bool joinStopped = false;
        // The copy's bytes as read, which the restore puts back (or keeps
        // aside), and what the journal does over each text: nothing is
        // read again on the window's thread.
        std::string copyText;
        JournalOver over;
        // A file the step could not read now (a text, the journal, its
        // undo index), and why (an errno); 0 when none.
        std::string unreadFile;
        int unreadCause = 0;
    };
    // On the step's thread: the copy that loads, the journal, both texts
    // read once, their salvages and join, into found.
    static void salvage(const WZDatabase& like, const std::string& scratch, const std::string& file, Salvaged& found);
    // False (with found told why) when the journal or its undo index
    // cannot be read now, or the read was stopped.
    static bool read_journal(const WZDBNames& names, JournalIn& journal, Salvaged& found);
    // On the step's thread: which of the document's auto-saved copies
    // (scratch name) loads, into found.
    static void check_copies(const WZDatabase& like, const std::string& scratch, Salvaged& found);
    // Once the step has returned, unless an end stopped it: no copy that
    // loads is told (a copy that could not be read now with its cause), the
    // lock let go, and the overlay fails; a text that could not be read is
    // told and the overlay fails; a refused text that reads and differs
    // from the copy is asked about (ask_about_damaged_text); else the copy
    // is put back (restore).
    void weigh_salvages(Salvaged& salvaged);
    // Puts in place of the damaged document D, all or nothing, the recovery
    // copy, or the salvaged part of the refused text joined with the
    // copy's records it lacks (told, with the copy passed over kept aside:
    // WZDBFileSet::restore_text), its damaged text kept as D.bak, and opens
    // it. A journal that continues the damaged text continues the text put
    // in its place (WZDBLineage::mark_over_restored), and one that continues
    // the copy continues the joined text too: the open replays it, and the
    // undo base of the damaged text goes, so that undo starts from the
    // document as opened.
    void restore(const std::string& copy, const std::string* salvaged);
    void choose_base(const std::string& label);
    // Loads with `load` and completes when `goesOn` holds for its value;
    // the load's value. The load's long reads go at the window's pace
    // (WZDBReadPace): its events are let through between their pieces, and
    // an end of the window or the program stops them. All that an opening
    // runs (the scripts and calculated values of the load, and what the
    // window runs on the completion: its planning, its first update) shares
    // one time limit: a sweep of document code (WZScriptWatch::Sweep)
    // around both, which the sweeps inside join.
    int load_then_complete(bool (*goesOn)(int), const std::function<int()>& load);
    // After a load that goesOn may have refused (goes_on_after_dialog): a
    // failed load that did not complete is closed, and the overlay fails.
    void fail_unless_complete(int loaded);

    WZDatabase& m_db;
    WZDBManagerQt& m_window;
    std::string m_fileName;
    std::string m_fallbackFile;
    std::string m_baseFile;
    std::vector<std::pair<std::string, std::string>> m_templates;
    bool m_createMode;
    bool m_createIfMissing;
    bool m_createFile;
    bool m_unloadFirst;
    // The question of the last failed load was "Temp Files".
    bool m_tempFiles;
    // The file chooser of Find It has delivered a path.
    bool m_fileChosen;
    // The choice offered is for a file that is there and was not opened.
    bool m_unopened = false;
    // The overlay has completed (complete()).
    bool m_completed = false;
    int m_loadError;
    // While the question about a damaged text is asked: the copy Auto-Saved
    // would put back, the text Damaged Text would (the join), and what was
    // read of the damaged text.
    std::string m_restoreCopy;
    std::string m_salvaged;
    std::string m_salvageTold;
    // The copy is of the refused text's document, and joined with it.
    bool m_copyJoined = false;
    // Carried from the recovery's step to the restore: the copy's bytes,
    // and what the journal does over each text.
    std::string m_copyText;
    JournalOver m_over;
    // Named: the records of the copy and of the refused text the joined
    // text could not take, and what Auto-Saved leaves in .bak: the records
    // only the refused text holds, those it holds at a later version, and
    // those it holds deleted.
    std::string m_leftOut;
    std::string m_leftOutOfText;
    std::string m_onlyInText;
    std::string m_laterInText;
    std::string m_deletedInText;
    Form m_form;
    // Keeps the window's input while the overlay covers it.
    std::unique_ptr<WZWindowHoldQt::Keeper> m_keeper;
};

std::ostream& operator<<(std::ostream& os, const WZDBLoadQt& overlay);
