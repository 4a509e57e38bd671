// The whole program, in process, on a small screen: at 200 % on the
// offscreen 800 x 600 screen (400 x 300 of Qt's pixels), run in a process of
// its own at that scale.
//   Every window:  the first-run wizard, the main window, and each window
//                  that an entry of the main window's menus opens (modal or
//                  not), the exercise editor and a practice run: every
//                  top-level window shown lies inside the screen's free
//                  area, found by walking the application's top-level
//                  widgets after each opening.
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/qt/exerciselistqt.h"
#include "app/qt/sessionviewqt.h"
#include "tests/AppMain/appmathsstart.h"
#include "tests/common/wzscaletest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using appmathsstart::FreshHome;
using appmathsstart::qt_app;

std::string window_name(const QWidget& window)
{
    return std::string(window.metaObject()->className()) + " \"" + window.windowTitle().toStdString() + "\"";
}

// Windows and dialogs: not menus, tool tips or other pop-ups.
bool is_window(const QWidget& widget)
{
    const Qt::WindowType type = widget.windowType();
    return widget.isVisible() && (type == Qt::Window || type == Qt::Dialog);
}

// Each entry of the menus and their submenus, in order; Quit ends the walk
// and is left out.
void menu_entries(const QList<QAction*>& actions, std::vector<QAction*>& entries)
{
    for (QAction* action : actions) {
        if (action->isSeparator() || action->objectName() == "actionQuit")
            continue;
        if (QMenu* menu = action->menu())
            menu_entries(menu->actions(), entries);
        else
            entries.push_back(action);
    }
}

// Runs every running slide of the window's panels to its end.
void settle_panels(MathsMainQt& window)
{
    auto* manager = window.findChild<WZWidgetMgrQt*>("centralwidget");
    for (bool running = manager != nullptr; running;) {
        running = false;
        for (int i = 0; i < manager->count(); ++i) {
            QPropertyAnimation& animation = manager->panel(i)->animation();
            if (animation.state() == QAbstractAnimation::Running) {
                animation.setCurrentTime(animation.totalDuration());
                running = true;
            }
        }
    }
}

} // namespace

TEST(AppMathsScreen, EveryWindowLiesInsideASmallScreenAtTwiceTheScale)
{
    if (!wztest::runs_at_scale("2"))
        return;
    FreshHome home; // a first run: the wizard comes first
    std::set<std::string> seen;
    // Each window found outside at each size, with the opening it followed.
    std::map<std::string, std::string> outside;
    // Every window shown now lies inside its screen's free area.
    const auto check = [&](const std::string& after) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!is_window(*widget))
                continue;
            const std::string name = window_name(*widget);
            seen.insert(name);
            const QRect room = widget->screen()->availableGeometry();
            const QRect frame = widget->frameGeometry();
            if (!room.contains(frame))
                outside.emplace(name + ": " + std::to_string(frame.width()) + " x " + std::to_string(frame.height())
                                    + " at " + std::to_string(frame.x()) + ", " + std::to_string(frame.y()) + " on "
                                    + std::to_string(room.width()) + " x " + std::to_string(room.height()),
                                after);
        }
    };

    struct Opening
    {
        std::string name;
        std::function<void(MathsMainQt&)> open;
    };
    std::vector<Opening> openings;
    size_t next = 0;
    std::string current = "the start";
    bool wizard = false;
    bool timedOut = false;
    appmathsstart::start_with_file(
        "",
        [&](AppMaths& app, QTimer& watch) {
            if (QApplication::activeModalWidget() != nullptr)
                check(current);
            if (appmathsstart::answer_first_run(wizard))
                return;
            MathsMainQt* window = app.get_main_window();
            if (!appmathsstart::opened(window))
                return;
            if (openings.empty()) {
                std::vector<QAction*> entries;
                menu_entries(window->menuBar()->actions(), entries);
                for (QAction* entry : entries)
                    openings.push_back({"the menu entry " + entry->text().toStdString(),
                                        [entry = QPointer<QAction>(entry)](MathsMainQt&) {
                                            if (!entry.isNull())
                                                entry->trigger();
                                        }});
                openings.push_back({"the exercise editor", [](MathsMainQt& main) {
                                        main.findChild<QAction*>("actionSetExercises")->trigger();
                                        settle_panels(main);
                                        for (WZButtonQt* button : main.findChildren<WZButtonQt*>())
                                            if (button->isVisible()
                                                && button->toolTip().startsWith("Add a new exercise"))
                                                button->click();
                                    }});
                openings.push_back({"a practice run", [](MathsMainQt& main) {
                                        auto& db = dynamic_cast<MathsDB&>(main.get_db());
                                        auto* exercise = new Exercise();
                                        exercise->set_value(7, true);
                                        exercise->set_minimum(1);
                                        exercise->set_maximum(12);
                                        exercise->set_number(exercise->standard_number());
                                        exercise->set_name(exercise->generate_name());
                                        ASSERT_EQ(WZErrC_ok, db.add_exercise(exercise));
                                        ASSERT_EQ(WZErrC_ok, main.update_display());
                                        SessionViewQt* runs = main.get_session_view();
                                        for (int row = 0; row < runs->model()->rowCount(); ++row)
                                            QTest::mouseClick(runs->viewport(), Qt::LeftButton, Qt::NoModifier,
                                                              runs->button_rect(row).center());
                                    }});
            }
            settle_panels(*window);
            check(current);
            // What the last opening left open closes, as a user would.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget != window && is_window(*widget))
                    widget->close();
            if (auto* manager = window->findChild<WZWidgetMgrQt*>("centralwidget")) {
                manager->close_all();
                settle_panels(*window);
            }
            check("closing " + current);
            if (next == openings.size()) {
                watch.stop();
                window->close();
                return;
            }
            current = openings[next].name;
            // Opened from the event loop: a modal window runs its own loop, in
            // which this watch goes on.
            QTimer::singleShot(0, window, [&, window, at = next] { openings[at].open(*window); });
            ++next;
        },
        timedOut, 120000);
    get_wzerror()->clear_all();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(wizard) << "the first-run wizard was shown";
    EXPECT_EQ(next, openings.size()) << "every opening was made";
    for (const char* kind : {"MathsMainQt", "WZAmbrelLoadQt", "WZAboutBoxQt", "WZSettingsQt", "WZHelpViewerQt"})
        EXPECT_TRUE(
            std::any_of(seen.begin(), seen.end(), [kind](const std::string& name) { return name.rfind(kind, 0) == 0; }))
            << kind << " was among the windows seen";
    EXPECT_TRUE(outside.empty()) << ::testing::PrintToString(outside);
}
