#pragma once

#include <string>
#include <vector>

struct WZDBNames;

// The file mechanics of a document's file set, used by the database alone:
// the names of the files (each document's own, see document_key), claiming
// them (and taking over those an earlier build named after the file name
// alone), the left-overs of an interrupted save, the undo base's identity
// and folder sync. Everything here works on names only and calls nothing of
// the database, so no call circle appears between the two. A whole file is written through wz_write_file
// (LibCore/fileutils), the one durable write.
class WZDBFileSet
{
public:
    // The endings of a document's scratch and cache names, one home for
    // each: what follows its scratch name (see scratch_name) or its cache
    // name (see cache_name).
    static const std::string C_PartialExtension; // the journal ".bpu"
    // A journal kept aside after a failed replay: the journal's name +
    // ".unreplayed", then a number when that is taken.
    static const std::string C_UnreplayedExtension;
    static const std::string C_LastKnownGood; // the last-known-good copy ".lkg"
    // The backups ".bk" + the backup's number, 0 the newest.
    static const std::string C_BackupExtension;
    // The data a restore replaced: ".bkc" and the restore's number (an
    // earlier build kept one copy, ".bkc", and ".bkc1" when the snapshot
    // restored was that copy itself).
    static const std::string C_RestoreCopyExtension;
    static const std::string C_LockExtension;  // the lock ".dblock", a cache name's
    static const std::string C_BaseExtension;  // the undo base ".wzdbbase"
    static const std::string C_IndexExtension; // the undo index ".wzdbindex"
    static const std::string C_NewExtension;   // D.new during a save
    static const std::string C_OldExtension;   // D.old during a save
    // Records which document a set of scratch files belongs to.
    static const std::string C_OwnerExtension;
    // Where the left-overs of interrupted saves are put.
    static const std::string C_AsideFolder;
    // The sets of other paths a document waits for, one scratch name a
    // line: their take-over was refused while a running program held them
    // (see take_moved_set).
    static const std::string C_WaitingExtension;
    // The set a document left at its path when a new document was made
    // there (see leave_set) is named after the path's own scratch and cache
    // names, then ".left" and a number.
    static const std::string C_LeftExtension;

    // Every name of a document's set comes from one key of its canonical
    // path (every link, "." and ".." resolved, made absolute; for a document
    // or folders not made yet, the path they will have once made): its file
    // name, a dot and the key, a hash of that path. So two documents of one
    // file name in two folders, or in two folders of the same initials,
    // never share a name, and one document reached by any path (a linked
    // folder, "..", "./", "//", a relative path) has one set and one lock.
    // A bind mount shows one file at two canonical paths: it has two keys.
    static std::string document_key(const std::string& doc);
    // The scratch name of a document: the scratch folder + "/" + the file
    // name of its canonical path + "." + its key.
    static std::string scratch_name(const std::string& name);
    // The journal of a document: its scratch name + ".bpu".
    static std::string partial_name(const std::string& name);
    // With forceCache, the document's name in the cache folder: under a key
    // folder of the initials of its canonical path's folders, the file name
    // of that path + "." + its key; else the name itself.
    static std::string cache_name(const std::string& name, bool forceCache);
    // The scratch and cache names of a path already resolved
    // (canonical_path), made without looking at the file system again (see
    // WZDBNames).
    static std::string scratch_name_of_file(const std::string& file);
    static std::string cache_name_of_file(const std::string& file);
    // The names an earlier build gave the same files: the file name alone,
    // in the scratch folder and under the cache key folder of the path as
    // spelt.
    static std::string former_scratch_name(const std::string& doc);
    static std::string former_cache_name(const std::string& doc);
    // The names the build before this one gave them from the path as spelt
    // (its file name and its folders' initials) with the document's key.
    static std::string spelt_scratch_name(const std::string& doc);
    static std::string spelt_cache_name(const std::string& doc);
    // The lock files a running program of an earlier build holds the
    // document under, other than its own lock: the spelt cache name's, and
    // the former cache names' of the spelt and the canonical path.
    static std::vector<std::string> earlier_lock_names(const std::string& doc);
    // The path with every link, "." and ".." resolved, made absolute (from
    // the working folder): what the names of a document's set, its lock and
    // its owner record are made from. For a path that leads to nothing yet
    // (a new document, perhaps in folders not made yet), the path it will
    // have once made: its deepest existing folder resolved as the system
    // resolves it (a ".." after a link leading out of the link's target),
    // the rest, which names nothing yet, kept without its "." and "..". A
    // link to a file not made yet leads there: the path is its target's.
    static std::string canonical_path(const std::string& path);

