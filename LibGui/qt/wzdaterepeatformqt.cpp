/*
 * Edits one repeat rule through a stack of pages: a summary whose rows show the rule, pages for
 * its times, days, work days, exclusions and offset, and a list of generated occurrences. m_repeat
 * is the working copy that the pages share. Typed summary fields go into it on each change through
 * read_display, while an editing page is filled by its initialise function and read back by its
 * Done button at the latest. update_display then rebuilds the summary from m_repeat, so a page has
 * to be read before the summary is redrawn. Warnings travel up as return values and end in the
 * slots, through handled.
 */
#include "LibGui/qt/wzdaterepeatformqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/values/wzidstring.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzlocale.h"
#include "LibDate/dateset/wzrepeatconfig.h"
#include "LibGui/qt/wzcomboboxqt.h"
#include "LibGui/qt/wzdatetimeselectqt.h"
#include "LibGui/qt/wzdurationqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzselectlistqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wztimeselectqt.h"
#include "LibGui/qt/wztreewidgetqt.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace {
const char* const C_ExpandIcon = ":/LibGui/images/32/Expand.png";
const char* const C_AddIcon = ":/LibGui/images/32/Add.png";
// How long the first chooser of a range exclusion is given to close before
// the second opens.
constexpr int C_RangeChooserDelay = 500;

// The context is fixed to the form's class name because the helpers below are free functions
// without a tr of their own. A translation filed under another context would not be found, even
// for the same English text.
QString tr_form(const char* text)
{
    return QCoreApplication::translate("WZDateRepeatFormQt", text);
}

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Ends a slot's error chain; true when the slot goes on.
bool handled(int value)
{
    // A result of 2 or more stops the slot. Callers use this as the gate between two steps, so the
    // page with the times of day, for example, stays open when reading it failed.
    return wzhandle_error(value, 2) < 2;
}

QLabel* make_label(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(tr_form(text), parent);
    label->setObjectName(name);
    return label;
}

// A null shortcut leaves the button without a key. The Done buttons of the pages all use Esc,
// which works because Qt ignores the shortcuts of widgets that are not visible and the stacked
// widget shows one page at a time. Two visible buttons with the same key would make it ambiguous.
QPushButton* make_button(QWidget* parent, const char* name, const char* text, const char* shortcut = nullptr)
{
    auto* button = new QPushButton(tr_form(text), parent);
    button->setObjectName(name);
    if (shortcut != nullptr)
        button->setShortcut(QKeySequence(shortcut));
    return button;
}

QPushButton* make_icon_button(QWidget* parent, const char* name, const char* icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setIcon(QIcon(icon));
    return button;
}

QRadioButton* make_radio(QWidget* parent, const char* name, const char* text)
{
    auto* radio = new QRadioButton(tr_form(text), parent);
    radio->setObjectName(name);
    return radio;
}

// Hands back the widget with its own type, so that creating, naming and storing it fit in one
// expression. It asks for nothing but setObjectName, so layouts and the timer can go through it
// too.
template <class Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// A Done button at the right of its own row.
QHBoxLayout* done_row(QPushButton* done)
{
    auto* row = new QHBoxLayout();
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(done);
    return row;
}

QFrame* raised_frame(QWidget* parent, const char* name)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// The first day of a range exclusion while the second chooser is awaited.
WZDate G_startDate(WZDate::E_Blank);
} // namespace

WZDateRepeatFormQt::WZDateRepeatFormQt(QWidget* parent)
    : WZWidgetQt(parent)
    , m_seedSlot(WZDate(), WZDate(), false)
{
    // The widgets have to exist before set_defaults connects their signals, so the order of these
    // two calls matters. The seed slot keeps its default dates until initialise or update_slot
    // supplies one.
    setup_form();
    set_defaults(false);
}

WZDateRepeatFormQt::~WZDateRepeatFormQt() = default;

void WZDateRepeatFormQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZDateRepeatFormQt");
    resize(468, 504);
    auto* verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName("verticalLayout_2");
    stackedWidget = named(new QStackedWidget(this), "stackedWidget");
    verticalLayout_2->addWidget(stackedWidget);
    // The order of these calls fixes the page indexes: show_page passes an E_Page value straight
    // to setCurrentIndex, so the pages have to be added in the order of that enum. A page inserted
    // here without the matching change there would make buttons open the wrong page. Each page is
    // built without a parent and comes to belong to the stacked widget when it is added.
    stackedWidget->addWidget(build_summary_page());
    stackedWidget->addWidget(build_at_page());
    stackedWidget->addWidget(build_on_page());
    stackedWidget->addWidget(build_workdays_page());
    stackedWidget->addWidget(build_exclude_page());
    stackedWidget->addWidget(build_offset_page());
    stackedWidget->addWidget(build_list_page());
    m_rangeTimer = named(new QTimer(this), "rangeTimer");
    // One start gives one timeout, and so one second chooser. Starting the timer again while it
    // runs begins the wait anew.
    m_rangeTimer->setSingleShot(true);
    m_rangeTimer->setInterval(C_RangeChooserDelay);
}

// Creates the rows for all types of repeat at once. Which of them are seen is decided later by
// update_display, so a new row needs its visibility set there as well.
QWidget* WZDateRepeatFormQt::build_summary_page()
{
    auto* page = named(new QWidget(), "summaryPage");
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* summaryFrame = raised_frame(page, "summaryFrame");
    outer->addWidget(summaryFrame);
    auto* frameLayout = new QVBoxLayout(summaryFrame);
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* frame = raised_frame(summaryFrame, "frame");
    frameLayout->addWidget(frame);
    auto* grid = named(new QGridLayout(frame), "gridLayout");

    repeatLabel = make_label(frame, "repeatLabel", "Repeat");
    infoButton = make_icon_button(frame, "infoButton", C_ExpandIcon);
    infoButton->setFixedSize(24, 24);
    repeatCombo = named(new WZComboBoxQt(frame), "repeatCombo");
    grid->addWidget(repeatLabel, 0, 0);
    grid->addWidget(infoButton, 0, 1);
    grid->addWidget(repeatCombo, 0, 2);

    everyLabel = make_label(frame, "everyLabel", "Every");
    auto* everyRow = new QHBoxLayout();
    everyRow->setObjectName("horizontalLayout_6");
    // This field and everyField share one cell of the grid. update_display shows at most one of
    // them: hmsField for the type E_HMS, everyField with its unit for the other types that use an
    // interval.
    hmsField = named(new WZDurationQt(frame), "hmsField");
    everyField = named(new WZLineEditQt(frame), "everyField");
    everyField->setMaximumWidth(60);
    everyUnit = make_label(frame, "everyUnit", "days");
    everyRow->addWidget(hmsField);
    everyRow->addWidget(everyField);
    everyRow->addWidget(everyUnit);
    grid->addWidget(everyLabel, 1, 0);
    grid->addLayout(everyRow, 1, 2);

    struct Row
    {
        // The address of a member of the form, through which the loop below stores the widget it
        // creates. Those members are not usable before the loop has run.
        QLabel** label;
        WZLineEditQt** field;
        const char* labelName;
        const char* text;
        const char* fieldName;
        // When true, the label covers columns 0 and 1, which gives the longer texts more room;
        // otherwise it stays in column 0. Apart from that, column 1 holds just infoButton in row
        // 0.
        bool span;
    };
    const Row rows[] = {
        {&onLabel, &onField, "onLabel", "On", "onField", false},
        {&atLabel, &atField, "atLabel", "At", "atField", false},
        {&forLabel, &forField, "forLabel", "Only For", "forField", false},
        {&openLabel, &openField, "openLabel", "Open", "openField", false},
        {&repStartLabel, &repStartField, "repStartLabel", "Repeat Start", "repStartField", false},
        {&repDueLabel, &repDueField, "repDueLabel", "Repeat Due", "repDueField", false},
        {&startRepLabel, &startRepField, "startRepLabel", "Start Repeating", "startRepField", true},
        {&endRepLabel, &endRepField, "endRepLabel", "Repeat Until", "endRepField", false},
        {&excludeLabel, &excludeField, "excludeLabel", "Exclude Dates", "excludeField", true},
    };
    // Rows 0 and 1 are taken by Repeat and Every, so the nine entries of the table fill rows 2 to
    // 10. The spacer and the button below use the fixed rows 12 and 13: a tenth entry would still
    // fit in row 11, an eleventh would land on the spacer.
    int gridRow = 2;
    for (const Row& row : rows) {
        *row.label = make_label(frame, row.labelName, row.text);
        *row.field = named(new WZLineEditQt(frame), row.fieldName);
        grid->addWidget(*row.label, gridRow, 0, 1, row.span ? 2 : 1);
        grid->addWidget(*row.field, gridRow, 2);
        ++gridRow;
    }
    atField->setPlaceholderText(tr_form("The time of day"));
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 12, 2);
    auto* sequenceRow = new QHBoxLayout();
    sequenceRow->setObjectName("horizontalLayout_15");
    sequenceRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    sequenceButton = make_button(frame, "sequenceButton", "Create Sequence");
    sequenceButton->setToolTip(
        tr_form("<html><head/><body><p>Convert the repeats into actual instances (which can be modified "
                "individually).</p><p>NOTE: You must define a &quot;Repeat Until&quot; date for the "
                "sequence.</p></body></html>"));
    sequenceRow->addWidget(sequenceButton);
    grid->addLayout(sequenceRow, 13, 2);
    return page;
}

