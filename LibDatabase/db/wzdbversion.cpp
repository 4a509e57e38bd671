#include "LibDatabase/db/wzdbversion.h"

#include "LibComms/cloud/wzcloudservice.h"
#include "LibCore/diagnostics/wzsanitizer.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzdbtag.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <new>
#include <ostream>

#if WZ_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {

// A stamp as the microseconds after the object's creation, the form the
// included changes and places are kept in; false when either is no date.
// Counted from the fields as stored (a load ties every marked record), so
// that every host counts the same from the same text.
long long day_number(const WZDate& date)
{
    const long long year = date.get_year() - 1;
    return year * 365 + year / 4 - year / 100 + year / 400 + date.get_day_of_year();
}

bool stamp_key(const WZDate& stamp, const WZDate& created, long long& key)
{
    if (!stamp.is_ok() || !created.is_ok())
        return false;
    const long long seconds = (day_number(stamp) - day_number(created)) * WZDate::C_DaySecs
                              + (stamp.get_second_of_day() - created.get_second_of_day());
    key = seconds * 1000000LL + (stamp.get_microsecond() - created.get_microsecond());
    return true;
}

// Reads a date of a version mark; false for a text no writer makes (the
// stored form is digits and '-' only), which the general reader would take
// for some date of its own.
bool read_mark_date(const char* text, size_t size, WZDate& date)
{
    if (wzdate_parse_written(text, size, date))
        return true;
    for (size_t i = 0; i < size; ++i)
        if ((text[i] < '0' || text[i] > '9') && text[i] != '-')
            return false;
    wzdate_parse_stored(text, size, date);
    return date.is_ok();
}

bool same_host(const std::string* a, const std::string* b)
{
    return a == b || (a != nullptr && b != nullptr && *a == *b);
}

using Included = WZDBVersion::Included;

// Whether a includes every change b includes.
bool covers(const Included& a, const Included& b)
{
    for (const auto& change : b) {
        const auto found = std::find_if(a.begin(), a.end(), [&](const std::pair<const std::string*, long long>& in) {
            return same_host(in.first, change.first);
        });
        if (found == a.end() || found->second < change.second)
            return false;
    }
    return true;
}

// Takes the change into the list: of a host the list does not name, or
// newer than the one it names.
void take_change(Included& list, const std::pair<const std::string*, long long>& change)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const std::pair<const std::string*, long long>& in) {
        return same_host(in.first, change.first);
    });
    if (found == list.end())
        list.push_back(change);
    else if (found->second < change.second)
        found->second = change.second;
}

// The stored text of the included changes: "host:microseconds" joined by
// ',', a ',' or '%' in a host name written as "%2C" or "%25".
std::string included_text(const Included& included)
{
    std::string text;
    for (const auto& change : included) {
        if (!text.empty())
            text += ',';
        for (const char c : *change.first) {
            if (c == ',')
                text += "%2C";
            else if (c == '%')
                text += "%25";
            else
                text += c;
        }
        text += ':';
        text += std::to_string(change.second);
    }
    return text;
}

