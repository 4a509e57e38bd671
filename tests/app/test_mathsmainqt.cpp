// The maths main window driven offscreen over a maths document on a
// temporary file: its strips and menus, the session list and status, the
// Finished button and the practice reminders.

#include "LibCore/fileutils/wzfileutils.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifylist.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzguideformqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wznotifybarqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzpageintroqt.h"
#include "LibGui/qt/wzselectlistqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzwindowholdqt.h"
#include "app/qt/exerciseeditqt.h"
#include "app/qt/exerciselistqt.h"
#include "app/qt/goexerciseqt.h"
#include "app/qt/mathsmainqt.h"
#include "tests/LibGui/notifyfixture.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/LibGui/slideclock.h"
#include "tests/LibGui/typing.h"
#include "tests/app/mathswindowfixture.h"
#include "tests/common/wzscaletest.h"

#include <QAction>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QApplication>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <QHeaderView>
#include <QScrollBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QAbstractItemView>
#include <QAbstractButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QCursor>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

using mathstest::at;
using mathswindow::button_point;
using mathswindow::click_row_button;
using mathswindow::give_keys;
using mathswindow::keys_run;
using mathswindow::row_count;
using mathswindow::row_label;
using mathswindow::row_text;
using mathswindow::run_row;

class MathsMainFixture : public ::testing::Test
{
protected:
    MathsMainFixture()
        : clock(at(2026, 12, 12, 9, 0, 0))
    {
    }

    void SetUp() override
    {
        mathswindow::app();
        static int made = 0;
        path = wztest::temp_dir() + "/mainwindow" + std::to_string(++made) + MathsDB::C_FileExtension;
        db = std::make_unique<MathsDB>();
        ASSERT_EQ(WZErrC_ok, db->load(path, false, true, "", false, false, false, false));
        window = std::make_unique<MathsMainQt>(*db, nullptr);
        window->resize(900, 700);
        // The column manager takes in embedded windows once shown.
        window->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        auto* manager = window->findChild<WZWidgetMgrQt*>("centralwidget");
        manager->close_all();
        mathswindow::settle(*manager);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
        EXPECT_EQ(WZErrC_ok, db->unload());
        db.reset();
        get_wzerror()->clear_all();
    }

    int add_tables(std::vector<int> tables)
    {
        auto* e = new Exercise();
        for (int t : tables)
            e->set_value(t, true);
        e->set_minimum(1);
        e->set_maximum(12);
        e->set_sequence(Exercise::E_InOrder);
        e->set_number(e->standard_number());
        e->set_name(e->generate_name());
        EXPECT_EQ(WZErrC_ok, db->add_exercise(e));
        return e->get_id();
    }

    // Answers every question of the run right over the given seconds.
    void complete_run(int goId, long seconds)
    {
        Go* go = db->get_go_id(goId);
        ASSERT_NE(nullptr, go);
        ASSERT_EQ(WZErrC_ok, db->fill_questions(*go));
        go->restart();
        go->update(true);
        clock.advance(seconds);
        for (int i = 0; i < go->get_nquestions(); ++i)
            go->get_question_no(i)->set_answer(go->get_question_no(i)->get_solution());
        go->update(true);
        ASSERT_TRUE(go->is_complete());
    }

    // "Go | 7 times tables | 12.0 | 12.0" for each row.
    std::vector<std::string> rows() const { return rows_of(*window->get_session_view()); }
    static std::vector<std::string> rows_of(const SessionViewQt& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < row_count(list); ++i) {
            std::string row = row_label(list, i);
            for (int c = 1; c < 4; ++c)
                row += " | " + row_text(list, i, c);
            out.push_back(row);
        }
        return out;
    }
    std::string status() const { return window->get_session_status()->toPlainText().toStdString(); }
    // The rows a window made now on the document shows: every row made
    // anew from the document.
    std::vector<std::string> fresh_rows() const
    {
        MathsMainQt fresh(*db, nullptr);
        EXPECT_EQ(WZErrC_ok, fresh.update_display());
        return rows_of(*fresh.get_session_view());
    }

    wztest::TestClock clock;
    std::string path;
    std::unique_ptr<MathsDB> db;
    std::unique_ptr<MathsMainQt> window;
};

TEST_F(MathsMainFixture, TopStripHoldsItsButtonsInOrderAndNoMenuEntryHoldsF1)
{
    window->show();
    QCoreApplication::processEvents();
    std::vector<std::pair<int, std::string>> shown;
    for (QAbstractButton* button : window->get_button_box()->findChildren<QAbstractButton*>())
        if (button->isVisible())
            shown.emplace_back(button->mapTo(window.get(), QPoint(0, 0)).x(), button->toolTip().toStdString());
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> tips;
    for (const auto& b : shown)
        tips.push_back(b.second);
    const std::vector<std::string> expected = {
        "Show help for this page.\n(F1)", "Zoom the background image all the way out.",
        "Zoom the background image out.", "Zoom the background image in.",
        "Set up the maths exercises.",    "The Wazelo Maths utility menu.\n(Settings, User Manual, About)",
    };
    EXPECT_EQ(expected, tips);

    // Every F1 press belongs to the focused panel's Help button: a menu
    // entry holding F1 too would make the key ambiguous and run nothing.
    int manualEntries = 0;
    for (QAction* action : window->findChildren<QAction*>()) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_NE(QKeySequence(Qt::Key_F1), action->shortcut());
        if (action->text().remove('&') == "User Manual")
            ++manualEntries;
        if (action->text() == "Data Buffer") {
            EXPECT_FALSE(action->isVisible());
        }
    }
    EXPECT_EQ(1, manualEntries) << "one User Manual entry";
    // No menu lists one entry twice, whatever its Alt letter.
    for (QMenu* menu : window->menuBar()->findChildren<QMenu*>()) {
        SCOPED_TRACE(menu->title().toStdString());
        std::set<QString> texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                EXPECT_TRUE(texts.insert(QString(action->text()).remove('&')).second)
                    << action->text().toStdString() << " twice";
    }
    const std::map<std::string, std::string> shortcuts = {
        {"actionSave", "Ctrl+S"}, {"actionQuit", "Ctrl+Q"}, {"actionUndo", "Ctrl+Z"},  {"actionRedo", "Ctrl+Y"},
        {"actionZoomIn", "="},    {"actionZoomOut", "-"},   {"actionZoomOutAll", "0"}, {"actionUserManual", ""}};
    for (const auto& [name, keys] : shortcuts) {
        SCOPED_TRACE(name);
        QAction* action = window->findChild<QAction*>(QString::fromStdString(name));
        ASSERT_NE(nullptr, action);
        EXPECT_EQ(QString::fromStdString(keys), action->shortcut().toString());
    }
}

TEST_F(MathsMainFixture, StatusGuideAndFinishedFollowTheRunsLeft)
{
    window->show();
    // Before the first load there is no session and nothing is finished.
    ASSERT_EQ(nullptr, db->current_session());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    EXPECT_FALSE(window->get_session_status()->isVisible());
    EXPECT_FALSE(window->get_finished_button()->isVisible());
    EXPECT_FALSE(window->get_guide_form()->isVisible());

    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    // No runs: the guide says what to do; nothing claims "Finished".
    EXPECT_TRUE(window->get_guide_form()->isVisible());
    EXPECT_FALSE(window->get_session_status()->isVisible());
    EXPECT_FALSE(window->get_finished_button()->isVisible());
    EXPECT_FALSE(window->get_bottom_box()->isVisible());
    EXPECT_TRUE(rows().empty());
    // An empty list still keeps room for its header.
    EXPECT_EQ(52, window->get_session_view()->maximumHeight());

    add_tables({7});
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    EXPECT_EQ(std::vector<std::string>{"Go | 7 times tables |  | "}, rows());
    EXPECT_EQ("\n    1 Exercise to go", status());
    EXPECT_TRUE(window->get_session_status()->isVisible());
    EXPECT_FALSE(window->get_guide_form()->isVisible());
    EXPECT_FALSE(window->get_finished_button()->isVisible());
    EXPECT_FALSE(window->get_bottom_box()->isVisible());

    add_tables({3});
    add_tables({4});
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    EXPECT_EQ("\n    3 Exercises to go", status());

    // A finished run shows Again, its time, the best, and is marked the best.
    const Session* session = db->current_session();
    ASSERT_EQ(3, session->get_ngos());
    complete_run(session->get_go_no(0), 12);
    SessionViewQt* list = window->get_session_view();
    list->selectionModel()->select(list->model()->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(WZErrC_ok, window->update_display());
    const std::vector<std::string> shown = rows();
    ASSERT_EQ(3u, shown.size());
    EXPECT_EQ("Again | 7 times tables | 12.0 | 12.0", shown[0]);
    EXPECT_EQ(QColor(255, 255, 0, 128), list->model()->index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color());
    EXPECT_EQ("\n    2 Exercises to go", status());
    // The selection survives the rebuild.
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, QModelIndex()));
}

TEST_F(MathsMainFixture, TheSessionListShowsEveryColumnAndRowUpToItsLimitWithoutScrollBars)
{
    const struct
    {
        const char* name;
        int exercises;
    } cases[] = {
        {"one row", 1},
        {"three rows, a long name among them", 3},
        {"more rows than the limit holds", 24},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (; made < c.exercises; ++made)
            add_tables(made < 12 ? std::vector<int>{made + 1} : std::vector<int>{made - 11, 12, made % 3 + 2});
        ASSERT_EQ(WZErrC_ok, db->start());
        ASSERT_EQ(WZErrC_ok, window->update_display());
        complete_run(db->current_session()->get_go_no(0), 12);
        ASSERT_EQ(WZErrC_ok, window->update_display());
        QCoreApplication::processEvents();
        SessionViewQt* tree = window->get_session_view();
        ASSERT_EQ(c.exercises, row_count(*tree));

        int columns = 0;
        for (int column = 0; column < 4; ++column)
            columns += tree->columnWidth(column);
        int rows = 0;
        for (int i = 0; i < row_count(*tree); ++i)
            rows += tree->visualRect(tree->model()->index(i, 0)).height();
        EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
        EXPECT_GE(tree->viewport()->width(), columns) << "every column whole";
        const int header = tree->header()->height();
        if (header + rows <= 500) {
            EXPECT_FALSE(tree->verticalScrollBar()->isVisible());
            EXPECT_GE(tree->viewport()->height(), rows) << "the last row whole";
        } else {
            EXPECT_EQ(tree->height(), 500 + 2 * tree->frameWidth()) << "the list stops at its limit";
            EXPECT_TRUE(tree->verticalScrollBar()->isVisible());
        }
    }
}

TEST_F(MathsMainFixture, ThePictureCoversTheAreaBehindTheListAgainWhenTheWindowChangesSize)
{
    const std::string picture = MathsDB::resource_images().front();
    // Loaded while the view still has its first size, as at a restart.
    ASSERT_EQ(WZErrC_ok, window->display_image(picture));
    for (const QSize size : {QSize(1000, 760), QSize(640, 900), QSize(900, 700)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        window->resize(size);
        QCoreApplication::processEvents();
        QGraphicsView* view = window->get_image_view();
        EXPECT_EQ(view->geometry(), view->parentWidget()->rect()) << "the view fills the area";
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(view->verticalScrollBar()->isVisible());
        const QList<QGraphicsItem*> items = view->scene()->items();
        ASSERT_EQ(1, items.size());
        const QRect shown = view->mapFromScene(items.front()->sceneBoundingRect()).boundingRect();
        const QRect area = view->viewport()->rect();
        // Covered, and cut off along one side only.
        EXPECT_TRUE(shown.adjusted(-2, -2, 2, 2).contains(area))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        EXPECT_TRUE(std::abs(shown.width() - area.width()) <= 3 || std::abs(shown.height() - area.height()) <= 3);
    }
}

TEST_F(MathsMainFixture, AgainStartsAFreshRunAndAnUnknownRunIsRefused)
{
    const int exercise = add_tables({7});
    ASSERT_EQ(WZErrC_ok, db->start());
    const int first = db->current_session()->get_go_no(0);
    complete_run(first, 20);
    ASSERT_EQ(WZErrC_ok, window->start_exercise(first));
    const Session* session = db->current_session();
    ASSERT_EQ(2, session->get_ngos());
    EXPECT_TRUE(db->get_go_id(first)->is_complete());
    const Go* fresh = db->get_go_id(session->get_go_no(1));
    EXPECT_EQ(exercise, fresh->get_exercise());
    EXPECT_FALSE(fresh->is_complete());

    int value = WZErrC_ok;
    try {
        value = window->start_exercise(99999);
    } catch (const WZErrDetails& caught) {
        value = caught.get_value();
    }
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_NE(std::string::npos, wzsysinfo_get().find("go != nullptr")) << wzsysinfo_get();
    get_wzerror()->clear_all();
}

// A pull may free the run or exercise an open window holds: none while a
// practice run or the exercise list is open, pulls again once they close.
TEST_F(MathsMainFixture, NoPullWhileARunOrTheExerciseListIsOpen)
{
    add_tables({7});
    ASSERT_EQ(WZErrC_ok, db->start());
    auto* manager = window->findChild<WZWidgetMgrQt*>("centralwidget");
    EXPECT_TRUE(window->pull_allowed());

    ASSERT_EQ(WZErrC_ok, window->start_exercise(db->current_session()->get_go_no(0)));
    EXPECT_FALSE(window->pull_allowed());
    manager->close_all();
    mathswindow::settle(*manager);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->pull_allowed());

    window->set_exercises();
    EXPECT_FALSE(window->pull_allowed());
    manager->close_all();
    mathswindow::settle(*manager);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->pull_allowed());
}

// Finished starts the next session and shows it before minimising: a
// minimised window skips its refreshes and would come back stale.
TEST_F(MathsMainFixture, FinishedShowsTheNewSessionThenMinimises)
{
    window->show();
    add_tables({7});
    ASSERT_EQ(WZErrC_ok, db->start());
    complete_run(db->current_session()->get_go_no(0), 15);
    ASSERT_EQ(WZErrC_ok, window->update_display());
    ASSERT_EQ("\n    Finished", status());
    add_tables({3});

    window->get_finished_button()->click();

    EXPECT_TRUE(window->isMinimized());
    const std::vector<std::string> shown = rows();
    EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "Go | 3 times tables |  | "))
        << testing::PrintToString(shown);
    EXPECT_NE("\n    Finished", status());
}

struct ReminderCase
{
    const char* name;
    std::vector<int> minutes; // reminder times of day
    WZDate sessionStart;
    WZDate now;
    std::string due;  // message of the due item, empty for none
    std::string next; // message of the next item
    WZDate nextAt;
};

TEST_F(MathsMainFixture, RemindersGiveTheDueAndTheNextSession)
{
    // The list keeps a future item only for a scheme that acts ahead of
    // time: the reminders pop up here, from a tray that shows balloons.
    notifytest::PinnedDesktop desktop(true, true);
    WZNotifyScheme* scheme = window->get_notify().get_scheme_id(MathsDB::C_NotifySession);
    ASSERT_NE(nullptr, scheme);
    scheme->set_icon(":/WazeloMathsImages/images/16/Runner.png");
    scheme->set_response(WZNotifyScheme::C_Balloon);
    ASSERT_TRUE(scheme->get_popup());
    const WZNotifyItem priority50("", WZId(), MathsDB::C_NotifySession, 50.0, WZDate());
    const auto has_priority_50 = [&](const WZNotifyItem& item) {
        return WZNotifyItem::compare_priority(item, priority50) == 1
               && WZNotifyItem::compare_priority(priority50, item) == 1;
    };

    const std::vector<ReminderCase> cases = {
        {"morning reminder due, evening next",
         {8 * 60, 18 * 60},
         at(2026, 12, 12, 7),
         at(2026, 12, 12, 9),
         "Reminder: 08:00 Maths Session",
         "Reminder: 18:00 Maths Session",
         at(2026, 12, 12, 18)},
        {"evening reminder due, tomorrow's morning next",
         {8 * 60, 18 * 60},
         at(2026, 12, 12, 7),
         at(2026, 12, 12, 19),
         "Reminder: 18:00 Maths Session",
         "Reminder: 08:00 Maths Session",
         at(2026, 12, 13, 8)},
        {"reminder before the session started is not due",
         {8 * 60},
         at(2026, 12, 12, 8, 30),
         at(2026, 12, 12, 9),
         "",
         "Reminder: 08:00 Maths Session",
         at(2026, 12, 13, 8)},
        {"reminder exactly now is due and next a day later",
         {9 * 60},
         at(2026, 12, 12, 7),
         at(2026, 12, 12, 9),
         "Reminder: 09:00 Maths Session",
         "Reminder: 09:00 Maths Session",
         at(2026, 12, 13, 9)},
        {"no reminder times", {}, at(2026, 12, 12, 7), at(2026, 12, 12, 9), "", "", WZDate()},
    };
    for (const ReminderCase& row : cases) {
        SCOPED_TRACE(row.name);
        clock.set(row.sessionStart);
        ASSERT_EQ(WZErrC_ok, db->start());
        clock.set(row.now);
        db->edit_reminders().clear();
        for (int m : row.minutes)
            db->edit_reminders().push_back(WZDuration(m * 60L));

        // The window's own list knows the reminder scheme.
        WZNotifyList& list = window->edit_notify();
        list.reset();
        ASSERT_EQ(WZErrC_ok, window->generate_notify(list));
        std::vector<const WZNotifyItem*> due(list.current().begin(), list.current().end());
        if (row.due.empty()) {
            EXPECT_TRUE(due.empty());
        } else {
            ASSERT_EQ(1u, due.size());
            EXPECT_EQ(row.due, due[0]->get_message());
            EXPECT_EQ(MathsDB::C_NotifySession, due[0]->get_scheme());
            EXPECT_EQ(WZId(MathsDB::C_NotifySession, -1, -1), due[0]->get_object_id());
            EXPECT_TRUE(has_priority_50(*due[0]));
        }
        const WZNotifyItem* next = list.get_scheduled();
        if (row.next.empty()) {
            EXPECT_EQ(nullptr, next);
        } else {
            ASSERT_NE(nullptr, next);
            EXPECT_EQ(row.next, next->get_message());
            EXPECT_EQ(row.nextAt, next->get_schedule());
            EXPECT_EQ(MathsDB::C_NotifySession, next->get_scheme());
            EXPECT_TRUE(has_priority_50(*next));
        }
    }
}

TEST_F(MathsMainFixture, TheReminderSchemeIsRegistered)
{
    const WZNotifyScheme* scheme = window->get_notify().get_scheme_id(MathsDB::C_NotifySession);
    ASSERT_NE(nullptr, scheme);
    EXPECT_EQ("Next Session", scheme->get_name());
}

// After the session's start is undone there is no current session: no due
// item, and selecting a notification changes nothing.
TEST_F(MathsMainFixture, WithoutASessionRemindersAndSelectionDoNothing)
{
    ASSERT_EQ(nullptr, db->current_session());
    db->edit_reminders().push_back(WZDuration(8 * 3600L));
    WZNotifyList& list = window->edit_notify();
    list.reset();
    ASSERT_EQ(WZErrC_ok, window->generate_notify(list));
    EXPECT_TRUE(list.current().empty());
    EXPECT_EQ(WZErrC_ok, window->select_notify(WZIdList()));
    EXPECT_EQ(nullptr, db->current_session());
}

TEST_F(MathsMainFixture, SelectingANotificationStartsANewSessionOnlyWhenFinished)
{
    add_tables({7});
    ASSERT_EQ(WZErrC_ok, db->start());
    const Session* open = db->current_session();
    ASSERT_EQ(WZErrC_ok, window->select_notify(WZIdList()));
    EXPECT_EQ(open, db->current_session());

    complete_run(open->get_go_no(0), 10);
    const int openId = open->get_id();
    ASSERT_EQ(WZErrC_ok, window->select_notify(WZIdList()));
    ASSERT_NE(nullptr, db->current_session());
    EXPECT_NE(openId, db->current_session()->get_id());
}

} // namespace

