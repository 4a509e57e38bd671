/*
 * Links Qt actions to the action manager through a list of tag and action pairs. An action is
 * first looked up in that list, then the manager is asked about its tag, and the answer decides
 * whether a menu or tool bar takes the action and whether it is enabled. initialise and add_action
 * have to come first, because until then availability questions are answered with false.
 * enable_action rewrites the tips from their bare text, so it can be called again whenever the
 * state changes.
 */
#include "LibGui/qt/wzactionmapperqt.h"

#include "LibCore/action/wzactionmgr.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibGui/base/wzwindow.h"
#include "LibObject/object/wzid.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

// Bound to the window base's text, not a copy of it: one text for both.
// A reference to a static object is set before any dynamic initialiser
// runs, so the order of the two files' initialisers does not matter.
const std::string& WZActionMapperQt::C_Unavail = WZWindow::C_Unavail;

WZActionMapperQt::WZActionMapperQt()
{
    set_defaults(false);
}

// set_defaults has to run before the assignment: it gives m_actionMgr its null value, which
// operator= leaves alone. The copy needs its own initialise before it finds anything available.
WZActionMapperQt::WZActionMapperQt(const WZActionMapperQt& other)
{
    set_defaults(false);
    *this = other;
}

WZActionMapperQt::~WZActionMapperQt() = default;

WZActionMapperQt& WZActionMapperQt::operator=(const WZActionMapperQt& other)
{
    m_action = other.m_action;
    return *this;
}

bool WZActionMapperQt::operator==(const WZActionMapperQt& other) const
{
    return m_action == other.m_action;
}

void WZActionMapperQt::set_defaults(bool)
{
    m_actionMgr = nullptr;
    m_action.clear();
}

void WZActionMapperQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZActionMapperQt", os, indent);
    for (std::size_t i = 0; i < m_action.size(); ++i)
        d.add_entry("m_action", m_action[i].first, static_cast<int>(i));
}

std::ostream& operator<<(std::ostream& os, const WZActionMapperQt& mapper)
{
    mapper.dump(os, 0);
    return os;
}

int WZActionMapperQt::initialise(WZActionMgr& manager)
{
    m_actionMgr = &manager;
    return WZErrC_ok;
}

void WZActionMapperQt::add_action(const std::string& tag, QAction* action)
{
    m_action.emplace_back(tag, action);
}

std::string WZActionMapperQt::get_tag(QAction* action) const
{
    // A linear search in the order of adding, so an action added under two tags answers with the
    // earlier one.
    for (const auto& pair : m_action)
        if (pair.second == action)
            return pair.first;
    return std::string();
}

bool WZActionMapperQt::is_available(QAction* action, int id, const WZActionParam& param, std::string& reason) const
{
    if (m_actionMgr == nullptr) {
        reason = "No action manager set.";
        return false;
    }
    const std::string tag = get_tag(action);
    // An empty tag stands for "not found", so an action added with the tag "" ends here as well.
    if (tag.empty()) {
        reason = "Could not find the action.";
        return false;
    }
    return m_actionMgr->is_available(tag, WZId(id, -1, -1), param, reason);
}

bool WZActionMapperQt::is_available(QAction* action, int id, const WZActionParam& param) const
{
    std::string reason;
    return is_available(action, id, param, reason);
}

namespace {

// The tip up to the first unavailable suffix.
QString without_suffix(const QString& tip, const QString& suffix)
{
    // Cuts at the first suffix and drops everything after it, so the old reason goes too: "Save",
    // suffix, "No file" becomes "Save".
    const int at = tip.indexOf(suffix, 0, Qt::CaseSensitive);
    return at >= 0 ? tip.left(at) : tip;
}

} // namespace

void WZActionMapperQt::enable_action(QAction* action, int id, const WZActionParam& param, bool disable,
                                     const std::string& reason) const
{
    const QString suffix = QString::fromStdString(C_Unavail);
    const QString toolTip = without_suffix(action->toolTip(), suffix);
    const QString statusTip = without_suffix(action->statusTip(), suffix);
    // Starts as the caller's reason and survives when disable is true, since the && then skips
    // is_available. Otherwise is_available may overwrite it with its own.
    std::string why = reason;
    if (!disable && is_available(action, id, param, why)) {
        action->setToolTip(toolTip);
        action->setStatusTip(statusTip);
        action->setEnabled(true);
        return;
    }
    const QString added = suffix + QString::fromStdString(why);
    action->setToolTip(toolTip + added);
    action->setStatusTip(statusTip + added);
    action->setEnabled(false);
}

bool WZActionMapperQt::add_toolbar(QToolBar& bar, QAction* action, int id, const WZActionParam& param) const
{
    // The reason is dropped here: an unavailable action is left out of the bar, not shown
    // disabled.
    if (!is_available(action, id, param))
        return false;
    bar.addAction(action);
    return true;
}

bool WZActionMapperQt::add_menu(QMenu& menu, QAction* action, int id, const WZActionParam& param) const
{
    if (!is_available(action, id, param))
        return false;
    menu.addAction(action);
    return true;
}

bool WZActionMapperQt::add_menu(QMenu& menu, QAction* action) const
{
    // Goes by the action's present Qt state, so neither a manager nor a tag is needed.
    if (!action->isEnabled())
        return false;
    menu.addAction(action);
    return true;
}
