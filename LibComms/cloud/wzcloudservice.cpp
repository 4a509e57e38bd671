#include "LibComms/cloud/wzcloudservice.h"

#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/cloud/wzicloudservice.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibComms/cloud/wztempname.h"
#include "LibComms/thread/wzmutexlocker.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibComms/web/wzwebfile.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/log/wzlog.h"

#include "LibCore/param/wzparam.h"

#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

const std::string WZCloudService::C_IndexName = "index.txt";
const std::string WZCloudService::C_CloudLog = "cloud";

namespace {

WZCloudService::WriteHook s_writeHook = nullptr;

int s_hostClashCode = get_wzerror()->allocate_code("WZErrC_CloudHostClash",
                                                   "Another device writes cloud copies under this host name.");

// Deletes a read object unless it was taken.
struct ReadObject
{
    WZObject* object = nullptr;
    ~ReadObject() { delete object; }
};

bool on_gui_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace

WZCloudService::WZCloudService()
    : m_file(true)
    , m_referenceClock(new WZReferenceClock())
    , m_indexTold(false)
    , m_clashTold(false)
{
    set_defaults(false);
}

WZCloudService::WZCloudService(const WZCloudService& other)
    : WZThread()
    , m_file(true)
    , m_referenceClock(new WZReferenceClock())
    , m_indexTold(false)
    , m_clashTold(false)
{
    set_defaults(false);
    *this = other;
}

WZCloudService::~WZCloudService()
{
    // Stop the polling thread while this object's parts still exist: it
    // sees the request at once, so it is waited for without a time limit
    // (a limit read from a clock that jumps would kill it mid-step).
    stop_thread(-1);
}

WZCloudService& WZCloudService::operator=(const WZCloudService& other)
{
    if (this != &other) {
        m_file = other.m_file;
        m_indexFile = other.m_indexFile;
        m_indexRead = other.m_indexRead;
    }
    return *this;
}

bool WZCloudService::operator==(const WZCloudService& other) const
{
    return m_file == other.m_file && m_indexFile == other.m_indexFile && m_indexRead == other.m_indexRead;
}

void WZCloudService::set_defaults(bool)
{
    m_file.clear();
    m_indexFile = index_file_name();
    m_indexRead.set_blank();
    m_host = WZApplication::get_hostname();
    m_ownWrites.clear();
    m_indexRefusals.clear();
    m_indexTold = false;
}

void WZCloudService::clear_entries()
{
    WZMutexLocker lock(&m_mutex);
    m_file.clear();
    m_indexFile.clear();
    m_indexRead.set_blank();
    m_ownWrites.clear();
    m_indexRefusals.clear();
    m_indexTold = false;
    forget_clock();
    // Another folder: the old one's clock judges no more.
    const std::string source = clock_source();
    if (!source.empty())
        m_referenceClock->forget(source);
}

std::ostream& WZCloudService::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZCloudService", os, indent);
    for (int i = 0; i < m_file.size(); ++i) {
        dump.write_heading("m_file", i);
        m_file[i]->dump(dump.get_stream(), indent + 1);
    }
    dump.add_entry("m_indexFile", m_indexFile);
    dump.add_entry("m_indexRead", wzdate_stored_text(m_indexRead));
    dump.add_entry("m_host", m_host);
    return os;
}

int WZCloudService::start()
{
    return WZ_PASS_ON(start_thread(PriorityInherit));
}

int WZCloudService::func()
{
    while (true) {
        const int ret = WZ_PASS_ON(check_thread());
        if (iswzwarn(ret))
            return ret;
        if (is_stopping())
            return WZErrC_ok;
        m_signal.wait_signal(C_PollMs, [this] { return is_stopping(); });
        if (is_stopping())
            return WZErrC_ok;
    }
}

void WZCloudService::wake_thread()
{
    // The loop looks at the stop request under the signal's lock before it
    // waits: one signal reaches it, whatever the clock.
    m_signal.send_signal();
}

bool WZCloudService::thread_running() const
{
    return is_running();
}

int WZCloudService::check_thread()
{
    WZMutexLocker lock(&m_mutex);
    return WZ_PASS_ON(index_check());
}

int WZCloudService::check_main()
{
    return WZ_PASS_ON(index_check());
}

