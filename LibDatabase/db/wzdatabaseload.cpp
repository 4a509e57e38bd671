#include "LibDatabase/db/wzdatabase.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfilein.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdblineage.h"
#include "LibDatabase/db/wzdbreadahead.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/db/wzdbtextsum.h"
#include "LibDatabase/worker/wzscriptwatch.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <istream>
#include <new>
#include <optional>
#include <sstream>
#include <unistd.h>

using namespace wzdb_impl;

namespace {

// A value of a step that could not read a file of the set (a read that
// failed or was stopped): the open stops, every file as it is, rather than
// judge, set aside or replace anything on what was not read.
bool is_read_failure(int value)
{
    return iswzwarn(value) && get_wzerror()->get_code() == WZErrC_FileRead;
}

// The document's text as the load reads it: the text read ahead (its
// pieces let go as they are read past), or the file at its path, each a
// piece at a time at the opening's pace; a read that fails or is stopped,
// or a text refused for want of memory, is told as the file's.
class DocumentIn
{
public:
    DocumentIn(const std::string& path, WZDBReadAhead* ahead)
        : m_path(path)
    {
        if (ahead != nullptr)
            m_ahead.emplace(*ahead);
        else
            m_file.emplace(path, WZDBReadPace::question());
    }

    bool is_open() const { return m_ahead || m_file->is_open(); }
    int failure() const { return m_ahead ? m_ahead->read_failure() : m_file->failure(); }
    bool read_failed() const { return m_ahead ? m_ahead->read_failure() != 0 : m_file->read_failed(); }
    std::streambuf& buffer() { return m_ahead ? static_cast<std::streambuf&>(*m_ahead) : *m_file->rdbuf(); }
    [[nodiscard]] int raise_failure(WZErrSeverity severity, const std::string& location) const
    {
        return m_ahead ? wz_read_failure(m_path, m_ahead->read_failure(), severity, location)
                       : m_file->raise_failure(severity, location);
    }

private:
    const std::string m_path;
    std::optional<WZDBReadAhead::Text> m_ahead;
    std::optional<WZFileIn> m_file;
};

} // namespace

// How load() opens the document D (each step is one function of
// WZDatabase::Loader, named after it; run() reads as this list). A folder
// at D's path is refused before anything ("D could not be read: a folder has
// that name."), and so is a record of whose the scratch files are that
// cannot be read:
//  0. A new document whose first save never completed has no D, only its
//     journal: it is made anew from the journal and saved
//     (remake_from_journal), and the load ends there.
//  1. A missing D is copied from the template (and saved once loaded), made
//     empty and saved (create), or reported: "The file D does not exist.".
//  2. What an interrupted save left beside D (D.new, D.old) is removed when
//     asked; the scratch files are cleaned, or checked with the journal
//     kept, an undo index that no journal holds let go (clear_intermediate).
//  3. D is read (read_document), or the text of D read ahead of the load
//     (set_next_read_ahead) while D is still the file that was read. A D
//     that does not open or read ends the load with the question about a
//     left-over of an interrupted save when there is one, else with the
//     reason; nothing is loaded. A read that
//     fails (or an open that fails for another cause than D not being
//     there) is no damage: it ends the load as "D could not be read: <the
//     cause in words>.", asking nothing; so does a text larger than the
//     memory left, refused by the read ahead or met as the objects are
//     made ("... there is not enough memory for it.").
//  4. The left-overs of an interrupted save go aside, old aside files are
//     pruned, and the journal counts as caught up with what was read
//     (document_read).
//  5. When asked, the journal is replayed over D, if it is this document's
//     and continues D (journal_continues: else it is kept aside and told);
//     the journal and the undo index are read whole first, and one that
//     cannot be read (as any file the steps read) ends the load with every
//     file as it is; one whose text does not replay is set aside with its
//     history, and the undo base it names is taken up (replay_journal,
//     take_undo_base).
//  6. What was loaded is checked to be of the expected type, upgraded to
//     this build's layout and initialised (finish).
// The long reads (D, and the journal read for its lineage, read whole and
// replayed) go at the pace of the opening (WZDBReadPace): one told to stop
// ends the load as a read that failed, "<file> could not be read: the read
// was stopped.", every file as it is. An opening told to stop (its end
// asked for meanwhile) saves nothing of its own: neither the document
// remade from its journal (step 0) nor the copy of the template (step 1);
// what its scripts made is its own, and the next open does it again.
// Invariant: a load never writes D itself; D changes only by a whole save
// (steps 0 and 1, and the template copy once loaded), so a load that fails
// at any step leaves D as it found it. Left-overs of an interrupted save
// are removed only when asked (step 2), else set aside only once D has been
// read (step 4), never while D might be the one that does not load. Only
// what was read is judged: nothing is cut, set aside, replaced or removed
// because a read failed, and the next open finds every file as it was.
struct WZDatabase::Loader
{
    Loader(WZDatabase& database, bool readOnly, bool create, const std::string& templateName, bool keepPartial,
           bool replayPartial, bool clean, bool skipClean, bool removeLeftovers)
        : db(database)
        , impl(*database.impl)
        , expectedType(impl.m_appType)
        , readOnly(readOnly)
        , create(create)
        , templateName(templateName)
        , keepPartial(keepPartial)
        // A load that removes what an interrupted save left replays the
        // journal over the document.
        , replayPartial(replayPartial || removeLeftovers)
        , clean(clean)
        , skipClean(skipClean)
        , removeLeftovers(removeLeftovers)
        // What an interrupted save left beside D (D.new, D.old) is looked
        // at once D has been read: only a D that does not load stops the
        // open for it.
        , checkLeftovers(!skipClean && !readOnly && !clean && !removeLeftovers)
    {
    }

