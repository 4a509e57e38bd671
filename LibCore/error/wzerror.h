#pragma once

// The error system in one include: the record, the registry, the core
// codes and the raise and propagate functions.

#include "LibCore/error/wzerrcode.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzerrortypes.h"
#include "LibCore/ptrarray/wzsingleton.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

class WZErrHandler;

// The process-wide error registry: the code table, the stack of pending
// error records (newest first), the handlers, and one output stream and one
// action per severity. All operations are serialised by one recursive
// mutex, so errors may be raised from worker threads. A thread that works
// for another keeps its records on a stack of its own (WZErrOwnStack):
// there the pending records and their operations are that thread's.
class WZError : public WZSingleton<WZError>
{
public:
    WZError();
    WZError(const std::string& program, const std::string& release, const std::string& vendor);
    WZError(const WZError& other);
    ~WZError() override;
    WZError& operator=(const WZError& other);
    bool operator==(const WZError& other) const;

    void set_defaults();

    // Code table.
    int allocate_code(const std::string& name, const std::string& description);
    const WZErrCode& get_code(int code) const;
    int get_num_codes() const;

    // The newest pending record.
    bool is_error() const;
    WZErrDetails* error_details() const;
    int get_value() const;
    int get_code() const;
    int get_severity() const;
    const std::string& get_details(WZErrAspect aspect) const;
    const std::string& get_location() const;
    void set_code(int code);
    int get_num_pending() const;

    // Raising, propagating and handling.
    WZErrDetails& populate_error(WZErrDetails& details, int code, WZErrSeverity severity, const std::string& text,
                                 WZErrAspect aspect, const WZDate& time, const std::string& location) const;
    int report(const WZErrDetails& details);
    int activate();
    int perform_action();
    int write_stream(const WZErrDetails& details) const;
    int append_details(const std::string& text, WZErrAspect aspect, const std::string& location);
    int set_details(const std::string& text, WZErrAspect aspect);
    int handle_error(bool immediate, bool delayed);
    void clear_last_error();
    void clear_all();
    // Drops the records raised since get_num_pending() read `count`: what a
    // step's own failures raised, once the step has told them its own way.
    // The older records stay pending.
    void clear_since(int count);
    // Puts records raised on another thread for this one (WZErrOwnStack::
    // take, oldest first) on this thread's stack in that order, the newest
    // on top, as they were: the handlers and streams where they were raised
    // have had them, and are not offered them again.
    void take_over(const std::vector<WZErrDetails>& records);
    int add_handler(WZErrHandler* handler);
    int remove_handler(WZErrHandler* handler);
    int get_num_handlers() const;
    bool handle_last_warning(int value);
    bool handle_last_error(int value);
    int write_log(const WZErrDetails& details);

    // Settings.
    void set_stream(std::ostream* stream, WZErrSeverity severity);
    void set_action(WZErrActions action, WZErrSeverity severity);
    void set_program(const std::string& program, const std::string& release);
    void set_vendor(const std::string& vendor);
    void set_deftime(const WZDate& time);
    void set_default_message(const std::string& text, WZErrAspect aspect);
    bool get_errorui() const;
    void set_errorui(bool errorUI);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

    // The identity line and the newest record.
    friend std::ostream& operator<<(std::ostream& os, const WZError& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& os, const WZError& error);

// The registry; the first call creates it, registered and owned by its slot.
WZError* get_wzerror();

#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
