// The version an object holds in a document with copies (WZDBVersion), on
// its own, each expectation worked out by a small model of the rule:
//   Next:  an edit is placed at the later of its maker's clock (no later
//          than its bound) and the place of the version it was made from,
//          counting on from that place when the clock is not past it; it includes what that
//          version included and its own change; its base is the version it
//          was made from unless its maker made that one too.
//   Join:  a version kept at a merge takes what the other included (all
//          but the other's own change when that lost); its maker's entry
//          stays its own stamp, and past the most hosts a version names
//          the oldest other changes go.
//   Bounds: a place is read only within the bounds the program makes its
//          places in, and the next edit never overflows them; made after
//          seeing a place at the bounds, it still comes later, whatever the
//          clock and device the held version names. A place taken from a
//          clock (count 0) is never ahead of that clock, and no place is
//          past its version's stamp.
//   Claims: of two versions at one place that each claim to include the
//          other, the claim that goes the less far past the other comes
//          later; a change claimed past a version's stamp is passed on no
//          further than that stamp.
//   Earlier builds: a version without a place made from the one met here
//          includes what that one included.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzdbversion.h"
#include "LibDate/date/wzduration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const WZDate C_Created = WZDate(2026, 340, 36000, 0, WZDate::C_GMT);

WZDate at(long seconds)
{
    return C_Created + WZDuration(seconds);
}

const std::string* shared(const std::string& host)
{
    return WZDBVersion::shared_name(host.data(), host.size());
}

// Per host, the newest change included, in seconds after the creation.
using Changes = std::map<std::string, long long>;

// The marks a version writes, by key ("MB", "MH", "MW", "MV").
std::map<std::string, std::string> marks_of(const WZDBVersion& version, const WZDBVersion::Stamps& stamps)
{
    std::ostringstream out;
    EXPECT_EQ(version.write(out, "", stamps), WZErrC_ok);
    std::map<std::string, std::string> marks;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const size_t end = line.find('!', 1);
        if (line.size() > 1 && line[0] == '!' && end != std::string::npos)
            marks[line.substr(1, end - 1)] = line.substr(end + 1);
    }
    return marks;
}

// The included changes of a written "MV" (in microseconds), and its place.
Changes changes_of(const std::string& mv, std::string* place = nullptr)
{
    Changes changes;
    const size_t semi = mv.find(';');
    if (place != nullptr)
        *place = semi == std::string::npos ? std::string() : mv.substr(semi + 1);
    std::istringstream list(mv.substr(0, semi));
    for (std::string change; std::getline(list, change, ',');) {
        const size_t colon = change.rfind(':');
        changes[change.substr(0, colon)] = std::stoll(change.substr(colon + 1));
    }
    return changes;
}

// The text of included changes ("MV" before any place).
std::string mv_of(const Changes& included)
{
    std::string mv;
    for (const auto& change : included)
        mv += (mv.empty() ? "" : ",") + change.first + ":" + std::to_string(change.second);
    return mv;
}

// A version read from its marks: its maker, "MV" (none when empty), "MB"
// and "MW" (none when empty).
WZDBVersion read_version(const std::string& maker, const std::string& mv, const std::string& base = "",
                         const std::string& madeAt = "")
{
    WZDBVersion version;
    WZDBVersion::Texts texts;
    texts.host = maker.data();
    texts.hostSize = maker.size();
    if (!madeAt.empty()) {
        texts.madeAt = madeAt.data();
        texts.madeAtSize = madeAt.size();
    }
    if (!mv.empty()) {
        texts.included = mv.data();
        texts.includedSize = mv.size();
    }
    if (!base.empty()) {
        texts.base = base.data();
        texts.baseSize = base.size();
    }
    EXPECT_TRUE(version.read(texts));
    return version;
}

} // namespace

