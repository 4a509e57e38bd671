#include "LibComms/web/wzwebfile.h"

#include "LibComms/cloud/wzcloudservice.h"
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
        m_pushFailed = other.m_pushFailed;
        m_unknown = other.m_unknown;
        m_sending = other.m_sending;
        m_merges = other.m_merges;
        m_driveDigest = other.m_driveDigest;
        m_listedDigest = other.m_listedDigest;
        m_damaged = other.m_damaged;
        m_damagedDigest = other.m_damagedDigest;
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
    m_pushFailed = false;
    m_unknown = false;
    m_sending = E_SendAnyChange;
    m_merges = false;
    m_driveDigest.clear();
    m_listedDigest.clear();
    m_damaged = false;
    m_damagedDigest.clear();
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

int WZWebFile::update(const WZFile& entry, bool force, const QByteArray& written)
{
    WZFile::operator=(entry);
    bool changed = false;
    if (m_modified.is_ok()) {
        // A file never in step here (made for a listing) has changed when
        // its content is not the one recorded.
        changed = m_synced.is_ok() ? !same_as_in_step()
                                   : m_syncedDigest.isEmpty() || file_digest(m_pathName) != m_syncedDigest;
    }
    if (!changed && !force) {
        if (m_state == E_Remove)
            m_state = E_InStep;
        return WZErrC_ok;
    }
    note_in_step(nullptr);
    if (force || sends(written)) {
        // A merged file coming down takes this change in when it is
        // merged, and is sent then.
        if (m_state != E_Downloading || !m_merges)
            m_state = E_NeedsPush;
        return WZErrC_ok;
    }
    // Not a write of this host's to send (a folder put back, a file of
    // another host): the drive's version is taken again, when the drive
    // has one; a push already under way is left to end.
    if (m_state == E_Uploading || m_state == E_Downloading)
        return WZErrC_ok;
    const bool onDrive = !m_id.empty() || !m_driveDigest.isEmpty() || m_remoteModified.is_ok();
    m_state = onDrive ? E_NeedsPull : E_InStep;
    return WZErrC_ok;
}

bool WZWebFile::sends(const QByteArray& written) const
{
    switch (m_sending) {
    case E_SendAnyChange:
        return true;
    case E_SendWritten:
        return !written.isEmpty() && written == m_syncedDigest;
    case E_SendNothing:
        break;
    }
    return false;
}

int WZWebFile::update_remote(const std::string& id, const WZDate& modified, const std::string& md5)
{
    m_id = id;
    m_unknown = false;
    const QByteArray drive = QByteArray::fromHex(QByteArray::fromStdString(md5));
    m_listedDigest = drive;
    // The download under way brings the drive's version; one newer still
    // is told by the next listing after it.
    if (m_state == E_Downloading)
        return WZErrC_ok;
    // The drive holds the content this host has: in step, whatever the
    // times say (a push that got up before the program ended, a pull of
    // a content written here as well); not a push of this run that failed,
    // whose time may not have reached the drive.
    const bool settled = m_state == E_InStep || (m_state == E_NeedsPush && !m_pushFailed) || m_state == E_NeedsPull;
    if (!drive.isEmpty() && m_modified.is_ok() && settled && !m_syncedDigest.isEmpty() && m_syncedDigest == drive) {
        m_remoteModified = modified;
        m_driveDigest = drive;
        m_state = E_InStep;
        m_pullFailed = false;
        return WZErrC_ok;
    }
    if (!m_modified.is_ok()) {
        m_remoteModified = modified;
        m_driveDigest.clear();
        m_state = E_NeedsPull;
        return WZErrC_ok;
    }
    const bool localWaits = m_state == E_NeedsPush || m_state == E_Uploading;
    // The drive's version against the one of the last step: its digest,
    // else its time (a listing without digests, a step without one).
    bool known = false;
    bool changed = false;
    if (!drive.isEmpty() && !m_driveDigest.isEmpty()) {
        known = true;
        changed = drive != m_driveDigest;
    } else if (m_remoteModified.is_ok()) {
        known = true;
        changed = modified != m_remoteModified;
    }
    if (known) {
        if (changed) {
            m_remoteModified = modified;
            // A write of this host's own file waiting for its push is newer
            // than anything the drive holds of it; a merged file takes the
            // drive's version in first, and an upload under way ends first.
            // A download that failed stays marked so until one comes down:
            // it is tried again after the service's wait, not at once.
            if (m_state != E_Uploading && !(localWaits && m_sending == E_SendWritten && !m_merges))
                m_state = E_NeedsPull;
        }
        return WZErrC_ok;
    }
    m_remoteModified = modified;
    // Not seen on the drive before (an unknown file of an earlier build
    // among them): in step when the drive has the time this host gave it
    // or took from it (one value, not two clocks); else the drive's copy
    // is taken once.
    if (!localWaits && modified.is_ok() && modified != m_modified)
        m_state = E_NeedsPull;
    return WZErrC_ok;
}

