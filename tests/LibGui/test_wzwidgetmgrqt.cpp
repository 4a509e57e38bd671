// The panel manager in a main window, offscreen at 4 pixels a millimetre;
// slides are run to their end, not waited on.
//   Columns: one per 80 mm of window width, at most the maximum.
//   Stack:   a dialog opened from a panel slides in beside it, the root goes;
//            closing brings them back in their order; opening from the
//            window closes every embedded dialog, top first.
//   Input:   clicks, keys and wheel reach widgets; input during a slide,
//            at the slide's real length, ends it and acts where it acts
//            once the slide is over; only the second click of a double
//            click that opened a panel is taken away.
//   Phone:   columns by the screen's longest side; opening embeds instead
//            of running a window; tooltips stay quiet.
//   Lookups: the window base finds the parent for a new dialog, whether a
//            widget is embedded and the manager of a widget's window.
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzscreenqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/slideclock.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleHints>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <string>
#include <vector>

namespace {

const double C_DotsPerMM = 4.0;

// A main window whose central widget is a manager holding one root panel.
class PanelWindow : public WZMainWindowQt
{
public:
    explicit PanelWindow(int widthMM)
    {
        setObjectName("PanelWindow");
        manager = new WZWidgetMgrQt(this);
        manager->setObjectName("centralwidget");
        auto* layout = new QHBoxLayout(manager);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        root = new WZWidgetQt(manager);
        root->setObjectName("mainWidget");
        layout->addWidget(root);
        setCentralWidget(manager);
        resize(static_cast<int>(widthMM * C_DotsPerMM), 400);
    }
    int update_display() override
    {
        ++updates;
        return WZErrC_ok;
    }
    WZWidgetMgrQt* manager;
    WZWidgetQt* root;
    int updates = 0;
};

class Panels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        WZScreenQt::set_test_geometry(QRect(0, 0, 1920, 1080));
        WZScreenQt::set_test_dots_per_mm(C_DotsPerMM);
    }
    void TearDown() override
    {
        WZScreenQt::set_test_dots_per_mm(0);
        WZScreenQt::clear_test_geometry();
    }
};

// The same on a phone: the platform is set for the test.
class PhonePanels : public Panels
{
protected:
    const guitest::ScopedPlatform m_phone{WZWindow::E_Android};
};

// Counts the events of one type that reach the widgets it watches.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QEvent::Type type)
        : m_type(type)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++m_count;
        return false;
    }
    QEvent::Type m_type;
    int m_count = 0;
};

// Runs every running slide of the manager's panels to its end.
void settle(WZWidgetMgrQt& manager)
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

WZDialogQt* open_from(QWidget* parent, const char* name)
{
    auto* dialog = new WZDialogQt(parent);
    dialog->setObjectName(name);
    EXPECT_EQ(WZWidgetMgrQt::embed(*dialog, false, false), WZErrC_ok);
    return dialog;
}

} // namespace