int WZCloudService::index_check()
{
    if (m_indexFile.empty())
        m_indexFile = index_file_name();
    const WZDate modified = file_time(m_indexFile);
    if (!modified.is_ok())
        return WZErrC_ok;
    // Changed when the time differs from the one of the last read: the
    // index carries its writer's clock, which may run behind this host's.
    if (m_indexRead.is_ok() && m_indexRead == modified)
        return WZErrC_ok;
    const int ret = WZ_PASS_ON(read_index_file());
    if (iswzwarn(ret))
        return ret;
    m_indexRead = modified;
    return WZErrC_ok;
}

int WZCloudService::read_index_file()
{
    if (m_indexFile.empty() || !file_time(m_indexFile).is_ok())
        return WZErrC_ok;
    std::string text;
    if (read_file(m_indexFile, text, /*quiet=*/true) != WZErrC_ok)
        return wzwarning(WZErrC_FileCreate, wzlocation(__FILE__, __LINE__), "Could not read the index file %s",
                         m_indexFile.c_str());
    WZPtrArray<WZCFile> read(true);
    WZ_RETURN_ON_WARN(read_entries(text, read));
    const int ret = WZ_PASS_ON(merge(read));
    if (iswzwarn(ret))
        return ret;
    judge_clock();
    return WZErrC_ok;
}

std::string WZCloudService::clock_source() const
{
    return "the shared folder";
}

void WZCloudService::judge_clock() const
{
    const std::string source = clock_source();
    if (source.empty())
        return;
    const WZDate now = WZDateUtils::now();
    // This clock's writes from before it was set show nothing of it now.
    const WZDate setSince = m_referenceClock->set_since();
    // This host's newest write of each file, by its clock.
    std::map<std::string, WZDate> ours;
    for (int i = 0; i < m_file.size(); ++i)
        if (m_file[i]->get_host() == m_host && m_file[i]->get_lastwrite().is_ok())
            ours[m_file[i]->get_filename()] = m_file[i]->get_lastwrite();
    // Only a host that really writes here tells of its clock: the copy its
    // entry announces is in the folder (an entry alone, written by hand or
    // left by a device long gone, tells of none), and reads (one that does
    // not backs no stamp of it).
    const auto writes_here = [this](const WZCFile& entry) {
        return !entry.is_unread() && file_time(cloud_name(entry.get_hostfile())).is_ok();
    };
    // Each other host's newest write by its own clock: which of them judge.
    std::map<std::string, WZDate> newest;
    for (int i = 0; i < m_file.size(); ++i) {
        const WZCFile& entry = *m_file[i];
        const WZDate& written = entry.get_lastwrite();
        if (entry.get_host() != m_host && written.is_ok() && writes_here(entry))
            newest.emplace(entry.get_host(), written).first->second.set_latest(written);
    }
    const std::set<std::string> witnesses = clock_witnesses(newest, now);
    std::map<std::string, WZReferenceClock::Device> others;
    for (int i = 0; i < m_file.size(); ++i) {
        const WZCFile& entry = *m_file[i];
        const WZDate& written = entry.get_lastwrite();
        if (witnesses.count(entry.get_host()) == 0 || !written.is_ok() || !writes_here(entry))
            continue;
        const long long atMost = WZReferenceClock::micros_between(now, written);
        const auto held = others.emplace(entry.get_host(),
                                         WZReferenceClock::Device{entry.get_host(), false, 0, atMost});
        WZReferenceClock::Device& other = held.first->second;
        other.atMost = std::min(other.atMost, atMost);
        const auto own = ours.find(entry.get_filename());
        for (const auto& seen : entry.get_seen()) {
            if (seen.first != m_host || own == ours.end() || own->second < seen.second || now < seen.second
                || (setSince.is_ok() && seen.second < setSince))
                continue;
            const long long atLeast = WZReferenceClock::micros_between(seen.second, written);
            other.atLeast = other.atLeastKnown ? std::max(other.atLeast, atLeast) : atLeast;
            other.atLeastKnown = true;
        }
    }
    std::vector<WZReferenceClock::Device> devices;
    for (const auto& other : others)
        devices.push_back(other.second);
    m_referenceClock->observe_devices(source, devices);
}

