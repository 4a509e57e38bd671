// The maths main window driven offscreen over a maths document on a
// temporary file: its strips and menus, the session list and status, the
// Finished button and the practice reminders.

#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifylist.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzguideformqt.h"
#include "app/qt/mathsmainqt.h"
#include "tests/LibGui/notifyfixture.h"
#include "tests/app/mathswindowfixture.h"

#include <QAction>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QScrollBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>

#include <algorithm>
#include <map>

namespace {

using mathstest::at;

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
        db->unload();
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
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        QTreeWidget* tree = window->get_session_tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            auto* button = qobject_cast<QPushButton*>(tree->itemWidget(item, 0));
            std::string row = button != nullptr ? button->text().toStdString() : "?";
            for (int c = 1; c < 4; ++c)
                row += " | " + item->text(c).toStdString();
            out.push_back(row);
        }
        return out;
    }
    std::string status() const { return window->get_session_status()->toPlainText().toStdString(); }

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
    EXPECT_EQ(2, manualEntries);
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
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    EXPECT_EQ("\n    Finished", status());
    EXPECT_TRUE(window->get_guide_form()->isVisible());
    EXPECT_TRUE(window->get_finished_button()->isVisible());
    EXPECT_TRUE(rows().empty());
    // An empty list still keeps room for its header.
    EXPECT_EQ(52, window->get_session_tree()->maximumHeight());

    add_tables({7});
    ASSERT_EQ(WZErrC_ok, db->start());
    ASSERT_EQ(WZErrC_ok, window->update_display());
    EXPECT_EQ(std::vector<std::string>{"Go | 7 times tables |  | "}, rows());
    EXPECT_EQ("\n    1 Exercise to go", status());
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
    window->get_session_tree()->topLevelItem(1)->setSelected(true);
    ASSERT_EQ(WZErrC_ok, window->update_display());
    const std::vector<std::string> shown = rows();
    ASSERT_EQ(3u, shown.size());
    EXPECT_EQ("Again | 7 times tables | 12.0 | 12.0", shown[0]);
    EXPECT_EQ(QColor(255, 255, 0, 128), window->get_session_tree()->topLevelItem(0)->background(2).color());
    EXPECT_EQ("\n    2 Exercises to go", status());
    // The selection survives the rebuild.
    EXPECT_TRUE(window->get_session_tree()->topLevelItem(1)->isSelected());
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
        QTreeWidget* tree = window->get_session_tree();
        ASSERT_EQ(c.exercises, tree->topLevelItemCount());

        int columns = 0;
        for (int column = 0; column < 4; ++column)
            columns += tree->columnWidth(column);
        int rows = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            rows += tree->visualItemRect(tree->topLevelItem(i)).height();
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
        EXPECT_TRUE(shown.adjusted(-2, -2, 2, 2).contains(area)) << shown.x() << "," << shown.y() << " "
                                                                  << shown.width() << "x" << shown.height();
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
