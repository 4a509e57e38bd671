// The document window while it waits for document code: the strip that
// says a script is running, its Stop button, and Close and Quit, which end
// the code first. The worker's wait is driven through the window's own
// wait hook, as the worker tells it.
//   shown and painted while a wait lasts; Stop has the focus and is
//   reached by Tab, Space and Esc stop; the window's other input is held; Close and Quit while a
//   wait lasts stop it first and go on once it has returned
#include "LibDatabase/db/wzscriptworker.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDatabase/qt/wzscriptstripqt.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/common/wztest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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

} // namespace

TEST_F(Waiting, TheStripShowsAndPaintsWhileAWaitLastsAndStopIsReachedByTab)
{
    ASSERT_TRUE(m_hook);
    EXPECT_FALSE(strip().isVisible());
    PaintCounter painted(strip());
    m_hook(true);
    drain();
    EXPECT_TRUE(strip().isVisible());
    EXPECT_GT(painted.count, 0);
    EXPECT_EQ(strip().findChild<QLabel*>()->text().toStdString(), WZScriptStripQt::C_RunningText);
    // Stop has the keyboard's focus at once; put back into the document,
    // the focus reaches it again by Tab.
    EXPECT_EQ(QApplication::focusWidget(), &strip().stop_button());
    m_field->setFocus();
    for (int i = 0; i < 10 && QApplication::focusWidget() != &strip().stop_button(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &strip().stop_button());
    QTest::keyClick(&strip().stop_button(), Qt::Key_Space);
    EXPECT_EQ(m_stops, 1);
    // Esc on Stop, and anywhere in the window, stops too.
    QTest::keyClick(&strip().stop_button(), Qt::Key_Escape);
    QTest::keyClick(m_field, Qt::Key_Escape);
    EXPECT_EQ(m_stops, 3);
    // The window's other controls take no input meanwhile.
    QTest::keyClicks(m_field, "abc");
    QTest::mouseDClick(m_field, Qt::LeftButton);
    EXPECT_EQ(m_field->text().toStdString(), "");
    // The wait over: the strip goes, and the document takes input again.
    m_hook(false);
    drain();
    EXPECT_FALSE(strip().isVisible());
    m_field->setFocus();
    QTest::keyClicks(m_field, "abc");
    EXPECT_EQ(m_field->text().toStdString(), "abc");
    QTest::keyClick(m_field, Qt::Key_Escape);
    EXPECT_EQ(m_stops, 3);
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