WZReferenceClock& WZCloudService::reference_clock()
{
    if (m_referenceClock->identity() != clock_identity())
        restore_clock();
    return *m_referenceClock;
}

void WZCloudService::restore_clock()
{
    m_referenceClock->set_identity(clock_identity());
    m_referenceClock->restore();
}

std::set<std::string> WZCloudService::clock_witnesses(const std::map<std::string, WZDate>& newest, const WZDate& now)
{
    const WZDuration window(C_WitnessDays, 0, 0);
    const WZDuration far(C_FarYears * 365, 0, 0);
    // Whether another host's newest write lies within the window of this
    // one's.
    const auto near_another = [&](const std::string& host, const WZDate& written) {
        for (const auto& other : newest)
            if (other.first != host && written - window <= other.second && other.second <= written + window)
                return true;
        return false;
    };
    // A stamp far from this clock (decades either way, or days ahead of
    // it) with no other host's write near it may be forged or of a clock
    // that was never set: it tells nothing (see judge_clock). Where the
    // other hosts' writes lie together far from this clock, it is this
    // clock that is off, however far: they judge it.
    std::map<std::string, WZDate> trusted;
    for (const auto& host : newest) {
        const WZDate& written = host.second;
        const bool farOff = written < now - far || now + far < written || now + window < written;
        if (farOff && !near_another(host.first, written))
            continue;
        trusted.insert(host);
    }
    // Quiet: its newest write lies days before this clock and before
    // another trusted host's.
    std::set<std::string> witnesses;
    for (const auto& host : trusted) {
        const WZDate quietBefore = host.second + window;
        bool quiet = false;
        if (quietBefore < now)
            for (const auto& other : trusted)
                quiet = quiet || quietBefore < other.second;
        if (!quiet)
            witnesses.insert(host.first);
    }
    return witnesses;
}

void WZCloudService::judge_by_stamp(const std::string& copy, qint64 computerBefore, const WZDate& clock) const
{
    const std::string source = clock_source();
    if (source.empty() || !clock.is_ok())
        return;
    const QFileInfo info(QString::fromStdString(copy));
    if (!info.exists())
        return;
    const qint64 stamped = info.lastModified().toMSecsSinceEpoch();
    const qint64 computerAfter = QDateTime::currentMSecsSinceEpoch();
    const qint64 slack = static_cast<qint64>(C_OwnStampSecs) * 1000;
    if (computerBefore - slack <= stamped && stamped <= computerAfter + slack) {
        // Stamped by this computer's clock, or by one that agrees with it:
        // nothing to judge this clock by.
        m_referenceClock->forget(source);
        return;
    }
    m_referenceClock->observe(WZDateUtils::from_qdatetime(info.lastModified()), clock, source);
}

void WZCloudService::set_write_hook(WriteHook hook)
{
    s_writeHook = hook;
}

void WZCloudService::forget_clock() const
{
    const std::string source = clock_source();
    if (!source.empty())
        m_referenceClock->observe_devices(source, std::vector<WZReferenceClock::Device>());
}

int WZCloudService::read_entries(const std::string& text, WZPtrArray<WZCFile>& entries)
{
    std::istringstream in(text);
    while (true) {
        ReadObject made;
        const int ret = WZ_PASS_ON(WZObject::read_class(in, made.object, 0));
        if (iswzwarn(ret))
            return ret;
        if (ret != WZErrC_ok)
            return WZErrC_ok; // the end of the index
        if (WZCFile* entry = dynamic_cast<WZCFile*>(made.object)) {
            made.object = nullptr;
            entries.push_back(entry);
        }
    }
}

std::string WZCloudService::merge_index_text(const std::string& local, const std::string& remote)
{
    // What the merge raises is no news for the user: an index that cannot
    // be read, sorted or written takes no part.
    const int pending = get_wzerror()->get_num_pending();
    std::string merged = merge_index_entries(local, remote);
    get_wzerror()->clear_since(pending);
    return merged;
}

