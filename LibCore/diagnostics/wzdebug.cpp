/*
 * Traces nested calls per thread and sums up their times. Entering, leaving and printing find
 * their tracer through route(), which walks a linked chain and adds a tracer for a thread not yet
 * served. Entering pushes a frame on that tracer's stack; leaving stops it, reports it to the
 * frame below and files it among the finished calls, which the destructor merges by name into a
 * profile. The chain's links are atomic and are extended under a mutex.
 */
#include "LibCore/diagnostics/wzdebug.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/diagnostics/wzstackframe.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

// Extending the chain of per-thread tracers is the only shared write.
std::mutex s_chainMutex;

// A formatter that keeps failing stops growing its buffer here.
const size_t C_MaxDebugText = 16u * 1024u * 1024u;

// Formats into a buffer that grows until the text fits. A result of 10000 does not fit the first
// 8192 bytes, so the second pass gets 10001, one more for the closing NUL. A null format, or a
// text that would need more than C_MaxDebugText, gives an empty string.
std::string vformat(const char* fmt, va_list args)
{
    if (!fmt)
        return std::string();
    std::vector<char> buffer(8192);
    while (true) {
        // vsnprintf uses up the argument list it is given, so each pass works on a fresh copy.
        va_list copy;
        va_copy(copy, args);
        const int needed = vsnprintf(buffer.data(), buffer.size(), fmt, copy);
        va_end(copy);
        if (needed >= 0 && static_cast<size_t>(needed) < buffer.size())
            return std::string(buffer.data());
        size_t next = needed >= 0 ? static_cast<size_t>(needed) + 1 : buffer.size() * 2;
        if (next > C_MaxDebugText)
            return std::string();
        buffer.assign(next, '\0');
    }
}

} // namespace

int default_thread_id()
{
    return 0;
}

struct WZDebug::Impl
{
    time_t m_startTime = 0;
    std::vector<WZStackFrame> m_stack;
    std::vector<WZStackFrame> m_completed;
    std::string m_logfile;
    std::ostream* m_stream = &std::cout;
    ThreadFn m_threadFn = default_thread_id;
    int m_threadNumber = 0;
    std::atomic<WZDebug*> m_next{nullptr};
    std::unique_ptr<std::ofstream> m_file;
};

// The defaults go first because they would wipe the thread function and log file name set after
// them. A nonzero start replaces the current time, which lets chained tracers count elapsed
// seconds from the same moment as the first.
WZDebug::WZDebug(const std::string& logfile, long start, ThreadFn thread_fn)
    : impl(new Impl)
{
    set_defaults();
    set_thread_fn(thread_fn);
    set_logfile(logfile);
    if (start != 0)
        impl->m_startTime = static_cast<time_t>(start);
}

WZDebug::WZDebug(const WZDebug& other)
    : WZSingleton<WZDebug>()
    , impl(new Impl)
{
    set_defaults();
    *this = other;
}

// The profile is written while the log file is still open. Deleting the next tracer runs this
// destructor there too, so the whole chain goes, each tracer writing its own profile.
WZDebug::~WZDebug()
{
    display_profile();
    delete impl->m_next.exchange(nullptr);
    if (impl->m_file)
        impl->m_file->close();
}

WZDebug& WZDebug::operator=(const WZDebug& other)
{
    if (this == &other)
        return *this;
    impl->m_startTime = other.impl->m_startTime;
    impl->m_completed = other.impl->m_completed;
    impl->m_stack = other.impl->m_stack;
    impl->m_logfile = other.impl->m_logfile;
    impl->m_threadFn = other.impl->m_threadFn;
    impl->m_threadNumber = other.impl->m_threadNumber;
    return *this;
}

void WZDebug::set_defaults()
{
    impl->m_startTime = time(nullptr);
    impl->m_stack.clear();
    impl->m_completed.clear();
    impl->m_stream = &std::cout;
    impl->m_logfile.clear();
    impl->m_threadNumber = 0;
    impl->m_threadFn = default_thread_id;
    delete impl->m_next.exchange(nullptr);
}

void WZDebug::set_thread_fn(ThreadFn fn)
{
    impl->m_threadFn = fn ? fn : default_thread_id;
    impl->m_threadNumber = impl->m_threadFn();
}

const std::string& WZDebug::get_logfile() const
{
    return impl->m_logfile;
}

void WZDebug::set_logfile(const std::string& name)
{
    impl->m_logfile = name;
    open_logfile(false);
}

void WZDebug::open_logfile(bool append)
{
    if (impl->m_logfile.empty())
        return;
    const std::ios::openmode mode = std::ios::out | (append ? std::ios::app : std::ios::trunc);
    std::unique_ptr<std::ofstream> file(new std::ofstream(impl->m_logfile, mode));
    if (!file->is_open())
        return;
    impl->m_file = std::move(file);
    impl->m_stream = impl->m_file.get();
}

std::string WZDebug::strprintf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    return text;
}