    int run();
    int remake_from_journal();
    int clear_intermediate();
    bool read_document(int& ended);
    void document_read();
    int replay_journal();
    [[nodiscard]] int journal_continues(bool& continues);
    int take_undo_base();
    int finish();

    WZDatabase& db;
    Impl& impl;
    // The type the caller expects, before the document sets its own.
    const std::string expectedType;
    const bool readOnly;
    const bool create;
    const std::string& templateName;
    const bool keepPartial;
    const bool replayPartial;
    const bool clean;
    const bool skipClean;
    const bool removeLeftovers;
    const bool checkLeftovers;
    // The document was copied from the template: it is saved once loaded.
    bool fromTemplate = false;
    // Why a journal that does not continue the document does not, when
    // the caller knows; else the usual reason.
    std::string asideReason;
    // The first step undo may take back after the replay, when a recovery
    // knows (set_next_undo_floor); 0 otherwise.
    int undoFloor = 0;
    // The document's text read ahead, when the caller read it.
    WZDBReadAhead readAhead;
};

int WZDatabase::Loader::run()
{
    // The document's file, found as its path was set: read, or made, there.
    const std::string& doc = impl.m_names.file;
    // A folder of the document's name is no document: nothing is claimed,
    // made or read for it.
    if (wz_dir_exists(doc))
        return wz_read_failure(impl.m_names.doc, EISDIR, WZErrSeverityWarnUser, WZ_HERE);
    // The scratch files of the document's names are claimed before anything
    // looks at them: those an earlier build named after the file name alone
    // come to them. A claim refused (they are another document's) leaves
    // them alone: they are neither replayed nor cleaned.
    const int claim = readOnly || impl.m_scratch ? WZErrC_ok : WZ_CATCH_VALUE(db.claim_scratch_files());
    // A file of the set that cannot be read now (the owner record, a set
    // to take over) stops the open: what it says is not known.
    if (is_read_failure(claim))
        return claim;
    const bool claimed = !iswzwarn(claim);
    // A journal that continues the document and could not be taken over (a
    // running program holds it) waits: the opening's computation is kept
    // back for it (see begin_opening).
    impl.m_waitsForHeld = !readOnly && !impl.m_scratch && claimed && WZDBFileSet::has_moved_journal(doc);
    if (!readOnly && claimed && WZDBFileSet::unsaved_new_document(doc))
        return remake_from_journal();
    if (!WZDBFileSet::path_taken(doc)) {
        if (create && !templateName.empty()) {
            WZ_RETURN_ON_WARN(WZDBFileSet::leave_set(doc)); // a journal waiting for its moved document
            WZ_RETURN_ON_WARN(wz_copy_file(templateName, doc, /*replace=*/false, /*create_folder=*/true));
            fromTemplate = true;
        } else if (create) {
            return db.create(db.get_reopen_name(), false);
        } else {
            return wzwarnuser(WZErrC_FileOpen, WZ_HERE, "The file %s does not exist.", impl.m_names.doc.c_str());
        }
    }
    WZ_RETURN_ON_WARN(clear_intermediate());
    int ended = WZErrC_ok;
    if (!read_document(ended))
        return ended;
    document_read();
    if (replayPartial && db.has_partial(""))
        WZ_RETURN_ON_WARN(replay_journal());
    WZ_RETURN_ON_WARN(finish());
    if (fromTemplate && WZDBReadPace::go_on())
        WZ_RETURN_ON_WARN(db.save(/*push=*/true, /*includeManual=*/true, /*validate=*/false));
    return WZErrC_ok;
}

