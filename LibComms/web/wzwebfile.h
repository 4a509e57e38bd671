#pragma once

#include "LibCore/fileutils/wzfile.h"
#include "LibDate/date/wzdate.h"

#include <QByteArray>

#include <cstdint>
#include <iosfwd>
#include <string>

// One file of a mirror folder with its sync state, its identifier on the
// remote drive and the times that say whether either side changed.
//
// A side has changed when its time differs from the one recorded when the
// two were last in step (m_synced for the local file, m_remoteModified for
// the remote one): the remote time comes from the clock of whichever host
// pushed, so no change is told by comparing it with this host's clock.
//
// File times are whole seconds, so a write in the same second as the last
// step (a save just after a pull) keeps the time: the local side is then
// told by its size and content, which are kept as they were in step.
//
// The drive's own version of the file is the MD5 digest of its content
// ("md5Checksum" in a listing): a remote change is a digest that differs
// from the one of the last step, so two writes in one second are told
// apart; a listing without digests falls back on the remote time.
//
// Across runs the service keeps each file's record of its last step (the
// identifier, the digest of the content and the remote time): a file
// first seen by a scan needs a push only when its content differs from
// the recorded one, whatever its time says. A file without a record is
// unknown: the next listing decides (the drive's digest, or its time when
// it gives none), and one the listing does not name is pushed.
//
// What a change here may send is the file's sending rule (set_rules): any
// change (a folder nobody else writes), only a content this host noted as
// written by itself (its own files of a shared drive: a folder put back
// from a backup sends nothing), or nothing (the files of other hosts). A
// change that may not be sent is no change of the drive's: the drive's
// version is taken again. A merged file (an index) takes the drive's
// version in by merging it with its own, and is sent only after that.
class WZWebFile : public WZFile
{
public:
    enum E_State { E_InStep = 0, E_NeedsPush = 1, E_Uploading = 2, E_NeedsPull = 3, E_Downloading = 4, E_Remove = 5 };
    enum E_Sending { E_SendAnyChange = 0, E_SendWritten = 1, E_SendNothing = 2 };

    WZWebFile();
    explicit WZWebFile(const WZFile& entry);
    WZWebFile(const WZWebFile& other);
    ~WZWebFile() override;

    WZWebFile& operator=(const WZWebFile& other);
    bool operator==(const WZWebFile& other) const;
    void set_defaults(bool base = true);

    std::ostream& dump(std::ostream& os, int indent) const override;

    // What a step leaves for the next run: the identifier on the drive, the
    // MD5 digest of the content (the drive's version then) and the remote
    // time; and the digest of a content this host wrote and has not sent
    // yet (the service keeps it also for a file not in step).
    struct Record
    {
        std::string id;
        QByteArray digest;
        WZDate remote;
        QByteArray written;
    };

    // The file's sending rule, and whether the drive's version is taken in
    // by merging (see the class comment); any change and no merge until
    // set.
    void set_rules(E_Sending sending, bool merges)
    {
        m_sending = sending;
        m_merges = merges;
    }
    bool merges() const { return m_merges; }

    // Takes in a fresh entry of the file; a change is any of its time, size
    // or content against those last looked at (for a file never in step
    // here: its content against the recorded one). A change needs a push
    // when forced or when the sending rule lets it go (`written`: the
    // digest of the content this host noted as its own write, empty when
    // none); otherwise the drive's version is due to be taken again.
    int update(const WZFile& entry, bool force, const QByteArray& written = QByteArray());
    // Takes in what a listing says of the file, with the drive's MD5 digest
    // of its content (hexadecimal, empty when not given). The drive holds
    // this host's content when the digest says so: then nothing is due.
    // Else it needs a pull when there is no local copy, when the drive's
    // digest (without one: the remote time) differs from the one of the
    // last step, or, for an unknown file, from the local one; a change of
    // this host's own that waits for its push is kept (a merged file is
    // pulled and merged first).
    int update_remote(const std::string& id, const WZDate& modified, const std::string& md5 = std::string());
    // A file first seen by a scan takes the record of its last step: it
    // needs a push when its content differs from the recorded one and the
    // sending rule lets it go, else a pull of the drive's version.
    void resume(const Record& record);
    // The record of the step the file is in; false when it is not in step
    // with a known content.
    bool record(Record& out) const;
    // No record and no listing has named it yet.
    bool is_unknown() const { return m_unknown; }
    // A file first seen by a scan without a record of its last step.
    void not_recorded() { m_unknown = true; }
    // A listing did not name the unknown file: it is new to the drive.
    void not_listed();

