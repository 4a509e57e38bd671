// Push buttons that mirror an action, and labels.
//   Mirror:  visibility by the action's state and the window's choice; the
//            icon or the text (unless replaced); the tooltip; never the
//            enabled state. Without an action nothing changes.
//   Label:   UTF-8 text, selectable, copied to the clipboard; a swipe goes
//            to the label's own signal when connected, else on up to the
//            enclosing dialog; on a phone the touch bar copies and selects.
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzlabelqt.h"
#include "LibGui/qt/wzplatformmenuqt.h"
#include "LibGui/qt/wzswipegesture.h"
#include "LibGui/qt/wzwindowqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPixmap>
#include <QSignalSpy>
#include <QWidget>

namespace {

// A window that hides the actions it is told to.
class ChoosyWindow : public QWidget, public WZWindowQt
{
public:
    // Compares pointers, so a null m_hidden hides none of the actions in these tests.
    bool action_visible(QAction* action) const override { return action != m_hidden; }
    QAction* m_hidden = nullptr;
};

// A pixmap needs the application object, so call this after guitest::app().
QIcon red_icon()
{
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

} // namespace

// A button shows when the window allows its action and the action is either enabled or not subject
// to hide-disabled. With hide-disabled set, a disabled action hides the button; without it the
// button stays, and stays enabled.
TEST(WZButtonQt, UpdateMirrorsTheActionButNeverItsEnabledState)
{
    guitest::app();
    ChoosyWindow window;
    QAction action("Print", &window);
    action.setToolTip("Print the page");
    const struct
    {
        const char* name;
        bool hideDisabled;
        bool actionEnabled;
        bool hiddenByWindow;
        bool visible;
    } cases[] = {
        {"enabled action shows", true, true, false, true},
        {"disabled action hides with hide-disabled", true, false, false, false},
        {"disabled action stays without hide-disabled", false, false, false, true},
        {"the window may hide it", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        action.setEnabled(c.actionEnabled);
        window.m_hidden = c.hiddenByWindow ? &action : nullptr;
        // Built anew for each case, after the action and the window have been set up. The action
        // is declared outside the loop and so outlives every button that points to it.
        WZButtonQt button(&action, c.hideDisabled, false, &window);
        // Enabled explicitly so that the check after update() means something: in two of the cases
        // the action is disabled, and the button must not follow.
        button.setEnabled(true);
        action.setText("Print now");
        EXPECT_EQ(button.update(), WZErrC_ok);
        // The window is not shown, so isVisible() would be false in each case. This asks instead
        // whether the button would be seen if the window were.
        EXPECT_EQ(button.isVisibleTo(&window), c.visible);
        EXPECT_TRUE(button.isEnabled());
        EXPECT_EQ(button.text(), "Print now");
        EXPECT_EQ(button.toolTip(), "Print the page");
        // Back to the old text, so that the next button starts with it and again has a change to
        // pick up.
        action.setText("Print");
    }
}

// A text set on the button wins over the action's text at later updates, while an icon button
// keeps following the action's icon and stays without text.
TEST(WZButtonQt, ReplacedTextAndIconsStayInStepTheirOwnWay)
{
    guitest::app();
    QWidget window;
    QAction action("Old", &window);
    WZButtonQt text(&action, true, false, &window);
    // Set before the action's text changes, so that update() has a newer text on offer and must
    // leave it alone.
    text.set_text("Mine");
    action.setText("New");
    text.update();
    EXPECT_EQ(text.text(), "Mine");

    action.setIcon(red_icon());
    // The third argument makes this an icon button: no text, although the action has one, and no
    // padding.
    WZButtonQt icon(&action, true, true, &window);
    EXPECT_TRUE(icon.text().isEmpty());
    EXPECT_TRUE(icon.styleSheet().contains("padding: 0px"));
    QPixmap blue(8, 8);
    blue.fill(Qt::blue);
    action.setIcon(QIcon(blue));
    icon.update();
    // The pixmap was made 8 by 8 and is asked for at that size, so one pixel is enough to tell
    // blue from the earlier red.
    EXPECT_EQ(icon.icon().pixmap(8, 8).toImage().pixel(0, 0), QColor(Qt::blue).rgb());
    EXPECT_TRUE(icon.text().isEmpty());

    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    // Two buttons share the action at this point, and one click must trigger it once.
    icon.click();
    EXPECT_EQ(triggered, 1);
}

TEST(WZButtonQt, WithoutAnActionNothingChanges)
{
    guitest::app();
    QWidget window;
    WZButtonQt button("Ok", &window);
    button.setToolTip("tip");
    // Goes straight to the button, as there is no action to carry the state. The update() that
    // follows must neither enable it again nor touch its text, tooltip or visibility.
    button.set_enabled(false, "");
    EXPECT_EQ(button.update(), WZErrC_ok);
    EXPECT_EQ(button.text(), "Ok");
    EXPECT_EQ(button.toolTip(), "tip");
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.isVisibleTo(&window));
    button.click(); // no action: nothing to trigger
}

TEST(WZLabelQt, TextIsUtf8AndSelectableForTheClipboard)
{
    guitest::app();
    // The umlaut, the sharp s and the multiplication sign each take more than one byte in UTF-8,
    // so a wrong decoding would change the text. This source must itself stay saved as UTF-8.
    WZLabelQt label("Größe 5 × 3", nullptr);
    EXPECT_EQ(label.get_text(), "Größe 5 × 3");
    EXPECT_TRUE(label.textInteractionFlags() & Qt::TextSelectableByMouse);
    label.select_all_pressed();
    label.copy_pressed();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("Größe 5 × 3"));
}