// ---------------------------------------------------------------------------
// The window as a parent and a child meet it: driven by keys and clicks only.

namespace {

class MathsUserFixture : public MathsMainFixture
{
protected:
    void SetUp() override
    {
        MathsMainFixture::SetUp();
        QApplication::setActiveWindow(window.get());
    }

    WZWidgetMgrQt* manager() const { return window->findChild<WZWidgetMgrQt*>("centralwidget"); }

    // Lets slides, deferred deletions and queued refreshes run.
    void settle()
    {
        mathswindow::settle(*manager());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The strip button of the panel whose tool tip starts with the text.
    static WZButtonQt* button_with_tip(QWidget* panel, const char* tip)
    {
        for (WZButtonQt* button : panel->findChildren<WZButtonQt*>())
            if (button->toolTip().startsWith(tip) && button->isVisible())
                return button;
        ADD_FAILURE() << "no button " << tip;
        return nullptr;
    }

    // Opens a menu of the menu bar with Alt and its letter, then presses
    // the keys in it.
    void menu_keys(Qt::Key menu, std::initializer_list<Qt::Key> keys)
    {
        QTest::keyClick(window.get(), menu, Qt::AltModifier);
        QCoreApplication::processEvents();
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(nullptr, popup) << "the menu opened";
        for (Qt::Key key : keys)
            QTest::keyClick(popup, key);
        settle();
    }

    // Tab until the focus is on a widget that the test accepts.
    template <class Accept>
    QWidget* tab_to(Accept accept, int most = 40)
    {
        for (int i = 0; i < most; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (focus != nullptr && accept(focus))
                return focus;
            QTest::keyClick(focus != nullptr ? focus : window.get(), Qt::Key_Tab);
        }
        ADD_FAILURE() << "Tab did not reach the widget";
        return nullptr;
    }

    // A button's shortcut: Qt clicks the button a moment after the key.
    template <class Done>
    void shortcut(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers, Done done)
    {
        QTest::keyClick(target, key, modifiers);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done(); }, 5000)) << "the shortcut's button ran";
        settle();
    }

    template <class T>
    T* last_dialog() const
    {
        return dynamic_cast<T*>(manager()->get_last_dialog());
    }

    std::vector<std::string> active_exercises() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < db->get_nexercises(); ++i)
            if (const Exercise* e = db->get_exercise_no(i); e != nullptr && e->get_active())
                names.push_back(e->get_name());
        return names;
    }

    // Ticks the table in the open editor with arrows and Space, then
    // stores the exercise with Ctrl+Return.
    void add_exercise_by_keys(ExerciseListQt& list, int table)
    {
        shortcut(list.exerciseList, Qt::Key_I, Qt::ControlModifier,
                 [&] { return last_dialog<ExerciseEditQt>() != nullptr; });
        ExerciseEditQt* editor = last_dialog<ExerciseEditQt>();
        ASSERT_NE(nullptr, editor);
        WZSelectListQt* tables = editor->timesTablesList;
        tables->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tables, Qt::Key_Home);
        for (int row = 0; row < table; ++row)
            QTest::keyClick(tables, Qt::Key_Down);
        ASSERT_EQ(table, tables->indexOfTopLevelItem(tables->currentItem()));
        QTest::keyClick(tables, Qt::Key_Space);
        QCoreApplication::processEvents();
        QPointer<ExerciseEditQt> open(editor);
        shortcut(tables, Qt::Key_Return, Qt::ControlModifier, [&] { return open.isNull() || !open->isVisible(); });
    }

    // Answers every question of the open run by typing, then closes it.
    void practise_open_run()
    {
        GoExerciseQt* run = last_dialog<GoExerciseQt>();
        ASSERT_NE(nullptr, run);
        const Go* go = nullptr;
        const Session* session = db->current_session();
        for (int i = 0; session != nullptr && i < session->get_ngos(); ++i)
            if (const Go* candidate = db->get_go_id(session->get_go_no(i));
                candidate != nullptr && candidate->is_active())
                go = candidate;
        ASSERT_NE(nullptr, go) << "the open run";
        for (int row = 0; row < run->questionList->topLevelItemCount(); ++row) {
            auto* field = qobject_cast<QLineEdit*>(
                run->questionList->itemWidget(run->questionList->topLevelItem(row), 2));
            ASSERT_NE(nullptr, field);
            field->setFocus();
            QTest::keyClicks(field, QString::number(go->get_question_no(row)->get_solution()));
            clock.advance(1);
        }
        expect_graph_labels_clear(*run);
        QPointer<GoExerciseQt> open(run);
        shortcut(QApplication::focusWidget(), Qt::Key_Escape, Qt::NoModifier,
                 [&] { return open.isNull() || !open->isVisible(); });
        EXPECT_EQ(nullptr, last_dialog<GoExerciseQt>()) << "the run closed";
    }

    // The guide is shown and holds a picture equal to the button's icon.
    // Compared as they are drawn, premultiplied: the icon's pixmap is held
    // premultiplied, and taking it back to straight alpha rounds the colour
    // of a faint pixel (alpha 30 of 255) one way or the other depending on
    // the processor's conversion routine (SSE4.1 or plain C), so that a
    // comparison in straight alpha holds on one machine and not on another,
    // while the picture on the screen is the same.
    static void expect_guide_shows(WZGuideFormQt& guide, WZButtonQt& button)
    {
        ASSERT_TRUE(guide.isVisible());
        auto* text = guide.findChild<QTextBrowser*>("guideText");
        ASSERT_NE(nullptr, text);
        std::vector<QString> pictures;
        for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    pictures.push_back(it.fragment().charFormat().toImageFormat().name());
        ASSERT_EQ(1u, pictures.size()) << "the guide shows one button's picture";
        const QImage shown = QImage::fromData(
            text->loadResource(QTextDocument::ImageResource, QUrl(pictures[0])).toByteArray());
        ASSERT_FALSE(shown.isNull()) << pictures[0].toStdString();
        const QImage icon = button.icon().pixmap(shown.size()).toImage();
        EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  shown.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << pictures[0].toStdString();
    }

    // No label of the finished run's graph lies across the top of its frame.
    static void expect_graph_labels_clear(GoExerciseQt& run)
    {
        QRectF frame;
        for (QGraphicsItem* item : run.graph_scene().items())
            if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item);
                rect != nullptr && rect->brush().style() == Qt::NoBrush)
                frame = rect->rect();
        if (frame.isNull())
            return; // no graph before a second run
        const QRectF topEdge(frame.left(), frame.top() - 0.5, frame.width(), 1);
        for (QGraphicsItem* item : run.graph_scene().items())
            if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item))
                EXPECT_FALSE(text->sceneBoundingRect().intersects(topEdge)) << text->text().toStdString();
    }

    // The exercise list, opened by its button on the window's strip; null
    // when none opened.
    ExerciseListQt* open_list()
    {
        QTest::mouseClick(button_with_tip(window.get(), "Set up the maths exercises."), Qt::LeftButton);
        settle();
        return last_dialog<ExerciseListQt>();
    }

    // Esc closes the exercise list.
    void close_list()
    {
        QPointer<ExerciseListQt> open(last_dialog<ExerciseListQt>());
        ASSERT_FALSE(open.isNull());
        shortcut(open->exerciseList, Qt::Key_Escape, Qt::NoModifier,
                 [&] { return open.isNull() || !open->isVisible(); });
        ASSERT_EQ(nullptr, last_dialog<ExerciseListQt>());
    }

    // Closes the exercise list by Esc, or by its Close button.
    void close_list_by(bool escape)
    {
        ExerciseListQt* list = last_dialog<ExerciseListQt>();
        ASSERT_NE(nullptr, list);
        if (escape) {
            close_list();
        } else {
            QTest::mouseClick(button_with_tip(list, "Close this dialog."), Qt::LeftButton);
            settle();
        }
    }

    // Every row up to the list's limit shown, every column and header text
    // whole, no horizontal bar.
    void expect_list_whole(const std::string& when)
    {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        SessionViewQt* tree = window->get_session_view();
        const QHeaderView* header = tree->header();
        EXPECT_FALSE(tree->horizontalScrollBar()->isVisible()) << "no horizontal bar";
        int columns = 0;
        for (int column = 0; column < 4; ++column) {
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "header " << column << " whole";
            columns += tree->columnWidth(column);
        }
        EXPECT_GE(tree->viewport()->width(), columns) << "every column whole";
        int rows = 0;
        for (int i = 0; i < row_count(*tree); ++i)
            rows += std::max(tree->visualRect(tree->model()->index(i, 0)).height(), tree->sizeHintForRow(i));
        if (header->height() + rows <= 500) {
            EXPECT_FALSE(tree->verticalScrollBar()->isVisible()) << "no vertical bar";
            EXPECT_GE(tree->viewport()->height(), rows) << "every row whole";
        }
    }
};

} // namespace

TEST_F(MathsUserFixture, TheSessionListStaysWholeAfterEveryEventThatChangesIt)
{
    add_tables({7});
    add_tables({3, 4});
    add_tables({2, 5, 10});
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    settle();
    expect_list_whole("after the first refresh");

    // A run closes, twice for one exercise.
    for (int round = 0; round < 2; ++round) {
        SessionViewQt* tree = window->get_session_view();
        ASSERT_GT(row_count(*tree), 0);
        click_row_button(*tree, 0);
        settle();
        practise_open_run();
        expect_list_whole("after run " + std::to_string(round + 1) + " closed");
    }
    ASSERT_EQ(4, row_count(*window->get_session_view()));

    // The exercise list opens beside the list, then closes.
    QTest::mouseClick(button_with_tip(window.get(), "Set up the maths exercises."), Qt::LeftButton);
    settle();
    ASSERT_NE(nullptr, last_dialog<ExerciseListQt>());
    expect_list_whole("with the exercise list open");
    close_list();
    expect_list_whole("after the exercise list closed");

    // The window changes size, larger and smaller.
    for (const QSize size : {QSize(1200, 900), QSize(640, 480), QSize(900, 700)}) {
        window->resize(size);
        settle();
        expect_list_whole("at " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
    }

    // The picture changes.
    std::string picture;
    ASSERT_EQ(WZErrC_ok, db->next_image(picture));
    ASSERT_EQ(WZErrC_ok, window->display_image(picture));
    settle();
    expect_list_whole("after the picture changed");

    // The list gets the focus by Tab.
    tab_to([&](QWidget* w) { return w == window->get_session_view() || window->get_session_view()->isAncestorOf(w); });
    settle();
    expect_list_whole("with the focus in the list");
}

TEST_F(MathsUserFixture, TheListStaysWholeWithTheFocusOnADocumentOfManyRuns)
{
    const int sevens = add_tables({7});
    add_tables({3});
    // 600 earlier runs of one exercise, in earlier sessions.
    for (int i = 0; i < 600; ++i) {
        int id = -1;
        if (i % 50 == 0)
            ASSERT_EQ(WZErrC_ok, db->start());
        ASSERT_EQ(WZErrC_ok, db->add_go(sevens, id));
    }
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    settle();
    expect_list_whole("after the refresh");
    tab_to([&](QWidget* w) { return w == window->get_session_view() || window->get_session_view()->isAncestorOf(w); });
    settle();
    expect_list_whole("with the focus in the list");
    ASSERT_EQ(WZErrC_ok, window->update_display());
    settle();
    expect_list_whole("refreshed with the focus in the list");
}

// Space ticks a table; the whole exercise is made, stored and started from
// the keyboard.
TEST_F(MathsUserFixture, ATimesTableExerciseIsMadeSavedAndStartedFromTheKeyboard)
{
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    menu_keys(Qt::Key_T, {Qt::Key_Down, Qt::Key_Return});
    ExerciseListQt* list = last_dialog<ExerciseListQt>();
    ASSERT_NE(nullptr, list) << "Tools > Set Exercises opened the list";

    // The empty list keeps its Schedule column in view, without a bar.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "empty" : "one exercise");
        QTreeWidget* exercises = list->exerciseList;
        EXPECT_FALSE(exercises->horizontalScrollBar()->isVisible());
        EXPECT_LE(exercises->header()->sectionViewportPosition(1) + exercises->header()->sectionSize(1),
                  exercises->viewport()->width());
        if (pass == 0)
            add_exercise_by_keys(*list, 7);
    }
    EXPECT_EQ(std::vector<std::string>{"7 times tables"}, active_exercises());
    ASSERT_EQ(list, last_dialog<ExerciseListQt>());

    // Space on the ticked row unticks it again.
    shortcut(list->exerciseList, Qt::Key_I, Qt::ControlModifier,
             [&] { return last_dialog<ExerciseEditQt>() != nullptr; });
    ExerciseEditQt* editor = last_dialog<ExerciseEditQt>();
    ASSERT_NE(nullptr, editor);
    editor->timesTablesList->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->timesTablesList, Qt::Key_Home);
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(editor->timesTablesList, Qt::Key_Down);
    QTest::keyClick(editor->timesTablesList, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->timesTablesList->m_ticked.is_marked(WZId(2, -1, -1)));
    QTest::keyClick(editor->timesTablesList, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->timesTablesList->m_ticked.is_marked(WZId(2, -1, -1)));
    QPointer<ExerciseEditQt> open(editor);
    shortcut(editor->timesTablesList, Qt::Key_Escape, Qt::NoModifier,
             [&] { return open.isNull() || !open->isVisible(); });

    close_list();
    ASSERT_EQ(1, row_count(*window->get_session_view()));

    // Tab to the Go button and press Space: the run starts.
    SessionViewQt* rows = window->get_session_view();
    QWidget* go = tab_to([&](QWidget* w) { return w == rows && keys_run(*rows) >= 0; });
    ASSERT_NE(nullptr, go);
    ASSERT_EQ("Go", row_label(*rows, rows->currentIndex().row()));
    QTest::keyClick(go, Qt::Key_Space);
    settle();
    GoExerciseQt* run = last_dialog<GoExerciseQt>();
    ASSERT_NE(nullptr, run) << "the run window opened";
    EXPECT_EQ("7 x 1", run->questionList->topLevelItem(0)->text(1).toStdString());
}

namespace {

// Whether the widget draws its focus mark now, by the rule it is drawn by:
// a style draws its focus frame for an option that has the focus and whose
// window is marked as worked by the keyboard (Qt leaves that mark off until
// a first Tab), a style sheet's ":focus" rule on the focus alone, and an
// item view on its current row only.
bool draws_focus(const QWidget& widget)
{
    QStyleOption option;
    option.initFrom(&widget);
    if (!(option.state & QStyle::State_HasFocus))
        return false;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(&widget); view && !view->currentIndex().isValid())
        return false;
    return (option.state & QStyle::State_KeyboardFocusChange) || widget.styleSheet().contains(":focus");
}

std::string describe(const QWidget* widget)
{
    if (widget == nullptr)
        return "nothing";
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return widget->metaObject()->className() + (" " + widget->objectName().toStdString()) + " "
           + (button != nullptr && !button->text().isEmpty() ? button->text() : widget->toolTip()).toStdString();
}

} // namespace

namespace {

// Counts the practice-run windows that open while it lives.
class RunWatch : public QObject
{
public:
    RunWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~RunWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<GoExerciseQt*>(watched) != nullptr)
            ++opened;
        return false;
    }
    int opened = 0;
};

