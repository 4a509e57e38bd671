#include "LibDatabase/db/wzdatabase.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfilein.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/log/wzlog.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzstringout.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/db/wzdbtextclock.h"
#include "LibDatabase/db/wzdbtextsum.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzlinereader.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzserialisationentry.h"
#include "LibObject/object/wzsrlobjectarray.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSysInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <algorithm>
#include <utility>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sstream>
#include <typeinfo>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

using namespace wzdb_impl;

namespace {

// True when the record just read ended at its closing line, not at the end
// of the input: a read that ended at the end is accepted only when the last
// line of the input is that closing line.
bool block_was_closed(WZLineReader& in)
{
    return !in.at_end() || in.ends_with_close_line();
}

// True when a record held its id field more than once: the second one is
// left among the record's kept entries, to be written after the fields and
// read back in the first one's place.
bool repeats_id_field(const WZObject& object)
{
    for (int i = 0; i < object.get_nserentries(); ++i) {
        const WZSerialisationEntry* entry = object.get_serentry(i);
        if (entry->get_entrytype() == WZSerialisationEntry::E_TaggedField
            && WZObject::strip_prefix(entry->get_tag()) == "I")
            return true;
    }
    return false;
}

// Passes over a member block that is not read: the lines up to the one that
// closes it, as a member block's extent is counted.
int skip_block(WZLineReader& in)
{
    if (WZSerialisationEntry::read_block_lines(in, [](const char*, size_t) {}))
        return WZErrC_ok;
    return wzerror(WZErrC_FileTooShort, WZ_HERE, "Could not find the end of the class marker.");
}

// Fewer records than this make a chunk not worth sizing ahead.
constexpr size_t C_SizedChunk = 64;

// The one version of the database text this build reads and writes.
constexpr int C_HandledVersion = 0;

} // namespace

// ---------------------------------------------------------------- record

int WZDatabase::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    std::string ctag;
    auto tag = [&](const char* key) -> const std::string& {
        make_ctag(prefix, key, ctag);
        return ctag;
    };
    if (in) {
        std::string text;
        if (wzdb_take_field(*this, tag("UnID"), text))
            impl->m_uniqueId = wz_string_to_int(text, impl->m_uniqueId);
        wzdb_take_field(*this, tag("AppType"), impl->m_appType);
        wzdb_take_field(*this, tag("Comment"), impl->m_comment);
        impl->m_appFileVersion = 0;
        if (wzdb_take_field_fallback(*this, tag("AFV"), "AFV", text))
            impl->m_appFileVersion = wz_string_to_int(text, 0);
        impl->m_featureCount = 0;
        if (wzdb_take_field_fallback(*this, tag("FC"), "FC", text))
            impl->m_featureCount = wz_string_to_int(text, 0);
        if (wzdb_take_field(*this, tag("BackupCount"), text)) {
            impl->m_backupCount = wz_string_to_int(text, 0);
            impl->m_backupCountRead = true;
        }
        WZ_RETURN_ON_WARN(
            serialise_object(in, out, prefix, "External", WZSrlObjectArray<WZExternalDB>(impl->m_external, flags)));
        if (wzdb_find_field(*this, tag("WriteTime")) >= 0)
            wzdb_read_date(*this, ctag, impl->m_writeTime);
        impl->m_writeClock.set_blank();
        if (wzdb_find_field(*this, tag("WriteClock")) >= 0)
            wzdb_read_date(*this, ctag, impl->m_writeClock);
        wzdb_take_field(*this, tag("WriteHost"), impl->m_writeHost);
        wzdb_take_field(*this, tag("AppType"), impl->m_appType);
        wzdb_take_field(*this, tag("AppRelease"), impl->m_appRelease);
        wzdb_take_field(*this, tag("NoteURL"), impl->m_noteURL);
    } else if (out) {
        // "AppType" is written twice on purpose: the stored layout holds it
        // before the copy list and again after the write time (the reader
        // takes both, the later one last), and files keep that layout.
        WZ_RETURN_ON_WARN(wzdb_write_value(*out, tag("UnID"), std::to_string(impl->m_uniqueId)));
        WZ_RETURN_ON_WARN(wzdb_write_text(*out, tag("AppType"), impl->m_appType));
        WZ_RETURN_ON_WARN(wzdb_write_text(*out, tag("Comment"), impl->m_comment));
        if (impl->m_appFileVersion != 0)
            WZ_RETURN_ON_WARN(wzdb_write_value(*out, tag("AFV"), std::to_string(impl->m_appFileVersion)));
        if (impl->m_featureCount != 0)
            WZ_RETURN_ON_WARN(wzdb_write_value(*out, tag("FC"), std::to_string(impl->m_featureCount)));
        WZ_RETURN_ON_WARN(
            serialise_object(in, out, prefix, "External", WZSrlObjectArray<WZExternalDB>(impl->m_external, flags)));
        WZ_RETURN_ON_WARN(wzdb_write_value(*out, tag("WriteTime"), wzdb_date_text(impl->m_writeTime)));
        if (impl->m_writeClock.is_ok() && impl->m_writeClock != impl->m_writeTime)
            WZ_RETURN_ON_WARN(wzdb_write_value(*out, tag("WriteClock"), wzdb_date_text(impl->m_writeClock)));
        WZ_RETURN_ON_WARN(wzdb_write_text(*out, tag("WriteHost"), impl->m_writeHost));
        WZ_RETURN_ON_WARN(wzdb_write_text(*out, tag("AppType"), impl->m_appType));
        WZ_RETURN_ON_WARN(wzdb_write_text(*out, tag("AppRelease"), impl->m_appRelease));
        WZ_RETURN_ON_WARN(wzdb_write_text(*out, tag("NoteURL"), impl->m_noteURL));
    } else {
        return WZErrC_ok;
    }
    WZ_RETURN_ON_WARN(WZDBObject::serialise(in, out, prefix, flags));
    if (current_appfileversion() < impl->m_appFileVersion)
        return wzerror(WZErrC_NewerAppVersion, WZ_HERE, "This file was written by a newer version of %s - Cannot load.",
                       wzapplication()->get_title().c_str());
    return WZErrC_ok;
}

