#pragma once

// Raising, propagating and ending errors. Functions that take a format and
// arguments format the text printf-style; a null format gives the empty
// text.
//
// The propagation idiom at every fallible call that is not the end of a
// chain, through LibCore/error/wzpasson.h (its one home):
//     const int ret = WZ_PASS_ON(operation());
//     if (iswzwarn(ret))
//         return ret;
// or in short
//     WZ_RETURN_ON_WARN(operation());
// A warning or worse gets the caller's location appended and is passed on; a
// thrown record gets it too and is thrown on (wz_throw_on).

#include "LibCore/error/wzerrortypes.h"

#include <string>

class WZDate;
class WZErrDetails;

#if defined(__GNUC__)
#define WZ_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define WZ_PRINTF_FORMAT(fmt, first)
#endif

// The base name of file (after its last '/' or '\'), a colon and the line.
std::string wzlocation(const char* file, int line);

// Raise: each returns the value that the registry's report returns; at
// error severity with default actions the call throws a WZErrDetails, at
// fatal severity the process ends.
int wzsysreport(int code, WZErrSeverity severity, const std::string& location, const std::string& text);
// The same with a text of its own for the user (the cause in words, where
// the system text names the call that failed; see wz_file_failure).
int wzsysreport(int code, WZErrSeverity severity, const std::string& location, const std::string& text,
                const std::string& userText);
int wzerror(int code, const std::string& location, const char* fmt, ...) WZ_PRINTF_FORMAT(3, 4);
int wzwarning(int code, const std::string& location, const char* fmt, ...) WZ_PRINTF_FORMAT(3, 4);
int wzfatal(int code, const std::string& location, const char* fmt, ...) WZ_PRINTF_FORMAT(3, 4);
// Warn-user: the formatted text becomes both the system and the user text.
int wzwarnuser(int code, const std::string& location, const char* fmt, ...) WZ_PRINTF_FORMAT(3, 4);
int wzerror_and_handle(int code, const std::string& location, const char* fmt, ...) WZ_PRINTF_FORMAT(3, 4);
// A severity-0 record handed to every handler's log; nothing is pushed.
int wzlog(const std::string& location, const char* fmt, ...) WZ_PRINTF_FORMAT(2, 3);

// Propagate: appends a newline and the formatted text (when not empty) and
// the location to the newest pending record; returns wzerrorvalue(). Not
// format-checked so that the idiom's empty format "" compiles silently.
int wzsysinfo_append(const std::string& location, const char* fmt, ...);
// Severity above 0 (iswzwarn) or above 2 (iswzerr); a negative value asks
// about the newest pending record.
bool iswzwarn(int value);
bool iswzerr(int value);
// The newest pending record's value, 0 when none.
int wzerrorvalue();

// The text a user reads for a record: its own text for the user, or its
// system text where it has none (never the registry's default text, which
// says nothing of what happened).
std::string wz_told_text(const WZErrDetails& record);

// The texts of the newest record.
int wzuserinfo_set(const char* fmt, ...) WZ_PRINTF_FORMAT(1, 2);
const std::string& wzuserinfo_get();
const std::string& wzsysinfo_get();
const std::string& wzerrorlocation_get();

// End a chain in the user interface: offers the newest record to the
// delayed handlers, shows the error dialog the GUI installed (see
// LibCore/error/wzguihooks.h), clears every pending record and
// returns the severity of value.
int wzhandle_error(int value, WZErrSeverity severity);
// The same with the threshold as a plain number, as window code passes it;
// a number outside 0..5 is taken as the nearest of them.
int wzhandle_error(int value, int severity);
// End a chain in the log only, where no dialog is to be shown (what no one
// needs to act on, or no dialog can run any more): offers the newest
// record to the delayed handlers (the error log), clears every pending
// record and returns the severity of value. Never ends the program.
int wzlog_error(int value);
// A delayed (or immediate) handler pass over the newest record; a call
// nested inside such a pass returns WZErrC_okHandled at once.
int wzusererror_handle(bool delayed);