QWidget* WZDateRepeatFormQt::build_at_page()
{
    auto* page = named(new QWidget(), "atPage");
    auto* outer = new QVBoxLayout(page);
    outer->setSpacing(3);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* atFrame = raised_frame(page, "atFrame");
    outer->addWidget(atFrame);
    auto* layout = new QVBoxLayout(atFrame);
    atSelectList = named(new WZSelectListQt(atFrame), "atSelectList");
    atSelectList->setColumnCount(2);
    atSelectList->setHeaderLabels({tr_form("Un-tick to remove"), tr_form("Select the times during the day...")});
    layout->addWidget(atSelectList);
    auto* addRow = new QHBoxLayout();
    addRow->setObjectName("horizontalLayout_11");
    atTimeField = named(new WZTimeSelectQt(atFrame), "atTimeField");
    atTimeField->set_seconds(true);
    atAddButton = make_icon_button(atFrame, "atAddButton", C_AddIcon);
    // Return adds the time just typed, so several can be entered one after another:
    // initialise_at_page blanks the field and gives it the focus again each time.
    atAddButton->setShortcut(QKeySequence("Return"));
    addRow->addWidget(atTimeField, 1);
    addRow->addWidget(atAddButton);
    layout->addLayout(addRow);
    atDoneButton = make_button(atFrame, "atDoneButton", "Done", "Esc");
    layout->addLayout(done_row(atDoneButton));
    return page;
}

QWidget* WZDateRepeatFormQt::build_on_page()
{
    auto* page = named(new QWidget(), "onDaysPage");
    auto* layout = new QVBoxLayout(page);
    auto* monthFrame = named(new QFrame(page), "monthFrame");
    monthFrame->setFrameShape(QFrame::StyledPanel);
    monthFrame->setFrameShadow(QFrame::Plain);
    auto* monthRow = new QHBoxLayout(monthFrame);
    monthRow->setObjectName("horizontalLayout_14");
    monthRow->setSpacing(10);
    monthRow->setContentsMargins(5, 5, 5, 5);
    onDaysLabel = make_label(monthFrame, "onDaysLabel", "Select the days to repeat on...");
    monthCombo = named(new WZComboBoxQt(monthFrame), "monthCombo");
    monthRow->addWidget(onDaysLabel);
    monthRow->addWidget(monthCombo, 1);
    layout->addWidget(monthFrame);
    auto* lists = new QHBoxLayout();
    lists->setObjectName("horizontalLayout_7");
    lists->setSpacing(3);
    // The addresses of the members, so that one loop can create the three lists. They act as three
    // columns of a single list, which initialise_on_page fills in this order and read_on_page
    // merges again.
    WZTreeWidgetQt** dayLists[] = {&onDaysList1, &onDaysList2, &onDaysList3};
    const char* listNames[] = {"onDaysList1", "onDaysList2", "onDaysList3"};
    for (int i = 0; i < 3; ++i) {
        auto* list = named(new WZTreeWidgetQt(page), listNames[i]);
        list->setColumnCount(2);
        list->setHeaderHidden(true);
        list->set_mode(WZTreeWidgetQt::C_ModeCheck, 0);
        lists->addWidget(list);
        *dayLists[i] = list;
    }
    layout->addLayout(lists);
    auto* buttons = new QHBoxLayout();
    onAddButton = make_icon_button(page, "onAddButton", C_AddIcon);
    onAddButton->setMaximumWidth(32);
    addMonthDay = make_button(page, "addMonthDay", "Add Month/Day");
    addWeekDay = make_button(page, "addWeekDay", "Add Week/Day");
    onDoneButton = make_button(page, "onDoneButton", "Done", "Esc");
    buttons->addWidget(onAddButton);
    buttons->addWidget(addMonthDay);
    buttons->addWidget(addWeekDay);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(onDoneButton);
    layout->addLayout(buttons);
    return page;
}

QWidget* WZDateRepeatFormQt::build_workdays_page()
{
    auto* page = named(new QWidget(), "workdaysPage");
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(10);
    // The four radio buttons have the same parent, and Qt makes such buttons exclude each other
    // without a button group. read_workdays_page relies on that when it takes the first checked
    // one it meets.
    workdayAnyRadio = make_radio(page, "workdayAnyRadio", "Repeat on any day");
    workdayNextRadio = make_radio(page, "workdayNextRadio", "Repeat on a work day or the next available day");
    workdayDuringRadio = make_radio(page, "workdayDuringRadio", "Repeat if that period contains a work day");
    workdayFixedRadio = make_radio(page, "workdayFixedRadio", "Repeat on a day ONLY if it is a work day");
    timeTypeList = named(new WZTreeWidgetQt(page), "timeTypeList");
    timeTypeList->setHeaderLabels({tr_form("Work day where this time is available...")});
    workDoneButton = make_button(page, "workDoneButton", "Done", "Esc");
    for (QWidget* widget : std::initializer_list<QWidget*>{workdayAnyRadio, workdayNextRadio, workdayDuringRadio,
                                                           workdayFixedRadio, timeTypeList})
        layout->addWidget(widget);
    layout->addLayout(done_row(workDoneButton));
    return page;
}