TEST_F(Panels, ColumnsFollowTheWindowWidthUpToTheMaximum)
{
    const struct
    {
        const char* name;
        int widthMM, maxColumns, expect;
    } cases[] = {
        {"159 mm gives one", 159, 3, 1},
        {"160 mm gives two", 160, 3, 2},
        {"250 mm gives three", 250, 3, 3},
        {"300 mm with a maximum of two gives two", 300, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelWindow window(c.widthMM);
        window.manager->set_maxcolumns(c.maxColumns);
        EXPECT_EQ(window.manager->available_columns(), c.expect);
    }
}

TEST_F(Panels, ADialogFromAPanelSlidesInBesideItAndClosingBringsTheRootBack)
{
    PanelWindow window(300);
    window.manager->set_maxcolumns(2);
    ASSERT_EQ(window.show_dialog(), WZErrC_ok);
    ASSERT_EQ(window.manager->count(), 1) << "the root panel is taken from the layout";
    ASSERT_EQ(window.get_widgetmgr(), window.manager);

    WZDialogQt* a = open_from(&window, "PanelA");
    settle(*window.manager);
    ASSERT_EQ(window.manager->count(), 2);
    EXPECT_TRUE(window.root->isVisible());
    EXPECT_LT(window.root->geometry().center().x(), a->geometry().center().x());

    QSignalSpy enabled(window.manager, &WZWidgetMgrQt::widgetmgr_enabled);
    QPointer<WZDialogQt> b = open_from(a, "PanelB");
    const int half = window.manager->width() / 2;
    EXPECT_GT(b->animation().startValue().toRect().left(), window.manager->width()) << "B enters from the right";
    EXPECT_EQ(b->animation().endValue().toRect().left(), half);
    EXPECT_EQ(a->animation().endValue().toRect().left(), 0) << "A moves across to column 0";
    ASSERT_GE(enabled.count(), 1);
    EXPECT_FALSE(enabled.last().at(0).toBool());
    settle(*window.manager);
    EXPECT_FALSE(window.root->isVisible()) << "the root slid away";
    EXPECT_TRUE(b->isEnabled());
    EXPECT_FALSE(a->isEnabled()) << "only the top panel takes input";

    QSignalSpy updated(window.manager, &WZWidgetMgrQt::trigger_update);
    b->dialog_done(WZErrC_ok, false);
    settle(*window.manager);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull()) << "the closed dialog is deleted";
    EXPECT_EQ(window.manager->count(), 2);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_TRUE(window.root->isVisible());
    EXPECT_TRUE(a->isEnabled());
    // Once the layout takes over, the panels keep their sides.
    window.manager->layout()->activate();
    EXPECT_LT(window.root->geometry().center().x(), a->geometry().center().x());
    window.close();
}

