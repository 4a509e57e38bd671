#include "LibComms/cloud/wzreferenceclock.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "LibCore/values/wzcrytpo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace {

constexpr long long C_Micros = 1000000;
constexpr long long C_LimitMicros = WZReferenceClock::C_AheadLimitSecs * C_Micros;
// How far a device's newest write must lie before this clock to show it
// ahead by itself: as far as the folder keeps a stamp from this clock only
// beside another (WZCloudService::C_FarYears).
constexpr long long C_FarMicros = 20LL * 365 * WZDate::C_DaySecs * C_Micros;
// How far a clock must have moved apart from the time elapsed to count as
// set (a clock nobody sets drifts by seconds a day).
constexpr long long C_SetMicros = 5 * 60 * C_Micros;

// How this clock is found, against what judges it.
enum class Finding { Right, AheadOfDrive, BehindDrive, AheadOfEvery, BehindEvery, Differ };

struct Verdict
{
    Finding finding = Finding::Right;
    long long by = 0;   // how far off, in microseconds
    long long hold = 0; // how far places are held back, in microseconds
    // This clock minus the clock that judged it, in microseconds, as far
    // as it is known (the nearest other device's on a folder).
    long long offset = 0;
    // Whether what was observed tells anything of this clock: the drive
    // answered, or the devices show it ahead, behind or within the limit
    // of one of them (not: none, or none that can tell).
    bool tells = true;
};

// How a verdict restored from an earlier run stands in this one.
enum class Restored {
    No,        // judged in this run, or nothing restored
    Still,     // the time elapsed since shows this clock still off
    CannotTell // the time elapsed since is not known
};

// A verdict as the settings keep it (WZReferenceClock::kept_key).
struct Kept
{
    Verdict verdict;
    long keptAt = 0; // this clock when it was kept, seconds since 1970
    // The time since the computer started, as this clock read keptAt.
    WZReferenceClock::Elapsed elapsed;
    // This clock's reading from which on its stamps are of the clock as it
    // is (0: none known set since), seconds since 1970.
    long setSince = 0;
    std::string drive;
};

// What the latest observations found.
struct Observed
{
    std::mutex mutex;
    bool driveKnown = false;
    // This clock minus the drive's, in microseconds.
    long long driveOffset = 0;
    // What the drive is, as the user knows it, and whether its clock is
    // trusted (observe).
    std::string drive;
    bool trusted = false;
    // The other devices each shared folder showed at its latest look.
    std::map<std::string, std::vector<WZReferenceClock::Device>> folders;
    // What they make of this clock (judge), worked out at each observation:
    // every change made with copies asks for its hold.
    Verdict verdict;
    // The finding last told (Right: none since the clock was found right).
    Finding told = Finding::Right;
    // The verdict was judged by an observation (the drive, or a folder
    // with another device to judge by), and whether it still stands as
    // restored from an earlier run (no observation judged since), and how.
    bool judged = false;
    bool restored = false;
    Restored how = Restored::No;
    // The source's identity, what the settings keep for it as last read or
    // written, and whether the restore found it over (this clock no longer
    // off): it is then forgotten at the next keep.
    std::string identity;
    bool keptKnown = false;
    Kept kept;
    bool keptOver = false;
    // This clock's reading (seconds since 1970) from which on its stamps
    // are of the clock as it is now (0: all are): the start of a run that
    // found it set since the record kept, or started with no record whose
    // time elapsed tells (none kept, the computer started again since).
    long setSince = 0;
    // Whether this run's start was looked at (restore) for the source.
    bool started = false;
    // How far the folder's stamps run ahead of the clocks of the devices
    // that write there, where those contradict them (0: none), and whether
    // that was told in this run.
    long long referenceOff = 0;
    bool referenceTold = false;
};

// What the tests have elapsed() give instead of the computer's.
struct TestElapsed
{
    std::mutex mutex;
    bool set = false;
    WZReferenceClock::Elapsed elapsed;
};

TestElapsed& test_elapsed()
{
    static TestElapsed state;
    return state;
}

long long micros(const WZDuration& span)
{
    return (static_cast<long long>(span.get_days()) * WZDate::C_DaySecs + span.get_seconds()) * C_Micros
           + span.get_micro();
}

