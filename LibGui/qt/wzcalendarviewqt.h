#pragma once

#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzid.h"

#include <QPoint>
#include <QWidget>

class WZDayViewQt;

// What the week and month views share: the signals of their day views,
// passed on unchanged, so that the calendar manager connects to the view
// only.
class WZCalendarViewQt : public QWidget
{
    Q_OBJECT

public:
    explicit WZCalendarViewQt(QWidget* parent = nullptr);
    ~WZCalendarViewQt() override;

signals:
    void selectId(WZId id, const WZDate& date);
    void contextId(WZId id, const QPoint& point, const WZDate& date, QWidget* widget);
    void dateSelected(const WZDate& date);

public slots:
    void item_selected(const WZId& id, const WZDate& date);
    void context_requested(const WZId& id, const QPoint& point, const WZDate& date, QWidget* widget);
    void date_selected(const WZDate& date);

protected:
    // Passes the day view's signals on through the slots above (once, also
    // when called again).
    void pass_on(WZDayViewQt* day);
};
