#include "LibDatabase/db/wzdbsalvage.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerrquiet.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdblineage.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/db/wzdbtextsum.h"
#include "LibObject/object/wzlinereader.h"
#include "LibObject/object/wzserialisationentry.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <istream>
#include <set>
#include <string_view>
#include <sstream>
#include <streambuf>
#include <vector>

namespace {

// The objects a database read holds, itself not among them.
std::vector<const WZDBObject*> salvage_objects(const WZDatabase& read)
{
    std::vector<const WZDBObject*> objects;
    for (int i = 0; i < read.get_nobjects(); ++i) {
        const WZDBObject* object = read.get_object_by_index(i);
        if (object != nullptr && object != &read)
            objects.push_back(object);
    }
    return objects;
}

// The failures of a salvage's reads: counted, and the first few kept to be
// told in one line once it ends.
struct Failures
{
    static constexpr size_t C_Told = 3;

    void note(const std::string& why)
    {
        ++count;
        if (first.size() < C_Told)
            first.push_back(why.substr(0, why.find('\n')));
    }
    // What a read raised since `pending`, noted and dropped.
    void note_raised(int pending)
    {
        WZError* errors = get_wzerror();
        note(errors->get_num_pending() > pending ? errors->get_details(WZErrAspectSystem) : std::string("no record"));
        errors->clear_since(pending);
    }

