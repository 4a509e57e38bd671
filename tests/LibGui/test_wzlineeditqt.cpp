// The one-line field.
//   Buttons: custom, completer and clear sit right to left, 2 px from the
//            edge and 4 px apart; a hidden one takes no room; the text is
//            padded to stop before them.
//   Keys:    Escape and Ctrl+Return go on to the parent (a field without one
//            keeps them); while the field has the focus a window shortcut is
//            a key press for the field.
//   Focus:   select all and report on focus, but not when the completion
//            popup gives the focus back.
//   Words:   after a double click the selection runs to the end of the run
//            of letters and digits, or of punctuation.
//   Touch:   the touch bar is off by default; switched on, a tap that moved
//            the cursor only moves it and a second tap there (or a tap on a
//            selection, or a touch selection on a phone) brings it up.
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzplatformmenuqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <vector>

namespace {

// A parent that records the keys that reach it.
class KeyParent : public QWidget
{
public:
    // Kept in order of arrival and counted by the test, so a key delivered twice shows up as well
    // as one that is lost.
    std::vector<int> m_keys;

protected:
    // The base class is not called: QWidget's own handler would ignore the event and send it
    // further up. Only presses are recorded, so the release that QTest::keyClick also sends does
    // not raise the count.
    void keyPressEvent(QKeyEvent* event) override { m_keys.push_back(event->key()); }
};

// Style sheets are compared as exact text, so the blank after the closing brace belongs to the
// expected value.
const char* const C_NoPadding = "QLineEdit { padding-right: 0px; } ";

} // namespace

TEST(WZLineEditQt, InlineButtonsSitRightToLeftAndPadTheText)
{
    // Qt aborts when a widget is built without an application object, so this call comes before
    // the first widget.
    guitest::app();
    QWidget window;
    auto* field = new WZLineEditQt(&window);
    field->resize(200, 24);
    field->add_clear_button();
    window.show();
    const int w = field->width();
    // The expected positions below are worked out from this width. If the resize had not held,
    // they would fail for the wrong reason, so the test stops here.
    ASSERT_EQ(w, 200);
    // The clear button is recognised as the only push button in the field, so it must be looked up
    // before the custom one is added. value(0) gives a null pointer when there is none, which the
    // next check catches.
    auto* clear = field->findChildren<QPushButton*>().value(0);
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isVisible()) << "no text, no clear button";
    EXPECT_EQ(field->styleSheet(), C_NoPadding);

    QTest::keyClicks(field, "x");
    EXPECT_TRUE(clear->isVisible());
    // The 22 is 2 px from the edge plus a button width of 20, so x is 200 - 22 = 178.
    EXPECT_EQ(clear->x(), w - 22);
    EXPECT_EQ(field->styleSheet(), "QLineEdit { padding-right: 20px; } ");

    // Adding a button changes no text, so the test asks for the new layout itself with
    // refresh_field().
    QPushButton* custom = field->create_button();
    field->add_button(custom);
    field->refresh_field();
    EXPECT_EQ(custom->x(), w - 22);
    // The custom button takes the outer place and pushes the clear button inwards by its 20 px and
    // the 4 px gap: 22 + 20 + 4 = 46, so x is 154. The padding grows by the same 24, from 20 to
    // 44.
    EXPECT_EQ(clear->x(), w - 46);
    EXPECT_EQ(field->styleSheet(), "QLineEdit { padding-right: 44px; } ");

    field->clear_pressed();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
    // The hidden button gives back its 20 px, 44 - 20 = 24. The custom button alone therefore pads
    // by 24, where the clear button alone padded by 20.
    EXPECT_EQ(field->styleSheet(), "QLineEdit { padding-right: 24px; } ") << "the custom button stays";
}