// Input queued on the main window as the window system queues it: each
// event is handled when the queue reaches it, by the widget that holds the
// focus at that moment, not at the moment it was typed.
class QueuedInput : public MathsUserFixture
{
protected:
    void queue(QEvent* event) { QCoreApplication::postEvent(window->windowHandle(), event); }
    void queue_key(Qt::Key key, const QString& text)
    {
        queue(new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        queue(new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    void queue_digits(const std::string& digits)
    {
        for (char digit : digits)
            queue_key(static_cast<Qt::Key>(Qt::Key_0 + (digit - '0')), QString(QChar::fromLatin1(digit)));
    }
    // A click on the button of the session list's row.
    void queue_click(int row)
    {
        const QWidget* rows = list()->viewport();
        const QPointF at = rows->mapTo(window.get(), button_point(*list(), row));
        const QPointF global = rows->mapToGlobal(button_point(*list(), row));
        queue(
            new QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        queue(
            new QMouseEvent(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
    // Handles everything queued so far: a marker queued last has been reached.
    void drain()
    {
        bool reached = false;
        QMetaObject::invokeMethod(
            window.get(), [&reached] { reached = true; }, Qt::QueuedConnection);
        for (int round = 0; !reached && round < 100; ++round)
            QCoreApplication::processEvents();
        ASSERT_TRUE(reached) << "the queue was handled";
    }
    // Space on the first run still to do opens it, slid in; null when no
    // run opened.
    GoExerciseQt* open_first_run()
    {
        const int go = shown_run();
        if (go < 0)
            return nullptr;
        give_keys(*list(), go);
        queue_key(Qt::Key_Space, " ");
        drain();
        end_slides();
        return last_dialog<GoExerciseQt>();
    }
    // Holds every running slide at `msec` of its course.
    void hold_slides_at(int msec)
    {
        for (int i = 0; i < manager()->count(); ++i) {
            QPropertyAnimation& slide = manager()->panel(i)->animation();
            if (slide.state() == QAbstractAnimation::Running) {
                slide.pause();
                slide.setCurrentTime(msec);
            }
        }
    }
    // Runs every held or running slide to its end.
    void end_slides()
    {
        for (int i = 0; i < manager()->count(); ++i)
            if (manager()->panel(i)->animation().state() == QAbstractAnimation::Paused)
                manager()->panel(i)->animation().resume();
        settle();
    }
    SessionViewQt* list() const { return window->get_session_view(); }
    // The run when the session list shows its row, else -1; for -1 the
    // first row whose button reads Go, else the first row's run.
    int shown_run(int goId = -1) const
    {
        const SessionViewQt& rows = *list();
        if (goId >= 0)
            return run_row(rows, goId) >= 0 ? goId : -1;
        for (int i = 0; i < row_count(rows); ++i)
            if (row_label(rows, i) == "Go")
                return rows.run_at(i);
        return row_count(rows) > 0 ? rows.run_at(0) : -1;
    }
    // A session of one run, the 7 times tables, shown and laid out.
    void start_sevens()
    {
        add_tables({7});
        ASSERT_EQ(WZErrC_ok, db->start());
        ASSERT_EQ(WZErrC_ok, window->update_display());
        settle();
    }
    // The answers of the 7 times tables in order, and the keys that type
    // them one after the other.
    static std::vector<std::string> sevens_answers()
    {
        std::vector<std::string> answers;
        for (int times = 1; times <= 12; ++times)
            answers.push_back(std::to_string(7 * times));
        return answers;
    }
    static std::string keys_of(const std::vector<std::string>& answers)
    {
        std::string keys;
        for (const std::string& answer : answers)
            keys += answer;
        return keys;
    }
    // Every row of the run holds its answer, right at the first try, and
    // the run is complete.
    static void expect_answered(const GoExerciseQt& run, const std::vector<std::string>& answers)
    {
        ASSERT_NE(nullptr, run.get_go());
        const Go& open = *run.get_go();
        ASSERT_EQ(static_cast<int>(answers.size()), open.get_nquestions());
        for (int row = 0; row < open.get_nquestions(); ++row) {
            SCOPED_TRACE("row " + std::to_string(row + 1));
            const Question* q = open.get_question_no(row);
            EXPECT_TRUE(q->get_complete() && q->get_correct());
            EXPECT_EQ(0, q->get_wrongcount());
            auto* field = qobject_cast<QLineEdit*>(
                run.questionList->itemWidget(run.questionList->topLevelItem(row), 2));
            EXPECT_EQ(answers[static_cast<size_t>(row)], field->text().toStdString());
        }
        EXPECT_TRUE(open.is_complete());
    }
    // Counts the main window's actions run from now on, for the life of
    // the returned guard: a key that reaches the window runs its menus'
    // shortcuts ("0" is View > Zoom Out All).
    std::unique_ptr<QObject> count_actions(int& triggered) const
    {
        auto guard = std::make_unique<QObject>();
        for (QAction* action : window->findChildren<QAction*>())
            QObject::connect(action, &QAction::triggered, guard.get(), [&triggered] { ++triggered; });
        return guard;
    }
    // A press or release of the left button as the window system hands it
    // over: spontaneous, so that it moves the focus as a real press does,
    // stamped with the given milliseconds, which tell a double click.
    void system_mouse(const QPointF& at, const QPointF& global, QEvent::Type type, int msec)
    {
        const bool press = type == QEvent::MouseButtonPress;
        qt_handleMouseEvent(window->windowHandle(), at, global, press ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                            type, Qt::NoModifier, m_stamp + msec);
    }
    // Later presses are stamped after every earlier one, so that no two
    // form a double click by chance.
    void next_stamps() { m_stamp += 10 * QTest::mouseDoubleClickInterval; }
    // A click at a point of a widget of the window, as the window system
    // hands it over.
    void system_click(const QWidget& widget, const QPoint& local)
    {
        const QPointF at = widget.mapTo(window.get(), local);
        const QPointF global = widget.mapToGlobal(local);
        system_mouse(at, global, QEvent::MouseButtonPress, 0);
        system_mouse(at, global, QEvent::MouseButtonRelease, 30);
        next_stamps();
    }
    // The middle of a cell of the session list, in its viewport.
    QPoint cell_point(int row, int column) const
    {
        SessionViewQt* tree = window->get_session_view();
        const QRect rect = tree->visualRect(tree->model()->index(row, column));
        const QHeaderView* header = tree->header();
        return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, rect.center().y());
    }
    // The first run still to do, else the first row's: where the window's
    // rule sends the keys.
    int home_shown_run() const { return shown_run(); }
    // The answers of the times table the row's exercise practises ("7
    // times tables"), in order.
    static std::vector<std::string> table_answers(const std::string& exercise)
    {
        const int table = std::stoi(exercise);
        std::vector<std::string> answers;
        for (int times = 1; times <= 12; ++times)
            answers.push_back(std::to_string(table * times));
        return answers;
    }
    // The exercise of the run's row, as the list shows it.
    std::string row_exercise(int goId) const
    {
        const int row = run_row(*list(), goId);
        return row >= 0 ? row_text(*list(), row, 1) : std::string();
    }
    // Where the keys are, for a failure's message.
    std::string keys_now() const
    {
        return describe(QApplication::focusWidget()) + " on run " + std::to_string(keys_run(*list()));
    }

    // A key that presses the button with the keys (Space, Return, keypad
    // Enter), then the answers of the exercise of the row whose button is
    // expected to hold the keys, typed at once: a run of that exercise
    // opens, every answer right at the first try, no bell, no shortcut of
    // the window; with `fitted`, the picture keeps the zoom a fit gives it.
    // The run is closed again; the keys go home.
    void expect_key_makes_a_run(int expected, const QKeyEvent& key, bool fitted = false)
    {
        ASSERT_GE(expected, 0) << "a listed run";
        ASSERT_EQ(expected, keys_run(*list())) << "expected run " << expected << ", keys on " << keys_now();
        EXPECT_TRUE(draws_focus(*list())) << "the row's button shows the keys";
        const std::string exercise = row_exercise(expected);
        const std::vector<std::string> answers = table_answers(exercise);
        const int beeps = GoExerciseQt::beep_count();
        int triggered = 0;
        const std::unique_ptr<QObject> counting = count_actions(triggered);
        RunWatch runs;
        queue(new QKeyEvent(QEvent::KeyPress, key.key(), key.modifiers(), key.text()));
        queue(new QKeyEvent(QEvent::KeyRelease, key.key(), key.modifiers(), key.text()));
        queue_digits(keys_of(answers));
        drain();
        end_slides();
        drain();
        GoExerciseQt* run = last_dialog<GoExerciseQt>();
        ASSERT_NE(nullptr, run) << "a run started";
        EXPECT_EQ(1, runs.opened);
        ASSERT_NE(nullptr, run->get_go());
        const Exercise* practised = db->get_exercise_id(run->get_go()->get_exercise());
        ASSERT_NE(nullptr, practised);
        EXPECT_EQ(exercise, practised->get_name()) << "the run of the row";
        expect_answered(*run, answers);
        EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged wrong";
        EXPECT_EQ(0, triggered) << "no key ran a shortcut of the main window";
        if (fitted) {
            // Fitted again, the picture shows as it did: no key zoomed it.
            std::string shown;
            ASSERT_EQ(WZErrC_ok, db->get_current_image(shown));
            const QTransform zoom = window->get_image_view()->transform();
            ASSERT_EQ(WZErrC_ok, window->display_image(shown));
            EXPECT_EQ(window->get_image_view()->transform(), zoom) << "the picture's zoom";
        }
        run->close_pressed();
        settle();
        ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>());
    }
    void expect_space_makes_a_run(int expected, const std::string& why)
    {
        SCOPED_TRACE(why);
        expect_key_makes_a_run(expected, QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    }

    int m_stamp = QTest::lastMouseTimestamp + 10 * QTest::mouseDoubleClickInterval;
};

} // namespace

// A child who knows the answers types them at once after Go. Every key
// reaches the run, in order: keys queued together with the press of Go
// (handled before the run's window exists), keys handled at any point of
// the run's slide, and typing that goes on past the slide's end, half an
// answer before it and half after. Go pressed by a click and by Space.
TEST_F(QueuedInput, KeysTypedRightAfterGoReachTheRunInOrder)
{
    start_sevens();
    const std::vector<std::string> answers = sevens_answers();
    const std::string keys = keys_of(answers);
    ASSERT_EQ(23u, keys.size());

    // -1: queued with the press; otherwise the slide's milliseconds when
    // the first keys are handled.
    const int points[] = {-1, 0, 120, WZAnimatedQt::C_SlideMsec - 1, WZAnimatedQt::C_SlideMsec};
    // How many keys come before the slide's end: all, the first answer
    // and half of the second, none.
    const size_t early[] = {keys.size(), 2, 0};
    for (bool space : {false, true})
        for (int point : points)
            for (size_t before : early) {
                SCOPED_TRACE(std::string(space ? "Space" : "click") + " on Go, keys at " + std::to_string(point)
                             + " ms, " + std::to_string(before) + " before the slide's end");
                const int go = shown_run();
                ASSERT_GE(go, 0);
                const int beeps = GoExerciseQt::beep_count();
                if (space) {
                    give_keys(*list(), go);
                    queue_key(Qt::Key_Space, " ");
                } else {
                    queue_click(run_row(*list(), go));
                }
                if (point < 0)
                    queue_digits(keys.substr(0, before));
                drain();
                GoExerciseQt* run = last_dialog<GoExerciseQt>();
                ASSERT_NE(nullptr, run) << "Go opened the run";
                if (point >= 0) {
                    hold_slides_at(point);
                    queue_digits(keys.substr(0, before));
                    drain();
                }
                end_slides();
                queue_digits(keys.substr(before));
                drain();

                expect_answered(*run, answers);
                EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged wrong";
                run->close_pressed();
                settle();
                ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>());
            }
}

// However a child starts the run, the answers typed at once all reach it
// and are judged right: a double click on Go (its second click during the
// run's slide or, on a busy machine, after it), Return or keypad Enter on
// Go, Space pressed twice. The second click starts nothing and takes the
// focus from no answer field, the second Space is not an answer, and no
// key reaches the main window's shortcuts.
TEST_F(QueuedInput, EveryWayOfStartingARunGivesItEveryKey)
{
    start_sevens();
    const std::vector<std::string> answers = sevens_answers();
    const std::string keys = keys_of(answers);

    struct Start
    {
        std::string name;
        std::function<void(int go)> press;
    };
    std::vector<Start> starts;
    for (int gap : {40, 80, 120, 200})
        for (bool slideOver : {false, true})
            starts.push_back({"double click, presses " + std::to_string(gap) + " ms apart, the second "
                                  + (slideOver ? "after the slide" : "during the slide"),
                              [this, gap, slideOver](int go) {
                                  // Where Go is, before the run covers it.
                                  const QPoint button = button_point(*list(), run_row(*list(), go));
                                  const QPointF at = list()->viewport()->mapTo(window.get(), button);
                                  const QPointF global = list()->viewport()->mapToGlobal(button);
                                  system_mouse(at, global, QEvent::MouseButtonPress, 0);
                                  system_mouse(at, global, QEvent::MouseButtonRelease, gap / 2);
                                  if (slideOver)
                                      end_slides();
                                  else
                                      hold_slides_at(gap / 2);
                                  system_mouse(at, global, QEvent::MouseButtonPress, gap);
                                  system_mouse(at, global, QEvent::MouseButtonRelease, gap + gap / 2);
                                  next_stamps();
                              }});
    for (const auto& key : std::vector<std::pair<std::string, QKeyEvent>>{
             {"Return", QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r")},
             {"keypad Enter", QKeyEvent(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, "\r")},
             {"Space", QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ")}})
        for (int times : {1, 2})
            starts.push_back(
                {key.first + (times == 2 ? " twice" : " once") + " on Go", [this, key, times](int go) {
                     give_keys(*list(), go);
                     for (int i = 0; i < times; ++i) {
                         const QKeyEvent& press = key.second;
                         queue(new QKeyEvent(QEvent::KeyPress, press.key(), press.modifiers(), press.text()));
                         queue(new QKeyEvent(QEvent::KeyRelease, press.key(), press.modifiers(), press.text()));
                     }
                 }});

    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        const int go = shown_run();
        ASSERT_GE(go, 0);
        const int beeps = GoExerciseQt::beep_count();
        int triggered = 0;
        const std::unique_ptr<QObject> counting = count_actions(triggered);
        RunWatch runs;
        start.press(go);
        queue_digits(keys);
        drain();
        end_slides();
        drain();

        GoExerciseQt* run = last_dialog<GoExerciseQt>();
        if (run == nullptr) {
            ADD_FAILURE() << "Go opened no run";
            continue;
        }
        expect_answered(*run, answers);
        EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged wrong";
        EXPECT_EQ(0, triggered) << "no key ran a shortcut of the main window";
        EXPECT_EQ(1, runs.opened) << "one run started";
        run->close_pressed();
        settle();
        ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>());
    }
}

// The quick tour opened with F1 during a run lies in front of it and has
// the keys: the run's refresh leaves the focus on the tour, Return presses
// the tour's button, Esc closes it, and no digit reaches the run meanwhile;
// then the run has the keys again. A tour left open closes with the run.
TEST_F(QueuedInput, TheTourOverARunHasTheKeys)
{
    start_sevens();
    const int go = shown_run();
    ASSERT_GE(go, 0);
    give_keys(*list(), go);
    queue_key(Qt::Key_Space, " ");
    queue_digits("7");
    drain();
    end_slides();
    QPointer<GoExerciseQt> run(last_dialog<GoExerciseQt>());
    ASSERT_FALSE(run.isNull());
    ASSERT_TRUE(run->get_go()->get_question_no(0)->get_complete()) << "the first answer reached the run";
    const auto second_field = [&] {
        return qobject_cast<QLineEdit*>(run->questionList->itemWidget(run->questionList->topLevelItem(1), 2));
    };
    ASSERT_EQ(second_field(), QApplication::focusWidget());

    const int beeps = GoExerciseQt::beep_count();
    int triggered = 0;
    const std::unique_ptr<QObject> counting = count_actions(triggered);
    queue_key(Qt::Key_F1, QString());
    drain();
    QPointer<WZPageIntroQt> tour = window->findChild<WZPageIntroQt*>();
    ASSERT_FALSE(tour.isNull()) << "F1 opened the tour";
    ASSERT_TRUE(tour->isAncestorOf(QApplication::focusWidget())) << "the tour took the focus";

    // The run refreshes ten times a second.
    run->do_refresh();
    queue_digits("140");
    drain();
    run->do_refresh();
    EXPECT_TRUE(tour->isAncestorOf(QApplication::focusWidget())) << "the tour kept the focus";
    EXPECT_EQ("", second_field()->text().toStdString()) << "no digit reached the run";
    EXPECT_FALSE(run->get_go()->get_question_no(1)->get_complete());

    queue_key(Qt::Key_Return, "\r");
    drain();
    // The button shows itself pressed a moment, as for a click.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !tour.isNull() && tour->current() != nullptr && !tour->form().nextButton->isDown(); }, 5000))
        << "Return pressed Next Tip";
    run->do_refresh();
    queue_key(Qt::Key_Escape, QString());
    drain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tour.isNull() || !tour->isVisible()) << "Esc closed the tour";
    ASSERT_FALSE(run.isNull()) << "Esc closed the tour, not the run";
    EXPECT_EQ(second_field(), QApplication::focusWidget()) << "the run has the keys again";
    EXPECT_EQ(beeps, GoExerciseQt::beep_count());
    EXPECT_EQ(0, triggered) << "no key ran a shortcut of the main window";
    queue_digits("14");
    drain();
    EXPECT_TRUE(run->get_go()->get_question_no(1)->get_complete()) << "the run takes the answers again";

    // A tour still open when its run closes goes with it.
    queue_key(Qt::Key_F1, QString());
    drain();
    tour = window->findChild<WZPageIntroQt*>();
    ASSERT_FALSE(tour.isNull()) << "F1 opened the tour again";
    run->close_pressed();
    settle();
    EXPECT_TRUE(tour.isNull() || !tour->isVisible()) << "the tour closed with its run";
}

// A run closed from the keyboard leaves the focus on the first run still to
// do, here its own row: an unfinished run on Go and, with no other run, a
// finished one on Again. Space there starts the exercise again at once, as
// Go has the focus after the exercise list closes.
TEST_F(QueuedInput, AfterARunClosesItsRowHasTheFocus)
{
    start_sevens();
    std::string keys;
    for (int times = 1; times <= 12; ++times)
        keys += std::to_string(7 * times);
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "finished" : "unfinished");
        ASSERT_NE(nullptr, open_first_run());
        ASSERT_NE(nullptr, last_dialog<GoExerciseQt>()->get_go());
        const int runId = last_dialog<GoExerciseQt>()->get_go()->get_id();
        queue_digits(finish ? keys : "7");
        drain();
        QPointer<GoExerciseQt> open(last_dialog<GoExerciseQt>());
        shortcut(QApplication::focusWidget(), Qt::Key_Escape, Qt::NoModifier,
                 [&] { return open.isNull() || !open->isVisible(); });
        ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>()) << "Esc closed the run";

        const int row = run_row(*list(), runId);
        ASSERT_GE(row, 0);
        EXPECT_EQ(finish ? "Again" : "Go", row_label(*list(), row));
        EXPECT_EQ(runId, keys_run(*list())) << "the run's row has the focus, not " << keys_now();
        queue_key(Qt::Key_Space, " ");
        drain();
        end_slides();
        GoExerciseQt* again = last_dialog<GoExerciseQt>();
        ASSERT_NE(nullptr, again) << "Space on the row started the exercise again";
        again->close_pressed();
        settle();
    }
}

// A finished run, Again, then Esc: the abandoned run's row keeps the keys
// until the next update cycle takes the row away. The keys then go to the
// next button by the window's rule, not to nothing: Space starts the
// exercise and the answers typed at once all reach the run; no digit runs
// a shortcut of the window ("0" is Zoom Out All) nor is judged wrong.
TEST_F(QueuedInput, AfterAnAbandonedRunsRowGoesTheKeysStartTheNextRun)
{
    start_sevens();
    std::string picture;
    ASSERT_EQ(WZErrC_ok, db->get_current_image(picture));
    ASSERT_EQ(WZErrC_ok, window->display_image(picture));
    const std::string keys = keys_of(sevens_answers());
    const auto finish_by_keys = [&] {
        queue_key(Qt::Key_Space, " ");
        queue_digits(keys);
        drain();
        end_slides();
        drain();
    };
    const int go = shown_run();
    ASSERT_GE(go, 0);
    give_keys(*list(), go);
    finish_by_keys();
    ASSERT_NE(nullptr, last_dialog<GoExerciseQt>());
    shortcut(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier,
             [&] { return last_dialog<GoExerciseQt>() == nullptr; });
    ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>()) << "Return closed the finished run";
    queue_key(Qt::Key_Space, " ");
    drain();
    end_slides();
    ASSERT_NE(nullptr, last_dialog<GoExerciseQt>()) << "Space on Again started the exercise again";
    shortcut(QApplication::focusWidget(), Qt::Key_Escape, Qt::NoModifier,
             [&] { return last_dialog<GoExerciseQt>() == nullptr; });
    ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>()) << "Esc left the run";
    ASSERT_EQ(2, row_count(*window->get_session_view())) << "the abandoned run's row";

    clock.advance(15);
    ASSERT_EQ(WZErrC_ok, window->do_periodic_update());
    QCoreApplication::processEvents();
    ASSERT_EQ(1, row_count(*window->get_session_view())) << "the cycle took the abandoned row away";
    const int again = shown_run();
    ASSERT_GE(again, 0);
    EXPECT_EQ(again, keys_run(*list())) << "keys on " << keys_now();

    const int beeps = GoExerciseQt::beep_count();
    int triggered = 0;
    const std::unique_ptr<QObject> counting = count_actions(triggered);
    finish_by_keys();
    GoExerciseQt* run = last_dialog<GoExerciseQt>();
    ASSERT_NE(nullptr, run) << "Space started the run";
    expect_answered(*run, sevens_answers());
    EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged wrong";
    EXPECT_EQ(0, triggered) << "no key ran a shortcut of the main window";
    // The picture still covers its view as shown, not zoomed out to fit
    // whole ("0") nor in or out a step ("=", "-").
    const QTransform zoom = window->get_image_view()->transform();
    ASSERT_EQ(WZErrC_ok, window->display_image(picture));
    EXPECT_EQ(window->get_image_view()->transform(), zoom) << "the picture's zoom";
}

// A child clicks the exercise it wants: its name, its Time or Best cell,
// or the list's header, the picture or the count of runs left. The keys
// go to a row's button, which shows it: the clicked row's, or the first
// run still to do after a click that names no row. Space, Return or keypad
// Enter then starts that row's run (again, for a finished one), and the
// answers typed at once all reach it: none is judged wrong, none runs a
// shortcut of the window ("0" is Zoom Out All), and the picture keeps its
// zoom.
TEST_F(QueuedInput, AClickOnAnyPartOfTheListThenSpaceOrReturnStartsARun)
{
    add_tables({7});
    add_tables({3});
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    std::string first;
    ASSERT_EQ(WZErrC_ok, db->get_current_image(first));
    ASSERT_EQ(WZErrC_ok, window->display_image(first));
    settle();
    SessionViewQt* tree = window->get_session_view();
    ASSERT_EQ(2, row_count(*tree));

    struct Click
    {
        const char* name;
        int row; // whose button takes the keys; -1: the first run still to do
        std::function<void()> click;
    };
    QWidget* picture = window->get_image_view()->viewport();
    const Click clicks[] = {
        {"the first row's name", 0, [&] { system_click(*tree->viewport(), cell_point(0, 1)); }},
        {"the second row's Time cell", 1, [&] { system_click(*tree->viewport(), cell_point(1, 2)); }},
        {"the second row's Best cell", 1, [&] { system_click(*tree->viewport(), cell_point(1, 3)); }},
        {"the header", -1,
         [&] {
             const QHeaderView* header = tree->header();
             system_click(*header, QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                                          header->height() / 2));
         }},
        {"the picture beside the list", -1, [&] { system_click(*picture, QPoint(picture->width() - 20, 20)); }},
        {"the count of runs left", -1,
         [&] { system_click(*window->get_session_status(), window->get_session_status()->rect().center()); }},
    };
    const struct
    {
        const char* name;
        QKeyEvent press;
    } keys[] = {
        {"Space", QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ")},
        {"Return", QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r")},
        {"keypad Enter", QKeyEvent(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, "\r")},
    };
    for (const auto& key : keys)
        for (const Click& click : clicks) {
            SCOPED_TRACE(std::string(click.name) + ", then " + key.name);
            const int expected = click.row >= 0 ? tree->run_at(click.row) : home_shown_run();
            click.click();
            drain();
            expect_key_makes_a_run(expected, key.press, /*fitted=*/true);
        }
}

namespace {

// Answers each notification box that opens while it lives, once it shows:
// the first by `answer`, any later one by Esc, counted as a stray.
class OnNotificationBox
{
public:
    explicit OnNotificationBox(std::function<void(WZMessageBoxQt&)> answer)
        : m_answer(std::move(answer))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<WZMessageBoxQt*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible() || box == m_last)
                return;
            m_last = box;
            if (++boxes == 1) {
                m_answer(*box);
            } else {
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        m_poll.start(5);
    }
    int boxes = 0;

private:
    std::function<void(WZMessageBoxQt&)> m_answer;
    QPointer<WZMessageBoxQt> m_last;
    QTimer m_poll;
};

QPushButton* box_button(const WZMessageBoxQt& box, const char* label)
{
    for (QPushButton* button : box.form().button)
        if (button->text() == label && button->isVisible())
            return button;
    return nullptr;
}

} // namespace

