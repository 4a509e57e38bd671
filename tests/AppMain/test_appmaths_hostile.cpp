// Documents that crashed the program as it opened them, and at every start
// after (a document opened is the next start's document).
//   In process:  the main window shows the loaded document, with the
//                script's error listed, or the query kept whole.
//   A process:   the program started on the document (offscreen) takes its
//                lock, settles idle within twice the script limit and a
//                few seconds, stays alive, and its peak memory stays under
//                1 GB.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifylist.h"
#include "LibGui/qt/wznotifybarqt.h"
#include "LibGui/qt/wzqtapp.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "tests/AppMain/appmathsstart.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QTreeWidgetItem>

#include <deque>
#include <string>
#include <vector>

namespace {

struct Hostile
{
    const char* name;
    std::string script;  // an exercise's start-up script; empty for none
    std::string pattern; // a stored query's pattern; empty for none
    const char* error;   // a part of the script's listed error
};

std::vector<Hostile> hostile_documents()
{
    const std::string deep = std::string(20000, '(') + std::string(20000, ')');
    // 100 000 nested groups, made as the script runs.
    const std::string built = "Array(100001).join('(') + Array(100001).join(')')";
    std::string dots;
    for (int i = 0; i < 4999; ++i)
        dots += ".*";
    return {
        {"a query whose pattern nests 20 000 groups", "", deep, ""},
        // Held every opening 20 to 50 s while the compiler joined a move from
        // every star to every later one.
        {"a query whose pattern is 4 999 \".*\" then x", "", dots + "x", ""},
        // Held the window as long, then found nothing; behind "[\]" the
        // stars went uncounted by the model that judged patterns. The
        // worker compiles it, and is ended at the run's limit.
        {"a search for [\\] then 5 000 stars", "WZSearchDB('*', '*', '[\\\\]' + Array(5001).join('*') + 'x]');", "",
         "Script stopped"},
        {"arrays nested a million deep, as text", "var a = []; for (var i = 0; i < 1000000; i++) a = [a]; String(a);",
         "", "Arrays nested too deep"},
        {"a RegExp of 100 000 nested groups", "new RegExp(Array(100001).join('(') + Array(100001).join(')'));", "",
         "Regular expression refused"},
        {"a literal of 100 000 nested groups", "/" + std::string(100000, '(') + std::string(100000, ')') + "/;", "",
         "Regular expression refused"},
        {"eval of a pattern of 100 000 nested groups", "eval('/' + " + built + " + '/');", "",
         "Regular expression refused"},
        {"Function of a pattern of 100 000 nested groups", "Function('return /' + " + built + " + '/')();", "",
         "Regular expression refused"},
        // Compiled: the literal check reads the comment on.
        {"a literal of 100 000 nested groups after a comment ended by U+2028",
         "// c\xE2\x80\xA8/" + std::string(100000, '(') + std::string(100000, ')') + "/;", "", ""},
        {"a text of 2^30 characters thrown", "var s = 'E'; for (var i = 0; i < 30; i++) s += s; throw s;", "",
         "a thrown text of more than"},
        // The engine keeps the length of 2^32 characters as 0: the first
        // conversion wrote past a buffer made for none, at every start.
        {"a text of 2^32 characters thrown", "var s = 'E'; for (var i = 0; i < 32; i++) s += s; throw s;", "",
         "Script stopped"},
        // Its conversion asked for 2 GB at once: an abort.
        {"2^30 characters concatenated", "var s = 'E'; for (var i = 0; i < 30; i++) s += s; 'a'.concat(s);", "",
         "Script stopped"},
        {"a pattern tested on 2^30 characters", "var s = 'E'; for (var i = 0; i < 30; i++) s += s; /y/.test(s);", "",
         "Script stopped"},
    };
}

// Makes the document at `path`.
void make_document(const Hostile& hostile, const std::string& path)
{
    appmathsstart::make_document(path, [&](MathsDB& db, Exercise& exercise) {
        if (!hostile.script.empty())
            ASSERT_EQ(WZErrC_ok, exercise.add_script(new WZDBScript("on_startup", hostile.script)));
        // A value for a search to look at: a pattern is compiled only for
        // texts to match.
        exercise.add_var(new WZVariable("note", "ax"));
        if (!hostile.pattern.empty()) {
            WZQuery* query = db.create_query();
            query->set_name("Deep");
            query->set_text("Condition: From=exercise, Value=Name, Regex=\"" + hostile.pattern + "\";");
            ASSERT_EQ(WZErrC_ok, db.add_query(query));
        }
    });
}

// A number of the process's status file (/proc/<pid>/status), in kB.
long status_kb(qint64 pid, const char* field)
{
    QFile file(QString("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// How often the settling program's processor time is looked at, and the
// idle time that settles it.
const int C_SampleMs = 100;
const qint64 C_IdleMs = 1000;

bool lock_taken(const std::string& home)
{
    QDirIterator files(QString::fromStdString(home), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        if (files.next().endsWith(".dblock"))
            return true;
    return false;
}

} // namespace

TEST(AppMathsHostile, TheWindowShowsTheDocumentAndListsWhatWasStopped)
{
    int n = 0;
    for (const Hostile& hostile : hostile_documents()) {
        SCOPED_TRACE(hostile.name);
        const std::string path = wztest::temp_dir() + "/hostile" + std::to_string(++n) + MathsDB::C_FileExtension;
        make_document(hostile, path);
        appmathsstart::FreshHome home;
        bool shown = false;
        bool timedOut = false;
        std::string listed;
        std::string queryText;
        appmathsstart::start_with_file(
            path,
            [&](AppMaths& app, QTimer& watch) {
                MathsMainQt* window = appmathsstart::window_past_dialogs(app);
                if (!appmathsstart::opened(window) || !window->isVisible())
                    return;
                shown = true;
                if (*hostile.error != '\0') {
                    // Listed a cycle or two after the window shows.
                    listed = appmathsstart::listed_script_errors(*window);
                    if (listed.empty())
                        return;
                }
                if (const WZQuery* query = window->get_db().get_query_by_name("Deep"))
                    queryText = query->get_text();
                watch.stop();
                window->close();
            },
            // A run stopped at its limit takes its 10 s of the worker's
            // processor time, stretched on a loaded machine: the allowance
            // of the program started below.
            timedOut, 2 * WZScriptWatch::C_RunLimitMs + 60000);
        get_wzerror()->clear_all();
        EXPECT_FALSE(timedOut);
        EXPECT_TRUE(shown);
        EXPECT_NE(listed.find(hostile.error), std::string::npos) << listed.substr(0, 500);
        if (!hostile.pattern.empty())
            EXPECT_NE(queryText.find(hostile.pattern), std::string::npos) << "the query's text is kept whole";
    }
}

TEST(AppMathsHostile, TheProgramStartedOnTheDocumentSettlesAliveAndSmall)
{
    int n = 0;
    for (const Hostile& hostile : hostile_documents()) {
        SCOPED_TRACE(hostile.name);
        const std::string path = wztest::temp_dir() + "/started" + std::to_string(++n) + MathsDB::C_FileExtension;
        make_document(hostile, path);
        const std::string home = wztest::temp_dir();
        QProcess program;
        program.setProcessEnvironment(appmathsstart::program_environment(home));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QString::fromUtf8(WZTEST_PROGRAM), {QString::fromStdString(path)});
        ASSERT_TRUE(program.waitForStarted(30000));
        const qint64 pid = program.processId();
        // Settled: the document's lock taken, then a second of idle (under a
        // tenth of a second of processor time), within twice the script
        // limit and a few seconds (a minute on a loaded machine). The time
        // used is looked at every tenth of a second, each time over the
        // last second: the idle second is found when it ends, not at the
        // next whole second of the wait.
        QElapsedTimer clock;
        clock.start();
        bool settled = false;
        struct Sample
        {
            qint64 at;
            long ticks;
        };
        std::deque<Sample> samples;
        while (!settled && clock.elapsed() < 2 * WZScriptWatch::C_RunLimitMs + 60000
               && program.state() == QProcess::Running) {
            QThread::msleep(C_SampleMs);
            const Sample now{clock.elapsed(), appmathsstart::cpu_ticks(pid)};
            samples.push_back(now);
            // The window starts at the latest sample a second old or older.
            while (samples.size() > 1 && now.at - samples[1].at >= C_IdleMs)
                samples.pop_front();
            const Sample& start = samples.front();
            settled = lock_taken(home) && start.ticks >= 0 && now.at - start.at >= C_IdleMs
                      && now.ticks - start.ticks < 10;
        }
        const long peakKb = status_kb(pid, "VmHWM:");
        const bool alive = program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished(30000);
        EXPECT_TRUE(alive) << "exit code " << program.exitCode();
        EXPECT_TRUE(settled);
        EXPECT_GT(peakKb, 0);
        EXPECT_LT(peakKb, 1024 * 1024) << "peak memory in kB";
    }
}
