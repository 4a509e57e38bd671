// The document window while it waits for document code: the strip that
// says a script is running, its Stop button, and Close and Quit, which end
// the code first. The worker's wait is driven through the window's own
// wait hook, as the worker tells it.
//   shown and painted while a wait lasts; Stop never takes the keys, and
//   only a click on it or Esc stops; the window's other input is kept and
//   acts, in order, once the wait is over (a Space stops nothing); Close
//   and Quit while a wait lasts stop it first and go on once it has
//   returned, ending the code begun meanwhile.
//   The menu bar opens while a wait lasts, and Quit acts from its menu (by
//   the mouse, the arrows and Return, its letter) and by its shortcut; the
//   menus' other entries, by the same ways, stay held, and show disabled
//   until the wait ends. A press on Quit acts at once: a menu closed before
//   the release loses no Quit.
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDatabase/qt/wzscriptstripqt.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/common/wztest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Lets the posted events (shows, paints, deferred calls) be delivered.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

// A document window with a text field, shown, whose Stop is recorded; the
// wait is driven through the hook the window installed.
class Waiting : public ::testing::Test
{
protected:
    Waiting()
    {
        docwin::app();
        m_window.reset(new docwin::TestWindow(m_db));
        m_field = new QLineEdit;
        m_window->setCentralWidget(m_field);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        m_hook = WZScriptWorker::set_wait_hook(nullptr);
        WZScriptWorker::set_wait_hook(m_hook);
        m_previousStopper = WZScriptStripQt::set_stopper([this] { ++m_stops; });
        drain();
        m_field->setFocus();
    }
    ~Waiting() override
    {
        WZScriptStripQt::set_stopper(m_previousStopper);
        if (m_window)
            m_window->get_script_strip().set_waiting(false);
    }
    WZScriptStripQt& strip() { return m_window->get_script_strip(); }

    docwin::CountingDB m_db;
    std::unique_ptr<docwin::TestWindow> m_window;
    QLineEdit* m_field = nullptr;
    WZScriptWorker::WaitHook m_hook;
    WZScriptStripQt::Stopper m_previousStopper;
    int m_stops = 0;
};

// The window with a File menu as the program's: Save (Ctrl+S) and Quit
// (Ctrl+Q, the application's Quit, which quits as the program's does),
// each counting its triggers.
class WaitingWithMenu : public Waiting
{
public:
    WaitingWithMenu()
    {
        m_file = m_window->menuBar()->addMenu("&File");
        m_save = m_file->addAction("&Save");
        m_save->setShortcut(QKeySequence("Ctrl+S"));
        QObject::connect(m_save, &QAction::triggered, [this] { ++m_saves; });
        m_quit = m_file->addAction("&Quit");
        m_quit->setShortcut(QKeySequence("Ctrl+Q"));
        m_quit->setMenuRole(QAction::QuitRole);
        QObject::connect(m_quit, &QAction::triggered, [this] {
            ++m_quits;
            (void)m_window->user_quit(false); // stops the wait first: okCancel
        });
        drain();
    }
    ~WaitingWithMenu() override { m_file->hide(); }

    // Opens the File menu by a click on its title.
    void open_by_mouse()
    {
        QMenuBar* bar = m_window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m_file->menuAction()).center());
    }
    // Opens the File menu by a click on its title's place, on a cover laid
    // over the whole window (as a loading window's) that takes the click.
    void open_through_cover()
    {
        QWidget cover(m_window.get());
        cover.setGeometry(m_window->rect());
        cover.show();
        cover.raise();
        QMenuBar* bar = m_window->menuBar();
        const QPoint title = bar->actionGeometry(m_file->menuAction()).center();
        QTest::mouseClick(&cover, Qt::LeftButton, {}, cover.mapFromGlobal(bar->mapToGlobal(title)));
    }
    // Opens the File menu by Alt+F, from the widget with the focus.
    void open_by_key() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier); }
    // Moves the open menu's highlight to `action` with the arrow keys.
    void highlight(QAction* action)
    {
        for (int i = 0; i < 5 && m_file->activeAction() != action; ++i)
            QTest::keyClick(m_file, Qt::Key_Down);
    }
    void click(QAction* action)
    {
        QTest::mouseClick(m_file, Qt::LeftButton, {}, m_file->actionGeometry(action).center());
    }

    // Runs the event loop until the quit carried on ends it: 0, or -12345
    // when it does not within five seconds.
    static int loop_until_quit()
    {
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(-12345); });
        timeout.start(5000);
        return QCoreApplication::exec();
    }

    QMenu* m_file = nullptr;
    QAction* m_save = nullptr;
    QAction* m_quit = nullptr;
    int m_saves = 0;
    int m_quits = 0;
};

} // namespace