void WZWebFile::resume(const Record& record)
{
    m_unknown = false;
    m_id = record.id;
    m_remoteModified = record.remote;
    // The recorded content is the drive's only when the drive had the file.
    m_driveDigest = record.id.empty() ? QByteArray() : record.digest;
    if (m_syncedDigest.isEmpty()) {
        m_unknown = true; // unreadable now: the listing decides
        return;
    }
    if (!record.digest.isEmpty() && m_syncedDigest == record.digest)
        return;
    if (sends(record.written))
        m_state = E_NeedsPush;
    else if (!m_driveDigest.isEmpty())
        m_state = E_NeedsPull; // put back or changed by another program
    else
        m_unknown = true; // only a note of a write: the listing decides
}

bool WZWebFile::record(Record& out) const
{
    if (m_state != E_InStep || m_unknown || m_syncedDigest.isEmpty() || !m_modified.is_ok())
        return false;
    out.id = m_id;
    out.digest = m_syncedDigest;
    out.remote = m_remoteModified;
    return true;
}

void WZWebFile::not_listed()
{
    if (!m_unknown)
        return;
    m_unknown = false;
    // New to the drive: sent, unless it is not this host's to send.
    if (m_modified.is_ok() && m_state == E_InStep && m_sending != E_SendNothing)
        m_state = E_NeedsPush;
}

void WZWebFile::set_remove(bool on)
{
    if (on && m_state == E_InStep)
        m_state = E_Remove;
    else if (!on && m_state == E_Remove)
        m_state = E_InStep;
}

void WZWebFile::mark_pushed(const WZDate& pushedTime, const QByteArray& sentDigest)
{
    m_state = E_InStep;
    m_unknown = false;
    m_pushFailed = false;
    m_remoteModified = pushedTime;
    m_driveDigest = sentDigest.isEmpty() ? m_syncedDigest : sentDigest;
}

bool WZWebFile::damaged_again(const QByteArray& version)
{
    const bool again = m_damaged && m_damagedDigest == version;
    m_damaged = true;
    m_damagedDigest = version;
    return again;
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

int WZWebFile::complete_pull(const QByteArray& content, const QByteArray* merged)
{
    // Through this installation's own temporary name: a write killed
    // before its rename leaves one file, which the next write removes, and
    // which the scan never takes for a file of its own.
    const QByteArray& text = merged != nullptr ? *merged : content;
    const int ret = WZ_PASS_ON(WZCloudService::write_file(m_pathName, std::string(text.constData(), text.size())));
    if (iswzwarn(ret)) {
        restore_pull();
        return ret;
    }
    m_state = merged != nullptr && *merged != content ? E_NeedsPush : E_InStep;
    m_pullFailed = false;
    m_damaged = false;
    m_driveDigest = QCryptographicHash::hash(content, QCryptographicHash::Md5);
    const int timed = WZ_PASS_ON(set_times(m_created.is_ok() ? m_created : m_remoteModified, m_remoteModified));
    if (iswzwarn(timed))
        return timed;
    note_in_step(&text);
    return WZErrC_ok;
}
