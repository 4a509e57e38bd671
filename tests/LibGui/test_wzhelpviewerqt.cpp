// The manual viewer, offscreen: page paths, opening beside a window, the
// title line, Back/Forward/Home, the search over the index and its links,
// and the pages the program ships.
#include "LibCore/error/wzerror.h"
#include "LibCore/help/wzhelp.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzhelpviewerqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/manualfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using guitest::page;

// The home page links one, two, two again and an anchor; "zebra" is only
// on page two (twice), "alpha" on page one, "home-only" on the home page.
class HelpViewer : public ::testing::Test
{
protected:
    // These links make the index the searches walk: the home page itself, one.html, two.html,
    // two.html again and "#top". The untitled page is written without page(), as it needs a
    // document with no title element.
    void SetUp() override
    {
        m_manual.write_page("WazeloMaths.html",
                            page("Home Page", "<p>home-only words</p>\n"
                                              "<p><a href=\"one.html\">One</a> and <a href=\"two.html\">Two</a></p>\n"
                                              "<p><a href=\"two.html\">Two again</a> <a href=\"#top\">top</a></p>"));
        m_manual.write_page("one.html", page("Page One", "<p>alpha</p>"));
        m_manual.write_page("two.html", page("Page Two", "<p>zebra first</p><p>then zebra second</p>"));
        m_manual.write_page("untitled.html", "<html><body><p>no title here</p></body></html>");
    }
    // start leaves its viewers open, so leftovers are deleted here; otherwise open() could return
    // a viewer of an earlier test and the count of viewers would be wrong. The loop runs over a
    // copy of the widget list, so deleting inside it does not disturb it.
    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<WZHelpViewerQt*>(widget) != nullptr)
                delete widget;
    }

    // Opens the viewer through the help object and returns it.
    WZHelpViewerQt* open(const std::string& section)
    {
        EXPECT_EQ(wzhelp()->start(section, nullptr), WZErrC_ok);
        // Qt promises no order for its top-level widgets, so with several viewers open any of them
        // could be returned. Call open() only while no other viewer exists; the result is null
        // when none was made.
        WZHelpViewerQt* found = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* viewer = qobject_cast<WZHelpViewerQt*>(widget))
                found = viewer;
        return found;
    }
    // Gives the file name without its folder, so pages of the same name in different folders would
    // look alike.
    static std::string shown(const WZHelpViewerQt& viewer)
    {
        return QUrl(viewer.form().textBrowser->source()).fileName().toStdString();
    }
    static std::string title(const WZHelpViewerQt& viewer) { return viewer.form().titleLabel->text().toStdString(); }
    static std::string selected(const WZHelpViewerQt& viewer)
    {
        return viewer.form().textBrowser->textCursor().selectedText().toStdString();
    }
    // Calls the slot directly, so no active window or keyboard focus is needed. Each call goes on
    // from the current hit and list position rather than starting over.
    static void search(WZHelpViewerQt& viewer, const std::string& text)
    {
        viewer.search_field()->setText(QString::fromStdString(text));
        viewer.next_pressed();
    }

    // Built before SetUp and destroyed after TearDown, so the pages outlast the viewers that show
    // them.
    guitest::ScopedManual m_manual;
};

} // namespace

