#pragma once

#include "LibDate/date/wzdateslot.h"
#include "LibDate/dateset/wzdaterepeat.h"
#include "LibGui/qt/wzwidgetqt.h"
#include "LibObject/object/wzid.h"

#include <iosfwd>
#include <string>

class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QWidget;
class WZComboBoxQt;
class WZDurationQt;
class WZLineEditQt;
class WZRepeatConfig;
class WZSelectListQt;
class WZTextBrowserQt;
class WZTimeSelectQt;
class WZTreeWidgetQt;

// The embeddable editor of one recurrence rule. It edits a working copy
// (get_repeat hands it back) on a stack of pages: the summary, one row per
// part of the rule that its type uses, with the interval, the expressions
// and the range dates typed in place; a detail page for the times of day,
// the days, the work-day condition, the end time and the exclusions, each
// opened by its row's expand button and left by its Done button; and a
// details page with the rule in words and its next occurrences.
// Leaving the summary emits show_hide_toolbar_sig(false), coming back true.
class WZDateRepeatFormQt : public WZWidgetQt
{
    Q_OBJECT

public:
    // The mode of the days page: the rule's own days, or adding year days
    // by month and day, or by weekday and week number.
    enum E_YearDayType { E_OwnDays = 0, E_MonthDay = 1, E_WeekDay = 2 };
    enum E_Page { E_Summary = 0, E_At = 1, E_OnDays = 2, E_Workdays = 3, E_Exclude = 4, E_Offset = 5, E_List = 6 };
    // How far occurrences are generated for the details page, the type
    // change and the sequence count.
    static constexpr int C_MostSlots = 200;
    static constexpr int C_WindowDays = 36500;
    // The count of a sequence without a repeat-until date.
    static constexpr int C_UnboundSequence = 10;

    explicit WZDateRepeatFormQt(QWidget* parent);
    ~WZDateRepeatFormQt() override;
    void set_defaults(bool withBase);

    void dump(std::ostream& os, int indent) const override;
    int update_display() override;
    int read_display(bool final) override;
    int update_labels();

    int initialise(const WZDateRepeat& repeat, const WZRepeatConfig* config, const WZDateSlot& slot, bool showSequence);
    int reload_repeat(const WZDateRepeat& repeat);
    void update_slot(const WZDateSlot& slot);
    const WZDateRepeat& get_repeat() const { return m_repeat; }
    int current_page() const;

    int initialise_at_page();
    int read_at_page();
    int initialise_on_page(E_YearDayType mode);
    int read_on_page();
    int initialise_workdays_page();
    int read_workdays_page();
    int initialise_offset_page();
    int read_offset_page();
    int initialise_exclude_page();
    int read_exclude_page();

signals:
    void show_hide_toolbar_sig(bool visible);
    void create_sequence_sig(int count);

public slots:
    void field_changed();
    void type_changed(WZId repeatType);
    void expand_on_pressed();
    void expand_at_pressed();
    void expand_offset_pressed();
    void expand_for_pressed();
    void add_yearday();
    void add_yearweek();
    void add_set_time();
    void time_type_selected();
    void set_time_added(std::string date);
    void offset_time_edited();
    void offset_days_edited();
    void done_onpage_pressed();
    void done_atpage_pressed();
    void done_offset_pressed();
    void done_list_pressed();
    void done_exclude_pressed();
    void done_workdays_pressed();
    void details_pressed();
    void begin_browse_pressed();
    void begin_browsed(std::string date);
    void end_browse_pressed();
    void end_browsed(std::string date);
    void exclude_browsed();
    void exclude_day();
    void exclude_day_complete(std::string date);
    void exclude_range();
    void exclude_range_start(std::string date);
    void exclude_range_call_end();
    void exclude_range_end(std::string date);
    void add_at_pressed();
    void add_selection_updated();
    void create_sequence();

private:
    void setup_form();
    QWidget* build_summary_page();
    QWidget* build_at_page();
    QWidget* build_on_page();
    QWidget* build_workdays_page();
    QWidget* build_exclude_page();
    QWidget* build_offset_page();
    QWidget* build_list_page();
    void show_page(E_Page page);
    // Back from a detail page: the summary, the toolbar and a refresh.
    void back_to_summary();
    // The occurrences of the rule over the window that starts at the seed.
    int generate(std::vector<WZDateSlot>& occurrences);
    int fill_list_page();

