// The details dialog, offscreen: Close and Escape (and Ok) copy the whole
// text when asked to, Cancel and the title-bar close never do; the result
// reaches the caller's slot.
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzdetailsqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

// Needs Q_OBJECT because the dialog finds done(int) by its name at run time. That is also why the
// .moc file is included at the end.
class Results : public QObject
{
    Q_OBJECT
public:
    std::vector<int> values;

public slots:
    void done(int value) { values.push_back(value); }
};

// Must be called before start(), which blocks until the dialog closes. The action is captured by
// copy because this function has returned long before the timer fires.
void when_shown(std::function<void(WZDetailsQt*)> action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<WZDetailsQt*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QApplication::setActiveWindow(dialog);
        action(dialog);
    });
}

// Looks the button up by its label. A missing button fails the test and returns from this function
// without a click.
void press(WZDetailsQt* dialog, const char* label)
{
    QPushButton* button = dialog->buttonBox->find_button(label);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Ends in a line break, so a clipboard that equals it holds the text to its very last character.
const std::string C_Log = "12:00 Could not open notes.txt\n12:01 Saved\n";

class DetailsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        // A known text to start from: finding "before" later means that nothing was copied.
        QApplication::clipboard()->setText("before");
    }
};

} // namespace

TEST_F(DetailsDialog, CloseAndEscapeCopyTheWholeTextTheTitleBarDoesNot)
{
    // A result of -1 marks a row whose slot values are not checked.
    const struct
    {
        const char* name;
        bool okCancel;
        std::function<void(WZDetailsQt*)> act;
        std::string clipboard;
        int result;
    } rows[] = {
        {"Close copies", false, [](WZDetailsQt* d) { press(d, "Close"); }, C_Log, WZErrC_ok},
        {"Escape presses Close", false, [](WZDetailsQt* d) { QTest::keyClick(d->textField, Qt::Key_Escape); }, C_Log,
         WZErrC_ok},
        {"the title-bar close copies nothing", false, [](WZDetailsQt* d) { d->close(); }, "before", -1},
        {"Ok copies", true, [](WZDetailsQt* d) { press(d, "Ok"); }, C_Log, WZErrC_ok},
        {"Cancel never copies", true, [](WZDetailsQt* d) { press(d, "Cancel"); }, "before", WZErrC_okCancel},
        {"Escape presses Cancel", true, [](WZDetailsQt* d) { QTest::keyClick(d->textField, Qt::Key_Escape); }, "before",
         WZErrC_okCancel},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The clipboard outlives each dialog. Without this reset a row could pass on the text
        // copied by the row before.
        QApplication::clipboard()->setText("before");
        Results results;
        QString title;
        QString tooltip;
        when_shown([&](WZDetailsQt* dialog) {
            title = dialog->windowTitle();
            // The Ok/Cancel form has no Close button, so find_button gives null and the tooltip
            // stays empty; it is checked for the Close form alone.
            if (QPushButton* close = dialog->buttonBox->find_button("Close"))
                tooltip = close->toolTip();
            row.act(dialog);
        });
        // start() returns ok even when the user cancels. The user's choice arrives through the
        // slot, as WZErrC_okCancel for the Cancel rows.
        EXPECT_EQ(WZDetailsQt::start("Error Log", C_Log, row.okCancel, /*copyOnOk=*/true,
                                     WZSlotQt(&results, "1done(int)"), nullptr),
                  WZErrC_ok);
        EXPECT_EQ(title, "Error Log");
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), row.clipboard);
        if (row.result >= 0) {
            EXPECT_EQ(results.values, std::vector<int>{row.result});
        }
        if (!row.okCancel) {
            EXPECT_EQ(tooltip, "Close the dialog.\n(Esc)");
        }
    }
}

// The details carry document texts (names, merge details): markup in them
// shows as the characters it is made of.
TEST_F(DetailsDialog, WithoutCopyOnOkCloseLeavesTheClipboardAndMarkupShowsAsText)
{
    when_shown([](WZDetailsQt* dialog) {
        // Read as markup, the text would come back as "bold text", without its tags.
        EXPECT_EQ(dialog->textField->toPlainText(), "<b>bold</b> text");
        press(dialog, "Close");
    });
    // An empty WZSlotQt means that no one is told the result.
    EXPECT_EQ(WZDetailsQt::start("Cloud Merge Information", "<b>bold</b> text", false, /*copyOnOk=*/false, WZSlotQt(),
                                 nullptr),
              WZErrC_ok);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

#include "test_wzdetailsqt.moc"
