#include "LibGui/qt/wzmessageboxqt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {
// Runs action on the modal box as soon as the event loop shows it.
void when_shown(std::function<void(QMessageBox*)> action)
{
    QTimer::singleShot(0, [action] {
        QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        action(box);
    });
}

QPushButton* button_labelled(QMessageBox* box, const QString& label)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == label)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}
} // namespace

TEST(WZMessageBoxQt, QuestionAnswersWithTheWholeKey)
{
    QString title;
    QString noShortcut;
    bool yesDefault = false;
    when_shown([&](QMessageBox* box) {
        title = box->windowTitle();
        QPushButton* yes = button_labelled(box, "Yes");
        QPushButton* no = button_labelled(box, "No");
        ASSERT_NE(yes, nullptr);
        ASSERT_NE(no, nullptr);
        yesDefault = box->defaultButton() == yes;
        noShortcut = no->shortcut().toString();
        yes->click();
    });
    const std::string answer = WZMessageBoxQt::question("Title", "Go on?", WZMessageBox::C_Yes, WZMessageBox::C_No,
                                                        nullptr);
    EXPECT_EQ(answer, WZMessageBox::C_Yes);
    EXPECT_EQ(title, "Title");
    EXPECT_TRUE(yesDefault);
    EXPECT_EQ(noShortcut, "N");
}

TEST(WZMessageBoxQt, DismissedBoxAnswersTheEscapeKey)
{
    when_shown([](QMessageBox* box) { box->close(); });
    EXPECT_EQ(WZMessageBoxQt::question("T", "?", WZMessageBox::C_Yes, WZMessageBox::C_No, nullptr), WZMessageBox::C_No);
}
