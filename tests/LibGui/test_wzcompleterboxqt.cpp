// The type-ahead chooser, opened directly (the desktop never opens it).
//   List:    a typed fragment lists the choices containing it, any letter
//            case, in their order; show-all lists all; blank lists none.
//   Answers: exactly one per box, then it closes: a row its choice, Ok the
//            typed text, Cancel (and closing the window) the opening text;
//            Esc and Ctrl+Return in the field act as Cancel and Ok; a line
//            edit takes the answer through its slot by name.
#include "LibCore/error/wzerror.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzcompleterboxqt.h"
#include "LibGui/qt/wzlabelqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibGui/answerrecorder.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTreeWidgetItem>

#include <functional>
#include <string>
#include <vector>

namespace {

// Opens the chooser over a recorder object and checks what it lists and which answer reaches the
// receiver. A box takes its choices from a completer, narrows them by the text in its field, and
// hands the final text to a slot named by a string. start() returns a status rather than the box,
// so open() looks the new one up among the top-level widgets. An answered box deletes itself, so
// the tests watch it through a QPointer.
class CompleterBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        m_completer.set_choices({"Apple", "pineapple", "Banana", "APPLET", "grape"});
    }

    // The box just opened over m_answers with the text.
    WZCompleterBoxQt* open(const std::string& text)
    {
        // Kept in a variable because topLevelWidgets() returns a fresh list per call, and both
        // iterators must come from the same one. The snapshot lets the loop tell the new box from
        // an earlier one.
        const QWidgetList widgets = QApplication::topLevelWidgets();
        const QSet<QWidget*> before(widgets.begin(), widgets.end());
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
        // leading 1 is the mark Qt's SLOT() macro puts before a slot's signature.
        EXPECT_EQ(WZCompleterBoxQt::start("Fruit", text, m_completer, "1chosen( const string& )", &m_answers),
                  WZErrC_ok);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<WZCompleterBoxQt*>(widget); box && !before.contains(widget))
                return box;
        return nullptr;
    }

    WZCompleterQt m_completer;
    guitest::AnswerRecorder m_answers;
};

} // namespace