// ---------------------------------------------------------------- text

namespace {

// Whether a journal write's records can be copied: one object per record,
// each starting where the one before ends, all within the text.
template <class Chunk>
bool reusable_chunk(const Chunk& chunk)
{
    const auto& starts = chunk.records.starts;
    if (!chunk.text || starts.size() != chunk.records.objects.size() || chunk.end > chunk.text->size())
        return false;
    for (size_t k = 0; k < starts.size(); ++k)
        if (starts[k] > (k + 1 < starts.size() ? starts[k + 1] : chunk.end))
            return false;
    return true;
}

} // namespace

int WZDatabase::write(std::ostream& os, long since, bool header, const std::string& operation, int fileVersion) const
{
    ChunkSpec spec;
    spec.since = since;
    spec.header = header;
    spec.operation = operation;
    spec.transaction = !operation.empty();
    spec.fileVersion = fileVersion;
    if (since != 0)
        return write_chunk(os, spec);
    // A whole text is made in memory, to end with its sum.
    WZStringOut text;
    WZ_RETURN_ON_WARN(write_chunk(text, spec));
    std::string whole = text.take();
    WZDBTextSum::seal(whole);
    WZSerialisationEntry::put_text(os, whole.data(), whole.size());
    if (os.fail())
        return wzerror(WZErrC_FileWrite, WZ_HERE, "Write operation failed.");
    return WZErrC_ok;
}

int WZDatabase::write_header(std::ostream& os) const
{
    if (impl->m_databaseFileVersion != C_HandledVersion)
        return wzerror(WZErrC_InvalidDatabaseVersion, WZ_HERE,
                       "Will not write database version %d (the version handled is %d)", impl->m_databaseFileVersion,
                       C_HandledVersion);
    os << C_DlmtDBIdentifier << '\n';
    os.flush();
    return WZ_PASS_ON(WZSerialisationEntry::write_tagged_field(C_DlmtVersion, os, "%d", impl->m_databaseFileVersion));
}

// One write of database text (a whole document, or a journal chunk): the
// header, the line that opens the chunk, the database record and then each
// object's record, in the order the objects were made, as named steps. The
// first write that fails ends the text. A text made in memory may list where
// each record starts (listed, records): a journal write's, whose records a
// save that follows copies (reuse) instead of writing them again.
struct WZDatabase::TextWriter
{
    TextWriter(const WZDatabase& database, std::ostream& os, const ChunkSpec& spec)
        : db(database)
        , impl(*database.impl)
        , os(os)
        , spec(spec)
        , flags(impl.m_appFileVersion)
        , cutoff(WZDateUtils::now() - WZDuration(C_TombstoneKeep))
    {
    }

    // The text written, or the error that ended it.
    int write();
    int run();
    int header();
    int opening_line();
    int make_room();
    int database_record();
    int object_records();
    int copy_record(size_t record);
    bool writes(const WZDBObject& object) const;
    void note_start(const WZDBObject& object);

