#pragma once

#include "LibCore/error/wzerrortypes.h"
#include "LibDate/date/wzdate.h"

#include <ostream>
#include <string>
#include <vector>

// The error record, and the exception type of the whole program: a copy of
// the registry's newest pending record is thrown at error severity, and
// catch sites catch WZErrDetails&.
class WZErrDetails
{
public:
    WZErrDetails();
    WZErrDetails(const WZErrDetails& other);
    virtual ~WZErrDetails();
    WZErrDetails& operator=(const WZErrDetails& other);
    bool operator==(const WZErrDetails& other) const;
    bool operator!=(const WZErrDetails& other) const { return !(*this == other); }

    // Resets every member; the time becomes the present moment.
    void set_defaults();

    // Error value arithmetic: value = code + 100000 * severity.
    static int compute_combination(int code, int severity);
    static int compute_severity(int value);
    static int compute_code(int value);

    int get_value() const;
    void set_code(int code) { m_code = code; }
    int get_code() const { return m_code; }
    void set_severity(WZErrSeverity severity) { m_severity = severity; }
    WZErrSeverity get_severity() const { return m_severity; }
    void set_time(const WZDate& time) { m_time = time; }
    const WZDate& get_time() const { return m_time; }

    void set_details(const std::string& text, WZErrAspect aspect);
    void append_details(const std::string& text, WZErrAspect aspect);
    const std::string& get_details(WZErrAspect aspect) const;

    void set_location(const std::string& location) { m_location = location; }
    void append_location(const std::string& location);
    const std::string& get_location() const { return m_location; }

    void append_extra(const std::string& key, const std::string& value);
    const std::string& get_extra() const { return m_extra; }

    WZErrDetails& operator+=(const WZErrDetails& other);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

    static const std::string C_EmptyString;

private:
    std::vector<std::string> m_details; // by WZErrAspect: system, user
    int m_code;
    WZErrSeverity m_severity;
    WZDate m_time;
    std::string m_location;
    std::string m_extra;
};

// The record's text form, as the standard error stream and the error log
// show it.
std::ostream& operator<<(std::ostream& os, const WZErrDetails& details);
