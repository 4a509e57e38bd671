#pragma once

// What the tests that start the whole program share: fresh standard
// folders for each start, a start on a named file watched from the event
// loop, and the script errors the main window lists.
#include "LibCore/application/wzapplication.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/db/wzlockfile.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifylist.h"
#include "LibGui/qt/wznotifybarqt.h"
#include "LibGui/qt/wzqtapp.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItem>

#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace appmathsstart {

// The program's promise for an end asked for while document code runs (a
// Stop, Quit, Close or SIGTERM): within a second, for the Release program
// on a quiet machine (bench_quit measures it). These tests run under the
// sanitizers on any machine, loaded (a two-core one busy with other work
// took 1.3 s): they allow several times the promise.
const qint64 C_EndPromiseMs = 1000;
const qint64 C_EndAllowedMs = 5 * C_EndPromiseMs;

inline WZQtApp& qt_app()
{
    return *static_cast<WZQtApp*>(QCoreApplication::instance());
}

// Points the standard folders at fresh folders of their own for the life
// of the guard, so that each start is a first run.
class FreshHome
{
public:
    // A home of its own; given a root of an earlier guard, that home again
    // (a later start of the same user).
    explicit FreshHome(std::string root = wztest::temp_dir())
        : m_root(std::move(root))
    {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            m_saved.emplace_back(name, qgetenv(name));
            qputenv(name, QByteArray::fromStdString(m_root + "/" + name));
        }
        QDir().mkpath(QString::fromStdString(m_root + "/XDG_CONFIG_HOME"));
        // Whatever an earlier test registered gives way to AppMaths.
        WZApplication::release_instance();
    }
    ~FreshHome()
    {
        for (const auto& saved : m_saved)
            qputenv(saved.first, saved.second);
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

    const std::string& root() const { return m_root; }
    std::string config_file() const { return m_root + "/XDG_CONFIG_HOME/WazeloMaths.cfg"; }
    void block_config_folder() const
    {
        // A file where the folder should be: the folder cannot be made.
        wztest::write_file(m_root + "/blocker", "");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_root + "/blocker/config"));
    }

private:
    std::string m_root;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

// The environment of the program started as a process of its own on the
// home at `root` (the layout of FreshHome): offscreen, and its leaks not
// checked (it is killed or ended by a signal; they are checked in process).
inline QProcessEnvironment program_environment(const std::string& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(var, QString::fromStdString(root + "/" + var));
    env.insert("HOME", QString::fromStdString(root));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    return env;
}

// The processor time the process has used, in clock ticks; -1 when gone.
inline long cpu_ticks(qint64 pid)
{
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    // The fields after the command's closing bracket: state is the first,
    // user and system time the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : -1;
}

// Whether the window's opening is over and its document open: loaded, no
// load window left and no read or write of the opening under way. A test
// acts on the window only then: the watch also runs in the passes an
// opening makes between the pieces of its reads and writes, where the
// document already counts as loaded, and a Close or Quit there cuts the
// opening short, as the user's would.
inline bool opened(MathsMainQt* window)
{
    return window != nullptr && window->is_loaded() && window->findChild<WZDBLoadQt*>() == nullptr
           && !WZDBReadPace::pacing();
}

// Adds to the started `db` a spec named `name` of the text given and
// `count` exercises, each given the spec when `given` (if any) says so;
// the exercises made, in order.
inline std::vector<Exercise*> add_spec_exercises(MathsDB& db, const std::string& name, const std::string& text,
                                                 int count, const std::function<bool(int)>& given = nullptr)
{
    auto* spec = new WZObjectSpec(name);
    EXPECT_FALSE(iswzwarn(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1)));
    spec->set_text(text);
    EXPECT_EQ(WZErrC_ok, spec->parse(nullptr));
    std::vector<Exercise*> made;
    for (int i = 0; i < count; ++i) {
        Exercise* exercise = nullptr;
        EXPECT_EQ(WZErrC_ok, db.create_exercise(exercise));
        if (exercise == nullptr)
            break;
        if (!given || given(i))
            EXPECT_EQ(WZErrC_ok, exercise->apply_objectspec(*spec));
        made.push_back(exercise);
    }
    return made;
}

// Makes the document at `path`: one exercise, which `fill` completes (with
// gtest's ASSERTs), and saved.
inline void make_document(const std::string& path, const std::function<void(MathsDB&, Exercise&)>& fill)
{
    WZApplication maker;
    MathsDB db;
    ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
    ASSERT_EQ(WZErrC_ok, db.start());
    Exercise* exercise = nullptr;
    ASSERT_EQ(WZErrC_ok, db.create_exercise(exercise));
    fill(db, *exercise);
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    EXPECT_EQ(WZErrC_ok, db.unload());
    get_wzerror()->clear_all();
}

