// The notification engine, on the settable clock.
//   Order:     current items by descending priority, ties in order added.
//   Cycles:    what is new and what was removed after reset and add.
//   Schedule:  a future item is never current; the earliest one whose
//              scheme acts ahead of time is kept as the next.
//   Snooze:    a snoozed notification stays away until its time, then
//              returns as new; a message is kept whole, so that messages
//              alike in what is shown are told apart.
#include "LibGui/base/wznotifylist.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDate/date/wzdateutils.h"
#include "tests/LibGui/notifyfixture.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A list with the three schemes of this program (1000, 1001, 800) and the
// clock pinned.
class NotifyEngine : public ::testing::Test
{
protected:
    NotifyEngine()
        : m_desktop(/*trayPresent=*/true, /*balloons=*/true)
    {
        m_list.add_scheme(new WZNotifyScheme(1000, "Database error", 100, "", true, WZColour(100, 50, 50)));
        m_list.add_scheme(new WZNotifyScheme(1001, "Notes", 60, "", true, WZColour(0, 100, 0)));
        m_list.add_scheme(new WZNotifyScheme(800, "Next Session", 100, "", true, WZColour(100, 100, 0)));
    }

    static WZNotifyItem item(const std::string& message, double priority = 300, int scheme = 1000,
                             const WZDate& due = WZDate(WZDate::E_Blank))
    {
        return WZNotifyItem(message, WZId(5, 2, 7), scheme, priority, due);
    }

    std::vector<std::string> current() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_list.current().size(); ++i)
            out.push_back(m_list.current()[i]->get_message());
        return out;
    }

    // Drains one of the two queues, as the display does.
    std::vector<std::string> drain(WZNotifyItem* (WZNotifyList::*pop)())
    {
        std::vector<std::string> out;
        while (WZNotifyItem* raw = (m_list.*pop)()) {
            std::unique_ptr<WZNotifyItem> owned(raw);
            out.push_back(owned->get_message());
        }
        return out;
    }
    std::vector<std::string> drain_new() { return drain(&WZNotifyList::pop_new); }
    std::vector<std::string> drain_removed() { return drain(&WZNotifyList::pop_removed); }

    using Names = std::vector<std::string>;

    notifytest::PinnedDesktop m_desktop;
    wztest::TestClock m_clock;
    WZNotifyList m_list;
};

} // namespace

TEST_F(NotifyEngine, ListsByDescendingPriorityTiesInTheOrderAdded)
{
    m_list.reset();
    m_list.add(item("reminder", 50, 800));
    m_list.add(item("checker A", 300));
    m_list.add(item("note", 199, 1001));
    m_list.add(item("checker B", 300));
    m_list.add(item("checker C", 300));
    EXPECT_EQ(current(), (Names{"checker A", "checker B", "checker C", "note", "reminder"}));
}

TEST_F(NotifyEngine, SameItemTwiceInACycleIsCurrentOnceAndNewOnce)
{
    m_list.reset();
    m_list.add(item("twice"));
    m_list.add(item("twice", 10));
    EXPECT_EQ(current(), Names{"twice"});
    EXPECT_EQ(drain_new(), Names{"twice"});
}

TEST_F(NotifyEngine, CycleReportsWhatCameAndWhatWent)
{
    m_list.reset();
    m_list.add(item("kept"));
    m_list.add(item("note text", 199, 1001));
    m_list.add(item("dropped", 100));
    EXPECT_EQ(drain_new(), (Names{"kept", "note text", "dropped"}));
    EXPECT_TRUE(drain_removed().empty());

    // The same items again: nothing changed.
    m_list.reset();
    m_list.add(item("kept"));
    m_list.add(item("note text", 199, 1001));
    m_list.add(item("dropped", 100));
    EXPECT_TRUE(drain_new().empty());
    EXPECT_TRUE(drain_removed().empty());

    // An edited note is a new item and the old one is removed.
    m_list.reset();
    m_list.add(item("kept"));
    m_list.add(item("note text, edited", 199, 1001));
    EXPECT_EQ(drain_new(), Names{"note text, edited"});
    EXPECT_EQ(drain_removed(), (Names{"note text", "dropped"}));

    // Nothing offered: every previous item is removed, in the old order.
    m_list.reset();
    EXPECT_TRUE(current().empty());
    EXPECT_EQ(drain_removed(), (Names{"kept", "note text, edited"}));
    EXPECT_EQ(m_list.pop_new(), nullptr);
    EXPECT_EQ(m_list.pop_removed(), nullptr);
}

