#pragma once

#include "LibComms/cloud/wzbackoff.h"
#include "LibComms/web/wzwebfile.h"
#include "LibCore/error/wzerrorbase.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDate/date/wzdate.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

// Keeps a local mirror folder in step, file by file, with a remote folder.
// One cycle: scan the folder (flagging local changes), push the flagged
// files, ask for the remote listing; each handled listing or download
// starts the next pull.
//
// What is sent follows the content, never a clock: the records of the last
// step of every file (see WZWebFile) are kept beside the folder in
// "<folder>.sync", rewritten whenever a file comes in step, so that a
// file first seen in a run is pushed only when its content differs from
// the one last sent or taken. Temporary files of interrupted writes (see
// WZTempName: told by their name only beside the file they stand for, or
// by this installation's id) are never mirrored, and the first scan of a
// run removes them; a file the sync knows is never taken for one. A
// repeating timer runs the cycle, its interval growing by half after every
// run (10 s up to 2 minutes); a pull brings it back to 10 s, and wake_up
// runs a cycle early. The network side is the derived service's push, pull
// and remote_start.
class WZWebService : public QObject, public WZErrorBase
{
    Q_OBJECT

public:
    static constexpr int C_MinInterval = 10000;
    static constexpr int C_MaxInterval = 120000;

    WZWebService();
    WZWebService(const WZWebService& other);
    ~WZWebService() override;

    WZWebService& operator=(const WZWebService& other);
    bool operator==(const WZWebService& other) const;
    void set_defaults(bool base = true);

    std::ostream& dump(std::ostream& os, int indent) const override;

    // Who may send what (see WZWebFile's sending rules). Without rules
    // every local change is sent and nothing is merged. With them:
    //  - owned: the files this host may send (its own; the others' are
    //    never sent), and only a content it noted as its own write
    //    (note_written), or one the drive does not hold at all;
    //  - merged: the files whose drive version is taken in by merge, which
    //    gives the text to keep from the local and the drive's texts. Such
    //    a file is sent only right after a listing showed that the drive
    //    holds no version it has not merged.
    struct Rules
    {
        std::function<bool(const std::string& name)> owned;
        std::function<bool(const std::string& name)> merged;
        std::function<std::string(const std::string& local, const std::string& remote)> merge;
    };
    void set_rules(Rules rules) { m_rules = std::move(rules); }
    // The owner of the folder is about to write the text as the file of
    // that name (no folder part): that content is this host's to send. Kept
    // in the records' file at once, so that a write whose push a kill cut
    // short is still sent by the next run.
    void note_written(const std::string& name, const std::string& text);

    int initialise(const std::string& dir);
    virtual int start();
    virtual int stop();
    // Brings the next cycle forward; nothing before start or after stop.
    void wake_up();
    virtual int update();
    int scan();
    int remote_complete();
    // The file of the records of the last steps.
    std::string records_path() const { return m_dir.empty() ? m_dir : m_dir + ".sync"; }
    // Takes the record of every file in step and rewrites the records'
    // file when they changed; a failed write is logged (the next step
    // writes again, and a file without its newest record is at worst sent
    // once more).
    void save_records();

    WZWebFile* find_file(const std::string& name) const;
    WZWebFile* find_id(const std::string& id) const;
    WZWebFile* find_path(const std::string& path) const;
    bool is_downloading(const std::string& path) const;

    int get_nfiles() const { return m_file.size(); }
    WZWebFile* get_file(int index) const { return m_file.get(index); }
    const std::string& get_dir() const { return m_dir; }
    int get_interval() const { return m_timer.interval(); }
    bool is_timer_active() const { return m_timer.isActive(); }
    int get_scancount() const { return m_scanCount; }

    virtual int push(WZWebFile& file);
    virtual int pull(WZWebFile& file);
    virtual int remote_start();

signals:
    void wake_up_signal();

public slots:
    void timer_triggred();

protected:
    // Gives the file its sending rule and whether it is merged.
    void apply_rules(WZWebFile& file) const;
    // The text to write for a download of a merged file: the merge of the
    // local text with the drive's; null for a file that is not merged.
    std::unique_ptr<QByteArray> merged_text(const WZWebFile& file, const QByteArray& remote) const;
    // The noted write of the file (its digest), empty when none.
    QByteArray written_of(const std::string& name) const;
    // The next pull of a file whose last download failed waits (see
    // remote_complete); never in this class.
    virtual bool pull_waits(const WZWebFile& file) const;
    // A download of the file came down: true when it is not to be written,
    // because this host wrote the file anew meanwhile (a file not merged,
    // which the sending rule lets go): that write is newer than anything
    // the drive held, and it is sent instead.
    bool newer_write_kept(WZWebFile& file);

    std::string m_dir;
    WZPtrArray<WZWebFile> m_file;
    bool m_started;
    bool m_listed;
    // The records of the last steps, by file name, and the text last
    // written of them.
    std::map<std::string, WZWebFile::Record> m_records;
    std::string m_recordsText;
    Rules m_rules;
    QTimer m_timer;
    // The poll's wait (the timer's interval, in milliseconds): half again
    // after every run, back to the first after a pull.
    WZBackOff m_poll{C_MinInterval, C_MaxInterval, 150};
    int m_scanCount;
};

std::ostream& operator<<(std::ostream& os, const WZWebService& service);