// The verdict of the best clock there is; the caller holds the lock.
Verdict judge_devices(const Observed& state);

// Which way a verdict finds this clock: 1 ahead, -1 behind, 0 right.
int way_of(const Verdict& verdict)
{
    return verdict.finding == Finding::Right ? 0 : verdict.offset > 0 ? 1 : -1;
}

// The verdict of the best clock there is; the caller holds the lock.
// `referenceOff`: how far the reference clock (a folder's stamps) runs
// ahead of the devices' clocks where they contradict it (0: they do not).
Verdict judge(const Observed& state, long long& referenceOff)
{
    referenceOff = 0;
    const Verdict devices = judge_devices(state);
    if (!state.driveKnown)
        return devices;
    Verdict verdict;
    if (state.driveOffset > C_LimitMicros) {
        verdict.finding = Finding::AheadOfDrive;
        verdict.by = state.driveOffset;
        verdict.offset = state.driveOffset;
        verdict.hold = state.driveOffset - C_LimitMicros;
    } else if (state.driveOffset < -C_LimitMicros) {
        verdict.finding = Finding::BehindDrive;
        verdict.by = -state.driveOffset;
        verdict.offset = state.driveOffset;
    }
    // A folder's stamps (a file server's clock) judge this clock only where
    // the devices that write there do not say otherwise together: right
    // beside another device, or ahead of or behind every other one, the
    // other way than the stamps. Then the folder's clock is off, not this
    // one (the web drive's judge sees no devices; two clocks that differ
    // tell nothing against it).
    if (devices.tells && devices.finding != Finding::Differ && way_of(devices) != way_of(verdict)) {
        referenceOff = devices.offset - state.driveOffset;
        return devices;
    }
    return verdict;
}

// The verdict of the other devices of the folders alone; the caller holds
// the lock.
Verdict judge_devices(const Observed& state)
{
    Verdict verdict;
    // Each other device once, by its name: the tightest of what the folders
    // show of it.
    std::map<std::string, WZReferenceClock::Device> others;
    for (const auto& folder : state.folders)
        for (const WZReferenceClock::Device& device : folder.second) {
            const auto held = others.emplace(device.name, device);
            if (held.second)
                continue;
            WZReferenceClock::Device& other = held.first->second;
            other.atMost = std::min(other.atMost, device.atMost);
            if (device.atLeastKnown) {
                other.atLeast = other.atLeastKnown ? std::max(other.atLeast, device.atLeast) : device.atLeast;
                other.atLeastKnown = true;
            }
        }
    verdict.tells = false;
    if (others.empty())
        return verdict;
    // Ahead: each device shows this clock more than the limit ahead of it,
    // or within the limit of it, or cannot tell (it never took a write of
    // this clock's, or has written nothing since it took one made while
    // the clock was as it is now). One that cannot tell keeps this clock
    // unjudged, unless more devices, two at least, show it ahead: a clock
    // that went wrong is held from the first look once they have written,
    // whoever has not written since. One that shows it within the limit
    // always keeps it unjudged.
    int showAhead = 0;
    int cannotTell = 0;
    bool within = false;
    bool behindEvery = true;
    long long nearestAhead = 0;
    long long nearestBehind = 0;
    bool first = true;
    for (const auto& entry : others) {
        const WZReferenceClock::Device& other = entry.second;
        // Shown further ahead at least than at most: that write of this
        // device was made before its clock was set back, and shows nothing.
        const bool known = other.atLeastKnown && other.atLeast <= other.atMost;
        // A device whose newest write lies decades before this clock shows
        // it ahead by no less than that, less the little time a device
        // that still writes stays unused: no clock that was ever set runs
        // so slow and writes beside others (the folder leaves out a lone
        // stamp so far off). It holds this clock no later than an hour
        // past that write.
        const long long far = other.atMost > C_FarMicros ? other.atMost : 0;
        if ((known && other.atLeast > C_LimitMicros) || far > 0) {
            const long long ahead = far > 0 ? std::max(far, known ? other.atLeast : 0) : other.atLeast;
            nearestAhead = showAhead == 0 ? ahead : std::min(nearestAhead, ahead);
            ++showAhead;
        } else if (other.atMost <= C_LimitMicros) {
            within = true;
        } else {
            ++cannotTell;
        }
        behindEvery = behindEvery && other.atMost < -C_LimitMicros;
        nearestBehind = first ? -other.atMost : std::min(nearestBehind, -other.atMost);
        first = false;
    }
    // One that cannot tell blocks nothing, however many there are (an
    // entry can be written by hand): only beside a lone witness, so that a
    // clock is never blamed on one device's word beside another that
    // cannot tell.
    const bool aheadOfEvery = !within && showAhead > 0 && (cannotTell == 0 || showAhead >= 2);
    const bool alone = others.size() == 1;
    if (aheadOfEvery) {
        verdict.finding = alone ? Finding::Differ : Finding::AheadOfEvery;
        verdict.by = nearestAhead;
        verdict.hold = nearestAhead - C_LimitMicros;
        verdict.offset = nearestAhead;
    } else if (behindEvery) {
        verdict.finding = alone ? Finding::Differ : Finding::BehindEvery;
        verdict.by = nearestBehind;
        verdict.offset = -nearestBehind;
    }
    verdict.tells = aheadOfEvery || behindEvery || within;
    return verdict;
}

