// The full-window text editor, opened directly (the desktop never opens it).
//   Answers:     one per editor through the receiver's slot: the plain text
//                after Ok (also emptied, formatting dropped), the starting
//                text after Cancel; Esc and Ctrl+Return act through the
//                buttons' shortcuts; a text field takes the answer.
//   Placeholder: shown only for an empty starting text.
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzdetailseditqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "tests/LibGui/answerrecorder.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each test opens its editor through run(), which plays the user's part from inside the editor's
// modal loop.
class DetailsEdit : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }

    // Runs the editor on `text` and acts on it once it shows.
    static int run(const std::string& text, QWidget* receiver, const std::function<void(WZDetailsEditQt&)>& act)
    {
        // The timer fires once start() runs its event loop. Capturing by reference works because
        // start() returns only after the editor has closed, so act is still alive when it is
        // called.
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<WZDetailsEditQt*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda, so act is not called on a null editor.
            ASSERT_NE(editor, nullptr);
            // Key presses reach shortcuts such as Esc only in an active window, and offscreen
            // nobody activates it.
            QApplication::setActiveWindow(editor);
            editor->detailsField->setFocus();
            act(*editor);
        });
        // The leading 1 is what Qt's SLOT() macro puts before a slot's signature. The receiver
        // therefore needs a slot details_finished(string).
        return WZDetailsEditQt::start(text, "Notes for the run", nullptr, "1details_finished(string)", receiver);
    }
};

// Selects everything first, so the first typed character replaces the old text instead of adding
// to it.
void type_over(WZDetailsEditQt& editor, const char* text)
{
    editor.detailsField->selectAll();
    QTest::keyClicks(editor.detailsField, text);
}

} // namespace

TEST_F(DetailsEdit, EachWayOfEndingSendsOneAnswer)
{
    // Each case starts from the text "Started", so that word as an answer means the edits were
    // thrown away.
    const struct
    {
        const char* name;
        std::function<void(WZDetailsEditQt&)> act;
        std::string expect;
    } cases[] = {
        {"Ok sends the edited text",
         [](WZDetailsEditQt& e) {
             type_over(e, "Two lines");
             e.buttonBox->find_button("Ok")->click();
         },
         "Two lines"},
        {"Ok sends an emptied text as the empty text",
         [](WZDetailsEditQt& e) {
             // An emptied text is an answer too: the list must hold one empty string, not be empty
             // itself.
             e.detailsField->clear();
             e.buttonBox->find_button("Ok")->click();
         },
         ""},
        {"Ok sends plain text: pasted formatting is dropped",
         [](WZDetailsEditQt& e) {
             e.detailsField->clear();
             e.detailsField->insertHtml("<b>bold</b> and <i>slanted</i>");
             e.buttonBox->find_button("Ok")->click();
         },
         "bold and slanted"},
        {"Cancel after editing sends the starting text",
         [](WZDetailsEditQt& e) {
             type_over(e, "changed");
             e.buttonBox->find_button("Cancel")->click();
         },
         "Started"},
        {"Esc presses Cancel",
         [](WZDetailsEditQt& e) {
             // The key goes to the text field, as it would while typing, and must still reach the
             // button.
             type_over(e, "changed");
             QTest::keyClick(e.detailsField, Qt::Key_Escape);
         },
         "Started"},
        {"Ctrl+Return presses Ok",
         [](WZDetailsEditQt& e) {
             // The expected text has no line break at its end: the field must not take Ctrl+Return
             // as a new line before Ok reads it.
             type_over(e, "changed");
             QTest::keyClick(e.detailsField, Qt::Key_Return, Qt::ControlModifier);
         },
         "changed"},
        {"a second press answers nothing more",
         [](WZDetailsEditQt& e) {
             // Nothing was edited, so Ok and Cancel would both send "Started". What this case
             // tests is the number of answers: the direct cancel_pressed() must not add a second
             // one.
             e.buttonBox->find_button("Ok")->click();
             e.cancel_pressed();
         },
         "Started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guitest::AnswerRecorder answers;
        EXPECT_EQ(run("Started", &answers, c.act), WZErrC_ok);
        EXPECT_EQ(answers.received, std::vector<std::string>{c.expect});
        // The editor must be gone by the time start() returns, or the next case would find the old
        // one.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(DetailsEdit, ATextFieldTakesTheEditedTextAndAFrameCloseLeavesIt)
{
    // The field is its own receiver here, with no recorder in between.
    WZTextEditQt field;
    field.set_text("Before");
    // The starting text is passed in apart from the field, so it has to be kept equal to the
    // field's content by hand.
    EXPECT_EQ(run("Before", &field,
                  [](WZDetailsEditQt& e) {
                      type_over(e, "After");
                      e.buttonBox->find_button("Ok")->click();
                  }),
              WZErrC_ok);
    EXPECT_EQ(field.get_text(), "After");
    // The second run begins where the first ended. start() reports ok for a closed frame too, so
    // only the field's unchanged text shows that no answer came.
    EXPECT_EQ(run("After", &field,
                  [](WZDetailsEditQt& e) {
                      type_over(e, "Lost");
                      e.close();
                  }),
              WZErrC_ok);
    EXPECT_EQ(field.get_text(), "After") << "closing by the frame answers nothing";
}

TEST_F(DetailsEdit, ThePlaceholderShowsOnlyForAnEmptyStart)
{
    const struct
    {
        const char* name;
        std::string text;
        QString expect;
    } cases[] = {
        {"an empty start shows the placeholder", "", "Notes for the run"},
        {"a text shows none, even once cleared", "Started", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guitest::AnswerRecorder answers;
        // Copied out of the editor while it is open and checked after run() has returned.
        QString placeholder, title;
        EXPECT_EQ(run(c.text, &answers,
                      [&](WZDetailsEditQt& e) {
                          // The text is cleared before the placeholder is read, so the second case
                          // shows that emptying the field later doesn't bring the placeholder up.
                          e.detailsField->clear();
                          placeholder = e.detailsField->placeholderText();
                          title = e.windowTitle();
                          e.buttonBox->find_button("Cancel")->click();
                      }),
                  WZErrC_ok);
        EXPECT_EQ(placeholder, c.expect);
        EXPECT_EQ(title, "Edit Details");
    }
}
