#pragma once

#include "LibComms/cloud/wzcfile.h"
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibComms/thread/wzcondvar.h"
#include "LibComms/thread/wzmutex.h"
#include "LibComms/thread/wzthread.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDate/date/wzdate.h"

#include <QtGlobal>

#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The base of the folder services: the index entries of one synchronised
// folder, where each host writes its own copy of a database ("host@file")
// and lists it in the folder's index file, and reads the copies of others.
//
// How the index stays sound between hosts that share no lock and no clock:
//  - A file (the index, a copy) has changed when its modification time
//    differs from the one recorded when this host last read or wrote it;
//    times of different clocks are never compared.
//  - This host rewrites the index only inside mark_written, which first
//    re-reads and merges the file, so entries other hosts added survive.
//  - A copy is announced in the index only after it was written whole.
//  - Hosts and file names read from an index become file names in the
//    folder only when they are plain names.
//  - Each read of a changed index judges this host's clock against the
//    other hosts' (judge_clock), unless the folder judges no clock.
//
// The entries are guarded by a mutex: the polling thread (when started) and
// list, write and reset take it blocking; has_data and fetch, called from
// the GUI thread, try it for 100 ms.
class WZCloudService : public WZThread
{
public:
    static const std::string C_IndexName;
    static const std::string C_CloudLog;
    // How long the GUI-side queries wait for the lock.
    static constexpr int C_TryLockMs = 100;
    // The polling thread's wait between checks.
    static constexpr int C_PollMs = 5000;
    // How recently another host must have written to judge this host's
    // clock, and how far from this clock a stamp may lie and still tell of
    // a clock with no other host's write near it (see clock_witnesses).
    static constexpr long C_WitnessDays = 3;
    static constexpr long C_FarYears = 20;
    // How far from this computer's own clock the time a folder gives a
    // write must lie to be the folder's own clock (see judge_by_stamp): a
    // folder on this computer stamps with its clock, up to the coarse
    // times some file systems keep.
    static constexpr long C_OwnStampSecs = 600;

    // For tests: runs after this host wrote its copy in the folder, with
    // the copy's path, before the time the folder gave it is read (as a
    // file server would stamp it).
    using WriteHook = void (*)(const std::string& path);
    static void set_write_hook(WriteHook hook);

    WZCloudService();
    WZCloudService(const WZCloudService& other);
    ~WZCloudService() override;

    WZCloudService& operator=(const WZCloudService& other);
    bool operator==(const WZCloudService& other) const;
    void set_defaults(bool base = true);

    std::ostream& dump(std::ostream& os, int indent) const override;

    // Starts the polling thread.
    int start();

    // The index check (re-read and merge when the index changed), with and
    // without the lock.
    virtual int check_thread();
    virtual int check_main();
    int read_index_file();
    int write_index_file();

    // True when a copy of the file written by another host holds unread
    // data; the first call for a file only marks its entries active.
    bool has_data(const std::string& fileName);
    // Hands out (moves out) the first unread data of the file.
    virtual int fetch(const std::string& fileName, std::string& text);
    // The same, with the host whose copy the text is (empty with no text).
    int fetch_from(const std::string& fileName, std::string& text, std::string& host);
    // Refuses the host's copy of the file as last handed out: logged once,
    // and that version of the copy is not handed out again (see
    // WZCFile::reject); `told`: the caller has told the user.
    void reject_copy(const std::string& fileName, const std::string& host, const std::string& why, bool told = false);
    // The caller took the host's copy of the file as last handed out: the
    // host's copies that did not read are over (see WZCFile::accept).
    void accept_copy(const std::string& fileName, const std::string& host);
    // The copy of that name in the folder ("host@file") came to it damaged
    // (see WZCFile::refuse); nothing when no entry of another host names
    // it.
    void refuse_copy_file(const std::string& copyName, const std::string& why);
    // The index did not reach the folder whole by one of its ways (`way`:
    // the index file's download, or the listing of the drive it is found
    // by), with why: what the other hosts did since it last read is not
    // here, whichever their copies. Told as a copy that does not read, once
    // an episode, which lasts until every way that failed has read again
    // (accept_index); logged at each refusal.
    void refuse_index(const std::string& way, const std::string& why);
    void accept_index(const std::string& way);
    // The hosts whose copies of the file do not read and were not told yet,
    // each with why (host, why); they count as told from now on. An index
    // that does not read comes first, as the host "" (no host is named so).
    std::vector<std::pair<std::string, std::string>> take_untold_copies(const std::string& fileName);
    // A copy of the file of another host, or the index, does not read (told
    // or not); false when the lock was not had within C_TryLockMs.
    bool has_unread_copy(const std::string& fileName);
    // Writes this host's copy; the base writes nothing.
    virtual int send(const std::string& fileName, const std::string& text);
    // Records that this host has just written its copy of the file (a base
    // name) and rewrites the index, merged with the file's current entries.
    int mark_written(const std::string& fileName);
    std::vector<std::string> file_list();
    // Whether the index, read in this run, lists the host's copy of the
    // file: 1 listed, 0 not listed, -1 not known (the index not read yet).
    int lists_copy(const std::string& fileName, const std::string& host);
    void reset_files();
    void nudge();
    // Writes as the given host (empty: this host's name).
    void override_host(const std::string& host);
    const std::string& get_host() const { return m_host; }

