// Date sets: ordering and merging, the stored form, subtraction, queries,
// time arithmetic; date-set groups; date tables and time series.
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzerror.h"
#include "LibDate/dateset/wzdateset.h"
#include "LibDate/dateset/wzdatesetgroup.h"
#include "LibDate/dateset/wzdatetable.h"
#include "LibDate/dateset/wztimeseries.h"
#include "tests/LibDate/datefixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Slots built here fall on one day, so sets can be compared by clock times and ids alone. Months
// and days count from zero in the date helpers, hence the arguments 2 and 3 for the fourth of
// March.
class DateSetTest : public DateFixture
{
protected:
    // 4 March 2024 at a time of day.
    static WZDate at(int hour, int minute = 0) { return utc(2024, 2, 3, hour, minute); }
    static WZDateSlot slot(int fromHour, int fromMinute, int toHour, int toMinute)
    {
        // The false keeps the two ends in the order given, so a reversed pair would stay reversed.
        return WZDateSlot(at(fromHour, fromMinute), at(toHour, toMinute), false);
    }
    // "hh:mm-hh:mm/id" per entry, in order.
    static std::string text(const WZDateSet& set)
    {
        std::string out;
        // Entries are listed in the set's own order, so comparing this text also checks the
        // sorting. Dates and seconds are left out, and differences there go unnoticed.
        for (int i = 0; i < set.size(); ++i)
            out += (i ? " " : "") + set[i].m_date.get_start().to_string("%H:%M") + "-"
                   + set[i].m_date.get_end().to_string("%H:%M") + "/" + std::to_string(set[i].m_id);
        return out;
    }
};
} // namespace

// Slots of the same id join when they overlap or merely touch, slots of different ids may overlap
// freely, and the set stays sorted by start.
TEST_F(DateSetTest, AddingMergesSlotsOfOneIdOnly)
{
    WZDateSet set;
    set.add(slot(13, 0, 14, 0), 1);
    set.add(slot(9, 0, 10, 0), 1);
    set.add(slot(9, 30, 11, 0), 2);
    // Touches 09:00-10:00 of id 1 at 10:00, so the two become 09:00-12:00. The slot of id 2
    // overlaps both and stays as it is.
    set.add(slot(10, 0, 12, 0), 1);
    EXPECT_EQ(text(set), "09:00-12:00/1 09:30-11:00/2 13:00-14:00/1");
    // Closes the gap between the two entries of id 1, which must collapse into one 09:00-14:00
    // instead of leaving neighbours that touch.
    set.add(slot(12, 0, 13, 0), 1);
    EXPECT_EQ(text(set), "09:00-14:00/1 09:30-11:00/2");
    // Durations add up per entry, so time shared by two ids counts twice: 5 hours for id 1 plus 90
    // minutes for id 2.
    EXPECT_EQ(set.duration(), WZDuration(5 * 3600 + 90 * 60));
    // The end of an entry still matches; one minute later does not.
    EXPECT_TRUE(set.match(at(14)));
    EXPECT_FALSE(set.match(at(14, 1)));

    WZDateSet kept;
    // With this flag a merge preserves the total time: two overlapping slots of an hour become two
    // hours from the earlier start, so the end is 11:00 and not 10:30.
    kept.set_keepduration(true);
    kept.add(slot(9, 0, 10, 0), 1);
    kept.add(slot(9, 30, 10, 30), 1);
    EXPECT_EQ(text(kept), "09:00-11:00/1");

    WZDateSet bulk;
    bulk.bulk_add(slot(11, 0, 12, 0), 4);
    bulk.bulk_add(slot(9, 0, 11, 0), 4);
    // Bulk entries are not visible until finish_bulk_add has sorted and merged them, so code that
    // reads the set must call it first.
    EXPECT_EQ(bulk.size(), 0);
    ASSERT_EQ(bulk.finish_bulk_add(), WZErrC_ok);
    EXPECT_EQ(text(bulk), "09:00-12:00/4");
}