std::string WZCloudService::merge_index_entries(const std::string& local, const std::string& remote)
{
    WZPtrArray<WZCFile> merged(true);
    WZPtrArray<WZCFile> ours(true);
    const bool remoteRead = !iswzwarn(WZ_CATCH_VALUE(read_entries(remote, merged)));
    const bool localRead = !iswzwarn(WZ_CATCH_VALUE(read_entries(local, ours)));
    if (!remoteRead)
        return localRead ? local : remote;
    if (!localRead)
        return remote;
    bool added = false;
    for (int i = 0; i < ours.size(); ++i) {
        const WZCFile& entry = *ours[i];
        WZCFile* held = nullptr;
        for (int j = 0; j < merged.size() && held == nullptr; ++j)
            if (merged[j]->match(entry))
                held = merged[j];
        if (held == nullptr) {
            merged.push_back(new WZCFile(entry));
            added = true;
        } else if (entry.get_lastwrite().is_ok()
                   && (!held->get_lastwrite().is_ok() || held->get_lastwrite() < entry.get_lastwrite())) {
            held->update(entry);
            added = true;
        }
    }
    if (!added)
        return remote;
    if (iswzwarn(WZ_CATCH_VALUE(merged.sort(WZCFile::compare))))
        return remote;
    std::ostringstream out;
    for (int i = 0; i < merged.size(); ++i) {
        if (iswzwarn(WZ_CATCH_VALUE(merged[i]->write_class(out, 0))))
            return remote;
    }
    return out.str();
}

bool WZCloudService::safe_entry(const WZCFile& entry) const
{
    if (WZWebFile::is_plain_name(entry.get_filename()) && WZWebFile::is_plain_name(entry.get_host())
        && WZWebFile::is_plain_name(entry.get_hostfile()))
        return true;
    log("Skipped the index entry of the file \"" + entry.get_filename() + "\" from the host \"" + entry.get_host()
        + "\": not a plain name.");
    return false;
}

int WZCloudService::merge(WZPtrArray<WZCFile>& read)
{
    for (int i = 0; i < read.size(); ++i) {
        const WZCFile& entry = *read[i];
        if (!safe_entry(entry))
            continue;
        bool found = false;
        for (int j = 0; j < m_file.size() && !found; ++j) {
            if (m_file[j]->match(entry)) {
                note_host_clash(entry);
                m_file[j]->update(entry);
                found = true;
            }
        }
        if (found)
            continue;
        note_host_clash(entry);
        WZCFile* added = new WZCFile(entry);
        added->reset();
        added->set_active(false);
        m_file.push_back(added);
        const int ret = WZ_PASS_ON(m_file.sort(WZCFile::compare));
        if (iswzwarn(ret))
            return ret;
    }
    return WZErrC_ok;
}

void WZCloudService::note_host_clash(const WZCFile& read)
{
    // This host's entry as another installation wrote it after a write of
    // ours in this run; an entry of an older writer carries no
    // installation and tells nothing.
    if (read.get_host() != m_host || m_ownWrites.count(read.get_filename()) == 0)
        return;
    if (read.get_install().empty() || read.get_install() == install_id())
        return;
    if (m_clashTold)
        return;
    m_clashTold = true;
    const std::string text = "Another device also syncs as " + m_host + ".";
    log(text);
    // Told through the error chain of the user interface; the polling
    // thread and a chain already under way only log it.
    if (on_gui_thread() && !get_wzerror()->is_error()) {
        const int value = wzwarnuser(s_hostClashCode, wzlocation(__FILE__, __LINE__), "%s", text.c_str());
        wzhandle_error(value, WZErrSeverityFatal);
    }
}

int WZCloudService::write_index_file()
{
    // A send before the first check still finds its index.
    if (m_indexFile.empty())
        m_indexFile = index_file_name();
    if (m_indexFile.empty())
        return WZErrC_ok;
    std::ostringstream out;
    for (int i = 0; i < m_file.size(); ++i) {
        const int ret = WZ_PASS_ON(m_file[i]->write_class(out, 0));
        if (iswzwarn(ret))
            return ret;
    }
    if (iswzwarn(WZ_PASS_ON(write_folder_file(m_indexFile, out.str()))))
        return wzwarning(WZErrC_FileWrite, WZ_HERE, "Could not write the index file %s", m_indexFile.c_str());
    return WZErrC_ok;
}