TEST_F(Waiting, TheStripShowsAndPaintsWhileAWaitLastsAndOnlyAClickOrEscStops)
{
    ASSERT_TRUE(m_hook);
    EXPECT_FALSE(strip().isVisible());
    PaintCounter painted(strip());
    m_hook(true);
    drain();
    EXPECT_TRUE(strip().isVisible());
    EXPECT_GT(painted.count, 0);
    EXPECT_EQ(strip().findChild<QLabel*>()->text().toStdString(), WZScriptStripQt::C_RunningText);
    EXPECT_EQ(QApplication::focusWidget(), m_field) << "the keys stay where they were";
    QTest::mouseClick(&strip().stop_button(), Qt::LeftButton);
    EXPECT_EQ(m_stops, 1);
    EXPECT_EQ(QApplication::focusWidget(), m_field) << "a click on Stop leaves the keys";
    // Esc anywhere in the window stops too.
    QTest::keyClick(m_field, Qt::Key_Escape);
    EXPECT_EQ(m_stops, 2);
    // The wait over: the strip goes, and the document takes input again.
    m_hook(false);
    drain();
    EXPECT_FALSE(strip().isVisible());
    QTest::keyClicks(m_field, "abc");
    EXPECT_EQ(m_field->text().toStdString(), "abc");
    QTest::keyClick(m_field, Qt::Key_Escape);
    EXPECT_EQ(m_stops, 2);
}

