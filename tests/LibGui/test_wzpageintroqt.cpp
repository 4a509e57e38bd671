// The quick tour, offscreen: its text, its buttons, the walk over the
// page's tool tips, undo and redo through the database's calls, closing,
// F1 reaching the tour of the panel that holds the focus, and the tour
// holding every key and going with its page.
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzhelpviewerqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzpageintroqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/manualfixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

namespace {

// A window that counts the redraws a tour asks for.
class Page : public QWidget, public WZWindowQt
{
    Q_OBJECT

public:
    explicit Page(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
    int m_updates = 0;

public slots:
    // The tests name this slot as "1do_update()", the text Qt's SLOT macro produces: the digit 1
    // and then the signature. It is found by that name at run time, so renaming it means changing
    // those strings as well.
    void do_update() { ++m_updates; }
};

// A stand-in database: the tour knows the database only by name and
// reaches it through the calls the database library installs.
struct FakeDatabase
{
    // The name of the operation that could be undone or redone. An empty name means there is none,
    // and the first hook below answers from that alone.
    std::string undo;
    std::string redo;
    int undone = 0;
    int redone = 0;
    int result = WZErrC_ok;
};

// Undoes the cast the tests make when they pass a FakeDatabase to set_database(). It is valid only
// for such a pointer, so a fake must not be installed while other hooks are in place.
FakeDatabase& fake(WZDatabase& database)
{
    return *reinterpret_cast<FakeDatabase*>(&database);
}

// In order: is there an operation, what is it called, and carry it out. The flag picks the side:
// with undo "Delete note" and redo empty, the first hook gives true for false and false for true.
// The lambdas capture nothing, so all state is reached through the database reference.
const WZPageIntroQt::UndoHooks C_FakeHooks = {
    [](WZDatabase& db, bool redo) { return !(redo ? fake(db).redo : fake(db).undo).empty(); },
    [](WZDatabase& db, bool redo) { return redo ? fake(db).redo : fake(db).undo; },
    [](WZDatabase& db, bool redo) {
        // Both branches are int lvalues, so the conditional yields the chosen counter itself and
        // the increment lands in the fake, not in a copy.
        ++(redo ? fake(db).redone : fake(db).undone);
        return fake(db).result;
    },
};

class PageIntro : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        // The hooks and the database are static, shared by all tours in the process. The previous
        // hooks are kept so that TearDown can put them back for whatever test runs next.
        m_oldHooks = WZPageIntroQt::set_undo_hooks(C_FakeHooks);
        WZPageIntroQt::set_database(nullptr);
        // Created here and not with the fixture object, because a QWidget needs the application to
        // exist first.
        m_window = std::make_unique<Page>();
        // The tour is expected to cover exactly this area, so the rectangle in the geometry check
        // below has to change along with this size.
        m_window->resize(500, 400);
    }
    void TearDown() override
    {
        // The database goes first: tests leave it pointing at a FakeDatabase on their own stack,
        // which is gone by now, and the restored hooks must never be handed a fake.
        WZPageIntroQt::set_database(nullptr);
        WZPageIntroQt::set_undo_hooks(m_oldHooks);
        m_window.reset();
    }

    // findChild() searches the whole tree and returns the first match. A closed tour that is not
    // yet deleted can still be found, so call settle() before starting another one.
    WZPageIntroQt* tour() const { return m_window->findChild<WZPageIntroQt*>(); }
    WZPageIntroQt* start(QWidget* page, const std::string& slot = "")
    {
        // The window is shown before the tour starts, so that the tour appears at once and its
        // buttons can take clicks and focus.
        m_window->show();
        EXPECT_EQ(WZPageIntroQt::start(page, slot), WZErrC_ok);
        WZPageIntroQt* intro = tour();
        // Lays the column out, as the event loop would before a press.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return intro;
    }
    // Closed tours delete themselves once the event loop gets to it.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    WZPageIntroQt::UndoHooks m_oldHooks{};
    std::unique_ptr<Page> m_window;
};

} // namespace