QWidget* WZDateRepeatFormQt::build_exclude_page()
{
    auto* page = named(new QWidget(), "excludePage");
    auto* layout = new QVBoxLayout(page);
    excludeList = named(new WZSelectListQt(page), "excludeList");
    excludeList->setColumnCount(2);
    excludeList->setHeaderLabels({tr_form("Un-tick to remove"), tr_form("Exclude these dates")});
    layout->addWidget(excludeList);
    auto* buttons = new QHBoxLayout();
    excludeDayButton = make_button(page, "excludeDayButton", "Exclude Day");
    excludeRangeButton = make_button(page, "excludeRangeButton", "Exclude Range");
    excludeDone = make_button(page, "excludeDone", "Done", "Esc");
    excludeDone->setDefault(true);
    buttons->addWidget(excludeDayButton);
    buttons->addWidget(excludeRangeButton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(excludeDone);
    layout->addLayout(buttons);
    return page;
}

QWidget* WZDateRepeatFormQt::build_offset_page()
{
    auto* page = named(new QWidget(), "offsetPage");
    auto* layout = new QVBoxLayout(page);
    layout->setObjectName("verticalLayout_11");
    layout->setSpacing(15);
    // This label and the texts of radioHours and radioDays are set again by
    // initialise_offset_page, since the page serves both a start-after time and an end time. The
    // five radio buttons are direct children of the page and therefore exclude each other, which
    // read_offset_page counts on.
    offsetTypeLabel = make_label(page, "offsetTypeLabel", "Start After set to...");
    radioHours = make_radio(page, "radioHours", "Before the due date...");
    layout->addWidget(offsetTypeLabel);
    layout->addWidget(radioHours);
    auto* grid = named(new QGridLayout(), "gridLayout_2");
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0);
    const char* labelNames[] = {"daysLabel", "hoursLabel", "minutesLabel", "secondsLabel"};
    const char* texts[] = {"Days", "Hours", "Minutes", "Seconds"};
    const char* fieldNames[] = {"daysField", "hoursField", "minutesField", "secondsField"};
    WZLineEditQt** fields[] = {&daysField, &hoursField, &minutesField, &secondsField};
    // Column 0 holds the spacer that indents the group, so label and field i go to column i + 1:
    // Days to column 1, Seconds to column 4.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(make_label(page, labelNames[i], texts[i]), 0, i + 1);
        *fields[i] = named(new WZLineEditQt(page), fieldNames[i]);
        (*fields[i])->setPlaceholderText(tr_form(texts[i]));
        grid->addWidget(*fields[i], 1, i + 1);
    }
    layout->addLayout(grid);
    radioDays = make_radio(page, "radioDays", "Before the due date...");
    layout->addWidget(radioDays);
    auto* daysRow = new QHBoxLayout();
    daysRow->addItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Minimum));
    days2Field = named(new WZLineEditQt(page), "days2Field");
    days2Field->setPlaceholderText(tr_form("Days"));
    offsetTimeField = named(new WZTimeSelectQt(page), "offsetTimeField");
    offsetTimeField->set_seconds(true);
    daysRow->addWidget(days2Field);
    daysRow->addWidget(make_label(page, "days2Label", "days at "));
    daysRow->addWidget(offsetTimeField, 1);
    layout->addLayout(daysRow);
    radioEndLast = make_radio(page, "radioEndLast", "End of last repeat");
    radioBlank = make_radio(page, "radioBlank", "Left blank");
    radioExpression = make_radio(page, "radioExpression", "(Advanced) expression");
    expressionField = named(new WZLineEditQt(page), "expressionField");
    layout->addWidget(radioEndLast);
    layout->addWidget(radioBlank);
    layout->addWidget(radioExpression);
    layout->addWidget(expressionField);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    offsetDoneButton = make_button(page, "offsetDoneButton", "Done", "Esc");
    layout->addLayout(done_row(offsetDoneButton));
    return page;
}

QWidget* WZDateRepeatFormQt::build_list_page()
{
    auto* page = named(new QWidget(), "listPage");
    auto* outer = new QVBoxLayout(page);
    outer->setObjectName("verticalLayout_3");
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* listFrame = raised_frame(page, "listFrame");
    outer->addWidget(listFrame);
    auto* layout = new QVBoxLayout(listFrame);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(make_label(listFrame, "label", "Repeat details..."));
    naturalField = named(new WZTextBrowserQt(listFrame), "naturalField");
    naturalField->setMaximumHeight(40);
    layout->addWidget(naturalField);
    layout->addWidget(make_label(listFrame, "label_2", "Repeat expression..."));
    expressionsField = named(new WZTextBrowserQt(listFrame), "expressionsField");
    expressionsField->setMaximumHeight(40);
    layout->addWidget(expressionsField);
    slotList = named(new WZTreeWidgetQt(listFrame), "slotList");
    slotList->setColumnCount(2);
    slotList->setHeaderLabels({tr_form("Repeat Times"), QString()});
    layout->addWidget(slotList, 3);
    listDoneButton = make_button(listFrame, "listDoneButton", "Done", "Esc");
    auto* row = done_row(listDoneButton);
    row->setObjectName("horizontalLayout_9");
    layout->addLayout(row);
    return page;
}

// Makes the connections of the form, so it has to run after setup_form and only once. Qt does not
// merge repeated connections: after a second run each slot would be called twice for one signal.
void WZDateRepeatFormQt::set_defaults(bool withBase)
{
    if (withBase)
        WZWidgetQt::set_defaults(true);
    connect(repeatCombo, &WZComboBoxQt::idSelected, this, &WZDateRepeatFormQt::type_changed);
    // Each edit of these fields is stored in m_repeat at once through field_changed, so the
    // summary needs no Done button. A plain setText from code has the same effect, which
    // begin_browsed and end_browsed make use of.
    for (WZLineEditQt* field : {everyField, repStartField, repDueField, startRepField, endRepField})
        connect(field, &QLineEdit::textChanged, this, &WZDateRepeatFormQt::field_changed);
    connect(hmsField, &WZDurationQt::value_changed, this, &WZDateRepeatFormQt::field_changed);
    connect(addMonthDay, &QPushButton::clicked, this, &WZDateRepeatFormQt::add_yearday);
    connect(addWeekDay, &QPushButton::clicked, this, &WZDateRepeatFormQt::add_yearweek);
    connect(onAddButton, &QPushButton::clicked, this, &WZDateRepeatFormQt::add_set_time);
    connect(atAddButton, &QPushButton::clicked, this, &WZDateRepeatFormQt::add_at_pressed);
    connect(onDoneButton, &QPushButton::clicked, this, &WZDateRepeatFormQt::done_onpage_pressed);
    connect(atDoneButton, &QPushButton::clicked, this, &WZDateRepeatFormQt::done_atpage_pressed);
    connect(offsetDoneButton, &QPushButton::clicked, this, &WZDateRepeatFormQt::done_offset_pressed);
    connect(atSelectList, &WZTreeWidgetQt::tick_changed, this, &WZDateRepeatFormQt::add_selection_updated);
    connect(infoButton, &QPushButton::clicked, this, &WZDateRepeatFormQt::details_pressed);
    connect(listDoneButton, &QPushButton::clicked, this, &WZDateRepeatFormQt::done_list_pressed);
    connect(excludeDone, &QPushButton::clicked, this, &WZDateRepeatFormQt::done_exclude_pressed);
    connect(workDoneButton, &QPushButton::clicked, this, &WZDateRepeatFormQt::done_workdays_pressed);
    connect(excludeDayButton, &QPushButton::clicked, this, &WZDateRepeatFormQt::exclude_day);
    connect(excludeRangeButton, &QPushButton::clicked, this, &WZDateRepeatFormQt::exclude_range);
    connect(timeTypeList, &QTreeWidget::itemSelectionChanged, this, &WZDateRepeatFormQt::time_type_selected);
    // Typing in a field also checks the radio button it belongs to, so that read_offset_page reads
    // the group the user last worked in.
    for (WZLineEditQt* field : {daysField, hoursField, minutesField, secondsField})
        connect(field, &QLineEdit::textChanged, this, &WZDateRepeatFormQt::offset_time_edited);
    connect(days2Field, &QLineEdit::textChanged, this, &WZDateRepeatFormQt::offset_days_edited);
    connect(offsetTimeField, &WZTimeSelectQt::value_changed, this, &WZDateRepeatFormQt::offset_days_edited);
    connect(sequenceButton, &QPushButton::clicked, this, &WZDateRepeatFormQt::create_sequence);
    connect(m_rangeTimer, &QTimer::timeout, this, &WZDateRepeatFormQt::exclude_range_call_end);

    // The summary rows that are read-only summaries open their pages.
    onField->set_readonly(true);
    onField->add_expand_button(this, &WZDateRepeatFormQt::expand_on_pressed);
    atField->set_readonly(true);
    atField->add_expand_button(this, &WZDateRepeatFormQt::expand_at_pressed);
    forField->set_readonly(true);
    forField->add_expand_button(this, &WZDateRepeatFormQt::expand_for_pressed);
    openField->set_readonly(true);
    openField->add_expand_button(this, &WZDateRepeatFormQt::expand_offset_pressed);
    // The two range dates can be typed as well as browsed, so unlike their neighbours they are not
    // made read-only.
    startRepField->add_expand_button(this, &WZDateRepeatFormQt::begin_browse_pressed);
    endRepField->add_expand_button(this, &WZDateRepeatFormQt::end_browse_pressed);
    excludeField->set_readonly(true);
    excludeField->add_expand_button(this, &WZDateRepeatFormQt::exclude_browsed);
    stackedWidget->setCurrentIndex(E_Summary);
}

int WZDateRepeatFormQt::current_page() const
{
    return stackedWidget->currentIndex();
}

void WZDateRepeatFormQt::show_page(E_Page page)
{
    stackedWidget->setCurrentIndex(page);
}