// A new document whose first save never completed (the program was killed
// during it) has no file yet, while its journal holds the work done in it:
// the document is made anew from the journal and saved, instead of being
// reported missing or made empty over the journal.
int WZDatabase::Loader::remake_from_journal()
{
    impl.m_isLoaded = true;
    impl.journal_caught_up();
    impl.m_lastFullWrite = impl.m_lastPartialWrite;
    WZ_RETURN_ON_WARN(db.resolve_containers());
    // The state before the first operation, should the journal name no
    // undo base that is still there: undo rebuilds from it.
    std::ostringstream empty;
    WZ_RETURN_ON_WARN(db.write(empty, 0, false, "", -1));
    // A journal or undo index that cannot be read now stops the open, every
    // file as it is.
    ReplayTexts texts;
    WZ_RETURN_ON_WARN(db.read_replay_texts(texts));
    const int replayed = WZ_CATCH_VALUE(db.replay_texts(texts, /*skipSaved=*/true));
    if (is_read_failure(replayed))
        return replayed;
    if (iswzwarn(replayed)) {
        // The warning that says where the journal went stays pending; the
        // document opens with what could be read.
        (void)db.set_aside_journal();
    } else {
        impl.journal_caught_up();
        const std::string& base = impl.m_names.base;
        int floor = WZDBFileSet::identity_floor(impl.m_journalBase);
        int failure = 0;
        const bool named = floor >= 0 && WZDBFileSet::is_named_base(base, impl.m_journalBase, &failure);
        // A base that cannot be read is not replaced by a new one.
        if (failure != 0)
            return wz_read_failure(base, failure, WZErrSeverityWarnUser, WZ_HERE);
        if (!named) {
            floor = 0;
            WZ_RETURN_ON_WARN(WZDBFileSet::write_small_file(base, empty.str()));
        }
        impl.m_baseFile = base;
        impl.m_baseIdentity = WZDBFileSet::base_identity(base, floor);
        impl.m_dbIndex.set_undo_floor(floor);
    }
    WZ_RETURN_ON_WARN(finish());
    // The save writes the whole state; the journal already holds what was
    // replayed, so nothing is journalled again (which would make a step
    // that undo stops at).
    impl.journal_caught_up();
    if (WZDBReadPace::go_on())
        WZ_RETURN_ON_WARN(db.save(/*push=*/false, /*includeManual=*/false, /*validate=*/false));
    return WZErrC_ok;
}

