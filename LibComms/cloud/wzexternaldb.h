#pragma once

#include "LibComms/cloud/wzexternaldbmerge.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>

// One external copy of a database on a cloud target, with the bookkeeping
// of this device's writes to it, replacements from it and merges of other
// hosts' writes.
//
// This build has no cloud targets yet: a copy has no cloud file handle, so
// its target is never available, it never has data, reads give no text and
// writes write nothing. The stored bookkeeping (with the pruning of merge
// records older than a week) and its decisions are complete.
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
    std::string read() const;
    int write(const std::string& text);

    const WZDate& get_lastpushtime() const { return m_lastSyncTime; }
    void mark_push(const WZDate& time);
    const WZDate& get_lastreptime() const { return m_repTime; }
    void mark_replace();
    WZDate get_pulltime(const std::string& host) const;
    void set_pulltime(const WZDate& time, const std::string& host);
    int get_nmerges() const { return m_merge.size(); }
    bool should_pull(const WZDate& remoteWrite, const WZDate& lastPush, const std::string& host) const;
    bool should_push(const WZDate& time) const;

    bool get_dbwarning() const { return m_dbWarning; }
    void set_dbwarning(bool warning) { m_dbWarning = warning; }
    std::string get_details() const;
    void set_details(const std::string& text);
    std::string debug_info() const;

private:
    static int valid_type(int typeCode);
    std::string target_name() const;
    WZExternalDBMerge* find_merge(const std::string& host) const;
    void prune_merges();

    int m_dbType;
    bool m_manual;
    std::string m_fileName;
    WZPtrArray<WZExternalDBMerge> m_merge;
    WZDate m_lastSyncTime;
    WZDate m_repTime;
    std::string m_details;
    bool m_dbWarning;
};

std::ostream& operator<<(std::ostream& out, const WZExternalDB& copy);