int WZDateRepeatFormQt::initialise(const WZDateRepeat& repeat, const WZRepeatConfig* config, const WZDateSlot& slot,
                                   bool showSequence)
{
    // The form works on its own copy, so edits do not reach the caller's rule. The configuration
    // is kept as a pointer instead: it may be null, which hides the work day row and leaves the
    // list of time types empty, and otherwise it has to stay alive as long as the form uses it.
    m_repeat = repeat;
    m_config = config;
    update_slot(slot);
    sequenceButton->setVisible(showSequence);
    WZ_RETURN_ON_WARN(update_display());
    return WZErrC_ok;
}

// Replaces the rule and keeps the configuration, the seed slot and the visibility of the sequence
// button, so it suits a form that initialise has already set up. Edits made in the old rule are
// dropped.
int WZDateRepeatFormQt::reload_repeat(const WZDateRepeat& repeat)
{
    m_repeat = repeat;
    WZ_RETURN_ON_WARN(update_display());
    return WZErrC_ok;
}

void WZDateRepeatFormQt::update_slot(const WZDateSlot& slot)
{
    // Takes over just the start and the end of the caller's slot. generate begins its window at
    // one of the two, and type_changed passes both to apply_seed_slot. The display is not touched,
    // as the summary shows nothing of the seed.
    m_seedSlot = WZDateSlot(slot.get_start(), slot.get_end(), false);
}

// Rebuilds the summary from m_repeat alone and shows the rows that its type and range type use.
// The fields are overwritten, so typed text has to be in the rule before this runs. Values that
// the rule marks as fixed are still shown, but their fields are disabled.
int WZDateRepeatFormQt::update_display()
{
    const int type = m_repeat.get_type();
    repeatCombo->load(WZDateRepeat::get_types(), WZId(type, -1, -1));
    repeatCombo->setEnabled(!m_repeat.get_fixed(WZDateRepeat::E_FixedType));

    const int rangeType = m_repeat.get_range_type();
    const bool hms = type == WZDateRepeat::E_HMS;
    // E_HMS has an interval too, but shows it in hmsField; leaving it out here keeps the plain
    // number field hidden for that type.
    const bool interval = m_repeat.uses_interval() && !hms;
    const bool days = m_repeat.uses_days() || m_repeat.uses_set();
    const bool at = m_repeat.uses_at() && m_repeat.get_level_type() == 0;
    // The work day row needs more than a rule that supports it: without a configuration, or with
    // one that uses no time types, there would be nothing to choose from.
    const bool work = m_repeat.uses_work() && m_config != nullptr && m_config->timetypes_used();
    const bool offset = m_repeat.uses_offset() && rangeType != WZDateRepeat::E_RangeDue;
    const bool expression = m_repeat.uses_expression();
    const bool offsetExpression = m_repeat.uses_offset_expression() && rangeType != WZDateRepeat::E_RangeDue;
    const bool range = m_repeat.uses_range();

    everyLabel->setVisible(interval || hms);
    everyField->setVisible(interval);
    everyUnit->setVisible(interval);
    hmsField->setVisible(hms);
    if (hms) {
        // value_changed leads to field_changed, which would read the whole form back into the rule
        // while the rows below still show old values. The result is kept in a variable so that the
        // signals are switched on again before a warning is returned.
        hmsField->blockSignals(true);
        const int shown = WZ_PASS_ON(hmsField->set_duration(WZDuration(m_repeat.get_interval())));
        hmsField->blockSignals(false);
        if (iswzwarn(shown))
            return shown;
    } else if (interval) {
        everyField->set_text(std::to_string(m_repeat.get_interval()), true);
        everyUnit->setText(qs(m_repeat.get_interval_unit()));
    }

    onLabel->setVisible(days);
    onField->setVisible(days);
    onField->set_text(m_repeat.get_days_str(), true);

    atLabel->setVisible(at);
    atField->setVisible(at);
    // A time of day is held as a duration since midnight. Added to the start of today it becomes a
    // date whose time can be printed: 9 hours and 30 minutes turns into today at half past nine.
    // Several times are joined with commas.
    const WZDate today = WZDateUtils::start_day(WZDateUtils::now());
    std::string times;
    for (const WZDuration& time : m_repeat.get_at_times())
        times += (times.empty() ? "" : ", ") + (today + time).to_string("%t");
    atField->set_text(times, true);

    forLabel->setVisible(work);
    forField->setVisible(work);
    forField->set_text(m_repeat.workday_to_natural(true, m_config), true);

    openLabel->setVisible(offset);
    openField->setVisible(offset);
    openField->set_text(m_repeat.offset_to_natural(), true);

    // With start and end occurrences the expression makes the start; otherwise
    // it makes the due date and the offset expression the start-after.
    const bool startsFirst = rangeType == WZDateRepeat::E_RangeAfter;
    // The two rows swap roles with the range type. For E_RangeAfter, get_exp is shown under Repeat
    // Start and get_offset_exp under Repeat Due; for the other range types it is the reverse.
    // read_display makes the same choice, and the two have to agree, or the expressions would
    // change places on the next edit.
    QLabel* expLabel = startsFirst ? repStartLabel : repDueLabel;
    WZLineEditQt* expField = startsFirst ? repStartField : repDueField;
    QLabel* offLabel = startsFirst ? repDueLabel : repStartLabel;
    WZLineEditQt* offField = startsFirst ? repDueField : repStartField;
    offLabel->setVisible(offsetExpression);
    offField->setVisible(offsetExpression);
    if (offsetExpression) {
        offField->set_text(m_repeat.get_offset_exp(), true);
        offField->setEnabled(!m_repeat.get_fixed(WZDateRepeat::E_FixedOffsetExp));
    }
    expLabel->setVisible(expression);
    expField->setVisible(expression);
    if (expression) {
        expField->set_text(m_repeat.get_exp(), true);
        expField->setEnabled(!m_repeat.get_fixed(WZDateRepeat::E_FixedExp));
    }

    for (QWidget* widget : std::initializer_list<QWidget*>{startRepField, startRepLabel, endRepField, endRepLabel,
                                                           excludeLabel, excludeField})
        widget->setVisible(range);
    // Without a range the date fields are hidden and keep their old text. That does no harm to the
    // rule, because read_display asks uses_range as well before it reads them.
    if (range) {
        startRepField->set_text(m_repeat.get_range_start().to_string("%C"), true);
        startRepField->setEnabled(!m_repeat.get_fixed(WZDateRepeat::E_FixedBegin));
        endRepField->set_text(m_repeat.get_range_end().to_string("%C"), true);
        endRepField->setEnabled(!m_repeat.get_fixed(WZDateRepeat::E_FixedEnd));
    }
    excludeField->set_text(m_repeat.get_exclude_string(), true);
    excludeField->set_readonly(true);
    WZ_RETURN_ON_WARN(update_labels());
    return WZErrC_ok;
}

// Changes labels and leaves all fields alone, so unlike update_display it can run in the middle of
// typing.
int WZDateRepeatFormQt::update_labels()
{
    everyUnit->setText(qs(m_repeat.get_interval_unit()));
    openLabel->setText(tr_form(m_repeat.get_range_type() == WZDateRepeat::E_RangeAfter ? "End" : "Open"));
    return WZErrC_ok;
}

int WZDateRepeatFormQt::read_display(bool)
{
    // Reads the rows that can be typed in; the read-only rows are stored by their own pages. The
    // conditions follow those of update_display, so a hidden row with old text does not overwrite
    // the rule. The interval of E_HMS is stored as a number of seconds, the form in which
    // update_display hands it to hmsField.
    if (m_repeat.get_type() == WZDateRepeat::E_HMS) {
        m_repeat.set_interval(static_cast<int>(hmsField->get_duration().get_seconds()));
    } else if (m_repeat.uses_interval()) {
        const std::string text = everyField->get_text();
        // An emptied field counts as 1, so clearing it in order to type another number leaves the
        // rule with a usable interval in between.
        m_repeat.set_interval(text.empty() ? 1 : wz_text_to_integer<int>(text));
    }
    if (m_repeat.uses_expression()) {
        const bool startsFirst = m_repeat.get_range_type() == WZDateRepeat::E_RangeAfter;
        m_repeat.set_exp((startsFirst ? repStartField : repDueField)->get_text(), false);
        m_repeat.set_offset_exp((startsFirst ? repDueField : repStartField)->get_text(), false);
    }
    if (m_repeat.uses_range()) {
        m_repeat.set_range_start(WZDateUtils::read_date(startRepField->get_text(), nullptr, nullptr), false);
        m_repeat.set_range_end(WZDateUtils::read_date(endRepField->get_text(), nullptr, nullptr), false);
    }
    return WZErrC_ok;
}