// What an interrupted save left, and the scratch files, before the document
// is read: removed when asked, cleaned, or checked for (with a journal kept).
int WZDatabase::Loader::clear_intermediate()
{
    if (skipClean || readOnly)
        return WZErrC_ok;
    if (removeLeftovers) {
        const std::string& target = impl.m_names.file;
        for (const std::string& file : {target + WZDBFileSet::C_NewExtension, target + WZDBFileSet::C_OldExtension})
            if (::unlink(file.c_str()) != 0 && errno != ENOENT)
                return wzerror(WZErrC_FileDelete, WZ_HERE, "Could not delete %s", file.c_str());
    }
    if (clean)
        return WZ_PASS_ON(db.clean_intermediate(keepPartial, true));
    // An undo index without its journal is of no history still open (a kill
    // came between the index's first entry and the journal's, or between
    // the two copies of a Save As): it goes, so that the steps made from
    // here are numbered afresh, not among entries that no journal holds.
    const std::string& index = impl.m_names.index;
    if ((keepPartial || removeLeftovers) && db.scratch_files_owned() && !index.empty() && WZDBFileSet::path_taken(index)
        && !WZDBFileSet::path_taken(impl.m_names.journal))
        WZ_RETURN_ON_WARN(wz_delete_file(index, false));
    return WZ_PASS_ON(db.check_intermediate(keepPartial || removeLeftovers, false));
}

// The document read into the database; the containers are left to
// finish(), or to the journal replay, which builds them first as it reads
// into the loaded objects. A document that does not open or read ends the
// load (false, with what it returns in ended): with the question about a
// left-over of an interrupted save where there is one, else the reason.
bool WZDatabase::Loader::read_document(int& ended)
{
    const std::string& doc = impl.m_names.doc;
    // The text read ahead is parsed in place of the file while it is still
    // the file at the path; else the file is read now. Either is read a
    // piece at a time at the opening's pace.
    const bool ahead = readAhead.held() && readAhead.path() == impl.m_names.file && readAhead.still_the_file();
    DocumentIn file(impl.m_names.file, ahead ? &readAhead : nullptr);
    int readRet = WZErrC_ok;
    bool changed = false;
    if (file.is_open()) {
        ResolveLater later(impl.m_resolveOnRead);
        // The bytes are counted and hashed as they pass, for the text's sum
        // and for the identity a journal names its start by: no second read.
        WZDBTextSum reader(file.buffer());
        std::istream text(&reader);
        const int pending = get_wzerror()->get_num_pending();
        // The objects of a text too large for the memory left are refused
        // as a read that failed, never an end of the program.
        bool noMemory = false;
        try {
            readRet = WZ_CATCH_VALUE(db.read_text(text, /*isPartial=*/false, /*skipSaved=*/true, &reader));
        } catch (const std::bad_alloc&) {
            noMemory = true;
        }
        if (noMemory) {
            get_wzerror()->clear_since(pending);
            ended = wz_read_failure(impl.m_names.file, ENOMEM, WZErrSeverityWarnUser, WZ_HERE);
            return false;
        }
        if (!iswzwarn(readRet) && !file.read_failed()) {
            impl.m_textIdentity = reader.identity();
            impl.m_textMark = impl.m_savedMark;
            impl.m_textHead = reader.head();
            impl.m_textMarkOf = impl.m_textIdentity;
            impl.m_textWrittenIdentity = reader.identity_as_written();
            if (impl.m_textWrittenIdentity == impl.m_textIdentity)
                impl.m_textWrittenIdentity.clear();
        } else if (!file.read_failed())
            changed = reader.finish() == WZDBTextSum::Verdict::Wrong;
        if (file.read_failed()) {
            // A read that failed is no damage: the document stays as it is
            // (no left-over is asked about, no copy offered for it), and
            // what the text seemed to say where it stopped is not told.
            get_wzerror()->clear_since(pending);
            ended = file.raise_failure(WZErrSeverityWarnUser, WZ_HERE);
            return false;
        }
    }
    // A file that could not be opened, for another cause than not being
    // there (a folder of that name, too many open files, a device gone),
    // says so.
    if (!file.is_open() && file.failure() != ENOENT) {
        ended = file.raise_failure(WZErrSeverityWarnUser, WZ_HERE);
        return false;
    }
    if (!file.is_open() || iswzwarn(readRet)) {
        const std::string leftover = checkLeftovers ? WZDBFileSet::first_leftover(impl.m_names.file) : std::string();
        if (!leftover.empty()) {
            if (file.is_open())
                get_wzerror()->clear_last_error(); // the read's report gives way to the question

            ended = wzerror(WZErrC_Intermediate, WZ_HERE, "File %s exists with main database.", leftover.c_str());
            return false;
        }
    }
    if (!file.is_open()) {
        ended = wzwarnuser(WZErrC_FileOpen, WZ_HERE, "Could not open the file %s", doc.c_str());
        return false;
    }
    if (iswzwarn(readRet)) {
        // A text that no longer matches its sum is told so, with the way in
        // for one edited by hand.
        if (changed)
            wzuserinfo_set("%s contains invalid data: it was changed after it was saved (a disk or another program "
                           "may have written into it, or cut it short), and no longer matches the sum saved in it. If "
                           "you edited it by hand, remove its lines that start with \"!%s!\" (near its start, "
                           "and one at its end) and open it again.",
                           doc.c_str(), WZDBTextSum::C_Tag.c_str());
        else
            wzuserinfo_set("%s contains invalid data.", doc.c_str());
        ended = get_wzerror()->perform_action();
        return false;
    }
    return true;
}

