/*
 * Keeps the stack of pending error records and decides what a raise leads to. report puts a copy
 * on top and activate offers it to the handlers; if none takes it, the record is printed and the
 * action of its severity returns, throws or aborts. On the way up append_details extends the
 * newest record, and the handle_last and clear methods end it. Settings, handlers and codes are
 * shared by all threads, while a thread may have a stack of its own. The mutex is recursive
 * because these methods call one another, and handlers, while holding it.
 */
#include "LibCore/error/wzerror.h"

#include "LibCore/error/wzguihooks.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrhandler.h"
#include "LibCore/error/wzerrownstack.h"
#include "LibCore/error/wzerrquiet.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/textstr/wznumber.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>

namespace {
// The severities that index m_stream and m_action, 0 (log) to 4 (fatal). WZErrSeverityAll is 5 and
// fails valid_severity, so the setters test for it first.
const int C_NumSeverities = 5;

bool valid_severity(int severity)
{
    return severity >= 0 && severity < C_NumSeverities;
}

// Ends the process in every build type, after saying why on stderr.
[[noreturn]] void fail_assertion(const char* expression, int line)
{
    fprintf(stderr, "wzerror.cpp:%d: Assertion `%s' failed.\n", line, expression);
    fflush(stderr);
    std::abort();
}
} // namespace

struct WZError::Impl
{
    // m_handler gets false where the arrays of records and codes get true: remove_handler deletes
    // handlers itself, and only those whose deletion is managed.
    Impl()
        : m_error(true)
        , m_handler(false)
        , m_codes(true)
        , m_missingCode(-1, "MissingCode", "Missing error code.")
    {
    }

    // The stack of the calling thread: its own while one lives on it
    // (WZErrOwnStack), else the registry's shared one.
    WZPtrArray<WZErrDetails>& pending()
    {
        WZPtrArray<WZErrDetails>* own = WZErrOwnStack::current();
        return own != nullptr ? *own : m_error;
    }

    WZPtrArray<WZErrDetails> m_error; // the shared stack; index 0 is the newest
    std::string m_program;
    std::string m_release;
    std::string m_vendor;
    WZDate m_defTime;
    // Indexed by WZErrAspect: the system text, then the user text.
    std::vector<std::string> m_defaultMessage;
    // Indexed by severity; a null entry prints nothing.
    std::vector<std::ostream*> m_stream;
    std::vector<WZErrActions> m_action;
    // In order of registration. Offers run from the end, so the handler added last is asked first.
    WZPtrArray<WZErrHandler> m_handler;
    bool m_errorUI = true;
    WZPtrArray<WZErrCode> m_codes;
    // The answer of get_code for a number that was not allocated.
    WZErrCode m_missingCode;
    // Serialises every operation: worker threads raise through the same
    // registry. Recursive because handlers and raises re-enter it.
    mutable std::recursive_mutex m_mutex;
};

using Lock = std::lock_guard<std::recursive_mutex>;

WZError::WZError()
    : impl(new Impl)
{
    set_defaults();
}

WZError::WZError(const std::string& program, const std::string& release, const std::string& vendor)
    : impl(new Impl)
{
    set_defaults();
    impl->m_program = program;
    impl->m_release = release;
    impl->m_vendor = vendor;
}

WZError::WZError(const WZError& other)
    : WZSingleton<WZError>()
    , impl(new Impl)
{
    set_defaults();
    *this = other;
}

WZError::~WZError()
{
    {
        // The inner block releases the mutex before the destructor ends. Each remove_handler call
        // shortens the list by its first entry, so the loop comes to an end.
        Lock lock(impl->m_mutex);
        while (impl->m_handler.size() > 0)
            remove_handler(impl->m_handler[0]);
    }
}

WZError& WZError::operator=(const WZError& other)
{
    if (this == &other)
        return *this;
    // Takes both mutexes in one step, so that two threads assigning in opposite directions cannot
    // deadlock. Handlers, codes and the dialog flag are not copied; the target keeps its own.
    std::scoped_lock lock(impl->m_mutex, other.impl->m_mutex);
    impl->m_program = other.impl->m_program;
    impl->m_release = other.impl->m_release;
    impl->m_vendor = other.impl->m_vendor;
    impl->m_error = other.impl->m_error;
    impl->m_defTime = other.impl->m_defTime;
    impl->m_defaultMessage = other.impl->m_defaultMessage;
    impl->m_stream = other.impl->m_stream;
    impl->m_action = other.impl->m_action;
    return *this;
}

