#pragma once

#include "LibDate/date/wzdate.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The version an object holds in a document with copies: who made it, from
// which version, when by the maker's clock, what it includes and its place
// in the one order of versions. A merge asks it which of two versions of
// one object comes later, the same on every device whatever copies each
// met first, and whether one was made after seeing the other.
//
// The marks, fields of the object's record beside its creation ("CT",
// "CH") and its stamp ("MT"), which are the object's own and are handed to
// every question as Stamps:
//  - "MH": the host that made the version; left out while the creating
//    host holds the object as created.
//  - "MB": the stamp of the version it was made from, when the object held
//    another host's version (a run of one host's changes keeps the version
//    the run started from).
//  - "MW": the maker's clock when it was made, when the stamp is not that
//    reading (a stamp carried on after a clock that ran ahead).
//  - "MV": what it includes, per host the newest change of that host it was
//    made after or took over at a merge ("host:microseconds after the
//    creation", joined by ','; a ',' or '%' in a name is "%2C" or "%25"),
//    then after a ';' its place ("<at>.<count>.<installation>").
// The included changes are tied to the stamp: the maker's own entry is the
// version's stamp. An older program keeps them unread on a change of its
// own, where they are another version's, and they count for nothing.
//
// The one order: a change made with copies is placed at the later of its
// maker's clock (no later than WZReferenceClock allows) and the place of
// the version it was made from, counting on from that place (count + 1)
// when the clock is not past it; then, of two at the same place, the one
// made after seeing the other, and the maker's clock, installation and
// name order what the places leave equal. A version made after seeing
// another therefore always comes later, also at the bounds of a place,
// where it can take no later one. A place is read only within what the
// program makes: a time from 0 to C_MaxPlaceAt microseconds after the
// creation and a count from 0 to C_MaxCount; a count at its bound carries
// into the time (a microsecond on, counting on from 1) instead of growing.
// Anything else is no place: the version is then ordered as an older
// program's, which has none.
// A place of count 0 is its maker's clock (or less, held back by a bound),
// and no place lies past its maker's stamp (a version counted on from
// another is stamped after it): one further ahead than the clock or the
// stamp the version names is read, and written back, at that bound. Of two
// versions at one place that each include the other (a claim of a change
// not yet made, forged), the one whose claim goes the less far past the
// other comes later. A version's maker had seen only changes stamped
// before its own stamp: a change of another host it names past that stamp
// is passed on (to a version made after it, or one kept over it at a
// merge) no further than the stamp.
//
// A version of an earlier build that knew no places (it reads a place as
// no mark, and writes back the versions it held without their marks)
// includes what the version it was made from included, where that one is
// met here (join_made_from); otherwise only its own change.
//
// Plain value; not shared between threads while its included changes are
// read lazily (read at the first question, which a const object may ask).
class WZDBVersion
{
public:
    // Per host (a shared name), the stamp of the newest change of that host
    // a version includes, in microseconds after the object's creation.
    using Included = std::vector<std::pair<const std::string*, long long>>;

    // The most hosts a version names as included: a change that would name
    // more forgets the oldest, so it includes less than it could, never
    // more. What it includes only decides who is told, never the order.
    static const int C_MaxIncludedHosts = 32;
    // The bounds of a place (see above): the time spans every year a date
    // holds, so that the program's own places always fit.
    static constexpr int C_MaxCount = 1000000000;
    static constexpr long long C_MaxPlaceAt = (WZDate::C_MaxStoredYear - WZDate::C_MinStoredYear + 1LL) * 366
                                              * WZDate::C_DaySecs * 1000000LL;

    // The object's own keys that every question reads beside the marks.
    struct Stamps
    {
        const WZDate& created;
        const WZDate& modified;
        const std::string* createHost; // shared; null for none
    };

    // The texts of the marks as the record holds them; a null text is a
    // mark the record does not hold.
    struct Texts
    {
        const char* base = nullptr;
        size_t baseSize = 0;
        const char* host = nullptr;
        size_t hostSize = 0;
        const char* madeAt = nullptr;
        size_t madeAtSize = 0;
        const char* included = nullptr;
        size_t includedSize = 0;
    };

    WZDBVersion() = default;

    // A load carves the versions of its marked records out of blocks of
    // many, one allocation for many objects instead of one each; every
    // other version has its own, and a copy of a version is always its
    // own. Delete ends a version wherever it was made.
    static WZDBVersion* make_loaded();
    struct Delete
    {
        void operator()(WZDBVersion* version) const;
    };
    using Owner = std::unique_ptr<WZDBVersion, Delete>;

    // The version of an object that holds no marks (made without copies,
    // or by a program older than the marks).
    static const WZDBVersion& none();
    // Reads the marks; false when a clock or base cannot be read: the
    // version is then known by its stamp alone, as one of an older program.
    // The included changes are kept unread until asked for.
    bool read(const Texts& texts);
    // Writes the marks held (none for none) as the record's fields.
    [[nodiscard]] int write(std::ostream& out, const std::string& prefix, const Stamps& stamps) const;

    // The host that made the version held: "MH", or the creating host
    // while the object is as created; empty when not known (an older
    // program's change, or one made without copies).
    const std::string& maker(const Stamps& stamps) const;
    // The stamp of the version this one was made from; blank for none.
    const WZDate& base() const { return m_base; }
    // When the version was made by the clock of the host that made it.
    const WZDate& made_at(const Stamps& stamps) const;
    // What the version includes: the kept changes, or for an object as
    // created its creating host's creation; empty when not known.
    Included included(const Stamps& stamps) const;
    // Whether the version has a place in the one order.
    bool has_place(const Stamps& stamps) const;