void WZDateRepeatFormQt::field_changed()
{
    if (!handled(WZ_CATCH_VALUE(read_display(false))))
        return;
    // This slot runs on each keystroke, so it ends with the labels and not with update_display,
    // which would replace the text the user is typing.
    handled(WZ_CATCH_VALUE(update_labels()));
}

int WZDateRepeatFormQt::generate(std::vector<WZDateSlot>& occurrences)
{
    // The window starts at the end of the seed slot that the rule's main expression produces: the
    // start for E_RangeAfter, the due date for the other range types. From there it reaches
    // C_WindowDays days ahead, so later occurrences are not generated.
    const WZDate& from = m_repeat.get_range_type() == WZDateRepeat::E_RangeAfter ? m_seedSlot.get_start()
                                                                                 : m_seedSlot.get_end();
    const WZDateSlot window(from, from + WZDuration(C_WindowDays, 0, 0), true);
    m_repeat.generate_slots(WZDateSlot::C_Blank, window, C_MostSlots, m_config, occurrences);
    return WZErrC_ok;
}

void WZDateRepeatFormQt::type_changed(WZId repeatType)
{
    // Generating first makes the rule build its expressions, which the
    // "Expression" type takes over.
    std::vector<WZDateSlot> discarded;
    if (!handled(WZ_CATCH_VALUE(generate(discarded))))
        return;
    // The type is set first so that the seed slot is applied to the new kind of rule, and the
    // display comes last because the type decides which rows are visible.
    m_repeat.set_type_int(repeatType.m_id);
    m_repeat.apply_seed_slot(m_seedSlot, false);
    handled(WZ_CATCH_VALUE(update_display()));
}

void WZDateRepeatFormQt::create_sequence()
{
    // Without a Repeat Until date there is no final number of occurrences, so this constant is
    // sent in place of a count and receivers of create_sequence_sig have to expect it. With a
    // date, the count is what generate returns, which covers its window and not necessarily the
    // whole range.
    int count = C_UnboundSequence;
    if (m_repeat.get_range_end().is_ok()) {
        m_repeat.invalidate();
        std::vector<WZDateSlot> occurrences;
        if (!handled(WZ_CATCH_VALUE(generate(occurrences))))
            return;
        count = static_cast<int>(occurrences.size());
    }
    emit create_sequence_sig(count);
}

void WZDateRepeatFormQt::back_to_summary()
{
    // The common way out of the pages. Callers store their page in m_repeat first, since the
    // redraw at the end shows what the rule holds and reads nothing from the page.
    show_page(E_Summary);
    emit show_hide_toolbar_sig(true);
    handled(WZ_CATCH_VALUE(update_display()));
}

int WZDateRepeatFormQt::fill_list_page()
{
    m_repeat.invalidate();
    std::vector<WZDateSlot> occurrences;
    WZ_RETURN_ON_WARN(generate(occurrences));
    // These texts are fetched after generate because generating is what makes the rule build its
    // expressions.
    std::string expressions = m_repeat.expr_to_string();
    std::string natural = m_repeat.to_natural(m_config);
    QStringList header{tr_form("Repeat Time"), QString()};
    // Rules with two ends get both parts labelled. For E_RangeAfter the main expression is the
    // start and the offset the end; for E_RangeBefore the main expression is the due date and the
    // offset the start-after. The text therefore begins with the due date in the second case,
    // while the columns of the list still run from start to due. Other range types keep the plain
    // text and a single heading.
    switch (m_repeat.get_range_type()) {
    case WZDateRepeat::E_RangeAfter:
        expressions = "Start: " + expressions + "\nEnd: " + m_repeat.offexpr_to_string();
        natural = "Start: " + natural + "\nEnd: " + m_repeat.offset_to_natural();
        header = QStringList{tr_form("Start"), tr_form("End")};
        break;
    case WZDateRepeat::E_RangeBefore:
        expressions = "Due: " + expressions + "\nStart After: " + m_repeat.offexpr_to_string();
        natural = "Due: " + natural + "\nStart After: " + m_repeat.offset_to_natural();
        header = QStringList{tr_form("Start After"), tr_form("Due")};
        break;
    default:
        break;
    }
    expressionsField->set_text(expressions);
    naturalField->set_text(natural);
    slotList->setHeaderLabels(header);
    slotList->start_refill();
    for (const WZDateSlot& slot : occurrences) {
        // A slot whose end is not later than its start is a single moment and fills one column:
        // 9:00 to 10:00 shows both times, 9:00 to 9:00 just the first. The rows are there to be
        // read, not picked, so they can all have the same id.
        if (slot.get_end() > slot.get_start())
            slotList->add(WZId(0, -1, -1), slot.get_start().to_string("%C"), slot.get_end().to_string("%C"));
        else
            slotList->add(WZId(0, -1, -1), slot.get_start().to_string("%C"));
    }
    WZ_RETURN_ON_WARN(slotList->complete_refill());
    return WZErrC_ok;
}

void WZDateRepeatFormQt::details_pressed()
{
    emit show_hide_toolbar_sig(false);
    // The page is shown only once it is filled; after a failure the summary stays in front.
    if (handled(WZ_CATCH_VALUE(fill_list_page())))
        show_page(E_List);
}

void WZDateRepeatFormQt::done_list_pressed()
{
    back_to_summary();
}

void WZDateRepeatFormQt::begin_browse_pressed()
{
    // The chooser opens on the rule's present start date, or on the beginning of today when there
    // is none. The answer arrives in begin_browsed.
    WZDate start = m_repeat.get_range_start();
    if (!start.is_ok())
        start = WZDateUtils::start_day(WZDateUtils::now());
    handled(WZ_CATCH_VALUE(WZDateTimeSelectQt::find_datestr(this, &WZDateRepeatFormQt::begin_browsed, /*editTime=*/true,
                                                            start, parent_window(this))));
}

void WZDateRepeatFormQt::begin_browsed(std::string date)
{
    // No call to the rule is needed: the changed text raises textChanged, and field_changed reads
    // the new date into m_repeat.
    startRepField->setText(qs(date));
}

void WZDateRepeatFormQt::end_browse_pressed()
{
    WZDate end = m_repeat.get_range_end();
    if (!end.is_ok()) {
        const WZDate& start = m_repeat.get_range_start();
        // With no end date yet, the end of the day on which the repeat starts is proposed, or the
        // end of today when there is no start either. A start on 3 May at 10:00 gives the end of 3
        // May, so the proposal does not fall before the start.
        end = WZDateUtils::end_day(start.is_ok() ? start : WZDateUtils::now());
    }
    handled(WZ_CATCH_VALUE(WZDateTimeSelectQt::find_datestr(this, &WZDateRepeatFormQt::end_browsed, /*editTime=*/true,
                                                            end, parent_window(this))));
}

void WZDateRepeatFormQt::end_browsed(std::string date)
{
    endRepField->setText(qs(date));
    // The text set above has already been read into the rule by field_changed, so this redraw
    // shows the date as the rule now holds it.
    handled(WZ_CATCH_VALUE(update_display()));
}

// Times of day.

int WZDateRepeatFormQt::initialise_at_page()
{
    show_page(E_At);
    const WZDate today = WZDateUtils::start_day(WZDateUtils::now());
    const std::vector<WZDuration>& times = m_repeat.get_at_times();
    atSelectList->start_refill();
    atSelectList->m_ticked.clear();
    // Row i has the id i, its position in get_at_times. Such ids are valid only until the rule's
    // times are replaced, so each set_at_times in this form is followed by a new call of this
    // function. All rows start ticked, and removing a tick removes the time.
    for (size_t i = 0; i < times.size(); ++i)
        atSelectList->add(WZId(static_cast<int>(i), -1, -1), (today + times[i]).to_string("%t"), true);
    WZ_RETURN_ON_WARN(atSelectList->complete_refill());
    atSelectList->set_mode_images();
    // A blank field means that there is nothing to add. Left filled, the time just added would be
    // taken a second time when Done reads the page.
    WZ_RETURN_ON_WARN(atTimeField->set_date(WZDate(WZDate::E_Blank)));
    atTimeField->set_focus();
    return WZErrC_ok;
}

