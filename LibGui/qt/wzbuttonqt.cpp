/*
 * A push button that can stand for a QAction. The action constructor copies the action's look and
 * connects the click, which triggers the action; update() later copies text or picture, tooltip
 * and visibility again. Changes to the action show here only after update() has run. A button
 * without an action keeps what its caller set.
 */
#include "LibGui/qt/wzbuttonqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wznumber.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QAction>

#include <ostream>

const char* const WZButtonQt::C_IdProp = "ID";

WZButtonQt::WZButtonQt(QWidget* parent)
    : QPushButton(parent)
    , m_action(nullptr)
    , m_hideDisabled(false)
{
    set_defaults(false);
}

WZButtonQt::WZButtonQt(const std::string& text, QWidget* parent)
    : QPushButton(QString::fromStdString(text), parent)
    , m_action(nullptr)
    , m_hideDisabled(true)
{
    set_defaults(false);
}

// The action is read at once and must not be null.
WZButtonQt::WZButtonQt(QAction* action, bool hide_disabled, bool icon_only, QWidget* parent)
    : QPushButton(parent)
    , m_action(action)
    , m_hideDisabled(hide_disabled)
{
    set_defaults(false);
    if (icon_only && !action->icon().isNull()) {
        setIcon(action->icon());
        setText(QString());
        setStyleSheet(styleSheet() + "\nQPushButton {\npadding: 0px\n}");
    } else {
        setText(action->text());
        setIcon(QIcon());
    }
    setToolTip(action->toolTip());
    connect(this, &QAbstractButton::clicked, this, &WZButtonQt::button_pressed);
}

WZButtonQt::~WZButtonQt() = default;

void WZButtonQt::set_defaults(bool)
{
    m_actionText = true;
}

void WZButtonQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZButtonQt", os, indent);
    d.add_entry("m_hideDisabled", wz_bool_to_string(m_hideDisabled));
}

void WZButtonQt::button_pressed()
{
    if (m_action != nullptr)
        m_action->activate(QAction::Trigger);
}

int WZButtonQt::update()
{
    if (m_action == nullptr)
        return WZErrC_ok;
    bool visible = !(m_hideDisabled && !m_action->isEnabled());
    if (auto* window = dynamic_cast<WZWindowQt*>(m_action->parentWidget()))
        if (!window->action_visible(m_action))
            visible = false;
    setVisible(visible);
    // Both icons must exist: a button made with text stays a text button even if its action has a
    // picture.
    if (!m_action->icon().isNull() && !icon().isNull())
        setIcon(m_action->icon());
    else if (m_actionText)
        setText(m_action->text());
    setToolTip(m_action->toolTip());
    return WZErrC_ok;
}

void WZButtonQt::set_enabled(bool enabled, const std::string& tooltip)
{
    setEnabled(enabled);
    if (!tooltip.empty())
        setToolTip(QString::fromStdString(tooltip));
}

void WZButtonQt::set_text(const std::string& text)
{
    setText(QString::fromStdString(text));
    // From now on update() leaves this text alone instead of copying the action's.
    m_actionText = false;
}

std::ostream& operator<<(std::ostream& os, const WZButtonQt& button)
{
    button.dump(os, 0);
    return os;
}
