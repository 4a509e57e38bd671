#pragma once

// The private state of WZDatabase, shared by the files its methods are kept
// in, one area each: wzdatabase.cpp (life cycle, objects and loading),
// wzdatabasetext.cpp (the database text), wzdatabasesave.cpp (saving),
// wzdatabasejournal.cpp (the journal, undo and redo), wzdatabasecopies.cpp
// (external copies), wzdatabaseimport.cpp (import), wzdatabasequeries.cpp
// (queries), wzdatabaserecalc.cpp (recalculation) and wzdatabasespecedit.cpp
// (spec edits). Included by those files only.

#include "LibComms/cloud/wzbackoff.h"
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/thread/wzcondvar.h"
#include "LibComms/thread/wzmutex.h"
#include "LibComms/thread/wzthread.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbchecker.h"
#include "LibDatabase/db/wzdbindex.h"
#include "LibDatabase/db/wzdbnames.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbobjectindex.h"
#include "LibDatabase/db/wzdbreadahead.h"
#include "LibDatabase/db/wzdbundoimages.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzupdatecounter.h"
#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzdepthguard.h"

#include <atomic>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace wzdb_impl {

// Journal lines this build adds: the end of every chunk (a chunk without it
// was cut short by a kill and never completed), the identity of the undo
// base that the journal's transactions start from, and the token of the
// undo index's history that its transactions are numbered in (a journal of
// an older build names none).
inline const std::string C_DlmtChunkEnd = "End";
inline const std::string C_DlmtUndoBase = "UndoBase";
inline const std::string C_DlmtHistory = "History";
inline const std::string C_ChunkEndLine = "!" + C_DlmtChunkEnd + "!\n";
// The first line of a chunk journalled without a transaction while steps
// stood undone: "<newest step in force>:<first step undone>". The chunk
// belongs to the step in force and is replayed before the undone one, so
// that redoing that step takes back none of its changes.
inline const std::string C_DlmtInForce = "InForce";
// The last line of a saved document: the undo index's history token and how
// many of its transactions the document holds.
inline const std::string C_DlmtJournalMark = "JournalMark";

// The log that saves and their verification report to.
inline const std::string C_CloudLog = "cloud";

// The system-value keys of the database settings (shared with the database
// manager, which names them C_AutoSave and C_Backups).
inline const std::string C_AutoSaveKey = "AutoSave";
inline const std::string C_BackupsKey = "Backups";

inline const long C_BackupInterval = 7200;
inline const long C_TombstoneKeep = 7L * 86400L;
// The identifier line is short; a longer first line is not a database.
inline const size_t C_MaxIdentifierLine = 256;
// Reads the identifier line, with that bound; trailing blanks and a
// carriage return are not part of it. True when it is the database's.
bool read_identifier(std::istream& is);
// The class name of the first object block of a database file (see
// WZDatabase::first_object), empty when there is none; failure is the cause
// (an errno) of an open or read that failed (ENOENT for a missing file), 0
// when the file read as far as the name was looked for.
std::string first_block_class(const std::string& fileName, int& failure);

// The room set aside for a text made in memory that is expected to take
// `expected` bytes: a sixteenth more, for records that come out longer than
// guessed, and 4 KiB for the lines around them. A text that outgrows its
// room is copied whole into a larger one, and one given too much holds the
// rest unused, so the guess is made once, from the whole text: for a save,
// the previous text (or the journal write whose records it copies, when
// that is longer); for a journal write of many records, their number at the
// size of the last one, the longest as a rule (ids and links grow in
// digits), where the first records alone would guess short; for any other
// journal write, the chunks held from failed appends.
inline size_t text_room(size_t expected)
{
    return expected + expected / 16 + 4096;
}

// Takes an id out of the ids a walk over children is in when the walk
// leaves it.
struct LeaveWalk
{
    std::unordered_set<int>& ids;
    int id;
    ~LeaveWalk() { ids.erase(id); }
};

// A read of the text that initialise() follows leaves the containers to it,
// so that they are built once per load; restored however the read ends.
struct ResolveLater
{
    explicit ResolveLater(bool& resolveOnRead)
        : flag(resolveOnRead)
        , was(resolveOnRead)
    {
        flag = false;
    }
    ~ResolveLater() { flag = was; }
    ResolveLater(const ResolveLater&) = delete;
    ResolveLater& operator=(const ResolveLater&) = delete;
    bool& flag;
    bool was;
};