    bool needs_remove() const { return m_state == E_Remove; }
    bool needs_push() const { return m_state == E_NeedsPush; }
    bool needs_pull() const { return m_state == E_NeedsPull; }
    bool is_uploading() const { return m_state == E_Uploading; }
    // A pull is due or running; one whose download failed counts no more
    // until one comes down (it waits for the service's wait after failed
    // downloads).
    bool is_downloading() const { return (m_state == E_NeedsPull || m_state == E_Downloading) && !m_pullFailed; }
    int get_state() const { return m_state; }
    // The last download of the file failed (it waits for a pull again).
    bool pull_failed() const { return m_pullFailed; }
    void set_remove(bool on);

    void start_push() { m_state = E_Uploading; }
    // The drive no longer has the identifier (it answered 404): the push
    // looks the title up again.
    void forget_id() { m_id.clear(); }
    // The content is up and the drive took its time: both sides are in step at
    // the pushed modification time, with the content of that digest (empty:
    // the content last looked at).
    void mark_pushed(const WZDate& pushedTime, const QByteArray& sentDigest = QByteArray());
    int start_pull();
    // A push failed: the file needs its push again, which is tried once the
    // service's wait after failed pushes is over (its WZBackOff).
    void restore_push()
    {
        if (m_state == E_Uploading)
            m_state = E_NeedsPush;
        m_pushFailed = true;
    }
    // The last push of the file failed; it waits for the end of the back-off
    // (no transfer of it runs meanwhile).
    bool push_failed() const { return m_pushFailed && m_state == E_NeedsPush; }
    void restore_pull()
    {
        if (m_state == E_Downloading)
            m_state = E_NeedsPull;
        m_pullFailed = true;
    }
    // The drive's version of the file (the MD5 digest of its content) as
    // the last listing gave it; empty when it gave none.
    const QByteArray& listed_digest() const { return m_listedDigest; }
    // A download of the drive's version of that digest (empty: not known)
    // came down damaged: true when the download before it did too, of the
    // same version. One alone may be a newer version the drive took
    // between its listing and the download.
    bool damaged_again(const QByteArray& version);

    // A name taken from outside (an index, a listing) that is to become a
    // file name in a synchronised folder: not "", "." or "..", and no "/",
    // "\" or NUL, so it stays inside the folder, and no longer than a name
    // the disk takes (C_MaxNameBytes).
    static bool is_plain_name(const std::string& name);
    static constexpr size_t C_MaxNameBytes = 255;

    const std::string& get_id() const { return m_id; }
    void set_id(const std::string& id) { m_id = id; }
    const WZDate& get_synced() const { return m_synced; }
    const WZDate& get_remote_modified() const { return m_remoteModified; }
    // The time to give the drive for a push: the file's own, or one second
    // past the remote time last seen when that is not earlier, so that
    // other hosts see a change even when two writes fall in one second.
    WZDate push_time() const;

    // Writes a complete download through the durable write and gives the
    // file the remote time. A failed write leaves the file as it was and
    // still needing its pull. With `merged` (a merged file), that text is
    // written instead: when it is not the download, it holds what the drive
    // lacks and the file needs a push.
    int complete_pull(const QByteArray& content, const QByteArray* merged = nullptr);

private:
    // Takes the file as it now is as the one in step: time, size, content.
    void note_in_step(const QByteArray* content);
    bool same_as_in_step();
    // The sending rule lets a change of the content last looked at go
    // (`written`: the digest of this host's noted write, if any).
    bool sends(const QByteArray& written) const;

    int m_state;
    WZDate m_synced;
    std::int64_t m_syncedSize;
    // The MD5 digest of the content in step; empty when not known.
    QByteArray m_syncedDigest;
    // The content was found unchanged after the clock had left the file's
    // second: a later write moves the time, so the content is not read
    // again until the next step.
    bool m_settled;
    bool m_pullFailed;
    bool m_pushFailed;
    // No record of a step and not yet named by a listing.
    bool m_unknown;
    E_Sending m_sending;
    bool m_merges;
    // The drive's version (MD5 digest) as of the last step; empty when not
    // known.
    QByteArray m_driveDigest;
    QByteArray m_listedDigest;
    // The last download came down damaged, and of which version.
    bool m_damaged;
    QByteArray m_damagedDigest;
    WZDate m_remoteModified;
    std::string m_id;
};
