/*
 * Keeps a list of time slots, each tagged with an integer id, in m_slot in order of start.
 * Overlapping or touching slots of one id are joined, while slots of different ids may overlap, so
 * the entry that starts last need not be the one that ends last. Single adds and set merges tidy
 * the whole list through cleanup, whereas safe_add joins just the two neighbours. Bulk adds wait
 * unsorted in m_bulkSlot and do not show in queries until finish_bulk_add moves them over.
 * Subtraction and allocate cut entries in place and put the remainders back with safe_add, and the
 * queries rely on the order to stop early.
 */
#include "LibDate/dateset/wzdateset.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrlvaluearray.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <vector>

namespace {
// A literal, so that rules made during static initialisation can use it.
const char* const C_DateSetClassName = "WZDateSet";
// The tag under which serialise reads and writes the entries; with another value, sets stored
// earlier would no longer match it.
const std::string C_SlotTag = "s";
WZObjectPreReg s_dateSetRegister(C_DateSetClassName, WZDateSet::create_wzobject);

// Takes every entry out of the array; the caller owns them until put back.
std::vector<WZDateSetEntry*> take_all(WZPtrArray<WZDateSetEntry>& array)
{
    // The array is emptied from the back, so that taking one entry out cannot shift those still to
    // be read.
    std::vector<WZDateSetEntry*> entries(static_cast<size_t>(array.size()));
    for (int i = array.size() - 1; i >= 0; --i)
        entries[static_cast<size_t>(i)] = array.extract(i);
    return entries;
}

// Appends in the order given without sorting or merging, so the caller must have the order right
// or run cleanup(true) afterwards.
void put_all(WZPtrArray<WZDateSetEntry>& array, const std::vector<WZDateSetEntry*>& entries)
{
    for (WZDateSetEntry* entry : entries) {
        if (entry != nullptr)
            array.push_back(entry);
    }
}

// Tests for zero length: a slot whose start equals its end. Cutting an entry away completely
// leaves such a slot behind.
bool is_empty_slot(const WZDateSetEntry& entry)
{
    return entry.m_date.get_start() == entry.m_date.get_end();
}

// Both comparisons include equality, so slots that merely touch count as meeting: 9:00-12:00 meets
// 12:00-13:00.
bool meets(const WZDateSlot& range, const WZDateSlot& slot)
{
    return range.get_start() <= slot.get_end() && range.get_end() >= slot.get_start();
}

// A negative id stands for every id; the queries and subtract share this convention.
bool of_id(const WZDateSetEntry& entry, int id)
{
    return id < 0 || entry.m_id == id;
}

// The position of the last kept entry of each id during a cleanup pass. Ids
// in a set are mostly a dense range, which a plain table indexes without a
// hash node per id; scattered ids fall back to a hash map.
class OpenEntries
{
public:
    // The largest size_t value, which cannot be a real position in the kept list.
    static constexpr size_t C_None = static_cast<size_t>(-1);

    explicit OpenEntries(const std::vector<WZDateSetEntry*>& entries)
    {
        if (entries.empty())
            return;
        m_low = entries.front()->m_id;
        int high = m_low;
        for (const WZDateSetEntry* entry : entries) {
            m_low = std::min(m_low, entry->m_id);
            high = std::max(high, entry->m_id);
        }
        // Computed in long long, because the distance between two extreme int ids would overflow
        // int.
        const long long span = static_cast<long long>(high) - m_low + 1;
        // The table may have up to four places per entry plus 64. Ten entries with ids 5 to 90
        // span 86, within 104, and use the table; two entries with ids 0 and 1000 span 1001, above
        // 72, and use the map.
        m_dense = span <= 4 * static_cast<long long>(entries.size()) + 64;
        if (m_dense)
            m_table.resize(static_cast<size_t>(span));
        else
            m_sparse.reserve(entries.size());
    }

