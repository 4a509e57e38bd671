#include "LibCore/param/wzparamfile.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wzwhitespace.h"

#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A line as the reader sees it: tabs become blanks, line breaks go, and the
// ends are trimmed.
std::string normalised(const std::string& raw)
{
    std::string line = raw;
    wz_elim_whitespace(line, true, true, true, true);
    return line;
}

// Empty lines and lines whose first character is not an ASCII letter are
// comments.
bool is_comment(const std::string& line)
{
    if (line.empty())
        return true;
    const char first = line[0];
    return !((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'));
}

// The key a line that cannot be read begins with, for messages: its first
// word, when it is a key the file knows (known) or the system values' key;
// empty otherwise, as for a line of letters only (the tail of a wrapped
// token, a token run into its key). Nothing after the first word is ever
// shown: what follows "System" in a damaged line may be a secret itself
// (a token whose line lost its key) as well as the key of one.
std::string line_key(const std::string& line, const std::function<bool(const std::string&)>& known)
{
    size_t first = 0;
    while (first < line.size() && (std::isalpha(static_cast<unsigned char>(line[first])) != 0 || line[first] == '_'))
        ++first;
    const std::string key = line.substr(0, first);
    if (first < line.size() && line[first] != ' ' && line[first] != '=' && line[first] != ':')
        return std::string(); // the word runs on into the rest of the line
    return key == WZParamBase::C_System || known(key) ? key : std::string();
}

// True when a regular file is at the path: one that is there but cannot be
// read must not be replaced (anything else at the path holds no settings).
bool file_present(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

WZParamFile::WZParamFile()
    : WZParamCmdLine()
    , m_userConfig(false)
    , m_lastReadUpdate(0)
    , m_unreadable(false)
{
}

WZParamFile::WZParamFile(const std::string& path, bool user_config)
    : WZParamCmdLine()
    , m_fileName(path)
    , m_userConfig(user_config)
    , m_lastReadUpdate(0)
    , m_unreadable(false)
{
}

WZParamFile::WZParamFile(const WZParamFile& other)
    : WZParamCmdLine(other)
    , m_fileName(other.m_fileName)
    , m_userConfig(other.m_userConfig)
    , m_lastReadUpdate(other.m_lastReadUpdate)
    , m_unreadable(other.m_unreadable)
{
}

WZParamFile::~WZParamFile() = default;

void WZParamFile::set_defaults(bool bases)
{
    if (bases)
        WZParamCmdLine::set_defaults(true);
    m_fileName.clear();
    m_userConfig = false;
    m_lastReadUpdate = 0;
    m_unreadable = false;
}

WZParamFile& WZParamFile::operator=(const WZParamFile& other)
{
    m_fileName = other.m_fileName;
    m_userConfig = other.m_userConfig;
    m_lastReadUpdate = other.m_lastReadUpdate;
    m_unreadable = other.m_unreadable;
    return *this;
}

bool WZParamFile::operator==(const WZParamFile& other) const
{
    return WZParamCmdLine::operator==(other) && m_fileName == other.m_fileName && m_userConfig == other.m_userConfig;
}

std::ostream& WZParamFile::dump(std::ostream& os, int indent) const
{
    WZDump d("WZParamFile", os, indent);
    d.add_entry("m_fileName", m_fileName);
    d.add_entry("m_userConfig", m_userConfig ? "1" : "0");
    d.write_heading("Base Class");
    WZParamCmdLine::dump(d.get_stream(), d.get_indent() + 1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZParamFile& file)
{
    return file.dump(os, 0);
}

int WZParamFile::validate()
{
    return WZ_PASS_ON(WZParamCmdLine::validate());
}

int WZParamFile::read_file(WZParamSet& target)
{
    if (!wz_file_exists(m_fileName)) {
        // A file left in the data folder by an older release moves to the
        // configuration path.
        const std::string moved = wzapplication()->get_data_dir() + "/" + wz_filename(m_fileName);
        if (wz_file_exists(moved)) {
            // A move that fails ends the read: the file stays where it was,
            // and reading on would take the values for missing.
            WZ_RETURN_ON_WARN(wz_rename_file(moved, m_fileName, false, true));
            // It may hold the cloud tokens: readable by its owner only, as
            // every rewrite leaves it.
            ::chmod(m_fileName.c_str(), S_IRUSR | S_IWUSR);
        }
    }

    WZParamSet& own = own_params();
    for (int i = 0; i < own.get_nparameters(); ++i)
        own.get_param_by_index(i)->clear_values();

    std::ifstream in(m_fileName, std::ios::binary);
    m_unreadable = !in && file_present(m_fileName);
    if (!in)
        return WZErrC_okEndOfFile;

    // An invalid line is reported and skipped; the lines after it are still
    // read, so a later rewrite cannot drop values it never saw.
    int result = WZErrC_ok;
    int number = 0;
    std::string raw;
    while (std::getline(in, raw)) {
        ++number;
        const std::string line = normalised(raw);
        if (is_comment(line))
            continue;
        std::string name;
        std::string value;
        wz_tag_value(line, WZParamBase::C_TagValueSeparator, name, value);
        if (name.empty()) {
            const std::string key = line_key(
                line, [this](const std::string& word) { return get_param_by_name(word) != nullptr; });
            const int warning = key.empty()
                                    ? wzwarnuser(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                                                 "Invalid line in %s:%d", m_fileName.c_str(), number)
                                    : wzwarnuser(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                                                 "Invalid line %s in %s:%d", key.c_str(), m_fileName.c_str(), number);
            if (iswzwarn(warning) && !iswzwarn(result))
                result = warning;
            continue;
        }
        if (get_param_by_name(name) && !value.empty()) {
            target.set_value(name, value, m_fileName);
            own.set_value(name, value, m_fileName);
        }
        // A system value also feeds the main set's parameter of its key. Only
        // system-value lines do, and never for a name of this file: a rewrite
        // writes a parameter of the file from its own lines and moves every
        // system value after the kept lines, so a value taken from any other
        // line would come from a different line after the rewrite.
        if (name != WZParamBase::C_System)
            continue;
        std::string key;
        std::string keyed;
        wz_tag_value(value, WZParamBase::C_TagValueSeparator, key, keyed);
        if (!key.empty() && !keyed.empty() && !get_param_by_name(key))
            target.set_value(key, keyed, m_fileName);
    }
    m_unreadable = in.bad() && file_present(m_fileName);
    in.close();
    if (m_unreadable)
        return WZErrC_okEndOfFile;
    m_lastReadUpdate = WZParamBase::get_update_count();
    return result;
}

bool WZParamFile::needs_write() const
{
    const WZParamSet& own = own_params();
    for (int i = 0; i < own.get_nparameters(); ++i) {
        if (own.get_param_by_index(i)->modified_since(m_lastReadUpdate))
            return true;
    }
    return false;
}

int WZParamFile::rewrite_file()
{
    const std::string tmpName = m_fileName + ".tmp";
    // A file that is there but could not be read (now or by the last read)
    // is never rewritten: its lines, the tokens among them, would be lost.
    const bool present = file_present(m_fileName);
    std::string before; // the file as it is now
    unsigned int mode = 0;
    if (m_unreadable || (present && !wz_read_file_quietly(m_fileName, before, mode)))
        return wzwarning(WZErrC_FileOpen, wzlocation(__FILE__, __LINE__),
                         "Could not read %s; it was not rewritten, so the values it holds are kept.",
                         m_fileName.c_str());

    // Comments, blank lines, lines of unknown names and lines that cannot be
    // read are kept in their order; lines of known names are replaced by the
    // values of the set.
    std::ostringstream out;
    std::istringstream lines(before);
    std::string raw;
    while (std::getline(lines, raw)) {
        const std::string line = normalised(raw);
        if (is_comment(line)) {
            out << raw << '\n';
            continue;
        }
        std::string name;
        if (wz_read_to(line, name, WZParamBase::C_TagValueSeparator, 0) >= static_cast<int>(line.size())) {
            out << raw << '\n';
            continue;
        }
        wz_elim_whitespace(name, true, true, true, true);
        if (!get_param_by_name(name))
            out << raw << '\n';
    }

    const WZParamSet& own = own_params();
    for (int i = 0; i < own.get_nparameters(); ++i) {
        const WZParamBase* param = own.get_param_by_index(i);
        if (param->get_name().empty())
            continue;
        const int value = WZ_PASS_ON(param->write_values(out));
        if (iswzwarn(value))
            return value;
    }

    // A rewrite that would give the same bytes is not made: settings are
    // stored again at every start, and each rewrite waits for the disk.
    // The file holds the cloud tokens: it is readable by its owner only,
    // whatever mode an older file had (an unchanged file open to others is
    // written all the same, to close it). A failed rename is an error, as a
    // failed move of any file is.
    if (present && out.str() == before && (mode & (S_IRWXG | S_IRWXO)) == 0)
        return WZErrC_ok;
    WZWriteOptions options;
    options.tempName = tmpName;
    options.mode = S_IRUSR | S_IWUSR;
    options.keepMode = false;
    options.renameSeverity = WZErrSeverityError;
    return WZ_PASS_ON(wz_write_file(m_fileName, out.str(), options));
}
