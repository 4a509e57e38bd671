#include "LibDatabase/db/wzdatabase.h"

#include "LibComms/cloud/wzexternaldbmerge.h"
#include "LibCore/application/wzappstatussetter.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/log/wzlog.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzstringout.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdblineage.h"
#include "LibDatabase/db/wzlockfile.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/db/wzdbtextsum.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzserialisationentry.h"

#include <QtCore/QSysInfo>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

using namespace wzdb_impl;

namespace {

// Step 5 of a save, and WZDatabase::verify: the text at path loaded into a
// new database of the document's kind (as `like` makes one for appType,
// let go once it has read) and, when it loads, the last-known-good copy
// made of it among the document's scratch files, where `claim`
// (claim_scratch_files) finds them its own. Reads nothing of the document
// itself: a save's files' steps make it on their own thread.
int verify_loads(const WZDatabase& like, const std::string& appType, const std::string& path, const WZDBNames& names,
                 const std::function<int()>& claim, bool flushCopy);

} // namespace

// ---------------------------------------------------------------- scratch owner

bool WZDatabase::scratch_files_owned() const
{
    return impl->m_scratchRefusal == 0 && WZDBFileSet::scratch_owned(impl->m_names);
}

bool WZDatabase::moved_away() const
{
    // The folder of the document's file: through a link, its target's.
    return impl->m_folderSeen && !impl->m_names.file.empty() && !wz_dir_exists(wz_dirname(impl->m_names.file));
}

int WZDatabase::claim_scratch_files()
{
    if (impl->m_scratchRefusal != 0)
        return impl->m_scratchRefusal;
    if (impl->m_scratchClaimed || impl->m_readOnly || impl->m_names.doc.empty())
        return WZErrC_ok;
    // The path as spelt finds what an earlier build named after it, while
    // it still leads to the document's file.
    const int claimed = WZ_CATCH_VALUE(WZDBFileSet::claim_scratch(get_reopen_name()));
    // A file of the set that could not be read (the owner record, a set to
    // take over) leaves the names neither claimed nor refused: the caller
    // stops, and the next claim asks again.
    if (iswzwarn(claimed) && get_wzerror()->get_code() == WZErrC_FileRead)
        return claimed;
    bool owned = false;
    WZ_RETURN_ON_WARN(WZDBFileSet::owns_scratch(impl->m_names, owned));
    if (owned) {
        // The names are this document's whatever else failed (former names
        // not taken, the owner not recorded): that stays pending, told.
        impl->m_scratchClaimed = true;
        return WZErrC_ok;
    }
    // Another document's: its undo index is not written either; the history
    // lives in memory until the next save.
    impl->m_scratchRefusal = iswzwarn(claimed) ? claimed : WZDBFileSet::refusal(impl->m_names.file);
    impl->m_dbIndex.initialise("");
    return impl->m_scratchRefusal;
}

// ---------------------------------------------------------------- saving

// How a save replaces the document D (after every step D still loads). D is
// the document's file, found when its path was set (set_filename): through a
// symbolic link its target, written in its own folder, the link left a link;
// a link re-pointed or removed since moves nothing.
//  0. Changes no operation journalled go to the journal first, so undo keeps
//     them.
//  1. The whole text is made in memory, the records step 0 journalled
//     copied from the journal's text rather than written again, its sum
//     (WZDBTextSum) at its end; a failure here changes nothing.
//  2. D is hard-linked (or copied) to D.old; D still holds the old text.
//  3. The undo base is made when there is none yet.
//  4. The text is written to D.new, created exclusively (a link planted
//     there is never followed), synced, and renamed over D. D keeps its
//     mode. This is the durable write, wz_write_file.
//  5. With verification, D is loaded into a separate database: on success
//     it is copied to the last-good copy (.lkg); on failure D.old goes back.
//  6. D.old becomes backup .bk0 (older backups move up one) or is deleted.
//     The scratch folder's flush carries the renames into it; the
//     document's folder is flushed last, with the new text's name and
//     D.old's going in it, and a failed flush fails the save.
// Invariant: at every moment the name D holds the previous or the new text.
// A save that stops before step 4 is done removes the D.new and D.old it
// made.
// The long steps go at the pace of WZDBReadPace: the save asks go_on()
// before it starts, after the text is made (step 1) and before each piece
// of every file it writes or reads (the undo base, D.new, D read back, the
// copies). A no (an end of the program asked meanwhile) stops it: before
// step 4 is done the document and every other file are as they were (an
// undo base made is whole, and named by the journal), and the warning
// "<file> was not written: the write was stopped." or "D was not saved:
// the save was stopped." is returned; the steps the journal holds (step 0
// among them) stay there, and the next save writes them. Once D holds the
// new text the save ends as saved and leaves its verification and
// last-known-good copy (step 5) to the next verified save. No part of a
// file is left at any name.
// Steps 0, 5 (the copy) and 6 write into the scratch folder; when that
// fails the document is saved all the same and the failure is a warning
// naming the folder. Each step is one function of WZDatabase::Saver, named
// after it; run() reads as this list.
// Steps 2 to 6 read nothing of the document: what they need is taken with
// the text (take), and what they make is taken into it after them (adopt),
// on its thread. A save in the background (SaveJob) makes them on another
// thread while the document goes on being changed; the save is recorded at
// the text's change count, so what changed meanwhile stays unsaved and in
// the journal, and the undo base they make is named in a journal started
// meanwhile once they are done. Its D.new and D.old are those of the
// protocol above: an end stops it at the next piece as it stops any save.
struct WZDatabase::Saver
{
    // Flushes left to a later step of the save: the undo index's (after
    // the journal write) to the save's mark, the document folder's (after
    // the new text's rename) to the end, after the previous text's removal,
    // the scratch folder's (after the last-known-good copy) to the backups'
    // move. A save that stops before that step makes them on the way out:
    // the folders' as its files' steps end (sync_folders), the index's on
    // the document's thread.
    struct DueFlushes
    {
        WZDBIndex& index;
        std::string folder;
        std::string scratchFolder;
        void sync_folders()
        {
            // Only a save that stopped short gets here with a flush due:
            // its failure is the one told.
            for (std::string* dir : {&folder, &scratchFolder}) {
                if (!dir->empty())
                    (void)wz_sync_folder(*dir);
                dir->clear();
            }
        }
        ~DueFlushes()
        {
            index.flush_due();
            sync_folders();
        }
    };

    // A save under the names given: the document's own, or those a Save As
    // writes the document under before it takes them (see SaveAs).
    Saver(WZDatabase& database, const WZDBNames& names, bool push, bool includeManual, bool validate)
        : db(database)
        , impl(*database.impl)
        , names(names)
        , doc(this->names.doc)
        , file(this->names.file)
        // A copy is sent only when it lacks something: a save with nothing
        // new sends none (two hosts that took each other's copies would
        // otherwise keep them new for ever), unless the user sends it.
        , push(push && (includeManual || database.needs_push()))
        , includeManual(includeManual)
        , validate(validate)
        , newFile(names.newText)
        , oldFile(names.oldText)
        , due{impl.m_dbIndex, std::string(), std::string()}
        , journalLock(impl.m_journalLock)
    {
        previous.emplace(oldFile);
    }

    static int begin(WZDatabase& db, bool push, bool includeManual, bool validate, std::unique_ptr<Saver>& saver);
    int run();
    int make();
    int write_files();
    int finish(int written);
    int go_on() const;
    void journal_changes();
    int check_folder();
    void mark_push();
    int make_text();
    void take();
    void take_backup();
    int keep_previous();
    int make_undo_base();
    int name_base();
    int write_text();
    int verify();
    int move_previous();
    int flush_folders();
    void adopt();
    int record_save();

