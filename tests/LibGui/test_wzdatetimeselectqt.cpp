// The date-time picker, offscreen, clock pinned to Sunday 13 Dec 2026 10:00
// UTC and the locale given back after each test.
//   Face:     its title, the "Now" button and the strip's blank-date and
//             today buttons with their shortcuts.
//   Pad:      hours in the locale's clock style, then minutes by fives; it
//             reads and writes the time row.
//   Results:  OK sends the day (with the time when editing it) as text and
//             as a date, the blank-date button "" and a blank date, Cancel
//             nothing; the today button moves only the calendar.
#include "LibDate/date/wzdateutils.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzdatetimeselectqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzqtutils.h"
#include "LibGui/qt/wztimeselectqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/modaldialog.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// What the picker sent, in order of arrival.
class Receiver : public QObject
{
public:
    void take_text(std::string text) { texts.push_back(text); }
    void take_date(WZDate date) { dates.push_back(date); }
    std::vector<std::string> texts;
    std::vector<WZDate> dates;
};

// Reads the twelve buttons by index, so a comparison with the result checks each label's position
// as well as its text.
std::vector<std::string> pad_texts(const WZDateTimeSelectQt& picker)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 12; ++i)
        texts.push_back(picker.number_button(i)->text().toStdString());
    return texts;
}

// Finds a button by the label it carries at this moment. The labels change with the pad's mode:
// "7" is found on the hour pad and "30" on the minute pad. The result is null when no button has
// that label, so a test must bring the pad into the right mode before it clicks.
QPushButton* pad_button(const WZDateTimeSelectQt& picker, const char* text)
{
    for (int i = 0; i < 12; ++i) {
        if (picker.number_button(i)->text() == text)
            return picker.number_button(i);
    }
    return nullptr;
}

// Reads the time row and not get_date(), because get_date() stays on the date the picker was
// opened with while the user makes changes.
std::string time_of(const WZDateTimeSelectQt& picker)
{
    return picker.timeEdit->get_date().to_string("%H:%M:%S");
}

// WZDate counts months and days from 0 here, so 10 and 20 mean 21 November 2026. QDate counts from
// 1, which is why the same day is written QDate(2026, 11, 21) further down.
const WZDate C_Evening(2026, 10, 20, 19, 40, 0, 0, WZDate::C_GMT);

// Gives each test its own pinned clock and locale and a window to serve as the picker's parent.
class DatePicker : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }
    // Writes to the shared locale, so the tests call it before they build the picker that is to
    // follow the style.
    void clock_style(bool twentyFour) { wzlocale()->set_24hour_clock(twentyFour); }

    wztest::TestClock m_clock;
    guitest::PinnedLocale m_locale;
    QWidget m_window;
};

} // namespace

TEST_F(DatePicker, ShowsItsTitleNowButtonAndStripButtons)
{
    // No update_display() is called here, so these checks cover what the constructor alone sets
    // up.
    WZDateTimeSelectQt picker(C_Evening, /*editTime=*/true, &m_window);
    EXPECT_EQ(picker.windowTitle(), "Select Date/Time");
    EXPECT_EQ(picker.nowButton->text(), "Now");
    EXPECT_EQ(picker.blankButton->toolTip(), "Use a blank date.\n(Ctrl+B)");
    EXPECT_EQ(picker.todayButton->toolTip(), "Go to today.\n(Ctrl+T)");
    EXPECT_EQ(picker.blankButton->shortcut(), QKeySequence("Ctrl+B"));
    EXPECT_EQ(picker.todayButton->shortcut(), QKeySequence("Ctrl+T"));
    ASSERT_NE(picker.buttonBox->find_button("Ok"), nullptr);
    ASSERT_NE(picker.buttonBox->find_button("Cancel"), nullptr);
    // QPixmap reports no error for a path it can't load and just stays null. A picture left out of
    // the resources would otherwise show up as nothing but an empty button.
    for (const char* icon : {":/LibGui/images/32/Back.png", ":/WZTelloryImages/images/32/CalGoToday.png",
                             ":/LibGui/images/32/Delete.png"}) {
        SCOPED_TRACE(icon);
        EXPECT_FALSE(QPixmap(icon).isNull()) << "the picture is built in";
    }
}

