#pragma once

#include "LibDate/date/wzdate.h"

#include <memory>
#include <string>
#include <vector>

// How this computer's clock stands against the best clock there is to judge
// it by. A change made with copies takes a place in the one order of
// versions from the clock (WZDBVersion), and a place decides every later
// conflict of the object: a clock found more than C_AheadLimitSecs ahead
// places its changes no further than that past the clock it is judged by,
// and a clock found wrong is told once.
//
// What judges the clock, best first:
//  1. The web drive: every answer carries the drive's clock ("Date"), a
//     clock every device trusts alike; so does a shared folder on a file
//     server, which stamps each copy written there with its own clock
//     (WZCloudService::judge_by_stamp). While such a clock has answered in
//     this run, nothing else judges: this clock is ahead or behind it. But
//     a folder's stamps yield where the devices that write there say
//     otherwise together (this clock right beside one of them, or off
//     against every other one the other way): the folder's clock is off
//     then, told once a run as the folder's, and the devices judge.
//  2. The other devices of a shared folder, whose every stamp is their own
//     clock: a stamp tells that two clocks differ, not which is wrong. The
//     folder's index tells, for each other device, how far this clock runs
//     ahead of it at least (a write of this device that the other had seen
//     before a write of its own) and at most (the other's newest write, seen
//     now): see Device. This clock is ahead only when ahead of the other
//     devices by more than the limit, and then held to the limit past the
//     nearest of them (so never before a write it has seen another device
//     make); behind only when behind every other device. With one other
//     device the two clocks differ: both are told so, neither is blamed,
//     and the one ahead is held back. A device with no evidence either way
//     (it never took a copy this device wrote, or has written nothing since
//     it took one made as this clock is now) keeps this clock from being
//     judged ahead, unless more devices, two at least, show it ahead: a
//     clock is never blamed on one device's word beside another that cannot
//     tell. One that shows this clock within the limit always keeps it
//     unjudged.
//
// One judge per source of witnesses: each shared folder and the web drive
// has its own (its folder service owns it, see WZCloudService), and a
// document is judged only by the sources its copies go to (bound over its
// judges): what one source found never places the changes of a document
// another source serves.
//
//   judge.observe(date, WZDateUtils::now(), "the web drive");        // a reply came
//   judge.observe_devices("the shared folder", devices);             // the index was read
//   const WZDate placeAt = WZReferenceClock::bound(judges, clock);    // a change is placed
//
// The latest observation of a judge stands until the next (a clock set
// right shows at the next answer or look). With none, nothing is bounded,
// but for the verdict an earlier run kept with the same source (keep,
// restore): kept with how far this clock was off, this clock's reading and
// the time since the computer started then, so that a later run tells
// whether this clock still is off. A run that reaches neither the drive
// nor a device on the folder that can tell (offline, say, or beside
// devices that wrote days ago) is held back only while the time elapsed
// since shows this clock still off as it was; a clock set right since is
// neither held nor told it is wrong, and where the elapsed time is not
// known (the computer started again since) nothing is held and the user is
// told that it cannot be told.
// Thread-safe: the shared folder's polling thread and the GUI thread
// observe; any thread asks.
class WZReferenceClock
{
public:
    // How far ahead a clock may run before its places are held back: the
    // drift of a clock nobody set, and a time zone set wrong, stay well
    // within it.
    static constexpr long C_AheadLimitSecs = 3600;

    WZReferenceClock();
    ~WZReferenceClock();
    WZReferenceClock(const WZReferenceClock&) = delete;
    WZReferenceClock& operator=(const WZReferenceClock&) = delete;

    // The web drive's clock read `reference` while this clock read `local`;
    // `of` names it as the user knows it ("the web drive"). `trusted`: a
    // clock every device trusts alike and no device contradicts (the web
    // drive's answers, not a folder's stamps), whose verdict also bounds
    // the documents whose own judges have found nothing (see bound).
    void observe(const WZDate& reference, const WZDate& local, const std::string& of, bool trusted = false);
    // The clock named `of` judges this clock no more (a folder found to
    // have no clock of its own, or left): its observation is forgotten
    // when it is the latest one of such a clock.
    void forget(const std::string& of);