// A parent clicks a reminder in the notification bar and closes its box
// (Esc, Cancel, Dismiss or Snooze), then hands over: the keys are home, on
// the first run still to do, not on the notification list. Space and the
// answers typed at once make a finished run, with no bell, no shortcut of
// the window and no second box.
TEST_F(QueuedInput, AfterANotificationsBoxClosesSpaceAndTheAnswersMakeARun)
{
    // The session began with a run at 07:00; each case's reminder, one
    // minute later than the one before, is due at 09:00.
    clock.set(at(2026, 12, 12, 7, 0, 0));
    start_sevens();
    complete_run(db->current_session()->get_go_no(0), 20);
    ASSERT_EQ(WZErrC_ok, window->update_display());
    clock.set(at(2026, 12, 12, 9, 0, 0));
    const std::string keys = keys_of(sevens_answers());
    const struct
    {
        const char* name;
        std::function<void(WZMessageBoxQt&)> close;
    } closes[] = {
        {"Esc",
         [](WZMessageBoxQt& box) { QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Escape); }},
        {"Cancel", [](WZMessageBoxQt& box) { QTest::mouseClick(box_button(box, "Cancel"), Qt::LeftButton); }},
        {"Dismiss", [](WZMessageBoxQt& box) { QTest::mouseClick(box_button(box, "Dismiss"), Qt::LeftButton); }},
        {"Snooze", [](WZMessageBoxQt& box) { QTest::mouseClick(box_button(box, "Snooze"), Qt::LeftButton); }},
    };
    int minute = 0;
    for (const auto& close : closes) {
        SCOPED_TRACE(close.name);
        db->edit_reminders().assign(1, WZDuration((8 * 60 + minute++) * 60L));
        ASSERT_EQ(WZErrC_ok, window->do_periodic_update());
        drain();
        WZTreeWidgetQt* notes = window->get_notify_bar()->get_tree();
        ASSERT_EQ(1, notes->topLevelItemCount());
        ASSERT_TRUE(notes->isVisible());

        const int beeps = GoExerciseQt::beep_count();
        int triggered = 0;
        const std::unique_ptr<QObject> counting = count_actions(triggered);
        OnNotificationBox box(close.close);
        system_click(*notes->viewport(), notes->visualItemRect(notes->topLevelItem(0)).center());
        drain();
        ASSERT_EQ(1, box.boxes) << "the click opened the box";
        ASSERT_EQ(nullptr, QApplication::activeModalWidget()) << "the box closed";
        const int home = home_shown_run();
        ASSERT_GE(home, 0);
        EXPECT_EQ(home, keys_run(*list())) << "keys on " << keys_now();

        queue_key(Qt::Key_Space, " ");
        queue_digits(keys);
        drain();
        end_slides();
        drain();
        EXPECT_EQ(1, box.boxes) << "no box opened again";
        GoExerciseQt* run = last_dialog<GoExerciseQt>();
        ASSERT_NE(nullptr, run) << "Space started a run";
        expect_answered(*run, sevens_answers());
        EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged wrong";
        EXPECT_EQ(0, triggered) << "no key ran a shortcut of the main window";
        run->close_pressed();
        settle();
        ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>());
    }
}

// The keys are never nowhere: through random steps of a child's session
// (rows focused, runs finished or left, update cycles, exercises added and
// retired in the list, undo, Preferences and About opened and closed, and
// clicks of a parent or a child on every part of the session list and the
// notification bar) the focus is always on a row's button, drawn, where
// Space starts a run and the answers reach it. It stays on its row while
// the row is there, and moves home when its control goes away: after a
// panel closes, and when the row is removed, to the first run still to do,
// else the first row's Again; after a dialog closes, back where it was. A
// click on a row's cell gives the keys to that row's button; a click on
// the header or a notification (its box closed any way) sends them home;
// a click on the picture or the count beside the list leaves them. The
// test works the expected button out from the rows as shown.
TEST_F(QueuedInput, TheKeysAreAlwaysOnARowAndGoHomeWhenTheirControlGoes)
{
    add_tables({7});
    add_tables({3});
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    settle();
    const int beeps = GoExerciseQt::beep_count();

    // The run whose row is expected to hold the keys; -1: the home row.
    int expected = -1;
    const auto home = [&] {
        const SessionViewQt& rows = *window->get_session_view();
        int again = -1;
        for (int i = 0; i < row_count(rows); ++i) {
            if (row_label(rows, i) == "Go")
                return rows.run_at(i);
            if (again < 0)
                again = rows.run_at(i);
        }
        return again;
    };
    const auto focused_run = [&] { return keys_run(*list()); };
    // The row's button where the keys are, or home when its row has gone.
    const auto kept_or_home = [&](int run) { expected = shown_run(run) >= 0 ? run : -1; };
    // A modal dialog opened from the window, closed by Esc once it shows.
    const auto modal_closed_by_escape = [&](const std::function<void()>& open) {
        bool seen = false;
        // The watch's timers go with it: a failure that leaves this call
        // early (or a dialog that never shows) leaves none to run later on
        // what this call held.
        QObject watch;
        std::function<void()> arm = [&] {
            QTimer::singleShot(10, &watch, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal == nullptr) {
                    arm();
                    return;
                }
                seen = true;
                QWidget* focus = QApplication::focusWidget();
                const QPointer<QWidget> open(modal);
                QTest::keyClick(focus != nullptr && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_Escape);
                // A button's Esc shows it pressed a moment first.
                if (!QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, 5000)) {
                    ADD_FAILURE() << "Esc closed " << describe(modal);
                    open->close();
                }
            });
        };
        arm();
        open();
        EXPECT_TRUE(seen) << "the dialog showed";
        settle();
    };

    // Space on the button with the keys: the run it opened, if any.
    const auto start_by_space = [&] {
        queue_key(Qt::Key_Space, " ");
        drain();
        end_slides();
        return QPointer<GoExerciseQt>(last_dialog<GoExerciseQt>());
    };

    struct Step
    {
        const char* name;
        std::function<void()> run;
    };
    std::mt19937 random(87);
    const auto any = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    int notesMade = 0;
    const Step steps[] = {
        {"Tab to a row",
         [&] {
             SessionViewQt* tree = window->get_session_view();
             ASSERT_GT(row_count(*tree), 0);
             expected = tree->run_at(any(row_count(*tree)));
             give_keys(*tree, expected);
         }},
        {"an update cycle",
         [&] {
             const int run = focused_run();
             clock.advance(15);
             ASSERT_EQ(WZErrC_ok, window->do_periodic_update());
             drain();
             kept_or_home(run);
         }},
        {"a run started by Space and left by Esc, or by its Close button",
         [&] {
             QPointer<GoExerciseQt> run = start_by_space();
             ASSERT_FALSE(run.isNull()) << "Space started a run";
             if (any(2) == 0) {
                 shortcut(QApplication::focusWidget(), Qt::Key_Escape, Qt::NoModifier,
                          [&] { return run.isNull() || !run->isVisible(); });
             } else {
                 QTest::mouseClick(run->close_button(), Qt::LeftButton);
                 settle();
             }
             expected = -1;
         }},
        {"a run started by Space, answered and closed by Return",
         [&] {
             QPointer<GoExerciseQt> run = start_by_space();
             ASSERT_FALSE(run.isNull()) << "Space started a run";
             const Go& go = *run->get_go();
             std::string keys;
             for (int i = 0; i < go.get_nquestions(); ++i)
                 keys += QString::number(go.get_question_no(i)->get_solution()).toStdString();
             queue_digits(keys);
             drain();
             ASSERT_TRUE(run->get_go()->is_complete());
             shortcut(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier,
                      [&] { return run.isNull() || !run->isVisible(); });
             expected = -1;
         }},
        {"the exercise list opened and closed without a change",
         [&] {
             ASSERT_NE(nullptr, open_list());
             close_list_by(any(2) == 0);
             expected = -1;
         }},
        {"an exercise added in the list",
         [&] {
             ExerciseListQt* list = open_list();
             ASSERT_NE(nullptr, list);
             if (active_exercises().size() < 4)
                 add_exercise_by_keys(*list, 2 + any(9));
             close_list_by(any(2) == 0);
             expected = -1;
         }},
        {"an exercise retired in the list",
         [&] {
             ExerciseListQt* list = open_list();
             ASSERT_NE(nullptr, list);
             if (active_exercises().size() > 1) {
                 WZTreeWidgetQt* exercises = list->exerciseList;
                 exercises->setCurrentItem(exercises->topLevelItem(any(exercises->topLevelItemCount())));
                 mathswindow::BoxAnswer answer("Yes");
                 QTest::mouseClick(button_with_tip(list, "Delete the selected exercise."), Qt::LeftButton);
                 QCoreApplication::processEvents();
                 EXPECT_TRUE(answer.seen);
             }
             close_list_by(any(2) == 0);
             expected = -1;
         }},
        {"Undo",
         [&] {
             const int run = focused_run();
             window->undo_selected();
             drain();
             kept_or_home(run);
         }},
        {"Preferences opened and closed by Esc",
         [&] {
             const int run = focused_run();
             modal_closed_by_escape([&] { window->preferences_selected(); });
             kept_or_home(run);
         }},
        {"About opened and closed by Esc",
         [&] {
             const int run = focused_run();
             modal_closed_by_escape([&] { window->about_selected(); });
             kept_or_home(run);
         }},
        {"a click on a row's name, Time or Best cell",
         [&] {
             SessionViewQt* tree = window->get_session_view();
             const int row = any(row_count(*tree));
             system_click(*tree->viewport(), cell_point(row, 1 + any(3)));
             drain();
             expected = tree->run_at(row);
         }},
        {"a click on the list's header",
         [&] {
             const QHeaderView* header = window->get_session_view()->header();
             const int column = any(4);
             system_click(*header, QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                          header->height() / 2));
             drain();
             expected = -1;
         }},
        {"a click on the picture or the count of runs left",
         [&] {
             const int run = focused_run();
             QWidget* picture = window->get_image_view()->viewport();
             if (any(2) == 0)
                 system_click(*picture, QPoint(picture->width() - 20, picture->height() - 20));
             else
                 system_click(*window->get_session_status(), window->get_session_status()->rect().center());
             drain();
             kept_or_home(run);
         }},
        {"a notification clicked and its box closed by Esc, Cancel, Dismiss or Snooze",
         [&] {
             WZTreeWidgetQt* notes = window->get_notify_bar()->get_tree();
             if (notes->topLevelItemCount() == 0) {
                 // Notes are listed as notifications.
                 ASSERT_EQ(WZErrC_ok, db->add_note("Note " + std::to_string(++notesMade)));
                 clock.advance(15);
                 ASSERT_EQ(WZErrC_ok, window->do_periodic_update());
                 drain();
             }
             ASSERT_GE(notes->topLevelItemCount(), 1);
             ASSERT_TRUE(notes->isVisible());
             const char* const answers[] = {"Escape", "Cancel", "Dismiss", "Snooze"};
             const std::string answer = answers[any(4)];
             SCOPED_TRACE(answer);
             OnNotificationBox box([&](WZMessageBoxQt& shown) {
                 if (answer == "Escape")
                     QTest::keyClick(shown.focusWidget() != nullptr ? shown.focusWidget() : &shown, Qt::Key_Escape);
                 else
                     QTest::mouseClick(box_button(shown, answer.c_str()), Qt::LeftButton);
             });
             system_click(*notes->viewport(), notes->visualItemRect(notes->topLevelItem(0)).center());
             drain();
             EXPECT_EQ(1, box.boxes) << "the click opened the box";
             expected = -1;
         }},
    };
    for (int i = 0; i < 70; ++i) {
        const Step& step = steps[any(static_cast<int>(std::size(steps)))];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.name);
        ASSERT_NO_FATAL_FAILURE(step.run());
        ASSERT_EQ(nullptr, manager()->get_last_dialog()) << "every panel closed";
        EXPECT_TRUE(window->isActiveWindow()) << "the window is in front";
        const int button = expected >= 0 ? shown_run(expected) : home();
        ASSERT_GE(button, 0) << "the session has rows";
        ASSERT_EQ(button, keys_run(*list())) << "expected the row of run " << button << ", keys on " << keys_now();
        EXPECT_TRUE(draws_focus(*list())) << "the button shows the focus";
        expected = button;
    }
    EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged wrong";
}

namespace {

// Escapes every modal window and pop-up that shows while it lives, once it
// shows: a click on a place the test does not name may open one.
class EscapeWhatOpens
{
public:
    EscapeWhatOpens()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* front = QApplication::activePopupWidget();
            if (front == nullptr)
                front = QApplication::activeModalWidget();
            if (front == nullptr || !front->isVisible())
                return;
            ++escaped;
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr && front->isAncestorOf(focus) ? focus : front, Qt::Key_Escape);
        });
        m_poll.start(5);
    }
    int escaped = 0;

private:
    QTimer m_poll;
};

// A child's keys after a click of a parent or a child on the main window's
// own controls, checked as the child meets them: Space and the answers of
// the exercise typed at once make a run.
class KeysAfterClicks : public QueuedInput
{
protected:
    // The run the window's rule gives the keys to, worked out from the
    // session: its first run still to do, else its first run.
    int home_run() const
    {
        const Session* session = db->current_session();
        if (session == nullptr || session->get_ngos() == 0)
            return -1;
        for (int i = 0; i < session->get_ngos(); ++i)
            if (const Go* go = db->get_go_id(session->get_go_no(i)); go != nullptr && !go->is_complete())
                return go->get_id();
        return session->get_go_no(0);
    }
    // The strip button of the main window with the tool tip.
    QPushButton* tool(const char* tip) const { return button_with_tip(window.get(), tip); }
    QPushButton* zoom_in() const { return tool("Zoom the background image in."); }
    // Two exercises, and two notes listed as notifications, so that the
    // notes bar shows its expand button.
    void start_two_runs_and_two_notes()
    {
        add_tables({7});
        add_tables({3});
        ASSERT_EQ(WZErrC_ok, db->start());
        ASSERT_EQ(WZErrC_ok, db->add_note("Buy more paper"));
        ASSERT_EQ(WZErrC_ok, db->add_note("Practise the threes"));
        clock.advance(15);
        ASSERT_EQ(WZErrC_ok, window->do_periodic_update());
        std::string picture;
        ASSERT_EQ(WZErrC_ok, db->get_current_image(picture));
        ASSERT_EQ(WZErrC_ok, window->display_image(picture));
        settle();
        ASSERT_EQ(2, row_count(*window->get_session_view()));
        ASSERT_GE(window->get_notify_bar()->get_tree()->topLevelItemCount(), 2);
        ASSERT_TRUE(window->get_notify_bar()->expandButton->isVisible());
    }
    // A click on the list's header, in the middle of a column.
    void click_header(int column)
    {
        const QHeaderView* header = window->get_session_view()->header();
        system_click(*header->viewport(),
                     QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->viewport()->height() / 2));
        drain();
    }
    // A point of the notes list's frame line: on the list, not on its rows'
    // viewport nor on a scroll bar.
    QPoint frame_line_point() const
    {
        WZTreeWidgetQt* notes = window->get_notify_bar()->get_tree();
        const QPoint point(notes->width() / 2, notes->height() - 1);
        EXPECT_EQ(nullptr, notes->childAt(point)) << "the frame line";
        return point;
    }
};

} // namespace

// A click on each of the window's tool buttons (zoom in, zoom out, zoom
// out all, the notes bar's expand, the utility menu and then Esc) does its
// job and leaves the keys home: Space and the answers make a run, every
// time. The same after the keys were sent to a zoom button by Tab and then
// home by a click on the list's header (whose presses arrive at its
// viewport). A click on the notes list's one-pixel frame line takes no keys
// either.
TEST_F(KeysAfterClicks, AClickOnAToolButtonOrTheNotesFrameLeavesTheKeysWhereSpaceStartsARun)
{
    start_two_runs_and_two_notes();
    const struct
    {
        const char* name;
        std::function<void()> click;
    } clicks[] = {
        {"zoom in", [&] { system_click(*zoom_in(), zoom_in()->rect().center()); }},
        {"zoom out",
         [&] {
             QPushButton* button = tool("Zoom the background image out.");
             system_click(*button, button->rect().center());
         }},
        {"zoom out all",
         [&] {
             QPushButton* button = tool("Zoom the background image all the way out.");
             system_click(*button, button->rect().center());
         }},
        {"the notes bar's expand",
         [&] {
             QPushButton* button = window->get_notify_bar()->expandButton;
             system_click(*button, button->rect().center());
         }},
        {"the utility menu, then Esc",
         [&] {
             EscapeWhatOpens escape;
             QPushButton* button = tool("The Wazelo Maths utility menu.");
             system_click(*button, button->rect().center());
             settle();
             EXPECT_EQ(1, escape.escaped) << "the menu opened";
         }},
        {"the notes list's frame line",
         [&] { system_click(*window->get_notify_bar()->get_tree(), frame_line_point()); }},
    };
    for (bool fromZoom : {false, true})
        for (const auto& click : clicks) {
            SCOPED_TRACE(std::string(click.name) + (fromZoom ? ", after the keys went to a zoom button" : ""));
            if (fromZoom) {
                // The keys go to a zoom button by the user's own Tab, then a
                // click on the header sends them home.
                ASSERT_NE(nullptr, tab_to([&](QWidget* w) { return w == zoom_in(); }));
                click_header(1);
                EXPECT_EQ(home_run(), keys_run(*list())) << "the header sent the keys home, keys on " << keys_now();
            }
            click.click();
            drain();
            settle();
            expect_space_makes_a_run(shown_run(home_run()), "after the click");
        }
}