TEST_F(DatePicker, TwelveHourPadPicksTheHourThenTheMinute)
{
    clock_style(false);
    WZDateTimeSelectQt picker(C_Evening, /*editTime=*/true, &m_window);
    // The picker is not shown in this test, so the pad is filled by a direct call.
    ASSERT_EQ(picker.update_display(), WZErrC_ok);
    EXPECT_TRUE(picker.pmButton->isChecked());
    // Index 0 is labelled "12" because a 12-hour clock writes hour 0 of each half day that way;
    // the other indexes carry their own number.
    EXPECT_EQ(pad_texts(picker),
              (std::vector<std::string>{"12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_EQ(picker.timeGroup->title(), "Hour");

    // With PM checked, the label 7 becomes 7 + 12 = 19. Choosing an hour also resets the minutes,
    // so 19:40 turns into 19:00 and not 19:40 again.
    QTest::mouseClick(pad_button(picker, "7"), Qt::LeftButton);
    EXPECT_EQ(time_of(picker), "19:00:00");
    EXPECT_TRUE(picker.is_minute_mode());
    EXPECT_EQ(picker.timeGroup->title(), "Minute");
    // A minute label is the button's index times five: index 6 gives "30".
    EXPECT_EQ(pad_texts(picker),
              (std::vector<std::string>{"00", "05", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55"}));
    // isHidden() is used because the picker itself isn't shown. isVisible() would be false for
    // each child whatever the pad had done.
    EXPECT_TRUE(picker.amButton->isHidden());
    EXPECT_FALSE(picker.backButton->isHidden());

    // A minute replaces only the minutes, so the hour 19 chosen before stays.
    QTest::mouseClick(pad_button(picker, "30"), Qt::LeftButton);
    EXPECT_EQ(time_of(picker), "19:30:00");
    EXPECT_TRUE(picker.is_minute_mode()) << "a minute keeps the pad on minutes";

    QTest::mouseClick(picker.backButton, Qt::LeftButton);
    EXPECT_FALSE(picker.is_minute_mode());
    EXPECT_EQ(time_of(picker), "19:30:00") << "going back changes no time";
    EXPECT_EQ(picker.timeGroup->title(), "Hour");
}

TEST_F(DatePicker, TwentyFourHourPadFollowsAmAndPm)
{
    clock_style(true);
    // 09:15 is a morning time whose minutes are not zero, so the steps below show which clicks
    // keep the minutes and which clear them.
    WZDateTimeSelectQt picker(WZDate(2026, 10, 20, 9, 15, 0, 0, WZDate::C_GMT), /*editTime=*/true, &m_window);
    ASSERT_EQ(picker.update_display(), WZErrC_ok);
    EXPECT_TRUE(picker.amButton->isChecked());
    EXPECT_EQ(pad_texts(picker),
              (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));

    // PM moves the time by twelve hours and keeps the minutes: 9 + 12 = 21, still :15. In the
    // 24-hour style the pad must be relabelled too, from 0-11 to 12-23.
    QTest::mouseClick(picker.pmButton, Qt::LeftButton);
    EXPECT_EQ(time_of(picker), "21:15:00");
    EXPECT_EQ(pad_texts(picker),
              (std::vector<std::string>{"12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23"}));
    // In this style the label is already the full hour. 14 is taken as it stands although PM is
    // checked, with nothing added, and the minutes drop to 00.
    QTest::mouseClick(pad_button(picker, "14"), Qt::LeftButton);
    EXPECT_EQ(time_of(picker), "14:00:00");

    // The hour click left the pad on minutes, where the AM button is hidden, so the test has to go
    // back before it can click it.
    QTest::mouseClick(picker.backButton, Qt::LeftButton);
    // AM takes the twelve hours off again: 14 - 12 = 2.
    QTest::mouseClick(picker.amButton, Qt::LeftButton);
    EXPECT_EQ(time_of(picker), "02:00:00");
}

TEST_F(DatePicker, ABlankDateOpensOnTheCurrentTime)
{
    WZDateTimeSelectQt picker(WZDate::C_Blank, /*editTime=*/true, &m_window);
    ASSERT_EQ(picker.update_display(), WZErrC_ok);
    // An exact comparison with now() works only because the clock is pinned; with a running clock
    // the two readings could differ.
    EXPECT_EQ(picker.get_date(), WZDateUtils::now());
    EXPECT_EQ(picker.calendarWidget->selectedDate(), QDate(2026, 12, 13));
    EXPECT_EQ(time_of(picker), "10:00:00");
}

TEST_F(DatePicker, EachWayOutSendsItsResult)
{
    // The same day as C_Evening at midnight, used for the expected text of the row without the
    // time.
    const WZDate day(2026, 10, 20, 0, 0, 0, 0, WZDate::C_GMT);
    // Each row is played twice, once through find_datestr and once through find_date, so act must
    // work for both and the row names both expected results. An empty list means that nothing may
    // arrive, which differs from a list holding one blank result.
    const struct
    {
        const char* name;
        bool editTime;
        std::function<void(WZDateTimeSelectQt*)> act;
        std::vector<std::string> texts;
        std::vector<WZDate> dates;
    } rows[] = {
        {"OK with the time sends the day and time",
         true,
         [](WZDateTimeSelectQt* p) { QTest::mouseClick(p->buttonBox->find_button("Ok"), Qt::LeftButton); },
         {C_Evening.to_string("%E %T")},
         {C_Evening}},
        {"OK without the time sends the day at midnight",
         false,
         [](WZDateTimeSelectQt* p) { QTest::mouseClick(p->buttonBox->find_button("Ok"), Qt::LeftButton); },
         {day.to_string("%E")},
         {WZQtUtils::from_qdate(QDate(2026, 11, 21))}},
        {"the blank-date button sends nothing chosen",
         true,
         [](WZDateTimeSelectQt* p) { QTest::mouseClick(p->blankButton, Qt::LeftButton); },
         {""},
         {WZDate::C_Blank}},
        {"Ctrl+B is the blank-date button",
         true,
         [](WZDateTimeSelectQt* p) { QTest::keyClick(p->calendarWidget, Qt::Key_B, Qt::ControlModifier); },
         {""},
         {WZDate::C_Blank}},
        {"Cancel sends nothing",
         true,
         [](WZDateTimeSelectQt* p) { QTest::mouseClick(p->buttonBox->find_button("Cancel"), Qt::LeftButton); },
         {},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Text and date results go to separate receivers, made anew for each row, so nothing left
        // from another call can satisfy a check.
        Receiver texts;
        Receiver dates;
        // The action has to be in place before the call that opens the picker. It is set again for
        // the second call because that opens another picker.
        guitest::when_shown<WZDateTimeSelectQt>(row.act);
        ASSERT_EQ(WZDateTimeSelectQt::find_datestr(&texts, &Receiver::take_text, row.editTime, C_Evening, &m_window),
                  WZErrC_ok);
        guitest::settle();
        // Comparing the whole list also catches a result sent twice, and for Cancel a result sent
        // at all.
        EXPECT_EQ(texts.texts, row.texts);
        guitest::when_shown<WZDateTimeSelectQt>(row.act);
        ASSERT_EQ(WZDateTimeSelectQt::find_date(&dates, &Receiver::take_date, row.editTime, C_Evening, &m_window),
                  WZErrC_ok);
        guitest::settle();
        EXPECT_EQ(dates.dates, row.dates);
    }
}

TEST_F(DatePicker, TodayMovesOnlyTheCalendarAndTheTypedTimeIsKept)
{
    Receiver receiver;
    // The state in between is checked inside the action, while the picker is open. The receiver
    // sees only the final answer.
    guitest::when_shown<WZDateTimeSelectQt>([](WZDateTimeSelectQt* p) {
        // The text goes straight into the minutes field, so 19:40 becomes 19:05. Moving the
        // calendar afterwards must not write the opening time back.
        p->timeEdit->form().minutesField->setText("05");
        QTest::mouseClick(p->todayButton, Qt::LeftButton);
        EXPECT_EQ(p->calendarWidget->selectedDate(), QDate(2026, 12, 13));
        EXPECT_EQ(p->get_date(), C_Evening) << "the date shown at opening is unchanged";
        // Ok joins the calendar's day with the time row: 13 December from the today button and
        // 19:05 from the fields.
        QTest::mouseClick(p->buttonBox->find_button("Ok"), Qt::LeftButton);
    });
    ASSERT_EQ(WZDateTimeSelectQt::find_date(&receiver, &Receiver::take_date, true, C_Evening, &m_window), WZErrC_ok);
    guitest::settle();
    // Stops the test here when nothing arrived, since the next line reads the first element.
    ASSERT_EQ(receiver.dates.size(), 1u);
    EXPECT_EQ(receiver.dates[0].to_string("%Y-%m-%d %H:%M:%S"), "2026-12-13 19:05:00");
}

TEST_F(DatePicker, AClearedHourGivesTheChosenDayAtMidnight)
{
    Receiver receiver;
    guitest::when_shown<WZDateTimeSelectQt>([](WZDateTimeSelectQt* p) {
        // Only the hour is emptied and the minutes still say 40. Without an hour the whole time
        // counts as absent, so the result is 00:00:00 and not 00:40:00.
        p->timeEdit->form().hoursField->setText("");
        QTest::mouseClick(p->buttonBox->find_button("Ok"), Qt::LeftButton);
    });
    ASSERT_EQ(WZDateTimeSelectQt::find_date(&receiver, &Receiver::take_date, true, C_Evening, &m_window), WZErrC_ok);
    guitest::settle();
    ASSERT_EQ(receiver.dates.size(), 1u);
    // A missing hour must not turn the answer into a blank or invalid date: the chosen day still
    // counts.
    EXPECT_TRUE(receiver.dates[0].is_ok());
    EXPECT_EQ(receiver.dates[0].to_string("%Y-%m-%d %H:%M:%S"), "2026-11-21 00:00:00");
}