    const WZDatabase& db;
    Impl& impl;
    std::ostream& os;
    const ChunkSpec& spec;
    // The layout the records are written in.
    const int flags;
    // Deletions older than this are dropped from a whole text.
    const WZDate cutoff;
    // Set for a text made in memory whose records are listed: the same
    // stream as os, which says its size without the stream's guard.
    WZStringOut* listed = nullptr;
    WrittenRecords* records = nullptr;
    // The journal write whose records are copied, when they can be.
    const JournalChunk* reuse = nullptr;
};

int WZDatabase::TextWriter::write()
{
    if (impl.m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    try {
        return run();
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
}

int WZDatabase::TextWriter::run()
{
    if (reuse && !reusable_chunk(*reuse))
        reuse = nullptr;
    WZ_RETURN_ON_WARN(header());
    WZ_RETURN_ON_WARN(opening_line());
    // Every record is judged against one instant.
    const WZDBTextClock clock;
    WZ_RETURN_ON_WARN(make_room());
    WZ_RETURN_ON_WARN(database_record());
    return WZ_PASS_ON(object_records());
}

// The identifier and version lines, for a whole text or when asked; only a
// whole text may change the version.
int WZDatabase::TextWriter::header()
{
    if (spec.since != 0 && !spec.header)
        return WZErrC_ok;
    if (spec.fileVersion != -1 && spec.fileVersion != impl.m_databaseFileVersion)
        return wzerror(WZErrC_InvalidDatabaseVersion, WZ_HERE,
                       "You must use a since value of 0 if you are going to change the database file "
                       "version.");
    return WZ_PASS_ON(db.write_header(os));
}

// A journal chunk opens with its transaction, or, while steps stand undone,
// with the step in force.
int WZDatabase::TextWriter::opening_line()
{
    if (spec.since > 0 && spec.transaction) {
        impl.m_appRelease = wzapplication()->get_release();
        std::string tag;
        // An entry the undo index cannot take (a full disk) stays due
        // there; the journal write holds the chunk as for a failed append.
        (void)WZ_CATCH_VALUE(impl.m_dbIndex.add_transaction(spec.operation, tag, impl.m_appFileVersion));
        return WZ_PASS_ON(WZSerialisationEntry::write_tagged_field(C_DlmtTransaction, tag, os));
    }
    if (spec.since > 0 && impl.m_dbIndex.redo_position() >= 0) {
        // Changes made while steps stand undone (a planning after an
        // undo) build on the step in force, not on the undone step whose
        // chunk they follow.
        return WZ_PASS_ON(WZSerialisationEntry::write_tagged_field(
            C_DlmtInForce, os, "%d:%d", impl.m_dbIndex.in_force_position(), impl.m_dbIndex.redo_position()));
    }
    return WZErrC_ok;
}

// A listed text of many records is given its room before them (see
// text_room), and the lists of where each record starts alike.
int WZDatabase::TextWriter::make_room()
{
    if (!listed)
        return WZErrC_ok;
    size_t count = 0;
    const WZDBObject* last = nullptr;
    for (int i = 0; i < impl.m_object.size(); ++i) {
        if (writes(*impl.m_object[i])) {
            ++count;
            last = impl.m_object[i];
        }
    }
    if (count < C_SizedChunk)
        return WZErrC_ok;
    WZStringOut one;
    WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_class(C_ObjectStart, *last, one, flags));
    listed->reserve(listed->size() + text_room(count * one.size()));
    records->starts.reserve(records->starts.size() + count);
    records->objects.reserve(records->objects.size() + count);
    return WZErrC_ok;
}

// The database record, always written afresh (a save changes it after the
// journal write whose records it copies).
int WZDatabase::TextWriter::database_record()
{
    if (spec.since != 0 && !db.has_changed_since(spec.since))
        return WZErrC_ok;
    note_start(db);
    return WZ_PASS_ON(WZSerialisationEntry::write_tagged_class(C_ObjectStart, db, os, flags));
}

// Each object's record, copied from reuse when it holds it. No text may
// hold two records of one id: the second would be read into the object made
// from the first. Objects come in the order they were made, so ids nearly
// always ascend and each need only exceed the one before; from the first
// that does not, a set of the ids written so far takes over.
int WZDatabase::TextWriter::object_records()
{
    // The next of reuse's records (its first may be the database's).
    size_t held = 0;
    if (reuse && !reuse->records.objects.empty() && reuse->records.objects[0] == &db)
        held = 1;
    const int ownId = db.get_id();
    bool ascending = true;
    bool first = true;
    int lastId = 0;
    std::unordered_set<int> written;
    for (int i = 0; i < impl.m_object.size(); ++i) {
        const WZDBObject* object = impl.m_object[i];
        // Records come in the order of the objects, so the next one
        // reuse holds is this object's or a later object's.
        const bool copy = reuse && held < reuse->records.objects.size() && reuse->records.objects[held] == object;
        const size_t record = copy ? held++ : 0;
        if (!writes(*object))
            continue;
        const int id = object->get_id();
        bool twice = id == ownId;
        if (ascending && (first || lastId < id)) {
            first = false;
            lastId = id;
        } else {
            if (ascending) {
                ascending = false;
                for (int j = 0; j < i; ++j)
                    if (writes(*impl.m_object[j]))
                        written.insert(impl.m_object[j]->get_id());
            }
            twice = twice || !written.insert(id).second;
        }
        if (twice)
            return wzerror(WZErrC_CorruptDatabase, WZ_HERE, "Two objects hold the id %d; nothing was written.", id);
        note_start(*object);
        if (copy)
            WZ_RETURN_ON_WARN(copy_record(record));
        else
            WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_class(C_ObjectStart, *object, os, flags));
    }
    return WZErrC_ok;
}

