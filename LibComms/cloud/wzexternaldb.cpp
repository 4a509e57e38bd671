/*
 * Keeps the sync record of one database with one cloud target: the last write, the last complete
 * reload, and for each host the time and digest of the copy last merged. Transfers go through the
 * m_file handle; the decisions are made from the record. Incoming data passes has_data, read and
 * should_pull, and set_pulltime then notes the merge; outgoing data passes can_push, should_push
 * and write, and mark_push then notes the write. Nothing here chains these steps: read and write
 * leave the record as it was, so the caller must mark each success. The decisions compare stamps,
 * while the clock kept beside each stamp takes no part in them.
 */
#include "LibComms/cloud/wzexternaldb.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"
#include "LibObject/object/wzsrlobjectarray.h"

#include <QCryptographicHash>

#include <ostream>
#include <sstream>

namespace {

// Must stay above s_externalDBRegister: statics of one source file are initialised in the order
// they are declared, and the registration reads this name.
const std::string C_ExternalDBClassName = "WZExternalDB";
const std::string C_NoMergeData = "No new data to merge.";
WZObjectPreReg s_externalDBRegister(C_ExternalDBClassName, WZExternalDB::create_wzobject);

std::string stored(const WZDate& date)
{
    std::ostringstream text;
    text << date;
    return text.str();
}

} // namespace

WZExternalDB::WZExternalDB()
{
    set_defaults(false);
}

WZExternalDB::WZExternalDB(int typeCode, const std::string& fileName)
{
    // Defaults come first because they clear the type and file name, which are then set from the
    // arguments and passed on to the handle.
    set_defaults(false);
    m_dbType = typeCode;
    m_fileName = fileName;
    (void)m_file.set_file(WZCloudInstance::to_file_type(m_dbType), m_fileName); // always ok
}

WZExternalDB::WZExternalDB(const WZExternalDB& other)
    : WZObject(other)
{
    // The base part was already copied by the initialiser, so only this class's own members are
    // reset here; passing true would reset the base again.
    set_defaults(false);
    *this = other;
}

WZExternalDB::~WZExternalDB() = default;

WZExternalDB& WZExternalDB::operator=(const WZExternalDB& other)
{
    if (this != &other) {
        WZObject::operator=(other);
        m_dbType = other.m_dbType;
        m_manual = other.m_manual;
        m_fileName = other.m_fileName;
        // The records are duplicated, so a later set_pulltime or prune_merges on one object leaves
        // the other's records alone.
        m_merge = other.m_merge; // owning: deep copies
        m_lastSyncTime = other.m_lastSyncTime;
        m_lastSyncClock = other.m_lastSyncClock;
        m_repTime = other.m_repTime;
        m_repClock = other.m_repClock;
        m_details = other.m_details;
        m_dbWarning = other.m_dbWarning;
    }
    return *this;
}

// Merge records are compared by position, so the same records in another order count as different.
// The size test comes first because the loop indexes both arrays by the size of one.
bool WZExternalDB::operator==(const WZExternalDB& other) const
{
    if (!WZObject::operator==(other) || m_merge.size() != other.m_merge.size())
        return false;
    for (int i = 0; i < m_merge.size(); ++i) {
        if (!(*m_merge[i] == *other.m_merge[i]))
            return false;
    }
    return m_dbType == other.m_dbType && m_manual == other.m_manual && m_fileName == other.m_fileName
           && m_lastSyncTime == other.m_lastSyncTime && m_lastSyncClock == other.m_lastSyncClock
           && m_repTime == other.m_repTime && m_repClock == other.m_repClock && m_details == other.m_details
           && m_dbWarning == other.m_dbWarning;
}

void WZExternalDB::set_defaults(bool base)
{
    if (base)
        WZObject::set_defaults(true);
    m_dbType = C_None;
    m_manual = false;
    m_fileName.clear();
    m_merge.clear();
    // The two stamps start invalid, and should_push refuses while either is; a fresh record
    // therefore allows no push until both a reload and a write have been marked.
    m_lastSyncTime.set_invalid();
    m_lastSyncClock.set_blank();
    m_repTime.set_invalid();
    m_repClock.set_blank();
    m_details = C_NoMergeData;
    m_dbWarning = false;
    register_wzobject();
}