TEST_F(PageIntro, TheTextIsTheSummaryElseTheTitleElseAPlainLine)
{
    const struct
    {
        const char* name;
        std::string summary;
        QString pageTitle;
        QString windowTitle;
        std::string text;
    } cases[] = {
        {"the summary wins", "This dialog lets you edit the settings for the application.", "Settings", "Main",
         "This dialog lets you edit the settings for the application."},
        {"the page's title", "", "Exercises", "Main", "A quick tour of Exercises"},
        {"the window's title", "", "", "Main", "A quick tour of Main"},
        {"nothing to name", "", "", "", "A quick tour."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page window;
        window.setWindowTitle(c.windowTitle);
        // A child of the window, which therefore deletes it at the end of each row.
        auto* inner = new Page(&window);
        inner->setWindowTitle(c.pageTitle);
        inner->set_manual("", c.summary);
        // Built directly, without start(), and declared after the window so that it is destroyed
        // first. In the reverse order a window that owned it would try to delete an object on the
        // stack.
        WZPageIntroQt intro(&window, inner);
        EXPECT_EQ(intro.form().tourLabel->text().toStdString(), c.text);
        // isHidden() is used because this tour is never shown: isVisible() would be false for
        // every button, whereas isHidden() tells whether the button itself was hidden.
        EXPECT_TRUE(intro.form().manualButton->isHidden()) << "no manual page";
        EXPECT_TRUE(intro.form().undoButton->isHidden()) << "no database";
        EXPECT_TRUE(intro.form().redoButton->isHidden());
    }
}

TEST_F(PageIntro, StartCoversTheWindowAndDoneOrEscCloseIt)
{
    auto* inner = new QWidget(m_window.get());
    // A QPointer turns null when its object is deleted, which is how these tests see that a tour
    // has ended; a plain pointer would be left dangling.
    QPointer<WZPageIntroQt> intro = start(inner);
    ASSERT_FALSE(intro.isNull());
    // The tour belongs to the top window although it was started for an inner widget, so it covers
    // the whole 500 by 400 and not just that widget.
    EXPECT_EQ(intro->parentWidget(), m_window.get());
    EXPECT_EQ(intro->geometry(), QRect(0, 0, 500, 400));
    EXPECT_TRUE(intro->isVisible());
    intro->form().closeButton->click();
    settle();
    EXPECT_TRUE(intro.isNull());

    // Only the shortcut's assignment is checked here. The tests further down send the Escape key
    // itself.
    intro = start(m_window.get());
    EXPECT_EQ(intro->form().closeButton->shortcut(), QKeySequence("Esc"));
}

TEST_F(PageIntro, NextTipWalksTheVisibleTippedWidgetsInTreeOrderThenCloses)
{
    // Creation order is child order, and the walk depends on it: a, the hidden button, the holder
    // with b inside it, then c. The expected stops are a, b, c, so the walk goes down into the
    // holder before moving on to its next sibling.
    auto* a = new QPushButton("a", m_window.get());
    a->setToolTip("First tip.");
    auto* hidden = new QPushButton("h", m_window.get());
    hidden->setToolTip("Hidden tip.");
    auto* holder = new QWidget(m_window.get());
    auto* b = new QLabel("b", holder);
    b->setToolTip("Second tip.");
    new QLabel("no tip", holder);
    auto* c = new QLineEdit(m_window.get());
    c->setToolTip("Third tip.");
    m_window->show();
    // Hidden after the window is shown, and explicitly, so its tip has to be passed over although
    // it stands second in the tree.
    hidden->hide();

    QPointer<WZPageIntroQt> intro = start(m_window.get());
    ASSERT_FALSE(intro.isNull());
    // The casts give the braced list a single element type; the three pointers have different
    // classes and would not deduce one.
    for (QWidget* expected : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c)}) {
        SCOPED_TRACE(expected->toolTip().toStdString());
        intro->form().nextButton->click();
        ASSERT_FALSE(intro.isNull());
        EXPECT_EQ(intro->current(), expected);
    }
    intro->form().nextButton->click();
    settle();
    EXPECT_TRUE(intro.isNull()) << "no further tip ends the tour";

    // A page without tips ends at the first press.
    auto* plain = new QWidget(m_window.get());
    // A child added to a window that is already visible stays hidden until it is shown itself.
    plain->show();
    // The window still holds the three tipped widgets of the first part, so ending at the first
    // press also shows that the walk stays within the page it was given and does not stray to
    // siblings.
    intro = start(plain);
    intro->form().nextButton->click();
    settle();
    EXPECT_TRUE(intro.isNull());
}

