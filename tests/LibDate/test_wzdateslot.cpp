/*
 * Checks slots, which are pairs of a start and an end date, from their stored text through
 * merging, cutting and display to series of whole periods. The fixture builds times on 15 March
 * 2024, and a small helper writes a slot through its stream operator so that the text can be
 * compared or read back. Months and days count from zero in the date constructors. Merging,
 * intersecting and subtracting hand results back through reference arguments, and an empty result
 * is a zero-length slot whose position is checked too.
 */
#include "LibDate/date/wzdateslot.h"

#include "tests/LibDate/datefixture.h"

#include <sstream>

namespace {

// The fields are second, minute, hour, day, month, a five-digit year and a six-digit zone code.
// The clock time is in UTC, and the zone code is twice the offset in seconds, so 007200 is one
// hour east.
const char* const C_Start = "053010140202024007200"; // 15 March 2024 10:30:05 UTC, shown at UTC+1

std::string stored(const WZDateSlot& slot)
{
    std::ostringstream out;
    out << slot;
    return out.str();
}

} // namespace

class WZDateSlotTest : public DateFixture
{
protected:
    static WZDate at(int hour, int minute = 0) { return utc(2024, 2, 14, hour, minute); }
    static WZDateSlot slot(int fromHour, int fromMinute, int toHour, int toMinute)
    {
        // The true lets the constructor swap the ends if they come in reverse order.
        return WZDateSlot(at(fromHour, fromMinute), at(toHour, toMinute), true);
    }
};

TEST_F(WZDateSlotTest, StoredForm)
{
    // The constructor takes the wall clock of the zone: 11:30:05 one hour east is stored as
    // 10:30:05.
    const WZDate start(2024, 2, 14, 11, 30, 5, 0, 7200);
    // A slot of a single date ends in an ampersand instead of repeating the date.
    EXPECT_EQ(stored(WZDateSlot(start)), std::string(C_Start) + "&");
    WZDate other = start;
    other.set_timezone(0);
    // The same instant in another zone is still written out in full, since the short form would
    // lose the zone of the end.
    EXPECT_EQ(stored(WZDateSlot(start, other, false)), std::string(C_Start) + "=053010140202024000000");
    EXPECT_EQ(stored(WZDateSlot::C_Blank), "000000000009999000000&");

    const WZDateSlot samples[] = {
        WZDateSlot(start),
        WZDateSlot(start, start + WZDuration(0, 90, 5), false),
        WZDateSlot::C_Blank,
        WZDateSlot(WZDate::C_Blank, start, false),
    };
    for (const WZDateSlot& s : samples) {
        std::istringstream in(stored(s));
        WZDateSlot back;
        in >> back;
        EXPECT_FALSE(in.fail());
        EXPECT_EQ(back, s) << stored(s);
    }
}

TEST_F(WZDateSlotTest, ReadingTheSecondsForm)
{
    const WZDate start(2024, 2, 14, 11, 30, 5, 0, 7200);
    WZDateSlot s;
    std::istringstream plus(std::string(C_Start) + "+3600");
    plus >> s;
    EXPECT_EQ(s.m_start, start);
    EXPECT_EQ(s.m_end, start + WZDuration(3600));
    // A negative length makes the date that was read the end, and the start is placed 3600 seconds
    // before it.
    std::istringstream minus(std::string(C_Start) + "+-3600");
    minus >> s;
    EXPECT_EQ(s.m_start, start - WZDuration(3600));
    EXPECT_EQ(s.m_end, start);

    // No separator: the stream fails, the start is read, the end is kept.
    WZDateSlot kept(at(1), at(2), true);
    std::istringstream bad(std::string(C_Start) + "?");
    bad >> kept;
    EXPECT_TRUE(bad.fail());
    EXPECT_EQ(kept.m_start, start);
    EXPECT_EQ(kept.m_end, at(2));
    // Input that stops right after the start fails as well: even a single date needs its closing
    // separator.
    std::istringstream ended(C_Start);
    ended >> kept;
    EXPECT_TRUE(ended.fail());
}