// The application named as the program names itself, for the life of the
// object: the folders of a document's scratch files (its journal) are the
// program's.
class AsTheProgram : public WZApplication
{
public:
    AsTheProgram()
        : WZApplication(0, nullptr, AppMaths::C_Application, AppMaths::C_Title, MathsDB::C_FileExtension,
                        AppMaths::C_Release, AppMaths::C_Tag, AppMaths::C_Date, AppMaths::C_Description,
                        AppMaths::C_Company, AppMaths::C_Domain, AppMaths::C_Copyright, AppMaths::C_Authors,
                        AppMaths::C_Logo, AppMaths::C_Email, AppMaths::C_Web, AppMaths::C_Website)
    {
    }
};

// Sees every event of the application while it lives.
class EventHook : public QObject
{
public:
    explicit EventHook(std::function<void(QObject*, QEvent*)> seen)
        : m_seen(std::move(seen))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventHook() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        m_seen(object, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> m_seen;
};

// Starts the program, with a file named on its command line unless path is
// empty; tick runs every 10 ms of the event loop until the program ends, or
// limitMs have passed (timedOut). The program's result.
inline int start_with_file(const std::string& path, const std::function<void(AppMaths&, QTimer&)>& tick, bool& timedOut,
                           int limitMs = 60000)
{
    std::string name = "WazeloMaths";
    std::string file = path;
    char* argv[] = {&name[0], path.empty() ? nullptr : &file[0], nullptr};
    AppMaths app(path.empty() ? 1 : 2, argv, qt_app());
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { tick(app, watch); });
    watch.start(10);
    // A timer of this call's own, gone with it: after a start that ended in
    // time it must not end a later test's event loop.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(-1);
    });
    deadline.start(limitMs);
    return app.start();
}

// A dialog in front of the program, as a user at a first start answers it:
// the first-run wizard with "Create a new file" (created set), any other
// closed. False when no dialog is in front.
inline bool answer_first_run(bool& created)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        return false;
    if (auto* create = modal->findChild<QPushButton*>("initNewButton")) {
        created = true;
        create->click();
    } else {
        modal->close();
    }
    return true;
}

// The program's main window once no dialog is in front of it: a dialog in
// front is closed, as a user would, and counted in dialogs when given;
// null while there is one, or no window yet.
inline MathsMainQt* window_past_dialogs(AppMaths& app, bool* dialogs = nullptr)
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (dialogs != nullptr)
            *dialogs = true;
        modal->close();
        return nullptr;
    }
    return app.get_main_window();
}

// The rows of the window's notification bar once it lists the script
// errors, one a line; empty while it does not (they are listed a cycle or
// two after the window shows).
inline std::string listed_script_errors(MathsMainQt& window)
{
    const WZNotifyList& list = window.get_notify();
    bool scriptError = false;
    for (int i = 0; i < list.current().size(); ++i)
        scriptError = scriptError || list.current()[i]->get_object_id() == WZId(WZDBManager::C_ScriptError, -1, -1);
    std::string listed;
    if (!scriptError)
        return listed;
    const WZTreeWidgetQt* rows = window.get_notify_bar()->get_tree();
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
        listed += rows->topLevelItem(i)->text(0).toStdString() + "\n";
    return listed;
}

// The ways the user ends the program: File Quit, a Close of its window,
// SIGTERM, and SIGHUP (what a session's logout sends); the signals are
// raised in this process, where the program's own handler takes them.
enum class End { Quit, Close, Sigterm, Sighup };

inline const char* end_name(End end)
{
    switch (end) {
    case End::Quit:
        return "Quit";
    case End::Close:
        return "Close";
    case End::Sigterm:
        return "SIGTERM";
    case End::Sighup:
        return "SIGHUP, as at a logout";
    }
    return "";
}

inline void request_end(MathsMainQt& window, End end)
{
    switch (end) {
    case End::Quit:
        window.findChild<QAction*>("actionQuit")->trigger();
        break;
    case End::Close:
        window.close();
        break;
    case End::Sigterm:
        ::raise(SIGTERM);
        break;
    case End::Sighup:
        ::raise(SIGHUP);
        break;
    }
}

// The document at `path` was put away as at any end of the program: its
// lock is let go and it opens again as the program opens it, without a
// question (a journal of what the opening did before an end cut it short
// is replayed); `look` looks at it (with gtest's EXPECTs).
inline void expect_put_away(const std::string& path, const std::function<void(const MathsDB&)>& look)
{
    WZApplication opener;
    WZLockFile lock;
    EXPECT_EQ(WZErrC_ok, lock.lock(path, false)) << "its lock was let go";
    (void)lock.unlock(); // only looked at
    MathsDB again;
    EXPECT_EQ(WZErrC_ok, again.load(path, /*create=*/false, /*templateName=*/"", /*keepPartial=*/true,
                                    /*replayPartial=*/again.has_partial(path), /*clean=*/false));
    look(again);
    (void)again.unload(); // only looked at
    get_wzerror()->clear_all();
}

} // namespace appmathsstart