// After an observation: the verdict again, and a clock found right again
// is told again when it is next found wrong. A verdict restored from an
// earlier run stands while nothing judges: no drive answered, and no device
// of a folder can tell (they wrote days ago, say). The caller holds the
// lock.
void rejudge(Observed& state)
{
    long long referenceOff = 0;
    const Verdict found = judge(state, referenceOff);
    // The folder's clock found off is told once a run, as the folder's.
    if (std::llabs(referenceOff) <= C_LimitMicros)
        state.referenceOff = 0;
    else if (state.referenceOff == 0 || (state.referenceOff > 0) != (referenceOff > 0))
        state.referenceOff = referenceOff;
    if (!found.tells) {
        state.judged = false;
        if (state.restored)
            return;
    } else {
        state.judged = true;
        state.restored = false;
        state.how = Restored::No;
    }
    state.verdict = found;
    if (state.verdict.finding == Finding::Right)
        state.told = Finding::Right;
}

// The settings' text of a kept verdict, and back (false for a text this
// build does not write, or none).
std::string kept_text(const Kept& kept)
{
    if (kept.verdict.finding == Finding::Right && kept.setSince <= 0)
        return std::string();
    std::ostringstream out;
    out << "2 " << static_cast<int>(kept.verdict.finding) << ' ' << kept.verdict.by << ' ' << kept.verdict.hold << ' '
        << kept.keptAt << ' ' << kept.verdict.offset << ' ' << (kept.elapsed.boot.empty() ? "-" : kept.elapsed.boot)
        << ' ' << kept.elapsed.micros << ' ' << kept.setSince;
    if (!kept.drive.empty())
        out << ' ' << kept.drive;
    return out.str();
}

// The widest a kept number may be: how far off a clock, and the time since
// the computer started, no more than a century (far past any clock set
// wrong, and sums of two such stay far within a long long); a clock
// reading no later than the year 9999.
constexpr long long C_CenturyMicros = 100LL * 366 * WZDate::C_DaySecs * C_Micros;
constexpr long C_LatestSecs = 253402300799L;

// Whether the numbers of a kept verdict lie within their ranges, and agree
// with its finding as judge() and reassess() make them: a wrong clock is
// off by more than the limit in the direction of its finding, held back by
// no more than it is off.
bool within_ranges(const Kept& kept)
{
    const Verdict& verdict = kept.verdict;
    const auto between = [](long long value, long long lowest, long long highest) {
        return lowest <= value && value <= highest;
    };
    if (!between(verdict.by, 0, C_CenturyMicros) || !between(verdict.hold, 0, verdict.by)
        || !between(verdict.offset, -C_CenturyMicros, C_CenturyMicros) || !between(kept.keptAt, 1, C_LatestSecs)
        || !between(kept.elapsed.micros, -1, C_CenturyMicros) || !between(kept.setSince, 0, C_LatestSecs))
        return false;
    switch (verdict.finding) {
    case Finding::Right:
        return true;
    case Finding::AheadOfDrive:
    case Finding::AheadOfEvery:
        return verdict.by > C_LimitMicros && verdict.offset > C_LimitMicros;
    case Finding::BehindDrive:
    case Finding::BehindEvery:
        return verdict.by > C_LimitMicros && verdict.offset < -C_LimitMicros;
    case Finding::Differ:
        return verdict.by > C_LimitMicros && std::llabs(verdict.offset) > C_LimitMicros;
    }
    return false;
}