// The document is in: the left-overs of an interrupted save go aside, old
// aside files are pruned, and the journal has caught up with what was read.
void WZDatabase::Loader::document_read()
{
    if (checkLeftovers)
        WZDBFileSet::set_aside_leftovers(impl.m_names.file);
    if (!skipClean && !readOnly)
        WZDBFileSet::prune_aside(impl.m_names.file);
    impl.m_isLoaded = true;
    impl.m_folderSeen = true;
    impl.journal_caught_up();
    impl.m_lastFullWrite = impl.m_lastPartialWrite;
}

// The journal replayed over the document, when it is this document's: one
// recorded as another document's is never replayed over this one. A journal
// that cannot be replayed is set aside with its history.
int WZDatabase::Loader::replay_journal()
{
    bool owned = false;
    if (impl.m_scratchRefusal == 0)
        WZ_RETURN_ON_WARN(WZDBFileSet::owns_scratch(impl.m_names, owned));
    if (!owned)
        return WZErrC_ok;
    bool continues = false;
    WZ_RETURN_ON_WARN(journal_continues(continues));
    if (!continues)
        return WZErrC_ok;
    // What the replay reads is read whole first: a journal or undo index
    // that cannot be read now stops the open, and every file of the set
    // stays as it is for the next open. Only what was read and does not
    // replay sets the journal aside.
    ReplayTexts texts;
    WZ_RETURN_ON_WARN(db.read_replay_texts(texts));
    WZ_RETURN_ON_WARN(db.resolve_containers());
    const int replayed = WZ_CATCH_VALUE(db.replay_texts(texts, /*skipSaved=*/true));
    if (is_read_failure(replayed))
        return replayed;
    if (iswzwarn(replayed)) {
        // The warning that says where the journal went stays pending; the
        // document opens with what could be read.
        (void)db.set_aside_journal();
        return WZErrC_ok;
    }
    impl.journal_caught_up();
    return WZ_PASS_ON(take_undo_base());
}

