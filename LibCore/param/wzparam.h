#pragma once

#include "LibCore/param/wzparamcmdline.h"
#include "LibCore/param/wzparamfile.h"
#include "LibCore/param/wzparamset.h"
#include "LibCore/ptrarray/wzsingleton.h"

#include <memory>
#include <ostream>
#include <string>

// The process-wide parameter store: the program's identity, the argument
// vector, the command-line grammar, the configuration files and the main
// parameter set. It parses them once at start-up, prints the usage, man,
// version, tag and release pages, and keeps the system values, the program's
// whole persistent settings store, in the user configuration file.
class WZParam : public WZSingleton<WZParam>
{
public:
    static int WZErrC_ParamAmbiguous;
    static int WZErrC_ParamInvalid;
    static int WZErrC_ParamMissing;
    static int WZErrC_okNotHandled;

    static const std::string C_ParamEditor;

    WZParam();
    WZParam(int argc, char** argv, const std::string& name, const std::string& version, const std::string& description,
            const std::string& vendor, const std::string& authors, const std::string& build_date,
            const std::string& release_tag, const std::string& build_tag);
    WZParam(const WZParam& other);
    ~WZParam() override;

    virtual std::ostream& dump(std::ostream& os, int indent) const;

    // Copies the arguments and the identity texts, not the grammar, the
    // configuration files or the main set.
    WZParam& operator=(const WZParam& other);
    bool operator==(const WZParam& other) const;
    bool operator!=(const WZParam& other) const { return !(*this == other); }
    void set_defaults(bool bases);

    void set_exe_details(const std::string& path);
    void set_manpg(const std::string& text);
    int argc() const;
    char** argv() const;
    std::string get_commandline() const;
    // A new array of copies of the arguments; the caller owns both.
    char** clone_argv() const;

    const std::string& get_exe_path() const;
    const std::string& get_program_name() const;

    void set_cmdline(const WZParamCmdLine& grammar);
    void add_config_file(const WZParamFile& file);
    std::string default_user_config() const;
    WZParamFile* get_user_config() const;
    int validate();
    void get_all_options(WZParamSet& set) const;

    int parse(std::ostream* os);
    int parse_standard(std::ostream& os);
    void display_usage(std::ostream& os) const;
    void display_manpg(std::ostream& os) const;
    void display_version(std::ostream& os) const;
    void display_tag(std::ostream& os) const;
    void display_release(std::ostream& os) const;

    const std::string& get_value(const std::string& name, int n = 0) const;
    int get_nvalues(const std::string& name) const;
    int set_system_value(const std::string& key, const std::string& value);
    std::string get_system_value(const std::string& key) const;
    bool is_system_value_set(const std::string& key) const;
    int write_user_config() const;

private:
    std::string copyright_line() const;

    struct Impl;
    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& os, const WZParam& param);

// The registered store; an empty one, owned by its slot, when none is.
WZParam* wzparam();
