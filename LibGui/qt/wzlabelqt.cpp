/*
 * Shows selectable text and, on mobile, adds copying, selecting all and swipes by touch. Events go
 * to the gesture handler first and reach QLabel only when it returns false. The touch bar's
 * choices arrive in copy_pressed and select_all_pressed, which work on QLabel's own selection.
 * Text comes in and goes out as UTF-8 and is held as a QString in between.
 */
#include "LibGui/qt/wzlabelqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzplatformmenuqt.h"
#include "LibGui/qt/wzswipegesture.h"

#include <QApplication>
#include <QClipboard>

#include <ostream>

WZLabelQt::WZLabelQt(QWidget* parent)
    : QLabel(parent, Qt::WindowFlags())
    , WZGestureHandlerQt(false, this)
{
    set_defaults(false);
}

WZLabelQt::WZLabelQt(const std::string& text, QWidget* parent)
    : QLabel(parent, Qt::WindowFlags())
    , WZGestureHandlerQt(false, this)
{
    set_defaults(false);
    set_text(text);
}

WZLabelQt::~WZLabelQt() = default;

void WZLabelQt::set_defaults(bool)
{
    // The touch bar is made on first use; on the desktop it never shows, so
    // it is not made there at all.
    if (WZWindow::is_mobile()) {
        grabGesture(WZSwipeGesture::C_WZSwipeGestureID);
        grabGesture(Qt::TapAndHoldGesture);
        // The unique connection keeps a second call of set_defaults from connecting the slots
        // again, which would run them twice for one choice.
        connect(menu(), SIGNAL(copy_selected()), this, SLOT(copy_pressed()), Qt::UniqueConnection);
        connect(menu(), SIGNAL(select_all_selected()), this, SLOT(select_all_pressed()), Qt::UniqueConnection);
    }
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void WZLabelQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZLabelQt", os, indent);
    d.write_heading("Base Class");
    WZGestureHandlerQt::dump(os, indent + 1);
}

bool WZLabelQt::event(QEvent* event)
{
    if (handle_event(event, pos(), hasFocus(), true))
        return true;
    return QLabel::event(event);
}

bool WZLabelQt::handle_swipe(const WZSwipeGesture& swipe)
{
    setSelection(0, 0);
    // receivers() counts connections by the signal's string form, while the emit goes through the
    // member pointer, so both entries of a row must name the same signal.
    const struct
    {
        bool holds;
        const char* signal;
        void (WZLabelQt::*emitter)();
    } directions[] = {
        {swipe.is_left(), SIGNAL(swipe_left()), &WZLabelQt::swipe_left},
        {swipe.is_right(), SIGNAL(swipe_right()), &WZLabelQt::swipe_right},
        {swipe.is_up(), SIGNAL(swipe_up()), &WZLabelQt::swipe_up},
        {swipe.is_down(), SIGNAL(swipe_down()), &WZLabelQt::swipe_down},
    };
    // The first direction that holds settles the result: for a left swipe with nothing connected
    // to swipe_left, the answer of pass_swipe is returned and the later rows are not looked at.
    for (const auto& direction : directions) {
        if (!direction.holds)
            continue;
        if (receivers(direction.signal) > 0) {
            (this->*direction.emitter)();
            return true;
        }
        return pass_swipe(this, swipe);
    }
    return true;
}

void WZLabelQt::set_text(const std::string& text)
{
    setText(QString::fromStdString(text));
}

std::string WZLabelQt::get_text() const
{
    return text().toUtf8().toStdString();
}

void WZLabelQt::copy_pressed()
{
    QApplication::clipboard()->setText(selectedText(), QClipboard::Clipboard);
}

void WZLabelQt::select_all_pressed()
{
    setSelection(0, text().length());
}

std::ostream& operator<<(std::ostream& os, const WZLabelQt& label)
{
    label.dump(os, 0);
    return os;
}
