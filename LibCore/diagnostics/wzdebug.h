#pragma once

#include "LibCore/ptrarray/wzsingleton.h"

#include <iosfwd>
#include <memory>
#include <string>

// The thread-id function of a tracer until a WZThread is started: always 0.
int default_thread_id();

// The call tracer: marks the entry and exit of functions, writes trace
// messages indented by the depth of the open calls, and at the end writes a
// profile of every traced function (calls, total and self processor time,
// callers and callees). One tracer per thread: the singleton's tracer hands
// the work of other threads on to a chain of tracers, one per thread, told
// apart by the thread-id function. Output goes to standard output unless a
// log file is named. It reports no errors.
class WZDebug : public WZSingleton<WZDebug>
{
public:
    typedef int (*ThreadFn)();

    WZDebug(const std::string& logfile = "", long start = 0, ThreadFn thread_fn = default_thread_id);
    // A copy writes to standard output and has no chained tracers.
    WZDebug(const WZDebug& other);
    // Writes the profile, deletes the chained tracers, closes its log file.
    ~WZDebug() override;

    WZDebug& operator=(const WZDebug& other);
    void set_defaults();

    // Stores the function and takes its result on the calling thread as the
    // number of the thread this tracer serves.
    void set_thread_fn(ThreadFn fn);
    const std::string& get_logfile() const;
    // Opens (truncates) the file and writes there; an empty name, or a file
    // that cannot be opened, keeps the current stream.
    void set_logfile(const std::string& name);

    // printf-style formatting into a std::string of any length.
    static std::string strprintf(const char* fmt, ...)
#ifdef __GNUC__
        __attribute__((format(printf, 1, 2)))
#endif
        ;

    // Writes a trace message, prefixed with "| " per open call.
    void jprintf(const char* fmt, ...)
#ifdef __GNUC__
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void enter_function(const std::string& name, bool silent, bool only_nested);
    void leave_function();

    // The innermost open call of the calling thread's tracer; "" when none
    // is open or the thread has no tracer yet (never creates one).
    std::string get_current() const;
    // The stream of the calling thread's tracer, created when needed.
    std::ostream* get_stream();
    // Writes the profile of the finished calls, by function name.
    void display_profile();

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    struct Impl;

    // The tracer of the calling thread, extending the chain when needed.
    WZDebug* route();
    // Opens m_logfile (appending or truncating) as the stream when it can.
    void open_logfile(bool append);
    // Writes an already formatted message on this tracer.
    void write_message(const std::string& text);

    std::unique_ptr<Impl> impl;
};

// The process-wide tracer, created on first use and owned by the singleton.
WZDebug* wzdebug();

// Enters a traced function when built (when named and enabled) and leaves
// the innermost traced call when destroyed, whatever the constructor did.
class WZDebugScope
{
public:
    WZDebugScope(const char* name, bool silent = false, bool only_nested = false, bool enabled = true);
    WZDebugScope(const WZDebugScope&) = delete;
    WZDebugScope& operator=(const WZDebugScope&) = delete;
    virtual ~WZDebugScope();
};

std::ostream& operator<<(std::ostream& os, const WZDebug& debug);