TEST_F(WZDateSlotTest, ConstructionOrderAndState)
{
    const WZDateSlot swapped(at(12), at(10), true);
    EXPECT_EQ(swapped.m_start, at(10));
    const WZDateSlot unordered(at(12), at(10), false);
    EXPECT_EQ(unordered.m_start, at(12));
    // The invalid date counts as later than any ok date.
    const WZDateSlot invalidFirst(WZDate::C_Invalid, at(10), true);
    EXPECT_EQ(invalidFirst.m_start, at(10));
    EXPECT_TRUE(invalidFirst.m_end.is_invalid());
    EXPECT_FALSE(invalidFirst.is_ok());
    EXPECT_FALSE(WZDateSlot().is_ok());
    EXPECT_TRUE(WZDateSlot(WZDate::E_Zero).is_ok());

    // A blank start is replaced by the end, which leaves a zero-length slot at 09:00.
    WZDateSlot c(WZDate::C_Blank, at(9), false);
    c.correct();
    EXPECT_EQ(c.m_start, at(9));
    // The first date given to a default slot becomes both ends. Later dates move only the end they
    // pass, and a blank date changes nothing.
    WZDateSlot e;
    e.extend(at(10));
    EXPECT_EQ(e.m_start, at(10));
    EXPECT_EQ(e.m_end, at(10));
    e.extend(at(12));
    EXPECT_EQ(e.m_end, at(12));
    e.extend(at(8));
    EXPECT_EQ(e.m_start, at(8));
    EXPECT_EQ(e.m_end, at(12));
    e.extend(WZDate::C_Blank);
    EXPECT_EQ(e.m_end, at(12));
}

TEST_F(WZDateSlotTest, OverlapMergeAndIntersection)
{
    const WZDateSlot a = slot(10, 0, 11, 0);
    const WZDateSlot touching = slot(11, 0, 12, 0);
    // Touching slots do not intersect, yet they can be merged into one.
    EXPECT_FALSE(WZDateSlot::intersects(a, touching));
    WZDateSlot out;
    EXPECT_FALSE(WZDateSlot::intersection(a, touching, out));
    // Without an overlap the output is still written: a zero-length slot at the start of the first
    // argument.
    EXPECT_EQ(out, WZDateSlot(a.m_start));
    WZDateSlot m1 = a, m2 = touching;
    EXPECT_TRUE(WZDateSlot::merge(m1, m2, false));
    EXPECT_EQ(m1, slot(10, 0, 12, 0));

    EXPECT_TRUE(WZDateSlot::intersection(slot(10, 0, 12, 0), slot(11, 0, 13, 0), out));
    EXPECT_EQ(out, slot(11, 0, 12, 0));
    EXPECT_TRUE(WZDateSlot::intersection(slot(11, 0, 13, 0), slot(10, 0, 12, 0), out));
    EXPECT_EQ(out, slot(11, 0, 12, 0));

    // With the flag set the merged slot keeps the sum of both lengths: 60 plus 90 minutes from
    // 10:00 end at 12:30. The second slot collapses to zero length at the new end.
    WZDateSlot k1 = a, k2 = slot(10, 30, 12, 0);
    EXPECT_TRUE(WZDateSlot::merge(k1, k2, true));
    EXPECT_EQ(k1, slot(10, 0, 12, 30));
    EXPECT_EQ(k2, WZDateSlot(at(12, 30)));
    // Without the flag the overlap counts once, so the result ends at 12:00.
    WZDateSlot n1 = a, n2 = slot(10, 30, 12, 0);
    EXPECT_TRUE(WZDateSlot::merge(n1, n2, false));
    EXPECT_EQ(n1, slot(10, 0, 12, 0));
    EXPECT_EQ(n2, WZDateSlot(at(12)));
    WZDateSlot apart1 = a, apart2 = slot(13, 0, 14, 0);
    EXPECT_FALSE(WZDateSlot::merge(apart1, apart2, false));
    EXPECT_EQ(apart1, a);
}

