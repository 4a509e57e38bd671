// The question before a script opens a further address, as the program
// shows it (offscreen), driven as a user drives it; addresses go to a
// recorder, never to the desktop.
//   WZAddressQuestionQt - No has the focus and is the default; Return,
//                         keypad Enter, "y", "Y", Alt+Y, Space on No,
//                         Tab+Return, Esc, "n", an arrow then Space, Tab
//                         twice then Space and closing the window open
//                         nothing; Tab+Space and a click on Yes open; a
//                         300-character host is shown whole, the question
//                         fits its box and the screen; a question larger
//                         than the screen scrolls
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/qt/wzaddressquestionqt.h"
#include "tests/LibDatabase/programprompter.h"
#include "tests/common/urlrecorder.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A button of the question, by its text without a mnemonic's mark.
QPushButton* button(QWidget& dialog, const QString& text)
{
    for (QPushButton* found : dialog.findChildren<QPushButton*>())
        if (found->isVisible() && QString(found->text()).remove('&') == text)
            return found;
    return nullptr;
}

// The label that shows the question's text.
QLabel* question_label(QWidget& dialog)
{
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().contains("The address:"))
            return label;
    return nullptr;
}

// Acts once on each question that opens while it lives: the modal window
// with a Yes and a No button.
class OnQuestion
{
public:
    explicit OnQuestion(std::function<void(QWidget&)> act)
        : m_act(std::move(act))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || !dialog->isVisible() || dialog == m_last || button(*dialog, "Yes") == nullptr)
                return;
            m_last = dialog;
            ++asked;
            // The window a user sees pop up is the active one, where its
            // shortcuts work.
            QApplication::setActiveWindow(dialog);
            m_act(*dialog);
        });
        m_poll.start(5);
    }
    int asked = 0;

private:
    std::function<void(QWidget&)> m_act;
    QPointer<QWidget> m_last;
    QTimer m_poll;
};

// Runs a script that opens a first address (unasked) and a second one
// (asked about); the addresses opened.
std::vector<std::string> open_two(const std::string& second = "https://second.example/pay")
{
    wztest::UrlRecorder recorder({"https"});
    WZDBObject object;
    WZDBScript script("Opener", "WZOpenUrl('https://first.example/');\nWZOpenUrl('" + second + "');");
    EXPECT_EQ(script.run(object, false), WZErrC_ok);
    EXPECT_EQ(script.get_error_text(), "");
    return recorder.opened;
}

// One key as a user gives it: to the widget with the keyboard focus, or to
// the window when none has it.
struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
};

void give(QWidget& dialog, const Key& key)
{
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != &dialog)
        target = &dialog;
    QTest::sendKeyEvent(QTest::Click, target, key.key, QString::fromLatin1(key.text), key.modifiers);
}

} // namespace

TEST(WZAddressQuestionQt, NoHasTheFocusAndIsTheDefault)
{
    const dbtest::ProgramPrompter installed;
    bool focused = false;
    bool isDefault = false;
    bool yesDefault = true;
    const OnQuestion answer([&](QWidget& dialog) {
        QPushButton* no = button(dialog, "No");
        QPushButton* yes = button(dialog, "Yes");
        focused = no != nullptr && QApplication::focusWidget() == no;
        isDefault = no != nullptr && no->isDefault();
        yesDefault = yes != nullptr && (yes->isDefault() || yes->autoDefault());
        dialog.close();
    });
    EXPECT_EQ(open_two().size(), 1u);
    EXPECT_EQ(answer.asked, 1);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(isDefault);
    EXPECT_FALSE(yesDefault);
}

