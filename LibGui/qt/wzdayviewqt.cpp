/*
 * Renders one calendar day as an HTML page and turns clicks on its links back into signals. A
 * redraw goes through display(), which derives format, mode and compactness from the level, has
 * display_day() build and render the page, and then puts the scroll position back. The links have
 * the form tag=value: display_entry() and date_url() write them, and urlClicked(), urlContext()
 * and get_date_url() take them apart with split_idstring(). The slot that display() stores goes
 * out with the id signals, so it must belong to the page being shown.
 */
#include "LibGui/qt/wzdayviewqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDate/calendar/wzcalendar.h"
#include "LibDate/calendar/wzcalendarentry.h"
#include "LibDate/calendar/wzcalendarquery.h"
#include "LibDate/calendar/wzcalendarreporter.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "LibGui/base/wzwindow.h"
#include "LibMarkup/html/wzhtmlrenderer.h"
#include "LibMarkup/markup/wzmarkupimage.h"
#include "LibMarkup/markup/wzmarkuppage.h"
#include "LibMarkup/markup/wzmarkupparagraph.h"
#include "LibMarkup/markup/wzmarkuptextelement.h"

#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace {
// The heading's date: a little past the day's start, so that the day is
// named right whatever zone detail moved its start.
const int C_HeadingOffset = 4000;

// Entry texts come from outside: the renderer writes the byte after an ESC
// raw, so an ESC would let a text inject markup into the page.
std::string plain(std::string text)
{
    // remove() only moves the kept bytes forward; erase() then cuts off the leftover tail.
    text.erase(std::remove(text.begin(), text.end(), '\x1b'), text.end());
    return text;
}

// Allocates a new element on every call; the callers here pass it on to a paragraph with
// add_element().
WZMarkupTextElement* text_run(const std::string& text)
{
    return new WZMarkupTextElement(text, false);
}
} // namespace

// Both the code that writes the links and the code that reads them use these tags. A tag must not
// contain "=", because split_idstring() cuts at the first one.
const std::string WZDayViewQt::C_DayTag = "Day";
const std::string WZDayViewQt::C_IdTag = "Id";

WZDayViewQt::WZDayViewQt(QWidget* parent)
    : WZTextBrowserQt(parent)
{
    set_defaults(false);
}

WZDayViewQt::~WZDayViewQt() = default;

void WZDayViewQt::set_defaults(bool withBase)
{
    if (withBase)
        WZTextBrowserQt::set_defaults(true);
    // The unique connections let set_defaults() run again without a click being reported twice.
    connect(this, &QTextBrowser::anchorClicked, this, &WZDayViewQt::urlClicked, Qt::UniqueConnection);
    connect(this, &WZTextBrowserQt::contextRequested, this, &WZDayViewQt::urlContext, Qt::UniqueConnection);
}

int WZDayViewQt::display(const WZCalendarQuery& query, const WZCalendar& calendar, bool grouped, int level,
                         const WZDate& current)
{
    m_daySlot = query.get_range();
    int position = verticalScrollBar()->value();
    // The marker names the day and is kept as the document title, which is how the next call tells
    // a redraw from a change of day.
    const std::string marker = (m_daySlot.get_start() + WZDuration(C_HeadingOffset)).to_string("%D");
    if (document()->metaInformation(QTextDocument::DocumentTitle).toStdString() != marker)
        position = 0;

    // These values serve any level other than 0, 1 and 2. Level 1 on a phone, for example, ends
    // with "%a %E", mode 1 and a small heading, but is not compact; only level 2 can be.
    std::string format = "%A %E";
    int mode = 0;
    bool smallHeading = false;
    bool compact = false;
    const bool mobile = WZWindow::is_mobile();
    if (level == 0) {
        mode = 2;
    } else if (level == 1) {
        format = "%a %E";
        mode = 1;
        smallHeading = mobile;
    } else if (level == 2) {
        format = "%d";
        smallHeading = mobile;
        compact = mobile;
    }
    // setHtml() replaces the whole document, its title and scroll position included, so the marker
    // and the position have to be set after it.
    setHtml(QString::fromStdString(display_day(query, calendar, format, level, compact, mode, smallHeading, grouped)));
    document()->setMetaInformation(QTextDocument::DocumentTitle, QString::fromStdString(marker));
    verticalScrollBar()->setValue(position);

    if (level == 1 || level == 2) {
        const char* colour = "lightgray";
        // Today is tested first, so it is yellow even when it also lies in current's month.
        if (m_daySlot.within(WZDateUtils::now()))
            colour = "yellow";
        else if (m_daySlot.get_start().to_string("%b") == current.to_string("%b"))
            colour = "white";
        setStyleSheet(QString("QTextBrowser { background-color: %1 }").arg(colour));
    }
    return WZErrC_ok;
}

std::string WZDayViewQt::display_day(const WZCalendarQuery& query, const WZCalendar& calendar,
                                     const std::string& format, int level, bool compact, int mode, bool smallHeading,
                                     bool grouped)
{
    WZMarkupPage page(true);
    const int headingLevel = smallHeading ? 5 : 3;
    const WZDate headingDate = query.get_range().get_start() + WZDuration(C_HeadingOffset);
    auto* heading = new WZMarkupParagraph();
    heading->set_header_level(headingLevel);
    WZMarkupTextElement* date = text_run(headingDate.to_string(format));
    date->set_anchor(date_url(headingDate));
    heading->add_element(date);
    page.append(heading);

    for (int i = 0; i < query.get_nresults(); ++i) {
        const WZCalendarEntry* entry = query.get_result_no(i);
        // An entry of view type 1 passes at levels 0 and 1 and is left out at level 2.
        if (entry != nullptr && entry->get_viewtype() >= level)
            display_entry(query, *entry, page, compact, mode == 2, true);
        // An ungrouped compact cell looks at result 0 only.
        if (!grouped && compact)
            break;
    }

    for (int i = 0; i < calendar.get_nreporters(); ++i) {
        const WZCalendarReporter* reporter = calendar.get_reporter_by_index(i);
        WZMarkupElement* report = reporter->generate_report(query.get_range(), mode);
        // A reporter with nothing to say for this range gets no title either, so the page shows no
        // empty sections.
        if (report == nullptr)
            continue;
        auto* title = new WZMarkupParagraph(C_WZEmptyString, headingLevel, 0);
        title->add_element(new WZMarkupImage(reporter->get_image()));
        title->add_element(text_run("  "));
        title->add_element(text_run(plain(reporter->get_title())));
        page.append(title);
        page.append(report);
    }
    return WZHtmlRenderer::to_string(page);
}