TEST(WZLabelQt, ASwipeGoesToTheLabelsOwnSignalElseToTheDialog)
{
    guitest::app();
    const struct
    {
        const char* name;
        int horizontal, vertical;
        // connectOwn listens to the label's left and down signals; inDialog chooses whether a
        // dialog or a plain widget stands above the label.
        bool connectOwn, inDialog, expectHandled;
        int expectOwn, expectDialog;
    } cases[] = {
        {"unused right swipe: the dialog's", WZSwipeGesture::E_Right, WZSwipeGesture::E_None, false, true, true, 0, 1},
        {"a connected left swipe stays", WZSwipeGesture::E_Left, WZSwipeGesture::E_None, true, true, true, 1, 0},
        {"a connected down swipe stays", WZSwipeGesture::E_None, WZSwipeGesture::E_Down, true, true, true, 1, 0},
        {"no direction counts as used", WZSwipeGesture::E_None, WZSwipeGesture::E_None, false, true, true, 0, 0},
        {"no handler above: not used", WZSwipeGesture::E_None, WZSwipeGesture::E_Up, false, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZDialogQt dialog;
        QWidget plain;
        // The parent owns the label and is itself a local, so each case cleans up after itself.
        // The plain widget handles no swipes, which leaves an upward swipe unused.
        auto* label = new WZLabelQt("Swipe me", c.inDialog ? static_cast<QWidget*>(&dialog) : &plain);
        // Selects the first five characters, "Swipe", to give the check at the end a selection
        // that can be cleared.
        label->setSelection(0, 5);
        int own = 0;
        if (c.connectOwn) {
            QObject::connect(label, &WZLabelQt::swipe_left, [&] { ++own; });
            QObject::connect(label, &WZLabelQt::swipe_down, [&] { ++own; });
        }
        int toDialog = 0;
        // One counter serves all four directions, so a case that expects 0 also rules out a swipe
        // passed on in another direction.
        for (auto signal :
             {&WZDialogQt::swipe_left, &WZDialogQt::swipe_right, &WZDialogQt::swipe_up, &WZDialogQt::swipe_down})
            QObject::connect(&dialog, signal, [&] { ++toDialog; });
        WZSwipeGesture gesture;
        gesture.m_horizontal = c.horizontal;
        gesture.m_vertical = c.vertical;
        // The left swipe with a connected label counts 1 for the label and 0 for the dialog. With
        // no direction both stay at 0, yet the swipe is still reported as handled.
        EXPECT_EQ(label->handle_swipe(gesture), c.expectHandled);
        EXPECT_EQ(own, c.expectOwn);
        EXPECT_EQ(toDialog, c.expectDialog);
        EXPECT_FALSE(label->hasSelectedText()) << "a swipe clears the selection";
    }
}

TEST(WZLabelQt, OnAPhoneTheTouchBarSelectsAllAndCopies)
{
    guitest::app();
    // The platform has to be set before the label is made, since the rest of the test relies on
    // the label having a touch menu.
    const guitest::ScopedPlatform phone(WZWindow::E_Ios);
    WZLabelQt label("Seven times eight", nullptr);
    // Emitting the menu's signals stands in for a finger on its entries.
    emit label.menu()->select_all_selected();
    EXPECT_EQ(label.selectedText(), "Seven times eight");
    // Emptied first, so that text left by an earlier copy can't pass for the result of this one.
    QApplication::clipboard()->clear();
    emit label.menu()->copy_selected();
    EXPECT_EQ(QApplication::clipboard()->text(), "Seven times eight");
}
