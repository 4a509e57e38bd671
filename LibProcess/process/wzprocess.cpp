/*
 * Runs a child program detached, in the background or with the caller waiting in a nested event
 * loop, and sorts the child's output into progress, errors, prompts, keyword values and a plain
 * log. Bytes come in through the ready-read signal or the poll, parse_output cuts them into lines
 * and parse_line gives each line its place; the poll then calls the progress and prompt hooks. The
 * RUNNING status is the gate: the ready-read, finished and error slots ignore the child once it
 * has changed, so finish_run and cancel change it first. The work folder and the input setting are
 * read by run and must be set before it.
 */
#include "LibProcess/process/wzprocess.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "LibProcess/process/wzgroupprocess.h"
#include "LibProcess/process/wzkeywordmatch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>

#include <cstdlib>
#include <iostream>

// The protocol's own keywords. split_line wants a colon right after the word, so "Prompt" does not
// match a "PromptDone:" line.
const std::string WZProcess::C_Progress = "Progress";
const std::string WZProcess::C_Error = "Error";
const std::string WZProcess::C_Prompt = "Prompt";
const std::string WZProcess::C_DoPrompt = "DoPrompt";
const std::string WZProcess::C_Option = "Option";
const std::string WZProcess::C_PromptDone = "PromptDone";
const std::string WZProcess::C_DetachedTag = "DETACHED";
const std::string WZProcess::C_NonBlockTag = "NON-BLOCKING";
const std::string WZProcess::C_BlockTag = "BLOCKING";
const std::string WZProcess::C_UserBlockTag = "USER-BLOCKING";
const std::string WZProcess::C_TerminalParameter = "Terminal";
const std::string WZProcess::C_TerminalLabel = "Terminal_Command";
const std::string WZProcess::C_TerminalCmd = "$cmd";
const std::string WZProcess::C_TerminalArg = "$arg";
const std::string WZProcess::C_TerminalDir = "$dir";
const std::string WZProcess::C_WZTerm = "$wzterm";

const WZSignalObject WZProcess::C_ProcessStatus;
const WZSignalObject WZProcess::C_ProcessFinished;
const WZSignalObject WZProcess::C_ProcessDeleted;

namespace {
// A child still running when it must go (cancel, the runner's end) is given
// this long to be reaped after its group has been killed.
const int C_ReapWaitMs = 5000;
// The poll drives the progress reports and is the place where prompts are asked, so a prompt may
// wait this long.
const int C_PollMs = 100;
// The longest run waits for the start. The wait's result is not looked at; the status alone
// decides whether run goes on.
const int C_StartWaitMs = 30000;

// The kept texts are cut back to their limit when they pass it by a quarter,
// so that dropping their front costs nothing per line.
bool over_limit(const std::string& text)
{
    // With a limit of 1000, a text of 1250 bytes stays and one of 1251 is cut to 1000, so over 250
    // new bytes must come before the next cut.
    return text.size() > WZProcess::C_OutputLimit + WZProcess::C_OutputLimit / 4;
}

// Ends an error chain inside a Qt slot: true when the slot may go on.
template <typename Call>
bool chain_end(Call&& call)
{
    // A Qt slot has no caller to hand an error value to, so a warning goes to wzhandle_error here;
    // only a result of at most 1 lets the slot go on.
    const int value = WZ_CATCH_VALUE(call());
    if (!iswzwarn(value))
        return true;
    return wzhandle_error(value, 2) <= 1;
}

QStringList to_qt(const std::vector<std::string>& words)
{
    // fromStdString reads UTF-8, so words with other than ASCII characters must come in that
    // encoding.
    QStringList list;
    for (const std::string& word : words)
        list << QString::fromStdString(word);
    return list;
}

// The template's word with "$cmd", "$dir" and "$wzterm" replaced in one
// left-to-right pass: what a replacement brings in is not looked at again,
// so a command or folder holding "$dir" stays as it is.
std::string substitute_vars(const std::string& word, const std::string& command, const std::string& workDir)
{
    const std::pair<const std::string*, std::string> vars[] = {
        {&WZProcess::C_TerminalCmd, command},
        {&WZProcess::C_TerminalDir, workDir},
        {&WZProcess::C_WZTerm, WZProcess::get_wzterm()},
    };
    std::string out;
    size_t pos = 0;
    while (pos < word.size()) {
        bool replaced = false;
        if (word[pos] == '$') {
            for (const auto& var : vars) {
                // compare stops at the word's end, so a tag cut short does not match. What follows
                // a tag is not checked: "$cmdline" becomes the command followed by "line".
                if (word.compare(pos, var.first->size(), *var.first) == 0) {
                    out += var.second;
                    pos += var.first->size();
                    replaced = true;
                    break;
                }
            }
        }
        // A '$' that begins none of the three tags is copied like any other character.
        if (!replaced)
            out += word[pos++];
    }
    return out;
}

// The terminal template's words: blanks end a word outside double quotes; a
// double quote not after a backslash toggles quoting and ends the word;
// backslashes stay. Each word is cleaned of tabs, line breaks and outer
// blanks, and dropped when empty.
std::vector<std::string> template_words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    auto end_word = [&]() {
        wz_elim_whitespace(word, true, true, true, true);
        if (!word.empty())
            words.push_back(word);
        word.clear();
    };
    // For example, xterm -T "My job" -e gives the four words xterm, -T, My job and -e, and a"b c"d
    // gives a, b c and d, because each quote ends a word.
    bool quoted = false;
    char previous = ' ';
    for (const char c : line) {
        if (c == '"' && previous != '\\') {
            quoted = !quoted;
            end_word();
        } else if (c == ' ' && !quoted) {
            end_word();
        } else {
            word += c;
        }
        // Only the one character before a quote counts: after two backslashes a quote is still
        // taken literally. The starting blank lets a quote at the very front open quoting.
        previous = c;
    }
    // The last word has no blank after it and would be lost without this call.
    end_word();
    return words;
}

} // namespace

