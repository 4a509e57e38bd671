#pragma once

#include <QPushButton>

#include <iosfwd>
#include <string>

class QAction;

// The push button of the button strips; it can mirror an action's text,
// icon, tooltip and visibility, refreshed by update().
class WZButtonQt : public QPushButton
{
    Q_OBJECT

public:
    // The dynamic property that holds the id of the item a menu button
    // stands for.
    static const char* const C_IdProp;

    explicit WZButtonQt(QWidget* parent = nullptr);
    WZButtonQt(const std::string& text, QWidget* parent);
    // With icon_only and an action that has an icon, the button shows the
    // icon without text; otherwise the action's text without icon.
    WZButtonQt(QAction* action, bool hide_disabled, bool icon_only, QWidget* parent);
    ~WZButtonQt() override;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    // Mirrors the action: hidden while it is disabled (with m_hideDisabled)
    // or while its window does not show it; its icon (when both have one)
    // or its text (unless set_text replaced it); its tooltip. The enabled
    // state is never changed. Without an action nothing changes.
    int update();
    // An empty tooltip keeps the present one.
    void set_enabled(bool enabled, const std::string& tooltip);
    // The text stays even when update() mirrors an action.
    void set_text(const std::string& text);
    QAction* get_action() const { return m_action; }

public slots:
    void button_pressed();

private:
    QAction* m_action;
    bool m_actionText;
    bool m_hideDisabled;
};

std::ostream& operator<<(std::ostream& os, const WZButtonQt& button);