    int count = 0;
    std::vector<std::string> first;
};

// A text read into a separate database of like's type that holds `objects`
// object records; null when it does not read, or reads as another number
// of objects (a record swallowed by the one before it, or one repeated).
// What the read raised is noted in failed and dropped: the caller tells the
// outcome. The text is read where it lies, a piece at a time at the pace
// (WZDBReadPace::Text): a read the pace stopped fails with stopped set.
std::unique_ptr<WZDatabase> salvage_read(const WZDatabase& like, std::string& text, size_t objects, Failures& failed,
                                         bool& stopped)
{
    std::unique_ptr<WZDatabase> scratch(like.create_verification_db(like.get_app_type()));
    scratch->set_scratch(true);
    WZDBReadPace::Text paced(text, "the damaged text");
    std::istream is(&paced);
    const WZErrQuiet quiet;
    const int pending = get_wzerror()->get_num_pending();
    const int read = WZ_CATCH_VALUE(scratch->read(is, /*isPartial=*/false, /*skipSaved=*/false));
    stopped = paced.read_failure() == ECANCELED;
    if (iswzwarn(read)) {
        failed.note_raised(pending);
        return nullptr;
    }
    get_wzerror()->clear_since(pending);
    // A text of another application is no document of this one.
    if (!like.get_app_type().empty() && scratch->get_app_type() != like.get_app_type()) {
        failed.note("a document of another application");
        return nullptr;
    }
    const size_t held = salvage_objects(*scratch).size();
    if (held != objects) {
        failed.note("it holds " + std::to_string(held) + " objects for " + std::to_string(objects) + " records");
        return nullptr;
    }
    return scratch;
}

// The object a record's bytes read as on their own, as a database object
// of the program with the layout `flags`, up to their closing line; null
// when they do not (its class line changed, its block not closed), noted
// in failed: such a record is in no part of the text that reads, as a
// document's reader reads each record the same way.
std::unique_ptr<WZObject> read_alone(std::string_view record, int flags, Failures& failed)
{
    std::istringstream is{std::string(record)};
    // A block the record's size: thousands of records are looked at.
    WZLineReader reader(is, record.size() + 1);
    const char* data = nullptr;
    size_t size = 0;
    // The line that opens the record.
    if (!reader.next(data, size))
        return nullptr;
    const WZErrQuiet quiet;
    const int pending = get_wzerror()->get_num_pending();
    std::unique_ptr<WZObject> created;
    const int made = WZ_CATCH_VALUE(WZObject::read_class(reader, created, flags));
    if (iswzwarn(made)) {
        failed.note_raised(pending);
        return nullptr;
    }
    get_wzerror()->clear_since(pending);
    const bool closed = !reader.at_end() || reader.ends_with_close_line();
    if (made == WZErrC_okEndOfFile || !closed || dynamic_cast<const WZDBObject*>(created.get()) == nullptr) {
        failed.note("a record that is no whole object of the program");
        return nullptr;
    }
    return created;
}

// The lines of a text, sorted.
std::vector<std::string_view> sorted_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Whether the object read from a record's bytes shows the record to hold
// no line a writer never makes: every object record carries its creation,
// and a container beside its parent; no writer writes a line that is no
// entry of a field or a member; and the object, written again, gives back
// the record's lines (in any order, as a field kept for another build is
// written after the class's own), so that a value its field does not
// read, or a field line cut within its tag, is told. Why not is noted in
// failed, when given.
bool writes_back(std::string_view record, const WZDBObject& object, int flags, Failures* failed)
{
    const auto fails = [failed](const char* why) {
        if (failed != nullptr)
            failed->note(why);
        return false;
    };
    if (object.get_create_time().is_blank() || (object.get_parent_id() >= 0 && object.get_container_tag().empty()))
        return fails("a record without its creation or its container");
    for (int i = 0; i < object.get_nserentries(); ++i)
        if (object.get_serentry(i)->get_entrytype() == WZSerialisationEntry::E_RawData)
            return fails("a record holding a line that is no field");
    const WZErrQuiet quiet;
    const int pending = get_wzerror()->get_num_pending();
    std::ostringstream again;
    int written = WZ_CATCH_VALUE(object.write_class(again, flags));
    // The kept fields are written back too where a clean-up leaves them
    // out of what is saved: they were in the record.
    if (!iswzwarn(written) && WZObject::G_PurgeUnhandled)
        written = WZ_CATCH_VALUE(object.write_unhandled_data(object.get_class_id(), again));
    get_wzerror()->clear_since(pending);
    if (iswzwarn(written))
        return fails("a record whose object cannot be written again");
    // The record's lines from its class line on (the bytes up to its
    // closing line), against the object's.
    const std::string lines = again.str();
    if (sorted_lines(record.substr(record.find('\n') + 1)) != sorted_lines(lines))
        return fails("a record holding a line its object does not write");
    return true;
}

// Whether a record's bytes are an object's record as a writer makes it,
// known from the record alone: it reads on its own, and its object shows
// it to hold no line a writer never makes (writes_back). Letters written
// from inside one record to inside a later one make a record of the first
// one's number that still reads: its lines from the letters on are gone
// or are no writer's.
bool written_whole(std::string_view record, int flags, Failures& failed)
{
    const std::unique_ptr<WZObject> object = read_alone(record, flags, failed);
    return object && writes_back(record, dynamic_cast<const WZDBObject&>(*object), flags, &failed);
}

// Whether a text carries its sum and is as it was written: then every
// record of it is as its writer wrote it.
bool sum_right(const std::string& text)
{
    struct View : std::streambuf
    {
        explicit View(const std::string& bytes)
        {
            char* begin = const_cast<char*>(bytes.data()); // read only
            setg(begin, begin, begin + bytes.size());
        }
    };
    View view(text);
    WZDBTextSum summed(view);
    return summed.finish() == WZDBTextSum::Verdict::Right;
}

// Where records begin: each line that opens one (WZDBTextSum::
// record_starts), and after a hole written with other bytes than zeros,
// an opening line followed by a class line wherever it lies. A text as
// written holds no other: a value is one line, and no value line is
// followed by a class line.
std::vector<size_t> salvage_starts(std::string_view text)
{
    std::vector<size_t> starts = WZDBTextSum::record_starts(text);
    const std::string header = std::string(1, WZSerialisationEntry::C_MarkIncludedClass) + WZDatabase::C_ObjectStart
                               + "\n{";
    for (size_t at = text.find(header); at != std::string_view::npos; at = text.find(header, at + 1))
        if (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\0')
            starts.push_back(at);
    std::sort(starts.begin(), starts.end());
    return starts;
}

// A record's bytes up to the line that closes its block: what follows it
// before the next record is no part of it (bytes a damage wrote over the
// line break that began the next, the lines after a closing line too many,
// which would end the records of every part it is read in). All of them
// when the block does not close.
std::string_view record_block(std::string_view record)
{
    int depth = 0;
    for (size_t at = 0; at < record.size();) {
        const size_t end = std::min(record.find('\n', at), record.size());
        if (end > at && record[at] == '{')
            ++depth;
        else if (end > at && record[at] == '}' && --depth == 0 && end < record.size())
            return record.substr(0, end + 1);
        at = end + 1;
    }
    return record;
}

// What the user knows a record by: its object's summary, else its class;
// the name given, when it was.
std::string name_of(const WZDBSalvage::Record& record)
{
    if (!record.name.empty() || !record.source)
        return record.name;
    const WZDBObject* object = record.source->get_object_by_id(record.id);
    if (object == nullptr)
        return std::string();
    const std::string summary = object->get_summary();
    return summary.empty() ? object->get_class_name() : summary;
}

} // namespace

// One salvage: the text cut into its parts, and the reads that choose the
// records kept.
class WZDBSalvage::Reading
{
public:
    // judged: every record of the text is known to be as its writer wrote
    // it, and is not looked at on its own for damage.
    Reading(const WZDatabase& like, std::string text, const WZDBSalvage* copy, bool judged)
        : m_like(like)
        , m_text(std::move(text))
        , m_copy(copy)
        , m_judged(judged)
    {
    }
    void run(WZDBSalvage& salvage);
    // Once it ends: whether it was stopped, and its failures told in one
    // line.
    bool stopped() const { return m_stopped; }
    void tell_failures() const;

private:
    void split();
    std::string assembled(const std::vector<size_t>& chosen, bool withEnd) const;
    // Before each slice: false once the pace says no, and from then on.
    bool go_on() const
    {
        m_stopped = m_stopped || !WZDBReadPace::go_on();
        return !m_stopped;
    }
    // A read asks the pace at each of its pieces, its first too: one the
    // pace stopped stops the salvage, however far into the text it came.
    std::unique_ptr<WZDatabase> read(const std::vector<size_t>& chosen, bool withEnd) const
    {
        if (m_stopped)
            return nullptr;
        std::string text = assembled(chosen, withEnd);
        bool stopped = false;
        std::unique_ptr<WZDatabase> read = salvage_read(m_like, text, chosen.size(), m_failed, stopped);
        m_stopped = m_stopped || stopped;
        return stopped ? nullptr : std::move(read);
    }
    std::vector<size_t> reading_alone(const std::vector<size_t>& from, int flags) const;
    std::vector<size_t> written_whole_of(const std::vector<size_t>& chosen, const WZDatabase& read, int flags) const;
    void keep_reading(const std::vector<size_t>& from, size_t begin, size_t end, bool tried,
                      std::vector<size_t>& kept) const;
    std::unique_ptr<WZDatabase> longest_run(std::vector<size_t>& chosen) const;
    void take(WZDBSalvage& salvage, std::shared_ptr<const WZDatabase> source, const std::vector<size_t>& chosen) const;