    // Must run before each pass, the first included: resize fills the table with zeros, and zero
    // would read as a valid position.
    void reset()
    {
        std::fill(m_table.begin(), m_table.end(), C_None);
        m_sparse.clear();
    }

    // Returns a reference, so the caller records a new position by assigning to it. The id must be
    // one of those given to the constructor, since the table is indexed without a check. In the
    // map, an id seen for the first time starts at C_None.
    size_t& last_of(int id)
    {
        if (m_dense)
            return m_table[static_cast<size_t>(static_cast<long long>(id) - m_low)];
        return m_sparse.emplace(id, C_None).first->second;
    }

private:
    bool m_dense = false;
    int m_low = 0;
    std::vector<size_t> m_table;
    std::unordered_map<int, size_t> m_sparse;
};
} // namespace

WZDateSet::WZDateSet()
    : m_keepDuration(false)
{
    set_defaults(false);
}

WZDateSet::WZDateSet(const WZDateSet& other)
    : WZObject(other)
    , m_keepDuration(false)
{
    set_defaults(false);
    *this = other;
}

WZDateSet::~WZDateSet() = default;

// Copies every entry, so the two sets share none. Bulk entries still waiting are copied too, and
// those of this set are dropped.
WZDateSet& WZDateSet::operator=(const WZDateSet& other)
{
    // Without this test, self-assignment would clear the very entries it is about to copy.
    if (this == &other)
        return *this;
    m_slot.clear();
    m_bulkSlot.clear();
    for (const WZDateSetEntry* entry : other.m_slot)
        m_slot.push_back(new WZDateSetEntry(*entry));
    for (const WZDateSetEntry* entry : other.m_bulkSlot)
        m_bulkSlot.push_back(new WZDateSetEntry(*entry));
    m_keepDuration = other.m_keepDuration;
    return *this;
}

bool WZDateSet::operator==(const WZDateSet& other) const
{
    return m_slot == other.m_slot && m_bulkSlot == other.m_bulkSlot && m_keepDuration == other.m_keepDuration;
}

void WZDateSet::set_defaults(bool)
{
    m_slot.clear();
    m_bulkSlot.clear();
    m_keepDuration = false;
    register_wzobject();
}

// Bulk entries still waiting in m_bulkSlot stay, and so does m_keepDuration.
void WZDateSet::clear()
{
    m_slot.clear();
}

WZDate WZDateSet::start() const
{
    return m_slot.empty() ? WZDateUtils::zero_date() : m_slot[0]->m_date.get_start();
}

// The end of the entry that starts last, not necessarily the latest end. With 9:00-18:00 under id
// 1 and 10:00-12:00 under id 2 this gives 12:00, while latest_end gives 18:00. An empty set gives
// the zero date.
WZDate WZDateSet::end() const
{
    return m_slot.empty() ? WZDateUtils::zero_date() : m_slot[size() - 1]->m_date.get_end();
}

WZDate WZDateSet::latest_end() const
{
    if (m_slot.empty())
        return WZDateUtils::zero_date();
    WZDate latest = m_slot[0]->m_date.get_end();
    for (const WZDateSetEntry* entry : m_slot) {
        if (entry->m_date.get_end() > latest)
            latest = entry->m_date.get_end();
    }
    return latest;
}

// Adds up the entries one by one, so time covered by two ids counts twice.
WZDuration WZDateSet::duration() const
{
    WZDuration total;
    for (const WZDateSetEntry* entry : m_slot)
        total += entry->m_date.get_end() - entry->m_date.get_start();
    return total;
}

bool WZDateSet::match(const WZDate& date) const
{
    for (const WZDateSetEntry* entry : m_slot) {
        // Entries are ordered by start, so once one begins after the date no later one can hold
        // it.
        if (entry->m_date.get_start() > date)
            return false;
        if (entry->m_date.within(date))
            return true;
    }
    return false;
}

