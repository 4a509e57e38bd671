#include "LibGui/qt/wzprogressqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

// The value's share of the range in percent, without the overflow and the
// division by zero of plain int arithmetic.
int percentage(int value, int minimum, int maximum)
{
    if (maximum == minimum)
        return 0;
    const long long share = (static_cast<long long>(value) - minimum) * 100
                            / (static_cast<long long>(maximum) - minimum);
    return static_cast<int>(std::clamp(share, 0LL, 100LL));
}

} // namespace

WZProgressQt::WZProgressQt(const QString& labelText, const QString& cancelText, QWidget* parent, Qt::WindowFlags flags)
    : QProgressDialog(labelText, cancelText, 0, 0, parent, flags)
{
    set_up();
}

WZProgressQt::WZProgressQt(const WZProgressQt& other)
    : WZProgressBase(other)
    , QProgressDialog(nullptr)
{
    set_up();
}

WZProgressQt::~WZProgressQt() = default;

void WZProgressQt::set_up()
{
    setWindowModality(Qt::ApplicationModal);
    if (objectName().isEmpty())
        setObjectName("WZProgressQt");
    connect(this, &QProgressDialog::canceled, this, [this] { m_cancelled = true; });
    set_defaults(false);
    // A failure to read the saved geometry leaves the dialog where Qt puts
    // it; the constructor has no way to pass it on.
    wzhandle_error(WZ_CATCH_VALUE(WZWindowQt::restore_geometry(*this)), 2);
}

bool WZProgressQt::operator==(const WZProgressQt& other) const
{
    return WZProgressBase::operator==(other);
}

void WZProgressQt::set_defaults(bool)
{
}

void WZProgressQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZProgressQt", os, indent);
    d.write_heading("Base Class");
    WZProgressBase::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZProgressQt& progress)
{
    progress.dump(os, 0);
    return os;
}

int WZProgressQt::update_progress(int value, int minimum, int maximum, bool percent)
{
    // Widgets live in their own thread; another thread would drive them
    // (and the event processing below) from outside it.
    if (QThread::currentThread() != thread())
        return wzerror(WZErrC_Assert, WZ_HERE, "%s", "Assertion Failed: QThread::currentThread() == thread()");
    // Once cancelled, the dialog is not driven again: a value at the maximum
    // would reset it.
    if (m_cancelled || wasCanceled())
        return WZErrC_okCancel;
    if (percent) {
        setRange(0, 100);
        setValue(percentage(value, minimum, maximum));
    } else {
        setRange(minimum, maximum);
        setValue(value);
    }
    QCoreApplication::processEvents();
    WZ_RETURN_ON_WARN(WZWindowQt::store_geometry(*this));
    return m_cancelled || wasCanceled() ? WZErrC_okCancel : WZErrC_ok;
}
