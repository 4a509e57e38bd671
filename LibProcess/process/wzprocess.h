#pragma once

#include "LibGui/qt/wzwindowqt.h"
#include "LibObject/object/wzobject.h"
#include "LibObject/object/wzsignalobject.h"

#include <QtCore/QProcess>
#include <QtWidgets/QDialog>

#include <memory>
#include <string>
#include <vector>

class WZDuration;
class WZKeywordMatch;

// Runs one operating-system program for the application, in the GUI thread:
// detached (started and forgotten), or as a child whose standard output and
// error are merged, polled every 100 ms and read with the line protocol
// below. A blocking run returns when the child has ended; meanwhile the
// event loop runs (callers must expect re-entry), and no core is kept busy.
//
// The line protocol of a child's output (UTF-8, lines ended by a line feed,
// an optional carriage return before it). A line that begins, at its first
// character, with one of these keywords and a colon is a protocol line; its
// value is the rest without carriage returns and line feeds, trimmed of
// blanks and tabs. Every other line is the log.
//   "Progress: 40%"  the progress becomes the number at the value's start
//   "Error: text"    the run's error text gains the value (one per line)
//   "Prompt: Q?"     the pending question
//   "Option: A"      a choice of the pending question (once per line)
//   "DoPrompt:"      asks the question: on_prompt() is called at the next
//                    poll; the answer (prompt_result) goes to the child's
//                    input as one line, and "PromptDone: " is recorded
//   "PromptDone:"    drops the pending question and its choices
// While a question is up, further Prompt, Option and DoPrompt lines are log.
// Lines of a caller's keyword (add_keyword) go to its matchers, else to the
// log.
//
// Every line is read once, as it arrives (a line still open at a poll waits
// for its line feed or the end of the run). What is kept is bounded, so a
// chatty child costs neither time per poll nor memory: the last
// C_OutputLimit bytes of the raw output and of the log, lines cut at
// C_LineLimit bytes, the first C_ValueLimit Error values, choices and values
// of each matcher.
//
// The child leads a process group of its own: cancel(), and the end of the
// runner while a child runs, kill the whole group and reap the child.
class WZProcess : public QDialog, public WZObject, public WZWindowQt
{
    Q_OBJECT

public:
    // Fixed to int: a stored number outside the list is a valid value the
    // functions check.
    enum E_BlockingType : int { DETACHED = 0, NON_BLOCKING = 1, BLOCKING = 2 };
    enum E_ProcessStatus { IDLE = 0, RUNNING = 1, FINISHED = 2, FAILED = 3, CANCELLED = 4 };
    // Whether a progress dialog (WZProcessQt) closes after a successful run.
    enum E_CloseType { CLOSE_ON_FINISH = 0, CLOSE_ON_END = 1, KEEP_OPEN = 2 };

    static const std::string C_Progress;
    static const std::string C_Error;
    static const std::string C_Prompt;
    static const std::string C_DoPrompt;
    static const std::string C_Option;
    static const std::string C_PromptDone;
    static const std::string C_DetachedTag;
    static const std::string C_NonBlockTag;
    static const std::string C_BlockTag;
    static const std::string C_UserBlockTag;
    static const std::string C_TerminalParameter;
    static const std::string C_TerminalLabel;
    static const std::string C_TerminalCmd;
    static const std::string C_TerminalArg;
    static const std::string C_TerminalDir;
    static const std::string C_WZTerm;

    static const size_t C_OutputLimit = 1024 * 1024;
    static const size_t C_LineLimit = 64 * 1024;
    static const size_t C_ValueLimit = 1000;

    // The status changed at the end of a non-detached run or on cancel.
    static const WZSignalObject C_ProcessStatus;
    // The run is over and accepted (on_complete returned WZErrC_ok, or cancel).
    static const WZSignalObject C_ProcessFinished;
    // Emitted by the destructor before anything is released.
    static const WZSignalObject C_ProcessDeleted;

    explicit WZProcess(QWidget* parent);
    WZProcess(const WZProcess& other);
    ~WZProcess() override;

    // Copies the run's record (texts, state, matchers), not the child.
    WZProcess& operator=(const WZProcess& other);
    bool operator==(const WZProcess& other) const;
    bool operator!=(const WZProcess& other) const { return !(*this == other); }
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Runs command with arguments. inTerminal starts it through the terminal
    // template (the system value "Terminal", "$wzterm" when empty). Returns
    // WZErrC_ok also when the program could not be started: the status is
    // then FAILED and the error text "Could not execute <command>", so
    // callers look at get_status(). A BLOCKING run returns only when the
    // child no longer runs; a wait cut short by the end of the program
    // (the event loop told to quit) kills the child and ends CANCELLED.
    int run(const std::string& command, const std::vector<std::string>& arguments, E_BlockingType blocking,
            bool inTerminal);
    // Kills the child's process group and reaps it; the status becomes
    // CANCELLED unless the run had FAILED. Emits C_ProcessStatus and
    // C_ProcessFinished (errors of their slots are passed on).
    int cancel();
    // Writes the text, up to its first NUL byte, to the child's input.
    int send_data(const std::string& text);
    // The child's input reaches its end as soon as the child has started,
    // so a program that reads its input ends instead of waiting for ever.
    // Off by default (prompt answers and send_data need the input).
    void set_close_input(bool close);