TEST_F(CompleterBox, ATypedFragmentListsTheChoicesContainingIt)
{
    const struct
    {
        const char* name;
        bool showAll;
        // The fragment aPp matches pineapple in the middle, while grape has ap but not app and is
        // left out.
        std::string typed;
        std::vector<std::string> expect;
    } cases[] = {
        {"a fragment in any letter case, in the choices' order", false, "aPp", {"Apple", "pineapple", "APPLET"}},
        {"nothing typed lists nothing", false, "", {}},
        {"one space lists nothing", false, " ", {}},
        {"no match lists nothing", false, "kiwi", {}},
        {"show-all lists every choice whatever is typed",
         true,
         "kiwi",
         {"Apple", "pineapple", "Banana", "APPLET", "grape"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's completer is reused, so each case sets the flag anew.
        m_completer.set_showall(c.showAll);
        // No receiver or slot is needed, as this test gives no answer.
        WZCompleterBoxQt box("", "", m_completer, "", nullptr);
        QTest::keyClicks(box.textField, QString::fromStdString(c.typed));
        EXPECT_EQ(box.get_choices(), c.expect);
        // The rows are read apart from get_choices(), so a list out of step with the choices is
        // caught.
        std::vector<std::string> rows;
        for (int i = 0; i < box.list->topLevelItemCount(); ++i)
            rows.push_back(box.list->topLevelItem(i)->text(0).toStdString());
        EXPECT_EQ(rows, c.expect);
    }
}

TEST_F(CompleterBox, EachWayOfAnsweringSendsOneAnswerAndCloses)
{
    const struct
    {
        const char* name;
        std::string opening;
        std::function<void(WZCompleterBoxQt&)> act;
        std::string expect;
    } cases[] = {
        {"the third row answers the third choice", "",
         [](WZCompleterBoxQt& box) {
             QTest::keyClicks(box.textField, "a");
             // All five choices contain an a, so row 2, counted from 0, is Banana.
             QTreeWidgetItem* third = box.list->topLevelItem(2);
             // Qt item views take mouse events on their viewport, and visualItemRect() is in
             // viewport coordinates.
             QTest::mouseClick(box.list->viewport(), Qt::LeftButton, {}, box.list->visualItemRect(third).center());
         },
         "Banana"},
        {"Ok answers the typed text that matches no choice", "",
         [](WZCompleterBoxQt& box) {
             QTest::keyClicks(box.textField, "kiwi");
             box.buttonBox->find_button("Ok")->click();
         },
         "kiwi"},
        {"Cancel answers the opening text after editing", "Ban",
         [](WZCompleterBoxQt& box) {
             QTest::keyClicks(box.textField, "quet");
             box.buttonBox->find_button("Cancel")->click();
         },
         "Ban"},
        {"Esc in the field acts as Cancel", "Ban",
         [](WZCompleterBoxQt& box) {
             QTest::keyClicks(box.textField, "quet");
             QTest::keyClick(box.textField, Qt::Key_Escape);
         },
         "Ban"},
        {"Ctrl+Return in the field acts as Ok", "Ban",
         [](WZCompleterBoxQt& box) {
             // End puts the cursor behind Ban and drops a selection, so the letters append to give
             // Banquet. The Cancel cases can do without it, as their edited text is thrown away.
             QTest::keyClick(box.textField, Qt::Key_End);
             QTest::keyClicks(box.textField, "quet");
             QTest::keyClick(box.textField, Qt::Key_Return, Qt::ControlModifier);
         },
         "Banquet"},
        {"closing the window answers as Cancel", "Ban",
         [](WZCompleterBoxQt& box) {
             QTest::keyClicks(box.textField, "quet");
             box.close();
         },
         "Ban"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the cases, and its whole list is compared below.
        m_answers.received.clear();
        WZCompleterBoxQt* box = open(c.opening);
        ASSERT_NE(box, nullptr);
        // The action may end the box's life, so the raw pointer is used after it only when this
        // guard is still set.
        QPointer<WZCompleterBoxQt> alive(box);
        QApplication::setActiveWindow(box);
        box->textField->setFocus();
        c.act(*box);
        // A second press behind the first answers nothing more.
        if (alive)
            box->ok_pressed();
        // A second answer from the extra ok_pressed() would make the list longer than one.
        EXPECT_EQ(m_answers.received, std::vector<std::string>{c.expect});
        // Deferred deletes wait for an event loop and none is running here, so they are sent by
        // hand; the null receiver covers every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << "the box closes and deletes itself";
    }
}

TEST_F(CompleterBox, ALineEditTakesTheAnswerThroughItsSlot)
{
    WZLineEditQt field;
    field.get_completer()->set_choices({"Apple", "Banana"});
    QPointer<WZCompleterBoxQt> box;
    // The receiver is the line edit itself. The box opens with Ban, so Banana is listed without
    // typing.
    ASSERT_EQ(WZCompleterBoxQt::start("", "Ban", *field.get_completer(), "1completer_chosen( const string& )", &field),
              WZErrC_ok);
    // There is no snapshot of earlier windows here, so visibility picks out the box.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<WZCompleterBoxQt*>(widget); found && found->isVisible())
            box = found;
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->titleLabel->isHidden()) << "an empty title hides the label";
    EXPECT_EQ(box->get_choices(), std::vector<std::string>{"Banana"});
    // Nothing else in the test writes to the field, so finding Ban there shows that the slot was
    // called.
    box->list_selected(); // no row chosen: the typed text
    EXPECT_EQ(field.get_text(), "Ban");
}

TEST_F(CompleterBox, ASlotThatCannotBeConnectedOpensNoBox)
{
    // Has to exist before start(), so that it sees the failed connection.
    wztest::BrokenBindingsExpected broken;
    const int value = WZCompleterBoxQt::start("", "", m_completer, "1no_such_slot( const string& )", &m_answers);
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_EQ(broken.seen(), 1);
    // A hidden box would pass; the rule is that none is on screen.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<WZCompleterBoxQt*>(widget) != nullptr && widget->isVisible());
    // Drops the recorded warning so that later tests do not meet it.
    get_wzerror()->clear_all();
}