TEST_F(Panels, OpeningFromTheWindowClosesEveryEmbeddedDialogTopFirst)
{
    PanelWindow window(300);
    window.manager->set_maxcolumns(2);
    ASSERT_EQ(window.show_dialog(), WZErrC_ok);
    std::vector<std::string> closed;
    WZDialogQt* a = open_from(&window, "A");
    settle(*window.manager);
    WZDialogQt* b = open_from(a, "B");
    settle(*window.manager);
    for (WZDialogQt* d : {a, b})
        QObject::connect(d, &QDialog::finished, [&closed, d] { closed.push_back(d->objectName().toStdString()); });
    open_from(&window, "C");
    settle(*window.manager);
    EXPECT_EQ(closed, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(window.manager->count(), 2);
    ASSERT_NE(window.manager->get_last_dialog(), nullptr);
    EXPECT_EQ(window.manager->get_last_dialog()->objectName(), "C");
    window.close();
}

TEST_F(Panels, WithoutAManagerEmbedRunsTheDialogAsAWindow)
{
    auto* dialog = new WZDialogQt;
    QTimer::singleShot(0, dialog, [dialog] { dialog->dialog_done(WZErrC_okCancel, false); });
    EXPECT_EQ(WZWidgetMgrQt::embed(*dialog, false, false), WZErrC_okCancel);
    delete dialog;
}

TEST_F(Panels, MouseKeysAndWheelReachWidgets)
{
    PanelWindow window(300);
    auto* rootLayout = new QHBoxLayout(window.root);
    auto* button = new QPushButton("Press", window.root);
    auto* edit = new QLineEdit(window.root);
    rootLayout->addWidget(button);
    rootLayout->addWidget(edit);
    ASSERT_EQ(window.show_dialog(), WZErrC_ok);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(edit->text(), "12");
    EventCounter wheels(QEvent::Wheel);
    edit->installEventFilter(&wheels);
    QWheelEvent wheel(QPointF(5, 5), edit->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(edit, &wheel);
    EXPECT_EQ(wheels.m_count, 1);
    window.close();
}

namespace {

// A press or release of the left button at a point of the window, as the
// window system hands it over, stamped with the given milliseconds.
void system_mouse(QWidget& window, const QPoint& at, QEvent::Type type, int stamp)
{
    const bool press = type == QEvent::MouseButtonPress;
    qt_handleMouseEvent(window.windowHandle(), at, window.mapToGlobal(at), press ? Qt::LeftButton : Qt::NoButton,
                        Qt::LeftButton, type, Qt::NoModifier, stamp);
}

// Every stamp of a test well after the last one of the test before.
int fresh_stamp()
{
    static int stamp = 1000000;
    stamp += 100000;
    return stamp;
}

bool any_slide_under_way(WZWidgetMgrQt& manager)
{
    for (int i = 0; i < manager.count(); ++i)
        if (manager.panel(i)->animation().state() != QAbstractAnimation::Stopped)
            return true;
    return false;
}

} // namespace

// A slide is only a picture: a click the window system hands over at any
// point of a slide of its real length acts where it acts once the slide is
// over, on a button of a panel sliding in (at its place once in) and on
// the window's own panel while the panel beside it slides out; the slides
// are over once it has acted, the panel that slid out gone.
TEST_F(Panels, AClickDuringASlideActsWhereItWouldOnceTheSlideIsOver)
{
    for (bool closing : {false, true})
        for (int point : {0, 1, 120, WZAnimatedQt::C_SlideMsec - 1}) {
            SCOPED_TRACE(std::string(closing ? "the panel beside slides out" : "the panel slides in") + ", at "
                         + std::to_string(point) + " ms");
            guitest::SlideClock clock;
            PanelWindow window(300);
            ASSERT_EQ(window.show_dialog(), WZErrC_ok);
            QCoreApplication::processEvents();
            auto* own = new QPushButton("Own", window.root);
            own->setGeometry(20, 20, 200, 40);
            own->show();
            QSignalSpy ownClicked(own, &QPushButton::clicked);
            auto* dialog = new WZDialogQt(&window);
            dialog->set_animate(WZAnimatedQt::E_ModeBoth);
            auto* inner = new QPushButton("Inner", dialog);
            inner->setGeometry(20, 20, 200, 40);
            QSignalSpy innerClicked(inner, &QPushButton::clicked);
            QPointer<WZDialogQt> panel(dialog);
            ASSERT_EQ(WZWidgetMgrQt::embed(*dialog, false, false), WZErrC_ok);
            QPoint at;
            if (closing) {
                settle(*window.manager);
                dialog->dialog_done(WZErrC_ok, false);
                // The root's place once it holds the whole window again.
                at = window.manager->mapTo(&window, QPoint(120, 40));
            } else {
                at = window.manager->mapTo(&window,
                                           dialog->animation().endValue().toRect().topLeft() + QPoint(120, 40));
            }
            QCoreApplication::processEvents();
            clock.move_by(point);
            ASSERT_TRUE(any_slide_under_way(*window.manager));
            const int stamp = fresh_stamp();
            system_mouse(window, at, QEvent::MouseButtonPress, stamp);
            system_mouse(window, at, QEvent::MouseButtonRelease, stamp + 30);
            EXPECT_FALSE(any_slide_under_way(*window.manager)) << "the click ended the slides";
            if (closing) {
                EXPECT_EQ(ownClicked.count(), 1) << "the window's own button";
                EXPECT_EQ(window.manager->count(), 1) << "the panel that slid out is gone";
                EXPECT_TRUE(panel.isNull() || !panel->isVisible());
            } else {
                EXPECT_EQ(innerClicked.count(), 1) << "the button of the panel that slid in";
                EXPECT_EQ(ownClicked.count(), 0);
            }
            window.manager->close_all();
            window.close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

// One click acts once: the second click of a double click whose first
// click opened a panel (which covers the window) reaches neither the panel
// nor what it covers. A press that is no such second click acts on the
// panel: one after the double-click time, or beyond the double-click
// distance from the first. The slide of the panel is under way at its real
// length throughout.
TEST_F(Panels, OnlyTheSecondClickOfTheDoubleClickThatOpenedAPanelIsTakenAway)
{
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const struct
    {
        const char* name;
        int after;        // ms from the first press
        int moved;        // pixels to the right of the first press
        int expectInside; // clicks that reached the panel
    } cases[] = {
        {"the second click of the double click", interval / 4, 0, 0},
        {"the second click, moved within the distance", interval / 4, distance, 0},
        {"a press after the double-click time", interval + 1, 0, 1},
        {"a press beyond the double-click distance", interval / 4, distance + 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guitest::SlideClock clock;
        PanelWindow window(300);
        ASSERT_EQ(window.show_dialog(), WZErrC_ok);
        QCoreApplication::processEvents();
        auto* open = new QPushButton("Open", window.root);
        open->setGeometry(20, 20, 200, 40);
        open->show();
        int opened = 0;
        int inside = 0;
        QObject::connect(open, &QPushButton::clicked, [&] {
            ++opened;
            auto* dialog = new WZDialogQt(&window);
            dialog->set_animate(WZAnimatedQt::E_ModeBoth);
            auto* whole = new QPushButton("Inside", dialog);
            whole->setGeometry(0, 0, 4000, 4000);
            QObject::connect(whole, &QPushButton::clicked, [&inside] { ++inside; });
            EXPECT_EQ(WZWidgetMgrQt::embed(*dialog, /*fullscreen=*/true, false), WZErrC_ok);
        });
        const QPoint at = open->mapTo(&window, QPoint(60, 20));
        const int stamp = fresh_stamp();
        system_mouse(window, at, QEvent::MouseButtonPress, stamp);
        system_mouse(window, at, QEvent::MouseButtonRelease, stamp + c.after / 2);
        ASSERT_EQ(opened, 1);
        clock.move_by(c.after / 2);
        ASSERT_TRUE(any_slide_under_way(*window.manager));
        const QPoint second = at + QPoint(c.moved, 0);
        system_mouse(window, second, QEvent::MouseButtonPress, stamp + c.after);
        system_mouse(window, second, QEvent::MouseButtonRelease, stamp + c.after + 30);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(inside, c.expectInside);
        window.manager->close_all();
        window.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PhonePanels, ColumnsFollowTheScreensLongestSideNotTheWindow)
{
    const struct
    {
        const char* name;
        QRect screen;
        int maxColumns, expect;
    } cases[] = {
        {"a 139 mm phone gives one", QRect(0, 0, 300, 556), 3, 1},
        {"a 279 mm tablet on its side gives three", QRect(0, 0, 1116, 700), 5, 3},
        {"280 mm gives four", QRect(0, 0, 700, 1120), 5, 4},
        {"the maximum still caps", QRect(0, 0, 1920, 1080), 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZScreenQt::set_test_geometry(c.screen);
        PanelWindow window(50);
        window.manager->set_maxcolumns(c.maxColumns);
        EXPECT_EQ(window.manager->available_columns(), c.expect);
    }
}

TEST_F(PhonePanels, OpeningEmbedsTheDialogAndTheResultComesWithItsClosing)
{
    PanelWindow window(150);
    ASSERT_EQ(window.show_dialog(), WZErrC_ok);
    auto* run = new WZDialogQt(&window);
    run->setObjectName("Run");
    run->set_animate(WZAnimatedQt::E_ModeBoth);
    // A modal run would block until this fires and return its result.
    QTimer::singleShot(0, run, [run] { run->dialog_done(WZErrC_okCancel, false); });
    ASSERT_EQ(WZWidgetMgrQt::exec_dialog(*run), WZErrC_ok) << "embedded, not run";
    ASSERT_EQ(window.manager->count(), 2);
    EXPECT_EQ(window.manager->get_last_dialog(), run);
    EXPECT_TRUE(run->get_fullscreen());
    const QRect end = run->animation().endValue().toRect();
    EXPECT_EQ(end.left(), 0);
    EXPECT_GE(end.width(), window.manager->width()) << "a full-screen panel takes the whole window";

    QSignalSpy finished(run, &WZDialogQt::finished_closing);
    QCoreApplication::processEvents();
    settle(*window.manager);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), WZErrC_okCancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.manager->count(), 1);
    EXPECT_TRUE(window.root->isVisible());

    auto* modeless = new WZDialogQt(&window);
    ASSERT_EQ(WZWidgetMgrQt::show_dialog(*modeless), WZErrC_ok);
    EXPECT_EQ(window.manager->get_last_dialog(), modeless);
    EXPECT_FALSE(modeless->get_fullscreen());

    QPointer<WZDialogQt> still = new WZDialogQt(&window);
    still->set_animate(WZAnimatedQt::E_ModeNone);
    ASSERT_EQ(WZWidgetMgrQt::exec_dialog(*still), WZErrC_ok);
    EXPECT_EQ(window.manager->get_last_dialog(), modeless) << "a dialog that does not slide is only shown";
    EXPECT_TRUE(still->isVisible());
    still->dialog_done(WZErrC_ok, false);
    window.close();
}

TEST_F(PhonePanels, WithoutAManagerEmbedShowsTheDialogAndReturnsAtOnce)
{
    QPointer<WZDialogQt> dialog = new WZDialogQt;
    QTimer::singleShot(0, dialog, [dialog] { dialog->dialog_done(WZErrC_okCancel, false); });
    EXPECT_EQ(WZWidgetMgrQt::embed(*dialog, false, false), WZErrC_ok);
    EXPECT_TRUE(dialog->isVisible());
    QCoreApplication::processEvents();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_FALSE(dialog->isVisible()) << "the timer closed it";
    delete dialog;
}

TEST_F(Panels, TooltipsStayQuietOnlyOnAPhone)
{
    const struct
    {
        const char* name;
        WZWindow::E_Platform platform;
        int expectTips;
    } cases[] = {
        {"desktop", WZWindow::E_Linux, 1},
        {"phone", WZWindow::E_Ios, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const guitest::ScopedPlatform platform(c.platform);
        PanelWindow window(150);
        EventCounter tips(QEvent::ToolTip);
        window.root->installEventFilter(&tips);
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), window.root->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(window.root, &tip);
        EXPECT_EQ(tips.m_count, c.expectTips);
    }
}

TEST_F(Panels, TheWindowBaseLooksUpThePanelStackOfAWidgetsWindow)
{
    PanelWindow window(300);
    window.manager->set_maxcolumns(2);
    ASSERT_EQ(window.show_dialog(), WZErrC_ok);
    auto* onRoot = new QLineEdit(window.root);
    WZDialogQt* embedded = open_from(&window, "Embedded");
    settle(*window.manager);
    auto* inEmbedded = new QLineEdit(embedded);
    // A dialog over the window that was run, not embedded: it has no
    // manager of its own, and its window's manager is not taken instead.
    WZDialogQt loose(&window);
    auto* inLoose = new QLineEdit(&loose);
    QWidget plain;
    auto* inPlain = new QLineEdit(&plain);

    const struct
    {
        const char* name;
        QWidget* widget;
        QWidget* parentWindow;
        bool embedded;
        QWidget* managerWindow;
        WZWidgetMgrQt* managerOf;
    } cases[] = {
        {"a field on the root panel: the top panel, which is embedded", onRoot, embedded, true, onRoot, window.manager},
        {"the embedded dialog itself", embedded, embedded, true, &window, window.manager},
        {"a field in the embedded dialog", inEmbedded, embedded, true, inEmbedded, window.manager},
        {"the main window", &window, embedded, true, &window, window.manager},
        {"a field in a dialog that was not embedded", inLoose, &loose, false, inLoose, nullptr},
        {"a field in a window without manager", inPlain, &plain, false, inPlain, nullptr},
        {"no widget", nullptr, nullptr, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZWindowQt::parent_window(c.widget), c.parentWindow);
        EXPECT_EQ(WZWindowQt::is_embedded(c.widget), c.embedded);
        EXPECT_EQ(WZWindowQt::get_widgetmgr(c.widget), c.managerWindow);
        EXPECT_EQ(WZWindowQt::get_widgetmgr_of(c.widget), c.managerOf);
    }

    // With only the root panel left, the top panel is a plain panel: a
    // widget on it is not embedded.
    embedded->dialog_done(WZErrC_ok, false);
    settle(*window.manager);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(window.manager->count(), 1);
    EXPECT_EQ(WZWindowQt::parent_window(onRoot), window.root);
    EXPECT_FALSE(WZWindowQt::is_embedded(onRoot));
    window.close();
}