// The state has two lifetimes: the command line, folder, ids, blocking type, keywords and input
// setting last from run to run, while output, results, prompt and reading state are wiped by
// clear_state when a run starts.
struct WZProcess::Impl
{
    std::unique_ptr<WZGroupProcess> m_process{new WZGroupProcess()};
    QTimer m_timer;
    std::string m_fullCommand;
    std::string m_processName;
    std::string m_workDir;
    int m_id = -1;
    int m_ownerId = -1;
    E_BlockingType m_blocking = BLOCKING;
    E_ProcessStatus m_processStatus = IDLE;
    // The text as read, protocol lines included; m_parsedOutput holds only the lines that no
    // keyword claimed.
    std::string m_output;
    std::string m_parsedOutput;
    bool m_dumpOutput = false;
    WZPtrArray<WZKeywordMatch> m_keywords{true};
    WZDate m_startTime;
    WZDate m_lastTime;
    double m_progress = 0;
    // The progress at the last report; poll compares it with m_progress to see a change.
    double m_lastProgress = 0;
    int m_returnValue = -1;
    // The message for the ended run, whereas m_processError gathers the child's Error values while
    // it runs.
    std::string m_errorText;
    std::string m_processError;
    std::string m_prompt;
    std::vector<std::string> m_promptOption;
    bool m_doPrompt = false;
    // Set by poll before it asks and cleared by prompt_result. While it is set, further prompt
    // lines go to the log.
    bool m_isPrompting = false;

    // Reading state: the open line (at most C_LineLimit bytes), whether the
    // rest of a cut line is being dropped, the Error values taken, the bytes
    // the log has gained and how many of them the base report has written.
    std::string m_pending;
    bool m_skipRest = false;
    size_t m_errorCount = 0;
    size_t m_logTotal = 0;
    size_t m_printedTotal = 0;
    bool m_closeInput = false;
    // Output read since the last poll (qt_ready_read), still to be reported.
    bool m_unreported = false;
    // Points to the loop on start_blocking's stack, so it must be null again before that method
    // returns.
    QEventLoop* m_waitLoop = nullptr;

    void blank_times()
    {
        m_startTime = WZDate();
        m_lastTime = WZDate();
    }
};

WZProcess::WZProcess(QWidget* parent)
    : QDialog(parent, Qt::WindowFlags())
    , WZObject()
    , WZWindowQt()
    , impl(new Impl)
{
    // set_defaults also connects the slots; without it the runner would not hear from its child or
    // timer.
    set_defaults(false);
}

WZProcess::WZProcess(const WZProcess& other)
    : QDialog(other.parentWidget(), Qt::WindowFlags())
    , WZObject(other)
    , WZWindowQt()
    , impl(new Impl)
{
    // The new Impl has a process and timer of its own. They are connected here because the
    // assignment copies values only.
    set_defaults(false);
    *this = other;
}

WZProcess::~WZProcess()
{
    // The signal's slots drop their references to this runner (the process
    // manager); a failure there cannot stop the destruction and is left
    // pending for the caller's chain.
    (void)WZ_CATCH_VALUE(emit_signal(C_ProcessDeleted, this));
    // The timer and signals are cut before the kill: the dying child would otherwise call slots of
    // a runner in destruction. Ending the wait lets start_blocking return, where its QPointer
    // shows that the runner is gone.
    impl->m_timer.stop();
    QObject::disconnect(impl->m_process.get(), nullptr, this, nullptr);
    end_wait();
    // The child and all it started end with the runner.
    impl->m_process->kill_group(C_ReapWaitMs);
}

// Takes a snapshot of settings and results. The child, timer, connections, open line and wait loop
// stay those of the assigned runner.
WZProcess& WZProcess::operator=(const WZProcess& other)
{
    if (this == &other)
        return *this;
    WZObject::operator=(other);
    const Impl& o = *other.impl;
    impl->m_processStatus = o.m_processStatus;
    impl->m_fullCommand = o.m_fullCommand;
    impl->m_processName = o.m_processName;
    impl->m_workDir = o.m_workDir;
    impl->m_id = o.m_id;
    impl->m_ownerId = o.m_ownerId;
    impl->m_blocking = o.m_blocking;
    impl->m_output = o.m_output;
    impl->m_parsedOutput = o.m_parsedOutput;
    impl->m_dumpOutput = o.m_dumpOutput;
    impl->m_keywords = o.m_keywords;
    impl->m_startTime = o.m_startTime;
    impl->m_lastTime = o.m_lastTime;
    impl->m_progress = o.m_progress;
    impl->m_lastProgress = o.m_lastProgress;
    impl->m_returnValue = o.m_returnValue;
    impl->m_errorText = o.m_errorText;
    impl->m_processError = o.m_processError;
    impl->m_prompt = o.m_prompt;
    impl->m_promptOption = o.m_promptOption;
    impl->m_doPrompt = o.m_doPrompt;
    // A copy has no child, so it is never asking.
    impl->m_isPrompting = false;
    // These counts belong to the texts copied above: the first limits further Error values, the
    // second is what get_log_total answers.
    impl->m_errorCount = o.m_errorCount;
    impl->m_logTotal = o.m_logTotal;
    return *this;
}