// A seeded random walk of a parent's and a child's clicks on the main
// window: at random points of its central area (what they open is closed
// again with Esc, a run started by a click is left), on a row's cells, the
// header, the tool buttons, the notes list's frame line, between update
// cycles and the user's own Tab. After every step not preceded by that Tab
// the probe a child makes: Space and the answers typed at once make a run
// of the row the test expects (the clicked row after a click on its cells,
// home after anything else that moved the keys).
TEST_F(KeysAfterClicks, ARandomWalkOfClicksLeavesEveryProbeARun)
{
    start_two_runs_and_two_notes();
    std::mt19937 random(100);
    const auto any = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    SessionViewQt* tree = window->get_session_view();
    // The run whose row holds the keys by the model; -1: home; -2: the keys
    // went by the user's own Tab (no probe).
    int expected = -1;
    const auto focused_run = [&] { return keys_run(*tree); };
    // A click that names no row keeps the keys on a row's button, and sends
    // them home from anywhere else.
    const auto kept_or_home = [&] { return focused_run(); };
    struct Step
    {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"a click at a random point",
         [&] {
             QWidget* area = window->centralWidget();
             const QPoint point(any(area->width()), any(area->height()));
             const auto inside = [&](const QWidget* w) {
                 return w->isVisible() && w->rect().contains(w->mapFrom(area, point));
             };
             const int before = kept_or_home();
             EscapeWhatOpens escape;
             system_click(*area, point);
             drain();
             settle();
             if (WZDialogQt* panel = manager()->get_last_dialog()) {
                 // A run started by a click on its Go, or the exercise list
                 // opened by its button: left again.
                 if (auto* run = dynamic_cast<GoExerciseQt*>(panel))
                     run->close_pressed();
                 else
                     QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                 settle();
                 expected = -1;
                 return;
             }
             if (auto* tour = window->findChild<WZPageIntroQt*>(); tour != nullptr && tour->isVisible()) {
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                 settle();
                 expected = before;
                 return;
             }
             const QWidget* rows = tree->viewport();
             if (inside(rows)) {
                 const QModelIndex row = tree->indexAt(rows->mapFrom(area, point));
                 expected = row.isValid() ? tree->run_at(row.row()) : -1;
             } else if (inside(tree->header()->viewport())
                        || inside(window->get_notify_bar()->get_tree()->viewport())) {
                 expected = -1;
             } else {
                 expected = before;
             }
         }},
        {"a click on a row's name, Time or Best cell",
         [&] {
             const int row = any(std::min(row_count(*tree), 3));
             system_click(*tree->viewport(), cell_point(row, 1 + any(3)));
             drain();
             expected = tree->run_at(row);
         }},
        {"a click on the list's header",
         [&] {
             click_header(any(4));
             expected = -1;
         }},
        {"a click on a zoom button",
         [&] {
             const char* const tips[] = {"Zoom the background image in.", "Zoom the background image out.",
                                         "Zoom the background image all the way out."};
             QPushButton* button = tool(tips[any(3)]);
             const int before = kept_or_home();
             system_click(*button, button->rect().center());
             drain();
             expected = before;
         }},
        {"a click on the notes bar's expand",
         [&] {
             QPushButton* button = window->get_notify_bar()->expandButton;
             const int before = kept_or_home();
             system_click(*button, button->rect().center());
             drain();
             expected = before;
         }},
        {"a click on the notes list's frame line",
         [&] {
             const int before = kept_or_home();
             system_click(*window->get_notify_bar()->get_tree(), frame_line_point());
             drain();
             expected = before;
         }},
        {"an update cycle",
         [&] {
             const int before = expected == -2 ? -2 : kept_or_home();
             clock.advance(15);
             ASSERT_EQ(WZErrC_ok, window->do_periodic_update());
             drain();
             expected = before >= 0 && shown_run(before) < 0 ? -1 : before;
         }},
        {"the user's own Tab",
         [&] {
             QWidget* focus = QApplication::focusWidget();
             QTest::keyClick(focus != nullptr ? focus : window.get(), Qt::Key_Tab);
             drain();
             expected = -2;
         }},
    };
    int probes = 0;
    for (int i = 0; i < 120; ++i) {
        const Step& step = steps[any(static_cast<int>(std::size(steps)))];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.name);
        ASSERT_NO_FATAL_FAILURE(step.run());
        ASSERT_EQ(nullptr, manager()->get_last_dialog()) << "every panel closed";
        if (expected == -2)
            continue;
        ++probes;
        ASSERT_NO_FATAL_FAILURE(
            expect_space_makes_a_run(shown_run(expected >= 0 ? expected : home_run()), "the probe"));
        expected = -1;
        // A finished session starts anew, as the next day's would.
        if (db->get_remaining_exercises() == 0) {
            ASSERT_EQ(WZErrC_ok, db->start());
            ASSERT_EQ(WZErrC_ok, window->update_display());
            settle();
        }
    }
    EXPECT_GE(probes, 60) << "most steps were probed";
}

// Space held down on Go while a refresh makes the rows anew (another run
// added meanwhile): the run's Go stays down and the keys on its row, so the
// release starts the run, and the answers typed after it reach the run and
// no shortcut of the window.
TEST_F(QueuedInput, SpaceHeldWhileTheRowsAreMadeAnewStillStartsTheRun)
{
    const int sevens = add_tables({7});
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    settle();
    const int runId = shown_run();
    ASSERT_GE(runId, 0);
    give_keys(*list(), runId);
    int triggered = 0;
    const std::unique_ptr<QObject> counting = count_actions(triggered);
    queue(new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    drain();
    ASSERT_EQ(runId, list()->pressed_run()) << "Space holds the row's button down";
    int resets = 0;
    QObject::connect(list()->model(), &QAbstractItemModel::modelReset, list(), [&resets] { ++resets; });

    int other = -1;
    ASSERT_EQ(WZErrC_ok, db->add_go(sevens, other));
    complete_run(other, 20);
    ASSERT_EQ(WZErrC_ok, window->update_display());
    ASSERT_EQ(1, resets) << "the rows were made anew";
    EXPECT_EQ(runId, list()->pressed_run()) << "the run's button is still down";
    EXPECT_EQ(runId, keys_run(*list())) << "the keys stay on the run's row";
    queue(new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
    queue_digits(keys_of(sevens_answers()));
    drain();
    end_slides();
    drain();
    GoExerciseQt* run = last_dialog<GoExerciseQt>();
    ASSERT_NE(nullptr, run) << "the release started the run";
    EXPECT_EQ(runId, run->get_go()->get_id());
    expect_answered(*run, sevens_answers());
    EXPECT_EQ(0, triggered) << "no key ran a shortcut of the main window";
}

namespace {

// What the session list's model tells its views while this lives: resets,
// rows inserted, removed or moved, and the rows told changed.
class RowsTold : public QObject
{
public:
    explicit RowsTold(const QAbstractItemModel& model)
    {
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { ++resets; });
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(&model, signal, this, [this] { ++moved; });
        connect(&model, &QAbstractItemModel::rowsMoved, this, [this] { ++moved; });
        connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
            for (int row = from.row(); row <= to.row(); ++row)
                changed.insert(row);
        });
    }
    int resets = 0;
    int moved = 0;
    std::set<int> changed;
};

// The clock of the window's passes (WZWindowHoldQt) moved a pass on at each
// look, for the life of the guard: a long step lets the events through at
// every unit of it.
class PassAtEveryLook
{
public:
    // `atLook` runs at each look, before the events are let through.
    explicit PassAtEveryLook(std::function<void()> atLook = nullptr)
        : m_previous(WZWindowHoldQt::set_time_source(&look))
    {
        s_atLook = std::move(atLook);
    }
    ~PassAtEveryLook()
    {
        WZWindowHoldQt::set_time_source(m_previous);
        s_atLook = nullptr;
    }
    PassAtEveryLook(const PassAtEveryLook&) = delete;
    PassAtEveryLook& operator=(const PassAtEveryLook&) = delete;

private:
    static long long look()
    {
        if (s_atLook)
            s_atLook();
        return s_now += WZWindowHoldQt::C_PassMs;
    }
    static inline long long s_now = 0;
    static inline std::function<void()> s_atLook;
    WZWindowHoldQt::TimeSource m_previous;
};

// Counts the clicks and keys that reach a widget of the window (after every
// filter installed before it has passed them) while it lives.
class InputReached : public QObject
{
public:
    explicit InputReached(const QWidget& window)
        : m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputReached() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool input = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress;
        if (input && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &m_window)
            ++reached;
        return false;
    }
    int reached = 0;

private:
    const QWidget& m_window;
};

} // namespace

// A session of thousands of runs is shown in one step of the window's own
// loop: it filled the list a row at a time, letting the program's events
// through between rows (a nested loop) and keeping the input made
// meanwhile to replay it after. Now an event posted before the refresh
// (a timer of no wait, a queued call) is delivered only after it, never
// from inside it, and no click or key reaches a widget during it; the
// status counts the new runs at once. The keys typed to the list right
// after it, Space on the row that has the keys and then the answers,
// start that row's run (the first run still to do, worked out from the
// session) and every answer reaches it, with no shortcut of the window.
TEST_F(QueuedInput, ARefreshOfThousandsOfRowsRunsNoNestedLoopAndTheKeysAfterItAct)
{
    start_sevens();
    complete_run(shown_run(), 12);
    ASSERT_EQ(WZErrC_ok, window->update_display());
    settle();
    ASSERT_EQ("\n    Finished", status());
    ASSERT_GE(keys_run(*list()), 0) << "the keys are on the finished run's row";
    const int runs = 5000;
    for (int i = 1; i < runs; ++i)
        add_tables({1 + i % 12});
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(runs, db->get_remaining_exercises());
    // The first run still to do, from the session itself: the keys go
    // there once the finished run's row has gone.
    const Session* session = db->current_session();
    ASSERT_NE(nullptr, session);
    std::string expected;
    for (int i = 0; i < session->get_ngos() && expected.empty(); ++i)
        if (const Go* go = db->get_go_id(session->get_go_no(i)); go != nullptr && !go->is_complete())
            expected = db->get_exercise_id(go->get_exercise())->get_name();
    ASSERT_FALSE(expected.empty());

    int triggered = 0;
    const std::unique_ptr<QObject> counting = count_actions(triggered);
    const int beeps = GoExerciseQt::beep_count();
    RunWatch watch;
    // Posted before the refresh, each counted where it is delivered.
    bool refreshing = false;
    int during = 0;
    int after = 0;
    const auto count = [&] { ++(refreshing ? during : after); };
    QTimer::singleShot(0, window.get(), count);
    QMetaObject::invokeMethod(window.get(), count, Qt::QueuedConnection);
    queue_key(Qt::Key_Space, " ");
    queue_digits(keys_of(table_answers(expected)));
    {
        const auto input = std::make_unique<InputReached>(*window);
        // However the window's passes are timed: a pass at every look.
        const PassAtEveryLook passes;
        refreshing = true;
        ASSERT_EQ(WZErrC_ok, window->update_display());
        refreshing = false;
        EXPECT_EQ(0, input->reached) << "a click or key reached the window during the refresh";
    }
    EXPECT_EQ(0, during) << "an event posted before the refresh was delivered during it";
    EXPECT_EQ(runs, row_count(*list()));
    EXPECT_EQ("\n    " + std::to_string(runs) + " Exercises to go", status());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());

    drain();
    end_slides();
    drain();
    EXPECT_EQ(2, after) << "each event posted before was delivered once, after the refresh";
    EXPECT_EQ(1, watch.opened) << "the Space typed after the refresh started a run";
    GoExerciseQt* run = last_dialog<GoExerciseQt>();
    ASSERT_NE(nullptr, run);
    ASSERT_NE(nullptr, run->get_go());
    const Exercise* practised = db->get_exercise_id(run->get_go()->get_exercise());
    ASSERT_NE(nullptr, practised);
    EXPECT_EQ(expected, practised->get_name()) << "the run of the row with the keys";
    expect_answered(*run, table_answers(expected));
    EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged wrong";
    EXPECT_EQ(0, triggered) << "no shortcut of the window ran";
}

// The session's runs are reordered (a run taken out and put back at the
// end, as on another device): the refresh resets the rows, and a click on
// row k's button starts the run the session now has at k, worked out from
// the session, not from the list.
TEST_F(QueuedInput, AClickOnARowsButtonAfterTheRowsWereReorderedStartsThatRowsRun)
{
    add_tables({7});
    add_tables({3});
    add_tables({5});
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    settle();
    ASSERT_EQ(3, row_count(*list()));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        Session* session = db->current_session();
        ASSERT_NE(nullptr, session);
        const int moved = session->get_go_no(0);
        session->remove_go(moved);
        ASSERT_EQ(WZErrC_ok, session->add_go(moved));
        const int expected = session->get_go_no(k);
        const RowsTold told(*list()->model());
        ASSERT_EQ(WZErrC_ok, window->update_display());
        settle();
        EXPECT_EQ(1, told.resets + told.moved) << "the rows were reordered";
        RunWatch runs;
        system_click(*list()->viewport(), button_point(*list(), k));
        drain();
        end_slides();
        GoExerciseQt* run = last_dialog<GoExerciseQt>();
        ASSERT_NE(nullptr, run) << "the click started a run";
        EXPECT_EQ(1, runs.opened);
        ASSERT_NE(nullptr, run->get_go());
        EXPECT_EQ(expected, run->get_go()->get_id()) << "the run at row " << k;
        run->close_pressed();
        settle();
        ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>());
    }
}

namespace {

// How the keys of a run reached the window.
enum class Came {
    KeptDuringAStep,      // typed during a step of the window, handed over once it ended
    QueuedWhileBusy,      // typed while the program was busy, handled at once
    AsTyped,              // handled as typed
    AsTypedWithoutStamps, // handled as typed, with no timestamp of their own
};

// Space on Go and the answers of the 7 times tables, typed by a child at a
// key every 100 ms, reaching the window as `GetParam()` says.
class TypedRun : public QueuedInput, public ::testing::WithParamInterface<Came>
{
protected:
    struct Key
    {
        Qt::Key key;
        QString text;
    };
    static std::vector<Key> keys()
    {
        std::vector<Key> typed = {{Qt::Key_Space, " "}};
        for (char digit : keys_of(sevens_answers()))
            typed.push_back({static_cast<Qt::Key>(Qt::Key_0 + (digit - '0')), QString(QChar::fromLatin1(digit))});
        return typed;
    }
    // The window system's milliseconds of the key's press (or release, 50
    // ms after); 0 when the keys have none.
    unsigned long stamp_of(size_t index, bool release) const
    {
        if (GetParam() == Came::AsTypedWithoutStamps)
            return 0;
        return C_FirstStamp + C_KeyMs * index + (release ? C_KeyMs / 2 : 0);
    }
    // The key pressed and released as typed, the clock moving on with the
    // child; typed, as the window system hands it over, else queued.
    void type_key(size_t index, bool typed)
    {
        const Key key = keys()[index];
        for (bool release : {false, true}) {
            const QEvent::Type type = release ? QEvent::KeyRelease : QEvent::KeyPress;
            if (typed) {
                QKeyEvent event(type, key.key, Qt::NoModifier, key.text);
                guitest::hand_over(*window->windowHandle(), event, stamp_of(index, release));
            } else {
                auto* event = new QKeyEvent(type, key.key, Qt::NoModifier, key.text);
                event->setTimestamp(stamp_of(index, release));
                queue(event);
            }
            if (GetParam() != Came::QueuedWhileBusy)
                clock.advance(0, C_KeyMs / 2 * 1000);
        }
    }

    static const unsigned long C_FirstStamp = 5'000'000;
    static const unsigned long C_KeyMs = 100;
};

} // namespace

// A run typed during a step of the window (the session list filled) was
// handed over in one burst once the step was over, and timed by the
// burst: "Finished in 0.0 seconds", stored as a few milliseconds and the
// exercise's best for good. So too a run typed while the program was busy.
// Its time is now the span the child typed it in, worked out here from the
// keys' own timestamps: from the first judged answer's key (7) to the last
// one's (the 4 of 84); keys without a timestamp take the moments they are
// handled, here as typed.
TEST_P(TypedRun, ARunTakesTheTimeItsAnswersWereTypedIn)
{
    start_sevens();
    const int go = shown_run();
    ASSERT_GE(go, 0);
    give_keys(*list(), go);
    const size_t count = keys().size();
    const double typedSeconds = static_cast<double>(C_KeyMs * (count - 2)) / 1000;
    switch (GetParam()) {
    case Came::KeptDuringAStep: {
        {
            const PassAtEveryLook passes;
            WZWindowHoldQt hold(*window);
            for (size_t index = 0; index < count; ++index) {
                QMetaObject::invokeMethod(
                    window.get(), [this, index] { type_key(index, true); }, Qt::QueuedConnection);
                ASSERT_TRUE(hold.go_on());
            }
            ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>()) << "the keys were kept";
        }
        // The step ends well after the last key.
        clock.advance(5);
        drain();
        end_slides();
        drain();
        break;
    }
    case Came::QueuedWhileBusy:
        clock.advance(static_cast<long>(C_KeyMs * count / 1000) + 5);
        for (size_t index = 0; index < count; ++index)
            type_key(index, false);
        drain();
        end_slides();
        drain();
        break;
    case Came::AsTyped:
    case Came::AsTypedWithoutStamps:
        for (size_t index = 0; index < count; ++index) {
            type_key(index, true);
            drain();
            if (index == 0)
                end_slides();
        }
        break;
    }
    GoExerciseQt* run = last_dialog<GoExerciseQt>();
    ASSERT_NE(nullptr, run);
    ASSERT_NE(nullptr, run->get_go());
    expect_answered(*run, sevens_answers());
    const Go& done = *run->get_go();
    const double stored = (done.get_time().get_end() - done.get_time().get_start()).get_as_dseconds();
    EXPECT_NEAR(typedSeconds, stored, typedSeconds * 0.02);
    char finished[64];
    std::snprintf(finished, sizeof finished, "\n    Finished in %.1f seconds.", typedSeconds);
    EXPECT_EQ(finished, run->statusField->toPlainText().toStdString());
    const int exercise = done.get_exercise();
    run->close_pressed();
    settle();
    EXPECT_NEAR(typedSeconds, db->get_best_time(exercise, -1).get_as_dseconds(), typedSeconds * 0.02)
        << "the exercise's best";
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedRun,
                         ::testing::Values(Came::KeptDuringAStep, Came::QueuedWhileBusy, Came::AsTyped,
                                           Came::AsTypedWithoutStamps),
                         [](const ::testing::TestParamInfo<Came>& info) {
                             switch (info.param) {
                             case Came::KeptDuringAStep:
                                 return "KeptDuringAStep";
                             case Came::QueuedWhileBusy:
                                 return "QueuedWhileBusy";
                             case Came::AsTyped:
                                 return "AsTyped";
                             case Came::AsTypedWithoutStamps:
                                 return "AsTypedWithoutStamps";
                             }
                             return "";
                         });

namespace {

// A session of many runs, one row each, shown.
class ManyRows : public QueuedInput, public ::testing::WithParamInterface<int>
{
protected:
    void make_session(int runs)
    {
        for (int i = 0; i < runs; ++i)
            add_tables({1 + i % 12});
        ASSERT_EQ(WZErrC_ok, db->start());
        ASSERT_EQ(runs, db->get_remaining_exercises());
        ASSERT_EQ(WZErrC_ok, window->update_display());
        settle();
        ASSERT_EQ(runs, row_count(*window->get_session_view()));
    }
};

} // namespace

// A run is open over a session of many rows. Its time moves with every
// answer, and every update cycle made the whole list behind the run anew,
// letting the program's events through between its rows: a digit typed
// then was lost and the answer judged wrong. Each digit of every answer is
// posted to the run's answer field as a cycle ends (update_display, however
// the window's passes are timed): every digit reaches
// the run, every answer is right at the first try, no bell, no shortcut of
// the window. Once the run closes the list shows what a window made now on
// the document shows.
TEST_P(ManyRows, DigitsTypedIntoARunAsTheCycleEndsAllReachIt)
{
    make_session(GetParam());
    const int go = shown_run();
    ASSERT_GE(go, 0);
    const std::vector<std::string> answers = table_answers(row_exercise(go));
    give_keys(*list(), go);
    queue_key(Qt::Key_Space, " ");
    drain();
    end_slides();
    GoExerciseQt* run = last_dialog<GoExerciseQt>();
    ASSERT_NE(nullptr, run) << "Space started the run";
    const int beeps = GoExerciseQt::beep_count();
    int triggered = 0;
    const std::unique_ptr<QObject> counting = count_actions(triggered);
    for (const char digit : keys_of(answers)) {
        QWidget* field = QApplication::focusWidget();
        ASSERT_NE(nullptr, field);
        ASSERT_TRUE(run->isAncestorOf(field)) << "the keys are in the run: " << describe(field);
        const auto key = static_cast<Qt::Key>(Qt::Key_0 + (digit - '0'));
        const QString text(QChar::fromLatin1(digit));
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        clock.advance(1);
        {
            const PassAtEveryLook passes;
            ASSERT_EQ(WZErrC_ok, window->update_display());
        }
        drain();
    }
    expect_answered(*run, answers);
    EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged wrong";
    EXPECT_EQ(0, triggered) << "no key ran a shortcut of the main window";
    run->close_pressed();
    settle();
    EXPECT_EQ(rows(), fresh_rows());
}