    WZDatabase& db;
    Impl& impl;
    // The names as the save began: the steps after the text may run on
    // another thread, and the document's may change meanwhile.
    const WZDBNames names;
    const std::string& doc;
    // The document's file (the target of a link, found when the path was
    // set), which the save writes; D.new and D.old are made beside it.
    const std::string& file;
    const bool push;
    const bool includeManual;
    const bool validate;
    const std::string newFile;
    const std::string oldFile;
    DueFlushes due;
    // D.old, let go (removed unless the save left it needed) as the files'
    // steps end.
    std::optional<WZDBFileSet::PreviousText> previous;
    // The records step 0 journalled, which step 1 copies.
    JournalChunk journalled;
    // The document changed since the last save.
    bool changed = false;
    // D existed before the save (step 2 linked it to D.old).
    bool hadPrevious = false;
    std::string text;

    // What steps 2 to 6 know of the document, taken on its thread with the
    // text (take, take_backup): they read and change nothing of it, so
    // that they may run on another thread while the document goes on.
    // Every change stamped up to savedAt is in the text.
    long savedAt = 0;
    // The undo index's transactions, as the text's mark counts them, and
    // its undo floor.
    int transactions = 0;
    int undoFloor = 0;
    // An undo base was written before (the document knows its name).
    bool baseKnown = false;
    int scratchRefusal = 0;
    // No journal is under way: the text written is where one starts.
    bool journalUnstarted = false;
    // The chunks held in memory (names refused) that the text holds.
    size_t heldChunks = 0;
    // Step 5 is made, into a database of the document's kind.
    bool verifying = false;
    std::string appType;
    // Step 6: a backup is due (at backupTime, backupCount of them kept);
    // what claim_scratch_files answered, where step 5 or 6 needs it.
    bool backupDue = false;
    WZDate backupTime;
    int backupCount = 0;
    int scratchClaim = WZErrC_ok;
    // One append to the journal at a time (the document's steps journalled
    // meanwhile, the undo base's name).
    std::mutex& journalLock;

    // What steps 2 to 6 made, which the document takes on its thread after
    // them (adopt): the undo base (named in the journal, or not: no journal
    // was there), the text's identity, mark and head, the previous text put
    // back after a failed verification, the backup made.
    std::string baseMade;
    std::string baseMadeIdentity;
    bool baseNamed = false;
    bool textWritten = false;
    std::string textIdentity;
    std::string textMark;
    std::string textHead;
    bool previousBack = false;
    bool backedUp = false;
};

// The steps in order, on the document's thread; a save in the background
// (SaveJob) makes write_files on another thread between make and finish.
int WZDatabase::Saver::run()
{
    WZ_RETURN_ON_WARN(make());
    int written = WZErrC_ok;
    try {
        written = write_files();
    } catch (WZErrDetails& caught) {
        adopt();
        wz_throw_on(caught, WZ_HERE);
    }
    return WZ_PASS_ON(finish(written));
}

// Steps 0 and 1, and what the later steps need of the document.
int WZDatabase::Saver::make()
{
    WZ_RETURN_ON_WARN(go_on());
    journal_changes();
    // Copies on the web drive are named after the document.
    for (int i = 0; i < impl.m_external.size(); ++i)
        impl.m_external[i]->set_dbname(wz_filename(doc));
    changed = db.db_has_changed_since(impl.m_lastFullWrite);
    WZ_RETURN_ON_WARN(check_folder());
    if (push)
        mark_push();
    WZ_RETURN_ON_WARN(make_text());
    take();
    verifying = db.use_save_validation() || validate;
    appType = impl.m_appType;
    take_backup();
    return WZErrC_ok;
}

// Steps 2 to 6, from the text and what was taken alone. D.old is let go
// and the folders' flushes left due are made as they end, however.
int WZDatabase::Saver::write_files()
{
    struct Ending
    {
        Saver& saver;
        ~Ending()
        {
            saver.previous.reset();
            saver.due.sync_folders();
        }
    } ending{*this};
    WZ_RETURN_ON_WARN(go_on());
    WZ_RETURN_ON_WARN(keep_previous());
    WZ_RETURN_ON_WARN(make_undo_base());
    WZ_RETURN_ON_WARN(write_text());
    if (verifying)
        WZ_RETURN_ON_WARN(verify());
    WZ_RETURN_ON_WARN(move_previous());
    return WZ_PASS_ON(flush_folders());
}

// Back on the document's thread: it takes what the files' steps made, and
// a save that went through is recorded.
int WZDatabase::Saver::finish(int written)
{
    adopt();
    if (iswzwarn(written))
        return written;
    return WZ_PASS_ON(record_save());
}

// Between the steps before the new text is in place: the warning of a save
// stopped (see WZDBReadPace), with nothing of it left, else ok.
int WZDatabase::Saver::go_on() const
{
    if (WZDBReadPace::go_on())
        return WZErrC_ok;
    return wzwarning(WZErrC_FileWrite, WZ_HERE, "%s was not saved: the save was stopped.", doc.c_str());
}

// Step 0: the changes since the last journal write, as a step that cannot
// be undone (an undo rebuilds from the journal and must not lose them).
void WZDatabase::Saver::journal_changes()
{
    if (impl.m_lastPartialWrite > 0 && db.db_has_changed_since(impl.m_lastPartialWrite)) {
        if (iswzwarn(WZ_CATCH_VALUE(db.append_journal("", true, &journalled)))) {
            // The warning stays pending and is told; the save goes on, the
            // document itself is not affected.
            (void)WZDBFileSet::scratch_warning("journal", impl.m_names.doc, impl.m_names.journal);
        }
    }
}

// A document whose folder was there while it was open (read or saved from
// it), and is gone now, was moved away with its folder (renamed, or on a
// stick that was taken out): its folder is not made again to hold a
// document of its own there. The journal holds the changes; the document,
// opened at its new place once it is closed here (which keeps the journal,
// see unload), takes them over. Opened there while it is still open here,
// it cannot: the journal is in use.
int WZDatabase::Saver::check_folder()
{
    if (!db.moved_away())
        return WZErrC_ok;
    const int refused = wzwarning(
        WZErrC_FileNotExist, WZ_HERE,
        "The folder %s of %s is no longer there (it was renamed, moved or taken away while the document was open), so "
        "the document was not saved there. Its changes are kept in its journal: close it here before you open it at "
        "its new place, which then takes them over, or save it with Save As.",
        wz_dirname(file).c_str(), doc.c_str());
    // The advice is the user's: the error dialog shows it, not only its
    // details.
    wzuserinfo_set("%s", wzsysinfo_get().c_str());
    return refused;
}

// The write this save makes, and the copies it is to be pushed to.
void WZDatabase::Saver::mark_push()
{
    // Stamped as changes are, so that every change saved here comes before
    // the write and every later one after it.
    WZDate clock;
    impl.m_writeTime = db.stamp_change(&clock);
    impl.m_writeClock = WZExternalDBMerge::clock_beside(impl.m_writeTime, clock);
    impl.raise_latest_write(impl.m_writeTime, clock);
    impl.m_writeHost = WZApplication::get_hostname();
    for (int i = 0; i < impl.m_external.size(); ++i) {
        WZExternalDB& copy = *impl.m_external[i];
        if ((includeManual || !copy.get_manual()) && copy.can_push())
            copy.mark_push(impl.m_writeTime, clock);
    }
}

// Step 1: the whole text, made in one buffer (see text_room) and handed
// over without a copy, with the journal mark last and its sum before it.
int WZDatabase::Saver::make_text()
{
    struct stat last;
    size_t expected = ::stat(file.c_str(), &last) == 0 ? static_cast<size_t>(last.st_size) : 0;
    if (journalled.text)
        expected = std::max(expected, journalled.end);
    WZStringOut os(text_room(expected));
    WZ_RETURN_ON_WARN(db.write_chunk(os, ChunkSpec(), journalled.text ? &journalled : nullptr));
    journalled = JournalChunk();
    const std::string token = impl.m_dbIndex.get_token();
    if (!token.empty())
        WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(
            C_DlmtJournalMark, token + ":" + std::to_string(impl.m_dbIndex.size()), os));
    text = os.take();
    WZDBTextSum::seal(text);
    return WZErrC_ok;
}

