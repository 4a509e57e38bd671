#include "LibDatabase/db/wzdatabase.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/log/wzlog.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzscriptwatch.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzserialisationentry.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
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

namespace {

// A journal that cannot be written does not take the operation back: its
// changes stay in memory, and since the last journal write is not moved on
// they go into the next journal write or full save. The user is told just
// that, with the file system's report as the detail.
int journal_not_written(const std::string& doc, const std::string& journal)
{
    std::string detail;
    if (get_wzerror()->is_error()) {
        detail = wzsysinfo_get();
        get_wzerror()->clear_last_error();
    }
    const int warned = wzwarnuser(WZErrC_FileWrite, WZ_HERE,
                                  "The change was made, but the journal %s could not be written: the change is kept "
                                  "in memory only until %s is saved.",
                                  journal.c_str(), doc.c_str());
    if (!detail.empty())
        wzsysinfo_append(WZ_HERE, "%s", detail.c_str());
    return warned;
}

} // namespace

// ---------------------------------------------------------------- journal

int WZDatabase::save_partial(const std::string& name)
{
    return append_journal(name, !name.empty());
}

int WZDatabase::append_journal(const std::string& name, bool transaction)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_completeFile.c_str());
    if (impl->m_completeFile.empty())
        return WZErrC_ok;
    const std::string& journal = impl->m_partialFile;
    try {
        // A new journal is this document's: the scratch files of its file
        // name are claimed first, so that opening it again replays it.
        if (impl->m_firstPartialWrite)
            WZ_CATCH_VALUE(claim_scratch_files());
        if (iswzwarn(WZ_CATCH_VALUE(wz_create_dir(wz_dirname(journal), true))))
            return journal_not_written(impl->m_completeFile, journal);
        // The chunk is made whole in memory and appended in one write that
        // is on the disk before the operation counts as completed. Each
        // chunk, and the header, ends with its own line: a replay leaves out
        // a chunk that a kill cut short.
        std::ostringstream chunk;
        const long since = impl->m_lastPartialWrite;
        if (impl->m_firstPartialWrite && since != 0) {
            chunk << C_DlmtDBIdentifier << '\n';
            WZ_RETURN_ON_WARN(
                WZSerialisationEntry::write_tagged_field(C_DlmtVersion, chunk, "%d", impl->m_databaseFileVersion));
            if (!impl->m_baseIdentity.empty())
                WZ_RETURN_ON_WARN(
                    WZSerialisationEntry::write_tagged_field(C_DlmtUndoBase, impl->m_baseIdentity, chunk));
            chunk << C_ChunkEndLine;
        }
        const int transactions = impl->m_dbIndex.size();
        WZ_RETURN_ON_WARN(write_chunk(chunk, since, false, name, transaction, -1));
        // A flush that found nothing to write appends nothing.
        if (chunk.tellp() == 0) {
            impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
            return WZErrC_ok;
        }
        chunk << C_ChunkEndLine;
        // The undo index recorded the transaction first, so that a kill
        // between the two appends leaves an index entry the journal lacks
        // (which the replay discards); the undone transactions it discards
        // are written only once the chunk is in the journal.
        if (iswzwarn(WZ_CATCH_VALUE(wz_append_file(journal, chunk.str()))))
            return journal_not_written(impl->m_completeFile, journal);
        if (impl->m_dbIndex.size() != transactions)
            WZ_RETURN_ON_WARN(impl->m_dbIndex.finish_transaction());
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
    impl->m_firstPartialWrite = false;
    return WZErrC_ok;
}

bool WZDatabase::has_partial(const std::string& name) const
{
    const std::string journal = name.empty() ? impl->m_partialFile : partial_name(name);
    return !journal.empty() && wz_file_exists(journal);
}

int WZDatabase::remove_partial(const std::string& name)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    if (!name.empty()) {
        const std::string journal = partial_name(name);
        WZ_RETURN_ON_WARN(wz_delete_file(journal, false));
        if (journal == impl->m_partialFile)
            impl->m_firstPartialWrite = true;
        return WZErrC_ok;
    }
    if (impl->m_completeFile.empty())
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(wz_delete_file(impl->m_partialFile, false));
    impl->m_firstPartialWrite = true;
    return WZErrC_ok;
}

