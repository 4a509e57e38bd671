#include "LibDatabase/db/wzdbsalvage.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbtextsum.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <string_view>
#include <sstream>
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

// A text read into a separate database of like's type that holds `objects`
// object records; null when it does not read, or reads as another number
// of objects (a record swallowed by the one before it, or one repeated).
// What the read raised is dropped: the caller tells the outcome.
std::unique_ptr<WZDatabase> salvage_read(const WZDatabase& like, const std::string& text, size_t objects)
{
    std::unique_ptr<WZDatabase> scratch(like.create_verification_db(like.get_app_type()));
    scratch->set_scratch(true);
    std::istringstream is(text);
    const int pending = get_wzerror()->get_num_pending();
    const int read = WZ_CATCH_VALUE(scratch->read(is, /*isPartial=*/false, /*skipSaved=*/false));
    get_wzerror()->clear_since(pending);
    // A text of another application is no document of this one.
    if (iswzwarn(read) || (!like.get_app_type().empty() && scratch->get_app_type() != like.get_app_type())
        || salvage_objects(*scratch).size() != objects)
        return nullptr;
    return scratch;
}

// The count of records in words: "1 record", "12 records".
std::string salvage_records(long count)
{
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

} // namespace

// One salvage: the text cut into its parts, and the reads that choose the
// records kept.
class WZDBSalvage::Reading
{
public:
    Reading(const WZDatabase& like, std::string text)
        : m_like(like)
        , m_text(std::move(text))
    {
    }
    void run(WZDBSalvage& salvage);

private:
    void split();
    std::string assembled(const std::vector<size_t>& chosen, bool withEnd) const;
    std::unique_ptr<WZDatabase> read(const std::vector<size_t>& chosen, bool withEnd) const
    {
        return salvage_read(m_like, assembled(chosen, withEnd), chosen.size());
    }
    void keep_reading(const std::vector<size_t>& from, size_t begin, size_t end, bool tried,
                      std::vector<size_t>& kept) const;
    std::unique_ptr<WZDatabase> longest_run(std::vector<size_t>& chosen) const;
    void take(WZDBSalvage& salvage, const WZDatabase& read, const std::vector<size_t>& chosen) const;

    static bool ends_line(std::string_view record) { return !record.empty() && record.back() == '\n'; }

    const WZDatabase& m_like;
    const std::string m_text;
    // What comes before the first record, the bytes of each record (the
    // database record first), whether a NUL ended them, and the journal
    // mark that ends the text.
    std::string_view m_head;
    std::vector<std::string_view> m_records;
    std::vector<bool> m_cutByZeros;
    std::string_view m_end;
};

void WZDBSalvage::Reading::run(WZDBSalvage& salvage)
{
    split();
    salvage.m_records = static_cast<int>(m_records.size());
    if (m_records.empty() || !ends_line(m_records[0]))
        return;
    // The records the zeros cut off, each on its own: beside another it
    // could take the other's lines for its own.
    std::vector<size_t> kept;
    std::vector<size_t> others;
    for (size_t k = 1; k < m_records.size(); ++k) {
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
        // Nothing reads without the database record.
        if (!read({}, /*withEnd=*/false))
            return;
        // All of them were tried together just now when no record the
        // zeros cut off was kept beside them.
        keep_reading(others, 0, others.size(), /*tried=*/kept.empty(), kept);
        chosen = kept;
        std::sort(chosen.begin(), chosen.end());
        best = read(chosen, /*withEnd=*/true);
        if (!best)
            best = longest_run(chosen);
        if (!best)
            return;
    }
    take(salvage, *best, chosen);
}