// With the text: what steps 2 to 5 need of the document and its undo
// index, and the change count the text holds every change up to.
void WZDatabase::Saver::take()
{
    savedAt = WZUpdateCounter::get_counter(true);
    transactions = impl.m_dbIndex.size();
    undoFloor = transactions == 0 ? 0 : impl.m_dbIndex.get_undo_floor();
    baseKnown = !impl.m_baseFile.empty();
    scratchRefusal = impl.m_scratchRefusal;
    journalUnstarted = impl.m_firstPartialWrite;
    heldChunks = impl.m_unwrittenChunks.size();
}

// What step 6 needs: whether a backup is due, and the scratch names' claim
// (asked here, where steps 5 and 6 would ask it).
void WZDatabase::Saver::take_backup()
{
    backupTime = WZDateUtils::now();
    backupCount = impl.m_backupCount;
    backupDue = backupCount > 0 && (backupTime - impl.m_lastBackup) > C_BackupInterval;
    if (backupDue || verifying)
        scratchClaim = WZ_CATCH_VALUE(db.claim_scratch_files());
}

// Step 2: D.old, a second name of the previous text.
int WZDatabase::Saver::keep_previous()
{
    // A text that is there but cannot be opened now is a previous text all
    // the same: kept, and put back should the save fail.
    hadPrevious = WZDBFileSet::path_taken(file);
    if (!hadPrevious)
        return WZErrC_ok;
    if (::unlink(oldFile.c_str()) != 0 && errno != ENOENT) {
        const int cause = errno;
        return wz_file_failure(WZErrC_FileDelete, WZErrSeverityError, WZ_HERE, "Could not delete " + oldFile, cause);
    }
    previous->made = true;
    // A file system without hard links gets a copy; when neither can be made
    // (a folder that cannot be written) the save stops here, naming the file
    // it could not create and why: the link's cause, unless the file system
    // has no links, when the copy's report is the detail.
    if (::link(file.c_str(), oldFile.c_str()) == 0)
        return WZErrC_ok;
    const int linkError = errno;
    const int copied = WZ_CATCH_VALUE(
        wz_copy_file(file, oldFile, /*replace=*/true, /*create_folder=*/true, WZDBReadPace::question()));
    if (!iswzwarn(copied))
        return WZErrC_ok;
    if (!WZDBReadPace::go_on())
        return copied;
    const bool noLinks = linkError == EPERM || linkError == EXDEV || linkError == EMLINK || linkError == ENOTSUP
                         || linkError == EOPNOTSUPP;
    const std::string copyReport = noLinks ? wzsysinfo_get() : std::string();
    const std::string copyTold = noLinks ? wz_told_text(*get_wzerror()->error_details()) : std::string();
    get_wzerror()->clear_last_error();
    if (noLinks) {
        const int warned = wzsysreport(WZErrC_FileCreate, WZErrSeverityWarnUser, WZ_HERE,
                                       "Could not create the file " + oldFile, copyTold);
        wzsysinfo_append(WZ_HERE, "%s", copyReport.c_str());
        return warned;
    }
    return wz_file_failure(WZErrC_FileCreate, WZErrSeverityWarnUser, WZ_HERE, "Could not create the file " + oldFile,
                           linkError, /*causeInDetails=*/true);
}

// Step 3: the undo base, the text before every transaction of the index
// that it does not hold (all of them when it is the previous text). The
// journal names it, so that only this journal's replay takes it up again.
// Its name is recorded only once the file is written.
int WZDatabase::Saver::make_undo_base()
{
    // Names recorded as another document's get no base of this one.
    if (baseKnown || (transactions != 0 && !hadPrevious) || scratchRefusal != 0)
        return WZErrC_ok;
    const std::string& base = names.base;
    const bool fresh = transactions == 0;
    const int floor = fresh ? 0 : undoFloor;
    WZWriteOptions baseOptions;
    baseOptions.keepMode = false;
    baseOptions.createFolder = true;
    baseOptions.goOn = WZDBReadPace::question();
    if (fresh)
        WZ_RETURN_ON_WARN(wz_write_file(base, text, baseOptions));
    else
        WZ_RETURN_ON_WARN(
            wz_copy_file(oldFile, base, /*replace=*/true, /*create_folder=*/true, WZDBReadPace::question()));
    baseMade = base;
    baseMadeIdentity = WZDBFileSet::base_identity(base, floor);
    // A journal not yet started names it in its header.
    const std::lock_guard<std::mutex> one(journalLock);
    if (baseMadeIdentity.empty() || names.journal.empty() || !WZDBFileSet::path_taken(names.journal))
        return WZErrC_ok;
    baseNamed = true;
    return WZ_PASS_ON(name_base());
}

// The undo base's line in the journal (under journalLock).
int WZDatabase::Saver::name_base()
{
    std::ostringstream named;
    WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(C_DlmtUndoBase, baseMadeIdentity, named));
    named << C_ChunkEndLine;
    return WZ_PASS_ON(wz_append_file(names.journal, named.str()));
}

// Step 4: the durable write of the text over D; the document's folder is
// flushed at the end (flush_folders).
int WZDatabase::Saver::write_text()
{
    WZWriteOptions docOptions;
    docOptions.tempName = newFile;
    docOptions.mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH; // as the umask allows
    docOptions.createFolder = true;
    docOptions.createSeverity = WZErrSeverityWarnUser;
    docOptions.writeSeverity = WZErrSeverityError;
    docOptions.renameSeverity = WZErrSeverityError;
    docOptions.syncFolder = false;
    docOptions.goOn = WZDBReadPace::question();
    // A journal not started yet names this text as its start at the next
    // edit: its identity is made from the text in hand rather than by
    // reading the file again. A journal under way names its own start, so a
    // save then makes none (a later restart of the journal reads the file).
    std::string identity = journalUnstarted ? WZDBFileSet::text_identity(text) : std::string();
    std::string mark = identity.empty() ? std::string() : WZDBLineage::text_mark(text);
    std::string head = identity.empty() ? std::string() : WZDBTextSum::head_of(text);
    WZ_RETURN_ON_WARN(wz_write_file(file, text, docOptions));
    textWritten = true;
    textIdentity = std::move(identity);
    textMark = std::move(mark);
    textHead = std::move(head);
    due.folder = wz_dirname(file);
    previous->needed = true;
    std::string().swap(text);
    return WZErrC_ok;
}

// Step 5: D loaded into a separate database; on failure D.old goes back.
// One stopped (an end asked before or during it) is no verdict on the text,
// which is in place: the save goes on without it.
int WZDatabase::Saver::verify()
{
    due.scratchFolder = wz_dirname(names.scratch);
    if (!WZDBReadPace::go_on())
        return WZErrC_ok;
    const int claimed = scratchClaim;
    const int verified = WZ_CATCH_VALUE(verify_loads(
        db, appType, file, names, [claimed] { return claimed; }, /*flushCopy=*/false));
    if (!iswzerr(verified))
        return WZErrC_ok;
    wzlog()->log(C_CloudLog, "!Failed Validate");
    if (hadPrevious) {
        // A put-back that fails is the failure told: D.old stays, holding
        // the previous text.
        const int putBack = WZ_CATCH_VALUE(wz_rename_file(oldFile, file, /*replace=*/true, /*create_folder=*/true));
        // One whose folder alone could not be flushed is back under its
        // name: the flush is tried again below, and told.
        const bool back = !WZDBFileSet::path_taken(oldFile);
        previousBack = back; // the previous text's identity: read again when needed
        if (iswzwarn(putBack) && !back) {
            wzsysinfo_append(WZ_HERE, "Could not move %s back to %s", oldFile.c_str(), doc.c_str());
            return wz_failed_value(putBack);
        }
        if (iswzwarn(putBack))
            get_wzerror()->clear_last_error();
        // The previous text's name is flushed now; when the folder cannot
        // be flushed this is told and the flush is left due, to be tried
        // again on the way out.
        if (wz_sync_folder(due.folder) == 0)
            due.folder.clear();
        else
            wzsysinfo_append(WZ_HERE, "Could not sync the folder %s", due.folder.c_str());
    }
    wzsysinfo_append(WZ_HERE, "Moved %s back to %s", oldFile.c_str(), doc.c_str());
    return wz_failed_value(verified);
}