// Reuse's record number `record`, copied as it is.
int WZDatabase::TextWriter::copy_record(size_t record)
{
    const size_t from = reuse->records.starts[record];
    const size_t to = record + 1 < reuse->records.starts.size() ? reuse->records.starts[record + 1] : reuse->end;
    WZSerialisationEntry::put_text(os, reuse->text->data() + from, to - from);
    if (os.fail())
        return wzerror(WZErrC_FileWrite, WZ_HERE, "Write operation failed.");
    return WZErrC_ok;
}

bool WZDatabase::TextWriter::writes(const WZDBObject& object) const
{
    if (spec.since == 0) {
        // With copies a deletion is kept: a host away longer than
        // the week would otherwise bring the object back by merging.
        return !(object.get_obj_state() == E_Deleted && object.get_modify_time() < cutoff
                 && impl.m_external.size() == 0);
    }
    return spec.since < 0 || object.has_changed_since(spec.since);
}

void WZDatabase::TextWriter::note_start(const WZDBObject& object)
{
    if (records) {
        records->starts.push_back(listed->size());
        records->objects.push_back(&object);
    }
}

int WZDatabase::write_chunk(std::ostream& os, const ChunkSpec& spec, const JournalChunk* reuse) const
{
    TextWriter writer(*this, os, spec);
    writer.reuse = reuse;
    return writer.write();
}

int WZDatabase::write_listed_chunk(WZStringOut& text, const ChunkSpec& spec, WrittenRecords& records) const
{
    TextWriter writer(*this, text, spec);
    writer.listed = &text;
    writer.records = &records;
    return writer.write();
}

bool wzdb_impl::read_identifier(std::istream& is)
{
    std::string first;
    bool gotLine = false;
    char c = 0;
    while (is.get(c)) {
        gotLine = true;
        if (c == '\n')
            break;
        if (first.size() > C_MaxIdentifierLine) {
            first.clear();
            break;
        }
        if (c != '\r')
            first += c;
    }
    while (!first.empty() && (first.back() == ' ' || first.back() == '\t' || first.back() == '\r'))
        first.pop_back();
    return gotLine && first == WZDatabase::C_DlmtDBIdentifier;
}

// One read of database text (a whole document, or a journal with isPartial):
// header lines set the version and the journal's transactions, and each
// object record is read, checked and applied as it comes. What the lines
// outside the records say (the version, the layout of the database record,
// the journal's transactions, undo base and mark) is held here and takes
// effect only once the whole text was read: a text refused part way (a
// journal set aside) leaves none of it behind, so no save writes it. The lines are
// handled as they are read and each record is parsed once, straight from
// blocks of the stream, so a large file is never held as a whole, and a line
// is a string only where its text is kept.
struct WZDatabase::TextReader
{
    TextReader(WZDatabase& database, std::istream& is, bool partial, bool skipSavedChunks)
        : db(database)
        , impl(*database.impl)
        , reader(is, WZLineReader::C_DefaultBlock)
        , isPartial(partial)
        , skipSaved(skipSavedChunks)
        // The database object's kept entries (what this build does not
        // handle of its record) are replaced only by a database record read
        // below: a journal chunk without one leaves them, so they are
        // written again.
        , skip(partial && skipSavedChunks && impl.m_dbIndex.get_last_save() > 0)
        , nextId(impl.m_uniqueId)
        , appFileVersion(impl.m_appFileVersion)
    {
        if (isPartial)
            journalIds.assign(static_cast<size_t>(impl.m_dbIndex.size()), false);
    }