bool WZProcess::operator==(const WZProcess& other) const
{
    const Impl& a = *impl;
    const Impl& b = *other.impl;
    // The sizes are compared first so that every index below exists in both arrays. The matchers
    // are compared by content and position, not by pointer.
    if (a.m_keywords.size() != b.m_keywords.size())
        return false;
    for (int i = 0; i < a.m_keywords.size(); ++i)
        if (*a.m_keywords[i] != *b.m_keywords[i])
            return false;
    return a.m_fullCommand == b.m_fullCommand && a.m_processName == b.m_processName && a.m_workDir == b.m_workDir
           && a.m_id == b.m_id && a.m_ownerId == b.m_ownerId && a.m_blocking == b.m_blocking
           && a.m_processStatus == b.m_processStatus && a.m_output == b.m_output && a.m_parsedOutput == b.m_parsedOutput
           && a.m_dumpOutput == b.m_dumpOutput && a.m_startTime == b.m_startTime && a.m_lastTime == b.m_lastTime
           && a.m_lastProgress == b.m_lastProgress && a.m_returnValue == b.m_returnValue
           && a.m_errorText == b.m_errorText && a.m_processError == b.m_processError && a.m_prompt == b.m_prompt
           && a.m_promptOption == b.m_promptOption && a.m_doPrompt == b.m_doPrompt
           && a.m_isPrompting == b.m_isPrompting;
}

void WZProcess::set_defaults(bool)
{
    // Old connections go first, because a second call would otherwise connect each slot twice and
    // run it twice per signal.
    QObject::disconnect(impl->m_process.get(), nullptr, this, nullptr);
    QObject::disconnect(&impl->m_timer, nullptr, this, nullptr);
    Impl& d = *impl;
    d.m_fullCommand.clear();
    d.m_processName.clear();
    d.m_workDir.clear();
    d.m_id = -1;
    d.m_ownerId = -1;
    d.m_blocking = BLOCKING;
    d.m_processStatus = IDLE;
    d.m_dumpOutput = false;
    d.m_keywords.clear();
    d.m_closeInput = false;
    clear_state();
    // clear_state leaves the time of the last poll alone, so it is reset here.
    d.m_lastTime = WZDate();
    connect(d.m_process.get(), &QProcess::errorOccurred, this, &WZProcess::qt_error);
    connect(d.m_process.get(), &QProcess::readyReadStandardOutput, this, &WZProcess::qt_ready_read);
    connect(d.m_process.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &WZProcess::qt_finished);
    connect(&d.m_timer, &QTimer::timeout, this, &WZProcess::qt_timeout);
}

void WZProcess::clear_state()
{
    // The settings, the status and the list of keywords are left alone, as run has set the status
    // and blocking type before calling this.
    Impl& d = *impl;
    d.m_output.clear();
    d.m_parsedOutput.clear();
    // Only the values go; the matchers stay registered and serve the next run.
    for (int i = 0; i < d.m_keywords.size(); ++i)
        d.m_keywords[i]->clear_results();
    d.m_startTime = WZDate();
    d.m_progress = 0;
    d.m_lastProgress = 0;
    d.m_processName.clear();
    d.m_returnValue = -1;
    d.m_errorText.clear();
    d.m_processError.clear();
    d.m_prompt.clear();
    d.m_promptOption.clear();
    d.m_doPrompt = false;
    d.m_isPrompting = false;
    d.m_pending.clear();
    d.m_skipRest = false;
    d.m_unreported = false;
    // The counts must fall to zero together: a printed total above the log total would wrap the
    // unsigned subtraction in on_progress_changed.
    d.m_errorCount = 0;
    d.m_logTotal = 0;
    d.m_printedTotal = 0;
}

void WZProcess::dump(std::ostream& os, int indent) const
{
    const Impl& d = *impl;
    WZDump dump("WZProcess", os, indent);
    dump.add_entry("m_fullCommand", d.m_fullCommand);
    dump.add_entry("m_processName", d.m_processName);
    dump.add_entry("m_workDir", d.m_workDir);
    dump.add_entry("m_id", wz_int_to_string(d.m_id));
    dump.add_entry("m_ownerId", wz_int_to_string(d.m_ownerId));
    dump.add_entry("m_blocking", get_blocking_string(d.m_blocking));
    dump.add_entry("m_processStatus", wz_int_to_string(d.m_processStatus));
    dump.add_entry("m_output", d.m_output);
    dump.add_entry("m_parsedOutput", d.m_parsedOutput);
    dump.add_entry("m_dumpOutput", d.m_dumpOutput ? "true" : "false");
    dump.add_entry("m_startTime", d.m_startTime.to_string(""));
    dump.add_entry("m_lastTime", d.m_lastTime.to_string(""));
    dump.add_entry("m_returnValue", wz_int_to_string(d.m_returnValue));
    dump.add_entry("m_errorText", d.m_errorText);
    dump.add_entry("m_processError", d.m_processError);
    dump.add_entry("m_prompt", d.m_prompt);
    for (size_t i = 0; i < d.m_promptOption.size(); ++i)
        dump.add_entry("m_promptOption", d.m_promptOption[i], static_cast<int>(i));
    dump.add_entry("m_doPrompt", d.m_doPrompt ? "true" : "false");
    dump.add_entry("m_isPrompting", d.m_isPrompting ? "true" : "false");
}