// One object edited in turn by hosts whose clocks disagree (some far ahead
// of the reference their places are bounded by): each edit is made from
// the version the one before left. The model keeps the place, the base and
// the included changes as the rule says; every version writes what the
// model says.
TEST(WZDBVersion, EachEditIsPlacedAtTheLaterOfItsClockAndThePlaceItWasMadeFrom)
{
    const struct
    {
        const char* host;
        long clock; // the maker's clock, seconds after the creation
        long bound; // the latest reading its place may take; 0: the clock
    } edits[] = {
        {"beta", 70, 0},      // after alpha's creation
        {"beta", 60, 0},      // beta's clock set back: counts on, its base stays
        {"carol", 70, 0},     // the same reading as the place held: counts on
        {"alpha", 200, 0},    // a clock past the place
        {"dave", 150, 0},     // a clock behind it
        {"alpha", 5, 0},      // far behind, and alpha made a version before
        {"erin", 9000, 900},  // a clock far ahead of the reference: placed at its bound
        {"fred", 1000, 0},    // a right clock, after the bound
        {"gina", 50000, 100}, // far ahead again, its bound behind the place held
    };
    // The model: the version held, as alpha created it.
    long long placeAt = 0;
    int count = 0;
    long long stamp = 0; // the stamps a host gives out only grow (whole seconds here)
    std::string maker = "alpha";
    WZDate base(WZDate::E_Blank);
    Changes included{{"alpha", 0}};

    WZDBVersion held;
    WZDate heldStamp = C_Created;
    for (const auto& edit : edits) {
        SCOPED_TRACE(std::string(edit.host) + " at " + std::to_string(edit.clock));
        const long long clockAt = edit.clock * 1000000LL;
        const long long placeClock = (edit.bound != 0 ? edit.bound : edit.clock) * 1000000LL;
        stamp = std::max(stamp + 1000000, clockAt);
        if (placeAt >= placeClock) {
            ++count;
        } else {
            placeAt = placeClock;
            count = 0;
        }
        if (maker != edit.host)
            base = heldStamp;
        maker = edit.host;
        included[edit.host] = stamp;

        const WZDate madeStamp = at(static_cast<long>(stamp / 1000000));
        const WZDBVersion::Stamps before{C_Created, heldStamp, shared("alpha")};
        const WZDBVersion made = held.next(before, madeStamp, at(edit.clock),
                                           at(edit.bound != 0 ? edit.bound : edit.clock), edit.host);
        const WZDBVersion::Stamps stamps{C_Created, madeStamp, shared("alpha")};
        std::map<std::string, std::string> marks = marks_of(made, stamps);
        std::string place;
        EXPECT_EQ(changes_of(marks["MV"], &place), included);
        EXPECT_EQ(place.substr(0, place.rfind('.')), std::to_string(placeAt) + "." + std::to_string(count));
        EXPECT_EQ(marks["MH"], edit.host);
        EXPECT_EQ(made.base(), base);
        // The clock is written only where the stamp is not its reading.
        EXPECT_EQ(marks.count("MW") != 0, clockAt != stamp);
        EXPECT_EQ(made.made_at(stamps), at(edit.clock));
        EXPECT_TRUE(made.has_place(stamps));
        const WZDBVersion::Stamps heldStamps{C_Created, heldStamp, shared("alpha")};
        if (held.has_place(heldStamps)) {
            EXPECT_GT(made.compare_order(stamps, held, heldStamps), 0) << "made after seeing it, it comes later";
            EXPECT_TRUE(made.follows(stamps, held, heldStamps));
        }
        EXPECT_TRUE(made.includes(stamps, held, heldStamps));
        held = made;
        heldStamp = madeStamp;
    }
}