// The start position is a hint that saves work when entries are inserted in ascending order. An
// entry that compares equal to existing ones goes after them.
int WZDateSet::insert_position(const WZDateSetEntry& entry, int start) const
{
    // Entries are kept in order, so the first entry after the new one is
    // found by bisection from the start position.
    int lo = std::max(0, std::min(start, size()));
    int hi = size();
    // The entry just before the hint already sorts after the new one, so the right place lies
    // further left and the search covers the whole list again.
    if (lo > 0 && compare_wzdatesetentry(*m_slot[lo - 1], entry))
        lo = 0;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare_wzdatesetentry(*m_slot[mid], entry))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void WZDateSet::add(const WZDateSlot& slot, int id)
{
    const WZDateSetEntry entry(slot, id);
    m_slot.insert(insert_position(entry, 0), new WZDateSetEntry(entry));
    cleanup(false);
}

void WZDateSet::add(const WZDateSet& other)
{
    // An empty set takes over the other one whole, m_keepDuration and waiting bulk entries
    // included; in the other case just the entries in m_slot are copied.
    if (m_slot.empty()) {
        *this = other;
        return;
    }
    // compare_wzdatesetentry is true when its first argument sorts after its second. Swapping the
    // arguments gives the "comes before" order that the standard algorithms expect.
    auto before = [](const WZDateSetEntry* a, const WZDateSetEntry* b) { return compare_wzdatesetentry(*b, *a); };
    std::vector<WZDateSetEntry*> mine = take_all(m_slot);
    std::vector<WZDateSetEntry*> theirs;
    theirs.reserve(static_cast<size_t>(other.size()));
    for (const WZDateSetEntry* entry : other.m_slot)
        theirs.push_back(new WZDateSetEntry(*entry));
    if (std::is_sorted(mine.begin(), mine.end(), before) && std::is_sorted(theirs.begin(), theirs.end(), before)) {
        // Two ordered runs: a stable merge puts each copy before the first
        // entry after it, as inserting them one by one does, in linear time.
        std::vector<WZDateSetEntry*> merged(mine.size() + theirs.size());
        std::merge(mine.begin(), mine.end(), theirs.begin(), theirs.end(), merged.begin(), before);
        put_all(m_slot, merged);
    } else {
        // At least one run is out of order, so a linear merge is not possible. The copies are
        // inserted one at a time, each search starting just behind the previous insertion.
        put_all(m_slot, mine);
        int position = 0;
        for (WZDateSetEntry* entry : theirs) {
            position = insert_position(*entry, position);
            m_slot.insert(position, entry);
            ++position;
        }
    }
    cleanup(false);
}

void WZDateSet::add_return(WZDateSet& other)
{
    if (m_slot.empty()) {
        *this = other;
        return;
    }
    int hint = 0;
    for (const WZDateSetEntry* entry : other.m_slot)
        hint = safe_add(entry->m_date, entry->m_id, hint, true);
    other.clear();
}

// Appends without sorting or merging, which keeps loading many slots cheap; finish_bulk_add must
// follow before the slots take part in anything else.
void WZDateSet::bulk_add(const WZDateSlot& slot, int id)
{
    m_bulkSlot.push_back(new WZDateSetEntry(slot, id));
}

int WZDateSet::finish_bulk_add()
{
    if (m_bulkSlot.empty())
        return WZErrC_ok;
    for (WZDateSetEntry* entry : take_all(m_bulkSlot))
        m_slot.push_back(entry);
    // The moved entries sit behind the existing ones in the order they were added, hence the sort.
    cleanup(true);
    return WZErrC_ok;
}

