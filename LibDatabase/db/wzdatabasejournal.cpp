#include "LibDatabase/db/wzdatabase.h"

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
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzserialisationentry.h"

#include <QtCore/QDir>
#include <QtCore/QSysInfo>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <istream>
#include <sys/stat.h>
#include <sstream>
#include <streambuf>
#include <typeinfo>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

using namespace wzdb_impl;

namespace {

// Whether the undo images of a journal write keep slices of its text: a
// write of the whole state starts a history of its own, and a step without
// an operation name is never undone; neither keeps an image.
bool images_keep_text(long since, bool added, const std::string& name)
{
    return since > 0 && !(added && name.empty());
}

// A journal that cannot be written does not take the operation back: its
// changes stay in memory, and its chunk is held to go first into the next
// journal write; the next full save writes them too. The user is told just
// that, with the file system's report as the detail. An undo index that
// cannot take the operation's entry is met the same way: `what` names the
// file that could not be written.
int journal_not_written(const std::string& doc, const std::string& journal, const char* what = "journal")
{
    std::string detail;
    if (get_wzerror()->is_error()) {
        detail = wzsysinfo_get();
        get_wzerror()->clear_last_error();
    }
    const int warned = wzwarnuser(WZErrC_FileWrite, WZ_HERE,
                                  "The change was made, but the %s %s could not be written: the change is kept "
                                  "in memory only until %s is saved.",
                                  what, journal.c_str(), doc.c_str());
    if (!detail.empty())
        wzsysinfo_append(WZ_HERE, "%s", detail.c_str());
    return warned;
}

// The number a chunk's first line names after the tag, or -1 when the chunk
// does not start with that tag or names no number there (the in-force line
// names the undone step after its colon).
int chunk_number(const std::string& text, size_t from, const std::string& tag, bool afterColon)
{
    const std::string start = "!" + tag + "!";
    if (text.compare(from, start.size(), start) != 0)
        return -1;
    size_t k = from + start.size();
    if (afterColon) {
        const size_t end = text.find('\n', k);
        k = text.find(':', k);
        if (k == std::string::npos || k > end)
            return -1;
        ++k;
    }
    if (k >= text.size() || text[k] < '0' || text[k] > '9')
        return -1;
    return WZDBTransaction::read_transaction_tag(std::string_view(text).substr(k));
}

// The journal put in the order its chunks replay: a chunk journalled while
// steps stood undone goes before the chunk of the first of them, with the
// step it belongs to; redoing that step then replays the step's own records
// after it. A journal already in that order (no such chunk) is not copied.
void put_in_replay_order(std::string& text)
{
    if (text.find("\n!" + C_DlmtInForce + "!") == std::string::npos)
        return;
    const std::string end = "\n" + C_ChunkEndLine;
    struct Chunk
    {
        size_t from;
        size_t size;
    };
    std::vector<Chunk> chunks;
    for (size_t from = 0; from < text.size();) {
        const size_t stop = text.find(end, from);
        const size_t next = stop == std::string::npos ? text.size() : stop + end.size();
        const int undone = chunk_number(text, from, C_DlmtInForce, true);
        size_t at = chunks.size();
        for (size_t i = 0; undone >= 0 && i < chunks.size(); ++i)
            if (chunk_number(text, chunks[i].from, WZDatabase::C_DlmtTransaction, false) == undone) {
                at = i;
                break;
            }
        chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(at), Chunk{from, next - from});
        from = next;
    }
    std::string ordered;
    ordered.reserve(text.size());
    for (const Chunk& chunk : chunks)
        ordered.append(text, chunk.from, chunk.size);
    text = std::move(ordered);
}

// A text read whole, read again from where it lies (an istringstream would
// copy it first): a rebuild holds the undo base once.
class TextInPlace : public std::streambuf
{
public:
    explicit TextInPlace(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }
};

} // namespace

// ---------------------------------------------------------------- journal

int WZDatabase::save_partial(const std::string& name)
{
    return append_journal(name, !name.empty());
}