int WZDateRepeatFormQt::read_at_page()
{
    // The ticked ids are turned into times before set_at_times replaces the list they point into.
    // With 08:00, 12:00 and 18:00 listed and rows 0 and 2 ticked, 08:00 and 18:00 are kept. A
    // valid time still standing in the entry field is appended, so Done also takes one for which
    // the add button was not pressed. The refill at the end gives the rows ids that match the new
    // list.
    const std::vector<WZDuration>& times = m_repeat.get_at_times();
    std::vector<WZDuration> kept;
    for (int id : atSelectList->m_ticked.get_ids()) {
        if (id >= 0 && id < static_cast<int>(times.size()))
            kept.push_back(times[id]);
    }
    WZ_RETURN_ON_WARN(atTimeField->read_display());
    if (atTimeField->get_date().is_ok())
        kept.push_back(atTimeField->get_duration());
    m_repeat.set_at_times(kept);
    WZ_RETURN_ON_WARN(initialise_at_page());
    return WZErrC_ok;
}

void WZDateRepeatFormQt::expand_at_pressed()
{
    emit show_hide_toolbar_sig(false);
    handled(WZ_CATCH_VALUE(initialise_at_page()));
}

void WZDateRepeatFormQt::add_at_pressed()
{
    // The steps sit in a lambda because WZ_RETURN_ON_WARN returns a value, which a void slot
    // cannot do. The ticks need no reading here: add_selection_updated has already stored each
    // change of them, so the rule's own times are the right ones to extend.
    auto add = [this]() {
        WZ_RETURN_ON_WARN(atTimeField->read_display());
        if (atTimeField->get_date().is_ok()) {
            std::vector<WZDuration> times = m_repeat.get_at_times();
            times.push_back(atTimeField->get_duration());
            m_repeat.set_at_times(times);
        }
        WZ_RETURN_ON_WARN(initialise_at_page());
        return static_cast<int>(WZErrC_ok);
    };
    handled(WZ_CATCH_VALUE(add()));
}

void WZDateRepeatFormQt::add_selection_updated()
{
    // A changed tick is stored at once and the page refilled, so an unticked time disappears from
    // the list immediately.
    handled(WZ_CATCH_VALUE(read_at_page()));
}

void WZDateRepeatFormQt::done_atpage_pressed()
{
    if (handled(WZ_CATCH_VALUE(read_at_page())))
        back_to_summary();
}

// Days.

int WZDateRepeatFormQt::initialise_on_page(E_YearDayType mode)
{
    show_page(E_OnDays);
    // The page has three uses, and read_on_page needs the mode to know what the ticks mean.
    // E_OwnDays lists the days that the rule's type offers, with its own days ticked. The other
    // two modes offer days to add and combine them with the combo box, which holds months for
    // E_MonthDay and, in spite of its name, weekdays for E_WeekDay.
    m_yearDayType = mode;
    const auto type = m_repeat.get_type();
    WZIdString options;
    if (mode == E_MonthDay || mode == E_WeekDay) {
        monthCombo->show();
        addMonthDay->hide();
        addWeekDay->hide();
        WZIdString names;
        if (mode == E_MonthDay) {
            onDaysLabel->setText(tr_form("Select the month and the day of the month"));
            for (int i = 0; i < 12; ++i)
                names.add(WZId(i, -1, -1), wzlocale()->month_name(i, false));
            options = m_repeat.get_days_options(WZDateRepeat::E_Months, false);
        } else {
            onDaysLabel->setText(tr_form("Select the weekday and week number"));
            for (int i = 0; i < 7; ++i)
                names.add(WZId(i, -1, -1), wzlocale()->weekday_name(i, false));
            options = m_repeat.get_days_options(WZDateRepeat::E_Years, true);
        }
        WZ_RETURN_ON_WARN(monthCombo->load(names, WZId(0, -1, -1)));
    } else {
        monthCombo->hide();
        // The buttons are shown or hidden in each branch, because the page keeps its state between
        // visits and an earlier type or mode may have left them otherwise. Only yearly rules can
        // add month days or weekdays, and only date sets get the plus button.
        switch (type) {
        case WZDateRepeat::E_Weeks:
        case WZDateRepeat::E_Months:
            onDaysLabel->setText(tr_form(type == WZDateRepeat::E_Weeks ? "Select the applicable weekdays"
                                                                       : "Select the applicable days of the month"));
            addMonthDay->hide();
            addWeekDay->hide();
            onAddButton->hide();
            break;
        case WZDateRepeat::E_Years:
            onDaysLabel->setText(tr_form("Use buttons to add the days of the year to repeat on"));
            addMonthDay->show();
            addWeekDay->show();
            onAddButton->hide();
            break;
        case WZDateRepeat::E_SetDates:
            onDaysLabel->setText(tr_form("Use '+' to add extra dates for the repeat"));
            addMonthDay->hide();
            addWeekDay->hide();
            onAddButton->show();
            break;
        default:
            break;
        }
        options = m_repeat.get_days_options(type, false);
    }
    WZIdList ticks;
    // A date set uses ids made from whole dates, which read_on_page turns back with from_id; the
    // other types use the day number itself as the id. For those types the adding modes start
    // without ticks, so whatever is ticked on reading counts as new.
    if (type == WZDateRepeat::E_SetDates) {
        for (const WZDate& date : m_repeat.get_dateset())
            ticks.add(date.to_id());
    } else if (mode == E_OwnDays) {
        for (int day : m_repeat.get_days())
            ticks.add(day, -1, -1);
    }
    WZTreeWidgetQt* lists[] = {onDaysList1, onDaysList2, onDaysList3};
    for (WZTreeWidgetQt* list : lists) {
        list->start_refill();
        list->m_ticked = ticks;
    }
    for (int i = 0; i < options.size(); ++i) {
        // The first 25 options go to the first list, the next 25 to the second and the rest to the
        // third. With 31 options the lists get 25, 6 and 0 rows, and the third is hidden below;
        // with 60 they get 25, 25 and 10.
        WZTreeWidgetQt* list = lists[i < 25 ? 0 : (i < 50 ? 1 : 2)];
        list->add(options.get_row_id(i), false, C_WZEmptyString, options.get_row_name(i));
    }
    for (WZTreeWidgetQt* list : lists) {
        WZ_RETURN_ON_WARN(list->complete_refill());
        list->set_mode_images();
    }
    onDaysList2->setVisible(options.size() > 25);
    onDaysList3->setVisible(options.size() > 50);
    return WZErrC_ok;
}

int WZDateRepeatFormQt::read_on_page()
{
    // Starts with the first list's ticks and adds those of the others that are not in it yet, so
    // an id found in several lists is counted once.
    WZIdList ticked = onDaysList1->m_ticked;
    for (WZTreeWidgetQt* list : {onDaysList2, onDaysList3}) {
        for (int i = 0; i < list->m_ticked.size(); ++i) {
            if (!ticked.is_marked(list->m_ticked[i]))
                ticked.add(list->m_ticked[i]);
        }
    }
    if (m_yearDayType == E_MonthDay || m_yearDayType == E_WeekDay) {
        // The choice standing in the combo box now applies to all ticks, so one pass adds days for
        // one month or one weekday. The new days are appended to those the rule has: ticking two
        // days with March chosen adds two entries and leaves the earlier ones in place. The
        // branches below replace the rule's days or dates with the ticked ones instead.
        const int chosen = monthCombo->get_current_id().m_id;
        std::vector<int> days = m_repeat.get_days();
        for (int i = 0; i < ticked.size(); ++i) {
            const int id = ticked[i].m_id;
            days.push_back(m_yearDayType == E_MonthDay ? WZDateRepeat::to_yearday(id, chosen)
                                                       : WZDateRepeat::to_weekday_of_year(id, chosen));
        }
        m_repeat.set_days(days);
    } else if (m_repeat.get_type() == WZDateRepeat::E_SetDates) {
        std::vector<WZDate> dates;
        for (int i = 0; i < ticked.size(); ++i)
            dates.push_back(WZDate::from_id(ticked[i]));
        m_repeat.set_dateset(dates);
    } else {
        std::vector<int> days;
        for (int i = 0; i < ticked.size(); ++i)
            days.push_back(ticked[i].m_id);
        m_repeat.set_days(days);
    }
    return WZErrC_ok;
}

