// The application page, offscreen, over test windows that answer its calls.
//   Entries: the window switcher (two or more windows), Settings (with a
//            slot), About, New Features, Feedback, User Manual, with their
//            separators; the caller's entries in a second column, an icon
//            alone in the strip.
//   Buttons: Settings closes the page before its slot runs; the four
//            delayed buttons close it and arm the main window's 500 ms
//            single shot; Refresh refreshes every window and stays;
//            the switcher raises every window of the pressed file name.
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzapppageqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzmenulistqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A document window as the page sees one: its file, its refresh and the
// four slots the delayed buttons fire.
class PageWindow : public WZMainWindowQt
{
    Q_OBJECT

public:
    // Building a window registers it with the application and destroying it takes it off again, so
    // a test controls which windows the page finds by what it keeps alive. Windows are registered
    // in the order they are built.
    explicit PageWindow(const std::string& path)
        : m_path(path)
    {
        guitest::app().add_window(this);
    }
    ~PageWindow() override { guitest::app().remove_window(this); }
    std::string get_document_path() const override { return m_path; }
    // The count goes up before the failure is returned, so a refresh that fails is still seen as
    // attempted.
    int update_all_display() override
    {
        ++refreshed;
        if (failRefresh)
            return wzwarning(WZErrC_InvalidValue, WZ_HERE, "The window could not refresh.");
        return WZErrC_ok;
    }

    // Slot names in the order they ran, so a test sees both which slots were reached and how
    // often.
    std::vector<std::string> calls;
    int refreshed = 0;
    bool failRefresh = false;
    // Whether a page was still on screen when preferences_selected ran.
    bool pageShownAtSettings = false;

public slots:
    // The page reaches these slots by name through Qt's meta-object system, so renaming one breaks
    // the connection at run time and not at compile time.
    void about_selected() { calls.push_back("about"); }
    void features_selected() { calls.push_back("features"); }
    void feedback_selected() { calls.push_back("feedback"); }
    void manual_selected() { calls.push_back("manual"); }
    void preferences_selected()
    {
        calls.push_back("preferences");
        // The page is looked for among this window's children. Both a page already gone and one
        // merely hidden leave the flag false, which is what the Settings test wants.
        auto* page = findChild<WZAppPageQt*>();
        pageShownAtSettings = page != nullptr && page->isVisible();
    }

private:
    std::string m_path;
};

// The windows register with the application as they are built, so it has to exist first.
class AppPage : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }
};

// A column as text: each button's text, "--" for a separator line.
std::vector<std::string> column(const QFrame* list)
{
    std::vector<std::string> shown;
    // A column that was never filled may have no layout; it then reads as empty.
    const QLayout* layout = list->layout();
    for (int i = 0; layout != nullptr && i < layout->count(); ++i) {
        const QWidget* widget = layout->itemAt(i)->widget();
        // Spacers have no widget, and qobject_cast passes null through, so they are skipped. Other
        // frames, labels among them, count only when they are drawn as a horizontal line.
        if (const auto* button = qobject_cast<const QPushButton*>(widget))
            shown.push_back(button->text().toStdString());
        else if (const auto* line = qobject_cast<const QFrame*>(widget); line && line->frameShape() == QFrame::HLine)
            shown.push_back("--");
    }
    return shown;
}

// The text must match exactly, including a mnemonic mark: "&Export" is found, "Export" is not.
// Returns null when no button matches.
WZButtonQt* button_in(const QFrame* list, const QString& text)
{
    for (WZButtonQt* button : list->findChildren<WZButtonQt*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Runs the page modally over the window; `press` runs once it shows. The
// page is gone (deleted) when this returns.
void run_page(PageWindow& window, const std::string& settingsSlot, const std::function<void(WZAppPageQt&)>& press,
              const std::vector<WZAppPageQt::Button_T>& buttons = {})
{
    // A QPointer turns null when its object is destroyed, which lets the last check tell a deleted
    // page from one merely closed.
    QPointer<WZAppPageQt> shown;
    // The timer is queued before start() blocks and fires inside the page's modal loop. The page
    // is then the active modal widget.
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<WZAppPageQt*>(QApplication::activeModalWidget());
        ASSERT_FALSE(shown.isNull());
        // "press" has to do something that closes the page; until then start() does not return.
        press(*shown);
    });
    EXPECT_EQ(WZAppPageQt::start(settingsSlot, buttons, nullptr, &window, "WazeloMathsBuffer", &window), WZErrC_ok);
    // deleteLater() only posts an event, so it is delivered here explicitly. Without this step the
    // page could still exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the page deletes itself";
}

} // namespace