std::ostream& operator<<(std::ostream& os, const WZProcess& process)
{
    process.dump(os, 0);
    return os;
}

// ---------------------------------------------------------------------------
// Running

std::string WZProcess::get_wzterm()
{
    // Computed once: the application's folder does not change during a run.
    static const std::string path = QCoreApplication::applicationDirPath().toUtf8().toStdString() + "/wzterm.sh";
    // The first call must come after the QCoreApplication exists, because its result is kept for
    // good.
    return path;
}

void WZProcess::split_command(const std::string& command, const std::vector<std::string>& arguments,
                              const std::string& workDir, bool inTerminal, std::string& program,
                              std::vector<std::string>& programArguments)
{
    // In a terminal, the template's first word becomes the program and its other words come before
    // the command. With the template "xterm -e", the command "make" and the argument "all", the
    // program is xterm with the arguments -e, make and all.
    programArguments.clear();
    if (!inTerminal) {
        program = command;
        programArguments = arguments;
        return;
    }
    std::string terminal = wzparam()->get_system_value(C_TerminalParameter);
    // The default template is a single tag that turns into the path of wzterm.sh beside the
    // application.
    if (terminal.empty())
        terminal = C_WZTerm;
    std::vector<std::string> words = template_words(terminal);
    program.clear();
    for (size_t i = 0; i < words.size(); ++i) {
        // Tags are replaced after the template has been split, so a folder or command with blanks
        // stays one word.
        std::string word = substitute_vars(words[i], command, workDir);
        if (i == 0)
            program = word;
        else
            programArguments.push_back(word);
    }
    // An empty program tells the caller that there is nothing to start; run and start_detached
    // make a failure of it.
    if (program.empty())
        return;
    programArguments.push_back(command);
    programArguments.insert(programArguments.end(), arguments.begin(), arguments.end());
}

int WZProcess::run(const std::string& command, const std::vector<std::string>& arguments, E_BlockingType blocking,
                   bool inTerminal)
{
    // A child that cannot start does not make the result a warning by itself: the outcome is read
    // from get_status. WZErrC_okCancel means that the runner was deleted during the wait, and the
    // caller must not touch it again.
    Impl& d = *impl;
    d.m_processStatus = IDLE;
    d.m_blocking = blocking;
    std::string program;
    std::vector<std::string> programArguments;
    split_command(command, arguments, d.m_workDir, inTerminal, program, programArguments);
    clear_state();

    if (blocking == DETACHED)
        return WZ_PASS_ON(start_detached(command, program, programArguments));

    // The child finds programs beside the application (wzterm.sh among them).
    QStringList environment = QProcess::systemEnvironment();
    // The case is ignored because Windows spells the variable "Path". The folder goes to the end,
    // so folders already listed are searched first; the list is a copy and the application's own
    // environment stays as it is.
    const QRegularExpression pathEntry("^PATH=(.*)", QRegularExpression::CaseInsensitiveOption);
    for (QString& entry : environment)
        if (pathEntry.match(entry).hasMatch())
            entry += QDir::listSeparator() + QCoreApplication::applicationDirPath();
    d.m_process->setEnvironment(environment);

    // Must come before the start: qt_error does nothing in another status, and a failed start may
    // be reported from within start itself.
    d.m_processStatus = RUNNING;
    d.m_startTime = WZDateUtils::now();
    d.m_processName = command;
    // clear_state keeps the full command, so one set before the run is not replaced.
    if (d.m_fullCommand.empty())
        d.m_fullCommand = command;

    if (program.empty()) {
        // A terminal template without a word leaves nothing to start.
        d.m_errorText = "Could not execute " + command;
        // No Qt slot is involved here, so errors of the signals and of on_complete go back to the
        // caller.
        return WZ_PASS_ON(finish_run(FAILED, false));
    }

    // The child's error output joins its standard output in one stream, so protocol lines are
    // understood on either and one ready-read signal is enough.
    d.m_process->setProcessChannelMode(QProcess::MergedChannels);
    // An empty folder leaves the child in the application's current one.
    d.m_process->setWorkingDirectory(d.m_workDir.empty() ? QString() : QString::fromStdString(d.m_workDir));
    d.m_process->start(QString::fromStdString(program), to_qt(programArguments), QIODevice::ReadWrite);
    // A program that cannot start is reported through qt_error meanwhile.
    if (d.m_processStatus == RUNNING)
        d.m_process->waitForStarted(C_StartWaitMs);
    // The slot that changed the status has already gone through finish_run, so nothing is left to
    // do or to signal.
    if (d.m_processStatus != RUNNING)
        return WZErrC_ok;
    // A child that reads its input then meets the end of file instead of waiting for data.
    if (d.m_closeInput)
        d.m_process->closeWriteChannel();
    // Started only now that the run is known to be going: finish_run has already stopped the timer
    // of a run that ended early, and nothing would stop it again.
    d.m_timer.start(C_PollMs);

    if (blocking == BLOCKING) {
        // Slots called in the nested loop may delete the runner. The QPointer then becomes null,
        // and no member, not even the status, may be read.
        QPointer<WZProcess> alive(this);
        start_blocking();
        if (alive.isNull())
            return WZErrC_okCancel;
        // The wait ended while the child runs only when the event loop was
        // told to quit (the program ends): the child goes with it.
        if (d.m_processStatus == RUNNING)
            WZ_RETURN_ON_WARN(cancel());
    }
    return WZErrC_ok;
}