void WZDateRepeatFormQt::expand_on_pressed()
{
    emit show_hide_toolbar_sig(false);
    handled(WZ_CATCH_VALUE(initialise_on_page(E_OwnDays)));
}

void WZDateRepeatFormQt::add_yearday()
{
    // The ticks are stored before the mode changes, because initialise_on_page refills the lists
    // and an unsaved choice would be gone. If the read fails, the page stays as it is.
    // add_yearweek follows the same order.
    if (handled(WZ_CATCH_VALUE(read_on_page())))
        handled(WZ_CATCH_VALUE(initialise_on_page(E_MonthDay)));
}

void WZDateRepeatFormQt::add_yearweek()
{
    if (handled(WZ_CATCH_VALUE(read_on_page())))
        handled(WZ_CATCH_VALUE(initialise_on_page(E_WeekDay)));
}

void WZDateRepeatFormQt::done_onpage_pressed()
{
    if (!handled(WZ_CATCH_VALUE(read_on_page())))
        return;
    // Done works in two stages. After Add Month/Day or Add Week/Day the first press stores the
    // additions and returns to the rule's own days, where they can be checked or unticked; the
    // next press finds E_OwnDays and leaves for the summary.
    if (m_yearDayType != E_OwnDays) {
        // Back to the rule's own days, which now list the added ones.
        if (!handled(WZ_CATCH_VALUE(initialise_on_page(E_OwnDays))))
            return;
        emit show_hide_toolbar_sig(true);
        handled(WZ_CATCH_VALUE(update_display()));
        return;
    }
    back_to_summary();
}

void WZDateRepeatFormQt::add_set_time()
{
    handled(
        WZ_CATCH_VALUE(WZDateTimeSelectQt::find_datestr(this, &WZDateRepeatFormQt::set_time_added,
                                                        /*editTime=*/true, WZDateUtils::now(), parent_window(this))));
}

void WZDateRepeatFormQt::set_time_added(std::string date)
{
    // An empty or unreadable date adds nothing. The page is refilled in either case, from the
    // rule's set of dates, so a new date appears ticked among the others.
    if (!date.empty()) {
        const WZDate added = WZDateUtils::read_date(date, nullptr, nullptr);
        if (added.is_ok()) {
            std::vector<WZDate> dates = m_repeat.get_dateset();
            dates.push_back(added);
            m_repeat.set_dateset(dates);
        }
    }
    handled(WZ_CATCH_VALUE(initialise_on_page(E_OwnDays)));
}

// Work days.

int WZDateRepeatFormQt::initialise_workdays_page()
{
    show_page(E_Workdays);
    // A pair: first is the kind of work day rule, second the id of the time type it needs. A kind
    // without a case below leaves "any day" checked.
    const auto workday = m_repeat.get_workday();
    QRadioButton* radio = workdayAnyRadio;
    switch (workday.first) {
    case WZDateRepeat::E_WorkOnly:
        radio = workdayFixedRadio;
        break;
    case WZDateRepeat::E_WorkNext:
        radio = workdayNextRadio;
        break;
    case WZDateRepeat::E_WorkIfAvailable:
        radio = workdayDuringRadio;
        break;
    default:
        break;
    }
    // Filling the list can change its selection, and time_type_selected would answer by moving the
    // radio button away from "any day". The load result is held back so that the signals are
    // unblocked on the warning path too.
    timeTypeList->blockSignals(true);
    timeTypeList->m_selected.clear();
    // With "any day" no time type matters, so none is selected.
    if (radio != workdayAnyRadio)
        timeTypeList->m_selected.add(workday.second, -1, -1);
    radio->setChecked(true);
    const WZIdString types = m_config != nullptr ? m_config->get_timetypes() : WZIdString();
    const int loaded = WZ_PASS_ON(timeTypeList->load(types));
    timeTypeList->blockSignals(false);
    if (iswzwarn(loaded))
        return loaded;
    return WZErrC_ok;
}

int WZDateRepeatFormQt::read_workdays_page()
{
    // "Any day" has no test of its own: it is what remains when none of the other three is
    // checked. In the same way -1 remains as the time type when no row is selected.
    WZDateRepeat::E_WorkdayType kind = WZDateRepeat::E_WorkNone;
    if (workdayNextRadio->isChecked())
        kind = WZDateRepeat::E_WorkNext;
    else if (workdayFixedRadio->isChecked())
        kind = WZDateRepeat::E_WorkOnly;
    else if (workdayDuringRadio->isChecked())
        kind = WZDateRepeat::E_WorkIfAvailable;
    int timeType = -1;
    const QList<QTreeWidgetItem*> selected = timeTypeList->selectedItems();
    if (!selected.isEmpty())
        timeType = timeTypeList->get_item_id(selected.first()).m_id;
    m_repeat.set_workday(kind, timeType);
    return WZErrC_ok;
}

void WZDateRepeatFormQt::expand_for_pressed()
{
    emit show_hide_toolbar_sig(false);
    handled(WZ_CATCH_VALUE(initialise_workdays_page()));
}

void WZDateRepeatFormQt::time_type_selected()
{
    // A time type has no meaning for "any day", so choosing one moves the radio button to a work
    // day rule: the fixed day for E_RangeAfter, the next available day otherwise. A work day rule
    // that is already checked is left as the user set it.
    if (!workdayAnyRadio->isChecked())
        return;
    (m_repeat.get_range_type() == WZDateRepeat::E_RangeAfter ? workdayFixedRadio : workdayNextRadio)->setChecked(true);
}

void WZDateRepeatFormQt::done_workdays_pressed()
{
    if (handled(WZ_CATCH_VALUE(read_workdays_page())))
        back_to_summary();
}

// End time.

int WZDateRepeatFormQt::initialise_offset_page()
{
    show_page(E_Offset);
    const int sane = WZ_PASS_ON(m_repeat.sanity_check());
    if (iswzwarn(sane))
        return sane;
    // The offset makes the start-after time when this is true and the end time when it is not, and
    // the texts follow. "Left blank" and "End of last repeat" apply to a start-after only: they
    // are hidden for an end time, and read_offset_page ignores them there.
    const bool startAfter = m_repeat.get_range_type() == WZDateRepeat::E_RangeBefore;
    const char* choice = startAfter ? "Before the due date..." : "After the start time...";
    offsetTypeLabel->setText(tr_form(startAfter ? "Set start after time to..." : "Set end time to..."));
    radioHours->setText(tr_form(choice));
    radioDays->setText(tr_form(choice));
    radioBlank->setVisible(startAfter);
    radioEndLast->setVisible(startAfter);

    // Filling the fields would tick their radio buttons: the kind decides.
    const QSignalBlocker blockers[] = {QSignalBlocker(daysField),    QSignalBlocker(hoursField),
                                       QSignalBlocker(minutesField), QSignalBlocker(secondsField),
                                       QSignalBlocker(days2Field),   QSignalBlocker(offsetTimeField)};
    for (WZLineEditQt* field : {daysField, hoursField, minutesField, secondsField, days2Field, expressionField})
        field->clear();
    WZDuration length;
    int days = 0;
    // The returned kind decides which of the two values are used. E_OffsetDuration takes length
    // alone, so 1 day and 2 hours fills the fields with 1, 2, 0 and 0; E_OffsetTime takes days as
    // the number of days and length as the time of day. The remaining kinds use neither.
    switch (m_repeat.get_offset_details(length, days)) {
    case WZDateRepeat::E_OffsetDuration: {
        radioHours->setChecked(true);
        int parts[4] = {0, 0, 0, 0};
        int micro = 0;
        length.get_breakdown(parts[0], parts[1], parts[2], parts[3], micro);
        WZLineEditQt* fields[] = {daysField, hoursField, minutesField, secondsField};
        for (int i = 0; i < 4; ++i)
            fields[i]->setText(QString::number(parts[i]));
        break;
    }
    case WZDateRepeat::E_OffsetTime:
        radioDays->setChecked(true);
        days2Field->setText(QString::number(days));
        offsetTimeField->set_duration(length);
        break;
    case WZDateRepeat::E_OffsetLastRepeat:
        radioEndLast->setChecked(true);
        break;
    case WZDateRepeat::E_OffsetNone:
        radioBlank->setChecked(true);
        break;
    case WZDateRepeat::E_OffsetExpr:
        radioExpression->setChecked(true);
        expressionField->setText(qs(m_repeat.get_offset_exp()));
        break;
    }
    return WZErrC_ok;
}