bool read_kept(const std::string& text, Kept& kept)
{
    std::istringstream in(text);
    int layout = 0;
    int finding = 0;
    Kept read;
    // A clock found right is kept only for when it was set.
    if (!(in >> layout >> finding >> read.verdict.by >> read.verdict.hold >> read.keptAt >> read.verdict.offset
          >> read.elapsed.boot >> read.elapsed.micros >> read.setSince)
        || layout != 2 || finding < static_cast<int>(Finding::Right) || finding > static_cast<int>(Finding::Differ)
        || (finding == static_cast<int>(Finding::Right) && read.setSince <= 0))
        return false;
    read.verdict.finding = static_cast<Finding>(finding);
    // A text with a number out of its range (a damaged settings file, one
    // written by hand) is dropped whole: nothing of it is computed with.
    if (!within_ranges(read))
        return false;
    if (read.elapsed.boot == "-")
        read.elapsed.boot.clear();
    in.get(); // the space before the name
    std::getline(in, read.drive);
    kept = read;
    return true;
}

// Whether two verdicts differ enough to keep the newer: another finding,
// or a hold or an offset a minute or more apart (the drive's time comes in
// whole seconds: the same clock shows a second either way at every answer).
bool differ_meaningfully(const Verdict& a, const Verdict& b)
{
    constexpr long long C_MinuteMicros = 60 * C_Micros;
    return a.finding != b.finding || std::llabs(a.hold - b.hold) >= C_MinuteMicros
           || std::llabs(a.offset - b.offset) >= C_MinuteMicros;
}

// How far this clock moved apart from the time elapsed since the kept
// verdict's evidence was taken (false: not known, the computer started
// again since or the time elapsed is not known).
bool moved_since(const Kept& kept, const WZDate& now, const WZReferenceClock::Elapsed& since, long long& moved)
{
    const WZReferenceClock::Elapsed& then = kept.elapsed;
    moved = 0;
    if (then.micros < 0 || then.boot.empty() || since.boot != then.boot || since.micros < then.micros)
        return false;
    WZDate keptAt;
    keptAt.set_time_t(kept.keptAt, WZDate::C_GMT);
    moved = WZReferenceClock::micros_between(now, keptAt) - (since.micros - then.micros);
    return true;
}

// The verdict a kept one makes of this clock reading `now` after the time
// `since` elapsed since the start of the computer: as far off as it was
// kept, moved by as much as this clock moved apart from the time elapsed.
// The kept offset explains the clock while it kept pace with the time
// elapsed (no more than drift apart), and where it moved towards being
// right (set right, or nearer): a clock set right since is off no more.
// A clock that moved further off, by more than drift, was set, or its
// time is made (by a program that fakes it for another day while the
// computer's runs on): whether it is off cannot be told, as after a new
// start of the computer. `how` tells whether it still stands, or cannot
// be told: then it holds nothing.
Verdict reassess(const Kept& kept, const WZDate& now, const WZReferenceClock::Elapsed& since, Restored& how,
                 long long& moved)
{
    Verdict cannotTell = kept.verdict;
    cannotTell.hold = 0;
    how = Restored::CannotTell;
    if (!moved_since(kept, now, since, moved))
        return cannotTell;
    Verdict verdict;
    verdict.offset = kept.verdict.offset + moved;
    if (std::llabs(moved) > C_SetMicros && std::llabs(verdict.offset) > C_LimitMicros
        && std::llabs(verdict.offset) >= std::llabs(kept.verdict.offset))
        return cannotTell;
    const Finding was = kept.verdict.finding;
    const bool drive = was == Finding::AheadOfDrive || was == Finding::BehindDrive;
    const bool every = was == Finding::AheadOfEvery || was == Finding::BehindEvery;
    if (verdict.offset > C_LimitMicros) {
        verdict.finding = drive ? Finding::AheadOfDrive : every ? Finding::AheadOfEvery : Finding::Differ;
        verdict.by = verdict.offset;
        verdict.hold = verdict.offset - C_LimitMicros;
    } else if (verdict.offset < -C_LimitMicros) {
        verdict.finding = drive ? Finding::BehindDrive : every ? Finding::BehindEvery : Finding::Differ;
        verdict.by = -verdict.offset;
    }
    how = verdict.finding == Finding::Right ? Restored::No : Restored::Still;
    return verdict;
}