// A version kept over another at a merge. The model: per host the newer of
// the two changes, the other's own change only when it did not lose, this
// version's own entry at its own stamp, and past the most hosts a version
// names, the oldest changes of the others forgotten. A join reports
// whether the version now includes more.
TEST(WZDBVersion, AJoinTakesWhatTheOtherIncludedAndKeepsItsOwnStamp)
{
    Changes many;
    for (int i = 0; i < WZDBVersion::C_MaxIncludedHosts; ++i)
        many["h" + std::to_string(100 + i)] = 1000 + i;
    const struct
    {
        const char* name;
        Changes mine; // made by beta at 700
        std::string otherMaker;
        long long otherAt;
        Changes other;
        bool withHead;
    } rows[] = {
        {"a host only the other names",
         {{"alpha", 0}, {"beta", 700}},
         "carol",
         500,
         {{"alpha", 0}, {"carol", 500}},
         true},
        {"the other's own change lost",
         {{"alpha", 0}, {"beta", 700}},
         "carol",
         500,
         {{"alpha", 300}, {"carol", 500}, {"dave", 400}},
         false},
        {"older changes only", {{"alpha", 300}, {"beta", 700}}, "alpha", 200, {{"alpha", 200}}, true},
        {"the same version", {{"alpha", 0}, {"beta", 700}}, "beta", 700, {{"alpha", 0}, {"beta", 700}}, true},
        {"a later change of this version's maker",
         {{"alpha", 0}, {"beta", 700}},
         "carol",
         800,
         {{"beta", 750}, {"carol", 800}},
         true},
        {"more hosts than a version names", {{"alpha", 0}, {"beta", 700}}, "h131", 1031, many, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Changes expected = row.mine;
        for (const auto& change : row.other) {
            if (!row.withHead && change.first == row.otherMaker && change.second == row.otherAt)
                continue;
            expected[change.first] = std::max(expected[change.first], change.second);
        }
        expected["beta"] = 700;
        while (static_cast<int>(expected.size()) > WZDBVersion::C_MaxIncludedHosts) {
            auto oldest = expected.end();
            for (auto it = expected.begin(); it != expected.end(); ++it)
                if (it->first != "beta" && (oldest == expected.end() || it->second < oldest->second))
                    oldest = it;
            expected.erase(oldest);
        }

        // Stamps in microseconds after the creation are the changes' keys.
        const WZDate mineStamp = C_Created + WZDuration(0, 0, 700);
        const WZDate otherStamp = C_Created + WZDuration(0, 0, static_cast<int>(row.otherAt));
        const WZDBVersion::Stamps mine{C_Created, mineStamp, shared("alpha")};
        const WZDBVersion::Stamps theirs{C_Created, otherStamp, shared("alpha")};
        WZDBVersion version = read_version("beta", mv_of(row.mine));
        const WZDBVersion other = read_version(row.otherMaker, mv_of(row.other));
        ASSERT_FALSE(version.included(mine).empty());
        ASSERT_FALSE(other.included(theirs).empty());
        EXPECT_EQ(version.join(mine, other, theirs, row.withHead), expected != row.mine);
        EXPECT_EQ(changes_of(marks_of(version, mine)["MV"]), expected);
    }
}

// A place is read only within the bounds the program makes its places in
// (a time from 0 to C_MaxPlaceAt microseconds after the creation, a count
// from 0 to C_MaxCount); outside them, or past what its numbers hold, it is
// no place. The next edit, made with a clock behind the place held, counts
// on from it; from a count at its bound it carries into the time, and at
// both bounds it stays there: no number ever overflows. The held version
// names the device and the clock that win every tie ("~~~~~~~~", the last
// year a date holds), as a forged copy would: the edit made after seeing it
// still comes later, also where it can only take the same place.
TEST(WZDBVersion, APlaceIsReadWithinItsBoundsAndTheNextEditNeverOverflows)
{
    const long long maxAt = WZDBVersion::C_MaxPlaceAt;
    const long long maxCount = WZDBVersion::C_MaxCount;
    const struct
    {
        const char* name;
        std::string at;
        std::string count;
        bool placed;
    } rows[] = {
        {"the start", "0", "0", true},
        {"before the creation", "-1", "0", false},
        {"the latest time", std::to_string(maxAt), "7", true},
        {"past it", std::to_string(maxAt + 1), "0", false},
        {"the largest int of 64 bits", "9223372036854775807", "0", false},
        {"past it", "9223372036854775808", "0", false},
        {"the largest count", "70000000", std::to_string(maxCount), true},
        {"the largest count, ahead of the next edit's clock", "90000000", std::to_string(maxCount), true},
        {"past it", "70000000", std::to_string(maxCount + 1), false},
        {"the largest int", "70000000", "2147483647", false},
        {"past it", "70000000", "2147483648", false},
        {"below 0", "70000000", "-1", false},
        {"the latest time and the largest count", std::to_string(maxAt), std::to_string(maxCount), true},
    };
    // Beta's version at 70 s, as created by alpha.
    const WZDate stamp = at(70);
    const WZDBVersion::Stamps stamps{C_Created, stamp, shared("alpha")};
    const WZDate lastDay(WZDate::C_MaxStoredYear, 365, 0, 0, WZDate::C_GMT);
    const std::string lastYear = wzdb_date_text(lastDay + WZDuration(86399));
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.at + "." + row.count);
        const std::string mv = "alpha:0,beta:70000000;" + row.at + "." + row.count + ".~~~~~~~~";
        const WZDBVersion version = read_version("beta", mv, "", lastYear);
        ASSERT_FALSE(version.made_at(stamps) < lastDay) << wzdb_date_text(version.made_at(stamps));
        EXPECT_EQ(version.has_place(stamps), row.placed);
        EXPECT_EQ(version.included(stamps).size(), row.placed ? 2u : 0u) << "a place no program makes is no mark";
        if (!row.placed)
            continue;
        // No further than its stamp, 70 s.
        const long long heldAt = std::min(std::stoll(row.at), 70000000LL);
        EXPECT_EQ(marks_of(version, stamps)["MV"],
                  "alpha:0,beta:70000000;" + std::to_string(heldAt) + "." + row.count + ".~~~~~~~~")
            << "written again as read";

        // Carol's edit, stamped at 80 s, her clock at 50 s: behind every
        // place here but the start.
        const WZDate carolStamp = at(80);
        const WZDBVersion made = version.next(stamps, carolStamp, at(50), at(50), "carol");
        const long long heldCount = std::stoll(row.count);
        long long expectAt = heldAt;
        long long expectCount = heldCount + 1;
        if (heldAt < 50000000) {
            expectAt = 50000000;
            expectCount = 0;
        } else if (heldCount == maxCount) {
            // Carried into the time, counted on: a count of 0 would be
            // taken for carol's clock, which lies behind it.
            expectAt = heldAt < maxAt ? heldAt + 1 : heldAt;
            expectCount = heldAt < maxAt ? 1 : maxCount;
        }
        const WZDBVersion::Stamps carol{C_Created, carolStamp, shared("alpha")};
        std::string place;
        changes_of(marks_of(made, carol)["MV"], &place);
        EXPECT_EQ(place.substr(0, place.rfind('.')), std::to_string(expectAt) + "." + std::to_string(expectCount));
        EXPECT_GT(made.compare_order(carol, version, stamps), 0) << "made after seeing it, it comes later";
        EXPECT_LT(version.compare_order(stamps, made, carol), 0);
        // So too as every device reads it from carol's copy.
        const WZDBVersion back = read_version("carol", marks_of(made, carol)["MV"]);
        EXPECT_GT(back.compare_order(carol, version, stamps), 0) << "read back, it still comes later";
        EXPECT_LT(version.compare_order(stamps, back, carol), 0);
    }
}