    WZDateRepeat m_repeat;
    const WZRepeatConfig* m_config = nullptr;
    WZDateSlot m_seedSlot;
    E_YearDayType m_yearDayType = E_OwnDays;

    // Opens the second chooser of a range exclusion; a child, so that it
    // dies with the form.
    QTimer* m_rangeTimer = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    // Summary.
    QLabel* repeatLabel = nullptr;
    QPushButton* infoButton = nullptr;
    WZComboBoxQt* repeatCombo = nullptr;
    QLabel* everyLabel = nullptr;
    WZDurationQt* hmsField = nullptr;
    WZLineEditQt* everyField = nullptr;
    QLabel* everyUnit = nullptr;
    QLabel* onLabel = nullptr;
    WZLineEditQt* onField = nullptr;
    QLabel* atLabel = nullptr;
    WZLineEditQt* atField = nullptr;
    QLabel* forLabel = nullptr;
    WZLineEditQt* forField = nullptr;
    QLabel* openLabel = nullptr;
    WZLineEditQt* openField = nullptr;
    QLabel* repStartLabel = nullptr;
    WZLineEditQt* repStartField = nullptr;
    QLabel* repDueLabel = nullptr;
    WZLineEditQt* repDueField = nullptr;
    QLabel* startRepLabel = nullptr;
    WZLineEditQt* startRepField = nullptr;
    QLabel* endRepLabel = nullptr;
    WZLineEditQt* endRepField = nullptr;
    QLabel* excludeLabel = nullptr;
    WZLineEditQt* excludeField = nullptr;
    QPushButton* sequenceButton = nullptr;
    // Times of day.
    WZSelectListQt* atSelectList = nullptr;
    WZTimeSelectQt* atTimeField = nullptr;
    QPushButton* atAddButton = nullptr;
    QPushButton* atDoneButton = nullptr;
    // Days.
    QLabel* onDaysLabel = nullptr;
    WZComboBoxQt* monthCombo = nullptr;
    WZTreeWidgetQt* onDaysList1 = nullptr;
    WZTreeWidgetQt* onDaysList2 = nullptr;
    WZTreeWidgetQt* onDaysList3 = nullptr;
    QPushButton* onAddButton = nullptr;
    QPushButton* addMonthDay = nullptr;
    QPushButton* addWeekDay = nullptr;
    QPushButton* onDoneButton = nullptr;
    // Work days.
    QRadioButton* workdayAnyRadio = nullptr;
    QRadioButton* workdayNextRadio = nullptr;
    QRadioButton* workdayDuringRadio = nullptr;
    QRadioButton* workdayFixedRadio = nullptr;
    WZTreeWidgetQt* timeTypeList = nullptr;
    QPushButton* workDoneButton = nullptr;
    // Exclusions.
    WZSelectListQt* excludeList = nullptr;
    QPushButton* excludeDayButton = nullptr;
    QPushButton* excludeRangeButton = nullptr;
    QPushButton* excludeDone = nullptr;
    // End time.
    QLabel* offsetTypeLabel = nullptr;
    QRadioButton* radioHours = nullptr;
    WZLineEditQt* daysField = nullptr;
    WZLineEditQt* hoursField = nullptr;
    WZLineEditQt* minutesField = nullptr;
    WZLineEditQt* secondsField = nullptr;
    QRadioButton* radioDays = nullptr;
    WZLineEditQt* days2Field = nullptr;
    WZTimeSelectQt* offsetTimeField = nullptr;
    QRadioButton* radioEndLast = nullptr;
    QRadioButton* radioBlank = nullptr;
    QRadioButton* radioExpression = nullptr;
    WZLineEditQt* expressionField = nullptr;
    QPushButton* offsetDoneButton = nullptr;
    // Details.
    WZTextBrowserQt* naturalField = nullptr;
    WZTextBrowserQt* expressionsField = nullptr;
    WZTreeWidgetQt* slotList = nullptr;
    QPushButton* listDoneButton = nullptr;
};

std::ostream& operator<<(std::ostream& os, const WZDateRepeatFormQt& form);
