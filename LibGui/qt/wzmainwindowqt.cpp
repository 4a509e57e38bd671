#include "LibGui/qt/wzmainwindowqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzappstatusqt.h"

#include <QCloseEvent>
#include <QHideEvent>

WZMainWindowQt::WZMainWindowQt(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_appStatus(nullptr)
{
    set_defaults(false);
}

WZMainWindowQt::~WZMainWindowQt() = default;

void WZMainWindowQt::set_defaults(bool)
{
    handle_dark_mode(this);
    connect(&m_updateTimer, &QTimer::timeout, this, &WZMainWindowQt::do_update, Qt::UniqueConnection);
    m_updateTimer.setSingleShot(true);
}

void WZMainWindowQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMainWindowQt", os, indent);
}

int WZMainWindowQt::show_dialog()
{
    if (!isMinimized()) {
        const int restored = WZ_PASS_ON(restore_geometry(*this));
        if (iswzwarn(restored))
            return restored;
    }
    const int updated = WZ_PASS_ON(update_display());
    if (iswzwarn(updated))
        return updated;
    show();
    return WZErrC_ok;
}

int WZMainWindowQt::update_display()
{
    return WZErrC_ok;
}

void WZMainWindowQt::mark_update_display()
{
    m_updateTimer.start(100);
}

int WZMainWindowQt::cancel_display()
{
    return WZErrC_ok;
}

int WZMainWindowQt::update_all_display()
{
    return WZErrC_ok;
}

int WZMainWindowQt::do_window_update()
{
    return WZ_PASS_ON(update_display());
}

int WZMainWindowQt::url_called(const std::string&, const std::string&, const WZTagValue&)
{
    return WZErrC_ok;
}

void WZMainWindowQt::app_status()
{
    const std::string status = wzapplication()->foreground_status();
    if (!status.empty()) {
        if (m_appStatus == nullptr)
            m_appStatus = new WZAppStatusQt(this);
        m_appStatus->update_display();
        // Painted now, without running the event loop: the caller is in
        // the middle of a save or a recalculation, and a queued click or
        // timer must not run while that work still walks the document.
        m_appStatus->repaint();
    } else if (m_appStatus != nullptr) {
        m_appStatus->close();
        m_appStatus = nullptr;
    }
}

void WZMainWindowQt::raise_window(int msec)
{
    QTimer::singleShot(msec, msec >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer, this, &WZMainWindowQt::do_raise);
}

void WZMainWindowQt::do_update()
{
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void WZMainWindowQt::do_raise()
{
    raise();
}

// A window's place is a convenience: one the settings file cannot take (a
// full disk) is logged, never told in a box at every close, and never ends
// the program.
void WZMainWindowQt::closeEvent(QCloseEvent* event)
{
    if (!isMinimized())
        (void)wzlog_error(WZ_CATCH_VALUE(store_geometry(*this)));
    event->accept();
}

void WZMainWindowQt::hideEvent(QHideEvent* event)
{
    if (!isMinimized())
        (void)wzlog_error(WZ_CATCH_VALUE(store_geometry(*this)));
    QMainWindow::hideEvent(event);
}