int WZCloudService::mark_written(const std::string& fileName)
{
    WZMutexLocker lock(&m_mutex);
    if (m_indexFile.empty())
        m_indexFile = index_file_name();
    // The index may have gained entries of other hosts since it was read.
    int ret = WZ_PASS_ON(read_index_file());
    if (iswzwarn(ret))
        return ret;
    bool found = false;
    for (int i = 0; i < m_file.size(); ++i) {
        WZCFile& entry = *m_file[i];
        if (entry.match(fileName, m_host)) {
            entry.mark_changed();
            found = true;
        } else if (entry.get_filename() == fileName) {
            entry.set_active(true);
        }
    }
    if (!found) {
        m_file.push_back(new WZCFile(fileName, m_host));
        ret = WZ_PASS_ON(m_file.sort(WZCFile::compare));
        if (iswzwarn(ret))
            return ret;
    }
    m_ownWrites.insert(fileName);
    for (int i = 0; i < m_file.size(); ++i) {
        WZCFile& entry = *m_file[i];
        if (!entry.match(fileName, m_host))
            continue;
        entry.set_install(install_id());
        // What this host had seen of the others' writes of the file.
        WZCFile::Seen seen;
        for (int j = 0; j < m_file.size(); ++j) {
            const WZCFile& other = *m_file[j];
            if (other.get_filename() == fileName && other.get_host() != m_host && other.get_lastwrite().is_ok())
                seen.emplace_back(other.get_host(), other.get_lastwrite());
        }
        entry.set_seen(seen);
        // The copy's own time, so that an unchanged copy is not read back.
        const WZDate copyTime = file_time(cloud_name(entry.get_hostfile()));
        if (copyTime.is_ok())
            entry.set_lastmodified(copyTime);
    }
    ret = WZ_PASS_ON(write_index_file());
    if (iswzwarn(ret))
        return ret;
    // This host's own write is not a change to read again.
    m_indexRead = file_time(m_indexFile);
    return WZErrC_ok;
}

bool WZCloudService::has_data(const std::string& fileName)
{
    WZMutexLocker lock(&m_mutex, C_TryLockMs);
    if (!lock.is_locked())
        return false;
    if (!thread_running()) {
        // A failed check has been reported; the caller asks again at its
        // next update, and fetch passes the failure on.
        try {
            if (iswzwarn(check_main()))
                return false;
        } catch (WZErrDetails&) {
            return false;
        }
    }
    for (int i = 0; i < m_file.size(); ++i) {
        WZCFile& entry = *m_file[i];
        if (entry.get_filename() != fileName || entry.get_host() == m_host)
            continue;
        if (entry.has_data())
            return true;
        entry.set_active(true);
    }
    return false;
}

int WZCloudService::fetch(const std::string& fileName, std::string& text)
{
    std::string host;
    return WZ_PASS_ON(fetch_from(fileName, text, host));
}

int WZCloudService::fetch_from(const std::string& fileName, std::string& text, std::string& host)
{
    host.clear();
    if (!thread_running()) {
        const int ret = WZ_PASS_ON(check_main());
        if (iswzwarn(ret))
            return ret;
    }
    text.clear();
    WZMutexLocker lock(&m_mutex, C_TryLockMs);
    if (!lock.is_locked())
        return WZErrC_ok;
    for (int i = 0; i < m_file.size(); ++i) {
        WZCFile& entry = *m_file[i];
        if (entry.get_filename() != fileName)
            continue;
        text = entry.pop_data();
        if (!text.empty()) {
            host = entry.get_host();
            break;
        }
    }
    return WZErrC_ok;
}

void WZCloudService::reject_copy(const std::string& fileName, const std::string& host, const std::string& why,
                                 bool told)
{
    WZMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_file.size(); ++i)
        if (m_file[i]->match(fileName, host))
            m_file[i]->reject(why, told);
    // A copy that does not read backs no stamp of its host's clock.
    judge_clock();
}

void WZCloudService::accept_copy(const std::string& fileName, const std::string& host)
{
    WZMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_file.size(); ++i)
        if (m_file[i]->match(fileName, host))
            m_file[i]->accept();
    judge_clock();
}

void WZCloudService::refuse_copy_file(const std::string& copyName, const std::string& why)
{
    WZMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_file.size(); ++i)
        if (m_file[i]->get_hostfile() == copyName && m_file[i]->get_host() != m_host)
            m_file[i]->refuse(why);
    judge_clock();
}