// A script or expression stopped by its time limit is remembered for one
// document session: opening (or closing) a document forgets them.
void forget_stopped_scripts(const WZDatabase& db);

// Which of two versions of one object to keep: a merge of a copy, and the
// join of a damaged text with its auto-saved copy, keep the later in one
// order of versions.
enum class Keep { Either, Ours, Theirs };

struct Order
{
    Keep keep;
    // Made apart: neither was made after seeing the other.
    bool apart;
    // Both makers known; otherwise the versions are ordered by their stamps
    // alone, as older documents were.
    bool known;
};

// Orders our version of an object against theirs. Versions that have a
// place in the one order of versions are ordered by it, the same on every
// host whatever copies it met first; the one replaced was made apart when
// the other does not include it (or claims a change here never made).
// Versions of older programs are ordered as they were: the one made after
// seeing the other wins; two made apart, by when each was made by its
// maker's clock, then by the stamps, then by the makers' names, so that
// every host keeps the same one. A stamp, which a clock that ran ahead
// carries on to every later change, so decides only what the clocks do not.
// Made after seeing is known through the whole chain of versions between
// (WZDBObject::follows), so an edit built upon is never undone by an older
// version that a host away meanwhile still holds. A deletion is a version
// like any other. `here` is this host's name.
Order order_of(const WZDBObject& ours, const WZDBObject& theirs, const std::string& here);

// A number that no document session of this program has had before (see
// WZDatabase::code_owner).
long long new_code_owner();

} // namespace wzdb_impl

struct WZDatabase::Impl
{
    // Every object but the database object, in index order, owned, with the
    // map from id to object.
    WZDBObjectIndex m_object;
    WZDBContainer<WZObjectSpec> m_objectSpec{WZDatabase::C_SpecTag};
    WZDBContainer<WZQuery> m_query{WZDatabase::C_QueryTag};
    WZDBContainer<WZDBNote> m_note{WZDatabase::C_NoteTag};
    int m_uniqueId = 1;
    long m_lastFullWrite = 0;
    long m_lastPartialWrite = 0;
    bool m_firstPartialWrite = true;
    // How many object operations are under way, one WZDepthGuard each. The
    // operations one runs inside itself (the delete of a merge, the delete
    // that cancels a creation, the add of a replace) are part of it: only
    // the outermost one starts an operation.
    int m_operationDepth = 0;
    bool outermost_operation() const { return m_operationDepth == 1; }
    long m_lastStructureChange = 0;
    // The names of the document's file set, made once when its path was set
    // (set_filename) from the file the path led to, every link and "."
    // resolved: the path it goes by (doc), the file it reads and writes
    // (file), its journal, undo index, copies, owner record and lock, for as
    // long as it goes by that path. A Save As takes the new name's value in
    // one assignment once the document is there whole.
    WZDBNames m_names;
    // The undo base's name once one is written (m_names.base); empty after
    // construction and cleaning, until the next full save writes one.
    std::string m_baseFile;
    // The scratch files of the names above were claimed for this document
    // (claim_scratch_files), or refused as another document's: then this
    // document never writes, moves or deletes them, and its undo index and
    // journal are kept in memory until the next save.
    bool m_scratchClaimed = false;
    // The value of the warning that refused them; 0 while not refused.
    int m_scratchRefusal = 0;
    // What the current load told of journals it kept aside.
    std::vector<std::string> m_journalsToldAside;
    // Why the next load's journal does not continue the document, when a
    // recovery knows (set_next_aside_reason).
    std::string m_nextAsideReason;
    // The undo floor of the next load's replay (set_next_undo_floor).
    int m_nextUndoFloor = 0;
    // The document's text read ahead for the next load
    // (set_next_read_ahead).
    WZDBReadAhead m_nextReadAhead;
    // The document's folder was there while this path was set (the
    // document was read from it or saved into it): a save that finds it
    // gone does not make it again.
    bool m_folderSeen = false;
    // The document waits for a journal that continues it and that a running
    // program holds (see WZDatabase::begin_opening): decided at the load.
    bool m_waitsForHeld = false;
    // The window's opening of the document is under way.
    bool m_opening = false;
    // The change counter when the opening ended; -1 before.
    long m_openedAt = -1;
    bool m_readOnly = false;
    bool m_isLoaded = false;
    bool m_isResolved = false;
    // False while a reader of the text leaves the containers to the
    // initialise() that follows it (see ResolveLater).
    bool m_resolveOnRead = true;
    int m_backupCount = 5;
    // Set when a record of an older layout carried the backup count.
    bool m_backupCountRead = false;
    WZDate m_lastBackup = WZDate(WZDate::E_Zero);
    bool m_autosave = true;
    std::string m_appType;
    // The type the database had before its last open: an open that fails
    // once the file is read leaves the file's own, which
    // unload_failed_open puts back.
    std::string m_typeBeforeOpen;
    int m_loadID = 0;
    int m_databaseFileVersion = 0;
    std::string m_comment;
    int m_appFileVersion = 0;
    int m_featureCount = 0;
    std::string m_appRelease;
    WZDBIndex m_dbIndex;
    // The images of the last steps, which undo and redo apply directly.
    WZDBUndoImages m_undoImages;
    // Journal chunks a failed append left out, in order: the next append
    // writes them first, so that each operation keeps its own transaction.
    std::string m_unwrittenChunks;

