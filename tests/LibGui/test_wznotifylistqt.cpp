// The notification list on screen, offscreen, with the desktop pinned.
//   Responses: rows, alerts and balloons by scheme level.
//   Rows:      colours, hidden tree without rows, activation.
//   Answers:   Go, Snooze, Dismiss and Cancel of a picked row.
//   Tray:      the icon follows the current notifications after a delay;
//              a balloon click restores the main window.
#include "LibDate/date/wzdateutils.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wznotifylistqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/notifyfixture.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <string>
#include <vector>

namespace {

// Each test gets its own window, tree and list, with no real desktop or clock involved. The usual
// path is start(), which registers one scheme, then cycle(), which offers items. Tests that
// compare several settings build a local WZNotifyListQt on the same tree instead and leave m_list
// alone.
class NotifyOnScreen : public ::testing::Test
{
protected:
    // The program counts as not active here, because an active program keeps a level 100 scheme
    // from opening its alert dialog. A test that wants that case calls set_active(true) before its
    // cycle.
    NotifyOnScreen()
        : m_desktop(/*trayPresent=*/true, /*balloons=*/true, /*active=*/false)
        , m_tree(&m_window)
    {
        guitest::app();
        m_tree.setColumnCount(8);
    }
    // Some tests end with the alert dialog of m_list still open, so it is hidden before the
    // members are torn down.
    ~NotifyOnScreen() override { m_list.get_dialog().hide(); }

    // Sets the list up with one scheme of the given level and runs a cycle
    // offering the items.
    void start(int level, const std::string& trayIcon = "", const std::string& schemeIcon = "",
               WZColour colour = WZColour(100, 50, 50))
    {
        // A fatal assertion in a helper leaves the helper alone, and the calling test runs on.
        // Where later lines depend on the helper, wrap the call in ASSERT_NO_FATAL_FAILURE as the
        // attach() callers do.
        ASSERT_EQ(m_list.initialise(&m_tree, &m_window, trayIcon), WZErrC_ok);
        m_list.add_scheme(new WZNotifyScheme(1000, "Database error", level, schemeIcon, true, colour));
    }
    void cycle(std::initializer_list<WZNotifyItem> items)
    {
        // Reset, add and update make up one cycle, in this order. An item that was listed before
        // and is not added again after the reset is gone once update() has run, so each call has
        // to name everything that should stay.
        m_list.reset();
        for (const WZNotifyItem& item : items)
            m_list.add(item);
        ASSERT_EQ(m_list.update(), WZErrC_ok);
    }
    // Two calls with the same arguments give equal items, which is how a later cycle can offer the
    // same notification again. The due time stays blank, and the default priority of 300 puts the
    // row above those given 50 or 10.
    static WZNotifyItem item(const std::string& message, WZId object = WZId(5, 2, 7), int scheme = 1000,
                             double priority = 300)
    {
        return WZNotifyItem(message, object, scheme, priority, WZDate(WZDate::E_Blank));
    }
    // A fresh list on the fixture's tree, with one scheme that only lists,
    // after a cycle offering the items.
    static void attach(WZNotifyListQt& list, WZTreeWidgetQt& tree, QMainWindow& window,
                       std::initializer_list<WZNotifyItem> items)
    {
        ASSERT_EQ(list.initialise(&tree, &window, ""), WZErrC_ok);
        // Level 40 raises neither an alert nor a balloon, so tests using this helper deal with the
        // row alone.
        list.add_scheme(new WZNotifyScheme(1000, "Database error", 40, "", true, WZColour()));
        list.reset();
        for (const WZNotifyItem& offered : items)
            list.add(offered);
        ASSERT_EQ(list.update(), WZErrC_ok);
    }
    // The snoozed message ("Broken link" unless named) of object 5/2/7 is
    // not listed a second before `back` and is listed again from then.
    void expect_away_until(WZNotifyListQt& list, const WZDate& back, const std::string& message = "Broken link")
    {
        // The early pass must come first, as the clock then moves forward from one to the other.
        // For a snooze answered at 12:00:00 with a return at 13:00:01, the passes run at 13:00:00
        // with no row and at 13:00:01 with one.
        for (const bool listed : {false, true}) {
            m_clock.set(listed ? back : back - WZDuration(0, 1, 0));
            list.reset();
            // The snoozed message is offered alone, even if the caller had listed other rows, so
            // the tree's row count of 0 or 1 speaks for this message.
            list.add(item(message));
            ASSERT_EQ(list.update(), WZErrC_ok);
            EXPECT_EQ(m_tree.topLevelItemCount(), listed ? 1 : 0) << (listed ? "back at its time" : "still away");
        }
    }

