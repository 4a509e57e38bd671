/*
 * Gives dialogs a common way to open, refresh and close, whether they are windows of their own or
 * embedded in another. Opening runs through prepare_open(), which restores the geometry, fills the
 * display and completes the opening before show() or exec(). Subclasses supply the content by
 * overriding update_display() and read_display(). Closing with a result goes through
 * dialog_done(), which marks the dialog as closing so that Qt's rejected() is not taken for a
 * cancel by the user. Failures are returned to the caller where there is one, and handled or
 * logged on the spot in slots and events.
 */
#include "LibGui/qt/wzdialogqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzswipegesture.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

WZDialogQt::WZDialogQt(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , WZGestureHandlerQt(false, this)
    , m_result(WZErrC_ok)
    , m_deleteClose(true)
    , m_restoreGeom(true)
{
    set_defaults(false);
}

WZDialogQt::~WZDialogQt() = default;

void WZDialogQt::set_defaults(bool)
{
    // All connections here are unique, so a second set_defaults() does not double any signal.
    connect(this, &QDialog::finished, this, &WZDialogQt::dialog_finished, Qt::UniqueConnection);
    connect(this, &QDialog::rejected, this, &WZDialogQt::dialog_rejected, Qt::UniqueConnection);
    m_updateTimer.setSingleShot(true);
    connect(&m_updateTimer, &QTimer::timeout, this, &WZDialogQt::do_update, Qt::UniqueConnection);
    m_openingTimer.setSingleShot(true);
    m_openingTimer.setInterval(100);
    connect(&m_openingTimer, &QTimer::timeout, this, &WZDialogQt::finished_opening_100, Qt::UniqueConnection);
    if (WZWindow::is_mobile())
        grabGesture(WZSwipeGesture::C_WZSwipeGestureID,
                    Qt::ReceivePartialGestures | Qt::IgnoredGesturesPropagateToParent);
    handle_dark_mode(this);
    m_result = WZErrC_ok;
}

void WZDialogQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDialogQt", os, indent);
    d.write_heading("Base Class");
    WZWindowQt::dump(os, indent + 1);
    WZGestureHandlerQt::dump(os, indent + 1);
    WZAnimatedQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDialogQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}

// Any failing step ends the opening before the dialog is visible. update_display() runs here and
// again in open_complete(), so an override must bear being called repeatedly.
int WZDialogQt::prepare_open()
{
    if (m_restoreGeom) {
        const int restored = WZ_PASS_ON(restore_geometry(*this));
        if (iswzwarn(restored))
            return restored;
    }
    const int updated = WZ_PASS_ON(update_display());
    if (iswzwarn(updated))
        return updated;
    return WZ_PASS_ON(open_complete());
}

int WZDialogQt::show_dialog()
{
    const int prepared = WZ_PASS_ON(prepare_open());
    if (iswzwarn(prepared))
        return prepared;
    setEnabled(true);
    show();
    return WZErrC_ok;
}

int WZDialogQt::exec_dialog()
{
    const int prepared = WZ_PASS_ON(prepare_open());
    if (iswzwarn(prepared))
        return prepared;
    // The value is the one passed to done(), so a caller sees either a failure to open or the
    // dialog's result.
    return exec();
}

// The default swipe handler is connected only if swipe_right has no receiver yet. A subclass that
// wants the swipe must connect before this, and a second opening finds the handler already there.
int WZDialogQt::open_complete()
{
    WZAnimatedQt::open_complete();
    const int updated = WZ_PASS_ON(update_display());
    if (iswzwarn(updated))
        return updated;
    // Focused when its slide began (embedded), the dialog may have had
    // keys already: the focus stays where they moved it.
    const QWidget* focus = window()->focusWidget();
    if (focus == nullptr || focus == this || !isAncestorOf(focus))
        take_focus();
    // A swipe to the right closes the dialog unless it uses that swipe.
    if (receivers(SIGNAL(swipe_right())) == 0)
        connect(this, &WZDialogQt::swipe_right, this, &WZDialogQt::swipe_close);
    emit finish_opening();
    m_openingTimer.start();
    return WZErrC_ok;
}

void WZDialogQt::take_focus()
{
    // Focus goes to the dialog first, so that the step to the next child lands on the first widget
    // in its tab order.
    setFocus(Qt::OtherFocusReason);
    focusNextPrevChild(true);
}

int WZDialogQt::hide_dialog()
{
    const int stored = WZ_PASS_ON(store_geometry(*this));
    if (iswzwarn(stored))
        return stored;
    hide();
    return WZErrC_ok;
}

// If the input cannot be read, the dialog stays open. This path calls done() directly;
// finished_closing comes only from dialog_done() and close_complete().
int WZDialogQt::close_dialog()
{
    const int read = WZ_PASS_ON(read_display(true));
    if (iswzwarn(read))
        return read;
    done(WZErrC_ok);
    return WZErrC_ok;
}

int WZDialogQt::update_display()
{
    return WZErrC_ok;
}

void WZDialogQt::mark_update_display()
{
    // Starting a running timer restarts it, so a burst of requests ends in one update: calls at 0,
    // 60 and 120 ms refresh once, at about 220 ms.
    m_updateTimer.start(100);
}

bool WZDialogQt::validate_display()
{
    return true;
}

// The default accepts everything, so close_dialog() and swipe_close() go straight on to closing.
int WZDialogQt::read_display(bool)
{
    return WZErrC_ok;
}