int WZExternalDB::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZExternalDB>(out, source, C_ExternalDBClassName.c_str());
}

void WZExternalDB::register_wzobject()
{
    register_objectname(C_ExternalDBClassName, create_wzobject);
}

// One routine serves both directions, and the stream that is not null decides which. A warning
// ends it at once, so after a failed read the later fields keep their earlier values and the
// handle is not set from what was read.
int WZExternalDB::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    // Saving drops outdated merge records from the object itself, not just from the output.
    if (out != nullptr)
        prune_merges();
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "dbType", WZSrlValue<int>(m_dbType)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "manual", WZSrlValue<bool>(m_manual)));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "fileName", m_fileName, true));
    WZ_RETURN_ON_WARN(serialise_object(in, out, prefix, "merge", WZSrlObjectArray<WZExternalDBMerge>(m_merge, flags)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "lastSyncTime", WZSrlValue<WZDate>(m_lastSyncTime)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "repTime", WZSrlValue<WZDate>(m_repTime)));
    // Only a clock that is not the stamp is stored.
    WZ_RETURN_ON_WARN(
        serialise_value(in, out, prefix, "lastSyncClock", WZSrlValue<WZDate>(m_lastSyncClock, WZDate::C_Blank)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "repClock", WZSrlValue<WZDate>(m_repClock, WZDate::C_Blank)));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "WZObject", flags));
    if (in != nullptr) {
        // An unknown type code stays as read, with no handle.
        (void)m_file.set_file(WZCloudInstance::to_file_type(m_dbType), m_fileName); // always ok
        // Has to follow set_file, since pruning asks the handle whether the target's index still
        // lists a host.
        prune_merges();
    }
    return WZErrC_ok;
}

void WZExternalDB::prune_merges()
{
    // Records without a host or a valid time go. One older than a week goes
    // only when the target's index, read in this run, no longer lists that
    // host's copy: until then the host may come back, and forgetting it
    // would merge its stale copy whole, bringing back what was deleted.
    const WZDate cutOff = WZDateUtils::now() - WZDuration(7L * WZDate::C_DaySecs);
    // Runs backwards so that a removal shifts only entries already visited.
    for (int i = m_merge.size() - 1; i >= 0; --i) {
        // With a record 8 days old, an answer of 0 from lists_copy removes it, while 1 (listed) or
        // -1 (index not read yet) keeps it. A record 6 days old stays without the index being
        // asked.
        const WZExternalDBMerge* merge = m_merge[i];
        if (merge == nullptr || !merge->get_write().is_ok() || merge->get_host().empty())
            m_merge.remove(i);
        else if (merge->get_write() < cutOff && m_file.lists_copy(merge->get_host()) == 0)
            m_merge.remove(i);
    }
}

void WZExternalDB::set_dbname(const std::string& name)
{
    // Only the web drive and iCloud name their files after the database; a
    // shared-folder copy keeps the name it was created with.
    if (!WZCloudInstance::filename_based(m_dbType))
        return;
    // The stored name and the handle's name change together; the stored one is what serialise
    // writes and later sets the handle from.
    m_fileName = name;
    m_file.set_filename(name);
}

bool WZExternalDB::is_available() const
{
    return m_file.is_available();
}

int WZExternalDB::get_state() const
{
    return m_file.get_state();
}

bool WZExternalDB::init_in_progress() const
{
    return m_file.init_in_progress();
}

bool WZExternalDB::download_in_progress() const
{
    return m_file.download_in_progress();
}

bool WZExternalDB::upload_in_progress() const
{
    return m_file.upload_in_progress();
}

bool WZExternalDB::has_data() const
{
    return !m_fileName.empty() && m_file.has_new_data();
}