int WZDatabase::append_journal(const std::string& name, bool transaction, JournalChunk* made)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_names.doc.c_str());
    if (impl->m_names.doc.empty())
        return WZErrC_ok;
    const std::string& journal = impl->m_names.journal;
    try {
        // The journal's names are claimed first, so that opening the
        // document again replays it. Names recorded as another document's
        // are a failed append, every time: the chunk is made all the same,
        // its transaction recorded in memory and the chunk held, and the
        // user is told the change is kept in memory until the next save.
        const bool claimed = !iswzwarn(WZ_CATCH_VALUE(claim_scratch_files()));
        // A scratch folder that cannot be made is a failed append too.
        const bool folderMade = claimed && !iswzwarn(WZ_CATCH_VALUE(wz_create_dir(wz_dirname(journal), true)));
        // The chunk is made whole in memory and appended in one write that
        // is on the disk before the operation counts as completed. Each
        // chunk, and the header, ends with its own line: a replay leaves out
        // a chunk that a kill cut short. The header, the chunks held from
        // failed appends and the new chunk go into one buffer, appended as
        // it is; the undo images are slices of the chunk's records.
        const long since = impl->m_lastPartialWrite;
        WZStringOut out(text_room(impl->m_unwrittenChunks.size()));
        // A journal names the history its transactions are numbered in, so
        // that an undo index made again from it (its own lost) is told from
        // the one the document's mark names.
        if (impl->m_firstPartialWrite && since != 0) {
            WZ_RETURN_ON_WARN(write_header(out));
            WZ_RETURN_ON_WARN(
                WZSerialisationEntry::write_tagged_field(C_DlmtHistory, impl->m_dbIndex.own_token(), out));
            WZ_RETURN_ON_WARN(write_journal_start(out));
            if (!impl->m_baseIdentity.empty())
                WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(C_DlmtUndoBase, impl->m_baseIdentity, out));
            out << C_ChunkEndLine;
        }
        const size_t bodyStart = out.size();
        out << impl->m_unwrittenChunks;
        const size_t chunkStart = out.size();
        // write_listed_chunk gives a chunk of many records its room (text_room)
        // and sizes the lists of where each record starts alike.
        WrittenRecords records;
        const int transactions = impl->m_dbIndex.size();
        ChunkSpec spec;
        spec.since = since;
        spec.operation = name;
        spec.transaction = transaction;
        WZ_RETURN_ON_WARN(write_listed_chunk(out, spec, records));
        const bool added = impl->m_dbIndex.size() != transactions;
        const size_t chunkEnd = out.size();
        // A flush that found nothing to write appends nothing.
        if (chunkEnd == chunkStart && impl->m_unwrittenChunks.empty()) {
            impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
            return WZErrC_ok;
        }
        if (chunkEnd != chunkStart) {
            // A journal started by a write of the whole state (which writes
            // the header itself) names its history after it.
            if (impl->m_firstPartialWrite && since == 0) {
                WZ_RETURN_ON_WARN(
                    WZSerialisationEntry::write_tagged_field(C_DlmtHistory, impl->m_dbIndex.own_token(), out));
                WZ_RETURN_ON_WARN(write_journal_start(out));
            }
            out << C_ChunkEndLine;
        }
        std::string text = out.take();
        // The images keep this text as long as they live: not the room the
        // buffer grew to. A text they do not keep is let go soon (a save
        // copies its records and drops it): shrinking it would only copy it
        // into fresh memory.
        if (images_keep_text(since, added, name) && text.capacity() > text.size() + text.size() / 8)
            text.shrink_to_fit();
        const auto written = std::make_shared<const std::string>(std::move(text));
        if (chunkEnd != chunkStart)
            record_undo_step(name, added, written, records.starts, chunkEnd);
        if (made && chunkEnd != chunkStart) {
            made->text = written;
            made->end = chunkEnd;
            made->records = std::move(records);
        }
        // The undo index recorded the transaction first, so that a kill
        // between the two appends leaves an index entry the journal lacks
        // (which the replay discards); the undone transactions it discards
        // are written only once the chunk is in the journal. A chunk that
        // could not be appended is held and goes first into the next append:
        // its transaction is in the undo index, and folding its changes into
        // the next operation's chunk would make one undo take back both.
        // A transaction whose index entry could not be written is held too:
        // the journal takes no chunk of a transaction the index lacks.
        const bool indexed = !impl->m_dbIndex.entries_unwritten();
        // A save's files written on another thread may name its undo base
        // in the journal meanwhile: one append at a time.
        const auto append = [&] {
            const std::lock_guard<std::mutex> one(impl->m_journalLock);
            return WZ_CATCH_VALUE(wz_append_file(journal, *written));
        };
        if (!indexed || !folderMade || iswzwarn(append())) {
            impl->m_unwrittenChunks = written->substr(bodyStart);
            impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
            if (!indexed)
                return journal_not_written(impl->m_names.doc, impl->m_names.index, "undo index");
            return journal_not_written(impl->m_names.doc, journal);
        }
        const bool heldOne = !impl->m_unwrittenChunks.empty();
        impl->m_unwrittenChunks.clear();
        // A save's flush leaves the index's to the save's mark, which
        // follows (or to the save's way out when it stops before). From
        // here the journal holds the chunk: the operation is made and
        // journalled, and an index that cannot finish its entries (a failed
        // sync) does not take that back; the step stays one step, undoable,
        // and the user is told the index could not be written.
        if ((added || heldOne)
            && iswzwarn(WZ_CATCH_VALUE(impl->m_dbIndex.finish_transaction(/*sync=*/made == nullptr)))) {
            impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
            impl->m_firstPartialWrite = false;
            return journal_not_written(impl->m_names.doc, impl->m_names.index, "undo index");
        }
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
    impl->m_firstPartialWrite = false;
    return WZErrC_ok;
}