// A refresh whose runs are the same made every row anew: now the rows
// stay, the keys on the row that had them, and only the row that changed
// is told: a run finished reads Again with its time, and a new best marks
// it. A run added resets the rows, the keys still on their run's row. Each
// time the list shows what a window made now on the document shows.
TEST_P(ManyRows, ARefreshOfTheSameRunsChangesOnlyTheirCells)
{
    make_session(GetParam());
    SessionViewQt* tree = window->get_session_view();
    const int keys = tree->run_at(1);
    give_keys(*tree, keys);
    const int finished = tree->run_at(0);
    const std::vector<std::string> before = rows();
    complete_run(finished, 12);
    auto told = std::make_unique<RowsTold>(*tree->model());
    {
        const PassAtEveryLook passes;
        ASSERT_EQ(WZErrC_ok, window->update_display());
    }
    std::vector<std::string> after = rows();
    EXPECT_EQ(0, told->resets) << "the rows stay";
    EXPECT_EQ(0, told->moved);
    EXPECT_EQ(std::set<int>{0}, told->changed) << "only the finished run's row is told";
    EXPECT_EQ(keys, keys_run(*tree)) << "the keys stay, not on " << keys_now();
    EXPECT_EQ(std::vector<std::string>(before.begin() + 1, before.end()),
              std::vector<std::string>(after.begin() + 1, after.end()))
        << "the other rows as they were";
    EXPECT_EQ(after, fresh_rows());
    EXPECT_EQ(0, after.front().rfind("Again | ", 0)) << after.front();

    int added = -1;
    ASSERT_EQ(WZErrC_ok, db->add_go(db->get_go_id(finished)->get_exercise(), added));
    told = std::make_unique<RowsTold>(*tree->model());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    settle();
    EXPECT_EQ(GetParam() + 1, row_count(*tree));
    EXPECT_EQ(1, told->resets + told->moved) << "the rows were made anew";
    EXPECT_EQ(keys, keys_run(*tree)) << "the keys stay on their run, not on " << keys_now();
    EXPECT_EQ(rows(), fresh_rows());
}

INSTANTIATE_TEST_SUITE_P(Rows, ManyRows, ::testing::Values(20, 50, 200));

namespace {

// Whether the row's button lies whole inside every widget it is drawn in, up
// to the window: what the child can see of it, told by the geometry.
bool button_in_view(const SessionViewQt& view, int row, const QWidget& window)
{
    QRect rect = view.button_rect(row);
    if (rect.isEmpty() || !view.isVisible())
        return false;
    for (const QWidget* widget = view.viewport(); widget != nullptr; widget = widget->parentWidget()) {
        if (!widget->rect().contains(rect))
            return false;
        if (widget == &window)
            return true;
        rect.translate(widget->pos());
    }
    return false;
}

// A session of many runs in a window too small for its list.
class SmallWindow : public QueuedInput
{
protected:
    void make_session(int runs, const QSize& size)
    {
        for (int i = 0; i < runs; ++i)
            add_tables({1 + i % 12});
        ASSERT_EQ(WZErrC_ok, db->start());
        ASSERT_EQ(WZErrC_ok, window->update_display());
        window->resize(size);
        settle();
        window->focus_home();
        settle();
        ASSERT_EQ(runs, row_count(*list()));
    }
    // The row with the keys is shown whole, and it is the one row shown
    // selected.
    void expect_frame_in_view(const std::string& when)
    {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        const SessionViewQt& view = *list();
        const int framed = view.currentIndex().row();
        ASSERT_GE(keys_run(view), 0) << "the list has the keys, not " << keys_now();
        EXPECT_TRUE(button_in_view(view, framed, *window)) << "row " << framed << " is framed out of sight";
        const QModelIndexList selected = view.selectionModel()->selectedRows();
        ASSERT_EQ(1, selected.size()) << "one row shown selected";
        EXPECT_EQ(framed, selected.front().row()) << "the selected row is the framed one";
    }
    // Turns the mouse wheel over the list by the notches (up when positive).
    void wheel(int notches)
    {
        QWidget* rows = list()->viewport();
        const QPointF at = rows->rect().center();
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent event(at, rows->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(rows, &event);
        }
        QCoreApplication::processEvents();
    }
    // Space on the framed row: the run it opened is that row's.
    void expect_space_starts_the_framed_row()
    {
        const int framed = keys_run(*list());
        ASSERT_GE(framed, 0);
        ASSERT_TRUE(button_in_view(*list(), run_row(*list(), framed), *window));
        queue_key(Qt::Key_Space, " ");
        drain();
        end_slides();
        GoExerciseQt* run = last_dialog<GoExerciseQt>();
        ASSERT_NE(nullptr, run);
        ASSERT_NE(nullptr, run->get_go());
        EXPECT_EQ(framed, run->get_go()->get_id()) << "the run of the row on screen";
        run->close_pressed();
        settle();
        ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>());
    }

    // The keys move the frame over the whole list, a run opens and closes,
    // the window shrinks and the wheel scrolls the rows: the framed row is
    // shown whole every time, and Space starts it.
    void expect_frame_always_in_view(int runs, const QSize& size)
    {
        ASSERT_NO_FATAL_FAILURE(make_session(runs, size));
        SessionViewQt& view = *list();
        const int last = runs - 1;
        ASSERT_FALSE(button_in_view(view, last, *window)) << "the list is taller than the window shows";
        expect_frame_in_view("at the start");

        const struct
        {
            const char* name;
            Qt::Key key;
            int row; // the row framed after, -1 any
        } moves[] = {
            {"End", Qt::Key_End, last},          {"Page Up", Qt::Key_PageUp, -1}, {"Home", Qt::Key_Home, 0},
            {"Page Down", Qt::Key_PageDown, -1}, {"Up", Qt::Key_Up, -1},          {"End again", Qt::Key_End, last},
        };
        for (const auto& move : moves) {
            queue_key(move.key, QString());
            drain();
            if (move.row >= 0)
                EXPECT_EQ(view.run_at(move.row), keys_run(view)) << move.name;
            expect_frame_in_view(move.name);
        }
        expect_space_starts_the_framed_row();
        expect_frame_in_view("after the run closed");
        EXPECT_EQ(view.run_at(last), keys_run(view)) << "the run left to do keeps the keys";

        window->resize(size.width(), size.height() * 3 / 4);
        settle();
        expect_frame_in_view("in a smaller window");

        // The wheel takes the framed row out of sight: the frame comes along
        // with the rows shown, and Space starts a row the child sees.
        wheel(runs);
        expect_frame_in_view("after the wheel up");
        EXPECT_NE(view.run_at(last), keys_run(view)) << "the frame left the row scrolled away";
        expect_space_starts_the_framed_row();
        queue_key(Qt::Key_Home, QString());
        drain();
        wheel(-runs);
        expect_frame_in_view("after the wheel down");
        EXPECT_NE(view.run_at(0), keys_run(view));
        expect_space_starts_the_framed_row();
    }
};

} // namespace

// The list is sized to its rows inside an area that scrolls: in a window
// smaller than the list, End framed the last row below the window's edge,
// and after the wheel Space started the first row, scrolled away.
TEST_F(SmallWindow, TheFramedRowOfTwentyIsAlwaysInView)
{
    expect_frame_always_in_view(20, QSize(640, 480));
}

TEST_F(SmallWindow, TheFramedRowOfTwoHundredIsAlwaysInView)
{
    expect_frame_always_in_view(200, QSize(640, 480));
}

TEST_F(SmallWindow, TheFramedRowIsAlwaysInViewAtTwiceTheScale)
{
    if (!wztest::runs_at_scale("2"))
        return;
    expect_frame_always_in_view(20, window->screen()->availableGeometry().size());
}

// A quick child presses the next key before letting go of the previous
// one: the first answer's first digit goes down while Space is still down
// on Go. The digit went to the list and was lost, and every later answer
// was judged against the question before it. Each key comes with its own
// stamp, as the window system hands it over; the digit is let go before or
// after Space.
TEST_F(QueuedInput, ADigitPressedWhileSpaceIsStillDownAnswersTheRunSpaceStarts)
{
    start_sevens();
    const std::vector<std::string> answers = sevens_answers();
    const std::string keys = keys_of(answers);
    unsigned long stamp = 7'000'000;
    const auto type = [&](QEvent::Type type, Qt::Key key, const QString& text, unsigned long at) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        guitest::hand_over(*window->windowHandle(), event, at);
        QCoreApplication::processEvents();
    };
    for (const int overlap : {10, 30, 60})
        for (const bool digitUpFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(overlap) + " ms of Space held past the digit's press, the digit let go "
                         + (digitUpFirst ? "first" : "last"));
            const int go = shown_run();
            ASSERT_GE(go, 0);
            give_keys(*list(), go);
            const int beeps = GoExerciseQt::beep_count();
            int triggered = 0;
            const std::unique_ptr<QObject> counting = count_actions(triggered);
            RunWatch runs;
            const Qt::Key first = static_cast<Qt::Key>(Qt::Key_0 + (keys[0] - '0'));
            const QString firstText(QChar::fromLatin1(keys[0]));
            stamp += 10'000;
            type(QEvent::KeyPress, Qt::Key_Space, " ", stamp);
            type(QEvent::KeyPress, first, firstText, stamp + 80);
            if (digitUpFirst)
                type(QEvent::KeyRelease, first, firstText, stamp + 80 + overlap / 2);
            type(QEvent::KeyRelease, Qt::Key_Space, " ", stamp + 80 + overlap);
            if (!digitUpFirst)
                type(QEvent::KeyRelease, first, firstText, stamp + 80 + overlap + 20);
            end_slides();
            for (size_t i = 1; i < keys.size(); ++i) {
                const Qt::Key key = static_cast<Qt::Key>(Qt::Key_0 + (keys[i] - '0'));
                const QString text(QChar::fromLatin1(keys[i]));
                type(QEvent::KeyPress, key, text, stamp + 100 * (i + 1));
                type(QEvent::KeyRelease, key, text, stamp + 100 * (i + 1) + 50);
            }
            drain();
            GoExerciseQt* run = last_dialog<GoExerciseQt>();
            ASSERT_NE(nullptr, run) << "Space started a run";
            EXPECT_EQ(1, runs.opened);
            expect_answered(*run, answers);
            EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged wrong";
            EXPECT_EQ(0, triggered) << "no key ran a shortcut of the main window";
            run->close_pressed();
            settle();
            ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>());
        }
}

// The row shown selected is the row with the keys, one row alone: after
// the keys move, after runs, after the parent deletes or adds an exercise
// in the exercise list and after the Undo of each. The frame stays where
// the parent left it, and an exercise brought back by Undo is listed in
// its place.
TEST_F(QueuedInput, OneRowIsSelectedTheFramedOneWhereTheParentLeftIt)
{
    for (int table = 1; table <= 5; ++table)
        add_tables({table});
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    settle();
    SessionViewQt& view = *list();
    const auto exercises = [&] {
        std::vector<std::string> shown;
        for (int row = 0; row < row_count(view); ++row)
            shown.push_back(row_text(view, row, SessionListQt::E_Exercise));
        return shown;
    };
    const auto expect_one_highlight = [&](const std::string& when, int framedRun) {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        EXPECT_EQ(framedRun, keys_run(view)) << "keys on " << keys_now();
        const QModelIndexList selected = view.selectionModel()->selectedRows();
        ASSERT_EQ(1, selected.size()) << "one row shown selected";
        EXPECT_EQ(view.currentIndex().row(), selected.front().row()) << "the selected row is the framed one";
    };
    const std::vector<std::string> all = exercises();
    ASSERT_EQ(5u, all.size());
    expect_one_highlight("at the start", view.run_at(0));

    // The parent frames the third row and deletes the second exercise.
    queue_key(Qt::Key_Down, QString());
    queue_key(Qt::Key_Down, QString());
    drain();
    const int third = view.run_at(2);
    expect_one_highlight("after the keys moved", third);
    ExerciseListQt* exerciseList = open_list();
    ASSERT_NE(nullptr, exerciseList);
    {
        QTreeWidget& tree = *exerciseList->exerciseList;
        const QRect second = tree.visualItemRect(tree.topLevelItem(1));
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, second.center().y()));
        mathswindow::BoxAnswer yes("Yes");
        QTest::mouseClick(button_with_tip(exerciseList, "Delete the selected exercise."), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_TRUE(yes.seen);
    }
    close_list();
    std::vector<std::string> without = all;
    without.erase(without.begin() + 1);
    EXPECT_EQ(without, exercises());
    expect_one_highlight("after the delete", third);

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(all, exercises()) << "the exercise is back in its place";
    expect_one_highlight("after the delete's undo", third);

    exerciseList = open_list();
    ASSERT_NE(nullptr, exerciseList);
    add_exercise_by_keys(*exerciseList, 6);
    close_list();
    EXPECT_EQ(6, row_count(view));
    expect_one_highlight("after the add", third);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(all, exercises());
    expect_one_highlight("after the add's undo", third);

    // Runs: the frame goes on to the next run to do, and the selection
    // with it.
    for (int done = 0; done < 2; ++done) {
        const int next = keys_run(view);
        ASSERT_GE(next, 0);
        queue_key(Qt::Key_Return, "\r");
        drain();
        end_slides();
        ASSERT_NO_FATAL_FAILURE(practise_open_run());
        settle();
        EXPECT_EQ("Again", row_label(view, run_row(view, next)));
        expect_one_highlight("after run " + std::to_string(done + 1), shown_run());
    }
}

// While a run covers the list, a refresh leaves the list as it is (its
// rows, times and buttons) and changes nothing of the window behind the
// run; as the run closes the list shows what a window made now on the
// document shows, every later run included.
TEST_F(QueuedInput, AListARunCoversIsShownAgainOnlyOnceItShows)
{
    add_tables({7});
    add_tables({3});
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    settle();
    SessionViewQt* tree = window->get_session_view();
    const int go = shown_run();
    ASSERT_GE(go, 0);
    give_keys(*tree, go);
    queue_key(Qt::Key_Space, " ");
    drain();
    end_slides();
    ASSERT_NE(nullptr, last_dialog<GoExerciseQt>());
    ASSERT_FALSE(tree->isVisible()) << "the run covers the list";
    const std::vector<std::string> covered = rows();
    // Another run of the session finished meanwhile (on another device),
    // and a run added: rows that change and a row that comes.
    const int other = tree->run_at(1);
    complete_run(other, 20);
    int added = -1;
    ASSERT_EQ(WZErrC_ok, db->add_go(db->get_go_id(other)->get_exercise(), added));
    auto told = std::make_unique<RowsTold>(*tree->model());
    for (int cycle = 0; cycle < 3; ++cycle) {
        clock.advance(60);
        const PassAtEveryLook passes;
        ASSERT_EQ(WZErrC_ok, window->update_display());
    }
    EXPECT_EQ(covered, rows()) << "not made while covered";
    EXPECT_EQ(0, told->resets + told->moved + static_cast<int>(told->changed.size())) << "nothing told while covered";
    last_dialog<GoExerciseQt>()->close_pressed();
    settle();
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(3, row_count(*tree));
    EXPECT_EQ(rows(), fresh_rows());
}

namespace {

// A run closed: the list keeps its runs, or a run was added to the session
// meanwhile, and the list's rows are made anew as the run closes.
class ClosingRun : public QueuedInput, public ::testing::WithParamInterface<bool>
{};

} // namespace

// Return closes a finished run; the keys typed right after it, handled
// around the window's refresh of its list (however the window's passes
// are timed), go where they were aimed: Space to the next run still to
// do, whose button has the keys once the run has closed, and the answers
// to the run it starts, every one right, no bell, no shortcut of the
// window. The same when the session got a run meanwhile, and the rows are
// made anew as the run closes.
TEST_P(ClosingRun, KeysTypedAsAFinishedRunClosesStartAndAnswerTheNextRun)
{
    const bool added = GetParam();
    add_tables({7});
    add_tables({3});
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    settle();
    const int first = shown_run();
    ASSERT_GE(first, 0);
    const std::string firstExercise = row_exercise(first);
    give_keys(*list(), first);
    queue_key(Qt::Key_Space, " ");
    queue_digits(keys_of(table_answers(firstExercise)));
    drain();
    end_slides();
    drain();
    GoExerciseQt* finished = last_dialog<GoExerciseQt>();
    ASSERT_NE(nullptr, finished);
    expect_answered(*finished, table_answers(firstExercise));
    SessionViewQt* tree = window->get_session_view();
    std::string next;
    for (int i = 0; i < row_count(*tree); ++i)
        if (row_text(*tree, i, 1) != firstExercise)
            next = row_text(*tree, i, 1);
    ASSERT_FALSE(next.empty());
    if (added) {
        // After the rows still to do: the next run stays the one above.
        int run = -1;
        ASSERT_EQ(WZErrC_ok, db->add_go(finished->get_go()->get_exercise(), run));
    }
    const std::vector<std::string> answers = table_answers(next);
    const int beeps = GoExerciseQt::beep_count();
    int triggered = 0;
    const std::unique_ptr<QObject> counting = count_actions(triggered);
    RunWatch runs;

    // Typed as the run closes: during the window's refresh of its list,
    // when that lets the events through, else once Return closed the run.
    bool typed = false;
    const auto type = [&] {
        if (typed)
            return;
        typed = true;
        queue_key(Qt::Key_Space, " ");
        queue_digits(keys_of(answers));
    };
    {
        const PassAtEveryLook passes(type);
        // Return is the shortcut of the run's Close, which Qt clicks a
        // moment after the key.
        queue_key(Qt::Key_Return, "\r");
        ASSERT_TRUE(QTest::qWaitFor([&] { return last_dialog<GoExerciseQt>() == nullptr; }, 5000))
            << "Return closed the finished run";
        type();
        drain();
        end_slides();
        drain();
        end_slides();
        drain();
    }
    EXPECT_EQ(1, runs.opened) << "Space started a run";
    GoExerciseQt* run = last_dialog<GoExerciseQt>();
    ASSERT_NE(nullptr, run);
    ASSERT_NE(nullptr, run->get_go());
    const Exercise* practised = db->get_exercise_id(run->get_go()->get_exercise());
    ASSERT_NE(nullptr, practised);
    EXPECT_EQ(next, practised->get_name()) << "the next run still to do";
    expect_answered(*run, answers);
    EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged wrong";
    EXPECT_EQ(0, triggered) << "no key ran a shortcut of the main window";
}

INSTANTIATE_TEST_SUITE_P(Session, ClosingRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ARunAddedMeanwhile" : "TheSameRuns";
                         });

namespace {

// A finished run slides out: the next run is started by Space or by a
// click on its Go, at a point of the slide (milliseconds).
class SlidingOutRun : public QueuedInput, public ::testing::WithParamInterface<std::tuple<bool, int>>
{};

} // namespace