    int run();
    int check_sum();
    int read_failure();
    int header_line(const char* data, size_t size);
    int read_record();
    WZDBObject* as_record(WZObject& created, bool& isDatabase);
    int check_record(const WZDBObject& object, bool isDatabase, const WZDBObject* existing) const;
    int apply_record(std::unique_ptr<WZDBObject> record, WZDBObject* existing);
    int finish();

    WZDatabase& db;
    Impl& impl;
    WZLineReader reader;
    const bool isPartial;
    const bool skipSaved;
    // What the whole text is read through, to be judged against its sum.
    WZDBTextSum* sum = nullptr;
    // Set while the records of a chunk already in the document go by.
    bool skip;
    // The transaction whose line came last; -1 before the first.
    int lastTransaction = -1;
    // Within a chunk that belongs to the step in force, and what was
    // skipped before it.
    bool inForceChunk = false;
    bool skipBeforeInForce = false;
    int nextId;
    // Records counted from 1, to name a damaged one.
    int recordNo = 0;
    // The last database record, applied once all objects are in.
    std::unique_ptr<WZDBObject> savedDb;
    // The types of the records read last and what each is: the records of
    // a file come in long runs of one type, or of two taking turns (a
    // session and its runs), and each check by a cast costs more than the
    // rest of a small record's checks. The one met last is first.
    struct RecordType
    {
        const std::type_info* type = nullptr;
        bool isObject = false;
        bool isDatabase = false;
    };
    RecordType recentTypes[2];
    // Taken over by finish(): the layout the records are read with (set by
    // a database record), the document's version and journal mark, and
    // what a journal holds (see Impl::m_journalIds and the lines after it).
    int appFileVersion;
    int version = C_HandledVersion;
    std::string savedMark;
    std::vector<bool> journalIds;
    std::string journalBase;
    std::vector<std::pair<int, std::string>> journalExtra;
    std::string journalHistory;
    // The newest modification stamp of the records applied, seen as each
    // record is, so that the database learns it without a second walk over
    // its objects; blank while there is none.
    WZDate newest = WZDate(WZDate::E_Blank);
};

int WZDatabase::TextReader::run()
{
    const char* data = nullptr;
    size_t size = 0;
    // A closing line outside any record ends the records; one that comes
    // before a record (a record that closed once too often) is damage, not
    // the end of the text: the records after it are never dropped untold.
    bool closed = false;
    while (reader.next(data, size)) {
        const bool opensRecord = size >= 2 && data[0] == WZSerialisationEntry::C_MarkIncludedClass;
        if (closed && opensRecord)
            return wzerror(WZErrC_CorruptDatabase, WZ_HERE,
                           "A closing line outside any record comes before record %d: the record before it closed "
                           "once too often.",
                           recordNo + 1);
        if (closed || (size > 0 && data[0] == WZSerialisationEntry::C_ClassEnd)) {
            closed = true;
            continue;
        }
        if (size >= 2 && data[0] == WZSerialisationEntry::C_MarkTagValue) {
            WZ_RETURN_ON_WARN(header_line(data, size));
            continue;
        }
        if (!opensRecord)
            continue; // a raw line
        if (skip || size - 1 < C_ObjectStart.size()
            || std::memcmp(data + 1, C_ObjectStart.data(), C_ObjectStart.size()) != 0) {
            WZ_RETURN_ON_WARN(skip_block(reader));
            continue;
        }
        WZ_RETURN_ON_WARN(read_record());
    }
    if (reader.read_failed())
        return read_failure();
    WZ_RETURN_ON_WARN(check_sum());
    return finish();
}

// A read of the text that failed ends it: what came before is not the
// whole text, and where it stopped is no damage of it.
int WZDatabase::TextReader::read_failure()
{
    std::string source;
    const int cause = wz_stream_read_failure(reader.stream(), &source);
    return wz_read_failure(source, cause != 0 ? cause : EIO, WZErrSeverityWarnUser, WZ_HERE);
}

// A text changed after it was written (in place by a disk or a syncing
// program, where what is left may still read as a document without some of
// its records, or cut short between two records) is refused before
// anything it holds takes effect. The sum covers the bytes after a closing
// line that ended the records too.
int WZDatabase::TextReader::check_sum()
{
    if (sum == nullptr || sum->finish() != WZDBTextSum::Verdict::Wrong)
        return WZErrC_ok;
    const std::string why = sum->sum_line().empty()
                                ? "was cut short or changed at its end after it was written: it says that its sum "
                                  "follows, and ends without it."
                                : "was changed after it was written: it does not match its sum, the line "
                                      + sum->sum_line() + " near its end.";
    return wzerror(WZErrC_CorruptDatabase, WZ_HERE,
                   "The text %s A document edited by hand can be read once its lines that start with \"!%s!\" are "
                   "removed.",
                   why.c_str(), WZDBTextSum::C_Tag.c_str());
}

