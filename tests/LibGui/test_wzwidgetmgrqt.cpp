// The panel manager in a main window, offscreen at 4 pixels a millimetre;
// slides are run to their end, not waited on.
//   Columns: one per 80 mm of window width, at most the maximum.
//   Stack:   a dialog opened from a panel slides in beside it, the root goes;
//            closing brings them back in their order; opening from the
//            window closes every embedded dialog, top first.
//   Input:   clicks, keys and wheel reach widgets; clicks are swallowed
//            only while a slide runs.
//   Phone:   columns by the screen's longest side; opening embeds instead
//            of running a window; tooltips stay quiet.
//   Lookups: the window base finds the parent for a new dialog, whether a
//            widget is embedded and the manager of a widget's window.
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzscreenqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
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

TEST_F(Panels, MouseKeysAndWheelReachWidgetsAndClicksWaitOnlyForASlide)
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

    WZDialogQt* a = open_from(&window, "Sliding");
    ASSERT_EQ(a->animation().state(), QAbstractAnimation::Running);
    auto* inner = new QPushButton("Inner", a);
    QSignalSpy innerClicked(inner, &QPushButton::clicked);
    inner->show();
    QTest::mouseClick(inner, Qt::LeftButton);
    EXPECT_EQ(innerClicked.count(), 0) << "swallowed while the slide runs";
    settle(*window.manager);
    QTest::mouseClick(inner, Qt::LeftButton);
    EXPECT_EQ(innerClicked.count(), 1);
    window.close();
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