int WZDatabase::load_partial(bool skipSaved)
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_completeFile.c_str());
    if (impl->m_completeFile.empty() || !wz_file_exists(impl->m_partialFile))
        return WZErrC_ok;
    const std::string& journal = impl->m_partialFile;
    try {
        WZ_RETURN_ON_WARN(impl->m_dbIndex.load(!impl->m_readOnly));
        // The document's own mark is the truth about what it holds when it
        // belongs to this history.
        const size_t colon = impl->m_savedMark.rfind(':');
        if (skipSaved && colon != std::string::npos && colon > 0
            && impl->m_savedMark.compare(0, colon, impl->m_dbIndex.get_token()) == 0) {
            const int held = wz_string_to_int(impl->m_savedMark.substr(colon + 1), -1);
            if (held >= 0)
                impl->m_dbIndex.set_saved_count(held);
        }
        std::ifstream file(journal, std::ios::in | std::ios::binary);
        if (!file.is_open())
            return wzerror(WZErrC_CorruptPartial, WZ_HERE, "Could not open the file %s", journal.c_str());
        std::ostringstream whole;
        whole << file.rdbuf();
        file.close();
        std::string text = whole.str();
        // A chunk after the last end line was cut short by a kill: its
        // operation never completed, so it is left out, and cut off the file
        // so that the next chunk starts on a line of its own. (A journal of
        // an older build has no end lines and is read whole.)
        const size_t end = text.rfind("\n" + C_ChunkEndLine);
        if (end != std::string::npos && end + 1 + C_ChunkEndLine.size() < text.size()) {
            text.resize(end + 1 + C_ChunkEndLine.size());
            if (!impl->m_readOnly && ::truncate(journal.c_str(), static_cast<off_t>(text.size())) != 0)
                wzwarning(WZErrC_FileWrite, WZ_HERE, "Could not cut the unfinished end off %s", journal.c_str());
        }
        std::istringstream in(text);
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
// full save. The undo history built on it goes with it.
int WZDatabase::set_aside_journal()
{
    const std::string& journal = impl->m_partialFile;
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
        impl->m_dbIndex.reset();
        return wzwarning(WZErrC_CorruptPartial, WZ_HERE,
                         "The journal %s could not be replayed; the document was opened read-only with what could "
                         "be read.",
                         journal.c_str());
    }
    std::string aside = journal + ".unreplayed";
    for (int n = 1; wz_file_exists(aside); ++n)
        aside = journal + ".unreplayed" + std::to_string(n);
    WZ_CATCH_VALUE(wz_rename_file(journal, aside, /*replace=*/false, /*create_folder=*/false));
    impl->m_firstPartialWrite = true;
    if (!impl->m_indexFile.empty())
        WZ_CATCH_VALUE(wz_delete_file(impl->m_indexFile, false));
    if (!impl->m_baseFile.empty()) {
        WZ_CATCH_VALUE(wz_delete_file(impl->m_baseFile, false));
        impl->m_baseFile.clear();
    }
    impl->m_baseIdentity.clear();
    impl->m_dbIndex.reset();
    mark_changed(WZ_HERE, true);
    // The whole state, with what was replayed, starts the new journal (a
    // write since 0: every record, no transaction line, so no undo takes it
    // away): undoing a later operation rebuilds from the document and the
    // journal, and neither would hold it otherwise.
    impl->m_lastPartialWrite = 0;
    WZ_CATCH_VALUE(append_journal("", false));
    if (impl->m_lastPartialWrite == 0)
        impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
    return wzwarning(WZErrC_CorruptPartial, WZ_HERE,
                     "The journal of %s could not be replayed; it was kept as %s and the document opened with what "
                     "could be read.",
                     impl->m_completeFile.c_str(), aside.c_str());
}

int WZDatabase::load_base()
{
    try {
        WZ_RETURN_ON_WARN(save_partial(""));
        std::unordered_map<int, long> stamps;
        stamps.reserve(static_cast<size_t>(impl->m_object.size()));
        for (int i = 0; i < impl->m_object.size(); ++i)
            stamps.emplace(impl->m_object[i]->get_id(), impl->m_object[i]->get_last_update());
        WZ_RETURN_ON_WARN(clear_containers());
        impl->m_object.clear();
        impl->m_isLoaded = false;
        impl->m_isResolved = false;
        const std::string base = impl->m_baseFile.empty() ? impl->m_completeFile : impl->m_baseFile;
        std::ifstream file(base, std::ios::in | std::ios::binary);
        if (!file.is_open())
            return wzwarnuser(WZErrC_FileOpen, WZ_HERE, "Could not open the file %s", base.c_str());
        const int readRet = WZ_CATCH_VALUE(read(file, /*isPartial=*/false, /*skipSaved=*/false));
        if (iswzwarn(readRet)) {
            wzuserinfo_set("%s contains invalid data.", base.c_str());
            get_wzerror()->perform_action();
        }
        file.close();
        impl->m_isLoaded = true;
        WZ_RETURN_ON_WARN(load_partial(false));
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

int WZDatabase::undo_redo(bool undo)
{
    if (undo ? !can_undo() : !can_redo())
        return WZErrC_ok;
    // The index file belongs to the document's writer: a read-only viewer
    // that marked a transaction undone there would make the writer's next
    // open skip it.
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    try {
        // Changes not yet in the journal (saved without a named operation)
        // are journalled first as a step that cannot be undone, so that the
        // rebuild keeps them; undo never reaches past such a step.
        WZ_RETURN_ON_WARN(journal_pending());
        if (undo ? !can_undo() : !can_redo())
            return WZErrC_ok;
        // The rebuild begins by emptying the database: a base that cannot be
        // read is found before anything changes, so the document stays.
        const std::string& base = impl->m_baseFile.empty() ? impl->m_completeFile : impl->m_baseFile;
        if (!QFileInfo(QString::fromStdString(base)).isReadable())
            return wzwarnuser(WZErrC_FileOpen, WZ_HERE, "Could not open the file %s", base.c_str());
        if (first_object(base).empty()) {
            const int damaged = wzwarnuser(WZErrC_NotADatabase, WZ_HERE, "%s contains invalid data.", base.c_str());
            wzuserinfo_set("%s contains invalid data.", base.c_str());
            return damaged;
        }
        WZ_RETURN_ON_WARN(undo ? impl->m_dbIndex.undo() : impl->m_dbIndex.redo());
        WZ_RETURN_ON_WARN(load_base());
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

int WZDatabase::journal_pending()
{
    if (!impl->m_isLoaded || impl->m_readOnly || impl->m_completeFile.empty()
        || !db_has_changed_since(impl->m_lastPartialWrite))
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