// A tagged line outside the records: the version, and in a journal the
// transactions, chunk ends and undo base; in a document the journal mark.
int WZDatabase::TextReader::header_line(const char* data, size_t size)
{
    const std::string text = wz_stream_in(std::string(data, size));
    const size_t stop = text.find(WZSerialisationEntry::C_MarkTagValue, 1);
    const std::string tag = text.substr(1, stop == std::string::npos ? std::string::npos : stop - 1);
    const std::string value = stop == std::string::npos ? std::string() : text.substr(stop + 1);
    if (tag == C_DlmtVersion) {
        version = wz_string_to_int(value, 0);
        if (version != C_HandledVersion)
            return wzerror(WZErrC_InvalidDatabaseVersion, WZ_HERE,
                           "Does not handle database version %d (max version handled is %d)", version,
                           C_HandledVersion);
    } else if (tag == C_DlmtTransaction && isPartial) {
        const int number = WZDBTransaction::read_transaction_tag(value);
        if (static_cast<size_t>(number) < journalIds.size())
            journalIds[static_cast<size_t>(number)] = true;
        else if (journalExtra.empty() || number > journalExtra.back().first)
            journalExtra.emplace_back(number, value.substr(std::min(value.size(), value.find(':') + 1)));
        lastTransaction = number;
        if (impl.m_dbIndex.get_status(number) != 0)
            skip = true;
        else
            skip = skipSaved && number < impl.m_dbIndex.get_last_save();
    } else if (tag == C_DlmtInForce && isPartial) {
        // Replayed while the step it belongs to is in force, unless the
        // document already holds it (saved after the undone step was made).
        const size_t colon = value.find(':');
        const int inForce = wz_string_to_int(value.substr(0, colon), -1);
        const int undone = colon == std::string::npos ? -1 : wz_string_to_int(value.substr(colon + 1), -1);
        skipBeforeInForce = skip;
        inForceChunk = true;
        skip = (inForce >= 0 && impl.m_dbIndex.get_status(inForce) != 0)
               || (skipSaved && undone >= 0 && undone < impl.m_dbIndex.get_last_save());
    } else if (tag == C_DlmtChunkEnd && isPartial) {
        // The chunks after one that belongs to a step in force go on as
        // before it.
        if (inForceChunk) {
            skip = skipBeforeInForce;
            inForceChunk = false;
        }
        // A chunk without a transaction line (changes journalled unnamed, as
        // a practice run's Close does) after the last transaction the
        // document holds may have been written after its save: it is
        // replayed, not skipped with that transaction. Replaying one the
        // save did hold changes nothing, as every later chunk follows it.
        if (skip && lastTransaction >= 0 && lastTransaction + 1 >= impl.m_dbIndex.get_last_save()
            && impl.m_dbIndex.get_status(lastTransaction) == 0)
            skip = false;
    } else if (tag == C_DlmtUndoBase && isPartial) {
        journalBase = value;
    } else if (tag == C_DlmtHistory && isPartial) {
        journalHistory = value;
    } else if (tag == C_DlmtJournalMark && !isPartial) {
        savedMark = value;
    }
    return WZErrC_ok;
}

// One object record, read into a new object that is owned from the moment
// it is made: a record that fails part way is deleted, and its error passes
// on with this location.
int WZDatabase::TextReader::read_record()
{
    // The database record comes first and sets the layout version that every
    // later record of the file is read with.
    ++recordNo;
    std::unique_ptr<WZObject> created;
    const int made = WZ_PASS_ON(WZObject::read_class(reader, created, appFileVersion));
    if (made != WZErrC_ok && iswzwarn(made))
        return made;
    if (reader.read_failed())
        return read_failure();
    if (made == WZErrC_okEndOfFile || !block_was_closed(reader))
        return wzerror(WZErrC_FileTooShort, WZ_HERE, "Could not find the end of the class marker.");
    bool isDatabase = false;
    WZDBObject* object = as_record(*created, isDatabase);
    if (object == nullptr)
        return wzerror(WZErrC_DynamicCast, WZ_HERE, "Could not cast to a WZDBObject.");
    std::unique_ptr<WZDBObject> record(object);
    created.release();
    const int id = object->get_id();
    WZDBObject* existing = id == db.get_id() ? nullptr : impl.m_object.find_value(id);
    WZ_RETURN_ON_WARN(check_record(*object, isDatabase, existing));
    WZ_RETURN_ON_WARN(apply_record(std::move(record), existing));
    if (id >= nextId)
        nextId = id == INT_MAX ? INT_MAX : id + 1;
    return WZErrC_ok;
}

