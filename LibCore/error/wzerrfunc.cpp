#include "LibCore/error/wzerrfunc.h"

#include "LibCore/error/wzguihooks.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/ptrarray/wzscopeguard.h"
#include "LibCore/textstr/wzformat.h"
#include "LibCore/textstr/wzshorttext.h"

#include <cstdarg>
#include <cstring>

std::string wzlocation(const char* file, int line)
{
    const char* base = file != nullptr ? file : "";
    for (const char* p = base; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    return wz_sprintf("%s:%d", base, line);
}

namespace {
// The formatted text of fmt and the arguments; empty for a null format.
std::string format_args(const char* fmt, va_list& args)
{
    return fmt == nullptr ? std::string() : wz_sprintf(fmt, args);
}

// A text as a record keeps it: the records are shown to the user, written
// to standard error and to the error log, and their texts name what came
// from a document (a spec's, a query's, a script's name, an address). So
// each line of a text a record is raised or extended with passes the one
// cleaner of shown texts: an escape or a right-to-left override in a name
// would drive a terminal or turn the text around. The line breaks stay,
// since the program lists things on lines of their own (the command line's
// usage); a name put into a message is shown there as a name is, line
// breaks and all (wz_short_text). The whole is bounded as well, more
// widely than a shown text: a message names whole paths (4096 bytes each).
const std::size_t C_MaxRecordChars = 16 * C_MaxShownChars;
std::string record_text(const std::string& text)
{
    const std::string bounded = wz_cut_text(text, C_MaxRecordChars);
    std::string shown;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bounded.find('\n', start);
        shown += wz_short_text(bounded.substr(start, end - start), C_MaxRecordChars);
        if (end == std::string::npos)
            return shown;
        shown += '\n';
        start = end + 1;
    }
}
} // namespace

int wzsysreport(int code, WZErrSeverity severity, const std::string& location, const std::string& text)
{
    WZError* registry = get_wzerror();
    WZErrDetails record;
    registry->populate_error(record, code, severity, record_text(text), WZErrAspectSystem, WZDate::C_Blank, location);
    return registry->report(record);
}

int wzsysreport(int code, WZErrSeverity severity, const std::string& location, const std::string& text,
                const std::string& userText)
{
    WZError* registry = get_wzerror();
    WZErrDetails record;
    registry->populate_error(record, code, severity, record_text(text), WZErrAspectSystem, WZDate::C_Blank, location);
    record.set_details(record_text(userText), WZErrAspectUser);
    return registry->report(record);
}

std::string wz_told_text(const WZErrDetails& record)
{
    WZErrDetails none;
    get_wzerror()->populate_error(none, record.get_code(), WZErrSeverityWarning, "", WZErrAspectSystem, WZDate::C_Blank,
                                  "");
    const std::string& user = record.get_details(WZErrAspectUser);
    return user.empty() || user == none.get_details(WZErrAspectUser) ? record.get_details(WZErrAspectSystem) : user;
}

#define WZ_FORMAT_VARARGS(text, fmt)                                                                                   \
    std::string text;                                                                                                  \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, fmt);                                                                                           \
        text = format_args(fmt, args);                                                                                 \
        va_end(args);                                                                                                  \
    }

int wzerror(int code, const std::string& location, const char* fmt, ...)
{
    WZ_FORMAT_VARARGS(text, fmt)
    return wzsysreport(code, WZErrSeverityError, location, text);
}

int wzwarning(int code, const std::string& location, const char* fmt, ...)
{
    WZ_FORMAT_VARARGS(text, fmt)
    return wzsysreport(code, WZErrSeverityWarning, location, text);
}

int wzfatal(int code, const std::string& location, const char* fmt, ...)
{
    WZ_FORMAT_VARARGS(text, fmt)
    return wzsysreport(code, WZErrSeverityFatal, location, text);
}

int wzwarnuser(int code, const std::string& location, const char* fmt, ...)
{
    WZ_FORMAT_VARARGS(raw, fmt)
    const std::string text = record_text(raw);
    WZError* registry = get_wzerror();
    WZErrDetails record;
    registry->populate_error(record, code, WZErrSeverityWarnUser, text, WZErrAspectSystem, WZDate::C_Blank, location);
    record.set_details(text, WZErrAspectUser);
    return registry->report(record);
}

