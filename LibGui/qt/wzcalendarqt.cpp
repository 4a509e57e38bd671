/*
 * Builds a main window with a day tab and a week tab in code and turns its menu actions into steps
 * of a calendar manager. setup_form has to run before set_defaults, which registers the views
 * created there. An action reaches its slot by name; the slot has the manager move the date and
 * redraw, and ends the error chain. Two further connections link the tabs and the manager: a
 * picked date brings up the day tab, and a tab change redraws the views.
 */
#include "LibGui/qt/wzcalendarqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzdayviewqt.h"
#include "LibGui/qt/wzweekviewqt.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <ostream>

WZCalendarQt::WZCalendarQt(QWidget* parent)
    : WZMainWindowQt(parent)
{
    setup_form();
    set_defaults(false);
}

// The manager is a member and so is destroyed before the QWidget base deletes the child views; its
// destructor cuts the connections to them.
WZCalendarQt::~WZCalendarQt() = default;

void WZCalendarQt::setup_form()
{
    setObjectName("WZCalendarQt");
    resize(922, 772);
    setWindowTitle("Calendar");
    setWindowIcon(QIcon(":/images/wzcalendar.png"));
    // The object name is what connectSlotsByName goes by: "actionNextDay" is tied to
    // on_actionNextDay_triggered. The action must also be a child of this window to be found.
    // Renaming only one side still compiles but loses the connection.
    auto action = [this](const char* name, const char* text, const char* shortcut) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcut(QKeySequence(shortcut));
        return a;
    };
    QAction* actionClose = action("actionClose", "&Close", "Ctrl+W");
    QAction* actionGoToDate = action("actionGoToDate", "&Go To Date", "Ctrl+G");
    // The order in the arrays is the order in the menus. Each backward step uses the letter of its
    // forward step with Shift.
    QAction* next[] = {action("actionNextDay", "&Day", "D"), action("actionNextWeek", "&Week", "W"),
                       action("actionNextMonth", "&Month", "M"), action("actionNextYear", "&Year", "Y")};
    QAction* prev[] = {action("actionPrevDay", "&Day", "Shift+D"), action("actionPrevWeek", "&Week", "Shift+W"),
                       action("actionPrevMonth", "&Month", "Shift+M"), action("actionPrevYear", "&Year", "Shift+Y")};
    QAction* actionToday = action("actionToday", "&Today", "Ctrl+T");

    auto* centralwidget = new QWidget(this);
    centralwidget->setObjectName("centralwidget");
    auto* vboxLayout = new QVBoxLayout(centralwidget);
    vboxLayout->setObjectName("vboxLayout");
    tabWidget = new QTabWidget(centralwidget);
    tabWidget->setObjectName("tabWidget");
    // Created without a parent; addTab below hands the page to the tab widget, which then owns it.
    auto* dayTab = new QWidget();
    dayTab->setObjectName("dayTab");
    auto* vboxLayout1 = new QVBoxLayout(dayTab);
    vboxLayout1->setObjectName("vboxLayout1");
    dayText = new WZDayViewQt(dayTab);
    dayText->setObjectName("dayText");
    // Keeps the view from opening a clicked link by itself and replacing the shown day.
    dayText->setOpenLinks(false);
    vboxLayout1->addWidget(dayText);
    // Must stay the first tab, since date_selected brings up the day by index 0.
    tabWidget->addTab(dayTab, "&Day");
    auto* weekTab = new QWidget();
    weekTab->setObjectName("weekTab");
    auto* vboxLayout2 = new QVBoxLayout(weekTab);
    vboxLayout2->setObjectName("vboxLayout2");
    weekView = new WZWeekViewQt(weekTab);
    weekView->setObjectName("weekView");
    vboxLayout2->addWidget(weekView);
    tabWidget->addTab(weekTab, "&Week");
    vboxLayout->addWidget(tabWidget);
    setCentralWidget(centralwidget);

    auto* menubar = new QMenuBar(this);
    menubar->setObjectName("menubar");
    menubar->setGeometry(0, 0, 921, 31);
    auto* menu_File = menubar->addMenu("&File");
    menu_File->setObjectName("menu_File");
    auto* menu_Go = menubar->addMenu("&Go");
    menu_Go->setObjectName("menu_Go");
    auto* menu_Next = menu_Go->addMenu("&Next");
    menu_Next->setObjectName("menu_Next");
    auto* menu_Previous = menu_Go->addMenu("&Previous");
    menu_Previous->setObjectName("menu_Previous");
    menu_File->addAction(actionClose);
    for (QAction* a : next)
        menu_Next->addAction(a);
    for (QAction* a : prev)
        menu_Previous->addAction(a);
    menu_Go->addAction(actionGoToDate);
    menu_Go->addAction(actionToday);
    setMenuBar(menubar);
    auto* statusbar = new QStatusBar(this);
    statusbar->setObjectName("statusbar");
    setStatusBar(statusbar);

    // Done before set_defaults connects currentChanged, so it starts no redraw while the views are
    // not registered yet.
    tabWidget->setCurrentIndex(0);
    // Connected by hand because the close action has no slot of the on_..._triggered form.
    connect(actionClose, &QAction::triggered, this, &QWidget::close);
    // Comes after the actions have been created and named, since it looks only at the children
    // that exist when it is called.
    QMetaObject::connectSlotsByName(this);
}