// Reads what included_text made; false for a text that is not one, names
// a host twice or more hosts than a version names.
bool parse_included(const char* text, size_t size, Included& included)
{
    included.clear();
    included.reserve(static_cast<size_t>(std::count(text, text + size, ',')) + 1);
    size_t start = 0;
    while (start < size) {
        const char* end = static_cast<const char*>(std::memchr(text + start, ',', size - start));
        const size_t stop = end != nullptr ? static_cast<size_t>(end - text) : size;
        size_t colon = stop;
        while (colon > start && text[colon - 1] != ':')
            --colon;
        if (colon <= start + 1 || colon == stop || static_cast<int>(included.size()) >= WZDBVersion::C_MaxIncludedHosts)
            return false;
        long long key = 0;
        const auto number = std::from_chars(text + colon, text + stop, key);
        if (number.ec != std::errc() || number.ptr != text + stop)
            return false;
        // No stamp lies further from the creation than a place's time can:
        // a change claimed beyond that is read at the bound.
        key = std::min(std::max(key, -WZDBVersion::C_MaxPlaceAt), WZDBVersion::C_MaxPlaceAt);
        // The host name ends at the ':' before the number.
        const size_t hostEnd = colon - 1;
        const std::string* shared = nullptr;
        if (std::memchr(text + start, '%', hostEnd - start) == nullptr) {
            shared = WZDBVersion::shared_name(text + start, hostEnd - start);
        } else {
            std::string host;
            for (size_t i = start; i < hostEnd; ++i) {
                if (text[i] != '%') {
                    host += text[i];
                    continue;
                }
                if (i + 3 > hostEnd || text[i + 1] != '2' || (text[i + 2] != 'C' && text[i + 2] != '5'))
                    return false;
                host += text[i + 2] == 'C' ? ',' : '%';
                i += 2;
            }
            shared = WZDBVersion::shared_name(host.data(), host.size());
        }
        for (const auto& change : included)
            if (same_host(change.first, shared))
                return false;
        included.emplace_back(shared, key);
        start = stop + 1;
    }
    return !included.empty();
}

// Reads the place kept after the included changes:
// "<at>.<count>.<installation>"; false for a text no writer makes, and for
// a place outside the bounds the program makes its places within.
bool parse_place(const char* text, size_t size, long long& at, int& count, const std::string*& device)
{
    const char* end = text + size;
    const auto first = std::from_chars(text, end, at);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != '.' || at < 0 || at > WZDBVersion::C_MaxPlaceAt)
        return false;
    const auto second = std::from_chars(first.ptr + 1, end, count);
    if (second.ec != std::errc() || count < 0 || count > WZDBVersion::C_MaxCount || second.ptr == end
        || *second.ptr != '.' || second.ptr + 1 == end)
        return false;
    device = WZDBVersion::shared_name(second.ptr + 1, static_cast<size_t>(end - second.ptr - 1));
    return device != nullptr;
}

// This installation, as the order names makers: the start of its id, which
// tells apart two hosts of one name.
const std::string* device_here()
{
    const std::string id = WZCloudService::install_id().substr(0, 8);
    const std::string* device = WZDBVersion::shared_name(id.data(), id.size());
    return device != nullptr ? device : WZDBVersion::shared_name("-", 1);
}

bool as_created(const WZDBVersion::Stamps& stamps)
{
    return stamps.modified == stamps.created || stamps.modified.is_blank();
}

} // namespace

const std::string* WZDBVersion::shared_name(const char* text, size_t size)
{
    WZDBTag shared;
    shared.assign(text, size);
    return shared.empty() ? nullptr : &shared.str();
}

const WZDBVersion& WZDBVersion::none()
{
    static const WZDBVersion empty;
    return empty;
}

// ---------------------------------------------------------------- the versions of a load

// A block of versions a load carves, one after the other, on one thread;
// each goes with its object, on any thread. It counts the versions it
// holds that are not gone yet, counting at the start every one it has
// room for (the room never carved is counted gone when the thread leaves
// the block), and one more while the thread carves from it: it is freed
// when the count reaches 0.
struct WZDBVersion::Block
{
    static constexpr size_t C_Versions = 64;

    std::atomic<size_t> live{C_Versions + 1};
    alignas(WZDBVersion) unsigned char room[C_Versions][sizeof(WZDBVersion)];

    void drop(size_t count)
    {
        if (live.fetch_sub(count, std::memory_order_acq_rel) != count)
            return;
#if WZ_ADDRESS_SANITIZER
        ASAN_UNPOISON_MEMORY_REGION(room, sizeof room);
#endif
        delete this;
    }
};

WZDBVersion* WZDBVersion::make_loaded()
{
    // The block the thread carves from: left when full and at the
    // thread's end.
    struct Carver
    {
        Block* block = nullptr;
        size_t used = 0;

        void leave()
        {
            if (block != nullptr)
                block->drop(Block::C_Versions - used + 1);
            block = nullptr;
        }
        ~Carver() { leave(); }
    };
    thread_local Carver carver;
    if (carver.block == nullptr || carver.used == Block::C_Versions) {
        carver.leave();
        carver.block = new Block;
        carver.used = 0;
    }
    WZDBVersion* version = new (carver.block->room[carver.used++]) WZDBVersion;
    version->m_home.block = carver.block;
    return version;
}

