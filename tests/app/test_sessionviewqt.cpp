// The session list's rows as a model and its view, on their own.
//   SessionList: what a refresh tells a view (only the rows that changed,
//                a reset when the runs differ) and what each row shows.
//   SessionView: the row's button worked by the keys (one start per key,
//                an auto-repeat starting nothing more) and by the mouse (a
//                start on a release inside the pressed button only, no
//                second start from a double click), drawn down while held.

#include "app/qt/sessionlistqt.h"
#include "app/qt/sessionviewqt.h"
#include "tests/app/mathswindowfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Row = SessionListQt::Row;

Row row(int goId, bool complete = false, const std::string& length = "", const std::string& best = "",
        bool isBest = false)
{
    Row made;
    made.goId = goId;
    made.complete = complete;
    made.isBest = isBest;
    made.exercise = std::to_string(goId) + " times tables";
    made.length = length;
    made.best = best;
    return made;
}

// Counts what the model tells its views.
struct Told
{
    explicit Told(const SessionListQt& list)
    {
        QObject::connect(&list, &QAbstractItemModel::modelReset, &guard, [this] { ++resets; });
        QObject::connect(&list, &QAbstractItemModel::dataChanged, &guard,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             for (int r = from.row(); r <= to.row(); ++r)
                                 changed.insert(r);
                             EXPECT_EQ(0, from.column());
                             EXPECT_EQ(SessionListQt::E_Columns - 1, to.column()) << "the whole row";
                         });
    }
    QObject guard;
    int resets = 0;
    std::set<int> changed;
};

} // namespace

TEST(SessionList, AShowTellsOnlyTheRowsThatChangedAndResetsForOtherRuns)
{
    const std::vector<Row> three = {row(4), row(5), row(6)};
    const struct
    {
        const char* name;
        std::vector<Row> before;
        std::vector<Row> after;
        bool reset;
        std::set<int> changed;
    } cases[] = {
        {"the same rows", three, three, false, {}},
        {"a time moved on the second run", three, {row(4), row(5, false, "3.5"), row(6)}, false, {1}},
        {"the first run finished, its time the best",
         three,
         {row(4, true, "12.0", "12.0", true), row(5), row(6)},
         false,
         {0}},
        {"a best that changed on two rows",
         {row(4, true, "9.0", "9.0", true), row(5), row(6, true, "12.0", "9.0")},
         {row(4, true, "9.0", "8.0"), row(5), row(6, true, "12.0", "8.0")},
         false,
         {0, 2}},
        {"a run added", three, {row(4), row(5), row(6), row(7)}, true, {}},
        {"a run removed", three, {row(4), row(6)}, true, {}},
        {"the runs reordered", three, {row(5), row(6), row(4)}, true, {}},
        {"the first rows", {}, three, true, {}},
        {"no rows left", three, {}, true, {}},
        {"no rows, none before", {}, {}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionListQt list(nullptr);
        (void)list.show_rows(c.before);
        const Told told(list);
        EXPECT_EQ(c.reset, list.show_rows(c.after));
        EXPECT_EQ(c.reset ? 1 : 0, told.resets);
        EXPECT_EQ(c.changed, told.changed);
        // The rows read as they were given.
        ASSERT_EQ(static_cast<int>(c.after.size()), list.rowCount());
        for (int r = 0; r < list.rowCount(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            const Row& expected = c.after[static_cast<size_t>(r)];
            const auto text = [&](int column, int role = Qt::DisplayRole) {
                return list.index(r, column).data(role).toString().toStdString();
            };
            const std::string label = expected.complete ? "Again" : "Go";
            EXPECT_EQ(label, text(SessionListQt::E_Button));
            EXPECT_EQ(label, text(SessionListQt::E_Button, Qt::AccessibleTextRole)) << "told as shown";
            EXPECT_EQ(expected.exercise, text(SessionListQt::E_Exercise));
            EXPECT_EQ(expected.length, text(SessionListQt::E_Time));
            EXPECT_EQ(expected.best, text(SessionListQt::E_Best));
            for (int column = 0; column < SessionListQt::E_Columns; ++column) {
                EXPECT_EQ(expected.goId, list.index(r, column).data(SessionListQt::C_RunRole).toInt());
                const QVariant mark = list.index(r, column).data(Qt::BackgroundRole);
                if (expected.isBest && column == SessionListQt::E_Time)
                    EXPECT_EQ(QColor(255, 255, 0, 128), mark.value<QBrush>().color()) << "the best time, yellow";
                else
                    EXPECT_FALSE(mark.isValid()) << "column " << column << " unmarked";
            }
            EXPECT_EQ(r, list.row_of(expected.goId));
            EXPECT_EQ(expected.goId, list.run_at(r));
        }
        EXPECT_EQ(-1, list.row_of(99));
        EXPECT_EQ(-1, list.run_at(list.rowCount()));
    }
}

namespace {

// The view alone over three runs (4, 5, 6), shown and with the keys on
// the second row; each run it starts is recorded.
class SessionView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mathswindow::app();
        view.setModel(&list);
        (void)list.show_rows({row(4), row(5, true, "9.0", "9.0", true), row(6)});
        view.resize(400, 300);
        view.show();
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        ASSERT_TRUE(view.make_current(5));
        view.setFocus(Qt::TabFocusReason);
        QObject::connect(&view, &SessionViewQt::run_chosen, &view, [this](int goId) { started.push_back(goId); });
    }

    void key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        const QString text = key == Qt::Key_Space                            ? QStringLiteral(" ")
                             : key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r")
                                                                             : QString();
        QKeyEvent event(type, key, modifiers, text, repeat);
        QApplication::sendEvent(&view, &event);
    }
    void stroke(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        key(QEvent::KeyPress, k, modifiers);
        key(QEvent::KeyRelease, k, modifiers);
    }
    // A left-button event on the rows, stamped with its milliseconds.
    void mouse(QEvent::Type type, const QPoint& at, ulong stamp)
    {
        const bool held = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
                          || type == QEvent::MouseMove;
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(stamp);
        QApplication::sendEvent(view.viewport(), &event);
    }
    QPoint button(int row) const { return mathswindow::button_point(view, row); }
    QPoint cell(int row, int column) const { return view.visualRect(list.index(row, column)).center(); }
    // The row's button as drawn now.
    QImage drawn(int row) { return view.viewport()->grab(view.button_rect(row)).toImage(); }

    SessionListQt list{nullptr};
    SessionViewQt view{nullptr};
    std::vector<int> started;
};

} // namespace