// The object made from a record as a database object (null when it is
// none), and whether it is a database record: cast once per type met while
// the records take turns between two types.
WZDBObject* WZDatabase::TextReader::as_record(WZObject& created, bool& isDatabase)
{
    const std::type_info& type = typeid(created);
    if (recentTypes[0].type == nullptr || *recentTypes[0].type != type) {
        if (recentTypes[1].type != nullptr && *recentTypes[1].type == type) {
            std::swap(recentTypes[0], recentTypes[1]);
        } else {
            WZDBObject* object = dynamic_cast<WZDBObject*>(&created);
            recentTypes[1] = recentTypes[0];
            recentTypes[0] = RecordType{&type, object != nullptr, dynamic_cast<const WZDatabase*>(object) != nullptr};
        }
    }
    isDatabase = recentTypes[0].isDatabase;
    return recentTypes[0].isObject ? static_cast<WZDBObject*>(&created) : nullptr;
}

// What could not be written back as it was read is damage: the document is
// refused rather than loaded into a state that no save can write (or that
// reads back otherwise).
int WZDatabase::TextReader::check_record(const WZDBObject& object, bool isDatabase, const WZDBObject* existing) const
{
    const int id = object.get_id();
    const char* damage = nullptr;
    if (id == db.get_id() ? !isDatabase : isDatabase)
        damage = id == db.get_id() ? "holds the id of the database record" : "is a database record with an object's id";
    else if (id == -1)
        damage = "has no id";
    // A field held twice leaves the second among the record's kept entries:
    // a record that kept none (nearly every one) holds none twice.
    const bool kept = damage == nullptr && object.get_nserentries() > 0;
    if (kept && repeats_id_field(object))
        damage = "holds its id field twice";
    else if (damage == nullptr && existing && !isPartial && existing->get_class_id() != object.get_class_id())
        damage = "repeats the id of a record of another class";
    if (damage == nullptr && !kept)
        return WZErrC_ok;
    // Any other field held twice.
    const std::string repeated = damage ? std::string() : object.repeated_field(appFileVersion);
    if (damage == nullptr && repeated.empty())
        return WZErrC_ok;
    const std::string idText = id == -1 ? std::string("no id") : "id " + std::to_string(id);
    const std::string what = damage ? damage : "holds its field " + repeated + " twice";
    return wzerror(WZErrC_CorruptDatabase, WZ_HERE, "Record %d (%s, %s) %s.", recordNo, object.get_class_name().c_str(),
                   idText.c_str(), what.c_str());
}

// A checked record into the document: the database record is kept for the
// end, a known id of the same class takes the record's fields, and anything
// else is added.
int WZDatabase::TextReader::apply_record(std::unique_ptr<WZDBObject> record, WZDBObject* existing)
{
    newest.set_latest(record->get_modify_time());
    const int id = record->get_id();
    if (id == db.get_id()) {
        // Applied last, so that a later database record replaces an earlier one.
        if (const WZDatabase* other = dynamic_cast<const WZDatabase*>(record.get()))
            appFileVersion = other->impl->m_appFileVersion;
        savedDb = std::move(record);
        return WZErrC_ok;
    }
    if (existing && existing->get_class_id() == record->get_class_id())
        return WZ_PASS_ON(existing->derived_assign(*record, appFileVersion));
    if (existing) {
        // A journal record of another class under a known id was written
        // after the object was replaced: the new object takes the old one's
        // place (its children find it again when the containers are rebuilt).
        for (int i = 0; i < impl.m_object.size(); ++i)
            if (impl.m_object[i]->get_parent() == existing)
                impl.m_object[i]->set_parent_ptr(nullptr, &db);
    }
    impl.m_object.add(record.get(), id);
    record.release(); // the document's list owns it now
    return WZErrC_ok;
}

// After the last record: what the lines said taken over, the database
// record applied, the next id above every id read, and the containers
// rebuilt. A journal's version line tells how the journal is written, not
// the document.
int WZDatabase::TextReader::finish()
{
    if (!savedDb && !isPartial)
        return wzerror(WZErrC_NotADatabase, WZ_HERE, "Could not locate database information in DB file.");
    impl.m_appFileVersion = appFileVersion;
    if (isPartial) {
        impl.m_journalIds = std::move(journalIds);
        impl.m_journalBase = std::move(journalBase);
        impl.m_journalExtra = std::move(journalExtra);
        impl.m_journalHistory = std::move(journalHistory);
    } else {
        impl.m_databaseFileVersion = version;
        impl.m_savedMark = std::move(savedMark);
    }
    if (savedDb) {
        WZ_RETURN_ON_WARN(db.derived_assign(*savedDb, appFileVersion));
        if (const WZDatabase* record = dynamic_cast<const WZDatabase*>(savedDb.get()))
            if (record->impl->m_backupCountRead)
                impl.m_backupCount = record->impl->m_backupCount;
    }
    if (impl.m_uniqueId < nextId)
        impl.m_uniqueId = nextId;
    if (impl.m_resolveOnRead)
        WZ_RETURN_ON_WARN(db.resolve_containers());
    return WZErrC_ok;
}