int wzerror_and_handle(int code, const std::string& location, const char* fmt, ...)
{
    WZ_FORMAT_VARARGS(text, fmt)
    wzsysreport(code, WZErrSeverityError, location, text);
    return get_wzerror()->handle_error(true, true);
}

int wzlog(const std::string& location, const char* fmt, ...)
{
    WZ_FORMAT_VARARGS(text, fmt)
    WZError* registry = get_wzerror();
    WZErrDetails record;
    registry->populate_error(record, WZErrC_ok, WZErrSeverityLog, record_text(text), WZErrAspectSystem, WZDate::C_Blank,
                             location);
    return registry->write_log(record);
}

int wzsysinfo_append(const std::string& location, const char* fmt, ...)
{
    WZ_FORMAT_VARARGS(raw, fmt)
    std::string text = record_text(raw);
    if (!text.empty())
        text.insert(0, "\n");
    WZError* registry = get_wzerror();
    if (registry->is_error())
        registry->append_details(text, WZErrAspectSystem, location);
    return wzerrorvalue();
}

bool iswzwarn(int value)
{
    if (value >= 0)
        return WZErrDetails::compute_severity(value) > WZErrSeverityLog;
    WZError* registry = get_wzerror();
    return registry->is_error() && registry->get_severity() > WZErrSeverityLog;
}

bool iswzerr(int value)
{
    if (value >= 0)
        return WZErrDetails::compute_severity(value) > WZErrSeverityWarning;
    WZError* registry = get_wzerror();
    return registry->is_error() && registry->get_severity() > WZErrSeverityWarning;
}

int wzerrorvalue()
{
    return get_wzerror()->get_value();
}

int wzuserinfo_set(const char* fmt, ...)
{
    WZ_FORMAT_VARARGS(text, fmt)
    WZError* registry = get_wzerror();
    registry->set_details(record_text(text), WZErrAspectUser);
    return registry->get_value();
}

const std::string& wzuserinfo_get()
{
    return get_wzerror()->get_details(WZErrAspectUser);
}

const std::string& wzsysinfo_get()
{
    return get_wzerror()->get_details(WZErrAspectSystem);
}

const std::string& wzerrorlocation_get()
{
    return get_wzerror()->get_location();
}

int wzhandle_error(int value, WZErrSeverity severity)
{
    const int valueSeverity = WZErrDetails::compute_severity(value);
    if (valueSeverity == 0)
        return 0;
    WZError* registry = get_wzerror();
    if (!registry->is_error())
        return 0;
    // A delayed handler that takes the record deletes it: the dialog is then
    // not shown, as there is no record left to show.
    const bool taken = registry->handle_error(false, true) == WZErrC_okHandled;
    if (!taken && registry->get_errorui() && registry->is_error()) {
        const WZErrDetails record(*registry->error_details());
        // Ended before the dialog runs: what its event loop runs meanwhile
        // (a window's timers, a cycle) finds no failure pending and takes
        // none of this chain's for its own.
        registry->clear_all();
        wz_show_error_dialog(record, severity);
    }
    registry->clear_all();
    return valueSeverity;
}

int wzhandle_error(int value, int severity)
{
    if (severity < WZErrSeverityLog)
        severity = WZErrSeverityLog;
    if (severity > WZErrSeverityAll)
        severity = WZErrSeverityAll;
    return wzhandle_error(value, static_cast<WZErrSeverity>(severity));
}

int wzlog_error(int value)
{
    const int valueSeverity = WZErrDetails::compute_severity(value);
    if (valueSeverity == 0)
        return 0;
    WZError* registry = get_wzerror();
    (void)registry->handle_error(false, true); // a handler that takes the record logs it
    registry->clear_all();
    return valueSeverity;
}

int wzusererror_handle(bool delayed)
{
    static bool isHandling = false;
    if (isHandling)
        return WZErrC_okHandled;
    WZScopeGuard guard(isHandling);
    WZError* registry = get_wzerror();
    if (!registry->is_error())
        return WZErrC_ok;
    return delayed ? registry->handle_error(false, true) : registry->handle_error(true, false);
}