// A journal names the document text it starts from: the document as it is
// on the disk now, last read or saved (its identity made as it was read or
// written) (none for a new document whose first
// save has not completed), so that an open replays it over that text or a
// later save of its history only (WZDBLineage). It names the mark that
// text ended with too, taken with the identity (or read from the same
// file), so that a recovery from a damage inside the text still finds
// where the steps continue; and the text's head, taken with the identity
// (none when the file is read for it), for a damage at its end, which
// takes the mark.
int WZDatabase::write_journal_start(std::ostream& out) const
{
    const bool known = !impl->m_textIdentity.empty();
    const std::string start = known ? impl->m_textIdentity : WZDBFileSet::file_identity(impl->m_names.file);
    if (start.empty())
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(WZDBLineage::C_StartsTag, start, out));
    const bool taken = known && impl->m_textMarkOf == start;
    if (taken && !impl->m_textHead.empty())
        WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(WZDBLineage::C_StartHeadTag, impl->m_textHead, out));
    const std::string mark = taken ? impl->m_textMark : WZDBLineage::document_mark(impl->m_names.file);
    if (mark.empty())
        return WZErrC_ok;
    return WZ_PASS_ON(WZSerialisationEntry::write_tagged_field(WZDBLineage::C_StartMarkTag, mark, out));
}

bool WZDatabase::has_partial(const std::string& name) const
{
    const std::string journal = name.empty() ? impl->m_names.journal : partial_name(name);
    // Asked before an open: a journal an earlier build named after the file
    // name alone counts too, when recorded as this document's or as no
    // document's, and so do one the build before named after the path as
    // spelt and the journal of a set the document left under another path
    // (the open takes each over, or keeps it aside, first).
    // Whether it is there is asked of the name itself: a journal that cannot
    // be opened now (too many open files, a device gone) is not missing.
    return (!journal.empty() && WZDBFileSet::path_taken(journal))
           || (!name.empty()
               && (WZDBFileSet::has_former_journal(name) || WZDBFileSet::has_spelt_journal(name)
                   || WZDBFileSet::has_moved_journal(name)));
}

int WZDatabase::remove_partial(const std::string& name)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    if (!name.empty()) {
        const std::string journal = partial_name(name);
        WZ_RETURN_ON_WARN(wz_delete_file(journal, false));
        if (journal == impl->m_names.journal)
            impl->m_firstPartialWrite = true;
        return WZErrC_ok;
    }
    if (impl->m_names.doc.empty())
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(wz_delete_file(impl->m_names.journal, false));
    impl->m_firstPartialWrite = true;
    return WZErrC_ok;
}

int WZDatabase::load_partial(bool skipSaved)
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_names.doc.c_str());
    // A journal recorded as another document's is never replayed here.
    if (impl->m_names.doc.empty() || impl->m_scratchRefusal != 0 || !WZDBFileSet::path_taken(impl->m_names.journal))
        return WZErrC_ok;
    ReplayTexts texts;
    WZ_RETURN_ON_WARN(read_replay_texts(texts));
    WZ_RETURN_ON_WARN(replay_texts(texts, skipSaved));
    return WZErrC_ok;
}

int WZDatabase::read_replay_texts(ReplayTexts& texts) const
{
    texts = ReplayTexts();
    if (impl->m_names.doc.empty() || impl->m_scratchRefusal != 0)
        return WZErrC_ok;
    const std::string& journal = impl->m_names.journal;
    WZ_RETURN_ON_WARN(impl->m_dbIndex.read_file(texts.index, texts.indexThere));
    // Whether it is there is asked of the name itself: a journal that cannot
    // be opened (too many open files, a device gone) is not missing.
    texts.journalThere = WZDBFileSet::path_taken(journal);
    if (texts.journalThere)
        WZ_RETURN_ON_WARN(wz_read_file(journal, texts.journal, WZErrSeverityWarnUser, WZDBReadPace::question()));
    return WZErrC_ok;
}