// A finished run closed by Return slides out for as long as a real slide
// lasts; a child presses Space (or clicks the next row's Go where it shows
// once the list is back) at any point of that slide and types the answers
// of the next run at once. The slide is only a picture: the Space or the
// click starts the next run still to do, and every answer reaches it,
// right at the first try, no bell, no shortcut of the window. The slides
// move on the animations' own clock, only as the test moves it.
TEST_P(SlidingOutRun, SpaceOrAClickDuringTheSlideStartsAndAnswersTheNextRun)
{
    const bool click = std::get<0>(GetParam());
    const int point = std::get<1>(GetParam());
    guitest::SlideClock slides;
    add_tables({7});
    add_tables({3});
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    settle();
    const int first = shown_run();
    ASSERT_GE(first, 0);
    const std::string firstExercise = row_exercise(first);
    SessionViewQt* tree = window->get_session_view();
    std::string next;
    QPoint nextAt;
    for (int i = 0; i < row_count(*tree); ++i) {
        if (row_text(*tree, i, 1) != firstExercise) {
            next = row_text(*tree, i, 1);
            nextAt = tree->viewport()->mapTo(window.get(), button_point(*tree, i));
        }
    }
    ASSERT_FALSE(next.empty());
    give_keys(*tree, first);
    queue_key(Qt::Key_Space, " ");
    queue_digits(keys_of(table_answers(firstExercise)));
    drain();
    end_slides();
    drain();
    QPointer<GoExerciseQt> finished(last_dialog<GoExerciseQt>());
    ASSERT_FALSE(finished.isNull());
    expect_answered(*finished, table_answers(firstExercise));

    const std::vector<std::string> answers = table_answers(next);
    const int beeps = GoExerciseQt::beep_count();
    int triggered = 0;
    const std::unique_ptr<QObject> counting = count_actions(triggered);
    RunWatch runs;
    queue_key(Qt::Key_Return, "\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.isNull() || finished->is_closing(); }, 5000))
        << "Return closed the finished run";
    ASSERT_FALSE(finished.isNull()) << "still sliding out";
    slides.move_by(point);
    ASSERT_EQ(QAbstractAnimation::Running, finished->animation().state());
    if (click) {
        system_mouse(nextAt, window->mapToGlobal(nextAt), QEvent::MouseButtonPress, 0);
        system_mouse(nextAt, window->mapToGlobal(nextAt), QEvent::MouseButtonRelease, 30);
        next_stamps();
    } else {
        queue_key(Qt::Key_Space, " ");
    }
    queue_digits(keys_of(answers));
    drain();
    end_slides();
    drain();

    EXPECT_EQ(1, runs.opened) << "a run started";
    GoExerciseQt* run = last_dialog<GoExerciseQt>();
    ASSERT_NE(nullptr, run);
    ASSERT_NE(nullptr, run->get_go());
    const Exercise* practised = db->get_exercise_id(run->get_go()->get_exercise());
    ASSERT_NE(nullptr, practised);
    EXPECT_EQ(next, practised->get_name()) << "the next run still to do";
    expect_answered(*run, answers);
    EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged wrong";
    EXPECT_EQ(0, triggered) << "no key ran a shortcut of the main window";
}

INSTANTIATE_TEST_SUITE_P(Session, SlidingOutRun,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(0, 1, 120, 200, WZAnimatedQt::C_SlideMsec - 1)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
                             return std::string(std::get<0>(info.param) ? "Click" : "Space") + "At"
                                    + std::to_string(std::get<1>(info.param)) + "ms";
                         });

// The exercise list opens with the keys on a control that shows them: its
// table on its current row, also after the table is filled again; an
// empty table is no stop, and the keys are on the strip.
TEST_F(QueuedInput, TheExerciseListOpensShowingWhereItsKeysAre)
{
    for (int exercises : {0, 2}) {
        SCOPED_TRACE(std::to_string(exercises) + " exercises");
        if (exercises > 0) {
            add_tables({7});
            add_tables({3});
        }
        ExerciseListQt* list = open_list();
        ASSERT_NE(nullptr, list);
        for (bool refilled : {false, true}) {
            SCOPED_TRACE(refilled ? "refilled" : "opened");
            if (refilled)
                ASSERT_EQ(WZErrC_ok, list->update_display());
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(nullptr, focus);
            EXPECT_TRUE(list->isAncestorOf(focus)) << describe(focus);
            if (exercises > 0)
                EXPECT_EQ(list->exerciseList, focus) << describe(focus);
            EXPECT_TRUE(draws_focus(*focus)) << describe(focus);
        }
        close_list();
    }
}

// Tab walks each button strip of the window and its panels as the strip is
// seen, left to right.
TEST_F(QueuedInput, TabWalksEveryButtonStripLeftToRight)
{
    start_sevens();
    const auto expect_walk = [&](WZButtonBoxQt& strip, const std::string& name) {
        SCOPED_TRACE(name);
        std::vector<std::pair<int, QWidget*>> placed;
        for (QPushButton* button : strip.findChildren<QPushButton*>())
            if (button->isVisible() && button->focusPolicy() & Qt::TabFocus)
                placed.emplace_back(button->mapTo(window.get(), QPoint(0, 0)).x(), button);
        std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Help takes no Tab stop (F1 and a click press it): the run's strip
        // has its Close alone.
        ASSERT_FALSE(placed.empty());
        placed.front().second->setFocus(Qt::TabFocusReason);
        for (const auto& button : placed) {
            EXPECT_EQ(button.second, QApplication::focusWidget())
                << "expected " << button.second->toolTip().toStdString() << ", focus on "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->toolTip().toStdString() : "nothing");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    };
    expect_walk(*window->get_button_box(), "the main window's strip");
    QTest::mouseClick(button_with_tip(window.get(), "Set up the maths exercises."), Qt::LeftButton);
    settle();
    ExerciseListQt* list = last_dialog<ExerciseListQt>();
    ASSERT_NE(nullptr, list);
    expect_walk(*list->buttonBox, "the exercise list's strip");
    close_list();
    click_row_button(*window->get_session_view(), 0);
    settle();
    GoExerciseQt* run = last_dialog<GoExerciseQt>();
    ASSERT_NE(nullptr, run);
    expect_walk(*run->buttonBox, "the run's strip");
}