// A place of count 0 is taken straight from its maker's clock, which the
// version keeps (its stamp, or "MW"): it is never further ahead than that
// clock, since a bound only holds a place back. One that is was moved after
// the edit was made: it is read, and written back, at that clock, the same
// on every device. A place counted on from a place held (count above 0) may
// lie ahead of the clock, never past the version's stamp (stamped after the
// one it was counted on from): one further is read at the stamp. Each row:
// beta's version, its stamp at 70 s; carol's made apart at 90 s comes later
// unless beta's place is rightly past 90 s.
TEST(WZDBVersion, APlaceTakenFromAClockIsNeverAheadOfThatClock)
{
    const long long second = 1000000;
    const long long year = 365LL * 86400 * second;
    const struct
    {
        const char* name;
        long long at; // microseconds after the creation
        int count;
        long madeAt;    // "MW" in seconds after the creation; 0: none (the stamp, 70 s)
        long long read; // the place read
    } rows[] = {
        {"at its clock", 70 * second, 0, 0, 70 * second},
        {"behind it (a bound held it back)", 20 * second, 0, 0, 20 * second},
        {"a microsecond past it", 70 * second + 1, 0, 0, 70 * second},
        {"a year past it", 70 * second + year, 0, 0, 70 * second},
        {"at the clock it names, which is past its stamp", 100 * second, 0, 100, 70 * second},
        {"past the clock it names, which is past its stamp", 100 * second + year, 0, 100, 70 * second},
        {"behind the stamp, past the clock it names", 60 * second, 0, 50, 50 * second},
        {"counted on past the clock", 60 * second, 3, 20, 60 * second},
        {"counted on past its stamp", 70 * second + 1, 3, 20, 70 * second},
        {"counted on 3170 years past its stamp", 70 * second + 3170 * year, 1, 0, 70 * second},
    };
    const WZDate stamp = at(70);
    const WZDBVersion::Stamps stamps{C_Created, stamp, shared("alpha")};
    const WZDate carolStamp = at(90);
    const WZDBVersion::Stamps carol{C_Created, carolStamp, shared("alpha")};
    const WZDBVersion carols = read_version("carol", "alpha:0,carol:90000000;90000000.0.c");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string place = std::to_string(row.at) + "." + std::to_string(row.count) + ".b";
        const WZDBVersion version = read_version("beta", "alpha:0,beta:70000000;" + place, "",
                                                 row.madeAt != 0 ? wzdb_date_text(at(row.madeAt)) : "");
        ASSERT_TRUE(version.has_place(stamps));
        std::string written;
        changes_of(marks_of(version, stamps)["MV"], &written);
        EXPECT_EQ(written, std::to_string(row.read) + "." + std::to_string(row.count) + ".b");
        const bool betaLater = row.read > 90 * second || (row.read == 90 * second && row.count > 0);
        EXPECT_EQ(carols.compare_order(carol, version, stamps) > 0, !betaLater);
    }
}

