#include "LibComms/web/wzwebfile.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/textstr/wznumber.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>

#include <ostream>

namespace {

// The MD5 digest of a file's content; empty when it cannot be read.
QByteArray file_digest(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return QByteArray();
    return hash.result();
}

} // namespace

WZWebFile::WZWebFile()
{
    set_defaults(false);
}

WZWebFile::WZWebFile(const WZFile& entry)
    : WZFile(entry)
{
    set_defaults(false);
    if (m_modified.is_ok())
        note_in_step(nullptr);
}

WZWebFile::WZWebFile(const WZWebFile& other)
    : WZFile(other)
{
    set_defaults(false);
    *this = other;
}

WZWebFile::~WZWebFile() = default;

WZWebFile& WZWebFile::operator=(const WZWebFile& other)
{
    if (this != &other) {
        WZFile::operator=(other);
        m_state = other.m_state;
        m_synced = other.m_synced;
        m_syncedSize = other.m_syncedSize;
        m_syncedDigest = other.m_syncedDigest;
        m_settled = other.m_settled;
        m_pullFailed = other.m_pullFailed;
        m_remoteModified = other.m_remoteModified;
        m_id = other.m_id;
    }
    return *this;
}

bool WZWebFile::operator==(const WZWebFile& other) const
{
    return WZFile::operator==(other) && m_state == other.m_state && m_synced == other.m_synced
           && m_remoteModified == other.m_remoteModified && m_id == other.m_id;
}

void WZWebFile::set_defaults(bool base)
{
    if (base)
        WZFile::set_defaults(true);
    m_state = E_InStep;
    m_synced = m_modified;
    m_syncedSize = m_size;
    m_syncedDigest.clear();
    m_settled = false;
    m_pullFailed = false;
    m_remoteModified.set_blank();
    m_id.clear();
}

std::ostream& WZWebFile::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZWebFile", os, indent);
    dump.add_entry("m_state", wz_int_to_string(m_state));
    dump.add_entry("m_id", m_id);
    dump.write_heading("Base Class");
    WZFile::dump(dump.get_stream(), indent + 1);
    return os;
}

int WZWebFile::update(const WZFile& entry, bool force, const WZDate& lastSync)
{
    WZFile::operator=(entry);
    if (!m_synced.is_ok() && lastSync.is_ok())
        m_synced = lastSync;
    const bool changed = m_synced.is_ok() && m_modified.is_ok() && !same_as_in_step();
    if (changed || force) {
        m_state = E_NeedsPush;
        note_in_step(nullptr);
    } else if (m_state == E_Remove) {
        m_state = E_InStep;
    }
    return WZErrC_ok;
}

int WZWebFile::update_remote(const std::string& id, const WZDate& modified)
{
    m_id = id;
    if (!m_modified.is_ok()) {
        m_remoteModified = modified;
        m_state = E_NeedsPull;
        return WZErrC_ok;
    }
    if (m_remoteModified.is_ok()) {
        if (modified != m_remoteModified) {
            m_remoteModified = modified;
            m_state = E_NeedsPull;
            m_pullFailed = false;
        }
        return WZErrC_ok;
    }
    m_remoteModified = modified;
    const bool localWaits = m_state == E_NeedsPush || m_state == E_Uploading;
    if (!localWaits && modified.is_ok() && modified != m_modified)
        m_state = E_NeedsPull;
    return WZErrC_ok;
}

void WZWebFile::set_remove(bool on)
{
    if (on && m_state == E_InStep)
        m_state = E_Remove;
    else if (!on && m_state == E_Remove)
        m_state = E_InStep;
}

void WZWebFile::mark_pushed(const WZDate& pushedTime)
{
    m_state = E_InStep;
    m_remoteModified = pushedTime;
}

int WZWebFile::start_pull()
{
    m_state = E_Downloading;
    return WZErrC_ok;
}

void WZWebFile::note_in_step(const QByteArray* content)
{
    m_synced = m_modified;
    m_syncedSize = m_size;
    m_syncedDigest = content != nullptr ? QCryptographicHash::hash(*content, QCryptographicHash::Md5)
                                        : file_digest(m_pathName);
    m_settled = false;
}

bool WZWebFile::same_as_in_step()
{
    if (m_modified != m_synced || m_size != m_syncedSize)
        return false;
    if (m_settled || m_syncedDigest.isEmpty())
        return true;
    const QByteArray digest = file_digest(m_pathName);
    if (digest.isEmpty())
        return true; // unreadable now: looked at again by the next scan
    if (digest != m_syncedDigest)
        return false;
    // File times come from the computer's own clock, not the program's.
    m_settled = QDateTime::currentSecsSinceEpoch() > m_modified.get_time_t() + 1;
    return true;
}

WZDate WZWebFile::push_time() const
{
    if (m_remoteModified.is_ok() && m_modified.is_ok() && !(m_remoteModified < m_modified))
        return m_remoteModified + WZDuration(1);
    return m_modified;
}

bool WZWebFile::is_plain_name(const std::string& name)
{
    return !name.empty() && name.size() <= C_MaxNameBytes && name != "." && name != ".."
           && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

int WZWebFile::complete_pull(const QByteArray& content)
{
    const int ret = WZ_PASS_ON(wz_write_file(m_pathName, std::string(content.constData(), content.size())));
    if (iswzwarn(ret)) {
        restore_pull();
        return ret;
    }
    m_state = E_InStep;
    m_pullFailed = false;
    const int timed = WZ_PASS_ON(set_times(m_created.is_ok() ? m_created : m_remoteModified, m_remoteModified));
    if (iswzwarn(timed))
        return timed;
    note_in_step(&content);
    return WZErrC_ok;
}
