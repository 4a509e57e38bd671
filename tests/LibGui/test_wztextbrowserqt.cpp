// The rich-text browser, offscreen.
//   Text:      a new text keeps the reader's scroll position; a markup page
//              goes in as its HTML.
//   Links:     a click on an external link reaches the desktop's URL
//              handler (a recorder here), never a real browser; a context
//              request reports the link under it, or an empty anchor.
//   Selection: while text is selected the browser is editable and holds the
//              keyboard (while shown); the read-only state noted last is put
//              back.
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibMarkup/markup/wzmarkuppage.h"
#include "LibMarkup/markup/wzmarkupparagraph.h"
#include "LibMarkup/markup/wzmarkuptable.h"
#include "LibMarkup/markup/wzmarkuptablecell.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/urlrecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>

#include <sstream>
#include <string>

namespace {

// Numbered lines, enough to scroll a 300 x 200 browser many pages.
std::string numbered_lines(const char* word, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(word) + " " + std::to_string(i) + "\n";
    return text;
}

// A shown 300 x 200 browser on a paragraph of plain words and links.
class LinkBrowser : public ::testing::Test
{
protected:
    // The text has one paragraph without a link and one for each kind of external address, so
    // clicks can be aimed by words.
    void SetUp() override
    {
        guitest::app();
        browser.resize(300, 200);
        browser.set_text("<p>Plain words here</p>"
                         "<p><a href=\"https://example.org/help\">secure link</a></p>"
                         "<p><a href=\"http://example.org/old\">plain link</a></p>"
                         "<p><a href=\"mailto:help@example.org\">mail link</a></p>");
        browser.show();
        // Points are computed from the laid-out text, so the test waits for the window to be on
        // screen. If it never is, the fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    }

    // The middle of the first place the words are shown, in the viewport.
    QPoint point_of(const char* words)
    {
        QTextCursor found = browser.document()->find(QString::fromUtf8(words));
        // A fatal assertion needs a void function, so a missing text is reported here and the
        // function still returns a point.
        EXPECT_FALSE(found.isNull()) << words;
        QTextCursor middle(browser.document());
        // The middle of the match keeps the point clear of its ends, where a click could fall just
        // outside the link.
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        return browser.cursorRect(middle).center();
    }

    WZTextBrowserQt browser;
};

} // namespace

TEST(WZTextBrowserQt, ANewTextAtLeastAsLongKeepsTheScrollPosition)
{
    guitest::app();
    WZTextBrowserQt browser;
    browser.resize(300, 200);
    browser.show();
    // "first" and "other" have the same number of letters, so with 200 lines each the two texts
    // scroll over the same range and the old position is valid in the new one.
    browser.set_text(numbered_lines("first", 200));
    QScrollBar* bar = browser.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int middle = bar->maximum() / 2;
    bar->setSliderPosition(middle);

    browser.set_text(numbered_lines("other", 200));
    EXPECT_EQ(bar->sliderPosition(), middle) << "same length";
    EXPECT_TRUE(browser.toPlainText().startsWith("other 0"));
    browser.set_text(numbered_lines("longer", 300));
    EXPECT_EQ(bar->sliderPosition(), middle) << "longer";

    // One line leaves nothing to scroll, so the old position cannot be kept and the bar falls to
    // 0.
    browser.set_text("short");
    EXPECT_EQ(bar->sliderPosition(), 0) << "a text that no longer scrolls starts at the top";
}

TEST(WZTextBrowserQt, AMarkupPageIsShownAsItsHtmlAtTheSameScrollPosition)
{
    guitest::app();
    WZTextBrowserQt browser;
    browser.resize(300, 200);
    browser.show();
    browser.set_text(numbered_lines("first", 200));
    QScrollBar* bar = browser.verticalScrollBar();
    // A third of the way down is neither the top nor the end, so a position that was reset or cut
    // to the new range would show.
    bar->setSliderPosition(bar->maximum() / 3);
    const int noted = bar->sliderPosition();

    WZMarkupPage page(true);
    auto* table = new WZMarkupTable();
    table->set_title("Name", 0);
    table->set_title("Score", 1);
    // A hundred rows make the page tall enough to contain the old scroll position; a short table
    // would force it to change.
    for (int row = 0; row < 100; ++row) {
        table->set_cell("Ann " + std::to_string(row), 0, row);
        // set_cell returns the cell it made, which lets the colour be set in the same statement.
        // Its arguments are the text, the column and the row.
        table->set_cell(std::to_string(row), 1, row)->set_background("yellow");
    }
    page.append(table);
    browser.set_html(page);

    EXPECT_EQ(bar->sliderPosition(), noted);
    const QString text = browser.toPlainText();
    EXPECT_TRUE(text.contains("Name")) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains("Ann 99"));
    // toHtml is written by Qt from its own document, so finding yellow there as #ffff00 shows that
    // the colour was parsed and not merely passed along as text.
    EXPECT_TRUE(browser.toHtml().contains("bgcolor=\"#ffff00\"")) << "the cell colour reached Qt";
}

TEST_F(LinkBrowser, AClickOnAnExternalLinkReachesTheDesktopHandler)
{
    const struct
    {
        const char* name;
        const char* words;
        const char* expectUrl;
    } cases[] = {
        {"https", "secure link", "https://example.org/help"},
        {"http", "plain link", "http://example.org/old"},
        {"mail", "mail link", "mailto:help@example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each link starts empty, so the comparison also proves that one click
        // opens exactly one address.
        wztest::UrlRecorder recorder;
        QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, point_of(c.words));
        EXPECT_EQ(recorder.opened, std::vector<std::string>{c.expectUrl});
        EXPECT_TRUE(browser.toPlainText().startsWith("Plain words here")) << "the browser did not follow the link";
    }
    wztest::UrlRecorder recorder;
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, point_of("words"));
    EXPECT_TRUE(recorder.opened.empty()) << "a click off the links opens nothing";
}