// Step 6: D.old becomes backup .bk0, the older backups moving up one, when
// a backup is due; else it is deleted.
int WZDatabase::Saver::move_previous()
{
    if (!backupDue) {
        if (::unlink(oldFile.c_str()) != 0 && errno != ENOENT) {
            const int cause = errno;
            return wz_file_failure(WZErrC_FileDelete, WZErrSeverityError, WZ_HERE, "Could not delete " + oldFile,
                                   cause);
        }
        return WZErrC_ok;
    }
    const std::string& scratch = names.scratch;
    // Backups go only among this document's own scratch files: where they
    // are another document's the previous text is not kept, and that is
    // told.
    int rotated = WZErrC_ok;
    if (iswzwarn(scratchClaim))
        rotated = WZDBFileSet::refusal(file);
    // The backups move up within the scratch folder, and the previous text
    // comes in from the document's folder, by plain renames; the scratch
    // folder is flushed once after them (with the last-known-good copy made
    // into it), before the document's folder is flushed with the previous
    // text's going, once, at the end (flush_folders): nothing before that
    // flush relies on the going, and a D.old the disk still shows beside D
    // is set aside by the next open as any left-over. Only a previous text
    // that cannot be renamed in (a scratch folder on another file system,
    // or not made yet) is moved by the file utilities, which copy it or
    // make the folder, and flush both folders themselves.
    bool scratchDue = !due.scratchFolder.empty();
    due.scratchFolder.clear();
    for (int s = backupCount - 1; s >= 0 && !iswzwarn(rotated); --s) {
        const std::string target = scratch + WZDBFileSet::C_BackupExtension + std::to_string(s);
        const std::string source = s > 0 ? scratch + WZDBFileSet::C_BackupExtension + std::to_string(s - 1) : oldFile;
        if (!WZDBFileSet::path_taken(source))
            continue;
        if (std::rename(source.c_str(), target.c_str()) == 0) {
            scratchDue = true;
        } else if (s == 0) {
            rotated = WZ_CATCH_VALUE(wz_rename_file(source, target, /*replace=*/true, /*create_folder=*/true));
            scratchDue = scratchDue && iswzwarn(rotated);
        } else {
            rotated = WZ_CATCH_VALUE(
                wzerror(WZErrC_FileRename, WZ_HERE, "Could not rename %s to %s", source.c_str(), target.c_str()));
        }
    }
    // The scratch folder holds copies (backups, the last-known-good copy);
    // the document's own folder is the flush a save stands on.
    if (scratchDue)
        (void)wz_sync_folder(wz_dirname(scratch));
    if (iswzwarn(rotated)) {
        // The previous text has nowhere to go; it is not left beside the
        // document, where the next open would find it.
        // The warning stays pending and is told; the save goes on.
        (void)WZDBFileSet::scratch_warning("backup", doc, scratch);
        (void)WZ_CATCH_VALUE(wz_delete_file(oldFile, false)); // the warning above is the one told
    } else {
        WZDBFileSet::make_owner_writable(scratch + WZDBFileSet::C_BackupExtension + "0");
        backedUp = true;
    }
    return WZErrC_ok;
}

// The end of step 6: the scratch folder's flush if still due, then the
// document's folder with the new text's name in it (and the previous
// text's gone): once, by this save itself, since the file utilities that
// move a file do not report a failed flush. A save whose new name may not
// be on the disk is no save, and records no mark.
int WZDatabase::Saver::flush_folders()
{
    if (!due.scratchFolder.empty()) {
        (void)wz_sync_folder(due.scratchFolder); // copies only, as in move_previous
        due.scratchFolder.clear();
    }
    const std::string docFolder = due.folder;
    due.folder.clear();
    if (const int cause = wz_sync_folder(docFolder))
        return wz_file_failure(WZErrC_FileWrite, WZErrSeverityWarning, WZ_HERE,
                               "Could not sync the folder " + docFolder, cause);
    return WZErrC_ok;
}

// What steps 2 to 6 made, taken into the document (on its thread), as far
// as they went.
void WZDatabase::Saver::adopt()
{
    if (!baseMade.empty()) {
        impl.m_baseFile = std::move(baseMade);
        impl.m_baseIdentity = std::move(baseMadeIdentity);
        baseMade.clear();
        // A journal started while the base was made (the files' steps on
        // another thread) did not know it: it is named there now.
        const std::lock_guard<std::mutex> one(journalLock);
        baseMadeIdentity = impl.m_baseIdentity;
        if (!baseNamed && !baseMadeIdentity.empty() && db.has_partial("")
            && iswzwarn(WZ_CATCH_VALUE(name_base()))) // the warning stays pending and is told
            (void)WZDBFileSet::scratch_warning("journal", doc, names.journal);
        baseNamed = true;
    }
    if (textWritten) {
        // A journal started meanwhile names its own start; a later
        // restart of it reads the file.
        const bool unstarted = impl.m_firstPartialWrite;
        impl.m_textIdentity = unstarted ? std::move(textIdentity) : std::string();
        impl.m_textWrittenIdentity.clear();
        impl.m_textMark = unstarted ? std::move(textMark) : std::string();
        impl.m_textHead = unstarted ? std::move(textHead) : std::string();
        impl.m_textMarkOf = impl.m_textIdentity;
        textWritten = false;
    }
    if (previousBack)
        impl.m_textIdentity.clear();
    previousBack = false;
    if (backedUp)
        impl.m_lastBackup = backupTime;
    backedUp = false;
}

// The save is done: its mark in the undo index, the journal and the
// document caught up to the text, and the copies pushed (or the push left
// due). What changed since the text was made stays to save, and to
// journal.
int WZDatabase::Saver::record_save()
{
    WZ_RETURN_ON_WARN(impl.m_dbIndex.mark_save(transactions));
    impl.m_folderSeen = true;
    // Saved, the document has gone on from the text a held journal
    // continues: nothing more is kept back.
    impl.m_waitsForHeld = false;
    // Chunks held because the journal's names are another document's are
    // in the document now, those the text holds; they would never be
    // written.
    if (impl.m_scratchRefusal != 0)
        impl.m_unwrittenChunks.erase(0, std::min(heldChunks, impl.m_unwrittenChunks.size()));
    impl.m_lastPartialWrite = std::max(impl.m_lastPartialWrite, savedAt);
    impl.m_lastFullWrite = savedAt;
    if (push) {
        impl.m_pushDue = false;
        WZ_RETURN_ON_WARN(db.push_all(includeManual, /*force=*/false));
    } else if (changed && impl.m_external.size() > 0) {
        // A save without a push (the final autosave) leaves changes the
        // copies lack: the next save pushes them.
        impl.m_pushDue = true;
    }
    return WZErrC_ok;
}