void WZCloudService::refuse_index(const std::string& way, const std::string& why)
{
    WZMutexLocker lock(&m_mutex);
    m_indexRefusals[way] = why;
    log("Could not read the index of the copies: " + why);
}

void WZCloudService::accept_index(const std::string& way)
{
    WZMutexLocker lock(&m_mutex);
    if (m_indexRefusals.erase(way) == 0 || !m_indexRefusals.empty())
        return;
    m_indexTold = false;
    log("The index of the copies reads again.");
}

std::vector<std::pair<std::string, std::string>> WZCloudService::take_untold_copies(const std::string& fileName)
{
    WZMutexLocker lock(&m_mutex);
    std::vector<std::pair<std::string, std::string>> untold;
    if (!m_indexRefusals.empty() && !m_indexTold) {
        m_indexTold = true;
        untold.emplace_back(std::string(), m_indexRefusals.begin()->second);
    }
    std::string why;
    for (int i = 0; i < m_file.size(); ++i)
        if (m_file[i]->get_filename() == fileName && m_file[i]->take_untold(why))
            untold.emplace_back(m_file[i]->get_host(), why);
    return untold;
}

bool WZCloudService::has_unread_copy(const std::string& fileName)
{
    WZMutexLocker lock(&m_mutex, C_TryLockMs);
    if (!lock.is_locked())
        return false;
    if (!m_indexRefusals.empty())
        return true;
    for (int i = 0; i < m_file.size(); ++i)
        if (m_file[i]->get_filename() == fileName && m_file[i]->is_unread())
            return true;
    return false;
}

int WZCloudService::send(const std::string&, const std::string&)
{
    return WZErrC_ok;
}

int WZCloudService::write_own_copy(const std::string& fileName, const std::string& text)
{
    const std::string copy = cloud_name(WZCFile::host_filename(fileName, m_host));
    const qint64 computerBefore = QDateTime::currentMSecsSinceEpoch();
    const WZDate clock = WZDateUtils::now();
    WZ_RETURN_ON_WARN(write_folder_file(copy, text));
    if (s_writeHook != nullptr)
        s_writeHook(copy);
    judge_by_stamp(copy, computerBefore, clock);
    remove_leftovers(copy);
    WZ_RETURN_ON_WARN(mark_written(wz_filename(fileName)));
    return WZErrC_ok;
}

int WZCloudService::write_folder_file(const std::string& path, const std::string& text)
{
    note_write(path, text);
    return WZ_PASS_ON(write_file(path, text));
}

void WZCloudService::note_write(const std::string&, const std::string&)
{
}

void WZCloudService::remove_leftovers(const std::string& copy)
{
    // The temporary files of the unique names an earlier program gave them
    // ("<copy>." and six letters or digits), left by a write killed before
    // its rename. Only this host's, by their name, and only one older than
    // the copy just written by C_LeftoverAgeSecs (both times of the
    // folder's own clock): a write of another device under the same name
    // that is still in flight is never taken away.
    const QFileInfo written(QString::fromStdString(copy));
    const QDir folder = written.dir();
    const QString prefix = written.fileName() + ".";
    const QStringList names = folder.entryList(QStringList{prefix + "*"}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!WZTempName::is_earlier_of(name.toStdString(), written.fileName().toStdString()))
            continue;
        const QFileInfo leftover(folder.filePath(name));
        if (leftover.isSymLink() || leftover.lastModified().secsTo(written.lastModified()) < C_LeftoverAgeSecs)
            continue;
        const std::string path = leftover.filePath().toStdString();
        if (::unlink(path.c_str()) == 0)
            log("Removed the temporary file " + path + " of an interrupted write.");
    }
}

void WZCloudService::read_other_copies()
{
    for (int i = 0; i < m_file.size(); ++i) {
        WZCFile& entry = *m_file[i];
        // This host's own copy is never read back as news.
        if (entry.get_active() && entry.get_host() != m_host)
            (void)entry.check_read(cloud_name(entry.get_hostfile())); // an unread copy is tried again next time
    }
}