TEST_F(LinkBrowser, AContextRequestReportsTheLinkUnderItOrAnEmptyAnchor)
{
    const struct
    {
        const char* name;
        const char* words;
        const char* expectAnchor;
    } cases[] = {
        {"on a link", "secure link", "https://example.org/help"},
        {"on plain text", "Plain words", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy spy(&browser, &WZTextBrowserQt::contextRequested);
        const QPoint point = point_of(c.words);
        // What Qt sends to the viewport after a right click.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, browser.viewport()->mapToGlobal(point));
        // sendEvent delivers the event before it returns, so the spy can be read straight away.
        QApplication::sendEvent(browser.viewport(), &event);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toString().toStdString(), c.expectAnchor);
        // The point is reported in viewport coordinates, not global ones; a receiver that opens a
        // menu there has to map it first.
        EXPECT_EQ(spy.at(0).at(1).toPoint(), point);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu of its own";
    }
}

TEST(WZTextBrowserQt, ASelectionMakesItEditableAndHoldTheKeyboardUntilItGoes)
{
    guitest::app();
    WZTextBrowserQt browser;
    browser.set_text("Some help text");
    browser.show();
    ASSERT_TRUE(browser.isReadOnly());

    browser.select_all_pressed();
    EXPECT_FALSE(browser.isReadOnly());
    EXPECT_EQ(QWidget::keyboardGrabber(), &browser);
    browser.copy_pressed();
    EXPECT_EQ(QApplication::clipboard()->text(), "Some help text");
    // The browser is editable at this point, so the key replaces the selected text. That also
    // removes the selection.
    QTest::keyClicks(&browser, "x");
    EXPECT_EQ(browser.toPlainText(), "x") << "typing replaces the selection";

    browser.set_text("Other text");
    QTextCursor cursor = browser.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    // textCursor returns a copy, so moving it does nothing until it is set back. This selects the
    // first five characters, "Other", and shows that a selection made without select_all_pressed
    // has the same effect.
    browser.setTextCursor(cursor);
    EXPECT_FALSE(browser.isReadOnly());
    cursor.clearSelection();
    // Dropping the selection restores the read-only state noted when it began and gives up the
    // keyboard.
    browser.setTextCursor(cursor);
    EXPECT_TRUE(browser.isReadOnly());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

// Qt sends every key of the program to the holder of the keyboard, shown
// or not: a browser on a tab page that is switched away from kept them all.
TEST(WZTextBrowserQt, AHiddenBrowserGivesTheKeyboardBackUntilItIsShownAgain)
{
    guitest::app();
    QTabWidget tabs;
    auto* browser = new WZTextBrowserQt();
    auto* other = new QLineEdit();
    tabs.addTab(browser, "Help");
    tabs.addTab(other, "Entry");
    browser->set_text("Some help text");
    tabs.show();
    browser->select_all_pressed();
    ASSERT_EQ(QWidget::keyboardGrabber(), browser);

    // Switching pages hides the browser without touching its selection, so the grab and the
    // editable state part ways here.
    tabs.setCurrentIndex(1);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_FALSE(browser->isReadOnly()) << "the selection, and so the editable state, stay";
    tabs.setCurrentIndex(0);
    EXPECT_EQ(QWidget::keyboardGrabber(), browser);
    // A new cursor has no selection. Hiding and showing the browser once more then checks that
    // being shown takes the keyboard only when there is a selection to hold it for.
    browser->setTextCursor(QTextCursor(browser->document()));
    tabs.setCurrentIndex(1);
    tabs.setCurrentIndex(0);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << "no selection, no grab";
}

TEST(WZTextBrowserQt, TheReadOnlyStateNotedLastIsSharedByEveryBrowser)
{
    guitest::app();
    WZTextBrowserQt first;
    WZTextBrowserQt second;
    first.set_text("first text");
    second.set_text("second text");
    // The two browsers now differ in their read-only state, which makes it visible whose state is
    // put back.
    second.setReadOnly(false);

    first.select_all_pressed();
    // The second selection takes the keyboard from the first browser and notes false over the true
    // noted for it, as there is one noted state between them.
    second.select_all_pressed();
    EXPECT_EQ(QWidget::keyboardGrabber(), &second);
    // The first browser began read-only but gets the shared false back. It no longer holds the
    // keyboard, so ending its selection must leave the second browser's grab alone.
    first.setTextCursor(QTextCursor(first.document()));
    EXPECT_FALSE(first.isReadOnly()) << "the state noted for the second browser";
    EXPECT_EQ(QWidget::keyboardGrabber(), &second) << "only the holder gives the keyboard back";
    second.setTextCursor(QTextCursor(second.document()));
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST(WZTextBrowserQt, DumpNamesTheClassAndItsGestureBase)
{
    guitest::app();
    WZTextBrowserQt browser;
    std::ostringstream out;
    out << browser;
    // The checks look for names anywhere in the dump, so its layout can change without breaking
    // them.
    EXPECT_NE(out.str().find("WZTextBrowserQt"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Base Class"), std::string::npos);
    EXPECT_NE(out.str().find("WZGestureHandlerQt"), std::string::npos);
}
