// Helpers shared by the unit tests.
#pragma once

#include "LibCore/error/wzerrhandler.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"

#include <string>
#include <vector>

class WZParam;

#include <signal.h>
#include <sys/resource.h>

namespace wztest {

// The private root folder of this test process (HOME and the XDG folders
// point below it); removed when the process ends.
const std::string& root_dir();

// Points HOME and the XDG folders below the root (and makes them), pins UTC
// and the C locale and selects the offscreen Qt platform, for the whole
// process; call before the Qt application object is made.
void pin_environment();

// Pins the locale settings date code reads: English names, day-first
// "dd/mm/yy", 24-hour clock, Sunday first, UTC as local and default zone,
// "$", "," and ".".
void pin_date_settings();

// A fresh, empty folder below the root, unique within the process.
std::string temp_dir();

// Replaces the clock of the date utilities for the life of the guard, so
// that a test sets and moves time instead of sleeping. Without an instant
// the clock starts at Sunday 13 December 2026, 10:00 UTC.
class TestClock
{
public:
    TestClock()
        : TestClock(WZDate(2026, 11, 12, 10, 0, 0, 0, WZDate::C_GMT))
    {
    }
    explicit TestClock(const WZDate& now) { WZDateUtils::set_test_now(now); }
    ~TestClock() { WZDateUtils::clear_test_now(); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void set(const WZDate& now) { WZDateUtils::set_test_now(now); }
    void advance(long seconds, int micro = 0) { WZDateUtils::advance_test_now(WZDuration(0, seconds, micro)); }
};

// For the life of the guard, Qt's warnings of a signal or slot it could not
// bind no longer fail the running test (the shared main fails a test on
// them); for a test that breaks a binding on purpose. seen() counts them.
class BrokenBindingsExpected
{
public:
    BrokenBindingsExpected();
    ~BrokenBindingsExpected();
    BrokenBindingsExpected(const BrokenBindingsExpected&) = delete;
    BrokenBindingsExpected& operator=(const BrokenBindingsExpected&) = delete;

    int seen() const;
    // Whether a guard is alive; counts the warning when one is.
    static bool take_warning();
};

// Makes and registers (managed) a parameter store for the program name on
// the given configuration file, with the help options and a default form
// holding one "db" value, parsed as a plain run with no arguments.
WZParam* install_param(const std::string& program, const std::string& version, const std::string& config);

// Writes a whole file (binary) and reads one back; read gives "" when missing.
void write_file(const std::string& path, const std::string& contents);
std::string read_file(const std::string& path);
// The lines of a text, without their line breaks.
std::vector<std::string> lines_of(const std::string& text);
// The system texts of the error records pending on the registry's shared
// stack, newest first; they stay pending. For a thread with no stack of
// its own (WZErrOwnStack).
std::vector<std::string> pending_error_texts();
// The characters of a UTF-8 text (every byte that does not continue one).
std::size_t chars_of(const std::string& text);

// Switches the whole C locale of the process (LC_ALL) to one whose decimal
// separator is a comma and whose thousands separator is a point, as a
// user's locale (de_DE and the like) is once Qt's application object or a
// library has taken it from the environment; back to "C" at the end. The
// locale is generated with localedef into the process's private folder the
// first time (LOCPATH points there); when that is impossible available() is
// false and the test skips itself with skip_reason().
class DecimalCommaLocale
{
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool available() const { return m_available; }
    static const char* skip_reason();
    // The locale's name, for the environment (LC_ALL) of the program's own
    // start-up step.
    static const char* name();

private:
    bool m_available;
};

// Limits the size of every file this process writes, for the life of the
// guard: a write past the limit fails (EFBIG) as one on a full disk does,
// also for root, who is not stopped by permissions or reserved blocks.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_saved;
    struct sigaction m_savedSignal;
};

// For the life of the guard, a script worker that this process starts
// waits at its start, before it says it is ready, until open() is called
// (at the latest, the guard's end): a start as slow as a test needs, on any
// machine. The worker's wait is in the tests' shared main (wait_at_gate).
// The gate counts the workers that came to it: how many starts were tried.
class WorkerStartGate
{
public:
    WorkerStartGate();
    ~WorkerStartGate();
    WorkerStartGate(const WorkerStartGate&) = delete;
    WorkerStartGate& operator=(const WorkerStartGate&) = delete;
    // Lets the workers waiting at the gate, and those that come to it
    // later, go on.
    void open();
    // Ends the workers waiting at the gate, and those that come to it
    // later, before they say they are ready: a start that fails.
    void refuse();
    // The workers that came to the gate so far.
    int reached() const;
    // In a script worker started under a gate: notes its coming, then
    // waits until the gate is opened.
    static void wait_at_gate();

private:
    std::string m_path;
    int m_fd;
    bool m_open = false;
};

// The most the heap of this process grew, all its threads together, above
// where it stood when the guard was made: every allocation and release is
// counted as it is made, through the allocator hooks of AddressSanitizer.
// A build without it has none: available() is false, and the test skips
// itself with skip_reason(). One guard at a time.
class HeapPeak
{
public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    static bool available();
    static const char* skip_reason();
    // The peak so far, in bytes.
    long long bytes() const;
};

// An error handler that takes records as one that shows and forgets them
// does (an error dialog): each record as soon as it is raised, or only once
// a caller has appended its location to it. Counts the records it took.
// A test adds it to the registry for the cases that need it.
class RecordTaker : public WZErrHandler
{
public:
    enum When { E_OnRaise, E_OnAppend };
    explicit RecordTaker(When when);
    int handle(WZErrDetails& record) override;
    int taken() const { return m_taken; }

private:
    When m_when;
    int m_taken = 0;
};

} // namespace wztest