void WZDBSalvage::Reading::split()
{
    std::string_view text(m_text);
    // A journal mark that ends the text stays its end.
    const std::string mark = "!" + wzdb_impl::C_DlmtJournalMark + "!";
    if (text.size() >= 2 && text.back() == '\n') {
        const size_t feed = text.rfind('\n', text.size() - 2);
        const size_t last = feed == std::string_view::npos ? 0 : feed + 1;
        if (text.compare(last, mark.size(), mark) == 0) {
            m_end = text.substr(last);
            text = text.substr(0, last);
        }
    }
    const std::vector<size_t> starts = WZDBTextSum::record_starts(text);
    m_head = text.substr(0, starts.empty() ? text.size() : starts.front());
    for (size_t k = 0; k < starts.size(); ++k) {
        std::string_view record = text.substr(starts[k],
                                              (k + 1 < starts.size() ? starts[k + 1] : text.size()) - starts[k]);
        const size_t zero = record.find('\0');
        m_cutByZeros.push_back(zero != std::string_view::npos);
        m_records.push_back(record.substr(0, zero));
    }
}

// The head, the database record, the chosen records in the text's order,
// and with withEnd the journal mark that ended the text.
std::string WZDBSalvage::Reading::assembled(const std::vector<size_t>& chosen, bool withEnd) const
{
    std::string text(m_head);
    text += m_records[0];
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

void WZDBSalvage::Reading::take(WZDBSalvage& salvage, const WZDatabase& read, const std::vector<size_t>& chosen) const
{
    salvage.m_text = assembled(chosen, /*withEnd=*/true);
    salvage.m_read = static_cast<int>(chosen.size()) + 1;
    salvage.m_writer = read.get_write_host();
    salvage.m_written = read.get_last_write();
    for (const WZDBObject* object : salvage_objects(read)) {
        const std::string summary = object->get_summary();
        salvage.m_held.push_back(Record{object->get_id(), summary.empty() ? object->get_class_name() : summary,
                                        object->get_obj_state() == WZDBObject::E_Deleted});
    }
}

WZDBSalvage WZDBSalvage::of_file(const WZDatabase& like, const std::string& path)
{
    std::string text;
    unsigned int mode = 0;
    int cause = 0;
    if (!wz_read_file_quietly(path, text, mode, &cause)) {
        WZDBSalvage unread;
        unread.m_failure = cause != 0 ? cause : EIO;
        return unread;
    }
    return of_text(like, text);
}

WZDBSalvage WZDBSalvage::of_text(const WZDatabase& like, const std::string& written)
{
    WZDBSalvage salvage;
    size_t begin = 0;
    size_t end = 0;
    if (!WZDBTextSum::locate_count(written, begin, end, salvage.m_writtenWith))
        salvage.m_writtenWith = -1;
    // The sum lines out, wherever the damage left them: a sum line that is
    // no longer last would be last in a part cut after it.
    const std::string sumLine = "!" + WZDBTextSum::C_Tag + "!";
    std::string text;
    text.reserve(written.size());
    for (size_t at = 0; at < written.size();) {
        const size_t next = std::min(written.find('\n', at), written.size() - 1) + 1;
        if (written.compare(at, sumLine.size(), sumLine) != 0)
            text.append(written, at, next - at);
        at = next;
    }
    Reading(like, std::move(text)).run(salvage);
    return salvage;
}

bool WZDBSalvage::whole() const
{
    return m_read > 0 && m_read >= (m_writtenWith >= 0 ? m_writtenWith : m_records);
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

std::string WZDBSalvage::told() const
{
    const std::string verb = m_read == 1 ? " was read" : " were read";
    if (m_writtenWith < 0)
        return std::to_string(m_read) + " of the " + salvage_records(m_records) + " found in it" + verb
               + "; it does not say how many it was written with (a text of an earlier build does not)";
    if (whole())
        return m_writtenWith == 1 ? "the 1 record it was written with was read"
                                  : "all " + salvage_records(m_writtenWith) + " it was written with were read";
    return std::to_string(m_read) + " of the " + salvage_records(m_writtenWith) + " it was written with" + verb;
}

std::string WZDBSalvage::named(const std::vector<Record>& records)
{
    const size_t C_Named = 10;
    std::string told;
    for (size_t k = 0; k < records.size() && k < C_Named; ++k)
        told += (k == 0 ? "" : ", ") + records[k].name + " (number " + std::to_string(records[k].id) + ")";
    if (records.size() > C_Named)
        told += ", and " + std::to_string(records.size() - C_Named) + " more";
    return told;
}