int WZProcess::start_detached(const std::string& command, const std::string& program,
                              const std::vector<std::string>& arguments)
{
    Impl& d = *impl;
    const bool started = !program.empty()
                         && QProcess::startDetached(QString::fromStdString(program), to_qt(arguments),
                                                    QString::fromStdString(d.m_workDir));
    // Only the start is known of a detached child: FINISHED and the return value 0 mean that it
    // was started, not how it ended.
    if (started) {
        d.m_processStatus = FINISHED;
        d.m_returnValue = 0;
    } else {
        d.m_errorText = "Could not execute " + command;
        d.m_processStatus = FAILED;
    }
    const int completed = WZ_PASS_ON(on_complete(d.m_processStatus));
    if (iswzwarn(completed))
        return completed;
    // An on_complete that returns neither WZErrC_ok nor a warning holds back the finished signal,
    // as in finish_run.
    if (completed != WZErrC_ok)
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(emit_signal(C_ProcessFinished, this));
    return WZErrC_ok;
}

int WZProcess::finish_run(E_ProcessStatus status, bool chainEnd)
{
    // The order is fixed: status, timer and wait first, then the status signal, on_complete and
    // the finished signal. With chainEnd set, for the Qt slots, errors end here and the result is
    // WZErrC_ok; otherwise they are returned.
    Impl& d = *impl;
    d.m_processStatus = status;
    d.m_timer.stop();
    // quit only marks the loop to stop. Its exec returns after the running slot has, so the
    // signals below are sent before a blocking run returns.
    end_wait();
    if (chainEnd) {
        if (!chain_end([&] { return emit_signal(C_ProcessStatus, this); }))
            return WZErrC_ok;
        int completed = WZErrC_ok;
        // The assignment hands the value both to chain_end, which looks for a warning, and to the
        // test below, which looks for exactly WZErrC_ok.
        if (!chain_end([&] { return completed = on_complete(status); }))
            return WZErrC_ok;
        if (completed == WZErrC_ok)
            chain_end([&] { return emit_signal(C_ProcessFinished, this); });
        return WZErrC_ok;
    }
    WZ_RETURN_ON_WARN(emit_signal(C_ProcessStatus, this));
    const int completed = WZ_PASS_ON(on_complete(status));
    if (iswzwarn(completed))
        return completed;
    if (completed == WZErrC_ok)
        WZ_RETURN_ON_WARN(emit_signal(C_ProcessFinished, this));
    return WZErrC_ok;
}

int WZProcess::cancel()
{
    Impl& d = *impl;
    // A failed run stays FAILED; any other status, FINISHED included, becomes CANCELLED.
    // on_complete is not called on this path, but both signals are sent so that listeners see the
    // end.
    if (d.m_processStatus != FAILED)
        d.m_processStatus = CANCELLED;
    // The status is no longer RUNNING, so the finished and error signals of
    // the killed child are ignored.
    d.m_process->kill_group(C_ReapWaitMs);
    d.m_timer.stop();
    end_wait();
    WZ_RETURN_ON_WARN(emit_signal(C_ProcessStatus, this));
    WZ_RETURN_ON_WARN(emit_signal(C_ProcessFinished, this));
    return WZErrC_ok;
}

int WZProcess::send_data(const std::string& text)
{
    // Without a NUL byte find gives npos and substr takes the whole text.
    const std::string data = text.substr(0, text.find('\0'));
    // Without a child the text is dropped and the result is still WZErrC_ok. write only queues the
    // bytes; they leave as the event loop runs.
    if (impl->m_process->state() != QProcess::NotRunning)
        impl->m_process->write(data.data(), static_cast<qint64>(data.size()));
    return WZErrC_ok;
}

void WZProcess::set_close_input(bool close)
{
    // run looks at this right after the start, so a change during a run counts from the next one.
    impl->m_closeInput = close;
}

void WZProcess::start_blocking()
{
    QEventLoop loop;
    impl->m_waitLoop = &loop;
    QPointer<WZProcess> alive(this);
    // The quit comes from the end of the run. Once that has passed, exec would wait for a quit
    // that does not come.
    if (impl->m_processStatus == RUNNING)
        loop.exec();
    // The loop dies with this call, so the pointer to it is cleared, unless the runner and its
    // Impl went first.
    if (!alive.isNull())
        impl->m_waitLoop = nullptr;
}

void WZProcess::end_wait()
{
    // Does nothing when nobody waits, so finish_run, cancel and the destructor can call it in each
    // blocking type.
    if (impl->m_waitLoop != nullptr)
        impl->m_waitLoop->quit();
}

void WZProcess::on_progress_changed(double percent, const WZDuration&, const std::string& text)
{
    // Only what the log gained since the last report: the whole log at every
    // report would repeat itself and grow with the output.
    Impl& d = *impl;
    // With a log total of 500, 380 already printed and a text of 500 bytes, the last 120 are
    // written. min covers a log cut at its front, which may hold less than was gained.
    const size_t fresh = std::min(d.m_logTotal - d.m_printedTotal, text.size());
    d.m_printedTotal = d.m_logTotal;
    std::cout << "[" << percent << "%] " << text.substr(text.size() - fresh) << std::flush;
}

int WZProcess::on_complete(E_ProcessStatus)
{
    // WZErrC_ok lets the finished signal follow. An override can return another value that is no
    // warning to hold that signal back.
    return WZErrC_ok;
}

std::string WZProcess::on_prompt()
{
    // Gives no answer, so the runner stays in the asking state until prompt_result is called.
    return "Beep";
}

// ---------------------------------------------------------------------------
// The child's signals and the poll