std::vector<std::string> WZCloudService::file_list()
{
    WZMutexLocker lock(&m_mutex);
    if (!thread_running()) {
        try {
            (void)check_main(); // the list shows what is held even when the check fails
        } catch (WZErrDetails&) {
        }
    }
    std::vector<std::string> names;
    for (int i = 0; i < m_file.size(); ++i) {
        const std::string& name = m_file[i]->get_filename();
        bool seen = false;
        for (const std::string& held : names)
            seen = seen || held == name;
        if (!seen)
            names.push_back(name);
    }
    return names;
}

void WZCloudService::reset_files()
{
    WZMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_file.size(); ++i)
        m_file[i]->reset();
    // The index too is read again at the next check, whose look judges
    // this clock again: unchanged, it would leave the clock unjudged (and a
    // clock that runs ahead unheld) until another host wrote.
    m_indexRead.set_blank();
    forget_clock();
}

void WZCloudService::nudge()
{
    m_signal.send_signal();
}

void WZCloudService::override_host(const std::string& host)
{
    m_host = host.empty() ? WZApplication::get_hostname() : host;
}

std::string WZCloudService::cloud_name(const std::string& name) const
{
    return name;
}

std::string WZCloudService::index_file_name() const
{
    return std::string();
}

std::string WZCloudService::clock_identity() const
{
    return index_file_name();
}

std::string WZCloudService::index_base_name(const std::string& service)
{
    const WZApplication* application = WZApplication::get_instance();
    if (application == nullptr)
        return std::string();
    return application->get_application() + "-" + service + "-" + C_IndexName;
}

std::string WZCloudService::debug_info()
{
    WZMutexLocker lock(&m_mutex);
    std::string text;
    for (const auto& refusal : m_indexRefusals)
        text += "The index of the copies was refused: " + refusal.second + "\n";
    for (int i = 0; i < m_file.size(); ++i) {
        const WZCFile& entry = *m_file[i];
        if (entry.get_host() == m_host)
            continue;
        if (!entry.get_refusal().empty())
            text += "File " + entry.get_filename() + " from " + entry.get_host()
                    + " was refused: " + entry.get_refusal() + ".\n";
        else if (entry.get_lastmodified().is_ok())
            text += "Reading " + entry.get_filename() + " from " + entry.get_host() + ", last changed at "
                    + entry.get_lastmodified().to_string("%C") + ".\n";
        else
            text += "File " + entry.get_filename() + " from " + entry.get_host() + " has not been read yet.\n";
    }
    for (int i = 0; i < m_file.size(); ++i) {
        const WZCFile& entry = *m_file[i];
        if (entry.get_host() != m_host)
            continue;
        if (entry.get_lastmodified().is_ok())
            text += "Wrote " + entry.get_filename() + " at " + entry.get_lastmodified().to_string("%C") + ".\n";
        else
            text += "Have not written to " + entry.get_filename() + " yet.\n";
    }
    return text;
}

namespace {

// Reads a regular file of at most the size cap through a descriptor opened
// without blocking and without following a last link; why says what was
// refused (empty: the file is missing).
int read_regular(const std::string& path, std::string& text, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            why = errno == ELOOP ? "it is a link" : std::strerror(errno);
        return WZErrC_FileOpen;
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
        return WZErrC_FileOpen;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "it is not a regular file";
        return WZErrC_FileOpen;
    }
    if (info.st_size > WZCloudService::C_MaxFileSize) {
        why = "it is larger than " + std::to_string(WZCloudService::C_MaxFileSize) + " bytes";
        return WZErrC_FileOpen;
    }
    std::string data;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::strerror(errno);
            return WZErrC_FileOpen;
        }
        if (got == 0)
            break;
        data.append(buffer, static_cast<size_t>(got));
        if (static_cast<long long>(data.size()) > WZCloudService::C_MaxFileSize) {
            why = "it is larger than " + std::to_string(WZCloudService::C_MaxFileSize) + " bytes";
            return WZErrC_FileOpen;
        }
    }
    // Every line ends in "\n", the last one too.
    if (!data.empty() && data.back() != '\n')
        data += '\n';
    text.swap(data);
    return WZErrC_ok;
}

std::string real_path(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return std::string();
    const std::string text(real);
    std::free(real);
    return text;
}

} // namespace

