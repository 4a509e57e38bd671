// The recurrence editor form and the "Repeat Information" dialog, offscreen.
//   Summary:  the interval as typed (empty 1), the sequence count.
//   Pages:    days in locale week order, month days over three lists, year
//             days added by month or week, end time by range type,
//             excluded days and ranges.
//   Dialog:   Ok writes the rule back; Cancel, Escape and the close button
//             leave it; on a detail page Escape is the page's Done.
//   Choosers: the date choosers of the range and of a set time open over
//             the form's window.
#include "LibCore/error/wzerrcodes.h"
#include "LibDate/dateset/wzdaterepeat.h"
#include "LibDate/dateset/wzrepeatconfig.h"
#include "LibGui/qt/wzcomboboxqt.h"
#include "LibGui/qt/wzdaterepeatformqt.h"
#include "LibGui/qt/wzdaterepeatqt.h"
#include "LibGui/qt/wzdatetimeselectqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzselectlistqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibGui/calendarfixture.h"
#include "tests/LibGui/modaldialog.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include <memory>
#include <string>
#include <vector>

namespace {

// Parses rule text such as "T=3@N=1@D=1,3;" into a rule. A parse failure is recorded with the text
// itself, but the rule is still returned, so the calling test runs on and its later failures
// should be read after this one.
WZDateRepeat rule(const std::string& text)
{
    WZDateRepeat repeat;
    EXPECT_EQ(repeat.from_string(text), 0) << text;
    return repeat;
}

// A configuration that gives rules the range type of an application.
class RangeConfig : public WZRepeatConfig
{
public:
    explicit RangeConfig(WZDateRepeat::E_RangeType range)
        : m_range(range)
    {
    }
    // Reports the range type given at construction together with the time level, so rules set up
    // from this configuration are timed ones.
    int get_capability() const override { return WZDateRepeat::encode_capability(m_range, WZDateRepeat::E_LevelTime); }

private:
    WZDateRepeat::E_RangeType m_range;
};

// Gives a rule that already carries a range type, which the end time page and the summary rows
// depend on. Checking the type here makes a setup failure show up as such, not as a wrong widget
// later.
WZDateRepeat ranged(const std::string& text, WZDateRepeat::E_RangeType range)
{
    WZDateRepeat repeat = rule(text);
    const RangeConfig config(range);
    EXPECT_EQ(repeat.initialise(&config), 0);
    EXPECT_EQ(repeat.get_range_type(), range);
    return repeat;
}

// Holds one form per test and drives it through its own methods without showing it. That is why
// the tests ask isHidden(), which reports a widget's own hidden flag, and not isVisible(), which
// would be false for the children of an unshown form.
class RepeatFormTest : public CalendarFixture
{
protected:
    void SetUp() override
    {
        CalendarFixture::SetUp();
        m_form = std::make_unique<WZDateRepeatFormQt>(nullptr);
    }
    void TearDown() override
    {
        // The form goes before the base fixture is torn down, the reverse of the order in SetUp,
        // so it does not outlive what the base has set up.
        m_form.reset();
        CalendarFixture::TearDown();
    }