TEST(WZLineEditQt, BlockedTextAndReadOnlyYieldToThePaddingAtTheNextChange)
{
    guitest::app();
    WZLineEditQt field;
    field.add_clear_button();
    // The spy is attached before the first set_text(), so a signal let through by the blocked call
    // would be counted.
    QSignalSpy changed(&field, &QLineEdit::textChanged);
    field.set_text("quiet", true);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(field.styleSheet(), C_NoPadding) << "no refresh while blocked";
    // This replaces the whole style sheet, padding rule included. The two looks don't add up: the
    // last one written wins.
    field.set_readonly(true);
    EXPECT_EQ(field.styleSheet(), "QLineEdit {background-color: transparent;}");
    EXPECT_FALSE(field.hasFrame());
    // A read-only QLineEdit still takes text from code. The unblocked change runs the refresh,
    // which shows the clear button and writes its 20 px padding over the transparent background.
    field.set_text("loud", false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(field.styleSheet(), "QLineEdit { padding-right: 20px; } ");
    EXPECT_EQ(field.get_text(), "loud");
}

TEST(WZLineEditQt, EscapeAndCtrlReturnGoOnToTheParent)
{
    guitest::app();
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int returnPressed;
    } cases[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 0},
        {"Ctrl+Return, after the field saw it", Qt::Key_Return, Qt::ControlModifier, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parent for each row, so the recorded keys start empty and the count belongs to
        // this row alone.
        KeyParent parent;
        auto* field = new WZLineEditQt(&parent);
        field->setText("kept");
        QSignalSpy returned(field, &QLineEdit::returnPressed);
        // The field is never shown: QTest delivers the key straight to the widget, so no focus or
        // active window is needed.
        QTest::keyClick(field, c.key, c.modifiers);
        // A count of 2 would mean that the field passed the key on and Qt propagated the same
        // event again.
        EXPECT_EQ(std::count(parent.m_keys.begin(), parent.m_keys.end(), c.key), 1) << "once";
        // Ctrl+Return does both: the field emits returnPressed and the parent still gets the key.
        // Escape emits nothing.
        EXPECT_EQ(returned.count(), c.returnPressed);
        EXPECT_EQ(field->text(), "kept");
    }
    WZLineEditQt alone;
    alone.setText("alone");
    QTest::keyClick(&alone, Qt::Key_Escape); // no parent: the field keeps it
    QTest::keyClick(&alone, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(alone.text(), "alone");
}

TEST(WZLineEditQt, AWindowShortcutIsAKeyPressWhileTheFieldHasTheFocus)
{
    guitest::app();
    QWidget window;
    auto* field = new WZLineEditQt(&window);
    auto* other = new QPushButton("other", &window);
    other->move(0, 40);
    QAction remove(&window);
    remove.setShortcut(QKeySequence(Qt::Key_Delete));
    window.addAction(&remove);
    QSignalSpy fired(&remove, &QAction::triggered);
    window.show();
    // An action's shortcut works by default only in the active window, so the test waits for the
    // activation before it sends keys.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The counter-check comes first. Without proof that the shortcut fires at all, a count that
    // stays at 1 further down would say nothing.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Delete);
    ASSERT_EQ(fired.count(), 1) << "the shortcut works elsewhere in the window";

    field->setText("abc");
    field->setFocus();
    // With the cursor before the first letter and nothing selected, Delete removes just the "a",
    // so "bc" shows that the key really reached the field.
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_EQ(field->text(), "bc");
}

TEST(WZLineEditQt, FocusSelectsAllExceptWhenThePopupGivesItBack)
{
    guitest::app();
    const struct
    {
        const char* name;
        Qt::FocusReason reason;
        bool selects;
    } cases[] = {
        {"tab", Qt::TabFocusReason, true},
        {"back from the completion popup", Qt::PopupFocusReason, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZLineEditQt field;
        field.setText("all of it");
        field.set_focusselect(true);
        QSignalSpy focused(&field, &WZLineEditQt::focused);
        // The focus event is built by hand because the outcome depends on its reason. sendEvent()
        // delivers it at once, so the checks can follow directly.
        QFocusEvent in(QEvent::FocusIn, c.reason);
        QApplication::sendEvent(&field, &in);
        EXPECT_EQ(field.selectedText() == "all of it", c.selects);
        // The selection and the signal go together: with the popup reason neither may happen.
        EXPECT_EQ(focused.count(), c.selects ? 1 : 0);
    }
}

TEST(WZLineEditQt, AfterADoubleClickTheRunIsSelectedToItsEnd)
{
    guitest::app();
    const struct
    {
        const char* name;
        const char* text;
        // The offset at which the selection starts. It never reaches back: in "abc123 def" offset
        // 2 stands before the "c", and the run goes on to the blank, giving "c123" without the
        // "ab".
        int cursor;
        const char* selected;
    } cases[] = {
        {"letters and digits", "abc123 def", 2, "c123"},
        {"punctuation", "a--b", 1, "--"},
        {"a space changes nothing", "ab cd", 2, ""},
        {"end of the text", "ab", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZLineEditQt field;
        field.setText(c.text);
        field.setCursorPosition(c.cursor);
        field.highlight_word();
        EXPECT_EQ(field.selectedText(), c.selected);
    }
}

TEST(WZLineEditQt, AChosenCompletionFillsTheFieldAndAnEmptyOneNothing)
{
    guitest::app();
    WZLineEditQt field;
    field.setText("before");
    QSignalSpy chosen(&field, &WZLineEditQt::completer_was_chosen);
    // An empty choice is dropped before it touches anything: the old text stays and no signal goes
    // out.
    field.completer_chosen("");
    EXPECT_EQ(field.get_text(), "before");
    EXPECT_EQ(chosen.count(), 0);
    field.completer_chosen("Grape");
    EXPECT_EQ(field.get_text(), "Grape");
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(field.completer(), field.get_completer()) << "the desktop completes through Qt's popup";
}

TEST(WZLineEditQt, TheTouchBarComesWithASecondTapOnceSwitchedOn)
{
    guitest::app();
    QWidget window;
    auto* field = new WZLineEditQt(&window);
    field->resize(200, 24);
    field->setText("seven");
    window.show();
    QPoint at(10, 10);
    // Two moves, to 1 and then to 3, stand for a tap that has just moved the cursor.
    field->setCursorPosition(1);
    field->setCursorPosition(3);
    EXPECT_FALSE(field->quick_tap(at, false)) << "the bar is off by default";

    field->set_platformmenu(true);
    // The earlier call with the bar off did not use up the first tap: this one still counts as the
    // tap that moved the cursor, and only the next one opens the bar.
    EXPECT_FALSE(field->quick_tap(at, false)) << "the tap moved the cursor: only that";
    EXPECT_FALSE(field->menu()->isVisible());
    EXPECT_TRUE(field->quick_tap(at, false)) << "a second tap at the same place";
    EXPECT_TRUE(field->menu()->isVisible());
    // Hidden again so that the last check sees a new appearance and not the bar left from the
    // second tap.
    field->menu()->hide();

    field->setCursorPosition(0);
    field->setSelection(0, 3);
    // The cursor has moved once more, yet one call is enough: with the second argument true no
    // repeated tap is needed.
    EXPECT_TRUE(field->quick_tap(at, true)) << "a tap on a selection";
    EXPECT_TRUE(field->menu()->isVisible());
}

TEST(WZLineEditQt, ATouchSelectionBringsUpTheBarOnlyOnAPhone)
{
    guitest::app();
    const struct
    {
        const char* name;
        WZWindow::E_Platform platform;
        bool barOn;
        bool expectBar;
    } cases[] = {
        {"phone with the bar on", WZWindow::E_Android, true, true},
        {"phone with the bar off", WZWindow::E_Android, false, false},
        {"desktop", WZWindow::E_Linux, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the window, so it is destroyed after it: the row's platform holds for
        // the whole life of the widgets.
        const guitest::ScopedPlatform platform(c.platform);
        QWidget window;
        auto* field = new WZLineEditQt(&window);
        field->resize(200, 24);
        field->setText("eight");
        window.show();
        field->set_platformmenu(c.barOn);
        QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, QPoint(2, 12));
        // Selecting between press and release makes sure that a selection exists at the release,
        // however wide the font draws the text.
        field->selectAll();
        QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, QPoint(60, 12));
        EXPECT_EQ(field->menu()->isVisible(), c.expectBar);
    }
}