int WZDatabase::read(std::istream& is, bool isPartial, bool skipSaved)
{
    // A read of the stream that failed (a file's) is the failure: what the
    // text seemed to say where it stopped (cut short, no database) is no
    // damage of it.
    const int pending = get_wzerror()->get_num_pending();
    try {
        int ret = WZErrC_ok;
        // A journal chunk carries no sum.
        if (isPartial || is.rdbuf() == nullptr) {
            ret = WZ_PASS_ON(read_text(is, isPartial, skipSaved, nullptr));
        } else {
            WZDBTextSum summed(*is.rdbuf());
            std::istream whole(&summed);
            ret = WZ_PASS_ON(read_text(whole, isPartial, skipSaved, &summed));
        }
        if (wz_stream_read_failure(is) == 0)
            return ret;
    } catch (WZErrDetails& caught) {
        if (wz_stream_read_failure(is) == 0)
            wz_throw_on(caught, WZ_HERE);
    }
    std::string source;
    const int cause = wz_stream_read_failure(is, &source);
    get_wzerror()->clear_since(pending);
    return wz_read_failure(source, cause, WZErrSeverityWarnUser, WZ_HERE);
}

int WZDatabase::read_text(std::istream& is, bool isPartial, bool skipSaved, WZDBTextSum* sum)
{
    if (!read_identifier(is)) {
        if (isPartial)
            return WZErrC_okDelete;
        return wzerror(WZErrC_NotADatabase, WZ_HERE, "The file you are opening is not a database file.");
    }
    // Every record of the text is judged against one reading of the clock.
    WZDBTextClock clock;
    TextReader text(*this, is, isPartial, skipSaved);
    text.sum = sum;
    const int ret = WZ_PASS_ON(text.run());
    impl->see_stamp(text.newest);
    return ret;
}

std::ostream& operator<<(std::ostream& os, const WZDatabase& database)
{
    // A stream operator says a failure by the stream's state.
    if (iswzwarn(WZ_CATCH_VALUE(database.write(os, 0, true, "", -1))))
        os.setstate(std::ios::failbit);
    return os;
}

std::istream& operator>>(std::istream& is, WZDatabase& database)
{
    if (iswzwarn(WZ_CATCH_VALUE(database.read(is, /*isPartial=*/false, /*skipSaved=*/true))))
        is.setstate(std::ios::failbit);
    return is;
}

std::string wzdb_impl::first_block_class(const std::string& fileName, int& failure)
{
    WZFileIn file(fileName);
    std::string line;
    const auto found = [&](std::string name) {
        failure = file.failure();
        return failure == 0 ? name : std::string();
    };
    if (!std::getline(file, line))
        return found(std::string());
    wz_elim_whitespace(line, /*tabs=*/false, /*line_breaks=*/true, /*leading=*/false, /*trailing=*/true);
    if (line != WZDatabase::C_DlmtDBIdentifier)
        return found(std::string());
    while (std::getline(file, line)) {
        const std::string cleaned = wz_clean_string(line, /*tabs=*/true, /*line_breaks=*/true, /*leading=*/true,
                                                    /*trailing=*/true);
        if (!cleaned.empty() && cleaned[0] == WZSerialisationEntry::C_ClassStart)
            return found(cleaned.substr(1));
    }
    return found(std::string());
}

std::string WZDatabase::first_object(const std::string& fileName) const
{
    int failure = 0;
    return first_block_class(fileName, failure);
}

int WZDatabase::upgrade_appfileversion()
{
    const int current = current_appfileversion();
    if (impl->m_appFileVersion >= current)
        return WZErrC_ok;
    const std::string copy = get_cache_name(impl->m_names.file + ".Ver" + std::to_string(impl->m_appFileVersion),
                                            false);
    WZ_RETURN_ON_WARN(wz_copy_file(impl->m_names.file, copy, /*replace=*/true, /*create_folder=*/true));
    impl->m_appFileVersion = current;
    WZ_RETURN_ON_WARN(resolve_containers());
    WZObject::set_purge_unhandled(true);
    return WZErrC_ok;
}
