#include "LibDatabase/qt/wzdbloadqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzdirectory.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdblineage.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/db/wzdbnames.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbreadahead.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/db/wzdbsalvage.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDatabase/qt/wzdbstepthreadqt.h"
#include "LibDatabase/qt/wzdbunloadqt.h"
#include "LibDate/date/wzdate.h"
#include "LibGui/qt/wzambrelloadqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzselectboxqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "LibGui/qt/wzwindowholdqt.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <utility>
#include <vector>

const std::string WZDBLoadQt::C_Find = "Find It";
const std::string WZDBLoadQt::C_Create = "Create New";
const std::string WZDBLoadQt::C_Previous = "Previous";
const std::string WZDBLoadQt::C_OpenAnyway = "Open Anyway";
const std::string WZDBLoadQt::C_TryAgain = "Try Again";
const std::string WZDBLoadQt::C_AutoSaved = "Auto-Saved";
const std::string WZDBLoadQt::C_DamagedText = "Damaged Text";

namespace {

// The keys of the overlay's questions. Return presses the button a box
// frames (its Default, else its preset answer) and Esc answers the preset
// (the key marked Escape, else the first; see ask). So that no key of
// habit removes or overwrites what the user has, the answer that does
// (Delete, Ok to a deletion, Yes to an overwrite) is never framed and
// never the preset: it takes its own key or a click. Quit answers Esc
// where it is offered, and keeps its own key.
const std::string C_QuitOnEsc = WZMessageBoxQt::construct_key("Quit", /*isDefault=*/false, /*isEscape=*/true, "", "q");
const std::string C_FindFramed = WZMessageBoxQt::construct_key(WZDBLoadQt::C_Find, /*isDefault=*/true,
                                                               /*isEscape=*/false, "", "");
const std::string C_OkToDelete = WZMessageBoxQt::construct_key("Ok", /*isDefault=*/false, /*isEscape=*/false, "", "");
const std::string C_YesToOverwrite = WZMessageBoxQt::construct_key("Yes", /*isDefault=*/false, /*isEscape=*/false, "",
                                                                   "y");

// The start delay in force; negative for the program's own.
int s_startDelay = -1;
// The specs (with a reason) named at most when values were not worked out.
const std::size_t C_MaxToldSpecs = 10;

// A step's value at the end of its chain: a warning or worse is shown in the
// error dialog, whose OK never ends the program but for a fatal error; true
// when the sequence must stop (severity 2 or more), where the caller goes
// on to the overlay's failure (the fallback, else the choice).
bool stops(int value)
{
    return wzhandle_error(value, WZErrSeverityFatal) >= 2;
}

// Whether an opening goes on after a load of the value: only a load that
// worked; or, once the error dialog has shown a warning or worse, unless it
// stops the sequence.
bool goes_on(int loaded)
{
    return !iswzwarn(loaded);
}
bool goes_on_after_dialog(int loaded)
{
    return !stops(loaded);
}

// What the user is told at the end of an opening of the calculated values
// the document's objects show as written for a reason that is not their own
// result (WZDBScriptCache::not_worked_out: a script engine that could not
// be started, a time limit, a failure of the engine, the user's Stop...):
// how many of each spec, and why; and of the scripts the user's Stop left
// not run (it ends the rest of the opening's code too): how many runs of
// each, and why. "" when nothing was left.
std::string left_not_worked_out(WZDatabase& db)
{
    std::map<std::pair<std::string, std::string>, int> counts;
    for (int i = 0; i < db.get_nobjects(); ++i) {
        const WZDBObject* object = db.get_object_by_index(i);
        if (object == nullptr || object->get_obj_state() == WZDBObject::E_Deleted)
            continue;
        for (int j = 0; j < object->get_nvars(false); ++j) {
            WZVariable* variable = object->get_var_by_index(j, false);
            const std::string why = variable != nullptr ? variable->get_script_cache().not_worked_out() : "";
            if (why.empty())
                continue;
            const WZObjectSpec* spec = object->get_specid() >= 0 ? db.get_objectspec_by_id(object->get_specid())
                                                                 : nullptr;
            ++counts[{spec ? spec->get_name() : std::string("(none)"), why}];
        }
    }
    std::string told;
    if (!counts.empty()) {
        told = "Some calculated values were not worked out while the document opened; they show their written text "
               "until they are:";
        std::size_t listed = 0;
        for (const auto& count : counts) {
            if (listed++ == C_MaxToldSpecs) {
                told += "\n- and values of " + std::to_string(counts.size() - C_MaxToldSpecs)
                        + " more specs or reasons.";
                break;
            }
            told += "\n- the spec " + wz_short_text(count.first.first) + ": " + std::to_string(count.second)
                    + (count.second == 1 ? " value. " : " values. ") + count.first.second;
        }
    }
    const std::vector<WZScriptWatch::Left> scripts = WZScriptWatch::scripts_left();
    if (!scripts.empty()) {
        told += std::string(told.empty() ? "" : "\n") + "Some scripts were not run while the document opened:";
        std::size_t listed = 0;
        for (const WZScriptWatch::Left& left : scripts) {
            if (listed++ == C_MaxToldSpecs) {
                told += "\n- and " + std::to_string(scripts.size() - C_MaxToldSpecs) + " more scripts or reasons.";
                break;
            }
            told += "\n- the script " + wz_short_text(left.script) + ": " + std::to_string(left.count)
                    + (left.count == 1 ? " run. " : " runs. ") + left.why;
        }
    }
    return told;
}

// Tells the user, once the outermost sweep of an opening is at its end, of
// the values the document opened shows as written and the scripts left not
// run; the opening goes on. Nothing while the window or the program ends
// (a Close, Quit or signal during the opening): the code was ended for it.
void tell_values_not_worked_out(const WZScriptWatch::Sweep& opening, WZDatabase& db, const QWidget& window)
{
    if (!opening.outermost() || !db.is_loaded() || WZScriptWorker::ending() || WZWindowHoldQt::ending(window))
        return;
    const std::string told = left_not_worked_out(db);
    if (!told.empty())
        (void)stops(wzwarnuser(WZErrC_InvalidValue, WZ_HERE, "%s", told.c_str())); // a warning never stops
}

// Shows, as an open that goes on ends, what it left pending for the user:
// a journal kept aside with the steps it holds, what an interrupted save
// left and where it went. Nothing later shows a pending warning, and a step
// kept aside is in no document until the user has read where it is. Every
// record in one dialog, the oldest first, none left out.
void tell_what_the_open_left()
{
    WZError* registry = get_wzerror();
    if (!registry->is_error())
        return;
    std::vector<std::string> texts;
    for (; registry->is_error(); registry->clear_last_error())
        texts.push_back(wz_told_text(*registry->error_details()));
    std::string told;
    for (auto text = texts.rbegin(); text != texts.rend(); ++text)
        if (!text->empty())
            told += (told.empty() ? "" : "\n\n") + *text;
    if (!told.empty())
        (void)stops(wzwarnuser(WZErrC_FileInvalid, WZ_HERE, "%s", told.c_str())); // a warning never stops
}

// Hands a pending error to the error handlers without a dialog.
void offer_pending_error()
{
    if (get_wzerror()->is_error())
        get_wzerror()->handle_error(/*immediate=*/false, /*delayed=*/true);
}

// Whether a document's path leads to something, readable or not: a file
// that is there but cannot be opened is no missing one (offered to be made
// anew, or written over); a link that leads nowhere is.
bool document_there(const std::string& path)
{
    return WZDBFileSet::path_taken(WZDBFileSet::file_of(path));
}

} // namespace

int WZDBLoadQt::start_load(WZDatabase& db, const std::string& file, const std::string& fallback, bool createIfMissing,
                           bool unloadFirst, WZDBManagerQt& window, WZSlotQt completion, WZSlotQt failure,
                           WZSlotQt cancellation)
{
    auto* overlay = new WZDBLoadQt(db, file, fallback, /*createMode=*/false, createIfMissing, unloadFirst, window);
    return start(*overlay, completion, failure, cancellation);
}

