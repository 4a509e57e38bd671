// The time-of-day entry (clock pinned to 12 Nov 2026 10:00 UTC).
//   Display: two-digit fields in the 24-hour form, or 01-12 with AM/PM;
//            blank and out-of-range durations show empty fields.
//   Reading: 12-hour hours turn into 0-23; numbers out of range read 0; an
//            empty hours field is blank (90000 s); a time typed into a
//            blank entry lands on today, so 00:00 is midnight.
//   Typing:  a complete hour moves on to the minutes.
#include "LibDate/date/wzlocale.h"
#include "LibGui/qt/wzcomboboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztimeselectqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// The clock style for the life of the guard; entries read it when made.
class ClockStyle
{
public:
    // The old style is read in the initializer list, before the body overwrites it.
    explicit ClockStyle(bool twentyFour)
        : m_previous(wzlocale()->is_24hour_clock())
    {
        wzlocale()->set_24hour_clock(twentyFour);
    }
    // The style belongs to the shared locale, so it is put back on every way out of the scope,
    // including the early return of a failed ASSERT. Otherwise later tests would run in the wrong
    // style.
    ~ClockStyle() { wzlocale()->set_24hour_clock(m_previous); }

private:
    bool m_previous;
};

long seconds_of(const WZTimeSelectQt& entry)
{
    return entry.get_duration().get_as_seconds();
}

class TimeEntry : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }
    // As a member it is constructed before SetUp() runs and lasts until the fixture is destroyed,
    // so the whole test body sees the same present time.
    wztest::TestClock m_clock;
};

} // namespace