TEST_F(WZDateSlotTest, Subtraction)
{
    // What remains lies in the slot itself, with a second remainder only when the cut splits it. A
    // cut over the start therefore leaves 11:00-18:00 in the slot and an empty remainder at 18:00.
    // A full cut leaves an empty slot at 10:00.
    const struct
    {
        const char* name;
        WZDateSlot a, cut;
        bool result;
        WZDateSlot left, removed, after;
    } cases[] = {
        {"a cut inside splits the slot", slot(10, 0, 18, 0), slot(12, 0, 13, 0), true, slot(10, 0, 12, 0),
         slot(12, 0, 13, 0), slot(13, 0, 18, 0)},
        {"a cut over the end", slot(10, 0, 18, 0), slot(17, 0, 19, 0), true, slot(10, 0, 17, 0), slot(17, 0, 18, 0),
         WZDateSlot(at(18))},
        {"a cut over the start", slot(10, 0, 18, 0), slot(9, 0, 11, 0), true, slot(11, 0, 18, 0), slot(10, 0, 11, 0),
         WZDateSlot(at(18))},
        {"a cut over the whole slot", slot(10, 0, 18, 0), slot(9, 0, 19, 0), true, WZDateSlot(at(10)),
         slot(10, 0, 18, 0), WZDateSlot(at(18))},
        {"a cut just after the end", slot(10, 0, 18, 0), slot(18, 0, 19, 0), false, slot(10, 0, 18, 0),
         WZDateSlot(at(18)), WZDateSlot(at(18))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs begin as default slots, so the checks also show that they are written when
        // nothing is cut.
        WZDateSlot a = c.a, removed, after;
        EXPECT_EQ(WZDateSlot::subtract(a, c.cut, removed, after), c.result);
        EXPECT_EQ(a, c.left);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(WZDateSlotTest, WideningContainmentAndPosition)
{
    EXPECT_EQ(WZDateSlot::expand(slot(10, 0, 11, 0), slot(9, 0, 12, 0)), slot(9, 0, 12, 0));
    EXPECT_EQ(WZDateSlot::expand(slot(10, 0, 11, 0), slot(10, 30, 10, 45)), slot(10, 0, 11, 0));
    // A blank start does not count as a bound, so the other slot's start is taken.
    EXPECT_EQ(WZDateSlot::expand(WZDateSlot(WZDate::C_Blank, at(11), false), slot(9, 0, 10, 0)).m_start, at(9));
    EXPECT_TRUE(slot(10, 0, 11, 0).within(at(10)));
    EXPECT_TRUE(slot(10, 0, 11, 0).within(at(11)));
    EXPECT_FALSE(slot(10, 0, 11, 0).within(at(11, 1)));
    // The result is the position as a fraction of the slot. It is not clamped, so 14:00 in a slot
    // from 10:00 to 12:00 gives 4 hours over 2, which is 2.0.
    EXPECT_DOUBLE_EQ(WZDateSlot::withinRange(at(10), slot(10, 0, 12, 0)), 0.0);
    EXPECT_DOUBLE_EQ(WZDateSlot::withinRange(at(12), slot(10, 0, 12, 0)), 1.0);
    EXPECT_DOUBLE_EQ(WZDateSlot::withinRange(at(11), slot(10, 0, 12, 0)), 0.5);
    EXPECT_DOUBLE_EQ(WZDateSlot::withinRange(at(14), slot(10, 0, 12, 0)), 2.0);
    // A zero-length slot gives 0.0, where a plain division would have a zero divisor.
    EXPECT_DOUBLE_EQ(WZDateSlot::withinRange(at(11), WZDateSlot(at(10))), 0.0);
    // The start decides the order, and the end is used when the starts are equal.
    EXPECT_TRUE(compare_wzdateslots(slot(10, 0, 11, 0), slot(10, 0, 12, 0)));
    EXPECT_TRUE(slot(9, 0, 13, 0) < slot(10, 0, 11, 0));
}

TEST_F(WZDateSlotTest, TextAndCompactForms)
{
    // The clock stands on 15 March 2024, so this format shows dates of today by their time alone.
    EXPECT_EQ(slot(8, 0, 9, 30).to_string("%C"), "08:00 to 09:30");
    EXPECT_EQ(slot(8, 0, 9, 30).to_string("%H:%M"), "08:00 to 09:30");
    // Within one day of another year: the end shows its time alone.
    EXPECT_EQ(WZDateSlot(utc(2023, 2, 14, 8), utc(2023, 2, 14, 9, 30), true).to_string("%C"),
              "Wed 15/03/23 08:00 to 09:30");
    EXPECT_EQ(WZDateSlot(utc(2023, 2, 14, 8), utc(2023, 2, 15, 9, 30), true).to_string("%C"),
              "Wed 15/03/23 08:00 to Thu 16/03/23 09:30");
    EXPECT_EQ(WZDateSlot(at(8)).to_string("%H"), "08");
    EXPECT_EQ(WZDateSlot(at(8), WZDate::C_Blank, false).to_string("%H"), "08");
    EXPECT_EQ(WZDateSlot(utc(2024, 2, 13, 8), at(9), true).to_string("%C"),
              "Thu  08:00 to 09:00"); // the end is today: its time alone

    // A slot within one day is written as a single date; a blank start is passed over in favour of
    // the end.
    EXPECT_EQ(slot(8, 0, 9, 30).to_compact_string(), "20240315");
    EXPECT_EQ(WZDateSlot(at(8), utc(2024, 2, 16), true).to_compact_string(), "2024031520240317");
    EXPECT_EQ(WZDateSlot(WZDate::C_Blank, at(8), false).to_compact_string(), "20240315");
    EXPECT_EQ(WZDateSlot::C_Blank.to_compact_string(), "");

    WZDateSlot s;
    EXPECT_TRUE(s.from_compact_string("20240315"));
    // Reading gives whole days, from 00:00:00 of the first to 23:59:59 of the last.
    EXPECT_EQ(s, WZDateSlot(utc(2024, 2, 14), utc(2024, 2, 14, 23, 59, 59), false));
    EXPECT_TRUE(s.from_compact_string("2024031520240317"));
    EXPECT_EQ(s, WZDateSlot(utc(2024, 2, 14), utc(2024, 2, 16, 23, 59, 59), false));
    // A second date of fewer than eight digits is ignored, and the slot covers the first day only.
    EXPECT_TRUE(s.from_compact_string("202403152024"));
    EXPECT_EQ(s.m_end, utc(2024, 2, 14, 23, 59, 59));
    EXPECT_FALSE(s.from_compact_string("2024031"));
    EXPECT_EQ(s.m_start, utc(2024, 2, 14));
    EXPECT_TRUE(s.from_compact_string("20240000")); // month and day 00 carry back
    // Month 00 is the December before, and day 00 the day before its first, which is 30 November
    // 2023.
    EXPECT_EQ(s.m_start, utc(2023, 10, 29));
    // A day the carry takes past the year 9999 would be written with a year
    // of five digits: it is not read, the slot stays as it was.
    for (const char* text : {"99988999", "99991232", "2024031599991299", "99991231"}) {
        SCOPED_TRACE(text);
        // Each text is read into a copy, so a refused text can be checked against the untouched
        // slot.
        WZDateSlot read = s;
        const bool taken = read.from_compact_string(text);
        EXPECT_EQ(std::string(text) == "99991231", taken);
        if (taken)
            EXPECT_EQ(read.to_compact_string(), text);
        else
            EXPECT_EQ(read, s);
    }
}

TEST_F(WZDateSlotTest, SeriesOfPeriods)
{
    // The last argument selects the period: 0 for days, 1 for weeks, 2 for months. The end is
    // exclusive, so midnight of 3 January adds no third day.
    const auto days = WZDateSlot::slot_series(utc(2024, 0, 0), utc(2024, 0, 2), 0);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0], WZDateSlot(utc(2024, 0, 0), utc(2024, 0, 0, 23, 59, 59), false));
    EXPECT_EQ(days[1], WZDateSlot(utc(2024, 0, 1), utc(2024, 0, 1, 23, 59, 59), false));

    // Periods are widened to whole ones: 15 January to 15 March gives all of January, February and
    // March.
    const auto months = WZDateSlot::slot_series(utc(2024, 0, 14), utc(2024, 2, 14), 2);
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[1], WZDateSlot(utc(2024, 1, 0), utc(2024, 1, 28, 23, 59, 59), false));
    EXPECT_EQ(months[2].m_end, utc(2024, 2, 30, 23, 59, 59));

    // Wednesday 10 January falls in the week from Sunday the 7th. The week that would begin on the
    // 21st starts at the end date and is left out.
    const auto weeks = WZDateSlot::slot_series(utc(2024, 0, 9), utc(2024, 0, 20), 1);
    ASSERT_EQ(weeks.size(), 2u);
    EXPECT_EQ(weeks[0].m_start, utc(2024, 0, 6));
    EXPECT_EQ(weeks[1].m_end, utc(2024, 0, 19, 23, 59, 59));

    // An unknown period gives an empty series.
    EXPECT_TRUE(WZDateSlot::slot_series(utc(2024, 0, 0), utc(2024, 1, 0), 3).empty());
    // The microsecond of the start stays in every date.
    const auto micro = WZDateSlot::slot_series(utc(2024, 0, 0, 5, 0, 0, 7), utc(2024, 0, 1), 0);
    ASSERT_EQ(micro.size(), 1u);
    EXPECT_EQ(micro[0].m_end.get_microsecond(), 7);
}