TEST_F(PageIntro, APressOnTheVeilClosesTheTourButAButtonDoesNot)
{
    QPointer<WZPageIntroQt> intro = start(m_window.get());
    ASSERT_FALSE(intro.isNull());
    QPushButton* next = intro->form().nextButton;
    // The button's centre in the tour's own coordinates, because the click below is addressed to
    // the tour and not to the button. What is tested is how the tour treats a press at that place.
    const QPoint onNext = next->mapTo(intro.data(), next->rect().center());
    QTest::mouseClick(intro.data(), Qt::LeftButton, Qt::NoModifier, onNext);
    settle();
    EXPECT_FALSE(intro.isNull());
    // A point near the top left corner, on the bare veil.
    QTest::mouseClick(intro.data(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    settle();
    EXPECT_TRUE(intro.isNull());

    // The tour's text is no button either.
    intro = start(m_window.get());
    QLabel* label = intro->form().tourLabel;
    QTest::mouseClick(intro.data(), Qt::LeftButton, Qt::NoModifier, label->mapTo(intro.data(), QPoint(2, 2)));
    settle();
    EXPECT_TRUE(intro.isNull());
}

TEST_F(PageIntro, UndoAndRedoNameTheOperationAndAskTheWindowToRedraw)
{
    // Lives on the test's stack; the pointer handed over below is valid only until the test
    // returns, when TearDown clears it.
    FakeDatabase db;
    WZPageIntroQt::set_database(reinterpret_cast<WZDatabase*>(&db));
    QPointer<WZPageIntroQt> intro = start(m_window.get(), "1do_update()");
    EXPECT_TRUE(intro->form().undoButton->isHidden()) << "nothing to undo";
    EXPECT_TRUE(intro->form().redoButton->isHidden());
    // The first tour must be gone before the next start, since start() in the fixture returns the
    // first tour it finds in the window.
    intro->close();
    settle();

    db.undo = "Delete note";
    db.redo = "Add note";
    intro = start(m_window.get(), "1do_update()");
    EXPECT_FALSE(intro->form().undoButton->isHidden());
    EXPECT_EQ(intro->form().undoButton->text().toStdString(), "Undo Delete note");
    EXPECT_EQ(intro->form().redoButton->text().toStdString(), "Redo Add note");
    // A real click needs the button to have its final place, which is why the fixture's start()
    // delivers the layout requests first.
    QTest::mouseClick(intro->form().undoButton, Qt::LeftButton);
    settle();
    EXPECT_EQ(db.undone, 1);
    EXPECT_TRUE(intro.isNull()) << "a done undo closes the tour";
    // The count shows that the slot named at the start was run on the window, once. It is never
    // reset, so the redo below is expected to bring it to 2.
    EXPECT_EQ(m_window->m_updates, 1);

    intro = start(m_window.get(), "1do_update()");
    QTest::mouseClick(intro->form().redoButton, Qt::LeftButton);
    settle();
    EXPECT_EQ(db.redone, 1);
    EXPECT_EQ(m_window->m_updates, 2);

    // The fake still has both names set, so a hidden button can only come from the database having
    // been taken away.
    WZPageIntroQt::set_database(nullptr);
    intro = start(m_window.get());
    EXPECT_TRUE(intro->form().undoButton->isHidden()) << "a removed database offers nothing";
}

TEST_F(PageIntro, UserManualClosesTheTourAndOpensThePageOfTheScreen)
{
    // Has to outlive the viewer's reading of the page, so it is declared first and stays for the
    // whole test.
    guitest::ScopedManual manual;
    manual.write_page("Running.html", guitest::page("Doing a run", "<p>Type the answers.</p>"));
    m_window->set_manual("Running.html", "This window runs an exercise.");
    QPointer<WZPageIntroQt> intro = start(m_window.get());
    ASSERT_FALSE(intro.isNull());
    EXPECT_FALSE(intro->form().manualButton->isHidden());
    EXPECT_EQ(intro->form().tourLabel->text().toStdString(), "This window runs an exercise.");
    QTest::mouseClick(intro->form().manualButton, Qt::LeftButton);
    settle();
    EXPECT_TRUE(intro.isNull());
    // Looked up under the window and not under the tour, because the tour is already deleted here
    // and anything it owned would have gone with it.
    auto* viewer = m_window->findChild<WZHelpViewerQt*>();
    ASSERT_NE(viewer, nullptr) << "the manual opens beside the window";
    // Only the file name is compared, as the folder depends on where the manual was set up.
    EXPECT_EQ(QUrl(viewer->form().textBrowser->source()).fileName().toStdString(), "Running.html");
    EXPECT_EQ(viewer->form().titleLabel->text().toStdString(), "WazeloMaths User Manual: Doing a run");
}

// A window holding an embedded panel, each with its own Help button and
// summary, as the main window holds the exercise list. With F1 a shortcut
// of both buttons Qt would run neither.
TEST_F(PageIntro, F1OpensTheTourOfThePanelHoldingTheFocus)
{
    auto* layout = new QVBoxLayout(m_window.get());
    auto* top = new WZButtonBoxQt(m_window.get());
    top->add_help(*m_window, "WazeloMaths.html", "You can start running exercises from the main screen.");
    layout->addWidget(top);
    auto* outerField = new QLineEdit(m_window.get());
    layout->addWidget(outerField);
    auto* panel = new Page(m_window.get());
    auto* panelLayout = new QVBoxLayout(panel);
    auto* field = new WZLineEditQt(panel);
    panelLayout->addWidget(field);
    auto* strip = new WZButtonBoxQt(panel);
    strip->add_help(*panel, "SetExercise.html", "This window lets you add and edit exercises.");
    panelLayout->addWidget(strip);
    layout->addWidget(panel);
    m_window->show();
    // Without an active window no widget holds the keyboard focus and shortcuts do not run, so
    // activation is requested and awaited before any key is sent.
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // Keys are sent to the native window and not to a widget, so that they take the full route:
    // shortcut handling first, then the widget with the focus.
    QWindow* window = m_window->windowHandle();

    // Both pages have a summary, and the text shown tells which Help button answered. The pages
    // themselves need not exist, since the tour is only opened and its manual button is left
    // alone.
    const struct
    {
        const char* name;
        QWidget* focus;
        const char* text;
    } cases[] = {
        {"a field of the panel (it takes every shortcut key)", field, "This window lets you add and edit exercises."},
        {"the panel's Help button", strip->find_button(""), "This window lets you add and edit exercises."},
        {"a field of the window itself", outerField, "You can start running exercises from the main screen."},
        {"nothing focused", nullptr, "You can start running exercises from the main screen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null entry means no focus at all. The row before leaves the focus in the outer field,
        // so it has to be cleared actively.
        if (c.focus != nullptr)
            c.focus->setFocus();
        else if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        QTest::keyClick(window, Qt::Key_F1);
        QPointer<WZPageIntroQt> intro = tour();
        ASSERT_FALSE(intro.isNull());
        EXPECT_EQ(intro->form().tourLabel->text().toStdString(), c.text);
        // Closed and deleted before the next row, otherwise tour() could return this one again and
        // hide a wrong answer.
        intro->close();
        settle();
    }
    EXPECT_EQ(m_window->findChildren<WZPageIntroQt*>().size(), 0);
}

#include "test_wzpageintroqt.moc"

// The tour from the keyboard: it takes the focus from the window behind,
// Tab and Backtab go round its own buttons only (hidden ones passed over),
// Space and Return press the focused one, and Esc closes it.
TEST_F(PageIntro, TheKeyboardStaysInTheTourAndPressesItsButtons)
{
    guitest::ScopedManual manual;
    manual.write_page("Running.html", guitest::page("Doing a run", "<p>Type the answers.</p>"));
    m_window->set_manual("Running.html", "This window runs an exercise.");
    auto* layout = new QVBoxLayout(m_window.get());
    auto* behind = new QLineEdit(m_window.get());
    // The only tip on this page: the first press of Next Tip shows it and the second ends the
    // tour.
    behind->setToolTip("A field behind the tour.");
    layout->addWidget(behind);
    layout->addWidget(new QPushButton("Behind", m_window.get()));
    FakeDatabase db;
    // Only undo has a name, so the redo button is hidden and the tour has four buttons for Tab to
    // visit.
    db.undo = "Delete note";
    WZPageIntroQt::set_database(reinterpret_cast<WZDatabase*>(&db));
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    behind->setFocus();

    QPointer<WZPageIntroQt> intro = start(m_window.get(), "1do_update()");
    ASSERT_FALSE(intro.isNull());
    // A reference into the tour itself, valid only while that tour lives. After the tour ends
    // below, each later one is asked for its own form().
    const WZPageIntroQt::Form& f = intro->form();
    ASSERT_TRUE(f.redoButton->isHidden()) << "nothing to redo";
    EXPECT_EQ(f.nextButton, QApplication::focusWidget()) << "the tour takes the focus";
    EXPECT_TRUE(f.nextButton->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        << "the focused button is marked from the start, before any Tab";
    // The focus starts on Next Tip, so the first Tab wraps to User Manual. Four Tabs go round all
    // visible buttons and the fifth arrives at User Manual again, from where one Backtab returns
    // to Next Tip.
    const std::vector<QWidget*> round = {f.manualButton, f.closeButton, f.undoButton, f.nextButton, f.manualButton};
    for (QWidget* expected : round) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(expected, QApplication::focusWidget()) << expected->objectName().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(f.nextButton, QApplication::focusWidget()) << "Backtab goes back";

    // Space on Next Tip shows the first tip; Return on Next Tip the next
    // one, which is past the last and so ends the tour.
    QTest::keyClick(f.nextButton, Qt::Key_Space);
    ASSERT_FALSE(intro.isNull());
    EXPECT_EQ(behind, intro->current());
    EXPECT_TRUE(f.tipLabel->isVisible());
    QTest::keyClick(f.nextButton, Qt::Key_Return);
    settle();
    EXPECT_TRUE(intro.isNull()) << "no further tip";

    const struct
    {
        const char* name;
        int key;
    } keys[] = {{"Space", Qt::Key_Space}, {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        // Compared as a difference because the counter runs on over the rows. The fake keeps its
        // undo name after an undo, so every new tour offers the button again.
        const int undone = db.undone;
        intro = start(m_window.get(), "1do_update()");
        ASSERT_FALSE(intro.isNull());
        // Each new tour focuses Next Tip, and undo is the button just before it in the round, so
        // one Backtab reaches it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(intro->form().undoButton, QApplication::focusWidget());
        QTest::keyClick(intro->form().undoButton, static_cast<Qt::Key>(k.key));
        settle();
        EXPECT_EQ(undone + 1, db.undone);
        EXPECT_TRUE(intro.isNull());
    }

    intro = start(m_window.get());
    // One Tab from Next Tip wraps round to User Manual, the first button of the round.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(intro->form().manualButton, QApplication::focusWidget());
    QTest::keyClick(intro->form().manualButton, Qt::Key_Return);
    settle();
    EXPECT_TRUE(intro.isNull());
    EXPECT_NE(nullptr, m_window->findChild<WZHelpViewerQt*>()) << "Return on User Manual opens it";

    intro = start(m_window.get());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(intro.isNull()) << "Esc closes it";
}

// The tour lies in front of its page and has every key while it has the
// focus: keys it does not take go nowhere (not to the field behind, not to
// the window's shortcuts), and Esc closes it although a button of the page
// holds Esc as well. A tour goes with its page when the page hides (a
// panel that closes).
TEST_F(PageIntro, TheTourHasEveryKeyAndGoesWithItsPage)
{
    auto* layout = new QVBoxLayout(m_window.get());
    auto* page = new Page(m_window.get());
    auto* pageLayout = new QVBoxLayout(page);
    auto* behind = new QLineEdit(page);
    pageLayout->addWidget(behind);
    auto* close = new QPushButton("Close", page);
    close->setShortcut(QKeySequence("Esc"));
    int closes = 0;
    // Counts the presses of the page's own Close button, to show that Escape is not also acted on
    // behind the tour.
    QObject::connect(close, &QPushButton::clicked, [&closes] { ++closes; });
    pageLayout->addWidget(close);
    layout->addWidget(page);
    QAction zoom(m_window.get());
    zoom.setShortcut(QKeySequence("0"));
    // A shortcut works only once its action is attached to a widget; without this line the count
    // of zooms would stay 0 whatever the tour did.
    m_window->addAction(&zoom);
    int zooms = 0;
    QObject::connect(&zoom, &QAction::triggered, [&zooms] { ++zooms; });
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    behind->setFocus();

    QPointer<WZPageIntroQt> intro = start(page);
    ASSERT_FALSE(intro.isNull());
    ASSERT_TRUE(intro->isAncestorOf(QApplication::focusWidget()));
    // As the window system hands the keys over: shortcuts first.
    QWindow* window = m_window->windowHandle();
    // 0 is the window's shortcut, while 7, A and minus are characters the field behind would take.
    // If keys leaked through, either the count of zooms or the field's text would show it.
    for (Qt::Key key : {Qt::Key_0, Qt::Key_7, Qt::Key_A, Qt::Key_Minus, Qt::Key_F2})
        QTest::keyClick(window, key);
    EXPECT_EQ("", behind->text().toStdString()) << "no key reached the field behind";
    EXPECT_EQ(0, zooms) << "no shortcut of the window ran";
    ASSERT_FALSE(intro.isNull());
    EXPECT_TRUE(intro->isVisible());

    // Two buttons hold Escape now, the tour's and the page's, a case in which Qt by itself would
    // call the shortcut ambiguous and click neither.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(intro.isNull()) << "Esc closed the tour";
    EXPECT_EQ(0, closes) << "and nothing of the page";
    EXPECT_EQ(behind, QApplication::focusWidget()) << "the focus is back where it was";

    intro = start(page);
    ASSERT_FALSE(intro.isNull());
    // The tour is a child of the window and not of this page, so hiding the page does not hide it
    // by itself. The tour has to notice and end.
    page->hide();
    settle();
    EXPECT_TRUE(intro.isNull()) << "the tour went with its page";
}
