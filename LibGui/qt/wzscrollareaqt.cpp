/*
 * Scrolls a content widget and keeps its size limits in step with the area's own size.
 * set_scrollmode stores the direction and the least content size; each resize of the area, seen
 * through a filter on the application, then runs fit_content, which pins the content across the
 * scrolling direction and lets it grow along it. On mobile the viewport also scrolls by touch, and
 * the area's events are offered to the gesture handler before QScrollArea gets them.
 */
#include "LibGui/qt/wzscrollareaqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzswipegesture.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>

#include <ostream>

namespace {
// Content may grow this far along the scrolling direction.
const int C_Unbounded = 1000000;

const char* const C_SlimBars = "QScrollBar { width: 12px; height: 12px; background: transparent; margin: 3px; }"
                               "QScrollBar::handle { background: #AAAAAA; border-radius: 3px; min-height: 20px;"
                               " min-width: 20px; }"
                               "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }";
} // namespace

WZScrollAreaQt::WZScrollAreaQt(QWidget* parent)
    : QScrollArea(parent)
    , WZGestureHandlerQt(false, parent)
    , m_scrollMode(SM_Vertical)
    , m_minWidth(0)
    , m_minHeight(0)
{
    set_scrollmode(SM_Vertical, 0, 0);
    if (WZWindow::is_mobile()) {
        horizontalScrollBar()->setStyleSheet(C_SlimBars);
        verticalScrollBar()->setStyleSheet(C_SlimBars);
        QScroller::grabGesture(viewport(), QScroller::TouchGesture);
        // A copy of the viewport's settings: the changes count only once setScrollerProperties
        // hands them back. With overshoot off, the content stops at its edge instead of being
        // pulled past it.
        QScrollerProperties properties = QScroller::scroller(viewport())->scrollerProperties();
        properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                                   QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
        properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                                   QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
        QScroller::scroller(viewport())->setScrollerProperties(properties);
        // Grabbed by the area itself, not its viewport, so that the gesture arrives in event()
        // below.
        grabGesture(WZSwipeGesture::C_WZSwipeGestureID);
    }
    // The area sees its own resizes through the application's filter, after
    // the scroll area has laid out its bars.
    if (has_wzapplicationqt())
        qApp->installEventFilter(this);
}

// The filter on the application needs no removal here, as Qt drops it when the object is
// destroyed.
WZScrollAreaQt::~WZScrollAreaQt() = default;

void WZScrollAreaQt::set_scrollmode(int mode, int minWidth, int minHeight)
{
    m_scrollMode = mode;
    m_minWidth = minWidth;
    m_minHeight = minHeight;
    // Only the bar across the scrolling direction is turned off; SM_Fit leaves both as needed. The
    // content is not refitted here: new minimums take effect at the next fit_content.
    setHorizontalScrollBarPolicy(mode == SM_Vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(mode == SM_Horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void WZScrollAreaQt::fit_content()
{
    QWidget* content = widget();
    if (content == nullptr)
        return;
    // The area's outer size, not the viewport's, so the room a visible bar takes has to be
    // subtracted below.
    const int w = geometry().width();
    const int h = geometry().height();
    if (m_scrollMode == SM_Fit) {
        content->setMinimumWidth(w);
        content->setMaximumWidth(w);
        content->setMinimumHeight(h);
        content->setMaximumHeight(h);
    } else if (m_scrollMode == SM_Vertical) {
        // Room enough: with a minimum of 400 and an area 600 high, the content is made at least
        // 600 high and fills the area. A minimum of 0 means none was set and takes the other
        // branch.
        if (m_minHeight > 0 && h >= m_minHeight) {
            content->setMinimumHeight(h);
            content->setMaximumHeight(C_Unbounded);
            content->setMinimumWidth(w);
            content->setMaximumWidth(w);
            // Lowering a minimum does not shrink a widget: when the area goes from 600 to 500,
            // content already 600 high would stay so without this.
            if (h > m_minHeight)
                content->setGeometry(content->x(), content->y(), content->width(), h);
        } else {
            // The content gives way to a visible bar: in an area 300 wide with a bar of 12 it
            // becomes 288 wide, so nothing lies hidden beside the bar.
            const int bar = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
            content->setMinimumWidth(w - bar);
            content->setMaximumWidth(w - bar);
            // With a minimum of 400 in an area 250 high, at least 150 is reached by scrolling.
            content->setMinimumHeight(m_minHeight);
            content->setMaximumHeight(C_Unbounded);
        }
    } else if (m_scrollMode == SM_Horizontal) {
        // The vertical case with width and height exchanged.
        if (m_minWidth > 0 && w >= m_minWidth) {
            content->setMinimumHeight(h);
            content->setMaximumHeight(h);
            content->setMinimumWidth(w);
            content->setMaximumWidth(C_Unbounded);
            if (w > m_minWidth)
                content->setGeometry(content->x(), content->y(), w, content->height());
        } else {
            // A horizontal bar takes height, so its height is what the content gives up.
            const int bar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0;
            content->setMinimumHeight(h - bar);
            content->setMaximumHeight(h - bar);
            content->setMinimumWidth(m_minWidth);
            content->setMaximumWidth(C_Unbounded);
        }
    }
}

bool WZScrollAreaQt::eventFilter(QObject* watched, QEvent* event)
{
    // The application's filter sees the events of every object, hence the test for this area. The
    // event is not kept, so the resize goes on as usual.
    if (watched == this && event->type() == QEvent::Resize)
        fit_content();
    return QScrollArea::eventFilter(watched, event);
}

bool WZScrollAreaQt::event(QEvent* event)
{
    if (handle_event(event, pos(), hasFocus(), false))
        return true;
    // QScroller starts a scroll only if the prepare event is accepted. The event still goes to
    // QScrollArea, which does the scrolling.
    if (event->type() == QEvent::ScrollPrepare || event->type() == QEvent::Scroll)
        event->accept();
    return QScrollArea::event(event);
}

bool WZScrollAreaQt::handle_swipe(const WZSwipeGesture& swipe)
{
    // receivers() is protected in QObject, so the shared rule is given this lambda to ask whether
    // anything is connected to a signal of the area.
    return follow_swipe_rule(this, swipe, [this](const char* signal) { return receivers(signal) > 0; });
}

void WZScrollAreaQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZScrollAreaQt", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZScrollAreaQt& area)
{
    area.dump(os, 0);
    return os;
}