// Finds a position for the date from the hint onwards. The answer is the hint itself when the date
// is not past the hinted entry's end (its start, with fromEnd), and size() when the date is at or
// past the end of the last entry.
int WZDateSet::safe_search(const WZDate& date, int hint, bool bisect, bool fromEnd) const
{
    if (m_slot.empty())
        return 0;
    hint = std::max(0, std::min(hint, size() - 1));
    const WZDateSlot& hinted = m_slot[hint]->m_date;
    if (date <= (fromEnd ? hinted.get_start() : hinted.get_end()))
        return hint;
    if (date >= end())
        return size();
    // The linear scan suits callers whose hint is already close, such as cut_entry.
    if (!bisect) {
        for (int i = hint + 1; i < size(); ++i) {
            if (date <= m_slot[i]->m_date.get_end())
                return i;
        }
        return hint;
    }
    int lo = hint + 1;
    int hi = size() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (date <= m_slot[mid]->m_date.get_end()) {
            hi = mid - 1;
            const WZDateSlot& before = m_slot[mid - 1]->m_date;
            // Looking forward, the first tested entry whose predecessor starts before the date is
            // accepted, even if that predecessor holds the date. With 0-10, 20-30, 40-50, 60-70,
            // 80-90 and hint 0, date 45 gives index 2, which holds it, but 25 also gives 2, one
            // past its holder. With fromEnd the predecessor must have ended by the date, so 25
            // gives 1.
            if (fromEnd ? date >= before.get_end() : date > before.get_start())
                return mid;
        } else {
            lo = mid + 1;
        }
    }
    return hint + 1;
}

int WZDateSet::safe_find(const WZDate& date, int hint, bool bisect) const
{
    return safe_search(date, hint, bisect, false);
}

int WZDateSet::safe_rfind(const WZDate& date, int hint, bool bisect) const
{
    return safe_search(date, hint, bisect, true);
}

// Inserts without a pass over the whole set and returns the index where the slot ended up, alone
// or joined with a neighbour. Callers adding in ascending order can pass that index as the next
// hint.
int WZDateSet::safe_add(const WZDateSlot& slot, int id, int hint, bool bisect)
{
    int position = safe_find(slot.get_start(), hint, bisect);
    m_slot.insert(position, new WZDateSetEntry(slot, id));
    // Merged only with the two neighbours.
    if (position + 1 < size() && m_slot[position + 1]->m_id == id
        && WZDateSlot::merge(m_slot[position]->m_date, m_slot[position + 1]->m_date, m_keepDuration))
        m_slot.remove(position + 1);
    if (position > 0 && m_slot[position - 1]->m_id == id
        && WZDateSlot::merge(m_slot[position - 1]->m_date, m_slot[position]->m_date, m_keepDuration)) {
        // The slot now lives in the previous entry, so the returned index moves back with it.
        m_slot.remove(position);
        --position;
    }
    return position;
}

int WZDateSet::erase(int index)
{
    if (index >= 0 && index < size())
        m_slot.remove(index);
    return WZErrC_ok;
}

// Drops zero-length entries and joins those of equal id. Pass sort as true when entries may have
// been appended out of order. Entries are taken out, rebuilt and put back, so indexes and entry
// pointers held across the call are no longer valid.
void WZDateSet::cleanup(bool sort)
{
    // With fewer than two entries there is nothing to order or join, and the set is left
    // untouched.
    if (size() < 2)
        return;
    std::vector<WZDateSetEntry*> entries = take_all(m_slot);
    std::vector<WZDateSetEntry*> kept;
    kept.reserve(entries.size());
    for (WZDateSetEntry* entry : entries) {
        if (is_empty_slot(*entry))
            delete entry;
        else
            kept.push_back(entry);
    }
    const auto before = [](const WZDateSetEntry* a, const WZDateSetEntry* b) { return compare_wzdatesetentry(*b, *a); };
    // Stored and bulk-added entries mostly come in order already.
    if (sort && !std::is_sorted(kept.begin(), kept.end(), before))
        std::stable_sort(kept.begin(), kept.end(), before);
    // Each entry merges into the last kept entry of its id when they overlap
    // or touch; in an ordered set that joins every such run, keeping the
    // earlier entry's start. Unordered parts may need another pass.
    bool changed = true;
    OpenEntries open(kept);
    while (changed && kept.size() >= 2) {
        changed = false;
        open.reset();
        std::vector<WZDateSetEntry*> merged;
        merged.reserve(kept.size());
        for (WZDateSetEntry* entry : kept) {
            // This is a reference into the lookup, so the assignment to last further down records
            // where the entry is kept for the next one of the same id.
            size_t& last = open.last_of(entry->m_id);
            if (last != OpenEntries::C_None && WZDateSlot::merge(merged[last]->m_date, entry->m_date, m_keepDuration)) {
                delete entry;
                changed = true;
                continue;
            }
            last = merged.size();
            merged.push_back(entry);
        }
        kept.swap(merged);
    }
    put_all(m_slot, kept);
}