TEST_F(AppPage, TheFirstColumnHoldsTheApplicationsEntries)
{
    const struct
    {
        const char* name;
        // The slot in the form Qt's SLOT() macro produces, a leading 1 and then the signature.
        // Empty means the page offers no Settings.
        std::string settingsSlot;
        std::vector<std::string> otherFiles;
        std::vector<std::string> expect;
    } cases[] = {
        {"one window: Settings, a separator, the four fixed entries",
         "1preferences_selected()",
         {},
         {"Settings", "--", "About", "New Features", "Feedback", "User Manual"}},
        {"no settings slot: neither Settings nor its separator",
         "",
         {},
         {"About", "New Features", "Feedback", "User Manual"}},
        {"other windows first, by file name, then a separator",
         "1preferences_selected()",
         {"/home/a/Sums.zavozar", "/home/b/Tables.zavozar"},
         {"Sums.zavozar", "Tables.zavozar", "--", "Settings", "--", "About", "New Features", "Feedback",
          "User Manual"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The main window is registered like the others, yet its own file is in none of the
        // expected lists: the switcher offers only the other windows.
        PageWindow main("/home/main/Main.zavozar");
        // The application holds each window by address, and a QObject can be neither copied nor
        // moved, so the vector holds pointers and may grow freely.
        std::vector<std::unique_ptr<PageWindow>> others;
        for (const std::string& file : c.otherFiles)
            others.push_back(std::make_unique<PageWindow>(file));
        // The page is built but not shown; its constructor alone must fill the columns.
        WZAppPageQt page(c.settingsSlot, {}, nullptr, &main, "WazeloMathsBuffer", &main);
        EXPECT_EQ(column(page.leftList), c.expect);
        // isHidden() and not isVisible(): the page itself is not shown, so isVisible() would be
        // false for every child and prove nothing.
        EXPECT_TRUE(page.rightScroll->isHidden()) << "an empty second column is hidden";
        EXPECT_TRUE(page.extraButtons->isHidden());
    }
}

TEST_F(AppPage, AnEntryThatCannotBeWiredKeepsNoOtherAway)
{
    // Both guards are in place before the page is built, because the constructor already tries to
    // wire the missing slot.
    guitest::ShownErrors errors;
    wztest::BrokenBindingsExpected broken;
    PageWindow main("/home/main/Main.zavozar");
    WZAppPageQt page("1no_such_slot()", {}, nullptr, &main, "", &main);
    // The failure comes back as a warning, but the columns must be complete all the same: Settings
    // stays in its place and the entries after it are still added.
    EXPECT_TRUE(iswzwarn(page.update_display()));
    EXPECT_GE(broken.seen(), 1);
    EXPECT_EQ(column(page.leftList),
              (std::vector<std::string>{"Settings", "--", "About", "New Features", "Feedback", "User Manual"}));
    EXPECT_TRUE(page.rightScroll->isHidden());
    // The error store is shared by the process, so the warnings provoked here are cleared before
    // another test looks at it.
    get_wzerror()->clear_all();
}

TEST_F(AppPage, ThePageShowsTheApplicationAndItsTwoButtons)
{
    PageWindow main("/home/main/Main.zavozar");
    WZAppPageQt page("1preferences_selected()", {}, nullptr, &main, "", &main);
    EXPECT_EQ(page.windowTitle(), "Application Menu");
    EXPECT_EQ(page.appLabel->text(), "GuiTest");
    // The pixmap is taken by value; a label without one would give a null pixmap of size 0 by 0
    // and fail the size check.
    const QPixmap logo = page.appIcon->pixmap(Qt::ReturnByValue);
    EXPECT_EQ(logo.size(), QSize(30, 30));
    WZButtonQt* close = page.buttonBox->find_button("Close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), "Close the dialog.\n(Esc)");
    // Refresh is recognised by the start of its tool tip, and the full tip with its key is checked
    // once it is found.
    WZButtonQt* refresh = nullptr;
    for (WZButtonQt* button : page.buttonBox->findChildren<WZButtonQt*>())
        if (button->toolTip().startsWith("Refresh"))
            refresh = button;
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->toolTip(), "Refresh the application state.\n(F5)");
    EXPECT_FALSE(refresh->icon().isNull()) << "the Refresh picture is built in";
    EXPECT_FALSE(button_in(page.leftList, "Settings")->icon().isNull());
}

TEST_F(AppPage, TheDelayedButtonsCloseThePageAndFireTheWindowsSlotLater)
{
    const struct
    {
        const char* button;
        const char* slot;
    } cases[] = {
        {"About", "about"},
        {"New Features", "features"},
        {"Feedback", "feedback"},
        {"User Manual", "manual"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        PageWindow main("/home/main/Main.zavozar");
        // The click has to close the page by itself; otherwise run_page() would not come back.
        run_page(main, "1preferences_selected()",
                 [&](WZAppPageQt& page) { button_in(page.leftList, c.button)->click(); });
        EXPECT_TRUE(main.calls.empty()) << "nothing opens while the page closes";
        // The timer is searched for under the main window, by its object name. It has to belong to
        // the window because the page that armed it is deleted by now, and a timer owned by the
        // page would have gone with it.
        const QList<QTimer*> timers = main.findChildren<QTimer*>(WZAppPageQt::C_DelayTimer);
        ASSERT_EQ(timers.size(), 1);
        QTimer* timer = timers.first();
        EXPECT_EQ(timer->interval(), 500);
        EXPECT_TRUE(timer->isSingleShot());
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
        // The timeout is emitted by hand through the meta-object, so the test need not wait the
        // 500 ms.
        QMetaObject::invokeMethod(timer, "timeout");
        EXPECT_EQ(main.calls, std::vector<std::string>{c.slot});
        // The spent timer is removed through a deferred delete, which needs delivering before the
        // search. Timers left behind would pile up on the window with each use of the page.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(main.findChildren<QTimer*>(WZAppPageQt::C_DelayTimer).isEmpty()) << "a spent timer goes";
    }
}

TEST_F(AppPage, SettingsClosesThePageBeforeItsSlotRuns)
{
    PageWindow main("/home/main/Main.zavozar");
    // The slot runs in the course of this call, with no timer between, so its record can be
    // checked as soon as the page is gone.
    run_page(main, "1preferences_selected()",
             [&](WZAppPageQt& page) { button_in(page.leftList, "Settings")->click(); });
    EXPECT_EQ(main.calls, std::vector<std::string>{"preferences"});
    // False means that when the slot ran the page was hidden or gone, so a settings dialog would
    // not open on top of it.
    EXPECT_FALSE(main.pageShownAtSettings);
    EXPECT_TRUE(main.findChildren<QTimer*>(WZAppPageQt::C_DelayTimer).isEmpty()) << "Settings runs at once";
}

TEST_F(AppPage, RefreshRefreshesEveryWindowAndThePageStays)
{
    // In the failing row the first window is asked once, the second not at all, and one error text
    // is shown.
    const struct
    {
        const char* name;
        bool firstFails;
        int expectSecond;
        size_t expectErrors;
    } cases[] = {
        {"every window in turn", false, 1, 0},
        {"a failure is shown and ends the round", true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guitest::ShownErrors errors;
        // The order of these two matters: the main window is registered first and is refreshed
        // first, so its failure is what keeps the other from being reached.
        PageWindow main("/home/main/Main.zavozar");
        PageWindow other("/home/main/Other.zavozar");
        main.failRefresh = c.firstFails;
        WZAppPageQt page("", {}, nullptr, &main, "", &main);
        // Shown without a modal loop, so that the handler can be called directly and the page
        // checked afterwards.
        page.show();
        page.refresh_pressed();
        EXPECT_EQ(main.refreshed, 1);
        EXPECT_EQ(other.refreshed, c.expectSecond);
        EXPECT_EQ(errors.texts().size(), c.expectErrors);
        EXPECT_TRUE(page.isVisible());
        page.close();
    }
}

TEST_F(AppPage, TheSwitcherRaisesEveryWindowOfThePressedFileName)
{
    PageWindow main("/home/main/Main.zavozar");
    PageWindow first("/home/a/Sums.zavozar");
    PageWindow second("/home/b/Sums.zavozar");
    PageWindow third("/home/c/Tables.zavozar");
    // Minimised windows make raising visible offscreen: a raised window loses the minimised flag,
    // one left alone keeps it.
    for (PageWindow* window : {&first, &second, &third})
        window->showMinimized();
    run_page(main, "", [&](WZAppPageQt& page) {
        EXPECT_EQ(column(page.leftList).front(), "Sums.zavozar");
        // Two windows from different folders share this file name, and one press must bring back
        // both.
        button_in(page.leftList, "Sums.zavozar")->click();
    });
    EXPECT_FALSE(first.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(second.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(third.windowState() & Qt::WindowMinimized) << "another file's window stays where it was";
}

TEST_F(AppPage, TheCallersEntriesFillTheSecondColumnAndTheStrip)
{
    PageWindow main("/home/main/Main.zavozar");
    QAction action("&Export");
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    QMenu menu("Tools");
    menu.addAction("Check");
    // The kinds of entry a caller can pass: an action, a menu, and an icon with an id. An entry
    // left at its defaults stands for a separator.
    WZAppPageQt::Button_T byAction;
    byAction.m_action = &action;
    WZAppPageQt::Button_T byMenu;
    byMenu.m_menu = &menu;
    WZAppPageQt::Button_T iconOnly;
    iconOnly.m_icon = ":/LibGui/images/32/Help.png";
    iconOnly.m_id = 7;
    // The first three fill the second column in this order as "&Export", "--" and "Tools". The
    // last has a picture but no text, so it leaves the column and goes into the strip.
    const std::vector<WZAppPageQt::Button_T> buttons = {byAction, WZAppPageQt::Button_T(), byMenu, iconOnly};

    WZAppPageQt page("", buttons, nullptr, &main, "", &main);
    EXPECT_EQ(column(page.rightList), (std::vector<std::string>{"&Export", "--", "Tools"}));
    EXPECT_FALSE(page.rightScroll->isHidden());
    EXPECT_FALSE(page.extraButtons->isHidden()) << "an icon alone goes into the strip";
    std::vector<int> ids;
    // The strip's button carries the caller's id as a property, which is how it can be told apart
    // without a text.
    for (WZButtonQt* button : page.extraButtons->findChildren<WZButtonQt*>())
        ids.push_back(button->property(WZButtonQt::C_IdProp).toInt());
    EXPECT_EQ(ids, std::vector<int>{7});

    // Building the page above must not have triggered the action, so the count after this one
    // click is exactly 1.
    run_page(
        main, "", [&](WZAppPageQt& shown) { button_in(shown.rightList, "&Export")->click(); }, buttons);
    EXPECT_EQ(triggered, 1) << "the action's button closes the page and triggers it";

    QString listTitle;
    run_page(
        main, "",
        [&](WZAppPageQt& shown) {
            // The click below opens a second modal loop inside the page's own. The timer has to be
            // queued before it, or nothing would be there to close the list.
            QTimer::singleShot(0, [&] {
                auto* list = dynamic_cast<WZMenuListQt*>(QApplication::activeModalWidget());
                ASSERT_NE(list, nullptr);
                // The title is copied while the list is open, and closing the list lets the click,
                // and then the page, finish.
                listTitle = list->windowTitle();
                list->close_pressed();
            });
            button_in(shown.rightList, "Tools")->click();
        },
        buttons);
    EXPECT_EQ(listTitle, "Tools") << "the menu's button opens it as a touch list";
}

#include "test_wzapppageqt.moc"

// Opened from the keyboard, the page has the keys on its first entry, framed
// (the window marked as worked by the keyboard); every Tab stop round the
// page is a button that shows it has the keys, none a frame that shows
// nothing (the columns' scroll areas were); Return presses the framed entry.
TEST_F(AppPage, TheFirstEntryIsFramedAndEveryTabStopIsAButton)
{
    PageWindow main("/home/main/Main.zavozar");
    QWidget* first = nullptr;
    bool framed = false;
    std::vector<std::string> stops;
    run_page(main, "1preferences_selected()", [&](WZAppPageQt& page) {
        // Focus is reported only for the active window, so the page is activated before the focus
        // is read.
        QApplication::setActiveWindow(&page);
        // The entries a refresh made show with the next round of events.
        QCoreApplication::processEvents();
        first = QApplication::focusWidget();

        // Qt sets this attribute on a window whose focus moves by keyboard, and styles use it to
        // decide whether to draw the focus frame. Having the focus is therefore only half of the
        // check.
        framed = first == button_in(page.leftList, "Settings") && page.testAttribute(Qt::WA_KeyboardFocusChange);
        // The limit ends the loop if Tab never comes back to the first entry.
        for (int i = 0; i < 20; ++i) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            const auto* button = qobject_cast<const QAbstractButton*>(focus);
            // A stop that is no button is recorded by its class name, so a failure says which
            // widget took the focus.
            stops.push_back(button != nullptr ? button->text().toStdString() : focus->metaObject()->className());
            EXPECT_NE(button, nullptr) << "a stop that is no button: " << stops.back();
            // Tab is sent to the widget that has the focus now, and the loop ends as soon as the
            // first entry has it again.
            QTest::keyClick(focus, Qt::Key_Tab);
            if (QApplication::focusWidget() == first)
                break;
        }
        // Tells a completed round from a loop that ran into its limit.
        EXPECT_EQ(first, QApplication::focusWidget()) << "Tab came round";
        // Back on Settings, Return must act as a click: it closes the page, which ends run_page(),
        // and runs the slot.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_TRUE(framed) << "Settings, the first entry, framed";
    EXPECT_EQ(main.calls, std::vector<std::string>{"preferences"}) << "Return pressed the framed entry";
    // With one window and no caller's entries the first column holds five buttons, so six stops
    // mean that the round also reaches the buttons outside it.
    EXPECT_GE(stops.size(), 6u) << ::testing::PrintToString(stops);
}