int WZDatabase::replay_texts(ReplayTexts& texts, bool skipSaved)
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_names.doc.c_str());
    if (!texts.journalThere)
        return WZErrC_ok;
    const std::string& journal = impl->m_names.journal;
    try {
        // An index without a file is left as it is.
        if (texts.indexThere)
            WZ_RETURN_ON_WARN(impl->m_dbIndex.load_text(std::move(texts.index), !impl->m_readOnly));
        // The document's own mark is the truth about what it holds when it
        // belongs to this history. An index that has no history at all was
        // lost (with the cache folder), or never made (the journal holds no
        // named step): the mark cannot be set against one, so it skips
        // nothing of the replay (see below for undo).
        const bool noHistory = impl->m_dbIndex.get_token().empty();
        const size_t colon = impl->m_savedMark.rfind(':');
        int held = -1;
        std::string lostHistory;
        if (skipSaved && colon != std::string::npos && colon > 0) {
            held = wz_string_to_int(impl->m_savedMark.substr(colon + 1), -1);
            const std::string token = impl->m_dbIndex.get_token();
            if (held >= 0 && impl->m_savedMark.compare(0, colon, token) == 0)
                impl->m_dbIndex.set_saved_count(held);
            else if (held >= 0 && token.empty())
                lostHistory = impl->m_savedMark.substr(0, colon);
        }
        std::string& text = texts.journal;
        // A chunk after the last end line was cut short by a kill: its
        // operation never completed, so it is left out, and cut off the file
        // so that the next chunk starts on a line of its own. (A journal of
        // an older build has no end lines and is read whole.)
        const size_t end = text.rfind("\n" + C_ChunkEndLine);
        if (end != std::string::npos && end + 1 + C_ChunkEndLine.size() < text.size()) {
            text.resize(end + 1 + C_ChunkEndLine.size());
            if (!impl->m_readOnly && ::truncate(journal.c_str(), static_cast<off_t>(text.size())) != 0) {
                wzwarning(WZErrC_FileWrite, WZ_HERE, "Could not cut the unfinished end off %s", journal.c_str());
                wzuserinfo_set("The journal %s ends with a step that was cut short (the program ended during it), "
                               "and that end could not be cut off. The document holds every completed step; the "
                               "next steps are written after that end.",
                               journal.c_str());
            }
        }
        // Replayed from its one read, in place, at the opening's pace: a
        // replay told to stop fails as a read of the journal that was
        // stopped, and the caller acts on nothing it read.
        put_in_replay_order(text);
        WZDBReadPace::Text paced(text, journal);
        std::istream in(&paced);
        int ret = WZErrC_ok;
        {
            // Both callers go on to initialise(), which builds the containers.
            ResolveLater later(impl->m_resolveOnRead);
            ret = read(in, true, skipSaved);
        }
        WZ_RETURN_ON_WARN(ret);
        // Operations the undo index recorded but whose chunk the journal
        // lacks never completed: they are neither replayed nor offered.
        if (ret != WZErrC_okDelete) {
            WZ_RETURN_ON_WARN(impl->m_dbIndex.discard_missing(impl->m_journalIds, !impl->m_readOnly));
            // An index made again goes on with the history the journal
            // names. When that is the one the document's mark names, the
            // steps the mark counts are the document's: undo, which then
            // rebuilds from the document, offers none of them. A journal of
            // another history was replayed whole (the mark skipped nothing),
            // and every step of it is after the document. A journal that
            // holds no step (only changes journalled unnamed, as a start's
            // planning) continues not the mark's history: the next step
            // starts again from 0, which the mark's count says nothing of.
            // One of an older build names no history: it cannot be shown to
            // be the document's, so it was replayed whole and its index starts
            // a history of its own, while undo keeps off the steps the mark
            // counts, which the document may hold.
            const std::string& named = impl->m_journalHistory;
            const bool steps = !impl->m_journalExtra.empty();
            if (noHistory && !named.empty() && named != lostHistory) {
                impl->m_dbIndex.continue_history(named);
            } else if (!lostHistory.empty() && steps && named == lostHistory) {
                impl->m_dbIndex.continue_history(lostHistory);
                impl->m_dbIndex.set_undo_floor(held, lostHistory);
            } else if (!lostHistory.empty() && steps && named.empty()) {
                impl->m_dbIndex.set_undo_floor(held);
            }
            for (const auto& extra : impl->m_journalExtra)
                WZ_RETURN_ON_WARN(impl->m_dbIndex.add_from_journal(extra.first, extra.second, !impl->m_readOnly));
        }
        if (ret == WZErrC_okDelete && !impl->m_readOnly) {
            WZ_RETURN_ON_WARN(wz_delete_file(journal, false));
            impl->m_firstPartialWrite = true;
        }
        mark_changed(WZ_HERE, true);
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

// A journal that could not be replayed is kept beside itself under a new
// name, never deleted: it holds every operation completed since the last
// full save. The undo history built on it goes with it. The replay's
// failure, pending, is the cause: it becomes the detail of the warning
// that takes its place, which tells the user where the journal is kept
// and which steps it holds (those from the damage on are in no document).
int WZDatabase::set_aside_journal()
{
    const std::string& journal = impl->m_names.journal;
    std::string cause;
    if (get_wzerror()->is_error()) {
        cause = wzsysinfo_get();
        get_wzerror()->clear_last_error();
    }
    // Read while the journal and its undo index are where they were. The
    // steps the document's last save holds (its mark counts them, when the
    // journal is of the mark's history) are the document's, not told again.
    WZDBLineage::Journal read = WZDBLineage::read_journal(journal);
    const std::string history = WZDBLineage::mark_history(impl->m_savedMark);
    const int held = history.empty() ? -1
                                     : wz_string_to_int(impl->m_savedMark.substr(impl->m_savedMark.rfind(':') + 1), -1);
    if (held > 0 && std::find(read.histories.begin(), read.histories.end(), history) != read.histories.end())
        read.steps.erase(std::remove_if(read.steps.begin(), read.steps.end(),
                                        [held](const std::pair<int, std::string>& step) { return step.first < held; }),
                         read.steps.end());
    const std::string steps = WZDBLineage::steps_told(read, impl->m_names.index);
    // A journal that holds no named step is told only that.
    const std::string lacked = steps == WZDBLineage::C_NoNamedStep
                                   ? std::string()
                                   : ", and a step among them that the document lacks is only there";
    const auto told = [&](int warned, const char* where) {
        wzuserinfo_set("The journal of %s, which holds the steps since it was last saved, could not be read to its "
                       "end: a record in it is damaged, or was written by a newer version of the program. The "
                       "document opened with the steps before that record. The journal %s; since the last save it "
                       "holds %s%s.",
                       impl->m_names.doc.c_str(), where, steps.c_str(), lacked.c_str());
        if (!cause.empty())
            wzsysinfo_append(WZ_HERE, "%s", cause.c_str());
        return warned;
    };
    // The replay stopped before the database record that carries the next
    // free id: ids are kept above every object it did add, so that no new
    // object takes the id of one.
    for (int i = 0; i < impl->m_object.size(); ++i) {
        const int id = impl->m_object[i]->get_id();
        if (id >= impl->m_uniqueId && id < INT_MAX)
            impl->m_uniqueId = id + 1;
    }
    if (impl->m_readOnly) {
        // A viewer leaves the writer's files as they are; only its own
        // history, which no longer matches what it shows, goes.
        impl->forget_history();
        const std::string where = "stays as it is at " + journal + " (the document was opened read-only)";
        return told(wzwarning(WZErrC_CorruptPartial, WZ_HERE,
                              "The journal %s could not be replayed; the document was opened read-only with what "
                              "could be read.",
                              journal.c_str()),
                    where.c_str());
    }
    std::string aside = journal + WZDBFileSet::C_UnreplayedExtension;
    for (int n = 1; WZDBFileSet::path_taken(aside); ++n)
        aside = journal + WZDBFileSet::C_UnreplayedExtension + std::to_string(n);
    // A journal that cannot be set aside stays where it is, and is told so:
    // the new journal's records are appended to it.
    const bool setAside = !iswzwarn(
        WZ_CATCH_VALUE(wz_rename_file(journal, aside, /*replace=*/false, /*create_folder=*/false)));
    impl->m_firstPartialWrite = true;
    // The history is forgotten below whether or not its files go; one that
    // stays is left pending as the warning it raised.
    if (!impl->m_names.index.empty())
        (void)WZ_CATCH_VALUE(wz_delete_file(impl->m_names.index, false));
    if (!impl->m_baseFile.empty()) {
        (void)WZ_CATCH_VALUE(wz_delete_file(impl->m_baseFile, false));
        impl->m_baseFile.clear();
    }
    impl->m_baseIdentity.clear();
    impl->forget_history();
    mark_changed(WZ_HERE, true);
    // The whole state, with what was replayed, starts the new journal (a
    // write since 0: every record, no transaction line, so no undo takes it
    // away): undoing a later operation rebuilds from the document and the
    // journal, and neither would hold it otherwise.
    impl->m_lastPartialWrite = 0;
    // A failed append holds the chunk for the next one, as every append does.
    (void)WZ_CATCH_VALUE(append_journal("", false));
    if (impl->m_lastPartialWrite == 0)
        impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
    if (!setAside) {
        const std::string where = "could not be set aside as " + aside + " and stays at " + journal
                                  + ", where the next steps are added after it";
        return told(wzwarning(WZErrC_CorruptPartial, WZ_HERE,
                              "The journal of %s could not be replayed nor set aside as %s; the document opened with "
                              "what could be read.",
                              impl->m_names.doc.c_str(), aside.c_str()),
                    where.c_str());
    }
    const std::string where = "is kept as " + aside;
    return told(wzwarning(WZErrC_CorruptPartial, WZ_HERE,
                          "The journal of %s could not be replayed; it was kept as %s and the document opened with "
                          "what could be read.",
                          impl->m_names.doc.c_str(), aside.c_str()),
                where.c_str());
}

int WZDatabase::load_base()
{
    bool emptied = false;
    return WZ_PASS_ON(load_base(emptied));
}

// The rebuild reads every file it needs whole first (the base, the undo
// index, the journal): one that cannot be read stops it before anything in
// memory changes, and the document stays as it was.
int WZDatabase::load_base(bool& emptied)
{
    emptied = false;
    try {
        WZ_RETURN_ON_WARN(save_partial(""));
        const std::string base = impl->m_baseFile.empty() ? impl->m_names.file : impl->m_baseFile;
        std::string baseText;
        WZ_RETURN_ON_WARN(wz_read_file(base, baseText));
        ReplayTexts texts;
        WZ_RETURN_ON_WARN(read_replay_texts(texts));
        // The texts memory knew of the objects may no longer be theirs.
        impl->m_undoImages.forget_known();
        std::unordered_map<int, long> stamps;
        stamps.reserve(static_cast<size_t>(impl->m_object.size()));
        for (int i = 0; i < impl->m_object.size(); ++i)
            stamps.emplace(impl->m_object[i]->get_id(), impl->m_object[i]->get_last_update());
        emptied = true;
        WZ_RETURN_ON_WARN(clear_containers());
        impl->m_object.clear();
        impl->m_isLoaded = false;
        impl->m_isResolved = false;
        {
            TextInPlace text(baseText);
            std::istream file(&text);
            const int readRet = WZ_CATCH_VALUE(read(file, /*isPartial=*/false, /*skipSaved=*/false));
            if (iswzwarn(readRet)) {
                wzuserinfo_set("%s contains invalid data.", base.c_str());
                get_wzerror()->perform_action();
            }
        }
        impl->m_isLoaded = true;
        WZ_RETURN_ON_WARN(replay_texts(texts, /*skipSaved=*/false));
        for (int i = 0; i < impl->m_object.size(); ++i) {
            const auto it = stamps.find(impl->m_object[i]->get_id());
            if (it != stamps.end())
                impl->m_object[i]->restore_update(it->second);
        }
        WZ_RETURN_ON_WARN(initialise(true));
        // The rebuilt state is exactly what the journal holds.
        impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

// ---------------------------------------------------------------- undo images

namespace {

// Whether the rebuild of an undo or redo can start: its base can be read
// and holds a database.
int check_undo_base(const std::string& base)
{
    int failure = 0;
    const std::string first = first_block_class(base, failure);
    if (failure == ENOENT)
        return wzwarnuser(WZErrC_FileOpen, WZ_HERE, "Could not open the file %s", base.c_str());
    if (failure != 0)
        return wz_read_failure(base, failure, WZErrSeverityWarnUser, WZ_HERE);
    if (first.empty()) {
        const int damaged = wzwarnuser(WZDatabase::WZErrC_NotADatabase, WZ_HERE, "%s contains invalid data.",
                                       base.c_str());
        wzuserinfo_set("%s contains invalid data.", base.c_str());
        return damaged;
    }
    return WZErrC_ok;
}

// An object's record as a journal chunk holds it. One buffer serves every
// image: a stream of its own per object would cost more than the record.
WZDBUndoImages::Image image_of(const WZDBObject& object, int flags)
{
    thread_local WZStringOut text(4096);
    text.clear_text();
    // A writer that fails leaves the image short; the journal's write of
    // the same record reports that failure.
    (void)WZSerialisationEntry::write_tagged_class(WZDatabase::C_ObjectStart, object, text, flags);
    return WZDBUndoImages::Image(std::string(text.view()));
}

// The built-in specs' ids are never written: a record read back names no
// spec where the object used a built-in one, and takes that one again when
// its spec is applied. Where the object sits that is no move.
int stored_spec(int spec)
{
    return spec >= WZDatabase::C_DefaultSpecId ? -1 : spec;
}

// What decides where an object sits in the containers, and the spec it used.
struct Placement
{
    int parent;
    std::string tag;
    char state;
    int spec;
    bool operator==(const Placement& other) const
    {
        return parent == other.parent && tag == other.tag && state == other.state
               && stored_spec(spec) == stored_spec(other.spec);
    }
};

Placement placement_of(const WZDBObject& object)
{
    return {object.get_parent_id(), object.get_container_tag(), static_cast<char>(object.get_obj_state()),
            object.get_specid()};
}

} // namespace

void WZDatabase::keep_before_image(const WZDBObject& object)
{
    if (!impl || !impl->m_isLoaded || impl->m_readOnly || impl->m_names.doc.empty())
        return;
    const int id = &object == this ? get_id() : object.get_id();
    // Changed already since the last journal write: its earlier text is gone
    // (the step then rebuilds on undo, unless a step before holds it).
    if (id < 0 || object.has_changed_since(impl->m_lastPartialWrite) || !impl->m_undoImages.wants_before(id))
        return;
    if (&object != this && impl->m_object.find_value(id) != &object)
        return;
    impl->m_undoImages.keep_before(id, image_of(object, impl->m_appFileVersion));
}

void WZDatabase::record_undo_step(const std::string& name, bool added,
                                  const std::shared_ptr<const std::string>& written, const std::vector<size_t>& starts,
                                  size_t end)
{
    WZDBUndoImages& images = impl->m_undoImages;
    const long since = impl->m_lastPartialWrite;
    // A write of the whole state starts a history of its own.
    if (since <= 0) {
        images.clear();
        return;
    }
    const int flags = impl->m_appFileVersion;
    // A step without an operation name is never undone: it keeps no images,
    // and its changes only tell which known texts are out of date. With none
    // known there is nothing to list (a save of a new document writes every
    // object: a change each would be fresh memory for nothing).
    const bool reachable = images_keep_text(since, added, name);
    if (!reachable && !images.knows_texts()) {
        images.keep_steps([&](int transaction) { return impl->m_dbIndex.get_status(transaction) == 0; });
        WZDBUndoImages::Step step;
        step.transaction = impl->m_dbIndex.size() - 1;
        images.add_step(std::move(step));
        return;
    }
    std::vector<WZDBUndoImages::Change> changes;
    bool complete = true;
    bool direct = true;
    // The chunk wrote the same objects in the same order: the k-th changed
    // object's after-image is its k-th record. Should the counts differ,
    // each object is written again.
    size_t changed = has_changed_since(since) ? 1 : 0;
    for (int i = 0; i < impl->m_object.size(); ++i)
        changed += impl->m_object[i]->has_changed_since(since) ? 1 : 0;
    const bool sliced = written && changed == starts.size() && (starts.empty() || starts.back() <= end)
                        && end <= written->size();
    changes.reserve(changed);
    // Specs and queries are not applied from images. Objects come in long
    // runs of one class: the casts are made once per run.
    const std::type_info* lastType = nullptr;
    bool lastDirect = true;
    const auto take = [&](const WZDBObject& object, int id) {
        if (!reachable) {
            changes.push_back({id, nullptr, nullptr});
            return;
        }
        bool known = false;
        WZDBUndoImages::Image before = images.before_of(id, known);
        complete = complete && known;
        const std::type_info& type = typeid(object);
        if (lastType == nullptr || *lastType != type) {
            lastType = &type;
            lastDirect = dynamic_cast<const WZObjectSpec*>(&object) == nullptr
                         && dynamic_cast<const WZQuery*>(&object) == nullptr;
        }
        direct = direct && lastDirect;
        WZDBUndoImages::Image after;
        if (sliced) {
            const size_t k = changes.size();
            const size_t from = starts[k];
            const size_t to = k + 1 < starts.size() ? starts[k + 1] : end;
            after = WZDBUndoImages::Image(written, from, to - from);
        } else {
            after = image_of(object, flags);
        }
        changes.push_back({id, std::move(before), std::move(after)});
    };
    if (has_changed_since(since))
        take(*this, get_id());
    for (int i = 0; i < impl->m_object.size(); ++i) {
        const WZDBObject* object = impl->m_object[i];
        if (object->has_changed_since(since))
            take(*object, object->get_id());
    }
    if (added) {
        // The new transaction discarded every undone one.
        images.keep_steps([&](int transaction) { return impl->m_dbIndex.get_status(transaction) == 0; });
        WZDBUndoImages::Step step;
        step.transaction = impl->m_dbIndex.size() - 1;
        step.operation = name;
        step.changes = std::move(changes);
        step.complete = complete;
        step.direct = direct;
        images.add_step(std::move(step));
    } else {
        images.fold_into(impl->m_dbIndex.in_force_position(), std::move(changes), complete, direct);
    }
}

int WZDatabase::apply_undo_images(bool undo, int transaction, bool& applied)
{
    applied = false;
    WZDBUndoImages::Step* step = impl->m_undoImages.find_step(transaction);
    const WZDBTransaction* recorded = impl->m_dbIndex.get_transaction(transaction);
    if (step == nullptr || !step->direct || (undo && !step->complete) || recorded == nullptr
        || recorded->get_operation() != step->operation)
        return WZErrC_ok;
    // The objects the step made are taken out; every other object is read
    // over from its image as a journal replay reads it, so that the result
    // is what a rebuild from the files gives.
    std::string text = C_DlmtDBIdentifier + "\n";
    std::vector<std::pair<int, Placement>> placed;
    std::vector<std::pair<WZDBObject*, long>> stamps;
    std::vector<int> gone;
    bool restructured = false;
    for (const WZDBUndoImages::Change& change : step->changes) {
        const WZDBUndoImages::Image& target = undo ? change.before : change.after;
        WZDBObject* now = change.id == get_id() ? this : impl->m_object.find_value(change.id);
        if (!target) {
            if (now != nullptr && now != this)
                gone.push_back(change.id);
            continue;
        }
        text += target.text();
        if (now == nullptr) {
            restructured = true;
        } else {
            placed.emplace_back(change.id, placement_of(*now));
            stamps.emplace_back(now, now->get_last_update());
        }
    }
    std::istringstream in(text);
    int ret = WZErrC_ok;
    {
        ResolveLater later(impl->m_resolveOnRead);
        ret = read(in, /*isPartial=*/true, /*skipSaved=*/false);
    }
    WZ_RETURN_ON_WARN(ret);
    // Reading a record over an object does not take away what the record
    // lacks (a variable added by the step undone stays): an object that
    // does not now write its image exactly is left to the rebuild, which
    // reads every object afresh. (The database record keeps the next free
    // id above every id handed out, as the rebuild does.)
    for (const WZDBUndoImages::Change& change : step->changes) {
        const WZDBUndoImages::Image& target = undo ? change.before : change.after;
        const WZDBObject* now = impl->m_object.find_value(change.id);
        if (target && now != nullptr && image_of(*now, impl->m_appFileVersion).text() != target.text())
            return WZErrC_ok;
    }
    for (const auto& stamp : stamps)
        stamp.first->restore_update(stamp.second);
    // The containers still point at what is taken out: they are rebuilt
    // before anything else looks at them.
    for (int id : gone) {
        restructured = true;
        impl->m_object.remove_value(id);
    }
    std::vector<WZDBObject*> respec;
    int databaseSpec = -1;
    for (const auto& held : placed) {
        WZDBObject* object = held.first == get_id() ? this : impl->m_object.find_value(held.first);
        if (object == nullptr || !(placement_of(*object) == held.second))
            restructured = true;
        if (object != nullptr && object != this && object->get_specid() != held.second.spec)
            respec.push_back(object);
        // The database's record names no built-in spec either: it takes the
        // one it had again, as a load gives it (once the containers hold no
        // object taken out).
        if (object == this && get_specid() != held.second.spec
            && stored_spec(get_specid()) == stored_spec(held.second.spec))
            databaseSpec = held.second.spec;
    }
    if (restructured) {
        WZ_RETURN_ON_WARN(resolve_containers());
        for (const WZDBUndoImages::Change& change : step->changes)
            if ((undo ? change.before : change.after) && !(undo ? change.after : change.before))
                if (WZDBObject* made = impl->m_object.find_value(change.id))
                    respec.push_back(made);
    }
    for (WZDBObject* object : respec)
        WZ_RETURN_ON_WARN(apply_objectspec_to_db(object, object->get_specid(), false));
    if (databaseSpec >= 0)
        WZ_RETURN_ON_WARN(apply_objectspec_to_db(this, databaseSpec, false));
    for (const WZDBUndoImages::Change& change : step->changes)
        impl->m_undoImages.set_known(change.id, undo ? change.before : change.after);
    applied = true;
    return WZErrC_ok;
}

int WZDatabase::undo_redo(bool undo)
{
    if (undo ? !can_undo() : !can_redo())
        return WZErrC_ok;
    // The index file belongs to the document's writer: a read-only viewer
    // that marked a transaction undone there would make the writer's next
    // open skip it.
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    const std::string& base = impl->m_baseFile.empty() ? impl->m_names.file : impl->m_baseFile;
    try {
        // Changes not yet in the journal (saved without a named operation)
        // are journalled first as a step that cannot be undone, so that the
        // rebuild keeps them; undo never reaches past such a step.
        WZ_RETURN_ON_WARN(journal_pending());
        if (undo ? !can_undo() : !can_redo())
            return WZErrC_ok;
        const int transaction = undo ? impl->m_dbIndex.undo_position() : impl->m_dbIndex.redo_position();
        bool applied = false;
        if (WZDBUndoImages::Step* step = impl->m_undoImages.find_step(transaction))
            if (step->direct && (!undo || step->complete)) {
                WZ_RETURN_ON_WARN(undo ? impl->m_dbIndex.undo() : impl->m_dbIndex.redo());
                // A step that cannot be applied from memory is rebuilt.
                if (iswzwarn(WZ_CATCH_VALUE(apply_undo_images(undo, transaction, applied))))
                    applied = false;
                if (!applied) {
                    if (get_wzerror()->is_error())
                        get_wzerror()->clear_last_error();
                    // The rebuild begins by emptying the database: with a
                    // file it cannot read, what the images changed is read
                    // back and the step keeps its status.
                    int unreadable = WZ_CATCH_VALUE(check_undo_base(base));
                    bool emptied = false;
                    if (!iswzwarn(unreadable)) {
                        const int rebuilt = WZ_CATCH_VALUE(rebuild_for_undo(emptied));
                        if (iswzwarn(rebuilt) && emptied)
                            return rebuilt;
                        unreadable = rebuilt;
                    }
                    if (iswzwarn(unreadable)) {
                        bool back = false;
                        // The read's failure is the one told; the images go
                        // back as far as they can.
                        (void)WZ_CATCH_VALUE(apply_undo_images(!undo, transaction, back));
                        put_back_step(undo);
                        return unreadable;
                    }
                }
                impl->m_undoImages.end_step();
                mark_changed(WZ_HERE, true);
                impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
                WZ_RETURN_ON_WARN(push_all(/*includeManual=*/true, /*force=*/true));
                return WZErrC_ok;
            }
        // The rebuild begins by emptying the database: a file that cannot be
        // read is found before anything changes, so the document stays, and
        // the step keeps its status.
        WZ_RETURN_ON_WARN(check_undo_base(base));
        WZ_RETURN_ON_WARN(undo ? impl->m_dbIndex.undo() : impl->m_dbIndex.redo());
        bool emptied = false;
        const int rebuilt = WZ_CATCH_VALUE(rebuild_for_undo(emptied));
        if (iswzwarn(rebuilt)) {
            if (!emptied)
                put_back_step(undo);
            return rebuilt;
        }
        // The next full save writes the rebuilt state; the journal already
        // holds it, so the mark is not a change still to be journalled.
        mark_changed(WZ_HERE, true);
        impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
        WZ_RETURN_ON_WARN(push_all(/*includeManual=*/true, /*force=*/true));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

// The rebuild of an undo or redo that memory does not hold.
int WZDatabase::rebuild_for_undo(bool& emptied)
{
    impl->m_undoImages.end_step();
    WZ_RETURN_ON_WARN(load_base(emptied));
    return WZErrC_ok;
}

void WZDatabase::put_back_step(bool undone)
{
    // The failure that stopped the step is the one told; a put-back that
    // cannot be recorded stays in memory, as an index entry that cannot be
    // written does.
    const int pending = get_wzerror()->get_num_pending();
    (void)WZ_CATCH_VALUE(undone ? impl->m_dbIndex.redo() : impl->m_dbIndex.undo());
    get_wzerror()->clear_since(pending);
}

int WZDatabase::journal_pending()
{
    if (!impl->m_isLoaded || impl->m_readOnly || impl->m_names.doc.empty()
        || !db_has_changed_since(impl->m_lastPartialWrite) || (impl->m_waitsForHeld && impl->m_opening))
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(append_journal("", true));
    return WZErrC_ok;
}

int WZDatabase::undo()
{
    return undo_redo(true);
}

int WZDatabase::redo()
{
    return undo_redo(false);
}

bool WZDatabase::can_undo() const
{
    return impl->m_dbIndex.can_undo();
}
bool WZDatabase::can_redo() const
{
    return impl->m_dbIndex.can_redo();
}
std::string WZDatabase::get_undo_operation() const
{
    return impl->m_dbIndex.get_undo_operation();
}
std::string WZDatabase::get_redo_operation() const
{
    return impl->m_dbIndex.get_redo_operation();
}