TEST_F(DateSetTest, MergingDependsOnWhichSlotsShareAnIdNotOnTheIdValues)
{
    // The same slots under dense ids and under ids scattered over the
    // whole int range (negative and extreme ones too) merge alike.
    struct Row
    {
        const char* name;
        std::vector<int> ids;
        std::string expected;
    };
    // Entries are expected in order of start, not of id: in the last row INT_MAX comes before
    // INT_MIN because its slot begins at 09:00.
    const std::vector<Row> rows = {
        {"dense", {0, 1, 2}, "09:00-12:00/0 09:30-11:00/1 09:45-10:15/2 13:00-14:00/0"},
        {"scattered",
         {-5, 2000000000, INT_MIN},
         "09:00-12:00/-5 09:30-11:00/2000000000 09:45-10:15/" + std::to_string(INT_MIN) + " 13:00-14:00/-5"},
        {"extremes",
         {INT_MAX, INT_MIN, 7},
         "09:00-12:00/" + std::to_string(INT_MAX) + " 09:30-11:00/" + std::to_string(INT_MIN)
             + " 09:45-10:15/7 13:00-14:00/" + std::to_string(INT_MAX)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateSet bulk;
        // The slots arrive out of order with their ids interleaved. The first id must join
        // 09:00-10:00 with 10:00-12:00 and keep 13:00-14:00 apart, the second must join at 10:00,
        // and the third has nothing to join.
        bulk.bulk_add(slot(13, 0, 14, 0), row.ids[0]);
        bulk.bulk_add(slot(10, 0, 12, 0), row.ids[0]);
        bulk.bulk_add(slot(9, 30, 10, 0), row.ids[1]);
        bulk.bulk_add(slot(9, 0, 10, 0), row.ids[0]);
        bulk.bulk_add(slot(10, 0, 11, 0), row.ids[1]);
        bulk.bulk_add(slot(9, 45, 10, 15), row.ids[2]);
        ASSERT_EQ(bulk.finish_bulk_add(), WZErrC_ok);
        EXPECT_EQ(text(bulk), row.expected);
        WZDateSet added;
        added.add(slot(13, 0, 14, 0), row.ids[0]);
        // Adding a whole set must end in the same result as the bulk load. The slot 13:00-14:00 is
        // in both sets, and the duplicate has to merge into one entry.
        added.add(bulk);
        EXPECT_EQ(text(added), row.expected);
    }
}

TEST_F(DateSetTest, StoredSetReadsBackAndIsMadeByName)
{
    WZDateSet set;
    set.add(slot(9, 0, 10, 30), 7);
    // A zero-length entry with a negative id has to survive storing and reading as well.
    set.add(slot(8, 0, 8, 0), -3);
    set.add(slot(11, 0, 12, 0), 7);
    std::string stored;
    ASSERT_EQ(set.object_to_string(stored, 0), WZErrC_ok);
    // A date is written as two digits each for second, minute, hour, day and month, then five for
    // the year and six for the zone. Day and month count from zero, so 4 March appears as 03 and
    // 02.
    EXPECT_NE(stored.find("000009030202024000000=003010030202024000000=7"), std::string::npos) << stored;
    WZObject* read = nullptr;
    ASSERT_EQ(WZObject::object_from_string(stored, read, 0), WZErrC_ok);
    // The created object belongs to the caller, so it is put under an owner before the next
    // assertion can leave the test.
    std::unique_ptr<WZObject> owner(read);
    ASSERT_NE(dynamic_cast<WZDateSet*>(read), nullptr);
    EXPECT_EQ(*dynamic_cast<WZDateSet*>(read), set);
    std::string again;
    EXPECT_FALSE(iswzwarn(read->object_to_string(again, 0)));
    EXPECT_EQ(again, stored);

    // A damaged line keeps what it read; reading the entry form fails on a
    // missing id.
    WZDateSetEntry entry;
    std::istringstream in("000009030202024000000=003010030202024000000");
    in >> entry;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(entry.m_id, -1);
    // After a plus sign the end is given in seconds from the start: 09:00 plus 5400 seconds is
    // 10:30.
    std::istringstream seconds("000009030202024000000+5400=12");
    seconds >> entry;
    EXPECT_EQ(entry.m_date.get_end(), at(10, 30));
    EXPECT_EQ(entry.m_id, 12);
}

TEST_F(DateSetTest, SubtractingCutsTheIdsAsked)
{
    // The id -1 cuts entries of every id, another value only its own. Each row starts from
    // 09:00-12:00/3 and 09:30-10:30/5; a cut strictly inside an entry leaves two pieces, and the
    // second is sorted in by its new start.
    struct Row
    {
        const char* name;
        WZDateSlot cut;
        int id;
        const char* left;
    } rows[] = {
        {"strictly inside", slot(10, 0, 11, 0), 3, "09:00-10:00/3 09:30-10:30/5 11:00-12:00/3"},
        {"only touching", slot(12, 0, 13, 0), 3, "09:00-12:00/3 09:30-10:30/5"},
        {"another id", slot(10, 0, 11, 0), 4, "09:00-12:00/3 09:30-10:30/5"},
        {"every id", slot(10, 0, 11, 0), -1, "09:00-10:00/3 09:30-10:00/5 11:00-12:00/3"},
        // The last entry ends at 10:30; the longer entry of id 3 reaches on.
        {"past the last entry's end", slot(11, 0, 11, 30), -1, "09:00-11:00/3 09:30-10:30/5 11:30-12:00/3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateSet set;
        set.add(slot(9, 0, 12, 0), 3);
        set.add(slot(9, 30, 10, 30), 5);
        set.subtract(row.cut, row.id);
        EXPECT_EQ(text(set), row.left);
    }

    WZDateSet single;
    single.add(slot(9, 0, 10, 0), 1);
    single.subtract(slot(8, 0, 11, 0), -1);
    // An entry covered by the cut is not dropped. It shrinks to zero length at its own start, so
    // the set still holds one entry.
    EXPECT_EQ(text(single), "09:00-09:00/1");

    WZDateSet set;
    set.add(slot(9, 0, 12, 0), 3);
    set.add(slot(9, 30, 10, 30), 5);
    WZDateSet cuts;
    cuts.add(slot(11, 0, 11, 30), 3);
    cuts.add(slot(9, 45, 10, 0), 5);
    // Each cut applies to its own id only: 09:45-10:00 of id 5 also lies within the entry of id 3,
    // which stays whole there.
    set.subtract(cuts);
    EXPECT_EQ(text(set), "09:00-11:00/3 09:30-09:45/5 10:00-10:30/5 11:30-12:00/3");
}

TEST_F(DateSetTest, QueriesSeeEveryEntryThatMeetsTheRange)
{
    WZDateSet set;
    set.add(slot(9, 0, 12, 0), 3);
    set.add(slot(9, 30, 10, 30), 5);
    // The entry of id 3 starts first but ends last. Entries are sorted by start, so a search
    // cannot take the last entry's end as the end of the set.
    EXPECT_TRUE(set.has_range(slot(11, 0, 11, 30), 3));
    EXPECT_FALSE(set.has_range(slot(11, 0, 11, 30), 5));
    // A default slot means no limit in time, which turns the question into whether the id occurs
    // at all.
    EXPECT_TRUE(set.has_range(WZDateSlot(), 5));
    EXPECT_FALSE(set.has_range(WZDateSlot(), 6));

    // Only the overlap counts. For 10:00-10:30 each id contributes 1800 seconds, so the id -1
    // gives 3600, while a range that just touches 12:00 gives 0.
    struct Row
    {
        const char* name;
        WZDateSlot range;
        int id;
        long seconds;
    } rows[] = {
        {"touching adds nothing", slot(12, 0, 13, 0), 3, 0},
        {"half an hour of one id", slot(10, 0, 10, 30), 5, 1800},
        {"both ids", slot(10, 0, 10, 30), -1, 3600},
        {"no range is the whole id", WZDateSlot(), 3, 3 * 3600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(set.query_range(row.range, row.id), WZDuration(row.seconds));
    }
    WZDateSet out;
    EXPECT_TRUE(set.query_range(slot(10, 0, 11, 0), out));
    // The result holds the clipped pieces: an hour of id 3 and the half hour of id 5 up to 10:30.
    EXPECT_EQ(out.duration(), WZDuration(3600 + 1800));
    EXPECT_FALSE(set.query_range(slot(13, 0, 14, 0), out));
}

TEST_F(DateSetTest, TimeArithmeticWalksTheEntries)
{
    WZDateSet set;
    set.add(slot(9, 0, 10, 0), 1);
    set.add(slot(13, 0, 15, 0), 1);
    // Only time inside entries is counted: the first hour is used up at 10:00, the second runs
    // from 13:00 to 14:00.
    EXPECT_EQ(set.time_after(WZDuration(2 * 3600)), at(14));
    // Asking for more than the three hours available stops at the end of the last entry.
    EXPECT_EQ(set.time_after(WZDuration(9 * 3600)), at(15));
    EXPECT_EQ(set.time_after(at(9, 30), WZDuration(3600)), at(13, 30));
    // With a given start a shortfall ends differently: only one hour is left after 14:00, so the
    // start itself comes back.
    EXPECT_EQ(set.time_after(at(14), WZDuration(3 * 3600)), at(14));
    EXPECT_EQ(set.time_before(at(16), WZDuration(2 * 3600)), at(13));
    EXPECT_EQ(set.time_before(at(16), WZDuration(3 * 3600)), at(9));
    EXPECT_FALSE(WZDateSet().time_after(WZDuration(60)).is_ok());

    // A blank limit is open. With a start, time is taken forwards; with only an end, backwards
    // from it, so 9000 seconds before 15:00 are the two afternoon hours plus 09:30-10:00. An
    // invalid start takes nothing and leaves the set as it was.
    struct Row
    {
        const char* name;
        WZDate from;
        WZDate to;
        bool fromEnd;
        long wanted;
        const char* taken;
        const char* left;
    } rows[] = {
        {"forward from 09:30", at(9, 30), WZDateUtils::blank_date(), false, 5400, "09:30-10:00/1 13:00-14:00/1",
         "09:00-09:30/1 14:00-15:00/1"},
        {"forward up to 13:30", at(9, 30), at(13, 30), false, 5400, "09:30-10:00/1 13:00-13:30/1",
         "09:00-09:30/1 13:30-15:00/1"},
        {"backward from 15:00", WZDateUtils::blank_date(), at(15), false, 9000, "09:30-10:00/1 13:00-15:00/1",
         "09:00-09:30/1"},
        {"backward with an invalid start", WZDateUtils::invalid_date(), at(15), false, 3600, "",
         "09:00-10:00/1 13:00-15:00/1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateSet work(set);
        WZDateSet out;
        // The call moves time out of the working set into the result, so each row needs its own
        // copy. The amount returned can be less than wanted: between 09:30 and 13:30 there are
        // only 3600 of the 5400 seconds.
        const WZDuration taken = work.allocate(out, WZDuration(row.wanted), row.from, row.to, row.fromEnd);
        EXPECT_EQ(text(out), row.taken);
        EXPECT_EQ(text(work), row.left);
        EXPECT_EQ(taken, out.duration());
    }

    // A forward walk from past the last entry's end still finds an earlier,
    // longer entry of another id.
    WZDateSet mixed;
    mixed.add(slot(9, 0, 12, 0), 3);
    mixed.add(slot(9, 30, 10, 0), 5);
    WZDateSet out;
    EXPECT_EQ(mixed.allocate(out, WZDuration(1800), at(11), WZDateUtils::blank_date(), false), WZDuration(1800));
    EXPECT_EQ(text(out), "11:00-11:30/3");
}

TEST_F(DateSetTest, GroupsFillAndCutTheirSets)
{
    WZDateSetGroup group;
    group.add(slot(9, 0, 10, 0), 1, "A", false);
    group.add(slot(9, 30, 9, 45), 2, "A", false);
    // The true makes this a bulk add: set B exists at once but stays empty until finish_bulk_add.
    group.add(slot(13, 0, 14, 0), 1, "B", true);
    EXPECT_EQ(group.get_ndatesets(), 2);
    EXPECT_EQ(group.get_dateset_name_by_index(1), "B");
    // An index out of range gives an empty name, whereas an unknown set name gives a null pointer
    // that callers must check for.
    EXPECT_EQ(group.get_dateset_name_by_index(2), "");
    EXPECT_EQ(group.get_dateset_name_by_index(-1), "");
    EXPECT_EQ(group.get_dateset("C"), nullptr);
    EXPECT_EQ(group.get_dateset("B")->size(), 0);
    ASSERT_EQ(group.finish_bulk_add(), WZErrC_ok);
    EXPECT_EQ(group.get_start(), at(13));
    EXPECT_EQ(group.get_end(), at(14));
    WZDateSet combined;
    group.get_combined(combined);
    EXPECT_EQ(text(combined), "09:00-10:00/1 09:30-09:45/2 13:00-14:00/1");
    // This form names no id, so both entries of A lose the part before 09:40.
    group.subtract(slot(9, 0, 9, 40));
    EXPECT_EQ(text(*group.get_dateset("A")), "09:40-10:00/1 09:40-09:45/2");

    WZDateSetGroup renamed;
    WZDateSetGroup same;
    for (WZDateSetGroup* filled : {&renamed, &same}) {
        const bool other = filled == &renamed;
        filled->add(slot(9, 40, 10, 0), 1, other ? "X" : "A", false);
        filled->add(slot(13, 0, 14, 0), 1, other ? "Y" : "B", false);
    }
    // Equality compares the sets and not their names. The first group differs because its set A
    // still holds 09:40-09:45 of id 2.
    EXPECT_TRUE(renamed == same);
    EXPECT_FALSE(renamed == group);
    const WZDateSetGroup copy(renamed);
    EXPECT_TRUE(copy == renamed);
    EXPECT_EQ(copy.get_dateset_name_by_index(0), "X");
}

TEST_F(DateSetTest, TableFindsColumnsByDateAndRowsById)
{
    std::vector<WZDateSlot> days;
    for (int d = 0; d < 7; ++d)
        days.push_back(WZDateSlot(utc(2024, 2, d), WZDateUtils::end_day(utc(2024, 2, d)), false));
    WZDateTable table;
    table.initialise(days, {10, 20});
    // Rows follow the order of the ids passed in. Positions outside the table read as id -1 and
    // value 0.0.
    EXPECT_EQ(table.get_row_for_id(20), 1);
    EXPECT_EQ(table.get_id_for_row(2), -1);
    EXPECT_EQ(table.get_value(7, 0), 0.0);
    // A column of -1 must be ignored; equality with a fresh table shows that no cell was written.
    table.set(-1, 0, 5);
    EXPECT_EQ(table, [&] {
        WZDateTable fresh;
        fresh.initialise(days, {10, 20});
        return fresh;
    }());
    // Values accumulate, so two calls give 5.0. Dates that have no column, here a blank one and 29
    // February, are dropped.
    table.add(utc(2024, 2, 3, 12), 1, 2.5);
    table.add(utc(2024, 2, 3, 12), 1, 2.5);
    table.add(WZDateUtils::blank_date(), 1, 2.5);
    table.add(utc(2024, 1, 28), 1, 2.5);
    EXPECT_EQ(table.get_value(3, 1), 5.0);
    EXPECT_EQ(table.date_index(utc(2024, 2, 0)), 0);
    EXPECT_EQ(table.date_index(WZDateUtils::end_day(utc(2024, 2, 6))), 6);
    // Both ends of a column belong to it, but a single microsecond beyond them is already outside.
    EXPECT_EQ(table.date_index(utc(2024, 2, 0) - WZDuration(0, 0, 1)), -1);
    EXPECT_EQ(table.date_index(WZDateUtils::end_day(utc(2024, 2, 6)) + WZDuration(0, 0, 1)), -1);

    // The remembered lookup follows the table's ids.
    table.initialise(days, {20, 10});
    EXPECT_EQ(table.get_row_for_id(20), 0);
    WZDateTable other;
    other.initialise(days, {30, 20});
    EXPECT_EQ(other.get_row_for_id(20), 1);
    // Id 20 has just been looked up as row 1 here, and assignment must not leave that answer
    // behind.
    other = table;
    EXPECT_EQ(other.get_row_for_id(20), 0);
    table.set_for_id(utc(2024, 2, 1), 10, 4);
    EXPECT_EQ(table.get_value(1, 1), 4.0);

    // Gaps between columns and far dates end the search.
    WZDateTable gaps;
    gaps.initialise({days[0], days[3], days[6]}, {1});
    EXPECT_EQ(gaps.date_index(utc(2024, 2, 1, 12)), -1);
    EXPECT_EQ(gaps.date_index(utc(2024, 2, 3, 12)), 1);
    WZDateTable huge;
    // Columns need be neither evenly spaced nor equally long: the first lies some eleven thousand
    // years before the second.
    huge.initialise({WZDateSlot(utc(-9000, 0, 0), utc(-9000, 0, 1), false), days[0]}, {1});
    EXPECT_EQ(huge.date_index(utc(2024, 2, 0, 6)), 1);
}

TEST_F(DateSetTest, SeriesSortsByDateWithBlankDatesLast)
{
    WZTimeSeries series;
    series.add_point(utc(2024, 4, 2), 3, WZId(3, -1, -1), false);
    series.add_point(WZDateUtils::blank_date(), 9, WZId(9, -1, -1), false);
    series.add_point(utc(2024, 4, 0), 1, WZId(1, -1, -1), false);
    series.add_point(utc(2024, 4, 1), 2, WZId(2, -1, -1), false);
    // Points stay in insertion order until complete sorts them. The values serve as labels for the
    // expected order.
    EXPECT_EQ(series[0].m_value, 3);
    EXPECT_EQ(series.complete(), WZErrC_ok);
    std::vector<double> order;
    for (const WZTimeSeriesPoint& point : series)
        order.push_back(point.m_value);
    EXPECT_EQ(order, (std::vector<double>{1, 2, 3, 9}));
    EXPECT_EQ(series[4], WZTimeSeriesPoint::C_Empty);
    EXPECT_EQ(series[-1], WZTimeSeriesPoint::C_Empty);
    // NaN is unequal to itself, and the comparison of points keeps that rule.
    WZTimeSeriesPoint nan(utc(2024, 4, 0), std::nan(""), WZId());
    EXPECT_FALSE(nan == nan);
}

TEST_F(DateSetTest, MutatedEntryLinesOnlyWarn)
{
    WZDateSet set;
    set.add(slot(9, 0, 10, 30), 7);
    set.add(slot(8, 0, 8, 0), -3);
    set.add(WZDateSlot(at(11).operator+(WZDuration(0, 0, 250000)), at(12), false), 2);
    std::string stored;
    EXPECT_FALSE(iswzwarn(set.object_to_string(stored, 0)));
    const char alphabet[] = "0123456789=&+- ";
    // Only the entry lines are damaged, not the class line.
    const size_t first = stored.find('\n') + 1;
    // The fixed seed repeats the same sequence of random numbers, so a failure can be reproduced.
    std::mt19937 random(120);
    get_wzerror()->set_stream(nullptr, WZErrSeverityWarning);
    get_wzerror()->set_stream(nullptr, WZErrSeverityError);
    for (int round = 0; round < 1000; ++round) {
        std::string text = stored;
        for (int edits = std::uniform_int_distribution<int>(1, 3)(random); edits > 0; --edits) {
            // Both bounds are inclusive, so the last character of the text is spared. A newline
            // that is hit stays, which keeps the number of lines unchanged.
            const size_t at = std::uniform_int_distribution<size_t>(first, text.size() - 2)(random);
            if (text[at] == '\n')
                continue;
            // The size of the array includes its terminating null, so the last usable index is the
            // size minus 2.
            text[at] = alphabet[std::uniform_int_distribution<size_t>(0, sizeof(alphabet) - 2)(random)];
        }
        SCOPED_TRACE(text);
        WZObject* read = nullptr;
        int value = WZErrC_ok;
        try {
            value = WZObject::object_from_string(text, read, 0);
        } catch (WZErrDetails&) {
            value = -1;
        }
        // Frees whatever was created in this round. If an exception left the pointer null, the
        // cast below gives null and the round fails.
        std::unique_ptr<WZObject> owner(read);
        EXPECT_FALSE(iswzerr(value));
        EXPECT_NE(dynamic_cast<WZDateSet*>(read), nullptr);
        get_wzerror()->clear_last_error();
    }
    // The error object outlives this test, so its output streams are put back for the tests that
    // follow.
    get_wzerror()->set_stream(&std::cerr, WZErrSeverityWarning);
    get_wzerror()->set_stream(&std::cerr, WZErrSeverityError);
}
