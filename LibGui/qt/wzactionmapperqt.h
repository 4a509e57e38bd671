#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class WZActionMgr;
class WZActionParam;

// Maps Qt actions to command tags and asks an action manager about them:
// adds the available ones to menus and tool bars, and enables or disables
// an action with the reason in its tool tip and status tip. The manager and
// the actions are not owned; actions are compared by address only.
class WZActionMapperQt
{
public:
    // The text put before the reason in the tips of a disabled action: the
    // window base's text. The window keeps the first reason; the mapper
    // replaces it on every call.
    static const std::string& C_Unavail;

    WZActionMapperQt();
    // A copy holds the same pairs but no manager.
    WZActionMapperQt(const WZActionMapperQt& other);
    virtual ~WZActionMapperQt();
    // Copies the pairs only; the manager stays as it is.
    WZActionMapperQt& operator=(const WZActionMapperQt& other);
    // The same pairs in the same order (tag and action address).
    bool operator==(const WZActionMapperQt& other) const;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    // Remembers the manager; always WZErrC_ok.
    int initialise(WZActionMgr& manager);
    // Appends the pair; an action or tag already present is not looked for.
    void add_action(const std::string& tag, QAction* action);
    // The tag of the first pair holding the action; "" when none does.
    std::string get_tag(QAction* action) const;

    // Without a manager: false, "No action manager set."; an action not
    // added: false, "Could not find the action."; otherwise the manager's
    // answer for the tag on WZId(id, -1, -1).
    bool is_available(QAction* action, int id, const WZActionParam& param, std::string& reason) const;
    bool is_available(QAction* action, int id, const WZActionParam& param) const;
    // Takes any earlier C_Unavail suffix off both tips, then enables the
    // action when disable is false and it is available; otherwise disables
    // it and appends C_Unavail and the reason to both tips: the given
    // reason when disable is true, else what is_available gave.
    void enable_action(QAction* action, int id, const WZActionParam& param, bool disable,
                       const std::string& reason) const;
    // Add the action when it is available; return whether it was added.
    bool add_toolbar(QToolBar& bar, QAction* action, int id, const WZActionParam& param) const;
    bool add_menu(QMenu& menu, QAction* action, int id, const WZActionParam& param) const;
    // Adds the action when it is enabled; returns whether it is.
    bool add_menu(QMenu& menu, QAction* action) const;

private:
    WZActionMgr* m_actionMgr;
    std::vector<std::pair<std::string, QAction*>> m_action;
};

std::ostream& operator<<(std::ostream& os, const WZActionMapperQt& mapper);