// Alpha's version, stamped at 70 s, and beta's, stamped at 80 s, at one
// place, each claiming to include the other: a claim no two versions can
// both make honestly (a device names only changes it has seen). The claim
// that goes the less far past the other version comes later; two as far
// are left to the clocks ("MW": alpha's at 90 s). Then what is passed on:
// a change alpha's version claims past its own stamp (carol's, at 9e18) is
// taken over by a version made after it, or by a merge that keeps another
// over it, no further than that stamp.
TEST(WZDBVersion, OfTwoVersionsThatEachClaimTheOtherTheNearerClaimComesLater)
{
    const long long second = 1000000;
    const struct
    {
        const char* name;
        std::string alphaClaim; // alpha's of beta
        long long betaClaim;    // beta's of alpha
    } rows[] = {
        {"alpha claims a change of beta nobody made", "9000000000000000000", 70 * second},
        {"alpha claims beta's a second past it", std::to_string(81 * second), 70 * second},
        {"both claim the other exactly", std::to_string(80 * second), 70 * second},
        {"beta claims alpha's 5 s past it, alpha beta's 1 s past it", std::to_string(81 * second), 75 * second},
        {"both a second past the other", std::to_string(81 * second), 71 * second},
    };
    const WZDBVersion::Stamps alphaStamps{C_Created, at(70), shared("alpha")};
    const WZDBVersion::Stamps betaStamps{C_Created, at(80), shared("alpha")};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const WZDBVersion alpha = read_version("alpha", "alpha:70000000,beta:" + row.alphaClaim + ";60000000.5.a", "",
                                               wzdb_date_text(at(90)));
        const WZDBVersion beta = read_version("beta",
                                              "alpha:" + std::to_string(row.betaClaim) + ",beta:80000000;60000000.5.b");
        ASSERT_TRUE(alpha.includes(alphaStamps, beta, betaStamps));
        ASSERT_TRUE(beta.includes(betaStamps, alpha, alphaStamps));
        const long long alphaPast = std::min(std::stoll(row.alphaClaim), WZDBVersion::C_MaxPlaceAt) - 80 * second;
        const long long betaPast = row.betaClaim - 70 * second;
        const int expected = alphaPast == betaPast ? 1 : alphaPast < betaPast ? 1 : -1; // alpha's clock is later
        EXPECT_EQ(alpha.compare_order(alphaStamps, beta, betaStamps) > 0, expected > 0);
        EXPECT_EQ(beta.compare_order(betaStamps, alpha, alphaStamps) > 0, expected < 0);
    }

    const WZDBVersion claims = read_version("alpha", "alpha:70000000,carol:9000000000000000000;60000000.0.a");
    const auto carol_in = [](const WZDBVersion& version, const WZDBVersion::Stamps& stamps) {
        for (const auto& change : version.included(stamps))
            if (*change.first == "carol")
                return change.second;
        return -1LL;
    };
    const WZDBVersion::Stamps madeStamps{C_Created, at(80), shared("alpha")};
    const WZDBVersion made = claims.next(alphaStamps, at(80), at(80), at(80), "beta");
    EXPECT_EQ(carol_in(made, madeStamps), 70 * second) << "made after it";
    WZDBVersion kept = read_version("beta", "alpha:0,beta:80000000;100000000.0.b");
    ASSERT_TRUE(kept.join(betaStamps, claims, alphaStamps, /*withHead=*/false));
    EXPECT_EQ(carol_in(kept, betaStamps), 70 * second) << "kept over it";
}