void WZDBVersion::Delete::operator()(WZDBVersion* version) const
{
    Block* block = version->m_home.block;
    if (block == nullptr) {
        delete version;
        return;
    }
    version->~WZDBVersion();
#if WZ_ADDRESS_SANITIZER
    // Its room is never carved again: a use after its end is caught.
    ASAN_POISON_MEMORY_REGION(version, sizeof(WZDBVersion));
#endif
    block->drop(1);
}

// ---------------------------------------------------------------- reading and writing

void WZDBVersion::UnreadText::assign(const char* text, size_t size)
{
    m_size = size;
    if (size <= C_InPlace) {
        std::memcpy(m_inPlace, text, size);
        m_long.clear();
    } else {
        m_long.assign(text, size);
    }
}

std::string WZDBVersion::UnreadText::take()
{
    std::string text = m_size <= C_InPlace ? std::string(m_inPlace, m_size) : std::move(m_long);
    m_long.clear();
    m_size = 0;
    return text;
}

bool WZDBVersion::read(const Texts& texts)
{
    bool readable = true;
    if (texts.base != nullptr)
        readable = read_mark_date(texts.base, texts.baseSize, m_base);
    if (texts.host != nullptr)
        m_host = shared_name(texts.host, texts.hostSize);
    if (texts.madeAt != nullptr)
        readable = read_mark_date(texts.madeAt, texts.madeAtSize, m_madeAt) && readable;
    // Read when asked for (read_included).
    if (texts.included != nullptr)
        m_unread.assign(texts.included, texts.includedSize);
    return readable;
}

void WZDBVersion::read_included(const Stamps& stamps) const
{
    if (m_unread.empty())
        return;
    const std::string text = m_unread.take();
    // The place follows the included changes after a ';' (which an older
    // program cannot read, so it takes such a version as one without
    // included changes).
    const size_t semi = text.rfind(';');
    const size_t listSize = semi == std::string::npos ? text.size() : semi;
    m_placed = semi != std::string::npos
               && parse_place(text.data() + semi + 1, text.size() - semi - 1, m_at, m_count, m_device);
    // Tied to the stamp they were written with: the maker's own change is
    // this version's stamp.
    long long key = 0;
    const std::string& by = maker(stamps);
    if ((semi != std::string::npos && !m_placed) || !parse_included(text.data(), listSize, m_included) || by.empty()
        || !stamp_key(stamps.modified, stamps.created, key)
        || std::none_of(m_included.begin(), m_included.end(), [&](const std::pair<const std::string*, long long>& in) {
               return in.second == key && *in.first == by;
           })) {
        m_included.clear();
        m_placed = false;
        return;
    }
    // A place is never past its maker's stamp, whatever its count: one of
    // count 0 is its maker's clock (or less, held back by a bound), and one
    // counted on lies at the place of a version its maker had seen, whose
    // stamp its own comes after (see next). One further ahead was moved
    // after the edit was made, and is read at that bound, which every
    // device reads alike from the version itself, and written back so.
    long long bound = key;
    long long clockAt = 0;
    if (m_count == 0 && stamp_key(made_at(stamps), stamps.created, clockAt))
        bound = std::min(bound, clockAt);
    bound = std::min(std::max(bound, 0LL), C_MaxPlaceAt);
    if (m_placed && bound < m_at)
        m_at = bound;
}