bool WZError::operator==(const WZError& other) const
{
    std::scoped_lock lock(impl->m_mutex, other.impl->m_mutex);
    return impl->m_program == other.impl->m_program && impl->m_release == other.impl->m_release
           && impl->m_vendor == other.impl->m_vendor && impl->m_error == other.impl->m_error
           && !(impl->m_defTime != other.impl->m_defTime) && impl->m_defaultMessage == other.impl->m_defaultMessage
           && impl->m_stream == other.impl->m_stream && impl->m_action == other.impl->m_action;
}

// Restores the settings and codes but leaves the handlers registered. Only the shared stack is
// emptied, not one that a thread has of its own.
void WZError::set_defaults()
{
    Lock lock(impl->m_mutex);
    impl->m_error.clear();
    impl->m_program.clear();
    impl->m_release.clear();
    impl->m_vendor.clear();
    impl->m_defTime.set_blank();
    impl->m_defaultMessage = {"Error: No details supplied.", "Internal program error."};
    impl->m_stream.assign(C_NumSeverities, &std::cerr);
    impl->m_stream[WZErrSeverityLog] = nullptr;
    // By severity: 0 to 2 return to the caller, 3 (error) throws, 4 (fatal) aborts.
    impl->m_action = {WZErrActionReturn, WZErrActionReturn, WZErrActionReturn, WZErrActionThrow, WZErrActionAbort};
    impl->m_errorUI = true;
    impl->m_codes.clear();
    impl->m_codes.push_back(new WZErrCode(0, "WZErrC_ok", "Success."));
}

// ---------------------------------------------------------------- codes

int WZError::allocate_code(const std::string& name, const std::string& description)
{
    Lock lock(impl->m_mutex);
    // A code is its index in m_codes. Entry 0 is WZErrC_ok from set_defaults, so the first call
    // gives 1 and the next 2; the order of the calls fixes the numbers.
    const int code = impl->m_codes.size();
    impl->m_codes.push_back(new WZErrCode(code, name, description));
    return code;
}

const WZErrCode& WZError::get_code(int code) const
{
    Lock lock(impl->m_mutex);
    if (code >= 0 && code < impl->m_codes.size())
        return *impl->m_codes[code];
    return impl->m_missingCode;
}

int WZError::get_num_codes() const
{
    Lock lock(impl->m_mutex);
    return impl->m_codes.size();
}

// ---------------------------------------------------------------- queries

bool WZError::is_error() const
{
    Lock lock(impl->m_mutex);
    return impl->pending().size() > 0;
}

// Hands out the pending record itself, not a copy, and the lock ends with the call. A caller that
// needs the record after clearing must copy it first, as wzhandle_error does before its clear_all.
WZErrDetails* WZError::error_details() const
{
    Lock lock(impl->m_mutex);
    return impl->pending().size() > 0 ? impl->pending()[0] : nullptr;
}

int WZError::get_value() const
{
    Lock lock(impl->m_mutex);
    return impl->pending().size() > 0 ? impl->pending()[0]->get_value() : 0;
}

int WZError::get_code() const
{
    Lock lock(impl->m_mutex);
    return impl->pending().size() > 0 ? impl->pending()[0]->get_code() : WZErrC_ok;
}

int WZError::get_severity() const
{
    Lock lock(impl->m_mutex);
    return impl->pending().size() > 0 ? impl->pending()[0]->get_severity() : 0;
}

const std::string& WZError::get_details(WZErrAspect aspect) const
{
    Lock lock(impl->m_mutex);
    if (impl->pending().size() > 0)
        return impl->pending()[0]->get_details(aspect);
    // With nothing pending the default text is the answer. The check also keeps an aspect without
    // an entry from indexing past the two texts.
    if (aspect == WZErrAspectSystem || aspect == WZErrAspectUser)
        return impl->m_defaultMessage[aspect];
    return WZErrDetails::C_EmptyString;
}

const std::string& WZError::get_location() const
{
    Lock lock(impl->m_mutex);
    return impl->pending().size() > 0 ? impl->pending()[0]->get_location() : WZErrDetails::C_EmptyString;
}

void WZError::set_code(int code)
{
    Lock lock(impl->m_mutex);
    if (impl->pending().size() > 0)
        impl->pending()[0]->set_code(code);
}

