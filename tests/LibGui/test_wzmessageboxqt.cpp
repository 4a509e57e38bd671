// The message boxes, offscreen.
//   Keys:     the key grammar applied to a button, the preset answer, and
//             keys built by construct_key.
//   Desktop:  keys and clicks answer with the whole key; Esc and the close
//             control answer nothing and leave the preset; Details toggles.
//   Answers:  the template forms deliver queued, after the box has closed,
//             with the ids or key unchanged; a box closed without a press
//             delivers nothing.
//   Touch:    the overlay stacks its buttons, answers a click and goes; its
//             blocking question waits for the click.
//   Screen:   every box lies inside the screen it opens on, its buttons
//             and its whole text in view, at 800 x 600 (at 100 % and at
//             200 %) and at 1024 x 768.
#include "LibGui/qt/wzmessageboxmqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "tests/LibGui/boxfit.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/wzscaletest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

// Read back from the signal spies' variants.
Q_DECLARE_METATYPE(std::string)

namespace {

// Widgets cannot be made before the application object exists, so a test that opens a box has to
// use this fixture. The state a test needs beyond that is built in its own body.
class MessageBoxTest : public ::testing::Test
{
protected:
    // Queued answers carry std::string and ids: the application object
    // registers them.
    void SetUp() override { guitest::app(); }
};

// Runs action on the modal box as soon as the event loop shows it.
void when_shown(std::function<void(WZMessageBoxQt*)> action)
{
    // Call this before the call that opens the box: a zero timer fires only once an event loop
    // runs, and here that is the loop the blocking call starts. The action is copied into the
    // timer, but what it captures by reference must still exist then. It also has to end the box,
    // or the blocking call does not return.
    QTimer::singleShot(0, [action] {
        auto* box = qobject_cast<WZMessageBoxQt*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda. The test body goes on, so tests that need
        // proof that their action ran keep a flag or value of their own.
        ASSERT_NE(box, nullptr);
        // Shortcuts and keyboard focus work only in the active window, so the box is activated
        // before the action sends it keys.
        QApplication::setActiveWindow(box);
        action(box);
    });
}

// Finds a button by its shown text, so a test need not know which slot the key went to. Returns
// null when no usable button has that label; callers assert on it before use.
QPushButton* button_labelled(WZMessageBoxQt* box, const QString& label)
{
    for (QPushButton* button : box->form().button) {
        // A button whose key is empty is hidden through its group and is not itself marked hidden,
        // so isHidden() alone would let it pass. isVisibleTo(box) also looks at the parents
        // between the button and the box.
        if (button->text() == label && !button->isHidden() && button->isVisibleTo(box))
            return button;
    }
    return nullptr;
}

// What a receiver's member functions were given.
class Receiver : public QObject
{
public:
    // The class does without Q_OBJECT because the template forms are given pointers to member
    // functions, not slot names. Each handler adds to the answers and overwrites the id, list or
    // key, so that field holds what came last.
    void on_id(std::string result, WZId id)
    {
        answers.push_back(result);
        this->id = id;
    }
    void on_ids(std::string result, WZIdList ids)
    {
        answers.push_back(result);
        this->ids = ids;
    }
    void on_key(std::string result, std::string key)
    {
        answers.push_back(result);
        this->key = key;
    }
    void on_answer(std::string result) { answers.push_back(result); }
    // Answers are kept in the order they arrive, so the size also tells how many deliveries there
    // have been. The tests use that to prove that an answer was still queued, or that none came.
    std::vector<std::string> answers;
    WZId id;
    WZIdList ids;
    std::string key;
};

} // namespace