// Return answered Yes, though No was drawn with the focus: two Returns
// opened two addresses, and a child typing answers opened what a trigger
// asked about. Only a click on Yes, or Tab to it and Space, opens. An
// arrow took the focus to Yes (Right, Space opened), and a third Tab stop
// showed nothing and took Space without an answer.
TEST(WZAddressQuestionQt, OnlyAClickOrTabAndSpaceAnswerYes)
{
    const dbtest::ProgramPrompter installed;
    const struct
    {
        const char* name;
        std::vector<Key> keys;
        bool click;
        bool opens;
        bool answered; // the keys or the click closed the question
    } rows[] = {
        {"Return", {{Qt::Key_Return, Qt::NoModifier, ""}}, false, false, true},
        {"keypad Enter", {{Qt::Key_Enter, Qt::KeypadModifier, ""}}, false, false, true},
        {"y", {{Qt::Key_Y, Qt::NoModifier, "y"}}, false, false, false},
        {"Y", {{Qt::Key_Y, Qt::ShiftModifier, "Y"}}, false, false, false},
        {"Alt+Y", {{Qt::Key_Y, Qt::AltModifier, ""}}, false, false, false},
        {"Space on No", {{Qt::Key_Space, Qt::NoModifier, " "}}, false, false, true},
        {"Tab, Return", {{Qt::Key_Tab, Qt::NoModifier, ""}, {Qt::Key_Return, Qt::NoModifier, ""}}, false, false, true},
        {"Tab, keypad Enter",
         {{Qt::Key_Tab, Qt::NoModifier, ""}, {Qt::Key_Enter, Qt::KeypadModifier, ""}},
         false,
         false,
         true},
        {"Tab, y", {{Qt::Key_Tab, Qt::NoModifier, ""}, {Qt::Key_Y, Qt::NoModifier, "y"}}, false, false, false},
        {"Escape", {{Qt::Key_Escape, Qt::NoModifier, ""}}, false, false, true},
        {"n", {{Qt::Key_N, Qt::NoModifier, "n"}}, false, false, true},
        {"Tab, n", {{Qt::Key_Tab, Qt::NoModifier, ""}, {Qt::Key_N, Qt::NoModifier, "n"}}, false, false, true},
        // An arrow never takes the focus to Yes, and Tab goes round the two
        // buttons: Space then answers No.
        {"Right, Space",
         {{Qt::Key_Right, Qt::NoModifier, ""}, {Qt::Key_Space, Qt::NoModifier, " "}},
         false,
         false,
         true},
        {"Left, Space", {{Qt::Key_Left, Qt::NoModifier, ""}, {Qt::Key_Space, Qt::NoModifier, " "}}, false, false, true},
        {"Down, Space", {{Qt::Key_Down, Qt::NoModifier, ""}, {Qt::Key_Space, Qt::NoModifier, " "}}, false, false, true},
        {"Up, Space", {{Qt::Key_Up, Qt::NoModifier, ""}, {Qt::Key_Space, Qt::NoModifier, " "}}, false, false, true},
        {"Tab, Tab, Space",
         {{Qt::Key_Tab, Qt::NoModifier, ""}, {Qt::Key_Tab, Qt::NoModifier, ""}, {Qt::Key_Space, Qt::NoModifier, " "}},
         false,
         false,
         true},
        {"Tab, Space", {{Qt::Key_Tab, Qt::NoModifier, ""}, {Qt::Key_Space, Qt::NoModifier, " "}}, false, true, true},
        {"a click on Yes", {}, true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool answered = false;
        const OnQuestion answer([&](QWidget& dialog) {
            const QPointer<QWidget> open(&dialog);
            for (const Key& key : row.keys)
                if (open && open->isVisible())
                    give(dialog, key);
            if (row.click && open && open->isVisible())
                QTest::mouseClick(button(dialog, "Yes"), Qt::LeftButton);
            answered = !open || !open->isVisible();
            // What left the question open is answered by closing it.
            if (open && open->isVisible())
                open->close();
        });
        const std::vector<std::string> opened = open_two();
        EXPECT_EQ(answer.asked, 1);
        EXPECT_EQ(opened.size(), row.opens ? 2u : 1u);
        EXPECT_EQ(answered, row.answered);
    }
}

// The box's text had a fixed height of four lines: a host of 181 to 320
// characters lost its end (www.bank.example.login.login..., and Yes opened
// ...login.evil.example), and the lines around it were clipped even for a
// short host. Every line of the question is in view, the host whole, and
// the question within the screen.
TEST(WZAddressQuestionQt, TheWholeQuestionIsVisible)
{
    const dbtest::ProgramPrompter installed;
    std::string longHost = "www.bank.example";
    while (longHost.size() + 19 < 300)
        longHost += ".login";
    longHost += ".login.evil.example";
    const std::string hosts[] = {"short.example", longHost};
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        QString text;
        QSize labelSize, labelHint, dialogSize;
        QRect visible, whole;
        const OnQuestion answer([&](QWidget& dialog) {
            QLabel* label = question_label(dialog);
            if (label != nullptr) {
                text = label->text();
                labelSize = label->size();
                labelHint = label->sizeHint();
                visible = label->visibleRegion().boundingRect();
                whole = label->rect();
            }
            dialogSize = dialog.frameGeometry().size();
            dialog.close();
        });
        EXPECT_EQ(open_two("https://" + host + "/pay").size(), 1u);
        ASSERT_EQ(answer.asked, 1);
        ASSERT_FALSE(text.isEmpty());
        // Its lines put together (a host holds no space).
        EXPECT_NE(QString(text).remove('\n').remove(' ').indexOf(QString::fromStdString(host)), -1)
            << text.toStdString();
        EXPECT_GE(labelSize.height(), labelHint.height());
        EXPECT_GE(labelSize.width(), labelHint.width());
        EXPECT_EQ(visible, whole) << "every line of the question in view";
        EXPECT_LE(dialogSize.width(), screen.width());
        EXPECT_LE(dialogSize.height(), screen.height());
    }
}

// A question taller and wider than the screen (which the program's own
// bounds never make) stays within it and scrolls to every line.
TEST(WZAddressQuestionQt, AQuestionLargerThanTheScreenScrolls)
{
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "line " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i % 7) * 60, 'x') + "\n";
    text += "The address:\n    https://last.example/";
    WZAddressQuestionQt dialog("Opener", text);
    dialog.show();
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(dialog.frameGeometry().width(), screen.width());
    EXPECT_LE(dialog.frameGeometry().height(), screen.height());
    const QLabel* label = question_label(dialog);
    ASSERT_NE(label, nullptr);
    const auto* area = dialog.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // The whole label can be scrolled into view, each way.
    EXPECT_GE(label->height(), label->sizeHint().height());
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_EQ(area->verticalScrollBar()->maximum(), label->height() - area->viewport()->height());
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), label->width() - area->viewport()->width());
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    dialog.close();
}