void WZProcess::qt_timeout()
{
    poll(false);
}

void WZProcess::qt_ready_read()
{
    // Only reads and leaves the report to the next poll, so a child that writes much does not
    // cause a report for each piece.
    if (impl->m_processStatus == RUNNING && read_output())
        impl->m_unreported = true;
}

void WZProcess::poll(bool last)
{
    Impl& d = *impl;
    // read_output must stand first: behind a true m_unreported, the || would skip the reading.
    bool fresh = read_output() || d.m_unreported;
    d.m_unreported = false;
    if (last && !d.m_pending.empty()) {
        // The child has ended: a last line without its line feed is complete.
        flush_line();
        fresh = true;
    }
    const WZDate now = WZDateUtils::now();
    // A changed clock is reason enough for a report, so the elapsed time moves on while the child
    // is silent.
    if (fresh || !(d.m_lastTime == now) || d.m_progress != d.m_lastProgress) {
        if (d.m_processStatus == RUNNING) {
            on_progress_changed(d.m_progress, now - d.m_startTime, d.m_parsedOutput);
            d.m_lastProgress = d.m_progress;
        }
        d.m_lastTime = now;
    }
    if (d.m_doPrompt && !d.m_isPrompting) {
        // Both flags are set before the hook. An override may run its own event loop, in which the
        // next poll would ask again, or may call prompt_result at once, whose cleared flag must
        // not be overwritten afterwards.
        d.m_isPrompting = true;
        d.m_doPrompt = false;
        // An override answers through prompt_result; the text is not used.
        on_prompt();
    }
}

void WZProcess::qt_finished(int exitCode, QProcess::ExitStatus)
{
    Impl& d = *impl;
    // True after a cancel, and after qt_error has ended the run: for a crash Qt emits both
    // signals, and whichever slot comes first does the work.
    if (d.m_processStatus != RUNNING)
        return;
    // The rest of the output is taken in while the status is still RUNNING, as the progress report
    // depends on it.
    poll(true);
    // A hook called by the poll may have cancelled the run; its outcome must then stand.
    if (d.m_processStatus != RUNNING)
        return;
    d.m_returnValue = exitCode;
    // Taken over whatever the exit code is, so a FINISHED run can carry an error text too.
    d.m_errorText = d.m_processError;
    // The request holds for one run and is used up here. What is printed is the kept log, not the
    // raw output.
    if (d.m_dumpOutput) {
        std::cout << d.m_parsedOutput << std::flush;
        d.m_dumpOutput = false;
    }
    finish_run(exitCode == 0 ? FINISHED : FAILED, true);
}

void WZProcess::qt_error(QProcess::ProcessError error)
{
    Impl& d = *impl;
    if (d.m_processStatus != RUNNING)
        return;
    // As in qt_finished, the last output comes first, since an Error line in it may supply the
    // text chosen below.
    poll(true);
    if (d.m_processStatus != RUNNING)
        return;
    d.m_returnValue = -1;
    // A failed start has its own message; next come the child's own Error values, and the general
    // sentence is for a child that gave none.
    if (error == QProcess::FailedToStart)
        d.m_errorText = "Could not execute " + d.m_processName;
    else if (!d.m_processError.empty())
        d.m_errorText = d.m_processError;
    else
        d.m_errorText = "An error occurred in " + d.m_processName;
    finish_run(FAILED, true);
}

// ---------------------------------------------------------------------------
// The output protocol

