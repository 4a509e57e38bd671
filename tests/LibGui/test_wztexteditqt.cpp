// The multi-line plain-text field, offscreen.
//   Clean-up: Ctrl+Shift+M reflows the whole text, or only the selection
//             (whose line breaks Qt gives as U+2029) as one undoable edit;
//             other chords with M leave the text alone.
//   Text:     plain text in and out as UTF-8.
//   Corner:   the icon button keeps 2 px from the right and bottom edges,
//             a new one replaces the old, and a click reaches its slot.
//   Dialog:   Escape and Ctrl+Return go on to the enclosing dialog.
//   Details:  the details editor's text replaces the field's, and the
//             enclosing dialog reads its display back; a failure there is
//             shown, not lost.
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/shownerrors.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Selects from the start of the line holding `from` to the end of the line
// holding `to`.
void select_lines(WZTextEditQt& edit, const char* from, const char* to)
{
    // QTextDocument::find() returns the first match from the top, ignoring case, so `from` and
    // `to` must not occur in an earlier line than the one meant.
    QTextCursor cursor = edit.document()->find(QString::fromUtf8(from));
    QTextCursor end = edit.document()->find(QString::fromUtf8(to));
    // A failed assertion here only leaves this helper, and the calling test runs on. The callers
    // therefore check the selection or the cleaned text themselves.
    ASSERT_FALSE(cursor.isNull());
    ASSERT_FALSE(end.isNull());
    // find() hands back a cursor with the match selected. Moving it without KeepAnchor drops that
    // selection and puts the anchor at the start of the line.
    cursor.movePosition(QTextCursor::StartOfBlock);
    end.movePosition(QTextCursor::EndOfBlock);
    // The anchor stays at the start of the first line and the position goes to the end of the
    // last. The line break after the last line is thus outside the selection.
    cursor.setPosition(end.position(), QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
}

// A dialog holding a text field; read_display notes its calls and answers
// as told.
class ReadingDialog : public WZDialogQt
{
public:
    // The field sits in a plain widget inside the dialog, so its direct parent is not the dialog
    // and the search for one has to go further up. Qt's parent chain owns all three objects, so no
    // destructor is needed.
    ReadingDialog()
    {
        auto* layout = new QVBoxLayout(this);
        auto* box = new QWidget(this);
        layout->addWidget(box);
        field = new WZTextEditQt(box);
    }
    // The flag and the field's text are noted before the answer is chosen, so a test can check
    // them for the two failing answers as well.
    int read_display(bool final) override
    {
        reads.push_back(final);
        seen = field->get_text();
        if (answer == Answer::Warn)
            return wzwarnuser(WZErrC_InvalidValue, WZ_HERE, "%s", "The note is too long");
        if (answer == Answer::Throw)
            return wzerror(WZErrC_InvalidValue, WZ_HERE, "%s", "The note could not be read");
        return WZErrC_ok;
    }
    // A test that never sets the answer gets a dialog that reads without failure.
    enum class Answer { Ok, Warn, Throw } answer = Answer::Ok;
    // Owned through its parent widget, so it is valid only as long as the dialog.
    WZTextEditQt* field;
    std::vector<bool> reads;
    std::string seen;
};

} // namespace