    // Another device of a shared folder against this clock, in microseconds
    // this clock runs ahead of it (below 0: behind it).
    struct Device
    {
        std::string name;
        // At least: known only where the device had seen a write of this
        // one before a write of its own.
        bool atLeastKnown = false;
        long long atLeast = 0;
        // At most: its newest write as this clock reads now (what lies
        // between its write and now counts in, so a quiet device shows this
        // clock the more ahead).
        long long atMost = 0;
    };
    // The other devices of a shared folder as its index shows them at a
    // look; `source` names the folder, and its look replaces the one before
    // (none: the folder judges nothing now).
    void observe_devices(const std::string& source, const std::vector<Device>& devices);
    // Microseconds from `earlier` to `later` (below 0 when later is not).
    static long long micros_between(const WZDate& later, const WZDate& earlier);

    // The latest reading a place may take when this clock reads `clock`:
    // the clock itself, or the limit past the clock that judges it when
    // this one runs further ahead.
    WZDate bound(const WZDate& clock) const;
    // The same for a document whose copies go to the sources of `judges`
    // (null ones count for nothing): the drive's judge decides alone once
    // the drive answered in this run (a clock every device trusts alike),
    // otherwise the judge that holds back furthest. While none of them has
    // a verdict (observed nothing that tells, restored none), a trusted
    // clock's verdict of any judge bounds it: this clock is off as that
    // clock found it, whatever source the document's copies go to.
    static WZDate bound(const std::vector<const WZReferenceClock*>& judges, const WZDate& clock);
    // The same for a change of no document yet (an object before it is
    // added to one): as far back as any judge there is holds, so that its
    // first stamp never lies past what the document it joins allows (an
    // earlier one counts for less there).
    static WZDate bound_any(const WZDate& clock);
    // Whether this clock is found more than the limit ahead (its places
    // held back).
    bool ahead() const;
    // The text that says how this clock is found wrong, once each time it
    // is found so after it was not, or found otherwise wrong (empty when
    // nothing is to be told): how far, against what, and what it does to
    // the changes made here; for a verdict an earlier run kept, also that
    // it was found so then, or that whether it still stands cannot be
    // told. A folder's clock found off against the devices' is told once
    // a run, after it.
    std::string take_news();
    // Forgets every observation and the verdict restored (a test's start);
    // the identity and what the settings keep stay.
    void reset();

    // The identity of the source that judges (a folder's path, say), which
    // its verdict is kept under: a new one forgets what the old one found
    // (restore then reads the new one's). Empty: nothing is kept.
    void set_identity(const std::string& identity);
    std::string identity() const;
    // The settings key of the verdict kept for a source: C_KeptKey, "-" and
    // a digest of the identity. Its text: "2 <finding> <how far off> <hold>
    // <this clock when kept, seconds since 1970> <this clock minus the
    // reference then> <boot id> <time since the start then> <set_since,
    // seconds since 1970, or 0> <the source's name>", microseconds; none
    // (or empty) for a clock found right and never found set. The
    // key C_KeptKey alone, of earlier builds, named no source: it is
    // dropped, never applied.
    static const std::string C_KeptKey;
    static std::string kept_key(const std::string& identity);
    // Keeps the verdict of the latest observation that judged this clock
    // (the drive answered, or the folder showed another device to judge by)
    // with the source when it differs from the one kept meaningfully (its
    // finding, its hold or how far off by a minute or more), and forgets a
    // kept verdict that the elapsed time showed to be over; nothing while
    // no observation judges. On the thread that owns the settings. A
    // failure of the store is passed on.
    [[nodiscard]] int keep();
    // Takes the verdict kept for the source by an earlier run, unless this
    // run observed already: it stands, and is told once, until an
    // observation judges, but only as far as this clock is still off by the
    // time elapsed since it was kept.
    void restore();
    // This clock's reading from which on its stamps are of the clock as it
    // is, blank when all are. The start of the run (restore) unless the
    // record kept by an earlier run of this computer's start shows, by the
    // time elapsed since, that the clock kept pace (then the reading that
    // record names): a run with no record, after a new start of the
    // computer, or that found the clock set, starts it anew. The stamps of
    // this clock's writes before it judge it no longer. Kept with the
    // source (keep), once each time it changes.
    WZDate set_since() const;

    // The time elapsed since the computer started, which no setting of the
    // clock moves: the boot's id and the microseconds since it started
    // (below 0: not known).
    struct Elapsed
    {
        std::string boot;
        long long micros = -1;
    };
    static Elapsed elapsed();
    // Tests replace what elapsed() reads, until clear_test_elapsed.
    static void set_test_elapsed(const Elapsed& elapsed);
    static void clear_test_elapsed();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
