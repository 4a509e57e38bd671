// The date entry, driven by key clicks in a shown window (offscreen), the
// locale pinned (day first "dd/mm/yy" unless a row says otherwise) and given
// back after each test.
//   Display: the three fields in the locale's order under "DD", "MM" and
//            "YYYY"; read-only one field with the locale's date text.
//   Reading: that day at noon, impossible days rolled over; three emptied
//            fields are the blank date.
//   Typing:  a complete field moves on by the order at construction;
//            changed() once per edit and never for what the program writes.
//   Picker:  the chosen day arrives as the picker gives it in every order,
//            two-digit years too; its blank date empties the fields.
#include "LibDate/date/wzlocale.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzdateselectqt.h"
#include "LibGui/qt/wzdatetimeselectqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzqtutils.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/typing.h"
#include "tests/LibGui/modaldialog.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Rows of the locale's date-format table, one for each order.
const int C_MonthFirst = 4; // "mm/dd/yy"
// These are positions in the table, not codes for an order, and several rows can share one order:
// the picker test also uses row 1, "dd/mmm/yyyy", which is day first too.
const int C_DayFirst = 0;   // "dd/mm/yy"
const int C_YearFirst = 7;  // "yyyy-mm-dd"

// This constructor counts months and days from 0, so 2 and 4 mean 5 March. Noon in GMT is what the
// entry gives back for a day, which is why the tests can compare the two dates directly.
const WZDate C_FifthOfMarch(2024, 2, 4, 12, 0, 0, 0, WZDate::C_GMT);

// Turns a date into text, so that the blank date can stand in a table of expected values as a word
// of its own.
std::string when(const WZDate& date)
{
    return date.is_blank() ? "blank" : date.to_string("%Y-%m-%d %H:%M:%S");
}

// Keeps one active window for the whole test and builds an entry in it for each case. The names of
// the form's fields tell their position, not their content: dayField is the first field, and with
// the month first it holds the month.
class DateEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        wztest::pin_date_settings();
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        // Focus and typed keys need an active window, so the test waits for it and does not start
        // without it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // A new entry under the date format of that row, shown.
    WZDateSelectQt* entry(int formatRow)
    {
        // The format has to be in place before the entry is built, because the rules for moving on
        // from a field are fixed at construction.
        wzlocale()->set_day_format(formatRow);
        // Replaces the entry of the row before, so pointers to its fields end here. Tests reach
        // the fields through f(), which reads the current entry.
        m_entry = std::make_unique<WZDateSelectQt>(&m_window);
        m_entry->show();
        return m_entry.get();
    }

    // Needs an entry: call entry() first in a test.
    const WZDateSelectQt::Form& f() const { return m_entry->form(); }

    // The texts from left to right, whatever they mean: 5 March 2024 reads 05, 03, 2024 day first
    // and 2024, 03, 05 year first.
    std::vector<QString> texts() const { return {f().dayField->text(), f().monthField->text(), f().yearField->text()}; }
    // Whether the separators, the other two fields and the picker button
    // are shown.
    std::vector<bool> rest_shown() const
    {
        return {f().daySep->isVisible(), f().monthField->isVisible(), f().monthSep->isVisible(),
                f().yearField->isVisible(), f().expandButton->isVisible()};
    }
    std::vector<QString> placeholders() const
    {
        return {f().dayField->placeholderText(), f().monthField->placeholderText(), f().yearField->placeholderText()};
    }

    // Members are destroyed in reverse order, so the entry and its window are gone before the
    // clock and the pinned locale end.
    guitest::PinnedLocale m_locale;
    wztest::TestClock m_clock;
    QWidget m_window;
    // Declared after the window, which is its Qt parent. It is therefore destroyed first and takes
    // itself off the window's list of children, so it is deleted only once.
    std::unique_ptr<WZDateSelectQt> m_entry;
};

} // namespace

