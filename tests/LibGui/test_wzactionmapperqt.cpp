// Actions mapped to command tags and an action manager.
//   Availability: no manager, an unknown action, the base manager, a manager
//                 that answers yes or no, and a forced disable, each with
//                 the exact text after " - Unavailable: ".
//   Tips:         every call first takes the earlier suffix off.
//   Menus, bars:  only available (or enabled) actions are added.
//   Copies:       the pairs are copied, the manager is not.
#include "LibCore/action/wzactionmgr.h"
#include "LibCore/action/wzactionparam.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzactionmapperqt.h"
#include "LibObject/object/wzid.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <set>
#include <string>

namespace {

// Answers yes for the tags it allows and no, with its own reason, for the
// rest; remembers what it was asked last.
class TagManager : public WZActionMgr
{
public:
    // Tags not in this set are refused; an empty set refuses everything.
    std::set<std::string> allowed;
    // The three records are mutable because is_available() is const.
    mutable std::string askedTag;
    mutable WZId askedId;
    // The address is kept, not a copy, so that a test can check that the very same object was
    // passed on. It holds only as long as the caller's object lives.
    mutable const WZActionParam* askedParam = nullptr;

    // The question is recorded before it is decided, so a refusal leaves a trace too. "reason" is
    // written only on refusal: for the tag "save" it becomes "Nothing to save.".
    bool is_available(const std::string& tag, const WZId& id, const WZActionParam& param,
                      std::string& reason) const override
    {
        askedTag = tag;
        askedId = id;
        askedParam = &param;
        if (allowed.count(tag) != 0)
            return true;
        reason = "Nothing to " + tag + ".";
        return false;
    }
};

// The mapper starts with two pairs and no manager; "stray" is deliberately left out of it. The
// actions are declared before the mapper, so they are destroyed after it and the pointers it was
// given outlast it.
class ActionMapper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        open.setToolTip("Open a file");
        open.setStatusTip("Opens a file");
        mapper.add_action("open", &open);
        mapper.add_action("save", &save);
    }
    static std::string tip(const QAction& action) { return action.toolTip().toStdString(); }
    static std::string status(const QAction& action) { return action.statusTip().toStdString(); }

    QAction open{"Open"};
    QAction save{"Save"};
    QAction stray{"Stray"};
    WZActionParam param;
    WZActionMapperQt mapper;
};

} // namespace