// A span as the user reads it, to the nearest minute: "119 minutes",
// "5 hours", "4 hours 59 minutes", "3 days 2 hours".
std::string span_text(long long span)
{
    const auto unit = [](long long count, const char* name) {
        return std::to_string(count) + " " + name + (count == 1 ? "" : "s");
    };
    // Rounded without adding to the span first: no span overflows.
    constexpr long long C_MinuteMicros = 60 * C_Micros;
    const long long minutes = std::max(0LL, span / C_MinuteMicros + (span % C_MinuteMicros >= 30 * C_Micros ? 1 : 0));
    if (minutes < 2 * 60)
        return unit(minutes, "minute");
    const long long hours = minutes / 60;
    if (hours < 2 * 24)
        return unit(hours, "hour") + (minutes % 60 != 0 ? " " + unit(minutes % 60, "minute") : std::string());
    return unit(hours / 24, "day") + (hours % 24 != 0 ? " " + unit(hours % 24, "hour") : std::string());
}

std::string news_of(const Verdict& verdict, const std::string& drive, Restored how)
{
    const std::string by = span_text(verdict.by);
    if (how == Restored::CannotTell) {
        // Told without blaming the clock: it may well be right now.
        const bool fast = verdict.offset > 0;
        std::string was;
        switch (verdict.finding) {
        case Finding::AheadOfDrive:
        case Finding::BehindDrive:
            was = "this device's clock was found " + by + (fast ? " fast" : " slow") + " against it";
            break;
        case Finding::AheadOfEvery:
        case Finding::BehindEvery:
            was = "this device's clock was found " + by + (fast ? " fast" : " slow") + " against every other device's";
            break;
        case Finding::Differ:
            was = "this device's clock and the other device's were found " + by + " apart";
            break;
        case Finding::Right:
            return std::string();
        }
        return "When " + drive + " was last reached, " + was + ". Whether that still is so cannot be told until "
               + drive + " is reached again (this computer was started again since, or its clock was changed)"
               + (fast ? ", so changes made here are not held back meanwhile." : ".");
    }
    // A verdict kept by an earlier run that still stands says so: this run
    // reached nothing that judges the clock.
    const std::string still = how == Restored::Still
                                  ? " So it was found when " + drive
                                        + " was last reached, and so it still is by the time elapsed since."
                                  : std::string();
    const std::string losing =
        ". Until it is set right, a change made here can lose to a change made before it on another device.";
    switch (verdict.finding) {
    case Finding::AheadOfDrive:
        return "The clock of this device is " + by + " ahead of the clock of " + drive
               + ". Until it is set right, changes made here count as made no later than an hour after the time of "
               + drive + ", so that a change made after them on another device still wins." + still;
    case Finding::BehindDrive:
        return "The clock of this device is " + by + " behind the clock of " + drive + losing + still;
    case Finding::AheadOfEvery:
        return "The clock of this device is " + by
               + " ahead of every other device's clock. Until it is set right, changes made here count as made no "
                 "later than an hour after the time of the other devices, so that a change made after them on "
                 "another device still wins."
               + still;
    case Finding::BehindEvery:
        return "The clock of this device is " + by + " behind every other device's clock" + losing + still;
    case Finding::Differ:
        return "The clocks of this device and of the other device differ by " + by
               + ". Until the wrong one is set right, changes made on the device whose clock is ahead count as made "
                 "no later than an hour after the time of the other, so that a change made after them on the other "
                 "device still wins."
               + still;
    case Finding::Right:
        break;
    }
    return std::string();
}