    static bool ends_line(std::string_view record) { return !record.empty() && record.back() == '\n'; }

    const WZDatabase& m_like;
    const std::string m_text;
    const WZDBSalvage* m_copy;
    const bool m_judged;
    // What comes before the first record, the bytes of each record found
    // (the text's own database record first, when its start is there),
    // whether a NUL ended them, whether they are all the bytes up to the
    // next record, and the journal mark that ends the text.
    std::string_view m_head;
    std::vector<std::string_view> m_records;
    std::vector<bool> m_cutByZeros;
    std::vector<bool> m_full;
    std::string_view m_end;
    // The database record the records are read with: the text's own (its
    // first record), or the copy's, with the copy's head.
    std::string_view m_database;
    bool m_own = false;
    // What the reads met, and whether the pace stopped them: the reads
    // are const, as nothing of the text changes.
    mutable Failures m_failed;
    mutable bool m_stopped = false;
    // Per record found: it was found whole on its own (written_whole).
    mutable std::vector<bool> m_whole;
};

void WZDBSalvage::Reading::run(WZDBSalvage& salvage)
{
    split();
    salvage.m_records = static_cast<int>(m_records.size());
    // The text's own database record, when it reads alone; else the copy's,
    // and every record found is an object's. Read alone, it gives the layout
    // the records are written in.
    size_t first = 0;
    std::unique_ptr<WZDatabase> alone;
    if (!m_records.empty() && ends_line(m_records[0])) {
        m_database = m_records[0];
        alone = read({}, /*withEnd=*/false);
        m_own = static_cast<bool>(alone);
    }
    if (m_own) {
        first = 1;
    } else if (m_copy != nullptr && m_copy->reads() && !m_stopped) {
        m_head = m_copy->m_head;
        m_database = m_copy->m_database;
        alone = read({}, /*withEnd=*/false);
        if (!alone)
            return;
    } else {
        return;
    }
    // The records the zeros cut off, each on its own: beside another it
    // could take the other's lines for its own.
    std::vector<size_t> kept;
    std::vector<size_t> others;
    for (size_t k = first; k < m_records.size(); ++k) {
        if (!ends_line(m_records[k]))
            continue;
        if (!m_cutByZeros[k])
            others.push_back(k);
        else if (read({k}, /*withEnd=*/false))
            kept.push_back(k);
    }
    std::vector<size_t> chosen = kept;
    chosen.insert(chosen.end(), others.begin(), others.end());
    std::sort(chosen.begin(), chosen.end());
    std::unique_ptr<WZDatabase> best = read(chosen, /*withEnd=*/true);
    if (!best) {
        // Those that read on their own, tried together; all of them were
        // tried just now when every one reads alone and no record the
        // zeros cut off was kept beside them.
        const std::vector<size_t> readingAlone = reading_alone(others, alone->get_appfileversion());
        if (m_stopped)
            return;
        keep_reading(readingAlone, 0, readingAlone.size(),
                     /*tried=*/kept.empty() && readingAlone.size() == others.size(), kept);
        chosen = kept;
        std::sort(chosen.begin(), chosen.end());
        best = read(chosen, /*withEnd=*/true);
        if (!best)
            best = longest_run(chosen);
        if (!best)
            return;
    }
    // A record that reads beside the rest may still be damaged (letters
    // that glued it to a later one, a value its field does not read):
    // known from the record alone, it is left out, and the rest read again,
    // so that nothing of it is taken for the document's.
    const std::vector<size_t> whole = written_whole_of(chosen, *best, alone->get_appfileversion());
    if (m_stopped)
        return;
    if (whole.size() != chosen.size()) {
        chosen = whole;
        best = read(chosen, /*withEnd=*/true);
        if (!best)
            best = longest_run(chosen);
        if (!best)
            return;
    }
    if (m_stopped)
        return;
    take(salvage, std::move(best), chosen);
}

// Those of from whose records read on their own, looked at in slices of
// records between which the pace is asked.
std::vector<size_t> WZDBSalvage::Reading::reading_alone(const std::vector<size_t>& from, int flags) const
{
    constexpr size_t C_Slice = 256;
    std::vector<size_t> reading;
    reading.reserve(from.size());
    for (size_t k = 0; k < from.size(); ++k) {
        if (k % C_Slice == 0 && !go_on())
            return reading;
        if (written_whole(m_records[from[k]], flags, m_failed)) {
            reading.push_back(from[k]);
            m_whole[from[k]] = true;
        }
    }
    return reading;
}

// Those of chosen whose records are whole on their own (written_whole),
// looked at in slices as above; those found so already are not looked at
// again. The objects of `read`, which holds one a chosen record in their
// order, are looked at first: only a record whose object there does not
// show it whole (one damaged, or one whose object the read changed, as
// an orphan) is read again on its own.
std::vector<size_t> WZDBSalvage::Reading::written_whole_of(const std::vector<size_t>& chosen, const WZDatabase& read,
                                                           int flags) const
{
    constexpr size_t C_Slice = 256;
    const std::vector<const WZDBObject*> objects = salvage_objects(read);
    std::vector<size_t> whole;
    whole.reserve(chosen.size());
    size_t looked = 0;
    for (size_t at = 0; at < chosen.size(); ++at) {
        const size_t k = chosen[at];
        if (!m_whole[k]) {
            if (looked++ % C_Slice == 0 && !go_on())
                return whole;
            const bool shown = at < objects.size() && writes_back(m_records[k], *objects[at], flags, nullptr);
            if (!shown && !written_whole(m_records[k], flags, m_failed))
                continue;
            m_whole[k] = true;
        }
        whole.push_back(k);
    }
    return whole;
}

void WZDBSalvage::Reading::tell_failures() const
{
    if (m_failed.count == 0)
        return;
    std::string first;
    for (const std::string& why : m_failed.first)
        first += (first.empty() ? "" : "; ") + why;
    (void)wzlog(WZ_HERE, "A damaged text was salvaged: %d reads of its parts failed, the first %zu for: %s",
                m_failed.count, m_failed.first.size(), first.c_str()); // a log line says nothing back
}

void WZDBSalvage::Reading::split()
{
    std::string_view text(m_text);
    // The journal mark after the last record stays the text's end; lines
    // after it (a sync program's) are no record.
    const std::string mark = "\n!" + wzdb_impl::C_DlmtJournalMark + "!";
    const std::vector<size_t> found = salvage_starts(text);
    const size_t at = text.rfind(mark);
    if (at != std::string_view::npos && (found.empty() || at > found.back())) {
        const size_t feed = text.find('\n', at + 1);
        if (feed != std::string_view::npos) {
            m_end = text.substr(at + 1, feed - at);
            text = text.substr(0, at + 1);
        }
    }
    const std::vector<size_t> starts = salvage_starts(text);
    m_head = text.substr(0, starts.empty() ? text.size() : starts.front());
    for (size_t k = 0; k < starts.size(); ++k) {
        const std::string_view record = text.substr(starts[k],
                                                    (k + 1 < starts.size() ? starts[k + 1] : text.size()) - starts[k]);
        const size_t zero = record.find('\0');
        m_cutByZeros.push_back(zero != std::string_view::npos);
        m_records.push_back(record_block(record.substr(0, zero)));
        m_full.push_back(m_records.back().size() == record.size());
    }
    m_whole.assign(m_records.size(), m_judged);
}

// The head, the database record, the chosen records in the text's order,
// and with withEnd the journal mark that ended the text.
std::string WZDBSalvage::Reading::assembled(const std::vector<size_t>& chosen, bool withEnd) const
{
    std::string text(m_head);
    text += m_database;
    for (const size_t k : chosen)
        text += m_records[k];
    if (withEnd)
        text += m_end;
    return text;
}

// Keeps those of from[begin, end) that read beside the database record:
// all of them when they read together (not tried again when tried), else
// those of each half, down to each on its own.
void WZDBSalvage::Reading::keep_reading(const std::vector<size_t>& from, size_t begin, size_t end, bool tried,
                                        std::vector<size_t>& kept) const
{
    if (begin >= end)
        return;
    const std::vector<size_t> part(from.begin() + static_cast<std::ptrdiff_t>(begin),
                                   from.begin() + static_cast<std::ptrdiff_t>(end));
    if (!tried && read(part, /*withEnd=*/false)) {
        kept.insert(kept.end(), part.begin(), part.end());
        return;
    }
    if (end - begin == 1)
        return;
    const size_t middle = begin + (end - begin) / 2;
    keep_reading(from, begin, middle, /*tried=*/false, kept);
    keep_reading(from, middle, end, /*tried=*/false, kept);
}

// Records that each read, and not together (a damage that repeats an id of
// another class): the most of them from the start that read together,
// found by halving from none (the database record alone) to one short of
// all; chosen is cut to them.
std::unique_ptr<WZDatabase> WZDBSalvage::Reading::longest_run(std::vector<size_t>& chosen) const
{
    size_t low = 0;
    size_t high = chosen.empty() ? 0 : chosen.size() - 1;
    std::unique_ptr<WZDatabase> best;
    while (low < high) {
        const size_t count = low + (high - low + 1) / 2;
        std::unique_ptr<WZDatabase> read = this->read(
            std::vector<size_t>(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(count)), true);
        if (read) {
            low = count;
            best = std::move(read);
        } else {
            high = count - 1;
        }
    }
    chosen.resize(low);
    return best ? std::move(best) : read(chosen, /*withEnd=*/true);
}

void WZDBSalvage::Reading::take(WZDBSalvage& salvage, std::shared_ptr<const WZDatabase> source,
                                const std::vector<size_t>& chosen) const
{
    // The read is kept with its records, which are named from it.
    const WZDatabase& read = *source;
    // The text kept, and each record kept a view into it.
    size_t size = m_head.size() + m_database.size() + m_end.size();
    for (const size_t k : chosen)
        size += m_records[k].size();
    auto kept = std::make_shared<std::string>();
    kept->reserve(size);
    kept->append(m_head).append(m_database);
    std::vector<size_t> starts;
    starts.reserve(chosen.size());
    for (const size_t k : chosen) {
        starts.push_back(kept->size());
        kept->append(m_records[k]);
    }
    kept->append(m_end);
    salvage.m_text = kept;
    salvage.m_databaseRead = true;
    salvage.m_own = m_own;
    salvage.m_read = static_cast<int>(chosen.size()) + (m_own ? 1 : 0);
    salvage.m_head = std::string(m_head);
    salvage.m_database = std::string(m_database);
    salvage.m_end = std::string(m_end);
    if (m_own) {
        salvage.m_writer = read.get_write_host();
        salvage.m_written = read.get_last_write();
        salvage.m_nextId = read.get_unique_id();
        const WZDate& created = read.get_create_time();
        if (created.is_ok())
            salvage.m_identity = std::to_string(created.get_time_t()) + "." + std::to_string(created.get_microsecond())
                                 + " " + read.get_create_host();
    } else {
        salvage.m_identity = m_copy->m_identity;
    }
    // What was read whole, with nothing lost after it.
    salvage.m_sound.assign(m_records.size(), false);
    if (m_own)
        salvage.m_sound[0] = m_full[0];
    for (const size_t k : chosen)
        salvage.m_sound[k] = m_full[k];
    salvage.m_unsoundBefore.assign(1, 0);
    for (const bool sound : salvage.m_sound)
        salvage.m_unsoundBefore.push_back(salvage.m_unsoundBefore.back() + (sound ? 0 : 1));
    salvage.m_soundStart = m_own && m_full[0];
    salvage.m_soundEnd = !m_end.empty();
    // The read holds one object a record (salvage_read), made in the order
    // of the records: the k-th object is the k-th record chosen.
    const std::vector<const WZDBObject*> objects = salvage_objects(read);
    for (size_t k = 0; k < objects.size() && k < chosen.size(); ++k) {
        const WZDBObject* object = objects[k];
        Record record;
        record.id = object->get_id();
        record.source = source;
        record.deleted = object->get_obj_state() == WZDBObject::E_Deleted;
        record.madeAt = object->get_create_time();
        record.madeBy = object->get_create_host();
        record.changed = object->get_modify_time();
        record.text = std::string_view(*salvage.m_text).substr(starts[k], m_records[chosen[k]].size());
        record.bytes = salvage.m_text;
        record.at = static_cast<int>(chosen[k]);
        salvage.m_held.push_back(std::move(record));
    }
    salvage.m_objects = std::move(source);
}

WZDBSalvage WZDBSalvage::of_file(const WZDatabase& like, const std::string& path, const WZDBSalvage* copy)
{
    std::string text;
    unsigned int mode = 0;
    int cause = 0;
    if (!wz_read_file_quietly(path, text, mode, &cause)) {
        WZDBSalvage unread;
        unread.m_failure = cause != 0 ? cause : EIO;
        return unread;
    }
    return of_text(like, std::move(text), copy);
}

WZDBSalvage WZDBSalvage::of_text(const WZDatabase& like, const std::string& text, const WZDBSalvage* copy)
{
    return salvaged(like, text, nullptr, copy, /*judged=*/false);
}

WZDBSalvage WZDBSalvage::of_text(const WZDatabase& like, std::string&& text, const WZDBSalvage* copy)
{
    return salvaged(like, text, &text, copy, /*judged=*/false);
}

const std::string& WZDBSalvage::text() const
{
    static const std::string none;
    return m_text ? *m_text : none;
}

WZDBSalvage WZDBSalvage::salvaged(const WZDatabase& like, const std::string& given, std::string* owned,
                                  const WZDBSalvage* copy, bool judged)
{
    // A text whose line ends were changed to CR LF is taken with them as
    // written: its records are found by their lines, and its count read.
    std::string lineEnds;
    if (given.find("\r\n") != std::string::npos)
        lineEnds = WZDBTextSum::with_written_line_ends(given);
    const std::string& written = lineEnds.empty() ? given : lineEnds;
    WZDBSalvage salvage;
    size_t begin = 0;
    size_t end = 0;
    if (!WZDBTextSum::locate_count(written, begin, end, salvage.m_writtenWith))
        salvage.m_writtenWith = -1;
    // The sum lines out, wherever the damage left them: a sum line that is
    // no longer last would be last in a part cut after it. A text as it
    // was written (its sum right) holds no damaged record. A text handed
    // over goes once the sum lines are out: only one of the two is held.
    judged = judged || sum_right(written);
    std::string unsealed = WZDBTextSum::unsealed(written);
    std::string().swap(lineEnds);
    if (owned != nullptr)
        std::string().swap(*owned);
    Reading reading(like, std::move(unsealed), copy, judged);
    reading.run(salvage);
    reading.tell_failures();
    if (reading.stopped()) {
        salvage = WZDBSalvage();
        salvage.m_stopped = true;
        return salvage;
    }
    // Read with the copy's database record, the text is the records it
    // holds, whether or not they match it to the copy (matches): its own
    // record, which alone could say it is another document's, is damaged.
    // One that holds none holds nothing the copy lacks: nothing of it reads.
    if (salvage.reads() && !salvage.own_record() && salvage.m_held.empty()) {
        WZDBSalvage unread;
        unread.m_records = salvage.m_records;
        unread.m_writtenWith = salvage.m_writtenWith;
        return unread;
    }
    return salvage;
}

bool WZDBSalvage::whole() const
{
    return m_own && m_read >= (m_writtenWith >= 0 ? m_writtenWith : m_records);
}

std::vector<WZDBSalvage::Record> WZDBSalvage::lacks(const WZDBSalvage& other) const
{
    std::set<int> held;
    for (const Record& record : m_held)
        held.insert(record.id);
    std::vector<Record> lacked;
    for (const Record& record : other.m_held)
        if (!record.deleted && held.count(record.id) == 0)
            lacked.push_back(record);
    return lacked;
}

namespace {

// One object: made by the same maker at the same time.
bool same_object(const WZDBSalvage::Record& a, const WZDBSalvage::Record& b)
{
    return a.madeAt == b.madeAt && a.madeBy == b.madeBy;
}

} // namespace

namespace {

// The value of a journal mark line; empty for none.
std::string mark_of(const std::string& line)
{
    const std::string tag = "!" + wzdb_impl::C_DlmtJournalMark + "!";
    if (line.compare(0, tag.size(), tag) != 0)
        return std::string();
    const size_t end = line.find('\n');
    return line.substr(tag.size(), end == std::string::npos ? std::string::npos : end - tag.size());
}

} // namespace

const WZDBObject* WZDBSalvage::object(int id) const
{
    return m_objects ? m_objects->get_object_by_id(id) : nullptr;
}

bool WZDBSalvage::objects_agree(const WZDBSalvage& other) const
{
    std::map<int, const Record*> theirs;
    for (const Record& record : other.m_held)
        theirs.emplace(record.id, &record);
    int same = 0;
    int others = 0;
    for (const Record& record : m_held) {
        const auto found = theirs.find(record.id);
        if (found != theirs.end())
            ++(same_object(record, *found->second) ? same : others);
    }
    if (same > 0 || others > 0)
        return same > others;
    // None of the other's numbers among them: of its document when the text
    // ends with the mark of the other's history of steps.
    const std::string history = WZDBLineage::mark_history(mark_of(m_end));
    return !m_held.empty() && !history.empty() && history == WZDBLineage::mark_history(mark_of(other.m_end));
}

bool WZDBSalvage::same_document(const WZDBSalvage& other) const
{
    if (!reads() || !other.reads())
        return false;
    // Only the creations their own records carry, both read, tell two
    // documents apart: records that do not match (made elsewhere under the
    // same numbers, or none in common) say nothing of whose they are.
    return !both_created(other) || m_identity == other.m_identity;
}

bool WZDBSalvage::matches(const WZDBSalvage& other) const
{
    if (!reads() || !other.reads())
        return false;
    return both_created(other) ? m_identity == other.m_identity : objects_agree(other);
}

bool WZDBSalvage::both_created(const WZDBSalvage& other) const
{
    return m_own && other.m_own && !m_identity.empty() && !other.m_identity.empty();
}

bool WZDBSalvage::lost_nothing(int from, int to) const
{
    if (whole())
        return true;
    // Records cut out whole, on their bounds, leave no trace among those
    // found: only the count the text was written with tells that they are
    // gone, not where they lay. Then no stretch of the text is known whole.
    if (m_writtenWith >= 0 && m_records < m_writtenWith && !m_unsoundBefore.empty() && m_unsoundBefore.back() == 0)
        return false;
    if ((from < 0 && !m_soundStart) || (to < 0 && !m_soundEnd))
        return false;
    const size_t begin = from < 0 ? 0 : static_cast<size_t>(from);
    const size_t end = to < 0 ? m_sound.size() : static_cast<size_t>(to);
    return begin <= end && m_unsoundBefore[end] == m_unsoundBefore[begin];
}

bool WZDBSalvage::written_without(int before, int after, int id) const
{
    // A record past the last the base holds is known to have been made
    // before the base was written only by its number.
    if (after < 0 && (m_nextId < 0 || id >= m_nextId))
        return false;
    return lost_nothing(before, after);
}

WZDBSalvage::Join WZDBSalvage::join(const WZDatabase& like, const WZDBSalvage& base, const WZDBSalvage& other)
{
    Join join;
    if (!base.reads())
        return join;
    join.sameDocument = base.same_document(other);
    join.unmatched = join.sameDocument && !base.m_held.empty() && !base.matches(other);
    const std::string here = WZApplication::get_hostname();
    std::map<int, const Record*> theirs;
    if (join.sameDocument)
        for (const Record& record : other.m_held)
            theirs.emplace(record.id, &record);
    // Each record taken, and whether it is the base's.
    std::map<int, std::pair<const Record*, bool>> taken;
    std::string text = base.m_head + base.m_database;
    for (const Record& record : base.m_held) {
        const Record* kept = &record;
        const auto found = theirs.find(record.id);
        if (found == theirs.end() || !same_object(record, *found->second)) {
            if (!record.deleted)
                join.onlyInBase.push_back(record);
        } else {
            const Record& copy = *found->second;
            const WZDBObject* oursObject = base.object(record.id);
            const WZDBObject* theirsObject = other.object(record.id);
            const wzdb_impl::Keep keep = oursObject != nullptr && theirsObject != nullptr
                                             ? wzdb_impl::order_of(*oursObject, *theirsObject, here).keep
                                             : wzdb_impl::Keep::Ours;
            // Two versions that the order leaves equal (stamped in one
            // second, which is all a stamp holds) and that differ: the
            // base's is taken, and told as the base's change.
            const bool baseChanged = keep == wzdb_impl::Keep::Ours
                                     || (keep == wzdb_impl::Keep::Either && record.text != copy.text);
            if (keep == wzdb_impl::Keep::Theirs) {
                kept = &copy;
                join.laterInOther.push_back(copy);
            } else if (baseChanged && record.deleted && !copy.deleted) {
                join.deletedInBase.push_back(record);
            } else if (baseChanged && !record.deleted) {
                join.laterInBase.push_back(record);
            }
        }
        text += kept->text;
        taken.emplace(record.id, std::make_pair(kept, kept == &record));
    }
    if (join.sameDocument) {
        // Where the base holds each of the other's records (-1: it does
        // not), and the nearest it holds before and after each.
        std::map<int, const Record*> mine;
        for (const Record& record : base.m_held)
            mine.emplace(record.id, &record);
        const size_t count = other.m_held.size();
        std::vector<int> at(count, -1);
        for (size_t k = 0; k < count; ++k) {
            const auto held = mine.find(other.m_held[k].id);
            if (held != mine.end() && same_object(*held->second, other.m_held[k]))
                at[k] = held->second->at;
        }
        std::vector<int> before(count, -1);
        std::vector<int> after(count, -1);
        for (size_t k = 1; k < count; ++k)
            before[k] = at[k - 1] >= 0 ? at[k - 1] : before[k - 1];
        for (size_t k = count; k-- > 1;)
            after[k - 1] = at[k] >= 0 ? at[k] : after[k];
        for (size_t k = 0; k < count; ++k) {
            const Record& record = other.m_held[k];
            const auto held = taken.find(record.id);
            if (held != taken.end()) {
                if (!same_object(*held->second.first, record) && !record.deleted)
                    join.leftOutOfOther.push_back(record);
            } else if (base.written_without(before[k], after[k], record.id)) {
                if (!record.deleted)
                    join.deletedAfter.push_back(record);
            } else {
                text += record.text;
                taken.emplace(record.id, std::make_pair(&record, false));
                if (!record.deleted)
                    join.added.push_back(record);
            }
        }
    }
    text += base.m_end;
    // What does not read beside the rest is left out as well. Each record
    // joined was found whole in its text.
    const WZDBSalvage read = salvaged(like, text, &text, nullptr, /*judged=*/true);
    if (!read.reads()) {
        // Only the base reads: nothing of the other is in it.
        join.leftOutOfOther.insert(join.leftOutOfOther.end(), join.added.begin(), join.added.end());
        join.leftOutOfOther.insert(join.leftOutOfOther.end(), join.laterInOther.begin(), join.laterInOther.end());
        join.added.clear();
        join.laterInOther.clear();
        join.text = base.text();
        return join;
    }
    std::set<int> held;
    for (const Record& record : read.m_held)
        held.insert(record.id);
    for (const auto& record : taken)
        if (held.count(record.first) == 0 && !record.second.first->deleted)
            (record.second.second ? join.leftOutOfBase : join.leftOutOfOther).push_back(*record.second.first);
    join.added.erase(std::remove_if(join.added.begin(), join.added.end(),
                                    [&held](const Record& record) { return held.count(record.id) == 0; }),
                     join.added.end());
    join.text = read.text();
    return join;
}

std::string WZDBSalvage::told() const
{
    const std::string verb = m_read == 1 ? " was read" : " were read";
    if (m_writtenWith < 0 && !m_own)
        return counted(static_cast<size_t>(m_read)) + verb
               + "; its start, which says how many it was written with, is damaged, with its own record";
    if (m_writtenWith < 0)
        return std::to_string(m_read) + " of the " + counted(static_cast<size_t>(m_records)) + " found in it" + verb
               + "; it does not say how many it was written with (a text of an earlier build does not)";
    if (whole())
        return m_writtenWith == 1
                   ? "the 1 record it was written with was read"
                   : "all " + counted(static_cast<size_t>(m_writtenWith)) + " it was written with were read";
    return std::to_string(m_read) + " of the " + counted(static_cast<size_t>(m_writtenWith)) + " it was written with"
           + verb;
}

std::string WZDBSalvage::counted(size_t count)
{
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

std::string WZDBSalvage::named(const std::vector<Record>& records, size_t most)
{
    std::string told;
    for (size_t k = 0; k < records.size() && k < most; ++k)
        told += (k == 0 ? "" : ", ") + name_of(records[k]) + " (number " + std::to_string(records[k].id) + ")";
    if (records.size() > most && most > 0)
        told += ", and " + std::to_string(records.size() - most) + " more";
    return told;
}