bool WZProcess::read_output()
{
    // An ended child may have left bytes in the buffer, so only an ended one with nothing buffered
    // is passed over.
    if (impl->m_process->state() == QProcess::NotRunning && impl->m_process->bytesAvailable() == 0)
        return false;
    const QByteArray bytes = impl->m_process->readAll();
    // Text ends at a NUL byte.
    const std::string text(bytes.constData(), strnlen(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (text.empty())
        return false;
    Impl& d = *impl;
    d.m_output += text;
    // This cut may fall inside a line, whereas append_log cuts its text at a line's start where it
    // can.
    if (over_limit(d.m_output))
        d.m_output.erase(0, d.m_output.size() - C_OutputLimit);
    parse_output(text);
    return true;
}

void WZProcess::parse_output(const std::string& text)
{
    // A piece of output may end anywhere in a line. "Prog" followed by "ress: 5\nab" first waits
    // in m_pending, then completes and parses "Progress: 5\n", and leaves "ab" waiting.
    Impl& d = *impl;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t lineFeed = text.find('\n', pos);
        // The end lies behind the line feed, so a line keeps it; without one, the piece runs to
        // the end of the text.
        const size_t end = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
        if (d.m_skipRest) {
            // The rest of a line cut at its limit.
            if (lineFeed != std::string::npos)
                d.m_skipRest = false;
            pos = end;
            continue;
        }
        // m_pending holds no more than the limit here, so the subtraction below cannot wrap. With
        // a limit of 10, 8 bytes waiting and 5 more coming, 2 are taken, a line feed is added and
        // the line is parsed.
        if (d.m_pending.size() + (end - pos) > C_LineLimit) {
            d.m_pending.append(text, pos, C_LineLimit - d.m_pending.size());
            d.m_pending += '\n';
            flush_line();
            // If the piece held the line feed, the long line is over; otherwise everything up to
            // the next line feed is dropped.
            d.m_skipRest = lineFeed == std::string::npos;
            pos = end;
            continue;
        }
        d.m_pending.append(text, pos, end - pos);
        if (lineFeed != std::string::npos)
            flush_line();
        pos = end;
    }
}

void WZProcess::flush_line()
{
    Impl& d = *impl;
    if (d.m_pending.empty())
        return;
    std::string line;
    // Swapping empties m_pending before the line is parsed, so the next line starts from nothing.
    line.swap(d.m_pending);
    parse_line(line);
}

bool WZProcess::split_line(const std::string& line, const std::string& keyword, std::string& value)
{
    value.clear();
    // The size test comes first so that a character exists behind the keyword. The match is
    // case-sensitive and starts at the first byte: "Progressing: 1" fails for "Progress", while
    // "Progress:  42 \r\n" gives "42".
    if (line.size() <= keyword.size() || line.compare(0, keyword.size(), keyword) != 0 || line[keyword.size()] != ':')
        return false;
    for (size_t i = keyword.size() + 1; i < line.size(); ++i)
        if (line[i] != '\r' && line[i] != '\n')
            value += line[i];
    const size_t first = value.find_first_not_of(" \t");
    // A keyword with nothing behind its colon still matches, with an empty value.
    if (first == std::string::npos) {
        value.clear();
        return true;
    }
    const size_t last = value.find_last_not_of(" \t");
    value = value.substr(first, last - first + 1);
    return true;
}

void WZProcess::parse_line(const std::string& line)
{
    // The protocol's own keywords are tried first and return, so a caller's keyword of the same
    // name gets no values.
    Impl& d = *impl;
    std::string value;
    if (split_line(line, C_Progress, value)) {
        // The number the value starts with; past an int, the int's limit.
        d.m_progress = wz_text_to_integer<int>(value);
        return;
    }
    if (split_line(line, C_Error, value)) {
        // Values past the limit are dropped, and the line does not reach the log either.
        if (d.m_errorCount < C_ValueLimit) {
            if (!d.m_processError.empty())
                d.m_processError += '\n';
            d.m_processError += value;
            ++d.m_errorCount;
        }
        return;
    }
    if (split_line(line, C_Option, value)) {
        // While a question is open its text and options must not change, so new prompt lines are
        // logged instead.
        if (d.m_isPrompting)
            append_log(line);
        else if (d.m_promptOption.size() < C_ValueLimit)
            d.m_promptOption.push_back(value);
        return;
    }
    if (split_line(line, C_Prompt, value)) {
        if (d.m_isPrompting)
            append_log(line);
        else
            d.m_prompt = value;
        return;
    }
    // Only notes the wish. poll asks after the whole piece has been parsed, so options that follow
    // in the same piece are included.
    if (split_line(line, C_DoPrompt, value)) {
        if (d.m_isPrompting)
            append_log(line);
        else
            d.m_doPrompt = true;
        return;
    }
    // The child withdraws a question that has not been asked yet; one already open stays open
    // until prompt_result.
    if (split_line(line, C_PromptDone, value)) {
        d.m_doPrompt = false;
        d.m_prompt.clear();
        d.m_promptOption.clear();
        return;
    }
    bool taken = false;
    // There is no break, so each matcher with a fitting keyword gets the value. Only a line that
    // none takes goes to the log.
    for (int i = 0; i < d.m_keywords.size(); ++i) {
        WZKeywordMatch* matcher = d.m_keywords[i];
        if (split_line(line, matcher->get_keyword(), value)) {
            matcher->add_result(value, C_ValueLimit);
            taken = true;
        }
    }
    if (!taken)
        append_log(line);
}

void WZProcess::append_log(const std::string& line)
{
    Impl& d = *impl;
    d.m_parsedOutput += line;
    // Counts all bytes ever logged and is not lowered by the cut below, so readers can tell what
    // is new.
    d.m_logTotal += line.size();
    if (!over_limit(d.m_parsedOutput))
        return;
    // The log keeps its last C_OutputLimit bytes from a line's start.
    const size_t cut = d.m_parsedOutput.size() - C_OutputLimit;
    // Starting one byte early finds a line feed just before the cut, where a line already starts.
    // With a limit of 10 and 14 bytes the cut is 4: a line feed at 3 removes 4 bytes, one at 6
    // removes 7. Without any, the cut falls inside the line.
    const size_t lineStart = d.m_parsedOutput.find('\n', cut == 0 ? 0 : cut - 1);
    d.m_parsedOutput.erase(0, lineStart == std::string::npos ? cut : lineStart + 1);
}

void WZProcess::prompt_result(std::string option)
{
    // The option is taken by value, so the answer survives the clearing of m_prompt and
    // m_promptOption, even when it came from them.
    Impl& d = *impl;
    d.m_isPrompting = false;
    d.m_doPrompt = false;
    d.m_prompt.clear();
    d.m_promptOption.clear();
    // The marker records the answer in the output on a line of its own.
    if (!d.m_output.empty() && d.m_output.back() != '\n')
        d.m_output += '\n';
    // Goes into the kept output only; it is neither parsed nor sent to the child.
    d.m_output += C_PromptDone + ": \n";
    // The line feed completes the line for a child that reads its input by lines.
    send_data(option + "\n");
}

void WZProcess::add_keyword(const std::string& keyword)
{
    // Adding a keyword twice gives two matchers; the getters below answer from the first.
    impl->m_keywords.push_back(new WZKeywordMatch(keyword));
}

int WZProcess::get_nkeyword(const std::string& keyword) const
{
    // An unknown keyword and one without values both give 0.
    for (int i = 0; i < impl->m_keywords.size(); ++i)
        if (impl->m_keywords[i]->get_keyword() == keyword)
            return static_cast<int>(impl->m_keywords[i]->get_results().size());
    return 0;
}

std::string WZProcess::get_keyword_result(const std::string& keyword, int index) const
{
    for (int i = 0; i < impl->m_keywords.size(); ++i) {
        const WZKeywordMatch* matcher = impl->m_keywords[i];
        if (matcher->get_keyword() != keyword)
            continue;
        // The negative test comes first, as the cast would turn -1 into a huge index. get_nkeyword
        // gives the valid range.
        if (index < 0 || static_cast<size_t>(index) >= matcher->get_results().size())
            return C_WZEmptyString;
        return matcher->get_results()[static_cast<size_t>(index)];
    }
    return C_WZEmptyString;
}

void WZProcess::clear_keywords()
{
    // Removes the matchers themselves, not just their values as clear_state does.
    impl->m_keywords.clear();
}

// ---------------------------------------------------------------------------
// Command lines

void WZProcess::split_parameters(const std::string& line, std::vector<std::string>& words)
{
    // Quotes only protect blanks and do not end a word, unlike in template_words: cp "a b"c 'd"e'
    // gives cp, a bc and d"e. Backslashes are ordinary, an empty pair of quotes gives no word, and
    // words are added to what the vector already holds.
    std::string word;
    char quote = 0;
    for (const char c : line) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else {
            word += c;
        }
    }
    // Also takes in a word whose quote was left open, which then runs to the end of the line.
    if (!word.empty())
        words.push_back(word);
}