int WZDBLoadQt::start_create(WZDatabase& db, const std::string& file, const std::string& fallback, bool unloadFirst,
                             WZDBManagerQt& window, WZSlotQt completion, WZSlotQt failure, WZSlotQt cancellation)
{
    auto* overlay = new WZDBLoadQt(db, file, fallback, /*createMode=*/true, /*createIfMissing=*/true, unloadFirst,
                                   window);
    return start(*overlay, completion, failure, cancellation);
}

int WZDBLoadQt::start(WZDBLoadQt& overlay, const WZSlotQt& completion, const WZSlotQt& failure,
                      const WZSlotQt& cancellation)
{
    completion.connect(&overlay, SIGNAL(load_complete(string)));
    failure.connect(&overlay, SIGNAL(load_failed()));
    cancellation.connect(&overlay, SIGNAL(load_cancelled()));
    overlay.show();
    overlay.setGeometry(0, 0, overlay.m_window.width(), overlay.m_window.height());
    overlay.raise();
    overlay.m_keeper = std::make_unique<WZWindowHoldQt::Keeper>(overlay.m_window, WZWindowHoldQt::Keeper::E_Whole);
    overlay.m_window.installEventFilter(&overlay);
    const int delay = s_startDelay < 0 ? C_StartMsec : s_startDelay;
    QTimer::singleShot(delay, &overlay, [&overlay] {
        overlay.held(overlay.m_createMode ? &WZDBLoadQt::create_step1 : &WZDBLoadQt::load_step1);
    });
    return WZErrC_ok;
}

bool WZDBLoadQt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Resize)
        setGeometry(m_window.rect());
    // As it shows, and as the window comes to the front (before the window
    // gives its focus out), the overlay takes the window's focus.
    if ((watched == this && event->type() == QEvent::Show)
        || (watched == &m_window && event->type() == QEvent::WindowActivate))
        setFocus(Qt::OtherFocusReason);
    return WZWidgetQt::eventFilter(watched, event);
}

void WZDBLoadQt::set_start_delay(int msec)
{
    s_startDelay = msec;
}

WZDBLoadQt::WZDBLoadQt(WZDatabase& db, const std::string& file, const std::string& fallback, bool createMode,
                       bool createIfMissing, bool unloadFirst, WZDBManagerQt& window)
    : WZWidgetQt(&window)
    , m_db(db)
    , m_window(window)
    , m_fileName(file)
    , m_fallbackFile(fallback)
    , m_createMode(createMode)
    , m_createIfMissing(createIfMissing)
    , m_createFile(false)
    , m_unloadFirst(unloadFirst)
    , m_tempFiles(false)
    , m_fileChosen(false)
    , m_loadError(WZErrC_ok)
    , m_form()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setup_form();
    set_defaults(false);
}

WZDBLoadQt::~WZDBLoadQt() = default;

void WZDBLoadQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZDBLoadQt");
    resize(585, 463);
    setWindowTitle("Form");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QWidget#WZDBLoadQt\n{\n  background: rgba(255, 255, 255, 55);\n}");
    m_form.verticalLayout_2 = new QVBoxLayout(this);
    m_form.verticalLayout_2->setObjectName("verticalLayout_2");
    m_form.verticalLayout_2->addItem(new QSpacerItem(20, 184, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_form.horizontalLayout = new QHBoxLayout();
    m_form.horizontalLayout->setObjectName("horizontalLayout");
    m_form.horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_form.loadLabel = new QLineEdit(this);
    m_form.loadLabel->setObjectName("loadLabel");
    m_form.loadLabel->setReadOnly(true);
    m_form.loadLabel->setMinimumHeight(40);
    m_form.loadLabel->setAlignment(Qt::AlignCenter);
    m_form.loadLabel->setStyleSheet(" QLineEdit {\n     border: 1px solid black;\n     border-radius: 5px;\n"
                                    "     padding: 0 8px;\n     background: white;\n }\n");
    m_form.loadLabel->setText("Loading...");
    m_form.horizontalLayout->addWidget(m_form.loadLabel);
    m_form.horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_form.horizontalLayout->setStretch(0, 1);
    m_form.horizontalLayout->setStretch(1, 0);
    m_form.horizontalLayout->setStretch(2, 1);
    m_form.verticalLayout_2->addLayout(m_form.horizontalLayout);
    m_form.verticalLayout_2->addItem(new QSpacerItem(20, 183, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Over the whole window the overlay holds the window's focus, and draws
    // none (eventFilter): the window came to the front with nothing holding
    // it, and Qt gave it to a control under the overlay, drawn framed all
    // through the opening though no key was its. The window gives the
    // focus out again once the document is in.
    setFocusPolicy(Qt::StrongFocus);
    installEventFilter(this);
}

void WZDBLoadQt::set_defaults(bool all)
{
    if (all)
        WZWidgetQt::set_defaults(true);
}

void WZDBLoadQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBLoadQt", os, indent);
    d.write_heading("Base Class");
    WZWidgetQt::dump(os, indent + 1);
}

void WZDBLoadQt::ask(void (WZDBLoadQt::*slot)(string), const std::string& title, const std::string& message,
                     const std::string& button1, const std::string& button2, const std::string& button3,
                     const std::string& button4)
{
    // Every question ends in an answer: a box closed without a press (Esc
    // where no button holds it, the close control) answers its preset, so
    // that no way out of a box leaves the window waiting at "Loading...".
    const QPointer<WZDBLoadQt> self(this);
    const std::string answer = WZMessageBoxQt::start(title, message, "", button1, button2, button3, button4,
                                                     QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion),
                                                     this);
    // The overlay went with its window while the box was up: nothing is
    // left to answer.
    if (self.isNull())
        return;
    // Empty when an end of the window or the program closed the box: not
    // answered, and no preset taken for an answer. What a failed load left
    // is closed as after Quit (its files kept, its error to the log); the
    // window's end does the rest.
    if (answer.empty()) {
        if (WZWindowHoldQt::ending(m_window) && iswzwarn(m_loadError)) {
            offer_pending_error();
            (void)close_failed_open(); // told when it fails; the end goes on
        }
        return;
    }
    // From the event loop, once the box has closed.
    QTimer::singleShot(0, this, [this, slot, answer] { held([this, slot, answer] { (this->*slot)(answer); }); });
}

void WZDBLoadQt::held(const std::function<void()>& step)
{
    const WZWindowHoldQt hold(m_window);
    step();
}

void WZDBLoadQt::held(void (WZDBLoadQt::*step)())
{
    held([this, step] { (this->*step)(); });
}

// Load sequence.

void WZDBLoadQt::load_step1()
{
    WZApplication* app = wzapplication();
    if (!app->get_recent_files().empty()) {
        load_step2(WZErrC_ok);
        return;
    }
    // A file that is there, named on the command line or chosen, is the
    // user's answer already: the wizard is for a start with no file at all.
    // Its name heads the recent files once it has opened (the window's
    // db_loaded), never before: a name that does not open is not the next
    // start's.
    if (!m_fileName.empty() && document_there(m_fileName)) {
        load_step2(WZErrC_ok);
        return;
    }
    const std::string defaultFile = WZDBManager::get_default_filename(app->get_application());
    if (document_there(defaultFile)) {
        load_step2(WZErrC_ok);
        return;
    }
    auto* wizard = new WZAmbrelLoadQt(m_window, WZAmbrelLoadQt::E_FirstRun, &m_window);
    wizard->set_restore_geom(false);
    wizard->set_animate(WZAnimatedQt::E_ModeNone);
    connect(wizard, &WZDialogQt::finished_closing, this, &WZDBLoadQt::load_step2, Qt::DirectConnection);
    // A box of the step's hold, as the overlay's questions are: modal to
    // itself, so that the window system's Close of the window reaches the
    // program, with the window's Quit lent to it; an end closes it without
    // an answer (its Cancel), and the window's end does the rest.
    const WZWindowHoldQt::Box held(*wizard);
    if (held.ended()) {
        delete wizard;
        return;
    }
    stops(WZ_CATCH_VALUE(WZWidgetMgrQt::exec_dialog(*wizard)));
}

void WZDBLoadQt::load_step2(int result)
{
    if (result == WZErrC_okCreate) {
        close();
        return;
    }
    // The wizard closed by an end of the window or of the program was not
    // answered: nothing fails or loads, and the window's end does the rest
    // (as after a question the end closed, see ask).
    if (result != WZErrC_ok && WZWindowHoldQt::ending(m_window))
        return;
    // Cancelled by the user: the start ends.
    if (result != WZErrC_ok) {
        quit();
        return;
    }
    if (m_fileName.empty()) {
        complete();
        return;
    }
    if (!m_db.is_loaded()) {
        load_step3();
        return;
    }
    if (m_db.get_filename() == m_fileName || !m_unloadFirst) {
        complete();
        return;
    }
    auto* unload = new WZDBUnloadQt(m_db, m_window, /*wait=*/true, /*ending=*/false);
    connect(
        unload, &WZDBUnloadQt::unload_cancelled, this, [this] { held(&WZDBLoadQt::cancelled); }, Qt::QueuedConnection);
    // A failed unload is followed by its completion; the failure decides,
    // so the completion must not go on loading as well.
    auto unloadFailed = std::make_shared<bool>(false);
    connect(
        unload, &WZDBUnloadQt::unload_failed, this,
        [this, unloadFailed] {
            *unloadFailed = true;
            held(&WZDBLoadQt::failed);
        },
        Qt::QueuedConnection);
    connect(
        unload, &WZDBUnloadQt::unload_complete, this,
        [this, unloadFailed] {
            if (!*unloadFailed)
                held(&WZDBLoadQt::load_step3);
        },
        Qt::QueuedConnection);
    unload->step1();
}

void WZDBLoadQt::load_step3()
{
    // A new document whose first save was cut short opens from its journal.
    // A document that is there but cannot be opened is no missing one: its
    // load tells why it cannot be read. A link that leads nowhere is.
    if (document_there(m_fileName) || WZDBFileSet::unsaved_new_document(m_fileName)) {
        load_step4();
        return;
    }
    if (m_createIfMissing) {
        m_createFile = true;
        find_base(true);
        return;
    }
    offer_choice();
}

std::string WZDBLoadQt::previous_file() const
{
    for (const std::string& file : wzapplication()->get_recent_files())
        if (file != m_fileName)
            return file;
    return std::string();
}

void WZDBLoadQt::offer_choice()
{
    // Missing, or there and not opened (it could not be read, it is
    // damaged and not restored, its lock could not be had): the user
    // chooses where the window goes, never left with nothing.
    m_createFile = false;
    m_unopened = document_there(m_fileName);
    const std::string what = m_unopened ? m_fileName + " was not opened."
                                        : "Could not find or access " + m_fileName + ".";
    ask(&WZDBLoadQt::file_create_choice, "Load File", what + " Do you want to:", C_FindFramed, C_Create,
        previous_file().empty() ? std::string() : C_Previous, C_QuitOnEsc);
}

void WZDBLoadQt::file_create_choice(string option)
{
    WZApplication* app = wzapplication();
    if (option == C_FindFramed) {
        m_fileChosen = false;
        if (stops(WZ_CATCH_VALUE(
                WZFileSelectQt::get_open_file("Load File", app->get_data_dir(), "*" + app->get_extension(), false,
                                              false, WZSlotQt(this, SLOT(load_file_selected(string))), this)))) {
            failed();
            return;
        }
        // The chooser has answered before it returns; a closed chooser
        // delivers nothing, and the choice comes again.
        if (!m_fileChosen)
            offer_choice();
    } else if (option == C_Create && m_unopened) {
        // The file there is never written over: the new document gets a
        // name of the user's.
        m_fileChosen = false;
        if (stops(WZ_CATCH_VALUE(WZFileSelectQt::get_save_file(
                "New " + app->get_application() + " File", WZDBManager::get_default_filename(app->get_application()),
                "*" + app->get_extension(), false, WZSlotQt(this, SLOT(create_file_selected(string))), this)))) {
            failed();
            return;
        }
        if (!m_fileChosen)
            offer_choice();
    } else if (option == C_Create) {
        m_createFile = true;
        find_base(false);
    } else if (option == C_Previous) {
        const std::string previous = previous_file();
        if (!previous.empty())
            m_fileName = previous;
        load_step3();
    } else {
        quit();
    }
}

void WZDBLoadQt::load_file_selected(string fileName)
{
    m_fileChosen = true;
    if (fileName.empty()) {
        offer_choice();
        return;
    }
    m_fileName = fileName;
    load_step4();
}

void WZDBLoadQt::create_file_selected(string fileName)
{
    m_fileChosen = true;
    if (fileName.empty()) {
        offer_choice();
        return;
    }
    const std::string& extension = wzapplication()->get_extension();
    m_fileName = wz_extension(fileName) == extension ? fileName : fileName + extension;
    // A document already there is opened, never written over.
    if (document_there(m_fileName)) {
        load_step4();
        return;
    }
    m_createFile = true;
    find_base(false);
}

void WZDBLoadQt::load_step4()
{
    const int locked = WZ_CATCH_VALUE(m_window.lock(m_fileName, false));
    if (stops(locked)) {
        failed();
        return;
    }
    if (locked == WZErrC_ok) {
        load_step5();
        return;
    }
    ask(&WZDBLoadQt::lock_choice, "Load File", m_fileName + " is locked by another user.  Do you want to:", C_QuitOnEsc,
        C_OpenAnyway, C_TryAgain, "");
}

void WZDBLoadQt::lock_choice(string option)
{
    if (option == C_QuitOnEsc) {
        quit();
    } else if (option == C_OpenAnyway) {
        const int locked = WZ_CATCH_VALUE(m_window.lock(m_fileName, true));
        if (locked == WZErrC_ok) {
            load_step5();
            return;
        }
        // Still held (by a program that runs, or its lock cannot be taken
        // here): the user reads why in words, the program goes on, and the
        // question comes again, where Try Again or Quit is the way on.
        if (!iswzwarn(locked))
            (void)wzwarnuser(WZErrC_FileOpen, WZ_HERE, "%s is in use by another program.", m_fileName.c_str());
        const std::string why = wz_told_text(*get_wzerror()->error_details());
        wzuserinfo_set("%s was not opened: %s Close it in the other program, then choose Try Again.",
                       m_fileName.c_str(), why.c_str());
        (void)wzhandle_error(wzerrorvalue(), WZErrSeverityFatal); // told; only a fatal error ends the program
        load_step4();
    } else {
        load_step4();
    }
}

void WZDBLoadQt::load_step5()
{
    if (m_db.is_loaded()) {
        complete();
        return;
    }
    // The document's text is read on a thread of its own while the window
    // turns its event loop (its input kept for after the read); the load
    // then parses what was read when the file is still the one read, else
    // reads the file itself. An end of the window or of the program stops
    // the read, and nothing is loaded: the window's end does the rest. No
    // thread to be had, the load reads the file as it goes.
    // The input kept meanwhile acts once the opening is over, as the input
    // kept during the load does: the keeper goes with what follows the
    // read, once that has returned (or with the step, when it ended).
    auto ahead = std::make_shared<WZDBReadAhead>();
    auto keeper = std::make_shared<WZWindowHoldQt::Keeper>(m_window);
    const std::string file = WZDBFileSet::canonical_path(m_fileName);
    // A read that failed on its worker (no memory left for it) is told as
    // a read that failed, with nothing loaded and every file as it is.
    const bool started = WZDBStepThreadQt::run(
        m_window, *this, m_fileName + " could not be read", [ahead, file] { *ahead = WZDBReadAhead::of_file(file); },
        [this, ahead, keeper](int outcome) {
            held([this, ahead, outcome] {
                if (iswzwarn(outcome))
                    tell_unread(outcome);
                else
                    load_read(std::move(*ahead));
            });
        });
    if (!started)
        load_read(WZDBReadAhead());
}

void WZDBLoadQt::load_read(WZDBReadAhead ahead)
{
    m_db.set_next_read_ahead(std::move(ahead));
    const int loaded = load_then_complete(goes_on, [this] {
        return WZ_CATCH_VALUE(m_db.load(m_fileName, /*create=*/m_createFile, /*templateName=*/m_baseFile,
                                        /*keepPartial=*/true,
                                        /*replayPartial=*/m_db.has_partial(m_fileName), /*clean=*/false));
    });
    if (iswzwarn(loaded))
        ask_about_failed_load(loaded);
}

void WZDBLoadQt::ask_about_failed_load(int loaded)
{
    m_loadError = loaded;
    // A load that an end of the window or of the program stopped (a read
    // told to stop at a piece, see load_then_complete) asks and tells
    // nothing, and loads no fallback: what it left is closed with every
    // file as it is, its error to the log; the window's end does the rest.
    if (WZWindowHoldQt::ending(m_window)) {
        offer_pending_error();
        (void)close_failed_open(); // told when it fails; the end goes on
        return;
    }
    const int code = get_wzerror()->get_code();
    const std::string name = wz_filename(m_fileName);
    const std::string unclean = "The application may not have been shut down cleanly last time is was run.  ";
    m_tempFiles = false;
    if (code == WZErrC_FileRead) {
        tell_unread(loaded);
    } else if (code == WZDatabase::WZErrC_CorruptPartial) {
        ask(&WZDBLoadQt::handle_partial, "Partial Save",
            "A partially saved version of " + name + " has been located, but is corrupt.\n" + unclean
                + "You can delete the file, or just quit.",
            WZMessageBox::C_Delete, C_QuitOnEsc, "", "");
    } else if (code == WZDatabase::WZErrC_Intermediate) {
        m_tempFiles = true;
        ask(&WZDBLoadQt::handle_partial, "Temp Files",
            "Some temporary files from " + name + " have been located.\n" + unclean
                + "You can delete these files, or just quit.",
            WZMessageBox::C_Delete, C_QuitOnEsc, "", "");
    } else {
        ask(&WZDBLoadQt::handle_load_fail, "Corrupt File",
            "There was a problem opening " + name
                + ".  Press OK to view the error details.\nIf the file is corrupt, then you can delete it, and "
                  "restore from a backup or open the Auto-Saved file.",
            WZMessageBox::C_Ok, WZMessageBox::C_Delete, C_AutoSaved, "");
    }
}

void WZDBLoadQt::tell_unread(int loaded)
{
    // A file of the set that could not be read (a folder at the path, a
    // device gone, too many open files) is no damage: nothing is offered to
    // set aside or put in its place. The user is told, and every file stays
    // as it is for the next open.
    if (!close_failed_open()) {
        failed();
        return;
    }
    const std::string why = wzuserinfo_get();
    wzuserinfo_set("%s %s was not opened, and nothing of it was changed: open it again once it can be read (the disk "
                   "or stick back in place, other programs closed).",
                   why.c_str(), m_fileName.c_str());
    (void)wzhandle_error(iswzwarn(wzerrorvalue()) ? wzerrorvalue() : loaded,
                         WZErrSeverityFatal); // told; only a fatal error ends the program
    failed();
}

bool WZDBLoadQt::close_failed_open()
{
    // An open that failed once the document was read (of another type, its
    // set-up failed) left it loaded, and one whose read failed what was read
    // so far and the file's type: it is closed with every file of its set
    // as it is, whatever the answer. The window's unload would remove the
    // journal, the last run's steps, which the recovery replays or keeps
    // aside, and which stays for the next open otherwise.
    return !stops(WZ_CATCH_VALUE(m_db.unload_failed_open()));
}

std::string WZDBLoadQt::found_file() const
{
    return !m_db.get_file().empty() ? m_db.get_file() : WZDBFileSet::canonical_path(m_fileName);
}

std::string WZDBLoadQt::reopen_name() const
{
    return !m_db.get_file().empty() ? m_db.get_reopen_name() : m_fileName;
}

bool WZDBLoadQt::relock()
{
    // The unload before a recovery released the lock; the file is not
    // touched again without it.
    const int locked = WZ_CATCH_VALUE(m_window.lock(found_file(), true));
    if (locked == WZErrC_ok)
        return true;
    if (!iswzwarn(locked))
        wzwarnuser(WZErrC_FileOpen, WZ_HERE, "Could not lock %s", m_fileName.c_str());
    stops(wzerrorvalue());
    failed();
    return false;
}

void WZDBLoadQt::clear_answered_error()
{
    const std::vector<std::string> toldAside = m_db.journals_told_aside();
    get_wzerror()->clear_all();
    for (const std::string& text : toldAside)
        (void)wzwarnuser(WZErrC_FileInvalid, WZ_HERE, "%s", text.c_str());
}

void WZDBLoadQt::handle_partial(string option)
{
    if (!close_failed_open()) {
        failed();
        return;
    }
    if (option != WZMessageBox::C_Delete) {
        offer_pending_error();
        quit();
        return;
    }
    // The user has answered the load error; it is not shown any more.
    clear_answered_error();
    if (stops(WZ_CATCH_VALUE(m_window.do_unload()))) {
        failed();
        return;
    }
    if (!relock())
        return;
    const std::string name = reopen_name();
    if (!m_tempFiles && stops(WZ_CATCH_VALUE(m_db.remove_partial(name)))) {
        failed();
        return;
    }
    // A document that does not load once the files are gone (damaged too)
    // is asked about as at the open: its recovery keeps the journal.
    const int loaded = load_then_complete(goes_on, [this, name] {
        // With temp files only the files an interrupted save left are
        // removed; the journal holds every operation since the last full
        // save and is replayed.
        if (m_tempFiles)
            return WZ_CATCH_VALUE(m_db.load(name, /*readOnly=*/false, /*create=*/m_createFile,
                                            /*templateName=*/m_baseFile, /*keepPartial=*/true,
                                            /*replayPartial=*/m_db.has_partial(name), /*clean=*/false,
                                            /*skipClean=*/false, /*removeLeftovers=*/true));
        return WZ_CATCH_VALUE(m_db.load(name, /*create=*/m_createFile, /*templateName=*/m_baseFile,
                                        /*keepPartial=*/true, /*replayPartial=*/false, /*clean=*/true));
    });
    if (iswzwarn(loaded))
        ask_about_failed_load(loaded);
}

void WZDBLoadQt::handle_load_fail(string option)
{
    if (!close_failed_open()) {
        failed();
        return;
    }
    if (option == WZMessageBox::C_Delete) {
        ask(&WZDBLoadQt::handle_delete_corrupt, "Corrupt File", "Are you sure you want to delete " + m_fileName,
            C_OkToDelete, WZMessageBox::C_Cancel, "", "");
        return;
    }
    if (option != C_AutoSaved) {
        // Ok: the error's details, then the choice (failed).
        (void)wzhandle_error(wzerrorvalue(), WZErrSeverityFatal); // told; only a fatal error ends the program
        failed();
        return;
    }
    clear_answered_error();
    m_leftOut.clear();
    m_leftOutOfText.clear();
    m_onlyInText.clear();
    m_laterInText.clear();
    m_deletedInText.clear();
    if (stops(WZ_CATCH_VALUE(m_window.do_unload()))) {
        failed();
        return;
    }
    // The file the open found, through every link: its copies are the
    // document's, and it is what the restore replaces.
    const std::string file = found_file();
    const std::string scratch = WZDatabase::get_scratch_name(file);
    // The document is locked again before its copies are read: nothing
    // else opens it while they are checked, salvaged and put back.
    if (!relock())
        return;
    // The copy is never put back untold over a text that differs from it:
    // the refused text may hold saves the copy lacks, made later here or on
    // another computer (a shared folder), whose clock orders nothing here,
    // and two saves may fall in one second. Whatever the times, the user is
    // asked whenever either holds a record, a later version or a deletion
    // the other lacks. The text is read with the copy's database record
    // when its own is damaged. Which copy loads is checked, and the
    // salvages and their join made, on a thread of their own while the
    // window turns its event loop (its input kept for after them); an end
    // of the window or of the program stops them, and nothing is chosen:
    // the window's end does the rest. They read the files and the
    // database's type only; the database is left to them until they
    // return.
    auto salvaged = std::make_shared<Salvaged>();
    const WZDatabase& like = m_db;
    const bool started = WZDBStepThreadQt::run(
        m_window, *this, m_fileName + " could not be recovered",
        [salvaged, &like, scratch, file] { salvage(like, scratch, file, *salvaged); },
        [this, salvaged](int outcome) {
            held([this, salvaged, outcome] {
                if (!iswzwarn(outcome)) {
                    weigh_salvages(*salvaged);
                    return;
                }
                // The salvage failed on its worker (no memory left for it):
                // nothing is chosen or restored, and the user is told why.
                (void)m_window.unlock(); // letting go of a lock cannot fail
                (void)stops(outcome);
                failed();
            });
        });
    if (!started) {
        (void)stops(wzwarnuser(WZErrC_FileOpen, WZ_HERE, "%s could not be recovered: no thread could be started.",
                               m_fileName.c_str()));
        failed();
    }
}

void WZDBLoadQt::salvage(const WZDatabase& like, const std::string& scratch, const std::string& file, Salvaged& found)
{
    check_copies(like, scratch, found);
    if (found.copy.empty())
        return;
    // The journal and its undo index first: what they say of each text is
    // worked out here, with the texts in hand.
    const WZDBNames names = WZDBNames::of(file);
    JournalIn journal;
    if (!read_journal(names, journal, found))
        return;
    // Each text is read once, whole: the copy is carried to the restore,
    // which puts it back or keeps it aside; of the damaged text only what
    // the journal says of it, and its salvage, are kept.
    const auto read_whole = [&found](const std::string& path, std::string& text) {
        unsigned int mode = 0;
        if (wz_read_file_quietly(path, text, mode, &found.unreadCause))
            return true;
        found.unreadFile = path;
        found.unreadCause = found.unreadCause != 0 ? found.unreadCause : EIO;
        return false;
    };
    if (!read_whole(found.copy, found.copyText))
        return;
    found.kept = WZDBSalvage::of_text(like, found.copyText);
    if (found.kept.stopped())
        return;
    std::string damaged;
    if (!read_whole(file, damaged))
        return;
    found.over.textMark = WZDBLineage::mark_over_restored(damaged, journal.journal, journal.token);
    found.refused = WZDBSalvage::of_text(like, std::move(damaged), &found.kept);
    if (found.refused.stopped())
        return;
    if (found.refused.reads()) {
        found.join = WZDBSalvage::join(like, found.refused, found.kept);
        found.joinStopped = !WZDBReadPace::go_on();
        if (found.joinStopped)
            return;
    }
    journal_over(names, journal, found.copyText, found.refused.reads() ? &found.join.text : nullptr,
                 found.join.sameDocument, found.over);
}

bool WZDBLoadQt::read_journal(const WZDBNames& names, JournalIn& journal, Salvaged& found)
{
    journal.journal = WZDBLineage::read_journal(names.journal, WZDBReadPace::question());
    journal.index = names.index;
    int failure = journal.journal.failure;
    if (failure == ECANCELED && !WZDBReadPace::go_on()) {
        found.checkStopped = true;
        return false;
    }
    // The steps' records, to tell which of them each text put back holds.
    if (failure == 0 && journal.journal.readable) {
        unsigned int mode = 0;
        if (!wz_read_file_quietly(names.journal, journal.text, mode, &failure) && failure == 0)
            failure = EIO;
    }
    int indexFailure = 0;
    if (failure == 0)
        journal.token = WZDBLineage::index_token(names.index, &indexFailure);
    if (failure != 0 || indexFailure != 0) {
        found.unreadFile = failure != 0 ? names.journal : names.index;
        found.unreadCause = failure != 0 ? failure : indexFailure;
        return false;
    }
    return true;
}

void WZDBLoadQt::check_copies(const WZDatabase& like, const std::string& scratch, Salvaged& found)
{
    // The last-known-good copy, else the newest backup: the first of them
    // that loads. Only a copy whose name is not there is missing: one that
    // is there but cannot be opened is read, and stops the restore with
    // its cause.
    for (const std::string& candidate :
         {scratch + WZDBFileSet::C_LastKnownGood, scratch + WZDBFileSet::C_BackupExtension + "0"}) {
        if (!WZDBFileSet::path_taken(candidate))
            continue;
        if (iswzwarn(found.unloadable))
            get_wzerror()->clear_last_error(); // the newer copy's failure gives way to this one's
        found.unloadable = WZ_CATCH_VALUE(like.check_loads(candidate));
        if (!iswzwarn(found.unloadable)) {
            found.copy = candidate;
            return;
        }
        if (!WZDBReadPace::go_on()) {
            found.checkStopped = true;
            return;
        }
        // A copy that could not be read now is not passed over for an
        // older one.
        if (get_wzerror()->get_code() == WZErrC_FileRead) {
            found.copyUnread = true;
            return;
        }
    }
}

void WZDBLoadQt::weigh_salvages(Salvaged& salvaged)
{
    const WZDBSalvage& kept = salvaged.kept;
    const WZDBSalvage& refused = salvaged.refused;
    if (salvaged.checkStopped || kept.stopped() || refused.stopped() || salvaged.joinStopped)
        return; // stopped with nothing chosen: the end acts
    const std::string& copy = salvaged.copy;
    if (copy.empty()) {
        // No copy replaces anything: the document is let go as it was
        // before the recovery, every file as it is.
        (void)m_window.unlock(); // letting go of a lock cannot fail
        // A copy that could not be read now stops the restore, and says
        // why; with none to restore, that is said, and the overlay ends
        // rather than stay over an empty window.
        if (salvaged.copyUnread)
            (void)stops(salvaged.unloadable);
        else
            stops(iswzwarn(salvaged.unloadable)
                      ? salvaged.unloadable
                      : wzwarnuser(WZErrC_FileNotExist, WZ_HERE, "No recovery copy of %s exists.", m_fileName.c_str()));
        failed();
        return;
    }
    // A file that cannot be read now (a text, the journal, its undo index)
    // is neither weighed nor set aside: the restore stops, every file as it
    // is, and says why.
    if (salvaged.unreadCause != 0) {
        (void)stops(wz_read_failure(salvaged.unreadFile, salvaged.unreadCause, WZErrSeverityWarnUser, WZ_HERE));
        failed();
        return;
    }
    // What the step found is carried to the restore: nothing is read again
    // here.
    m_copyText = std::move(salvaged.copyText);
    m_over = std::move(salvaged.over);
    if (refused.reads() && salvaged.join.differ()) {
        ask_about_damaged_text(refused, kept, std::move(salvaged.join), copy);
        return;
    }
    restore(copy, nullptr);
}

void WZDBLoadQt::journal_over(const WZDBNames& names, const JournalIn& in, const std::string& copyText,
                              const std::string* joined, bool copyJoined, JournalOver& over)
{
    const WZDBLineage::Journal& journal = in.journal;
    const std::string& token = in.token;
    const std::string& journalText = in.text;
    over.steps = journal.readable ? WZDBLineage::steps_told(journal, names.index) : WZDBLineage::C_NoNamedStep;
    over.copyContinued = WZDBLineage::continues_text(copyText, journal, token);
    over.copyMark = WZDBLineage::mark_over_restored(copyText, journal, token);
    // Each answer's text is replayed over from the first step whose records
    // it lacks, whatever its mark counts: a damage may have taken them.
    const auto held = [&](const std::string& text, const std::string& mark) {
        return WZDBLineage::steps_held(text, journal, journalText, names.index,
                                       WZDBLineage::saved_steps(mark, journal, token));
    };
    // The copy: opened as it is when the journal continues it (marked
    // again only where it lacks steps its mark counts), else put back with
    // no step saved when the journal continues the damaged text.
    const std::string copyMark = over.copyContinued      ? WZDBLineage::text_mark(copyText)
                                 : over.textMark.empty() ? std::string()
                                                         : WZDBLineage::mark_before_steps(over.textMark);
    if (over.copyContinued || !copyMark.empty()) {
        const WZDBLineage::Held copyHeld = held(copyText, copyMark);
        const bool short_ = copyHeld.from < WZDBLineage::saved_steps(copyMark, journal, token);
        over.copyPutMark = !over.copyContinued ? copyMark
                           : short_            ? WZDBLineage::mark_at(copyMark, copyHeld.from)
                                               : std::string();
        over.copyFloor = over.copyPutMark.empty() ? 0 : copyHeld.floor;
        over.copySteps = WZDBLineage::steps_told(journal, names.index, copyHeld.from);
    }
    // The join: the damaged text's mark, or the copy's when the journal
    // continues the copy (every record of which the join holds) and not
    // what is left of the damaged text.
    const std::string joinedMark = copyJoined && over.textMark.empty() ? over.copyMark : over.textMark;
    if (joined != nullptr && !joinedMark.empty()) {
        const WZDBLineage::Held joinedHeld = held(*joined, joinedMark);
        over.joinedMark = WZDBLineage::mark_at(joinedMark, joinedHeld.from);
        over.joinedFloor = joinedHeld.floor;
        over.joinedSteps = WZDBLineage::steps_told(journal, names.index, joinedHeld.from);
    }
}

void WZDBLoadQt::ask_about_damaged_text(const WZDBSalvage& refused, const WZDBSalvage& kept, WZDBSalvage::Join join,
                                        const std::string& copy)
{
    const std::string file = found_file();
    const JournalOver& over = m_over;
    m_restoreCopy = copy;
    m_salvaged = std::move(join.text);
    m_copyJoined = join.sameDocument;
    // Told once the answer is carried out: what the text opened left out,
    // by whose text held it, and what the copy alone lacks.
    m_leftOut = join.leftOutOfOther.empty() ? std::string() : WZDBSalvage::named(join.leftOutOfOther);
    m_leftOutOfText = join.leftOutOfBase.empty() ? std::string() : WZDBSalvage::named(join.leftOutOfBase);
    m_onlyInText = join.onlyInBase.empty() ? std::string() : WZDBSalvage::named(join.onlyInBase);
    m_laterInText = join.laterInBase.empty() ? std::string() : WZDBSalvage::named(join.laterInBase);
    m_deletedInText = join.deletedInBase.empty() ? std::string() : WZDBSalvage::named(join.deletedInBase);
    const std::vector<WZDBSalvage::Record> lacked = refused.lacks(kept);
    m_salvageTold = refused.told()
                    + (refused.own_record() ? std::string()
                                            : " (its own record, the document's, is damaged: it was taken from the "
                                              "auto-saved copy)")
                    + (join.added.empty() ? std::string()
                                          : ", and the " + WZDBSalvage::counted(join.added.size())
                                                + " of its auto-saved copy it lacked were added");
    const std::string here = WZApplication::get_hostname();
    const auto written = [&here](const WZDBSalvage& text) {
        const std::string by = text.writer().empty() || text.writer() == here
                                   ? std::string("on this computer")
                                   : "by " + text.writer() + ", another computer,";
        return "written " + by + " at " + text.written().to_string("%C");
    };
    const std::string name = wz_filename(m_fileName);
    const std::string bak = file + WZDBFileSet::C_DamagedTextExtension;
    std::string message;
    if (!refused.own_record()) {
        message = "The damaged text of " + name
                  + " cannot say when it was written: its own record, the document's, is damaged. Its auto-saved "
                    "copy was "
                  + written(kept) + ".";
    } else {
        // Another computer's clock may be set apart from this one's: the
        // times are told as they were written, and decide nothing.
        const bool sameSecond = refused.written().is_ok() && kept.written().is_ok()
                                && refused.written().get_time_t() == kept.written().get_time_t();
        message = "The damaged text of " + name + " was " + written(refused) + "; its auto-saved copy was "
                  + written(kept) + ". "
                  + (sameSecond                           ? "Both were written in the same second."
                     : kept.written() < refused.written() ? "The damaged text is newer."
                     : refused.written() < kept.written() ? "The auto-saved copy is newer."
                                                          : "Which is newer is not known.");
    }
    message += "\nOf the damaged text " + refused.told() + ".";
    // A text whose own record is damaged can be told to be another
    // document's by nothing, nor to be this one's by its records: it is
    // asked about as one of this document, and said to be unmatched.
    if (join.unmatched)
        message += "\nNothing shows whether the damaged text is of this document: its own record, the document's, is "
                   "damaged, and the records it holds do not match those of its auto-saved copy.";
    if (!join.sameDocument) {
        message += "\nThe auto-saved copy " + copy
                   + " is of another document (it was not created with this one): nothing of it is joined."
                     "\nDamaged Text opens the damaged text as far as it reads, alone. Either way the damaged text "
                     "is kept as "
                   + bak + ".";
        ask(&WZDBLoadQt::handle_newer_text, "Auto-Saved", message,
            WZMessageBoxQt::construct_key(C_DamagedText, /*isDefault=*/true, false, "", ""), C_QuitOnEsc, "", "");
        return;
    }
    // At most ten records are named in all, the first of each list while
    // names are left; the rest are counted.
    size_t names = WZDBSalvage::C_Named;
    const auto name_some = [&names](const std::vector<WZDBSalvage::Record>& records, const std::string& before) {
        const std::string told = WZDBSalvage::named(records, names);
        names -= std::min(names, records.size());
        return told.empty() ? std::string() : before + told;
    };
    message += "\nThe damaged text holds " + WZDBSalvage::counted(join.onlyInBase.size())
               + " the copy lacks; the copy holds " + std::to_string(lacked.size()) + " the text lacks"
               + name_some(lacked, ": ") + ".";
    if (!join.deletedAfter.empty())
        message += "\nOf those, the damaged text was written without " + WZDBSalvage::counted(join.deletedAfter.size())
                   + " where nothing of it is lost: they were deleted after the copy, and stay deleted"
                   + name_some(join.deletedAfter, ": ") + ".";
    if (!join.laterInBase.empty())
        message += "\nOf the records both hold, the damaged text holds a later version of "
                   + WZDBSalvage::counted(join.laterInBase.size()) + " (changed after the copy)"
                   + name_some(join.laterInBase, ": ") + ".";
    if (!join.deletedInBase.empty())
        message += "\nOf the records both hold, the damaged text holds "
                   + WZDBSalvage::counted(join.deletedInBase.size()) + " deleted after the copy"
                   + name_some(join.deletedInBase, ": ") + ".";
    if (!join.laterInOther.empty())
        message += "\nThe copy holds a later version of " + WZDBSalvage::counted(join.laterInOther.size())
                   + name_some(join.laterInOther, ": ") + ".";
    if (!join.leftOutOfOther.empty())
        message += "\nOf the copy, " + WZDBSalvage::counted(join.leftOutOfOther.size())
                   + " cannot be put beside the damaged text's (another record has its number, or it does not read "
                     "with them) and would be left out"
                   + name_some(join.leftOutOfOther, ": ") + ".";
    if (!join.leftOutOfBase.empty())
        message += "\nOf the damaged text, " + WZDBSalvage::counted(join.leftOutOfBase.size())
                   + " do not read beside the copy's and would be left out" + name_some(join.leftOutOfBase, ": ") + ".";
    // What each answer keeps, the journal's steps included: both replay
    // them when they continue either text, each from the first step whose
    // records its text lacks; a text that holds every step replays none.
    const bool steps = over.steps != WZDBLineage::C_NoNamedStep;
    const bool textReplays = !over.joinedMark.empty();
    const bool copyReplays = over.copyContinued || !over.copyPutMark.empty();
    const auto named = [](const std::string& told) { return told.substr(told.find(' ') + 1); };
    const auto journal = [&](bool replays, const std::string& replayed) {
        return !steps     ? std::string()
               : !replays ? ", and keeps the journal's " + named(over.steps) + " aside (it continues neither)"
               : replayed == WZDBLineage::C_NoNamedStep
                   ? std::string()
                   : ", then replays the journal's " + named(replayed) + " over it";
    };
    std::string lost;
    const auto lose = [&lost](size_t count, const std::string& what) {
        if (count > 0)
            lost += (lost.empty() ? " without " : ", ") + WZDBSalvage::counted(count) + what;
    };
    lose(join.onlyInBase.size(), " only the damaged text holds");
    lose(join.laterInBase.size(), " as changed after the copy");
    lose(join.deletedInBase.size() + join.deletedAfter.size(), " deleted after the copy (they come back)");
    message += "\nDamaged Text opens the damaged text as far as it reads with every record of the copy it lacks, "
               "each record at its later version, deletions kept"
               + journal(textReplays, over.joinedSteps) + ". Auto-Saved opens the auto-saved copy alone" + lost
               + journal(copyReplays, over.copySteps) + ". Either way the damaged text is kept as " + bak + ".";
    ask(&WZDBLoadQt::handle_newer_text, "Auto-Saved", message,
        WZMessageBoxQt::construct_key(C_DamagedText, /*isDefault=*/true, false, "", ""),
        WZMessageBoxQt::construct_key(C_AutoSaved, /*isDefault=*/false, false, "", ""), C_QuitOnEsc, "");
}

void WZDBLoadQt::handle_newer_text(string option)
{
    // One of the two is framed: its key carries a mark the other's lacks,
    // and the answer is told by its label.
    const std::string label = option.substr(0, option.find(WZMessageBox::C_KeySeparator));
    const std::string copy = std::move(m_restoreCopy);
    const std::string salvaged = std::move(m_salvaged);
    if (label == C_DamagedText)
        restore(copy, &salvaged);
    else if (label == C_AutoSaved)
        restore(copy, nullptr);
    else
        quit();
}

namespace {

// The names in a list: "a", "a and b", "a, b and c".
std::string names_listed(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

} // namespace

void WZDBLoadQt::restore(const std::string& copy, const std::string* salvaged)
{
    const std::string file = found_file();
    const std::string name = reopen_name();
    // The copy as the recovery's step read it, and what the journal does
    // over each text put back, worked out there.
    std::string copyText = std::move(m_copyText);
    const JournalOver over = std::move(m_over);
    // The journal stays: the load below replays it over the restored text
    // when it continues that text (the steps completed after the copy was
    // made come back), and keeps it aside and tells otherwise. The text
    // put back in place of the damaged text the journal was written over
    // says so in its mark; the joined text, which holds every record of
    // the copy, takes the copy's mark when the journal continues the copy
    // and not what is left of the damaged text. The copy passed over for
    // the refused text may hold what the damage took from that text (a
    // text cut short): the next save replaces it, so it is kept aside.
    std::string text = salvaged != nullptr ? *salvaged : std::move(copyText);
    std::string asideWhy;
    int undoFloor = 0;
    {
        // A copy the journal continues (a copy of the very text it started
        // from, or of a save of its history) is opened as it is, unless it
        // lacks the records of steps its mark counts; any other text put
        // back takes the mark of the damaged text the journal was written
        // over: for the damaged text as far as it reads, its own mark, or
        // the copy's when the text joined with a copy the journal continues
        // lacks one; for a copy, which holds none of the journal's steps, no
        // step saved. Either counts only the steps whose records the text
        // holds (JournalOver), and undo takes back none that the text holds
        // in part. Else the journal is kept aside, and told why.
        const std::string& mark = salvaged != nullptr ? over.joinedMark : over.copyPutMark;
        undoFloor = salvaged != nullptr ? over.joinedFloor : over.copyFloor;
        const bool copyContinued = salvaged == nullptr && over.copyContinued;
        if (!mark.empty()) {
            text = WZDBLineage::with_mark(text, mark);
            // The undo base lies before the damaged text: a rebuild from it
            // would bring back what the damage took. Undo starts from the
            // text put back, the replayed steps undone one by one onto it.
            // Gone before the text is put back, so that no later open takes
            // it up for that text.
            if (stops(WZ_CATCH_VALUE(wz_delete_file(WZDBNames::of(file).base, false)))) {
                failed();
                return;
            }
        } else if (!copyContinued) {
            asideWhy = salvaged != nullptr
                           ? "it was not written over the damaged text put back as far as it reads, or what the "
                             "damage left of that text cannot show it was, nor over its auto-saved copy"
                           : "the document was put back from its auto-saved copy, and the journal was written over "
                             "neither that copy nor the damaged text, or what the damage left of that text cannot "
                             "show it was";
        }
    }
    WZDBFileSet::Restored restored;
    const int put = WZ_CATCH_VALUE(
        WZDBFileSet::restore_text(file, text, salvaged != nullptr ? copy : std::string(), restored));
    // Not restored, nothing changed (but the undo base of the damaged text,
    // gone above): the user is told why, and the open ends with the
    // document as it was. Restored with its folder not
    // flushed: told, and the open goes on.
    if (iswzwarn(put) && (stops(put) || !restored.inPlace)) {
        failed();
        return;
    }
    if (salvaged != nullptr) {
        std::string kept = ". Its auto-saved copy is kept as " + restored.copies.front();
        if (restored.copies.size() > 1)
            kept += ". The auto-saved copies kept of " + wz_filename(file) + " are " + names_listed(restored.copies)
                    + ", the newest first (the " + std::to_string(WZDBFileSet::C_AutoSavedKept) + " newest are kept)";
        if (restored.removed > 0)
            kept += "; " + std::to_string(restored.removed)
                    + (restored.removed == 1 ? " older one was removed" : " older ones were removed");
        if (!m_leftOut.empty())
            kept += ". These records of the copy are not in the document, only in that copy: " + m_leftOut;
        std::string ofText;
        if (!m_leftOutOfText.empty())
            ofText = " These records of the damaged text did not read beside the copy's: they are not in the "
                     "document, only in the damaged text: "
                     + m_leftOutOfText + ".";
        // Told once the open ends, with what else it left.
        (void)wzwarnuser(WZErrC_FileInvalid, WZ_HERE,
                         "%s was opened from its damaged text as far as it reads: %s%s. The damaged text is kept as "
                         "%s.%s",
                         m_fileName.c_str(), m_salvageTold.c_str(), kept.c_str(), restored.bak.c_str(), ofText.c_str());
    } else if (!m_onlyInText.empty() || !m_laterInText.empty() || !m_deletedInText.empty()) {
        std::string left;
        if (!m_onlyInText.empty())
            left += " These records of its damaged text are not in the document, only in the damaged text, kept as "
                    + restored.bak + ": " + m_onlyInText + ".";
        if (!m_laterInText.empty())
            left += " These records are as the copy had them; the damaged text, kept as " + restored.bak
                    + ", holds them as changed later: " + m_laterInText + ".";
        if (!m_deletedInText.empty())
            left += " These records deleted in the damaged text are in the document again: " + m_deletedInText + ".";
        (void)wzwarnuser(WZErrC_FileInvalid, WZ_HERE, "%s was opened from its auto-saved copy.%s", m_fileName.c_str(),
                         left.c_str());
    }
    m_leftOut.clear();
    m_leftOutOfText.clear();
    m_onlyInText.clear();
    m_laterInText.clear();
    m_deletedInText.clear();
    m_db.set_next_aside_reason(asideWhy);
    m_db.set_next_undo_floor(undoFloor);
    const int loaded = load_then_complete(goes_on_after_dialog, [this, name] {
        return WZ_CATCH_VALUE(m_db.load(name, /*create=*/m_createFile, /*templateName=*/m_baseFile,
                                        /*keepPartial=*/true, /*replayPartial=*/m_db.has_partial(name),
                                        /*clean=*/false));
    });
    fail_unless_complete(loaded);
}

void WZDBLoadQt::handle_delete_corrupt(string option)
{
    if (!close_failed_open()) {
        failed();
        return;
    }
    if (option != C_OkToDelete) {
        offer_pending_error();
        failed();
        return;
    }
    clear_answered_error();
    if (stops(WZ_CATCH_VALUE(m_window.do_unload()))) {
        failed();
        return;
    }
    // The file found is set aside, never a link to it: the new document is
    // made there, through the link.
    const std::string file = found_file();
    if (stops(WZ_CATCH_VALUE(wz_rename_file(file, file + WZDBFileSet::C_DamagedTextExtension, /*replace=*/true,
                                            /*create_folder=*/true)))) {
        failed();
        return;
    }
    m_createFile = true;
    create_step1();
}

// Create sequence.

void WZDBLoadQt::create_step1()
{
    if (m_db.is_loaded() || m_fileName.empty()) {
        complete();
        return;
    }
    // Whatever the path leads to, readable or not, is asked about before it
    // is lost; a link that leads nowhere is where the new file is made.
    if (document_there(m_fileName)) {
        ask(&WZDBLoadQt::create_choice, "Overrwrite File",
            "The file " + m_fileName + " already exists.\nDo you want to overwrite it?\nNOTE: All data in " + m_fileName
                + " will be lost.",
            C_YesToOverwrite, WZMessageBox::C_No, WZMessageBox::C_Quit, "");
        return;
    }
    create_step2();
}

void WZDBLoadQt::create_choice(string option)
{
    if (option == C_YesToOverwrite) {
        if (stops(WZ_CATCH_VALUE(m_db.remove_partial(m_fileName)))) {
            failed();
            return;
        }
        if (stops(WZ_CATCH_VALUE(wz_delete_file(m_fileName, false)))) {
            failed();
            return;
        }
        create_step2();
    } else if (option == WZMessageBox::C_Quit) {
        quit();
    } else {
        // Declining to overwrite creates and loads nothing.
        cancelled();
    }
}

void WZDBLoadQt::create_step2()
{
    if (stops(WZ_CATCH_VALUE(m_window.lock(m_fileName, true)))) {
        failed();
        return;
    }
    const bool useFirst = wz_basename(wz_filename(m_fileName)) == wzapplication()->get_application();
    if (m_db.is_loaded()) {
        complete();
        return;
    }
    find_base(useFirst);
}

void WZDBLoadQt::create_step3()
{
    const int loaded = load_then_complete(goes_on_after_dialog, [this] {
        return WZ_CATCH_VALUE(m_db.load(m_fileName, /*create=*/true, /*templateName=*/m_baseFile,
                                        /*keepPartial=*/false, /*replayPartial=*/false, /*clean=*/false));
    });
    fail_unless_complete(loaded);
}

// Template choice.

void WZDBLoadQt::find_base(bool useFirst)
{
    m_baseFile.clear();
    std::vector<std::string> files;
    const std::string folder = wzapplication()->get_resources_dir();
    if (wz_file_exists(folder)) {
        WZDirectory directory(folder);
        if (stops(WZ_CATCH_VALUE(directory.load("*." + m_db.get_app_type(), false)))) {
            failed();
            return;
        }
        for (int i = 0; i < directory.get_nfiles(); ++i)
            if (!directory.get_file_by_index(i)->is_directory())
                files.push_back(directory.get_file_by_index(i)->get_pathname());
        std::sort(files.begin(), files.end());
    }
    if (files.size() < 2 || useFirst) {
        if (!files.empty())
            m_baseFile = files.front();
        if (m_createMode)
            create_step3();
        else
            load_step4();
        return;
    }
    m_templates.clear();
    std::vector<std::string> labels;
    for (const std::string& path : files) {
        std::unique_ptr<WZObject> copy(m_db.clone_class());
        auto* base = dynamic_cast<WZDatabase*>(copy.get());
        if (base == nullptr)
            continue;
        if (stops(WZ_CATCH_VALUE(base->read(path, /*keepPartial=*/true, /*replayPartial=*/true)))) {
            failed();
            return;
        }
        const std::string label = wz_basename(wz_filename(path)) + " - " + base->get_comment();
        m_templates.emplace_back(label, path);
        labels.push_back(label);
    }
    const int asked = m_createMode
                          ? WZ_CATCH_VALUE(WZSelectBoxQt::start(this, &WZDBLoadQt::create_base_selected, "Create",
                                                                "Select a template to use", labels, false, this))
                          : WZ_CATCH_VALUE(WZSelectBoxQt::start(this, &WZDBLoadQt::load_base_selected, "Load",
                                                                "Select a template to use", labels, false, this));
    if (stops(asked))
        failed();
}

void WZDBLoadQt::choose_base(const std::string& label)
{
    if (label.empty())
        return;
    for (const auto& entry : m_templates)
        if (entry.first == label)
            m_baseFile = entry.second;
}

void WZDBLoadQt::load_base_selected(string fileName)
{
    choose_base(fileName);
    load_step4();
}

void WZDBLoadQt::create_base_selected(string fileName)
{
    choose_base(fileName);
    create_step3();
}

// Ending.

int WZDBLoadQt::load_then_complete(bool (*goesOn)(int), const std::function<int()>& load)
{
    const WZScriptWatch::Sweep opening;
    int loaded = WZErrC_ok;
    {
        // The load's long reads (the document, its journal) go at the
        // window's pace: its events are let through at their pieces (a
        // signal, a Close or Quit is heard there), and an end known stops
        // the read, the load failing with every file as it is.
        WZWindowHoldQt hold(m_window);
        const WZDBReadPace pace([&hold] { return hold.go_on(); });
        loaded = load();
    }
    if (goesOn(loaded)) {
        complete();
        tell_values_not_worked_out(opening, m_db, m_window);
    }
    return loaded;
}

void WZDBLoadQt::fail_unless_complete(int loaded)
{
    // A load the error dialog stopped: what it left is closed with every
    // file as it is, and the overlay fails (the fallback, else the choice).
    if (!iswzwarn(loaded) || m_completed || WZWindowHoldQt::ending(m_window))
        return;
    (void)close_failed_open(); // told when it fails; the failure goes on
    failed();
}

void WZDBLoadQt::complete()
{
    m_completed = true;
    // What the window runs on the completion (its planning, its first
    // update) shares one time limit with the load before it, if any.
    const WZScriptWatch::Sweep opening;
    close();
    // The input kept while the overlay covered the window acts once the
    // window has taken the document (its list made, the keys home).
    const std::unique_ptr<WZWindowHoldQt::Keeper> keeper = std::move(m_keeper);
    tell_what_the_open_left();
    emit load_complete(m_fileName);
    tell_values_not_worked_out(opening, m_db, m_window);
}

void WZDBLoadQt::failed()
{
    if (!m_fallbackFile.empty()) {
        reload();
        return;
    }
    // A failure never ends the program: a window left with no document is
    // offered the choice a missing file gets.
    if (!m_db.is_loaded()) {
        offer_choice();
        return;
    }
    close();
    const std::unique_ptr<WZWindowHoldQt::Keeper> keeper = std::move(m_keeper);
    emit load_failed();
}

void WZDBLoadQt::quit()
{
    // Quit at an opening from a document (File > Open) goes back to it.
    if (!m_fallbackFile.empty()) {
        reload();
        return;
    }
    close();
    const std::unique_ptr<WZWindowHoldQt::Keeper> keeper = std::move(m_keeper);
    emit load_failed();
}

void WZDBLoadQt::cancelled()
{
    if (!m_fallbackFile.empty()) {
        reload();
        return;
    }
    close();
    const std::unique_ptr<WZWindowHoldQt::Keeper> keeper = std::move(m_keeper);
    emit load_cancelled();
}

void WZDBLoadQt::reload()
{
    if (m_fallbackFile.empty())
        return;
    m_fileName = m_fallbackFile;
    m_fallbackFile.clear();
    // What is reported next is the fallback file's outcome.
    m_loadError = WZErrC_ok;
    load_step4();
}

std::ostream& operator<<(std::ostream& os, const WZDBLoadQt& overlay)
{
    overlay.dump(os, 0);
    return os;
}