    // The file a document's path leads to, which a save writes: for a
    // symbolic link (or a chain of them) the canonical path of the file at
    // its end (a relative link read from the link's folder), made or not
    // yet; any other path as given. A save never replaces the link itself.
    // What an interrupted save leaves (D.new, D.old) lies beside that file.
    static std::string file_of(const std::string& doc);

    // True when anything is at the path, readable or not: wz_file_exists
    // tells only whether a file can be read, and a document that cannot be
    // read is not a missing one to be made anew.
    static bool path_taken(const std::string& path);
    // The first file an interrupted save left beside the document's file
    // (file_of: D.new, then D.old), whatever it is, a link included; empty when there is none.
    static std::string first_leftover(const std::string& doc);

    // True unless the scratch files of the document's names are recorded as
    // those of another document (a key two paths share): files from before
    // owners were recorded count as this document's.
    static bool scratch_owned(const std::string& doc);
    // The same by the names of the document's set (its owner record); a
    // record that cannot be read counts as another document's.
    static bool scratch_owned(const WZDBNames& names);
    // The same, telling a record that cannot be read (wz_read_failure;
    // owned is then false) from one of another document.
    [[nodiscard]] static int owns_scratch(const WZDBNames& names, bool& owned);
    // Makes the document's scratch files its own: refused (a warning, and
    // nothing touched) when they are recorded as another document's; else
    // the files the build before made under the spelt names are moved to
    // the document's names (see take_spelt_names), those an earlier build
    // made under the former names come to the document's names or have
    // their journal kept aside (see take_former_names); a document with no
    // set of its own takes over the set it left under another path (see
    // take_moved_set); and the document is recorded as the owner. Nothing
    // of another document is ever moved or deleted.
    [[nodiscard]] static int claim_scratch(const std::string& doc);
    // The warning WZErrC_FileExists of a refused claim: "The scratch files
    // <scratch name>.* are recorded as those of another document; <the
    // document> leaves them alone.".
    [[nodiscard]] static int refusal(const std::string& doc);
    // The files under the former names that are recorded as this
    // document's, or a former journal that is recorded as no document's,
    // while no running program holds the former lock. The former journal
    // comes to the document's names only when it continues the document
    // (WZDBLineage) and the document has no journal under its own names;
    // otherwise it is kept aside and told (keep_journal_aside), and its undo
    // index and base go with its history. Then, for a set recorded as this
    // document's (or whose journal continues it), the journal, undo index
    // and base, last-known-good copy, backups and restore copies are
    // renamed to the document's own names where those are free, the
    // journal last, and the former owner record goes. The moves are all or
    // none: a rename that fails puts back those made before it, and is the
    // warning returned.
    [[nodiscard]] static int take_former_names(const std::string& doc);
    // A journal under the former names that an open would take over or
    // keep aside: recorded as this document's, or as no document's.
    static bool has_former_journal(const std::string& doc);
    // The files of the spelt names (spelt_scratch_name, spelt_cache_name)
    // where they differ from the document's own: each whose own name is not
    // taken is renamed to it (the scratch files only when the document has
    // no journal under its own names, the journal last). Refused with the
    // warning WZErrC_FileOpen, nothing moved, while a running program holds
    // the spelt name's lock; a rename that fails stops there and is the
    // warning returned.
    [[nodiscard]] static int take_spelt_names(const std::string& doc);
    // A journal under the spelt scratch name, and none under the own one.
    static bool has_spelt_journal(const std::string& doc);
    // A document moved after a crash (its folder renamed, a stick mounted
    // under another name) left its set under the names of its former path.
    // For a document with no set of its own, a set whose owner record names
    // a path that is gone (or is this same file by another spelling), or
    // that a document left when a new one was made at its path, is this
    // document's when its journal continues the document, or, with no
    // journal, when its last-known-good copy or newest backup is of the
    // document's history or its very text (looked at only for a set of the
    // same file name). One such set is taken over: its files renamed to the
    // document's names (all or none, as take_former_names), its owner record
    // removed. Where its path may come back (its folder is not there, or the
    // path cannot be looked at: a stick taken out, a share not mounted, a
    // folder renamed) or a new document is there, the take-over is told:
    // whose steps went where, and which. A set that a running program holds
    // is left as it is and told, and the document waits for it: the set is
    // looked at again at every later open, until that program has let it
    // go (see take_waiting_sets). Several journals that continue the
    // document, none of them this same file's, are each kept aside and told
    // (which one is its own cannot be told); several sets of copies alone,
    // or a set of the same file name whose journal cannot be told to
    // continue the document, are told and left as they are.
    [[nodiscard]] static int take_moved_set(const std::string& doc);
    // The sets the document waits for (C_WaitingExtension), once no running
    // program holds them: a journal that continues the document, which has
    // none of its own, is taken over with its set as take_moved_set takes
    // one; any other is kept aside and told (keep_journal_aside). A set
    // still held stays waited for, and is told again.
    [[nodiscard]] static int take_waiting_sets(const std::string& doc);
    // A journal that take_moved_set or take_waiting_sets would take over
    // for the document.
    static bool has_moved_journal(const std::string& doc);
    // A missing document's own journal that names the text it started from
    // waits for its document, which was moved away (see take_moved_set). A
    // new document to be made at the path needs the path's names: the set
    // is moved to names of its own (see C_LeftExtension), with an owner
    // record naming the path, where a moved document that it continues
    // finds it, and the user is told where it is kept and which steps it
    // holds (the warn-user WZErrC_FileNotExist, left pending; WZErrC_ok is
    // returned). A set that cannot be moved is the warning returned, and
    // nothing is to be made over it.
    [[nodiscard]] static int leave_set(const std::string& doc);
    // A journal that does not continue the document (or of which that
    // cannot be told; `why` says which) is never replayed: it is moved to
    // the aside folder of the scratch folder under a name no other file
    // there has, and the user is told the warn-user WZErrC_FileInvalid "The
    // journal <journal> does not continue <doc> (<why>), so it was not
    // replayed. It is kept as <where>; it holds <its steps, by the undo
    // index's statuses>.". A journal that cannot be moved stays where it is
    // (kept is then the journal's own name), and that is told instead.
    [[nodiscard]] static int keep_journal_aside(const std::string& journal, const std::string& index,
                                                const std::string& doc, const std::string& why, std::string& kept);
    // A save killed before its end leaves D.new and D.old beside a document
    // that still loads: a D.old that is a second name of D (the save's hard
    // link) and anything that is not a plain file is removed, anything else
    // is moved to the aside folder. Each with a warning the user reads as it
    // is (it stays pending when the open goes on, for the window to show):
    // a record with no text for the user would reach them as an internal
    // error.
    static void set_aside_leftovers(const std::string& doc);
    // A damaged document's text kept by a restore: D + ".bak".
    static const std::string C_DamagedTextExtension;
    // A copy a restore passed over, kept in the aside folder: the
    // document's scratch file name (which carries its key) + ".auto-saved."
    // + a number, the newest the highest.
    static const std::string C_AutoSavedExtension;
    // The aside copies of a document a restore keeps: the newest, older
    // ones removed.
    static const int C_AutoSavedKept = 3;
    // What a restore of a damaged document kept (see restore_text).
    struct Restored
    {
        // The text is in place at D.
        bool inPlace = false;
        // D's damaged text under its second name, D.bak; empty when there
        // was no D.
        std::string bak;
        // With a copy passed over: the document's aside copies, the newest
        // (this restore's) first.
        std::vector<std::string> copies;
        // How many older aside copies of the document went.
        int removed = 0;
    };
    // Puts `text` in place of the damaged document D (the file a document's
    // path leads to, see file_of), all or nothing: a kill at any point
    // leaves a document at D, the damaged text under D or D.bak, and every
    // other file of the set as it was.
    //  1. With `passedOver` (the auto-saved copy the user passed over for
    //     the text, which the next save replaces), that copy is copied to
    //     the aside folder of the scratch folder under the document's own
    //     name (C_AutoSavedExtension, a number above every one of its).
    //  2. D is kept as D.bak: a clone or a second name of it where the file
    //     system allows, else a copy, made under a new name and renamed
    //     over D.bak (wz_clone_file), so D still holds the damaged text.
    //  3. The text is written to D.new, synced and renamed over D (the
    //     durable write; D keeps its mode).
    //  4. Of the document's aside copies the C_AutoSavedKept newest stay;
    //     the older ones go, and so does a copy a kill left unfinished.
    //     Another document's copies, whatever its file name, are never
    //     counted, told or removed. Then D's folder is flushed.
    // A step that fails before the text is in place is the warning
    // returned, D is as it was, and what step 1 made is removed again (D.bak,
    // a second name of the text D holds, stays). A folder that cannot be
    // flushed after step 3 is the warn-user WZErrC_FileWrite returned with
    // the text in place (restored.inPlace): "<D> was restored and its
    // damaged text kept as <D.bak>, but its folder could not be flushed to
    // the disk (<why in words>); if the system stops before it is, the
    // damaged text may be found at <D> again.".
    [[nodiscard]] static int restore_text(const std::string& file, const std::string& text,
                                          const std::string& passedOver, Restored& restored);
    // What interrupted saves set aside piles up: of those left-overs (the
    // files named after a document's new or previous text) in the aside
    // folder of the document's scratch folder, the C_AsideKept newest and
    // every one younger than C_AsideKeptDays days stay; the rest are
    // removed. Files set aside for other reasons (another document's
    // journal) are never touched.
    static void prune_aside(const std::string& doc);
    static const int C_AsideKept = 5;
    static const int C_AsideKeptDays = 7;
    // A new document whose first save never completed: no file at its
    // path, while its own journal (not recorded as another's) is there and
    // names no text it started from. Opening it makes it anew from the
    // journal. A journal that names its start is of a document that was
    // saved: it waits for that document (see leave_set).
    static bool unsaved_new_document(const std::string& doc);