int WZDialogQt::cancel_display()
{
    return WZErrC_ok;
}

int WZDialogQt::do_window_update()
{
    return WZ_PASS_ON(update_display());
}

bool WZDialogQt::handle_swipe(const WZSwipeGesture& gesture)
{
    if (gesture.is_left())
        emit swipe_left();
    else if (gesture.is_right())
        emit swipe_right();
    else if (gesture.is_up())
        emit swipe_up();
    else if (gesture.is_down())
        emit swipe_down();
    // The swipe counts as handled even when no direction matched or nobody listens.
    return true;
}

int WZDialogQt::dialog_done(int result, bool immediate)
{
    // Set first: the rejected() Qt emits for a result of 0 (WZErrC_ok is
    // Qt's Rejected) must not become reject_dialog().
    m_result = result;
    set_closing(true);
    // A dialog that is its own window closes at once; its closed_dialog comes from
    // dialog_finished(). An embedded one announces start_closing first and, if animated, finishes
    // in close_complete() after the slide.
    if (window() == this) {
        done(result);
        emit finished_closing(result);
    } else if (!immediate && get_animate() != E_ModeNone) {
        emit start_closing(this);
        // Connected before the slide starts so its end cannot be missed, and uniquely so a second
        // call during the slide does not finish twice.
        connect(&animation(), &QAbstractAnimation::finished, this, &WZDialogQt::close_complete, Qt::UniqueConnection);
        slide_close(E_Right);
    } else {
        emit start_closing(this);
        emit closed_dialog(this);
        done(m_result);
        emit finished_closing(result);
    }
    return WZErrC_ok;
}

void WZDialogQt::close_complete()
{
    emit closed_dialog(this);
    // The argument of dialog_done() is gone by the time the slide ends, so the stored result is
    // used.
    emit finished_closing(m_result);
    done(m_result);
}

int WZDialogQt::update_all_display()
{
    if (WZWidgetMgrQt* manager = get_widgetmgr())
        return WZ_PASS_ON(manager->update_all_display());
    return WZErrC_ok;
}

void WZDialogQt::set_window_theme(const std::string& file)
{
    set_background_image(this, file);
    set_widget_theme(this, file, "rgba(255,255,255,150)");
}

void WZDialogQt::handle_delete_close()
{
    setAttribute(Qt::WA_DeleteOnClose, m_deleteClose);
}

void WZDialogQt::raise_window(int msec)
{
    // Short delays get a precise timer; from 2000 ms on, the few percent a coarse timer may be off
    // do not matter. The timer is bound to this dialog, so nothing fires once it is destroyed.
    QTimer::singleShot(msec, msec >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer, this, &WZDialogQt::do_raise);
}

void WZDialogQt::swipe_close()
{
    // A slot has no caller to return an error to, so it is handled here; the dialog stays open if
    // the handler returns more than 1.
    const int read = WZ_CATCH_VALUE(read_display(true));
    if (wzhandle_error(read, 2) <= 1)
        dialog_done(WZErrC_ok, false);
}

void WZDialogQt::dialog_finished(int)
{
    emit closed_dialog(this);
}

void WZDialogQt::do_update()
{
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void WZDialogQt::dialog_rejected()
{
    // Passes on a real rejection such as Escape and stays silent when dialog_done() has already
    // begun closing.
    if (!is_closing())
        emit reject_dialog();
}

void WZDialogQt::finished_opening_100()
{
    emit finish_opening100();
}

void WZDialogQt::do_raise()
{
    raise();
}

bool WZDialogQt::event(QEvent* event)
{
    // Gestures get the first look; an event consumed here never reaches QDialog or the key handler
    // below.
    if (handle_event(event, pos(), false, false))
        return true;
    return QDialog::event(event);
}

void WZDialogQt::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::ControlModifier) {
        // Ctrl+Return only announces acceptance; closing is up to the receiver. A plain Return
        // goes on to QDialog.
        event->accept();
        emit accept_dialog();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A dialog's place is a convenience: one the settings file cannot take (a
// full disk) is logged, never told in a box at every close, and the dialog
// closes as it would.
void WZDialogQt::closeEvent(QCloseEvent* event)
{
    (void)wzlog_error(WZ_CATCH_VALUE(store_geometry(*this)));
    // Closing the window by its own control counts as a rejection on the desktop, but not when the
    // dialog is already ending with a result.
    if (!WZWindow::is_mobile() && !is_closing())
        emit reject_dialog();
    // Accepted in every case, so a receiver of reject_dialog cannot keep the window open.
    event->accept();
}

void WZDialogQt::hideEvent(QHideEvent* event)
{
    (void)wzlog_error(WZ_CATCH_VALUE(store_geometry(*this)));
    QDialog::hideEvent(event);
}

void WZDialogQt::start_form(const char* name, int width, int height, const char* title)
{
    // A name set beforehand is kept, while size and title are always replaced.
    if (objectName().isEmpty())
        setObjectName(name);
    resize(width, height);
    setWindowTitle(title);
}

QVBoxLayout* WZDialogQt::tight_column(QWidget* owner, const char* name)
{
    // Passing the owner installs the layout on it and gives it ownership, so the owner must not
    // have a layout yet.
    auto* layout = new QVBoxLayout(owner);
    layout->setObjectName(name);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}