// Each stroke of Space, Return or Enter on the row with the keys starts its
// run once: Space on its release, as a button's, or at the press of a key
// typed while it is still down; keys held down repeat
// without starting more; a Space let go after the keys moved to another row
// starts nothing; Return with Ctrl is not the list's.
TEST_F(SessionView, EachKeyStartsTheRowsRunOnce)
{
    const struct
    {
        const char* name;
        std::function<void()> keys;
        std::vector<int> started;
    } cases[] = {
        {"Space", [&] { stroke(Qt::Key_Space); }, {5}},
        {"Space twice", [&] { stroke(Qt::Key_Space), stroke(Qt::Key_Space); }, {5, 5}},
        {"Space held, repeating",
         [&] {
             key(QEvent::KeyPress, Qt::Key_Space);
             for (int i = 0; i < 4; ++i) {
                 key(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, true);
                 key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true);
             }
             key(QEvent::KeyRelease, Qt::Key_Space);
         },
         {5}},
        {"Space released, never pressed", [&] { key(QEvent::KeyRelease, Qt::Key_Space); }, {}},
        {"Space pressed, Down, Space released",
         [&] {
             key(QEvent::KeyPress, Qt::Key_Space);
             stroke(Qt::Key_Down);
             key(QEvent::KeyRelease, Qt::Key_Space);
         },
         {}},
        {"Space pressed, a digit typed, Space released: the digit starts it",
         [&] {
             key(QEvent::KeyPress, Qt::Key_Space);
             QKeyEvent digit(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
             QApplication::sendEvent(&view, &digit);
             EXPECT_EQ(std::vector<int>{5}, started) << "at the digit's press";
             key(QEvent::KeyRelease, Qt::Key_Space);
         },
         {5}},
        {"Space pressed, Shift, Space released",
         [&] {
             key(QEvent::KeyPress, Qt::Key_Space);
             stroke(Qt::Key_Shift, Qt::ShiftModifier);
             EXPECT_TRUE(started.empty()) << "a key that types nothing starts nothing";
             key(QEvent::KeyRelease, Qt::Key_Space);
         },
         {5}},
        {"Return", [&] { stroke(Qt::Key_Return); }, {5}},
        {"Return held, repeating",
         [&] {
             key(QEvent::KeyPress, Qt::Key_Return);
             for (int i = 0; i < 4; ++i)
                 key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, true);
             key(QEvent::KeyRelease, Qt::Key_Return);
         },
         {5}},
        {"keypad Enter", [&] { stroke(Qt::Key_Enter, Qt::KeypadModifier); }, {5}},
        {"Ctrl+Return", [&] { stroke(Qt::Key_Return, Qt::ControlModifier); }, {}},
        {"Down, then Return", [&] { stroke(Qt::Key_Down), stroke(Qt::Key_Return); }, {6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(view.make_current(5));
        started.clear();
        c.keys();
        EXPECT_EQ(c.started, started);
        EXPECT_EQ(-1, view.pressed_run()) << "no button left down";
    }
}

// Space holds the row's button down, drawn so, until its release; the row
// with the keys is drawn framed, and only while the list has them.
TEST_F(SessionView, TheButtonIsDrawnDownWhileHeldAndFramedWithTheKeys)
{
    const QImage up = drawn(1);
    key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(5, view.pressed_run());
    EXPECT_NE(up, drawn(1)) << "drawn down";
    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(-1, view.pressed_run());
    EXPECT_EQ(up, drawn(1)) << "up again";
    EXPECT_EQ(std::vector<int>{5}, started);

    QWidget elsewhere;
    elsewhere.setFocusPolicy(Qt::StrongFocus);
    elsewhere.show();
    QApplication::setActiveWindow(&view);
    view.clearFocus();
    QCoreApplication::processEvents();
    EXPECT_NE(up, drawn(1)) << "framed only with the keys";
    EXPECT_EQ(mathswindow::keys_run(view), -1);
}

// A click starts the run of the button it pressed, on a release inside it;
// a press elsewhere in the row starts nothing; a double click starts once.
// The row pressed is the one selected, its button's or not.
TEST_F(SessionView, AClickStartsOnItsReleaseInsideThePressedButton)
{
    ulong stamp = 1000;
    const auto later = [&](ulong by) { return stamp += by; };
    const struct
    {
        const char* name;
        std::function<void()> mouse;
        std::vector<int> started;
        int selected; // the row selected after
    } cases[] = {
        {"a click on the first row's button",
         [&] {
             mouse(QEvent::MouseButtonPress, button(0), later(1000));
             mouse(QEvent::MouseButtonRelease, button(0), later(50));
         },
         {4},
         0},
        {"a press on the button, let go beside it",
         [&] {
             mouse(QEvent::MouseButtonPress, button(2), later(1000));
             mouse(QEvent::MouseMove, cell(2, 2), later(20));
             EXPECT_EQ(-1, view.pressed_run()) << "up while the pointer is off it";
             mouse(QEvent::MouseButtonRelease, cell(2, 2), later(20));
         },
         {},
         2},
        {"a press on one button, let go on another",
         [&] {
             mouse(QEvent::MouseButtonPress, button(0), later(1000));
             mouse(QEvent::MouseMove, button(2), later(20));
             mouse(QEvent::MouseButtonRelease, button(2), later(20));
         },
         {},
         0},
        {"a press that leaves the button and comes back",
         [&] {
             mouse(QEvent::MouseButtonPress, button(2), later(1000));
             mouse(QEvent::MouseMove, cell(2, 1), later(20));
             mouse(QEvent::MouseMove, button(2), later(20));
             EXPECT_EQ(6, view.pressed_run()) << "down again";
             mouse(QEvent::MouseButtonRelease, button(2), later(20));
         },
         {6},
         2},
        {"a click on the third row's exercise",
         [&] {
             mouse(QEvent::MouseButtonPress, cell(2, 1), later(1000));
             mouse(QEvent::MouseButtonRelease, cell(2, 1), later(50));
         },
         {},
         2},
        {"a double click on the second row's button",
         [&] {
             mouse(QEvent::MouseButtonPress, button(1), later(1000));
             mouse(QEvent::MouseButtonRelease, button(1), later(40));
             mouse(QEvent::MouseButtonDblClick, button(1), later(40));
             mouse(QEvent::MouseButtonRelease, button(1), later(40));
         },
         {5},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.clearSelection();
        started.clear();
        c.mouse();
        EXPECT_EQ(c.started, started);
        EXPECT_EQ(-1, view.pressed_run()) << "no button left down";
        const QModelIndexList selected = view.selectionModel()->selectedRows();
        ASSERT_EQ(1, selected.size());
        EXPECT_EQ(c.selected, selected.front().row());
        EXPECT_EQ(c.selected, view.currentIndex().row()) << "the row selected is the one with the keys";
    }
}

// One highlight: however the row with the keys moves (the arrows, Home and
// End, the program's frame, a click, a Ctrl click that would take the
// selection off), that row is the one row selected.
TEST_F(SessionView, TheRowSelectedIsTheRowWithTheKeys)
{
    const struct
    {
        const char* name;
        std::function<void()> move;
        int row; // the row with the keys after
    } cases[] = {
        {"Down", [&] { stroke(Qt::Key_Down); }, 2},
        {"Home", [&] { stroke(Qt::Key_Home); }, 0},
        {"End", [&] { stroke(Qt::Key_End); }, 2},
        {"Up", [&] { stroke(Qt::Key_Up); }, 1},
        {"the program frames a run", [&] { ASSERT_TRUE(view.make_current(4)); }, 0},
        {"a click on the third row's time", [&] { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell(2, 2)); },
         2},
        {"a Ctrl click on the row selected",
         [&] { QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, cell(2, 1)); }, 2},
        {"the selection cleared, then Up", [&] { view.clearSelection(), stroke(Qt::Key_Up); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.move();
        EXPECT_EQ(c.row, view.currentIndex().row());
        const QModelIndexList selected = view.selectionModel()->selectedRows();
        ASSERT_EQ(1, selected.size()) << "one row selected";
        EXPECT_EQ(c.row, selected.front().row());
    }
    EXPECT_TRUE(started.empty()) << "no move started a run";
}