// A journal is replayed only over the document it continues (WZDBLineage):
// one found beside another text put at the path, or beside a document
// saved from another history after it was last written, is kept aside and
// told, with its history (undo index and base); the document opens as it
// was saved and starts a history of its own. A journal of an earlier
// build under the document's own names, of which that cannot be told, is
// replayed as that build replayed it: it was named after this document's
// path. A viewer replays only what is not shown to belong elsewhere, and
// moves nothing.
int WZDatabase::Loader::journal_continues(bool& continues)
{
    continues = false;
    const std::string& doc = impl.m_names.file;
    const WZDBLineage::Journal journal = WZDBLineage::read_journal(impl.m_names.journal, WZDBReadPace::question());
    // What cannot be read now is not judged: the open stops, the journal
    // as it is.
    if (journal.failure != 0)
        return wz_read_failure(impl.m_names.journal, journal.failure, WZErrSeverityWarnUser, WZ_HERE);
    // A journal without its header holds nothing: the replay drops it.
    if (!journal.readable) {
        continues = true;
        return WZErrC_ok;
    }
    int failure = 0;
    const std::string indexToken = WZDBLineage::index_token(impl.m_names.index, &failure);
    if (failure != 0)
        return wz_read_failure(impl.m_names.index, failure, WZErrSeverityWarnUser, WZ_HERE);
    bool asStart = false;
    const std::string identity = !impl.m_textIdentity.empty() ? impl.m_textIdentity
                                                              : WZDBFileSet::file_identity(doc, &failure);
    const std::string earlier = failure != 0 ? std::string() : WZDBLineage::earlier_identity(doc, journal, &failure);
    if (failure != 0)
        return wz_read_failure(impl.m_names.doc, failure, WZErrSeverityWarnUser, WZ_HERE);
    WZDBLineage::Verdict verdict = WZDBLineage::judge(impl.m_savedMark, identity, journal, indexToken, &asStart,
                                                      earlier);
    // A text whose line ends became CR LF after the journal started from
    // it is that text as its writer wrote it.
    if (verdict == WZDBLineage::Verdict::DoesNot && !impl.m_textWrittenIdentity.empty())
        verdict = WZDBLineage::judge(impl.m_savedMark, impl.m_textWrittenIdentity, journal, indexToken, &asStart);
    if (verdict != WZDBLineage::Verdict::DoesNot) {
        // The text the journal started from holds none of its steps (a
        // copy put back from before them): the replay skips none, whatever
        // the undo index says a later save held.
        const std::string history = !indexToken.empty()         ? indexToken
                                    : journal.histories.empty() ? std::string()
                                                                : journal.histories.back();
        if (asStart && !history.empty())
            impl.m_savedMark = history + ":0";
        continues = true;
        return WZErrC_ok;
    }
    if (readOnly)
        return WZErrC_ok;
    std::string kept;
    const int told = WZDBFileSet::keep_journal_aside(
        impl.m_names.journal, impl.m_names.index, doc,
        !asideReason.empty() ? asideReason
                             : "the document is another text, or was saved after the journal was last written",
        kept);
    if (iswzwarn(told))
        impl.m_journalsToldAside.push_back(get_wzerror()->get_details(WZErrAspectUser));
    if (kept == impl.m_names.journal) {
        // It stays where it is: this document neither writes to it nor
        // replays it; its changes are kept in memory until it is saved.
        impl.m_scratchRefusal = told;
        impl.m_dbIndex.initialise("");
        return WZErrC_ok;
    }
    // Its history goes with it; the told warning stays pending.
    if (!impl.m_names.index.empty())
        (void)WZ_CATCH_VALUE(wz_delete_file(impl.m_names.index, false));
    (void)WZ_CATCH_VALUE(wz_delete_file(impl.m_names.base, false));
    impl.m_baseFile.clear();
    impl.m_baseIdentity.clear();
    impl.forget_history();
    impl.m_firstPartialWrite = true;
    return WZErrC_ok;
}

// After a replay: the undo base that the journal names lies before its
// transactions, while the document already holds those its last save wrote:
// undo goes on rebuilding from that base, so it can still undo them. Any
// other base file (left by another journal, or changed since) is not taken;
// undo then rebuilds from the document and does not reach the transactions
// the document holds.
int WZDatabase::Loader::take_undo_base()
{
    const std::string& base = impl.m_names.base;
    const int floor = WZDBFileSet::identity_floor(impl.m_journalBase);
    // A base that is there and cannot be read now is not judged: the open
    // stops, the base as it is.
    int failure = 0;
    const bool named = impl.m_baseFile.empty() && db.has_partial("") && floor >= 0
                       && WZDBFileSet::is_named_base(base, impl.m_journalBase, &failure)
                       && !first_block_class(base, failure).empty();
    if (failure != 0)
        return wz_read_failure(base, failure, WZErrSeverityWarnUser, WZ_HERE);
    if (named) {
        impl.m_baseFile = base;
        impl.m_baseIdentity = impl.m_journalBase;
        impl.m_dbIndex.set_undo_floor(floor);
    } else if (impl.m_baseFile.empty()) {
        // Undo rebuilds from the document, which holds every transaction
        // below its own mark (the replay may have set the floor there
        // already): none is offered.
        impl.m_dbIndex.set_undo_floor(std::max({0, impl.m_dbIndex.get_last_save(), impl.m_dbIndex.get_undo_floor()}));
    }
    // A text a recovery put back may hold records of steps replayed over
    // it: undo, rebuilding from it, takes back none of those.
    if (undoFloor > impl.m_dbIndex.get_undo_floor())
        impl.m_dbIndex.set_undo_floor(undoFloor);
    // An undo or redo after the last save changed what the document holds:
    // the replay over it cannot take that back, a rebuild from the base can.
    if (!impl.m_baseFile.empty() && impl.m_dbIndex.saved_ones_changed()) {
        WZ_RETURN_ON_WARN(db.load_base());
        db.mark_changed(WZ_HERE, true);
        impl.journal_caught_up();
    }
    return WZErrC_ok;
}