int WZCloudService::read_file(const std::string& path, std::string& text, bool quiet)
{
    text.clear();
    std::string why;
    if (read_regular(path, text, why) == WZErrC_ok)
        return WZErrC_ok;
    if (quiet)
        return WZErrC_FileOpen;
    return wzwarning(WZErrC_FileCreate, wzlocation(__FILE__, __LINE__), "Could not read the file %s", path.c_str());
}

int WZCloudService::read_copy(const std::string& path, std::string& text, std::string& why)
{
    text.clear();
    why.clear();
    const std::string real = real_path(path);
    if (real.empty()) {
        if (errno != ENOENT)
            why = std::strerror(errno);
        return WZErrC_FileOpen;
    }
    const std::string folder = real_path(wz_dirname(path));
    if (folder.empty() || wz_dirname(real) != folder + "/") {
        why = "it lies outside the shared folder";
        return WZErrC_FileOpen;
    }
    return read_regular(real, text, why);
}

std::string WZCloudService::install_id()
{
    static const std::string C_InstallTag = "CloudInstallId";
    // A store that cannot keep it (no settings file) leaves an id for this
    // run only: the same at every call, made and offered to the store once
    // (each change of a document with copies asks for it).
    static std::string s_notKept;
    std::string id = wzparam()->get_system_value(C_InstallTag);
    if (!id.empty())
        return id;
    if (!s_notKept.empty())
        return s_notKept;
    id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const int kept = WZ_CATCH_VALUE(wzparam()->set_system_value(C_InstallTag, id));
    if (iswzwarn(kept) && wzparam()->get_system_value(C_InstallTag) != id) {
        get_wzerror()->clear_last_error();
        s_notKept = id;
    }
    return id;
}

int WZCloudService::write_file(const std::string& path, const std::string& text)
{
    // Under this installation's own temporary name: a write killed before
    // its rename leaves one file, which the next write of the same file
    // removes first, instead of one more left-over per kill.
    WZWriteOptions options;
    options.tempName = WZTempName::of(path);
    return WZ_PASS_ON(wz_write_file(path, text, options));
}

WZDate WZCloudService::file_time(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    if (path.empty() || !info.exists())
        return WZDate(WZDate::C_Blank);
    return WZDateUtils::from_qdatetime(info.lastModified());
}

void WZCloudService::log(const std::string& text)
{
    (void)wzlog()->log(C_CloudLog, text); // a log that cannot be written loses the line, nothing more
}

int WZCloudService::start_services(const std::string& clientId, const std::string& clientSecret)
{
    // The web drive without a client identity reports itself unavailable;
    // a mirror folder that cannot be made is told, after the services are
    // made all the same.
    int ret = WZ_PASS_ON(WZGCloudService::check_google_dir());
    if (!iswzwarn(ret))
        ret = WZ_PASS_ON(
            WZGoogleService::instance()->initialise(WZGCloudService::google_dir(), clientId, clientSecret));
    // Its polling thread starts with it, and again after stop_services.
    WZiCloudService* icloud = WZiCloudService::instance();
    if (!icloud->is_running())
        (void)icloud->start(); // starting a thread reports nothing
    // Until the drive or a folder judges this clock, the documents it
    // serves are held back as the last run found it there (as far as it is
    // still off).
    icloud->restore_clock();
    WZGCloudService::instance()->restore_clock();
    WZLocalService::instance()->restore_clock();
    return iswzwarn(ret) ? ret : WZErrC_ok;
}

void WZCloudService::stop_services()
{
    WZiCloudService::stop_service();
}

void WZCloudService::reset_all()
{
    WZiCloudService::instance()->reset_files();
    WZGCloudService::instance()->reset_files();
    WZLocalService::instance()->reset_files();
}

void WZCloudService::nudge_all()
{
    WZiCloudService::instance()->nudge();
    WZGCloudService::instance()->nudge();
    WZLocalService::instance()->nudge();
}

int WZCloudService::lists_copy(const std::string& fileName, const std::string& host)
{
    WZMutexLocker lock(&m_mutex, C_TryLockMs);
    if (!lock.is_locked() || !m_indexRead.is_ok())
        return -1;
    for (int i = 0; i < m_file.size(); ++i) {
        if (m_file[i]->match(fileName, host))
            return 1;
    }
    return 0;
}

std::ostream& operator<<(std::ostream& os, const WZCloudService& service)
{
    return service.dump(os, 0);
}