void WZProcess::split_commandline(const std::string& line, std::string& program, std::vector<std::string>& arguments)
{
    std::vector<std::string> words;
    split_parameters(line, words);
    // A line without words leaves program and arguments as the caller had them.
    if (words.empty())
        return;
    program = words.front();
    arguments.assign(words.begin() + 1, words.end());
}

WZProcess::E_BlockingType WZProcess::get_blocking_type(const std::string& text)
{
    // Case is ignored, so "non-blocking" gives NON_BLOCKING. Any other text, "USER-BLOCKING"
    // included, counts as BLOCKING.
    const QString upper = QString::fromStdString(text).toUpper();
    if (upper == QString::fromStdString(C_DetachedTag))
        return DETACHED;
    if (upper == QString::fromStdString(C_NonBlockTag))
        return NON_BLOCKING;
    return BLOCKING;
}

std::string WZProcess::get_blocking_string(E_BlockingType blocking)
{
    if (blocking == DETACHED)
        return C_DetachedTag;
    if (blocking == NON_BLOCKING)
        return C_NonBlockTag;
    // Covers every type but the two above, so the user-blocking tag is not given back.
    return C_BlockTag;
}

// ---------------------------------------------------------------------------
// Accessors

const std::string& WZProcess::get_command() const
{
    // The command as given to run, not the terminal program around it; a detached start leaves it
    // empty.
    return impl->m_processName;
}

const std::string& WZProcess::get_full_command() const
{
    return impl->m_fullCommand;
}

void WZProcess::set_full_command(const std::string& command)
{
    impl->m_fullCommand = command;
}

void WZProcess::set_workdir(const std::string& folder)
{
    // Serves as the child's folder and as the value of "$dir" in the terminal template.
    impl->m_workDir = folder;
}

int WZProcess::get_id() const
{
    return impl->m_id;
}

void WZProcess::set_id(int id)
{
    // Both ids are only stored for the caller; running a child neither reads nor changes them.
    impl->m_id = id;
}

int WZProcess::get_ownerid() const
{
    return impl->m_ownerId;
}

void WZProcess::set_ownerid(int id)
{
    impl->m_ownerId = id;
}

WZProcess::E_BlockingType WZProcess::get_blocking() const
{
    return impl->m_blocking;
}

WZProcess::E_ProcessStatus WZProcess::get_status() const
{
    return impl->m_processStatus;
}

int WZProcess::get_return_code() const
{
    // The value is -1 until the child has ended and again after a process error.
    return impl->m_returnValue;
}

const std::string& WZProcess::get_error_text() const
{
    // Filled when a run ends; during the run, get_error_lines shows the Error values so far.
    return impl->m_errorText;
}

const std::string& WZProcess::get_error_lines() const
{
    return impl->m_processError;
}

std::string WZProcess::get_output() const
{
    // Returned as a copy, so it does not change as the child writes on; get_log gives a reference
    // that does.
    return impl->m_output;
}

const std::string& WZProcess::get_log() const
{
    return impl->m_parsedOutput;
}

size_t WZProcess::get_log_total() const
{
    // The total less the size of get_log is what was cut from the front: 1300 and 950 mean 350
    // bytes gone.
    return impl->m_logTotal;
}

void WZProcess::set_dump_output(bool dump)
{
    // Must be set again for each run whose log is to be printed, as qt_finished clears it.
    impl->m_dumpOutput = dump;
}

const std::string& WZProcess::get_prompt() const
{
    return impl->m_prompt;
}

int WZProcess::get_nprompt_options() const
{
    return static_cast<int>(impl->m_promptOption.size());
}

std::string WZProcess::get_prompt_option(int index) const
{
    // prompt_result and a PromptDone line empty the list, so an index that was valid before may
    // fall out of range.
    if (index < 0 || static_cast<size_t>(index) >= impl->m_promptOption.size())
        return C_WZEmptyString;
    return impl->m_promptOption[static_cast<size_t>(index)];
}

double WZProcess::get_progress() const
{
    // The child's own number, taken as it comes and not held between 0 and 100.
    return impl->m_progress;
}
