// The notification page of the preferences, offscreen, desktop pinned.
//   Rows:   one per registered scheme, in registration order, with a combo
//           box of the levels that act on this desktop.
//   Tray:   the switch shows only with a tray and a tray icon; accepting
//           the page keeps the stored choice when the switch is hidden.
//   Store:  only read_form stores, every level key and the tray choice.
#include "LibCore/param/wzparam.h"
#include "LibGui/base/wznotifylist.h"
#include "LibGui/qt/wzcomboboxqt.h"
#include "LibGui/qt/wznotifysettingsqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/notifyfixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include <string>
#include <vector>

namespace {

// These are the keys that read_form() writes for the three schemes of register_schemes(), plus the
// tray choice. A test that stores under another key has to add it here, or the value stays behind
// for later tests.
const char* const C_Keys[] = {"NotifyScheme1000", "NotifyScheme1001", "NotifyScheme800", "UseSystemTray"};

// The settings are shared by the whole process, so they are emptied before each test and again
// after it. The page is a child of m_owner but also a member declared after it, so it is destroyed
// first and the owner does not delete it a second time.
class NotifyPage : public ::testing::Test
{
protected:
    NotifyPage()
        : m_desktop(/*trayPresent=*/true, /*balloons=*/false)
        , m_page(&m_owner)
    {
        guitest::app();
        clear_keys();
    }
    ~NotifyPage() override { clear_keys(); }

    static void clear_keys()
    {
        for (const char* key : C_Keys)
            wzparam()->set_system_value(key, "");
    }
    // The program's three schemes, registered as the main windows do.
    void register_schemes(WZNotifyList& list)
    {
        list.add_scheme(new WZNotifyScheme(1000, "Database error", 100, "", true, WZColour(100, 50, 50)));
        // Level 60 is not kept by a scheme and becomes 40 here, which is why the tests below
        // expect 40 for this one in both the combo box and the store.
        list.add_scheme(new WZNotifyScheme(1001, "Notes", 60, "", true, WZColour(0, 100, 0)));
        list.add_scheme(new WZNotifyScheme(800, "Next Session", 100, "", true, WZColour(100, 100, 0)));
    }
    WZComboBoxQt* combo(int row) const
    {
        // The levels sit in column 1 of each row as a widget. The cast gives null when there is no
        // such combo box, so check the result before relying on it in a new test.
        return qobject_cast<WZComboBoxQt*>(m_page.schemeList->itemWidget(m_page.schemeList->topLevelItem(row), 1));
    }
    static std::vector<std::string> texts(const WZComboBoxQt& box)
    {
        std::vector<std::string> out;
        for (int i = 0; i < box.count(); ++i)
            out.push_back(box.itemText(i).toStdString());
        return out;
    }

    notifytest::PinnedDesktop m_desktop;
    QWidget m_owner;
    WZNotifySettingsQt m_page;
    WZNotifyList m_list;
};

} // namespace

TEST_F(NotifyPage, ListsEverySchemeWithTheLevelsThatAct)
{
    register_schemes(m_list);
    m_list.add_scheme(new WZNotifyScheme(7, "Unlisted", 20, "", false, WZColour()));
    ASSERT_EQ(m_page.initialise(m_list), WZErrC_ok);
    ASSERT_EQ(m_page.update_display(), WZErrC_ok);
    // The count is asserted fatally because the loop below reads each row through a pointer that
    // would be null for a missing one.
    ASSERT_EQ(m_page.schemeList->topLevelItemCount(), 4);
    // The ids run 1000, 1001, 800, 7, so this order can come neither from sorting by id nor from
    // sorting by name.
    const char* names[] = {"Database error", "Notes", "Next Session", "Unlisted"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_page.schemeList->topLevelItem(i)->text(0).toStdString(), names[i]);
    ASSERT_NE(combo(0), nullptr);
    EXPECT_EQ(texts(*combo(0)), (std::vector<std::string>{"Show an alert dialog", "Show in the notification list",
                                                          "Don't show a warning"}))
        << "no balloons without a tray that shows them";
    EXPECT_EQ(combo(1)->get_current_id(), WZId(40, -1, -1));
    // The last scheme has no list, so the list entry is missing from its combo box while the other
    // rows have it: the choices are worked out per scheme.
    EXPECT_EQ(texts(*combo(3)), (std::vector<std::string>{"Show an alert dialog", "Don't show a warning"}));
    ASSERT_EQ(m_page.update_display(), WZErrC_ok);
    EXPECT_EQ(m_page.schemeList->topLevelItemCount(), 4) << "a second fill replaces the rows";
}

