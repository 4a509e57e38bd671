// The application's Quit heard by its shortcut, offscreen, typed as the
// window system hands keys over.
//   Keys:   in a field that takes every key, with the menu bar disabled,
//           in another window of the program, in an open menu: the Quit
//           acts at once, once, and the key reaches nothing else.
//   Boxes:  typed in a box modal to the program or to its window, the box
//           closes without an answer, so does a box the step opens next,
//           and the Quit acts once the step has returned, from the loop it
//           ran from; in a box modal to itself alone (a window's hold) the
//           Quit acts at once and its own path closes the box.
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzquitshortcutqt.h"
#include "LibGui/qt/wzwindowholdqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

int loop_level()
{
    return QThread::currentThread()->loopLevel();
}

// Runs what the event loop has waiting.
void drain()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// A key pressed and released as the window system hands it over, to the
// window in front.
void type_key(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = QString())
{
    qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, key, modifiers, text);
    qt_handleKeyEvent(window.windowHandle(), QEvent::KeyRelease, key, modifiers, text);
}

// A main window with a field that takes every key, a File menu with the
// application's Quit, heard; what acts is logged in order.
class Window : public QMainWindow
{
public:
    Window()
    {
        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        m_field = new WZLineEditQt(central);
        layout->addWidget(m_field);
        setCentralWidget(central);
        m_file = menuBar()->addMenu("&File");
        QAction* quit = m_file->addAction("&Quit");
        quit->setShortcut(QKeySequence("Ctrl+Q"));
        quit->setMenuRole(QAction::QuitRole);
        QObject::connect(quit, &QAction::triggered, [this] {
            acted.push_back("quit");
            quitLevel = loop_level();
            boxUp = QApplication::activeModalWidget() != nullptr;
            WZWindowHoldQt::keep_end(*this, [] {});
        });
        WZQuitShortcutQt::hear(*quit);
        resize(400, 300);
        show();
        QApplication::setActiveWindow(this);
        m_field->setFocus();
    }
    QLineEdit& field() const { return *m_field; }
    QMenu& file() const { return *m_file; }
    int quits() const { return static_cast<int>(std::count(acted.begin(), acted.end(), "quit")); }

    std::vector<std::string> acted;
    int quitLevel = -1;
    bool boxUp = false;

private:
    QLineEdit* m_field;
    QMenu* m_file;
};

} // namespace

class QuitShortcutTest : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }
};

// Qt's shortcut map asks the control with the keys first, and serves a
// window's shortcut only while its window and the menu bar that holds it
// are active and enabled: a field that takes every key, a menu bar
// disabled under a panel, another window of the program in front and an
// open menu each kept the Quit from acting. It acts at once, once, and the
// key reaches nothing else.
TEST_F(QuitShortcutTest, TheQuitActsWhateverHasTheKeys)
{
    struct Row
    {
        const char* name;
        std::function<QWidget*(Window&, QWidget& other)> prepare; // the window in front
    };
    const std::vector<Row> rows = {
        {"a field that takes every key", [](Window& window, QWidget&) { return static_cast<QWidget*>(&window); }},
        {"the menu bar disabled",
         [](Window& window, QWidget&) {
             window.menuBar()->setEnabled(false);
             return static_cast<QWidget*>(&window);
         }},
        {"another window of the program",
         [](Window&, QWidget& other) {
             other.show();
             QApplication::setActiveWindow(&other);
             other.findChild<QLineEdit*>()->setFocus();
             return &other;
         }},
        {"an open menu",
         [](Window& window, QWidget&) {
             window.file().popup(window.mapToGlobal(QPoint(0, 0)));
             return static_cast<QWidget*>(&window.file());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Window window;
        QWidget other;
        auto* otherField = new QLineEdit(&other);
        QWidget* front = row.prepare(window, other);
        QCoreApplication::processEvents();
        type_key(*front, Qt::Key_Q, Qt::ControlModifier, QString(QChar(17)));
        EXPECT_EQ(window.acted, std::vector<std::string>{"quit"}) << "at once";
        drain();
        EXPECT_EQ(window.quits(), 1);
        EXPECT_EQ(window.field().text(), QString());
        EXPECT_EQ(otherField->text(), QString());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed";
    }
}

namespace {

// A step of the window that runs a box by its exec and, once it has
// answered, asks a second box the same way.
void step_with_boxes(Window& window, QWidget* parent, Qt::WindowModality modality)
{
    for (const char* name : {"first box", "second box"}) {
        QDialog box(parent);
        box.setWindowModality(modality);
        box.setWindowTitle(name);
        box.resize(200, 100);
        const int answer = box.exec();
        window.acted.push_back(std::string(name) + (answer == QDialog::Rejected ? " closed" : " answered"));
    }
    window.acted.push_back("step returned");
}

} // namespace

// Typed in a box that holds the program (modal to it, or to the window it
// was opened over), Ctrl+Q did nothing. It closes the box without an
// answer, and the box the step asks next; the Quit acts once the step has
// returned, from the loop it ran from, no box up: the step never goes on
// under a document the Quit has closed.
TEST_F(QuitShortcutTest, AQuitInABoxClosesItAndActsOnceTheStepHasReturned)
{
    for (bool toWindow : {false, true}) {
        SCOPED_TRACE(toWindow ? "a box modal to its window" : "a box modal to the program");
        Window window;
        bool typed = false;
        int ticksAfter = 0;
        QTimer typing;
        QObject::connect(&typing, &QTimer::timeout, [&typed, &ticksAfter] {
            QWidget* box = QApplication::activeModalWidget();
            // A box the key left up is closed by the test, many turns of
            // the loop later: the test fails rather than waits.
            if (typed && box != nullptr && ++ticksAfter > 20)
                box->close();
            if (typed || box == nullptr || !box->isVisible())
                return;
            typed = true;
            QApplication::setActiveWindow(box);
            type_key(*box, Qt::Key_Q, Qt::ControlModifier, QString(QChar(17)));
        });
        typing.start(0);
        const int level = loop_level();
        QTimer::singleShot(0, &window, [&window, toWindow] {
            step_with_boxes(window, toWindow ? &window : nullptr, toWindow ? Qt::WindowModal : Qt::ApplicationModal);
        });
        for (int round = 0; round < 100 && window.quits() == 0; ++round)
            QCoreApplication::processEvents();
        typing.stop();
        ASSERT_TRUE(typed);
        EXPECT_EQ(window.acted,
                  (std::vector<std::string>{"first box closed", "second box closed", "step returned", "quit"}));
        EXPECT_EQ(window.quitLevel, level) << "from the loop the step ran from";
        EXPECT_FALSE(window.boxUp);
    }
}

// A box modal to itself alone, as a window's hold shows one: the Quit acts
// at once, and its own path (the hold keeping the end) closes the box.
TEST_F(QuitShortcutTest, AQuitInABoxOfAHoldActsAtOnce)
{
    Window window;
    bool typed = false;
    QTimer::singleShot(0, &window, [&typed] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        typed = true;
        QApplication::setActiveWindow(box);
        type_key(*box, Qt::Key_Q, Qt::ControlModifier, QString(QChar(17)));
    });
    {
        WZWindowHoldQt hold(window);
        QDialog box(&window);
        const WZWindowHoldQt::Box held(box);
        EXPECT_EQ(box.exec(), QDialog::Rejected);
        EXPECT_FALSE(hold.go_on()) << "the end is kept";
    }
    drain();
    EXPECT_TRUE(typed);
    EXPECT_EQ(window.acted, std::vector<std::string>{"quit"});
    EXPECT_TRUE(window.boxUp) << "at once, in the box";
}