    // The journal has caught up with objects that are not those the undo
    // images were taken of (they were just read, replayed, rebuilt from the
    // undo base or taken over from another text): the next append starts
    // from here, and the images go (undo rebuilds those steps from the
    // files). A save alone keeps the images: it changes no object.
    void journal_caught_up()
    {
        m_lastPartialWrite = WZUpdateCounter::get_counter(true);
        m_undoImages.clear();
    }
    // The undo history goes (its journal was deleted or set aside, or a
    // viewer's no longer matches what it shows): the undo index, the images
    // and the chunks held from failed appends.
    void forget_history()
    {
        m_dbIndex.reset();
        m_undoImages.clear();
        m_unwrittenChunks.clear();
    }
    WZDBChecker m_checker;
    // The external copies, in the order they were added (stored "External").
    WZPtrArray<WZExternalDB> m_external{true};
    // A save without a push wrote changes the copies lack.
    bool m_pushDue = false;
    // The wait after a failed push and its telling (see push_retry_due).
    WZBackOff m_pushRetry{WZDatabase::C_FirstPushRetrySecs, WZDatabase::C_MaxPushRetrySecs};
    // The write's stamp, which orders it (stored "WriteTime"), and the
    // writing host's clock when it was made, which is what a write shows
    // (stored "WriteClock" only when the stamp is not the clock's; blank:
    // the stamp's).
    WZDate m_writeTime = WZDate(WZDate::E_Blank);
    WZDate m_writeClock = WZDate(WZDate::E_Blank);
    std::string m_writeHost;
    WZDate m_latestWrite;
    // The clock reading of the latest write, for the cloud log.
    WZDate m_latestWriteClock = WZDate(WZDate::E_Blank);
    const WZDate& write_clock() const { return m_writeClock.is_ok() ? m_writeClock : m_writeTime; }
    void raise_latest_write(const WZDate& stamp, const WZDate& clock)
    {
        if (!stamp.is_ok() || (m_latestWrite.is_ok() && !(m_latestWrite < stamp)))
            return;
        m_latestWrite = stamp;
        m_latestWriteClock = clock;
    }
    // The newest modification stamp seen (see stamp_change); not stored.
    WZDate m_newestStamp = WZDate(WZDate::E_Blank);
    void see_stamp(const WZDate& stamp)
    {
        if (stamp.is_ok())
            m_newestStamp.set_latest(stamp);
    }
    int m_syncState = 0;
    // The digest of the copy's text that the last pull replaced this
    // database by, recorded as merged with the copy's write time.
    std::string m_replacedDigest;
    // Changes of this database that merges replaced by later changes of
    // another host, since the count was last cleared (not stored).
    int m_replacedChanges = 0;
    // Changes made here that the pulls under way replaced by a version made
    // apart from them, told when they end (WZDatabase::tell_lost_changes):
    // the object's identity across copies, the version lost, what the user
    // knows it by (empty: logged only), and whether the version that
    // replaced it claimed a change here that was never made (then it is a
    // loss, whatever is held at the end).
    struct LostChange
    {
        std::string key;
        std::unique_ptr<WZDBObject> version;
        std::string summary;
        bool forged = false;
    };
    std::vector<LostChange> m_lostChanges;
    // The last pull read a host's copy (false: none was left to read).
    bool m_copyRead = false;
    std::string m_noteURL;
    // A note was made active and may not have been taken over yet.
    bool m_noteActivated = false;
    std::unordered_set<int> m_extracting;
    // The ids being cloned: a loop of parents is followed once.
    std::unordered_set<int> m_cloning;
    // The identity of m_baseFile as the journal names it; empty while none.
    std::string m_baseIdentity;
    // What the last journal read found: which transaction ids (of those the
    // undo index holds) have their chunk, and the undo base named last.
    std::vector<bool> m_journalIds;
    std::string m_journalBase;
    // Transactions the journal holds beyond the undo index's end, in order.
    std::vector<std::pair<int, std::string>> m_journalExtra;
    // The history the journal read last names; empty when it names none.
    std::string m_journalHistory;
    // The journal mark of the document last read whole; empty when none.
    std::string m_savedMark;
    // The identity (WZDBFileSet::file_identity) of the document's text as
    // it was last read or saved, made from those bytes as they passed, so
    // that the journal's start costs no second read; empty when not known
    // (the file is read for it then).
    std::string m_textIdentity;
    // The journal mark of that text (empty when it has none) and its head
    // (WZDBTextSum::head_of; empty when not known), and the identity they
    // were taken with: they hold while that is m_textIdentity.
    std::string m_textMark;
    std::string m_textHead;
    std::string m_textMarkOf;
    // The identity of that text as written, when its line ends became
    // CR LF since (WZDBTextSum::identity_as_written); empty otherwise.
    std::string m_textWrittenIdentity;
    bool m_scratch = false;
    bool m_valuesAsWritten = false;
    // The window action manager that scripts' window calls reach; not owned,
    // and kept across loads (it belongs to the window, not the document).
    WZActionMgr* m_actionMgr = nullptr;
    // The addresses this document's scripts opened or asked to open since
    // it was loaded or created (count_script_address).
    int m_scriptAddresses = 0;
    // The number of this document session's code (code_owner).
    long long m_codeOwner = wzdb_impl::new_code_owner();
    // A new document session (a load, a create, an unload): its scripts
    // have opened no address yet, and its code is told apart from the
    // session's before.
    void new_session()
    {
        m_scriptAddresses = 0;
        m_codeOwner = wzdb_impl::new_code_owner();
    }
    // Copies of the failed scripts of objects removed since the load
    // (keep_script_errors), so that their errors are still listed.
    WZDBObject m_keptScripts;
    // "Default" and "TopLevel" while they are built in (create_default_spec).
    std::vector<std::unique_ptr<WZObjectSpec>> m_builtInSpecs;
    // The background recalculation (wzdatabaserecalc.cpp): the wake-up
    // signal, the completion flag under its mutex, and the pause flag,
    // changed under its mutex and read by the thread without it (atomic, so
    // that the read is no data race). The thread comes last so that it is
    // destroyed first, before anything it uses. It is a member rather than
    // a base of the database: WZThread's dump returns the stream and the
    // object's dump returns nothing, so no one dump could override both.
    WZCondVar m_recalcSignal;
    WZMutex m_completeMutex;
    bool m_recalcComplete = false;
    WZMutex m_pauseMutex;
    std::atomic<bool> m_pauseBackground{false};
    // Appends to the journal: a save's files written on another thread
    // (SaveJob) name the undo base in it while this thread journals the
    // steps made meanwhile.
    std::mutex m_journalLock;
    // The save begun on this thread whose files are written on another
    // (begin_save), until it is ended (end_save).
    std::shared_ptr<WZDatabase::SaveJob> m_saveJob;
    WZThread m_recalcThread;
};