// A child types Space and an answer while document code runs: typed as the
// window system hands keys over, queued on the window, sent to the field.
// Stop is no key's: the Space stops nothing. The window's controls take no
// input while the code runs, and the keys are kept, not dropped: once the
// wait is over they reach the field, in the order they came, with the keys
// typed after the wait behind them.
TEST_F(Waiting, KeysTypedWhileCodeRunsStopNothingAndActOnceTheWaitIsOver)
{
    const struct
    {
        const char* name;
        std::function<void(QWidget& window, QWidget& field, Qt::Key key, const QString& text)> type;
    } ways[] = {
        {"typed",
         [](QWidget& window, QWidget&, Qt::Key key, const QString& text) {
             qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, key, Qt::NoModifier, text);
             qt_handleKeyEvent(window.windowHandle(), QEvent::KeyRelease, key, Qt::NoModifier, text);
         }},
        {"queued on the window",
         [](QWidget& window, QWidget&, Qt::Key key, const QString& text) {
             QCoreApplication::postEvent(window.windowHandle(),
                                         new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
             QCoreApplication::postEvent(window.windowHandle(),
                                         new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
             drain();
         }},
        {"sent to the field",
         [](QWidget&, QWidget& field, Qt::Key key, const QString&) { QTest::keyClick(&field, key); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        m_field->clear();
        m_field->setFocus();
        m_stops = 0;
        m_hook(true);
        drain();
        way.type(*m_window, *m_field, Qt::Key_Space, " ");
        way.type(*m_window, *m_field, Qt::Key_4, "4");
        way.type(*m_window, *m_field, Qt::Key_2, "2");
        drain();
        EXPECT_EQ(m_stops, 0) << "the Space stopped nothing";
        EXPECT_EQ(m_field->text().toStdString(), "") << "no input while the code runs";
        m_hook(false);
        way.type(*m_window, *m_field, Qt::Key_7, "7");
        drain();
        EXPECT_EQ(m_field->text().toStdString(), " 427") << "every key, in order";
        EXPECT_EQ(m_stops, 0);
    }
}

TEST_F(Waiting, CloseWhileAWaitLastsStopsFirstAndClosesOnceItHasReturned)
{
    m_hook(true);
    m_window->close();
    EXPECT_EQ(m_stops, 1);
    // Tried again until the evaluation has returned.
    drain();
    EXPECT_TRUE(m_window->isVisible()) << "not closed beneath the evaluation";
    m_hook(false);
    const int stops = m_stops;
    drain();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(m_stops, stops);
}

// An opening goes on to its next code before the window can go: a Close
// asked for while one evaluation ran holds the worker for the window's end
// (no later evaluation is handed over, and one that waits is ended at
// once), until the user cancels the close or the window is gone.
TEST_F(Waiting, CodeBegunAfterACloseIsEndedAtOnceUntilTheCloseIsCancelled)
{
    m_hook(true);
    m_window->close();
    EXPECT_EQ(m_stops, 1);
    EXPECT_TRUE(WZScriptWorker::ending());
    m_hook(false);
    drain(); // the close goes on
    m_hook(true);
    drain();
    EXPECT_EQ(m_stops, 2) << "the next evaluation was ended at once";
    m_hook(false);
    drain();
    ASSERT_TRUE(QMetaObject::invokeMethod(m_window.get(), "db_cancelled"));
    EXPECT_FALSE(WZScriptWorker::ending());
    m_hook(true);
    drain();
    EXPECT_EQ(m_stops, 2) << "once cancelled, code runs again";
    m_hook(false);
    // Closed for good: the window's end lets the worker go.
    m_hook(true);
    m_window->close();
    EXPECT_TRUE(WZScriptWorker::ending());
    m_hook(false);
    m_window.reset();
    EXPECT_FALSE(WZScriptWorker::ending());
}

TEST_F(Waiting, QuitWhileAWaitLastsStopsFirstAndQuitsOnceItHasReturned)
{
    m_hook(true);
    EXPECT_EQ(m_window->user_quit(false), WZErrC_okCancel);
    EXPECT_EQ(m_stops, 1);
    m_hook(false);
    // The quit carried on ends this loop.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(-12345); });
    timeout.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(m_stops, 1);
}

TEST_F(WaitingWithMenu, QuitActsFromItsMenuAndByItsShortcutAndQuitsOnceTheWaitIsOver)
{
    const struct
    {
        const char* name;
        std::function<void(WaitingWithMenu&)> reach;
    } ways[] = {
        {"a click on File, then on Quit",
         [](WaitingWithMenu& t) {
             t.open_by_mouse();
             ASSERT_TRUE(t.m_file->isVisible()) << "the menu opened";
             t.click(t.m_quit);
         }},
        {"a click on File's place on a cover over the window, then on Quit",
         [](WaitingWithMenu& t) {
             t.open_through_cover();
             ASSERT_TRUE(t.m_file->isVisible()) << "the menu opened";
             t.click(t.m_quit);
         }},
        {"Alt+F, the arrows to Quit, then Return",
         [](WaitingWithMenu& t) {
             t.open_by_key();
             ASSERT_TRUE(t.m_file->isVisible()) << "the menu opened";
             t.highlight(t.m_quit);
             QTest::keyClick(t.m_file, Qt::Key_Return);
         }},
        {"Alt+F, then Q",
         [](WaitingWithMenu& t) {
             t.open_by_key();
             ASSERT_TRUE(t.m_file->isVisible()) << "the menu opened";
             QTest::keyClick(t.m_file, Qt::Key_Q);
         }},
        {"Ctrl+Q",
         [](WaitingWithMenu&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        m_quits = 0;
        m_stops = 0;
        // The quit of the way before hid the window.
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        m_hook(true);
        drain();
        way.reach(*this);
        EXPECT_EQ(m_quits, 1) << "Quit acted";
        EXPECT_EQ(m_stops, 1) << "and stopped the code at once";
        EXPECT_FALSE(m_file->isVisible()) << "the menu closed";
        m_hook(false);
        EXPECT_EQ(loop_until_quit(), 0) << "the quit carried on ends the loop";
        EXPECT_EQ(m_quits, 1);
        EXPECT_EQ(m_stops, 1);
        m_file->hide();
        // The window is used again: the quit is put aside, as a cancelled one.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_window.get(), "db_cancelled"));
        drain();
    }
    EXPECT_EQ(m_saves, 0);
}

// A menu opened while document code ran closed itself when the wait ended
// (the window the end brings up closes every open menu): a Quit pressed in
// it before that, released after, did nothing. A press on Quit while a
// wait lasts acts at once, however the menu then ends.
TEST_F(WaitingWithMenu, QuitPressedInAMenuThatClosesBeforeTheReleaseQuits)
{
    m_hook(true);
    drain();
    open_by_mouse();
    ASSERT_TRUE(m_file->isVisible()) << "the menu opened";
    const QPoint at = m_file->actionGeometry(m_quit).center();
    const QPoint global = m_file->mapToGlobal(at);
    QTest::mousePress(m_file, Qt::LeftButton, {}, at);
    // The wait ends, and the menu with it; the release lands on the window.
    m_hook(false);
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QWidget* under = QApplication::widgetAt(global);
    QTest::mouseRelease(under != nullptr ? under : m_window.get(), Qt::LeftButton, {},
                        (under != nullptr ? under : m_window.get())->mapFromGlobal(global));
    EXPECT_EQ(loop_until_quit(), 0) << "the quit is carried out";
    EXPECT_EQ(m_quits, 1);
    EXPECT_EQ(m_stops, 1) << "the code was stopped at the press";
    ASSERT_TRUE(QMetaObject::invokeMethod(m_window.get(), "db_cancelled"));
    drain();
}

TEST_F(WaitingWithMenu, TheMenusOtherEntriesStayHeldByEveryWay)
{
    const struct
    {
        const char* name;
        std::function<void(WaitingWithMenu&)> reach;
    } ways[] = {
        {"a click on Save", [](WaitingWithMenu& t) { t.click(t.m_save); }},
        // Save shows disabled: the arrows pass it by, Return has none.
        {"the arrows round the menu",
         [](WaitingWithMenu& t) {
             for (int i = 0; i < 4; ++i) {
                 QTest::keyClick(t.m_file, Qt::Key_Down);
                 EXPECT_NE(t.m_file->activeAction(), t.m_save);
             }
         }},
        {"S", [](WaitingWithMenu& t) { QTest::keyClick(t.m_file, Qt::Key_S); }},
    };
    m_hook(true);
    drain();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        open_by_mouse();
        ASSERT_TRUE(m_file->isVisible()) << "the menu opened";
        way.reach(*this);
        EXPECT_EQ(m_saves, 0) << "Save did not act";
        m_file->hide();
        drain();
    }
    // The menu just used still has the keys: its letters are judged there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(m_saves, 0) << "nor by its shortcut";
    // Typed in the document, the shortcut is the document's input: kept.
    QTest::keyClick(m_field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(m_saves, 0) << "nor by its shortcut while the wait lasts";
    EXPECT_EQ(m_quits, 0);
    EXPECT_EQ(m_stops, 0);
    // The wait over, the shortcut typed in the document acts, and Save acts
    // again. (The menus' pop-ups took the window from the front.)
    QApplication::setActiveWindow(m_window.get());
    m_hook(false);
    drain();
    EXPECT_EQ(m_saves, 1) << "the shortcut kept";
    QTest::keyClick(m_field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(m_saves, 2);
}

// During a wait the menus looked usable: a click on an entry did nothing and
// was forgotten. An entry that cannot act shows disabled, in a menu opened
// during the wait and in one open as it begins; Quit, a submenu and an entry
// disabled before stay as they were; the wait over, every entry is as before
// and acts.
TEST_F(WaitingWithMenu, EntriesThatCannotActShowDisabledUntilTheWaitEnds)
{
    QMenu* more = m_file->addMenu("&More");
    QAction* never = m_file->addAction("&Never");
    never->setEnabled(false);
    const auto states = [&] {
        return std::vector<bool>{m_save->isEnabled(), m_quit->isEnabled(), more->menuAction()->isEnabled(),
                                 never->isEnabled()};
    };
    const std::vector<bool> before = {true, true, true, false};
    const std::vector<bool> held = {false, true, true, false};
    for (bool openFirst : {false, true}) {
        SCOPED_TRACE(openFirst ? "the menu open as the wait begins" : "the menu opened during the wait");
        if (openFirst)
            open_by_mouse();
        m_hook(true);
        drain();
        if (!openFirst)
            open_by_mouse();
        ASSERT_TRUE(m_file->isVisible()) << "the menu opened";
        EXPECT_EQ(states(), held);
        m_file->hide();
        m_hook(false);
        drain();
        EXPECT_EQ(states(), before);
    }
    QApplication::setActiveWindow(m_window.get());
    open_by_mouse();
    ASSERT_TRUE(m_file->isVisible());
    click(m_save);
    EXPECT_EQ(m_saves, 1) << "Save acts again";
}