// What was loaded is of the type the caller expects, in this build's
// layout, and initialised.
int WZDatabase::Loader::finish()
{
    if (!expectedType.empty() && expectedType != impl.m_appType) {
        WZ_RETURN_ON_WARN(db.resolve_containers());
        return wzwarnuser(WZErrC_WrongAppType, WZ_HERE, "%s is not a %s data file (it is a %s data file).",
                          impl.m_names.doc.c_str(), expectedType.c_str(), impl.m_appType.c_str());
    }
    WZ_RETURN_ON_WARN(db.upgrade_appfileversion());
    WZ_RETURN_ON_WARN(db.initialise(true));
    return WZErrC_ok;
}

int WZDatabase::load(const std::string& name, bool readOnly, bool create, const std::string& templateName,
                     bool keepPartial, bool replayPartial, bool clean, bool skipClean, bool removeLeftovers)
{
    // The text read ahead is this load's alone, whatever path it takes.
    WZDBReadAhead readAhead = std::move(impl->m_nextReadAhead);
    impl->m_nextReadAhead = WZDBReadAhead();
    if (impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseAlreadyLoaded, WZ_HERE, "Database file %s already loaded.",
                       impl->m_names.doc.c_str());
    impl->m_typeBeforeOpen = impl->m_appType;
    impl->m_journalsToldAside.clear();
    Loader loader(*this, readOnly, create, templateName, keepPartial, replayPartial, clean, skipClean, removeLeftovers);
    loader.asideReason = std::move(impl->m_nextAsideReason);
    loader.undoFloor = impl->m_nextUndoFloor;
    impl->m_nextUndoFloor = 0;
    loader.readAhead = std::move(readAhead);
    impl->m_nextAsideReason.clear();
    // All that the load works out and runs (a rebuild from the undo base
    // initialises twice) shares one time limit. A scratch copy runs no
    // script (a save's verification, which may read on a thread of its
    // own): it takes no part in the sweeps.
    std::optional<WZScriptWatch::Sweep> sweep;
    if (!impl->m_scratch) {
        sweep.emplace();
        forget_stopped_scripts(*this);
    }
    impl->new_session();
    set_filename(name);
    impl->m_readOnly = readOnly;
    if (impl->m_names.doc.empty()) {
        impl->m_isLoaded = true;
        WZ_RETURN_ON_WARN(initialise(true));
        return WZErrC_ok;
    }
    try {
        return loader.run();
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
}

int WZDatabase::load(const std::string& name, bool create, const std::string& templateName, bool keepPartial,
                     bool replayPartial, bool clean)
{
    return load(name, /*readOnly=*/false, create, templateName, keepPartial, replayPartial, clean, /*skipClean=*/false);
}

const std::vector<std::string>& WZDatabase::journals_told_aside() const
{
    return impl->m_journalsToldAside;
}

void WZDatabase::set_next_aside_reason(const std::string& why)
{
    impl->m_nextAsideReason = why;
}

void WZDatabase::set_next_undo_floor(int floor)
{
    impl->m_nextUndoFloor = floor;
}

void WZDatabase::set_next_read_ahead(WZDBReadAhead ahead)
{
    impl->m_nextReadAhead = std::move(ahead);
}

int WZDatabase::read(const std::string& name, bool keepPartial, bool replayPartial)
{
    return load(name, /*readOnly=*/true, /*create=*/false, /*templateName=*/"", keepPartial, replayPartial,
                /*clean=*/false, /*skipClean=*/false);
}