// Forgets every observation and the verdict restored; the caller holds the
// lock.
void forget_all(Observed& state)
{
    state.driveKnown = false;
    state.driveOffset = 0;
    state.drive.clear();
    state.trusted = false;
    state.folders.clear();
    state.verdict = Verdict();
    state.told = Finding::Right;
    state.judged = false;
    state.restored = false;
    state.how = Restored::No;
    state.keptKnown = false;
    state.kept = Kept();
    state.keptOver = false;
    state.setSince = 0;
    state.started = false;
    state.referenceOff = 0;
    state.referenceTold = false;
}

std::string first_line(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return in ? line : std::string();
}

} // namespace

struct WZReferenceClock::Impl
{
    Observed state;
};

namespace {

// Every judge there is (bound_any).
struct Judges
{
    std::mutex mutex;
    std::set<const WZReferenceClock*> all;
};

Judges& judges()
{
    static Judges* every = new Judges(); // never destroyed: judges of static services go after it
    return *every;
}

} // namespace

WZReferenceClock::WZReferenceClock()
    : impl(new Impl())
{
    Judges& every = judges();
    const std::lock_guard<std::mutex> lock(every.mutex);
    every.all.insert(this);
}

WZReferenceClock::~WZReferenceClock()
{
    Judges& every = judges();
    const std::lock_guard<std::mutex> lock(every.mutex);
    every.all.erase(this);
}

void WZReferenceClock::observe(const WZDate& reference, const WZDate& local, const std::string& of, bool trusted)
{
    if (!reference.is_ok() || !local.is_ok())
        return;
    const long long offset = micros_between(local, reference);
    Observed& state = impl->state;
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.driveKnown = true;
    state.driveOffset = offset;
    state.drive = of;
    state.trusted = trusted;
    rejudge(state);
}

void WZReferenceClock::forget(const std::string& of)
{
    Observed& state = impl->state;
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.driveKnown || state.drive != of)
        return;
    state.driveKnown = false;
    state.driveOffset = 0;
    state.drive.clear();
    state.trusted = false;
    rejudge(state);
}

void WZReferenceClock::observe_devices(const std::string& source, const std::vector<Device>& devices)
{
    Observed& state = impl->state;
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (devices.empty())
        state.folders.erase(source);
    else
        state.folders[source] = devices;
    if (!state.driveKnown && !devices.empty())
        state.drive = source;
    rejudge(state);
}

long long WZReferenceClock::micros_between(const WZDate& later, const WZDate& earlier)
{
    return micros(later - earlier);
}

WZDate WZReferenceClock::bound(const WZDate& clock) const
{
    return bound(std::vector<const WZReferenceClock*>{this}, clock);
}

WZDate WZReferenceClock::bound(const std::vector<const WZReferenceClock*>& judges, const WZDate& clock)
{
    long long hold = 0;
    bool byDrive = false;
    bool any = false;
    bool found = false;
    for (const WZReferenceClock* judge : judges) {
        if (judge == nullptr)
            continue;
        Observed& state = judge->impl->state;
        const std::lock_guard<std::mutex> lock(state.mutex);
        any = true;
        found = found || state.judged || state.restored;
        if (state.driveKnown && !byDrive) {
            byDrive = true;
            hold = state.verdict.hold;
        } else if (!byDrive)
            hold = std::max(hold, state.verdict.hold);
    }
    // No judge of its own found anything yet: a trusted clock's verdict,
    // wherever found, holds (the one verdict no device contradicts).
    if (any && !found) {
        Judges& every = ::judges();
        const std::lock_guard<std::mutex> lock(every.mutex);
        for (const WZReferenceClock* judge : every.all) {
            Observed& state = judge->impl->state;
            const std::lock_guard<std::mutex> held(state.mutex);
            if (state.driveKnown && state.trusted && state.judged)
                hold = std::max(hold, state.verdict.hold);
        }
    }
    if (hold <= 0 || !clock.is_ok())
        return clock;
    return clock - WZDuration(0, static_cast<long>(hold / C_Micros), static_cast<int>(hold % C_Micros));
}