    // Below 0 when this version comes before the other, above when after, 0
    // for the same version; both must have a place.
    int compare_order(const Stamps& mine, const WZDBVersion& other, const Stamps& theirs) const;
    // Whether this version includes the change the other one is: the
    // other's maker's change at its stamp is among those it includes.
    bool includes(const Stamps& mine, const WZDBVersion& other, const Stamps& theirs) const;
    // Whether this version was made after the maker had seen the other one,
    // however many versions lie between: what it includes holds all the
    // other includes and more; or it names that version as its base; or
    // one host made both, the other first. Versions of unknown makers are
    // never known to follow.
    bool follows(const Stamps& mine, const WZDBVersion& other, const Stamps& theirs) const;
    // Whether this version names the host as the maker of a change later
    // than the newest the host made, judged on the host, whose own latest
    // change is `held`: marks the host never wrote, forged or kept by an
    // older program on a change of its own.
    bool names_unmade_change(const Stamps& mine, const WZDBVersion& held, const Stamps& heldStamps,
                             const std::string& host) const;

    // A merge kept this version over the other (or they are one version):
    // it now also includes what the other included, and the other's own
    // change unless that lost (withHead false); true when that is more
    // than it included.
    bool join(const Stamps& mine, const WZDBVersion& other, const Stamps& theirs, bool withHead);
    // This version, of an earlier build that knew no places, names the
    // other as the version it was made from (its base is the other's
    // stamp): it includes the other's change and all the other included,
    // which that build could not keep. True when that is more than it
    // included.
    bool join_made_from(const Stamps& mine, const WZDBVersion& from, const Stamps& fromStamps);
    // Whether join_made_from would include more.
    bool gains_from(const Stamps& mine, const WZDBVersion& from, const Stamps& fromStamps) const;

    // The version `here` makes at `stamp` after holding this one with the
    // object's stamps `held`, its clock reading `clock`; `placeClock` is
    // the reading its place may take (the clock, or less when the clock
    // runs ahead of a reference, see WZReferenceClock).
    WZDBVersion next(const Stamps& held, const WZDate& stamp, const WZDate& clock, const WZDate& placeClock,
                     const std::string& here) const;

    // The shared copy of a name; null for an empty one.
    static const std::string* shared_name(const char* text, size_t size);

    // The marks as held, for a dump: "MH" (empty for none), "MW" (blank
    // for none).
    const std::string& host_mark() const;
    const WZDate& made_at_mark() const { return m_madeAt; }

private:
    // A stored text kept unread: in place while short (the changes of a
    // host or two, nearly every marked record), so that a load makes no
    // string per marked object; a longer one in a string.
    class UnreadText
    {
    public:
        void assign(const char* text, size_t size);
        bool empty() const { return m_size == 0; }
        // The text, leaving none.
        std::string take();

    private:
        static constexpr size_t C_InPlace = 56;
        char m_inPlace[C_InPlace] = {};
        size_t m_size = 0;
        std::string m_long; // the text when longer than C_InPlace
    };

    // How far past the other version the newest change of its maker that
    // this one includes lies, in microseconds: 0 for that very version;
    // below 0 when this one does not include it.
    long long claim_past(const Stamps& mine, const WZDBVersion& other, const Stamps& theirs) const;
    // Reads the stored text of the included changes, if any is left: kept
    // when it is readable and tied to the version's stamp, else dropped.
    void read_included(const Stamps& stamps) const;
    // What join_made_from makes the version include; false when it does
    // not apply or adds nothing.
    bool made_from_joined(const Stamps& mine, const WZDBVersion& from, const Stamps& fromStamps,
                          Included& joined) const;
    // A change of another host than the maker that a version stamped at
    // `key` includes, as a version made after it, or a merge that keeps
    // another over it, takes it over: no further than that stamp. Its
    // maker had seen only changes stamped before its own (a change is
    // stamped after every stamp its document holds), so a claim beyond it
    // names a change that was not made yet, and is not passed on.
    static void pass_on(std::pair<const std::string*, long long>& change, const std::string& maker, long long key);
    // Forgets the oldest changes of hosts other than the maker while more
    // hosts are named than a version names.
    static void forget_oldest(Included& included, const std::string* maker);
    // The maker's own change at its stamp (its entry, whatever it said),
    // the oldest others forgotten past the most hosts a version names.
    static void own_change(Included& included, const std::string* maker, long long key);

    struct Block;
    // The block a loaded version was carved from; a copy takes none.
    class Home
    {
    public:
        Home() = default;
        Home(const Home&) {}
        Home& operator=(const Home&) { return *this; }
        Block* block = nullptr; // null: a heap allocation of its own
    };

    WZDate m_base = WZDate(WZDate::E_Blank);
    WZDate m_madeAt = WZDate(WZDate::E_Blank); // blank: the stamp is the clock's
    const std::string* m_host = nullptr;       // shared, like location texts
    // The included changes and the place, read from m_unread when asked.
    mutable Included m_included;
    mutable UnreadText m_unread;
    mutable long long m_at = 0;
    mutable int m_count = 0;
    mutable const std::string* m_device = nullptr;
    mutable bool m_placed = false;
    Home m_home;
};
