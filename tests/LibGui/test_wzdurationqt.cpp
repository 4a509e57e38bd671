// The duration entry, driven by key clicks in a shown window (offscreen).
//   Display: hours count 24 a day, minutes and seconds without leading
//            zeros; read-only one line of text; long durations are not cut.
//   Reading: empty hours read 0; minutes and seconds out of range read 0;
//            hours carry into days; microseconds go.
//   Typing:  a complete hour or minute moves on; value_changed once per
//            edit and never for what the program writes.
#include "LibGui/qt/wzdurationqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// Days, seconds and microseconds: the seconds come to 7384, which is 2:03:04. With the day's 24
// hours the entry has to show 26 hours, so a lost day would turn up as a plain 2.
const WZDuration C_DayAndABit(1, 2 * 3600 + 3 * 60 + 4, 0);

class DurationEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        m_entry = new WZDurationQt(&m_window);
        // The entry is made before the window is shown, so it appears along with it; a child added
        // to a window already on screen stays hidden until it is shown itself, and the isVisible()
        // checks would fail.
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        // hasFocus() holds only in the active window, so a window that never becomes active stops
        // the test here instead of failing later on focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    const WZDurationQt::Form& f() const { return m_entry->form(); }

    std::vector<QString> texts() const
    {
        return {f().hoursField->text(), f().minutesField->text(), f().secondsField->text()};
    }

    QWidget m_window;
    // Owned by m_window as its parent, so the fixture deletes nothing itself.
    WZDurationQt* m_entry = nullptr;
};

} // namespace

TEST_F(DurationEntry, ShowsHoursMinutesAndSecondsAndOneLineWhenReadOnly)
{
    // Connected ahead of the first write, so that the count at the end covers set_duration() and
    // both changes of read-only.
    QSignalSpy changed(m_entry, &WZDurationQt::value_changed);
    EXPECT_EQ(f().hoursField->placeholderText(), "HH");
    EXPECT_EQ(f().minutesField->placeholderText(), "MM");
    EXPECT_EQ(f().secondsField->placeholderText(), "SS");

    ASSERT_EQ(m_entry->set_duration(C_DayAndABit), WZErrC_ok);
    EXPECT_EQ(texts(), (std::vector<QString>{"26", "3", "4"}));

    ASSERT_EQ(m_entry->set_readonly(true), WZErrC_ok);
    // The hours field carries the whole line while read-only, here with minutes and seconds padded
    // to two digits, which is why it is missing from the hidden widgets below.
    EXPECT_EQ(f().hoursField->text(), "26:03:04");
    EXPECT_TRUE(f().hoursField->isReadOnly());
    for (const QWidget* w : std::initializer_list<const QWidget*>{f().hoursSeparator, f().minutesField,
                                                                  f().minutesSeparator, f().secondsField})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();

    ASSERT_EQ(m_entry->set_readonly(false), WZErrC_ok);
    EXPECT_FALSE(f().hoursField->isReadOnly());
    for (const QWidget* w : std::initializer_list<const QWidget*>{f().hoursField, f().hoursSeparator, f().minutesField,
                                                                  f().minutesSeparator, f().secondsField})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    // The hours field held 26:03:04 a moment ago; going back has to split it into three again, or
    // the hours would no longer read as a number.
    EXPECT_EQ(texts(), (std::vector<QString>{"26", "3", "4"}));
    EXPECT_EQ(m_entry->get_duration(), C_DayAndABit);
    EXPECT_EQ(changed.count(), 0) << "what the program writes is no edit";
}

TEST_F(DurationEntry, TypedFieldsReadAsALengthOfTime)
{
    const struct
    {
        const char* name;
        const char *hours, *minutes, *seconds;
        // The expected value as whole days and the seconds left over: 99 hours are 4 * 24 + 3, so
        // 4 days and 10800 seconds.
        long days, secondsOfDay;
    } rows[] = {
        {"99 hours carry into 4 days and 3 hours", "99", "0", "0", 4, 3 * 3600},
        {"minutes 75 read as 0", "1", "75", "0", 0, 3600},
        {"seconds 60 read as 0", "1", "2", "60", 0, 3600 + 120},
        {"empty hours read 0 whatever the rest holds", "", "30", "15", 0, 0},
        {"hours that are no number read 0", "x", "5", "6", 0, 5 * 60 + 6},
        {"the largest values", "99", "59", "59", 4, 3 * 3600 + 59 * 60 + 59},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Back to zero, so that no row starts from the values of the one before.
        m_entry->set_duration(WZDuration(0));
        // The hours last: an empty hours field wins over what comes after it.
        guitest::type_over(f().minutesField, row.minutes);
        guitest::type_over(f().secondsField, row.seconds);
        guitest::type_over(f().hoursField, row.hours);
        EXPECT_EQ(m_entry->get_duration().get_days(), row.days);
        EXPECT_EQ(m_entry->get_duration().get_seconds(), row.secondsOfDay);
    }
}