// Every stop of the main window's Tab cycle shows that it has the focus: it
// is drawn otherwise with the focus than with the focus elsewhere. A stop
// that draws nothing (a frame around the list, the picture behind it, the
// count of runs left) left a keyboard user lost for four Tabs after Go.
TEST_F(QueuedInput, EveryTabStopOfTheMainWindowShowsTheFocus)
{
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    start_sevens();
    ASSERT_GE(shown_run(), 0);
    give_keys(*list(), shown_run());
    QWidget* go = list();
    WZButtonQt* setUp = button_with_tip(window.get(), "Set up the maths exercises.");
    ASSERT_NE(nullptr, setUp);
    QTest::keyClick(go, Qt::Key_Tab);
    std::vector<QWidget*> stops = {go};
    for (QWidget* focus = QApplication::focusWidget(); focus != nullptr && focus != go && stops.size() < 40;
         focus = QApplication::focusWidget()) {
        stops.push_back(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    ASSERT_EQ(go, QApplication::focusWidget()) << "Tab comes round to Go again";
    ASSERT_GE(stops.size(), 3u);
    for (QWidget* stop : stops) {
        SCOPED_TRACE(stop->metaObject()->className() + (" " + stop->objectName().toStdString()) + " "
                     + stop->toolTip().toStdString());
        QWidget* elsewhere = stop == setUp ? go : setUp;
        elsewhere->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage without = stop->grab().toImage();
        stop->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(stop->hasFocus());
        EXPECT_FALSE(without == stop->grab().toImage()) << "a focus mark";
    }
}

// On a fresh start and after every panel closes, by any of its ways, the
// keys are on the row's Go (the run's Again once it is done) and the button
// shows it, before any Tab was pressed; Tab from there walks stops that
// each show the focus, round to the same button.
TEST_F(QueuedInput, AfterEveryPanelClosesTheRowsButtonHasTheFocusAndShowsIt)
{
    // As a load completes: the document has an exercise, and the window
    // plans its session's run.
    add_tables({7});
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    settle();
    // Opens the sevens' run by a click and answers all or one.
    const auto practise = [&](bool finish) {
        queue_click(run_row(*list(), shown_run()));
        drain();
        end_slides();
        GoExerciseQt* run = last_dialog<GoExerciseQt>();
        if (run == nullptr || run->get_go() == nullptr)
            return -1;
        const int runId = run->get_go()->get_id();
        std::string keys;
        for (int times = 1; times <= (finish ? 12 : 1); ++times)
            keys += std::to_string(7 * times);
        queue_digits(keys);
        drain();
        return runId;
    };
    int runId = -1;
    const struct
    {
        const char* name;
        std::function<void()> steps;
        bool again; // the focus is on the closed run's Again, no run being left to do
    } cases[] = {
        {"a fresh start", [] {}, false},
        {"the exercise list closed by its Close button without a change",
         [&] {
             ASSERT_NE(nullptr, open_list());
             close_list_by(false);
         },
         false},
        {"the exercise list closed by Esc without a change",
         [&] {
             ASSERT_NE(nullptr, open_list());
             close_list();
         },
         false},
        {"the exercise list closed after an exercise was added",
         [&] {
             ExerciseListQt* list = open_list();
             ASSERT_NE(nullptr, list);
             add_exercise_by_keys(*list, 3);
             close_list_by(false);
             ASSERT_EQ(2, row_count(*window->get_session_view()));
         },
         false},
        {"a run closed unfinished by its Close button",
         [&] {
             runId = practise(false);
             ASSERT_GE(runId, 0);
             QTest::mouseClick(last_dialog<GoExerciseQt>()->close_button(), Qt::LeftButton);
             settle();
         },
         false},
        {"a run closed finished by its Close button",
         [&] {
             runId = practise(true);
             ASSERT_GE(runId, 0);
             QTest::mouseClick(last_dialog<GoExerciseQt>()->close_button(), Qt::LeftButton);
             settle();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.steps());
        ASSERT_EQ(nullptr, manager()->get_last_dialog()) << "every panel closed";
        const int expectedRun = c.again ? shown_run(runId) : shown_run();
        ASSERT_GE(expectedRun, 0);
        ASSERT_EQ(c.again ? "Again" : "Go", row_label(*list(), run_row(*list(), expectedRun)));
        EXPECT_EQ(expectedRun, keys_run(*list())) << "keys on " << keys_now();
        QWidget* expected = list();
        EXPECT_TRUE(draws_focus(*expected)) << "the button shows the focus";

        std::vector<std::string> unmarked;
        int stops = 0;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (QWidget* focus = QApplication::focusWidget(); focus != nullptr && focus != expected && stops < 40;
             focus = QApplication::focusWidget(), ++stops) {
            if (!draws_focus(*focus))
                unmarked.push_back(describe(focus));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        EXPECT_EQ(expected, QApplication::focusWidget()) << "Tab comes round to the list";
        EXPECT_EQ(expectedRun, keys_run(*list())) << "on the row's button";
        EXPECT_GE(stops, 2);
        EXPECT_EQ(std::vector<std::string>(), unmarked) << "stops that show no focus";
    }
}

// Undo and Redo of the Edit menu take back the exercises the list added,
// after the list closed, while the session is planned again, and after a
// kill and a restart; the entries name the step.
TEST_F(MathsUserFixture, UndoAndRedoTakeBackTheListsStepsAlsoAfterAKillAndRestart)
{
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    QAction* undo = window->findChild<QAction*>("actionUndo");
    QAction* redo = window->findChild<QAction*>("actionRedo");
    ASSERT_NE(nullptr, undo);
    ASSERT_NE(nullptr, redo);

    QTest::mouseClick(button_with_tip(window.get(), "Set up the maths exercises."), Qt::LeftButton);
    settle();
    ExerciseListQt* list = last_dialog<ExerciseListQt>();
    ASSERT_NE(nullptr, list);
    for (int table : {7, 3, 9})
        add_exercise_by_keys(*list, table);
    ASSERT_EQ((std::vector<std::string>{"7 times tables", "3 times tables", "9 times tables"}), active_exercises());
    close_list();

    // Time passes and the update cycle plans the session again.
    clock.advance(120);
    ASSERT_EQ(WZErrC_ok, window->on_db_changed());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ("&Undo Add exercise", undo->text().toStdString());
    EXPECT_FALSE(redo->isEnabled());

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ((std::vector<std::string>{"7 times tables", "3 times tables"}), active_exercises());
    EXPECT_EQ(2, row_count(*window->get_session_view())) << "the session is planned again";
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ("&Redo Add exercise", redo->text().toStdString());

    clock.advance(60);
    ASSERT_EQ(WZErrC_ok, window->on_db_changed());
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    settle();
    EXPECT_EQ(3u, active_exercises().size());
    EXPECT_EQ(3, row_count(*window->get_session_view()));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    ASSERT_EQ(2u, active_exercises().size());

    // Killed: nothing saved or cleaned; the next start replays the journal.
    manager()->close_all();
    settle();
    window.reset();
    db.reset();
    db = std::make_unique<MathsDB>();
    ASSERT_EQ(WZErrC_ok, db->load(path, false, false, "", true, db->has_partial(path), false, false));
    window = std::make_unique<MathsMainQt>(*db, nullptr);
    window->resize(900, 700);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    clock.advance(60);
    ASSERT_EQ(WZErrC_ok, window->on_db_changed());
    EXPECT_EQ((std::vector<std::string>{"7 times tables", "3 times tables"}), active_exercises());
    undo = window->findChild<QAction*>("actionUndo");
    EXPECT_EQ("&Undo Add exercise", undo->text().toStdString());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(std::vector<std::string>{"7 times tables"}, active_exercises());
    EXPECT_EQ(1, row_count(*window->get_session_view()));
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    settle();
    EXPECT_EQ(2u, active_exercises().size());
}

// A finished practice run stays: undo does not reach past it, and the
// entry says there is nothing it can take back.
TEST_F(MathsUserFixture, AFinishedRunIsNeverUndone)
{
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    QTest::mouseClick(button_with_tip(window.get(), "Set up the maths exercises."), Qt::LeftButton);
    settle();
    ExerciseListQt* list = last_dialog<ExerciseListQt>();
    ASSERT_NE(nullptr, list);
    add_exercise_by_keys(*list, 4);
    close_list();
    SessionViewQt* tree = window->get_session_view();
    ASSERT_EQ(1, row_count(*tree));
    click_row_button(*tree, 0);
    settle();
    practise_open_run();
    ASSERT_EQ(WZErrC_ok, window->on_db_changed());

    QAction* undo = window->findChild<QAction*>("actionUndo");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ("&Undo", undo->text().toStdString());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(std::vector<std::string>{"4 times tables"}, active_exercises());
    tree = window->get_session_view();
    ASSERT_EQ(1, row_count(*tree));
    EXPECT_EQ("Again", row_label(*tree, 0));
}

// Each Next Tip press, a real press and release of the mouse, shows the
// next widget's tip on the tour; the press after the last tip ends it.
TEST_F(MathsUserFixture, NextTipShowsEachTipInTurnThenEndsTheTour)
{
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    QTest::keyClick(window.get(), Qt::Key_F1);
    QCoreApplication::processEvents();
    QPointer<WZPageIntroQt> tour = window->findChild<WZPageIntroQt*>();
    ASSERT_FALSE(tour.isNull()) << "F1 opened the tour";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QLabel* tip = tour->findChild<QLabel*>("tipLabel");
    ASSERT_NE(nullptr, tip);

    std::vector<std::string> shown;
    for (int press = 0; press < 100 && !tour.isNull(); ++press) {
        QTest::mouseClick(tour->form().nextButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (tour.isNull())
            break;
        ASSERT_NE(nullptr, tour->current());
        EXPECT_TRUE(tip->isVisible()) << "press " << press;
        EXPECT_EQ(tour->current()->toolTip(), tip->text());
        EXPECT_TRUE(tour->rect().contains(tip->geometry())) << "the tip lies whole on the tour";
        shown.push_back(tip->text().toStdString());
    }
    EXPECT_TRUE(tour.isNull()) << "the press after the last tip closed the tour";
    const auto has = [&](const std::string& text) {
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    };
    EXPECT_TRUE(has("Set up the maths exercises.")) << testing::PrintToString(shown);
    EXPECT_TRUE(has("This is the list of maths exercises, and the exercise results.")) << testing::PrintToString(shown);
}

// File > Save As opens its chooser in the document's folder.
TEST_F(MathsUserFixture, SaveAsOpensBesideTheDocument)
{
    std::string start;
    WZFileSelectQt::set_platform_dialog(
        [&](WZFileSelectQt::E_PlatformKind, QWidget*, const QString&, const QString& from, const QString&) {
            start = from.toStdString();
            return QString();
        });
    menu_keys(Qt::Key_F, {Qt::Key_A});
    WZFileSelectQt::set_platform_dialog(nullptr);
    const std::string folder = path.substr(0, path.rfind('/'));
    EXPECT_EQ(folder + "/" + path.substr(path.rfind('/') + 1), start);
}

// The title names the document's new full path once Save As has stored it
// there, and stays as it was when the chooser is cancelled or the Save As
// is refused; a refusal is told in words, and its OK goes on.
TEST_F(MathsUserFixture, SaveAsNamesTheNewPathInTheTitleOnlyOnceSaved)
{
    ASSERT_EQ(WZErrC_ok, window->update_display());
    const std::string before = window->windowTitle().toStdString();
    const std::string folder = path.substr(0, path.rfind('/'));
    ASSERT_EQ(WZErrC_ok, wz_create_dir(folder + "/blocked" + MathsDB::C_FileExtension, true));
    const struct
    {
        const char* name;
        QString answer;
        std::string title;
        const char* told; // empty: nothing
    } cases[] = {
        {"cancelled", QString(), before, ""},
        {"refused: a folder has the name", QString::fromStdString(folder + "/blocked"), before,
         "a folder has that name"},
        {"saved", QString::fromStdString(folder + "/copy"), folder + "/copy" + MathsDB::C_FileExtension, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const guitest::ShownErrors shown;
        WZFileSelectQt::set_platform_dialog([&](WZFileSelectQt::E_PlatformKind, QWidget*, const QString&,
                                                const QString&, const QString&) { return c.answer; });
        menu_keys(Qt::Key_F, {Qt::Key_A});
        WZFileSelectQt::set_platform_dialog(nullptr);
        EXPECT_EQ(c.title, window->windowTitle().toStdString());
        if (*c.told == '\0') {
            EXPECT_TRUE(guitest::ShownErrors::texts().empty());
            continue;
        }
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
        EXPECT_NE(std::string::npos, guitest::ShownErrors::texts()[0].find(c.told)) << guitest::ShownErrors::texts()[0];
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program";
    }
}

// Once the window's update cycle has run, the quick tour offers the
// document's undo, naming the step; pressing it takes the step back and
// the window shows the change.
TEST_F(MathsUserFixture, TheQuickTourOffersTheDocumentsUndo)
{
    WZPageIntroQt::set_database(nullptr);
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    add_tables({7});
    ASSERT_EQ(WZErrC_ok, db->complete_operation("Add exercise"));
    clock.advance(60);
    ASSERT_EQ(WZErrC_ok, window->on_db_changed());
    ASSERT_EQ(1, row_count(*window->get_session_view()));

    QTest::keyClick(window.get(), Qt::Key_F1);
    QCoreApplication::processEvents();
    QPointer<WZPageIntroQt> tour = window->findChild<WZPageIntroQt*>();
    ASSERT_FALSE(tour.isNull()) << "F1 opened the tour";
    EXPECT_TRUE(tour->form().undoButton->isVisibleTo(tour));
    EXPECT_EQ("Undo Add exercise", tour->form().undoButton->text().toStdString());
    EXPECT_FALSE(tour->form().redoButton->isVisibleTo(tour)) << "nothing to redo";

    QTest::mouseClick(tour->form().undoButton, Qt::LeftButton);
    settle();
    EXPECT_TRUE(tour.isNull()) << "the tour closed after the undo";
    EXPECT_TRUE(active_exercises().empty());
    EXPECT_EQ(0, row_count(*window->get_session_view()));
}

// The guides name each button they ask for by its picture, as the strips
// show only pictures: the picture in the guide is the button's own.
TEST_F(MathsUserFixture, TheGuidesShowThePictureOfTheButtonTheyName)
{
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    WZButtonQt* setExercises = button_with_tip(window.get(), "Set up the maths exercises.");
    ASSERT_NE(nullptr, setExercises);
    expect_guide_shows(*window->get_guide_form(), *setExercises);

    QTest::mouseClick(setExercises, Qt::LeftButton);
    settle();
    ExerciseListQt* list = last_dialog<ExerciseListQt>();
    ASSERT_NE(nullptr, list);
    WZButtonQt* add = button_with_tip(list, "Add a new exercise.");
    ASSERT_NE(nullptr, add);
    expect_guide_shows(*list->guideForm, *add);
}

// Without a window manager nothing activates a window that is shown: the
// finished load makes the window active itself, so that Ctrl+Q reaches
// File > Quit, here with the guide of an empty session showing.
TEST_F(MathsMainFixture, CtrlQReachesQuitOnceTheDocumentIsLoaded)
{
    QAction* quit = window->findChild<QAction*>("actionQuit");
    ASSERT_NE(nullptr, quit);
    // Counted, not run: the test goes on after the key.
    QObject::disconnect(quit, &QAction::triggered, window.get(), nullptr);
    int quits = 0;
    QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
    // Another window is active, as when nothing gave this one the keyboard.
    QWidget other;
    other.show();
    QCoreApplication::processEvents();
    ASSERT_NE(window.get(), QApplication::activeWindow());

    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->get_guide_form()->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(1, quits);
}

namespace {

// The window's File > Quit counted, not run (the test goes on after it),
// with what stood around it as it acted.
class QuitWatch
{
public:
    explicit QuitWatch(MathsMainQt& window)
        : m_quit(window.findChild<QAction*>("actionQuit"))
    {
        EXPECT_NE(nullptr, m_quit);
        QObject::disconnect(m_quit, &QAction::triggered, &window, nullptr);
        QObject::connect(m_quit, &QAction::triggered, &m_guard, [this] {
            ++quits;
            boxUp = boxUp || QApplication::activeModalWidget() != nullptr;
            loopLevel = QThread::currentThread()->loopLevel();
        });
    }
    QuitWatch(const QuitWatch&) = delete;
    QuitWatch& operator=(const QuitWatch&) = delete;

    int quits = 0;
    bool boxUp = false; // a box that holds the program was up as it acted
    int loopLevel = -1; // the loop it acted from

private:
    QAction* m_quit;
    QObject m_guard;
};

// A key pressed and released as the window system hands it over, to the
// window in front.
void type_key(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString())
{
    qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, key, modifiers, text);
    qt_handleKeyEvent(window.windowHandle(), QEvent::KeyRelease, key, modifiers, text);
}

} // namespace

// Ctrl+Q typed as a run closed by Esc before it was finished was lost: its
// answer field keeps the keys while the run slides out, and takes every
// key before the window's shortcuts. The run closed by Esc, or by Return
// once finished, and the key typed at points of its slide out and once it
// has slid out: the Quit acts at each, once.
TEST_F(QueuedInput, QuitIsHeardWhileARunClosesAndOnceItHasClosed)
{
    start_sevens();
    const std::string keys = keys_of(sevens_answers());
    QuitWatch watch(*window);
    // The slide's milliseconds as Ctrl+Q comes; after the slide: -1.
    for (bool finish : {false, true}) {
        for (int at : {0, WZAnimatedQt::C_SlideMsec / 2, WZAnimatedQt::C_SlideMsec - 1, -1}) {
            SCOPED_TRACE(std::string(finish ? "Return closes a finished run" : "Esc closes an unfinished run")
                         + ", Ctrl+Q " + (at >= 0 ? "at " + std::to_string(at) + " ms of the slide" : "after it"));
            QPointer<GoExerciseQt> run(open_first_run());
            ASSERT_FALSE(run.isNull());
            queue_digits(finish ? keys : "7");
            drain();
            ASSERT_EQ(finish, run->get_go()->is_complete());
            type_key(*window, finish ? Qt::Key_Return : Qt::Key_Escape);
            // Its close button is clicked a moment after the key.
            ASSERT_TRUE(QTest::qWaitFor([&] { return run.isNull() || run->is_closing(); }, 5000)) << "the run closes";
            if (at >= 0)
                hold_slides_at(at);
            else
                end_slides();
            const int before = watch.quits;
            type_key(*window, Qt::Key_Q, Qt::ControlModifier);
            drain();
            EXPECT_EQ(before + 1, watch.quits);
            end_slides();
            ASSERT_EQ(nullptr, last_dialog<GoExerciseQt>());
        }
    }
}

// Ctrl+Q did nothing in a box or window of the program other than the
// main window: a message box, the error dialog, About and Preferences
// (each modal to the program), the manual beside the window, the quick tour
// over it. Typed there as the window system hands it over, it closes a
// modal box without an answer, and the window's Quit acts once the step
// that ran the box has returned, from the loop it ran from, with no box
// up, as from the menu; elsewhere it acts at once.
TEST_F(QueuedInput, QuitIsHeardInEveryBoxAndWindowOfTheProgram)
{
    const auto modal_box = [] { return QApplication::activeModalWidget(); };
    struct Row
    {
        const char* name;
        std::function<void()> open;
        std::function<QWidget*()> front; // what has the keys once open
        bool modal;
    };
    const std::vector<Row> rows = {
        {"a message box", [&] { WZMessageBoxQt::information("Export", "Export of database complete.", window.get()); },
         modal_box, true},
        {"the error dialog",
         [&] {
             WZErrDetails record;
             record.set_code(WZErrC_Error);
             record.set_severity(WZErrSeverityError);
             record.set_details("No space left on the device.", WZErrAspectUser);
             EXPECT_EQ(WZErrC_ok, WZErrorQt::start(record, WZErrSeverityFatal, window.get()));
         },
         modal_box, true},
        {"About", [&] { window->findChild<QAction*>("actionAbout")->trigger(); }, modal_box, true},
        {"Preferences", [&] { window->findChild<QAction*>("actionPreferences")->trigger(); }, modal_box, true},
        {"the manual", [&] { window->findChild<QAction*>("actionUserManual")->trigger(); },
         [] {
             for (QWidget* shown : QApplication::topLevelWidgets())
                 if (shown->isVisible() && shown->inherits("WZHelpViewerQt"))
                     return shown;
             return static_cast<QWidget*>(nullptr);
         },
         false},
        {"the quick tour", [&] { QTest::keyClick(window.get(), Qt::Key_F1); },
         [&] { return static_cast<QWidget*>(window->findChild<WZPageIntroQt*>()); }, false},
    };
    const int level = QThread::currentThread()->loopLevel();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QuitWatch watch(*window);
        // Typed once it shows; a modal box's step waits for its answer
        // meanwhile.
        QPointer<QWidget> front;
        bool typed = false;
        QTimer typing;
        int ticksAfter = 0;
        QObject::connect(&typing, &QTimer::timeout, [&] {
            QWidget* shown = row.front();
            // A box the key left up is closed by the test, many turns of
            // the loop later: the test fails rather than waits.
            if (typed && row.modal && shown != nullptr && ++ticksAfter > 20)
                shown->close();
            if (typed || shown == nullptr || !shown->isVisible())
                return;
            typed = true;
            front = shown;
            QApplication::setActiveWindow(shown->window());
            type_key(*shown->window(), Qt::Key_Q, Qt::ControlModifier);
        });
        typing.start(0);
        row.open();
        for (int round = 0; round < 100 && !typed; ++round)
            QCoreApplication::processEvents();
        typing.stop();
        ASSERT_TRUE(typed) << "it showed";
        if (row.modal) {
            EXPECT_TRUE(front.isNull() || !front->isVisible()) << "the box closed";
            EXPECT_EQ(0, watch.quits) << "not before its step has returned";
        }
        drain();
        EXPECT_EQ(1, watch.quits);
        EXPECT_FALSE(watch.boxUp);
        EXPECT_EQ(level, watch.loopLevel);
        if (front)
            front->close();
        settle();
        QApplication::setActiveWindow(window.get());
    }
}

// A window larger than its screen (895 x 706 at 200 % on a 1600 x 1200
// screen; here 900 x 700 on the 800 x 600 offscreen screen) is made to fit
// the screen's free area when the document is loaded, so that its right
// part, with the exercise list, is not cut off by the screen's edge.
TEST_F(MathsMainFixture, TheLoadedWindowFitsItsScreen)
{
    const QRect room = window->screen()->availableGeometry();
    // Made larger again after its show, as a frame added on show can.
    window->resize(900, 700);
    ASSERT_GT(window->frameGeometry().width(), room.width()) << "the window is wider than its screen";
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    QCoreApplication::processEvents();
    EXPECT_TRUE(room.contains(window->frameGeometry()));
}

// The exercise list and its editor open as columns of the window. On a
// screen with room a window narrower than the list grows to hold it; on a
// small one (at 200 % on 800 x 600, 400 x 300 of Qt's pixels) the window
// stays inside the screen and the list fits into it. Either way the window
// is back at its own size once both have closed, so that the run and
// record windows that follow are not cut at the screen's edge.
TEST_F(MathsUserFixture, TheWindowStaysInsideItsScreenWithTheListAndGivesItsSizeBack)
{
    if (!wztest::runs_at_scale("2"))
        return;
    const QRect room = window->screen()->availableGeometry();
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    settle();
    const struct
    {
        const char* name;
        int width; // 0: as fitted to the screen
    } cases[] = {{"as fitted to the small screen", 0}, {"narrower, with room beside it", room.width() / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.width > 0)
            window->resize(c.width, window->height());
        settle();
        const QSize own = window->size();
        // The window, and the panel just opened, lie inside the screen.
        const auto expect_inside = [&](QWidget& panel) {
            SCOPED_TRACE(panel.metaObject()->className());
            const QRect frame = window->frameGeometry();
            EXPECT_TRUE(room.contains(frame)) << frame.width() << " x " << frame.height();
            const QRect shown(panel.mapToGlobal(QPoint(0, 0)), panel.size());
            EXPECT_TRUE(room.contains(shown))
                << shown.width() << " x " << shown.height() << " at " << shown.x() << ", " << shown.y();
        };
        EXPECT_TRUE(room.contains(window->frameGeometry()))
            << window->frameGeometry().width() << " x " << window->frameGeometry().height() << " on its own";
        window->set_exercises();
        settle();
        ExerciseListQt* list = last_dialog<ExerciseListQt>();
        ASSERT_NE(nullptr, list);
        expect_inside(*list);
        WZButtonQt* add = button_with_tip(list, "Add a new exercise");
        ASSERT_NE(nullptr, add);
        add->click();
        settle();
        ExerciseEditQt* editor = last_dialog<ExerciseEditQt>();
        ASSERT_NE(nullptr, editor);
        expect_inside(*editor);
        QPointer<ExerciseEditQt> open(editor);
        shortcut(editor->timesTablesList, Qt::Key_Escape, Qt::NoModifier,
                 [&] { return open.isNull() || !open->isVisible(); });
        close_list();
        EXPECT_EQ(own, window->size()) << window->width() << " x " << window->height() << " after both closed";
    }
}

namespace {

// The window's size at each paint of it or of any widget in it.
class PaintedSizes : public QObject
{
public:
    explicit PaintedSizes(QWidget& window)
        : m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintedSizes() override { QCoreApplication::instance()->removeEventFilter(this); }
    std::vector<QSize> sizes;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::Paint && widget != nullptr && widget->window() == &m_window)
            sizes.push_back(m_window.frameGeometry().size());
        return false;
    }

private:
    QWidget& m_window;
};

} // namespace

// The start shows the window empty before the load: fitted only after the
// load, a window larger than its screen was laid out and painted whole at
// its first size and then again at the fitted one.
TEST_F(MathsMainFixture, AWindowLargerThanItsScreenIsFittedBeforeItIsFirstPainted)
{
    const QRect room = window->screen()->availableGeometry();
    window->hide();
    window->resize(900, 700);
    ASSERT_GT(window->frameGeometry().width(), room.width()) << "the window is wider than its screen";
    PaintedSizes painted(*window);
    window->show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(painted.sizes.empty()) << "the shown window was painted";
    QSize largest;
    for (const QSize& size : painted.sizes)
        largest = largest.expandedTo(size);
    EXPECT_LE(largest.width(), room.width()) << "the widest paint";
    EXPECT_LE(largest.height(), room.height()) << "the tallest paint";
    EXPECT_TRUE(room.contains(window->frameGeometry()));
}

// The start builds one widget of each kind in its wait and drops them all.
TEST(MathsMainStart, LoadingTheWidgetKindsLeavesNoWidgetBehind)
{
    const int before = QApplication::allWidgets().size();
    MathsMainQt::load_widgets();
    EXPECT_EQ(before, QApplication::allWidgets().size());
    EXPECT_EQ(nullptr, QApplication::activePopupWidget());
}

namespace {

// The Qt class a widget is built from: its own class or the nearest Qt one
// it derives from (the kind whose first widget costs the most).
QString qt_kind(const QObject& object)
{
    const QMetaObject* meta = object.metaObject();
    while (meta->superClass() != nullptr && !(meta->className()[0] == 'Q' && QChar(meta->className()[1]).isUpper()))
        meta = meta->superClass();
    return QString::fromLatin1(meta->className());
}

// Records the kind of every widget polished while it is installed.
class PolishedKinds : public QObject
{
public:
    std::set<QString> kinds;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            kinds.insert(qt_kind(*watched));
        return false;
    }
};

} // namespace

// The start-up wait builds one widget of every kind the window is built
// of: a kind the window gains must be added to the wait, or its first
// widget is made on the way to the window again.
TEST(MathsMainStart, TheStartUpWaitBuildsEveryKindTheWindowIsBuiltOf)
{
    mathswindow::app();
    PolishedKinds warmed;
    QApplication::instance()->installEventFilter(&warmed);
    MathsMainQt::load_widgets();
    QApplication::instance()->removeEventFilter(&warmed);
    ASSERT_FALSE(warmed.kinds.empty());

    MathsDB db;
    ASSERT_EQ(WZErrC_ok, db.load(wztest::temp_dir() + "/kinds" + MathsDB::C_FileExtension, false, true, "", false,
                                 false, false, false));
    {
        MathsMainQt window(db, nullptr);
        for (const QWidget* widget : window.findChildren<QWidget*>()) {
            const QString kind = qt_kind(*widget);
            EXPECT_EQ(1u, warmed.kinds.count(kind))
                << kind.toStdString() << " (" << widget->objectName().toStdString() << ") is not built in the wait";
        }
    }
    EXPECT_EQ(WZErrC_ok, db.unload());
    get_wzerror()->clear_all();
}

// The reward picture's tip names the picture as a reader would, not the
// place the program keeps it: a built-in picture and one of a chosen folder.
TEST_F(MathsMainFixture, ThePicturesTipIsItsName)
{
    const std::string folder = wztest::temp_dir() + "/tip pictures";
    QDir().mkpath(QString::fromStdString(folder));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/Beach at dusk.v2.png")));
    const struct
    {
        const char* name;
        std::string path;
        std::string tip;
    } cases[] = {
        {"built in", ":/WazeloMathsImages/images/original/hedgehog.jpg", "hedgehog"},
        {"a chosen folder's", folder + "/Beach at dusk.v2.png", "Beach at dusk.v2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WZErrC_ok, window->display_image(c.path));
        QGraphicsItem* picture = nullptr;
        for (QGraphicsItem* item : window->get_image_view()->scene()->items())
            if (item->type() == QGraphicsPixmapItem::Type)
                picture = item;
        ASSERT_NE(nullptr, picture);
        EXPECT_EQ(c.tip, picture->toolTip().toStdString());
    }
}
// A first start has no rows: the keys are on the window's first Tab stop,
// drawn. They were on the picture behind the list, which is no stop and
// shows no focus.
TEST_F(QueuedInput, WithNoRowsTheKeysAreOnTheFirstTabStopShown)
{
    ASSERT_EQ(WZErrC_ok, window->show_dialog());
    settle();
    ASSERT_EQ(0, row_count(*window->get_session_view()));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(nullptr, focus);
    EXPECT_TRUE(focus->focusPolicy() & Qt::TabFocus) << describe(focus);
    EXPECT_NE(nullptr, qobject_cast<QAbstractButton*>(focus)) << describe(focus);
    EXPECT_TRUE(draws_focus(*focus)) << describe(focus);
}

namespace {

// The share of the pixels just outside `rect`, all round, that differ
// between two grabs: 1 when the one rings the rectangle where the other
// does not.
double ring_changed(const QImage& one, const QImage& other, const QRect& rect)
{
    const QRect ring = rect.adjusted(-1, -1, 1, 1);
    if (one.size() != other.size() || !one.rect().contains(ring))
        return 0;
    int pixels = 0, changed = 0;
    const auto look = [&](int x, int y) {
        ++pixels;
        if (one.pixel(x, y) != other.pixel(x, y))
            ++changed;
    };
    for (int x = ring.left(); x <= ring.right(); ++x) {
        look(x, ring.top());
        look(x, ring.bottom());
    }
    for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
        look(ring.left(), y);
        look(ring.right(), y);
    }
    return static_cast<double>(changed) / pixels;
}

} // namespace

// Tab from home (the run to do's Go) past the rows reaches the notes list
// first, and the list shows that it has the keys: it is ringed with them,
// all round, and not without them.
TEST_F(KeysAfterClicks, TabFromHomeReachesTheNotesListFramed)
{
    start_two_runs_and_two_notes();
    SessionViewQt* rows = window->get_session_view();
    const int home = shown_run(home_run());
    ASSERT_GE(home, 0);
    give_keys(*rows, home, Qt::OtherFocusReason);
    drain();
    ASSERT_EQ(home, keys_run(*rows)) << "the keys are home";
    WZNotifyBarQt* bar = window->get_notify_bar();
    WZTreeWidgetQt* notes = bar->get_tree();
    const QImage without = bar->grab().toImage();
    QTest::keyClick(rows, Qt::Key_Tab);
    drain();
    ASSERT_EQ(notes, QApplication::focusWidget())
        << "the first Tab past the rows reaches the notes list, not " << describe(QApplication::focusWidget());
    EXPECT_TRUE(draws_focus(*notes)) << "a current row, in a window worked by the keyboard";
    EXPECT_DOUBLE_EQ(1.0, ring_changed(without, bar->grab().toImage(), notes->geometry()))
        << "ringed all round with the keys";
}

// While "Loading..." covers the window, no control under it is drawn
// framed: the window came to the front with nothing holding its keys, and
// Qt gave them to a picture button of the tool strip (Zoom Out All), drawn
// ringed all through the opening, though the keys typed then are not its.
TEST(MathsMainLoading, NoControlIsDrawnFramedUnderLoading)
{
    mathswindow::app();
    const wztest::TestClock dates;
    const std::string path = wztest::temp_dir() + "/loading" + MathsDB::C_FileExtension;
    {
        MathsDB made;
        ASSERT_EQ(WZErrC_ok, made.load(path, false, true, "", false, false, false, false));
        auto* sevens = new Exercise();
        sevens->set_value(7, true);
        sevens->set_name(sevens->generate_name());
        ASSERT_EQ(WZErrC_ok, made.add_exercise(sevens));
        ASSERT_EQ(WZErrC_ok, made.save(false, true, true));
        ASSERT_EQ(WZErrC_ok, made.unload());
    }
    // The opening's first step never comes: the window stays at "Loading...".
    WZDBLoadQt::set_start_delay(24 * 3600 * 1000);
    MathsDB db;
    {
        MathsMainQt window(db, nullptr);
        ASSERT_EQ(WZErrC_ok, window.start(path, false, 0, 0, "", -1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }));
        QCoreApplication::processEvents();
        const WZDBLoadQt* overlay = window.findChild<WZDBLoadQt*>();
        ASSERT_NE(nullptr, overlay) << "Loading... shows";
        std::vector<std::string> framed;
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (widget == overlay || overlay->isAncestorOf(widget))
                continue;
            const auto* button = qobject_cast<const QPushButton*>(widget);
            if (widget->isVisible() && (draws_focus(*widget) || (button != nullptr && button->isDefault())))
                framed.push_back(describe(widget));
        }
        EXPECT_EQ(std::vector<std::string>(), framed);
        window.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    WZDBLoadQt::set_start_delay(-1);
    if (db.is_loaded())
        EXPECT_EQ(WZErrC_ok, db.unload());
    get_wzerror()->clear_all();
}
