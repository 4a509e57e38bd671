// The zoomable scene.
//   Wheel:  whole notches zoom every view by 1.2 forward and 0.8 back.
//   Zoom:   zoom() multiplies each view's own scale.
//   Middle: a drag fits every view to the dragged rectangle; a click alone
//           changes nothing; the rubber band never outlives the release.
//   Left:   a release reports its position and shows the tool tip of an
//           item within 5 scene units.
//   Clear:  clear_scene takes items out without deleting them.
#include "LibGui/qt/wzgraphicssceneqt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QToolTip>

#include <memory>
#include <vector>

using Wazelo::WZGraphicsSceneQt;

namespace {
// The positions mouse_clicked reported.
struct ClickLog
{
    std::vector<QPointF> clicks;
    explicit ClickLog(WZGraphicsSceneQt& scene)
    {
        QObject::connect(&scene, &WZGraphicsSceneQt::mouse_clicked,
                         [this](double x, double y) { clicks.emplace_back(x, y); });
    }
};

// A scene with two views of different starting scales.
struct SceneFixture : ::testing::Test
{
    WZGraphicsSceneQt scene;
    QGraphicsView first{&scene};
    QGraphicsView second{&scene};

    SceneFixture()
    {
        scene.setSceneRect(0, 0, 1000, 1000);
        first.resize(400, 300);
        second.resize(200, 200);
        second.setTransform(QTransform::fromScale(2, 2));
    }

    void send_mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at, QPointF down)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setButton(button);
        event.setButtons(held);
        event.setScenePos(at);
        event.setButtonDownScenePos(button == Qt::NoButton ? Qt::MiddleButton : button, down);
        QApplication::sendEvent(&scene, &event);
    }

    void click(Qt::MouseButton button, QPointF at)
    {
        send_mouse(QEvent::GraphicsSceneMousePress, button, button, at, at);
        send_mouse(QEvent::GraphicsSceneMouseRelease, button, Qt::NoButton, at, at);
    }
};

// QToolTip::hideText only starts a timer; the tip label is hidden at once.
void hide_tip_now()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel"))
            widget->hide();
    }
}

// The scene rectangle a view shows.
QRectF shown(const QGraphicsView& view)
{
    return view.mapToScene(view.viewport()->rect()).boundingRect();
}
} // namespace

