// The New Features dialog, offscreen.
//   Notes:  each line of the notes file is one paragraph, plain after a "-"
//           and bold otherwise; the file's text never becomes markup.
//   Dialog: the heading names the application and its release; a missing
//           file shows an empty area and no message; Escape closes.
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzreleasenoteqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/manualfixture.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <string>

namespace {

// The part of a rendered page between <body> and </body>.
std::string body_of(const std::string& html)
{
    // The line end belongs to the opening mark, so the result starts with the first paragraph.
    const std::string open = "<body>\n";
    const size_t start = html.find(open);
    const size_t end = html.find("</body>");
    // A page without a body returns a text that no case expects, so it cannot pass for an empty
    // page, and the failure prints the whole page.
    if (start == std::string::npos || end == std::string::npos)
        return "(no body: " + html + ")";
    return html.substr(start + open.size(), end - start - open.size());
}

// Returns the path and not the text, because render_notes reads the file itself.
std::string notes_file(const std::string& text)
{
    const std::string path = wztest::temp_dir() + "/" + WZReleaseNoteQt::C_ReleaseNote;
    wztest::write_file(path, text);
    return path;
}

} // namespace

TEST(WZReleaseNoteQt, EachLineBecomesAPlainOrBoldParagraph)
{
    // The line end closes a line and does not open another, so two lines give two paragraphs and
    // no empty third. In the ESC case the control characters go and the brackets are escaped, and
    // the blank left at the end of the line is dropped as well. In these literals a hex escape
    // swallows every hex digit after it: \x7f may stand before "notes", but text starting with a
    // to f would have to be split off.
    const struct
    {
        const char* name;
        std::string file;
        std::string body;
    } cases[] = {
        {"a dash makes a plain line, anything else a bold one", "Practice\n- Faster start\n",
         "<p><b>Practice</b></p>\n<p>- Faster start</p>\n"},
        {"blanks before the dash are dropped and the line stays plain", "  - spaced\n\t- tabbed\n",
         "<p>- spaced</p>\n<p>- tabbed</p>\n"},
        {"a blank line, or one of blanks only, is an empty bold paragraph", "\n \t \n",
         "<p><b></b></p>\n<p><b></b></p>\n"},
        {"CR LF line ends read as LF ones", "Practice\r\n- Faster start\r\n\r\n",
         "<p><b>Practice</b></p>\n<p>- Faster start</p>\n<p><b></b></p>\n"},
        {"a last line without a line end is read", "- no end", "<p>- no end</p>\n"},
        {"<, > and & show as written", "- a < b & c > d\n", "<p>- a &lt; b &amp; c &gt; d</p>\n"},
        {"an ESC cannot smuggle a tag in", "- \x1b<b>loud\x1b</b> \x1b\n", "<p>- &lt;b&gt;loud&lt;/b&gt;</p>\n"},
        {"other control characters are dropped, UTF-8 kept", "Caf\xc3\xa9\x07 \x7fnotes\n",
         "<p><b>Caf\xc3\xa9 notes</b></p>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(body_of(WZReleaseNoteQt::render_notes(notes_file(c.file))), c.body);
    }
}

TEST(WZReleaseNoteQt, AMissingFileGivesAnEmptyPage)
{
    // The page still has its body, only with nothing in it; body_of would return its "no body"
    // text otherwise.
    EXPECT_EQ(body_of(WZReleaseNoteQt::render_notes(wztest::temp_dir() + "/none.txt")), "");
}

TEST(WZReleaseNoteQt, TheDialogShowsTheHeadingAndTheNotesAndClosesOnEscape)
{
    // The manual has to outlive the call of start, since the dialog reads its notes from there.
    guitest::ScopedManual manual;
    manual.write_page(WZReleaseNoteQt::C_ReleaseNote, "Practice\n- Faster start\n");
    guitest::ShownErrors errors;
    // Filled while the dialog is up and checked after start has returned.
    QString title, heading, notes, closeTip;
    bool firstBold = false;
    // Queued before start, which blocks in the dialog's own event loop; the timer fires inside
    // that loop, when the dialog is the active modal widget. Capturing by reference is sound
    // because the locals live until start returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<WZReleaseNoteQt*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        heading = dialog->releaseLabel->text();
        notes = dialog->textBrowser->toPlainText().trimmed();
        // Plain text carries no weight, so the format of the first piece of text is read:
        // "Practice" has no dash and must be bold.
        firstBold = dialog->textBrowser->document()->firstBlock().begin().fragment().charFormat().fontWeight()
                    == QFont::Bold;
        QPushButton* close = dialog->buttonBox->find_button("Close");
        ASSERT_NE(close, nullptr);
        closeTip = close->toolTip();
        QApplication::setActiveWindow(dialog);
        // Escape ends the dialog's loop, which lets start return below.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(WZReleaseNoteQt::start(nullptr), WZErrC_ok);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(title, "New Features");
    EXPECT_EQ(heading, "New Features in WazeloMaths 2.0.0.");
    EXPECT_EQ(notes, "Practice\n- Faster start");
    EXPECT_TRUE(firstBold);
    EXPECT_EQ(closeTip, "Close this dialog.\n(Esc)");
    EXPECT_TRUE(errors.texts().empty());
}

TEST(WZReleaseNoteQt, WithoutANotesFileTheAreaIsEmptyAndNothingIsReported)
{
    // No page is written into this manual, so the notes file is missing when the dialog looks for
    // it.
    guitest::ScopedManual manual;
    guitest::ShownErrors errors;
    WZReleaseNoteQt dialog(nullptr);
    // Called directly, without the modal loop; a missing file still counts as success, and the
    // heading is filled in all the same.
    EXPECT_EQ(dialog.update_display(), WZErrC_ok);
    EXPECT_EQ(dialog.releaseLabel->text(), "New Features in WazeloMaths 2.0.0.");
    EXPECT_TRUE(dialog.textBrowser->toPlainText().isEmpty());
    EXPECT_TRUE(errors.texts().empty());
}

TEST(WZReleaseNoteQt, TheShippedNotesAreThereAndHoldNoControlCharacters)
{
    // The program's own notes file reads without surprises: a heading per
    // group, and no character the page would drop.
    const std::string shipped = wztest::read_file(std::string(WZTEST_SOURCE_DIR) + "/resources/Doc/LatestChanges.txt");
    ASSERT_FALSE(shipped.empty());
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 and fail the
    // comparison. The line feed is the one character below 0x20 let through, so a tab or a
    // carriage return fails.
    for (const char c : shipped)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "control character " << int(c);
    // Needs a line reading just "Practice" in the notes; renaming that group means changing this
    // text too.
    EXPECT_NE(
        body_of(WZReleaseNoteQt::render_notes(std::string(WZTEST_SOURCE_DIR) + "/resources/Doc/LatestChanges.txt"))
            .find("<p><b>Practice</b></p>"),
        std::string::npos);
}