    // Splits a command line into words at blanks and tabs, single or double
    // quotes grouping (no escapes); no word leaves program and arguments as
    // they were.
    static void split_commandline(const std::string& line, std::string& program, std::vector<std::string>& arguments);
    static void split_parameters(const std::string& line, std::vector<std::string>& words);
    // The program and arguments that run() starts. Without the terminal: the
    // command and the arguments, as given. With it: the template's words,
    // where "$cmd", "$dir" and "$wzterm" are replaced in one pass (text they
    // bring in is never looked at again), then the command and the
    // arguments, never substituted. A template without a word leaves the
    // program empty.
    static void split_command(const std::string& command, const std::vector<std::string>& arguments,
                              const std::string& workDir, bool inTerminal, std::string& program,
                              std::vector<std::string>& programArguments);
    // The application's folder, "/wzterm.sh".
    static std::string get_wzterm();
    static E_BlockingType get_blocking_type(const std::string& text);
    static std::string get_blocking_string(E_BlockingType blocking);

    // Caller's keywords: add before or during a run; their values are
    // emptied at the start of every run.
    void add_keyword(const std::string& keyword);
    int get_nkeyword(const std::string& keyword) const;
    std::string get_keyword_result(const std::string& keyword, int index) const;
    void clear_keywords();

    const std::string& get_command() const;
    const std::string& get_full_command() const;
    void set_full_command(const std::string& command);
    void set_workdir(const std::string& folder);
    int get_id() const;
    void set_id(int id);
    int get_ownerid() const;
    void set_ownerid(int id);
    E_BlockingType get_blocking() const;
    E_ProcessStatus get_status() const;
    int get_return_code() const;
    const std::string& get_error_text() const;
    // The Error values read so far, joined by line feeds; they become the
    // error text when the run ends.
    const std::string& get_error_lines() const;
    // The last C_OutputLimit bytes of the raw output and answer markers.
    std::string get_output() const;
    // The log: the last C_OutputLimit bytes of the lines that are not
    // protocol lines, cut at a line start.
    const std::string& get_log() const;
    // How many bytes the log has gained since the run began (more than its
    // size once the front has been dropped).
    size_t get_log_total() const;
    void set_dump_output(bool dump);
    const std::string& get_prompt() const;
    int get_nprompt_options() const;
    std::string get_prompt_option(int index) const;
    double get_progress() const;

    // The protocol step of one poll: reads what the child wrote since the
    // last read and parses its complete lines; false when nothing came.
    bool read_output();
    // Parses text that follows what was parsed before (public for tests and
    // benchmarks, which feed output without a child).
    void parse_output(const std::string& text);
    // True when line begins with keyword and a colon; value (emptied first)
    // is then the rest without carriage returns and line feeds, trimmed.
    static bool split_line(const std::string& line, const std::string& keyword, std::string& value);

public slots:
    void qt_timeout();
    // Output is read as it arrives, so that it never piles up in the child
    // process object between polls; the poll reports it.
    void qt_ready_read();
    void qt_finished(int exitCode, QProcess::ExitStatus exitStatus);
    void qt_error(QProcess::ProcessError error);
    // The answer to the pending question.
    void prompt_result(std::string option);

protected:
    // Waits, running the event loop, until the run ends (or the event loop
    // is told to quit).
    virtual void start_blocking();
    // A progress report; text is the log. The base writes the percentage
    // and the log's new text to standard output.
    virtual void on_progress_changed(double percent, const WZDuration& elapsed, const std::string& text);
    // The end of a run; a result other than WZErrC_ok holds back
    // C_ProcessFinished.
    virtual int on_complete(E_ProcessStatus status);
    // A question is up; the base answers nothing.
    virtual std::string on_prompt();
    // Ends a waiting start_blocking (the run is over).
    void end_wait();

private:
    void clear_state();
    void parse_line(const std::string& line);
    void flush_line();
    void append_log(const std::string& line);
    // One poll: read, report when due, raise a requested question; last
    // also parses a final line that lacks its line feed.
    void poll(bool last);
    int finish_run(E_ProcessStatus status, bool chainEnd);
    int start_detached(const std::string& command, const std::string& program,
                       const std::vector<std::string>& arguments);

    struct Impl;
    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& os, const WZProcess& process);