void WZDayViewQt::display_entry(const WZCalendarQuery& query, const WZCalendarEntry& entry, WZMarkupPage& page,
                                bool compact, bool details, bool image)
{
    auto* paragraph = new WZMarkupParagraph(C_WZEmptyString, details ? 4 : 6, 0);
    if (image)
        paragraph->add_element(new WZMarkupImage(entry.get_image()));
    // A compact entry consists of its image alone: no time, no summary and therefore no link.
    if (!compact) {
        paragraph->add_element(text_run(display_time(entry.get_time(), query.get_range())));
        WZMarkupTextElement* summary = text_run(plain(entry.get_summary()));
        if (entry.get_highlighted())
            summary->set_foreground("#ff0000");
        // An entry with a negative id has no object to open, so its summary stays plain text.
        if (entry.get_id().m_id >= 0)
            summary->set_anchor(C_IdTag + "=" + entry.get_id().to_string());
        paragraph->add_element(summary);
    }
    page.append(paragraph);
    if (details)
        page.add_paragraphs(plain(entry.get_details()));
}

// A bound is written only when it lies strictly inside the day; one that touches or passes the
// day's edge counts as open. An entry from 22:30 to 01:15 gives "22:30 - ... - " on its first day
// and "... - 01:15 - " on the next.
std::string WZDayViewQt::display_time(const WZDateSlot& time, const WZDateSlot& day)
{
    auto shown = [](WZDate date) {
        // The date is a by-value copy, so the change of zone affects the printed text and not the
        // comparisons below.
        date.set_timezone(WZDate::C_DefaultTime);
        return date.to_string("%t");
    };
    const std::string start = time.get_start() > day.get_start() ? shown(time.get_start()) : C_WZEmptyString;
    const std::string end = time.get_end() < day.get_end() ? shown(time.get_end()) : C_WZEmptyString;
    if (!start.empty() && !end.empty()) {
        // An entry without length, say 09:00 to 09:00, is written once as "09:00 - ".
        if (time.get_end() != time.get_start())
            return start + " - " + end + " - ";
        return start + " - ";
    }
    if (!start.empty())
        return start + " - ..." + " - ";
    if (!end.empty())
        return "... - " + end + " - ";
    return C_WZEmptyString;
}

// The "%E" text is what get_date_url() and urlClicked() parse back, so the format must stay one
// that from_string() reads.
std::string WZDayViewQt::date_url(const WZDate& date)
{
    return C_DayTag + "=" + date.to_string("%E");
}

WZDate WZDayViewQt::get_date_url(const std::string& link)
{
    std::string tag;
    std::string value;
    split_idstring(link, tag, value);
    if (tag != C_DayTag)
        return WZDate::C_Blank;
    WZDate date;
    // The parser's verdict is not looked at: the link is the view's own.
    date.from_string(value, nullptr, nullptr);
    return date;
}

void WZDayViewQt::urlClicked(const QUrl& link)
{
    // Links with any other tag, or with no "=" at all, reach neither branch below and emit
    // nothing.
    std::string tag;
    std::string value;
    split_idstring(link.toString().toStdString(), tag, value);
    reload();
    if (tag == C_DayTag) {
        WZDate date;
        date.from_string(value, nullptr, nullptr);
        emit dateSelected(date);
    } else if (tag == C_IdTag) {
        // The id alone does not tell which day was clicked, so the start of the displayed day goes
        // with it.
        emit selectId(WZId::from_string(value), m_daySlot.get_start());
    }
}

void WZDayViewQt::urlContext(const QString& anchor, const QPoint& pos)
{
    // sender() is set only while a signal is being delivered. Called directly, this slot finds no
    // browser and does nothing.
    auto* browser = qobject_cast<QTextBrowser*>(sender());
    if (browser == nullptr)
        return;
    std::string tag;
    std::string value;
    split_idstring(anchor.toStdString(), tag, value);
    if (tag != C_IdTag)
        return;
    const int id = wz_text_to_integer<int>(value);
    // Only one number is taken from the link; the other two parts of the id are set to -1.
    emit contextId(WZId(id, -1, -1), pos, m_daySlot.get_start(), browser);
}

void WZDayViewQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDayViewQt", os, indent);
    d.write_heading("Base Class");
    WZTextBrowserQt::dump(os, indent + 1);
}

// Later "=" signs stay in the value: "Id=12=3" gives "Id" and "12=3". The text must not be the
// same string as tag or value, since both are cleared before it is searched.
void split_idstring(const std::string& text, std::string& tag, std::string& value)
{
    tag.clear();
    value.clear();
    const size_t at = text.find('=');
    if (at == std::string::npos)
        return;
    tag = text.substr(0, at);
    value = text.substr(at + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDayViewQt& view)
{
    view.dump(os, 0);
    return os;
}
