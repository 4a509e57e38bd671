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
#include "LibDatabase/db/wzlockfile.h"
#include "LibDatabase/db/wzdbnote.h"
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
#include <memory>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

using namespace wzdb_impl;

// ---------------------------------------------------------------- scratch owner

bool WZDatabase::scratch_files_owned() const
{
    return impl->m_scratchRefusal == 0 && WZDBFileSet::scratch_owned(impl->m_file);
}

bool WZDatabase::moved_away() const
{
    // The folder of the document's file: through a link, its target's.
    return impl->m_folderSeen && !impl->m_file.empty() && !wz_dir_exists(wz_dirname(impl->m_file));
}

int WZDatabase::claim_scratch_files()
{
    if (impl->m_scratchRefusal != 0)
        return impl->m_scratchRefusal;
    if (impl->m_scratchClaimed || impl->m_readOnly || impl->m_completeFile.empty())
        return WZErrC_ok;
    // The path as spelt finds what an earlier build named after it, while
    // it still leads to the document's file.
    const int claimed = WZ_CATCH_VALUE(WZDBFileSet::claim_scratch(get_reopen_name()));
    if (WZDBFileSet::scratch_owned(impl->m_file)) {
        // The names are this document's whatever else failed (former names
        // not taken, the owner not recorded): that stays pending, told.
        impl->m_scratchClaimed = true;
        return WZErrC_ok;
    }
    // Another document's: its undo index is not written either; the history
    // lives in memory until the next save.
    impl->m_scratchRefusal = iswzwarn(claimed) ? claimed : WZDBFileSet::refusal(impl->m_file);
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
// made. Steps 0, 5 (the copy) and 6 write into the scratch folder; when that
// fails the document is saved all the same and the failure is a warning
// naming the folder. Each step is one function of WZDatabase::Saver, named
// after it; run() reads as this list.
struct WZDatabase::Saver
{
    // Flushes left to a later step of the save: the undo index's (after
    // the journal write) to the save's mark, the document folder's (after
    // the new text's rename) to the end, after the previous text's removal,
    // the scratch folder's (after the last-known-good copy) to the backups'
    // move. A save that stops before that step makes them on the way out.
    struct DueFlushes
    {
        WZDBIndex& index;
        std::string folder;
        std::string scratchFolder;
        ~DueFlushes()
        {
            index.flush_due();
            // Only a save that stopped short gets here with a flush due:
            // its failure is the one told.
            for (const std::string* dir : {&folder, &scratchFolder})
                if (!dir->empty())
                    (void)WZDBFileSet::sync_dir(*dir);
        }
    };

    Saver(WZDatabase& database, bool push, bool includeManual, bool validate)
        : db(database)
        , impl(*database.impl)
        , doc(impl.m_completeFile)
        , file(impl.m_file)
        // A copy is sent only when it lacks something: a save with nothing
        // new sends none (two hosts that took each other's copies would
        // otherwise keep them new for ever), unless the user sends it.
        , push(push && (includeManual || database.needs_push()))
        , includeManual(includeManual)
        , validate(validate)
        , newFile(get_cache_name(file + WZDBFileSet::C_NewExtension, false))
        , oldFile(get_cache_name(file + WZDBFileSet::C_OldExtension, false))
        , due{impl.m_dbIndex, std::string(), std::string()}
        , previous(oldFile)
    {
    }

    int run();
    void journal_changes();
    int check_folder();
    void mark_push();
    int make_text();
    int keep_previous();
    int make_undo_base();
    int write_text();
    int verify();
    int move_previous();
    int flush_folders();
    int record_save();

    WZDatabase& db;
    Impl& impl;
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
    WZDBFileSet::PreviousText previous;
    // The records step 0 journalled, which step 1 copies.
    JournalChunk journalled;
    // The document changed since the last save.
    bool changed = false;
    // D existed before the save (step 2 linked it to D.old).
    bool hadPrevious = false;
    std::string text;
};

int WZDatabase::Saver::run()
{
    journal_changes();
    // Copies on the web drive are named after the document.
    for (int i = 0; i < impl.m_external.size(); ++i)
        impl.m_external[i]->set_dbname(wz_filename(doc));
    changed = db.db_has_changed_since(impl.m_lastFullWrite);
    WZ_RETURN_ON_WARN(check_folder());
    if (push)
        mark_push();
    WZ_RETURN_ON_WARN(make_text());
    WZ_RETURN_ON_WARN(keep_previous());
    WZ_RETURN_ON_WARN(make_undo_base());
    WZ_RETURN_ON_WARN(write_text());
    if (db.use_save_validation() || validate)
        WZ_RETURN_ON_WARN(verify());
    WZ_RETURN_ON_WARN(move_previous());
    WZ_RETURN_ON_WARN(flush_folders());
    return WZ_PASS_ON(record_save());
}

// Step 0: the changes since the last journal write, as a step that cannot
// be undone (an undo rebuilds from the journal and must not lose them).
void WZDatabase::Saver::journal_changes()
{
    if (impl.m_lastPartialWrite > 0 && db.db_has_changed_since(impl.m_lastPartialWrite)) {
        if (iswzwarn(WZ_CATCH_VALUE(db.append_journal("", true, &journalled)))) {
            // The warning stays pending and is told; the save goes on, the
            // document itself is not affected.
            (void)WZDBFileSet::scratch_warning("journal", doc, impl.m_partialFile);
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

// Step 2: D.old, a second name of the previous text.
int WZDatabase::Saver::keep_previous()
{
    hadPrevious = wz_file_exists(file);
    if (!hadPrevious)
        return WZErrC_ok;
    if (::unlink(oldFile.c_str()) != 0 && errno != ENOENT)
        return wzerror(WZErrC_FileDelete, WZ_HERE, "Could not delete %s", oldFile.c_str());
    previous.made = true;
    // A file system without hard links gets a copy; when neither can be made
    // (a folder that cannot be written) the save stops here, naming the file
    // it could not create and why: the link's cause, unless the file system
    // has no links, when the copy's report is the detail.
    if (::link(file.c_str(), oldFile.c_str()) == 0)
        return WZErrC_ok;
    const int linkError = errno;
    if (!iswzwarn(WZ_CATCH_VALUE(wz_copy_file(file, oldFile, /*replace=*/true, /*create_folder=*/true))))
        return WZErrC_ok;
    const bool noLinks = linkError == EPERM || linkError == EXDEV || linkError == EMLINK || linkError == ENOTSUP
                         || linkError == EOPNOTSUPP;
    const std::string copyReport = noLinks ? wzsysinfo_get() : std::string();
    get_wzerror()->clear_last_error();
    if (noLinks) {
        const int warned = wzwarnuser(WZErrC_FileCreate, WZ_HERE, "Could not create the file %s", oldFile.c_str());
        wzsysinfo_append(WZ_HERE, "%s", copyReport.c_str());
        return warned;
    }
    const std::string cause = wz_errno_text(linkError);
    return wzwarnuser(WZErrC_FileCreate, WZ_HERE, "Could not create the file %s (%s)", oldFile.c_str(), cause.c_str());
}

// Step 3: the undo base, the text before every transaction of the index
// that it does not hold (all of them when it is the previous text). The
// journal names it, so that only this journal's replay takes it up again.
// Its name is recorded only once the file is written.
int WZDatabase::Saver::make_undo_base()
{
    // Names recorded as another document's get no base of this one.
    if (!impl.m_baseFile.empty() || (impl.m_dbIndex.size() != 0 && !hadPrevious) || impl.m_scratchRefusal != 0)
        return WZErrC_ok;
    const std::string base = get_cache_name(file, true) + WZDBFileSet::C_BaseExtension;
    const bool fresh = impl.m_dbIndex.size() == 0;
    const int floor = fresh ? 0 : impl.m_dbIndex.get_undo_floor();
    WZWriteOptions baseOptions;
    baseOptions.keepMode = false;
    baseOptions.createFolder = true;
    if (fresh)
        WZ_RETURN_ON_WARN(wz_write_file(base, text, baseOptions));
    else
        WZ_RETURN_ON_WARN(wz_copy_file(oldFile, base, /*replace=*/true, /*create_folder=*/true));
    impl.m_baseFile = base;
    impl.m_baseIdentity = WZDBFileSet::base_identity(base, floor);
    // A journal not yet started names it in its header.
    if (!impl.m_baseIdentity.empty() && db.has_partial("")) {
        std::ostringstream named;
        WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(C_DlmtUndoBase, impl.m_baseIdentity, named));
        named << C_ChunkEndLine;
        WZ_RETURN_ON_WARN(wz_append_file(impl.m_partialFile, named.str()));
    }
    return WZErrC_ok;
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
    // A journal not started yet names this text as its start at the next
    // edit: its identity is made from the text in hand rather than by
    // reading the file again. A journal under way names its own start, so a
    // save then makes none (a later restart of the journal reads the file).
    std::string identity = impl.m_firstPartialWrite ? WZDBFileSet::text_identity(text) : std::string();
    WZ_RETURN_ON_WARN(wz_write_file(file, text, docOptions));
    impl.m_textIdentity = std::move(identity);
    due.folder = wz_dirname(file);
    previous.needed = true;
    std::string().swap(text);
    return WZErrC_ok;
}

// Step 5: D loaded into a separate database; on failure D.old goes back.
int WZDatabase::Saver::verify()
{
    due.scratchFolder = wz_dirname(get_scratch_name(file));
    const int verified = WZ_CATCH_VALUE(db.verify_file(file, impl.m_appType, /*flushCopy=*/false));
    if (!iswzerr(verified))
        return WZErrC_ok;
    wzlog()->log(C_CloudLog, "!Failed Validate");
    if (hadPrevious) {
        // A put-back that fails is the failure told: D.old stays, holding
        // the previous text.
        const int putBack = WZ_CATCH_VALUE(wz_rename_file(oldFile, file, /*replace=*/true, /*create_folder=*/true));
        // One whose folder alone could not be flushed is back under its
        // name: the flush is tried again below, and told.
        const bool back = !wz_file_exists(oldFile);
        if (back)
            impl.m_textIdentity.clear(); // the previous text's: read again when needed
        if (iswzwarn(putBack) && !back) {
            wzsysinfo_append(WZ_HERE, "Could not move %s back to %s", oldFile.c_str(), doc.c_str());
            return wz_failed_value(putBack);
        }
        if (iswzwarn(putBack))
            get_wzerror()->clear_last_error();
        // The previous text's name is flushed now; when the folder cannot
        // be flushed this is told and the flush is left due, to be tried
        // again on the way out.
        if (WZDBFileSet::sync_dir(due.folder))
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
    const WZDate now = WZDateUtils::now();
    if (!(impl.m_backupCount > 0 && (now - impl.m_lastBackup) > C_BackupInterval)) {
        if (::unlink(oldFile.c_str()) != 0 && errno != ENOENT)
            return wzerror(WZErrC_FileDelete, WZ_HERE, "Could not delete %s", oldFile.c_str());
        return WZErrC_ok;
    }
    const std::string scratch = get_scratch_name(file);
    // Backups go only among this document's own scratch files: where they
    // are another document's the previous text is not kept, and that is
    // told.
    int rotated = WZErrC_ok;
    if (iswzwarn(WZ_CATCH_VALUE(db.claim_scratch_files())))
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
    for (int s = impl.m_backupCount - 1; s >= 0 && !iswzwarn(rotated); --s) {
        const std::string target = scratch + WZDBFileSet::C_BackupExtension + std::to_string(s);
        const std::string source = s > 0 ? scratch + WZDBFileSet::C_BackupExtension + std::to_string(s - 1) : oldFile;
        if (!wz_file_exists(source))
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
        (void)WZDBFileSet::sync_dir(wz_dirname(scratch));
    if (iswzwarn(rotated)) {
        // The previous text has nowhere to go; it is not left beside the
        // document, where the next open would find it.
        // The warning stays pending and is told; the save goes on.
        (void)WZDBFileSet::scratch_warning("backup", doc, scratch);
        (void)WZ_CATCH_VALUE(wz_delete_file(oldFile, false)); // the warning above is the one told
    } else {
        WZDBFileSet::make_owner_writable(scratch + WZDBFileSet::C_BackupExtension + "0");
        impl.m_lastBackup = now;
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
        (void)WZDBFileSet::sync_dir(due.scratchFolder); // copies only, as in move_previous
        due.scratchFolder.clear();
    }
    const std::string docFolder = due.folder;
    due.folder.clear();
    if (!WZDBFileSet::sync_dir(docFolder))
        return wzwarning(WZErrC_FileWrite, WZ_HERE, "Could not sync the folder %s", docFolder.c_str());
    return WZErrC_ok;
}

// The save is done: its mark in the undo index, the journal and the
// document caught up, and the copies pushed (or the push left due).
int WZDatabase::Saver::record_save()
{
    WZ_RETURN_ON_WARN(impl.m_dbIndex.mark_save());
    impl.m_folderSeen = true;
    // Saved, the document has gone on from the text a held journal
    // continues: nothing more is kept back.
    impl.m_waitsForHeld = false;
    // Chunks held because the journal's names are another document's are
    // in the document now; they would never be written.
    if (impl.m_scratchRefusal != 0)
        impl.m_unwrittenChunks.clear();
    impl.m_lastPartialWrite = WZUpdateCounter::get_counter(true);
    impl.m_lastFullWrite = impl.m_lastPartialWrite;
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

int WZDatabase::save(bool push, bool includeManual, bool validate)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    const std::string& doc = impl->m_completeFile;
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", doc.c_str());
    if (doc.empty())
        return WZErrC_ok;
    // Shown by the windows when the save lasts longer than a second.
    const WZAppStatusSetter status("Saving...", true, 1000000);
    Saver saver(*this, push, includeManual, validate);
    impl->m_appFileVersion = current_appfileversion();
    try {
        return saver.run();
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
}

int WZDatabase::verify(const std::string& path, const std::string& appType) const
{
    return WZ_PASS_ON(verify_file(path, appType, /*flushCopy=*/true));
}

int WZDatabase::verify_file(const std::string& path, const std::string& appType, bool flushCopy) const
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_completeFile.c_str());
    if (impl->m_completeFile.empty())
        return WZErrC_ok;
    WZDatabase* scratch = create_verification_db(appType);
    scratch->set_scratch(true);
    scratch->set_values_as_written(true);
    const int loaded = WZ_CATCH_VALUE(scratch->load(path, /*readOnly=*/false, /*create=*/false, /*templateName=*/"",
                                                    /*keepPartial=*/true, /*replayPartial=*/false, /*clean=*/false,
                                                    /*skipClean=*/true));
    delete scratch;
    if (iswzwarn(loaded)) {
        wzlog()->log(C_CloudLog, "@verify Failed");
        return wzerror(WZErrC_CorruptDatabase, WZ_HERE, "Unable to load database %s.", path.c_str());
    }
    // The file verified; a last-known-good copy that cannot be written
    // (the scratch folder is not writable, or its files are another
    // document's) is a warning only.
    // The copy shares no data with the document (a clone or a copy, never a
    // second name): a document damaged in place, by another program or the
    // disk, leaves it whole.
    const std::string lastGood = get_scratch_name(impl->m_file) + WZDBFileSet::C_LastKnownGood;
    WZDatabase* self = const_cast<WZDatabase*>(this);
    if (iswzwarn(WZ_CATCH_VALUE(self->claim_scratch_files()))) {
        (void)WZDBFileSet::refusal(impl->m_file); // the detail of the warning below
        return WZDBFileSet::scratch_warning("last-known-good copy", impl->m_completeFile, lastGood);
    }
    if (iswzwarn(WZ_CATCH_VALUE(wz_clone_file(path, lastGood, /*mayLink=*/false, /*create_folder=*/true, flushCopy))))
        return WZDBFileSet::scratch_warning("last-known-good copy", impl->m_completeFile, lastGood);
    return WZErrC_ok;
}

int WZDatabase::check_loads(const std::string& path) const
{
    std::unique_ptr<WZDatabase> scratch(create_verification_db(impl->m_appType));
    scratch->set_scratch(true);
    scratch->set_values_as_written(true);
    const int pending = get_wzerror()->get_num_pending();
    const int loaded = WZ_CATCH_VALUE(scratch->read(path, /*keepPartial=*/true, /*replayPartial=*/false));
    if (!iswzwarn(loaded))
        return WZErrC_ok;
    // The read's own report becomes the detail of the one told.
    const WZErrDetails* error = get_wzerror()->error_details();
    const std::string why = error != nullptr ? error->get_details(WZErrAspectSystem) : std::string();
    get_wzerror()->clear_since(pending);
    const int told = wzwarnuser(WZErrC_CorruptDatabase, WZ_HERE, "Unable to load database %s.", path.c_str());
    if (!why.empty())
        wzsysinfo_append(WZ_HERE, "%s", why.c_str());
    return told;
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
    if (!wz_file_exists(snapshot))
        return wzwarning(WZErrC_FileOpen, WZ_HERE, "Could not open %s.", snapshot.c_str());
    // The document stays the file it has open, wherever its path leads now,
    // and every restore keeps a copy of its own: no later restore writes
    // over the way back from an earlier one.
    const std::string doc = get_reopen_name();
    const std::string file = impl->m_file;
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

// The document's whole text written at the new name and read back, before
// anything of the document moves there: a name where it cannot be written
// (a folder that cannot be written, a full disk, a name that is a folder)
// or read back leaves the document where it is, and is told so.
int WZDatabase::write_new_name(const std::string& name)
{
    const std::string file = WZDBFileSet::canonical_path(name);
    std::ostringstream os;
    WZ_RETURN_ON_WARN(write(os, 0, true, "", -1));
    WZWriteOptions options;
    options.mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH; // as the umask allows
    options.createFolder = true;
    int written = WZ_CATCH_VALUE(wz_write_file(file, os.str(), options));
    if (!iswzwarn(written))
        written = WZ_CATCH_VALUE(check_loads(file));
    if (!iswzwarn(written))
        return WZErrC_ok;
    const bool pending = get_wzerror()->is_error();
    const std::string why = pending ? wzuserinfo_get() : std::string();
    const std::string detail = pending ? wzsysinfo_get() : std::string();
    if (pending)
        get_wzerror()->clear_last_error();
    const int told = wzwarnuser(WZErrC_FileCreate, WZ_HERE,
                                "%s was not saved as %s: %s It keeps its name, files and lock, where every change "
                                "is kept.",
                                impl->m_completeFile.c_str(), name.c_str(), why.c_str());
    if (!detail.empty())
        wzsysinfo_append(WZ_HERE, "%s", detail.c_str());
    return told;
}

int WZDatabase::save_as(const std::string& name, bool includeManual)
{
    const std::string oldFile = impl->m_file;
    const std::string oldIndex = impl->m_indexFile;
    const std::string oldBase = impl->m_baseFile;
    const std::string oldPartial = impl->m_partialFile;
    if (WZDBFileSet::canonical_path(name) == impl->m_file)
        return save(/*push=*/true, includeManual, /*validate=*/true);
    // Nothing moves before the new name holds the document.
    WZ_RETURN_ON_WARN(write_new_name(name));
    // The scratch files go with the document only when they were its own,
    // and only onto names that are its own at the new path.
    const bool ownedBefore = impl->m_scratchRefusal == 0;
    try {
        set_filename(name);
        // Where the names are another's the document is saved all the same,
        // its history starting afresh in memory.
        const bool moved = ownedBefore && !iswzwarn(WZ_CATCH_VALUE(claim_scratch_files()));
        if (!moved) {
            impl->forget_history();
            impl->m_firstPartialWrite = true;
        }
        if (!oldBase.empty() && moved)
            impl->m_baseFile = get_cache_name(impl->m_file, true) + WZDBFileSet::C_BaseExtension;
        else
            impl->m_baseFile.clear();
        if (!impl->m_baseFile.empty())
            WZ_RETURN_ON_WARN(wz_create_dir(wz_dirname(impl->m_baseFile), true));
        if (moved && wz_file_exists(oldIndex) && oldIndex != impl->m_indexFile)
            WZ_RETURN_ON_WARN(wz_rename_file(oldIndex, impl->m_indexFile, /*replace=*/true, /*create_folder=*/true));
        if (moved && !oldBase.empty() && wz_file_exists(oldBase) && oldBase != impl->m_baseFile)
            WZ_RETURN_ON_WARN(wz_rename_file(oldBase, impl->m_baseFile, /*replace=*/true, /*create_folder=*/true));
        if (moved && wz_file_exists(oldPartial) && oldPartial != impl->m_partialFile)
            WZ_RETURN_ON_WARN(
                wz_rename_file(oldPartial, impl->m_partialFile, /*replace=*/true, /*create_folder=*/true));
        // The previous text goes first, as the save's previous text: the
        // undo base, when one is made, is the text the moved journal
        // continues.
        if (wz_file_exists(oldFile))
            WZ_RETURN_ON_WARN(wz_copy_file(oldFile, impl->m_file, /*replace=*/true, /*create_folder=*/true));
        WZ_RETURN_ON_WARN(save(/*push=*/true, includeManual, /*validate=*/true));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

int WZDatabase::save_as(const std::string& name, bool includeManual, WZLockFile& lock)
{
    const std::string before = impl->m_completeFile;
    WZLockFile newLock;
    if (WZDBFileSet::cache_name(name, true) != WZDBFileSet::cache_name(impl->m_file, true))
        WZ_RETURN_ON_WARN(newLock.lock_new_name(name, before));
    const int saved = WZ_CATCH_VALUE(save_as(name, includeManual));
    if (impl->m_completeFile != before && !newLock.get_filename().empty())
        lock.swap(newLock);
    return WZ_PASS_ON(saved);
}

int WZDatabase::clean_intermediate(bool keepPartial, bool clean)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    const std::string& doc = impl->m_completeFile;
    if (doc.empty())
        return WZErrC_ok;
    // Scratch files recorded as another document's are never deleted as
    // this document's: only its own history goes.
    const bool own = !iswzwarn(WZ_CATCH_VALUE(claim_scratch_files()));
    const std::string& file = impl->m_file;
    const std::string newFile = file + WZDBFileSet::C_NewExtension;
    const std::string oldFile = file + WZDBFileSet::C_OldExtension;
    if (clean) {
        try {
            WZ_RETURN_ON_WARN(wz_delete_file(newFile, false));
            WZ_RETURN_ON_WARN(wz_delete_file(oldFile, false));
            if (!keepPartial) {
                if (own && !impl->m_partialFile.empty())
                    WZ_RETURN_ON_WARN(wz_delete_file(impl->m_partialFile, false));
                impl->m_firstPartialWrite = true;
            }
            // The base goes with the history even when this run has not
            // named it yet: a base left behind would be taken up by a later
            // journal that it does not belong to.
            if (own && !impl->m_baseFile.empty())
                WZ_RETURN_ON_WARN(wz_delete_file(impl->m_baseFile, false));
            if (own)
                WZ_RETURN_ON_WARN(wz_delete_file(get_cache_name(file, true) + WZDBFileSet::C_BaseExtension, false));
            impl->m_baseFile.clear();
            impl->m_baseIdentity.clear();
            if (own && !impl->m_indexFile.empty())
                WZ_RETURN_ON_WARN(wz_delete_file(impl->m_indexFile, false));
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
        checked = {impl->m_file + WZDBFileSet::C_NewExtension, impl->m_file + WZDBFileSet::C_OldExtension};
    if (!keepPartial && own) {
        checked.push_back(impl->m_partialFile);
        checked.push_back(impl->m_indexFile);
    }
    for (const std::string& file : checked)
        if (!file.empty() && wz_file_exists(file))
            return wzerror(WZErrC_Intermediate, WZ_HERE, "File %s exists with main database.", file.c_str());
    return WZErrC_ok;
}