    virtual std::string cloud_name(const std::string& name) const;
    // What the other hosts' writes here judge this host's clock as, named
    // as the user knows the folder (WZReferenceClock::observe_devices);
    // empty for a folder that judges no clock.
    virtual std::string clock_source() const;
    // The judge of this host's clock that the service's source of witnesses
    // makes (the folder's other hosts, or the web drive for its mirror
    // folder), which the documents with copies here are placed by; its
    // own, never another source's. It follows the source as it is now (a
    // folder set since, the application named since: restore_clock). On
    // the thread that owns the settings.
    WZReferenceClock& reference_clock();
    // The judge takes the verdict an earlier run kept with this source (the
    // folder, by its index's path): at the start, and when the folder
    // changes (WZReferenceClock::restore). On the thread that owns the
    // settings.
    void restore_clock();
    virtual std::string debug_info();
    virtual std::string index_file_name() const;
    // The source's identity its clock judge keeps its verdict under (see
    // reference_clock): the index's path.
    virtual std::string clock_identity() const;
    const std::string& get_index_file() const { return m_indexFile; }

    // Reads a whole file, a "\n" after every line. Quiet: an unreadable file
    // gives the bare code WZErrC_FileOpen; otherwise the warning "Could not
    // read the file %s". Only a regular file up to C_MaxFileSize is read,
    // and it is opened without blocking (a named pipe never hangs a read).
    static int read_file(const std::string& path, std::string& text, bool quiet);
    // Reads a copy named by an index: read_file's rules, and the file must
    // lie in the folder of the path (no link followed out of it). A copy
    // that is missing gives WZErrC_FileOpen with why empty; one that is
    // refused gives WZErrC_FileOpen and the reason in why.
    static int read_copy(const std::string& path, std::string& text, std::string& why);
    // The largest copy or index that is read.
    static constexpr long long C_MaxFileSize = 64ll * 1024 * 1024;
    // A random id of this installation of the program (kept in the
    // settings), which marks this host's index entries.
    static std::string install_id();
    // Replaces a whole file through the durable write, by way of the
    // temporary file WZTempName::of(path); the warning of the durable write
    // when it fails, and the file is then unchanged.
    static int write_file(const std::string& path, const std::string& text);
    // How much older than this host's copy a temporary file of an
    // interrupted write of it must be to be removed (see write_own_copy).
    static constexpr long C_LeftoverAgeSecs = 3600;

    // The merge of two texts of an index file: every entry of either, and
    // of an entry in both the later of its two last writes (both made by
    // the clock of the host the entry names). The remote text itself when
    // the local one adds nothing to it; the local one when the remote one
    // cannot be read.
    static std::string merge_index_text(const std::string& local, const std::string& remote);

    // A file's modification time, blank when there is none; the file is
    // not opened (a named pipe would block an open).
    static WZDate file_time(const std::string& path);

    // One line in the cloud log.
    static void log(const std::string& text);

    // Sets up the web-drive service on its mirror folder with the
    // application's OAuth2 client (empty: no web drive, which the service
    // logs once; the identifier and secret are never logged), then creates
    // the folder services; this clock is held back as the last run found
    // it with each source (restore_clock). Called once, before any
    // database exists.
    static int start_services(const std::string& clientId, const std::string& clientSecret);
    // Stops the services' polling threads and waits for them to end: the
    // program's end, before the objects they read (the application) go.
    // start_services starts them again.
    static void stop_services();