bool WZExternalDB::can_push() const
{
    // Tells only whether the target can take a write now. Whether there is anything newer to write
    // is should_push's question, and m_manual has no say in either.
    return is_available() && !m_file.push_waits() && !init_in_progress() && !m_dbWarning && !m_fileName.empty();
}

std::string WZExternalDB::read()
{
    return m_file.read();
}

// The host handed back is the key that reject, should_pull and set_pulltime take, so a caller that
// means to record or refuse the copy needs this form.
std::string WZExternalDB::read(std::string& host)
{
    return m_file.read(host);
}

// Leaves the merge records alone: what was last merged from this host still stands, and a later
// copy is judged against it.
void WZExternalDB::reject(const std::string& host, const std::string& why, bool told)
{
    m_file.reject(host, why, told);
}

int WZExternalDB::write(const std::string& text)
{
    // Every code that is not a warning becomes WZErrC_ok, so callers need not tell apart different
    // kinds of success.
    const int ret = WZ_PASS_ON(m_file.write(text));
    return iswzwarn(ret) ? ret : WZErrC_ok;
}

std::vector<std::string> WZExternalDB::file_list() const
{
    return m_file.file_list();
}

// Call after a write that succeeded: from then on should_push refuses data that is not later than
// this stamp.
void WZExternalDB::mark_push(const WZDate& time, const WZDate& clock)
{
    m_lastSyncTime = time;
    m_lastSyncClock = WZExternalDBMerge::clock_beside(time, clock);
}

void WZExternalDB::mark_replace(const WZDate& time, const WZDate& clock)
{
    m_repTime = time;
    m_repClock = WZExternalDBMerge::clock_beside(time, clock);
}

// The pointer is borrowed from m_merge and dies when prune_merges removes the record, which a save
// can do, so don't keep it. It is not const although the method is, because set_pulltime changes
// the record through it.
WZExternalDBMerge* WZExternalDB::find_merge(const std::string& host) const
{
    for (int i = 0; i < m_merge.size(); ++i) {
        if (m_merge[i] != nullptr && m_merge[i]->get_host() == host)
            return m_merge[i];
    }
    return nullptr;
}

// A host never merged gives a blank date, not an error, so callers must be ready for one.
WZDate WZExternalDB::get_pulltime(const std::string& host) const
{
    const WZExternalDBMerge* merge = find_merge(host);
    return merge != nullptr ? merge->get_write() : WZDateUtils::blank_date();
}

WZDate WZExternalDB::get_pullclock(const std::string& host) const
{
    const WZExternalDBMerge* merge = find_merge(host);
    return merge != nullptr ? merge->get_write_clock() : WZDateUtils::blank_date();
}

void WZExternalDB::set_pulltime(const WZDate& time, const std::string& host, const std::string& digest,
                                const WZDate& clock)
{
    WZExternalDBMerge* merge = find_merge(host);
    if (merge == nullptr) {
        // m_merge owns the new record from the push_back on.
        merge = new WZExternalDBMerge(host, time);
        m_merge.push_back(merge);
    } else if (!(merge->get_write() == time)) {
        // The old digest belongs to the text merged at the old time, so a new time discards it.
        // This has to be tested before set_write replaces that time. With an unchanged time and no
        // digest given, the old one stays.
        merge->set_digest(std::string());
    }
    merge->set_write(time, clock);
    if (!digest.empty())
        merge->set_digest(digest);
}