// The path is worked out from the name alone: SetUp writes neither Running.html nor guides/a.html,
// and both still expand.
TEST_F(HelpViewer, SectionsNameFilesOfTheDocumentationFolder)
{
    const std::string doc = m_manual.doc_dir();
    const struct
    {
        const char* name;
        std::string section;
        std::string path;
    } cases[] = {
        {"the empty section is the home page", "", doc + "WazeloMaths.html"},
        {"a page of the folder", "Running.html", doc + "Running.html"},
        {"a page in a subfolder", "guides/a.html", doc + "guides/a.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZHelp::expand_section(c.section), c.path);
    }
    EXPECT_EQ(WZHelp::get_home(), doc + "WazeloMaths.html") << "no doubled separator after the folder";
    std::ostringstream out;
    out << *wzhelp();
    EXPECT_NE(out.str().find("WZHelp"), std::string::npos);
}

// The history runs home, one.html, back to home, forward to one.html, then home by its button.
// Pages are also set directly on the text browser, so the title and the buttons have to follow the
// browser's own change of page and not just the viewer's slots.
TEST_F(HelpViewer, OpensBesideTheWindowOnTheHomePageAndNavigates)
{
    WZHelpViewerQt* viewer = open("");
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal()) << "start returns at once and the viewer stays open";
    EXPECT_EQ(viewer->windowTitle().toStdString(), "WazeloMaths Help");
    EXPECT_EQ(shown(*viewer), "WazeloMaths.html");
    EXPECT_EQ(title(*viewer), "WazeloMaths User Manual: Home Page");
    EXPECT_FALSE(viewer->back_button()->isEnabled());
    EXPECT_FALSE(viewer->forward_button()->isEnabled());
    // The Home button follows the page shown, not the history: it is off again below after going
    // back to the home page.
    EXPECT_FALSE(viewer->home_button()->isEnabled()) << "already home";

    // Following a link.
    viewer->form().textBrowser->setSource(QUrl("one.html"));
    EXPECT_EQ(title(*viewer), "WazeloMaths User Manual: Page One");
    EXPECT_TRUE(viewer->back_button()->isEnabled());
    EXPECT_TRUE(viewer->home_button()->isEnabled());

    // A click on a disabled button does nothing, so this step relies on Back having become enabled
    // above.
    viewer->back_button()->click();
    EXPECT_EQ(shown(*viewer), "WazeloMaths.html");
    EXPECT_FALSE(viewer->home_button()->isEnabled());
    EXPECT_TRUE(viewer->forward_button()->isEnabled());

    viewer->forward_button()->click();
    EXPECT_EQ(shown(*viewer), "one.html");
    viewer->home_button()->click();
    EXPECT_EQ(shown(*viewer), "WazeloMaths.html");
    EXPECT_EQ(title(*viewer), "WazeloMaths User Manual: Home Page");

    // A page without a title ends the line after " User Manual".
    viewer->form().textBrowser->setSource(QUrl("untitled.html"));
    EXPECT_EQ(title(*viewer), "WazeloMaths User Manual");

    // The QPointer turns null when the viewer is destroyed, which lets the test look at it after
    // `viewer` has become a dangling pointer.
    QPointer<WZHelpViewerQt> closing(viewer);
    viewer->close_pressed();
    EXPECT_FALSE(closing->isVisible());
    // Closing only schedules the deletion. No event loop runs here, so the deferred delete has to
    // be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull()) << "nothing else keeps a closed viewer";
}

TEST_F(HelpViewer, ASectionOpensItsPageAndEachStartMakesAViewer)
{
    WZHelpViewerQt* first = open("two.html");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(shown(*first), "two.html");
    EXPECT_EQ(title(*first), "WazeloMaths User Manual: Page Two");
    EXPECT_TRUE(first->home_button()->isEnabled());
    // Started directly and not through open(), which could return either of the two viewers now
    // present.
    EXPECT_EQ(wzhelp()->start("missing.html", nullptr), WZErrC_ok) << "a missing page is no error";
    int viewers = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        viewers += qobject_cast<WZHelpViewerQt*>(widget) != nullptr ? 1 : 0;
    // One viewer for two.html and one for missing.html: a second start does not reuse the first,
    // even when its page does not exist.
    EXPECT_EQ(viewers, 2);
}