// A save of the document as it is now, once one begun before has ended
// (end_pending_save); none, and WZErrC_ok, for a document without a name.
int WZDatabase::Saver::begin(WZDatabase& db, bool push, bool includeManual, bool validate,
                             std::unique_ptr<Saver>& saver)
{
    Impl& impl = *db.impl;
    if (impl.m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    if (!impl.m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl.m_names.doc.c_str());
    if (impl.m_names.doc.empty())
        return WZErrC_ok;
    (void)WZ_CATCH_VALUE(db.end_pending_save()); // a failure stays pending; this save writes what it did not
    saver = std::make_unique<Saver>(db, impl.m_names, push, includeManual, validate);
    impl.m_appFileVersion = db.current_appfileversion();
    return WZErrC_ok;
}

int WZDatabase::save(bool push, bool includeManual, bool validate)
{
    // Shown by the windows when the save lasts longer than a second.
    const WZAppStatusSetter status("Saving...", true, 1000000);
    std::unique_ptr<Saver> saver;
    try {
        WZ_RETURN_ON_WARN(Saver::begin(*this, push, includeManual, validate, saver));
        return saver != nullptr ? saver->run() : WZErrC_ok;
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
}

int WZDatabase::begin_save(bool push, bool includeManual, bool validate, std::shared_ptr<SaveJob>& job)
{
    job.reset();
    std::unique_ptr<Saver> saver;
    try {
        WZ_RETURN_ON_WARN(Saver::begin(*this, push, includeManual, validate, saver));
        if (saver == nullptr)
            return WZErrC_ok;
        WZ_RETURN_ON_WARN(saver->make());
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    job = std::make_shared<SaveJob>(std::move(saver));
    impl->m_saveJob = job;
    return WZErrC_ok;
}

int WZDatabase::end_save(SaveJob& job)
{
    // Ended already (another step of the file set ended it first).
    if (impl->m_saveJob.get() != &job)
        return WZErrC_ok;
    job.wait();
    const std::shared_ptr<SaveJob> ending = std::move(impl->m_saveJob);
    impl->m_saveJob.reset();
    try {
        return WZ_PASS_ON(job.m_saver->finish(job.m_written));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
}

int WZDatabase::end_pending_save()
{
    const std::shared_ptr<SaveJob> job = impl->m_saveJob;
    if (!job)
        return WZErrC_ok;
    return WZ_PASS_ON(end_save(*job));
}

WZDatabase::SaveJob::SaveJob(std::unique_ptr<Saver> saver)
    : m_saver(std::move(saver))
{
}

WZDatabase::SaveJob::~SaveJob() = default;

int WZDatabase::SaveJob::write()
{
    const int written = WZ_CATCH_VALUE(m_saver->write_files());
    {
        const std::lock_guard<std::mutex> done(m_doneLock);
        m_written = written;
        m_done = true;
    }
    m_doneSignal.notify_all();
    return written;
}

void WZDatabase::SaveJob::wait()
{
    std::unique_lock<std::mutex> done(m_doneLock);
    m_doneSignal.wait(done, [this] { return m_done; });
}

namespace {

// "Unable to load database <path>: <why>", why being what the user reads of
// the newest pending error (the load's), when there is one.
std::string unable_why(const std::string& unable)
{
    const WZErrDetails* error = get_wzerror()->error_details();
    const std::string why = error != nullptr ? wz_told_text(*error) : std::string();
    if (why.empty() || why == unable)
        return unable;
    return unable.substr(0, unable.size() - 1) + ": " + why;
}

} // namespace

int WZDatabase::verify(const std::string& path, const std::string& appType) const
{
    return WZ_PASS_ON(verify_file(path, appType, /*flushCopy=*/true));
}

int WZDatabase::verify_file(const std::string& path, const std::string& appType, bool flushCopy) const
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_names.doc.c_str());
    if (impl->m_names.doc.empty())
        return WZErrC_ok;
    WZDatabase* self = const_cast<WZDatabase*>(this);
    return WZ_PASS_ON(verify_loads(
        *this, appType, path, impl->m_names, [self] { return WZ_CATCH_VALUE(self->claim_scratch_files()); },
        flushCopy));
}

namespace {

int verify_loads(const WZDatabase& like, const std::string& appType, const std::string& path, const WZDBNames& names,
                 const std::function<int()>& claim, bool flushCopy)
{
    std::unique_ptr<WZDatabase> scratch(like.create_verification_db(appType));
    scratch->set_scratch(true);
    scratch->set_values_as_written(true);
    const int pending = get_wzerror()->get_num_pending();
    const int loaded = WZ_CATCH_VALUE(scratch->load(path, /*readOnly=*/false, /*create=*/false, /*templateName=*/"",
                                                    /*keepPartial=*/true, /*replayPartial=*/false, /*clean=*/false,
                                                    /*skipClean=*/true));
    scratch.reset();
    // Its reads told to stop (WZDBReadPace): no verdict, and no copy.
    if (iswzwarn(loaded) && !WZDBReadPace::go_on()) {
        get_wzerror()->clear_since(pending);
        return WZErrC_okCancel;
    }
    if (iswzwarn(loaded)) {
        wzlog()->log(C_CloudLog, "@verify Failed");
        // The load's own report (a read that failed, a record that does not
        // read) is why, for the user too.
        const std::string unable = "Unable to load database " + path + ".";
        return wzsysreport(WZDatabase::WZErrC_CorruptDatabase, WZErrSeverityError, WZ_HERE, unable, unable_why(unable));
    }
    // The file verified; a last-known-good copy that cannot be written
    // (the scratch folder is not writable, or its files are another
    // document's) is a warning only.
    // The copy shares no data with the document (a clone or a copy, never a
    // second name): a document damaged in place, by another program or the
    // disk, leaves it whole.
    const std::string& lastGood = names.lastGood;
    if (iswzwarn(claim())) {
        (void)WZDBFileSet::refusal(names.file); // the detail of the warning below
        return WZDBFileSet::scratch_warning("last-known-good copy", names.doc, lastGood);
    }
    const int copied = WZ_CATCH_VALUE(
        wz_clone_file(path, lastGood, /*mayLink=*/false, /*create_folder=*/true, flushCopy, WZDBReadPace::question()));
    if (iswzwarn(copied) && !WZDBReadPace::go_on()) {
        get_wzerror()->clear_since(pending); // the copy as it was: the next verification makes it
        return WZErrC_okCancel;
    }
    if (iswzwarn(copied))
        return WZDBFileSet::scratch_warning("last-known-good copy", names.doc, lastGood);
    return WZErrC_ok;
}

} // namespace

int WZDatabase::check_loads(const std::string& path) const
{
    std::unique_ptr<WZDatabase> scratch(create_verification_db(impl->m_appType));
    scratch->set_scratch(true);
    scratch->set_values_as_written(true);
    const int pending = get_wzerror()->get_num_pending();
    const int loaded = WZ_CATCH_VALUE(scratch->read(path, /*keepPartial=*/true, /*replayPartial=*/false));
    if (!iswzwarn(loaded))
        return WZErrC_ok;
    // The read's own report becomes the detail of the one told, and its
    // words the user's reason.
    const WZErrDetails* error = get_wzerror()->error_details();
    const std::string why = error != nullptr ? error->get_details(WZErrAspectSystem) : std::string();
    // A file that could not be read is not known to be damaged: it keeps
    // the read's code, so that no caller takes it for a copy that does not
    // load.
    const int code = error != nullptr && error->get_code() == WZErrC_FileRead ? WZErrC_FileRead
                                                                              : WZErrC_CorruptDatabase;
    const std::string unable = "Unable to load database " + path + ".";
    const std::string told = unable_why(unable);
    get_wzerror()->clear_since(pending);
    const int warned = wzsysreport(code, WZErrSeverityWarnUser, WZ_HERE, unable, told);
    if (!why.empty())
        wzsysinfo_append(WZ_HERE, "%s", why.c_str());
    return warned;
}

int WZDatabase::save_snapshot(bool includeManual)
{
    const int kept = impl->m_backupCount;
    if (kept == 0)
        impl->m_backupCount = 10;
    impl->m_lastBackup.set_zero();
    int ret = WZErrC_ok;
    try {
        ret = save(/*push=*/true, includeManual, /*validate=*/true);
    } catch (WZErrDetails& caught) {
        impl->m_backupCount = kept;
        wz_throw_on(caught, WZ_HERE);
    }
    impl->m_backupCount = kept;
    WZ_RETURN_ON_WARN(ret);
    impl->m_lastBackup.set_zero();
    return WZErrC_ok;
}

int WZDatabase::restore_snapshot(const std::string& snapshot, std::string& keptName)
{
    if (!wz_file_exists(snapshot)) {
        // One that is there but cannot be opened says why; nothing is moved.
        const int cause = errno;
        if (WZDBFileSet::path_taken(snapshot))
            return wz_read_failure(snapshot, cause != 0 ? cause : EIO, WZErrSeverityWarning, WZ_HERE);
        return wzwarning(WZErrC_FileOpen, WZ_HERE, "Could not open %s.", snapshot.c_str());
    }
    // The document stays the file it has open, wherever its path leads now,
    // and every restore keeps a copy of its own: no later restore writes
    // over the way back from an earlier one.
    const std::string doc = get_reopen_name();
    const std::string file = impl->m_names.file;
    // A save writing the document elsewhere is done before it is replaced.
    (void)WZ_CATCH_VALUE(end_pending_save()); // a failure stays pending, told by whoever asks next
    keptName = WZDBFileSet::next_restore_copy(file);
    try {
        // The current data, as the complete database text, goes aside first.
        {
            std::ostringstream os;
            WZ_RETURN_ON_WARN(write(os, 0, true, "", -1));
            WZ_RETURN_ON_WARN(WZDBFileSet::write_small_file(keptName, os.str()));
        }
        WZ_RETURN_ON_WARN(wz_copy_file(snapshot, file, /*replace=*/true, /*create_folder=*/false));
        WZ_RETURN_ON_WARN(unload());
        const int loaded = WZ_CATCH_VALUE(load(doc, /*readOnly=*/false, /*create=*/false, /*templateName=*/"",
                                               /*keepPartial=*/false, /*replayPartial=*/false, /*clean=*/true,
                                               /*skipClean=*/true));
        if (iswzwarn(loaded)) {
            (void)WZ_CATCH_VALUE(unload()); // the load below starts afresh and tells its own failure
            WZ_RETURN_ON_WARN(wz_rename_file(keptName, file, /*replace=*/true, /*create_folder=*/false));
            WZ_RETURN_ON_WARN(load(doc, /*readOnly=*/false, /*create=*/false, /*templateName=*/"",
                                   /*keepPartial=*/false, /*replayPartial=*/false, /*clean=*/true, /*skipClean=*/true));
            return wzwarning(WZErrC_FileOpen, WZ_HERE, "Could not restore snapshot %s", snapshot.c_str());
        }
        mark_structure_change();
        // The text saved over is the snapshot itself: a rotation would only
        // push the oldest snapshot out of the list for a copy of it.
        {
            struct CountBack // the count as it was, on every way out
            {
                int& count;
                const int kept;
                ~CountBack() { count = kept; }
            } countBack{impl->m_backupCount, impl->m_backupCount};
            impl->m_backupCount = 0;
            WZ_RETURN_ON_WARN(save(/*push=*/false, /*includeManual=*/false, /*validate=*/false));
        }
        WZ_RETURN_ON_WARN(push_all(/*includeManual=*/true, /*force=*/true));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

// ---------------------------------------------------------------- Save As

// How a Save As moves the document from its names O to those of the new
// name, N (WZDBNames::of, made once), all or nothing:
//  1. N is looked at: the same file as O is a plain save; a folder at its
//     name is refused. Its lock is taken: a name another program holds is
//     refused before anything is written there.
//  2. The changes no operation journalled go to O's journal, as a save's
//     step 0 takes them.
//  3. The text is written at N as a save writes it (the Saver's steps 1, 2
//     and 4: the journal mark and the sum, N.new synced and renamed over N,
//     a text that stood at N kept as N.old), N's folder is flushed, and N is
//     read back into a separate database.
//  4. The history follows, unless N's scratch names are recorded as another
//     document's (the new text then holds every step and undo starts
//     afresh there): the owner record, the undo base, the undo index and,
//     last, the journal, each copied from O's under N's name, a file that
//     stood there kept beside it under a name of its own.
//  5. The database takes N's names, undo index and base, and N's lock in
//     one step, and lets O's lock go. Nothing on the disk moves here.
//  6. What stood at N goes: N.old becomes a backup or is removed (a save's
//     step 6), the files kept beside N's set are removed; the last-known-
//     good copy is made and the save recorded in the undo index. A failure
//     here is told, the document saved as N whole.
// Until step 5 the document goes by O and holds its lock: a second program
// is refused all along. A step that fails puts back what was made at N, the
// last first (N's earlier text or none, each file of its set as it was) and
// the database as it was, lets N's lock go, and tells the warn-user
// WZErrC_FileCreate "<O> was not saved as <N>: <what failed, and why, in
// words> It keeps its name, files and lock, where every change is kept.";
// where a put-back fails too, the message goes on "It now holds a copy at
// <each name not put back, and why>.".
// O's files are never written but for its journal in step 2: opened, O
// holds every step made until the Save As, and so does N once its text is
// there (the text carries the mark of the history that follows it). A kill
// at any moment leaves O whole, and N without the text or with all of it.
// Each step is one function of WZDatabase::SaveAs; run() reads as this
// list.
struct WZDatabase::SaveAs
{
    SaveAs(WZDatabase& database, const std::string& name, bool includeManual, WZLockFile* lock)
        : db(database)
        , impl(*database.impl)
        , to(WZDBNames::of(name))
        , lock(lock)
        , saver(database, to, /*push=*/true, includeManual, /*validate=*/true)
        , pending(get_wzerror()->get_num_pending())
        , textIdentity(impl.m_textIdentity)
    {
    }

    int run();
    int check_name();
    int take_lock();
    int write_text();
    int copy_history();
    int make_base(std::string& journalLine);
    int place(const std::string& at, const std::string* from, const std::string* text);
    void take_names();
    int finish();
    int put_back();
    int tell(const std::string& remains = std::string());

    WZDatabase& db;
    Impl& impl;
    const WZDBNames to;
    WZLockFile* const lock;
    // N's lock until step 5, O's after it: let go as the Save As ends.
    WZLockFile newLock;
    Saver saver;
    const int pending;
    const std::string textIdentity;
    // A name of N's set written in step 4, and where the file that stood
    // there is kept meanwhile (empty: none stood there).
    struct Placed
    {
        std::string name;
        std::string kept;
    };
    std::vector<Placed> placed;
    // Step 3 put the text at N (and kept what stood there as N.old).
    bool textPlaced = false;
    // N's scratch names are not recorded as another document's.
    bool ownNames = false;
    // The history follows (step 4), with the undo base N takes and the
    // identity its journal names it by.
    bool history = false;
    bool withBase = false;
    std::string baseIdentity;
};

// The name a file that stood at a name of N's set is kept under while a
// Save As may still put it back.
static const std::string C_KeptBySaveAs = ".kept-by-save-as";

int WZDatabase::SaveAs::run()
{
    if (to.file == impl.m_names.file)
        return WZ_PASS_ON(db.save(/*push=*/true, saver.includeManual, /*validate=*/true));
    WZ_RETURN_ON_WARN(check_name());
    if (lock != nullptr)
        WZ_RETURN_ON_WARN(take_lock());
    saver.journal_changes();
    saver.changed = db.db_has_changed_since(impl.m_lastFullWrite);
    impl.m_appFileVersion = db.current_appfileversion();
    if (saver.push)
        saver.mark_push();
    const int made = WZ_CATCH_VALUE([&] {
        WZ_RETURN_ON_WARN(write_text());
        return WZ_PASS_ON(copy_history());
    }());
    if (iswzwarn(made))
        return put_back();
    take_names();
    return WZ_PASS_ON(finish());
}

// Step 1: a folder at the new name is no place for the document.
int WZDatabase::SaveAs::check_name()
{
    struct stat info
    {};
    if (::stat(to.file.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return WZErrC_ok;
    (void)wz_file_failure(WZErrC_FileCreate, WZErrSeverityWarning, WZ_HERE, "Could not write " + to.file,
                          EISDIR); // told below, with what it means for the document
    return tell();
}

// Step 1: N's lock. One another program holds refuses the Save As in its
// own words (WZLockFile::lock_new_name); any other failure is told as the
// Save As's.
int WZDatabase::SaveAs::take_lock()
{
    const int locked = WZ_CATCH_VALUE(newLock.lock_new_name(to, impl.m_names.doc));
    if (!iswzwarn(locked))
        return WZErrC_ok;
    if (WZErrDetails::compute_severity(locked) == WZErrSeverityWarnUser)
        return locked;
    return tell();
}

// Step 3: the text at N, as a save writes it, on the disk and read back.
int WZDatabase::SaveAs::write_text()
{
    WZ_RETURN_ON_WARN(saver.make_text());
    saver.take();
    WZ_RETURN_ON_WARN(saver.keep_previous());
    WZ_RETURN_ON_WARN(saver.write_text());
    saver.adopt();
    textPlaced = true;
    WZ_RETURN_ON_WARN(saver.flush_folders());
    return WZ_PASS_ON(db.check_loads(to.file));
}

// Step 4: the history, copied under N's names, the journal last; the owner
// record first, so that N's set is recorded as N's before it holds any of
// the history. Where there is no file to copy (or the history cannot follow,
// held in memory as O's names are another document's), what stood at N
// goes: a history of the text that was there is none of this document's.
// N's names recorded as another document's are left as they are.
int WZDatabase::SaveAs::copy_history()
{
    ownNames = WZDBFileSet::scratch_owned(to);
    if (!ownNames)
        return WZErrC_ok;
    history = impl.m_scratchRefusal == 0;
    const std::string owner = to.file + "\n";
    WZ_RETURN_ON_WARN(place(to.owner, nullptr, &owner));
    if (!history) {
        for (const std::string* name : {&to.base, &to.index, &to.journal})
            WZ_RETURN_ON_WARN(place(*name, nullptr, nullptr));
        return WZErrC_ok;
    }
    std::string journalLine;
    WZ_RETURN_ON_WARN(make_base(journalLine));
    const WZDBNames& from = impl.m_names;
    const bool indexed = !from.index.empty() && WZDBFileSet::path_taken(from.index);
    WZ_RETURN_ON_WARN(place(to.index, indexed ? &from.index : nullptr, nullptr));
    if (from.journal.empty() || !WZDBFileSet::path_taken(from.journal))
        return WZ_PASS_ON(place(to.journal, nullptr, nullptr));
    std::string journal;
    WZ_RETURN_ON_WARN(wz_read_file(from.journal, journal, WZErrSeverityWarning));
    journal += journalLine;
    return WZ_PASS_ON(place(to.journal, nullptr, &journal));
}

// Step 4: N's undo base: O's, or, where O has none yet, the one a save
// would make now (the text of the transactions' start: N's text when the
// undo index holds none, else O's text). The journal names a base made
// here in a line of its own (journalLine), as a save's does.
int WZDatabase::SaveAs::make_base(std::string& journalLine)
{
    const WZDBNames& from = impl.m_names;
    if (!impl.m_baseFile.empty()) {
        withBase = WZDBFileSet::path_taken(impl.m_baseFile);
        baseIdentity = impl.m_baseIdentity;
        return WZ_PASS_ON(place(to.base, withBase ? &impl.m_baseFile : nullptr, nullptr));
    }
    const bool fresh = impl.m_dbIndex.size() == 0;
    const std::string* text = fresh ? &to.file : WZDBFileSet::path_taken(from.file) ? &from.file : nullptr;
    withBase = text != nullptr;
    WZ_RETURN_ON_WARN(place(to.base, text, nullptr));
    if (!withBase)
        return WZErrC_ok;
    baseIdentity = WZDBFileSet::base_identity(to.base, fresh ? 0 : impl.m_dbIndex.get_undo_floor());
    if (!baseIdentity.empty()) {
        std::ostringstream named;
        WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(C_DlmtUndoBase, baseIdentity, named));
        named << C_ChunkEndLine;
        journalLine = named.str();
    }
    return WZErrC_ok;
}

// Puts a file of N's set in place, a copy of `from` or `text` (neither:
// what stands there goes), keeping what stood there under a name of its own
// beside it, to be put back should the Save As fail.
int WZDatabase::SaveAs::place(const std::string& at, const std::string* from, const std::string* text)
{
    struct stat info
    {};
    const bool taken = ::lstat(at.c_str(), &info) == 0;
    if (taken && S_ISDIR(info.st_mode))
        return wz_file_failure(WZErrC_FileCreate, WZErrSeverityWarning, WZ_HERE, "Could not write " + at, EISDIR);
    if (!taken && from == nullptr && text == nullptr)
        return WZErrC_ok;
    Placed entry{at, std::string()};
    if (taken) {
        entry.kept = at + C_KeptBySaveAs;
        if (::unlink(entry.kept.c_str()) != 0 && errno != ENOENT) {
            const int cause = errno;
            return wz_file_failure(WZErrC_FileDelete, WZErrSeverityWarning, WZ_HERE, "Could not delete " + entry.kept,
                                   cause);
        }
        if (::rename(at.c_str(), entry.kept.c_str()) != 0) {
            const int cause = errno;
            return wz_file_failure(WZErrC_FileRename, WZErrSeverityWarning, WZ_HERE,
                                   "Could not rename " + at + " to " + entry.kept, cause);
        }
    }
    placed.push_back(entry);
    WZWriteOptions options;
    options.createFolder = true;
    if (from != nullptr)
        return WZ_PASS_ON(wz_copy_file(*from, at, /*replace=*/false, /*create_folder=*/true));
    if (text != nullptr)
        return WZ_PASS_ON(wz_write_file(at, *text, options));
    return WZErrC_ok;
}

// Step 5: the document goes by N, with its history (or afresh, where N's
// names are another document's) and N's lock, in one step.
void WZDatabase::SaveAs::take_names()
{
    impl.m_names = to;
    impl.m_dbIndex.initialise(to.index);
    impl.m_scratchClaimed = history;
    impl.m_scratchRefusal = 0;
    impl.m_folderSeen = true;
    if (history) {
        impl.m_baseFile = withBase ? to.base : std::string();
        impl.m_baseIdentity = withBase ? baseIdentity : std::string();
    } else {
        impl.forget_history();
        impl.m_firstPartialWrite = true;
        impl.m_baseFile.clear();
        impl.m_baseIdentity.clear();
        // N's scratch files stay another document's: this one neither
        // writes nor moves them, and keeps its history in memory.
        if (!ownNames) {
            const int before = get_wzerror()->get_num_pending();
            impl.m_scratchRefusal = WZ_CATCH_VALUE(WZDBFileSet::refusal(to.doc));
            get_wzerror()->clear_since(before); // the manual says what such a Save As keeps
            impl.m_dbIndex.initialise("");
        }
    }
    for (int i = 0; i < impl.m_external.size(); ++i)
        impl.m_external[i]->set_dbname(wz_filename(to.doc));
    if (lock != nullptr)
        lock->swap(newLock);
    (void)newLock.unlock(); // O's lock, let go
}

// Step 6: what stood at N goes, and the save is recorded. The document is
// at N whatever fails here.
int WZDatabase::SaveAs::finish()
{
    for (const Placed& each : placed)
        if (!each.kept.empty() && ::unlink(each.kept.c_str()) == 0)
            (void)wz_sync_folder(wz_dirname(each.kept)); // a kept file back after a power cut is only a stray
    placed.clear();
    // The last-known-good copy of the text read back, among N's own scratch
    // files only (where they are another document's, none is made).
    int told = WZErrC_ok;
    if (impl.m_scratchRefusal == 0
        && iswzwarn(WZ_CATCH_VALUE(wz_clone_file(to.file, to.lastGood, /*mayLink=*/false, /*create_folder=*/true))))
        told = WZDBFileSet::scratch_warning("last-known-good copy", to.doc, to.lastGood);
    saver.due.folder = wz_dirname(to.file);
    saver.take_backup();
    WZ_RETURN_ON_WARN(saver.move_previous());
    saver.adopt();
    WZ_RETURN_ON_WARN(saver.flush_folders());
    WZ_RETURN_ON_WARN(saver.record_save());
    return told;
}

// A step that failed: what was made at N is put back, the last first, and
// the database is as it was; N's lock is let go. Then told.
int WZDatabase::SaveAs::put_back()
{
    // What could not be put back, as the user reads it ("<name>, which
    // could not be removed: <why>") and as the details give it.
    std::vector<std::string> left;
    std::string notBack;
    const auto notPutBack = [&](const std::string& name, const std::string& kept, int cause) {
        notBack += "\nCould not put back " + name + " (" + wz_errno_text(cause) + ")";
        const std::string why = wz_errno_words(cause);
        left.push_back(name
                       + (kept.empty() ? ", which could not be removed"
                                       : ", while what stood there is kept as " + kept + " and could not be put back")
                       + (why.empty() ? std::string() : ": " + why));
    };
    for (auto each = placed.rbegin(); each != placed.rend(); ++each) {
        const bool back = each->kept.empty() ? ::unlink(each->name.c_str()) == 0 || errno == ENOENT
                                             : ::rename(each->kept.c_str(), each->name.c_str()) == 0;
        const int cause = errno;
        if (!back)
            notPutBack(each->name, each->kept, cause);
        // A name put back that a power cut undoes is told by the next open.
        (void)wz_sync_folder(wz_dirname(each->name));
    }
    placed.clear();
    if (textPlaced) {
        const bool back = saver.hadPrevious ? ::rename(to.oldText.c_str(), to.file.c_str()) == 0
                                            : ::unlink(to.file.c_str()) == 0 || errno == ENOENT;
        const int cause = errno;
        if (!back)
            notPutBack(to.file, saver.hadPrevious ? to.oldText : std::string(), cause);
        saver.previous->made = saver.previous->made && !back;
        (void)wz_sync_folder(wz_dirname(to.file)); // as above
    }
    impl.m_textIdentity = textIdentity;
    (void)newLock.unlock();
    // The text first, as the user knows it, then its history's names.
    std::reverse(left.begin(), left.end());
    std::string remains;
    for (size_t n = 0; n < left.size(); ++n)
        remains += (n == 0 ? "" : n + 1 == left.size() ? "; and " : "; ") + left[n];
    const int told = tell(remains);
    if (!notBack.empty())
        wzsysinfo_append(WZ_HERE, "%s", notBack.c_str());
    return told;
}

// The failure pending, told as the Save As's: what failed and why, in the
// words its record has for the user, with its report as the detail; and
// what of the new name's set could not be put back (`remains`: where it now
// holds a copy), so that the user knows what to remove there.
int WZDatabase::SaveAs::tell(const std::string& remains)
{
    std::string why;
    std::string detail;
    if (const WZErrDetails* record = get_wzerror()->error_details()) {
        why = wz_told_text(*record);
        detail = record->get_details(WZErrAspectSystem);
    }
    get_wzerror()->clear_since(pending);
    if (why.empty())
        why = "it could not be written there.";
    else if (why.back() != '.')
        why += '.';
    const std::string left = remains.empty() ? std::string() : " It now holds a copy at " + remains + ".";
    const int told = wzwarnuser(WZErrC_FileCreate, WZ_HERE,
                                "%s was not saved as %s: %s It keeps its name, files and lock, where every change "
                                "is kept.%s",
                                impl.m_names.doc.c_str(), to.doc.c_str(), why.c_str(), left.c_str());
    if (!detail.empty())
        wzsysinfo_append(WZ_HERE, "%s", detail.c_str());
    return told;
}

int WZDatabase::save_as(const std::string& name, bool includeManual)
{
    return WZ_PASS_ON(save_as_names(name, includeManual, nullptr));
}

int WZDatabase::save_as(const std::string& name, bool includeManual, WZLockFile& lock)
{
    return WZ_PASS_ON(save_as_names(name, includeManual, &lock));
}

int WZDatabase::save_as_names(const std::string& name, bool includeManual, WZLockFile* lock)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_names.doc.c_str());
    if (name.empty())
        return wzwarnuser(WZErrC_FileCreate, WZ_HERE, "%s was not saved under a new name: no name was given.",
                          impl->m_names.doc.c_str());
    // Shown by the windows when the Save As lasts longer than a second.
    const WZAppStatusSetter status("Saving...", true, 1000000);
    (void)WZ_CATCH_VALUE(end_pending_save()); // a failure stays pending; the Save As writes what it did not
    SaveAs saveAs(*this, name, includeManual, lock);
    try {
        return saveAs.run();
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
}

int WZDatabase::clean_intermediate(bool keepPartial, bool clean)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    const std::string& doc = impl->m_names.doc;
    if (doc.empty())
        return WZErrC_ok;
    // A save writing its files elsewhere is done before they are looked at.
    (void)WZ_CATCH_VALUE(end_pending_save()); // a failure stays pending, told by whoever asks next
    // Scratch files recorded as another document's are never deleted as
    // this document's: only its own history goes.
    const bool own = !iswzwarn(WZ_CATCH_VALUE(claim_scratch_files()));
    const std::string& file = impl->m_names.file;
    const std::string newFile = file + WZDBFileSet::C_NewExtension;
    const std::string oldFile = file + WZDBFileSet::C_OldExtension;
    if (clean) {
        try {
            WZ_RETURN_ON_WARN(wz_delete_file(newFile, false));
            WZ_RETURN_ON_WARN(wz_delete_file(oldFile, false));
            if (!keepPartial) {
                if (own && !impl->m_names.journal.empty())
                    WZ_RETURN_ON_WARN(wz_delete_file(impl->m_names.journal, false));
                impl->m_firstPartialWrite = true;
            }
            // The base goes with the history even when this run has not
            // named it yet: a base left behind would be taken up by a later
            // journal that it does not belong to.
            if (own && !impl->m_baseFile.empty())
                WZ_RETURN_ON_WARN(wz_delete_file(impl->m_baseFile, false));
            if (own)
                WZ_RETURN_ON_WARN(wz_delete_file(impl->m_names.base, false));
            impl->m_baseFile.clear();
            impl->m_baseIdentity.clear();
            if (own && !impl->m_names.index.empty())
                WZ_RETURN_ON_WARN(wz_delete_file(impl->m_names.index, false));
            impl->forget_history();
        } catch (WZErrDetails& caught) {
            wz_throw_on(caught, WZ_HERE);
        }
        return WZErrC_ok;
    }
    return check_intermediate(keepPartial, true);
}

int WZDatabase::check_intermediate(bool keepPartial, bool saveFiles)
{
    // Another document's journal is never reported as this document's
    // left-over.
    const bool own = !iswzwarn(WZ_CATCH_VALUE(claim_scratch_files()));
    std::vector<std::string> checked;
    if (saveFiles)
        checked = {impl->m_names.file + WZDBFileSet::C_NewExtension, impl->m_names.file + WZDBFileSet::C_OldExtension};
    if (!keepPartial && own) {
        checked.push_back(impl->m_names.journal);
        checked.push_back(impl->m_names.index);
    }
    // A left-over that cannot be opened now is one all the same.
    for (const std::string& file : checked)
        if (!file.empty() && WZDBFileSet::path_taken(file))
            return wzerror(WZErrC_Intermediate, WZ_HERE, "File %s exists with main database.", file.c_str());
    return WZErrC_ok;
}
