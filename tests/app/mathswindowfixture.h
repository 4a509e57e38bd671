// The maths windows in a plain main window with a column manager, over a
// maths database on a file in a temporary folder (so that journalled steps
// reach the disk), with the clock fixed at Saturday 12 December 2026,
// 09:00 UTC. Slides are run to their end, not waited on.
#pragma once

#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzqtapp.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "app/maths/mathsdb.h"
#include "app/qt/sessionlistqt.h"
#include "app/qt/sessionviewqt.h"
#include "tests/app/mathstest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mathswindow {

// The graphical application of the window tests: one per process.
class TestAppQt : public WZApplicationQt
{
public:
    explicit TestAppQt(WZQtApp& app)
        : WZApplicationQt(0, nullptr, app, "MathsWindowTest", "Maths Window Test", ".zavozar", "1.0", "MW-1",
                          "12-Dec-2026", "Windows under test", "Wazelo", "", "(c) 2026 Wazelo", "",
                          ":/LibGui/images/128/Wazelo.png", "help@maths.example", "https://maths.example/", "")
    {
    }
    int load_file(const std::string&) override { return WZErrC_ok; }
};

inline TestAppQt& app()
{
    static TestAppQt* instance = [] {
        if (WZApplication* old = WZApplication::get_instance()) {
            WZApplication::release_instance();
            delete old;
        }
        auto* made = new TestAppQt(*static_cast<WZQtApp*>(QCoreApplication::instance()));
        const std::string config = wztest::temp_dir() + "/maths.cfg";
        wztest::write_file(config, "");
        WZParam::release_instance();
        wztest::install_param("MathsWindowTest", "1.0", config);
        return made;
    }();
    return *instance;
}

// A main window whose central widget is a column manager over one root panel.
class PlainWindow : public WZMainWindowQt
{
public:
    PlainWindow()
    {
        setObjectName("PlainWindow");
        manager = new WZWidgetMgrQt(this);
        manager->setObjectName("centralwidget");
        manager->set_maxcolumns(2);
        auto* layout = new QHBoxLayout(manager);
        layout->setContentsMargins(0, 0, 0, 0);
        root = new WZWidgetQt(manager);
        root->setObjectName("mainWidget");
        layout->addWidget(root);
        setCentralWidget(manager);
        resize(1000, 700);
    }
    int update_display() override { return WZErrC_ok; }
    WZWidgetMgrQt* manager;
    WZWidgetQt* root;
};

// The main window's session list as a user sees and works it: each row's
// run, its button's label ("Go", "Again") and its cells' texts, where its
// button is drawn, a click on it, and the row that has the keys.
inline int row_count(const SessionViewQt& list)
{
    return list.model()->rowCount();
}
inline int row_run(const SessionViewQt& list, int row)
{
    return list.run_at(row);
}
// The row of the run, or -1.
inline int run_row(const SessionViewQt& list, int goId)
{
    for (int row = 0; row < row_count(list); ++row)
        if (list.run_at(row) == goId)
            return row;
    return -1;
}
inline std::string row_text(const SessionViewQt& list, int row, int column)
{
    return list.model()->index(row, column).data(Qt::DisplayRole).toString().toStdString();
}
// The label of the row's button, as shown and as told to assistive tools.
inline std::string row_label(const SessionViewQt& list, int row)
{
    const QModelIndex button = list.model()->index(row, SessionListQt::E_Button);
    const std::string shown = button.data(Qt::DisplayRole).toString().toStdString();
    EXPECT_EQ(shown, button.data(Qt::AccessibleTextRole).toString().toStdString()) << "told as shown";
    return shown;
}
// The middle of the row's button, in the list's viewport.
inline QPoint button_point(const SessionViewQt& list, int row)
{
    const QRect button = list.button_rect(row);
    EXPECT_FALSE(button.isEmpty()) << "row " << row << "'s button is shown";
    return button.center();
}
// A click on the row's button: pressed and released inside it.
inline void click_row_button(SessionViewQt& list, int row)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, button_point(list, row));
}
// The run of the row that has the keys, or -1 when the list has none.
inline int keys_run(const SessionViewQt& list)
{
    return QApplication::focusWidget() == &list ? list.run_at(list.currentIndex().row()) : -1;
}
// The keys to the run's row, as the user's Tab and arrows give them.
inline void give_keys(SessionViewQt& list, int goId, Qt::FocusReason reason = Qt::TabFocusReason)
{
    ASSERT_TRUE(list.make_current(goId)) << "run " << goId << " is listed";
    list.setFocus(reason);
}

