#pragma once

#include "LibComms/cloud/wzcloudinstance.h"
#include "LibComms/cloud/wzexternaldbmerge.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// One external copy of a database on a cloud target, with the bookkeeping
// of this device's writes to it, replacements from it and merges of other
// hosts' writes.
//
// The copy reaches its target through a cloud instance built from the type
// code and the file name: 'l' the shared folder, 'g' the web drive's mirror
// folder. An iCloud copy, and one of a type code this build does not know
// (kept as read, so that a newer program finds it again), has no handle:
// it is unavailable, never has data, reads no text and writes nothing.
//
// Merge records: one per host whose copy was merged, with that copy's write
// time. A record is dropped when its host or time is missing, and by age
// (older than a week) only once the target's index, read in this run, no
// longer lists that host's copy: a host away for longer still has its copy
// counted as merged up to the recorded time, not merged whole again.
class WZExternalDB : public WZObject
{
public:
    // Target type codes.
    static constexpr int C_WebDrive = 'g';     // 103: the web drive's mirror folder
    static constexpr int C_ICloud = 'i';       // 105
    static constexpr int C_SharedFolder = 'l'; // 108
    static constexpr int C_None = 'n';         // 110
    // Target states.
    enum E_State { E_Initialising = 0, E_Unavailable, E_Downloading, E_Uploading, E_Ready };

    WZExternalDB();
    WZExternalDB(int typeCode, const std::string& fileName);
    // Copies the bookkeeping; the copy's cloud instance has no handle.
    WZExternalDB(const WZExternalDB& other);
    ~WZExternalDB() override;

    WZExternalDB& operator=(const WZExternalDB& other);
    bool operator==(const WZExternalDB& other) const;
    bool operator!=(const WZExternalDB& other) const { return !(*this == other); }
    void set_defaults(bool base);

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    static int create_wzobject(WZObject*& out, const WZObject* source);

    int get_dbtype() const { return m_dbType; }
    bool get_manual() const { return m_manual; }
    void set_manual(bool manual) { m_manual = manual; }
    const std::string& get_name() const { return m_fileName; }
    void set_dbname(const std::string& name);

    bool is_available() const;
    int get_state() const;
    bool download_in_progress() const;
    bool init_in_progress() const;
    bool upload_in_progress() const;
    bool has_data() const;
    bool can_push() const;
    // The target refused a push that waits for its next try there, and the
    // try of it now (see WZCloudInstance::push_refused).
    bool push_refused() const { return m_file.push_refused(); }
    void retry_push() { m_file.retry_push(); }
    std::string read();
    // The text with the host whose copy it is (empty: not known).
    std::string read(std::string& host);
    // Refuses the host's copy as last read: logged once ("Could not read
    // the copy of host H: why") and not read again until it changes;
    // `told`: the caller has told the user.
    void reject(const std::string& host, const std::string& why, bool told = false);
    // The host's copy as last read was taken: the host's copies that did
    // not read are over. And the hosts whose copies do not read, not told
    // yet, each with why (host, why; no host: the index that lists them),
    // which count as told from now on; and whether any copy of another host
    // or the index does not read (see WZCFile, WZCloudService::refuse_index).
    void accept(const std::string& host) { m_file.accept(host); }
    std::vector<std::pair<std::string, std::string>> take_untold_copies() { return m_file.take_untold_copies(); }
    bool has_unread_copy() const { return m_file.has_unread_copy(); }
    int write(const std::string& text);

    // The times below are stamps, as the database stamps its writes, so
    // that they order with each other; each has the clock reading of when
    // it was made beside it (given as blank or invalid: the stamp is the
    // clock's), which is what the user is shown (debug_info) and which
    // orders nothing.
    const WZDate& get_lastpushtime() const { return m_lastSyncTime; }
    const WZDate& get_lastpushclock() const { return m_lastSyncClock.is_ok() ? m_lastSyncClock : m_lastSyncTime; }
    void mark_push(const WZDate& time, const WZDate& clock = WZDate::C_Blank);
    const WZDate& get_lastreptime() const { return m_repTime; }
    const WZDate& get_lastrepclock() const { return m_repClock.is_ok() ? m_repClock : m_repTime; }
    // Records a replacement from the copy at the time.
    void mark_replace(const WZDate& time, const WZDate& clock = WZDate::C_Blank);
    WZDate get_pulltime(const std::string& host) const;
    // The clock reading of the host's write merged last (blank: none).
    WZDate get_pullclock(const std::string& host) const;
    // Records the host's write time (and the digest of its copy's text,
    // when known) as merged, with the clock reading of that write; a new
    // time without a digest forgets the old digest.
    void set_pulltime(const WZDate& time, const std::string& host, const std::string& digest = std::string(),
                      const WZDate& clock = WZDate::C_Blank);
    int get_nmerges() const { return m_merge.size(); }
    // Whether the host's copy, written at remoteWrite (the host's clock),
    // holds a write not merged yet: judged by the host's own write record,
    // never by this host's clock. A write later than the record's is new;
    // otherwise (the same second, or the host's clock set back) the digest
    // of its text tells. Only a copy under this host's own name that was
    // written at this host's last push time is this host's own write.
    bool should_pull(const WZDate& remoteWrite, const WZDate& lastPush, const std::string& host,
                     const std::string& digest = std::string()) const;
    // The digest of a copy's text that the merge records keep.
    static std::string digest_of(const std::string& text);
    bool should_push(const WZDate& time) const;

    bool get_dbwarning() const { return m_dbWarning; }
    void set_dbwarning(bool warning) { m_dbWarning = warning; }
    std::string get_details() const;
    void set_details(const std::string& text);
    // Adds the text after the details as they stand, on a line of its own.
    void add_details_line(const std::string& text);
    std::string debug_info() const;
    // The database file names the target's index lists.
    std::vector<std::string> file_list() const;
    const WZCloudInstance& get_instance() const { return m_file; }

private:
    WZExternalDBMerge* find_merge(const std::string& host) const;
    void prune_merges();

    int m_dbType;
    bool m_manual;
    std::string m_fileName;
    WZPtrArray<WZExternalDBMerge> m_merge;
    WZDate m_lastSyncTime;
    WZDate m_lastSyncClock;
    WZDate m_repTime;
    WZDate m_repClock;
    WZCloudInstance m_file;
    std::string m_details;
    bool m_dbWarning;
};

std::ostream& operator<<(std::ostream& out, const WZExternalDB& copy);