    // A snapshot of a document: a backup under its own scratch name, or the
    // document as it was just before a restore.
    struct Snapshot
    {
        std::string path;
        long long taken = 0;        // when its text was written: seconds since 1970
        bool beforeRestore = false; // the copy a restore kept
    };
    // The document's snapshots (none of another document, whatever its file
    // name): first the copies restores kept (its scratch name, ".bkc" and a
    // number), the latest restore's first; then its backups (".bk" and a
    // number), newest first: by the time each was written, then by number
    // (".bk0" the newest).
    static std::vector<Snapshot> snapshots(const std::string& doc);
    // The name of the copy the next restore keeps: ".bkc" and a number above
    // every restore copy of the document's, so that none is written over.
    static std::string next_restore_copy(const std::string& doc);

    // The size and a hash (WZCrytpo::WordHash) of a file's bytes,
    // "<size>:w<hash>"; empty when the file cannot be read. failure, when
    // given, gets the cause (an errno) of an open or read of a file that is
    // there and failed, else 0: a file that failed has no identity known,
    // which is not an identity that differs.
    static std::string file_identity(const std::string& path, int* failure = nullptr);
    // The same identity of bytes in hand (a text just read or about to be
    // written), and of bytes counted and hashed as they passed.
    static std::string text_identity(const std::string& text);
    static std::string identity_text(unsigned long long size, unsigned long long hash);
    // Earlier builds named a file by the FNV-1a hash of its bytes,
    // "<size>:<hash>" (no "w"): whether an identity (or base identity) is
    // of that form, and a file's identity in it, to compare with one.
    static bool is_earlier_identity(const std::string& identity);
    static std::string earlier_file_identity(const std::string& path, int* failure = nullptr);
    // The identity under which a journal names its undo base: the first
    // transaction the base does not hold, then the base's file_identity.
    static std::string base_identity(const std::string& path, int floor, int* failure = nullptr);
    // Whether the base file is the one a journal names (`recorded`, of
    // this build's form or of an earlier build's). failure as for
    // file_identity (the answer is then false).
    static bool is_named_base(const std::string& path, const std::string& recorded, int* failure = nullptr);
    // The undo floor a base identity records; -1 when the text is none.
    static int identity_floor(const std::string& identity);

    // A step that writes into the scratch folder (the journal, the last-
    // known-good copy, a backup) failed, while the document itself is not
    // affected: the failure becomes a warning naming the folder, with the
    // step's own report as its detail; the user reads it followed by the
    // step's own words for why.
    [[nodiscard]] static int scratch_warning(const std::string& what, const std::string& doc, const std::string& file);
    // Writes a small file of the scratch or cache folders through the
    // durable write, making its folder when missing.
    [[nodiscard]] static int write_small_file(const std::string& path, const std::string& text);
    // A copy the program keeps for itself (a backup) stays writable by its
    // owner, whatever mode the document it was made from has, so that it
    // never stands in the way of a later rotation, copy or removal.
    static void make_owner_writable(const std::string& path);

    // The previous-text file (D.old) a save made: removed again when the
    // save stops before the new text is in place, since the document itself
    // is unchanged.
    struct PreviousText
    {
        explicit PreviousText(const std::string& path)
            : path(path)
        {
        }
        ~PreviousText();
        PreviousText(const PreviousText&) = delete;
        PreviousText& operator=(const PreviousText&) = delete;
        std::string path;
        bool made = false;
        bool needed = false;
    };
};