// ------------------------------------------------------------- subtraction

void WZDateSet::cut_entry(int i, const WZDateSlot& cut)
{
    WZDateSlot removed;
    WZDateSlot after;
    WZDateSetEntry& entry = *m_slot[i];
    if (WZDateSlot::subtract(entry.m_date, cut, removed, after) && !(after.get_start() == after.get_end()))
        safe_add(after, entry.m_id, i, false);
}

void WZDateSet::subtract(const WZDateSlot& cut, int id)
{
    // The latest end of all entries: an earlier, longer entry of another id
    // may reach past the last entry.
    if (m_slot.empty() || cut.get_start() >= latest_end() || cut.get_end() <= start())
        return;
    // size() is read again on each round because cut_entry may add an entry.
    for (int i = 0; i < size(); ++i) {
        if (of_id(*m_slot[i], id))
            cut_entry(i, cut);
    }
    cleanup(false);
}

void WZDateSet::subtract(const WZDateSet& other)
{
    if (m_slot.empty() || other.m_slot.empty() || other.start() >= latest_end() || other.latest_end() <= start())
        return;
    // The cuts come in order of start, so an entry that ends by the start
    // of one cut meets no later cut; the scan starts after the run of such
    // entries. (Starting at the last entry visited would miss an earlier,
    // longer entry of another id.)
    int k = 0;
    for (const WZDateSetEntry* o : other.m_slot) {
        while (k < size() && m_slot[k]->m_date.get_end() <= o->m_date.get_start())
            ++k;
        for (int i = k; i < size(); ++i) {
            // A cut with a negative id applies to entries of every id, any other cut to those with
            // its own id.
            if (o->m_id >= 0 && m_slot[i]->m_id != o->m_id)
                continue;
            // Later entries start later still, so none of them can reach this cut.
            if (m_slot[i]->m_date.get_start() > o->m_date.get_end())
                break;
            cut_entry(i, o->m_date);
        }
    }
    cleanup(false);
}

// ----------------------------------------------------------------- queries

bool WZDateSet::has_range(const WZDateSlot& range, int id) const
{
    // A range that is not ok means no limit in time: the question becomes whether the set has an
    // entry with this id at all.
    if (!range.is_ok()) {
        for (const WZDateSetEntry* entry : m_slot) {
            if (of_id(*entry, id))
                return true;
        }
        return false;
    }
    // Entries are ordered by start; an earlier entry may reach into the
    // range, so every entry starting by the range's end is looked at.
    for (const WZDateSetEntry* entry : m_slot) {
        if (entry->m_date.get_start() > range.get_end())
            break;
        if (of_id(*entry, id) && meets(range, entry->m_date))
            return true;
    }
    return false;
}

// Sums the time the entries have inside the range, or their full length if the range is not ok.
// Entries are counted separately: over a whole day, 9:00-12:00 under id 1 and 10:00-11:00 under id
// 2 give four hours for id -1.
WZDuration WZDateSet::query_range(const WZDateSlot& range, int id) const
{
    WZDuration total;
    for (const WZDateSetEntry* entry : m_slot) {
        if (!of_id(*entry, id))
            continue;
        if (!range.is_ok()) {
            total += entry->m_date.get_end() - entry->m_date.get_start();
            continue;
        }
        WZDateSlot common;
        if (meets(range, entry->m_date) && WZDateSlot::intersection(range, entry->m_date, common))
            total += common.get_end() - common.get_start();
    }
    return total;
}