TEST_F(ActionMapper, EnablingSaysWhyAnActionIsUnavailable)
{
    WZActionMgr base;
    TagManager manager;
    manager.allowed = {"open"};
    // Each row leads to one outcome of enable_action(). "reason" is the caller's text and counts
    // only with "disable" set: the row that passes "ignored" still expects the manager's own
    // words.
    const struct
    {
        const char* name;
        WZActionMgr* manager; // null: none set
        QAction* action;
        bool disable;
        const char* reason;
        bool expectEnabled;
        const char* expectSuffix; // after " - Unavailable: "; null when enabled
    } cases[] = {
        {"no manager set", nullptr, &open, false, "", false, "No action manager set."},
        {"an action never added", &manager, &stray, false, "", false, "Could not find the action."},
        {"a manager that keeps the base answer", &base, &open, false, "", false, "Nothing derived from WZActionMgr"},
        {"a manager that refuses gives its reason", &manager, &save, false, "ignored", false, "Nothing to save."},
        {"a manager that allows enables", &manager, &open, false, "", true, nullptr},
        {"a forced disable gives the caller's reason", &manager, &open, true, "Busy.", false, "Busy."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new mapper for each row, because a manager set for one row would otherwise still be
        // there for the next.
        WZActionMapperQt probe;
        probe.add_action("open", &open);
        probe.add_action("save", &save);
        if (c.manager != nullptr)
            ASSERT_EQ(probe.initialise(*c.manager), WZErrC_ok);
        c.action->setToolTip("Tip");
        c.action->setStatusTip("Status");
        // The action starts in the opposite state, so the check below passes only if
        // enable_action() really set it.
        c.action->setEnabled(!c.expectEnabled);
        // TagManager records the id but decides by tag alone, so 7 has no bearing on its answer.
        probe.enable_action(c.action, 7, param, c.disable, c.reason);
        EXPECT_EQ(c.action->isEnabled(), c.expectEnabled);
        // For the forced disable the tool tip becomes "Tip - Unavailable: Busy."; for the allowed
        // action the suffix is empty and both tips must be exactly as they were set.
        const std::string suffix = c.expectSuffix ? " - Unavailable: " + std::string(c.expectSuffix) : "";
        EXPECT_EQ(tip(*c.action), "Tip" + suffix);
        EXPECT_EQ(status(*c.action), "Status" + suffix);
    }
}

TEST_F(ActionMapper, TheManagerIsAskedAboutTheTagOnTheObjectWithSequenceAndGroupOpen)
{
    TagManager manager;
    manager.allowed = {"save"};
    mapper.initialise(manager);
    std::string reason;
    EXPECT_TRUE(mapper.is_available(&save, 42, param, reason));
    EXPECT_EQ(manager.askedTag, "save");
    // Only the object number is given by the caller; the mapper fills the other two parts of the
    // id with -1, so 42 arrives as (42, -1, -1).
    EXPECT_EQ(manager.askedId, WZId(42, -1, -1));
    EXPECT_EQ(manager.askedParam, &param);
    // An action without a pair has an empty tag, which is also how a caller can tell that it is
    // unknown.
    EXPECT_EQ(mapper.get_tag(&stray), "");
    // This overload takes no reason. The tag recorded by the manager must still be the one from
    // the earlier question about "save".
    EXPECT_FALSE(mapper.is_available(&stray, 42, param));
    EXPECT_EQ(manager.askedTag, "save") << "an unknown action never reaches the manager";
}

TEST_F(ActionMapper, EachCallReplacesTheEarlierReason)
{
    TagManager manager;
    mapper.initialise(manager);
    // Both calls force a disable. The second finds " - Unavailable: First." already in the tips
    // and must replace it; appending would make the tips grow with every refresh.
    mapper.enable_action(&open, 1, param, true, "First.");
    mapper.enable_action(&open, 1, param, true, "Second.");
    EXPECT_EQ(tip(open), "Open a file - Unavailable: Second.");
    EXPECT_EQ(status(open), "Opens a file - Unavailable: Second.");
    EXPECT_FALSE(open.isEnabled());

    // The set is changed after initialise(), and the next call must see it: the mapper asks the
    // manager it was given, not a copy of it.
    manager.allowed = {"open"};
    mapper.enable_action(&open, 1, param, false, "");
    EXPECT_EQ(tip(open), "Open a file");
    EXPECT_EQ(status(open), "Opens a file");
    EXPECT_TRUE(open.isEnabled());

    // The suffix is cut from its first occurrence, whoever put it there.
    open.setToolTip("Open - Unavailable: a - Unavailable: b");
    mapper.enable_action(&open, 1, param, false, "");
    EXPECT_EQ(tip(open), "Open");
}

TEST_F(ActionMapper, TheWindowKeepsTheFirstReasonWithTheSameText)
{
    // The addresses are compared, not just the texts: both names must refer to one object. Two
    // constants with equal text would fail here, and could drift apart later.
    EXPECT_EQ(&WZActionMapperQt::C_Unavail, &WZWindow::C_Unavail);
    EXPECT_EQ(WZActionMapperQt::C_Unavail, " - Unavailable: ");
}

TEST_F(ActionMapper, OnlyAvailableActionsAreAddedToMenusAndToolBars)
{
    TagManager manager;
    manager.allowed = {"open"};
    mapper.initialise(manager);
    QMenu menu;
    QToolBar bar;
    // The return value says whether the action was added. "save" is refused by the manager and
    // "stray" has no tag to ask about.
    EXPECT_TRUE(mapper.add_menu(menu, &open, 3, param));
    EXPECT_FALSE(mapper.add_menu(menu, &save, 3, param));
    EXPECT_FALSE(mapper.add_menu(menu, &stray, 3, param));
    EXPECT_TRUE(mapper.add_toolbar(bar, &open, 3, param));
    EXPECT_FALSE(mapper.add_toolbar(bar, &save, 3, param));
    // The whole list is compared, so a refused action that was added all the same would show up
    // here.
    EXPECT_EQ(menu.actions(), QList<QAction*>{&open});
    EXPECT_EQ(bar.actions(), QList<QAction*>{&open});

    // Without an object to ask about, the action's own enabled state decides.
    QMenu plain;
    // The states are set against what the mapping would suggest: "save" has a pair but is disabled
    // and stays out, "stray" has no pair but is enabled and goes in.
    save.setEnabled(false);
    stray.setEnabled(true);
    EXPECT_FALSE(mapper.add_menu(plain, &save));
    EXPECT_TRUE(mapper.add_menu(plain, &stray));
    EXPECT_EQ(plain.actions(), QList<QAction*>{&stray});
}

TEST_F(ActionMapper, ACopyHasThePairsButNoManager)
{
    TagManager manager;
    manager.allowed = {"open"};
    mapper.initialise(manager);
    const WZActionMapperQt copy(mapper);
    // Equality looks at the pairs and not at the manager, as the copy has none and still equals
    // its source.
    EXPECT_TRUE(copy == mapper);
    std::string reason;
    // The manager allows "open", so the refusal can only come from the copy lacking a manager.
    EXPECT_FALSE(copy.is_available(&open, 1, param, reason));
    EXPECT_EQ(reason, "No action manager set.");
    EXPECT_EQ(copy.get_tag(&save), "save");

    // Assignment takes the pairs and keeps the target's own manager.
    WZActionMapperQt other;
    // The target gets its manager first. It is then assigned an empty mapper, which leaves it
    // without pairs, and after that the full one. The final answer is yes only if the manager
    // survived both assignments.
    other.initialise(manager);
    other = WZActionMapperQt();
    EXPECT_FALSE(other == mapper);
    other = mapper;
    EXPECT_TRUE(other.is_available(&open, 1, param));

    // Each row changes one half of the first pair and keeps the second pair equal, so equality
    // must look at both the tag and the action.
    const struct
    {
        const char* name;
        const char* tag;
        QAction* action;
    } differing[] = {
        {"another tag", "openx", &open},
        {"another action", "open", &stray},
    };
    for (const auto& d : differing) {
        SCOPED_TRACE(d.name);
        WZActionMapperQt changed;
        changed.add_action(d.tag, d.action);
        changed.add_action("save", &save);
        EXPECT_FALSE(changed == mapper);
    }
}