// Compares the calling thread's id with each tracer's number in turn. With numbers 0 and 1 in the
// chain, id 2 reaches the end and appends a tracer, whose constructor runs on this thread and so
// takes number 2, which ends the loop.
WZDebug* WZDebug::route()
{
    const int id = impl->m_threadFn();
    WZDebug* tracer = this;
    while (id != tracer->impl->m_threadNumber) {
        WZDebug* next = tracer->impl->m_next.load();
        if (!next) {
            std::lock_guard<std::mutex> guard(s_chainMutex);
            // Looks again under the lock, since another thread may have added a tracer after the
            // first load; the loop then tests that one's number like the others.
            next = tracer->impl->m_next.load();
            if (!next) {
                // The tracer of another thread appends to the same log file
                // (each line is flushed), so it does not wipe what the
                // others wrote.
                next = new WZDebug("", static_cast<long>(tracer->impl->m_startTime), tracer->impl->m_threadFn);
                next->impl->m_logfile = tracer->impl->m_logfile;
                next->open_logfile(true);
                // Stored last, once the tracer is complete, because other threads follow this link
                // without the lock.
                tracer->impl->m_next.store(next);
            }
        }
        tracer = next;
    }
    return tracer;
}

void WZDebug::jprintf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = vformat(fmt, args);
    va_end(args);
    route()->write_message(text);
}

// Outside a call the text goes out as it is. Inside one, each line gets the prefix: "a\nb" at
// depth 2 gives "| | a" and "| | b". A silent innermost call drops the message.
void WZDebug::write_message(const std::string& text)
{
    if (impl->m_stack.empty()) {
        if (impl->m_stream)
            *impl->m_stream << text << std::endl;
        return;
    }
    if (impl->m_stack.back().is_silent())
        return;
    std::string prefix;
    for (size_t i = 0; i < impl->m_stack.size(); ++i)
        prefix += "| ";
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (impl->m_stream)
            *impl->m_stream << prefix << line << std::endl;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (impl->m_stream)
        impl->m_stream->flush();
}

void WZDebug::enter_function(const std::string& name, bool silent, bool only_nested)
{
    WZDebug* tracer = route();
    Impl& d = *tracer->impl;
    if (only_nested && d.m_stack.empty())
        return;
    if (!silent)
        tracer->write_message("");
    const WZStackFrame* caller = d.m_stack.empty() ? nullptr : &d.m_stack.back();
    WZStackFrame frame(name, silent, caller);
    d.m_stack.push_back(frame);
    if (!silent) {
        tracer->write_message(
            strprintf("---- %s (%ld)", name.c_str(), static_cast<long>(time(nullptr) - d.m_startTime)));
        tracer->write_message("");
    }
}

void WZDebug::leave_function()
{
    WZDebug* tracer = route();
    Impl& d = *tracer->impl;
    if (d.m_stack.empty())
        return;
    // The frame is stopped before the closing lines are written and popped after them, so they
    // still have its depth. Silent calls write no such lines but still count for the caller and
    // the profile.
    WZStackFrame copy(d.m_stack.back());
    copy.stop();
    if (!copy.is_silent()) {
        tracer->write_message("");
        tracer->write_message(strprintf("Duration: %.5f", copy.get_duration()));
        tracer->write_message(strprintf("Self:     %.5f", copy.get_self_duration()));
        tracer->write_message(
            strprintf("---- %s (%ld)", copy.get_name().c_str(), static_cast<long>(time(nullptr) - d.m_startTime)));
    }
    d.m_stack.pop_back();
    if (!copy.is_silent())
        tracer->write_message("");
    if (!d.m_stack.empty())
        d.m_stack.back().add_call(copy);
    d.m_completed.push_back(copy);
}

std::string WZDebug::get_current() const
{
    const int id = impl->m_threadFn();
    const WZDebug* tracer = this;
    while (tracer && id != tracer->impl->m_threadNumber)
        tracer = tracer->impl->m_next.load();
    if (!tracer || tracer->impl->m_stack.empty())
        return std::string();
    return tracer->impl->m_stack.back().get_name();
}

std::ostream* WZDebug::get_stream()
{
    return route()->impl->m_stream;
}

void WZDebug::display_profile()
{
    if (impl->m_completed.empty())
        return;
    // The first frame of a name is copied in and later ones are merged into it; the map puts the
    // names in sorted order. Calls still open are left out, as they are not in m_completed.
    std::map<std::string, WZStackFrame> profile;
    for (const WZStackFrame& frame : impl->m_completed) {
        auto found = profile.find(frame.get_name());
        if (found == profile.end())
            profile.emplace(frame.get_name(), frame);
        else
            found->second.merge(frame);
    }
    for (const auto& entry : profile) {
        if (impl->m_stream)
            entry.second.display_profile(*impl->m_stream);
    }
}

std::ostream& WZDebug::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZDebug", os, indent);
    dumper.add_entry("impl->m_startTime", std::to_string(static_cast<long>(impl->m_startTime)), -1);
    dumper.add_entry("impl->m_threadNumber", std::to_string(impl->m_threadNumber), -1);
    // Each heading first prints the entries queued above, so they come before the frames; with no
    // open call the dumper's destructor prints them.
    for (size_t i = 0; i < impl->m_stack.size(); ++i) {
        dumper.write_heading("impl->m_stack", static_cast<int>(i));
        impl->m_stack[i].dump(os, indent + 1);
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZDebug& debug)
{
    return debug.dump(os, 0);
}

WZDebug* wzdebug()
{
    WZDebug* tracer = WZSingleton<WZDebug>::get_instance();
    if (!tracer) {
        WZSingleton<WZDebug>::register_instance(new WZDebug("", 0, default_thread_id), true);
        tracer = WZSingleton<WZDebug>::get_instance();
    }
    return tracer;
}

WZDebugScope::WZDebugScope(const char* name, bool silent, bool only_nested, bool enabled)
{
    if (name && enabled)
        wzdebug()->enter_function(name, silent, only_nested);
}

WZDebugScope::~WZDebugScope()
{
    wzdebug()->leave_function();
}
