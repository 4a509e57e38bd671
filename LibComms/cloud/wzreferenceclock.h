#pragma once

#include "LibDate/date/wzdate.h"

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
//     this run, nothing else judges: this clock is ahead or behind it.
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
//   WZReferenceClock::observe(date, WZDateUtils::now(), "the web drive"); // a reply came
//   WZReferenceClock::observe_devices("the shared folder", devices);       // the index was read
//   const WZDate placeAt = WZReferenceClock::bound(clock);                 // a change is placed
//
// The latest observation of each source stands until the next (a clock set
// right shows at the next answer or look). With none, nothing is bounded,
// but for the verdict an earlier run kept (keep, restore): a session that
// reaches neither the drive nor a device on a folder that can tell
// (offline, say, or beside devices that wrote days ago) is held back as the
// last one that did, until an observation judges again.
// Thread-safe: the shared folder's polling thread and the GUI thread
// observe; any thread asks.
class WZReferenceClock
{
public:
    // How far ahead a clock may run before its places are held back: the
    // drift of a clock nobody set, and a time zone set wrong, stay well
    // within it.
    static constexpr long C_AheadLimitSecs = 3600;

    // The web drive's clock read `reference` while this clock read `local`;
    // `of` names it as the user knows it ("the web drive").
    static void observe(const WZDate& reference, const WZDate& local, const std::string& of);
    // The clock named `of` judges this clock no more (a folder found to
    // have no clock of its own, or left): its observation is forgotten
    // when it is the latest one of such a clock.
    static void forget(const std::string& of);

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
    static void observe_devices(const std::string& source, const std::vector<Device>& devices);
    // Microseconds from `earlier` to `later` (below 0 when later is not).
    static long long micros_between(const WZDate& later, const WZDate& earlier);

    // The latest reading a place may take when this clock reads `clock`:
    // the clock itself, or the limit past the clock that judges it when
    // this one runs further ahead.
    static WZDate bound(const WZDate& clock);
    // Whether this clock is found more than the limit ahead (its places
    // held back).
    static bool ahead();
    // The text that says how this clock is found wrong, once each time it
    // is found so after it was not, or found otherwise wrong (empty when
    // nothing is to be told): how far, against what, and what it does to
    // the changes made here.
    static std::string take_news();
    // Forgets every observation and the verdict restored (a test's start);
    // what the settings keep stays.
    static void reset();

    // The settings key the verdict is kept under across runs: "1 <finding>
    // <how far off> <hold> <this clock when judged, seconds since 1970>
    // <the drive's name>", microseconds; none (or empty) for a clock found
    // right. An earlier build does not read it.
    static const std::string C_KeptKey;
    // Keeps the verdict of the latest observation that judged this clock
    // (the drive answered, or a folder showed another device to judge by)
    // in the settings when it differs from the one kept (its finding, or
    // its hold by a minute or more); nothing while no observation judges.
    // On the thread that owns the settings. A failure of the store is
    // passed on.
    [[nodiscard]] static int keep();
    // Takes the verdict kept by an earlier run, unless this run observed
    // already or this clock reads before the moment it was judged (set back
    // since: the verdict is of a clock that is no more). It stands, and is
    // told, until an observation judges this clock.
    static void restore();
};
