/*
 * Holds what one host's index entry says about a database file and decides when that host's copy
 * has to be read. Index lines pass through serialise, and update carries another entry's values
 * into one already held. check_read fills m_data from the copy, pop_data hands the text on, and
 * the reader answers with accept or reject. The version last read or refused is remembered to save
 * reading it twice, and an unread episode to have its refusal told once.
 */
#include "LibComms/cloud/wzcfile.h"

#include "LibComms/cloud/wzcloudservice.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"

#include <QFileInfo>

#include <atomic>
#include <ostream>

namespace {

const std::string C_CFileClassName = "WZCFile";
// Index files are read before any entry exists.
WZObjectPreReg s_cFileRegister(C_CFileClassName, WZCFile::create_wzobject);
std::atomic<WZCFile::ReadHook> s_readHook{nullptr};

// The modification time and size of a file; a missing file has a blank time.
struct FileStamp
{
    WZDate modified;
    // Stays -1 for a missing file, so an empty file, whose size is 0, still differs from none.
    qint64 size = -1;

    explicit FileStamp(const std::string& path)
        : modified(WZCloudService::file_time(path))
    {
        if (modified.is_ok())
            size = QFileInfo(QString::fromStdString(path)).size();
    }
    bool operator==(const FileStamp& other) const { return modified == other.modified && size == other.size; }
};

} // namespace

WZCFile::WZCFile()
{
    set_defaults(false);
}

WZCFile::WZCFile(const std::string& fileName, const std::string& host)
{
    // Needed in each constructor, as m_active, m_readSize and the other plain members have no
    // initialisers in the class.
    set_defaults(false);
    m_fileName = fileName;
    m_host = host;
    m_hostFile = host_filename(fileName, host);
    mark_changed();
}

WZCFile::WZCFile(const WZCFile& other)
    : WZObject(other)
{
    set_defaults(false);
    *this = other;
}

WZCFile::~WZCFile() = default;

WZCFile& WZCFile::operator=(const WZCFile& other)
{
    if (this != &other) {
        WZObject::operator=(other);
        m_fileName = other.m_fileName;
        m_host = other.m_host;
        m_hostFile = other.m_hostFile;
        m_lastWrite = other.m_lastWrite;
        m_lastRead = other.m_lastRead;
        m_lastModified = other.m_lastModified;
        m_expire = other.m_expire;
        m_install = other.m_install;
        m_seen = other.m_seen;
        m_active = other.m_active;
        m_data = other.m_data;
        m_readSize = other.m_readSize;
        m_rejectedModified = other.m_rejectedModified;
        m_rejectedSize = other.m_rejectedSize;
        m_refusal = other.m_refusal;
        m_unread = other.m_unread;
        m_unreadTold = other.m_unreadTold;
    }
    return *this;
}

// The memory of refusals and the size read are left out, so entries that differ only there are
// equal, while waiting text in m_data makes them differ.
bool WZCFile::operator==(const WZCFile& other) const
{
    return WZObject::operator==(other) && m_fileName == other.m_fileName && m_host == other.m_host
           && m_hostFile == other.m_hostFile && m_lastWrite == other.m_lastWrite && m_lastRead == other.m_lastRead
           && m_lastModified == other.m_lastModified && m_expire == other.m_expire && m_install == other.m_install
           && m_seen == other.m_seen && m_active == other.m_active && m_data == other.m_data;
}

void WZCFile::set_defaults(bool base)
{
    if (base)
        WZObject::set_defaults(true);
    m_fileName.clear();
    m_host.clear();
    m_hostFile.clear();
    m_lastWrite.set_blank();
    m_lastRead.set_blank();
    m_lastModified.set_blank();
    m_expire.set_blank();
    m_install.clear();
    m_seen.clear();
    m_active = false;
    m_data.clear();
    m_readSize = -1;
    m_rejectedModified.set_blank();
    m_rejectedSize = -1;
    m_refusal.clear();
    m_unread = false;
    m_unreadTold = false;
    register_wzobject();
}