int WZDBVersion::write(std::ostream& out, const std::string& prefix, const Stamps& stamps) const
{
    if (!m_base.is_blank())
        WZ_RETURN_ON_WARN(wzdb_write_date(out, prefix, "MB", m_base));
    // Left out while the creating host holds the object as created.
    if (m_host && (m_host != stamps.createHost || stamps.modified != stamps.created))
        WZ_RETURN_ON_WARN(wzdb_write_text(out, prefix, "MH", *m_host));
    if (!m_madeAt.is_blank() && m_madeAt != stamps.modified)
        WZ_RETURN_ON_WARN(wzdb_write_date(out, prefix, "MW", m_madeAt));
    read_included(stamps);
    if (m_included.empty())
        return WZErrC_ok;
    std::string text = included_text(m_included);
    if (m_placed) {
        text += ';';
        text += std::to_string(m_at);
        text += '.';
        text += std::to_string(m_count);
        text += '.';
        text += *m_device;
    }
    return WZ_PASS_ON(wzdb_write_text(out, prefix, "MV", text));
}

// ---------------------------------------------------------------- what a version is

const std::string& WZDBVersion::maker(const Stamps& stamps) const
{
    if (m_host)
        return *m_host;
    // As created: the creating host made it (a stamp that is not the
    // creation time is a change of an older program's or of none named).
    if (as_created(stamps) && stamps.createHost)
        return *stamps.createHost;
    return C_WZEmptyString;
}

const WZDate& WZDBVersion::made_at(const Stamps& stamps) const
{
    return m_madeAt.is_blank() ? stamps.modified : m_madeAt;
}

const std::string& WZDBVersion::host_mark() const
{
    return m_host ? *m_host : C_WZEmptyString;
}

WZDBVersion::Included WZDBVersion::included(const Stamps& stamps) const
{
    read_included(stamps);
    if (!m_included.empty())
        return m_included;
    // As created, the object includes its creation by the creating host.
    if (!m_host && stamps.createHost && stamps.created.is_ok() && as_created(stamps))
        return Included{{stamps.createHost, 0}};
    return Included();
}

bool WZDBVersion::has_place(const Stamps& stamps) const
{
    read_included(stamps);
    return m_placed;
}

// ---------------------------------------------------------------- comparing

int WZDBVersion::compare_order(const Stamps& mine, const WZDBVersion& other, const Stamps& theirs) const
{
    read_included(mine);
    other.read_included(theirs);
    if (m_at != other.m_at)
        return m_at < other.m_at ? -1 : 1;
    if (m_count != other.m_count)
        return m_count < other.m_count ? -1 : 1;
    // The same place: the version made after seeing the other comes later
    // (next can count on no further at the bounds of a place), whatever
    // clock or device the other names.
    const long long minePast = claim_past(mine, other, theirs);
    const long long otherPast = other.claim_past(theirs, *this, mine);
    if ((minePast >= 0) != (otherPast >= 0))
        return minePast >= 0 ? 1 : -1;
    // Each claims to have been made after seeing the other, which cannot
    // both be true: a device names only changes it has seen, and each
    // change it makes later includes what it saw. Believed is the claim
    // that goes the less far past the other version, a change known to
    // exist; one reaching far past it names changes nobody had made yet.
    if (minePast != otherPast)
        return minePast < otherPast ? 1 : -1;
    const WZDate& made = made_at(mine);
    const WZDate& otherMade = other.made_at(theirs);
    if (made != otherMade)
        return made < otherMade ? -1 : 1;
    if (!same_host(m_device, other.m_device))
        return *m_device < *other.m_device ? -1 : 1;
    return maker(mine).compare(other.maker(theirs));
}

bool WZDBVersion::includes(const Stamps& mine, const WZDBVersion& other, const Stamps& theirs) const
{
    return claim_past(mine, other, theirs) >= 0;
}

long long WZDBVersion::claim_past(const Stamps& mine, const WZDBVersion& other, const Stamps& theirs) const
{
    const std::string& by = other.maker(theirs);
    long long key = 0;
    if (by.empty() || !stamp_key(theirs.modified, theirs.created, key))
        return -1;
    // Both within the bounds of a place's time (see parse_included): the
    // difference never overflows.
    key = std::min(std::max(key, -C_MaxPlaceAt), C_MaxPlaceAt);
    for (const auto& change : included(mine))
        if (*change.first == by)
            return change.second >= key ? change.second - key : -1;
    return -1;
}

