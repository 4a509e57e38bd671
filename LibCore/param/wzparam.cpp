/*
 * Gathers a program's settings from its config files and command line into one parameter set and
 * answers lookups from that set. The grammar and the config files have to be in place before
 * parse, which validates them, collects their options, reads the files, then the command line, and
 * assigns the values last. System values take a second path: they are stored in the user config
 * file and in the parameter set, so that later lookups see them without another parse. The
 * program's names, dates and tags are kept beside these for the usage, version and manual texts.
 */
#include "LibCore/param/wzparam.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrhandlerptr.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparamerrhandler.h"
#include "LibCore/error/wzpasson.h"

#include <cstring>
#include <sstream>

// Registered in this order at start-up, after the codes of the libraries
// linked before this one.
int WZParam::WZErrC_ParamAmbiguous = get_wzerror()->allocate_code("WZErrC_ParamAmbiguous",
                                                                  "Ambiguous parameter specification.");
int WZParam::WZErrC_ParamInvalid = get_wzerror()->allocate_code("WZErrC_ParamInvalid",
                                                                "Invalid parameter specification.");
int WZParam::WZErrC_ParamMissing = get_wzerror()->allocate_code("WZErrC_ParamMissing", "Missing parameter.");
int WZParam::WZErrC_okNotHandled = get_wzerror()->allocate_code(
    "WZErrC_okNotHandled", "The supplied parameter was not handled in this context.");

const std::string WZParam::C_ParamEditor = "Editor";

struct WZParam::Impl
{
    // The argument count and array are the caller's own, neither copied nor freed here, so the
    // array must outlive this object and whatever is assigned from it.
    int m_argc = 0;
    char** m_argv = nullptr;
    std::string m_exePath;
    std::string m_programName;
    std::string m_programVersion;
    std::string m_programDesc;
    std::string m_programVendor;
    std::string m_programAuthors;
    std::string m_buildDate;
    std::string m_releaseTag;
    std::string m_buildTag;
    std::string m_manPage;
    WZParamCmdLine m_cmdLine;
    // Holds heap copies made by add_config_file. Their order counts: parse reads them from first
    // to last, and get_user_config takes the first one that matches.
    WZPtrArray<WZParamFile> m_configFile{true};
    WZParamSet m_params;
};

WZParam* wzparam()
{
    // An instance registered earlier, such as one built from argc and argv, is kept; only an empty
    // slot gets this blank one, which has no arguments and no program name.
    if (!WZParam::get_instance())
        WZParam::register_instance(new WZParam(), true);
    return WZParam::get_instance();
}

WZParam::WZParam()
    : impl(new Impl)
{
    // Impl has to exist by now, since set_defaults writes through it.
    set_defaults(true);
}

WZParam::WZParam(int argc, char** argv, const std::string& name, const std::string& version,
                 const std::string& description, const std::string& vendor, const std::string& authors,
                 const std::string& build_date, const std::string& release_tag, const std::string& build_tag)
    : WZParam()
{
    impl->m_argc = argc;
    impl->m_argv = argv;
    // The delegated constructor left the program name empty, so this call also derives a name from
    // argv[0]. An explicit name then replaces it, while an empty one leaves it: "bin/tool.exe"
    // with no name given yields "tool".
    if (argc > 0 && argv && argv[0])
        set_exe_details(argv[0]);
    if (!name.empty())
        impl->m_programName = name;
    // Unlike the name, these are taken as given even when empty, so an empty version replaces the
    // default "1.0".
    impl->m_programVersion = version;
    impl->m_programDesc = description;
    impl->m_programVendor = vendor;
    impl->m_programAuthors = authors;
    impl->m_buildDate = build_date;
    impl->m_releaseTag = release_tag;
    impl->m_buildTag = build_tag;
}

WZParam::WZParam(const WZParam& other)
    : WZParam()
{
    *this = other;
}

WZParam::~WZParam() = default;

// Returns the object to its blank state. The config files are dropped too, so a pointer obtained
// from get_user_config must not be used afterwards.
void WZParam::set_defaults(bool bases)
{
    impl->m_argc = 0;
    impl->m_argv = nullptr;
    impl->m_exePath.clear();
    impl->m_programName.clear();
    impl->m_programVersion = "1.0";
    impl->m_programDesc.clear();
    impl->m_programVendor.clear();
    impl->m_programAuthors.clear();
    impl->m_buildDate.clear();
    impl->m_releaseTag.clear();
    impl->m_buildTag.clear();
    impl->m_manPage.clear();
    impl->m_cmdLine.set_defaults(bases);
    impl->m_configFile.clear();
    impl->m_params.set_defaults(bases);
}