bool WZExternalDB::should_pull(const WZDate& remoteWrite, const WZDate& lastPush, const std::string& host,
                               const std::string& digest) const
{
    if (!remoteWrite.is_ok())
        return false;
    // This host's own last write holds nothing to merge. Under the same host name but with another
    // time, the copy is judged like any other, as it may come from elsewhere.
    if (host == WZApplication::get_hostname() && remoteWrite == lastPush)
        return false;
    const WZExternalDBMerge* merge = find_merge(host);
    if (merge == nullptr || !merge->get_write().is_ok())
        return true;
    // Say the record holds 10:00 and digest "a". A copy of 10:05 is pulled whatever its digest.
    // One of 10:00 or 09:55 is pulled with digest "b", but not with "a" or with no digest.
    if (remoteWrite > merge->get_write())
        return true;
    // The times do not order the writes (a second write in the same second,
    // or one made after the host's clock was set back): the copy was merged
    // only when its text is the one merged. A record kept without a digest
    // (by an older program) cannot tell, so the copy is merged once more.
    return !digest.empty() && digest != merge->get_digest();
}

// Gives 32 lowercase hex digits over the exact bytes, so even a changed line ending counts as a
// new text. The digest only detects change. With another hash, no digest already recorded would
// match, and copies already merged would be merged again.
std::string WZExternalDB::digest_of(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

bool WZExternalDB::should_push(const WZDate& time) const
{
    // Strictly later than both stamps: after a reload at 10:00 and a write at 10:05, a change of
    // 10:03 or 10:05 is not pushed, one of 10:06 is. Without a complete reload on record nothing
    // is pushed, so the target's data is taken in before it is overwritten.
    return time.is_ok() && m_repTime.is_ok() && m_lastSyncTime.is_ok() && time > m_repTime && time > m_lastSyncTime;
}

std::string WZExternalDB::get_details() const
{
    return m_file.get_name() + "\n\n" + m_details;
}

void WZExternalDB::set_details(const std::string& text)
{
    // An empty text is ignored, so the previous details stay on show.
    if (!text.empty())
        m_details = text;
}

void WZExternalDB::add_details_line(const std::string& text)
{
    // Closes an unfinished last line first: "No new data to merge." plus "x" becomes two lines,
    // each ended by a newline.
    if (!m_details.empty() && m_details.back() != '\n')
        m_details += '\n';
    m_details += text + "\n";
}

std::string WZExternalDB::debug_info() const
{
    const std::string target = m_file.get_name();
    std::string text;
    // The stamp decides whether there is a time to report, but the clock reading is what gets
    // printed.
    if (m_repTime.is_ok())
        text += "Complete reload from " + target + ": " + get_lastrepclock().to_string("%C") + ".\n";
    else
        text += "No complete reload from " + target + " yet.\n";
    for (int i = 0; i < m_merge.size(); ++i)
        text += "Last merge from " + m_merge[i]->get_host() + ": " + m_merge[i]->get_write_clock().to_string("%C")
                + ".\n";
    if (m_lastSyncTime.is_ok())
        text += "Last write to " + target + ": " + get_lastpushclock().to_string("%C") + ".\n";
    else
        text += "No write to " + target + " yet.\n";
    return text + m_file.debug_info() + "\n";
}

void WZExternalDB::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZExternalDB", out, indent);
    dump.add_entry("m_dbType", wz_int_to_string(m_dbType));
    dump.add_entry("m_manual", wz_bool_to_string(m_manual));
    dump.add_entry("m_fileName", m_fileName);
    // Stamps and clocks are dumped separately as they are held, so a clock left blank shows as
    // such, unlike in debug_info.
    dump.add_entry("m_lastSyncTime", stored(m_lastSyncTime));
    dump.add_entry("m_lastSyncClock", stored(m_lastSyncClock));
    dump.add_entry("m_repTime", stored(m_repTime));
    dump.add_entry("m_repClock", stored(m_repClock));
    dump.write_heading("m_file");
    m_file.dump(dump.get_stream(), indent + 1);
    dump.add_entry("m_details", m_details);
    dump.add_entry("m_dbWarning", wz_bool_to_string(m_dbWarning));
    for (int i = 0; i < m_merge.size(); ++i) {
        dump.write_heading("m_merge", i);
        m_merge[i]->dump(dump.get_stream(), indent + 1);
    }
}

std::ostream& operator<<(std::ostream& out, const WZExternalDB& copy)
{
    copy.dump(out, 0);
    return out;
}
