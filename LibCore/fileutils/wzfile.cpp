/*
 * Keeps a path together with the times and size the file system gave for it. Setting the path
 * cleans it and reads the attributes at once; after that they change only through refresh(),
 * set_times(), set_defaults() or assignment, so they can lag behind the disk.
 */
#include "LibCore/fileutils/wzfile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <sys/time.h>

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDate/date/wzdateutils.h"

WZFile::WZFile()
{
    // m_size has no initialiser of its own, so each constructor starts from the defaults.
    set_defaults(true);
}

WZFile::WZFile(const std::string& path)
{
    set_defaults(true);
    set_pathname(path);
}

WZFile::WZFile(const WZFile& other)
{
    set_defaults(true);
    *this = other;
}

WZFile::~WZFile() = default;

WZFile& WZFile::operator=(const WZFile& other)
{
    if (this != &other) {
        m_pathName = other.m_pathName;
        m_created = other.m_created;
        m_modified = other.m_modified;
        m_size = other.m_size;
    }
    return *this;
}

// Compares the stored snapshots, not the disk: two objects for one path differ if the file grew
// between their readings.
bool WZFile::operator==(const WZFile& other) const
{
    return m_pathName == other.m_pathName && !(m_created != other.m_created) && !(m_modified != other.m_modified)
           && m_size == other.m_size;
}

void WZFile::set_defaults(bool)
{
    m_pathName.clear();
    m_created = WZDate::C_Blank;
    m_modified = WZDate::C_Blank;
    m_size = 0;
}

std::ostream& WZFile::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZFile", os, indent);
    dumper.add_entry("m_pathName", m_pathName, -1);
    return os;
}

// dump() is virtual, so a WZDirectory passed as a WZFile prints its filter and entries too.
std::ostream& operator<<(std::ostream& os, const WZFile& file)
{
    return file.dump(os, 0);
}

bool WZFile::is_directory() const
{
    return false;
}

void WZFile::set_pathname(const std::string& path)
{
    // For example, "docs\a//b.txt" is stored as "docs/a/b.txt".
    m_pathName = wz_clean_pathname(path, true);
    refresh();
}

std::string WZFile::get_filename() const
{
    return wz_filename(m_pathName);
}

int WZFile::refresh()
{
    // QFileInfo caches what it reads, so a new one is made for each refresh.
    const QFileInfo info(QString::fromStdString(m_pathName));
    if (info.exists()) {
        m_created = WZDateUtils::from_qdatetime(info.birthTime());
        m_modified = WZDateUtils::from_qdatetime(info.lastModified());
        m_size = info.size();
    } else {
        m_created.set_blank();
        m_modified.set_blank();
        m_size = 0;
    }
    return WZErrC_ok;
}

int WZFile::set_times(const WZDate& access, const WZDate& modified)
{
    // utimes() takes the access time first and the modification time second.
    struct timeval times[2];
    times[0].tv_sec = static_cast<time_t>(access.get_time_t());
    times[0].tv_usec = access.get_microsecond();
    times[1].tv_sec = static_cast<time_t>(modified.get_time_t());
    times[1].tv_usec = modified.get_microsecond();
    (void)::utimes(m_pathName.c_str(), times);
    refresh();
    return WZErrC_ok;
}