TEST_F(HelpViewer, TheButtonsCarryTheirIconsTooltipsAndShortcuts)
{
    WZHelpViewerQt* viewer = open("");
    ASSERT_NE(viewer, nullptr);
    const struct
    {
        const char* name;
        WZButtonQt* button;
        const char* tooltip;
    } cases[] = {
        {"Back", viewer->back_button(), "Go back to the last page.\n(Left)"},
        {"Forward", viewer->forward_button(), "Go forward to before you pressed back.\n(Right)"},
        {"Home", viewer->home_button(), "Go to the index page.\n(Alt+Home)"},
        {"Find", viewer->find_button(), "Search in the user manual.\n(Ctrl+F)"},
        {"Find Next", viewer->next_button(), "Find the next instance.\n(Down)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.button, nullptr);
        EXPECT_EQ(c.button->toolTip().toStdString(), c.tooltip);
        // Find Next passes without a look at its icon; the other four must have one.
        EXPECT_TRUE(c.name == std::string("Find Next") || !c.button->icon().isNull()) << "our icon is built in";
    }
    ASSERT_NE(viewer->form().mButtonBox->find_button("Close"), nullptr);
    EXPECT_EQ(viewer->form().mButtonBox->find_button("Close")->toolTip().toStdString(), "Close the user manual\n(Esc)");
    // isHidden tells whether the box itself was hidden, whatever the state of the window around
    // it.
    EXPECT_TRUE(viewer->form().searchBox->isHidden()) << "until the search is opened";
    viewer->find_button()->click();
    EXPECT_FALSE(viewer->form().searchBox->isHidden());
    viewer->search_closed();
    EXPECT_TRUE(viewer->form().searchBox->isHidden());
}

TEST_F(HelpViewer, TheIndexListsEveryLinkOfTheHomePageInOrder)
{
    WZHelpViewerQt* viewer = open("");
    ASSERT_NE(viewer, nullptr);
    // An empty text ends the search before the index is read, so the list stays empty until
    // get_index_links fills it below.
    search(*viewer, "");
    EXPECT_TRUE(viewer->help_files().empty()) << "an empty search reads nothing";
    viewer->get_index_links();
    // The home page comes first with its full path; the links follow just as the page writes them,
    // relative, with the duplicate and the bare anchor kept. Code that opens an entry has to cope
    // with both forms.
    const std::vector<std::string> expected = {m_manual.doc_dir() + "WazeloMaths.html", "one.html", "two.html",
                                               "two.html", "#top"};
    EXPECT_EQ(viewer->help_files(), expected);
    std::ostringstream out;
    out << *viewer;
    EXPECT_NE(out.str().find("two.html"), std::string::npos);
}

TEST_F(HelpViewer, FindNextWalksTheIndexPagesAndStaysOnTheHit)
{
    WZHelpViewerQt* viewer = open("one.html");
    ASSERT_NE(viewer, nullptr);
    // Opens the search and puts the list position back to its start, so that the walk begins with
    // the page shown.
    viewer->search_pressed();
    search(*viewer, "zebra");
    EXPECT_EQ(shown(*viewer), "two.html") << "page shown, home page, page one, then page two";
    EXPECT_EQ(selected(*viewer), "zebra");
    // Entry 0 is the home page, 1 is one.html and 2 is two.html, where the word is found. The page
    // shown at the start is searched before entry 0 and has no index of its own.
    EXPECT_EQ(viewer->search_index(), 2);
    const int firstHit = viewer->form().textBrowser->textCursor().position();

    viewer->next_pressed();
    EXPECT_EQ(shown(*viewer), "two.html");
    // The page holds the word twice, so the second search moves the cursor on within it instead of
    // stepping to the next entry.
    EXPECT_GT(viewer->form().textBrowser->textCursor().position(), firstHit) << "the next hit on the same page";

    // Back on page one, whose history the search left as it was.
    viewer->back_pressed();
    // A single step back is enough: the home page and page one, which the search passed through,
    // left no entries in the history.
    EXPECT_EQ(shown(*viewer), "one.html");
    // -1 stands before entry 0, so the next search starts with the page shown and then takes the
    // list from the top.
    EXPECT_EQ(viewer->search_index(), -1);
}

TEST_F(HelpViewer, ASearchThatFindsNothingLeavesTheViewerWhereItWas)
{
    WZHelpViewerQt* viewer = open("");
    ASSERT_NE(viewer, nullptr);
    // Home, one, then Home again: the page shown is also the first entry of
    // the search list, and stepping back after it would land on page one.
    viewer->form().textBrowser->setSource(QUrl("one.html"));
    // The history is now home, one.html, home. The viewer has to return to this last page and not
    // merely to the one before the search's last step.
    viewer->home_pressed();
    ASSERT_EQ(shown(*viewer), "WazeloMaths.html");

    search(*viewer, "nowhere-at-all");
    EXPECT_EQ(shown(*viewer), "WazeloMaths.html");
    EXPECT_EQ(title(*viewer), "WazeloMaths User Manual: Home Page");
    // All five entries were tried, so the index is 5, one more than that of the last entry,
    // "#top".
    EXPECT_EQ(viewer->search_index(), static_cast<int>(viewer->help_files().size())) << "past the end";

    // Past the end only the page shown is searched: page two's word stays
    // unfound until Home, Back, Forward or Find starts the list again.
    search(*viewer, "zebra");
    EXPECT_EQ(shown(*viewer), "WazeloMaths.html");
    EXPECT_EQ(selected(*viewer), "");
    // Resets the position from past the end, so the same word that was just missed is now found
    // through the list.
    viewer->search_pressed();
    search(*viewer, "zebra");
    EXPECT_EQ(shown(*viewer), "two.html");
    EXPECT_EQ(selected(*viewer), "zebra");
}

TEST_F(HelpViewer, EnterInTheSearchFieldFindsTheNextHitAndNeverTypesIntoThePage)
{
    WZHelpViewerQt* viewer = open("two.html");
    ASSERT_NE(viewer, nullptr);
    // Key events reach the focused widget only in an active window, so the test waits for that
    // before it types.
    QApplication::setActiveWindow(viewer);
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    // Gives the search field the keyboard focus that the key clicks below depend on.
    viewer->search_pressed();
    viewer->search_field()->setText("zebra");
    const QString before = viewer->form().textBrowser->toPlainText();
    // Keys go in through the window, as a person's would, so that a widget
    // holding the keyboard would get them.
    QWindow* window = viewer->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(selected(*viewer), "zebra");
    EXPECT_TRUE(viewer->form().textBrowser->isReadOnly());
    EXPECT_NE(QWidget::keyboardGrabber(), viewer->form().textBrowser) << "the keys stay with the search field";
    const int firstHit = viewer->form().textBrowser->textCursor().position();
    // The text is unchanged, so Enter goes on to the second "zebra" further down the page.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(selected(*viewer), "zebra");
    EXPECT_GT(viewer->form().textBrowser->textCursor().position(), firstHit);
    // An ordinary letter after a hit must still land in the field: "zebra" becomes "zebrax" and
    // the page's text stays the same.
    QTest::keyClick(window, Qt::Key_X);
    EXPECT_EQ(viewer->form().textBrowser->toPlainText(), before) << "the manual's text is not edited";
    EXPECT_EQ(viewer->search_field()->text().toStdString(), "zebrax");
}

TEST_F(HelpViewer, TheShippedManualOpensAndItsIndexLinksExistingPages)
{
    // Has to run before the viewer opens, since it replaces the home page written by SetUp; the
    // title checked below is the shipped one.
    m_manual.copy_shipped_pages();
    WZHelpViewerQt* viewer = open("");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(title(*viewer), "WazeloMaths User Manual: Welcome to Wazelo Maths");
    viewer->get_index_links();
    // The first entry is the home page itself, so more than one entry means that real links were
    // found.
    ASSERT_GT(viewer->help_files().size(), 1u);
    for (const std::string& link : viewer->help_files()) {
        SCOPED_TRACE(link);
        // The home page's entry is already a full path, while the links are relative to the
        // documentation folder. A link with an anchor would fail here, as the anchor would count
        // as part of the file name, so the shipped index must link plain files.
        const std::string path = link.front() == '/' ? link : m_manual.doc_dir() + link;
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    }
    // Every page a window names is there and has a title.
    for (const char* name : {"WazeloMaths.html", "Running.html", "SetExercise.html", "Preferences.html",
                             "maths_welcome.html", "guide_exercise_list.html"}) {
        SCOPED_TRACE(name);
        viewer->form().textBrowser->setSource(QUrl(name));
        EXPECT_EQ(shown(*viewer), name);
        // Without a title the viewer's title line would end after "User Manual".
        EXPECT_FALSE(viewer->form().textBrowser->documentTitle().isEmpty());
        EXPECT_FALSE(viewer->form().textBrowser->toPlainText().isEmpty());
    }
}

// On a small screen (the test screen's 800 x 600; at 200 % on 1600 x 1200
// the same in Qt's pixels) the viewer opens whole inside the screen's free
// area, text and scroll bar included, also beside a window near the
// screen's edge.
TEST_F(HelpViewer, TheViewerFitsItsScreen)
{
    QWidget window;
    // The right edge lies at 300 + 400 = 700 of the screen's 800 pixels, so a viewer placed beside
    // it without regard to the screen would run over the edge.
    window.setGeometry(300, 200, 400, 300);
    window.show();
    const struct
    {
        const char* name;
        QWidget* parent;
    } cases[] = {{"on its own", nullptr}, {"beside a window", &window}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls start directly because open() passes no parent window.
        ASSERT_EQ(wzhelp()->start("", c.parent), WZErrC_ok);
        WZHelpViewerQt* viewer = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<WZHelpViewerQt*>(widget); found != nullptr && found->isVisible())
                viewer = found;
        ASSERT_NE(viewer, nullptr);
        // Lets pending layout and move events run, so that the geometry measured below is the
        // settled one.
        QCoreApplication::processEvents();
        const QRect room = viewer->screen()->availableGeometry();
        // The frame geometry counts the title bar and borders too, which must also stay inside the
        // free area.
        EXPECT_TRUE(room.contains(viewer->frameGeometry()))
            << viewer->frameGeometry().width() << " x " << viewer->frameGeometry().height();
        const QWidget* browser = viewer->form().textBrowser;
        // The browser's position is relative to its parent, so it is mapped to screen coordinates
        // before the comparison. A browser cut off by its own window would pass the frame check
        // but fail this one.
        EXPECT_TRUE(room.contains(QRect(browser->mapToGlobal(QPoint(0, 0)), browser->size())))
            << "the text and its scroll bar";
        // Leaves no visible viewer for the next row to pick up by mistake.
        delete viewer;
    }
}

// A copy of the program without its Resources folder: the viewer says that
// the manual was not found, and where it was looked for, instead of
// showing an empty page.
TEST_F(HelpViewer, AMissingManualIsSaid)
{
    const std::string doc = m_manual.doc_dir();
    // SetUp has already written its pages, so the whole folder is removed before a viewer is
    // opened.
    QDir(QString::fromStdString(doc)).removeRecursively();
    for (const std::string section : {"", "Running.html"}) {
        SCOPED_TRACE(section);
        WZHelpViewerQt* viewer = open(section);
        ASSERT_NE(viewer, nullptr);
        const std::string text = viewer->form().textBrowser->toPlainText().toStdString();
        EXPECT_NE(text.find("The user manual was not found"), std::string::npos) << text;
        // The message names the full path of the page asked for; for the empty section that is the
        // home page's path.
        EXPECT_NE(text.find(WZHelp::expand_section(section)), std::string::npos) << "where it was looked for";
        // open() can tell viewers apart only when there is one, so this one goes before the next
        // section is opened.
        delete viewer;
    }
}