int WZError::get_num_pending() const
{
    Lock lock(impl->m_mutex);
    return impl->pending().size();
}

// ---------------------------------------------------------------- raising

WZErrDetails& WZError::populate_error(WZErrDetails& details, int code, WZErrSeverity severity, const std::string& text,
                                      WZErrAspect aspect, const WZDate& time, const std::string& location) const
{
    Lock lock(impl->m_mutex);
    details.set_code(code);
    details.set_severity(severity);
    // Both defaults go in first, then text replaces the one of its aspect. A raise with a system
    // text alone therefore keeps the default user text, which wz_told_text recognises by
    // comparison.
    details.set_details(impl->m_defaultMessage[WZErrAspectSystem], WZErrAspectSystem);
    details.set_details(impl->m_defaultMessage[WZErrAspectUser], WZErrAspectUser);
    details.set_details(text, aspect);
    // A usable time argument wins, then the registry's default time. With neither, details keeps
    // the time it came with, which for a fresh record is the moment it was made.
    if (time.is_ok())
        details.set_time(time);
    else if (impl->m_defTime.is_ok())
        details.set_time(impl->m_defTime);
    details.set_location(location);
    std::string activeWindow;
    if (wz_active_window_name(activeWindow))
        details.append_extra("Active Window", activeWindow);
    return details;
}

// Pushes a copy, so the caller's record may go away. At a severity whose action is to throw,
// activate does not return. If a handler took the record, the result is the value of the next
// older one, or 0.
int WZError::report(const WZErrDetails& details)
{
    Lock lock(impl->m_mutex);
    impl->pending().insert(0, new WZErrDetails(details));
    activate();
    return get_value();
}

int WZError::activate()
{
    Lock lock(impl->m_mutex);
    if (impl->pending().size() == 0)
        return 0;
    // Offered to immediate and intermediate handlers before anything is printed. A taken record is
    // already off the stack, so neither the printing nor the action may follow.
    if (handle_error(true, false) == WZErrC_okHandled)
        return 0;
    write_stream(*impl->pending()[0]);
    return perform_action();
}

int WZError::perform_action()
{
    Lock lock(impl->m_mutex);
    if (impl->pending().size() == 0)
        return 0;
    const int severity = impl->pending()[0]->get_severity();
    // A severity outside 0 to 4 has no entry in m_action and simply returns to the caller.
    const WZErrActions action = valid_severity(severity) ? impl->m_action[severity] : WZErrActionReturn;
    if (action == WZErrActionAbort)
        fail_assertion("0", __LINE__);
    // Throws a copy while the record itself stays pending, so the catch site still finds it here
    // and has to clear it. The lock is released as the stack unwinds.
    if (action == WZErrActionThrow)
        throw WZErrDetails(*impl->pending()[0]);
    return get_value();
}

// The argument only selects the stream by its severity. What is printed is the registry: the
// program line and the newest pending record, so callers pass that record.
int WZError::write_stream(const WZErrDetails& details) const
{
    Lock lock(impl->m_mutex);
    if (WZErrQuiet::on())
        return WZErrC_ok;
    const int severity = details.get_severity();
    std::ostream* stream = valid_severity(severity) ? impl->m_stream[severity] : nullptr;
    if (stream != nullptr)
        *stream << *this;
    return WZErrC_ok;
}

// Extends the newest record as it travels up the call chain. Only intermediate handlers are asked,
// and perform_action is not called, so passing on an error record does not throw it a second time.
// With nothing pending the call does nothing.
int WZError::append_details(const std::string& text, WZErrAspect aspect, const std::string& location)
{
    Lock lock(impl->m_mutex);
    if (impl->pending().size() == 0)
        return WZErrC_ok;
    WZErrDetails* newest = impl->pending()[0];
    if (!text.empty())
        newest->append_details(text, aspect);
    if (!location.empty())
        newest->append_location(location);
    // A handler that takes the record removes it: then there is nothing to
    // print.
    if (handle_error(false, false) == WZErrC_okHandled)
        return WZErrC_ok;
    write_stream(*impl->pending()[0]);
    return WZErrC_ok;
}

// Replaces the text and prints the record again without asking the handlers. Unlike append_details
// it needs a pending record: with none the process ends.
int WZError::set_details(const std::string& text, WZErrAspect aspect)
{
    Lock lock(impl->m_mutex);
    if (impl->pending().size() == 0)
        fail_assertion("impl->m_error.size() > 0", __LINE__);
    impl->pending()[0]->set_details(text, aspect);
    write_stream(*impl->pending()[0]);
    return WZErrC_ok;
}

