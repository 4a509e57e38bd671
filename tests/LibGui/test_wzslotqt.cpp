// Slot references and the widget container.
//   Slots:     empty references connect nothing; a missing slot is a warning
//              naming both ends; copies connect alike.
//   Container: Help only with a manual page; Cancel and OK end it with their
//              results, OK only once the panel validated and read; on a
//              phone the buttons show in the top strip.
#include "LibCore/error/wzerror.h"
#include "LibObject/object/wzobject.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wzwidgetcontainerqt.h"
#include "LibGui/qt/wzwidgetqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// A panel that may refuse its input and counts what the container asks.
class FormPanel : public WZWidgetQt
{
public:
    // Answers with the preset `valid`. When it is false the container must stop there, which shows
    // as `read` staying at 0.
    bool validate_display() override
    {
        ++validated;
        return valid;
    }
    int read_display(bool) override
    {
        ++read;
        return WZErrC_ok;
    }
    // Set before the OK click to choose whether the input is accepted.
    bool valid = true;
    int validated = 0;
    int read = 0;
};

} // namespace

TEST(WZSlotQt, EmptyReferencesConnectNothingAndMissingSlotsWarn)
{
    guitest::app();
    WZMainWindowQt window;
    QObject sender;
    // Neither a reference without a receiver nor one with an empty slot name counts as an error.
    // The leading 2 marks a signal and 1 a slot, as Qt's SIGNAL and SLOT macros write them.
    EXPECT_EQ(WZSlotQt().connect(&sender, "2destroyed()"), WZErrC_ok);
    EXPECT_EQ(WZSlotQt(&window, "").connect(&sender, "2destroyed()"), WZErrC_ok);

    // Announces that a failed connection is coming and counts it; it must stand before the connect
    // call.
    wztest::BrokenBindingsExpected broken;
    const WZSlotQt missing = window.mkslot("1no_such_slot()");
    const int value = missing.connect(&sender, "2objectNameChanged(QString)");
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_EQ(broken.seen(), 1);
    EXPECT_EQ(get_wzerror()->get_code(), WZObject::WZErrC_ObjectUnknown);
    EXPECT_EQ(wzsysinfo_get(), "Could not connect 2objectNameChanged(QString) to 1no_such_slot()");
    get_wzerror()->clear_all();

    // On the heap because the slot under test is deleteLater, which deletes its receiver. The
    // QPointer then shows whether the slot really ran.
    auto* receiver = new QObject;
    QPointer<QObject> alive(receiver);
    const WZSlotQt original(receiver, "1deleteLater()");
    WZSlotQt copy(original);
    const WZSlotQt& itself = copy; // named apart, as a self-assignment warns
    copy = itself;
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(copy.connect(&sender, "2objectNameChanged(QString)"), WZErrC_ok);
    // Changing the name from empty to "named" is what sends objectNameChanged.
    sender.setObjectName("named");
    // deleteLater only posts an event, and no event loop runs here, so the pending deletions are
    // carried out by hand. Without this the receiver would still be alive at the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the copy connected the original's receiver and slot";
}

TEST(WZWidgetContainerQt, HelpShowsOnlyWithAManualPage)
{
    guitest::app();
    const struct
    {
        const char* name;
        const char* manual;
        bool expectHelp;
    } cases[] = {
        {"no manual page, no Help", "", false},
        {"a manual page gives Help", "exercises.html", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZWidgetContainerQt container;
        // The container is a local variable; deleting itself on close would destroy it a second
        // time at the end of the scope.
        container.set_delete_close(false);
        auto* panel = new FormPanel;
        // The manual page is given before the panel goes into the container, whose buttons are
        // examined right after that.
        panel->set_manual(c.manual, "Exercises");
        container.set_widget("Title", panel, false);
        const auto buttons = container.lower_box()->findChildren<QPushButton*>();
        // The Help button is recognised by the start of its tool tip, so the test does not depend
        // on its label.
        const bool help = std::any_of(buttons.begin(), buttons.end(), [](QPushButton* button) {
            return button->toolTip().startsWith("Show help for this page.");
        });
        EXPECT_EQ(help, c.expectHelp);
        EXPECT_EQ(container.windowTitle(), "Title");
        EXPECT_TRUE(container.upper_box()->isHidden()) << "the linked upper strip hides on the desktop";
    }
}

TEST(WZWidgetContainerQt, OkAndCancelEndWithTheirResults)
{
    guitest::app();
    const struct
    {
        const char* name;
        const char* button;
        bool valid;
        // Compared only when the container closes; the -1 of the refused row is a filler.
        int expectResult;
        int expectRead;
        bool expectClosed;
    } cases[] = {
        {"Cancel ends with okCancel", "Cancel", true, WZErrC_okCancel, 0, true},
        {"OK ends with ok after reading", "Ok", true, WZErrC_ok, 1, true},
        {"OK on a refused input keeps it open", "Ok", false, -1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZWidgetContainerQt container;
        container.set_delete_close(false);
        auto* panel = new FormPanel;
        panel->valid = c.valid;
        container.set_widget("Form", panel, false);
        panel->set_container(true, &container);
        ASSERT_EQ(container.show_dialog(), WZErrC_ok);
        // Starts recording before the click, as a spy does not see signals sent earlier.
        QSignalSpy finished(&container, &WZDialogQt::finished_closing);
        QPushButton* button = container.lower_box()->find_button(c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(panel->read, c.expectRead);
        // Also guards the at(0) below, which must not be called on an empty spy. For the refused
        // input the count has to be 0.
        ASSERT_EQ(finished.count(), c.expectClosed ? 1 : 0);
        if (c.expectClosed) {
            EXPECT_EQ(finished.at(0).at(0).toInt(), c.expectResult);
        }
        EXPECT_EQ(container.isVisible(), !c.expectClosed);
        EXPECT_EQ(container.update_display(), WZErrC_ok) << "a hosted panel's redraw does not loop back";
    }
}

TEST(WZWidgetContainerQt, OnAPhoneTheButtonsShowInTheTopStrip)
{
    guitest::app();
    // Declared before the container, so the container is built, shown and destroyed while the
    // platform is Android.
    const guitest::ScopedPlatform phone(WZWindow::E_Android);
    {
        WZWidgetContainerQt container;
        container.set_delete_close(false);
        auto* panel = new FormPanel;
        container.set_widget("Form", panel, false);
        panel->set_container(true, &container);
        ASSERT_EQ(container.show_dialog(), WZErrC_ok);
        EXPECT_FALSE(container.lower_box()->isVisible());
        EXPECT_TRUE(container.upper_box()->isVisible());
        // The button is called "Done" here and "Ok" on the desktop. It is still found through the
        // lower box, although its widget now sits inside the upper strip.
        QPushButton* done = container.lower_box()->find_button("Done");
        ASSERT_NE(done, nullptr);
        EXPECT_TRUE(done->isVisible()) << "shown through the top strip";
        EXPECT_TRUE(container.upper_box()->isAncestorOf(done));
        // The button's position is relative to its own parent, so it is mapped to the container
        // before it is compared with half the container's height.
        EXPECT_LT(done->mapTo(&container, QPoint(0, 0)).y(), container.height() / 2) << "at the top";
        QSignalSpy finished(&container, &WZDialogQt::finished_closing);
        QTest::mouseClick(done, Qt::LeftButton);
        EXPECT_EQ(panel->read, 1);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), WZErrC_ok);
    }
}