    // The order of these members matters. The desktop is pinned before the window, tree and list
    // are built and released after they are gone. The list is destroyed before the tree and window
    // it was given, and the tree before its parent window, which would otherwise delete it as a
    // child.
    notifytest::PinnedDesktop m_desktop;
    // Moving this clock is what lets a test see a snooze run out without waiting.
    wztest::TestClock m_clock;
    QMainWindow m_window;
    WZTreeWidgetQt m_tree;
    WZNotifyListQt m_list;
};

} // namespace

TEST_F(NotifyOnScreen, SchemeLevelDecidesRowAlertAndBalloon)
{
    const struct
    {
        const char* name;
        // Alerts and balloons belong to their own level: 100 queues an alert but shows no balloon,
        // although it lies above 80. Listing is common to all three levels.
        int level;
        bool alert;
        bool balloon;
    } cases[] = {
        {"alert level lists and alerts", 100, true, false},
        {"balloon level lists and pops up", 80, false, true},
        {"list level only lists", 40, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZNotifyListQt list;
        // The tray icon has to be given here, or the level 80 case would fall back to 40 and show
        // no balloon.
        ASSERT_EQ(list.initialise(&m_tree, &m_window, ":/tray.png"), WZErrC_ok);
        list.add_scheme(new WZNotifyScheme(1000, "Database error", c.level, "", true, WZColour()));
        list.reset();
        list.add(item("Broken link", WZId(12, 3, 4)));
        ASSERT_EQ(list.update(), WZErrC_ok);
        // The cases share m_tree, so a count of 1 also shows that the row of the previous case's
        // list did not stay behind.
        EXPECT_EQ(m_tree.topLevelItemCount(), 1);
        EXPECT_EQ(list.get_dialog().get_nqueued(), c.alert ? 1 : 0);
        EXPECT_EQ(list.get_dialog().isVisible(), c.alert);
        const auto& balloons = list.get_system_tray().get_balloons();
        // The size is asserted fatally because the lines below read element 0.
        ASSERT_EQ(balloons.size(), c.balloon ? 1u : 0u);
        if (c.balloon) {
            EXPECT_EQ(balloons[0].title, "GuiTest");
            EXPECT_EQ(balloons[0].message, "Broken link");
            EXPECT_EQ(balloons[0].icon, QSystemTrayIcon::Warning);
            EXPECT_EQ(balloons[0].msecs, 5000);
        }
        // This dialog belongs to the local list, and the fixture's destructor hides that of m_list
        // alone.
        list.get_dialog().hide();
    }
}

TEST_F(NotifyOnScreen, BalloonLevelWithoutATrayIconOnlyLists)
{
    start(80);
    // The pinned desktop does show balloons, so the fall from 80 to 40 comes from the missing
    // icon: start() passes an empty one for both the list and the scheme.
    EXPECT_EQ(m_list.get_scheme_id(1000)->get_response(), 40);
    cycle({item("Broken link")});
    EXPECT_EQ(m_tree.topLevelItemCount(), 1);
    EXPECT_TRUE(m_list.get_system_tray().get_balloons().empty());
}

TEST_F(NotifyOnScreen, AlertWhileTheProgramIsActiveOnlyLists)
{
    // This differs from the alert case of the level test in one point, the active program, so the
    // missing dialog can be put down to that.
    m_desktop.set_active(true);
    start(100);
    cycle({item("Broken link")});
    EXPECT_EQ(m_tree.topLevelItemCount(), 1);
    EXPECT_FALSE(m_list.get_dialog().isVisible());
}

TEST_F(NotifyOnScreen, GoneNotificationWithdrawsItsAlert)
{
    start(100);
    // The two items differ in message and object, so they count as two notifications and queue two
    // alerts.
    cycle({item("first"), item("second", WZId(6))});
    ASSERT_EQ(m_list.get_dialog().get_nqueued(), 2);
    // Leaving "first" out of this cycle is what withdraws it. Its queued alert goes along with its
    // row, without anyone answering the dialog.
    cycle({item("second", WZId(6))});
    EXPECT_EQ(m_list.get_dialog().get_nqueued(), 1);
    EXPECT_EQ(m_tree.topLevelItemCount(), 1);
}

TEST_F(NotifyOnScreen, RowTakesTheSchemeColourWithReadableText)
{
    const struct
    {
        const char* name;
        // Colour parts are given on a scale of 100 and turned into Qt's 0 to 255 with the fraction
        // cut off: 50 becomes 127 (from 127.5) and 20 becomes 51. The fourth number, 30 in the
        // first case, does not show in the expected background, which is fully opaque.
        WZColour colour;
        QColor background;
        QColor text;
    } cases[] = {
        {"database error pink", WZColour(100, 50, 50, 30), QColor(255, 127, 127), Qt::black},
        {"notes green", WZColour(0, 100, 0), QColor(0, 255, 0), Qt::black},
        {"dark grey", WZColour(20, 20, 20), QColor(51, 51, 51), Qt::white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZNotifyListQt list;
        ASSERT_EQ(list.initialise(&m_tree, &m_window, ""), WZErrC_ok);
        list.add_scheme(new WZNotifyScheme(1000, "Scheme", 40, "", true, c.colour));
        list.reset();
        list.add(item("row"));
        ASSERT_EQ(list.update(), WZErrC_ok);
        QTreeWidgetItem* row = m_tree.topLevelItem(0);
        // topLevelItem() returns null for a row that does not exist, so the test stops here before
        // the colours are read through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->background(0).color(), c.background);
        EXPECT_EQ(row->foreground(0).color(), c.text);
    }
}

TEST_F(NotifyOnScreen, TreeIsHiddenWithoutRowsAndRowsFollowPriority)
{
    start(40);
    m_list.add_scheme(new WZNotifyScheme(800, "Next Session", 40, "", true, WZColour()));
    // This scheme alerts but has listing switched off, so its level of 100 does not earn it a row.
    m_list.add_scheme(new WZNotifyScheme(5, "Unlisted", 100, "", false, WZColour()));
    // Qt counts a child widget as hidden until its window is shown. With the window up, isHidden()
    // is true just for a widget that was hidden explicitly, which makes the check below
    // meaningful.
    m_window.show();
    cycle({item("only alerted", WZId(1), 5)});
    EXPECT_TRUE(m_tree.isHidden());
    // The lower priority is offered first on purpose: 50 before 300 must come out as "error" in
    // row 0 and "reminder" in row 1. Scheme 77 was never registered.
    cycle({item("reminder", WZId(1), 800, 50), item("error", WZId(2), 1000, 300), item("stray", WZId(3), 77)});
    EXPECT_FALSE(m_tree.isHidden());
    ASSERT_EQ(m_tree.topLevelItemCount(), 2) << "a notification of no registered scheme is not listed";
    EXPECT_EQ(m_tree.topLevelItem(0)->text(0), "error");
    EXPECT_EQ(m_tree.topLevelItem(1)->text(0), "reminder");
}

TEST_F(NotifyOnScreen, ActivatingARowPassesOnlyItsIdNumber)
{
    start(40);
    // Both items have the same priority and keep the order they were offered in, so row 0 is
    // object 5/2/7.
    cycle({item("row", WZId(5, 2, 7)), item("other", WZId(-101, -1, -1))});
    QSignalSpy activated(&m_list, &WZNotifyListQt::activate_item);
    // A double click and an activation are separate signals of the tree. Each is emitted once, so
    // the count of 2 below shows that both are connected and that neither is passed on twice.
    emit m_tree.itemDoubleClicked(m_tree.topLevelItem(0), 0);
    emit m_tree.itemActivated(m_tree.topLevelItem(1), 0);
    ASSERT_EQ(activated.count(), 2);
    // The second and third parts of the id are replaced by -1, so 5/2/7 arrives as 5/-1/-1. A
    // negative id number passes through unchanged.
    EXPECT_EQ(activated.at(0).at(0).value<WZId>(), WZId(5, -1, -1));
    EXPECT_EQ(activated.at(1).at(0).value<WZId>(), WZId(-101, -1, -1));
}

TEST_F(NotifyOnScreen, AnswersOfAPickedRow)
{
    // The time is read once, so that the return times in the table and the clock set in each case
    // start from the same moment.
    const WZDate now = WZDateUtils::now();
    const struct
    {
        const char* name;
        std::string option;
        bool goes;
        bool snoozed;
        // A snooze still holds at its last second. One hour is 3600 seconds, so the row returns at
        // 3601, and a dismissal returns one second after the end of the day.
        WZDate back; // the first time the notification is listed again
    } cases[] = {
        {"Go shows the object", WZNotifyListQt::C_Go, true, false, now},
        {"Snooze keeps it away an hour", WZNotifyListQt::C_Snooze, false, true, now + WZDuration(0, 3601, 0)},
        {"Dismiss keeps it away for the day", WZNotifyListQt::C_Dismiss, false, true,
         WZDateUtils::end_day(now) + WZDuration(0, 1, 0)},
        {"Cancel changes nothing", "Cancel#Escape", false, false, now},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have moved the clock an hour or a day ahead, so it is put back
        // before the new list is filled.
        m_clock.set(now);
        WZNotifyListQt list;
        ASSERT_NO_FATAL_FAILURE(attach(list, m_tree, m_window, {item("Broken link")}));
        m_tree.m_selected.clear();
        m_tree.m_selected.add(WZId(5, 2, 7));
        QSignalSpy go(&list, &WZNotifyListQt::select_list);
        QSignalSpy updated(&list, &WZNotifyListQt::updated);
        list.set_selected(m_tree.m_selected);
        // Any update announced while the row was being picked is dropped, so the count below
        // covers the answer alone.
        updated.clear();
        // The answer is handed over directly, without the message box. It is the full option text
        // including the part after the hash sign, not the bare button label.
        list.list_action_selected(c.option, "Broken link");
        EXPECT_EQ(go.count(), c.goes ? 1 : 0);
        EXPECT_EQ(m_tree.topLevelItemCount(), c.snoozed ? 0 : 1) << "a snoozed row goes at once";
        // Two updates when snoozed: the one the snooze runs and the extra one.
        EXPECT_EQ(updated.count(), c.snoozed ? 2 : 0);
        if (c.snoozed)
            expect_away_until(list, c.back);
    }
}

TEST_F(NotifyOnScreen, PickedRowIsAnsweredThroughTheMessageBox)
{
    // The part before the hash sign becomes the button's label and the part after it the shortcut,
    // as the labels and key sequences checked further down show.
    EXPECT_EQ(WZNotifyListQt::C_Go, "Go#Shortcut:g");
    EXPECT_EQ(WZNotifyListQt::C_Dismiss, "Dismiss#Shortcut:d");
    EXPECT_EQ(WZNotifyListQt::C_Snooze, "Snooze#Shortcut:s");
    const WZDate now = WZDateUtils::now();
    const struct
    {
        const char* name;
        const char* press;
        bool goes;
        WZDate back; // blank: the row stays
    } cases[] = {
        {"Go shows the object", "Go", true, WZDate(WZDate::E_Blank)},
        {"Dismiss keeps it away for the day", "Dismiss", false, WZDateUtils::end_day(now) + WZDuration(0, 1, 0)},
        {"Snooze keeps it away an hour", "Snooze", false, now + WZDuration(0, 3601, 0)},
        {"Cancel changes nothing", "Cancel", false, WZDate(WZDate::E_Blank)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.set(now);
        WZNotifyListQt list;
        // Priority 300 against 10 fixes the rows: "Broken link" is row 0, the one picked below,
        // and "Other row" is row 1. The second row is there to show that an answer leaves other
        // notifications alone.
        ASSERT_NO_FATAL_FAILURE(
            attach(list, m_tree, m_window, {item("Broken link"), item("Other row", WZId(6, 2, 7), 1000, 10)}));
        ASSERT_EQ(m_tree.topLevelItemCount(), 2);

        // The callback fills these by reference and they are checked after the box has closed.
        // They have to be declared outside it, and the events must be processed before they go out
        // of scope.
        std::string title;
        std::string message;
        std::vector<std::string> labels;
        std::vector<QKeySequence> shortcuts;
        QWidget* parent = nullptr;
        // The box is modal: it is answered from the event loop it runs.
        QTimer::singleShot(0, [&] {
            // If no box is open, the callback returns with the variables still empty, and the
            // title and message checks below report it.
            auto* box = qobject_cast<WZMessageBoxQt*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            title = box->windowTitle().toStdString();
            message = box->form().messageField->text().toStdString();
            parent = box->parentWidget();
            QPushButton* pressed = nullptr;
            for (QPushButton* button : box->form().button) {
                labels.push_back(button->text().toStdString());
                shortcuts.push_back(button->shortcut());
                if (button->text() == c.press)
                    pressed = button;
            }
            // The box must be closed in either case. Were it left open for want of a matching
            // button, its event loop would not return and the test would hang.
            if (pressed != nullptr)
                pressed->click();
            else
                box->reject();
        });
        QSignalSpy go(&list, &WZNotifyListQt::select_list);
        QSignalSpy updated(&list, &WZNotifyListQt::updated);
        // The highlighted row and the tree's m_selected are set separately by hand, and idSelected
        // is then emitted in place of a real click.
        m_tree.clearSelection();
        m_tree.topLevelItem(0)->setSelected(true);
        m_tree.m_selected.clear();
        m_tree.m_selected.add(WZId(5, 2, 7));
        emit m_tree.idSelected();
        EXPECT_EQ(go.count(), 0) << "the answer comes only once the box has closed";
        // The list opens its box from the event loop, so this call runs the box, the callback that
        // answers it and the handling of the answer before it returns.
        QCoreApplication::processEvents();

        EXPECT_EQ(title, "Notification");
        EXPECT_EQ(message, "Broken link");
        EXPECT_EQ(parent, &m_window);
        EXPECT_EQ(labels, (std::vector<std::string>{"Go", "Dismiss", "Snooze", "Cancel"}));
        EXPECT_EQ(shortcuts, (std::vector<QKeySequence>{QKeySequence("g"), QKeySequence("d"), QKeySequence("s"),
                                                        QKeySequence(Qt::Key_Escape)}));
        ASSERT_EQ(go.count(), c.goes ? 1 : 0);
        // Go passes the whole id, 5/2/7, unlike a balloon click or a row activation, which keep
        // the id number alone.
        if (c.goes)
            EXPECT_EQ(go.at(0).at(0).value<WZIdList>().first(), WZId(5, 2, 7));
        const bool snoozed = !c.back.is_blank();
        ASSERT_EQ(m_tree.topLevelItemCount(), snoozed ? 1 : 2);
        // When the picked row has gone, "Other row" moves up from row 1 to row 0. After Go or
        // Cancel both rows are still there and it stays at 1.
        EXPECT_EQ(m_tree.topLevelItem(snoozed ? 0 : 1)->text(0), "Other row") << "only the picked one goes";
        EXPECT_EQ(updated.count(), snoozed ? 2 : 0);
        if (snoozed)
            expect_away_until(list, c.back);
    }
}

TEST_F(NotifyOnScreen, BalloonClickRestoresTheMainWindowAndSelectsTheObject)
{
    // Both the level of 80 and the tray icon are needed for the balloons that the second half of
    // the test counts.
    start(80, ":/tray.png");
    m_window.showMinimized();
    QSignalSpy selected(&m_list, &WZNotifyListQt::select_list);
    // Before any balloon there is no object to select, but the click still brings the window back.
    m_list.message_clicked();
    EXPECT_FALSE(m_window.isMinimized());
    EXPECT_EQ(selected.count(), 0) << "no balloon was shown yet";

    cycle({item("first", WZId(3, 1, 1)), item("second", WZId(4, 1, 1))});
    ASSERT_EQ(m_list.get_system_tray().get_balloons().size(), 2u);
    m_window.showMinimized();
    // This time the signal comes from the tray itself, so the connection between tray and list is
    // tested too, where the call above went straight to the list.
    emit m_list.get_system_tray().message_clicked();
    EXPECT_FALSE(m_window.isMinimized());
    ASSERT_EQ(selected.count(), 1);
    const WZIdList ids = selected.at(0).at(0).value<WZIdList>();
    EXPECT_EQ(ids.first(), WZId(4, -1, -1)) << "the later balloon's object, its id number only";
}

TEST_F(NotifyOnScreen, TrayIconFollowsTheNotificationsAfterADelay)
{
    const struct
    {
        const char* name;
        // The two icon sources are ranked. With the list's and the scheme's both set and an item
        // present, the scheme's is shown; without an item the list's icon is used. With both
        // empty, or the tray switched off, nothing is shown.
        const char* listIcon;
        const char* schemeIcon;
        bool useTray;
        bool withItem;
        bool shown;
        const char* icon;
    } cases[] = {
        {"no icon anywhere hides", "", "", true, true, false, ""},
        {"the list's icon without items shows", ":/list.png", "", true, false, true, ":/list.png"},
        {"the scheme's icon wins", ":/list.png", ":/scheme.png", true, true, true, ":/scheme.png"},
        {"the user's choice hides it", ":/list.png", ":/scheme.png", false, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZNotifyListQt list;
        // A null tree is accepted here, and the tray part works without one.
        ASSERT_EQ(list.initialise(nullptr, &m_window, c.listIcon), WZErrC_ok);
        list.set_usetray(c.useTray);
        // Level 40 shows no balloon, yet the scheme's icon still reaches the tray, so the icon
        // does not depend on a balloon level.
        list.add_scheme(new WZNotifyScheme(1000, "Database error", 40, c.schemeIcon, true, WZColour()));
        list.reset();
        if (c.withItem)
            list.add(item("row"));
        QSignalSpy updated(&list, &WZNotifyListQt::updated);
        ASSERT_EQ(list.update(), WZErrC_ok);
        EXPECT_EQ(updated.count(), 1) << "without a tree the update still ends with updated";
        WZSystemTrayQt& tray = list.get_system_tray();
        EXPECT_FALSE(tray.is_visible()) << "not at once";
        ASSERT_TRUE(tray.visibility_timer().isActive());
        EXPECT_EQ(tray.visibility_timer().interval(), 1000);
        // Instead of waiting a second, the test stops the timer and fires its signal itself.
        // Stopping it first keeps it from firing again on its own. The signal is invoked by name
        // because Qt declares timeout as a private signal that other code cannot emit.
        tray.visibility_timer().stop();
        QMetaObject::invokeMethod(&tray.visibility_timer(), "timeout");
        EXPECT_EQ(tray.is_visible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(tray.get_icon(), c.icon);
        }
    }
}

// A notification shown otherwise than its message reads (a tab or a bidi
// mark in its first line, a text longer than a row shows) is dismissed and
// snoozed from its row like any other: the answer names the notification
// itself, not the text its row shows, which matched no notification and
// brought it back at every cycle.
TEST_F(NotifyOnScreen, ANotificationShownOtherwiseThanItsMessageIsDismissedAndSnoozedFromItsRow)
{
    const WZDate now = WZDateUtils::now();
    std::string longText;
    // One digit is added on each pass, so the text ends at exactly 1206 characters.
    for (int i = 0; longText.size() < 1206; ++i)
        longText += std::to_string(i % 10);
    const struct
    {
        const char* name;
        std::string message;
    } messages[] = {
        {"a tab in its first line", "Broken\tlink\nof the second note"},
        {"a bidi mark in its first line", "Broken \xE2\x80\xAElink\nof the second note"},
        {"1206 characters", longText},
    };
    const struct
    {
        const char* press;
        WZDate back; // the first time the notification is listed again
    } answers[] = {
        {"Dismiss", WZDateUtils::end_day(now) + WZDuration(0, 1, 0)},
        {"Snooze", now + WZDuration(0, 3601, 0)},
    };
    for (const auto& m : messages)
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(a.press) + ", " + m.name);
            // Each pair of message and answer starts from the same moment, since the pair before
            // it left the clock at its own return time.
            m_clock.set(now);
            WZNotifyListQt list;
            ASSERT_NO_FATAL_FAILURE(
                attach(list, m_tree, m_window, {item(m.message), item("Other row", WZId(6, 2, 7), 1000, 10)}));
            ASSERT_EQ(m_tree.topLevelItemCount(), 2);
            // This guards the test's premise: if the row showed the message unchanged, the answer
            // could be matched by the row's text and the rest would prove nothing.
            ASSERT_NE(m_tree.topLevelItem(0)->text(0).toStdString(), m.message) << "the row shows another text";

            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<WZMessageBoxQt*>(QApplication::activeModalWidget());
                // A fatal assertion inside the callback ends the callback, not the test. The test
                // then goes on and fails at the row count below.
                ASSERT_NE(box, nullptr);
                for (QPushButton* button : box->form().button)
                    if (button->text() == a.press) {
                        button->click();
                        return;
                    }
                // The box is closed before the failure is reported, so that a missing button does
                // not leave the modal loop running.
                box->reject();
                ADD_FAILURE() << "no button " << a.press;
            });
            m_tree.clearSelection();
            m_tree.topLevelItem(0)->setSelected(true);
            m_tree.m_selected.clear();
            m_tree.m_selected.add(WZId(5, 2, 7));
            emit m_tree.idSelected();
            QCoreApplication::processEvents();

            ASSERT_EQ(m_tree.topLevelItemCount(), 1) << "the picked row goes at once";
            EXPECT_EQ(m_tree.topLevelItem(0)->text(0), "Other row");
            // The original message is offered again, not the row's text, because the snooze has to
            // hold for the notification as it is offered in each cycle.
            expect_away_until(list, a.back, m.message);
        }
}
