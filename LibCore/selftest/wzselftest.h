#pragma once

#include <cstdio>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A regression harness for test programs: registered test functions run in
// order and write to a result stream ("test.str") and a function-check file
// ("test.fhn") in the harness's folder; at the end the result files are
// compared with their expected copies ("gold.str", "gold.fhn"). The program
// named by the environment variable "DIFFER" is offered each differing pair
// and the result then becomes the expected copy; "WZENV_SILENT_TEST" turns
// that step off.
class WZSelftest
{
public:
    typedef int (*TestFunction)(WZSelftest&);

    // Command-line parameter names of a self-test program.
    static const std::string C_ParamCheckFn;
    static const std::string C_ParamCheckFnName;
    static const std::string C_ParamCheckFnSect;
    static const std::string C_ParamDiff;

    WZSelftest(const std::string& directory, bool silent);
    // Copies the files and tests, not the open handles or results; a copy is
    // never silent.
    WZSelftest(const WZSelftest& other);
    // Closes the files.
    virtual ~WZSelftest();

    WZSelftest& operator=(const WZSelftest& other);
    bool operator==(const WZSelftest& other) const;
    void set_defaults(bool base = true);

    void set_resfiles(const std::string& result, const std::string& expected, const std::string& stream_ext,
                      const std::string& check_ext);
    void add_compare_file(const std::string& result, const std::string& expected);
    // The folder, "/" and the name (also for an empty folder).
    std::string get_localfile(const std::string& name) const;
    int openfiles();
    int closefiles();
    std::ostream* get_stream() const;
    FILE* get_fhandle() const;
    bool is_silent() const;

    void register_function(const std::string& name, TestFunction fn);
    void record_result(const std::string& name, bool passed);
    // Runs every test; with `no_compare` the run ends after the listing,
    // without the differ and the comparison. 0 when everything passed.
    int run(bool no_compare);
    // Summary, failed and passed lists as asked; true when nothing failed.
    bool display_results(std::ostream& os, bool summary, bool failed, bool passed) const;
    // 0 when the files have the same lines, else WZErrC_FileInvalid.
    int compare(const std::string& result, const std::string& expected) const;
    // Offers each differing pair to the differ and takes the result as the
    // expected copy. A missing expected copy is made from the result only
    // when the user agrees (wz_ask_question: never without a user interface).
    int diff() const;

    void make_check_string(std::string& out, const std::string& section, const std::string& name, bool start) const;
    int start_fn_check(const std::string& names) const;
    int end_fn_check(const std::string& names) const;
    // 0 when the function-check file holds the start line of section::name.
    int check_function(const std::string& section, const std::string& name) const;

    // The part of the path after its last slash or backslash.
    static const char* strip_path(const char* path);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    struct Impl;

    int write_checks(const std::string& names, bool start) const;

    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& os, const WZSelftest& selftest);

// True when the system locale measures in the metric system.
bool locale_metric();