TEST_F(NotifyPage, PopUpIsOfferedOnlyWhenABalloonCanShow)
{
    const struct
    {
        const char* name;
        bool balloons;
        const char* schemeIcon;
        bool offered;
    } cases[] = {
        {"balloons but no tray icon, as in this program", true, "", false},
        {"a tray icon but no balloons", false, ":/tray.png", false},
        {"balloons and a tray icon", true, ":/tray.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pinned again inside the fixture's own pin, since the balloon support differs from case
        // to case. It is declared first so that it covers the building of both the scheme and the
        // page.
        notifytest::PinnedDesktop desktop(/*trayPresent=*/true, c.balloons);
        WZNotifyList list;
        list.add_scheme(new WZNotifyScheme(1000, "Database error", 100, c.schemeIcon, true, WZColour()));
        WZNotifySettingsQt page(&m_owner);
        ASSERT_EQ(page.initialise(list), WZErrC_ok);
        ASSERT_EQ(page.update_display(), WZErrC_ok);
        const auto* levels = qobject_cast<WZComboBoxQt*>(
            page.schemeList->itemWidget(page.schemeList->topLevelItem(0), 1));
        ASSERT_NE(levels, nullptr);
        // findText() returns -1 when no entry matches, so 0 or more means that the level is
        // offered.
        EXPECT_EQ(levels->findText("Pop up a warning message") >= 0, c.offered);
    }
}

TEST_F(NotifyPage, NothingIsStoredBeforeTheAnswerThenEverything)
{
    register_schemes(m_list);
    ASSERT_EQ(m_page.initialise(m_list), WZErrC_ok);
    ASSERT_EQ(m_page.update_display(), WZErrC_ok);
    // The last scheme is changed from 100 to "Don't show a warning", level 20, while the other two
    // are left alone, so both changed and unchanged rows are checked after the answer.
    combo(2)->set_current_id(WZId(20, -1, -1));
    // The fixture has set these keys to an empty text, so a key may well count as set. What must
    // not be there yet is a value.
    for (const char* key : C_Keys)
        EXPECT_FALSE(wzparam()->is_system_value_set(key) && !wzparam()->get_system_value(key).empty()) << key;
    EXPECT_EQ(m_list.get_scheme_id(800)->get_response(), 100) << "the engine changes only on the answer";

    // Accepting the page does two things: it stores the levels and passes them on to the
    // registered schemes. The scheme therefore answers 20 at once, without being registered again.
    ASSERT_EQ(m_page.read_form(), WZErrC_ok);
    EXPECT_EQ(wzparam()->get_system_value("NotifyScheme1000"), "100");
    // Stored is the level that acts, 40, and not the 60 the scheme was created with.
    EXPECT_EQ(wzparam()->get_system_value("NotifyScheme1001"), "40");
    EXPECT_EQ(wzparam()->get_system_value("NotifyScheme800"), "20");
    EXPECT_EQ(wzparam()->get_system_value("UseSystemTray"), "1");
    EXPECT_EQ(m_list.get_scheme_id(800)->get_response(), 20);
}

TEST_F(NotifyPage, TraySwitchOnlyWithATrayAndAnIcon)
{
    const struct
    {
        const char* name;
        bool tray;
        const char* schemeIcon;
        bool shown;
    } cases[] = {
        {"no icon, as in this program", true, "", false},
        {"an icon but no tray", false, ":/tray.png", false},
        {"a tray and an icon", true, ":/tray.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notifytest::PinnedDesktop desktop(c.tray, /*balloons=*/false);
        WZNotifyList list;
        list.add_scheme(new WZNotifyScheme(1000, "Database error", 100, c.schemeIcon, true, WZColour()));
        WZNotifySettingsQt page(&m_owner);
        ASSERT_EQ(page.initialise(list), WZErrC_ok);
        ASSERT_EQ(page.update_display(), WZErrC_ok);
        // The page itself is not shown in this test, so isVisible() would be false in all cases.
        // isHidden() tells whether the switch was hidden on its own account.
        EXPECT_EQ(!page.systemTrayCheck->isHidden(), c.shown);
        EXPECT_EQ(page.systemTrayCheck->text().toStdString(), "Show system tray icon");
    }
}

TEST_F(NotifyPage, HiddenTraySwitchKeepsTheStoredChoice)
{
    wzparam()->set_system_value("UseSystemTray", "1");
    // The stored choice has to be read into the list before the page is filled from it, and
    // written before that, hence this order.
    ASSERT_EQ(m_list.initialise(), WZErrC_ok);
    register_schemes(m_list);
    ASSERT_EQ(m_page.initialise(m_list), WZErrC_ok);
    ASSERT_EQ(m_page.update_display(), WZErrC_ok);
    // The scheme icons are empty and so is the list's, which hides the switch. Without that the
    // test would be checking an ordinary visible switch.
    ASSERT_TRUE(m_page.systemTrayCheck->isHidden());
    ASSERT_EQ(m_page.read_form(), WZErrC_ok);
    EXPECT_EQ(wzparam()->get_system_value("UseSystemTray"), "1")
        << "a switch the user could not see does not turn the tray icon off";
}

TEST_F(NotifyPage, HandEditedLevelShowsTheFirstEntry)
{
    // Stored before the schemes are registered, because that is when a scheme reads its level.
    wzparam()->set_system_value("NotifyScheme1000", "50");
    register_schemes(m_list);
    ASSERT_EQ(m_list.get_scheme_id(1000)->get_response(), 50);
    ASSERT_EQ(m_page.initialise(m_list), WZErrC_ok);
    ASSERT_EQ(m_page.update_display(), WZErrC_ok);
    // The combo box holds 100, 40 and 20 here, and 50 matches none of them, so it stays on its
    // first entry.
    EXPECT_EQ(combo(0)->currentText().toStdString(), "Show an alert dialog");
    ASSERT_EQ(m_page.read_form(), WZErrC_ok);
    // Accepting the page without touching anything therefore replaces the 50 by 100, the level of
    // the entry on show.
    EXPECT_EQ(wzparam()->get_system_value("NotifyScheme1000"), "100");
}

TEST_F(NotifyPage, WithoutSchemesOnlyTheTrayChoiceIsStored)
{
    ASSERT_EQ(m_page.initialise(m_list), WZErrC_ok);
    ASSERT_EQ(m_page.update_display(), WZErrC_ok);
    EXPECT_EQ(m_page.schemeList->topLevelItemCount(), 0);
    // An empty list is no error. There is no level to write, so the key of scheme 1000 stays
    // empty, while the tray choice does not depend on any scheme and is stored all the same.
    ASSERT_EQ(m_page.read_form(), WZErrC_ok);
    EXPECT_EQ(wzparam()->get_system_value("UseSystemTray"), "1");
    EXPECT_EQ(wzparam()->get_system_value("NotifyScheme1000"), "");
}