void WZCalendarQt::set_defaults(bool withBase)
{
    if (withBase)
        WZMainWindowQt::set_defaults(true);
    // Empties the calendar, so the owner has to fill it after this call, not before. Nothing is
    // drawn here either.
    m_calendarMgr.set_defaults(true);
    m_calendarMgr.add_widget(dayText);
    m_calendarMgr.add_widget(weekView);
    // Navigation keeps the tab; a date the user picks shows its day.
    connect(&m_calendarMgr, &WZCalendarMgrQt::dateSelected, this, &WZCalendarQt::date_selected, Qt::UniqueConnection);
    // The views behind a tab that was not current were not queried while
    // the user moved on: a tab that comes up is redrawn.
    connect(tabWidget, &QTabWidget::currentChanged, &m_calendarMgr, &WZCalendarMgrQt::do_update_display,
            Qt::UniqueConnection);
}

// Takes the step as a member pointer, so the navigation slots share one place where a returned or
// thrown error ends. A slot has no caller to pass it to.
void WZCalendarQt::handle(int (WZCalendarMgrQt::*step)())
{
    wzhandle_error(WZ_CATCH_VALUE((m_calendarMgr.*step)()), 2);
}

void WZCalendarQt::on_actionNextDay_triggered()
{
    handle(&WZCalendarMgrQt::go_next_day);
}

void WZCalendarQt::on_actionPrevDay_triggered()
{
    handle(&WZCalendarMgrQt::go_prev_day);
}

void WZCalendarQt::on_actionNextWeek_triggered()
{
    handle(&WZCalendarMgrQt::go_next_week);
}

void WZCalendarQt::on_actionPrevWeek_triggered()
{
    handle(&WZCalendarMgrQt::go_prev_week);
}

void WZCalendarQt::on_actionNextMonth_triggered()
{
    handle(&WZCalendarMgrQt::go_next_month);
}

void WZCalendarQt::on_actionPrevMonth_triggered()
{
    handle(&WZCalendarMgrQt::go_prev_month);
}

void WZCalendarQt::on_actionNextYear_triggered()
{
    handle(&WZCalendarMgrQt::go_next_year);
}

void WZCalendarQt::on_actionPrevYear_triggered()
{
    handle(&WZCalendarMgrQt::go_prev_year);
}

void WZCalendarQt::on_actionGoToDate_triggered()
{
    // Does not go through handle, because prompt_date needs the parent window as an argument. The
    // chosen date comes back through the manager's date_chosen.
    wzhandle_error(WZ_CATCH_VALUE(m_calendarMgr.prompt_date(this)), 2);
}

void WZCalendarQt::on_actionToday_triggered()
{
    handle(&WZCalendarMgrQt::go_today);
}

void WZCalendarQt::date_selected(const WZDate&)
{
    // The date is not needed, as the manager has already moved to it. If the week tab was in
    // front, this change emits currentChanged and so runs the day query that was skipped while the
    // day view was hidden; if the day tab is already current, nothing more happens.
    tabWidget->setCurrentWidget(tabWidget->widget(0));
}

void WZCalendarQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZCalendarQt", os, indent);
    d.write_heading("m_calendarMgr");
    m_calendarMgr.dump(os, indent + 1);
    d.write_heading("Base Class");
    WZMainWindowQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZCalendarQt& window)
{
    window.dump(os, 0);
    return os;
}
