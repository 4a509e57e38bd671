#pragma once

#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// One entry of a cloud index file: a database file as written by one host,
// with that host's last write and expiry (the stored part, shared between
// hosts), and this host's reading of that host's copy.
//
// Index file: one block per entry, "{WZCFile", "!f!<file>", "!h!<host>",
// "!w!<last write>", "!e!<expiry>", "!i!<installation>" (only when known),
// "!t!<last write> <host>" for each other host's entry of the file its
// writer had seen when it wrote, any lines the reader did not take, "}".
// The installation is a random id of the program's installation that wrote
// the entry, so that two devices under one host name can be told apart; an
// older writer leaves it out. The writes seen tell how the writer's clock
// stands against the others' (a write seen was made before the writer's
// own): see WZCloudService::judge_clock. An older writer leaves them out,
// and keeps an entry's lines as it read them when it rewrites the index:
// an entry may name writes it had seen before an older last write, never
// later ones.
class WZCFile : public WZObject
{
public:
    WZCFile();
    // A new entry of this host's write now (see mark_changed).
    WZCFile(const std::string& fileName, const std::string& host);
    WZCFile(const WZCFile& other);
    ~WZCFile() override;

    WZCFile& operator=(const WZCFile& other);
    bool operator==(const WZCFile& other) const;
    void set_defaults(bool base = true);

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    static int create_wzobject(WZObject*& out, const WZObject* source);

    // The host, "@" and the base name of the file name.
    static std::string host_filename(const std::string& fileName, const std::string& host);
    // Sort order of entry lists: 1 when a belongs after b (host first, then
    // file name, bytewise), else 0.
    static int compare(const WZCFile& a, const WZCFile& b);

    bool match(const WZCFile& other) const;
    bool match(const std::string& fileName, const std::string& host) const;
    // Takes the other entry's last write, expiry, installation and the
    // writes it had seen.
    void update(const WZCFile& other);
    // Records a write by this host now: the write, read and copy times
    // become now, the expiry a week on, and the entry is active.
    int mark_changed();
    // Forgets what was read; the stored fields and the active flag stay.
    void reset();

    // Reads the copy at path into the entry's data when its modification
    // time differs from the one recorded at the last good read (times of
    // another host's clock are never compared with this host's). A copy
    // whose time or size changes while it is read (another program is
    // still writing it) counts as not read: no data, nothing recorded, so
    // it is read again at the next check. A copy that is no regular file
    // of the folder, or too large, is rejected (see reject). Returns
    // WZErrC_ok either way.
    int check_read(const std::string& path);
    // Refuses the copy as last read (or as found by check_read): logs
    // "Could not read the copy of host H: why" and reads this version of
    // the file no more, also after a reset; a change of the file (its time
    // or size) is read again. `told`: the caller has told the user.
    void reject(const std::string& why, bool told = false);
    // Refuses a copy of the host that never reached the folder whole (its
    // download came cut short or changed): logged and told as reject's,
    // with no version of the file to pass over.
    void refuse(const std::string& why);
    // Why the copy as last found was refused; empty when it was not.
    const std::string& get_refusal() const { return m_refusal; }

    // The copies of the host that do not read, told once: a refused copy
    // opens an episode, which lasts until the reader takes a copy of the
    // host (accept), however many copies it refuses meanwhile. What was
    // done on the host since its last copy that read is not here while the
    // episode lasts.
    void accept();
    bool is_unread() const { return m_unread; }
    // An episode not told yet: marks it told and gives why; false when
    // there is none.
    bool take_untold(std::string& why);
    bool has_data() const { return !m_data.empty(); }
    // Marks the entry active and moves its data out.
    std::string pop_data();

    const std::string& get_filename() const { return m_fileName; }
    const std::string& get_host() const { return m_host; }
    const std::string& get_hostfile() const { return m_hostFile; }
    const WZDate& get_lastwrite() const { return m_lastWrite; }
    const WZDate& get_lastmodified() const { return m_lastModified; }
    const std::string& get_install() const { return m_install; }
    void set_install(const std::string& install) { m_install = install; }
    // The last writes of other hosts' entries of the file that the writer
    // of this entry had seen when it wrote, (host, last write).
    using Seen = std::vector<std::pair<std::string, WZDate>>;
    const Seen& get_seen() const { return m_seen; }
    void set_seen(const Seen& seen) { m_seen = seen; }
    // The copy's modification time at its last good read or this host's
    // last write of it.
    void set_lastmodified(const WZDate& modified) { m_lastModified = modified; }
    bool get_active() const { return m_active; }
    void set_active(bool active) { m_active = active; }

    // For tests: runs between reading a copy and checking that it did not
    // change meanwhile, with the copy's path.
    using ReadHook = void (*)(const std::string& path);
    static void set_read_hook(ReadHook hook);

private:
    void reject_version(const WZDate& modified, long long size, const std::string& why);

    std::string m_fileName;
    std::string m_host;
    std::string m_hostFile;
    WZDate m_lastWrite;
    WZDate m_lastRead;
    WZDate m_lastModified;
    WZDate m_expire;
    std::string m_install;
    Seen m_seen;
    bool m_active;
    std::string m_data;
    // The size at the last good read, and the version of the copy that was
    // refused (blank time: none).
    long long m_readSize;
    WZDate m_rejectedModified;
    long long m_rejectedSize;
    std::string m_refusal;
    // An episode of copies that do not read is open, and it was told.
    bool m_unread;
    bool m_unreadTold;
};

std::ostream& operator<<(std::ostream& out, const WZCFile& entry);