void WZCFile::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZCFile", out, indent);
    dump.add_entry("m_fileName", m_fileName);
    dump.add_entry("m_host", m_host);
    dump.add_entry("m_hostFile", m_hostFile);
    dump.add_entry("m_lastWrite", wzdate_stored_text(m_lastWrite));
    dump.add_entry("m_lastRead", wzdate_stored_text(m_lastRead));
    dump.add_entry("m_lastModified", wzdate_stored_text(m_lastModified));
    dump.add_entry("m_expire", wzdate_stored_text(m_expire));
    dump.add_entry("m_install", m_install);
    for (const auto& seen : m_seen)
        dump.add_entry("m_seen", seen.first + " " + wzdate_stored_text(seen.second));
    dump.add_entry("m_active", wz_bool_to_string(m_active));
}

int WZCFile::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    int ret = WZ_PASS_ON(serialise_string(in, out, prefix, "f", m_fileName, /*skipEmpty=*/false));
    if (iswzwarn(ret))
        return ret;
    ret = WZ_PASS_ON(serialise_string(in, out, prefix, "h", m_host, /*skipEmpty=*/false));
    if (iswzwarn(ret))
        return ret;
    ret = WZ_PASS_ON(serialise_value(in, out, prefix, "w", WZSrlValue<WZDate>(m_lastWrite)));
    if (iswzwarn(ret))
        return ret;
    ret = WZ_PASS_ON(serialise_value(in, out, prefix, "e", WZSrlValue<WZDate>(m_expire)));
    if (iswzwarn(ret))
        return ret;
    ret = WZ_PASS_ON(serialise_string(in, out, prefix, "i", m_install, /*skipEmpty=*/true));
    if (iswzwarn(ret))
        return ret;
    // "<last write> <host>": the date's stored form holds no space, a host
    // name may. A line that does not read (the date not in the form a
    // writer makes) is passed over.
    std::vector<std::string> seen;
    for (const auto& write : m_seen)
        seen.push_back(wzdate_stored_text(write.second) + " " + write.first);
    ret = WZ_PASS_ON(serialise_string_vector(in, out, prefix, "t", seen));
    if (iswzwarn(ret))
        return ret;
    if (in != nullptr) {
        m_seen.clear();
        for (const std::string& line : seen) {
            // Cuts at the first space, which ends the date, so a host "my pc" comes back whole. A
            // line without a space, or with nothing after it, is dropped.
            const size_t space = line.find(' ');
            WZDate write(WZDate::E_Blank);
            if (space != std::string::npos && space + 1 < line.size()
                && wzdate_parse_written(line.c_str(), space, write) && write.is_ok())
                m_seen.emplace_back(line.substr(space + 1), write);
        }
    }
    ret = WZ_PASS_ON(WZObject::serialise(in, out, "WZObject", flags));
    if (iswzwarn(ret))
        return ret;
    // The combined name is not stored in the index, so it is rebuilt from the two fields just
    // read.
    if (in != nullptr)
        m_hostFile = host_filename(m_fileName, m_host);
    return WZErrC_ok;
}

void WZCFile::register_wzobject()
{
    register_objectname(C_CFileClassName, create_wzobject);
}

int WZCFile::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZCFile>(out, source, C_CFileClassName.c_str());
}

std::string WZCFile::host_filename(const std::string& fileName, const std::string& host)
{
    return host + "@" + wz_filename(fileName);
}

int WZCFile::compare(const WZCFile& a, const WZCFile& b)
{
    const int hosts = a.m_host.compare(b.m_host);
    if (hosts != 0)
        return hosts > 0 ? 1 : 0;
    return a.m_fileName.compare(b.m_fileName) > 0 ? 1 : 0;
}

bool WZCFile::match(const WZCFile& other) const
{
    return match(other.m_fileName, other.m_host);
}

bool WZCFile::match(const std::string& fileName, const std::string& host) const
{
    return m_fileName == fileName && m_host == host;
}