// A version of an earlier build that knew no places: it wrote back what it
// held without its marks and named only its own change as included. Where
// it names the version met here as its base, it includes that one's change
// and all that one included; a version with a place, or made from another,
// takes nothing.
TEST(WZDBVersion, AnEarlierBuildsVersionIncludesWhatTheOneItWasMadeFromIncluded)
{
    // Ann's version at 500, with its place, made after carol's and bob's.
    const Changes anns{{"alpha", 0}, {"bob", 300}, {"carol", 400}, {"ann", 500}};
    const WZDate annStamp = C_Created + WZDuration(0, 0, 500);
    const WZDBVersion::Stamps annStamps{C_Created, annStamp, shared("alpha")};
    const WZDBVersion ann = read_version("ann", mv_of(anns) + ";500.0.a");
    ASSERT_TRUE(ann.has_place(annStamps));

    const std::string annBase = wzdb_date_text(annStamp);
    const std::string otherBase = wzdb_date_text(C_Created + WZDuration(0, 0, 450));
    const struct
    {
        const char* name;
        std::string base;
        std::string mv; // zed's at 600
        bool joins;
    } rows[] = {
        {"its own change named, made from ann's", annBase, "zed:600", true},
        {"nothing named, made from ann's", annBase, "", true},
        {"made from another version", otherBase, "zed:600", false},
        {"a version with a place", annBase, "zed:600;600.0.z", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const WZDate zedStamp = C_Created + WZDuration(0, 0, 600);
        const WZDBVersion::Stamps zedStamps{C_Created, zedStamp, shared("alpha")};
        WZDBVersion zed = read_version("zed", row.mv, row.base);
        const WZDBVersion before = zed;
        EXPECT_EQ(zed.gains_from(zedStamps, ann, annStamps), row.joins);
        EXPECT_EQ(zed.join_made_from(zedStamps, ann, annStamps), row.joins);
        Changes expected = row.joins ? anns : changes_of(marks_of(before, zedStamps)["MV"]);
        if (row.joins)
            expected["zed"] = 600;
        EXPECT_EQ(changes_of(marks_of(zed, zedStamps)["MV"]), expected);
        EXPECT_EQ(zed.includes(zedStamps, ann, annStamps), row.joins);
        EXPECT_FALSE(zed.gains_from(zedStamps, ann, annStamps)) << "joined once";
    }
}
