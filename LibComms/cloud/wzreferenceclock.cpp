#include "LibComms/cloud/wzreferenceclock.h"

#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>

namespace {

constexpr long long C_Micros = 1000000;
constexpr long long C_LimitMicros = WZReferenceClock::C_AheadLimitSecs * C_Micros;

// How this clock is found, against what judges it.
enum class Finding { Right, AheadOfDrive, BehindDrive, AheadOfEvery, BehindEvery, Differ };

struct Verdict
{
    Finding finding = Finding::Right;
    long long by = 0;   // how far off, in microseconds
    long long hold = 0; // how far places are held back, in microseconds
    // Whether what was observed tells anything of this clock: the drive
    // answered, or the devices show it ahead, behind or within the limit
    // of one of them (not: none, or none that can tell).
    bool tells = true;
};

// A verdict as the settings keep it (WZReferenceClock::C_KeptKey).
struct Kept
{
    Verdict verdict;
    long judgedAt = 0; // this clock when it was judged, seconds since 1970
    std::string drive;
};

// What the latest observations found.
struct Observed
{
    std::mutex mutex;
    bool driveKnown = false;
    // This clock minus the drive's, in microseconds.
    long long driveOffset = 0;
    // What the drive is, as the user knows it.
    std::string drive;
    // The other devices each shared folder showed at its latest look.
    std::map<std::string, std::vector<WZReferenceClock::Device>> folders;
    // What they make of this clock (judge), worked out at each observation:
    // every change made with copies asks for its hold.
    Verdict verdict;
    // The finding last told (Right: none since the clock was found right).
    Finding told = Finding::Right;
    // The verdict was judged by an observation (the drive, or a folder
    // with another device to judge by), when, and whether it still stands
    // as restored from an earlier run (no observation judged since).
    bool judged = false;
    long judgedAt = 0;
    bool restored = false;
    // What the settings keep, as last read or written.
    bool keptKnown = false;
    Kept kept;
};

Observed& observed()
{
    static Observed state;
    return state;
}

long long micros(const WZDuration& span)
{
    return (static_cast<long long>(span.get_days()) * WZDate::C_DaySecs + span.get_seconds()) * C_Micros
           + span.get_micro();
}

// The verdict of the best clock there is; the caller holds the lock.
Verdict judge(const Observed& state)
{
    Verdict verdict;
    if (state.driveKnown) {
        if (state.driveOffset > C_LimitMicros) {
            verdict.finding = Finding::AheadOfDrive;
            verdict.by = state.driveOffset;
            verdict.hold = state.driveOffset - C_LimitMicros;
        } else if (state.driveOffset < -C_LimitMicros) {
            verdict.finding = Finding::BehindDrive;
            verdict.by = -state.driveOffset;
        }
        return verdict;
    }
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
        if (known && other.atLeast > C_LimitMicros) {
            nearestAhead = showAhead == 0 ? other.atLeast : std::min(nearestAhead, other.atLeast);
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
    const bool aheadOfEvery = !within && showAhead > 0
                              && (cannotTell == 0 || (showAhead >= 2 && showAhead > cannotTell));
    const bool alone = others.size() == 1;
    if (aheadOfEvery) {
        verdict.finding = alone ? Finding::Differ : Finding::AheadOfEvery;
        verdict.by = nearestAhead;
        verdict.hold = nearestAhead - C_LimitMicros;
    } else if (behindEvery) {
        verdict.finding = alone ? Finding::Differ : Finding::BehindEvery;
        verdict.by = nearestBehind;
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
    const Verdict found = judge(state);
    if (!found.tells) {
        state.judged = false;
        if (state.restored)
            return;
    } else {
        if (!state.judged || state.verdict.finding != found.finding)
            state.judgedAt = WZDateUtils::now().get_time_t();
        state.judged = true;
        state.restored = false;
    }
    state.verdict = found;
    if (state.verdict.finding == Finding::Right)
        state.told = Finding::Right;
}

// The settings' text of a kept verdict, and back (false for a text this
// build does not write, or none).
std::string kept_text(const Kept& kept)
{
    if (kept.verdict.finding == Finding::Right)
        return std::string();
    std::ostringstream out;
    out << "1 " << static_cast<int>(kept.verdict.finding) << ' ' << kept.verdict.by << ' ' << kept.verdict.hold << ' '
        << kept.judgedAt;
    if (!kept.drive.empty())
        out << ' ' << kept.drive;
    return out.str();
}

bool read_kept(const std::string& text, Kept& kept)
{
    std::istringstream in(text);
    int layout = 0;
    int finding = 0;
    if (!(in >> layout >> finding >> kept.verdict.by >> kept.verdict.hold >> kept.judgedAt) || layout != 1
        || finding <= static_cast<int>(Finding::Right) || finding > static_cast<int>(Finding::Differ)
        || kept.verdict.by < 0 || kept.verdict.hold < 0)
        return false;
    kept.verdict.finding = static_cast<Finding>(finding);
    in.get(); // the space before the name
    std::getline(in, kept.drive);
    return true;
}

std::string span_text(long long span)
{
    const long long minutes = span / (60 * C_Micros);
    if (minutes >= 2 * 24 * 60)
        return std::to_string(minutes / (24 * 60)) + " days";
    if (minutes >= 2 * 60)
        return std::to_string(minutes / 60) + " hours";
    return std::to_string(minutes) + " minutes";
}

std::string news_of(const Verdict& verdict, const std::string& drive)
{
    const std::string by = span_text(verdict.by);
    const std::string losing =
        ". Until it is set right, a change made here can lose to a change made before it on another device.";
    switch (verdict.finding) {
    case Finding::AheadOfDrive:
        return "The clock of this device is " + by + " ahead of the clock of " + drive
               + ". Until it is set right, changes made here count as made no later than an hour after the time of "
               + drive + ", so that a change made after them on another device still wins.";
    case Finding::BehindDrive:
        return "The clock of this device is " + by + " behind the clock of " + drive + losing;
    case Finding::AheadOfEvery:
        return "The clock of this device is " + by
               + " ahead of every other device's clock. Until it is set right, changes made here count as made no "
                 "later than an hour after the time of the other devices, so that a change made after them on "
                 "another device still wins.";
    case Finding::BehindEvery:
        return "The clock of this device is " + by + " behind every other device's clock" + losing;
    case Finding::Differ:
        return "The clocks of this device and of the other device differ by " + by
               + ". Until the wrong one is set right, changes made on the device whose clock is ahead count as made "
                 "no later than an hour after the time of the other, so that a change made after them on the other "
                 "device still wins.";
    case Finding::Right:
        break;
    }
    return std::string();
}

} // namespace

void WZReferenceClock::observe(const WZDate& reference, const WZDate& local, const std::string& of)
{
    if (!reference.is_ok() || !local.is_ok())
        return;
    const long long offset = micros_between(local, reference);
    Observed& state = observed();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.driveKnown = true;
    state.driveOffset = offset;
    state.drive = of;
    rejudge(state);
}

void WZReferenceClock::forget(const std::string& of)
{
    Observed& state = observed();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.driveKnown || state.drive != of)
        return;
    state.driveKnown = false;
    state.driveOffset = 0;
    state.drive.clear();
    rejudge(state);
}

void WZReferenceClock::observe_devices(const std::string& source, const std::vector<Device>& devices)
{
    Observed& state = observed();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (devices.empty())
        state.folders.erase(source);
    else
        state.folders[source] = devices;
    rejudge(state);
}

long long WZReferenceClock::micros_between(const WZDate& later, const WZDate& earlier)
{
    return micros(later - earlier);
}

WZDate WZReferenceClock::bound(const WZDate& clock)
{
    Observed& state = observed();
    long long hold = 0;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        hold = state.verdict.hold;
    }
    if (hold <= 0 || !clock.is_ok())
        return clock;
    return clock - WZDuration(0, static_cast<long>(hold / C_Micros), static_cast<int>(hold % C_Micros));
}