WZDate WZReferenceClock::bound_any(const WZDate& clock)
{
    // Each judge's own hold, the furthest of them: asked of each judge
    // alone (bound would look at every judge again, under this lock).
    long long hold = 0;
    {
        Judges& every = judges();
        const std::lock_guard<std::mutex> lock(every.mutex);
        for (const WZReferenceClock* judge : every.all) {
            Observed& state = judge->impl->state;
            const std::lock_guard<std::mutex> held(state.mutex);
            hold = std::max(hold, state.verdict.hold);
        }
    }
    if (hold <= 0 || !clock.is_ok())
        return clock;
    return clock - WZDuration(0, static_cast<long>(hold / C_Micros), static_cast<int>(hold % C_Micros));
}

bool WZReferenceClock::ahead() const
{
    Observed& state = impl->state;
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.verdict.hold > 0;
}

std::string WZReferenceClock::take_news()
{
    Observed& state = impl->state;
    Verdict verdict;
    std::string drive;
    Restored how = Restored::No;
    bool news = false;
    long long referenceOff = 0;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        verdict = state.verdict;
        news = verdict.finding != state.told;
        state.told = verdict.finding;
        drive = state.drive;
        how = state.how;
        if (state.referenceOff != 0 && !state.referenceTold) {
            state.referenceTold = true;
            referenceOff = state.referenceOff;
        }
    }
    std::string text = news ? news_of(verdict, drive, how) : std::string();
    if (referenceOff != 0)
        text += (text.empty() ? "" : " ") + std::string("The clock of ") + drive + " is "
                + span_text(std::llabs(referenceOff)) + (referenceOff > 0 ? " ahead of" : " behind")
                + " the clocks of the devices that write there. The times it gives the copies judge no device's "
                  "clock.";
    return text;
}

void WZReferenceClock::reset()
{
    Observed& state = impl->state;
    const std::lock_guard<std::mutex> lock(state.mutex);
    forget_all(state);
}

void WZReferenceClock::set_identity(const std::string& identity)
{
    Observed& state = impl->state;
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (identity == state.identity)
        return;
    forget_all(state);
    state.identity = identity;
}

std::string WZReferenceClock::identity() const
{
    Observed& state = impl->state;
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.identity;
}

const std::string WZReferenceClock::C_KeptKey = "CloudClockVerdict";

std::string WZReferenceClock::kept_key(const std::string& identity)
{
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", WZCrytpo::fnv1a64(identity.data(), identity.size()));
    return C_KeptKey + "-" + digest;
}

int WZReferenceClock::keep()
{
    Observed& state = impl->state;
    const Elapsed since = elapsed();
    std::string identity;
    Kept now;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        identity = state.identity;
        if (identity.empty())
            return WZErrC_ok;
        if (!state.keptKnown) {
            state.keptKnown = true;
            if (!read_kept(wzparam()->get_system_value(kept_key(identity)), state.kept))
                state.kept = Kept();
        }
        const bool newSet = state.setSince != state.kept.setSince;
        if (state.judged) {
            // Kept again on a new start of the computer too: the elapsed
            // time of the earlier one tells nothing in a later run.
            // So is evidence this clock no longer keeps pace with (its time
            // made for another day, say): the next run would find it set.
            long long moved = 0;
            const bool stale = state.verdict.finding != Finding::Right
                               && (!moved_since(state.kept, WZDateUtils::now(), since, moved)
                                   || std::llabs(moved) > C_SetMicros / 2);
            if (!differ_meaningfully(state.verdict, state.kept.verdict) && !stale && !newSet)
                return WZErrC_ok;
            now.verdict = state.verdict;
            now.keptAt = WZDateUtils::now().get_time_t();
            now.elapsed = since;
            now.drive = state.drive;
        } else if (state.keptOver) {
            // Found set right by the time elapsed: only when, is kept.
            now.keptAt = WZDateUtils::now().get_time_t();
            now.elapsed = since;
        } else if (newSet) {
            // Kept with this run's clock and time elapsed, which the next
            // run checks it by: a verdict that still stands as this run
            // reassessed it goes along; one whose standing cannot be told
            // does not (kept with this run's time elapsed, the next run
            // would take it for still standing).
            now.keptAt = WZDateUtils::now().get_time_t();
            now.elapsed = since;
            if (state.restored && state.how == Restored::Still) {
                now.verdict = state.verdict;
                now.drive = state.drive;
            }
        } else
            return WZErrC_ok;
        now.setSince = state.setSince;
    }
    // Counted as kept once the store took it: one that failed is offered
    // again at the next call.
    WZ_RETURN_ON_WARN(wzparam()->set_system_value(kept_key(identity), kept_text(now)));
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.identity == identity) {
        state.kept = now;
        state.keptOver = false;
    }
    return WZErrC_ok;
}

