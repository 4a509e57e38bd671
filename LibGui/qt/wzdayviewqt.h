#pragma once

#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateslot.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibObject/object/wzid.h"

#include <QPoint>
#include <QString>
#include <QUrl>

#include <iosfwd>
#include <string>

class WZCalendar;
class WZCalendarEntry;
class WZCalendarQuery;
class WZMarkupPage;

// One day of a calendar as a rich-text page: a heading linked to the date,
// one paragraph per entry (image, time span, summary linked to the entry's
// object, details on the day page) and one section per reporter. Level 0 is
// a whole day page, 1 a week column, 2 a month cell; an entry is listed at
// the levels up to its view type. Clicks and context requests on the links
// come out as the view's signals. The owner switches off the browser's own
// following of links.
class WZDayViewQt : public WZTextBrowserQt
{
    Q_OBJECT

public:
    static const std::string C_DayTag;
    static const std::string C_IdTag;

    explicit WZDayViewQt(QWidget* parent = nullptr);
    ~WZDayViewQt() override;
    void set_defaults(bool withBase);

    // Draws the query's range. A redraw of the same day keeps the scroll
    // position, another day starts at the top. Columns and cells get a
    // yellow background for today, white in current's month, light grey
    // otherwise. Returns WZErrC_ok.
    int display(const WZCalendarQuery& query, const WZCalendar& calendar, bool grouped, int level,
                const WZDate& current);
    // The HTML of one day; mode 2 adds the entries' details.
    static std::string display_day(const WZCalendarQuery& query, const WZCalendar& calendar, const std::string& format,
                                   int level, bool compact, int mode, bool smallHeading, bool grouped);
    static void display_entry(const WZCalendarQuery& query, const WZCalendarEntry& entry, WZMarkupPage& page,
                              bool compact, bool details, bool image);
    // The time text before an entry's summary on the given day ("09:00 -
    // 10:00 - ", "21:00 - ... - ", "... - 02:00 - ", empty for a whole day).
    static std::string display_time(const WZDateSlot& time, const WZDateSlot& day);
    static std::string date_url(const WZDate& date);
    // The date of a date link; the blank date for any other link.
    static WZDate get_date_url(const std::string& link);
    const WZDateSlot& get_dayslot() const { return m_daySlot; }

    void dump(std::ostream& os, int indent) const override;

signals:
    void selectId(WZId id, const WZDate& date);
    void contextId(WZId id, const QPoint& point, const WZDate& date, QWidget* widget);
    void dateSelected(const WZDate& date);

public slots:
    void urlClicked(const QUrl& link);
    void urlContext(const QString& anchor, const QPoint& pos);

private:
    WZDateSlot m_daySlot;
};

// Splits a link text at its first "=" into tag and value; both empty when
// there is none.
void split_idstring(const std::string& text, std::string& tag, std::string& value);

std::ostream& operator<<(std::ostream& os, const WZDayViewQt& view);
