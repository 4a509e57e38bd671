#pragma once

#include <string>

// The file mechanics of a document's file set, used by the database alone:
// the names of the files, which document the scratch files belong to and
// setting aside what belongs to another, the left-overs of an interrupted
// save, the undo base's identity and folder sync. Everything here works on
// names only and calls nothing of the database, so no call circle appears
// between the two. A whole file is written through wz_write_file
// (LibCore/fileutils), the one durable write.
class WZDBFileSet
{
public:
    static const std::string C_PartialExtension; // the journal ".bpu"
    static const std::string C_BaseExtension;    // the undo base ".wzdbbase"
    static const std::string C_IndexExtension;   // the undo index ".wzdbindex"
    static const std::string C_NewExtension;     // D.new during a save
    static const std::string C_OldExtension;     // D.old during a save
    // Records which document the scratch files of a file name belong to.
    static const std::string C_OwnerExtension;
    // Where scratch files of another document of the same file name are put.
    static const std::string C_AsideFolder;

    // The scratch name of a document: the scratch folder + "/" + the
    // document's file name.
    static std::string scratch_name(const std::string& name);
    // The journal of a document: its scratch name + ".bpu".
    static std::string partial_name(const std::string& name);
    // With forceCache, the name in the cache folder under a key folder of
    // the document's initials; else the name itself.
    static std::string cache_name(const std::string& name, bool forceCache);
    static std::string absolute_path(const std::string& path);

    // True when anything is at the path, readable or not: wz_file_exists
    // tells only whether a file can be read, and a document that cannot be
    // read is not a missing one to be made anew.
    static bool path_taken(const std::string& path);
    // The first file an interrupted save left beside the document (D.new,
    // then D.old), whatever it is, a link included; empty when there is none.
    static std::string first_leftover(const std::string& doc);
    // Flushes a folder's entries (a rename into it) to the disk.
    [[nodiscard]] static bool sync_dir(const std::string& dir);

    // True when the scratch files named after the document's file name were
    // written for this document and not for another of the same file name
    // (files from before owners were recorded count as this document's).
    static bool scratch_owned(const std::string& doc);
    // Makes the scratch files of the document's file name its own: files
    // written for another document of the same file name (in another folder)
    // are moved to the "aside" folder with a warning, never used as this
    // document's; then the document is recorded as their owner.
    static int claim_scratch(const std::string& doc);
    // A save killed before its end leaves D.new and D.old beside a document
    // that still loads: a D.old that is a second name of D (the save's hard
    // link) and anything that is not a plain file is removed, anything else
    // is moved to the aside folder. Each with a warning.
    static void set_aside_leftovers(const std::string& doc);
    // What interrupted saves set aside piles up: of those left-overs (the
    // files named after a document's new or previous text) in the aside
    // folder of the document's scratch folder, the C_AsideKept newest and
    // every one younger than C_AsideKeptDays days stay; the rest are
    // removed. Files set aside for other reasons (another document's
    // journal) are never touched.
    static void prune_aside(const std::string& doc);
    static const int C_AsideKept = 5;
    static const int C_AsideKeptDays = 7;
    // True when the scratch owner file exists and names this document: a
    // journal found without its document is only taken up as this
    // document's when the journal's writer said so.
    static bool scratch_recorded(const std::string& doc);
    // A new document whose first save never completed: no file at its
    // path, while its own journal (so recorded) is there. Opening it makes
    // it anew from the journal.
    static bool unsaved_new_document(const std::string& doc);

    // The identity under which a journal names its undo base: the first
    // transaction the base does not hold, the size and a hash (FNV-1a) of
    // the base's bytes; empty when the file cannot be read.
    static std::string base_identity(const std::string& path, int floor);
    // The undo floor a base identity records; -1 when the text is none.
    static int identity_floor(const std::string& identity);

    // A step that writes into the scratch folder (the journal, the last-
    // known-good copy, a backup) failed, while the document itself is not
    // affected: the failure becomes a warning naming the folder, with the
    // step's own report as its detail.
    static int scratch_warning(const std::string& what, const std::string& doc, const std::string& file);
    // Writes a small file of the scratch or cache folders through the
    // durable write, making its folder when missing.
    static int write_small_file(const std::string& path, const std::string& text);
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