int WZDateRepeatFormQt::read_offset_page()
{
    const bool startAfter = m_repeat.get_range_type() == WZDateRepeat::E_RangeBefore;
    if (radioHours->isChecked()) {
        // Days are passed on separately and the rest is summed up in seconds: 1 day, 2 hours and
        // 30 minutes gives days = 1 and seconds = 2 * 3600 + 30 * 60 = 9000. The fields have no
        // upper limit here, so 90 minutes count as 5400 seconds.
        const long days = wz_text_to_integer<int>(daysField->get_text());
        const long seconds = wz_text_to_integer<int>(hoursField->get_text()) * 3600L
                             + wz_text_to_integer<int>(minutesField->get_text()) * 60L
                             + wz_text_to_integer<int>(secondsField->get_text());
        m_repeat.set_offset_duration(WZDuration(days, seconds, 0));
    } else if (radioDays->isChecked()) {
        // Takes in what was typed before get_duration is asked for it, as on the page with the
        // times of day; a time that cannot be read ends the function with the rule's offset
        // unchanged.
        WZ_RETURN_ON_WARN(offsetTimeField->read_display());
        m_repeat.set_offset_time(offsetTimeField->get_duration(), wz_text_to_integer<int>(days2Field->get_text()));
    } else if (radioBlank->isChecked() && startAfter) {
        m_repeat.set_offset_blank();
    } else if (radioEndLast->isChecked() && startAfter) {
        m_repeat.set_offset_last();
    } else if (radioExpression->isChecked()) {
        m_repeat.set_offset_as_expression(expressionField->get_text());
    } else if (startAfter) {
        m_repeat.set_offset_last();
    } else {
        // Reached when no choice that fits the range type is checked, including a button that is
        // hidden for an end time but still checked. The end is then set to one hour, 3600 seconds,
        // after the start; a start-after falls back to the end of the last repeat in the branch
        // above.
        m_repeat.set_offset_duration(WZDuration(3600L));
    }
    return WZErrC_ok;
}

void WZDateRepeatFormQt::expand_offset_pressed()
{
    emit show_hide_toolbar_sig(false);
    handled(WZ_CATCH_VALUE(initialise_offset_page()));
}

void WZDateRepeatFormQt::offset_time_edited()
{
    radioHours->setChecked(true);
}

void WZDateRepeatFormQt::offset_days_edited()
{
    radioDays->setChecked(true);
}

void WZDateRepeatFormQt::done_offset_pressed()
{
    if (handled(WZ_CATCH_VALUE(read_offset_page())))
        back_to_summary();
}

// Exclusions.

int WZDateRepeatFormQt::initialise_exclude_page()
{
    const WZDateSet& exclude = m_repeat.get_exclude();
    excludeList->start_refill();
    excludeList->m_ticked.clear();
    // Row i has the id i, its position in the exclusion set, which read_exclude_page uses to find
    // it again. Start and end are compared as printed dates, so an exclusion within one day is
    // shown as a single date and a longer one as "start to end".
    for (int i = 0; i < exclude.size(); ++i) {
        const std::string start = exclude[i].m_date.get_start().to_string("%D");
        const std::string end = exclude[i].m_date.get_end().to_string("%D");
        excludeList->add(WZId(i, -1, -1), start == end ? start : start + " to " + end, true);
    }
    WZ_RETURN_ON_WARN(excludeList->complete_refill());
    excludeList->set_mode_images();
    return WZErrC_ok;
}

int WZDateRepeatFormQt::read_exclude_page()
{
    WZDateSet kept = m_repeat.get_exclude();
    // Erasing runs from the back, because each erase moves the later entries down by one. With
    // three exclusions and rows 0 and 2 unticked, entry 2 goes first and entry 0 after it, and
    // entry 1 is still at its index when it is tested. Going forwards, the indexes would no longer
    // match the row ids after the first erase.
    for (int i = kept.size() - 1; i >= 0; --i) {
        if (!excludeList->m_ticked.is_marked(WZId(i, -1, -1)))
            kept.erase(i);
    }
    m_repeat.set_exclude(kept);
    WZ_RETURN_ON_WARN(initialise_exclude_page());
    return WZErrC_ok;
}

void WZDateRepeatFormQt::exclude_browsed()
{
    emit show_hide_toolbar_sig(false);
    if (handled(WZ_CATCH_VALUE(initialise_exclude_page())))
        show_page(E_Exclude);
}

void WZDateRepeatFormQt::exclude_day()
{
    handled(WZ_CATCH_VALUE(WZDateTimeSelectQt::find_datestr(this, &WZDateRepeatFormQt::exclude_day_complete,
                                                            /*editTime=*/false, WZDateUtils::now(), this)));
}

void WZDateRepeatFormQt::exclude_day_complete(std::string date)
{
    // An empty or unreadable date excludes nothing; the list is refilled either way.
    if (!date.empty()) {
        const WZDate day = WZDateUtils::read_date(date, nullptr, nullptr);
        if (day.is_ok())
            m_repeat.exclude_day(day);
    }
    handled(WZ_CATCH_VALUE(initialise_exclude_page()));
}

void WZDateRepeatFormQt::exclude_range()
{
    handled(WZ_CATCH_VALUE(WZDateTimeSelectQt::find_datestr(this, &WZDateRepeatFormQt::exclude_range_start,
                                                            /*editTime=*/false, WZDateUtils::now(), this)));
}

void WZDateRepeatFormQt::exclude_range_start(std::string date)
{
    if (date.empty()) {
        // Leaving the first chooser without a date ends the whole range: the start is blanked and
        // the timer is not started, so the second chooser does not open.
        G_startDate.set_blank();
        return;
    }
    G_startDate = WZDateUtils::read_date(date, nullptr, nullptr);
    // The first chooser is given time to close; a form closed meanwhile
    // takes its timer with it.
    if (G_startDate.is_ok())
        m_rangeTimer->start();
}

void WZDateRepeatFormQt::exclude_range_call_end()
{
    // The second chooser opens on the first day of the range, close to where the last day is
    // likely to be. Its answer goes to exclude_range_end, which still finds the start in
    // G_startDate.
    handled(WZ_CATCH_VALUE(WZDateTimeSelectQt::find_datestr(this, &WZDateRepeatFormQt::exclude_range_end,
                                                            /*editTime=*/false, G_startDate, this)));
}

void WZDateRepeatFormQt::exclude_range_end(std::string date)
{
    // Both days have to be valid before the range is excluded; with either one missing the rule
    // stays as it was and the list is just refilled.
    if (!date.empty() && G_startDate.is_ok()) {
        const WZDate end = WZDateUtils::read_date(date, nullptr, nullptr);
        if (end.is_ok())
            m_repeat.exclude_range(WZDateSlot(G_startDate, end, true));
    }
    handled(WZ_CATCH_VALUE(initialise_exclude_page()));
}

void WZDateRepeatFormQt::done_exclude_pressed()
{
    emit show_hide_toolbar_sig(true);
    show_page(E_Summary);
    (void)WZ_CATCH_VALUE(read_exclude_page()); // the summary below is shown whatever the page held
    // Runs after the page was read, so that the Exclude Dates row no longer names the exclusions
    // that were unticked.
    handled(WZ_CATCH_VALUE(update_display()));
}

void WZDateRepeatFormQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDateRepeatFormQt", os, indent);
    d.write_heading("Base Class");
    WZWidgetQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDateRepeatFormQt& form)
{
    form.dump(os, 0);
    return os;
}