WZParam& WZParam::operator=(const WZParam& other)
{
    if (this == &other)
        return *this;
    // Only the arguments and the program's descriptive texts are copied, and the argument array is
    // shared, not cloned. The grammar, the config files and the parsed values of the target stay
    // as they were; a copy-constructed object therefore starts with none of its source's and has
    // to be set up and parsed itself.
    impl->m_argc = other.impl->m_argc;
    impl->m_argv = other.impl->m_argv;
    impl->m_exePath = other.impl->m_exePath;
    impl->m_programName = other.impl->m_programName;
    impl->m_programVersion = other.impl->m_programVersion;
    impl->m_programDesc = other.impl->m_programDesc;
    impl->m_programVendor = other.impl->m_programVendor;
    impl->m_programAuthors = other.impl->m_programAuthors;
    impl->m_buildDate = other.impl->m_buildDate;
    impl->m_releaseTag = other.impl->m_releaseTag;
    impl->m_buildTag = other.impl->m_buildTag;
    impl->m_manPage = other.impl->m_manPage;
    return *this;
}

bool WZParam::operator==(const WZParam& other) const
{
    if (impl->m_argc != other.impl->m_argc)
        return false;
    // Arguments are compared by their text, so two separate arrays holding the same words are
    // equal, and a null entry equals an empty word. The config files, the grammar and the parsed
    // values take no part in the comparison.
    for (int i = 0; i < impl->m_argc; ++i) {
        const char* mine = impl->m_argv ? impl->m_argv[i] : nullptr;
        const char* theirs = other.impl->m_argv ? other.impl->m_argv[i] : nullptr;
        if (std::string(mine ? mine : "") != std::string(theirs ? theirs : ""))
            return false;
    }
    return impl->m_exePath == other.impl->m_exePath && impl->m_programName == other.impl->m_programName
           && impl->m_programVersion == other.impl->m_programVersion && impl->m_programDesc == other.impl->m_programDesc
           && impl->m_programVendor == other.impl->m_programVendor
           && impl->m_programAuthors == other.impl->m_programAuthors && impl->m_buildDate == other.impl->m_buildDate
           && impl->m_manPage == other.impl->m_manPage;
}