// Runs every running slide of the manager's panels to its end.
inline void settle(WZWidgetMgrQt& manager)
{
    for (bool running = true; running;) {
        running = false;
        for (int i = 0; i < manager.count(); ++i) {
            QPropertyAnimation& animation = manager.panel(i)->animation();
            if (animation.state() == QAbstractAnimation::Running) {
                animation.setCurrentTime(animation.totalDuration());
                running = true;
                break;
            }
        }
    }
    QCoreApplication::processEvents();
}

// Presses the button of the next modal box that opens, once it is shown,
// and records the box's text.
class BoxAnswer
{
public:
    explicit BoxAnswer(std::string button)
        : m_button(std::move(button))
    {
        arm();
    }
    std::string title;
    std::string text;
    bool seen = false;

private:
    void arm()
    {
        QTimer::singleShot(10, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                arm();
                return;
            }
            seen = true;
            title = modal->windowTitle().toStdString();
            for (QLabel* label : modal->findChildren<QLabel*>())
                text += label->text().toStdString() + "|";
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (button->text().toStdString() == m_button) {
                    button->click();
                    return;
                }
            ADD_FAILURE() << "no button " << m_button << " in " << text;
        });
    }
    std::string m_button;
};

class WindowFixture : public ::testing::Test
{
protected:
    WindowFixture()
        : clock(mathstest::at(2026, 12, 12, 9, 0, 0))
    {
    }

    void SetUp() override
    {
        app();
        // Scratch files are kept by file name: each test has its own name.
        static int made = 0;
        path = wztest::temp_dir() + "/practice" + std::to_string(++made) + MathsDB::C_FileExtension;
        db = std::make_unique<MathsDB>();
        ASSERT_EQ(WZErrC_ok, db->load(path, false, true, "", false, false, false, false));
        window = std::make_unique<PlainWindow>();
        ASSERT_EQ(WZErrC_ok, window->show_dialog());
    }

    void TearDown() override
    {
        window->manager->close_all();
        settle(*window->manager);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->close();
        window.reset();
        EXPECT_EQ(WZErrC_ok, db->unload());
        db.reset();
        get_wzerror()->clear_all();
    }

    // Adds an active times-tables exercise of the tables given, in order.
    int add_tables(std::vector<int> tables, int minimum = 1, int maximum = 12)
    {
        auto* e = new Exercise();
        for (int t : tables)
            e->set_value(t, true);
        e->set_minimum(minimum);
        e->set_maximum(maximum);
        e->set_sequence(Exercise::E_InOrder);
        e->set_number(e->standard_number());
        e->set_name(e->generate_name());
        EXPECT_EQ(WZErrC_ok, db->add_exercise(e));
        return e->get_id();
    }

    // The journal as the next start would read it: a second document on
    // the same file that replays what was journalled, as after a kill.
    std::unique_ptr<MathsDB> reopen_after_kill()
    {
        auto again = std::make_unique<MathsDB>();
        EXPECT_EQ(WZErrC_ok, again->load(path, false, false, "", true, again->has_partial(path), false, false));
        return again;
    }

    wztest::TestClock clock;
    std::string path;
    std::unique_ptr<MathsDB> db;
    std::unique_ptr<PlainWindow> window;
};

} // namespace mathswindow