TEST_F(MessageBoxTest, EveryKeyTokenShapesItsButton)
{
    // The rows together show when an empty preset takes the key: when it is marked Escape, or when
    // it lacks the Default mark. Ok and Yes have Default alone and leave the preset empty; the
    // built key has both Default and Escape and fills it. A key without a label never does.
    const struct
    {
        const char* name;
        std::string key;
        bool shown;
        const char* label;
        bool isDefault;
        // Compared as the text QKeySequence gives back, so a shortcut written "s" in the key is
        // expected as "S".
        const char* shortcut;
        const char* tooltip;
        bool preset; // an empty preset answer becomes this key
    } rows[] = {
        {"Ok is a default button without a shortcut", WZMessageBox::C_Ok, true, "Ok", true, "", "", false},
        {"Cancel answers Esc and is the preset", WZMessageBox::C_Cancel, true, "Cancel", false, "Esc", "", true},
        {"No's own shortcut replaces Esc, still the preset", WZMessageBox::C_No, true, "No", false, "N", "", true},
        {"Yes is default with the shortcut y", WZMessageBox::C_Yes, true, "Yes", true, "Y", "", false},
        {"a tool tip alone", "Keep#Tooltip:Keep the file", true, "Keep", false, "", "Keep the file", true},
        {"an unknown mark changes nothing", "Go#Bold", true, "Go", false, "", "", true},
        {"a trailing separator is dropped", "Ok#", true, "Ok", false, "", "", true},
        {"marks are case-sensitive", "Go#default#escape", true, "Go", false, "", "", true},
        {"a shortcut with modifiers", "Save#Shortcut:Ctrl+S", true, "Save", false, "Ctrl+S", "", true},
        {"an unreadable shortcut leaves none", "Save#Shortcut:Ctrl+Nothing", true, "Save", false, "", "", true},
        {"a built key with everything", WZMessageBoxQt::construct_key("Ok", true, true, "Done", "s"), true, "Ok", true,
         "S", "Done", true},
        {"an empty key hides its button", "", false, "", false, "", "", false},
        {"a key without a label hides its button", "#Default", false, "", false, "", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The frame owns the group and the group owns the button, so both go at the end of each
        // turn. The frame is never shown, which is why the checks below use isHidden():
        // isVisible() would be false for every row.
        QWidget frame;
        auto* group = new QWidget(&frame);
        QPushButton& button = *new QPushButton("Before", group);
        // Starts empty for each row, because setup_button fills it by reference and a value left
        // from the row before would hide whether this key sets it.
        std::string preset;
        WZMessageBoxQt::setup_button(button, group, row.key, preset);
        EXPECT_EQ(!group->isHidden(), row.shown);
        EXPECT_FALSE(button.isHidden()); // the group goes, not the button
        // The preset is the whole key as given, not its label: "Ok#" shows the label "Ok" but is
        // kept as "Ok#".
        EXPECT_EQ(preset, row.preset ? row.key : "");
        if (!row.shown)
            continue;
        EXPECT_EQ(button.text(), row.label);
        EXPECT_EQ(button.isDefault(), row.isDefault);
        EXPECT_EQ(button.shortcut().toString(), row.shortcut);
        EXPECT_EQ(button.toolTip(), row.tooltip);
    }
    // Without a group the button itself is hidden.
    QWidget frame;
    QPushButton& alone = *new QPushButton(&frame);
    std::string preset;
    WZMessageBoxQt::setup_button(alone, nullptr, "", preset);
    EXPECT_TRUE(alone.isHidden());
}

// The tokens follow the label as Default, Escape, Tooltip, Shortcut. A false flag or an empty text
// leaves its token out together with the separator, so a label with nothing else stays bare, as
// "Go" does.
TEST_F(MessageBoxTest, ConstructKeyWritesTheTokensInTheirOrder)
{
    EXPECT_EQ(WZMessageBoxQt::construct_key("Go", false, false, "", "g"), "Go#Shortcut:g");
    EXPECT_EQ(WZMessageBoxQt::construct_key("Ok", true, true, "Tip", "s"), "Ok#Default#Escape#Tooltip:Tip#Shortcut:s");
    EXPECT_EQ(WZMessageBoxQt::construct_key("Go", false, false, "", ""), "Go");
    EXPECT_EQ(WZMessageBox::C_KeySeparator, "#");
}

TEST_F(MessageBoxTest, ThePresetAnswerFollowsTheBoxsRule)
{
    // The place of a key matters as well as its marks. Save is the preset as the first key, yet as
    // the second, behind an empty first one, it is passed over for Quit. An Escape key beats both,
    // and of two Escape keys the later one stays.
    const struct
    {
        const char* name;
        std::string b1, b2, b3, b4;
        std::string preset;
    } rows[] = {
        {"the Escape key wins over the first", WZMessageBox::C_Yes, WZMessageBox::C_No, "", "", WZMessageBox::C_No},
        {"the last Escape key wins", "A#Escape", "B#Escape", "", "", "B#Escape"},
        {"without Escape the first key", WZMessageBox::C_Save, WZMessageBox::C_Quit, "", "", WZMessageBox::C_Save},
        {"an empty first key gives the first later key without Default", "", WZMessageBox::C_Save, WZMessageBox::C_Quit,
         "", WZMessageBox::C_Quit},
        {"no key at all", "", "", "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZMessageBoxQt box(WZIdList(), "", "T", "M", "", row.b1, row.b2, row.b3, row.b4, QIcon(), nullptr);
        // The box is neither shown nor pressed, so the result read here is purely what the
        // constructor chose from the four keys.
        EXPECT_EQ(box.get_result(), row.preset);
    }
}

TEST_F(MessageBoxTest, KeysAnswerAYesNoQuestionWithTheWholeKey)
{
    // Each row runs twice: first with a receiver, which hears only of a pressed button, then in
    // the blocking form, which always returns something. Esc is where they differ: No's own
    // shortcut N has replaced Esc, so Esc presses no button, the receiver hears nothing, and the
    // blocking form returns the preset No.
    const struct
    {
        const char* name;
        Qt::Key key;
        std::string answer; // empty: nothing answered
        std::string returned;
    } rows[] = {
        {"Return presses the default Yes", Qt::Key_Return, WZMessageBox::C_Yes, WZMessageBox::C_Yes},
        {"Y presses Yes", Qt::Key_Y, WZMessageBox::C_Yes, WZMessageBox::C_Yes},
        {"N presses No", Qt::Key_N, WZMessageBox::C_No, WZMessageBox::C_No},
        {"Esc answers nothing and leaves the preset No", Qt::Key_Escape, "", WZMessageBox::C_No},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Receiver receiver;
        bool yesRightOfNo = false;
        when_shown([&](WZMessageBoxQt* box) {
            QPushButton* yes = button_labelled(box, "Yes");
            QPushButton* no = button_labelled(box, "No");
            ASSERT_NE(yes, nullptr);
            ASSERT_NE(no, nullptr);
            // The buttons sit in parents of their own, so their x positions can be compared only
            // after both are mapped to the box. Yes, though given first, is expected to the right
            // of No.
            yesRightOfNo = yes->mapTo(box, QPoint()).x() > no->mapTo(box, QPoint()).x();
            QTest::keyClick(box, row.key);
        });
        WZMessageBoxQt::question(&receiver, &Receiver::on_answer, "Title", "Go on?", WZMessageBox::C_Yes,
                                 WZMessageBox::C_No, nullptr);
        EXPECT_TRUE(receiver.answers.empty()); // queued behind the box
        // The answer waits in the event queue after the box has closed; the receiver gets it only
        // when events are processed again.
        QCoreApplication::processEvents();
        EXPECT_EQ(receiver.answers,
                  row.answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.answer});
        EXPECT_TRUE(yesRightOfNo);

        when_shown([&](WZMessageBoxQt* box) { QTest::keyClick(box, row.key); });
        EXPECT_EQ(WZMessageBoxQt::question("Title", "Go on?", WZMessageBox::C_Yes, WZMessageBox::C_No, nullptr),
                  row.returned);
    }
}

TEST_F(MessageBoxTest, TheCloseControlAnswersNothingAndAnEscapeButtonAnswersEsc)
{
    // Both boxes below answer to the same receiver, so the single Cancel expected at the end
    // proves two things: closing the first box sent nothing, and Esc in the second pressed Cancel,
    // whose shortcut is Esc.
    Receiver receiver;
    when_shown([](WZMessageBoxQt* box) { box->close(); });
    WZMessageBoxQt::question(&receiver, &Receiver::on_answer, "T", "?", WZMessageBox::C_Ok, WZMessageBox::C_Cancel,
                             nullptr);
    when_shown([](WZMessageBoxQt* box) { QTest::keyClick(box, Qt::Key_Escape); });
    WZMessageBoxQt::question(&receiver, &Receiver::on_answer, "T", "?", WZMessageBox::C_Ok, WZMessageBox::C_Cancel,
                             nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.answers, std::vector<std::string>{WZMessageBox::C_Cancel});
    // The blocking form returns the preset answer.
    when_shown([](WZMessageBoxQt* box) { box->close(); });
    // No is marked as the Escape answer, so closing the box returns it even though Yes is the
    // first key and the default.
    EXPECT_EQ(WZMessageBoxQt::question("T", "?", WZMessageBox::C_Yes, WZMessageBox::C_No, nullptr), WZMessageBox::C_No);
}

TEST_F(MessageBoxTest, ThreeKeysWithAnEmptyFirstPresetTheLaterOneWithoutDefault)
{
    QString title;
    QStringList shown;
    when_shown([&](WZMessageBoxQt* box) {
        title = box->windowTitle();
        // Walks the button slots in key order. The empty first key leaves its slot hidden, so Save
        // and Quit are listed without a gap.
        for (QPushButton* button : box->form().button) {
            if (button->isVisibleTo(box))
                shown << button->text();
        }
        box->close();
    });
    // The box is closed without a press, so the value returned is the preset. Save is passed over
    // because it has the Default mark, and Quit is taken.
    EXPECT_EQ(WZMessageBoxQt::question("Open", "Which?", "", WZMessageBox::C_Save, WZMessageBox::C_Quit, nullptr),
              WZMessageBox::C_Quit);
    EXPECT_EQ(title, "Open");
    EXPECT_EQ(shown, (QStringList{"Save", "Quit"}));
}

TEST_F(MessageBoxTest, DetailsShowAndHideWithoutAnswering)
{
    WZMessageBoxQt box(WZIdList(), "k", "T", "Message", "the details", WZMessageBox::C_Ok, WZMessageBox::C_Details, "",
                       "", QIcon(), nullptr);
    // Set up before the first click, so that it would catch an answer sent by either press of the
    // Details button.
    QSignalSpy answered(&box, &WZMessageBoxQt::sig_complete_key);
    box.show();
    QTextBrowser* details = box.form().detailsField;
    EXPECT_FALSE(details->isVisible());
    // Slot 1 holds the second key, Details. The same button is pressed twice, first to show the
    // field and then to hide it.
    QPushButton* toggle = box.form().button[1];
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(details->minimumHeight(), 200);
    EXPECT_EQ(details->maximumHeight(), 300);
    EXPECT_EQ(details->toPlainText(), "the details");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(details->isVisible());
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(answered.count(), 0);
    // Closed now, the box keeps the Details key as its answer.
    box.reject();
    EXPECT_EQ(box.get_result(), WZMessageBox::C_Details);
}

TEST_F(MessageBoxTest, TheAnswerSignalsCarryTheIdsAndKeyUnchanged)
{
    WZIdList two;
    two.add(WZId(4, 1, 2));
    two.add(WZId(9, 3, 2));
    WZIdList one;
    one.add(WZId(7, 2, 1));
    // The id signal depends on the number of ids in the list: exactly one id gives it in addition
    // to the list signal, while none or two give the list signal alone. The key signal comes in
    // each case.
    const struct
    {
        const char* name;
        WZIdList ids;
        int idSignals;
    } rows[] = {
        {"one id also gives the id signal", one, 1},
        {"two ids give only the list", two, 0},
        {"no ids give only the list", WZIdList(), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZMessageBoxQt box(row.ids, "the key", "T", "M", "", WZMessageBox::C_Yes, WZMessageBox::C_No, "", "", QIcon(),
                           nullptr);
        QSignalSpy idSpy(&box, &WZMessageBoxQt::sig_complete_id);
        QSignalSpy listSpy(&box, &WZMessageBoxQt::sig_complete_idlist);
        QSignalSpy keySpy(&box, &WZMessageBoxQt::sig_complete_key);
        box.show();
        QTest::mouseClick(box.form().button[1], Qt::LeftButton);
        EXPECT_FALSE(box.isVisible());
        // The dialog code is 1, QDialog::Accepted, although the button pressed was No. The code
        // only says that a button answered; which one is told by the key in the signals.
        EXPECT_EQ(box.result(), 1);
        // The counts are asserted, not just expected, because the lines after them index into the
        // spies and would read past the end of an empty one.
        ASSERT_EQ(idSpy.count(), row.idSignals);
        if (row.idSignals == 1) {
            EXPECT_EQ(idSpy[0][1].value<WZId>(), WZId(7, 2, 1));
        }
        ASSERT_EQ(listSpy.count(), 1);
        EXPECT_EQ(listSpy[0][1].value<WZIdList>(), row.ids);
        ASSERT_EQ(keySpy.count(), 1);
        EXPECT_EQ(keySpy[0][0].value<std::string>(), WZMessageBox::C_No);
        EXPECT_EQ(keySpy[0][1].value<std::string>(), "the key");
    }
}

TEST_F(MessageBoxTest, TemplateFormsAnswerTheirReceiverAfterTheBoxHasClosed)
{
    Receiver receiver;
    WZIdList ids;
    ids.add(WZId(3, 4, 5));
    ids.add(WZId(6, 7, 8));
    // The timer behind this fires once, so it has to be armed again before each box. It presses
    // the second button, which gives No, No and Quit for the three calls.
    const auto press_second = [] {
        when_shown([](WZMessageBoxQt* box) { QTest::mouseClick(box->form().button[1], Qt::LeftButton); });
    };
    // Each answer is still queued when the call returns.
    press_second();
    WZMessageBoxQt::question(WZId(1, 2, 3), &receiver, &Receiver::on_id, "T", "M", WZMessageBox::C_Yes,
                             WZMessageBox::C_No, nullptr);
    // The counts after the three calls are 0, 1 and 2: each time the answer just given is missing
    // until processEvents() delivers it, while the earlier ones have arrived.
    EXPECT_EQ(receiver.answers.size(), 0u);
    QCoreApplication::processEvents();
    press_second();
    WZMessageBoxQt::question(ids, &receiver, &Receiver::on_ids, "T", "M", WZMessageBox::C_Yes, WZMessageBox::C_No,
                             nullptr);
    EXPECT_EQ(receiver.answers.size(), 1u);
    QCoreApplication::processEvents();
    press_second();
    WZMessageBoxQt::start(std::string("the key"), &receiver, &Receiver::on_key, "T", "M", "", WZMessageBox::C_Delete,
                          WZMessageBox::C_Quit, "", "", QIcon(), nullptr);
    EXPECT_EQ(receiver.answers.size(), 2u);
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.answers,
              (std::vector<std::string>{WZMessageBox::C_No, WZMessageBox::C_No, WZMessageBox::C_Quit}));
    EXPECT_EQ(receiver.id, WZId(1, 2, 3));
    EXPECT_EQ(receiver.ids, ids);
    EXPECT_EQ(receiver.key, "the key");
}

TEST_F(MessageBoxTest, InformationShowsOneOkInTheMiddle)
{
    Receiver receiver;
    bool centred = false;
    int shown = 0;
    when_shown([&](WZMessageBoxQt* box) {
        for (QPushButton* button : box->form().button)
            shown += button->isVisibleTo(box) ? 1 : 0;
        QPushButton* ok = button_labelled(box, "Ok");
        ASSERT_NE(ok, nullptr);
        // The middle of the button in box coordinates, half its width added to its left edge. The
        // check allows 2 px either way, since halving odd widths rounds down.
        const int middle = ok->mapTo(box, QPoint()).x() + ok->width() / 2;
        centred = std::abs(middle - box->width() / 2) <= 2;
        QTest::keyClick(box, Qt::Key_Return);
    });
    WZMessageBoxQt::information(&receiver, &Receiver::on_answer, "Note", "Saved.", nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(centred);
    EXPECT_EQ(receiver.answers, std::vector<std::string>{WZMessageBox::C_Ok});

    when_shown([](WZMessageBoxQt* box) { QTest::keyClick(box, Qt::Key_Return); });
    WZMessageBoxQt::information("Note", "Saved.", nullptr); // returns once closed
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MessageBoxTest, TheTouchBoxStacksItsButtonsAndGoesAfterAnAnswer)
{
    QWidget window;
    window.resize(400, 600);
    window.show();
    WZIdList ids;
    ids.add(WZId(5, -1, -1));
    // show_over returns while the box is still open, and the box deletes itself after an answer.
    // The QPointer turns null at that moment, which is what the end of the test looks at.
    QPointer<WZMessageBoxMQt> box = WZMessageBoxMQt::show_over(ids, "k", "Go on?", "", WZMessageBox::C_Yes,
                                                               WZMessageBox::C_No, "", "", QIcon(), &window);
    QSignalSpy idSpy(box.data(), &WZMessageBoxMQt::sig_complete_id);
    QSignalSpy keySpy(box.data(), &WZMessageBoxMQt::sig_complete_key);
    // The box covers the window, as the window is once fitted to the
    // screen (600 high with its frame is more than the screen's 600).
    EXPECT_EQ(box->geometry(), window.rect());
    EXPECT_EQ(box->width(), 400);
    QPushButton* yes = box->form().button[0];
    QPushButton* no = box->form().button[1];
    EXPECT_EQ(yes->text(), "Yes");
    EXPECT_EQ(no->text(), "No");
    // A smaller y is higher up, so Yes, the first key, stands above No. In the desktop box the two
    // stand side by side.
    EXPECT_LT(yes->mapTo(box, QPoint()).y(), no->mapTo(box, QPoint()).y());
    EXPECT_FALSE(box->form().button[2]->isVisible());
    QTest::mouseClick(no, Qt::LeftButton);
    ASSERT_EQ(keySpy.count(), 1);
    EXPECT_EQ(keySpy[0][0].value<std::string>(), WZMessageBox::C_No);
    EXPECT_EQ(keySpy[0][1].value<std::string>(), "k");
    ASSERT_EQ(idSpy.count(), 1);
    EXPECT_EQ(idSpy[0][1].value<WZId>(), WZId(5, -1, -1));
    // Deferred deletions are sent by name here, because processEvents() does not carry out a
    // deleteLater() that was called outside a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST_F(MessageBoxTest, TheTouchBoxsDetailsButtonTogglesWithoutAnswering)
{
    QWidget window;
    window.show();
    // Details is the first key here, so slot 0 is the toggle. Pressing it twice must neither send
    // a key signal nor close the box.
    QPointer<WZMessageBoxMQt> box = WZMessageBoxMQt::show_over(WZIdList(), "", "M", "more", WZMessageBox::C_Details,
                                                               WZMessageBox::C_Ok, "", "", QIcon(), &window);
    QSignalSpy keySpy(box.data(), &WZMessageBoxMQt::sig_complete_key);
    QTest::mouseClick(box->form().button[0], Qt::LeftButton);
    EXPECT_TRUE(box->form().detailsField->isVisible());
    QTest::mouseClick(box->form().button[0], Qt::LeftButton);
    EXPECT_FALSE(box->form().detailsField->isVisible());
    EXPECT_EQ(keySpy.count(), 0);
    EXPECT_TRUE(box->isVisible());
    // No answer was given, so the box has not removed itself. The test deletes it while the window
    // under it still exists.
    delete box.data();
}

TEST_F(MessageBoxTest, TheTouchBoxsBlockingQuestionWaitsForTheClick)
{
    QWidget window;
    window.show();
    // The touch box is looked up as a child of the window. when_shown() would not find it, as that
    // casts the active modal widget to the desktop box's type. The timer must be armed before
    // start(), which does not return until the click.
    QTimer::singleShot(0, [&window] {
        auto* box = window.findChild<WZMessageBoxMQt*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->form().button[0], Qt::LeftButton);
    });
    EXPECT_EQ(WZMessageBoxMQt::start("Go on?", "", WZMessageBox::C_Yes, WZMessageBox::C_No, "", "", QIcon(), &window),
              WZMessageBox::C_Yes);
    // By the time start() returns, the window must no longer have the box among its children; no
    // further event processing is needed.
    EXPECT_EQ(window.findChild<WZMessageBoxMQt*>(), nullptr);
}

// Return and keypad Enter press the button the box frames: the one drawn
// as its default, which has the keys. A box opens framing its button marked
// Default; without one, its preset answer (the Escape button: Cancel in the
// notification's box, which offers Go, Dismiss, Snooze and Cancel). Tab
// moves the frame, and Return then presses the button now framed. The keys
// go where the window system sends them: to the focused widget.
TEST_F(MessageBoxTest, ReturnPressesTheFramedButton)
{
    // These three keys have neither the Default nor the Escape mark, so in the notification rows
    // the box has no default of its own and opens framing its preset, Cancel.
    const std::string go = WZMessageBoxQt::construct_key("Go", false, false, "", "g");
    const std::string dismiss = WZMessageBoxQt::construct_key("Dismiss", false, false, "", "d");
    const std::string snooze = WZMessageBoxQt::construct_key("Snooze", false, false, "", "s");
    const struct
    {
        const char* name;
        std::string keys[4];
        const char* framed; // the label framed as the box opens
        // Tab goes from Cancel back towards the first key: two Tabs reach Dismiss and three reach
        // Go. In the yes or no box a single Tab goes from Yes to No.
        int tabs;           // Tabs before the key
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* pressed; // the label of the button the key presses
    } rows[] = {
        {"notification, Return",
         {go, dismiss, snooze, WZMessageBox::C_Cancel},
         "Cancel",
         0,
         Qt::Key_Return,
         Qt::NoModifier,
         "Cancel"},
        {"notification, keypad Enter",
         {go, dismiss, snooze, WZMessageBox::C_Cancel},
         "Cancel",
         0,
         Qt::Key_Enter,
         Qt::KeypadModifier,
         "Cancel"},
        {"notification, Tab twice to Dismiss, Return",
         {go, dismiss, snooze, WZMessageBox::C_Cancel},
         "Cancel",
         2,
         Qt::Key_Return,
         Qt::NoModifier,
         "Dismiss"},
        {"notification, Tab three times to Go, keypad Enter",
         {go, dismiss, snooze, WZMessageBox::C_Cancel},
         "Cancel",
         3,
         Qt::Key_Enter,
         Qt::KeypadModifier,
         "Go"},
        {"yes or no, Return",
         {WZMessageBox::C_Yes, WZMessageBox::C_No, "", ""},
         "Yes",
         0,
         Qt::Key_Return,
         Qt::NoModifier,
         "Yes"},
        {"yes or no, Tab to No, Return",
         {WZMessageBox::C_Yes, WZMessageBox::C_No, "", ""},
         "Yes",
         1,
         Qt::Key_Return,
         Qt::NoModifier,
         "No"},
        {"ok or cancel, keypad Enter",
         {WZMessageBox::C_Ok, WZMessageBox::C_Cancel, "", ""},
         "Ok",
         0,
         Qt::Key_Enter,
         Qt::KeypadModifier,
         "Ok"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string framedOnOpen;
        std::string framedOnKey;
        when_shown([&](WZMessageBoxQt* box) {
            // A button counts as framed only if it is visible, is the default and has the focus,
            // all at once. If the default mark and the focus are on different buttons the result
            // is empty, which matches no row.
            const auto framed = [&] {
                std::string label;
                for (QPushButton* button : box->form().button)
                    if (button->isVisible() && button->isDefault() && button->hasFocus())
                        label += button->text().toStdString();
                return label;
            };
            framedOnOpen = framed();
            // The focused widget is asked for again on each turn, since every Tab moves the focus
            // and the next key has to go to the new one.
            for (int i = 0; i < row.tabs; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            framedOnKey = framed();
            QTest::keyClick(QApplication::focusWidget(), row.key, row.modifiers);
            // A box that is still open is closed here, or question() would not return. The failure
            // is recorded first because closing returns the preset: in the rows that expect
            // Cancel, the comparison below would pass even though the key did nothing.
            if (box->isVisible()) {
                ADD_FAILURE() << "the key answered nothing";
                box->close();
            }
        });
        std::string pressed;
        // Turns the expected label into its whole key, which is what question() returns. rfind at
        // position 0 tests only the start of the key, and the added "#" keeps a label from
        // matching a longer one that begins with it.
        for (const std::string& key : row.keys)
            if (key.rfind(std::string(row.pressed) + "#", 0) == 0)
                pressed = key;
        // An empty result would mean that the row names a button its own keys do not contain, so
        // the row itself would be wrong.
        ASSERT_FALSE(pressed.empty());
        EXPECT_EQ(WZMessageBoxQt::question("Notification", "Reminder: 10:00 Maths Session", row.keys[0], row.keys[1],
                                           row.keys[2], row.keys[3], nullptr),
                  pressed);
        EXPECT_EQ(framedOnOpen, row.framed);
        EXPECT_EQ(framedOnKey, row.pressed) << "the button pressed is the one framed";
    }
}

namespace {

// Opens boxes of every shape the program shows (a one-line question of the
// length of its own, a notice with two full paths on lines of their own,
// four buttons, a name without a place to break) on the screen the process
// has, and checks that each fits it as it is shown (boxfit.h).
void expect_every_box_fits(const QSize& screen)
{
    const QScreen* shownOn = QGuiApplication::primaryScreen();
    ASSERT_NE(nullptr, shownOn);
    // The size is in Qt's pixels, so it also shows that the scale a test asked for is in force.
    // With another screen the fit checks would prove nothing about the size named, so the helper
    // stops here.
    ASSERT_EQ(screen, shownOn->geometry().size()) << "the screen of this test";
    const std::string folder = "/home/someone/.local/share/WazeloMaths/snapshots/";
    const std::string snapshot = folder + "maths.zavozar-2026-12-12-09-00-00.bkp";
    const std::string kept = folder + "maths.zavozar-2026-12-12-09-05-31.bkc";
    const std::string document = "/home/someone/Documents/WazeloMaths/the twins' maths for the holidays.zavozar";
    // Each row strains the layout in its own way: width, long paths, lines broken by hand, a full
    // row of buttons, and 400 letters without a space, which wrapping at words cannot split. An
    // empty key leaves its button out.
    const struct
    {
        const char* name;
        std::string title;
        std::string message;
        std::string keys[4];
    } boxes[] = {
        {"a one-line question",
         "Restore Snapshot",
         "Restore the snapshot of 2026-12-12 09:00:00? The document as it is now stays in this list.",
         {"Restore#Default", WZMessageBox::C_Cancel, "", ""}},
        {"a path in a one-line question",
         "Load File",
         document + " is locked by another user.  Do you want to:",
         {WZMessageBox::C_Quit, "Open Anyway#Default", "Try Again", ""}},
        {"two full paths on lines of their own",
         "Restore Complete",
         "Snapshot " + snapshot + " restored.\nA copy of the file from before the restore has been saved at\n" + kept
             + "\nin the snapshots directory; Restore Snapshot lists it first, to take this restore back.",
         {WZMessageBox::C_Ok, "", "", ""}},
        {"four buttons",
         "Load File",
         "Could not find or access " + document + ". Do you want to:",
         {"Find It", "Create New", "Previous", WZMessageBox::C_Quit}},
        {"a name with no place to break",
         "Delete Exercise",
         "Are you sure you want to delete " + std::string(400, 'w') + "?",
         {WZMessageBox::C_Yes, WZMessageBox::C_No, "", ""}},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.name);
        // The fit is checked inside the timer's action. Without this flag, a box that was never
        // found would count as one that fits.
        bool seen = false;
        when_shown([&](WZMessageBoxQt* shown) {
            seen = true;
            // Lets pending layout and resize events run first, so the box is measured as it
            // finally stands.
            QCoreApplication::processEvents();
            guitest::expect_box_fits(*shown);
            shown->reject();
        });
        // The answer is of no interest here, since the action rejects the box once it has been
        // measured.
        WZMessageBoxQt::question(box.title, box.message, box.keys[0], box.keys[1], box.keys[2], box.keys[3], nullptr);
        EXPECT_TRUE(seen);
    }
}

} // namespace

// The offscreen screen is 800 x 600.
TEST_F(MessageBoxTest, EveryBoxFitsAScreenOf800By600)
{
    expect_every_box_fits(QSize(800, 600));
}

// At 200 %, 800 x 600 leaves 400 x 300 of Qt's pixels.
TEST_F(MessageBoxTest, EveryBoxFitsAScreenOf800By600AtTwiceTheScale)
{
    // When runs_at_scale() answers false, the test ends without opening a box in this process, as
    // the screen here does not have the size wanted below.
    if (!wztest::runs_at_scale("2"))
        return;
    expect_every_box_fits(QSize(400, 300));
}

// At a scale of 0.78125 the 800 x 600 screen is 1024 x 768 of Qt's pixels,
// with type of the size it has at 100 %: a 1024 x 768 screen.
TEST_F(MessageBoxTest, EveryBoxFitsAScreenOf1024By768)
{
    if (!wztest::runs_at_scale("0.78125"))
        return;
    // 800 / 0.78125 is 1024 and 600 / 0.78125 is 768. The helper compares this with the real
    // screen before it opens the first box.
    expect_every_box_fits(QSize(1024, 768));
}