// Leaves the reading state alone, so taking in another entry's values neither drops waiting data
// nor makes a refused copy be read again.
void WZCFile::update(const WZCFile& other)
{
    m_lastWrite = other.m_lastWrite;
    m_expire = other.m_expire;
    m_install = other.m_install;
    m_seen = other.m_seen;
}

int WZCFile::mark_changed()
{
    m_lastWrite = WZDateUtils::now();
    m_lastRead = m_lastWrite;
    m_lastModified = m_lastWrite;
    m_expire = m_lastWrite + WZDuration(0, WZDate::C_WeekSecs, 0);
    m_active = true;
    return WZErrC_ok;
}

void WZCFile::reset()
{
    // A blank time turns off the first test in check_read, so the copy is read again unless this
    // version was refused.
    m_lastRead.set_blank();
    m_lastModified.set_blank();
    m_data.clear();
}

int WZCFile::check_read(const std::string& path)
{
    // Taken before the read, so that a change during it shows against the second stamp.
    const FileStamp before(path);
    if (m_lastModified.is_ok() && before.modified == m_lastModified)
        return WZErrC_ok;
    // Covers versions the test above misses: one refused inside check_read, whose time never
    // reached m_lastModified, and one refused before a reset blanked it.
    if (m_rejectedModified.is_ok() && before.modified == m_rejectedModified && before.size == m_rejectedSize)
        return WZErrC_ok; // this version of the copy was refused
    std::string why;
    // Only codes that iswzwarn picks out go back to the caller; another code that is not ok ends
    // here as a refusal or as a copy not there yet.
    const int ret = WZ_PASS_ON(WZCloudService::read_copy(path, m_data, why));
    if (iswzwarn(ret))
        return ret;
    if (ret != WZErrC_ok) {
        // A missing copy is not there yet: tried again at the next check.
        if (!why.empty())
            reject_version(before.modified, before.size, why);
        return WZErrC_ok;
    }
    if (ReadHook hook = s_readHook.load())
        hook(path);
    // If the size was 4096 before and is 8192 now, the text may mix two versions. As
    // m_lastModified is not set, the next check reads again.
    if (!(FileStamp(path) == before)) {
        m_data.clear();
        return WZErrC_ok;
    }
    m_lastModified = before.modified;
    m_readSize = before.size;
    // The episode stays open: text that could be read may still not be taken, so m_unread waits
    // for accept.
    m_refusal.clear();
    // Takes the write time the index gives for this host, not the time now, so it stays on the
    // writer's clock.
    m_lastRead = m_lastWrite;
    return WZErrC_ok;
}

void WZCFile::reject(const std::string& why, bool told)
{
    // The version meant is the one recorded at the last good read, so this must run before a later
    // read replaces it or a reset blanks it.
    reject_version(m_lastModified, m_readSize, why);
    if (told)
        m_unreadTold = true;
}

void WZCFile::reject_version(const WZDate& modified, long long size, const std::string& why)
{
    m_rejectedModified = modified;
    m_rejectedSize = size;
    refuse(why);
}

// Leaves m_unreadTold as it is: once an episode was told, a further refusal in it is logged but
// not offered by take_untold again.
void WZCFile::refuse(const std::string& why)
{
    m_data.clear();
    m_refusal = why;
    m_unread = true;
    WZCloudService::log("Could not read the copy of host " + m_host + ": " + why);
}

void WZCFile::accept()
{
    m_unread = false;
    m_unreadTold = false;
}

// Asking marks the episode told, so the caller must pass the reason on; a second call returns
// false and leaves why as it was.
bool WZCFile::take_untold(std::string& why)
{
    if (!m_unread || m_unreadTold)
        return false;
    m_unreadTold = true;
    why = m_refusal;
    return true;
}

std::string WZCFile::pop_data()
{
    m_active = true;
    std::string data;
    // The swap empties m_data without copying the text, so has_data is false afterwards and the
    // text is handed out once.
    data.swap(m_data);
    return data;
}

void WZCFile::set_read_hook(ReadHook hook)
{
    s_readHook = hook;
}

std::ostream& operator<<(std::ostream& out, const WZCFile& entry)
{
    entry.dump(out, 0);
    return out;
}
