/*
 * Ties a QTextBrowser to the shared gesture handling and the platform menu. The constructor runs
 * set_defaults, which connects the menu's choices and the browser's own copyAvailable signal to
 * the slots below. Incoming events pass through handle_event first and reach the browser only if
 * it does not take them. New text goes in through keep_slider, and the text cursor's selection
 * decides who holds the keyboard: copy_available, hideEvent and showEvent work together on that.
 */
#include "LibGui/qt/wztextbrowserqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzplatformmenuqt.h"
#include "LibGui/qt/wzswipegesture.h"
#include "LibMarkup/html/wzhtmlrenderer.h"

#include <QContextMenuEvent>
#include <QScrollBar>

#include <ostream>

WZTextBrowserQt::WZTextBrowserQt(QWidget* parent)
    : QTextBrowser(parent)
    , WZGestureHandlerQt(false, this)
{
    set_defaults(false);
}

WZTextBrowserQt::~WZTextBrowserQt() = default;

// Run once per object, by the constructor: connect() adds a further connection each time, so after
// a second call one menu choice would run its slot twice.
void WZTextBrowserQt::set_defaults(bool)
{
    if (WZWindow::is_mobile()) {
        set_touch_scrolling(this);
        grabGesture(Qt::TapAndHoldGesture);
    }
    connect(menu(), &WZPlatformMenuQt::copy_selected, this, &WZTextBrowserQt::copy_pressed);
    connect(menu(), &WZPlatformMenuQt::select_all_selected, this, &WZTextBrowserQt::select_all_pressed);
    connect(this, &QTextEdit::copyAvailable, this, &WZTextBrowserQt::copy_available);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse
                            | Qt::LinksAccessibleByKeyboard);
    setOpenExternalLinks(true);
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // With a custom policy Qt sends a pointer's context request to
    // customContextMenuRequested instead of contextMenuEvent, so the
    // request is reported from there too.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { emit contextRequested(anchorAt(point), point); });
    set_platformmenu(true);
}

void WZTextBrowserQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZTextBrowserQt", os, indent);
    d.write_heading("Base Class");
    WZGestureHandlerQt::dump(os, indent + 1);
}

// The position is read first because replacing the document moves the slider. Putting it back is
// limited to the new range: from 800, a text whose range ends at 300 leaves the slider at 300.
template <typename Change>
void WZTextBrowserQt::keep_slider(Change change)
{
    const int position = verticalScrollBar()->sliderPosition();
    change();
    verticalScrollBar()->setSliderPosition(position);
}

void WZTextBrowserQt::set_text(const std::string& text)
{
    keep_slider([this, &text] { setText(QString::fromStdString(text)); });
}

void WZTextBrowserQt::set_html(const WZMarkupPage& page)
{
    const std::string html = WZHtmlRenderer::to_string(page);
    keep_slider([this, &html] { setHtml(QString::fromStdString(html)); });
}

bool WZTextBrowserQt::handle_swipe(const WZSwipeGesture& gesture)
{
    // receivers() is a protected member of QObject, so the rule gets it wrapped in a lambda made
    // here.
    return follow_swipe_rule(this, gesture, [this](const char* signal) { return receivers(signal) > 0; });
}

void WZTextBrowserQt::copy_pressed()
{
    copy();
}

void WZTextBrowserQt::select_all_pressed()
{
    selectAll();
}

void WZTextBrowserQt::copy_available(bool available)
{
    // Shared by every browser: the state of the one that last gained a
    // selection.
    static bool cacheReadonly = true;
    if (available) {
        // Read before setReadOnly(false) below, or the note would hold the changed state.
        cacheReadonly = isReadOnly();
        if (!WZWindow::is_mobile())
            setReadOnly(false);
        grabKeyboard();
    } else {
        if (!WZWindow::is_mobile())
            setReadOnly(cacheReadonly);
        releaseKeyboard();
    }
}

bool WZTextBrowserQt::event(QEvent* event)
{
    if (handle_event(event, pos(), hasFocus(), true))
        return true;
    // QScroller starts a scroll only if ScrollPrepare is accepted.
    if (event->type() == QEvent::ScrollPrepare || event->type() == QEvent::Scroll)
        event->accept();
    return QTextBrowser::event(event);
}

void WZTextBrowserQt::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextRequested(anchorAt(event->pos()), event->pos());
    event->accept();
}

void WZTextBrowserQt::hideEvent(QHideEvent* event)
{
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    QTextBrowser::hideEvent(event);
}

void WZTextBrowserQt::showEvent(QShowEvent* event)
{
    QTextBrowser::showEvent(event);
    // Hiding leaves the selection in place, so it tells whether to grab again without a separate
    // flag.
    if (textCursor().hasSelection())
        grabKeyboard();
}

std::ostream& operator<<(std::ostream& os, const WZTextBrowserQt& browser)
{
    browser.dump(os, 0);
    return os;
}