TEST_F(SceneFixture, WholeWheelNotchesZoomEveryView)
{
    const struct
    {
        const char* name;
        int delta;
        double factor;
    } cases[] = {
        {"less than one notch does not zoom", 119, 1.0}, {"less than one notch back does not zoom", -119, 1.0},
        {"one notch forward zooms by 1.2", 120, 1.2},    {"three notches forward zoom by 1.728", 360, 1.728},
        {"two notches back zoom by 0.64", -240, 0.64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        first.setTransform(QTransform());
        second.setTransform(QTransform::fromScale(2, 2));
        QGraphicsSceneWheelEvent wheel(QEvent::GraphicsSceneWheel);
        wheel.setDelta(c.delta);
        wheel.setScenePos(QPointF(10, 10));
        QApplication::sendEvent(&scene, &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        EXPECT_NEAR(first.transform().m11(), c.factor, 1e-9);
        EXPECT_NEAR(first.transform().m22(), c.factor, 1e-9);
        EXPECT_NEAR(second.transform().m11(), 2 * c.factor, 1e-9);
    }
}

TEST_F(SceneFixture, ZoomMultipliesTheScaleEachViewAlreadyHas)
{
    scene.zoom(1.2);
    scene.zoom(0.8);
    EXPECT_NEAR(first.transform().m11(), 0.96, 1e-12);
    EXPECT_NEAR(second.transform().m22(), 1.92, 1e-12);
}

TEST_F(SceneFixture, MiddleDragFitsEveryViewToTheRectangleAndDropsTheBand)
{
    const QRectF dragged(100, 200, 300, 100);
    send_mouse(QEvent::GraphicsSceneMousePress, Qt::MiddleButton, Qt::MiddleButton, dragged.bottomRight(),
               dragged.bottomRight());
    ASSERT_EQ(scene.items().size(), 1);
    // Dragged up and to the left: the band is normalised.
    send_mouse(QEvent::GraphicsSceneMouseMove, Qt::NoButton, Qt::MiddleButton, dragged.topLeft(),
               dragged.bottomRight());
    auto* band = dynamic_cast<QGraphicsRectItem*>(scene.items().value(0));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->rect(), dragged);
    EXPECT_EQ(band->pen().color(), QColor(255, 0, 0));

    send_mouse(QEvent::GraphicsSceneMouseRelease, Qt::MiddleButton, Qt::NoButton, dragged.topLeft(),
               dragged.bottomRight());
    EXPECT_TRUE(scene.items().isEmpty());
    for (QGraphicsView* view : {&first, &second}) {
        const QRectF visible = shown(*view);
        EXPECT_TRUE(visible.adjusted(-1, -1, 1, 1).contains(dragged));
        // Fitted, not merely containing: one side of the rectangle fills the view.
        EXPECT_TRUE(visible.width() < dragged.width() + 20 || visible.height() < dragged.height() + 20);
    }
}

TEST_F(SceneFixture, MiddleClickWithoutDragChangesNothingAndLeavesNoBand)
{
    const QTransform before = second.transform();
    click(Qt::MiddleButton, QPointF(50, 50));
    EXPECT_TRUE(scene.items().isEmpty());
    EXPECT_EQ(first.transform(), QTransform());
    EXPECT_EQ(second.transform(), before);
}

TEST_F(SceneFixture, LeftClickReportsItsPlaceAndShowsTheTipOfAnItemWithinFiveUnits)
{
    first.show();
    auto* giraffe = scene.addRect(100, 100, 20, 20);
    giraffe->setToolTip("Giraffe");
    scene.addRect(300, 300, 20, 20); // no tip of its own: never shown
    ClickLog clicked(scene);

    const struct
    {
        const char* name;
        QPointF at;
        QString tip;
    } cases[] = {
        {"on the item", QPointF(110, 110), "Giraffe"},
        {"4 units left of the item", QPointF(96, 110), "Giraffe"},
        {"6 units below the item", QPointF(110, 126), ""},
        {"on an item without a tip", QPointF(310, 310), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hide_tip_now();
        clicked.clicks.clear();
        click(Qt::LeftButton, c.at);
        ASSERT_EQ(clicked.clicks.size(), 1u);
        EXPECT_EQ(clicked.clicks[0], c.at);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip);
    }
    hide_tip_now();
}

TEST(WZGraphicsSceneQt, LeftClickWithoutAViewStillReportsAndShowsNoTip)
{
    WZGraphicsSceneQt scene;
    scene.addRect(0, 0, 10, 10)->setToolTip("Seal");
    ClickLog clicked(scene);
    hide_tip_now();
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setButton(Qt::LeftButton);
    release.setScenePos(QPointF(5, 5));
    QApplication::sendEvent(&scene, &release);
    EXPECT_EQ(clicked.clicks, std::vector<QPointF>{QPointF(5, 5)});
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST(WZGraphicsSceneQt, ClearSceneTakesItemsOutWithoutDeletingThem)
{
    WZGraphicsSceneQt scene;
    scene.clear_scene(); // empty: nothing happens
    std::unique_ptr<QGraphicsRectItem> low(scene.addRect(0, 0, 10, 10));
    std::unique_ptr<QGraphicsRectItem> high(scene.addRect(5, 5, 10, 10));
    high->setZValue(1);
    scene.clear_scene();
    EXPECT_TRUE(scene.items().isEmpty());
    EXPECT_EQ(low->scene(), nullptr);

    WZGraphicsSceneQt other;
    other.addItem(low.release());
    other.addItem(high.release());
    EXPECT_EQ(other.items().size(), 2);
}