// Offers the newest record to the handlers until one takes it. Intermediate handlers take part
// whatever the arguments are; immediate and delayed ones need their argument to be true. The mutex
// stays held meanwhile, so other threads that raise wait for the handlers to finish.
int WZError::handle_error(bool immediate, bool delayed)
{
    Lock lock(impl->m_mutex);
    if (impl->pending().size() == 0)
        return WZErrC_ok;
    WZErrDetails* record = impl->pending()[0];
    // A quiet step tells its failures its own way.
    if (!delayed && WZErrQuiet::on())
        return record->get_value();
    for (int i = impl->m_handler.size() - 1; i >= 0; --i) {
        WZErrHandler* handler = impl->m_handler[i];
        const bool takesPart = (handler->is_immediate() && immediate) || handler->is_intermediate()
                               || (handler->is_delayed() && delayed);
        if (!takesPart)
            continue;
        if (handler->handle(*record) == WZErrC_okHandled) {
            // The record leaves the stack here, so record must not be used afterwards; the pass
            // ends at once.
            clear_last_error();
            return WZErrC_okHandled;
        }
    }
    return record->get_value();
}

void WZError::clear_last_error()
{
    Lock lock(impl->m_mutex);
    if (impl->pending().size() > 0)
        impl->pending().remove(0);
}

// Empties the calling thread's stack only: where the thread has its own, the shared records stay.
void WZError::clear_all()
{
    Lock lock(impl->m_mutex);
    impl->pending().clear();
}

// Drops the newest records until count are left, so a caller can note get_num_pending and later
// undo what came after. With 5 pending and a count of 2 the three newest go; a negative count acts
// as 0.
void WZError::clear_since(int count)
{
    Lock lock(impl->m_mutex);
    while (impl->pending().size() > std::max(count, 0))
        impl->pending().remove(0);
}

// Each record goes on top of the one before, so the vector must run from oldest to newest: after
// {a, b}, b is the newest. No handler, stream or action is involved.
void WZError::take_over(const std::vector<WZErrDetails>& records)
{
    Lock lock(impl->m_mutex);
    for (const WZErrDetails& record : records)
        impl->pending().insert(0, new WZErrDetails(record));
}

int WZError::add_handler(WZErrHandler* handler)
{
    Lock lock(impl->m_mutex);
    impl->m_handler.push_back(handler);
    return WZErrC_ok;
}

int WZError::remove_handler(WZErrHandler* handler)
{
    Lock lock(impl->m_mutex);
    for (int i = 0; i < impl->m_handler.size(); ++i) {
        if (impl->m_handler[i] == handler) {
            // Off the list before it is deleted, so the list does not keep a pointer to a deleted
            // handler. A handler that is not found is neither removed nor deleted.
            impl->m_handler.extract(i);
            if (handler != nullptr && handler->deletion_managed())
                delete handler;
            break;
        }
    }
    return WZErrC_ok;
}

int WZError::get_num_handlers() const
{
    Lock lock(impl->m_mutex);
    return impl->m_handler.size();
}

// Ends the newest record if value is a warning or worse, and tells whether it did. Value 200005
// has severity 2 and qualifies here, but not in handle_last_error, which needs 3 or more. Older
// records stay pending.
bool WZError::handle_last_warning(int value)
{
    if (!iswzwarn(value))
        return false;
    Lock lock(impl->m_mutex);
    if (impl->pending().size() == 0)
        return false;
    // A handler that took the record has already had it removed; clearing again would drop the
    // next older one.
    if (handle_error(false, true) != WZErrC_okHandled)
        clear_last_error();
    return true;
}

bool WZError::handle_last_error(int value)
{
    if (!iswzerr(value))
        return false;
    Lock lock(impl->m_mutex);
    if (impl->pending().size() == 0)
        return false;
    if (handle_error(false, true) != WZErrC_okHandled)
        clear_last_error();
    return true;
}

int WZError::write_log(const WZErrDetails& details)
{
    Lock lock(impl->m_mutex);
    // Trigger flags do not count here: log is called on each registered handler. Each gets a fresh
    // copy, so a change made by one does not reach the next, and nothing is pushed on the stack.
    for (int i = impl->m_handler.size() - 1; i >= 0; --i) {
        WZErrDetails copy(details);
        impl->m_handler[i]->log(copy);
    }
    return WZErrC_ok;
}