std::ostream& WZParam::dump(std::ostream& os, int indent) const
{
    WZDump d("WZParam", os, indent);
    d.add_entry("impl->m_argc", std::to_string(impl->m_argc));
    // The words go through displayable_value here, whereas get_commandline returns them raw; text
    // meant for a log should keep to this route.
    for (int i = 0; i < impl->m_argc && impl->m_argv; ++i)
        d.add_entry("impl->m_argv", WZParamBase::displayable_value(impl->m_argv[i] ? impl->m_argv[i] : ""), i);
    d.add_entry("impl->m_exePath", impl->m_exePath);
    d.add_entry("impl->m_programName", impl->m_programName);
    d.add_entry("impl->m_programVersion", impl->m_programVersion);
    d.add_entry("impl->m_programDesc", impl->m_programDesc);
    d.add_entry("impl->m_programVendor", impl->m_programVendor);
    d.add_entry("impl->m_programAuthors", impl->m_programAuthors);
    d.add_entry("impl->m_buildDate", impl->m_buildDate);
    d.add_entry("impl->m_releaseTag", impl->m_releaseTag);
    d.add_entry("impl->m_buildTag", impl->m_buildTag);
    d.add_entry("impl->m_manPage", impl->m_manPage);
    for (int i = 0; i < impl->m_configFile.size(); ++i) {
        d.write_heading("impl->m_configFile", i);
        impl->m_configFile[i]->dump(d.get_stream(), d.get_indent() + 1);
    }
    d.write_heading("impl->m_params");
    impl->m_params.dump(d.get_stream(), d.get_indent() + 1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZParam& param)
{
    return param.dump(os, 0);
}

void WZParam::set_exe_details(const std::string& path)
{
    // Both kinds of slash end a folder. For "/opt/x/tool.exe" the folder is "/opt/x/" and the rest
    // "tool.exe", which becomes "tool".
    const std::string::size_type sep = path.find_last_of("/\\");
    const std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    // The local folder stays empty when the path has no slash, although "./" is stored, because
    // its length is used below to find where the file name begins.
    impl->m_exePath = folder.empty() ? "./" : folder;
    // A name that is already set wins over the one in the path; only the folder is updated then.
    if (!impl->m_programName.empty())
        return;
    std::string name = path.substr(folder.size());
    // Cuts at the first ".exe" wherever it stands, so "a.exe.bak" becomes "a".
    const std::string::size_type exe = name.find(".exe");
    if (exe != std::string::npos)
        name.erase(exe);
    impl->m_programName = name;
}

void WZParam::set_manpg(const std::string& text)
{
    impl->m_manPage = text;
}
int WZParam::argc() const
{
    return impl->m_argc;
}
char** WZParam::argv() const
{
    return impl->m_argv;
}
const std::string& WZParam::get_exe_path() const
{
    return impl->m_exePath;
}
const std::string& WZParam::get_program_name() const
{
    return impl->m_programName;
}

std::string WZParam::get_commandline() const
{
    std::string line;
    // Each word is followed by a blank, the last one included, and nothing is quoted: a word that
    // itself contains a blank cannot be told from two words.
    for (int i = 0; i < impl->m_argc && impl->m_argv; ++i)
        line += std::string(impl->m_argv[i] ? impl->m_argv[i] : "") + " ";
    return line;
}

char** WZParam::clone_argv() const
{
    // The caller owns the result and must release each of the argc strings with delete[], then the
    // array itself. There is no closing null pointer as in a real argv, so argc is the only bound.
    // With no arguments the array has length zero and still has to be released.
    char** copy = new char*[static_cast<size_t>(impl->m_argc > 0 ? impl->m_argc : 0)];
    for (int i = 0; i < impl->m_argc; ++i) {
        const char* arg = (impl->m_argv && impl->m_argv[i]) ? impl->m_argv[i] : "";
        const size_t length = std::strlen(arg);
        copy[i] = new char[length + 1];
        // The extra byte carries the terminating zero along.
        std::memcpy(copy[i], arg, length + 1);
    }
    return copy;
}

void WZParam::set_cmdline(const WZParamCmdLine& grammar)
{
    impl->m_cmdLine = grammar;
}

void WZParam::add_config_file(const WZParamFile& file)
{
    impl->m_configFile.push_back(new WZParamFile(file));
}

std::string WZParam::default_user_config() const
{
    // Built from the program name, so the name has to be set before this is called. It only forms
    // the path and creates nothing.
    return wzapplication()->get_config_dir() + "/" + impl->m_programName + ".cfg";
}

WZParamFile* WZParam::get_user_config() const
{
    for (int i = 0; i < impl->m_configFile.size(); ++i) {
        // Returns the stored object itself, so changes made through it are the ones that a later
        // rewrite_file writes.
        if (impl->m_configFile[i]->is_user_config())
            return impl->m_configFile[i];
    }
    return nullptr;
}

int WZParam::validate()
{
    // The grammar is checked before the files, and the first warning ends the check; later files
    // are then not looked at.
    int value = WZ_PASS_ON(impl->m_cmdLine.validate());
    if (iswzwarn(value))
        return value;
    for (int i = 0; i < impl->m_configFile.size(); ++i) {
        value = WZ_PASS_ON(impl->m_configFile[i]->validate());
        if (iswzwarn(value))
            return value;
    }
    return WZErrC_ok;
}

void WZParam::get_all_options(WZParamSet& set) const
{
    for (int i = 0; i < impl->m_configFile.size(); ++i)
        impl->m_configFile[i]->get_all_options(set);
    impl->m_cmdLine.get_all_options(set);
}

int WZParam::parse(std::ostream* os)
{
    // The usage text is rendered before anything is parsed because the handler takes it as
    // finished text. The handler is a local of parse, so it lasts through validation, reading and
    // the standard outputs, whichever return is taken.
    std::ostringstream usage;
    display_usage(usage);
    WZErrHandlerPtr handler(new WZParamErrHandler(usage.str(), os, true, false, true, true));

    int value = WZ_PASS_ON(validate());
    if (iswzwarn(value))
        return value;

    // The options of the files and of the command line are all collected before the first source
    // is read, as both kinds of source are read against this one set.
    get_all_options(impl->m_params);

    for (int i = 0; i < impl->m_configFile.size(); ++i) {
        value = WZ_PASS_ON(impl->m_configFile[i]->read_file(impl->m_params));
        if (iswzwarn(value))
            return value;
    }

    WZPtrArray<std::string> arguments(true);
    // Starts at 1 to skip the program's own path. Only the exact word "-extra-args" is dropped,
    // and what follows it stays: "prog -a -extra-args b" leaves "-a" and "b".
    for (int i = 1; i < impl->m_argc && impl->m_argv; ++i) {
        const std::string argument = impl->m_argv[i] ? impl->m_argv[i] : "";
        if (argument != "-extra-args")
            arguments.push_back(new std::string(argument));
    }
    value = WZ_PASS_ON(impl->m_cmdLine.parse_cmdline(arguments, impl->m_params));
    if (iswzwarn(value))
        return value;

    // Reached only when each file and the command line were read without a warning; an earlier
    // return leaves the values unassigned.
    impl->m_params.assign_values();

    // Without a stream the requests for help, version and the like are not acted on, and the
    // result is plain WZErrC_ok.
    if (os)
        return WZ_PASS_ON(parse_standard(*os));
    return WZErrC_ok;
}

int WZParam::parse_standard(std::ostream& os)
{
    const WZParamCmdLine& grammar = impl->m_cmdLine;
    // The first match in this order wins, so asking for both help and version prints the usage
    // alone. WZErrC_okShutdown tells the caller that a text was printed; WZErrC_ok means none was
    // asked for.
    if (grammar.show_man_page())
        display_manpg(os);
    else if (grammar.show_help_page())
        display_usage(os);
    else if (grammar.show_version())
        display_version(os);
    else if (grammar.show_tag())
        display_tag(os);
    else if (grammar.show_release())
        display_release(os);
    else
        return WZErrC_ok;
    return WZErrC_okShutdown;
}

void WZParam::display_usage(std::ostream& os) const
{
    impl->m_cmdLine.display_usage(impl->m_programName, os);
}

std::string WZParam::copyright_line() const
{
    const std::string& date = impl->m_buildDate;
    // Takes the last four characters, so the build date has to end in its year. A shorter date
    // gives an empty year and leaves two blanks in the line.
    const std::string year = date.size() >= 4 ? date.substr(date.size() - 4) : std::string();
    return "Copyright (c) " + year + " " + impl->m_programVendor;
}

void WZParam::display_manpg(std::ostream& os) const
{
    auto line = [&os](const std::string& text) { os << text << '\n' << std::flush; };
    const std::string indent(8, ' ');
    line("NAME");
    line(indent + impl->m_programName + " - " + impl->m_programDesc);
    line("");
    line("SYNOPSIS");
    // Writes straight to the same stream, so the usage lands under its heading only because of its
    // place among these calls.
    display_usage(os);
    line("");
    line("DESCRIPTION");
    line("");
    line(impl->m_manPage);
    line("FILES");
    line("");
    for (int i = 0; i < impl->m_configFile.size(); ++i)
        line("    " + impl->m_configFile[i]->get_name());
    line("");
    line("AUTHORS");
    line(indent + impl->m_programAuthors);
    line("");
    line("COPYRIGHT");
    line(indent + copyright_line());
    line("");
    line(impl->m_programName + "  " + impl->m_programVersion + " (" + impl->m_buildTag + ") " + impl->m_buildDate);
}

void WZParam::display_version(std::ostream& os) const
{
    auto line = [&os](const std::string& text) { os << text << '\n' << std::flush; };
    line(impl->m_programName + " " + impl->m_programVersion);
    line("");
    line("  Build Tag:  " + impl->m_buildTag);
    line("  Build Date: " + impl->m_buildDate);
    line("");
    line(copyright_line());
    line("");
    line("Written by " + impl->m_programAuthors);
}

void WZParam::display_tag(std::ostream& os) const
{
    os << impl->m_buildTag << '\n' << std::flush;
}

void WZParam::display_release(std::ostream& os) const
{
    os << impl->m_releaseTag << '\n' << std::flush;
}

const std::string& WZParam::get_value(const std::string& name, int n) const
{
    const WZParamBase* param = impl->m_params.get_param_by_name(name);
    // An unknown name gives the shared empty string, so the returned reference is valid, but the
    // result looks the same as a value that is empty. The index is passed on unchecked.
    return param ? param->get_value(n) : WZParamBase::C_EmptyString;
}

int WZParam::get_nvalues(const std::string& name) const
{
    const WZParamBase* param = impl->m_params.get_param_by_name(name);
    return param ? param->get_nvalues() : 0;
}

// The key, the value and the presence of a user config file are checked before the first change,
// so a refusal on those grounds leaves both file and memory untouched. After that the file's copy
// is updated before the parameter set.
int WZParam::set_system_value(const std::string& key, const std::string& value)
{
    // The file has no escapes: a line break would start further settings
    // lines, and a key holding "=" (or naming the settings parameter itself)
    // would be read back as a different entry.
    const std::string::size_type cut = key.find_first_of("=\r\n");
    // Must come before the next test, which prints the whole key. For "mode=fast" the cut is 4 and
    // the message shows only "mode".
    if (cut != std::string::npos)
        // What follows "=" is a value passed inside the key (a token among
        // them): it is never echoed into a report or a log.
        return wzwarning(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                         "The system value key beginning \"%s\" is not valid: it holds \"=\" or a line break.",
                         key.substr(0, cut).c_str());
    if (key.empty() || key == WZParamBase::C_System)
        return wzwarning(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                         "The system value key \"%s\" is not valid.", key.c_str());
    if (value.find_first_of("\r\n") != std::string::npos)
        return wzwarning(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                         "The value of the system value %s holds a line break.", key.c_str());
    // The reader turns tabs into blanks and trims the line: such a value
    // would come back changed (a separator that is one blank is stored in a
    // form of its own by its owner).
    if (value.find('\t') != std::string::npos || (!value.empty() && (value.front() == ' ' || value.back() == ' ')))
        return wzwarning(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                         "The value of the system value %s holds a tab or begins or ends with a blank.", key.c_str());

    WZParamFile* config = get_user_config();
    if (!config)
        return wzwarning(WZErrC_FileNotExist, wzlocation(__FILE__, __LINE__), "No user config file set.");

    int value_ = WZ_PASS_ON(config->set_tag_value(WZParamBase::C_System, key, value));
    if (iswzwarn(value_))
        return value_;

    // A failed rewrite keeps the value in memory and is reported to the
    // caller once the value is stored there.
    int written = WZErrC_ok;
    if (config->needs_write())
        written = WZ_PASS_ON(config->rewrite_file());

    WZParamBase* system = impl->m_params.get_param_by_name(WZParamBase::C_System);
    if (!system)
        return wzwarning(WZParam::WZErrC_ParamMissing, wzlocation(__FILE__, __LINE__),
                         "Could not get the system parameters.");
    // The pair is stored twice: as a tag of the system parameter, where get_system_value and
    // is_system_value_set look, and under the key's own name, where get_value looks.
    system->set_tag_value(key, value);
    impl->m_params.set_value(key, value, "User");
    return iswzwarn(written) ? written : WZErrC_ok;
}

std::string WZParam::get_system_value(const std::string& key) const
{
    const WZParamBase* system = impl->m_params.get_param_by_name(WZParamBase::C_System);
    // An empty result does not show whether the key was ever set; is_system_value_set tells the
    // two cases apart.
    return system ? system->get_tag_value(key) : std::string();
}

bool WZParam::is_system_value_set(const std::string& key) const
{
    const WZParamBase* system = impl->m_params.get_param_by_name(WZParamBase::C_System);
    if (!system)
        return false;
    std::string tag;
    std::string value;
    for (int i = 0; i < system->get_nvalues(); ++i) {
        const std::string& entry = system->get_value(i);
        split_tag_value(entry, tag, value);
        // The separator must be present: an entry that is the bare key does not count as set,
        // while the key with a separator and nothing after it does.
        if (tag == key && entry.find(WZParamBase::C_TagValueSeparator) != std::string::npos)
            return true;
    }
    return false;
}

int WZParam::write_user_config() const
{
    WZParamFile* config = get_user_config();
    // Having no user config file is no error here, unlike in set_system_value. When there is one,
    // it is rewritten without asking needs_write.
    if (!config)
        return WZErrC_ok;
    return WZ_PASS_ON(config->rewrite_file());
}
