// The calendar model: entries, their order and the stored form.
//   Order:   add_entry refuses entries without a start; sort is stable, puts
//            invalid starts last and moves the update count once.
//   Stored:  a calendar and its entries round-trip; every entry key is
//            written; a block naming some keys fills the rest from the
//            factory's entry; blocks of the older member-less entry read.
//   Misc:    highlighting by id list, reporters, bounds.
#include "LibDate/calendar/wzcalendar.h"
#include "LibDate/calendar/wzcalendarentry.h"
#include "LibDate/calendar/wzcalendarreporter.h"
#include "LibDate/dateset/wzdateset.h"
#include "LibObject/object/wzidlist.h"
#include "tests/LibDate/calendartest.h"
#include "tests/LibDate/datefixture.h"

#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrdetails.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using caltest::entry;
using caltest::march;
using caltest::summaries;

namespace {

// Exercises WZCalendar as an ordered array of entries: a test fills a calendar through add_entry
// or by reading a stored block, then compares the summaries in array order and the update count.
// That count is how a calendar tells that its order or contents moved, so many checks pin when it
// changes and when it must stay. Tests of the stored form write with stored, sometimes edit the
// text, and read it back with read_block. The fixture adds nothing to DateFixture, which pins the
// locale and clock the dates depend on.
class CalendarTest : public DateFixture
{};

// Writes an object as its stored block.
std::string stored(const WZObject& object)
{
    std::string text;
    EXPECT_EQ(object.object_to_string(text, 0), WZErrC_ok);
    return text;
}

// Reads a block into a newly created object of the class it names.
std::unique_ptr<WZObject> read_block(const std::string& text)
{
    // Starts as null so that a read which creates nothing yields an empty pointer; the callers'
    // dynamic_cast then gives null and their ASSERT_NE stops the test. The caller owns the object.
    WZObject* created = nullptr;
    EXPECT_EQ(WZObject::object_from_string(text, created, 0), WZErrC_ok) << text;
    return std::unique_ptr<WZObject>(created);
}

int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(CalendarTest, SortIsStableByStartAndMovesTheUpdateCountOnce)
{
    WZCalendar calendar;
    calendar.add_entry(entry("c", march(3, 9), march(3, 10)));
    calendar.add_entry(entry("a1", march(1, 9), march(1, 10)));
    calendar.add_entry(entry("b", march(2, 9), march(2, 10)));
    calendar.add_entry(entry("a2", march(1, 9), march(1, 11)));
    // Four adds leave the count at 0; the sort is what moves it.
    EXPECT_EQ(calendar.get_updatecount(), 0);
    ASSERT_EQ(calendar.sort(), WZErrC_ok);
    EXPECT_EQ(summaries(calendar), "a1 a2 b c");
    EXPECT_EQ(calendar.get_updatecount(), 1);
    calendar.sort();
    EXPECT_EQ(calendar.get_updatecount(), 1) << "a sorted calendar is not sorted again";

    // Added later with the same start as an earlier entry: stays after it.
    calendar.add_entry(entry("a3", march(1, 9), march(1, 9)));
    // a3 ends at 09:00, before a1 and a2 do, so its place behind them shows that the end is no
    // tie-breaker. The add made the calendar unsorted again, which is why this sort counts.
    calendar.sort();
    EXPECT_EQ(summaries(calendar), "a1 a2 a3 b c");
    EXPECT_EQ(calendar.get_updatecount(), 2);
}

TEST_F(CalendarTest, EmptyAndSingleCalendarsStillCountTheirSortAndRemoval)
{
    const struct
    {
        const char* name;
        int entries;
    } cases[] = {{"empty", 0}, {"one entry", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZCalendar calendar;
        for (int i = 0; i < c.entries; ++i)
            calendar.add_entry(entry("x", march(1, 9), march(1, 10)));
        // The first sort takes the count from 0 to 1 even with nothing to reorder, and the second
        // finds the calendar sorted. Removal then gives 2, also when there was no entry to remove.
        calendar.sort();
        calendar.sort();
        EXPECT_EQ(calendar.get_updatecount(), 1);
        calendar.remove_all();
        EXPECT_EQ(calendar.get_updatecount(), 2);
        EXPECT_EQ(calendar.get_nentries(), 0);
        calendar.sort();
        EXPECT_EQ(calendar.get_updatecount(), 2) << "remove_all leaves the calendar sorted";
    }
}

TEST_F(CalendarTest, EntriesWithoutAStartAreRefusedButStoredOnesStayAndSortLast)
{
    WZCalendar calendar;
    // Blank and invalid are two different states of a date, and both are refused as a start.
    calendar.add_entry(entry("blank", WZDate(WZDate::E_Blank), march(1, 10)));
    calendar.add_entry(entry("invalid", WZDate(), march(1, 10)));
    EXPECT_EQ(calendar.get_nentries(), 0);

    // An entry without a start gets in only by reading.
    WZCalendar withEntries;
    withEntries.add_entry(entry("late", march(5, 9), march(5, 10)));
    withEntries.add_entry(entry("early", march(1, 9), march(1, 10)));
    std::string text = stored(withEntries);
    // Clear the first entry's start as a stored document could hold it.
    const std::string lateStart = wzdate_stored_text(march(5, 9));
    // This hits the start of "late" because that entry is written first and no other date in the
    // text equals 5 March 09:00. If the text were not found, replace would throw
    // std::out_of_range.
    text.replace(text.find(lateStart), lateStart.size(), wzdate_stored_text(WZDate(WZDate::E_Blank)));
    std::unique_ptr<WZObject> read = read_block(text);
    auto* back = dynamic_cast<WZCalendar*>(read.get());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->get_nentries(), 2);
    // "late" was first in the file; with its start blanked it has to move behind "early", which
    // has a valid one.
    back->sort();
    EXPECT_EQ(summaries(*back), "early late");
    EXPECT_FALSE(back->get_entry_no(1)->get_time().get_start().is_ok());
}

TEST_F(CalendarTest, StoredCalendarRoundTripsItsEntriesInArrayOrder)
{
    WZCalendar calendar;
    // The fields hold distinctive values instead of the builder's defaults, so a key that is
    // dropped or swapped in the stored form breaks the comparison below.
    calendar.add_entry(new WZCalendarEntry(WZId(12, 3, 1), 5, 2, "pic.png", "Dentist", "Bring the card",
                                           WZDateSlot(march(4, 9), march(4, 10), false), "health", 1, 7, true));
    calendar.add_entry(entry("second", march(2, 9), march(2, 9)));
    calendar.add_entry(entry("third", march(3, 9), march(3, 11)));
    const std::string text = stored(calendar);
    EXPECT_EQ(count_of(text, "@Entry"), 3) << text;

    std::unique_ptr<WZObject> read = read_block(text);
    auto* back = dynamic_cast<WZCalendar*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(summaries(*back), "Dentist second third") << "file order, not sorted";
    // Compares the entries by value, since the read calendar holds objects of its own.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*back->get_entry_no(i), *calendar.get_entry_no(i)) << i;
    EXPECT_EQ(back->get_updatecount(), 0);
    // Writing the copy again must give the same text, which also catches differences that
    // operator== might not look at.
    EXPECT_EQ(stored(*back), text);
}

TEST_F(CalendarTest, ReadingIntoASortedCalendarKeepsFileOrder)
{
    WZCalendar source;
    source.add_entry(entry("late", march(5, 9), march(5, 10)));
    source.add_entry(entry("early", march(1, 9), march(1, 10)));
    WZCalendar target;
    // Sorting the empty target marks it sorted and sets its count to 1. The read leaves both as
    // they are, so the next sort does nothing and "late" stays ahead of "early".
    target.sort();
    ASSERT_EQ(target.object_from_string(stored(source), 0), WZErrC_ok);
    target.sort();
    EXPECT_EQ(summaries(target), "late early");
    EXPECT_EQ(target.get_updatecount(), 1);
}

TEST_F(CalendarTest, EveryEntryKeyIsWrittenAndMissingKeysComeFromTheFactory)
{
    const std::string defaults = stored(WZCalendarEntry());
    // The key is searched with its enclosing exclamation marks; without them "g" would also match
    // inside "gr".
    for (const char* key : {"i", "a", "gr", "m", "s", "d", "t", "g", "v", "p", "h"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(count_of(defaults, std::string("!") + key + "!"), 1) << defaults;
    }
    // The newline directly after the key proves that the value is empty.
    EXPECT_EQ(count_of(defaults, "!s!\n"), 1) << "empty texts are written too";

    std::unique_ptr<WZObject> read = read_block("{WZCalendarEntry\n!s!Only a summary\n}\n");
    auto* only = dynamic_cast<WZCalendarEntry*>(read.get());
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->get_summary(), "Only a summary");
    // From here on the values come from the factory's entry, as the block names nothing but the
    // summary.
    EXPECT_EQ(only->get_viewtype(), 3);
    EXPECT_EQ(only->get_id(), WZId(-1, -1, -1));
    EXPECT_EQ(only->get_data_type(), -1);
    EXPECT_EQ(only->get_grouping(), -1);
    EXPECT_TRUE(only->get_time().get_start().is_invalid());
    EXPECT_TRUE(only->get_time().get_end().is_invalid());
}

TEST_F(CalendarTest, FactoriesRefuseAnotherClass)
{
    WZDateSet other;
    WZObject* out = nullptr;
    const struct
    {
        const char* name;
        WZCreateFn create;
    } cases[] = {{"WZCalendar", WZCalendar::create_wzobject}, {"WZCalendarEntry", WZCalendarEntry::create_wzobject}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mismatch may arrive as a returned code or as a thrown WZErrDetails. Both routes are
        // accepted as long as the code is WZErrC_DynamicCast and out stays null.
        try {
            const int ret = c.create(out, &other);
            EXPECT_EQ(WZErrDetails::compute_code(ret), WZErrC_DynamicCast);
        } catch (WZErrDetails& e) {
            EXPECT_EQ(e.get_code(), WZErrC_DynamicCast);
        }
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(CalendarTest, CopiesCarryEntriesAndCountButNotReporters)
{
    WZCalendar calendar;
    calendar.add_entry(entry("a", march(1, 9), march(1, 10)));
    calendar.sort();
    calendar.add_reporter(new WZCalendarReporter("Weather", "sun.png"));
    const WZCalendar copy(calendar);
    // Equality ignores reporters: the copy has none, the original has one, and they still compare
    // equal.
    EXPECT_EQ(copy, calendar);
    EXPECT_EQ(copy.get_nreporters(), 0);
    EXPECT_EQ(copy.get_updatecount(), 1);
    WZCalendar other;
    EXPECT_NE(other, calendar);
}

TEST_F(CalendarTest, MarkingHighlightsExactlyTheListedIds)
{
    WZCalendar calendar;
    calendar.add_entry(
        new WZCalendarEntry(WZId(1, 0, 0), 0, 0, "", "one", "", WZDateSlot(march(1, 9)), "", 0, 0, true));
    calendar.add_entry(
        new WZCalendarEntry(WZId(2, 0, 0), 0, 0, "", "two", "", WZDateSlot(march(1, 9)), "", 0, 0, false));
    WZIdList ids;
    ids.add(WZId(2, 0, 0));
    // Marking sets the flag on every entry, listed or not: "one" starts highlighted and loses it,
    // "two" gains it. An empty list therefore clears all highlights.
    calendar.mark_entries(ids);
    EXPECT_FALSE(calendar.get_entry_no(0)->get_highlighted());
    EXPECT_TRUE(calendar.get_entry_no(1)->get_highlighted());
    calendar.mark_entries(WZIdList());
    EXPECT_FALSE(calendar.get_entry_no(1)->get_highlighted());
    // Highlighting does not move the count, so it does not make a query run again.
    EXPECT_EQ(calendar.get_updatecount(), 0);
}

TEST_F(CalendarTest, IndicesOutOfRangeGiveNullAndANullReporterIsRefused)
{
    WZCalendar calendar;
    calendar.add_entry(entry("a", march(1, 9), march(1, 10)));
    calendar.add_reporter(new WZCalendarReporter("Weather", "sun.png"));
    EXPECT_EQ(calendar.get_entry_no(-1), nullptr);
    EXPECT_EQ(calendar.get_entry_no(1), nullptr);
    EXPECT_EQ(calendar.get_reporter_by_index(1), nullptr);
    EXPECT_EQ(calendar.get_reporter_by_index(-1), nullptr);
    EXPECT_EQ(calendar.get_reporter_by_index(0)->get_title(), "Weather");
    EXPECT_EQ(calendar.get_reporter_by_index(0)->generate_report(WZDateSlot(march(1, 0), march(2, 0), false), 0),
              nullptr);
    // The refusal may throw or return; the reporter count after the block is what proves it in
    // both cases.
    try {
        calendar.add_reporter(nullptr);
    } catch (WZErrDetails& e) {
        EXPECT_EQ(e.get_code(), WZErrC_Assert);
    }
    EXPECT_EQ(calendar.get_nreporters(), 1);
}