    // Loads a rule into the existing form. It may be called repeatedly in one test, and each call
    // starts the form again from the given rule. The ASSERT inside leaves only this helper, not
    // the test that called it.
    void open(const WZDateRepeat& repeat)
    {
        // The seed is 15 March 2024 at 9:00, used as both start and end of the slot. The sequence
        // test relies on it: an until date of 1 March lies before it.
        const WZDate seed = at(2024, 3, 15, 9);
        ASSERT_EQ(m_form->initialise(repeat, nullptr, WZDateSlot(seed, seed, false), true), 0);
    }
    template <class Widget>
    Widget* child(const char* name)
    {
        // The search is by object name and widget type, through all levels below the form. Callers
        // use the pointer straight away, so the name is printed here when nothing is found.
        auto* widget = m_form->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    WZTreeWidgetQt* list(const char* name) { return child<WZTreeWidgetQt>(name); }
    std::vector<int> ids(const char* name) { return list(name)->get_ids().get_ids(); }
    // Changes the list's ticked set directly, with no click on a row. The form takes the ticks
    // over when a Done method runs, so a test must call that method before it looks at the rule.
    void tick(const char* name, int id, bool on)
    {
        WZTreeWidgetQt* tree = list(name);
        if (on)
            tree->m_ticked.add(id, -1, -1);
        else
            tree->m_ticked.remove(WZId(id, -1, -1));
    }
    // The form's working rule. The pages write into it on Done and the summary's interval field
    // writes into it as it is typed.
    const WZDateRepeat& repeat() const { return m_form->get_repeat(); }

    // The owner of the form. A test that puts the form into a layout gives it a Qt parent as well
    // and has to detach it before that parent is destroyed.
    std::unique_ptr<WZDateRepeatFormQt> m_form;
};

} // namespace

TEST_F(RepeatFormTest, WeekdaysFollowTheLocalesFirstDayAndUntickedDaysAreDropped)
{
    const struct
    {
        const char* name;
        int firstDay;
        std::vector<int> order;
    } rows[] = {
        {"Sunday first", 0, {0, 1, 2, 3, 4, 5, 6}},
        {"Monday first", 1, {1, 2, 3, 4, 5, 6, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first day is set before the page is filled, as the list order comes from it. The ids
        // stay weekday numbers with 0 for Sunday; with first day 1 they merely turn to 1, 2, 3, 4,
        // 5, 6, 0.
        wzlocale()->set_firstday(row.firstDay);
        WZDateRepeat weekly;
        weekly.set_type(WZDateRepeat::E_Weeks);
        weekly.set_days({1, 3});
        // The same form serves both rows. The second opening has to show 1 and 3 ticked again,
        // although the first row ended with 3 dropped.
        open(weekly);
        m_form->expand_on_pressed();
        EXPECT_EQ(m_form->current_page(), WZDateRepeatFormQt::E_OnDays);
        EXPECT_EQ(ids("onDaysList1"), row.order);
        // Seven weekdays fit into the first list, so the second is not needed.
        EXPECT_TRUE(list("onDaysList2")->isHidden());
        EXPECT_EQ(list("onDaysList1")->m_ticked.get_ids(), (std::vector<int>{1, 3}));
        tick("onDaysList1", 3, false);
        // Done reads the ticks back into the rule: 1 and 3 were ticked, 3 was removed, so only 1
        // is stored.
        m_form->done_onpage_pressed();
        EXPECT_EQ(m_form->current_page(), WZDateRepeatFormQt::E_Summary);
        EXPECT_EQ(repeat().get_days(), std::vector<int>{1});
    }
}

TEST_F(RepeatFormTest, MonthDaysSpreadOverThreeListsOfTwentyFiveTwentyFiveAndTwentyEight)
{
    WZDateRepeat monthly;
    monthly.set_type(WZDateRepeat::E_Months);
    open(monthly);
    m_form->expand_on_pressed();
    const std::vector<int> first = ids("onDaysList1");
    const std::vector<int> second = ids("onDaysList2");
    // The sizes are asserted, not just expected, because front(), back() and begin() + 11 below
    // need that many elements.
    ASSERT_EQ(first.size(), 25u);
    EXPECT_EQ(first.front(), 0);
    EXPECT_EQ(first.back(), 24);
    ASSERT_EQ(second.size(), 25u);
    // Ids 0 to 30 stand for the 31 days of a month. The first list ends at 24, so six of them, 25
    // to 30, run over into the second, and the negative ids follow directly, counting down from
    // -1.
    EXPECT_EQ(std::vector<int>(second.begin(), second.begin() + 11),
              (std::vector<int>{25, 26, 27, 28, 29, 30, -1, -2, -3, -4, -5}));
    EXPECT_EQ(ids("onDaysList3").size(), 28u);
    EXPECT_FALSE(list("onDaysList3")->isHidden());
}

TEST_F(RepeatFormTest, YearDaysAreAddedByMonthAndDayOrByWeekdayAndWeek)
{
    WZDateRepeat yearly;
    yearly.set_type(WZDateRepeat::E_Years);
    open(yearly);
    m_form->expand_on_pressed();
    EXPECT_FALSE(child<QPushButton>("addMonthDay")->isHidden());

    // Adding a year day reuses the same page and the same first list. Until Done is pressed the
    // list holds the days of a month to pick from, not the days of the rule.
    m_form->add_yearday();
    auto* months = child<WZComboBoxQt>("monthCombo");
    EXPECT_EQ(months->count(), 12);
    // Id 2 in the combo gives the base 500, and the ticked day ids are added to it: 500 + 0 and
    // 500 + 14, hence the stored 500 and 514.
    months->set_current_id(WZId(2, -1, -1));
    tick("onDaysList1", 0, true);
    tick("onDaysList1", 14, true);
    // Done has two meanings on this page. While a day is being added it stores the picks and
    // returns to the list of the rule's own days; pressed there, it goes back to the summary.
    m_form->done_onpage_pressed();
    EXPECT_EQ(repeat().get_days(), (std::vector<int>{500, 514}));
    // Back in the rule's own days, listing the added ones ticked.
    EXPECT_EQ(m_form->current_page(), WZDateRepeatFormQt::E_OnDays);
    EXPECT_TRUE(months->isHidden());
    EXPECT_EQ(list("onDaysList1")->m_ticked.get_ids(), (std::vector<int>{500, 514}));

    m_form->add_yearweek();
    // The combo that held twelve months now holds the seven weekdays. It is the same widget
    // refilled, so the pointer fetched earlier still serves.
    EXPECT_EQ(months->count(), 7);
    months->set_current_id(WZId(2, -1, -1));
    tick("onDaysList1", 2, true);
    m_form->done_onpage_pressed();
    // Combo id 2 with list id 2 is stored as the single number 5022, added after the month days
    // already in the rule and not in their place.
    EXPECT_EQ(repeat().get_days(), (std::vector<int>{500, 514, 5022}));
    // This Done reads the rule's own list. All three days are ticked there, so none of them may be
    // lost on the way to the summary.
    m_form->done_onpage_pressed();
    EXPECT_EQ(m_form->current_page(), WZDateRepeatFormQt::E_Summary);
    EXPECT_EQ(repeat().get_days(), (std::vector<int>{500, 514, 5022}));
}

// With no end time chosen, Done falls back on a default that depends on the range type: a duration
// of 3600 seconds for single times and for start and end, the last repeat for a due date. The two
// choices that make sense only for a due date are hidden for the others.
TEST_F(RepeatFormTest, EndTimePageOffersBlankAndLastRepeatOnlyForADueDateRule)
{
    const struct
    {
        const char* name;
        WZDateRepeat::E_RangeType range;
        bool dueDate;
        int64_t storedWithNoChoice;
    } rows[] = {
        {"single times", WZDateRepeat::E_RangeDue, false, WZDateRepeat::C_OffsetDuration + 3600},
        {"start and end", WZDateRepeat::E_RangeAfter, false, WZDateRepeat::C_OffsetDuration + 3600},
        {"due date", WZDateRepeat::E_RangeBefore, true, WZDateRepeat::C_OffsetLast},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open(ranged("T=2@N=1;", row.range));
        m_form->expand_offset_pressed();
        ASSERT_EQ(m_form->current_page(), WZDateRepeatFormQt::E_Offset);
        EXPECT_EQ(child<QRadioButton>("radioBlank")->isHidden(), !row.dueDate);
        EXPECT_EQ(child<QRadioButton>("radioEndLast")->isHidden(), !row.dueDate);
        for (const char* name : {"radioHours", "radioDays", "radioEndLast", "radioBlank", "radioExpression"}) {
            auto* radio = child<QRadioButton>(name);
            // Qt does not let the checked button of an exclusive group be unchecked by
            // setChecked(false). Exclusivity is lifted for the moment of clearing and then
            // restored, which leaves the page with no choice at all.
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
        m_form->done_offset_pressed();
        EXPECT_EQ(repeat().get_offset(), row.storedWithNoChoice);
    }
}

TEST_F(RepeatFormTest, EndTimeFieldsAreReadAsDaysHoursMinutesAndSeconds)
{
    open(ranged("T=2@N=1;", WZDateRepeat::E_RangeAfter));
    m_form->expand_offset_pressed();
    // The duration entries of the form have fields of the same names.
    QWidget* page = child<QWidget>("offsetPage");
    // Only direct children of the page are searched, as a search through the whole form could find
    // a duration entry's field of the same name.
    auto field = [page](const char* name) { return page->findChild<WZLineEditQt*>(name, Qt::FindDirectChildrenOnly); };
    field("daysField")->setText("1");
    field("hoursField")->setText("2");
    // Text that is no number counts as 0 minutes and does not make the other fields invalid.
    field("minutesField")->setText("x");
    field("secondsField")->setText("5");
    // The hours choice has to be the checked one, since Done stores the kind of offset by the
    // checked button.
    EXPECT_TRUE(child<QRadioButton>("radioHours")->isChecked());
    m_form->done_offset_pressed();
    WZDuration length;
    int days = 0;
    EXPECT_EQ(repeat().get_offset_details(length, days), WZDateRepeat::E_OffsetDuration);
    // One day is kept apart from the time of day: 2 hours are 7200 seconds, the minutes add 0 and
    // the seconds 5, so the second part is 7205.
    EXPECT_EQ(length, WZDuration(1, 2 * 3600 + 5, 0));
}

TEST_F(RepeatFormTest, ExcludedDaysAndRangesAreListedAndUntickedOnesDropped)
{
    WZDateRepeat daily;
    daily.set_type(WZDateRepeat::E_Days);
    daily.set_interval(1);
    open(daily);
    m_form->exclude_browsed();
    EXPECT_EQ(m_form->current_page(), WZDateRepeatFormQt::E_Exclude);
    // The chooser hands its result over as text in the "%C" format, so the test passes dates the
    // same way. The excluded day runs from midnight to 23:59:59.
    m_form->exclude_day_complete(at(2024, 3, 3).to_string("%C"));
    // A later first date than second still excludes the range in order.
    m_form->exclude_range_start(at(2024, 3, 12).to_string("%C"));
    // The end follows at once. exclude_range_start has set a 500 ms timer, but no event loop runs
    // between the two calls, so it cannot fire in between.
    m_form->exclude_range_end(at(2024, 3, 10).to_string("%C"));
    // Empty text and text that is no date add nothing, which the count of two below confirms.
    m_form->exclude_day_complete("");
    m_form->exclude_day_complete("not a date");

    // Two entries are expected: the single day, and the range 12 to 10 March stored as 10 to 12.
    const WZDateSet& excluded = repeat().get_exclude();
    ASSERT_EQ(excluded.size(), 2);
    EXPECT_EQ(excluded[0].m_date.get_start(), at(2024, 3, 3));
    EXPECT_EQ(excluded[0].m_date.get_end(), at(2024, 3, 3, 23, 59) + WZDuration(59));
    EXPECT_EQ(excluded[1].m_date.get_start(), at(2024, 3, 10));
    auto* rows = child<WZSelectListQt>("excludeList");
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    EXPECT_EQ(rows->topLevelItem(0)->text(1).toStdString(), at(2024, 3, 3).to_string("%D"));
    EXPECT_EQ(rows->topLevelItem(1)->text(1).toStdString(),
              at(2024, 3, 10).to_string("%D") + " to " + at(2024, 3, 12).to_string("%D"));

    // Rows are numbered from 0 in the order they were added, so this unticks 3 March. The range
    // was never unticked and has to survive Done as the only entry.
    tick("excludeList", 0, false);
    m_form->done_exclude_pressed();
    EXPECT_EQ(m_form->current_page(), WZDateRepeatFormQt::E_Summary);
    ASSERT_EQ(repeat().get_exclude().size(), 1);
    EXPECT_EQ(repeat().get_exclude()[0].m_date.get_start(), at(2024, 3, 10));
}

TEST_F(RepeatFormTest, AFormClosedBeforeTheSecondRangeChooserTakesItsTimerWithIt)
{
    open(rule("T=2@N=1;"));
    m_form->exclude_range_start(at(2024, 3, 10).to_string("%C"));
    // A QPointer turns null when its object is deleted. This is how the test can see, after the
    // form is gone, that the timer went with it as its child.
    QPointer<QTimer> timer = m_form->findChild<QTimer*>("rangeTimer");
    ASSERT_FALSE(timer.isNull());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 500);
    m_form.reset();
    EXPECT_TRUE(timer.isNull());
    guitest::settle();
}

TEST_F(RepeatFormTest, TheDateChoosersOpenOverTheFormsWindow)
{
    open(rule("T=2@N=1;"));
    // Adding the form to the layout makes this window its parent. A chooser must take the window,
    // not the form, as its own parent.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(m_form.get());
    const struct
    {
        const char* name;
        std::function<void()> press;
    } cases[] = {
        {"the start of the range", [this] { m_form->begin_browse_pressed(); }},
        {"the end of the range", [this] { m_form->end_browse_pressed(); }},
        {"a set time", [this] { m_form->add_set_time(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as null for each case, so a chooser that never opens fails the comparison with
        // the window.
        QWidget* parent = nullptr;
        // The handler is set before the press so that it is waiting when the chooser appears. It
        // notes the parent and ends the chooser as cancelled, with no date handed back.
        guitest::when_shown<WZDateTimeSelectQt>([&parent](WZDateTimeSelectQt* chooser) {
            parent = chooser->parentWidget();
            chooser->dialog_done(WZErrC_okCancel, false);
        });
        c.press();
        EXPECT_EQ(parent, &window);
        guitest::settle();
    }
    // The fixture deletes the form: the window must not delete it first.
    m_form->setParent(nullptr);
}

// The field is read for its leading number: "4 days" gives 4 and "x" gives 0. Only an empty field
// gives 1, so empty text and text without a number are two different cases.
TEST_F(RepeatFormTest, TheIntervalIsReadAsTypedWithAnEmptyFieldStoringOne)
{
    const struct
    {
        const char* name;
        const char* typed;
        int stored;
    } rows[] = {{"number", "3", 3}, {"empty", "", 1}, {"leading number", "4 days", 4}, {"no number", "x", 0}};
    open(rule("T=2@N=2;"));
    auto* every = child<WZLineEditQt>("everyField");
    EXPECT_EQ(every->text().toStdString(), "2");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Setting 9 first makes the next text a real change, as a line edit does not signal when
        // it is given the text it already has. It also shows up input that was ignored: the
        // interval would still read 9.
        every->setText("9");
        every->setText(row.typed);
        EXPECT_EQ(repeat().get_interval(), row.stored);
    }
}

// Without an until date the sequence stops at 10. With one it runs up to that date: none for 1
// March, which is before the seed, and 200 for 2030, where a daily rule would otherwise give more
// than 2000.
TEST_F(RepeatFormTest, TheSequenceCountsOccurrencesUpToTheUntilDateAtMostTwoHundred)
{
    const struct
    {
        const char* name;
        WZDate until;
        int count;
    } rows[] = {
        {"no until date", WZDate(), 10},
        {"until before the seed", at(2024, 3, 1), 0},
        {"until years ahead", at(2030, 1, 1), 200},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateRepeat daily = rule("T=2@N=1;");
        daily.set_range_end(row.until, false);
        open(daily);
        // The spy is made after the form is opened and anew for each row, so it counts only the
        // signal of the call below.
        QSignalSpy counts(m_form.get(), &WZDateRepeatFormQt::create_sequence_sig);
        m_form->create_sequence();
        ASSERT_EQ(counts.count(), 1);
        EXPECT_EQ(counts.at(0).at(0).toInt(), row.count);
    }
}

namespace {

// Tests the dialog around the form. The dialog edits a working copy and writes to the caller's
// rule only on Ok, so comparing m_repeat with m_before tells whether anything was written back.
class RepeatDialogTest : public CalendarFixture
{
protected:
    void SetUp() override
    {
        CalendarFixture::SetUp();
        m_repeat = rule("T=3@N=1@D=1,3;");
        m_before = m_repeat;
        m_dialog = new WZDateRepeatQt(m_repeat, nullptr, at(2024, 3, 15, 9), true, nullptr);
        // With delete on close the dialog would be gone before a test could ask for its result,
        // and TearDown would delete it a second time.
        m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        m_dialog->show();
        // Qt delivers shortcuts only in the active window, and the Escape tests need them.
        QApplication::setActiveWindow(m_dialog);
    }
    void TearDown() override
    {
        // A test may have deleted the dialog itself and set the pointer to null; deleting null
        // does nothing.
        delete m_dialog;
        CalendarFixture::TearDown();
    }
    // The working copy edited: the interval typed as 4.
    void edit() { m_dialog->findChild<WZLineEditQt*>("everyField")->setText("4"); }
    // A shortcut presses its button as an animated click: the event loop
    // runs until the button is up again.
    void escape()
    {
        QTest::keyClick(m_dialog, Qt::Key_Escape);
        // Checks all buttons of the dialog again and again while events are processed, and gives
        // up after Qt's default timeout. Going on while a button is still down would mean checking
        // the page before the click has taken effect.
        const bool up = QTest::qWaitFor([this] {
            for (auto* button : m_dialog->findChildren<QAbstractButton*>())
                if (button->isDown())
                    return false;
            return true;
        });
        EXPECT_TRUE(up) << "a button stayed down";
    }

    // The rule handed to the dialog, which writes into it on Ok. It therefore has to outlive the
    // dialog, which TearDown deletes first.
    WZDateRepeat m_repeat;
    WZDateRepeat m_before;
    WZDateRepeatQt* m_dialog = nullptr;
};

} // namespace

TEST_F(RepeatDialogTest, OkWritesTheEditedRuleBack)
{
    edit();
    // The typed 4 is in the working copy only; the caller's rule is untouched until Ok.
    EXPECT_EQ(m_repeat, m_before);
    m_dialog->ok_pressed();
    EXPECT_EQ(m_repeat.get_interval(), 4);
    EXPECT_EQ(m_dialog->get_result(), WZErrC_ok);
}

TEST_F(RepeatDialogTest, CancelEscapeAndTheCloseButtonLeaveTheRuleEqual)
{
    const struct
    {
        const char* name;
        std::function<void()> end;
    } rows[] = {
        {"Cancel", [this] { m_dialog->cancel_pressed(); }},
        {"Escape", [this] { escape(); }},
        {"close button", [this] { m_dialog->close(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first row uses the dialog from SetUp. Later rows build their own on the same rule,
        // which has to be unchanged still.
        if (m_dialog == nullptr) {
            m_dialog = new WZDateRepeatQt(m_repeat, nullptr, at(2024, 3, 15, 9), true, nullptr);
            m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
            m_dialog->show();
            QApplication::setActiveWindow(m_dialog);
        }
        // Without an edit there would be nothing to discard, and the comparison below would hold
        // whatever the dialog did.
        edit();
        row.end();
        guitest::settle();
        EXPECT_EQ(m_repeat, m_before);
        EXPECT_EQ(m_dialog->get_result(), WZErrC_okCancel);
        delete m_dialog;
        m_dialog = nullptr;
    }
}

TEST_F(RepeatDialogTest, EscapeOnADetailPageIsDoneAndOnTheSummaryCancel)
{
    WZDateRepeatFormQt* form = m_dialog->form();
    form->expand_on_pressed();
    ASSERT_EQ(form->current_page(), WZDateRepeatFormQt::E_OnDays);
    // Makes the first Escape observable: if it acts as Done, day 3 leaves the working copy, and if
    // it discarded the page, 1 and 3 would both remain.
    form->findChild<WZTreeWidgetQt*>("onDaysList1")->m_ticked.remove(WZId(3, -1, -1));
    escape();
    EXPECT_EQ(form->current_page(), WZDateRepeatFormQt::E_Summary);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(form->get_repeat().get_days(), std::vector<int>{1});
    // On the summary the same key cancels the dialog, so even the day dropped by the first Escape
    // does not reach the caller's rule.
    escape();
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_repeat, m_before);
}

TEST_F(RepeatFormTest, TheSummaryShowsOnlyTheRowsTheTypeUses)
{
    const struct
    {
        const char* name;
        const char* rule;
        std::vector<const char*> shown;
    } rows[] = {
        {"not repeating", "T=0;", {"repeatCombo"}},
        {"seconds", "T=1@N=90;", {"repeatCombo", "hmsField", "startRepField", "endRepField", "excludeField"}},
        {"weeks with times",
         "T=3@N=2@D=1,3@A=32400;",
         {"repeatCombo", "everyField", "onField", "atField", "startRepField", "endRepField", "excludeField"}},
        {"set dates", "T=7;", {"repeatCombo", "onField"}},
    };
    // Rows not named in a case have to be hidden. forField, openField, repStartField and
    // repDueField are named in none, so they are expected hidden for all four types.
    const char* all[] = {"repeatCombo", "hmsField",      "everyField",  "onField",       "atField",     "forField",
                         "openField",   "repStartField", "repDueField", "startRepField", "endRepField", "excludeField"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Times of day are offered when the application's rules are timed.
        open(ranged(row.rule, WZDateRepeat::E_RangeDue));
        for (const char* name : all) {
            // The names are compared as strings, since comparing the char pointers would compare
            // addresses.
            const bool expected = std::find_if(row.shown.begin(), row.shown.end(),
                                               [name](const char* shown) { return std::string(shown) == name; })
                                  != row.shown.end();
            EXPECT_EQ(!child<QWidget>(name)->isHidden(), expected) << name;
        }
        // The sequence button does not depend on the type; it stays even for a rule that does not
        // repeat.
        EXPECT_FALSE(child<QPushButton>("sequenceButton")->isHidden());
    }
}