TEST_F(NotifyEngine, UnpoppedItemsAreDroppedByTheNextReset)
{
    m_list.reset();
    m_list.add(item("one"));
    m_list.reset();
    EXPECT_TRUE(drain_new().empty()) << "reset empties the new items nobody took";
    EXPECT_EQ(drain_removed(), Names{"one"});
}

TEST_F(NotifyEngine, ItemDueLaterIsNeverCurrent)
{
    const WZDate now = WZDateUtils::now();
    const struct
    {
        const char* name;
        WZDate due;
        bool current;
    } cases[] = {
        {"blank is due now", WZDate(WZDate::E_Blank), true},
        {"exactly now is due", now, true},
        {"a second ago is due", now - WZDuration(0, 1, 0), true},
        {"a second ahead is scheduled", now + WZDuration(0, 1, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_list.reset();
        m_list.add(item("due", 300, 1000, c.due));
        EXPECT_EQ(m_list.current().size(), c.current ? 1 : 0);
        EXPECT_EQ(drain_new().size(), c.current ? 1u : 0u);
    }
}

TEST_F(NotifyEngine, EarliestFutureItemOfABalloonSchemeIsScheduled)
{
    // Balloons need a tray icon: the balloon scheme brings its own.
    WZNotifyList list;
    list.add_scheme(new WZNotifyScheme(1, "Balloon", 80, ":/balloon.png", true, WZColour()));
    ASSERT_TRUE(list.get_scheme_id(1)->get_popup());
    list.add_scheme(new WZNotifyScheme(2, "Alert", 100, "", true, WZColour()));
    const WZDate now = WZDateUtils::now();
    const WZDate in1h = now + WZDuration(0, 3600, 0);
    const WZDate in2h = now + WZDuration(0, 7200, 0);
    list.reset();
    list.add(WZNotifyItem("later", WZId(1), 1, 1, in2h));
    ASSERT_NE(list.get_scheduled(), nullptr);
    EXPECT_EQ(list.get_scheduled()->get_message(), "later");
    list.add(WZNotifyItem("alert soon", WZId(1), 2, 1, in1h));
    EXPECT_EQ(list.get_scheduled()->get_message(), "later") << "an alert scheme does not act ahead of time";
    list.add(WZNotifyItem("unknown scheme", WZId(1), 99, 1, in1h));
    EXPECT_EQ(list.get_scheduled()->get_message(), "later");
    list.add(WZNotifyItem("same time", WZId(2), 1, 1, in2h));
    EXPECT_EQ(list.get_scheduled()->get_message(), "later") << "only an earlier item takes the place";
    list.add(WZNotifyItem("sooner", WZId(1), 1, 1, in1h));
    EXPECT_EQ(list.get_scheduled()->get_message(), "sooner");
    EXPECT_TRUE(list.current().empty());
    list.reset();
    EXPECT_EQ(list.get_scheduled(), nullptr);
}

TEST_F(NotifyEngine, SnoozedItemReturnsAsNewAfterItsTime)
{
    m_list.reset();
    m_list.add(item("nag"));
    drain_new();
    const WZDate until = WZDateUtils::end_day(WZDateUtils::now());
    ASSERT_EQ(m_list.snooze("nag", WZId(5, 2, 7), until), WZErrC_ok);
    EXPECT_TRUE(current().empty());
    EXPECT_EQ(drain_removed(), Names{"nag"});

    m_clock.set(until);
    m_list.reset();
    m_list.add(item("nag"));
    EXPECT_TRUE(current().empty()) << "a snooze ending exactly now still holds";

    m_clock.advance(1); // midnight
    m_list.reset();
    m_list.add(item("nag"));
    EXPECT_EQ(current(), Names{"nag"});
    EXPECT_EQ(drain_new(), Names{"nag"});
}

TEST_F(NotifyEngine, SnoozeOfAnItemNotYetCurrentHoldsWhenItComes)
{
    ASSERT_EQ(m_list.snooze("later", WZId(5, 2, 7), WZDateUtils::now() + WZDuration(0, 3600, 0)), WZErrC_ok);
    m_list.reset();
    m_list.add(item("later"));
    m_list.add(WZNotifyItem("later", WZId(5, 2, 8), 1000, 1, WZDate(WZDate::E_Blank)));
    EXPECT_EQ(current(), Names{"later"}) << "another object with the same message is not snoozed";
    EXPECT_EQ(m_list.current()[0]->get_object_id(), WZId(5, 2, 8));
    m_clock.advance(3601);
    m_list.reset();
    m_list.add(item("later"));
    EXPECT_EQ(m_list.current().size(), 1);
}

// An item cut its message when it was made: two messages alike in their
// first thousand characters were one notification, and a snooze of one
// held the other. Kept whole, they are two; only what is shown is cut.
TEST_F(NotifyEngine, MessagesThatDifferPastWhatIsShownAreTwoNotifications)
{
    const std::string common(2 * C_MaxShownChars, 'm');
    const std::string first = common + " first";
    const std::string second = common + " second";
    EXPECT_EQ(item(first).get_message(), first);
    EXPECT_NE(item(first), item(second));
    ASSERT_EQ(m_list.snooze(first, WZId(5, 2, 7), WZDate(WZDate::E_Blank)), WZErrC_ok);
    m_list.reset();
    m_list.add(item(first));
    m_list.add(item(second));
    EXPECT_EQ(current(), Names{second});
    // What shows it is cut after the characters shown.
    std::string text;
    m_list.get_notify_state(text);
    EXPECT_EQ(text, common.substr(0, C_MaxShownChars) + "\xE2\x80\xA6");
}

TEST_F(NotifyEngine, BlankSnoozeNeverEnds)
{
    ASSERT_EQ(m_list.snooze("forever", WZId(5, 2, 7), WZDate(WZDate::E_Blank)), WZErrC_ok);
    m_clock.advance(400L * 24 * 3600);
    m_list.reset();
    m_list.add(item("forever"));
    EXPECT_TRUE(current().empty());
}

TEST_F(NotifyEngine, SchemesAreFoundByIndexAndId)
{
    EXPECT_EQ(m_list.get_nschemes(), 3);
    EXPECT_EQ(m_list.get_scheme_no(-1), nullptr);
    EXPECT_EQ(m_list.get_scheme_no(3), nullptr);
    EXPECT_EQ(m_list.get_scheme_no(2)->get_id(), 800);
    EXPECT_EQ(m_list.get_scheme_id(1001)->get_response(), 40) << "60 falls to the list";
    EXPECT_EQ(m_list.get_scheme_id(42), nullptr);
    EXPECT_FALSE(m_list.systray_available());
    EXPECT_THROW(m_list.add_scheme(nullptr), WZErrDetails);
    EXPECT_EQ(m_list.get_nschemes(), 3);
}

TEST_F(NotifyEngine, StateNamesTheHighestSchemeAndCountsTheRest)
{
    std::string text = "stale";
    EXPECT_EQ(m_list.get_notify_state(text), -1);
    EXPECT_EQ(text, "");
    m_list.reset();
    m_list.add(item("reminder", 50, 800));
    m_list.add(item("note", 199, 1001));
    m_list.add(item("error", 300, 1000));
    EXPECT_EQ(m_list.get_notify_state(text), 1001);
    EXPECT_EQ(text, "note\nAnd 2 more warnings.");
}

TEST_F(NotifyEngine, CopyKeepsItsOwnItems)
{
    m_list.reset();
    m_list.add(item("one"));
    WZNotifyList copy(m_list);
    EXPECT_TRUE(copy == m_list);
    m_list.reset();
    EXPECT_FALSE(copy == m_list);
    EXPECT_EQ(copy.current().size(), 1);
}