bool WZDBVersion::follows(const Stamps& mine, const WZDBVersion& other, const Stamps& theirs) const
{
    // What each includes, through the whole chain of versions between.
    const Included ours = included(mine);
    if (!ours.empty()) {
        const Included others = other.included(theirs);
        if (!others.empty() && covers(ours, others) && !covers(others, ours))
            return true;
    }
    if (m_base.is_ok() && m_base == theirs.modified)
        return true;
    // A host's stamps only grow: what it made later, it made after the
    // earlier version (whatever it held between the two).
    const std::string& by = maker(mine);
    return !by.empty() && by == other.maker(theirs) && theirs.modified < mine.modified;
}

bool WZDBVersion::names_unmade_change(const Stamps& mine, const WZDBVersion& held, const Stamps& heldStamps,
                                      const std::string& host) const
{
    if (host.empty() || held.maker(heldStamps) != host)
        return false;
    if (maker(mine) == host && heldStamps.modified < mine.modified)
        return true;
    long long newest = 0;
    if (!stamp_key(heldStamps.modified, heldStamps.created, newest))
        return false;
    for (const auto& change : included(mine))
        if (*change.first == host && change.second > newest)
            return true;
    return false;
}

// ---------------------------------------------------------------- joining and making

void WZDBVersion::pass_on(std::pair<const std::string*, long long>& change, const std::string& maker, long long key)
{
    if (change.second > key && change.first != nullptr && *change.first != maker)
        change.second = key;
}

void WZDBVersion::forget_oldest(Included& included, const std::string* maker)
{
    while (static_cast<int>(included.size()) > C_MaxIncludedHosts) {
        auto oldest = included.end();
        for (auto it = included.begin(); it != included.end(); ++it)
            if (!same_host(it->first, maker) && (oldest == included.end() || it->second < oldest->second))
                oldest = it;
        included.erase(oldest);
    }
}

void WZDBVersion::own_change(Included& included, const std::string* maker, long long key)
{
    const auto own = std::find_if(
        included.begin(), included.end(),
        [&](const std::pair<const std::string*, long long>& in) { return same_host(in.first, maker); });
    if (own != included.end())
        own->second = key;
    else
        included.emplace_back(maker, key);
    forget_oldest(included, maker);
}

bool WZDBVersion::join(const Stamps& mine, const WZDBVersion& other, const Stamps& theirs, bool withHead)
{
    const Included before = included(mine);
    if (before.empty())
        return false;
    Included joined = before;
    const std::string& otherMaker = other.maker(theirs);
    long long otherKey = 0;
    const bool head = !otherMaker.empty() && stamp_key(theirs.modified, theirs.created, otherKey);
    for (auto change : other.included(theirs)) {
        // The other's own change, lost to this version, is not taken.
        if (!withHead && head && change.second == otherKey && *change.first == otherMaker)
            continue;
        if (head)
            pass_on(change, otherMaker, otherKey);
        take_change(joined, change);
    }
    // The maker's own entry stays this version's stamp (no copy can hold a
    // later change of the maker that this version follows), and too many
    // hosts forget the oldest others.
    long long key = 0;
    const std::string* by = m_host;
    if (by != nullptr && stamp_key(mine.modified, mine.created, key))
        for (auto& change : joined)
            if (same_host(change.first, by))
                change.second = key;
    forget_oldest(joined, by);
    if (joined == before)
        return false;
    m_included = std::move(joined);
    return true;
}

bool WZDBVersion::made_from_joined(const Stamps& mine, const WZDBVersion& from, const Stamps& fromStamps,
                                   Included& joined) const
{
    const std::string& by = maker(mine);
    long long key = 0;
    long long fromKey = 0;
    const std::string& fromMaker = from.maker(fromStamps);
    if (has_place(mine) || by.empty() || !m_base.is_ok() || m_base != fromStamps.modified || fromMaker.empty()
        || !stamp_key(mine.modified, mine.created, key) || !stamp_key(fromStamps.modified, fromStamps.created, fromKey))
        return false;
    // At least its own change, then the other's change and all the other
    // included, its own entry at its own stamp.
    joined = m_included;
    for (const auto& change : from.included(fromStamps))
        take_change(joined, change);
    take_change(joined, {shared_name(fromMaker.data(), fromMaker.size()), fromKey});
    own_change(joined, shared_name(by.data(), by.size()), key);
    return joined != m_included;
}

