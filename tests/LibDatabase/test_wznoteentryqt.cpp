// The note entry dialog: every finished text goes to the receiver (Ok the
// field, Cancel the opening text, add-another the text so far with the
// dialog kept open), the prompt shows in an empty field, Tab leaves it.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/qt/wznoteentryqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "tests/LibDatabase/docwintest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

// Takes the texts as the notes bar does, through a slot named by text.
class Answers : public QWidget
{
    Q_OBJECT

public:
    using string = std::string;
    // Kept in arrival order with duplicates, so a comparison checks the number and sequence of
    // deliveries as well as their content.
    std::vector<std::string> received;

public slots:
    // The parameter is spelled string, through the alias above, because Qt matches slots by
    // signature text and the dialog is handed "details_finished(string)". Writing std::string here
    // would change the signature and the lookup would no longer match.
    void details_finished(string text) { received.push_back(text); }
};

class NoteEntry : public ::testing::Test
{
protected:
    void SetUp() override { docwin::app(); }

    // Runs the dialog on `text` and acts on it once it shows.
    static int run(const std::string& text, QWidget* receiver, const std::function<void(WZNoteEntryQt&)>& act)
    {
        // Queued before start() because that call runs the modal loop and returns only once the
        // dialog is finished. The zero timer fires inside that loop, while this frame is still
        // alive, so capturing by reference is valid.
        QTimer::singleShot(0, [&] {
            auto* entry = qobject_cast<WZNoteEntryQt*>(QApplication::activeModalWidget());
            ASSERT_NE(entry, nullptr);
            // Keyboard focus needs an active window; without this the hasFocus() check in the Tab
            // test would prove nothing.
            QApplication::setActiveWindow(entry);
            entry->detailsField->setFocus();
            act(*entry);
        });
        // The leading 1 is the prefix Qt's SLOT() macro puts before a signature to mark it as a
        // slot.
        return WZNoteEntryQt::start(text, "Enter the note details", nullptr, "1details_finished(string)", receiver);
    }
};

void type_over(WZNoteEntryQt& entry, const char* text)
{
    // With everything selected, the first key typed replaces the old content instead of adding to
    // it.
    entry.detailsField->selectAll();
    QTest::keyClicks(entry.detailsField, text);
}

// The add-another button: an icon without text, told by its tool tip.
WZButtonQt* another(WZNoteEntryQt& entry)
{
    // Matching only the start of the tool tip tolerates anything appended to it. With no match the
    // result is null, which the prompt test asserts against.
    for (WZButtonQt* button : entry.buttonBox->findChildren<WZButtonQt*>())
        if (button->toolTip().startsWith("Add another note after this one"))
            return button;
    return nullptr;
}

} // namespace

TEST_F(NoteEntry, EachFinishedTextGoesToTheReceiver)
{
    const struct
    {
        const char* name;
        std::function<void(WZNoteEntryQt&)> act;
        std::vector<std::string> expect;
    } cases[] = {
        {"two more notes, then Ok with a third",
         [](WZNoteEntryQt& e) {
             type_over(e, "milk");
             // Sends "milk" and empties the field, so "eggs" can be typed without selecting first.
             // Ok then delivers "bread" as the third entry.
             another(e)->click();
             EXPECT_TRUE(e.detailsField->get_text().empty()) << "the field is ready for the next note";
             EXPECT_TRUE(e.isVisible());
             QTest::keyClicks(e.detailsField, "eggs");
             another(e)->click();
             QTest::keyClicks(e.detailsField, "bread");
             e.buttonBox->find_button("Ok")->click();
         },
         {"milk", "eggs", "bread"}},
        {"add-another with an empty field sends an empty text and stays open",
         [](WZNoteEntryQt& e) {
             // Two empty strings are expected: one from this click and one from Ok.
             another(e)->click();
             EXPECT_TRUE(e.isVisible());
             e.buttonBox->find_button("Ok")->click();
         },
         {"", ""}},
        {"Cancel after typing sends the opening text",
         [](WZNoteEntryQt& e) {
             // run() opens each case with "", so Cancel must deliver that and not "changed".
             type_over(e, "changed");
             e.buttonBox->find_button("Cancel")->click();
         },
         {""}},
        {"Ctrl+Return is Ok, formatting dropped",
         [](WZNoteEntryQt& e) {
             e.detailsField->insertHtml("<b>bold</b> note");
             QTest::keyClick(e.detailsField, Qt::Key_Return, Qt::ControlModifier);
         },
         {"bold note"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh receiver for each case keeps earlier deliveries out of the comparison.
        Answers answers;
        // Cancel is expected to return the same code as Ok, so only the delivered text tells them
        // apart.
        EXPECT_EQ(run("", &answers, c.act), WZErrC_ok);
        EXPECT_EQ(answers.received, c.expect);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(NoteEntry, ThePromptShowsInAnEmptyFieldAndTabLeavesIt)
{
    // Shared by both runs, so the final check sees "" from the first and "kept" from the second.
    Answers answers;
    run("", &answers, [](WZNoteEntryQt& e) {
        EXPECT_EQ(e.windowTitle(), "Note Details");
        EXPECT_EQ(e.objectName(), "WZNoteEntryQt");
        EXPECT_EQ(e.detailsField->placeholderText(), "Enter the note details");
        ASSERT_NE(another(e), nullptr);
        EXPECT_FALSE(another(e)->icon().isNull());
        QTest::keyClicks(e.detailsField, "a");
        QTest::keyClick(e.detailsField, Qt::Key_Tab);
        EXPECT_FALSE(e.detailsField->hasFocus()) << "Tab moves the focus on";
        // An exact "a" also shows that Tab was not inserted as a character.
        EXPECT_EQ(e.detailsField->get_text(), "a");
        e.buttonBox->find_button("Cancel")->click();
    });
    run("kept", &answers, [](WZNoteEntryQt& e) {
        EXPECT_EQ(e.detailsField->get_text(), "kept");
        EXPECT_TRUE(e.detailsField->placeholderText().isEmpty());
        e.buttonBox->find_button("Ok")->click();
    });
    EXPECT_EQ(answers.received, (std::vector<std::string>{"", "kept"}));
}

#include "test_wznoteentryqt.moc"
