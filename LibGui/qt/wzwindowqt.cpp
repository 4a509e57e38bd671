#include "LibGui/qt/wzwindowqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/values/wzidstring.h"
#include "LibCore/textstr/wznumber.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzscreenqt.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QWidget>

namespace {

std::string name_of(const QWidget& widget)
{
    return widget.objectName().toUtf8().toStdString();
}

int stored_int(const std::string& key, int defaultValue)
{
    return wz_string_to_int(wzparam()->get_system_value(key), defaultValue);
}

// Writes the value only when the stored one differs.
int write_if_changed(const std::string& key, int value, int defaultValue)
{
    if (stored_int(key, defaultValue) == value)
        return WZErrC_ok;
    return WZ_PASS_ON(wzparam()->set_system_value(key, std::to_string(value)));
}

bool is_maximised(const QWidget& widget)
{
    return (widget.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

} // namespace

WZWindowQt::WZWindowQt()
{
    set_defaults(false);
}

WZWindowQt::~WZWindowQt() = default;

void WZWindowQt::set_defaults(bool)
{
    m_widgetmgr = nullptr;
}

void WZWindowQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZWindowQt", os, indent);
}

int WZWindowQt::do_window_update()
{
    return WZErrC_ok;
}

void WZWindowQt::mark_update_display() {}

bool WZWindowQt::action_visible(QAction*) const
{
    return true;
}

int WZWindowQt::store_geometry(const QWidget& widget)
{
    const std::string name = name_of(widget);
    const QRect inside = widget.geometry();
    const QRect frame = widget.frameGeometry();
    const int horizontal = frame.width() - inside.width();
    const int vertical = frame.height() - inside.height();
    const int correction = horizontal - vertical > 0 ? horizontal - vertical : 0;
    const std::pair<const char*, int> values[] = {
        {".x", widget.pos().x()},
        {".y", widget.pos().y() - correction},
        {".width", inside.width()},
        {".height", inside.height()},
    };
    for (const auto& value : values) {
        const int written = WZ_PASS_ON(write_if_changed(name + value.first, value.second, -1));
        if (iswzwarn(written))
            return written;
    }
    const bool maximised = is_maximised(widget);
    const bool storedMax = stored_int(name + ".max", 0) == 1;
    if (storedMax != maximised) {
        const int written = WZ_PASS_ON(wzparam()->set_system_value(name + ".max", maximised ? "1" : "0"));
        if (iswzwarn(written))
            return written;
    }
    return WZErrC_ok;
}

int WZWindowQt::restore_geometry(QWidget& widget)
{
    const std::string name = name_of(widget);
    int x = stored_int(name + ".x", -1);
    int y = stored_int(name + ".y", -1);
    const int width = stored_int(name + ".width", -1);
    const int height = stored_int(name + ".height", -1);
    if (stored_int(name + ".max", -1) == 1) {
        widget.setWindowState(widget.windowState() | Qt::WindowMaximized);
        return WZErrC_ok;
    }
    if (width < 0 || height < 0)
        return WZErrC_ok;
    const QRect area = WZScreenQt::available_geometry(widget);
    if (x < 0 || x + width > area.width())
        x = 0;
    if (y < 0 || y + height > area.height())
        y = 0;
    widget.resize(std::min(width, area.width()), std::min(height, area.height()));
    widget.move(x, y);
    return WZErrC_ok;
}

int WZWindowQt::load_combo(QComboBox* box, const WZIdString& list, int selected)
{
    if (box == nullptr)
        return WZErrC_ok;
    box->blockSignals(true);
    box->clear();
    for (int i = 0; i < list.size(); ++i) {
        const int id = list.get_row_id(i).m_id;
        box->addItem(QString::fromUtf8(list.get_row_name(i).c_str()), id);
        if (id == selected)
            box->setCurrentIndex(box->count() - 1);
    }
    box->blockSignals(false);
    return WZErrC_ok;
}

void WZWindowQt::set_action_enabled(QAction* action, bool enabled, const std::string& tip)
{
    action->setEnabled(enabled);
    action->setToolTip(QString::fromUtf8(tip.c_str()));
    action->setStatusTip(QString::fromUtf8(tip.c_str()));
}

void WZWindowQt::disable_control(QAction* action, const std::string& reason)
{
    const QString marker = QString::fromUtf8(C_Unavail.c_str());
    const QString added = marker + QString::fromUtf8(reason.c_str());
    if (!action->toolTip().contains(marker))
        action->setToolTip(action->toolTip() + added);
    if (!action->statusTip().contains(marker))
        action->setStatusTip(action->statusTip() + added);
    action->setEnabled(false);
}

void WZWindowQt::enable_control(QAction* action)
{
    const QString marker = QString::fromUtf8(C_Unavail.c_str());
    const int tip = action->toolTip().indexOf(marker);
    if (tip >= 0)
        action->setToolTip(action->toolTip().left(tip));
    const int status = action->statusTip().indexOf(marker);
    if (status >= 0)
        action->setStatusTip(action->statusTip().left(status));
    action->setEnabled(true);
}

WZMainWindowQt* WZWindowQt::parent_main_window(QWidget* widget)
{
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (WZMainWindowQt* window = dynamic_cast<WZMainWindowQt*>(w))
            return window;
    return nullptr;
}

void WZWindowQt::set_background_colour(QWidget* widget, const std::string& colour)
{
    const std::string sheet = "#" + name_of(*widget) + "\n{\nbackground-color: " + colour + ";\n}\n";
    widget->setStyleSheet(QString::fromUtf8(sheet.c_str()));
}

int WZWindowQt::on_error(int code)
{
    if (code < 0)
        code = wzerrorvalue();
    get_wzerror()->clear_all();
    QCoreApplication::exit(code);
    return code;
}
