// A rule fitted to an example occurrence (the recurrence editor's seed):
// its times of day, days and other end, and the check that tells whether
// the fit would change anything.
#include "LibDate/date/wzdateslot.h"
#include "LibDate/date/wzduration.h"
#include "tests/LibDate/repeattest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs one table of rules through apply_seed_slot twice, first as a check and then as the real
// fit, on the same copy of the row's rule. A small lambda builds the rules from a type, times,
// days and an optional config, whose range capability decides what kind of end the fit gives.
// After the fit the loop compares times, days and end with the row, and asks the check again where
// a fit was made. Times of day are durations counted from midnight.
const long C_Hour = 3600;
const WZDuration C_Nine(9 * C_Hour);
const WZDuration C_Five(17 * C_Hour);
const WZDuration C_SevenFortyFive(7 * C_Hour + 45 * 60);
const WZDuration C_EightFifteen(8 * C_Hour + 15 * 60);

} // namespace

TEST_F(RepeatTest, ASeedSlotFitsTheTimesDaysAndEndAndTheCheckSaysWhetherItWould)
{
    // Friday 15 March 2024 from 07:45 to 08:15.
    const WZDateSlot seed(utc(2024, 2, 14, 7, 45), utc(2024, 2, 14, 8, 15), false);
    // The range says on which side of the due date the other end lies. With the after range the
    // due date is the seed's start, 07:45, and the end is kept as a length. With the before range
    // the due date is the seed's end, 08:15, and 07:45 becomes the other end.
    const WeekdayConfig after(WZDateRepeat::encode_capability(WZDateRepeat::E_RangeAfter, WZDateRepeat::E_LevelTime));
    const WeekdayConfig before(WZDateRepeat::encode_capability(WZDateRepeat::E_RangeBefore, WZDateRepeat::E_LevelTime));
    const auto make = [](WZDateRepeat::E_RepeatType type, std::vector<WZDuration> at, std::vector<int> days,
                         const WZRepeatConfig* config) {
        WZDateRepeat r;
        r.set_type(type);
        r.set_at_times(at);
        r.set_days(days);
        // A rule without a config has no range to fit, so those rows expect the end to stay
        // E_OffsetLastRepeat whatever the seed's length.
        if (config != nullptr) {
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // this lambda has to return a rule.
            EXPECT_EQ(r.initialise(config), WZErrC_ok);
        }
        return r;
    };
    const struct
    {
        const char* name;
        WZDateRepeat rule;
        WZDateSlot seed;
        // The two answers can differ. A daily rule already at 07:45 gives false here but true from
        // the fit: it can be fitted, yet stays the same. Filling an empty list does not count as a
        // change either, so the monthly row expects false although the fit gives it 07:45 and day
        // 14.
        bool wouldChange; // the check's answer
        bool fitted;      // the fit's answer
        // In the fitted rows a single time or an empty list becomes the seed's time, while two
        // times are kept. The weekly row therefore keeps 09:00 and 17:00 and changes only its day,
        // from 1 to 5 for Friday.
        std::vector<WZDuration> at;
        std::vector<int> days;
        WZDateRepeat::E_OffsetType end;
        // A length for E_OffsetDuration, here 08:15 less 07:45 or 1800 seconds, but a time of day
        // for E_OffsetTime, here 07:45 or 27900 seconds.
        long endSeconds;
        int endDays;
    } rows[] = {
        {"daily at 09:00 moves to the seed's time",
         make(WZDateRepeat::E_Days, {C_Nine}, {}, nullptr),
         seed,
         true,
         true,
         {C_SevenFortyFive},
         {},
         WZDateRepeat::E_OffsetLastRepeat,
         0,
         0},
        {"daily already at the seed's time",
         make(WZDateRepeat::E_Days, {C_SevenFortyFive}, {}, nullptr),
         seed,
         false,
         true,
         {C_SevenFortyFive},
         {},
         WZDateRepeat::E_OffsetLastRepeat,
         0,
         0},
        {"daily with two times is left alone",
         make(WZDateRepeat::E_Days, {C_Nine, C_Five}, {}, nullptr),
         seed,
         false,
         false,
         {C_Nine, C_Five},
         {},
         WZDateRepeat::E_OffsetLastRepeat,
         0,
         0},
        {"weekly on Monday with two times gets the seed's Friday",
         make(WZDateRepeat::E_Weeks, {C_Nine, C_Five}, {1}, nullptr),
         seed,
         true,
         true,
         {C_Nine, C_Five},
         {5},
         WZDateRepeat::E_OffsetLastRepeat,
         0,
         0},
        {"monthly gets the day of the month from 0",
         make(WZDateRepeat::E_Months, {}, {}, nullptr),
         seed,
         false,
         true,
         {C_SevenFortyFive},
         {14},
         WZDateRepeat::E_OffsetLastRepeat,
         0,
         0},
        {"yearly gets the year day",
         make(WZDateRepeat::E_Years, {}, {20}, nullptr),
         seed,
         true,
         true,
         {C_SevenFortyFive},
         {WZDateRepeat::to_yearday(14, 2)},
         WZDateRepeat::E_OffsetLastRepeat,
         0,
         0},
        {"after the start: the seed's length as the duration",
         make(WZDateRepeat::E_Days, {C_Nine}, {}, &after),
         seed,
         true,
         true,
         {C_SevenFortyFive},
         {},
         WZDateRepeat::E_OffsetDuration,
         30 * 60,
         0},
        {"before the end: due at the end, the start as a time of day",
         make(WZDateRepeat::E_Days, {C_Nine}, {}, &before),
         seed,
         true,
         true,
         {C_EightFifteen},
         {},
         WZDateRepeat::E_OffsetTime,
         7 * C_Hour + 45 * 60,
         0},
        {"after the start with no end to the seed: no end",
         make(WZDateRepeat::E_Days, {C_SevenFortyFive}, {}, &after),
         WZDateSlot(utc(2024, 2, 14, 7, 45), WZDate(WZDate::E_Blank), false),
         false,
         true,
         {C_SevenFortyFive},
         {},
         WZDateRepeat::E_OffsetNone,
         0,
         0},
        {"a seed without a date changes nothing",
         make(WZDateRepeat::E_Days, {C_Nine}, {}, nullptr),
         WZDateSlot(),
         false,
         false,
         {C_Nine},
         {},
         WZDateRepeat::E_OffsetLastRepeat,
         0,
         0},
        {"a rule the user repeats by choice is not fitted",
         make(WZDateRepeat::E_Choice, {}, {}, nullptr),
         seed,
         false,
         false,
         {},
         {},
         WZDateRepeat::E_OffsetLastRepeat,
         0,
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateRepeat rule = row.rule;
        EXPECT_EQ(rule.apply_seed_slot(row.seed, /*checkOnly=*/true), row.wouldChange);
        // Compares the stored text, so a member that to_string leaves out for the rule's type or
        // range is not covered by this line.
        EXPECT_EQ(rule.to_string(), row.rule.to_string()) << "the check changes nothing";
        EXPECT_EQ(rule.apply_seed_slot(row.seed, /*checkOnly=*/false), row.fitted);
        EXPECT_EQ(rule.get_at_times(), row.at);
        EXPECT_EQ(rule.get_days(), row.days);
        WZDuration length;
        // Starts at a value no row expects, so the comparison with endDays also proves that
        // get_offset_details wrote it.
        int days = -1;
        EXPECT_EQ(rule.get_offset_details(length, days), row.end);
        EXPECT_EQ(length.get_as_seconds(), row.endSeconds);
        EXPECT_EQ(days, row.endDays);
        // Fitted once, the same seed would change nothing more.
        if (row.fitted) {
            EXPECT_FALSE(rule.apply_seed_slot(row.seed, true));
        }
    }
}