// Adds the parts inside the range to out, keeping their ids and whatever out already holds. The
// result is true as soon as one entry meets the range, even by touching it.
bool WZDateSet::query_range(const WZDateSlot& range, WZDateSet& out) const
{
    bool any = false;
    for (int i = 0; i < size(); ++i) {
        const WZDateSetEntry& entry = *m_slot[i];
        if (!meets(range, entry.m_date))
            continue;
        WZDateSlot common;
        WZDateSlot::intersection(range, entry.m_date, common);
        // Results arrive in order of start, so the index of the previous entry is a fair first
        // guess for the place in out.
        out.safe_add(common, entry.m_id, std::max(0, i - 1), true);
        any = true;
    }
    return any;
}

// ------------------------------------------------------------ time arithmetic

WZDate WZDateSet::time_after(const WZDuration& amount) const
{
    WZDuration used;
    WZDate result = WZDateUtils::invalid_date();
    for (const WZDateSetEntry* entry : m_slot) {
        const WZDuration remaining = amount - used;
        const WZDuration length = entry->m_date.get_end() - entry->m_date.get_start();
        if (remaining > length) {
            used += length;
            result = entry->m_date.get_end();
        } else {
            return entry->m_date.get_start() + remaining;
        }
    }
    return result;
}

// Counts just the time after from: with 9:00-12:00 and 13:00-17:00, two hours from 11:00 end at
// 14:00. If the set has too little time left, from itself comes back, unlike the overload without
// a start.
WZDate WZDateSet::time_after(const WZDate& from, const WZDuration& amount) const
{
    WZDuration needed = amount;
    for (const WZDateSetEntry* entry : m_slot) {
        if (!(entry->m_date.get_end() > from))
            continue;
        const WZDate usable = entry->m_date.get_start() > from ? entry->m_date.get_start() : from;
        const WZDuration length = entry->m_date.get_end() - usable;
        if (length >= needed)
            return usable + needed;
        needed -= length;
    }
    return from;
}

// The mirror image of time_after: with 9:00-12:00 and 13:00-17:00, two hours back from 14:00 lead
// to 11:00. If there is too little time before it, to comes back unchanged.
WZDate WZDateSet::time_before(const WZDate& to, const WZDuration& amount) const
{
    WZDuration needed = amount;
    for (int i = size() - 1; i >= 0; --i) {
        const WZDateSetEntry& entry = *m_slot[i];
        if (!(entry.m_date.get_start() < to))
            continue;
        const WZDate usable = entry.m_date.get_end() < to ? entry.m_date.get_end() : to;
        const WZDuration length = usable - entry.m_date.get_start();
        if (length >= needed)
            return usable - needed;
        needed -= length;
    }
    return to;
}