    // Makes the iCloud, mirror-folder and shared-folder services forget
    // what they have read (creating them when missing), in that order, so
    // that every copy is read again.
    static void reset_all();
    // Wakes the polling thread of every service.
    static void nudge_all();

protected:
    int func() override;
    void wake_thread() override;
    // Empties the entries and the index path and read time (a new folder).
    void clear_entries();
    // The base name of the service's index, "<application>-<service>-index.txt",
    // or empty while no application is registered. A service never makes the
    // application: its polling thread runs to the program's end, also while
    // the program replaces its application or after it deleted it, and an
    // application made there would be one nothing deletes.
    static std::string index_base_name(const std::string& service);
    // Keeps only the entries that name plain files; logs the rest.
    bool safe_entry(const WZCFile& entry) const;
    // The send of a folder service: writes this host's copy of the file at
    // cloud_name of its copy name, removes the temporary files that
    // interrupted writes of it left (remove_leftovers), then announces it
    // (mark_written).
    int write_own_copy(const std::string& fileName, const std::string& text);
    // Removes the temporary files of this host's copy that writes killed
    // before their rename left under the unique names of an earlier
    // program, once they are C_LeftoverAgeSecs older than the copy.
    static void remove_leftovers(const std::string& copy);
    // Writes a file of the folder (this host's copy, the index) through
    // write_file, telling note_write first.
    int write_folder_file(const std::string& path, const std::string& text);
    // This host is about to write the text as the file at the path of its
    // folder; the base does nothing.
    virtual void note_write(const std::string& path, const std::string& text);
    // Reads the changed copies of the other hosts the entries list, each at
    // cloud_name of its copy name; a copy that cannot be read yet is tried
    // again at the next check. The caller holds the lock where it is needed.
    void read_other_copies();

    WZPtrArray<WZCFile> m_file;
    std::string m_indexFile;
    WZDate m_indexRead;
    std::string m_host;
    WZMutex m_mutex;
    WZCondVar m_signal;

private:
    // Reads the entries of an index text, appending them.
    static int read_entries(const std::string& text, WZPtrArray<WZCFile>& entries);
    // merge_index_text's merge; what it raises is left to its caller.
    static std::string merge_index_entries(const std::string& local, const std::string& remote);
    int index_check();
    int merge(WZPtrArray<WZCFile>& read);
    // Hands WZReferenceClock what the entries held show of every other
    // host's clock against this one, this clock reading now:
    //  - at most its newest write as this clock reads now (the write was
    //    made before this look, however late a share that another program
    //    keeps in step brings it);
    //  - at least, where its entry names a write of this host's as seen
    //    before its own write, the difference of the two (that write of
    //    this host was made before it). A write of this host's later than
    //    this host's newest, or than now, was made before this clock was set
    //    back, and shows nothing; nor does one made before the judge found
    //    this clock set since its last verdict (WZReferenceClock::set_since).
    // Only the stamps of the writes themselves are compared, each against
    // the clock that made it; the evidence stands in the index, so the
    // first look of a session has it. Only the hosts that wrote recently
    // judge (clock_witnesses), and only by the entries whose copy is in the
    // folder (an entry alone tells of no device that writes); one witness
    // beside hosts that are quiet judges as the one other host of a folder
    // does.
    void judge_clock() const;
    // The hosts that judge this clock, of the other hosts' newest writes
    // (each by its writer's clock), this clock reading now:
    //  - a stamp more than C_FarYears from this clock either way, or more
    //    than C_WitnessDays ahead of it, with no other host's newest write
    //    within C_WitnessDays of it, judges nothing and quiets nobody: it
    //    may be forged, or of a clock never set, and no other device's
    //    write vouches for it. Where the others' writes lie together that
    //    far from this clock, this clock is the one off: they judge it;
    //  - a host whose newest write lies more than C_WitnessDays before this
    //    clock and before the newest write of another host is quiet, no
    //    witness either way: a device left unused neither keeps a clock
    //    that runs ahead from being judged nor judges it. Against both, so
    //    that a clock far ahead still finds the others, who wrote together
    //    days before it, and one host's stamp far ahead quiets nobody.
    static std::set<std::string> clock_witnesses(const std::map<std::string, WZDate>& newest, const WZDate& now);
    // The folder judges this host's clock no more (its entries are gone).
    void forget_clock() const;
    // The folder's own clock, where it has one: a file server stamps what
    // is written with its clock, which every device trusts alike, and so
    // judges this clock as the web drive's answers do (the folder's own
    // judge observes it, as clock_source; it yields where the other
    // devices' writes say otherwise together): this host's copy, just written
    // while this clock read `clock`, against the time the folder gave it. A folder
    // stamped by this computer's own clock (read before the write and
    // after, `computerBefore` in ms since 1970), within C_OwnStampSecs,
    // has no clock of its own to judge by: what it judged before is
    // forgotten, and the devices' writes judge.
    void judge_by_stamp(const std::string& copy, qint64 computerBefore, const WZDate& clock) const;
    void note_host_clash(const WZCFile& read);
    bool thread_running() const;

    std::unique_ptr<WZReferenceClock> m_referenceClock;
    // The ways the index did not reach the folder whole, each with why
    // (see refuse_index), and whether that episode was told.
    std::map<std::string, std::string> m_indexRefusals;
    bool m_indexTold;
    // The files this host has written in this run: an index entry of this
    // host for one of them that another installation wrote tells of
    // another device under the same host name.
    std::set<std::string> m_ownWrites;
    bool m_clashTold;
};

std::ostream& operator<<(std::ostream& os, const WZCloudService& service);
