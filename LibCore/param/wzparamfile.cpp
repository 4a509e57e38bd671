#include "LibCore/param/wzparamfile.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wzwhitespace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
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

// Writes the whole text to the descriptor; false on any failure.
bool write_all(int fd, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

WZParamFile::WZParamFile()
    : WZParamCmdLine(), m_userConfig(false), m_lastReadUpdate(0)
{
}

WZParamFile::WZParamFile(const std::string& path, bool user_config)
    : WZParamCmdLine(), m_fileName(path), m_userConfig(user_config), m_lastReadUpdate(0)
{
}

WZParamFile::WZParamFile(const WZParamFile& other)
    : WZParamCmdLine(other), m_fileName(other.m_fileName), m_userConfig(other.m_userConfig),
      m_lastReadUpdate(other.m_lastReadUpdate)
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
}

WZParamFile& WZParamFile::operator=(const WZParamFile& other)
{
    m_fileName = other.m_fileName;
    m_userConfig = other.m_userConfig;
    m_lastReadUpdate = other.m_lastReadUpdate;
    return *this;
}

bool WZParamFile::operator==(const WZParamFile& other) const
{
    return WZParamCmdLine::operator==(other) && m_fileName == other.m_fileName
        && m_userConfig == other.m_userConfig;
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
            wz_rename_file(moved, m_fileName, false, true);
            // It may hold the cloud tokens: readable by its owner only, as
            // every rewrite leaves it.
            ::chmod(m_fileName.c_str(), S_IRUSR | S_IWUSR);
        }
    }

    WZParamSet& own = own_params();
    for (int i = 0; i < own.get_nparameters(); ++i)
        own.get_param_by_index(i)->clear_values();

    std::ifstream in(m_fileName, std::ios::binary);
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
            const int warning = wzwarnuser(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                                           "Invalid line %s in %s:%d", line.c_str(), m_fileName.c_str(), number);
            if (iswzwarn(warning) && !iswzwarn(result))
                result = warning;
            continue;
        }
        if (get_param_by_name(name) && !value.empty()) {
            target.set_value(name, value, m_fileName);
            own.set_value(name, value, m_fileName);
        }
        std::string key;
        std::string keyed;
        wz_tag_value(value, WZParamBase::C_TagValueSeparator, key, keyed);
        if (!key.empty() && !keyed.empty())
            target.set_value(key, keyed, m_fileName);
    }
    in.close();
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
    std::ifstream old(m_fileName, std::ios::binary);

    // The file holds the cloud tokens: the copy is readable by its owner only
    // (also when an older copy with wider rights is still there), and the
    // rename hands that mode on to the file.
    const int fd = ::open(tmpName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return wzwarning(WZErrC_FileCreate, wzlocation(__FILE__, __LINE__), "Could not create the file %s",
                         tmpName.c_str());
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return wzwarning(WZErrC_FileCreate, wzlocation(__FILE__, __LINE__), "Could not create the file %s",
                         tmpName.c_str());
    }

    // Comments, blank lines, lines of unknown names and lines that cannot be
    // read are kept in their order; lines of known names are replaced by the
    // values of the set.
    std::ostringstream out;
    std::string raw;
    while (old && std::getline(old, raw)) {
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
    old.close();

    const WZParamSet& own = own_params();
    for (int i = 0; i < own.get_nparameters(); ++i) {
        const WZParamBase* param = own.get_param_by_index(i);
        if (param->get_name().empty())
            continue;
        const int value = WZ_PASS_ON(param->write_values(out));
        if (iswzwarn(value)) {
            ::close(fd);
            return value;
        }
    }

    const bool written = write_all(fd, out.str()) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written)
        return wzwarning(WZErrC_FileWrite, wzlocation(__FILE__, __LINE__), "Could not write the file %s",
                         tmpName.c_str());

    if (::rename(tmpName.c_str(), m_fileName.c_str()) != 0)
        return wzerror(WZErrC_FileRename, wzlocation(__FILE__, __LINE__), "Could not rename %s to %s",
                       tmpName.c_str(), m_fileName.c_str());
    return WZErrC_ok;
}
