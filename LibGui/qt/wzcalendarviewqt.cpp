/*
 * Relays the signals of embedded day views as signals of the view that holds them, so one set of
 * connections covers every day passed to pass_on.
 */
#include "LibGui/qt/wzcalendarviewqt.h"

#include "LibGui/qt/wzdayviewqt.h"

WZCalendarViewQt::WZCalendarViewQt(QWidget* parent)
    : QWidget(parent)
{
}

WZCalendarViewQt::~WZCalendarViewQt() = default;

void WZCalendarViewQt::pass_on(WZDayViewQt* day)
{
    // Qt::UniqueConnection works only with member function slots, so the relays cannot become
    // lambdas.
    connect(day, &WZDayViewQt::selectId, this, &WZCalendarViewQt::item_selected, Qt::UniqueConnection);
    connect(day, &WZDayViewQt::contextId, this, &WZCalendarViewQt::context_requested, Qt::UniqueConnection);
    connect(day, &WZDayViewQt::dateSelected, this, &WZCalendarViewQt::date_selected, Qt::UniqueConnection);
}

void WZCalendarViewQt::item_selected(const WZId& id, const WZDate& date)
{
    emit selectId(id, date);
}

void WZCalendarViewQt::context_requested(const WZId& id, const QPoint& point, const WZDate& date, QWidget* widget)
{
    emit contextId(id, point, date, widget);
}

void WZCalendarViewQt::date_selected(const WZDate& date)
{
    emit dateSelected(date);
}