void WZReferenceClock::restore()
{
    Observed& state = impl->state;
    std::string identity;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        identity = state.identity;
    }
    if (identity.empty())
        return;
    // The verdict an earlier build kept named no source: applied to every
    // document it held back the ones whose devices never found this clock
    // wrong. It goes (a store that cannot drop it keeps it unread).
    if (!wzparam()->get_system_value(C_KeptKey).empty()) {
        const int pending = get_wzerror()->get_num_pending();
        if (iswzwarn(WZ_CATCH_VALUE(wzparam()->set_system_value(C_KeptKey, ""))))
            get_wzerror()->clear_since(pending);
    }
    Kept kept;
    const bool any = read_kept(wzparam()->get_system_value(kept_key(identity)), kept);
    const WZDate now = WZDateUtils::now();
    const Elapsed since = elapsed();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.identity != identity)
        return;
    state.keptKnown = true;
    state.kept = any ? kept : Kept();
    if (!state.started) {
        // Evidence judges this clock only for what it did since it was
        // last set. The stamps it made before this run (which the other
        // devices' entries name) still do only where the time elapsed
        // since the record kept shows it kept pace: not once it moved
        // against that time (set), nor after a new start of the computer
        // (a clock is often set as it starts), nor with no record at all.
        state.started = true;
        long long moved = 0;
        const bool paced = any && moved_since(kept, now, since, moved) && std::llabs(moved) <= C_SetMicros;
        state.setSince = paced ? kept.setSince : now.get_time_t();
    }
    if (!any || state.judged || state.restored || kept.verdict.finding == Finding::Right)
        return;
    Restored how = Restored::No;
    long long moved = 0;
    const Verdict verdict = reassess(kept, now, since, how, moved);
    if (how == Restored::No) {
        // Set right since it was found off: nothing to hold, nothing to
        // tell, and nothing to keep.
        state.keptOver = true;
        return;
    }
    state.restored = true;
    state.how = how;
    state.verdict = verdict;
    state.drive = kept.drive;
    state.told = Finding::Right;
}

WZDate WZReferenceClock::set_since() const
{
    Observed& state = impl->state;
    long setSince = 0;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        setSince = state.setSince;
    }
    WZDate since(WZDate::E_Blank);
    if (setSince > 0)
        since.set_time_t(setSince, WZDate::C_GMT);
    return since;
}

WZReferenceClock::Elapsed WZReferenceClock::elapsed()
{
    {
        TestElapsed& test = test_elapsed();
        const std::lock_guard<std::mutex> lock(test.mutex);
        if (test.set)
            return test.elapsed;
    }
    // Read from the kernel's files rather than through a clock call: the
    // time since the start counts the time asleep too, and no setting of
    // the clock (nor a program that fakes it) moves it.
    Elapsed read;
    read.boot = first_line("/proc/sys/kernel/random/boot_id");
    std::istringstream uptime(first_line("/proc/uptime"));
    double seconds = -1;
    // A reading past a century is none: no sum with it may overflow.
    if (!read.boot.empty() && (uptime >> seconds) && seconds >= 0
        && seconds <= static_cast<double>(C_CenturyMicros / C_Micros))
        read.micros = static_cast<long long>(seconds * C_Micros);
    else
        read = Elapsed();
    return read;
}

void WZReferenceClock::set_test_elapsed(const Elapsed& elapsed)
{
    TestElapsed& test = test_elapsed();
    const std::lock_guard<std::mutex> lock(test.mutex);
    test.set = true;
    test.elapsed = elapsed;
}

void WZReferenceClock::clear_test_elapsed()
{
    TestElapsed& test = test_elapsed();
    const std::lock_guard<std::mutex> lock(test.mutex);
    test.set = false;
    test.elapsed = Elapsed();
}