bool WZDBVersion::gains_from(const Stamps& mine, const WZDBVersion& from, const Stamps& fromStamps) const
{
    Included joined;
    return made_from_joined(mine, from, fromStamps, joined);
}

bool WZDBVersion::join_made_from(const Stamps& mine, const WZDBVersion& from, const Stamps& fromStamps)
{
    Included joined;
    if (!made_from_joined(mine, from, fromStamps, joined))
        return false;
    m_included = std::move(joined);
    return true;
}

WZDBVersion WZDBVersion::next(const Stamps& held, const WZDate& stamp, const WZDate& clock, const WZDate& placeClock,
                              const std::string& here) const
{
    WZDBVersion made;
    const bool ours = maker(held) == here;
    Included includedHeld = included(held);
    // Made after seeing the version held, it includes that one's change,
    // also where its marks name nothing it included (they could not be
    // read, or were of an earlier build).
    long long heldKey = 0;
    const std::string& heldMaker = maker(held);
    const bool heldStamped = stamp_key(held.modified, held.created, heldKey);
    if (heldStamped)
        for (auto& change : includedHeld)
            pass_on(change, heldMaker, heldKey);
    if (includedHeld.empty() && !heldMaker.empty() && heldStamped)
        includedHeld.emplace_back(shared_name(heldMaker.data(), heldMaker.size()), heldKey);
    // The place of the version held: its own, or for one of an older
    // program (or none) its stamp.
    long long heldAt = 0;
    int heldCount = 0;
    bool placed = false;
    if (has_place(held)) {
        heldAt = m_at;
        heldCount = m_count;
        placed = true;
    } else {
        placed = stamp_key(held.modified, held.created, heldAt);
    }
    if (!ours) {
        made.m_base = held.modified.is_ok() ? held.modified : WZDate::C_Blank;
        made.m_host = shared_name(here.data(), here.size());
    } else {
        made.m_base = m_base;
        made.m_host = m_host != nullptr ? m_host : shared_name(here.data(), here.size());
    }
    if (clock != stamp)
        made.m_madeAt = clock;
    // The new version includes all the one it was made from did, and this
    // change; too many hosts forget the oldest change of another host.
    long long key = 0;
    long long clockAt = 0;
    if (!stamp_key(stamp, held.created, key) || !stamp_key(placeClock, held.created, clockAt))
        return made;
    // Never before the version it was made from: a clock behind it (or a
    // version made at the same reading) counts on from there; a count at
    // its bound carries into the time. Within the bounds of a place, so
    // that no number overflows (a place read is within them; a clock or a
    // stamp of an older program may not be).
    made.m_placed = true;
    made.m_device = device_here();
    clockAt = std::min(std::max(clockAt, 0LL), C_MaxPlaceAt);
    if (placed && !(heldAt < clockAt)) {
        heldAt = std::min(heldAt, C_MaxPlaceAt);
        if (heldCount < C_MaxCount) {
            made.m_at = heldAt;
            made.m_count = heldCount + 1;
        } else if (heldAt < C_MaxPlaceAt) {
            // Counted on from the carry, never 0: a count of 0 is read as
            // its maker's clock, which may lie behind it.
            made.m_at = heldAt + 1;
            made.m_count = 1;
        } else {
            made.m_at = heldAt;
            made.m_count = C_MaxCount;
        }
    } else {
        made.m_at = clockAt;
        made.m_count = 0;
    }
    made.m_included = std::move(includedHeld);
    own_change(made.m_included, shared_name(here.data(), here.size()), key);
    return made;
}