TEST_F(TimeEntry, ShowsTheTimeInTheLocalesClockStyle)
{
    const struct
    {
        const char* name;
        bool twentyFour;
        const char* hours;
        bool ampmShown;
        const char* ampm;
    } cases[] = {
        {"24-hour", true, "14", false, ""},
        {"12-hour", false, "02", true, "PM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard has to come before the entry, which takes the clock style when it is made. A
        // guard set later would not change the fields.
        ClockStyle style(c.twentyFour);
        WZTimeSelectQt entry;
        const auto& f = entry.form();
        EXPECT_EQ(f.hoursField->placeholderText(), "HH");
        EXPECT_EQ(f.minutesField->placeholderText(), "MM");
        EXPECT_EQ(f.secondsField->placeholderText(), "SS");
        // 14:05:09 reads "14" in the 24-hour form and "02" with PM in the other, since 14 - 12 is
        // 2. The 9 seconds are not shown, because the seconds field is hidden unless asked for.
        entry.set_date(WZDate(2026, 10, 11, 14, 5, 9, 0, WZDate::C_GMT));
        EXPECT_EQ(f.hoursField->text(), c.hours);
        EXPECT_EQ(f.minutesField->text(), "05");
        // isVisibleTo() tells whether the field would appear if the entry were shown. The entry
        // never is shown here, so isVisible() would be false for all the fields.
        EXPECT_FALSE(f.secondsField->isVisibleTo(&entry));
        EXPECT_EQ(f.ampmCombo->isVisibleTo(&entry), c.ampmShown);
        if (c.ampmShown)
            EXPECT_EQ(f.ampmCombo->currentText(), c.ampm);
    }
}

// One entry serves all rows, so a blank row must not leave digits behind for the next. The limit
// lies just after 86400: that value is still accepted, shows as 00:00 and reads back as 0, whereas
// 86401 and -1 empty the fields and read as 90000, which is 25 hours and no time of day.
TEST_F(TimeEntry, DurationsOutsideTheDayAreBlank)
{
    ClockStyle style(true);
    WZTimeSelectQt entry;
    const struct
    {
        const char* name;
        long seconds;
        const char* hours;
        const char* minutes;
        long read;
    } cases[] = {
        {"one past the day", 86401, "", "", 90000},
        {"negative", -1, "", "", 90000},
        {"midnight", 0, "00", "00", 0},
        {"the end of the day", 86400, "00", "00", 0},
        {"a quarter past one", 4500, "01", "15", 4500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        entry.set_duration(WZDuration(c.seconds));
        EXPECT_EQ(entry.form().hoursField->text(), c.hours);
        EXPECT_EQ(entry.form().minutesField->text(), c.minutes);
        EXPECT_EQ(seconds_of(entry), c.read);
    }
}

TEST_F(TimeEntry, TypedHoursReadAsTheClockStyleSays)
{
    const struct
    {
        const char* name;
        bool twentyFour;
        const char* hours;
        const char* ampm;
        // The hour after conversion. With AM, 12 becomes 0 and 15 is left alone; with PM, 12 stays
        // and 7 becomes 19. Hours that are no number or too large give 0.
        long hour;
    } cases[] = {
        {"12 AM is midnight", false, "12", "AM", 0},
        {"12 PM is noon", false, "12", "PM", 12},
        {"07 PM", false, "07", "PM", 19},
        {"15 AM stays 15", false, "15", "AM", 15},
        {"hour 25 reads 0", true, "25", "", 0},
        {"no number reads 0", true, "x", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockStyle style(c.twentyFour);
        WZTimeSelectQt entry;
        // Starts at 05:10 so that the ten minutes, 600 seconds, must survive the change of hour:
        // 07 PM has to read 19 * 3600 + 600 = 69000.
        entry.set_duration(WZDuration(5 * 3600 + 600)); // 05:10
        // Made after set_duration(), so that only the edits below are counted.
        QSignalSpy changed(&entry, &WZTimeSelectQt::value_changed);
        if (!c.twentyFour)
            entry.form().ampmCombo->setCurrentText(c.ampm);
        entry.form().hoursField->setText(c.hours);
        EXPECT_EQ(seconds_of(entry), c.hour * 3600 + 600);
        // A lower limit and not an exact count, because some rows change the AM/PM box as well as
        // the hours.
        ASSERT_GE(changed.count(), 1);
        EXPECT_EQ(changed.last().at(0).toString(), "");
    }
}

TEST_F(TimeEntry, MidnightTypedIntoABlankEntryIsMidnightToday)
{
    ClockStyle style(true);
    WZTimeSelectQt entry;
    entry.set_seconds(true);
    // A duration just past the day empties the fields, which is how the tests here get a blank
    // entry.
    entry.set_duration(WZDuration(86401));
    entry.form().hoursField->setText("00");
    entry.form().minutesField->setText("00");
    EXPECT_EQ(seconds_of(entry), 0);
    // The blank entry had no day of its own, so the typed time is joined to the day of the pinned
    // clock.
    EXPECT_EQ(entry.get_date(), WZDateUtils::start_day(WZDateUtils::now()));

    entry.form().secondsField->setText("07");
    EXPECT_EQ(seconds_of(entry), 7);
    // The seconds field held 07. Once it is hidden it no longer counts, so one minute reads as 60
    // and not 67.
    entry.set_seconds(false);
    entry.form().minutesField->setText("01");
    EXPECT_EQ(seconds_of(entry), 60) << "hidden seconds read 0";

    // The minutes still hold 01 here, yet the entry reads as blank: the hours field alone decides.
    entry.form().hoursField->setText("");
    EXPECT_EQ(seconds_of(entry), 90000) << "an empty hours field is blank whatever the minutes hold";
}

TEST_F(TimeEntry, ACompleteHourMovesOnToTheMinutes)
{
    ClockStyle style(true);
    QWidget window;
    auto* entry = new WZTimeSelectQt(&window);
    entry->set_duration(WZDuration(86401));
    window.show();
    // Keyboard focus exists only in the active window, so without this and the wait below the
    // hasFocus() checks would fail whatever the entry does.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto& f = entry->form();
    entry->set_focus();
    // In the 24-hour form a 2 can still become 20 to 23, so the focus must wait for the second
    // digit. A 3 cannot start a two-digit hour and moves on at once.
    QTest::keyClicks(f.hoursField, "2");
    EXPECT_TRUE(f.hoursField->hasFocus()) << "2 may have a second digit";
    QTest::keyClicks(f.hoursField, "1");
    EXPECT_TRUE(f.minutesField->hasFocus());

    entry->set_focus();
    QTest::keyClicks(f.hoursField, "3");
    EXPECT_TRUE(f.minutesField->hasFocus());
    // The hours field held 21 before. Reading three hours shows that the new digit replaced the
    // old text and was not added to it, and that the empty minutes count as 0.
    EXPECT_EQ(seconds_of(*entry), 3 * 3600);
}

TEST_F(TimeEntry, ReadOnlyShowsOneLineOfText)
{
    ClockStyle style(true);
    WZTimeSelectQt entry;
    const WZDate date(2026, 10, 11, 14, 5, 0, 0, WZDate::C_GMT);
    entry.set_date(date);
    entry.set_readonly(true);
    const auto& f = entry.form();
    // The hours field carries the whole time when the entry is read-only. The expected text comes
    // from the date's own formatting, so the test does not fix the locale's format.
    EXPECT_EQ(f.hoursField->get_text(), date.to_string("%t"));
    EXPECT_TRUE(f.hoursField->isReadOnly());
    EXPECT_FALSE(f.minutesField->isVisibleTo(&entry));
    EXPECT_FALSE(f.hoursSeparator->isVisibleTo(&entry));
}