// ---------------------------------------------------------------- settings

void WZError::set_stream(std::ostream* stream, WZErrSeverity severity)
{
    Lock lock(impl->m_mutex);
    // WZErrSeverityAll sets the stream for all severities, the log included, which set_defaults
    // leaves silent. Other values outside the range are ignored.
    if (severity == WZErrSeverityAll)
        impl->m_stream.assign(C_NumSeverities, stream);
    else if (valid_severity(severity))
        impl->m_stream[severity] = stream;
}

void WZError::set_action(WZErrActions action, WZErrSeverity severity)
{
    Lock lock(impl->m_mutex);
    if (severity == WZErrSeverityAll)
        impl->m_action.assign(C_NumSeverities, action);
    else if (valid_severity(severity))
        impl->m_action[severity] = action;
}

void WZError::set_program(const std::string& program, const std::string& release)
{
    Lock lock(impl->m_mutex);
    impl->m_program = program;
    impl->m_release = release;
}

void WZError::set_vendor(const std::string& vendor)
{
    Lock lock(impl->m_mutex);
    impl->m_vendor = vendor;
}

void WZError::set_deftime(const WZDate& time)
{
    Lock lock(impl->m_mutex);
    impl->m_defTime = time;
}

// Affects records populated from now on, and what get_details returns with nothing pending;
// records already raised keep their texts.
void WZError::set_default_message(const std::string& text, WZErrAspect aspect)
{
    Lock lock(impl->m_mutex);
    if (aspect == WZErrAspectSystem || aspect == WZErrAspectUser)
        impl->m_defaultMessage[aspect] = text;
}

bool WZError::get_errorui() const
{
    Lock lock(impl->m_mutex);
    return impl->m_errorUI;
}

void WZError::set_errorui(bool errorUI)
{
    Lock lock(impl->m_mutex);
    impl->m_errorUI = errorUI;
}

// ---------------------------------------------------------------- text

std::ostream& WZError::dump(std::ostream& os, int indent) const
{
    Lock lock(impl->m_mutex);
    WZDump dump("WZError", os, indent);
    // Lists the stack of the calling thread, newest first, under the name of the shared one.
    for (int i = 0; i < impl->pending().size(); ++i) {
        std::ostringstream text;
        text << *impl->pending()[i];
        dump.add_entry("impl->m_error", text.str(), i);
    }
    dump.add_entry("impl->m_program", impl->m_program, -1);
    dump.add_entry("impl->m_release", impl->m_release, -1);
    dump.add_entry("impl->m_vendor", impl->m_vendor, -1);
    std::ostringstream defTime;
    defTime << impl->m_defTime;
    dump.add_entry("impl->m_defTime", defTime.str(), -1);
    for (size_t i = 0; i < impl->m_defaultMessage.size(); ++i)
        dump.add_entry("impl->m_defaultMessage", impl->m_defaultMessage[i], static_cast<int>(i));
    for (size_t i = 0; i < impl->m_action.size(); ++i)
        dump.add_entry("impl->m_action", wz_int_to_string(impl->m_action[i], ""), static_cast<int>(i));
    for (int i = 0; i < impl->m_handler.size(); ++i) {
        std::ostringstream text;
        impl->m_handler[i]->dump(text, 0);
        dump.add_entry("impl->m_handler", text.str(), i);
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZError& error)
{
    // Release and vendor appear only together with a program name, in the form "program (release)
    // - vendor". Without one the output is just the newest record, or nothing when none is
    // pending.
    Lock lock(error.impl->m_mutex);
    if (!error.impl->m_program.empty()) {
        os << error.impl->m_program;
        if (!error.impl->m_release.empty())
            os << " (" << error.impl->m_release << ")";
        if (!error.impl->m_vendor.empty())
            os << " - " << error.impl->m_vendor;
        os << '\n' << std::flush;
    }
    if (error.impl->pending().size() > 0)
        os << *error.impl->pending()[0];
    return os;
}

// Creates the registry on first use, so an error can be raised without any set-up before it.
WZError* get_wzerror()
{
    WZError* error = WZError::get_instance();
    if (error == nullptr) {
        WZError::register_instance(new WZError(), true);
        error = WZError::get_instance();
    }
    return error;
}