// Each row sets a text, selects lines if asked, sends one key chord and compares. In the first row
// "line one" and "  line two" are joined by one blank, which makes three with the kept indent. The
// tab goes, the run of four line breaks shrinks to two, the curly quotes become straight ones, and
// the end of the text gains a blank.
TEST(WZTextEditQt, CtrlShiftMReflowsTheTextOrOnlyTheSelection)
{
    guitest::app();
    const struct
    {
        const char* name;
        const char* text;
        // Both ends are given or neither: the loop tests only this one for null before it passes
        // the two on to select_lines().
        const char* selectFrom; // nullptr: no selection
        const char* selectTo;
        Qt::KeyboardModifiers modifiers;
        // In the selection row "  a", "b  ", an empty line and "c" become "  a b ", an empty line
        // and "c ". The lines around them stay as they were.
        const char* expect; // nullptr: not cleaned
    } cases[] = {
        // Leading blanks stay, trailing ones go, as the reflow keeps indents.
        {"no selection: lines joined, three blank lines one break",
         "line one\n  line two\t\n\n\n\n\xE2\x80\x9Cline\xE2\x80\x9D three", nullptr, nullptr,
         Qt::ControlModifier | Qt::ShiftModifier, "line one   line two \n\n\"line\" three "},
        {"a selection over three lines: only they change", "keep this\n  a\nb  \n\nc\nkeep that", "a", "c",
         Qt::ControlModifier | Qt::ShiftModifier, "keep this\n  a b \n\nc \nkeep that"},
        {"Ctrl+M alone", "line one\nline two", nullptr, nullptr, Qt::ControlModifier, nullptr},
        {"Ctrl+Shift+Alt+M", "line one\nline two", nullptr, nullptr,
         Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, nullptr},
        {"Shift+M", "line one\nline two", nullptr, nullptr, Qt::ShiftModifier, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZTextEditQt edit;
        // The text goes in before the selection is made, since select_lines() looks its lines up
        // in the document.
        edit.set_text(c.text);
        if (c.selectFrom != nullptr) {
            select_lines(edit, c.selectFrom, c.selectTo);
            // Makes sure that the case really covers Qt's separator: a selection within one line
            // would not contain it, and the reflow would then pass without having to deal with it.
            ASSERT_TRUE(edit.textCursor().selectedText().contains(QChar(0x2029))) << "Qt's line separator";
        }
        QTest::keyClick(&edit, Qt::Key_M, c.modifiers);
        // For the chords that must not clean, the original text is looked for inside the result
        // instead of being compared with it, because Shift+M may type its letter into the field. A
        // reflow would have joined the two lines, and the search would fail.
        if (c.expect != nullptr)
            EXPECT_EQ(edit.get_text(), c.expect);
        else
            EXPECT_NE(edit.get_text().find(c.text), std::string::npos) << edit.get_text();
    }
}

// The two ways of cleaning differ in their undo history. A cleaned selection is an edit in the
// document that one Ctrl+Z takes back, while cleaning the whole text leaves nothing to undo.
TEST(WZTextEditQt, ACleanedSelectionIsOneEditThatCtrlZUndoes)
{
    guitest::app();
    WZTextEditQt edit;
    const std::string text = "first\nsecond\nthird\nfourth";
    edit.set_text(text);
    // The history must be empty at this point, or the Ctrl+Z below could take back the setting of
    // the text instead of the cleaning.
    EXPECT_FALSE(edit.document()->isUndoAvailable()) << "set_text starts a new history";
    select_lines(edit, "second", "third");
    QTest::keyClick(&edit, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    // The break between the two selected lines becomes a blank and the end of the selection gains
    // another. The break before "fourth" was not selected and stays.
    ASSERT_EQ(edit.get_text(), "first\nsecond third \nfourth");
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.get_text(), text);

    // The undo has brought back all four lines, so this call starts from the original text. It is
    // made directly, without the key chord, and changes every line.
    edit.clean_text();
    EXPECT_EQ(edit.get_text(), "first second third fourth ");
    EXPECT_FALSE(edit.document()->isUndoAvailable()) << "the whole text is replaced, as set_text does";
}

TEST(WZTextEditQt, TextGoesInAndOutAsUtf8)
{
    guitest::app();
    WZTextEditQt edit;
    // The sample holds UTF-8 sequences of two, three and four bytes. The four-byte one needs a
    // surrogate pair in a QString, so a conversion that works unit by unit would break it. The
    // line break must come back as a plain "\n".
    const std::string text =
        "Z\xC3\xBCrich \xE2\x80\x93 na\xC3\xAFve \xE2\x9C\x93\n\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x99\x82";
    edit.set_text(text);
    // Looking at the widget's own text as well rules out that two wrong conversions cancel each
    // other out.
    EXPECT_EQ(edit.toPlainText(), QString::fromStdString(text));
    EXPECT_EQ(edit.get_text(), text);
    // This goes past set_text() and changes the document through Qt, so get_text() has to read the
    // widget's present content and not a copy kept from the last set_text().
    edit.setPlainText(QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(edit.get_text(), "\xC3\xA9t\xC3\xA9");
}

TEST(WZTextEditQt, TheCornerButtonKeepsTwoPixelsFromTheEdgesAndReachesItsSlot)
{
    guitest::app();
    // Declared before the field so that it is destroyed after it: the button's connection never
    // outlives its receiver in this test.
    QCheckBox receiver;
    WZTextEditQt edit;
    // A QPointer turns null when its object is destroyed. No event loop runs before the check
    // below, so the old button has to be deleted at once and not merely scheduled for deletion.
    QPointer<QPushButton> first = edit.add_button(":/LibGui/images/32/Expand.png", "", nullptr);
    QPushButton* button = edit.add_button(":/LibGui/images/32/Expand.png", SLOT(toggle()), &receiver);
    EXPECT_TRUE(first.isNull()) << "the new button replaces the old";
    EXPECT_EQ(button->maximumWidth(), 24);
    // Without a focus policy, a click on the button leaves the keyboard focus where it was.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(button->icon().isNull());

    // The field already has the first size of the loop when it is shown, so the first pass checks
    // the placing done up to then, and the second pass checks that a real resize moves the button
    // along.
    edit.resize(200, 100);
    edit.show();
    for (const QSize& size : {QSize(200, 100), QSize(320, 180)}) {
        SCOPED_TRACE(size.width());
        edit.resize(size);
        EXPECT_TRUE(button->isVisible());
        // For a field 200 wide and 100 high the button ends at x 198 and y 98; for 320 by 180 it
        // ends at 318 and 178.
        EXPECT_EQ(button->x() + button->width(), size.width() - 2);
        EXPECT_EQ(button->y() + button->height(), size.height() - 2);
    }
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(receiver.isChecked());
}

// details_finished() is called directly in place of an editor window. The field takes the text,
// gives up the focus and has the dialog read its display. The three rows differ only in how that
// reading ends; the text must be taken in all of them.
TEST(WZTextEditQt, TheDetailsEditorsTextIsTakenAndTheDialogReadsItBack)
{
    guitest::app();
    const struct
    {
        const char* name;
        ReadingDialog::Answer answer;
        // The messages expected, in order. For the thrown error this is a general text and not the
        // one given to wzerror(), while the warning appears word for word.
        std::vector<std::string> expectShown;
    } cases[] = {
        {"read back", ReadingDialog::Answer::Ok, {}},
        {"a warning is shown", ReadingDialog::Answer::Warn, {"The note is too long"}},
        {"a thrown error is caught and shown", ReadingDialog::Answer::Throw, {"Internal program error."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guitest::ShownErrors shown;
        ReadingDialog dialog;
        // The dialog lives on the stack, so it must not delete itself when it closes.
        dialog.set_delete_close(false);
        dialog.answer = c.answer;
        dialog.show();
        // The field gets the focus first because the check further down expects details_finished()
        // to take it away.
        dialog.field->set_focus();
        dialog.field->set_text("old");
        dialog.field->details_finished("new \xE2\x9C\x93");
        EXPECT_EQ(dialog.field->get_text(), "new \xE2\x9C\x93");
        EXPECT_EQ(dialog.seen, "new \xE2\x9C\x93") << "the dialog read the new text";
        // The comparison with a whole vector checks two things at once: the dialog was read
        // exactly once, and with `final` false.
        EXPECT_EQ(dialog.reads, std::vector<bool>{false});
        EXPECT_FALSE(dialog.field->hasFocus());
        EXPECT_EQ(guitest::ShownErrors::texts(), c.expectShown);
        // The loop has nothing to check when no message was shown. Otherwise the location has to
        // name the field's source file, although the failure arose in this file's read_display().
        for (const std::string& location : guitest::ShownErrors::locations())
            EXPECT_NE(location.find(", wztexteditqt.cpp:"), std::string::npos) << "the field's step: " << location;
        // A failure that has been shown must also be cleared, or later code would find it and
        // report it again.
        EXPECT_FALSE(get_wzerror()->is_error()) << "nothing left pending";
    }
}

// Both keys are sent to the field itself, so the dialog's signals can only come from the field
// passing the keys on. The unchanged text shows that Ctrl+Return did not add a line break.
TEST(WZTextEditQt, EscapeAndCtrlReturnReachTheDialogAndLeaveTheText)
{
    guitest::app();
    ReadingDialog dialog;
    dialog.set_delete_close(false);
    dialog.show();
    dialog.field->set_text("abc");
    dialog.field->setFocus();
    // The spies record only what is emitted after they are made, so they have to come before the
    // key clicks.
    QSignalSpy accepted(&dialog, &WZDialogQt::accept_dialog);
    QSignalSpy rejected(&dialog, &WZDialogQt::reject_dialog);
    QTest::keyClick(dialog.field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(accepted.count(), 1);
    QTest::keyClick(dialog.field, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(dialog.field->get_text(), "abc");
}

TEST(WZTextEditQt, DetailsFinishedOutsideADialogOnlyTakesTheText)
{
    guitest::app();
    // The details editor names its result slot in Qt's string notation.
    EXPECT_GE(WZTextEditQt::staticMetaObject.indexOfSlot("details_finished(string)"), 0);
    // A plain widget as parent gives the field an ancestor that is no dialog, so the search runs
    // to the top of the chain and ends with null.
    QWidget plain;
    auto* edit = new WZTextEditQt(&plain);
    EXPECT_EQ(WZWindowQt::parent_dialog(edit), nullptr);
    // A null widget is a permitted argument and gives null too.
    EXPECT_EQ(WZWindowQt::parent_dialog(nullptr), nullptr);
    edit->details_finished("taken");
    EXPECT_EQ(edit->get_text(), "taken");
}

TEST(WZTextEditQt, DumpShowsTheDetailsFlagAndTheGestureBase)
{
    guitest::app();
    WZTextEditQt edit;
    // Sets the flag explicitly so that the expected dump does not depend on its default.
    edit.set_details_window(false);
    std::ostringstream out;
    out << edit;
    // The dump is compared as a whole, so a further line printed by the field or its base class
    // has to be added here.
    EXPECT_EQ(out.str(), "WZTextEditQt\n detailsWindow: 0\n Base Class\n    WZGestureHandlerQt\n");
}