// Moves up to want of free time from this set into out, keeping the ids, and returns how much was
// moved, which is less than want when the time runs out. It works backwards from to when to is the
// sole valid bound, or when both are valid and fromEnd is set; otherwise it works forwards.
WZDuration WZDateSet::allocate(WZDateSet& out, const WZDuration& want, const WZDate& from, const WZDate& to,
                               bool fromEnd)
{
    const bool outHadEntries = out.size() > 0;
    WZDuration taken;
    // Cuts the piece out of entry i; true when the entry was deleted.
    auto take = [&](int i, const WZDateSlot& piece) {
        WZDateSetEntry& entry = *m_slot[i];
        const int id = entry.m_id;
        WZDateSlot removed;
        WZDateSlot after;
        WZDateSlot::subtract(entry.m_date, piece, removed, after);
        if (!(removed.get_start() == removed.get_end())) {
            out.safe_add(removed, id, 0, true);
            taken += removed.get_end() - removed.get_start();
        }
        if (!(after.get_start() == after.get_end()))
            safe_add(after, id, i + 1, false);
        // The entry is read from the array again, since safe_add may have changed the list. When
        // the piece began at the entry's start, nothing is left in front and the empty entry goes.
        if (is_empty_slot(*m_slot[i])) {
            (void)WZ_PASS_ON(erase(i)); // a slot of the set: its erase cannot fail
            return true;
        }
        return false;
    };
    if ((from.is_ok() && to.is_ok() && fromEnd) || (!from.is_ok() && to.is_ok())) {
        int i = std::min(safe_rfind(to, 0, true), size() - 1);
        for (; i >= 0 && taken < want; --i) {
            const WZDateSetEntry& entry = *m_slot[i];
            if (!(entry.m_date.get_start() < to))
                continue;
            const WZDate pieceEnd = entry.m_date.get_end() < to ? entry.m_date.get_end() : to;
            // The piece may reach past the entry, and just the overlap counts as taken. With
            // 9:00-12:00 and 13:00-17:00, three hours back from 15:00 first ask for 12:00-15:00
            // and get two hours, then take 11:00-12:00 from the earlier entry.
            WZDate pieceStart = pieceEnd - (want - taken);
            if (!from.is_blank() && from > pieceStart)
                pieceStart = from;
            // The lower bound has been reached, so earlier entries are not tried.
            if (pieceEnd <= pieceStart)
                break;
            take(i, WZDateSlot(pieceStart, pieceEnd, false));
        }
    } else {
        int i = 0;
        if (from.is_ok()) {
            // From the first entry that ends after from: an earlier, longer
            // entry may reach past the last entry's end.
            i = std::max(0, safe_find(from, 0, true) - 1);
            if (from >= end()) {
                i = 0;
                while (i < size() && !(m_slot[i]->m_date.get_end() > from))
                    ++i;
            }
        }
        while (i < size() && taken < want) {
            const WZDateSetEntry& entry = *m_slot[i];
            if (from.is_ok() && !(entry.m_date.get_end() > from)) {
                ++i;
                continue;
            }
            WZDate pieceStart = entry.m_date.get_start();
            if (from.is_ok() && from > pieceStart)
                pieceStart = from;
            WZDate pieceEnd = pieceStart + (want - taken);
            if (from.is_ok() && !to.is_blank() && to < pieceEnd)
                pieceEnd = to;
            if (pieceEnd <= pieceStart)
                break;
            // After a deletion the next entry has moved into position i, so the index advances
            // just when the entry stayed.
            if (!take(i, WZDateSlot(pieceStart, pieceEnd, false)))
                ++i;
        }
    }
    // safe_add joined the pieces with direct neighbours alone; a full pass joins them with
    // whatever out held before.
    if (outHadEntries)
        out.cleanup(false);
    return taken;
}

// ------------------------------------------------------------ stored form

int WZDateSet::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int)
{
    WZSrlValueArray<WZDateSetEntry> adaptor(m_slot);
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, C_SlotTag, adaptor));
    // Entries that were read may be out of order or overlap, and the searches depend on the order,
    // so it is restored here.
    if (in != nullptr)
        cleanup(true);
    return WZErrC_ok;
}

void WZDateSet::register_wzobject()
{
    register_objectname(C_DateSetClassName, create_wzobject);
}

int WZDateSet::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZDateSet>(out, source, C_DateSetClassName);
}

void WZDateSet::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDateSet", out, indent);
    for (int i = 0; i < size(); ++i) {
        dump.write_heading("m_slot", i);
        m_slot[i]->dump(dump.get_stream(), indent + 1);
    }
    dump.add_entry("m_keepDuration", m_keepDuration ? "1" : "0");
}

std::ostream& operator<<(std::ostream& out, const WZDateSet& set)
{
    set.dump(out, 0);
    return out;
}