TEST_F(DateEntry, ShowsTheFieldsInTheLocalesOrder)
{
    const struct
    {
        const char* name;
        int formatRow;
        std::vector<QString> texts, placeholders;
    } rows[] = {
        {"day first", C_DayFirst, {"05", "03", "2024"}, {"DD", "MM", "YYYY"}},
        {"month first", C_MonthFirst, {"03", "05", "2024"}, {"MM", "DD", "YYYY"}},
        {"year first", C_YearFirst, {"2024", "03", "05"}, {"YYYY", "MM", "DD"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateSelectQt* e = entry(row.formatRow);
        // Watches from before the first set_date, so the writes of the date, of the blank date and
        // of the invalid date are all covered by the count of 0 at the end.
        QSignalSpy changed(e, &WZDateSelectQt::changed);
        ASSERT_EQ(e->set_date(C_FifthOfMarch), WZErrC_ok);
        EXPECT_EQ(texts(), row.texts);
        EXPECT_EQ(placeholders(), row.placeholders);
        // The length limit moves with the meaning: the first field takes 2 characters for a day or
        // month and 4 when it holds the year.
        EXPECT_EQ(f().dayField->maxLength(), row.texts[0].size());
        EXPECT_EQ(f().yearField->maxLength(), row.texts[2].size());
        EXPECT_EQ(e->get_date(), C_FifthOfMarch) << "showing changes nothing";

        e->set_date(WZDate::C_Blank);
        EXPECT_EQ(texts(), (std::vector<QString>{"", "", ""})) << "blank";
        e->set_date(WZDate());
        EXPECT_EQ(texts(), (std::vector<QString>{"", "", ""})) << "invalid";
        EXPECT_EQ(changed.count(), 0) << "what the program writes is no edit";
    }
}

// The three numbers are read by the order and then normalised. February 2024 has 29 days, so the
// 31st becomes 2 March; day 0 of March becomes 29 February; month 13 of 2024 becomes January 2025.
// An empty day counts as 0, but three empty fields together mean no date.
TEST_F(DateEntry, TypedFieldsGiveThatDayAtNoonAndEmptiedFieldsTheBlankDate)
{
    const struct
    {
        const char* name;
        int formatRow;
        const char *first, *second, *third; // typed into dayField, monthField, yearField
        const char* read;
    } rows[] = {
        {"31/02/2024 rolls over to 2 March", C_DayFirst, "31", "02", "2024", "2024-03-02 12:00:00"},
        {"month first reads the month from the first field", C_MonthFirst, "02", "31", "2024", "2024-03-02 12:00:00"},
        {"year first reads the day from the last field", C_YearFirst, "2024", "02", "31", "2024-03-02 12:00:00"},
        {"day 0 is the last of the month before", C_DayFirst, "00", "03", "2024", "2024-02-29 12:00:00"},
        {"an emptied day is day 0 too", C_DayFirst, "", "03", "2024", "2024-02-29 12:00:00"},
        {"month 13 is January of the next year", C_DayFirst, "05", "13", "2024", "2025-01-05 12:00:00"},
        {"a two-digit year is that year", C_DayFirst, "05", "03", "24", "0024-03-05 12:00:00"},
        {"three emptied fields are no date", C_DayFirst, "", "", "", "blank"},
        {"three emptied fields, year first", C_YearFirst, "", "", "", "blank"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateSelectQt* e = entry(row.formatRow);
        // Starts from a full date, so that emptying a field is a real edit and a field that was
        // not read would show its old value.
        e->set_date(C_FifthOfMarch);
        guitest::type_over(f().dayField, row.first);
        guitest::type_over(f().monthField, row.second);
        guitest::type_over(f().yearField, row.third);
        EXPECT_EQ(when(e->get_date()), row.read);
        // The blank date is skipped here, as there is no zone to compare for it.
        if (e->get_date().is_ok()) {
            EXPECT_EQ(e->get_date().get_timezone(), WZDate::C_GMT) << "the default zone (UTC here)";
        }
    }
}

TEST_F(DateEntry, ACompleteFieldMovesOnByTheOrderAtConstruction)
{
    using Field = WZLineEditQt* WZDateSelectQt::Form::*;
    // Pointers to members, not to widgets: the entry is rebuilt for each row, so the field has to
    // be looked up in the current form when it is used.
    const Field day = &WZDateSelectQt::Form::dayField;
    const Field month = &WZDateSelectQt::Form::monthField;
    const Field year = &WZDateSelectQt::Form::yearField;
    // A field moves on as soon as no further digit could fit. Day 4 would become 40 or more, so it
    // moves; day 3 can still become 30 or 31, so it waits. Month 1 can become 10 to 12, month 2
    // nothing. A leading year needs all four digits, and a year in the last field keeps the focus.
    const struct
    {
        const char* name;
        int formatRow;
        Field field;
        const char* keys;
        Field focus;
    } rows[] = {
        {"day 4 can have no second digit", C_DayFirst, day, "4", month},
        {"day 3 may have one", C_DayFirst, day, "3", day},
        {"two digits of day", C_DayFirst, day, "31", month},
        {"month 1 may have a second digit", C_DayFirst, month, "1", month},
        {"month 2 can have none", C_DayFirst, month, "2", year},
        {"the year never moves on", C_DayFirst, year, "2024", year},
        {"month first: month 2 moves on", C_MonthFirst, day, "2", month},
        {"month first: month 1 waits", C_MonthFirst, day, "1", day},
        {"month first: day 4 moves on", C_MonthFirst, month, "4", year},
        {"month first: day 3 waits", C_MonthFirst, month, "3", month},
        {"year first: three digits wait", C_YearFirst, day, "202", day},
        {"year first: four digits move on", C_YearFirst, day, "2024", month},
        {"year first: month 2 moves on", C_YearFirst, month, "2", year},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The fields are emptied first, so the keys of the row are all that a field contains.
        entry(row.formatRow)->set_date(WZDate::C_Blank);
        guitest::type_over(f().*row.field, row.keys);
        EXPECT_TRUE((f().*row.focus)->hasFocus());
    }

    // A change of order after construction moves the fields' meaning, not
    // the typing rules.
    entry(C_DayFirst)->set_date(WZDate::C_Blank);
    wzlocale()->set_day_format(C_YearFirst);
    m_entry->update_display();
    // The first field now holds the year, and by the rule for years a single digit would wait. It
    // moves on after the 4 because the entry was built day first.
    guitest::type_over(f().dayField, "4");
    EXPECT_TRUE(f().monthField->hasFocus());
}

TEST_F(DateEntry, ReadOnlyShowsOneFieldWithTheLocalesDate)
{
    WZDateSelectQt* e = entry(C_DayFirst);
    e->set_date(C_FifthOfMarch);
    e->set_readonly(true);
    // set_readonly only notes the mode; the fields change when update_display runs, so a caller
    // has to call both.
    EXPECT_FALSE(f().dayField->isReadOnly()) << "the mode changes at the next display";
    ASSERT_EQ(e->update_display(), WZErrC_ok);
    EXPECT_EQ(f().dayField->get_text(), C_FifthOfMarch.to_string("%D"));
    // The whole date stands in the first field in the row's own format, which has a two-digit
    // year.
    EXPECT_EQ(f().dayField->get_text(), "05/03/24");
    EXPECT_TRUE(f().dayField->isReadOnly());
    EXPECT_EQ(f().dayField->placeholderText(), "");
    // The first field is the one that remains; the two separators, the other two fields and the
    // picker button are hidden.
    EXPECT_EQ(rest_shown(), std::vector<bool>(5, false));

    e->set_readonly(false);
    // Going back has to undo all of it: the full date text is replaced by the day alone, and the
    // other fields get their parts and placeholders again.
    e->update_display();
    EXPECT_FALSE(f().dayField->isReadOnly());
    EXPECT_TRUE(f().dayField->isVisible());
    EXPECT_EQ(rest_shown(), std::vector<bool>(5, true));
    EXPECT_EQ(texts(), (std::vector<QString>{"05", "03", "2024"}));
    EXPECT_EQ(placeholders(), (std::vector<QString>{"DD", "MM", "YYYY"}));
}

TEST_F(DateEntry, EachEditIsReportedOnceAfterItIsRead)
{
    WZDateSelectQt* e = entry(C_DayFirst);
    e->set_date(C_FifthOfMarch);
    std::vector<std::string> seen;
    // The date is read inside the handler, so the list shows what a listener gets at that moment.
    // A signal sent before the text was read would record the previous date.
    QObject::connect(e, &WZDateSelectQt::changed, [e, &seen] { seen.push_back(when(e->get_date())); });
    guitest::type_over(f().dayField, "1");
    guitest::type_over(f().dayField, "2");
    guitest::type_over(f().yearField, "2025");
    // One entry for each key: 1 and 2 give the days, then 2025 is read at each digit as the years
    // 2, 20, 202 and 2025. Typing over a field adds no entry for an emptied one.
    EXPECT_EQ(seen, (std::vector<std::string>{"2024-03-01 12:00:00", "2024-03-02 12:00:00", "0002-03-02 12:00:00",
                                              "0020-03-02 12:00:00", "0202-03-02 12:00:00", "2025-03-02 12:00:00"}));
    seen.clear();
    e->set_date(C_FifthOfMarch);
    e->update_display();
    EXPECT_TRUE(seen.empty()) << "what the program writes is no edit";
}

TEST_F(DateEntry, APickedDateArrivesAsThePickerGivesIt)
{
    // A year in another century than the held date. Passed on as dd/mm/yy text it would be just
    // 24, so the century survives only if the date itself is handed over.
    const QDate picked(1924, 3, 10);
    const struct
    {
        const char* name;
        int formatRow;
        std::vector<QString> texts;
    } rows[] = {
        {"dd/mm/yy: a two-digit year is no reason to lose the century", C_DayFirst, {"10", "03", "1924"}},
        {"dd/mmm/yyyy", 1, {"10", "03", "1924"}},
        {"mm/dd/yy", C_MonthFirst, {"03", "10", "1924"}},
        {"yyyy-mm-dd", C_YearFirst, {"1924", "03", "10"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateSelectQt* e = entry(row.formatRow);
        e->set_date(C_FifthOfMarch);
        QSignalSpy changed(e, &WZDateSelectQt::changed);
        // Has to be set before the click that opens the picker. QDate counts months and days from
        // 1, so the held 5 March is written here as 3 and 5.
        guitest::when_shown<WZDateTimeSelectQt>([picked](WZDateTimeSelectQt* picker) {
            EXPECT_FALSE(picker->get_edittime());
            EXPECT_EQ(picker->calendarWidget->selectedDate(), QDate(2024, 3, 5)) << "it opens on the held date";
            picker->calendarWidget->setSelectedDate(picked);
            QTest::mouseClick(picker->buttonBox->find_button("Ok"), Qt::LeftButton);
        });
        QTest::mouseClick(f().expandButton, Qt::LeftButton);
        guitest::settle();
        EXPECT_EQ(e->get_date(), WZQtUtils::from_qdate(picked));
        EXPECT_EQ(texts(), row.texts);
        // Three fields are rewritten, but the pick counts as one edit and is reported once.
        EXPECT_EQ(changed.count(), 1);
    }
}

TEST_F(DateEntry, ThePickersBlankDateEmptiesTheFields)
{
    WZDateSelectQt* e = entry(C_DayFirst);
    e->set_date(C_FifthOfMarch);
    QSignalSpy changed(e, &WZDateSelectQt::changed);
    // The blank button needs no Ok after it: one click hands over the blank date.
    guitest::when_shown<WZDateTimeSelectQt>(
        [](WZDateTimeSelectQt* picker) { QTest::mouseClick(picker->blankButton, Qt::LeftButton); });
    QTest::mouseClick(f().expandButton, Qt::LeftButton);
    guitest::settle();
    EXPECT_TRUE(e->get_date().is_blank());
    EXPECT_EQ(texts(), (std::vector<QString>{"", "", ""}));
    EXPECT_EQ(changed.count(), 1);

    // Cancel leaves the entry as it was.
    e->set_date(C_FifthOfMarch);
    guitest::when_shown<WZDateTimeSelectQt>([](WZDateTimeSelectQt* picker) {
        QTest::mouseClick(picker->buttonBox->find_button("Cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(f().expandButton, Qt::LeftButton);
    guitest::settle();
    EXPECT_EQ(e->get_date(), C_FifthOfMarch);
    // Still the one report from the blank date; neither set_date nor the cancelled picker has
    // added another.
    EXPECT_EQ(changed.count(), 1);
}
