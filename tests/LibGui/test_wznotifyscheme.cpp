// Notification items and schemes.
//   Levels:   a level falls to the nearest supported one; balloons need a
//             tray that shows them and a tray icon to show them from.
//   Offered:  get_responses lists the supported levels only.
//   Items:    identity leaves the priority out.
//   Settings: the level keys and the tray choice as they are stored.
#include "LibCore/param/wzparam.h"
#include "LibCore/values/wzidstring.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifylist.h"
#include "LibGui/base/wznotifyscheme.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/notifyfixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Keeps the order of the rows, so comparing the result with an expected vector checks the order of
// the levels as well as their presence.
std::vector<int> levels(const WZIdString& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.size(); ++i)
        out.push_back(list.get_row_id(i).m_id);
    return out;
}

} // namespace

TEST(WZNotifyScheme, AskedLevelFallsToTheNearestSupportedOne)
{
    const struct
    {
        const char* name;
        bool balloons;
        const char* icon;
        bool hasList;
        // The fall goes step by step. Level 80 needs a tray that shows balloons and an icon,
        // otherwise it becomes 40; 40 needs a list, otherwise it becomes 20. So 80 with neither
        // ends at 20. Level 60 is not kept even where balloons work and goes on to 40 or 20.
        // Numbers such as 50 and 0 are left as they are.
        int asked;
        int expect;
    } cases[] = {
        {"alert always stays", false, "", false, 100, 100},
        {"balloon without tray balloons, with a list, lists", false, ":/x.png", true, 80, 40},
        {"balloon without tray balloons or list shows nothing", false, ":/x.png", false, 80, 20},
        {"balloon with balloons and an icon stays", true, ":/x.png", false, 80, 80},
        {"balloon with balloons but no tray icon lists", true, "", true, 80, 40},
        {"balloon with balloons but no tray icon or list shows nothing", true, "", false, 80, 20},
        {"badge with balloons lists", true, ":/x.png", true, 60, 40},
        {"badge without a list shows nothing", false, "", false, 60, 20},
        {"list without a list shows nothing", false, "", false, 40, 20},
        {"list stays", false, "", true, 40, 40},
        {"a hand-edited 50 is kept", false, "", true, 50, 50},
        {"0 is kept", true, ":/x.png", true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A tray is present in all cases; what changes is whether it shows balloons. The pin is
        // declared before the scheme and so outlasts it.
        notifytest::PinnedDesktop desktop(/*trayPresent=*/true, c.balloons);
        WZNotifyScheme scheme(7, "Seven", c.asked, c.icon, c.hasList, WZColour());
        EXPECT_EQ(scheme.get_response(), c.expect);
    }
}

TEST(WZNotifyScheme, LevelsActAtTheirOwnLevelOrFromItUpwards)
{
    notifytest::PinnedDesktop desktop(/*trayPresent=*/true, /*balloons=*/true);
    // The desktop and icon support every level here, so the answers below come from the level
    // itself and not from a fallback.
    WZNotifyScheme alert(1, "A", 100, ":/x.png", true, WZColour());
    EXPECT_TRUE(alert.get_prompt());
    EXPECT_FALSE(alert.get_popup()) << "an alert scheme never shows a balloon";
    EXPECT_TRUE(alert.get_list());
    WZNotifyScheme balloon(2, "B", 80, ":/x.png", true, WZColour());
    EXPECT_FALSE(balloon.get_prompt());
    EXPECT_TRUE(balloon.get_popup());
    EXPECT_TRUE(balloon.get_list());
    // A badge is not implied by a higher level: 80 lies above 60 and still gives none. Listing, in
    // contrast, holds from 40 upwards.
    EXPECT_FALSE(balloon.get_badge());
    // The in-between value 50 lists because it is at least 40, but it hits neither 80 nor 100
    // exactly, so nothing else happens.
    WZNotifyScheme odd(3, "C", 50, "", true, WZColour());
    EXPECT_TRUE(odd.get_list());
    EXPECT_FALSE(odd.get_prompt() || odd.get_popup());
    // A level of 0 is below the listing level, so the scheme stays silent although it may be
    // listed.
    WZNotifyScheme none(4, "D", 0, "", true, WZColour());
    EXPECT_FALSE(none.get_list() || none.get_prompt() || none.get_popup());
}

TEST(WZNotifyScheme, OffersOnlyLevelsThatAct)
{
    const struct
    {
        const char* name;
        bool balloons;
        const char* icon;
        bool hasList;
        // The levels are expected from the highest down. 100 and 20 appear in each case, 80 needs
        // both balloons and an icon, and 40 needs a list. Level 60 is not offered in any of them.
        std::vector<int> expect;
    } cases[] = {
        {"list and balloons", true, ":/x.png", true, {100, 80, 40, 20}},
        {"neither", false, "", false, {100, 20}},
        {"balloons but no tray icon", true, "", true, {100, 40, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notifytest::PinnedDesktop desktop(/*trayPresent=*/true, c.balloons);
        // The scheme's own level is 20, the lowest one offered, which shows that the current level
        // does not limit what can be chosen.
        const WZNotifyScheme scheme(7, "Seven", 20, c.icon, c.hasList, WZColour());
        const WZIdString offered = scheme.get_responses();
        EXPECT_EQ(levels(offered), c.expect);
        EXPECT_EQ(offered.get_row_name(0), "Show an alert dialog");
        // The silent choice comes last whatever the length of the list, so its row is found from
        // the size: row 3 of four, or row 1 of two.
        EXPECT_EQ(offered.get_row_name(offered.size() - 1), "Don't show a warning");
        EXPECT_EQ(offered.get_row_id(0), WZId(100, -1, -1));
    }
}

TEST(WZNotifyScheme, ListTrayIconMakesBalloonsAct)
{
    notifytest::PinnedDesktop desktop(/*trayPresent=*/true, /*balloons=*/true);
    guitest::app();
    // The subclass gives the test a way to change the tray icon after the list has been built.
    class TrayList : public WZNotifyList
    {
    public:
        void icon(const std::string& path) { set_tray_icon(path); }
    } list;
    list.icon(":/tray.png");
    // Made before it knows the list: 80 falls back, and comes back once
    // the scheme is registered with a list that has a tray icon.
    auto* scheme = new WZNotifyScheme(5, "Five", 80, "", true, WZColour());
    // The pointer is used again after add_scheme(), so the list has to keep this very object, and
    // the scheme must not be deleted while the test still reads it.
    EXPECT_EQ(scheme->get_response(), 40);
    list.add_scheme(scheme);
    EXPECT_EQ(scheme->get_response(), 80);
    EXPECT_TRUE(scheme->get_popup());
    // Changing the list's icon reaches schemes that are already registered. The level asked for,
    // 80, is remembered behind the fallback, so the response goes from 80 to 40 here and returns
    // to 80 when the icon does.
    list.icon("");
    EXPECT_EQ(scheme->get_response(), 40) << "without a tray icon the balloon would never show";
    EXPECT_FALSE(scheme->get_popup());
    list.icon(":/tray.png");
    EXPECT_EQ(scheme->get_response(), 80);
}

TEST(WZNotifyScheme, SettingsKeyIsThePrefixAndTheId)
{
    EXPECT_EQ(WZNotifyScheme(800, "Next Session", 100, "", true, WZColour()).scheme_name(), "NotifyScheme800");
    // A default scheme has the id -1, and the minus sign goes into the key as it stands.
    EXPECT_EQ(WZNotifyScheme().scheme_name(), "NotifyScheme-1");
}

TEST(WZNotifyItem, IdentityLeavesThePriorityOut)
{
    const WZDate due(2026, 11, 12, 9, 0, 0, 0, WZDate::C_GMT);
    const WZNotifyItem base("Check", WZId(5, 2, 7), 1000, 300, due);
    // Priorities of 300 and 50 still make equal items, so a notification whose priority changes
    // between cycles stays the same notification.
    EXPECT_EQ(base, WZNotifyItem("Check", WZId(5, 2, 7), 1000, 50, due));
    const struct
    {
        const char* name;
        // Each item differs from the base in one field, so a comparison that forgot that field
        // would fail under its name. The message case also shows that upper and lower case are
        // told apart, and the group case that the id is compared beyond its first number.
        WZNotifyItem other;
    } differ[] = {
        {"message", WZNotifyItem("check", WZId(5, 2, 7), 1000, 300, due)},
        {"object group", WZNotifyItem("Check", WZId(5, 2, 8), 1000, 300, due)},
        {"scheme", WZNotifyItem("Check", WZId(5, 2, 7), 1001, 300, due)},
        {"due time", WZNotifyItem("Check", WZId(5, 2, 7), 1000, 300, WZDate(WZDate::E_Blank))},
    };
    for (const auto& c : differ) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(base, c.other);
    }
    std::ostringstream out;
    // The wording of the printed form is left open; the test asks for the type's name and the
    // message, which is enough to recognise an item in a failure report.
    out << base;
    EXPECT_NE(out.str().find("WZNotifyItem"), std::string::npos);
    EXPECT_NE(out.str().find("Check"), std::string::npos);
}

TEST(WZNotifySettings, TrayChoiceReadsEmptyAsTrue)
{
    guitest::app();
    const struct
    {
        const char* name;
        const char* stored;
        bool expect;
    } cases[] = {
        {"0 is false", "0", false},
        {"2 is true", "2", true},
        {"empty is true", "", true},
        {"1 is true", "1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wzparam()->set_system_value("UseSystemTray", c.stored);
        WZNotifyList list;
        // The list is first set to the opposite of what is expected, so the check passes only if
        // initialise() really takes over the stored value.
        list.set_usetray(!c.expect);
        ASSERT_EQ(list.initialise(), WZErrC_ok);
        EXPECT_EQ(list.get_usetray(), c.expect);
    }
}

TEST(WZNotifySettings, StoredLevelIsReadWhenTheSchemeIsRegistered)
{
    // With no tray and no balloons, a stored 80 cannot act and has to fall to 40, just as a level
    // given in code would.
    notifytest::PinnedDesktop desktop(/*trayPresent=*/false, /*balloons=*/false);
    guitest::app();
    const struct
    {
        const char* name;
        const char* stored;
        // The level given in code counts only when nothing is stored. A stored 50 replaces 20 even
        // though 50 is not among the levels offered, and a text without a number gives 0, not the
        // asked 100.
        int asked;
        int expect;
    } cases[] = {
        {"a stored 40 replaces 100", "40", 100, 40},     {"nothing stored keeps the asked level", "", 100, 100},
        {"a stored 80 still falls back", "80", 100, 40}, {"text without a number reads 0", "lots", 100, 0},
        {"a stored 50 is kept", "50", 20, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value must be in place before add_scheme(), which is where it is read.
        wzparam()->set_system_value("NotifyScheme1000", c.stored);
        WZNotifyList list;
        list.add_scheme(new WZNotifyScheme(1000, "Database error", c.asked, "", true, WZColour(100, 50, 50)));
        EXPECT_EQ(list.get_scheme_id(1000)->get_response(), c.expect);
    }
    // Stored values outlive the list, and a scheme 1000 registered by a later test would pick this
    // one up, so it is emptied again.
    wzparam()->set_system_value("NotifyScheme1000", "");
}

TEST(WZNotifySettings, WriteStoresEveryLevelThenTheTrayChoice)
{
    guitest::app();
    WZNotifyList list;
    list.add_scheme(new WZNotifyScheme(1000, "Database error", 100, "", true, WZColour()));
    list.add_scheme(new WZNotifyScheme(800, "Next Session", 40, "", true, WZColour()));
    // The tray choice is stored as a digit, so false must come out as "0" and not as an empty
    // text, which would read back as true.
    list.set_usetray(false);
    EXPECT_EQ(list.write_settings(), WZErrC_ok);
    EXPECT_EQ(wzparam()->get_system_value("NotifyScheme1000"), "100");
    EXPECT_EQ(wzparam()->get_system_value("NotifyScheme800"), "40");
    EXPECT_EQ(wzparam()->get_system_value("UseSystemTray"), "0");
    // Empty counts as nothing stored, so these calls put the three settings back for the tests
    // that follow.
    wzparam()->set_system_value("NotifyScheme1000", "");
    wzparam()->set_system_value("NotifyScheme800", "");
    wzparam()->set_system_value("UseSystemTray", "");
}
