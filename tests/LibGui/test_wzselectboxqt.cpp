// The select box, offscreen: every way out sends one answer, the chosen
// text as passed in or "", and start returns WZErrC_ok either way.
//   List mode:  a click sends its row's text, and so do Return and keypad
//               Enter on the current row (the first, drawn current, when the
//               list opens with the keys); Close, Escape and the window's
//               close control send "".
//   Value mode: a click fills the field and keeps the box open; Ok sends the
//               field as edited, Cancel "".
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzselectboxqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Takes the box's answer through a member pointer, as start expects. Each call is kept in order,
// so an answer sent twice shows as two entries instead of overwriting the first.
class Answers : public QObject
{
public:
    void take(std::string text) { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Call this before start, which blocks until the box closes: the timer fires in the box's own
// loop. The action is captured by value because this function has returned by then; what the
// action itself refers to must live until start returns.
void when_shown(std::function<void(WZSelectBoxQt*)> action)
{
    QTimer::singleShot(0, [action] {
        auto* box = qobject_cast<WZSelectBoxQt*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Qt reports a focus widget only for the active window, and keys() depends on it.
        QApplication::setActiveWindow(box);
        action(box);
    });
}

void click_row(WZSelectBoxQt* box, int row)
{
    WZTreeWidgetQt* list = box->selectList;
    // visualItemRect is in the viewport's coordinates, so the click goes to the viewport and not
    // to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(),
                      list->visualItemRect(list->topLevelItem(row)).center());
}

// Keys pressed where the box has the keys, as a user types them; the list
// is to have them when the box opens.
void keys(WZSelectBoxQt* box, std::initializer_list<Qt::Key> typed)
{
    ASSERT_EQ(QApplication::focusWidget(), box->selectList);
    // The focus is asked anew for each key, so a key goes wherever the one before it left the
    // focus. Qt::Key_Enter is the keypad's key and carries the keypad modifier; Qt::Key_Return is
    // the main one.
    for (Qt::Key key : typed)
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
}

void press(WZSelectBoxQt* box, const char* label)
{
    // Found by its label; a label the box does not have fails the check before the click.
    QPushButton* button = box->buttonBox->find_button(label);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// "Blank" stands at rows 0 and 2 to show that equal texts stay separate rows, and the last entry
// ends in a UTF-8 character that must survive the way through the list and back.
const std::vector<std::string> C_Choices = {"Blank", "Times tables", "Blank", "Fractions \xc2\xbd"};

class SelectBox : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }
};

} // namespace

TEST_F(SelectBox, ListModeSendsTheClickedTextOrNothingChosenOnce)
{
    const struct
    {
        const char* name;
        // Each action has to close the box, or start would not return.
        std::function<void(WZSelectBoxQt*)> act;
        std::string answer;
    } rows[] = {
        {"a click sends its row's text", [](WZSelectBoxQt* b) { click_row(b, 3); }, C_Choices[3]},
        {"the second of two equal rows sends the same text", [](WZSelectBoxQt* b) { click_row(b, 2); }, "Blank"},
        {"Close sends nothing chosen", [](WZSelectBoxQt* b) { press(b, "Close"); }, ""},
        {"Escape sends nothing chosen", [](WZSelectBoxQt* b) { QTest::keyClick(b->selectList, Qt::Key_Escape); }, ""},
        {"Return where the keys are sends the row drawn current when the list opened, the first",
         [](WZSelectBoxQt* b) { keys(b, {Qt::Key_Return}); }, C_Choices[0]},
        {"Down, Down, Up and keypad Enter send the row then current, the second",
         [](WZSelectBoxQt* b) {
             // The current row goes from 0 to 1, 2 and back to 1, so Enter sends "Times tables".
             keys(b, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Enter});
         },
         C_Choices[1]},
        {"the window's close control sends nothing chosen", [](WZSelectBoxQt* b) { b->close(); }, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Answers answers;
        // Copied out while the box is open, then compared with the choices for order and
        // duplicates.
        std::vector<std::string> listed;
        when_shown([&](WZSelectBoxQt* box) {
            for (int i = 0; i < box->selectList->topLevelItemCount(); ++i)
                listed.push_back(box->selectList->topLevelItem(i)->text(0).toStdString());
            row.act(box);
        });
        EXPECT_EQ(WZSelectBoxQt::start(&answers, &Answers::take, "Create", "Select a template to use", C_Choices, false,
                                       nullptr),
                  WZErrC_ok);
        EXPECT_EQ(listed, C_Choices);
        // Exactly one entry: a way out that sends nothing, or sends twice, fails here.
        EXPECT_EQ(answers.texts, std::vector<std::string>{row.answer});
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(SelectBox, AnEmptyListCanOnlyBeClosed)
{
    Answers answers;
    // Starts as true, so the check after start also fails if the action never ran.
    bool labelShown = true;
    when_shown([&](WZSelectBoxQt* box) {
        labelShown = box->titleLabel->isVisible();
        EXPECT_EQ(box->selectList->topLevelItemCount(), 0);
        press(box, "Close");
    });
    EXPECT_EQ(WZSelectBoxQt::start(&answers, &Answers::take, "Process", "", {}, false, nullptr), WZErrC_ok);
    EXPECT_FALSE(labelShown);
    EXPECT_EQ(answers.texts, std::vector<std::string>{""});
}

TEST_F(SelectBox, ValueModeSendsTheFieldAsEditedOrNothingOnCancel)
{
    // Both rows make the same click and the same edit and differ only in the button, so Cancel is
    // shown to discard an edited field.
    const struct
    {
        const char* name;
        const char* button;
        std::string answer;
    } rows[] = {
        {"Ok sends the edited field", "Ok", "Times tables to 12"},
        {"Cancel sends nothing chosen", "Cancel", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Answers answers;
        QString label;
        when_shown([&](WZSelectBoxQt* box) {
            label = box->titleLabel->text();
            ASSERT_TRUE(box->valueField->isVisible());
            // In list mode this click would send the row and end the box; here it must do neither.
            click_row(box, 1);
            EXPECT_EQ(box->valueField->get_text(), "Times tables");
            EXPECT_TRUE(box->isVisible()) << "a click only fills the field";
            EXPECT_TRUE(answers.texts.empty());
            // The result, "Times tables to 12", is none of the choices, so Ok is shown to send the
            // field and not the clicked row.
            box->valueField->setText(box->valueField->text() + " to 12");
            press(box, row.button);
        });
        // The true selects value mode; the list mode tests pass false.
        EXPECT_EQ(WZSelectBoxQt::start(&answers, &Answers::take, "Value", "Pick or type", C_Choices, true, nullptr),
                  WZErrC_ok);
        EXPECT_EQ(label, "Pick or type");
        EXPECT_EQ(answers.texts, std::vector<std::string>{row.answer});
    }
}