bool WZReferenceClock::ahead()
{
    Observed& state = observed();
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.verdict.hold > 0;
}

std::string WZReferenceClock::take_news()
{
    Observed& state = observed();
    Verdict verdict;
    std::string drive;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        verdict = state.verdict;
        if (verdict.finding == state.told)
            return std::string();
        state.told = verdict.finding;
        drive = state.drive;
    }
    return news_of(verdict, drive);
}

void WZReferenceClock::reset()
{
    Observed& state = observed();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.driveKnown = false;
    state.driveOffset = 0;
    state.drive.clear();
    state.folders.clear();
    state.verdict = Verdict();
    state.told = Finding::Right;
    state.judged = false;
    state.judgedAt = 0;
    state.restored = false;
    state.keptKnown = false;
    state.kept = Kept();
}

const std::string WZReferenceClock::C_KeptKey = "CloudClockVerdict";

int WZReferenceClock::keep()
{
    Observed& state = observed();
    Kept now;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.judged)
            return WZErrC_ok;
        if (!state.keptKnown) {
            state.keptKnown = true;
            if (!read_kept(wzparam()->get_system_value(C_KeptKey), state.kept))
                state.kept = Kept();
        }
        const Verdict& kept = state.kept.verdict;
        constexpr long long C_MinuteMicros = 60 * C_Micros;
        if (state.verdict.finding == kept.finding && state.verdict.hold / C_MinuteMicros == kept.hold / C_MinuteMicros)
            return WZErrC_ok;
        now.verdict = state.verdict;
        now.judgedAt = state.judgedAt;
        now.drive = state.drive;
    }
    // Counted as kept once the store took it: one that failed is offered
    // again at the next call.
    WZ_RETURN_ON_WARN(wzparam()->set_system_value(C_KeptKey, kept_text(now)));
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.kept = now;
    return WZErrC_ok;
}

void WZReferenceClock::restore()
{
    Kept kept;
    if (!read_kept(wzparam()->get_system_value(C_KeptKey), kept))
        return;
    WZDate judgedAt;
    judgedAt.set_time_t(kept.judgedAt, WZDate::C_GMT);
    if (WZDateUtils::now() < judgedAt)
        return;
    Observed& state = observed();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.keptKnown = true;
    state.kept = kept;
    if (state.judged || state.restored)
        return;
    state.restored = true;
    state.verdict = kept.verdict;
    state.drive = kept.drive;
    state.told = Finding::Right;
}