TEST_F(DurationEntry, AnEditDropsMicrosecondsAndKeepsDaysBeyondTwoDigitsOfHours)
{
    m_entry->set_duration(WZDuration(0, 3600, 250000));
    guitest::type_over(f().secondsField, "9");
    // The fields have no place for the quarter of a second, so the new value is built from them
    // alone: 3600 + 9 seconds and no microseconds.
    EXPECT_EQ(m_entry->get_duration(), WZDuration(0, 3609, 0));

    // 5 days are 120 hours: shown whole, so that an edit of the minutes
    // does not read back 12 hours.
    m_entry->set_duration(WZDuration(5, 0, 0));
    EXPECT_EQ(f().hoursField->text(), "120");
    guitest::type_over(f().minutesField, "7");
    // 120 hours divide into 5 days with nothing over, leaving only the 420 seconds of the 7
    // minutes.
    EXPECT_EQ(m_entry->get_duration(), WZDuration(5, 7 * 60, 0));
}

// Moving on concerns the focus, not the range: a 3 leaves the hours at once, yet 99 typed into
// them still reads as 4 days and 3 hours in TypedFieldsReadAsALengthOfTime.
TEST_F(DurationEntry, ACompleteHourOrMinuteMovesOn)
{
    const struct
    {
        const char* name;
        // A pointer to member, since the table names a field of the form without having one;
        // f().*row.field finds the widget in the entry under test.
        WZLineEditQt* WZDurationQt::Form::*field;
        const char* keys;
        // Where the focus is after the keys; the same as field when the entry should wait for a
        // second digit.
        WZLineEditQt* WZDurationQt::Form::*focus;
    } rows[] = {
        {"hour 3 can have no second digit", &WZDurationQt::Form::hoursField, "3", &WZDurationQt::Form::minutesField},
        {"hour 2 may have one", &WZDurationQt::Form::hoursField, "2", &WZDurationQt::Form::hoursField},
        {"two digits of hours", &WZDurationQt::Form::hoursField, "12", &WZDurationQt::Form::minutesField},
        {"minute 6 can have no second digit", &WZDurationQt::Form::minutesField, "6",
         &WZDurationQt::Form::secondsField},
        {"minute 5 may have one", &WZDurationQt::Form::minutesField, "5", &WZDurationQt::Form::minutesField},
        {"seconds never move on", &WZDurationQt::Form::secondsField, "45", &WZDurationQt::Form::secondsField},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_entry->set_duration(WZDuration(0));
        guitest::type_over(f().*row.field, row.keys);
        EXPECT_TRUE((f().*row.focus)->hasFocus());
        if (row.focus != row.field) {
            // A selected text is replaced by the next key, so typing can run on without clearing
            // the old number first.
            EXPECT_EQ((f().*row.focus)->selectedText(), (f().*row.focus)->text()) << "the next field is selected";
        }
    }
}

TEST_F(DurationEntry, EachEditIsReportedOnceAfterItIsRead)
{
    m_entry->set_duration(WZDuration(0));
    std::vector<long> seen;
    QObject::connect(m_entry, &WZDurationQt::value_changed, [this, &seen](const QString& text) {
        EXPECT_EQ(text, "");
        // Read inside the handler on purpose: were the signal sent before the fields are read, the
        // list would lag one edit behind and start with 0.
        seen.push_back(m_entry->get_duration().get_as_seconds());
    });
    m_entry->set_focus();
    QTest::keyClicks(f().hoursField, "1");
    QTest::keyClicks(f().hoursField, "2");
    QTest::keyClicks(f().minutesField, "3");
    // One entry a key: 1 hour, 12 hours, then 12 hours and 3 minutes (43380 seconds). The move to
    // the minutes after the 12 adds none.
    EXPECT_EQ(seen, (std::vector<long>{3600, 12 * 3600, 12 * 3600 + 180}));

    m_entry->set_duration(C_DayAndABit);
    // Read-only and back rewrites the hours text twice while the handler is still connected, so a
    // signal tied to any change of text would show up in the count.
    m_entry->set_readonly(true);
    m_entry->set_readonly(false);
    m_entry->update_display();
    EXPECT_EQ(seen.size(), 3u) << "what the program writes is no edit";
}
